#pragma once

#include "orvex/runtime/media_records.h"
#include "platform-linux/camera/VirtualCameraProtocol.h"
#include "runtime/av/GpuContextLease.h"
#include "runtime/output/OutputVideoFrameCapture.h"
#include "runtime/virtualcamera/VirtualCameraResult.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// The publisher of one virtual camera slot: it finds the slot's device in the camera
// extension daemon, adopts the format the camera's clients negotiated, and on a worker
// thread of its own asks a frame source for GPU frames of that size and hands their
// memfd surfaces to the daemon without copying them.
namespace Orvex::Native::Runtime::VirtualCamera
{

struct VirtualCameraFrameRequest
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Always 8-bit BGRA.
    OrvexRuntimePixelFormat pixelFormat = 1;
};

inline constexpr std::uint32_t kVirtualCameraStopped = 0;
inline constexpr std::uint32_t kVirtualCameraStarting = 1;
inline constexpr std::uint32_t kVirtualCameraPublishing = 2;
inline constexpr std::uint32_t kVirtualCameraStopping = 3;
inline constexpr std::uint32_t kVirtualCameraFailed = 4;

struct VirtualCameraPublisherSnapshot
{
    std::uint32_t slot = 1;
    std::wstring name;
    std::wstring layoutId;
    std::wstring layoutName;
    std::uint32_t state = kVirtualCameraStopped;
    // The last state outside Starting and Stopping.
    std::uint32_t settledState = kVirtualCameraStopped;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint32_t rowBytes = 4;
    std::uint32_t frameRate = 30;
    // Filled only in copies made by Snapshot.
    std::uint64_t framesPublished = 0;
    std::uint64_t bytesPublished = 0;
    std::wstring stateText;
    std::wstring errorText;
};

struct VirtualCameraPublisherConfig
{
    // Told of every state change (true only from PublishState), under the publisher's
    // lock: it must not call back into the publisher.
    std::function<void(const VirtualCameraPublisherSnapshot&, bool)> stateCallback;
    std::wstring layoutId;
    std::wstring layoutName;
    std::uint32_t slot = 1;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t frameRateNumerator = 30;
    std::uint32_t frameRateDenominator = 1;
    std::function<Output::OutputVideoFrameCapture(const VirtualCameraFrameRequest&)> frameSource;
    // The renderer's GPU device, for a publisher that must touch frames on it; memfd
    // frames are handed on by their surfaces, so the publisher here never asks.
    std::function<Core::GpuContextLease()> gpuContextProvider;
    // The camera extension program, started when the daemon is not there (the
    // payload root's "orvex-camera-extension"); empty starts nothing.
    std::filesystem::path extensionProgram;
};

// The whole frames per second a client's rate gives: rounded half away from zero;
// 0 when it is not finite or outside 1..120.
std::uint32_t NegotiatedVirtualCameraFrameRate(double framesPerSecond) noexcept;

struct VirtualCameraClientFormat
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Whole frames per second, 1..120.
    std::uint32_t frameRate = 0;
};

// The picture a camera client chose on the output stream: the table size of its format
// index and its rate rounded to whole frames. An index outside the table, a size above
// 7680 or a rate outside 1..120 per second gives Unsupported "Virtual camera does not
// support this video format." and leaves `format` alone.
VirtualCameraResult ReadVirtualCameraClientFormat(const Orvex::Platform::Camera::CameraStreamProperties& properties,
                                                  VirtualCameraClientFormat& format);

// Waits for a frame's GPU work: kind 0 and 5 are done; kind 4 waits for the surface's
// publication counter (the memfd surface named by the handle) to reach the value, in
// slices of 100 ms that give up early when `stopRequested` returns true, at most
// `timeoutNanoseconds` in all. False on time-out, stop or an unknown kind.
bool WaitForVirtualCameraGpuFrame(const Output::OutputVideoFrameCapture& capture, std::uint64_t timeoutNanoseconds,
                                  const std::function<bool()>& stopRequested);

class VirtualCameraPublisherSession
{
public:
    explicit VirtualCameraPublisherSession(VirtualCameraPublisherConfig config);
    ~VirtualCameraPublisherSession();
    VirtualCameraPublisherSession(const VirtualCameraPublisherSession&) = delete;
    VirtualCameraPublisherSession& operator=(const VirtualCameraPublisherSession&) = delete;

    VirtualCameraResult Start();
    // Always joins the worker; always Ok.
    VirtualCameraResult Stop(std::uint32_t timeoutMilliseconds);
    void PublishState();
    VirtualCameraPublisherSnapshot Snapshot() const;
    bool IsRunning() const noexcept;

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace Orvex::Native::Runtime::VirtualCamera
