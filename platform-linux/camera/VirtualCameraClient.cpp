/*
 * Talks to the camera daemon over one local IPC connection. A receive thread reads each message,
 * passes scheduled output notices straight to the handler and queues replies under `mutex_`.
 * Request sends on the caller's thread and sleeps until a reply or the end of the connection is
 * signalled; SendFrame sends without waiting for an answer. Once the receive loop breaks off,
 * `closed_` stays set and the client cannot be reused.
 */
#include "platform-linux/camera/VirtualCameraClient.h"

#include "platform-linux/camera/VirtualCameraIdentity.h"

#include <chrono>
#include <vector>

namespace Orvex::Platform::Camera
{

namespace Ipc = Orvex::Platform::Foundation;

std::unique_ptr<VirtualCameraClient> VirtualCameraClient::Connect(std::int64_t timeoutMilliseconds,
                                                                  std::uint32_t& nativeError,
                                                                  ScheduledOutputHandler onScheduledOutput)
{
    nativeError = 0;
    Ipc::LocalIpcConnectionHandle handle = Ipc::InvalidLocalIpcHandle;
    const auto connected = Ipc::ConnectLocalIpc(VirtualCameraServiceName(), timeoutMilliseconds, handle);
    if (!connected.succeeded)
    {
        nativeError = connected.nativeError;
        return nullptr;
    }
    // The handshake completes here, so a listener that never answers fails the connect.
    std::int32_t peer = 0;
    if (const auto queried = Ipc::QueryLocalIpcPeerProcessId(handle, peer); !queried.succeeded)
    {
        nativeError = queried.nativeError;
        // No client owns the handle yet, so it has to be closed here.
        Ipc::CloseLocalIpcConnection(handle);
        return nullptr;
    }
    std::unique_ptr<VirtualCameraClient> client(new VirtualCameraClient());
    client->handle_ = handle;
    client->onScheduledOutput_ = std::move(onScheduledOutput);
    // Started last, because the loop reads `handle_` and `onScheduledOutput_` without a lock. The
    // raw pointer stays valid because the destructor joins the thread.
    client->receiver_ = std::thread([raw = client.get()] { raw->ReceiveLoop(); });
    return client;
}

VirtualCameraClient::~VirtualCameraClient()
{
    // The order matters: the shutdown makes the blocked receive fail, the join waits for the loop
    // to end, and only then is the handle closed, so the thread never uses a closed one. The
    // handler must not destroy the client, since the thread would then join itself.
    Ipc::ShutdownLocalIpc(handle_);
    if (receiver_.joinable())
    {
        receiver_.join();
    }
    Ipc::CloseLocalIpcConnection(handle_);
}

void VirtualCameraClient::ReceiveLoop()
{
    std::vector<std::uint8_t> buffer(Ipc::LocalIpcMaxPayload);
    for (;;)
    {
        const auto received = Ipc::ReceiveLocalIpc(handle_, buffer);
        if (!received.succeeded)
        {
            break;
        }
        const std::span<const std::uint8_t> bytes(buffer.data(), received.transferredBytes);
        const auto type = PeekCameraMessageType(bytes);
        if (type == CameraMessageType::ScheduledOutput)
        {
            CameraScheduledOutput notice;
            if (DecodeCameraScheduledOutput(bytes, notice) && onScheduledOutput_)
            {
                // Runs without `mutex_`, so the handler may call Closed. It must not call Request:
                // the reply could not be read until the handler returns.
                onScheduledOutput_(notice);
            }
            continue;
        }
        CameraReply reply;
        if (type != CameraMessageType::Reply || !DecodeCameraReply(bytes, reply))
        {
            // A daemon speaking something else is no daemon of ours.
            break;
        }
        std::lock_guard lock(mutex_);
        replies_.push_back(std::move(reply));
        changed_.notify_all();
    }
    // Set under the lock and then signalled, so a waiting Request wakes at once instead of sitting
    // out its timeout.
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
}

bool VirtualCameraClient::Request(const CameraRequest& request, CameraReply& reply, std::int64_t timeoutMilliseconds)
{
    // Held from sending until the reply is taken. Replies are paired with requests by order alone,
    // so only one may be outstanding.
    std::lock_guard serial(requestMutex_);
    const auto bytes = EncodeCameraRequest(request);
    if (!Ipc::SendLocalIpc(handle_, bytes).succeeded)
    {
        return false;
    }
    std::unique_lock lock(mutex_);
    // The queue decides, not `closed_`: a reply that arrived just before the connection ended is
    // still delivered.
    if (!changed_.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                           [&] { return !replies_.empty() || closed_; }) ||
        replies_.empty())
    {
        // A reply that comes late would answer the next request: the connection ends.
        Ipc::ShutdownLocalIpc(handle_);
        return false;
    }
    reply = std::move(replies_.front());
    replies_.pop_front();
    // A reply to another type of request gives false, although `reply` has already been
    // overwritten.
    return reply.request == request.type;
}

bool VirtualCameraClient::SendFrame(const CameraFrame& frame, int descriptor)
{
    auto message = frame;
    // Derived from the argument, whatever the caller's frame says, so the message and the attached
    // handle agree: -1 gives false, while 0 is a valid descriptor.
    message.carriesDescriptor = descriptor >= 0;
    const auto bytes = EncodeCameraFrame(message);
    if (descriptor >= 0)
    {
        const Ipc::LocalIpcNativeHandle handles[] = {descriptor};
        return Ipc::SendLocalIpcWithNativeHandles(handle_, bytes, handles).succeeded;
    }
    return Ipc::SendLocalIpc(handle_, bytes).succeeded;
}

bool VirtualCameraClient::Closed() const
{
    std::lock_guard lock(mutex_);
    return closed_;
}

} // namespace Orvex::Platform::Camera
