// The render-state refresh of a running session over workspaces of 50 sources and 100
// items, 200 and 1,000, and 1,000 and 4,000 (ten items per scene, one collection and
// layout), with one item moved through the core session before every refresh (outside
// the timing). The graphics session runs on Mesa's CPU Vulkan driver.
//
// BM_Refresh: one whole refresh; counters are the mean time of each of its eleven
// stages in microseconds, read through the refresh's stage clock.
// BM_BuildAlone: the render-state build of the same working copy, nothing else.
// BM_FrameState / BM_DeepCopy: with the largest state committed, the copy the render
// thread makes of it every frame against a copy of every record.
#include "bench/support/RenderStateRefreshWorkspace.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SceneTabs.h"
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
BENCHMARK(BM_BuildAlone)->Args({50, 100})->Args({200, 1000})->Args({1000, 4000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameState)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeepCopy)->Unit(benchmark::kMicrosecond);
