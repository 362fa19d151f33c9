// The collection, workspace exchange, history and secret exports as a host meets
// them: record contracts, first-run setup, the active ids, the edits with the
// events they raise, archives and packages, undo and redo, and a failing save.

#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/lifecycle.h"
#include "tests/abi/abi_test_support.h"
#include "tests/abi/core_edit_collection_fixture.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

using namespace OrvexLifecycleTest;
using OrvexAbiTest::IsClearedWithSize;
using OrvexAbiTest::Text;

namespace
{

// Tests keep the result in a named variable, since the records take a bare pointer into it.
std::u16string Path16(const std::filesystem::path& path)
{
    return U16(path.string());
}

// Holds its own copies of the ids, so they can be compared long after the runtime's strings are
// disposed.
struct Ids
{
    std::uint32_t code = 0;
    std::u16string collection;
    std::u16string layout;
};

// A runtime over a fresh database with a dispatcher that counts "committed state
// changed" events.
class CollectionExports : public OrvexCoreEditTest::StateChangeCountingRuntime
{
protected:
    // Returns a record that is valid as it stands, so a test can spoil or add a single field. The
    // colours point to literals, but name is stored as a bare pointer and must outlive the record.
    OrvexRuntimeCoreCollectionCreateArgs CreateRecord(const char16_t* name, std::uint32_t flags) const
    {
        OrvexRuntimeCoreCollectionCreateArgs args{};
        args.size = sizeof(args);
        args.name = name;
        args.brandPrimaryColor = u"#112233";
        args.brandSecondaryColor = u"#445566";
        args.brandPrimaryTextColor = u"#FFFFFF";
        args.brandSecondaryTextColor = u"#000000";
        args.flags = flags;
        args.initialLayoutWidth = 1920;
        args.initialLayoutHeight = 1080;
        args.functionalityLevel = 2;
        return args;
    }

    Outcome Create(const char16_t* name, std::uint32_t flags)
    {
        const OrvexRuntimeCoreCollectionCreateArgs args = CreateRecord(name, flags);
        return Take(orvex_runtime_core_create_collection(runtime, &args));
    }

    // Copies both ids before giving the strings back to the runtime, and disposes them whatever
    // the status was. A failed call shows up only in code, so a test that cares has to check it.
    Ids ActiveIds()
    {
        OrvexRuntimeOwnedString collection{};
        OrvexRuntimeOwnedString layout{};
        Ids ids;
        ids.code = Code(orvex_runtime_core_get_active_workspace_ids(runtime, &collection, &layout));
        ids.collection = Text(collection);
        ids.layout = Text(layout);
        orvex_runtime_owned_string_dispose(&collection);
        orvex_runtime_owned_string_dispose(&layout);
        return ids;
    }

    // Takes the export as a function pointer, so the exports that share this signature (switch,
    // duplicate, delete, monitoring default) go through one helper. The record points into id just
    // for the duration of the call.
    std::uint32_t OnCollection(OrvexRuntimeStatus (*call)(OrvexRuntimeHandle, const OrvexRuntimeCoreEntityIdArgs*),
                               const std::u16string& id, std::uint32_t flags = 0)
    {
        OrvexRuntimeCoreEntityIdArgs args{};
        args.size = sizeof(args);
        args.id = id.c_str();
        args.flags = flags;
        return Code(call(runtime, &args));
    }

    // Gives a path beside the test's database without creating the file.
    std::filesystem::path File(const char* name) const { return std::filesystem::path(database.Folder()) / name; }
};

// No fixture is needed, as these functions take a level and no runtime handle.
TEST(CollectionDefaults, TheDefaultFlagWordsDependOnTheLevelOnly)
{
    // Level 0 differs from the others by 192 here (66528 - 66336, the bits 0x40 and 0x80) and by
    // 16 in the monitoring word (28 - 12, the bit 0x10).
    EXPECT_EQ(orvex_runtime_core_collection_panel_defaults(0), 66528u);
    EXPECT_EQ(orvex_runtime_core_collection_monitoring_defaults(0), 28u);
    // The largest 32-bit value is included to show that levels above 2 are not rejected or treated
    // apart: whatever is not 0 gets the same words.
    for (const std::uint32_t level : {1u, 2u, 0xFFFFFFFFu})
    {
        EXPECT_EQ(orvex_runtime_core_collection_panel_defaults(level), 66336u) << level;
        EXPECT_EQ(orvex_runtime_core_collection_monitoring_defaults(level), 12u) << level;
    }
}

TEST_F(CollectionExports, RecordsOutsideTheirContractAreRefusedBeforeTheHandleIsResolved)
{
    // The records from here to entityPath are the valid originals. The cases copy them and break
    // one thing in the copy, so no case affects the next.
    OrvexRuntimeCoreCollectionCreateArgs create = CreateRecord(u"Studio", 1);
    OrvexRuntimeCoreCollectionUpdateArgs update{};
    update.size = sizeof(update);
    update.id = u"col";
    update.name = u"n";
    update.brandPrimaryColor = update.brandSecondaryColor = update.brandPrimaryTextColor =
        update.brandSecondaryTextColor = u"";
    OrvexRuntimeCoreEntityIdArgs id{};
    id.size = sizeof(id);
    id.id = u"col";
    OrvexRuntimeCoreEntityNameArgs name{};
    name.size = sizeof(name);
    name.id = u"col";
    name.name = u"n";
    OrvexRuntimeCorePathArgs path{};
    path.size = sizeof(path);
    // Both path records point into this string, so it has to live as long as the cases do.
    const std::u16string file = Path16(File("x.archive"));
    path.path = file.c_str();
    OrvexRuntimeCoreEntityPathArgs entityPath{};
    entityPath.size = sizeof(entityPath);
    entityPath.id = u"col";
    entityPath.path = file.c_str();
    // Used in place by its case rather than copied, as it is an output record. The case sets the
    // wrong size again on each call.
    OrvexRuntimeCoreFilterClipboardState clipboard{};

    // Same id and kind as the live runtime but another generation, so the handle is well formed
    // and yet refers to nothing current.
    const OrvexRuntimeHandle stale{runtime.id, runtime.generation + 7, runtime.kind, 0};
    struct Case
    {
        const char* name;
        std::function<OrvexRuntimeStatus(OrvexRuntimeHandle)> call;
    };
    // The lambdas capture the records by reference and run in the loop below, within the same
    // scope. Each takes the handle as a parameter so that it can be run with both a live and a
    // stale one.
    const std::vector<Case> cases = {
        {"create one byte short",
         [&](OrvexRuntimeHandle h)
         {
             auto args = create;
             args.size -= 1;
             return orvex_runtime_core_create_collection(h, &args);
         }},
        {"create one byte long",
         [&](OrvexRuntimeHandle h)
         {
             auto args = create;
             args.size += 1;
             return orvex_runtime_core_create_collection(h, &args);
         }},
        {"create without a text colour",
         [&](OrvexRuntimeHandle h)
         {
             auto args = create;
             args.brandSecondaryTextColor = nullptr;
             return orvex_runtime_core_create_collection(h, &args);
         }},
        {"create without a record",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_core_create_collection(h, nullptr); }},
        {"update without an id",
         [&](OrvexRuntimeHandle h)
         {
             auto args = update;
             args.id = nullptr;
             return orvex_runtime_core_update_collection(h, &args);
         }},
        {"rename without a name",
         [&](OrvexRuntimeHandle h)
         {
             auto args = name;
             args.name = nullptr;
             return orvex_runtime_core_rename_collection(h, &args);
         }},
        {"delete of the wrong size",
         [&](OrvexRuntimeHandle h)
         {
             auto args = id;
             args.size = 32;
             return orvex_runtime_core_delete_collection(h, &args);
         }},
        {"switch without an id",
         [&](OrvexRuntimeHandle h)
         {
             auto args = id;
             args.id = nullptr;
             return orvex_runtime_core_set_active_collection(h, &args);
         }},
        {"duplicate without a record",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_core_duplicate_collection(h, nullptr); }},
        {"monitoring default with another bit",
         [&](OrvexRuntimeHandle h)
         {
             auto args = id;
             // The edit test below shows 0x10 and 0 being accepted, so this covers a bit outside
             // that pair.
             args.flags = 0x20;
             return orvex_runtime_core_set_collection_monitoring_default(h, &args);
         }},
        {"monitoring default with the restart bit",
         [&](OrvexRuntimeHandle h)
         {
             auto args = id;
             // 0x10 alone is accepted, so the bit 0x40000 beside it is what gets the record
             // refused. An allowed bit does not excuse another one.
             args.flags = 0x40000 | 0x10;
             return orvex_runtime_core_set_collection_monitoring_default(h, &args);
         }},
        {"export without a path",
         [&](OrvexRuntimeHandle h)
         {
             auto args = path;
             args.path = nullptr;
             return orvex_runtime_core_export_domain(h, &args);
         }},
        {"import of the wrong size",
         [&](OrvexRuntimeHandle h)
         {
             auto args = path;
             args.size = 32;
             return orvex_runtime_core_import_domain(h, &args);
         }},
        {"package export without an id",
         [&](OrvexRuntimeHandle h)
         {
             auto args = entityPath;
             args.id = nullptr;
             return orvex_runtime_core_export_collection_package(h, &args);
         }},
        {"package import without an output",
         [&](OrvexRuntimeHandle h) { return orvex_runtime_core_import_collection_package(h, &path, nullptr); }},
        {"clipboard record of the wrong size",
         [&](OrvexRuntimeHandle h)
         {
             // One byte short of the 16 that the export accepts.
             clipboard.size = 15;
             return orvex_runtime_core_get_filter_clipboard_state(h, &clipboard);
         }},
    };
    for (const Case& c : cases)
    {
        // The live handle shows that the record alone is enough for a refusal. The stale one shows
        // the order of the checks: if the handle came first, the second line would get the stale
        // handle status.
        EXPECT_EQ(Code(c.call(runtime)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << c.name;
        EXPECT_EQ(Code(c.call(stale)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << c.name;
    }
    // None of the 32 refused calls above may have raised an event.
    EXPECT_EQ(stateChanges.load(), 0);
    // A valid record with a stale handle reports the handle.
    EXPECT_EQ(Code(orvex_runtime_core_create_collection(stale, &create)), ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    // Undo takes no record, so the handle is the one thing it can refuse here.
    EXPECT_EQ(Code(orvex_runtime_core_undo_domain(stale)), ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    // Asked through the live handle: the refused creates left no active collection behind.
    EXPECT_EQ(ActiveIds().collection, u"");
}

TEST_F(CollectionExports, SetupGivesTheActiveIdsAndIsRefusedTheSecondTime)
{
    // Before the setup there is no active collection: two empty owned strings.
    const Ids before = ActiveIds();
    EXPECT_EQ(before.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(before.collection, u"");
    EXPECT_EQ(before.layout, u"");

    ASSERT_EQ(Create(u"Studio", ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The counter is read straight after the call without waiting, so the event has to be
    // delivered by the time the export returns. The other counts in these tests rely on this too.
    EXPECT_EQ(stateChanges.load(), 1);
    const Ids ids = ActiveIds();
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // id begins with "col".
    EXPECT_EQ(ids.collection.rfind(u"col", 0), 0u);
    EXPECT_FALSE(ids.layout.empty());

    // The layout output is optional: passing null for it still gives the collection id.
    OrvexRuntimeOwnedString only{};
    ASSERT_EQ(Code(orvex_runtime_core_get_active_workspace_ids(runtime, &only, nullptr)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Text(only), ids.collection);
    orvex_runtime_owned_string_dispose(&only);

    // One string cannot take both ids, so passing the same address twice is refused. Leaving out
    // both outputs is refused as well.
    OrvexRuntimeOwnedString same{};
    const Outcome twice = Take(orvex_runtime_core_get_active_workspace_ids(runtime, &same, &same));
    EXPECT_EQ(twice.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(twice.message, u"Active workspace outputs are invalid.");
    EXPECT_EQ(Take(orvex_runtime_core_get_active_workspace_ids(runtime, nullptr, nullptr)).code,
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    // The setup flag works while there is no collection yet. Repeating the same request is refused
    // with a message meant for the user, and no second collection is made.
    const Outcome again = Create(u"Studio", ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP);
    EXPECT_EQ(again.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(again.message, u"This collection request is no longer available. Reopen the window and try again.");
    // With flags 0 this is an ordinary create, which is allowed after setup, so the unknown preset
    // id is the reason it is refused.
    OrvexRuntimeCoreCollectionCreateArgs preset = CreateRecord(u"Preset", 0);
    preset.initialLayoutVideoPresetId = u"no-such-preset";
    const Outcome unknownPreset = Take(orvex_runtime_core_create_collection(runtime, &preset));
    EXPECT_EQ(unknownPreset.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(unknownPreset.message,
              u"The selected layout preset is unavailable. Choose another preset and try again.");
    // Checked after both refused creates: the active collection is the same and the count still
    // stands at the one event from setup.
    EXPECT_EQ(ActiveIds().collection, ids.collection);
    EXPECT_EQ(stateChanges.load(), 1);
}

TEST_F(CollectionExports, CollectionEditsRaiseOneStateChangeEachAndARestartSwitchOnlyChangesTheActiveCollection)
{
    ASSERT_EQ(Create(u"First", ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::u16string first = ActiveIds().collection;
    // Flags 0 adds a further collection, and creating it also makes it the active one, which is
    // how its id is read on the next line.
    ASSERT_EQ(Create(u"Second", 0).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::u16string second = ActiveIds().collection;
    ASSERT_NE(first, second);

    // Taken after the two creates, so the difference below covers the edits alone.
    int before = stateChanges.load();
    OrvexRuntimeCoreEntityNameArgs rename{};
    rename.size = sizeof(rename);
    rename.id = first.c_str();
    rename.name = u"Renamed";
    EXPECT_EQ(Code(orvex_runtime_core_rename_collection(runtime, &rename)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // Setting the bit and then clearing it are two changes, and each raises its own event.
    EXPECT_EQ(OnCollection(orvex_runtime_core_set_collection_monitoring_default, second, 0x10),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(OnCollection(orvex_runtime_core_set_collection_monitoring_default, second, 0),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(OnCollection(orvex_runtime_core_set_active_collection, first), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(ActiveIds().collection, first);
    // The copy gets a new id and becomes active in place of its source.
    EXPECT_EQ(OnCollection(orvex_runtime_core_duplicate_collection, first), ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::u16string copy = ActiveIds().collection;
    EXPECT_NE(copy, first);
    // By now the copy is active, so this deletes a collection that is not in use.
    EXPECT_EQ(OnCollection(orvex_runtime_core_delete_collection, second), ORVEX_RUNTIME_STATUS_SUCCESS);
    // Six edits: rename, monitoring bit set, monitoring bit cleared, switch, duplicate and delete.
    // The reads through ActiveIds in between add nothing.
    EXPECT_EQ(stateChanges.load() - before, 6);

    before = stateChanges.load();
    // The active collection was the copy, so this is a real move to first. With the restart flag
    // the move still takes effect, but no state change event is raised.
    EXPECT_EQ(OnCollection(orvex_runtime_core_set_active_collection, first, ORVEX_RUNTIME_COLLECTION_RESTART),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(ActiveIds().collection, first);
    EXPECT_EQ(stateChanges.load(), before);

    // A deleted collection is gone: switching to it fails and changes nothing.
    EXPECT_NE(OnCollection(orvex_runtime_core_set_active_collection, second), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(ActiveIds().collection, first);

    OrvexRuntimeCoreFilterClipboardState clipboard{};
    clipboard.size = sizeof(clipboard);
    // A stray value placed here must be gone afterwards, which shows that the export writes the
    // whole record and not just the fields it has something to say about.
    clipboard.reserved = 99;
    ASSERT_EQ(Code(orvex_runtime_core_get_filter_clipboard_state(runtime, &clipboard)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(IsClearedWithSize(clipboard, 16));
}

TEST_F(CollectionExports, ArchivesAndPackagesComeBackAndTheHistoryStepsOverThem)
{
    ASSERT_EQ(Create(u"First", ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::u16string first = ActiveIds().collection;

    // The archive is written while First is the sole collection. That is why importing it later
    // removes the collection that the package adds in between.
    const std::u16string archive = Path16(File("workspace.archive"));
    OrvexRuntimeCorePathArgs archiveArgs{};
    archiveArgs.size = sizeof(archiveArgs);
    archiveArgs.path = archive.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_export_domain(runtime, &archiveArgs)), ORVEX_RUNTIME_STATUS_SUCCESS);

    const std::u16string package = Path16(File("first.package"));
    OrvexRuntimeCoreEntityPathArgs packageExport{};
    packageExport.size = sizeof(packageExport);
    packageExport.id = first.c_str();
    packageExport.path = package.c_str();
    ASSERT_EQ(Code(orvex_runtime_core_export_collection_package(runtime, &packageExport)),
              ORVEX_RUNTIME_STATUS_SUCCESS);

    OrvexRuntimeCorePathArgs packageImport{};
    packageImport.size = sizeof(packageImport);
    packageImport.path = package.c_str();
    OrvexRuntimeOwnedString importedId{};
    // Read after both exports, so the difference below belongs to the package import alone.
    int before = stateChanges.load();
    ASSERT_EQ(Code(orvex_runtime_core_import_collection_package(runtime, &packageImport, &importedId)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // Copied before the string is disposed, because the id is needed for the rest of the test.
    const std::u16string imported = Text(importedId);
    orvex_runtime_owned_string_dispose(&importedId);
    EXPECT_FALSE(imported.empty());
    // Importing a package of a collection that still exists adds a new one under a fresh id
    // instead of overwriting the original, and makes it active.
    EXPECT_NE(imported, first);
    EXPECT_EQ(ActiveIds().collection, imported);
    EXPECT_EQ(stateChanges.load() - before, 1);

    // The whole workspace comes back as it was exported, and undo steps over the import.
    before = stateChanges.load();
    ASSERT_EQ(Code(orvex_runtime_core_import_domain(runtime, &archiveArgs)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(ActiveIds().collection, first);
    // The imported collection is not in the archive, so it can no longer be switched to. This
    // failed call raises no event and does not disturb the undo below.
    EXPECT_EQ(OnCollection(orvex_runtime_core_set_active_collection, imported) == ORVEX_RUNTIME_STATUS_SUCCESS, false);
    ASSERT_EQ(Code(orvex_runtime_core_undo_domain(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // One undo brings back the workspace from before the import, including which collection was
    // active. The redo below then applies the import again.
    EXPECT_EQ(ActiveIds().collection, imported);
    ASSERT_EQ(Code(orvex_runtime_core_redo_domain(runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(ActiveIds().collection, first);
    // One event each for the import, the undo and the redo.
    EXPECT_EQ(stateChanges.load() - before, 3);

    // A file that is no archive is refused and the workspace stays.
    const std::u16string missing = Path16(File("missing.archive"));
    // The record is reused with a path to a file that was never written. The string has to outlive
    // the call, as the record keeps just the pointer.
    archiveArgs.path = missing.c_str();
    EXPECT_NE(Code(orvex_runtime_core_import_domain(runtime, &archiveArgs)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(ActiveIds().collection, first);
}

TEST_F(CollectionExports, ASecretRevealLeavesTheOutputEmptyUnlessItSucceeds)
{
    OrvexRuntimeCoreSecretRevealArgs args{};
    args.size = sizeof(args);
    args.secretId = u"sec_missing";
    args.purpose = u"Orvex.Api.Giphy";
    // The reserved field must be 0, so this record is refused as an invalid argument before any
    // secret is of interest.
    args.reserved = 1;
    // The output starts with filler and the wrong size 77, so the check below can tell a cleared
    // string from one the export never touched.
    OrvexRuntimeOwnedString secret = OrvexAbiTest::Patterned<OrvexRuntimeOwnedString>(77);
    EXPECT_EQ(Code(orvex_runtime_core_reveal_secret(runtime, &args, &secret)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_TRUE(IsClearedWithSize(secret, 32));

    // Now the record is in contract and the call fails for another reason: the fresh database has
    // no secret with this id.
    args.reserved = 0;
    // Filled again because the first call cleared it. Otherwise the last check would pass even if
    // this call left the output alone.
    secret = OrvexAbiTest::Patterned<OrvexRuntimeOwnedString>(77);
    EXPECT_NE(Code(orvex_runtime_core_reveal_secret(runtime, &args, &secret)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(IsClearedWithSize(secret, 32));
}

TEST_F(CollectionExports, AFailedSaveReportsTheFailureAndRaisesNoStateChange)
{
    ASSERT_EQ(Create(u"Studio", ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::u16string id = ActiveIds().collection;
    sqlite3* db = nullptr;
    // A second connection to the database file that the runtime is using, opened after setup so
    // that the collection is already stored.
    ASSERT_EQ(sqlite3_open((std::filesystem::path(database.Folder()) / "core.db").c_str(), &db), SQLITE_OK);
    // Waits up to 30 seconds for a lock held by the runtime instead of failing at once with a busy
    // error.
    sqlite3_busy_timeout(db, 30000);
    // The trigger is stored in the database itself, so it also applies to the runtime's connection
    // and remains after this one is closed. It aborts updates of core_collections, which makes the
    // save behind the rename fail.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse_collection_update BEFORE UPDATE ON core_collections "
                           "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    // Setup has already raised an event, so the count is compared with this value and not with
    // zero.
    const int before = stateChanges.load();
    OrvexRuntimeCoreEntityNameArgs rename{};
    rename.size = sizeof(rename);
    rename.id = id.c_str();
    rename.name = u"Renamed";
    // The record is valid and the collection exists, which leaves the refused database write as
    // the cause of the failure.
    EXPECT_NE(Code(orvex_runtime_core_rename_collection(runtime, &rename)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(stateChanges.load(), before);
    // Nothing was committed: there is no step to undo back over.
    EXPECT_EQ(ActiveIds().collection, id);
}

} // namespace
