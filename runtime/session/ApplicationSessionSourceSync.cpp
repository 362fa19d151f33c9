// The source synchronization pass: the demand of the rendered workspace and feeds,
// then the reconciliation of provider sessions with it through the catalog.

#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CommittedStateObserver.h"

#include "runtime/audio/AudioException.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/NormalAssetEdit.h"
#include "runtime/core/scenes/StudioTransitionSession.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/media/providers/RuntimeAudioGraphSink.h"
#include "runtime/media/providers/SceneItemVisibility.h"
#include "runtime/media/providers/SourceIdentityTexts.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/replay/ReplayBufferSession.h"
#include "runtime/session/AudioFailureCode.h"
#include "runtime/session/PersistedAudioControls.h"
#include "runtime/session/RenderStateDynamicMediaTemplates.h"
#include "runtime/session/RenderStateRefresh.h"
#include "runtime/session/SourceDemandFeeds.h"
#include "runtime/session/SourceProviderAudioMeterSource.h"
#include "runtime/session/SourceProviderRuntimeResult.h"
#include "runtime/session/SourceRenderContexts.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/VirtualCameraSlotSettings.h"
#include "runtime/virtualcamera/VirtualCameraPublisherSession.h"

#include <algorithm>
#include <optional>
#include <set>
#include <span>
#include <tuple>

namespace Orvex::Native::Runtime
{

namespace
{

// Works out which sources the session needs and makes the running provider sessions match. A pass
// gathers feeds from displays, virtual cameras, outputs and replay buffers, turns them into one
// demand, adds sources being edited or kept open, publishes the counts and view changes, and syncs
// guest audio, host video and captions. The reconciliation then closes sessions without demand,
// updates changed ones in place and opens new ones. The binding tables are shared under
// bindingsMutex, which is held to read or write them and released before sessions are updated,
// created or activated.
constexpr std::uint32_t kVideoCapability = 1;
// The two capability values are bits of one mask: an entry with 3 has picture and sound, while one
// with 2 has sound only and is opened only while its audio is wanted.
constexpr std::uint32_t kAudioCapability = 2;
constexpr std::uint32_t kPreviewDisplayKind = 5;
// The scene feed below has the same number, but this one is compared with a display's kind and
// that one with a feed's kind, so the two must not be swapped.
constexpr std::uint32_t kMultiviewDisplayKind = 3;
constexpr std::uint32_t kSceneFeed = 3;
constexpr std::uint32_t kFailedSourceListLimit = 10;

RuntimeResult Failure(RuntimeCode code, std::wstring message)
{
    return MakeResult(code, std::move(message));
}

// Keeps the kind of the audio failure in the code but replaces its text with a general message, so
// the exception's own wording does not reach the caller.
RuntimeResult AudioExceptionToRuntimeStatus(const Audio::AudioException& failure)
{
    return MakeResult(AudioFailureCode(failure), L"Audio operation could not be completed.");
}

// Reads the theme, falling back to dark when there is no core session, no settings list or no such
// key. A key that exists but does not hold text gives an empty string instead, which later counts
// as a theme different from dark.
std::wstring AppearanceTheme(const Core::CoreSession* core)
{
    if (core == nullptr)
    {
        return L"dark";
    }
    const std::shared_ptr<const Core::SettingSnapshotList> settings = core->AcquireSettingsState();
    if (settings)
    {
        for (const Core::SettingSnapshot& setting : *settings)
        {
            if (setting.key == L"appearance.theme")
            {
                return setting.value.kind == Core::SettingValueKind::Text ? setting.value.textValue : std::wstring{};
            }
        }
    }
    return L"dark";
}

const Core::SourceDefinitionRecord* FindSource(const Runtime::SourceRenderContextLookups& lookups,
                                               const std::wstring& sourceId)
{
    return lookups.Source(sourceId);
}

// The result points into the snapshot's own vector, so it is valid only while that snapshot lives
// unchanged. It is null when no collection is active; with several active, the first one wins.
const Core::CollectionRecord* ActiveCollection(const Core::DomainSnapshot& domain)
{
    const auto found = std::find_if(domain.collections.begin(), domain.collections.end(),
                                    [](const Core::CollectionRecord& collection) { return collection.is_active; });
    return found != domain.collections.end() ? &*found : nullptr;
}

// Makes sure a source counts at least once without adding to a count it has. The index operator
// creates a missing entry as 0, which becomes 1, while an existing 3 stays 3, so an open property
// editor does not look like a further viewer.
void RaiseCount(SourceCountMap& counts, const std::wstring& sourceId)
{
    std::uint32_t& count = counts[sourceId];
    count = std::max<std::uint32_t>(count, 1);
}

// The list is optional and capped at ten ids; an eleventh failure is still reported by the caller
// but is not listed here.
void AppendFailedSource(std::vector<std::wstring>* failedSourceIds, const std::wstring& sourceId)
{
    if (failedSourceIds != nullptr && failedSourceIds->size() < kFailedSourceListLimit)
    {
        failedSourceIds->push_back(sourceId);
    }
}

} // namespace

OrvexGpuDeviceIdentity GpuDeviceIdentityOf(const Graphics::GraphicsAdapterInfo& adapter)
{
    // Starts from all zeros so that fields not copied below have a defined value, and records the
    // structure's own size in its size field.
    OrvexGpuDeviceIdentity identity{};
    identity.size = sizeof(OrvexGpuDeviceIdentity);
    identity.backend = static_cast<decltype(identity.backend)>(adapter.backend);
    identity.reservedIdentity = adapter.reservedIdentity;
    identity.registryId = adapter.registryId;
    identity.reservedIdentity2 = adapter.reservedIdentity2;
    return identity;
}

// Brings running camera grid previews to a new theme. The bindings to change are copied under the
// bindings lock, and the catalog is called after it is released, while the lifecycle lock is held
// throughout. The first failure ends the loop. Bindings not yet updated keep their old theme in
// the table, so the next call picks them up again. The catalog must exist whenever such a preview
// does.
RuntimeResult ApplicationSession::RefreshPreviewAppearanceTheme(const std::wstring& theme)
{
    std::lock_guard lifecycle(providerLifecycleMutex);
    std::vector<SourceProviderRuntimeBinding> stale;
    {
        std::lock_guard lock(bindingsMutex);
        for (const auto& [id, binding] : sourceProviderPreviewBindings)
        {
            if (binding.sourceType == static_cast<std::uint32_t>(Core::SourceType::DynamicCameraGrid) &&
                binding.renderContext.appearanceTheme != theme)
            {
                stale.push_back(binding);
            }
        }
    }
    for (SourceProviderRuntimeBinding& binding : stale)
    {
        binding.renderContext.appearanceTheme = theme;
        // The nested layouts carry a theme of their own; changing just the outer context would
        // leave them drawn in the old one.
        for (Providers::SourceProviderLayoutRenderContext& further : binding.renderContext.layoutContexts)
        {
            further.appearanceTheme = theme;
        }
        const Providers::SourceProviderResult updated = sourceProviderCatalog->UpdateSessionSettings(
            binding.sourceId, Providers::ToProviderSettings(binding.settings), binding.renderContext);
        if (updated.Failed())
        {
            return SourceProviderResultToRuntime(updated);
        }
        std::lock_guard lock(bindingsMutex);
        // The preview is looked up again because the bindings lock was free during the catalog
        // call and the entry may have gone. Only the context is written back, so other fields
        // changed in the meantime are kept.
        if (const auto found = sourceProviderPreviewBindings.find(binding.sourceId);
            found != sourceProviderPreviewBindings.end())
        {
            found->second.renderContext = binding.renderContext;
        }
    }
    return RuntimeOk();
}

// Adds one feed for each virtual camera that is running and whose settings can be read. Stopped or
// null publishers add nothing, so they hold no source open. Without a core session there are no
// settings to read and the list is left as it was.
void ApplicationSession::AppendVirtualCameraFeeds(std::vector<SourceDemandFeed>& feeds) const
{
    // The publishers are copied out so that neither their state nor the settings store
    // is read under the session's lifecycle lock.
    std::vector<std::pair<std::uint32_t, std::shared_ptr<VirtualCamera::VirtualCameraPublisherSession>>> publishers;
    {
        std::lock_guard lock(lifecycleMutex);
        publishers.assign(virtualCameraPublishers.begin(), virtualCameraPublishers.end());
    }
    if (!coreSession)
    {
        return;
    }
    for (const auto& [slot, publisher] : publishers)
    {
        if (!publisher || !publisher->IsRunning())
        {
            continue;
        }
        const std::wstring layoutId = publisher->Snapshot().layoutId;
        VirtualCameraSlotSettingsState settings;
        // A starting value set before the read, so the output type is defined even when the read
        // does not fill it in.
        settings.outputType = kVirtualCameraOutputProgram;
        // A slot whose settings cannot be read shows nothing the demand could name.
        if (ReadVirtualCameraSlotSettingsFromCore(*coreSession, slot, settings).Succeeded())
        {
            feeds.push_back(VirtualCameraDemandFeed(slot, layoutId, settings));
        }
    }
}

// Runs one whole pass. The domain pointer in the inputs must not be null, while the transition,
// flags, aliases and routes may be. The order matters: demand is completed before it is published,
// and the guests, host pictures and captions are brought in line before the sessions are
// reconciled. A failure on the way returns before the reconciliation, so the pass has then not yet
// closed or opened any session there.
RuntimeResult ApplicationSession::SyncSourceProviderSessions(const SourceSyncPassInputs& inputs,
                                                             std::vector<std::wstring>* failedSourceIds)
{
    if (!sourceProviderCatalog)
    {
        // With no catalog no subtitle source can run, so an earlier caption demand is cleared
        // rather than left standing. The pass counts as a success.
        SetSpeechLiveCaptionDemand({});
        return RuntimeOk();
    }
    const Core::DomainSnapshot& domain = *inputs.domain;
    const std::wstring theme = AppearanceTheme(coreSession.get());
    if (audioGraphSession && coreSession)
    {
        SynchronizeAudioPlaybackFadeDefaults(*audioGraphSession, *coreSession);
    }
    // Previews are brought to the theme first, as they have a table of their own that the
    // reconciliation further down does not walk.
    if (RuntimeResult refreshed = RefreshPreviewAppearanceTheme(theme); refreshed.Failed())
    {
        return refreshed;
    }
    if (RuntimeResult global = SynchronizeGlobalAudioRuntimeBindings(inputs.syncGeneration); global.Failed())
    {
        return global;
    }
    SynchronizeSoundEffectsCollection();

    std::vector<SourceDemandFeed> feeds;
    {
        std::lock_guard lock(bindingsMutex);
        const Core::CollectionRecord* active = ActiveCollection(domain);
        for (const auto& [displayId, display] : sourceDemandDisplays)
        {
            // A display counts when it asks for sources or is a preview, and in both cases only
            // with a feed set. A multiview that asks for nothing is skipped; a preview that asks
            // for nothing goes on, but with engagesLayout false.
            if ((!display.demandsSources && display.displayKind != kPreviewDisplayKind) || display.feed.kind == 0)
            {
                continue;
            }
            // A scene preview that draws the simplified picture needs no live sources. This takes
            // both sides: the active collection must have the option on and the display's own feed
            // must carry the flag. Otherwise the preview stays in the demand.
            if (active != nullptr && display.feed.kind == kSceneFeed && active->show_simplified_scene_preview &&
                display.displayKind == kPreviewDisplayKind &&
                (display.feed.flags & Graphics::kDisplayFeedSimplifiedPreviewFlag) != 0)
            {
                continue;
            }
            SourceDemandFeed& feed = feeds.emplace_back();
            feed.descriptor = display.feed;
            feed.reason = L"display:" + std::to_wstring(displayId);
            // The flags sort displays into three groups. A preview is false for both this and the
            // next flag, a multiview is false here but true for the next, and other kinds are true
            // for both. A source seen only in a multiview is thus more than a preview without
            // counting as part of the active layout.
            feed.countsInActiveLayout =
                display.displayKind != kMultiviewDisplayKind && display.displayKind != kPreviewDisplayKind;
            feed.countsAsNonPreview = display.displayKind != kPreviewDisplayKind;
            feed.engagesLayout = display.demandsSources;
        }
    }
    AppendVirtualCameraFeeds(feeds);
    AppendVirtualSetPreviewDemandFeeds(feeds, VirtualSetPreviewLayouts(false), domain);
    if (outputCoordinator)
    {
        for (const Output::OutputSessionSnapshot& output : outputCoordinator->ReadStates())
        {
            // An output that yields no feed is passed over here, so it adds nothing to the demand.
            if (std::optional<SourceDemandFeed> feed = OutputDemandFeed(output))
            {
                feeds.push_back(std::move(*feed));
            }
        }
    }
    // A buffer that is both the replay suite's and the instant replay's counts once, as
    // the suite's.
    if (replayBuffer)
    {
        AppendReplayDemandFeeds(feeds, replayBuffer->CaptureDemand(), L"replay-suite");
    }
    if (instantReplayBuffer && instantReplayBuffer != replayBuffer)
    {
        AppendReplayDemandFeeds(feeds, instantReplayBuffer->CaptureDemand(), L"instant-replay");
    }
    std::optional<Guest::GuestSnapshot> guest;
    if (guestSession)
    {
        try
        {
            guest = guestSession->Snapshot();
        }
        catch (...)
        {
            // The pass fails rather than going on with no snapshot, because an absent one is read
            // below as a session with no guests, and the guest audio would then be synced to that
            // empty state.
            return Failure(RuntimeCode::Failed, UiMessage(L"native.91d81b138e4c5b24"));
        }
    }
    const std::vector<GuestIndividualRecordingDemand> recordings = GuestIndividualRecordingDemands();
    // Empty values for the optional inputs, which the demand builder takes by reference. Being
    // static, they are built once and stay alive beyond any single pass.
    static const std::unordered_map<std::wstring, Core::SourcePresentationFlags> kNoFlags;
    static const std::vector<GuestGridSpotlightRoute> kNoRoutes;
    static const Core::StudioTransitionSnapshot kNoStudio;
    // The order is handed back as soon as the lookups are built; a pass running beside
    // this one meanwhile finds none and sorts for itself.
    std::vector<std::uint32_t> sourceOrder;
    {
        std::lock_guard lock(bindingsMutex);
        sourceOrder.swap(sourceIdOrder);
    }
    const SourceRenderContextLookups lookups(domain, sourceOrder);
    {
        std::lock_guard lock(bindingsMutex);
        sourceIdOrder.swap(sourceOrder);
    }
    SourceDemandSnapshot demand = BuildSourceDemandSnapshot(
        lookups, feeds, inputs.studioTransition != nullptr ? *inputs.studioTransition : kNoStudio,
        inputs.presentationFlags != nullptr ? *inputs.presentationFlags : kNoFlags, guest ? &*guest : nullptr,
        &recordings, inputs.sceneEdit, inputs.spotlightRoutes != nullptr ? *inputs.spotlightRoutes : kNoRoutes);

    const Core::CollectionRecord* active = ActiveCollection(domain);
    {
        std::lock_guard lock(bindingsMutex);
        // A source whose capture properties are being edited is demanded even if nothing shows it.
        // It goes into the demanded, non-preview and primary sets alike. An edit whose source has
        // left the workspace is ignored.
        for (const auto& [previewId, edit] : capturePropertyEdits)
        {
            const Core::SourceDefinitionRecord* source = FindSource(lookups, edit.editedSourceId);
            if (source == nullptr)
            {
                continue;
            }
            demand.demandedSourceIds.insert(source->id);
            demand.nonPreviewSourceIds.insert(source->id);
            demand.primarySourceIds.insert(source->id);
            // The active layout set decides whether a new session gets an audio input. Editing
            // alone does not put a network source there, so opening its properties does not by
            // itself bring its sound in.
            if (!Lifecycle::IsNetworkSourceProvider(source->source_type_value, source->provider_key))
            {
                demand.activeLayoutSourceIds.insert(source->id);
            }
            RaiseCount(demand.demandCounts, source->id);
            RaiseCount(demand.visibleDemandCounts, source->id);
        }
        // A running source the rule keeps is the first record of its id, of a type the rule
        // can keep: only the bindings of those sources are looked at.
        for (const std::uint32_t position : lookups.RetainableSourcesInIdOrder())
        {
            const Core::SourceDefinitionRecord* source = &domain.source_definitions[position];
            const std::wstring& id = source->id;
            const auto running = sourceProviderBindings.find(id);
            // The rule only prolongs what already runs: a source without a binding is passed over,
            // so this loop does not cause one to start.
            if (running == sourceProviderBindings.end())
            {
                continue;
            }
            // The layout comes from the binding's own context, meaning the one the session was
            // last run for, because no feed may name the source any more. If that layout has been
            // deleted, the source is let go.
            const Core::LayoutRecord* layout = lookups.Layout(running->second.renderContext.layoutId);
            if (layout == nullptr || !Lifecycle::RetainOpenedMediaSourceWhenUnreferenced(*source, *layout, active))
            {
                continue;
            }
            // A browser source must also still have an item somewhere. Once its last item is
            // removed it is not kept, whatever the rule above says.
            if (source->source_type_value == static_cast<std::uint32_t>(Core::SourceType::Browser) &&
                lookups.ItemsOfSource(id).empty())
            {
                continue;
            }
            demand.demandedSourceIds.insert(id);
            demand.layoutIdsBySource[id].insert(layout->id);
            RaiseCount(demand.demandCounts, id);
            RaiseCount(demand.visibleDemandCounts, id);
        }
    }

    // Studio copies of sources appear in the demand under ids of their own. Here their view
    // activity is moved to the id they stand for, so that what is published names the original
    // source.
    if (inputs.sourceIdAliases != nullptr && !inputs.sourceIdAliases->empty())
    {
        // Renamed entries leave key order: sort them once, then write the map in order.
        // The entries point to the demand's texts; a new name is copied once per entry.
        SourceViewActivityMap aliased;
        // The entries below hold pointers into the texts of the old map. The new map keeps those
        // texts alive, so the pointers stay good after the old map is replaced at the end of this
        // block.
        aliased.KeepTextsOf(demand.viewActivity);
        std::vector<std::tuple<const std::wstring*, const std::wstring*, std::uint8_t>> entries;
        entries.reserve(demand.viewActivity.size());
        for (const auto& [key, bits] : demand.viewActivity)
        {
            const auto alias = inputs.sourceIdAliases->find(key.first);
            entries.emplace_back(alias != inputs.sourceIdAliases->end() ? aliased.CopyText(alias->second) : &key.first,
                                 &key.second, bits);
        }
        // Sorting brings equal pairs of source and layout next to each other, which the merge
        // below relies on, and it compares the texts, not the pointers. The order of source first,
        // then layout, is also the order the map is appended in.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b)
                         {
                             return std::tie(*std::get<0>(a), *std::get<1>(a)) <
                                    std::tie(*std::get<0>(b), *std::get<1>(b));
                         });
        aliased.reserve(entries.size());
        for (std::size_t at = 0; at < entries.size(); ++at)
        {
            const auto& [sourceId, layoutId, bits] = entries[at];
            // An original and its copy can meet on one key. With bits 1 for the original and 2 for
            // the copy, both under source A and layout L, the first is appended and the second is
            // merged into it, giving one entry with 3. A third equal entry also merges, since it
            // equals its neighbour.
            if (at > 0 && *std::get<0>(entries[at - 1]) == *sourceId && *std::get<1>(entries[at - 1]) == *layoutId)
            {
                std::uint8_t& merged = (*std::prev(aliased.end())).second;
                merged = static_cast<std::uint8_t>(merged | bits);
                continue;
            }
            aliased.AppendKept(sourceId, layoutId, bits);
        }
        demand.viewActivity = std::move(aliased);
    }

    // A host recording of something other than the camera needs a feed for that picture in the
    // demand. If there is none, the pass ends as an invalid request before any counts or views are
    // published. Participant recordings, camera recordings and those without a video kind are not
    // checked.
    for (const GuestIndividualRecordingDemand& recording : recordings)
    {
        if (!recording.forParticipant && !recording.hostVideoKind.empty() &&
            !TextEqualsInvariant(recording.hostVideoKind, L"camera") && !demand.hostFeeds.contains(recording.sourceId))
        {
            return Failure(RuntimeCode::InvalidArgument, UiMessage(L"native.48c8e401678da82b"));
        }
    }

    // Stays empty unless the views really changed. When set, it holds the old map first and the
    // new one second, in the order the observer receives them.
    std::optional<std::pair<SourceViewActivityMap, SourceViewActivityMap>> changedViews;
    // The counts they replace are freed after the lock is released.
    SourceCountMap previousVisibleCounts;
    SourceCountMap previousCounts;
    {
        std::lock_guard lock(bindingsMutex);
        // Nothing after this point reads the counts of the demand: they move.
        previousVisibleCounts = std::move(sourceVisibleDemandCounts);
        previousCounts = std::move(sourceDemandCounts);
        sourceVisibleDemandCounts = std::move(demand.visibleDemandCounts);
        sourceDemandCounts = std::move(demand.demandCounts);
        // Passes can finish out of order. If pass 8 has published its views and pass 7 arrives
        // late, 7 is below 8 and its older views are dropped. An equal number is let through, so a
        // repeated pass of the same generation can still publish.
        if (inputs.syncGeneration >= sourceViewGeneration)
        {
            sourceViewGeneration = inputs.syncGeneration;
            if (demand.viewActivity != publishedSourceViews)
            {
                // Both maps are copied for the observer before the next line moves the new one
                // into the member; in the other order the observer would get a moved-from map.
                changedViews.emplace(publishedSourceViews, demand.viewActivity);
                publishedSourceViews = std::move(demand.viewActivity);
            }
        }
    }
    if (changedViews)
    {
        // Outside the bindings lock: the observer calls the host.
        StateObserver()->ObserveSourceViews(changedViews->first, changedViews->second, false);
    }
    // The guests' audio inputs and the host pictures offered to guests follow the same
    // demand.
    static const Guest::GuestSnapshot kNoGuests;
    const Guest::GuestSnapshot& guestState = guest ? *guest : kNoGuests;
    // The guest audio is synced from the demand of this pass, with the pass's generation handed
    // along. Without a guest session it still runs, on an empty snapshot, so bindings for guests
    // who are gone can be dealt with as well.
    if (RuntimeResult audio = SynchronizeGuestAudioRuntimeBindings(
            guestState, demand.participantAudioSourceIds, demand.onScreenHostInputIds, demand.recordedHostInputIds,
            inputs.syncGeneration, demand.participantGridAudioRoutes, demand.hostInputGridAudioRoutes);
        audio.Failed())
    {
        return audio;
    }
    if (RuntimeResult video =
            SynchronizeGuestHostVideoSources(domain, demand.demandedSourceIds, demand.hostFeeds, guestState.hostInputs,
                                             inputs.gpuDevice, inputs.gpuDeviceRevision);
        video.Failed())
    {
        return video;
    }
    {
        // Preview sources run outside the workspace; one of them may be the subtitle
        // source that asks for captions.
        std::vector<Core::SourceDefinitionRecord> previews;
        {
            std::lock_guard lock(bindingsMutex);
            for (const std::wstring& id : demand.demandedSourceIds)
            {
                const auto preview = sourceProviderPreviewBindings.find(id);
                if (preview == sourceProviderPreviewBindings.end())
                {
                    continue;
                }
                Core::SourceDefinitionRecord& definition = previews.emplace_back();
                // A preview binding may lack its own id, in which case the key it was found under
                // is used. The id also serves as the name, since the binding as read here offers
                // no better one.
                definition.id = preview->second.sourceId.empty() ? id : preview->second.sourceId;
                definition.name = definition.id;
                definition.source_type_value = preview->second.sourceType;
                definition.provider_key = preview->second.providerKey;
                definition.settings = preview->second.settings;
            }
        }
        // Only a subtitle source can ask for captions: the others are left out of the
        // list rather than copied into it.
        std::vector<std::wstring> captionCandidates;
        SpeechLiveCaptionDemandSnapshot scratch;
        // Without a subtitle source in the workspace the walk over the demanded ids is skipped.
        // The previews are still considered below, as they are not part of the workspace.
        if (lookups.HasSourceOfType(static_cast<std::uint32_t>(Core::SourceType::Subtitle)))
        {
            for (const std::wstring& id : demand.demandedSourceIds)
            {
                const Core::SourceDefinitionRecord* source = lookups.Source(id);
                if (source != nullptr && TryBuildSpeechLiveCaptionDemandFromSubtitleSource(*source, scratch))
                {
                    captionCandidates.push_back(id);
                }
            }
        }
        for (const Core::SourceDefinitionRecord& preview : previews)
        {
            // Tested again because the id taken from the binding may differ from the key that was
            // looked up, and only ids that are themselves demanded may become candidates.
            if (demand.demandedSourceIds.contains(preview.id))
            {
                captionCandidates.push_back(preview.id);
            }
        }
        // Without a candidate the demand is the empty one: the workspace is not indexed.
        SetSpeechLiveCaptionDemand(captionCandidates.empty() ? SpeechLiveCaptionDemandSnapshot{}
                                                             : BuildSpeechLiveCaptionDemandSnapshot(
                                                                   domain, std::move(captionCandidates), previews));
    }

    return ReconcileSourceProviderSessions(inputs, demand, lookups, theme, failedSourceIds);
}

// Makes the running sessions match the demand in four steps: pair the demanded ids with their
// records, find a render context for each, sweep the running bindings for stale and unchanged
// ones, then go through the rest one by one. A source without a running session is created, one
// with changes is updated or reopened, and one with audio has its graph input adjusted. The
// lookups, demand and domain must all stay alive and unchanged during the call, as the working
// list points into them.
RuntimeResult ApplicationSession::ReconcileSourceProviderSessions(const SourceSyncPassInputs& inputs,
                                                                  const SourceDemandSnapshot& demand,
                                                                  const SourceRenderContextLookups& lookups,
                                                                  const std::wstring& theme,
                                                                  std::vector<std::wstring>* failedSourceIds)
{
    const Core::DomainSnapshot& domain = *inputs.domain;

    // The demanded sources with their records: the demanded ids and the lookups' sources
    // are both in id order, so one walk beside the other finds every record.
    struct DemandedSource
    {
        // These are borrowed pointers: the id belongs to the demand's set and the record to the
        // domain's vector. An entry is made only for an id that has a record, so both are set in
        // every entry of the list.
        const std::wstring* id = nullptr;
        const Core::SourceDefinitionRecord* source = nullptr;
        SharedSourceRenderContexts::Pointer shared;
        // In `builtContexts`, for a source without a shared context.
        std::size_t built = 0;
        bool unchanged = false;
    };
    std::vector<DemandedSource> demanded;
    demanded.reserve(demand.demandedSourceIds.size());
    {
        const std::span<const std::uint32_t> sourcesInIdOrder = lookups.SourcesInIdOrder();
        constexpr std::size_t kRecordsAhead = 8;
        std::size_t rank = 0;
        for (const std::wstring& id : demand.demandedSourceIds)
        {
            // The rank carries over from one id to the next, so the records are walked once in
            // all. With demanded ids b and d and records a, b, c, e: a is passed, b pairs, c is
            // passed, and at e the walk stops because d is smaller. So d has no record and gets no
            // entry, while e stays in place for the next id. If d still has a running session, the
            // sweep below finds it without an entry and closes it.
            for (; rank < sourcesInIdOrder.size(); ++rank)
            {
                // The records come in id order, not in memory order: the ones a few
                // steps on are asked for early.
                if (rank + kRecordsAhead < sourcesInIdOrder.size())
                {
                    // A prefetch is only a hint to the processor and changes no result. The record
                    // is asked for eight steps ahead and its id text four steps ahead, because the
                    // text's address has to be read from the record first.
                    __builtin_prefetch(&domain.source_definitions[sourcesInIdOrder[rank + kRecordsAhead]]);
                }
                if (rank + kRecordsAhead / 2 < sourcesInIdOrder.size())
                {
                    __builtin_prefetch(domain.source_definitions[sourcesInIdOrder[rank + kRecordsAhead / 2]].id.data());
                }
                const Core::SourceDefinitionRecord& candidate = domain.source_definitions[sourcesInIdOrder[rank]];
                if (candidate.id == id)
                {
                    DemandedSource& entry = demanded.emplace_back();
                    entry.id = &id;
                    entry.source = &candidate;
                    // Stepping past the match makes the first record of an id the one used; a
                    // second record with the same id is then smaller than the next demanded id and
                    // is passed over.
                    ++rank;
                    break;
                }
                if (id < candidate.id)
                {
                    break;
                }
            }
        }
    }

    SourceRenderContextInputs contextInputs;
    contextInputs.lookups = &lookups;
    contextInputs.demand = &demand;
    contextInputs.gpuDevice = inputs.gpuDevice;
    contextInputs.gpuDeviceRevision = inputs.gpuDeviceRevision;
    contextInputs.sceneEdit = inputs.sceneEdit;
    contextInputs.spotlightRoutes = inputs.spotlightRoutes;
    contextInputs.appearanceTheme = theme;

    // The contexts are pure, so they are found first, in id order; without any demand
    // the contexts the last pass shared stay for the next one.
    std::optional<SharedSourceRenderContexts> sharedContexts;
    std::vector<Providers::SourceProviderRuntimeRenderContext> builtContexts;
    // With no demand the optional stays empty. The guard below then leaves the session's stored
    // contexts alone, instead of replacing them with an empty list.
    if (!demand.demandedSourceIds.empty())
    {
        std::vector<SharedSourceRenderContexts::Pointer> previousContexts;
        {
            std::lock_guard lock(bindingsMutex);
            previousContexts = sharedSourceRenderContexts;
        }
        sharedContexts.emplace(contextInputs, std::move(previousContexts));
    }
    // Whatever way the pass ends, the next one may reuse the contexts it shared.
    struct KeepSharedContexts
    {
        ApplicationSession& session;
        // A reference to the optional above, which is declared first and so destroyed last: the
        // contexts are still there when this destructor reads them.
        const std::optional<SharedSourceRenderContexts>& contexts;
        ~KeepSharedContexts()
        {
            if (!contexts)
            {
                return;
            }
            // A destructor that lets an exception out ends the process, so a failed allocation
            // while collecting the contexts must be caught here.
            try
            {
                // The list is made before the lock is taken, which keeps the time under the lock
                // down to one move.
                std::vector<SharedSourceRenderContexts::Pointer> shared = contexts->Shared();
                std::lock_guard lock(session.bindingsMutex);
                session.sharedSourceRenderContexts = std::move(shared);
            }
            catch (...)
            {
                // Without them the next pass compares the contexts by value.
            }
        }
    } keepSharedContexts{*this, sharedContexts};
    if (sharedContexts)
    {
        for (DemandedSource& entry : demanded)
        {
            entry.shared = sharedContexts->For(*entry.source, entry.id);
            if (!entry.shared)
            {
                // A position is kept rather than a pointer, because the vector may move its
                // elements when a later source adds its own context.
                entry.built = builtContexts.size();
                builtContexts.push_back(BuildSourceProviderRenderContext(contextInputs, *entry.source));
            }
        }
    }
    const auto contextOf = [&](const DemandedSource& entry) -> const Providers::SourceProviderRuntimeRenderContext&
    { return entry.shared ? *entry.shared : builtContexts[entry.built]; };
    // The pointer test is quick and settles the usual case after an earlier pass has stored the
    // shared context. Only when it misses are the two contexts compared by value. A source without
    // a shared context always goes to that comparison.
    const auto sameContextOf = [&](const DemandedSource& entry, const SourceProviderRuntimeBinding& binding)
    {
        return (entry.shared && binding.sharedRenderContext == entry.shared) ||
               Providers::SourceProviderRenderContextEqual(binding.renderContext, contextOf(entry));
    };

    // One sweep under the lock walks the running bindings beside the demanded sources
    // (both in id order). A binding whose source is no longer demanded, or now has
    // another provider or type, or whose audio-only session is no longer wanted, is
    // stale. A demanded source is unchanged when its binding runs with the same
    // provider, type, settings and context and has no audio to configure: only the
    // other sources go through the steps below, each under its own locks.
    std::vector<std::wstring> stale;
    {
        std::lock_guard lock(bindingsMutex);
        const bool anyRetiring = !retiringSourceProviderBindings.empty();
        // This iterator only moves forward, so the demanded list is walked once beside the running
        // bindings. Both must be in the same id order; otherwise a demanded source could be missed
        // and its session closed.
        auto next = demanded.begin();
        // Each step waits on memory of its own (the entry, its id, provider key and
        // settings): those of the entries a few steps on are asked for early.
        const std::span<SourceProviderBindingMap::Map::value_type* const> running =
            sourceProviderBindings.InIdOrder();
        constexpr std::size_t kEntriesAhead = 8;
        const auto fetchEntry = [&](std::size_t at)
        {
            if (at < running.size())
            {
                __builtin_prefetch(running[at]);
                __builtin_prefetch(&running[at]->second.sharedRenderContext);
                __builtin_prefetch(&running[at]->second.audioSink);
            }
        };
        const auto fetchTexts = [&](std::size_t at)
        {
            if (at < running.size())
            {
                __builtin_prefetch(running[at]->first.data());
                __builtin_prefetch(running[at]->second.providerKey.data());
                __builtin_prefetch(running[at]->second.settings.data());
            }
        };
        // The demanded sources the sweep will pair a few steps on: their ids and records.
        const auto fetchDemanded = [&](std::size_t at)
        {
            if (at < demanded.size())
            {
                __builtin_prefetch(demanded[at].source->id.data());
                __builtin_prefetch(demanded[at].source->provider_key.data());
                __builtin_prefetch(demanded[at].source->settings.data());
            }
        };
        for (std::size_t at = 0; at < kEntriesAhead; ++at)
        {
            fetchEntry(at);
        }
        for (std::size_t at = 0; at < kEntriesAhead / 2; ++at)
        {
            fetchTexts(at);
        }
        for (std::size_t at = 0; at < running.size(); ++at)
        {
            fetchEntry(at + kEntriesAhead);
            fetchTexts(at + kEntriesAhead / 2);
            fetchDemanded(static_cast<std::size_t>(next - demanded.begin()) + kEntriesAhead / 2);
            const std::wstring& id = running[at]->first;
            SourceProviderRuntimeBinding& binding = running[at]->second;
            DemandedSource* entry = nullptr;
            // A demanded id is its record's id: the record's own text is compared, as it
            // lies beside the provider key and settings read next, where the demand's
            // copy lies elsewhere.
            for (; next != demanded.end(); ++next)
            {
                const std::wstring& demandedId = next->source->id;
                if (demandedId == id)
                {
                    entry = &*next++;
                    break;
                }
                if (id < demandedId)
                {
                    break;
                }
            }
            const Core::SourceDefinitionRecord* source = entry != nullptr ? entry->source : nullptr;
            // All parts must hold for a binding to stay. The last one concerns sound only: a
            // session with video, or without an audio sink, passes it at once, while an audio-only
            // session with a sink stays only as long as its audio is demanded.
            const bool keep = source != nullptr && binding.providerKey == source->provider_key &&
                              binding.sourceType == source->source_type_value &&
                              ((binding.providerCapabilities & kVideoCapability) != 0 || !binding.audioSink ||
                               SourceAudioDemanded(demand, id, binding.providerCapabilities, binding.providerKey));
            if (!keep)
            {
                stale.push_back(id);
                continue;
            }
            // An older binding of this id is still waiting to be closed. The entry is left as not
            // unchanged, so the last loop deals with that one first.
            if (anyRetiring && retiringSourceProviderBindings.contains(id))
            {
                continue;
            }
            const bool unchangedContext = sameContextOf(*entry, binding);
            if (unchangedContext)
            {
                // Equal by value: the next pass compares the pointers.
                binding.sharedRenderContext = entry->shared;
            }
            // A binding with an audio sink is not marked unchanged, even with equal settings:
            // whether its sound is wanted depends on the demand, and the source's name may have
            // changed. Both are looked at in the last loop.
            entry->unchanged = unchangedContext && !binding.audioSink &&
                               SourceSettingsEqual(binding.settings, entry->source->settings);
        }
    }
    // The ids were copied in the sweep and are used after its lock is released, so the table can
    // change here without upsetting the walk or the keys being read.
    for (const std::wstring& id : stale)
    {
        DestroySourceProviderRuntimeBinding(id);
    }
    // Comes before the early return, so consents are pruned against the current sources even in a
    // pass that demands nothing.
    sourceProviderCatalog->PruneCaptureConsents(domain.source_definitions);
    if (demand.demandedSourceIds.empty())
    {
        return RuntimeOk();
    }

    // Read once, when a source first needs its provider: an unchanged video source never does.
    std::optional<std::vector<Providers::SourceProviderCatalogEntry>> providers;
    // The pointer returned lies in the list held by this call. That list is filled once and not
    // changed again, so the pointer stays good for the rest of the pass. A null means that no
    // registered provider has the key.
    const auto findProvider = [&](const std::wstring& key) -> const Providers::SourceProviderCatalogEntry*
    {
        if (!providers)
        {
            providers = sourceProviderCatalog->RegisteredProviders();
        }
        const auto found =
            std::find_if(providers->begin(), providers->end(),
                         [&](const Providers::SourceProviderCatalogEntry& entry) { return entry.providerKey == key; });
        return found != providers->end() ? &*found : nullptr;
    };

    // Every path through this loop either finishes a source and goes on to the next, or returns
    // and leaves the later ones for another pass. Sources already handled keep their new state,
    // since each is stored as soon as it is done.
    for (const DemandedSource& demandedSource : demanded)
    {
        if (demandedSource.unchanged)
        {
            continue;
        }
        const std::wstring& id = *demandedSource.id;
        const Core::SourceDefinitionRecord* source = demandedSource.source;
        const SharedSourceRenderContexts::Pointer& shared = demandedSource.shared;
        const Providers::SourceProviderRuntimeRenderContext& context = contextOf(demandedSource);
        const auto sameContext = [&](const SourceProviderRuntimeBinding& binding)
        { return sameContextOf(demandedSource, binding); };

        std::optional<SourceProviderRuntimeBinding> retiring;
        std::optional<SourceProviderRuntimeBinding> existing;
        {
            std::lock_guard lock(bindingsMutex);
            // The old binding is taken out of the table under the lock, so this pass alone works
            // on it. If closing fails it is put back below. A retiring binding takes precedence
            // over a running one, which is looked up afterwards.
            if (const auto found = retiringSourceProviderBindings.find(id);
                found != retiringSourceProviderBindings.end())
            {
                retiring = std::move(found->second);
                retiringSourceProviderBindings.erase(found);
            }
            else if (const auto running = sourceProviderBindings.find(id); running != sourceProviderBindings.end())
            {
                SourceProviderRuntimeBinding& binding = running->second;
                const bool unchangedContext = sameContext(binding);
                if (unchangedContext)
                {
                    // Equal by value: the next pass compares the pointers.
                    binding.sharedRenderContext = shared;
                }
                // The sweep's finding is checked again because its lock has been released since
                // and the binding may have been changed or replaced. A source with no sound and
                // nothing to update is done here.
                if (!binding.audioSink && binding.providerKey == source->provider_key &&
                    binding.sourceType == source->source_type_value &&
                    SourceSettingsEqual(binding.settings, source->settings) && unchangedContext)
                {
                    continue;
                }
                // A copy is taken so that the slow calls below can work without the lock. Changes
                // must therefore be written back to the table by id, and the entry may be gone by
                // then.
                existing = binding;
            }
        }
        if (retiring)
        {
            // Two sessions must not stand under one id. While the old one will not close, it goes
            // back to the retiring table for a later try and the pass fails instead of opening a
            // second.
            if (!TryDestroySourceProviderRuntimeBinding(*retiring))
            {
                std::lock_guard lock(bindingsMutex);
                retiringSourceProviderBindings.insert_or_assign(id, std::move(*retiring));
                return Failure(RuntimeCode::Failed, UiMessage(L"native.a98eb93b814f29f5"));
            }
            retiring.reset();
            std::lock_guard lock(bindingsMutex);
            if (const auto running = sourceProviderBindings.find(id); running != sourceProviderBindings.end())
            {
                existing = running->second;
            }
        }
        if (existing)
        {
            bool reopen = false;
            // A session cannot take on another provider or type in place. It is destroyed, and
            // with reopen set the code falls through to the creation further down, as if the
            // source were new.
            if (existing->providerKey != source->provider_key || existing->sourceType != source->source_type_value)
            {
                DestroySourceProviderRuntimeBinding(id);
                reopen = true;
            }
            else if (!SourceSettingsEqual(existing->settings, source->settings) || !sameContext(*existing))
            {
                const Providers::SourceProviderSettings settings = Providers::ToProviderSettings(source->settings);
                // The new settings are checked before the session sees them. If they are rejected
                // the pass ends with that result, and the binding still records the settings the
                // session really runs with.
                if (const Providers::SourceProviderResult valid =
                        sourceProviderCatalog->ValidateSettings(*source, settings, context);
                    valid.Failed())
                {
                    return SourceProviderResultToRuntime(valid);
                }
                const Providers::SourceProviderResult updated =
                    sourceProviderCatalog->UpdateSessionSettings(id, settings, context);
                // A provider that cannot change settings while running is not treated as a
                // failure: the session is closed and opened again with the new ones. Other update
                // failures end the pass.
                if (SourceProviderSettingsUpdateUnsupported(updated))
                {
                    DestroySourceProviderRuntimeBinding(id);
                    reopen = true;
                }
                else if (updated.Failed())
                {
                    return SourceProviderResultToRuntime(updated);
                }
                else
                {
                    std::lock_guard lock(bindingsMutex);
                    if (const auto found = sourceProviderBindings.find(id); found != sourceProviderBindings.end())
                    {
                        // Records what the session now runs with. Without these three lines the
                        // next pass would compare against the old values and send the same update
                        // again.
                        found->second.settings = source->settings;
                        found->second.renderContext = context;
                        found->second.sharedRenderContext = shared;
                    }
                    existing->settings = source->settings;
                }
            }
            if (!reopen)
            {
                if (!existing->audioSink)
                {
                    continue;
                }
                if (!audioGraphSession)
                {
                    return Failure(RuntimeCode::Failed, UiMessage(L"native.81c80007fe0d8fee"));
                }
                // From here on the session itself is up to date, and only its sound remains. The
                // demand is asked again because a source can keep its picture while its audio
                // becomes wanted or stops being wanted.
                const bool want =
                    SourceAudioDemanded(demand, id, existing->providerCapabilities, existing->providerKey);
                const auto sink = std::dynamic_pointer_cast<Providers::RuntimeAudioGraphSink>(existing->audioSink);
                const Providers::SourceProviderCatalogEntry* entry = findProvider(source->provider_key);
                if (!sink || entry == nullptr)
                {
                    return Failure(RuntimeCode::Failed, UiMessage(L"native.b951944dcca3564e"));
                }
                // Work is done on copies of these two values, since the callback below runs
                // without the bindings lock. The store lambda writes them back under it, and drops
                // them if the binding has gone.
                bool registered = existing->audioInputRegistered;
                std::optional<std::vector<Core::SourceSettingRecord>> applied = existing->appliedAudioSettings;
                const auto store = [&](bool keepApplied)
                {
                    std::lock_guard lock(bindingsMutex);
                    if (const auto found = sourceProviderBindings.find(id); found != sourceProviderBindings.end())
                    {
                        found->second.audioInputRegistered = registered;
                        found->second.appliedAudioSettings = keepApplied ? applied : std::nullopt;
                    }
                };
                try
                {
                    sink->ConfigureSourceAudioInput(
                        want,
                        [&]
                        {
                            Audio::AudioGraphSession& graph = *audioGraphSession;
                            // A sound no longer wanted loses its graph input, but the session and
                            // its sink remain, so it can come back without reopening the source.
                            // Forgetting the applied settings makes sure a later return restores
                            // the full state.
                            if (!want)
                            {
                                if (registered)
                                {
                                    graph.RemoveInput(id);
                                    registered = false;
                                    applied.reset();
                                }
                                return;
                            }
                            if (!registered)
                            {
                                // A newly registered input has had nothing applied, so an old
                                // record of applied settings must not make it look up to date.
                                applied.reset();
                                graph.RegisterInput(
                                    MakeRuntimeAudioInput(id, source->name, {}, 1, 1, true, graph.Snapshot(),
                                                          std::max<std::uint32_t>(entry->audioDeliveryFlags, 1)));
                                registered = true;
                            }
                            // Set in every pass that wants the sound, so renaming a source reaches
                            // its input without registering it anew.
                            graph.SetInputDisplayName(id, Core::TrimWhitespace(source->name));
                            if (applied)
                            {
                                // The last argument tells the restore whether the source's
                                // settings differ from those applied before. With A applied and A
                                // in the source it is false and the record stays; with B in the
                                // source it is true and B becomes the record. An input with
                                // nothing applied yet always gets true.
                                const bool changed = !SourceSettingsEqual(*applied, source->settings);
                                RestoreAudioInputState(graph, domain, *source, changed);
                                if (!changed)
                                {
                                    return;
                                }
                            }
                            else
                            {
                                RestoreAudioInputState(graph, domain, *source, true);
                            }
                            applied = source->settings;
                        });
                }
                catch (const Audio::AudioException& failure)
                {
                    // The graph may have taken only part of the change. Keeping whether the input
                    // is registered but dropping the applied settings makes the next pass apply
                    // them in full.
                    store(false);
                    return AudioExceptionToRuntimeStatus(failure);
                }
                store(true);
                continue;
            }
        }

        {
            std::lock_guard lock(bindingsMutex);
            // Checked after the possible reopening above and before anything is created, because
            // an old binding still waiting under this id rules out a new session.
            if (retiringSourceProviderBindings.contains(id))
            {
                return Failure(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.8552d5cb8784"));
            }
        }
        const Providers::SourceProviderCatalogEntry* entry = findProvider(source->provider_key);
        // A source whose provider is not registered is skipped without failing the pass, and it is
        // not added to the failed list.
        if (entry == nullptr)
        {
            continue;
        }
        const bool hasVideo = (entry->capabilities & kVideoCapability) != 0;
        const bool hasAudio = (entry->capabilities & kAudioCapability) != 0;
        const bool guestMedia = TextEqualsInvariant(source->provider_key, L"GuestMedia");
        const bool duplicate = IsProgramDuplicateSourceId(id);
        // Sound is wanted at creation only for a source in the active layout. A source with
        // capabilities 3 seen only in a preview opens with its picture and an audio sink but no
        // input in the graph; a later pass can register that input. Program duplicates and
        // GuestMedia sources get no sink here at all.
        const bool want = hasAudio && !duplicate && !guestMedia && demand.activeLayoutSourceIds.contains(id);
        // A source with sound alone is not opened until its sound is wanted, which matches the
        // sweep above closing such a session once the demand ends.
        if (!hasVideo && hasAudio && !want)
        {
            continue;
        }
        SourceProviderRuntimeBinding binding;
        // Undoes a half-made session. Nothing happens before the id is set, as there is then
        // nothing to close. A binding that cannot be closed now moves to the retiring table, where
        // the next pass that demands the source tries again.
        const auto tearDown = [&]()
        {
            if (binding.sourceId.empty())
            {
                return;
            }
            if (!TryDestroySourceProviderRuntimeBinding(binding))
            {
                std::lock_guard lock(bindingsMutex);
                retiringSourceProviderBindings.insert_or_assign(id, std::move(binding));
            }
        };
        try
        {
            // The binding is filled in before the session is created, so the cleanup knows the id
            // and holds the sinks if a later step fails or throws.
            binding.sourceId = id;
            binding.providerKey = source->provider_key;
            binding.sourceType = source->source_type_value;
            binding.providerCapabilities = entry->capabilities;
            binding.settings = source->settings;
            binding.renderContext = context;
            binding.sharedRenderContext = shared;
            if (hasVideo)
            {
                if (!graphicsSession)
                {
                    return Failure(RuntimeCode::Failed, UiMessage(L"native.38c664d46fb99b02"));
                }
                // Delivery flags of 0 are raised to 1, so the sink is created with at least one
                // bit set. The audio flags below get the same floor through a maximum.
                binding.videoSink = graphicsSession->CreateSourceVideoSink(
                    id, entry->videoDeliveryFlags != 0 ? entry->videoDeliveryFlags : 1);
            }
            if (hasAudio && !guestMedia && !duplicate)
            {
                if (!audioGraphSession)
                {
                    return Failure(RuntimeCode::Failed, UiMessage(L"native.f9a937e568268fd6"));
                }
                // The sink is made even when the sound is not wanted yet. The running session then
                // already has it, and a later pass needs only to register the input rather than
                // open the source again.
                auto sink = std::make_shared<Providers::RuntimeAudioGraphSink>(audioGraphSession.get(), id);
                binding.audioSink = sink;
                sink->ConfigureSourceAudioInput(want,
                                                [&]
                                                {
                                                    if (!want)
                                                    {
                                                        return;
                                                    }
                                                    Audio::AudioGraphSession& graph = *audioGraphSession;
                                                    graph.RegisterInput(MakeRuntimeAudioInput(
                                                        id, source->name, {}, 1, 1, true, graph.Snapshot(),
                                                        std::max<std::uint32_t>(entry->audioDeliveryFlags, 1)));
                                                    RestoreAudioInputState(graph, domain, *source, true);
                                                    // Recorded together with the full restore, so the
                                                    // next pass sees equal settings and does not treat
                                                    // them as changed.
                                                    binding.appliedAudioSettings = source->settings;
                                                });
                binding.audioInputRegistered = want;
            }
            // The guest participant and live caption adapters join here as their services
            // come to run in this process.
            binding.audioMeterSource = std::make_shared<SourceProviderAudioMeterSource>(audioGraphSession.get());
            if (graphicsSession)
            {
                binding.videoSinkFactory = std::make_shared<SourceProviderVideoSinkFactory>(graphicsSession.get());
                binding.videoFrameSource = std::make_shared<SourceProviderVideoFrameSource>(graphicsSession.get());
            }
            AttachIntegrationAdapters(binding);
            Providers::SourceProviderSessionSnapshot created;
            // The catalog is given plain pointers to the sinks and adapters, while the binding's
            // members own them. The binding must therefore live as long as the session, which is
            // why it is moved into the table on success and torn down through the lambda on
            // failure.
            const Providers::SourceProviderResult creation = sourceProviderCatalog->CreateSession(
                *source, Providers::ToProviderSettings(source->settings), binding.videoSink.get(),
                binding.audioSink.get(), created, context, binding.videoFrameSource.get(),
                binding.videoSinkFactory.get(), binding.dataSource.get(), binding.platformChatSource.get(),
                binding.liveCaptionSource.get(), binding.guestParticipantSource.get(), binding.audioMeterSource.get());
            if (creation.Failed() && creation.code == 3)
            {
                return SourceProviderResultToRuntime(creation);
            }
            // One source that cannot open must not stop the others: it is reported, listed and
            // cleaned up, and the loop goes on. A Program duplicate is the exception and fails the
            // pass, since the copy was asked for as part of that very change.
            if (creation.Failed())
            {
                ReportSourceProviderFailure(creation);
                AppendFailedSource(failedSourceIds, id);
                tearDown();
                if (duplicate)
                {
                    return Failure(RuntimeCode::InvalidArgument,
                                   L"A Program source could not be duplicated. Check that "
                                   L"its device or media is available, then try again.");
                }
                continue;
            }
            // Creation alone is not enough: the session must also be activated for the live view.
            // A failure here is handled like one in creation, but by now a session exists that the
            // cleanup has to close.
            const Providers::SourceProviderResult activation =
                sourceProviderCatalog->ActivateSession(id, Providers::kSourceProviderLiveView);
            if (activation.Failed())
            {
                ReportSourceProviderFailure(activation);
                AppendFailedSource(failedSourceIds, id);
                tearDown();
                if (duplicate)
                {
                    return Failure(RuntimeCode::InvalidArgument, L"A duplicated Program source could not start. Check "
                                                                 L"that its device or media is available, then try "
                                                                 L"again.");
                }
                continue;
            }
            // The binding goes into the table last, so other readers of it see only sessions that
            // were created and activated. It replaces an older entry of the same id if there is
            // one.
            std::lock_guard lock(bindingsMutex);
            sourceProviderBindings.insert_or_assign(id, std::move(binding));
        }
        catch (const Graphics::GraphicsException& failure)
        {
            tearDown();
            return GraphicsExceptionToRuntimeStatus(failure);
        }
        catch (const Audio::AudioException& failure)
        {
            tearDown();
            return AudioExceptionToRuntimeStatus(failure);
        }
        catch (const std::exception&)
        {
            tearDown();
            return Failure(RuntimeCode::Failed, L"Source services could not be synchronized.");
        }
    }
    return RuntimeOk();
}

// Packs the arguments into the inputs of one pass. Only their addresses are stored, so they must
// stay valid until the call returns; nothing here keeps them longer.
RuntimeResult ApplicationSession::SyncSourceProviderSessionsForRefresh(
    const Core::DomainSnapshot& workingCopy, const Core::StudioTransitionSnapshot& studioTransition,
    const std::map<std::wstring, std::wstring>& studioSourceIds,
    const std::unordered_map<std::wstring, Core::SourcePresentationFlags>& presentationFlags, std::uint64_t generation,
    const Core::SceneEditSnapshot& sceneEdit, std::vector<std::wstring>* failedSourceIds,
    const std::vector<GuestGridSpotlightRoute>* spotlightRoutes)
{
    SourceSyncPassInputs pass;
    pass.domain = &workingCopy;
    pass.studioTransition = &studioTransition;
    pass.sourceIdAliases = &studioSourceIds;
    pass.presentationFlags = &presentationFlags;
    if (graphicsSession)
    {
        // One snapshot supplies both the device identity and its revision, so the two belong
        // together. Two separate reads could straddle a device change. Without a graphics session
        // both keep their default values.
        const Graphics::GraphicsSessionSnapshot graphics = graphicsSession->Snapshot();
        pass.gpuDevice = GpuDeviceIdentityOf(graphics.adapter);
        pass.gpuDeviceRevision = graphics.gpuDeviceRevision;
    }
    pass.syncGeneration = generation;
    RecordGuestAudioGeneration(generation);
    pass.sceneEdit = &sceneEdit;
    static const std::vector<GuestGridSpotlightRoute> kNoRoutes;
    // Callers may pass null for no routes; the pass then gets a static empty list, which outlives
    // it.
    pass.spotlightRoutes = spotlightRoutes != nullptr ? spotlightRoutes : &kNoRoutes;
    return SyncSourceProviderSessions(pass, failedSourceIds);
}

// Resyncs the providers while a scene is being edited. It takes a fresh studio state, applies the
// guest, spotlight, scene edit and unsaved capture settings to that copy, and runs a pass on the
// result. The stored workspace is not what gets projected. Without a core session there is no
// state to work from, and the call succeeds with nothing done.
RuntimeResult ApplicationSession::SyncSourceProvidersForSceneEdit(const Core::SceneEditSnapshot& sceneEdit)
{
    if (!coreSession)
    {
        return RuntimeOk();
    }
    // The types of sources that a video-capable provider can run; the studio state is built with
    // this set. Sound-only types are left out, and without a catalog the set is empty.
    std::set<std::uint32_t> duplicableTypes;
    if (sourceProviderCatalog)
    {
        for (const Providers::SourceProviderCatalogEntry& entry : sourceProviderCatalog->RegisteredProviders())
        {
            if ((entry.capabilities & kVideoCapability) != 0)
            {
                duplicableTypes.insert(entry.sourceTypeValue);
            }
        }
    }
    Core::StudioRenderSnapshot studio = coreSession->StudioRenderState(duplicableTypes);
    // The guest screen and spotlight as the full refresh projects them, without their
    // transitions.
    (void)ProjectGuestScreenPlacement(studio.domain, studio.domain, false);
    const std::vector<GuestGridSpotlightRoute> spotlightRoutes =
        ProjectGuestGridSpotlight(studio.domain, &studio.duplicatedItemPresentation);
    ProjectSpotlightVisibility(studio.domain.scene_items, studio.domain.source_definitions,
                               studio.duplicatedItemPresentation);
    Core::NormalAssetEdit::ProjectNormalScene(studio.domain, sceneEdit);
    // The edited source keeps its unsaved settings while a drag resyncs the providers.
    ApplyCapturePropertyEdits(studio.domain, studio.duplicatedSourceOrigins);
    // Template projection is limited to the selected items, and without a selection it is skipped
    // altogether. It comes after the unsaved settings are applied, so it works on the source
    // settings as edited.
    if (!sceneEdit.selectedItemIds.empty())
    {
        if (RuntimeResult projected = AppendDynamicMediaTemplateRenderProjection(studio.domain, motionSession.get(),
                                                                                 &sceneEdit.selectedItemIds);
            projected.Failed())
        {
            return projected;
        }
    }
    // The counter hands back its old value, so 1 is added to get this pass's own number: from 41
    // the pass becomes 42 and the counter stands at 42.
    const std::uint64_t generation = sourceDemandGeneration.fetch_add(1) + 1;
    {
        std::lock_guard generationLock(demandGenerationMutex);
        // The maximum is needed because drawing a number and recording it are separate steps. If
        // another thread drew 43 and recorded it first, storing 42 here would move the latest
        // generation backwards.
        latestDemandGeneration = std::max(latestDemandGeneration, generation);
    }
    // No failed list is passed, so sources that do not open during an edit are reported but not
    // returned to the caller.
    return SyncSourceProviderSessionsForRefresh(studio.domain, studio.studio, studio.duplicatedSourceOrigins,
                                                studio.duplicatedItemPresentation, generation, sceneEdit, nullptr,
                                                &spotlightRoutes);
}

// Adds a display to the demand table or replaces its entry. No session changes here: the next pass
// reads the table and acts on it, and the same goes for removal.
void ApplicationSession::SetSourceDemandDisplay(std::uint64_t displayId, SourceDemandDisplayEntry entry)
{
    std::lock_guard lock(bindingsMutex);
    sourceDemandDisplays.insert_or_assign(displayId, std::move(entry));
}

void ApplicationSession::RemoveSourceDemandDisplay(std::uint64_t displayId)
{
    std::lock_guard lock(bindingsMutex);
    // Erasing an id that is not in the table does nothing, so a display may be removed twice.
    sourceDemandDisplays.erase(displayId);
}

// Returns copies of the binding tables and the published demand, so the caller can read them
// without holding a lock. The copied bindings still share their sinks and adapters with the
// running ones.
SourceProviderBindingTables ApplicationSession::SourceProviderBindingTablesSnapshot() const
{
    SourceProviderBindingTables tables;
    {
        std::lock_guard lock(bindingsMutex);
        tables.running = sourceProviderBindings.Entries();
        tables.previews = sourceProviderPreviewBindings;
        tables.retiring = retiringSourceProviderBindings;
        tables.publishedSourceViews = publishedSourceViews;
        tables.sourceViewGeneration = sourceViewGeneration;
        tables.visibleDemandCounts = sourceVisibleDemandCounts;
        tables.demandCounts = sourceDemandCounts;
    }
    // The deferred list belongs to another lock, taken only after the first is released, so the
    // two are not held together here. The price is that this list may be slightly newer than the
    // tables copied above, and a binding on the move between them can show up in both or in
    // neither.
    std::lock_guard lock(lifecycleMutex);
    tables.deferred = deferredBindingDestructions;
    return tables;
}

} // namespace Orvex::Native::Runtime
