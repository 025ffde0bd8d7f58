/*
 * Parses the desktop program's arguments into a CommandLine and supplies the --help text. Parsing
 * fills a local copy and writes *out only when every argument is accepted, so a failed parse
 * leaves the caller's options as they were. --help does not stop the loop, so a later bad argument
 * still fails the parse.
 */
#include "shell/command_line.h"

namespace vm::shell {

std::string Usage() {
    return "usage: verbamill [--app-dir DIR] [--article FILE | FILE]\n"
           "  --app-dir DIR      the application folder\n"
           "  --article FILE     open on a text file's article (first line: title;\n"
           "                     after one empty line: contents); FILE alone does the same\n";
}

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error) {
    CommandLine c;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and advances i past it. An absent or empty next argument counts
        // as missing; for example {"--app-dir"} fails with "option --app-dir needs a value".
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
        } else if (!a.empty() && a[0] != '-' && c.article.empty()) {
            c.article = a;
        } else {
            *error = "unknown argument '" + a + "' (try --help)";
            return false;
        }
    }
    *out = c;
    return true;
}

}  // namespace vm::shell
