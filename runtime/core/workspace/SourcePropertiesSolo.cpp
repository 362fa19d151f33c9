/*
 * Switches a scene item between a shared source and a private copy of it, and back. Going private
 * duplicates the source record and the dynamic content rows that belong to it under new ids, then
 * points the item at the copy and keeps the shared id beside it. Going back restores that id and
 * deletes the private source once nothing else refers to it. Both directions then pass through the
 * same group visibility, geometry and validation steps before the mutation guard is committed.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/SourceDefinitionRules.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/DuplicatedIds.h"
#include "runtime/core/workspace/rules/SourceReferences.h"

#include <algorithm>
#include <iterator>

namespace Orvex::Native::Core
{
namespace
{

// Moves the elements out of `added`, so the callers pass local vectors that they don't read again.
template <typename Record> void Append(std::vector<Record>& rows, std::vector<Record>& added)
{
    rows.insert(rows.end(), std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
}

} // namespace

// Needs `privateSource.id` to be set already, since the copied rows are stamped with it, and the
// state lock to be held by the caller. A failure can come after some rows were appended to the
// state, so the caller must return without committing.
CoreResult WorkspaceSession::CopyPrivateSourceContentLocked(const SourceDefinitionRecord& shared,
                                                            SourceDefinitionRecord& privateSource)
{
    // Copies the rows of the shared source under new ids with the prefix, recording the
    // ids in `map`; `adjust` completes each copy. False when an id could not be made.
    const auto copySourceRows = [&](auto& rows, const wchar_t* prefix, DuplicatedIdMap& map, auto adjust) {
        // Copies are collected apart from `rows`, because growing the vector inside the range loop
        // would invalidate its iterators.
        std::remove_reference_t<decltype(rows)> copies;
        for (const auto& row : rows)
        {
            if (row.source_id != shared.id)
            {
                continue;
            }
            auto copy = row;
            copy.id = NewDomainId(prefix);
            if (copy.id.empty())
            {
                return false;
            }
            copy.source_id = privateSource.id;
            adjust(copy);
            // Pairs the old id with the new one, so that rows copied later can translate their
            // references.
            map.emplace_back(row.id, copy.id);
            copies.push_back(std::move(copy));
        }
        Append(rows, copies);
        return true;
    };
    DuplicatedIdMap groups;
    DuplicatedIdMap items;
    DuplicatedIdMap templates;
    const auto keep = [](auto&) {};
    // The order matters: && runs left to right, so `groups` is filled before the items look up
    // their group in it. An item of group g1, copied as g9, ends up in g9. The first failure stops
    // the remaining copies.
    const bool copied =
        copySourceRows(state_.dynamic_content_groups, L"dcg", groups, keep) &&
        copySourceRows(state_.dynamic_content_items, L"dci", items,
                       [&](DynamicContentItemRecord& copy) {
                           // A group that was not copied is kept as it is.
                           if (std::wstring group = MapDuplicatedId(groups, copy.group_id); !group.empty())
                           {
                               copy.group_id = std::move(group);
                           }
                       }) &&
        copySourceRows(state_.dynamic_media_templates, L"dmt", templates, keep);
    if (!copied)
    {
        return Localization::Failure(CoreErrorCode::InternalError, L"native.source.propertiesSolo.allocate");
    }

    // Rows keyed by a content item and a template instance follow when both were copied.
    const auto copyItemTemplateRows = [&](auto& rows) {
        std::remove_reference_t<decltype(rows)> copies;
        for (const auto& row : rows)
        {
            // An empty result means that the id has no copy, so rows belonging to other sources
            // drop out here without a check of their source id.
            std::wstring item = MapDuplicatedId(items, row.content_item_id);
            std::wstring instance = MapDuplicatedId(templates, row.template_instance_id);
            if (item.empty() || instance.empty())
            {
                continue;
            }
            auto copy = row;
            copy.content_item_id = std::move(item);
            copy.template_instance_id = std::move(instance);
            copies.push_back(std::move(copy));
        }
        Append(rows, copies);
    };
    copyItemTemplateRows(state_.dynamic_media_template_field_values);
    copyItemTemplateRows(state_.dynamic_media_template_content_states);

    // Layout states carry a source id as well as a template instance, so a row is copied only if
    // it names the shared source and its instance was copied too.
    std::vector<DynamicMediaTemplateLayoutStateRecord> layoutCopies;
    for (const DynamicMediaTemplateLayoutStateRecord& row : state_.dynamic_media_template_layout_states)
    {
        std::wstring instance = MapDuplicatedId(templates, row.template_instance_id);
        if (row.source_id != shared.id || instance.empty())
        {
            continue;
        }
        DynamicMediaTemplateLayoutStateRecord copy = row;
        copy.source_id = privateSource.id;
        copy.template_instance_id = std::move(instance);
        layoutCopies.push_back(std::move(copy));
    }
    Append(state_.dynamic_media_template_layout_states, layoutCopies);

    // Runs last, when the copied rows are already in the state, and its result becomes the result
    // of the whole copy.
    return ReapplyActiveDynamicContentToSourceSettings(state_, privateSource);
}

// A non-empty `shared_source_id` is what marks an item as solo. The scene of the item must belong
// to the active collection, and the lock is held until the end, which the helpers ending in Locked
// rely on.
CoreResult WorkspaceSession::SetSceneItemSourcePropertiesSolo(std::wstring_view itemId, bool solo)
{
    const StateLock lock(*this);
    const SceneItemRecord* found = FindSceneItemById(state_, itemId);
    if (found == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.source.propertiesSolo.placementUnavailable");
    }
    const SceneRecord* scene = FindSceneByIdOrName(state_, found->scene_id);
    const CollectionRecord* active = FindActiveCollection(state_);
    if (scene == nullptr || active == nullptr || scene->collection_id != active->id)
    {
        return Localization::Failure(CoreErrorCode::InvalidState, L"native.source.propertiesSolo.outsideCollection");
    }
    // Nothing to do when the item is already in the requested state: with `solo` true and a shared
    // id present, both sides are true and the call succeeds without a change.
    if (solo == !found->shared_source_id.empty())
    {
        return CoreOk();
    }
    const SourceDefinitionRecord* current = FindSourceDefinition(state_, found->source_id);
    if (current == nullptr)
    {
        return Localization::Failure(CoreErrorCode::NotFound, L"native.source.propertiesSolo.sourceUnavailable");
    }
    // The ids are copied so that the records can be found again as mutable references once the
    // guard exists; the const pointers above are not used after this point.
    const std::wstring sceneId = scene->id;
    const std::wstring collectionId = scene->collection_id;
    const std::wstring itemKey = found->id;

    DomainMutationGuard guard(state_);
    // Dereferenced without a check because the id was read from a record found under this same
    // lock.
    SceneItemRecord& item = *std::find_if(state_.scene_items.begin(), state_.scene_items.end(),
                                          [&](const SceneItemRecord& candidate) { return candidate.id == itemKey; });
    SceneRecord& itemScene = *std::find_if(state_.scenes.begin(), state_.scenes.end(),
                                           [&](const SceneRecord& candidate) { return candidate.id == sceneId; });
    if (solo)
    {
        // Held by value, so it doesn't depend on the list of source definitions, which grows
        // below.
        const SourceDefinitionRecord shared = *FindSourceDefinition(state_, item.source_id);
        if (!SourceTypeRegistry::SupportsPrivateProperties(shared.source_type_value))
        {
            return Localization::Failure(CoreErrorCode::InvalidState, L"native.source.propertiesSolo.unsupported");
        }
        SourceDefinitionRecord copy = shared;
        copy.id = NewDomainId(L"src");
        if (copy.id.empty())
        {
            return Localization::Failure(CoreErrorCode::InternalError,
                                         L"native.source.propertiesSolo.allocate.WorkspaceSession1");
        }
        // Visual filter sync belongs to the shared source; a private copy starts without it.
        std::erase_if(copy.settings, [](const SourceSettingRecord& setting) {
            return setting.key == kVisualFilterSyncSetting || setting.key == kVisualFilterEdgeReferenceSetting;
        });
        PrepareCreatedSourceRecord(state_, collectionId, copy);
        if (CoreResult result = CopyPrivateSourceContentLocked(shared, copy); result.Failed())
        {
            return result;
        }
        // The shared id is saved before it is overwritten. An item on source A with private copy B
        // holds source B and shared A afterwards; switching back gives source A and an empty
        // shared id.
        item.shared_source_id = item.source_id;
        item.source_id = copy.id;
        // A scene fixed to the shared source has to follow its item to the copy, and the other
        // branch does the reverse.
        if (itemScene.fixed_source == shared.id)
        {
            itemScene.fixed_source = copy.id;
        }
        // Comes last because `copy.id` is still read above, and the move leaves the record
        // unspecified.
        state_.source_definitions.push_back(std::move(copy));
    }
    else
    {
        if (FindSourceDefinition(state_, item.shared_source_id) == nullptr)
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.source.propertiesSolo.sharedUnavailable");
        }
        const std::wstring privateId = item.source_id;
        item.source_id = item.shared_source_id;
        item.shared_source_id.clear();
        if (itemScene.fixed_source == privateId)
        {
            itemScene.fixed_source = item.source_id;
        }
        // Asked only after the item and its scene have let go of the private source, so that their
        // own references no longer count. If another reference remains, the source is kept.
        if (!SourceDefinitionHasExternalReferences(state_, privateId))
        {
            DeleteSourceDefinitionsLocked({privateId});
        }
    }
    // Looked up anew, since either branch may have changed the list of source definitions.
    const SourceDefinitionRecord* placed = FindSourceDefinition(state_, item.source_id);
    if (placed != nullptr && IsGroupKindSource(placed->source_type_value))
    {
        ApplySourceGroupVisibilityRulesLocked({}, {});
    }
    SourceGroups::ReconcileGeometry(guard.Before(), state_, naturalSize_);
    // Validates the finished state; a failure returns before Commit is reached.
    if (CoreResult result = ValidateState(); result.Failed())
    {
        return result;
    }
    guard.Commit();
    return CoreOk();
}

} // namespace Orvex::Native::Core
