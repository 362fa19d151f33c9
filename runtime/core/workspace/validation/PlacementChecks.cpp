/*
 * Checks the scene items and the dynamic content items of a workspace snapshot and returns the
 * first broken rule, or nullopt when none is broken. The scene item step counts the placements of
 * each source first, then uses those counts to test private source copies and looks up folder
 * membership in the snapshot's group list. The dynamic content step goes by index, so that an item
 * is compared only with the items after it. The snapshot is only read, and when a record breaks
 * several rules the order of the tests decides which error is reported.
 */
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"
#include "runtime/core/workspace/validation/ValidationSteps.h"

#include <string_view>
#include <unordered_map>

namespace Orvex::Native::Core::Validation
{
namespace
{

// Holds when the item's own source and the shared source are two different existing records of one
// collection and one type, that type supports private properties, and the own source is placed
// exactly once. The null tests stand first because the later comparisons dereference both records.
bool PrivatePlacementHolds(const DomainSnapshot& snapshot, const SceneItemRecord& item,
                           const std::unordered_map<std::wstring_view, std::size_t>& itemsPerSource)
{
    const SourceDefinitionRecord* copy = FindSourceDefinition(snapshot, item.source_id);
    const SourceDefinitionRecord* shared = FindSourceDefinition(snapshot, item.shared_source_id);
    if (copy == nullptr || shared == nullptr || copy->id == shared->id ||
        copy->collection_id != shared->collection_id || copy->source_type_value != shared->source_type_value ||
        !SourceTypeRegistry::SupportsPrivateProperties(copy->source_type_value))
    {
        return false;
    }
    // The count covers the scene items of all scenes, this one included. A private copy placed in
    // two scenes counts 2, so the first of the two items already fails.
    const auto placements = itemsPerSource.find(item.source_id);
    return placements != itemsPerSource.end() && placements->second == 1;
}

bool FolderMembershipHolds(const DomainSnapshot& snapshot, const SceneItemRecord& item)
{
    // An item nested under a parent group item cannot be in a folder as well, whatever groups
    // exist.
    if (!item.parent_group_item_id.empty())
    {
        return false;
    }
    for (const DynamicContentGroupRecord& group : snapshot.dynamic_content_groups)
    {
        // The group's source_id is matched against a scene id here, so a folder belongs to a scene
        // and its items must sit in that same scene.
        if (group.id == item.gallery_group_id && group.source_id == item.scene_id)
        {
            return true;
        }
    }
    return false;
}

// Searches the same group list as the folder check, but matches the group's source_id against the
// item's source.
bool ContentGroupMembershipHolds(const DomainSnapshot& snapshot, const DynamicContentItemRecord& item)
{
    for (const DynamicContentGroupRecord& group : snapshot.dynamic_content_groups)
    {
        if (group.id == item.group_id && group.source_id == item.source_id)
        {
            return true;
        }
    }
    return false;
}

RuleOutcome CheckContentItem(const DomainSnapshot& snapshot, std::size_t index)
{
    const std::vector<DynamicContentItemRecord>& items = snapshot.dynamic_content_items;
    const DynamicContentItemRecord& item = items[index];
    if (!IsNonEmptyNormalized(item.id))
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.5fda8c6228793fd4", item.source_id);
    }
    // The later tests split the kinds into text and everything else, so values outside the range
    // are turned away first.
    if (item.content_kind < kDynamicContentText || item.content_kind > kDynamicContentVideo)
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.WorkspaceSession.436a0762da83", item.id);
    }
    if (item.content_kind == kDynamicContentText && IsBlank(item.text_content))
    {
        return Keyed(CoreErrorCode::InvalidState, L"native.e7895315e267e76c", item.id);
    }
    if (item.content_kind != kDynamicContentText && IsBlank(item.content_path))
    {
        return Plain(CoreErrorCode::InvalidState, L"Dynamic file content path cannot be empty.", item.id);
    }
    // An empty group_id means the item is in no group, which is allowed.
    if (!item.group_id.empty() && !ContentGroupMembershipHolds(snapshot, item))
    {
        return Keyed(CoreErrorCode::InvalidState, L"dynamic.group.validate.membership");
    }
    if (RuleOutcome failure = Forward(ValidateDynamicContentItem(snapshot, item)))
    {
        return failure;
    }
    // Starting after index covers each pair once, provided the caller visits every index: with
    // three items the pairs are 0-1, 0-2 and 1-2.
    for (std::size_t j = index + 1; j < items.size(); ++j)
    {
        const DynamicContentItemRecord& later = items[j];
        // Ids are compared before the source filter below, so they must be unique across all
        // sources.
        if (later.id == item.id)
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.984b48a12359112f", item.id);
        }
        if (later.source_id != item.source_id)
        {
            continue;
        }
        // A source may have at most one active item; having none passes.
        if (later.is_active_for_source && item.is_active_for_source)
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.d8d9e8945692020b", item.source_id);
        }
        if (later.content_kind == item.content_kind && later.content_path == item.content_path &&
            later.text_content == item.text_content)
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.0007e871210ad21d", item.source_id);
        }
    }
    return Forward(ValidateSceneSourceNote(item.note));
}

} // namespace

RuleOutcome CheckSceneItemPlacement(ValidationContext& context)
{
    const DomainSnapshot& snapshot = context.snapshot;
    // The keys are views into the snapshot's own strings, so the map must not outlive them.
    std::unordered_map<std::wstring_view, std::size_t> itemsPerSource;
    itemsPerSource.reserve(snapshot.scene_items.size());
    // Counting has to finish before the second loop, since a later item can still raise the count
    // of an earlier item's source.
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        ++itemsPerSource[item.source_id];
    }
    for (const SceneItemRecord& item : snapshot.scene_items)
    {
        if (!item.shared_source_id.empty() && !PrivatePlacementHolds(snapshot, item, itemsPerSource))
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.source.propertiesSolo.invalidPlacement", item.id);
        }
        if (!item.gallery_group_id.empty() && !FolderMembershipHolds(snapshot, item))
        {
            return Keyed(CoreErrorCode::InvalidState, L"normal.content.folder.validate.membership");
        }
    }
    return std::nullopt;
}

RuleOutcome CheckDynamicContentItems(ValidationContext& context)
{
    for (std::size_t i = 0; i < context.snapshot.dynamic_content_items.size(); ++i)
    {
        if (RuleOutcome failure = CheckContentItem(context.snapshot, i))
        {
            return failure;
        }
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Core::Validation
