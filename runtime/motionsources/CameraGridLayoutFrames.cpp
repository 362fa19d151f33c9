// The camera grid side of the motion graphics source instance: the guests it shows,
// its guest info graphic, and one frame per layout on that layout's own output sink
// with the guests' cameras routed into participant sinks.
#include "runtime/graphics/composition/TextureKeys.h"
#include "runtime/motion/vocabulary/MotionText.h"
#include "runtime/motionsources/CameraGridGuestTransitions.h"
#include "runtime/motionsources/GuestInfoGraphicSettings.h"
#include "runtime/motionsources/MotionGraphicsSourceProviderInstance.h"
#include "runtime/motionsources/SubtitleAndCameraGridSettings.h"

#include <algorithm>
#include <optional>

namespace Orvex::Native::Motion::Sources
{

namespace
{

using Runtime::Providers::MakeLocalizedProviderResult;
using Runtime::Providers::OkProviderResult;
using Runtime::Providers::SourceProviderGuestOnScreenInputSnapshot;
using Runtime::Providers::SourceProviderResult;
using Runtime::Providers::SourceProviderRuntimeRenderContext;
using Runtime::Providers::SourceProviderSettings;

// Upper bound on the inputs one grid considers. The request to the participant source, the visible
// window and the transition assignment below share it, and the snapshot builder has a constant of
// the same value, so slot numbers agree between them.
constexpr std::size_t kMaxGridInputs = 12;

// Takes the first setting with the key and accepts it only if its kind is Boolean. A missing
// setting or one of another kind counts as off, so the shared graphic is used.
bool LocalInfoGraphics(const SourceProviderSettings& settings)
{
    const auto found =
        std::find_if(settings.begin(), settings.end(), [](const auto& s) { return s.key == L"useLocalInfoGraphics"; });
    return found != settings.end() && found->kind == Runtime::Providers::SourceProviderSettingKind::Boolean &&
           found->boolValue;
}

// An explicit frame id wins; otherwise the id is derived from source and layout. The result keys
// both the output sink and the transition state, so it has to stay the same from frame to frame
// for a running transition to continue.
std::wstring OutputFrameId(const std::wstring& sourceId, const Runtime::Providers::SourceProviderLayoutRenderContext& layout)
{
    return layout.frameId.empty() ? Graphics::LayoutScopedSourceFrameId(sourceId, layout.layoutId) : layout.frameId;
}

// A guest whose camera goes into a participant sink.
bool IsCameraGuest(const SourceProviderGuestOnScreenInputSnapshot& input)
{
    // Ids made only of whitespace count as empty. Callers trim the video source id again before
    // using it as a key, so the sets and the sink map compare equal ids.
    return input.kind == 2 && !TrimWhitespace(input.participantId).empty() &&
           !TrimWhitespace(input.videoSourceId).empty() && input.mediaRoutable && input.cameraEnabled;
}

// One layout's work, gathered in the first pass and rendered in a later one, because the sinks can
// be settled only when the guests of all layouts are known.
struct LayoutSubmission
{
    SourceProviderRuntimeRenderContext context;
    std::wstring frameId;
    // The whole resolved list and not just the visible window: the snapshot builder applies the
    // layout's first-slot offset itself, so passing the window would shift it twice.
    std::vector<SourceProviderGuestOnScreenInputSnapshot> inputs;
    // Stays empty for a single-guest layout, which skips the transition bookkeeping.
    std::vector<DynamicCameraGridActiveGuestTransition> transitions;
};

} // namespace

// Returns the full list of at most 12 inputs and puts the part this layout shows into the optional
// window. With 8 inputs, a participant count of 6, first slot 4 and slot count 3 on a scene item,
// the limit is min(6, 3) = 3 and the offset 4, so the window holds inputs 4, 5 and 6.
std::vector<SourceProviderGuestOnScreenInputSnapshot> MotionGraphicsSourceProviderInstance::ResolveDynamicCameraGridOnScreenInputs(
    const SourceProviderSettings& settings, const SourceProviderRuntimeRenderContext& context,
    std::vector<SourceProviderGuestOnScreenInputSnapshot>* window) const
{
    // Cleared before the early return, so a caller's old window does not survive when there is
    // nothing to list.
    if (window != nullptr)
    {
        window->clear();
    }
    if (kind_ != MotionGraphicsProviderKind::DynamicCameraGrid || guestParticipantSource_ == nullptr)
    {
        return {};
    }
    const Core::DynamicCameraGridSettings grid = ParseDynamicCameraGridSettings(settings, context);
    // A second route text turns the layout into a view of one targeted guest. The source is then
    // asked for a single input, and the scene item's slot range is ignored.
    const bool singleGuest = !context.spotlightRouteSecondText.empty();
    std::optional<Guest::GuestSpotlightTarget> target;
    if (singleGuest)
    {
        target = Guest::GuestSpotlightTarget{context.spotlightRouteKindFlag ? 2 : 1, context.spotlightRouteFirstText,
                                             context.spotlightRouteSecondText};
    }
    std::vector<SourceProviderGuestOnScreenInputSnapshot> inputs =
        guestParticipantSource_->ListOnScreenInputs(sourceId_, context.layoutId, singleGuest ? 1 : kMaxGridInputs, target);
    // Keeps the bound even if the source returns more inputs than it was asked for.
    if (inputs.size() > kMaxGridInputs)
    {
        inputs.resize(kMaxGridInputs);
    }
    std::size_t offset = 0;
    std::size_t limit = grid.ParticipantCount;
    // A scene item can show a section of the grid. The offset is clamped to the list size, so a
    // first slot past the end leaves the window empty and does not index outside the list.
    if (!context.sceneItemId.empty() && !singleGuest)
    {
        limit = std::min<std::size_t>(limit, context.gridSlotCount);
        offset = std::min<std::size_t>(context.gridFirstSlot, std::min(inputs.size(), kMaxGridInputs));
    }
    if (window != nullptr && offset < inputs.size())
    {
        const std::size_t count = std::min({limit, inputs.size() - offset, kMaxGridInputs});
        window->assign(inputs.begin() + static_cast<std::ptrdiff_t>(offset),
                       inputs.begin() + static_cast<std::ptrdiff_t>(offset + count));
    }
    return inputs;
}

// Fills either the local or the shared part of the result. The local parse can fail and its error
// is passed on; with no participant source, or for another kind of provider, the result stays as
// the caller made it and still counts as success.
SourceProviderResult MotionGraphicsSourceProviderInstance::ResolveGuestInfoGraphic(const SourceProviderSettings& settings,
                                                                                   ResolvedGuestInfoGraphic& resolved) const
{
    if (kind_ != MotionGraphicsProviderKind::DynamicCameraGrid)
    {
        return OkProviderResult();
    }
    if (LocalInfoGraphics(settings))
    {
        return ParseDynamicCameraGridGuestInfoSettings(settings, resolved.local);
    }
    if (guestParticipantSource_ != nullptr)
    {
        resolved.shared = guestParticipantSource_->SharedGuestInfoGraphic();
    }
    return OkProviderResult();
}

// Routing is ended first, while the map still holds the sinks; then the frames are removed and the
// map and the registered set are cleared together under one lock, so the two stay in step.
void MotionGraphicsSourceProviderInstance::ReleaseDynamicCameraGridVideoSinks()
{
    std::lock_guard lock(participantSinkMutex_);
    if (!registeredVideoSourceIds_.empty() && guestParticipantSource_ != nullptr)
    {
        guestParticipantSource_->UnregisterParticipantVideoSinks(sourceId_);
    }
    if (videoSinkFactory_ != nullptr)
    {
        for (const auto& [id, sink] : participantVideoSinks_)
        {
            videoSinkFactory_->RemoveSourceFrames(id);
        }
    }
    participantVideoSinks_.clear();
    registeredVideoSourceIds_.clear();
}

// The ids are collected and the map is emptied under the lock, and the factory is called after the
// lock is released, so its work does not hold up other users of the map.
void MotionGraphicsSourceProviderInstance::ReleaseDynamicCameraGridLayoutOutputSinks()
{
    std::vector<std::wstring> removed;
    {
        std::lock_guard lock(layoutOutputSinkMutex_);
        for (const auto& [id, sink] : layoutOutputSinks_)
        {
            removed.push_back(id);
        }
        layoutOutputSinks_.clear();
    }
    if (videoSinkFactory_ != nullptr)
    {
        for (const std::wstring& id : removed)
        {
            videoSinkFactory_->RemoveSourceFrames(id);
        }
    }
}

// Works in passes whose order matters: collect the layouts, update their transitions, settle the
// sinks for all guests found, then build and submit each frame. The first failure ends the call,
// but frames already submitted for earlier layouts are not taken back.
SourceProviderResult MotionGraphicsSourceProviderInstance::SubmitDynamicCameraGridLayoutFrames(
    const SourceProviderSettings& settings, const SourceProviderRuntimeRenderContext& context,
    const MotionGraphicsRuntimeContext& runtimeContext, std::uint64_t frameIndex, std::uint64_t frameDurationNanoseconds,
    std::shared_ptr<MotionDesignerRenderSnapshot>& out, std::wstring& detail)
{
    std::vector<SourceProviderRuntimeRenderContext> layouts;
    for (const Runtime::Providers::SourceProviderLayoutRenderContext& layout : context.layoutContexts)
    {
        if (layout.hasLayout && !layout.layoutId.empty())
        {
            SourceProviderRuntimeRenderContext single;
            // Assigning through the base reference copies just the layout part; the rest of the
            // new context keeps its defaults apart from the two flags set next.
            static_cast<Runtime::Providers::SourceProviderLayoutRenderContext&>(single) = layout;
            single.isPrimarySource = true;
            single.isPresented = true;
            layouts.push_back(std::move(single));
        }
    }
    // Without a usable entry in the list, the context itself serves as the single layout, provided
    // it has one.
    if (layouts.empty() && context.hasLayout)
    {
        layouts.push_back(context);
    }
    if (layouts.empty() || videoSinkFactory_ == nullptr)
    {
        return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"native.7ccb51b4549a62f8");
    }
    // Works on a copy, so the caller's runtime context is unchanged. A preview keeps the
    // presentation values it was given, while other renders take them from the participant source.
    MotionGraphicsRuntimeContext runtime = runtimeContext;
    if (!context.isPreview && guestParticipantSource_ != nullptr)
    {
        const Runtime::Providers::SourceProviderGuestInfoPresentation presentation =
            guestParticipantSource_->GuestInfoPresentation();
        runtime.guestInfoPresentationActive = presentation.active;
        runtime.guestInfoShowing = presentation.showing;
        runtime.guestInfoPhaseSeconds = presentation.phaseSeconds;
        runtime.guestInfoCycleSeconds = presentation.cycleSeconds;
    }

    const Runtime::Providers::SourceProviderGuestTransitionSettings transitionSettings =
        guestParticipantSource_ != nullptr ? guestParticipantSource_->TransitionSettings()
                                           : Runtime::Providers::SourceProviderGuestTransitionSettings{};
    // Read once for the whole pass, so a guest change seen by several layouts starts its
    // transitions at the same moment. Playback further down reads the clock again.
    const std::uint64_t now = clock_();
    std::vector<LayoutSubmission> submissions;
    // As a set it merges layouts that resolve to the same frame id, so they share one output sink.
    std::set<std::wstring> wanted;
    // Collects the visible and the leaving guests of all layouts. Cameras are routed per source
    // and not per layout, so the sinks cannot be decided inside this loop.
    std::vector<SourceProviderGuestOnScreenInputSnapshot> participants;
    for (const SourceProviderRuntimeRenderContext& layout : layouts)
    {
        LayoutSubmission submission{layout, OutputFrameId(sourceId_, layout), {}, {}};
        wanted.insert(submission.frameId);
        std::vector<SourceProviderGuestOnScreenInputSnapshot> window;
        submission.inputs = ResolveDynamicCameraGridOnScreenInputs(settings, layout, &window);
        std::vector<SourceProviderGuestOnScreenInputSnapshot> exiting;
        if (layout.spotlightRouteSecondText.empty())
        {
            const Core::DynamicCameraGridSettings grid = ParseDynamicCameraGridSettings(settings, layout);
            const std::size_t n = submission.inputs.size();
            std::size_t configured = grid.ParticipantCount;
            std::size_t first = 0;
            if (!layout.sceneItemId.empty())
            {
                configured = std::min<std::size_t>(configured, layout.gridSlotCount);
                first = std::min<std::size_t>(layout.gridFirstSlot, std::min(n, kMaxGridInputs));
            }
            // The check of n against first keeps the unsigned subtraction from wrapping. With 10
            // inputs, first slot 8 and 4 configured slots, min(min(2, 12), 4) gives 2 shown slots.
            // The snapshot builder repeats this arithmetic, and the two must match or transitions
            // would move the wrong slot.
            const std::size_t shown = n > first ? std::min(std::min(n - first, kMaxGridInputs), configured) : 0;
            DynamicCameraGridGuestAssignment assignment;
            for (std::size_t j = 0; j < shown; ++j)
            {
                const SourceProviderGuestOnScreenInputSnapshot& input = submission.inputs[first + j];
                const std::wstring key = DynamicCameraGridGuestKey(input);
                if (!key.empty())
                {
                    // The slot index counts from the start of the layout's section, not of the
                    // whole list. If one guest appears twice, the later slot replaces the earlier
                    // one; an input without a key gets no transition.
                    assignment[key] = {input, static_cast<std::uint32_t>(j), static_cast<std::uint32_t>(shown)};
                }
            }
            // The lookup creates an uninitialized state for a frame id seen for the first time,
            // which is why a new layout appears without its guests animating in.
            SourceProviderResult prepared =
                PrepareDynamicCameraGridGuestTransitions(gridTransitionStates_[submission.frameId], assignment,
                                                         transitionSettings, transitionPresetSource_, now,
                                                         submission.transitions, exiting);
            if (prepared.Failed())
            {
                return prepared;
            }
        }
        participants.insert(participants.end(), window.begin(), window.end());
        // Leaving guests are no longer in the window, but their cameras must stay routed until the
        // exit has played, or the picture would be lost in the middle of it.
        participants.insert(participants.end(), exiting.begin(), exiting.end());
        submissions.push_back(std::move(submission));
    }

    // Exceptions from sink creation, routing or allocation become a failed result here. The lock
    // guards inside release their mutexes as the stack unwinds.
    try
    {
        std::vector<std::wstring> removed;
        {
            std::lock_guard lock(layoutOutputSinkMutex_);
            for (auto entry = layoutOutputSinks_.begin(); entry != layoutOutputSinks_.end();)
            {
                if (wanted.contains(entry->first))
                {
                    ++entry;
                    continue;
                }
                // The transition state goes with the sink, so a layout that comes back later
                // starts afresh and does not compare its guests with an old assignment.
                gridTransitionStates_.erase(entry->first);
                removed.push_back(entry->first);
                entry = layoutOutputSinks_.erase(entry);
            }
            for (const std::wstring& id : wanted)
            {
                // Sinks that already exist are kept, so a layout that stays on air keeps the same
                // sink object.
                if (!layoutOutputSinks_.contains(id))
                {
                    layoutOutputSinks_[id] = videoSinkFactory_->CreateVideoSink(id, 1);
                }
            }
            for (const std::wstring& id : removed)
            {
                videoSinkFactory_->RemoveSourceFrames(id);
            }
        }

        // Taken after the output sink lock has been released, so this function does not hold both
        // mutexes at once. It covers the sink map and the registered set until the end of the try
        // block.
        std::lock_guard lock(participantSinkMutex_);
        std::set<std::wstring> wantedCameras;
        for (const SourceProviderGuestOnScreenInputSnapshot& input : participants)
        {
            if (IsCameraGuest(input))
            {
                wantedCameras.insert(TrimWhitespace(input.videoSourceId));
            }
        }
        if (!wantedCameras.empty() && guestParticipantSource_ != nullptr)
        {
            for (const std::wstring& id : wantedCameras)
            {
                if (!participantVideoSinks_.contains(id))
                {
                    // A null sink is not stored, so the camera stays out of the registrable set
                    // and creation is tried again on the next frame.
                    if (std::shared_ptr<Runtime::Av::IRuntimeVideoSink> sink = videoSinkFactory_->CreateVideoSink(id, 2))
                    {
                        participantVideoSinks_[id] = std::move(sink);
                    }
                }
            }
            // Routes are withdrawn before the unwanted sinks are dropped below. Going from cameras
            // a and b to b and c clears both routes, removes the sink of a, and then registers b
            // and c; b keeps its existing sink.
            if (wantedCameras != registeredVideoSourceIds_)
            {
                guestParticipantSource_->UnregisterParticipantVideoSinks(sourceId_);
                registeredVideoSourceIds_.clear();
            }
            std::erase_if(participantVideoSinks_, [&](const auto& entry) {
                if (wantedCameras.contains(entry.first))
                {
                    return false;
                }
                videoSinkFactory_->RemoveSourceFrames(entry.first);
                return true;
            });
            // The wanted cameras that really have a sink. Comparing this set with the registered
            // one leaves the routing alone on frames where nothing changed.
            std::set<std::wstring> registrable;
            for (const SourceProviderGuestOnScreenInputSnapshot& input : participants)
            {
                if (IsCameraGuest(input) && participantVideoSinks_.contains(TrimWhitespace(input.videoSourceId)))
                {
                    registrable.insert(TrimWhitespace(input.videoSourceId));
                }
            }
            if (registrable != registeredVideoSourceIds_)
            {
                guestParticipantSource_->UnregisterParticipantVideoSinks(sourceId_);
                registeredVideoSourceIds_.clear();
                for (const SourceProviderGuestOnScreenInputSnapshot& input : participants)
                {
                    const std::wstring id = TrimWhitespace(input.videoSourceId);
                    const auto sink = participantVideoSinks_.find(id);
                    // A camera shown in several layouts, or both visible and leaving, is
                    // registered once, with the participant id of its first entry.
                    if (IsCameraGuest(input) && sink != participantVideoSinks_.end() && sink->second &&
                        !registeredVideoSourceIds_.contains(id))
                    {
                        guestParticipantSource_->RegisterParticipantVideoSink(sourceId_, input.participantId, id,
                                                                              sink->second);
                        registeredVideoSourceIds_.insert(id);
                    }
                }
            }
        }
        else
        {
            // With no camera wanted, or no source to route from, all participant sinks and their
            // frames are removed. The source is told just when something was registered.
            if (!registeredVideoSourceIds_.empty() && guestParticipantSource_ != nullptr)
            {
                guestParticipantSource_->UnregisterParticipantVideoSinks(sourceId_);
            }
            for (const auto& [id, sink] : participantVideoSinks_)
            {
                videoSinkFactory_->RemoveSourceFrames(id);
            }
            participantVideoSinks_.clear();
            registeredVideoSourceIds_.clear();
        }
    }
    catch (...)
    {
        return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_FAILED, L"native.527e01da9a78b51b");
    }

    // Resolved once for all layouts. The reference taken below points into this object, and the
    // frame inputs keep a pointer to it, so it must live until the last layout is rendered.
    ResolvedGuestInfoGraphic resolved;
    SourceProviderResult guestInfoResolved = ResolveGuestInfoGraphic(settings, resolved);
    if (guestInfoResolved.Failed())
    {
        return guestInfoResolved;
    }
    const Runtime::Providers::SourceProviderGuestInfoTemplateSettingsSnapshot& guestInfo =
        resolved.shared ? *resolved.shared : resolved.local;
    // A copy made under the lock lets the build and render loop run without holding the
    // participant mutex.
    std::set<std::wstring> registered;
    {
        std::lock_guard lock(participantSinkMutex_);
        registered = registeredVideoSourceIds_;
    }

    for (LayoutSubmission& submission : submissions)
    {
        for (SourceProviderGuestOnScreenInputSnapshot& input : submission.inputs)
        {
            // A guest whose camera has no registered route loses its video source id before the
            // build, so the slot does not refer to a camera that delivers no frames here. This
            // changes the submission's own copy of the list.
            if (input.kind == 2 && !input.videoSourceId.empty() && !registered.contains(TrimWhitespace(input.videoSourceId)))
            {
                input.videoSourceId.clear();
            }
        }
        // Held by shared pointer because the caller may keep it through the out parameter after
        // this loop has moved on.
        auto snapshot = std::make_shared<MotionDesignerRenderSnapshot>();
        snapshot->Result = MotionResult{};
        std::wstring buildDetail;
        MotionGraphicsFrameInputs inputs;
        inputs.kind = kind_;
        inputs.session = motionSession_;
        inputs.settings = &settings;
        inputs.renderContext = &submission.context;
        inputs.runtimeContext = runtime;
        inputs.runtimeContext.frameIndex = frameIndex;
        inputs.collectionId = collectionId_;
        inputs.dataSource = dataSource_;
        inputs.onScreenInputs = &submission.inputs;
        inputs.guestInfo = &guestInfo;
        inputs.dataBindingCache = &dataBindingCache_;
        inputs.packageDocumentCache = &packageDocumentCache_;
        inputs.clock = clock_;
        SourceProviderResult built = BuildRenderSnapshotForKind(inputs, *snapshot, buildDetail);
        if (built.Failed())
        {
            return built;
        }
        if (!submission.transitions.empty())
        {
            // These entries give the resting rectangle and content of each slot. While guests
            // move, scale or fade they no longer match the drawn elements, so they are dropped for
            // the frame.
            snapshot->CameraGridSlots.clear();
            const Core::DynamicCameraGridSettings grid = ParseDynamicCameraGridSettings(settings, submission.context);
            std::uint32_t cap = grid.ParticipantCount;
            // Repeats the limit used for the assignment. Playback needs a cap of at least 1, so a
            // result of 0 skips it.
            if (!submission.context.sceneItemId.empty() && submission.context.spotlightRouteSecondText.empty())
            {
                cap = std::min(cap, submission.context.gridSlotCount);
            }
            if (cap > 0)
            {
                std::optional<MotionTemplatePackageRecord> package;
                MotionTemplateDocumentSnapshot document;
                bool hasDocument = false;
                if (!TrimWhitespace(guestInfo.TemplateId).empty() || !TrimWhitespace(guestInfo.PackagePath).empty())
                {
                    package = motionSession_->ReadCatalog([&](const MotionTemplateCatalogSnapshot& catalog) {
                        return ResolveDynamicCameraGridGuestInfoPackage(catalog, guestInfo);
                    });
                    if (package)
                    {
                        const MotionResult loaded =
                            ResolveMotionTemplatePackageDocument(*package, &packageDocumentCache_, document);
                        // A failed document load is an error just for a local graphic. With a
                        // shared one the transition is still played, without a guest info
                        // document.
                        if (loaded.Failed() && LocalInfoGraphics(settings))
                        {
                            return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                                               L"native.MotionGraphicsSourceProviders.650d5874b335");
                        }
                        hasDocument = !loaded.Failed();
                    }
                }
                DynamicCameraGridSlotInputs slotInputs;
                slotInputs.grid = &grid;
                slotInputs.guestInfo = &guestInfo;
                // The slot inputs hold plain pointers to the locals of this block, so they are
                // valid only until the playback call below has returned.
                slotInputs.guestInfoPackage = hasDocument ? &*package : nullptr;
                slotInputs.guestInfoDocument = hasDocument ? &document : nullptr;
                if (hasDocument)
                {
                    const std::uint32_t width = document.AuthoringRenderSettings.OutputWidth;
                    const std::uint32_t height = document.AuthoringRenderSettings.OutputHeight;
                    slotInputs.documentWidth = width == 0 ? 1920 : width;
                    slotInputs.documentHeight = height == 0 ? 1080 : height;
                }
                slotInputs.runtimeContext = &inputs.runtimeContext;
                slotInputs.renderContext = &submission.context;
                SourceProviderResult played =
                    ApplyDynamicCameraGridGuestTransitions(*snapshot, submission.transitions, slotInputs, cap, clock_());
                if (played.Failed())
                {
                    return played;
                }
            }
        }
        // The shared pointer is copied under the lock and used after it, so the sink stays alive
        // during rendering even if the map is cleared meanwhile.
        std::shared_ptr<Runtime::Av::IRuntimeVideoSink> sink;
        {
            std::lock_guard lock(layoutOutputSinkMutex_);
            if (const auto found = layoutOutputSinks_.find(submission.frameId); found != layoutOutputSinks_.end())
            {
                sink = found->second;
            }
        }
        // Covers both an entry that is gone from the map and one that holds a null sink.
        if (!sink)
        {
            return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_FAILED,
                                               L"native.MotionGraphicsSourceProviders.4a4256d7dc79");
        }
        std::wstring renderDetail;
        SourceProviderResult rendered = frameRenderer_->RenderAndSubmitMotionGraphicsFrame(
            submission.frameId, sourceId_, submission.context.layoutId, *snapshot, *sink, frameIndex,
            frameDurationNanoseconds, renderDetail);
        if (rendered.Failed())
        {
            return rendered;
        }
        // Single-guest layouts are rendered but report nothing back. The first other layout
        // supplies the snapshot if the caller passed none, while the detail comes from the last
        // layout that has one, with the render text preferred to the build text.
        if (submission.context.spotlightRouteSecondText.empty())
        {
            if (!out)
            {
                out = snapshot;
            }
            if (!renderDetail.empty())
            {
                detail = renderDetail;
            }
            else if (!buildDetail.empty())
            {
                detail = buildDetail;
            }
        }
    }
    return OkProviderResult();
}

} // namespace Orvex::Native::Motion::Sources
