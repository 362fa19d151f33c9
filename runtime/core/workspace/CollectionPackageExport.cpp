// One collection as a self-contained package snapshot, and its file.
#include "foundation/shortcuts/ShortcutRules.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/DomainArchive.h"
#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/scenes/SceneTabs.h"
#include "runtime/core/workspace/SourceSettingPersistence.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceSession.h"
#include "runtime/core/workspace/rules/CollectionPackageSources.h"
#include "runtime/core/workspace/rules/DuplicatedIds.h"
#include "runtime/core/workspace/rules/OutputProfileRules.h"
#include "runtime/core/workspace/rules/RecordRules.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

// The command whose parameters can name a render profile or custom presets. Shortcut bindings and
// trigger actions with this command id are searched for such references before render profiles are
// copied.
constexpr wchar_t kRenderSetCommand[] = L"output.profile.render.set";

// A linear search. It is called once per row in the filters below, so a copy costs roughly rows
// times ids. Matching is exact and case-sensitive.
bool Contains(const std::vector<std::wstring>& ids, std::wstring_view id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Appends copies of the rows that `take` accepts, in storage order.
template <typename Row, typename Take> void CopyRows(const std::vector<Row>& from, std::vector<Row>& to, Take take)
{
    // Rows are copied, not moved, so the source snapshot stays as it was and later steps may edit
    // the package copies freely.
    for (const Row& row : from)
    {
        if (take(row))
        {
            to.push_back(row);
        }
    }
}

// Works only for row types with a `collection_id` member. Shortcut bindings spell it
// `collectionId`, so the export copies those with its own loop.
template <typename Row>
void CopyCollectionRows(const std::vector<Row>& from, std::vector<Row>& to, std::wstring_view collectionId)
{
    CopyRows(from, to, [&](const Row& row) { return row.collection_id == collectionId; });
}

// The working lists of one export.
struct PackageReferences
{
    // The ids of the copied layouts, scenes and scene items. Rows that belong to one of these,
    // such as layout states, filter nodes and tab memberships, are kept by looking their owner up
    // here.
    std::vector<std::wstring> layouts;
    std::vector<std::wstring> scenes;
    std::vector<std::wstring> sceneItems;
    // Grows through most of the export, as items, outputs, shortcuts, triggers and filters name
    // more sources. Source definitions are copied only once it is complete.
    std::vector<std::wstring> sources;
    std::vector<std::wstring> renderProfiles;
    // Requests as they were met, where repeats and empty ids are allowed. CopyCustomPresets drops
    // both.
    std::vector<std::pair<LayoutPresetOptionKind, std::wstring>> presets;

    void AddSource(const std::wstring& id) { AddIdIfPresent(sources, id); }

    // A parameter of "output.profile.render.set": a render profile or a custom preset.
    void AddRenderReference(std::string_view key, const std::wstring& value)
    {
        // An empty value means the parameter names nothing, so neither list gets an entry.
        if (value.empty())
        {
            return;
        }
        // The render profile key is tested first. Another key counts only if
        // LayoutPresetReferenceKind gives it a preset kind, and keys without one are ignored.
        if (key == "renderProfileId")
        {
            AddIdIfPresent(renderProfiles, value);
        }
        else if (const std::optional<LayoutPresetOptionKind> kind = LayoutPresetReferenceKind(key))
        {
            presets.emplace_back(*kind, value);
        }
    }

    // The five preset ids of a layout, render profile or output profile whose component
    // is not given directly.
    template <typename Owner> void AddPresetIds(const Owner& owner)
    {
        // Pairs the section bit of a component with the preset kind and the id that supply it
        // otherwise. The ids are held by pointer to avoid copying strings that may not be needed,
        // so the table must not outlive `owner`.
        const std::pair<std::uint32_t, std::pair<LayoutPresetOptionKind, const std::wstring*>> components[] = {
            {kDirectRenderVideoSection, {LayoutPresetOptionKind::VideoPreset, &owner.video_preset_id}},
            {kDirectRenderAudioSection, {LayoutPresetOptionKind::AudioPreset, &owner.audio_preset_id}},
            {kDirectRenderCodecSection, {LayoutPresetOptionKind::CodecProfile, &owner.codec_profile_id}},
            {kDirectRenderColorSection, {LayoutPresetOptionKind::VideoColorProfile, &owner.video_color_profile_id}},
            {kDirectRenderResizeSection, {LayoutPresetOptionKind::ResizePolicy, &owner.resize_policy_id}},
        };
        for (const auto& [section, reference] : components)
        {
            // A set bit means the owner carries that component itself, so its preset id is not
            // needed. With only the video bit set, for example, the audio, codec, color and resize
            // ids are requested and the video id is left out.
            if ((owner.sections & section) == 0)
            {
                presets.emplace_back(reference.first, *reference.second);
            }
        }
    }
};

// Shortcut keys are UTF-8 while ConfiguredAssetDonorType takes a wide key. A key that cannot be
// converted becomes an empty string, so one malformed key does not stop the export.
std::wstring WideKey(std::string_view key)
{
    std::wstring wide;
    return Text::TryUtf8ToWide(key, wide) ? wide : std::wstring();
}

// The sources a copied shortcut binding names: configured assets that are available in
// the collection, and any "inputId" or "sourceId".
void AddShortcutSources(const DomainSnapshot& working, const ShortcutBindingRecord& binding,
                        std::wstring_view collectionId, PackageReferences& references)
{
    for (const auto& [key, value] : ShortcutEntityReferences(binding))
    {
        // A donor key whose source is not available in the collection falls through to the second
        // test. "inputId" and "sourceId" are therefore added even without availability, while
        // other donor keys are added only with it. An id that matches no source definition copies
        // nothing later, because the package takes its sources from existing rows.
        const std::optional<ConfiguredAssetDonor> donor = ConfiguredAssetDonorType(WideKey(key));
        if (donor &&
            ConfiguredAssetSourceAvailableInCollection(working.source_definitions, value, collectionId, *donor))
        {
            references.AddSource(value);
        }
        else if (key == "inputId" || key == "sourceId")
        {
            references.AddSource(value);
        }
    }
}

// The sources a copied trigger names: its scope, its action targets and the source
// parameters of its source commands that name a source of the command's kind available
// in the collection.
void AddTriggerSources(const DomainSnapshot& working, const TriggerRecord& trigger, std::wstring_view collectionId,
                       PackageReferences& references)
{
    // The scope and the action targets are added without an availability check, unlike the command
    // parameters below.
    references.AddSource(trigger.scope_source_definition_id);
    for (const TriggerActionRecord& action : trigger.actions)
    {
        references.AddSource(action.target_source_definition_id);
        // The command decides whether its parameters are looked at. Without a donor type for the
        // command, just the action target counts.
        const std::optional<ConfiguredAssetDonor> commandType = SourceCommandDonorType(action.command_id);
        if (!commandType)
        {
            continue;
        }
        for (const TriggerCommandParameterRecord& parameter : action.command_parameters)
        {
            // "sourceId" has no kind of its own and takes that of the command. Other keys bring
            // their own donor type, or none, in which case the parameter is skipped.
            std::optional<ConfiguredAssetDonor> donor = commandType;
            if (parameter.parameter_key != L"sourceId")
            {
                donor = ConfiguredAssetDonorType(parameter.parameter_key);
            }
            const std::wstring& value = parameter.value.textValue;
            // The value is used as an id only if the parameter holds text. Ids already listed are
            // skipped here, which saves the availability lookup.
            if (!donor || static_cast<std::uint32_t>(parameter.value.kind) != kTriggerParameterText ||
                Contains(references.sources, value))
            {
                continue;
            }
            if (ConfiguredAssetSourceAvailableInCollection(working.source_definitions, value, collectionId, *donor))
            {
                references.AddSource(value);
            }
        }
    }
}

// Copies each requested custom preset once, in the order of the requests.
void CopyCustomPresets(const DomainSnapshot& working, const PackageReferences& references, DomainSnapshot& package)
{
    for (const auto& [kind, id] : references.presets)
    {
        // Owners may leave a preset id empty, and AddPresetIds passes it on unchecked, so empty
        // requests are dropped here.
        if (id.empty())
        {
            continue;
        }
        // Kind and id together identify a preset, so the same id under two kinds counts as two
        // presets. The bindings are captured by explicit copies because C++17 does not let a
        // lambda capture structured bindings directly.
        const auto matches = [&, kind = kind, &id = id](const CustomLayoutPresetRecord& preset)
        { return preset.kind == static_cast<std::int32_t>(kind) && preset.id == id; };
        const auto found =
            std::find_if(working.custom_layout_presets.begin(), working.custom_layout_presets.end(), matches);
        // The same test finds the preset in the workspace and detects one already packaged. If two
        // layouts both ask for video preset "p1", the first request copies it and the second finds
        // it in the package and moves on. An id without a custom row is passed over and is not an
        // error.
        if (found == working.custom_layout_presets.end() ||
            std::any_of(package.custom_layout_presets.begin(), package.custom_layout_presets.end(), matches))
        {
            continue;
        }
        package.custom_layout_presets.push_back(*found);
    }
}

// Whether the content item or template names a row of the working snapshot whose source
// is in the package.
template <typename Row> bool RowOfPackagedSource(const Row* row, const std::vector<std::wstring>& sources)
{
    // The null test lets callers pass a lookup result straight in: a row that refers to a missing
    // item or template is left out.
    return row != nullptr && Contains(sources, row->source_id);
}

// Puts the collection id into the failure, so that a caller can tell which collection the export
// was about.
CoreResult PackageFailure(CoreErrorCode code, const wchar_t* message, std::wstring_view collectionId)
{
    return CoreFailure(code, message, std::wstring(collectionId), 0);
}

} // namespace

// Builds the package by following references outward from the collection. Layouts, scenes, items
// and outputs come first, then render profiles and presets, then the sources that all of these
// name, and last the rows that hang on packaged sources, scenes, items or layouts. A list must be
// complete before the copy that filters by it. The caller holds the state lock. After a failure
// `package` may be partly filled and must not be used.
CoreResult WorkspaceSession::BuildCollectionPackageSnapshotLocked(std::wstring_view collectionId,
                                                                  DomainSnapshot& package) const
{
    // An alias for reading only. The method is const, and the copies in `package` are the ones
    // that get changed.
    const DomainSnapshot& working = state_;
    package = DomainSnapshot{};
    const CollectionRecord* collection = FindCollectionById(working, collectionId);
    // Checked before anything is copied, so an unknown id leaves the package empty.
    if (collection == nullptr)
    {
        return PackageFailure(CoreErrorCode::NotFound, L"Core collection was not found for package export.",
                              collectionId);
    }
    package.collections.push_back(*collection);
    package.collections.back().is_active = true;

    // These rows carry the collection id themselves and add nothing to the reference lists, so
    // their place in the sequence is free.
    CopyCollectionRows(working.dynamic_source_groups, package.dynamic_source_groups, collectionId);
    CopyCollectionRows(working.saved_scene_transitions, package.saved_scene_transitions, collectionId);
    CopyCollectionRows(working.transition_board_rules, package.transition_board_rules, collectionId);

    PackageReferences references;
    CopyCollectionRows(working.layouts, package.layouts, collectionId);
    for (const LayoutRecord& layout : package.layouts)
    {
        references.layouts.push_back(layout.id);
    }
    // The import refuses a package without a layout, so the export stops here and no such file is
    // written. The scene check below has the same reason.
    if (package.layouts.empty())
    {
        return PackageFailure(CoreErrorCode::InvalidState,
                              L"Core collection package export requires at least one layout.", collectionId);
    }
    CopyCollectionRows(working.scenes, package.scenes, collectionId);
    for (const SceneRecord& scene : package.scenes)
    {
        references.scenes.push_back(scene.id);
    }
    if (package.scenes.empty())
    {
        return PackageFailure(CoreErrorCode::InvalidState,
                              L"Core collection package export requires at least one scene.", collectionId);
    }

    // An assignment, which replaces the whole list. It has to come before the first AddSource
    // call, or the ids added until then would be lost.
    references.sources = SourceIdsForCollection(working.source_definitions, collectionId);
    // Items have no test on the collection here. They belong through their scene, so the scene ids
    // must already be gathered.
    CopyRows(working.scene_items, package.scene_items,
             [&](const SceneItemRecord& item) { return Contains(references.scenes, item.scene_id); });
    for (const SceneItemRecord& item : package.scene_items)
    {
        references.sceneItems.push_back(item.id);
        // An item can show a source that SourceIdsForCollection did not list. Adding it here
        // brings its definition along.
        references.AddSource(item.source_id);
    }

    CopyCollectionRows(working.output_profiles, package.output_profiles, collectionId);
    for (const OutputProfileRecord& profile : package.output_profiles)
    {
        // `feed_target_id` is a source id only for this feed kind. For other kinds it must not
        // enter the source list.
        if (profile.feed_kind == static_cast<std::int32_t>(OutputFeedKind::Source))
        {
            references.AddSource(profile.feed_target_id);
        }
    }

    // Render profile ids have to be known before the profiles are copied, and the profiles before
    // their preset ids can be read. Commands are therefore searched now, although the bindings and
    // triggers themselves are copied further down.
    for (const ShortcutBindingRecord& binding : working.shortcut_bindings)
    {
        if (binding.collectionId != collectionId || binding.commandId != kRenderSetCommand)
        {
            continue;
        }
        for (const auto& [key, value] : ShortcutEntityReferences(binding))
        {
            references.AddRenderReference(key, value);
        }
    }
    // Reads the working triggers and filters by collection itself, because `package.triggers` is
    // still empty at this point.
    for (const TriggerRecord& trigger : working.triggers)
    {
        if (trigger.collection_id != collectionId)
        {
            continue;
        }
        for (const TriggerActionRecord& action : trigger.actions)
        {
            if (action.command_id != kRenderSetCommand)
            {
                continue;
            }
            for (const TriggerCommandParameterRecord& parameter : action.command_parameters)
            {
                // AddRenderReference compares UTF-8 keys, while trigger keys are wide. Parameters
                // that are not text, or whose key cannot be converted, are skipped.
                std::string key;
                if (static_cast<std::uint32_t>(parameter.value.kind) == kTriggerParameterText &&
                    Text::TryWideToUtf8(parameter.parameter_key, key))
                {
                    references.AddRenderReference(key, parameter.value.textValue);
                }
            }
        }
    }
    // Output profiles are the third origin of render profile ids, after shortcuts and triggers.
    for (const OutputProfileRecord& profile : package.output_profiles)
    {
        AddIdIfPresent(references.renderProfiles, profile.render_profile_id);
    }
    // Render profiles are chosen by reference alone, so one that no output, shortcut or trigger of
    // this collection names stays behind.
    CopyRows(working.render_profiles, package.render_profiles,
             [&](const RenderProfileRecord& profile) { return Contains(references.renderProfiles, profile.id); });

    for (const LayoutRecord& layout : package.layouts)
    {
        references.AddPresetIds(layout);
    }
    // Runs over the profiles just copied, so a preset used only by a packaged render profile is
    // found too.
    for (const RenderProfileRecord& profile : package.render_profiles)
    {
        references.AddPresetIds(profile);
    }
    for (const OutputProfileRecord& profile : package.output_profiles)
    {
        // The preset ids of an output profile are requested only in direct settings mode. In other
        // modes they are not followed, even if they are filled in.
        if (profile.render_settings_mode == kOutputRenderDirectSettings)
        {
            references.AddPresetIds(profile);
        }
    }
    // Comes after the commands, layouts, render profiles and outputs have put in their requests. A
    // request added later would not be copied.
    CopyCustomPresets(working, references, package);

    for (const OutputProfileRecord& profile : package.output_profiles)
    {
        for (const AudioTrackRouteRecord& track : profile.audio_tracks)
        {
            // `assignment_id` is treated as a source id only when the track is assigned to an
            // input.
            if (track.assignment_kind == kAudioTrackAssignmentInput)
            {
                references.AddSource(track.assignment_id);
            }
        }
    }

    for (const ShortcutBindingRecord& binding : working.shortcut_bindings)
    {
        if (binding.collectionId == collectionId)
        {
            package.shortcut_bindings.push_back(binding);
            // Looks at bindings of any command, unlike the earlier search, which followed only the
            // render command for profiles and presets.
            AddShortcutSources(working, binding, collectionId, references);
        }
    }
    CopyCollectionRows(working.triggers, package.triggers, collectionId);
    for (const TriggerRecord& trigger : package.triggers)
    {
        AddTriggerSources(working, trigger, collectionId, references);
    }
    // The last step that is given the source list to work on. It uses the scenes and sources
    // gathered so far, so it must follow the shortcut and trigger steps.
    AppendFilterSourceDependencies(working, references.scenes, references.sources);

    // From here on the list is only read. The steps below filter by it, and a source added later
    // would lack its definition or its dependent rows.
    const std::vector<std::wstring>& sources = references.sources;
    // Walks the definitions and not the id list. The package thus keeps storage order, holds a
    // source once even if its id is listed twice, and ignores ids without a definition.
    for (const SourceDefinitionRecord& source : working.source_definitions)
    {
        if (Contains(sources, source.id))
        {
            package.source_definitions.push_back(source);
            // Applied to the copy that was just appended, so the live source keeps its settings.
            RemoveNonPersistentSourceSettings(package.source_definitions.back());
        }
    }

    CopyRows(working.dynamic_content_items, package.dynamic_content_items,
             [&](const DynamicContentItemRecord& item) { return Contains(sources, item.source_id); });
    // The `source_id` of a group may name a scene as well as a source, so both lists are searched.
    CopyRows(working.dynamic_content_groups, package.dynamic_content_groups,
             [&](const DynamicContentGroupRecord& group)
             { return Contains(sources, group.source_id) || Contains(references.scenes, group.source_id); });
    CopyRows(working.dynamic_media_templates, package.dynamic_media_templates,
             [&](const DynamicMediaTemplateRecord& instance) { return Contains(sources, instance.source_id); });
    // Field values and content states join an item with a template instance. Both ends must belong
    // to packaged sources; if only one does, the row would point at something absent from the
    // package. The rows are looked up in the working snapshot to find their sources.
    const auto pairOfPackagedSources = [&](const auto& row)
    {
        return RowOfPackagedSource(FindDynamicContentItem(working, row.content_item_id), sources) &&
               RowOfPackagedSource(FindDynamicMediaTemplate(working, row.template_instance_id), sources);
    };
    CopyRows(working.dynamic_media_template_field_values, package.dynamic_media_template_field_values,
             pairOfPackagedSources);
    CopyRows(working.dynamic_media_template_content_states, package.dynamic_media_template_content_states,
             pairOfPackagedSources);

    CopyCollectionRows(working.scene_groups, package.scene_groups, collectionId);
    // A state joins a layout and a scene item, and is kept only if both are packaged. A state for
    // a packaged item in another collection's layout is dropped.
    CopyRows(working.scene_item_layout_states, package.scene_item_layout_states,
             [&](const SceneItemLayoutStateRecord& state) {
                 return Contains(references.layouts, state.layout_id) &&
                        Contains(references.sceneItems, state.scene_item_id);
             });
    CopyRows(working.dynamic_media_template_layout_states, package.dynamic_media_template_layout_states,
             [&](const DynamicMediaTemplateLayoutStateRecord& state)
             { return Contains(references.layouts, state.layout_id) && Contains(sources, state.source_id); });

    CopyCollectionRows(working.multiviews, package.multiviews, collectionId);
    CopyCollectionRows(working.overlay_channels, package.overlay_channels, collectionId);
    CopyCollectionRows(working.underlay_channels, package.underlay_channels, collectionId);
    // The channel is looked up in `package`, not in the workspace, so the channels must be copied
    // first. A layer whose channel is not packaged is dropped, even if its collection id matches.
    CopyRows(working.overlay_channel_layers, package.overlay_channel_layers,
             [&](const OverlayChannelLayerRecord& layer) {
                 return layer.collection_id == collectionId &&
                        FindOverlayChannelById(package, layer.channel_entity_id) != nullptr;
             });
    CopyRows(working.underlay_channel_layers, package.underlay_channel_layers,
             [&](const UnderlayChannelLayerRecord& layer)
             {
                 return layer.collection_id == collectionId &&
                        FindUnderlayChannelById(package, layer.channel_entity_id) != nullptr;
             });
    CopyCollectionRows(working.auto_switchers, package.auto_switchers, collectionId);

    // Both tests are needed: the row must belong to this collection and its scene must be in the
    // package. Shared by the overlay and underlay tables that link to a scene.
    const auto ofPackagedScene = [&](const auto& row)
    { return row.collection_id == collectionId && Contains(references.scenes, row.scene_id); };
    CopyRows(working.overlay_panel_scenes, package.overlay_panel_scenes, ofPackagedScene);
    CopyRows(working.overlay_excluded_scenes, package.overlay_excluded_scenes, ofPackagedScene);
    CopyRows(working.overlay_scene_channel_assignments, package.overlay_scene_channel_assignments, ofPackagedScene);
    CopyRows(working.underlay_panel_scenes, package.underlay_panel_scenes, ofPackagedScene);
    CopyRows(working.underlay_excluded_scenes, package.underlay_excluded_scenes, ofPackagedScene);
    CopyRows(working.underlay_scene_channel_assignments, package.underlay_scene_channel_assignments, ofPackagedScene);
    CopyCollectionRows(working.overlay_panel_settings, package.overlay_panel_settings, collectionId);
    CopyCollectionRows(working.underlay_panel_settings, package.underlay_panel_settings, collectionId);

    CopyRows(working.filter_nodes, package.filter_nodes,
             [&](const FilterNodeRecord& node)
             {
                 // What `owner_id` means depends on the owner kind, which selects the list to
                 // search. Nodes of a kind not named here are left out, so a new owner kind needs
                 // a case to be exported.
                 switch (node.owner_kind)
                 {
                 case FilterNodeOwnerKinds::Source:
                 case FilterNodeOwnerKinds::AudioInput:
                     return Contains(sources, node.owner_id);
                 case FilterNodeOwnerKinds::SceneItem:
                 case FilterNodeOwnerKinds::SceneItemAsSource:
                     return Contains(references.sceneItems, node.owner_id);
                 case FilterNodeOwnerKinds::Scene:
                     return Contains(references.scenes, node.owner_id);
                 default:
                     return false;
                 }
             });
    CopyCollectionRows(working.draw_tool_presets, package.draw_tool_presets, collectionId);

    // The tabs as every reader of the workspace sees them, including the ones that
    // reconciliation adds.
    DomainSnapshot reconciled = working;
    // Works on a full copy, because reconciliation may add tabs and an export must not change the
    // workspace.
    ReconcileSceneTabs(reconciled);
    std::vector<std::wstring> tabs;
    for (const SceneTabRecord& tab : reconciled.scene_tabs)
    {
        if (tab.collection_id == collectionId)
        {
            package.scene_tabs.push_back(tab);
            // Collected for the membership filter below, which keeps a row only if both its tab
            // and its scene are packaged.
            tabs.push_back(tab.id);
        }
    }
    CopyRows(reconciled.scene_tab_memberships, package.scene_tab_memberships,
             [&](const SceneTabMembershipRecord& membership)
             { return Contains(tabs, membership.tab_id) && Contains(references.scenes, membership.scene_id); });
    CopyCollectionRows(reconciled.scene_tab_settings, package.scene_tab_settings, collectionId);
    // The verdict on the finished tabs is the result of the whole build, so a package can still be
    // refused after all rows are copied.
    return ValidateSceneTabs(package);
}

// Takes the state lock and validates the workspace before building, so a package is not made from
// an invalid state. The lock is held until the copy is complete.
CoreResult WorkspaceSession::BuildCollectionPackageSnapshot(std::wstring_view collectionId,
                                                            DomainSnapshot& package) const
{
    const StateLock lock(*this);
    if (CoreResult valid = ValidateState(); valid.Failed())
    {
        return valid;
    }
    return BuildCollectionPackageSnapshotLocked(collectionId, package);
}

// The snapshot is built into a local object and the lock is released when that call returns. The
// file is then written from the private copy, without holding up other users of the workspace.
CoreResult WorkspaceSession::ExportCollectionPackage(std::wstring_view collectionId,
                                                     const std::filesystem::path& path) const
{
    DomainSnapshot package;
    if (CoreResult built = BuildCollectionPackageSnapshot(collectionId, package); built.Failed())
    {
        return built;
    }
    return DomainArchive::SaveCollectionPackage(package, path);
}

} // namespace Orvex::Native::Core
