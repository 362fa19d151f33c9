#pragma once

// Recordings made with the ffmpeg command whose frame n has the luma base + 2n, with a
// 440 Hz tone, and the luma read back from a decoded frame's centre.

#include "runtime/replay/ReplayVideoFrameReading.h"

#include "foundation/platform/ApplicationFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace Orvex::Native::Replay::Testing
{

inline std::filesystem::path FfmpegRoot()
{
    return ::Orvex::Platform::Foundation::ResolveExecutablePath().parent_path() / "Tools" / "ffmpeg";
}

// Two seconds at 30 fps whose frame n has the luma `base` + 2n, with a 440 Hz tone.
inline std::filesystem::path Record(const std::filesystem::path& path, int base)
{
    const std::string command =
        std::string("\"") + ORVEX_TEST_FFMPEG_PROGRAM +
        "\" -y -hide_banner -loglevel error -f lavfi -i \"color=c=black:s=320x180:r=30:d=2,format=yuv420p,geq=lum='" +
        std::to_string(base) +
        "+2*N':cb=128:cr=128\" -f lavfi -i \"sine=frequency=440:sample_rate=48000:d=2\" -c:v libx264 -preset "
        "ultrafast -tune zerolatency -bf 0 -qp 0 -g 30 -keyint_min 30 -c:a pcm_f32le -ac 2 \"" +
        path.string() + "\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
}

inline int LumaOf(const ReplayDecodedVideoFrame& frame)
{
    if (frame.plane_count == 0 || frame.planes[0].plane_bytes.empty())
    {
        return -1;
    }
    const auto& plane = frame.planes[0];
    return plane.plane_bytes[static_cast<std::size_t>(frame.height / 2) * plane.bytes_per_row + frame.width / 2];
}

} // namespace Orvex::Native::Replay::Testing
