// The layered source projections every render-state refresh runs on its copy of the
// workspace (two editor previews, the active presets, four preset preview feeds, the assignment routes and
// the drawn form of the layered sources), against the deep copy of the same workspace
// the refresh makes anyway. The workspace holds 20 multilayer sources of 16 layers with 4 stored presets
// each.
#include "runtime/core/virtualsets/LayerPlacements.h"
#include "runtime/core/virtualsets/LayerPoses.h"
#include "runtime/core/virtualsets/PresetPreviews.h"
#include "runtime/core/virtualsets/PresetProjections.h"
#include "runtime/core/virtualsets/VirtualSetAssignments.h"
#include "runtime/core/virtualsets/VirtualSetDrafts.h"
#include "runtime/core/virtualsets/VirtualSetLibrary.h"
#include "runtime/core/virtualsets/VirtualSetPresets.h"
#include "runtime/core/virtualsets/VirtualSetPreviewProjection.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"
#include "runtime/core/workspace/WorkspaceIndex.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/WorkspaceSession.h"

#include "foundation/text/TextEncoding.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;

constexpr int kLayeredSources = 20;
// Over twenty sources this makes 80 stored presets.
constexpr int kStoredPresets = 4;

// Turns a failed setup step into an exception. Thrown while a function-local static is being
// built, it leaves that static unbuilt, so no benchmark measures a partly filled workspace.
void Require(const CoreResult& result, const char* what)
{
    if (result.Failed())
    {
        throw std::runtime_error(what);
    }
}

// Builds the workspace through the session's own calls and returns a snapshot that outlives the
// session. Each step feeds the next: the collection gives the layout and scene, the solid inputs
// fill the slots of a draft, the draft becomes a scene item, and the item's id addresses its
// presets.
DomainSnapshot LayeredWorkspace()
{
    WorkspaceSession session;
    CollectionRecord collection;
    collection.name = L"Main";
    LayoutRecord first;
    first.width = 1920;
    first.height = 1080;
    first.video_preset_id = L"video-layout-hd30";
    Require(session.InitializeCollection(collection, first, 0), "collection");
    const DomainSnapshot initial = session.Snapshot();
    const LayoutRecord* layout = FindActiveLayout(initial);
    // Takes the first scene of the active layout's collection that is visible, not managed by the
    // system, of type 0 and without a fixed source. All twenty layered sources are put into this
    // one scene, so a preview of it has many items to copy.
    const auto scene = std::find_if(initial.scenes.begin(), initial.scenes.end(), [&](const SceneRecord& s) {
        return s.collection_id == layout->collection_id && !s.is_hidden && !s.managed_by_system &&
               s.scene_type == 0 && s.fixed_source.empty();
    });
    const std::wstring sceneId = scene->id;
    const std::wstring layoutId = layout->id;

    VirtualSets::Set set;
    Require(VirtualSets::Open(L"builtin-multilayer-grid-4x4", set, VirtualSets::Kind::Multilayer), "set");
    std::vector<std::wstring> inputs;
    for (int index = 0; index < 16; ++index)
    {
        SourceDefinitionRecord input;
        Require(session.CreateSourceDefinition(L"Solid", L"Input " + std::to_wstring(index), input), "input");
        inputs.push_back(input.id);
    }
    for (int layered = 0; layered < kLayeredSources; ++layered)
    {
        // A new draft for each source, so nothing carries over from the one before. The modulo
        // reuses the sixteen inputs should the set have more slots: slot 17 would take input 1.
        VirtualSets::Draft draft = VirtualSets::CreateLibraryDraft(set);
        for (std::size_t slot = 0; slot < draft.Slots.size(); ++slot)
        {
            draft.Slots[slot].SourceId = inputs[slot % inputs.size()];
        }
        std::vector<VirtualSets::Placement> placements;
        // Placements and the encoded text both come from the draft, so its slots have to be filled
        // before either is made.
        Require(VirtualSets::ResolvePlacements(set, draft, placements), "placements");
        std::wstring text;
        Orvex::Native::Core::Text::TryUtf8ToWide(VirtualSets::EncodeDraft(draft), text);
        std::wstring itemId;
        Require(session.SetVirtualSetSource(sceneId, layoutId, set.Id, L"Layered " + std::to_wstring(layered), text,
                                            L"", true, placements, &draft, &itemId, &set, false),
                "layered source");
        for (int preset = 0; preset < kStoredPresets; ++preset)
        {
            VirtualSets::PresetCommand duplicate;
            duplicate.ItemId = itemId;
            duplicate.SceneId = sceneId;
            duplicate.LayoutId = layoutId;
            // Every stored preset is copied from the original, not from the copy made just before
            // it. Action keeps its default here, while the select command below sets it to 1.
            duplicate.PresetId = VirtualSets::kOriginalPreset;
            std::wstring created;
            Require(session.ChangeMultilayerPreset(duplicate, created, nullptr), "preset");
            // Runs only after the last copy and only for even sources: 0, 2 and so on up to 18 get
            // their fourth stored preset selected, and the ten odd ones get no select command. The
            // active preset projection thus works on a mix of both.
            if (preset == kStoredPresets - 1 && layered % 2 == 0)
            {
                VirtualSets::PresetCommand select = duplicate;
                select.Action = 1;
                select.PresetId = created;
                Require(session.ChangeMultilayerPreset(select, created, nullptr), "select");
            }
        }
    }
    return session.Snapshot();
}

// Built once and shared as const by the benchmarks below. Projections change the snapshot they are
// given, so each benchmark projects into its own copy.
const DomainSnapshot& Workspace()
{
    static const DomainSnapshot workspace = LayeredWorkspace();
    return workspace;
}

// Preview feeds of the first four layered items.
const std::unordered_set<std::wstring>& PreviewFeeds()
{
    static const std::unordered_set<std::wstring> feeds = [] {
        std::unordered_set<std::wstring> ids;
        const DomainSnapshot& workspace = Workspace();
        for (const SceneItemRecord& item : workspace.scene_items)
        {
            const SourceDefinitionRecord* source = FindSourceDefinition(workspace, item.source_id);
            // Takes items that sit in no group and whose source is layered with no preset owner
            // set. The null test has to come before the source is read. After four ids the loop
            // runs on without adding more.
            if (ids.size() < 4 && item.parent_group_item_id.empty() && source != nullptr &&
                VirtualSets::IsLayeredSource(*source) &&
                VirtualSets::ReadPresetSetting(*source, VirtualSets::kPresetOwner).empty())
            {
                ids.insert(VirtualSets::kPresetPreviewPrefix + item.id);
            }
        }
        return ids;
    }();
    return feeds;
}

// Editor previews of the first two layered items, each with the item's own draft.
const std::vector<VirtualSets::ScenePreview>& EditorPreviews()
{
    static const std::vector<VirtualSets::ScenePreview> previews = [] {
        std::vector<VirtualSets::ScenePreview> built;
        const DomainSnapshot& workspace = Workspace();
        VirtualSets::Set set;
        Require(VirtualSets::Open(L"builtin-multilayer-grid-4x4", set, VirtualSets::Kind::Multilayer), "set");
        const LayoutRecord* layout = FindActiveLayout(workspace);
        for (const SceneItemRecord& item : workspace.scene_items)
        {
            const SourceDefinitionRecord* source = FindSourceDefinition(workspace, item.source_id);
            // The same choice of items as in PreviewFeeds(), written as reasons to skip. Both walk
            // scene_items in order, so the two items previewed here are also the first two of the
            // four feeds.
            if (built.size() == 2 || !item.parent_group_item_id.empty() || source == nullptr ||
                !VirtualSets::IsLayeredSource(*source) ||
                !VirtualSets::ReadPresetSetting(*source, VirtualSets::kPresetOwner).empty())
            {
                continue;
            }
            std::optional<VirtualSets::Draft> draft =
                VirtualSets::EditableLayeredDraft(workspace, set, item, layout->id);
            // Without this, an item that has no editable draft would be read through an empty
            // optional just below.
            if (!draft)
            {
                throw std::runtime_error("draft");
            }
            // The zoom is settled before the placements are worked out from the draft, and the
            // draft is moved into the preview only after that last use.
            VirtualSets::ResolveDraftZoom(set, *draft);
            VirtualSets::ScenePreview preview;
            // built.size() is 0 and then 1, so the two ids differ in their last digit. They have
            // to differ, since BM_EditorPreviewCopyFloor uses the id as a scene id and as the
            // prefix of copied item ids.
            preview.Id = L"vsp-0000000000000000000000000000000" + std::to_wstring(built.size());
            preview.SceneId = item.scene_id;
            preview.LayoutId = layout->id;
            preview.SetId = set.Id;
            preview.Name = set.Name;
            preview.SceneItemId = item.id;
            Require(VirtualSets::ResolvePlacements(set, *draft, preview.Placements), "placements");
            preview.Draft = std::move(*draft);
            built.push_back(std::move(preview));
        }
        return built;
    }();
    return previews;
}

// Projects the previews one after the other into the same snapshot with one shared id map, so the
// second works on a render that has already been through the first.
void ProjectEditorPreviews(DomainSnapshot& render, std::unordered_map<std::wstring, std::wstring>& ids)
{
    for (const VirtualSets::ScenePreview& preview : EditorPreviews())
    {
        benchmark::DoNotOptimize(VirtualSets::ProjectPreview(render, preview, &ids));
    }
}

// The baseline for the projections. The copy dies at the end of the loop body with the timer
// running, so the time covers both making and freeing it; the projection benchmarks empty theirs
// while paused.
void BM_WorkspaceDeepCopy(benchmark::State& state)
{
    const DomainSnapshot& workspace = Workspace();
    for (auto _ : state)
    {
        DomainSnapshot copy = workspace;
        benchmark::DoNotOptimize(copy);
    }
    state.counters["sceneItems"] = static_cast<double>(workspace.scene_items.size());
    state.counters["layoutStates"] = static_cast<double>(workspace.scene_item_layout_states.size());
    state.counters["filterNodes"] = static_cast<double>(workspace.filter_nodes.size());
    state.counters["sources"] = static_cast<double>(workspace.source_definitions.size());
    state.counters["scenes"] = static_cast<double>(workspace.scenes.size());
}
BENCHMARK(BM_WorkspaceDeepCopy)->Unit(benchmark::kMicrosecond);

void BM_LayeredProjections(benchmark::State& state)
{
    const DomainSnapshot& workspace = Workspace();
    // The deep copy each iteration makes anyway, timed beside the projections, gives the
    // ratio of the two from the same moments of a loaded machine.
    using Clock = std::chrono::steady_clock;
    // Wall time summed apart from the benchmark's own timer. The copy is made while that timer is
    // paused, so its cost shows up only in this sum.
    Clock::duration copying{};
    Clock::duration projecting{};
    for (auto _ : state)
    {
        state.PauseTiming();
        const Clock::time_point copyStart = Clock::now();
        DomainSnapshot render = workspace;
        copying += Clock::now() - copyStart;
        std::unordered_map<std::wstring, std::wstring> layerKeys;
        std::unordered_map<std::wstring, std::wstring> previewIds;
        state.ResumeTiming();
        const Clock::time_point projectStart = Clock::now();
        ProjectEditorPreviews(render, previewIds);
        const std::vector<VirtualSets::ProjectedPreset> presets = VirtualSets::ProjectMultilayerPresets(render, layerKeys);
        VirtualSets::ProjectPresetPreviews(workspace, PreviewFeeds(), render);
        // Built after the projections that bring in preview items, because the two calls below
        // work from this index; one made earlier would not cover those items.
        const VirtualSets::SceneItemIndex items(render.scene_items);
        const VirtualSets::AssignmentRoutes routes = VirtualSets::ResolveAssignments(render, items);
        VirtualSets::ProjectLayeredSources(render, routes, items);
        benchmark::DoNotOptimize(presets);
        benchmark::DoNotOptimize(render);
        projecting += Clock::now() - projectStart;
        state.PauseTiming();
        // Frees the copy while the timer is paused. render itself dies after ResumeTiming, so
        // without this the release of the whole workspace would be timed.
        render = DomainSnapshot{};
        state.ResumeTiming();
    }
    // There is nothing to divide by if no copy was timed. Both sums cover the same iterations, so
    // the ratio needs no count: 6 ms of projecting against 4 ms of copying gives 1.5.
    if (copying.count() > 0)
    {
        state.counters["perCopy"] =
            std::chrono::duration<double>(projecting).count() / std::chrono::duration<double>(copying).count();
    }
}
BENCHMARK(BM_LayeredProjections)->Unit(benchmark::kMicrosecond);

// The active preset projection alone.
void BM_ActivePresetProjection(benchmark::State& state)
{
    const DomainSnapshot& workspace = Workspace();
    for (auto _ : state)
    {
        state.PauseTiming();
        DomainSnapshot render = workspace;
        // New for each iteration, like the copy, so no keys from an earlier pass affect the work.
        std::unordered_map<std::wstring, std::wstring> layerKeys;
        state.ResumeTiming();
        const std::vector<VirtualSets::ProjectedPreset> presets = VirtualSets::ProjectMultilayerPresets(render, layerKeys);
        benchmark::DoNotOptimize(presets);
        state.PauseTiming();
        render = DomainSnapshot{};
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ActivePresetProjection)->Unit(benchmark::kMicrosecond);

// The four preset preview feeds alone.
void BM_PresetPreviewProjection(benchmark::State& state)
{
    const DomainSnapshot& workspace = Workspace();
    for (auto _ : state)
    {
        state.PauseTiming();
        DomainSnapshot render = workspace;
        state.ResumeTiming();
        // render is a plain copy here, without the editor previews and active presets that are
        // projected before this call in BM_LayeredProjections.
        VirtualSets::ProjectPresetPreviews(workspace, PreviewFeeds(), render);
        benchmark::DoNotOptimize(render);
        state.PauseTiming();
        render = DomainSnapshot{};
        state.ResumeTiming();
    }
    state.counters["previews"] = static_cast<double>(PreviewFeeds().size());
}
BENCHMARK(BM_PresetPreviewProjection)->Unit(benchmark::kMicrosecond);

// The two editor previews alone.
void BM_EditorPreviewProjection(benchmark::State& state)
{
    const DomainSnapshot& workspace = Workspace();
    for (auto _ : state)
    {
        state.PauseTiming();
        DomainSnapshot render = workspace;
        std::unordered_map<std::wstring, std::wstring> ids;
        state.ResumeTiming();
        ProjectEditorPreviews(render, ids);
        benchmark::DoNotOptimize(render);
        state.PauseTiming();
        render = DomainSnapshot{};
        state.ResumeTiming();
    }
    state.counters["previews"] = static_cast<double>(EditorPreviews().size());
}
BENCHMARK(BM_EditorPreviewProjection)->Unit(benchmark::kMicrosecond);

// The assignment routes and the drawn form of the layered sources alone, over the render
// copy as the refresh hands it to them: with the editor previews, the active presets and
// the preset previews already projected, so the items of every preview scene are routed
// too.
void BM_RoutesAndLayeredSources(benchmark::State& state)
{
    const DomainSnapshot& workspace = Workspace();
    std::size_t routedItems = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        DomainSnapshot render = workspace;
        std::unordered_map<std::wstring, std::wstring> layerKeys;
        std::unordered_map<std::wstring, std::wstring> previewIds;
        // These three projections run while paused, as they only bring render to the state the
        // timed calls start from.
        ProjectEditorPreviews(render, previewIds);
        benchmark::DoNotOptimize(VirtualSets::ProjectMultilayerPresets(render, layerKeys));
        VirtualSets::ProjectPresetPreviews(workspace, PreviewFeeds(), render);
        // Counted after the projections, unlike the sceneItems of BM_WorkspaceDeepCopy, which
        // covers the workspace alone. Each iteration starts from the same workspace, so the last
        // value is the one reported.
        routedItems = render.scene_items.size();
        state.ResumeTiming();
        const VirtualSets::SceneItemIndex items(render.scene_items);
        const VirtualSets::AssignmentRoutes routes = VirtualSets::ResolveAssignments(render, items);
        VirtualSets::ProjectLayeredSources(render, routes, items);
        benchmark::DoNotOptimize(render);
        state.PauseTiming();
        render = DomainSnapshot{};
        state.ResumeTiming();
    }
    state.counters["sceneItems"] = static_cast<double>(routedItems);
}
BENCHMARK(BM_RoutesAndLayeredSources)->Unit(benchmark::kMicrosecond);

// The least the two editor previews can cost as a preview is defined: a hidden scene
// holding a renamed copy of every item of the previewed item's scene, with their layout
// states and item filters, and nothing else (no routes, no layers, no draft). The scene
// holds about 340 of the workspace's 1,702 items (each stored preset has a hidden scene
// of its own), yet this is close to the workspace copy: a renamed copy costs about twice
// a plain one, and the render copy's full vectors move on the first append.
void BM_EditorPreviewCopyFloor(benchmark::State& state)
{
    const DomainSnapshot& workspace = Workspace();
    for (auto _ : state)
    {
        state.PauseTiming();
        DomainSnapshot render = workspace;
        state.ResumeTiming();
        for (const VirtualSets::ScenePreview& preview : EditorPreviews())
        {
            const std::wstring& P = preview.Id;
            // Maps the id of an original item to the id of its copy. The first loop fills it; the
            // layout state and filter loops use it both to pick the records that belong to copied
            // items and to point the new records at the copies.
            std::unordered_map<std::wstring_view, std::wstring, WorkspaceKeyHash> copies;
            // The count is fixed before the loop, so the copies appended at the end are not
            // visited. Access goes by index because push_back can move the vector's storage. The
            // second preview also scans the first one's copies, but these carry the first
            // preview's id as their scene and do not match.
            const std::size_t itemCount = render.scene_items.size();
            for (std::size_t index = 0; index < itemCount; ++index)
            {
                if (render.scene_items[index].scene_id != preview.SceneId)
                {
                    continue;
                }
                SceneItemRecord copy = render.scene_items[index];
                // The prefix keeps ids apart within render: an item with id a becomes the
                // preview's id, a colon and a, so two previews of the same scene do not clash.
                copy.id = P + L":" + copy.id;
                copy.scene_id = P;
                // Recorded before the push_back, because moving the copy away takes its id along.
                copies.emplace(render.scene_items[index].id, copy.id);
                render.scene_items.push_back(std::move(copy));
            }
            const std::size_t stateCount = render.scene_item_layout_states.size();
            for (std::size_t index = 0; index < stateCount; ++index)
            {
                // States of items outside the previewed scene are not found and get no copy. Only
                // the item reference changes in the new record; its other fields are kept.
                if (const auto copy = copies.find(render.scene_item_layout_states[index].scene_item_id);
                    copy != copies.end())
                {
                    SceneItemLayoutStateRecord record = render.scene_item_layout_states[index];
                    record.scene_item_id = copy->second;
                    render.scene_item_layout_states.push_back(std::move(record));
                }
            }
            const std::size_t nodeCount = render.filter_nodes.size();
            for (std::size_t index = 0; index < nodeCount; ++index)
            {
                // Only nodes owned by a copied item are found, so filters with other owners are
                // left out. A node has an id of its own, which needs the prefix as well as the new
                // owner.
                if (const auto copy = copies.find(render.filter_nodes[index].owner_id); copy != copies.end())
                {
                    FilterNodeRecord node = render.filter_nodes[index];
                    node.id = P + L":" + node.id;
                    node.owner_id = copy->second;
                    render.filter_nodes.push_back(std::move(node));
                }
            }
        }
        benchmark::DoNotOptimize(render);
        state.PauseTiming();
        render = DomainSnapshot{};
        state.ResumeTiming();
    }
    state.counters["previews"] = static_cast<double>(EditorPreviews().size());
}
BENCHMARK(BM_EditorPreviewCopyFloor)->Unit(benchmark::kMicrosecond);

} // namespace
