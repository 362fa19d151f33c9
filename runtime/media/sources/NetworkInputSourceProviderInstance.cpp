/*
 * Runs the lifecycle of one live SRT or RIST input: settings become an FFmpeg address with open
 * options, and a worker thread does the receiving. Show prepares the input, Activate starts the
 * thread, and Deactivate, Hide or Destroy stops it; activation is refused until Show has
 * succeeded. UpdateSettings prepares afresh and restarts a running receiver if its address,
 * options, tools folder or GPU device changed. Callers and the worker share the health, the flags
 * and the sink pointers under mutex_, which is released before the thread is joined. A failed
 * preparation is both returned and recorded as failed health.
 */
#include "runtime/media/sources/NetworkInputSourceProviderInstance.h"

#include "foundation/core/ScalarText.h"
#include "foundation/platform/ApplicationFolders.h"
#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "runtime/media/sources/playback/PlaybackInputOpenOptions.h"
#include "runtime/media/sources/playback/PlaybackSourceSettings.h"
#include "runtime/media/sources/rist/RistInputSourceTypes.h"
#include "runtime/media/sources/srt/SrtInputSourceTypes.h"

#include <system_error>

namespace Orvex::Native::Media::Sources
{

using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderPlaybackState;
using Runtime::Providers::SourceProviderResult;

namespace
{

// Clears each value because the list can hold a secret, such as the RIST "secret" option. Names
// stay as they are.
void WipeOptionValues(FfmpegInputOpenOptions& options) noexcept
{
    for (FfmpegInputOption& option : options.options)
    {
        Playback::SecureClearText(option.value);
    }
}

// Compares position by position, so the same options in another order count as different and make
// UpdateSettings restart the receiver. The size test comes first because the loop indexes both
// lists by the left one's length. Adding a RIST secret, for example, takes the list from 6 options
// to 8 and ends here.
bool SameOpenOptions(const FfmpegInputOpenOptions& left, const FfmpegInputOpenOptions& right) noexcept
{
    if (left.formatName != right.formatName || left.noBuffer != right.noBuffer ||
        left.options.size() != right.options.size())
    {
        return false;
    }
    for (std::size_t index = 0; index < left.options.size(); ++index)
    {
        const FfmpegInputOption& a = left.options[index];
        const FfmpegInputOption& b = right.options[index];
        if (a.name != b.name || a.value != b.value || a.required != b.required)
        {
            return false;
        }
    }
    return true;
}

std::wstring Decimal(std::int32_t value)
{
    return Core::ToWide(static_cast<std::int64_t>(value));
}

} // namespace

// The address and the option values can both contain the revealed secret, so both are cleared.
// This also covers a half-filled object dropped after a failed preparation.
PreparedNetworkInput::~PreparedNetworkInput()
{
    Playback::SecureClearText(inputUrl);
    WipeOptionValues(openOptions);
}

// Adds technical detail that the media result does not carry itself. On success the detail is
// dropped.
SourceProviderResult FromMediaResultWithDetail(const MediaResult& result, std::wstring detail)
{
    if (result.Succeeded())
    {
        return Runtime::Providers::OkProviderResult();
    }
    return Runtime::Providers::MakeProviderResult(ToRuntimeStatusCode(result.code), result.message, std::move(detail),
                                                  result.nativeCode);
}

// Opens nothing: it copies the settings and render context, and Show later prepares the input from
// them. The protocol picks the descriptor that supplies the capabilities.
NetworkInputSourceProviderInstance::NetworkInputSourceProviderInstance(
    const Runtime::Providers::SourceProviderCreateContext& context, NetworkInputProtocol protocol)
    : ISourceProviderInstance(context.playbackObserver),
      identity_(context.source,
                ToRuntimeSourceProviderCapabilities(protocol == NetworkInputProtocol::Srt
                                                        ? Srt::BuildSrtInputSourceDescriptor().capabilities
                                                        : Rist::BuildRistInputSourceDescriptor().capabilities),
                8, 16),
      sourceId_(context.source.id), providerKey_(context.source.provider_key),
      sourceType_(context.source.source_type_value),
      descriptor_(protocol == NetworkInputProtocol::Srt ? Srt::BuildSrtInputSourceDescriptor()
                                                        : Rist::BuildRistInputSourceDescriptor()),
      providerSettings_(context.settings), renderContext_(context.renderContext),
      secretResolver_(context.secretResolver), decodeTargetFactory_(context.gpuContextProvider), protocol_(protocol)
{
    health_.state = SourceProviderHealthState::Ready;
    health_.statusText = Text(L" input source provider ready.");
}

NetworkInputSourceProviderInstance::~NetworkInputSourceProviderInstance()
{
    // The thread runs on this object, and destroying a std::thread that is still joinable
    // terminates the process, so it is joined before the members go.
    StopWorker();
}

std::wstring NetworkInputSourceProviderInstance::Word() const
{
    return protocol_ == NetworkInputProtocol::Srt ? L"SRT" : L"RIST";
}

// Joins without a separator, so suffixes start with their own space: L" input source active."
// becomes "SRT input source active."
std::wstring NetworkInputSourceProviderInstance::Text(std::wstring_view suffix) const
{
    return Word() + std::wstring(suffix);
}

SourceProviderResult NetworkInputSourceProviderInstance::Failure(OrvexRuntimeStatusCode code,
                                                                 std::wstring_view suffix) const
{
    return Runtime::Providers::MakeProviderResult(code, Text(suffix));
}

// The caller holds mutex_. The order of the tests sets the priority: destroyed, failed, running,
// then shown. A receiver that is still running therefore reports failed after a rejected settings
// update.
SourceProviderPlaybackState NetworkInputSourceProviderInstance::CurrentPlaybackStateLocked() const noexcept
{
    if (destroyed_)
    {
        return Runtime::Providers::kPlaybackUnavailable;
    }
    if (health_.state == SourceProviderHealthState::Failed)
    {
        return Runtime::Providers::kPlaybackFailed;
    }
    if (running_)
    {
        return Runtime::Providers::kPlaybackPlaying;
    }
    return showing_ ? Runtime::Providers::kPlaybackReady : Runtime::Providers::kPlaybackStopped;
}

// The caller holds mutex_. Key, detail and native code are cleared so that nothing from an earlier
// failure stays beside the new text; callers that have a detail must set it afterwards.
void NetworkInputSourceProviderInstance::SetHealthLocked(SourceProviderHealthState state, std::wstring_view suffix)
{
    health_.state = state;
    health_.statusText = Text(suffix);
    health_.messageKey.clear();
    health_.detail.clear();
    health_.nativeCode = 0;
}

Runtime::Providers::SourceProviderDescriptor NetworkInputSourceProviderInstance::DescribeSourceProvider() const
{
    return identity_.Describe();
}

// Keeps a plain pointer without ownership, so the sink has to outlive its use here. A second call
// replaces the first sink.
void NetworkInputSourceProviderInstance::AttachVideoSink(Runtime::Av::IRuntimeVideoSink& sink)
{
    std::lock_guard lock(mutex_);
    videoSink_ = &sink;
}

void NetworkInputSourceProviderInstance::AttachAudioSink(Runtime::Av::IRuntimeAudioSink& sink)
{
    std::lock_guard lock(mutex_);
    audioSink_ = &sink;
}

// Clears the pointers without stopping the worker or changing the health.
void NetworkInputSourceProviderInstance::DetachSinks() noexcept
{
    std::lock_guard lock(mutex_);
    videoSink_ = nullptr;
    audioSink_ = nullptr;
}

Runtime::Providers::SourceProviderHealthSnapshot NetworkInputSourceProviderInstance::Health() const
{
    std::lock_guard lock(mutex_);
    return health_;
}

// Fills the outputs from the given settings without changing the instance, so callers can run it
// without mutex_ and commit the result later. After a failure the outputs may be partly filled and
// must not be committed.
SourceProviderResult
NetworkInputSourceProviderInstance::PrepareRuntimeSettings(const Runtime::Providers::SourceProviderSettings& settings,
                                                           PreparedNetworkInput& prepared,
                                                           std::filesystem::path& toolsRoot) const
{
    prepared = PreparedNetworkInput{};
    toolsRoot.clear();
    if (protocol_ == NetworkInputProtocol::Srt)
    {
        Srt::SrtInputSourceSettings srt = Srt::ParseSrtSettings(settings);
        // Clears the passphrase on every way out of this branch, early returns included. Being
        // declared after srt, it is destroyed first, while its reference is still valid.
        struct Wipe
        {
            Srt::SrtInputSourceSettings& settings;
            ~Wipe() { Playback::SecureClearText(settings.passphrase); }
        } wipe{srt};
        // Revealing comes before validation and URL building, since both work on the revealed
        // settings.
        if (SourceProviderResult revealed = Srt::ResolveProtectedPassphrase(secretResolver_, srt); revealed.Failed())
        {
            return revealed;
        }
        if (MediaResult valid = Srt::ValidateSrtInputSourceSettings(srt); valid.Failed())
        {
            return FromMediaResult(valid);
        }
        prepared.inputUrl = Srt::BuildSrtInputUrl(srt);
        // This text ends up in failure details, so a fixed phrase replaces the address once a
        // passphrase is set. A passphrase of blanks alone trims to empty and counts as none.
        prepared.displayAddress =
            Playback::Trim(srt.passphrase).empty() ? prepared.inputUrl : L"Protected SRT input address.";
        // FFmpeg counts rw_timeout in microseconds, so 1500000 is 1.5 seconds.
        prepared.openOptions.options.push_back({L"rw_timeout", L"1500000", false});
        Srt::SrtInputOptionParseResult extra = Srt::ParseSrtInputExtraArgs(srt.extraArgs);
        // The detail is the display address rather than inputUrl, which keeps a protected address
        // out of the reported result.
        if (extra.result.Failed())
        {
            return FromMediaResultWithDetail(extra.result, prepared.displayAddress);
        }
        for (Srt::SrtInputOption& option : extra.options)
        {
            prepared.openOptions.options.push_back({std::move(option.name), std::move(option.value), false});
        }
    }
    else
    {
        Rist::RistInputSourceSettings rist = Rist::ParseRistSettings(settings);
        struct Wipe
        {
            Rist::RistInputSourceSettings& settings;
            ~Wipe() { Playback::SecureClearText(settings.secret); }
        } wipe{rist};
        if (SourceProviderResult revealed = Rist::ResolveProtectedRistSecret(secretResolver_, rist); revealed.Failed())
        {
            return revealed;
        }
        if (MediaResult valid = Rist::ValidateRistInputSourceSettings(rist); valid.Failed())
        {
            return FromMediaResult(valid);
        }
        prepared.inputUrl = Rist::BuildRistInputUrl(rist);
        // A trimmed copy decides both the display text and the encryption options. The guard above
        // covers rist.secret but not this copy, hence the separate clearing below.
        std::wstring secret = Playback::Trim(rist.secret);
        prepared.displayAddress = secret.empty() ? prepared.inputUrl : L"Protected RIST input address.";
        auto& options = prepared.openOptions.options;
        options.push_back({L"rw_timeout", L"1500000", false});
        options.push_back({L"rist_profile", Decimal(rist.profile), true});
        options.push_back({L"buffer_size", Decimal(rist.bufferSizeMs), true});
        options.push_back({L"fifo_size", Decimal(rist.fifoPacketCount), true});
        options.push_back({L"overrun_nonfatal", L"1", true});
        options.push_back({L"pkt_size", Decimal(rist.packetSizeBytes), true});
        // Key size and secret go in together; without a secret neither is sent, whatever
        // encryptionBits says.
        if (!secret.empty())
        {
            options.push_back({L"secret", secret, true});
            options.push_back({L"encryption", Decimal(rist.encryptionBits), true});
        }
        Playback::SecureClearText(secret);
    }
    // Finding the payload folder can throw, and the exception is turned into an Unavailable result
    // so that callers have one failure path.
    std::filesystem::path root;
    try
    {
        root = Platform::Foundation::ResolveRuntimePayloadRoot();
    }
    catch (const std::exception&)
    {
        return FromMediaResult(MakeLocalizedMediaResult(MediaErrorCode::Unavailable, L"native.bd6d5c2ab4f47a65"));
    }
    if (MediaResult tools = ResolveLockedFfmpegToolsRoot(root, toolsRoot); tools.Failed())
    {
        return FromMediaResult(tools);
    }
    return Runtime::Providers::OkProviderResult();
}

// Prepares the input and marks it shown; the receiver itself waits for Activate. Settings are
// copied under the lock but prepared outside it, so secret and folder lookups do not hold up other
// callers.
SourceProviderResult NetworkInputSourceProviderInstance::Show()
{
    Runtime::Providers::SourceProviderSettings settings;
    {
        std::lock_guard lock(mutex_);
        if (destroyed_)
        {
            return Failure(7, L" input source provider is destroyed.");
        }
        settings = providerSettings_;
    }
    PreparedNetworkInput prepared;
    std::filesystem::path toolsRoot;
    if (SourceProviderResult result = PrepareRuntimeSettings(settings, prepared, toolsRoot); result.Failed())
    {
        MarkFailure(result);
        return result;
    }
    std::lock_guard lock(mutex_);
    Observation observation(*this, true);
    // Checked again because Destroy may have run while the lock was free during preparation.
    if (destroyed_)
    {
        return Failure(7, L" input source provider is destroyed.");
    }
    prepared_ = std::move(prepared);
    ffmpegToolsRoot_ = std::move(toolsRoot);
    showing_ = true;
    SetHealthLocked(SourceProviderHealthState::Visible, L" input source ready. Receiver will connect asynchronously.");
    return Runtime::Providers::OkProviderResult();
}

// Stops the worker before taking the lock. The health returns to Ready even after a failure, and
// Show is needed before the next Activate.
SourceProviderResult NetworkInputSourceProviderInstance::Hide()
{
    StopWorker();
    std::lock_guard lock(mutex_);
    Observation observation(*this, true);
    showing_ = false;
    if (!destroyed_)
    {
        SetHealthLocked(SourceProviderHealthState::Ready, L" input source hidden and media input closed.");
    }
    return Runtime::Providers::OkProviderResult();
}

SourceProviderResult NetworkInputSourceProviderInstance::Activate()
{
    return StartWorker();
}

// Leaves showing_ and the prepared input in place, so Activate can start again without another
// Show.
SourceProviderResult NetworkInputSourceProviderInstance::Deactivate()
{
    StopWorker();
    return Runtime::Providers::OkProviderResult();
}

// Final: Show, UpdateSettings and StartWorker refuse once destroyed_ is set. A repeated call ends
// in the same state.
SourceProviderResult NetworkInputSourceProviderInstance::Destroy()
{
    StopWorker();
    std::lock_guard lock(mutex_);
    Observation observation(*this, true);
    destroyed_ = true;
    videoSink_ = nullptr;
    audioSink_ = nullptr;
    videoWidth_ = 0;
    videoHeight_ = 0;
    showing_ = false;
    running_ = false;
    SetHealthLocked(SourceProviderHealthState::Closed, L" input source provider destroyed.");
    return Runtime::Providers::OkProviderResult();
}

// Prepares first and replaces the stored state afterwards. If preparation fails, the stored
// settings and a running receiver stay as they were, while the health turns to failed.
SourceProviderResult NetworkInputSourceProviderInstance::UpdateSettings(
    const Runtime::Providers::SourceProviderSettings& settings,
    const Runtime::Providers::SourceProviderRuntimeRenderContext& context)
{
    PreparedNetworkInput prepared;
    std::filesystem::path toolsRoot;
    if (SourceProviderResult result = PrepareRuntimeSettings(settings, prepared, toolsRoot); result.Failed())
    {
        MarkFailure(result);
        return result;
    }
    bool restart = false;
    {
        std::lock_guard lock(mutex_);
        Observation observation(*this, true);
        if (destroyed_)
        {
            return Failure(7, L" input source provider is destroyed.");
        }
        if (running_)
        {
            // Has to be worked out before the members below are overwritten, as it compares
            // against what the receiver was started with. Render context changes outside the GPU
            // device do not cause a restart.
            const bool same = prepared.inputUrl == prepared_.inputUrl &&
                              SameOpenOptions(prepared.openOptions, prepared_.openOptions) &&
                              toolsRoot == ffmpegToolsRoot_ &&
                              context.gpuDeviceRevision == renderContext_.gpuDeviceRevision &&
                              Runtime::Providers::GpuDeviceIdentityEqual(&context.gpuDevice, &renderContext_.gpuDevice);
            restart = !same;
        }
        providerSettings_ = settings;
        renderContext_ = context;
        prepared_ = std::move(prepared);
        ffmpegToolsRoot_ = std::move(toolsRoot);
        // A hidden source keeps its health text; the new settings are stored all the same.
        if (showing_)
        {
            SetHealthLocked(running_ ? SourceProviderHealthState::Live : SourceProviderHealthState::Visible,
                            restart ? L" input source settings updated. Receiver restart queued."
                                    : L" input source settings updated.");
        }
    }
    // Done after the lock is released, because StopWorker and StartWorker take mutex_ themselves
    // and the join may have to wait for a worker that needs it.
    if (restart)
    {
        StopWorker();
        return StartWorker();
    }
    return Runtime::Providers::OkProviderResult();
}

// Refuses whatever the command is and leaves state and health alone.
SourceProviderResult
NetworkInputSourceProviderInstance::ExecuteCommand(const Runtime::Providers::SourceProviderCommand&)
{
    return Failure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                   L" input is a live source and does not support media playback commands.");
}

// Succeeds even after Destroy, when the state reads unavailable. Width and height are 0 after each
// start until a size is stored.
bool NetworkInputSourceProviderInstance::TryGetPlaybackSnapshot(
    Runtime::Providers::SourceProviderPlaybackSnapshot& out) const
{
    std::lock_guard lock(mutex_);
    out = Runtime::Providers::SourceProviderPlaybackSnapshot{};
    out.available = true;
    out.state = CurrentPlaybackStateLocked();
    out.naturalWidth = videoWidth_;
    out.naturalHeight = videoHeight_;
    out.status = health_.statusText;
    out.detail = health_.detail;
    out.statusKey = health_.messageKey;
    return true;
}

void NetworkInputSourceProviderInstance::PublishPlaybackState() const
{
    std::lock_guard lock(mutex_);
    PublishPlaybackStateLocked(CurrentPlaybackStateLocked(), true, false);
}

SourceProviderResult NetworkInputSourceProviderInstance::StartWorker()
{
    {
        std::lock_guard lock(mutex_);
        Observation observation(*this, true);
        if (destroyed_)
        {
            return Failure(7, L" input source provider is destroyed.");
        }
        // A call made too early is refused without marking the source failed, unlike the missing
        // video sink below.
        if (!showing_ || ffmpegToolsRoot_.empty())
        {
            return Failure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L" input source must be shown before activation.");
        }
        if (running_)
        {
            return Runtime::Providers::OkProviderResult();
        }
        // A thread that has ended but was not joined is still joinable, and assigning over it
        // would terminate the process. Deactivate or Hide joins it and clears the way.
        if (worker_.joinable())
        {
            return Failure(8, L" input could not restart yet.");
        }
        if (videoSink_ == nullptr)
        {
            SourceProviderResult failure =
                Failure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L" input requires a video destination.");
            MarkFailedLocked(failure);
            return failure;
        }
        // Both flags are set before the thread exists: a leftover stop request would end it at
        // once, and status reports are dropped while running_ is false.
        stopRequested_ = false;
        running_ = true;
        videoWidth_ = 0;
        videoHeight_ = 0;
        SetHealthLocked(SourceProviderHealthState::Live, L" input source active.");
    }
    try
    {
        worker_ = std::thread([this] { RunNetworkInput(); });
    }
    catch (const std::system_error&)
    {
        // No thread exists here, so running_ is taken back; otherwise later activations would
        // report success with nothing running.
        std::lock_guard lock(mutex_);
        Observation observation(*this, true);
        running_ = false;
        SourceProviderResult failure = Failure(8, L" input could not start.");
        MarkFailedLocked(failure);
        return failure;
    }
    return Runtime::Providers::OkProviderResult();
}

// Works with or without a thread, and must be called without mutex_ held.
void NetworkInputSourceProviderInstance::StopWorker()
{
    stopRequested_ = true;
    {
        // Taking the lock orders the request before the worker's next wait.
        std::lock_guard lock(mutex_);
        wakeup_.notify_all();
    }
    // A thread cannot join itself, so a call from the worker leaves just the stop request. The
    // lock is free here because the worker may need it to finish.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id())
    {
        worker_.join();
    }
    std::lock_guard lock(mutex_);
    // Destroyed and failed outrank running in the playback state, so clearing running_ changes
    // nothing that is reported.
    if (destroyed_ || health_.state == SourceProviderHealthState::Failed)
    {
        running_ = false;
        return;
    }
    Observation observation(*this, false);
    running_ = false;
}

void NetworkInputSourceProviderInstance::MarkFailure(const SourceProviderResult& result)
{
    std::lock_guard lock(mutex_);
    Observation observation(*this, false);
    MarkFailedLocked(result);
}

// The caller holds mutex_. Only the health changes; running_ is left to the caller.
void NetworkInputSourceProviderInstance::MarkFailedLocked(const SourceProviderResult& result)
{
    health_.state = SourceProviderHealthState::Failed;
    health_.statusText = result.message;
    health_.messageKey = result.messageKey;
    health_.detail = result.technicalDetail;
    health_.nativeCode = result.nativeCode;
}

// Reports arriving after a stop or Destroy are dropped, so they cannot overwrite the newer health.
// A report that gets through also ends an earlier warning.
void NetworkInputSourceProviderInstance::MarkActiveStatus(std::wstring_view suffix, const std::wstring& detail)
{
    std::lock_guard lock(mutex_);
    if (destroyed_ || !running_)
    {
        return;
    }
    Observation observation(*this, false);
    SetHealthLocked(SourceProviderHealthState::Live, suffix);
    health_.detail = detail;
}

// Sets Warning instead of Failed, so the playback state stays playing while the receiver waits for
// media.
void NetworkInputSourceProviderInstance::MarkRecoverableInputError(const SourceProviderResult& result)
{
    std::lock_guard lock(mutex_);
    if (destroyed_ || !running_)
    {
        return;
    }
    Observation observation(*this, false);
    // Comes before the detail and native code are filled, since it clears both.
    SetHealthLocked(SourceProviderHealthState::Warning, L" input is waiting for media.");
    health_.detail = result.message;
    // Message and technical detail are joined by one space: "Timed out." and "Code 5" give "Timed
    // out. Code 5".
    if (!result.technicalDetail.empty())
    {
        health_.detail += L' ';
        health_.detail += result.technicalDetail;
    }
    health_.nativeCode = result.nativeCode;
}

} // namespace Orvex::Native::Media::Sources
