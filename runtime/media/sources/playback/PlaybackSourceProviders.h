/*
 * Connects the provider catalog to playback: a factory describes a kind, checks its settings and
 * creates an instance, and that instance then takes the host's control calls. Its interface calls
 * and its worker functions meet in one set of fields, with mutex_ for the plain ones and atomics
 * for the stop request, the pending seek and the frame counter. Playback and poster runs have
 * separate worker functions but share the single thread member worker_. Methods ending in Locked
 * expect the caller to hold mutex_ already.
 */
#pragma once

#include "runtime/media/MediaProviderDescriptor.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/sources/ImageProviderSupport.h"
#include "runtime/media/sources/playback/NetworkPlaybackSourceTable.h"
#include "runtime/media/sources/playback/PlaybackClock.h"
#include "runtime/media/sources/playback/PlaybackMetadata.h"
#include "runtime/media/sources/playback/PlaybackSourceSettings.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

// The playback source kinds as running sources: their factories, and the one instance
// behind every kind, which owns the source's settings, status and its worker thread.
namespace Orvex::Native::Media::Sources::Playback
{

// Holds no data, so nothing carries over from one CreateProvider call to the next through the
// factory itself.
class FilePlaybackSourceProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    // Takes the same context as CreateProvider but is const and returns only a result, so settings
    // can be checked without an instance being made.
    Runtime::Providers::SourceProviderResult
    ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;
};

class DynamicMediaPlaybackSourceProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    Runtime::Providers::SourceProviderResult
    ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;
};

class AudioPlaybackSourceProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    Runtime::Providers::SourceProviderResult
    ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;
};

// One network stream kind; holds its own copy of the kind's row.
class NetworkPlaybackSourceProviderFactory final : public Runtime::Providers::ISourceProviderFactory
{
public:
    // Takes the row by value, so the factory keeps no reference to the caller's object; explicit
    // stops a row from turning into a factory by implicit conversion.
    explicit NetworkPlaybackSourceProviderFactory(NetworkPlaybackSourceSpec spec) : spec_(spec) {}
    Runtime::Providers::SourceProviderCatalogEntry DescribeProvider() const override;
    Runtime::Providers::SourceProviderResult
    ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const override;
    std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
    CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context) override;

private:
    NetworkPlaybackSourceSpec spec_;
};

// The file, dynamic media and audio kinds, then every network kind in table order.
Runtime::Providers::SourceProviderResult
RegisterPlaybackSourceProviders(Runtime::Providers::SourceProviderCatalog& catalog);

// `filePath` for a local file, else `networkInputUrl`.
std::filesystem::path ResolvePlaybackInputLocator(const FilePlaybackSourceSettings& settings);

// The mutex, condition variable and atomics make an instance neither copyable nor movable. Its
// address therefore stays the same for its whole life, which code holding a reference to it, such
// as Observation, relies on.
class FilePlaybackSourceProviderInstance final : public Runtime::Providers::ISourceProviderInstance
{
public:
    explicit FilePlaybackSourceProviderInstance(const Runtime::Providers::SourceProviderCreateContext& context);
    // The worker must have been joined by the time the destructor body ends. Destroying a joinable
    // std::thread calls std::terminate, and the members declared after worker_, among them wakeup_
    // and stopRequested_, are destroyed before it, so a thread still running would use dead
    // objects.
    ~FilePlaybackSourceProviderInstance() override;

    Runtime::Providers::SourceProviderDescriptor DescribeSourceProvider() const override;
    void AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink) override;
    void AttachAudioSink(Runtime::Av::IRuntimeAudioSink& sink) override;
    // An exception that leaves this call ends the process, because it is noexcept.
    void DetachSinks() noexcept override;
    Runtime::Providers::SourceProviderHealthSnapshot Health() const override;
    Runtime::Providers::SourceProviderResult Show() override;
    Runtime::Providers::SourceProviderResult Hide() override;
    Runtime::Providers::SourceProviderResult Activate() override;
    Runtime::Providers::SourceProviderResult Deactivate() override;
    Runtime::Providers::SourceProviderResult
    UpdateSettings(const Runtime::Providers::SourceProviderSettings& settings,
                   const Runtime::Providers::SourceProviderRuntimeRenderContext& context) override;
    Runtime::Providers::SourceProviderResult
    ExecuteCommand(const Runtime::Providers::SourceProviderCommand& command) override;
    bool TryGetPlaybackSnapshot(Runtime::Providers::SourceProviderPlaybackSnapshot& out) const override;
    void PublishPlaybackState() const override;
    Runtime::Providers::SourceProviderResult Destroy() override;

    // The label followed by `suffix`: "Audio source", "Dynamic Media source", the
    // network kind's display name, or "Video source".
    std::wstring StatusMessage(std::wstring_view suffix) const;
    bool IsAudioPlaybackSource() const noexcept;
    void PublishPlaybackMetadata(const PlaybackMetadata& metadata);
    // Replaces the wait between reconnection attempts of a network source, given the
    // delay in seconds; a wait that returns false ends the receive loop as a stop does.
    // Set before activation.
    void SetReconnectWaitForTesting(std::function<bool(double delaySeconds)> wait);

private:
    // Publishes the playback state when the guarded operation changed it.
    class Observation
    {
    public:
        // Both callbacks capture the instance by reference, so an Observation must not outlive it.
        // They call Locked methods without taking mutex_ themselves, so the lock has to be held
        // whenever they run; taking it inside them would deadlock a caller that already holds it.
        Observation(const FilePlaybackSourceProviderInstance& instance, bool refresh)
            : observation_([&instance] { return instance.CurrentPlaybackStateLocked(); },
                           [&instance, refresh](Runtime::Providers::SourceProviderPlaybackState state)
                           { instance.PublishPlaybackStateLocked(state, false, refresh); })
        {
        }

    private:
        PlaybackObservation observation_;
    };

    bool IsDynamicMediaSource() const noexcept;
    // The row pointer itself marks the kind, so there is no separate flag to keep in step with it.
    bool IsNetworkSource() const noexcept { return networkSpec_ != nullptr; }
    // Works on the settings passed in, so the question can be put to a new record before it
    // replaces settings_.
    bool WithoutMediaLocked(const FilePlaybackSourceSettings& settings) const noexcept;
    bool HasDynamicImageContentLocked() const;
    Runtime::Providers::SourceProviderPlaybackState CurrentPlaybackStateLocked() const noexcept;
    void SetHealthLocked(Runtime::Providers::SourceProviderHealthState state, std::wstring text);
    void MarkReadySuccessLocked();
    void ResetStartLocked();
    void ResetMediaLocked();
    std::wstring WithoutMediaTextLocked() const;
    Runtime::Providers::SourceProviderResult DestroyedFailure() const;
    Runtime::Providers::SourceProviderResult UnsupportedLivePlaybackControl() const;
    Runtime::Providers::SourceProviderResult ValidateSettingsForProvider(const FilePlaybackSourceSettings& s) const;

    // Under the lock: the answer of a start that ends before any worker runs (a destroyed
    // or hidden source, or one without media, which goes live at once); none when a
    // worker is needed.
    std::optional<Runtime::Providers::SourceProviderResult> StartWithoutWorkerLocked();
    // An earlier worker has to be joined before a new thread is stored in worker_, since assigning
    // to a joinable std::thread calls std::terminate.
    Runtime::Providers::SourceProviderResult StartWorker(std::wstring statusText, bool startPaused);
    // Joining while holding mutex_ would deadlock as soon as the worker needed that lock to
    // finish, and a thread cannot join itself, so a stop belongs on a control thread with the lock
    // released.
    void StopWorker();
    void MarkFailure(const Runtime::Providers::SourceProviderResult& result);
    void MarkFailedLocked(const Runtime::Providers::SourceProviderResult& result);

    // Worker side (PlaybackWorker.cpp).
    void RunWorkerThread() noexcept;
    Runtime::Providers::SourceProviderResult StartPosterWorker();
    // As with RunWorkerThread, noexcept means that a failure has to be caught inside and recorded
    // as state; an exception that got out would end the process.
    void RunPosterWorker() noexcept;
    void RunPosterFrame();
    void RunPlayback();
    void RunNetworkInput();
    void SetNetworkReceiveStatus(std::wstring_view key, std::uint32_t state, const MediaResult* failure);
    bool WaitForNetworkDelay(std::int64_t deadlineNanoseconds);
    void SubmitBlankFrame(std::uint32_t width, std::uint32_t height, const OrvexRuntimeMediaTime& time,
                          const OrvexRuntimeMediaTime& duration);
    bool HeldLocked() const noexcept;
    bool HoldConditionLocked() const noexcept;
    bool WaitWhilePaused(PlaybackClock* clock);
    bool WaitForPlaybackClock(PlaybackClock& clock, double targetSeconds, double speedPercent);
    void RecordPublishedTime(const OrvexRuntimeMediaTime& time);
    void RecordVideoFrameMetadata(std::uint32_t width, std::uint32_t height);
    Runtime::Av::IRuntimeVideoSink* VideoSink() const;
    Runtime::Av::IRuntimeAudioSink* AudioSink() const;
    Runtime::Providers::SourceProviderResult SeekPlaybackToSeconds(double target, std::wstring statusText);
    Core::GpuContextLease DecodeTarget() const;
    void FinishPlayback(std::uint32_t lastWidth, std::uint32_t lastHeight, const OrvexRuntimeMediaTime& lastTime,
                        const OrvexRuntimeMediaTime& lastDuration, std::wstring_view endedSuffix);

    Runtime::Providers::SourceProviderPlaybackState idlePlaybackState_ = Runtime::Providers::kPlaybackReady;
    // Mutable so that const calls such as Health can lock it. It is not recursive: code that
    // already holds it must use the Locked methods and not call anything that locks again.
    mutable std::mutex mutex_;
    ProviderIdentity identity_;
    std::wstring sourceId_;
    std::wstring providerKey_;
    std::uint32_t sourceType_ = 0;
    MediaProviderDescriptor descriptor_;
    // Null for the file, dynamic media and audio kinds. The instance does not own the row, which
    // must outlive it.
    const NetworkPlaybackSourceSpec* networkSpec_ = nullptr;
    Runtime::Providers::SourceProviderSettings providerSettings_;
    Runtime::Providers::ISourceProviderSecretResolver* secretResolver_ = nullptr;
    Runtime::Providers::SourceProviderRuntimeRenderContext renderContext_;
    // An empty std::function throws std::bad_function_call when called, so test it first; the same
    // holds for reconnectWaitForTesting_.
    std::function<Core::GpuContextLease()> decodeTargetFactory_;
    std::function<bool(double)> reconnectWaitForTesting_;
    FilePlaybackSourceSettings settings_;
    std::filesystem::path ffmpegToolsRoot_;
    // Borrowed, like audioSink_: sinks are attached by reference and stay owned by the caller.
    // Both are null until attached, so code that fetches one has to cope with null.
    Runtime::Av::IRuntimeVideoSink* videoSink_ = nullptr;
    Runtime::Av::IRuntimeAudioSink* audioSink_ = nullptr;
    Runtime::Providers::SourceProviderHealthSnapshot health_;
    // 0 created, 1 connecting, 2 ready, 3 running, 4 paused, 6 stopped, 7 failed.
    std::uint32_t providerState_ = 0;
    MediaResult lastResult_;
    std::thread worker_;
    // Change what a waiter tests while holding mutex_, even when it is an atomic such as
    // stopRequested_. A change made without the lock can fall between the waiter's test and its
    // sleep, and the notification is then lost.
    std::condition_variable wakeup_;
    // Atomic so that a running loop can poll it without taking mutex_.
    std::atomic<bool> stopRequested_{false};
    // Starts negative to mean that no seek is waiting. Zero could not serve, since 0.0 is a real
    // request: go back to the start.
    std::atomic<double> pendingSeekSeconds_{-1.0};
    bool presentFrameWhilePaused_ = false;
    bool loopEnabled_ = false;
    // Atomic, so concurrent increments still give distinct numbers without the lock.
    std::atomic<std::uint64_t> nextFrameSequence_{0};
    std::uint32_t videoWidth_ = 0;
    std::uint32_t videoHeight_ = 0;
    double durationSeconds_ = 0.0;
    bool livePauseSupported_ = false;
    bool liveSeekSupported_ = false;
    double startPositionSeconds_ = 0.0;
    double lastPublishedSeconds_ = 0.0;
    bool hasVideo_ = false;
    bool hasAudio_ = false;
    // Needed because startPositionSeconds_ is 0.0 both when unset and when the media really starts
    // at zero.
    bool hasStartPosition_ = false;
    // Separates a published time of 0.0 from no time published yet; lastPublishedSeconds_ alone
    // reads the same in both cases.
    bool hasPublishedTime_ = false;
    bool posterShown_ = false;
    bool posterWorkerRunning_ = false;
    // Worker_ serves poster and playback runs alike, and the thread object cannot tell which one
    // it carries, so the kind is kept here.
    bool workerIsPoster_ = false;
    bool showing_ = false;
    bool running_ = false;
    bool paused_ = false;
    // Destroy is a call on a living object, not the destructor, so later calls can still arrive
    // and are answered by testing this flag. Like the other plain flags it is not atomic and needs
    // mutex_.
    bool destroyed_ = false;
};

} // namespace Orvex::Native::Media::Sources::Playback
