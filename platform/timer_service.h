#pragma once
// Timers on the user-interface thread: a callback that runs after an
// interval, once or repeatedly, from the event loop.

#include <functional>

namespace vm::platform {

// Starts and stops timers whose callbacks run on the user-interface thread.
class TimerService {
  public:
    // Identifies a started timer; 0 is never a valid id.
    using TimerId = int;
    virtual ~TimerService() = default;
    // Starts a timer that calls onTick after intervalMs (and again every
    // intervalMs unless oneShot). Returns its id.
    virtual TimerId Start(int intervalMs, bool oneShot, std::function<void()> onTick) = 0;
    // Stops the timer; unknown or already finished ids are ignored.
    virtual void Stop(TimerId id) = 0;
};

}  // namespace vm::platform
