/*
 * Moves and empties the workspace value by hand, one vector at a time, while copying and comparing
 * stay compiler-generated. Both moves hand over the vectors and then call Clear on the source, so
 * a moved-from snapshot can be reused as an empty workspace. The same member list is therefore
 * written out three times here, and a vector added to the struct has to join all three as well as
 * the member count in the header.
 */
#include "runtime/core/domain/DomainSnapshot.h"

#include <utility>

namespace Orvex::Native::Core
{

// The initializers follow the declaration order in the header, which is the order members are
// built in whatever the list says. A vector left out of this list would still compile: it would
// start empty here, and if Clear covers it, its rows would then be wiped from the source, so they
// would be lost without any error. Being noexcept lets containers such as std::vector move
// snapshots when they grow instead of copying every row.
DomainSnapshot::DomainSnapshot(DomainSnapshot&& other) noexcept
    : shortcut_bindings(std::move(other.shortcut_bindings)), collections(std::move(other.collections)),
      dynamic_source_groups(std::move(other.dynamic_source_groups)),
      custom_layout_presets(std::move(other.custom_layout_presets)),
      dynamic_content_items(std::move(other.dynamic_content_items)),
      dynamic_content_groups(std::move(other.dynamic_content_groups)),
      dynamic_media_templates(std::move(other.dynamic_media_templates)),
      dynamic_media_template_field_values(std::move(other.dynamic_media_template_field_values)),
      dynamic_media_template_content_states(std::move(other.dynamic_media_template_content_states)),
      dynamic_media_template_layout_states(std::move(other.dynamic_media_template_layout_states)),
      layouts(std::move(other.layouts)), broadcast_accounts(std::move(other.broadcast_accounts)),
      output_profiles(std::move(other.output_profiles)), render_profiles(std::move(other.render_profiles)),
      multiviews(std::move(other.multiviews)), overlay_channels(std::move(other.overlay_channels)),
      underlay_channels(std::move(other.underlay_channels)),
      saved_scene_transitions(std::move(other.saved_scene_transitions)),
      transition_board_rules(std::move(other.transition_board_rules)), auto_switchers(std::move(other.auto_switchers)),
      triggers(std::move(other.triggers)), overlay_channel_layers(std::move(other.overlay_channel_layers)),
      underlay_channel_layers(std::move(other.underlay_channel_layers)),
      overlay_panel_scenes(std::move(other.overlay_panel_scenes)),
      underlay_panel_scenes(std::move(other.underlay_panel_scenes)),
      overlay_excluded_scenes(std::move(other.overlay_excluded_scenes)),
      underlay_excluded_scenes(std::move(other.underlay_excluded_scenes)),
      overlay_scene_channel_assignments(std::move(other.overlay_scene_channel_assignments)),
      underlay_scene_channel_assignments(std::move(other.underlay_scene_channel_assignments)),
      overlay_panel_settings(std::move(other.overlay_panel_settings)),
      underlay_panel_settings(std::move(other.underlay_panel_settings)),
      source_definitions(std::move(other.source_definitions)), scene_groups(std::move(other.scene_groups)),
      scenes(std::move(other.scenes)), scene_items(std::move(other.scene_items)),
      scene_item_layout_states(std::move(other.scene_item_layout_states)), filter_nodes(std::move(other.filter_nodes)),
      filter_presets(std::move(other.filter_presets)), draw_tool_presets(std::move(other.draw_tool_presets)),
      scene_tabs(std::move(other.scene_tabs)), scene_tab_memberships(std::move(other.scene_tab_memberships)),
      scene_tab_settings(std::move(other.scene_tab_settings))
{
    // A moved-from vector is empty already; clearing states the promise outright.
    other.Clear();
}

// Replaces the whole content of this snapshot: its former rows are given up, not merged with the
// incoming ones. A vector missing from this list would keep its old rows beside the new ones, and
// since rows refer to each other by id, such a mix could hold references to rows that no longer
// exist.
DomainSnapshot& DomainSnapshot::operator=(DomainSnapshot&& other) noexcept
{
    // Assigning a snapshot to itself must change nothing. Without this check the Clear at the end
    // would run on this very object and empty the workspace.
    if (this != &other)
    {
        // Each assignment takes over the source's row storage instead of copying rows, so the cost
        // does not grow with the number of incoming rows, though the rows held here before still
        // have to be destroyed.
        shortcut_bindings = std::move(other.shortcut_bindings);
        collections = std::move(other.collections);
        dynamic_source_groups = std::move(other.dynamic_source_groups);
        custom_layout_presets = std::move(other.custom_layout_presets);
        dynamic_content_items = std::move(other.dynamic_content_items);
        dynamic_content_groups = std::move(other.dynamic_content_groups);
        dynamic_media_templates = std::move(other.dynamic_media_templates);
        dynamic_media_template_field_values = std::move(other.dynamic_media_template_field_values);
        dynamic_media_template_content_states = std::move(other.dynamic_media_template_content_states);
        dynamic_media_template_layout_states = std::move(other.dynamic_media_template_layout_states);
        layouts = std::move(other.layouts);
        broadcast_accounts = std::move(other.broadcast_accounts);
        output_profiles = std::move(other.output_profiles);
        render_profiles = std::move(other.render_profiles);
        multiviews = std::move(other.multiviews);
        overlay_channels = std::move(other.overlay_channels);
        underlay_channels = std::move(other.underlay_channels);
        saved_scene_transitions = std::move(other.saved_scene_transitions);
        transition_board_rules = std::move(other.transition_board_rules);
        auto_switchers = std::move(other.auto_switchers);
        triggers = std::move(other.triggers);
        overlay_channel_layers = std::move(other.overlay_channel_layers);
        underlay_channel_layers = std::move(other.underlay_channel_layers);
        overlay_panel_scenes = std::move(other.overlay_panel_scenes);
        underlay_panel_scenes = std::move(other.underlay_panel_scenes);
        overlay_excluded_scenes = std::move(other.overlay_excluded_scenes);
        underlay_excluded_scenes = std::move(other.underlay_excluded_scenes);
        overlay_scene_channel_assignments = std::move(other.overlay_scene_channel_assignments);
        underlay_scene_channel_assignments = std::move(other.underlay_scene_channel_assignments);
        overlay_panel_settings = std::move(other.overlay_panel_settings);
        underlay_panel_settings = std::move(other.underlay_panel_settings);
        source_definitions = std::move(other.source_definitions);
        scene_groups = std::move(other.scene_groups);
        scenes = std::move(other.scenes);
        scene_items = std::move(other.scene_items);
        scene_item_layout_states = std::move(other.scene_item_layout_states);
        filter_nodes = std::move(other.filter_nodes);
        filter_presets = std::move(other.filter_presets);
        draw_tool_presets = std::move(other.draw_tool_presets);
        scene_tabs = std::move(other.scene_tabs);
        scene_tab_memberships = std::move(other.scene_tab_memberships);
        scene_tab_settings = std::move(other.scene_tab_settings);
        // The standard leaves a vector that was move-assigned from in a valid but unspecified
        // state, so this call is what guarantees the empty source. It has to come after the last
        // assignment, because rows not yet taken over would be lost.
        other.Clear();
    }
    return *this;
}

// Both moves rely on this for their source, and it also resets a snapshot that stays in use.
// Afterwards the value equals a default-constructed one, since the comparison looks at rows and
// not at reserved storage.
void DomainSnapshot::Clear() noexcept
{
    // Clearing a vector destroys its rows but keeps its capacity, so a large snapshot still holds
    // that memory until it is destroyed or assigned over. The order of these calls is free,
    // because rows name each other by text id and hold no pointers into other vectors.
    shortcut_bindings.clear();
    collections.clear();
    dynamic_source_groups.clear();
    custom_layout_presets.clear();
    dynamic_content_items.clear();
    dynamic_content_groups.clear();
    dynamic_media_templates.clear();
    dynamic_media_template_field_values.clear();
    dynamic_media_template_content_states.clear();
    dynamic_media_template_layout_states.clear();
    layouts.clear();
    broadcast_accounts.clear();
    output_profiles.clear();
    render_profiles.clear();
    multiviews.clear();
    overlay_channels.clear();
    underlay_channels.clear();
    saved_scene_transitions.clear();
    transition_board_rules.clear();
    auto_switchers.clear();
    triggers.clear();
    overlay_channel_layers.clear();
    underlay_channel_layers.clear();
    overlay_panel_scenes.clear();
    underlay_panel_scenes.clear();
    overlay_excluded_scenes.clear();
    underlay_excluded_scenes.clear();
    overlay_scene_channel_assignments.clear();
    underlay_scene_channel_assignments.clear();
    overlay_panel_settings.clear();
    underlay_panel_settings.clear();
    source_definitions.clear();
    scene_groups.clear();
    scenes.clear();
    scene_items.clear();
    scene_item_layout_states.clear();
    filter_nodes.clear();
    filter_presets.clear();
    draw_tool_presets.clear();
    scene_tabs.clear();
    scene_tab_memberships.clear();
    scene_tab_settings.clear();
}

} // namespace Orvex::Native::Core
