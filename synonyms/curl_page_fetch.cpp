/*
 * Fetches a web page over HTTP or HTTPS with libcurl's multi interface and turns it into body
 * text, in steps the caller drives. Navigate starts a transfer, Poll advances it in waits of about
 * 20 ms and reports when it has ended, Stop abandons it, and Result returns the outcome. Impl
 * holds the one transfer's state: the body gathered by the write callback, the shared deadline,
 * and the result, whose Loading state marks a load in progress. After a good transfer, an HTML
 * page is rendered in a forked child under an address-space limit, with its text read back through
 * a non-blocking pipe.
 */
#include "synonyms/curl_page_fetch.h"

#include <curl/curl.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <new>

#include "common/text.h"
#include "synonyms/html_text.h"

namespace vm::synonyms {

namespace {

// ASCII only: bytes outside A–Z, including UTF-8 sequences, pass through unchanged.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Each byte is taken as a code point from 0 to 255, so 0xE9 (é) becomes the two bytes 0xC3 0xA9.
std::string Latin1ToUtf8(const std::string& s) {
    std::string out;
    for (const unsigned char c : s)
        text::AppendUtf8(out, c);
    return out;
}

// Held as a function-local static in the service's constructor, so curl_global_init runs once
// before the first multi handle and cleanup runs at program exit.
struct GlobalInit {
    GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~GlobalInit() { curl_global_cleanup(); }
};

// Uses the same rule as PageBodyText, so Finish forks a reader only for content that PageBodyText
// would render as HTML. For example, "Text/HTML; charset=utf-8" gives "text/html", and an empty
// type also counts as HTML.
bool IsHtml(const std::string& contentType) {
    const std::string type = Lower(contentType);
    const std::string mime = text::TrimSpaces(type.substr(0, type.find(';')));
    return mime.empty() || mime == "text/html" || mime == "application/xhtml+xml";
}

// The address space the process has mapped now, in bytes (0 when unknown).
std::size_t MappedBytes() {
    // The first field of statm is the total program size in pages; it is multiplied by the page
    // size.
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long pages = 0;
    const int n = std::fscanf(f, "%lu", &pages);
    std::fclose(f);
    return n == 1 ? static_cast<std::size_t>(pages) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE))
                  : 0;
}

// Exit codes of the reading process.
constexpr int kReadOk = 0;
constexpr int kReadFailed = 2;
constexpr int kReadOutOfMemory = 3;

// The reading process: renders the page within the memory limit and writes
// "1" + the body text or "0" + the reason to fd.
[[noreturn]] void ReadPageInChild(int fd, const std::string& contentType, const std::string& body) {
    // The child is killed if the parent dies, and a write to a pipe whose reader has gone ends the
    // child instead of being ignored.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    signal(SIGPIPE, SIG_DFL);
    rlimit limit{};
    // Lowers the address-space limit to what is mapped now plus kMaxReadBytes, for example 100 MB
    // mapped giving about 356 MB. A stricter existing limit is kept, and no limit is set when the
    // mapped size is unknown.
    if (getrlimit(RLIMIT_AS, &limit) == 0) {
        const std::size_t mapped = MappedBytes();
        const rlim_t wanted = static_cast<rlim_t>(mapped + CurlPageFetchService::kMaxReadBytes);
        if (mapped > 0 && (limit.rlim_cur == RLIM_INFINITY || wanted < limit.rlim_cur)) {
            limit.rlim_cur = wanted;
            setrlimit(RLIMIT_AS, &limit);
        }
    }
    int code = kReadOk;
    std::string out;
    try {
        std::string text;
        std::string error;
        // The leading '1' or '0' is the tag PollReader checks before trusting the rest.
        if (PageBodyText(contentType, body, &text, &error)) {
            out = "1" + text;
        } else {
            out = "0" + error;
            code = kReadFailed;
        }
    } catch (const std::bad_alloc&) {
        // _exit skips atexit handlers and static destructors, so the parent's curl_global_cleanup
        // is not run from the child.
        _exit(kReadOutOfMemory);
    }
    const char* p = out.data();
    std::size_t left = out.size();
    // Loops over partial writes and interrupted calls; a failed write ends the child with
    // kReadFailed.
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(kReadFailed);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    _exit(code);
}

}  // namespace

bool PageBodyText(const std::string& contentType, const std::string& body, std::string* text,
                  std::string* error) {
    const std::string type = Lower(contentType);
    const std::string mime = text::TrimSpaces(type.substr(0, type.find(';')));
    std::string data = body;
    // The charset is searched in the whole lowercased header, so it is found in any position after
    // the ';'.
    if (type.find("charset=iso-8859-1") != std::string::npos ||
        type.find("charset=windows-1252") != std::string::npos ||
        type.find("charset=latin1") != std::string::npos)
        data = Latin1ToUtf8(body);
    if (mime.empty() || mime == "text/html" || mime == "application/xhtml+xml") {
        // The tag count is checked before rendering, so an oversized page fails without being
        // parsed.
        if (HtmlStartTags(data) > kMaxHtmlStartTags) {
            *error = "the page has too many elements to be read";
            return false;
        }
        *text = HtmlBodyText(data);
        return true;
    }
    // Line ends are normalised in three steps: CR LF to LF, lone CR to LF, then LF to CR LF. For
    // example, "a\r\nb\rc\n" becomes "a\r\nb\r\nc\r\nc" without doubled CRs.
    if (mime == "text/plain") {
        *text = text::ReplaceAll(text::ReplaceAll(text::ReplaceAll(data, "\r\n", "\n"), "\r", "\n"),
                                 "\n", "\r\n");
        return true;
    }
    *error = "the page is not a text page (" + mime + ")";
    return false;
}

struct CurlPageFetchService::Impl {
    using Clock = std::chrono::steady_clock;

    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    std::string body;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    platform::PageLoad result;
    // The end of the wait (transfer and reading together); none when 0.
    bool hasDeadline = false;
    Clock::time_point deadline;
    // The process reading an HTML page, and the pipe its text comes through.
    pid_t reader = -1;
    int readerFd = -1;
    std::string readerOut;
    bool readerTooLarge = false;

    // Returning 0 instead of the byte count makes curl abort the transfer. For example, with a
    // body of 8,388,000 bytes, a 1,000-byte chunk exceeds the 8,388,608-byte limit and is refused.
    static size_t Write(char* data, size_t size, size_t n, void* user) {
        auto* self = static_cast<Impl*>(user);
        const size_t bytes = size * n;
        if (self->body.size() + bytes > kMaxPageBytes) {
            self->tooLarge = true;
            return 0;  // aborts the transfer
        }
        self->body.append(data, bytes);
        return bytes;
    }

    // The handle is removed from the multi handle before it is cleaned up; once easy is null, a
    // further call does nothing.
    void Drop() {
        if (easy) {
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            easy = nullptr;
        }
    }

    // Ends the reading process, if any, and waits for it.
    void EndReader() {
        // SIGKILL followed by waitpid reaps the child, so no zombie is left. The wait is retried
        // when a signal interrupts it.
        if (reader > 0) {
            kill(reader, SIGKILL);
            while (waitpid(reader, nullptr, 0) < 0 && errno == EINTR) {
            }
            reader = -1;
        }
        if (readerFd >= 0) {
            close(readerFd);
            readerFd = -1;
        }
        readerOut.clear();
        readerOut.shrink_to_fit();
    }

    // Renders an HTML page in a process of its own: the parser's time and
    // memory grow with the page's nesting and its unclosed formatting tags
    // far beyond the page's size, so it runs under a memory limit and is
    // ended when the wait is over. False when no process could be started.
    bool StartReader(const std::string& contentType) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        const pid_t pid = fork();
        if (pid < 0) {
            close(fds[0]);
            close(fds[1]);
            return false;
        }
        if (pid == 0) {
            close(fds[0]);
            ReadPageInChild(fds[1], contentType, body);
        }
        // The parent closes its copy of the write end so that read sees end-of-file once the child
        // exits.
        close(fds[1]);
        // Non-blocking, so the read loop returns at EAGAIN instead of stalling Poll while the
        // child is still working.
        fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        reader = pid;
        readerFd = fds[0];
        readerOut.clear();
        readerTooLarge = false;
        return true;
    }

    // Takes what the reading process has written, waiting at most waitMs;
    // true once it has ended and result is set.
    bool PollReader(int waitMs) {
        // The wait is capped by the time left: with 12 ms left, poll waits 12 ms rather than 20.
        // At or past the deadline, the child is killed and the load times out.
        if (hasDeadline) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - Clock::now())
                                  .count();
            if (left <= 0) {
                EndReader();
                result.state = platform::PageLoadState::TimedOut;
                result.error = "the page could not be read in time";
                return true;
            }
            if (left < waitMs) waitMs = static_cast<int>(left);
        }
        pollfd pfd{readerFd, POLLIN, 0};
        // A timeout or a poll error means the page is still being read; the next Poll tries again.
        if (poll(&pfd, 1, waitMs) <= 0) return false;
        char buf[65536];
        for (;;) {
            const ssize_t n = read(readerFd, buf, sizeof buf);
            if (n > 0) {
                // The body text is never much larger than the page itself.
                if (readerOut.size() + static_cast<std::size_t>(n) > 4 * kMaxPageBytes) {
                    readerTooLarge = true;
                    break;
                }
                readerOut.append(buf, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            // No more data for now while the child is still running. What has been read stays in
            // readerOut for the next Poll.
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
            break;  // end of the text (or an error reading it)
        }
        int status = 0;
        pid_t done;
        // The child may be blocked writing into the full pipe, so it is killed before the blocking
        // wait.
        if (readerTooLarge) kill(reader, SIGKILL);
        while ((done = waitpid(reader, &status, 0)) < 0 && errno == EINTR) {
        }
        reader = -1;
        close(readerFd);
        readerFd = -1;
        const bool exited = done > 0 && WIFEXITED(status);
        // A child ended by a signal, such as one killed after an allocation failure under the
        // limit, gets code -1 and falls through to the memory message.
        const int code = exited ? WEXITSTATUS(status) : -1;
        // Success needs a clean exit with code 0 and the '1' tag.
        if (!readerTooLarge && exited && code == kReadOk && !readerOut.empty() &&
            readerOut[0] == '1') {
            result.state = platform::PageLoadState::Complete;
            result.bodyText = readerOut.substr(1);
        } else {
            result.state = platform::PageLoadState::Failed;
            if (readerTooLarge)
                result.error = "the page's text is larger than the program accepts";
            else if (exited && code == kReadFailed && !readerOut.empty() && readerOut[0] == '0')
                result.error = readerOut.substr(1);
            else
                result.error = "reading the page needs more than the " +
                               std::to_string(kMaxReadBytes >> 20) +
                               " MB of memory the program allows it";
        }
        readerOut.clear();
        readerOut.shrink_to_fit();
        return true;
    }

    // True when the load has ended; false while the page is still being read.
    bool Finish(CURLcode code) {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        const char* ctypeInfo = nullptr;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &ctypeInfo);
        const std::string ctype = ctypeInfo ? ctypeInfo : "";
        result.httpStatus = status;
        bool ended = true;
        // Order matters. A timeout is checked first, and tooLarge is checked before the generic
        // error because the refusing write callback makes curl report a write error.
        if (code == CURLE_OPERATION_TIMEDOUT) {
            result.state = platform::PageLoadState::TimedOut;
            result.error = "the page did not arrive in time";
        } else if (tooLarge) {
            result.state = platform::PageLoadState::Failed;
            result.error = "the page is larger than the program accepts";
        } else if (code == CURLE_OUT_OF_MEMORY) {
            // The network library gives this code for a reply header line
            // longer than it accepts as well as for a lack of memory.
            result.state = platform::PageLoadState::Failed;
            result.error =
                "the server's reply could not be read: a header line is too long, or memory ran out";
        } else if (code != CURLE_OK) {
            result.state = platform::PageLoadState::Failed;
            result.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
        } else if (status >= 400) {
            result.state = platform::PageLoadState::Failed;
            result.error = "the server answered with status " + std::to_string(status);
        } else if (IsHtml(ctype) && HtmlStartTags(body) <= kMaxHtmlStartTags &&
                   StartReader(ctype)) {
            ended = false;
        } else {
            std::string text;
            std::string error;
            if (PageBodyText(ctype, body, &text, &error)) {
                result.state = platform::PageLoadState::Complete;
                result.bodyText = std::move(text);
            } else {
                result.state = platform::PageLoadState::Failed;
                result.error = error;
            }
        }
        // The body is released whether or not a reader started; the child works on its own copy
        // from the fork.
        body.clear();
        body.shrink_to_fit();
        Drop();
        return ended;
    }
};

// A null multi handle is not fatal here; Navigate reports it as a failed load.
CurlPageFetchService::CurlPageFetchService() : impl_(std::make_unique<Impl>()) {
    static GlobalInit init;
    impl_->multi = curl_multi_init();
}

// The reader is ended and the easy handle dropped before the multi handle they depend on is
// cleaned up.
CurlPageFetchService::~CurlPageFetchService() {
    impl_->EndReader();
    impl_->Drop();
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

void CurlPageFetchService::Navigate(const std::string& url, int timeoutMs) {
    // Any load still in progress is abandoned before the new one reuses Impl's state.
    Stop();
    Impl& d = *impl_;
    d.body.clear();
    d.tooLarge = false;
    d.errorBuffer[0] = 0;
    // The deadline is computed even for timeoutMs of 0, but only hasDeadline makes PollReader use
    // it.
    d.hasDeadline = timeoutMs > 0;
    d.deadline = Impl::Clock::now() + std::chrono::milliseconds(timeoutMs);
    d.result = platform::PageLoad{platform::PageLoadState::Loading, {}, {}, 0};
    d.easy = curl_easy_init();
    if (!d.easy || !d.multi) {
        d.result = {platform::PageLoadState::Failed, {}, "the network library is not available", 0};
        return;
    }
    curl_easy_setopt(d.easy, CURLOPT_URL, url.c_str());
    // Restricts both the first request and every redirect to http and https.
    curl_easy_setopt(d.easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(d.easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(d.easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(d.easy, CURLOPT_MAXREDIRS, 5L);
    // Keeps curl from using signals for its timeouts.
    curl_easy_setopt(d.easy, CURLOPT_NOSIGNAL, 1L);
    // An empty string accepts every encoding curl supports and has it decode the body before Write
    // sees it.
    curl_easy_setopt(d.easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(d.easy, CURLOPT_USERAGENT, "Verbamill/0.1");
    curl_easy_setopt(d.easy, CURLOPT_ERRORBUFFER, d.errorBuffer);
    curl_easy_setopt(d.easy, CURLOPT_WRITEFUNCTION, &Impl::Write);
    curl_easy_setopt(d.easy, CURLOPT_WRITEDATA, &d);
    // Bounds the transfer alone; the HTML reader shares the same deadline through hasDeadline.
    if (timeoutMs > 0) curl_easy_setopt(d.easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    if (curl_multi_add_handle(d.multi, d.easy) != CURLM_OK) {
        d.Drop();
        d.result = {platform::PageLoadState::Failed, {}, "the page load could not be started", 0};
    }
}

// Returns true once the state is no longer Loading, whether the load completed, failed, timed out
// or was stopped.
bool CurlPageFetchService::Poll() {
    Impl& d = *impl_;
    if (d.result.state != platform::PageLoadState::Loading) return true;
    if (d.reader > 0) return d.PollReader(20);
    int running = 0;
    curl_multi_perform(d.multi, &running);
    if (running > 0) {
        // Waits up to 20 ms for network activity, then runs transfers again so that data arriving
        // during the wait is handled in this call.
        curl_multi_poll(d.multi, nullptr, 0, 20, nullptr);
        curl_multi_perform(d.multi, &running);
    }
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(d.multi, &queued)) {
        // Only a done message for the current easy handle ends the load; other messages are read
        // and dropped.
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == d.easy) return d.Finish(msg->data.result);
    }
    return false;
}

void CurlPageFetchService::Stop() {
    Impl& d = *impl_;
    // A finished result is kept; only a load in progress becomes Stopped.
    if (d.result.state == platform::PageLoadState::Loading) {
        d.EndReader();
        d.Drop();
        d.body.clear();
        d.result = {platform::PageLoadState::Stopped, {}, "the page load was stopped", 0};
    }
}

platform::PageLoad CurlPageFetchService::Result() const {
    return impl_->result;
}

}  // namespace vm::synonyms
