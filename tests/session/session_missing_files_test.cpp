// The session's side of the missing files: deletion requests checked against a fresh
// listing, the anchor limit of a folder search, the ninth folder level in a search with
// a progress block, and template references while no motion session runs.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/MissingSourceFileRecords.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;

namespace
{

// Sends listing, deletion, folder search and replacement calls to an ApplicationSession and checks
// the result code, the message, the counts written back and the committed state changes. The
// fixture builds a core-only session on a temporary folder and shares it, the change counter and
// the collection id with its tests. Its listing helper asks the session anew on each call, so a
// test sees the effect of the step before it. The last test does without the fixture and uses a
// session with no areas.
const std::wstring kDeleteRequest = L"Select up to 4,096 missing items to delete.";
const std::wstring kChanged =
    L"The selected items have changed or are no longer missing. Close and reopen Missing Files before deleting.";

Core::SourceSettingRecord Text(const wchar_t* key, std::wstring text)
{
    Core::SourceSettingRecord setting;
    setting.key = key;
    setting.value.kind = Core::SettingValueKind::Text;
    setting.value.textValue = std::move(text);
    return setting;
}

// The motion rows are left out, so a session built from these tables has no motion session; the
// template test below depends on that.
ApplicationSessionTables CoreRowsOnly()
{
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    return tables;
}

// A session with only its core area (no motion session) and one collection whose image
// source "Logo" names a file that does not exist.
class MissingFilesSession : public testing::Test
{
protected:
    // The environment is set before the session is built, so folders looked up through these
    // variables lie inside the temporary folder. Checks here are EXPECT, because a gtest ASSERT
    // returns from its function and cannot be used in a constructor.
    MissingFilesSession()
    {
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        session_ =
            std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)}, CoreRowsOnly());
        EXPECT_TRUE(CountCommittedStateChanges(*session_, stateChanges_));
        EXPECT_TRUE(CreateStudioCollection(*session_).Succeeded());
        session_->ReadActiveWorkspaceIds(collectionId_, nullptr);
        // The path is only composed. Neither "media" nor the file is created, which is what makes
        // the source missing.
        missingPath_ = folder_.Path() / "media" / "logo.png";
        AddSource(L"Image", L"Logo", {Text(L"filePath", missingPath_.wstring())});
        // The counter was attached before the collection was created, so it is zeroed here to let
        // tests compare against plain numbers.
        stateChanges_ = 0;
    }

    void AddSource(const wchar_t* type, const wchar_t* name, const std::vector<Core::SourceSettingRecord>& settings)
    {
        Core::SourceDefinitionRecord source;
        EXPECT_TRUE(session_->CoreSession()->CreateSourceDefinition(type, name, settings, source).Succeeded()) << name;
    }

    // Each call fills a new vector, so the result holds nothing from an earlier listing.
    std::vector<Core::MissingSourceFileRecord> Missing()
    {
        std::vector<Core::MissingSourceFileRecord> entries;
        EXPECT_TRUE(session_->FindCoreMissingSourceFiles(entries).Succeeded());
        return entries;
    }

    Outcome Delete(const std::vector<Core::MissingSourceFileRecord>& entries, bool deleteAll,
                   const std::wstring& collectionId, std::uint64_t& deleted)
    {
        // Overwrites whatever the caller passed in. A 0 seen afterwards must therefore have been
        // written by the session, also when it refuses the request.
        deleted = 99;
        return Take(session_->DeleteCoreMissingSourceFiles(entries, deleted, deleteAll, collectionId));
    }

    // Members are destroyed in reverse order, so the session goes before the environment and the
    // folder that it was built on.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    // Declared before session_ so that the counter outlives the session that reports to it.
    std::atomic<int> stateChanges_{0};
    std::unique_ptr<ApplicationSession> session_;
    std::wstring collectionId_;
    std::filesystem::path missingPath_;
};

TEST_F(MissingFilesSession, ADeletionRequestIsCheckedAgainstAFreshListingBeforeAnythingIsDeleted)
{
    const std::vector<Core::MissingSourceFileRecord> listed = Missing();
    ASSERT_EQ(listed.size(), 1u);
    const Core::MissingSourceFileRecord entry = listed.front();
    // Same source as the listed entry but another path, so only the path comparison can refuse it.
    Core::MissingSourceFileRecord otherPath = entry;
    otherPath.path = folder_.Path() / "elsewhere.png";
    Core::MissingSourceFileRecord unknown = entry;
    unknown.source_id = L"no-such-source";

    struct Case
    {
        const char* name;
        std::vector<Core::MissingSourceFileRecord> entries;
        bool deleteAll;
        std::wstring collectionId;
        // Points at one of the two constants above, which outlive the table.
        const std::wstring* message;
    };
    // Two kinds of refusal. A request of the wrong shape (entries together with "all", none at
    // all, or 4,097, one over the limit) gets the selection message; a well-formed request that
    // does not fit the present listing gets the changed message.
    const std::vector<Case> cases = {
        {"all with entries", {entry}, true, collectionId_, &kDeleteRequest},
        {"all of another collection", {}, true, L"another-collection", &kChanged},
        {"all without a collection", {}, true, L"", &kChanged},
        {"none selected", {}, false, L"", &kDeleteRequest},
        {"4,097 selected", std::vector<Core::MissingSourceFileRecord>(4097, entry), false, L"", &kDeleteRequest},
        // 4,096 pass the count and are then judged one by one: the repeat is stale.
        {"4,096 selected", std::vector<Core::MissingSourceFileRecord>(4096, entry), false, L"", &kChanged},
        {"the same entry twice", {entry, entry}, false, L"", &kChanged},
        {"an entry with another path now", {otherPath}, false, L"", &kChanged},
        {"an entry that is not missing", {unknown}, false, L"", &kChanged},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        std::uint64_t deleted = 0;
        const Outcome outcome = Delete(test.entries, test.deleteAll, test.collectionId, deleted);
        // The code is the same for all cases, so only the message tells the two kinds apart.
        EXPECT_EQ(outcome.code, static_cast<std::uint32_t>(RuntimeCode::InvalidArgument));
        EXPECT_EQ(outcome.message, *test.message);
        EXPECT_EQ(deleted, 0u);
    }
    // After nine refusals the entry is still listed and nothing was committed, so no request was
    // carried out in part.
    EXPECT_EQ(Missing().size(), 1u);
    EXPECT_EQ(stateChanges_.load(), 0);

    std::uint64_t deleted = 0;
    // The entry that was refused when repeated is accepted alone, so the repeat was the reason and
    // not the entry.
    const Outcome removed = Delete({entry}, false, L"", deleted);
    ASSERT_EQ(removed.code, 0u) << std::string(removed.message.begin(), removed.message.end());
    EXPECT_EQ(deleted, 1u);
    EXPECT_TRUE(Missing().empty());
    EXPECT_EQ(stateChanges_.load(), 1);

    // Nothing left to delete: success without a change.
    EXPECT_EQ(Delete({}, true, collectionId_, deleted).code, 0u);
    EXPECT_EQ(deleted, 0u);
    EXPECT_EQ(stateChanges_.load(), 1);
}

TEST_F(MissingFilesSession, DeletingAllRemovesEveryMissingReferenceOfTheActiveCollection)
{
    AddSource(L"Image", L"Poster", {Text(L"filePath", (folder_.Path() / "poster.png").wstring())});
    ASSERT_EQ(Missing().size(), 2u);
    // Starts the count afresh, so the 1 expected below belongs to the deletion.
    stateChanges_ = 0;
    std::uint64_t deleted = 0;
    const Outcome outcome = Delete({}, true, collectionId_, deleted);
    ASSERT_EQ(outcome.code, 0u) << std::string(outcome.message.begin(), outcome.message.end());
    // Two references go in one request, and the count of 1 below requires them to be one committed
    // change rather than one each.
    EXPECT_EQ(deleted, 2u);
    EXPECT_TRUE(Missing().empty());
    EXPECT_EQ(stateChanges_.load(), 1);
}

TEST_F(MissingFilesSession, AnchorsAreCountedBeforeTheDiskIsTouched)
{
    Core::MissingSourceFileReplacementRecord anchor;
    // The id comes from a real listing, so the anchor names a source that is missing.
    anchor.source_id = Missing().front().source_id;
    anchor.path_key = L"filePath";
    anchor.replacement_path = folder_.Path() / "moved" / "logo.png";
    const std::filesystem::path absent = folder_.Path() / "no such folder";
    std::vector<Core::MissingSourceFileMatchRecord> matches;

    // 64 anchors are taken and the folder is then found missing; 65 fail first.
    const Outcome sixtyFour = Take(session_->MatchCoreMissingSourceFilesInDirectory(
        absent, matches, nullptr, std::vector<Core::MissingSourceFileReplacementRecord>(64, anchor)));
    // NotFound for 64 and InvalidArgument for 65 on the same absent folder show the order: were
    // the folder looked up first, both would be NotFound.
    EXPECT_EQ(sixtyFour.code, static_cast<std::uint32_t>(RuntimeCode::NotFound));
    const Outcome sixtyFive = Take(session_->MatchCoreMissingSourceFilesInDirectory(
        absent, matches, nullptr, std::vector<Core::MissingSourceFileReplacementRecord>(65, anchor)));
    EXPECT_EQ(sixtyFive.code, static_cast<std::uint32_t>(RuntimeCode::InvalidArgument));
    EXPECT_EQ(sixtyFive.message, L"Select fewer replacement files before searching.");
    EXPECT_TRUE(matches.empty());
}

TEST_F(MissingFilesSession, ASearchWithAProgressBlockReportsTheCutOffLevelAndSucceeds)
{
    std::filesystem::path nine = folder_.Path() / "deep";
    for (int level = 1; level <= 9; ++level)
    {
        nine /= "l" + std::to_string(level);
    }
    std::filesystem::create_directories(nine);
    // The file has the name of the missing one, so it would be a candidate if the search got down
    // to it. The temporary stream closes at the end of the statement, before the search starts.
    std::ofstream(nine / "logo.png") << "png";
    Core::MissingSourceFileScanProgress progress;
    std::vector<Core::MissingSourceFileMatchRecord> matches;
    const Outcome outcome =
        Take(session_->MatchCoreMissingSourceFilesInDirectory(folder_.Path() / "deep", matches, &progress, {}));
    EXPECT_EQ(outcome.code, 0u);
    EXPECT_TRUE(matches.empty());
    // The call still returns code 0, so this flag is what tells a caller that an empty result may
    // not be the whole answer.
    EXPECT_TRUE(progress.incomplete.load());
    // Shows that the walk did read entries, so the empty result does not come from a search that
    // never began.
    EXPECT_GT(progress.entries_scanned.load(), 0u);
}

TEST_F(MissingFilesSession, TemplateReferencesNeedTheMotionSession)
{
    AddSource(L"MotionTemplate", L"Lower third", {Text(L"templateId", L"template-1")});
    std::vector<Core::MissingSourceFileRecord> entries;
    const Outcome listed = Take(session_->FindCoreMissingSourceFiles(entries));
    EXPECT_EQ(listed.code, static_cast<std::uint32_t>(RuntimeCode::Failed));
    EXPECT_EQ(listed.message, L"Templates are unavailable. Try again when the application is ready.");
    // The missing "Logo" image is not listed either: one template reference that cannot be checked
    // fails the whole listing.
    EXPECT_TRUE(entries.empty());

    Core::MissingSourceFileReplacementRecord choice;
    // No source has this id, yet the answer expected below is about templates and not about the
    // source.
    choice.source_id = L"any";
    choice.path_key = L"templateId";
    choice.template_id = L"template-2";
    std::uint64_t updated = 99;
    const Outcome applied = Take(session_->ApplyCoreMissingSourceFileReplacements({choice}, updated));
    // The same lack of a motion session is InvalidArgument here but Failed in the listing above.
    EXPECT_EQ(applied.code, static_cast<std::uint32_t>(RuntimeCode::InvalidArgument));
    EXPECT_EQ(applied.message, L"Templates are unavailable. Please try again.");
    EXPECT_EQ(updated, 0u);
    EXPECT_EQ(stateChanges_.load(), 0);
}

TEST(MissingFilesWithoutCore, EditsAreRefused)
{
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    // No arguments and empty tables, so the session has no core area to ask.
    ApplicationSession session({}, ApplicationSessionTables{});
    std::uint64_t count = 99;
    // In the fixture, "all" for a collection that is not the active one reads as changed; without
    // a core the same shape of request gets the selection message.
    const Outcome deleted = Take(session.DeleteCoreMissingSourceFiles({}, count, true, L"c"));
    EXPECT_EQ(deleted.code, static_cast<std::uint32_t>(RuntimeCode::InvalidArgument));
    EXPECT_EQ(deleted.message, kDeleteRequest);
    EXPECT_EQ(count, 0u);
    count = 99;
    const Outcome applied = Take(session.ApplyCoreMissingSourceFileReplacements({}, count));
    EXPECT_EQ(applied.code, static_cast<std::uint32_t>(RuntimeCode::Failed));
    EXPECT_EQ(count, 0u);
}

} // namespace
