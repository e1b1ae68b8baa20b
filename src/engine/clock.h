#pragma once

#include <chrono>

namespace tavimo::engine {

// Engine time: seconds since the clock started. The frame loop reads it once per frame.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double Now() const = 0;
};

// Real time from the monotonic clock, so network time-outs stay honest however frames are paced.
class SteadyClock : public Clock {
public:
    SteadyClock();
    double Now() const override;

private:
    std::chrono::steady_clock::time_point start_;
};

// Time that moves only when told to: for tests that need control of time.
class ManualClock : public Clock {
public:
    double Now() const override { return now_; }
    void Advance(double seconds) { now_ += seconds; }
    void Set(double seconds) { now_ = seconds; }

private:
    double now_ = 0.0;
};

} // namespace tavimo::engine
