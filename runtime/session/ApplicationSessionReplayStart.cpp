// The parts of a replay recording start that follow from the workspace and the
// settings alone: the recording's layout, its inputs, the feed check and the folders.

#include "runtime/session/ApplicationSessionReplayStart.h"

#include "foundation/text/Paths.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/ops/OperationsService.h"
#include "runtime/replay/ReplayAudioSelection.h"
#include "runtime/replay/ReplayCatalogFilter.h"
#include "runtime/session/ApplicationSessionAudioGraph.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/ApplicationSessionReplayCatalog.h"
#include "runtime/session/UiLocalization.h"

namespace Orvex::Native::Runtime
{

namespace
{

// The collection's active layout, else its first.
const Core::LayoutRecord* LayoutOfCollection(const Core::DomainSnapshot& domain, const std::wstring& collectionId)
{
    // Remembers the collection's first layout while the loop keeps looking for an active one, so
    // with layouts A (inactive) and B (active) the answer is B, and A only if B is inactive too.
    // The returned pointer points into `domain.layouts` and lasts no longer than that snapshot.
    const Core::LayoutRecord* first = nullptr;
    for (const Core::LayoutRecord& layout : domain.layouts)
    {
        if (layout.collection_id != collectionId)
        {
            continue;
        }
        if (layout.is_active)
        {
            return &layout;
        }
        if (first == nullptr)
        {
            first = &layout;
        }
    }
    return first;
}

} // namespace

// Recording size and buffer folder both resolve their layout here, so they agree for the same feed
// and workspace. A feed that names a layout no longer in the workspace falls through like one that
// names none. The result can be null, and both callers answer that with NotFound.
const Core::LayoutRecord* ResolveReplayRenderLayout(const Core::DomainSnapshot& domain,
                                                    const Graphics::DisplayFeedDescriptor& feed)
{
    if (!feed.layoutId.empty())
    {
        if (const Core::LayoutRecord* named = Core::FindLayoutById(domain, feed.layoutId))
        {
            return named;
        }
    }
    return Core::FindActiveLayout(domain);
}

std::vector<Replay::ReplayCaptureInputSlot>
ResolveReplayCaptureInputSlots(const ReplaySettingsState& settings, const Core::DomainSnapshot& domain,
                               const std::set<std::wstring>& audioCapableSourceIds)
{
    std::vector<Replay::ReplayCaptureInputSlot> slots;
    for (const Core::ReplayInputSetting& input : settings.inputs)
    {
        // An input without a scene, or whose scene is gone, drops out without failing the start.
        // The others keep their own slot number: if slots 1, 2 and 3 are set and the scene of 2 is
        // missing, the result holds two entries, numbered 1 and 3, so an entry's position must not
        // be read as its slot.
        const Core::SceneRecord* scene = input.sceneId.empty() ? nullptr : Core::FindSceneById(domain, input.sceneId);
        if (scene == nullptr)
        {
            continue;
        }
        Replay::ReplayCaptureInputSlot slot;
        slot.slot = input.slot;
        slot.visualFeed.kind = 3;
        const Core::LayoutRecord* layout = LayoutOfCollection(domain, scene->collection_id);
        // A collection without layouts leaves the id empty and the input still records; only a
        // missing scene drops it.
        slot.visualFeed.layoutId = layout != nullptr ? layout->id : std::wstring();
        slot.visualFeed.sceneId = scene->id;
        std::uint32_t bus = 0;
        // The order of these cases matters: the last one takes whatever text is left as a source
        // id, so the bus form and the scene's-own-sound marker have to be recognised before it.
        // `bus` is used only when the parse succeeds.
        if (input.audioSourceId.empty())
        {
            slot.audioRoute.routeKind = 0;
        }
        else if (Replay::TryParseReplayAudioBusSelection(input.audioSourceId, bus))
        {
            slot.audioRoute.routeKind = 2;
            slot.audioRoute.busIndex = bus;
        }
        else if (input.audioSourceId == kReplayVisualSourceAudio)
        {
            slot.audioRoute.routeKind = 1;
            std::set<std::wstring> visited;
            // Collecting into a set leaves each source in the route once, in id order, however
            // often the scene uses it.
            std::set<std::wstring> sources;
            CollectSceneAudioSourceIds(domain, slot.visualFeed.layoutId, scene->id, visited, sources,
                                       &audioCapableSourceIds);
            slot.audioRoute.audioSourceIds.assign(sources.begin(), sources.end());
        }
        else
        {
            slot.audioRoute.routeKind = 1;
            slot.audioRoute.audioSourceIds = {input.audioSourceId};
        }
        slot.storageFolder = Core::Paths::FromWideText(input.storageFolder);
        slots.push_back(std::move(slot));
    }
    return slots;
}

RuntimeResult ValidateReplayCaptureFeed(const Core::DomainSnapshot& domain, const Graphics::DisplayFeedDescriptor& feed)
{
    // The kind is checked first, so the domain check sees only kinds 1 to 5 and an unknown kind
    // gets its own message.
    if (feed.kind < 1 || feed.kind > 5)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.ApplicationSession.3cec90d98dec"));
    }
    return ValidateDisplayFeedDomain(domain, feed, nullptr, nullptr);
}

std::uint64_t ReplayRecordingBudget(std::uint64_t availableBytes, std::uint64_t reserveBytes) noexcept
{
    // The comparison comes before the subtraction because the values are unsigned: with 10 bytes
    // free and a reserve of 20 the difference would wrap to a huge budget instead of 0. With a 64
    // MiB minimum, 100 MiB free and 40 MiB reserved leave 60 MiB, which becomes 0, meaning no
    // recording.
    const std::uint64_t budget =
        std::min(availableBytes > reserveBytes ? availableBytes - reserveBytes : 0, Replay::kReplayMaximumMaxBytes);
    return budget < Replay::kReplayMinimumMaxBytes ? 0 : budget;
}

RuntimeResult ResolveDefaultReplaySessionFolder(const Ops::OperationsService* operations, std::filesystem::path& folder)
{
    // The null test has to come first, as the path is read through the pointer. `folder` keeps its
    // value on failure, and on success it is only a path: nothing is created on disk here.
    if (operations == nullptr || operations->Paths().applicationData.empty())
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.2fe87436b83d2c37"));
    }
    folder = operations->Paths().applicationData / "Replay";
    return RuntimeOk();
}

RuntimeResult ResolveInstantReplayBufferStorageRoot(const ReplaySettingsState& settings,
                                                    const Core::DomainSnapshot& domain,
                                                    const Graphics::DisplayFeedDescriptor& feed,
                                                    std::filesystem::path& root)
{
    // Checked before the layout, so a workspace lacking both reports the missing folder.
    if (settings.recording_folder.empty())
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.41ac2d8f886f"));
    }
    const Core::LayoutRecord* layout = ResolveReplayRenderLayout(domain, feed);
    if (layout == nullptr)
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.ApplicationSession.6f0a109cdeec"));
    }
    // The folder follows the layout's name, not its id, so renaming a layout can send later
    // buffers to a different folder.
    const std::wstring key = Replay::ReplayFolderNameOf(layout->name.empty() ? layout->id : layout->name);
    root = Core::Paths::FromWideText(settings.recording_folder) / "Instant Replay" / Core::Paths::FromWideText(key);
    return RuntimeOk();
}

RuntimeResult ResolveReplayRecordingRenderState(const Core::DomainSnapshot& domain,
                                                const std::vector<Core::LayoutPresetOptionRecord>& presets,
                                                const ReplaySettingsState& settings,
                                                const Graphics::DisplayFeedDescriptor& feed, bool useReplaySize,
                                                Output::OutputRenderProfileState& out)
{
    const Core::LayoutRecord* layout = ResolveReplayRenderLayout(domain, feed);
    if (layout == nullptr)
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.d2da4e22fb06d5a7"));
    }
    // Built in a local and moved to `out` at the very end, so a failed resolution leaves the
    // caller's state as it was.
    Output::OutputRenderProfileState resolved;
    const Output::OutputResult profile = Output::ResolveOutputRenderProfileStateFromPresetIds(
        presets, *layout, layout->video_preset_id, layout->audio_preset_id, layout->codec_profile_id,
        layout->video_color_profile_id, layout->resize_policy_id, true, resolved);
    if (profile.Failed())
    {
        // Only an invalid argument keeps its meaning for the caller; every other resolution error
        // is reported as a plain failure.
        const RuntimeCode code = profile.code == Output::OutputErrorCode::InvalidArgument ? RuntimeCode::InvalidArgument
                                                                                          : RuntimeCode::Failed;
        return MakeResult(code, UiMessage(L"native.105626ca2ba846f3"));
    }
    resolved.config.renderProfileId = Core::kDefaultRenderProfileId;
    if (useReplaySize)
    {
        // Size and rate are held twice, in the state and in its config, and both are written so
        // that they agree. The rate stays a fraction, so 30000/1001 is carried over exactly. No
        // range check happens here: the settings must already hold values that fit an unsigned
        // 32-bit number.
        resolved.width = static_cast<std::uint32_t>(settings.width);
        resolved.height = static_cast<std::uint32_t>(settings.height);
        resolved.frameRateNumerator = static_cast<std::uint32_t>(settings.fps_numerator);
        resolved.frameRateDenominator = static_cast<std::uint32_t>(settings.fps_denominator);
        resolved.config.captureWidth = resolved.width;
        resolved.config.captureHeight = resolved.height;
        resolved.config.captureFrameRateNumerator = resolved.frameRateNumerator;
        resolved.config.captureFrameRateDenominator = resolved.frameRateDenominator;
    }
    out = std::move(resolved);
    return RuntimeOk();
}

// The returned check keeps references to `core` and `catalogMutex`, so both must outlive it, while
// the collection id and root are its own copies. Nothing is loaded until the check is called.
Replay::ReplaySegmentReleaseCheck MakeReplaySegmentReleaseCheck(Core::CoreSession& core, std::mutex& catalogMutex,
                                                                std::wstring collectionId, std::filesystem::path root)
{
    return [&core, &catalogMutex, collectionId = std::move(collectionId),
            root = std::move(root)](const std::vector<std::filesystem::path>& removed) -> Replay::ReplayResult
    {
        // Held across load, change and store, so that another holder of this mutex cannot save a
        // catalog in between and have it overwritten.
        const std::lock_guard catalogLock(catalogMutex);
        Replay::ReplayCatalogSnapshot catalog;
        if (LoadReplayCatalogSnapshot(core, collectionId, root, catalog, true).code != RuntimeCode::Success)
        {
            return Replay::MakeReplayResult(Replay::ReplayErrorCode::StorageFailure,
                                            L"Darara Didir event data could not be prepared for media cleanup.");
        }
        // `catalog` is moved from here; only `invalidated.catalog` may be used afterwards. If this
        // step fails, its own result is passed on and nothing is stored.
        Replay::ReplayCatalogMutationResult invalidated =
            Replay::InvalidateReplayCatalogSegments(std::move(catalog), removed);
        if (invalidated.result.Failed())
        {
            return invalidated.result;
        }
        // The catalog is stored before the check succeeds, so files are released only once no
        // stored event is left that plays them.
        if (SaveReplayCatalogSnapshot(core, collectionId, invalidated.catalog).code != RuntimeCode::Success)
        {
            return Replay::MakeReplayResult(Replay::ReplayErrorCode::StorageFailure,
                                            L"Darara Didir event data could not be updated for media cleanup.");
        }
        return Replay::OkReplayResult();
    };
}

} // namespace Orvex::Native::Runtime
