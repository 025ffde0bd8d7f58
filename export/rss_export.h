#pragma once
// RSS 2.0 export: the article list is filled with one row per generated
// article, then the feed text is built from the list. Titles and the link are
// escaped and the description sits in CDATA, so any text gives a feed that an
// XML parser accepts and reads back as the same text.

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

}  // namespace vm::exporter
