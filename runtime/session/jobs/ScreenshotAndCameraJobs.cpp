// The screenshot job and the camera queries: the screenshot goes through the same
// request the screenshot export builds, the queries through a camera library binding
// of the job's own, so two queries never share (or unload) one another's library.

#include "runtime/session/jobs/ScreenshotAndCameraJobs.h"

#include "runtime/media/capture/camera/CameraNativeRuntime.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/ApplicationSessionDisplaysScreenshot.h"
#include "runtime/session/UiLocalization.h"

#include <atomic>
#include <filesystem>

namespace Orvex::Native::Runtime::Jobs
{
namespace
{

constexpr std::uint32_t kPreviewDisplay = 1;
constexpr std::uint32_t kProgramDisplay = 2;
constexpr std::uint32_t kThumbnailDisplay = 5;

} // namespace

// Translates the request into an export request and returns the session's result unchanged. There
// is no outcome parameter, so that result is all the job reports.
RuntimeResult ExecuteScreenshotJob(ApplicationSession& session, const WorkspaceJobRequest& request)
{
    GraphicsScreenshotExportRequest screenshot;
    // The display is chosen by value with a fallback: 1 gives display 1, 2 gives display 2, and 0
    // or 7 both give the thumbnail display, 5.
    screenshot.displayKind = request.number64 == 1   ? kPreviewDisplay
                             : request.number64 == 2 ? kProgramDisplay
                                                     : kThumbnailDisplay;
    screenshot.feedRecordSize = 136;
    // The feed kind keeps the request's own number, not the display chosen above: a 7 becomes
    // display 5 with feed kind 7.
    screenshot.feed.kind = static_cast<std::uint32_t>(static_cast<std::uint64_t>(request.number64));
    screenshot.feed.layoutId = request.text8;
    screenshot.feed.sceneId = request.text16;
    screenshot.feed.sourceId = request.text24;
    // Called once the display kind and the feed's ids are set, since it is given both.
    ApplyDisplayFeedDefaults(screenshot.displayKind, screenshot.feed);
    // Width and height stay 0: the feed's own size.
    screenshot.format = request.subKind;
    return session.ExportGraphicsScreenshot(screenshot);
}

RuntimeResult ExecuteCameraQueryJob(WorkspaceJobRecord& record, WorkspaceJobOutcome& outcome)
{
    // A reference, not a copy, so each later load sees a cancel that arrives while the query is
    // running.
    const std::atomic<bool>& cancelled = record.progress.cancel_requested;
    // A job cancelled in advance returns before the library path is even resolved.
    if (cancelled.load())
    {
        return RuntimeOk();
    }
    std::filesystem::path library;
    Media::MediaResult result = Media::ResolveCameraNativeRuntimePath({}, library);
    if (result.Succeeded())
    {
        Media::CameraNativeRuntime camera(library);
        // Gives the enumeration a way to notice the cancel during its own work. It captures the
        // flag by reference, so it must not be kept beyond this call.
        const Media::CameraCancelFunction stop = [&cancelled] { return cancelled.load(); };
        if (record.request.kind == static_cast<std::uint32_t>(WorkspaceJobKind::QueryCameraDevices))
        {
            result = camera.EnumerateDevices(outcome.cameraDevices, stop);
        }
        else
        {
            // Any kind other than the device query is taken as a capabilities query, so the caller
            // must pass only the two camera kinds.
            result = camera.EnumerateCapabilities(record.request.text40, outcome.cameraCapabilities, stop);
        }
        camera.Unload();
    }
    // Tested before the failure below, so an enumeration that ends with an error after a cancel
    // still counts as a cancelled job, not a failed one. The lists are cleared because it may have
    // stopped partway.
    if (cancelled.load())
    {
        outcome.cameraDevices.clear();
        outcome.cameraCapabilities.clear();
        return RuntimeOk();
    }
    // Also covers a library path that could not be resolved, in which case no camera object was
    // made. Partial lists are dropped so that a failed query shows no devices or formats.
    if (result.Failed())
    {
        outcome.cameraDevices.clear();
        outcome.cameraCapabilities.clear();
        return MakeResult(static_cast<RuntimeCode>(Media::ToRuntimeStatusCode(result.code)),
                          UiMessage(L"camera.source.workspace_query.failed"));
    }
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime::Jobs
