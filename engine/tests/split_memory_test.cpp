// The memory a long article's split takes: the tokens are allocated once at
// their final size and never held twice. Every allocation of this program is
// counted (operator new and delete are replaced below), so the figures are
// the bytes the split itself asked for.
#include <malloc.h>

#include <cstdlib>
#include <new>

#include "engine_fixture.h"

namespace {

std::size_t gLive = 0;  // bytes allocated and not yet freed
std::size_t gPeak = 0;  // highest gLive since the last reset

void* Take(std::size_t n) {
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    gLive += malloc_usable_size(p);
    if (gLive > gPeak) gPeak = gLive;
    return p;
}

void Give(void* p) {
    if (!p) return;
    gLive -= malloc_usable_size(p);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t n) {
    return Take(n);
}
void* operator new[](std::size_t n) {
    return Take(n);
}
void operator delete(void* p) noexcept {
    Give(p);
}
void operator delete[](void* p) noexcept {
    Give(p);
}
void operator delete(void* p, std::size_t) noexcept {
    Give(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Give(p);
}

class SplitMemory : public EngineFixture {};

TEST_F(SplitMemory, ALongArticleIsSplitWithoutHoldingItsTokensTwice) {
    // About 2 MB of short words: some 700,000 tokens, each a string of its own.
    std::string contents;
    const char* words[] = {"quick ", "brown ", "fox ", "jumps. ", "over\r\n", "the ", "dog, "};
    for (std::size_t k = 0; contents.size() < 2000000; ++k)
        contents += words[k % 7];
    const std::size_t base = gLive;
    gPeak = gLive;
    engine->SplitArticle("Title ", contents);
    const std::size_t peak = gPeak - base;
    const std::size_t kept = gLive - base;
    const std::size_t tokens = engine->sContentWords.size();
    ASSERT_GT(tokens, 600000u);
    const std::size_t tokenBytes = tokens * sizeof(std::string);
    // What stays is the tokens' room and little else.
    EXPECT_LE(kept, tokenBytes + tokenBytes / 10) << kept << " for " << tokenBytes;
    // At the peak: the tokens once, plus a few copies of the text being split
    // (a store grown by doubling and then copied held up to three times the tokens).
    EXPECT_LE(peak, tokenBytes + tokenBytes / 10 + 5 * contents.size())
        << peak << " for " << tokenBytes << " in tokens and " << contents.size() << " of text";
}
