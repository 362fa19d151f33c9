#pragma once

#include "runtime/media/MediaResult.h"

#include <string>
#include <string_view>
#include <vector>

// The advanced FFmpeg input options a user may type for a playback source: single-dash
// name and value pairs, quotes group blanks, some names and values are refused.
namespace Orvex::Native::Media::Sources::Playback
{

struct FilePlaybackFfmpegInputOption
{
    // As typed, without the dash.
    std::wstring name;
    // As typed, quotes removed.
    std::wstring value;
};

// Clears `options`; on failure they hold the pairs accepted before the failing one.
MediaResult ParseFilePlaybackFfmpegOptions(std::wstring_view text, std::vector<FilePlaybackFfmpegInputOption>& options);

} // namespace Orvex::Native::Media::Sources::Playback
