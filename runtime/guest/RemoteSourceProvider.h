/*
 * Declares a factory that describes, checks and creates sources of one remote kind, and the
 * instance it creates. Caller threads set flags and settings under mutex_, while one worker thread
 * reads them and drives session_. Methods ending in Locked take no lock themselves and expect
 * mutex_ to be held once the worker runs. Destruction goes through PrepareDestroy, which signals
 * the worker, and Destroy, which also joins it.
 */
#pragma once

#include "runtime/guest/RemoteSourceLinks.h"
#include "runtime/guest/RemoteStreamSession.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/sources/ImageProviderSupport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

// Remote cameras, microphones and screens as sources: one factory per kind, and an
// instance whose worker runs remote stream attempts one after another with back-off
// while the source is active and its connection is enabled.
namespace Orvex::Native::Guest
{

Runtime::Providers::SourceProviderCatalogEntry RemoteSourceCatalogEntry(RemoteSourceKind kind);
Runtime::Providers::SourceProviderResult ValidateRemoteSourceSettings(RemoteSourceKind kind,
                                                                      const Runtime::Providers::SourceProviderSettings& settings);

class RemoteSourceProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    RemoteSourceProviderFactory(RemoteStreamConnectionConfig config, RemoteSourceKind kind);
    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    Runtime::Providers::SourceProviderResult
    ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;

private:
    // Kept for the factory's lifetime and copied into each provider.
    RemoteStreamConnectionConfig config_;
    RemoteSourceKind kind_;
};

class RemoteSourceProvider final : public Runtime::Providers::ISourceProviderInstance
{
public:
    RemoteSourceProvider(RemoteStreamConnectionConfig config, RemoteSourceKind kind,
                         const Runtime::Providers::SourceProviderCreateContext& context);
    ~RemoteSourceProvider() override;

    Runtime::Providers::SourceProviderDescriptor DescribeSourceProvider() const override;
    void AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink) override;
    void AttachAudioSink(Runtime::Av::IRuntimeAudioSink& sink) override;
    void DetachSinks() noexcept override;
    Runtime::Providers::SourceProviderHealthSnapshot Health() const override;
    Runtime::Providers::SourceProviderResult Show() override;
    Runtime::Providers::SourceProviderResult Hide() override;
    Runtime::Providers::SourceProviderResult Activate() override;
    Runtime::Providers::SourceProviderResult Deactivate() override;
    Runtime::Providers::SourceProviderResult
    UpdateSettings(const Runtime::Providers::SourceProviderSettings& settings,
                   const Runtime::Providers::SourceProviderRuntimeRenderContext& context) override;
    bool TryGetPlaybackSnapshot(Runtime::Providers::SourceProviderPlaybackSnapshot& out) const override;
    void PublishPlaybackState() const override;
    void PrepareDestroy() noexcept override;
    Runtime::Providers::SourceProviderResult Destroy() override;

    // The wait before the next attempt, in milliseconds (for the source's diagnostics).
    std::uint32_t RetryDelayMilliseconds() const;

private:
    using PlaybackState = Runtime::Providers::SourceProviderPlaybackState;

    PlaybackState PlaybackStateLocked() const;
    bool ConnectionEnabledLocked() const;
    void SetHealthLocked(Runtime::Providers::SourceProviderHealthState state, std::wstring_view key);
    void PublishIfChangedLocked(PlaybackState before) const;
    void StopAttemptLocked();
    void GiveSinksToSessionLocked();
    void WorkerLoop();
    // Takes mutex_ itself, so it must not be called by a thread that holds it.
    void OnRoute(bool connected, OrvexGuestWebRtcIceRoute route);

    RemoteSourceKind kind_;
    // Must stay above identity_, which the constructor builds from its flags.
    Runtime::Providers::SourceProviderCatalogEntry entry_;
    Media::Sources::ProviderIdentity identity_;
    std::wstring sourceId_;

    // Guards the changing members below, though the worker calls session_.Run without it. Mutable
    // because const methods such as Health lock it.
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    Runtime::Providers::SourceProviderSettings settings_;
    // Raised when new settings call for a new attempt. The worker compares it with the value it
    // copied at the start.
    std::uint64_t generation_ = 0;
    RemoteStreamSession session_;
    Runtime::Providers::SourceProviderHealthSnapshot health_;
    // Borrowed, not owned; both pointers are kept until DetachSinks clears them.
    Runtime::Av::IRuntimeVideoSink* videoSink_ = nullptr;
    Runtime::Av::IRuntimeAudioSink* audioSink_ = nullptr;
    // Shared with the running attempt, so the flag lives until the last of the two lets go of it.
    std::shared_ptr<std::atomic<bool>> attemptStop_;
    bool shown_ = false;
    bool active_ = false;
    // Set once and never cleared. destroyed_ follows later, in Destroy, so that the closing steps
    // are not repeated.
    bool destroying_ = false;
    bool destroyed_ = false;
    // The starting value must match kFirstRetryDelay, to which a connection resets it.
    std::chrono::milliseconds retryDelay_{250};
    // Has to be joined before the instance goes, since destroying a std::thread that is still
    // joinable ends the process.
    std::thread worker_;
};

// Registers the Remote Camera, Remote Audio and Remote Screen factories, in that order.
Runtime::Providers::SourceProviderResult
RegisterRemoteSourceProviders(Runtime::Providers::SourceProviderCatalog& catalog,
                              const RemoteStreamConnectionConfig& config);

} // namespace Orvex::Native::Guest
