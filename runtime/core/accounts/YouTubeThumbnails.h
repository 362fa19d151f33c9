#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Broadcast thumbnails: a JPEG or PNG file of at most 2,097,152 bytes, whose name and
// first bytes agree, read whole into memory and uploaded to the broadcast's video.
namespace Orvex::Native::Core::Security
{

// True when `path` names no file (empty or white space only) or a valid thumbnail;
// else false with the message the user sees.
bool ValidateBroadcastThumbnailFile(const std::wstring& path, std::wstring& error);

namespace YouTube
{

// A prepared thumbnail; both members empty means there is nothing to upload.
struct ThumbnailUpload
{
    ThumbnailUpload() = default;
    ThumbnailUpload(const ThumbnailUpload&) = delete;
    ThumbnailUpload& operator=(const ThumbnailUpload&) = delete;
    ThumbnailUpload(ThumbnailUpload&& other) noexcept;
    ThumbnailUpload& operator=(ThumbnailUpload&& other) noexcept;
    ~ThumbnailUpload() = default;

    std::string bytes;
    // "image/jpeg" or "image/png".
    std::wstring contentType;
};

// Checks and reads the file; an empty path gives an empty upload. A failure leaves
// `upload` empty.
bool PrepareThumbnailUpload(const std::filesystem::path& path, ThumbnailUpload& upload, std::wstring& error);

// The same for a path the user typed: white space trimmed; a text without a path form
// is a file that is not available.
bool PrepareThumbnailUploadFromText(std::wstring_view path, ThumbnailUpload& upload, std::wstring& error);

// Sets the thumbnail of the video `videoId`; an empty upload sends nothing.
bool UploadThumbnail(std::wstring accessToken, std::wstring_view videoId, const ThumbnailUpload& upload,
                     std::wstring& error);

} // namespace YouTube
} // namespace Orvex::Native::Core::Security
