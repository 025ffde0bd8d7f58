#pragma once
// The spinning engine: the article's token arrays, the word filter, the
// article check and split, and the variant generator. The settings are read
// from the configuration page's controls at every use, never copied.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "controls/controls.h"
#include "engine/config_page.h"
#include "engine/random.h"
#include "engine/word_store.h"
#include "platform/services.h"

namespace vm::engine {

// The 28 delimiters of the article splitter, in table order.
const std::vector<std::string>& ArticleDelimiters();

// The result with the capital rule of word w applied: when w starts with a
// capital, so does the result; otherwise the result keeps its own capitals.
std::string WithCapitalOf(std::string_view w, std::string result);

class Engine {
  public:
    // An engine on the application folder appFolder, reading its settings from config.
    Engine(std::string appFolder, const ConfigPage& config, const platform::Services& services);

    // True when the token is a word that may be replaced (the five tests in order).
    bool IsSpinnableWord(std::string_view w) const;

    // Checks that title and contents are not blank; shows the message, moves
    // the focus and returns false when one is.
    bool VerifyArticle(controls::TextBox& txtTitle, controls::TextBox& txtArticle) const;

    // Replaces sTitleWords and sContentWords by the tokens of the two texts
    // (the contents' CR LF and lone CR become LF first).
    void SplitArticle(const std::string& title, const std::string& contents);

    // One variant of the title: every token but the last, words spun.
    std::string GenerateTitle();
    // One variant of the contents: every token, words spun, LF as CR LF.
    std::string GenerateContents();
    // The piece to put in the place of word w whose alternatives text is a.
    std::string SpinWord(const std::string& w, const std::string& a);

    // The application folder.
    const std::string& AppFolder() const { return appFolder_; }
    // The word store.
    const WordStore& Store() const { return store_; }
    // The settings page the engine reads.
    const ConfigPage& Config() const { return config_; }

    std::vector<std::string> sTitleWords;    // tokens of the title of the last split
    std::vector<std::string> sContentWords;  // tokens of the contents of the last split
    bool bCancelled = true;                  // stop request of the token pass and lookup
    Random rng;                              // the one random generator
    // Takes each word's alternatives from the word store's kept, parsed
    // copies (read again when the file changed since the last variant)
    // instead of reading the file at every occurrence. A file changed between
    // two variants still takes effect at the next variant; off, every
    // occurrence reads its file again.
    bool readOncePerVariant = true;

    // Keeps the contents' tokens of the next splits compactly (each distinct
    // token once, a number per token) for work that only generates: then
    // sContentWords stays empty and the tokens are read through ContentToken.
    // A long article takes a small multiple of its size instead of many.
    bool compactTokens = false;
    // The number of contents tokens of the last split (either way it was kept).
    std::size_t ContentTokenCount() const;
    // Contents token i of the last split (either way it was kept).
    std::string_view ContentToken(std::size_t i) const;

  private:
    std::string SpinTokens(bool title, std::size_t count, bool crlf);
    void PreparePlan();
    bool SplitCompact(const std::string& contents);
    void SpinParsed(std::string_view w, const Alternatives& a, std::string& out, bool crlf);

    std::string appFolder_;
    const ConfigPage& config_;
    const platform::Services& services_;
    WordStore store_;
    // The generator's view of the last split: each token numbered by its
    // distinct text, and what each distinct text spins with.
    struct Plan {
        std::uint64_t splits = 0;             // the split the ids were made for
        const std::string* title = nullptr;  // the token arrays the ids were made for
        std::size_t titleSize = 0;
        const std::string* contents = nullptr;
        std::size_t contentsSize = 0;
        std::vector<std::uint32_t> titleIds, contentsIds;  // distinct-text number per token
        std::vector<std::string_view> distinct;             // the distinct texts
        std::vector<const Alternatives*> slots;  // alternatives, null when not spinnable
        std::vector<char> known;                 // slots[i] is up to date
        bool judged = false;                     // the settings below were read
        int minimumLetters = 0;                  // the settings the slots were judged with
        std::vector<std::string> ignored;
        std::uint64_t storeGeneration = 0;       // the store's kept alternatives then
        std::size_t lastSize[2] = {0, 0};        // the last title and contents output sizes
    };
    Plan plan_;
    std::uint64_t splits_ = 0;                 // splits made so far
    bool compact_ = false;                     // the last split's contents are kept compactly
    std::size_t contentsBytes_ = 0;            // the size of the last split's contents
    std::vector<std::string> compactDistinct_;  // its distinct tokens
    std::vector<std::uint32_t> compactIds_;     // its tokens as numbers into compactDistinct_
};

}  // namespace vm::engine
