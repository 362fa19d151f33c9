/*
 * Exercises the settings session against a real temporary database, from loading defaults and
 * stored rows to drafting values, committing them and applying batches. A stored workspace is
 * ready when a test begins, but the test calls Load itself, because values can be neither read nor
 * drafted before that. A draft shows up in reads at once and reaches the database through Commit,
 * while ApplyAndCommit takes new values straight to the database; the tests therefore check the
 * session's view and the raw rows separately. Failures come from triggers that abort writes or
 * from a callback that returns an error, and afterwards memory and database must both be as they
 * were.
 */
#include "runtime/core/settings/CoreSettingsCatalog.h"
#include "tests/core/core_settings_fixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

// A global Boolean whose saved change waits for a restart, and one that does not.
constexpr wchar_t kRestartKey[] = L"shell.systemTray.minimizeWhenStarted";
// All three keys default to false, so setting true is a real change and setting false on a fresh
// load is none.
constexpr wchar_t kPlainKey[] = L"automation.localControls.scenePositionsInitialized";
// A collection-scoped Boolean.
constexpr wchar_t kScopedKey[] = L"workspace.preview.locked";

// Fills in just the key and the value; the other members of the snapshot keep their initial
// values. It serves both as a batch entry and as a row to store.
SettingSnapshot Update(std::wstring key, SettingValue value)
{
    return SettingSnapshot{std::move(key), std::move(value)};
}

// Adds a stored workspace to the base fixture but does not load the settings, so that a test can
// look at the unloaded session or insert rows first.
class SettingsSessionTest : public Testing::CoreSettingsTest
{
protected:
    void SetUp() override
    {
        // The base opens the database, which has to happen before StoreWorkspace can save into it.
        CoreSettingsTest::SetUp();
        StoreWorkspace();
    }
};

// The list is dereferenced without a check, so even an unloaded session has to hand out an empty
// list and not a null pointer. A draft fails with InternalError here, while an unknown key after a
// load gives NotFound.
TEST_F(SettingsSessionTest, NothingIsReadableBeforeTheFirstLoad)
{
    SettingValue value;
    EXPECT_EQ(settings_.GetValue(kPlainKey, value).code, CoreErrorCode::NotFound);
    EXPECT_TRUE(settings_.AcquireSnapshot()->empty());
    EXPECT_EQ(settings_.SetDraftValue(kPlainKey, SettingValue::Boolean(true)).code, CoreErrorCode::InternalError);
}

TEST_F(SettingsSessionTest, LoadingGivesEveryCatalogKeyItsDefaultOverlaidWithStoredRows)
{
    // Stored through persistence and not through the session, so the value seen below can only
    // have come from the load.
    ASSERT_TRUE(Succeeds(persistence_.UpsertSetting(Update(kRestartKey, SettingValue::Boolean(true)))));
    LoadSettings();

    const auto list = settings_.AcquireSnapshot();
    // One row was stored, yet the size equals that of the catalog: a stored row replaces the
    // default of its key and adds no entry.
    EXPECT_EQ(list->size(), CoreSettingsCatalog().size());
    EXPECT_TRUE(std::is_sorted(list->begin(), list->end(),
                               [](const SettingSnapshot& a, const SettingSnapshot& b) { return a.key < b.key; }));
    const SettingSnapshot stored = Entry(kRestartKey);
    EXPECT_TRUE(stored.value.booleanValue);
    EXPECT_FALSE(stored.isDefault);
    EXPECT_TRUE(stored.requiresRestart);
    EXPECT_TRUE(Entry(kPlainKey).isDefault);
    EXPECT_EQ(settings_.ActiveCollectionId(), L"col_main");
}

// A stored row that does not fit the catalog fails the whole load; it is neither skipped nor
// replaced by the default.
TEST_F(SettingsSessionTest, LoadingRefusesStoredRowsTheCatalogDoesNotOwn)
{
    struct Case
    {
        const char* name;
        const char* insert;
        CoreErrorCode code;
        std::wstring text;
        std::wstring detail;
    };
    // The first number after the key is the kind. The last case stores kind 4 with the text 'yes'
    // under a Boolean key, whose rows have kind 1, so the key is known and the value is what gets
    // refused.
    const Case cases[] = {
        {"collection-scoped key stored globally",
         "INSERT INTO core_settings VALUES ('guest.returnAudio.gainDb', 3, 0, 0, 1.5, '', 'T0');",
         CoreErrorCode::UnsupportedVersion, L"native.4910fcb6a43f926c", L""},
        {"key of no catalog row", "INSERT INTO core_settings VALUES ('retired.option', 1, 1, 0, 0, '', 'T0');",
         CoreErrorCode::UnsupportedVersion, Generic(CoreErrorCode::UnsupportedVersion), L"retired.option"},
        {"value of the wrong kind",
         "INSERT INTO core_settings VALUES ('shell.systemTray.minimizeWhenStarted', 4, 0, 0, 0, 'yes', 'T0');",
         CoreErrorCode::InvalidArgument, L"", L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removes the bad row of the previous case, which would make the next good load fail. The
        // pattern has no wildcard, so it spares just the one bindings key.
        Exec("DELETE FROM core_settings WHERE key NOT LIKE 'automation.localControls.bindings';");
        // This load has to succeed first. Otherwise the check at the end of the loop would also
        // pass for a session that had never held any values.
        LoadSettings();
        Exec(c.insert);
        const CoreResult loaded = settings_.Load(persistence_, L"col_main", workspaceState_);
        EXPECT_EQ(loaded.code, c.code);
        // An empty text means that the case does not pin the message down. The detail is compared
        // either way, so an empty detail is a real expectation.
        if (!c.text.empty())
        {
            EXPECT_TRUE(FailsWith(loaded, c.code, c.text));
        }
        EXPECT_EQ(loaded.detail, c.detail);
        // A failed load serves nothing until a load succeeds.
        SettingValue value;
        EXPECT_EQ(settings_.GetValue(kPlainKey, value).code, CoreErrorCode::NotFound);
    }
}

// Follows one value through its two stages: visible and dirty as a draft with no row in the table,
// then clean and stored after the commit.
TEST_F(SettingsSessionTest, ADraftIsReadBackButOnlyStoredByCommit)
{
    LoadSettings();
    ASSERT_TRUE(Succeeds(settings_.SetDraftValue(kPlainKey, SettingValue::Boolean(true))));
    EXPECT_TRUE(Value(kPlainKey).booleanValue);
    // Whether an entry is a default is judged by the working value, so an uncommitted draft
    // already counts.
    EXPECT_FALSE(Entry(kPlainKey).isDefault);
    EXPECT_TRUE(settings_.IsDirty(kPlainKey));
    EXPECT_EQ(StoredGlobal("automation.localControls.scenePositionsInitialized"), "");

    ASSERT_TRUE(Succeeds(settings_.Commit(persistence_)));
    EXPECT_FALSE(settings_.IsDirty(kPlainKey));
    // Reads as kind 1, boolean 1, integer 0 and an empty text.
    EXPECT_EQ(StoredGlobal("automation.localControls.scenePositionsInitialized"), "1|1|0|");
}

// Being dirty is a comparison with the committed value, not a mark left by the call: false is
// committed, true makes the key dirty, and false again makes it clean.
TEST_F(SettingsSessionTest, ADraftSetBackToItsCommittedValueIsNoLongerDirty)
{
    LoadSettings();
    ASSERT_TRUE(Succeeds(settings_.SetDraftValue(kPlainKey, SettingValue::Boolean(true))));
    ASSERT_TRUE(Succeeds(settings_.SetDraftValue(kPlainKey, SettingValue::Boolean(false))));
    EXPECT_FALSE(settings_.IsDirty(kPlainKey));
    // Nothing is dirty, so committing opens no transaction: a refusing table is not hit.
    RefuseWritesTo("core_settings");
    EXPECT_TRUE(Succeeds(settings_.Commit(persistence_)));
}

// An unknown key and a value of the wrong kind are told apart by their codes, and neither leaves a
// draft behind.
TEST_F(SettingsSessionTest, DraftsThatTheCatalogRefusesChangeNothing)
{
    LoadSettings();
    EXPECT_EQ(settings_.SetDraftValue(L"no.such.key", SettingValue::Boolean(true)).code, CoreErrorCode::NotFound);
    EXPECT_EQ(settings_.SetDraftValue(kPlainKey, SettingValue::Text(L"on")).code, CoreErrorCode::InvalidArgument);
    EXPECT_FALSE(Value(kPlainKey).booleanValue);
    EXPECT_FALSE(settings_.IsDirty(kPlainKey));
}

TEST_F(SettingsSessionTest, TheSharedListIsKeptUntilAWorkingValueChanges)
{
    LoadSettings();
    const auto first = settings_.AcquireSnapshot();
    ASSERT_TRUE(Succeeds(settings_.SetDraftValue(kPlainKey, SettingValue::Boolean(false))));
    // Compares the pointers and not the contents. Drafting false over false must not build a new
    // list, so a reader can use the pointer to see whether something changed.
    EXPECT_EQ(settings_.AcquireSnapshot(), first);

    ASSERT_TRUE(Succeeds(settings_.SetDraftValue(kPlainKey, SettingValue::Boolean(true))));
    const auto second = settings_.AcquireSnapshot();
    EXPECT_NE(second, first);
    // A reader keeps the list it took, unchanged.
    EXPECT_FALSE(std::find_if(first->begin(), first->end(), [](const SettingSnapshot& s)
                              { return s.key == kPlainKey; })->value.booleanValue);

    // Committing changes committed values only.
    ASSERT_TRUE(Succeeds(settings_.Commit(persistence_)));
    EXPECT_EQ(settings_.AcquireSnapshot(), second);
}

// One commit covers both tables in a single transaction, so a refusal in one must undo the other
// and leave both keys dirty for another attempt.
TEST_F(SettingsSessionTest, AFailedCommitKeepsTheDrafts)
{
    LoadSettings();
    ASSERT_TRUE(Succeeds(settings_.SetDraftValue(kPlainKey, SettingValue::Boolean(true))));
    ASSERT_TRUE(Succeeds(settings_.SetDraftValue(kScopedKey, SettingValue::Boolean(true))));
    // Just the collection table refuses. The global row is written before it, which is what makes
    // the rollback observable.
    RefuseWritesTo("core_guest_settings");

    EXPECT_TRUE(settings_.Commit(persistence_).Failed());
    EXPECT_TRUE(settings_.IsDirty(kPlainKey));
    EXPECT_TRUE(settings_.IsDirty(kScopedKey));
    EXPECT_TRUE(Value(kPlainKey).booleanValue);
    // The global row written before the refused one was rolled back with it.
    EXPECT_EQ(StoredGlobal("automation.localControls.scenePositionsInitialized"), "");
}

// The same call stores a key in a different table depending on its scope, so the test looks for
// the row in the collection table and for its absence in the global one.
TEST_F(SettingsSessionTest, CollectionScopedValuesAreStoredUnderTheActiveCollection)
{
    LoadSettings();
    ASSERT_TRUE(Succeeds(settings_.ApplyAndCommit(persistence_, {Update(kScopedKey, SettingValue::Boolean(true))})));
    EXPECT_EQ(StoredScoped("col_main", "workspace.preview.locked"), "1|1|0|");
    EXPECT_EQ(StoredGlobal("workspace.preview.locked"), "");
    EXPECT_FALSE(Entry(kScopedKey).isDefault);
    ASSERT_TRUE(Succeeds(settings_.ApplyAndCommit(persistence_, {Update(kScopedKey, SettingValue::Boolean(false))})));
    // Saving the default value explicitly makes the entry a default again.
    EXPECT_TRUE(Entry(kScopedKey).isDefault);
}

// The repeated key stands first and third with another key between, so a check of neighbours alone
// would miss it. The detail names the repeated key.
TEST_F(SettingsSessionTest, ABatchNamingAKeyTwiceIsRefusedBeforeAnythingIsWritten)
{
    LoadSettings();
    const CoreResult refused = settings_.ApplyAndCommit(
        persistence_, {Update(kPlainKey, SettingValue::Boolean(true)), Update(kRestartKey, SettingValue::Boolean(true)),
                       Update(kPlainKey, SettingValue::Boolean(false))});
    EXPECT_EQ(refused.code, CoreErrorCode::InvalidArgument);
    EXPECT_EQ(refused.detail, kPlainKey);
    // The middle entry is valid by itself but must not be applied either, since the batch is taken
    // as a whole.
    EXPECT_FALSE(Value(kRestartKey).booleanValue);
    EXPECT_EQ(StoredGlobal("shell.systemTray.minimizeWhenStarted"), "");
}

// In both batches the valid entry comes first, so the whole batch has to be checked before its
// first value is applied.
TEST_F(SettingsSessionTest, ABatchRefusedByTheCatalogChangesNothing)
{
    LoadSettings();
    EXPECT_EQ(settings_.ApplyAndCommit(persistence_, {Update(kRestartKey, SettingValue::Boolean(true)),
                                                      Update(L"no.such.key", SettingValue::Boolean(true))})
                  .code,
              CoreErrorCode::NotFound);
    EXPECT_EQ(settings_
                  .ApplyAndCommit(persistence_, {Update(kRestartKey, SettingValue::Boolean(true)),
                                                 Update(kPlainKey, SettingValue::Int64(1))})
                  .code,
              CoreErrorCode::InvalidArgument);
    EXPECT_FALSE(Value(kRestartKey).booleanValue);
    EXPECT_EQ(StoredGlobal("shell.systemTray.minimizeWhenStarted"), "");
}

TEST_F(SettingsSessionTest, ABatchDiscardsADraftOfTheSameKey)
{
    LoadSettings();
    ASSERT_TRUE(Succeeds(settings_.SetDraftValue(kPlainKey, SettingValue::Boolean(true))));
    // The batch value equals the committed one: nothing is written, the draft is gone.
    RefuseWritesTo("core_settings");
    // Committed is false, the draft is true and the batch says false. Any write would hit the
    // trigger and fail the call, so success shows that the batch was compared with the committed
    // value and not with the draft.
    ASSERT_TRUE(Succeeds(settings_.ApplyAndCommit(persistence_, {Update(kPlainKey, SettingValue::Boolean(false))})));
    EXPECT_FALSE(settings_.IsDirty(kPlainKey));
    EXPECT_FALSE(Value(kPlainKey).booleanValue);
}

// The callback runs inside the transaction of the batch, and its error undoes the batch values
// together with whatever the callback itself wrote.
TEST_F(SettingsSessionTest, AFailingCallbackLeavesDatabaseAndMemoryUnchanged)
{
    LoadSettings();
    // A draft of a key outside the batch, to show that the failure does not discard unrelated
    // drafts.
    ASSERT_TRUE(Succeeds(settings_.SetDraftValue(kRestartKey, SettingValue::Boolean(true))));
    const auto before = settings_.AcquireSnapshot();
    const CoreResult failed = settings_.ApplyAndCommit(
        persistence_, {Update(kPlainKey, SettingValue::Boolean(true))},
        [&]()
        {
            EXPECT_TRUE(Succeeds(persistence_.UpsertMetadata(L"callback.row", L"written")));
            return CoreFailure(CoreErrorCode::InvalidState, L"Refused by the caller.");
        });
    EXPECT_EQ(failed.code, CoreErrorCode::InvalidState);
    // The very same list pointer, so the batch value was never made visible to readers.
    EXPECT_EQ(settings_.AcquireSnapshot(), before);
    EXPECT_TRUE(settings_.IsDirty(kRestartKey));
    EXPECT_EQ(StoredGlobal("automation.localControls.scenePositionsInitialized"), "");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM core_metadata WHERE key = 'callback.row';"), 0);
}

// With a callback, an empty batch is not a shortcut to success. The depth starts at 0, so 1 proves
// both that the callback ran and that it ran in a single, not nested, transaction.
TEST_F(SettingsSessionTest, AnEmptyBatchWithACallbackStillRunsOneTransaction)
{
    LoadSettings();
    std::int32_t depth = 0;
    ASSERT_TRUE(Succeeds(settings_.ApplyAndCommit(persistence_, {},
                                                  [&]()
                                                  {
                                                      depth = persistence_.TransactionDepth();
                                                      return CoreOk();
                                                  })));
    EXPECT_EQ(depth, 1);
}

TEST_F(SettingsSessionTest, ReadersDoNotWaitForASaveInProgress)
{
    LoadSettings();
    ASSERT_TRUE(Succeeds(settings_.ApplyAndCommit(
        persistence_, {Update(kPlainKey, SettingValue::Boolean(true))},
        [&]()
        {
            // Another thread reads while this one holds the session inside the
            // transaction; waiting for the session would never end.
            bool read = true;
            std::size_t listed = 0;
            std::thread reader(
                [&]()
                {
                    // The fallback is true and the expected result false, so the key was really
                    // found and still has its committed value from before the batch. The read
                    // after the save turns the fallback round for the same reason.
                    read = ReadBooleanSettingOrDefault(settings_, kPlainKey, true);
                    listed = settings_.AcquireSnapshot()->size();
                });
            reader.join();
            EXPECT_FALSE(read);
            EXPECT_EQ(listed, CoreSettingsCatalog().size());
            return CoreOk();
        })));
    EXPECT_TRUE(ReadBooleanSettingOrDefault(settings_, kPlainKey, false));
}

// The fallback is returned for an unknown key and for a key of another kind, but never hides a
// stored or default Boolean: the last read gives false although the fallback is true.
TEST_F(SettingsSessionTest, BooleanReadsFallBackForMissingKeysAndOtherKinds)
{
    LoadSettings();
    EXPECT_TRUE(ReadBooleanSettingOrDefault(settings_, L"no.such.key", true));
    EXPECT_TRUE(ReadBooleanSettingOrDefault(settings_, L"guest.audioFilters.presetId", true));
    EXPECT_FALSE(ReadBooleanSettingOrDefault(settings_, kPlainKey, true));
}

TEST_F(SettingsSessionTest, ARestartIsPendingOnlyWhileACommittedValueDiffersFromTheStartupValue)
{
    LoadSettings();
    ASSERT_TRUE(Succeeds(settings_.SetDraftValue(kRestartKey, SettingValue::Boolean(true))));
    // Before the start-up values are captured nothing is pending.
    ASSERT_TRUE(Succeeds(settings_.Commit(persistence_)));
    EXPECT_FALSE(settings_.HasPendingRestart());

    // Captures the committed true as the start-up value that later commits are measured against.
    settings_.CaptureRestartRequiredStartupSettings();
    EXPECT_FALSE(settings_.HasPendingRestart());

    ASSERT_TRUE(Succeeds(settings_.SetDraftValue(kRestartKey, SettingValue::Boolean(false))));
    EXPECT_FALSE(settings_.HasPendingRestart()) << "a draft alone";
    ASSERT_TRUE(Succeeds(settings_.Commit(persistence_)));
    EXPECT_TRUE(settings_.HasPendingRestart());

    // Back to the captured true, so nothing is pending any more: the answer is worked out by
    // comparison and is not a flag that stays set after a change.
    ASSERT_TRUE(Succeeds(settings_.ApplyAndCommit(persistence_, {Update(kRestartKey, SettingValue::Boolean(true))})));
    EXPECT_FALSE(settings_.HasPendingRestart());

    // Settings without the restart flag never make one pending.
    ASSERT_TRUE(Succeeds(settings_.ApplyAndCommit(persistence_, {Update(kPlainKey, SettingValue::Boolean(true))})));
    EXPECT_FALSE(settings_.HasPendingRestart());

    // A reload keeps the captured values.
    ASSERT_TRUE(Succeeds(settings_.ApplyAndCommit(persistence_, {Update(kRestartKey, SettingValue::Boolean(false))})));
    // Committed is false and captured is true. If the load captured again, both would be false and
    // the pending restart would be lost.
    LoadSettings();
    EXPECT_TRUE(settings_.HasPendingRestart());
}

} // namespace
} // namespace Orvex::Native::Core
