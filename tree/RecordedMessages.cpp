/*
 * Stores a copy of each request and answers at once from its button set, so the caller never
 * waits.
 */
#include "tree/RecordedMessages.h"

namespace ruroviz {

namespace {

MessageResult FirstButton(MessageButtons buttons) {
    switch (buttons) {
        case MessageButtons::AbortRetryIgnore:
            return MessageResult::Abort;
        case MessageButtons::YesNoCancel:
        case MessageButtons::YesNo:
            return MessageResult::Yes;
        case MessageButtons::RetryCancel:
            return MessageResult::Retry;
        // Both sets begin with Ok and share the return below, as would a value outside the enum.
        case MessageButtons::Ok:
        case MessageButtons::OkCancel:
            break;
    }
    return MessageResult::Ok;
}

}  // namespace

MessageResult RecordedMessages::ShowMessageBox(const MessageBoxRequest& request) {
    messages_.push_back(request);
    return FirstButton(request.buttons);
}

}  // namespace ruroviz
