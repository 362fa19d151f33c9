// The render thread copies the committed render state once per frame, sets the frame's
// values and rewrites a few records. This measures that frame copy against a copy of
// every record at three workspace sizes (sources, items; ten items per scene).
#include "runtime/graphics/renderstate/SceneRenderState.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;

// Gives each record nested data of its own: an id, a kind and two named parameters. Sources and
// items both carry one, so copying either record means copying this too.
SceneRenderFilterNode Filter(const std::wstring& id)
{
    SceneRenderFilterNode node;
    node.id = id;
    node.nodeKind = L"orvex_color_correction";
    node.parameters.push_back({L"gamma", SceneRenderValueDouble, false, 0, 1.2, L""});
    node.parameters.push_back({L"contrast", SceneRenderValueDouble, false, 0, 0.1, L""});
    return node;
}

// Needs a sourceCount above zero when there are items, because item source ids are taken modulo
// it. Ids are built from running indexes, so scenes, items, multiviews and layers can refer to
// each other by rebuilding the same string.
SceneRenderState BuildState(int sourceCount, int itemCount)
{
    SceneRenderState state;
    state.layoutId = L"layout-main";
    state.collectionId = L"collection-1";
    // Reads the first 16 entries of the kinds table, so the table must hold at least that many.
    for (int index = 0; index < 16; ++index)
    {
        state.previewGuides.push_back({kSceneRenderPreviewGuideKinds[index], false, 0x66FFFFFFu});
    }
    for (int index = 0; index < sourceCount; ++index)
    {
        SceneRenderSource& source = state.sources.emplace_back();
        source.id = L"source-" + std::to_wstring(index);
        source.providerKey = L"orvex.camera";
        source.name = L"Camera " + std::to_wstring(index);
        source.sourceType = 2;
        for (int setting = 0; setting < 8; ++setting)
        {
            source.settings.push_back(
                {L"setting." + std::to_wstring(setting), SceneRenderValueText, false, 0, 0.0, L"value of the setting"});
        }
        // Runs after source.id is set, since the filter id is derived from it, as in
        // source-3-filter.
        source.filters.push_back(Filter(source.id + L"-filter"));
    }
    // The floor of one keeps the division in the item loop from dividing by zero. 1000 items give
    // 100 scenes of 10, and 7 items give one scene of 7. A count such as 105 is rounded down: 10
    // scenes of 10.
    const int sceneCount = std::max(itemCount / 10, 1);
    for (int sceneIndex = 0; sceneIndex < sceneCount; ++sceneIndex)
    {
        SceneRenderScene& scene = state.scenes.emplace_back();
        scene.id = L"scene-" + std::to_wstring(sceneIndex);
        scene.layoutId = state.layoutId;
        scene.name = L"Scene " + std::to_wstring(sceneIndex);
        scene.width = 1920;
        scene.height = 1080;
        for (int itemIndex = 0; itemIndex < itemCount / sceneCount; ++itemIndex)
        {
            SceneRenderItem& item = scene.items.emplace_back();
            item.id = scene.id + L"-item-" + std::to_wstring(itemIndex);
            // Numbers items across scenes and wraps at the source count, so each id names an
            // existing source. With 50 sources, item 3 of scene 7 gives 73 % 50 = 23, hence
            // source-23.
            item.sourceId = L"source-" + std::to_wstring((sceneIndex * 10 + itemIndex) % sourceCount);
            item.displayOrder = itemIndex;
            item.horizontalScale = 640;
            item.verticalScale = 360;
            item.filters.push_back(Filter(item.id + L"-filter"));
        }
    }
    for (int index = 0; index < 2; ++index)
    {
        MultiviewRenderDefinition& multiview = state.multiviews.emplace_back();
        multiview.id = L"multiview-" + std::to_wstring(index);
        for (int sceneIndex = 0; sceneIndex < 8; ++sceneIndex)
        {
            // Names scene-0 to scene-7, which exist only from 80 items up; the smallest run has 10
            // scenes.
            multiview.scenes.push_back({L"scene-" + std::to_wstring(sceneIndex), sceneIndex});
        }
    }
    for (int index = 0; index < 4; ++index)
    {
        ChannelLayerRenderDefinition& layer = state.channelLayers.emplace_back();
        layer.layerId = L"layer-" + std::to_wstring(index);
        layer.layoutId = state.layoutId;
        layer.sceneIds = {L"scene-0", L"scene-1"};
    }
    return state;
}

// The state as a plain deep copy would make it: every list element copied.
template <typename T> SharedList<T> DeepCopyList(const SharedList<T>& list)
{
    SharedList<T> copy;
    // Reserves the full size first, so that regrowing the list does not add to the measured copy.
    copy.reserve(list.size());
    for (const T& element : list)
    {
        copy.push_back(element);
    }
    return copy;
}

void BM_DeepCopyOfEveryRecord(benchmark::State& run)
{
    // Built before the loop, so the setup is not timed.
    const SceneRenderState committed = BuildState(static_cast<int>(run.range(0)), static_cast<int>(run.range(1)));
    for (auto _ : run)
    {
        // Carries over the fields outside the four lists replaced below. The time therefore
        // includes this plain copy, and also the destruction of the frame at the end of each pass.
        SceneRenderState frame = committed;
        frame.sources = DeepCopyList(committed.sources);
        frame.scenes = DeepCopyList(committed.scenes);
        frame.multiviews = DeepCopyList(committed.multiviews);
        frame.channelLayers = DeepCopyList(committed.channelLayers);
        benchmark::DoNotOptimize(frame);
    }
}

void BM_FrameCopyWithOneItemRewritten(benchmark::State& run)
{
    const SceneRenderState committed = BuildState(static_cast<int>(run.range(0)), static_cast<int>(run.range(1)));
    // A running transition rewrites the same scene frame after frame.
    const std::size_t rewritten = committed.scenes.size() / 2;
    // Lives outside the loop so that it keeps counting between passes; frame 90 gets a time of 1.5
    // seconds.
    std::uint64_t frameNumber = 0;
    for (auto _ : run)
    {
        SceneRenderState frame = committed;
        frame.frameNumber = ++frameNumber;
        frame.frameTimeSeconds = static_cast<double>(frameNumber) / 60.0;
        // Changes only this pass's frame, so the next pass starts again from the same committed
        // state. Index 0 needs a scene with at least one item, which holds for the registered
        // sizes.
        SceneRenderItem& item = frame.scenes.Edit(rewritten).items[0];
        item.visibilityTransition.progress = 0.5;
        benchmark::DoNotOptimize(frame);
    }
}

} // namespace

BENCHMARK(BM_DeepCopyOfEveryRecord)->Args({50, 100})->Args({200, 1000})->Args({1000, 4000})->Unit(benchmark::kMicrosecond);
// Uses the same size pairs as the deep copy, so the results can be compared row by row.
BENCHMARK(BM_FrameCopyWithOneItemRewritten)
    ->Args({50, 100})
    ->Args({200, 1000})
    ->Args({1000, 4000})
    ->Unit(benchmark::kMicrosecond);
