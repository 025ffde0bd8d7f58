#pragma once
// A scripted page browser for headless tests: pages are given by address,
// each load completes after a set number of polls, and every address asked
// for is recorded. Header-only so it needs no build change.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/page_fetch_service.h"

namespace vm::platform::fake {

class FakePageFetchService : public PageFetchService {
  public:
    // Serves text as the body text of url.
    void AddPage(const std::string& url, const std::string& text) { pages[url] = text; }

    void Navigate(const std::string& url, int timeoutMs) override {
        navigated.push_back(url);
        lastTimeoutMs = timeoutMs;
        current_ = url;
        pollsLeft_ = pollsPerLoad;
        result_ = PageLoad{PageLoadState::Loading, {}, {}, 0};
    }
    bool Poll() override {
        ++polls;
        if (onPoll) onPoll();
        if (result_.state != PageLoadState::Loading) return true;
        if (pollsLeft_ > 0) {
            --pollsLeft_;
            return false;
        }
        const auto it = pages.find(current_);
        if (it == pages.end())
            result_ = PageLoad{PageLoadState::Failed, {}, "no such page", 404};
        else
            result_ = PageLoad{PageLoadState::Complete, it->second, {}, 200};
        return true;
    }
    void Stop() override {
        ++stops;
        if (result_.state == PageLoadState::Loading)
            result_ = PageLoad{PageLoadState::Stopped, {}, "stopped", 0};
    }
    PageLoad Result() const override { return result_; }

    std::map<std::string, std::string> pages;  // body text by address
    std::vector<std::string> navigated;        // every address loaded, in order
    int pollsPerLoad = 0;                      // polls a load stays Loading before it ends
    int polls = 0;                             // how often Poll was called
    int stops = 0;                             // how often Stop was called
    int lastTimeoutMs = -1;                    // the time limit of the last load
    std::function<void()> onPoll;              // runs at every poll (the "user" acting meanwhile)

  private:
    std::string current_;
    int pollsLeft_ = 0;
    PageLoad result_;
};

}  // namespace vm::platform::fake
