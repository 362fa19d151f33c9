// The render-state refresh of the application session: the driver that turns the
// committed workspace into the state the render thread draws, the completions of core
// edits that call it, the filter chain refresh of one owner and the start-up render.

#include "runtime/session/ApplicationSession.h"

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/CoreSessionSettings.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/scenes/NormalAssetEdit.h"
#include "runtime/core/virtualsets/PresetPreviews.h"
#include "runtime/core/virtualsets/PresetProjections.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"
#include "runtime/core/workspace/FilterChainComparison.h"
#include "runtime/core/workspace/SourceDefinitionRules.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/ActiveLayoutFrameRate.h"
#include "runtime/session/ApplicationSessionDisplays.h"
#include "runtime/session/ChannelLayerVisibilityPreparation.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/RenderStateAppearance.h"
#include "runtime/session/RenderStateBuild.h"
#include "runtime/session/RenderStateGuestSteps.h"
#include "runtime/session/RenderStateDynamicMediaTemplates.h"
#include "runtime/session/RenderStateRefresh.h"
#include "runtime/session/RenderStateSceneEditProjections.h"
#include "runtime/session/RenderStateSounds.h"
#include "runtime/session/RenderStateSourcePreviews.h"
#include "runtime/session/RenderStateVirtualSets.h"
#include "runtime/session/RenderStateVisibilityTransitions.h"
#include "runtime/session/SceneEditRenderDelta.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/sound/SoundEffectsSession.h"
#include "runtime/session/triggers/TriggerContext.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>

namespace Orvex::Native::Runtime
{

namespace
{

constexpr std::uint32_t kStartupRenderOrder = 21;
constexpr std::uint32_t kStartupRenderTimingMarkOrder = 22;

// Capability bit of a provider whose sources studio mode may duplicate.
constexpr std::uint32_t kDuplicableSourceCapability = 1u;

// The two domains CompleteCoreFilterOperation can apply. With another value it takes the committed
// change back and answers with an invalid argument.
constexpr std::uint32_t kVisualFilterDomain = 1;
constexpr std::uint32_t kAudioFilterDomain = 2;

// Widens byte by byte without decoding, which is enough for a diagnostic text. The step through
// unsigned char keeps bytes above 0x7F from being sign-extended: 0xE9 becomes 0x00E9. A multi-byte
// UTF-8 character turns into several wide ones.
std::wstring Widened(const char* text)
{
    std::wstring wide;
    for (const char* character = text; *character != '\0'; ++character)
    {
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*character)));
    }
    return wide;
}

// The edge reference of a source's chain; empty when the snapshot does not hold it.
std::wstring_view EdgeReference(const Core::DomainSnapshot& snapshot, const std::wstring& sourceId)
{
    const Core::SourceDefinitionRecord* source = Core::FindSourceDefinition(snapshot, sourceId);
    return source != nullptr ? VisualFilterEdgeReference(*source) : std::wstring_view();
}

// The reduced level edits its preview freely, so a locked preview never restricts it.
bool HasActiveNormalCollection(const Core::DomainSnapshot& snapshot)
{
    return std::any_of(snapshot.collections.begin(), snapshot.collections.end(),
                       [](const Core::CollectionRecord& collection) {
                           return collection.is_active &&
                                  collection.functionality_level == Core::kNormalFunctionalityLevel;
                       });
}

// The refresh's working copy outlives it as a spare that the next refresh assigns the
// workspace over: most records and texts then keep their storage, where a fresh copy
// allocated and freed every one of them on each refresh. Refreshes that overlap each
// take a copy of their own; one spare is kept, shared by the process's sessions.
class WorkingCopyLease
{
public:
    // Taking the spare leaves the shared pointer null, so a second refresh that begins meanwhile
    // allocates its own copy. A reused copy still holds the content of an earlier refresh and must
    // be overwritten before it is read.
    WorkingCopyLease()
    {
        {
            std::lock_guard lock(spareMutex);
            copy_ = std::move(spare);
        }
        if (!copy_)
        {
            // Allocated after the lock is released, so an overlapping refresh does not wait for
            // it.
            copy_ = std::make_unique<Core::StudioRenderSnapshot>();
        }
    }
    // The first lease to end fills the empty slot. With two overlapping refreshes the second finds
    // it taken and its copy is freed, after the lock has been released, because members are
    // destroyed after the destructor body.
    ~WorkingCopyLease()
    {
        std::lock_guard lock(spareMutex);
        if (!spare)
        {
            spare = std::move(copy_);
        }
    }
    WorkingCopyLease(const WorkingCopyLease&) = delete;
    WorkingCopyLease& operator=(const WorkingCopyLease&) = delete;

    Core::StudioRenderSnapshot& operator*() const noexcept { return *copy_; }

private:
    static inline std::mutex spareMutex;
    static inline std::unique_ptr<Core::StudioRenderSnapshot> spare;
    std::unique_ptr<Core::StudioRenderSnapshot> copy_;
};

} // namespace

// The workspace only tells whether a Normal collection is active; the selection is narrowed in the
// edit copy the caller passes. A setting that cannot be read is returned as a failure and the edit
// is left as it was.
RuntimeResult ApplicationSession::RestrictSelectionForLockedPreview(const Core::DomainSnapshot& workspace,
                                                                    Core::SceneEditSnapshot& edit)
{
    bool previewLocked = false;
    if (RuntimeResult read = ReadCoreBooleanSetting(*coreSession, Core::kPreviewEditLockSettingKey, previewLocked);
        read.Failed())
    {
        return read;
    }
    if (previewLocked && !HasActiveNormalCollection(workspace))
    {
        RestrictLockedPreviewSelection(workspace, edit);
    }
    return RuntimeOk();
}

void ApplicationSession::SetRenderStateStageClock(RenderStateStageClock clock)
{
    renderStateStageClock = std::move(clock);
}

// Gives the generation of the newest full refresh that has begun. It has a mutex of its own, so a
// reader need not wait for a running refresh, which holds renderStateRefreshMutex through the
// source sync. Lightweight refreshes do not advance it.
std::uint64_t ApplicationSession::LatestSourceDemandGeneration() const
{
    std::lock_guard lock(demandGenerationMutex);
    return latestDemandGeneration;
}

// Collects the sources of thumbnail displays whose id carries the preset preview prefix. Being a
// set, it names a preset once even when several surfaces show it, so one preset is not asked for
// twice.
std::unordered_set<std::wstring> ApplicationSession::PresetPreviewFeedIds() const
{
    std::unordered_set<std::wstring> ids;
    for (const auto& [surface, registration] : CopyGraphicsDisplayRegistrations())
    {
        if (registration.displayKind == kDisplayKindThumbnail && registration.feedKind == kFeedKindSource &&
            registration.feed.sourceId.starts_with(Core::VirtualSets::kPresetPreviewPrefix))
        {
            ids.insert(registration.feed.sourceId);
        }
    }
    return ids;
}

// Copies the workspace, applies the projections, syncs sources and outputs, builds the state and
// publishes it. A lightweight refresh draws the same projections but skips the source and output
// sync, the frame rate update, output marking and the preparation of channel transitions. Most
// failures return before publishing; those of sounds, channel visibility and, without a
// transition, marking are returned after it.
RuntimeResult ApplicationSession::RefreshGraphicsSceneRenderState(const Graphics::GraphicsTransitionStart* transition,
                                                                  std::vector<std::wstring>* failedSources,
                                                                  bool lightweight)
{
    // Missing sessions are no error, so a core operation can be completed while there is nothing
    // to draw with.
    if (!coreSession || !graphicsSession)
    {
        return RuntimeOk();
    }
    try
    {
        // A full refresh answers the source demand requests made before it began, and
        // what it starts carries the requesters' trigger chain.
        std::optional<Triggers::TriggerChainScope> demandChain;
        if (!lightweight)
        {
            if (std::optional<std::vector<std::wstring>> chain = TakeSourceDemandRequestsForRefresh())
            {
                // The scope is declared outside this block so that it lasts until the method
                // returns and covers the source sync and the publishing. Moving the declaration
                // inside would end the chain before anything is started.
                demandChain.emplace(std::move(*chain));
            }
        }
        RenderStateStageTimer timer(renderStateStageClock);
        const WorkingCopyLease lease;
        // The lease must stay alive until the state is built and its sounds and marking are done:
        // workingCopy refers into it, and another refresh may take the copy as soon as the lease
        // ends.
        Core::StudioRenderSnapshot& studio = *lease;
        Core::DomainSnapshot& workingCopy = studio.domain;
        Core::StudioTransitionSnapshot studioTransition;
        std::unordered_map<std::wstring, Core::SourcePresentationFlags> presentationFlags;
        Core::SceneEditSnapshot sceneEdit;
        Core::VirtualSets::AssignmentRoutes assignmentRoutes;
        SceneItemTextMap layerKeys;
        SceneItemTextMap virtualSetPreviewMap;
        SceneItemTextMap itemSourceMap;
        bool virtualSetPreviewed = false;
        std::vector<Core::VirtualSets::ProjectedPreset> projectedPresets;
        std::vector<Core::LayoutPresetOptionRecord> layoutPresetOptions;
        std::shared_ptr<const Core::DomainSnapshot> committed;
        std::map<std::wstring, std::wstring> studioSourceIds;
        std::vector<GuestGridSpotlightRoute> spotlightRoutes;
        SpotlightVisibilityTransitions spotlightTransitions;
        std::optional<Graphics::GuestScreenRenderPlacement> guestScreenPlacement;
        std::uint64_t revision = 0;
        std::uint64_t demandGeneration = 0;
        RuntimeResult sourceStatus = RuntimeOk();
        {
            // Revision, committed snapshot and source sync belong to one locked step, so a higher
            // revision does not come with an older workspace read here. Building and publishing
            // happen after the lock, where refreshes may overtake each other.
            std::unique_lock refreshLock(renderStateRefreshMutex);
            timer.Mark(kRenderStateRefreshStages[0]);
            if (!lightweight)
            {
                // fetch_add returns the value before the addition, so a counter at 4 gives
                // generation 5. The sync below receives this number.
                const std::uint64_t generation = sourceDemandGeneration.fetch_add(1) + 1;
                demandGeneration = generation;
                std::lock_guard generationLock(demandGenerationMutex);
                // Taking the larger value keeps the number that readers see from going back.
                latestDemandGeneration = std::max(latestDemandGeneration, generation);
            }
            // Unlike the demand generation, a lightweight refresh draws a revision too, since its
            // state is published and has to be ordered among the others.
            revision = renderStateRefreshCounter.fetch_add(1) + 1;
            committed = coreSession->AcquireDomainState();
            if (!committed)
            {
                // An empty workspace stands in for a missing one, so the code below can use the
                // snapshot without further checks.
                committed = std::make_shared<const Core::DomainSnapshot>();
            }
            timer.Mark(kRenderStateRefreshStages[1]);
            if (!lightweight)
            {
                ObserveBrowserProfileSources(*committed);
                PollBrowserVisibilityRuntimes(committed.get());
            }
            ReconcileGuestGridSpotlight(*committed);

            std::set<std::uint32_t> duplicableTypes;
            if (sourceProviderCatalog)
            {
                for (const Providers::SourceProviderCatalogEntry& entry : sourceProviderCatalog->RegisteredProviders())
                {
                    // The bit is tested by itself, so other capabilities do not matter: 3 & 1 is 1
                    // and the type is added, 2 & 1 is 0 and it is not. Without a catalog the set
                    // stays empty.
                    if ((entry.capabilities & kDuplicableSourceCapability) != 0)
                    {
                        duplicableTypes.insert(entry.sourceTypeValue);
                    }
                }
            }
            // Fills the leased copy with the present workspace. The projections must come after
            // it: anything written into the copy earlier belongs to the previous content.
            coreSession->StudioRenderStateInto(duplicableTypes, studio);
            if (!lightweight)
            {
                // Reconciling is left to full refreshes; the projection that follows runs in both
                // kinds.
                ReconcileGuestScreenPlacement(*committed, studio);
            }
            guestScreenPlacement = ProjectGuestScreenPlacement(studio.domain, *committed, false);
            // These parts are moved out, so from here on the locals are the ones to read, not the
            // fields of studio. The item origins are not moved, because they are still read from
            // studio further down.
            studioTransition = std::move(studio.studio);
            presentationFlags = std::move(studio.duplicatedItemPresentation);
            studioSourceIds = std::move(studio.duplicatedSourceOrigins);
            // The projection is handed the flags by pointer, so it must follow the move above,
            // which would otherwise replace what it wrote. The visibility projection after it gets
            // the same flags.
            spotlightRoutes = ProjectGuestGridSpotlight(workingCopy, &presentationFlags);
            ProjectSpotlightVisibility(workingCopy.scene_items, workingCopy.source_definitions, presentationFlags,
                                       &spotlightTransitions);
            // The editor previews become hidden scenes first; each layered item then
            // shows its active preset, and the presets the host previews become hidden
            // scenes of their own.
            virtualSetPreviewed = ProjectVirtualSetPreviews(workingCopy, &virtualSetPreviewMap);
            projectedPresets = Core::VirtualSets::ProjectMultilayerPresets(workingCopy, layerKeys);
            // Needs both the keys that the projection just filled and the item origins left in
            // studio, so it cannot move ahead of either.
            LeadPresetMapToWorkspaceItems(layerKeys, studio.duplicatedItemOrigins);
            Core::VirtualSets::ProjectPresetPreviews(*committed, PresetPreviewFeedIds(), workingCopy);
            timer.Mark(kRenderStateRefreshStages[2]);

            {
                // The core lock covers just the copying of the scene edit. The projections below
                // work on that copy and leave the lock free.
                std::lock_guard coreLock(coreSession->SessionMutex());
                sceneEdit = coreSession->SceneEdit().Snapshot();
            }
            // What the editor shows before it is stored, then the layered sources in
            // their drawn form; arrangement comes last so that it lays out the items
            // as they are drawn.
            Core::NormalAssetEdit::ProjectNormalScene(workingCopy, sceneEdit);
            ApplyCapturePropertyEdits(workingCopy, studioSourceIds);
            ApplySourceSizePreview(workingCopy, sceneEdit);
            {
                // One index of the items serves the routes and the drawn form: nothing
                // between them adds an item or changes an id.
                const Core::VirtualSets::SceneItemIndex items(workingCopy.scene_items);
                assignmentRoutes = Core::VirtualSets::ResolveAssignments(workingCopy, items);
                // Built before ProjectLayeredSources changes the working copy, so the map is made
                // from the items as they stand ahead of their drawn form.
                itemSourceMap = BuildItemSourceMap(workingCopy, assignmentRoutes, virtualSetPreviewMap, items);
                // The selection takes the same routes as the items, so that it names what is
                // drawn. It changes the local copy of the scene edit, not the selection the editor
                // holds.
                assignmentRoutes.RouteSelection(sceneEdit.selectedItemIds);
                Core::VirtualSets::ProjectLayeredSources(workingCopy, assignmentRoutes, items);
            }
            ProjectSceneAutoArrangement(workingCopy, {}, {});
            AppendDynamicMediaTemplateRenderProjection(workingCopy, motionSession.get(), nullptr);
            timer.Mark(kRenderStateRefreshStages[3]);

            // Stands before the source sync, so a lock setting that cannot be read ends the
            // refresh while the provider sessions are still untouched.
            if (RuntimeResult restricted = RestrictSelectionForLockedPreview(*committed, sceneEdit); restricted.Failed())
            {
                return restricted;
            }
            layoutPresetOptions = coreSession->LayoutPresetOptions();
            timer.Mark(kRenderStateRefreshStages[4]);

            if (!lightweight)
            {
                RetainGuestScreenContentFrames(*graphicsSession, guestScreenPlacement, workingCopy);
                // The sync gets the working copy, so sources that exist only through previews or
                // studio duplicates are seen by it as well. A failure is kept in sourceStatus and
                // returned after the refresh lock is released.
                sourceStatus = SyncSourceProviderSessionsForRefresh(workingCopy, studioTransition, studioSourceIds,
                                                                    presentationFlags, demandGeneration, sceneEdit,
                                                                    failedSources, &spotlightRoutes);
            }
            timer.Mark(kRenderStateRefreshStages[5]);
            // While a drag previews source settings the scene edit refresh rebuilds in
            // full; the first full refresh that no longer sees one lets it go back to
            // deltas.
            if (!lightweight && sourceStatus.Succeeded())
            {
                // A failed or lightweight refresh leaves the flag as it was, so a scene edit
                // refresh that was rebuilding in full goes on doing so until a full refresh has
                // succeeded.
                providerAffectingSceneEdit.store(SceneEditPreviewsSourceSettings(sceneEdit));
            }
        }
        // A pass that failed leaves the refresh unpublished.
        if (sourceStatus.Failed())
        {
            return sourceStatus;
        }
        // Output sessions follow the committed profiles, not the editor's previews.
        if (!lightweight)
        {
            // A failure here also ends the refresh unpublished, but the source sessions synced
            // above keep their new state.
            if (RuntimeResult outputs = SyncOutputSessionsFromProfiles(*committed, nullptr, nullptr); outputs.Failed())
            {
                return outputs;
            }
        }
        timer.Mark(kRenderStateRefreshStages[6]);

        std::uint32_t numerator = 0;
        std::uint32_t denominator = 0;
        // While the initial setup is pending, the state takes the rate the graphics session runs
        // at and the layout is not asked. Afterwards the active layout decides, and a full refresh
        // also hands that rate to the graphics session; a lightweight one uses it for the state
        // alone.
        if (coreSession->IsInitialSetupPending())
        {
            std::tie(numerator, denominator) = graphicsSession->FrameRateSnapshot();
        }
        else
        {
            if (RuntimeResult rate = ResolveActiveLayoutGraphicsFrameRate(*committed, numerator, denominator);
                rate.Failed())
            {
                return rate;
            }
            if (!lightweight)
            {
                graphicsSession->UpdateFrameRate(numerator, denominator);
            }
        }

        // The inputs mostly hold pointers to the locals above, not copies. Those locals must
        // therefore stay unchanged in place until the build has returned.
        RenderStateBuildInputs inputs;
        inputs.spotlightVisibilityTransitions = &spotlightTransitions;
        inputs.spotlightRoutes = &spotlightRoutes;
        inputs.sourcePresentationFlags = &presentationFlags;
        inputs.layoutPresetOptions = &layoutPresetOptions;
        inputs.sceneEdit = &sceneEdit;
        inputs.assignmentRoutes = &assignmentRoutes;
        inputs.itemSourceMap = &itemSourceMap;
        inputs.virtualSetPreviewMap = &virtualSetPreviewMap;
        inputs.multilayerPresetMap = &layerKeys;
        inputs.studioTransition = &studioTransition;
        inputs.sourceProviders = sourceProviderCatalog.get();
        inputs.graphicsSession = graphicsSession.get();
        inputs.revision = revision;
        // Shown and hidden stingers play clips made for the rate the state runs at.
        auto stingerRate = std::make_shared<Graphics::GraphicsSessionSnapshot>();
        // The rate sits behind a shared pointer because the resolver is copied into the preset
        // transitions below; the copies then read one and the same rate. The other fields of this
        // snapshot keep their defaults.
        stingerRate->frameRateNumerator = numerator;
        stingerRate->frameRateDenominator = denominator;
        inputs.stingerClipResolver =
            [this, stingerRate](const Core::SavedSceneTransitionRecord& record, std::uint32_t durationMs,
                                std::shared_ptr<const Graphics::GraphicsStingerVideoClip>& clip, double& switchPoint)
        { return ResolveVisibilityStingerClip(record, durationMs, *stingerRate, clip, switchPoint); };
        Graphics::SceneRenderState state;
        if (RuntimeResult built = BuildGraphicsSceneRenderState(workingCopy, inputs, state); built.Failed())
        {
            return built;
        }
        // Follows the build because the browser callback reads the canvas size from the state at
        // the moment it is called.
        ApplyGuestScreenVisibility(
            *graphicsSession, *committed, guestScreenPlacement, inputs.stingerClipResolver,
            [&](Graphics::SceneRenderVisibilityTransitionStart& start, const std::wstring& runtimeId)
            { return PrepareBrowserVisibilityRuntime(start, *committed, runtimeId, state.canvasWidth, state.canvasHeight); },
            lightweight, state);
        // The graphics session keeps the newest of states published in either order.
        state.generation = revision;
        // Marks the generation as given, so that it counts as this refresh's revision and not as
        // an unset field.
        state.generationSet = true;
        timer.Mark(kRenderStateRefreshStages[7]);

        state.virtualSetPreview = virtualSetPreviewed;
        ConfigureVirtualSetCanvasEdits(state, workingCopy);
        if (!projectedPresets.empty())
        {
            PresetTransitionContext presetTransitions;
            presetTransitions.workingCopy = &workingCopy;
            // The same resolver the build used, so preset transitions get their clips at the same
            // frame rate as other visibility changes.
            presetTransitions.stingerClipResolver = inputs.stingerClipResolver;
            // A web-page preset transition plays its page under the preset's own runtime
            // id, at the canvas size, prepared against the committed workspace.
            presetTransitions.prepareBrowser =
                [this, &committed, &state](Graphics::SceneRenderVisibilityTransitionStart& start,
                                           const std::wstring& runtimeId)
            {
                return PrepareBrowserVisibilityRuntime(start, *committed, runtimeId, state.canvasWidth,
                                                       state.canvasHeight);
            };
            AppendMultilayerPresetStates(projectedPresets, graphicsSession->CurrentMultilayerPresetSelections(),
                                         presetTransitions, state);
        }

        // Failures of sounds are told after publishing: the picture changes regardless.
        RuntimeResult soundStatus = PrepareContentSoundCues(workingCopy, state,
                                                            {[this] { return AcquireSoundEffects(); },
                                                             [this]
                                                             {
                                                                 // Copies the pointer held at this moment, which may
                                                                 // be null. The callback before it goes through
                                                                 // AcquireSoundEffects instead.
                                                                 std::lock_guard lock(soundEffectsMutex);
                                                                 return soundEffects;
                                                             }});
        if (audioGraphSession)
        {
            AssignAudioMeterKeys(audioGraphSession->Snapshot(), state);
        }
        {
            // The previews are copied under the lock and built into the state outside it.
            SourceCountMap showing;
            SourceCountMap active;
            std::vector<RenderSourcePreview> previews;
            {
                std::lock_guard lock(bindingsMutex);
                // Both counters and the previews are copied under one lock, so they describe the
                // same moment and cannot disagree within one state.
                showing = sourceVisibleDemandCounts;
                active = sourceDemandCounts;
                previews.reserve(sourceProviderPreviewBindings.size());
                for (const auto& [previewId, binding] : sourceProviderPreviewBindings)
                {
                    previews.push_back({previewId, binding.providerKey, binding.sourceType, binding.settings});
                }
            }
            ApplyRenderSourceCountersAndPreviews(showing, active, previews, state);
        }
        timer.Mark(kRenderStateRefreshStages[8]);
        AppendGuestRecordingRenderSources(GuestIndividualRecordingRenderSources(), state);

        // The last step whose failure leaves the picture unpublished in a refresh without a
        // transition.
        if (RuntimeResult appearance = ApplyRenderStateAppearanceSettings(*coreSession, state); appearance.Failed())
        {
            return appearance;
        }
        timer.Mark(kRenderStateRefreshStages[9]);

        // Recordings mark what they show; a marking failure is answered once the picture
        // is published, unless it would start a transition.
        RuntimeResult markingStatus = RuntimeOk();
        if (!lightweight)
        {
            markingStatus = RefreshOutputMarking(state, workingCopy.dynamic_content_items);
        }

        std::vector<std::wstring> transitionSoundKeys;
        RuntimeResult visibilityStatus = RuntimeOk();
        if (!lightweight)
        {
            std::wstring activeLayoutId;
            // The first active layout counts. If there is none, the preparation gets an empty
            // layout id.
            for (const Core::LayoutRecord& layout : committed->layouts)
            {
                if (layout.is_active)
                {
                    activeLayoutId = layout.id;
                    break;
                }
            }
            // A web-page transition of a channel layer gets its page before the state that
            // starts it is published; a page that cannot start is reported and answered
            // after publishing, and no later layer's change is held back.
            ChannelLayerVisibilityPreparation preparation(
                activeLayoutId,
                [this, &committed](Graphics::SceneRenderVisibilityTransitionStart& start, const std::wstring& key,
                                   std::uint32_t width, std::uint32_t height)
                { return PrepareBrowserVisibilityRuntime(start, *committed, key, width, height); });
            // The callback fills the helper with its status and sound keys, so both are read after
            // this call. The state must not have been published yet, because the prepared starts
            // belong to it.
            graphicsSession->PrepareSceneVisibilityTransitions(
                state, [&preparation](const Graphics::ChannelLayerRenderDefinition& layer,
                                      Graphics::SceneRenderVisibilityTransitionStart& start)
                { preparation(layer, start); });
            visibilityStatus = preparation.Status();
            RecordTransitionRuntimeFailure(L"Channel layer visibility", visibilityStatus);
            const std::set<std::wstring>& keys = preparation.SoundKeys();
            for (const std::wstring& key : keys)
            {
                const std::shared_ptr<SoundEffects::Session> sounds = AcquireSoundEffects();
                // Without a sound session nothing is prepared and nothing fails; the key still
                // goes to the list of sounds to play. The keys come from a set, so a sound shared
                // by several layers is prepared once.
                RuntimeResult prepared = sounds ? sounds->PrepareTransition(key) : RuntimeOk();
                if (prepared.Failed())
                {
                    // Handled like a missing content sound: reported, left out, and
                    // answered once the state is published.
                    RecordTransitionRuntimeFailure(L"Channel transition sound", prepared);
                    // The first failure is kept: one found among the content sounds is not
                    // replaced by a later transition sound.
                    if (soundStatus.Succeeded())
                    {
                        soundStatus = std::move(prepared);
                    }
                    continue;
                }
                transitionSoundKeys.push_back(key);
            }
        }

        if (transition != nullptr && markingStatus.Failed())
        {
            // Returns before StartTransition, so neither the transition nor the state built for it
            // reaches the graphics session.
            return markingStatus;
        }
        if (transition != nullptr)
        {
            // The graphics session plays a start only with the state whose transition
            // record it belongs to.
            Graphics::GraphicsTransitionStart start = *transition;
            // The caller's start is const and is therefore copied and stamped here. The sequence
            // must be read before the next line moves the state away: with sequence 7 in the
            // state, the start carries generation 7.
            start.generation = state.transition.sequence;
            graphicsSession->StartTransition(std::move(start), std::move(state));
        }
        else
        {
            graphicsSession->UpdateSceneRenderState(std::move(state));
        }
        timer.Mark(kRenderStateRefreshStages[10]);
        // Asked after publishing, so a host that reacts to the event by reading the picture can
        // find the new state.
        if (TakeGuestScreenStateChange())
        {
            RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0);
        }
        // Played once the state is handed over, so sound and picture begin together. Keys whose
        // preparation failed are no longer in the list.
        PlayChannelTransitionSounds(transitionSoundKeys,
                                    [this](const std::wstring& key) { return PlayTransitionSound(key, {}); });
        // From here on the picture is published and a failure reports what went wrong beside it.
        // If several failed, channel visibility is answered before sounds, and sounds before
        // output marking.
        if (visibilityStatus.Failed())
        {
            return visibilityStatus;
        }
        return soundStatus.Failed() ? soundStatus : markingStatus;
    }
    catch (const Graphics::GraphicsException& exception)
    {
        return GraphicsExceptionToRuntimeStatus(exception);
    }
    catch (const std::exception& exception)
    {
        // The exception's own text goes to the diagnostic breadcrumb, while the caller gets a
        // localized general message.
        Ops::CrashDumpService::AppendDiagnosticBreadcrumb(L"RenderState", L"Scene render state refresh",
                                                          Widened(exception.what()), 0, 0);
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.43f0d91db9bc1253"));
    }
}

// Brings the running sessions in line with a committed change, in the order audio, guest, render
// state, editor, and tells the host last. The first failure ends it without the event. The core
// change stays committed then, unlike in CompleteCoreFilterOperation, which rolls back.
RuntimeResult ApplicationSession::CompleteCoreOperation(const Core::CoreResult& result)
{
    if (RuntimeResult status = CoreResultToRuntimeStatus(result); status.Failed())
    {
        return status;
    }
    // Buses and monitors belong to a collection: another active one brings its own.
    if (RuntimeResult restored = RestoreAudioDefinitionsForActiveCollection(); restored.Failed())
    {
        return restored;
    }
    // So is the guest configuration.
    if (guestSession)
    {
        std::wstring activeCollection;
        ReadActiveWorkspaceIds(activeCollection, nullptr);
        // Restored only when the guest session has no configuration for the active collection, so
        // further edits within one collection do not overwrite the one in use. An empty id means
        // that no collection is active, and the guest session is left alone.
        if (!activeCollection.empty() && !guestSession->HasConfigurationFor(activeCollection))
        {
            if (RuntimeResult restored = RestoreGuestConfigurationFromCore(); restored.Failed())
            {
                return restored;
            }
        }
    }
    // So are the guest info settings of the shared guest info graphic.
    RefreshSharedGuestInfoGraphicForActiveCollection();
    // Comes after audio and guest so that the state is built from the definitions of the
    // collection that is active now, not from those of the one before.
    if (RuntimeResult refreshed = RefreshGraphicsSceneRenderState(nullptr, nullptr, false); refreshed.Failed())
    {
        return refreshed;
    }
    if (RuntimeResult edited = RefreshGraphicsSceneEditState(); edited.Failed())
    {
        return edited;
    }
    // Raised when the steps above have succeeded, so a host that queries on this event finds
    // sessions and picture already following the change.
    RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0);
    return RuntimeOk();
}

// Tells the host but refreshes nothing. It fits changes that neither the picture, the sound nor a
// source depends on; with another change the render state would stay behind until the next
// refresh.
RuntimeResult ApplicationSession::CompleteCorePresentationOperation(const Core::CoreResult& result)
{
    if (RuntimeResult status = CoreResultToRuntimeStatus(result); status.Failed())
    {
        return status;
    }
    RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0);
    return RuntimeOk();
}

// Refreshes the editor state alone, without the render state and without raising the event here.
// The edit must therefore be one that the editor's state can show by itself.
RuntimeResult ApplicationSession::CompleteCoreEditOperation(const Core::CoreResult& result)
{
    if (RuntimeResult status = CoreResultToRuntimeStatus(result); status.Failed())
    {
        return status;
    }
    return RefreshGraphicsSceneEditState();
}

// Replaces the chain of one owner without rebuilding the whole render state. The snapshot is a
// parameter so that the same path can apply the current chain or, on a rollback, the previous one.
// Here a missing graphics session is a failure, while the full refresh answers it with success.
RuntimeResult ApplicationSession::RefreshGraphicsFilterChain(std::int32_t ownerKind, const std::wstring& ownerId,
                                                             const Core::DomainSnapshot& snapshot,
                                                             const ChangedFilterParameters& changedParameters)
{
    if (!graphicsSession)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.8bcba345d34537e6"));
    }
    Graphics::SceneRenderFilterChainUpdate update;
    // The revision is drawn even if the build then fails, so the numbers may have gaps. An update
    // that puts an old chain back still gets a higher number than the one it replaces.
    if (RuntimeResult built = BuildGraphicsFilterChainUpdate(ownerKind, ownerId, snapshot, changedParameters,
                                                             filterChainRevision.fetch_add(1) + 1, update);
        built.Failed())
    {
        return built;
    }
    try
    {
        graphicsSession->UpdateFilterChain(std::move(update));
        return RuntimeOk();
    }
    catch (const Graphics::GraphicsException& exception)
    {
        return GraphicsExceptionToRuntimeStatus(exception);
    }
    catch (const std::exception&)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.95ba3988227ea738"));
    }
}

// Applies a committed filter change to the running chains and takes it back if that fails: first
// in the core, then in the chains already touched. The caller must pass the workspace as it was
// before the change, since both the comparison and the rollback depend on it.
RuntimeResult ApplicationSession::CompleteCoreFilterOperation(const Core::CoreResult& result,
                                                              const Core::DomainSnapshot& previous,
                                                              std::int32_t ownerKind, const std::wstring& ownerId,
                                                              std::uint32_t domain,
                                                              const ChangedFilterParameters& changedParameters)
{
    if (RuntimeResult status = CoreResultToRuntimeStatus(result); status.Failed())
    {
        return status;
    }
    if (!coreSession)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    const std::shared_ptr<const Core::DomainSnapshot> published = coreSession->AcquireDomainState();
    // Must live as long as current, which may refer to it; published likewise keeps the other
    // snapshot alive.
    const Core::DomainSnapshot empty;
    const Core::DomainSnapshot& current = published ? *published : empty;

    std::vector<std::wstring> synchronised;
    RuntimeResult outcome = RuntimeOk();
    if (domain == kVisualFilterDomain)
    {
        outcome = RefreshGraphicsFilterChain(ownerKind, ownerId, current, changedParameters);
        // The sources are collected even when the owner's chain has failed. The rollback goes
        // through the same list, so it also covers chains the refresh loop did not get to.
        for (const Core::SourceDefinitionRecord& source : current.source_definitions)
        {
            // Sources without filter sync do not follow another owner's change. The owner itself
            // was refreshed just above; kind and id must both match, as the id alone does not say
            // that the owner is a source.
            if (!Core::VisualFilterSyncEnabled(source) ||
                (ownerKind == Core::FilterNodeOwnerKinds::Source && source.id == ownerId))
            {
                continue;
            }
            // A synced source is refreshed if its chain or its edge reference differs between the
            // two snapshots. One that is equal in both costs no update.
            if (!Core::SourceFilterChainEqual(previous, current, source.id) ||
                EdgeReference(previous, source.id) != EdgeReference(current, source.id))
            {
                synchronised.push_back(source.id);
            }
        }
        for (const std::wstring& sourceId : synchronised)
        {
            if (outcome.Failed())
            {
                break;
            }
            // The changed parameters describe the owner's edit, so a synced source gets an empty
            // set instead.
            outcome = RefreshGraphicsFilterChain(Core::FilterNodeOwnerKinds::Source, sourceId, current, {});
        }
    }
    else if (domain == kAudioFilterDomain)
    {
        outcome = RefreshAudioFilterChain(ownerKind, ownerId, current);
    }
    else
    {
        // The core has already stored the change when an unknown domain is noticed. It is undone
        // before refusing, or the workspace would keep a filter edit that was not applied to a
        // running chain.
        if (coreSession->RollbackRecordedDomainMutation(previous).Failed())
        {
            return MakeResult(RuntimeCode::Failed, UiMessage(L"native.a2904d1708a4ea06"));
        }
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.15e465ddaf41511d"));
    }

    if (outcome.Succeeded())
    {
        RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0);
        return RuntimeOk();
    }

    // The core goes back first. If that fails, the old chains are not put back either, because the
    // workspace still holds the new ones.
    if (coreSession->RollbackRecordedDomainMutation(previous).Failed())
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.87227f4b2d77"));
    }
    bool restored = true;
    if (domain == kVisualFilterDomain)
    {
        restored = RefreshGraphicsFilterChain(ownerKind, ownerId, previous, {}).Succeeded();
        for (const std::wstring& sourceId : synchronised)
        {
            // The refresh stands left of the &&, so it runs even after an earlier one has failed.
            // With restored in front, the first failure would short-circuit the rest and leave
            // those chains with the new filters.
            restored =
                RefreshGraphicsFilterChain(Core::FilterNodeOwnerKinds::Source, sourceId, previous, {}).Succeeded() &&
                restored;
        }
    }
    else
    {
        restored = RefreshAudioFilterChain(ownerKind, ownerId, previous).Succeeded();
    }
    // Restoring failed after the core rollback, so chains and workspace may differ. This gets a
    // message of its own instead of the first failure.
    if (!restored)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.d6824d27856bda31"));
    }
    // Workspace and chains are back at the previous state, and the caller learns why the change
    // could not be applied.
    return outcome;
}

// Draws the workspace for the first time with a full refresh. A failure does not stop the
// start-up: it becomes a notice in the outcome and a diagnostic report marked as not fatal.
void ApplicationSession::RunStartupRender(StartupContext& context)
{
    std::vector<std::wstring> failedSources;
    const RuntimeResult status = RefreshGraphicsSceneRenderState(nullptr, &failedSources, false);
    if (status.Succeeded())
    {
        return;
    }
    context.Outcome().startupContentNotice = UiMessage(L"startup.content.repairInWorkspace");
    Ops::CrashDiagnosticRecord record;
    record.category = L"Startup";
    record.component = L"Collection content";
    record.operation = L"Initial render state";
    record.message = StatusMessage(status, L"Initial collection rendering failed.");
    record.nativeError = 0;
    record.severity = 3;
    record.recoverability = 2;
    record.fatal = false;
    Ops::CrashDumpService::WriteDiagnosticReport(record);
}

void AppendRenderStateRows(ApplicationSessionTables& tables)
{
    StartupStage stage;
    stage.order = kStartupRenderOrder;
    stage.name = L"Collection content";
    // The full refresh reaches into sources, audio, guests and outputs, so the stage names these
    // areas as required before it runs.
    stage.requiredAreas = {StartupArea::Core,   StartupArea::Graphics, StartupArea::Audio,
                           StartupArea::Output, StartupArea::Replay,   StartupArea::Guest,
                           StartupArea::Integrations, StartupArea::SourceProviders};
    // The stage provides no area of its own, so no other stage can name it as a requirement.
    stage.area = StartupArea::None;
    // An exception that escapes the render does not end the start-up. Failures returned as a
    // status are handled in RunStartupRender itself.
    stage.onException = StartupFailurePolicy::Swallow;
    stage.run = [](StartupContext& context) { context.Session().RunStartupRender(context); };
    tables.startup.push_back(std::move(stage));
    // Its order, 22, directly follows the 21 of the render stage, so the mark stands for the
    // moment that stage is done.
    tables.startup.push_back(StartupTimingMark(kStartupRenderTimingMarkOrder, L"Initial collection render state"));
}

} // namespace Orvex::Native::Runtime
