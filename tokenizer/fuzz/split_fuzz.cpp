// Fuzz target of the token splitter: random delimiter tables (all five types,
// now and then a rejected entry), random texts (any bytes) and random pieces.
// Checks, beside the sanitizers:
//   - SplitString gives what the plain model of the split gives;
//   - SplitArray of the pieces gives SplitString of the joined text whenever
//     no piece but the last is too short, and nothing (one report) otherwise;
//   - with only one-character DELIM_Separate delimiters the tokens join back
//     to the text;
//   - the stable-sort index equals the insertion index and every find
//     returns exactly the positions of its text, in order.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/text.h"
#include "platform/message_service.h"
#include "platform/program_service.h"
#include "platform/services.h"
#include "tokenizer/split_extra.h"
#include "tokenizer/string_array_ndx.h"
#include "tokenizer/tests/reference_split.h"

namespace {

using vm::tokenizer::clsSplitExtra;
namespace ndx = vm::tokenizer::basStringArrayNdx;

// Counts the reports and answers No (design mode) or Ok.
class CountingMessages : public vm::platform::MessageService {
  public:
    vm::platform::Answer Show(const vm::platform::Message& m) override {
        ++shown;
        return vm::platform::DefaultAnswer(m);
    }
    int shown = 0;
};

class NoEnd : public vm::platform::ProgramService {
  public:
    [[noreturn]] void EndProgram(int) override { std::abort(); }
    void ProcessPendingEvents() override {}
};

#define CHECK(cond)                                                                \
    do {                                                                           \
        if (!(cond)) {                                                             \
            std::fprintf(stderr, "check failed: %s (line %d)\n", #cond, __LINE__); \
            std::abort();                                                          \
        }                                                                          \
    } while (0)

std::vector<std::string> TokensOf(clsSplitExtra& s) {
    std::vector<std::string> out;
    if (s.TokenCount() > 0) s.TransferTokenArray(out);
    return out;
}

// Short strings over a small alphabet make delimiter matches likely.
std::string SmallString(FuzzedDataProvider& in, std::size_t maxParts) {
    static const char* const kParts[] = {
        "a", "b", ",", " ", "\xC3\xA9", "\xC3", "\xA9", "\xE2\x80\x99", "\n", "ab"};
    std::string s;
    const std::size_t n = in.ConsumeIntegralInRange<std::size_t>(0, maxParts);
    for (std::size_t i = 0; i < n; ++i) {
        if (in.ConsumeBool())
            s += kParts[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kParts) - 1)];
        else
            s += static_cast<char>(in.ConsumeIntegral<std::uint8_t>());
    }
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    CountingMessages messages;
    NoEnd program;
    vm::platform::Services services;
    services.Provide<vm::platform::MessageService>(messages);
    services.Provide<vm::platform::ProgramService>(program);

    const bool separateOnly = in.ConsumeBool();
    const auto method = static_cast<std::int16_t>(in.ConsumeIntegralInRange<int>(0, 1));
    std::vector<std::pair<std::string, int>> table;
    const int nd = in.ConsumeIntegralInRange<int>(0, 8);
    for (int k = 0; k < nd; ++k) {
        // Separate-only tables use one character per delimiter (a byte, valid or not, or "é").
        std::string d = separateOnly
                            ? (in.ConsumeBool() ? std::string("\xC3\xA9")
                                                : std::string(1, in.ConsumeIntegral<char>()))
                            : SmallString(in, 3);
        const int type = separateOnly ? 4 : in.ConsumeIntegralInRange<int>(-1, 5);
        table.emplace_back(std::move(d), type);
    }
    const std::string text = SmallString(in, 64);
    std::vector<std::string> pieces;
    {
        std::size_t at = 0;
        while (at < text.size() && in.remaining_bytes() > 0) {
            const std::size_t len = in.ConsumeIntegralInRange<std::size_t>(0, text.size() - at);
            pieces.push_back(text.substr(at, len));
            at += len;
        }
        pieces.push_back(text.substr(at));
    }

    clsSplitExtra whole(&services), parts(&services);
    whole.DesignMode(in.ConsumeBool());
    whole.TokenCompareMethod(method);
    parts.TokenCompareMethod(method);
    bool anyValid = false;
    for (const auto& [d, type] : table) {
        whole.AddDelimiter(d, type);
        parts.AddDelimiter(d, type);
        anyValid = anyValid || (!d.empty() && type >= 0 && type <= 4);
    }

    // The whole text, against the plain model.
    messages.shown = 0;
    whole.SplitString(text);
    const std::vector<std::string> tokens = TokensOf(whole);
    if (anyValid) {
        CHECK(messages.shown == 0);
        CHECK(tokens == vm::tokenizer::testing::ReferenceSplit(table, text));
        if (separateOnly) {
            std::string joined;
            for (const auto& t : tokens)
                joined += t;
            CHECK(joined == text);
        }
    } else {
        CHECK(messages.shown == 1);
        CHECK(tokens.empty());
    }

    // The pieces, against the whole text.
    bool piecesOk = anyValid;
    if (anyValid && pieces.size() > 1)
        for (std::size_t k = 0; k + 1 < pieces.size(); ++k)
            if (vm::text::Length(pieces[k]) <= static_cast<std::size_t>(parts.LongestDelimiter()))
                piecesOk = false;
    messages.shown = 0;
    parts.SplitArray(pieces);
    if (piecesOk) {
        CHECK(messages.shown == 0);
        CHECK(TokensOf(parts) == tokens);
    } else {
        CHECK(messages.shown == 1);
        CHECK(parts.TokenCount() == 0);
    }

    // The index and the finds.
    if (!tokens.empty()) {
        std::vector<std::int32_t> inserted;
        ndx::NdxCreateByInsertion(tokens, inserted, method);
        whole.TokenNdxCreate();
        CHECK(whole.IndexValid());
        CHECK(whole.SortedIndex() == inserted);
        for (int probe = 0; probe < 3 && in.remaining_bytes() > 0; ++probe) {
            const std::string needle =
                in.ConsumeBool()
                    ? tokens[in.ConsumeIntegralInRange<std::size_t>(0, tokens.size() - 1)]
                    : SmallString(in, 2);
            std::vector<std::int32_t> expected;
            for (std::size_t p = 0; p < tokens.size(); ++p)
                if (ndx::Compare(tokens[p], needle, method) == 0)
                    expected.push_back(static_cast<std::int32_t>(p));
            std::vector<std::int32_t> found;
            for (std::int32_t p = whole.TokenFindFirst(needle); p >= 0; p = whole.TokenFindNext())
                found.push_back(p);
            CHECK(found == expected);
            CHECK(whole.TokenSequenceCount({needle}, 0) ==
                  static_cast<std::int32_t>(expected.size()));
        }
        // A sequence taken from the tokens occurs at least once, at or before where it was taken.
        const std::size_t from = in.ConsumeIntegralInRange<std::size_t>(0, tokens.size() - 1);
        const std::size_t len = in.ConsumeIntegralInRange<std::size_t>(1, tokens.size() - from);
        const std::vector<std::string> seq(
            tokens.begin() + static_cast<std::ptrdiff_t>(from),
            tokens.begin() + static_cast<std::ptrdiff_t>(from + len));
        const auto upper = static_cast<std::int32_t>(len - 1);
        CHECK(whole.TokenSequenceCount(seq, upper) >= 1);
        const std::int32_t first = whole.TokenFindNthSequence(1, seq, upper);
        CHECK(first >= 0 && first <= static_cast<std::int32_t>(from));
    }
    return 0;
}
