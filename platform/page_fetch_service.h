#pragma once
// The hidden page browser of the thesaurus lookup: loads one address and
// hands back the page's body text the way a browser renders it (one text
// line per line, lines separated by CR LF). The load runs in steps so the
// caller can let the user interface process its events between them.

#include <string>

namespace vm::platform {

// How the last page load stands.
enum class PageLoadState {
    Idle,      // nothing was loaded yet
    Loading,   // the load is still running
    Complete,  // the page arrived and was rendered to text
    Failed,    // no page: refused connection, bad address, error status, not a text page
    TimedOut,  // the time limit passed before the page was complete
    Stopped    // Stop was called while loading
};

// The outcome of a page load.
struct PageLoad {
    PageLoadState state = PageLoadState::Idle;  // how the load stands or ended
    std::string bodyText;                       // the body text, lines joined by CR LF
    std::string error;                          // why the load failed ("" when it did not)
    long httpStatus = 0;                        // the server's status code, 0 when none arrived
};

// Loads pages for the thesaurus lookup.
class PageFetchService {
  public:
    virtual ~PageFetchService() = default;
    // Stops whatever is loading and starts loading url; timeoutMs bounds the
    // whole load (0 means no limit).
    virtual void Navigate(const std::string& url, int timeoutMs) = 0;
    // Advances the load, blocking at most a few tens of milliseconds; true
    // once the load has ended (Complete, Failed, TimedOut or Stopped).
    virtual bool Poll() = 0;
    // Stops the current load (its state becomes Stopped).
    virtual void Stop() = 0;
    // The state and, once ended, the outcome of the last load.
    virtual PageLoad Result() const = 0;
};

}  // namespace vm::platform
