#pragma once

#include "foundation/shortcuts/ShortcutBindings.h"
#include "runtime/core/domain/ChannelRecords.h"
#include "runtime/core/domain/CollectionRecords.h"
#include "runtime/core/domain/DynamicContentRecords.h"
#include "runtime/core/domain/FilterRecords.h"
#include "runtime/core/domain/LayoutRecords.h"
#include "runtime/core/domain/OutputProfileRecords.h"
#include "runtime/core/domain/SceneItemRecords.h"
#include "runtime/core/domain/SceneRecords.h"
#include "runtime/core/domain/SceneTabRecords.h"
#include "runtime/core/domain/TransitionRecords.h"
#include "runtime/core/domain/TriggerRecords.h"

#include <cstddef>
#include <vector>

namespace Orvex::Native::Core
{

// The whole editable workspace as one value: one vector of rows per kind of workspace
// object. Rows refer to each other by text id only. Copies serve as undo states,
// rollback points and the read-only views handed to other threads; the whole-value
// comparison lets a save skip an unchanged workspace.
struct DomainSnapshot
{
    static constexpr std::size_t kMemberCount = 42;

    // The shortcut bindings are stored as one settings document.
    std::vector<ShortcutBindingRecord> shortcut_bindings;
    std::vector<CollectionRecord> collections;
    std::vector<DynamicSourceGroupRecord> dynamic_source_groups;
    std::vector<CustomLayoutPresetRecord> custom_layout_presets;
    std::vector<DynamicContentItemRecord> dynamic_content_items;
    std::vector<DynamicContentGroupRecord> dynamic_content_groups;
    std::vector<DynamicMediaTemplateRecord> dynamic_media_templates;
    std::vector<DynamicMediaTemplateFieldValueRecord> dynamic_media_template_field_values;
    std::vector<DynamicMediaTemplateContentStateRecord> dynamic_media_template_content_states;
    std::vector<DynamicMediaTemplateLayoutStateRecord> dynamic_media_template_layout_states;
    std::vector<LayoutRecord> layouts;
    std::vector<BroadcastAccountRecord> broadcast_accounts;
    std::vector<OutputProfileRecord> output_profiles;
    std::vector<RenderProfileRecord> render_profiles;
    std::vector<MultiviewRecord> multiviews;
    std::vector<OverlayChannelRecord> overlay_channels;
    std::vector<UnderlayChannelRecord> underlay_channels;
    std::vector<SavedSceneTransitionRecord> saved_scene_transitions;
    std::vector<TransitionBoardRuleRecord> transition_board_rules;
    std::vector<AutoSwitcherRecord> auto_switchers;
    std::vector<TriggerRecord> triggers;
    std::vector<OverlayChannelLayerRecord> overlay_channel_layers;
    std::vector<UnderlayChannelLayerRecord> underlay_channel_layers;
    std::vector<SceneChannelPanelSceneRecord> overlay_panel_scenes;
    std::vector<SceneChannelPanelSceneRecord> underlay_panel_scenes;
    std::vector<SceneChannelExcludedSceneRecord> overlay_excluded_scenes;
    std::vector<SceneChannelExcludedSceneRecord> underlay_excluded_scenes;
    std::vector<SceneChannelAssignmentRecord> overlay_scene_channel_assignments;
    std::vector<SceneChannelAssignmentRecord> underlay_scene_channel_assignments;
    std::vector<SceneChannelPanelSettingsRecord> overlay_panel_settings;
    std::vector<SceneChannelPanelSettingsRecord> underlay_panel_settings;
    std::vector<SourceDefinitionRecord> source_definitions;
    std::vector<SceneGroupRecord> scene_groups;
    std::vector<SceneRecord> scenes;
    std::vector<SceneItemRecord> scene_items;
    std::vector<SceneItemLayoutStateRecord> scene_item_layout_states;
    std::vector<FilterNodeRecord> filter_nodes;
    std::vector<FilterPresetRecord> filter_presets;
    std::vector<DrawToolPresetRecord> draw_tool_presets;
    std::vector<SceneTabRecord> scene_tabs;
    std::vector<SceneTabMembershipRecord> scene_tab_memberships;
    std::vector<SceneTabSettingsRecord> scene_tab_settings;

    DomainSnapshot() = default;
    DomainSnapshot(const DomainSnapshot&) = default;
    DomainSnapshot& operator=(const DomainSnapshot&) = default;
    // Both moves take over every vector and leave the source with all 42 empty.
    DomainSnapshot(DomainSnapshot&& other) noexcept;
    DomainSnapshot& operator=(DomainSnapshot&& other) noexcept;
    ~DomainSnapshot() = default;

    // Member by member in declaration order; rows compare in order, so the same rows
    // in another order are a different snapshot.
    bool operator==(const DomainSnapshot&) const = default;

    // Empties every vector.
    void Clear() noexcept;
};

} // namespace Orvex::Native::Core
