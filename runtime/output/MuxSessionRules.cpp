/*
 * Answers four independent questions without session state: the codec an encoder name implies,
 * whether a file extension can carry it, the next reconnect wait and whether a delayed item may go
 * out. The functions need no call order.
 */
#include "runtime/output/MuxSessionRules.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"

#include <algorithm>
#include <array>
#include <string>

namespace Orvex::Native::Output
{

std::optional<Media::EncodedVideoCodec> CodecForEncoder(std::wstring_view encoderName)
{
    const std::wstring name = Core::Text::AsciiLowered(encoderName);
    if (name.find(L"hevc") != std::wstring::npos || name.find(L"h265") != std::wstring::npos)
    {
        return Media::EncodedVideoCodec::Hevc;
    }
    if (name.find(L"h264") != std::wstring::npos || name.find(L"avc") != std::wstring::npos)
    {
        return Media::EncodedVideoCodec::H264;
    }
    return std::nullopt;
}

bool RecordingContainerHoldsVideoCodec(const std::filesystem::path& path, Media::EncodedVideoCodec codec)
{
    static constexpr std::array<std::wstring_view, 6> H264Containers{L".mp4", L".m4v", L".mov",
                                                                     L".mkv", L".ts",  L".avi"};
    static constexpr std::array<std::wstring_view, 4> HevcContainers{L".mp4", L".m4v", L".mkv", L".ts"};
    // The extension keeps its dot and is lowered, so show.MP4 matches .mp4; a path without an
    // extension matches nothing.
    const std::wstring extension = Core::Text::AsciiLowered(Core::Paths::ToWideText(path.extension()));
    const auto holds = [&](const auto& containers)
    { return std::find(containers.begin(), containers.end(), extension) != containers.end(); };
    switch (codec)
    {
    case Media::EncodedVideoCodec::H264:
        return holds(H264Containers);
    case Media::EncodedVideoCodec::Hevc:
        return holds(HevcContainers);
    default:
        return false;
    }
}

std::uint64_t ReconnectDelayMs(std::uint32_t retryDelayMs, std::uint32_t maximumDelayMs, std::uint64_t attempt) noexcept
{
    std::uint64_t delay = retryDelayMs;
    for (std::uint64_t step = 1; step < attempt; ++step)
    {
        const std::uint64_t next = std::min<std::uint64_t>(delay + delay / 2, maximumDelayMs);
        // With a retry delay of 1000 and a maximum of 5000 the waits are 1000, 1500, 2250, 3375,
        // 5000. Once a step changes nothing, later ones cannot either, so a huge attempt number
        // does not lengthen the loop.
        if (next == delay)
        {
            break;
        }
        delay = next;
    }
    return delay;
}

bool IsDelayedItemDue(std::int64_t itemTimeNs, std::int64_t newestQueuedTimeNs, std::int64_t delayNs) noexcept
{
    if (delayNs <= 0)
    {
        return true;
    }
    // Time stamps are session media times, far from the ends of the range, but a
    // wrapped difference must never release an item early.
    if (newestQueuedTimeNs < itemTimeNs)
    {
        return false;
    }
    // The order is known here, so the unsigned difference is exact even where the signed one would
    // overflow. With a delay of 2000, an item at 1000 is due once the newest is at 3000.
    return static_cast<std::uint64_t>(newestQueuedTimeNs) - static_cast<std::uint64_t>(itemTimeNs) >=
           static_cast<std::uint64_t>(delayNs);
}

} // namespace Orvex::Native::Output
