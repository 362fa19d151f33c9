// The overlay and underlay panels through the core edit exports. Each export names its
// contract sentence and an operation number and goes through one of six runners; the
// runners check the record, resolve the handle and call the method the number selects.

#include "orvex/runtime/core_edits.h"

#include "foundation/core/Export.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/RuntimeExportWrapper.h"

#include <optional>

namespace Orvex::Native::Runtime
{

namespace
{

// Turns C calls that edit the overlay and underlay panels into single calls on the application
// session. Control passes from an exported function through GuardStatusExport to a runner and on
// to CoreEdit::Run, whose callback converts the texts and picks the session method. Adding and
// removing scenes share one runner, which tells its cases apart by this enum; the other runners
// only need to know overlay or underlay. Creating a scene from an overlay source has no underlay
// twin and does its own checking. No state is kept here between calls.
enum class SceneChannelSceneOperation : std::uint32_t
{
    AddOverlayPanelScene = 0,
    RemoveOverlayPanelScene = 1,
    AddOverlayExcludedScene = 2,
    RemoveOverlayExcludedScene = 3,
    AddUnderlayPanelScene = 4,
    RemoveUnderlayPanelScene = 5,
    AddUnderlayExcludedScene = 6,
    RemoveUnderlayExcludedScene = 7,
};

// The other runners take 0 for the overlay panel and any other number for the underlay.
constexpr std::uint32_t kOverlay = 0;
constexpr std::uint32_t kUnderlay = 1;

// Maps a plain number from the record to an optional: 0 becomes no duration, while 250 becomes an
// optional holding 250. A caller therefore cannot pass an explicit duration of zero through the
// transition records.
std::optional<std::uint32_t> Duration(std::uint32_t milliseconds)
{
    // The value has to be wrapped because a bare number and nullopt have no common type for the
    // conditional; with the wrapper, both arms become the optional that is returned.
    return milliseconds == 0 ? std::nullopt : std::optional(milliseconds);
}

// Serves the eight exports that add or remove a panel scene or an excluded scene, since they share
// one record type. The order is record, handle, operation number, texts, session call, and the
// first step that fails decides the status. contractMessage must not be null: Run takes a
// std::wstring, so one is built from it on each call, even when the record is valid.
OrvexRuntimeStatus ExecuteSceneChannelSceneOperation(OrvexRuntimeHandle handle,
                                                     const OrvexRuntimeCoreSceneChannelSceneArgs* args,
                                                     const wchar_t* contractMessage,
                                                     SceneChannelSceneOperation operation)
{
    // HasSize has to come first: && stops there, so no field is tested through a null pointer or
    // in a record of another size. Only the pointers are tested, so an empty layoutId or sceneId
    // still reaches the session. itemSceneId is not required, even for the excluded-scene
    // operations that pass it on.
    const bool valid = CoreEdit::HasSize(args) && args->layoutId != nullptr && args->sceneId != nullptr;
    // The callback spells out its return type because it has several returns; each of them
    // converts to RuntimeResult instead of having to agree on one deduced type.
    return CoreEdit::Run(
        handle, valid, contractMessage,
        [&](ApplicationSession& session) -> RuntimeResult
        {
            // An enum with a fixed underlying type can hold any 32-bit number, so the range is
            // checked by value. Without this test a number such as 8 would match no case, drop out
            // of the switch and remove an underlay excluded scene. A new operation numbered 8
            // needs this bound raised as well as its own case.
            if (static_cast<std::uint32_t>(operation) > 7)
            {
                // This is a failed result and not a contract failure: the record has passed and
                // the handle is resolved by now, so ToStatus produces the status and
                // contractMessage is not used.
                return MakeResult(RuntimeCode::Failed, L"Core scene-channel operation is not recognized.");
            }
            // The texts are all converted before a session method is called, so a malformed one
            // throws before this call has edited anything.
            const std::wstring layoutId = CoreEdit::Text(args->layoutId);
            const std::wstring sceneId = CoreEdit::Text(args->sceneId);
            // Converted for all operations, although only the excluded-scene ones pass it on. A
            // malformed text here therefore also fails a plain panel add or remove, while null
            // simply reads as empty.
            const std::wstring itemSceneId = CoreEdit::Text(args->itemSceneId);
            // Only the lowest bit counts: 1 and 3 give true, 0 and 2 give false. The panel
            // settings runner reads its flags differently, taking any nonzero value as true. The
            // panel scene operations ignore this flag.
            const bool activeOnly = (args->activeCollectionOnly & 1u) != 0;
            switch (operation)
            {
            case SceneChannelSceneOperation::AddOverlayPanelScene:
                return session.AddCoreOverlayPanelScene(layoutId, sceneId);
            case SceneChannelSceneOperation::RemoveOverlayPanelScene:
                return session.RemoveCoreOverlayPanelScene(layoutId, sceneId);
            case SceneChannelSceneOperation::AddOverlayExcludedScene:
                return session.AddCoreOverlayExcludedScene(layoutId, sceneId, itemSceneId, activeOnly);
            case SceneChannelSceneOperation::RemoveOverlayExcludedScene:
                return session.RemoveCoreOverlayExcludedScene(layoutId, sceneId, itemSceneId, activeOnly);
            case SceneChannelSceneOperation::AddUnderlayPanelScene:
                return session.AddCoreUnderlayPanelScene(layoutId, sceneId);
            case SceneChannelSceneOperation::RemoveUnderlayPanelScene:
                return session.RemoveCoreUnderlayPanelScene(layoutId, sceneId);
            case SceneChannelSceneOperation::AddUnderlayExcludedScene:
                return session.AddCoreUnderlayExcludedScene(layoutId, sceneId, itemSceneId, activeOnly);
            case SceneChannelSceneOperation::RemoveUnderlayExcludedScene:
                // The last operation leaves the switch and is carried out by the return below it,
                // so the callback ends in a return on every path. That return is meant for this
                // case alone, which holds because the range check has already turned unknown
                // numbers away.
                break;
            }
            return session.RemoveCoreUnderlayExcludedScene(layoutId, sceneId, itemSceneId, activeOnly);
        });
}

// Passes the move kind on as the number the caller gave, so working out the new position is left
// to the session. Overlay and underlay share the record and its checks and differ only in the
// method called.
OrvexRuntimeStatus ExecuteSceneChannelMoveOperation(OrvexRuntimeHandle handle,
                                                    const OrvexRuntimeCoreSceneChannelMoveArgs* args,
                                                    const wchar_t* contractMessage, std::uint32_t operation)
{
    // Both ends of the range are included, which relies on EARLIER having the lowest number of the
    // move kinds and LAST the highest. A kind added outside those bounds would be refused here
    // before the session saw it.
    const bool valid = CoreEdit::HasSize(args) && args->layoutId != nullptr && args->sceneId != nullptr &&
                       args->moveKind >= ORVEX_RUNTIME_CORE_MOVE_EARLIER &&
                       args->moveKind <= ORVEX_RUNTIME_CORE_MOVE_LAST;
    return CoreEdit::Run(handle, valid, contractMessage,
                         [&](ApplicationSession& session)
                         {
                             const std::wstring layoutId = CoreEdit::Text(args->layoutId);
                             const std::wstring sceneId = CoreEdit::Text(args->sceneId);
                             // Both branches must yield the same result type, since the callback's
                             // return type is deduced from this one expression. The same holds for
                             // the overlay or underlay choice in the runners below.
                             return operation == kOverlay
                                        ? session.MoveCoreOverlayPanelScene(layoutId, sceneId, args->moveKind)
                                        : session.MoveCoreUnderlayPanelScene(layoutId, sceneId, args->moveKind);
                         });
}

// Uses the general one-id record, so nothing in its type says which kind of id is expected; the
// callback treats it as a layout id.
OrvexRuntimeStatus ExecuteSceneChannelClearOperation(OrvexRuntimeHandle handle,
                                                     const OrvexRuntimeCoreEntityIdArgs* args,
                                                     const wchar_t* contractMessage, std::uint32_t operation)
{
    // An empty id passes this test, because only null is refused; what an empty layout id means is
    // decided by the session.
    const bool valid = CoreEdit::HasSize(args) && args->id != nullptr;
    return CoreEdit::Run(handle, valid, contractMessage,
                         [&](ApplicationSession& session)
                         {
                             const std::wstring layoutId = CoreEdit::Text(args->id);
                             return operation == kOverlay ? session.ClearCoreOverlayPanelScenes(layoutId)
                                                          : session.ClearCoreUnderlayPanelScenes(layoutId);
                         });
}

// Both panels take the same three texts, but they do not get the same action: the overlay call
// toggles a channel and the underlay call assigns one.
OrvexRuntimeStatus ExecuteSceneChannelAssignmentOperation(OrvexRuntimeHandle handle,
                                                          const OrvexRuntimeCoreSceneChannelAssignmentArgs* args,
                                                          const wchar_t* contractMessage, std::uint32_t operation)
{
    // All three texts are required as pointers. An empty channelKey is accepted and handed on as
    // an empty string, so it is not the same as a null one, which is refused.
    const bool valid =
        CoreEdit::HasSize(args) && args->layoutId != nullptr && args->sceneId != nullptr && args->channelKey != nullptr;
    return CoreEdit::Run(handle, valid, contractMessage,
                         [&](ApplicationSession& session)
                         {
                             const std::wstring layoutId = CoreEdit::Text(args->layoutId);
                             const std::wstring sceneId = CoreEdit::Text(args->sceneId);
                             const std::wstring key = CoreEdit::Text(args->channelKey);
                             // Keep the two verbs apart when changing this: the branches are not
                             // mirror images, and swapping the panel number would also change the
                             // kind of edit.
                             return operation == kOverlay
                                        ? session.ToggleCoreOverlaySceneChannel(layoutId, sceneId, key)
                                        : session.AssignCoreUnderlaySceneChannel(layoutId, sceneId, key);
                         });
}

// Sends the in and out transitions together in one session call. There is no way here to send one
// side alone: a side left blank still arrives as an empty id and no duration.
OrvexRuntimeStatus ExecuteSceneChannelTransitionOperation(OrvexRuntimeHandle handle,
                                                          const OrvexRuntimeCoreSceneChannelTransitionsArgs* args,
                                                          const wchar_t* contractMessage, std::uint32_t operation)
{
    // The transition ids are left out of the check on purpose of the record's contract: null is
    // allowed for them and reads as empty text, whereas the layout and the scene must be named.
    const bool valid = CoreEdit::HasSize(args) && args->layoutId != nullptr && args->sceneId != nullptr;
    return CoreEdit::Run(handle, valid, contractMessage,
                         [&](ApplicationSession& session)
                         {
                             const std::wstring layoutId = CoreEdit::Text(args->layoutId);
                             const std::wstring sceneId = CoreEdit::Text(args->sceneId);
                             const std::wstring inId = CoreEdit::Text(args->inTransitionId);
                             const std::wstring outId = CoreEdit::Text(args->outTransitionId);
                             // Each side is converted on its own. With 300 for the in duration and
                             // 0 for the out duration, the session gets 300 for the first and no
                             // value for the second.
                             const std::optional<std::uint32_t> inDuration = Duration(args->inDurationMilliseconds);
                             const std::optional<std::uint32_t> outDuration = Duration(args->outDurationMilliseconds);
                             // The order is both ids, then both durations, with in before out in
                             // each pair. Neighbouring arguments have the same type, so a swapped
                             // pair would still compile and exchange the two transitions.
                             return operation == kOverlay
                                        ? session.SetCoreOverlaySceneTransitions(layoutId, sceneId, inId, outId,
                                                                                 inDuration, outDuration)
                                        : session.SetCoreUnderlaySceneTransitions(layoutId, sceneId, inId, outId,
                                                                                  inDuration, outDuration);
                         });
}

// Works on a collection, unlike the other runners, which take a layout id. Both flags are sent on
// each call, so a caller that wants to change one must also supply the value for the other.
OrvexRuntimeStatus ExecuteSceneChannelPanelSettingsOperation(OrvexRuntimeHandle handle,
                                                             const OrvexRuntimeCoreSceneChannelPanelSettingsArgs* args,
                                                             const wchar_t* contractMessage, std::uint32_t operation)
{
    // The flags are not range-checked, as every number has a meaning for them; only a missing
    // collection id or a wrong record size is refused.
    const bool valid = CoreEdit::HasSize(args) && args->collectionId != nullptr;
    return CoreEdit::Run(handle, valid, contractMessage,
                         [&](ApplicationSession& session)
                         {
                             const std::wstring collectionId = CoreEdit::Text(args->collectionId);
                             // Any nonzero number counts as true, so 2 sets the flag here although
                             // it would not set activeCollectionOnly in the scene runner.
                             const bool also = args->alsoAddSourceToMultiview != 0;
                             const bool confirm = args->confirmAddSourceToMultiview != 0;
                             return operation == kOverlay
                                        ? session.SetCoreOverlayPanelSettings(collectionId, also, confirm)
                                        : session.SetCoreUnderlayPanelSettings(collectionId, also, confirm);
                         });
}

} // namespace

// Stands outside the unnamed namespace and so has external linkage, unlike the runners. It needs
// no operation number because there is a single session method behind it, and its contract
// sentence is written in place.
OrvexRuntimeStatus
orvex_runtime_core_create_overlay_source_scene_implementation(OrvexRuntimeHandle handle,
                                                              const OrvexRuntimeCoreOverlaySourceSceneArgs* args)
{
    // multiviewId is missing from this test because it is optional: null passes and reaches the
    // session as empty text. The other three must be non-null but may be empty.
    const bool valid = CoreEdit::HasSize(args) && args->layoutId != nullptr && args->sourceScene != nullptr &&
                       args->sceneItemId != nullptr;
    return CoreEdit::Run(handle, valid,
                         L"Core overlay source scene-create arguments did not match the X0 ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring layoutId = CoreEdit::Text(args->layoutId);
                             const std::wstring sourceScene = CoreEdit::Text(args->sourceScene);
                             const std::wstring itemId = CoreEdit::Text(args->sceneItemId);
                             const std::wstring multiviewId = CoreEdit::Text(args->multiviewId);
                             return session.CreateCoreOverlaySourceScene(layoutId, sourceScene, itemId, multiviewId);
                         });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;
using Operation = SceneChannelSceneOperation;

// The exports use C linkage, so callers find them by their plain names and a name cannot be
// overloaded. Renaming one, or changing its record's layout, breaks callers already built against
// it.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_add_overlay_panel_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelSceneArgs* args)
{
    // The guard has to enclose the whole body, since text conversion and string building can throw
    // and an exception must not escape to a C caller; it becomes a status instead.
    return GuardStatusExport(
        [&]
        {
            // The sentence is returned only when the record is refused. A failed session call
            // reports its own result, so this text should describe the arguments and not the edit.
            return ExecuteSceneChannelSceneOperation(
                runtime, args, L"Core overlay panel scene-add arguments did not match the X0 ABI contract.",
                Operation::AddOverlayPanelScene);
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_remove_overlay_panel_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelSceneArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return ExecuteSceneChannelSceneOperation(
                runtime, args, L"Core overlay panel scene-remove arguments did not match the X0 ABI contract.",
                Operation::RemoveOverlayPanelScene);
        });
}

// The move kind is checked in the runner and not here, so a kind out of range comes back with this
// export's contract sentence as an invalid argument.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_move_overlay_panel_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelMoveArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return ExecuteSceneChannelMoveOperation(
                runtime, args, L"Core overlay panel scene-move arguments did not match the X0 ABI contract.", kOverlay);
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_clear_overlay_panel_scenes(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return ExecuteSceneChannelClearOperation(
                runtime, args, L"Core overlay panel clear arguments did not match the X0 ABI contract.", kOverlay);
        });
}

// Takes the same record as the panel scene exports, but here itemSceneId and activeCollectionOnly
// matter. Leaving itemSceneId null is accepted and gives the session an empty item scene.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_add_overlay_excluded_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelSceneArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return ExecuteSceneChannelSceneOperation(
                runtime, args, L"Core overlay excluded-scene add arguments did not match the X0 ABI contract.",
                Operation::AddOverlayExcludedScene);
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_remove_overlay_excluded_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelSceneArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return ExecuteSceneChannelSceneOperation(
                runtime, args, L"Core overlay excluded-scene remove arguments did not match the X0 ABI contract.",
                Operation::RemoveOverlayExcludedScene);
        });
}

// The only overlay export whose underlay counterpart has a different verb, although both go
// through the assignment runner with the same record.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_toggle_overlay_scene_channel(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelAssignmentArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return ExecuteSceneChannelAssignmentOperation(
                runtime, args, L"Core overlay scene-channel assignment arguments did not match the X0 ABI contract.",
                kOverlay);
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_overlay_scene_transitions(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelTransitionsArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return ExecuteSceneChannelTransitionOperation(
                runtime, args, L"Core overlay scene-channel transition arguments did not match the X0 ABI contract.",
                kOverlay);
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_overlay_panel_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelPanelSettingsArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return ExecuteSceneChannelPanelSettingsOperation(
                runtime, args, L"Core overlay panel settings arguments did not match the X0 ABI contract.", kOverlay);
        });
}

// Its guard wraps the separate implementation directly, so exceptions are handled as in the other
// exports even though no shared runner is involved.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_create_overlay_source_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreOverlaySourceSceneArgs* args)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_core_create_overlay_source_scene_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_add_underlay_panel_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelSceneArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return ExecuteSceneChannelSceneOperation(
                runtime, args, L"Core underlay panel scene-add arguments did not match the X0 ABI contract.",
                Operation::AddUnderlayPanelScene);
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_remove_underlay_panel_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelSceneArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return ExecuteSceneChannelSceneOperation(
                runtime, args, L"Core underlay panel scene-remove arguments did not match the X0 ABI contract.",
                Operation::RemoveUnderlayPanelScene);
        });
}

// The constant at the end is all that sends this to the underlay. Passing kOverlay by mistake
// would compile and move an overlay scene while still reporting underlay in a refusal.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_move_underlay_panel_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelMoveArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return ExecuteSceneChannelMoveOperation(
                runtime, args, L"Core underlay panel scene-move arguments did not match the X0 ABI contract.",
                kUnderlay);
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_clear_underlay_panel_scenes(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return ExecuteSceneChannelClearOperation(
                runtime, args, L"Core underlay panel clear arguments did not match the X0 ABI contract.", kUnderlay);
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_add_underlay_excluded_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelSceneArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return ExecuteSceneChannelSceneOperation(
                runtime, args, L"Core underlay excluded-scene add arguments did not match the X0 ABI contract.",
                Operation::AddUnderlayExcludedScene);
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_remove_underlay_excluded_scene(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelSceneArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return ExecuteSceneChannelSceneOperation(
                runtime, args, L"Core underlay excluded-scene remove arguments did not match the X0 ABI contract.",
                Operation::RemoveUnderlayExcludedScene);
        });
}

// Calls the assigning method, not a toggling one, because kUnderlay selects the second branch of
// the runner.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_assign_underlay_scene_channel(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelAssignmentArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return ExecuteSceneChannelAssignmentOperation(
                runtime, args, L"Core underlay scene-channel assignment arguments did not match the X0 ABI contract.",
                kUnderlay);
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_underlay_scene_transitions(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelTransitionsArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return ExecuteSceneChannelTransitionOperation(
                runtime, args, L"Core underlay scene-channel transition arguments did not match the X0 ABI contract.",
                kUnderlay);
        });
}

// Flags follow the nonzero rule of the settings runner, and the id in the record is that of a
// collection.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_underlay_panel_settings(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneChannelPanelSettingsArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            return ExecuteSceneChannelPanelSettingsOperation(
                runtime, args, L"Core underlay panel settings arguments did not match the X0 ABI contract.", kUnderlay);
        });
}
