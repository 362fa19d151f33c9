/*
 * Works out which frame of an animation to show at a given time. For numbered image files,
 * BuildImageSequencePlan reads the playback settings, picks a frame index from the playback state
 * or the time, and has ImageSequenceFramePath derive that frame's file name from the first one. It
 * then settles whether anything is shown and hashes the result. ResolveTimedFrameIndex serves
 * animations whose frames each have their own duration. Both count time in whole nanoseconds.
 */
#include "runtime/graphics/composition/ImageSequenceSources.h"

#include "runtime/graphics/composition/GeneratedSourceHash.h"
#include "runtime/graphics/composition/SourceSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace Orvex::Native::Graphics::GeneratedSources
{
namespace
{

namespace Settings = SourceSettings;

constexpr std::int64_t kMaximumItems = 10000;
constexpr std::int64_t kMaximumNaturalSize = 16384;

// Returns 0 for a missing, zero or negative size, which later hides the plan. A size of 20000 is
// reduced to 16384.
std::uint32_t NaturalSize(const SceneRenderSource& source, std::wstring_view key)
{
    const std::int64_t value = Settings::Int64(source, key, 0);
    return value < 1 ? 0u : static_cast<std::uint32_t>(std::min(value, kMaximumNaturalSize));
}

// Whole nanoseconds of a positive finite time, else 0; times beyond the 64-bit range stop
// at its end instead of wrapping.
std::uint64_t Nanoseconds(double seconds) noexcept
{
    if (!(std::isfinite(seconds) && seconds > 0.0))
    {
        return 0;
    }
    const double nanoseconds = seconds * 1e9;
    // As a double the limit rounds up to 2^64, so the comparison catches every value whose
    // conversion to 64 bits would be undefined.
    return nanoseconds >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max()
                                                 : static_cast<std::uint64_t>(nanoseconds);
}

} // namespace

// Frame 5 after shot_0098.png is shot_0103.png. Frame 0 returns the first path unchanged, even
// without a number in it. For later frames an empty path means that the name has no trailing
// digits or that the number would overflow.
std::filesystem::path ImageSequenceFramePath(const std::filesystem::path& first, std::uint64_t frameIndex)
{
    if (frameIndex == 0)
    {
        return first;
    }
    const std::wstring stem = first.stem().wstring();
    std::size_t digitsStart = stem.size();
    // Only the digits at the end of the stem count: in take2_007 the number is 007 and take2_
    // stays as it is.
    while (digitsStart > 0 && stem[digitsStart - 1] >= L'0' && stem[digitsStart - 1] <= L'9')
    {
        --digitsStart;
    }
    const std::size_t digitCount = stem.size() - digitsStart;
    if (digitCount == 0)
    {
        return {};
    }
    constexpr std::uint64_t kMaximum = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (std::size_t i = digitsStart; i < stem.size(); ++i)
    {
        const auto digit = static_cast<std::uint64_t>(stem[i] - L'0');
        // Tested before the multiplication, because an unsigned overflow would wrap silently and
        // yield a wrong file name.
        if (value > (kMaximum - digit) / 10)
        {
            return {};
        }
        value = value * 10 + digit;
    }
    if (value > kMaximum - frameIndex)
    {
        return {};
    }
    std::wstring number = std::to_wstring(value + frameIndex);
    // Zeros keep the original width, so 007 plus 5 gives 012. A longer result simply grows: 99
    // plus 1 gives 100.
    if (number.size() < digitCount)
    {
        number.insert(0, digitCount - number.size(), L'0');
    }
    return first.parent_path() / (stem.substr(0, digitsStart) + number + first.extension().wstring());
}

ImageSequencePlan BuildImageSequencePlan(const SceneRenderSource& source, double timeSeconds)
{
    ImageSequencePlan plan;
    const std::filesystem::path first(Settings::Text(source, L"firstFramePath", L""));
    const std::int64_t itemCount = Settings::Int64(source, L"__orvexRuntimePlaybackItemCount", 0);
    const auto count = static_cast<std::uint64_t>(itemCount < 1 ? 0 : std::min(itemCount, kMaximumItems));
    plan.NaturalWidth = NaturalSize(source, L"__orvexRuntimeNaturalWidth");
    plan.NaturalHeight = NaturalSize(source, L"__orvexRuntimeNaturalHeight");
    double fps = Settings::Double(source, L"frameRate", 30.0);
    if (!(std::isfinite(fps) && fps > 0.0))
    {
        fps = 30.0;
    }
    fps = std::clamp(fps, 1.0, 120.0);
    // At 30 frames per second a frame lasts 33333333 ns. The result is a divisor below, so it must
    // not be zero.
    plan.FrameDurationNanoseconds = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::llround(1e9 / fps)));
    plan.Hidden = !(count >= 1 && !first.empty());
    const bool loop = Settings::Boolean(source, L"loop", true);
    const bool showNothing = Settings::Boolean(source, L"showNothingWhenPlaybackEnds", false);
    const std::wstring state = Settings::TrimLower(Settings::Text(source, L"__orvexRuntimePlaybackState", L""));
    const std::int64_t index = Settings::Int64(source, L"__orvexRuntimePlaybackItemIndex", -1);

    if (count > 0 && !first.empty())
    {
        const bool held = state == L"paused" || state == L"stopped" || state == L"ready";
        // A held state needs a valid index. With the default of -1, or an index past the end, the
        // frame follows the time instead.
        if (held && index >= 0 && static_cast<std::uint64_t>(index) < count)
        {
            plan.FrameIndex = static_cast<std::uint64_t>(index);
            plan.Hidden = false;
        }
        else if (state == L"ended")
        {
            plan.FrameIndex = count - 1;
            plan.Hidden = showNothing;
        }
        else
        {
            // With 100 frames at 30 per second, 4 s gives n = 120. Looping shows frame 20;
            // otherwise the last frame, 99, stays or is hidden, depending on showNothing.
            const std::uint64_t n = Nanoseconds(timeSeconds) / plan.FrameDurationNanoseconds;
            if (n < count)
            {
                plan.FrameIndex = n;
            }
            else if (loop)
            {
                plan.FrameIndex = n % count;
            }
            else
            {
                plan.FrameIndex = count - 1;
                plan.Hidden = showNothing;
            }
        }
        plan.Path = ImageSequenceFramePath(first, plan.FrameIndex);
    }
    else if (count > 0)
    {
        plan.Path = first;
    }
    // Runs after the branches so that it overrides them: without a usable path or a known size
    // nothing can be shown, whatever the playback state.
    if (plan.Path.empty() || plan.NaturalWidth == 0 || plan.NaturalHeight == 0)
    {
        plan.Hidden = true;
    }
    // Hashed last because Hidden must be final. The time itself is left out, so all times within
    // one frame give the same hash.
    PlanHash hash;
    hash.Text(first.wstring());
    hash.Integer(count);
    hash.Integer(plan.FrameIndex);
    hash.Flag(plan.Hidden);
    hash.Integer(plan.FrameDurationNanoseconds);
    hash.Flag(loop);
    hash.Flag(showNothing);
    plan.Hash = hash.Value();
    return plan;
}

// For durations 100, 200 and 100 with a total of 400, an elapsed 650 ns wraps to 250. Subtracting
// the first 100 leaves 150, which is below 200, so the index is 1. The total should equal the sum
// of the durations.
std::size_t ResolveTimedFrameIndex(std::span<const std::uint64_t> durations, std::uint64_t total, double elapsedSeconds)
{
    const std::uint64_t elapsed = Nanoseconds(elapsedSeconds);
    if (elapsed == 0 || total == 0 || durations.empty())
    {
        return 0;
    }
    std::uint64_t p = elapsed % total;
    std::size_t i = 0;
    while (p >= durations[i])
    {
        p -= durations[i];
        // Reached when the total exceeds the sum of the durations; the last frame then covers the
        // remainder and the loop stays within the span.
        if (++i == durations.size())
        {
            return durations.size() - 1;
        }
    }
    return i;
}

} // namespace Orvex::Native::Graphics::GeneratedSources
