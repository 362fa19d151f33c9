/*
 * Changes single flags and options on scene items: enabled, locked, hidden in the mixer, list
 * colour and the numeric render options. Most edits run a lambda inside RunEdit, which resolves
 * the scene and item through FindFlagTargetLocked, writes the field and returns the result of
 * ValidateState. Enabling and disabling also go through the scene-type rules, because switching
 * one item can affect its neighbours. The edit that spans a whole collection takes the state lock
 * and mutation guard itself, since it must compare the result with the state before the edit to
 * report whether anything changed.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/RecordRules.h"

#include <algorithm>

namespace Orvex::Native::Core
{
// Resolves the scene by id or name first, and from then on uses the resolved scene id, so the item
// is searched for within that scene. A null layoutId skips the layout check, for flags that do not
// depend on a layout. The caller supplies the failure texts, and item stays null on every failure.
CoreResult WorkspaceSession::FindFlagTargetLocked(std::wstring_view sceneIdOrName, const std::wstring_view* layoutId,
                                                  std::wstring_view itemId, const wchar_t* sceneMissing,
                                                  const wchar_t* layoutForeign, const wchar_t* itemMissing,
                                                  SceneItemRecord*& item)
{
    item = nullptr;
    const SceneRecord* scene = FindScene(sceneIdOrName);
    if (scene == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, sceneMissing, std::wstring(sceneIdOrName));
    }
    if (layoutId != nullptr && !SceneBelongsToLayout(state_, scene->id, *layoutId))
    {
        return CoreFailure(CoreErrorCode::InvalidState, layoutForeign, std::wstring(*layoutId));
    }
    item = FindSceneItem(scene->id, itemId);
    if (item == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, itemMissing, std::wstring(itemId));
    }
    return CoreOk();
}

// Writes the flag, then lets the scene-type rules adjust the rest of the scene, and validates last
// so that the combined result is what gets checked. With honourLayerRoutes set, a layer-routed
// item in a single-visible-source scene keeps its flag without those rules being run.
CoreResult WorkspaceSession::ApplySceneItemEnabledLocked(SceneItemRecord& item, bool enabled, bool honourLayerRoutes)
{
    item.is_enabled = enabled;
    // The ids are copied out because item refers to a record inside the state that the rules below
    // work on, and the rules receive the item id as a view.
    const std::wstring sceneId = item.scene_id;
    const std::wstring itemId = item.id;
    const SceneRecord* scene = FindSceneById(state_, sceneId);
    // Such items may be enabled independently of one another, so the flag is validated as written.
    // All three conditions are needed; a routed item in any other scene type still goes through
    // the rules.
    if (honourLayerRoutes && scene != nullptr && scene->scene_type == kSceneTypeSingleVisibleSource &&
        VirtualSets::IsLayerRouted(VirtualSets::ResolveAssignments(state_), itemId))
    {
        return ValidateState();
    }
    // An enabling edit names this item to the rules, while a disabling edit passes an empty id, so
    // the item just switched off is not presented as the one to show.
    if (CoreResult result = ApplySceneTypeSourceRulesLocked(sceneId, enabled ? std::wstring_view(itemId) : L"", false);
        result.Failed())
    {
        return result;
    }
    return ValidateState();
}

CoreResult WorkspaceSession::SetSceneItemEnabled(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                                 std::wstring_view itemId, bool enabled)
{
    return RunEdit([&] {
        SceneItemRecord* item = nullptr;
        if (CoreResult result = FindFlagTargetLocked(
                sceneIdOrName, &layoutId, itemId, L"Core scene was not found for item visibility.",
                L"Core scene item visibility layout does not belong to the scene collection.",
                L"Core scene item was not found for visibility.", item);
            result.Failed())
        {
            return result;
        }
        // Passes true so that an explicit set respects layer routes; ToggleSceneItemEnabled passes
        // false and therefore runs the scene-type rules even for a routed item.
        return ApplySceneItemEnabledLocked(*item, enabled, true);
    });
}

CoreResult WorkspaceSession::ToggleSceneItemEnabled(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                                    std::wstring_view itemId)
{
    return RunEdit([&] {
        SceneItemRecord* item = nullptr;
        if (CoreResult result =
                FindFlagTargetLocked(sceneIdOrName, &layoutId, itemId, L"Core scene was not found for item toggle.",
                                     L"Core scene item toggle layout does not belong to the scene collection.",
                                     L"Core scene item was not found for toggle.", item);
            result.Failed())
        {
            return result;
        }
        // The new value is read from the item inside the edit, so the toggle works from the
        // current state and not from a value the caller saw earlier.
        return ApplySceneItemEnabledLocked(*item, !item->is_enabled, false);
    });
}

// Shows one source of a set and hides the others, on their items throughout the scenes of the
// active collection. A blank visibleSourceId hides the whole set. For example, ids " a ", "b" and
// "a" with visible "b" reduce to the set a, b; items using b are switched on and items using a are
// switched off. Arguments and lookups are checked before the guard opens, so those failures leave
// the state untouched.
CoreResult WorkspaceSession::SetSourceVisibilityAcrossActiveCollectionLayouts(const std::vector<std::wstring>& sourceIds,
                                                                              std::wstring_view visibleSourceId,
                                                                              bool& changed)
{
    // Cleared first, so each early return, including the one for an empty set, reports no change.
    changed = false;
    const StateLock lock(*this);
    std::vector<std::wstring> set;
    for (const std::wstring& id : sourceIds)
    {
        // One blank id rejects the whole call, while repeated ids are folded into one. The set
        // keeps the caller's order, so a later missing-source failure names the first missing id
        // in that order.
        std::wstring trimmed = TrimWhitespace(id);
        if (trimmed.empty())
        {
            return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.45d947608ddb2c5f");
        }
        if (std::find(set.begin(), set.end(), trimmed) == set.end())
        {
            set.push_back(std::move(trimmed));
        }
    }
    const std::wstring visible = TrimWhitespace(visibleSourceId);
    // This check comes before the empty-set return, so a visible source given with no ids at all
    // is an invalid argument and not a silent success.
    if (!visible.empty() && std::find(set.begin(), set.end(), visible) == set.end())
    {
        return Localization::Failure(CoreErrorCode::InvalidArgument, L"native.824a769f650e6e3c");
    }
    if (set.empty())
    {
        return CoreOk();
    }
    const CollectionRecord* collection = FindActiveCollection(state_);
    if (collection == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core active collection was not found.");
    }
    // Copied because the id is still needed after the loops below have started changing the state.
    const std::wstring collectionId = collection->id;
    if (FirstLayoutForCollection(state_, collectionId) == nullptr)
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core active collection has no layouts.");
    }
    // Positions are stored instead of pointers. They are valid for the first write loop, which
    // changes flags only and neither adds nor removes items.
    std::vector<std::size_t> collected;
    for (std::size_t i = 0; i < state_.scene_items.size(); ++i)
    {
        const SceneItemRecord& item = state_.scene_items[i];
        if (SceneBelongsToCollection(state_, item.scene_id, collectionId) &&
            std::find(set.begin(), set.end(), item.source_id) != set.end())
        {
            collected.push_back(i);
        }
    }
    // Each requested source must have at least one item in the collection; otherwise the call
    // fails as a whole instead of applying to the sources it did find.
    for (const std::wstring& id : set)
    {
        if (std::none_of(collected.begin(), collected.end(),
                         [&](std::size_t i) { return state_.scene_items[i].source_id == id; }))
        {
            return Localization::Failure(CoreErrorCode::NotFound, L"native.03fe2894ba562cf3", id);
        }
    }
    // Opened only once the request is known to be applicable. The guard also keeps the earlier
    // state, which the comparison further down reads through Before.
    DomainMutationGuard guard(state_);
    bool anyChanged = false;
    for (const std::size_t i : collected)
    {
        SceneItemRecord& item = state_.scene_items[i];
        const bool shown = !visible.empty() && item.source_id == visible;
        // The old value has to be compared before the next line overwrites it.
        anyChanged = anyChanged || item.is_enabled != shown;
        item.is_enabled = shown;
    }
    // Group rules run in a second pass, after the whole set has its new flags, so they never see a
    // half-applied mix of old and new visibility. The loop goes by index and copies both ids, so
    // no reference into the item list is needed once the rule call has begun.
    for (std::size_t i = 0; i < state_.scene_items.size(); ++i)
    {
        const SceneItemRecord& item = state_.scene_items[i];
        if (!visible.empty() && item.source_id == visible && SceneBelongsToCollection(state_, item.scene_id, collectionId))
        {
            const std::wstring sceneId = item.scene_id;
            const std::wstring itemId = item.id;
            ApplySourceGroupVisibilityRulesLocked(sceneId, itemId);
        }
    }
    // The group rules may switch items that were not in the collected list, so the full list is
    // compared with the earlier state. The comparison is by position and relies on the item list
    // keeping its length and order during the edit. It can only turn anyChanged on, never off.
    for (std::size_t i = 0; i < state_.scene_items.size(); ++i)
    {
        anyChanged = anyChanged || state_.scene_items[i].is_enabled != guard.Before().scene_items[i].is_enabled;
    }
    CoreResult result = ValidateState();
    if (result.Succeeded())
    {
        guard.Commit();
        // Reported only together with the commit, so a failed validation leaves changed false even
        // though flags had been written.
        changed = anyChanged;
    }
    return result;
}

// Locking is open to any item that is found, but unlocking is refused while a virtual set
// assignment holds the item locked.
CoreResult WorkspaceSession::SetSceneItemLocked(std::wstring_view sceneIdOrName, std::wstring_view layoutId,
                                                std::wstring_view itemId, bool locked)
{
    return RunEdit([&] {
        SceneItemRecord* item = nullptr;
        if (CoreResult result =
                FindFlagTargetLocked(sceneIdOrName, &layoutId, itemId, L"Core scene was not found for item lock.",
                                     L"Core scene item lock layout does not belong to the scene collection.",
                                     L"Core scene item was not found for lock.", item);
            result.Failed())
        {
            return result;
        }
        // The assignments are resolved at the time of the edit, so the refusal lasts only as long
        // as the item appears in LockedItems. Setting locked to true skips this lookup altogether.
        if (!locked && VirtualSets::ResolveAssignments(state_).LockedItems.contains(item->id))
        {
            return Localization::Failure(CoreErrorCode::InvalidState,
                                         L"virtualSet.assignment.transformLocked.WorkspaceSession.SetSceneItemLocked");
        }
        item->is_locked = locked;
        return ValidateState();
    });
}

// Hiding affects this one item. Showing it also clears the flag on its source, while other items
// of that source keep their own flags.
CoreResult WorkspaceSession::SetSceneItemHideInMixer(std::wstring_view sceneIdOrName, std::wstring_view itemId,
                                                     bool hide)
{
    return RunEdit([&] {
        SceneItemRecord* item = nullptr;
        // Without a layout id the layout check is skipped, so the empty layout message is never
        // used.
        if (CoreResult result = FindFlagTargetLocked(sceneIdOrName, nullptr, itemId,
                                                     L"Core scene was not found for item mixer visibility.", L"",
                                                     L"Core scene item was not found for mixer visibility.", item);
            result.Failed())
        {
            return result;
        }
        item->hide_in_mixer = hide;
        if (!hide)
        {
            // A source that cannot be found is tolerated: the item flag is still changed and
            // validation decides the outcome.
            if (SourceDefinitionRecord* source = FindSource(item->source_id))
            {
                source->hidden_in_mixer = false;
            }
        }
        return ValidateState();
    });
}

// Sets the flag on the source and copies it to the items that use it, overwriting what
// SetSceneItemHideInMixer stored for them. The source must be available in the active collection,
// but the item loop does not filter by collection, so items in other collections follow too.
CoreResult WorkspaceSession::SetSourceHiddenInMixer(std::wstring_view sourceId, bool hidden)
{
    return RunEdit([&] {
        SourceDefinitionRecord* source = FindSource(sourceId);
        if (source == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core source was not found for mixer visibility.",
                               std::wstring(sourceId));
        }
        const CollectionRecord* collection = FindActiveCollection(state_);
        // An active collection without an id is treated like no collection, because availability
        // could not be decided against it.
        if (collection == nullptr || collection->id.empty() || !SourceAvailableInCollection(*source, collection->id))
        {
            return CoreFailure(CoreErrorCode::InvalidState, L"This source is not available in this collection.");
        }
        source->hidden_in_mixer = hidden;
        for (SceneItemRecord& item : state_.scene_items)
        {
            if (item.source_id == sourceId)
            {
                item.hide_in_mixer = hidden;
            }
        }
        return ValidateState();
    });
}

// Clears both levels of the mixer flag for the active collection: sources by their availability in
// it, items by the scene they belong to. Clearing only one level would leave the other flag set.
// Items in other collections keep their flag even when they use the same source.
CoreResult WorkspaceSession::UnhideAllMixerSources()
{
    return RunEdit([&] {
        const CollectionRecord* collection = FindActiveCollection(state_);
        if (collection == nullptr)
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Open a collection first.");
        }
        const std::wstring collectionId = collection->id;
        // With an empty collection id nothing is cleared, and the edit still ends in validation
        // instead of a failure.
        if (!collectionId.empty())
        {
            for (SourceDefinitionRecord& source : state_.source_definitions)
            {
                if (SourceAvailableInCollection(source, collectionId))
                {
                    source.hidden_in_mixer = false;
                }
            }
            for (SceneItemRecord& item : state_.scene_items)
            {
                if (SceneBelongsToCollection(state_, item.scene_id, collectionId))
                {
                    item.hide_in_mixer = false;
                }
            }
        }
        return ValidateState();
    });
}

// The item is resolved before the colour is parsed, so a wrong item id is reported ahead of a bad
// colour.
CoreResult WorkspaceSession::SetSceneItemListColor(std::wstring_view sceneIdOrName, std::wstring_view itemId,
                                                   std::wstring_view color)
{
    return RunEdit([&] {
        SceneItemRecord* item = nullptr;
        if (CoreResult result =
                FindFlagTargetLocked(sceneIdOrName, nullptr, itemId, L"Core scene was not found for item list color.",
                                     L"", L"Core scene item was not found for list color.", item);
            result.Failed())
        {
            return result;
        }
        std::wstring normalized;
        // The normalized form is stored, not the caller's text, so equal colours written
        // differently end up in the form the normalizer gives them.
        if (!NormalizeOptionalArgbColor(color, normalized))
        {
            return CoreFailure(CoreErrorCode::InvalidArgument,
                               L"Core scene item list color must be empty or #RRGGBB/#AARRGGBB.");
        }
        item->list_color = std::move(normalized);
        return ValidateState();
    });
}

// Shared body of the numeric render options; field is a pointer to member that selects which value
// of the item is written. Allowed values run from 0 to highest inclusive: with highest 5, a 5 is
// stored and a 6 fails before any lookup is made.
CoreResult WorkspaceSession::SetSceneItemRenderOption(std::wstring_view sceneIdOrName, std::wstring_view itemId,
                                                      std::uint32_t value, std::uint32_t highest,
                                                      std::int32_t SceneItemRecord::*field, const wchar_t* invalid,
                                                      const wchar_t* sceneMissing, const wchar_t* itemMissing)
{
    return RunEdit([&] {
        if (value > highest)
        {
            return CoreFailure(CoreErrorCode::InvalidArgument, invalid);
        }
        SceneItemRecord* item = nullptr;
        if (CoreResult result = FindFlagTargetLocked(sceneIdOrName, nullptr, itemId, sceneMissing, L"", itemMissing, item);
            result.Failed())
        {
            return result;
        }
        // The range check above keeps the conversion to a signed value lossless for the small
        // limits the callers pass.
        item->*field = static_cast<std::int32_t>(value);
        return ValidateState();
    });
}

// Accepts 0 to 5.
CoreResult WorkspaceSession::SetSceneItemScaleFiltering(std::wstring_view sceneIdOrName, std::wstring_view itemId,
                                                        std::uint32_t value)
{
    return SetSceneItemRenderOption(sceneIdOrName, itemId, value, 5, &SceneItemRecord::scale_filtering,
                                    L"Core scene item scale filtering is not valid.",
                                    L"Core scene was not found for item scale filtering.",
                                    L"Core scene item was not found for scale filtering.");
}

// Accepts 0 to 6.
CoreResult WorkspaceSession::SetSceneItemBlendingMode(std::wstring_view sceneIdOrName, std::wstring_view itemId,
                                                      std::uint32_t value)
{
    return SetSceneItemRenderOption(sceneIdOrName, itemId, value, 6, &SceneItemRecord::blending_mode,
                                    L"Core scene item blending mode is not valid.",
                                    L"Core scene was not found for item blending mode.",
                                    L"Core scene item was not found for blending mode.");
}

// Accepts only 0 or 1.
CoreResult WorkspaceSession::SetSceneItemBlendingMethod(std::wstring_view sceneIdOrName, std::wstring_view itemId,
                                                        std::uint32_t value)
{
    return SetSceneItemRenderOption(sceneIdOrName, itemId, value, 1, &SceneItemRecord::blending_method,
                                    L"Core scene item blending method is not valid.",
                                    L"Core scene was not found for item blending method.",
                                    L"Core scene item was not found for blending method.");
}

// Accepts 0 to 8.
CoreResult WorkspaceSession::SetSceneItemDeinterlacingMode(std::wstring_view sceneIdOrName, std::wstring_view itemId,
                                                           std::uint32_t value)
{
    return SetSceneItemRenderOption(sceneIdOrName, itemId, value, 8, &SceneItemRecord::deinterlacing_mode,
                                    L"Core scene item deinterlacing mode is not valid.",
                                    L"Core scene was not found for item deinterlacing mode.",
                                    L"Core scene item was not found for deinterlacing mode.");
}

// Accepts only 0 or 1, checked independently of the deinterlacing mode stored on the item.
CoreResult WorkspaceSession::SetSceneItemDeinterlacingFieldOrder(std::wstring_view sceneIdOrName,
                                                                 std::wstring_view itemId, std::uint32_t value)
{
    return SetSceneItemRenderOption(sceneIdOrName, itemId, value, 1, &SceneItemRecord::deinterlacing_field_order,
                                    L"Core scene item deinterlacing field order is not valid.",
                                    L"Core scene was not found for item deinterlacing field order.",
                                    L"Core scene item was not found for deinterlacing field order.");
}

} // namespace Orvex::Native::Core
