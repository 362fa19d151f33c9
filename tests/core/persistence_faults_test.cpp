/*
 * Tests that a database survives a killed process and a full disk. In the first part a child
 * process saves one numbered generation after another and prints the numbers; the parent reads a
 * few, kills the child and opens the file itself. In the second part FullDisk sits between SQLite
 * and the real file layer and refuses writes once a byte budget is used up.
 * ExpectOneCompleteGeneration serves both and demands that the rows belong to a single finished
 * save. The last test instead lets the disk fill while the schema is being created.
 */
#include "runtime/core/persistence/PersistenceSession.h"

#include "tests/core/persistence_generations.h"
#include "tests/core/persistence_test_support.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{

using namespace Orvex::Native::Core;
using Orvex::Tests::TemporaryFolder;
using namespace Orvex::Tests::Persistence;
namespace Generations = Orvex::Tests::Persistence::Generations;

// ---- A child that saves generations until it is killed ----

class GenerationWriter
{
public:
    // Starts the helper program with its standard output tied to a pipe that the parent reads. The
    // parent closes its own copy of the write end after the spawn; if that stayed open, read would
    // wait forever instead of reporting the end of the child's output.
    explicit GenerationWriter(const std::filesystem::path& database)
    {
        int fds[2];
        if (::pipe(fds) != 0)
        {
            throw std::runtime_error("pipe");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string program = std::string(ORVEX_TEST_HELPER_DIR) + "/persistence_generations_main";
        const std::string path = database.string();
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(path.c_str()), nullptr};
        const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        output_ = fds[0];
        // A constructor that throws gets no destructor call, so the read end is closed by hand
        // here.
        if (spawned != 0)
        {
            ::close(output_);
            throw std::runtime_error("spawn");
        }
    }
    GenerationWriter(const GenerationWriter&) = delete;
    GenerationWriter& operator=(const GenerationWriter&) = delete;
    ~GenerationWriter()
    {
        Kill();
        ::close(output_);
    }

    // The next line the child printed; empty when it ended.
    std::string ReadLine()
    {
        // Reading one byte at a time takes nothing past the newline, so later lines stay in the
        // pipe for the next call. A last line without its newline is dropped, because the child
        // ended before finishing it.
        std::string line;
        char c = 0;
        while (::read(output_, &c, 1) == 1)
        {
            if (c == '\n')
            {
                return line;
            }
            line.push_back(c);
        }
        return {};
    }

    // SIGKILL cannot be caught, so the child gets no chance to close the database. Waiting for it
    // ensures that the process and its file locks are gone before the caller opens the same file.
    // Clearing pid_ makes the later call from the destructor do nothing.
    void Kill()
    {
        if (pid_ > 0)
        {
            ::kill(pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = 0;
        }
    }

private:
    pid_t pid_ = 0;
    int output_ = -1;
};

// What every open after a crash must find: a sound file holding exactly one complete
// generation, no older than `acknowledged`.
void ExpectOneCompleteGeneration(PersistenceSession& session, int acknowledged)
{
    SQLiteConnection& db = session.Connection();
    EXPECT_EQ(QueryText(db, "PRAGMA integrity_check;"), "ok");
    EXPECT_TRUE(QueryRows(db, "PRAGMA foreign_key_check;").empty());
    EXPECT_TRUE(QueryRows(db, "SELECT name FROM sqlite_master WHERE name LIKE 'orvex%' AND name <> 'orvex_identity';"
                              " UNION ALL SELECT name FROM sqlite_temp_schema;")
                    .empty());
    const int generation = Generations::StoredGeneration(session);
    EXPECT_GE(generation, acknowledged);
    if (generation == 0)
    {
        EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM core_scenes;"), 0);
        return;
    }
    const std::string name = "gen-" + std::to_string(generation);
    // The hyphen ends the number, so the pattern for generation 1, g1-%, does not match ids of
    // generation 12. The tables are counted twice, once for this generation and once in full:
    // equal totals mean that no row of another generation is left behind.
    const std::string prefix = "g" + std::to_string(generation) + "-";
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM core_scenes WHERE name = '" + name + "';"), Generations::kScenes);
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM core_scenes;"), Generations::kScenes);
    const std::int64_t items = Generations::kScenes * Generations::kItemsPerScene;
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM core_scene_items WHERE id LIKE '" + prefix + "%';"), items);
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM core_scene_items;"), items);
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM core_scene_item_layout_states WHERE x = " +
                               std::to_string(generation) + " AND scene_item_id LIKE '" + prefix + "%';"),
              items);
    EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM core_scene_item_layout_states;"), items);
}

TEST(PersistenceCrashTest, EveryKilledSaveLeavesOneCompleteGeneration)
{
    TemporaryFolder folder;
    const auto path = folder.Path() / "Master" / "studio-v5.orvex.db";
    std::mt19937 random(20261219);
    int acknowledged = 0;
    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        {
            GenerationWriter writer(path);
            const std::string ready = writer.ReadLine();
            ASSERT_TRUE(ready.starts_with("ready ")) << ready;
            // Let a few generations commit, then kill at an arbitrary point of the next.
            const int acks = static_cast<int>(random() % 4);
            for (int i = 0; i < acks; ++i)
            {
                const std::string line = writer.ReadLine();
                ASSERT_FALSE(line.empty());
                acknowledged = std::stoi(line);
            }
            ::usleep(static_cast<useconds_t>(random() % 4000));
            writer.Kill();
        }
        PersistenceSession session;
        ASSERT_TRUE(session.Open(path).Succeeded());
        RecoverySnapshot recovery;
        ASSERT_TRUE(session.LoadRecovery(recovery).Succeeded());
        EXPECT_FALSE(recovery.previousRunWasClean);
        ExpectOneCompleteGeneration(session, acknowledged);
        // Raises the bound to what was really found: if 5 was read but 7 is stored, later rounds
        // must find 7 or more.
        acknowledged = std::max(acknowledged, Generations::StoredGeneration(session));
    }
    EXPECT_GT(acknowledged, 0) << "some generations were saved between the kills";
}

// ---- A disk that fills up ----

// A file-system layer over the default one whose writes fail with SQLITE_FULL once
// the byte budget is spent. Registered as the default for the life of the object.
class FullDisk
{
public:
    // Copies the default layer and changes its name, file size, open method and data pointer; the
    // other functions are used as copied. Declare this object before the sessions that use it, so
    // that they close their files before the layer is unregistered.
    FullDisk()
    {
        base_ = sqlite3_vfs_find(nullptr);
        vfs_ = *base_;
        vfs_.zName = "orvex_full_disk";
        vfs_.szOsFile = static_cast<int>(sizeof(File));
        vfs_.xOpen = &Open;
        vfs_.pAppData = this;
        sqlite3_vfs_register(&vfs_, 1);
        current_ = this;
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    ~FullDisk()
    {
        sqlite3_vfs_unregister(&vfs_);
        current_ = nullptr;
    }

    // Bytes that may still be written; below 0 means no limit.
    void Allow(std::int64_t bytes) { budget_ = bytes; }
    void Unlimited() { budget_ = -1; }

private:
    // `base` must come first, because SQLite hands over a sqlite3_file pointer that is cast to
    // File. The real file has its own allocation, since its size is known only from the base layer
    // at run time.
    struct File
    {
        sqlite3_file base;
        sqlite3_file* real;
        sqlite3_io_methods methods;
    };

    static sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

    static int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
    {
        auto* self = static_cast<FullDisk*>(vfs->pAppData);
        auto* wrapped = reinterpret_cast<File*>(file);
        std::memset(wrapped, 0, sizeof(File));
        wrapped->real = static_cast<sqlite3_file*>(sqlite3_malloc(self->base_->szOsFile));
        if (wrapped->real == nullptr)
        {
            return SQLITE_NOMEM;
        }
        std::memset(wrapped->real, 0, static_cast<std::size_t>(self->base_->szOsFile));
        // Passes base_ instead of vfs, because the copy's pAppData points to this object while the
        // real layer expects its own data.
        const int opened = self->base_->xOpen(self->base_, name, wrapped->real, flags, outFlags);
        // Without methods SQLite will not call xClose on this file, so the memory has to be freed
        // here. A failed open that did set methods goes on to be wrapped and is released in Close.
        if (wrapped->real->pMethods == nullptr)
        {
            sqlite3_free(wrapped->real);
            wrapped->real = nullptr;
            return opened;
        }
        // The real methods expect the real file, so each one is replaced by a function that swaps
        // the pointer first. A copied entry left as it was would treat the wrapper as the real
        // file.
        wrapped->methods = *wrapped->real->pMethods;
        wrapped->methods.xClose = &Close;
        wrapped->methods.xRead = [](sqlite3_file* f, void* data, int amount, sqlite3_int64 offset)
        { return Real(f)->pMethods->xRead(Real(f), data, amount, offset); };
        wrapped->methods.xWrite = &Write;
        wrapped->methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size)
        { return Real(f)->pMethods->xTruncate(Real(f), size); };
        wrapped->methods.xSync = [](sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); };
        wrapped->methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size)
        { return Real(f)->pMethods->xFileSize(Real(f), size); };
        wrapped->methods.xLock = [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xLock(Real(f), lock); };
        wrapped->methods.xUnlock = [](sqlite3_file* f, int lock) { return Real(f)->pMethods->xUnlock(Real(f), lock); };
        wrapped->methods.xCheckReservedLock = [](sqlite3_file* f, int* out)
        { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); };
        wrapped->methods.xFileControl = [](sqlite3_file* f, int op, void* arg)
        { return Real(f)->pMethods->xFileControl(Real(f), op, arg); };
        wrapped->methods.xSectorSize = [](sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); };
        wrapped->methods.xDeviceCharacteristics = [](sqlite3_file* f)
        { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); };
        if (wrapped->methods.iVersion >= 2)
        {
            wrapped->methods.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out)
            { return Real(f)->pMethods->xShmMap(Real(f), region, size, extend, out); };
            wrapped->methods.xShmLock = [](sqlite3_file* f, int offset, int n, int flags)
            { return Real(f)->pMethods->xShmLock(Real(f), offset, n, flags); };
            wrapped->methods.xShmBarrier = [](sqlite3_file* f) { Real(f)->pMethods->xShmBarrier(Real(f)); };
            wrapped->methods.xShmUnmap = [](sqlite3_file* f, int deleteFlag)
            { return Real(f)->pMethods->xShmUnmap(Real(f), deleteFlag); };
        }
        if (wrapped->methods.iVersion >= 3)
        {
            wrapped->methods.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** out)
            { return Real(f)->pMethods->xFetch(Real(f), offset, amount, out); };
            wrapped->methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* page)
            { return Real(f)->pMethods->xUnfetch(Real(f), offset, page); };
        }
        wrapped->base.pMethods = &wrapped->methods;
        return opened;
    }

    static int Close(sqlite3_file* file)
    {
        auto* wrapped = reinterpret_cast<File*>(file);
        const int closed = wrapped->real->pMethods->xClose(wrapped->real);
        sqlite3_free(wrapped->real);
        wrapped->real = nullptr;
        return closed;
    }

    // Charges writes against one budget shared by the files opened through this layer. A write
    // that does not fit is refused whole and sets the budget to 0: with 8,192 bytes, two writes of
    // 4,096 pass and the third fails, as do later ones until the limit is lifted.
    static int Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
    {
        FullDisk* self = current_;
        if (self != nullptr && self->budget_ >= 0)
        {
            if (self->budget_ < amount)
            {
                self->budget_ = 0;
                return SQLITE_FULL;
            }
            self->budget_ -= amount;
        }
        return Real(file)->pMethods->xWrite(Real(file), data, amount, offset);
    }

    // Write receives only the file, so it finds the budget through this pointer; one FullDisk may
    // therefore live at a time.
    static inline FullDisk* current_ = nullptr;
    sqlite3_vfs* base_ = nullptr;
    sqlite3_vfs vfs_{};
    std::atomic<std::int64_t> budget_{-1};
};

// Lists the rows of three tables in a fixed order, so that two snapshots can be compared directly.
// Update times are included, so a refused save that changed nothing but a time would show as well.
std::vector<std::string> Snapshot(SQLiteConnection& db)
{
    return QueryRows(db, "SELECT 'scene', id, name, updated_utc FROM core_scenes UNION ALL SELECT 'item', id, scene_id,"
                         " updated_utc FROM core_scene_items UNION ALL SELECT 'state', scene_item_id, x, updated_utc"
                         " FROM core_scene_item_layout_states ORDER BY 1, 2;");
}

TEST(PersistenceDiskFullTest, AFailedSaveChangesNothingAndTheNextSaveWritesTheWholeChange)
{
    TemporaryFolder folder;
    FullDisk disk;
    PersistenceSession session;
    ASSERT_TRUE(session.Open(folder.Path() / "full.db").Succeeded());
    ASSERT_TRUE(Generations::SeedOwners(session).Succeeded());
    ASSERT_TRUE(Generations::SaveGeneration(session, 0, 1).Succeeded());
    // A cache of a few pages spills to the write-ahead log in the middle of
    // statements, where a full disk makes the engine roll the transaction back itself.
    ASSERT_TRUE(session.Connection().Execute("PRAGMA cache_size = 4;").Succeeded());

    int stored = 1;
    int refused = 0;
    for (const std::int64_t budget : {0, 1000, 4096, 8192, 20000, 40000, 80000})
    {
        SCOPED_TRACE("budget " + std::to_string(budget));
        const std::vector<std::string> before = Snapshot(session.Connection());
        disk.Allow(budget);
        // A failure leaves `stored` as it was, so the retry below asks for the same step again:
        // with stored = 1, saving 1 to 2 fails, then 1 to 2 succeeds and stored becomes 2.
        const CoreResult full = Generations::SaveGeneration(session, stored, stored + 1);
        disk.Unlimited();
        if (full.Succeeded())
        {
            // The budget was large enough for this change; it counts as the next save.
            ++stored;
            continue;
        }
        ++refused;
        EXPECT_EQ(full.code, CoreErrorCode::NotOpen) << "the engine's full-disk result";
        // Not the failure of a rollback the engine had already made itself.
        EXPECT_THAT(full.detail, testing::HasSubstr(L"full"));
        EXPECT_EQ(session.TransactionDepth(), 0);
        EXPECT_FALSE(session.Connection().InTransaction());
        EXPECT_EQ(Snapshot(session.Connection()), before);
        EXPECT_TRUE(QueryRows(session.Connection(), "SELECT name FROM sqlite_temp_schema;").empty());

        // The retry uses the same session without reopening it. It writes the whole change only if
        // the failed save did not leave the session believing that part of it was stored.
        ASSERT_TRUE(Generations::SaveGeneration(session, stored, stored + 1).Succeeded());
        ++stored;
        ExpectOneCompleteGeneration(session, stored);
    }
    EXPECT_GE(refused, 3);
    session.Close();
    PersistenceSession reopened;
    ASSERT_TRUE(reopened.Open(folder.Path() / "full.db").Succeeded());
    ExpectOneCompleteGeneration(reopened, stored);
}

TEST(PersistenceDiskFullTest, AFirstOpenOnAFullDiskLeavesAFileTheNextOpenAccepts)
{
    FullDisk disk;
    int refused = 0;
    // The budgets run from nothing to 512 KiB, so that the disk can fill at different stages of
    // creating the schema. Each one gets a fresh folder.
    for (const std::int64_t budget : {0, 100, 4096, 16384, 65536, 131072, 262144, 524288})
    {
        SCOPED_TRACE("budget " + std::to_string(budget));
        TemporaryFolder folder;
        const auto path = folder.Path() / "first.db";
        {
            PersistenceSession session;
            disk.Allow(budget);
            const CoreResult opened = session.Open(path);
            disk.Unlimited();
            if (opened.Failed())
            {
                ++refused;
                EXPECT_FALSE(session.IsOpen());
            }
        }
        // The first session is gone by now, and the same path is opened with no limit. Whether the
        // first open failed or not, the result must be the same complete schema.
        PersistenceSession session;
        ASSERT_TRUE(session.Open(path).Succeeded());
        SQLiteConnection& db = session.Connection();
        EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%';"),
                  75);
        // Indexes that SQLite makes by itself for keys have no sql text, so only those created by
        // a statement are counted. A change to the schema must be matched in these totals.
        EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM sqlite_master WHERE type='index' AND sql IS NOT NULL;"), 15);
        EXPECT_THAT(QueryRows(db, "SELECT id, application_identity, schema_version FROM orvex_identity;"),
                    testing::ElementsAre("1|Orvex.Native.CleanRebuild|131"));
        EXPECT_EQ(QueryInt(db, "SELECT COUNT(*) FROM core_metadata;"), 4);
        EXPECT_EQ(QueryText(db, "PRAGMA integrity_check;"), "ok");
    }
    EXPECT_GT(refused, 0) << "some budgets were too small for the schema";
}

} // namespace
