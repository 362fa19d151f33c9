/*
 * Decides per incoming item whether the recording moves to another file, and finds an unused name
 * for a part file. NextFreePartFile counts upward and asks the supplied probe about each
 * candidate; FileSystemPathExists has the shape of such a probe. The answer is a snapshot: nothing
 * here creates or reserves the file.
 */
#include "runtime/output/MuxRollover.h"

#include <array>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace Orvex::Native::Output
{

MuxRollover DecideRollover(const MuxRolloverState& state) noexcept
{
    if (state.partRolloverRequested && (!state.recordsVideo || state.itemIsVideoKeyFrame))
    {
        return MuxRollover::Part;
    }
    if (!state.chunked || !state.muxerOpen || state.chunkMinutes == 0)
    {
        return MuxRollover::None;
    }
    if (state.recordsVideo && !state.itemIsVideoKeyFrame)
    {
        return MuxRollover::None;
    }
    constexpr __int128 NsPerMinute = 60'000'000'000;
    // A full 32-bit minute count in ns passes the 64-bit range, so the comparison runs in 128
    // bits. With chunkMinutes 5 the limit is 300000000000 ns, and an item exactly there starts the
    // chunk.
    const __int128 elapsed = static_cast<__int128>(state.itemTimeNs) - state.firstPtsNs;
    return elapsed >= NsPerMinute * state.chunkMinutes ? MuxRollover::Chunk : MuxRollover::None;
}

std::optional<bool> FileSystemPathExists(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    // Tested before the error because a missing file can set the error code too. Links are not
    // followed, so a dangling link counts as taken.
    if (status.type() == std::filesystem::file_type::not_found)
    {
        return false;
    }
    if (error)
    {
        return std::nullopt;
    }
    return true;
}

std::optional<NextPartFile> NextFreePartFile(const std::filesystem::path& partBase, std::uint64_t partNumber,
                                             const PathExistenceProbe& exists)
{
    const std::filesystem::path folder = partBase.parent_path();
    const std::string stem = partBase.stem().native();
    const std::string extension = partBase.extension().native();
    for (std::uint64_t number = partNumber;; ++number)
    {
        std::array<char, std::numeric_limits<std::uint64_t>::digits10 + 2> digits{};
        const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), number);
        const std::filesystem::path candidate =
            folder / (stem + "_part" + std::string(digits.data(), written.ptr) + extension);
        const std::optional<bool> taken = exists(candidate);
        if (!taken.has_value())
        {
            return std::nullopt;
        }
        if (!*taken)
        {
            return NextPartFile{candidate, number};
        }
        // Stops before the increment wraps to 0 and the search starts over at low numbers.
        if (number == std::numeric_limits<std::uint64_t>::max())
        {
            return std::nullopt;
        }
    }
}

} // namespace Orvex::Native::Output
