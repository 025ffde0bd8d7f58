// Fuzz target of the spintax reader: any text either parses or gives an error
// with a position inside the text, and the lenient reading fails only on
// nesting; a parsed text spins, counts and gives its first text without fault,
// its distinct count stays within its choices and its texts are listed once; escaping any text
// gives spintax that reads back as exactly that text, with one combination.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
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
        for (int i = 0; i < 3; ++i)
            (void)parsed->Spin(rng);
        const std::string count = parsed->Combinations().ToString();
        Check(!count.empty() && count != "0", "a parsed spintax gives at least one text");
        (void)parsed->FirstText();
        (void)parsed->Groups();
        // Distinct texts: never more than the choices; listed once each.
        const vm::engine::SpintaxLimits small{16, 2000};
        const auto distinct = parsed->CountDistinct(small);
        Check(!distinct.count.IsZero(), "a parsed spintax has a distinct text");
        Check(!(parsed->Combinations() < distinct.count), "distinct texts within the choices");
        // Listed where the walk is bounded: choices that spell one text
        // many times are walked through before the next text comes.
        if (!(vm::engine::BigCount(200000) < parsed->Combinations())) {
            vm::engine::SpintaxEnumerator all(*parsed, small);
            std::set<std::string> seen;
            std::string t;
            for (int i = 0; i < 300 && all.Next(t); ++i)
                Check(seen.insert(t).second, "every text is listed once");
            if (distinct.exact && seen.size() < 300)
                Check(distinct.count == vm::engine::BigCount(seen.size()),
                      "the count is what is listed");
        }
    } else {
        Check(error.at.line >= 1 && error.at.column >= 1, "error position is 1-based");
        Check(!error.Text().empty(), "error has a text");
    }

    // The lenient reading fails only on nesting too deep.
    std::vector<vm::engine::SpintaxNote> notes;
    const auto lenient =
        vm::engine::Spintax::Parse(text, vm::engine::SpintaxReading::Lenient, &error, &notes);
    Check(lenient.has_value() || error.message.find("nested") != std::string::npos,
          "the lenient reading takes unmatched braces as text");
    if (parsed) Check(notes.empty(), "a strictly readable text needs no notes");

    const std::string escaped = vm::engine::SpintaxEscape(text);
    const auto plain = vm::engine::Spintax::Parse(escaped, nullptr);
    Check(plain.has_value(), "escaped text parses");
    Check(plain->FirstText() == text, "escaped text reads back unchanged");
    Check(plain->Combinations().ToString() == "1", "escaped text has one combination");
    vm::engine::Random rng(1);
    Check(plain->Spin(rng) == text, "escaped text spins to itself");
    return 0;
}
