#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace Orvex::Native::Runtime::Av
{

// Counts producer callbacks in flight so that a teardown can wait for them to leave
// before it frees what they touch. Once closing, no new callback enters.
struct ShutdownBarrier
{
    std::mutex mutex;
    std::condition_variable changed;
    std::uint32_t activeCallbacks = 0;
    bool closing = false;

    // Enters unless closing; true when the caller may proceed.
    bool TryEnterCallback();
    // Throws std::logic_error when no callback is in flight.
    void LeaveCallback();
    void BeginClosing();
    // True once no callback is in flight; a zero time-out checks once.
    bool WaitForDrained(std::chrono::milliseconds timeout);
    std::uint32_t ActiveCallbacks();
};

} // namespace Orvex::Native::Runtime::Av
