#include "engine/engine.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <unordered_map>

#include "common/numeric.h"
#include "common/text.h"
#include "engine/tidy.h"
#include "platform/message_service.h"
#include "tokenizer/split_extra.h"

namespace vm::engine {

const std::vector<std::string>& ArticleDelimiters() {
    static const std::vector<std::string> d = {
        "*", ",", ".", " ", "\n", ":", ";", "/", "!", "?",      "'",      "\"",     "(",      ")",
        "[", "]", "{", "}", "+",  "-", "_", "<", ">", "\u201C", "\u201D", "\u2018", "\u2019", "|"};
    return d;
}

Engine::Engine(std::string appFolder, const ConfigPage& config, const platform::Services& services)
    : appFolder_(std::move(appFolder)),
      config_(config),
      services_(services),
      store_(appFolder_, [this](std::string_view w) { return IsSpinnableWord(w); }) {}

bool Engine::IsSpinnableWord(std::string_view w) const {
    // 1. longer than the minimum number of letters
    if (static_cast<int>(text::Length(w)) <= config_.MinimumLetters()) return false;
    // 2. not a number
    if (numeric::IsNumeric(w)) return false;
    // 3. no digit
    for (char d = '0'; d <= '9'; ++d)
        if (w.find(d) != std::string_view::npos) return false;
    // 4. none of the nine special characters
    for (const char* c : {"@", "#", "=", "%", "$", "^", "*", "&", "\u2026"})
        if (w.find(c) != std::string_view::npos) return false;
    // 5. not an ignored word
    const std::string upper = text::ToUpper(w);
    for (const auto& item : config_.lstIgnoreWords.items)
        if (text::ToUpper(item.text) == upper) return false;
    return true;
}

bool Engine::VerifyArticle(controls::TextBox& txtTitle, controls::TextBox& txtArticle) const {
    auto notice = [&](const char* msg) {
        services_.Get<platform::MessageService>().Show(
            platform::Message{kAppTitle, msg, platform::Buttons::Ok, platform::Icon::None, 1});
    };
    if (text::TrimSpaces(txtTitle.text).empty()) {
        notice("The title cannot be blank.");
        txtTitle.SetFocus();
        return false;
    }
    if (text::TrimSpaces(txtArticle.text).empty()) {
        notice("The contents cannot be blank.");
        txtArticle.SetFocus();
        return false;
    }
    return true;
}

void Engine::SplitArticle(const std::string& title, const std::string& contents) {
    tokenizer::clsSplitExtra split(&services_);
    split.DesignMode(true);
    for (const auto& d : ArticleDelimiters())
        split.AddDelimiter(d, tokenizer::DELIM_Separate);

    // The splitter's tokens are moved, not copied: a long article's tokens
    // take many times its size, and are never held twice.
    ++splits_;
    sTitleWords.clear();
    sContentWords.clear();
    sContentWords.shrink_to_fit();
    compactDistinct_.clear();
    compactDistinct_.shrink_to_fit();
    compactIds_.clear();
    compactIds_.shrink_to_fit();
    compact_ = false;
    contentsBytes_ = contents.size();
    if (!title.empty()) split.SplitString(title);
    sTitleWords = split.TakeTokens();
    if (compactTokens && SplitCompact(contents)) return;
    // CR LF and lone CR become LF in one pass.
    std::string normal;
    normal.reserve(contents.size());
    for (std::size_t i = 0; i < contents.size(); ++i) {
        if (contents[i] != '\r') {
            normal += contents[i];
        } else {
            normal += '\n';
            if (i + 1 < contents.size() && contents[i + 1] == '\n') ++i;
        }
    }
    if (!normal.empty()) split.SplitString(normal);
    sContentWords = split.TakeTokens();
}

bool Engine::SplitCompact(const std::string& contents) {
    // The splitter's cuts, made by one table look-up per byte: the one-byte
    // delimiters, the curly quotes (E2 80 98, 99, 9C, 9D), and CR LF or a
    // lone CR as one LF. The splitter compares whole characters, so on text
    // that is not valid UTF-8 the table is not used.
    if (!text::IsValidUtf8(contents)) return false;
    static const auto kinds = [] {
        std::array<std::uint8_t, 256> k{};
        for (const auto& d : ArticleDelimiters())
            k[static_cast<unsigned char>(d[0])] = d.size() == 1 ? 1 : 2;
        k['\r'] = 3;
        return k;
    }();
    std::unordered_map<std::string_view, std::uint32_t> index;
    auto put = [&](std::string_view token) {
        const auto [it, added] =
            index.emplace(token, static_cast<std::uint32_t>(compactDistinct_.size()));
        if (added) {
            if (compactDistinct_.size() == UINT32_MAX) throw std::length_error("too many words");
            compactDistinct_.emplace_back(token);
        }
        compactIds_.push_back(it->second);
    };
    static const std::string_view lf = "\n";
    const std::string_view s = contents;
    const std::size_t n = s.size();
    std::size_t start = 0;
    for (std::size_t i = 0; i < n;) {
        const std::uint8_t kind = kinds[static_cast<unsigned char>(s[i])];
        std::size_t len = 0;
        if (kind == 1) {
            len = 1;
        } else if (kind == 3) {
            len = (i + 1 < n && s[i + 1] == '\n') ? 2 : 1;
        } else if (kind == 2 && i + 2 < n && static_cast<unsigned char>(s[i + 1]) == 0x80) {
            const auto c = static_cast<unsigned char>(s[i + 2]);
            if (c == 0x98 || c == 0x99 || c == 0x9C || c == 0x9D) len = 3;
        }
        if (len == 0) {
            ++i;
            continue;
        }
        if (i > start) put(s.substr(start, i - start));
        put(kind == 3 ? lf : s.substr(i, len));
        i += len;
        start = i;
    }
    if (start < n) put(s.substr(start));
    compactIds_.shrink_to_fit();
    compact_ = true;
    return true;
}

std::size_t Engine::ContentTokenCount() const {
    return compact_ ? compactIds_.size() : sContentWords.size();
}

std::string_view Engine::ContentToken(std::size_t i) const {
    return compact_ ? std::string_view(compactDistinct_[compactIds_[i]])
                    : std::string_view(sContentWords[i]);
}

std::string Engine::SpinWord(const std::string& w, const std::string& a) {
    if (text::TrimSpaces(a).empty()) return w;
    const int d = config_.CustomizationDivisor();
    const double r = numeric::RoundHalfEven(100.0 * rng.Next());
    if (std::fmod(r, static_cast<double>(d)) != 0.0) return w;

    std::vector<std::string> candidates = text::Split(a, ",");
    candidates.push_back(w);
    const double bigK = static_cast<double>(candidates.size() - 1);
    double k = numeric::RoundHalfEven(bigK * rng.Next());
    if (k > bigK) k = bigK;
    std::string result = text::TrimSpaces(candidates[static_cast<std::size_t>(k)]);
    if (result.empty()) result = w;
    return WithCapitalOf(w, std::move(result));
}

std::string WithCapitalOf(std::string_view w, std::string result) {
    // A word that starts with a capital gives its capital to the result.
    if (w.empty()) return result;
    std::size_t i = 0;
    const char32_t first = text::NextCodePoint(w, i);
    if (first != text::ToLower(first) && !result.empty()) {
        std::size_t j = 0;
        const char32_t rf = text::NextCodePoint(result, j);
        std::string up;
        text::AppendUtf8(up, text::ToUpper(rf));
        if (j == 1 && static_cast<unsigned char>(result[0]) >= 0x80) up = result.substr(0, 1);
        result = up + result.substr(j);
    }
    return result;
}

namespace {
// Appends piece with every LF written as CR LF.
void AppendCrLf(std::string& out, std::string_view piece) {
    for (std::size_t at = 0;;) {
        const std::size_t lf = piece.find('\n', at);
        if (lf == std::string_view::npos) {
            out.append(piece.substr(at));
            return;
        }
        out.append(piece.substr(at, lf - at));
        out += "\r\n";
        at = lf + 1;
    }
}
}  // namespace

void Engine::SpinParsed(std::string_view w, const Alternatives& a, std::string& out, bool crlf) {
    // SpinWord with the alternatives already split and trimmed: the same
    // draws in the same order, the same result. A spinnable word holds no
    // LF (LF is a delimiter); an alternative may.
    if (a.blank) {
        out += w;
        return;
    }
    const int d = config_.CustomizationDivisor();
    // r is a whole number from 0 to 100: the remainder of whole numbers is
    // what fmod gives.
    const double r = numeric::RoundHalfEven(100.0 * rng.Next());
    if (static_cast<int>(r) % d != 0) {
        out += w;
        return;
    }
    const double bigK = static_cast<double>(a.candidates.size());
    double k = numeric::RoundHalfEven(bigK * rng.Next());
    if (k > bigK) k = bigK;
    const auto i = static_cast<std::size_t>(k);
    std::string result = i < a.candidates.size() ? a.candidates[i] : text::TrimSpaces(w);
    if (result.empty()) {
        out += w;
        return;
    }
    result = WithCapitalOf(w, std::move(result));
    if (crlf && a.lineBreak)
        AppendCrLf(out, result);
    else
        out += result;
}

void Engine::PreparePlan() {
    // Token ids: built once per split (again if the token arrays were replaced).
    const std::size_t contentsSize = ContentTokenCount();
    if (plan_.splits != splits_ || plan_.title != sTitleWords.data() ||
        plan_.titleSize != sTitleWords.size() || plan_.contents != sContentWords.data() ||
        plan_.contentsSize != contentsSize) {
        plan_ = Plan{};
        std::unordered_map<std::string_view, std::uint32_t> index;
        auto number = [&](std::string_view t) {
            const auto [it, added] =
                index.emplace(t, static_cast<std::uint32_t>(plan_.distinct.size()));
            if (added) plan_.distinct.push_back(t);
            return it->second;
        };
        if (compact_) {
            // The compact split's numbers are used as they are.
            for (const std::string& t : compactDistinct_)
                number(t);
        } else {
            plan_.contentsIds.reserve(sContentWords.size());
            for (const std::string& t : sContentWords)
                plan_.contentsIds.push_back(number(t));
        }
        plan_.titleIds.reserve(sTitleWords.size());
        for (const std::string& t : sTitleWords)
            plan_.titleIds.push_back(number(t));
        plan_.splits = splits_;
        plan_.title = sTitleWords.data();
        plan_.titleSize = sTitleWords.size();
        plan_.contents = sContentWords.data();
        plan_.contentsSize = contentsSize;
        plan_.slots.assign(plan_.distinct.size(), nullptr);
        plan_.known.assign(plan_.distinct.size(), 0);
    }
    // What each distinct token spins with stays known while the settings the
    // word filter reads and the word store's kept alternatives are unchanged.
    const int minimum = config_.MinimumLetters();
    const auto& ignored = config_.lstIgnoreWords.items;
    bool same = plan_.judged && minimum == plan_.minimumLetters &&
                store_.Generation() == plan_.storeGeneration &&
                ignored.size() == plan_.ignored.size();
    for (std::size_t i = 0; same && i < ignored.size(); ++i)
        same = ignored[i].text == plan_.ignored[i];
    if (same) return;
    std::fill(plan_.known.begin(), plan_.known.end(), 0);
    plan_.minimumLetters = minimum;
    plan_.storeGeneration = store_.Generation();
    plan_.ignored.clear();
    for (const auto& item : ignored)
        plan_.ignored.push_back(item.text);
    plan_.judged = true;
}

std::string Engine::SpinTokens(bool title, std::size_t count, bool crlf) {
    std::string out;
    // With the tidy step on, the pieces are kept apart until it has run.
    const bool tidy = config_.chkTidy.value;
    std::vector<SpunPiece> pieces;
    if (tidy) pieces.reserve(count);
    std::string piece;
    if (readOncePerVariant) store_.Refresh();
    PreparePlan();
    const std::vector<std::uint32_t>& ids =
        title ? plan_.titleIds : (compact_ ? compactIds_ : plan_.contentsIds);
    if (!readOncePerVariant) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::string t(plan_.distinct[ids[i]]);
            piece = IsSpinnableWord(t) ? SpinWord(t, store_.Read(t)) : t;
            if (tidy)
                pieces.push_back({piece, piece != t});
            else if (crlf)
                AppendCrLf(out, piece);
            else
                out += piece;
        }
    } else {
        // Word files changed since the last variant are read again; the
        // others keep their parsed alternatives. Each distinct token is
        // judged once, and again when a setting the filter reads changes.
        // Room for the variant at once: the last one's size, or the article's.
        if (!tidy)
            out.reserve(plan_.lastSize[title ? 0 : 1] ? plan_.lastSize[title ? 0 : 1] + 64
                                                      : (title ? 0 : contentsBytes_ + 64));
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t id = ids[i];
            const std::string_view t = plan_.distinct[id];
            if (!plan_.known[id]) {
                plan_.slots[id] = IsSpinnableWord(t) ? &store_.Parsed(t) : nullptr;
                plan_.known[id] = 1;
            }
            const Alternatives* a = plan_.slots[id];
            if (!tidy) {
                if (a)
                    SpinParsed(t, *a, out, crlf);
                else if (crlf && t.size() == 1 && t[0] == '\n')
                    out += "\r\n";
                else
                    out += t;
                continue;
            }
            piece.clear();
            if (a)
                SpinParsed(t, *a, piece, false);
            else
                piece = t;
            pieces.push_back({piece, piece != t});
        }
        plan_.lastSize[title ? 0 : 1] = out.size();
    }
    if (tidy) {
        TidyPieces(pieces);
        out = JoinPieces(pieces);
        if (crlf) out = text::ReplaceAll(out, "\n", "\r\n");
    }
    return out;
}

std::string Engine::GenerateTitle() {
    return SpinTokens(true, sTitleWords.empty() ? 0 : sTitleWords.size() - 1, false);
}

std::string Engine::GenerateContents() {
    return SpinTokens(false, ContentTokenCount(), true);
}

}  // namespace vm::engine
