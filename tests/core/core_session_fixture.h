#pragma once

// A real core session over a workspace database in a temporary application data
// root: the database is seeded through the persistence session, refused writes come
// from RAISE(ABORT) triggers in that database, and what was stored is read back with
// a connection of its own.

#include "runtime/core/CoreSession.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "tests/core/support/N_SessionAssertions.h"
#include "tests/core/support/N_SessionFixture.h"
#include "tests/core/support/N_WorkspaceFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Orvex::Native::Core::Testing
{

class CoreSessionTest : public testing::Test
{
protected:
    CoreSessionTest()
    {
        environment_.Set("HOME", root_.Path().string());
        environment_.Set("XDG_DATA_HOME", (root_.Path() / "data").string());
        core_ = MakeCore();
    }

    static std::unique_ptr<CoreSession> MakeCore()
    {
        return std::make_unique<CoreSession>([](const std::wstring&) { return std::pair<std::uint32_t, std::uint32_t>{}; },
                                             [](const SourceDefinitionRecord&) { return std::uint32_t{0}; });
    }

    std::filesystem::path DatabaseFile() const { return root_.Path() / "core.db"; }

    // Writes the workspace into the (new) database before the core opens it.
    void Seed(const DomainSnapshot& snapshot)
    {
        PersistenceSession persistence;
        ASSERT_TRUE(Succeeds(persistence.Open(DatabaseFile())));
        ASSERT_TRUE(Succeeds(persistence.SaveDomain(HandedOut(snapshot), nullptr)));
        persistence.Close();
    }

    // The minimal valid workspace seeded and opened.
    void OpenSeeded(const DomainSnapshot& snapshot = MinimalValidWorkspace())
    {
        Seed(snapshot);
        ASSERT_TRUE(Succeeds(core_->Open(DatabaseFile())));
    }

    // Runs statements on the database through a connection of the test's own.
    void Execute(const std::string& sql) const
    {
        sqlite3* db = nullptr;
        if (sqlite3_open(DatabaseFile().c_str(), &db) != SQLITE_OK)
        {
            sqlite3_close(db);
            throw std::runtime_error("open");
        }
        sqlite3_busy_timeout(db, 5000);
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        const std::string message = error != nullptr ? error : "";
        sqlite3_free(error);
        sqlite3_close(db);
        if (rc != SQLITE_OK)
        {
            throw std::runtime_error(message);
        }
    }

    // Every row of a query, columns joined by "|".
    std::vector<std::string> Rows(const std::string& sql) const
    {
        sqlite3* db = nullptr;
        std::vector<std::string> rows;
        if (sqlite3_open_v2(DatabaseFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        {
            sqlite3_close(db);
            throw std::runtime_error("open");
        }
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        {
            sqlite3_close(db);
            throw std::runtime_error("prepare: " + sql);
        }
        while (sqlite3_step(statement) == SQLITE_ROW)
        {
            std::string row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
            {
                const unsigned char* text = sqlite3_column_text(statement, column);
                row += (column == 0 ? "" : "|") + std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "");
            }
            rows.push_back(row);
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return rows;
    }

    std::string Value(const std::string& sql) const
    {
        const std::vector<std::string> rows = Rows(sql);
        return rows.empty() ? std::string() : rows.front();
    }

    // Every insert into and update of the table fails from now on.
    void RefuseWritesTo(const std::string& table) const
    {
        Execute("CREATE TRIGGER refuse_insert_" + table + " BEFORE INSERT ON " + table +
                " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;"
                "CREATE TRIGGER refuse_update_" +
                table + " BEFORE UPDATE ON " + table + " BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");
    }
    void AllowWritesTo(const std::string& table) const
    {
        Execute("DROP TRIGGER refuse_insert_" + table + "; DROP TRIGGER refuse_update_" + table + ";");
    }

    // Renames through the facade: one edit in the edit frame.
    CoreResult Rename(const wchar_t* scene, const wchar_t* name) { return core_->RenameScene(scene, name); }

    // How many steps the history can go back; walks back and forward again.
    int UndoDepth()
    {
        int depth = 0;
        while (core_->UndoDomainMutation().Succeeded())
        {
            ++depth;
        }
        for (int i = 0; i < depth; ++i)
        {
            EXPECT_TRUE(Succeeds(core_->RedoDomainMutation()));
        }
        return depth;
    }

    std::wstring SceneName(const DomainSnapshot& snapshot, const wchar_t* id) const
    {
        for (const SceneRecord& scene : snapshot.scenes)
        {
            if (scene.id == id)
            {
                return scene.name;
            }
        }
        return L"<missing>";
    }

    Orvex::Tests::TemporaryFolder root_;
    Orvex::Tests::ScopedEnvironment environment_;
    std::unique_ptr<CoreSession> core_;
};

} // namespace Orvex::Native::Core::Testing
