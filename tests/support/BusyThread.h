#pragma once

// A thread that keeps one core busy, so tests of threads that must never wait run on a loaded
// machine, as a host's audio thread shares its cores with other work.

#include <atomic>
#include <thread>

namespace tz5test
{
/** Spins until `stop` is set; joined when it goes. */
class BusyThread
{
public:
    BusyThread(const std::atomic<bool>& stopWhenSet) : stop(stopWhenSet) {}
    ~BusyThread() { thread.join(); }
    BusyThread(const BusyThread&) = delete;
    BusyThread& operator=(const BusyThread&) = delete;

private:
    const std::atomic<bool>& stop;
    std::thread thread { [this] {
        volatile double x = 1.0;
        while (! stop.load(std::memory_order_relaxed))
            x = x * 1.0000001 + 1.0e-9;
    } };
};
} // namespace tz5test
