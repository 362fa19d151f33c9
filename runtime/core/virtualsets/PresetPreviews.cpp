#include "runtime/core/virtualsets/PresetPreviews.h"

#include "runtime/core/scenes/PresetPreviewItem.h"
#include "runtime/core/scenes/SceneItemCopy.h"
#include "runtime/core/virtualsets/LayerPoses.h"
#include "runtime/core/virtualsets/RenderRecordCopies.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/virtualsets/VirtualSetPresets.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"
#include "runtime/core/virtualsets/ZoomPresets.h"
#include "runtime/core/workspace/KeySieve.h"
#include "runtime/core/workspace/WorkspaceIndex.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <unordered_set>
#include <unordered_map>
#include <vector>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

// Built once per call from the committed workspace; every lookup of a preview goes
// through it. Keys are read in place from the committed records.
struct PresetPreviewIndex
{
    using SceneSource = std::pair<std::wstring_view, std::wstring_view>;

    const DomainSnapshot& committed;
    RecordIndex<SourceDefinitionRecord> sources;
    RecordIndex<LayoutRecord> layouts;

    explicit PresetPreviewIndex(const DomainSnapshot& snapshot)
        : committed(snapshot), sources(snapshot.source_definitions), layouts(snapshot.layouts)
    {
    }

    // The first item of that id. The items are indexed on the first lookup: a preview of
    // an owner item whose layers' twins stand at the top of their scene needs none.
    const SceneItemRecord* Item(std::wstring_view id)
    {
        if (!items)
        {
            items.emplace(committed.scene_items);
        }
        return items->Find(id);
    }
    const SourceDefinitionRecord* Source(std::wstring_view id) const { return sources.Find(id); }
    const LayoutRecord* Layout(std::wstring_view id) const { return layouts.Find(id); }

    // The first free-standing item (smallest display order, then id) of a scene that
    // shows a source: neither a layered item nor a layer of one. Built for each scene on
    // its first use.
    const SceneItemRecord* FreeStandingItem(std::wstring_view sceneId, std::wstring_view sourceId)
    {
        if (!layeredIdsBuilt)
        {
            layeredIdsBuilt = true;
            BuildLayeredIds();
        }
        if (builtScenes.insert(sceneId).second)
        {
            BuildFreeStanding(sceneId);
        }
        const auto found = freeStanding.find(SceneSource(sceneId, sourceId));
        return found == freeStanding.end() ? nullptr : found->second;
    }

private:
    // The ids of the items that show a layered source.
    void BuildLayeredIds()
    {
        // Few sources are layered: the sieve spares most items the source lookup.
        KeySieve layeredSources;
        for (const SourceDefinitionRecord& source : committed.source_definitions)
        {
            if (IsLayeredSource(source))
            {
                layeredSources.Add(source.id);
            }
        }
        for (const SceneItemRecord& item : committed.scene_items)
        {
            if (!layeredSources.MayHold(item.source_id))
            {
                continue;
            }
            const SourceDefinitionRecord* source = Source(item.source_id);
            if (source != nullptr && IsLayeredSource(*source))
            {
                layeredIds.insert(item.id);
                layeredSieve.Add(item.id);
            }
        }
    }

    bool IsLayeredItem(std::wstring_view id) const { return layeredSieve.MayHold(id) && layeredIds.contains(id); }

    void BuildFreeStanding(std::wstring_view sceneId)
    {
        for (const SceneItemRecord& item : committed.scene_items)
        {
            if (item.scene_id != sceneId || IsLayeredItem(item.id) ||
                (!item.parent_group_item_id.empty() && IsLayeredItem(item.parent_group_item_id)))
            {
                continue;
            }
            const SceneItemRecord*& first = freeStanding[SceneSource(item.scene_id, item.source_id)];
            if (first == nullptr || item.display_order < first->display_order ||
                (item.display_order == first->display_order && item.id < first->id))
            {
                first = &item;
            }
        }
    }

    std::optional<RecordIndex<SceneItemRecord>> items;
    bool layeredIdsBuilt = false;
    std::unordered_set<std::wstring_view, WorkspaceKeyHash> layeredIds;
    KeySieve layeredSieve;
    std::unordered_set<std::wstring_view, WorkspaceKeyHash> builtScenes;
    std::unordered_map<SceneSource, const SceneItemRecord*, WorkspaceKeyHash> freeStanding;
};

bool HasSetting(const SourceDefinitionRecord& source, std::wstring_view key)
{
    return std::any_of(source.settings.begin(), source.settings.end(),
                       [&](const SourceSettingRecord& setting) { return setting.key == key; });
}

// A preview shows an item as it appears on its own: no show or hide animation.
void ResetTransitions(SceneItemRecord& item)
{
    item.show_transition = {};
    item.hide_transition = {};
}

// The captured filter nodes moved under a new owner; the audio chain stays with the
// original.
void MoveFiltersUnder(std::vector<FilterNodeRecord>& nodes, const std::wstring& ownerId,
                      const std::wstring& previewId, DomainSnapshot& render)
{
    for (FilterNodeRecord& node : nodes)
    {
        if (node.owner_kind == FilterNodeOwnerKinds::AudioInput)
        {
            continue;
        }
        node.owner_id = ownerId;
        node.id = QualifiedId(previewId, node.id);
        render.filter_nodes.push_back(std::move(node));
    }
}

// Whether a layer of the preview is drawn: the first free-standing item of the anchor's
// scene that shows the same source must exist and be enabled along with every group
// that holds it.
bool ShownInAnchorScene(const DomainSnapshot& committed, PresetPreviewIndex& index, const SceneItemRecord& anchor,
                        const std::wstring& sourceId)
{
    const SceneItemRecord* twin = index.FreeStandingItem(anchor.scene_id, sourceId);
    if (twin == nullptr)
    {
        return false;
    }
    const SceneItemRecord* step = twin;
    for (std::size_t walked = 0; step != nullptr && walked <= committed.scene_items.size(); ++walked)
    {
        if (!step->is_enabled)
        {
            return false;
        }
        if (step->parent_group_item_id.empty())
        {
            return true;
        }
        step = index.Item(step->parent_group_item_id);
    }
    return true;
}

// The preview of `item` from its capture `copy`, whose records are moved into `render`.
void ProjectPresetPreview(const DomainSnapshot& committed, const SceneItemRecord& item, const std::wstring& previewId,
                          DomainSnapshot& render, const Pose* zoom, PresetPreviewIndex& index,
                          SceneItemCopyRecord& copy)
{
    const SceneItemRecord* anchor = &item;
    if (const std::wstring owner = ReadPresetSetting(copy.source, kPresetOwner); !owner.empty())
    {
        if (const SceneItemRecord* found = index.Item(owner))
        {
            anchor = found;
        }
    }

    SceneRecord scene;
    scene.id = previewId;
    scene.collection_id = copy.source.collection_id;
    scene.name = copy.source.name;
    scene.is_hidden = true;
    scene.managed_by_system = true;
    scene.scene_type = kSceneTypeOrdinary;
    scene.user_panel_visible = false;
    scene.normal_panel_visible = false;
    render.scenes.push_back(std::move(scene));

    const Pose baseline = ReadZoomBaseline(copy.source);
    SourceDefinitionRecord source = std::move(copy.source);
    source.id = previewId;
    std::erase_if(source.settings, [](const SourceSettingRecord& setting) { return setting.key == kZoomPresets; });
    if (ReadPresetSetting(source, kPresetOwner).empty())
    {
        const auto owner = std::find_if(source.settings.begin(), source.settings.end(),
                                        [](const SourceSettingRecord& setting) { return setting.key == kPresetOwner; });
        if (owner == source.settings.end())
        {
            source.settings.push_back({kPresetOwner, SettingValue::Text(item.id)});
        }
        else
        {
            owner->value = SettingValue::Text(item.id);
        }
    }
    render.source_definitions.push_back(std::move(source));
    MoveFiltersUnder(copy.source_filters, previewId, previewId, render);

    for (SceneItemLayoutStateRecord& state : copy.layout_states)
    {
        state.scene_item_id = previewId;
        render.scene_item_layout_states.push_back(std::move(state));
    }
    MoveFiltersUnder(copy.item_filters, previewId, previewId, render);
    SceneItemRecord shown = std::move(copy.item);
    shown.id = previewId;
    shown.scene_id = previewId;
    shown.source_id = previewId;
    shown.shared_source_id.clear();
    shown.is_enabled = true;
    ResetTransitions(shown);
    render.scene_items.push_back(std::move(shown));

    for (SceneItemCopyRecord& layer : copy.children)
    {
        std::wstring layerId = QualifiedId(previewId, layer.item.id);
        for (SceneItemLayoutStateRecord& state : layer.layout_states)
        {
            if (zoom != nullptr)
            {
                if (const LayoutRecord* layout = index.Layout(state.layout_id))
                {
                    ApplyCameraZoom(state, *layout, layer.source, baseline, *zoom);
                }
            }
            state.scene_item_id = layerId;
            render.scene_item_layout_states.push_back(std::move(state));
        }
        MoveFiltersUnder(layer.item_filters, layerId, previewId, render);
        SceneItemRecord member = std::move(layer.item);
        member.id = std::move(layerId);
        member.scene_id = previewId;
        member.parent_group_item_id = previewId;
        ResetTransitions(member);
        if (!HasSetting(layer.source, kImageOwner))
        {
            member.is_enabled = member.is_enabled && ShownInAnchorScene(committed, index, *anchor, member.source_id);
        }
        render.scene_items.push_back(std::move(member));
    }
}

} // namespace

void ProjectPresetPreviews(const DomainSnapshot& committed, const std::unordered_set<std::wstring>& previewIds,
                           DomainSnapshot& render)
{
    if (previewIds.empty())
    {
        return;
    }
    PresetPreviewIndex index(committed);
    // The previews that name an item (and an existing zoom preset when they name one),
    // in the order of the set; their items are captured together.
    struct Pending
    {
        const std::wstring* previewId;
        std::optional<Pose> zoom;
    };
    std::vector<Pending> pending;
    std::vector<const SceneItemRecord*> items;
    constexpr std::size_t prefixLength = std::wstring_view(kPresetPreviewPrefix).size();
    for (const std::wstring& previewId : previewIds)
    {
        const SceneItemRecord* item = FindPresetPreviewItem(committed, previewId);
        if (item == nullptr)
        {
            continue;
        }
        const std::wstring_view rest = std::wstring_view(previewId).substr(prefixLength);
        const std::size_t colon = rest.find(L':');
        if (colon == std::wstring_view::npos)
        {
            pending.push_back({&previewId, std::nullopt});
            items.push_back(item);
            continue;
        }
        const std::wstring_view zoomId = rest.substr(colon + 1);
        const SourceDefinitionRecord* source = index.Source(item->source_id);
        if (zoomId.empty() || source == nullptr)
        {
            continue;
        }
        for (const ZoomPreset& preset : ReadZoomPresets(*source))
        {
            if (preset.Id == zoomId)
            {
                pending.push_back({&previewId, preset.Zoom});
                items.push_back(item);
                break;
            }
        }
    }
    if (items.empty())
    {
        return;
    }
    std::vector<SceneItemCopyRecord> copies;
    const std::vector<CoreResult> captured = CaptureSceneItemCopies(committed, items, copies);
    for (std::size_t preview = 0; preview < pending.size(); ++preview)
    {
        if (captured[preview].Succeeded())
        {
            const Pending& entry = pending[preview];
            ProjectPresetPreview(committed, *items[preview], *entry.previewId, render,
                                 entry.zoom ? &*entry.zoom : nullptr, index, copies[preview]);
        }
    }
}

void ProjectZoomPreview(DomainSnapshot& snapshot, const SceneItemRecord& item, const std::wstring& previewId,
                        const Pose& zoom)
{
    // Built apart first: the projection reads `snapshot` through the index while the
    // lists it would append to could move.
    SceneItemCopyRecord copy;
    if (CaptureSceneItemCopy(snapshot, item, copy).Failed())
    {
        return;
    }
    DomainSnapshot out;
    PresetPreviewIndex index(snapshot);
    ProjectPresetPreview(snapshot, item, previewId, out, &zoom, index, copy);
    const auto append = [](auto& to, auto& from) { to.insert(to.end(), std::make_move_iterator(from.begin()),
                                                            std::make_move_iterator(from.end())); };
    append(snapshot.scenes, out.scenes);
    append(snapshot.source_definitions, out.source_definitions);
    append(snapshot.scene_items, out.scene_items);
    append(snapshot.scene_item_layout_states, out.scene_item_layout_states);
    append(snapshot.filter_nodes, out.filter_nodes);
}

} // namespace Orvex::Native::Core::VirtualSets
