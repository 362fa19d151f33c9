#pragma once

#include "camera/src/CameraFormats.h"
#include "camera/src/V4l2Device.h"

#include "foundation/io/FileDescriptor.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Native::Camera
{

class NativeCameraSession;

// What the capture thread reaches the session through: a session pointer that is
// null while capture is stopped, so a frame that arrives late finds no session.
struct CameraCallbackGate
{
    std::mutex mutex;
    NativeCameraSession* session = nullptr;
};

// The object behind a session handle: one V4L2 capture node, memory-mapped buffers
// and one thread that polls the node and hands every frame to the request's
// callbacks, straight from the mapped buffer.
class NativeCameraSession
{
public:
    NativeCameraSession() noexcept;
    ~NativeCameraSession();
    NativeCameraSession(const NativeCameraSession&) = delete;
    NativeCameraSession& operator=(const NativeCameraSession&) = delete;

    // Library result codes.
    int Open(const char16_t* uniqueId, const OrvexCameraNativeRequest& request);
    int Start();
    int Stop();
    int Close();
    // False (record untouched) when the session is not open.
    bool Diagnostics(OrvexCameraNativeSessionDiagnostics& record);
    bool ActiveFormat(OrvexCameraNativeCapability& format);
    void SetGpuFrameCallback(OrvexCameraNativeGpuFrameCallback callback, void* userData);

    // The handle's owner holds one reference; the capture thread one more while it
    // is inside the session with a frame.
    std::atomic<std::int32_t> references{1};

private:
    struct MappedBuffer
    {
        void* address = nullptr;
        std::size_t length = 0;
    };

    int OpenLocked(const char16_t* uniqueId, const OrvexCameraNativeRequest& request);
    int StopLocked();
    int CloseLocked();
    int BeginStreaming();
    void EndStreaming() noexcept;
    void CaptureLoop(std::shared_ptr<CameraCallbackGate> gate, int wakeDescriptor);
    void Deliver(CameraCallbackGate& gate, const v4l2_buffer& buffer);
    void HandleSample(const v4l2_buffer& buffer);
    void RecordDroppedFrame();
    void FillDiagnosticsLocked(OrvexCameraNativeSessionDiagnostics& record) const;
    void LeaveCallbackLocked();

    // Serialises open, start, stop and close; never taken by the capture thread.
    std::mutex operationMutex_;

    // Guards everything below it.
    mutable std::mutex mutex_;
    std::condition_variable callbackLeft_;

    std::shared_ptr<V4l2Backend> backend_;
    std::unique_ptr<V4l2Device> device_;
    std::vector<MappedBuffer> buffers_;
    std::shared_ptr<CameraCallbackGate> gate_;
    std::thread captureThread_;
    Platform::Foundation::UniqueFd wake_;
    bool captureEnded_ = false;
    bool deviceLost_ = false;

    OrvexCameraNativeGpuFrameCallback gpuFrameCallback_ = nullptr;
    void* gpuFrameUserData_ = nullptr;
    OrvexCameraNativeExternalCpuFrameCallback cpuFrameCallback_ = nullptr;
    void* cpuFrameUserData_ = nullptr;
    OrvexCameraNativeCompressedFrameCallback compressedFrameCallback_ = nullptr;
    void* compressedFrameUserData_ = nullptr;
    OrvexCameraNativeAudioCallback audioCallback_ = nullptr;
    void* audioUserData_ = nullptr;

    std::int32_t maxDimension_ = 0;
    bool keepLateFrames_ = false;
    OrvexGpuDeviceIdentity identity_{};
    OrvexCameraNativeCapability activeFormat_{};
    std::uint32_t outputFourCc_ = 0;
    // What the device delivers: the format it answered.
    v4l2_pix_format stream_{};
    OrvexCameraNativeVideoMetadata streamMetadata_{};
    std::uint64_t openTimeNs_ = 0;

    std::uint64_t callbacksInFlight_ = 0;
    std::uint64_t startGeneration_ = 1;
    std::uint64_t stopTimeouts_ = 0;
    std::uint64_t frameSequence_ = 0;
    std::uint64_t framesReceived_ = 0;
    std::uint64_t framesDelivered_ = 0;
    std::uint64_t framesDropped_ = 0;
    std::uint64_t callbackInvocations_ = 0;
    std::uint64_t audioBlocksDelivered_ = 0;
    std::uint64_t audioBlocksDropped_ = 0;
    double lastPresentationSeconds_ = 0.0;
    std::int32_t state_ = ORVEX_CAMERA_STATE_CLOSED;
    std::int32_t lastError_ = 0;
    bool open_ = false;
    bool running_ = false;
};

// Colour description of a format the device answered.
OrvexCameraNativeVideoMetadata ReadVideoMetadata(const v4l2_pix_format& format) noexcept;

} // namespace Orvex::Native::Camera
