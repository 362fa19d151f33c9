/*
 * Checks the path rules of replay storage and the handling of a session folder before and after a
 * recording starts. Naming, containment and extension rules are compared on made-up paths, while
 * preparing and restoring work on real files in a temporary folder. Preparing decides whether a
 * folder may be recorded into, and restoring clears what a failed start left there. Both treat the
 * catalog and its side files as belonging to the folder, unless restoring is told to remove the
 * folder as well.
 */
#include "runtime/replay/ReplayFolders.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace Orvex::Native::Replay
{
namespace
{

// The stream is a temporary, so the file is written and closed before the next statement looks at
// the folder. The parent folder must exist, since a failed open raises nothing.
void Touch(const std::filesystem::path& path)
{
    std::ofstream(path) << "x";
}

TEST(ReplayFolders, NormalizingDropsTrailingSeparatorsAndSteps)
{
    EXPECT_EQ(NormalizeReplayDirectoryPath("/rec/s1/"), "/rec/s1");
    EXPECT_EQ(NormalizeReplayDirectoryPath("/rec/s1"), "/rec/s1");
    EXPECT_EQ(NormalizeReplayDirectoryPath("/rec/x/../s1//"), "/rec/s1");
    // The root is nothing but a separator and has to survive the trimming; dropping it would turn
    // it into the empty path.
    EXPECT_EQ(NormalizeReplayDirectoryPath("/"), "/");
    EXPECT_EQ(NormalizeReplayDirectoryPath(""), "");
}

TEST(ReplayFolders, AnInputsStorageFolderIsNamedAfterTheSession)
{
    EXPECT_EQ(ReplayInputStorageDirectory("/rec/s1", "/mnt/x", 3),
              "/mnt/x/Orvex Replay/Session-105543531999cd71/Input3");
    EXPECT_EQ(ReplayInputStorageDirectory("/rec/s1/", "/mnt/x/", 3),
              "/mnt/x/Orvex Replay/Session-105543531999cd71/Input3");
    // Without a storage folder of its own an input records into the session folder itself,
    // whatever its slot, and no subfolder is added.
    EXPECT_EQ(ReplayInputStorageDirectory("/rec/s1/", "", 3), "/rec/s1");
    EXPECT_EQ(ReplayInputStorageDirectory("/rec/s1", "", 9), "/rec/s1");
    // Two sessions that share a disk get different folders, so their recordings cannot mix.
    EXPECT_NE(ReplayInputStorageDirectory("/rec/s2", "/mnt/x", 3), ReplayInputStorageDirectory("/rec/s1", "/mnt/x", 3));
}

TEST(ReplayFolders, WithinComparesWholeComponentsExactly)
{
    struct Case
    {
        std::filesystem::path candidate;
        std::filesystem::path folder;
        bool within;
    };
    // A folder counts as within itself. Comparing text prefixes would wrongly accept /rec/s10 for
    // /rec/s1, and comparing before the steps are resolved would accept /rec/s1/../s2. An empty
    // path on either side is never within.
    const Case cases[] = {
        {"/rec/s1", "/rec/s1", true},
        {"/rec/s1/a/b.avi", "/rec/s1/", true},
        {"/rec/s10/b.avi", "/rec/s1", false},
        {"/rec/S1/b.avi", "/rec/s1", false},
        {"/rec", "/rec/s1", false},
        {"/rec/s1/../s2/b.avi", "/rec/s1", false},
        {"", "/rec", false},
        {"/rec", "", false},
    };
    for (const Case& entry : cases)
    {
        EXPECT_EQ(IsReplayPathWithin(entry.candidate, entry.folder), entry.within)
            << entry.candidate << " in " << entry.folder;
    }
}

TEST(ReplayFolders, ARecordingFolderMayHoldOnlyCatalogFiles)
{
    const Tests::TemporaryFolder root;
    const std::filesystem::path folder = root.Path() / "session";
    // The first flag allows creating the folder and the second demands that it be empty. Without
    // the first, a missing folder is refused.
    EXPECT_EQ(PrepareReplayRecordingFolder(folder, false, true).message,
              L"Select an existing empty folder for Darara Didir recording.");
    ASSERT_TRUE(PrepareReplayRecordingFolder(folder, true, true).Succeeded());
    EXPECT_TRUE(std::filesystem::is_directory(folder));

    Touch(folder / "session.oxrbcatalog");
    Touch(folder / "session.oxrbcatalog-wal");
    EXPECT_TRUE(PrepareReplayRecordingFolder(folder, false, true).Succeeded());
    // Hidden files count as content too, so a folder that looks empty in a file browser can be
    // refused. The last call shows that the same folder passes when emptiness is not demanded.
    Touch(folder / ".hidden");
    const ReplayResult hidden = PrepareReplayRecordingFolder(folder, false, true);
    EXPECT_EQ(hidden.message, L"Select a completely empty folder for Darara Didir recording.");
    EXPECT_EQ(hidden.code, ReplayErrorCode::InvalidArgument);
    EXPECT_TRUE(PrepareReplayRecordingFolder(folder, false, false).Succeeded());

    const std::filesystem::path file = root.Path() / "file";
    Touch(file);
    // A plain file in the folder's place is refused whether or not creation is allowed.
    for (const bool create : {false, true})
    {
        EXPECT_EQ(PrepareReplayRecordingFolder(file, create, false).message,
                  L"Select an empty folder for Darara Didir recording.");
    }
    EXPECT_EQ(PrepareReplayRecordingFolder({}, true, true).message_key, L"native.39f6dfed88b573a6");
}

TEST(ReplayFolders, RestoringAfterAFailedStartKeepsOnlyTheCatalog)
{
    const Tests::TemporaryFolder root;
    const std::filesystem::path folder = root.Path() / "session";
    std::filesystem::create_directories(folder / "input_01");
    Touch(folder / "input_01" / "stream-1.mp4");
    Touch(folder / "session.oxrbmanifest");
    Touch(folder / "session.oxrbcatalog");
    Touch(folder / "session.oxrbcatalog-shm");
    // With false the folder stays, and everything but the catalog goes, including subfolders with
    // media in them.
    ASSERT_TRUE(RestoreReplayRecordingFolderAfterFailedStart(folder, false).Succeeded());
    EXPECT_FALSE(std::filesystem::exists(folder / "input_01"));
    EXPECT_FALSE(std::filesystem::exists(folder / "session.oxrbmanifest"));
    EXPECT_TRUE(std::filesystem::exists(folder / "session.oxrbcatalog"));
    EXPECT_TRUE(std::filesystem::exists(folder / "session.oxrbcatalog-shm"));

    ASSERT_TRUE(RestoreReplayRecordingFolderAfterFailedStart(folder, true).Succeeded());
    EXPECT_FALSE(std::filesystem::exists(folder));
    // A folder that is already gone, or no folder at all, counts as success, so the clean-up can
    // be repeated.
    EXPECT_TRUE(RestoreReplayRecordingFolderAfterFailedStart(folder, false).Succeeded());
    EXPECT_TRUE(RestoreReplayRecordingFolderAfterFailedStart({}, false).Succeeded());
}

TEST(ReplayFolders, ExportExtensionsFollowTheContainer)
{
    // Format names match in any case shown here, several names share one extension, and a leading
    // dot is not doubled. The existing .tmp is replaced, not extended.
    const std::pair<std::wstring, std::string> cases[] = {
        {L"", "/out/a.mkv"},     {L"Matroska", "/out/a.mkv"}, {L"mpegts", "/out/a.ts"},    {L"M2TS", "/out/a.ts"},
        {L"mpeg", "/out/a.mpg"}, {L"mpegps", "/out/a.mpg"},   {L"rawvideo", "/out/a.raw"}, {L"raw-video", "/out/a.raw"},
        {L"yuv", "/out/a.raw"},  {L"mp4", "/out/a.mp4"},      {L".mov", "/out/a.mov"},
    };
    for (const auto& [format, expected] : cases)
    {
        EXPECT_EQ(ApplyReplayExportFormatExtension("/out/a.tmp", format), expected);
    }
}

} // namespace
} // namespace Orvex::Native::Replay
