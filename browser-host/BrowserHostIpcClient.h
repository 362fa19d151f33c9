#pragma once

#include "browser-common/BrowserIpcProtocol.h"
#include "browser-host/BrowserHostConfig.h"
#include "foundation/network/LocalIpc.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Orvex::BrowserHost
{

inline constexpr std::int64_t kBrowserHostConnectMilliseconds = 20000;
inline constexpr std::int64_t kFrameAcknowledgementMilliseconds = 2000;
inline constexpr std::size_t kMaxNavigationAddressCharacters = 16384;
inline constexpr std::size_t kMaxStateTextUnits = 524288;
inline constexpr std::uint64_t kMaxAudioBlockSamples = 16777216;

inline constexpr std::wstring_view kCommandChannelInvalidText = L"Browser source command channel is invalid.";
inline constexpr std::wstring_view kCommandInvalidText = L"Browser source command is invalid.";
inline constexpr std::wstring_view kAcknowledgementInvalidText = L"Browser source frame acknowledgment is invalid.";
inline constexpr std::wstring_view kCommandNotSupportedText = L"Browser source command is not supported.";
inline constexpr std::wstring_view kVideoOutputFailedText = L"Browser source video output failed.";

// The host's end of one browser IPC connection (one page session): it connects to the
// runtime and checks that the peer is its parent, writes whole messages under one
// lock, reads commands and frame acknowledgements on a reader thread, and lets one GPU
// frame at a time wait for its acknowledgement. The setters are called on the thread
// that sends frames and take no lock.
class BrowserHostIpcClient
{
public:
    using ControlHandler =
        std::function<void(std::uint64_t sequence, const ::Orvex::Native::Browser::BrowserIpcControlPayload& record,
                           const std::wstring& text)>;
    using DisconnectHandler = std::function<void()>;

    explicit BrowserHostIpcClient(BrowserHostConfig config);
    BrowserHostIpcClient(const BrowserHostIpcClient&) = delete;
    BrowserHostIpcClient& operator=(const BrowserHostIpcClient&) = delete;
    ~BrowserHostIpcClient();

    bool Connect(std::int64_t timeoutMilliseconds);
    // Once per client; handlers run on the reader thread, outside every lock.
    bool StartControlReader(ControlHandler controlHandler, DisconnectHandler disconnectHandler);
    // Must not be called on the reader thread. The connection stays open for writing.
    void StopControlReader();

    const BrowserHostConfig& Config() const noexcept { return config_; }
    std::vector<::Orvex::Native::Browser::BrowserIpcRegion> VisualRegions() const
    {
        std::lock_guard lock(regionsMutex_);
        return visualRegions_;
    }
    void SetViewport(std::uint32_t width, std::uint32_t height);
    void SetFrameRate(std::uint32_t framesPerSecond);
    void SetVisualRegions(std::vector<::Orvex::Native::Browser::BrowserIpcRegion> regions);
    void SetCustomCss(std::wstring styleSheet);

    bool SendReady();
    bool SendStatus(std::int32_t code, std::wstring_view message, std::wstring_view detail, std::uint64_t sequence);
    // Blocks until the runtime acknowledges the frame, the channel closes or the
    // acknowledgement time is up; true only for an acknowledged frame the runtime took
    // or queued.
    bool SendGpuTextureFrame(const OrvexGpuTextureResource& resource,
                             const OrvexGpuSynchronizationPoint& synchronization,
                             std::span<const ::Orvex::Platform::Foundation::LocalIpcNativeHandle> ports,
                             std::uint32_t pixelFormat, std::uint64_t sequence, std::int64_t timestampNanoseconds,
                             std::int64_t durationNanoseconds, std::int32_t browserId, bool isCurrent);
    // One plane per channel; the samples travel interleaved.
    bool SendAudioBlock(std::span<const float* const> planes, std::int64_t frames, std::uint32_t channels,
                        std::uint32_t sampleRate, std::uint32_t speakerLayout, std::uint64_t sequence,
                        std::int64_t timestampNanoseconds, std::uint32_t queueHint, std::uint32_t blockFrames,
                        std::uint32_t timestampOrigin, std::int32_t browserId, bool isCurrent);
    bool SendNavigationState(std::wstring_view address, bool canGoBack, bool canGoForward, bool isLoading,
                             std::int32_t zoomPercent, bool loadCompleted);
    bool SendWorkspaceState(std::wstring_view json);
    bool SendCursorState(std::wstring_view json);

private:
    bool WriteMessage(::Orvex::Native::Browser::BrowserIpcMessageType type, std::span<const std::uint8_t> payload,
                      std::uint64_t sequence,
                      std::span<const ::Orvex::Platform::Foundation::LocalIpcNativeHandle> ports = {});
    bool SendStateText(::Orvex::Native::Browser::BrowserIpcMessageType type, std::wstring_view json);
    void ReadControlLoop();
    // Ends the channel after a protocol violation: one failure status, then the
    // disconnect.
    void FailChannel(std::wstring_view message);
    void NotifyControlDisconnected();

    BrowserHostConfig config_;
    std::vector<::Orvex::Native::Browser::BrowserIpcRegion> visualRegions_;
    ::Orvex::Platform::Foundation::LocalIpcConnectionHandle connection_ =
        ::Orvex::Platform::Foundation::InvalidLocalIpcHandle;

    std::mutex writeMutex_;
    std::mutex readerMutex_;
    std::mutex frameMutex_;
    // The regions are set on the UI thread and read by the frame sender.
    mutable std::mutex regionsMutex_;
    std::condition_variable frameCondition_;
    std::thread readerThread_;
    ControlHandler controlHandler_;
    DisconnectHandler disconnectHandler_;
    bool stopping_ = false;
    bool closed_ = false;
    bool frameAcknowledged_ = false;
    std::uint64_t pendingFrameSequence_ = 0;
    std::uint32_t acknowledgementStatus_ = 0;
};

} // namespace Orvex::BrowserHost
