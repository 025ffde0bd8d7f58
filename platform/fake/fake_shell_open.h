#pragma once
// Fake shell open: records what would have been opened.

#include <string>
#include <vector>

#include "platform/shell_open_service.h"

namespace vm::platform::fake {

// Records every target and answers with `result`.
class FakeShellOpenService : public ShellOpenService {
  public:
    bool Open(const std::string& target) override {
        opened.push_back(target);
        return result;
    }
    std::vector<std::string> opened;  // every target handed over, in order
    bool result = true;               // what Open returns
};

}  // namespace vm::platform::fake
