#pragma once
// Scripted fakes of the platform services for headless tests. A test makes
// one FakeServices, hands `services` to the models under test, queues the
// answers the "user" will give, and afterwards checks what was shown.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/message_service.h"
#include "platform/program_service.h"
#include "platform/services.h"

namespace vm::platform::fake {

// Records every message box and answers from a queue (the default button when empty).
class FakeMessageService : public MessageService {
  public:
    Answer Show(const Message& message) override;
    // Queues the answer for the next message box.
    void Queue(Answer a) { answers.push_back(a); }
    // Texts of all boxes shown so far, in order.
    std::vector<std::string> Texts() const;

    std::vector<Message> shown;  // every box shown, in order
    std::deque<Answer> answers;  // answers still to give
};

// Records ending the program (and throws ProgramEnded) and counts event pumps.
class FakeProgramService : public ProgramService {
  public:
    [[noreturn]] void EndProgram(int code) override;
    void ProcessPendingEvents() override;

    int pumps = 0;       // how often pending events were processed
    bool ended = false;  // whether EndProgram was called
    // Runs at every ProcessPendingEvents call (a test's "user" clicking meanwhile).
    std::function<void()> onPump;
};

// All fakes, registered in one registry.
struct FakeServices {
    FakeServices();
    FakeMessageService messages;  // the message-box fake
    FakeProgramService program;   // the program-control fake
    Services services;            // registry holding the fakes above
};

}  // namespace vm::platform::fake
