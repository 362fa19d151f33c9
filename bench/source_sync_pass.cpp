// The source synchronization pass of a running session over workspaces of 1,000 and
// 10,000 Solid sources, all placed in the program scene and shown on the program of two
// layouts through an output profile, every source already running and unchanged.
//
// BM_Pass: one whole pass (demand, render contexts, reconciliation); the counter
// "sessionCalls" counts the activations, updates and teardowns that reached a session
// over all timed passes, and the sessions that came or went (0: no unchanged source was
// touched).
// BM_Demand: the demand computation alone.
// BM_DomainCopy: one copy of the same domain snapshot, which every refresh already makes.
// The graphics session runs on Mesa's CPU Vulkan driver.
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/StudioTransitionSession.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/SourceDemand.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace
{

namespace Core = Orvex::Native::Core;
namespace Runtime = Orvex::Native::Runtime;

void Check(bool succeeded, const char* what)
{
    if (!succeeded)
    {
        std::fprintf(stderr, "bench setup failed: %s\n", what);
        throw std::runtime_error(what);
    }
}

Core::DomainSnapshot Workspace(int sources)
{
    Core::DomainSnapshot domain;
    Core::CollectionRecord& collection = domain.collections.emplace_back();
    collection.id = L"col";
    collection.is_active = true;
    collection.program_scene_id = L"program";
    collection.preview_scene_id = L"program";
    for (const wchar_t* id : {L"L1", L"L2"})
    {
        Core::LayoutRecord& layout = domain.layouts.emplace_back();
        layout.id = id;
        layout.collection_id = L"col";
        layout.is_active = layout.id == L"L1";
        layout.destination_profile_ids = {L"out"};
    }
    Core::OutputProfileRecord& profile = domain.output_profiles.emplace_back();
    profile.id = L"out";
    profile.collection_id = L"col";
    Core::SceneRecord& scene = domain.scenes.emplace_back();
    scene.id = L"program";
    scene.collection_id = L"col";
    for (int index = 0; index < sources; ++index)
    {
        const std::wstring id = L"solid_" + std::to_wstring(index);
        Core::SourceDefinitionRecord& source = domain.source_definitions.emplace_back();
        source.id = id;
        source.collection_id = L"col";
        source.name = id;
        source.source_type_value = static_cast<std::uint32_t>(Core::SourceType::Solid);
        source.provider_key = L"Solid";
        source.settings.push_back({L"color", Core::SettingValue::Int64(0xFF000000 + index)});
        Core::SceneItemRecord& item = domain.scene_items.emplace_back();
        item.id = L"item_" + std::to_wstring(index);
        item.scene_id = L"program";
        item.source_id = id;
        item.display_order = index;
        for (const wchar_t* layout : {L"L1", L"L2"})
        {
            Core::SceneItemLayoutStateRecord& state = domain.scene_item_layout_states.emplace_back();
            state.layout_id = layout;
            state.scene_item_id = item.id;
        }
    }
    return domain;
}

class RunningWorkspace
{
public:
    explicit RunningWorkspace(int sources) : domain(Workspace(sources))
    {
        char pattern[] = "/tmp/orvex-bench-source-sync-XXXXXX";
        Check(::mkdtemp(pattern) != nullptr, "mkdtemp");
        folder_ = pattern;
        ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        ::setenv("VK_DRIVER_FILES", ORVEX_BENCH_LAVAPIPE_ICD, 1);
        // The core, the graphics and motion sessions and the source providers: the pass needs no
        // more (without a motion session the catalog does not start).
        Runtime::ApplicationSessionTables tables;
        Runtime::AppendCoreSessionRows(tables);
        Runtime::AppendGraphicsSessionRows(tables);
        Runtime::AppendMotionSessionRows(tables);
        Runtime::AppendSourceProviderSessionRows(tables);
        session = std::make_unique<Runtime::ApplicationSession>(
            std::vector<std::wstring>{L"--orvex-core-db=" + (folder_ / "core.db").wstring()}, std::move(tables));
        Check(session->SourceProviders() != nullptr, "source providers");
        Check(Pass().Succeeded(), "first pass");
        Check(session->SourceProviderBindingTablesSnapshot().running.size() == static_cast<std::size_t>(sources),
              "every source running");
    }
    ~RunningWorkspace()
    {
        session->BeginDestroy();
        session.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    Runtime::RuntimeResult Pass()
    {
        Runtime::SourceSyncPassInputs inputs;
        inputs.domain = &domain;
        inputs.syncGeneration = ++generation_;
        return session->SyncSourceProviderSessions(inputs, nullptr);
    }

    Core::DomainSnapshot domain;
    std::unique_ptr<Runtime::ApplicationSession> session;

private:
    std::filesystem::path folder_;
    std::uint64_t generation_ = 0;
};

// Every activation, deactivation, settings update and destruction raises its session's
// revision: the sum over the sessions, and the sessions that came or went.
std::map<std::wstring, std::uint64_t> SessionRevisions(Runtime::ApplicationSession& session)
{
    std::map<std::wstring, std::uint64_t> revisions;
    for (const auto& snapshot : session.SourceProviders()->Sessions())
    {
        revisions[snapshot.sourceId] = snapshot.revision;
    }
    return revisions;
}

void BM_Pass(benchmark::State& run)
{
    RunningWorkspace workspace(static_cast<int>(run.range(0)));
    const std::map<std::wstring, std::uint64_t> before = SessionRevisions(*workspace.session);
    for (auto _ : run)
    {
        Check(workspace.Pass().Succeeded(), "pass");
    }
    const std::map<std::wstring, std::uint64_t> after = SessionRevisions(*workspace.session);
    double calls = 0;
    for (const auto& [id, revision] : after)
    {
        const auto earlier = before.find(id);
        calls += earlier == before.end() ? 1.0 : static_cast<double>(revision - earlier->second);
    }
    calls += static_cast<double>(before.size() > after.size() ? before.size() - after.size() : 0);
    run.counters["sessionCalls"] = calls;
}
BENCHMARK(BM_Pass)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The demand alone over the same feeds the pass sees (the output profiles).
void BM_Demand(benchmark::State& run)
{
    const Core::DomainSnapshot domain = Workspace(static_cast<int>(run.range(0)));
    const Core::StudioTransitionSnapshot studio;
    const std::unordered_map<std::wstring, Core::SourcePresentationFlags> flags;
    const std::vector<Runtime::GuestGridSpotlightRoute> routes;
    for (auto _ : run)
    {
        Runtime::SourceDemandSnapshot demand =
            Runtime::BuildSourceDemandSnapshot(domain, {}, studio, flags, nullptr, nullptr, nullptr, routes);
        benchmark::DoNotOptimize(demand);
    }
}
BENCHMARK(BM_Demand)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DomainCopy(benchmark::State& run)
{
    const Core::DomainSnapshot domain = Workspace(static_cast<int>(run.range(0)));
    for (auto _ : run)
    {
        Core::DomainSnapshot copy = domain;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_DomainCopy)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace
