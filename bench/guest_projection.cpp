// One 10 ms round of guest return audio for 12 guests on a running session: each guest's
// mix-minus read from its output tap of the live mix graph and levelled, as a room's
// return-audio worker asks for it every 10 ms. The peer, in the same run, levels 12
// blocks of the same size with the return chain alone. Counters: us_per_round (capture
// time of the 12 guests), blocks_per_round (how many of the 12 held a new mix block)
// and vs_levelling_only (capture over the peer).

#include "runtime/audio/AudioFormat.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/guest/GuestRoomMedia.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/media/providers/RuntimeAudioGraphSink.h"
#include "runtime/media/providers/SourceIdentityTexts.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/GuestReturnAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include "bench/support/RenderStateRefreshWorkspace.h"

namespace
{

namespace A = Orvex::Native::Audio;
namespace GuestArea = Orvex::Native::Guest;
namespace Runtime = Orvex::Native::Runtime;

constexpr int kGuests = 12;
constexpr wchar_t kRoom[] = L"bench-room";

double g_levellingNanosecondsPerRound = 0.0;

void Check(bool condition, const char* what)
{
    if (!condition)
    {
        throw std::runtime_error(std::string("guest projection bench: ") + what);
    }
}

std::wstring GuestId(int index)
{
    return L"guest-" + std::to_wstring(index);
}

// A running session (core, graphics on Mesa's CPU driver, audio graph, guest) with 12 backstage guests whose inputs
// reach the master bus.
class ReturnAudioWorkspace
{
public:
    ReturnAudioWorkspace()
    {
        char pattern[] = "/tmp/orvex-bench-guest-return-XXXXXX";
        Check(::mkdtemp(pattern) != nullptr, "mkdtemp");
        folder_ = pattern;
        ::setenv("HOME", folder_.c_str(), 1);
        ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        ::setenv("VK_DRIVER_FILES", ORVEX_BENCH_LAVAPIPE_ICD, 1);
        Runtime::ApplicationSessionTables tables;
        Runtime::AppendCoreSessionRows(tables);
        Runtime::AppendGraphicsSessionRows(tables);
        Runtime::AppendAudioSessionRows(tables);
        Runtime::AppendGuestSessionRows(tables);
        session_ = std::make_unique<Runtime::ApplicationSession>(
            std::vector<std::wstring>{L"--orvex-core-db=" + (folder_ / "core.db").wstring()}, std::move(tables));
        if (session_->AudioGraph() == nullptr)
        {
            const std::wstring& message = session_->Outcome().audioStartupMessage;
            throw std::runtime_error("guest projection bench: no audio graph: " + std::string(message.begin(), message.end()));
        }
        Check(session_->ActiveGuestSession() != nullptr, "guest session");
        Check(session_->CreateCoreCollection(L"Bench", L"#112233", L"#445566", L"#FFFFFF", L"#000000", {}, 1920, 1080,
                                             true, L"", L"", true, false, 0)
                  .Succeeded(),
              "collection");
        std::wstring collectionId;
        session_->ReadActiveWorkspaceIds(collectionId, nullptr);
        GuestArea::GuestRoomRecord room;
        room.id = kRoom;
        room.name = L"Bench";
        room.roomCode = L"benchRoomCode";
        std::vector<GuestArea::GuestParticipantRecord> guests;
        A::AudioGraphSession& graph = *session_->AudioGraph();
        const A::AudioGraphConfig config = graph.Snapshot().config;
        for (int g = 0; g < kGuests; ++g)
        {
            GuestArea::GuestParticipantRecord guest;
            guest.roomId = kRoom;
            guest.id = GuestId(g);
            guest.name = guest.id;
            guest.stage = GuestArea::GuestParticipantStage::Backstage;
            guests.push_back(guest);
            A::AudioInputDescriptor input;
            input.id = Runtime::GuestParticipantAudioSourceId(kRoom, guest.id);
            input.format = A::MakeAudioFormatDescriptor(config);
            input.queueDepth = 8;
            graph.RegisterInput(input);
            Runtime::Providers::ConfigureExactAudioInputBusSends(graph, input.id, {0});
        }
        Check(session_->ActiveGuestSession()
                  ->ReplaceConfiguration(collectionId, {room}, guests, {}, true, true, 100.0)
                  .Succeeded(),
              "guests");
    }
    ~ReturnAudioWorkspace()
    {
        session_->BeginDestroy();
        session_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    Runtime::ApplicationSession& Session() { return *session_; }

private:
    std::filesystem::path folder_;
    std::unique_ptr<Runtime::ApplicationSession> session_;
};

// The peer: the levelling alone over 12 blocks of one 10 ms quantum.
void BM_GuestReturnAudioLevellingOnly(benchmark::State& run)
{
    std::vector<Runtime::Guest::GuestReturnAudioProcessor> processors(kGuests);
    A::AudioOutputTapBlock block;
    block.format = A::MakeAudioFormatDescriptor(A::AudioGraphConfig{});
    block.frameCount = 480;
    std::vector<float> source(960);
    for (std::size_t i = 0; i < source.size(); ++i)
    {
        source[i] = 0.2f * static_cast<float>((i % 97) - 48) / 48.0f;
    }
    double nanoseconds = 0.0;
    for (auto _ : run)
    {
        const auto start = std::chrono::steady_clock::now();
        for (auto& processor : processors)
        {
            block.samples.assign(source.begin(), source.end());
            benchmark::DoNotOptimize(processor.Process(block, 0.0));
        }
        benchmark::ClobberMemory();
        nanoseconds += static_cast<double>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
    }
    const double rounds = static_cast<double>(run.iterations());
    g_levellingNanosecondsPerRound = rounds > 0 ? nanoseconds / rounds : 0.0;
    run.counters["us_per_round"] = g_levellingNanosecondsPerRound / 1000.0;
}

// Every round waits one mix quantum (untimed), then captures all 12 guests.
void BM_GuestReturnAudioCapture(benchmark::State& run)
{
    ReturnAudioWorkspace workspace;
    Runtime::ApplicationSession& session = workspace.Session();
    std::vector<GuestArea::GuestHostAudioBlock> blocks(kGuests);
    std::vector<std::wstring> ids;
    for (int g = 0; g < kGuests; ++g)
    {
        ids.push_back(GuestId(g));
        session.CaptureGuestHostReturnAudioBlock(kRoom, ids.back(), blocks[g]); // registers the tap
    }
    double withData = 0.0;
    double captureNanoseconds = 0.0;
    for (auto _ : run)
    {
        run.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        run.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int g = 0; g < kGuests; ++g)
        {
            withData += session.CaptureGuestHostReturnAudioBlock(kRoom, ids[g], blocks[g]) ? 1.0 : 0.0;
        }
        captureNanoseconds +=
            static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now() - start)
                                    .count());
    }
    const double rounds = static_cast<double>(run.iterations());
    Check(rounds > 0, "no rounds");
    run.counters["us_per_round"] = captureNanoseconds / rounds / 1000.0;
    run.counters["blocks_per_round"] = withData / rounds;
    if (g_levellingNanosecondsPerRound > 0.0)
    {
        run.counters["vs_levelling_only"] = captureNanoseconds / rounds / g_levellingNanosecondsPerRound;
    }
}

} // namespace

BENCHMARK(BM_GuestReturnAudioLevellingOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuestReturnAudioCapture)->Unit(benchmark::kMicrosecond)->Iterations(300);

// The render-state refresh with the guest spotlight projected, against the same refresh
// without guest routes, in one process: the workspace of 1,000 sources and 4,000 items
// of the render-state refresh benchmark, whose preview scene holds a camera grid and a
// nested scene with another grid, with a current spotlight solo routed into the nested
// grid and the outgoing route of the solo before it (its zoom pending).
//
// BM_GuestProjectionRefresh: one whole refresh with the routes. Counters:
// refresh_ratio = mean refresh with routes / mean refresh of the same workspace
// without routes (timed in the same iterations), both means in milliseconds, and the
// mean time of each refresh stage of both in microseconds.
namespace
{

namespace Core = Orvex::Native::Core;
namespace GuestArea = Orvex::Native::Guest;
namespace Runtime = Orvex::Native::Runtime;
using OrvexBench::RefreshWorkspace;
using OrvexBench::StageRecorder;

constexpr int kSources = 1000;
constexpr int kItems = 4000;
constexpr int kHostInputs = 8;

void AddItem(Core::DomainSnapshot& domain, const std::wstring& id, const std::wstring& scene,
             const std::wstring& source, std::int64_t order)
{
    Core::SceneItemRecord item;
    item.id = id;
    item.scene_id = scene;
    item.source_id = source;
    item.display_order = order;
    domain.scene_items.push_back(item);
    Core::SceneItemLayoutStateRecord state;
    state.layout_id = L"lay_main";
    state.scene_item_id = id;
    domain.scene_item_layout_states.push_back(state);
}

void AddSource(Core::DomainSnapshot& domain, const std::wstring& id, Core::SourceType type,
               std::vector<Core::SourceSettingRecord> settings)
{
    Core::SourceDefinitionRecord source;
    source.id = id;
    source.collection_id = L"col_main";
    source.name = id;
    source.source_type_value = static_cast<std::uint32_t>(type);
    source.provider_key = std::wstring(Core::SourceTypeRegistry::FindByValue(source.source_type_value)->name);
    source.settings = std::move(settings);
    domain.source_definitions.push_back(source);
}

// The preview scene: a grid of four slots above a nested scene that holds another.
void AddCameraGrids(Core::DomainSnapshot& domain)
{
    Core::SceneRecord nested;
    nested.id = L"scn_nest";
    nested.collection_id = L"col_main";
    nested.name = L"Guests";
    nested.display_order = 1000;
    domain.scenes.push_back(nested);
    AddSource(domain, L"grd_top", Core::SourceType::DynamicCameraGrid,
              {{L"participantCount", Core::SettingValue::Int64(4)}});
    AddSource(domain, L"grd_nest", Core::SourceType::DynamicCameraGrid,
              {{L"participantCount", Core::SettingValue::Int64(4)}});
    AddSource(domain, L"src_nest", Core::SourceType::Scene, {{L"sceneId", Core::SettingValue::Text(L"scn_nest")}});
    AddItem(domain, L"itm_grid_top", L"scn_main", L"grd_top", 2);
    AddItem(domain, L"itm_nest", L"scn_main", L"src_nest", 1);
    AddItem(domain, L"itm_grid_nest", L"scn_nest", L"grd_nest", 1);
}

void AddHostInputs(Runtime::ApplicationSession& session)
{
    GuestArea::GuestRoomRecord room;
    room.id = L"studio";
    room.name = L"Studio";
    room.roomCode = L"studioCode";
    std::vector<GuestArea::GuestHostInputRecord> hosts;
    for (int index = 0; index < kHostInputs; ++index)
    {
        GuestArea::GuestHostInputRecord host;
        host.id = L"host_" + std::to_wstring(index);
        host.name = host.id;
        host.displayOrder = index;
        host.stage = GuestArea::GuestParticipantStage::OnScreen;
        hosts.push_back(host);
    }
    GuestArea::GuestSession* guest = session.ActiveGuestSession();
    OrvexBench::Check(guest != nullptr, "guest session");
    OrvexBench::Check(guest->ReplaceConfiguration(L"col_main", {room}, {}, hosts, true, true, 100.0).code ==
              GuestArea::GuestErrorCode::Ok,
          "guest configuration");
}

double Milliseconds(std::chrono::steady_clock::duration elapsed)
{
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

void BM_GuestProjectionRefresh(benchmark::State& run)
{
    RefreshWorkspace plain(kSources, kItems, AddCameraGrids, true);
    RefreshWorkspace routed(kSources, kItems, AddCameraGrids, true);
    AddHostInputs(plain.Session());
    AddHostInputs(routed.Session());
    // The second card lands in the top grid, the sixth in the nested one: the solo moves
    // from the first to the second, which leaves an outgoing route.
    OrvexBench::Check(routed.Session().SetGuestSpotlightTarget({2, L"", L"host_1"}, true, true).Succeeded(), "first solo");
    OrvexBench::Check(routed.Session().SetGuestSpotlightTarget({2, L"", L"host_5"}, true, true).Succeeded(), "second solo");
    OrvexBench::Check(routed.Session().CurrentGuestSpotlightRoute().has_value() &&
              !routed.Session().CurrentGuestSpotlightRoute()->placements.empty() &&
              routed.Session().PreviousGuestSpotlightRoute().has_value(),
          "routes");

    StageRecorder plainStages;
    StageRecorder routedStages;
    plain.Session().SetRenderStateStageClock(plainStages.Clock());
    routed.Session().SetRenderStateStageClock(routedStages.Clock());
    std::chrono::steady_clock::duration withRoutes{};
    std::chrono::steady_clock::duration withoutRoutes{};
    for (auto _ : run)
    {
        run.PauseTiming();
        plain.MoveOneItem();
        routed.MoveOneItem();
        const auto plainStart = std::chrono::steady_clock::now();
        OrvexBench::Check(plain.Session().RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded(), "plain refresh");
        withoutRoutes += std::chrono::steady_clock::now() - plainStart;
        run.ResumeTiming();
        const auto routedStart = std::chrono::steady_clock::now();
        OrvexBench::Check(routed.Session().RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded(), "routed refresh");
        withRoutes += std::chrono::steady_clock::now() - routedStart;
    }
    const double iterations = static_cast<double>(run.iterations());
    run.counters["refresh_ratio"] = Milliseconds(withRoutes) / Milliseconds(withoutRoutes);
    run.counters["routes_ms"] = Milliseconds(withRoutes) / iterations;
    run.counters["plain_ms"] = Milliseconds(withoutRoutes) / iterations;
    plainStages.Report(run, "plain-");
    routedStages.Report(run, "routes-");
}

} // namespace

BENCHMARK(BM_GuestProjectionRefresh)->Unit(benchmark::kMillisecond);
