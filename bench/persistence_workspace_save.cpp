// The whole-workspace save and load on workspaces of about 10k, 100k and 300k rows:
// one collection with two layouts and scenes of 20 items each (per item two layout
// states, per scene four filter nodes with two parameters and a tab membership, and
// the metadata keys of scenes and items). Cases: a full save (no previous snapshot),
// a full load, and four edits saved against their previous state: rename one scene,
// move one item on one layout, change one filter parameter, delete one scene with its
// 20 items (restored outside the timing).
//
// Counters per iteration: "rows_written" (rows of the workspace tables, the metadata
// and the settings whose updated_utc the save set) and "wal_bytes" (bytes the save
// appended to the write-ahead log, checkpointed and truncated before each iteration).
// The full save into emptied tables of about 1k and 10k rows runs beside its peer,
// plain SQLite inserts of the rows that save writes.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/persistence/WorkspaceChangeDetection.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>

namespace
{

using namespace Orvex::Native::Core;

// Id pads the item number to two digits, so up to 100 items per scene keep ids of equal length.
constexpr int kItemsPerScene = 20;
constexpr int kFiltersPerScene = 4;
// Scene row, 19 scene keys, its note and membership; per item its row, its origin key
// and two layout states; per filter its row and two parameters.
constexpr int kRowsPerScene = 1 + 19 + 1 + 1 + kItemsPerScene * 4 + kFiltersPerScene * 3;

void Check(const CoreResult& result, const char* what)
{
    if (result.Failed())
    {
        throw std::runtime_error(std::string(what) + " failed");
    }
}

// A negative b selects the form with one number: scene 7 becomes scn_000007, and item 3 of it
// itm_000007_03. BM_DeleteSceneWithItems relies on this shape to find the states of a scene, so
// change both together.
std::wstring Id(const wchar_t* prefix, int a, int b = -1)
{
    wchar_t text[48];
    if (b < 0)
    {
        // The size counts wide characters, not bytes. %ls names a wide string argument explicitly.
        std::swprintf(text, 48, L"%ls_%06d", prefix, a);
    }
    else
    {
        std::swprintf(text, 48, L"%ls_%06d_%02d", prefix, a, b);
    }
    return text;
}

// Builds the snapshot in memory without touching a database. The result depends on the row count
// alone, so two calls with the same count describe the same workspace.
DomainSnapshot Workspace(int rows)
{
    DomainSnapshot s;
    CollectionRecord collection;
    collection.id = L"col";
    collection.name = L"Bench";
    collection.is_active = true;
    s.collections.push_back(collection);
    for (const wchar_t* layoutId : {L"lay_a", L"lay_b"})
    {
        LayoutRecord layout;
        layout.id = layoutId;
        layout.collection_id = L"col";
        layout.name = layoutId;
        s.layouts.push_back(layout);
    }
    SourceDefinitionRecord source;
    source.collection_id = L"col";
    source.id = L"src";
    source.source_type_value = 12;
    source.name = L"Colour";
    s.source_definitions.push_back(source);
    SceneTabRecord tab;
    tab.id = L"stab";
    tab.collection_id = L"col";
    tab.name = L"Main";
    s.scene_tabs.push_back(tab);
    s.scene_tab_settings.push_back(SceneTabSettingsRecord{L"col", 0, L"stab"});

    // Each scene accounts for 1 + 19 + 1 + 1 + 80 + 12 = 114 rows. A request for 10000 rows gives
    // 87 scenes, or 9918 rows, and the remainder is dropped.
    const int scenes = rows / kRowsPerScene;
    for (int scene = 0; scene < scenes; ++scene)
    {
        SceneRecord record;
        record.id = Id(L"scn", scene);
        record.collection_id = L"col";
        record.name = Id(L"Scene", scene);
        record.display_order = scene;
        s.scenes.push_back(record);
        s.scene_tab_memberships.push_back(SceneTabMembershipRecord{L"stab", record.id, scene, true});
        for (int item = 0; item < kItemsPerScene; ++item)
        {
            SceneItemRecord itemRecord;
            itemRecord.id = Id(L"itm", scene, item);
            itemRecord.scene_id = record.id;
            itemRecord.source_id = L"src";
            itemRecord.display_order = item;
            s.scene_items.push_back(itemRecord);
            for (const wchar_t* layoutId : {L"lay_a", L"lay_b"})
            {
                SceneItemLayoutStateRecord state;
                state.layout_id = layoutId;
                state.scene_item_id = itemRecord.id;
                // The positions run from 0 to 190. The edits use values outside this range, so
                // their first round already differs from the generated state.
                state.x = item * 10.0;
                s.scene_item_layout_states.push_back(state);
            }
        }
        for (int filter = 0; filter < kFiltersPerScene; ++filter)
        {
            FilterNodeRecord node;
            node.id = Id(L"flt", scene, filter);
            // The filters here belong to the scene itself and not to its items, which is why
            // deleting a scene can find them by the scene id.
            node.owner_kind = FilterNodeOwnerKinds::Scene;
            node.owner_id = record.id;
            node.node_kind = L"orvex_color_correction";
            node.display_order = filter;
            // BM_ChangeFilterParameter edits the first parameter by its position, so gamma has to
            // stay in front.
            node.parameters = {FilterParameterValueRecord{L"gamma", SettingValue::Double(1.0)},
                               FilterParameterValueRecord{L"lut", SettingValue::Text(L"none")}};
            s.filter_nodes.push_back(node);
        }
    }
    return s;
}

// One open database per workspace size, saved in full once; its folder goes when the
// program ends.
struct Fixture
{
    std::filesystem::path folder;
    std::unique_ptr<PersistenceSession> session;
    // The snapshot that the database currently holds. It is passed as the previous state of the
    // next save, so whoever saves something else must update it or put the database back.
    DomainSnapshot state;

    Fixture() = default;
    // The destructor removes the folder, so a fixture has exactly one owner and is passed around
    // by pointer or reference.
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;
    ~Fixture()
    {
        // Closes the database before its files are removed.
        session.reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// Creates a folder, opens a database in it and saves the generated workspace in full. The caller
// owns the result, and with it the folder.
std::unique_ptr<Fixture> NewFixture(int rows)
{
    auto fixture = std::make_unique<Fixture>();
    // mkdtemp replaces the trailing X characters in this buffer with a unique ending.
    std::string pattern = (std::filesystem::temp_directory_path() / "orvex-bench-ws-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
    {
        throw std::runtime_error("mkdtemp");
    }
    // Stored right after the folder is created, so that a later failure still removes it through
    // the destructor.
    fixture->folder = pattern;
    fixture->session = std::make_unique<PersistenceSession>();
    Check(fixture->session->Open(fixture->folder / "bench.db"), "open");
    fixture->state = Workspace(rows);
    // A null previous state requests a full save. Later edits are saved against the state written
    // here.
    Check(fixture->session->SaveDomain(fixture->state, nullptr), "initial save");
    return fixture;
}

// Returns the shared fixture of one size and creates it on first use. Benchmarks of the same size
// work on the same database one after another, so each must leave fixture.state equal to what is
// stored.
Fixture& FixtureFor(int rows)
{
    static std::vector<std::pair<int, std::unique_ptr<Fixture>>> fixtures;
    for (auto& [size, fixture] : fixtures)
    {
        if (size == rows)
        {
            return *fixture;
        }
    }
    // The fixture is complete before the list grows, so a failure adds no entry. The list moves
    // only pointers when it grows, so references returned earlier stay valid.
    fixtures.emplace_back(rows, NewFixture(rows));
    return *fixtures.back().second;
}

void Exec(Fixture& fixture, const char* sql)
{
    Check(fixture.session->Connection().Execute(sql), sql);
}

// MarkOld and RowsWritten both walk this list. Every table in it needs an updated_utc column, and
// rows written to a table outside it are not counted.
const char* const kStampedTables[] = {"core_scenes",
                                      "core_scene_items",
                                      "core_scene_item_layout_states",
                                      "core_filter_nodes",
                                      "core_filter_node_parameters",
                                      "core_scene_tab_memberships",
                                      "core_scene_source_notes",
                                      "core_metadata",
                                      "core_settings",
                                      "core_collections",
                                      "core_layouts",
                                      "core_sources"};

// Stamps the rows with the word old, so that after a save any other stamp marks a row the save
// wrote. The condition skips rows that still carry the mark, so later rounds update only what the
// last save touched.
void MarkOld(Fixture& fixture)
{
    for (const char* table : kStampedTables)
    {
        Exec(fixture, ("UPDATE " + std::string(table) + " SET updated_utc='old' WHERE updated_utc <> 'old';").c_str());
    }
    // The updates above fill the log themselves, so the truncation must follow them for WalBytes
    // to measure the save alone.
    Exec(fixture, "PRAGMA wal_checkpoint(TRUNCATE);");
}

// Counts the rows stamped since the last MarkOld. A row written twice counts once, and a deleted
// row leaves nothing to count.
std::int64_t RowsWritten(Fixture& fixture)
{
    std::int64_t rows = 0;
    for (const char* table : kStampedTables)
    {
        SQLiteStatement statement;
        Check(fixture.session->Connection().Prepare(
                  "SELECT count(*) FROM " + std::string(table) + " WHERE updated_utc <> 'old';", statement),
              "count");
        CoreResult stepped;
        if (statement.StepRow(stepped))
        {
            rows += statement.ColumnInt64(0);
        }
    }
    return rows;
}

std::int64_t WalBytes(Fixture& fixture)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(fixture.folder / "bench.db-wal", error);
    // A log whose size cannot be read counts as zero bytes.
    return error ? 0 : static_cast<std::int64_t>(size);
}

void Report(benchmark::State& state, Fixture& fixture, std::int64_t rowsWritten, std::int64_t walBytes)
{
    // kAvgIterations divides the total by the number of iterations, so callers pass plain sums: 10
    // rows over 5 iterations are shown as 2.
    state.counters["rows_written"] =
        benchmark::Counter(static_cast<double>(rowsWritten), benchmark::Counter::kAvgIterations);
    state.counters["wal_bytes"] = benchmark::Counter(static_cast<double>(walBytes), benchmark::Counter::kAvgIterations);
    // The requested size, not the slightly smaller number that Workspace generates.
    state.counters["workspace_rows"] = static_cast<double>(state.range(0));
    (void)fixture;
}

// Shared loop of the edit benchmarks: mark the rows, edit a copy, save it against the previous
// state, then read the counters. Only SaveDomain is timed. The edit receives the snapshot to
// change and the number of the round.
template <class Edit> void SaveEdit(benchmark::State& state, Edit edit)
{
    Fixture& fixture = FixtureFor(static_cast<int>(state.range(0)));
    std::int64_t rowsWritten = 0;
    std::int64_t walBytes = 0;
    int round = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        MarkOld(fixture);
        // The copy leaves fixture.state untouched, as the save needs both versions for its
        // comparison. Copying a large workspace takes time and is kept outside the measurement.
        DomainSnapshot current = fixture.state;
        // The round lets an edit produce a new value each time. With the same value again, the
        // second iteration would have no change to save.
        edit(current, round++);
        state.ResumeTiming();
        Check(fixture.session->SaveDomain(current, &fixture.state), "save");
        state.PauseTiming();
        rowsWritten += RowsWritten(fixture);
        walBytes += WalBytes(fixture);
        // From here on the edited snapshot is what the database holds, so it becomes the previous
        // state of the next round.
        fixture.state = std::move(current);
        state.ResumeTiming();
    }
    Report(state, fixture, rowsWritten, walBytes);
}

void BM_RenameScene(benchmark::State& state)
{
    // Picks the scene in the middle, scene 43 of 87 in the smallest size, and names it
    // Renamed_000000, Renamed_000001 and so on.
    SaveEdit(state, [](DomainSnapshot& s, int round) { s.scenes[s.scenes.size() / 2].name = Id(L"Renamed", round); });
}

void BM_MoveItemOnOneLayout(benchmark::State& state)
{
    // The states are stored item by item with the two layouts alternating. In the smallest size
    // there are 87 * 40 = 3480 states, and index 1740 is item 10 of scene 43 on lay_a. Its x goes
    // from 100 to 1000, then 1001.
    SaveEdit(state, [](DomainSnapshot& s, int round)
             { s.scene_item_layout_states[s.scene_item_layout_states.size() / 2].x = 1000.0 + round; });
}

void BM_ChangeFilterParameter(benchmark::State& state)
{
    // Gamma starts at 1.0, so 2.0 in round 0 is already a change, and each later round adds one.
    SaveEdit(state, [](DomainSnapshot& s, int round)
             { s.filter_nodes[s.filter_nodes.size() / 2].parameters[0].value = SettingValue::Double(2.0 + round); });
}

// The change detection alone for the moved item: the part of a save that reads the
// whole of the changed vector.
void BM_DetectMovedItem(benchmark::State& state)
{
    // Needs no database: both snapshots live in memory and differ in a single x, which is
    // otherwise not negative.
    const DomainSnapshot previous = Workspace(static_cast<int>(state.range(0)));
    DomainSnapshot current = previous;
    current.scene_item_layout_states[current.scene_item_layout_states.size() / 2].x = -1.0;
    for (auto _ : state)
    {
        WorkspaceChanges changes = DetectWorkspaceChanges(&previous, current);
        // Keeps the compiler from dropping the result as unused. The changes are also destroyed
        // inside the loop, so that cost is part of the time.
        benchmark::DoNotOptimize(changes.incoming.scene_item_layout_states.data());
    }
}

// Has a loop of its own because the deletion is undone after each iteration. fixture.state is not
// replaced, so each iteration deletes the same scene from the same full workspace.
void BM_DeleteSceneWithItems(benchmark::State& state)
{
    Fixture& fixture = FixtureFor(static_cast<int>(state.range(0)));
    std::int64_t rowsWritten = 0;
    std::int64_t walBytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        MarkOld(fixture);
        DomainSnapshot current = fixture.state;
        // A copy and not a reference, because the first erase_if moves the scenes within the
        // vector.
        const std::wstring sceneId = current.scenes[current.scenes.size() / 2].id;
        std::erase_if(current.scenes, [&](const SceneRecord& r) { return r.id == sceneId; });
        std::erase_if(current.scene_items, [&](const SceneItemRecord& r) { return r.scene_id == sceneId; });
        // A state knows only its item, so the scene is recognised by the item id. From scn_000043,
        // the part after the first four characters gives the prefix itm_000043. The fixed six
        // digits keep it from matching the items of another scene.
        std::erase_if(current.scene_item_layout_states, [&](const SceneItemLayoutStateRecord& r)
                      { return r.scene_item_id.starts_with(L"itm_" + sceneId.substr(4)); });
        // The parameters are held inside the filter nodes and go with them.
        std::erase_if(current.filter_nodes, [&](const FilterNodeRecord& r) { return r.owner_id == sceneId; });
        std::erase_if(current.scene_tab_memberships,
                      [&](const SceneTabMembershipRecord& r) { return r.scene_id == sceneId; });
        state.ResumeTiming();
        Check(fixture.session->SaveDomain(current, &fixture.state), "delete");
        state.PauseTiming();
        rowsWritten += RowsWritten(fixture);
        walBytes += WalBytes(fixture);
        // Swaps the two roles: the reduced snapshot is now the previous state and the full one is
        // saved. This must follow the two readings above, because it stamps rows and writes to the
        // log as well.
        Check(fixture.session->SaveDomain(fixture.state, &current), "restore");
        state.ResumeTiming();
    }
    Report(state, fixture, rowsWritten, walBytes);
}

void BM_UnchangedSave(benchmark::State& state)
{
    // The edit does nothing, so the save compares two equal snapshots.
    SaveEdit(state, [](DomainSnapshot&, int) {});
}

// Passes no previous state although the tables are filled, which is the difference from
// BM_FullSaveIntoEmptyTables. It saves fixture.state itself, so the fixture needs no update
// afterwards.
void BM_FullSave(benchmark::State& state)
{
    Fixture& fixture = FixtureFor(static_cast<int>(state.range(0)));
    std::int64_t rowsWritten = 0;
    std::int64_t walBytes = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        MarkOld(fixture);
        state.ResumeTiming();
        Check(fixture.session->SaveDomain(fixture.state, nullptr), "full save");
        state.PauseTiming();
        rowsWritten += RowsWritten(fixture);
        walBytes += WalBytes(fixture);
        state.ResumeTiming();
    }
    Report(state, fixture, rowsWritten, walBytes);
}

// The peer of the full save: the rows of every table of the database after a full
// save (the workspace rows and what a new collection brings), inserted by plain
// SQLite into the emptied tables in one transaction with one reused INSERT per table.
class PlainRows
{
public:
    // Copies the whole content of the database into memory, so it must be built while the tables
    // are still filled. After that, Clear and Insert can alternate as often as needed. The
    // connection is borrowed.
    explicit PlainRows(sqlite3* db) : db_(db)
    {
        std::vector<std::string> names;
        sqlite3_stmt* list = nullptr;
        // The internal sqlite_ tables are left out, as they cannot be written like ordinary ones.
        // orvex_identity is left out too, so it is neither copied nor emptied.
        Ok(sqlite3_prepare_v2(db_,
                              "SELECT name FROM main.sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' "
                              "AND name <> 'orvex_identity' ORDER BY name;",
                              -1, &list, nullptr));
        while (sqlite3_step(list) == SQLITE_ROW)
        {
            // The text belongs to SQLite and is valid only until the next step, so it is copied at
            // once.
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
        }
        sqlite3_finalize(list);
        for (const std::string& table : ParentsFirst(names))
        {
            Table copy;
            copy.name = table;
            sqlite3_stmt* select = nullptr;
            // SELECT * returns the columns in their declared order, which is what the INSERT
            // without a column list in Insert relies on.
            Ok(sqlite3_prepare_v2(db_, ("SELECT * FROM " + copy.name + ";").c_str(), -1, &select, nullptr));
            copy.columns = sqlite3_column_count(select);
            while (sqlite3_step(select) == SQLITE_ROW)
            {
                std::vector<Value> row;
                for (int column = 0; column < copy.columns; ++column)
                {
                    Value value;
                    // The type is asked for before the value is read, because a conversion by a
                    // reading function would make the answer undefined. Each value is then read in
                    // its stored type.
                    value.type = sqlite3_column_type(select, column);
                    if (value.type == SQLITE_INTEGER)
                    {
                        value.integer = sqlite3_column_int64(select, column);
                    }
                    else if (value.type == SQLITE_FLOAT)
                    {
                        value.real = sqlite3_column_double(select, column);
                    }
                    else if (value.type != SQLITE_NULL)
                    {
                        // SQLite returns a null pointer for an empty blob, hence the replacement
                        // by an empty literal with length 0. Text is read the same way, and its
                        // byte count may include zero characters.
                        const auto* bytes = static_cast<const char*>(sqlite3_column_blob(select, column));
                        value.bytes.assign(bytes == nullptr ? "" : bytes,
                                           static_cast<std::size_t>(sqlite3_column_bytes(select, column)));
                    }
                    row.push_back(std::move(value));
                }
                copy.rows.push_back(std::move(row));
            }
            sqlite3_finalize(select);
            tables_.push_back(std::move(copy));
        }
    }

    // Counts the copy and not the tables, so the result is the same before and after Clear.
    std::int64_t Rows() const
    {
        std::int64_t rows = 0;
        for (const Table& table : tables_)
        {
            rows += static_cast<std::int64_t>(table.rows.size());
        }
        return rows;
    }

    // Empties the tables in a transaction of its own.
    void Clear()
    {
        // The tables are emptied with parents first, which leaves references dangling for a while.
        // Deferring moves their check to the COMMIT. SQLite switches the setting off at each
        // commit, so it must be set again inside every transaction.
        Ok(sqlite3_exec(db_, "BEGIN IMMEDIATE; PRAGMA defer_foreign_keys=ON;", nullptr, nullptr, nullptr));
        for (const Table& table : tables_)
        {
            Ok(sqlite3_exec(db_, ("DELETE FROM " + table.name + ";").c_str(), nullptr, nullptr, nullptr));
        }
        // A checkpoint cannot run inside the transaction, so it follows the COMMIT. The timed work
        // then starts with an empty log.
        Ok(sqlite3_exec(db_, "COMMIT; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr));
    }

    // Writes the copied rows back in one transaction. The tables must be empty, or the keys would
    // collide with the rows already there.
    void Insert()
    {
        Ok(sqlite3_exec(db_, "BEGIN IMMEDIATE; PRAGMA defer_foreign_keys=ON;", nullptr, nullptr, nullptr));
        for (const Table& table : tables_)
        {
            std::string sql = "INSERT INTO " + table.name + " VALUES (";
            // Builds one placeholder per column; three columns give VALUES (?,?,?).
            for (int column = 0; column < table.columns; ++column)
            {
                sql += column == 0 ? "?" : ",?";
            }
            sql += ");";
            sqlite3_stmt* insert = nullptr;
            Ok(sqlite3_prepare_v2(db_, sql.c_str(), -1, &insert, nullptr));
            for (const std::vector<Value>& row : table.rows)
            {
                for (int column = 0; column < table.columns; ++column)
                {
                    const Value& value = row[static_cast<std::size_t>(column)];
                    if (value.type == SQLITE_INTEGER)
                    {
                        // Parameters count from 1 and columns from 0.
                        sqlite3_bind_int64(insert, column + 1, value.integer);
                    }
                    else if (value.type == SQLITE_FLOAT)
                    {
                        sqlite3_bind_double(insert, column + 1, value.real);
                    }
                    else if (value.type == SQLITE_TEXT)
                    {
                        // SQLITE_STATIC avoids a copy. That is allowed because the bytes belong to
                        // tables_, which does not change while the statement runs.
                        sqlite3_bind_text(insert, column + 1, value.bytes.data(), static_cast<int>(value.bytes.size()),
                                          SQLITE_STATIC);
                    }
                    else if (value.type == SQLITE_BLOB)
                    {
                        // The data pointer of an empty string is not null, so an empty blob stays
                        // a blob and does not turn into NULL.
                        sqlite3_bind_blob(insert, column + 1, value.bytes.data(), static_cast<int>(value.bytes.size()),
                                          SQLITE_STATIC);
                    }
                    else
                    {
                        sqlite3_bind_null(insert, column + 1);
                    }
                }
                if (sqlite3_step(insert) != SQLITE_DONE)
                {
                    throw std::runtime_error(sqlite3_errmsg(db_));
                }
                // Reset keeps the bindings, but the loop above binds every column, NULL included,
                // so no value of the previous row remains.
                sqlite3_reset(insert);
            }
            sqlite3_finalize(insert);
        }
        Ok(sqlite3_exec(db_, "COMMIT;", nullptr, nullptr, nullptr));
    }

private:
    struct Value
    {
        // The SQLite type code, which tells which of the fields below holds the value. Text and
        // blobs share bytes, and for NULL none of them is used.
        int type = SQLITE_NULL;
        std::int64_t integer = 0;
        double real = 0.0;
        std::string bytes;
    };
    struct Table
    {
        std::string name;
        int columns = 0;
        // Each row holds exactly as many values as there are columns.
        std::vector<std::vector<Value>> rows;
    };

    // Referenced tables before the tables that reference them, so that no insert has to
    // look for rows that reference it.
    std::vector<std::string> ParentsFirst(std::vector<std::string> pending)
    {
        // Goes over the pending tables repeatedly and moves those whose parents are already
        // placed. If a refers to b, the first pass leaves a and places b, and the second pass
        // places a.
        std::vector<std::string> ordered;
        while (!pending.empty())
        {
            const std::size_t before = pending.size();
            for (auto table = pending.begin(); table != pending.end();)
            {
                bool ready = true;
                sqlite3_stmt* keys = nullptr;
                Ok(sqlite3_prepare_v2(db_, ("PRAGMA foreign_key_list(" + *table + ");").c_str(), -1, &keys, nullptr));
                while (sqlite3_step(keys) == SQLITE_ROW)
                {
                    const std::string parent = reinterpret_cast<const char*>(sqlite3_column_text(keys, 2));
                    // A parent does not block its child if it is the table itself, is already
                    // ordered, or was not in the list at all. Without the last case, a reference
                    // to a table that was left out would never be satisfied.
                    ready = ready &&
                            (parent == *table || std::find(ordered.begin(), ordered.end(), parent) != ordered.end() ||
                             std::find(pending.begin(), pending.end(), parent) == pending.end());
                }
                sqlite3_finalize(keys);
                if (ready)
                {
                    ordered.push_back(*table);
                    // erase returns the position of the next element, so the loop must not advance
                    // again.
                    table = pending.erase(table);
                }
                else
                {
                    ++table;
                }
            }
            // A pass that placed no table would repeat without end, so the loop stops here.
            if (pending.size() == before)
            {
                // A cycle: the rest in name order.
                ordered.insert(ordered.end(), pending.begin(), pending.end());
                pending.clear();
            }
        }
        return ordered;
    }

    void Ok(int code)
    {
        // sqlite3_errmsg describes the most recent call on the connection, so the code has to be
        // checked before another call is made.
        if (code != SQLITE_OK)
        {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
    }

    sqlite3* db_;
    std::vector<Table> tables_;
};

void BM_PlainInsertOfTheFullSaveRows(benchmark::State& state)
{
    // A database of its own: deleting the collection row also clears rows of other
    // tables through their foreign keys.
    const std::unique_ptr<Fixture> fixture = NewFixture(static_cast<int>(state.range(0)));
    // NewFixture has already saved in full, so the copy contains the rows of that save.
    PlainRows rows(fixture->session->Connection().NativeHandle());
    for (auto _ : state)
    {
        state.PauseTiming();
        // Needed before the first round too, because the copied rows are still in the tables.
        rows.Clear();
        state.ResumeTiming();
        rows.Insert();
    }
    // The copy holds the rows of one iteration, so no averaging is needed, unlike in Report.
    state.counters["rows_written"] = static_cast<double>(rows.Rows());
    state.counters["workspace_rows"] = static_cast<double>(state.range(0));
}

// The full save into emptied tables, so that it writes every row as its peer does.
void BM_FullSaveIntoEmptyTables(benchmark::State& state)
{
    // Clear empties the tables behind the fixture's back, so a shared fixture would no longer
    // match its state.
    const std::unique_ptr<Fixture> fixture = NewFixture(static_cast<int>(state.range(0)));
    PlainRows rows(fixture->session->Connection().NativeHandle());
    for (auto _ : state)
    {
        state.PauseTiming();
        rows.Clear();
        state.ResumeTiming();
        // The state is no longer in the tables after Clear, so it must not be given as the
        // previous one; null makes the save write everything.
        Check(fixture->session->SaveDomain(fixture->state, nullptr), "full save");
    }
    state.counters["rows_written"] = static_cast<double>(rows.Rows());
    state.counters["workspace_rows"] = static_cast<double>(state.range(0));
}

// Only reads, so the shared fixture stays valid. The snapshot is created and destroyed in each
// iteration, and both are part of the time.
void BM_FullLoad(benchmark::State& state)
{
    Fixture& fixture = FixtureFor(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        DomainSnapshot loaded;
        Check(fixture.session->LoadDomain(loaded), "load");
        benchmark::DoNotOptimize(loaded.scene_items.data());
    }
    state.counters["workspace_rows"] = static_cast<double>(state.range(0));
}

void Sizes(benchmark::internal::Benchmark* bench)
{
    // Wall-clock time includes waiting for the disk, which processor time leaves out.
    bench->Arg(10000)->Arg(100000)->Arg(300000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// The fixed count also limits the work done while the timer is paused. Marking rows and copying
// the snapshot can take longer than the save, and the library does not see that when it picks a
// count by time.
BENCHMARK(BM_RenameScene)->Apply(Sizes)->Iterations(5);
BENCHMARK(BM_MoveItemOnOneLayout)->Apply(Sizes)->Iterations(5);
BENCHMARK(BM_ChangeFilterParameter)->Apply(Sizes)->Iterations(5);
// The loop pauses for nothing and touches no database, so the library may choose the count.
BENCHMARK(BM_DetectMovedItem)->Apply(Sizes);
BENCHMARK(BM_DeleteSceneWithItems)->Apply(Sizes)->Iterations(3);
BENCHMARK(BM_UnchangedSave)->Apply(Sizes)->Iterations(5);
// The whole save of a small workspace against plain inserts of the same rows.
void SmallSizes(benchmark::internal::Benchmark* bench)
{
    // 1000 rows give 8 scenes, or 912 rows, and 10000 give 87 scenes.
    bench->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_FullSave)->Apply(Sizes)->Iterations(1);
BENCHMARK(BM_FullSaveIntoEmptyTables)->Apply(SmallSizes)->Iterations(20);
BENCHMARK(BM_PlainInsertOfTheFullSaveRows)->Apply(SmallSizes)->Iterations(20);
BENCHMARK(BM_FullLoad)->Apply(Sizes)->Iterations(1);

} // namespace
