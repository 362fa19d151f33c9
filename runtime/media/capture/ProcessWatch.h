#pragma once

#include "runtime/media/capture/CaptureCatalog.h"

#include <chrono>
#include <cstdint>

namespace Orvex::Native::Media::Capture
{

// Asks at most once per interval (the first call asks at once) whether the process
// still runs: an application's capture polls this from its stop check, which runs far
// more often than a process needs asking.
class ProcessWatch
{
public:
    static constexpr std::chrono::milliseconds kCheckInterval{500};

    explicit ProcessWatch(std::uint32_t processId) : processId_(processId) {}

    bool Gone()
    {
        const auto now = std::chrono::steady_clock::now();
        if (checked_ && now - lastCheck_ < kCheckInterval)
        {
            return false;
        }
        checked_ = true;
        lastCheck_ = now;
        return !CaptureCatalog::IsProcessAlive(processId_);
    }

private:
    std::uint32_t processId_;
    bool checked_ = false;
    std::chrono::steady_clock::time_point lastCheck_{};
};

} // namespace Orvex::Native::Media::Capture
