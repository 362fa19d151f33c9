// The changed-row synchronization on the workspace tables filled with about 10k, 100k
// and 300k rows (scenes, scene items, per-layout item states and filter nodes in the
// proportions of a real workspace: per scene 8 items, 16 layout states for two
// layouts and 4 filter nodes, 29 rows), side by side with the plain approach that
// deletes every row of those tables and inserts the whole set again in one
// transaction. Cases: one changed row, one removed scene with its dependents, one
// row staged again unchanged, and nothing to save (the caller finds no change and
// opens no transaction).
//
// Counters per iteration: "statements" (statements the engine started, foreign-key
// actions included) and "wal_bytes" (bytes the transaction appended to the
// write-ahead log; the log is checkpointed and truncated before every iteration).
// ORVEX_BENCH_ANALYZE=1 gathers planner statistics (ANALYZE) after filling the tables.

#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/persistence/WorkspaceRowSynchronization.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>

namespace
{

using namespace Orvex::Native::Core;

// The filters of a scene belong to its first items, filter n to item n, so this number must not
// fall below kFiltersPerScene. Otherwise some filters would name an owner that was not inserted.
constexpr int kItemsPerScene = 8;
constexpr int kFiltersPerScene = 4;
// An item counts three times, once for its own row and once for its state on each of the two
// layouts: 1 + 8 * 3 + 4 = 29. The factor must follow the length of kLayouts.
constexpr int kRowsPerScene = 1 + kItemsPerScene * 3 + kFiltersPerScene;
// WorkspaceOf inserts a core_layouts row for each of these ids, so an id added here needs a row
// there as well.
const char* const kLayouts[] = {"lay_a", "lay_b"};

// Scene 7 becomes scn_000007. The padding keeps text order equal to number order up to six digits,
// and the largest size has 300000 / 29 = 10344 scenes.
std::string SceneId(int scene)
{
    char text[32];
    std::snprintf(text, sizeof(text), "scn_%06d", scene);
    return text;
}

// Item 3 of scene 12 becomes itm_000012_3. The plain inserts and the staged rows both take their
// keys from here, which is what makes a staged row meet the stored one.
std::string ItemId(int scene, int item)
{
    char text[32];
    std::snprintf(text, sizeof(text), "itm_%06d_%d", scene, item);
    return text;
}

std::string FilterId(int scene, int filter)
{
    char text[32];
    std::snprintf(text, sizeof(text), "flt_%06d_%d", scene, filter);
    return text;
}

// One counter for the connections of all workspace sizes. It is not reset; Run takes the
// difference around each save.
std::uint64_t g_statements = 0;

// SQLite calls this through the trace hook set in WorkspaceOf whenever a statement starts to run.
// The arguments are of no interest, as only the number of calls matters.
int CountStatement(unsigned, void*, void*, void*)
{
    ++g_statements;
    return 0;
}

// SQLite's automatic checkpoint is itself a write-ahead log hook, so registering this one
// displaces it. Otherwise a large commit could checkpoint inside the measured time. An error code
// returned from here would be passed on to the statement that committed.
int KeepWriteAheadLog(void*, sqlite3*, const char*, int)
{
    return SQLITE_OK;
}

// Turns a failed result into an exception that carries only the given text, so that text should
// identify the step.
void Check(const CoreResult& result, const char* what)
{
    if (result.Failed())
    {
        throw std::runtime_error(std::string(what) + " failed");
    }
}

// Raw statements reused with reset: the fastest form of the plain approach.
class RawInserts
{
public:
    // The statements are prepared once and bind only what differs between rows. The connection is
    // borrowed and must outlive this object.
    explicit RawInserts(sqlite3* db) : db_(db)
    {
        Prepare(scene_, "INSERT INTO core_scenes(id, collection_id, parent_group_id, name, display_order, updated_utc)"
                        " VALUES (?1, 'col', '', ?2, ?3, strftime('%Y-%m-%dT%H:%M:%fZ','now'));");
        Prepare(item_, "INSERT INTO core_scene_items(shared_source_id, id, scene_id, source_id, parent_group_item_id,"
                       " display_order, is_enabled, is_locked, is_group_expanded, list_color, updated_utc) VALUES"
                       " ('', ?1, ?2, 'src', '', ?3, 1, 0, 0, '#FF336699', strftime('%Y-%m-%dT%H:%M:%fZ','now'));");
        // The constants here equal those in StageLayoutState. A state staged with the same x
        // therefore matches the stored row in everything except updated_utc.
        Prepare(state_, "INSERT INTO core_scene_item_layout_states(layout_id, scene_item_id, x, y, scale_x, scale_y,"
                        " rotation_degrees, crop_left, crop_top, crop_right, crop_bottom, updated_utc) VALUES (?1, ?2,"
                        " ?3, 120.5, 1, 1, 0, 0, 0, 0, 0, strftime('%Y-%m-%dT%H:%M:%fZ','now'));");
        Prepare(filter_, "INSERT INTO core_filter_nodes(id, name, owner_kind, owner_id, node_kind, display_order,"
                         " is_enabled, updated_utc) VALUES (?1, 'Color', 2, ?2, 'orvex_color_correction', ?3, 1,"
                         " strftime('%Y-%m-%dT%H:%M:%fZ','now'));");
    }
    // Finalizing a null statement does nothing. The statements have to be gone before their
    // connection closes, so an instance is kept only for one batch of inserts.
    ~RawInserts()
    {
        for (sqlite3_stmt* statement : {scene_, item_, state_, filter_})
        {
            sqlite3_finalize(statement);
        }
    }

    // Inserts the 29 rows of one scene, parents first: the scene, then each item followed by its
    // two states, then the filters. It opens no transaction, so the caller must hold one, or each
    // row would be committed on its own.
    void Scene(int scene, double x)
    {
        const std::string id = SceneId(scene);
        Bind(scene_, 1, id);
        Bind(scene_, 2, "Scene " + std::to_string(scene));
        sqlite3_bind_int(scene_, 3, scene);
        Step(scene_);
        for (int item = 0; item < kItemsPerScene; ++item)
        {
            const std::string itemId = ItemId(scene, item);
            Bind(item_, 1, itemId);
            Bind(item_, 2, id);
            sqlite3_bind_int(item_, 3, item);
            Step(item_);
            for (const char* layout : kLayouts)
            {
                Bind(state_, 1, layout);
                Bind(state_, 2, itemId);
                // x shifts every item of the scene on both layouts. With x = 0, item 3 gets 3.0,
                // the same value that StageScene stages for it.
                sqlite3_bind_double(state_, 3, x + item);
                Step(state_);
            }
        }
        for (int filter = 0; filter < kFiltersPerScene; ++filter)
        {
            Bind(filter_, 1, FilterId(scene, filter));
            Bind(filter_, 2, ItemId(scene, filter));
            sqlite3_bind_int(filter_, 3, filter);
            Step(filter_);
        }
    }

private:
    // Takes the member by reference so that the destructor finds the new statement in it. The
    // length of -1 makes SQLite read the text up to its terminating zero.
    void Prepare(sqlite3_stmt*& statement, const char* sql)
    {
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK)
        {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
    }
    static void Bind(sqlite3_stmt* statement, int index, const std::string& text)
    {
        // SQLITE_TRANSIENT makes SQLite copy the text. Callers pass temporaries, such as the scene
        // name, that are gone before Step runs.
        sqlite3_bind_text(statement, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void Step(sqlite3_stmt* statement)
    {
        // An INSERT without a RETURNING clause yields no rows, so SQLITE_DONE is its only success.
        if (sqlite3_step(statement) != SQLITE_DONE)
        {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
        // A statement must be reset before its parameters can be bound again. Reset keeps the old
        // bindings, so Scene binds each parameter anew for every row.
        sqlite3_reset(statement);
    }

    sqlite3* db_;
    sqlite3_stmt* scene_ = nullptr;
    sqlite3_stmt* item_ = nullptr;
    sqlite3_stmt* state_ = nullptr;
    sqlite3_stmt* filter_ = nullptr;
};

// One workspace database per size, built once and kept for the whole run.
struct Workspace
{
    std::filesystem::path path;
    PersistenceSession session;
    int scenes = 0;
    // The x of layout state (lay_a, item 0 of scene 0), toggled by the changed-row cases.
    double firstX = 0.0;

    sqlite3* Db() { return session.Connection().NativeHandle(); }
    // SQLite appends the suffix to the full file name, as in workspace-10000.db-wal, so the
    // extension is kept and not replaced.
    std::filesystem::path Wal() const { return path.string() + "-wal"; }

    // Writes all scenes but one; the default of -1 matches no scene, as they count from 0. The
    // statements are prepared on each call, so in PlainSave this preparation is part of the
    // measured time. The caller provides the transaction.
    void InsertAll(int skippedScene = -1)
    {
        RawInserts inserts(Db());
        for (int scene = 0; scene < scenes; ++scene)
        {
            if (scene != skippedScene)
            {
                inserts.Scene(scene, scene == 0 ? firstX : 0.0);
            }
        }
    }

    // The SQL text doubles as the description, so an exception names the statement that failed.
    void Exec(const char* sql) { Check(session.Connection().Execute(sql), sql); }
};

// The folder of the benchmark's databases, removed when the program ends.
class BenchFolder
{
public:
    // The static local creates the folder on first use, and all later calls return the same path.
    static const std::filesystem::path& Path()
    {
        static const BenchFolder folder;
        return folder.path_;
    }

private:
    BenchFolder()
    {
        // mkdtemp overwrites the six trailing X characters in place, so it needs a writable
        // buffer. Afterwards the string holds the name of the created folder.
        std::string pattern = (std::filesystem::temp_directory_path() / "orvex-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
        {
            throw std::runtime_error("mkdtemp");
        }
        path_ = pattern;
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        // The overload with an error code does not report a failed removal by throwing, which a
        // destructor must not do.
        std::filesystem::remove_all(path_, ignored);
    }

    std::filesystem::path path_;
};

// Returns the workspace for a row count and builds it on the first request. The engine and plain
// cases of one size share it, so each iteration has to leave it complete for the next. The pointer
// in the map keeps the returned reference valid when other sizes are added.
Workspace& WorkspaceOf(int rows)
{
    static std::map<int, std::unique_ptr<Workspace>> workspaces;
    std::unique_ptr<Workspace>& slot = workspaces[rows];
    if (slot == nullptr)
    {
        slot = std::make_unique<Workspace>();
        Workspace& w = *slot;
        w.path = BenchFolder::Path() / ("workspace-" + std::to_string(rows) + ".db");
        // Integer division leaves a little less than the requested size: 10000 / 29 gives 344
        // scenes, or 9976 rows.
        w.scenes = rows / kRowsPerScene;
        Check(w.session.Open(w.path), "open");
        // One transaction covers the whole filling. The collection, the source and the layouts go
        // in before the scenes, items and states that name them.
        w.Exec("BEGIN IMMEDIATE;");
        w.Exec(
            "INSERT INTO core_collections(id, name, brand_primary_color, brand_secondary_color,"
            " brand_primary_text_color, brand_secondary_text_color, brand_font, default_camera_id,"
            " default_audio_input_id, host_name, host_headline, quick_access_source_types, is_active, updated_utc)"
            " VALUES ('col', 'Show', '#FFFF0000', '#FF0000FF', '#FFFFFFFF', '#FFFFFFFF', 'Arial', '', '', 'Host',"
            " '', '', 1, '');"
            "INSERT INTO core_sources VALUES ('src', 'col', 3, 'image', 'Logo', 0, 0, '');"
            "INSERT INTO core_layouts VALUES ('lay_a', 'col', 'Wide', 1, 1920, 1080, 30, 1, '', '', '', '', '', 1, ''),"
            " ('lay_b', 'col', 'Tall', 2, 1080, 1920, 30, 1, '', '', '', '', '', 0, '');");
        w.InsertAll();
        w.Exec("COMMIT;");
        if (std::getenv("ORVEX_BENCH_ANALYZE") != nullptr)
        {
            // The limit holds for the connection and must be set before ANALYZE, which then
            // examines only roughly that many rows per index.
            w.Exec("PRAGMA analysis_limit=400;");
            w.Exec("ANALYZE;");
        }
        // Both hooks are installed after the filling, so the bulk inserts run without a callback
        // for each statement.
        sqlite3_trace_v2(w.Db(), SQLITE_TRACE_STMT, &CountStatement, nullptr);
        sqlite3_wal_hook(w.Db(), &KeepWriteAheadLog, nullptr);
    }
    return *slot;
}

// ---- What a writer stages, through the engine's statements ----

void Stage(WorkspaceRowSynchronization& sync, const char* sql, std::initializer_list<std::string> texts,
           std::initializer_list<double> numbers = {})
{
    // Each staged row prepares its statement again, unlike RawInserts, and that cost is part of
    // what the engine cases measure.
    SQLiteStatement statement;
    Check(sync.Prepare(sql, statement), "prepare");
    // One index runs through both lists, so the SQL must number its text parameters before its
    // numeric ones. For a scene, the id and name are ?1 and ?2 and the display order is ?3.
    int index = 1;
    for (const std::string& text : texts)
    {
        Check(statement.BindUtf8(index++, text), "bind");
    }
    for (const double number : numbers)
    {
        Check(statement.BindDouble(index++, number), "bind");
    }
    Check(statement.StepDone(), "stage");
}

void StageLayoutState(WorkspaceRowSynchronization& sync, const std::string& layout, const std::string& item, double x)
{
    Stage(
        sync,
        "INSERT INTO core_scene_item_layout_states(layout_id, scene_item_id, x, y, scale_x, scale_y, rotation_degrees,"
        " crop_left, crop_top, crop_right, crop_bottom, updated_utc) VALUES (?1, ?2, ?3, 120.5, 1, 1, 0, 0, 0, 0, 0,"
        " strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
        {layout, item}, {x});
}

// Stages the same 29 rows that RawInserts::Scene stores, but children first: filters, then each
// item's states before the item, and the scene last. The x values assume a scene stored with x =
// 0. That holds for the removed scene, which lies in the middle and is not scene 0.
void StageScene(WorkspaceRowSynchronization& sync, int scene)
{
    const std::string id = SceneId(scene);
    for (int filter = 0; filter < kFiltersPerScene; ++filter)
    {
        Stage(sync,
              "INSERT INTO core_filter_nodes(id, name, owner_kind, owner_id, node_kind, display_order, is_enabled,"
              " updated_utc) VALUES (?1, 'Color', 2, ?2, 'orvex_color_correction', ?3, 1,"
              " strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
              {FilterId(scene, filter), ItemId(scene, filter)}, {static_cast<double>(filter)});
    }
    for (int item = 0; item < kItemsPerScene; ++item)
    {
        const std::string itemId = ItemId(scene, item);
        for (const char* layout : kLayouts)
        {
            StageLayoutState(sync, layout, itemId, item);
        }
        Stage(sync,
              "INSERT INTO core_scene_items(shared_source_id, id, scene_id, source_id, parent_group_item_id,"
              " display_order, is_enabled, is_locked, is_group_expanded, list_color, updated_utc) VALUES ('', ?1, ?2,"
              " 'src', '', ?3, 1, 0, 0, '#FF336699', strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
              {itemId, id}, {static_cast<double>(item)});
    }
    Stage(sync,
          "INSERT INTO core_scenes(id, collection_id, parent_group_id, name, display_order, updated_utc) VALUES"
          " (?1, 'col', '', ?2, ?3, strftime('%Y-%m-%dT%H:%M:%fZ','now'));",
          {id, "Scene " + std::to_string(scene)}, {static_cast<double>(scene)});
}

// UnchangedRow is run with the engine only. For PlainSave, Nothing still means deleting and
// inserting the whole set.
enum class Change
{
    OneRow,
    RemovedScene,
    UnchangedRow,
    Nothing,
};

// A save as the workspace writer makes it: nothing changed means no transaction at
// all; otherwise the previous versions go to the before tables and the current ones
// to the staging tables, children planned before their parents.
void EngineSave(Workspace& w, Change change, int removedScene)
{
    // Returning before ExecuteTransaction means that no statement runs and the truncated log stays
    // empty.
    if (change == Change::Nothing)
    {
        return;
    }
    Check(w.session.ExecuteTransaction(
              [&]() -> CoreResult
              {
                  WorkspaceRowSynchronization sync(w.session.Connection());
                  Check(sync.Begin(false), "begin");
                  // All four tables are planned in each case, even if only one receives rows, so
                  // the one-row cases include this fixed cost.
                  for (const char* table :
                       {"core_filter_nodes", "core_scene_item_layout_states", "core_scene_items", "core_scenes"})
                  {
                      Check(sync.PrepareTable(table), "plan");
                  }
                  const std::string item = ItemId(0, 0);
                  switch (change)
                  {
                  case Change::OneRow:
                      // The switch applies to the rows staged after it, so it must come before
                      // each group. With firstX = 0, the previous version gets x = 0.0 and the
                      // current one x = 1.0.
                      sync.SetWritingCurrent(false);
                      StageLayoutState(sync, "lay_a", item, w.firstX);
                      sync.SetWritingCurrent(true);
                      // The value flips between 0 and 1, so each iteration is a real change.
                      // firstX itself is left alone here, because Restore flips it after the
                      // timing.
                      StageLayoutState(sync, "lay_a", item, 1.0 - w.firstX);
                      break;
                  case Change::RemovedScene:
                      sync.SetWritingCurrent(false);
                      // Only previous versions are staged. A row without a current counterpart is
                      // what marks the removal.
                      StageScene(sync, removedScene);
                      break;
                  case Change::UnchangedRow:
                      sync.SetWritingCurrent(false);
                      StageLayoutState(sync, "lay_a", item, w.firstX);
                      sync.SetWritingCurrent(true);
                      // Both versions have the same x, so at most their updated_utc differs.
                      StageLayoutState(sync, "lay_a", item, w.firstX);
                      break;
                  case Change::Nothing:
                      break;
                  }
                  return sync.Finish();
              }),
          "save");
}

void PlainSave(Workspace& w, Change change, int removedScene)
{
    Check(w.session.ExecuteTransaction(
              [&]() -> CoreResult
              {
                  // Children are emptied before their parents, so no parent row is deleted while
                  // rows of these tables still refer to it. The collection, source and layouts
                  // stay.
                  w.Exec("DELETE FROM core_filter_nodes;");
                  w.Exec("DELETE FROM core_scene_item_layout_states;");
                  w.Exec("DELETE FROM core_scene_items;");
                  w.Exec("DELETE FROM core_scenes;");
                  if (change == Change::OneRow)
                  {
                      // The flip lasts only while InsertAll writes. Starting from 0, the rows are
                      // stored with 1, firstX returns to 0, and Restore then sets it to 1, just as
                      // after an engine save.
                      w.firstX = 1.0 - w.firstX;
                  }
                  w.InsertAll(change == Change::RemovedScene ? removedScene : -1);
                  if (change == Change::OneRow)
                  {
                      w.firstX = 1.0 - w.firstX;
                  }
                  return CoreOk();
              }),
          "plain save");
}

// Puts the removed scene back (or the changed value in place) outside the measured time.
void Restore(Workspace& w, Change change, int removedScene)
{
    if (change == Change::RemovedScene)
    {
        w.Exec("BEGIN IMMEDIATE;");
        // The temporary finalizes its statements at the end of this line, before the COMMIT.
        RawInserts(w.Db()).Scene(removedScene, removedScene == 0 ? w.firstX : 0.0);
        w.Exec("COMMIT;");
    }
    if (change == Change::OneRow)
    {
        // Both approaches stored the other value; the next iteration changes it back.
        w.firstX = 1.0 - w.firstX;
    }
}

// Runs one case on one size and gathers the counters. Only the save itself is timed; the
// checkpoint, the bookkeeping and the restoring run while the timer is paused.
void Run(benchmark::State& state, Change change, bool engine)
{
    Workspace& w = WorkspaceOf(static_cast<int>(state.range(0)));
    const int removedScene = w.scenes / 2;
    std::uint64_t statements = 0;
    std::uintmax_t walBytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Truncating empties the log file, so its size after the save is what that save wrote.
        w.Exec("PRAGMA wal_checkpoint(TRUNCATE);");
        const std::uint64_t before = g_statements;
        state.ResumeTiming();
        if (engine)
        {
            EngineSave(w, change, removedScene);
        }
        else
        {
            PlainSave(w, change, removedScene);
        }
        state.PauseTiming();
        statements += g_statements - before;
        std::error_code error;
        const std::uintmax_t size = std::filesystem::file_size(w.Wal(), error);
        // A log file whose size cannot be read counts as zero bytes.
        walBytes += error ? 0 : size;
        // Has to come after both readings, because putting the scene back runs statements and
        // writes to the log too.
        Restore(w, change, removedScene);
        state.ResumeTiming();
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["statements"] = static_cast<double>(statements) / iterations;
    state.counters["wal_bytes"] = static_cast<double>(walBytes) / iterations;
    // The number of rows actually stored, such as 9976 for the argument 10000.
    state.counters["rows"] = static_cast<double>(w.scenes * kRowsPerScene);
}

void Sizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond);
}

void PlainSizes(benchmark::internal::Benchmark* benchmark)
{
    Sizes(benchmark);
    // Each iteration rewrites the whole workspace, so the count is fixed and not left to the
    // library's time target.
    benchmark->Iterations(3);
}

void BM_Engine_OneChangedRow(benchmark::State& state)
{
    Run(state, Change::OneRow, true);
}
void BM_Engine_RemovedSceneWithDependents(benchmark::State& state)
{
    Run(state, Change::RemovedScene, true);
}
void BM_Engine_UnchangedRowStagedAgain(benchmark::State& state)
{
    Run(state, Change::UnchangedRow, true);
}
void BM_Engine_Nothing(benchmark::State& state)
{
    Run(state, Change::Nothing, true);
}
void BM_Plain_OneChangedRow(benchmark::State& state)
{
    Run(state, Change::OneRow, false);
}
void BM_Plain_RemovedSceneWithDependents(benchmark::State& state)
{
    Run(state, Change::RemovedScene, false);
}
void BM_Plain_Nothing(benchmark::State& state)
{
    Run(state, Change::Nothing, false);
}

// Without a fixed count the library may call the function several times with growing iteration
// counts. The database and firstX must therefore agree between calls as well as between
// iterations.
BENCHMARK(BM_Engine_OneChangedRow)->Apply(Sizes);
BENCHMARK(BM_Engine_RemovedSceneWithDependents)->Apply(Sizes);
BENCHMARK(BM_Engine_UnchangedRowStagedAgain)->Apply(Sizes);
BENCHMARK(BM_Engine_Nothing)->Apply(Sizes);
BENCHMARK(BM_Plain_OneChangedRow)->Apply(PlainSizes);
BENCHMARK(BM_Plain_RemovedSceneWithDependents)->Apply(PlainSizes);
BENCHMARK(BM_Plain_Nothing)->Apply(PlainSizes);

} // namespace
