// Fuzzes ParseCommand with argument evaluation and variable expansion.
#include <cstddef>
#include <cstdint>
#include <string>

#include "bookviewer/script/expander.h"
#include "bookviewer/script/fake_host.h"
#include "bookviewer/script/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The context is built once and shared by all inputs, like the host, expander and evaluator
    // below.
    static bv::ProjectContext context = [] {
        bv::ProjectContext c;
        c.Variables["x"] = "12";
        c.Variables["t"] = "[x]*[x]";
        c.Constants.push_back({"K", "", "'q'", 0, 0});
        return c;
    }();
    static bv::script::FakeHost host;
    static bv::script::TextExpander expander(context, host);
    static bv::script::ExpressionEvaluator evaluator;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const bv::script::ParseResult r = bv::script::ParseCommand(
        text, [](const std::string& s) { return expander.ExpandKeepingBlanks(s); }, evaluator);
    // A successful parse must yield at most ten values, and a failed parse must give a non-empty
    // error.
    if (r.ok && r.call.values.size() > 10) __builtin_trap();
    if (!r.ok && r.error.empty()) __builtin_trap();
    return 0;
}
