/*
 * Turns the message box enums into fixed lowercase names; the views point to string literals, so
 * they stay valid for the whole run.
 */
#include "tree/MessageBox.h"

namespace ruroviz {

std::string_view IconName(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Critical:
            return "critical";
        case MessageIcon::Question:
            return "question";
        case MessageIcon::Exclamation:
            return "exclamation";
        case MessageIcon::Information:
            return "information";
        // Shares the return below with values outside the enum. With no default label, a compiler
        // can warn about an enumerator that has no case.
        case MessageIcon::None:
            break;
    }
    return "none";
}

std::string_view ButtonsName(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::OkCancel:
            return "okcancel";
        case MessageButtons::AbortRetryIgnore:
            return "abortretryignore";
        case MessageButtons::YesNoCancel:
            return "yesnocancel";
        case MessageButtons::YesNo:
            return "yesno";
        case MessageButtons::RetryCancel:
            return "retrycancel";
        case MessageButtons::Ok:
            break;
    }
    return "ok";
}

}  // namespace ruroviz
