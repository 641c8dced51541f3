#pragma once

// The message box of a measured build: shown to nobody, kept nowhere, answered "OK", so
// that a build measures the builder and not a recorder.

#include "tree/MessageBox.h"

namespace ruroviz::bench {

class SilentMessages final : public MessageBoxService {
  public:
    MessageResult ShowMessageBox(const MessageBoxRequest&) override { return MessageResult::Ok; }
};

}  // namespace ruroviz::bench
