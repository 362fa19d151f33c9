// Before pruning deletes old segment files of a recording, the events of the
// collection's catalog that play them are removed and the catalog is stored.

#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSessionReplayCatalog.h"
#include "runtime/session/ApplicationSessionReplayStart.h"
#include "tests/core/core_session_fixture.h"

#include <gtest/gtest.h>

#include <mutex>

namespace Orvex::Native::Runtime
{
namespace
{

class ReplaySegmentRelease : public Core::Testing::CoreSessionTest
{
protected:
    void SetUp() override
    {
        OpenSeeded();
        session_ = root_.Path() / "replay";
        std::filesystem::create_directories(session_);
    }

    // Builds an event with one clip that plays one segment, the given file. The catalog must
    // already contain an event list, because the event is attached to the first one. Number and
    // sort order are set to 1, so a caller that adds a second event has to change them.
    Replay::ReplayEventSnapshot EventPlaying(std::wstring id, const std::filesystem::path& file,
                                             const Replay::ReplayCatalogSnapshot& catalog) const
    {
        Replay::ReplayEventSnapshot event;
        event.event_id = id;
        event.event_list_id = catalog.event_lists.front().event_list_id;
        event.number = 1;
        event.sort_order = 1;
        event.name = id;
        event.enabled = true;
        Replay::ReplayClipSnapshot clip;
        clip.clip_id = id + L"-clip";
        // The clip repeats the id of its event, so both must be built from the same value.
        clip.event_id = id;
        clip.session_directory = session_;
        clip.input_slot = 1;
        clip.speed_percent = 100;
        clip.segments = {{file, 10, 0, 1'000'000'000, 30, 0, {1}}};
        event.clips = {clip};
        return event;
    }

    std::filesystem::path session_;
    // A mutex cannot be copied, so the fixture owns the one handed to the release check, and it
    // lives through the whole test.
    std::mutex catalogMutex_;
};

TEST_F(ReplaySegmentRelease, EventsOfTheRemovedFilesLeaveTheStoredCatalog)
{
    Replay::ReplayCatalogSnapshot catalog;
    // Loaded first because EventPlaying takes its event list from this catalog.
    ASSERT_EQ(LoadReplayCatalogSnapshot(*core_, L"col_main", session_, catalog, true).code, RuntimeCode::Success);
    const std::filesystem::path old = session_ / "input_01" / "stream-1.avi";
    const std::filesystem::path kept = session_ / "input_01" / "stream-2.avi";
    catalog.events = {EventPlaying(L"old", old, catalog), EventPlaying(L"kept", kept, catalog)};
    // Gives the second event its own place, as both were built with number and order 1.
    catalog.events[1].sort_order = 2;
    catalog.events[1].number = 2;
    ASSERT_EQ(SaveReplayCatalogSnapshot(*core_, L"col_main", catalog).code, RuntimeCode::Success);

    const Replay::ReplaySegmentReleaseCheck release =
        MakeReplaySegmentReleaseCheck(*core_, catalogMutex_, L"col_main", session_);
    // Only stream-1 is released. stream-2 is in the same folder and input, so the event to remove
    // has to be found by its file, not by its folder.
    ASSERT_TRUE(release({old}).Succeeded());
    Replay::ReplayCatalogSnapshot stored;
    // Read again into a fresh snapshot, which shows that the removal was stored and not just made
    // in memory.
    ASSERT_EQ(LoadReplayCatalogSnapshot(*core_, L"col_main", session_, stored, false).code, RuntimeCode::Success);
    ASSERT_EQ(stored.events.size(), 1u);
    EXPECT_EQ(stored.events[0].event_id, L"kept");
}

TEST_F(ReplaySegmentRelease, ACatalogThatCannotBeReadKeepsTheFiles)
{
    const Replay::ReplaySegmentReleaseCheck release =
        MakeReplaySegmentReleaseCheck(*core_, catalogMutex_, L"col_main", session_);
    // Closed after the check was made, so the failure occurs when the check runs. It must answer
    // with a failure, because pruning takes success as leave to delete the files.
    core_->Close();
    const Replay::ReplayResult refused = release({session_ / "input_01" / "stream-1.avi"});
    EXPECT_EQ(refused.code, Replay::ReplayErrorCode::StorageFailure);
    EXPECT_EQ(refused.message, L"Darara Didir event data could not be prepared for media cleanup.");
}

} // namespace
} // namespace Orvex::Native::Runtime
