/*
 * Console versions of the platform services: a message goes to standard error with CR LF turned
 * into LF and gets its default answer, and ending the program exits the process with the given
 * code.
 */
#include "platform/console_services.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vm::platform {

Answer ConsoleMessageService::Show(const Message& message) {
    std::string t = message.text;
    // Each CR LF pair is replaced until none remain.
    for (std::size_t p; (p = t.find("\r\n")) != std::string::npos;)
        t.replace(p, 2, "\n");
    std::fprintf(stderr, "%s: %s\n", message.caption.c_str(), t.c_str());
    return DefaultAnswer(message);
}

void ConsoleProgramService::EndProgram(int code) {
    std::exit(code);
}

}  // namespace vm::platform
