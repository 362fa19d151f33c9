// The preparation worker of an accepted content import: one thread per transfer that
// fetches a page video when the import names one, checks and probes the file, stores it
// under a fixed name in the transfer's content folder and, for a download-only video,
// saves it into the download folder under the page title. Also the cleanup of content
// folders and the host's side of a cancelled import.
#include "browser-common/OBrowserText.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"
#include "runtime/media/ffmpeg/FfmpegInputOptions.h"
#include "runtime/media/ffmpeg/FfmpegMediaProbe.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/session/obrowser/OBrowserContentImport.h"
#include "runtime/session/obrowser/OBrowserContentPreparationFiles.h"
#include "runtime/session/obrowser/OBrowserPageVideo.h"
#include "runtime/session/obrowser/OBrowserSession.h"

#include <fstream>
#include <stdexcept>
#include <system_error>

namespace Orvex::Native::Runtime
{

namespace
{

namespace fs = std::filesystem;
using Core::ContentImportKind;

// A failure inside the worker; its reason stays internal, the download flag of the
// result decides what the user is told.
[[noreturn]] void Fail(const char* reason)
{
    // The throw ends in the catch-all of the worker lambda, which drops the text and clears ready.
    // The result lives outside that try block, so downloadFailure keeps the value it had when the
    // throw happened.
    throw std::runtime_error(reason);
}

constexpr std::uint32_t kProbeMilliseconds = 5000;

// Probes the source and checks it carries what the import needs.
void CheckMedia(const fs::path& source, ContentImportKind kind, std::int32_t qualityHeight, std::stop_token stop)
{
    fs::path toolsRoot;
    if (Media::ResolveLockedFfmpegToolsRoot(::Orvex::Platform::Foundation::ResolveRuntimePayloadRoot(), toolsRoot)
            .Failed())
    {
        Fail("Media runtime unavailable.");
    }
    Media::FfmpegRuntime runtime(toolsRoot);
    if (runtime.Load().Failed())
    {
        Fail("Media runtime unavailable.");
    }
    Media::FfmpegInputOpenOptions options;
    options.timeoutMilliseconds = kProbeMilliseconds;
    // The token is captured by value and shares its state with the worker's stop source, so a
    // cancelled import can interrupt the probe before the timeout.
    options.shouldInterrupt = [stop] { return stop.stop_requested(); };
    // Limits FFmpeg to local files, so a file that refers to network addresses cannot make the
    // probe open them.
    options.options.push_back({L"protocol_whitelist", L"file", false});
    const Media::MediaProbeResult probe = runtime.ProbeMediaFile(source, options);
    // Unloading comes before the result is judged, so the failures below are thrown with the
    // runtime already unloaded.
    runtime.Unload();
    if (probe.result.Failed() || probe.streams.empty())
    {
        Fail("Unsupported imported media.");
    }
    // One fitting stream is enough. Audio needs an audio stream of whatever format; other kinds
    // need a video stream with both sides from 1 to 16384. A qualityHeight of 0 accepts each
    // height in that range, otherwise the match is exact: with 720, a 1280x720 stream fits and a
    // 1280x718 one does not.
    bool fitting = false;
    for (const Media::CodecStreamDescriptor& stream : probe.streams)
    {
        if (kind == ContentImportKind::Audio)
        {
            fitting = fitting || stream.streamKind == Media::MediaStreamKindAudio;
            continue;
        }
        const std::uint32_t width = stream.videoFormat.width;
        const std::uint32_t height = stream.videoFormat.height;
        fitting = fitting || (stream.streamKind == Media::MediaStreamKindVideo && width >= 1 && width <= 16384 &&
                              height >= 1 && height <= 16384 &&
                              (qualityHeight == 0 || height == static_cast<std::uint32_t>(qualityHeight)));
    }
    if (!fitting)
    {
        Fail("Unsupported imported media.");
    }
}

// Copies source to staging and compares the bytes written with the size measured earlier, so a
// source that shrank or grew in between fails, as does one that cannot be opened. A failed copy
// leaves the partial staging file in the content folder.
void CopyInChunks(const fs::path& source, const fs::path& staging, std::uintmax_t expected, std::stop_token stop)
{
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(staging, std::ios::binary | std::ios::trunc);
    std::vector<char> chunk(OBrowserContent::kCopyChunkBytes);
    std::uintmax_t written = 0;
    while (in && out && !stop.stop_requested())
    {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        // The last read usually hits the end and sets the fail bit, yet its bytes still count.
        // With chunk size C, a file of 2C + 5 bytes is written as C, C and 5 before the loop
        // condition stops it.
        const std::streamsize read = in.gcount();
        if (read <= 0)
        {
            break;
        }
        out.write(chunk.data(), read);
        written += static_cast<std::uintmax_t>(read);
    }
    out.flush();
    if (written != expected || !out || stop.stop_requested())
    {
        Fail("Imported asset copy failed.");
    }
}

} // namespace

// Starts the worker and returns without waiting; the outcome arrives through transfer.prepared.
// The worker holds references to this session and the transfer, so the transfer must neither move
// nor be destroyed until the worker is joined.
void OBrowserSession::PrepareContentFile(ContentTransfer& transfer)
{
    if (transfer.contentDirectory.empty())
    {
        transfer.contentDirectory = OBrowserContent::ClaimContentDirectory(transfer.downloadFolder);
        if (transfer.contentDirectory.empty())
        {
            CompleteTransfer(transfer, L"failed", L"oBrowser.add.failed");
            return;
        }
    }
    const bool pageVideo = !transfer.menu.target.empty();
    transfer.status = pageVideo ? L"fetchingVideo" : L"preparing";
    if (pageVideo)
    {
        // The discovery would compete with the download for the same pages.
        qualityDiscovery.request_stop();
        // Queued before the thread exists, so Acquire in the worker finds the id already
        // registered. If the thread cannot start, the catch below withdraws it.
        downloadSlots.Enqueue(transfer.id);
    }
    try
    {
        std::promise<PreparedContent> promise;
        transfer.prepared = promise.get_future();
        transfer.worker = std::jthread(
            [this, &transfer, target = transfer.menu.target, promise = std::move(promise)](std::stop_token stop) mutable {
                PreparedContent result;
                try
                {
                    if (target.empty())
                    {
                        PrepareContentOnWorker(transfer, stop, result);
                    }
                    else if (Core::OBrowser::DownloadSlots::Lease lease = downloadSlots.Acquire(transfer.id, stop))
                    {
                        transfer.slotAcquired.store(true, std::memory_order_release);
                        PrepareContentOnWorker(transfer, stop, result);
                    }
                }
                catch (...)
                {
                    // An exception leaving the thread function would end the process, and the
                    // promise below must still be fulfilled.
                    result.ready = false;
                }
                if (transfer.downloadOnly)
                {
                    // Runs after success and failure alike, and before the promise is set, so
                    // whoever sees the result knows the cleanup has been attempted. For such a
                    // transfer result.path points into that folder and should not be relied on.
                    OBrowserContent::CleanContentDirectory(transfer.contentDirectory, {});
                }
                promise.set_value(std::move(result));
            });
    }
    catch (...)
    {
        if (pageVideo)
        {
            downloadSlots.Withdraw(transfer.id);
        }
        // No worker will deliver a result, so the future is dropped before the transfer is
        // completed as failed.
        transfer.prepared = {};
        CompleteTransfer(transfer, L"failed", L"oBrowser.add.failed");
    }
}

// Fetches if needed, checks, stages, then moves the file to its final name. Failures leave by
// exception, and ready is set only after the last step.
void OBrowserSession::PrepareContentOnWorker(ContentTransfer& transfer, std::stop_token stop, PreparedContent& result)
{
    const ContentImportKind kind = transfer.menu.kind;
    fs::path source = transfer.sourcePath;
    std::optional<VideoDownloadDirectory> videoFolder;
    const bool pageVideo = !transfer.menu.target.empty();
    if (pageVideo)
    {
        // Raised for the duration of the fetch, so a throw in this block is reported as a download
        // failure and a later one is not.
        result.downloadFailure = true;
        const fs::path folder = transfer.contentDirectory / L"video-download";
        std::error_code error;
        // create_directory returns false without an error when the folder already exists, so a
        // leftover folder is refused too.
        if (!fs::create_directory(folder, error) || error)
        {
            Fail("Video download could not start.");
        }
        // Held until the end of the method because the fetch works in this folder and the file is
        // moved from there; a throw destroys it as well.
        videoFolder.emplace(folder);
        source = FetchPageVideo(transfer.menu.target, folder, transfer.qualityHeight, stop, transfer.videoPercent);
        if (source.empty())
        {
            Fail("Video download failed.");
        }
        result.downloadFailure = false;
    }

    std::error_code error;
    const std::uintmax_t size = fs::file_size(source, error);
    const std::uintmax_t limit =
        kind == ContentImportKind::Image ? OBrowserContent::kMaxImageSourceBytes : OBrowserContent::kMaxMediaSourceBytes;
    // A separate error code keeps this call from overwriting a file_size error. symlink_status
    // looks at the link itself, whereas file_size follows it.
    std::error_code linkError;
    const bool link = fs::is_symlink(fs::symlink_status(source, linkError));
    if (error || size == 0 || size > limit || link || linkError || stop.stop_requested())
    {
        Fail("Invalid imported asset.");
    }

    // Work goes to this name first, so a partly written file never carries the final media name.
    const fs::path staging = transfer.contentDirectory / L"prepared.part";
    if (kind != ContentImportKind::Image)
    {
        CheckMedia(source, kind, transfer.qualityHeight, stop);
        result.path = transfer.contentDirectory / Core::Paths::FromWideText(L"media" + OBrowserContent::PreparedExtension(Core::Paths::ToWideText(source.filename()), kind));
        // A fetched video is moved into place below, while other sources are copied and stay where
        // they are.
        if (!pageVideo)
        {
            CopyInChunks(source, staging, size, stop);
        }
    }
    else
    {
        std::vector<std::uint8_t> png;
        if (!EncodeContentImage(source, png) || png.empty() || png.size() > OBrowserContent::kMaxEncodedImageBytes ||
            stop.stop_requested())
        {
            Fail("Unsupported imported image.");
        }
        std::ofstream out(staging, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        out.flush();
        if (!out)
        {
            Fail("Imported asset write failed.");
        }
        result.path = transfer.contentDirectory / L"media.png";
    }

    const fs::path& staged = pageVideo ? source : staging;
    // Last stop check before the file gets its final name. The writing streams are closed by now,
    // as their scopes have ended.
    if (stop.stop_requested() ||
        !::Orvex::Platform::Foundation::MovePathAtomically(staged, result.path, false).succeeded)
    {
        Fail("Imported asset commit failed.");
    }

    if (transfer.downloadOnly)
    {
        // Raised again for the save, so failing here counts as a download failure although the
        // media itself was accepted.
        result.downloadFailure = true;
        if (stop.stop_requested() ||
            OBrowserContent::SaveIntoDownloadFolder(result.path, transfer.downloadFolder, transfer.menu.title).empty())
        {
            Fail("Video download could not be saved.");
        }
        result.downloadFailure = false;
    }
    result.ready = true;
    videoFolder.reset();
}

void OBrowserSession::DrainContentCleanup()
{
    // Pairs whose cleanup succeeds are dropped; the others stay queued for the next call.
    std::erase_if(pendingContentCleanup, [](const std::pair<fs::path, fs::path>& pair) {
        return OBrowserContent::CleanContentDirectory(pair.first, pair.second);
    });
}

// The two requests are independent and a job may send both: the first names the import by the
// job's id, the second the browser's download by its own id, where 0 means there is none.
void OBrowserSession::CancelContentNetwork(const ContentJob& job)
{
    if (job.browserDownload)
    {
        Workspace(32, 0, "{\"importId\":" + std::to_string(job.id) + "}");
    }
    if (job.browserDownloadId != 0)
    {
        Workspace(16, 0, "{\"id\":" + std::to_string(job.browserDownloadId) + ",\"cancel\":true}");
    }
}

// Without final this cancels the unfinished transfers and returns at once, keeping the list and
// its workers. With final it blocks until the discovery and the workers have ended, then clears
// the content state.
void OBrowserSession::CancelContent(bool final)
{
    if (final && qualityDiscovery.joinable())
    {
        qualityDiscovery.request_stop();
        qualityDiscovery.join();
    }
    // All transfers are cancelled before the first join below, so their workers can wind down side
    // by side.
    for (ContentTransfer& transfer : contentTransfers)
    {
        if (!transfer.finished)
        {
            CancelTransfer(transfer);
        }
    }
    if (!final)
    {
        return;
    }
    for (ContentTransfer& transfer : contentTransfers)
    {
        // Finished transfers are joined too, since a worker uses its transfer by reference. The
        // join also has to precede the cleanup, or the worker could still be writing into the
        // folder.
        if (transfer.worker.joinable())
        {
            transfer.worker.join();
        }
        if (!transfer.finished)
        {
            // The source is handed to the cleanup only when it came from a browser download;
            // otherwise the path is empty. A failed cleanup is queued for DrainContentCleanup.
            const fs::path secondary = transfer.browserDownload ? transfer.sourcePath : fs::path();
            if (!OBrowserContent::CleanContentDirectory(transfer.contentDirectory, secondary))
            {
                pendingContentCleanup.emplace_back(transfer.contentDirectory, secondary);
            }
        }
    }
    contentTransfers.clear();
    pageVideoReceipts.clear();
    lastTransferId = 0;
    contentMenu.reset();
}

} // namespace Orvex::Native::Runtime
