#pragma once

#include "orvex/runtime/media_records.h"
#include "runtime/av/GpuContextLease.h"
#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/media/capture/CaptureCatalog.h"
#include "runtime/media/capture/CaptureSettings.h"
#include "runtime/media/providers/SourceProviderResult.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// One video capture of one X11 monitor or window from start until it ends. Frames are
// grabbed by the X server straight into a ring of three shared-memory surfaces and
// handed to the sink as GPU frames the renderer imports without a copy. A session is a
// blocking call on the caller's worker thread.
namespace Orvex::Native::Media::Capture
{

struct PlatformVisualCaptureCallbacks
{
    // The layout's frame interval; 0 when no frame rate is known.
    std::int64_t targetFrameIntervalNanoseconds = 0;
    std::function<bool()> shouldStop;
    std::function<std::uint64_t()> nextFrameSequence;
    std::function<Core::GpuContextLease()> acquireGpuContext;
    std::function<OrvexRuntimeQueueAdmission(const OrvexRuntimeGpuTextureFrameView&,
                                             const Runtime::Av::GpuFrameRegion&)>
        submitGpuFrame;
    std::function<void(const Runtime::Providers::SourceProviderResult&)> reportDegraded;
    std::function<void()> reportRecovered;
    std::function<std::string()> takeSelectionToken;
    std::function<void(std::string, std::shared_ptr<void>)> rememberSelectionToken;
};

// The context capability that says the renderer imports memfd surfaces.
inline constexpr std::uint32_t kGpuContextCapabilitySurfaceImport = 32;

Runtime::Providers::SourceProviderResult
RunPlatformDisplayCaptureSession(const DisplayCaptureSettings& settings, const DisplayTargetDescriptor& target,
                                 const PlatformVisualCaptureCallbacks& callbacks);

Runtime::Providers::SourceProviderResult
RunPlatformWindowCaptureSession(const WindowCaptureSettings& settings, const WindowTargetDescriptor& target,
                                const PlatformVisualCaptureCallbacks& callbacks);

} // namespace Orvex::Native::Media::Capture
