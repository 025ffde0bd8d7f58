#include "synonyms/curl_page_fetch.h"

#include <curl/curl.h>

#include <chrono>

#include "common/text.h"
#include "synonyms/html_text.h"

namespace vm::synonyms {

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Latin1ToUtf8(const std::string& s) {
    std::string out;
    for (const unsigned char c : s)
        text::AppendUtf8(out, c);
    return out;
}

struct GlobalInit {
    GlobalInit() { curl_global_init(CURL_GLOBAL_DEFAULT); }
    ~GlobalInit() { curl_global_cleanup(); }
};

}  // namespace

bool PageBodyText(const std::string& contentType, const std::string& body, std::string* text,
                  std::string* error) {
    const std::string type = Lower(contentType);
    const std::string mime = text::TrimSpaces(type.substr(0, type.find(';')));
    std::string data = body;
    if (type.find("charset=iso-8859-1") != std::string::npos ||
        type.find("charset=windows-1252") != std::string::npos ||
        type.find("charset=latin1") != std::string::npos)
        data = Latin1ToUtf8(body);
    if (mime.empty() || mime == "text/html" || mime == "application/xhtml+xml") {
        if (HtmlStartTags(data) > kMaxHtmlStartTags) {
            *error = "the page has too many elements to be read";
            return false;
        }
        *text = HtmlBodyText(data);
        return true;
    }
    if (mime == "text/plain") {
        *text = text::ReplaceAll(text::ReplaceAll(text::ReplaceAll(data, "\r\n", "\n"), "\r", "\n"),
                                 "\n", "\r\n");
        return true;
    }
    *error = "the page is not a text page (" + mime + ")";
    return false;
}

struct CurlPageFetchService::Impl {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    std::string body;
    bool tooLarge = false;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    platform::PageLoad result;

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

    void Drop() {
        if (easy) {
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            easy = nullptr;
        }
    }

    void Finish(CURLcode code) {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        const char* ctype = nullptr;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &ctype);
        result.httpStatus = status;
        if (code == CURLE_OPERATION_TIMEDOUT) {
            result.state = platform::PageLoadState::TimedOut;
            result.error = "the page did not arrive in time";
        } else if (tooLarge) {
            result.state = platform::PageLoadState::Failed;
            result.error = "the page is larger than the program accepts";
        } else if (code != CURLE_OK) {
            result.state = platform::PageLoadState::Failed;
            result.error = errorBuffer[0] ? errorBuffer : curl_easy_strerror(code);
        } else if (status >= 400) {
            result.state = platform::PageLoadState::Failed;
            result.error = "the server answered with status " + std::to_string(status);
        } else {
            std::string text;
            std::string error;
            if (PageBodyText(ctype ? ctype : "", body, &text, &error)) {
                result.state = platform::PageLoadState::Complete;
                result.bodyText = std::move(text);
            } else {
                result.state = platform::PageLoadState::Failed;
                result.error = error;
            }
        }
        body.clear();
        Drop();
    }
};

CurlPageFetchService::CurlPageFetchService() : impl_(std::make_unique<Impl>()) {
    static GlobalInit init;
    impl_->multi = curl_multi_init();
}

CurlPageFetchService::~CurlPageFetchService() {
    impl_->Drop();
    if (impl_->multi) curl_multi_cleanup(impl_->multi);
}

void CurlPageFetchService::Navigate(const std::string& url, int timeoutMs) {
    Stop();
    Impl& d = *impl_;
    d.body.clear();
    d.tooLarge = false;
    d.errorBuffer[0] = 0;
    d.result = platform::PageLoad{platform::PageLoadState::Loading, {}, {}, 0};
    d.easy = curl_easy_init();
    if (!d.easy || !d.multi) {
        d.result = {platform::PageLoadState::Failed, {}, "the network library is not available", 0};
        return;
    }
    curl_easy_setopt(d.easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(d.easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(d.easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(d.easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(d.easy, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(d.easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(d.easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(d.easy, CURLOPT_USERAGENT, "Verbamill/0.1");
    curl_easy_setopt(d.easy, CURLOPT_ERRORBUFFER, d.errorBuffer);
    curl_easy_setopt(d.easy, CURLOPT_WRITEFUNCTION, &Impl::Write);
    curl_easy_setopt(d.easy, CURLOPT_WRITEDATA, &d);
    if (timeoutMs > 0) curl_easy_setopt(d.easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs));
    if (curl_multi_add_handle(d.multi, d.easy) != CURLM_OK) {
        d.Drop();
        d.result = {platform::PageLoadState::Failed, {}, "the page load could not be started", 0};
    }
}

bool CurlPageFetchService::Poll() {
    Impl& d = *impl_;
    if (d.result.state != platform::PageLoadState::Loading) return true;
    int running = 0;
    curl_multi_perform(d.multi, &running);
    if (running > 0) {
        curl_multi_poll(d.multi, nullptr, 0, 20, nullptr);
        curl_multi_perform(d.multi, &running);
    }
    int queued = 0;
    while (CURLMsg* msg = curl_multi_info_read(d.multi, &queued)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == d.easy) {
            d.Finish(msg->data.result);
            return true;
        }
    }
    return false;
}

void CurlPageFetchService::Stop() {
    Impl& d = *impl_;
    if (d.result.state == platform::PageLoadState::Loading) {
        d.Drop();
        d.body.clear();
        d.result = {platform::PageLoadState::Stopped, {}, "the page load was stopped", 0};
    }
}

platform::PageLoad CurlPageFetchService::Result() const {
    return impl_->result;
}

}  // namespace vm::synonyms
