/*
 * Registers the file, dynamic media, audio and network playback providers and implements the one
 * instance class that serves them all. Factories parse and validate settings; an instance is then
 * driven through Show, Activate, Deactivate, Hide and Destroy, with UpdateSettings and
 * ExecuteCommand changing it in between. Media runs on a single thread, started by StartWorker for
 * playback or by StartPosterWorker for a still frame, and joined by StopWorker. State is shared
 * under mutex_: the state-changing methods whose names end in Locked expect it held, while
 * StopWorker, StartWorker and StartPosterWorker take it themselves and must be called without it.
 */
#include "runtime/media/sources/playback/PlaybackSourceProviders.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/sources/BasicSourceParsers.h"
#include "runtime/media/sources/playback/PlaybackInputOpenOptions.h"
#include "runtime/media/sources/playback/PlaybackSettingsComparison.h"
#include "runtime/media/sources/playback/PlaybackSourceTypes.h"

#include <cmath>
#include <optional>
#include <system_error>

namespace Orvex::Native::Media::Sources::Playback
{

using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderPlaybackState;
using Runtime::Providers::SourceProviderResult;

namespace
{

// Either the type number or the provider key is enough to select these kinds, so a source that
// carries only one of the two is still recognised.
constexpr std::uint32_t kAudioPlaybackSourceType = 35;
constexpr std::uint32_t kDynamicMediaSourceType = 81;

// Values of providerState_. CurrentPlaybackStateLocked maps failed, paused and running directly;
// for ready and stopped it reports idlePlaybackState_ instead, so code that sets one of those two
// must keep idlePlaybackState_ right as well.
constexpr std::uint32_t kStateRunning = 3;
constexpr std::uint32_t kStatePaused = 4;
constexpr std::uint32_t kStateReady = 2;
constexpr std::uint32_t kStateStopped = 6;
constexpr std::uint32_t kStateFailed = 7;

bool IsAudioKind(std::uint32_t type, std::wstring_view key) noexcept
{
    return type == kAudioPlaybackSourceType || key == kAudioPlaybackSourceProviderKey;
}

bool IsDynamicMediaKind(std::uint32_t type, std::wstring_view key) noexcept
{
    return type == kDynamicMediaSourceType || key == kDynamicMediaPlaybackSourceProviderKey;
}

// The order of the tests is the precedence of the kinds: audio, dynamic media, network, and file
// for whatever is left. A source with type 35 and the key of a network row is therefore an audio
// source. The instance's own kind tests must keep the same order, or its descriptor and its
// behaviour would disagree.
MediaProviderDescriptor DescriptorFor(const Runtime::Providers::SourceProviderCreateContext& context)
{
    const std::uint32_t type = context.source.source_type_value;
    const std::wstring& key = context.source.provider_key;
    if (IsAudioKind(type, key))
    {
        return BuildAudioPlaybackSourceDescriptor();
    }
    if (IsDynamicMediaKind(type, key))
    {
        return BuildDynamicMediaPlaybackSourceDescriptor();
    }
    if (const NetworkPlaybackSourceSpec* spec = FindNetworkPlaybackSourceSpec(type, key))
    {
        return BuildNetworkPlaybackSourceDescriptor(*spec);
    }
    return BuildFilePlaybackSourceDescriptor();
}

// The verified FFmpeg tools folder of the runtime payload.
MediaResult ResolveToolsRoot(std::filesystem::path& toolsRoot)
{
    std::filesystem::path root;
    // An exception from the payload lookup becomes an Unavailable result, so callers have just one
    // kind of failure to handle. toolsRoot is left untouched in that case.
    try
    {
        root = Platform::Foundation::ResolveRuntimePayloadRoot();
    }
    catch (const std::exception&)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::Unavailable, L"native.bd6d5c2ab4f47a65");
    }
    return ResolveLockedFfmpegToolsRoot(root, toolsRoot);
}

// A setting read as text: kinds Text and Path alike; absent or of another kind gives
// `fallback`.
std::wstring TextSetting(const Runtime::Providers::SourceProviderSettings& settings, std::wstring_view key,
                         std::wstring_view fallback)
{
    const Runtime::Providers::SourceProviderSetting* setting = FindProviderSetting(settings, key);
    // The kind is checked before textValue is read, so a number stored under this key gives the
    // fallback and not whatever text the entry holds. An entry that is present but empty gives the
    // empty text, not the fallback.
    if (setting == nullptr || (setting->kind != Runtime::Providers::SourceProviderSettingKind::Text &&
                               setting->kind != Runtime::Providers::SourceProviderSettingKind::Path))
    {
        return std::wstring(fallback);
    }
    return setting->textValue;
}

} // namespace

// isLocalFile alone decides which of the two locators counts; the other may still be filled in and
// is ignored. A network URL is carried in a path object too, so both cases share one type.
std::filesystem::path ResolvePlaybackInputLocator(const FilePlaybackSourceSettings& settings)
{
    return Core::Paths::FromWideText(settings.isLocalFile ? settings.filePath : settings.networkInputUrl);
}

// Factories.

Runtime::Providers::SourceProviderCatalogEntry FilePlaybackSourceProviderFactory::DescribeProvider() const
{
    return EntryWithDefaults(BuildFilePlaybackSourceDescriptor());
}

SourceProviderResult FilePlaybackSourceProviderFactory::ValidateSettings(
    const Runtime::Providers::SourceProviderCreateContext& context) const
{
    // The two extra arguments choose the parsing rules and match what an instance of this kind
    // passes in Show: not audio, and no network row. If they differed, settings accepted here
    // could be parsed differently when shown.
    return FromMediaResult(ValidateFilePlaybackSourceSettings(ParseSettings(context.settings, false, nullptr)));
}

std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
FilePlaybackSourceProviderFactory::CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context)
{
    // The four factories create the same class. The instance works out its kind from the type
    // number and key in the context, not from the factory that made it.
    return std::make_unique<FilePlaybackSourceProviderInstance>(context);
}

Runtime::Providers::SourceProviderCatalogEntry DynamicMediaPlaybackSourceProviderFactory::DescribeProvider() const
{
    return EntryWithDefaults(BuildDynamicMediaPlaybackSourceDescriptor());
}

SourceProviderResult DynamicMediaPlaybackSourceProviderFactory::ValidateSettings(
    const Runtime::Providers::SourceProviderCreateContext& context) const
{
    // Dynamic media can hold an image or playable media, so the image settings are checked first
    // and their failure is returned before the playback settings are parsed.
    if (SourceProviderResult image = ValidateDynamicMediaImageProviderSettings(context.settings); image.Failed())
    {
        return image;
    }
    return FromMediaResult(ValidateDynamicMediaPlaybackSourceSettings(ParseSettings(context.settings, false, nullptr)));
}

std::unique_ptr<Runtime::Providers::ISourceProviderInstance> DynamicMediaPlaybackSourceProviderFactory::CreateProvider(
    const Runtime::Providers::SourceProviderCreateContext& context)
{
    return std::make_unique<FilePlaybackSourceProviderInstance>(context);
}

Runtime::Providers::SourceProviderCatalogEntry AudioPlaybackSourceProviderFactory::DescribeProvider() const
{
    return EntryWithDefaults(BuildAudioPlaybackSourceDescriptor());
}

SourceProviderResult AudioPlaybackSourceProviderFactory::ValidateSettings(
    const Runtime::Providers::SourceProviderCreateContext& context) const
{
    return FromMediaResult(ValidateAudioPlaybackSourceSettings(ParseSettings(context.settings, true, nullptr)));
}

std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
AudioPlaybackSourceProviderFactory::CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context)
{
    return std::make_unique<FilePlaybackSourceProviderInstance>(context);
}

// Registration stops at the first failure and returns it. Providers registered before that point
// are not taken back here, so the caller may be left with a partly filled catalog.
SourceProviderResult RegisterPlaybackSourceProviders(Runtime::Providers::SourceProviderCatalog& catalog)
{
    if (SourceProviderResult result = catalog.RegisterProvider(std::make_shared<FilePlaybackSourceProviderFactory>());
        result.Failed())
    {
        return result;
    }
    if (SourceProviderResult result =
            catalog.RegisterProvider(std::make_shared<DynamicMediaPlaybackSourceProviderFactory>());
        result.Failed())
    {
        return result;
    }
    if (SourceProviderResult result = catalog.RegisterProvider(std::make_shared<AudioPlaybackSourceProviderFactory>());
        result.Failed())
    {
        return result;
    }
    // One factory is registered for each row of the network table, so a new network kind needs a
    // new row and no new factory class.
    for (const NetworkPlaybackSourceSpec& spec : NetworkPlaybackSourceRows())
    {
        if (SourceProviderResult result =
                catalog.RegisterProvider(std::make_shared<NetworkPlaybackSourceProviderFactory>(spec));
            result.Failed())
        {
            return result;
        }
    }
    return Runtime::Providers::OkProviderResult();
}

Runtime::Providers::SourceProviderCatalogEntry NetworkPlaybackSourceProviderFactory::DescribeProvider() const
{
    return NetworkPlaybackCatalogEntry(spec_);
}

SourceProviderResult NetworkPlaybackSourceProviderFactory::ValidateSettings(
    const Runtime::Providers::SourceProviderCreateContext& context) const
{
    return FromMediaResult(
        ValidateNetworkPlaybackSourceSettings(spec_, ParseSettings(context.settings, false, &spec_)));
}

std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
NetworkPlaybackSourceProviderFactory::CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context)
{
    return std::make_unique<FilePlaybackSourceProviderInstance>(context);
}

// The instance.

FilePlaybackSourceProviderInstance::FilePlaybackSourceProviderInstance(
    const Runtime::Providers::SourceProviderCreateContext& context)
    : ISourceProviderInstance(context.playbackObserver),
      identity_(context.source, ToRuntimeSourceProviderCapabilities(DescriptorFor(context).capabilities),
                DescriptorFor(context).queuePolicy.videoQueueDepth, DescriptorFor(context).queuePolicy.audioQueueDepth),
      sourceId_(context.source.id), providerKey_(context.source.provider_key),
      sourceType_(context.source.source_type_value), descriptor_(DescriptorFor(context)),
      networkSpec_(FindNetworkPlaybackSourceSpec(sourceType_, providerKey_)), providerSettings_(context.settings),
      secretResolver_(context.secretResolver), renderContext_(context.renderContext),
      decodeTargetFactory_(context.gpuContextProvider)
{
    // The lookup above sees only the type number and key and can match a network row by one of
    // them. Clearing the result for audio and dynamic media keeps the precedence of DescriptorFor,
    // because parsing, validation and status texts all depend on networkSpec_.
    if (IsAudioPlaybackSource() || IsDynamicMediaSource())
    {
        networkSpec_ = nullptr;
    }
    health_.state = SourceProviderHealthState::Ready;
    health_.statusText = StatusMessage(L" provider ready.");
}

FilePlaybackSourceProviderInstance::~FilePlaybackSourceProviderInstance()
{
    // The thread runs on this object's members, and destroying a std::thread that is still
    // joinable ends the process, so it has to be joined before the members go away.
    StopWorker();
}

bool FilePlaybackSourceProviderInstance::IsAudioPlaybackSource() const noexcept
{
    return IsAudioKind(sourceType_, providerKey_);
}

bool FilePlaybackSourceProviderInstance::IsDynamicMediaSource() const noexcept
{
    return IsDynamicMediaKind(sourceType_, providerKey_);
}

std::wstring FilePlaybackSourceProviderInstance::StatusMessage(std::wstring_view suffix) const
{
    std::wstring label;
    if (IsAudioPlaybackSource())
    {
        label = L"Audio source";
    }
    else if (IsDynamicMediaSource())
    {
        label = L"Dynamic Media source";
    }
    else if (networkSpec_ != nullptr)
    {
        label = networkSpec_->displayName;
    }
    else
    {
        label = L"Video source";
    }
    return label + std::wstring(suffix);
}

// True for a dynamic media source with nothing to play: marked local, with both locators empty. It
// reads only its argument and the kind set by the constructor, which is why UpdateSettings can
// call it before taking mutex_. Such a source needs no FFmpeg tools and no worker.
bool FilePlaybackSourceProviderInstance::WithoutMediaLocked(const FilePlaybackSourceSettings& settings) const noexcept
{
    return IsDynamicMediaSource() && settings.isLocalFile && settings.filePath.empty() &&
           settings.networkInputUrl.empty();
}

// Reads the raw provider settings rather than settings_, so the answer follows providerSettings_
// and UpdateSettings must store that before it asks for the text. A missing mediaKind counts as
// None, and an Image kind with an empty path does not count as content.
bool FilePlaybackSourceProviderInstance::HasDynamicImageContentLocked() const
{
    if (!IsDynamicMediaSource())
    {
        return false;
    }
    if (TextSetting(providerSettings_, L"mediaKind", L"None") != L"Image")
    {
        return false;
    }
    return !TextSetting(providerSettings_, L"imageFilePath", L"").empty();
}

std::wstring FilePlaybackSourceProviderInstance::WithoutMediaTextLocked() const
{
    return HasDynamicImageContentLocked() ? StatusMessage(L" media selected.")
                                          : StatusMessage(L" waiting for runtime content.");
}

// Turns the internal flags into the reported state; the order of the tests matters.
SourceProviderPlaybackState FilePlaybackSourceProviderInstance::CurrentPlaybackStateLocked() const noexcept
{
    // Without a published time, a source that is neither shown nor running has nothing to report.
    // Once a time has been published, a hidden source still reports its idle state until the start
    // is reset.
    if (destroyed_ || (!showing_ && !running_ && !hasPublishedTime_))
    {
        return Runtime::Providers::kPlaybackUnavailable;
    }
    if (providerState_ == kStateFailed || health_.state == SourceProviderHealthState::Failed)
    {
        return Runtime::Providers::kPlaybackFailed;
    }
    // A running source that is not the primary one is reported as paused when its settings close
    // or restart it on activity changes, even though providerState_ still says running.
    if (providerState_ == kStatePaused || (running_ && !renderContext_.isPrimarySource &&
                                           (settings_.restartPlaybackWhenActive || settings_.closeFileWhenInactive)))
    {
        return Runtime::Providers::kPlaybackPaused;
    }
    if (providerState_ == kStateRunning)
    {
        return Runtime::Providers::kPlaybackPlaying;
    }
    return idlePlaybackState_;
}

// The detail and native code are cleared so that those of an earlier failure do not stay beside
// the new text. Failures go through MarkFailedLocked instead, which fills them in.
void FilePlaybackSourceProviderInstance::SetHealthLocked(SourceProviderHealthState state, std::wstring text)
{
    health_.state = state;
    Runtime::Providers::SetProviderHealthText(health_, std::move(text), {});
    health_.detail.clear();
    health_.nativeCode = 0;
}

// Leaves providerState_ alone, because callers choose between ready and stopped. The stop command
// does not use this helper, since it would replace the stopped idle state with ready.
void FilePlaybackSourceProviderInstance::MarkReadySuccessLocked()
{
    idlePlaybackState_ = Runtime::Providers::kPlaybackReady;
    lastResult_ = OkMediaResult();
}

// Forgets where playback was. With hasPublishedTime_ false, snapshots and cursor offsets use
// startPositionSeconds_, here 0, and clearing posterShown_ lets Activate show a still frame again.
void FilePlaybackSourceProviderInstance::ResetStartLocked()
{
    startPositionSeconds_ = 0.0;
    hasStartPosition_ = false;
    hasPublishedTime_ = false;
    posterShown_ = false;
}

// Drops everything learned from the previous input until PublishPlaybackMetadata delivers new
// values. An audio source is taken to have audio from the start; the other kinds have to wait for
// the metadata. A zero duration also makes the snapshot report the media as not seekable.
void FilePlaybackSourceProviderInstance::ResetMediaLocked()
{
    hasVideo_ = false;
    videoWidth_ = 0;
    videoHeight_ = 0;
    durationSeconds_ = 0.0;
    livePauseSupported_ = false;
    liveSeekSupported_ = false;
    hasAudio_ = IsAudioPlaybackSource();
    ResetStartLocked();
    posterWorkerRunning_ = false;
}

SourceProviderResult FilePlaybackSourceProviderInstance::DestroyedFailure() const
{
    return ProviderFailure(ORVEX_RUNTIME_STATUS_CLOSING, StatusMessage(L" provider is destroyed."));
}

SourceProviderResult FilePlaybackSourceProviderInstance::UnsupportedLivePlaybackControl() const
{
    return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                           L"native.network.control.unavailable");
}

// Tests the kinds in the same order as DescriptorFor, so settings are checked by the rules of the
// kind that the descriptor announces.
SourceProviderResult
FilePlaybackSourceProviderInstance::ValidateSettingsForProvider(const FilePlaybackSourceSettings& s) const
{
    if (IsAudioPlaybackSource())
    {
        return FromMediaResult(ValidateAudioPlaybackSourceSettings(s));
    }
    if (IsDynamicMediaSource())
    {
        return FromMediaResult(ValidateDynamicMediaPlaybackSourceSettings(s));
    }
    if (networkSpec_ != nullptr)
    {
        return FromMediaResult(ValidateNetworkPlaybackSourceSettings(*networkSpec_, s));
    }
    return FromMediaResult(ValidateFilePlaybackSourceSettings(s));
}

Runtime::Providers::SourceProviderDescriptor FilePlaybackSourceProviderInstance::DescribeSourceProvider() const
{
    return identity_.Describe();
}

// The sink is kept as a plain pointer and is not owned, so it must stay alive until DetachSinks or
// Destroy clears the pointer.
void FilePlaybackSourceProviderInstance::AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink)
{
    std::lock_guard lock(mutex_);
    // Declared after the lock, so it is destroyed first and its destructor still runs with mutex_
    // held. The other methods rely on the same order.
    Observation observation(*this, true);
    videoSink_ = &sink;
}

void FilePlaybackSourceProviderInstance::AttachAudioSink(Runtime::Av::IRuntimeAudioSink& sink)
{
    std::lock_guard lock(mutex_);
    Observation observation(*this, true);
    audioSink_ = &sink;
}

// Only the pointers are cleared; the worker is not stopped here. A later fresh start of a source
// that has media is refused by StartWorker until a suitable sink is attached again.
void FilePlaybackSourceProviderInstance::DetachSinks() noexcept
{
    std::lock_guard lock(mutex_);
    Observation observation(*this, true);
    videoSink_ = nullptr;
    audioSink_ = nullptr;
}

Runtime::Providers::SourceProviderHealthSnapshot FilePlaybackSourceProviderInstance::Health() const
{
    std::lock_guard lock(mutex_);
    Observation observation(*this, false);
    return health_;
}

// Records a failure in the flags, lastResult_ and health_. The idle state becomes ready, but the
// failed state is still what gets reported, because CurrentPlaybackStateLocked tests for it first.
// The thread is not joined here, so worker_ may stay joinable although running_ is false, a case
// that StartWorker has to handle.
void FilePlaybackSourceProviderInstance::MarkFailedLocked(const SourceProviderResult& result)
{
    running_ = false;
    paused_ = false;
    providerState_ = kStateFailed;
    idlePlaybackState_ = Runtime::Providers::kPlaybackReady;
    lastResult_ =
        MakeMediaResult(MediaErrorCode::OperationFailed, result.message, result.technicalDetail, result.nativeCode);
    lastResult_.nativeCode = result.nativeCode;
    health_.state = SourceProviderHealthState::Failed;
    health_.statusText = result.message;
    health_.messageKey = result.messageKey;
    health_.detail = result.technicalDetail;
    health_.nativeCode = result.nativeCode;
}

// For callers that do not hold mutex_; those that do use MarkFailedLocked directly.
void FilePlaybackSourceProviderInstance::MarkFailure(const SourceProviderResult& result)
{
    std::lock_guard lock(mutex_);
    Observation observation(*this, false);
    MarkFailedLocked(result);
}

SourceProviderResult FilePlaybackSourceProviderInstance::Show()
{
    std::lock_guard lock(mutex_);
    Observation observation(*this, true);
    if (destroyed_)
    {
        return DestroyedFailure();
    }
    // A network stream that kept running while hidden is simply shown again. Going on would parse
    // the settings anew and reset the media data under a live worker.
    if (IsNetworkSource() && running_)
    {
        showing_ = true;
        return Runtime::Providers::OkProviderResult();
    }
    // Settings are parsed again from providerSettings_, so a change made at run time survives only
    // if it was written there too, as the loop command does.
    settings_ = ParseSettings(providerSettings_, IsAudioPlaybackSource(), networkSpec_);
    loopEnabled_ = settings_.loop;
    if (SourceProviderResult valid = ValidateSettingsForProvider(settings_); valid.Failed())
    {
        MarkFailedLocked(valid);
        return valid;
    }
    // Dynamic media without content skips the tools lookup and can be shown even when FFmpeg is
    // unavailable. The cleared folder also matches the empty one that UpdateSettings uses for this
    // case, so the two compare as equal.
    const bool withoutMedia = WithoutMediaLocked(settings_);
    if (withoutMedia)
    {
        ffmpegToolsRoot_.clear();
    }
    else if (MediaResult tools = ResolveToolsRoot(ffmpegToolsRoot_); tools.Failed())
    {
        SourceProviderResult failure = FromMediaResult(tools);
        MarkFailedLocked(failure);
        return failure;
    }
    if (IsAudioPlaybackSource() && settings_.playReverse)
    {
        SourceProviderResult failure = Runtime::Providers::MakeLocalizedProviderResult(
            ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.76a52d9d1ccf1081");
        MarkFailedLocked(failure);
        return failure;
    }
    // Reached only when every check has passed, so a failed Show leaves showing_ as it was. The
    // media reset also drops an earlier size, duration and start position; playback itself waits
    // for Activate.
    showing_ = true;
    providerState_ = kStateReady;
    MarkReadySuccessLocked();
    ResetMediaLocked();
    SetHealthLocked(SourceProviderHealthState::Visible,
                    withoutMedia ? WithoutMediaTextLocked() : StatusMessage(L" media selected."));
    return Runtime::Providers::OkProviderResult();
}

// Stops playback unless this is a network source with neither closeFileWhenInactive nor
// restartPlaybackWhenActive set; such a stream keeps running while hidden.
SourceProviderResult FilePlaybackSourceProviderInstance::Hide()
{
    std::unique_lock lock(mutex_);
    bool stop = false;
    {
        // The inner scope ends the observation before the mutex is released below. A single
        // observation for the whole method would span the time in which the lock is not held.
        Observation observation(*this, true);
        stop = settings_.closeFileWhenInactive || !IsNetworkSource() || settings_.restartPlaybackWhenActive;
        if (!stop)
        {
            showing_ = false;
            return Runtime::Providers::OkProviderResult();
        }
    }
    // StopWorker locks mutex_ itself and then waits for the thread, so it cannot be called with
    // the lock held.
    lock.unlock();
    StopWorker();
    lock.lock();
    Observation observation(*this, true);
    // Closing the file forgets the position. Otherwise the last published time becomes the start
    // position; this is read after the join, when the worker can no longer move it.
    if (settings_.closeFileWhenInactive)
    {
        ResetStartLocked();
    }
    else if (hasPublishedTime_)
    {
        startPositionSeconds_ = lastPublishedSeconds_;
        hasStartPosition_ = true;
    }
    showing_ = false;
    // The lock was released in between, so the provider may have been destroyed meanwhile; its
    // closed health must then not be overwritten.
    if (!destroyed_)
    {
        providerState_ = kStateStopped;
        idlePlaybackState_ = Runtime::Providers::kPlaybackReady;
        SetHealthLocked(SourceProviderHealthState::Ready, settings_.closeFileWhenInactive
                                                              ? StatusMessage(L" hidden and media cursors closed.")
                                                              : StatusMessage(L" hidden."));
    }
    return Runtime::Providers::OkProviderResult();
}

// Handles the starts that need no thread. A returned value is the final answer, a failure or a
// success, and an empty optional tells the caller to go on and start a worker. Activate and
// StartWorker both ask it, because the state can change between their locks.
std::optional<SourceProviderResult> FilePlaybackSourceProviderInstance::StartWithoutWorkerLocked()
{
    if (destroyed_)
    {
        return DestroyedFailure();
    }
    if (!showing_)
    {
        return ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                               StatusMessage(L" provider must be shown before activation."));
    }
    // running_ becomes true without a thread, so the source counts as live although worker_ is
    // empty. StopWorker copes with this: it skips the join and clears the flag.
    if (WithoutMediaLocked(settings_))
    {
        running_ = true;
        paused_ = false;
        providerState_ = kStateReady;
        MarkReadySuccessLocked();
        SetHealthLocked(SourceProviderHealthState::Live, WithoutMediaTextLocked());
        return Runtime::Providers::OkProviderResult();
    }
    return std::nullopt;
}

// Decides under the lock between playback, a still frame and staying ready, then starts the worker
// after the lock is released, because both start methods take mutex_ themselves.
SourceProviderResult FilePlaybackSourceProviderInstance::Activate()
{
    bool startPoster = false;
    {
        std::lock_guard lock(mutex_);
        Observation observation(*this, true);
        if (std::optional<SourceProviderResult> ended = StartWithoutWorkerLocked())
        {
            return *ended;
        }
        // Only a source that is neither network nor primary, closes when inactive and is not
        // running yet stays closed. With closeFileWhenInactive off, a file that is not primary
        // starts playing here.
        const bool start =
            IsNetworkSource() || renderContext_.isPrimarySource || !settings_.closeFileWhenInactive || running_;
        if (!start)
        {
            // The file stays closed while the source is not active: at most one still
            // frame is shown meanwhile.
            if (!IsAudioPlaybackSource() && !posterShown_ && !posterWorkerRunning_)
            {
                // Marked while still locked, so that another Activate finds the still frame
                // already under way and does not ask for a second one.
                stopRequested_ = false;
                posterWorkerRunning_ = true;
                startPoster = true;
            }
            else
            {
                providerState_ = kStateReady;
                MarkReadySuccessLocked();
                SetHealthLocked(SourceProviderHealthState::Visible, StatusMessage(L" playback ready."));
                return Runtime::Providers::OkProviderResult();
            }
        }
    }
    if (startPoster)
    {
        return StartPosterWorker();
    }
    return StartWorker(StatusMessage(L" playback active."), false);
}

// A network source with neither restart nor close set plays on untouched. In the other cases the
// worker is stopped, and restartPlaybackWhenActive decides whether the position is kept.
SourceProviderResult FilePlaybackSourceProviderInstance::Deactivate()
{
    std::unique_lock lock(mutex_);
    bool restartWhenActive = false;
    {
        Observation observation(*this, true);
        restartWhenActive = settings_.restartPlaybackWhenActive;
        if (!restartWhenActive && IsNetworkSource() && !settings_.closeFileWhenInactive)
        {
            return Runtime::Providers::OkProviderResult();
        }
    }
    lock.unlock();
    StopWorker();
    lock.lock();
    Observation observation(*this, true);
    if (destroyed_)
    {
        return Runtime::Providers::OkProviderResult();
    }
    // With restart set, the position is forgotten. Otherwise a source last published at 12.5
    // seconds gets 12.5 as its start position for the next activation.
    if (restartWhenActive)
    {
        ResetStartLocked();
    }
    else if (hasPublishedTime_)
    {
        startPositionSeconds_ = lastPublishedSeconds_;
        hasStartPosition_ = true;
    }
    providerState_ = showing_ ? kStateReady : kStateStopped;
    MarkReadySuccessLocked();
    if (showing_)
    {
        SetHealthLocked(SourceProviderHealthState::Visible, StatusMessage(L" playback ready."));
    }
    else
    {
        SetHealthLocked(SourceProviderHealthState::Ready, StatusMessage(L" ready."));
    }
    return Runtime::Providers::OkProviderResult();
}

// Works in three steps: check the new settings without touching the current ones, decide under the
// lock what must stop, then store the settings and start again if needed. The worker is stopped
// between the two locked parts and started after the second, since stopping and starting both take
// mutex_.
SourceProviderResult FilePlaybackSourceProviderInstance::UpdateSettings(
    const Runtime::Providers::SourceProviderSettings& newSettings,
    const Runtime::Providers::SourceProviderRuntimeRenderContext& context)
{
    FilePlaybackSourceSettings parsed = ParseSettings(newSettings, IsAudioPlaybackSource(), networkSpec_);
    if (SourceProviderResult valid = ValidateSettingsForProvider(parsed); valid.Failed())
    {
        return valid;
    }
    std::filesystem::path newRoot;
    // newRoot stays empty when there is no media. Going from no content to a file therefore
    // changes the tools folder as well as the path, and counts as another input.
    const bool parsedWithoutMedia = WithoutMediaLocked(parsed);
    if (!parsedWithoutMedia)
    {
        if (MediaResult tools = ResolveToolsRoot(newRoot); tools.Failed())
        {
            return FromMediaResult(tools);
        }
    }

    std::unique_lock lock(mutex_);
    bool restart = false;
    bool posterRestart = false;
    bool closeBecauseInactive = false;
    bool restartBecauseActivated = false;
    bool credentialsChanged = false;
    {
        Observation observation(*this, true);
        if (destroyed_)
        {
            return DestroyedFailure();
        }
        // A first, cautious answer: a different secret text or a different secret id counts as
        // changed. For network sources the resolved secrets settle it below.
        credentialsChanged = settings_.authenticationSecret != parsed.authenticationSecret ||
                             settings_.authenticationSecretId != parsed.authenticationSecretId;
        if (credentialsChanged && IsNetworkSource())
        {
            // Secrets are resolved into copies, so neither parsed nor settings_ receives the
            // resolved text. If the new secret cannot be resolved, the update is refused and the
            // current settings stay in force.
            FilePlaybackSourceSettings newCopy = parsed;
            SensitivePlaybackSettingsGuard newGuard(&newCopy);
            if (SourceProviderResult resolved =
                    ResolveRuntimeNetworkAuthentication(secretResolver_, networkSpec_, newCopy);
                resolved.Failed())
            {
                return resolved;
            }
            FilePlaybackSourceSettings oldCopy = settings_;
            SensitivePlaybackSettingsGuard oldGuard(&oldCopy);
            // Two ids that resolve to the same secret do not restart the stream. If the old secret
            // can no longer be resolved, there is nothing to compare and the change stands.
            if (ResolveRuntimeNetworkAuthentication(secretResolver_, networkSpec_, oldCopy).Succeeded())
            {
                credentialsChanged = oldCopy.authenticationSecret != newCopy.authenticationSecret;
            }
        }
        // Compares the stored context with the new one, so it has to be worked out before
        // renderContext_ is replaced further down.
        const bool becameActive = !renderContext_.isPrimarySource && context.isPrimarySource;
        const bool needsRestart =
            RequiresPlaybackRestartForSettings(settings_, parsed, ffmpegToolsRoot_, newRoot, credentialsChanged);
        // These decisions are taken before StopWorker, which clears running_ and workerIsPoster_;
        // afterwards they could no longer be told from the flags.
        posterRestart = workerIsPoster_ && needsRestart;
        closeBecauseInactive = running_ && !context.isPrimarySource && parsed.closeFileWhenInactive;
        restartBecauseActivated = parsed.restartPlaybackWhenActive && becameActive;
        // A failed stream has running_ false, so without this a corrected address or password
        // would not start it again. It must be shown, and either be primary or be allowed to run
        // while inactive.
        const bool retryFailedNetwork = IsNetworkSource() && showing_ && providerState_ == kStateFailed &&
                                        (context.isPrimarySource || !parsed.closeFileWhenInactive);
        const bool deviceChanged =
            IsNetworkSource() &&
            (!Runtime::Providers::GpuDeviceIdentityEqual(&renderContext_.gpuDevice, &context.gpuDevice) ||
             renderContext_.gpuDeviceRevision != context.gpuDeviceRevision);
        // A running source restarts when its settings require it. One that has just become primary
        // restarts only if it is shown and either closes when inactive or restarts when active;
        // otherwise it carries on as it is.
        if ((running_ || retryFailedNetwork) && (needsRestart || deviceChanged))
        {
            restart = true;
        }
        else if (becameActive)
        {
            restart = showing_ && (parsed.closeFileWhenInactive || restartBecauseActivated);
        }
    }
    lock.unlock();
    if (restart || posterRestart || closeBecauseInactive)
    {
        StopWorker();
    }
    lock.lock();
    {
        Observation observation(*this, true);
        // Checked again because the lock was free while the worker was being stopped.
        if (destroyed_)
        {
            return DestroyedFailure();
        }
        // Both comparisons need the old settings_ and tools folder, so they come before the
        // assignments below.
        const bool mediaChanged =
            PlaybackMediaIdentityChanged(settings_, parsed, ffmpegToolsRoot_, newRoot, credentialsChanged);
        const bool markedAreaChanged = settings_.isPlayOnlyMarkedArea != parsed.isPlayOnlyMarkedArea ||
                                       settings_.hasMarkIn != parsed.hasMarkIn ||
                                       settings_.hasMarkOut != parsed.hasMarkOut ||
                                       !SamePlaybackSeconds(settings_.markInSeconds, parsed.markInSeconds) ||
                                       !SamePlaybackSeconds(settings_.markOutSeconds, parsed.markOutSeconds);
        // From here on parsed is moved from and settings_ holds the new values. The wake-up is
        // sent before all the fields are stored, but a thread waiting with mutex_ can go on only
        // after this block has released it.
        providerSettings_ = newSettings;
        renderContext_ = context;
        wakeup_.notify_all();
        settings_ = std::move(parsed);
        ffmpegToolsRoot_ = newRoot;
        loopEnabled_ = settings_.loop;
        // Another input invalidates size, duration and position. With the same input, a new marked
        // area or a restart on activation drops only the position, so the known size and duration
        // remain valid.
        if (mediaChanged)
        {
            ResetMediaLocked();
        }
        else if (restartBecauseActivated || markedAreaChanged)
        {
            ResetStartLocked();
            posterWorkerRunning_ = false;
        }
        // A network stream that was stopped or has ended keeps that state through changes that
        // neither replace the input nor restart it, such as a new loop setting.
        const bool keepEnded = IsNetworkSource() && !mediaChanged && !restart &&
                               (idlePlaybackState_ == Runtime::Providers::kPlaybackStopped ||
                                idlePlaybackState_ == Runtime::Providers::kPlaybackEnded);
        // Likewise, a failure stays visible until a change that could cure it. Without this, an
        // unrelated edit would replace the error with a ready message.
        const bool keepFailure =
            providerState_ == kStateFailed && !mediaChanged && !markedAreaChanged && !restart && !posterRestart;
        if (!keepEnded && !running_ && !keepFailure)
        {
            providerState_ = showing_ ? kStateReady : kStateStopped;
            MarkReadySuccessLocked();
            if (showing_)
            {
                SetHealthLocked(SourceProviderHealthState::Visible, StatusMessage(L" settings updated."));
            }
            else
            {
                SetHealthLocked(SourceProviderHealthState::Ready, StatusMessage(L" provider ready."));
            }
        }
        else if (WithoutMediaLocked(settings_))
        {
            // Reached when the state above was kept or the source is running, and only for dynamic
            // media without content. The text is refreshed because an image may have been chosen
            // or removed, which changes WithoutMediaTextLocked.
            providerState_ = kStateReady;
            MarkReadySuccessLocked();
            SetHealthLocked(SourceProviderHealthState::Live, WithoutMediaTextLocked());
        }
    }
    lock.unlock();
    // Closing because of inactivity wins over both kinds of restart: the worker has been stopped
    // above and stays stopped.
    if (!closeBecauseInactive && restart)
    {
        return StartWorker(StatusMessage(L" playback active."), false);
    }
    if (posterRestart && !closeBecauseInactive)
    {
        return StartPosterWorker();
    }
    return Runtime::Providers::OkProviderResult();
}

SourceProviderResult
FilePlaybackSourceProviderInstance::ExecuteCommand(const Runtime::Providers::SourceProviderCommand& command)
{
    switch (command.kind)
    {
    case 100: // play / pause
    {
        {
            std::lock_guard lock(mutex_);
            Observation observation(*this, true);
            if (destroyed_)
            {
                return DestroyedFailure();
            }
            if (!showing_)
            {
                return ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                       StatusMessage(L" provider must be showing before play/pause."));
            }
            // Pausing a stream that does not support it is refused while it runs. When it is not
            // running, the command goes on below and acts as play.
            if (running_ && IsNetworkSource() && !livePauseSupported_)
            {
                return UnsupportedLivePlaybackControl();
            }
            // Pausing a running source keeps its thread and only flips the flag. The wake-up is
            // needed only on resume, when the worker may be waiting.
            if (running_)
            {
                paused_ = !paused_;
                providerState_ = paused_ ? kStatePaused : kStateRunning;
                idlePlaybackState_ = Runtime::Providers::kPlaybackReady;
                SetHealthLocked(SourceProviderHealthState::Live,
                                paused_ ? StatusMessage(L" playback paused.") : StatusMessage(L" playback active."));
                if (!paused_)
                {
                    wakeup_.notify_all();
                }
                return Runtime::Providers::OkProviderResult();
            }
            // An ended stream would otherwise start from its last position, so the position is
            // cleared first.
            if (IsNetworkSource() && idlePlaybackState_ == Runtime::Providers::kPlaybackEnded)
            {
                startPositionSeconds_ = 0.0;
                hasStartPosition_ = false;
                hasPublishedTime_ = false;
            }
        }
        // The worker may have ended by itself and still be joinable. Joining it here lets
        // StartWorker create a new thread; for a file it would refuse otherwise.
        StopWorker();
        return StartWorker(StatusMessage(L" playback active."), false);
    }
    case 101: // restart
    {
        {
            std::lock_guard lock(mutex_);
            Observation observation(*this, true);
            if (destroyed_)
            {
                return DestroyedFailure();
            }
            if (!showing_)
            {
                return ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                       StatusMessage(L" provider must be showing before restart."));
            }
        }
        // The worker is joined before the position is reset, so it cannot publish another time
        // after the reset.
        StopWorker();
        {
            std::lock_guard lock(mutex_);
            Observation observation(*this, true);
            ResetStartLocked();
        }
        return StartWorker(StatusMessage(L" playback restarted."), false);
    }
    case 102: // stop
    {
        // Stopping is allowed for a hidden source too: the worker ends in any case, but position,
        // state and health change only while the source is shown.
        StopWorker();
        std::lock_guard lock(mutex_);
        Observation observation(*this, true);
        if (destroyed_)
        {
            return DestroyedFailure();
        }
        if (showing_)
        {
            ResetStartLocked();
            providerState_ = kStateStopped;
            idlePlaybackState_ = Runtime::Providers::kPlaybackStopped;
            lastResult_ = OkMediaResult();
            SetHealthLocked(SourceProviderHealthState::Visible, StatusMessage(L" playback stopped."));
        }
        return Runtime::Providers::OkProviderResult();
    }
    case 103: // set cursor
        if (command.position0 < 0)
        {
            return ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                   StatusMessage(L" cursor target must be non-negative."));
        }
        // The position is in nanoseconds, so 2500000000 seeks to 2.5 seconds.
        return SeekPlaybackToSeconds(static_cast<double>(command.position0) / 1e9, StatusMessage(L" cursor set."));
    case 104: // offset cursor
    {
        double current = 0.0;
        {
            std::lock_guard lock(mutex_);
            // The offset counts from the last published time, or from the start position when
            // nothing has been published yet. At 10 seconds, -2500000000 gives 7.5, while
            // -12000000000 gives -2 and is refused.
            current = hasPublishedTime_ ? lastPublishedSeconds_ : startPositionSeconds_;
        }
        const double target = static_cast<double>(command.position0) / 1e9 + current;
        if (target < 0.0)
        {
            return ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                   StatusMessage(L" cursor offset would move before the start of media."));
        }
        return SeekPlaybackToSeconds(target, StatusMessage(L" cursor offset applied."));
    }
    case 105: // loop
    {
        std::lock_guard lock(mutex_);
        Observation observation(*this, true);
        if (destroyed_)
        {
            return DestroyedFailure();
        }
        if (!showing_)
        {
            return ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                   StatusMessage(L" provider must be showing before loop can be toggled."));
        }
        // Looping has to go back to the start, so a network stream must support seeking.
        if (IsNetworkSource() && !liveSeekSupported_)
        {
            return UnsupportedLivePlaybackControl();
        }
        const bool enabled = !loopEnabled_;
        // The flag is stored in three places: loopEnabled_ for the current state, settings_ for
        // later comparisons, and providerSettings_ because Show parses that again and would
        // otherwise bring back the old value.
        settings_.loop = enabled;
        WriteLoopSetting(providerSettings_, enabled);
        loopEnabled_ = enabled;
        lastResult_ = OkMediaResult();
        SetHealthLocked(running_ ? SourceProviderHealthState::Live : SourceProviderHealthState::Visible,
                        enabled ? StatusMessage(L" loop enabled.") : StatusMessage(L" loop disabled."));
        return Runtime::Providers::OkProviderResult();
    }
    default:
        return ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                               StatusMessage(L" provider does not support this source-provider command."));
    }
}

bool FilePlaybackSourceProviderInstance::TryGetPlaybackSnapshot(
    Runtime::Providers::SourceProviderPlaybackSnapshot& out) const
{
    std::lock_guard lock(mutex_);
    Observation observation(*this, false);
    // Returns false and leaves out untouched when there is nothing to report; the same three flags
    // make the state unavailable in CurrentPlaybackStateLocked.
    if (!showing_ && !running_ && !hasPublishedTime_)
    {
        return false;
    }
    out = Runtime::Providers::SourceProviderPlaybackSnapshot{};
    out.available = true;
    // Without media the control flags keep their default values from the fresh snapshot.
    if (!WithoutMediaLocked(settings_))
    {
        // Seeking needs a known duration as well, so a live stream of unknown length is not
        // seekable even if it supports seeking.
        out.seekable = (IsNetworkSource() ? liveSeekSupported_ : settings_.isLocalFile) && durationSeconds_ > 0.0;
        if (showing_ && !destroyed_)
        {
            out.canStop = true;
            out.canRestart = true;
            // A network source that is not running can always be played; once it runs, the button
            // depends on pause support, as in the play/pause command.
            out.canPlayPause = IsNetworkSource() ? (livePauseSupported_ || !running_) : true;
        }
    }
    out.canStep = false;
    out.reverse = settings_.playReverse;
    out.loop = loopEnabled_ && (!IsNetworkSource() || liveSeekSupported_);
    out.naturalWidth = videoWidth_;
    out.naturalHeight = videoHeight_;
    out.durationNanoseconds = PlaybackSecondsToNanoseconds(durationSeconds_);
    // Uses the same choice of position as the cursor offset command, so an offset is applied to
    // the time that the user sees.
    out.positionNanoseconds =
        PlaybackSecondsToNanoseconds(hasPublishedTime_ ? lastPublishedSeconds_ : startPositionSeconds_);
    out.itemIndex = -1;
    out.itemCount = 0;
    out.status = health_.statusText;
    out.detail = health_.detail;
    out.statusKey = health_.messageKey;
    out.state = CurrentPlaybackStateLocked();
    return true;
}

void FilePlaybackSourceProviderInstance::PublishPlaybackState() const
{
    std::lock_guard lock(mutex_);
    PublishPlaybackStateLocked(CurrentPlaybackStateLocked(), true, false);
}

// Replaces the placeholder values set by ResetMediaLocked with those of the opened input. After
// Destroy the data is dropped.
void FilePlaybackSourceProviderInstance::PublishPlaybackMetadata(const PlaybackMetadata& metadata)
{
    std::lock_guard lock(mutex_);
    Observation observation(*this, false);
    if (destroyed_)
    {
        return;
    }
    hasVideo_ = metadata.hasVideo;
    hasAudio_ = metadata.hasAudio;
    videoWidth_ = metadata.videoWidth;
    videoHeight_ = metadata.videoHeight;
    durationSeconds_ = metadata.durationSeconds;
}

// The worker is joined before the sinks are cleared, so no thread is left that could use them.
// Setting destroyed_ makes later show, start and settings calls fail.
SourceProviderResult FilePlaybackSourceProviderInstance::Destroy()
{
    StopWorker();
    std::lock_guard lock(mutex_);
    Observation observation(*this, true);
    destroyed_ = true;
    showing_ = false;
    running_ = false;
    videoSink_ = nullptr;
    audioSink_ = nullptr;
    providerState_ = kStateStopped;
    idlePlaybackState_ = Runtime::Providers::kPlaybackReady;
    SetHealthLocked(SourceProviderHealthState::Closed, StatusMessage(L" provider destroyed."));
    return Runtime::Providers::OkProviderResult();
}

// Starts playback, or resumes it if it is already running. statusText becomes the health text in
// both cases; startPaused matters only for a new thread.
SourceProviderResult FilePlaybackSourceProviderInstance::StartWorker(std::wstring statusText, bool startPaused)
{
    {
        std::unique_lock lock(mutex_);
        // Finds a thread that must be joined first: a still-frame worker, or a network worker that
        // has ended by itself. The lock is released before StopWorker, which takes it again.
        const bool stale = worker_.joinable() && (workerIsPoster_ || (IsNetworkSource() && !running_));
        lock.unlock();
        if (stale)
        {
            StopWorker();
        }
    }
    {
        std::lock_guard lock(mutex_);
        Observation observation(*this, true);
        if (std::optional<SourceProviderResult> ended = StartWithoutWorkerLocked())
        {
            return *ended;
        }
        // Already running, so the existing thread is resumed; a second one would compete for the
        // same sinks.
        if (running_)
        {
            paused_ = false;
            wakeup_.notify_all();
            providerState_ = kStateRunning;
            idlePlaybackState_ = Runtime::Providers::kPlaybackReady;
            SetHealthLocked(SourceProviderHealthState::Live, std::move(statusText));
            return Runtime::Providers::OkProviderResult();
        }
        // Assigning to a std::thread that is still joinable ends the process, so a leftover thread
        // is reported as a failure. Callers that restart a file join it through StopWorker first.
        if (worker_.joinable())
        {
            return ProviderFailure(ORVEX_RUNTIME_STATUS_FAILED,
                                   StatusMessage(L" playback worker has not been joined."));
        }
        // A network stream may carry only sound, so one sink of either kind is enough for it. File
        // and dynamic media sources need the video sink.
        if (!IsAudioPlaybackSource() && videoSink_ == nullptr && (!IsNetworkSource() || audioSink_ == nullptr))
        {
            SourceProviderResult failure = ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                           StatusMessage(L" provider requires a video sink."));
            MarkFailedLocked(failure);
            return failure;
        }
        if (IsAudioPlaybackSource() && audioSink_ == nullptr)
        {
            SourceProviderResult failure = ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                           L"Audio source provider requires an audio sink.");
            MarkFailedLocked(failure);
            return failure;
        }
        // All flags are set before the thread exists, so it starts with a consistent state.
        // Clearing stopRequested_ after the start could wipe out a stop request that had just
        // arrived.
        stopRequested_ = false;
        paused_ = startPaused;
        presentFrameWhilePaused_ = startPaused && !IsAudioPlaybackSource();
        running_ = true;
        providerState_ = startPaused ? kStatePaused : kStateRunning;
        idlePlaybackState_ = Runtime::Providers::kPlaybackReady;
        lastResult_ = OkMediaResult();
        SetHealthLocked(SourceProviderHealthState::Live, std::move(statusText));
    }
    try
    {
        worker_ = std::thread([this] { RunWorkerThread(); });
    }
    catch (const std::system_error&)
    {
        // The flags already say running, so they are taken back here; otherwise a later
        // StartWorker would try to resume a thread that does not exist.
        std::lock_guard lock(mutex_);
        Observation observation(*this, true);
        running_ = false;
        paused_ = false;
        SourceProviderResult failure =
            ProviderFailure(ORVEX_RUNTIME_STATUS_FAILED, StatusMessage(L" playback worker could not start."));
        MarkFailedLocked(failure);
        return failure;
    }
    return Runtime::Providers::OkProviderResult();
}

// Starts the thread for the still frame. running_ stays false throughout, so the source does not
// count as playing meanwhile.
SourceProviderResult FilePlaybackSourceProviderInstance::StartPosterWorker()
{
    StopWorker();
    {
        std::lock_guard lock(mutex_);
        // The source may have been hidden or destroyed before the lock was taken. A still frame is
        // then pointless, and skipping it counts as success.
        if (destroyed_ || !showing_)
        {
            return Runtime::Providers::OkProviderResult();
        }
        // StopWorker has just set stopRequested_ and cleared both poster flags, including the one
        // Activate had set, so they must be set again here.
        stopRequested_ = false;
        posterWorkerRunning_ = true;
        workerIsPoster_ = true;
    }
    try
    {
        worker_ = std::thread([this] { RunPosterWorker(); });
    }
    catch (const std::system_error&)
    {
        std::lock_guard lock(mutex_);
        // Clearing the flags lets a later Activate try again. The failure is only returned; the
        // source is not marked as failed for want of a still frame.
        posterWorkerRunning_ = false;
        workerIsPoster_ = false;
        return ProviderFailure(ORVEX_RUNTIME_STATUS_FAILED, StatusMessage(L" playback worker could not start."));
    }
    return Runtime::Providers::OkProviderResult();
}

// Stops and joins the worker of either kind, and does nothing harmful when there is none. It must
// be called without mutex_ and not from the worker thread, which cannot join itself.
// providerState_ and health are left to the caller.
void FilePlaybackSourceProviderInstance::StopWorker()
{
    stopRequested_ = true;
    // A negative value means that no seek is pending, as the seek commands refuse negative
    // targets.
    pendingSeekSeconds_ = -1.0;
    {
        // Clearing the pause lets a paused worker move on to its end. Taking the mutex between the
        // stop request and the wake-up also means that a worker testing its wait condition under
        // the mutex cannot miss the notification.
        std::lock_guard lock(mutex_);
        Observation observation(*this, false);
        paused_ = false;
        presentFrameWhilePaused_ = false;
    }
    wakeup_.notify_all();
    if (worker_.joinable())
    {
        worker_.join();
    }
    // The flags are cleared only after the join, when the worker can no longer change them.
    // stopRequested_ stays set until the next start clears it.
    std::lock_guard lock(mutex_);
    Observation observation(*this, false);
    running_ = false;
    paused_ = false;
    posterWorkerRunning_ = false;
    workerIsPoster_ = false;
}

} // namespace Orvex::Native::Media::Sources::Playback
