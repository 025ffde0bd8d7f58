#include "shell/command_line.h"

namespace vm::shell {

std::string Usage() {
    return "usage: verbamill [--app-dir DIR] [--article FILE] [--quit-after splash|main|verify]\n"
           "  --app-dir DIR      the application folder\n"
           "  --article FILE     open on a text file's article (first line: title;\n"
           "                     after one empty line: contents)\n"
           "  --quit-after STEP  quit cleanly after the step (for tests): splash, main, or\n"
           "                     verify (walks Next, Ok, ReGenerate, Go Back first)\n";
}

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error) {
    CommandLine c;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string* into) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                *error = "option " + a + " needs a value";
                return false;
            }
            *into = args[++i];
            return true;
        };
        if (a == "--help" || a == "-h") {
            c.help = true;
        } else if (a == "--app-dir") {
            if (!value(&c.appDir)) return false;
        } else if (a == "--article") {
            if (!value(&c.article)) return false;
        } else if (a == "--quit-after") {
            if (!value(&c.quitAfter)) return false;
            if (c.quitAfter != "splash" && c.quitAfter != "main" && c.quitAfter != "verify") {
                *error = "--quit-after takes splash, main or verify, not '" + c.quitAfter + "'";
                return false;
            }
        } else {
            *error = "unknown argument '" + a + "' (try --help)";
            return false;
        }
    }
    *out = c;
    return true;
}

}  // namespace vm::shell
