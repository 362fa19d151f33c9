// The later phases of a package import: render and output profiles, switchers, triggers,
// panel rows, filters, drawing tool presets, scene tabs and shortcuts.
#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/shortcuts/ShortcutRules.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/filters/FilterCatalog.h"
#include "runtime/core/scenes/SceneTabs.h"
#include "runtime/core/workspace/CollectionPackageImport.h"
#include "runtime/core/workspace/LayoutPresetCatalogForState.h"
#include "runtime/core/workspace/WorkspaceText.h"
#include "runtime/core/workspace/rules/AutoSwitcherRules.h"
#include "runtime/core/workspace/rules/FilterParameterDefaults.h"
#include "runtime/core/workspace/rules/OutputProfileNormalization.h"
#include "runtime/core/workspace/rules/OutputProfileRules.h"
#include "runtime/core/workspace/rules/TriggerReferences.h"
#include "runtime/core/workspace/rules/UniqueNames.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

// ImportTriggers compares each action's command with this id to decide whether the action's
// parameters get the second pass for render profile and preset ids.
constexpr wchar_t kRenderSetCommand[] = L"output.profile.render.set";

// Turns an empty result of newId into an InternalError. Callers test the fresh id before they
// stage the record, so no record is staged under an empty id.
CoreResult NoId(const wchar_t* message)
{
    return CoreFailure(CoreErrorCode::InternalError, message, {}, 0);
}

// Refusal with a localized text for a reference that cannot be resolved or a render mode that is
// not handled. The detail carries the offending id, so the caller can tell which record stopped
// the import.
CoreResult Refused(const wchar_t* key, std::wstring detail)
{
    return Localization::Failure(CoreErrorCode::InvalidState, key, std::move(detail));
}

// The package's render profiles that its outputs render with (mode 1): built-in ones
// stand for the default profile, the others come as custom copies.
CoreResult ImportRenderProfiles(PackageImport& import)
{
    for (const RenderProfileRecord& profile : import.package.render_profiles)
    {
        // Only outputs in saved-profile mode make a render profile worth importing. An output in
        // another mode may still hold a profile id, but MapOutputRenderSettings replaces or clears
        // it, so a copy made for it would have no user.
        const bool used = AnyRow(import.package.output_profiles,
                                 [&](const OutputProfileRecord& output) {
                                     return output.render_settings_mode == kOutputRenderSavedProfile &&
                                            output.render_profile_id == profile.id;
                                 });
        if (!used)
        {
            continue;
        }
        if (profile.is_built_in || profile.id == kDefaultRenderProfileId)
        {
            // Every workspace seeds the same built-in profiles: one the workspace has is
            // the same profile. An output must not keep the default marker in this mode,
            // which the whole-workspace check refuses.
            const bool shared = profile.id != kDefaultRenderProfileId && RenderProfileExists(import.live, profile.id);
            import.maps.renderProfiles.emplace_back(profile.id, shared ? profile.id : kDefaultRenderProfileId);
            continue;
        }
        RenderProfileRecord copy = profile;
        copy.id = import.newId(L"render");
        if (copy.id.empty())
        {
            return NoId(L"Core domain could not generate an imported render profile id.");
        }
        // import.names also receives the copy below, so a second package profile with the same
        // name is compared with this one as well as with the live profiles.
        copy.name = BuildUniqueRenderProfileName(import.names, profile.name, L" Imported");
        for (std::wstring* preset : {&copy.video_preset_id, &copy.audio_preset_id, &copy.codec_profile_id,
                                     &copy.video_color_profile_id, &copy.resize_policy_id})
        {
            // Presets copied earlier in the import get their new ids. A preset id without a
            // mapping stays as the package had it and is not checked here.
            MapOrKeep(import.maps.presets, *preset);
        }
        // The workspace's own default stays the default, whatever the package said. Built-in
        // profiles have already left the loop above, so the second flag only states what holds for
        // a custom copy.
        copy.is_default = false;
        copy.is_built_in = false;
        import.maps.renderProfiles.emplace_back(profile.id, copy.id);
        import.names.render_profiles.push_back(copy);
        import.staged.render_profiles.push_back(std::move(copy));
    }
    return CoreOk();
}

// Makes the render fields of an output copy fit its mode, so that leftovers of another mode do not
// travel along. It reads maps.renderProfiles and maps.presets, which must be filled before. The
// package record is passed only to name it in a refusal, because the copy already carries a fresh
// id.
CoreResult MapOutputRenderSettings(PackageImport& import, const OutputProfileRecord& original,
                                   OutputProfileRecord& profile)
{
    switch (profile.render_settings_mode)
    {
    case kOutputRenderActiveLayout:
        // In this mode the output has no render settings of its own, so the profile id goes to the
        // default marker and the custom preset ids are cleared.
        profile.render_profile_id = kDefaultRenderProfileId;
        ClearOutputCustomRenderPresetIds(profile);
        return CoreOk();
    case kOutputRenderSavedProfile:
        // A mapping made by ImportRenderProfiles comes first. Without one, the id is accepted only
        // if the live workspace already has a profile with it; otherwise the import stops, as the
        // output would point at nothing.
        if (std::wstring mapped = MapDuplicatedId(import.maps.renderProfiles, profile.render_profile_id);
            !mapped.empty())
        {
            profile.render_profile_id = std::move(mapped);
        }
        else if (!RenderProfileExists(import.live, profile.render_profile_id))
        {
            return Refused(L"native.3e935ee6d1f44e23", profile.render_profile_id);
        }
        ClearOutputCustomRenderPresetIds(profile);
        return CoreOk();
    case kOutputRenderDirectSettings:
    {
        // Direct settings name their presets one by one, so a saved profile id has no meaning here
        // and is dropped.
        profile.render_profile_id.clear();
        // The position in this array is the bit number tested in profile.sections: 0 video, 1
        // audio, 2 codec, 3 colour, 4 resize. Reordering the rows would test the wrong bit for
        // each preset.
        const std::array<std::pair<LayoutPresetOptionKind, std::wstring*>, 5> presets = {{
            {LayoutPresetOptionKind::VideoPreset, &profile.video_preset_id},
            {LayoutPresetOptionKind::AudioPreset, &profile.audio_preset_id},
            {LayoutPresetOptionKind::CodecProfile, &profile.codec_profile_id},
            {LayoutPresetOptionKind::VideoColorProfile, &profile.video_color_profile_id},
            {LayoutPresetOptionKind::ResizePolicy, &profile.resize_policy_id},
        }};
        // The catalog is built at most once per output, and only when a preset has no mapping. An
        // output whose presets were all copied with the package never pays for it.
        std::optional<std::vector<LayoutPresetOptionRecord>> catalog;
        for (std::size_t bit = 0; bit < presets.size(); ++bit)
        {
            const auto& [kind, id] = presets[bit];
            // A set bit leaves that preset id as it is, neither mapped nor checked. With sections
            // equal to 5 (binary 00101), video and codec are passed over, while audio, colour and
            // resize must resolve.
            if ((profile.sections & (1U << bit)) != 0)
            {
                continue;
            }
            if (std::wstring mapped = MapDuplicatedId(import.maps.presets, *id); !mapped.empty())
            {
                *id = std::move(mapped);
                continue;
            }
            if (!catalog)
            {
                catalog = BuildLayoutPresetCatalogForState(import.live);
            }
            // An unmapped id may still name a preset the workspace offers. The lookup goes by kind
            // as well as id, so an audio preset id in the video field is not accepted on the
            // strength of its id alone.
            if (FindLayoutPresetOption(*catalog, kind, *id) == nullptr)
            {
                return Refused(L"native.dba8eb1013181cb8", *id);
            }
        }
        return CoreOk();
    }
    default:
        // An unknown mode is refused instead of being treated as one of the known ones, since it
        // is unclear which render fields would count.
        return Refused(L"native.860652ae081c98da", original.id);
    }
}

// Copies the outputs of the package collection and then rewrites the destination lists of the
// staged layouts. It needs the scene, source, multiview, preset and render profile maps of the
// steps before it, and fills maps.outputProfiles for the layouts, triggers and shortcuts.
CoreResult ImportOutputProfiles(PackageImport& import)
{
    for (const OutputProfileRecord& profile : import.package.output_profiles)
    {
        if (profile.collection_id != import.packageCollectionId)
        {
            continue;
        }
        // The whole record is copied first, so a field that is not touched below arrives exactly
        // as the package had it.
        OutputProfileRecord copy = profile;
        copy.id = import.newId(L"outp");
        if (copy.id.empty())
        {
            return NoId(L"Core domain could not generate an imported collection output-profile id.");
        }
        copy.collection_id = import.CollectionId();
        import.maps.outputProfiles.emplace_back(profile.id, copy.id);
        // The name is made unique against import.names, which grows with each copy. Two package
        // outputs with the same name therefore do not have to rely on the live workspace alone to
        // be told apart.
        copy.name = BuildUniqueOutputProfileName(import.names, import.CollectionId(), copy.kind, profile.name,
                                                 L" Imported", L"");
        // The feed target is an id of a different kind for each feed, so the feed kind picks the
        // map. A scene, source or multiview that was not imported leaves the target empty, because
        // the package id means nothing in the new collection.
        switch (static_cast<OutputFeedKind>(copy.feed_kind))
        {
        case OutputFeedKind::Scene:
            copy.feed_target_id = MapDuplicatedId(import.maps.scenes, copy.feed_target_id);
            break;
        case OutputFeedKind::Source:
            copy.feed_target_id = MapDuplicatedId(import.maps.sources, copy.feed_target_id);
            break;
        case OutputFeedKind::Multiview:
            copy.feed_target_id = MapDuplicatedId(import.maps.multiviews, copy.feed_target_id);
            break;
        case OutputFeedKind::Program:
        case OutputFeedKind::Preview:
        case OutputFeedKind::ReplayChannelA:
        case OutputFeedKind::ReplayChannelB:
            // These feeds are fully named by their kind, so a target id left over from an earlier
            // choice is cleared.
            copy.feed_target_id.clear();
            break;
        default:
            break;
        }
        for (AudioTrackRouteRecord& track : copy.audio_tracks)
        {
            // Only input tracks carry a source id in assignment_id; the other kinds are left
            // untouched.
            if (track.assignment_kind != kAudioTrackAssignmentInput)
            {
                continue;
            }
            if (std::wstring mapped = MapDuplicatedId(import.maps.sources, track.assignment_id); !mapped.empty())
            {
                track.assignment_id = std::move(mapped);
                // The source may have been imported under another name, so the shown name is taken
                // from the staged copy. If the staged source is not found or its name is blank,
                // the track keeps the package's text.
                const auto source = std::find_if(
                    import.staged.source_definitions.begin(), import.staged.source_definitions.end(),
                    [&](const SourceDefinitionRecord& staged) { return staged.id == track.assignment_id; });
                if (source != import.staged.source_definitions.end() && !IsBlank(source->name))
                {
                    track.assignment_display_name = TrimWhitespace(source->name);
                }
            }
            else if (!AnyRow(import.live.source_definitions,
                             [&](const SourceDefinitionRecord& live) { return live.id == track.assignment_id; }))
            {
                // A source that was neither imported nor present in the live workspace would leave
                // the track without input, so the whole import stops here and reports the source
                // id.
                return Refused(L"native.eec32ac52de1274c", track.assignment_id);
            }
        }
        if (copy.kind == static_cast<std::int32_t>(OutputProfileKind::Recording))
        {
            // A recording always leaves this block with a folder when the default path is not
            // empty: the package's folder is normalized first, and the default is used only if
            // nothing remains of it.
            copy.output_folder = NormalizeFolderPath(copy.output_folder);
            if (copy.output_folder.empty())
            {
                copy.output_folder = DefaultRecordingOutputFolderPath();
            }
            copy.recording_format = NormalizeRecordingFormat(copy.recording_format);
            copy.iso_output_mode = NormalizeRecordingIsoOutputMode(copy.iso_output_mode);
            copy.custom_muxer_settings = TrimWhitespace(copy.custom_muxer_settings);
        }
        // Runs after the new id is set but before the copy is staged, so an output with unresolved
        // render settings never reaches the staged records.
        if (CoreResult mapped = MapOutputRenderSettings(import, profile, copy); mapped.Failed())
        {
            return mapped;
        }
        if (copy.kind == static_cast<std::int32_t>(OutputProfileKind::Broadcast) &&
            !copy.broadcast_backup_recording_enabled)
        {
            // A broadcast keeps its marking flags only together with backup recording. If the
            // package has marking on and backup recording off, both flags arrive off.
            copy.manual_marking_enabled = false;
            copy.auto_marking_enabled = false;
        }
        // A secret never travels in a package: an id that names no secret of this
        // workspace would dangle, so the profile asks for its credential again.
        if (!copy.secret_id.empty() && !(import.secretRowExists && import.secretRowExists(copy.secret_id)))
        {
            // Reached also when no secretRowExists callback was given, since the id then cannot be
            // confirmed.
            copy.secret_id.clear();
        }
        import.names.output_profiles.push_back(copy);
        import.staged.output_profiles.push_back(std::move(copy));
    }
    // Done after the loop over the outputs, because a layout may list any of them and the map is
    // complete only now. The order of the list is kept, and ids without an imported output are
    // dropped: A, X, B with X unknown becomes new A, new B.
    for (LayoutRecord& layout : import.staged.layouts)
    {
        std::vector<std::wstring> destinations;
        for (const std::wstring& id : layout.destination_profile_ids)
        {
            if (std::wstring mapped = MapDuplicatedId(import.maps.outputProfiles, id); !mapped.empty())
            {
                destinations.push_back(std::move(mapped));
            }
        }
        layout.destination_profile_ids = std::move(destinations);
    }
    return CoreOk();
}

// "<name> Imported <n>" from 1 while the name is taken.
template <typename Taken> std::wstring NumberedImportedName(const std::wstring& name, Taken taken)
{
    // The plain name is tried first, so a free name gets no suffix. Each candidate is built from
    // the original name, so suffixes do not pile up: with "News" and "News Imported 1" taken, the
    // result is "News Imported 2".
    std::wstring candidate = name;
    for (int number = 1; taken(candidate); ++number)
    {
        candidate = name + L" Imported " + std::to_wstring(number);
    }
    return candidate;
}

// Copies the auto switchers of the package collection with their items. Scenes must be imported
// before, and triggers must follow, as their actions and parameters look up the two maps filled
// here.
CoreResult ImportAutoSwitchers(PackageImport& import)
{
    for (const AutoSwitcherRecord& switcher : import.package.auto_switchers)
    {
        if (switcher.collection_id != import.packageCollectionId)
        {
            continue;
        }
        AutoSwitcherRecord copy = switcher;
        copy.id = import.newId(L"asw");
        if (copy.id.empty())
        {
            return NoId(L"Core domain could not generate an imported collection auto-switcher id.");
        }
        copy.collection_id = import.CollectionId();
        copy.name = NumberedImportedName(
            switcher.name,
            [&](const std::wstring& candidate)
            {
                // The live workspace is asked for the target collection only. The staged switchers
                // need no such filter, because each of them already belongs to the target
                // collection.
                return AutoSwitcherNameExists(import.live, import.CollectionId(), candidate, L"") ||
                       AnyRow(import.staged.auto_switchers, [&](const AutoSwitcherRecord& staged)
                              { return EqualIgnoreCase(staged.name, candidate); });
            });
        import.maps.autoSwitchers.emplace_back(switcher.id, copy.id);
        for (AutoSwitcherItemRecord& item : copy.items)
        {
            // The package id is kept aside before the item gets its new one, since the map needs
            // both.
            const std::wstring packageId = item.id;
            item.id = import.newId(L"aswi");
            if (item.id.empty())
            {
                return NoId(L"Core domain could not generate an imported collection auto-switcher item id.");
            }
            import.maps.autoSwitcherItems.emplace_back(packageId, item.id);
            item.auto_switcher_id = copy.id;
            item.scene_id = MapDuplicatedId(import.maps.scenes, item.scene_id);
        }
        // An item without an imported scene has nothing to switch to and is removed. This waits
        // until the loop has ended, so the items are not erased while they are being walked.
        std::erase_if(copy.items, [](const AutoSwitcherItemRecord& item) { return item.scene_id.empty(); });
        import.staged.auto_switchers.push_back(std::move(copy));
    }
    return CoreOk();
}

// Exact comparison, so a key that differs only in letter case does not match.
template <std::size_t N> bool IsOneOf(std::wstring_view key, const std::array<std::wstring_view, N>& keys) noexcept
{
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Command parameters are loosely typed, so the key alone tells what kind of id the text holds and
// which map applies. Keys that match no branch keep their value. Most branches use MapOrKeep,
// while asset sources and dynamic source groups are cleared when they have no mapping.
void ImportCommandParameter(const PackageImport& import, TriggerCommandParameterRecord& parameter)
{
    const auto kind = static_cast<std::uint32_t>(parameter.value.kind);
    // The one list-valued parameter handled here. It must be tested before the check for plain
    // text below, which would otherwise leave the list with package ids.
    if (parameter.parameter_key == L"referencedSceneIds" && kind == kTriggerParameterTextList)
    {
        RemapReferencedSceneIds(parameter, import.maps.scenes);
        return;
    }
    if (kind != kTriggerParameterText)
    {
        return;
    }
    const std::wstring_view key = parameter.parameter_key;
    std::wstring& value = parameter.value.textValue;
    // Some of these keys, such as sceneNameOrId, may hold a name instead of an id. A name normally
    // has no entry in the map, and MapOrKeep then leaves it as written.
    static constexpr std::array<std::wstring_view, 7> kSceneKeys = {
        L"sceneId", L"sceneNameOrId", L"scene", L"targetSceneId", L"beforeSceneId", L"fromSceneId", L"toSceneId"};
    static constexpr std::array<std::wstring_view, 2> kItemKeys = {L"sceneItemId", L"targetSceneItemId"};
    static constexpr std::array<std::wstring_view, 3> kSourceKeys = {L"sourceId", L"inputId",
                                                                     L"targetSourceDefinitionId"};
    static constexpr std::array<std::wstring_view, 2> kSwitcherKeys = {L"autoSwitcherId", L"switcherId"};
    static constexpr std::array<std::wstring_view, 2> kSwitcherItemKeys = {L"autoSwitcherItemId", L"firstItemId"};
    static constexpr std::array<std::wstring_view, 3> kTransitionKeys = {L"transitionId", L"contentTransitionId",
                                                                         L"spotlightTransitionId"};
    static constexpr std::array<std::wstring_view, 2> kLayoutKeys = {L"layoutId", L"feedLayoutId"};
    static constexpr std::array<std::wstring_view, 2> kOutputKeys = {L"outputProfileId", L"profileId"};
    const PackageImportMaps& maps = import.maps;
    if (IsOneOf(key, kSceneKeys))
    {
        MapOrKeep(maps.scenes, value);
    }
    else if (key == L"ruleId")
    {
        MapOrKeep(maps.boardRules, value);
    }
    else if (IsOneOf(key, kItemKeys))
    {
        MapOrKeep(maps.sceneItems, value);
    }
    else if (IsOneOf(key, kSourceKeys))
    {
        MapOrKeep(maps.sources, value);
    }
    else if (ConfiguredAssetDonorType(key))
    {
        // Assigned directly and not through MapOrKeep, so a source that was not imported leaves
        // the value empty instead of a package id.
        value = MapDuplicatedId(maps.sources, value);
    }
    else if (key == L"dynamicSourceGroupId")
    {
        // Cleared in the same way when the group has no imported counterpart.
        value = MapDuplicatedId(maps.dynamicSourceGroups, value);
    }
    else if (IsOneOf(key, kSwitcherKeys))
    {
        MapOrKeep(maps.autoSwitchers, value);
    }
    else if (IsOneOf(key, kSwitcherItemKeys))
    {
        MapOrKeep(maps.autoSwitcherItems, value);
    }
    else if (IsOneOf(key, kTransitionKeys))
    {
        MapOrKeep(maps.transitions, value);
    }
    else if (IsOneOf(key, kLayoutKeys))
    {
        MapOrKeep(maps.layouts, value);
    }
    else if (IsOneOf(key, kOutputKeys))
    {
        MapOrKeep(maps.outputProfiles, value);
    }
    else if (key == L"multiviewId")
    {
        MapOrKeep(maps.multiviews, value);
    }
    else if (key == L"sceneGroupId")
    {
        MapOrKeep(maps.sceneGroups, value);
    }
}

// Copies the triggers of the package collection and points scopes, action targets and parameters
// at the new records. It comes after outputs and auto switchers because it reads their maps.
// Targets on scene tabs and drawing tool presets wait for ImportPackageTabsAndShortcuts, when
// those maps exist.
CoreResult ImportTriggers(PackageImport& import)
{
    for (const TriggerRecord& trigger : import.package.triggers)
    {
        if (trigger.collection_id != import.packageCollectionId)
        {
            continue;
        }
        TriggerRecord copy = trigger;
        copy.id = import.newId(L"trg");
        if (copy.id.empty())
        {
            return NoId(L"Core domain could not generate an imported collection trigger id.");
        }
        copy.collection_id = import.CollectionId();
        // Direct lookups, so a scope that was not imported becomes empty. An empty scope id stays
        // empty unless the map holds an entry for it.
        copy.scope_scene_id = MapDuplicatedId(import.maps.scenes, copy.scope_scene_id);
        copy.scope_source_definition_id = MapDuplicatedId(import.maps.sources, copy.scope_source_definition_id);
        // scope_id holds a scene id or a scene item id depending on scope_kind, so the kind must
        // choose the map. For every other kind it stays as the package had it.
        if (copy.scope_kind == static_cast<std::int32_t>(TriggerScopeKind::Scene))
        {
            copy.scope_id = MapDuplicatedId(import.maps.scenes, copy.scope_id);
        }
        else if (copy.scope_kind == static_cast<std::int32_t>(TriggerScopeKind::SourceCard))
        {
            copy.scope_id = MapDuplicatedId(import.maps.sceneItems, copy.scope_id);
        }
        for (TriggerActionRecord& action : copy.actions)
        {
            action.id = import.newId(L"trga");
            if (action.id.empty())
            {
                return NoId(L"Core domain could not generate an imported collection trigger-action id.");
            }
            action.trigger_id = copy.id;
            // Targets use the same rule as the scopes: a missing mapping empties the field.
            // Parameters, in contrast, mostly keep an unmapped value, because it may be a name or
            // an id the workspace already knows.
            action.target_scene_id = MapDuplicatedId(import.maps.scenes, action.target_scene_id);
            action.target_scene_item_id = MapDuplicatedId(import.maps.sceneItems, action.target_scene_item_id);
            action.target_source_definition_id =
                MapDuplicatedId(import.maps.sources, action.target_source_definition_id);
            action.target_auto_switcher_id = MapDuplicatedId(import.maps.autoSwitchers, action.target_auto_switcher_id);
            for (TriggerCommandParameterRecord& parameter : action.command_parameters)
            {
                ImportCommandParameter(import, parameter);
            }
        }
        // A second pass for the render command only. Its render profile and preset keys are not in
        // the lists of ImportCommandParameter, so they are mapped here, where the command makes
        // their meaning certain.
        for (TriggerActionRecord& action : copy.actions)
        {
            if (action.command_id != kRenderSetCommand)
            {
                continue;
            }
            for (TriggerCommandParameterRecord& parameter : action.command_parameters)
            {
                if (static_cast<std::uint32_t>(parameter.value.kind) != kTriggerParameterText)
                {
                    continue;
                }
                std::string key;
                if (parameter.parameter_key == L"renderProfileId")
                {
                    MapOrKeep(import.maps.renderProfiles, parameter.value.textValue);
                }
                else if (Text::TryWideToUtf8(parameter.parameter_key, key) && LayoutPresetReferenceKind(key))
                {
                    // The key is converted to UTF-8 because LayoutPresetReferenceKind takes it in
                    // that form. A key that cannot be converted is passed over and its value
                    // stays.
                    MapOrKeep(import.maps.presets, parameter.value.textValue);
                }
            }
        }
        import.maps.triggers.emplace_back(trigger.id, copy.id);
        import.staged.triggers.push_back(std::move(copy));
    }
    return CoreOk();
}

// The collection of a panel row: the new collection for the package collection's rows,
// none (and the row is dropped) for any other.
std::wstring PanelRowCollection(const PackageImport& import, const std::wstring& collectionId)
{
    return collectionId == import.packageCollectionId ? import.CollectionId() : std::wstring();
}

// Shared by the overlay and underlay panels, which differ only in their row lists and in the
// message for a missing transition. Rows are appended in package order.
CoreResult ImportPanelScenes(PackageImport& import, const std::vector<SceneChannelPanelSceneRecord>& rows,
                             std::vector<SceneChannelPanelSceneRecord>& staged, const wchar_t* missingTransition)
{
    for (const SceneChannelPanelSceneRecord& row : rows)
    {
        SceneChannelPanelSceneRecord copy = row;
        copy.collection_id = PanelRowCollection(import, row.collection_id);
        copy.scene_id = MapDuplicatedId(import.maps.scenes, row.scene_id);
        copy.in_transition_id = MapDuplicatedId(import.maps.transitions, row.in_transition_id);
        copy.out_transition_id = MapDuplicatedId(import.maps.transitions, row.out_transition_id);
        // An empty transition id means none and is fine. One that was set but has no mapping is an
        // error, so the row is not imported with its transition silently lost. The check comes
        // before the row filter below, so it applies to rows that would be dropped too.
        if ((!row.in_transition_id.empty() && copy.in_transition_id.empty()) ||
            (!row.out_transition_id.empty() && copy.out_transition_id.empty()))
        {
            return CoreFailure(CoreErrorCode::InvalidData, missingTransition, row.scene_id, 0);
        }
        // Both ids must have been resolved: an empty collection marks a row of another collection,
        // an empty scene one that was not imported.
        if (!copy.collection_id.empty() && !copy.scene_id.empty())
        {
            staged.push_back(std::move(copy));
        }
    }
    return CoreOk();
}

// Unlike the panel scenes, nothing here can fail the import. A row is dropped when its collection
// or its scene_id does not resolve; item_scene_id is mapped but does not decide.
void ImportExcludedScenes(PackageImport& import, const std::vector<SceneChannelExcludedSceneRecord>& rows,
                          std::vector<SceneChannelExcludedSceneRecord>& staged)
{
    for (const SceneChannelExcludedSceneRecord& row : rows)
    {
        SceneChannelExcludedSceneRecord copy = row;
        copy.collection_id = PanelRowCollection(import, row.collection_id);
        copy.scene_id = MapDuplicatedId(import.maps.scenes, row.scene_id);
        copy.item_scene_id = MapDuplicatedId(import.maps.scenes, row.item_scene_id);
        if (!copy.collection_id.empty() && !copy.scene_id.empty())
        {
            staged.push_back(std::move(copy));
        }
    }
}

void ImportChannelAssignments(PackageImport& import, const std::vector<SceneChannelAssignmentRecord>& rows,
                              std::vector<SceneChannelAssignmentRecord>& staged, bool overlay)
{
    for (const SceneChannelAssignmentRecord& row : rows)
    {
        SceneChannelAssignmentRecord copy = row;
        copy.collection_id = PanelRowCollection(import, row.collection_id);
        copy.scene_id = MapDuplicatedId(import.maps.scenes, row.scene_id);
        // The package's own flag is overwritten: imported overlay assignments start active and
        // underlay ones inactive.
        copy.is_active = overlay;
        if (!copy.collection_id.empty() && !copy.scene_id.empty())
        {
            staged.push_back(std::move(copy));
        }
    }
}

void ImportPanelSettings(PackageImport& import, const std::vector<SceneChannelPanelSettingsRecord>& rows,
                         std::vector<SceneChannelPanelSettingsRecord>& staged)
{
    // Remembers the size so the end can tell whether this call added a row, whatever the vector
    // held before.
    const std::size_t before = staged.size();
    for (const SceneChannelPanelSettingsRecord& row : rows)
    {
        if (row.collection_id == import.packageCollectionId)
        {
            SceneChannelPanelSettingsRecord copy = row;
            copy.collection_id = import.CollectionId();
            staged.push_back(std::move(copy));
        }
    }
    // A new collection must have a settings row, so one is made with both multiview options on
    // when the package brought none. An existing collection gets no such row, as this would add
    // defaults beside whatever it already has.
    if (!import.intoExistingCollection && staged.size() == before)
    {
        SceneChannelPanelSettingsRecord settings;
        settings.collection_id = import.CollectionId();
        settings.also_add_source_to_multiview = true;
        settings.confirm_add_source_to_multiview = true;
        staged.push_back(std::move(settings));
    }
}

// Runs each row kind for overlay and then underlay. Only the panel scenes can fail, through their
// transitions; they go first, so a failure stops before the other panel rows are staged.
CoreResult ImportPanels(PackageImport& import)
{
    if (CoreResult result =
            ImportPanelScenes(import, import.package.overlay_panel_scenes, import.staged.overlay_panel_scenes,
                              L"Core collection package overlay item references a missing saved transition.");
        result.Failed())
    {
        return result;
    }
    if (CoreResult result =
            ImportPanelScenes(import, import.package.underlay_panel_scenes, import.staged.underlay_panel_scenes,
                              L"Core collection package underlay item references a missing saved transition.");
        result.Failed())
    {
        return result;
    }
    ImportExcludedScenes(import, import.package.overlay_excluded_scenes, import.staged.overlay_excluded_scenes);
    ImportExcludedScenes(import, import.package.underlay_excluded_scenes, import.staged.underlay_excluded_scenes);
    ImportChannelAssignments(import, import.package.overlay_scene_channel_assignments,
                             import.staged.overlay_scene_channel_assignments, true);
    ImportChannelAssignments(import, import.package.underlay_scene_channel_assignments,
                             import.staged.underlay_scene_channel_assignments, false);
    ImportPanelSettings(import, import.package.overlay_panel_settings, import.staged.overlay_panel_settings);
    ImportPanelSettings(import, import.package.underlay_panel_settings, import.staged.underlay_panel_settings);
    return CoreOk();
}

// Copies the filters whose owner was imported. There is no collection test here: the owner's
// mapping decides, so sources, scene items and scenes must have been mapped before.
CoreResult ImportFilterNodes(PackageImport& import)
{
    for (const FilterNodeRecord& node : import.package.filter_nodes)
    {
        std::wstring owner;
        switch (node.owner_kind)
        {
        // Both kinds are owned by a source record, so they share the source map; in the same way
        // the two scene item kinds below share the scene item map.
        case FilterNodeOwnerKinds::Source:
        case FilterNodeOwnerKinds::AudioInput:
            owner = MapDuplicatedId(import.maps.sources, node.owner_id);
            break;
        case FilterNodeOwnerKinds::SceneItem:
        case FilterNodeOwnerKinds::SceneItemAsSource:
            owner = MapDuplicatedId(import.maps.sceneItems, node.owner_id);
            break;
        case FilterNodeOwnerKinds::Scene:
            owner = MapDuplicatedId(import.maps.scenes, node.owner_id);
            break;
        default:
            break;
        }
        // Covers both an owner that was not imported and an owner kind not listed above. Such a
        // filter is left out without failing the import.
        if (owner.empty())
        {
            continue;
        }
        FilterNodeRecord copy = node;
        // Comes before the source references are mapped, so the loop below sees the parameters as
        // this call leaves them.
        if (CoreResult completed = CompleteDefaultedFilterParameters(copy.node_kind, copy.parameters);
            completed.Failed())
        {
            return completed;
        }
        copy.id = import.newId(L"flt");
        if (copy.id.empty())
        {
            return NoId(L"Core domain could not generate an imported collection filter-node id.");
        }
        copy.owner_id = std::move(owner);
        // The catalog tells which parameters hold a source id. A filter the catalog does not know
        // is still staged, with its parameter values unchanged.
        if (const std::shared_ptr<const FilterCatalogRecord> filter = FindCoreFilter(copy.node_kind))
        {
            for (FilterParameterValueRecord& value : copy.parameters)
            {
                const auto definition = std::find_if(filter->parameters.begin(), filter->parameters.end(),
                                                     [&](const FilterParameterDefinitionRecord& row)
                                                     { return row.id == value.parameter_id; });
                // Only a non-empty value of a parameter defined as a source is mapped. Other texts
                // are not ids, and an empty source means none was chosen.
                if (definition == filter->parameters.end() || definition->kind != FilterParameterKind::Source ||
                    value.value.textValue.empty())
                {
                    continue;
                }
                value.value.textValue = MapDuplicatedId(import.maps.sources, value.value.textValue);
                // A source that was chosen but not imported fails the import, since clearing it
                // would quietly change what the filter does.
                if (value.value.textValue.empty())
                {
                    return Localization::Failure(CoreErrorCode::InvalidData, L"native.3d01ddedf25ff66d");
                }
            }
        }
        import.staged.filter_nodes.push_back(std::move(copy));
    }
    return CoreOk();
}

CoreResult ImportDrawToolPresets(PackageImport& import)
{
    for (const DrawToolPresetRecord& preset : import.package.draw_tool_presets)
    {
        // A preset of another collection is an error here, where outputs, auto switchers, triggers
        // and shortcuts of another collection are simply passed over.
        if (preset.collection_id != import.packageCollectionId)
        {
            return Localization::Failure(CoreErrorCode::InvalidData, L"native.27b130ffdaeff825");
        }
        DrawToolPresetRecord copy = preset;
        copy.id = import.newId(L"dtp");
        if (copy.id.empty())
        {
            return Localization::Failure(CoreErrorCode::InternalError, L"native.8f0904473eec79fe");
        }
        copy.collection_id = import.CollectionId();
        import.maps.drawToolPresets[preset.id] = copy.id;
        import.staged.draw_tool_presets.push_back(std::move(copy));
    }
    return CoreOk();
}

} // namespace

// Runs its phases in a fixed order and stops at the first failure, passing that result on. The
// records go into import.staged, so what was staged before a failure stays there and is not yet
// part of the workspace.
CoreResult ImportPackageProfilesAndLinks(PackageImport& import)
{
    // The order carries the data: render profiles must be mapped before the outputs that use them,
    // and outputs and auto switchers before the triggers that target them. Moving triggers forward
    // would leave package ids in their parameters and empty switcher targets.
    for (CoreResult (*phase)(PackageImport&) : {ImportRenderProfiles, ImportOutputProfiles, ImportAutoSwitchers,
                                                ImportTriggers, ImportPanels, ImportFilterNodes, ImportDrawToolPresets})
    {
        if (CoreResult result = phase(import); result.Failed())
        {
            return result;
        }
    }
    return CoreOk();
}

// Finishes the references that need the full set of maps. It must run while the triggers are still
// in import.staged, because the remaps below change them there.
CoreResult ImportPackageTabsAndShortcuts(PackageImport& import)
{
    // Fills maps.sceneTabs, so it must come before the trigger targets are remapped and before the
    // combined map is built.
    if (CoreResult copied =
            CopySceneTabs(import.package, import.live, import.packageCollectionId, import.CollectionId(),
                          import.maps.scenes, import.intoExistingCollection, import.maps.sceneTabs);
        copied.Failed())
    {
        return copied;
    }
    RemapTriggerTabTargets(import.staged.triggers, import.maps.sceneTabs);

    // Later pairs of the same package id win.
    DuplicatedIdTree combined;
    // Accepts both map types, as each can be walked as pairs of package id and new id.
    const auto add = [&](const auto& pairs)
    {
        for (const auto& [from, to] : pairs)
        {
            combined.insert_or_assign(from, to);
        }
    };
    // The order of these calls sets the precedence when one package id occurs in several maps. If
    // an id is in both scenes and presets, the combined map ends with the preset's new id, because
    // presets are added later.
    const PackageImportMaps& maps = import.maps;
    add(maps.contentGroups);
    add(maps.dynamicSourceGroups);
    add(maps.sceneTabs);
    add(maps.scenes);
    add(maps.sceneItems);
    add(maps.sources);
    add(maps.sceneGroups);
    add(maps.layouts);
    add(maps.autoSwitchers);
    add(maps.transitions);
    add(maps.contentItems);
    add(maps.triggers);
    add(maps.autoSwitcherItems);
    add(maps.outputProfiles);
    add(maps.multiviews);
    add(maps.boardRules);
    add(maps.renderProfiles);
    add(maps.presets);
    add(maps.drawToolPresets);
    // Uses the preset map alone, so an id of another kind cannot be taken for a drawing tool
    // preset.
    RemapTriggerDrawToolPresetTargets(import.staged.triggers, maps.drawToolPresets);
    RemapTriggerSoundTargets(import.staged.triggers, combined);

    // Last, because a shortcut may refer to many kinds of record, triggers and scene tabs
    // included, and their new ids must all be in the combined map by now.
    for (const ShortcutBindingRecord& binding : import.package.shortcut_bindings)
    {
        if (binding.collectionId != import.packageCollectionId)
        {
            continue;
        }
        ShortcutBindingRecord copy = binding;
        copy.bindingId = import.newId(L"shortcut");
        if (copy.bindingId.empty())
        {
            return Localization::Failure(CoreErrorCode::InternalError, L"native.58e383ea511653a7");
        }
        copy.collectionId = import.CollectionId();
        // Only the copy is rewritten. The package's binding stays as it was.
        RemapShortcutReferences(copy, combined);
        import.staged.shortcut_bindings.push_back(std::move(copy));
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
