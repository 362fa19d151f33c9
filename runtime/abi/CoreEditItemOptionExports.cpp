// Single geometry values, show and hide transitions, mixer visibility, list colours and
// render options of scene items.

#include "orvex/runtime/core_edits.h"

#include "foundation/core/Export.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/session/UiLocalization.h"

#include <cmath>

namespace Orvex::Native::Runtime
{

namespace
{

// Carries edits of single scene items, and of which sources the mixer shows, from flat C calls to
// ApplicationSession. An export at the end of the file runs its body inside GuardStatusExport; the
// body checks the arguments and gives CoreEdit::Run the handle, a verdict, a message and a lambda.
// That lambda turns the ids into wide strings, calls one session method and returns its result.
// The render-option exports share SetRenderOption and differ only in message and method pointer.
// Where the message is looked up or a check needs its own wording, the body returns
// ContractFailure before Run.
bool NonEmpty(const char16_t* text) noexcept
{
    // The null test has to stand first, since && then skips the read of text[0]. Null and a
    // zero-length string both give false; a string of one space gives true.
    return text != nullptr && text[0] != 0;
}

using RenderOptionSetter = RuntimeResult (ApplicationSession::*)(const std::wstring&, const std::wstring&,
                                                                 std::uint32_t);

// The option goes on unchecked: the core knows each enumeration's range.
OrvexRuntimeStatus SetRenderOption(OrvexRuntimeHandle handle, const OrvexRuntimeCoreSceneItemRenderOptionArgs* args,
                                   const wchar_t* contractMessage, RenderOptionSetter setter)
{
    // HasSize stands first so that the id fields are read only once the size check has passed. The
    // ids need only be non-null: an empty id goes through here, unlike in the geometry patch,
    // which uses NonEmpty.
    const bool valid = CoreEdit::HasSize(args) && args->sceneId != nullptr && args->sceneItemId != nullptr;
    // The lambda reads args with no test of its own, so it may run only when valid is true. It
    // captures by reference, so it also has to finish before this function returns.
    return CoreEdit::Run(handle, valid, contractMessage,
                         [&](ApplicationSession& session)
                         {
                             const std::wstring sceneId = CoreEdit::Text(args->sceneId);
                             const std::wstring itemId = CoreEdit::Text(args->sceneItemId);
                             // The brackets around session.*setter are required, because a call
                             // binds tighter than .* in C++. A setter passed in must have exactly
                             // the RenderOptionSetter signature.
                             return (session.*setter)(sceneId, itemId, args->option);
                         });
}

} // namespace

// Takes its values as loose parameters and not as a record, so there is no size field to check.
// Property and mode reach the session as the raw numbers the caller gave.
OrvexRuntimeStatus
orvex_runtime_core_patch_scene_item_geometry_implementation(OrvexRuntimeHandle handle, const char16_t* sceneId,
                                                            const char16_t* layoutId, const char16_t* sceneItemId,
                                                            std::uint32_t property, std::uint32_t mode, double value)
{
    // Both numbers are unsigned, so mode needs no lower bound, while property must exclude 0
    // explicitly. Property 14 with mode 2 and value -3.5 passes; property 0, property 15 or mode 3
    // fails. The isfinite test keeps NaN and both infinities out of the stored geometry, but sets
    // no limit on the size or sign of a finite value.
    const bool valid = NonEmpty(sceneId) && layoutId != nullptr && sceneItemId != nullptr && mode <= 2 &&
                       property >= 1 && property <= 14 && NonEmpty(sceneItemId) && NonEmpty(layoutId) &&
                       std::isfinite(value);
    // Returning here means the localized text is looked up only on failure, and bad arguments are
    // reported before the handle is used. Run below can therefore be given true and an empty
    // message.
    if (!valid)
    {
        return CoreEdit::ContractFailure(UiMessage(L"assistant.geometry.invalidArguments"));
    }
    // The caller's string pointers are first read inside the lambda, so they must stay valid until
    // the export returns.
    return CoreEdit::Run(handle, true, {},
                         [&](ApplicationSession& session)
                         {
                             const std::wstring scene = CoreEdit::Text(sceneId);
                             const std::wstring layout = CoreEdit::Text(layoutId);
                             const std::wstring item = CoreEdit::Text(sceneItemId);
                             return session.PatchCoreSceneItemGeometry(scene, layout, item, property, mode, value);
                         });
}

// One record serves both the show and the hide transition, with direction choosing between them. A
// missing transition id gets its own message; the other contract errors share the one passed to
// Run.
OrvexRuntimeStatus
orvex_runtime_core_set_scene_item_transition_implementation(OrvexRuntimeHandle handle,
                                                            const OrvexRuntimeCoreSceneItemTransitionArgs* args)
{
    // requireActiveCollection must be exactly 0 or 1, so 2 is refused, whereas enabled counts as
    // true for any non-zero value. Limiting direction to the two constants is what lets the call
    // below treat "not SHOW" as HIDE.
    const bool valid = CoreEdit::HasSize(args) && args->sceneId != nullptr && args->sceneItemId != nullptr &&
                       args->requireActiveCollection <= 1 &&
                       (args->direction == ORVEX_RUNTIME_SCENE_ITEM_TRANSITION_SHOW ||
                        args->direction == ORVEX_RUNTIME_SCENE_ITEM_TRANSITION_HIDE);
    // Testing valid first keeps args from being read when the checks above failed; that case falls
    // through to Run and its general message. With enabled 1, a null or empty transitionId ends
    // here; with enabled 0 the id is not looked at.
    if (valid && args->enabled != 0 && !NonEmpty(args->transitionId))
    {
        return CoreEdit::ContractFailure(L"Core scene-item transition requires a saved transition id when enabled.");
    }
    return CoreEdit::Run(handle, valid, L"Core scene-item transition arguments did not match the ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring sceneId = CoreEdit::Text(args->sceneId);
                             const std::wstring itemId = CoreEdit::Text(args->sceneItemId);
                             const std::wstring transitionId = CoreEdit::Text(args->transitionId);
                             // Direction becomes a flag that is true for SHOW and false for HIDE.
                             // The duration is passed on without a range check here.
                             return session.SetCoreSceneItemTransition(
                                 sceneId, itemId, args->direction == ORVEX_RUNTIME_SCENE_ITEM_TRANSITION_SHOW,
                                 args->enabled != 0, transitionId, args->durationMilliseconds,
                                 args->requireActiveCollection != 0);
                         });
}

// With hidden 1 a non-empty sourceId is required. With hidden 0 the id may be null, but an empty
// string is still refused, because the exception tests for null itself. So hidden 0 with null
// passes, while hidden 0 with "" and hidden 1 with null both fail.
OrvexRuntimeStatus
orvex_runtime_core_control_mixer_visibility_implementation(OrvexRuntimeHandle handle,
                                                           const OrvexRuntimeCoreMixerVisibilityArgs* args)
{
    // Only "show every source again" may leave the source out.
    const bool valid = CoreEdit::HasSize(args) && NonEmpty(args->collectionId) && args->hidden <= 1 &&
                       (NonEmpty(args->sourceId) || (args->sourceId == nullptr && args->hidden == 0));
    if (!valid)
    {
        return CoreEdit::ContractFailure(
            UiMessage(L"automation.workspace.job.invalid.RuntimeAbi.ExecuteSceneChannelPanelSettingsOperation3"));
    }
    return CoreEdit::Run(handle, true, {},
                         [&](ApplicationSession& session)
                         {
                             const std::wstring collectionId = CoreEdit::Text(args->collectionId);
                             const std::wstring sourceId = CoreEdit::Text(args->sourceId);
                             // The check above limits hidden to 0 or 1, so turning it into a bool
                             // loses nothing.
                             return session.ControlMixerVisibility(collectionId, sourceId, args->hidden != 0);
                         });
}

OrvexRuntimeStatus
orvex_runtime_core_set_scene_item_list_color_implementation(OrvexRuntimeHandle handle,
                                                            const OrvexRuntimeCoreSceneItemTextArgs* args)
{
    // The text may be empty but not null, and its format as a colour is not examined here. It
    // reaches the session as the caller wrote it.
    const bool valid =
        CoreEdit::HasSize(args) && args->sceneId != nullptr && args->sceneItemId != nullptr && args->text != nullptr;
    return CoreEdit::Run(handle, valid, L"Core scene-item list color request requires a typed scene-item text payload.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring sceneId = CoreEdit::Text(args->sceneId);
                             const std::wstring itemId = CoreEdit::Text(args->sceneItemId);
                             const std::wstring color = CoreEdit::Text(args->text);
                             return session.SetCoreSceneItemListColor(sceneId, itemId, color);
                         });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// The body runs within the guard's lambda, so work that can throw, such as building a
// std::wstring, is not done directly in the extern "C" frame.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_patch_scene_item_geometry(
    OrvexRuntimeHandle runtime, const OrvexRuntimeChar16* sceneId, const OrvexRuntimeChar16* layoutId,
    const OrvexRuntimeChar16* sceneItemId, uint32_t property, uint32_t mode, double value)
{
    return GuardStatusExport(
        [&]
        {
            return orvex_runtime_core_patch_scene_item_geometry_implementation(runtime, sceneId, layoutId, sceneItemId,
                                                                               property, mode, value);
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_scene_item_transition(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemTransitionArgs* args)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_core_set_scene_item_transition_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_control_mixer_visibility(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreMixerVisibilityArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_control_mixer_visibility_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_set_scene_item_list_color(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemTextArgs* args)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_core_set_scene_item_list_color_implementation(runtime, args); });
}

// The render-option exports have no implementation function of their own: the guard's lambda calls
// SetRenderOption directly with the session method to use.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_scene_item_scale_filtering(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemRenderOptionArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return SetRenderOption(
                runtime, args,
                L"Core scene-item scale filtering request requires a typed scene-item render-option payload.",
                &ApplicationSession::SetCoreSceneItemScaleFiltering);
        });
}

// Blending mode and blending method take the same record type, and their setters share one
// signature. A swapped method pointer would still compile, so message and pointer must be kept in
// step by hand.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_scene_item_blending_mode(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemRenderOptionArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return SetRenderOption(
                runtime, args,
                L"Core scene-item blending mode request requires a typed scene-item render-option payload.",
                &ApplicationSession::SetCoreSceneItemBlendingMode);
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_scene_item_blending_method(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemRenderOptionArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return SetRenderOption(
                runtime, args,
                L"Core scene-item blending method request requires a typed scene-item render-option payload.",
                &ApplicationSession::SetCoreSceneItemBlendingMethod);
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_scene_item_deinterlacing_mode(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemRenderOptionArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return SetRenderOption(
                runtime, args,
                L"Core scene-item deinterlacing mode request requires a typed scene-item render-option payload.",
                &ApplicationSession::SetCoreSceneItemDeinterlacingMode);
        });
}

// Field order and deinterlacing mode are set by separate calls, each carrying a single option
// value, so changing both takes two requests.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_scene_item_deinterlacing_field_order(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemRenderOptionArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return SetRenderOption(
                runtime, args,
                L"Core scene-item deinterlacing field-order request requires a typed scene-item render-option "
                L"payload.",
                &ApplicationSession::SetCoreSceneItemDeinterlacingFieldOrder);
        });
}
