// Drawing tool presets through the exported interface.

#include "orvex/runtime/core_edits.h"

#include "foundation/core/Export.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/RuntimeExportWrapper.h"

#include <string>

namespace Orvex::Native::Runtime
{

// Lets C callers create, update, apply and remove drawing tool presets, each through one call on
// the application session. An exported function wraps its implementation in GuardStatusExport; the
// implementation checks the record, and CoreEdit::Run resolves the handle and runs the callback
// that converts the texts. Creating starts from a collection, a source and a name, while the later
// operations name an existing preset by its id. There is no shared runner, so each implementation
// carries its own check and message.
OrvexRuntimeStatus
orvex_runtime_core_create_draw_tool_preset_implementation(OrvexRuntimeHandle handle,
                                                          const OrvexRuntimeCoreDrawToolPresetCreateArgs* args)
{
    // The size test comes first so that no text pointer is read from a null or wrongly sized
    // record. An empty name is not refused here, only a null one.
    const bool valid =
        CoreEdit::HasSize(args) && args->collectionId != nullptr && args->sourceId != nullptr && args->name != nullptr;
    // Despite its wording, this sentence is returned only for a refused record. When the session
    // itself fails to create the preset, the status comes from the session's result.
    return CoreEdit::Run(handle, valid, L"Drawing tool preset could not be created.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring collectionId = CoreEdit::Text(args->collectionId);
                             const std::wstring sourceId = CoreEdit::Text(args->sourceId);
                             const std::wstring name = CoreEdit::Text(args->name);
                             return session.CreateCoreDrawToolPreset(collectionId, sourceId, name);
                         });
}

// Shares its record type with apply, so the session method named in the callback is what sets the
// two apart. Calling the wrong one would still compile.
OrvexRuntimeStatus
orvex_runtime_core_update_draw_tool_preset_implementation(OrvexRuntimeHandle handle,
                                                          const OrvexRuntimeCoreDrawToolPresetSourceArgs* args)
{
    // Both ids are required, because the session is given a preset and a source together.
    const bool valid = CoreEdit::HasSize(args) && args->presetId != nullptr && args->sourceId != nullptr;
    return CoreEdit::Run(handle, valid, L"Drawing tool preset could not be updated.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring presetId = CoreEdit::Text(args->presetId);
                             return session.UpdateCoreDrawToolPreset(presetId, CoreEdit::Text(args->sourceId));
                         });
}

// Has the same checks as update, so a change to what the shared record requires has to be made in
// both places.
OrvexRuntimeStatus
orvex_runtime_core_apply_draw_tool_preset_implementation(OrvexRuntimeHandle handle,
                                                         const OrvexRuntimeCoreDrawToolPresetSourceArgs* args)
{
    const bool valid = CoreEdit::HasSize(args) && args->presetId != nullptr && args->sourceId != nullptr;
    return CoreEdit::Run(handle, valid, L"Drawing tool preset could not be applied.",
                         [&](ApplicationSession& session)
                         {
                             const std::wstring presetId = CoreEdit::Text(args->presetId);
                             return session.ApplyCoreDrawToolPreset(presetId, CoreEdit::Text(args->sourceId));
                         });
}

// Needs only the preset id and therefore takes the general one-id record, which does not itself
// say what kind of id it holds.
OrvexRuntimeStatus orvex_runtime_core_remove_draw_tool_preset_implementation(OrvexRuntimeHandle handle,
                                                                             const OrvexRuntimeCoreEntityIdArgs* args)
{
    // An empty id gets past this test and is left to the session to judge.
    const bool valid = CoreEdit::HasSize(args) && args->id != nullptr;
    return CoreEdit::Run(handle, valid, L"Drawing tool preset could not be removed.",
                         [&](ApplicationSession& session)
                         { return session.RemoveCoreDrawToolPreset(CoreEdit::Text(args->id)); });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// The implementation does not catch exceptions itself, so a malformed text reaches the caller as a
// status only because of the guard here.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_create_draw_tool_preset(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreDrawToolPresetCreateArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_create_draw_tool_preset_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_update_draw_tool_preset(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreDrawToolPresetSourceArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_update_draw_tool_preset_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_core_apply_draw_tool_preset(
    OrvexRuntimeHandle runtime, const OrvexRuntimeCoreDrawToolPresetSourceArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_apply_draw_tool_preset_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_remove_draw_tool_preset(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreEntityIdArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_core_remove_draw_tool_preset_implementation(runtime, args); });
}
