// The shown, locked and hidden-in-mixer switches of scene items.

#include "orvex/runtime/core_edits.h"

#include "foundation/core/Export.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/RuntimeExportWrapper.h"

namespace Orvex::Native::Runtime
{

namespace
{

// Sets or toggles the switches of a scene item on behalf of C callers. The exported functions at
// the end run an implementation inside GuardStatusExport; it checks the record, then lets
// CoreEdit::Run call a lambda that converts the ids and calls the session. The two setters that
// work per layout share the check below; the toggle repeats it for its own record type, and the
// mixer switch asks for less. Switch values count as true when nonzero, while
// requireActiveCollection and flags give just their lowest bit.
bool NamesItemInLayout(const OrvexRuntimeCoreSceneItemBoolArgs* args) noexcept
{
    return CoreEdit::HasSize(args) && args->sceneId != nullptr && args->layoutId != nullptr &&
           args->sceneItemId != nullptr;
}

} // namespace

OrvexRuntimeStatus
orvex_runtime_core_set_scene_item_enabled_implementation(OrvexRuntimeHandle handle,
                                                         const OrvexRuntimeCoreSceneItemBoolArgs* args)
{
    // The verdict is worked out before Run is entered, and the lambda relies on it: it reads the
    // record without testing it again.
    return CoreEdit::Run(handle, NamesItemInLayout(args),
                         L"Core scene-item visibility command arguments did not match the E1 ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             // Named locals fix the order of the conversions: scene, layout, item.
                             // Written as arguments of the session call they would run in an
                             // unspecified order.
                             const std::wstring sceneId = CoreEdit::Text(args->sceneId);
                             const std::wstring layoutId = CoreEdit::Text(args->layoutId);
                             const std::wstring itemId = CoreEdit::Text(args->sceneItemId);
                             // With value 2 and requireActiveCollection 2 the session gets true
                             // and false: the first test accepts a nonzero number, the second
                             // looks at bit 0 alone. Higher bits are ignored, not refused.
                             return session.SetCoreSceneItemEnabled(sceneId, layoutId, itemId, args->value != 0,
                                                                    (args->requireActiveCollection & 1u) != 0);
                         });
}

OrvexRuntimeStatus
orvex_runtime_core_toggle_scene_item_enabled_implementation(OrvexRuntimeHandle handle,
                                                            const OrvexRuntimeCoreSceneItemArgs* args)
{
    // The same three ids as in NamesItemInLayout, spelled out because that function takes a
    // pointer to the other record type. A change to the rule has to be made in both places.
    const bool valid = CoreEdit::HasSize(args) && args->sceneId != nullptr && args->layoutId != nullptr &&
                       args->sceneItemId != nullptr;
    return CoreEdit::Run(handle, valid, L"Core scene-item toggle command arguments did not match the E1 ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring sceneId = CoreEdit::Text(args->sceneId);
                             const std::wstring layoutId = CoreEdit::Text(args->layoutId);
                             const std::wstring itemId = CoreEdit::Text(args->sceneItemId);
                             // No wanted state is passed, so the session has to derive it. Bit 0
                             // of flags goes where the setters pass bit 0 of
                             // requireActiveCollection: flags 3 gives true, flags 2 gives false.
                             return session.ToggleCoreSceneItemEnabled(sceneId, layoutId, itemId,
                                                                       (args->flags & 1u) != 0);
                         });
}

OrvexRuntimeStatus
orvex_runtime_core_set_scene_item_locked_implementation(OrvexRuntimeHandle handle,
                                                        const OrvexRuntimeCoreSceneItemBoolArgs* args)
{
    return CoreEdit::Run(handle, NamesItemInLayout(args),
                         L"Core scene-item lock command arguments did not match the E1 ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring sceneId = CoreEdit::Text(args->sceneId);
                             const std::wstring layoutId = CoreEdit::Text(args->layoutId);
                             const std::wstring itemId = CoreEdit::Text(args->sceneItemId);
                             // value and requireActiveCollection are read just as for visibility,
                             // so one filled record can serve both exports.
                             return session.SetCoreSceneItemLocked(sceneId, layoutId, itemId, args->value != 0,
                                                                   (args->requireActiveCollection & 1u) != 0);
                         });
}

// The flag is the item's in every layout, so the layout is not read.
OrvexRuntimeStatus
orvex_runtime_core_set_scene_item_hide_in_mixer_implementation(OrvexRuntimeHandle handle,
                                                               const OrvexRuntimeCoreSceneItemBoolArgs* args)
{
    // A null layoutId passes here, although the record type is the one the per-layout setters use.
    // NamesItemInLayout would refuse calls that this export accepts.
    const bool valid = CoreEdit::HasSize(args) && args->sceneId != nullptr && args->sceneItemId != nullptr;
    return CoreEdit::Run(handle, valid, L"Core scene-item mixer-visibility arguments did not match the ABI contract.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring sceneId = CoreEdit::Text(args->sceneId);
                             const std::wstring itemId = CoreEdit::Text(args->sceneItemId);
                             // requireActiveCollection is not read either, so its bit 0 has no
                             // effect on this call.
                             return session.SetCoreSceneItemHideInMixer(sceneId, itemId, args->value != 0);
                         });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_set_scene_item_enabled(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemBoolArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_set_scene_item_enabled_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_toggle_scene_item_enabled(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemArgs* args)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_core_toggle_scene_item_enabled_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_set_scene_item_locked(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemBoolArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_set_scene_item_locked_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_set_scene_item_hide_in_mixer(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneItemBoolArgs* args)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_core_set_scene_item_hide_in_mixer_implementation(runtime, args); });
}
