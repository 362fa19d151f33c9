#pragma once

#include "runtime/media/ffmpeg/FfmpegRuntime.h"

#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Native::Media
{

// What a loaded FFmpeg binding offers the studio. A failed probe carries the
// failure and the root; everything else is empty, zero or false.
struct FfmpegRuntimeProbe
{
    MediaResult result;
    std::filesystem::path root;
    std::wstring version;
    FfmpegLibraryVersion avutil;
    FfmpegLibraryVersion avcodec;
    FfmpegLibraryVersion avformat;
    FfmpegLibraryVersion avdevice;
    FfmpegLibraryVersion avfilter;
    FfmpegLibraryVersion swresample;
    FfmpegLibraryVersion swscale;
    bool h264DecoderAvailable = false;
    bool aacDecoderAvailable = false;
    bool pcmS16leDecoderAvailable = false;
    bool srtProtocolAvailable = false;
    bool ristProtocolAvailable = false;
    // Whether the TCP protocol can bind the local end of a connection.
    bool tcpLocalAddressAvailable = false;
    bool tcpLocalPortAvailable = false;
    bool deckLinkOutputAvailable = false;
    // Unique, in FFmpeg's order.
    std::vector<std::wstring> deckLinkOutputs;
};

// Loads a temporary runtime on `toolsRoot` and probes it; a load failure is the
// probe's result.
FfmpegRuntimeProbe ProbeLockedFfmpegRuntime(const std::filesystem::path& toolsRoot);

namespace Detail
{

// Appends the names of a sink list: missing entries, empty names and repeats are
// skipped; names that are not UTF-8 are widened byte by byte.
void AppendUniqueSinkNames(const char* const* names, int count, std::vector<std::wstring>& out);

} // namespace Detail

} // namespace Orvex::Native::Media
