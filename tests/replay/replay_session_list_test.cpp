/*
 * Checks the id given to a saved replay session and the list built from catalog rows. The listing
 * tests write real session folders with a manifest and one segment, set their file times to known
 * ages, and pass the matching rows to ListReplaySessionEntries. Each entry carries what the
 * manifest says, whether the session can be used and why not, and the time range of its files. The
 * order of the entries depends on those times, so the helper must set them after its last write.
 */
#include "runtime/replay/ReplaySessionList.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

namespace Orvex::Native::Replay
{
namespace
{

using Core::PersistedReplayCatalogSessionRow;

TEST(ReplaySavedSessionId, IsTheHashOfCollectionSessionAndBuffer)
{
    // Pins the exact value for one input. Ids are compared with ones computed earlier, so a change
    // in how the parts are hashed would make known ids stop matching.
    EXPECT_EQ(ReplaySavedSessionId(L"c", {L"k", L"b"}),
              L"848ace41f9b6bca6cbcd9efa74b6e805da25ebe2d5f44ce6b74af2dc33b654bb");
    EXPECT_NE(ReplaySavedSessionId(L"c", {L"k", L"b"}), ReplaySavedSessionId(L"ck", {L"", L"b"}));
    // Both sides run together as "ckbx", so the hash must also depend on where one part ends and
    // the next begins.
    EXPECT_NE(ReplaySavedSessionId(L"c", {L"kb", L"x"}), ReplaySavedSessionId(L"c", {L"k", L"bx"}));
    // A row without a session key or a buffer id names no session and gets an empty id instead of
    // a hash.
    EXPECT_EQ(ReplaySavedSessionId(L"c", {L"", L"b"}), L"");
    EXPECT_EQ(ReplaySavedSessionId(L"c", {L"k", L""}), L"");
    // A lone surrogate is not valid Unicode text, so no id is made from it.
    EXPECT_EQ(ReplaySavedSessionId(std::wstring(1, static_cast<wchar_t>(0xD800)), {L"k", L"b"}), L"");
}

class ReplaySessionListing : public ::testing::Test
{
protected:
    // A session folder whose manifest names `sessionName` and one segment of `bytes`
    // bytes written `secondsAgo` before a fixed time.
    std::filesystem::path Session(const std::string& name, const std::wstring& sessionName, std::size_t bytes,
                                  int secondsAgo)
    {
        const std::filesystem::path session = folder_.Path() / name;
        const std::filesystem::path segment = session / "input_01" / "stream-1.avi";
        std::filesystem::create_directories(segment.parent_path());
        {
            std::ofstream file(segment, std::ios::binary);
            // With `bytes` 0 this leaves an existing but empty file, which is how the tests make a
            // session with unusable media.
            file << std::string(bytes, 'x');
        }
        ReplayBufferManifest manifest;
        manifest.sessionFolder = session;
        manifest.sessionName = sessionName;
        manifest.recordingFeed.kind = 3;
        manifest.recordingFeed.sceneId = L"scene-1";
        manifest.width = 1280;
        manifest.height = 720;
        manifest.fpsNumerator = 30;
        manifest.fpsDenominator = 1;
        manifest.maxBytes = 1ull << 30;
        manifest.mediaFileDurationSeconds = 2;
        manifest.state = 5;
        manifest.settings.collectionText = L"collection-1";
        manifest.settings.recordingFolder = session;
        manifest.settings.inputs = {ReplaySessionInputSetting{1, L"scene-a", L"", {}}};
        ReplayBufferSegmentSnapshot own;
        own.path = segment;
        // Matches the real file size, zero included, so the manifest and the disk agree.
        own.sizeBytes = bytes;
        own.startTime = 0;
        own.endTime = 1'000'000'000;
        own.videoFrames = 30;
        own.inputSlots = {1};
        manifest.segments = {own};
        EXPECT_TRUE(WriteReplayBufferManifest(manifest).Succeeded());
        // Times are set only now, since writing the files and the manifest stamps them with the
        // current time.
        const auto written = kNow - std::chrono::seconds(secondsAgo);
        std::filesystem::last_write_time(segment, written);
        // The manifest is 30 s older than the segment, so the two ends of a session's time range
        // differ: a segment 10 s old goes with a manifest 40 s old.
        std::filesystem::last_write_time(session / "session.oxrbmanifest", written - std::chrono::seconds(30));
        return session;
    }

    // Goes through the same clock conversion as the file times, giving the Unix milliseconds that
    // an entry should report for that age.
    static std::int64_t UnixMs(int secondsAgo)
    {
        const auto system = std::chrono::file_clock::to_sys(kNow - std::chrono::seconds(secondsAgo));
        return std::chrono::duration_cast<std::chrono::milliseconds>(system.time_since_epoch()).count();
    }

    // A fixed day instead of the real clock, so ages and expected values are the same on each run.
    static inline const std::filesystem::file_time_type kNow = std::chrono::file_clock::from_sys(
        std::chrono::sys_seconds{std::chrono::sys_days{std::chrono::year{2026} / 6 / 1}});
    Tests::TemporaryFolder folder_;
};

TEST_F(ReplaySessionListing, BrokenSessionsAreListedUnavailableWithTheirReason)
{
    const std::filesystem::path good = Session("good", L"buffer-1", 64, 10);
    const std::filesystem::path unmatched = Session("unmatched", L"buffer-2", 64, 20);
    const std::filesystem::path empty = Session("empty", L"buffer-3", 0, 30);
    const std::filesystem::path missing = folder_.Path() / "missing";
    // Listed in the reverse of the expected order, so the result cannot be right by merely keeping
    // the order of the rows.
    const std::vector<PersistedReplayCatalogSessionRow> rows = {
        {missing.wstring(), L"buffer-4"},
        {empty.wstring(), L"buffer-3"},
        {unmatched.wstring(), L"other-buffer"},
        {good.wstring(), L"buffer-1"},
    };
    // "elsewhere" is none of the sessions, so no entry is moved to the front as the current one
    // and the times alone decide.
    const std::vector<ReplaySessionListEntry> entries =
        ListReplaySessionEntries(rows, folder_.Path() / "elsewhere", L"collection-1", true);
    ASSERT_EQ(entries.size(), 4u);

    // Newest media first; a session that cannot be read has no time and comes last.
    EXPECT_EQ(entries[0].manifest.sessionFolder, good);
    EXPECT_TRUE(entries[0].available);
    EXPECT_EQ(entries[0].latestModifiedMs, UnixMs(10));
    // The older end comes from the manifest: 10 s for the segment plus the 30 s the helper adds.
    EXPECT_EQ(entries[0].earliestModifiedMs, UnixMs(40));
    EXPECT_EQ(entries[0].savedSessionId, ReplaySavedSessionId(L"collection-1", rows[3]));
    EXPECT_EQ(entries[0].savedSessionId.size(), 64u);

    EXPECT_EQ(entries[1].manifest.sessionFolder, unmatched);
    EXPECT_FALSE(entries[1].available);
    EXPECT_EQ(entries[1].result.code, ReplayErrorCode::InvalidState);
    // The row says other-buffer while the manifest says buffer-2. The files are readable, so the
    // entry keeps its time and sorts second, but it is not available and gets no id.
    EXPECT_EQ(entries[1].result.message, L"Replay session data does not match its catalog.");
    EXPECT_TRUE(entries[1].savedSessionId.empty());

    // A zero-byte segment stops the check before its time counts.
    EXPECT_EQ(entries[2].manifest.sessionFolder, empty);
    EXPECT_FALSE(entries[2].available);
    EXPECT_EQ(entries[2].result.code, ReplayErrorCode::StorageFailure);
    EXPECT_EQ(entries[2].result.message, L"Replay session media is unavailable.");
    // Only the manifest's time is left: 30 s for the segment plus 30 s gives 60 s.
    EXPECT_EQ(entries[2].latestModifiedMs, UnixMs(60));

    EXPECT_EQ(entries[3].manifest.sessionFolder, missing);
    // The path where the manifest would be is filled in even though the folder does not exist, so
    // the entry still says which session it stands for.
    EXPECT_EQ(entries[3].manifest.manifestPath, missing / "session.oxrbmanifest");
    EXPECT_FALSE(entries[3].available);
    EXPECT_TRUE(entries[3].result.Failed());
    EXPECT_EQ(entries[3].latestModifiedMs, 0);
}

TEST_F(ReplaySessionListing, TheCurrentFolderComesFirstThenTheNewestThenTheFolderText)
{
    const std::filesystem::path older = Session("a-older", L"b1", 8, 50);
    const std::filesystem::path tieB = Session("b-tie", L"b2", 8, 5);
    const std::filesystem::path tieA = Session("a-tie", L"b3", 8, 5);
    // Both the oldest session and the last by name, so only the rule for the current folder can
    // bring it to the front.
    const std::filesystem::path current = Session("z-current", L"b4", 8, 100);
    // b-tie stands before a-tie, and both are 5 s old, so a-tie can come first only through the
    // comparison of folder text.
    const std::vector<PersistedReplayCatalogSessionRow> rows = {
        {older.wstring(), L"b1"}, {tieB.wstring(), L"b2"}, {tieA.wstring(), L"b3"}, {current.wstring(), L"b4"}};

    const std::vector<ReplaySessionListEntry> entries = ListReplaySessionEntries(rows, current, L"collection-1", false);
    ASSERT_EQ(entries.size(), 4u);
    const std::filesystem::path order[] = {current, tieA, tieB, older};
    for (std::size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].manifest.sessionFolder, order[i]);
        EXPECT_TRUE(entries[i].available);
        // Without a named collection no entry carries an id.
        EXPECT_TRUE(entries[i].savedSessionId.empty());
    }
    // The current session is marked as well as moved, and the mark is not set on the entry after
    // it.
    EXPECT_TRUE(entries[0].isCurrentLocation);
    EXPECT_FALSE(entries[1].isCurrentLocation);
}

} // namespace
} // namespace Orvex::Native::Replay
