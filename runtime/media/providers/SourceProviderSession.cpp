/*
 * Runs one provider instance for many views: the first view shows it, the first live view
 * activates it, and the last ones to leave undo that. operationMutex_ is held across a whole
 * operation and so lets one thread at a time call the provider; stateMutex_ covers the counts,
 * state and health and is released before the provider is called. When both are needed,
 * operationMutex_ comes first. Provider failures end up in the health record, and visible changes
 * advance a shared presentation revision. Closing turns new callbacks away, waits for running ones
 * and then unwinds the provider.
 */
#include "runtime/media/providers/SourceProviderSession.h"

#include <limits>

namespace Orvex::Native::Runtime::Providers
{

// The moved-from scope is emptied so that one entered callback is left exactly once.
SourceProviderCallbackScope::SourceProviderCallbackScope(SourceProviderCallbackScope&& other) noexcept
    : session_(other.session_), entered_(other.entered_)
{
    other.session_ = nullptr;
    other.entered_ = false;
}

SourceProviderCallbackScope& SourceProviderCallbackScope::operator=(SourceProviderCallbackScope&& other) noexcept
{
    if (this != &other)
    {
        // The entry this scope already holds must be left before it is overwritten, or the barrier
        // would count it forever. The self-move test keeps a scope from giving up its own entry
        // here.
        Reset();
        session_ = other.session_;
        entered_ = other.entered_;
        other.session_ = nullptr;
        other.entered_ = false;
    }
    return *this;
}

void SourceProviderCallbackScope::Reset() noexcept
{
    // A scope whose entry was refused still has a session but entered_ is false, so it reports no
    // leave. Clearing both fields makes a second Reset do nothing.
    if (entered_ && session_ != nullptr)
    {
        session_->LeaveProviderCallback();
    }
    session_ = nullptr;
    entered_ = false;
}

SourceProviderSession::SourceProviderSession(Core::SourceDefinitionRecord source, SourceProviderCatalogEntry entry,
                                             std::unique_ptr<ISourceProviderInstance> instance,
                                             std::shared_ptr<std::atomic<std::uint64_t>> presentationRevision)
    : source_(std::move(source)), entry_(std::move(entry)), instance_(std::move(instance)),
      presentationRevision_(std::move(presentationRevision))
{
    health_.state = SourceProviderHealthState::Ready;
    SetProviderHealthMessage(health_, L"status.fd3f74bdae491e27");
}

SourceProviderSession::~SourceProviderSession()
{
    // Gives running callbacks no time to finish. A session that was closed earlier returns from
    // Destroy at once.
    try
    {
        (void)Destroy(std::chrono::milliseconds(0));
    }
    catch (...)
    {
        // A destructor reports nothing; the catalog never frees a session in use.
    }
}

// closeRequested_ is not cleared again, so a session whose Destroy failed stays unusable, though
// Destroy itself may be called again. The caller holds stateMutex_.
bool SourceProviderSession::UnusableLocked() const noexcept
{
    return !instance_ || state_ == SourceProviderSessionState::Closed || closeRequested_;
}

void SourceProviderSession::AdvancePresentationRevisionLocked() noexcept
{
    if (!presentationRevision_)
    {
        return;
    }
    std::uint64_t current = presentationRevision_->load();
    // The counter is shared, so stateMutex_ alone does not protect it. A failed exchange reloads
    // `current` and the loop tries again with the new value. At the maximum it stops instead of
    // wrapping to 0, which would look older to readers.
    while (current != std::numeric_limits<std::uint64_t>::max() &&
           !presentationRevision_->compare_exchange_weak(current, current + 1))
    {
    }
}

// Changes the health but not state_, so the session stays usable after a failed provider call. The
// next successful view change or settings update replaces the failure. The diagnostic text of the
// result is not copied.
void SourceProviderSession::RecordFailureLocked(const SourceProviderResult& result)
{
    health_.state = SourceProviderHealthState::Failed;
    health_.statusText = result.message;
    health_.messageKey = result.messageKey;
    health_.detail.clear();
    health_.nativeCode = 0;
    AdvancePresentationRevisionLocked();
}

// Takes stateMutex_ itself, so it must not be called with that lock held; code that holds it uses
// the Locked form. Returning the result lets callers record and return in one step.
SourceProviderResult SourceProviderSession::RecordFailure(const SourceProviderResult& result)
{
    std::lock_guard state(stateMutex_);
    RecordFailureLocked(result);
    return result;
}

void SourceProviderSession::UpdateStateLocked()
{
    // A close request outranks the view counts, so a view leaving late cannot turn a closing
    // session back into a ready one. The health is left as it is.
    if (closeRequested_)
    {
        state_ = SourceProviderSessionState::Closing;
        AdvancePresentationRevisionLocked();
        return;
    }
    // Live is tested first because a live view is counted in both counters: one live view gives
    // visible 1 and live 1.
    if (liveViewCount_ > 0)
    {
        state_ = SourceProviderSessionState::Live;
        health_.state = SourceProviderHealthState::Live;
        SetProviderHealthMessage(health_, L"status.8612f9eda1526c12");
    }
    else if (visibleViewCount_ > 0)
    {
        state_ = SourceProviderSessionState::Visible;
        health_.state = SourceProviderHealthState::Visible;
        SetProviderHealthMessage(health_, L"status.6527eea5455a467c");
    }
    else
    {
        state_ = SourceProviderSessionState::Ready;
        health_.state = SourceProviderHealthState::Ready;
        SetProviderHealthMessage(health_, L"status.SourceProviderLifecycle.7cf7e2b3e4b8");
    }
    health_.detail.clear();
    health_.nativeCode = 0;
    AdvancePresentationRevisionLocked();
}

SourceProviderResult SourceProviderSession::Activate(SourceProviderViewKind kind)
{
    // Held to the end, so the counts read below are still right when they are raised, although
    // stateMutex_ is released in between.
    std::lock_guard operation(operationMutex_);
    std::uint32_t visible = 0;
    bool needActivate = false;
    {
        std::lock_guard state(stateMutex_);
        if (UnusableLocked())
        {
            return MakeLocalizedProviderResult(7, L"native.6b0d69d002966aa3");
        }
        visible = visibleViewCount_;
        // Traced from zero: a plain view calls Show and gives visible 1, live 0. A live view then
        // calls only Activate and gives 2 and 1. Another live view calls neither and gives 3 and
        // 2.
        needActivate = kind == kSourceProviderLiveView && liveViewCount_ == 0;
    }
    const bool showing = visible == 0;
    if (showing)
    {
        SourceProviderResult shown = GuardProviderCall("activation", [&] { return instance_->Show(); });
        if (shown.Failed())
        {
            return RecordFailure(shown);
        }
    }
    if (needActivate)
    {
        SourceProviderResult activated = GuardProviderCall("activation", [&] { return instance_->Activate(); });
        if (activated.Failed())
        {
            // Undoes only what this call did: if the provider was shown before, other views still
            // need it. The result of Hide is dropped so that the caller sees the failure that
            // started this.
            if (showing)
            {
                SourceProviderResult hidden = GuardProviderCall("activation", [&] { return instance_->Hide(); });
                (void)hidden;
            }
            return RecordFailure(activated);
        }
    }
    // Counts rise only after the provider calls succeeded, so a failed attempt leaves no view to
    // deactivate.
    std::lock_guard state(stateMutex_);
    ++visibleViewCount_;
    if (kind == kSourceProviderLiveView)
    {
        ++liveViewCount_;
    }
    ++revision_;
    UpdateStateLocked();
    return OkProviderResult();
}

SourceProviderResult SourceProviderSession::Deactivate(SourceProviderViewKind kind)
{
    std::lock_guard operation(operationMutex_);
    std::uint32_t visible = 0;
    std::uint32_t live = 0;
    {
        std::lock_guard state(stateMutex_);
        // Less strict than UnusableLocked: a session that is closing but still has its instance
        // lets its views leave.
        if (!instance_ || state_ == SourceProviderSessionState::Closed)
        {
            return MakeLocalizedProviderResult(4, L"native.SourceProviderLifecycle.2a49b7992d7b");
        }
        visible = visibleViewCount_;
        live = liveViewCount_;
    }
    // Together with the live check below this keeps the unsigned counters from dropping under zero
    // and wrapping to a huge value.
    if (visible == 0)
    {
        return MakeLocalizedProviderResult(1, L"native.eec4129a437419be");
    }
    if (kind == kSourceProviderLiveView && live == 0)
    {
        return MakeLocalizedProviderResult(1, L"native.fcf0daa97622b7e6");
    }
    // Only the last live view stops live work. With visible 2 and live 1, a leaving live view
    // calls Deactivate but not Hide; the counts become 1 and 0 and the session is Visible.
    if (kind == kSourceProviderLiveView && live == 1)
    {
        SourceProviderResult result = GuardProviderCall("deactivation", [&] { return instance_->Deactivate(); });
        if (result.Failed())
        {
            return RecordFailure(result);
        }
    }
    // Reverses the order of activation: live work ends before the provider is hidden. A failure in
    // either call returns before the counts are lowered.
    if (visible == 1)
    {
        SourceProviderResult result = GuardProviderCall("deactivation", [&] { return instance_->Hide(); });
        if (result.Failed())
        {
            return RecordFailure(result);
        }
    }
    std::lock_guard state(stateMutex_);
    --visibleViewCount_;
    if (kind == kSourceProviderLiveView)
    {
        --liveViewCount_;
    }
    ++revision_;
    UpdateStateLocked();
    return OkProviderResult();
}

SourceProviderResult SourceProviderSession::ExecuteCommand(const SourceProviderCommand& command)
{
    std::lock_guard operation(operationMutex_);
    {
        std::lock_guard state(stateMutex_);
        if (UnusableLocked())
        {
            return MakeLocalizedProviderResult(7, L"native.SourceProviderLifecycle.f1eb0fe4ecf1");
        }
        // A command needs at least one view, since a session without views is in neither of these
        // states.
        if (state_ != SourceProviderSessionState::Visible && state_ != SourceProviderSessionState::Live)
        {
            return MakeLocalizedProviderResult(1, L"native.fa0d887a9056dccb");
        }
        if (IsLiveOnlySourceProviderCommand(command.kind) && state_ != SourceProviderSessionState::Live)
        {
            return MakeLocalizedProviderResult(1, L"native.deec0dd6bf798cf9");
        }
    }
    SourceProviderResult result = GuardProviderCall("command execution", [&] { return instance_->ExecuteCommand(command); });
    // A successful command changes neither the state nor the revision; only a failure is recorded.
    return result.Failed() ? RecordFailure(result) : result;
}

SourceProviderResult SourceProviderSession::UpdateSettings(const SourceProviderSettings& settings,
                                                           const SourceProviderRuntimeRenderContext& context)
{
    std::lock_guard operation(operationMutex_);
    {
        // No view is required here, unlike for a command, so a hidden provider can receive new
        // settings too.
        std::lock_guard state(stateMutex_);
        if (UnusableLocked())
        {
            return MakeLocalizedProviderResult(7, L"native.SourceProviderLifecycle.ba8592f93484");
        }
    }
    SourceProviderResult result =
        GuardProviderCall("settings update", [&] { return instance_->UpdateSettings(settings, context); });
    if (result.Failed())
    {
        return RecordFailure(result);
    }
    // The counts have not changed; deriving the state again clears an earlier failure from the
    // health.
    std::lock_guard state(stateMutex_);
    ++revision_;
    UpdateStateLocked();
    return result;
}

SourceProviderResult SourceProviderSession::Destroy(std::chrono::milliseconds timeout)
{
    std::lock_guard operation(operationMutex_);
    std::uint32_t visible = 0;
    std::uint32_t live = 0;
    {
        std::unique_lock state(stateMutex_);
        // Makes repeated calls harmless: a closed session reports success without touching
        // anything.
        if (state_ == SourceProviderSessionState::Closed)
        {
            return OkProviderResult();
        }
        // Set under the same lock EnterProviderCallback checks it with, so a callback either
        // entered before this point and is waited for, or is refused.
        closeRequested_ = true;
        state_ = SourceProviderSessionState::Closing;
        AdvancePresentationRevisionLocked();
        barrier_.BeginClosing();
        state.unlock();

        // Waits without stateMutex_, so snapshots and refused callbacks are not held up.
        // operationMutex_ stays locked, so a running callback must not call a method that needs
        // it: it would stall, and the drain would run into the timeout.
        const bool drained = barrier_.WaitForDrained(timeout);
        state.lock();
        // The provider has not been told to stop yet. The session stays in Closing, and a later
        // Destroy can wait again.
        if (!drained)
        {
            SourceProviderResult result = MakeLocalizedProviderResult(8, L"native.b7308053a6efaaad");
            RecordFailureLocked(result);
            return result;
        }
        // With no instance there is nothing to unwind, so the session closes directly.
        if (!instance_ || state_ == SourceProviderSessionState::Closed)
        {
            state_ = SourceProviderSessionState::Closed;
            health_.state = SourceProviderHealthState::Closed;
            SetProviderHealthMessage(health_, L"status.44078415cbea3633");
            AdvancePresentationRevisionLocked();
            return OkProviderResult();
        }
        visible = visibleViewCount_;
        live = liveViewCount_;
    }
    instance_->PrepareDestroy();
    // One call is enough for any number of live views, because Activate was called only for the
    // first. The counts are cleared after the provider's Destroy succeeds, so a retry after a
    // failure starts again from here.
    if (live > 0)
    {
        SourceProviderResult result = GuardProviderCall("destroy", [&] { return instance_->Deactivate(); });
        if (result.Failed())
        {
            return RecordFailure(result);
        }
    }
    if (visible > 0)
    {
        SourceProviderResult result = GuardProviderCall("destroy", [&] { return instance_->Hide(); });
        if (result.Failed())
        {
            return RecordFailure(result);
        }
    }
    instance_->DetachSinks();
    SourceProviderResult destroyed = GuardProviderCall("destroy", [&] { return instance_->Destroy(); });
    // The instance is kept on failure, which is what allows another attempt.
    if (destroyed.Failed())
    {
        return RecordFailure(destroyed);
    }
    // Takes the instance out under the lock but frees it after the lock is released, so the
    // provider's destructor does not run with stateMutex_ held.
    std::unique_ptr<ISourceProviderInstance> released;
    {
        std::lock_guard state(stateMutex_);
        released = std::move(instance_);
        visibleViewCount_ = 0;
        liveViewCount_ = 0;
        ++revision_;
        state_ = SourceProviderSessionState::Closed;
        health_.state = SourceProviderHealthState::Closed;
        SetProviderHealthMessage(health_, L"status.SourceProviderLifecycle.9cf9d9f5c981");
        health_.detail.clear();
        health_.nativeCode = 0;
        AdvancePresentationRevisionLocked();
    }
    released.reset();
    return OkProviderResult();
}

void SourceProviderSession::RefreshProviderHealth()
{
    // Gives up when another operation is running instead of waiting behind a slow provider call;
    // the previous health stays until the next refresh. Once obtained, the lock keeps Destroy from
    // freeing the instance during the health call.
    std::unique_lock operation(operationMutex_, std::try_to_lock);
    if (!operation.owns_lock())
    {
        return;
    }
    {
        std::lock_guard state(stateMutex_);
        if (UnusableLocked())
        {
            return;
        }
    }
    SourceProviderHealthSnapshot reported;
    try
    {
        reported = instance_->Health();
        // None means the provider has nothing to report, so the health derived from the views
        // stands.
        if (reported.state == SourceProviderHealthState::None)
        {
            return;
        }
        std::wstring filtered = SanitizeProviderHealthText(reported.statusText);
        // The provider's key names its unfiltered text, so it survives only if the filter changed
        // nothing. A replaced text gets a fixed key; a merely reworded one, such as "Native "
        // turned into "Orvex ", gets none.
        if (filtered != reported.statusText)
        {
            reported.messageKey = filtered == kGenericProviderStatusMessage
                                      ? std::wstring(L"status.SourceProviderLifecycle.e322a1e2bc85")
                                      : std::wstring();
        }
        reported.statusText = std::move(filtered);
        reported.detail.clear();
        reported.nativeCode = 0;
    }
    catch (...)
    {
        // Drops whatever was filled in before the throw, so no unfiltered text is left in the
        // report.
        reported = {};
        reported.state = SourceProviderHealthState::Failed;
        SetProviderHealthMessage(reported, L"status.SourceProviderLifecycle.072c305d7d83");
    }
    std::lock_guard state(stateMutex_);
    // Frequent refreshes with the same health must not advance the presentation revision, or
    // readers would see a change where there is none.
    if (reported.state == health_.state && reported.statusText == health_.statusText &&
        reported.messageKey == health_.messageKey && reported.detail == health_.detail &&
        reported.nativeCode == health_.nativeCode)
    {
        return;
    }
    health_ = std::move(reported);
    AdvancePresentationRevisionLocked();
}

SourceProviderSessionSnapshot SourceProviderSession::Snapshot() const
{
    SourceProviderSessionSnapshot snapshot;
    {
        // One lock for all fields makes them belong to the same moment. operationMutex_ is not
        // taken, so a snapshot can be had during a long provider call.
        std::lock_guard state(stateMutex_);
        snapshot.sourceId = source_.id;
        snapshot.providerKey = source_.provider_key;
        snapshot.sourceTypeValue = source_.source_type_value;
        snapshot.state = state_;
        snapshot.health = health_;
        snapshot.visibleViewCount = visibleViewCount_;
        snapshot.liveViewCount = liveViewCount_;
        snapshot.revision = revision_;
        snapshot.capabilities = entry_.capabilities;
        snapshot.videoDeliveryFlags = entry_.videoDeliveryFlags;
        snapshot.audioDeliveryFlags = entry_.audioDeliveryFlags;
    }
    // Read after the lock is released, so this count may be slightly newer than the other fields.
    snapshot.activeCallbackCount = barrier_.ActiveCallbacks();
    return snapshot;
}

bool SourceProviderSession::TryGetBrowserSnapshot(SourceProviderBrowserSnapshot& out) const
{
    // Keeps the instance from being closed and freed during the call below, at the price of
    // waiting for a running operation. The state lock alone would not do, as it is released first.
    std::lock_guard operation(operationMutex_);
    {
        std::lock_guard state(stateMutex_);
        if (UnusableLocked())
        {
            return false;
        }
    }
    return instance_->TryGetBrowserSnapshot(out);
}

bool SourceProviderSession::TryGetPlaybackSnapshot(SourceProviderPlaybackSnapshot& out) const
{
    std::lock_guard operation(operationMutex_);
    {
        std::lock_guard state(stateMutex_);
        if (UnusableLocked())
        {
            return false;
        }
    }
    return instance_->TryGetPlaybackSnapshot(out);
}

void SourceProviderSession::PublishPlaybackState() const
{
    // The same pattern as the snapshot reads: the operation lock protects the instance while the
    // provider publishes. On a closing session nothing is published.
    std::lock_guard operation(operationMutex_);
    {
        std::lock_guard state(stateMutex_);
        if (UnusableLocked())
        {
            return;
        }
    }
    instance_->PublishPlaybackState();
}

SourceProviderCallbackScope SourceProviderSession::EnterProviderCallback()
{
    std::lock_guard state(stateMutex_);
    if (state_ == SourceProviderSessionState::Closed || closeRequested_)
    {
        return {};
    }
    // The scope keeps a plain pointer to this session and must be gone before the session is
    // freed. If the barrier refuses, the scope reports no leave.
    return SourceProviderCallbackScope(this, barrier_.TryEnterCallback());
}

void SourceProviderSession::LeaveProviderCallback() noexcept
{
    // Runs from the scope's noexcept Reset, where an escaping exception would end the process. It
    // takes neither session mutex, so a callback can leave while Destroy is waiting.
    try
    {
        barrier_.LeaveCallback();
    }
    catch (...)
    {
        // An unmatched leave is the caller's bug; the count stays at zero.
    }
}

} // namespace Orvex::Native::Runtime::Providers
