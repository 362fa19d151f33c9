// The studio render snapshot with Duplicate Scene on: a copy of the whole workspace
// plus the frozen program scenes, built whenever the render state is rebuilt.
#include "runtime/core/scenes/StudioTransitionSession.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{

using namespace Orvex::Native::Core;

// About `rows` workspace rows: 100 scenes of the active collection, items spread over
// them with one layout state each, a source per item, and filler sources.
DomainSnapshot Workspace(std::size_t rows)
{
    DomainSnapshot domain;
    CollectionRecord collection;
    collection.id = L"col";
    collection.is_active = true;
    collection.preview_scene_id = L"scene-0";
    collection.program_scene_id = L"scene-1";
    domain.collections.push_back(collection);
    LayoutRecord layout;
    layout.id = L"lay";
    layout.collection_id = L"col";
    layout.is_active = true;
    domain.layouts.push_back(layout);
    constexpr std::size_t kScenes = 100;
    for (std::size_t i = 0; i < kScenes; ++i)
    {
        SceneRecord scene;
        scene.id = L"scene-" + std::to_wstring(i);
        scene.collection_id = L"col";
        domain.scenes.push_back(scene);
    }
    const std::size_t items = rows / 3;
    for (std::size_t i = 0; i < items; ++i)
    {
        SourceDefinitionRecord source;
        source.id = L"source-" + std::to_wstring(i);
        source.collection_id = L"col";
        source.source_type_value = 1;
        domain.source_definitions.push_back(source);
        SceneItemRecord item;
        item.id = L"item-" + std::to_wstring(i);
        item.scene_id = L"scene-" + std::to_wstring(i % kScenes);
        item.source_id = source.id;
        domain.scene_items.push_back(item);
        SceneItemLayoutStateRecord state;
        state.layout_id = L"lay";
        state.scene_item_id = item.id;
        domain.scene_item_layout_states.push_back(state);
    }
    return domain;
}

void BM_RenderSnapshotDuplicateScene(benchmark::State& state)
{
    const DomainSnapshot domain = Workspace(static_cast<std::size_t>(state.range(0)));
    StudioTransitionSession session;
    if (session.ConfigureOptions(domain, true, false).Failed() || session.EnableStudioMode(domain).Failed())
    {
        state.SkipWithError("studio mode could not start");
        return;
    }
    for (auto _ : state)
    {
        StudioRenderSnapshot render = session.RenderSnapshot(domain, {});
        benchmark::DoNotOptimize(render.domain.scene_items.data());
    }
}
BENCHMARK(BM_RenderSnapshotDuplicateScene)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
