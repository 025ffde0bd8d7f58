// The page codec: decoding hand-packed streams bit by bit, the failures, the
// file decoder, and exact round trips of the encoder at every level.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "archive_test_writer.h"
#include "bookviewer/runtime/archive/codec.h"
#include "common/fileio.h"

namespace {

using bvtest::TestBits;
namespace fs = std::filesystem;

// Returns whatever DecodeBytes left in out even when it fails, so the caller's comparison still
// runs, and the non-fatal check carries the decoder's error text.
std::string Decoded(const std::string& stream) {
    std::string out, error;
    EXPECT_TRUE(bv::DecodeBytes(stream, out, &error)) << error;
    return out;
}

// Each case packs a stream by hand with TestBits, literal by literal and match by match, and names
// itself in any failure. The loop asserts that the decode succeeds before comparing, so a failing
// stream is not also reported as wrong output.
TEST(ArchiveCodec, HandPackedStreamsDecode) {
    struct Case {
        const char* what;
        std::string stream;
        std::string expected;
    };
    std::vector<Case> cases;
    {
        TestBits b;
        b.End();
        cases.push_back({"end code first gives an empty output", b.Bytes(), ""});
    }
    {
        TestBits b;
        b.Literal('A');
        b.Literal('B');
        b.End();
        cases.push_back({"literals", b.Bytes(), "AB"});
    }
    {
        TestBits b;  // distance smaller than length repeats the last byte(s)
        b.Literal('x');
        // Match takes a length, then a distance: 17 bytes from distance 1 each copy the byte just
        // written, so the single 'x' grows to 18 of them.
        b.Match(17, 1);
        b.Literal('a');
        b.Literal('b');
        // After 'a' and 'b', 5 bytes from distance 2 copy a, b, a, b, a, which gives the seven
        // bytes "abababa".
        b.Match(5, 2);
        b.End();
        cases.push_back({"run-length matches", b.Bytes(), std::string(18, 'x') + "abababa"});
    }
    {
        TestBits b;  // a match before any output reads the zero-filled window
        // Three bytes from distance 5, with nothing written yet, come out as three zero bytes
        // before the 'z'.
        b.Match(3, 5);
        b.Literal('z');
        b.End();
        cases.push_back({"match into the empty window", b.Bytes(), std::string(3, '\0') + "z"});
    }
    for (const Case& c : cases) {
        std::string out, error;
        ASSERT_TRUE(bv::DecodeBytes(c.stream, out, &error)) << c.what << ": " << error;
        EXPECT_EQ(out, c.expected) << c.what;
    }
}

TEST(ArchiveCodec, MatchesReachBackAcrossTheWindowBoundary) {
    // 8,190 literals fill most of the window; the matches then straddle and
    // pass the point where the window is written out and wraps.
    std::string expected;
    TestBits b;
    // The fixed seed keeps the 8,190 literals, and so the expected text, the same on every run.
    std::mt19937 rng(7);
    for (int i = 0; i < 8190; ++i) {
        char c = static_cast<char>('a' + rng() % 26);
        expected += c;
        b.Literal(static_cast<uint8_t>(c));
    }
    for (unsigned distance : {100u, 8191u, 8192u, 3u}) {
        b.Match(17, distance);
        // Building the expected text one byte at a time lets the copy at distance 3 read bytes it
        // has just appended, the same overlap the decoder must handle. Distances 8191 and 8192
        // reach back past the earlier matches into the literals.
        for (int k = 0; k < 17; ++k)
            expected += expected[expected.size() - distance];
    }
    b.End();
    EXPECT_EQ(Decoded(b.Bytes()), expected);
}

TEST(ArchiveCodec, TruncatedOrOversizedStreamsFail) {
    TestBits b;
    for (int i = 0; i < 40; ++i)
        b.Literal(static_cast<uint8_t>(i));
    b.Match(10, 7);
    b.End();
    // The stream decodes to 40 literals plus a 10-byte match, which is 50 bytes in all.
    std::string stream = b.Bytes();
    // Every proper prefix that lacks the end code fails (the last byte holds
    // the end code's bits, so cutting it off must fail too).
    for (std::size_t cut = 0; cut < stream.size(); ++cut) {
        std::string out, error;
        // Cut 0 is the empty stream, and it fails the same way as every longer prefix.
        EXPECT_FALSE(bv::DecodeBytes(stream.substr(0, cut), out, &error)) << "cut " << cut;
        EXPECT_NE(error.find("end code"), std::string::npos);
    }
    std::string out, error;
    // With a limit of 45 the 50-byte output is refused as larger. A limit of 50 succeeds with
    // exactly 50 bytes, so an output equal to the limit is allowed.
    EXPECT_FALSE(bv::DecodeBytes(stream, out, &error, 45));
    EXPECT_NE(error.find("larger"), std::string::npos);
    EXPECT_TRUE(bv::DecodeBytes(stream, out, &error, 50));
    EXPECT_EQ(out.size(), 50u);
}

// Bytes spread over all 256 values and fixed by the seed, so they give the encoder little to
// match.
std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

// Builds n bytes of repeated words, cut to exactly n. Because the seed is fixed, Text(n) is a
// prefix of Text(m) for any larger m, so the inputs near 8,192 differ only in length.
std::string Text(std::size_t n) {
    static const char* words[] = {"the ",
                                  "book ",
                                  "viewer ",
                                  "page ",
                                  "<p>",
                                  "</p>\n",
                                  "search ",
                                  "index ",
                                  "and ",
                                  "of ",
                                  "<a href=\"x.html\">"};
    std::mt19937 rng(3);
    std::string s;
    while (s.size() < n)
        s += words[rng() % 11];
    s.resize(n);
    return s;
}

TEST(ArchiveCodec, EncoderRoundTripsExactly) {
    struct Input {
        const char* what;
        std::string data;
    };
    // The sizes sit on either side of 8,192 and 65,536 bytes, and the two repeats put the second
    // copy exactly 8,192 or 8,193 bytes after the first.
    const std::vector<Input> inputs = {
        {"empty", ""},
        {"one byte", "Q"},
        {"two bytes", "QQ"},
        {"run of zeros", std::string(100000, '\0')},
        {"run of one letter", std::string(8193, 'a')},
        {"random", RandomBytes(70000, 1)},
        {"text", Text(200000)},
        {"window minus one", Text(8191)},
        {"window", Text(8192)},
        {"window plus one", Text(8193)},
        {"two windows", Text(16384)},
        {"output block", RandomBytes(65536, 2) + Text(65537)},
        {"repeat at the largest distance", RandomBytes(8192, 3) + RandomBytes(8192, 3)},
        {"repeat just beyond the window", RandomBytes(8193, 4) + RandomBytes(8193, 4)},
    };
    // Every input must decode back unchanged at each of the three levels. ASSERT stops at the
    // first mismatch, so one bad level does not flood the log.
    for (bv::EncodeLevel level :
         {bv::EncodeLevel::Fast, bv::EncodeLevel::Normal, bv::EncodeLevel::Optimal}) {
        for (const Input& in : inputs) {
            std::string packed = bv::EncodeBytes(in.data, level);
            std::string out, error;
            ASSERT_TRUE(bv::DecodeBytes(packed, out, &error))
                << in.what << " level " << int(level) << ": " << error;
            ASSERT_EQ(out, in.data) << in.what << " level " << int(level);
        }
    }
    // The encoder finds matches: text shrinks well, a repeat at 8,192 back is used.
    EXPECT_LT(bv::EncodeBytes(Text(200000)).size(), 200000u / 3);
    std::string twice = RandomBytes(8192, 3) + RandomBytes(8192, 3);
    // The bound works out to 9,216 + 2,048 = 11,264 bytes for 16,384 input bytes, whose second
    // half repeats the first at distance 8,192.
    EXPECT_LT(bv::EncodeBytes(twice, bv::EncodeLevel::Optimal).size(), 8192u * 9 / 8 + 8192 / 4);
    // The optimal parse is never larger than the lazy one.
    EXPECT_LE(bv::EncodeBytes(Text(50000), bv::EncodeLevel::Optimal).size(),
              bv::EncodeBytes(Text(50000), bv::EncodeLevel::Normal).size());
}

// Each test gets its own folder under the system temp path, named by process id and test name.
// TearDown removes that folder with everything in it.
class ArchiveCodecFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("bv_codec_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const char* name) { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(ArchiveCodecFiles, DecompressWritesTheDecodedFile) {
    for (const std::string& data : {std::string(), Text(300000), RandomBytes(140000, 9)}) {
        // The same file names serve every input, so each pass overwrites the last input and
        // output. value_or("?") turns a missing output into a mismatch, since no input equals "?".
        ASSERT_EQ(vm::fileio::WriteFileAtomic(Path("in"), bv::EncodeBytes(data)), "");
        std::string error;
        ASSERT_TRUE(bv::Decompress(Path("in"), Path("out"), &error)) << error;
        EXPECT_EQ(vm::fileio::ReadFile(Path("out")).value_or("?"), data);
    }
}

TEST_F(ArchiveCodecFiles, FailedDecompressLeavesNoTarget) {
    std::string packed = bv::EncodeBytes(Text(100000));
    // Half of a packed 100,000-byte text holds no end code, so decoding it fails.
    ASSERT_EQ(vm::fileio::WriteFileAtomic(Path("in"), packed.substr(0, packed.size() / 2)), "");
    std::string error;
    EXPECT_FALSE(bv::Decompress(Path("in"), Path("out"), &error));
    EXPECT_NE(error.find("end code"), std::string::npos);
    // A failed decode must not leave a partial output file behind.
    EXPECT_FALSE(fs::exists(Path("out")));
    // A missing input fails earlier, when the file is opened.
    EXPECT_FALSE(bv::Decompress(Path("missing"), Path("out"), &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
