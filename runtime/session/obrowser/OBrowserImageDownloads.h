#pragma once

#include "foundation/core/CoreResult.h"
#include "foundation/json/Json.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Downloads of the built-in browser saved as pictures in a chosen format: the host writes
// the download into a private staging file, and once the host reports it finished the
// runtime converts it, moves it under a free name into the user's folder and tells the
// host how it ended.
namespace Orvex::Native::Runtime
{

// Format indexes: 0 PNG, 1 JPEG, 2 BMP, 3 TIFF, 4 WebP.
inline constexpr std::int32_t kImageFormatCount = 5;
inline constexpr std::size_t kMaximumPendingImageDownloads = 16;

// Decodes a local image file (at most 16,384 pixels a side and 33,554,432 in all) and
// encodes it in the format; JPEG has transparency composed over white. False on any
// failure, with `bytes` empty.
bool ConvertImage(const std::filesystem::path& input, std::int32_t imageFormat, std::vector<std::byte>& bytes);

// Best-effort removal of a download's staging file, its partial file, a left-over
// "encoded" file and the staging folder once empty.
void RemoveInput(const std::filesystem::path& input);

// One image download waiting for the host: the staging file it writes, the final path in
// the user's folder and the format index.
struct PendingImageDownload
{
    std::filesystem::path input;
    std::filesystem::path destination;
    std::int32_t imageFormat = 0;
};
using PendingImageDownloads = std::map<std::int64_t, PendingImageDownload>;

// Sends one workspace command (code, UTF-8 JSON) to the dedicated browser host; true when
// the host accepted it.
using SendImageWorkspaceCommand = std::function<bool(std::int32_t code, const std::string& json)>;

// Claims a staging file for the download and asks the host (command 16) to write into it;
// refuses a pending id, a format outside 0 to 4 and a 17th pending download.
Core::CoreResult StageImageDownload(PendingImageDownloads& pending, std::int64_t downloadId, std::int32_t imageFormat,
                                    const std::wstring& name, const std::filesystem::path& targetFolder,
                                    const SendImageWorkspaceCommand& send);
// Ends the pending downloads that the host's state reports cancelled or transferred,
// counting each in `receipt` with its outcome, and tells the host (command 28) how each
// transferred one ended. Fails only when that command fails; the rest then wait.
Core::CoreResult SaveFinishedImageDownloads(PendingImageDownloads& pending, std::int64_t& receipt, bool& lastSucceeded,
                                            const Core::Security::JsonValue& state,
                                            const SendImageWorkspaceCommand& send);
// Removes the staging files of every pending download and forgets them.
void RemoveImageDownloads(PendingImageDownloads& pending);

} // namespace Orvex::Native::Runtime
