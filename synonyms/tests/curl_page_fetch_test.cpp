#include "synonyms/curl_page_fetch.h"
#include "synonyms/html_text.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <functional>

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

// Runs body in a child process under the given limits of address space
// (added to what is mapped now) and CPU seconds; the child's exit status,
// or 128 + the signal that ended it.
int RunLimited(std::size_t extraBytes, rlim_t cpuSeconds, const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::size_t mapped = 0;
        if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
            unsigned long pages = 0;
            if (std::fscanf(f, "%lu", &pages) == 1)
                mapped = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
            std::fclose(f);
        }
        rlimit as{static_cast<rlim_t>(mapped + extraBytes), static_cast<rlim_t>(mapped + extraBytes)};
        setrlimit(RLIMIT_AS, &as);
        rlimit cpu{cpuSeconds, cpuSeconds};
        setrlimit(RLIMIT_CPU, &cpu);
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Unclosed formatting tags are cloned into every later paragraph: a 75 KB
// page of this shape asks the parser for gigabytes. The load fails with its
// reason and the caller stays within 1 GB.
TEST(CurlPageFetch, PageOfManyUnclosedTagsStaysWithinTheMemoryBound) {
    std::string page = "<p>";
    const int k = 4000;
    for (int i = 0; i < k; ++i)
        page += "<b id=" + std::to_string(i) + ">";
    page += "</p>";
    for (int i = 0; i < k; ++i)
        page += "<p>x</p>";
    LocalHttpServer server;
    server.Add("/clone", Route{200, "text/html", page});
    server.Add("/ok", Route{200, "text/html", kHappyPage});
    const std::string base = server.Base();
    const int code = RunLimited(std::size_t{1} << 30, 60, [&] {
        CurlPageFetchService fetch;
        const auto load = Load(fetch, base + "/clone", 15000);
        if (load.state != PageLoadState::Failed) return 1;
        if (load.error.find("memory") == std::string::npos) return 2;
        // The next page reads as before.
        if (ParsePageText(Load(fetch, base + "/ok", 5000).bodyText, "").result !=
            "blessed, cheerful, glad")
            return 3;
        return 0;
    });
    EXPECT_EQ(code, 0);
}

// 49,000 unclosed <b> tags take the parser many CPU seconds; the wait limit
// covers reading as well as the transfer, so the load ends as timed out
// and the caller itself spends little CPU time.
TEST(CurlPageFetch, ReadingAPageEndsWithTheWait) {
    std::string page;
    for (int i = 0; i < 49000; ++i)
        page += "<b id=" + std::to_string(i) + ">x";
    LocalHttpServer server;
    server.Add("/deep", Route{200, "text/html", page});
    server.Add("/table", Route{200, "text/html", "<table><tr><td>" + page});
    const std::string base = server.Base();
    const int code = RunLimited(std::size_t{1} << 30, 4, [&] {
        CurlPageFetchService fetch;
        for (const char* path : {"/deep", "/table"}) {
            const auto load = Load(fetch, base + path, 1000);
            if (load.state != PageLoadState::TimedOut) return 1;
            if (load.error.empty()) return 2;
        }
        return 0;
    });
    EXPECT_EQ(code, 0);
}

// Without a wait limit a slow page is still read apart from the caller:
// polls stay short, and Stop ends the reading and leaves no process behind.
TEST(CurlPageFetch, StopEndsTheReadingOfASlowPage) {
    std::string page;
    for (int i = 0; i < 49000; ++i)
        page += "<b id=" + std::to_string(i) + ">x";
    LocalHttpServer server;
    server.Add("/deep", Route{200, "text/html", page});
    const std::string base = server.Base();
    const int code = RunLimited(std::size_t{1} << 30, 4, [&] {
        CurlPageFetchService fetch;
        fetch.Navigate(base + "/deep", 0);
        for (int i = 0; i < 50; ++i)
            if (fetch.Poll()) return 1;
        fetch.Stop();
        if (!fetch.Poll() || fetch.Result().state != PageLoadState::Stopped) return 2;
        int status = 0;
        if (waitpid(-1, &status, WNOHANG) != -1 || errno != ECHILD) return 3;
        return 0;
    });
    EXPECT_EQ(code, 0);
}

// libcurl reports a reply header line it cannot take as "Out of memory";
// the reason given names the header instead.
TEST(CurlPageFetch, OverlongHeaderLineIsNamedAsSuch) {
    LocalHttpServer server;
    server.Add("/hdr", Route{200, "text/html\r\nX-Long: " + std::string(200 * 1024, 'a'), "<p>x</p>"});
    CurlPageFetchService fetch;
    const auto load = Load(fetch, server.Base() + "/hdr", 5000);
    EXPECT_EQ(load.state, PageLoadState::Failed);
    EXPECT_NE(load.error, "Out of memory");
    EXPECT_NE(load.error.find("header"), std::string::npos) << load.error;
}

}  // namespace
}  // namespace vm::synonyms
