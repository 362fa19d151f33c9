/*
 * Creates, renames and deletes the dynamic source groups of a collection. Member sources are
 * matched to a group by the name in their "group" setting, so rename and delete must also rewrite
 * those sources through MoveDynamicSourceGroupMembers. A blank setting counts as the default
 * group, and that group can be neither deleted nor given another name. Each edit runs in a RunEdit
 * lambda and, once its changes are made, normalizes the collection's group order before
 * ValidateState.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/OutputProfileRules.h"

#include <algorithm>

namespace Orvex::Native::Core
{
namespace
{

// Valid behaviors are 0, 1 and 2. The argument is unsigned, so the single upper test also covers
// negative values converted by a caller.
constexpr std::uint32_t kDynamicSourceGroupBehaviorCount = 3;
constexpr wchar_t kGroupSetting[] = L"group";

// Only these two source types take part in group moves. Other sources keep their settings even if
// they hold a matching group text.
bool IsDynamicSource(const SourceDefinitionRecord& source) noexcept
{
    return source.source_type_value == SourceTypeValue(SourceType::DynamicText) ||
           source.source_type_value == SourceTypeValue(SourceType::DynamicMedia);
}

// Ignores case but does not trim, so surrounding blanks count unless the name was normalized
// first.
bool IsDefaultGroupName(std::wstring_view name)
{
    return EqualIgnoreCase(name, kDefaultDynamicSourceGroupName);
}

} // namespace

// Trims the name and turns a blank one into the default group's name: "  Lower  " becomes "Lower"
// and "   " becomes the default. Group names and the sources' group settings both pass through
// here, so that they compare alike.
std::wstring NormalizeDynamicSourceGroupName(std::wstring_view name)
{
    const std::wstring_view trimmed = TrimWhitespaceView(name);
    return trimmed.empty() ? std::wstring(kDefaultDynamicSourceGroupName) : std::wstring(trimmed);
}

// Adds a group at the end of its collection. A blank name stands for the default name, so it fails
// as a duplicate when the collection already has that group.
CoreResult WorkspaceSession::CreateDynamicSourceGroup(std::wstring_view collectionId, std::wstring_view name,
                                                      std::uint32_t behavior, DynamicSourceGroupRecord& group)
{
    return RunEdit([&] {
        if (behavior >= kDynamicSourceGroupBehaviorCount)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.WorkspaceSession.5154fe312a63");
        }
        const std::wstring normalized = NormalizeDynamicSourceGroupName(name);
        if (!CollectionExists(state_, collectionId))
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core dynamic source group collection was not found.",
                               std::wstring(collectionId));
        }
        // Shared by the duplicate test and the count below, so both look at the same set of
        // groups.
        const auto sameCollection = [&](const DynamicSourceGroupRecord& other) {
            return other.collection_id == collectionId;
        };
        // Names are unique per collection, ignoring case. The same name may be used in another
        // collection.
        if (std::any_of(state_.dynamic_source_groups.begin(), state_.dynamic_source_groups.end(),
                        [&](const DynamicSourceGroupRecord& other) {
                            return sameCollection(other) && EqualIgnoreCase(other.name, normalized);
                        }))
        {
            return CoreFailure(CoreErrorCode::InvalidState, L"Core dynamic source group name already exists.",
                               normalized);
        }
        DynamicSourceGroupRecord record;
        record.id = NewDomainId(L"dsg");
        // An empty id means that generation failed, and it must not be stored because rename and
        // delete look groups up by id.
        if (record.id.empty())
        {
            return CoreFailure(CoreErrorCode::InternalError,
                               L"Core domain could not generate a dynamic source group id.");
        }
        record.collection_id = std::wstring(collectionId);
        record.name = normalized;
        record.behavior = static_cast<std::int32_t>(behavior);
        // Counted before the new record is added, so it does not count itself: with three groups
        // ordered 0 to 2, the new one gets 3.
        record.display_order = std::count_if(state_.dynamic_source_groups.begin(), state_.dynamic_source_groups.end(),
                                             sameCollection);
        // Copied out first, because the next line moves the record into the vector.
        group = record;
        state_.dynamic_source_groups.push_back(std::move(record));
        NormalizeDynamicSourceGroupOrder(collectionId);
        return ValidateState();
    });
}

// Sets both name and behavior, so a caller changing only one must pass the current value of the
// other. The lookup covers all collections and takes the first stored match, so an id is more
// precise than a name that several collections use.
CoreResult WorkspaceSession::RenameDynamicSourceGroup(std::wstring_view groupIdOrName, std::wstring_view name,
                                                      std::uint32_t behavior)
{
    return RunEdit([&] {
        if (behavior >= kDynamicSourceGroupBehaviorCount)
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.WorkspaceSession.8ed74c47aaa5");
        }
        const auto found = std::find_if(state_.dynamic_source_groups.begin(), state_.dynamic_source_groups.end(),
                                        [&](const DynamicSourceGroupRecord& group) {
                                            return SameIdOrName(groupIdOrName, group.id, group.name);
                                        });
        if (found == state_.dynamic_source_groups.end())
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core dynamic source group was not found for rename.",
                               std::wstring(groupIdOrName));
        }
        DynamicSourceGroupRecord& group = *found;
        const bool isDefault = IsDefaultGroupName(group.name);
        // The default group may still change its behavior or the casing of its name.
        if (isDefault && !IsDefaultGroupName(name))
        {
            return CoreFailure(CoreErrorCode::InvalidState, L"Core Default dynamic source group cannot be renamed.");
        }
        const std::wstring normalized = NormalizeDynamicSourceGroupName(name);
        // Tests the normalized name, so a blank name for an ordinary group is refused here as
        // well.
        if (!isDefault && IsDefaultGroupName(normalized))
        {
            return CoreFailure(CoreErrorCode::InvalidState, L"Core dynamic source group cannot be renamed to Default.");
        }
        // Comparing addresses leaves the group itself out, so changing only the casing, such as
        // "Intro" to "INTRO", is not a clash with its own name.
        if (std::any_of(state_.dynamic_source_groups.begin(), state_.dynamic_source_groups.end(),
                        [&](const DynamicSourceGroupRecord& other) {
                            return &other != &group && other.collection_id == group.collection_id &&
                                   EqualIgnoreCase(other.name, normalized);
                        }))
        {
            return CoreFailure(CoreErrorCode::InvalidState, L"Core dynamic source group name already exists.",
                               normalized);
        }
        // The old name must be copied before the assignment below overwrites it, since the members
        // can only be found by it.
        const std::wstring oldName = group.name;
        const std::wstring collectionId = group.collection_id;
        group.name = normalized;
        group.behavior = static_cast<std::int32_t>(behavior);
        if (CoreResult result = MoveDynamicSourceGroupMembers(collectionId, oldName, normalized); result.Failed())
        {
            return result;
        }
        NormalizeDynamicSourceGroupOrder(collectionId);
        return ValidateState();
    });
}

// Removes the group record and moves its member sources to the default group, so no source keeps
// the deleted name.
CoreResult WorkspaceSession::DeleteDynamicSourceGroup(std::wstring_view groupIdOrName)
{
    return RunEdit([&] {
        const auto found = std::find_if(state_.dynamic_source_groups.begin(), state_.dynamic_source_groups.end(),
                                        [&](const DynamicSourceGroupRecord& group) {
                                            return SameIdOrName(groupIdOrName, group.id, group.name);
                                        });
        if (found == state_.dynamic_source_groups.end())
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core dynamic source group was not found for delete.",
                               std::wstring(groupIdOrName));
        }
        if (IsDefaultGroupName(found->name))
        {
            return CoreFailure(CoreErrorCode::InvalidState, L"Core Default dynamic source group cannot be deleted.");
        }
        // Copies are needed because the erase below invalidates the iterator, while the name and
        // collection are still used afterwards.
        const std::wstring groupId = found->id;
        const std::wstring name = found->name;
        const std::wstring collectionId = found->collection_id;
        std::erase_if(state_.dynamic_source_groups,
                      [&](const DynamicSourceGroupRecord& group) { return group.id == groupId; });
        if (CoreResult result = MoveDynamicSourceGroupMembers(collectionId, name, kDefaultDynamicSourceGroupName);
            result.Failed())
        {
            return result;
        }
        NormalizeDynamicSourceGroupOrder(collectionId);
        return ValidateState();
    });
}

// Rewrites the group setting of each dynamic source in the collection that belongs to fromName.
// When "Intro" becomes "Outro", a source holding " intro " matches, because its text is trimmed
// and compared without case, and ends up with "Outro".
CoreResult WorkspaceSession::MoveDynamicSourceGroupMembers(std::wstring_view collectionId, std::wstring_view fromName,
                                                           std::wstring_view toName)
{
    for (const std::wstring& id : SourceIdsForCollection(state_.source_definitions, collectionId))
    {
        SourceDefinitionRecord* source = FindSource(id);
        // Normalizing the setting makes sources without a group text count as members of the
        // default group. Ids that resolve to no source are skipped.
        if (source == nullptr || !IsDynamicSource(*source) ||
            !EqualIgnoreCase(NormalizeDynamicSourceGroupName(SourceSettingText(source->settings, kGroupSetting)), fromName))
        {
            continue;
        }
        SetSourceSettingText(source->settings, kGroupSetting, std::wstring(toName));
        // The settings are normalized in place, as both input and output. A failure ends the loop,
        // and rename and delete return it from their RunEdit lambdas.
        if (CoreResult result = NormalizeSourceSettings(source->settings, source->settings); result.Failed())
        {
            return result;
        }
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
