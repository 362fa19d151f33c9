#pragma once

#include "runtime/core/SettingsSession.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/workspace/WorkspaceSession.h"
#include "tests/core/persistence_test_support.h"
#include "tests/core/support/N_SessionAssertions.h"
#include "tests/core/support/N_SessionFixture.h"
#include "tests/core/support/N_WorkspaceFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Core::Testing
{

// A real workspace database in a temporary data folder holding the minimal valid
// workspace (collection "col_main" with its fade transition), with the settings,
// workspace and persistence sessions the core session owns.
class CoreSettingsTest : public testing::Test
{
protected:
    CoreSettingsTest()
    {
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        workspaceState_ = MinimalValidWorkspace();
    }

    void SetUp() override { ASSERT_TRUE(Succeeds(persistence_.Open(DatabasePath()))); }

    std::filesystem::path DatabasePath() const { return folder_.Path() / "workspace.db"; }

    // Stores the workspace built so far and installs it in the workspace session.
    void StoreWorkspace()
    {
        workspaceState_ = HandedOut(workspaceState_);
        ASSERT_TRUE(Succeeds(persistence_.SaveDomain(workspaceState_, nullptr)));
        workspace_.RestoreSnapshot(workspaceState_);
    }

    void LoadSettings(std::wstring_view collectionId = L"col_main")
    {
        ASSERT_TRUE(Succeeds(settings_.Load(persistence_, collectionId, workspaceState_)));
    }

    void Exec(const std::string& sql) { ASSERT_TRUE(Succeeds(persistence_.Connection().Execute(sql.c_str()))) << sql; }
    std::string Query(const std::string& sql)
    {
        return Tests::Persistence::QueryText(persistence_.Connection(), sql);
    }
    std::int64_t Count(const std::string& sql) { return Tests::Persistence::QueryInt(persistence_.Connection(), sql); }

    // Every later write to the table is aborted by the database, as a full disk would.
    void RefuseWritesTo(const std::string& table)
    {
        for (const char* when : {"INSERT", "UPDATE", "DELETE"})
        {
            Exec("CREATE TRIGGER refuse_" + std::string(when) + "_" + table + " BEFORE " + when + " ON " + table +
                 " BEGIN SELECT RAISE(ABORT, 'refused'); END;");
        }
    }

    SettingValue Value(std::wstring_view key) const
    {
        SettingValue value;
        EXPECT_TRUE(Succeeds(settings_.GetValue(key, value))) << std::string(key.begin(), key.end());
        return value;
    }

    SettingSnapshot Entry(std::wstring_view key) const
    {
        for (const SettingSnapshot& entry : *settings_.AcquireSnapshot())
        {
            if (entry.key == key)
            {
                return entry;
            }
        }
        ADD_FAILURE() << "no entry";
        return {};
    }

    // The stored global row of a key as "kind|boolean|integer|text", empty without one.
    std::string StoredGlobal(const std::string& key)
    {
        return Query("SELECT kind || '|' || boolean_value || '|' || int64_value || '|' || text_value FROM "
                     "core_settings WHERE key = '" +
                     key + "';");
    }
    std::string StoredScoped(const std::string& collection, const std::string& key)
    {
        return Query("SELECT kind || '|' || boolean_value || '|' || int64_value || '|' || text_value FROM "
                     "core_guest_settings WHERE collection_id = '" +
                     collection + "' AND key = '" + key + "';");
    }

    Tests::TemporaryFolder folder_;
    Tests::ScopedEnvironment environment_;
    DomainSnapshot workspaceState_;
    PersistenceSession persistence_;
    WorkspaceSession workspace_;
    SettingsSession settings_;
};

} // namespace Orvex::Native::Core::Testing
