#include "runtime/core/persistence/WorkspaceChangeDetection.h"

#include <algorithm>
#include <array>
#include <bit>
#include <functional>
#include <span>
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

// An ordered index of one vector: every row's key, sorted stably so that the first
// row of a key comes first. A sorted array instead of a tree: one allocation, no
// pointer chasing.
template <class R> class RowIndex
{
public:
    template <class Key> RowIndex(std::span<const R> rows, Key key)
    {
        entries_.reserve(rows.size());
        for (const R& row : rows)
        {
            entries_.push_back({key(row), &row});
        }
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& left, const Entry& right) { return left.key < right.key; });
    }

    // The first row with the key, or null.
    const R* Find(const RowKey& key) const
    {
        const auto found =
            std::lower_bound(entries_.begin(), entries_.end(), key,
                             [](const Entry& entry, const RowKey& wanted) { return entry.key < wanted; });
        return found != entries_.end() && found->key == key ? found->row : nullptr;
    }

private:
    struct Entry
    {
        RowKey key;
        const R* row;
    };
    std::vector<Entry> entries_;
};

std::size_t HashKey(const RowKey& key) noexcept
{
    std::size_t hash = 0;
    for (const std::wstring_view component : key)
    {
        hash = (hash ^ std::hash<std::wstring_view>{}(component)) * 0x100000001b3ULL;
    }
    // Zero marks a free slot of KeyHashSet.
    return hash == 0 ? 1 : hash;
}

// An open-addressing set of key hashes sized once for `capacity` insertions: one
// allocation, no sort.
class KeyHashSet
{
public:
    explicit KeyHashSet(std::size_t capacity) : slots_(std::bit_ceil(std::max<std::size_t>(capacity * 2, 16))) {}

    // False when the hash was there already.
    bool Insert(std::size_t hash) noexcept
    {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask)
        {
            if (slots_[slot] == 0)
            {
                slots_[slot] = hash;
                return true;
            }
            if (slots_[slot] == hash)
            {
                return false;
            }
        }
    }

private:
    std::vector<std::size_t> slots_;
};

// True when no two rows of `previous` and no two rows of `current` share a key, where
// the rows outside [prefix, size - suffix) are the same on both sides. Their keys are
// hashed once for both; each side's middle rows are then checked against them and
// among themselves. Compares 64-bit hashes, so a collision only sends the caller the
// long way.
template <class R, class Key>
bool KeysAreUnique(const std::vector<R>& previous, const std::vector<R>& current, std::size_t prefix,
                   std::size_t suffix, Key key)
{
    const std::size_t shared = prefix + suffix;
    std::vector<std::size_t> sharedHashes;
    sharedHashes.reserve(shared);
    for (std::size_t i = 0; i < prefix; ++i)
    {
        sharedHashes.push_back(HashKey(key(current[i])));
    }
    for (std::size_t i = current.size() - suffix; i < current.size(); ++i)
    {
        sharedHashes.push_back(HashKey(key(current[i])));
    }
    const auto middleIsUnique = [&](const std::vector<R>& rows)
    {
        KeyHashSet seen(rows.size());
        for (const std::size_t hash : sharedHashes)
        {
            if (!seen.Insert(hash))
            {
                return false;
            }
        }
        for (std::size_t i = prefix; i < rows.size() - suffix; ++i)
        {
            if (!seen.Insert(HashKey(key(rows[i]))))
            {
                return false;
            }
        }
        return true;
    };
    return middleIsUnique(previous) && middleIsUnique(current);
}

// Rows of `previous` not matched by an equal row of the same key in `current` go to
// `outgoing`, and the other way round.
template <class R, class Key>
void CompareRows(std::span<const R> previous, std::span<const R> current, std::vector<R>& outgoing,
                 std::vector<R>& incoming, Key key)
{
    const RowIndex<R> previousIndex(previous, key);
    const RowIndex<R> currentIndex(current, key);
    for (const R& row : previous)
    {
        const R* found = currentIndex.Find(key(row));
        if (found == nullptr || !(row == *found))
        {
            outgoing.push_back(row);
        }
    }
    for (const R& row : current)
    {
        const R* found = previousIndex.Find(key(row));
        if (found == nullptr || !(row == *found))
        {
            incoming.push_back(row);
        }
    }
}

// Whether the vector differs at all (false when it is equal row by row in order), and
// its outgoing and incoming rows.
template <class R, class Key>
bool DetectVector(const std::vector<R>& previous, const std::vector<R>& current, std::vector<R>& outgoing,
                  std::vector<R>& incoming, Key key)
{
    // Rows equal at the same position from either end need no index when every key
    // is unique on both sides: such a row finds its own twin, and a row between them
    // can only match a row between them. A one-row edit then indexes one row.
    const std::size_t shorter = std::min(previous.size(), current.size());
    std::size_t prefix = 0;
    while (prefix < shorter && previous[prefix] == current[prefix])
    {
        ++prefix;
    }
    if (prefix == shorter && previous.size() == current.size())
    {
        return false;
    }
    std::size_t suffix = 0;
    while (suffix < shorter - prefix && previous[previous.size() - 1 - suffix] == current[current.size() - 1 - suffix])
    {
        ++suffix;
    }
    std::span<const R> previousRows(previous);
    std::span<const R> currentRows(current);
    if (prefix + suffix > 0 && KeysAreUnique(previous, current, prefix, suffix, key))
    {
        previousRows = previousRows.subspan(prefix, previous.size() - prefix - suffix);
        currentRows = currentRows.subspan(prefix, current.size() - prefix - suffix);
    }
    CompareRows(previousRows, currentRows, outgoing, incoming, key);
    return true;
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
    bool differs = false;
    // Sets the vector's flag: no previous snapshot, or a row in either partial vector.
#define ORVEX_DETECT(member, ...)                                                                                      \
    differs = DetectVector(previous.member, current.member, out.member, in.member, __VA_ARGS__) || differs;            \
    c.member = !has || !out.member.empty() || !in.member.empty()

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

    c.unchanged = has && !differs;
    c.notes = c.scenes || c.source_definitions || c.dynamic_content_items;
    c.render_settings = c.layouts || c.render_profiles || c.output_profiles;
    return c;
}

} // namespace Orvex::Native::Core
