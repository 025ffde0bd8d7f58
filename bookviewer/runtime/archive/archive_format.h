#pragma once
// Fixed values of the book archive: magics, keys, sizes and limits, shared by
// the reader, the writer and bookpack.

#include <cstddef>
#include <cstdint>

namespace bv {

// Size of the trailer at the end of a book executable.
inline constexpr std::size_t kTrailerSize = 104;
// Size of the raw instance-name field in the trailer.
inline constexpr std::size_t kInstanceNameSize = 64;

// Key that masks integers (all four bytes) and the bytes of strings.
inline constexpr uint8_t kTextKey = 0xA7;
// Key XORed onto every byte of stored page data and of the splash image.
inline constexpr uint8_t kDataKey = 0x3C;
// The 32-bit mask made of four text-key bytes.
inline constexpr uint32_t kIntegerMask = 0x01010101u * kTextKey;

// Three-letter prefix of the temporary files the archive code creates.
inline constexpr const char* kTempPrefix = "bvk";

// Trailer start magic.
inline constexpr uint32_t kTrailerMagic = 0x0FF5E101u;
// Trailer end magic.
inline constexpr uint32_t kTrailerEndMagic = 0x0FF5E150u;
// BookSettings start magic.
inline constexpr uint32_t kSettingsMagic = 0x610BA101u;
// BookSettings end magic.
inline constexpr uint32_t kSettingsEndMagic = 0x610BA100u;
// Page table magic.
inline constexpr uint32_t kPageTableMagic = 0xF11E5001u;
// PageEntry record magic.
inline constexpr uint32_t kPageEntryMagic = 0xAB16F11Eu;
// Constants list magic.
inline constexpr uint32_t kConstantsMagic = 0x1151B165u;
// BookConstant record magic.
inline constexpr uint32_t kConstantMagic = 0xAC11DA1Au;

// Smallest possible size of one stored PageEntry (magic, 7 integers, 5 empty strings).
inline constexpr std::size_t kMinPageEntrySize = 4 * 13;
// Smallest possible size of one stored BookConstant (magic, 3 empty strings, 2 integers).
inline constexpr std::size_t kMinConstantSize = 4 * 6;

// Copy chunk of page extraction.
inline constexpr std::size_t kCopyChunk = 32768;

// Compressed format: window size, length bias, end code.
inline constexpr std::size_t kWindowSize = 8192;
// Shortest match length.
inline constexpr unsigned kMinMatch = 3;
// Longest match length (length code 14).
inline constexpr unsigned kMaxMatch = 17;
// Length code that ends the stream.
inline constexpr unsigned kEndCode = 15;

// Largest decoded size accepted by default (pages and splash image).
inline constexpr uint64_t kDefaultMaxDecodedSize = 512ull * 1024 * 1024;

// What the pages of one book may write in total: this many times the size of
// the book file, plus kWriteAllowanceSlack. A match of 18 bits yields at most
// 17 bytes, so a stream decodes to less than 7.6 times its stored size, and
// page data ranges may not overlap: a well-formed book always stays below.
inline constexpr uint64_t kWriteAllowanceFactor = 8;
// The fixed part of the total a book may write (generous for tiny books).
inline constexpr uint64_t kWriteAllowanceSlack = 1024 * 1024;

}  // namespace bv
