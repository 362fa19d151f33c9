// One frame of a live chat source on Mesa's CPU Vulkan driver (lavapipe): the template
// "orvex-built-in-live-chat-Studio" on a 600 × 1080 canvas, as many cards as fit
// ("chat.maximumMessages" 0) that never expire (lifetime 0), against the scene renderer
// composing the same cards as plain sources.
//
// BM_LiveChatFrame500: one Build(submit = true) of a source fed by a callback holding
// 500 messages, the feed revision unchanged: settings, template, cards, then drawn by
// the application's motion graphics renderer into a graphics session sink, waited for.
// BM_LiveChatFrame20: the same with a feed of the newest 20 of those messages (the
// same visible cards). BM_PlainCompositeSameCards: the visible cards' rectangles and
// texts as solid colour and text sources at the frame's card positions, composed into
// an owned 600 × 1080 target and waited for.
//
// Counters: ms_per_frame; build_cpu_ms (the building thread's CPU time per frame);
// vs_plain (the 500-message frame ÷ the plain composite) and vs_feed20 (the CPU time of
// the 500-message build ÷ the 20-message build's).
#include "bench/support/BuiltInMotionLibrary.h"
#include "runtime/motion/MotionDesignerRenderRecords.h"
#include "runtime/motionsources/LiveChatSourceProvider.h"
#include "runtime/motionsources/LiveChatTemplateFrame.h"
#include "tests/graphics/support/LayeredScene.h"
#include "tests/graphics/support/SceneItemBuilders.h"
#include "tests/graphics/support/SourceSettingBuilders.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

namespace G = Orvex::Native::Graphics;
namespace I = Orvex::Native::Integrations;
namespace M = Orvex::Native::Motion;
namespace S = Orvex::Native::Motion::Sources;
namespace P = Orvex::Native::Runtime::Providers;
namespace TG = Orvex::Tests::Graphics;

// The live chat source and the plain composite both get this canvas size, so vs_plain compares
// frames with the same number of pixels.
constexpr std::uint32_t kWidth = 600;
constexpr std::uint32_t kHeight = 1080;
constexpr std::size_t kFeedSize = 500;
// Also the value RunLiveChatFrames tests to decide which figures to store and which ratios to
// report; a run with another size is treated as the large feed.
constexpr std::size_t kSmallFeedSize = 20;

// Figures handed from one benchmark to a later one. Zero means the earlier benchmark did not
// finish or was filtered out, and the ratio that needs it is then left out. The library may call a
// benchmark several times while it searches for an iteration count, so the value of the last
// finished call is the one that stays.
double plainMillisecondsPerFrame = 0.0;
double feed20CpuMillisecondsPerFrame = 0.0;

Orvex::Bench::BuiltInMotionLibrary& Shared()
{
    // Built on the first call and kept until the program exits, so the benchmarks share one
    // library and one graphics session, and repeated calls of a benchmark do not pay for the
    // set-up again.
    static Orvex::Bench::BuiltInMotionLibrary fixture(ORVEX_BENCH_LAVAPIPE_ICD, "live-chat-bench");
    return fixture;
}

double ThreadCpuMilliseconds()
{
    timespec now{};
    // This clock advances only while the calling thread runs. Time spent blocked on a finished
    // frame, or used by the driver's own worker threads, does not count.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Seconds and nanoseconds are both brought to milliseconds: 1 s and 500,000,000 ns give 1000 +
    // 500 = 1500.
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Messages of varied lengths and kinds, oldest first, as a busy chat would hold them.
std::vector<I::PlatformChatMessageSnapshot> Feed()
{
    static const std::wstring texts[] = {L"Hello everyone!", L"Great show today, thank you for the stream",
                                         L"Where can I find the slides from the first half?", L"gg",
                                         L"Greetings from the other side of the world, this is a longer message "
                                         L"that wraps onto a second line of the card"};
    std::vector<I::PlatformChatMessageSnapshot> feed;
    // The fields depend on the index alone, so each call returns the same feed and the 20-message
    // run holds exactly the tail of the 500-message one. Sequences start at 1, and createdAt rises
    // by one per message to keep the oldest-first order.
    for (std::size_t index = 0; index < kFeedSize; ++index)
    {
        I::PlatformChatMessageSnapshot message;
        message.messageId = L"message-" + std::to_wstring(index);
        message.sequence = index + 1;
        message.authorName = L"Viewer " + std::to_wstring(index % 37);
        message.text = texts[index % std::size(texts)];
        message.platformName = index % 2 == 0 ? L"YouTube" : L"Twitch";
        // Since 11 is odd, paid messages fall on both platforms: index 0 is a YouTube one and
        // index 11 a Twitch one. The newest 20 messages, indexes 480 to 499, hold two of them, 484
        // and 495.
        message.isPaid = index % 11 == 0;
        message.kind = message.isPaid ? I::PlatformChatMessageKind::SuperChat : I::PlatformChatMessageKind::Text;
        message.paymentLabel = message.isPaid ? L"$5.00" : L"";
        message.createdAt = 1'800'000'000 + index;
        feed.push_back(std::move(message));
    }
    return feed;
}

P::SourceProviderSettings LiveChatSettings()
{
    P::SourceProviderSettings settings;
    P::SourceProviderSetting id;
    id.key = L"templateId";
    id.kind = P::SourceProviderSettingKind::Text;
    id.textValue = L"orvex-built-in-live-chat-Studio";
    settings.push_back(id);
    // Only the first entry names the pair type, and the compiler deduces the list's type from it.
    // An entry put in front of it has to carry the type instead.
    for (const auto& [key, value] : {std::pair<const wchar_t*, std::int64_t>{L"width", kWidth},
                                     {L"height", kHeight},
                                     {L"chat.maximumMessages", 0},
                                     {L"chat.lifetimeSeconds", 0}})
    {
        P::SourceProviderSetting setting;
        setting.key = key;
        setting.kind = P::SourceProviderSettingKind::Int64;
        setting.intValue = value;
        settings.push_back(setting);
    }
    return settings;
}

// A shown, activated source whose cards have entered, then taken off the producer
// (not the primary source) so only the benchmark builds.
struct LiveChatRun
{
    // Declared before the source so that it is destroyed after it: members go in reverse order,
    // and the source is handed a plain reference to this sink.
    std::shared_ptr<Orvex::Native::Runtime::Av::IRuntimeVideoSink> sink;
    std::unique_ptr<S::LiveChatProvider> source;
    std::string error;

    // Does the whole start-up. Failures are reported through error rather than thrown, so a caller
    // must find error empty before it uses source, which stays null when the fixture has no
    // session.
    explicit LiveChatRun(std::size_t feedSize)
    {
        auto& fixture = Shared();
        if (!fixture.error.empty() || !fixture.renderer)
        {
            error = fixture.error.empty() ? "no graphics session" : fixture.error;
            return;
        }
        std::vector<I::PlatformChatMessageSnapshot> all = Feed();
        // Takes the newest messages from the end of the feed; for 20 these are message-480 to
        // message-499. feedSize must not exceed kFeedSize, or the start would lie before the first
        // message. The lambda shares ownership, so the list outlives this constructor for as long
        // as a copy of the callback exists.
        auto messages = std::make_shared<std::vector<I::PlatformChatMessageSnapshot>>(all.end() - feedSize, all.end());
        S::LiveChatFeedCallback feed = [messages](std::uint64_t known, const S::LiveChatSourceSettings&, std::uint32_t,
                                                  std::uint64_t& revision,
                                                  std::vector<I::PlatformChatMessageSnapshot>& out)
        {
            // The revision is always 1. A caller that passes 1 as the known revision gets false
            // and its list is left untouched; any other value gets a full copy. This is what keeps
            // the feed unchanged between frames, so copying 500 messages is not part of a frame
            // that already knows the revision.
            revision = 1;
            if (known == 1)
            {
                return false;
            }
            out = *messages;
            return true;
        };
        sink = fixture.graphics->CreateSourceVideoSink(L"live-chat-" + std::to_wstring(feedSize), 4);
        P::SourceProviderCreateContext context;
        context.source.id = L"live-chat-" + std::to_wstring(feedSize);
        context.source.provider_key = L"LiveChatSource";
        context.settings = LiveChatSettings();
        context.renderContext.hasLayout = true;
        context.renderContext.layoutId = L"main";
        context.renderContext.canvasWidth = 1920;
        context.renderContext.canvasHeight = 1080;
        // The sample pictures are staged beside the program.
        source =
            std::make_unique<S::LiveChatProvider>(*fixture.motion, *fixture.renderer, feed,
                                                  std::filesystem::canonical("/proc/self/exe").parent_path(), context);
        // The order is attach, show, activate, then the switch to the idle context. Each later
        // step runs only if the one before it succeeded, so result still holds the first failure
        // when it is tested below.
        source->AttachVideoSink(*sink);
        P::SourceProviderResult result = source->Show();
        if (result.Succeeded())
        {
            result = source->Activate();
        }
        P::SourceProviderRuntimeRenderContext idle = context.renderContext;
        idle.isPrimarySource = false;
        if (result.Succeeded())
        {
            // The settings are the same as at creation; only the context differs, with
            // isPrimarySource now false.
            result = source->UpdateSettings(LiveChatSettings(), idle);
        }
        if (result.Failed())
        {
            error = "the live chat source did not start: " + std::string(result.message.begin(), result.message.end());
        }
    }

    ~LiveChatRun()
    {
        // Null when the constructor returned early for want of a graphics session. A source that
        // was created but failed to show or activate still goes through the full teardown.
        if (source)
        {
            source->Deactivate();
            // The sinks are detached while the sink member is still alive, and before the source
            // is destroyed.
            source->DetachSinks();
            source->Destroy();
        }
    }
};

// The positions the renderer's card step gives the cards: stacked from the bottom
// ("up") at their template height with the gap between them.
std::vector<G::SceneRenderItem> PlainCards(const M::MotionDesignerRenderSnapshot& frame,
                                           std::vector<G::SceneRenderSource>& sources)
{
    using TG::Int;
    using TG::Real;
    using TG::Text;
    // Packs a colour as RRGGBBAA with alpha in the lowest byte. Channels are clamped to 0..1 and
    // rounded, so red 1, green 0.5, blue 0, alpha 1 gives 0xFF8000FF. The 64-bit type matters: a
    // red of 255 shifted by 24 does not fit a signed 32-bit integer.
    const auto colour = [](const M::MotionDesignerRenderColor& c)
    {
        const auto byte = [](double v)
        { return static_cast<std::int64_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
        return (byte(c.Red) << 24) | (byte(c.Green) << 16) | (byte(c.Blue) << 8) | byte(c.Alpha);
    };
    std::vector<G::SceneRenderItem> items;
    // Walks the cards from the last to the first, moving bottom upwards. On a 1080 high canvas
    // with cards of 100 and a gap of 10, the last card's top is 980, the next bottom is 970 and
    // the next top 870.
    double bottom = frame.CanvasHeight;
    for (auto card = frame.CardRegions.rbegin(); card != frame.CardRegions.rend(); ++card)
    {
        const double top = bottom - card->CardHeight;
        // Only whole cards are placed. One whose top is exactly 0 still fits; the first that would
        // start above the canvas ends the walk, since the cards before it would lie higher still.
        if (top < 0)
        {
            break;
        }
        // The card's elements are a half-open range into the frame's shared element list:
        // EndElementIndex is one past the last.
        for (std::uint64_t index = card->FirstElementIndex; index < card->EndElementIndex; ++index)
        {
            const M::MotionDesignerRenderElement& element = frame.Elements[index];
            if (!element.Visible || element.Opacity <= 0.0)
            {
                continue;
            }
            G::SceneRenderSource source;
            // Numbered by the items placed so far, so skipped elements leave no gaps and the ids
            // stay unique within the scene.
            source.id = L"plain-" + std::to_wstring(items.size());
            // Sizes become whole pixels and at least 1, so an element 0.4 wide still gives a
            // source of width 1.
            const auto width = static_cast<std::int64_t>(std::max(1.0, std::round(element.Width)));
            const auto height = static_cast<std::int64_t>(std::max(1.0, std::round(element.Height)));
            if (element.Kind == M::MotionDesignerRenderElementKindText)
            {
                source.sourceType = 8;
                source.settings = {Text(L"text", element.Text), Text(L"fontFamily", element.FontFamily),
                                   Real(L"fontSize", element.FontSize), Int(L"textColor", colour(element.FillColor))};
            }
            else if (element.Kind == M::MotionDesignerRenderElementKindRectangle ||
                     element.Kind == M::MotionDesignerRenderElementKindSquare)
            {
                source.sourceType = 12;
                source.settings = {Int(L"width", width), Int(L"height", height),
                                   Int(L"color", colour(element.FillColor))};
            }
            else
            {
                // Other element kinds are left out before anything is pushed, which keeps items
                // and sources the same length and in the same order.
                continue;
            }
            // Element Y is relative to the card, so the card's top is added; X is used as it is.
            // The item has to be made before the source is moved into the list below, because it
            // reads the source's id.
            items.push_back(TG::PlacedItem(source.id, source.id, static_cast<std::int64_t>(items.size()), element.X,
                                           top + element.Y, static_cast<double>(width), static_cast<double>(height)));
            sources.push_back(std::move(source));
        }
        bottom = top - frame.ChatCardGap;
    }
    return items;
}

void BM_PlainCompositeSameCards(benchmark::State& state)
{
    auto& fixture = Shared();
    if (!fixture.error.empty())
    {
        state.SkipWithError(fixture.error.c_str());
        return;
    }
    auto device = G::GraphicsDevice::CreateHardware(0);
    if (!device || !device->Device())
    {
        state.SkipWithError("no Vulkan device on lavapipe");
        return;
    }
    // The cards the source shows: every message entered, built once.
    S::LiveChatSourceSettings settings;
    // The same zeros that LiveChatSettings sends to the provider, so both sides work from the same
    // card limits.
    settings.maximumMessages = 0;
    settings.lifetimeSeconds = 0;
    M::MotionTemplateDocumentSnapshot document;
    if (S::LoadLiveChatDocument(*fixture.motion, settings, nullptr, document).Failed())
    {
        state.SkipWithError("the live chat template is not in the library");
        return;
    }
    S::LiveChatCardTimings timings;
    // The whole 500-message feed goes in; PlainCards then drops what does not fit the canvas
    // height.
    const M::MotionDesignerRenderSnapshot frame =
        S::BuildLiveChatTemplateFrame(document, settings, Feed(), 0.0, timings, true);
    std::vector<G::SceneRenderSource> sources;
    std::vector<G::SceneRenderItem> items = PlainCards(frame, sources);
    // Without this check the loop would time an empty scene and store a meaningless base for
    // vs_plain.
    if (items.empty())
    {
        state.SkipWithError("the live chat frame has no cards");
        return;
    }
    G::SceneRenderState scene = TG::LayeredSceneState(kWidth, kHeight, sources, 1.0);
    // The helper makes a scene from the sources; its items are replaced here by the ones at the
    // card positions.
    scene.scenes.Edit(0).items = items;
    TG::ProgramFrameLoop loop(*device, kWidth, kHeight);
    try
    {
        // Five untimed frames take the first-use costs out of the measurement, as
        // RunLiveChatFrames does for the source.
        for (int i = 0; i < 5; ++i)
        {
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
        // A fresh edit each frame: the renderer may share the scene it was last given.
        scene.scenes.Edit(0).items = items;
        loop.Render(scene, nullptr);
    }
    const double total = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // The iteration count is raised to at least 1 so the division is always defined.
    plainMillisecondsPerFrame = total / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["ms_per_frame"] = plainMillisecondsPerFrame;
    // Counts the frame's card regions, including any that PlainCards left out above the canvas;
    // the items counter covers only what was placed.
    state.counters["cards"] = static_cast<double>(frame.CardRegions.size());
    state.counters["items"] = static_cast<double>(items.size());
    state.SetLabel(Orvex::Bench::LavapipeThreadLabel());
}
// Benchmarks run in the order they are registered, so this one has to stay above the live chat
// ones for vs_plain to have its base. Wall time decides the iteration count, because much of the
// drawing is done outside the calling thread.
BENCHMARK(BM_PlainCompositeSameCards)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void RunLiveChatFrames(benchmark::State& state, std::size_t feedSize)
{
    // A new source for each call, started before the clock and torn down on every way out of the
    // function.
    LiveChatRun run(feedSize);
    if (!run.error.empty())
    {
        state.SkipWithError(run.error.c_str());
        return;
    }
    for (int i = 0; i < 5; ++i)
    {
        if (run.source->Build(true).Failed())
        {
            state.SkipWithError("a warm-up frame failed");
            return;
        }
    }
    double cpu = 0.0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        // The two readings enclose only Build, so the failure check and the loop's own work stay
        // out of build_cpu_ms.
        const double before = ThreadCpuMilliseconds();
        const bool failed = run.source->Build(true).Failed();
        cpu += ThreadCpuMilliseconds() - before;
        if (failed)
        {
            state.SkipWithError("a frame failed");
            return;
        }
    }
    const double iterations = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / iterations;
    state.counters["ms_per_frame"] = milliseconds;
    state.counters["build_cpu_ms"] = cpu / iterations;
    if (feedSize == kSmallFeedSize)
    {
        feed20CpuMillisecondsPerFrame = cpu / iterations;
    }
    else
    {
        // vs_plain divides wall times, while vs_feed20 divides CPU times of the building thread: 3
        // ms against 2 ms of CPU gives 1.5. Each is written only if its base was measured in this
        // process.
        if (plainMillisecondsPerFrame > 0.0)
        {
            state.counters["vs_plain"] = milliseconds / plainMillisecondsPerFrame;
        }
        if (feed20CpuMillisecondsPerFrame > 0.0)
        {
            state.counters["vs_feed20"] = (cpu / iterations) / feed20CpuMillisecondsPerFrame;
        }
    }
    state.SetLabel(Orvex::Bench::LavapipeThreadLabel());
}

// The 20-message feed runs first: the 500-message figure is measured against it.
void BM_LiveChatFrame20(benchmark::State& state)
{
    RunLiveChatFrames(state, kSmallFeedSize);
}
BENCHMARK(BM_LiveChatFrame20)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Registered last, since both of its ratios need figures that the other two benchmarks store.
void BM_LiveChatFrame500(benchmark::State& state)
{
    RunLiveChatFrames(state, kFeedSize);
}
BENCHMARK(BM_LiveChatFrame500)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace
