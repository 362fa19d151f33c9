/*
 * Keeps the flags, phase and health of an image playback provider and derives one playback state
 * from them. An operation that changes the state takes the recursive mutex, then creates an
 * observation guard, then sets the fields; the guard unwinds first and publishes a difference
 * while the lock is still held. Methods ending in Locked expect the caller to hold that mutex. The
 * derived class supplies the item count and the release of the items. Starting and stopping the
 * worker only sets marks; no thread is created.
 */
#include "runtime/media/sources/ImagePlaybackInstance.h"

#include <algorithm>

namespace Orvex::Native::Media::Sources
{

namespace Providers = Runtime::Providers;
using Providers::SourceProviderHealthState;
using Providers::SourceProviderResult;

ImagePlaybackInstance::ImagePlaybackInstance(const Providers::SourceProviderCreateContext& context,
                                             ProviderIdentity identity, std::wstring name, ProviderClock clock)
    : ISourceProviderInstance(context.playbackObserver), clock_(std::move(clock)), identity_(std::move(identity)),
      name_(std::move(name)), settings_(context.settings)
{
    health_.state = SourceProviderHealthState::Ready;
    // Reads the member, because the parameter was moved from above.
    health_.statusText = name_ + L" source provider ready.";
}

Providers::SourceProviderHealthSnapshot ImagePlaybackInstance::Health() const
{
    std::lock_guard lock(mutex_);
    const PlaybackObservation observe = ObserveLocked(false);
    return health_;
}

void ImagePlaybackInstance::PublishPlaybackState() const
{
    std::lock_guard lock(mutex_);
    PublishPlaybackStateLocked(ComputeStateLocked(), true, false);
}

SourceProviderResult ImagePlaybackInstance::Destroy()
{
    StopWorker();
    std::lock_guard lock(mutex_);
    const PlaybackObservation observe = ObserveLocked(true);
    // From here ComputeStateLocked yields Unavailable whatever the other fields say; a second
    // Destroy therefore sees no change and returns success again.
    destroyed_ = true;
    shown_ = active_ = paused_ = false;
    ReleaseItemsLocked();
    lifecyclePhase_ = kPhaseInactive;
    idlePlaybackState_ = Providers::kPlaybackReady;
    health_.state = SourceProviderHealthState::Closed;
    Providers::SetProviderHealthText(health_, name_ + L" source provider destroyed.", {});
    health_.detail.clear();
    health_.nativeCode = 0;
    return Providers::OkProviderResult();
}

// Reads only the constant name, so callers may hold the lock or not.
SourceProviderResult ImagePlaybackInstance::Destroyed() const
{
    return ProviderFailure(7, name_ + L" source provider is destroyed.");
}

SourceProviderResult ImagePlaybackInstance::Pause(std::wstring_view inactiveKey, std::wstring_view pausedHealthKey)
{
    std::lock_guard lock(mutex_);
    const PlaybackObservation observe = ObserveLocked(true);
    if (destroyed_)
    {
        return Destroyed();
    }
    if (!shown_)
    {
        return ProviderFailure(1, name_ + L" provider must be showing before pause.");
    }
    if (!active_)
    {
        return Providers::MakeLocalizedProviderResult(1, inactiveKey);
    }
    // active_ stays true, which lets a later play command resume the item instead of activating
    // anew.
    paused_ = true;
    lifecyclePhase_ = kPhasePaused;
    idlePlaybackState_ = Providers::kPlaybackReady;
    SetHealthLocked(Providers::SourceProviderHealthState::Live, pausedHealthKey);
    return Providers::OkProviderResult();
}

SourceProviderResult ImagePlaybackInstance::UnsupportedCommand() const
{
    std::lock_guard lock(mutex_);
    if (destroyed_)
    {
        return Destroyed();
    }
    return ProviderFailure(1, name_ + L" provider does not support this source-provider command.");
}

// The tests run from strongest to weakest: destroyed or empty, failed, ended, paused, running.
// With the Running phase and ended_ both set the answer is Ended. The paused_ flag is not read
// here, so whoever changes it must set the phase as well.
Providers::SourceProviderPlaybackState ImagePlaybackInstance::ComputeStateLocked() const
{
    if (destroyed_ || (!shown_ && !active_ && ItemCountLocked() == 0))
    {
        return Providers::kPlaybackUnavailable;
    }
    if (lifecyclePhase_ == kPhaseFailed || health_.state == SourceProviderHealthState::Failed)
    {
        return Providers::kPlaybackFailed;
    }
    if (ended_)
    {
        return Providers::kPlaybackEnded;
    }
    if (lifecyclePhase_ == kPhasePaused)
    {
        return Providers::kPlaybackPaused;
    }
    if (lifecyclePhase_ == kPhaseRunning)
    {
        return Providers::kPlaybackPlaying;
    }
    return idlePlaybackState_;
}

// The guard must be declared after the lock, as locals unwind in reverse order; otherwise it would
// compute and publish without the mutex.
PlaybackObservation ImagePlaybackInstance::ObserveLocked(bool refreshPublisher) const
{
    return PlaybackObservation([this] { return ComputeStateLocked(); },
                               [this, refreshPublisher](Providers::SourceProviderPlaybackState state) {
                                   PublishPlaybackStateLocked(state, false, refreshPublisher);
                               });
}

void ImagePlaybackInstance::SetHealthLocked(SourceProviderHealthState state, std::wstring_view key)
{
    health_.state = state;
    Providers::SetProviderHealthMessage(health_, key);
    // Drops the detail and native code of an earlier failure, which would otherwise stay beside
    // the new text.
    health_.detail.clear();
    health_.nativeCode = 0;
}

void ImagePlaybackInstance::ReadyStepLocked(std::wstring_view key)
{
    lifecyclePhase_ = kPhaseReady;
    idlePlaybackState_ = Providers::kPlaybackReady;
    SetHealthLocked(SourceProviderHealthState::Visible, key);
}

// ended_ is left to the caller: while it is set, ComputeStateLocked reports Ended despite the
// Running phase set here.
SourceProviderResult ImagePlaybackInstance::StartWorkerLocked(std::wstring text)
{
    paused_ = false;
    active_ = true;
    lifecyclePhase_ = kPhaseRunning;
    idlePlaybackState_ = Providers::kPlaybackReady;
    health_.state = SourceProviderHealthState::Live;
    Providers::SetProviderHealthText(health_, std::move(text), {});
    health_.detail.clear();
    health_.nativeCode = 0;
    return Providers::OkProviderResult();
}

// Leaves the phase as it is, so a caller that goes on must set the next phase itself.
void ImagePlaybackInstance::StopWorker() noexcept
{
    std::lock_guard lock(mutex_);
    const PlaybackObservation observe = ObserveLocked(false);
    active_ = paused_ = false;
}

void ImagePlaybackInstance::MarkFailedLocked(const SourceProviderResult& result)
{
    lifecyclePhase_ = kPhaseFailed;
    idlePlaybackState_ = Providers::kPlaybackReady;
    health_.state = SourceProviderHealthState::Failed;
    health_.statusText = result.message;
    health_.messageKey = result.messageKey;
    health_.detail = result.technicalDetail;
    health_.nativeCode = result.nativeCode;
}

void ImagePlaybackInstance::FillSnapshotLocked(Providers::SourceProviderPlaybackSnapshot& snapshot,
                                               std::int64_t itemDurationNanoseconds) const
{
    snapshot = {};
    const std::size_t count = ItemCountLocked();
    const bool usable = shown_ && !destroyed_;
    snapshot.available = true;
    snapshot.state = ComputeStateLocked();
    snapshot.seekable = count > 0;
    snapshot.canPlayPause = snapshot.canStop = snapshot.canRestart = usable;
    snapshot.canStep = usable && count > 0;
    snapshot.durationNanoseconds = count > 0 ? CappedProduct(itemDurationNanoseconds, count) : 0;
    // The index may lie one past the end after hidden playback ran out, hence the clamp. With 5
    // items of 33333333 ns and index 5, the item is 4, the position 133333332 and the duration
    // 166666665.
    snapshot.itemIndex = count > 0 ? static_cast<std::int64_t>(std::min<std::uint64_t>(currentIndex_, count - 1)) : -1;
    snapshot.positionNanoseconds =
        snapshot.itemIndex < 1 ? 0 : CappedProduct(itemDurationNanoseconds, static_cast<std::uint64_t>(snapshot.itemIndex));
    snapshot.itemCount = static_cast<std::int64_t>(count);
    snapshot.status = health_.statusText;
    snapshot.detail = health_.detail;
    snapshot.statusKey = health_.messageKey;
}

} // namespace Orvex::Native::Media::Sources
