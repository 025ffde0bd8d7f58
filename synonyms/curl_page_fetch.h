#pragma once
// The page-fetch service over HTTP(S): libcurl loads the page without
// blocking the caller for long, and the HTML is rendered to body text.
// Used by the desktop program and the command-line tool; no toolkit.

#include <memory>
#include <string>

#include "platform/page_fetch_service.h"

namespace vm::synonyms {

class CurlPageFetchService : public platform::PageFetchService {
  public:
    CurlPageFetchService();
    ~CurlPageFetchService() override;
    CurlPageFetchService(const CurlPageFetchService&) = delete;
    CurlPageFetchService& operator=(const CurlPageFetchService&) = delete;

    void Navigate(const std::string& url, int timeoutMs) override;
    bool Poll() override;
    void Stop() override;
    platform::PageLoad Result() const override;

    // The largest page accepted, in bytes (a larger one fails the load).
    static constexpr std::size_t kMaxPageBytes = 8u << 20;
    // The most memory reading one HTML page may take, in bytes. An HTML page
    // is read in a process of its own under this limit, and that process is
    // ended when the wait (timeoutMs of Navigate, transfer and reading
    // together) is over; a page over either bound fails with the reason.
    static constexpr std::size_t kMaxReadBytes = 256u << 20;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The body text of a fetched document: HTML rendered as a browser's body
// text, plain text with its line ends made CR LF; false with *error set for
// any other kind of content and for an HTML page with more start tags than
// kMaxHtmlStartTags. charset "iso-8859-1"/"windows-1252" is converted to UTF-8.
bool PageBodyText(const std::string& contentType, const std::string& body, std::string* text,
                  std::string* error);

}  // namespace vm::synonyms
