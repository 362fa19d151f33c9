/*
 * Manages the templates assigned to dynamic media sources, plus the field values and visibility
 * kept for each pair of content item and assignment. Reads hold a StateLock while they copy
 * matching records out of state_. Changes run as a lambda inside RunEdit: they check their input,
 * modify state_ and finish with ValidateState, whose result becomes the result of the edit. Pair
 * operations first pass through CheckPair, which ties item and assignment to one source. A pair
 * without a stored visibility record reads as visible.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/core/Timestamps.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/MediaTemplateLookups.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"

#include <algorithm>
#include <unordered_set>

namespace Orvex::Native::Core
{
namespace
{

// The failure keys of one operation's checks of a content item and assignment pair.
struct PairKeys
{
    // The two missing keys go with NotFound, the other two with InvalidState.
    const wchar_t* itemMissing;
    const wchar_t* notMedia;
    const wchar_t* assignmentMissing;
    const wchar_t* differentSources;
};

// The sets below are filled by position, so their entries must follow the member order of
// PairKeys; all are plain strings and a swap would still compile.
constexpr PairKeys kReadValuesKeys{L"native.WorkspaceSession.292ae7872064", L"native.a095180a07b11290",
                                   L"native.WorkspaceSession.8550bf177517", L"native.74f31265f6b5ca96"};
constexpr PairKeys kSetValuesKeys{L"native.WorkspaceSession.9fe74404f294", L"native.WorkspaceSession.b5fb82bd8968",
                                  L"native.WorkspaceSession.0c11858607c6", L"native.WorkspaceSession.3a128d704407"};
constexpr PairKeys kReadStateKeys{L"native.WorkspaceSession.9df02a37bda3", L"native.856eda965a8df958",
                                  L"native.WorkspaceSession.e5a875e3ec45", L"native.WorkspaceSession.c248dae9cc88"};
constexpr PairKeys kSetStateKeys{L"native.WorkspaceSession.1c47ae4fbce8", L"native.WorkspaceSession.983101bc2e00",
                                 L"native.WorkspaceSession.eae320c16bdf", L"native.WorkspaceSession.e0ccf264ff11"};

// The item must be an image or video of the assignment's source.
CoreResult CheckPair(const DomainSnapshot& snapshot, std::wstring_view itemId, std::wstring_view assignmentId,
                     const PairKeys& keys)
{
    // The checks run from item to assignment to their common source, and the first that fails
    // decides the message. An unknown item is therefore reported even when the assignment is
    // unknown too.
    const DynamicContentItemRecord* item = FindDynamicContentItem(snapshot, itemId);
    if (item == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, keys.itemMissing);
    }
    if (item->content_kind != kDynamicContentImage && item->content_kind != kDynamicContentVideo)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, keys.notMedia);
    }
    const DynamicMediaTemplateRecord* assignment = FindDynamicMediaTemplate(snapshot, assignmentId);
    if (assignment == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, keys.assignmentMissing);
    }
    // Assignments belong to a source, not to an item, so a matching source is what makes the pair
    // meaningful.
    if (assignment->source_id != item->source_id)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, keys.differentSources);
    }
    return CoreOk();
}

// Names are unique per source and without regard to case: "Intro" blocks "INTRO" on the same
// source but not on another. The record with the id exceptId is left out of the comparison, which
// lets an update keep its own name; additions pass an empty id.
bool NameTaken(const DomainSnapshot& snapshot, std::wstring_view sourceId, std::wstring_view name,
               std::wstring_view exceptId)
{
    return std::any_of(snapshot.dynamic_media_templates.begin(), snapshot.dynamic_media_templates.end(),
                       [&](const DynamicMediaTemplateRecord& other) {
                           return other.id != exceptId && other.source_id == sourceId &&
                                  EqualIgnoreCase(other.name, name);
                       });
}

// The item comes before the assignment in both halves. All four arguments are text, so a swapped
// pair would compile and simply fail to match.
bool SamePair(std::wstring_view itemId, std::wstring_view assignmentId, const std::wstring& recordItem,
              const std::wstring& recordAssignment) noexcept
{
    return recordItem == itemId && recordAssignment == assignmentId;
}

// Updates the pair's record or appends one if there is none, which keeps repeated calls from
// piling up records for the same pair. The time stamp is renewed even when the visibility stays
// the same. It checks neither id, so callers run CheckPair first.
void SetPairVisibility(DomainSnapshot& snapshot, std::wstring_view itemId, std::wstring_view assignmentId,
                       bool visible)
{
    const std::wstring stamp = UtcTimestampNow();
    for (DynamicMediaTemplateContentStateRecord& state : snapshot.dynamic_media_template_content_states)
    {
        if (SamePair(itemId, assignmentId, state.content_item_id, state.template_instance_id))
        {
            state.is_visible = visible;
            state.updated_utc = stamp;
            return;
        }
    }
    DynamicMediaTemplateContentStateRecord state;
    state.content_item_id = std::wstring(itemId);
    state.template_instance_id = std::wstring(assignmentId);
    state.is_visible = visible;
    state.updated_utc = stamp;
    snapshot.dynamic_media_template_content_states.push_back(std::move(state));
}

} // namespace

// Shared by operations that report the same two conditions in different words, hence the message
// keys as parameters.
CoreResult CheckDynamicMediaSource(const DomainSnapshot& snapshot, std::wstring_view sourceId,
                                   const wchar_t* missingKey, const wchar_t* wrongTypeKey)
{
    const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, sourceId);
    if (source == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, missingKey);
    }
    if (source->source_type_value != SourceTypeValue(SourceType::DynamicMedia))
    {
        return Localization::Failure(CoreErrorCode::InvalidState, wrongTypeKey);
    }
    return CoreOk();
}

DynamicMediaTemplateRecord* FindDynamicMediaTemplate(DomainSnapshot& snapshot, std::wstring_view id) noexcept
{
    // The cast to const selects the const overload; without it this function would call itself
    // without end. Removing const from the result is valid because the snapshot came in as
    // non-const.
    return const_cast<DynamicMediaTemplateRecord*>(
        FindDynamicMediaTemplate(static_cast<const DomainSnapshot&>(snapshot), id));
}

CoreResult WorkspaceSession::ReadDynamicMediaTemplates(std::wstring_view sourceId,
                                                       std::vector<DynamicMediaTemplateRecord>& templates) const
{
    const StateLock lock(*this);
    // Emptied before the source check, so a failed read does not leave the caller with an earlier
    // list.
    templates.clear();
    if (CoreResult result = CheckDynamicMediaSource(state_, sourceId, L"native.WorkspaceSession.0a8fde3c4df1",
                                             L"native.WorkspaceSession.3e4f09e3ccb6");
        result.Failed())
    {
        return result;
    }
    for (const DynamicMediaTemplateRecord& assignment : state_.dynamic_media_templates)
    {
        if (assignment.source_id == sourceId)
        {
            // Stores copies, so the list can be used after the lock is released.
            templates.push_back(assignment);
        }
    }
    std::sort(templates.begin(), templates.end(),
              [](const DynamicMediaTemplateRecord& left, const DynamicMediaTemplateRecord& right) {
                  // The id breaks ties, since std::sort does not keep equal elements in their
                  // given order. Order and id pairs (1, b), (1, a), (0, c) come out as c, a, b.
                  return left.display_order != right.display_order ? left.display_order < right.display_order
                                                                    : left.id < right.id;
              });
    return CoreOk();
}

CoreResult WorkspaceSession::AddDynamicMediaTemplate(std::wstring_view sourceId, std::wstring_view templateId,
                                                     std::wstring_view name, DynamicMediaTemplateRecord& added)
{
    // Reset outside the edit, so the caller sees an empty record after any failed check.
    added = {};
    return RunEdit([&] {
        if (CoreResult result = CheckDynamicMediaSource(state_, sourceId, L"native.WorkspaceSession.e5dfcceb19f9",
                                                 L"native.WorkspaceSession.71a625b8e59f");
            result.Failed())
        {
            return result;
        }
        std::wstring trimmedTemplate = TrimWhitespace(templateId);
        std::wstring trimmedName = TrimWhitespace(name);
        if (trimmedTemplate.empty() || trimmedName.empty())
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.01d541934980ba9c");
        }
        // Compared after trimming, so surrounding blanks cannot make a taken name look new. There
        // is no record to exempt yet, hence the empty id.
        if (NameTaken(state_, sourceId, trimmedName, {}))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.edbba75f4adbff36");
        }
        DynamicMediaTemplateRecord record;
        record.id = NewDomainId(L"dmt");
        // An empty id is how a failed id creation shows itself.
        if (record.id.empty())
        {
            return Localization::Failure(CoreErrorCode::InternalError, L"native.63eba6a894247a4a");
        }
        record.source_id = std::wstring(sourceId);
        record.template_id = std::move(trimmedTemplate);
        record.name = std::move(trimmedName);
        for (const DynamicMediaTemplateRecord& other : state_.dynamic_media_templates)
        {
            if (other.source_id == sourceId)
            {
                // Places the new assignment after the last one of its source. Existing orders 0, 1
                // and 4 give 5, so gaps are not filled; with no other assignment the record keeps
                // its initial order.
                record.display_order = std::max(record.display_order, other.display_order + 1);
            }
        }
        record.dynamic_template_created_utc = UtcTimestampNow();
        // Copied rather than read from the clock again, so both stamps of a new record are equal.
        record.dynamic_template_updated_utc = record.dynamic_template_created_utc;
        // Pushed as a copy because the local record is still needed for the output below.
        state_.dynamic_media_templates.push_back(record);
        CoreResult result = ValidateState();
        // The output is filled after validation, so a rejected addition does not hand out a
        // record.
        if (result.Succeeded())
        {
            added = std::move(record);
        }
        return result;
    });
}

CoreResult WorkspaceSession::UpdateDynamicMediaTemplate(std::wstring_view id, std::wstring_view templateId,
                                                        std::wstring_view name, DynamicMediaTemplateRecord& updated)
{
    updated = {};
    return RunEdit([&] {
        // Points into the vector in state_, so nothing may be added to or erased from that vector
        // while the pointer is in use.
        DynamicMediaTemplateRecord* assignment = FindDynamicMediaTemplate(state_, id);
        if (assignment == nullptr)
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.77bbba24f1d701e8");
        }
        std::wstring trimmedTemplate = TrimWhitespace(templateId);
        std::wstring trimmedName = TrimWhitespace(name);
        if (trimmedTemplate.empty() || trimmedName.empty())
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.WorkspaceSession.d6affd663ce6");
        }
        // Passing its own id allows a change of case alone, such as "Title" to "TITLE".
        if (NameTaken(state_, assignment->source_id, trimmedName, assignment->id))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.WorkspaceSession.b8ea5444dca4");
        }
        // Source, display order and creation time are left alone; an update changes the template,
        // the name and the update stamp.
        assignment->template_id = std::move(trimmedTemplate);
        assignment->name = std::move(trimmedName);
        assignment->dynamic_template_updated_utc = UtcTimestampNow();
        CoreResult result = ValidateState();
        if (result.Succeeded())
        {
            updated = *assignment;
        }
        return result;
    });
}

CoreResult WorkspaceSession::DeleteDynamicMediaTemplate(std::wstring_view id)
{
    return RunEdit([&] {
        const DynamicMediaTemplateRecord* assignment = FindDynamicMediaTemplate(state_, id);
        if (assignment == nullptr)
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.WorkspaceSession.cb7506a38795");
        }
        // Both texts are copied because the erase below shifts or destroys the record the pointer
        // refers to, while they are needed until the end of the edit.
        const std::wstring removed = assignment->id;
        const std::wstring sourceId = assignment->source_id;
        std::erase_if(state_.dynamic_media_templates, [&](const auto& record) { return record.id == removed; });
        // Field values, content states and layout states refer to the assignment by id, so they go
        // in the same edit and no record is left pointing to a deleted assignment.
        const auto ofRemoved = [&](const auto& record) { return record.template_instance_id == removed; };
        std::erase_if(state_.dynamic_media_template_field_values, ofRemoved);
        std::erase_if(state_.dynamic_media_template_content_states, ofRemoved);
        std::erase_if(state_.dynamic_media_template_layout_states, ofRemoved);
        // Closes the gap among the remaining assignments of this source, counting in the order
        // they are stored. With orders 0, 1 and 2 stored in that order, deleting the middle one
        // leaves 0 and 1. Other sources keep their numbers.
        std::int64_t order = 0;
        for (DynamicMediaTemplateRecord& record : state_.dynamic_media_templates)
        {
            if (record.source_id == sourceId)
            {
                record.display_order = order++;
            }
        }
        return ValidateState();
    });
}

CoreResult WorkspaceSession::ReadDynamicMediaTemplateFieldValues(
    std::wstring_view contentItemId, std::wstring_view templateInstanceId,
    std::vector<DynamicMediaTemplateFieldValueRecord>& values) const
{
    const StateLock lock(*this);
    // Like the template list, this is emptied before the check, so a failure returns no values.
    values.clear();
    if (CoreResult result = CheckPair(state_, contentItemId, templateInstanceId, kReadValuesKeys); result.Failed())
    {
        return result;
    }
    for (const DynamicMediaTemplateFieldValueRecord& value : state_.dynamic_media_template_field_values)
    {
        if (SamePair(contentItemId, templateInstanceId, value.content_item_id, value.template_instance_id))
        {
            values.push_back(value);
        }
    }
    // Sorted by plain character comparison, in which "Title" comes before "subtitle" because
    // capitals have lower codes. Equal keys would keep their stored order.
    std::stable_sort(values.begin(), values.end(), [](const auto& left, const auto& right) {
        return left.field_key < right.field_key;
    });
    return CoreOk();
}

// Replaces the whole set of the pair instead of merging. If title and subtitle are stored and the
// call brings title alone, subtitle is gone afterwards; an empty list removes all values of the
// pair.
CoreResult WorkspaceSession::SetDynamicMediaTemplateFieldValues(
    std::wstring_view contentItemId, std::wstring_view templateInstanceId,
    const std::vector<DynamicMediaTemplateFieldValueRecord>& values, bool visible)
{
    return RunEdit([&] {
        if (CoreResult result = CheckPair(state_, contentItemId, templateInstanceId, kSetValuesKeys); result.Failed())
        {
            return result;
        }
        // The new values are gathered here first, so a bad one ends the edit before the stored
        // values are touched.
        std::vector<DynamicMediaTemplateFieldValueRecord> accepted;
        accepted.reserve(values.size());
        std::unordered_set<std::wstring_view> keys;
        for (const DynamicMediaTemplateFieldValueRecord& value : values)
        {
            if (CoreResult result = ValidateDynamicMediaTemplateFieldValue(value); result.Failed())
            {
                return result;
            }
            // Each value carries its own pair of ids, which must match the arguments. Otherwise it
            // would be stored under a pair that was not checked and whose old values are not
            // removed.
            if (!SamePair(contentItemId, templateInstanceId, value.content_item_id, value.template_instance_id))
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.2da47bc6aae78f70");
            }
            if (!keys.insert(value.field_key).second)
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.5f5836182dccbe7b");
            }
            // The caller's list is const, so the trimmed key and the fresh time stamp go into a
            // copy; a stamp supplied by the caller is overwritten.
            DynamicMediaTemplateFieldValueRecord copy = value;
            copy.field_key = TrimWhitespace(value.field_key);
            copy.updated_utc = UtcTimestampNow();
            accepted.push_back(std::move(copy));
        }
        // The old values must go before the new ones are appended, as both match the same pair and
        // this would erase them together.
        std::erase_if(state_.dynamic_media_template_field_values, [&](const auto& value) {
            return SamePair(contentItemId, templateInstanceId, value.content_item_id, value.template_instance_id);
        });
        // Moves the texts out of the accepted list, which is not read again.
        state_.dynamic_media_template_field_values.insert(state_.dynamic_media_template_field_values.end(),
                                                          std::make_move_iterator(accepted.begin()),
                                                          std::make_move_iterator(accepted.end()));
        // Values and visibility change within one edit, so they are validated together.
        SetPairVisibility(state_, contentItemId, templateInstanceId, visible);
        return ValidateState();
    });
}

CoreResult WorkspaceSession::ReadDynamicMediaTemplateContentState(std::wstring_view contentItemId,
                                                                  std::wstring_view templateInstanceId,
                                                                  bool& visible) const
{
    const StateLock lock(*this);
    // Unlike the list reads, a failure here leaves the caller's flag unchanged.
    if (CoreResult result = CheckPair(state_, contentItemId, templateInstanceId, kReadStateKeys); result.Failed())
    {
        return result;
    }
    // The default for a pair whose visibility has not been stored; a matching record overrides it.
    visible = true;
    for (const DynamicMediaTemplateContentStateRecord& state : state_.dynamic_media_template_content_states)
    {
        if (SamePair(contentItemId, templateInstanceId, state.content_item_id, state.template_instance_id))
        {
            visible = state.is_visible;
            break;
        }
    }
    return CoreOk();
}

CoreResult WorkspaceSession::SetDynamicMediaTemplateContentState(std::wstring_view contentItemId,
                                                                 std::wstring_view templateInstanceId, bool visible)
{
    return RunEdit([&] {
        if (CoreResult result = CheckPair(state_, contentItemId, templateInstanceId, kSetStateKeys); result.Failed())
        {
            return result;
        }
        // Touches the visibility record alone, so hiding a pair keeps its field values for when it
        // is shown again.
        SetPairVisibility(state_, contentItemId, templateInstanceId, visible);
        return ValidateState();
    });
}

} // namespace Orvex::Native::Core
