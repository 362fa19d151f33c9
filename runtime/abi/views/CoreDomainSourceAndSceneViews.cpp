/*
 * Publishes sources, source types, scenes, scene groups, dynamic source groups and scene tabs as
 * flat view records stored in the owner. Most fields are copied straight across, while a few are
 * worked out here, such as availability in the active collection, placement permissions and the
 * number of original scenes per tab. The entry function at the end calls four builders; three read
 * the domain snapshot and the one for source types reads the owner's source data instead. Source
 * views point into setting vectors kept by the owner, so those must stay unchanged while the views
 * are in use.
 */
#include "runtime/abi/views/OwnedCoreDomainSnapshot.h"

#include "runtime/abi/views/RuntimeAbiTextScope.h"
#include "runtime/abi/views/ViewRecordFields.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/workspace/ScenePlacement.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <map>

namespace Orvex::Native::Runtime
{

namespace
{

// Finds the active collection once, then builds for each source its setting views followed by the
// source view that points to them.
void BuildSources(OwnedCoreDomainSnapshot& owner, const Core::DomainSnapshot& domain)
{
    // Stays null when no collection is active. If several are marked active, the first in the list
    // wins because the loop stops there.
    const Core::CollectionRecord* active = nullptr;
    for (const Core::CollectionRecord& collection : domain.collections)
    {
        if (collection.is_active)
        {
            active = &collection;
            break;
        }
    }
    owner.sources.reserve(domain.source_definitions.size());
    owner.sourceSettings.reserve(domain.source_definitions.size());
    for (const Core::SourceDefinitionRecord& source : domain.source_definitions)
    {
        // One settings vector is added per source, even when the source has no settings, so entry
        // i here belongs to entry i of owner.sources.
        std::vector<OrvexRuntimeCoreSourceSettingView>& settings = owner.sourceSettings.emplace_back();
        settings.reserve(source.settings.size());
        for (const Core::SourceSettingRecord& setting : source.settings)
        {
            settings.push_back(SourceSettingView(setting));
        }
        OrvexRuntimeCoreSourceView view{};
        view.size = sizeof(view);
        view.id = MakeTextView(source.id);
        view.sourceType = source.source_type_value;
        view.providerKey = MakeTextView(source.provider_key);
        view.name = MakeTextView(source.name);
        view.hiddenInMixer = Flag(source.hidden_in_mixer);
        view.createdOrder = source.created_order;
        // Read after the settings loop, when the vector is complete. An empty list is published as
        // null with a count of 0, because data() on an empty vector need not return null.
        view.settings = settings.empty() ? nullptr : settings.data();
        view.settingCount = settings.size();
        view.collectionId = MakeTextView(source.collection_id);
        // The null test has to come before active->id is read, and && guarantees that order. With
        // no active collection every source is reported as unavailable, and private layer sources
        // are reported so in any case.
        view.availableInActiveCollection = Flag(!Core::VirtualSets::IsPrivateLayerSource(source) && active != nullptr &&
                                                Core::SourceAvailableInCollection(source, active->id));
        owner.sources.push_back(view);
    }
}

// Works from the type list, availability set and capability map in owner.source, which is why it
// takes no domain.
void BuildSourceTypes(OwnedCoreDomainSnapshot& owner)
{
    const CoreDomainViewSource& source = owner.source;
    owner.sourceTypes.reserve(source.sourceTypes.size());
    for (const Core::SourceTypeMetadataRecord& type : source.sourceTypes)
    {
        // The numeric type value is the key for both lookups below as well as the published
        // sourceType.
        const auto value = static_cast<std::uint32_t>(type.value);
        OrvexRuntimeCoreSourceTypeView view{};
        view.size = sizeof(view);
        view.sourceType = value;
        view.name = MakeTextView(std::wstring(type.name));
        view.lane = MakeTextView(std::wstring(type.lane));
        view.workerGroup = MakeTextView(std::wstring(type.workerGroup));
        view.dependencyDomain = MakeTextView(std::wstring(type.dependencyDomain));
        // An unavailable type is still listed with this flag cleared, so the view list has one
        // entry per known type.
        view.isAvailable = Flag(source.availableSourceTypes.contains(value));
        const auto capabilities = source.providerCapabilities.find(value);
        // A type without an entry in the map is published with capabilities 0. Using find keeps
        // the lookup from adding an entry.
        view.providerCapabilities = capabilities == source.providerCapabilities.end() ? 0u : capabilities->second;
        owner.sourceTypes.push_back(view);
    }
}

// Copies each scene's fields and adds the answers of the Core placement rules, so that readers of
// the view need not work those rules out again.
void BuildScenes(OwnedCoreDomainSnapshot& owner, const Core::DomainSnapshot& domain)
{
    owner.scenes.reserve(domain.scenes.size());
    for (const Core::SceneRecord& scene : domain.scenes)
    {
        OrvexRuntimeCoreSceneView view{};
        view.size = sizeof(view);
        view.id = MakeTextView(scene.id);
        view.collectionId = MakeTextView(scene.collection_id);
        view.parentGroupId = MakeTextView(scene.parent_group_id);
        view.name = MakeTextView(scene.name);
        view.displayOrder = scene.display_order;
        view.isHidden = Flag(scene.is_hidden);
        // Values 1 to 3 pass through and everything else becomes 0: 2 stays 2, 5 becomes 0. A new
        // scene type needs this range extended before it shows up in the view.
        view.sceneType =
            scene.scene_type >= 1 && scene.scene_type <= 3 ? static_cast<std::uint32_t>(scene.scene_type) : 0u;
        view.allowCardPreview = Flag(scene.allow_card_preview);
        view.allowHoverPreview = Flag(scene.allow_hover_preview);
        view.allowSourceCardPreview = Flag(scene.allow_source_card_preview);
        view.allowSourceHoverPreview = Flag(scene.allow_source_hover_preview);
        view.transitionId = MakeTextView(scene.transition_id);
        view.managedBySystem = Flag(scene.managed_by_system);
        // Only the presence of a fixed source is published; its value is not copied into the view.
        view.hasFixedSource = Flag(!scene.fixed_source.empty());
        view.normalPanelVisible = Flag(scene.normal_panel_visible);
        view.normalAssetName = MakeTextView(scene.normal_asset_name);
        view.flexy = Flag(scene.flexy);
        view.centerAndFit = Flag(scene.center_and_fit);
        view.acceptDrop = Flag(scene.accept_drop);
        view.normalBackground = Flag(scene.normal_background);
        // The same rule is asked twice, with true for a background placement and false for
        // content. It receives the whole domain, so the answer belongs to this snapshot and should
        // be rebuilt with it.
        view.canAddBackgroundPlacement = Flag(Core::CanAddNormalScenePlacement(domain, scene, true));
        view.canAddContentPlacement = Flag(Core::CanAddNormalScenePlacement(domain, scene, false));
        view.duplicateSourceId = MakeTextView(scene.duplicate_source);
        view.transformSync = Flag(scene.transform_sync);
        view.autoArrange = scene.auto_arrange;
        view.autoArrangeMargin = scene.auto_arrange_margin;
        view.autoArrangePadding = scene.auto_arrange_padding;
        view.sourceReferenceSceneId = MakeTextView(scene.source_reference_scene_id);
        view.sourceReferenceSceneItemId = MakeTextView(scene.source_reference_scene_item_id);
        view.listColor = MakeTextView(scene.list_color);
        view.userPanelVisible = Flag(scene.user_panel_visible);
        // The scene's transition durations are copied without a fallback, so a stored 0 remains 0
        // here.
        view.durationMilliseconds = scene.transition_duration_ms;
        view.contentTransitionId = MakeTextView(scene.content_transition);
        view.spotlightTransitionId = MakeTextView(scene.spotlight_transition);
        view.spotlightDurationMilliseconds = scene.spotlight_transition_duration_ms;
        view.contentDurationMilliseconds = scene.content_transition_duration_ms;
        // Unlike the two placement answers above, this one and the next are decided from the scene
        // record alone.
        view.noPlacement = Flag(Core::SceneTakesNoPlacement(scene));
        view.referenceableInNormal = Flag(Core::SceneReferenceableInNormal(scene));
        owner.scenes.push_back(view);
    }
}

// Builds the two kinds of group first, then tabs, their memberships and the tab settings. Only the
// tabs need a prepared lookup, the count of original memberships.
void BuildGroupsAndTabs(OwnedCoreDomainSnapshot& owner, const Core::DomainSnapshot& domain)
{
    owner.sceneGroups.reserve(domain.scene_groups.size());
    for (const Core::SceneGroupRecord& group : domain.scene_groups)
    {
        OrvexRuntimeCoreSceneGroupView view{};
        view.size = sizeof(view);
        view.id = MakeTextView(group.id);
        view.collectionId = MakeTextView(group.collection_id);
        view.name = MakeTextView(group.name);
        view.displayOrder = group.display_order;
        view.isExpanded = Flag(group.is_expanded);
        owner.sceneGroups.push_back(view);
    }
    owner.dynamicSourceGroups.reserve(domain.dynamic_source_groups.size());
    for (const Core::DynamicSourceGroupRecord& group : domain.dynamic_source_groups)
    {
        OrvexRuntimeCoreDynamicSourceGroupView view{};
        view.size = sizeof(view);
        view.id = MakeTextView(group.id);
        view.collectionId = MakeTextView(group.collection_id);
        view.name = MakeTextView(group.name);
        view.displayOrder = group.display_order;
        view.behavior = static_cast<std::uint32_t>(group.behavior);
        owner.dynamicSourceGroups.push_back(view);
    }

    // Counts original memberships per tab in a single pass, instead of scanning all memberships
    // again for each tab. A tab with two original memberships and one other ends up with 2.
    std::map<std::wstring, std::uint64_t> originals;
    for (const Core::SceneTabMembershipRecord& membership : domain.scene_tab_memberships)
    {
        if (membership.is_original)
        {
            // The first hit for a tab creates its counter at 0 before the increment, so no
            // separate insert is needed.
            ++originals[membership.tab_id];
        }
    }
    owner.sceneTabs.reserve(domain.scene_tabs.size());
    for (const Core::SceneTabRecord& tab : domain.scene_tabs)
    {
        OrvexRuntimeCoreSceneTabView view{};
        view.size = sizeof(view);
        view.id = MakeTextView(tab.id);
        view.collectionId = MakeTextView(tab.collection_id);
        view.name = MakeTextView(tab.name);
        view.colorMode = static_cast<std::uint32_t>(tab.color_mode);
        view.color = MakeTextView(tab.color);
        view.displayOrder = tab.display_order;
        view.isVisible = Flag(tab.is_visible);
        const auto count = originals.find(tab.id);
        // A tab with no original memberships has no entry in the map and is published with 0.
        view.originalSceneCount = count == originals.end() ? 0 : count->second;
        owner.sceneTabs.push_back(view);
    }
    // Memberships of both kinds are published, so a tab can have more rows here than its
    // originalSceneCount. Neither the tab id nor the scene id is checked against the lists built
    // above.
    owner.sceneTabMemberships.reserve(domain.scene_tab_memberships.size());
    for (const Core::SceneTabMembershipRecord& membership : domain.scene_tab_memberships)
    {
        OrvexRuntimeCoreSceneTabMembershipView view{};
        view.size = sizeof(view);
        view.tabId = MakeTextView(membership.tab_id);
        view.sceneId = MakeTextView(membership.scene_id);
        view.displayOrder = membership.display_order;
        view.isOriginal = Flag(membership.is_original);
        owner.sceneTabMemberships.push_back(view);
    }
    owner.sceneTabSettings.reserve(domain.scene_tab_settings.size());
    for (const Core::SceneTabSettingsRecord& settings : domain.scene_tab_settings)
    {
        OrvexRuntimeCoreSceneTabSettingsView view{};
        view.size = sizeof(view);
        view.collectionId = MakeTextView(settings.collection_id);
        view.placement = static_cast<std::uint32_t>(settings.placement);
        // Copied as stored, without checking that such a tab exists in sceneTabs, so a reader must
        // cope with an id that matches none.
        view.activeTabId = MakeTextView(settings.active_tab_id);
        owner.sceneTabSettings.push_back(view);
    }
}

} // namespace

// Needs owner.source.domain to be set, because it is dereferenced at once, and expects empty
// output vectors, because each builder appends. The calls do not depend on each other's results.
// The references passed on are used only during the calls.
void BuildCoreDomainSourceAndSceneViews(OwnedCoreDomainSnapshot& owner)
{
    const Core::DomainSnapshot& domain = *owner.source.domain;
    BuildSources(owner, domain);
    BuildSourceTypes(owner);
    BuildScenes(owner, domain);
    BuildGroupsAndTabs(owner, domain);
}

} // namespace Orvex::Native::Runtime
