// Workspace archives, collection and layout packages and the motion template guard,
// through an opened core session over a real database in a temporary data root.

#include "tests/core/core_session_fixture.h"

#include "foundation/text/Paths.h"
#include "runtime/core/DomainArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::MinimalValidWorkspace;
using Testing::Succeeds;

namespace fs = std::filesystem;

// Message key expected whenever a source still refers to the template, whichever way it does so.
constexpr wchar_t kTemplateInUse[] = L"motion.library.templateInUse";

// Adds package files inside the temporary root to the session fixture. The tests open the core
// themselves, since some need a special workspace or a closed core.
class CorePackages : public CoreSessionTest
{
protected:
    fs::path File(const char* name) const { return root_.Path() / name; }

    // Lists the ids in model order and marks the active collection with a star, for example
    // "col_main", "x*". One comparison thus checks order, count and which one is active.
    std::vector<std::wstring> CollectionIds() const
    {
        std::vector<std::wstring> ids;
        for (const CollectionRecord& collection : core_->DomainState().collections)
        {
            ids.push_back(collection.id + (collection.is_active ? L"*" : L""));
        }
        return ids;
    }

    // Writes the minimal workspace's collection as a package file.
    fs::path CollectionPackage()
    {
        // Uses the same file name on each call, so a later export replaces the earlier one. The
        // check below is an EXPECT because a gtest ASSERT returns without a value, which a
        // function returning a path can't do.
        const fs::path path = File("main.orvexcollection");
        EXPECT_TRUE(Succeeds(core_->ExportCollectionPackage(L"col_main", path)));
        return path;
    }
};

TEST_F(CorePackages, EveryOperationIsRefusedBeforeOpening)
{
    // The imports read their file first, so they are handed real packages.
    OpenSeeded();
    const fs::path collection = CollectionPackage();
    const fs::path layout = File("main.orvexlayout");
    ASSERT_TRUE(Succeeds(core_->ExportLayoutPackage(L"lay_main", layout)));
    const fs::path archive = File("all.orvexdomain");
    ASSERT_TRUE(Succeeds(core_->ExportDomain(archive)));
    // From here on the files are good and the core is closed, so a refusal can't be blamed on the
    // package.
    ASSERT_TRUE(Succeeds(core_->Close()));

    CollectionRecord importedCollection;
    // Stale ids are planted so that the checks at the end can tell an output that was cleared from
    // one that was never touched.
    importedCollection.id = L"col_stale";
    LayoutRecord importedLayout;
    importedLayout.id = L"lay_stale";
    bool ran = false;
    // The "Core ..." sentences reach the user as the generic text of their code.
    const std::wstring generic = Testing::Generic(CoreErrorCode::NotOpen);
    // The calls run while the table is being built, in the order of its rows, and the loop only
    // looks at their results. The shown text and the raw message are separate columns because they
    // may differ.
    const struct
    {
        const char* operation;
        CoreResult result;
        std::wstring shown;
        const wchar_t* message;
    } cases[] = {
        {"export domain", core_->ExportDomain(File("late.orvexdomain")), generic, L"Request could not be completed."},
        {"import domain", core_->ImportDomain(archive), generic, L"Request could not be completed."},
        {"export collection", core_->ExportCollectionPackage(L"col_main", File("late.orvexcollection")),
         L"native.b24f8e0b9c5e23ec", L"Export is unavailable until the application is ready."},
        {"import collection", core_->ImportCollectionPackage(collection, importedCollection), generic,
         L"Request could not be completed."},
        {"export layout", core_->ExportLayoutPackage(L"lay_main", File("late.orvexlayout")),
         L"native.CoreSession.33874a72a14e", L"Export is unavailable until the application is ready."},
        {"import layout", core_->ImportLayoutPackage(L"col_main", layout, importedLayout), generic,
         L"Request could not be completed."},
        {"template",
         core_->MutateUnreferencedMotionTemplate(L"tpl", {},
                                                 [&]
                                                 {
                                                     ran = true;
                                                     return CoreOk();
                                                 }),
         L"Template library is unavailable.", L"Template library is unavailable."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.operation);
        // Checks the code together with the text for the user; the next line checks the message in
        // the result itself.
        EXPECT_TRUE(FailsWith(c.result, CoreErrorCode::NotOpen, c.shown));
        EXPECT_EQ(c.result.message, c.message);
    }
    // The guard must refuse before it calls the action, as an action that ran could already have
    // changed the library.
    EXPECT_FALSE(ran);
    EXPECT_TRUE(importedCollection.id.empty());
    EXPECT_TRUE(importedLayout.id.empty());
    for (const char* late : {"late.orvexdomain", "late.orvexcollection", "late.orvexlayout"})
    {
        // A refused export must not leave a file, not even an empty one, so it can't open its
        // target before checking that the core is open.
        EXPECT_FALSE(fs::exists(File(late))) << late;
    }
}

TEST_F(CorePackages, ACollectionPackageImportedTwiceGivesTwoCollectionsTheSecondActive)
{
    OpenSeeded();
    const fs::path package = CollectionPackage();
    CollectionRecord first;
    CollectionRecord second;
    ASSERT_TRUE(Succeeds(core_->ImportCollectionPackage(package, first)));
    // The same file again, while the workspace holds the original and the first copy. Ids and
    // names must therefore be made anew on each import, or they would collide.
    ASSERT_TRUE(Succeeds(core_->ImportCollectionPackage(package, second)));

    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first.name, second.name);
    EXPECT_TRUE(second.is_active);
    // Imports are added at the end, and the newest one takes over the active mark from the
    // collection before it.
    EXPECT_EQ(CollectionIds(), (std::vector<std::wstring>{L"col_main", first.id, second.id + L"*"}));
    EXPECT_EQ(core_->Settings().ActiveCollectionId(), second.id);
    // Asks the database for all active rows, so a second row left active would make the list too
    // long and fail the test.
    EXPECT_EQ(Rows("SELECT id FROM core_collections WHERE is_active = 1;"),
              std::vector<std::string>{std::string(second.id.begin(), second.id.end())});
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_collections;"), "3");

    // Each import is its own undo step.
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    // Undoing the second import removes its collection and hands the active mark back to the first
    // copy, not to col_main. The rows go from 3 to 2 and the setting follows.
    EXPECT_EQ(CollectionIds(), (std::vector<std::wstring>{L"col_main", first.id + L"*"}));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_collections;"), "2");
    EXPECT_EQ(core_->Settings().ActiveCollectionId(), first.id);
}

TEST_F(CorePackages, AnImportThatCannotBeSavedLeavesNothingBehind)
{
    OpenSeeded();
    const fs::path package = CollectionPackage();
    const DomainSnapshot before = core_->DomainState();
    // The package itself is fine and read without trouble; it is the save that fails, after the
    // import has been worked out.
    RefuseWritesTo("core_collections");
    CollectionRecord imported;
    EXPECT_TRUE(core_->ImportCollectionPackage(package, imported).Failed());
    EXPECT_TRUE(imported.id.empty());
    // Both the state the core reports and the working copy are compared, since a rollback could
    // restore one and forget the other.
    EXPECT_EQ(core_->DomainState(), before);
    EXPECT_EQ(core_->Workspace().Snapshot(), before);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_collections;"), "1");
    // A step left in the history would let the user undo an import that never took place.
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(CorePackages, FilesThatDoNotReadChangeNothing)
{
    OpenSeeded();
    const DomainSnapshot before = core_->DomainState();
    const fs::path garbage = File("garbage.bin");
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the import reads it.
    std::ofstream(garbage) << "not an archive at all, just a few bytes of text";
    const fs::path layout = File("main.orvexlayout");
    ASSERT_TRUE(Succeeds(core_->ExportLayoutPackage(L"lay_main", layout)));

    CollectionRecord collection;
    // Each import must clear its output record on failure; the stale id would otherwise look like
    // the id of something imported.
    collection.id = L"col_stale";
    LayoutRecord imported;
    imported.id = L"lay_stale";
    const struct
    {
        const char* operation;
        // As before, the imports run while the table is filled. Several failures in a row must add
        // up to no change at all.
        CoreResult result;
    } cases[] = {
        {"missing archive", core_->ImportDomain(File("missing.orvexdomain"))},
        {"garbage archive", core_->ImportDomain(garbage)},
        {"missing collection", core_->ImportCollectionPackage(File("missing.orvexcollection"), collection)},
        // A layout package is no collection package: the kinds have magics of their own.
        {"layout as collection", core_->ImportCollectionPackage(layout, collection)},
        {"garbage layout", core_->ImportLayoutPackage(L"col_main", garbage, imported)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.operation);
        EXPECT_TRUE(c.result.Failed());
    }
    EXPECT_TRUE(collection.id.empty());
    EXPECT_TRUE(imported.id.empty());
    EXPECT_EQ(core_->DomainState(), before);
    EXPECT_EQ(UndoDepth(), 0);
}

TEST_F(CorePackages, APackageThatIsNotOneWholeCollectionChangesNothing)
{
    OpenSeeded();
    DomainSnapshot package;
    // Starts from a package that was really exported and takes one thing away or adds one, so each
    // case fails for its own reason.
    ASSERT_TRUE(Succeeds(DomainArchive::LoadCollectionPackage(CollectionPackage(), package)));
    DomainSnapshot twoCollections = package;
    // Doubles just the collection row and gives it an id of its own, so the fault is the number of
    // collections and not a repeated id.
    twoCollections.collections.push_back(package.collections.front());
    twoCollections.collections.back().id = L"col_twin";
    DomainSnapshot withoutScenes = package;
    withoutScenes.scenes.clear();
    DomainSnapshot withoutLayouts = package;
    withoutLayouts.layouts.clear();
    const struct
    {
        const char* name;
        // Only refers to the snapshots above, which live until the end of the test, so the large
        // records aren't copied into the table.
        const DomainSnapshot& package;
        CoreErrorCode code;
    } cases[] = {
        {"two collections", twoCollections, CoreErrorCode::InvalidData},
        {"no scene", withoutScenes, CoreErrorCode::InvalidState},
        {"no layout", withoutLayouts, CoreErrorCode::InvalidState},
    };
    const DomainSnapshot before = core_->DomainState();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const fs::path path = File("broken.orvexcollection");
        // Saving accepts the incomplete packages, so it is up to the import to check that a
        // package holds one whole collection.
        ASSERT_TRUE(Succeeds(DomainArchive::SaveCollectionPackage(c.package, path)));
        CollectionRecord imported;
        // A wrong number of collections is reported as invalid data, a collection lacking scenes
        // or layouts as an invalid state.
        EXPECT_EQ(core_->ImportCollectionPackage(path, imported).code, c.code);
        EXPECT_TRUE(imported.id.empty());
        EXPECT_EQ(core_->DomainState(), before);
        EXPECT_EQ(core_->Workspace().Snapshot(), before);
    }
    EXPECT_EQ(UndoDepth(), 0);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_collections;"), "1");
}

TEST_F(CorePackages, ExportsThatCannotBeBuiltWriteNoFile)
{
    OpenSeeded();
    // The core is open here, so what fails is the lookup of the id, and it must fail before the
    // target file is created.
    const struct
    {
        const char* operation;
        CoreResult result;
        CoreErrorCode code;
        std::wstring shown;
    } cases[] = {
        {"collection", core_->ExportCollectionPackage(L"col_none", File("none.orvexcollection")),
         CoreErrorCode::NotFound, Testing::Generic(CoreErrorCode::NotFound)},
        {"layout", core_->ExportLayoutPackage(L"lay_none", File("none.orvexlayout")), CoreErrorCode::NotFound,
         L"native.3612bc692fef0825"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.operation);
        EXPECT_TRUE(FailsWith(c.result, c.code, c.shown));
    }
    EXPECT_FALSE(fs::exists(File("none.orvexcollection")));
    EXPECT_FALSE(fs::exists(File("none.orvexlayout")));
}

TEST_F(CorePackages, ALayoutPackageJoinsAnInactiveCollectionWithoutChangingTheActiveOne)
{
    DomainSnapshot workspace = MinimalValidWorkspace();
    Testing::AddLeadingCollection(workspace);
    OpenSeeded(workspace);
    const fs::path layout = File("main.orvexlayout");
    ASSERT_TRUE(Succeeds(core_->ExportLayoutPackage(L"lay_main", layout)));

    LayoutRecord imported;
    // The target is the inactive collection. An import that activated its layout or its collection
    // would move the user away from what is on screen.
    ASSERT_TRUE(Succeeds(core_->ImportLayoutPackage(L"col_other", layout, imported)));
    EXPECT_EQ(imported.collection_id, L"col_other");
    EXPECT_FALSE(imported.is_active);
    // The package was made from lay_main, which still exists, so the copy needs an id of its own.
    EXPECT_NE(imported.id, L"lay_main");
    const DomainSnapshot state = core_->DomainState();
    EXPECT_EQ(ActiveCollectionId(state), L"col_main");
    EXPECT_EQ(core_->Settings().ActiveCollectionId(), L"col_main");
    // Collects the active layouts of all collections, so an extra active one in either collection
    // would show up.
    std::vector<std::wstring> activeLayouts;
    for (const LayoutRecord& row : state.layouts)
    {
        if (row.is_active)
        {
            activeLayouts.push_back(row.id);
        }
    }
    EXPECT_EQ(activeLayouts, std::vector<std::wstring>{L"lay_main"});
    const std::string id(imported.id.begin(), imported.id.end());
    // Joins both columns into one text, so a single value shows that the row belongs to col_other
    // and is stored as inactive.
    EXPECT_EQ(Value("SELECT collection_id || '|' || is_active FROM core_layouts WHERE id = '" + id + "';"),
              "col_other|0");

    // Without a target collection nothing is imported.
    LayoutRecord refused;
    refused.id = L"lay_stale";
    const DomainSnapshot before = core_->DomainState();
    // An empty target doesn't fall back to the active collection; it is refused with the same code
    // and text as an unknown one.
    EXPECT_TRUE(FailsWith(core_->ImportLayoutPackage(L"", layout, refused), CoreErrorCode::NotFound,
                          L"native.24cbc77f333a8d65"));
    EXPECT_TRUE(FailsWith(core_->ImportLayoutPackage(L"col_none", layout, refused), CoreErrorCode::NotFound,
                          L"native.24cbc77f333a8d65"));
    EXPECT_TRUE(refused.id.empty());
    EXPECT_EQ(core_->DomainState(), before);
}

TEST_F(CorePackages, ADomainImportReplacesTheModelAndItsUndoBringsTheOldModelBack)
{
    OpenSeeded();
    const fs::path archive = File("main.orvexdomain");
    // Taken before the changes below, so the archive knows neither the second collection nor the
    // new scene name.
    ASSERT_TRUE(Succeeds(core_->ExportDomain(archive)));
    const DomainSnapshot exported = core_->DomainState();

    CollectionRecord imported;
    ASSERT_TRUE(Succeeds(core_->ImportCollectionPackage(CollectionPackage(), imported)));
    ASSERT_TRUE(Succeeds(Rename(L"scn_main", L"Renamed")));
    const std::string importedId(imported.id.begin(), imported.id.end());
    // Written straight into the table, past the workspace model, so that the test can see what a
    // save does to rows the model doesn't carry. It hangs on the collection that the archive
    // lacks.
    Execute("INSERT INTO core_replay_settings (collection_id, key, kind, updated_utc) VALUES ('" + importedId +
            "', 'replay.input.a.sceneId', 4, '2026-01-01 00:00:00');");
    const DomainSnapshot before = core_->DomainState();

    ASSERT_TRUE(Succeeds(core_->ImportDomain(archive)));
    // The import replaces and doesn't merge: the collection added since the export is gone and the
    // scene has its old name again.
    EXPECT_EQ(core_->DomainState(), exported);
    EXPECT_EQ(core_->Settings().ActiveCollectionId(), L"col_main");
    EXPECT_EQ(Rows("SELECT id FROM core_collections;"), std::vector<std::string>{"col_main"});
    EXPECT_EQ(Value("SELECT name FROM core_scenes WHERE id = 'scn_main';"), "Scene");
    // The save removed what belonged to the collection the archive lacks.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_replay_settings WHERE collection_id = '" + importedId +
                    "' AND key = 'replay.input.a.sceneId';"),
              "0");

    // The whole replacement is one step, so a single undo brings back the second collection, the
    // active mark and the renamed scene together.
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_EQ(core_->DomainState(), before);
    EXPECT_EQ(core_->Settings().ActiveCollectionId(), imported.id);
    EXPECT_EQ(Value("SELECT name FROM core_scenes WHERE id = 'scn_main';"), "Renamed");
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_collections;"), "2");
    // Undo restores workspace rows only: the removed replay rows stay removed.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM core_replay_settings WHERE collection_id = '" + importedId +
                    "' AND key = 'replay.input.a.sceneId';"),
              "0");
    // The earlier steps of the history are still there.
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    // The history was import, rename, archive import. The first undo took back the archive, this
    // one takes back the rename, so the name goes from "Renamed" to "Scene".
    EXPECT_EQ(SceneName(core_->DomainState(), L"scn_main"), L"Scene");
}

TEST_F(CorePackages, ADomainImportOfTheSameWorkspaceKeepsTheActiveCollection)
{
    OpenSeeded();
    ASSERT_TRUE(Succeeds(Rename(L"scn_main", L"Kept")));
    const fs::path archive = File("same.orvexdomain");
    ASSERT_TRUE(Succeeds(core_->ExportDomain(archive)));
    ASSERT_TRUE(Succeeds(Rename(L"scn_main", L"Later")));
    ASSERT_TRUE(Succeeds(core_->ImportDomain(archive)));
    // The archive was written between the two renames, so the import must give "Kept" and drop
    // "Later".
    EXPECT_EQ(SceneName(core_->DomainState(), L"scn_main"), L"Kept");
    EXPECT_EQ(ActiveCollectionId(core_->DomainState()), L"col_main");
    EXPECT_EQ(Value("SELECT name FROM core_scenes WHERE id = 'scn_main';"), "Kept");
}

// ---- The motion template guard ----

class TemplateGuard : public CorePackages
{
protected:
    // The minimal workspace with one source carrying `settings`.
    static DomainSnapshot WithSource(std::vector<SourceSettingRecord> settings)
    {
        // Puts the settings on a source of the only collection, so the guard has exactly one place
        // where it could find a reference.
        DomainSnapshot workspace = MinimalValidWorkspace();
        SourceDefinitionRecord source;
        source.id = L"src_chat";
        source.collection_id = L"col_main";
        source.name = L"Chat";
        source.source_type_value = 26;
        source.provider_key = L"PlatformChat";
        source.settings = std::move(settings);
        workspace.source_definitions.push_back(source);
        return workspace;
    }
};

TEST_F(TemplateGuard, ATemplateASourceNamesIsNeitherChangedNorDeleted)
{
    // The file must exist, because two of the cases name the template by the path of its package
    // and not by its id.
    const fs::path package = File("lower-third.orvexmotion");
    std::ofstream(package) << "template";
    // Four settings that can tie a source to a template, two by id and two by path. The first
    // differs from "lower-third" in case and blanks, the last spells the path with an extra "."
    // step; both must still count as the same template.
    const struct
    {
        const char* reference;
        SourceSettingRecord setting;
    } cases[] = {
        {"templateId", {L"templateId", SettingValue::Text(L"  Lower-Third ")}},
        {"infoTemplate.id", {L"infoTemplate.id", SettingValue::Text(L"lower-third")}},
        {"templatePackagePath", {L"templatePackagePath", SettingValue::Text(Paths::ToWideText(package))}},
        {"infoTemplate.packagePath",
         {L"infoTemplate.packagePath", SettingValue::Text(Paths::ToWideText(root_.Path() / "." / package.filename()))}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reference);
        ASSERT_TRUE(Succeeds(core_->Close()));
        // SQLite may keep a write-ahead log and its index beside the database. All three go, or
        // the next round could open with remains of the previous source.
        for (const char* suffix : {"", "-wal", "-shm"})
        {
            // Removing a file that doesn't exist is no error here, so it doesn't matter which of
            // the three are present.
            fs::remove(DatabaseFile().string() + suffix);
        }
        OpenSeeded(WithSource({c.setting}));
        bool ran = false;
        EXPECT_TRUE(FailsWith(core_->MutateUnreferencedMotionTemplate(L"lower-third", package,
                                                                      [&]
                                                                      {
                                                                          ran = true;
                                                                          return CoreOk();
                                                                      }),
                              CoreErrorCode::InvalidState, kTemplateInUse));
        // The error alone isn't enough: the action would delete or change the template, so it must
        // not have been called.
        EXPECT_FALSE(ran);
    }
}

TEST_F(TemplateGuard, AnUnusedTemplateRunsTheActionAndHandsBackItsResult)
{
    // One setting names another template, and the other holds the right text under templateName,
    // which doesn't count as a reference.
    OpenSeeded(WithSource(
        {{L"templateId", SettingValue::Text(L"other")}, {L"templateName", SettingValue::Text(L"lower-third")}}));
    const std::size_t depth = static_cast<std::size_t>(UndoDepth());
    int runs = 0;
    const CoreResult result = core_->MutateUnreferencedMotionTemplate(
        L"lower-third", File("unused.orvexmotion"),
        [&]
        {
            ++runs;
            // The action runs with the session mutex held.
            bool taken = true;
            // The attempt needs a thread of its own. The calling thread already holds the mutex,
            // and trying again from there would be undefined for a plain mutex and would succeed
            // for a recursive one.
            std::thread(
                [&]
                {
                    taken = core_->SessionMutex().try_lock();
                    // Released again if it was taken, so that a failing test reports its failure
                    // and doesn't leave the mutex locked for the calls that follow.
                    if (taken)
                    {
                        core_->SessionMutex().unlock();
                    }
                })
                .join();
            EXPECT_FALSE(taken);
            // A failure the guard would not produce itself, so finding it in the result shows that
            // the action's answer is passed on unchanged.
            return CoreFailure(CoreErrorCode::DependencyUnavailable, L"The library is busy.");
        });
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(FailsWith(result, CoreErrorCode::DependencyUnavailable, L"The library is busy."));
    // The guard only reads the workspace; a step added here would give the user an undo that does
    // nothing.
    EXPECT_EQ(static_cast<std::size_t>(UndoDepth()), depth);
    // With no action to run, the guard answers as if the library were not available, even though
    // the core is open.
    EXPECT_TRUE(FailsWith(core_->MutateUnreferencedMotionTemplate(L"lower-third", {}, {}), CoreErrorCode::NotOpen,
                          L"Template library is unavailable."));
}

TEST_F(TemplateGuard, ADynamicMediaTemplateKeepsItsTemplate)
{
    // The source has no settings, so the assignment added below is the only thing that can hold
    // the template.
    DomainSnapshot workspace = WithSource({});
    workspace.source_definitions.back().source_type_value = static_cast<std::uint32_t>(SourceType::DynamicMedia);
    workspace.source_definitions.back().provider_key = L"DynamicMedia";
    OpenSeeded(workspace);
    DynamicMediaTemplateRecord assignment;
    // Stored in upper case and asked for below in lower case with a leading blank, so this kind of
    // reference must be matched as loosely as the settings are.
    ASSERT_TRUE(Succeeds(core_->AddDynamicMediaTemplate(L"src_chat", L"LOWER-THIRD", L"Names", assignment)));
    bool ran = false;
    EXPECT_TRUE(FailsWith(core_->MutateUnreferencedMotionTemplate(L" lower-third", {},
                                                                  [&]
                                                                  {
                                                                      ran = true;
                                                                      return CoreOk();
                                                                  }),
                          CoreErrorCode::InvalidState, kTemplateInUse));
    EXPECT_FALSE(ran);
    // Removing the assignment frees the template at once, and the same request that was refused
    // before now runs its action.
    ASSERT_TRUE(Succeeds(core_->DeleteDynamicMediaTemplate(assignment.id)));
    EXPECT_TRUE(Succeeds(core_->MutateUnreferencedMotionTemplate(L"lower-third", {},
                                                                 [&]
                                                                 {
                                                                     ran = true;
                                                                     return CoreOk();
                                                                 })));
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace Orvex::Native::Core
