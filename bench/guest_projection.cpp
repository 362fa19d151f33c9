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
#include "bench/support/RenderStateRefreshWorkspace.h"
#include "runtime/guest/GuestSession.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{

namespace Core = Orvex::Native::Core;
namespace GuestArea = Orvex::Native::Guest;
namespace Runtime = Orvex::Native::Runtime;
using OrvexBench::Check;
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
    Check(guest != nullptr, "guest session");
    Check(guest->ReplaceConfiguration(L"col_main", {room}, {}, hosts, true, true, 100.0).code ==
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
    Check(routed.Session().SetGuestSpotlightTarget({2, L"", L"host_1"}, true, true).Succeeded(), "first solo");
    Check(routed.Session().SetGuestSpotlightTarget({2, L"", L"host_5"}, true, true).Succeeded(), "second solo");
    Check(routed.Session().CurrentGuestSpotlightRoute().has_value() &&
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
        Check(plain.Session().RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded(), "plain refresh");
        withoutRoutes += std::chrono::steady_clock::now() - plainStart;
        run.ResumeTiming();
        const auto routedStart = std::chrono::steady_clock::now();
        Check(routed.Session().RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded(), "routed refresh");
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
