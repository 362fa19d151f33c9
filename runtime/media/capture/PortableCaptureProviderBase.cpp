/*
 * Runs a capture on a worker thread of its own and ties it to the provider calls, the sinks and
 * the health record. Show configures the target, Activate starts the worker, and StopWorker, which
 * Hide, Deactivate, Destroy and the restart in UpdateSettings go through, asks it to end and joins
 * it. The worker runs CaptureLoop, whose sessions reach the sinks and the health through the
 * callbacks made here. stateMutex_ guards settings, sinks and health, threadMutex_ the thread
 * object, and workerMutex_ and stopMutex_ the two flags that are waited on. StopWorker must be
 * called without stateMutex_, because the worker needs that mutex to finish.
 */
#include "runtime/media/capture/PortableCaptureProviderBase.h"

#include "runtime/graphics/BorrowedFrameImporter.h"
#include "runtime/media/capture/SharedAudioCapture.h"

#include <cmath>
#include <cstring>
#include <system_error>

namespace Orvex::Native::Media::Capture
{

using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderResult;
using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

namespace
{

constexpr std::uint32_t kReselectTargetCommand = 142;
constexpr std::uint32_t kReselectableMethodFlag = 4;
constexpr std::uint32_t kDisplayCaptureSourceType = 3;
constexpr std::uint32_t kWindowCaptureSourceType = 4;
constexpr std::wstring_view kSettingsUpdatedKey = L"status.34e42e74f7e120cb";

// Nanoseconds per frame, rounded down: 60/1 gives 16,666,666 and 60000/1001 gives 16,683,333. Zero
// is kept to mean "no rate", so a rate too fast for one nanosecond yields 1 instead. The product
// cannot overflow, since the largest 32-bit denominator times 1,000,000,000 is about 4.3e18, below
// the signed 64-bit limit.
std::int64_t IntervalOf(std::uint32_t numerator, std::uint32_t denominator)
{
    if (numerator == 0 || denominator == 0)
    {
        return 0;
    }
    const std::int64_t interval = static_cast<std::int64_t>(denominator) * 1'000'000'000 / numerator;
    return interval == 0 ? 1 : interval;
}

// Keys whose change does not restart a running capture. They are left out of both the count and
// the comparison in CaptureSettingsEquivalent, so they may differ, or exist on one side only.
bool IgnoredByRestartRule(const std::wstring& key)
{
    return key == L"geometry.videoWidth" || key == L"geometry.videoHeight" || key.starts_with(L"audio.") ||
           key.starts_with(L"behavior.");
}

// Compares only the field that the kind selects; what the other fields hold does not matter. Kinds
// above 6 count as different even from themselves, so such a setting leads to a reconfiguration,
// and so does a Double that is NaN.
bool SameValue(const SourceProviderSetting& a, const SourceProviderSetting& b)
{
    if (a.kind != b.kind || static_cast<std::uint32_t>(a.kind) > 6)
    {
        return false;
    }
    switch (a.kind)
    {
    case SourceProviderSettingKind::None:
        return true;
    case SourceProviderSettingKind::Boolean:
        return a.boolValue == b.boolValue;
    case SourceProviderSettingKind::Int64:
        return a.intValue == b.intValue;
    case SourceProviderSettingKind::Double:
        return a.doubleValue == b.doubleValue;
    case SourceProviderSettingKind::Text:
    case SourceProviderSettingKind::Path:
        return a.textValue == b.textValue;
    case SourceProviderSettingKind::Color:
        return a.colorValue == b.colorValue;
    }
    return false;
}

// Guards runners, which the whole process shares.
std::mutex runnersMutex;
CaptureSessionRunners runners;

// Returns a copy so that a session, which can run for a long time, holds no lock, and so that a
// replacement made meanwhile affects only sessions started later.
CaptureSessionRunners CurrentRunners()
{
    std::lock_guard lock(runnersMutex);
    return runners;
}

// Copies the value byte by byte, so the offset needs no alignment. The width written is that of T,
// which is why the calls name the type explicitly.
template <typename T> void Put(unsigned char* bytes, std::size_t offset, T value)
{
    std::memcpy(bytes + offset, &value, sizeof(T));
}

// A 1 x 1 picture without pixels whose presentation flag 32 clears the source's picture.
OrvexRuntimeVideoFrameView ClearedFrameView(std::uint64_t sequence)
{
    // The writes below use fixed byte offsets into the view, so any change to its layout has to
    // stop the build here. Bytes that are not written stay zero.
    static_assert(sizeof(OrvexRuntimeVideoFrameView) == 416);
    unsigned char bytes[sizeof(OrvexRuntimeVideoFrameView)] = {};
    Put<std::uint32_t>(bytes, 0, 416);
    Put<std::uint32_t>(bytes, 4, 128);
    Put<std::uint32_t>(bytes, 8, 1);
    Put<std::uint32_t>(bytes, 12, 3);
    for (std::size_t offset = 16; offset <= 32; offset += 4)
    {
        Put<std::uint32_t>(bytes, offset, 1);
    }
    Put<std::uint32_t>(bytes, 36, 24);
    Put<std::uint32_t>(bytes, 40, 0);
    Put<std::uint32_t>(bytes, 44, 1);
    Put<std::uint32_t>(bytes, 48, 1);
    Put<std::uint32_t>(bytes, 52, 4);
    Put<std::uint32_t>(bytes, 56, 4);
    Put<std::uint64_t>(bytes, 264, 32);
    const auto now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    Put<std::int64_t>(bytes, 272, now.count());
    Put<std::uint32_t>(bytes, 280, 1);
    Put<std::uint32_t>(bytes, 284, 1'000'000'000);
    Put<std::uint32_t>(bytes, 288, 8);
    Put<std::uint64_t>(bytes, 296, 32);
    Put<std::uint32_t>(bytes, 312, 1);
    Put<std::uint32_t>(bytes, 316, 1'000'000'000);
    Put<std::uint64_t>(bytes, 328, sequence);
    Put<std::uint32_t>(bytes, 344, 8);
    Put<std::uint32_t>(bytes, 348, 32);
    OrvexRuntimeVideoFrameView view;
    // Copying the finished bytes into a real view object avoids reading the byte array through a
    // pointer of another type.
    std::memcpy(&view, bytes, sizeof(view));
    return view;
}

// What the framework owns: forwards every call and stops the worker when it goes.
class CaptureProviderHandle final : public Runtime::Providers::ISourceProviderInstance
{
public:
    explicit CaptureProviderHandle(std::shared_ptr<PortableCaptureProviderBase> instance)
        : instance_(std::move(instance))
    {
    }
    // Stops the worker but drops a failed answer, and lets no exception leave the destructor. If
    // the worker does not end within the wait, its own shared reference keeps the instance alive
    // after this handle is gone, and the instance is then freed when the worker lets go.
    ~CaptureProviderHandle() override
    {
        try
        {
            (void)instance_->StopWorker();
        }
        catch (...)
        {
        }
    }

    Runtime::Providers::SourceProviderDescriptor DescribeSourceProvider() const override
    {
        return instance_->DescribeSourceProvider();
    }
    void AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink) override { instance_->AttachVideoSink(sink); }
    void AttachAudioSink(Runtime::Av::IRuntimeAudioSink& sink) override { instance_->AttachAudioSink(sink); }
    void DetachSinks() noexcept override { instance_->DetachSinks(); }
    Runtime::Providers::SourceProviderHealthSnapshot Health() const override { return instance_->Health(); }
    SourceProviderResult Show() override { return instance_->Show(); }
    SourceProviderResult Hide() override { return instance_->Hide(); }
    SourceProviderResult Activate() override { return instance_->Activate(); }
    SourceProviderResult Deactivate() override { return instance_->Deactivate(); }
    SourceProviderResult UpdateSettings(const SourceProviderSettings& settings,
                                        const Runtime::Providers::SourceProviderRuntimeRenderContext& context) override
    {
        return instance_->UpdateSettings(settings, context);
    }
    SourceProviderResult ExecuteCommand(const Runtime::Providers::SourceProviderCommand& command) override
    {
        return instance_->ExecuteCommand(command);
    }
    bool TryGetBrowserSnapshot(Runtime::Providers::SourceProviderBrowserSnapshot& out) const override
    {
        return instance_->TryGetBrowserSnapshot(out);
    }
    bool TryGetPlaybackSnapshot(Runtime::Providers::SourceProviderPlaybackSnapshot& out) const override
    {
        return instance_->TryGetPlaybackSnapshot(out);
    }
    void PublishPlaybackState() const override { instance_->PublishPlaybackState(); }
    void PrepareDestroy() noexcept override { instance_->PrepareDestroy(); }
    SourceProviderResult Destroy() override { return instance_->Destroy(); }

private:
    // Shared with the running worker, so releasing the handle does not necessarily destroy the
    // instance.
    std::shared_ptr<PortableCaptureProviderBase> instance_;
};

} // namespace

// Compares by key, whatever the order, and skips the keys that need no restart. The counts are
// compared first because the loop only walks a and would miss a key that only b has. For example,
// {x=1, audio.y=2} equals {x=1}: one setting counts on each side and it matches. For a key
// repeated in b, the first entry is the one compared.
bool CaptureSettingsEquivalent(const SourceProviderSettings& a, const SourceProviderSettings& b)
{
    const auto counted = [](const SourceProviderSettings& settings)
    {
        std::size_t count = 0;
        for (const SourceProviderSetting& setting : settings)
        {
            count += IgnoredByRestartRule(setting.key) ? 0 : 1;
        }
        return count;
    };
    if (counted(a) != counted(b))
    {
        return false;
    }
    for (const SourceProviderSetting& setting : a)
    {
        if (IgnoredByRestartRule(setting.key))
        {
            continue;
        }
        const SourceProviderSetting* other = nullptr;
        for (const SourceProviderSetting& candidate : b)
        {
            if (candidate.key == setting.key)
            {
                other = &candidate;
                break;
            }
        }
        if (other == nullptr || !SameValue(setting, *other))
        {
            return false;
        }
    }
    return true;
}

// The shortest interval among the main context and the further layouts, so that the capture serves
// the fastest of them. With 30/1 and 60/1 the candidates are 33,333,333 and 16,666,666, and the
// second wins. Contexts without a rate are passed over; the result is 0 when none has one.
std::int64_t TargetFrameIntervalNanoseconds(const Runtime::Providers::SourceProviderRuntimeRenderContext& context)
{
    std::int64_t interval = IntervalOf(context.frameRateNumerator, context.frameRateDenominator);
    for (const Runtime::Providers::SourceProviderLayoutRenderContext& further : context.layoutContexts)
    {
        const std::int64_t candidate = IntervalOf(further.frameRateNumerator, further.frameRateDenominator);
        if (candidate != 0 && (interval == 0 || candidate < interval))
        {
            interval = candidate;
        }
    }
    return interval;
}

// Swaps under the lock and returns the previous set, so the caller can put it back later. An empty
// member selects the built-in session again.
CaptureSessionRunners ReplaceCaptureSessionRunners(CaptureSessionRunners next)
{
    std::lock_guard lock(runnersMutex);
    CaptureSessionRunners previous = std::move(runners);
    runners = std::move(next);
    return previous;
}

// Calls the replacement runner when one is set and the platform session otherwise. The window and
// audio variants below choose in the same way, the audio one falling back to the shared capture.
SourceProviderResult RunDisplayCaptureSession(const DisplayCaptureSettings& settings,
                                              const DisplayTargetDescriptor& target,
                                              const PlatformVisualCaptureCallbacks& callbacks)
{
    const CaptureSessionRunners current = CurrentRunners();
    return current.display ? current.display(settings, target, callbacks)
                           : RunPlatformDisplayCaptureSession(settings, target, callbacks);
}

SourceProviderResult RunWindowCaptureSession(const WindowCaptureSettings& settings,
                                             const WindowTargetDescriptor& target,
                                             const PlatformVisualCaptureCallbacks& callbacks)
{
    const CaptureSessionRunners current = CurrentRunners();
    return current.window ? current.window(settings, target, callbacks)
                          : RunPlatformWindowCaptureSession(settings, target, callbacks);
}

SourceProviderResult RunAudioCaptureSession(const AudioEndpointCaptureSettings& settings,
                                            const AudioCaptureCallbacks& callbacks)
{
    const CaptureSessionRunners current = CurrentRunners();
    return current.audio ? current.audio(settings, callbacks) : RunSharedAudioCaptureSession(settings, callbacks);
}

// Reads descriptor for identity_ before descriptor_ moves from it. Members are initialized in the
// order the class declares them, not in the order of this list, so identity_ has to stay declared
// ahead of descriptor_.
PortableCaptureProviderBase::PortableCaptureProviderBase(Runtime::Providers::SourceProviderCreateContext context,
                                                         MediaProviderDescriptor descriptor)
    : identity_(context.source, ToRuntimeSourceProviderCapabilities(descriptor.capabilities),
                descriptor.queuePolicy.videoQueueDepth, descriptor.queuePolicy.audioQueueDepth),
      sourceTypeValue_(context.source.source_type_value), descriptor_(std::move(descriptor)),
      gpuContextProvider_(std::move(context.gpuContextProvider)), selection_(std::move(context.captureConsent)),
      settings_(std::move(context.settings)),
      targetFrameInterval_(TargetFrameIntervalNanoseconds(context.renderContext))
{
    health_.state = SourceProviderHealthState::Ready;
    Runtime::Providers::SetProviderHealthText(health_, L"Capture provider ready.", {});
}

PortableCaptureProviderBase::~PortableCaptureProviderBase()
{
    try
    {
        (void)StopWorker();
    }
    catch (...)
    {
    }
    // StopWorker has either joined the thread, leaving nothing to do, or given up. A std::thread
    // that is destroyed while joinable ends the process, so the rest of this destructor makes sure
    // that it is joined or detached.
    std::lock_guard lock(threadMutex_);
    if (!worker_.joinable())
    {
        return;
    }
    if (worker_.get_id() == std::this_thread::get_id())
    {
        // The worker let go of the last reference on its way out.
        worker_.detach();
        return;
    }
    // Only an instance that nobody shares can get here with a worker running: it must
    // not be freed under that worker.
    std::unique_lock finished(workerMutex_);
    // Unlike StopWorker this waits without a limit, because the members the worker uses vanish
    // when the destructor returns.
    workerFinishedCondition_.wait(finished, [this] { return workerFinished_; });
    finished.unlock();
    try
    {
        // The finished flag is set before the worker's last notify on workerFinishedCondition_, so
        // seeing the flag is not enough: only the join proves that the thread no longer touches
        // this object.
        worker_.join();
    }
    catch (const std::system_error&)
    {
        worker_.detach();
    }
}

Runtime::Providers::SourceProviderDescriptor PortableCaptureProviderBase::DescribeSourceProvider() const
{
    return identity_.Describe();
}

// Keeps a plain pointer and does not own the sink, so the sink has to live until DetachSinks or a
// successful Destroy has cleared it.
void PortableCaptureProviderBase::AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink)
{
    std::lock_guard lock(stateMutex_);
    videoSink_ = &sink;
}

void PortableCaptureProviderBase::AttachAudioSink(Runtime::Av::IRuntimeAudioSink& sink)
{
    std::lock_guard lock(stateMutex_);
    audioSink_ = &sink;
}

// The GPU submit callback holds the same mutex while it calls the video sink. Once this returns,
// no such call is still in progress and later ones answer that the queue is closed.
void PortableCaptureProviderBase::DetachSinks() noexcept
{
    std::lock_guard lock(stateMutex_);
    videoSink_ = nullptr;
    audioSink_ = nullptr;
}

Runtime::Providers::SourceProviderHealthSnapshot PortableCaptureProviderBase::Health() const
{
    std::lock_guard lock(stateMutex_);
    return health_;
}

// Sets a state that is not an error and wipes the detail and native code, which would otherwise
// remain from an earlier failure. The caller holds stateMutex_, as with the other methods whose
// names end in Locked.
void PortableCaptureProviderBase::SetPlainHealthLocked(SourceProviderHealthState state, std::wstring_view text)
{
    health_.state = state;
    Runtime::Providers::SetProviderHealthText(health_, std::wstring(text), {});
    health_.detail.clear();
    health_.nativeCode = 0;
}

SourceProviderResult PortableCaptureProviderBase::ClosingFailure() const
{
    return Failure(7, L"Capture source is closing.");
}

// Configures the target but starts no worker. A failed configuration leaves shown_ as it was, so
// Activate keeps refusing if the provider was never shown.
SourceProviderResult PortableCaptureProviderBase::Show()
{
    std::lock_guard lock(stateMutex_);
    if (destroyed_)
    {
        return Failure(7, L"Capture provider is destroyed.");
    }
    SourceProviderResult configured = ConfigureLocked();
    if (configured.Failed())
    {
        MarkFailedLocked(configured);
        return configured;
    }
    shown_ = true;
    SetPlainHealthLocked(SourceProviderHealthState::Visible, L"Capture provider target ready.");
    return Runtime::Providers::OkProviderResult();
}

// Stops the worker before taking stateMutex_. If the stop fails, the provider still counts as
// shown and the call can be repeated.
SourceProviderResult PortableCaptureProviderBase::Hide()
{
    SourceProviderResult stopped = StopWorker();
    if (stopped.Failed())
    {
        return stopped;
    }
    std::lock_guard lock(stateMutex_);
    shown_ = false;
    if (!destroyed_)
    {
        SetPlainHealthLocked(SourceProviderHealthState::Ready, L"Capture provider hidden.");
    }
    return Runtime::Providers::OkProviderResult();
}

// Answers Ok at once when already active. Otherwise it clears away an ended worker, checks that
// the provider is shown and has its sinks, resets the flags and only then starts the thread.
SourceProviderResult PortableCaptureProviderBase::Activate()
{
    {
        std::lock_guard lock(stateMutex_);
        if (active_)
        {
            return Runtime::Providers::OkProviderResult();
        }
    }
    std::lock_guard threadLock(threadMutex_);
    // A worker that ended by itself has cleared active_ but its thread is still joinable, and
    // assigning a new thread over a joinable one would end the process. StopWorker locks
    // threadMutex_ a second time on this thread, so that mutex has to be recursive.
    if (worker_.joinable())
    {
        SourceProviderResult stopped = StopWorker();
        if (stopped.Failed())
        {
            return stopped;
        }
    }
    {
        std::lock_guard lock(stateMutex_);
        // Asked again because stateMutex_ was free since the first check, and another thread may
        // have activated the provider in between.
        if (active_)
        {
            return Runtime::Providers::OkProviderResult();
        }
        if (!shown_)
        {
            return Runtime::Providers::MakeProviderResult(1, L"Capture provider must be shown before activation.");
        }
        SourceProviderResult sinks = ValidateSinksLocked();
        if (sinks.Failed())
        {
            MarkFailedLocked(sinks);
            return sinks;
        }
        {
            // StopWorker leaves the stop request set, so it has to be cleared after that call and
            // before the new thread starts, or the new worker would end at once.
            std::lock_guard stop(stopMutex_);
            stopRequested_.store(false);
        }
        active_ = true;
        SetPlainHealthLocked(SourceProviderHealthState::Live, L"Capture provider active.");
    }
    {
        // Cleared before the thread exists; done later, it could overwrite the true written by a
        // worker that ends quickly, and a stop would then wait in vain.
        std::lock_guard finished(workerMutex_);
        workerFinished_ = false;
    }
    try
    {
        // The worker keeps the instance alive while it runs (when it is shared).
        worker_ = std::thread(
            [this, self = weak_from_this().lock()]() mutable
            {
                WorkerBody();
                self.reset();
            });
        std::lock_guard lock(stateMutex_);
        // Stays true after the worker ends by itself, until StopWorker clears it. UpdateSettings
        // uses this to restart a capture that has given up.
        workerExists_ = true;
    }
    catch (const std::system_error&)
    {
        SourceProviderResult failed =
            Runtime::Providers::MakeProviderResult(8, L"Capture provider worker thread could not start.");
        {
            // No thread was started, so active_ and workerFinished_ go back to what they are
            // without a worker.
            std::lock_guard lock(stateMutex_);
            active_ = false;
            MarkFailedLocked(failed);
        }
        std::lock_guard finished(workerMutex_);
        workerFinished_ = true;
        return failed;
    }
    return Runtime::Providers::OkProviderResult();
}

SourceProviderResult PortableCaptureProviderBase::Deactivate()
{
    return StopWorker();
}

// Only asks and does not wait, so the worker may call it too. Storing the flag under stopMutex_
// keeps the notification from falling between a waiter's check and its sleep.
void PortableCaptureProviderBase::RequestStop()
{
    {
        std::lock_guard lock(stopMutex_);
        stopRequested_.store(true);
    }
    stopCondition_.notify_all();
}

// Requests the stop and waits up to kCaptureWorkerStopWait for the worker to report that it is
// done, then joins it. On a timeout the request stays set and the thread stays joinable, so a
// later call can finish the job. Without a worker it succeeds and just clears the flags.
SourceProviderResult PortableCaptureProviderBase::StopWorker()
{
    // Comes before threadMutex_ is taken, so the request reaches the worker even while another
    // thread holds that mutex.
    RequestStop();
    {
        std::lock_guard threadLock(threadMutex_);
        if (worker_.joinable())
        {
            // A thread cannot join itself, so a call from the worker leaves the request set and
            // answers with a failure.
            if (worker_.get_id() == std::this_thread::get_id())
            {
                return Failure(8, L"Capture source could not close yet.");
            }
            std::unique_lock finished(workerMutex_);
            const bool done =
                workerFinishedCondition_.wait_for(finished, kCaptureWorkerStopWait, [this] { return workerFinished_; });
            finished.unlock();
            if (!done)
            {
                return Failure(8, L"Capture source could not close yet.");
            }
            try
            {
                worker_.join();
            }
            catch (const std::system_error&)
            {
                return Failure(8, L"Capture source could not close cleanly.");
            }
        }
    }
    // Taken only after the join, since WorkerBody locks stateMutex_ on its way out.
    std::lock_guard lock(stateMutex_);
    active_ = false;
    workerExists_ = false;
    return Runtime::Providers::OkProviderResult();
}

// Sleeps for at most the duration and wakes early on a stop request. True means stop, false means
// the time ran out.
bool PortableCaptureProviderBase::WaitForStop(std::chrono::milliseconds duration) const
{
    std::unique_lock lock(stopMutex_);
    return stopCondition_.wait_for(lock, duration, [this] { return stopRequested_.load(); });
}

// Default answer: the picture is cleared when a settings change stops the worker. An override that
// returns true keeps the last picture until the new session delivers.
bool PortableCaptureProviderBase::RetainFrameOnReconfigureLocked(const SourceProviderSettings&)
{
    return false;
}

// Equivalent settings are stored without touching the worker. Other changes stop a worker if there
// is one, store and configure the new settings, and activate again. When the stop fails, the old
// settings stay in force.
SourceProviderResult
PortableCaptureProviderBase::UpdateSettings(const SourceProviderSettings& settings,
                                            const Runtime::Providers::SourceProviderRuntimeRenderContext& context)
{
    bool wasShown = false;
    bool restart = false;
    {
        std::unique_lock lock(stateMutex_);
        if (destroyed_)
        {
            return ClosingFailure();
        }
        // Updated even when nothing else changed, but VisualCallbacks copies the value when it is
        // called, so callbacks that already exist keep the earlier interval.
        targetFrameInterval_ = TargetFrameIntervalNanoseconds(context);
        if (CaptureSettingsEquivalent(settings, settings_))
        {
            settings_ = settings;
            return Runtime::Providers::OkProviderResult();
        }
        wasShown = shown_;
        if (active_ || workerExists_)
        {
            // WorkerBody reads this flag as it ends, so it has to be set before StopWorker and
            // reset after it. stateMutex_ is released in between because the worker needs it to
            // finish.
            retainFrameOnReconfigure_.store(RetainFrameOnReconfigureLocked(settings));
            lock.unlock();
            SourceProviderResult stopped = StopWorker();
            retainFrameOnReconfigure_.store(false);
            if (stopped.Failed())
            {
                return stopped;
            }
            restart = true;
        }
        else
        {
            retainFrameOnReconfigure_.store(false);
        }
    }
    {
        std::lock_guard lock(stateMutex_);
        // The mutex was released during the stop, so Destroy may have run in the meantime.
        if (destroyed_)
        {
            return ClosingFailure();
        }
        settings_ = settings;
        targetFrameInterval_ = TargetFrameIntervalNanoseconds(context);
        SourceProviderResult configured = ConfigureLocked();
        if (configured.Failed())
        {
            // A retained picture would belong to the old settings, so it is cleared. This comes
            // first because ClearFrameLocked can record a failure of its own, and the
            // configuration failure is the one to be left in the health record.
            ClearFrameLocked();
            MarkFailedLocked(configured);
            return configured;
        }
        health_.state = wasShown ? SourceProviderHealthState::Visible : SourceProviderHealthState::Ready;
        Runtime::Providers::SetProviderHealthMessage(health_, kSettingsUpdatedKey);
        health_.detail.clear();
        health_.nativeCode = 0;
    }
    return restart ? Activate() : Runtime::Providers::OkProviderResult();
}

// Handles only the reselect command, and only for display and window sources; everything else goes
// to the base class. At least one available capture method must carry the reselectable flag,
// otherwise the answer is code 9 and the running capture is left alone.
SourceProviderResult
PortableCaptureProviderBase::ExecuteCommand(const Runtime::Providers::SourceProviderCommand& command)
{
    if (command.kind != kReselectTargetCommand ||
        (sourceTypeValue_ != kDisplayCaptureSourceType && sourceTypeValue_ != kWindowCaptureSourceType))
    {
        return ISourceProviderInstance::ExecuteCommand(command);
    }
    const std::vector<CaptureMethodOption> options =
        sourceTypeValue_ == kDisplayCaptureSourceType ? DisplayCaptureMethodOptions() : WindowCaptureMethodOptions();
    bool reselectable = false;
    for (const CaptureMethodOption& option : options)
    {
        if (option.available && (option.flags & kReselectableMethodFlag) != 0)
        {
            reselectable = true;
            break;
        }
    }
    if (!reselectable)
    {
        return Failure(9, L"Choose the capture target in source properties.");
    }
    SourceProviderResult stopped = StopWorker();
    if (stopped.Failed())
    {
        return stopped;
    }
    // Done after the worker stopped, because a running session could store a new token through its
    // callback. With the token and handle gone, the next session starts without the earlier
    // selection.
    RememberSelectionToken({}, nullptr);
    return Activate();
}

// Marks the provider destroyed only once the worker has stopped. After a failed stop nothing else
// has changed and Destroy can be called again.
SourceProviderResult PortableCaptureProviderBase::Destroy()
{
    SourceProviderResult stopped = StopWorker();
    if (stopped.Failed())
    {
        return stopped;
    }
    std::lock_guard lock(stateMutex_);
    destroyed_ = true;
    shown_ = false;
    active_ = false;
    videoSink_ = nullptr;
    audioSink_ = nullptr;
    SetPlainHealthLocked(SourceProviderHealthState::Closed, L"Capture provider destroyed.");
    return Runtime::Providers::OkProviderResult();
}

void PortableCaptureProviderBase::MarkFailedLocked(const SourceProviderResult& result)
{
    health_.state = SourceProviderHealthState::Failed;
    health_.statusText = result.message;
    health_.messageKey = result.messageKey;
    health_.detail = result.technicalDetail;
    health_.nativeCode = result.nativeCode;
}

void PortableCaptureProviderBase::MarkFailure(const SourceProviderResult& result)
{
    std::lock_guard lock(stateMutex_);
    MarkFailedLocked(result);
}

// Ignored once a stop is requested or the provider has failed, so a late report from a session
// cannot turn Failed into a mere Warning. MarkRecovered follows the same rule.
void PortableCaptureProviderBase::MarkDegraded(const SourceProviderResult& result)
{
    std::lock_guard lock(stateMutex_);
    if (destroyed_ || stopRequested_.load() || health_.state == SourceProviderHealthState::Failed)
    {
        return;
    }
    health_.state = SourceProviderHealthState::Warning;
    health_.statusText = result.message;
    health_.messageKey = result.messageKey;
    health_.detail = result.technicalDetail;
    health_.nativeCode = result.nativeCode;
}

void PortableCaptureProviderBase::MarkRecovered()
{
    std::lock_guard lock(stateMutex_);
    if (destroyed_ || stopRequested_.load() || health_.state == SourceProviderHealthState::Failed)
    {
        return;
    }
    SetPlainHealthLocked(SourceProviderHealthState::Live, L"Capture provider active.");
}

// Submits the clearing frame with the next sequence number, and does nothing without a video sink.
// An exception, or an answer other than 0 or 2, puts the provider into the failed state.
void PortableCaptureProviderBase::ClearFrameLocked()
{
    if (videoSink_ == nullptr)
    {
        return;
    }
    const OrvexRuntimeVideoFrameView view = ClearedFrameView(NextFrameSequence());
    OrvexRuntimeQueueAdmission admission = ORVEX_RUNTIME_QUEUE_ADMITTED;
    bool thrown = false;
    try
    {
        admission = videoSink_->SubmitVideoFrame(view, nullptr);
    }
    catch (...)
    {
        thrown = true;
    }
    if (thrown || (admission != 0 && admission != 2))
    {
        MarkFailedLocked(Failure(8, L"Capture source could not close cleanly."));
    }
}

// Widens each byte to one wide character without decoding, so takeSelectionToken can narrow it
// back unchanged: byte 0xE9 is stored as 0x00E9 and returns as 0xE9. Going through unsigned char
// avoids sign extension. An empty token also releases the stored handle and ignores the one passed
// in.
void PortableCaptureProviderBase::RememberSelectionToken(std::string token, std::shared_ptr<void> handle)
{
    if (!selection_)
    {
        return;
    }
    std::lock_guard lock(selection_->mutex);
    std::wstring text;
    text.reserve(token.size());
    for (unsigned char c : token)
    {
        text.push_back(static_cast<wchar_t>(c));
    }
    selection_->consentText = std::move(text);
    if (token.empty())
    {
        selection_->consentHandle.reset();
    }
    else
    {
        selection_->consentHandle = std::move(handle);
    }
}

// The callbacks hold a plain pointer to the instance, so they must not be used after it is gone.
// On the worker of a shared instance the thread's own reference ensures that.
PlatformVisualCaptureCallbacks PortableCaptureProviderBase::VisualCallbacks(PortableCaptureProviderBase& instance)
{
    PortableCaptureProviderBase* self = &instance;
    PlatformVisualCaptureCallbacks callbacks;
    {
        std::lock_guard lock(self->stateMutex_);
        callbacks.targetFrameIntervalNanoseconds = self->targetFrameInterval_;
    }
    callbacks.shouldStop = [self] { return self->StopRequested(); };
    callbacks.nextFrameSequence = [self] { return self->NextFrameSequence(); };
    callbacks.acquireGpuContext = [self]() -> Core::GpuContextLease
    {
        if (!self->gpuContextProvider_)
        {
            return {};
        }
        try
        {
            return self->gpuContextProvider_();
        }
        catch (...)
        {
            return {};
        }
    };
    // Holds stateMutex_ during the sink call so that the sink cannot be detached halfway.
    // Exceptions become an INVALID answer and do not reach the session.
    callbacks.submitGpuFrame = [self](const OrvexRuntimeGpuTextureFrameView& view,
                                      const Runtime::Av::GpuFrameRegion& region) -> OrvexRuntimeQueueAdmission
    {
        std::lock_guard lock(self->stateMutex_);
        if (self->videoSink_ == nullptr)
        {
            return ORVEX_RUNTIME_QUEUE_CLOSED;
        }
        try
        {
            if ((view.resource.flags & ORVEX_GPU_TEXTURE_FLAG_BORROWED) != 0)
            {
                return self->videoSink_->SubmitBorrowedGpuTextureFrame(view, nullptr, region, nullptr);
            }
            // The call for frames that are not borrowed takes no region, so the region has to
            // resolve to the whole picture. For a 1920 x 1080 frame, one that resolves to 1280 x
            // 720 at 0,0 is refused as INVALID.
            Runtime::Av::GpuFrameRegion resolved;
            if (!Runtime::Av::ResolveGpuFrameRegion(view.format, region, resolved) || resolved.x != 0 ||
                resolved.y != 0 || resolved.width != view.format.width || resolved.height != view.format.height)
            {
                return ORVEX_RUNTIME_QUEUE_INVALID;
            }
            return self->videoSink_->SubmitGpuTextureFrame(view, nullptr, nullptr, nullptr);
        }
        catch (...)
        {
            return ORVEX_RUNTIME_QUEUE_INVALID;
        }
    };
    callbacks.reportDegraded = [self](const SourceProviderResult& result) { self->MarkDegraded(result); };
    callbacks.reportRecovered = [self] { self->MarkRecovered(); };
    // Hands the token out once: the text is cleared, so a second call gets an empty string until a
    // new token is remembered. The handle stays in place.
    callbacks.takeSelectionToken = [self]() -> std::string
    {
        if (!self->selection_)
        {
            return {};
        }
        std::lock_guard lock(self->selection_->mutex);
        std::string token;
        token.reserve(self->selection_->consentText.size());
        for (wchar_t c : self->selection_->consentText)
        {
            token.push_back(static_cast<char>(c));
        }
        self->selection_->consentText.clear();
        return token;
    };
    callbacks.rememberSelectionToken = [self](std::string token, std::shared_ptr<void> handle)
    { self->RememberSelectionToken(std::move(token), std::move(handle)); };
    return callbacks;
}

// Records the failure before the request, because MarkDegraded and MarkRecovered then leave it
// untouched. It does not join, so the worker can call it.
void PortableCaptureProviderBase::FailAndStop(const SourceProviderResult& result)
{
    MarkFailure(result);
    RequestStop();
}

// Decides after a session whether the loop is over: true ends it, false means try again. A
// requested stop is checked first, so the result of a session that was told to stop is not
// reported. Codes 1 and 9 are final and mark the provider failed; other failures only degrade it.
// A session that ended well without being asked counts as a lost connection and shows the
// reconnecting text.
bool PortableCaptureProviderBase::EndOfSession(const SourceProviderResult& result, std::wstring_view reconnecting)
{
    if (StopRequested())
    {
        return true;
    }
    if (result.code == 1 || result.code == 9)
    {
        FailAndStop(result);
        return true;
    }
    if (result.Failed())
    {
        MarkDegraded(result);
    }
    else
    {
        Degrade(reconnecting);
    }
    return false;
}

// Waits before the next attempt and doubles the caller's delay up to kCaptureRetryLongestDelay:
// 500 ms becomes 1,000 ms if the limit allows it. True means a stop arrived during the wait, and
// the delay is then left as it was.
bool PortableCaptureProviderBase::BackOff(std::chrono::milliseconds& delay)
{
    if (WaitForStop(delay))
    {
        return true;
    }
    delay = std::min(delay * 2, kCaptureRetryLongestDelay);
    return false;
}

void PortableCaptureProviderBase::Degrade(std::wstring_view message)
{
    MarkDegraded(Failure(4, std::wstring(message)));
}

// The thread's whole run. An exception from the loop becomes a failed health state, since one
// leaving a noexcept function would end the process. The cleanup happens on every path, and the
// finished flag comes last because StopWorker goes on to join as soon as it sees it.
void PortableCaptureProviderBase::WorkerBody() noexcept
{
    try
    {
        CaptureLoop();
    }
    catch (...)
    {
        std::lock_guard lock(stateMutex_);
        MarkFailedLocked(Failure(8, L"Capture source could not continue."));
    }
    {
        std::lock_guard lock(stateMutex_);
        if (!retainFrameOnReconfigure_.load())
        {
            ClearFrameLocked();
        }
        active_ = false;
        // Only Live falls back to Visible or Ready. Warning and Failed are kept, so the reason why
        // the capture ended can still be read from the health record.
        if (!destroyed_ && health_.state == SourceProviderHealthState::Live)
        {
            health_.state = shown_ ? SourceProviderHealthState::Visible : SourceProviderHealthState::Ready;
            health_.statusText = shown_ ? L"Capture provider showing." : L"Capture provider ready.";
            health_.messageKey.clear();
        }
    }
    {
        std::lock_guard finished(workerMutex_);
        workerFinished_ = true;
    }
    workerFinishedCondition_.notify_all();
}

// The instance must not be null, as the handle calls through it without checking. It should
// already be owned by a shared_ptr, which is what lets a running worker hold its own reference.
std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
MakeCaptureProviderHandle(std::shared_ptr<PortableCaptureProviderBase> instance)
{
    return std::make_unique<CaptureProviderHandle>(std::move(instance));
}

} // namespace Orvex::Native::Media::Capture
