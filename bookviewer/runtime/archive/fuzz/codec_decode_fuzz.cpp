// Fuzzes the page decoder with arbitrary streams, and checks that every
// input survives an encode and decode round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "bookviewer/runtime/archive/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    std::string out;
    bv::DecodeBytes(in, out, nullptr, 1u << 22);
    for (bv::EncodeLevel level : {bv::EncodeLevel::Fast, bv::EncodeLevel::Optimal}) {
        std::string packed = bv::EncodeBytes(in, level);
        if (!bv::DecodeBytes(packed, out) || out != in) std::abort();
    }
    return 0;
}
