/*
 * Scripted message and program fakes: Show records each box and answers from the queue, or with
 * DefaultAnswer when it is empty. FakeServices registers both fakes in its own registry.
 */
#include "platform/fake/fake_services.h"

namespace vm::platform::fake {

Answer FakeMessageService::Show(const Message& message) {
    shown.push_back(message);
    if (answers.empty()) return DefaultAnswer(message);
    const Answer a = answers.front();
    answers.pop_front();
    return a;
}

std::vector<std::string> FakeMessageService::Texts() const {
    std::vector<std::string> t;
    for (const auto& m : shown)
        t.push_back(m.text);
    return t;
}

void FakeProgramService::EndProgram(int code) {
    ended = true;
    // Throwing keeps the noreturn promise without exiting, so a test can catch ProgramEnded and
    // read the code.
    throw ProgramEnded{code};
}

void FakeProgramService::ProcessPendingEvents() {
    ++pumps;
    if (onPump) onPump();
}

FakeServices::FakeServices() {
    services.Provide<MessageService>(messages);
    services.Provide<ProgramService>(program);
}

}  // namespace vm::platform::fake
