// The dynamic media template exports: motion templates assigned to dynamic image and
// video sources listed, added, changed and deleted, their field values and visibility
// per content item, and their placement per layout. Records are checked here; the core
// judges sources, templates, names and items.

#include "orvex/runtime/core_settings.h"

#include "foundation/core/Export.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/core/domain/DynamicContentRecords.h"
#include "runtime/core/domain/SceneItemRecords.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

// Upper bound on the elements one field-value call may pass: 4096 is accepted, 4097 is refused.
// The check runs before any element is read or memory is reserved, so it also limits what a
// caller's count can make this code allocate.
constexpr std::uint64_t kMaximumFieldValues = 4096;

// The heap block behind one snapshot: the view array and the text storage its views were made
// under live and die together. FillSnapshot allocates it and hands it out through the snapshot's
// owner field; the matching dispose export takes it back by the same instantiation, so a new
// snapshot kind needs its own alias and dispose.
template <typename View> struct OwnedViews
{
    // Must outlive the views, because it is the text owner that was active while they were built.
    RuntimeAbiTextOwner texts;
    // The snapshot's items pointer aims straight into this vector's buffer, so it must not grow or
    // be changed once the snapshot has been filled.
    std::vector<View> views;
};

using OwnedTemplates = OwnedViews<OrvexRuntimeDynamicMediaTemplateView>;
using OwnedFieldValues = OwnedViews<OrvexRuntimeDynamicMediaTemplateFieldValueView>;
using OwnedLayoutStates = OwnedViews<OrvexRuntimeDynamicMediaTemplateLayoutStateView>;

// Builds the status for a record that fails its checks. Each check passes its own message key, so
// the localized text tells which call was refused although the status code is the same for all of
// them.
OrvexRuntimeStatus Refused(const wchar_t* key)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(key));
}

// Tests for null before reading the first code unit. Only the length matters: a string holding a
// single space counts as non-empty and goes on to the core.
bool NonEmpty(const OrvexRuntimeChar16* text) noexcept
{
    return text != nullptr && text[0] != 0;
}

// Turns null into an empty string instead of handing it to the converter. The ids and names have
// passed NonEmpty by the time they get here, so in practice this matters for a field value, where
// null and empty both mean an empty value.
std::wstring Text(const OrvexRuntimeChar16* text)
{
    return text == nullptr ? std::wstring() : Abi::FromAbiText(text);
}

// Fills `snapshot` with one view per record, made by `toView` under the owner's texts.
template <typename Snapshot, typename View, typename Record, typename ToView>
void FillSnapshot(Snapshot& snapshot, const std::vector<Record>& records, ToView toView)
{
    // Held by a unique_ptr while views are made, so an exception from a conversion or an
    // allocation frees the whole block and leaves the caller's snapshot as it was.
    auto owner = std::make_unique<OwnedViews<View>>();
    {
        // Has to be open before the first toView call, since the text views are made while it is
        // active. The inner braces close it as soon as the loop ends, before ownership leaves this
        // function.
        const RuntimeAbiTextScope scope(owner->texts);
        // One allocation for the whole array, as the final count is known.
        owner->views.reserve(records.size());
        for (const Record& record : records)
        {
            View view = toView(record);
            // Stamped here for every view kind, so the toView lambdas only fill in data fields.
            view.size = sizeof(View);
            owner->views.push_back(view);
        }
    }
    // Built in a local and copied out at the end, so the caller never sees a half-filled snapshot.
    // Value initialization zeroes the fields not set below.
    Snapshot filled{};
    filled.size = sizeof(filled);
    // data() on an empty vector may or may not be null, so an empty result is pinned to a null
    // pointer with an item count of 0. Callers must treat that as success without rows, not as a
    // failure.
    filled.items = owner->views.empty() ? nullptr : owner->views.data();
    filled.itemCount = owner->views.size();
    // Ownership passes to the caller here, after every step that can throw. From now on only the
    // matching dispose export can free the block.
    filled.owner = owner.release();
    // Overwrites the record without looking at its old owner, so a snapshot that is still filled
    // has to be disposed before it is used for another read.
    snapshot = filled;
}

} // namespace

OrvexRuntimeStatus orvex_runtime_dynamic_media_template_get_snapshot_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeDynamicMediaTemplateSnapshotArgs* args,
    OrvexRuntimeDynamicMediaTemplateSnapshot* snapshot)
{
    // The order matters: null is ruled out first, then the sizes, and only then are other fields
    // read. Sizes must match exactly, so a record from a build with a different layout is refused
    // whether it is smaller or larger. The caller must also set snapshot->size before the call,
    // even though the snapshot is output.
    if (args == nullptr || snapshot == nullptr || args->size != sizeof(*args) || snapshot->size != sizeof(*snapshot) ||
        !NonEmpty(args->sourceId) || args->reserved1 != 0)
    {
        return Refused(L"native.5f68b5c44d340a3d");
    }
    // The lambda captures args and snapshot by reference, so it must run before this call returns.
    // The same holds for the other implementations here.
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            // A local copy of the records that is gone when the lambda returns. The views
            // therefore cannot point into it, and their text has to be kept by the snapshot's
            // owner.
            std::vector<Core::DynamicMediaTemplateRecord> templates;
            if (RuntimeResult copied = session->CopyDynamicMediaTemplates(Text(args->sourceId), templates);
                copied.Failed())
            {
                // Returns before FillSnapshot, so on failure the caller's snapshot is untouched
                // and there is nothing new to dispose.
                return ToStatus(copied);
            }
            FillSnapshot<OrvexRuntimeDynamicMediaTemplateSnapshot, OrvexRuntimeDynamicMediaTemplateView>(
                *snapshot, templates,
                [](const Core::DynamicMediaTemplateRecord& record)
                {
                    OrvexRuntimeDynamicMediaTemplateView view{};
                    view.id = MakeTextView(record.id);
                    view.sourceId = MakeTextView(record.source_id);
                    view.templateId = MakeTextView(record.template_id);
                    view.name = MakeTextView(record.name);
                    view.displayOrder = record.display_order;
                    view.createdUtc = MakeTextView(record.dynamic_template_created_utc);
                    view.updatedUtc = MakeTextView(record.dynamic_template_updated_utc);
                    return view;
                });
            return OkStatus();
        });
}

OrvexRuntimeStatus
orvex_runtime_dynamic_media_template_add_implementation(OrvexRuntimeHandle handle,
                                                        const OrvexRuntimeDynamicMediaTemplateAddArgs* args)
{
    // The three strings are required, and the reserved field must be zero, so a caller that leaves
    // it uninitialized is refused. Whether the source and template exist is left to the session.
    if (args == nullptr || args->size != sizeof(*args) || !NonEmpty(args->sourceId) || !NonEmpty(args->templateId) ||
        !NonEmpty(args->name) || args->reserved1 != 0)
    {
        return Refused(L"native.9f728086bd82cd8b");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // Receives the record from the session but goes no further, as
                                   // this call has no output parameter. A caller that needs the
                                   // new assignment's id reads it from the source's snapshot.
                                   Core::DynamicMediaTemplateRecord added;
                                   return ToStatus(session->AddDynamicMediaTemplate(
                                       Text(args->sourceId), Text(args->templateId), Text(args->name), added));
                               });
}

OrvexRuntimeStatus
orvex_runtime_dynamic_media_template_update_implementation(OrvexRuntimeHandle handle,
                                                           const OrvexRuntimeDynamicMediaTemplateUpdateArgs* args)
{
    // An update names the assignment and gives both template and name. There is no partial form:
    // to change only the name, the caller must send the current template id again, because an
    // empty one is refused.
    if (args == nullptr || args->size != sizeof(*args) || !NonEmpty(args->assignmentId) ||
        !NonEmpty(args->templateId) || !NonEmpty(args->name) || args->reserved1 != 0)
    {
        return Refused(L"native.RuntimeAbi.1594aedf5bad");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // Required by the session call and then dropped; the caller
                                   // sees the changed record by taking a new snapshot.
                                   Core::DynamicMediaTemplateRecord updated;
                                   return ToStatus(session->UpdateDynamicMediaTemplate(
                                       Text(args->assignmentId), Text(args->templateId), Text(args->name), updated));
                               });
}

OrvexRuntimeStatus
orvex_runtime_dynamic_media_template_delete_implementation(OrvexRuntimeHandle handle,
                                                           const OrvexRuntimeDynamicMediaTemplateDeleteArgs* args)
{
    // Deletion needs only the assignment id, not the source it belongs to.
    if (args == nullptr || args->size != sizeof(*args) || !NonEmpty(args->assignmentId) || args->reserved1 != 0)
    {
        return Refused(L"native.5035ea6c84bf3665");
    }
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->DeleteDynamicMediaTemplate(Text(args->assignmentId))); });
}

OrvexRuntimeStatus orvex_runtime_dynamic_media_template_field_values_get_snapshot_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeDynamicMediaTemplateFieldValuesSnapshotArgs* args,
    OrvexRuntimeDynamicMediaTemplateFieldValueSnapshot* snapshot)
{
    // Field values belong to a pair, one content item and one assignment, so both ids are
    // required.
    if (args == nullptr || snapshot == nullptr || args->size != sizeof(*args) || snapshot->size != sizeof(*snapshot) ||
        !NonEmpty(args->contentItemId) || !NonEmpty(args->assignmentId) || args->reserved1 != 0)
    {
        return Refused(L"native.853f3b32e41282c9");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   std::vector<Core::DynamicMediaTemplateFieldValueRecord> values;
                                   if (RuntimeResult copied = session->CopyDynamicMediaTemplateFieldValues(
                                           Text(args->contentItemId), Text(args->assignmentId), values);
                                       copied.Failed())
                                   {
                                       return ToStatus(copied);
                                   }
                                   FillSnapshot<OrvexRuntimeDynamicMediaTemplateFieldValueSnapshot,
                                                OrvexRuntimeDynamicMediaTemplateFieldValueView>(
                                       *snapshot, values,
                                       [](const Core::DynamicMediaTemplateFieldValueRecord& record)
                                       {
                                           OrvexRuntimeDynamicMediaTemplateFieldValueView view{};
                                           view.contentItemId = MakeTextView(record.content_item_id);
                                           // The core record calls this template_instance_id,
                                           // while the ABI calls it assignmentId here and in the
                                           // calls that set values and state. The layout state
                                           // views use the same mapping.
                                           view.assignmentId = MakeTextView(record.template_instance_id);
                                           view.fieldKey = MakeTextView(record.field_key);
                                           view.fieldValue = MakeTextView(record.field_value);
                                           view.updatedUtc = MakeTextView(record.updated_utc);
                                           return view;
                                       });
                                   return OkStatus();
                               });
}

// Works in two stages: all elements are checked and converted first, then the session gets the
// complete list together with the visibility in one call. A bad element therefore stops the
// request before any runtime is resolved or anything is stored.
OrvexRuntimeStatus orvex_runtime_dynamic_media_template_field_values_set_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeDynamicMediaTemplateFieldValuesSetArgs* args)
{
    // A null values pointer is allowed only with a count of 0, which sends an empty list along
    // with the visibility flag. The flag must be exactly 0 or 1; a value of 2 is refused rather
    // than read as true.
    if (args == nullptr || args->size != sizeof(*args) || !NonEmpty(args->contentItemId) ||
        !NonEmpty(args->assignmentId) || args->valueCount > kMaximumFieldValues ||
        (args->valueCount != 0 && args->values == nullptr) || args->visible > 1 || args->reserved1 != 0)
    {
        return Refused(L"native.225f5a0af34631f5");
    }
    // Converted once, since both ids are copied into every record and also passed to the session
    // on their own.
    const std::wstring contentItemId = Text(args->contentItemId);
    const std::wstring assignmentId = Text(args->assignmentId);
    std::vector<Core::DynamicMediaTemplateFieldValueRecord> values;
    // The count is at most 4096 at this point, so the narrowing cast loses nothing even where
    // size_t has 32 bits.
    values.reserve(static_cast<std::size_t>(args->valueCount));
    for (std::uint64_t index = 0; index < args->valueCount; ++index)
    {
        // Indexing steps by this build's element size. Each element repeats that size, which
        // catches a caller whose array was laid out with another stride.
        const OrvexRuntimeDynamicMediaTemplateFieldValueArg& element = args->values[index];
        if (element.size != sizeof(element) || !NonEmpty(element.key))
        {
            // One bad element refuses the whole call. With three elements and an empty key in the
            // second, the first has already been converted, but the list is dropped here and the
            // session never sees it.
            return Refused(L"native.RuntimeAbi.2ff5d7d23539");
        }
        // Members are filled by position: content item, assignment, key, value, and an empty
        // update time, which the caller has no way to supply. Changing the member order of the
        // record would silently mix up these strings. An empty value is allowed, an empty key is
        // not.
        values.push_back({contentItemId, assignmentId, Text(element.key), Text(element.value), {}});
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   return ToStatus(session->SetDynamicMediaTemplateFieldValues(
                                       contentItemId, assignmentId, values, args->visible != 0));
                               });
}

OrvexRuntimeStatus orvex_runtime_dynamic_media_template_content_state_get_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeDynamicMediaTemplateContentStateArgs* args,
    OrvexRuntimeDynamicMediaTemplateContentState* state)
{
    // The record is shared with the setter, so its visible field must be 0 or 1 here too, although
    // a read never uses it. The answer comes back in state, not in args.
    if (args == nullptr || state == nullptr || args->size != sizeof(*args) || state->size != sizeof(*state) ||
        !NonEmpty(args->contentItemId) || !NonEmpty(args->assignmentId) || args->visible > 1 || args->reserved1 != 0)
    {
        return Refused(L"native.d5acf8985f0ea3f6");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // Starts as true, so that is what would be reported if the
                                   // session succeeded without writing to it.
                                   bool visible = true;
                                   RuntimeResult read = session->GetDynamicMediaTemplateContentState(
                                       Text(args->contentItemId), Text(args->assignmentId), visible);
                                   if (read.Failed())
                                   {
                                       return ToStatus(read);
                                   }
                                   // Written only after a successful read; on failure the caller's
                                   // record keeps its old contents.
                                   state->size = sizeof(*state);
                                   state->visible = visible ? 1u : 0u;
                                   return OkStatus();
                               });
}

OrvexRuntimeStatus orvex_runtime_dynamic_media_template_content_state_set_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeDynamicMediaTemplateContentStateArgs* args)
{
    // Changes visibility alone. To change it together with field values, the field-value setter
    // carries the same flag, so both go to the session in a single call.
    if (args == nullptr || args->size != sizeof(*args) || !NonEmpty(args->contentItemId) ||
        !NonEmpty(args->assignmentId) || args->visible > 1 || args->reserved1 != 0)
    {
        return Refused(L"native.RuntimeAbi.dd684f5859a0");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   return ToStatus(session->SetDynamicMediaTemplateContentState(
                                       Text(args->contentItemId), Text(args->assignmentId), args->visible != 0));
                               });
}

OrvexRuntimeStatus orvex_runtime_dynamic_media_template_layout_states_get_snapshot_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeDynamicMediaTemplateLayoutStatesSnapshotArgs* args,
    OrvexRuntimeDynamicMediaTemplateLayoutStateSnapshot* snapshot)
{
    // Selects by layout and source together; the rows returned then name their assignments, so one
    // call can cover several templates of a source.
    if (args == nullptr || snapshot == nullptr || args->size != sizeof(*args) || snapshot->size != sizeof(*snapshot) ||
        !NonEmpty(args->layoutId) || !NonEmpty(args->sourceId) || args->reserved1 != 0)
    {
        return Refused(L"native.58dd5697166b8292");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   std::vector<Core::DynamicMediaTemplateLayoutStateRecord> states;
                                   if (RuntimeResult copied = session->CopyDynamicMediaTemplateLayoutStates(
                                           Text(args->layoutId), Text(args->sourceId), states);
                                       copied.Failed())
                                   {
                                       return ToStatus(copied);
                                   }
                                   FillSnapshot<OrvexRuntimeDynamicMediaTemplateLayoutStateSnapshot,
                                                OrvexRuntimeDynamicMediaTemplateLayoutStateView>(
                                       *snapshot, states,
                                       [](const Core::DynamicMediaTemplateLayoutStateRecord& record)
                                       {
                                           OrvexRuntimeDynamicMediaTemplateLayoutStateView view{};
                                           view.layoutId = MakeTextView(record.layout_id);
                                           view.sourceId = MakeTextView(record.source_id);
                                           view.assignmentId = MakeTextView(record.template_instance_id);
                                           view.x = record.x;
                                           view.y = record.y;
                                           view.scaleX = record.scale_x;
                                           view.scaleY = record.scale_y;
                                           view.rotationDegrees = record.rotation_degrees;
                                           // Written as exactly 0 or 1, the same range the upsert
                                           // accepts, so a value read here can be sent back
                                           // unchanged.
                                           view.visible = record.is_visible ? 1u : 0u;
                                           view.updatedUtc = MakeTextView(record.updated_utc);
                                           return view;
                                       });
                                   return OkStatus();
                               });
}

OrvexRuntimeStatus orvex_runtime_dynamic_media_template_layout_state_upsert_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeDynamicMediaTemplateLayoutStateUpsertArgs* args)
{
    // NaN and both infinities are refused for all five numbers, because NaN compares false with
    // everything and would slip past later range checks. Only finiteness is tested here: a scale
    // of 0 or -1 and a rotation of 720 pass on to the session.
    if (args == nullptr || args->size != sizeof(*args) || !NonEmpty(args->layoutId) || !NonEmpty(args->sourceId) ||
        !NonEmpty(args->assignmentId) || !std::isfinite(args->x) || !std::isfinite(args->y) ||
        !std::isfinite(args->scaleX) || !std::isfinite(args->scaleY) || !std::isfinite(args->rotationDegrees) ||
        args->visible > 1 || args->reserved1 != 0)
    {
        return Refused(L"native.08f5c66b76fe8441");
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            // Filled by position, so the order must stay x, y, scale x, scale y, rotation. All
            // five have the same kind of value, and a swap would compile without complaint.
            const Core::DomainTransform transform{args->x, args->y, args->scaleX, args->scaleY, args->rotationDegrees};
            // Filled by the session and not returned; the layout snapshot is the way to read back
            // what was stored.
            Core::DynamicMediaTemplateLayoutStateRecord stored;
            return ToStatus(session->UpsertDynamicMediaTemplateLayoutState(Text(args->layoutId), Text(args->sourceId),
                                                                           Text(args->assignmentId), transform,
                                                                           args->visible != 0, stored));
        });
}

OrvexRuntimeStatus orvex_runtime_dynamic_media_template_layout_state_delete_implementation(
    OrvexRuntimeHandle handle, const OrvexRuntimeDynamicMediaTemplateLayoutStateDeleteArgs* args)
{
    // A layout state is addressed by layout, source and assignment together, the same three ids
    // the upsert takes. Leaving one empty is refused and does not act as a wildcard that deletes
    // more rows.
    if (args == nullptr || args->size != sizeof(*args) || !NonEmpty(args->layoutId) || !NonEmpty(args->sourceId) ||
        !NonEmpty(args->assignmentId) || args->reserved1 != 0)
    {
        return Refused(L"native.39734db25a0673b4");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   return ToStatus(session->DeleteDynamicMediaTemplateLayoutState(
                                       Text(args->layoutId), Text(args->sourceId), Text(args->assignmentId)));
                               });
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// The C entry points hold no logic of their own. The implementations build strings and vectors,
// which can throw, and an exception must not cross a C boundary, so each runs inside a guard.
// Argument checks belong in the implementation, where they are covered as well.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_dynamic_media_template_get_snapshot(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateSnapshotArgs* args,
    OrvexRuntimeDynamicMediaTemplateSnapshot* snapshot)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_dynamic_media_template_get_snapshot_implementation(runtime, args, snapshot); });
}

extern "C" ORVEX_EXPORT void
orvex_runtime_dynamic_media_template_snapshot_dispose(OrvexRuntimeDynamicMediaTemplateSnapshot* snapshot)
{
    // The type named here must be the one FillSnapshot allocated for this snapshot kind, since the
    // owner field does not carry it. Passing another kind's alias would free the block as the
    // wrong type.
    GuardVoidExport([&] { DisposeOwnedRecord<OwnedTemplates>(snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_dynamic_media_template_add(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateAddArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_dynamic_media_template_add_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_dynamic_media_template_update(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateUpdateArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_dynamic_media_template_update_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_dynamic_media_template_delete(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateDeleteArgs* args)
{
    return GuardStatusExport([&] { return orvex_runtime_dynamic_media_template_delete_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_dynamic_media_template_field_values_get_snapshot(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateFieldValuesSnapshotArgs* args,
    OrvexRuntimeDynamicMediaTemplateFieldValueSnapshot* snapshot)
{
    return GuardStatusExport(
        [&] {
            return orvex_runtime_dynamic_media_template_field_values_get_snapshot_implementation(runtime, args,
                                                                                                 snapshot);
        });
}

extern "C" ORVEX_EXPORT void orvex_runtime_dynamic_media_template_field_value_snapshot_dispose(
    OrvexRuntimeDynamicMediaTemplateFieldValueSnapshot* snapshot)
{
    // Pairs with the field-value snapshot. Its item pointers and texts live in the owner, so a
    // caller copies what it wants to keep before disposing.
    GuardVoidExport([&] { DisposeOwnedRecord<OwnedFieldValues>(snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_dynamic_media_template_field_values_set(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateFieldValuesSetArgs* args)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_dynamic_media_template_field_values_set_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_dynamic_media_template_content_state_get(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateContentStateArgs* args,
    OrvexRuntimeDynamicMediaTemplateContentState* state)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_dynamic_media_template_content_state_get_implementation(runtime, args, state); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_dynamic_media_template_content_state_set(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateContentStateArgs* args)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_dynamic_media_template_content_state_set_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_dynamic_media_template_layout_states_get_snapshot(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateLayoutStatesSnapshotArgs* args,
    OrvexRuntimeDynamicMediaTemplateLayoutStateSnapshot* snapshot)
{
    return GuardStatusExport(
        [&] {
            return orvex_runtime_dynamic_media_template_layout_states_get_snapshot_implementation(runtime, args,
                                                                                                  snapshot);
        });
}

extern "C" ORVEX_EXPORT void orvex_runtime_dynamic_media_template_layout_state_snapshot_dispose(
    OrvexRuntimeDynamicMediaTemplateLayoutStateSnapshot* snapshot)
{
    // Pairs with the layout state snapshot and, like the other two disposals, reports no status,
    // so a caller cannot learn from it whether anything was freed.
    GuardVoidExport([&] { DisposeOwnedRecord<OwnedLayoutStates>(snapshot); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_dynamic_media_template_layout_state_upsert(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateLayoutStateUpsertArgs* args)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_dynamic_media_template_layout_state_upsert_implementation(runtime, args); });
}

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_dynamic_media_template_layout_state_delete(
    OrvexRuntimeHandle runtime, const OrvexRuntimeDynamicMediaTemplateLayoutStateDeleteArgs* args)
{
    return GuardStatusExport(
        [&] { return orvex_runtime_dynamic_media_template_layout_state_delete_implementation(runtime, args); });
}
