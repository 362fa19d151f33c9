// The screenshot export: the record checked before the runtime handle is resolved,
// then one frame of the feed saved as an image file by the session.

#include "orvex/runtime/displays.h"

#include "foundation/core/Export.h"
#include "runtime/abi/DisplayExports.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysScreenshot.h"

namespace Orvex::Native::Runtime
{

// Turns a host record into a request for the session and hands the session's result back as a
// status. The export compares the record's own size and the nested feed's size before anything
// else, and converts the record only once the handle has resolved.
GraphicsScreenshotExportRequest ToScreenshotExportRequest(const OrvexRuntimeGraphicsScreenshotExportArgs& args)
{
    GraphicsScreenshotExportRequest request;
    request.displayKind = args.displayKind;
    request.feedRecordSize = args.feed.size;
    request.feed = CopyDisplayFeed(args.displayKind, args.feed);
    // A null path leaves the request's path empty instead of failing here, so the session receives
    // an empty path and decides on it.
    if (args.outputPath != nullptr)
    {
        request.outputPath = Abi::FromAbiText(reinterpret_cast<const char16_t*>(args.outputPath));
    }
    request.width = args.width;
    request.height = args.height;
    request.skipRenderStateRefresh = args.skipRenderStateRefresh;
    request.format = args.format;
    return request;
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_graphics_export_screenshot(
    OrvexRuntimeHandle runtime, const OrvexRuntimeGraphicsScreenshotExportArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            // The null test must stay first because both size tests read through args, and the
            // outer size comes before the feed's because it vouches for the layout in which
            // feed.size is found.
            if (args == nullptr || args->size != sizeof(OrvexRuntimeGraphicsScreenshotExportArgs) ||
                args->feed.size != sizeof(OrvexRuntimeDisplayFeedDescriptor))
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Graphics screenshot export arguments did not match the native ABI contract.");
            }
            return WithResolvedRuntime(
                runtime, [&](const std::shared_ptr<ApplicationSession>& session)
                { return ToStatus(session->ExportGraphicsScreenshot(ToScreenshotExportRequest(*args))); });
        });
}
