#pragma once

#include "browser-common/BrowserIpcProtocol.h"
#include "foundation/network/LocalIpc.h"
#include "orvex/runtime/media_records.h"
#include "runtime/av/RuntimeAudioSink.h"
#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/browser/BrowserResult.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Native::Browser
{

using BrowserFrameCallback =
    std::function<OrvexRuntimeQueueAdmission(std::int32_t tab, bool active, const OrvexRuntimeGpuTextureFrameView&)>;
using BrowserAudioCallback =
    std::function<OrvexRuntimeQueueAdmission(std::int32_t tab, bool active, const OrvexRuntimeAudioBlockView&)>;
using BrowserWorkspaceCallback = std::function<void(const std::wstring&)>;

struct BrowserIpcServerStartRequest
{
    std::wstring sourceId;
    // Not owned; must outlive the run. Frames go here when no frame callback is set.
    Runtime::Av::IRuntimeVideoSink* videoSink = nullptr;
    // Not owned, may be null. Audio goes here when no audio callback is set.
    Runtime::Av::IRuntimeAudioSink* audioSink = nullptr;
    BrowserFrameCallback frameCallback;
    // Every workspace text, and an empty text when the connection fails or stops.
    BrowserWorkspaceCallback workspaceCallback;
    BrowserAudioCallback audioCallback;
};

struct BrowserNavigationState
{
    bool present = false;
    bool canGoBack = false;
    bool canGoForward = false;
    bool loading = false;
    std::uint32_t zoomPercent = 100;
};

struct BrowserIpcServerSnapshot
{
    std::wstring workspaceJson;
    BrowserNavigationState navigation;
    std::wstring navigationUrl;
    bool listening = false;
    bool connected = false;
    bool ready = false;
    bool failed = false;
    std::uint32_t hostProcessId = 0;
    std::uint32_t hostCapabilities = 0;
    std::uint64_t framesTaken = 0;
    std::uint64_t framesNotTaken = 0;
    std::uint64_t audioBlocksTaken = 0;
    std::uint64_t audioBlocksNotTaken = 0;
    std::uint64_t trustedEvaluations = 0;
    std::uint64_t slidesReady = 0;
    std::wstring lastTrustedEvaluation;
    std::wstring endpoint;
    BrowserResult failure;
};

inline constexpr std::uint32_t kBrowserControlResponseMilliseconds = 5000;
inline constexpr std::uint32_t kBrowserAuthorizationMilliseconds = 5000;

// The runtime's end of one browser IPC connection: the endpoint, the one connection of
// one host page session, its reader thread, one pending command and the first
// failure. The state lock is never held while a sink, a callback or a write runs;
// `Stop` must not be called from a sink or callback.
class BrowserIpcServer
{
public:
    BrowserIpcServer() = default;
    BrowserIpcServer(const BrowserIpcServer&) = delete;
    BrowserIpcServer& operator=(const BrowserIpcServer&) = delete;
    ~BrowserIpcServer();

    BrowserResult Start(BrowserIpcServerStartRequest request);
    BrowserResult AuthorizePeerProcess(std::uint32_t processId);
    BrowserResult WaitForReady(std::uint32_t timeoutMilliseconds);

    BrowserResult SendControl(const BrowserIpcControlPayload& record, std::wstring_view text,
                              std::uint32_t timeoutMilliseconds);
    BrowserResult SendReload(bool bypassCache);
    BrowserResult SendNavigate(std::wstring_view url);
    BrowserResult SendPointer(BrowserIpcControlKind kind, std::int32_t x, std::int32_t y, std::int32_t delta,
                              std::uint32_t flags, std::uint32_t modifiers);
    BrowserResult SendKey(BrowserIpcControlKind kind, std::uint32_t keyCode, std::uint32_t nativeKeyCode,
                          std::uint32_t character, std::uint32_t modifiers);
    BrowserResult SendText(std::wstring_view text, std::uint32_t systemKey, std::uint32_t modifiers);
    BrowserResult SendNavigation(BrowserIpcControlKind kind, std::int32_t value);
    BrowserResult SendWorkspace(std::uint32_t command, std::int32_t argument, std::wstring_view text);
    BrowserResult AttachSession(std::wstring_view argumentsJson);
    BrowserResult SendFocus(bool focused);
    BrowserResult SendResize(std::uint32_t width, std::uint32_t height);
    BrowserResult SendSetFrameRate(std::uint32_t framesPerSecond);
    BrowserResult SendApplyCss(std::wstring_view styleSheet);
    BrowserResult SendDispatchEvent(std::wstring_view name, std::wstring_view detail);
    BrowserResult SendShutdown(std::uint32_t timeoutMilliseconds);

    // `sequence` 0 takes the next value of the command counter.
    BrowserResult WriteMessage(BrowserIpcMessageType type, std::span<const std::uint8_t> payload,
                               std::uint64_t sequence);
    BrowserResult WaitForControlResponse(std::uint64_t sequence, std::uint32_t timeoutMilliseconds);

    std::wstring Endpoint() const;
    // The cursor JSON, an empty text when `lastSerial` is the current one, and the
    // arrow cursor while the host is not ready.
    std::wstring ReadCursor(std::uint64_t lastSerial) const;
    BrowserIpcServerSnapshot Snapshot() const;
    bool ShouldStop() const;
    // Only the first failure counts.
    void RecordFailure(const BrowserResult& failure);
    void Stop();

private:
    void Run();
    bool ProcessMessage(const BrowserIpcMessageHeader& header, std::span<const std::uint8_t> payload,
                        const std::vector<::Orvex::Platform::Foundation::LocalIpcNativeHandle>& handles);
    bool ProcessReady(std::span<const std::uint8_t> payload, std::size_t handleCount);
    bool ProcessStatus(const BrowserIpcMessageHeader& header, std::span<const std::uint8_t> payload,
                       std::size_t handleCount);
    bool ProcessFrame(const BrowserIpcMessageHeader& header, std::span<const std::uint8_t> payload,
                      const std::vector<::Orvex::Platform::Foundation::LocalIpcNativeHandle>& handles);
    bool ProcessAudio(std::span<const std::uint8_t> payload, std::size_t handleCount);
    bool Fail(const BrowserResult& failure);
    bool CanSendLocked() const;
    // Returns once the reader has passed an answer, a failure or a stop, or after a short
    // while.
    void SpinForResponse(std::uint64_t wakeupsSeen) const;

    mutable std::mutex stateMutex_;
    std::mutex writeMutex_;
    std::condition_variable readySignal_;
    std::condition_variable responseSignal_;
    std::condition_variable authorizationSignal_;
    // Counts every notification of responseSignal_, so a caller can watch for one
    // without sleeping.
    std::atomic<std::uint64_t> responseWakeups_{0};
    std::thread reader_;

    ::Orvex::Platform::Foundation::LocalIpcListener listener_;
    ::Orvex::Platform::Foundation::LocalIpcConnectionHandle connection_ =
        ::Orvex::Platform::Foundation::InvalidLocalIpcHandle;

    std::wstring sourceId_;
    Runtime::Av::IRuntimeVideoSink* videoSink_ = nullptr;
    Runtime::Av::IRuntimeAudioSink* audioSink_ = nullptr;
    BrowserFrameCallback frameCallback_;
    BrowserWorkspaceCallback workspaceCallback_;
    BrowserAudioCallback audioCallback_;
    std::wstring endpoint_;

    bool listening_ = false;
    bool connected_ = false;
    bool ready_ = false;
    bool failed_ = false;
    bool stopRequested_ = false;
    std::uint32_t expectedPeer_ = 0;
    std::uint32_t connectedPeer_ = 0;
    std::uint32_t hostProcessId_ = 0;
    std::uint32_t hostCapabilities_ = 0;

    std::uint64_t framesTaken_ = 0;
    std::uint64_t framesNotTaken_ = 0;
    std::uint64_t audioTaken_ = 0;
    std::uint64_t audioNotTaken_ = 0;
    std::uint64_t trustedEvaluations_ = 0;
    std::uint64_t slidesReady_ = 0;

    BrowserNavigationState navigation_;
    std::wstring navigationUrl_;
    std::uint64_t frameGeneration_ = 0;
    std::wstring workspaceJson_;
    std::wstring cursorJson_;
    std::uint64_t cursorSerial_ = 0;
    std::wstring lastTrustedEvaluation_;

    std::uint64_t controlSequence_ = 0;
    std::uint64_t pendingSequence_ = 0;
    bool responseArrived_ = false;
    BrowserResult response_;
    BrowserResult failure_;
};

} // namespace Orvex::Native::Browser
