#include "runtime/core/persistence/WorkspaceChangeDetection.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

// Up to three borrowed texts; unused components stay empty on both sides, so keys of
// one vector always have the same length.
using RowKey = std::array<std::wstring_view, 3>;

struct ById
{
    template <class R> RowKey operator()(const R& record) const noexcept { return {record.id, {}, {}}; }
};

struct ByCollection
{
    template <class R> RowKey operator()(const R& record) const noexcept { return {record.collection_id, {}, {}}; }
};

template <class R, class Key> std::map<RowKey, const R*> IndexRows(const std::vector<R>& rows, Key key)
{
    std::map<RowKey, const R*> index;
    for (const R& row : rows)
    {
        index.emplace(key(row), &row);
    }
    return index;
}

template <class R, class Key>
bool DetectVector(const std::vector<R>& previous, const std::vector<R>& current, std::vector<R>& outgoing,
                  std::vector<R>& incoming, bool hasPrevious, Key key)
{
    if (previous.size() != current.size() || !std::equal(previous.begin(), previous.end(), current.begin()))
    {
        const auto previousIndex = IndexRows(previous, key);
        const auto currentIndex = IndexRows(current, key);
        for (const R& row : previous)
        {
            const auto found = currentIndex.find(key(row));
            if (found == currentIndex.end() || !(row == *found->second))
            {
                outgoing.push_back(row);
            }
        }
        for (const R& row : current)
        {
            const auto found = previousIndex.find(key(row));
            if (found == previousIndex.end() || !(row == *found->second))
            {
                incoming.push_back(row);
            }
        }
    }
    return !hasPrevious || !outgoing.empty() || !incoming.empty();
}

} // namespace

WorkspaceChanges DetectWorkspaceChanges(const DomainSnapshot* previousSnapshot, const DomainSnapshot& current)
{
    static const DomainSnapshot empty;
    const DomainSnapshot& previous = previousSnapshot != nullptr ? *previousSnapshot : empty;
    const bool has = previousSnapshot != nullptr;
    WorkspaceChanges c;
    auto& out = c.outgoing;
    auto& in = c.incoming;
#define ORVEX_DETECT(member, ...)                                                                                      \
    c.member = DetectVector(previous.member, current.member, out.member, in.member, has, __VA_ARGS__)

    ORVEX_DETECT(shortcut_bindings, [](const ShortcutBindingRecord& r) { return RowKey{r.bindingId, {}, {}}; });
    ORVEX_DETECT(collections, ById{});
    ORVEX_DETECT(dynamic_source_groups, ById{});
    ORVEX_DETECT(custom_layout_presets, ById{});
    ORVEX_DETECT(dynamic_content_items, ById{});
    ORVEX_DETECT(dynamic_content_groups, ById{});
    ORVEX_DETECT(dynamic_media_templates, ById{});
    ORVEX_DETECT(dynamic_media_template_field_values,
                 [](const DynamicMediaTemplateFieldValueRecord& r) {
                     return RowKey{r.content_item_id, r.template_instance_id, r.field_key};
                 });
    ORVEX_DETECT(dynamic_media_template_content_states,
                 [](const DynamicMediaTemplateContentStateRecord& r) {
                     return RowKey{r.content_item_id, r.template_instance_id, {}};
                 });
    ORVEX_DETECT(dynamic_media_template_layout_states,
                 [](const DynamicMediaTemplateLayoutStateRecord& r) {
                     return RowKey{r.layout_id, r.source_id, r.template_instance_id};
                 });
    ORVEX_DETECT(layouts, ById{});
    ORVEX_DETECT(broadcast_accounts, ById{});
    ORVEX_DETECT(output_profiles, ById{});
    ORVEX_DETECT(render_profiles, ById{});
    ORVEX_DETECT(multiviews, ById{});
    ORVEX_DETECT(overlay_channels, ById{});
    ORVEX_DETECT(underlay_channels, ById{});
    ORVEX_DETECT(saved_scene_transitions, ById{});
    ORVEX_DETECT(transition_board_rules, ById{});
    ORVEX_DETECT(auto_switchers, ById{});
    ORVEX_DETECT(triggers, ById{});
    ORVEX_DETECT(overlay_channel_layers, ById{});
    ORVEX_DETECT(underlay_channel_layers, ById{});
    const auto panelScene = [](const SceneChannelPanelSceneRecord& r) {
        return RowKey{r.collection_id, r.scene_id, {}};
    };
    ORVEX_DETECT(overlay_panel_scenes, panelScene);
    ORVEX_DETECT(underlay_panel_scenes, panelScene);
    const auto excludedScene = [](const SceneChannelExcludedSceneRecord& r) {
        return RowKey{r.collection_id, r.scene_id, r.item_scene_id};
    };
    ORVEX_DETECT(overlay_excluded_scenes, excludedScene);
    ORVEX_DETECT(underlay_excluded_scenes, excludedScene);
    const auto assignment = [](const SceneChannelAssignmentRecord& r) {
        return RowKey{r.collection_id, r.scene_id, r.channel_id};
    };
    ORVEX_DETECT(overlay_scene_channel_assignments, assignment);
    ORVEX_DETECT(underlay_scene_channel_assignments, assignment);
    ORVEX_DETECT(overlay_panel_settings, ByCollection{});
    ORVEX_DETECT(underlay_panel_settings, ByCollection{});
    ORVEX_DETECT(source_definitions, ById{});
    ORVEX_DETECT(scene_groups, ById{});
    ORVEX_DETECT(scenes, ById{});
    ORVEX_DETECT(scene_items, ById{});
    ORVEX_DETECT(scene_item_layout_states,
                 [](const SceneItemLayoutStateRecord& r) {
                     return RowKey{r.layout_id, r.scene_item_id, {}};
                 });
    ORVEX_DETECT(filter_nodes, ById{});
    ORVEX_DETECT(filter_presets, ById{});
    ORVEX_DETECT(draw_tool_presets, ById{});
    ORVEX_DETECT(scene_tabs, ById{});
    ORVEX_DETECT(scene_tab_memberships,
                 [](const SceneTabMembershipRecord& r) {
                     return RowKey{r.tab_id, r.scene_id, {}};
                 });
    ORVEX_DETECT(scene_tab_settings, ByCollection{});
#undef ORVEX_DETECT

    c.notes = c.scenes || c.source_definitions || c.dynamic_content_items;
    c.render_settings = c.layouts || c.render_profiles || c.output_profiles;
    return c;
}

} // namespace Orvex::Native::Core
