#pragma once

// The message box of a headless build (the printer, the fuzz targets, the tests): every box
// is kept, in order, for the caller to show or check, and answered with its first button
// as a person who pressed Enter would.

#include <vector>

#include "tree/MessageBox.h"

namespace ruroviz {

class RecordedMessages final : public MessageBoxService {
  public:
    MessageResult ShowMessageBox(const MessageBoxRequest& request) override;
    const std::vector<MessageBoxRequest>& Messages() const { return messages_; }

  private:
    std::vector<MessageBoxRequest> messages_;
};

}  // namespace ruroviz
