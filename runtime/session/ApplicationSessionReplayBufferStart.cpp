// A replay recording start: the request is checked against the open workspace, the
// recording folder, format, inputs and storage budget are worked out, and the complete
// run configuration goes to the chosen recorder.

#include "runtime/session/ApplicationSession.h"

#include "foundation/text/WideClasses.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/settings/ReplayInputSettings.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/media/providers/SourceIdentityTexts.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/replay/ReplayBufferManifest.h"
#include "runtime/replay/ReplayBufferSession.h"
#include "runtime/replay/ReplayFolders.h"
#include "runtime/replay/ReplayRecordingProfile.h"
#include "runtime/session/ApplicationSessionReplaySettings.h"
#include "runtime/session/ApplicationSessionReplayStart.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/ReplayResultStatus.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

namespace Orvex::Native::Runtime
{
namespace
{

// Takes the place of a collection id as the session name of an instant replay run.
constexpr std::wstring_view kInstantReplayBufferId = L"__orvex_instant_replay";
constexpr std::uint32_t kReplayMediaFileSeconds = 1200;
// At the longest retention of 600 seconds, files of 30 seconds divide the kept time into 20
// pieces; ordinary recordings use 1200 seconds, or 20 minutes, per file.
constexpr std::uint32_t kInstantReplayMediaFileSeconds = 30;
constexpr std::uint32_t kInstantReplayBufferSeconds = 2;
constexpr std::int64_t kInstantReplayLongestRetentionSeconds = 600;

// A failure of a step keeps its code and says what the step could not do.
RuntimeResult Restated(const RuntimeResult& failure, std::wstring_view key)
{
    // Just the code survives; the failure's own message is replaced by the text for the given key.
    return MakeResult(failure.code, UiMessage(key));
}

// Tested as a bit mask: capabilities of 3 contain this bit and pass, while 5 does not.
constexpr std::uint32_t kProviderAudioCapability = 2;

// The inputs of the audio graph, and every source whose provider makes sound: a scene
// that only the recorder shows joins the mix once the recorder records, after this
// start, and its sources' taps are registered then.
std::set<std::wstring> AudioCapableSourceIds(Audio::AudioGraphSession* graph, const Core::DomainSnapshot& domain,
                                             const Providers::SourceProviderCatalog* catalog)
{
    std::set<std::wstring> ids;
    // Without a graph the result is empty even if a catalog exists. Without a catalog it holds
    // just the graph's inputs. A source found in both places appears once, because the ids go into
    // a set.
    if (graph == nullptr)
    {
        return ids;
    }
    for (const Audio::AudioInputGraphSnapshot& input : graph->Snapshot().inputs)
    {
        if (!input.id.empty())
        {
            ids.insert(input.id);
        }
    }
    if (catalog == nullptr)
    {
        return ids;
    }
    // Provider keys are gathered first, so the pass over the sources needs one lookup for each
    // source instead of a walk through the catalog.
    std::set<std::wstring> sounding;
    for (const Providers::SourceProviderCatalogEntry& entry : catalog->RegisteredProviders())
    {
        // Guest media reaches the mix under its participants' ids, never its own.
        if ((entry.capabilities & kProviderAudioCapability) != 0 &&
            !TextEqualsInvariant(entry.providerKey, L"GuestMedia"))
        {
            sounding.insert(entry.providerKey);
        }
    }
    for (const Core::SourceDefinitionRecord& source : domain.source_definitions)
    {
        if (!source.id.empty() && sounding.contains(source.provider_key))
        {
            ids.insert(source.id);
        }
    }
    return ids;
}

} // namespace

// Works everything out before touching the recorder: feed check, settings, storage root, inputs,
// render format, budget, resume decision and folder come first, and StartBuffer is called once the
// configuration is complete. An earlier failure therefore returns without starting a recorder,
// although manifest recovery or folder preparation may already have run on disk.
RuntimeResult ApplicationSession::StartReplayBuffer(std::uint32_t recorderKind,
                                                    const Graphics::DisplayFeedDescriptor& requestedFeed)
{
    // Held until the method returns, so DeleteAllReplayContent, which takes the same mutex, cannot
    // run while a start is still preparing its folder.
    const std::lock_guard replayLock(replayMutex);
    // Any kind other than kInstantReplayKind is handled as an ordinary recording.
    const bool instant = recorderKind == Replay::kInstantReplayKind;
    const std::shared_ptr<Replay::ReplayBufferSession>& recorder = instant ? instantReplayBuffer : replayBuffer;
    if (!recorder)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.d736881e4863dc0e"));
    }
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.fdde5dfbb5460949"));
    }
    // One shared snapshot serves the feed checks, the collection lookup, the input slots and the
    // render format, so they agree even if the workspace is edited meanwhile. Keep it alive as
    // long as the collection record found in it is used, down to the configuration at the end.
    const std::shared_ptr<const Core::DomainSnapshot> workspace = core->AcquireDomainState();
    if (!workspace)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.fdde5dfbb5460949"));
    }
    const Graphics::DisplayFeedDescriptor feed = requestedFeed;
    if (RuntimeResult checked = ValidateReplayCaptureFeed(*workspace, feed); checked.Failed())
    {
        return Restated(checked, L"native.89faa8410d25aa92");
    }
    // A failure here stops the start. The same refresh after StartBuffer has its result ignored,
    // because by then the recorder has started successfully.
    if (RuntimeResult refreshed = RefreshGraphicsSceneRenderState(nullptr, nullptr, false); refreshed.Failed())
    {
        return Restated(refreshed, L"native.8d7d89bedac0e748");
    }
    ReplaySettingsState settings;
    if (RuntimeResult copied = CopyReplaySettings(settings); copied.Failed())
    {
        return Restated(copied, L"native.12a861c4be975bd3");
    }
    // Instant replay can run without a configured folder: a default is put into this local copy of
    // the settings and is not saved. An ordinary recording with an empty folder is refused further
    // down. The fallback has to come before the storage root is resolved, since that step receives
    // these settings.
    if (instant && settings.recording_folder.empty())
    {
        std::filesystem::path folder;
        if (RuntimeResult resolved = ResolveDefaultReplaySessionFolder(OperationsService(), folder); resolved.Failed())
        {
            return resolved;
        }
        settings.recording_folder = folder.wstring();
    }
    const Core::CollectionRecord* collection = Core::FindActiveCollection(*workspace);
    if (collection == nullptr)
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.ApplicationSession.f899ab404559"));
    }
    if (!instant && settings.recording_folder.empty())
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.52c5b859d9109d88"));
    }
    const std::set<std::wstring> audioInputIds =
        AudioCapableSourceIds(AudioGraph(), *workspace, sourceProviderCatalog.get());

    std::filesystem::path root;
    std::vector<Replay::ReplayCaptureInputSlot> slots;
    // The two kinds part here. Instant replay gets a resolved root and leaves the slots empty; an
    // ordinary recording needs at least one slot and takes its root straight from the settings.
    // Later steps rely on empty slots for instant replay, which then reports an input count of 1.
    if (instant)
    {
        if (RuntimeResult resolved = ResolveInstantReplayBufferStorageRoot(settings, *workspace, feed, root);
            resolved.Failed())
        {
            return resolved;
        }
    }
    else
    {
        slots = ResolveReplayCaptureInputSlots(settings, *workspace, audioInputIds);
        if (slots.empty())
        {
            return MakeResult(RuntimeCode::InvalidArgument,
                              L"Select at least one Replay input before starting Darara Didir recording.");
        }
        // Each input's own feed passes the same check as the requested feed. The first one that
        // fails ends the start, and the message gives its slot number.
        for (const Replay::ReplayCaptureInputSlot& slot : slots)
        {
            if (RuntimeResult checked = ValidateReplayCaptureFeed(*workspace, slot.visualFeed); checked.Failed())
            {
                return MakeResult(checked.code, L"Replay input " + std::to_wstring(slot.slot) + L" is not available.");
            }
        }
        root = settings.recording_folder;
    }
    if (root.empty())
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.ApplicationSession.a7d06fa2032e"));
    }
    // The manifest path, the folder preparation and the recorder all use this absolute path, so a
    // later change of the working directory cannot send them to different places. With D:\Media as
    // the working directory, Replays becomes D:\Media\Replays. The error code overload reports a
    // failed conversion as a result instead of a filesystem exception.
    std::error_code absoluteError;
    root = std::filesystem::absolute(root, absoluteError);
    if (absoluteError)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.ApplicationSession.217f4d8089df"));
    }

    // True just for an ordinary recording that does not follow the layout settings. For ordinary
    // recordings it is the opposite of useLayoutSettings below; for instant replay both are false.
    const bool ownFormat = !instant && !settings.use_layout_settings;
    Output::OutputRenderProfileState render;
    if (RuntimeResult resolved = ResolveReplayRecordingRenderState(*workspace, core->LayoutPresetOptions(), settings,
                                                                   feed, ownFormat, render);
        resolved.Failed())
    {
        return Restated(resolved, L"native.ApplicationSession.63fe7e36f090");
    }

    const bool useLayoutSettings = !instant && settings.use_layout_settings;
    // The request has to describe the same run as the configuration built below. Size, frame rate,
    // quality, render profile and the layout flag appear in both, so a change to one must be made
    // in the other, or the byte rate handed to the recorder belongs to a different format.
    Replay::ReplayRecordingStorageEstimateRequest estimateRequest;
    estimateRequest.folder = root;
    estimateRequest.width = render.width;
    estimateRequest.height = render.height;
    estimateRequest.fps_numerator = render.frameRateNumerator;
    estimateRequest.fps_denominator = render.frameRateDenominator;
    estimateRequest.quality = instant ? 2 : settings.quality;
    estimateRequest.use_layout_settings = useLayoutSettings;
    estimateRequest.render_profile = render.config;
    estimateRequest.input_count = instant ? 1 : static_cast<std::uint32_t>(slots.size());
    // A named secondary bus doubles the count from 2 channels to 4. Instant replay stays at 2
    // whatever the settings say.
    estimateRequest.audio_channels = !instant && !settings.master_audio_secondary_bus.empty() ? 4 : 2;
    for (const Replay::ReplayCaptureInputSlot& slot : slots)
    {
        // One folder is listed for each slot, with the root standing in where a slot has none of
        // its own. Two slots, the first without a folder and the second using E:\Cam2, give the
        // root followed by E:\Cam2. Instant replay has no slots and leaves the list empty.
        estimateRequest.input_storage_folders.push_back(slot.storageFolder.empty() ? root : slot.storageFolder);
    }
    Replay::ReplayRecordingStorageEstimate estimate;
    if (const Replay::ReplayResult estimated = Replay::EstimateReplayRecordingStorage(estimateRequest, estimate);
        estimated.Failed())
    {
        return ReplayResultToRuntimeStatus(estimated);
    }
    // What the recording may fill: the free space less the reserve the settings keep.
    const std::uint64_t reserve =
        instant ? 0 : static_cast<std::uint64_t>(std::max<std::int64_t>(settings.low_disk_reserve_bytes, 0));
    // The reserve was raised to at least 0 before its cast to unsigned; a stored -1 would
    // otherwise turn into 18446744073709551615 bytes. A budget of 0 ends the start before manifest
    // recovery and folder preparation.
    const std::uint64_t budget = ReplayRecordingBudget(estimate.available_bytes, reserve);
    if (budget == 0)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.6e26e7a731fc"));
    }

    bool resume = false;
    // Only an ordinary recording can continue an earlier session. Instant replay skips the
    // manifest and keeps resume false.
    if (!instant)
    {
        const std::filesystem::path manifestPath = root / L"session.oxrbmanifest";
        // Recovery must precede the presence query and the read, so that both see the manifest
        // after an interrupted write has been dealt with.
        if (const Replay::ReplayResult recovered = Replay::RecoverInterruptedReplayBufferManifestWrite(manifestPath);
            recovered.Failed())
        {
            return ReplayResultToRuntimeStatus(recovered);
        }
        bool present = false;
        if (const Replay::ReplayResult queried = Replay::QueryReplayBufferManifestPresence(manifestPath, present);
            queried.Failed())
        {
            return ReplayResultToRuntimeStatus(queried);
        }
        if (present)
        {
            // A manifest that exists but cannot be read stops the start; it is not treated as an
            // empty folder, which would begin a new session over existing material.
            const Replay::ReplayManifestReadResult read = Replay::ReadReplayBufferManifest(manifestPath);
            if (read.result.Failed())
            {
                return ReplayResultToRuntimeStatus(read.result);
            }
            // The session name of an ordinary recording is the collection id, as set in the
            // configuration below, so this comparison tells whose folder it is. A match resumes
            // the session; a mismatch is refused, which keeps the recordings of two collections
            // out of one folder.
            if (read.manifest.sessionName != collection->id)
            {
                return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.ae345cabb6fd1468"));
            }
            resume = true;
        }
    }
    // The last argument is true just for an ordinary recording that found no manifest. A resumed
    // session and instant replay both pass false, so this call has to follow the resume decision.
    if (const Replay::ReplayResult prepared = Replay::PrepareReplayRecordingFolder(root, true, !instant && !resume);
        prepared.Failed())
    {
        return ReplayResultToRuntimeStatus(prepared);
    }

    Replay::ReplayBufferConfig config;
    config.kind = instant ? Replay::kInstantReplayKind : Replay::kReplayBufferKind;
    config.sessionName = instant ? std::wstring(kInstantReplayBufferId) : collection->id;
    config.recordingFolder = root;
    config.recordingFeed = feed;
    config.width = render.width;
    config.height = render.height;
    config.fpsNumerator = render.frameRateNumerator;
    config.fpsDenominator = render.frameRateDenominator;
    config.quality = instant ? 2 : settings.quality;
    config.useLayoutSettings = useLayoutSettings;
    config.renderProfile = render.config;
    config.recordAudio = true;
    // The clamp runs on the 64-bit value before it is narrowed, so the cast cannot cut anything
    // off: 0 becomes 1, 45 stays 45 and 3600 becomes 600. Ordinary recordings pass 0 instead.
    config.retentionSeconds =
        instant ? static_cast<std::uint32_t>(std::clamp<std::int64_t>(settings.instant_replay_maximum_seconds, 1,
                                                                      kInstantReplayLongestRetentionSeconds))
                : 0;
    // The reserve has already been taken off this limit, and it is also passed on separately as
    // lowDiskReserveBytes.
    config.maxBytes = budget;
    config.estimatedBytesPerSecond = estimate.bytes_per_second;
    config.lowDiskReserveBytes = reserve;
    // Cleanup needs the user's low-disk setting and is never allowed for instant replay.
    config.allowStorageCleanup = !instant && settings.auto_delete_low_disk;
    config.mediaFileDurationSeconds = instant ? kInstantReplayMediaFileSeconds : kReplayMediaFileSeconds;
    config.recordingBufferSeconds =
        instant ? kInstantReplayBufferSeconds : static_cast<std::uint32_t>(settings.buffer_seconds);
    config.resumeExistingSession = resume;
    // Instant replay records the feed itself as its one input.
    config.allowProgramOnly = instant;
    // The slots are moved out here, so everything that reads them, such as the input count and the
    // folder list of the estimate, has to come earlier.
    config.inputs = std::move(slots);
    config.settings = ToReplaySessionSettingsSnapshot(settings, collection->name);
    if (!instant)
    {
        // The check is given the mutex that tag syncs, catalog mutations and deletion lock. A
        // mutex cannot be copied, so it is this session's own one that the check works with.
        // Instant replay sets no check.
        config.segmentReleaseCheck = MakeReplaySegmentReleaseCheck(*core, replayCatalogMutex, collection->id, root);
    }
    // The configuration is consumed by this call and must not be read afterwards.
    const Replay::ReplayResult started = recorder->StartBuffer(std::move(config));
    if (started.Failed())
    {
        return ReplayResultToRuntimeStatus(started);
    }
    // The recorder's inputs count in the source demand only once it records, so the
    // sources of the scenes it records start now rather than at some later refresh.
    (void)RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime

namespace Orvex::Native::Runtime
{

// Answers how much a recording with the given, possibly unsaved, values would need. The stored
// settings are copied, the arguments are laid over the copy, and the estimate runs on the result
// without saving anything or using a recorder. Values without an argument, such as the secondary
// audio bus, come from storage.
RuntimeResult ApplicationSession::EstimateReplayRecordingStorage(std::wstring_view recordingFolder, std::uint32_t width,
                                                                 std::uint32_t height, std::uint32_t fpsNumerator,
                                                                 std::uint32_t fpsDenominator, std::uint32_t quality,
                                                                 bool useLayoutSettings, std::wstring_view inputs,
                                                                 std::uint64_t nextSlot,
                                                                 Replay::ReplayRecordingStorageEstimate& out)
{
    // Reset before the first check, so a refused request does not leave the figures of an earlier
    // estimate behind.
    out = Replay::ReplayRecordingStorageEstimate{};
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.f0a04c61a7e2dcfa"));
    }
    ReplaySettingsState settings;
    if (RuntimeResult copied = CopyReplaySettings(settings); copied.Failed())
    {
        return copied;
    }
    // Trimming first makes a folder of nothing but spaces count as empty, which the check below
    // refuses.
    settings.recording_folder = std::wstring(Core::Text::TrimWideSpace(recordingFolder));
    settings.width = width;
    settings.height = height;
    settings.fps_numerator = fpsNumerator;
    settings.fps_denominator = fpsDenominator;
    settings.quality = quality;
    settings.use_layout_settings = useLayoutSettings;
    // The inputs arrive as text and replace the stored ones. They are decoded before they are
    // validated, and either failure ends the call before the folder is looked at.
    if (const Core::CoreResult decoded = Core::DecodeReplayInputs(inputs, settings.inputs); decoded.Failed())
    {
        return CoreResultToRuntimeStatus(decoded);
    }
    if (const Core::CoreResult valid = Core::ValidateReplayInputs(settings.inputs, nextSlot); valid.Failed())
    {
        return CoreResultToRuntimeStatus(valid);
    }
    if (settings.recording_folder.empty())
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.64c2f2653fc982e9"));
    }
    // Only inputs with a scene chosen count; rows left without one are ignored rather than treated
    // as errors.
    const std::size_t counted = static_cast<std::size_t>(std::count_if(settings.inputs.begin(), settings.inputs.end(),
                                                                       [](const Core::ReplayInputSetting& input)
                                                                       { return !input.sceneId.empty(); }));
    const std::shared_ptr<const Core::DomainSnapshot> workspace = core->AcquireDomainState();
    if (!workspace)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.f0a04c61a7e2dcfa"));
    }
    // The set of audio ids is empty here, unlike in StartReplayBuffer, which passes the ids it
    // collected from the graph and the sources.
    const std::vector<Replay::ReplayCaptureInputSlot> slots =
        ResolveReplayCaptureInputSlots(settings, *workspace, std::set<std::wstring>{});
    if (counted == 0)
    {
        return MakeResult(RuntimeCode::InvalidArgument,
                          L"Select at least one Replay input to estimate recording time.");
    }
    // Fewer slots than counted inputs means that some chosen input did not resolve. With 3 scenes
    // chosen and 2 slots returned the call fails, since an estimate for 2 would understate the
    // space needed.
    if (slots.size() < counted)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.e76b9b0dbb6c83c9"));
    }
    // The caller names no feed, so a descriptor with just its kind set stands in for the one a
    // real start receives. The negated layout flag passed below matches ownFormat for an ordinary
    // recording.
    Graphics::DisplayFeedDescriptor feed;
    feed.kind = 2;
    Output::OutputRenderProfileState render;
    if (RuntimeResult resolved = ResolveReplayRecordingRenderState(*workspace, core->LayoutPresetOptions(), settings,
                                                                   feed, !useLayoutSettings, render);
        resolved.Failed())
    {
        return Restated(resolved, L"native.114b7a133966e25d");
    }
    const std::filesystem::path root(settings.recording_folder);
    Replay::ReplayRecordingStorageEstimateRequest request;
    request.folder = root;
    request.width = render.width;
    request.height = render.height;
    request.fps_numerator = render.frameRateNumerator;
    request.fps_denominator = render.frameRateDenominator;
    request.quality = quality;
    request.use_layout_settings = useLayoutSettings;
    request.render_profile = render.config;
    request.input_count = static_cast<std::uint32_t>(counted);
    // Same rule as for an ordinary start: 4 channels with a secondary bus, otherwise 2. The two
    // places have to stay in step for the estimate to match the recording.
    request.audio_channels = settings.master_audio_secondary_bus.empty() ? 2 : 4;
    for (const Replay::ReplayCaptureInputSlot& slot : slots)
    {
        request.input_storage_folders.push_back(slot.storageFolder.empty() ? root : slot.storageFolder);
    }
    // The estimator writes straight into the caller's result. The low-disk reserve is not
    // subtracted here, whereas StartReplayBuffer takes it off when it works out the budget.
    if (const Replay::ReplayResult estimated = Replay::EstimateReplayRecordingStorage(request, out); estimated.Failed())
    {
        return ReplayResultToRuntimeStatus(estimated);
    }
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
