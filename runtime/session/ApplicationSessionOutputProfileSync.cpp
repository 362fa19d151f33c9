// The output sessions of the layouts' output profiles: every (layout, profile) pair is
// one session of the output coordinator under "<layout id>|<profile id>". A full pass
// drops the sessions of pairs that are gone; a targeted pass configures the sessions
// about to start, unless nothing they depend on changed since the last time or they
// are running.

#include "foundation/text/WideClasses.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/accounts/BroadcastAccountClient.h"
#include "runtime/core/delivery/OutputAudioDeliveryPlan.h"
#include "runtime/core/domain/OutputProfileRuntimeSessionId.h"
#include "runtime/media/providers/SourceIdentityTexts.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/output/OutputMarkingRecords.h"
#include "runtime/output/OutputReconnectPolicyReader.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/OutputProfileRenderState.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace Orvex::Native::Runtime
{
namespace
{

using Kind = Core::OutputProfileKind;

// Stands in for the stored settings until a targeted pass with at least one reconnecting pair
// reads the real policy from the core session. It also gives the diagnostic line its retry values
// when no such pair is present.
constexpr Output::OutputReconnectPolicy kStartReconnectPolicy{25, 2000, 30000};

// One layout paired with one of its profiles. Both pointers lead into the snapshot passed to the
// sync, so an entry must not outlive that call or a change to the snapshot's vectors.
struct AssignedOutputProfile
{
    const Core::LayoutRecord* layout = nullptr;
    const Core::OutputProfileRecord* profile = nullptr;
    std::wstring sessionId;
};

// The defaults, mode 1 with no routes, are also the finished result for a profile that sends no
// audio.
struct ResolvedOutputAudioPlan
{
    std::uint32_t audioDeliveryMode = 1;
    std::vector<Output::OutputAudioRouteConfig> routes;
};

bool IsKind(const Core::OutputProfileRecord& profile, Kind kind) noexcept
{
    return profile.kind == static_cast<std::int32_t>(kind);
}

// Kind 7 and everything outside 1 to 12 have no session here. A layout may still list such a
// profile: its pair is passed over and does not make the sync fail.
bool IsSynchronizedKind(std::int32_t kind) noexcept
{
    return (kind >= 1 && kind <= 6) || (kind >= 8 && kind <= 12);
}

// Streams, SRT, RIST and the MPEG-TS senders reconnect after a lost connection.
bool Reconnects(std::int32_t kind) noexcept
{
    return kind == 1 || kind == 4 || kind == 9 || kind == 10 || kind == 11 || kind == 12;
}

// Stopping and Paused count as active too. The sync leaves an active session's configuration alone
// and keeps its binding, so a state missing here would let a session be reconfigured while it is
// still in use.
bool IsActive(Output::OutputSessionState state) noexcept
{
    using State = Output::OutputSessionState;
    return state == State::Starting || state == State::Running || state == State::Stopping ||
           state == State::Reconnecting || state == State::Paused;
}

// Takes a localization key and not a finished text; UiMessage turns it into the message the user
// sees.
RuntimeResult Refuse(RuntimeCode code, std::wstring_view key)
{
    return MakeResult(code, UiMessage(key));
}

// Returns a pointer into the snapshot, valid only as long as its profile list is unchanged, or
// null when no id matches. With duplicate ids the first one wins.
const Core::OutputProfileRecord* FindOutputProfileById(const Core::DomainSnapshot& snapshot, std::wstring_view id)
{
    for (const Core::OutputProfileRecord& profile : snapshot.output_profiles)
    {
        if (profile.id == id)
        {
            return &profile;
        }
    }
    return nullptr;
}

const Core::BroadcastAccountRecord* FindAccount(const Core::DomainSnapshot& snapshot, std::wstring_view id)
{
    for (const Core::BroadcastAccountRecord& account : snapshot.broadcast_accounts)
    {
        if (account.id == id)
        {
            return &account;
        }
    }
    return nullptr;
}

// The name shown for a destination falls back to the profile's own name when no destination name
// is set.
std::wstring DestinationName(const Core::OutputProfileRecord& profile)
{
    return profile.destination_name.empty() ? profile.name : profile.destination_name;
}

// Only 4 and 6 pass through. Any other stored number becomes 0, so no undefined family reaches an
// output.
std::uint32_t IpFamily(std::int32_t family) noexcept
{
    return family == 4 || family == 6 ? static_cast<std::uint32_t>(family) : 0u;
}

// Stored settings are signed, session settings are not. A plain cast would turn -1 into
// 4294967295; here negative values become 0, and 1500 stays 1500.
std::uint32_t Unsigned(std::int32_t value) noexcept
{
    return value > 0 ? static_cast<std::uint32_t>(value) : 0u;
}

// Turns the profile's audio tracks into routes of the output. The plan is reset first, so nothing
// from an earlier call remains. A refusal in the middle of the tracks leaves the routes built so
// far in the plan, so a caller must drop it on failure.
RuntimeResult ResolveAudioPlan(const Core::OutputProfileRecord& profile, ResolvedOutputAudioPlan& plan)
{
    plan = ResolvedOutputAudioPlan{};
    if (!profile.include_audio)
    {
        return RuntimeOk();
    }
    const Core::OutputAudioDeliveryPlan delivery =
        Core::ResolveOutputAudioDeliveryPlan(profile.kind, profile.recording_format, profile.audio_tracks);
    // A profile that asks for audio but yields no route is refused here, because otherwise the
    // output would start silent.
    if (delivery.routes.empty())
    {
        return Refuse(RuntimeCode::InvalidArgument, L"native.7e40806958ee6764");
    }
    // A mode outside 1 to 3 leaves the default in place: a delivery mode of 5 gives mode 1.
    if (delivery.mode >= 1 && delivery.mode <= 3)
    {
        plan.audioDeliveryMode = delivery.mode;
    }
    for (const Core::AudioTrackRouteRecord& track : delivery.routes)
    {
        Output::OutputAudioRouteConfig route;
        route.trackNumber = Unsigned(track.track_number);
        route.name = track.name;
        route.delayMs = Unsigned(track.delay_ms);
        // Trimming makes an id of nothing but spaces count as empty, so the check after the switch
        // refuses it.
        const std::wstring assignment(Core::Text::TrimWideSpace(track.assignment_id));
        switch (track.assignment_kind)
        {
        case Core::kAudioTrackAssignmentMaster:
            route.busId = L"master";
            break;
        case Core::kAudioTrackAssignmentFixedBus:
            route.busId = assignment;
            break;
        case Core::kAudioTrackAssignmentInput:
            // An input track names the master bus and the input together. The bus is therefore
            // never empty for this kind, which is why the input id needs its own test below.
            route.busId = L"master";
            route.inputId = assignment;
            break;
        default:
            return Refuse(RuntimeCode::InvalidArgument, L"native.1148d971b295c6db");
        }
        // For a fixed bus the first half catches a blank assignment; for an input the second half
        // does. A master track passes without any assignment id.
        if (route.busId.empty() || (track.assignment_kind == Core::kAudioTrackAssignmentInput && route.inputId.empty()))
        {
            return Refuse(RuntimeCode::InvalidArgument, L"native.83bc535a0f548d83");
        }
        plan.routes.push_back(std::move(route));
    }
    return RuntimeOk();
}

// The fields every session configuration shares.
template <typename Config>
void FillCommon(Config& config, const std::wstring& sessionId, const Core::OutputProfileRecord& profile,
                const ApplicationSession::OutputProfileRuntimeBinding& binding, ResolvedOutputAudioPlan& audio)
{
    // Size, frame rate and render profile are taken from the binding and not from the stored
    // profile, so the render state must be resolved into the binding before this runs. The same
    // values are then compared on the next pass.
    config.sessionId = sessionId;
    config.feed = ToOutputFeedBinding(profile, binding.layoutId);
    config.width = binding.width;
    config.height = binding.height;
    config.frameRateNumerator = binding.frameRateNumerator;
    config.frameRateDenominator = binding.frameRateDenominator;
    config.includeAudio = profile.include_audio;
    config.audioDeliveryMode = audio.audioDeliveryMode;
    config.audioRoutes = audio.routes;
    config.priority = static_cast<std::int32_t>(Output::ClampOutputPriority(profile.priority));
    config.renderProfile = binding.renderProfile;
}

// Used by broadcasts and by the three MPEG-TS senders, so a change here affects four kinds of
// output. Numbers go through Unsigned, which turns negative settings into 0.
void FillStreamingNetwork(Output::StreamingSessionConfig& config, const Core::OutputProfileRecord& profile)
{
    config.networkIpFamily = IpFamily(profile.network_ip_family);
    config.networkBindAddress = profile.network_bind_ip_address;
    config.networkTcpNoDelay = profile.network_tcp_no_delay;
    // Only mode 2 is kept; 0, 3 or any other number falls back to 1.
    config.networkMode = profile.network_mode == 2 ? 2u : 1u;
    config.networkHost = profile.network_host;
    config.networkPort = Unsigned(profile.network_port);
    config.networkLocalPort = Unsigned(profile.network_local_port);
    config.networkRtcpPort = Unsigned(profile.network_rtcp_port);
    config.networkLocalRtcpPort = Unsigned(profile.network_local_rtcp_port);
    config.networkPacketSize = Unsigned(profile.network_packet_size);
    config.networkBufferSizeBytes = Unsigned(profile.network_buffer_size_bytes);
    config.networkTtl = Unsigned(profile.network_ttl);
    config.networkDscp = Unsigned(profile.network_dscp);
    config.networkConnectTimeoutMs = Unsigned(profile.network_connect_timeout_ms);
    config.networkListenTimeoutMs = Unsigned(profile.network_listen_timeout_ms);
    config.networkTcpKeepAlive = profile.network_tcp_keep_alive;
}

} // namespace

// Decides whether a known session may keep its configuration. A field added to the binding but not
// compared here would let a changed setting go unnoticed, and the session would start with the old
// one. The render profile is compared through its own helper and the reconnect policy value by
// value.
bool ApplicationSession::OutputProfileRuntimeBinding::operator==(const OutputProfileRuntimeBinding& other) const
{
    return profile == other.profile && layoutId == other.layoutId && layoutName == other.layoutName &&
           width == other.width && height == other.height && frameRateNumerator == other.frameRateNumerator &&
           frameRateDenominator == other.frameRateDenominator &&
           Output::OutputRenderProfileConfigsEqual(renderProfile, other.renderProfile) &&
           configFingerprint == other.configFingerprint && ndiGroups == other.ndiGroups &&
           reconnectPolicy.maximumRetries == other.reconnectPolicy.maximumRetries &&
           reconnectPolicy.retryDelayMs == other.reconnectPolicy.retryDelayMs &&
           reconnectPolicy.maximumRetryDelayMs == other.reconnectPolicy.maximumRetryDelayMs;
}

// Copies the binding out under the lock, so the caller's copy stays valid when a later pass
// replaces or erases the entry. When the session has no binding, the argument is left untouched.
bool ApplicationSession::FindOutputProfileRuntimeBinding(const std::wstring& sessionId,
                                                         OutputProfileRuntimeBinding& binding) const
{
    std::lock_guard lock(outputMutex);
    const auto found = outputProfileBindings.find(sessionId);
    if (found == outputProfileBindings.end())
    {
        return false;
    }
    binding = found->second;
    return true;
}

// With sessionIds null this is the full pass: it removes stale sessions and configures none. With
// a set it configures only the listed pairs and removes none. Pairs are collected and checked
// first, then configured one after another, and the marking list is rebuilt last. The first
// failure returns at once: sessions already configured or removed stay that way, and the marking
// is not updated.
RuntimeResult ApplicationSession::SyncOutputSessionsFromProfiles(
    const Core::DomainSnapshot& snapshot, const std::set<std::wstring>* sessionIds,
    const std::map<std::wstring, Core::Security::BroadcastAccountStreamTarget>* preparedTargets)
{
    // The mutex is recursive, so a method of this class that already holds it can reach this point
    // without blocking itself.
    std::lock_guard lock(outputMutex);
    if (!outputCoordinator)
    {
        return RuntimeOk();
    }
    // Mirrors the size of the map into a separate counter. It has to follow each insert and erase,
    // or the published count would differ from the map.
    const auto publishCount = [this] { outputProfileBindingCount.store(outputProfileBindings.size()); };

    std::set<std::wstring> knownIds;
    std::set<std::wstring> activeIds;
    // The states are read once for the whole pass. Later decisions use this picture even if a
    // session changes state in the meantime.
    for (const Output::OutputSessionSnapshot& session : outputCoordinator->Snapshot())
    {
        knownIds.insert(session.sessionId);
        if (IsActive(session.state))
        {
            activeIds.insert(session.sessionId);
        }
    }

    std::vector<AssignedOutputProfile> assigned;
    std::set<std::wstring> assignedIds;
    for (const Core::LayoutRecord& layout : snapshot.layouts)
    {
        for (const std::wstring& profileId : layout.destination_profile_ids)
        {
            const Core::OutputProfileRecord* profile = FindOutputProfileById(snapshot, profileId);
            // This check and the collection check come before the filter by session id. A dangling
            // profile id in any layout therefore refuses a targeted pass too, even one for a
            // different session.
            if (profile == nullptr)
            {
                return Refuse(RuntimeCode::NotFound, L"native.a5153ad5de2012b6");
            }
            // A layout may only use profiles of its own collection.
            if (profile->collection_id != layout.collection_id)
            {
                return Refuse(RuntimeCode::InvalidArgument, L"native.3024bb27aff45967");
            }
            if (!IsSynchronizedKind(profile->kind))
            {
                continue;
            }
            std::wstring sessionId = Core::OutputProfileRuntimeSessionId(layout.id, profile->id);
            // Null lets every pair through, while an empty set lets none through. With an empty
            // set nothing is configured, but the marking at the end is still rebuilt.
            if (sessionIds != nullptr && sessionIds->count(sessionId) == 0)
            {
                continue;
            }
            assigned.push_back({&layout, profile, std::move(sessionId)});
        }
    }
    for (const AssignedOutputProfile& pair : assigned)
    {
        assignedIds.insert(pair.sessionId);
    }

    Output::OutputReconnectPolicy reconnectPolicy = kStartReconnectPolicy;
    // The settings are read only when a listed pair can reconnect. A start that involves nothing
    // but recordings, for example, goes past this without them.
    if (sessionIds != nullptr &&
        std::any_of(assigned.begin(), assigned.end(),
                    [](const AssignedOutputProfile& pair) { return Reconnects(pair.profile->kind); }))
    {
        if (!coreSession)
        {
            return MakeResult(RuntimeCode::Failed,
                              L"Native Core is unavailable while synchronizing output reconnect settings.");
        }
        reconnectPolicy = Output::ReadOutputReconnectPolicy(*coreSession);
    }

    if (sessionIds == nullptr)
    {
        // The ids are collected before anything is removed, because erasing an entry while the
        // loop stands on it would invalidate the loop's iterator.
        std::vector<std::wstring> stale;
        for (const auto& [id, binding] : outputProfileBindings)
        {
            if (assignedIds.count(id) == 0)
            {
                stale.push_back(id);
            }
        }
        for (const std::wstring& id : stale)
        {
            const Output::OutputResult removed = outputCoordinator->RemoveSession(id);
            // A binding can outlive its session, so NotFound is an expected answer and the entry
            // is still cleared. Any other failure ends the pass and keeps this binding.
            if (removed.Failed() && removed.code != Output::OutputErrorCode::NotFound)
            {
                return OutputResultToRuntimeStatus(removed);
            }
            // A running session keeps its binding until it ended: its stop still
            // needs the profile.
            if (activeIds.count(id) == 0)
            {
                // activeIds was taken before the removal, so a session that was active at that
                // moment keeps its entry in this pass. A later full pass finds the id stale again
                // and erases it once the session is no longer active.
                outputProfileBindings.erase(id);
                publishCount();
            }
        }
        // Emptying the list ends the work of a full pass on single pairs: the loops below have
        // nothing to visit and control goes on to the marking.
        assigned.clear();
        reconnectPolicy = kStartReconnectPolicy;
    }

    std::vector<Core::LayoutPresetOptionRecord> presetOptions;
    if (!assignedIds.empty())
    {
        if (!coreSession)
        {
            return MakeResult(RuntimeCode::Failed,
                              L"Native Core is unavailable while resolving output render settings.");
        }
        for (const AssignedOutputProfile& pair : assigned)
        {
            const Core::LayoutRecord& layout = *pair.layout;
            // All pairs are checked before the first one is configured, so a layout with a zero
            // size or frame rate stops the pass while the sessions are still untouched.
            if (layout.width == 0 || layout.height == 0 || layout.frame_rate_num == 0 || layout.frame_rate_den == 0)
            {
                return Refuse(RuntimeCode::InvalidArgument, L"native.9d9161ffb01cf6e9");
            }
        }
        // Read once and shared by all pairs of the pass, so they are resolved against the same
        // presets.
        presetOptions = coreSession->LayoutPresetOptions();
    }

    for (const AssignedOutputProfile& pair : assigned)
    {
        // An active session keeps the settings it was started with. Changes to its profile reach
        // it in a targeted pass that runs after it has ended.
        if (activeIds.count(pair.sessionId) != 0)
        {
            continue;
        }
        const Core::OutputProfileRecord& profile = *pair.profile;
        const Core::LayoutRecord& layout = *pair.layout;
        // Writes a failed step twice, as an event in the diagnostic log and as a report with the
        // same details. The line names the ids, protocol, delay and retry values, but neither the
        // target address nor the stream key; additions should keep to that.
        const auto report = [&](std::wstring_view stage, const RuntimeResult& status, std::wstring_view reasonId)
        {
            const std::wstring line =
                L"stage=" + std::wstring(stage) + L" profile=" + profile.id + L" layout=" + layout.id + L" status=" +
                std::to_wstring(static_cast<std::uint32_t>(status.code)) + L" native_error=0" + L" reason_id=" +
                std::wstring(reasonId) + L" protocol=" + std::to_wstring(profile.streaming_protocol) +
                L" delay_enabled=" + (profile.stream_delay_enabled ? L"1" : L"0") + L" delay_ms=" +
                std::to_wstring(profile.stream_delay_ms) + L" retries=" +
                std::to_wstring(reconnectPolicy.maximumRetries) + L" retry_wait_ms=" +
                std::to_wstring(reconnectPolicy.retryDelayMs);
            Ops::CrashDumpService::AppendDiagnosticEvent(Ops::DiagnosticLogLevel::Error, L"Output preparation", line);
            Ops::CrashDiagnosticRecord record;
            record.category = L"Output preparation";
            record.component = L"Broadcast";
            record.operation = std::wstring(stage);
            record.message = status.message;
            record.technicalDetails = line;
            record.severity = 3;
            Ops::CrashDumpService::WriteDiagnosticReport(record);
        };

        // Built as a local value and stored only after the coordinator has accepted the
        // configuration. Until then the map holds the former binding, so a failed attempt is not
        // mistaken for a finished one.
        OutputProfileRuntimeBinding binding;
        binding.profile = profile;
        binding.layoutId = layout.id;
        binding.layoutName = layout.name;

        const Core::BroadcastAccountRecord* account =
            profile.broadcast_account_id.empty() ? nullptr : FindAccount(snapshot, profile.broadcast_account_id);
        const Core::Security::BroadcastAccountStreamTarget* preparedTarget = nullptr;
        bool needsProviderTarget = false;
        if (IsKind(profile, Kind::Broadcast))
        {
            // An empty account id is valid and means that the profile brings its own address and
            // key. An id that names no account in the snapshot is refused.
            if (!profile.broadcast_account_id.empty() && account == nullptr)
            {
                return Refuse(RuntimeCode::NotFound, L"native.dbe5d78f211f514e");
            }
            if (account != nullptr && preparedTargets != nullptr)
            {
                if (const auto found = preparedTargets->find(pair.sessionId); found != preparedTargets->end())
                {
                    preparedTarget = &found->second;
                }
            }
            // These three account types accept only streaming protocols 1 and 2. A profile with
            // protocol 3 on such an account is refused here, before anything is configured.
            if (account != nullptr &&
                (TextEqualsInvariant(account->subtype, L"TwitchAccount") ||
                 TextEqualsInvariant(account->subtype, L"RestreamAccount") ||
                 TextEqualsInvariant(account->subtype, L"KickAccount")) &&
                profile.streaming_protocol != 1 && profile.streaming_protocol != 2)
            {
                return Refuse(RuntimeCode::InvalidArgument, L"native.739bc932b8a7a84d");
            }
            needsProviderTarget = account != nullptr && RequiresProviderPreparedBroadcastTarget(account->subtype);
        }
        // True while the account needs a target from its platform and the caller has supplied none
        // for this session. The pair is then only validated; a later call with the target under
        // the same session id configures it.
        const bool awaitingProviderTarget = needsProviderTarget && preparedTarget == nullptr;
        binding.configFingerprint = BuildOutputProfileConfigFingerprint(profile, needsProviderTarget,
                                                                        preparedTarget != nullptr, pair.sessionId);

        Output::OutputRenderProfileState render;
        // Must come before the comparison with the stored binding and before FillCommon, since
        // both use the size, frame rate and render profile resolved here.
        if (RuntimeResult resolved = ResolveOutputProfileRenderState(snapshot, layout, presetOptions, profile, render);
            resolved.Failed())
        {
            report(L"resolve-render", resolved, L"");
            return resolved;
        }
        binding.width = render.width;
        binding.height = render.height;
        binding.frameRateNumerator = render.frameRateNumerator;
        binding.frameRateDenominator = render.frameRateDenominator;
        binding.renderProfile = std::move(render.config);

        if (IsKind(profile, Kind::Recording))
        {
            // Replaces the general fingerprint built above; the audio part is still appended
            // below.
            binding.configFingerprint = BuildRecordingProfileFingerprint(profile);
        }
        else if (IsKind(profile, Kind::Ndi))
        {
            binding.ndiGroups = profile.ndi_groups;
        }
        if (Reconnects(profile.kind))
        {
            // Only kinds that reconnect carry the policy. If a recording carried it as well, a
            // change of the retry count would make its binding differ and configure it again for
            // no benefit.
            binding.reconnectPolicy = reconnectPolicy;
        }
        if (profile.include_audio)
        {
            // The separator is added only between two parts. A first part "a" and an audio part
            // "b" become "a", separator, "b", while an empty first part leaves just "b".
            if (!binding.configFingerprint.empty())
            {
                binding.configFingerprint.push_back(Output::kNetworkFingerprintSeparator);
            }
            binding.configFingerprint += BuildAudioTracksFingerprint(profile);
        }

        // Skipping needs three things: no freshly prepared target, a session the coordinator still
        // knows, and an equal binding. A prepared target always forces a new configuration,
        // because its address and key are not part of the binding and a change in them would not
        // show. An equal binding alone is not enough, since it may remain after its session is
        // gone.
        if (preparedTarget == nullptr && knownIds.count(pair.sessionId) != 0)
        {
            if (const auto stored = outputProfileBindings.find(pair.sessionId);
                stored != outputProfileBindings.end() && stored->second == binding)
            {
                continue;
            }
        }

        // Resolved only after the skip, so unchanged sessions do not pay for it.
        ResolvedOutputAudioPlan audio;
        if (RuntimeResult planned = ResolveAudioPlan(profile, audio); planned.Failed())
        {
            report(L"resolve-audio", planned, L"");
            return planned;
        }

        // Fetches the profile's secret for one stated purpose straight into the session
        // configuration. A profile without a secret id succeeds and leaves the field as it was.
        // coreSession can be used without a test because any pair that gets this far implies the
        // earlier null check passed.
        const auto reveal = [&](std::wstring_view purpose, std::wstring& secret) -> RuntimeResult
        {
            if (profile.secret_id.empty())
            {
                return RuntimeOk();
            }
            const Core::CoreResult revealed = coreSession->RevealSecret(profile.secret_id, purpose, secret);
            if (revealed.Failed())
            {
                RuntimeResult status = CoreResultToRuntimeStatus(revealed);
                report(L"unlock-destination", status, revealed.messageKey);
                return status;
            }
            return RuntimeOk();
        };

        Output::OutputResult configured = Output::OkOutputResult();
        bool validatedOnly = false;
        switch (static_cast<Kind>(profile.kind))
        {
        case Kind::Recording:
        {
            Output::RecordingSessionConfig config;
            FillCommon(config, pair.sessionId, profile, binding, audio);
            config.outputFolder = std::filesystem::path(profile.output_folder);
            config.destinationName = DestinationName(profile);
            config.layoutName = layout.name;
            config.recordingFormat = profile.recording_format;
            config.fileNameTemplate = profile.file_name_template;
            config.generateFileNameWithoutSpace = profile.generate_filename_without_space;
            config.overwriteIfFileExists = profile.overwrite_if_file_exists;
            // Only mode 1 switches segmentation on; every other stored value counts as off.
            config.segmentationMode = profile.segmentation_mode == 1 ? 1u : 0u;
            config.chunkDurationMinutes = Unsigned(profile.chunk_duration_minutes);
            config.reclaimOldRecordingsOnLowSpace = profile.recording_reclaim_enabled;
            config.outputProfileId = profile.id;
            config.recordVideo = profile.record_video;
            config.recordAudio = profile.record_audio;
            config.isoRecordingEnabled = profile.iso_recording_enabled;
            config.isoOutputMode = profile.iso_output_mode;
            config.alphaChannelMode = profile.alpha_channel_mode;
            config.customMuxerSettings = profile.custom_muxer_settings;
            config.automaticallyRemuxToMp4 = profile.automatically_remux_to_mp4;
            configured = outputCoordinator->ConfigureRecordingSession(std::move(config));
            break;
        }
        case Kind::ExternalMonitor:
        {
            Output::ExternalMonitorSessionConfig config;
            FillCommon(config, pair.sessionId, profile, binding, audio);
            config.monitorId = profile.monitor_id;
            config.monitorName = DestinationName(profile);
            config.fullscreen = profile.fullscreen;
            config.audioOutputDeviceId = profile.audio_output_device_id;
            configured = outputCoordinator->ConfigureExternalMonitorSession(std::move(config));
            break;
        }
        case Kind::Ndi:
        {
            Output::NdiSessionConfig config;
            FillCommon(config, pair.sessionId, profile, binding, audio);
            // The sender name is the profile's own name, not the destination name used for
            // monitors and recordings.
            config.ndiSenderName = profile.name;
            config.ndiGroups = profile.ndi_groups;
            config.alphaChannelMode = profile.alpha_channel_mode;
            configured = outputCoordinator->ConfigureNdiSession(std::move(config));
            break;
        }
        case Kind::Omt:
        {
            Output::OmtSessionConfig config;
            FillCommon(config, pair.sessionId, profile, binding, audio);
            config.omtSenderName = profile.name;
            configured = outputCoordinator->ConfigureOmtSession(std::move(config));
            break;
        }
        case Kind::DeckLink:
        {
            Output::DeckLinkSessionConfig config;
            FillCommon(config, pair.sessionId, profile, binding, audio);
            // The device name falls back to the destination name, which itself falls back to the
            // profile name.
            config.deckLinkDeviceName =
                profile.decklink_device_name.empty() ? DestinationName(profile) : profile.decklink_device_name;
            // An empty format code is passed on as "auto", so the configuration never carries a
            // blank one.
            config.deckLinkFormatCode = profile.decklink_format_code.empty() ? L"auto" : profile.decklink_format_code;
            config.deckLinkDuplexMode = profile.decklink_duplex_mode;
            config.deckLinkSdiLinkMode = profile.decklink_sdi_link_mode;
            config.deckLinkSquareDivisionMode = profile.decklink_square_division_mode;
            config.deckLinkLevelAMode = profile.decklink_level_a_mode;
            config.deckLinkHasTimingOffsetPixels = profile.decklink_has_timing_offset_pixels;
            config.deckLinkTimingOffsetPixels = profile.decklink_timing_offset_pixels;
            config.extraArgumentsText = profile.decklink_extra_arguments;
            configured = outputCoordinator->ConfigureDeckLinkSession(std::move(config));
            break;
        }
        case Kind::Srt:
        {
            Output::SrtSessionConfig config;
            FillCommon(config, pair.sessionId, profile, binding, audio);
            config.srtHost = profile.srt_host;
            config.srtPort = Unsigned(profile.srt_port);
            // Modes 2 and 3 are kept and everything else becomes 1, so 0 or 7 gives mode 1.
            config.srtMode = profile.srt_mode == 2 || profile.srt_mode == 3 ? Unsigned(profile.srt_mode) : 1u;
            config.srtStreamId = profile.srt_stream_id;
            config.srtEncryptionKeyLength = Unsigned(profile.srt_encryption_key_length);
            config.srtLatencyMs = Unsigned(profile.srt_latency_ms);
            config.srtPeerLatencyMs = Unsigned(profile.srt_peer_latency_ms);
            config.extraArgumentsText = profile.srt_extra_arguments;
            config.reconnectPolicy = binding.reconnectPolicy;
            // A failed unlock returns before the coordinator is called, so the session is not
            // configured with an empty passphrase.
            if (RuntimeResult unlocked = reveal(L"output.srt.passphrase", config.srtPassphrase); unlocked.Failed())
            {
                return unlocked;
            }
            configured = outputCoordinator->ConfigureSrtSession(std::move(config));
            break;
        }
        case Kind::Rist:
        {
            Output::RistSessionConfig config;
            FillCommon(config, pair.sessionId, profile, binding, audio);
            config.ristHost = profile.rist_host;
            config.ristPort = Unsigned(profile.rist_port);
            // Profiles 0 and 2 are kept and all others become 1; a stored 5 gives 1.
            config.ristProfile = profile.rist_profile == 0 ? 0u : profile.rist_profile == 2 ? 2u : 1u;
            config.ristEncryptionKeyLength = Unsigned(profile.rist_encryption_key_length);
            config.ristBufferMs = Unsigned(profile.rist_buffer_ms);
            config.ristFifoSize = Unsigned(profile.rist_fifo_size);
            config.ristPacketSize = Unsigned(profile.rist_packet_size);
            config.reconnectPolicy = binding.reconnectPolicy;
            if (RuntimeResult unlocked = reveal(L"output.rist.password", config.ristSecret); unlocked.Failed())
            {
                return unlocked;
            }
            configured = outputCoordinator->ConfigureRistSession(std::move(config));
            break;
        }
        case Kind::UdpMpegTs:
        case Kind::TcpMpegTs:
        case Kind::RtpMpegTs:
        {
            Output::StreamingSessionConfig config;
            FillCommon(config, pair.sessionId, profile, binding, audio);
            config.kind = static_cast<Output::OutputDestinationKind>(profile.kind);
            // The protocol number follows from the kind of output, 6 for UDP, 7 for TCP and 8 for
            // RTP. The profile's own streaming_protocol is used for broadcasts only.
            config.streamingProtocol = IsKind(profile, Kind::UdpMpegTs)   ? 6u
                                       : IsKind(profile, Kind::TcpMpegTs) ? 7u
                                                                          : 8u;
            FillStreamingNetwork(config, profile);
            config.reconnectPolicy = binding.reconnectPolicy;
            config.backupDestinationName = DestinationName(profile);
            config.backupLayoutName = layout.name;
            configured = outputCoordinator->ConfigureStreamingSession(std::move(config));
            break;
        }
        case Kind::Broadcast:
        {
            Output::StreamingSessionConfig config;
            FillCommon(config, pair.sessionId, profile, binding, audio);
            config.kind = Output::OutputDestinationKind::Streaming;
            config.streamingProtocol = Unsigned(profile.streaming_protocol);
            FillStreamingNetwork(config, profile);
            config.zadoRudBindAddress = profile.live_lan_bind_address;
            config.zadoRudPort = Unsigned(profile.live_lan_port);
            config.zadoRudSegmentDurationSeconds = Unsigned(profile.live_lan_segment_duration_seconds);
            config.zadoRudPlaylistSegmentCount = Unsigned(profile.live_lan_playlist_segment_count);
            config.zadoRudMaximumClients = Unsigned(profile.live_lan_maximum_clients);
            config.reconnectPolicy = binding.reconnectPolicy;
            config.streamDelayEnabled = profile.stream_delay_enabled;
            config.streamDelayMs = Unsigned(profile.stream_delay_ms);
            config.preserveStreamDelayOnReconnect = profile.preserve_stream_delay_on_reconnect;
            config.backupRecordingEnabled = profile.broadcast_backup_recording_enabled;
            config.backupFolder = std::filesystem::path(profile.broadcast_backup_recording_folder);
            config.backupRecordingFormat = profile.broadcast_backup_recording_format;
            config.backupAutomaticFileName = profile.broadcast_backup_automatic_file_name;
            config.backupFileNameTemplate = profile.broadcast_backup_file_name_template;
            config.backupSegmentationMode = profile.broadcast_backup_segmentation_mode == 1 ? 1u : 0u;
            config.backupChunkDurationMinutes = Unsigned(profile.broadcast_backup_chunk_duration_minutes);
            config.reclaimOldRecordingsOnLowSpace = profile.recording_reclaim_enabled;
            config.outputProfileId = profile.id;
            // The stream's names are those of its backup recording's files.
            config.backupDestinationName = DestinationName(profile);
            config.backupLayoutName = layout.name;
            if (awaitingProviderTarget)
            {
                // The platform hands out the address and key when the broadcast is
                // prepared; until then only the rest can be checked.
                configured = outputCoordinator->ValidateStreamingProfile(std::move(config));
                // The break leaves the switch with the result of the validation. A failure is
                // still reported below; a success must not be recorded as a configured session,
                // which is what this flag prevents.
                validatedOnly = true;
                break;
            }
            // A prepared target supplies address and key together. The profile's own address is
            // then ignored and its stored secret is not unlocked.
            if (preparedTarget != nullptr)
            {
                config.targetUrl = preparedTarget->ingestUrl;
                config.streamKey = preparedTarget->streamKey;
            }
            else
            {
                config.targetUrl = profile.target_url;
                if (RuntimeResult unlocked = reveal(L"output.streaming.stream-key", config.streamKey);
                    unlocked.Failed())
                {
                    return unlocked;
                }
            }
            configured = outputCoordinator->ConfigureStreamingSession(std::move(config));
            break;
        }
        // Here continue moves on to the next pair of the outer loop, so a kind without a case
        // stores no binding.
        default:
            continue;
        }
        if (configured.Failed())
        {
            RuntimeResult status = OutputResultToRuntimeStatus(configured);
            report(L"configure-output", status, configured.localizationKey);
            return status;
        }
        // A stored binding stands for a configuration the coordinator accepted. A pair that was
        // only validated stores none, and an older entry for it stays as it was.
        if (validatedOnly)
        {
            continue;
        }
        // Last use of the local binding, which is why it can be moved. From here on the next pass
        // compares against this entry.
        outputProfileBindings.insert_or_assign(pair.sessionId, std::move(binding));
        publishCount();
    }
    // Recording marks follow the bound profiles: every recording, and every stream that
    // keeps a backup recording, with manual or automatic marking on.
    std::vector<Output::OutputMarkingSessionConfig> marking;
    // Goes through all bindings and not just the pairs of this pass. Otherwise a targeted pass for
    // one session would hand over a list without the others, including running sessions whose pair
    // is already gone from the layouts.
    for (const auto& [sessionId, binding] : outputProfileBindings)
    {
        const Core::OutputProfileRecord& profile = binding.profile;
        const bool recorded = profile.kind == static_cast<std::int32_t>(Core::OutputProfileKind::Recording) ||
                              (profile.kind == static_cast<std::int32_t>(Core::OutputProfileKind::Broadcast) &&
                               profile.broadcast_backup_recording_enabled);
        if (recorded && (profile.manual_marking_enabled || profile.auto_marking_enabled))
        {
            marking.push_back(
                Output::OutputMarkingConfigFromProfile(sessionId, profile, binding.layoutId, binding.layoutName));
        }
    }
    // The result of the marking becomes the result of the whole pass. The list is handed over even
    // when it is empty, as happens when the last marked profile has been removed.
    return ConfigureOutputMarking(std::move(marking));
}

} // namespace Orvex::Native::Runtime
