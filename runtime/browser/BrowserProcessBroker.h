#pragma once

#include "foundation/process/ChildProcess.h"
#include "runtime/browser/BrowserHostLaunchPlan.h"
#include "runtime/browser/BrowserIpcServer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace Orvex::Native::Browser
{

struct BrowserProcessStartRequest
{
    BrowserHostLaunchPlan launchPlan;
    std::wstring sourceId;
    Runtime::Av::IRuntimeVideoSink* videoSink = nullptr;
    Runtime::Av::IRuntimeAudioSink* audioSink = nullptr;
    BrowserFrameCallback frameCallback;
    BrowserWorkspaceCallback workspaceCallback;
    BrowserAudioCallback audioCallback;
    std::int64_t readyTimeoutMilliseconds = 5000;
    // Asked between the steps of a start; true, or a throw, cancels it.
    std::function<bool()> isCancelled;
};

struct BrowserProcessSnapshot
{
    std::wstring workspaceJson;
    BrowserNavigationState navigation;
    std::wstring navigationUrl;
    bool running = false;
    bool connected = false;
    bool ready = false;
    bool failed = false;
    bool stoppedCleanly = false;
    std::uint32_t processId = 0;
    // From the process's own state while it is known: the exit status once it ended.
    std::int32_t liveExitStatus = 0;
    std::uint32_t exitCode = 0;
    std::uint64_t framesTaken = 0;
    std::uint64_t framesNotTaken = 0;
    std::uint64_t audioBlocksTaken = 0;
    std::uint64_t audioBlocksNotTaken = 0;
    std::uint64_t trustedEvaluations = 0;
    std::uint64_t slidesReady = 0;
    std::wstring lastTrustedEvaluation;
    std::filesystem::path executablePath;
    BrowserResult failure;
};

// Gives one browser source a running browser host: it starts the host from its launch
// plan, or attaches a further page session to the host that already runs for the same
// program and profile folder, and stops the process with the last broker that uses
// it. Every start and stop of every broker in the process is serialized by one
// process-wide lock, held through the ready wait. The owner serializes calls on one
// broker.
class BrowserProcessBroker
{
public:
    BrowserProcessBroker() = default;
    BrowserProcessBroker(const BrowserProcessBroker&) = delete;
    BrowserProcessBroker& operator=(const BrowserProcessBroker&) = delete;
    ~BrowserProcessBroker();

    BrowserResult Start(BrowserProcessStartRequest request);
    BrowserResult Stop(std::int64_t timeoutMilliseconds);
    // Forgets the process without touching the shared registry.
    void ResetProcess();

    BrowserResult Refresh(bool bypassCache);
    BrowserResult Navigate(std::wstring_view url);
    BrowserResult Resize(std::uint32_t width, std::uint32_t height);
    BrowserResult SetFrameRate(std::uint32_t framesPerSecond);
    BrowserResult ApplyCss(std::wstring_view styleSheet);
    BrowserResult DispatchEvent(std::wstring_view name, std::wstring_view detail);
    BrowserResult Pointer(BrowserIpcControlKind kind, std::int32_t x, std::int32_t y, std::int32_t delta,
                          std::uint32_t flags, std::uint32_t modifiers);
    BrowserResult Key(BrowserIpcControlKind kind, std::uint32_t keyCode, std::uint32_t nativeKeyCode,
                      std::uint32_t character, std::uint32_t modifiers);
    BrowserResult Text(std::wstring_view text, std::uint32_t systemKey, std::uint32_t modifiers);
    BrowserResult Focus(bool focused);
    BrowserResult Navigation(BrowserIpcControlKind kind, std::int32_t value);
    BrowserResult Workspace(std::uint32_t command, std::int32_t argument, std::wstring_view text);
    std::wstring ReadCursor(std::uint64_t lastSerial) const;

    BrowserProcessSnapshot Snapshot() const;

private:
    BrowserResult EnsureProcessAvailable(std::wstring_view action) const;
    void Clear();

    std::shared_ptr<::Orvex::Platform::Process::ChildProcess> process_;
    std::wstring engineKey_;
    std::uint64_t leaseId_ = 0;
    std::uint32_t processId_ = 0;
    bool stoppedCleanly_ = false;
    std::uint32_t exitCode_ = 0;
    std::filesystem::path executablePath_;
    // Shared with the registry while a lease is held, so attaching brokers can reach it.
    std::shared_ptr<BrowserIpcServer> server_ = std::make_shared<BrowserIpcServer>();
};

} // namespace Orvex::Native::Browser
