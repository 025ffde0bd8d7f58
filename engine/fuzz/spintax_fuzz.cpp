// Fuzz target of the spintax reader: any text either parses or gives an error
// with a position inside the text; a parsed text spins, counts and gives its
// first text without fault; escaping any text gives spintax that reads back
// as exactly that text, with one combination.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/spintax.h"

namespace {
void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    vm::engine::SpintaxError error;
    const auto parsed = vm::engine::Spintax::Parse(text, &error);
    if (parsed) {
        vm::engine::Random rng(size);
        for (int i = 0; i < 3; ++i) (void)parsed->Spin(rng);
        const std::string count = parsed->Combinations().ToString();
        Check(!count.empty() && count != "0", "a parsed spintax gives at least one text");
        (void)parsed->FirstText();
        (void)parsed->Groups();
    } else {
        Check(error.at.line >= 1 && error.at.column >= 1, "error position is 1-based");
        Check(!error.Text().empty(), "error has a text");
    }

    const std::string escaped = vm::engine::SpintaxEscape(text);
    const auto plain = vm::engine::Spintax::Parse(escaped, nullptr);
    Check(plain.has_value(), "escaped text parses");
    Check(plain->FirstText() == text, "escaped text reads back unchanged");
    Check(plain->Combinations().ToString() == "1", "escaped text has one combination");
    vm::engine::Random rng(1);
    Check(plain->Spin(rng) == text, "escaped text spins to itself");
    return 0;
}
