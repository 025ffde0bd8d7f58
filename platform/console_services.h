#pragma once
// Service implementations for programs without windows (the command-line
// tools): messages go to standard error and take their default answer,
// ending the program calls std::exit, there are no pending events.

#include "platform/message_service.h"
#include "platform/program_service.h"

namespace vm::platform {

// Prints every message to stderr as "caption: text" and answers with the default button.
class ConsoleMessageService : public MessageService {
  public:
    Answer Show(const Message& message) override;
};

// Ends the process with std::exit; pumping events does nothing.
class ConsoleProgramService : public ProgramService {
  public:
    [[noreturn]] void EndProgram(int code) override;
    void ProcessPendingEvents() override {}
};

}  // namespace vm::platform
