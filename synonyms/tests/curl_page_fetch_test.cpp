#include "synonyms/curl_page_fetch.h"
#include "synonyms/html_text.h"

#include <gtest/gtest.h>

#include <chrono>

#include "local_http_server.h"
#include "synonyms/thesaurus_page.h"

namespace vm::synonyms {
namespace {

using platform::PageLoadState;
using testing::LocalHttpServer;
using testing::Route;

platform::PageLoad Load(CurlPageFetchService& fetch, const std::string& url, int timeoutMs,
                        int* polls = nullptr) {
    fetch.Navigate(url, timeoutMs);
    int n = 0;
    while (!fetch.Poll())
        ++n;
    if (polls) *polls = n;
    return fetch.Result();
}

const char* kHappyPage =
    "<html><head><style>.x{}</style></head><body>"
    "<table><tr><td>Main Entry:</td><td>happy</td></tr>"
    "<tr><td>Part of Speech:</td><td>adjective</td></tr>"
    "<tr><td>Definition:</td><td>contented, joyful</td></tr>"
    "<tr><td>Synonyms:</td><td>blessed, cheerful, glad</td></tr></table></body></html>";

TEST(CurlPageFetch, LoadsAndRendersAPage) {
    LocalHttpServer server;
    server.Add("/search?q=happy", Route{200, "text/html; charset=utf-8", kHappyPage});
    CurlPageFetchService fetch;
    const auto load = Load(fetch, server.Base() + "/search?q=happy", 5000);
    ASSERT_EQ(load.state, PageLoadState::Complete) << load.error;
    EXPECT_EQ(load.httpStatus, 200);
    const auto page = ParsePageText(load.bodyText, "");
    ASSERT_EQ(page.entries.size(), 1u);
    EXPECT_EQ(page.result, "blessed, cheerful, glad");
}

TEST(CurlPageFetch, PlainTextAndLatin1Pages) {
    LocalHttpServer server;
    server.Add("/t", Route{200, "text/plain", "Main Entry: a\nb\nc\nSynonyms: d"});
    server.Add("/l", Route{200, "text/html; charset=ISO-8859-1", "<p>caf\xE9</p>"});
    CurlPageFetchService fetch;
    EXPECT_EQ(Load(fetch, server.Base() + "/t", 5000).bodyText,
              "Main Entry: a\r\nb\r\nc\r\nSynonyms: d");
    EXPECT_EQ(Load(fetch, server.Base() + "/l", 5000).bodyText, "caf\xC3\xA9");
}

TEST(CurlPageFetch, BadPagesFailWithAReason) {
    LocalHttpServer server;
    server.Add("/bin", Route{200, "application/octet-stream", std::string("\x00\x01\x02", 3)});
    server.Add("/cut", Route{200, "text/html", "<p>Main Entry:", 0, false, true});
    server.Add("/err", Route{500, "text/html", "<p>Main Entry: x</p>"});
    std::string nested;
    for (std::size_t i = 0; i <= kMaxHtmlStartTags; ++i)
        nested += "<div>";
    server.Add("/deep", Route{200, "text/html", nested + "Main Entry: x"});
    CurlPageFetchService fetch;
    struct Case {
        std::string url;
        const char* reasonPart;
    };
    const Case cases[] = {
        {server.Base() + "/bin", "not a text page"},
        {server.Base() + "/cut", ""},
        {server.Base() + "/err", "500"},
        {server.Base() + "/deep", "too many elements"},
        {server.Base() + "/missing", "404"},
        {"http://127.0.0.1:1/search?q=x", ""},  // refused connection
        {"ftp://127.0.0.1/x", ""},              // not a web address
        {"not an address", ""},
    };
    for (const auto& c : cases) {
        const auto load = Load(fetch, c.url, 5000);
        EXPECT_EQ(load.state, PageLoadState::Failed) << c.url;
        EXPECT_FALSE(load.error.empty()) << c.url;
        EXPECT_NE(load.error.find(c.reasonPart), std::string::npos) << c.url << ": " << load.error;
        EXPECT_TRUE(load.bodyText.empty());
    }
}

TEST(CurlPageFetch, SlowPageTimesOutAndPollsStayShort) {
    LocalHttpServer server;
    server.Add("/never", Route{200, "text/html", "", 0, true});
    server.Add("/slow", Route{200, "text/html", "<p>late</p>", 300});
    CurlPageFetchService fetch;
    const auto start = std::chrono::steady_clock::now();
    int polls = 0;
    const auto load = Load(fetch, server.Base() + "/never", 400, &polls);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(load.state, PageLoadState::TimedOut);
    EXPECT_LT(took, std::chrono::seconds(3));
    // The wait is cut into short polls, so the caller can keep its window alive.
    EXPECT_GT(polls, 5);
    // A slow page within the limit arrives.
    EXPECT_EQ(Load(fetch, server.Base() + "/slow", 3000).bodyText, "late");
}

TEST(CurlPageFetch, StopEndsALoadAndANewNavigateReplacesIt) {
    LocalHttpServer server;
    server.Add("/never", Route{200, "text/html", "", 0, true});
    server.Add("/ok", Route{200, "text/html", "<p>ok</p>"});
    CurlPageFetchService fetch;
    fetch.Navigate(server.Base() + "/never", 0);
    EXPECT_FALSE(fetch.Poll());
    fetch.Stop();
    EXPECT_TRUE(fetch.Poll());
    EXPECT_EQ(fetch.Result().state, PageLoadState::Stopped);
    fetch.Navigate(server.Base() + "/never", 0);
    EXPECT_FALSE(fetch.Poll());
    EXPECT_EQ(Load(fetch, server.Base() + "/ok", 5000).bodyText, "ok");
}

}  // namespace
}  // namespace vm::synonyms
