// How long the listener waits before accepting again after a failed accept (out of descriptors,
// say): 5 ms, doubling up to 1 s, back to none after a success, so the I/O thread does not spin
// while the cause lasts.
#pragma once

#include <algorithm>
#include <chrono>

namespace vyrn::http {

class AcceptBackoff {
public:
    static constexpr std::chrono::milliseconds kFirst{5};
    static constexpr std::chrono::milliseconds kMost{1000};

    // The wait after one more failure.
    std::chrono::milliseconds failed() {
        delay_ = delay_ == std::chrono::milliseconds(0) ? kFirst : std::min(delay_ * 2, kMost);
        return delay_;
    }
    void succeeded() { delay_ = std::chrono::milliseconds(0); }

private:
    std::chrono::milliseconds delay_{0};
};

}  // namespace vyrn::http
