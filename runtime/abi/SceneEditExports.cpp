// The scene editing surface's exports: each checks its record (size, required texts,
// field ranges) before it resolves the runtime handle, converts the texts and calls one
// session operation; the two hit tests then write their results.

#include "orvex/runtime/scene_edit.h"

#include "foundation/core/Export.h"
#include "runtime/abi/DisplayExports.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/graphics/SceneEditHitTesting.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysSceneEdit.h"
#include "runtime/session/UiLocalization.h"

#include <cmath>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// The equality is exact, so a record built to a smaller or larger layout is refused as well as a
// null one. The checks below put this test first: the || chains stop at a failure, so the other
// fields are read only from a non-null record of the expected size.
template <typename Record> bool HasSize(const Record* record) noexcept
{
    return record != nullptr && record->size == sizeof(Record);
}

// Refuses NaN and both infinities for a coordinate pair. Range comparisons alone would not do,
// because any ordered comparison with NaN is false.
bool Finite(double x, double y) noexcept
{
    return std::isfinite(x) && std::isfinite(y);
}

// The message goes into the status as given, while the errors of CopySceneItemIds pass a key
// through UiMessage first.
OrvexRuntimeStatus Contract(const wchar_t* message)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, message);
}

// No length is passed along, so the host's text has to end with a zero unit. The cast relies on
// OrvexRuntimeChar16 having the same 16-bit layout as char16_t.
std::wstring Text(const OrvexRuntimeChar16* text)
{
    return Abi::FromAbiText(reinterpret_cast<const char16_t*>(text));
}

// The host's id list as wide texts; a null list with entries or an empty entry refuses
// the whole call.
bool CopySceneItemIds(const OrvexRuntimeChar16* const* itemIds, std::uint64_t itemCount, std::vector<std::wstring>& ids,
                      OrvexRuntimeStatus& status)
{
    // Start from an empty list, so that on success ids holds this call's entries and nothing left
    // by the caller.
    ids.clear();
    // A null list is an error only when the count promises entries. Null with a count of 0 passes,
    // the loop does not run, and the result is success with no ids; callers that need an item
    // check the count themselves.
    if (itemIds == nullptr && itemCount > 0)
    {
        status = MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"native.1895516411501d71"));
        return false;
    }
    ids.reserve(static_cast<std::size_t>(itemCount));
    for (std::uint64_t index = 0; index < itemCount; ++index)
    {
        const OrvexRuntimeChar16* entry = itemIds[index];
        // The pointer is tested before its first unit is read. With three entries of which the
        // second is empty, the first has already been copied, so the list is cleared before the
        // refusal and no caller can act on part of a selection.
        if (entry == nullptr || entry[0] == 0)
        {
            ids.clear();
            status = MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(L"native.2983bf831ac113aa"));
            return false;
        }
        // Order and duplicates are kept as the host sent them; nothing here sorts or merges ids.
        ids.push_back(Text(entry));
    }
    status = OkStatus();
    return true;
}

// The single way from these exports into the session. The callable gets the session by reference
// for the length of the call, and whatever it returns has to be something ToStatus accepts.
// Callers finish their record checks first, so a malformed record is reported even when the handle
// is bad too.
template <typename Call> OrvexRuntimeStatus Run(OrvexRuntimeHandle handle, Call&& call)
{
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(call(*session)); });
}

std::uint32_t Flag(bool value) noexcept
{
    return value ? 1u : 0u;
}

// Every field of the result from a successful test; the texts become owned strings.
void WriteHitTestResult(const Graphics::SceneEditHitTestResult& tested, OrvexRuntimeSceneEditHitTestResult& out)
{
    // The result is built in a local and copied out at the end, so an exception while the strings
    // are made leaves the caller's record as it was.
    OrvexRuntimeSceneEditHitTestResult written{};
    written.size = sizeof(OrvexRuntimeSceneEditHitTestResult);
    // All three strings get an empty value before the first allocation, because the catch block
    // disposes all of them however far the try block came.
    written.hitItemId = EmptyOwnedString();
    written.hitSourceId = EmptyOwnedString();
    written.targetSceneId = EmptyOwnedString();
    // If making the third string throws, the first two already own memory and the third is still
    // empty. Disposing all three then releases what was made, and the exception goes on to the
    // export's guard.
    try
    {
        written.hitItemId = MakeOwnedString(tested.ItemId);
        written.hitSourceId = MakeOwnedString(tested.SourceId);
        written.targetSceneId = MakeOwnedString(tested.EditContextId);
    }
    catch (...)
    {
        DisposeOwnedString(written.hitItemId);
        DisposeOwnedString(written.hitSourceId);
        DisposeOwnedString(written.targetSceneId);
        throw;
    }
    written.hit = Flag(tested.Hit);
    written.itemFlagA = Flag(tested.Editable);
    written.itemFlagB = Flag(tested.Enabled);
    written.locked = Flag(tested.Locked);
    written.itemValue = static_cast<std::uint64_t>(tested.DisplayOrder);
    written.candidateCount = tested.CandidateCount;
    written.itemX = tested.Left;
    written.itemY = tested.Top;
    written.itemWidth = tested.Width;
    written.itemHeight = tested.Height;
    written.itemRotation = tested.Rotation;
    written.snapX = tested.SnapDeltaX;
    written.snapY = tested.SnapDeltaY;
    written.snappedX = Flag(tested.SnappedX);
    written.snappedY = Flag(tested.SnappedY);
    const auto role = static_cast<std::uint32_t>(tested.Role);
    // Roles 2 to 10 pass through unchanged and every other value becomes 1. So 5 stays 5, while 0
    // and 11 both give 1, and the host never receives a role number outside 1 to 10.
    written.dragRole = role >= 2 && role <= 10 ? role : 1u;
    written.scopeFlag = Flag(tested.AllowUnselectedItems);
    written.sourceSizeEditable = Flag(tested.HasSourceDimensions);
    written.sourceSizeEditing = Flag(tested.IsEditTarget);
    // Ownership of the strings moves to the caller here. The old contents of out are overwritten
    // without being disposed, so a host that reuses a record has to dispose the earlier result
    // first.
    out = written;
}

} // namespace

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;
namespace Graphics = Orvex::Native::Graphics;

// Finds what lies at a point of a multiview drawn at the given width and height. The result is
// pure output: its incoming size is not checked, and it is reset before the arguments are looked
// at.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_multiview_hit_test(OrvexRuntimeHandle runtime, const OrvexRuntimeMultiviewHitTestArgs* args,
                                 OrvexRuntimeMultiviewHitTestResult* result)
{
    return GuardStatusExport(
        [&]
        {
            // This has to come first, since the next steps write through the pointer.
            if (result == nullptr)
            {
                return Contract(L"Multiview hit-test result output did not match the Runtime ABI contract.");
            }
            *result = OrvexRuntimeMultiviewHitTestResult{};
            // Size and empty strings are set before the argument check, so a refused or failed
            // call still leaves a well-formed result with no hit instead of whatever the host had
            // in that memory.
            result->size = sizeof(OrvexRuntimeMultiviewHitTestResult);
            result->hitSceneId = EmptyOwnedString();
            result->hitSourceId = EmptyOwnedString();
            // A zero width or height leaves no area to test in. Target is a two-way choice, so
            // only 0 and 1 pass; the call below turns it into a bool, where an unchecked 2 would
            // silently count as 0. The page number is not checked here and goes to the session as
            // it came.
            if (!HasSize(args) || !Finite(args->x, args->y) || args->width == 0 || args->height == 0 ||
                args->target > 1)
            {
                return Contract(L"Multiview hit-test arguments did not match the Runtime ABI contract.");
            }
            // The session fills these two texts through references. They must outlive the call, as
            // they are read after Run has returned.
            std::wstring sceneId;
            std::wstring sourceId;
            OrvexRuntimeStatus status =
                Run(runtime,
                    [&](ApplicationSession& session)
                    {
                        return session.HitTestMultiviewItem(
                            FromDisplayTextView(args->multiviewId), FromDisplayTextView(args->sceneId), args->x,
                            args->y, args->width, args->height, args->page, args->target == 1, sceneId, sourceId);
                    });
            if (status.code == ORVEX_RUNTIME_STATUS_SUCCESS)
            {
                // The scene string is held in a local while the source string is made. Until both
                // exist the result keeps its empty strings, so it never refers to memory that the
                // catch block has released.
                OrvexRuntimeOwnedString scene = MakeOwnedString(sceneId);
                OrvexRuntimeOwnedString source = EmptyOwnedString();
                try
                {
                    source = MakeOwnedString(sourceId);
                }
                catch (...)
                {
                    DisposeOwnedString(scene);
                    throw;
                }
                // A hit is derived from the texts: either id is enough. When both are empty the
                // call still succeeds and reports hit as 0, so a host has to read this field and
                // not only the status.
                result->hit = Flag(!sceneId.empty() || !sourceId.empty());
                result->hitSceneId = scene;
                result->hitSourceId = source;
            }
            return status;
        });
}

// Unlike the multiview test, this one requires the host to set the size of the result beforehand,
// and it leaves the result untouched unless the session call succeeds. A result that was filled
// goes back through the dispose export below.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_scene_edit_hit_test(OrvexRuntimeHandle runtime, const OrvexRuntimeSceneEditHitTestArgs* args,
                                  OrvexRuntimeSceneEditHitTestResult* result)
{
    return GuardStatusExport(
        [&]
        {
            // Both canvas sides must be finite and above zero, so 0, negative sizes, NaN and
            // infinity are all refused. Flags below 16 means that only the four lowest bits may be
            // set. The item id and the view scale are not checked here.
            if (!HasSize(args) || !HasSize(result) || args->scene == nullptr || args->layoutId == nullptr ||
                !Finite(args->x, args->y) || !std::isfinite(args->canvasWidth) || !(args->canvasWidth > 0.0) ||
                !std::isfinite(args->canvasHeight) || !(args->canvasHeight > 0.0) || args->flags >= 16)
            {
                return Contract(L"Scene edit hit-test arguments did not match the X0 ABI contract.");
            }
            Graphics::SceneEditHitTestResult tested;
            OrvexRuntimeStatus status = Run(runtime,
                                            [&](ApplicationSession& session)
                                            {
                                                SceneEditHitTestArguments request;
                                                // The scene text was checked for null above, so a
                                                // scene is always given on this path. It may be an
                                                // id or a name, as the field it fills says.
                                                request.hasScene = true;
                                                request.sceneIdOrName = Text(args->scene);
                                                request.layoutId = Text(args->layoutId);
                                                request.targetItemId = Text(args->itemId);
                                                request.x = args->x;
                                                request.y = args->y;
                                                request.canvasWidth = args->canvasWidth;
                                                request.canvasHeight = args->canvasHeight;
                                                request.displayScale = args->viewScale;
                                                request.flags = args->flags;
                                                // Set before the call because the session receives
                                                // this same object. The field is later copied to
                                                // scopeFlag, so the host sees 1 there unless the
                                                // session changes it.
                                                tested.AllowUnselectedItems = true;
                                                return session.HitTestSceneEdit(request, tested, {}, true);
                                            });
            if (status.code == ORVEX_RUNTIME_STATUS_SUCCESS)
            {
                WriteHitTestResult(tested, *result);
            }
            return status;
        });
}

// Releases what WriteHitTestResult allocated. A new owned string in the result has to be added in
// each place that lists them: the empty start values, the catch block and the member list here.
extern "C" ORVEX_EXPORT void
orvex_runtime_scene_edit_hit_test_result_dispose(OrvexRuntimeSceneEditHitTestResult* result)
{
    using Result = OrvexRuntimeSceneEditHitTestResult;
    DisposeRecordWithOwnedMembers(result, sizeof(Result), &Result::hitItemId, &Result::hitSourceId,
                                  &Result::targetSceneId);
}

// Applies a list of item ids to the selection of one scene and layout, in the way the mode says.
// Modes run from 1 to 9, and the reserved field has to be zero.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_scene_edit_select(OrvexRuntimeHandle runtime, const OrvexRuntimeSceneEditSelectionArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            if (!HasSize(args) || args->scene == nullptr || args->layoutId == nullptr || args->mode < 1 ||
                args->mode > 9 || args->reserved != 0)
            {
                return Contract(L"Scene edit selection arguments did not match the X0 ABI contract.");
            }
            // Modes 4, 8 and 9 may come without items; the other six are refused with an empty
            // list. Mode 1 with a count of 0 stops here, while mode 4 with a count of 0 goes on
            // with an empty id list.
            if (args->itemCount == 0 && args->mode != 4 && args->mode != 8 && args->mode != 9)
            {
                return Contract(L"Scene edit selection requires at least one item unless the mode is clear.");
            }
            std::vector<std::wstring> ids;
            // The status exists only within this if. On failure it carries the reason from
            // CopySceneItemIds, and the session is not reached.
            if (OrvexRuntimeStatus copied{}; !CopySceneItemIds(args->itemIds, args->itemCount, ids, copied))
            {
                return copied;
            }
            return Run(
                runtime, [&](ApplicationSession& session)
                { return session.SetSceneEditSelection(Text(args->scene), Text(args->layoutId), ids, args->mode); });
        });
}

// Starts a move of one or more items from the given point. The later update, commit and cancel
// calls name no scene or items, so they act on the move that the session keeps from this call. A
// host therefore begins first, updates as the pointer travels, and ends with commit or cancel.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_scene_edit_move_begin(OrvexRuntimeHandle runtime, const OrvexRuntimeSceneEditMoveBeginArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            // At least one item is required here, so the empty list that CopySceneItemIds would
            // accept is refused beforehand.
            if (!HasSize(args) || args->scene == nullptr || args->layoutId == nullptr || args->itemCount == 0 ||
                !Finite(args->x, args->y) || args->reserved != 0)
            {
                return Contract(L"Scene edit move-begin arguments did not match the X0 ABI contract.");
            }
            std::vector<std::wstring> ids;
            if (OrvexRuntimeStatus copied{}; !CopySceneItemIds(args->itemIds, args->itemCount, ids, copied))
            {
                return copied;
            }
            return Run(
                runtime, [&](ApplicationSession& session)
                { return session.BeginSceneItemMove(Text(args->scene), Text(args->layoutId), ids, args->x, args->y); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_scene_edit_move_update(OrvexRuntimeHandle runtime, const OrvexRuntimeSceneEditMoveUpdateArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            // Masking off the one known flag leaves the unknown bits, and any of them refuses the
            // call. Flags of 0 and the no-snap flag alone are the two values that pass.
            if (!HasSize(args) || !Finite(args->x, args->y) ||
                (args->flags & ~ORVEX_RUNTIME_SCENE_EDIT_MOVE_NO_SNAP) != 0)
            {
                return Contract(L"Scene edit move-update arguments did not match the X0 ABI contract.");
            }
            return Run(runtime, [&](ApplicationSession& session)
                       { return session.UpdateSceneItemMove(args->x, args->y, args->flags); });
        });
}

// There is no record to check: the handle alone leads to the session that holds the move.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_scene_edit_move_commit(OrvexRuntimeHandle runtime)
{
    return GuardStatusExport(
        [&] { return Run(runtime, [](ApplicationSession& session) { return session.CommitSceneItemMove(); }); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_scene_edit_move_cancel(OrvexRuntimeHandle runtime)
{
    return GuardStatusExport(
        [&] { return Run(runtime, [](ApplicationSession& session) { return session.CancelSceneItemMove(); }); });
}

// Starts a drag of one handle of a single item. It follows the same pattern as a move, with its
// own update, commit and cancel, and the item and role are given only here.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_scene_edit_transform_drag_begin(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSceneEditTransformDragBeginArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            // The role test is a range between two named constants, so it holds only while the
            // drag roles between them stay numbered without gaps. A new role outside that range
            // would be refused until the bounds change.
            if (!HasSize(args) || args->scene == nullptr || args->layoutId == nullptr || args->itemId == nullptr ||
                args->role < ORVEX_RUNTIME_SCENE_EDIT_DRAG_ROTATE ||
                args->role > ORVEX_RUNTIME_SCENE_EDIT_DRAG_BOTTOM_RIGHT || !Finite(args->x, args->y) ||
                args->reserved != 0)
            {
                return Contract(L"Scene edit transform-drag begin arguments did not match the X0 ABI contract.");
            }
            return Run(runtime,
                       [&](ApplicationSession& session)
                       {
                           return session.BeginSceneItemTransformDrag(Text(args->scene), Text(args->layoutId),
                                                                      Text(args->itemId), args->role, args->x, args->y);
                       });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_scene_edit_transform_drag_update(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSceneEditTransformDragUpdateArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            // Symmetric cropping only makes sense together with cropping, so that flag without the
            // crop flag is refused; both together, or crop alone, pass. The null test is needed
            // because this is worked out before HasSize has looked at the pointer.
            const bool symmetricWithoutCrop = args != nullptr &&
                                              (args->flags & ORVEX_RUNTIME_SCENE_EDIT_DRAG_SYMMETRIC_CROP) != 0 &&
                                              (args->flags & ORVEX_RUNTIME_SCENE_EDIT_DRAG_CROP) == 0;
            // The limit of 15 leaves the four lowest bits usable, so 16 or any higher bit is
            // refused.
            if (!HasSize(args) || !Finite(args->x, args->y) || args->flags > 15 || symmetricWithoutCrop)
            {
                return Contract(L"Scene edit transform-drag update arguments did not match the X0 ABI contract.");
            }
            return Run(runtime, [&](ApplicationSession& session)
                       { return session.UpdateSceneItemTransformDrag(args->x, args->y, args->flags); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_scene_edit_transform_drag_commit(OrvexRuntimeHandle runtime)
{
    return GuardStatusExport(
        [&]
        { return Run(runtime, [](ApplicationSession& session) { return session.CommitSceneItemTransformDrag(); }); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_scene_edit_transform_drag_cancel(OrvexRuntimeHandle runtime)
{
    return GuardStatusExport(
        [&]
        { return Run(runtime, [](ApplicationSession& session) { return session.CancelSceneItemTransformDrag(); }); });
}

// Applies one numbered action to one item in a single call, without a begin or commit. Actions 1
// to 34 are let through; 0 and 35 are refused here, before the session sees them.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_scene_edit_apply_transform_action(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSceneEditTransformActionArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            if (!HasSize(args) || args->scene == nullptr || args->layoutId == nullptr || args->itemId == nullptr ||
                args->action < 1 || args->action > 34 || args->reserved != 0)
            {
                return Contract(L"Scene edit transform-action arguments did not match the X0 ABI contract.");
            }
            return Run(runtime,
                       [&](ApplicationSession& session)
                       {
                           return session.ApplySceneItemTransformAction(Text(args->scene), Text(args->layoutId),
                                                                        Text(args->itemId), args->action);
                       });
        });
}

namespace
{

// Shared by transform copy and paste, which take the same record: both need a scene, a layout and
// an item. Only the error message differs between the two exports.
bool ValidClipboard(const OrvexRuntimeSceneEditTransformClipboardArgs* args) noexcept
{
    return HasSize(args) && args->scene != nullptr && args->layoutId != nullptr && args->itemId != nullptr &&
           args->reserved == 0;
}

} // namespace

// The record names the item to read from. Nothing is returned to the host but a status, so the
// copied transform stays on the runtime side for a later paste.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_scene_edit_copy_transform(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSceneEditTransformClipboardArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            if (!ValidClipboard(args))
            {
                return Contract(L"Scene edit transform-copy arguments did not match the X0 ABI contract.");
            }
            return Run(runtime,
                       [&](ApplicationSession& session) {
                           return session.CopySceneItemTransform(Text(args->scene), Text(args->layoutId),
                                                                 Text(args->itemId));
                       });
        });
}

// Here the same record names the item that receives the transform. The values are not in the
// arguments, so a copy has to come before this call.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_scene_edit_paste_transform(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSceneEditTransformClipboardArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            if (!ValidClipboard(args))
            {
                return Contract(L"Scene edit transform-paste arguments did not match the X0 ABI contract.");
            }
            return Run(runtime,
                       [&](ApplicationSession& session) {
                           return session.PasteSceneItemTransform(Text(args->scene), Text(args->layoutId),
                                                                  Text(args->itemId));
                       });
        });
}

// Source copying names a scene and an item but no layout, unlike the transform calls above.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_scene_edit_copy_source(OrvexRuntimeHandle runtime, const OrvexRuntimeSceneEditSourceCopyArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            if (!HasSize(args) || args->scene == nullptr || args->itemId == nullptr || args->reserved != 0)
            {
                return Contract(L"Scene edit source-copy arguments did not match the X0 ABI contract.");
            }
            return Run(runtime, [&](ApplicationSession& session)
                       { return session.CopySceneItemSource(Text(args->scene), Text(args->itemId)); });
        });
}

// Only the destination scene is given; which source is pasted depends on the earlier source copy.
// The record check is the same as for the duplicate paste below, and the two differ in the session
// operation they choose.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_scene_edit_paste_source_reference(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSceneEditSourcePasteReferenceArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            if (!HasSize(args) || args->scene == nullptr || args->reserved != 0)
            {
                return Contract(L"Scene edit source-paste-reference arguments did not match the X0 ABI contract.");
            }
            return Run(runtime, [&](ApplicationSession& session)
                       { return session.PasteSceneItemSourceReference(Text(args->scene)); });
        });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_scene_edit_paste_source_duplicate(
    OrvexRuntimeHandle runtime, const OrvexRuntimeSceneEditSourcePasteDuplicateArgs* args)
{
    return GuardStatusExport(
        [&]
        {
            if (!HasSize(args) || args->scene == nullptr || args->reserved != 0)
            {
                return Contract(L"Scene edit source-paste-duplicate arguments did not match the X0 ABI contract.");
            }
            return Run(runtime, [&](ApplicationSession& session)
                       { return session.PasteSceneItemSourceDuplicate(Text(args->scene)); });
        });
}
