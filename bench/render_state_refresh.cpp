// The render-state refresh of a running session over workspaces of 50 sources and 100
// items, 200 and 1,000, and 1,000 and 4,000 (ten items per scene, one collection and
// layout), with one item moved through the core session before every refresh (outside
// the timing). The graphics session runs on Mesa's CPU Vulkan driver.
//
// BM_Refresh: one whole refresh; counters are the mean time of each of its eleven
// stages in microseconds, read through the refresh's stage clock.
// BM_RefreshLayered: the same with 20 multilayer sources of 16 layers and 4 stored
// presets each added to the second scene (the first keeps the moved item free).
// BM_BuildAlone: the render-state build of the same working copy, nothing else.
// BM_FrameState / BM_DeepCopy: with the largest state committed, the copy the render
// thread makes of it every frame against a copy of every record.
#include "runtime/core/CoreSession.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SceneTabs.h"
#include "runtime/core/virtualsets/LayerPlacements.h"
#include "runtime/core/virtualsets/VirtualSetDrafts.h"
#include "runtime/core/virtualsets/VirtualSetLibrary.h"
#include "runtime/core/virtualsets/VirtualSetPresets.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/RenderStateBuild.h"
#include "tests/core/support/N_WorkspaceFixture.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orvex::Native::Graphics
{

// The committed state where it lives: on the render thread.
struct GraphicsSessionRenderStateProbe
{
    static SceneRenderState Committed(GraphicsSession& session)
    {
        SceneRenderState copy;
        session.renderThread_.ExecuteAndWait([&] { copy = session.committedState_; }, false);
        return copy;
    }
};

} // namespace Orvex::Native::Graphics

namespace
{

namespace Core = Orvex::Native::Core;
namespace Graphics = Orvex::Native::Graphics;
namespace Runtime = Orvex::Native::Runtime;

constexpr int kItemsPerScene = 10;

void Check(bool succeeded, const char* what)
{
    if (!succeeded)
    {
        throw std::runtime_error(std::string(what) + " failed");
    }
}

Core::DomainSnapshot Workspace(int sources, int items)
{
    Core::DomainSnapshot snapshot = Core::Testing::MinimalValidWorkspace();
    const std::wstring providerKey(Core::SourceTypeRegistry::FindByValue(std::uint32_t{0})->name);
    for (int index = 0; index < sources; ++index)
    {
        Core::SourceDefinitionRecord source;
        source.id = L"src_" + std::to_wstring(index);
        source.collection_id = L"col_main";
        source.name = L"Clip " + std::to_wstring(index);
        source.source_type_value = 0;
        source.provider_key = providerKey;
        source.settings.push_back({L"filePath", Core::SettingValue::Text(L"/media/clip-" + std::to_wstring(index) + L".mp4")});
        source.settings.push_back({L"speedPercent", Core::SettingValue::Int64(100)});
        snapshot.source_definitions.push_back(source);
    }
    for (int scene = 0; scene * kItemsPerScene < items; ++scene)
    {
        Core::SceneRecord record;
        record.id = L"scn_" + std::to_wstring(scene);
        record.collection_id = L"col_main";
        record.name = L"Scene " + std::to_wstring(scene);
        record.display_order = scene + 1;
        snapshot.scenes.push_back(record);
        for (int index = 0; index < kItemsPerScene; ++index)
        {
            Core::SceneItemRecord item;
            item.id = record.id + L"_itm_" + std::to_wstring(index);
            item.scene_id = record.id;
            item.source_id = L"src_" + std::to_wstring((scene * kItemsPerScene + index) % sources);
            item.display_order = index;
            snapshot.scene_items.push_back(item);
            Core::SceneItemLayoutStateRecord state;
            state.layout_id = L"lay_main";
            state.scene_item_id = item.id;
            snapshot.scene_item_layout_states.push_back(state);
        }
    }
    Core::ReconcileSceneTabs(snapshot);
    return snapshot;
}

// Reads the steady clock and keeps, per stage, the time its marks measured.
class StageRecorder
{
public:
    Runtime::RenderStateStageClock Clock()
    {
        return [this]
        {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            // The first reading of a refresh starts it; the next eleven end its stages.
            if (reading_ > 0)
            {
                totals_[reading_ - 1] += now - last_;
            }
            last_ = now;
            reading_ = (reading_ + 1) % (totals_.size() + 1);
            return now;
        };
    }
    void Report(benchmark::State& run) const
    {
        for (std::size_t stage = 0; stage < totals_.size(); ++stage)
        {
            const std::wstring_view name = Runtime::kRenderStateRefreshStages[stage];
            run.counters[std::string(name.begin(), name.end()) + "-us"] = benchmark::Counter(
                std::chrono::duration<double, std::micro>(totals_[stage]).count() / static_cast<double>(run.iterations()));
        }
    }

private:
    std::array<std::chrono::nanoseconds, Runtime::kRenderStateRefreshStages.size()> totals_{};
    std::chrono::nanoseconds last_{};
    std::size_t reading_ = 0;
};

class RefreshWorkspace
{
public:
    RefreshWorkspace(int sources, int items)
    {
        char pattern[] = "/tmp/orvex-bench-refresh-XXXXXX";
        Check(::mkdtemp(pattern) != nullptr, "mkdtemp");
        folder_ = pattern;
        ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        ::setenv("VK_DRIVER_FILES", ORVEX_BENCH_LAVAPIPE_ICD, 1);
        {
            Core::PersistenceSession persistence;
            Check(persistence.Open(folder_ / "core.db").Succeeded(), "open");
            Check(persistence.SaveDomain(Workspace(sources, items), nullptr).Succeeded(), "seed");
        }
        Runtime::ApplicationSessionTables tables;
        Runtime::AppendCoreSessionRows(tables);
        Runtime::AppendGraphicsSessionRows(tables);
        session_ = std::make_unique<Runtime::ApplicationSession>(
            std::vector<std::wstring>{L"--orvex-core-db=" + (folder_ / "core.db").wstring()}, std::move(tables));
        Check(session_->CoreSession() != nullptr, "core session");
        Check(session_->GraphicsSession() != nullptr, "graphics session");
    }
    ~RefreshWorkspace()
    {
        session_->BeginDestroy();
        session_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    Runtime::ApplicationSession& Session() { return *session_; }

    // Moves the first item of the first scene to a new place.
    void MoveOneItem()
    {
        Core::DomainTransform transform;
        transform.x = static_cast<double>(++moves_ % 500);
        transform.scale_x = 1.0;
        transform.scale_y = 1.0;
        Check(session_->CoreSession()->SetSceneItemTransform(L"scn_0", L"lay_main", L"scn_0_itm_0", transform).Succeeded(),
              "move");
    }

private:
    std::filesystem::path folder_;
    std::unique_ptr<Runtime::ApplicationSession> session_;
    int moves_ = 0;
};

void BM_Refresh(benchmark::State& run)
{
    RefreshWorkspace workspace(static_cast<int>(run.range(0)), static_cast<int>(run.range(1)));
    StageRecorder stages;
    workspace.Session().SetRenderStateStageClock(stages.Clock());
    for (auto _ : run)
    {
        run.PauseTiming();
        workspace.MoveOneItem();
        run.ResumeTiming();
        Check(workspace.Session().RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded(), "refresh");
    }
    stages.Report(run);
}

// Twenty 4 x 4 multilayer grids in the second scene, their slots showing the first 16
// sources, each with four stored presets.
void AddLayeredSources(Runtime::ApplicationSession& session)
{
    Core::CoreSession& core = *session.CoreSession();
    Core::VirtualSets::Set set;
    Check(Core::VirtualSets::Open(L"builtin-multilayer-grid-4x4", set, Core::VirtualSets::Kind::Multilayer).Succeeded(),
          "set");
    for (int layered = 0; layered < 20; ++layered)
    {
        Core::VirtualSets::Draft draft = Core::VirtualSets::CreateLibraryDraft(set);
        for (std::size_t slot = 0; slot < draft.Slots.size(); ++slot)
        {
            draft.Slots[slot].SourceId = L"src_" + std::to_wstring(slot % 16);
        }
        std::vector<Core::VirtualSets::Placement> placements;
        Check(Core::VirtualSets::ResolvePlacements(set, draft, placements).Succeeded(), "placements");
        std::wstring text;
        Core::Text::TryUtf8ToWide(Core::VirtualSets::EncodeDraft(draft), text);
        std::wstring itemId;
        Check(core.SetVirtualSetSource(L"scn_1", L"lay_main", set.Id, L"Layered " + std::to_wstring(layered), text, L"",
                                       true, placements, &draft, &itemId, &set, false)
                  .Succeeded(),
              "layered source");
        for (int preset = 0; preset < 4; ++preset)
        {
            Core::VirtualSets::PresetCommand duplicate;
            duplicate.ItemId = itemId;
            duplicate.SceneId = L"scn_1";
            duplicate.LayoutId = L"lay_main";
            duplicate.PresetId = Core::VirtualSets::kOriginalPreset;
            std::wstring created;
            Check(core.ChangeMultilayerPreset(duplicate, created, nullptr).Succeeded(), "preset");
        }
    }
}

void BM_RefreshLayered(benchmark::State& run)
{
    RefreshWorkspace workspace(static_cast<int>(run.range(0)), static_cast<int>(run.range(1)));
    AddLayeredSources(workspace.Session());
    StageRecorder stages;
    workspace.Session().SetRenderStateStageClock(stages.Clock());
    for (auto _ : run)
    {
        run.PauseTiming();
        workspace.MoveOneItem();
        run.ResumeTiming();
        Check(workspace.Session().RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded(), "refresh");
    }
    stages.Report(run);
}

void BM_BuildAlone(benchmark::State& run)
{
    RefreshWorkspace workspace(static_cast<int>(run.range(0)), static_cast<int>(run.range(1)));
    Core::CoreSession& core = *workspace.Session().CoreSession();
    const std::vector<Core::LayoutPresetOptionRecord> presets = core.LayoutPresetOptions();
    // Made and dropped outside the timing: the working copy and the state of the run
    // before.
    Core::StudioRenderSnapshot studio;
    Graphics::SceneRenderState state;
    for (auto _ : run)
    {
        run.PauseTiming();
        workspace.MoveOneItem();
        studio = core.StudioRenderState({});
        state = Graphics::SceneRenderState{};
        run.ResumeTiming();
        Runtime::RenderStateBuildInputs inputs;
        inputs.layoutPresetOptions = &presets;
        inputs.studioTransition = &studio.studio;
        inputs.graphicsSession = workspace.Session().GraphicsSession();
        Check(Runtime::BuildGraphicsSceneRenderState(studio.domain, inputs, state).Succeeded(), "build");
        benchmark::DoNotOptimize(state);
    }
}

// The largest state, built and committed once for both copy cases.
const Graphics::SceneRenderState& LargestCommittedState()
{
    static const Graphics::SceneRenderState state = []
    {
        RefreshWorkspace workspace(1000, 4000);
        Check(workspace.Session().RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded(), "refresh");
        Graphics::GraphicsSession& graphics = *workspace.Session().GraphicsSession();
        Check(graphics.WaitForPublishedFrame(graphics.RenderedFrames() + 2, 20'000), "commit");
        return Graphics::GraphicsSessionRenderStateProbe::Committed(graphics);
    }();
    return state;
}

template <typename T> Graphics::SharedList<T> DeepCopyList(const Graphics::SharedList<T>& list)
{
    Graphics::SharedList<T> copy;
    copy.reserve(list.size());
    for (const T& element : list)
    {
        copy.push_back(element);
    }
    return copy;
}

void BM_FrameState(benchmark::State& run)
{
    const Graphics::SceneRenderState& committed = LargestCommittedState();
    for (auto _ : run)
    {
        Graphics::SceneRenderState frame = committed;
        frame.frameNumber += 1;
        benchmark::DoNotOptimize(frame);
    }
    run.counters["sources"] = static_cast<double>(committed.sources.size());
    run.counters["scenes"] = static_cast<double>(committed.scenes.size());
}

void BM_DeepCopy(benchmark::State& run)
{
    const Graphics::SceneRenderState& committed = LargestCommittedState();
    for (auto _ : run)
    {
        Graphics::SceneRenderState frame = committed;
        frame.sources = DeepCopyList(committed.sources);
        frame.scenes = DeepCopyList(committed.scenes);
        frame.multiviews = DeepCopyList(committed.multiviews);
        frame.channelLayers = DeepCopyList(committed.channelLayers);
        benchmark::DoNotOptimize(frame);
    }
}

} // namespace

BENCHMARK(BM_Refresh)->Args({50, 100})->Args({200, 1000})->Args({1000, 4000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshLayered)->Args({1000, 4000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildAlone)->Args({50, 100})->Args({200, 1000})->Args({1000, 4000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeepCopy)->Unit(benchmark::kMicrosecond);
