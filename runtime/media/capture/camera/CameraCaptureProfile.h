#pragma once

#include "orvex/camera/camera.h"
#include "runtime/av/GpuContextLease.h"
#include "runtime/media/capture/camera/CameraSourceSettings.h"

#include <memory>
#include <string>

// What one camera source asks of its camera, and how the asks of several sources of
// one camera fold into the one request its shared session is opened with.
namespace Orvex::Native::Media::Capture::Camera
{

// A value: every copy shares the lease's two owners, which keep the GPU device alive
// while a profile refers to it.
struct CameraCaptureProfile
{
    // The settings' device id without surrounding white space.
    std::wstring deviceId;
    // The key under which sources share one camera.
    std::wstring matchKey;
    OrvexCameraNativeRequest request{};
    OrvexNativeGpuContext gpuContext{};
    std::shared_ptr<void> gpuContextOwner;
    std::shared_ptr<void> gpuContextKeepAlive;
};

// Size and rate are asked for only in Custom mode; the request's callback slots stay
// empty until a session is opened.
CameraCaptureProfile BuildCaptureProfile(const CameraSourceSettings& settings, Core::GpuContextLease lease);

// Whether a running session's active format gives what `profile` asks: the asked size
// and format, and a frame interval within 0.1 % of the asked rate.
bool ActiveFormatSatisfiesProfile(const OrvexCameraNativeCapability& active, const CameraCaptureProfile& profile);

// Folds `other` into `merged`: false at the first conflict (another camera or GPU
// device, or another size, format, rate or buffering where both ask for one), after
// which `merged` is partly folded and must be discarded.
bool MergeCaptureProfile(CameraCaptureProfile& merged, const CameraCaptureProfile& other);

} // namespace Orvex::Native::Media::Capture::Camera
