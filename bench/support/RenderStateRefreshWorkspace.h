/*
 * Seeds a temporary database, starts an application session on it and splits the time of its
 * refreshes into stages. RefreshWorkspace writes the seed through a persistence session of its
 * own, closes that, and only then lets the application session open the file; MoveOneItem then
 * makes one small change at a time. StageRecorder is separate: its clock is handed to the refresh
 * being timed, and Report turns the sums into averages per iteration. Set-up failures go through
 * Check, which throws, so a half-built session is not measured.
 */
#pragma once

// The running session of the render-state refresh benchmarks: a workspace database
// seeded with N sources and M items (ten items per scene, one collection and layout),
// opened by an application session with the core and graphics areas (and, when asked,
// the guest area) on Mesa's CPU Vulkan driver.

#include "runtime/core/CoreSession.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SceneTabs.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/core/support/N_WorkspaceFixture.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <array>
#include <chrono>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace OrvexBench
{

namespace Core = Orvex::Native::Core;
namespace Runtime = Orvex::Native::Runtime;

inline constexpr int kItemsPerScene = 10;

inline void Check(bool succeeded, const char* what)
{
    if (!succeeded)
    {
        throw std::runtime_error(std::string(what) + " failed");
    }
}

// Adds rows to the fixture's workspace and relies on that for `col_main` and `lay_main`, which it
// does not create. `sources` must be above zero whenever `items` is, because it is used as a
// divisor.
inline Core::DomainSnapshot Workspace(int sources, int items)
{
    Core::DomainSnapshot snapshot = Core::Testing::MinimalValidWorkspace();
    // Looked up with type value 0, the same value each source below carries, so key and type
    // agree.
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
    // Scenes are filled whole, so `items` is rounded up to a multiple of ten: 25 gives 3 scenes
    // and 30 items.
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
            // Items walk through the sources in order and start again at the end: with 7 sources,
            // item 3 of scene 2 is number 23 and uses src_2.
            item.source_id = L"src_" + std::to_wstring((scene * kItemsPerScene + index) % sources);
            item.display_order = index;
            snapshot.scene_items.push_back(item);
            Core::SceneItemLayoutStateRecord state;
            state.layout_id = L"lay_main";
            state.scene_item_id = item.id;
            snapshot.scene_item_layout_states.push_back(state);
        }
    }
    // The scenes were added directly to the list, so the tabs are brought into line with them
    // afterwards.
    Core::ReconcileSceneTabs(snapshot);
    return snapshot;
}

class RefreshWorkspace
{
public:
    // `extend` changes the seeded workspace; `guest` adds the guest session.
    RefreshWorkspace(int sources, int items, const std::function<void(Core::DomainSnapshot&)>& extend = {},
                     bool guest = false)
    {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and is
        // read only after the call.
        char pattern[] = "/tmp/orvex-bench-refresh-XXXXXX";
        Check(::mkdtemp(pattern) != nullptr, "mkdtemp");
        folder_ = pattern;
        ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        ::setenv("VK_DRIVER_FILES", ORVEX_BENCH_LAVAPIPE_ICD, 1);
        {
            // The inner block ends the persistence session before the application session opens
            // the same file.
            Core::PersistenceSession persistence;
            Check(persistence.Open(folder_ / "core.db").Succeeded(), "open");
            Core::DomainSnapshot seeded = Workspace(sources, items);
            if (extend)
            {
                extend(seeded);
                // `extend` may have added or removed scenes since Workspace matched the tabs, so
                // they are matched again before saving.
                Core::ReconcileSceneTabs(seeded);
            }
            const Core::CoreResult saved = persistence.SaveDomain(seeded, nullptr);
            Check(saved.Succeeded(), ("seed: " + std::string(saved.message.begin(), saved.message.end())).c_str());
        }
        Runtime::ApplicationSessionTables tables;
        Runtime::AppendCoreSessionRows(tables);
        Runtime::AppendGraphicsSessionRows(tables);
        if (guest)
        {
            Runtime::AppendGuestSessionRows(tables);
        }
        session_ = std::make_unique<Runtime::ApplicationSession>(
            std::vector<std::wstring>{L"--orvex-core-db=" + (folder_ / "core.db").wstring()}, std::move(tables));
        // Stops the benchmark here if either area is missing, before any caller uses its pointer.
        Check(session_->CoreSession() != nullptr, "core session");
        Check(session_->GraphicsSession() != nullptr, "graphics session");
    }
    ~RefreshWorkspace()
    {
        // The session is shut down and freed before the folder goes, since its database file lies
        // inside.
        session_->BeginDestroy();
        session_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    // Valid only as long as this object lives.
    Runtime::ApplicationSession& Session() { return *session_; }

    // Moves the first item of the first scene to a new place.
    void MoveOneItem()
    {
        Core::DomainTransform transform;
        // Runs 1, 2, up to 499, then 0 and round again, so two moves in a row differ and each one
        // is a real change. The item exists only when the workspace was seeded with at least one
        // item.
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


// Reads the steady clock and keeps, per stage, the time its marks measured.
class StageRecorder
{
public:
    // The returned clock holds a pointer to this recorder, which must stay in place and outlive
    // it.
    Runtime::RenderStateStageClock Clock()
    {
        return [this]
        {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            // The first reading of a refresh starts it; the next eleven end its stages.
            if (reading_ > 0)
            {
                // Reading 1 closes stage 0, so the stage index is one behind the reading.
                totals_[reading_ - 1] += now - last_;
            }
            last_ = now;
            // Wraps after one reading more than there are stages: with eleven, readings 0 to 11
            // make one refresh. The gap between two refreshes falls on reading 0 and is not
            // counted. A refresh that read the clock fewer times would shift every later stage.
            reading_ = (reading_ + 1) % (totals_.size() + 1);
            return now;
        };
    }
    // `prefix` names the session when one benchmark times two.
    void Report(benchmark::State& run, const std::string& prefix = {}) const
    {
        // Each sum is divided by the iteration count: 3000 microseconds over 100 iterations
        // reports 30. Refreshes timed with this clock outside the loop would raise the figure.
        for (std::size_t stage = 0; stage < totals_.size(); ++stage)
        {
            const std::wstring_view name = Runtime::kRenderStateRefreshStages[stage];
            run.counters[prefix + std::string(name.begin(), name.end()) + "-us"] = benchmark::Counter(
                std::chrono::duration<double, std::micro>(totals_[stage]).count() / static_cast<double>(run.iterations()));
        }
    }

private:
    // Sized from the stage table, so the wrap in Clock and the names in Report stay in step with
    // it.
    std::array<std::chrono::nanoseconds, Runtime::kRenderStateRefreshStages.size()> totals_{};
    std::chrono::nanoseconds last_{};
    std::size_t reading_ = 0;
};

} // namespace OrvexBench
