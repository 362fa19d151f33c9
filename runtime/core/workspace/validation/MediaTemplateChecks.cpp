/*
 * Checks dynamic media template instances and the records that hang on them: field values, content
 * states and layout states. The instances are tested for their own fields and for a source of the
 * dynamic media type. The dependent records are then tied to an instance by id, and must agree
 * with it on the source, through AssignmentHolds or PlacementHolds. Each check also refuses a
 * repeated key by comparing a record with those after it, and ends at the first failure.
 */
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"
#include "runtime/core/workspace/validation/ValidationSteps.h"

namespace Orvex::Native::Core::Validation
{
namespace
{

constexpr std::uint32_t kDynamicMediaSourceType = static_cast<std::uint32_t>(SourceType::DynamicMedia);

// Returns the first instance with the id, or null. The pointer refers into the snapshot, so it is
// good only while that vector is unchanged. The search is linear and is repeated for each
// dependent record.
const DynamicMediaTemplateRecord* FindTemplateInstance(const DomainSnapshot& snapshot, std::wstring_view id)
{
    for (const DynamicMediaTemplateRecord& instance : snapshot.dynamic_media_templates)
    {
        if (instance.id == id)
        {
            return &instance;
        }
    }
    return nullptr;
}

// Works like FindTemplateInstance, with null for an unknown id, which AssignmentHolds turns into a
// refusal.
const DynamicContentItemRecord* FindContentItem(const DomainSnapshot& snapshot, std::wstring_view id)
{
    for (const DynamicContentItemRecord& item : snapshot.dynamic_content_items)
    {
        if (item.id == id)
        {
            return &item;
        }
    }
    return nullptr;
}

// A template instance may carry values and visibility only for a file content item of
// its own source.
bool AssignmentHolds(const DomainSnapshot& snapshot, std::wstring_view contentItemId,
                     std::wstring_view templateInstanceId)
{
    const DynamicContentItemRecord* item = FindContentItem(snapshot, contentItemId);
    const DynamicMediaTemplateRecord* instance = FindTemplateInstance(snapshot, templateInstanceId);
    // The null tests must come first because the later terms read through both pointers. Sharing a
    // source is required: an instance on source A cannot hold values for a content item of source
    // B, even though both records exist.
    return item != nullptr && instance != nullptr && instance->source_id == item->source_id &&
           (item->content_kind == kDynamicContentImage || item->content_kind == kDynamicContentVideo);
}

// Gathers the conditions for a template's place in a layout into one answer, so the caller reports
// the same failure whether the layout is missing, the source has the wrong type or the transform
// is invalid. The state stores its source id beside the instance id, and the two must agree.
bool PlacementHolds(const DomainSnapshot& snapshot, const DynamicMediaTemplateLayoutStateRecord& state)
{
    const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, state.source_id);
    const DynamicMediaTemplateRecord* instance = FindTemplateInstance(snapshot, state.template_instance_id);
    return FindLayoutById(snapshot, state.layout_id) != nullptr && source != nullptr &&
           source->source_type_value == kDynamicMediaSourceType && instance != nullptr &&
           instance->source_id == state.source_id &&
           IsValidTransform(DomainTransform{state.x, state.y, state.scale_x, state.scale_y, state.rotation_degrees});
}

// Tests the instance at index, then compares it with the later ones. Earlier entries need no
// second look because the caller has already compared them with this one.
RuleOutcome CheckTemplateInstance(const DomainSnapshot& snapshot, std::size_t index)
{
    const std::vector<DynamicMediaTemplateRecord>& instances = snapshot.dynamic_media_templates;
    const DynamicMediaTemplateRecord& instance = instances[index];
    if (!IsNonEmptyNormalized(instance.id))
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.2b802d7f774f82e4", instance.id);
    }
    // A blank source id gets its own failure, with the instance id as detail, since the blank
    // value would tell the reader nothing. An id that is filled in but unknown is reported as
    // NotFound below.
    if (IsBlank(instance.source_id))
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.6deb1e126eb4736c", instance.id);
    }
    const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, instance.source_id);
    if (source == nullptr)
    {
        return Keyed(CoreErrorCode::NotFound, L"native.53daa0ab86b65a84", instance.source_id);
    }
    if (source->source_type_value != kDynamicMediaSourceType)
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.2c829ea6a6c5acd0", instance.source_id);
    }
    // The template id is tested for blankness and length alone, up to 512 characters. Unlike the
    // instance id and name, it is not required to be normalized.
    if (IsBlank(instance.template_id) || instance.template_id.size() > 512)
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.e6bbbfff2ca03c77", instance.id);
    }
    if (!IsNonEmptyNormalized(instance.name) || instance.name.size() > 256)
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.ed5d815e4e582723", instance.id);
    }
    // Zero is a valid position, and two instances of one source may have the same order, as no
    // test here compares them.
    if (instance.display_order < 0)
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.e97e2c7c001ba561", instance.id);
    }
    for (std::size_t j = index + 1; j < instances.size(); ++j)
    {
        const DynamicMediaTemplateRecord& later = instances[j];
        if (later.id == instance.id)
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.b451869debb93f5b", instance.id);
        }
        // Names are unique per source, ignoring case: "Title" and "title" clash on one source but
        // may be used on two different ones.
        if (later.source_id == instance.source_id && EqualIgnoreCase(later.name, instance.name))
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.055ccfc72d9ee7ed", instance.name);
        }
    }
    return std::nullopt;
}

} // namespace

RuleOutcome CheckDynamicMediaTemplates(ValidationContext& context)
{
    for (std::size_t i = 0; i < context.snapshot.dynamic_media_templates.size(); ++i)
    {
        if (RuleOutcome failure = CheckTemplateInstance(context.snapshot, i))
        {
            return failure;
        }
    }
    return std::nullopt;
}

// Tests the value by itself first, then its link to a content item and an instance, and last its
// key. A malformed value is thus reported as such even when its link is broken as well.
RuleOutcome CheckDynamicMediaTemplateFieldValues(ValidationContext& context)
{
    const std::vector<DynamicMediaTemplateFieldValueRecord>& values =
        context.snapshot.dynamic_media_template_field_values;
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        const DynamicMediaTemplateFieldValueRecord& value = values[i];
        if (RuleOutcome failure = Forward(ValidateDynamicMediaTemplateFieldValue(value)))
        {
            return failure;
        }
        if (!AssignmentHolds(context.snapshot, value.content_item_id, value.template_instance_id))
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.8676b7854566ef40", value.field_key);
        }
        for (std::size_t j = i + 1; j < values.size(); ++j)
        {
            // The key has three parts, so one item and instance may hold many values as long as
            // the field keys differ. Field keys are compared exactly, unlike names, so a
            // difference in case makes a different key.
            if (values[j].content_item_id == value.content_item_id &&
                values[j].template_instance_id == value.template_instance_id && values[j].field_key == value.field_key)
            {
                return Keyed(CoreErrorCode::InvalidState, L"native.48a280b73f1b6ca0", value.field_key);
            }
        }
    }
    return std::nullopt;
}

// Requires the same link between content item and instance as the field values do.
RuleOutcome CheckDynamicMediaTemplateContentStates(ValidationContext& context)
{
    const std::vector<DynamicMediaTemplateContentStateRecord>& states =
        context.snapshot.dynamic_media_template_content_states;
    for (std::size_t i = 0; i < states.size(); ++i)
    {
        const DynamicMediaTemplateContentStateRecord& state = states[i];
        if (!AssignmentHolds(context.snapshot, state.content_item_id, state.template_instance_id))
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.7a27f7465f7d8cdc", state.content_item_id);
        }
        for (std::size_t j = i + 1; j < states.size(); ++j)
        {
            // One state is allowed for each pair of content item and instance; a second would
            // leave two answers for the same pair.
            if (states[j].content_item_id == state.content_item_id &&
                states[j].template_instance_id == state.template_instance_id)
            {
                return Keyed(CoreErrorCode::InvalidState, L"native.9ce9fd019ff37c92", state.content_item_id);
            }
        }
    }
    return std::nullopt;
}

// Refuses a state whose placement does not hold before looking for duplicates, so the ids compared
// below are known to exist for the state at i.
RuleOutcome CheckDynamicMediaTemplateLayoutStates(ValidationContext& context)
{
    const std::vector<DynamicMediaTemplateLayoutStateRecord>& states =
        context.snapshot.dynamic_media_template_layout_states;
    for (std::size_t i = 0; i < states.size(); ++i)
    {
        const DynamicMediaTemplateLayoutStateRecord& state = states[i];
        if (!PlacementHolds(context.snapshot, state))
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.3b1468ee3e2f7f75", state.template_instance_id);
        }
        for (std::size_t j = i + 1; j < states.size(); ++j)
        {
            // An instance may have a state in several layouts, but one in each. PlacementHolds
            // ties the source to the instance, so among valid states the layout and instance
            // already settle the key.
            if (states[j].layout_id == state.layout_id && states[j].source_id == state.source_id &&
                states[j].template_instance_id == state.template_instance_id)
            {
                return Keyed(CoreErrorCode::InvalidState, L"native.d215a2fdc1f9b2fc", state.template_instance_id);
            }
        }
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Core::Validation
