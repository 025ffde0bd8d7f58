#pragma once
// A predictable variant generator for tests: the n-th call of each operation
// returns "T<n>" and "B<n>" (or what the test sets), so a test can tell
// exactly which variant landed where.

#include <string>

#include "export/main_window_link.h"

namespace vm::exporter::testing {

struct CountingGenerator {
    int titles = 0;                 // GenerateTitle calls so far
    int contents = 0;               // GenerateContents calls so far
    std::string titlePrefix = "T";  // prefix of generated titles
    std::string bodyPrefix = "B";   // prefix of generated bodies

    // A VariantGenerator that counts its calls here.
    VariantGenerator Get() {
        return {[this] { return titlePrefix + std::to_string(++titles); },
                [this] { return bodyPrefix + std::to_string(++contents); }};
    }
};

}  // namespace vm::exporter::testing
