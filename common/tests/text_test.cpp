/*
 * Checks the UTF-8 helpers against their rules: lengths and slices count code points, invalid
 * bytes pass through case mapping unchanged, trimming and splitting keep the documented edge
 * cases, and JSON quoting escapes control characters and replaces invalid bytes.
 */
#include "common/text.h"

#include <gtest/gtest.h>

using namespace vm::text;

TEST(Text, LengthAndSlicesCountCodePoints) {
    // Nine code points in 14 bytes: the two-byte letter and the two three-byte quotes each count
    // as one.
    const std::string s = "h\xC3\xA9llo \xE2\x80\x9Cw\xE2\x80\x9D";  // héllo “w”
    EXPECT_EQ(Length(s), 9u);
    EXPECT_EQ(Left(s, 2), "h\xC3\xA9");
    // Mid is 1-based, so position 7 is the opening quote; with n = 2 the slice takes it and the
    // following w.
    EXPECT_EQ(Mid(s, 7, 2), "\xE2\x80\x9Cw");
    EXPECT_EQ(Mid(s, 8), "w\xE2\x80\x9D");
    EXPECT_EQ(Left(s, 100), s);
}

TEST(Text, InvalidBytesSurviveCaseMapping) {
    // The literal is split because a letter that is a hex digit would otherwise be swallowed by
    // the preceding \x escape.
    const std::string bad =
        "a\xFF"
        "b\xC3";
    EXPECT_FALSE(IsValidUtf8(bad));
    // Each invalid byte counts as one code point, so "a", 0xFF, "b" and the trailing lone lead
    // byte make four.
    EXPECT_EQ(Length(bad), 4u);
    EXPECT_EQ(ToUpper(bad),
              "A\xFF"
              "B\xC3");
}

TEST(Text, CaseMappingCoversNonAscii) {
    // The two-byte letter before "e" stays as it is, because the mapping is one code point to one
    // code point.
    EXPECT_EQ(ToUpper("stra\xC3\x9F"
                      "e \xC3\xA9t\xC3\xA9"),
              "STRA\xC3\x9F"
              "E \xC3\x89T\xC3\x89");
    EXPECT_TRUE(EqualsNoCase("Quick", "qUICK"));
    EXPECT_TRUE(EqualsNoCase("\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89"));
    EXPECT_FALSE(EqualsNoCase("Quick", "Quicker"));
}

TEST(Text, TrimSpacesTouchesOnlySpaces) {
    EXPECT_EQ(TrimSpaces("  a b  "), "a b");
    EXPECT_EQ(TrimSpaces("\tab\n "), "\tab\n");
    // A string of spaces only trims to empty instead of failing on npos.
    EXPECT_EQ(TrimSpaces("    "), "");
    EXPECT_EQ(TrimWhite("\t ab\r\n"), "ab");
}

TEST(Text, SplitKeepsEveryPiece) {
    EXPECT_EQ(Split("fast,quick,", ","), (std::vector<std::string>{"fast", "quick", ""}));
    // A lone separator yields two empty pieces, one on each side.
    EXPECT_EQ(Split(",", ","), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(Split("", ","), (std::vector<std::string>{""}));
    EXPECT_EQ(ReplaceAll("a\r\nb\rc", "\r\n", "\n"), "a\nb\rc");
}

TEST(Text, JsonQuoteEscapes) {
    EXPECT_EQ(JsonQuote("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
    EXPECT_EQ(JsonQuote("\xE2\x80\x9C"), "\"\xE2\x80\x9C\"");
    EXPECT_EQ(JsonQuote("\xFF"), "\"\xEF\xBF\xBD\"");
}
