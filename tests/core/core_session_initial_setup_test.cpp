// The first-run setup of an empty workspace database: one transaction that stores the
// first collection and layout, the language and the seeded shortcuts, verified before
// the settings are written, outside the undo history.

#include "runtime/core/settings/CoreSettingsCatalog.h"
#include "tests/core/core_session_fixture.h"

#include <algorithm>
#include <cwchar>

namespace Orvex::Native::Core::Testing
{
namespace
{

// Each test runs CompleteInitialSetup on a database file that starts without a collection, and
// compares three views of the result: the published domain state, the workspace snapshot and the
// rows read back from the file. The fixture opens the core first, because a setup is accepted only
// while the core is open and still reports the setup as pending. Tests of a refusal check that
// both memory and file stayed empty. Where the cause of the failure can be removed, they run the
// setup again on the same core to show that the pending state survived.
constexpr wchar_t kNoLongerAvailable[] = L"native.02e590def7c6b6b2";

class CoreSessionInitialSetupTest : public CoreSessionTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Succeeds(core_->Open(DatabaseFile())));
        ASSERT_TRUE(core_->IsInitialSetupPending());
        layout_.width = 1920;
        layout_.height = 1080;
    }

    // The default arguments stand for "no choice made": an empty language ends up stored as en-US,
    // and zero milliseconds as a duration of 300. The layout comes from the fixture member, so a
    // test that changes layout_ changes every later call.
    CoreResult Setup(const wchar_t* name, const wchar_t* language = L"", std::uint32_t milliseconds = 0)
    {
        CollectionRecord collection;
        collection.name = name;
        return core_->CompleteInitialSetup(collection, layout_, language, milliseconds);
    }

    std::string Setting(const char* key) const
    {
        // Joins three columns into one string, so one comparison covers kind and value together:
        // "1|1|" is kind 1, boolean 1 and an empty text. A key without a row is expected to read
        // as an empty string, which is how the tests see that a setting was not stored.
        return Value(
            std::string("SELECT kind || '|' || boolean_value || '|' || text_value FROM core_settings WHERE key = '") +
            key + "'");
    }

    // Nothing of a setup is stored or held: the workspace stays empty and waits.
    void ExpectNothingSetUp() const
    {
        EXPECT_TRUE(core_->IsInitialSetupPending());
        // Memory and file are both checked, since a rollback that restored just one of them would
        // leave the running core and the next start with different workspaces.
        EXPECT_TRUE(core_->Workspace().Snapshot().collections.empty());
        EXPECT_TRUE(core_->AcquireDomainState()->collections.empty());
        EXPECT_EQ(Value("SELECT COUNT(*) FROM core_collections"), "0");
        EXPECT_EQ(Value("SELECT COUNT(*) FROM core_layouts"), "0");
        EXPECT_EQ(Setting("ui.language"), "");
        EXPECT_EQ(Setting("automation.localControls.scenePositionsInitialized"), "");
    }

    LayoutRecord layout_;
};

TEST_F(CoreSessionInitialSetupTest, ABlankNameGivesTheDefaultCollectionInOneVerifiedStep)
{
    // The name holds nothing but a space, a tab and line ends, so this also shows that whitespace
    // counts as blank and is not stored as a name.
    ASSERT_TRUE(Succeeds(Setup(L" \t\r\n ", L"", 0)));
    EXPECT_FALSE(core_->IsInitialSetupPending());

    const auto published = core_->AcquireDomainState();
    ASSERT_EQ(published->collections.size(), 1u);
    const CollectionRecord& collection = published->collections.front();
    EXPECT_EQ(collection.name, L"Default");
    EXPECT_TRUE(collection.is_active);
    EXPECT_EQ(collection.transition_duration_seed_ms, 300u);
    ASSERT_EQ(published->layouts.size(), 1u);
    EXPECT_TRUE(published->layouts.front().is_active);
    EXPECT_EQ(published->shortcut_bindings.size(), 10u);
    // all_of is true for an empty list, so this check means something only together with the count
    // of ten before it.
    EXPECT_TRUE(std::all_of(published->shortcut_bindings.begin(), published->shortcut_bindings.end(),
                            [&](const ShortcutBindingRecord& binding)
                            { return binding.collectionId == collection.id; }));

    EXPECT_EQ(Value("SELECT name FROM core_collections"), "Default");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_layouts"), "1");
    // An empty language stores the value in force: the catalog default.
    EXPECT_EQ(Setting("ui.language"), "4|0|en-US");
    EXPECT_EQ(Setting("automation.localControls.scenePositionsInitialized"), "1|1|");
    // The bindings are stored as one text. Finding the entry for position 10 shows that the
    // seeding reached that position.
    EXPECT_NE(Value("SELECT text_value FROM core_settings WHERE key = 'automation.localControls.bindings'")
                  .find("system:scene-position:10:"),
              std::string::npos);
    // The undo has to fail: had the setup recorded a step, an undo could take the workspace back
    // to having no collection.
    EXPECT_FALSE(core_->UndoDomainMutation().Succeeded());

    // What was stored opens again as it was set up.
    ASSERT_TRUE(Succeeds(core_->Close()));
    // A new core object holds nothing from the first run, so the values below must come from the
    // file.
    core_ = MakeCore();
    ASSERT_TRUE(Succeeds(core_->Open(DatabaseFile())));
    EXPECT_FALSE(core_->IsInitialSetupPending());
    const auto reopened = core_->AcquireDomainState();
    ASSERT_EQ(reopened->collections.size(), 1u);
    EXPECT_EQ(reopened->collections.front().transition_duration_seed_ms, 300u);
    EXPECT_EQ(reopened->shortcut_bindings.size(), 10u);
}

TEST_F(CoreSessionInitialSetupTest, SetupIsAvailableOnceAndOnlyWhileOpen)
{
    ASSERT_TRUE(Succeeds(Setup(L"Studio")));
    const auto published = core_->AcquireDomainState();
    // The second call brings a valid name, so the refusal comes from the finished setup and not
    // from its arguments.
    EXPECT_TRUE(FailsWith(Setup(L"Again"), CoreErrorCode::InvalidState, kNoLongerAvailable));
    EXPECT_EQ(core_->AcquireDomainState(), published);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_collections"), "1");

    ASSERT_TRUE(Succeeds(core_->Close()));
    core_ = MakeCore();
    // This core was never opened. It answers with the same code and key as a core whose setup is
    // done.
    EXPECT_TRUE(FailsWith(Setup(L"Closed"), CoreErrorCode::InvalidState, kNoLongerAvailable));
}

TEST_F(CoreSessionInitialSetupTest, TheChosenLanguageAndDurationAreStored)
{
    const SettingDescriptor* language = FindCoreSettingDescriptor(L"ui.language");
    ASSERT_NE(language, nullptr);
    ASSERT_GE(language->options.size(), 2u);
    // The language is taken from the catalog, so the test follows changes to the option list.
    // Asking for at least two options leaves room for one other than the default.
    const std::wstring chosen = language->options.back();
    ASSERT_TRUE(Succeeds(Setup(L"Studio", chosen.c_str(), 60000)));
    // Copying wide characters one by one into a narrow string is exact only for ASCII text, which
    // language tags are.
    EXPECT_EQ(Setting("ui.language"), "4|0|" + std::string(chosen.begin(), chosen.end()));
    EXPECT_EQ(core_->AcquireDomainState()->collections.front().transition_duration_seed_ms, 60000u);
    EXPECT_EQ(Value("SELECT name FROM core_collections"), "Studio");
}

TEST_F(CoreSessionInitialSetupTest, RefusedChoicesCreateNothing)
{
    EXPECT_TRUE(Setup(L"Studio", L"xx-XX").Failed());
    ExpectNothingSetUp();
    // 60001 is one above the longest accepted duration; the test before this one stores 60000.
    EXPECT_TRUE(FailsWith(Setup(L"Studio", L"", 60001), CoreErrorCode::InvalidArgument,
                          L"collection.transition.invalidDuration"));
    ExpectNothingSetUp();
    // Setup passes layout_ on, so this width of 8 in place of 1920 is the only thing wrong with
    // the next call.
    layout_.width = 8;
    EXPECT_TRUE(Setup(L"Studio").Failed());
    ExpectNothingSetUp();
}

TEST_F(CoreSessionInitialSetupTest, AStoredWorkspaceThatIsNotTheSetupFailsTheCheck)
{
    // Every layout the save inserts brings a second one along.
    std::string columns;
    for (const std::string& column : Rows("SELECT name FROM pragma_table_info('core_layouts') WHERE name <> 'id'"))
    {
        // Collects the columns as ", a, b", a form that fits behind both the id column and the
        // 'lay_extra' literal in the trigger. The copied row therefore stays complete when the
        // table gains columns.
        columns += ", " + column;
    }
    Execute("CREATE TRIGGER second_layout AFTER INSERT ON core_layouts WHEN NEW.id <> 'lay_extra' BEGIN "
            "INSERT INTO core_layouts(id" +
            columns + ") SELECT 'lay_extra'" + columns + " FROM core_layouts WHERE id = NEW.id; END;");
    // The save itself succeeds, but two layouts are stored where one was given, so the check has
    // to notice the difference and undo everything.
    EXPECT_TRUE(FailsWith(Setup(L"Studio"), CoreErrorCode::InvalidData, L"native.95e591e07eef138b"));
    ExpectNothingSetUp();
    // The settings session serves the global settings only again.
    SettingValue value;
    ASSERT_TRUE(Succeeds(core_->GetSettingValue(L"ui.language", value)));
    EXPECT_EQ(value.textValue, L"en-US");

    // The user can try again once the workspace stores what it is given.
    Execute("DROP TRIGGER second_layout;");
    EXPECT_TRUE(Succeeds(Setup(L"Studio")));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_layouts"), "1");
}

TEST_F(CoreSessionInitialSetupTest, ACollectionStoredBesideTheSetupFailsTheCheck)
{
    // Another writer stored a whole collection after the core opened the empty workspace.
    {
        // The core opened the file in SetUp and still holds an empty workspace. This separate
        // session adds col_main without the core knowing.
        PersistenceSession other;
        ASSERT_TRUE(Succeeds(other.Open(DatabaseFile())));
        ASSERT_TRUE(Succeeds(other.SaveDomain(HandedOut(MinimalValidWorkspace()), nullptr)));
        other.Close();
    }
    // The setup's save clears the entries of collections its model does not hold; the
    // test keeps them, so that the whole collection stays readable.
    Execute("CREATE TRIGGER keep_metadata AFTER DELETE ON core_metadata WHEN instr(OLD.key, 'col_main') > 0 BEGIN "
            "INSERT INTO core_metadata(key, value, updated_utc) VALUES (OLD.key, OLD.value, OLD.updated_utc); END;");
    EXPECT_TRUE(FailsWith(Setup(L"Studio"), CoreErrorCode::InvalidData, L"native.95e591e07eef138b"));
    // ExpectNothingSetUp does not fit here, because it wants an empty collection table and
    // col_main has to stay. The remaining conditions are checked one by one.
    EXPECT_TRUE(core_->IsInitialSetupPending());
    EXPECT_TRUE(core_->Workspace().Snapshot().collections.empty());
    EXPECT_EQ(Value("SELECT id FROM core_collections"), "col_main");
    EXPECT_EQ(Setting("ui.language"), "");
    EXPECT_EQ(Setting("automation.localControls.scenePositionsInitialized"), "");
}

TEST_F(CoreSessionInitialSetupTest, ARefusedSettingRowRollsTheWorkspaceBack)
{
    // The collection and layout are written before the settings, so a refused settings row shows
    // whether the rows already written are taken back.
    RefuseWritesTo("core_settings");
    EXPECT_TRUE(Setup(L"Studio").Failed());
    ExpectNothingSetUp();
    AllowWritesTo("core_settings");
    EXPECT_TRUE(Succeeds(Setup(L"Studio")));
}

TEST_F(CoreSessionInitialSetupTest, ANormalLevelCollectionStartsWithItsPreconfiguredScenes)
{
    // The Setup helper sets only the name, so a collection with its own functionality level goes
    // to the core directly.
    CollectionRecord collection;
    collection.name = L"Simple";
    collection.functionality_level = 0;
    ASSERT_TRUE(Succeeds(core_->CompleteInitialSetup(collection, layout_, L"", 0)));
    const auto published = core_->AcquireDomainState();
    const auto stored = [&](const wchar_t* name)
    {
        return std::any_of(published->scenes.begin(), published->scenes.end(),
                           [&](const SceneRecord& scene) { return scene.name == name; });
    };
    for (const wchar_t* name : {L"content_master", L"video_master", L"intro_master", L"outro_master"})
    {
        EXPECT_TRUE(stored(name)) << std::string(name, name + std::wcslen(name));
    }
    // Comparing the counts shows that the published scenes and the stored ones agree, without
    // fixing how many there are.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_scenes"), std::to_string(published->scenes.size()));
}

} // namespace
} // namespace Orvex::Native::Core::Testing
