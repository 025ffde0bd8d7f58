#include "bookviewer/runtime/best_matches.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <unordered_map>
#include <utility>

#include "bookviewer/runtime/reading.h"

namespace bv::viewer {

namespace {

// Ranking constants: BM25 saturation, length normalisation per field, field weights.
constexpr double kK1 = 1.2;
constexpr double kBodyB = 0.75;
constexpr double kHeadingB = 0.4;
constexpr double kTitleB = 0.4;
constexpr double kHeadingWeight = 3.0;
constexpr double kTitleWeight = 1.5;
// A section whose heading is the query itself counts this many times.
constexpr double kNamedBoost = 2.0;
// How much of a page's second and third best sections adds to its best one.
constexpr double kMoreSections = 0.25;

bool IsWordByte(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
           u == '_' || u >= 0x80;
}

char Fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Folded(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = Fold(c);
    return out;
}

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The singular of an English plural (lower case), so that "decorators" finds
// "decorator": "libraries" -> "library", "classes" -> "class", "matches" ->
// "match", "boxes" -> "box", "slices" -> "slice"; words of four letters or
// fewer, words in "ss", "us" or "is" and words with other than ASCII letters
// stay as they are.
std::string Singular(std::string_view w) {
    if (w.size() <= 4 || w.back() != 's') return std::string(w);
    for (char c : w)
        if (c < 'a' || c > 'z') return std::string(w);
    if (EndsWith(w, "ss") || EndsWith(w, "us") || EndsWith(w, "is")) return std::string(w);
    if (EndsWith(w, "ies")) return std::string(w.substr(0, w.size() - 3)) + "y";
    if (EndsWith(w, "sses") || EndsWith(w, "xes") || EndsWith(w, "ches") || EndsWith(w, "shes"))
        return std::string(w.substr(0, w.size() - 2));
    return std::string(w.substr(0, w.size() - 1));
}

// Calls f(begin, end) for every word of text.
template <typename F>
void ForEachWord(std::string_view text, F&& f) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && !IsWordByte(text[i]))
            ++i;
        const std::size_t start = i;
        while (i < text.size() && IsWordByte(text[i]))
            ++i;
        if (i > start) f(start, i);
    }
}

// A posting: section number in the high half, word position in the low half.
using Posting = uint64_t;
inline uint32_t SectionOf(Posting p) {
    return static_cast<uint32_t>(p >> 32);
}
inline uint32_t PositionOf(Posting p) {
    return static_cast<uint32_t>(p);
}

bool ReadWholeFile(const std::string& path, std::string& buf) {
    buf.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char chunk[65536];
    while (true) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        buf.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace

std::vector<QueryPart> ParseBestQuery(std::string_view query) {
    std::vector<QueryPart> parts;
    // Words of one piece of text, each with its prefix mark.
    auto words = [](std::string_view piece) {
        QueryPart part;
        ForEachWord(piece, [&](std::size_t b, std::size_t e) {
            part.words.emplace_back(piece.substr(b, e - b));
            part.prefix.push_back(e < piece.size() && piece[e] == '*');
        });
        return part;
    };
    std::size_t i = 0;
    // The index of the last part that was a plain single word (for adjacency), or -1.
    long lastPlain = -1;
    while (i < query.size()) {
        if (query[i] == ' ' || query[i] == '\t') {
            ++i;
            continue;
        }
        if (query[i] == '"') {
            const std::size_t close = query.find('"', i + 1);
            const std::size_t stop = close == std::string_view::npos ? query.size() : close;
            QueryPart part = words(query.substr(i + 1, stop - i - 1));
            i = stop + 1;
            lastPlain = -1;
            if (part.words.empty()) continue;
            part.required = true;
            parts.push_back(std::move(part));
            continue;
        }
        std::size_t end = i;
        while (end < query.size() && query[end] != ' ' && query[end] != '\t' && query[end] != '"')
            ++end;
        QueryPart part = words(query.substr(i, end - i));
        i = end;
        if (part.words.empty()) continue;
        const bool plain = part.words.size() == 1 && !part.prefix[0];
        if (plain && lastPlain >= 0) {
            QueryPart pair;
            pair.words = {parts[static_cast<std::size_t>(lastPlain)].words[0], part.words[0]};
            pair.prefix = {false, false};
            pair.adjacency = true;
            parts.push_back(std::move(pair));
        }
        parts.push_back(std::move(part));
        lastPlain = plain ? static_cast<long>(parts.size()) - 1 : -1;
    }
    return parts;
}

std::vector<std::string> BestQueryWords(std::string_view query) {
    std::vector<std::string> out;
    for (const QueryPart& part : ParseBestQuery(query)) {
        if (part.adjacency) continue;
        for (const std::string& w : part.words)
            if (std::find(out.begin(), out.end(), w) == out.end()) out.push_back(w);
    }
    return out;
}

struct BestMatchIndex::Data {
    struct Section {
        uint32_t page = 0;          // index into pages
        uint32_t headingWords = 0;  // words of the heading (the title's: all)
        uint32_t leadWords = 0;     // the heading's lead: all of it; a title's part before a dash or colon
        uint32_t headingNamed = 0;  // words of the lead that are not only digits
        uint32_t words = 0;         // all words
        bool title = false;         // the title-and-keywords section of a page
        std::size_t textBegin = 0;  // offset of the section in its page's main text
    };
    struct Page {
        std::size_t entry = 0;      // index in the page table
        std::size_t textBegin = 0;  // offset of the main text in texts
        std::size_t textEnd = 0;
        std::vector<uint32_t> sections;  // its content sections
    };
    std::vector<Page> pages;
    std::vector<Section> sections;
    std::vector<std::vector<Posting>> postings;  // per distinct word (exact form)
    // (folded form, word id) sorted, for lookups by prefix.
    std::vector<std::pair<std::string, uint32_t>> folded;
    // (singular of the folded form, word id) sorted, for lookups of whole words.
    std::vector<std::pair<std::string, uint32_t>> singular;
    std::vector<std::string> exact;  // word id -> exact form
    std::string texts;               // every page's main text, one after the other
    std::vector<PageEntry> entries;  // the page table's titles and paths
    std::string folder;
    double avgHeading = 1, avgBody = 1, avgTitle = 1;
    uint32_t contentSections = 0, titleSections = 0;
};

BestMatchIndex::BestMatchIndex(std::unique_ptr<Data> data) : d_(std::move(data)) {}
BestMatchIndex::~BestMatchIndex() = default;

std::shared_ptr<const BestMatchIndex> BestMatchIndex::Build(const std::vector<PageEntry>& pages,
                                                            const std::string& folder,
                                                            const ProgressStep& step,
                                                            const std::atomic<bool>* stop) {
    auto d = std::make_unique<Data>();
    d->entries = pages;
    d->folder = folder;
    std::unordered_map<std::string, uint32_t> ids;
    uint32_t named = 0;  // words not made of digits only, counted by addWords
    auto addWords = [&](std::string_view text, uint32_t section, uint32_t& position) {
        ForEachWord(text, [&](std::size_t b, std::size_t e) {
            const std::string_view w = text.substr(b, e - b);
            if (w.find_first_not_of("0123456789") != std::string_view::npos) ++named;
            auto [it, added] = ids.try_emplace(std::string(w), static_cast<uint32_t>(ids.size()));
            if (added) d->postings.emplace_back();
            d->postings[it->second].push_back((static_cast<Posting>(section) << 32) | position);
            ++position;
        });
    };
    std::string html;
    double headingSum = 0, bodySum = 0, titleSum = 0;
    const std::size_t total = pages.size() + 1;
    for (std::size_t k = 0; k < pages.size(); ++k) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed)) break;
        if (step) step(static_cast<int>(100 * (k + 1) / total));
        const PageEntry& entry = pages[k];
        if (entry.Searchable == 0 || !ReadWholeFile(folder + entry.FileName, html)) continue;
        const MainText main = ExtractMainText(html);
        Data::Page page;
        page.entry = k;
        page.textBegin = d->texts.size();
        d->texts += main.text;
        page.textEnd = d->texts.size();
        const uint32_t pageNo = static_cast<uint32_t>(d->pages.size());
        // The title and keywords, as one section of their own.
        {
            Data::Section s;
            s.page = pageNo;
            s.title = true;
            const uint32_t no = static_cast<uint32_t>(d->sections.size());
            uint32_t pos = 0;
            named = 0;
            // A title's lead ("asyncio" of "asyncio — Asynchronous I/O") names the page.
            const std::string_view title(entry.PageTitle);
            std::size_t cut = title.size();
            for (const char* sep : {" \u2014 ", " \u2013 ", " - ", ": "})
                cut = std::min(cut, title.find(sep));
            addWords(title.substr(0, cut), no, pos);
            s.headingNamed = named;
            s.leadWords = pos;
            if (cut < title.size()) addWords(title.substr(cut), no, pos);
            addWords(entry.Keywords, no, pos);
            s.words = s.headingWords = pos;
            titleSum += pos;
            ++d->titleSections;
            d->sections.push_back(s);
        }
        for (const MainText::Section& ms : main.sections) {
            Data::Section s;
            s.page = pageNo;
            s.textBegin = ms.begin;
            const uint32_t no = static_cast<uint32_t>(d->sections.size());
            uint32_t pos = 0;
            const std::string_view text(main.text);
            named = 0;
            addWords(text.substr(ms.begin, ms.headingEnd - ms.begin), no, pos);
            s.headingWords = s.leadWords = pos;
            s.headingNamed = named;
            addWords(text.substr(ms.headingEnd, ms.end - ms.headingEnd), no, pos);
            s.words = pos;
            if (pos == 0) continue;  // its postings were none: no gap in numbering matters
            headingSum += s.headingWords;
            bodySum += s.words - s.headingWords;
            ++d->contentSections;
            page.sections.push_back(no);
            d->sections.push_back(s);
        }
        d->pages.push_back(std::move(page));
    }
    if (d->contentSections > 0) {
        d->avgHeading = std::max(1.0, headingSum / d->contentSections);
        d->avgBody = std::max(1.0, bodySum / d->contentSections);
    }
    if (d->titleSections > 0) d->avgTitle = std::max(1.0, titleSum / d->titleSections);
    d->exact.resize(ids.size());
    d->folded.reserve(ids.size());
    for (auto& [word, id] : ids) {
        d->folded.emplace_back(Folded(word), id);
        d->singular.emplace_back(Singular(d->folded.back().first), id);
        d->exact[id] = word;
    }
    std::sort(d->folded.begin(), d->folded.end());
    std::sort(d->singular.begin(), d->singular.end());
    for (auto& p : d->postings)
        p.shrink_to_fit();
    d->texts.shrink_to_fit();
    return std::make_shared<const BestMatchIndex>(std::move(d));
}

namespace {

// The postings of one query word: every indexed form it matches, merged.
std::vector<Posting> WordPostings(const BestMatchIndex::Data& d, const std::string& word,
                                  bool prefix, bool matchCase) {
    // A prefix looks among the folded forms; a whole word among the singulars,
    // so that a plural finds its singular and the other way round.
    const std::string key = prefix ? Folded(word) : Singular(Folded(word));
    const auto& table = prefix ? d.folded : d.singular;
    auto it = std::lower_bound(table.begin(), table.end(), key,
                               [](const auto& e, const std::string& k) { return e.first < k; });
    std::vector<Posting> out;
    std::size_t lists = 0;
    for (; it != table.end(); ++it) {
        const bool match = prefix ? it->first.compare(0, key.size(), key) == 0 : it->first == key;
        if (!match) break;
        // With match case the letters typed must stand so in the word.
        if (matchCase && d.exact[it->second].compare(0, word.size(), word) != 0) continue;
        const auto& p = d.postings[it->second];
        out.insert(out.end(), p.begin(), p.end());
        ++lists;
    }
    if (lists > 1) std::sort(out.begin(), out.end());
    return out;
}

// The postings of a part: those of its last word that follow the others in order.
std::vector<Posting> PartPostings(const BestMatchIndex::Data& d, const QueryPart& part,
                                  bool matchCase) {
    std::vector<Posting> current = WordPostings(d, part.words[0], part.prefix[0], matchCase);
    for (std::size_t w = 1; w < part.words.size() && !current.empty(); ++w) {
        const std::vector<Posting> next = WordPostings(d, part.words[w], part.prefix[w], matchCase);
        std::vector<Posting> joined;
        std::size_t a = 0;
        for (const Posting p : next) {
            const Posting want = p - 1;  // the same section, one word earlier
            if (PositionOf(p) == 0) continue;
            while (a < current.size() && current[a] < want)
                ++a;
            if (a < current.size() && current[a] == want) joined.push_back(p);
        }
        current = std::move(joined);
    }
    return current;
}

}  // namespace

std::vector<BestMatchIndex::Ranked> BestMatchIndex::Rank(std::string_view query,
                                                         bool matchCase) const {
    const Data& d = *d_;
    const std::vector<QueryPart> parts = ParseBestQuery(query);
    std::vector<Ranked> out;
    if (parts.empty() || d.sections.empty()) return out;
    std::vector<double> sectionScore(d.sections.size(), 0.0);
    std::vector<uint32_t> touched;
    // Pages holding each required part (counted per page).
    std::vector<uint32_t> requiredHits(d.pages.size(), 0);
    std::size_t requiredParts = 0;
    // Per page, the query's own parts (not the neighbour phrases) it holds, as bits.
    std::vector<uint64_t> partsHeld(d.pages.size(), 0);
    std::size_t ownParts = 0, ownWords = 0;
    // Per section, the query's own parts found in its heading (or the title).
    std::vector<uint8_t> inHeading(d.sections.size(), 0);
    for (const QueryPart& part : parts) {
        const uint64_t bit = part.adjacency || ownParts >= 64 ? 0 : (uint64_t{1} << ownParts);
        if (!part.adjacency) {
            ++ownParts;
            ownWords += part.words.size();
        }
        const std::vector<Posting> postings = PartPostings(d, part, matchCase);
        if (part.required) ++requiredParts;
        if (postings.empty()) continue;
        // Term counts per section, heading and body apart.
        struct Count {
            uint32_t section;
            uint32_t heading;
            uint32_t body;
            uint32_t lead;  // of the heading ones, those in its lead
        };
        std::vector<Count> counts;
        uint32_t contentDf = 0, titleDf = 0;
        for (const Posting p : postings) {
            const uint32_t s = SectionOf(p);
            // A phrase's position is that of its last word; it lies in the
            // heading when its first word does.
            const uint32_t first = PositionOf(p) + 1 - static_cast<uint32_t>(part.words.size());
            const bool heading = first < d.sections[s].headingWords;
            if (counts.empty() || counts.back().section != s) {
                counts.push_back({s, 0, 0, 0});
                (d.sections[s].title ? titleDf : contentDf)++;
            }
            (heading ? counts.back().heading : counts.back().body)++;
            if (first < d.sections[s].leadWords) counts.back().lead++;
        }
        auto idf = [](double n, double df) { return std::log(1.0 + (n - df + 0.5) / (df + 0.5)); };
        const double contentIdf = idf(d.contentSections, contentDf);
        const double titleIdf = idf(d.titleSections, titleDf);
        uint32_t lastPage = UINT32_MAX;
        for (const Count& c : counts) {
            const Data::Section& s = d.sections[c.section];
            double weighted;
            double partIdf;
            if (s.title) {
                weighted = kTitleWeight * c.heading /
                           (1 - kTitleB + kTitleB * s.headingWords / d.avgTitle);
                partIdf = titleIdf;
            } else {
                const double body = s.words - s.headingWords;
                weighted = kHeadingWeight * c.heading /
                               (1 - kHeadingB + kHeadingB * s.headingWords / d.avgHeading) +
                           c.body / (1 - kBodyB + kBodyB * body / d.avgBody);
                partIdf = contentIdf;
            }
            if (sectionScore[c.section] == 0.0) touched.push_back(c.section);
            sectionScore[c.section] += partIdf * weighted * (kK1 + 1) / (weighted + kK1);
            partsHeld[s.page] |= bit;
            if (!part.adjacency && c.lead > 0 && inHeading[c.section] < 255)
                ++inHeading[c.section];
            if (part.required && s.page != lastPage) {
                ++requiredHits[s.page];
                lastPage = s.page;
            }
        }
    }
    // Per page: title + best section + a share of the next two.
    struct PageScore {
        double title = 0;
        double best[3] = {0, 0, 0};
        uint32_t bestSection = 0;
        bool any = false;
    };
    std::vector<PageScore> pageScores(d.pages.size());
    for (const uint32_t s : touched) {
        const Data::Section& sec = d.sections[s];
        PageScore& ps = pageScores[sec.page];
        ps.any = true;
        double v = sectionScore[s];
        // A section (or title) named after the query, holding its words and
        // no others (numbers aside), is what the reader asked for.
        if (inHeading[s] == ownParts && sec.headingNamed == ownWords) v *= kNamedBoost;
        if (sec.title) {
            ps.title = v;
            continue;
        }
        if (v > ps.best[0]) {
            ps.best[2] = ps.best[1];
            ps.best[1] = ps.best[0];
            ps.best[0] = v;
            ps.bestSection = s;
        } else if (v > ps.best[1]) {
            ps.best[2] = ps.best[1];
            ps.best[1] = v;
        } else if (v > ps.best[2]) {
            ps.best[2] = v;
        }
    }
    for (std::size_t p = 0; p < d.pages.size(); ++p) {
        const PageScore& ps = pageScores[p];
        if (!ps.any || requiredHits[p] < requiredParts) continue;
        Ranked r;
        r.page = d.pages[p].entry;
        r.score = ps.title + ps.best[0] + kMoreSections * (ps.best[1] + ps.best[2]);
        // A page that holds only some of the query's words ranks below those
        // that hold them all: the score shrinks with the square of the share held.
        const double share = static_cast<double>(std::popcount(partsHeld[p])) /
                             static_cast<double>(std::min<std::size_t>(ownParts, 64));
        r.score *= share * share;
        r.section = ps.best[0] > 0 ? ps.bestSection : (d.pages[p].sections.empty()
                                                           ? 0
                                                           : d.pages[p].sections.front());
        if (r.score > 0) out.push_back(r);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Ranked& a, const Ranked& b) { return a.score > b.score; });
    return out;
}

std::vector<ListItem> BestMatchIndex::Search(std::string_view query, bool matchCase) const {
    const Data& d = *d_;
    const std::vector<Ranked> ranked = Rank(query, matchCase);
    const std::vector<std::string> words = BestQueryWords(query);
    std::vector<ListItem> items;
    items.reserve(ranked.size());
    const double top = ranked.empty() ? 1.0 : ranked.front().score;
    // Page table index -> indexed page, for the page's text.
    std::unordered_map<std::size_t, std::size_t> byEntry;
    for (std::size_t p = 0; p < d.pages.size(); ++p)
        byEntry[d.pages[p].entry] = p;
    for (const Ranked& r : ranked) {
        const PageEntry& entry = d.entries[r.page];
        ListItem item;
        item.PageTitle = entry.PageTitle;
        item.Description = entry.Description;
        item.Path = d.folder + entry.FileName;
        item.Score = std::clamp(static_cast<int>(std::lround(r.score / top * 10000)), 1, 10000);
        const Data::Page& page = d.pages[byEntry[r.page]];
        const std::string_view text =
            std::string_view(d.texts).substr(page.textBegin, page.textEnd - page.textBegin);
        const std::size_t from = d.sections[r.section].title ? 0 : d.sections[r.section].textBegin;
        HitContext c = HitContextInText(text, words, matchCase, from);
        item.Hits = c.hits;
        item.Snippet = std::move(c.snippet);
        items.push_back(std::move(item));
    }
    return items;
}

std::size_t BestMatchIndex::PageCount() const {
    return d_->pages.size();
}
std::size_t BestMatchIndex::SectionCount() const {
    return d_->contentSections;
}
std::size_t BestMatchIndex::WordCount() const {
    return d_->exact.size();
}
std::size_t BestMatchIndex::MemoryBytes() const {
    std::size_t n = d_->texts.capacity() + d_->sections.capacity() * sizeof(Data::Section);
    for (const auto& p : d_->postings)
        n += p.capacity() * sizeof(Posting) + sizeof p;
    for (const auto& [f, id] : d_->folded)
        n += f.capacity() + sizeof(std::pair<std::string, uint32_t>);
    for (const auto& [f, id] : d_->singular)
        n += f.capacity() + sizeof(std::pair<std::string, uint32_t>);
    for (const auto& e : d_->exact)
        n += e.capacity() + sizeof e;
    for (const auto& p : d_->pages)
        n += sizeof p + p.sections.capacity() * sizeof(uint32_t);
    return n;
}

}  // namespace bv::viewer
