/*
 * Downloads the video of a web page, and lists the heights it comes in, by running the bundled
 * yt-dlp as a child process. Both runs share the base arguments from ConfigurePageExtractor, add
 * their own and end with "--" and the address. A download is watched through its cancel callback
 * and accepted only when the address reported in origin.json fits the target and exactly one video
 * file is found. Failures come back as an empty path or list. The session discovers heights on one
 * background thread at a time and gives them to the menu that asked, if it is still open.
 */
#include "runtime/session/obrowser/OBrowserPageVideo.h"

#include "runtime/session/obrowser/OBrowserContentPreparationFiles.h"

#include "browser-common/MediaDownloadTargets.h"
#include "browser-common/OBrowserState.h"
#include "browser-common/OBrowserText.h"
#include "browser-common/OBrowserVideoDownload.h"
#include "foundation/json/Json.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/session/obrowser/OBrowserPageVideoWatch.h"
#include "runtime/session/obrowser/OBrowserSession.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <system_error>

namespace Orvex::Native::Runtime
{
namespace
{

namespace fs = std::filesystem;
namespace OBrowser = Core::OBrowser;

constexpr std::size_t kOriginFileBytes = 32'768;
constexpr std::size_t kOriginJsonLimit = 2 * 1024 * 1024;
constexpr std::size_t kQualityOutputBytes = 262'144;
constexpr std::int64_t kDiscoveryTimeoutMilliseconds = 25'000;
constexpr auto kSizeWatchInterval = std::chrono::milliseconds(500);

fs::path PayloadTool(std::initializer_list<const char*> parts)
{
    try
    {
        fs::path path = Platform::Foundation::ResolveRuntimePayloadRoot();
        // A relative root would make the tool's path depend on the current working directory.
        if (!path.is_absolute())
        {
            return {};
        }
        for (const char* part : parts)
        {
            path /= part;
        }
        return path;
    }
    catch (...)
    {
        return {};
    }
}

bool IsRegularFile(const fs::path& path)
{
    // Follows links, unlike the checks made on downloaded files.
    std::error_code error;
    return !path.empty() && fs::is_regular_file(path, error);
}

bool IsVideoServicePage(std::wstring_view address)
{
    return !OBrowser::CanonicalYouTubeVideoUrl(address).empty();
}

void Append(std::vector<std::wstring>& arguments, std::initializer_list<std::wstring_view> more)
{
    for (const std::wstring_view argument : more)
    {
        arguments.emplace_back(argument);
    }
}

// The download folder's name rule for an extension: letters and digits after the dot,
// at most 12 characters, classified by the media kind of a file with that extension.
bool HasVideoExtension(const fs::path& file)
{
    const std::wstring name = Core::Paths::ToWideText(file.filename());
    return OBrowserContent::ExtensionMediaKind(OBrowserContent::SafeExtension(name)) == Core::ContentImportKind::Video;
}

// "origin.json": a regular file, not a link, of at most 32 KiB holding one JSON string.
std::wstring ReadReportedOrigin(const fs::path& folder)
{
    const fs::path path = folder / "origin.json";
    // Opened once and then examined through the descriptor, so the checks apply to the very file
    // that is read.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
    {
        return {};
    }
    std::string text;
    struct stat info
    {
    };
    bool readable = ::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode) &&
                    static_cast<std::uint64_t>(info.st_size) <= kOriginFileBytes;
    if (readable)
    {
        std::array<char, 4096> buffer{};
        for (;;)
        {
            const ssize_t got = ::read(descriptor, buffer.data(), buffer.size());
            if (got < 0)
            {
                readable = false;
                break;
            }
            if (got == 0)
            {
                break;
            }
            text.append(buffer.data(), static_cast<std::size_t>(got));
            // Counted again while reading, because the file may grow after its size was taken.
            if (text.size() > kOriginFileBytes)
            {
                readable = false;
                break;
            }
        }
    }
    ::close(descriptor);
    Core::Security::JsonValue value;
    std::wstring error;
    if (!readable || !Core::Security::ParseJson(text, value, error, kOriginJsonLimit) || value.String() == nullptr)
    {
        return {};
    }
    try
    {
        return OBrowser::Wide(*value.String());
    }
    catch (...)
    {
        return {};
    }
}

bool ReportedOriginMatches(const std::wstring& target, const std::wstring& reported)
{
    if (reported.empty() || !CanDownloadVideoPage(reported))
    {
        return false;
    }
    // For a YouTube target the reported page must be the same video. For other targets a different
    // address is accepted, since sites redirect, as long as it does not lead to YouTube.
    const std::wstring canonicalTarget = OBrowser::CanonicalYouTubeVideoUrl(target);
    if (!canonicalTarget.empty())
    {
        return OBrowser::CanonicalYouTubeVideoUrl(reported) == canonicalTarget;
    }
    return !OBrowser::IsYouTubeMediaOrigin(reported);
}

// The one regular file named "incoming" plus a video extension, or empty.
fs::path PickDownloadedFile(const fs::path& folder)
{
    fs::path picked;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        const fs::path& entry = it->path();
        std::error_code statusError;
        // Only the last extension is cut off, so "incoming.mp4" matches, while yt-dlp's working
        // files such as "incoming.f137.mp4" and "incoming.mp4.part" do not.
        if (entry.stem() != "incoming" || !fs::is_regular_file(fs::symlink_status(entry, statusError)) ||
            !HasVideoExtension(entry))
        {
            continue;
        }
        // Two candidates leave it unclear which is the result, so neither is taken.
        if (!picked.empty())
        {
            return {};
        }
        picked = entry;
    }
    // A listing that broke off may have missed a second candidate, so the pick is dropped.
    return error ? fs::path{} : picked;
}

// The bytes of the regular files directly in the folder, stopping early past `limit`.
std::uint64_t FolderBytes(const fs::path& folder, std::uint64_t limit, bool& overLimit)
{
    std::uint64_t sum = 0;
    overLimit = false;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        std::error_code statusError;
        const fs::file_status status = it->symlink_status(statusError);
        if (statusError || !fs::is_regular_file(status))
        {
            continue;
        }
        // yt-dlp renames and deletes files while this runs; one that vanished since it was listed
        // is skipped.
        std::error_code sizeError;
        const std::uint64_t size = it->file_size(sizeError);
        if (sizeError)
        {
            continue;
        }
        // `sum` never exceeds `limit`, so the subtraction cannot wrap, whereas adding first could.
        // With a limit of 100 and a sum of 60, a file of 40 fits and one of 41 is over.
        if (size > limit - sum)
        {
            overLimit = true;
            return sum;
        }
        sum += size;
    }
    return sum;
}

} // namespace

fs::path VideoDownloader()
{
    return PayloadTool({"Tools", "yt-dlp", "yt-dlp"});
}

fs::path VideoDownloadRuntime()
{
    return PayloadTool({"Tools", "deno", "deno"});
}

bool CanDownloadVideoPage(std::wstring_view address)
{
    if (address.size() < 8 || address.size() > 8192 || !address.starts_with(L"https://") ||
        !OBrowser::IsWebUrl(address))
    {
        return false;
    }
    // Refuses YouTube addresses that do not lead to a particular video.
    if (OBrowser::IsYouTubeMediaOrigin(address) && OBrowser::CanonicalYouTubeVideoUrl(address).empty())
    {
        return false;
    }
    // Direct links to audio files are refused; direct video links and ordinary pages pass.
    return OBrowser::DirectMediaKind(address) != Core::ContentImportKind::Audio;
}

bool ConfigurePageExtractor(Platform::Process::ProcessRunRequest& request, const std::wstring& address)
{
    request.executable = VideoDownloader();
    fs::path ffmpegTools;
    try
    {
        if (Media::ResolveLockedFfmpegToolsRoot(Platform::Foundation::ResolveRuntimePayloadRoot(), ffmpegTools)
                .Failed())
        {
            return false;
        }
        const bool videoService = IsVideoServicePage(address);
        request.arguments.clear();
        // The first options keep the user's configuration, plugins, cache and cookies out of the
        // run, so that it behaves the same on each machine. One item is taken from a playlist, and
        // live streams are skipped. Pages other than YouTube videos run without the YouTube and
        // generic extractors. "--ffmpeg-location" has to stay last, because its value is added by
        // the next statement.
        Append(request.arguments,
               {L"--ignore-config", L"--no-plugin-dirs", L"--no-js-runtimes", L"--no-remote-components",
                L"--no-cache-dir", L"--no-cookies", L"--no-cookies-from-browser", L"--no-playlist", L"--playlist-items",
                L"1", L"--compat-options", L"no-certifi,prefer-legacy-http-handler", L"--use-extractors",
                videoService ? L"youtube" : L"default,-youtube.*,-generic.*", L"--match-filter", L"!is_live",
                L"--socket-timeout", L"15", L"--ffmpeg-location"});
        request.arguments.push_back(Core::Paths::ToWideText(ffmpegTools));
        if (videoService)
        {
            // yt-dlp uses a JavaScript runtime for YouTube. "--no-js-runtimes" above cleared its
            // defaults, so this option has to come after it, and the bundled deno is then the only
            // runtime used.
            const fs::path runtime = VideoDownloadRuntime();
            if (!IsRegularFile(runtime))
            {
                return false;
            }
            request.arguments.emplace_back(L"--js-runtimes");
            request.arguments.push_back(L"deno:" + Core::Paths::ToWideText(runtime));
        }
        return true;
    }
    catch (...)
    {
        return false;
    }
}

namespace Detail
{

fs::path FetchPageVideo(const std::wstring& target, const fs::path& folder, std::int32_t qualityHeight,
                        std::stop_token stop, std::atomic<std::int32_t>& percent, const PageVideoWatch& watch)
{
    Platform::Process::ProcessRunRequest request;
    if (!ConfigurePageExtractor(request, target))
    {
        return {};
    }
    const bool videoService = IsVideoServicePage(target);
    // The relative names "incoming.%(ext)s" and "origin.json" below resolve against this folder.
    request.workingDirectory = folder;
    request.timeoutMilliseconds = 0;
    // "--quiet" with "--progress" and "--newline" leaves progress on lines of its own, and the two
    // "orvex-video" prefixes mark the lines meant for VideoDownloadProgress. "--no-simulate" makes
    // sure that printing does not turn the run into a simulation. "--max-filesize" applies to a
    // single file, while the folder watch below limits the sum. "--format" comes last because its
    // value is added next.
    Append(request.arguments,
           {L"--retries",
            L"2",
            L"--fragment-retries",
            L"2",
            L"--abort-on-unavailable-fragments",
            L"--concurrent-fragments",
            L"4",
            L"--max-filesize",
            L"8G",
            L"--quiet",
            L"--progress",
            L"--newline",
            L"--progress-delta",
            L"0.25",
            L"--print",
            L"before_dl:orvex-video-plan %(requested_formats.:.{format_id,filesize,filesize_approx})j",
            L"--progress-template",
            L"download:orvex-video-progress [%(info.{format_id,filesize,filesize_approx})j,"
            L"%(progress.{status,downloaded_bytes,total_bytes,total_bytes_estimate,fragment_index,fragment_count})j]",
            L"--no-mtime",
            L"--no-overwrites",
            L"--no-simulate",
            L"--format"});
    request.arguments.push_back(OBrowser::VideoDownloadFormat(qualityHeight, videoService));
    // "after_move" writes the page address as a JSON string once the finished file is in place,
    // which is the form ReadReportedOrigin expects. "--" ends the options, so the address cannot
    // be taken for one.
    Append(request.arguments, {L"--merge-output-format", L"mp4", L"--output", L"incoming.%(ext)s", L"--print-to-file",
                               L"after_move:%(webpage_url)j", L"origin.json", L"--"});
    request.arguments.push_back(videoService ? OBrowser::CanonicalYouTubeVideoUrl(target) : target);

    OBrowser::VideoDownloadProgress progress;
    // Chunks arrive as the process writes them and may end in the middle of a line, so they go to
    // the parser unsplit. The percentage is atomic so that another thread can read it meanwhile.
    request.standardOutput = [&](std::span<const std::uint8_t> chunk)
    {
        progress.Feed(std::string_view(reinterpret_cast<const char*>(chunk.data()), chunk.size()));
        percent.store(progress.Percent());
    };

    using Clock = std::chrono::steady_clock;
    // Empty at first, so the first poll lists the folder at once.
    std::optional<Clock::time_point> lastListing;
    Clock::time_point lastGrowth = Clock::now();
    std::uint64_t lastSum = 0;
    request.isCancelled = [&]
    {
        if (stop.stop_requested())
        {
            return true;
        }
        const Clock::time_point now = Clock::now();
        // A stop request is honoured on each poll, but the folder is listed at most every 500 ms,
        // because polls may come far more often.
        if (lastListing && now - *lastListing < kSizeWatchInterval)
        {
            return false;
        }
        lastListing = now;
        bool overLimit = false;
        const std::uint64_t sum = FolderBytes(folder, watch.byteLimit, overLimit);
        if (overLimit)
        {
            return true;
        }
        // Any change counts as activity, a smaller sum too, since yt-dlp deletes its parts after
        // merging them.
        if (sum != lastSum)
        {
            lastSum = sum;
            lastGrowth = now;
            return false;
        }
        // Ends a run whose folder has kept the same size for the whole stall limit.
        return now - lastGrowth >= watch.stallLimit;
    };

    const Platform::Process::ProcessRunResult run = Platform::Process::Run(request);
    // The stop is checked again, so a request that arrived just as the process finished still
    // discards the result.
    if (run.status != Platform::Process::ProcessRunStatus::Completed || run.exitCode != 0 || stop.stop_requested())
    {
        return {};
    }
    if (!ReportedOriginMatches(target, ReadReportedOrigin(folder)))
    {
        return {};
    }
    return PickDownloadedFile(folder);
}

} // namespace Detail

fs::path FetchPageVideo(const std::wstring& target, const fs::path& folder, std::int32_t qualityHeight,
                        std::stop_token stop, std::atomic<std::int32_t>& percent)
{
    return Detail::FetchPageVideo(target, folder, qualityHeight, std::move(stop), percent, {});
}

std::vector<std::int32_t> DiscoverVideoQualities(const std::wstring& address, std::stop_token stop)
{
    Platform::Process::ProcessRunRequest request;
    if (!ConfigurePageExtractor(request, address))
    {
        return {};
    }
    // Nothing is downloaded in this run, so the tool's own folder will do.
    request.workingDirectory = request.executable.parent_path();
    request.timeoutMilliseconds = kDiscoveryTimeoutMilliseconds;
    Append(request.arguments, {L"--simulate", L"--quiet", L"--retries", L"0", L"--print",
                               L"%(formats.:.{height,vcodec,has_drm})j", L"--"});
    request.arguments.push_back(address);
    std::string output;
    request.standardOutput = [&](std::span<const std::uint8_t> chunk)
    {
        // Keeps at most one byte more than the cap: 262,145 bytes show that the output was too
        // long, and everything after that is dropped. `room` then reaches 0 and cannot wrap.
        const std::size_t room = kQualityOutputBytes + 1 - output.size();
        output.append(reinterpret_cast<const char*>(chunk.data()), std::min(room, chunk.size()));
    };
    request.isCancelled = [&] { return stop.stop_requested(); };
    const Platform::Process::ProcessRunResult run = Platform::Process::Run(request);
    // Output over the cap was cut off, so it is refused rather than parsed in part.
    if (run.status != Platform::Process::ProcessRunStatus::Completed || run.exitCode != 0 ||
        output.size() > kQualityOutputBytes || stop.stop_requested())
    {
        return {};
    }
    return OBrowser::VideoQualityHeights(output);
}

VideoDownloadDirectory::~VideoDownloadDirectory()
{
    if (!path_.empty())
    {
        // The error code keeps a failed removal from throwing out of the destructor.
        std::error_code error;
        fs::remove_all(path_, error);
    }
}

// Meant to be called repeatedly: each call collects a finished discovery or starts one, and
// returns at once while one is still running, so the caller never waits for the network.
void OBrowserSession::UpdateVideoQualities()
{
    ContentMenu* menu = contentMenu && contentMenu->origin == L"pageVideo" ? &*contentMenu : nullptr;
    if (qualityDiscovery.joinable())
    {
        const bool sameMenu = menu != nullptr && menu->menuId == qualityMenuId;
        if (!sameMenu)
        {
            // The menu was closed or replaced; the thread is asked to stop, and its result will be
            // dropped.
            qualityDiscovery.request_stop();
        }
        if (qualityHeights.valid() && qualityHeights.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        {
            return;
        }
        if (sameMenu && qualityHeights.valid())
        {
            menu->qualities = qualityHeights.get();
            menu->qualitiesReady = true;
        }
        // The result is already set by now and setting it is the thread's last step, so the join
        // is short. The code below can then start a discovery for a new menu in the same call.
        qualityDiscovery.join();
        qualityHeights = {};
    }
    if (menu == nullptr || menu->qualitiesReady)
    {
        return;
    }
    try
    {
        auto heights = std::make_shared<std::promise<std::vector<std::int32_t>>>();
        qualityHeights = heights->get_future().share();
        qualityMenuId = menu->menuId;
        // The thread gets its own copy of the target and shares the promise, and it never touches
        // the menu, which may be gone before it ends.
        qualityDiscovery = std::jthread(
            [heights, target = menu->target](std::stop_token stop)
            {
                std::vector<std::int32_t> found;
                // An exception leaving the thread would end the program, so it becomes an empty
                // list and the promise is still fulfilled.
                try
                {
                    found = DiscoverVideoQualities(target, stop);
                }
                catch (...)
                {
                    found.clear();
                }
                heights->set_value(std::move(found));
            });
    }
    catch (...)
    {
        // If the thread cannot be started, the menu is marked ready without heights, so later
        // calls do not try again.
        qualityHeights = {};
        menu->qualities.clear();
        menu->qualitiesReady = true;
    }
}

} // namespace Orvex::Native::Runtime
