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
