// Program transitions, the T-bar, scene activation, the transition preview and the
// automatic switcher: each record is checked before the handle is resolved, then one
// session operation runs. A request that arrives while a transition is visibly in
// progress answers success and changes nothing (requests never interrupt it).

#include "orvex/runtime/transitions.h"

#include "foundation/core/Export.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/views/InterfaceArgumentConversion.h"
#include "runtime/core/domain/TransitionRecords.h"
#include "runtime/session/UiLocalization.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace Orvex::Native::Runtime
{
namespace
{

using CoreEdit::HasSize;
using CoreEdit::Run;
using CoreEdit::Text;

// Kind 1 is the cut, so passing 2 as the first kind asks for a transition other than a cut. The
// value is signed, and negative kinds fail the lower bound.
bool KindInRange(std::int32_t kind, std::int32_t first = 1) noexcept
{
    return kind >= first && kind <= 10;
}

// Reads the leading 32-bit size before the record's type is known. The memcpy avoids accessing the
// memory through a type it may not have. The pointer must not be null and must have at least four
// readable bytes; callers handle null themselves.
std::uint32_t SizeOf(const void* record) noexcept
{
    std::uint32_t size = 0;
    std::memcpy(&size, record, sizeof(size));
    return size;
}

// Makes a missing string and an empty one look the same to the session. Required strings are
// checked first and then passed to Text directly.
std::wstring OptionalText(const char16_t* text)
{
    return text == nullptr ? std::wstring{} : Text(text);
}

// Tests the pointer before reading the first character, so null and empty text are both refused.
bool NonEmpty(const char16_t* text) noexcept
{
    return text != nullptr && text[0] != 0;
}

// A trigger rule's transition action: the cut export carries only cut actions.
OrvexRuntimeStatus ExecuteNativeTriggerTransition(OrvexRuntimeHandle handle,
                                                  const OrvexRuntimeTriggerTransitionArgs& args,
                                                  bool explicitTransition)
{
    // Through the cut export the kind must be 1. Through the fade export 1 to 10 all pass, so a
    // trigger may ask for a cut there, although a plain fade command may not. The collection and
    // action must be named, while the transition and cue ids may be missing.
    const bool valid = KindInRange(args.transitionKind) && (explicitTransition || args.transitionKind == 1) &&
                       args.reserved == 0 && NonEmpty(args.collectionId) && NonEmpty(args.actionId) &&
                       std::isfinite(args.position) && args.position >= 0.0 && args.position <= 1.0;
    return Run(handle, valid, UiMessage(L"automation.triggers.action.unavailable"),
               [&](ApplicationSession& session)
               {
                   return session.StartTriggerTransition(args.transitionKind, args.durationMs, explicitTransition,
                                                         OptionalText(args.transitionId), Text(args.collectionId),
                                                         Text(args.actionId), OptionalText(args.contentCueId));
               });
}

// Used for value sets with gaps, where a simple range test would let a wrong value in. An empty
// set matches nothing.
bool OneOf(std::uint32_t value, std::initializer_list<std::uint32_t> allowed) noexcept
{
    for (const std::uint32_t candidate : allowed)
    {
        if (candidate == value)
        {
            return true;
        }
    }
    return false;
}

// Applies the same limits as the check for saved transitions, and adds the preview flags. It takes
// a reference, so the size check must already have passed.
bool ValidPreview(const OrvexRuntimeTransitionPreviewArgs& args) noexcept
{
    // The last condition ties the flag to the kind: previewFlags 1 is accepted with kind 10 and
    // refused with kind 4, and 2 or more is refused for any kind.
    return KindInRange(args.transitionKind) && args.easing >= 1 && args.easing <= 4 && args.direction >= 1 &&
           args.direction <= 4 && std::isfinite(args.switchPoint) && std::isfinite(args.lumaSoftness) &&
           IsValidRuntimeShaderTransitionSettings(args.shader) &&
           IsValidRuntimeBrowserTransitionSettings(args.browser) && args.stingerPointType >= 1 &&
           args.stingerPointType <= 2 && OneOf(args.stingerMatteLayout, {0, 1, 2, 4}) &&
           args.stingerAudioMonitoring <= 2 && IsValidRuntimeMoveTransitionSettings(args.move) &&
           (args.previewFlags == 0 || (args.previewFlags == 1 && args.transitionKind == 10));
}

// Builds a temporary record from the caller's settings, so a preview needs no saved transition. It
// expects input that ValidPreview has accepted, since several fields are copied without a
// fallback.
Core::SavedSceneTransitionRecord PreviewRecord(const OrvexRuntimeTransitionPreviewArgs& args)
{
    // Keeps 2 to 4 and turns everything else into 1. For checked input, which lies between 1 and
    // 4, this changes nothing.
    const auto kept = [](std::uint32_t value)
    { return value >= 2 && value <= 4 ? static_cast<std::int32_t>(value) : 1; };
    Core::SavedSceneTransitionRecord record;
    // Fixed id and name, since the arguments are settings and not a stored transition. The
    // collection id is not filled in.
    record.id = L"transition-preview";
    record.name = L"Transition Preview";
    record.is_active = true;
    record.transition_kind = args.transitionKind;
    // Clamped before the cast so that a large unsigned duration does not turn negative: 3000000000
    // becomes 2147483647. The stinger times and frame follow the same rule.
    record.duration_ms = static_cast<std::int32_t>(std::min<std::uint32_t>(args.durationMs, INT32_MAX));
    record.easing = kept(args.easing);
    record.direction = kept(args.direction);
    record.swipe_in = args.swipeIn != 0;
    record.color = OptionalText(args.color);
    record.switch_point = args.switchPoint;
    record.luma_wipe_name = OptionalText(args.lumaWipeName);
    record.luma_custom_image_path = OptionalText(args.lumaCustomImagePath);
    record.luma_invert = args.lumaInvert != 0;
    record.luma_softness = args.lumaSoftness;
    record.shader = ToCoreShaderTransitionSettings(args.shader);
    record.browser = ToCoreBrowserTransitionSettings(args.browser);
    record.stinger_path = OptionalText(args.stingerPath);
    record.stinger_detected_duration_ms =
        static_cast<std::int32_t>(std::min<std::uint32_t>(args.stingerDetectedDurationMs, INT32_MAX));
    record.stinger_point_type = args.stingerPointType == 2 ? 2 : 1;
    record.stinger_point_ms = static_cast<std::int32_t>(std::min<std::uint32_t>(args.stingerPointMs, INT32_MAX));
    record.stinger_point_frame = static_cast<std::int32_t>(std::min<std::uint32_t>(args.stingerPointFrame, INT32_MAX));
    record.stinger_track_matte_enabled = args.stingerTrackMatteEnabled != 0;
    // Cast directly, because ValidPreview has limited it to 0, 1, 2 or 4. Loosening that check
    // would let other numbers into the record.
    record.stinger_matte_layout = static_cast<std::int32_t>(args.stingerMatteLayout);
    record.stinger_invert_matte_colors = args.stingerInvertMatteColors != 0;
    record.stinger_audio_monitoring = static_cast<std::int32_t>(args.stingerAudioMonitoring);
    record.stinger_fade_audio = args.stingerFadeAudio != 0;
    record.move = ToCoreMoveTransitionSettings(args.move);
    return record;
}

} // namespace

// Accepts two record types behind one untyped pointer and tells them apart by their leading size.
// This works as long as the two structures differ in size, so a field added to either must not
// make them equal.
OrvexRuntimeStatus orvex_runtime_transition_cut_implementation(OrvexRuntimeHandle handle, const void* args)
{
    // A null pointer is given size 0, which matches neither record, so it takes the ordinary
    // refusal path and is not dereferenced.
    const std::uint32_t size = args == nullptr ? 0 : SizeOf(args);
    if (size == sizeof(OrvexRuntimeTriggerTransitionArgs))
    {
        return ExecuteNativeTriggerTransition(handle, *static_cast<const OrvexRuntimeTriggerTransitionArgs*>(args),
                                              false);
    }
    // The cast reads nothing, so it may stand before the size check. The pointer is first used
    // inside the lambda, which relies on Run not calling it when the size is wrong.
    const auto* command = static_cast<const OrvexRuntimeTransitionCommandArgs*>(args);
    // The record's kind and duration are not read: a cut is asked for.
    return Run(handle, size == sizeof(OrvexRuntimeTransitionCommandArgs), UiMessage(L"native.042ae7008b0d1108"),
               [&](ApplicationSession& session)
               { return session.StartTransition(1, 0, false, 1.0, OptionalText(command->transitionId), false, {}); });
}

// Chooses between the two record types as the cut export does, but here the kind and duration in
// the command are used.
OrvexRuntimeStatus orvex_runtime_transition_fade_implementation(OrvexRuntimeHandle handle, const void* args)
{
    const std::uint32_t size = args == nullptr ? 0 : SizeOf(args);
    if (size == sizeof(OrvexRuntimeTriggerTransitionArgs))
    {
        return ExecuteNativeTriggerTransition(handle, *static_cast<const OrvexRuntimeTriggerTransitionArgs*>(args),
                                              true);
    }
    // Needs its own return: the next check reads transitionKind while the arguments for Run are
    // being evaluated, which is too early for Run to turn away a null or foreign record.
    if (size != sizeof(OrvexRuntimeTransitionCommandArgs))
    {
        return CoreEdit::ContractFailure(UiMessage(L"native.RuntimeAbi.b7385b0f68b7"));
    }
    const auto* command = static_cast<const OrvexRuntimeTransitionCommandArgs*>(args);
    // Starts at 2, so kinds 2 to 10 pass and a cut is refused. The two failures carry different
    // messages: a wrong record above, an unsuitable kind here.
    return Run(handle, KindInRange(command->transitionKind, 2), UiMessage(L"native.ba27d15b2b6db989"),
               [&](ApplicationSession& session)
               {
                   return session.StartTransition(command->transitionKind, command->durationMs, false, 0.0,
                                                  OptionalText(command->transitionId), false, {});
               });
}

OrvexRuntimeStatus orvex_runtime_transition_tbar_set_implementation(OrvexRuntimeHandle handle,
                                                                    const OrvexRuntimeTransitionCommandArgs* args)
{
    // Handled ahead of Run because the kind is read from args on the way to it.
    if (!HasSize(args))
    {
        return CoreEdit::ContractFailure(UiMessage(L"native.f868cde3108be620"));
    }
    // Leaves kinds 2 to 5 and 7 to 10. A cut and kind 6 cannot be driven by the T-bar.
    const bool available = KindInRange(args->transitionKind) && args->transitionKind != 1 && args->transitionKind != 6;
    return Run(handle, available, UiMessage(L"native.d3bc1b0371368037"),
               [&](ApplicationSession& session)
               {
                   return session.SetTransitionTBarPosition(args->transitionKind, args->durationMs, args->position,
                                                            OptionalText(args->transitionId));
               });
}

// The record is checked for its size, but its fields are not used: the release acts on whatever
// T-bar state the session holds.
OrvexRuntimeStatus orvex_runtime_transition_tbar_release_implementation(OrvexRuntimeHandle handle,
                                                                        const OrvexRuntimeTransitionCommandArgs* args)
{
    return Run(handle, HasSize(args), UiMessage(L"native.a924708d7bb84613"),
               [](ApplicationSession& session) { return session.ReleaseTransitionTBar(); });
}

// Same shape as the release, with a different session operation, so the kind and position sent
// along have no effect here either.
OrvexRuntimeStatus orvex_runtime_transition_tbar_cancel_implementation(OrvexRuntimeHandle handle,
                                                                       const OrvexRuntimeTransitionCommandArgs* args)
{
    return Run(handle, HasSize(args), UiMessage(L"native.7cf982d72a32f1cd"),
               [](ApplicationSession& session) { return session.CancelTransitionTBar(); });
}

OrvexRuntimeStatus orvex_runtime_transition_preview_play_implementation(OrvexRuntimeHandle handle,
                                                                        const OrvexRuntimeTransitionPreviewArgs* args)
{
    // Kept apart from ValidPreview because that function takes a reference, and *args may not be
    // formed from a null pointer.
    if (!HasSize(args))
    {
        return CoreEdit::ContractFailure(
            UiMessage(L"native.e9b01ae3a1f053f6.RuntimeAbi.ExecuteSceneChannelPanelSettingsOperation"));
    }
    // After validation the flags are 0 or 1, so testing the lowest bit gives the whole flag value.
    // The record is built inside the lambda, once the settings have been accepted.
    return Run(handle, ValidPreview(*args), UiMessage(L"native.007932242bb570da"),
               [&](ApplicationSession& session)
               { return session.StartTransitionPreview(PreviewRecord(*args), (args->previewFlags & 1u) != 0); });
}

OrvexRuntimeStatus orvex_runtime_transition_to_scene_implementation(OrvexRuntimeHandle handle,
                                                                    const OrvexRuntimeSceneTransitionCommandArgs* args)
{
    // The target scene is required at this point, which is why the lambda passes it to Text while
    // the transition id goes through OptionalText.
    if (!HasSize(args) || args->scene == nullptr)
    {
        return CoreEdit::ContractFailure(UiMessage(L"native.203bd07d75302c00"));
    }
    return Run(handle, KindInRange(args->transitionKind), UiMessage(L"native.6bed8bf440452594"),
               [&](ApplicationSession& session)
               {
                   // A cut takes no time, so its duration is forced to 0: kind 1 sent with 500
                   // starts with 0, kind 2 sent with 500 keeps 500.
                   const std::uint32_t duration = args->transitionKind == 1 ? 0u : args->durationMs;
                   return session.TransitionToScene(Text(args->scene), args->transitionKind, duration,
                                                    OptionalText(args->transitionId), {}, false);
               });
}

// Checks in three steps with a message for each: the shape of the record, the activation kind,
// then the transition kind. The first step must stay first, because the others read from args.
OrvexRuntimeStatus orvex_runtime_core_activate_scene_implementation(OrvexRuntimeHandle handle,
                                                                    const OrvexRuntimeCoreSceneActivationArgs* args)
{
    if (!HasSize(args) || args->reserved != 0 || args->scene == nullptr)
    {
        return CoreEdit::ContractFailure(L"Scene activation arguments did not match the E1 ABI contract.");
    }
    // Activation kinds 1 to 4 are accepted. The number is passed on unchanged, so a new kind has
    // to be admitted here before the session can receive it.
    if (args->activationKind < 1 || args->activationKind > 4)
    {
        return CoreEdit::ContractFailure(UiMessage(L"native.e5c0657504cd414e"));
    }
    return Run(handle, KindInRange(args->transitionKind), UiMessage(L"native.dec566b14e4b3095"),
               [&](ApplicationSession& session)
               {
                   // Same rule as for a transition to a scene: a duration sent with a cut is
                   // dropped.
                   const std::uint32_t duration = args->transitionKind == 1 ? 0u : args->durationMs;
                   return session.ActivateCoreScene(Text(args->scene), args->activationKind, args->transitionKind,
                                                    duration, OptionalText(args->transitionId));
               });
}

// Just the size is checked. All three ids may be missing and then arrive as empty strings, leaving
// it to the session to decide what that means.
OrvexRuntimeStatus orvex_runtime_auto_switcher_start_implementation(OrvexRuntimeHandle handle,
                                                                    const OrvexRuntimeAutoSwitcherStartArgs* args)
{
    return Run(handle, HasSize(args), UiMessage(L"native.692927eacdca0c76"),
               [&](ApplicationSession& session)
               {
                   return session.StartAutoSwitcher(OptionalText(args->autoSwitcherId), OptionalText(args->startItemId),
                                                    OptionalText(args->collectionId));
               });
}

OrvexRuntimeStatus orvex_runtime_auto_switcher_status_get_implementation(OrvexRuntimeHandle handle,
                                                                         OrvexRuntimeOwnedString* status)
{
    // The output pointer must be tested before the reset that follows. After that reset, a failed
    // handle lookup or read leaves an empty string. An earlier string in the same place is
    // overwritten, so the caller should have dealt with it beforehand.
    if (status == nullptr)
    {
        return CoreEdit::ContractFailure(UiMessage(L"native.b9b85fb0f368f7bf"));
    }
    *status = EmptyOwnedString();
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   std::wstring text;
                                   // On failure the session's result is returned, and the text is
                                   // not handed out even if it was partly filled.
                                   if (RuntimeResult read = session->GetAutoSwitcherStatus(text); read.Failed())
                                   {
                                       return ToStatus(read);
                                   }
                                   *status = MakeOwnedString(text);
                                   return OkStatus();
                               });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// The _implementation suffix is pasted onto the export name, so renaming one of the pair without
// the other breaks the build.
#define ORVEX_TRANSITION_RUN_EXPORT(name, Record)                                                                      \
    extern "C" ORVEX_EXPORT OrvexRuntimeStatus name(OrvexRuntimeHandle runtime, const Record* args)                    \
    {                                                                                                                  \
        return GuardStatusExport([&] { return name##_implementation(runtime, args); });                                \
    }

// With void as the record type the parameter becomes const void*, which lets the cut and fade
// exports take either of their two record types.
ORVEX_TRANSITION_RUN_EXPORT(orvex_runtime_transition_cut, void)
ORVEX_TRANSITION_RUN_EXPORT(orvex_runtime_transition_fade, void)
ORVEX_TRANSITION_RUN_EXPORT(orvex_runtime_transition_tbar_set, OrvexRuntimeTransitionCommandArgs)
ORVEX_TRANSITION_RUN_EXPORT(orvex_runtime_transition_tbar_release, OrvexRuntimeTransitionCommandArgs)
ORVEX_TRANSITION_RUN_EXPORT(orvex_runtime_transition_tbar_cancel, OrvexRuntimeTransitionCommandArgs)
ORVEX_TRANSITION_RUN_EXPORT(orvex_runtime_transition_preview_play, OrvexRuntimeTransitionPreviewArgs)
ORVEX_TRANSITION_RUN_EXPORT(orvex_runtime_transition_to_scene, OrvexRuntimeSceneTransitionCommandArgs)
ORVEX_TRANSITION_RUN_EXPORT(orvex_runtime_core_activate_scene, OrvexRuntimeCoreSceneActivationArgs)
ORVEX_TRANSITION_RUN_EXPORT(orvex_runtime_auto_switcher_start, OrvexRuntimeAutoSwitcherStartArgs)

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_auto_switcher_stop(OrvexRuntimeHandle runtime)
{
    // Stopping needs no record, so there is nothing to check before the handle is resolved. The
    // true is fixed here, and callers of this export cannot change it.
    return GuardStatusExport(
        [&]
        {
            return WithResolvedRuntime(runtime, [](const std::shared_ptr<ApplicationSession>& session)
                                       { return ToStatus(session->StopAutoSwitcher(true)); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_auto_switcher_status_get(OrvexRuntimeHandle runtime,
                                                                                  OrvexRuntimeOwnedString* status)
{
    // Written out by hand because its second parameter is an output string and not a const record,
    // which the macro cannot express.
    return GuardStatusExport([&] { return orvex_runtime_auto_switcher_status_get_implementation(runtime, status); });
}
