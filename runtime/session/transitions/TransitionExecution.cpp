// Program transitions taken to air: resolution, the three halves started in a fixed
// order (audio graph, core, renderer) with a stinger's clips, and the rollback of every
// half started when a later one fails.

#include "runtime/session/ApplicationSession.h"

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/media/stingers/StingerDurations.h"
#include "runtime/media/stingers/StingerVideoClips.h"
#include "runtime/session/ActiveLayoutFrameRate.h"
#include "runtime/session/ApplicationSessionDisplaysSceneEdit.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/RenderStateRefresh.h"
#include "runtime/session/RenderStateVisibilityTransitions.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/sound/SoundEffectsSession.h"
#include "runtime/session/transitions/TransitionAudio.h"
#include "runtime/session/transitions/TransitionResolution.h"
#include "runtime/session/transitions/TransitionRun.h"
#include "runtime/session/transitions/VisibilityStingerClips.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace Orvex::Native::Runtime
{
namespace
{

// The kinds with paths of their own: a cut is over once the core has started it, while a stinger
// and a browser page bring their own media and are not turned into a cut when they have no frames.
constexpr std::int32_t kCut = 1;
constexpr std::int32_t kStinger = 6;
constexpr std::int32_t kBrowser = 10;

// The result points into the snapshot, so the caller must keep the snapshot alive while using it.
// Null means no layout is active; with several active, the first wins.
const Core::LayoutRecord* ActiveLayout(const Core::DomainSnapshot& snapshot)
{
    const auto found = std::find_if(snapshot.layouts.begin(), snapshot.layouts.end(),
                                    [](const Core::LayoutRecord& layout) { return layout.is_active; });
    return found == snapshot.layouts.end() ? nullptr : &*found;
}

// Borrows from the snapshot in the same way as ActiveLayout, with null when no collection is
// active.
const Core::CollectionRecord* ActiveCollection(const Core::DomainSnapshot& snapshot)
{
    const auto found = std::find_if(snapshot.collections.begin(), snapshot.collections.end(),
                                    [](const Core::CollectionRecord& collection) { return collection.is_active; });
    return found == snapshot.collections.end() ? nullptr : &*found;
}

// Lets an absent transition id reach the resolver as null instead of an empty string. The pointer
// belongs to the text passed in and must not outlive it.
const wchar_t* OptionalText(const std::wstring& text) noexcept
{
    return text.empty() ? nullptr : text.c_str();
}

// Clears the audio graph's transition input roles when the transition was not left
// running.
class TransitionRolesGuard
{
public:
    explicit TransitionRolesGuard(Audio::AudioGraphSession& audio) noexcept : audio_(audio) {}
    // Covers each exit after the guard is built, including early failure returns and exceptions.
    // Only the paths that leave a transition running call LeftRunning first.
    ~TransitionRolesGuard()
    {
        if (running_)
        {
            return;
        }
        // An exception escaping a destructor would end the process, so whatever the audio graph
        // throws stops here.
        try
        {
            audio_.ClearTransitionInputRoles();
        }
        catch (...)
        {
            // Nothing to report: the roles only matter while a transition runs.
        }
    }
    TransitionRolesGuard(const TransitionRolesGuard&) = delete;
    TransitionRolesGuard& operator=(const TransitionRolesGuard&) = delete;
    void LeftRunning() noexcept { running_ = true; }

private:
    Audio::AudioGraphSession& audio_;
    bool running_ = false;
};

} // namespace

// Turns a request for the current preview scene into a resolved command and hands it to
// ExecuteResolvedTransition. The T-bar calls it with manual set, and StartTriggerTransition with a
// scope of its own. Sessions are checked first, so a missing one fails before anything is
// resolved.
RuntimeResult ApplicationSession::StartTransition(std::int32_t kind, std::uint32_t durationMilliseconds, bool manual,
                                                  double position, const std::wstring& transitionId,
                                                  bool explicitTransition, const std::wstring& scope)
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Transition service is unavailable.");
    }
    if (GraphicsSession() == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Transition display service is unavailable.");
    }
    if (AudioGraph() == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Transition audio service is unavailable.");
    }
    const std::shared_ptr<const Core::DomainSnapshot> state = core->AcquireDomainState();
    const Core::DomainSnapshot none;
    // A null state is replaced by an empty snapshot, so the lookups below find nothing instead of
    // reading through null. The shared pointer keeps the records alive for the whole call.
    const Core::DomainSnapshot& snapshot = state ? *state : none;

    ResolvedTransitionCommand command;
    command.scope = scope;
    // A caller's scope is kept; otherwise the active layout names it, so a layout with id A gives
    // workspace:A. With no active layout it stays empty, and later no sound is prepared for it.
    if (command.scope.empty())
    {
        if (const Core::LayoutRecord* layout = ActiveLayout(snapshot); layout != nullptr)
        {
            command.scope = L"workspace:" + layout->id;
        }
    }
    std::optional<std::uint32_t> durationOverride;
    // A duration of 0 from an ordinary request means that none was given, so no override is
    // passed. From a manual or explicit request, 0 is a real value and does override.
    if (manual || explicitTransition || durationMilliseconds != 0)
    {
        durationOverride = durationMilliseconds;
    }
    if (RuntimeResult resolved = ResolveTransitionCommand(snapshot, kind, durationMilliseconds,
                                                          OptionalText(transitionId), command, durationOverride);
        resolved.Failed())
    {
        return resolved;
    }
    // Manual and explicit requests keep the caller's transition and position. Others take the
    // target scene's own transition into account, and the position is then set from the kind the
    // command holds after that step, so a cut begins at 1.0 and the rest at 0.0.
    if (!manual && !explicitTransition)
    {
        if (RuntimeResult target = ApplyTargetSceneTransition(snapshot, command); target.Failed())
        {
            return target;
        }
        position = command.kind == kCut ? 1.0 : 0.0;
    }
    // The empty scene id tells the execution to leave the preview scene as it is.
    return ExecuteResolvedTransition(std::move(command), manual, position, {});
}

// Runs in stages: refuse or replace a running transition, gather all that may fail (endpoints,
// settings, clips, page), start audio, core and renderer, then leave the transition to the worker
// or the T-bar, or finish it at once. Preparing before starting means most failures need only the
// media undone; once a half has started, the rollback takes over.
RuntimeResult ApplicationSession::ExecuteResolvedTransition(ResolvedTransitionCommand command, bool manual,
                                                            double position, const std::wstring& previewSceneId)
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Transition service is unavailable.");
    }
    Graphics::GraphicsSession* graphics = GraphicsSession();
    if (graphics == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Transition display service is unavailable.");
    }
    Audio::AudioGraphSession* audio = AudioGraph();
    if (audio == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Transition audio service is unavailable.");
    }

    // A request never interrupts a transition the viewer sees moving.
    if (const Core::StudioTransitionSnapshot studio = core->StudioTransitionState(); studio.enabled && studio.active)
    {
        // The renderer's progress is used because it tells what is on screen. Both bounds are
        // exclusive: at 0.4 the request answers success and starts nothing, while at exactly 0.0
        // or 1.0 it goes on to replace the old transition.
        const double progress = graphics->TransitionSnapshot().progress;
        if (progress > 0.0 && progress < 1.0)
        {
            return RuntimeOk();
        }
    }
    // The sound is prepared before any half is touched, so a failure here can simply return.
    // Without a sound for the scope, or without a player, the transition goes on in silence.
    if (!command.scope.empty() && HasTransitionSound(command.scope))
    {
        if (const std::shared_ptr<SoundEffects::Session> player = AcquireSoundEffects(); player)
        {
            if (RuntimeResult prepared = player->PrepareTransition(command.scope); prepared.Failed())
            {
                return prepared;
            }
        }
    }

    // A preview's page worker must not stop the page this transition plays.
    StopBrowserTransitionPreviewWorker();
    // The ticket decides between racing requests: the later one wins, the earlier one
    // answers success without starting.
    const std::uint64_t ticket = PrepareTransitionCompletionWorker();
    if (!TransitionCompletionIsCurrent(ticket))
    {
        return RuntimeOk();
    }
    // A transition still active in the core is finished, not cancelled, so its target scene is on
    // air before the new endpoints are read.
    if (RuntimeResult replaced = CompleteActiveTransitionForReplacement(); replaced.Failed())
    {
        return replaced;
    }
    // Finishing the old transition takes time in which a newer request may have taken the ticket,
    // hence the second check.
    if (!TransitionCompletionIsCurrent(ticket))
    {
        return RuntimeOk();
    }

    // Built only now, so that the returns above leave the roles of a transition belonging to
    // another request alone.
    TransitionRolesGuard roles(*audio);
    if (!previewSceneId.empty())
    {
        // Has to happen before the snapshot below is acquired, because the endpoints are resolved
        // from that snapshot. TransitionToScene restores the former scenes if a later step fails.
        if (RuntimeResult preview = CoreResultToRuntimeStatus(core->SetPreviewScene(previewSceneId)); preview.Failed())
        {
            return preview;
        }
    }

    // Declared outside the try block because the start stage and the rollback below both use what
    // is prepared here.
    std::wstring programSceneId;
    std::wstring targetSceneId;
    std::uint64_t frameCount = 0;
    // The halfway point is the default; a browser page or a stinger replaces it with its own
    // switch point.
    double audioSwitchPoint = 0.5;
    std::shared_ptr<const Graphics::GraphicsStingerVideoClip> stingerVideo;
    double stingerSwitchPoint = 0.5;
    std::shared_ptr<const Media::StingerAudioClip> stingerAudio;
    std::map<std::wstring, Audio::AudioTransitionInputRole> inputRoles;
    bool stingerInputRegistered = false;
    Graphics::GraphicsBrowserTransitionSettings browserPage;
    std::uint64_t browserToken = 0;
    try
    {
        const std::shared_ptr<const Core::DomainSnapshot> state = core->AcquireDomainState();
        const Core::DomainSnapshot none;
        const Core::DomainSnapshot& snapshot = state ? *state : none;
        if (RuntimeResult endpoints = ResolveStudioTransitionEndpoints(snapshot, programSceneId, targetSceneId);
            endpoints.Failed())
        {
            return endpoints;
        }
        bool useFadeIn = false;
        bool useFadeOut = false;
        if (RuntimeResult read = ReadCoreBooleanSetting(*core, L"audio.mixer.useFadeIn", useFadeIn); read.Failed())
        {
            return read;
        }
        if (RuntimeResult read = ReadCoreBooleanSetting(*core, L"audio.mixer.useFadeOut", useFadeOut); read.Failed())
        {
            return read;
        }
        // Needs both scene ids and both mixer settings, which is why the settings are read first.
        // The map is moved into the audio graph at the start and must not be used after that.
        inputRoles = BuildTransitionAudioInputRoles(snapshot, programSceneId, targetSceneId, useFadeIn, useFadeOut);

        std::uint32_t numerator = 0;
        std::uint32_t denominator = 0;
        if (RuntimeResult rate = ResolveActiveLayoutGraphicsFrameRate(snapshot, numerator, denominator); rate.Failed())
        {
            return rate;
        }
        // The renderer is given the layout's rate before its snapshot is taken, since the frame
        // counts below use the rate it reports back and not the one requested.
        graphics->UpdateFrameRate(numerator, denominator);
        const Graphics::GraphicsSessionSnapshot rendered = graphics->Snapshot();
        frameCount = StingerRenderFrameCount(command.durationMilliseconds, rendered.frameRateNumerator,
                                             rendered.frameRateDenominator);

        if (command.kind == kBrowser)
        {
            // On success a token other than 0 marks the page as held by this request, and the
            // cleanup paths use it to stop that page and no other.
            if (RuntimeResult prepared = PrepareBrowserTransitionRuntime(command, snapshot, browserPage, true, false,
                                                                         browserToken, 0, 0, L"");
                prepared.Failed())
            {
                return prepared;
            }
            // The sound changes over at the same fraction at which the page switches scenes.
            audioSwitchPoint = browserPage.switchFraction;
        }
        if (command.kind == kStinger)
        {
            Media::StingerPreviewClipRequest request =
                MakeStingerClipRequest(command, graphics->AcquireNativeGpuContext());
            std::uint32_t fixedDuration = 0;
            // A stinger lasts as long as its media, so the probed length replaces the duration in
            // both the command and the clip request, and the frame count worked out above is
            // computed anew. It must come before the clips are built, as they are sized from it.
            if (RuntimeResult probed =
                    StingerMediaStatus(Media::ProbeStingerFixedDurationMilliseconds(request, fixedDuration));
                probed.Failed())
            {
                return probed;
            }
            command.durationMilliseconds = fixedDuration;
            request.durationMilliseconds = fixedDuration;
            frameCount =
                StingerRenderFrameCount(fixedDuration, rendered.frameRateNumerator, rendered.frameRateDenominator);
            if (RuntimeResult built =
                    StingerMediaStatus(Media::BuildStingerVideoClip(request, frameCount + 1, stingerVideo));
                built.Failed())
            {
                return built;
            }
            // A clip pointer left null counts as 0 frames here, so the switch point is still
            // resolved without reading through it.
            stingerSwitchPoint = Media::ResolveStingerPreviewSwitchPoint(
                request, stingerVideo ? stingerVideo->EstimatedFrameCount() : 0);
            // Sound and picture share one switch point, so the program audio changes over when the
            // stinger covers the scene change.
            audioSwitchPoint = stingerSwitchPoint;
            const Audio::AudioGraphSnapshot graph = audio->Snapshot();
            // The limit on audio blocks comes from the graph's own sample rate and quantum, so it
            // matches the format the clip is built in.
            const std::uint32_t blockLimit =
                StingerAudioBlockLimit(graph.format.sampleRate, fixedDuration, graph.config.quantumFrames);
            if (RuntimeResult sound =
                    StingerMediaStatus(Media::BuildStingerAudioClip(request, graph.format, blockLimit, stingerAudio));
                sound.Failed())
            {
                return sound;
            }
            // A stinger without sound succeeds with a null clip; it then runs with no input
            // registered and nothing to submit later.
            if (stingerAudio)
            {
                if (RuntimeResult registered =
                        RegisterStingerTransitionAudioInput(*audio, *stingerAudio, command.stingerAudioMonitoring);
                    registered.Failed())
                {
                    return registered;
                }
                // Set only after registration has succeeded, so the cleanup paths remove the input
                // only if this request added it.
                stingerInputRegistered = true;
            }
        }
        // With no frames to render there is nothing to blend, so an automatic transition of an
        // ordinary kind becomes a cut at its end position. A manual one is kept, as the bar and
        // not time drives it.
        if (!manual && frameCount == 0 && command.kind != kStinger && command.kind != kBrowser)
        {
            command.kind = kCut;
            position = 1.0;
        }
    }
    catch (const Graphics::GraphicsException& failure)
    {
        // No half has started yet, so only the stinger input and the browser page are undone here;
        // the rollback below is not needed at this stage.
        if (stingerInputRegistered)
        {
            RemoveStingerTransitionAudioInput(*audio);
        }
        if (browserToken != 0)
        {
            StopBrowserTransitionRuntime(true, browserToken, L"");
        }
        return GraphicsExceptionToRuntimeStatus(failure);
    }
    catch (const Audio::AudioException& failure)
    {
        if (stingerInputRegistered)
        {
            RemoveStingerTransitionAudioInput(*audio);
        }
        if (browserToken != 0)
        {
            StopBrowserTransitionRuntime(true, browserToken, L"");
        }
        return TransitionAudioFailureStatus(failure);
    }

    bool audioStarted = false;
    bool coreStarted = false;
    bool graphicsStarted = false;
    // Undoes just what the flags say was started. It captures by reference, so it sees the flags
    // and the command as they are when it is called, including a kind changed to a cut above.
    const auto rollback = [&]
    {
        if (coreStarted)
        {
            // A cut has already changed the program inside the core's start, leaving no transition
            // to cancel, so the scenes are put back instead. If A was on air and B was the target,
            // B returns to the preview and A to the program.
            if (command.kind == kCut)
            {
                if (!programSceneId.empty() && !targetSceneId.empty())
                {
                    (void)core->SetPreviewProgramScenes(targetSceneId, programSceneId);
                }
            }
            else
            {
                (void)core->CancelStudioTransition();
            }
        }
        if (browserToken != 0)
        {
            StopBrowserTransitionRuntime(true, browserToken, L"");
        }
        if (stingerInputRegistered)
        {
            RemoveStingerTransitionAudioInput(*audio);
        }
        if (graphicsStarted)
        {
            // Swallowed so that the audio graph below is still cancelled and the first failure
            // stays the one reported.
            try
            {
                graphics->CancelTransition();
            }
            catch (...)
            {
                // The renderer's own failure is what the caller hears about.
            }
        }
        if (audioStarted)
        {
            try
            {
                audio->CancelTransition();
            }
            catch (...)
            {
                // As above.
            }
            RemoveStingerTransitionAudioInput(*audio);
        }
    };

    try
    {
        const std::int32_t kind = NormalizeTransitionKind(command.kind);
        // Built after the preparation, because the stinger's probed length or the change to a cut
        // may have altered the command and frame count.
        Graphics::GraphicsTransitionStart start = MakeGraphicsTransitionStart(command, frameCount, manual, position);
        start.stingerClip = stingerVideo;
        start.stingerPoint = stingerSwitchPoint;
        start.browser = browserPage;

        // The audio graph starts first, so a refusal here leaves the core and the picture
        // untouched. The fade flag comes from the page's fade style for a browser transition and
        // from the stinger's setting for the others.
        audio->StartTransition(static_cast<Audio::AudioTransitionKind>(AudioTransitionKindOf(kind)), manual, position,
                               audioSwitchPoint,
                               command.kind == kBrowser ? command.browser.audio_fade_style == 1
                                                        : command.stingerFadeAudio,
                               std::move(inputRoles));
        // Each flag is set only after its half's start has returned, so a start that fails or
        // throws is not cancelled by the rollback.
        audioStarted = true;

        if (RuntimeResult started = CoreResultToRuntimeStatus(core->StartStudioTransition(
                static_cast<Core::StudioTransitionKind>(kind), command.durationMilliseconds, manual, position));
            started.Failed())
        {
            rollback();
            return started;
        }
        coreStarted = true;

        // The refresh carries the start description to the renderer, so the new scene state and
        // the transition go in together. It runs after the core has started because it has to show
        // the core's new state.
        if (RuntimeResult refreshed = RefreshGraphicsSceneRenderState(&start, nullptr, false); refreshed.Failed())
        {
            rollback();
            return refreshed;
        }
        graphicsStarted = true;

        // Submitted last, when all three halves are running, so the stinger's sound is not queued
        // for a transition that fails to start.
        if (stingerAudio && stingerInputRegistered)
        {
            if (RuntimeResult submitted = SubmitStingerTransitionAudioClip(*audio, *stingerAudio); submitted.Failed())
            {
                rollback();
                return submitted;
            }
        }
    }
    catch (const Graphics::GraphicsException& failure)
    {
        rollback();
        return GraphicsExceptionToRuntimeStatus(failure);
    }
    catch (const Audio::AudioException& failure)
    {
        rollback();
        return TransitionAudioFailureStatus(failure);
    }
    catch (const std::exception&)
    {
        rollback();
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.382b715f0e64"));
    }

    // A sound that does not play never holds the pictures back; the mixer refuses a
    // sound it cannot play by throwing, and the halves started above must go on.
    try
    {
        if (RuntimeResult sound = PlayTransitionSound(command.scope, {}); sound.Failed())
        {
            RecordTransitionRuntimeFailure(L"Transition sound", sound);
        }
    }
    catch (const Audio::AudioException& failure)
    {
        RecordTransitionRuntimeFailure(L"Transition sound", TransitionAudioFailureStatus(failure));
    }

    // LeftRunning is not called on this path, so the guard clears the input roles on return.
    if (command.kind == kCut)
    {
        // The core completed the cut inside its start.
        RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0);
        return RuntimeOk();
    }
    // No worker is launched: ReleaseTransitionTBar or CancelTransitionTBar ends a manual
    // transition, however long it is held.
    if (manual)
    {
        roles.LeftRunning();
        return RuntimeOk();
    }
    if (frameCount > 0)
    {
        const Graphics::GraphicsTransitionSnapshot running = graphics->TransitionSnapshot();
        roles.LeftRunning();
        // The worker gets the renderer's end frame and a time limit one second longer than the
        // transition: a start at frame 200 with 30 frames gives 230, and 500 ms gives 1500 ms. The
        // ticket ties it to this request.
        LaunchTransitionCompletionWorker(ticket, running.startFrame + running.durationFrames,
                                         command.durationMilliseconds + 1000u);
        return RuntimeOk();
    }

    // A stinger or page without length: completed at once.
    try
    {
        // The order matters: picture and sound are finished and the stinger and page let go before
        // the core commits. If one of them throws, the core's transition is cancelled so that it
        // does not stay active.
        graphics->CompleteTransition();
        audio->CompleteTransition(false);
        RemoveStingerTransitionAudioInput(*audio);
        StopBrowserTransitionRuntime(false, 0, L"");
    }
    catch (const Graphics::GraphicsException& failure)
    {
        (void)core->CancelStudioTransition();
        return GraphicsExceptionToRuntimeStatus(failure);
    }
    catch (const Audio::AudioException& failure)
    {
        (void)core->CancelStudioTransition();
        return TransitionAudioFailureStatus(failure);
    }
    if (RuntimeResult completed = CompleteCoreOperation(core->CompleteStudioTransition()); completed.Failed())
    {
        (void)core->CancelStudioTransition();
        return completed;
    }
    return RuntimeOk();
}

// Finishes whatever transition the core has active so a new one can start. A renderer or audio
// failure is remembered instead of returned at once, so the remaining halves and the core are
// still completed. With no core or no active transition it succeeds without doing anything.
RuntimeResult ApplicationSession::CompleteActiveTransitionForReplacement()
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr || !core->StudioTransitionState().active)
    {
        return RuntimeOk();
    }
    StopBrowserTransitionRuntime(false, 0, L"");
    std::optional<RuntimeResult> remembered;
    if (Graphics::GraphicsSession* graphics = GraphicsSession(); graphics != nullptr)
    {
        try
        {
            graphics->CompleteTransition();
        }
        catch (const Graphics::GraphicsException& failure)
        {
            // Only a status that counts as failed is kept; an exception that maps to a success
            // does not stop the replacement.
            if (RuntimeResult status = GraphicsExceptionToRuntimeStatus(failure); status.Failed())
            {
                remembered = std::move(status);
            }
        }
    }
    if (Audio::AudioGraphSession* audio = AudioGraph(); audio != nullptr)
    {
        try
        {
            audio->CompleteTransition(true);
            RemoveStingerTransitionAudioInput(*audio);
        }
        catch (const Audio::AudioException& failure)
        {
            // The renderer's failure came first and is kept; the audio failure is reported only if
            // there was none.
            if (!remembered)
            {
                remembered = TransitionAudioFailureStatus(failure);
            }
        }
    }
    // A core failure outranks a remembered one and is returned in its place.
    if (RuntimeResult completed = CompleteCoreOperation(core->CompleteStudioTransition()); completed.Failed())
    {
        return completed;
    }
    return remembered ? *remembered : RuntimeOk();
}

// Takes a named scene to program in one step. It resolves the transition against a copy of the
// state in which that scene is already the preview, then has ExecuteResolvedTransition set the
// real preview and run it. If that fails, the former preview and program scenes are put back.
RuntimeResult ApplicationSession::TransitionToScene(const std::wstring& sceneReference, std::int32_t kind,
                                                    std::uint32_t durationMilliseconds,
                                                    const std::wstring& transitionId, const std::wstring& scope,
                                                    bool explicitTransition)
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Scene transition service is unavailable.");
    }
    if (GraphicsSession() == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Scene transition display service is unavailable.");
    }
    if (AudioGraph() == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Scene transition audio service is unavailable.");
    }
    const std::shared_ptr<const Core::DomainSnapshot> state = core->AcquireDomainState();
    const Core::DomainSnapshot none;
    const Core::DomainSnapshot& snapshot = state ? *state : none;
    const Core::LayoutRecord* layout = ActiveLayout(snapshot);
    if (layout == nullptr)
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.dd10f70a3e68a7b9"));
    }
    const Core::CollectionRecord* collection = ActiveCollection(snapshot);
    // An active collection that belongs to another layout is refused, as the scene below is looked
    // up within the active layout.
    if (collection == nullptr || collection->id != layout->collection_id)
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.d5b09013c69cceca"));
    }
    const Core::SceneRecord* scene = FindSceneByIdOrNameInLayout(snapshot, layout->id, sceneReference);
    if (scene == nullptr)
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.14b930f9c811e856"));
    }
    const std::wstring sceneId = scene->id;
    // Kept from before the execution, which changes the preview scene; both ids are needed to
    // restore the scenes if it fails.
    const std::wstring previousPreview = collection->preview_scene_id;
    const std::wstring previousProgram = collection->program_scene_id;

    // The request resolves as if the scene already were the preview scene.
    Core::DomainSnapshot target = snapshot;
    // The copy has its own records, so the collection is found again by id; the pointer obtained
    // above still refers to the original, which is const.
    const auto copied =
        std::find_if(target.collections.begin(), target.collections.end(),
                     [&](const Core::CollectionRecord& candidate) { return candidate.id == collection->id; });
    if (copied == target.collections.end())
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.ApplicationSession.9ca8a2be191c"));
    }
    // Changes the copy only. The core's preview scene stays as it was until the execution sets it,
    // so a request that does not resolve leaves no trace.
    copied->preview_scene_id = sceneId;

    ResolvedTransitionCommand command;
    command.scope = scope;
    std::optional<std::uint32_t> durationOverride;
    // A duration of 0 overrides only for an explicit request; otherwise it leaves the length to
    // the resolved transition.
    if (explicitTransition || durationMilliseconds != 0)
    {
        durationOverride = durationMilliseconds;
    }
    RuntimeResult resolved = ResolveTransitionCommand(target, kind, durationMilliseconds, OptionalText(transitionId),
                                                      command, durationOverride);
    // An explicit request keeps the transition the caller chose, so the target scene's own
    // settings are not applied to it.
    if (resolved.Succeeded() && !explicitTransition)
    {
        resolved = ApplyTargetSceneTransition(target, command);
    }
    if (resolved.Failed())
    {
        return resolved;
    }
    // Filled in after resolving, so the resolver sees the caller's scope as given. A scene with id
    // B gets scene:B, which selects the sound prepared and played for it.
    if (command.scope.empty())
    {
        command.scope = L"scene:" + sceneId;
    }
    // Read from the resolved kind and not from the parameter, since resolving may have settled on
    // another one.
    const double position = command.kind == kCut ? 1.0 : 0.0;
    RuntimeResult executed = ExecuteResolvedTransition(std::move(command), false, position, sceneId);
    if (executed.Failed())
    {
        (void)core->SetPreviewProgramScenes(previousPreview, previousProgram);
        (void)RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    }
    // Raised on failure as well, because the preview may have been changed and then put back by
    // then.
    RaiseEvent(HostEvents::CommittedStateChanged, nullptr, 0);
    return executed;
}

// Runs a transition asked for by an automation trigger. It first confirms that the action still
// exists and is enabled, prepares the optional content cue, and then starts the transition; the
// cue is fired or cancelled according to the result.
RuntimeResult ApplicationSession::StartTriggerTransition(std::int32_t kind, std::uint32_t durationMilliseconds,
                                                         bool explicitTransition, const std::wstring& transitionId,
                                                         const std::wstring& collectionId, const std::wstring& actionId,
                                                         const std::wstring& contentCueId)
{
    // Held to the end of the call, so trigger transitions run their check, cue and start one at a
    // time.
    std::lock_guard operation(triggerTransitionMutex);
    Core::CoreSession* core = CoreSession();
    const std::shared_ptr<const Core::DomainSnapshot> state =
        core != nullptr ? core->AcquireDomainState() : std::shared_ptr<const Core::DomainSnapshot>{};
    const Core::DomainSnapshot none;
    const Core::DomainSnapshot& snapshot = state ? *state : none;
    const Core::CollectionRecord* collection = ActiveCollection(snapshot);
    // Without a core the snapshot is empty, so no collection is found and the request ends here. A
    // trigger from a collection that is no longer the active one is refused in the same way.
    if (collection == nullptr || collection->id != collectionId || actionId.empty())
    {
        return MakeResult(
            RuntimeCode::NotFound,
            UiMessage(L"automation.triggers.action.unavailable.ApplicationSession.StartTriggerTransition"));
    }
    // The kind must match how the transition was asked for: an action of kind 300 does not pass
    // for an explicit request, which needs 301.
    const std::uint32_t actionKind = explicitTransition ? 301u : 300u;
    const bool found =
        std::any_of(snapshot.triggers.begin(), snapshot.triggers.end(),
                    [&](const Core::TriggerRecord& trigger)
                    {
                        // Both the trigger and its action must be enabled, so an action switched
                        // on under a disabled trigger is not run.
                        return trigger.collection_id == collectionId && trigger.is_enabled &&
                               std::any_of(trigger.actions.begin(), trigger.actions.end(),
                                           [&](const Core::TriggerActionRecord& action) {
                                               return action.id == actionId &&
                                                      static_cast<std::uint32_t>(action.action_kind) == actionKind &&
                                                      action.is_enabled;
                                           });
                    });
    if (!found)
    {
        return MakeResult(
            RuntimeCode::NotFound,
            UiMessage(L"automation.triggers.action.unavailable.ApplicationSession.StartTriggerTransition2"));
    }
    // Names the action as the scope, so StartTransition does not fall back to the layout's and the
    // cue and the transition share one scope.
    const std::wstring scope = L"trigger:" + actionId;
    std::shared_ptr<SoundEffects::Session::CueSignal> cue;
    if (!contentCueId.empty())
    {
        if (const std::shared_ptr<SoundEffects::Session> player = AcquireSoundEffects(); player)
        {
            // Prepared before the start so that the cue is ready when the transition runs; if this
            // fails, no transition is started. Without a player the cue stays null and the
            // transition runs alone.
            if (RuntimeResult prepared = player->PrepareContentCue(scope, contentCueId, cue); prepared.Failed())
            {
                return prepared;
            }
        }
    }
    // The position passed here counts only for an explicit request; for others StartTransition
    // sets it again from the resolved kind.
    RuntimeResult started = StartTransition(kind, durationMilliseconds, false, kind == kCut ? 1.0 : 0.0, transitionId,
                                            explicitTransition, scope);
    if (cue)
    {
        if (started.Succeeded())
        {
            // The cue plays on the first value other than its initial one.
            cue->Observe(2);
        }
        else
        {
            // A transition that failed to start must not leave its cue waiting, so the cue is
            // cancelled and the failure is returned.
            cue->Cancel();
        }
    }
    return started;
}

} // namespace Orvex::Native::Runtime
