/*
 * Runs a remote stream as a media source. Public calls change shared state under one mutex, and a
 * single worker thread waits on that state and makes one connection attempt after another. A
 * generation counter, raised by settings changes that matter to an attempt, tells the worker that
 * its result or its wait is out of date. Calls that end an attempt set its stop flag, interrupt
 * the session and wake the worker. The mutex is free while the session runs, because the session
 * reports its route through a callback that takes the same mutex.
 */
#include "runtime/guest/RemoteSourceProvider.h"

#include <algorithm>
#include <system_error>

namespace Orvex::Native::Guest
{

namespace
{

namespace Providers = Runtime::Providers;
using Providers::SourceProviderHealthState;
using Providers::SourceProviderResult;
using Providers::SourceProviderSetting;
using Providers::SourceProviderSettingKind;
using Providers::SourceProviderSettings;

// Bounds of the wait between attempts. A connection puts the wait back to the first value.
constexpr std::chrono::milliseconds kFirstRetryDelay{250};
constexpr std::chrono::milliseconds kLargestRetryDelay{5000};
constexpr std::int64_t kLargestSide = 8192;
constexpr std::int64_t kLargestFrameRate = 60;
constexpr std::uint32_t kCapabilityFlag16 = 16;

constexpr std::wstring_view kInvalidLinkKey = L"native.636f0b119ea5dcf1";
constexpr std::wstring_view kInvalidSizeKey = L"native.fb92599331c9e6d4";
constexpr std::wstring_view kInvalidQualityKey = L"native.RemoteSourceProvider.34ae58a7161d";
constexpr std::wstring_view kInvalidEnabledKey = L"native.6f853a833e7ee413";
constexpr std::wstring_view kClosedKey = L"native.58c7fddaee887099";
constexpr std::wstring_view kWorkerLinkKey = L"native.RemoteSourceProvider.ef967ec0bf31";

constexpr std::wstring_view kReadyKey = L"status.37dec23fe8450186";
constexpr std::wstring_view kStoppedKey = L"status.85a898ef2607abb2";
constexpr std::wstring_view kConnectingKey = L"status.df9b76bfc95bff94";
constexpr std::wstring_view kWaitingKey = L"status.remoteSource.connection.waiting";
constexpr std::wstring_view kRetryingKey = L"status.f70824ca1843159e";
constexpr std::wstring_view kWorkerFailedKey = L"status.38d02fa71c1455fa";
constexpr std::wstring_view kDestroyedKey = L"status.507707b3970818a7";
constexpr std::wstring_view kLocalRouteKey = L"status.remoteSource.connection.local";
constexpr std::wstring_view kInternetRouteKey = L"status.remoteSource.connection.internet";
constexpr std::wstring_view kCheckingRouteKey = L"status.remoteSource.connection.checking";

// The first match wins if a key occurs twice. The pointer leads into the caller's list, so it must
// not be used after that list changes or goes away.
const SourceProviderSetting* FindSetting(const SourceProviderSettings& settings, std::wstring_view key)
{
    const auto found =
        std::find_if(settings.begin(), settings.end(), [key](const SourceProviderSetting& s) { return s.key == key; });
    return found != settings.end() ? &*found : nullptr;
}

// A missing setting and one of another kind both read as empty text, which the receiver link
// parser rejects.
std::wstring TextSetting(const SourceProviderSettings& settings, std::wstring_view key)
{
    const SourceProviderSetting* setting = FindSetting(settings, key);
    return setting != nullptr && setting->kind == SourceProviderSettingKind::Text ? setting->textValue : std::wstring();
}

// Missing gives `fallback`; a setting of another kind gives false.
bool BooleanSetting(const SourceProviderSettings& settings, std::wstring_view key, bool fallback)
{
    const SourceProviderSetting* setting = FindSetting(settings, key);
    if (setting == nullptr)
    {
        return fallback;
    }
    return setting->kind == SourceProviderSettingKind::Boolean && setting->boolValue;
}

// Values that passed ValidateRemoteSourceSettings are at most 8192 under the keys read here, so
// the cast to 32 bits loses nothing.
std::int32_t IntegerSetting(const SourceProviderSettings& settings, std::wstring_view key, std::int32_t fallback)
{
    const SourceProviderSetting* setting = FindSetting(settings, key);
    return setting != nullptr ? static_cast<std::int32_t>(setting->intValue) : fallback;
}

// An absent switch counts as on, so settings stored without it still connect.
bool ConnectionEnabled(const SourceProviderSettings& settings)
{
    return BooleanSetting(settings, L"connectionEnabled", true);
}

SourceProviderSetting MakeSetting(std::wstring key, SourceProviderSettingKind kind)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = kind;
    return setting;
}

std::wstring_view ProviderKey(RemoteSourceKind kind)
{
    switch (kind)
    {
    case RemoteSourceKind::RemoteAudio: return L"RemoteAudio";
    case RemoteSourceKind::RemoteScreen: return L"RemoteScreen";
    default: return L"RemoteCamera";
    }
}

std::wstring_view DisplayName(RemoteSourceKind kind)
{
    switch (kind)
    {
    case RemoteSourceKind::RemoteAudio: return L"Remote Audio";
    case RemoteSourceKind::RemoteScreen: return L"Remote Screen";
    default: return L"Remote Camera";
    }
}

// Takes only the id from the source; the provider key and type number follow the factory's kind,
// whatever the source record holds.
Core::SourceDefinitionRecord IdentitySource(const Core::SourceDefinitionRecord& source, RemoteSourceKind kind)
{
    Core::SourceDefinitionRecord record;
    record.id = source.id;
    record.provider_key = std::wstring(ProviderKey(kind));
    record.source_type_value = static_cast<std::uint32_t>(kind);
    return record;
}

} // namespace

// Describes one kind together with its default settings. An instance takes its capabilities and
// delivery flags from this same entry, so a change here alters both what the catalog offers and
// what running sources report.
Providers::SourceProviderCatalogEntry RemoteSourceCatalogEntry(RemoteSourceKind kind)
{
    Providers::SourceProviderCatalogEntry entry;
    entry.providerKey = std::wstring(ProviderKey(kind));
    entry.displayName = std::wstring(DisplayName(kind));
    entry.sourceTypeName = entry.providerKey;
    entry.sourceTypeValue = static_cast<std::uint32_t>(kind);
    const bool audioOnly = kind == RemoteSourceKind::RemoteAudio;
    entry.capabilities = audioOnly ? Providers::kSourceProviderProducesAudio
                                   : Providers::kSourceProviderProducesVideo | Providers::kSourceProviderProducesAudio |
                                         kCapabilityFlag16;
    entry.videoDeliveryFlags = audioOnly ? 0 : 2;
    entry.audioDeliveryFlags = 4;
    auto& settings = entry.defaultSettings;
    // The text settings get no value here; the receiver link has to be filled in before the
    // settings pass validation.
    settings.push_back(MakeSetting(L"shareUrl", SourceProviderSettingKind::Text));
    settings.push_back(MakeSetting(L"receiverUrl", SourceProviderSettingKind::Text));
    settings.push_back(MakeSetting(L"streamKey", SourceProviderSettingKind::Text));
    settings.push_back(MakeSetting(L"useFourK", SourceProviderSettingKind::Boolean));
    SourceProviderSetting enabled = MakeSetting(L"connectionEnabled", SourceProviderSettingKind::Boolean);
    enabled.boolValue = true;
    settings.push_back(std::move(enabled));
    // UpdateSettings and WorkerLoop use these same numbers as fallbacks. Change them together, or
    // a missing setting and a default one would ask for different pictures.
    for (const auto& [key, value] : {std::pair{L"width", 1920}, std::pair{L"height", 1080}, std::pair{L"fps", 30}})
    {
        SourceProviderSetting number = MakeSetting(key, SourceProviderSettingKind::Int64);
        number.intValue = value;
        settings.push_back(std::move(number));
    }
    return entry;
}

// Returns the first failure found. The receiver link is the one required setting and must fit the
// host configured for this kind; the others may be missing, but when present must have the right
// kind and range.
SourceProviderResult ValidateRemoteSourceSettings(RemoteSourceKind kind, const SourceProviderSettings& settings)
{
    if (!ParseRemoteReceiverStream(static_cast<std::int32_t>(kind), TextSetting(settings, L"receiverUrl")))
    {
        return Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kInvalidLinkKey);
    }
    // Both ends are allowed: an fps of 1 or 60 passes, 0 or 61 fails.
    for (const auto& [key, largest] :
         {std::pair{L"width", kLargestSide}, std::pair{L"height", kLargestSide}, std::pair{L"fps", kLargestFrameRate}})
    {
        const SourceProviderSetting* setting = FindSetting(settings, key);
        if (setting != nullptr &&
            (setting->kind != SourceProviderSettingKind::Int64 || setting->intValue < 1 || setting->intValue > largest))
        {
            return Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kInvalidSizeKey);
        }
    }
    // A stored false is fine for each kind; true is accepted for the camera alone.
    if (const SourceProviderSetting* fourK = FindSetting(settings, L"useFourK");
        fourK != nullptr && (fourK->kind != SourceProviderSettingKind::Boolean ||
                             (fourK->boolValue && kind != RemoteSourceKind::RemoteCamera)))
    {
        return Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kInvalidQualityKey);
    }
    if (const SourceProviderSetting* enabled = FindSetting(settings, L"connectionEnabled");
        enabled != nullptr && enabled->kind != SourceProviderSettingKind::Boolean)
    {
        return Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, kInvalidEnabledKey);
    }
    return Providers::OkProviderResult();
}

RemoteSourceProviderFactory::RemoteSourceProviderFactory(RemoteStreamConnectionConfig config, RemoteSourceKind kind)
    : config_(std::move(config)), kind_(kind)
{
}

Providers::SourceProviderCatalogEntry RemoteSourceProviderFactory::DescribeProvider() const
{
    return RemoteSourceCatalogEntry(kind_);
}

SourceProviderResult RemoteSourceProviderFactory::ValidateSettings(const Providers::SourceProviderCreateContext& context) const
{
    return ValidateRemoteSourceSettings(kind_, context.settings);
}

// The instance receives its own copy of the configuration, so the factory can go on creating
// others from config_.
std::unique_ptr<Providers::ISourceProviderInstance>
RemoteSourceProviderFactory::CreateProvider(const Providers::SourceProviderCreateContext& context)
{
    return std::make_unique<RemoteSourceProvider>(config_, kind_, context);
}

// Members are built in their declared order, so entry_ is complete before identity_ reads it. The
// worker starts at the very end, because it uses the mutex, the settings and the health as soon as
// it runs.
RemoteSourceProvider::RemoteSourceProvider(RemoteStreamConnectionConfig config, RemoteSourceKind kind,
                                           const Providers::SourceProviderCreateContext& context)
    : ISourceProviderInstance(context.playbackObserver), kind_(kind), entry_(RemoteSourceCatalogEntry(kind)),
      identity_(IdentitySource(context.source, kind), entry_.capabilities, entry_.videoDeliveryFlags,
                entry_.audioDeliveryFlags),
      sourceId_(context.source.id), settings_(context.settings), session_(std::move(config))
{
    // Set without the lock, since no other thread knows the instance until the worker starts.
    SetHealthLocked(SourceProviderHealthState::Ready, kReadyKey);
    attemptStop_ = std::make_shared<std::atomic<bool>>(false);
    // std::thread reports a thread the system cannot start as std::system_error,
    // which the framework turns into the creation's failure.
    worker_ = std::thread([this] { WorkerLoop(); });
}

// Covers an owner that did not call Destroy itself. Exceptions are held back because one leaving a
// destructor ends the process.
RemoteSourceProvider::~RemoteSourceProvider()
{
    try
    {
        Destroy();
    }
    catch (...)
    {
    }
}

Providers::SourceProviderDescriptor RemoteSourceProvider::DescribeSourceProvider() const
{
    return identity_.Describe();
}

// The session takes both sinks in one call, so attaching one also passes the other as it stands,
// null if it was not attached yet. The audio kind passes no video sink even when it has one.
void RemoteSourceProvider::GiveSinksToSessionLocked()
{
    session_.SetSinks(kind_ == RemoteSourceKind::RemoteAudio ? nullptr : videoSink_, audioSink_);
}

void RemoteSourceProvider::AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink)
{
    std::lock_guard lock(mutex_);
    videoSink_ = &sink;
    GiveSinksToSessionLocked();
}

void RemoteSourceProvider::AttachAudioSink(Runtime::Av::IRuntimeAudioSink& sink)
{
    std::lock_guard lock(mutex_);
    audioSink_ = &sink;
    GiveSinksToSessionLocked();
}

// The session lets go of the sinks before the pointers are cleared. Holding the mutex throughout
// keeps an attach on another thread from falling between the two steps.
void RemoteSourceProvider::DetachSinks() noexcept
{
    std::lock_guard lock(mutex_);
    session_.SetSinks(nullptr, nullptr);
    videoSink_ = nullptr;
    audioSink_ = nullptr;
}

Providers::SourceProviderHealthSnapshot RemoteSourceProvider::Health() const
{
    std::lock_guard lock(mutex_);
    return health_;
}

// Showing a source does not connect it: the worker waits for active_, which Activate sets.
SourceProviderResult RemoteSourceProvider::Show()
{
    std::lock_guard lock(mutex_);
    const PlaybackState before = PlaybackStateLocked();
    shown_ = true;
    PublishIfChangedLocked(before);
    return Providers::OkProviderResult();
}

// Hiding also deactivates, so showing the source again does not bring the stream back until
// Activate is called.
SourceProviderResult RemoteSourceProvider::Hide()
{
    std::lock_guard lock(mutex_);
    // Read before the flags change, so that only a real difference is published. Hiding a source
    // that is already inactive publishes nothing.
    const PlaybackState before = PlaybackStateLocked();
    shown_ = false;
    active_ = false;
    StopAttemptLocked();
    wake_.notify_all();
    PublishIfChangedLocked(before);
    return Providers::OkProviderResult();
}

// Refused once destruction has begun, because the worker is leaving and would not serve the
// request.
SourceProviderResult RemoteSourceProvider::Activate()
{
    std::lock_guard lock(mutex_);
    if (destroying_)
    {
        return Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_CLOSING, kClosedKey);
    }
    const PlaybackState before = PlaybackStateLocked();
    active_ = true;
    wake_.notify_all();
    PublishIfChangedLocked(before);
    return Providers::OkProviderResult();
}

SourceProviderResult RemoteSourceProvider::Deactivate()
{
    std::lock_guard lock(mutex_);
    const PlaybackState before = PlaybackStateLocked();
    active_ = false;
    StopAttemptLocked();
    // The worker may be in a retry delay rather than in an attempt; waking it ends that delay at
    // once.
    wake_.notify_all();
    PublishIfChangedLocked(before);
    return Providers::OkProviderResult();
}

// Settings that fail validation change nothing, and a running attempt goes on with the old ones. A
// new shareUrl or streamKey alone is stored without a restart, as an attempt reads neither.
SourceProviderResult RemoteSourceProvider::UpdateSettings(const SourceProviderSettings& settings,
                                                          const Providers::SourceProviderRuntimeRenderContext&)
{
    SourceProviderResult valid = ValidateRemoteSourceSettings(kind_, settings);
    if (valid.Failed())
    {
        return valid;
    }
    std::lock_guard lock(mutex_);
    const PlaybackState before = PlaybackStateLocked();
    const SourceProviderSettings& old = settings_;
    // Missing values compare as their defaults, so adding a width of 1920 where there was none
    // does not restart. A failed provider restarts on any valid update, even an identical one,
    // since a new generation is what gets the worker out of its failure wait.
    const bool restart = TextSetting(old, L"receiverUrl") != TextSetting(settings, L"receiverUrl") ||
                         BooleanSetting(old, L"useFourK", false) != BooleanSetting(settings, L"useFourK", false) ||
                         ConnectionEnabled(old) != ConnectionEnabled(settings) ||
                         IntegerSetting(old, L"width", 1920) != IntegerSetting(settings, L"width", 1920) ||
                         IntegerSetting(old, L"height", 1080) != IntegerSetting(settings, L"height", 1080) ||
                         IntegerSetting(old, L"fps", 30) != IntegerSetting(settings, L"fps", 30) ||
                         health_.state == SourceProviderHealthState::Failed;
    // Must follow the comparison, because `old` refers to this same member.
    settings_ = settings;
    if (restart)
    {
        // Both steps are needed: the new generation ends a wait between attempts, and the stop
        // ends an attempt that is running.
        ++generation_;
        StopAttemptLocked();
        wake_.notify_all();
    }
    PublishIfChangedLocked(before);
    return Providers::OkProviderResult();
}

// Still returns true after destruction, with the state given as unavailable.
bool RemoteSourceProvider::TryGetPlaybackSnapshot(Providers::SourceProviderPlaybackSnapshot& out) const
{
    std::lock_guard lock(mutex_);
    out = Providers::SourceProviderPlaybackSnapshot{};
    out.available = true;
    out.state = PlaybackStateLocked();
    out.status = health_.statusText;
    out.statusKey = health_.messageKey;
    return true;
}

// Publishes the current state even if it has not changed, unlike PublishIfChangedLocked.
void RemoteSourceProvider::PublishPlaybackState() const
{
    std::lock_guard lock(mutex_);
    PublishPlaybackStateLocked(PlaybackStateLocked(), true, false);
}

// First half of destruction. The flag is never cleared again, so the worker returns at its next
// check. This call does not wait for that; Destroy does.
void RemoteSourceProvider::PrepareDestroy() noexcept
{
    std::lock_guard lock(mutex_);
    const PlaybackState before = PlaybackStateLocked();
    destroying_ = true;
    StopAttemptLocked();
    wake_.notify_all();
    PublishIfChangedLocked(before);
}

SourceProviderResult RemoteSourceProvider::Destroy()
{
    PrepareDestroy();
    // The mutex must be free during the join, because the worker needs it to come back from its
    // attempt. A call made on the worker itself skips the join, as a thread cannot join itself.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id())
    {
        worker_.join();
    }
    std::lock_guard lock(mutex_);
    // The closing steps run once, however often Destroy is called.
    if (!destroyed_)
    {
        destroyed_ = true;
        session_.SetSinks(nullptr, nullptr);
        SetHealthLocked(SourceProviderHealthState::Closed, kDestroyedKey);
    }
    return Providers::OkProviderResult();
}

std::uint32_t RemoteSourceProvider::RetryDelayMilliseconds() const
{
    std::lock_guard lock(mutex_);
    return static_cast<std::uint32_t>(retryDelay_.count());
}

// The order of the tests decides: destruction hides a failure, a failure hides a stop, and a stop
// hides Live. An active, enabled source that is still connecting or waiting to retry comes out as
// ready.
Providers::SourceProviderPlaybackState RemoteSourceProvider::PlaybackStateLocked() const
{
    if (destroying_)
    {
        return Providers::kPlaybackUnavailable;
    }
    if (health_.state == SourceProviderHealthState::Failed)
    {
        return Providers::kPlaybackFailed;
    }
    const SourceProviderSetting* enabled = FindSetting(settings_, L"connectionEnabled");
    if (!active_ || (enabled != nullptr && !(enabled->kind == SourceProviderSettingKind::Boolean && enabled->boolValue)))
    {
        return Providers::kPlaybackStopped;
    }
    if (health_.state == SourceProviderHealthState::Live)
    {
        return Providers::kPlaybackPlaying;
    }
    return Providers::kPlaybackReady;
}

// What the worker requires before it starts an attempt and again before it retries one.
bool RemoteSourceProvider::ConnectionEnabledLocked() const
{
    return active_ && ConnectionEnabled(settings_);
}

// Detail and code are cleared so that those of an earlier state do not stay behind under the new
// one.
void RemoteSourceProvider::SetHealthLocked(SourceProviderHealthState state, std::wstring_view key)
{
    health_.state = state;
    health_.detail.clear();
    health_.nativeCode = 0;
    Providers::SetProviderHealthMessage(health_, key);
}

void RemoteSourceProvider::PublishIfChangedLocked(PlaybackState before) const
{
    const PlaybackState now = PlaybackStateLocked();
    if (now != before)
    {
        PublishPlaybackStateLocked(now, false, true);
    }
}

// The pointer is null between the end of one pass of the worker and the start of its next attempt.
// The interrupt is called with the mutex held, so it must not call OnRoute on the same thread,
// which would deadlock.
void RemoteSourceProvider::StopAttemptLocked()
{
    if (attemptStop_)
    {
        attemptStop_->store(true, std::memory_order_release);
    }
    session_.InterruptAttempt();
}

// The session calls this during Run, while the worker has released the mutex. A connection resets
// the back-off, so a drop after a long stream is retried after 250 ms and not after an earlier,
// longer wait. A lost connection changes the health but does not itself stop the attempt.
void RemoteSourceProvider::OnRoute(bool connected, OrvexGuestWebRtcIceRoute route)
{
    std::lock_guard lock(mutex_);
    const PlaybackState before = PlaybackStateLocked();
    if (connected)
    {
        // Any route other than local or internet reads as still being checked; the source counts
        // as live all the same.
        const std::wstring_view key = route == ORVEX_GUEST_WEBRTC_ICE_ROUTE_LOCAL      ? kLocalRouteKey
                                      : route == ORVEX_GUEST_WEBRTC_ICE_ROUTE_INTERNET ? kInternetRouteKey
                                                                                       : kCheckingRouteKey;
        SetHealthLocked(SourceProviderHealthState::Live, key);
        retryDelay_ = kFirstRetryDelay;
    }
    else
    {
        SetHealthLocked(SourceProviderHealthState::Visible, kWaitingKey);
    }
    // Moving from one route to another while live changes the health message only, so no playback
    // state is published.
    const PlaybackState now = PlaybackStateLocked();
    if (now != before)
    {
        PublishPlaybackStateLocked(now, false, false);
    }
}

// One pass waits until the source is wanted, copies the inputs, runs the session unlocked and
// picks the next wait from the result. The lock is held at the top of each pass, and the thread
// returns only when destroying_ is set.
void RemoteSourceProvider::WorkerLoop()
{
    std::unique_lock lock(mutex_);
    while (true)
    {
        try
        {
            wake_.wait(lock, [this] { return destroying_ || ConnectionEnabledLocked(); });
            if (destroying_)
            {
                return;
            }
            const PlaybackState before = PlaybackStateLocked();
            // A new flag for each attempt, or a stop meant for the last one would end this one
            // too. It is stored in the member before the unlock, so a stop that arrives before Run
            // begins is still recorded.
            auto stop = std::make_shared<std::atomic<bool>>(false);
            attemptStop_ = stop;
            // Copied under the mutex, because UpdateSettings may replace the settings during the
            // attempt. The copied generation later shows whether the result still belongs to the
            // current ones.
            const SourceProviderSettings settings = settings_;
            const std::uint64_t generation = generation_;
            SetHealthLocked(SourceProviderHealthState::Visible, kConnectingKey);
            PublishIfChangedLocked(before);
            // An attempt can last as long as the stream. Keeping the lock would block calls such
            // as Deactivate, and OnRoute could not get it.
            lock.unlock();

            GuestResult result;
            const std::optional<std::wstring> streamId =
                ParseRemoteReceiverStream(static_cast<std::int32_t>(kind_), TextSetting(settings, L"receiverUrl"));
            // Possible even after validation, for example when the configured host has changed
            // since. InvalidRequest makes the worker wait for a change instead of retrying.
            if (!streamId)
            {
                result = MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, kWorkerLinkKey);
            }
            else
            {
                const bool fourK = BooleanSetting(settings, L"useFourK", false);
                const bool camera = kind_ == RemoteSourceKind::RemoteCamera;
                // The camera ignores the width and height settings: it asks for 3840 by 2160 with
                // 4K on and 1920 by 1080 with it off. Other kinds use their settings.
                const std::int32_t width = camera ? (fourK ? 3840 : 1920) : IntegerSetting(settings, L"width", 1920);
                const std::int32_t height = camera ? (fourK ? 2160 : 1080) : IntegerSetting(settings, L"height", 1080);
                result = session_.Run(sourceId_, *streamId, kind_ != RemoteSourceKind::RemoteAudio, camera && !fourK,
                                      width, height, IntegerSetting(settings, L"fps", 30),
                                      Core::Threading::StopToken(stop),
                                      [this](bool connected, OrvexGuestWebRtcIceRoute route) { OnRoute(connected, route); });
            }

            lock.lock();
            // Destruction may have begun during the run. The worker then leaves the health alone,
            // and Destroy sets the closed state after the join.
            if (destroying_)
            {
                return;
            }
            // Read anew instead of reusing `before`, since OnRoute, Deactivate or UpdateSettings
            // may have published other states while the lock was released.
            const PlaybackState afterRun = PlaybackStateLocked();
            // While the source is wanted, the end of a run leads to another attempt even if its
            // result reports success.
            const bool retry = ConnectionEnabledLocked();
            if (retry)
            {
                SetHealthLocked(SourceProviderHealthState::Warning, kRetryingKey);
            }
            else
            {
                SetHealthLocked(SourceProviderHealthState::Ready, kStoppedKey);
            }
            PublishIfChangedLocked(afterRun);

            // If the generation moved during the run, neither wait is entered, so new settings are
            // tried at once even when the old ones were refused.
            if (result.code == GuestErrorCode::InvalidRequest && generation_ == generation)
            {
                // A link or a picture the source cannot take: wait for new settings.
                Providers::SetProviderHealthText(health_, result.message, result.messageKey);
                // Deactivating ends this wait too, which lets a later Activate try the same link
                // again.
                wake_.wait(lock, [&] { return destroying_ || !active_ || generation_ != generation; });
            }
            else if (retry && generation_ == generation)
            {
                const auto delay = retryDelay_;
                wake_.wait_for(lock, delay, [&] {
                    return destroying_ || !ConnectionEnabledLocked() || generation_ != generation;
                });
                // Waits grow from 250 to 500, 1000, 2000 and 4000 ms; the next doubling, 8000, is
                // cut to 5000. A wait that was cut short doubles the value as well.
                retryDelay_ = std::min(delay * 2, kLargestRetryDelay);
            }
            attemptStop_.reset();
        }
        catch (...)
        {
            // The exception may come from the unlocked run or from a step under the lock. The wait
            // below needs the lock held, and locking it twice is an error.
            if (!lock.owns_lock())
            {
                lock.lock();
            }
            if (destroying_)
            {
                return;
            }
            const std::uint64_t generation = generation_;
            SetHealthLocked(SourceProviderHealthState::Failed, kWorkerFailedKey);
            PublishPlaybackStateLocked(PlaybackStateLocked(), false, false);
            // Activating again does not end this wait. A valid UpdateSettings call does, because
            // it raises the generation whenever the health is Failed.
            wake_.wait(lock, [&] { return destroying_ || generation_ != generation; });
        }
    }
}

// Stops at the first kind the catalog refuses and returns that result, without taking back the
// kinds registered before it.
SourceProviderResult RegisterRemoteSourceProviders(Providers::SourceProviderCatalog& catalog,
                                                   const RemoteStreamConnectionConfig& config)
{
    for (const RemoteSourceKind kind :
         {RemoteSourceKind::RemoteCamera, RemoteSourceKind::RemoteAudio, RemoteSourceKind::RemoteScreen})
    {
        SourceProviderResult result = catalog.RegisterProvider(std::make_shared<RemoteSourceProviderFactory>(config, kind));
        if (result.Failed())
        {
            return result;
        }
    }
    return Providers::OkProviderResult();
}

} // namespace Orvex::Native::Guest
