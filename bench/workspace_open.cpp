// Opening a saved workspace through the core session (the start-up the runtime create
// drives: the load, the seed pass, the checks and the full save back) on workspaces of
// about 1k, 10k and 100k rows, against a plain `SELECT *` read of the same tables in the
// same run. Every workspace is one collection whose scenes hold one source and 24 items
// of it, each item with its layout state; it is generated once per process and opened
// once before the timing, so every timed open reads an already prepared database.
//
// The 100k case also reports the peak resident size of a process that opens it, against
// the loaded records' own heap size plus the peak of a process that opens the smallest
// valid workspace. Each of those figures comes from a fresh child process of this
// program, so nothing the benchmark itself allocated counts.

#include "runtime/core/CoreSession.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/scenes/SceneTabs.h"
#include "tests/core/support/N_WorkspaceFixture.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <malloc.h>
#include <stdlib.h>
#include <sys/resource.h>

namespace
{

using namespace Orvex::Native::Core;

constexpr int kItemsPerScene = 24;
// A scene row, its source row, and per item its row and its layout state.
constexpr int kRowsPerScene = 2 + 2 * kItemsPerScene;
constexpr char kOpenPeakMode[] = "--orvex-open-peak=";
constexpr char kRecordsSizeMode[] = "--orvex-records-size=";

void Check(const CoreResult& result, const char* what)
{
    if (result.Failed())
    {
        throw std::runtime_error(std::string(what) + " failed");
    }
}

DomainSnapshot Workspace(int rows)
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    const std::wstring colorProvider(SourceTypeRegistry::FindByValue(std::uint32_t{0})->name);
    const int scenes = rows / kRowsPerScene;
    for (int s = 0; s < scenes; ++s)
    {
        SceneRecord scene;
        scene.id = L"scn_" + std::to_wstring(s);
        scene.collection_id = L"col_main";
        scene.name = L"Scene " + std::to_wstring(s);
        scene.display_order = s + 1;
        snapshot.scenes.push_back(scene);
        SourceDefinitionRecord source;
        source.id = L"src_color_" + std::to_wstring(s);
        source.collection_id = L"col_main";
        source.name = L"Color " + std::to_wstring(s);
        source.source_type_value = 0;
        source.provider_key = colorProvider;
        snapshot.source_definitions.push_back(source);
        for (int i = 0; i < kItemsPerScene; ++i)
        {
            SceneItemRecord item;
            item.id = scene.id + L"_itm_" + std::to_wstring(i);
            item.scene_id = scene.id;
            item.source_id = source.id;
            item.display_order = i;
            snapshot.scene_items.push_back(item);
            SceneItemLayoutStateRecord state;
            state.layout_id = L"lay_main";
            state.scene_item_id = item.id;
            snapshot.scene_item_layout_states.push_back(state);
        }
    }
    ReconcileSceneTabs(snapshot);
    return snapshot;
}

std::unique_ptr<CoreSession> NewCoreSession()
{
    return std::make_unique<CoreSession>([](const std::wstring&) { return std::pair<std::uint32_t, std::uint32_t>{}; },
                                         [](const SourceDefinitionRecord&) { return std::uint32_t{0}; });
}

// One database per workspace size, generated and prepared by a first open on first use.
class Workspaces
{
public:
    Workspaces()
    {
        char pattern[] = "/tmp/orvex-bench-open-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
        {
            throw std::runtime_error("mkdtemp failed");
        }
        folder_ = pattern;
        ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    }
    ~Workspaces()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    const std::filesystem::path& Database(int rows)
    {
        auto found = databases_.find(rows);
        if (found != databases_.end())
        {
            return found->second;
        }
        const std::filesystem::path folder = folder_ / std::to_string(rows);
        std::filesystem::create_directories(folder);
        const std::filesystem::path database = folder / "core.db";
        {
            PersistenceSession persistence;
            Check(persistence.Open(database), "open");
            Check(persistence.SaveDomain(Workspace(rows), nullptr), "seed");
        }
        {
            std::unique_ptr<CoreSession> core = NewCoreSession();
            Check(core->Open(database), "first open");
        }
        return databases_.emplace(rows, database).first->second;
    }

private:
    std::filesystem::path folder_;
    std::map<int, std::filesystem::path> databases_;
};

Workspaces& SharedWorkspaces()
{
    static Workspaces workspaces;
    return workspaces;
}

// Runs this program again in one of its measuring modes and returns the number it prints.
double MeasureInChild(const char* mode, const std::filesystem::path& database)
{
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const std::string command = "'" + self.string() + "' '" + mode + database.string() + "'";
    FILE* child = ::popen(command.c_str(), "r");
    if (child == nullptr)
    {
        throw std::runtime_error("popen failed");
    }
    double value = 0;
    const int read = std::fscanf(child, "%lf", &value);
    if (::pclose(child) != 0 || read != 1)
    {
        throw std::runtime_error(std::string("measuring child failed: ") + mode);
    }
    return value;
}

double PeakResidentBytes()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

int RunOpenPeak(const std::filesystem::path& database)
{
    std::unique_ptr<CoreSession> core = NewCoreSession();
    Check(core->Open(database), "open");
    std::printf("%.0f\n", PeakResidentBytes());
    return 0;
}

// Bytes the program holds from malloc: the small chunks of the heap and the large
// blocks malloc maps on their own (record vectors of this size are such blocks).
std::size_t HeapInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
}

int RunRecordsSize(const std::filesystem::path& database)
{
    PersistenceSession persistence;
    Check(persistence.Open(database), "open");
    const std::size_t before = HeapInUse();
    DomainSnapshot snapshot;
    Check(persistence.LoadDomain(snapshot), "load");
    const std::size_t after = HeapInUse();
    std::printf("%.0f\n", static_cast<double>(after - before) + static_cast<double>(sizeof(snapshot)));
    return 0;
}

void BM_WorkspaceOpen(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const std::filesystem::path& database = SharedWorkspaces().Database(rows);
    for (auto _ : state)
    {
        std::unique_ptr<CoreSession> core = NewCoreSession();
        Check(core->Open(database), "open");
        state.PauseTiming();
        core.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
    if (rows >= 100000)
    {
        const double peak = MeasureInChild(kOpenPeakMode, database);
        const double empty = MeasureInChild(kOpenPeakMode, SharedWorkspaces().Database(0));
        const double records = MeasureInChild(kRecordsSizeMode, database);
        constexpr double kMegabyte = 1024.0 * 1024.0;
        state.counters["peak_rss_MB"] = peak / kMegabyte;
        state.counters["empty_rss_MB"] = empty / kMegabyte;
        state.counters["records_MB"] = records / kMegabyte;
        state.counters["peak_over_records_and_empty"] = peak / (records + empty);
    }
}

// Every table of the prepared database, every row, every column read as stored.
void BM_PlainRead(benchmark::State& state)
{
    const int rows = static_cast<int>(state.range(0));
    const std::filesystem::path& database = SharedWorkspaces().Database(rows);
    std::int64_t cells = 0;
    for (auto _ : state)
    {
        sqlite3* connection = nullptr;
        if (::sqlite3_open_v2(database.c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        {
            throw std::runtime_error("sqlite open failed");
        }
        std::vector<std::string> tables;
        sqlite3_stmt* statement = nullptr;
        ::sqlite3_prepare_v2(connection, "SELECT name FROM sqlite_master WHERE type='table';", -1, &statement, nullptr);
        while (::sqlite3_step(statement) == SQLITE_ROW)
        {
            tables.emplace_back(reinterpret_cast<const char*>(::sqlite3_column_text(statement, 0)));
        }
        ::sqlite3_finalize(statement);
        cells = 0;
        for (const std::string& table : tables)
        {
            const std::string sql = "SELECT * FROM \"" + table + "\";";
            if (::sqlite3_prepare_v2(connection, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
            {
                throw std::runtime_error("sqlite prepare failed");
            }
            const int columns = ::sqlite3_column_count(statement);
            while (::sqlite3_step(statement) == SQLITE_ROW)
            {
                for (int column = 0; column < columns; ++column)
                {
                    if (::sqlite3_column_type(statement, column) == SQLITE_BLOB)
                    {
                        benchmark::DoNotOptimize(::sqlite3_column_blob(statement, column));
                    }
                    else
                    {
                        benchmark::DoNotOptimize(::sqlite3_column_text(statement, column));
                    }
                    cells += ::sqlite3_column_bytes(statement, column);
                }
            }
            ::sqlite3_finalize(statement);
        }
        ::sqlite3_close(connection);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["bytes"] = static_cast<double>(cells);
}

BENCHMARK(BM_WorkspaceOpen)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainRead)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::strncmp(argv[1], kOpenPeakMode, std::strlen(kOpenPeakMode)) == 0)
    {
        return RunOpenPeak(argv[1] + std::strlen(kOpenPeakMode));
    }
    if (argc == 2 && std::strncmp(argv[1], kRecordsSizeMode, std::strlen(kRecordsSizeMode)) == 0)
    {
        return RunRecordsSize(argv[1] + std::strlen(kRecordsSizeMode));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
