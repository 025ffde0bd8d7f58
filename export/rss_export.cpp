#include "export/rss_export.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>

#include "common/codepage.h"
#include "common/fileio.h"
#include "common/numeric.h"
#include "common/text.h"

namespace vm::exporter {
namespace {

// Calls emit(cp, bytes) for each character XML 1.0 can hold; invalid UTF-8
// bytes come as U+FFFD, characters XML cannot hold are skipped.
template <class Emit>
void ForEachXmlChar(std::string_view s, Emit emit) {
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t start = i;
        const char32_t cp = text::NextCodePoint(s, i);
        const std::string_view bytes = s.substr(start, i - start);
        if (cp >= 0x80 && bytes.size() == 1) {
            emit(char32_t{0xFFFD}, std::string_view("\xEF\xBF\xBD"));
            continue;
        }
        const bool allowed = cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
                             (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
        if (allowed) emit(cp, bytes);
    }
}

}  // namespace

std::optional<std::string> FeedInputProblem(std::string_view fileName, std::string_view count,
                                            std::string_view url, std::string_view chars) {
    if (fileName.empty()) return std::string(kRssNoFileName);
    if (count.empty()) return std::string(kRssNoCount);
    if (!numeric::IsNumeric(count)) return std::string(kRssCountNotNumeric);
    if (url.empty()) return std::string(kRssNoUrl);
    if (chars.empty()) return std::string(kRssNoChars);
    if (!numeric::IsNumeric(chars)) return std::string(kRssCharsNotNumeric);
    if (!numeric::ParseCount(text::TrimSpaces(count), -32768, 32767))
        return std::string(kRssCountRange);
    return std::nullopt;
}

std::string XmlEscapeText(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    ForEachXmlChar(s, [&](char32_t cp, std::string_view bytes) {
        switch (cp) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                out += bytes;
        }
    });
    return out;
}

std::string CdataText(std::string_view s) {
    std::string clean;
    clean.reserve(s.size());
    ForEachXmlChar(s, [&](char32_t, std::string_view bytes) { clean += bytes; });
    // "]]>" would end the section: end it after "]]" and start a new one before ">".
    return text::ReplaceAll(clean, "]]>", "]]]]><![CDATA[>");
}

std::string CutDescription(const std::string& body, double chars) {
    const double n = numeric::RoundHalfEven(chars);
    if (std::isnan(n) || n <= 0) return {};
    if (static_cast<double>(text::Length(body)) <= n) return body;
    return text::Left(body, static_cast<std::size_t>(n));
}

void GetFeedArticles(MainWindowLink& main, int n, double chars) {
    EnsureArticleColumns(main.lstArticles);
    main.lstArticles.Clear();
    for (int i = 1; i <= n; ++i) {
        const std::string title = main.txtTitle.text;
        const std::string body = main.txtArticle.text;
        // An empty title or body never changes by itself: every later pass would find it too.
        if (title.empty() || body.empty()) break;
        auto& row = main.lstArticles.Add("Keyword");
        row.SetSubItem(1, title);
        row.SetSubItem(2, CutDescription(body, chars));
        main.Advance();
    }
}

std::string LocalDateTimeText() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    std::ostringstream out;
    // The user's regional forms come from the environment's locale, whether or
    // not the program has made it the global one; a locale the system does not
    // know leaves the neutral forms.
    try {
        out.imbue(std::locale(""));
    } catch (const std::runtime_error&) {
    }
    out << std::put_time(&tm, "%x %X");
    return out.str();
}

namespace {
// One item of either feed form: with a guid seed, the item also carries
// <guid isPermaLink="false">SEED-N</guid> (N its number, counted from 1)
// before its date. `link` is the escaped link.
void AppendItem(std::string& items, std::string_view title, std::string_view description,
                const std::string& link, const std::function<std::string()>& now,
                const std::string_view* guidSeed, int number) {
    items += "      <item>\r\n";
    items += "         <title>" + XmlEscapeText(title) + "</title>\r\n";
    items += "         <link>" + link + "</link>\r\n";
    items += "         <description><![CDATA[ \r\n";
    items += CdataText(description) + "\r\n";
    items += "]]></description>\r\n";
    if (guidSeed)
        items += "         <guid isPermaLink=\"false\">" + XmlEscapeText(*guidSeed) + "-" +
                 std::to_string(number) + "</guid>\r\n";
    items += "         <pubDate>" + XmlEscapeText(now()) + "</pubDate>\r\n";
    items += "      </item>\r\n";
}

// The items of every row of the list.
std::string Items(const controls::ListView& list, std::string_view url,
                  const std::function<std::string()>& now, const std::string_view* guidSeed) {
    const std::string link = XmlEscapeText(url);
    std::string items;
    int number = 0;
    for (const auto& row : list.items)
        AppendItem(items, row.SubItem(1), row.SubItem(2), link, now, guidSeed, ++number);
    return items;
}

// The title of the list's first row, or "" for an empty list.
std::string FirstTitle(const controls::ListView& list) {
    return list.Count() > 0 ? list.Item(1).SubItem(1) : std::string();
}

// FNV-1a over the titles and descriptions of records, each text closed by a
// 0xFF byte: what tells the guids of two exports apart besides the time.
class RecordHash {
  public:
    void Add(std::string_view text) {
        for (const char c : text) {
            h_ ^= static_cast<unsigned char>(c);
            h_ *= 1099511628211ULL;
        }
        h_ ^= 0xFF;
        h_ *= 1099511628211ULL;
    }
    std::string Seed(std::time_t t) const {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%llx-%016llx", static_cast<unsigned long long>(t),
                      static_cast<unsigned long long>(h_));
        return buf;
    }

  private:
    std::uint64_t h_ = 1469598103934665603ULL;
};

// What comes before the items in the first form of the feed, and after them.
std::string FeedHead(std::string_view channelTitle, std::string_view url) {
    std::string s = "<rss version='2.0'>\r\n";
    s += "  <channel>\r\n";
    s += "      <title>" + XmlEscapeText(channelTitle) + "</title>\r\n";
    s += "      <link>" + XmlEscapeText(url) + "</link>\r\n";
    return s;
}
constexpr std::string_view kFeedTail = "\r\n  </channel>\r\n</rss>\r\n";

// What comes before the items in the standard form, and after them.
std::string StandardFeedHead(std::string_view channelTitle, std::string_view url,
                             std::string_view selfUrl, std::string_view firstTitle) {
    // A feed needs a title and a description: what is known, in this order.
    std::string title(channelTitle);
    if (title.empty()) title = std::string(firstTitle);
    if (title.empty()) title = std::string(url);
    // The file is written in the active code page; the declaration names it.
    std::string encoding = codepage::Active();
    if (encoding.empty()) encoding = "UTF-8";
    std::string s = "<?xml version=\"1.0\" encoding=\"" + encoding + "\"?>\r\n";
    s += "<rss version=\"2.0\" xmlns:atom=\"http://www.w3.org/2005/Atom\">\r\n";
    s += "  <channel>\r\n";
    s += "      <title>" + XmlEscapeText(title) + "</title>\r\n";
    s += "      <link>" + XmlEscapeText(url) + "</link>\r\n";
    s += "      <description>" + XmlEscapeText(title) + "</description>\r\n";
    if (!selfUrl.empty())
        s += "      <atom:link href=\"" + text::ReplaceAll(XmlEscapeText(selfUrl), "\"", "&quot;") +
             "\" rel=\"self\" type=\"application/rss+xml\"/>\r\n";
    return s;
}
constexpr std::string_view kStandardFeedTail = "  </channel>\r\n</rss>\r\n";
}  // namespace

std::string FeedItems(const controls::ListView& list, std::string_view url,
                      const std::function<std::string()>& now) {
    return Items(list, url, now, nullptr);
}

std::string FeedChannelTitle(const controls::ListView& list) {
    if (list.Count() < 2) return {};
    return list.Item(list.Count() - 1).SubItem(1);
}

std::string FeedText(std::string_view channelTitle, std::string_view url, std::string_view items) {
    std::string s = FeedHead(channelTitle, url);
    s += items;
    s += kFeedTail;
    return s;
}

std::string Rfc822DateTime(std::time_t t) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    localtime_r(&t, &tm);
    // The names are fixed English ones whatever the user's locale.
    const long offset = tm.tm_gmtoff / 60;
    const long absOffset = offset < 0 ? -offset : offset;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  kDays[tm.tm_wday], tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year + 1900,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, offset < 0 ? '-' : '+', absOffset / 60,
                  absOffset % 60);
    return buf;
}

std::string Rfc822Now() {
    return Rfc822DateTime(std::time(nullptr));
}

std::string FeedSelfUrl(std::string_view url, std::string_view fileName) {
    const std::string u = text::TrimSpaces(url);
    const std::string lower = text::ToLower(u);
    auto endsWith = [&](std::string_view tail) {
        return lower.size() > tail.size() && lower.compare(lower.size() - tail.size(),
                                                           tail.size(), tail) == 0;
    };
    if (endsWith(".xml") || endsWith(".rss")) return u;
    if (u.empty() || u.back() != '/') return {};
    const std::size_t slash = fileName.find_last_of("/\\");
    const std::string_view name =
        slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    if (name.empty()) return {};
    return u + std::string(name);
}

std::string FeedGuidSeed(const controls::ListView& list, std::time_t t) {
    // Over every row, so two exports in the same second differ too.
    RecordHash h;
    for (const auto& row : list.items) {
        h.Add(row.SubItem(1));
        h.Add(row.SubItem(2));
    }
    return h.Seed(t);
}

std::string StandardFeedItems(const controls::ListView& list, std::string_view url,
                              const std::function<std::string()>& now, std::string_view guidSeed) {
    return Items(list, url, now, &guidSeed);
}

std::string StandardFeedText(std::string_view channelTitle, std::string_view url,
                             std::string_view selfUrl, const controls::ListView& list,
                             std::string_view items) {
    std::string s = StandardFeedHead(channelTitle, url, selfUrl, FirstTitle(list));
    s += items;
    s += kStandardFeedTail;
    return s;
}

std::string WriteFeed(const std::string& path, const controls::ListView& list,
                      std::string_view url, const std::function<std::string()>& now,
                      const FeedForm& form) {
    // What an earlier write of this file left when it was killed goes first.
    fileio::RemoveLeftoverTemporariesOf(path);
    fileio::FileBatch batch;
    const std::string channelTitle = FeedChannelTitle(list);
    // Every piece is whole text, so converting the pieces one by one gives
    // the bytes converting the whole feed would.
    std::string error = batch.Begin(path);
    if (error.empty())
        error = batch.Append(codepage::ToAnsi(
            form.standard ? StandardFeedHead(channelTitle, url, form.selfUrl, FirstTitle(list))
                          : FeedHead(channelTitle, url)));
    const std::string link = XmlEscapeText(url);
    const std::string_view seed = form.guidSeed;
    std::string item;
    int number = 0;
    for (const auto& row : list.items) {
        if (!error.empty()) break;
        item.clear();
        AppendItem(item, row.SubItem(1), row.SubItem(2), link, now,
                   form.standard ? &seed : nullptr, ++number);
        error = batch.Append(codepage::ToAnsi(item));
    }
    if (error.empty())
        error = batch.Append(form.standard ? kStandardFeedTail : kFeedTail);
    if (error.empty()) error = batch.End();
    if (error.empty()) error = batch.Commit();
    return error.empty() ? std::string() : "The file was not written: " + error;
}

std::string ExportFeed(const std::string& path, MainWindowLink& main, int n, double chars,
                       std::string_view url, const std::function<std::string()>& now,
                       const FeedForm& form, std::time_t t, FeedRecords records) {
    EnsureArticleColumns(main.lstArticles);
    main.lstArticles.Clear();
    const std::string folder =
        std::filesystem::path(path).has_parent_path()
            ? std::filesystem::path(path).parent_path().string()
            : std::string(".");
    // The records on their way to the file: made first, as GetFeedArticles
    // makes them, and kept on disk, for the feed's head needs the title of
    // the record before the last (and the standard form a hash of them all).
    fileio::SpoolFile spool(folder);
    std::string firstTitle, channelTitle, lastTitle;
    RecordHash hash;
    int made = 0;
    for (int i = 1; i <= n; ++i) {
        const std::string& title = main.txtTitle.text;
        const std::string& body = main.txtArticle.text;
        // An empty title or body never changes by itself: every later pass would find it too.
        if (title.empty() || body.empty()) break;
        const std::string description = CutDescription(body, chars);
        spool.Put(title);
        spool.Put(description);
        if (form.standard) {
            hash.Add(title);
            hash.Add(description);
        }
        if (made == 0) firstTitle = title;
        channelTitle = std::move(lastTitle);
        lastTitle = title;
        ++made;
        if (records == FeedRecords::Keep) {
            auto& row = main.lstArticles.Add("Keyword");
            row.SetSubItem(1, title);
            row.SetSubItem(2, description);
        }
        main.Advance();
    }
    if (made < 2) channelTitle.clear();
    if (!spool.Rewind())
        return "The file was not written: cannot keep the items on their way to '" +
               fileio::ShortForMessage(path) + "'";

    // What an earlier write of this file left when it was killed goes first.
    fileio::RemoveLeftoverTemporariesOf(path);
    fileio::FileBatch batch;
    const std::string seedText = hash.Seed(t);
    const std::string_view seed = seedText;
    std::string error = batch.Begin(path);
    if (error.empty())
        error = batch.Append(codepage::ToAnsi(
            form.standard ? StandardFeedHead(channelTitle, url, form.selfUrl, firstTitle)
                          : FeedHead(channelTitle, url)));
    const std::string link = XmlEscapeText(url);
    std::string item, title, description;
    for (int number = 1; number <= made && error.empty(); ++number) {
        if (!spool.Get(&title) || !spool.Get(&description)) {
            error = "cannot read back the items on their way to '" +
                    fileio::ShortForMessage(path) + "'";
            batch.Abandon();
            break;
        }
        item.clear();
        AppendItem(item, title, description, link, now, form.standard ? &seed : nullptr, number);
        error = batch.Append(codepage::ToAnsi(item));
    }
    if (error.empty()) error = batch.Append(form.standard ? kStandardFeedTail : kFeedTail);
    if (error.empty()) error = batch.End();
    if (error.empty()) error = batch.Commit();
    return error.empty() ? std::string() : "The file was not written: " + error;
}

}  // namespace vm::exporter
