// One 1920×1080 frame at 60/1 of a motion template source showing the built-in lower
// third "orvex-built-in-v1-lower-atlas" on Mesa's CPU Vulkan driver (lavapipe), against
// the scene renderer composing the same layers as plain sources.
//
// BM_PlainCompositeSameLayers1080p: the surface and the accent as solid colour sources
// (the surface with the "orvex_shadow" filter at the template's blur), the name and the
// headline as text sources of the template's font, size and colour, composed into an
// owned 1920×1080 target and waited for; every frame the items move as the template's
// fly-in moves its layer. Runs first; its time per frame is the peer figure.
//
// BM_MotionTemplateFrame1080p: one producer frame, its time stepping 1/60 s per frame
// through the "Transition In" and then a change of the shown name: the render snapshot
// built through the source's caches, then drawn by the application's motion graphics
// renderer into a graphics session sink, waited for. Counters: build_us (the snapshot
// build alone, CPU), vs_plain (this frame's time ÷ the plain composite's) and the
// allocations of the renderer's submission per frame after warm-up: submit_allocs on the
// calling thread, submit_allocs_all on every thread while it ran (the render thread's
// drawing of the frame included).
#include "foundation/image/PngWriter.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/RenderThreadClock.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motionsources/MotionGraphicsGpuFrameRenderer.h"
#include "runtime/motion/render/MotionDocumentRenderSnapshot.h"
#include "runtime/motionsources/GuestInfoGraphicSettings.h"
#include "runtime/motionsources/MotionGraphicsRenderSnapshots.h"
#include "bench/support/BuiltInMotionLibrary.h"
#include "tests/graphics/support/FilterNodeBuilders.h"
#include "tests/graphics/support/LayeredScene.h"
#include "tests/graphics/support/SceneItemBuilders.h"
#include "tests/graphics/support/SourceSettingBuilders.h"
#include "tests/support/CountedAllocations.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace G = Orvex::Native::Graphics;
namespace M = Orvex::Native::Motion;
namespace S = Orvex::Native::Motion::Sources;
namespace P = Orvex::Native::Runtime::Providers;
namespace TG = Orvex::Tests::Graphics;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 1080;
constexpr double kFrameSeconds = 1.0 / 60.0;
// The plain layers' steps: their fly-in and a pause, repeated.
constexpr double kCycleSeconds = 2.0;

double plainMillisecondsPerFrame = 0.0;

// The flyer offset of a layer moving in from the left over the first half second.
double FlyInOffset(double seconds)
{
    const double t = std::clamp(seconds / 0.5, 0.0, 1.0);
    const double eased = 1.0 - (1.0 - t) * (1.0 - t) * (1.0 - t);
    return (eased - 1.0) * 120.0;
}

P::SourceProviderSetting Text(std::wstring key, std::wstring value)
{
    P::SourceProviderSetting s;
    s.key = std::move(key);
    s.kind = P::SourceProviderSettingKind::Text;
    s.textValue = std::move(value);
    return s;
}

using Fixture = Orvex::Bench::BuiltInMotionLibrary;

Fixture& Shared()
{
    static Fixture fixture(ORVEX_BENCH_LAVAPIPE_ICD, "motion-bench");
    return fixture;
}

void BM_PlainCompositeSameLayers1080p(benchmark::State& state)
{
    auto device = G::GraphicsDevice::CreateHardware(0);
    if (!device || !device->Device())
    {
        state.SkipWithError("no Vulkan device on lavapipe");
        return;
    }
    using TG::Int;
    using TG::Real;
    using TG::Text;
    G::SceneRenderSource surface =
        TG::SourceWithFilters({TG::FilterNode(L"orvex_shadow", {Text(L"color", L"#66000000"), Real(L"offsetX", 0.0),
                                                                Real(L"offsetY", 8.0), Real(L"blurRadius", 20.0)})},
                              L"surface");
    surface.sourceType = 12;
    surface.settings = {Int(L"width", 740), Int(L"height", 120), Int(L"color", 0x1B2B4BF5)};
    G::SceneRenderSource accent;
    accent.id = L"accent";
    accent.sourceType = 12;
    accent.settings = {Int(L"width", 5), Int(L"height", 120), Int(L"color", 0x3B82F6FF)};
    const auto textSource = [](std::wstring id, std::wstring text, double size, std::uint32_t colour) {
        G::SceneRenderSource source;
        source.id = std::move(id);
        source.sourceType = 8;
        source.settings = {Text(L"text", std::move(text)), Text(L"fontFamily", L"Arial"), Real(L"fontSize", size),
                           Int(L"textColor", colour)};
        return source;
    };
    G::SceneRenderSource name = textSource(L"name", L"Ada Lovelace", 38.0, 0xF8FAFCFF);
    G::SceneRenderSource headline = textSource(L"headline", L"Analyst", 24.0, 0xC7D2E8FF);
    G::SceneRenderState scene = TG::LayeredSceneState(kWidth, kHeight, {surface, accent, name, headline}, 1.0);
    scene.scenes.Edit(0).items = {TG::PlacedItem(L"surface", L"surface", 0, 24, 936, 740, 120),
             TG::PlacedItem(L"accent", L"accent", 1, 24, 936, 5, 120),
             TG::PlacedItem(L"name", L"name", 2, 51, 950, 687, 48),
             TG::PlacedItem(L"headline", L"headline", 3, 51, 1004, 687, 32)};
    const double baseX[] = {24, 24, 51, 51};
    TG::ProgramFrameLoop loop(*device, kWidth, kHeight);
    double seconds = 0.0;
    const auto move = [&] {
        seconds = std::fmod(seconds + kFrameSeconds, kCycleSeconds);
        // A fresh edit each frame: the renderer may share the scene it was last given.
        auto& items = scene.scenes.Edit(0).items;
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            items[i].x = baseX[i] + FlyInOffset(seconds);
        }
    };
    try
    {
        for (int i = 0; i < 5; ++i)
        {
            move();
            loop.Render(scene, nullptr);
        }
    }
    catch (const std::exception& failure)
    {
        state.SkipWithError(failure.what());
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        move();
        loop.Render(scene, nullptr);
    }
    const double total = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    plainMillisecondsPerFrame = total / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ms_per_frame"] = plainMillisecondsPerFrame;
    state.SetLabel(Orvex::Bench::LavapipeThreadLabel());
}
BENCHMARK(BM_PlainCompositeSameLayers1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_MotionTemplateFrame1080p(benchmark::State& state)
{
    Fixture& fixture = Shared();
    if (!fixture.error.empty() || !fixture.renderer)
    {
        state.SkipWithError(fixture.error.empty() ? "no graphics session" : fixture.error.c_str());
        return;
    }
    // The source's id, kept as a source keeps it.
    const std::wstring sourceId = L"lower-third";
    const auto sink = fixture.graphics->CreateSourceVideoSink(sourceId, 4);
    P::SourceProviderRuntimeRenderContext context;
    context.hasLayout = true;
    context.layoutId = L"main";
    context.canvasWidth = kWidth;
    context.canvasHeight = kHeight;
    context.frameRateNumerator = 60;
    context.frameRateDenominator = 1;
    const P::SourceProviderSettings first = {Text(L"templateId", L"orvex-built-in-v1-lower-atlas"),
                                             Text(L"field.Name", L"Ada Lovelace"), Text(L"field.Title", L"Analyst")};
    const P::SourceProviderSettings changed = {Text(L"templateId", L"orvex-built-in-v1-lower-atlas"),
                                               Text(L"field.Name", L"Grace Hopper"), Text(L"field.Title", L"Admiral")};
    M::Sources::MotionTemplatePackageDocumentCache packageCache;
    S::MotionTemplateDataBindingCache dataCache;
    // The steps run through the entrance, then show the changed name for a second.
    double entrance = 0.0;
    {
        const M::MotionTemplateCatalogSnapshot catalog = fixture.motion->Snapshot();
        const M::MotionTemplatePackageRecord* package = S::FindTemplatePackage(catalog, L"orvex-built-in-v1-lower-atlas");
        M::MotionTemplateDocumentSnapshot document;
        if (package == nullptr || S::ResolveMotionTemplatePackageDocument(*package, &packageCache, document).Failed())
        {
            state.SkipWithError("the lower third is not in the library");
            return;
        }
        entrance = S::MotionTemplateStoryboardDurationSeconds(document, L"Transition In");
    }
    const double cycle = entrance + 1.0;
    std::uint64_t frame = 0;
    std::uint64_t visibleFrames = 0;
    double buildMicroseconds = 0.0;
    std::uint64_t submitAllocations = 0;
    std::uint64_t submitAllocationsAll = 0;
    bool traceSubmissions = false;
    // The status text, kept across frames as a source keeps it.
    std::wstring message;
    std::wstring error;
    const auto produce = [&]() -> bool {
        ++frame;
        const double seconds = std::fmod(static_cast<double>(frame) * kFrameSeconds, cycle);
        S::MotionGraphicsFrameInputs inputs;
        inputs.kind = S::MotionGraphicsProviderKind::MotionTemplate;
        inputs.session = fixture.motion.get();
        inputs.settings = seconds < entrance ? &first : &changed;
        inputs.renderContext = &context;
        inputs.runtimeContext.elapsedSeconds = seconds;
        inputs.runtimeContext.phaseElapsedSeconds = seconds;
        inputs.runtimeContext.phase = 1;
        inputs.runtimeContext.frameIndex = frame;
        inputs.packageDocumentCache = &packageCache;
        inputs.dataBindingCache = &dataCache;
        M::MotionDesignerRenderSnapshot snapshot;
        std::wstring detail;
        const auto built = std::chrono::steady_clock::now();
        const P::SourceProviderResult result = S::BuildRenderSnapshotForKind(inputs, snapshot, detail);
        buildMicroseconds += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - built).count();
        if (result.Failed())
        {
            error = result.message;
            return false;
        }
        // The entrance begins with nothing to see; such a frame clears the picture.
        visibleFrames += snapshot.Elements.empty() ? 0 : 1;

        const std::uint64_t threadBefore = Orvex::Tests::CountedAllocations::OnThisThread();
        const std::uint64_t allBefore = Orvex::Tests::CountedAllocations::Total();
        Orvex::Tests::CountedAllocations::g_tracing.store(traceSubmissions);
        const bool submitted = fixture.renderer
                                   ->RenderAndSubmitMotionGraphicsFrame(sourceId, {}, {}, std::move(snapshot),
                                                                        *sink, frame, 16'666'666, message)
                                   .Succeeded();
        Orvex::Tests::CountedAllocations::g_tracing.store(false);
        submitAllocations += Orvex::Tests::CountedAllocations::OnThisThread() - threadBefore;
        submitAllocationsAll += Orvex::Tests::CountedAllocations::Total() - allBefore;
        return submitted;
    };
    // Warm up until the lower third has shown (its entrance begins with nothing to see).
    for (int i = 0; i < 120 && visibleFrames == 0; ++i)
    {
        if (!produce())
        {
            state.SkipWithError(("the lower third did not render: " + std::string(error.begin(), error.end())).c_str());
            return;
        }
    }
    if (visibleFrames == 0)
    {
        state.SkipWithError("the lower third never showed");
        return;
    }
    buildMicroseconds = 0.0;
    submitAllocations = 0;
    submitAllocationsAll = 0;
    // Sites, when asked for, are recorded only while a submission runs.
    Orvex::Tests::CountedAllocations::StartSites();
    Orvex::Tests::CountedAllocations::StopSites();
    traceSubmissions = Orvex::Tests::CountedAllocations::SitesWanted();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        if (!produce())
        {
            state.SkipWithError("a frame failed");
            return;
        }
    }
    Orvex::Tests::CountedAllocations::PrintSites("BM_MotionTemplateFrame1080p", state.iterations());
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / iterations;
    state.counters["ms_per_frame"] = milliseconds;
    state.counters["entrance_s"] = entrance;
    state.counters["build_us"] = buildMicroseconds / iterations;
    state.counters["submit_allocs"] = static_cast<double>(submitAllocations) / iterations;
    state.counters["submit_allocs_all"] = static_cast<double>(submitAllocationsAll) / iterations;
    if (plainMillisecondsPerFrame > 0.0)
    {
        state.counters["vs_plain"] = milliseconds / plainMillisecondsPerFrame;
    }
    state.SetLabel(Orvex::Bench::LavapipeThreadLabel());
}
BENCHMARK(BM_MotionTemplateFrame1080p)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace
