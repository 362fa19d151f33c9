#pragma once

#include "camera-extension/PlaceholderPicture.h"
#include "foundation/network/LocalIpc.h"
#include "platform-linux/camera/VirtualCameraFormats.h"
#include "platform-linux/camera/VirtualCameraProtocol.h"
#include "platform-linux/gpu/GpuSurface.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <vector>

struct pw_main_loop;
struct pw_loop;
struct pw_context;
struct pw_core;
struct pw_stream;
struct spa_source;

// The camera extension: eight virtual camera devices, each a PipeWire video source
// node that camera clients open, fed by the runtime's publisher over local IPC.
// Everything runs on the PipeWire main loop of the process: the IPC sockets, the
// placeholder timers and the streams' callbacks.
namespace Orvex::CameraExtension
{

class CameraExtension;

struct PublisherConnection
{
    CameraExtension* extension = nullptr;
    Orvex::Platform::Foundation::LocalIpcConnectionHandle handle = Orvex::Platform::Foundation::InvalidLocalIpcHandle;
    spa_source* source = nullptr;
    // Surfaces this publisher sent, by its ids.
    std::map<std::uint32_t, std::shared_ptr<Orvex::Platform::Gpu::Surface>> surfaces;
    bool closing = false;
};

// A publisher frame waiting for the next cycle of the device's node.
struct PendingFrame
{
    PublisherConnection* connection = nullptr;
    std::shared_ptr<Orvex::Platform::Gpu::Surface> surface;
    Orvex::Platform::Camera::CameraFrame frame;
};

class CameraDevice
{
public:
    CameraDevice(CameraExtension& extension, std::uint32_t slot);
    ~CameraDevice();
    CameraDevice(const CameraDevice&) = delete;
    CameraDevice& operator=(const CameraDevice&) = delete;

    // Creates and connects the node; false when PipeWire refuses either.
    bool Connect(pw_core* core, bool& streamsFailed);

    std::uint32_t Slot() const noexcept { return slot_; }
    Orvex::Platform::Camera::CameraStreamProperties Properties(Orvex::Platform::Camera::CameraStreamKind kind) const;
    bool SetProperties(Orvex::Platform::Camera::CameraStreamKind kind, std::optional<std::int64_t> index,
                       std::optional<Orvex::Platform::Camera::CameraTime> duration);
    bool AuthorizeSink(PublisherConnection* connection);
    bool StartSink(PublisherConnection* connection);
    void StopSink(PublisherConnection* connection);
    // A frame from a publisher: forwarded to the next cycle when a client watches,
    // acknowledged at once otherwise.
    void TakeFrame(PublisherConnection* connection, std::shared_ptr<Orvex::Platform::Gpu::Surface> surface,
                   const Orvex::Platform::Camera::CameraFrame& frame);
    // The connection is going away: its pending frame and publisher role end.
    void Forget(PublisherConnection* connection);

    // PipeWire callbacks.
    void OnStateChanged(int state);
    void OnParamChanged(std::uint32_t id, const void* param);
    void OnProcess();
    void OnPlaceholderTick();

private:
    void UpdatePlaceholderTimer();
    bool PreparePlaceholder(std::uint32_t width, std::uint32_t height);
    void Acknowledge(PendingFrame& pending, std::uint64_t hostTime);

    CameraExtension& extension_;
    std::uint32_t slot_;
    pw_stream* stream_ = nullptr;
    struct Hook;
    std::unique_ptr<Hook> hook_;
    Orvex::Platform::Camera::StreamFormatChoice output_;
    Orvex::Platform::Camera::StreamFormatChoice sink_;
    bool formatNegotiated_ = false;
    bool streaming_ = false;
    std::uint32_t sinkPublisherCount_ = 0;
    PublisherConnection* sinkClient_ = nullptr;
    std::optional<PendingFrame> pending_;
    bool placeholderDue_ = false;
    spa_source* placeholderTimer_ = nullptr;
    std::uint64_t placeholderIntervalNs_ = 0;
    BgraPicture placeholder_;
    std::uint32_t placeholderWidth_ = 0;
    std::uint32_t placeholderHeight_ = 0;
    bool placeholderFailed_ = false;
};

class CameraExtension
{
public:
    explicit CameraExtension(std::filesystem::path placeholderPath);
    ~CameraExtension();

    // 0: run; 1: the service name is taken (another daemon runs); 2: initialization
    // failed (already logged).
    int Initialize();
    int Run();
    void Quit();

    pw_loop* Loop() const noexcept;
    const std::filesystem::path& PlaceholderPath() const noexcept { return placeholderPath_; }
    // The decoded placeholder file, read once.
    const BgraPicture* PlaceholderSource();
    void SendScheduledOutput(PublisherConnection* connection, const Orvex::Platform::Camera::CameraScheduledOutput&);

    void OnListenerReadable();
    void OnConnectionReadable(PublisherConnection* connection);

private:
    void AcceptPending();
    void Close(PublisherConnection* connection);
    void Handle(PublisherConnection* connection, std::span<const std::uint8_t> bytes,
                Orvex::Platform::Foundation::LocalIpcNativeHandle descriptor);
    Orvex::Platform::Camera::CameraReply Answer(PublisherConnection* connection,
                                                const Orvex::Platform::Camera::CameraRequest& request);
    CameraDevice* Device(std::uint32_t slot);

    std::filesystem::path placeholderPath_;
    std::optional<BgraPicture> placeholderSource_;
    bool placeholderSourceRead_ = false;
    pw_main_loop* mainLoop_ = nullptr;
    pw_context* context_ = nullptr;
    pw_core* core_ = nullptr;
    struct CoreHook;
    std::unique_ptr<CoreHook> coreHook_;
    Orvex::Platform::Foundation::LocalIpcListener listener_;
    spa_source* listenerSource_ = nullptr;
    spa_source* pendingTimer_ = nullptr;
    std::vector<std::unique_ptr<CameraDevice>> devices_;
    std::vector<std::unique_ptr<PublisherConnection>> connections_;
    std::vector<std::uint8_t> receiveBuffer_;
    int exitStatus_ = 0;
};

} // namespace Orvex::CameraExtension
