#pragma once

// The host's modal message box, as the builder and the control ask for it. The host's
// toolkit shows it; headless runs record it.

#include <string>
#include <string_view>

namespace ruroviz {

enum class MessageIcon { None, Critical, Question, Exclamation, Information };
enum class MessageButtons { Ok, OkCancel, AbortRetryIgnore, YesNoCancel, YesNo, RetryCancel };

// The button that closed a box (vbOK = 1 ... vbNo = 7).
enum class MessageResult { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

struct MessageBoxRequest {
    std::string title;
    std::string text;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

class MessageBoxService {
  public:
    virtual ~MessageBoxService() = default;
    virtual MessageResult ShowMessageBox(const MessageBoxRequest& request) = 0;
};

std::string_view IconName(MessageIcon icon);           // "exclamation", "information", ...
std::string_view ButtonsName(MessageButtons buttons);  // "ok", "okcancel", ...

}  // namespace ruroviz
