/*
 * Checks the catalog of finished recording files that a session keeps. BeginRecordingFile claims a
 * path and returns its key, or an empty path when it refuses; EndRecordingFile releases the key
 * and adds a row if the file passes the checks; RemoveOldestRecordingFile scans the rows of one
 * folder, profile and kind. The tests work on real files in a temporary folder and read the table
 * to see which rows were added or pruned.
 */
#include "runtime/core/persistence/PersistenceSession.h"
#include "tests/core/persistence_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Core;
using Orvex::Tests::TemporaryFolder;
using namespace Orvex::Tests::Persistence;
namespace fs = std::filesystem;
using Orvex::Platform::Foundation::ReadRecordingFileStamp;
using Orvex::Platform::Foundation::RecordingFileStamp;

class RecordingFileCatalogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(session.Open(folder.Path() / "s.db").Succeeded());
        // The folders must exist beforehand, since a path in a missing folder is refused.
        fs::create_directories(folder.Path() / "rec");
        fs::create_directories(folder.Path() / "other");
    }

    fs::path Write(const fs::path& path, const std::string& bytes)
    {
        // The stream is a temporary that closes at the end of this statement, so the bytes have
        // reached the file before a caller reads its stamp.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }

    // Begins, writes and completes one file; returns its key.
    fs::path Complete(const char* relative, const wchar_t* profile = L"prof", bool chunked = false,
                      const std::string& bytes = "data")
    {
        const fs::path key = catalog().BeginRecordingFile(folder.Path() / relative);
        EXPECT_FALSE(key.empty()) << relative;
        Write(key, bytes);
        // Read after the last write: the stamp describes the finished file, and the catalog leaves
        // out a file that has been replaced since it was taken.
        RecordingFileStamp stamp;
        EXPECT_TRUE(ReadRecordingFileStamp(key, stamp));
        catalog().EndRecordingFile(key, profile, chunked, &stamp);
        return key;
    }

    RecordingFileCatalog& catalog() { return session; }
    // Cuts the folder and its separator off the path. SQLite counts characters from 1, so for a
    // folder of 6 characters the name starts at 8. Sorting by id lists the rows in order of
    // completion.
    std::vector<std::string> Rows()
    {
        return QueryRows(session.Connection(),
                         "SELECT profile_id, chunked, substr(path, length(folder) + 2) FROM "
                         "core_completed_recording_files ORDER BY id;");
    }

    TemporaryFolder folder;
    PersistenceSession session;
};

TEST_F(RecordingFileCatalogTest, AFileIsActiveOnceUntilItEnds)
{
    // The file does not exist yet. The key is the resolved folder plus the name, so the extra "."
    // vanishes and the plain spelling below meets the same claim and is refused.
    const fs::path key = catalog().BeginRecordingFile(folder.Path() / "rec" / "." / "a.mp4");
    EXPECT_EQ(key, fs::canonical(folder.Path() / "rec") / "a.mp4");
    EXPECT_TRUE(catalog().BeginRecordingFile(folder.Path() / "rec" / "a.mp4").empty());
    // Ending without a stamp catalogues nothing but still releases the path, so it can be begun
    // again.
    catalog().EndRecordingFile(key, L"", false, nullptr);
    EXPECT_EQ(catalog().BeginRecordingFile(folder.Path() / "rec" / "a.mp4"), key);

    EXPECT_TRUE(catalog().BeginRecordingFile(folder.Path() / "missing" / "a.mp4").empty());
    // Appending an empty name leaves a path that ends in a separator and has no file name.
    EXPECT_TRUE(catalog().BeginRecordingFile(folder.Path() / "rec" / "").empty());
}

TEST_F(RecordingFileCatalogTest, OnlyACompleteUnchangedNonEmptyFileIsCatalogued)
{
    RecordingFileStamp stamp;
    // No stamp, no profile.
    fs::path key = catalog().BeginRecordingFile(Write(folder.Path() / "rec" / "n.mp4", "x"));
    catalog().EndRecordingFile(key, L"prof", false, nullptr);
    key = catalog().BeginRecordingFile(folder.Path() / "rec" / "n.mp4");
    ASSERT_TRUE(ReadRecordingFileStamp(key, stamp));
    catalog().EndRecordingFile(key, L"", false, &stamp);
    // Not begun.
    catalog().EndRecordingFile(key, L"prof", false, &stamp);
    // Empty file.
    key = catalog().BeginRecordingFile(Write(folder.Path() / "rec" / "e.mp4", ""));
    ASSERT_TRUE(ReadRecordingFileStamp(key, stamp));
    catalog().EndRecordingFile(key, L"prof", false, &stamp);
    // Replaced by another file of the same name before the end.
    key = catalog().BeginRecordingFile(Write(folder.Path() / "rec" / "r.mp4", "first"));
    ASSERT_TRUE(ReadRecordingFileStamp(key, stamp));
    Write(folder.Path() / "rec" / "r.tmp", "second");
    // The rename puts a different file under the claimed name, so the stamp no longer belongs to
    // what is there.
    fs::rename(folder.Path() / "rec" / "r.tmp", key);
    catalog().EndRecordingFile(key, L"prof", false, &stamp);
    // Five attempts, five different reasons for leaving the file out, and no row.
    EXPECT_TRUE(Rows().empty());

    Complete("rec/a.mp4");
    Complete("rec/b.mp4", L"prof", true);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"prof|0|a.mp4", "prof|1|b.mp4"}));
    // Completing a path again makes it the newest.
    Complete("rec/a.mp4");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"prof|1|b.mp4", "prof|0|a.mp4"}));
}

TEST_F(RecordingFileCatalogTest, AScanPrunesStaleRowsOfItsScopeAndKeepsFilesItCannotRemove)
{
    const fs::path gone = Complete("rec/1-gone.mp4");
    const fs::path changed = Complete("rec/2-changed.mp4");
    Complete("rec/3-kept.mp4");
    const fs::path activeStale = Complete("rec/4-active.mp4");
    const fs::path current = Complete("rec/5-current.mp4");
    const fs::path otherProfile = Complete("rec/6-profile.mp4", L"p2");
    const fs::path otherKind = Complete("rec/7-kind.mp4", L"prof", true);
    const fs::path otherFolder = Complete("other/8-folder.mp4");
    // These files disappear, 2-changed gets new content, and only 3-kept stays as it was
    // catalogued.
    for (const fs::path& path : {gone, activeStale, current, otherProfile, otherKind, otherFolder})
    {
        fs::remove(path);
    }
    Write(changed, "changed since");
    ASSERT_FALSE(catalog().BeginRecordingFile(activeStale).empty());

    // This platform never removes a recording file, so the scan only prunes.
    EXPECT_FALSE(catalog().RemoveOldestRecordingFile(current, L"prof", false));
    // Of eight rows, 1-gone and 2-changed are pruned. 4-active stays because it has been begun
    // again, and 5-current because it is the path passed to the scan. The last three differ in
    // profile, kind or folder, so the scan leaves them although their files are gone.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"prof|0|3-kept.mp4", "prof|0|4-active.mp4", "prof|0|5-current.mp4",
                                                "p2|0|6-profile.mp4", "prof|1|7-kind.mp4", "prof|0|8-folder.mp4"}));
    EXPECT_TRUE(fs::exists(folder.Path() / "rec" / "3-kept.mp4"));

    // A missing folder or an empty profile ends the call without pruning, so the six rows remain.
    EXPECT_FALSE(catalog().RemoveOldestRecordingFile(folder.Path() / "missing" / "x.mp4", L"prof", false));
    EXPECT_FALSE(catalog().RemoveOldestRecordingFile(current, L"", false));
    EXPECT_EQ(Rows().size(), 6u);
}

} // namespace
