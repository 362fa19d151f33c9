// The studio's manual controls over the program transition: the T-bar (position,
// release, cancel) and scene activation. Each keeps the renderer, the audio graph and
// the stinger input in step with the core's studio transition; a half whose session
// is absent is skipped.

#include "runtime/session/ApplicationSession.h"

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/RenderStateRefresh.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/transitions/TransitionAudio.h"
#include "runtime/session/transitions/TransitionReleaseTimeout.h"
#include "runtime/session/transitions/TransitionResolution.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace Orvex::Native::Runtime
{
namespace
{

// Shared by the three T-bar entry points, so a missing core session gives the same failure
// whichever control was used.
RuntimeResult TBarUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"T-Bar service is unavailable.");
}

// Cancels the renderer's and the audio graph's transitions and drops the stinger
// input; a renderer or audio failure comes back as a status.
RuntimeResult CancelRunningHalves(Graphics::GraphicsSession* graphics, Audio::AudioGraphSession* audio)
{
    // The two exception types are caught apart because each maps to its own status. The renderer
    // goes first, so when both halves would fail the caller hears about the renderer. A null
    // pointer just skips that half, and two nulls give success.
    try
    {
        if (graphics != nullptr)
        {
            graphics->CancelTransition();
        }
        if (audio != nullptr)
        {
            audio->CancelTransition();
            RemoveStingerTransitionAudioInput(*audio);
        }
    }
    catch (const Graphics::GraphicsException& failure)
    {
        return GraphicsExceptionToRuntimeStatus(failure);
    }
    catch (const Audio::AudioException& failure)
    {
        return TransitionAudioFailureStatus(failure);
    }
    return RuntimeOk();
}

// Ends the transition by finishing it, where CancelRunningHalves abandons it. Each half is asked
// first whether a transition is active, so a session that came up without one is not told to
// complete anything.
RuntimeResult CompleteRunningHalves(Graphics::GraphicsSession* graphics, Audio::AudioGraphSession* audio)
{
    try
    {
        if (graphics != nullptr && graphics->TransitionSnapshot().active)
        {
            graphics->CompleteTransition();
        }
        if (audio != nullptr)
        {
            if (audio->TransitionSnapshot().active)
            {
                audio->CompleteTransition(false);
            }
            // Sits outside the active check, so the stinger input is dropped even when the audio
            // graph has no transition running.
            RemoveStingerTransitionAudioInput(*audio);
        }
    }
    catch (const Graphics::GraphicsException& failure)
    {
        return GraphicsExceptionToRuntimeStatus(failure);
    }
    catch (const Audio::AudioException& failure)
    {
        return TransitionAudioFailureStatus(failure);
    }
    return RuntimeOk();
}

} // namespace

// Serves both the first movement of the bar and each later one. If the core already holds a manual
// transition, the position is passed to all three halves; otherwise a manual transition is started
// at that position. Unlike release and cancel, this needs all three sessions present and fails
// before touching any state when one is absent.
RuntimeResult ApplicationSession::SetTransitionTBarPosition(std::int32_t kind, std::uint32_t durationMilliseconds,
                                                            double position, const std::wstring& transitionId)
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return TBarUnavailable();
    }
    Graphics::GraphicsSession* graphics = GraphicsSession();
    if (graphics == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"T-Bar display service is unavailable.");
    }
    Audio::AudioGraphSession* audio = AudioGraph();
    if (audio == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"T-Bar audio service is unavailable.");
    }
    {
        const Core::DomainSnapshot snapshot = core->DomainState();
        ResolvedTransitionCommand scratch;
        // Resolving here only checks the request: scratch is thrown away with the block, and
        // StartTransition resolves again for itself. A kind or transition id that does not resolve
        // is therefore refused even while a manual transition is already being moved.
        if (RuntimeResult resolved = ResolveTransitionCommand(
                snapshot, kind, durationMilliseconds, transitionId.empty() ? nullptr : transitionId.c_str(), scratch);
            resolved.Failed())
        {
            return resolved;
        }
    }
    const Core::StudioTransitionSnapshot studio = core->StudioTransitionState();
    if (studio.active && studio.manual)
    {
        // The core moves first and may refuse the position; the renderer and audio graph are
        // touched only once it has accepted, so a refusal leaves them where they were.
        if (RuntimeResult moved = CoreResultToRuntimeStatus(core->SetStudioTransitionTBarPosition(position));
            moved.Failed())
        {
            return moved;
        }
        // Renderer and audio failures here reach the export boundary.
        graphics->SetManualTransitionProgress(position);
        audio->SetTransitionProgress(position);
        return RuntimeOk();
    }
    // Also reached when an automatic transition is active, in which case ExecuteResolvedTransition
    // decides whether it may be replaced. The empty scope makes StartTransition fall back to the
    // active layout's scope.
    return StartTransition(kind, durationMilliseconds, true, position, transitionId, false, {});
}

// Lets go of the bar. The core decides what follows: if its transition is still active, the
// renderer and audio graph run on unattended and a completion worker finishes the job, or
// everything is completed here when the renderer has no frames left to show. If the core has
// already ended the transition, its progress tells whether the other halves are cancelled or
// completed.
RuntimeResult ApplicationSession::ReleaseTransitionTBar()
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return TBarUnavailable();
    }
    // An earlier worker has to stop before the core's state changes, or it could complete the
    // transition while this release is being handled.
    StopTransitionCompletionWorker();
    if (RuntimeResult released = CoreResultToRuntimeStatus(core->ReleaseStudioTransitionTBar()); released.Failed())
    {
        return released;
    }
    // Either half may be missing while the core runs: only those present follow it.
    Graphics::GraphicsSession* graphics = GraphicsSession();
    Audio::AudioGraphSession* audio = AudioGraph();
    // Read after the release, since the branches below depend on what the core made of it, not on
    // the state before.
    const Core::StudioTransitionSnapshot studio = core->StudioTransitionState();
    if (studio.active)
    {
        try
        {
            // A half whose transition does not run (its session came up without it)
            // has nothing to let go of.
            if (graphics != nullptr && graphics->TransitionSnapshot().active)
            {
                graphics->ReleaseManualTransition();
            }
            if (audio != nullptr && audio->TransitionSnapshot().active)
            {
                audio->ReleaseManualTransition();
                // Brings the audio to the core's progress, held within 0.0 to 1.0: a progress of
                // 1.2 is sent as 1.0 and 0.4 goes through unchanged.
                audio->SetTransitionProgress(std::clamp(studio.progress, 0.0, 1.0));
            }
        }
        catch (const Graphics::GraphicsException& failure)
        {
            return GraphicsExceptionToRuntimeStatus(failure);
        }
        catch (const Audio::AudioException& failure)
        {
            return TransitionAudioFailureStatus(failure);
        }
        // If the scene cannot be refreshed, the transition is abandoned in all the halves and the
        // refresh failure is returned; the results of the cancels are ignored so they cannot hide
        // it.
        if (RuntimeResult refreshed = RefreshGraphicsSceneRenderState(nullptr, nullptr, false); refreshed.Failed())
        {
            (void)CancelRunningHalves(graphics, audio);
            (void)core->CancelStudioTransition();
            return refreshed;
        }
        if (graphics != nullptr)
        {
            const Graphics::GraphicsTransitionSnapshot running = graphics->TransitionSnapshot();
            // The length counts as at least one frame: a start at frame 100 with 0 duration frames
            // gives target 101, and with 30 frames gives 130.
            const std::uint64_t target = running.startFrame + std::max<std::uint64_t>(running.durationFrames, 1);
            if (running.active && graphics->RenderedFrames() < target)
            {
                const std::uint32_t timeout =
                    ReleasedTransitionTimeoutMilliseconds(studio.progress, studio.activeDurationMilliseconds);
                // The worker takes over completion from here, so this returns with the transition
                // still running and the input roles still set. The timeout is worked out from the
                // core's progress and active duration.
                LaunchTransitionCompletionWorker(PrepareTransitionCompletionWorker(), target, timeout);
                return RuntimeOk();
            }
        }
        // Reached when the renderer is absent, has no active transition or has already rendered
        // the target frame. No worker is needed, so the halves are completed now and the core
        // last.
        if (RuntimeResult completed = CompleteRunningHalves(graphics, audio); completed.Failed())
        {
            return completed;
        }
        if (RuntimeResult completed = CoreResultToRuntimeStatus(core->CompleteStudioTransition()); completed.Failed())
        {
            (void)core->CancelStudioTransition();
            return completed;
        }
    }
    else if (studio.progress < 1.0)
    {
        // The core ended the transition short of the end, for example at progress 0.3, so the
        // program did not change and the halves must drop theirs too. At 1.0 or above the branch
        // below completes them instead.
        if (RuntimeResult cancelled = CancelRunningHalves(graphics, audio); cancelled.Failed())
        {
            return cancelled;
        }
    }
    else if (RuntimeResult completed = CompleteRunningHalves(graphics, audio); completed.Failed())
    {
        return completed;
    }
    // The core has already done its own work above, so a plain success is passed in to run the
    // steps that follow a core operation.
    RuntimeResult refreshed = CompleteCoreOperation(Core::CoreOk());
    // The roles are cleared only once the core reports no active transition; they are still needed
    // if another one is running by now.
    if (refreshed.Succeeded() && !core->StudioTransitionState().active && audio != nullptr)
    {
        try
        {
            audio->ClearTransitionInputRoles();
        }
        catch (const Audio::AudioException& failure)
        {
            return TransitionAudioFailureStatus(failure);
        }
    }
    return refreshed;
}

RuntimeResult ApplicationSession::CancelTransitionTBar()
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return TBarUnavailable();
    }
    // As in the release, the worker is stopped before the core is touched, so it cannot complete
    // what is being cancelled.
    StopTransitionCompletionWorker();
    // The core goes first: if it refuses the cancel, the renderer and audio graph keep running in
    // step with it.
    if (RuntimeResult cancelled = CoreResultToRuntimeStatus(core->CancelStudioTransitionTBar()); cancelled.Failed())
    {
        return cancelled;
    }
    if (RuntimeResult cancelled = CancelRunningHalves(GraphicsSession(), AudioGraph()); cancelled.Failed())
    {
        return cancelled;
    }
    return CompleteCoreOperation(Core::CoreOk());
}

// Chooses between putting a scene on air and only making it the preview scene. The choice rests on
// the activation kind, the studio state and one workspace setting; a kind outside 1 to 4 is
// refused before any setting is read.
RuntimeResult ApplicationSession::ActivateCoreScene(const std::wstring& sceneReference, std::int32_t activationKind,
                                                    std::int32_t kind, std::uint32_t durationMilliseconds,
                                                    const std::wstring& transitionId)
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
    }
    if (activationKind < 1 || activationKind > 4)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.6f5ddf20e0908411"));
    }
    const Core::StudioTransitionSnapshot studio = core->StudioTransitionState();
    bool doubleChoiceTransitions = false;
    if (RuntimeResult read =
            ReadCoreBooleanSetting(*core, L"workspace.transitionToSceneWhenDoubleClicked", doubleChoiceTransitions);
        read.Failed())
    {
        return read;
    }
    // Kinds 3 and 4 go to program regardless of the settings, as does any valid kind when studio
    // mode is off. With studio mode on, kind 1 needs automatic transition and kind 2 needs the
    // double-click setting: kind 2 with that setting off only changes the preview.
    const bool toProgram = (activationKind == 1 && studio.autoTransitionEnabled) || activationKind == 3 ||
                           activationKind == 4 || !studio.enabled || (activationKind == 2 && doubleChoiceTransitions);
    if (toProgram)
    {
        // Transition kind 1 is a cut, so its duration is sent as 0 whatever the caller gave.
        // Activation kind 3 marks the transition as explicit, which keeps the target scene's own
        // transition from being applied.
        return TransitionToScene(sceneReference, kind, kind == 1 ? 0u : durationMilliseconds, transitionId, {},
                                 activationKind == 3);
    }
    return CompleteCoreOperation(core->SetPreviewScene(sceneReference));
}

} // namespace Orvex::Native::Runtime
