/*
 * Tests SplitSuffix, which splits a word into a stem and a lower-case ending of "ing", "ed" or
 * "s", and ReinflectList, which puts an ending on each comma-separated alternative.
 */
#include "synonyms/inflection.h"

#include <gtest/gtest.h>

namespace vm::synonyms {
namespace {

struct SplitCase {
    const char* word;
    const char* stem;
    const char* ending;
};

// A word without one of these endings gives an empty stem as well, as "quick" shows; the stem may
// be a single character or empty.
TEST(SplitSuffix, EndingsAndStems) {
    const SplitCase cases[] = {
        {"Walking", "Walk", "ing"},
        {"jumped", "jump", "ed"},
        {"cats", "cat", "s"},
        {"quick", "", ""},
        {"WALKING", "WALK", "ing"},
        {"is", "i", "s"},
        {"bed", "b", "ed"},
        {"ing", "", "ing"},
        {"s", "", "s"},
        {"", "", ""},
        {"caf\xC3\xA9s", "caf\xC3\xA9", "s"},
        // The ending is found in lower case, but the stem is cut by characters.
        {"\xC3\x9C"
         "BERS",
         "\xC3\x9C"
         "BER",
         "s"},
    };
    for (const auto& c : cases) {
        const auto got = SplitSuffix(c.word);
        EXPECT_EQ(got[0], c.stem) << c.word;
        EXPECT_EQ(got[1], c.ending) << c.word;
    }
}

struct ReinflectCase {
    const char* list;
    const char* ending;
    const char* expected;
};

// Adjustments seen here: a final "e" is dropped before "ing" or "ed", and a final "y" becomes "ie"
// before "s". Alternatives are lower-cased and trimmed. One that already ends in the ending stays
// as it is, and one of several words is dropped, so a list of only phrases gives "".
TEST(ReinflectList, AppendsEndingWithAdjustments) {
    const ReinflectCase cases[] = {
        {"amble, hike, march", "ing", "ambling, hiking, marching"},
        {"hope, wish", "ed", "hoped, wished"},
        {"Happy, Glad", "s", "happies, glads"},
        {"singing, chant", "ing", "singing, chanting"},
        {"walk, go for a walk, stroll", "ing", "walking, strolling"},
        {"go for a walk, take a stroll", "ing", ""},
        {"", "s", ""},
        // Empty pieces are no alternatives and are dropped.
        {"a,,b", "s", "as, bs"},
        {"fast,", "ed", "fasted"},
        {"  SPRY  ", "s", "spries"},
        // Upper-case endings in the list never match after lower-casing.
        {"TRYING", "ing", "trying"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReinflectList(c.list, c.ending), c.expected) << c.list << " + " << c.ending;
}

}  // namespace
}  // namespace vm::synonyms
