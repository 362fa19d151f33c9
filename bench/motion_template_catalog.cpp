// The built-in motion template catalog: what it costs to build the 394 definitions the
// built-in synchronisation compares with the installed packages, and to draw their
// previews the first time a library is synchronised.
//
// BM_BuildBuiltInMotionTemplateCatalog: BuildBuiltInMotionTemplateCatalog for a 1080p
// authoring output. Counters: templates, us_per_template and catalog_mib (the heap the
// finished vector holds, its peak: it is reserved whole and every builder is freed
// before the next starts).
//
// BM_BuildFirstStageFamilies and BM_BuildChatAndWidgetFamilies: the catalog's families
// split into those of the first stage (323 templates) and the additional chat, extended
// chat and stream widget families (71). The second runs after the first and reports
// vs_first_stage, its time per template over the first's.
//
// BM_DrawFirstStagePreviews and BM_DrawChatAndWidgetPreviews: each template drawn once as
// the synchronisation draws its preview (480 x 270 on Mesa's CPU Vulkan driver, read
// back and encoded as PNG). Counters: ms_per_template, and vs_first_stage on the second.
#include "foundation/image/PngWriter.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/RenderThreadClock.h"
#include "runtime/graphics/designer/MotionDesignerRenderStateBuilder.h"
#include "runtime/motion/packages/BuiltInMotionTemplates.h"
#include "runtime/motion/render/MotionDocumentRenderSnapshot.h"
#include "runtime/motion/templates/TemplateFamilies.h"
#include "tests/motion/support/MotionPackageFixtures.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace
{

namespace M = Orvex::Native::Motion;
namespace G = Orvex::Native::Graphics;
using namespace Orvex::Native::Motion::Templates::Detail;

using Family = void (*)(BuiltInCatalog&, const M::MotionTemplateAuthoringRenderSettings&);

constexpr Family kFirstStage[] = {
    BuildHeadlineTemplates,          BuildLowerThirdTemplates,
    BuildGuestInformationTemplates,  BuildPlatformChatTemplates,
    BuildLiveChatTemplates,          BuildCapsuleLiveChatTemplates,
    BuildSocialHandleTemplates,      BuildScoreboardTemplates,
    BuildStingerTemplates,           BuildNewsTickerTemplates,
    BuildAdditionalHeadlineTemplates, BuildAdditionalTickerTemplates,
    BuildExtendedHeadlineTemplates,  BuildCrawlTickerTemplates,
    BuildHeadlineSizeTemplates,      BuildTimerTemplates,
    BuildUtilityTemplates,           BuildSubtitleStyleTemplates,
    BuildProfessionalTypographyTemplates, BuildProfessionalScaleTemplates,
    BuildProfessionalTimerTemplates, BuildProfessionalCaptionTemplates,
};
constexpr Family kChatAndWidgets[] = {BuildAdditionalChatTemplates, BuildExtendedChatTemplates,
                                      BuildStreamWidgetTemplates};

constexpr std::uint32_t kPreviewWidth = 480;
constexpr std::uint32_t kPreviewHeight = 270;

// The settings the built-in templates are made for: a 1080p output.
M::MotionTemplateAuthoringRenderSettings Authoring()
{
    return Orvex::Tests::ConfiguredAuthoring();
}

template <std::size_t N>
BuiltInCatalog Build(const Family (&families)[N])
{
    BuiltInCatalog catalog;
    for (const Family family : families)
    {
        family(catalog, Authoring());
    }
    return catalog;
}

// Seconds on the steady clock.
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The per-template times of the first stage, read by the benchmark that runs after it.
double firstStageBuildUs = 0;
double firstStagePreviewMs = 0;

void BM_BuildBuiltInMotionTemplateCatalog(benchmark::State& state)
{
    const std::size_t before = mallinfo2().uordblks;
    std::size_t held = 0;
    std::size_t templates = 0;
    {
        const BuiltInCatalog catalog = M::Templates::BuildBuiltInMotionTemplateCatalog(Authoring());
        held = mallinfo2().uordblks - before;
        templates = catalog.size();
    }
    const double start = Now();
    for (auto _ : state)
    {
        BuiltInCatalog catalog = M::Templates::BuildBuiltInMotionTemplateCatalog(Authoring());
        benchmark::DoNotOptimize(catalog.data());
    }
    const double seconds = Now() - start;
    state.counters["templates"] = static_cast<double>(templates);
    state.counters["us_per_template"] =
        seconds * 1e6 / static_cast<double>(state.iterations()) / static_cast<double>(templates);
    state.counters["catalog_mib"] = static_cast<double>(held) / (1024.0 * 1024.0);
}
BENCHMARK(BM_BuildBuiltInMotionTemplateCatalog)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

template <std::size_t N>
double BuildFamilies(benchmark::State& state, const Family (&families)[N])
{
    const std::size_t templates = Build(families).size();
    const double start = Now();
    for (auto _ : state)
    {
        BuiltInCatalog catalog = Build(families);
        benchmark::DoNotOptimize(catalog.data());
    }
    const double perTemplate =
        (Now() - start) * 1e6 / static_cast<double>(state.iterations()) / static_cast<double>(templates);
    state.counters["templates"] = static_cast<double>(templates);
    state.counters["us_per_template"] = perTemplate;
    return perTemplate;
}

void BM_BuildFirstStageFamilies(benchmark::State& state)
{
    firstStageBuildUs = BuildFamilies(state, kFirstStage);
}
BENCHMARK(BM_BuildFirstStageFamilies)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_BuildChatAndWidgetFamilies(benchmark::State& state)
{
    const double perTemplate = BuildFamilies(state, kChatAndWidgets);
    if (firstStageBuildUs > 0)
    {
        state.counters["vs_first_stage"] = perTemplate / firstStageBuildUs;
    }
}
BENCHMARK(BM_BuildChatAndWidgetFamilies)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// A graphics session on lavapipe, started once for the preview benchmarks.
G::GraphicsSession& Graphics()
{
    static std::unique_ptr<G::GraphicsSession> session = []
    {
        setenv("VK_DRIVER_FILES", ORVEX_BENCH_LAVAPIPE_ICD, 0);
        auto started = std::make_unique<G::GraphicsSession>(std::make_shared<G::VirtualRenderThreadClock>());
        G::GraphicsSessionConfig config;
        config.frameRateNumerator = 30;
        config.frameRateDenominator = 1;
        started->Start(config);
        return started;
    }();
    return *session;
}

// Every template's preview drawn, read back and encoded once per iteration.
template <std::size_t N>
double DrawPreviews(benchmark::State& state, const Family (&families)[N])
{
    const BuiltInCatalog catalog = Build(families);
    G::GraphicsSession& graphics = Graphics();
    std::vector<std::byte> png;
    const double start = Now();
    for (auto _ : state)
    {
        for (const auto& d : catalog)
        {
            const M::MotionDesignerRenderSnapshot snapshot = M::Sources::BuildMotionTemplateDocumentRenderSnapshot(
                d.Document, kPreviewWidth, kPreviewHeight, {}, false);
            G::MotionDesignerRenderState render = G::BuildMotionDesignerRenderState(snapshot);
            if (snapshot.Result.Failed() || !render.valid)
            {
                const std::string why = "a template has no render state: " +
                                        std::string(d.FileStem.begin(), d.FileStem.end()) + " " +
                                        std::string(snapshot.Result.Message.begin(), snapshot.Result.Message.end());
                state.SkipWithError(why.c_str());
                return 0;
            }
            G::GraphicsOutputVideoFrame frame =
                graphics.CaptureMotionDesignerDocumentFrame(std::move(render), kPreviewWidth, kPreviewHeight);
            if (frame.cpuPixels.size() < std::size_t{frame.cpuRowBytes} * kPreviewHeight)
            {
                state.SkipWithError("a preview frame came back without its pixels");
                return 0;
            }
            Orvex::Native::Core::Image::EncodeBgra8(std::as_bytes(std::span(frame.cpuPixels)), kPreviewWidth,
                                                    kPreviewHeight, frame.cpuRowBytes, png);
            benchmark::DoNotOptimize(png.data());
        }
    }
    const double perTemplate =
        (Now() - start) * 1e3 / static_cast<double>(state.iterations()) / static_cast<double>(catalog.size());
    state.counters["templates"] = static_cast<double>(catalog.size());
    state.counters["ms_per_template"] = perTemplate;
    return perTemplate;
}

void BM_DrawFirstStagePreviews(benchmark::State& state)
{
    firstStagePreviewMs = DrawPreviews(state, kFirstStage);
}
BENCHMARK(BM_DrawFirstStagePreviews)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void BM_DrawChatAndWidgetPreviews(benchmark::State& state)
{
    const double perTemplate = DrawPreviews(state, kChatAndWidgets);
    if (firstStagePreviewMs > 0)
    {
        state.counters["vs_first_stage"] = perTemplate / firstStagePreviewMs;
    }
}
BENCHMARK(BM_DrawChatAndWidgetPreviews)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(4);

} // namespace
