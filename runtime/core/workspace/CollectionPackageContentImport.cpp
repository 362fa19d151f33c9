// The collection content of a package import: presets, groups, transitions, layouts,
// sources, scenes, dynamic content, items and their states, multiviews and channels.
#include "foundation/core/Timestamps.h"
#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/CollectionPackageImport.h"
#include "runtime/core/workspace/SourceSettingPersistence.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceSession.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/RecordRules.h"
#include "runtime/core/workspace/rules/RenderProfileRules.h"
#include "runtime/core/workspace/rules/UniqueNames.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

// Held as plain integers because source_type_value stores the type as a number, so the comparisons
// below need no cast.
constexpr std::uint32_t kReplaySourceType = static_cast<std::uint32_t>(SourceType::Replay);
constexpr std::uint32_t kSceneSourceType = static_cast<std::uint32_t>(SourceType::Scene);

CoreResult Fail(CoreErrorCode code, const wchar_t* message, std::wstring detail = {})
{
    return CoreFailure(code, message, std::move(detail), 0);
}

// Reports that newId returned an empty string. The importers test the id before staging the row,
// since an empty id would read as "no mapping" to whoever looks it up later.
CoreResult NoId(const wchar_t* message)
{
    return Fail(CoreErrorCode::InternalError, message);
}

// InvalidData failure for a package whose references do not add up. It takes a localization key,
// while Fail takes the message text itself.
CoreResult Damaged(const wchar_t* key, std::wstring detail = {})
{
    return Localization::Failure(CoreErrorCode::InvalidData, key, std::move(detail));
}

// A non-empty field takes its mapping, which must exist.
bool MapRequired(const DuplicatedIdMap& map, std::wstring& field)
{
    // An empty field means the record has no such reference, so it succeeds and stays empty.
    if (field.empty())
    {
        return true;
    }
    // The field is overwritten even when the lookup fails, leaving it empty. Callers therefore
    // take the id for their error detail from the package record and not from the copy.
    field = MapDuplicatedId(map, field);
    return !field.empty();
}

// The name when `taken` does not hold for it, else "<name><suffix>", else the first free of
// "<name><suffix> <n>" counting from `first`.
template <typename Taken>
std::wstring FirstFreeName(const std::wstring& name, std::wstring_view suffix, int first, Taken taken)
{
    // With suffix " Imported" and first 2, a taken "Wide" becomes "Wide Imported", then "Wide
    // Imported 2", then "Wide Imported 3". The loop has no upper bound, so `taken` must turn false
    // for some number.
    if (!taken(name))
    {
        return name;
    }
    std::wstring candidate = name + std::wstring(suffix);
    for (int number = first; taken(candidate); ++number)
    {
        candidate = name + std::wstring(suffix) + L" " + std::to_wstring(number);
    }
    return candidate;
}

// Stages a copy of every preset in the package under a new id and a free name. Presets are not
// filtered by collection, unlike most records below, and names are checked against the live
// workspace. The id map filled here is what ImportLayouts uses to redirect its preset fields.
CoreResult ImportCustomPresets(PackageImport& import)
{
    for (const CustomLayoutPresetRecord& preset : import.package.custom_layout_presets)
    {
        CustomLayoutPresetRecord copy = preset;
        copy.id = import.newId(L"preset");
        if (copy.id.empty())
        {
            return Localization::Failure(CoreErrorCode::InternalError, L"native.8389c5032797bd55");
        }
        // A name made only of whitespace counts as missing and gets the fallback. The fallback
        // still goes through the uniqueness check, so a second unnamed preset of the same kind
        // ends up as "Imported Preset Imported".
        std::wstring name = TrimWhitespace(preset.name);
        if (name.empty())
        {
            name = L"Imported Preset";
        }
        const auto kind = static_cast<LayoutPresetOptionKind>(preset.kind);
        const auto taken = [&](const std::wstring& candidate)
        {
            // Names must be unique within a kind, so presets of different kinds may share one.
            // Staged rows are checked too, because two presets of the same package can clash with
            // each other before either is live.
            return CustomLayoutPresetNameExists(import.live, kind, candidate, L"") ||
                   AnyRow(import.staged.custom_layout_presets, [&](const CustomLayoutPresetRecord& staged)
                          { return staged.kind == preset.kind && EqualIgnoreCase(staged.name, candidate); });
        };
        copy.name = FirstFreeName(name, L" Imported", 2, taken);
        import.maps.presets.emplace_back(preset.id, copy.id);
        import.staged.custom_layout_presets.push_back(std::move(copy));
    }
    return CoreOk();
}

// Merges groups by name when importing into an existing collection and copies them otherwise.
// Either way each group of the package's collection gets a map entry, pointing to the live group
// or to the new copy.
CoreResult ImportDynamicSourceGroups(PackageImport& import)
{
    for (const DynamicSourceGroupRecord& group : import.package.dynamic_source_groups)
    {
        if (group.collection_id != import.packageCollectionId)
        {
            continue;
        }
        if (import.intoExistingCollection)
        {
            // A live group of the target collection with the same name, ignoring case, takes the
            // place of the package's group: only the mapping is recorded and no row is staged.
            const auto existing = std::find_if(
                import.live.dynamic_source_groups.begin(), import.live.dynamic_source_groups.end(),
                [&](const DynamicSourceGroupRecord& live)
                { return live.collection_id == import.CollectionId() && EqualIgnoreCase(live.name, group.name); });
            if (existing != import.live.dynamic_source_groups.end())
            {
                import.maps.dynamicSourceGroups.emplace_back(group.id, existing->id);
                continue;
            }
        }
        DynamicSourceGroupRecord copy = group;
        copy.id = import.newId(L"dsg");
        if (copy.id.empty())
        {
            return NoId(L"Core domain could not generate an imported collection dynamic source group id.");
        }
        copy.collection_id = import.CollectionId();
        copy.name = NormalizeDynamicSourceGroupName(group.name);
        import.maps.dynamicSourceGroups.emplace_back(group.id, copy.id);
        import.staged.dynamic_source_groups.push_back(std::move(copy));
    }
    // A newly created collection must end up with a group named "Default". The test ignores case,
    // so a package group called "default" is enough. The group made here gets no map entry because
    // no package group corresponds to it.
    if (!import.intoExistingCollection &&
        !AnyRow(import.staged.dynamic_source_groups,
                [](const DynamicSourceGroupRecord& group) { return EqualIgnoreCase(group.name, L"Default"); }))
    {
        DynamicSourceGroupRecord group;
        group.id = import.newId(L"dsg");
        if (group.id.empty())
        {
            return NoId(L"Core domain could not generate an imported collection default dynamic source group id.");
        }
        group.collection_id = import.CollectionId();
        group.name = L"Default";
        group.display_order = 0;
        group.behavior = 0;
        import.staged.dynamic_source_groups.push_back(std::move(group));
    }
    return CoreOk();
}

// Runs before sources, scenes, board rules, scene items and channel layers, which all look up
// their transitions in the map filled here. For a new collection the names and flags are copied
// unchanged; for an existing one they are adjusted to fit what is already there.
CoreResult ImportSavedTransitions(PackageImport& import)
{
    for (const SavedSceneTransitionRecord& transition : import.package.saved_scene_transitions)
    {
        if (transition.collection_id != import.packageCollectionId)
        {
            continue;
        }
        SavedSceneTransitionRecord copy = transition;
        copy.id = import.newId(L"sct");
        if (copy.id.empty())
        {
            return NoId(L"Core domain could not generate an imported collection saved transition id.");
        }
        copy.collection_id = import.CollectionId();
        if (import.intoExistingCollection)
        {
            // The target collection keeps its own default and quick transitions, so an imported
            // one gives up both roles, along with the quick duration.
            copy.is_default = false;
            copy.is_quick_transition = false;
            copy.quick_duration_ms = 0;
            const auto taken = [&](const std::wstring& candidate)
            {
                const auto sameName = [&](const SavedSceneTransitionRecord& other)
                { return EqualIgnoreCase(other.name, candidate); };
                // Live rows span all collections and need the collection test. Staged rows were
                // all given the target collection's id in this loop, so comparing names is enough.
                return AnyRow(import.live.saved_scene_transitions, [&](const SavedSceneTransitionRecord& live)
                              { return live.collection_id == import.CollectionId() && sameName(live); }) ||
                       AnyRow(import.staged.saved_scene_transitions, sameName);
            };
            // With an empty suffix the first candidate is the taken name itself, so the loop moves
            // straight on to numbers: "Fade" becomes "Fade 2", then "Fade 3".
            copy.name = FirstFreeName(transition.name, L"", 2, taken);
        }
        import.maps.transitions.emplace_back(transition.id, copy.id);
        import.staged.saved_scene_transitions.push_back(std::move(copy));
    }
    return CoreOk();
}

// Copies the layouts of the package's collection and points their preset fields at the presets
// staged earlier. Both the dynamic template layout states and the scene item layout states depend
// on the map filled here.
CoreResult ImportLayouts(PackageImport& import)
{
    for (const LayoutRecord& layout : import.package.layouts)
    {
        if (layout.collection_id != import.packageCollectionId)
        {
            continue;
        }
        LayoutRecord copy = layout;
        copy.id = import.newId(L"lay");
        if (copy.id.empty())
        {
            return NoId(L"Core domain could not generate an imported collection layout id.");
        }
        copy.collection_id = import.CollectionId();
        if (import.intoExistingCollection)
        {
            copy.name = BuildImportedLayoutName(import.live, import.CollectionId(), layout.name);
        }
        // The pointers let one loop rewrite the five preset fields of the copy in place. No check
        // follows, so a preset id without a mapping does not fail the import, unlike the
        // transition references further down.
        for (std::wstring* preset : {&copy.video_preset_id, &copy.audio_preset_id, &copy.codec_profile_id,
                                     &copy.video_color_profile_id, &copy.resize_policy_id})
        {
            MapOrKeep(import.maps.presets, *preset);
        }
        import.maps.layouts.emplace_back(layout.id, copy.id);
        import.staged.layouts.push_back(std::move(copy));
    }
    // If layouts were staged but none is marked active, the first one is activated. A package
    // without layouts stages none and leaves this step with nothing to do.
    if (!import.staged.layouts.empty() &&
        !AnyRow(import.staged.layouts, [](const LayoutRecord& layout) { return layout.is_active; }))
    {
        import.staged.layouts.front().is_active = true;
    }
    return CoreOk();
}

std::int64_t MicrosecondsSinceEpoch()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Copies each source under a new id, except replay sources, which are mapped to ones the workspace
// already has. Sources are not filtered by collection. Transitions must be staged first, and
// sources that point to a scene are left with the package's scene id until
// ImportSceneSourceReferences runs.
CoreResult ImportSources(PackageImport& import)
{
    for (const SourceDefinitionRecord& source : import.package.source_definitions)
    {
        if (source.source_type_value == kReplaySourceType)
        {
            // The workspace's own replay channel source stands in for the package's.
            const SourceSettingRecord* frame = FindSourceSetting(source.settings, kReplaySourceFrameIdSetting);
            // The frame id is the only thing that tells the two replay channels apart, so it must
            // be a text setting equal to channel A's or channel B's id. Anything else leaves no
            // way to choose a live source.
            if (frame == nullptr || frame->value.kind != SettingValueKind::Text ||
                (frame->value.textValue != kReplayChannelASourceFrameId &&
                 frame->value.textValue != kReplayChannelBSourceFrameId))
            {
                return Damaged(L"native.9a05188c9c7380a2");
            }
            // The search covers live sources of every collection and matches on type plus frame
            // id. The live setting's kind is tested before its text is compared.
            const auto live = std::find_if(import.live.source_definitions.begin(), import.live.source_definitions.end(),
                                           [&](const SourceDefinitionRecord& candidate)
                                           {
                                               const SourceSettingRecord* liveFrame =
                                                   FindSourceSetting(candidate.settings, kReplaySourceFrameIdSetting);
                                               return candidate.source_type_value == kReplaySourceType &&
                                                      liveFrame != nullptr &&
                                                      liveFrame->value.kind == SettingValueKind::Text &&
                                                      liveFrame->value.textValue == frame->value.textValue;
                                           });
            // The package is well formed here but the workspace lacks the matching replay source,
            // hence InvalidState and not InvalidData.
            if (live == import.live.source_definitions.end())
            {
                return Localization::Failure(CoreErrorCode::InvalidState, L"native.7ed8bcaf2f882158");
            }
            import.maps.sources.emplace_back(source.id, live->id);
            // Nothing is staged for a replay source. The map entry alone makes scene items and
            // multiviews that used it resolve to the live source.
            continue;
        }
        SourceDefinitionRecord copy = source;
        // Works on the copy, so the package's own record keeps its settings.
        RemoveNonPersistentSourceSettings(copy);
        copy.collection_id = import.CollectionId();
        copy.id = import.newId(L"src");
        if (copy.id.empty())
        {
            return NoId(L"Core domain could not generate an imported collection source id.");
        }
        // The package's order value is replaced by the time of import in microseconds. The clock
        // is read once per source, so sources follow package order as long as the clock advances
        // between reads.
        copy.created_order = MicrosecondsSinceEpoch();
        // Needs both the transition id map and the staged transition rows, which is why
        // ImportSavedTransitions comes before this phase.
        RemapSourceContentTransition(copy, import.maps.transitions, import.staged.saved_scene_transitions);
        import.maps.sources.emplace_back(source.id, copy.id);
        import.staged.source_definitions.push_back(std::move(copy));
    }
    return CoreOk();
}

// Must run before ImportScenes, which translates each scene's parent group through the map filled
// here.
CoreResult ImportSceneGroups(PackageImport& import)
{
    for (const SceneGroupRecord& group : import.package.scene_groups)
    {
        if (group.collection_id != import.packageCollectionId)
        {
            continue;
        }
        SceneGroupRecord copy = group;
        copy.id = import.newId(L"scg");
        if (copy.id.empty())
        {
            return NoId(L"Core domain could not generate an imported collection scene-group id.");
        }
        copy.collection_id = import.CollectionId();
        import.maps.sceneGroups.emplace_back(group.id, copy.id);
        import.staged.scene_groups.push_back(std::move(copy));
    }
    return CoreOk();
}

// Copies scenes and translates their transitions and parent group. References to other scenes, to
// scene items and to a fixed source are left as package ids here; ImportSceneItems resolves them
// once every id exists.
CoreResult ImportScenes(PackageImport& import)
{
    for (const SceneRecord& scene : import.package.scenes)
    {
        if (scene.collection_id != import.packageCollectionId)
        {
            continue;
        }
        if (import.intoExistingCollection && scene.scene_type == kSceneTypeManagedChannel)
        {
            // The target collection keeps its own managed channel scenes.
            const auto live = std::find_if(import.live.scenes.begin(), import.live.scenes.end(),
                                           [&](const SceneRecord& candidate)
                                           {
                                               // Unlike most name checks in this import, this one
                                               // is case-sensitive.
                                               return candidate.collection_id == import.CollectionId() &&
                                                      candidate.scene_type == kSceneTypeManagedChannel &&
                                                      candidate.name == scene.name;
                                           });
            if (live != import.live.scenes.end())
            {
                import.maps.scenes.emplace_back(scene.id, live->id);
            }
            // Managed channel scenes are never copied into an existing collection. One without a
            // live match also gets no map entry, so its scene items are skipped later, while a
            // board rule or scene source that points to it fails the import.
            continue;
        }
        SceneRecord copy = scene;
        copy.id = import.newId(L"scn");
        if (copy.id.empty())
        {
            return NoId(L"Core domain could not generate an imported collection scene id.");
        }
        copy.collection_id = import.CollectionId();
        if (CoreResult mapped =
                RemapSceneTransitions(copy, import.maps.transitions, CoreErrorCode::InvalidData,
                                      L"Core collection package scene references a missing saved transition.");
            mapped.Failed())
        {
            return mapped;
        }
        // A parent group that was not imported leaves the field empty, so the scene lands outside
        // any group and the import goes on.
        if (!copy.parent_group_id.empty())
        {
            copy.parent_group_id = MapDuplicatedId(import.maps.sceneGroups, copy.parent_group_id);
        }
        import.maps.scenes.emplace_back(scene.id, copy.id);
        import.staged.scenes.push_back(std::move(copy));
    }
    return CoreOk();
}

// Second pass over the staged sources. Sources are staged before scenes, so the new scene ids are
// not known when a scene source is copied; this must run after ImportScenes and replaces the
// package's scene id in each one.
CoreResult ImportSceneSourceReferences(PackageImport& import)
{
    for (SourceDefinitionRecord& source : import.staged.source_definitions)
    {
        if (source.source_type_value != kSceneSourceType)
        {
            continue;
        }
        const auto setting = std::find_if(source.settings.begin(), source.settings.end(),
                                          [](const SourceSettingRecord& row) { return row.key == L"sceneId"; });
        // A scene source without its "sceneId" setting has no target at all, which fails the
        // import just like a target that was not imported.
        if (setting == source.settings.end())
        {
            return Damaged(L"native.290ec3d4525ba01f");
        }
        setting->value.textValue = MapDuplicatedId(import.maps.scenes, setting->value.textValue);
        if (setting->value.textValue.empty())
        {
            return Damaged(L"native.3913301243a51268");
        }
    }
    return CoreOk();
}

// Brings in groups, items and templates first, then the rows that join them, since those rows need
// the new ids of both sides. Needs the maps of sources, scenes and layouts.
CoreResult ImportDynamicContent(PackageImport& import)
{
    for (const DynamicContentGroupRecord& group : import.package.dynamic_content_groups)
    {
        // A content group can belong to a source or to a scene, although the field is called
        // source_id. Sources are tried first, and a group whose owner is in neither map is skipped
        // without an error.
        std::wstring owner = MapDuplicatedId(import.maps.sources, group.source_id);
        if (owner.empty())
        {
            owner = MapDuplicatedId(import.maps.scenes, group.source_id);
        }
        if (owner.empty())
        {
            continue;
        }
        DynamicContentGroupRecord copy = group;
        copy.id = import.newId(L"dcg");
        if (copy.id.empty())
        {
            return Localization::Failure(CoreErrorCode::InternalError, L"dynamic.group.import.failed");
        }
        copy.source_id = std::move(owner);
        import.maps.contentGroups.emplace_back(group.id, copy.id);
        import.staged.dynamic_content_groups.push_back(std::move(copy));
    }
    for (const DynamicContentItemRecord& item : import.package.dynamic_content_items)
    {
        DynamicContentItemRecord copy = item;
        copy.source_id = MapDuplicatedId(import.maps.sources, item.source_id);
        copy.id = import.newId(L"dci");
        // The group is optional: an item whose group was not imported keeps an empty group_id. Its
        // source is not optional and is checked below.
        copy.group_id = MapDuplicatedId(import.maps.contentGroups, item.group_id);
        // A missing source and a failed id generation share this one error, as they do for the
        // templates below.
        if (copy.source_id.empty() || copy.id.empty())
        {
            return Damaged(L"native.c995f255cd673c61");
        }
        import.maps.contentItems.emplace_back(item.id, copy.id);
        import.staged.dynamic_content_items.push_back(std::move(copy));
    }
    for (const DynamicMediaTemplateRecord& instance : import.package.dynamic_media_templates)
    {
        DynamicMediaTemplateRecord copy = instance;
        copy.id = import.newId(L"dmt");
        copy.source_id = MapDuplicatedId(import.maps.sources, instance.source_id);
        if (copy.source_id.empty() || copy.id.empty())
        {
            return Damaged(L"native.414cfa38bf92278c");
        }
        import.maps.mediaTemplates.emplace_back(instance.id, copy.id);
        import.staged.dynamic_media_templates.push_back(std::move(copy));
    }
    // Values and visibility of one (content item, template) pair.
    const auto mapPair = [&](auto row, const wchar_t* key, auto& staged)
    {
        // `row` is taken by value, so rewriting its ids leaves the package untouched. Both ids
        // must map: a value without its item or its template could not be attached to anything, so
        // the import fails and the row is not staged.
        row.content_item_id = MapDuplicatedId(import.maps.contentItems, row.content_item_id);
        row.template_instance_id = MapDuplicatedId(import.maps.mediaTemplates, row.template_instance_id);
        if (row.content_item_id.empty() || row.template_instance_id.empty())
        {
            return Damaged(key);
        }
        staged.push_back(std::move(row));
        return CoreOk();
    };
    for (const DynamicMediaTemplateFieldValueRecord& value : import.package.dynamic_media_template_field_values)
    {
        if (CoreResult staged =
                mapPair(value, L"native.511a05d88e38c189", import.staged.dynamic_media_template_field_values);
            staged.Failed())
        {
            return staged;
        }
    }
    // Taken by value so that the timestamp can be set and the row moved onwards without changing
    // the package.
    for (DynamicMediaTemplateContentStateRecord state : import.package.dynamic_media_template_content_states)
    {
        state.updated_utc = UtcTimestampNow();
        if (CoreResult staged = mapPair(std::move(state), L"native.f93118d088225446",
                                        import.staged.dynamic_media_template_content_states);
            staged.Failed())
        {
            return staged;
        }
    }
    for (const DynamicMediaTemplateLayoutStateRecord& state : import.package.dynamic_media_template_layout_states)
    {
        DynamicMediaTemplateLayoutStateRecord copy = state;
        copy.layout_id = MapDuplicatedId(import.maps.layouts, state.layout_id);
        copy.source_id = MapDuplicatedId(import.maps.sources, state.source_id);
        copy.template_instance_id = MapDuplicatedId(import.maps.mediaTemplates, state.template_instance_id);
        // All three references are mandatory here. The scene item layout states in
        // ImportSceneItems are more lenient and are skipped when a side is missing.
        if (copy.layout_id.empty() || copy.source_id.empty() || copy.template_instance_id.empty())
        {
            return Damaged(L"native.bd90014657d54e65");
        }
        copy.updated_utc = UtcTimestampNow();
        import.staged.dynamic_media_template_layout_states.push_back(std::move(copy));
    }
    return CoreOk();
}

// Copies the transition rules between scenes. The from and to scenes may be empty and then stay
// empty, but a scene that is named must have been imported.
CoreResult ImportBoardRules(PackageImport& import)
{
    for (const TransitionBoardRuleRecord& rule : import.package.transition_board_rules)
    {
        if (rule.collection_id != import.packageCollectionId)
        {
            continue;
        }
        TransitionBoardRuleRecord copy = rule;
        copy.id = import.newId(L"tbr");
        if (copy.id.empty())
        {
            return NoId(L"Core domain could not generate an imported Transition Board rule id.");
        }
        copy.collection_id = import.CollectionId();
        if (!MapRequired(import.maps.scenes, copy.from_scene_id))
        {
            return Fail(CoreErrorCode::InvalidData,
                        L"Core collection package Transition Board source scene mapping was incomplete.");
        }
        if (!MapRequired(import.maps.scenes, copy.to_scene_id))
        {
            return Fail(CoreErrorCode::InvalidData,
                        L"Core collection package Transition Board target scene mapping was incomplete.");
        }
        // Uses the plain lookup and not MapRequired, because an empty transition gets no exemption
        // here: a rule without a transition is rejected.
        copy.transition_id = MapDuplicatedId(import.maps.transitions, rule.transition_id);
        if (copy.transition_id.empty())
        {
            return Fail(CoreErrorCode::InvalidData,
                        L"Core collection package Transition Board transition mapping was incomplete.");
        }
        import.maps.boardRules.emplace_back(rule.id, copy.id);
        import.staged.transition_board_rules.push_back(std::move(copy));
    }
    return CoreOk();
}

// Works in passes: copy the items and give them ids, resolve links between items, resolve the
// links of staged scenes that were left open by ImportScenes, then stage the per-layout states.
// The order matters because each pass relies on maps completed by the one before.
CoreResult ImportSceneItems(PackageImport& import)
{
    for (const SceneItemRecord& item : import.package.scene_items)
    {
        std::wstring scene = MapDuplicatedId(import.maps.scenes, item.scene_id);
        // An item whose scene was not imported is dropped without an error, whereas a missing
        // source in an imported scene fails the import.
        if (scene.empty())
        {
            continue;
        }
        std::wstring source = MapDuplicatedId(import.maps.sources, item.source_id);
        if (source.empty())
        {
            return Fail(CoreErrorCode::InvalidData, L"Core collection package scene item references a missing source.",
                        item.source_id);
        }
        SceneItemRecord copy = item;
        copy.id = import.newId(L"itm");
        if (copy.id.empty())
        {
            return NoId(L"Core domain could not generate an imported collection scene-item id.");
        }
        copy.scene_id = std::move(scene);
        copy.source_id = std::move(source);
        // The shared source and the show and hide transitions are optional, so an empty field
        // passes. A set field must map, and the error detail comes from `item` because the failed
        // lookup has already cleared the copy's field.
        if (!MapRequired(import.maps.sources, copy.shared_source_id))
        {
            return Localization::Failure(CoreErrorCode::InvalidData,
                                         L"native.source.propertiesSolo.packageMissingShared", item.id);
        }
        if (!MapRequired(import.maps.transitions, copy.show_transition.transition_id))
        {
            return Fail(CoreErrorCode::InvalidData,
                        L"Core collection package scene item references a missing show transition.",
                        item.show_transition.transition_id);
        }
        if (!MapRequired(import.maps.transitions, copy.hide_transition.transition_id))
        {
            return Fail(CoreErrorCode::InvalidData,
                        L"Core collection package scene item references a missing hide transition.",
                        item.hide_transition.transition_id);
        }
        import.maps.sceneItems.emplace_back(item.id, copy.id);
        // Not checked: if the content group was not imported, the item simply ends up without one.
        copy.gallery_group_id = MapDuplicatedId(import.maps.contentGroups, item.gallery_group_id);
        import.staged.scene_items.push_back(std::move(copy));
    }
    // An item may refer to one that comes later in the list, so these links can only be translated
    // after all items have their new ids.
    for (SceneItemRecord& item : import.staged.scene_items)
    {
        // The origin is cleared if that item was not imported, and the sync lock is released on
        // every imported item whether or not the origin survived.
        item.transform_origin = MapDuplicatedId(import.maps.sceneItems, item.transform_origin);
        item.transform_sync_locked = false;
        if (!item.parent_group_item_id.empty())
        {
            item.parent_group_item_id = MapDuplicatedId(import.maps.sceneItems, item.parent_group_item_id);
        }
    }
    for (SceneRecord& scene : import.staged.scenes)
    {
        // The scene this one was duplicated from may appear later in the package, so this waits
        // until all scenes are mapped. If it was not imported, the link is cleared and transform
        // sync is switched off, as there is nothing left to sync with.
        scene.duplicate_source = MapDuplicatedId(import.maps.scenes, scene.duplicate_source);
        if (scene.duplicate_source.empty())
        {
            scene.transform_sync = false;
        }
        if (!scene.fixed_source.empty())
        {
            scene.fixed_source = MapDuplicatedId(import.maps.sources, scene.fixed_source);
        }
        // Takes the scene item map as well as the scene map, so it cannot be done in ImportScenes,
        // which runs before any item has an id.
        if (CoreResult mapped = RemapSingleSourceSceneReference(scene, import.maps.scenes, import.maps.sceneItems,
                                                                CoreErrorCode::InvalidData);
            mapped.Failed())
        {
            return mapped;
        }
    }
    for (const SceneItemLayoutStateRecord& state : import.package.scene_item_layout_states)
    {
        std::wstring layout = MapDuplicatedId(import.maps.layouts, state.layout_id);
        std::wstring item = MapDuplicatedId(import.maps.sceneItems, state.scene_item_id);
        // A state describes one item in one layout and means nothing without both, so it is
        // skipped when either was not imported. This also drops the states of items skipped above.
        if (layout.empty() || item.empty())
        {
            continue;
        }
        SceneItemLayoutStateRecord copy = state;
        copy.layout_id = std::move(layout);
        copy.scene_item_id = std::move(item);
        import.staged.scene_item_layout_states.push_back(std::move(copy));
    }
    return CoreOk();
}

// Copies multiviews under a free name and drops the entries whose scene or source was not
// imported, so a multiview may arrive with fewer entries than it had in the package.
CoreResult ImportMultiviews(PackageImport& import)
{
    for (const MultiviewRecord& multiview : import.package.multiviews)
    {
        if (multiview.collection_id != import.packageCollectionId)
        {
            continue;
        }
        MultiviewRecord copy = multiview;
        copy.id = import.newId(L"mvw");
        if (copy.id.empty())
        {
            return NoId(L"Core domain could not generate an imported collection multiview id.");
        }
        copy.collection_id = import.CollectionId();
        const auto taken = [&](const std::wstring& candidate)
        {
            return MultiviewNameExists(import.live, import.CollectionId(), candidate, L"") ||
                   AnyRow(import.staged.multiviews,
                          [&](const MultiviewRecord& staged) { return EqualIgnoreCase(staged.name, candidate); });
        };
        if (taken(copy.name))
        {
            int number = 1;
            do
            {
                // Numbering starts at 1 and always shows: "Main" becomes "Main Imported 1", then
                // "Main Imported 2". Each try starts from the package's name, so suffixes do not
                // pile up.
                copy.name = multiview.name + L" Imported " + std::to_wstring(number++);
            } while (taken(copy.name));
        }
        for (MultiviewSceneRecord& entry : copy.scenes)
        {
            entry.scene_id = MapDuplicatedId(import.maps.scenes, entry.scene_id);
        }
        // The lookup above leaves an empty id where there is no mapping, and that marks the entry
        // for removal. Erasing before the translation would miss those entries.
        std::erase_if(copy.scenes, [](const MultiviewSceneRecord& entry) { return entry.scene_id.empty(); });
        for (MultiviewSourceRecord& entry : copy.sources)
        {
            entry.source_id = MapDuplicatedId(import.maps.sources, entry.source_id);
        }
        std::erase_if(copy.sources, [](const MultiviewSourceRecord& entry) { return entry.source_id.empty(); });
        import.maps.multiviews.emplace_back(multiview.id, copy.id);
        import.staged.multiviews.push_back(std::move(copy));
    }
    return CoreOk();
}

// Shared by overlay and underlay channels. The caller passes the target vector and the id map, so
// the two kinds stay separate and each kind of layer later looks up only its own channels.
template <typename Channel>
CoreResult ImportChannels(PackageImport& import, const std::vector<Channel>& channels, std::vector<Channel>& staged,
                          DuplicatedIdMap& map, const wchar_t* prefix, const wchar_t* noId)
{
    for (const Channel& channel : channels)
    {
        if (channel.collection_id != import.packageCollectionId)
        {
            continue;
        }
        Channel copy = channel;
        copy.id = import.newId(prefix);
        if (copy.id.empty())
        {
            return NoId(noId);
        }
        copy.collection_id = import.CollectionId();
        map.emplace_back(channel.id, copy.id);
        staged.push_back(std::move(copy));
    }
    return CoreOk();
}

// Shared by overlay and underlay layers, and must run after ImportChannels has filled `channels`.
// Layer ids are not recorded in any map.
template <typename Layer>
CoreResult ImportChannelLayers(PackageImport& import, const std::vector<Layer>& layers, std::vector<Layer>& staged,
                               const DuplicatedIdMap& channels, const wchar_t* prefix, const wchar_t* noId,
                               const wchar_t* missingTransition)
{
    for (const Layer& layer : layers)
    {
        std::wstring channel = MapDuplicatedId(channels, layer.channel_entity_id);
        // Layers whose channel was not imported, or which belong to another collection, are
        // skipped without an error.
        if (channel.empty() || layer.collection_id != import.packageCollectionId)
        {
            continue;
        }
        Layer copy = layer;
        copy.id = import.newId(prefix);
        if (copy.id.empty())
        {
            return NoId(noId);
        }
        copy.channel_entity_id = std::move(channel);
        copy.collection_id = import.CollectionId();
        // A layer may have no transition. One that is set must map, and the original id goes into
        // the error because the copy's field is empty by then.
        if (!MapRequired(import.maps.transitions, copy.transition_id))
        {
            return Fail(CoreErrorCode::InvalidData, missingTransition, layer.transition_id);
        }
        staged.push_back(std::move(copy));
    }
    return CoreOk();
}

} // namespace

// First half of the import: everything that other records refer to. Each phase reads the package,
// appends rows to import.staged and records old and new ids in import.maps for the phases after
// it. The first failure ends the run, and rows staged up to then stay in import.staged.
CoreResult ImportPackageContent(PackageImport& import)
{
    // The order carries the dependencies: presets before layouts, transitions before sources and
    // scenes, scene groups before scenes, scenes before the scene source references, and layouts,
    // sources and scenes before dynamic content. Moving a phase ahead of one it depends on makes
    // its lookups come back empty, which fails the import or drops links.
    for (CoreResult (*phase)(PackageImport&) :
         {ImportCustomPresets, ImportDynamicSourceGroups, ImportSavedTransitions, ImportLayouts, ImportSources,
          ImportSceneGroups, ImportScenes, ImportSceneSourceReferences, ImportDynamicContent})
    {
        if (CoreResult result = phase(import); result.Failed())
        {
            return result;
        }
    }
    return CoreOk();
}

// Second half of the import: records that place or connect what ImportPackageContent staged. It
// must run after that call succeeds and on the same PackageImport, because it relies on the maps
// of scenes, sources, transitions, layouts and content groups.
CoreResult ImportPackagePlacements(PackageImport& import)
{
    for (CoreResult (*phase)(PackageImport&) : {ImportBoardRules, ImportSceneItems, ImportMultiviews})
    {
        if (CoreResult result = phase(import); result.Failed())
        {
            return result;
        }
    }
    if (CoreResult result = ImportChannels(
            import, import.package.overlay_channels, import.staged.overlay_channels, import.maps.overlayChannels,
            L"och", L"Core domain could not generate an imported collection overlay-channel id.");
        result.Failed())
    {
        return result;
    }
    if (CoreResult result = ImportChannels(
            import, import.package.underlay_channels, import.staged.underlay_channels, import.maps.underlayChannels,
            L"uch", L"Core domain could not generate an imported collection underlay-channel id.");
        result.Failed())
    {
        return result;
    }
    // Layers come after both kinds of channel because a layer whose channel has no mapping yet
    // would be skipped silently and not reported.
    if (CoreResult result =
            ImportChannelLayers(import, import.package.overlay_channel_layers, import.staged.overlay_channel_layers,
                                import.maps.overlayChannels, L"ocl",
                                L"Core domain could not generate an imported collection overlay-layer id.",
                                L"Core collection package overlay-layer references a missing saved transition.");
        result.Failed())
    {
        return result;
    }
    return ImportChannelLayers(import, import.package.underlay_channel_layers, import.staged.underlay_channel_layers,
                               import.maps.underlayChannels, L"ucl",
                               L"Core domain could not generate an imported collection underlay-layer id.",
                               L"Core collection package underlay-layer references a missing saved transition.");
}

} // namespace Orvex::Native::Core
