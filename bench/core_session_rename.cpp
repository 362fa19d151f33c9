// One scene rename through the core session's facade (the edit frame, the commit with
// its row save, the publication and the undo step) on workspaces of about 10k and
// 100k rows: one collection whose scenes hold 24 items of one source, each item with
// its layout state. The undo history is emptied outside the timing after every
// rename, so that every iteration records into the same history depth.
//
// The snapshot copy case times one whole copy of the same workspace: the share of a
// rename spent copying snapshots is the copies a rename makes times that figure,
// divided by the rename's time.

#include "runtime/core/CoreSession.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SceneTabs.h"
#include "tests/core/support/N_WorkspaceFixture.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <stdlib.h>

namespace
{

using namespace Orvex::Native::Core;

constexpr int kItemsPerScene = 24;
// A scene row, and per item its row and its layout state.
constexpr int kRowsPerScene = 1 + 2 * kItemsPerScene;

void Check(const CoreResult& result, const char* what)
{
    if (result.Failed())
    {
        throw std::runtime_error(std::string(what) + " failed");
    }
}

DomainSnapshot Workspace(int rows)
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    SourceDefinitionRecord source;
    source.id = L"src_color";
    source.collection_id = L"col_main";
    source.name = L"Color";
    source.source_type_value = 0;
    source.provider_key = std::wstring(SourceTypeRegistry::FindByValue(std::uint32_t{0})->name);
    snapshot.source_definitions.push_back(source);
    const int scenes = rows / kRowsPerScene;
    for (int s = 0; s < scenes; ++s)
    {
        SceneRecord scene;
        scene.id = L"scn_" + std::to_wstring(s);
        scene.collection_id = L"col_main";
        scene.name = L"Scene " + std::to_wstring(s);
        scene.display_order = s + 1;
        snapshot.scenes.push_back(scene);
        for (int i = 0; i < kItemsPerScene; ++i)
        {
            SceneItemRecord item;
            item.id = scene.id + L"_itm_" + std::to_wstring(i);
            item.scene_id = scene.id;
            item.source_id = source.id;
            item.display_order = i;
            snapshot.scene_items.push_back(item);
            SceneItemLayoutStateRecord state;
            state.layout_id = L"lay_main";
            state.scene_item_id = item.id;
            snapshot.scene_item_layout_states.push_back(state);
        }
    }
    ReconcileSceneTabs(snapshot);
    return snapshot;
}

class OpenedWorkspace
{
public:
    explicit OpenedWorkspace(int rows)
    {
        char pattern[] = "/tmp/orvex-bench-core-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
        {
            throw std::runtime_error("mkdtemp failed");
        }
        folder_ = pattern;
        ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        {
            PersistenceSession persistence;
            Check(persistence.Open(folder_ / "core.db"), "open");
            Check(persistence.SaveDomain(Workspace(rows), nullptr), "seed");
        }
        core_ = std::make_unique<CoreSession>(
            [](const std::wstring&) { return std::pair<std::uint32_t, std::uint32_t>{}; },
            [](const SourceDefinitionRecord&) { return std::uint32_t{0}; });
        Check(core_->Open(folder_ / "core.db"), "core open");
    }
    ~OpenedWorkspace()
    {
        core_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    CoreSession& Core() { return *core_; }

private:
    std::filesystem::path folder_;
    std::unique_ptr<CoreSession> core_;
};

void BM_RenameSceneThroughTheFacade(benchmark::State& state)
{
    OpenedWorkspace workspace(static_cast<int>(state.range(0)));
    CoreSession& core = workspace.Core();
    bool flip = false;
    for (auto _ : state)
    {
        Check(core.RenameScene(L"scn_0", flip ? L"Opening" : L"Closing"), "rename");
        flip = !flip;
        state.PauseTiming();
        core.Workspace().ClearDomainMutationHistory();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}

void BM_CopyWorkspaceSnapshot(benchmark::State& state)
{
    const DomainSnapshot snapshot = Workspace(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        DomainSnapshot copy = snapshot;
        benchmark::DoNotOptimize(copy);
    }
    state.counters["rows"] = static_cast<double>(state.range(0));
}

BENCHMARK(BM_RenameSceneThroughTheFacade)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyWorkspaceSnapshot)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
