/*
 * Maintains the transform and visibility records in state_.dynamic_media_template_layout_states,
 * keyed by layout id, source id and template instance id together. Both write paths check the
 * three ids with CheckPlacement and then the transform, store through StoreState and finish with
 * ValidateState. The read takes a StateLock itself, while the three edits do their work in a
 * lambda passed to RunEdit. Failures carry localization keys, which the shared checks take as
 * arguments so that each operation reports its own.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/core/Timestamps.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/MediaTemplateLookups.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/RecordRules.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

// Where each motion template assignment sits on each layout: one state per layout, source
// and assignment.
namespace Orvex::Native::Core
{
namespace
{

// The failure keys of one operation's checks of a layout, source and assignment.
struct PlacementKeys
{
    // The two tables below fill these members by position, and all five have the same type, so a
    // reordering here would compile and silently swap the messages.
    const wchar_t* layoutMissing;
    const wchar_t* sourceMissing;
    const wchar_t* notMediaSource;
    const wchar_t* assignmentMissing;
    // Reported as InvalidState rather than NotFound, because the assignment does exist but under
    // another source.
    const wchar_t* foreignAssignment;
};

constexpr PlacementKeys kUpsertKeys{L"native.WorkspaceSession.9cf7b7f3bb53", L"native.WorkspaceSession.83124bd81005",
                                    L"native.WorkspaceSession.eca6c93d01c2", L"native.WorkspaceSession.4167d38912d8",
                                    L"native.377fcfb8e199d9f3"};
constexpr PlacementKeys kBatchKeys{L"native.WorkspaceSession.49a348a8ca97", L"native.WorkspaceSession.03380295ce33",
                                   L"native.WorkspaceSession.be9146037942", L"native.WorkspaceSession.171be0bf56f7",
                                   L"native.WorkspaceSession.5381b982353d"};

// The layout exists, the source is a dynamic media source and the assignment is one of
// that source's.
CoreResult CheckPlacement(const DomainSnapshot& snapshot, std::wstring_view layoutId, std::wstring_view sourceId,
                          std::wstring_view templateInstanceId, const PlacementKeys& keys)
{
    // The first check that fails decides the error, so a call with both an unknown layout and an
    // unknown source reports the layout.
    if (FindLayoutById(snapshot, layoutId) == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, keys.layoutMissing);
    }
    if (CoreResult result = CheckDynamicMediaSource(snapshot, sourceId, keys.sourceMissing, keys.notMediaSource);
        result.Failed())
    {
        return result;
    }
    const DynamicMediaTemplateRecord* assignment = FindDynamicMediaTemplate(snapshot, templateInstanceId);
    if (assignment == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, keys.assignmentMissing);
    }
    // With an assignment stored under source A, a request naming source B stops here. This test
    // must follow the null check above, since it reads through the pointer.
    if (assignment->source_id != sourceId)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, keys.foreignAssignment);
    }
    return CoreOk();
}

// All three ids must match exactly. Two states of the same assignment on different layouts are
// therefore separate records.
bool SameTriple(const DynamicMediaTemplateLayoutStateRecord& state, std::wstring_view layoutId,
                std::wstring_view sourceId, std::wstring_view templateInstanceId) noexcept
{
    return state.layout_id == layoutId && state.source_id == sourceId &&
           state.template_instance_id == templateInstanceId;
}

bool SameTriple(const DynamicMediaTemplateLayoutStateRecord& left,
                const DynamicMediaTemplateLayoutStateRecord& right) noexcept
{
    return SameTriple(left, right.layout_id, right.source_id, right.template_instance_id);
}

// Gathers the record's separate fields so that IsValidTransform can check them. The values are
// passed by position, so their order here must match DomainTransform.
DomainTransform TransformOf(const DynamicMediaTemplateLayoutStateRecord& state) noexcept
{
    return DomainTransform{state.x, state.y, state.scale_x, state.scale_y, state.rotation_degrees};
}

// Reads only the three ids of the triple argument and returns null when no state has them. The
// result points into the snapshot's vector, so it must not be kept across an insertion or removal.
DynamicMediaTemplateLayoutStateRecord* FindState(DomainSnapshot& snapshot,
                                                 const DynamicMediaTemplateLayoutStateRecord& triple) noexcept
{
    std::vector<DynamicMediaTemplateLayoutStateRecord>& states = snapshot.dynamic_media_template_layout_states;
    const auto found = std::find_if(states.begin(), states.end(), [&](const DynamicMediaTemplateLayoutStateRecord& state) {
        return SameTriple(state, triple);
    });
    return found == states.end() ? nullptr : &*found;
}

// Replaces the state of the record's triple in place, or appends the record.
void StoreState(DomainSnapshot& snapshot, DynamicMediaTemplateLayoutStateRecord record)
{
    // Overwrites the whole record, including visibility and timestamp, and keeps its position in
    // the vector. This is what keeps a second upsert of a triple from adding a duplicate.
    if (DynamicMediaTemplateLayoutStateRecord* existing = FindState(snapshot, record))
    {
        *existing = std::move(record);
        return;
    }
    snapshot.dynamic_media_template_layout_states.push_back(std::move(record));
}

} // namespace

// Collects copies of the states for one layout and source. An existing pair without any states
// succeeds with an empty list, while an unknown layout or an unsuitable source is a failure.
CoreResult WorkspaceSession::ReadDynamicMediaTemplateLayoutStates(
    std::wstring_view layoutId, std::wstring_view sourceId,
    std::vector<DynamicMediaTemplateLayoutStateRecord>& states) const
{
    // Held until return, so the checks and the copying see the same state.
    const StateLock lock(*this);
    // Cleared before the checks, so a failed read leaves no results of an earlier call in the
    // caller's vector.
    states.clear();
    if (FindLayoutById(state_, layoutId) == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.2c23dd3c9032b8c4");
    }
    if (CoreResult result = CheckDynamicMediaSource(state_, sourceId, L"native.WorkspaceSession.d94f2a47eb20",
                                                    L"native.WorkspaceSession.a0a4f5fc6919");
        result.Failed())
    {
        return result;
    }
    for (const DynamicMediaTemplateLayoutStateRecord& state : state_.dynamic_media_template_layout_states)
    {
        if (state.layout_id == layoutId && state.source_id == sourceId)
        {
            states.push_back(state);
        }
    }
    // The stored order depends on when each triple was first added, so sorting gives callers a
    // stable order: states stored for assignments b, then a, come back as a, then b.
    std::stable_sort(states.begin(), states.end(), [](const auto& left, const auto& right) {
        return left.template_instance_id < right.template_instance_id;
    });
    return CoreOk();
}

// Checks everything before touching state_, then builds a full record and stores it. On failure
// the stored argument stays a default record, because it is filled only after ValidateState
// succeeds. The id views must not point into stored, which is reset before they are read.
CoreResult WorkspaceSession::UpsertDynamicMediaTemplateLayoutState(std::wstring_view layoutId,
                                                                   std::wstring_view sourceId,
                                                                   std::wstring_view templateInstanceId,
                                                                   const DomainTransform& transform, bool visible,
                                                                   DynamicMediaTemplateLayoutStateRecord& stored)
{
    stored = {};
    return RunEdit([&] {
        if (CoreResult result = CheckPlacement(state_, layoutId, sourceId, templateInstanceId, kUpsertKeys);
            result.Failed())
        {
            return result;
        }
        if (!IsValidTransform(transform))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.145a1ebc40990b3a");
        }
        DynamicMediaTemplateLayoutStateRecord record;
        record.layout_id = std::wstring(layoutId);
        record.source_id = std::wstring(sourceId);
        record.template_instance_id = std::wstring(templateInstanceId);
        record.x = transform.x;
        record.y = transform.y;
        record.scale_x = transform.scale_x;
        record.scale_y = transform.scale_y;
        record.rotation_degrees = transform.rotation_degrees;
        record.is_visible = visible;
        // The time is taken here and is not an argument, so each upsert refreshes it even when the
        // transform and visibility are unchanged.
        record.updated_utc = UtcTimestampNow();
        // Passes a copy, because the same record is still needed for the stored argument below.
        StoreState(state_, record);
        if (CoreResult result = ValidateState(); result.Failed())
        {
            return result;
        }
        stored = std::move(record);
        return CoreOk();
    });
}

// Works in two passes: the first checks and copies every input record, the second stores them. A
// bad third record therefore ends the call before the first two have reached state_.
CoreResult WorkspaceSession::SetDynamicMediaTemplateLayoutStates(
    const std::vector<DynamicMediaTemplateLayoutStateRecord>& states)
{
    // An empty batch is refused before RunEdit is entered.
    if (states.empty())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.1fb4593375847de9");
    }
    return RunEdit([&] {
        std::vector<DynamicMediaTemplateLayoutStateRecord> accepted;
        accepted.reserve(states.size());
        for (const DynamicMediaTemplateLayoutStateRecord& state : states)
        {
            if (CoreResult result = CheckPlacement(state_, state.layout_id, state.source_id,
                                                   state.template_instance_id, kBatchKeys);
                result.Failed())
            {
                return result;
            }
            // A bad transform is InvalidArgument here but InvalidState in the single upsert, which
            // matters to callers that branch on the code.
            if (!IsValidTransform(TransformOf(state)))
            {
                return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.WorkspaceSession.5808af567f8b");
            }
            // Without this test a later record would silently overwrite an earlier one with the
            // same triple. Each record is compared with those accepted before it, so ten distinct
            // records cost 0 + 1 + ... + 9 = 45 comparisons.
            if (std::any_of(accepted.begin(), accepted.end(),
                            [&](const DynamicMediaTemplateLayoutStateRecord& earlier) {
                                return SameTriple(earlier, state);
                            }))
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.7ac2ca8e12cea033");
            }
            DynamicMediaTemplateLayoutStateRecord copy = state;
            // Replaces whatever timestamp the caller's record carried. The other fields are kept
            // as given.
            copy.updated_utc = UtcTimestampNow();
            accepted.push_back(std::move(copy));
        }
        // Reached only when the whole batch has passed. The records are moved out, so accepted
        // must not be read after this loop.
        for (DynamicMediaTemplateLayoutStateRecord& state : accepted)
        {
            StoreState(state_, std::move(state));
        }
        return ValidateState();
    });
}

// Matches by triple alone without CheckPlacement, so an unknown layout, source or assignment gives
// the same NotFound as a triple that has no state.
CoreResult WorkspaceSession::DeleteDynamicMediaTemplateLayoutState(std::wstring_view layoutId,
                                                                   std::wstring_view sourceId,
                                                                   std::wstring_view templateInstanceId)
{
    return RunEdit([&] {
        const std::size_t removed =
            std::erase_if(state_.dynamic_media_template_layout_states,
                          [&](const DynamicMediaTemplateLayoutStateRecord& state) {
                              return SameTriple(state, layoutId, sourceId, templateInstanceId);
                          });
        if (removed == 0)
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.59a9dc82bd47a90e");
        }
        return ValidateState();
    });
}

} // namespace Orvex::Native::Core
