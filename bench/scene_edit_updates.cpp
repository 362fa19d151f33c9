// One pointer event of a move and of a transform drag in the scene edit session, on a
// scene of 50 other items inside workspaces of about 1k and 100k rows. The updates work
// on the geometry frozen when the gesture began, so neither the workspace size nor the
// heap should show in them: the "allocs" counter is heap allocations per update.
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SceneEditSession.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

// The replaced global operators below pair malloc with free; GCC takes the pairing of a
// replaced operator new with free for a mismatch once they are inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace
{

std::atomic<std::uint64_t> allocations{0};

} // namespace

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* memory = std::malloc(size == 0 ? 1 : size))
    {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace
{

using namespace Orvex::Native::Core;

constexpr std::size_t kReferenceItems = 50;
constexpr std::size_t kMovedItems = 20;

void AddItem(DomainSnapshot& domain, const std::wstring& id, const std::wstring& sceneId, double x, double y)
{
    SourceDefinitionRecord source;
    source.id = L"src-" + id;
    source.collection_id = L"col";
    source.source_type_value = static_cast<std::uint32_t>(SourceType::Solid);
    source.settings = {{L"width", SettingValue::Int64(160)}, {L"height", SettingValue::Int64(90)}};
    domain.source_definitions.push_back(source);
    SceneItemRecord item;
    item.id = id;
    item.scene_id = sceneId;
    item.source_id = source.id;
    domain.scene_items.push_back(item);
    SceneItemLayoutStateRecord state;
    state.layout_id = L"lay";
    state.scene_item_id = id;
    state.x = x;
    state.y = y;
    domain.scene_item_layout_states.push_back(state);
}

// The edited scene holds 50 reference items and 20 that can be moved; filler scenes with
// an item, its source and its layout state each make up the rest of about `rows` rows.
DomainSnapshot Workspace(std::size_t rows)
{
    DomainSnapshot domain;
    CollectionRecord collection;
    collection.id = L"col";
    collection.is_active = true;
    domain.collections.push_back(collection);
    LayoutRecord layout;
    layout.id = L"lay";
    layout.collection_id = L"col";
    domain.layouts.push_back(layout);
    SceneRecord scene;
    scene.id = L"edited";
    scene.collection_id = L"col";
    domain.scenes.push_back(scene);
    for (std::size_t i = 0; i < kReferenceItems; ++i)
    {
        AddItem(domain, L"ref-" + std::to_wstring(i), L"edited", static_cast<double>(i % 10) * 190,
                static_cast<double>(i / 10) * 200);
    }
    for (std::size_t i = 0; i < kMovedItems; ++i)
    {
        AddItem(domain, L"moved-" + std::to_wstring(i), L"edited", 40 + static_cast<double>(i) * 7, 500);
    }
    for (std::size_t i = 0; domain.source_definitions.size() * 3 < rows; ++i)
    {
        if (i % 20 == 0)
        {
            scene.id = L"filler-" + std::to_wstring(i / 20);
            domain.scenes.push_back(scene);
        }
        AddItem(domain, L"filler-item-" + std::to_wstring(i), scene.id, 0, 0);
    }
    return domain;
}

std::vector<std::wstring> MovedIds(std::size_t count)
{
    std::vector<std::wstring> ids;
    for (std::size_t i = 0; i < count; ++i)
    {
        ids.push_back(L"moved-" + std::to_wstring(i));
    }
    return ids;
}

void BM_UpdateMove(benchmark::State& state)
{
    const DomainSnapshot domain = Workspace(static_cast<std::size_t>(state.range(0)));
    SceneEditSession session;
    if (session.BeginMove(domain, L"edited", L"lay", MovedIds(static_cast<std::size_t>(state.range(1))), 0, 0, {}, {})
            .Failed())
    {
        state.SkipWithError("the move could not begin");
        return;
    }
    double dx = 0.0;
    const std::uint64_t before = allocations.load();
    for (auto _ : state)
    {
        dx = dx > 300.0 ? 0.0 : dx + 1.25;
        benchmark::DoNotOptimize(session.UpdateMove(dx, dx * 0.5, false));
    }
    state.counters["allocs"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UpdateMove)->ArgsProduct({{1000, 100000}, {1, 20}})->ArgNames({"rows", "moved"});

// A corner resize of a rotated item with edge snapping on, the dearest path of a drag.
void BM_UpdateTransformDrag(benchmark::State& state)
{
    DomainSnapshot domain = Workspace(static_cast<std::size_t>(state.range(0)));
    const bool rotated = state.range(1) != 0;
    for (SceneItemLayoutStateRecord& layoutState : domain.scene_item_layout_states)
    {
        if (layoutState.scene_item_id == L"moved-0")
        {
            layoutState.rotation_degrees = rotated ? 30.0 : 0.0;
        }
    }
    SceneEditSession session;
    if (session
            .BeginTransformDrag(domain, L"edited", L"lay", L"moved-0", SceneEditTransformDragRole::BottomRight, 200,
                                590, {}, {})
            .Failed())
    {
        state.SkipWithError("the drag could not begin");
        return;
    }
    double d = 0.0;
    const std::uint64_t before = allocations.load();
    for (auto _ : state)
    {
        d = d > 300.0 ? 0.0 : d + 1.25;
        benchmark::DoNotOptimize(session.UpdateTransformDrag(200 + d, 590 + d * 0.4, kTransformDragAlternate));
    }
    state.counters["allocs"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_UpdateTransformDrag)->ArgsProduct({{1000, 100000}, {0, 1}})->ArgNames({"rows", "rotated"});

} // namespace
