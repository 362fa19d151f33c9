#pragma once

#include "runtime/media/ffmpeg/FfmpegRuntime.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace Orvex::Tests::Media
{

// The mapped files of each FFmpeg library in this process, by library name
// ("libavutil", ...), read from /proc/self/maps.
inline std::map<std::string, std::set<std::string>> MappedFfmpegLibraries()
{
    static constexpr const char* Libraries[] = {"libavutil",   "libavcodec",    "libavformat", "libavdevice",
                                                "libavfilter", "libswresample", "libswscale"};
    std::map<std::string, std::set<std::string>> mapped;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
    {
        const std::size_t slash = line.find('/');
        if (slash == std::string::npos)
        {
            continue;
        }
        const std::string path = line.substr(slash);
        const std::string name = std::filesystem::path(path).filename().string();
        for (const char* library : Libraries)
        {
            if (name.starts_with(std::string(library) + ".so"))
            {
                mapped[library].insert(path);
            }
        }
    }
    return mapped;
}

// Whether no FFmpeg library is mapped any more, where the build unmaps released
// libraries at all.
inline bool FfmpegLibrariesReleased()
{
    return Native::Media::Detail::KeepReleasedLibrariesMapped || MappedFfmpegLibraries().empty();
}

} // namespace Orvex::Tests::Media
