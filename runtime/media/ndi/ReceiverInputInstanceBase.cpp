/*
 * Keeps the sinks, health and playback state of a network receiver input under stateMutex_, while
 * a derived class supplies the worker through StartWorker. Activate starts that worker, Deactivate
 * stops and joins it, and the worker itself ends with FinishWorker. The playback state is not
 * stored but derived from destroyed_, the health state, active_ and shown_; StopWorker,
 * MarkFailure and FinishWorker change these under an Observation, which publishes a changed state.
 * Methods ending in Locked expect the caller to hold stateMutex_.
 */
#include "runtime/media/ndi/ReceiverInputInstanceBase.h"

#include <utility>

namespace Orvex::Native::Media::Sources
{

using Runtime::Providers::OkProviderResult;
using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderPlaybackState;
using Runtime::Providers::SourceProviderResult;

// identity_ is declared before descriptor_, so descriptor.capabilities is read before the
// parameter is moved from; swapping the two members would break that.
ReceiverInputInstanceBase::ReceiverInputInstanceBase(const Runtime::Providers::SourceProviderCreateContext& context,
                                                     MediaProviderDescriptor descriptor, std::wstring_view readyText)
    : ISourceProviderInstance(context.playbackObserver),
      identity_(context.source, ToRuntimeSourceProviderCapabilities(descriptor.capabilities), 8, 128),
      sourceText1_(context.source.id), sourceText2_(context.source.provider_key), descriptor_(std::move(descriptor)),
      providerSettings_(context.settings), frameDeliveryEnabled_(context.renderContext.isPrimarySource)
{
    health_.state = SourceProviderHealthState::Ready;
    Runtime::Providers::SetProviderHealthText(health_, std::wstring(readyText), {});
}

// The first matching condition wins: a failed input whose active_ is still true reports failed,
// not playing, and shown_ counts only when the input is neither destroyed, failed nor active.
SourceProviderPlaybackState ReceiverInputInstanceBase::PlaybackStateLocked() const noexcept
{
    if (destroyed_)
    {
        return Runtime::Providers::kPlaybackUnavailable;
    }
    if (health_.state == SourceProviderHealthState::Failed)
    {
        return Runtime::Providers::kPlaybackFailed;
    }
    if (active_)
    {
        return Runtime::Providers::kPlaybackPlaying;
    }
    return shown_ ? Runtime::Providers::kPlaybackReady : Runtime::Providers::kPlaybackStopped;
}

void ReceiverInputInstanceBase::SetHealthMessageLocked(SourceProviderHealthState state, std::wstring_view key)
{
    health_.state = state;
    Runtime::Providers::SetProviderHealthMessage(health_, key);
    // Details of an earlier failure would otherwise stay attached to the new state.
    health_.detail.clear();
    health_.nativeCode = 0;
}

Runtime::Providers::SourceProviderDescriptor ReceiverInputInstanceBase::DescribeSourceProvider() const
{
    return identity_.Describe();
}

void ReceiverInputInstanceBase::AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink)
{
    std::lock_guard lock(stateMutex_);
    videoSink_ = &sink;
}

void ReceiverInputInstanceBase::AttachAudioSink(Runtime::Av::IRuntimeAudioSink& sink)
{
    std::lock_guard lock(stateMutex_);
    audioSink_ = &sink;
}

void ReceiverInputInstanceBase::DetachSinks() noexcept
{
    std::lock_guard lock(stateMutex_);
    videoSink_ = nullptr;
    audioSink_ = nullptr;
}

Runtime::Providers::SourceProviderHealthSnapshot ReceiverInputInstanceBase::Health() const
{
    std::lock_guard lock(stateMutex_);
    return health_;
}

SourceProviderResult ReceiverInputInstanceBase::Activate()
{
    return StartWorker();
}

SourceProviderResult ReceiverInputInstanceBase::Deactivate()
{
    StopWorker();
    return OkProviderResult();
}

void ReceiverInputInstanceBase::PublishPlaybackState() const
{
    std::lock_guard lock(stateMutex_);
    PublishPlaybackStateLocked(PlaybackStateLocked(), true, false);
}

// The join comes before the lock because FinishWorker takes the same mutex on the worker thread;
// holding it here would leave both waiting. Without a running worker only the flag and active_ are
// set.
void ReceiverInputInstanceBase::StopWorker()
{
    stopRequested_.store(true);
    if (workerThread_.joinable())
    {
        workerThread_.join();
    }
    std::lock_guard lock(stateMutex_);
    // Declared after the lock, so it is destroyed first, while the mutex is still held.
    Observation observation(*this, false);
    active_ = false;
}

void ReceiverInputInstanceBase::MarkFailure(const SourceProviderResult& result)
{
    std::lock_guard lock(stateMutex_);
    Observation observation(*this, false);
    MarkFailedLocked(result);
}

void ReceiverInputInstanceBase::MarkFailedLocked(const SourceProviderResult& result)
{
    health_.state = SourceProviderHealthState::Failed;
    health_.statusText = result.message;
    health_.messageKey = result.messageKey;
    health_.detail = result.technicalDetail;
    health_.nativeCode = result.nativeCode;
}

void ReceiverInputInstanceBase::FinishWorker(std::wstring_view visibleKey, std::wstring_view readyKey)
{
    std::lock_guard lock(stateMutex_);
    Observation observation(*this, false);
    active_ = false;
    // Only Live is replaced, so a failure recorded earlier survives the worker's end. An active
    // shown input goes from playing to ready, a hidden one from playing to stopped.
    if (!destroyed_ && health_.state == SourceProviderHealthState::Live)
    {
        if (shown_)
        {
            SetHealthMessageLocked(SourceProviderHealthState::Visible, visibleKey);
        }
        else
        {
            SetHealthMessageLocked(SourceProviderHealthState::Ready, readyKey);
        }
    }
}

} // namespace Orvex::Native::Media::Sources
