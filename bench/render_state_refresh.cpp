// The render-state refresh of a running session over workspaces of 50 sources and 100
// items, 200 and 1,000, and 1,000 and 4,000 (ten items per scene, one collection and
// layout), with one item moved through the core session before every refresh (outside
// the timing). The graphics session runs on Mesa's CPU Vulkan driver.
//
// BM_Refresh: one whole refresh; counters are the mean time of each of its eleven
// stages in microseconds, read through the refresh's stage clock.
// BM_RefreshLayered: the same with 20 multilayer sources of 16 layers and 4 stored
// presets each added to the second scene (the first keeps the moved item free).
// BM_BuildAlone: the render-state build of the same working copy, nothing else;
// BM_BuildAloneLayered the same over the layered workspace.
// BM_FrameState / BM_DeepCopy: with the largest state committed, the copy the render
// thread makes of it every frame against a copy of every record.
#include "bench/support/RenderStateRefreshWorkspace.h"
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
using OrvexBench::Check;
using OrvexBench::RefreshWorkspace;
using OrvexBench::StageRecorder;

// Moves the item before a refresh, taking the previous move back first. Each move is an
// undo step that keeps a whole copy of the workspace until the core's history is full,
// so without the undo the heap would grow by a workspace between refreshes and what
// the timed refreshes pay for fresh pages would depend on how many iterations a run
// happens to make. Every refresh still sees the item in a new place.
void MoveOneItemKeepingHistory(RefreshWorkspace& workspace, bool first)
{
    if (!first)
    {
        Check(workspace.Session().CoreSession()->UndoDomainMutation().Succeeded(), "undo");
    }
    workspace.MoveOneItem();
}

void BM_Refresh(benchmark::State& run)
{
    RefreshWorkspace workspace(static_cast<int>(run.range(0)), static_cast<int>(run.range(1)));
    StageRecorder stages;
    workspace.Session().SetRenderStateStageClock(stages.Clock());
    bool first = true;
    for (auto _ : run)
    {
        run.PauseTiming();
        MoveOneItemKeepingHistory(workspace, first);
        first = false;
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
    bool first = true;
    for (auto _ : run)
    {
        run.PauseTiming();
        MoveOneItemKeepingHistory(workspace, first);
        first = false;
        run.ResumeTiming();
        Check(workspace.Session().RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded(), "refresh");
    }
    stages.Report(run);
}

void BuildAlone(benchmark::State& run, bool layered)
{
    RefreshWorkspace workspace(static_cast<int>(run.range(0)), static_cast<int>(run.range(1)));
    if (layered)
    {
        AddLayeredSources(workspace.Session());
    }
    Core::CoreSession& core = *workspace.Session().CoreSession();
    const std::vector<Core::LayoutPresetOptionRecord> presets = core.LayoutPresetOptions();
    // Made and dropped outside the timing: the working copy and the state of the run
    // before.
    Core::StudioRenderSnapshot studio;
    Graphics::SceneRenderState state;
    bool first = true;
    for (auto _ : run)
    {
        run.PauseTiming();
        MoveOneItemKeepingHistory(workspace, first);
        first = false;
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

void BM_BuildAlone(benchmark::State& run)
{
    BuildAlone(run, false);
}

// The build alone over the layered workspace of BM_RefreshLayered.
void BM_BuildAloneLayered(benchmark::State& run)
{
    BuildAlone(run, true);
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
BENCHMARK(BM_BuildAloneLayered)->Args({1000, 4000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeepCopy)->Unit(benchmark::kMicrosecond);
