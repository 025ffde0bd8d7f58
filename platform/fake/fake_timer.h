#pragma once
// Fake timers: nothing runs by itself; a test fires a timer when it likes.

#include <functional>
#include <map>

#include "platform/timer_service.h"

namespace vm::platform::fake {

// Keeps the started timers so a test can inspect and fire them.
class FakeTimerService : public TimerService {
  public:
    // One started timer.
    struct Entry {
        int intervalMs = 0;            // the interval asked for
        bool oneShot = true;           // whether it fires only once
        std::function<void()> onTick;  // what firing runs
    };

    TimerId Start(int intervalMs, bool oneShot, std::function<void()> onTick) override {
        const TimerId id = ++lastId;
        running[id] = Entry{intervalMs, oneShot, std::move(onTick)};
        return id;
    }
    void Stop(TimerId id) override { running.erase(id); }

    // Fires the timer once (a one-shot timer is removed first); false when it is not running.
    bool Fire(TimerId id) {
        auto it = running.find(id);
        if (it == running.end()) return false;
        auto tick = it->second.onTick;
        if (it->second.oneShot) running.erase(it);
        if (tick) tick();
        return true;
    }
    // Fires every running timer once, in start order.
    void FireAll() {
        std::map<TimerId, Entry> copy = running;
        for (auto& [id, e] : copy)
            Fire(id);
    }

    std::map<TimerId, Entry> running;  // timers started and not stopped, by id
    TimerId lastId = 0;                // the id given last
};

}  // namespace vm::platform::fake
