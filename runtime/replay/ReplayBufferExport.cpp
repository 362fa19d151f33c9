#include "runtime/graphics/GraphicsSession.h"
#include "runtime/replay/ReplayBufferSession.h"

namespace Orvex::Native::Replay
{

ReplayExportResult ReplayBufferSession::ExportReplay(ReplayExportRequest request) const
{
    ReplayExportServices services;
    std::function<std::optional<std::filesystem::path>()> location;
    {
        std::lock_guard lock(mutex_);
        location = sessionConfig_.mediaRuntimeLocation;
        services.graphics = sessionConfig_.graphics;
    }
    if (location)
    {
        services.ffmpegFolder = location();
    }
    Graphics::GraphicsSession* graphics = services.graphics;
    services.gpuContext = [graphics]
    { return graphics != nullptr ? graphics->AcquireNativeGpuContext() : Core::GpuContextLease{}; };
    // The export reads only the request and the folder it names; it runs without the
    // session's lock.
    return RunReplayExport(std::move(request), services);
}

} // namespace Orvex::Native::Replay
