// Fuzzes the script loader, then runs the loaded control flow with every
// command that could touch files or start programs left out: only the control
// commands, Set and Call/Return run, through the real interpreter and a fake
// viewer, with a command limit so that a loop the input asks for ends.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bookviewer/script/fake_host.h"
#include "bookviewer/script/interpreter.h"

namespace {

bool Allowed(const std::string& name) {
    static const char* const kSafe[] = {"If",     "IfEqual",  "IfNotEqual", "EndIf", "Else",
                                        "While",  "EndWhile", "Repeat",     "Until", "Call",
                                        "Return", "Set",      "Stop"};
    for (const char* s : kSafe)
        if (name == s) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    bv::script::ScriptProgram program = bv::script::ScriptProgram::FromText(text, "fuzz");
    if (program.failed) return 0;
    if (program.commands.size() != program.sourceLines.size()) __builtin_trap();
    for (const auto& [label, index] : program.labels)
        if (index < 0 || static_cast<std::size_t>(index) > program.commands.size())
            __builtin_trap();

    bv::ProjectContext context;
    bv::script::FakeHost host;
    bv::script::Interpreter interp(context, host);
    interp.SetCommandLimit(2000);
    bv::script::ControlStack stack;
    long steps = 0;
    while (program.position >= 0 &&
           static_cast<std::size_t>(program.position) < program.commands.size() && steps++ < 4000) {
        const std::string& line = program.commands[static_cast<std::size_t>(program.position++)];
        bv::script::ParseResult parsed = interp.Parse(line);
        if (!parsed.ok) break;
        std::string name = parsed.call.name;
        if (name.rfind("!!", 0) == 0) name.erase(0, 2);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        while (!name.empty() && name.front() == ' ')
            name.erase(0, 1);
        if (!Allowed(name)) continue;
        if (interp.Execute(parsed.call, stack, &program).code != bv::script::kExecOk) break;
    }
    return 0;
}
