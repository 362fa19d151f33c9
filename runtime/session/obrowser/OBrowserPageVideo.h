#pragma once

#include "foundation/process/ChildProcess.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

// Page videos through the outside video extractor that ships in the payload's tools
// folder: which pages qualify, the tool's command line, the download into a working
// folder with its progress and checks, and the discovery of the heights a page offers.
namespace Orvex::Native::Runtime
{

// payload root / "Tools/yt-dlp/yt-dlp" and / "Tools/deno/deno" (the JavaScript runtime
// the tool needs for the video-sharing service); empty when the root is not absolute.
std::filesystem::path VideoDownloader();
std::filesystem::path VideoDownloadRuntime();

// An https web address of 8 to 8192 characters that is not a plain audio file and, on the
// video-sharing service, names one video.
bool CanDownloadVideoPage(std::wstring_view address);

// Sets the executable and the arguments every run of the tool starts with; false when
// the FFmpeg payload does not verify or the service's JavaScript runtime is missing.
bool ConfigurePageExtractor(Platform::Process::ProcessRunRequest& request, const std::wstring& address);

// Downloads the page's video into `folder` (created and owned by the caller) and
// returns the file the tool wrote; empty on any failure. `percent` follows the tool's
// progress lines (-1 until the first one, then 0 to 99).
std::filesystem::path FetchPageVideo(const std::wstring& target, const std::filesystem::path& folder,
                                     std::int32_t qualityHeight, std::stop_token stop,
                                     std::atomic<std::int32_t>& percent);

// The heights the page offers, highest first; empty on any failure or after 25 s.
std::vector<std::int32_t> DiscoverVideoQualities(const std::wstring& address, std::stop_token stop);

// Owns a download's working folder: removes it with everything in it when destroyed.
class VideoDownloadDirectory
{
public:
    explicit VideoDownloadDirectory(std::filesystem::path path) : path_(std::move(path)) {}
    ~VideoDownloadDirectory();
    VideoDownloadDirectory(const VideoDownloadDirectory&) = delete;
    VideoDownloadDirectory& operator=(const VideoDownloadDirectory&) = delete;

    const std::filesystem::path& Path() const noexcept { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace Orvex::Native::Runtime
