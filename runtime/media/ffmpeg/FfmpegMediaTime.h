#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/media/ffmpeg/FfmpegLibraries.h"

#include <cstdint>

namespace Orvex::Native::Media
{

// A time that is not known: zero ticks at 1/1e9 with the missing flag.
inline OrvexRuntimeMediaTime UnknownMediaTime() noexcept
{
    OrvexRuntimeMediaTime time{};
    time.size = sizeof(time);
    time.timebaseNumerator = 1;
    time.timebaseDenominator = 1000000000;
    time.flags = ORVEX_RUNTIME_MEDIA_TIME_FLAG_MISSING;
    return time;
}

// `ticks` in `timebase`, which the caller has checked to be positive.
inline OrvexRuntimeMediaTime StreamMediaTime(std::int64_t ticks, AVRational timebase) noexcept
{
    OrvexRuntimeMediaTime time{};
    time.size = sizeof(time);
    time.value = ticks;
    time.timebaseNumerator = static_cast<std::uint32_t>(timebase.num);
    time.timebaseDenominator = static_cast<std::uint32_t>(timebase.den);
    return time;
}

} // namespace Orvex::Native::Media
