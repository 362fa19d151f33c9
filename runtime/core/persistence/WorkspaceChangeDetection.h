#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

namespace Orvex::Native::Core
{

// What a save must write: the previous versions of removed or changed rows (outgoing)
// and the current versions of new or changed rows (incoming), with one changed flag
// per record vector (named like the vector) and the two combined flags.
struct WorkspaceChanges
{
    DomainSnapshot outgoing;
    DomainSnapshot incoming;

    bool shortcut_bindings = false;
    bool collections = false;
    bool dynamic_source_groups = false;
    bool custom_layout_presets = false;
    bool dynamic_content_items = false;
    bool dynamic_content_groups = false;
    bool dynamic_media_templates = false;
    bool dynamic_media_template_field_values = false;
    bool dynamic_media_template_content_states = false;
    bool dynamic_media_template_layout_states = false;
    bool layouts = false;
    bool broadcast_accounts = false;
    bool output_profiles = false;
    bool render_profiles = false;
    bool multiviews = false;
    bool overlay_channels = false;
    bool underlay_channels = false;
    bool saved_scene_transitions = false;
    bool transition_board_rules = false;
    bool auto_switchers = false;
    bool triggers = false;
    bool overlay_channel_layers = false;
    bool underlay_channel_layers = false;
    bool overlay_panel_scenes = false;
    bool underlay_panel_scenes = false;
    bool overlay_excluded_scenes = false;
    bool underlay_excluded_scenes = false;
    bool overlay_scene_channel_assignments = false;
    bool underlay_scene_channel_assignments = false;
    bool overlay_panel_settings = false;
    bool underlay_panel_settings = false;
    bool source_definitions = false;
    bool scene_groups = false;
    bool scenes = false;
    bool scene_items = false;
    bool scene_item_layout_states = false;
    bool filter_nodes = false;
    bool filter_presets = false;
    bool draw_tool_presets = false;
    bool scene_tabs = false;
    bool scene_tab_memberships = false;
    bool scene_tab_settings = false;

    // Scenes, source definitions or dynamic content items changed: their notes.
    bool notes = false;
    // Layouts, render profiles or output profiles changed: their direct settings.
    bool render_settings = false;

    // A previous snapshot was given and every vector equals its previous version row by
    // row in order: the two snapshots are equal as a whole.
    bool unchanged = false;
};

// Compares each record vector of `current` with the same vector of `previous` (an
// empty snapshot when null, which also sets every flag). Rows are matched by their
// key (the id, or the key columns of rows without one), exactly and case-sensitively;
// a vector equal row by row in order costs one pass and copies nothing, and a changed
// vector compares its rows from both ends and indexes only the rows between. The
// partial vectors keep the order of the vectors they come from.
WorkspaceChanges DetectWorkspaceChanges(const DomainSnapshot* previous, const DomainSnapshot& current);

} // namespace Orvex::Native::Core
