#pragma once

#include "foundation/network/LocalIpc.h"
#include "platform-linux/camera/VirtualCameraProtocol.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The publisher's end of the camera extension daemon: one connection to the daemon's
// fixed service name, requests answered in order, frames sent with their surface
// descriptors, and the daemon's scheduled output notices handed to a callback on the
// connection's receive thread.
namespace Orvex::Platform::Camera
{

class VirtualCameraClient
{
public:
    using ScheduledOutputHandler = std::function<void(const CameraScheduledOutput&)>;

    // Connects to the daemon of this user; empty (with the local IPC error in
    // `nativeError`) when none listens within the time.
    static std::unique_ptr<VirtualCameraClient> Connect(std::int64_t timeoutMilliseconds, std::uint32_t& nativeError,
                                                        ScheduledOutputHandler onScheduledOutput = {});
    ~VirtualCameraClient();
    VirtualCameraClient(const VirtualCameraClient&) = delete;
    VirtualCameraClient& operator=(const VirtualCameraClient&) = delete;

    // Sends a request and waits for its reply; false when the connection failed or the
    // reply did not come in time.
    bool Request(const CameraRequest& request, CameraReply& reply, std::int64_t timeoutMilliseconds);
    // Sends one frame; `descriptor` (the surface's memfd) goes with it when it is 0 or up.
    bool SendFrame(const CameraFrame& frame, int descriptor);
    // The daemon went away or the connection failed.
    bool Closed() const;

private:
    VirtualCameraClient() = default;
    void ReceiveLoop();

    Orvex::Platform::Foundation::LocalIpcConnectionHandle handle_ = Orvex::Platform::Foundation::InvalidLocalIpcHandle;
    ScheduledOutputHandler onScheduledOutput_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<CameraReply> replies_;
    bool closed_ = false;
    std::mutex requestMutex_;
    std::thread receiver_;
};

} // namespace Orvex::Platform::Camera
