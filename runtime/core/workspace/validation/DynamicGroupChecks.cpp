/*
 * Validates two kinds of dynamic group. Source groups belong to a collection, which must have
 * exactly one bearing the default name; content groups belong to a scene or a dynamic source and
 * must be numbered from 0 without gaps. The source group rules are split over two steps, one
 * walking the collections and one walking the groups, because neither walk alone sees both a
 * collection without its default group and a group without its collection.
 */
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/validation/ValidationSteps.h"

#include <algorithm>

namespace Orvex::Native::Core::Validation
{
namespace
{

constexpr std::uint32_t kDynamicTextSourceType = static_cast<std::uint32_t>(SourceType::DynamicText);
constexpr std::uint32_t kDynamicMediaSourceType = static_cast<std::uint32_t>(SourceType::DynamicMedia);

// Shared by the count per collection and the case of an empty group list, so both report the same
// message.
RuleFailure DefaultGroupCountFailure(const CollectionRecord& collection)
{
    return Plain(CoreErrorCode::InvalidState, L"Core collection requires exactly one Default dynamic source group.",
                 collection.id);
}

// Skips groups of other collections, so ids and names need only be unique within this one.
RuleOutcome CheckCollectionGroups(const DomainSnapshot& snapshot, const CollectionRecord& collection)
{
    const std::vector<DynamicSourceGroupRecord>& groups = snapshot.dynamic_source_groups;
    int defaultGroups = 0;
    for (std::size_t i = 0; i < groups.size(); ++i)
    {
        const DynamicSourceGroupRecord& group = groups[i];
        if (group.collection_id != collection.id)
        {
            continue;
        }
        if (!IsNonEmptyNormalized(group.id))
        {
            return Plain(CoreErrorCode::InvalidState, L"Core dynamic source group id must be non-empty and normalized.",
                         group.name);
        }
        // Accepts the codes 0, 1 and 2.
        if (group.behavior < 0 || group.behavior > 2)
        {
            return Keyed(CoreErrorCode::InvalidState, L"native.1cedf2b02a7bb5a0");
        }
        if (!IsNonEmptyNormalized(group.name))
        {
            return Plain(CoreErrorCode::InvalidState,
                         L"Core dynamic source group name must be non-empty and normalized.", group.id);
        }
        // The default name is matched ignoring case, in line with the duplicate test below, so a
        // differently cased default group still counts.
        defaultGroups += EqualIgnoreCase(group.name, kDefaultDynamicSourceGroupName) ? 1 : 0;
        for (std::size_t j = i + 1; j < groups.size(); ++j)
        {
            const DynamicSourceGroupRecord& later = groups[j];
            if (later.collection_id != collection.id)
            {
                continue;
            }
            if (later.id == group.id)
            {
                return Plain(CoreErrorCode::InvalidState, L"Core dynamic source group id is duplicated.", group.id);
            }
            if (EqualIgnoreCase(later.name, group.name))
            {
                return Plain(CoreErrorCode::InvalidState, L"Core dynamic source group name is duplicated.", group.name);
            }
        }
    }
    // As duplicate names have already failed in the loop, what remains to be caught here is a
    // missing default group.
    if (defaultGroups != 1)
    {
        return DefaultGroupCountFailure(collection);
    }
    return std::nullopt;
}

// The id may refer to a scene or to a source definition. A scene qualifies when it has no fixed
// source and is not a managed channel; a scene that does not qualify is no failure yet, as the
// source lookup still follows.
bool ContentGroupOwnerValid(const DomainSnapshot& snapshot, const DynamicContentGroupRecord& group)
{
    const SceneRecord* scene = FindSceneByIdOrName(snapshot, group.source_id);
    if (scene != nullptr && scene->fixed_source.empty() && scene->scene_type != kSceneTypeManagedChannel)
    {
        return true;
    }
    const SourceDefinitionRecord* source = FindSourceDefinition(snapshot, group.source_id);
    return source != nullptr && (source->source_type_value == kDynamicTextSourceType ||
                                 source->source_type_value == kDynamicMediaSourceType);
}

// Trimming looks only at the ends of the name, so the search for characters below 0x20 catches a
// tab or line break inside it. The unsigned cast turns a negative order such as -1 into a huge
// number, so one comparison enforces 0 to 1023.
bool ContentGroupDefinitionValid(const DynamicContentGroupRecord& group)
{
    const std::wstring& name = group.name;
    return !group.id.empty() && !name.empty() && TrimWhitespaceView(name) == name && name.size() <= 200 &&
           std::none_of(name.begin(), name.end(), [](wchar_t c) { return static_cast<std::uint32_t>(c) < 0x20; }) &&
           static_cast<std::uint64_t>(group.display_order) <= 1023;
}

// Compares the group with the whole list, itself included. Ids clash across all owners; orders and
// names clash only under the same owner.
bool ContentGroupOrderHolds(const std::vector<DynamicContentGroupRecord>& groups,
                            const DynamicContentGroupRecord& group)
{
    std::size_t conflicts = 0;
    std::int64_t rank = 0;
    for (const DynamicContentGroupRecord& other : groups)
    {
        const bool sameOwner = other.source_id == group.source_id;
        if (other.id == group.id ||
            (sameOwner && (other.display_order == group.display_order || EqualIgnoreCase(other.name, group.name))))
        {
            ++conflicts;
        }
        if (sameOwner && other.display_order < group.display_order)
        {
            ++rank;
        }
    }
    // The group matches its own id, so one conflict means no clash. The rank is how many groups of
    // the owner come before it and must equal its order: with orders 0, 1 and 3, the last has rank
    // 2 and fails.
    return conflicts == 1 && rank == group.display_order;
}

} // namespace

RuleOutcome CheckDynamicSourceGroups(ValidationContext& context)
{
    const DomainSnapshot& snapshot = context.snapshot;
    // Without groups, the first collection is named as lacking its default group; with no
    // collections either, the step passes. The explicit RuleOutcome gives both branches of the
    // conditional a common type.
    if (snapshot.dynamic_source_groups.empty())
    {
        return snapshot.collections.empty() ? std::nullopt
                                            : RuleOutcome(DefaultGroupCountFailure(snapshot.collections.front()));
    }
    for (const CollectionRecord& collection : snapshot.collections)
    {
        if (RuleOutcome failure = CheckCollectionGroups(snapshot, collection))
        {
            return failure;
        }
    }
    return std::nullopt;
}

// Catches groups that CheckDynamicSourceGroups passes over, since that step visits only the groups
// of existing collections.
RuleOutcome CheckDynamicSourceGroupCollections(ValidationContext& context)
{
    for (const DynamicSourceGroupRecord& group : context.snapshot.dynamic_source_groups)
    {
        if (!CollectionExists(context.snapshot, group.collection_id))
        {
            return Plain(CoreErrorCode::NotFound, L"Core dynamic source group references a missing collection.",
                         group.collection_id);
        }
    }
    return std::nullopt;
}

// A group's owner and definition are checked before its order, so the order test sees a value
// already known to lie within 0 to 1023. An empty list passes.
RuleOutcome CheckDynamicContentGroups(ValidationContext& context)
{
    const std::vector<DynamicContentGroupRecord>& groups = context.snapshot.dynamic_content_groups;
    for (const DynamicContentGroupRecord& group : groups)
    {
        if (!ContentGroupOwnerValid(context.snapshot, group) || !ContentGroupDefinitionValid(group))
        {
            return Keyed(CoreErrorCode::InvalidState, L"dynamic.group.validate.definition");
        }
        if (!ContentGroupOrderHolds(groups, group))
        {
            return Keyed(CoreErrorCode::InvalidState, L"dynamic.group.validate.order");
        }
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Core::Validation
