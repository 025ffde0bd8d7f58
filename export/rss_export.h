#pragma once
// RSS 2.0 export: the article list is filled with one row per generated
// article, then the feed text is built from the list. Titles and the link are
// escaped and the description sits in CDATA, so any text gives a feed that an
// XML parser accepts and reads back as the same text.

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "controls/controls.h"
#include "export/main_window_link.h"

namespace vm::exporter {

// Messages of the RSS export window, in the order the fields are checked.
inline constexpr const char* kRssNoFileName = "Please enter file name";
inline constexpr const char* kRssNoCount = "Please enter no of record";
inline constexpr const char* kRssCountNotNumeric = "No of record should be numeric";
inline constexpr const char* kRssNoUrl = "Please enter url";
inline constexpr const char* kRssNoChars = "Please enter no of character for description";
inline constexpr const char* kRssCharsNotNumeric =
    "no of character for description should be numeric";
// Refusal of a record count that does not fit a 16-bit counter.
inline constexpr const char* kRssCountRange = "No of record should be between -32768 and 32767";

// The first failing check of the four fields, or nothing when all pass.
std::optional<std::string> FeedInputProblem(std::string_view fileName, std::string_view count,
                                            std::string_view url, std::string_view chars);

// Text for an XML element: "&", "<" and ">" escaped, CR as "&#13;", characters
// XML cannot hold dropped, invalid UTF-8 bytes as U+FFFD.
std::string XmlEscapeText(std::string_view s);

// Text for a CDATA section: every "]]>" split across two sections, and the
// same character clean-up as XmlEscapeText (line ends stay as they are).
std::string CdataText(std::string_view s);

// The first `chars` characters of body (all of it when it is not longer; none for 0 or less).
std::string CutDescription(const std::string& body, double chars);

// Clears the article list and adds up to n rows ("Keyword", title, cut body)
// from the current variant, advancing it after each row; stops at the first
// pass whose title or body is empty.
void GetFeedArticles(MainWindowLink& main, int n, double chars);

// The current date and time in the user's short formats ("%x %X").
std::string LocalDateTimeText();

// The item elements of every row of the list, each line ending in CR LF.
std::string FeedItems(const controls::ListView& list, std::string_view url,
                      const std::function<std::string()>& now);

// The title of the row before the last one, or "" when the list has fewer than two rows.
std::string FeedChannelTitle(const controls::ListView& list);

// The whole feed text from its channel title, link and items.
std::string FeedText(std::string_view channelTitle, std::string_view url, std::string_view items);

// The caption of the option that writes the standard form of the feed.
inline constexpr const char* kStandardRssCaption = "Standard RSS 2.0";

// A date and time in RFC 822 form with English day and month names and the
// local numeric zone, "Fri, 11 Dec 2026 18:45:06 +0000".
std::string Rfc822DateTime(std::time_t t);
// The current date and time in that form.
std::string Rfc822Now();

// The feed's own address for its atom:link, or "" when it is not known: the
// link itself when it names a feed file (".xml", ".rss"), else the link's
// folder (a link ending in "/") joined with the feed file's name.
std::string FeedSelfUrl(std::string_view url, std::string_view fileName);

// A text that makes the guids of one export differ from those of any other:
// the time and a hash of the rows.
std::string FeedGuidSeed(const controls::ListView& list, std::time_t t);

// The standard form of the items: as FeedItems, plus a <guid isPermaLink="false">
// (seed + "-" + the item's number) and the date in RFC 822 form.
std::string StandardFeedItems(const controls::ListView& list, std::string_view url,
                              const std::function<std::string()>& now, std::string_view guidSeed);

// The standard form of the feed: an XML declaration naming the file's
// encoding, the atom namespace, a channel description (the channel title,
// or the first item's title when the channel title is empty, or the link),
// and atom:link rel="self" when selfUrl is not empty.
std::string StandardFeedText(std::string_view channelTitle, std::string_view url,
                             std::string_view selfUrl, const controls::ListView& list,
                             std::string_view items);

// The form WriteFeed writes.
struct FeedForm {
    bool standard = false;  // StandardFeedText's form, else FeedText's
    std::string selfUrl;    // standard form: the address for atom:link ("" for none)
    std::string guidSeed;   // standard form: the seed of the items' guids
};

// Writes the feed of the list's rows to path in the ANSI code page, through a
// temporary file and a rename, each item converted and written as it is
// made: the bytes of FeedText or StandardFeedText without ever holding the
// whole text. The channel title is FeedChannelTitle's. Returns "" or what
// failed ("The file was not written: ..."; an old file is then untouched).
std::string WriteFeed(const std::string& path, const controls::ListView& list,
                      std::string_view url, const std::function<std::string()>& now,
                      const FeedForm& form);

// Whether an export leaves its records in the article list.
enum class FeedRecords {
    Keep,    // one row per item ("Keyword", title, cut body), as GetFeedArticles makes them
    Forget,  // none: only the file holds them
};

// The whole export without holding the records: up to n of them are made
// from the current variant as GetFeedArticles makes them (advancing it),
// each kept in an unnamed file beside path on its way, then the feed of
// them is written to path as WriteFeed writes the rows, an item at a time.
// In the standard form the guid seed is FeedGuidSeed's of the records at
// time t (form.guidSeed is not used). The rows stay in the article list or
// not as `records` says. Returns "" or what failed, as WriteFeed.
std::string ExportFeed(const std::string& path, MainWindowLink& main, int n, double chars,
                       std::string_view url, const std::function<std::string()>& now,
                       const FeedForm& form, std::time_t t,
                       FeedRecords records = FeedRecords::Forget);

}  // namespace vm::exporter
