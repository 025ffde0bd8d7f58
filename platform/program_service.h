#pragma once
// Ending the program at once (the token splitter's "break" answer, closing
// the main window) and letting the user interface process pending events.

namespace vm::platform {

// Thrown by the fake when a model ends the program, so a test can see it.
struct ProgramEnded {
    int code = 0;  // the exit status asked for
};

// Program-wide control: ending the process and pumping pending UI events.
class ProgramService {
  public:
    virtual ~ProgramService() = default;
    // Ends the program immediately with the given status; does not return.
    [[noreturn]] virtual void EndProgram(int code) = 0;
    // Lets the user interface process the events that are waiting (clicks, paints).
    virtual void ProcessPendingEvents() = 0;
};

}  // namespace vm::platform
