#pragma once
// The compressed format of book pages and the splash image: an LZ77 variant
// with an 8,192-byte window. Bits are packed least significant bit first; a
// literal is a 0 bit and 8 data bits, a match is a 1 bit, a 4-bit length code
// (length - 3, 0 .. 14) and a 13-bit distance back from the write position
// (0 stands for 8,192); length code 15 ends the stream. The decoder starts
// with a zero-filled window. Also the byte scrambling with a one-byte key.

#include <cstdint>
#include <string>
#include <string_view>

#include "bookviewer/runtime/archive/archive_format.h"

namespace bv {

// Decodes a whole compressed stream held in memory into out (replaced).
// Fails with a one-line reason in *error when the input ends before the end
// code or the output would exceed maxOutput bytes; out then holds what was
// decoded so far.
bool DecodeBytes(std::string_view in, std::string& out, std::string* error = nullptr,
                 uint64_t maxOutput = kDefaultMaxDecodedSize);

// Decodes the compressed file at source into a new file at target (created
// anew with normal permissions, written through a 64 KB buffer). On failure
// the partly written target is removed and *error says why.
bool Decompress(const std::string& source, const std::string& target, std::string* error = nullptr,
                uint64_t maxOutput = kDefaultMaxDecodedSize);

// Decodes a whole compressed stream held in memory into the open file fd at
// its current position, through a 64 KB buffer, without any file between
// (fd stays open). *produced (when given) receives the bytes written. Fails
// with *error as DecodeBytes does, or when a write fails.
bool DecodeToFile(std::string_view in, int fd, std::string* error = nullptr,
                  uint64_t maxOutput = kDefaultMaxDecodedSize, uint64_t* produced = nullptr);

// How hard the encoder looks for matches.
enum class EncodeLevel {
    Fast,     // hash chains, short search, greedy with one step of lazy matching
    Normal,   // hash chains, deeper search, lazy matching
    Optimal,  // hash chains at every position and a shortest-bit-count parse
};

// Compresses bytes into the format above; DecodeBytes gives them back exactly.
std::string EncodeBytes(std::string_view in, EncodeLevel level = EncodeLevel::Normal);

// XORs every byte of data with key (scrambling and unscrambling are the same).
void ScrambleBytes(char* data, std::size_t size, uint8_t key);
// XORs every byte of the string with key.
inline void ScrambleBytes(std::string& data, uint8_t key) {
    ScrambleBytes(data.data(), data.size(), key);
}

}  // namespace bv
