/*
 * Decides which marks and switches survive in a source's settings and which sources stay
 * spotlighted. Spotlight and filter sync count as on only when the setting exists, is Boolean and
 * is true. ReconcileSourceSpotlight lets the candidates claim scenes in a fixed order and takes
 * the mark from those that come too late. TransferSourceSpotlightForHistoryStep copies marks
 * between two snapshots and then relies on that same pass to settle clashes. The functions work on
 * the records handed to them and keep no state of their own.
 */
#include "runtime/core/workspace/SourceDefinitionRules.h"

#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/registries/SourceSpotlightTypes.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/DynamicContentSettings.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceSession.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace Orvex::Native::Core
{
namespace
{

bool Spotlighted(const SourceDefinitionRecord& source)
{
    // The kind is tested before the value is read, so a spotlight setting stored as text or a
    // number counts as not spotlighted.
    const SourceSettingRecord* mark = FindSourceSetting(source.settings, kSourceSpotlightSetting);
    return mark != nullptr && mark->value.kind == SettingValueKind::Boolean && mark->value.booleanValue;
}

void RemoveSetting(std::vector<SourceSettingRecord>& settings, std::wstring_view key)
{
    std::erase_if(settings, [&](const SourceSettingRecord& setting) { return setting.key == key; });
}

} // namespace

bool VisualFilterSyncEnabled(const SourceDefinitionRecord& source)
{
    const SourceSettingRecord* sync = FindSourceSetting(source.settings, kVisualFilterSyncSetting);
    return sync != nullptr && sync->value.kind == SettingValueKind::Boolean && sync->value.booleanValue;
}

void PreserveSourceMetadataFlags(const SourceDefinitionRecord& stored, std::vector<SourceSettingRecord>& settings)
{
    // Whatever the new list says about these keys is discarded. If the stored source has the Hero
    // mark true and the new list says false, the result is true; if the stored source has no mark,
    // an incoming true is removed.
    for (const std::wstring_view key : kSourceMetadataFlags)
    {
        const SourceSettingRecord* mark = FindSourceSetting(stored.settings, key);
        if (mark == nullptr || (key == kSourceHeroSetting && IsSourceType(stored.source_type_value,
                                                                          SourceType::DynamicCameraGrid)))
        {
            RemoveSetting(settings, key);
        }
        else
        {
            SetSourceSettingBoolean(settings, key, mark->value.booleanValue);
        }
    }
}

bool NormalizeGroupVisibilitySetting(std::vector<SourceSettingRecord>& settings)
{
    const SourceSettingRecord* single = FindSourceSetting(settings, kGroupSingleActiveSourceSetting);
    if (single != nullptr && single->value.kind != SettingValueKind::Boolean)
    {
        return false;
    }
    // A missing setting becomes false and an existing Boolean is written back with its own value.
    // The value is worked out before the call, so it does not matter if the call moves the entry
    // that single points to.
    SetSourceSettingBoolean(settings, kGroupSingleActiveSourceSetting, single != nullptr && single->value.booleanValue);
    return true;
}

CoreResult ReapplyActiveDynamicContentToSourceSettings(const DomainSnapshot& snapshot, SourceDefinitionRecord& source)
{
    if (!IsSourceType(source.source_type_value, SourceType::DynamicText) &&
        !IsSourceType(source.source_type_value, SourceType::DynamicMedia))
    {
        return CoreOk();
    }
    const DynamicContentItemRecord* newest = nullptr;
    for (const DynamicContentItemRecord& item : snapshot.dynamic_content_items)
    {
        // The strict comparison lets the first of several equally new items win: with update times
        // 10, 20 and 20, the second item is chosen.
        if (item.source_id == source.id && item.is_active_for_source &&
            (newest == nullptr || item.dynamic_content_updated_utc > newest->dynamic_content_updated_utc))
        {
            newest = &item;
        }
    }
    if (newest == nullptr)
    {
        return CoreOk();
    }
    if (CoreResult result = ApplyDynamicContentToSourceSettings(source, newest); result.Failed())
    {
        return result;
    }
    // Normalizing goes into a separate list that replaces the settings only on success. The
    // content has already been applied by then, so after a failure here the caller must not keep
    // the source as it is.
    std::vector<SourceSettingRecord> normalized;
    if (CoreResult result = NormalizeSourceSettings(source.settings, normalized); result.Failed())
    {
        return result;
    }
    source.settings = std::move(normalized);
    return CoreOk();
}

void ReconcileSourceSpotlight(DomainSnapshot& snapshot, std::wstring_view changedSourceId)
{
    std::vector<SourceDefinitionRecord*> candidates;
    for (SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        // An empty id means no particular source was changed. A changed source joins whatever its
        // type or present mark, because its mark is written only at the end.
        const bool changed = !changedSourceId.empty() && source.id == changedSourceId;
        if (changed || (Spotlighted(source) && SourceTypeTakesPartInSpotlight(source.source_type_value)))
        {
            candidates.push_back(&source);
        }
    }
    // A single candidate has no one to clash with, so the scene lookup is skipped.
    if (candidates.size() >= 2)
    {
        // The keys are views of the candidates' ids. They stay valid because this function changes
        // settings only, not ids or the list of sources.
        std::unordered_map<std::wstring_view, std::vector<std::wstring_view>> scenesOf;
        for (const SourceDefinitionRecord* candidate : candidates)
        {
            scenesOf.emplace(candidate->id, std::vector<std::wstring_view>{});
        }
        for (const SceneItemRecord& item : snapshot.scene_items)
        {
            if (const auto found = scenesOf.find(item.source_id); found != scenesOf.end())
            {
                found->second.push_back(item.scene_id);
            }
        }
        // The order decides who wins: the changed source, then the lower created_order, then the
        // smaller id, so equal creation orders still give a repeatable result.
        std::stable_sort(candidates.begin(), candidates.end(),
                         [&](const SourceDefinitionRecord* left, const SourceDefinitionRecord* right)
                         {
                             const bool leftChanged = left->id == changedSourceId;
                             const bool rightChanged = right->id == changedSourceId;
                             if (leftChanged != rightChanged)
                             {
                                 return leftChanged;
                             }
                             if (left->created_order != right->created_order)
                             {
                                 return left->created_order < right->created_order;
                             }
                             return left->id < right->id;
                         });
        // A loser claims nothing. With A in scene 1, B in scenes 1 and 2 and C in scene 2, taken
        // in that order, A claims scene 1, B loses its mark, and C keeps its own because scene 2
        // is still free.
        std::set<std::wstring_view> claimed;
        for (SourceDefinitionRecord* candidate : candidates)
        {
            // A candidate that is placed in no scene has an empty list, cannot conflict and keeps
            // its mark.
            const std::vector<std::wstring_view>& scenes = scenesOf[candidate->id];
            const bool conflicts = std::any_of(scenes.begin(), scenes.end(),
                                               [&](std::wstring_view scene) { return claimed.contains(scene); });
            if (conflicts)
            {
                RemoveSetting(candidate->settings, kSourceSpotlightSetting);
            }
            else
            {
                claimed.insert(scenes.begin(), scenes.end());
            }
        }
    }
    // The changed source was sorted first and met an empty claimed set, so it cannot have lost;
    // writing the mark now completes its win over the others.
    if (!changedSourceId.empty())
    {
        const auto changed = std::find_if(snapshot.source_definitions.begin(), snapshot.source_definitions.end(),
                                          [&](const SourceDefinitionRecord& source)
                                          { return source.id == changedSourceId; });
        if (changed != snapshot.source_definitions.end())
        {
            SetSourceSettingBoolean(changed->settings, kSourceSpotlightSetting, true);
        }
    }
}

bool ClearSourceSpotlightSelections(DomainSnapshot& snapshot)
{
    bool removed = false;
    for (SourceDefinitionRecord& source : snapshot.source_definitions)
    {
        // The erase stands on the left of the "or" on purpose: with removed first,
        // short-circuiting would skip the remaining sources after the first hit.
        removed = std::erase_if(source.settings, [](const SourceSettingRecord& setting)
                                { return setting.key == kSourceSpotlightSetting; }) != 0 ||
                  removed;
    }
    return removed;
}

bool HasSameSourceSpotlightSceneSelection(const DomainSnapshot& left, const DomainSnapshot& right)
{
    const CollectionRecord* a = FindActiveCollection(left);
    const CollectionRecord* b = FindActiveCollection(right);
    if (a == nullptr || b == nullptr)
    {
        // With at least one pointer null, this is true only when both are null.
        return a == b;
    }
    return a->id == b->id && a->preview_scene_id == b->preview_scene_id && a->program_scene_id == b->program_scene_id;
}

void TransferSourceSpotlightForHistoryStep(DomainSnapshot& entered, DomainSnapshot& left)
{
    if (HasSameSourceSpotlightSceneSelection(left, entered))
    {
        for (const SourceDefinitionRecord& source : left.source_definitions)
        {
            // A mark on a type that takes no part in the spotlight is not carried over.
            if (!SourceTypeTakesPartInSpotlight(source.source_type_value) || !Spotlighted(source))
            {
                continue;
            }
            const auto target = std::find_if(entered.source_definitions.begin(), entered.source_definitions.end(),
                                             [&](const SourceDefinitionRecord& row) { return row.id == source.id; });
            // The entered snapshot may lack the source, for instance when the step undoes its
            // creation; its mark is then dropped.
            if (target != entered.source_definitions.end())
            {
                SetSourceSettingBoolean(target->settings, kSourceSpotlightSetting, true);
            }
        }
        // The carried marks join those the entered snapshot already had, so two sources may now
        // claim one scene. No source counts as changed here, so creation order decides.
        ReconcileSourceSpotlight(entered, {});
    }
    ClearSourceSpotlightSelections(left);
}

} // namespace Orvex::Native::Core
