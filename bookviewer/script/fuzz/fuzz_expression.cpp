// Fuzzes the expression evaluator.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bookviewer/script/expression.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bv::script::ExpressionEvaluator evaluator;
    std::int32_t value = 0;
    const int rc =
        evaluator.Evaluate(std::string_view(reinterpret_cast<const char*>(data), size), value);
    // Evaluate must return one of the five EvalCodes, 0 down to -4; any other value traps so that
    // the fuzzer reports it.
    if (rc > 0 || rc < -4) __builtin_trap();
    return 0;
}
