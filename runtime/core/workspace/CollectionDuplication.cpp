/*
 * Copies a collection inside the live workspace: each copied row gets a new id, an old-to-new map
 * is kept for each kind, and references are rewritten through those maps. The order of the steps
 * matters, since a kind can be remapped only once the map of what it names is filled; references
 * that may point forward are patched in a second pass. New rows gather in a separate snapshot,
 * join the state in two batches around the copying of tabs and shortcuts, and then the order
 * upkeep and validation run before the mutation guard is committed.
 */
#include "runtime/core/workspace/WorkspaceSessionEdit.h"

#include "foundation/core/Timestamps.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/shortcuts/ShortcutRules.h"
#include "runtime/core/domain/SourceSettingAccess.h"
#include "runtime/core/scenes/SceneTabs.h"
#include "runtime/core/workspace/CreatedOrder.h"
#include "runtime/core/workspace/GroupKinds.h"
#include "runtime/core/workspace/NumberedNames.h"
#include "runtime/core/workspace/PanelRows.h"
#include "runtime/core/workspace/ScenePlacement.h"
#include "runtime/core/workspace/SourceSettingPersistence.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/ChannelDesignerLayers.h"
#include "runtime/core/workspace/rules/DuplicatedIds.h"
#include "runtime/core/workspace/rules/OutputProfileRules.h"
#include "runtime/core/workspace/rules/RecordRules.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"
#include "runtime/core/workspace/rules/UniqueNames.h"

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <stdexcept>

// The copy of a whole collection inside the workspace: every row it owns under a new id,
// every reference between the copies rewritten, the copy made the active collection.
namespace Orvex::Native::Core
{
namespace
{

// The last number CopyName tries before it turns to the time. A collection "Show" runs from "Show
// Copy" over "Show Copy 2" to "Show Copy 999"; a source runs on to 9999.
constexpr int kLastCollectionCopyNumber = 999;
constexpr int kLastSourceCopyNumber = 9999;

// Intro and outro switchers have ids derived from their collection: the prefix followed by the
// collection id. CopyAutoSwitchers rebuilds them in this form instead of generating random ones.
constexpr wchar_t kIntroSwitcherPrefix[] = L"asw_intro_";
constexpr wchar_t kOutroSwitcherPrefix[] = L"asw_outro_";

// Moves the copies to the end of the live rows and empties the source vector, so whatever still
// has to read or change the copies must run before this call.
template <typename Rows> void Append(Rows& rows, Rows& copies)
{
    rows.insert(rows.end(), std::make_move_iterator(copies.begin()), std::make_move_iterator(copies.end()));
    copies.clear();
}

template <std::size_t N> bool IsOneOf(std::wstring_view key, const std::array<std::wstring_view, N>& keys)
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// "<base> Copy", then "<base> Copy 2" up to `last`, then "<base> Copy <UTC time>".
std::wstring CopyName(std::wstring_view name, std::wstring_view fallback, int last,
                      const std::function<bool(const std::wstring&)>& taken)
{
    const std::wstring base = IsBlank(name) ? std::wstring(fallback) : TrimWhitespace(name);
    const std::wstring stem = base + L" Copy";
    return FirstFreeNumberedName(stem, stem + L" ", last, taken);
}

// A shared source is never copied. CopySources maps it to its own id, so references to it from the
// copied rows keep naming the one source that exists.
bool IsSharedSource(const SourceDefinitionRecord& source) noexcept
{
    return source.source_type_value == SourceTypeValue(SourceType::Replay);
}

// The maps and the new rows of one collection copy, built apart from the live snapshot
// and appended to it in the end.
class CollectionCopy
{
public:
    // Both arguments are held by reference and must outlive this object.
    CollectionCopy(DomainSnapshot& state, DomainIdRandomSource& random) : state_(state), random_(random) {}

    CoreResult Run(const std::wstring& collectionId, CollectionRecord& created, const DomainSnapshot& tabSource);

    // The accessors below are meant for use after a successful Run; before it the id and the lists
    // are empty.
    const std::wstring& NewCollectionId() const noexcept { return collection_.id; }
    // These rows are still here after Run because AppendOwnedRows copies scenes and items into the
    // state instead of moving them.
    const std::vector<SceneRecord>& Scenes() const noexcept { return copies_.scenes; }
    const std::vector<SceneItemRecord>& SceneItems() const noexcept { return copies_.scene_items; }
    // Holds the new ids of sources that were really copied; shared sources are left out, so
    // follow-up work on this list does not touch them.
    const std::vector<std::wstring>& CopiedSourceIds() const noexcept { return copiedSourceIds_; }
    // Moves the map out, so it can be taken once and nothing may read `combined_` afterwards.
    DuplicatedIdTree TakeCombinedMap() { return std::move(combined_); }

private:
    // A new id with the prefix; a failure with `message` (a key when `keyed`) when none
    // can be made.
    CoreResult NewId(const wchar_t* prefix, const wchar_t* message, std::wstring& id, bool keyed = false) const
    {
        // `id` is overwritten in either case and is empty after a failure. Callers pass the id
        // field of a copy that they drop when the call fails, so a row without an id does not
        // reach the new rows.
        id = GenerateDomainId(prefix, random_);
        if (!id.empty())
        {
            return CoreOk();
        }
        return keyed ? Localization::Failure(CoreErrorCode::InternalError, message)
                     : CoreFailure(CoreErrorCode::InternalError, message);
    }

    // Compares with the saved original row, so it gives a meaningful answer only after Run has
    // filled `original_`.
    bool OwnedByOriginal(std::wstring_view collectionId) const noexcept { return collectionId == original_.id; }

    CoreResult CollectSources();
    CoreResult CopyCollectionRow();
    CoreResult CopyDynamicSourceGroups();
    CoreResult CopySavedTransitions();
    CoreResult CopyLayouts();
    CoreResult CopySources();
    CoreResult CopyDynamicContent();
    CoreResult CopyScenes();
    CoreResult CopySceneFolders();
    CoreResult MapSceneReferences();
    CoreResult CopyTransitionBoardRules();
    CoreResult CopySceneItems();
    CoreResult LinkCopiedScenes();
    void CopySceneItemLayoutStates();
    CoreResult CopyMultiviews();
    CoreResult CopyOutputProfiles();
    CoreResult CopyChannels();
    CoreResult CopyChannelLayers();
    CoreResult CopyAutoSwitchers();
    CoreResult CopyTriggers();
    void RemapTriggerParameter(TriggerCommandParameterRecord& parameter) const;
    CoreResult CopyPanels();
    CoreResult CopyFilterNodes();
    CoreResult CopyDrawToolPresets();
    void AppendOwnedRows(CollectionRecord& created);
    CoreResult CopyTabs(const DomainSnapshot& tabSource);
    void BuildCombinedMap();
    CoreResult CopyShortcutBindings();
    void AppendLinkedRows();

    DomainSnapshot& state_;
    DomainIdRandomSource& random_;
    // The source row as it was at the start, by value: the collections vector grows during the
    // run, which could invalidate a pointer into it.
    CollectionRecord original_;
    // The new row. It is completed in two steps, first by CopyCollectionRow and then by
    // MapSceneReferences for the preview and program scenes, and joins the state in
    // AppendOwnedRows.
    CollectionRecord collection_;
    // Old ids of the sources that take part, whether copied or shared. CollectSources fills it and
    // CopySources reads it.
    std::vector<std::wstring> sourceIds_;
    std::vector<std::wstring> copiedSourceIds_;
    // The new rows, in the vectors of their kind.
    DomainSnapshot copies_;

    // From here on, one old-to-new map for each kind. A lookup that yields an empty id means the
    // row is not part of the copy; each caller decides whether that is a failure, a dropped row or
    // a cleared reference.
    DuplicatedIdMap dynamicSourceGroups_;
    DuplicatedIdMap transitions_;
    DuplicatedIdMap layouts_;
    DuplicatedIdMap sources_;
    DuplicatedIdMap contentGroups_;
    DuplicatedIdMap contentItems_;
    DuplicatedIdMap templates_;
    DuplicatedIdMap sceneGroups_;
    // Filled completely by CopyScenes and then used by most later steps. A row whose scene is
    // missing here belongs to another collection.
    DuplicatedIdMap scenes_;
    DuplicatedIdMap boardRules_;
    DuplicatedIdMap items_;
    DuplicatedIdMap multiviews_;
    DuplicatedIdMap outputProfiles_;
    DuplicatedIdMap overlayChannels_;
    DuplicatedIdMap underlayChannels_;
    DuplicatedIdMap switchers_;
    DuplicatedIdMap switcherItems_;
    DuplicatedIdMap triggers_;
    // Presets, tabs and the combined map use the tree form, which the trigger and shortcut
    // remapping functions take directly.
    DuplicatedIdTree drawToolPresets_;
    DuplicatedIdTree tabs_;
    // Old to new ids across kinds, filled by BuildCombinedMap after the tabs are copied and handed
    // to the caller in the end.
    DuplicatedIdTree combined_;
};

// Checks the preconditions, runs the copy steps in the order of their dependencies, and appends
// the results. The first failure ends the run and is returned. Once AppendOwnedRows has run, a
// failure leaves new rows in `state_`, so the caller has to hold a mutation guard around this
// call.
CoreResult CollectionCopy::Run(const std::wstring& collectionId, CollectionRecord& created,
                               const DomainSnapshot& tabSource)
{
    const auto found = std::find_if(state_.collections.begin(), state_.collections.end(),
                                    [&](const CollectionRecord& collection) { return collection.id == collectionId; });
    if (found == state_.collections.end())
    {
        return CoreFailure(CoreErrorCode::NotFound, L"Core collection was not found for duplicate.", collectionId);
    }
    // OwnedByOriginal compares with this row, so it must be set before the ownership checks below.
    original_ = *found;
    const auto owns = [&](const auto& rows)
    { return std::any_of(rows.begin(), rows.end(), [&](const auto& row) { return OwnedByOriginal(row.collection_id); }); };
    // CopyLayouts relies on this check: it takes the first copied layout without testing for an
    // empty list.
    if (!owns(state_.layouts))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core collection duplicate requires at least one layout.",
                           collectionId);
    }
    // MapSceneReferences relies on this check in the same way when it falls back to the first
    // copied scene.
    if (!owns(state_.scenes))
    {
        return CoreFailure(CoreErrorCode::InvalidState, L"Core collection duplicate requires at least one scene.",
                           collectionId);
    }
    // The order follows the references. Transitions come before sources, scenes and rules, which
    // name them; layouts and sources before the dynamic content; scene folders before the items,
    // whose gallery groups point at them; items before the links between scenes. Moving a step
    // ahead of a map it reads would turn valid references into failures or empty ids.
    for (CoreResult (CollectionCopy::*step)() :
         {&CollectionCopy::CollectSources, &CollectionCopy::CopyCollectionRow, &CollectionCopy::CopyDynamicSourceGroups,
          &CollectionCopy::CopySavedTransitions, &CollectionCopy::CopyLayouts, &CollectionCopy::CopySources,
          &CollectionCopy::CopyDynamicContent, &CollectionCopy::CopyScenes, &CollectionCopy::CopySceneFolders,
          &CollectionCopy::MapSceneReferences, &CollectionCopy::CopyTransitionBoardRules,
          &CollectionCopy::CopySceneItems, &CollectionCopy::LinkCopiedScenes})
    {
        if (CoreResult result = (this->*step)(); result.Failed())
        {
            return result;
        }
    }
    // Stands between the two step lists because it returns nothing: rows outside the copy are
    // skipped and there is no id to generate.
    CopySceneItemLayoutStates();
    // Multiviews come before output profiles, which may feed from them, and channels before their
    // layers. Triggers come late because their actions may name items, switchers, board rules and
    // output profiles.
    for (CoreResult (CollectionCopy::*step)() :
         {&CollectionCopy::CopyMultiviews, &CollectionCopy::CopyOutputProfiles, &CollectionCopy::CopyChannels,
          &CollectionCopy::CopyChannelLayers, &CollectionCopy::CopyAutoSwitchers, &CollectionCopy::CopyTriggers,
          &CollectionCopy::CopyPanels, &CollectionCopy::CopyFilterNodes, &CollectionCopy::CopyDrawToolPresets})
    {
        if (CoreResult result = (this->*step)(); result.Failed())
        {
            return result;
        }
    }
    // After this call the owned vectors in `copies_` are empty, apart from scenes and items.
    // Triggers, panel rows, filter nodes and presets are held back, since the triggers are still
    // changed below.
    AppendOwnedRows(created);
    if (CoreResult result = CopyTabs(tabSource); result.Failed())
    {
        return result;
    }
    // Has to follow CopyTabs, which fills the tab map, and to precede the sound targets and the
    // shortcuts, which look their ids up in the combined map.
    BuildCombinedMap();
    // Preset targets are handled here and not in CopyTriggers, because the presets are copied
    // after the triggers and their map was still empty then.
    RemapTriggerDrawToolPresetTargets(copies_.triggers, drawToolPresets_);
    RemapTriggerSoundTargets(copies_.triggers, combined_);
    if (CoreResult result = CopyShortcutBindings(); result.Failed())
    {
        return result;
    }
    AppendLinkedRows();
    return CoreOk();
}

// The collection's own sources and the shared ones, then the sources its scene items and
// triggers name, each once.
CoreResult CollectionCopy::CollectSources()
{
    // The list decides what CopySources looks at. A source of another collection that an item or a
    // trigger of this one names is added as well, and its copy then belongs to the new collection.
    sourceIds_ = SourceIdsForCollection(state_.source_definitions, original_.id);
    std::vector<std::wstring> sceneIds;
    for (const SceneRecord& scene : state_.scenes)
    {
        if (OwnedByOriginal(scene.collection_id))
        {
            sceneIds.push_back(scene.id);
        }
    }
    // Items are matched by scene, so the scene ids of the original collection are gathered first.
    for (const SceneItemRecord& item : state_.scene_items)
    {
        if (std::find(sceneIds.begin(), sceneIds.end(), item.scene_id) != sceneIds.end())
        {
            AddIdIfPresent(sourceIds_, item.source_id);
        }
    }
    for (const TriggerRecord& trigger : state_.triggers)
    {
        if (!OwnedByOriginal(trigger.collection_id))
        {
            continue;
        }
        // A trigger can name sources in its scope and in each of its actions. Without these, the
        // mapping in CopyTriggers would come out empty for a source used by no item of the
        // collection.
        AddIdIfPresent(sourceIds_, trigger.scope_source_definition_id);
        for (const TriggerActionRecord& action : trigger.actions)
        {
            AddIdIfPresent(sourceIds_, action.target_source_definition_id);
        }
    }
    return CoreOk();
}

CoreResult CollectionCopy::CopyCollectionRow()
{
    // Starts from the full original row, so settings not assigned below carry over unchanged.
    collection_ = original_;
    if (CoreResult result = NewId(L"col", L"Core domain could not generate a duplicate collection id.", collection_.id);
        result.Failed())
    {
        return result;
    }
    // The name is compared without regard to case against the collections in the state. The copy
    // itself is not among them yet, so it cannot collide with itself. With "Show" and "show copy"
    // present, a copy of "Show" becomes "Show Copy 2".
    collection_.name = CopyName(original_.name, L"Collection", kLastCollectionCopyNumber,
                                [&](const std::wstring& candidate)
                                {
                                    return std::any_of(state_.collections.begin(), state_.collections.end(),
                                                       [&](const CollectionRecord& other)
                                                       { return EqualIgnoreCase(other.name, candidate); });
                                });
    // The colours are normalised again on the copy, each with its own default, so the new row does
    // not depend on the form the original stored them in.
    collection_.brand_primary_color =
        NormalizeCollectionBrandColor(collection_.brand_primary_color, kDefaultCollectionBrandPrimaryColor);
    collection_.brand_secondary_color =
        NormalizeCollectionBrandColor(collection_.brand_secondary_color, kDefaultCollectionBrandSecondaryColor);
    collection_.brand_primary_text_color =
        NormalizeCollectionBrandColor(collection_.brand_primary_text_color, kDefaultCollectionBrandPrimaryTextColor);
    collection_.brand_secondary_text_color = NormalizeCollectionBrandColor(collection_.brand_secondary_text_color,
                                                                           kDefaultCollectionBrandSecondaryTextColor);
    // The flag is set on the copy only; AppendOwnedRows clears it on the existing collections
    // before this row joins them.
    collection_.is_active = true;
    return CoreOk();
}

// Copies the groups the collection owns and makes sure that the copy ends up with a default group,
// even if the original had none under that name.
CoreResult CollectionCopy::CopyDynamicSourceGroups()
{
    for (const DynamicSourceGroupRecord& group : state_.dynamic_source_groups)
    {
        if (!OwnedByOriginal(group.collection_id))
        {
            continue;
        }
        DynamicSourceGroupRecord copy = group;
        if (CoreResult result =
                NewId(L"dsg", L"Core domain could not generate a duplicate collection dynamic source group id.", copy.id);
            result.Failed())
        {
            return result;
        }
        copy.collection_id = collection_.id;
        // Normalised before the check for the default group below, which compares names.
        copy.name = NormalizeDynamicSourceGroupName(group.name);
        dynamicSourceGroups_.emplace_back(group.id, copy.id);
        copies_.dynamic_source_groups.push_back(std::move(copy));
    }
    const bool hasDefault =
        std::any_of(copies_.dynamic_source_groups.begin(), copies_.dynamic_source_groups.end(),
                    [](const DynamicSourceGroupRecord& group)
                    { return EqualIgnoreCase(group.name, kDefaultDynamicSourceGroupName); });
    // The added group stands for no old one, so it gets no entry in the map. It may share display
    // order 0 with a copied group; NormalizeDynamicSourceGroupOrder runs on the new collection
    // after the copy.
    if (!hasDefault)
    {
        DynamicSourceGroupRecord fallback;
        if (CoreResult result =
                NewId(L"dsg", L"Core domain could not generate a duplicate collection default dynamic source group id.",
                      fallback.id);
            result.Failed())
        {
            return result;
        }
        fallback.collection_id = collection_.id;
        fallback.name = kDefaultDynamicSourceGroupName;
        fallback.display_order = 0;
        fallback.behavior = kDynamicSourceGroupBehaviorDefault;
        copies_.dynamic_source_groups.push_back(std::move(fallback));
    }
    return CoreOk();
}

// Runs early because sources, scenes, board rules, items, channel layers, panel rows and trigger
// parameters are all remapped through the map filled here.
CoreResult CollectionCopy::CopySavedTransitions()
{
    for (const SavedSceneTransitionRecord& transition : state_.saved_scene_transitions)
    {
        if (!OwnedByOriginal(transition.collection_id))
        {
            continue;
        }
        SavedSceneTransitionRecord copy = transition;
        if (CoreResult result =
                NewId(L"sct", L"Core domain could not generate a duplicate collection saved transition id.", copy.id);
            result.Failed())
        {
            return result;
        }
        copy.collection_id = collection_.id;
        transitions_.emplace_back(transition.id, copy.id);
        copies_.saved_scene_transitions.push_back(std::move(copy));
    }
    return CoreOk();
}

// The copied rows still carry the destination profile ids of the original. CopyOutputProfiles
// replaces them once the new profiles exist.
CoreResult CollectionCopy::CopyLayouts()
{
    for (const LayoutRecord& layout : state_.layouts)
    {
        if (!OwnedByOriginal(layout.collection_id))
        {
            continue;
        }
        LayoutRecord copy = layout;
        if (CoreResult result = NewId(L"lay", L"Core domain could not generate a duplicate collection layout id.", copy.id);
            result.Failed())
        {
            return result;
        }
        copy.collection_id = collection_.id;
        layouts_.emplace_back(layout.id, copy.id);
        copies_.layouts.push_back(std::move(copy));
    }
    // An active flag taken over from the original is kept. If no copy has one, as when a
    // collection without an active layout is duplicated, the first copied layout becomes active.
    // Run has made sure that there is at least one.
    if (std::none_of(copies_.layouts.begin(), copies_.layouts.end(),
                     [](const LayoutRecord& layout) { return layout.is_active; }))
    {
        copies_.layouts.front().is_active = true;
    }
    return CoreOk();
}

// Copies each collected source under a new id and a free name. Shared sources only receive a map
// entry, so later steps can look up both sorts in the same way.
CoreResult CollectionCopy::CopySources()
{
    // Looks at the live state and at the copies made so far, because the latter are not in the
    // state yet. Without the second check, sources named "Cam" and "cam" could both take the same
    // name; with it they become "Cam Copy" and "cam Copy 2".
    const auto taken = [&](const std::wstring& candidate)
    {
        return SourceNameExists(state_, candidate, {}, {}) ||
               std::any_of(copies_.source_definitions.begin(), copies_.source_definitions.end(),
                           [&](const SourceDefinitionRecord& copy) { return EqualIgnoreCase(copy.name, candidate); });
    };
    for (const SourceDefinitionRecord& source : state_.source_definitions)
    {
        if (std::find(sourceIds_.begin(), sourceIds_.end(), source.id) == sourceIds_.end())
        {
            continue;
        }
        if (IsSharedSource(source))
        {
            // Mapping the id to itself lets items, triggers and multiviews keep their reference.
            // Without an entry, CopySceneItems would report the source as missing.
            sources_.emplace_back(source.id, source.id);
            continue;
        }
        SourceDefinitionRecord copy = source;
        // Settings that are not meant to persist are taken off the copy, while the original row
        // stays as it is.
        RemoveNonPersistentSourceSettings(copy);
        // Assigned even when the source came from another collection through an item or a trigger,
        // so the new collection owns what it uses.
        copy.collection_id = collection_.id;
        if (CoreResult result = NewId(L"src", L"Core domain could not generate a duplicate collection source id.", copy.id);
            result.Failed())
        {
            return result;
        }
        copy.created_order = CreatedOrderNow();
        copy.name = CopyName(source.name, L"Source", kLastSourceCopyNumber, taken);
        // Depends on the copied transitions as well as their map, which is why
        // CopySavedTransitions has to run first.
        RemapSourceContentTransition(copy, transitions_, copies_.saved_scene_transitions);
        sources_.emplace_back(source.id, copy.id);
        copiedSourceIds_.push_back(copy.id);
        copies_.source_definitions.push_back(std::move(copy));
    }
    return CoreOk();
}

// The content groups, items and media templates of the copied sources (a shared source is
// not copied, so its content stays its own), then the templates' rows.
CoreResult CollectionCopy::CopyDynamicContent()
{
    // Gives the new source id, or an empty one when there is nothing to copy for that source:
    // either it is not in the map, or it is shared and maps to itself. For a shared source this
    // prevents a second set of content under the same owner.
    const auto copiedSource = [&](std::wstring_view sourceId) -> std::wstring
    {
        std::wstring mapped = MapDuplicatedId(sources_, sourceId);
        return mapped == sourceId ? std::wstring{} : mapped;
    };
    // Groups go first, because the items below translate their group id through the map filled
    // here. Groups owned by a scene have no source entry and are skipped; CopySceneFolders takes
    // them later.
    for (const DynamicContentGroupRecord& group : state_.dynamic_content_groups)
    {
        std::wstring owner = copiedSource(group.source_id);
        if (owner.empty())
        {
            continue;
        }
        DynamicContentGroupRecord copy = group;
        if (CoreResult result = NewId(L"dcg", L"dynamic.group.copy.failed", copy.id, true); result.Failed())
        {
            return result;
        }
        copy.source_id = std::move(owner);
        contentGroups_.emplace_back(group.id, copy.id);
        copies_.dynamic_content_groups.push_back(std::move(copy));
    }
    for (const DynamicContentItemRecord& item : state_.dynamic_content_items)
    {
        std::wstring owner = copiedSource(item.source_id);
        if (owner.empty())
        {
            continue;
        }
        DynamicContentItemRecord copy = item;
        if (CoreResult result =
                NewId(L"dci", L"Core domain could not generate a duplicate collection dynamic-content item id.", copy.id);
            result.Failed())
        {
            return result;
        }
        // Becomes empty if the item's group was not copied, so the new item does not point into
        // the original's groups.
        copy.group_id = MapDuplicatedId(contentGroups_, item.group_id);
        copy.source_id = std::move(owner);
        contentItems_.emplace_back(item.id, copy.id);
        copies_.dynamic_content_items.push_back(std::move(copy));
    }
    // One time for the whole step, so the copied templates and their rows carry the same update
    // stamp.
    const std::wstring now = UtcTimestampNow();
    for (const DynamicMediaTemplateRecord& instance : state_.dynamic_media_templates)
    {
        std::wstring owner = copiedSource(instance.source_id);
        if (owner.empty())
        {
            continue;
        }
        DynamicMediaTemplateRecord copy = instance;
        if (CoreResult result =
                NewId(L"dmt", L"Core domain could not generate a duplicate dynamic media template id.", copy.id);
            result.Failed())
        {
            return result;
        }
        copy.source_id = std::move(owner);
        copy.dynamic_template_updated_utc = now;
        templates_.emplace_back(instance.id, copy.id);
        copies_.dynamic_media_templates.push_back(std::move(copy));
    }
    // Serves two kinds of rows that link a content item to a template. A row is copied only if
    // both ends were; dropping the others avoids a new row that points half into the original.
    const auto copyItemRows = [&](const auto& rows, auto& copies)
    {
        for (const auto& row : rows)
        {
            std::wstring item = MapDuplicatedId(contentItems_, row.content_item_id);
            std::wstring instance = MapDuplicatedId(templates_, row.template_instance_id);
            if (item.empty() || instance.empty())
            {
                continue;
            }
            auto copy = row;
            copy.content_item_id = std::move(item);
            copy.template_instance_id = std::move(instance);
            copy.updated_utc = now;
            copies.push_back(std::move(copy));
        }
    };
    copyItemRows(state_.dynamic_media_template_field_values, copies_.dynamic_media_template_field_values);
    copyItemRows(state_.dynamic_media_template_content_states, copies_.dynamic_media_template_content_states);
    // These rows also name a layout, so they are limited to the copied layouts. A shared source
    // passes the source lookup by mapping to itself, but its templates were not copied, so the
    // empty template id drops the row.
    for (const DynamicMediaTemplateLayoutStateRecord& row : state_.dynamic_media_template_layout_states)
    {
        std::wstring layout = MapDuplicatedId(layouts_, row.layout_id);
        std::wstring source = MapDuplicatedId(sources_, row.source_id);
        std::wstring instance = MapDuplicatedId(templates_, row.template_instance_id);
        if (layout.empty() || source.empty() || instance.empty())
        {
            continue;
        }
        DynamicMediaTemplateLayoutStateRecord copy = row;
        copy.layout_id = std::move(layout);
        copy.source_id = std::move(source);
        copy.template_instance_id = std::move(instance);
        copy.updated_utc = now;
        copies_.dynamic_media_template_layout_states.push_back(std::move(copy));
    }
    return CoreOk();
}

CoreResult CollectionCopy::CopyScenes()
{
    // Scene groups are copied before the scenes, whose parent group is translated through this
    // map.
    for (const SceneGroupRecord& group : state_.scene_groups)
    {
        if (!OwnedByOriginal(group.collection_id))
        {
            continue;
        }
        SceneGroupRecord copy = group;
        if (CoreResult result =
                NewId(L"scg", L"Core domain could not generate a duplicate collection scene-group id.", copy.id);
            result.Failed())
        {
            return result;
        }
        copy.collection_id = collection_.id;
        sceneGroups_.emplace_back(group.id, copy.id);
        copies_.scene_groups.push_back(std::move(copy));
    }
    for (const SceneRecord& scene : state_.scenes)
    {
        if (!OwnedByOriginal(scene.collection_id))
        {
            continue;
        }
        SceneRecord copy = scene;
        if (CoreResult result = NewId(L"scn", L"Core domain could not generate a duplicate collection scene id.", copy.id);
            result.Failed())
        {
            return result;
        }
        copy.collection_id = collection_.id;
        // A scene whose transition has no copy stops the run. The function gets the error code and
        // text to report in that case.
        if (CoreResult result = RemapSceneTransitions(
                copy, transitions_, CoreErrorCode::NotFound,
                L"Core collection duplicate scene transition mapping was incomplete.");
            result.Failed())
        {
            return result;
        }
        // An empty parent means the scene stands in no group and stays that way.
        if (!copy.parent_group_id.empty())
        {
            copy.parent_group_id = MapDuplicatedId(sceneGroups_, copy.parent_group_id);
        }
        scenes_.emplace_back(scene.id, copy.id);
        copies_.scenes.push_back(std::move(copy));
    }
    return CoreOk();
}

// The folders of the copied scenes go along with their scenes, so that the copied items'
// gallery groups point at the copied folders.
CoreResult CollectionCopy::CopySceneFolders()
{
    for (const DynamicContentGroupRecord& folder : state_.dynamic_content_groups)
    {
        // Content groups can belong to a source or to a scene. Looking the owner up among the
        // scenes picks out the folders, and the source-owned groups that CopyDynamicContent
        // handled fall through.
        std::wstring owner = MapDuplicatedId(scenes_, folder.source_id);
        if (owner.empty())
        {
            continue;
        }
        DynamicContentGroupRecord copy = folder;
        if (CoreResult result = NewId(L"dcg", L"dynamic.group.copy.failed", copy.id, true); result.Failed())
        {
            return result;
        }
        copy.source_id = std::move(owner);
        // Added to the same map as the source-owned groups, so CopySceneItems needs a single
        // lookup for a gallery group.
        contentGroups_.emplace_back(folder.id, copy.id);
        copies_.dynamic_content_groups.push_back(std::move(copy));
    }
    return CoreOk();
}

// Repairs references to scenes in rows that were made before the scene map existed: copied sources
// that show a scene, and the preview and program scenes of the new collection row.
CoreResult CollectionCopy::MapSceneReferences()
{
    for (SourceDefinitionRecord& source : copies_.source_definitions)
    {
        if (source.source_type_value != SourceTypeValue(SourceType::Scene))
        {
            continue;
        }
        const auto setting =
            std::find_if(source.settings.begin(), source.settings.end(),
                         [](const SourceSettingRecord& candidate) { return candidate.key == L"sceneId"; });
        // A source of the scene type without this setting names nothing, so the run fails instead
        // of producing a source that cannot be resolved.
        if (setting == source.settings.end())
        {
            return CoreFailure(CoreErrorCode::InvalidData, L"Core collection duplicate scene reference is missing.",
                               source.id);
        }
        // The referenced scene has to be part of the copy. One that belongs to another collection
        // has no entry here and ends the run with NotFound.
        std::wstring mapped = MapDuplicatedId(scenes_, setting->value.textValue);
        if (mapped.empty())
        {
            return CoreFailure(CoreErrorCode::NotFound,
                               L"Core collection duplicate scene reference mapping was incomplete.", source.id);
        }
        setting->value.textValue = std::move(mapped);
    }
    // The fallback for a preview or program id that names no copied scene, including an id that
    // was empty. The list cannot be empty here, as Run requires an owned scene and CopyScenes
    // copies each of them.
    const std::wstring& firstScene = copies_.scenes.front().id;
    for (std::wstring* sceneId : {&collection_.preview_scene_id, &collection_.program_scene_id})
    {
        *sceneId = MapDuplicatedId(scenes_, *sceneId);
        if (sceneId->empty())
        {
            *sceneId = firstScene;
        }
    }
    return CoreOk();
}

// Copies the rules with their scene and transition references. Any reference that cannot be
// translated ends the run, so a copied rule does not act on scenes of the original.
CoreResult CollectionCopy::CopyTransitionBoardRules()
{
    for (const TransitionBoardRuleRecord& rule : state_.transition_board_rules)
    {
        if (!OwnedByOriginal(rule.collection_id))
        {
            continue;
        }
        TransitionBoardRuleRecord copy = rule;
        if (CoreResult result = NewId(L"tbr", L"Core domain could not generate a duplicate Transition Board rule id.",
                                      copy.id);
            result.Failed())
        {
            return result;
        }
        copy.collection_id = collection_.id;
        // Pointers to the two scene fields of this copy, each with its own message, so one loop
        // treats both. The table must not be used after the copy has been moved into the new rows.
        const struct
        {
            std::wstring* id;
            const wchar_t* failure;
        } scenes[] = {
            {&copy.from_scene_id, L"Core collection duplicate Transition Board source scene mapping was incomplete."},
            {&copy.to_scene_id, L"Core collection duplicate Transition Board target scene mapping was incomplete."},
        };
        for (const auto& scene : scenes)
        {
            // An empty scene id is a valid value and is kept; only a filled one has to find its
            // counterpart.
            if (scene.id->empty())
            {
                continue;
            }
            *scene.id = MapDuplicatedId(scenes_, *scene.id);
            if (scene.id->empty())
            {
                return CoreFailure(CoreErrorCode::NotFound, scene.failure, rule.id);
            }
        }
        // Unlike the scene fields, the transition gets no exemption for an empty value: a rule
        // needs a transition that was copied.
        copy.transition_id = MapDuplicatedId(transitions_, rule.transition_id);
        if (copy.transition_id.empty())
        {
            return CoreFailure(CoreErrorCode::NotFound,
                               L"Core collection duplicate Transition Board transition mapping was incomplete.", rule.id);
        }
        boardRules_.emplace_back(rule.id, copy.id);
        copies_.transition_board_rules.push_back(std::move(copy));
    }
    return CoreOk();
}

// Copies the items in two passes. The first makes the rows and fills the item map; the second
// translates references between items, which can point to an item that comes later in the list.
CoreResult CollectionCopy::CopySceneItems()
{
    for (const SceneItemRecord& item : state_.scene_items)
    {
        std::wstring scene = MapDuplicatedId(scenes_, item.scene_id);
        if (scene.empty())
        {
            continue;
        }
        std::wstring source = MapDuplicatedId(sources_, item.source_id);
        // CollectSources took in the source of each item in these scenes, so a gap means that the
        // source row itself does not exist.
        if (source.empty())
        {
            return CoreFailure(CoreErrorCode::NotFound, L"Core collection duplicate source mapping was incomplete.",
                               item.id);
        }
        SceneItemRecord copy = item;
        if (CoreResult result =
                NewId(L"itm", L"Core domain could not generate a duplicate collection scene-item id.", copy.id);
            result.Failed())
        {
            return result;
        }
        copy.scene_id = std::move(scene);
        copy.source_id = std::move(source);
        // The shared source id is optional, but a filled one must be translatable. It can fail
        // although the item's own source was found, because CollectSources gathers `source_id` and
        // not this field.
        if (!item.shared_source_id.empty())
        {
            copy.shared_source_id = MapDuplicatedId(sources_, item.shared_source_id);
            if (copy.shared_source_id.empty())
            {
                return Localization::Failure(CoreErrorCode::InvalidData,
                                             L"native.source.propertiesSolo.duplicateMissingShared");
            }
        }
        // Show and hide transitions follow the same rule with different messages: an empty id
        // means none is set and stays empty, a filled one has to map to a copied transition.
        const struct
        {
            SceneItemTransitionRecord* transition;
            const wchar_t* failure;
        } transitions[] = {
            {&copy.show_transition, L"Core collection duplicate show transition mapping was incomplete."},
            {&copy.hide_transition, L"Core collection duplicate hide transition mapping was incomplete."},
        };
        for (const auto& transition : transitions)
        {
            if (transition.transition->transition_id.empty())
            {
                continue;
            }
            transition.transition->transition_id = MapDuplicatedId(transitions_, transition.transition->transition_id);
            if (transition.transition->transition_id.empty())
            {
                return CoreFailure(CoreErrorCode::NotFound, transition.failure, item.id);
            }
        }
        items_.emplace_back(item.id, copy.id);
        // The map holds both source-owned groups and scene folders by now. A group outside the
        // copy leaves the field empty.
        copy.gallery_group_id = MapDuplicatedId(contentGroups_, item.gallery_group_id);
        copies_.scene_items.push_back(std::move(copy));
    }
    // Only now does the map know every copied item. An item at position 1 whose parent group sits
    // at position 5 could not have been translated in the loop above.
    for (SceneItemRecord& copy : copies_.scene_items)
    {
        // Points at the copied origin when that item was copied too and is cleared otherwise,
        // which keeps the new items from following items of the original.
        copy.transform_origin = MapDuplicatedId(items_, copy.transform_origin);
        // The lock is not taken over; each copied item starts with it off.
        copy.transform_sync_locked = false;
        if (!copy.parent_group_item_id.empty())
        {
            copy.parent_group_item_id = MapDuplicatedId(items_, copy.parent_group_item_id);
        }
    }
    return CoreOk();
}

// The links between the copied scenes: their duplicate origins, fixed sources and
// single-source references.
CoreResult CollectionCopy::LinkCopiedScenes()
{
    // A separate pass over finished scenes, because a scene may refer to one that is copied after
    // it, and the single-source reference needs the item map too.
    for (SceneRecord& scene : copies_.scenes)
    {
        scene.duplicate_source = MapDuplicatedId(scenes_, scene.duplicate_source);
        // Covers both a scene that was no duplicate and one whose origin lies outside the copy.
        // With no origin there is nothing to stay in step with, so the sync flag is cleared.
        if (scene.duplicate_source.empty())
        {
            scene.transform_sync = false;
        }
        // A fixed source that was not copied leaves the field empty. A shared one maps to itself
        // and stays.
        if (!scene.fixed_source.empty())
        {
            scene.fixed_source = MapDuplicatedId(sources_, scene.fixed_source);
        }
        if (CoreResult result = RemapSingleSourceSceneReference(scene, scenes_, items_, CoreErrorCode::NotFound);
            result.Failed())
        {
            return result;
        }
    }
    return CoreOk();
}

// A row links an item to a layout, and both have to be among the copies. An item's rows for
// layouts of other collections are skipped, since those layouts get no counterpart here.
void CollectionCopy::CopySceneItemLayoutStates()
{
    for (const SceneItemLayoutStateRecord& state : state_.scene_item_layout_states)
    {
        std::wstring layout = MapDuplicatedId(layouts_, state.layout_id);
        std::wstring item = MapDuplicatedId(items_, state.scene_item_id);
        if (layout.empty() || item.empty())
        {
            continue;
        }
        SceneItemLayoutStateRecord copy = state;
        copy.layout_id = std::move(layout);
        copy.scene_item_id = std::move(item);
        copies_.scene_item_layout_states.push_back(std::move(copy));
    }
}

// The entries of a multiview are translated in place. One whose scene or source has no copy is
// dropped rather than reported, so the multiview may end up with fewer entries than the original.
CoreResult CollectionCopy::CopyMultiviews()
{
    for (const MultiviewRecord& multiview : state_.multiviews)
    {
        if (!OwnedByOriginal(multiview.collection_id))
        {
            continue;
        }
        MultiviewRecord copy = multiview;
        if (CoreResult result =
                NewId(L"mvw", L"Core domain could not generate a duplicate collection multiview id.", copy.id);
            result.Failed())
        {
            return result;
        }
        copy.collection_id = collection_.id;
        for (MultiviewSceneRecord& entry : copy.scenes)
        {
            entry.scene_id = MapDuplicatedId(scenes_, entry.scene_id);
        }
        std::erase_if(copy.scenes, [](const MultiviewSceneRecord& entry) { return entry.scene_id.empty(); });
        for (MultiviewSourceRecord& entry : copy.sources)
        {
            // Entries naming a shared source survive the removal below, because such a source maps
            // to itself.
            entry.source_id = MapDuplicatedId(sources_, entry.source_id);
        }
        std::erase_if(copy.sources, [](const MultiviewSourceRecord& entry) { return entry.source_id.empty(); });
        multiviews_.emplace_back(multiview.id, copy.id);
        copies_.multiviews.push_back(std::move(copy));
    }
    return CoreOk();
}

// Copies the profiles with their feed targets and then corrects the destination lists of the
// layouts, which were copied long before these ids existed.
CoreResult CollectionCopy::CopyOutputProfiles()
{
    for (const OutputProfileRecord& profile : state_.output_profiles)
    {
        if (!OwnedByOriginal(profile.collection_id))
        {
            continue;
        }
        OutputProfileRecord copy = profile;
        if (CoreResult result =
                NewId(L"outp", L"Core domain could not generate a duplicate collection output-profile id.", copy.id);
            result.Failed())
        {
            return result;
        }
        copy.collection_id = collection_.id;
        // The new collection owns no profile yet: the name stays unless it is blank.
        copy.name = BuildUniqueOutputProfileName(state_, collection_.id, profile.kind, profile.name, L" Copy", L"");
        // Picks the map that fits the kind of feed. It stays null for kinds whose target is not a
        // scene, a source or a multiview.
        const DuplicatedIdMap* feedMap = nullptr;
        switch (static_cast<OutputFeedKind>(profile.feed_kind))
        {
        case OutputFeedKind::Scene:
            feedMap = &scenes_;
            break;
        case OutputFeedKind::Source:
            feedMap = &sources_;
            break;
        case OutputFeedKind::Multiview:
            feedMap = &multiviews_;
            break;
        default:
            break;
        }
        if (feedMap != nullptr)
        {
            // Here a missing target is a failure, also when the original field was empty: a
            // profile fed by a scene, source or multiview must name a copied one.
            copy.feed_target_id = MapDuplicatedId(*feedMap, profile.feed_target_id);
            if (copy.feed_target_id.empty())
            {
                return CoreFailure(CoreErrorCode::NotFound,
                                   L"Core collection duplicate output-profile feed mapping was incomplete.", profile.id);
            }
        }
        else if (profile.feed_kind == 1 || profile.feed_kind == 2 || profile.feed_kind == 6 || profile.feed_kind == 7)
        {
            // Kinds 1, 2, 6 and 7 end up with an empty target whatever the original held. Any
            // other kind without a map keeps the value copied with the row.
            copy.feed_target_id.clear();
        }
        outputProfiles_.emplace_back(profile.id, copy.id);
        copies_.output_profiles.push_back(std::move(copy));
    }
    for (LayoutRecord& layout : copies_.layouts)
    {
        // Rebuilt in the original order, leaving out destinations without a copied profile. For
        // three ids of which the second has no copy, the layout keeps the new ids of the first and
        // the third.
        std::vector<std::wstring> destinations;
        for (const std::wstring& id : layout.destination_profile_ids)
        {
            if (std::wstring mapped = MapDuplicatedId(outputProfiles_, id); !mapped.empty())
            {
                destinations.push_back(std::move(mapped));
            }
        }
        layout.destination_profile_ids = std::move(destinations);
    }
    return CoreOk();
}

CoreResult CollectionCopy::CopyChannels()
{
    // One routine for overlay and underlay channels, whose row types differ but share the fields
    // used here. The map it fills is what CopyChannelLayers finds the parent channel with.
    const auto copyChannels = [&](const auto& channels, auto& copies, DuplicatedIdMap& map, const wchar_t* prefix,
                                  const wchar_t* failure) -> CoreResult
    {
        for (const auto& channel : channels)
        {
            if (!OwnedByOriginal(channel.collection_id))
            {
                continue;
            }
            auto copy = channel;
            if (CoreResult result = NewId(prefix, failure, copy.id); result.Failed())
            {
                return result;
            }
            copy.collection_id = collection_.id;
            map.emplace_back(channel.id, copy.id);
            copies.push_back(std::move(copy));
        }
        return CoreOk();
    };
    // The two kinds use separate maps and prefixes, so a layer is looked up only among channels of
    // its own kind.
    if (CoreResult result =
            copyChannels(state_.overlay_channels, copies_.overlay_channels, overlayChannels_, L"och",
                         L"Core domain could not generate a duplicate collection overlay-channel id.");
        result.Failed())
    {
        return result;
    }
    return copyChannels(state_.underlay_channels, copies_.underlay_channels, underlayChannels_, L"uch",
                        L"Core domain could not generate a duplicate collection underlay-channel id.");
}

CoreResult CollectionCopy::CopyChannelLayers()
{
    const auto copyLayers = [&](const auto& layers, auto& copies, const DuplicatedIdMap& channels,
                                const wchar_t* prefix, const wchar_t* idFailure,
                                const wchar_t* transitionFailure) -> CoreResult
    {
        for (const auto& layer : layers)
        {
            std::wstring channel = MapDuplicatedId(channels, layer.channel_entity_id);
            // Both conditions must hold: the channel was copied and the layer itself carries the
            // original collection's id.
            if (channel.empty() || !OwnedByOriginal(layer.collection_id))
            {
                continue;
            }
            auto copy = layer;
            if (CoreResult result = NewId(prefix, idFailure, copy.id); result.Failed())
            {
                return result;
            }
            copy.channel_entity_id = std::move(channel);
            copy.collection_id = collection_.id;
            // An empty transition id stays empty. A filled one without a copy ends the run, and
            // the failure names the original layer.
            if (!layer.transition_id.empty())
            {
                copy.transition_id = MapDuplicatedId(transitions_, layer.transition_id);
                if (copy.transition_id.empty())
                {
                    return CoreFailure(CoreErrorCode::NotFound, transitionFailure, layer.id);
                }
            }
            copies.push_back(std::move(copy));
        }
        return CoreOk();
    };
    if (CoreResult result = copyLayers(state_.overlay_channel_layers, copies_.overlay_channel_layers, overlayChannels_,
                                       L"ocl", L"Core domain could not generate a duplicate collection overlay-layer id.",
                                       L"Core collection duplicate overlay-layer transition mapping was incomplete.");
        result.Failed())
    {
        return result;
    }
    return copyLayers(state_.underlay_channel_layers, copies_.underlay_channel_layers, underlayChannels_, L"ucl",
                      L"Core domain could not generate a duplicate collection underlay-layer id.",
                      L"Core collection duplicate underlay-layer transition mapping was incomplete.");
}

// Copies the switchers with their items. The intro and outro switchers keep their derived form of
// id, since it has to match the collection that owns them.
CoreResult CollectionCopy::CopyAutoSwitchers()
{
    const std::wstring intro = kIntroSwitcherPrefix + original_.id;
    const std::wstring outro = kOutroSwitcherPrefix + original_.id;
    for (const AutoSwitcherRecord& switcher : state_.auto_switchers)
    {
        if (!OwnedByOriginal(switcher.collection_id))
        {
            continue;
        }
        AutoSwitcherRecord copy = switcher;
        const bool isIntro = switcher.id == intro;
        const bool isOutro = switcher.id == outro;
        // For an original collection "col_a" copied to "col_b", the switcher "asw_intro_col_a"
        // becomes "asw_intro_col_b". Any other id gets a freshly generated one.
        if (isIntro || isOutro)
        {
            copy.id = (isIntro ? kIntroSwitcherPrefix : kOutroSwitcherPrefix) + collection_.id;
        }
        else if (CoreResult result =
                     NewId(L"asw", L"Core domain could not generate a duplicate collection auto-switcher id.", copy.id);
                 result.Failed())
        {
            return result;
        }
        copy.collection_id = collection_.id;
        switchers_.emplace_back(switcher.id, copy.id);
        for (AutoSwitcherItemRecord& item : copy.items)
        {
            // Saved before it is overwritten, because the comparisons and the map entry below need
            // the old value.
            const std::wstring oldId = item.id;
            // Items of these switchers may have derived ids too: "asw_intro_col_a_item" becomes
            // "asw_intro_col_b_item". The "_next" form is recognised for the intro only, and an
            // item with any other id gets a generated one.
            if ((isIntro || isOutro) && oldId == switcher.id + L"_item")
            {
                item.id = copy.id + L"_item";
            }
            else if (isIntro && oldId == switcher.id + L"_next")
            {
                item.id = copy.id + L"_next";
            }
            else if (CoreResult result = NewId(
                         L"aswi", L"Core domain could not generate a duplicate collection auto-switcher item id.", item.id);
                     result.Failed())
            {
                return result;
            }
            switcherItems_.emplace_back(oldId, item.id);
            item.auto_switcher_id = copy.id;
            // Left empty if the scene was not copied; such items are removed once the loop over
            // the vector has finished.
            item.scene_id = MapDuplicatedId(scenes_, item.scene_id);
        }
        std::erase_if(copy.items, [](const AutoSwitcherItemRecord& item) { return item.scene_id.empty(); });
        copies_.auto_switchers.push_back(std::move(copy));
    }
    return CoreOk();
}

// One text parameter of a copied trigger action, by its key.
void CollectionCopy::RemapTriggerParameter(TriggerCommandParameterRecord& parameter) const
{
    // Each list holds the parameter keys whose text is an id of one kind. No key stands in two
    // lists, so the order of the tests below does not matter for them. A new parameter that
    // carries an id must be added to the right list, or the copied trigger will go on naming the
    // original's row.
    static constexpr std::array<std::wstring_view, 7> kSceneKeys = {
        L"sceneId", L"sceneNameOrId", L"scene", L"targetSceneId", L"beforeSceneId", L"fromSceneId", L"toSceneId"};
    static constexpr std::array<std::wstring_view, 1> kRuleKeys = {L"ruleId"};
    static constexpr std::array<std::wstring_view, 2> kItemKeys = {L"sceneItemId", L"targetSceneItemId"};
    static constexpr std::array<std::wstring_view, 3> kSourceKeys = {L"sourceId", L"inputId",
                                                                     L"targetSourceDefinitionId"};
    static constexpr std::array<std::wstring_view, 2> kSwitcherKeys = {L"autoSwitcherId", L"switcherId"};
    static constexpr std::array<std::wstring_view, 2> kSwitcherItemKeys = {L"autoSwitcherItemId", L"firstItemId"};
    static constexpr std::array<std::wstring_view, 3> kTransitionKeys = {L"transitionId", L"contentTransitionId",
                                                                         L"spotlightTransitionId"};
    static constexpr std::array<std::wstring_view, 2> kLayoutKeys = {L"layoutId", L"feedLayoutId"};
    static constexpr std::array<std::wstring_view, 2> kOutputProfileKeys = {L"outputProfileId", L"profileId"};
    static constexpr std::array<std::wstring_view, 1> kMultiviewKeys = {L"multiviewId"};
    static constexpr std::array<std::wstring_view, 1> kSceneGroupKeys = {L"sceneGroupId"};

    const std::wstring_view key = parameter.parameter_key;
    std::wstring& value = parameter.value.textValue;
    // A configured asset or a dynamic source group outside the copy is cleared.
    if (ConfiguredAssetDonorType(key).has_value())
    {
        value = MapDuplicatedId(sources_, value);
        return;
    }
    if (key == L"dynamicSourceGroupId")
    {
        value = MapDuplicatedId(dynamicSourceGroups_, value);
        return;
    }
    // Every other reference outside the copy keeps its value.
    const DuplicatedIdMap* map = nullptr;
    if (IsOneOf(key, kSceneKeys))
    {
        map = &scenes_;
    }
    else if (IsOneOf(key, kRuleKeys))
    {
        map = &boardRules_;
    }
    else if (IsOneOf(key, kItemKeys))
    {
        map = &items_;
    }
    else if (IsOneOf(key, kSourceKeys))
    {
        map = &sources_;
    }
    else if (IsOneOf(key, kSwitcherKeys))
    {
        map = &switchers_;
    }
    else if (IsOneOf(key, kSwitcherItemKeys))
    {
        map = &switcherItems_;
    }
    else if (IsOneOf(key, kTransitionKeys))
    {
        map = &transitions_;
    }
    else if (IsOneOf(key, kLayoutKeys))
    {
        map = &layouts_;
    }
    else if (IsOneOf(key, kOutputProfileKeys))
    {
        map = &outputProfiles_;
    }
    else if (IsOneOf(key, kMultiviewKeys))
    {
        map = &multiviews_;
    }
    else if (IsOneOf(key, kSceneGroupKeys))
    {
        map = &sceneGroups_;
    }
    // The key is in none of the lists, so its text is taken as plain data and left untouched.
    if (map == nullptr)
    {
        return;
    }
    // A miss is normal here: "sceneNameOrId" may hold a scene's name, which no map contains, and
    // has to survive unchanged.
    if (std::wstring mapped = MapDuplicatedId(*map, value); !mapped.empty())
    {
        value = std::move(mapped);
    }
}

// Copies the triggers with scope, actions and parameters. Targets that name tabs, presets or
// sounds are completed by Run after this step, which is why the copies stay out of the state until
// AppendLinkedRows.
CoreResult CollectionCopy::CopyTriggers()
{
    for (const TriggerRecord& trigger : state_.triggers)
    {
        if (!OwnedByOriginal(trigger.collection_id))
        {
            continue;
        }
        TriggerRecord copy = trigger;
        if (CoreResult result = NewId(L"trg", L"Core domain could not generate a duplicate collection trigger id.",
                                      copy.id);
            result.Failed())
        {
            return result;
        }
        copy.collection_id = collection_.id;
        // A scope scene or source that is not part of the copy is cleared, so the new trigger does
        // not react to the original's rows.
        copy.scope_scene_id = MapDuplicatedId(scenes_, trigger.scope_scene_id);
        copy.scope_source_definition_id = MapDuplicatedId(sources_, trigger.scope_source_definition_id);
        // What `scope_id` refers to depends on the kind of scope: an item for a source card, a
        // scene for a scene. With other kinds the value is kept as copied.
        if (trigger.scope_kind == static_cast<std::int32_t>(TriggerScopeKind::SourceCard))
        {
            copy.scope_id = MapDuplicatedId(items_, trigger.scope_id);
        }
        else if (trigger.scope_kind == static_cast<std::int32_t>(TriggerScopeKind::Scene))
        {
            copy.scope_id = MapDuplicatedId(scenes_, trigger.scope_id);
        }
        for (TriggerActionRecord& action : copy.actions)
        {
            if (CoreResult result = NewId(
                    L"trga", L"Core domain could not generate a duplicate collection trigger-action id.", action.id);
                result.Failed())
            {
                return result;
            }
            // The actions were copied along with the trigger, so they still carry the old
            // trigger's id until this line.
            action.trigger_id = copy.id;
            // The direct targets are cleared when they lie outside the copy. That is stricter than
            // most command parameters, which keep an unknown value.
            action.target_scene_id = MapDuplicatedId(scenes_, action.target_scene_id);
            action.target_scene_item_id = MapDuplicatedId(items_, action.target_scene_item_id);
            action.target_source_definition_id = MapDuplicatedId(sources_, action.target_source_definition_id);
            action.target_auto_switcher_id = MapDuplicatedId(switchers_, action.target_auto_switcher_id);
            for (TriggerCommandParameterRecord& parameter : action.command_parameters)
            {
                const auto kind = static_cast<std::uint32_t>(parameter.value.kind);
                // The list of scene ids is the one parameter handled as a text list. Single texts
                // go by their key, and parameters of other kinds hold no id to translate and are
                // left alone.
                if (parameter.parameter_key == L"referencedSceneIds" && kind == kTriggerParameterTextList)
                {
                    RemapReferencedSceneIds(parameter, scenes_);
                }
                else if (kind == kTriggerParameterText)
                {
                    RemapTriggerParameter(parameter);
                }
            }
        }
        triggers_.emplace_back(trigger.id, copy.id);
        copies_.triggers.push_back(std::move(copy));
    }
    return CoreOk();
}

// Copies four kinds of panel rows, each for overlay and underlay: the scenes on the panel, the
// excluded scenes, the channel assignments and the settings. The first three are dropped if their
// scene was not copied; the settings are always written.
CoreResult CollectionCopy::CopyPanels()
{
    for (const SceneChannelPanelKind kind : {SceneChannelPanelKind::Overlay, SceneChannelPanelKind::Underlay})
    {
        const wchar_t* failure = kind == SceneChannelPanelKind::Overlay
                                     ? L"Core collection duplicate overlay item transition mapping was incomplete."
                                     : L"Core collection duplicate underlay item transition mapping was incomplete.";
        for (const SceneChannelPanelSceneRecord& row : PanelSceneRows(state_, kind))
        {
            if (!OwnedByOriginal(row.collection_id))
            {
                continue;
            }
            SceneChannelPanelSceneRecord copy = row;
            copy.collection_id = collection_.id;
            copy.scene_id = MapDuplicatedId(scenes_, row.scene_id);
            copy.in_transition_id = MapDuplicatedId(transitions_, row.in_transition_id);
            copy.out_transition_id = MapDuplicatedId(transitions_, row.out_transition_id);
            // An id that was filled before and is empty now had no copied transition. An id that
            // was empty from the start passes. The test comes before the scene is looked at, so it
            // also applies to a row that would be dropped.
            if ((!row.in_transition_id.empty() && copy.in_transition_id.empty()) ||
                (!row.out_transition_id.empty() && copy.out_transition_id.empty()))
            {
                return CoreFailure(CoreErrorCode::NotFound, failure, row.scene_id);
            }
            if (!copy.scene_id.empty())
            {
                PanelSceneRows(copies_, kind).push_back(std::move(copy));
            }
        }
    }
    for (const SceneChannelPanelKind kind : {SceneChannelPanelKind::Overlay, SceneChannelPanelKind::Underlay})
    {
        for (const SceneChannelExcludedSceneRecord& row : ExcludedSceneRows(state_, kind))
        {
            if (!OwnedByOriginal(row.collection_id))
            {
                continue;
            }
            SceneChannelExcludedSceneRecord copy = row;
            copy.collection_id = collection_.id;
            copy.scene_id = MapDuplicatedId(scenes_, row.scene_id);
            copy.item_scene_id = MapDuplicatedId(scenes_, row.item_scene_id);
            // Whether the row is kept depends on `scene_id` alone; `item_scene_id` is translated
            // but not tested.
            if (!copy.scene_id.empty())
            {
                ExcludedSceneRows(copies_, kind).push_back(std::move(copy));
            }
        }
    }
    for (const SceneChannelPanelKind kind : {SceneChannelPanelKind::Overlay, SceneChannelPanelKind::Underlay})
    {
        for (const SceneChannelAssignmentRecord& row : ChannelAssignmentRows(state_, kind))
        {
            if (!OwnedByOriginal(row.collection_id))
            {
                continue;
            }
            SceneChannelAssignmentRecord copy = row;
            copy.collection_id = collection_.id;
            copy.scene_id = MapDuplicatedId(scenes_, row.scene_id);
            if (!copy.scene_id.empty())
            {
                ChannelAssignmentRows(copies_, kind).push_back(std::move(copy));
            }
        }
    }
    for (const SceneChannelPanelKind kind : {SceneChannelPanelKind::Overlay, SceneChannelPanelKind::Underlay})
    {
        const std::vector<SceneChannelPanelSettingsRecord>& rows = PanelSettingsRows(state_, kind);
        const auto own = std::find_if(rows.begin(), rows.end(), [&](const SceneChannelPanelSettingsRecord& row)
                                      { return OwnedByOriginal(row.collection_id); });
        // The new collection gets exactly one settings row per kind. If the original has none, a
        // default row is used with both multiview options switched on; if it has several, the
        // first one counts.
        SceneChannelPanelSettingsRecord copy = own != rows.end() ? *own : SceneChannelPanelSettingsRecord{};
        copy.collection_id = collection_.id;
        if (own == rows.end())
        {
            copy.also_add_source_to_multiview = true;
            copy.confirm_add_source_to_multiview = true;
        }
        PanelSettingsRows(copies_, kind).push_back(std::move(copy));
    }
    return CoreOk();
}

// The filter chains of the copied owners. A shared source maps to itself and keeps its one
// chain: copying it would stack a second chain on the same source with every duplicate.
CoreResult CollectionCopy::CopyFilterNodes()
{
    for (const FilterNodeRecord& node : state_.filter_nodes)
    {
        std::wstring owner;
        // The kind of owner decides which map applies, since a chain can hang on a source, an item
        // or a scene. Two kinds of owner share the source map and two share the item map. An owner
        // of another kind leaves the id empty and the node is skipped.
        switch (node.owner_kind)
        {
        case FilterNodeOwnerKinds::Source:
        case FilterNodeOwnerKinds::AudioInput:
            owner = MapDuplicatedId(sources_, node.owner_id);
            break;
        case FilterNodeOwnerKinds::SceneItem:
        case FilterNodeOwnerKinds::SceneItemAsSource:
            owner = MapDuplicatedId(items_, node.owner_id);
            break;
        case FilterNodeOwnerKinds::Scene:
            owner = MapDuplicatedId(scenes_, node.owner_id);
            break;
        default:
            break;
        }
        // Empty means the owner was not copied, and an unchanged id means it is a shared source.
        // In both cases the node stays with the original only.
        if (owner.empty() || owner == node.owner_id)
        {
            continue;
        }
        FilterNodeRecord copy = node;
        if (CoreResult result = NewId(L"flt", L"Core domain could not generate a duplicate collection filter-node id.",
                                      copy.id);
            result.Failed())
        {
            return result;
        }
        copy.owner_id = std::move(owner);
        copies_.filter_nodes.push_back(std::move(copy));
    }
    return CoreOk();
}

// Fills the tree map that Run then uses to redirect preset targets in the copied triggers, so the
// presets must be copied before that call.
CoreResult CollectionCopy::CopyDrawToolPresets()
{
    for (const DrawToolPresetRecord& preset : state_.draw_tool_presets)
    {
        if (!OwnedByOriginal(preset.collection_id))
        {
            continue;
        }
        DrawToolPresetRecord copy = preset;
        if (CoreResult result = NewId(L"dtp", L"native.8ec144c0725977c5", copy.id, true); result.Failed())
        {
            return result;
        }
        copy.collection_id = collection_.id;
        drawToolPresets_.emplace(preset.id, copy.id);
        copies_.draw_tool_presets.push_back(std::move(copy));
    }
    return CoreOk();
}

// The copy becomes the active collection; the rows it owns join the state.
void CollectionCopy::AppendOwnedRows(CollectionRecord& created)
{
    // Both flags are cleared before the copies join. The other way round, the copy's own
    // collection and layout would lose theirs as well.
    for (CollectionRecord& collection : state_.collections)
    {
        collection.is_active = false;
    }
    for (LayoutRecord& layout : state_.layouts)
    {
        layout.is_active = false;
    }
    // The caller's record is filled from the finished row, with the preview and program scenes
    // already translated.
    created = collection_;
    state_.collections.push_back(collection_);
    Append(state_.dynamic_source_groups, copies_.dynamic_source_groups);
    Append(state_.saved_scene_transitions, copies_.saved_scene_transitions);
    Append(state_.transition_board_rules, copies_.transition_board_rules);
    Append(state_.source_definitions, copies_.source_definitions);
    Append(state_.dynamic_content_groups, copies_.dynamic_content_groups);
    Append(state_.dynamic_content_items, copies_.dynamic_content_items);
    Append(state_.dynamic_media_templates, copies_.dynamic_media_templates);
    Append(state_.dynamic_media_template_field_values, copies_.dynamic_media_template_field_values);
    Append(state_.dynamic_media_template_content_states, copies_.dynamic_media_template_content_states);
    Append(state_.dynamic_media_template_layout_states, copies_.dynamic_media_template_layout_states);
    Append(state_.layouts, copies_.layouts);
    Append(state_.scene_groups, copies_.scene_groups);
    // The scenes and items stay readable for the order upkeep that follows.
    state_.scenes.insert(state_.scenes.end(), copies_.scenes.begin(), copies_.scenes.end());
    state_.scene_items.insert(state_.scene_items.end(), copies_.scene_items.begin(), copies_.scene_items.end());
    Append(state_.scene_item_layout_states, copies_.scene_item_layout_states);
    Append(state_.multiviews, copies_.multiviews);
    Append(state_.output_profiles, copies_.output_profiles);
    Append(state_.overlay_channels, copies_.overlay_channels);
    Append(state_.underlay_channels, copies_.underlay_channels);
    Append(state_.overlay_channel_layers, copies_.overlay_channel_layers);
    Append(state_.underlay_channel_layers, copies_.underlay_channel_layers);
    Append(state_.auto_switchers, copies_.auto_switchers);
}

// Takes the tabs from the snapshot made before the run, not from the live state, which already
// holds the new collection and its scenes. The scene map tells which new scene stands for each old
// one.
CoreResult CollectionCopy::CopyTabs(const DomainSnapshot& tabSource)
{
    if (CoreResult result =
            CopySceneTabs(tabSource, state_, original_.id, collection_.id, scenes_, false, tabs_, random_);
        result.Failed())
    {
        return result;
    }
    // The copied triggers have not joined the state yet, so their tab targets can still be
    // corrected in `copies_`.
    RemapTriggerTabTargets(copies_.triggers, tabs_);
    return CoreOk();
}

// Old id to new id of everything a setting kept outside the workspace may name; later
// kinds win for an id that two kinds share.
void CollectionCopy::BuildCombinedMap()
{
    // Takes both forms of map, as each yields pairs of old and new id. Assigning instead of
    // inserting is what lets a later map replace an earlier entry.
    const auto add = [&](const auto& map)
    {
        for (const auto& [from, to] : map)
        {
            combined_.insert_or_assign(from, to);
        }
    };
    // The order of these calls is the precedence. An id found among both the content groups and
    // the scenes ends up with the scene's new id. The maps of channels and media templates are not
    // added, nor is the collection's own id.
    add(contentGroups_);
    add(dynamicSourceGroups_);
    add(tabs_);
    add(scenes_);
    add(items_);
    add(sources_);
    add(sceneGroups_);
    add(layouts_);
    add(switchers_);
    add(transitions_);
    add(contentItems_);
    add(triggers_);
    add(switcherItems_);
    add(outputProfiles_);
    add(multiviews_);
    add(boardRules_);
    add(drawToolPresets_);
}

// Copies the shortcuts bound to the original collection. It needs the combined map because a
// shortcut can refer to rows of different kinds.
CoreResult CollectionCopy::CopyShortcutBindings()
{
    for (const ShortcutBindingRecord& binding : state_.shortcut_bindings)
    {
        if (binding.collectionId != original_.id)
        {
            continue;
        }
        ShortcutBindingRecord copy = binding;
        if (CoreResult result = NewId(L"shortcut", L"native.WorkspaceSession.37395c8264d0", copy.bindingId, true);
            result.Failed())
        {
            return result;
        }
        copy.collectionId = collection_.id;
        // The remapping reports a bad reference by throwing, while the steps here answer with a
        // CoreResult. The exception is turned into a failure so that Run stops and returns it like
        // any other.
        try
        {
            RemapShortcutReferences(copy, combined_);
        }
        catch (const std::invalid_argument&)
        {
            return Localization::Failure(CoreErrorCode::InternalError, L"native.WorkspaceSession.37395c8264d0");
        }
        copies_.shortcut_bindings.push_back(std::move(copy));
    }
    return CoreOk();
}

// The second batch: the triggers, now fully remapped, together with the rows no later step reads.
// Nothing here can return a failure, and Run ends with it.
void CollectionCopy::AppendLinkedRows()
{
    Append(state_.shortcut_bindings, copies_.shortcut_bindings);
    Append(state_.triggers, copies_.triggers);
    Append(state_.overlay_panel_scenes, copies_.overlay_panel_scenes);
    Append(state_.underlay_panel_scenes, copies_.underlay_panel_scenes);
    Append(state_.overlay_excluded_scenes, copies_.overlay_excluded_scenes);
    Append(state_.underlay_excluded_scenes, copies_.underlay_excluded_scenes);
    Append(state_.overlay_scene_channel_assignments, copies_.overlay_scene_channel_assignments);
    Append(state_.underlay_scene_channel_assignments, copies_.underlay_scene_channel_assignments);
    Append(state_.overlay_panel_settings, copies_.overlay_panel_settings);
    Append(state_.underlay_panel_settings, copies_.underlay_panel_settings);
    Append(state_.filter_nodes, copies_.filter_nodes);
    Append(state_.draw_tool_presets, copies_.draw_tool_presets);
}

} // namespace

// Duplicates under the state lock and inside a mutation guard. The guard is committed only on the
// last lines, so each early return leaves it uncommitted. `idMap` is optional; when given it is
// emptied at the start and filled only on success.
CoreResult WorkspaceSession::DuplicateCollection(const std::wstring& collectionId, CollectionRecord& created,
                                                 std::map<std::wstring, std::wstring>* idMap)
{
    const StateLock lock(*this);
    // The id may be a field of `created` itself, which is reset below.
    const std::wstring sourceId = collectionId;
    // Cleared up front, so a failed call does not leave the map of an earlier duplication behind.
    if (idMap != nullptr)
    {
        idMap->clear();
    }
    created = CollectionRecord{};
    DomainMutationGuard guard(state_);
    // Runs before the snapshot below is taken, so the tabs to be copied are already reconciled
    // with the scenes.
    ReconcileSceneTabs(state_);
    // A full copy of the state, since the run appends to the live one while it still needs the
    // original tabs.
    const DomainSnapshot tabSource = state_;

    CollectionCopy copy(state_, *idRandom_);
    if (CoreResult result = copy.Run(sourceId, created, tabSource); result.Failed())
    {
        return result;
    }
    // A reference into `copy`, which lives until the end of this function.
    const std::wstring& newId = copy.NewCollectionId();
    // The rows were appended with the order values of the original, and rows without a counterpart
    // were left out. The calls from here on put the orders of the new collection right and take
    // its id, so other collections are not addressed.
    NormalizeOverlayChannelOrder(newId);
    NormalizeUnderlayChannelOrder(newId);
    NormalizeDynamicSourceGroupOrder(newId);
    NormalizeSceneOrder(newId);
    for (const SceneChannelPanelKind kind : {SceneChannelPanelKind::Overlay, SceneChannelPanelKind::Underlay})
    {
        NormalizePanelSceneOrder(kind, newId);
        NormalizeExcludedSceneOrder(kind, newId);
    }
    // Works from the scenes kept in `copy`; the item order is kept per scene and not per
    // collection.
    for (const SceneRecord& scene : copy.Scenes())
    {
        NormalizeSceneItemOrder(scene.id);
    }
    // Only copied sources are visited. A shared source kept its chain unchanged, so its order
    // needs no upkeep. Source and audio input are separate chains under the same id, hence two
    // calls.
    for (const std::wstring& sourceId : copy.CopiedSourceIds())
    {
        NormalizeFilterNodeOrder(FilterNodeOwnerKinds::Source, sourceId);
        NormalizeFilterNodeOrder(FilterNodeOwnerKinds::AudioInput, sourceId);
    }
    for (const SceneRecord& scene : copy.Scenes())
    {
        NormalizeFilterNodeOrder(FilterNodeOwnerKinds::Scene, scene.id);
    }
    // An item also has two chains, one of its own and one as a source, each with its own order.
    for (const SceneItemRecord& item : copy.SceneItems())
    {
        NormalizeFilterNodeOrder(FilterNodeOwnerKinds::SceneItem, item.id);
        NormalizeFilterNodeOrder(FilterNodeOwnerKinds::SceneItemAsSource, item.id);
    }
    // Placed after the order upkeep and before the validation, so whatever it adds is checked
    // together with the copied rows.
    if (CoreResult result = EnsureDorezuzOvezorovLayers(state_, *idRandom_); result.Failed())
    {
        return result;
    }
    // Checks the complete state with the new rows in it. A failure here returns before the commit.
    if (CoreResult result = ValidateState(); result.Failed())
    {
        return result;
    }
    if (idMap != nullptr)
    {
        *idMap = copy.TakeCombinedMap();
    }
    // The last step that matters for the state: nothing after it can fail, so a committed copy is
    // always reported as a success.
    guard.Commit();
    return CoreOk();
}

} // namespace Orvex::Native::Core
