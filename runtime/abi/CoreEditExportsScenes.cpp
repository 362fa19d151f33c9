// The scene exports: create, configure, rename, delete, duplicate, clone, move, the
// three presentation flags, scene groups, and the notes of scenes, sources and dynamic
// content.

#include "orvex/runtime/core_edits.h"

#include "foundation/core/Export.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/core/domain/SceneRecords.h"
#include "runtime/session/UiLocalization.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace Orvex::Native::Runtime
{

namespace
{

using CoreEdit::HasSize;
using CoreEdit::Run;
using CoreEdit::Text;

// Both ends are included, and so is each value between them. A kind numbered inside the range is
// admitted with no change here; one numbered outside it needs this check moved.
bool IsNoteOwnerKind(std::uint32_t kind) noexcept
{
    return kind >= ORVEX_RUNTIME_NOTE_OWNER_SCENE && kind <= ORVEX_RUNTIME_NOTE_OWNER_DYNAMIC_CONTENT_ITEM;
}

// Throws for text that is not Unicode; the guard answers it with code 8.
std::u16string ToUtf16(const std::wstring& text)
{
    // The snapshot hands out UTF-16, while the session's texts are wide strings, whose unit size
    // depends on the platform. On failure the throw discards whatever was converted so far.
    std::u16string converted;
    if (!Core::Text::TryWideToUtf16(text, converted))
    {
        throw std::invalid_argument("Invalid Unicode text.");
    }
    return converted;
}

} // namespace

// The texts a filled note snapshot points into.
struct OwnedSceneSourceNote
{
    // The snapshot holds bare pointers into these strings, so they must stay unchanged, and the
    // object must stay where it is, until the snapshot is disposed. Short strings may be stored
    // inside the object itself, so even moving it could break the pointers.
    std::u16string ownerId;
    std::u16string richText;
    std::u16string plainText;
};

// Reads one note and fills the snapshot with pointers into a heap object that the snapshot then
// owns. Until the read and the three conversions have succeeded, the snapshot holds nothing but
// its size, so a failure or a throw hands the caller no half-filled view.
OrvexRuntimeStatus PrepareNoteView(ApplicationSession& session, std::uint32_t ownerKind, const std::wstring& ownerId,
                                   OrvexRuntimeCoreSceneSourceNoteSnapshot& snapshot)
{
    // The read export has cleared the record already; doing it here too keeps the rule whoever
    // calls this function.
    std::memset(static_cast<void*>(&snapshot), 0, sizeof(snapshot));
    // Must follow the memset, which would wipe the size again.
    snapshot.size = sizeof(snapshot);
    Core::SceneSourceNoteRecord note;
    const RuntimeResult read = session.ReadCoreSceneSourceNote(static_cast<std::int32_t>(ownerKind), ownerId, note);
    // The snapshot stays zeroed apart from size, so owner is null and there is nothing to dispose.
    if (read.Failed())
    {
        return ToStatus(read);
    }
    // The unique_ptr covers the conversions: if ToUtf16 throws for the second text, the object and
    // the first text are freed, and the snapshot has not been given a pointer yet.
    auto owner = std::make_unique<OwnedSceneSourceNote>();
    owner->ownerId = ToUtf16(ownerId);
    owner->richText = ToUtf16(note.rich_text_rtf_base64);
    owner->plainText = ToUtf16(note.plain_text);
    snapshot.ownerKind = ownerKind;
    // The pointers are taken after the strings have got their final contents, since a later
    // assignment could move their buffers.
    snapshot.ownerId = owner->ownerId.c_str();
    snapshot.richTextRtfBase64 = owner->richText.c_str();
    snapshot.plainText = owner->plainText.c_str();
    snapshot.cursorPosition = static_cast<std::uint32_t>(note.cursor_position);
    snapshot.isLocked = note.is_locked ? 1u : 0u;
    snapshot.verticalScrollOffset = note.vertical_scroll_offset;
    // Ownership passes to the snapshot last, and release leaves the object at its address, so the
    // pointers above stay good. From here the caller has to end its life through the dispose
    // export.
    snapshot.owner = owner.release();
    return OkStatus();
}

OrvexRuntimeStatus orvex_runtime_core_create_scene_implementation(OrvexRuntimeHandle handle,
                                                                  const OrvexRuntimeCoreChildNameArgs* args)
{
    // An empty parent id or name passes, as just null is tested; the session gets it as it is.
    const bool valid = HasSize(args) && args->parentId != nullptr && args->name != nullptr;
    // Type, transition and preview choices are not passed in this short form. The configured
    // export calls CreateCoreScene with the full list.
    return Run(handle, valid, L"Core scene create arguments did not match the E1 ABI contract.",
               [&](ApplicationSession& session)
               { return session.CreateCoreScene(Text(args->parentId), Text(args->name)); });
}

OrvexRuntimeStatus
orvex_runtime_core_create_scene_configured_implementation(OrvexRuntimeHandle handle,
                                                          const OrvexRuntimeCoreSceneCreateArgs* args)
{
    // Scene types 0 to 3 pass and 4 is refused. A single reserved bit in createOptions makes the
    // masked value nonzero and refuses the call, so unknown options are not silently dropped.
    // transitionId is not part of the check, so a null one does not refuse the call.
    const bool valid = HasSize(args) && args->collectionId != nullptr && args->name != nullptr &&
                       args->sceneType <= 3 && (args->createOptions & ORVEX_RUNTIME_SCENE_CREATE_RESERVED_MASK) == 0;
    return Run(handle, valid, L"Core configured scene create arguments did not match the E1 ABI contract.",
               [&](ApplicationSession& session)
               {
                   // The three conversions run in this order because they are separate statements;
                   // as call arguments their order would be unspecified.
                   const std::wstring collectionId = Text(args->collectionId);
                   const std::wstring name = Text(args->name);
                   const std::wstring transitionId = Text(args->transitionId);
                   // The four preview flags are passed by position as bools, so a swapped pair
                   // would compile unnoticed. Each is true for a nonzero field.
                   return session.CreateCoreScene(collectionId, name, args->sceneType, transitionId,
                                                  args->allowCardPreview != 0, args->allowHoverPreview != 0,
                                                  args->allowSourceCardPreview != 0, args->allowSourceHoverPreview != 0,
                                                  args->createOptions);
               });
}

OrvexRuntimeStatus orvex_runtime_core_rename_scene_implementation(OrvexRuntimeHandle handle,
                                                                  const OrvexRuntimeCoreEntityNameArgs* args)
{
    const bool valid = HasSize(args) && args->id != nullptr && args->name != nullptr;
    return Run(handle, valid, L"Core scene rename arguments did not match the E1 ABI contract.",
               [&](ApplicationSession& session)
               {
                   // The id is converted before the name, here and in the other exports that use a
                   // named local for it.
                   const std::wstring id = Text(args->id);
                   return session.RenameCoreScene(id, Text(args->name));
               });
}

OrvexRuntimeStatus orvex_runtime_core_delete_scene_implementation(OrvexRuntimeHandle handle,
                                                                  const OrvexRuntimeCoreEntityIdArgs* args)
{
    const bool valid = HasSize(args) && args->id != nullptr;
    return Run(handle, valid, L"Core scene delete arguments did not match the E1 ABI contract.",
               [&](ApplicationSession& session) { return session.DeleteCoreScene(Text(args->id)); });
}

OrvexRuntimeStatus orvex_runtime_core_duplicate_scene_implementation(OrvexRuntimeHandle handle,
                                                                     const OrvexRuntimeCoreEntityNameArgs* args)
{
    const bool valid = HasSize(args) && args->id != nullptr && args->name != nullptr;
    return Run(handle, valid, L"Core scene duplicate arguments did not match the E1 ABI contract.",
               [&](ApplicationSession& session)
               {
                   const std::wstring id = Text(args->id);
                   // Duplicate and clone take the same record and make the same checks; the
                   // difference between them lies wholly in the session method called.
                   return session.DuplicateCoreScene(id, Text(args->name));
               });
}

OrvexRuntimeStatus orvex_runtime_core_clone_scene_implementation(OrvexRuntimeHandle handle,
                                                                 const OrvexRuntimeCoreEntityNameArgs* args)
{
    const bool valid = HasSize(args) && args->id != nullptr && args->name != nullptr;
    return Run(handle, valid, L"Invalid scene clone request.",
               [&](ApplicationSession& session)
               {
                   const std::wstring id = Text(args->id);
                   return session.CloneCoreScene(id, Text(args->name));
               });
}

OrvexRuntimeStatus orvex_runtime_core_move_scene_implementation(OrvexRuntimeHandle handle,
                                                                const OrvexRuntimeCoreMoveArgs* args)
{
    // The accepted kinds are the range between two named constants, both included, so it relies on
    // the kinds in between being numbered without gaps.
    const bool valid = HasSize(args) && args->id != nullptr && args->moveKind >= ORVEX_RUNTIME_CORE_MOVE_EARLIER &&
                       args->moveKind <= ORVEX_RUNTIME_CORE_MOVE_LAST;
    return Run(handle, valid, L"Core scene move arguments did not match the E1 ABI contract.",
               [&](ApplicationSession& session) { return session.MoveCoreScene(Text(args->id), args->moveKind); });
}

OrvexRuntimeStatus orvex_runtime_core_create_scene_group_implementation(OrvexRuntimeHandle handle,
                                                                        const OrvexRuntimeCoreChildNameArgs* args)
{
    const bool valid = HasSize(args) && args->parentId != nullptr && args->name != nullptr;
    return Run(handle, valid, L"Core scene group create arguments did not match the E1 ABI contract.",
               [&](ApplicationSession& session)
               {
                   // The generic parentId field holds the collection id for this call.
                   const std::wstring collectionId = Text(args->parentId);
                   return session.CreateCoreSceneGroup(collectionId, Text(args->name));
               });
}

OrvexRuntimeStatus orvex_runtime_core_rename_scene_group_implementation(OrvexRuntimeHandle handle,
                                                                        const OrvexRuntimeCoreEntityNameArgs* args)
{
    const bool valid = HasSize(args) && args->id != nullptr && args->name != nullptr;
    return Run(handle, valid, L"Core scene group rename arguments did not match the E1 ABI contract.",
               [&](ApplicationSession& session)
               {
                   const std::wstring id = Text(args->id);
                   return session.RenameCoreSceneGroup(id, Text(args->name));
               });
}

OrvexRuntimeStatus orvex_runtime_core_delete_scene_group_implementation(OrvexRuntimeHandle handle,
                                                                        const OrvexRuntimeCoreEntityIdArgs* args)
{
    const bool valid = HasSize(args) && args->id != nullptr;
    return Run(handle, valid, L"Core scene group delete arguments did not match the E1 ABI contract.",
               [&](ApplicationSession& session) { return session.DeleteCoreSceneGroup(Text(args->id)); });
}

OrvexRuntimeStatus
orvex_runtime_core_toggle_scene_group_expanded_implementation(OrvexRuntimeHandle handle,
                                                              const OrvexRuntimeCoreEntityIdArgs* args)
{
    const bool valid = HasSize(args) && args->id != nullptr;
    // No wanted state is passed, so the session has to work out the new one itself. A caller that
    // needs a certain state must know the current one first.
    return Run(handle, valid, L"Core scene group expansion arguments did not match the E1 ABI contract.",
               [&](ApplicationSession& session) { return session.ToggleCoreSceneGroupExpanded(Text(args->id)); });
}

OrvexRuntimeStatus orvex_runtime_core_set_scene_hidden_implementation(OrvexRuntimeHandle handle,
                                                                      const OrvexRuntimeCoreSceneBoolArgs* args)
{
    const bool valid = HasSize(args) && args->sceneId != nullptr;
    // value is read as a truth value: 0 clears the hidden state, and 1 or 5 sets it.
    return Run(handle, valid, L"Core scene hidden-state command arguments did not match the X0 ABI contract.",
               [&](ApplicationSession& session)
               { return session.SetCoreSceneHidden(Text(args->sceneId), args->value != 0); });
}

OrvexRuntimeStatus
orvex_runtime_core_set_scene_normal_panel_visible_implementation(OrvexRuntimeHandle handle,
                                                                 const OrvexRuntimeCoreSceneBoolArgs* args)
{
    // Same record and checks as the hidden switch, but the sense of value is the opposite: nonzero
    // asks for visible.
    const bool valid = HasSize(args) && args->sceneId != nullptr;
    return Run(handle, valid,
               L"Core scene normal panel visibility command arguments did not match the X0 ABI contract.",
               [&](ApplicationSession& session)
               { return session.SetCoreSceneNormalPanelVisible(Text(args->sceneId), args->value != 0); });
}

OrvexRuntimeStatus
orvex_runtime_core_set_scene_list_color_implementation(OrvexRuntimeHandle handle,
                                                       const OrvexRuntimeCoreSceneListColorArgs* args)
{
    // Looked up before the check, so the message is fetched on accepted calls too. The local keeps
    // the text alive for the whole of Run.
    const std::wstring contract = UiMessage(L"automation.scene.listColor.contractInvalid");
    // The order matters: sceneId[0] may be read just after the null test. color is not tested, so
    // a null color does not refuse the call here.
    const bool valid = HasSize(args) && args->sceneId != nullptr && args->sceneId[0] != 0 && args->reserved == 0;
    return Run(handle, valid, contract,
               [&](ApplicationSession& session)
               {
                   const std::wstring sceneId = Text(args->sceneId);
                   return session.SetCoreSceneListColor(sceneId, Text(args->color));
               });
}

OrvexRuntimeStatus
orvex_runtime_core_read_scene_source_note_implementation(OrvexRuntimeHandle handle,
                                                         const OrvexRuntimeCoreSceneSourceNoteArgs* args,
                                                         OrvexRuntimeCoreSceneSourceNoteSnapshot* snapshot)
{
    // Cleared before the arguments are checked, so a refused call or an unresolved handle also
    // leaves a zeroed record with its size set, not old pointers. This overwrites owner as well: a
    // filled snapshot must be disposed before it is used again, or its texts can no longer be
    // freed.
    if (snapshot != nullptr)
    {
        std::memset(static_cast<void*>(snapshot), 0, sizeof(*snapshot));
        snapshot->size = sizeof(*snapshot);
    }
    // snapshot is tested again because the block above merely skips a null one; here it refuses
    // the call. Owner kind is checked before the handle is resolved, so a bad kind is reported as
    // a contract failure whatever the handle.
    const bool valid = snapshot != nullptr && HasSize(args) && args->ownerId != nullptr && args->reserved == 0 &&
                       IsNoteOwnerKind(args->ownerKind);
    if (!valid)
    {
        return CoreEdit::ContractFailure(UiMessage(L"native.8458d710c51881f3"));
    }
    // Resolves the handle directly instead of going through Run, because PrepareNoteView already
    // returns a finished status where the callbacks given to Run return a RuntimeResult. snapshot
    // can be dereferenced, since the check has ruled out null.
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return PrepareNoteView(*session, args->ownerKind, Text(args->ownerId), *snapshot); });
}

OrvexRuntimeStatus
orvex_runtime_core_set_scene_source_note_implementation(OrvexRuntimeHandle handle,
                                                        const OrvexRuntimeCoreSceneSourceNoteMutationArgs* args)
{
    // isLocked must be exactly 0 or 1, stricter than the flags elsewhere that accept a nonzero
    // number. isfinite is needed besides the lower bound: positive infinity would pass the test
    // against 0.0. An offset of 0.0 or 12.5 is accepted, and -0.5 or NaN is refused. Both reserved
    // fields must be 0.
    const bool valid = HasSize(args) && args->ownerId != nullptr && args->richTextRtfBase64 != nullptr &&
                       args->plainText != nullptr && args->isLocked <= 1 && std::isfinite(args->verticalScrollOffset) &&
                       args->verticalScrollOffset >= 0.0 && args->reserved0 == 0 && args->reserved1 == 0 &&
                       IsNoteOwnerKind(args->ownerKind);
    if (!valid)
    {
        // The message is built on the refusal path alone, unlike the exports that pass theirs into
        // Run.
        return CoreEdit::ContractFailure(UiMessage(L"native.6afe253b5034a0df.RuntimeAbi.context3"));
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            // The new note is put together in a local record first, so the session is called once
            // with all its parts. A throw during a conversion leaves the stored note untouched.
            Core::SceneSourceNoteRecord note;
            const std::wstring ownerId = Text(args->ownerId);
            note.rich_text_rtf_base64 = Text(args->richTextRtfBase64);
            note.plain_text = Text(args->plainText);
            note.cursor_position = args->cursorPosition;
            note.vertical_scroll_offset = args->verticalScrollOffset;
            note.is_locked = args->isLocked != 0;
            // The session returns a RuntimeResult, and WithResolvedRuntime is given a status,
            // hence the explicit ToStatus. The owner kind has passed its range check before the
            // cast.
            return ToStatus(session->SetCoreSceneSourceNote(static_cast<std::int32_t>(args->ownerKind), ownerId, note));
        });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// Generates the exported function for implementations that take a handle and one const record. For
// create_scene it calls orvex_runtime_core_create_scene_implementation inside the guard, so a
// throw from a conversion or the session meets the guard before the C boundary.
#define ORVEX_CORE_EDIT_EXPORT(name, Record)                                                                           \
    extern "C" ORVEX_EXPORT OrvexRuntimeStatus name(OrvexRuntimeHandle runtime, const Record* args)                    \
    {                                                                                                                  \
        return GuardStatusExport([&] { return name##_implementation(runtime, args); });                                \
    }

// Each line pairs an export with the record type its implementation takes; a wrong type fails to
// compile.
ORVEX_CORE_EDIT_EXPORT(orvex_runtime_core_create_scene, OrvexRuntimeCoreChildNameArgs)
ORVEX_CORE_EDIT_EXPORT(orvex_runtime_core_create_scene_configured, OrvexRuntimeCoreSceneCreateArgs)
ORVEX_CORE_EDIT_EXPORT(orvex_runtime_core_rename_scene, OrvexRuntimeCoreEntityNameArgs)
ORVEX_CORE_EDIT_EXPORT(orvex_runtime_core_delete_scene, OrvexRuntimeCoreEntityIdArgs)
ORVEX_CORE_EDIT_EXPORT(orvex_runtime_core_duplicate_scene, OrvexRuntimeCoreEntityNameArgs)
ORVEX_CORE_EDIT_EXPORT(orvex_runtime_core_clone_scene, OrvexRuntimeCoreEntityNameArgs)
ORVEX_CORE_EDIT_EXPORT(orvex_runtime_core_move_scene, OrvexRuntimeCoreMoveArgs)
ORVEX_CORE_EDIT_EXPORT(orvex_runtime_core_create_scene_group, OrvexRuntimeCoreChildNameArgs)
ORVEX_CORE_EDIT_EXPORT(orvex_runtime_core_rename_scene_group, OrvexRuntimeCoreEntityNameArgs)
ORVEX_CORE_EDIT_EXPORT(orvex_runtime_core_delete_scene_group, OrvexRuntimeCoreEntityIdArgs)
ORVEX_CORE_EDIT_EXPORT(orvex_runtime_core_toggle_scene_group_expanded, OrvexRuntimeCoreEntityIdArgs)
ORVEX_CORE_EDIT_EXPORT(orvex_runtime_core_set_scene_hidden, OrvexRuntimeCoreSceneBoolArgs)
ORVEX_CORE_EDIT_EXPORT(orvex_runtime_core_set_scene_normal_panel_visible, OrvexRuntimeCoreSceneBoolArgs)
ORVEX_CORE_EDIT_EXPORT(orvex_runtime_core_set_scene_list_color, OrvexRuntimeCoreSceneListColorArgs)
ORVEX_CORE_EDIT_EXPORT(orvex_runtime_core_set_scene_source_note, OrvexRuntimeCoreSceneSourceNoteMutationArgs)

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_core_read_scene_source_note(OrvexRuntimeHandle runtime, const OrvexRuntimeCoreSceneSourceNoteArgs* args,
                                          OrvexRuntimeCoreSceneSourceNoteSnapshot* snapshot)
{
    // Written out by hand because the macro has no place for the second pointer, the snapshot that
    // receives the note.
    return GuardStatusExport(
        [&] { return orvex_runtime_core_read_scene_source_note_implementation(runtime, args, snapshot); });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_core_scene_source_note_snapshot_dispose(OrvexRuntimeCoreSceneSourceNoteSnapshot* snapshot)
{
    // The type named here must be the one PrepareNoteView allocates, since it decides how the
    // object behind owner is destroyed. The export returns void, so it has no status to report and
    // does not use GuardStatusExport.
    DisposeOwnedRecord<OwnedSceneSourceNote>(snapshot);
}
