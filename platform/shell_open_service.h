#pragma once
// Shell open: hands a file or an address to the desktop's default handler
// (the default browser for addresses, the default program for files).

#include <string>

namespace vm::platform {

// Opens files and addresses with the user's default program.
class ShellOpenService {
  public:
    virtual ~ShellOpenService() = default;
    // Asks the desktop to open target (a path or an address); true when the
    // request could be handed over. Callers that ignore the result may.
    virtual bool Open(const std::string& target) = 0;
};

}  // namespace vm::platform
