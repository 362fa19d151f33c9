/*
 * Switches studio mode on and off, changes its options and selects the preview and program scenes.
 * The Core holds the studio state; the session adds the work around it, such as ending a running
 * transition before the mode goes off, or undoing options the rest of the session couldn't take
 * up. With studio mode off, choosing a preview scene becomes a direct cut.
 */
#include "runtime/session/ApplicationSession.h"

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/RenderStateRefresh.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/transitions/TransitionAudio.h"

#include <exception>

namespace Orvex::Native::Runtime
{
namespace
{

RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

} // namespace

RuntimeResult ApplicationSession::EnableStudioMode()
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CompleteCoreOperation(core->EnableStudioMode());
}

RuntimeResult ApplicationSession::DisableStudioMode()
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // Any running transition ends first, in every half whose session runs; studio
    // mode can be on with the core alone.
    StopTransitionCompletionWorker();
    StopBrowserTransitionPreviewWorker();
    // A failure in here returns before the Core is called, so studio mode stays on although both
    // workers have already been stopped.
    try
    {
        if (Graphics::GraphicsSession* graphics = GraphicsSession(); graphics != nullptr)
        {
            graphics->CancelTransition();
        }
        if (Audio::AudioGraphSession* audio = AudioGraph(); audio != nullptr)
        {
            audio->CancelTransition();
            // The stinger's sound has an input of its own, removed separately once the audio
            // transition is cancelled.
            RemoveStingerTransitionAudioInput(*audio);
        }
    }
    catch (const Graphics::GraphicsException& exception)
    {
        return GraphicsExceptionToRuntimeStatus(exception);
    }
    catch (const Audio::AudioException& exception)
    {
        return TransitionAudioFailureStatus(exception);
    }
    catch (const std::exception&)
    {
        return MakeResult(RuntimeCode::Failed, L"The operation could not be completed.");
    }
    return CompleteCoreOperation(core->DisableStudioMode());
}

RuntimeResult ApplicationSession::SetStudioModeOptions(bool autoTransition, bool duplicateScene, bool duplicateSources,
                                                       bool swapAfterTransition)
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    // Kept so the old options can be put back if the session can't complete the change.
    const Core::StudioTransitionSnapshot before = core->StudioTransitionState();
    if (RuntimeResult applied = CoreResultToRuntimeStatus(
            core->SetStudioModeOptions(autoTransition, duplicateScene, duplicateSources, swapAfterTransition));
        applied.Failed())
    {
        return applied;
    }
    // The Core's change and the completion step run separately here. A refusal by the Core needs
    // no undo, while a failed completion does.
    RuntimeResult completed = CompleteCoreOperation(Core::CoreOk());
    if (completed.Succeeded())
    {
        return completed;
    }
    const Core::CoreResult restored =
        core->SetStudioModeOptions(before.autoTransitionEnabled, before.duplicateScene, before.duplicateSources,
                                   before.swapPreviewProgramScenesAfterTransition);
    // Completing again brings the session back in line with the old options. If that works, the
    // caller still gets the first failure; if not, a separate message says so.
    if (CompleteCoreOperation(restored).Failed())
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ecbff9a405c3d8dd"));
    }
    return completed;
}

RuntimeResult ApplicationSession::SetCorePreviewScene(const std::wstring& sceneId)
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    if (core->StudioTransitionState().enabled)
    {
        return CompleteCoreOperation(core->SetPreviewScene(sceneId));
    }
    // Without studio mode there is no separate preview to set, so the scene is shown at once by a
    // cut of duration 0.
    return TransitionToScene(sceneId, Core::TransitionKindValue(Core::SceneTransitionKind::Cut), 0, {}, {}, false);
}

RuntimeResult ApplicationSession::SetCoreProgramScene(const std::wstring& sceneId)
{
    Core::CoreSession* core = CoreSession();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    return CompleteCoreOperation(core->SetProgramScene(sceneId));
}

} // namespace Orvex::Native::Runtime
