/*
 * Runs catalog edits and filters through an open core session: the fixture stores one event with
 * one clip, a test sends a mutation or filter request, and most checks look at the catalog loaded
 * again or the result handed back. Boundary edits also need a source of recorded segments, either
 * a manifest in the session folder or a running recording passed as the last argument. The helpers
 * share session_, which ties settings, catalog, manifest and segment paths to one folder. SetUp
 * writes no manifest, so a test that needs one calls WriteManifest itself.
 */
#include "runtime/session/ApplicationSessionReplayCatalog.h"

#include "runtime/replay/ReplayBufferManifest.h"

#include "tests/core/core_session_fixture.h"

#include <gtest/gtest.h>

namespace Orvex::Native::Runtime
{
namespace
{

// The stored clip sits on input 2 while the helpers can supply material for inputs 1 and 2. A
// rebuild that ignored the input would therefore pick up a segment of the wrong slot and be
// noticed.
class ReplayCatalogEdit : public Core::Testing::CoreSessionTest
{
protected:
    void SetUp() override
    {
        OpenSeeded();
        session_ = root_.Path() / "replay";
        std::filesystem::create_directories(session_);
        ReplaySettingsState settings;
        // Starting from the current settings means the save below changes just the two folders. A
        // failed ASSERT in SetUp also keeps GoogleTest from running the test body on a half-built
        // catalog.
        ASSERT_EQ(CopyReplaySettings(core_.get(), settings).code, RuntimeCode::Success);
        settings.recording_folder = session_.wstring();
        settings.instant_replay_output_folder = root_.Path().wstring();
        ASSERT_EQ(SaveReplaySettings(core_.get(), settings, {}).code, RuntimeCode::Success);

        Replay::ReplayCatalogSnapshot catalog;
        // The final true lets the load create a catalog for this new folder. With false a missing
        // catalog is an error, and SetUp would stop here.
        ASSERT_EQ(LoadReplayCatalogSnapshot(*core_, L"col_main", session_, catalog, true).code, RuntimeCode::Success);
        Replay::ReplayEventSnapshot event;
        event.event_id = L"replay-event-1";
        // An event refers to its list by id, so the id is taken from the loaded catalog instead of
        // being spelled out.
        event.event_list_id = catalog.event_lists.front().event_list_id;
        event.number = 1;
        event.sort_order = 1;
        event.name = L"Event 1";
        event.enabled = true;
        event.in_timestamp_ns = 1'000'000'000;
        event.out_timestamp_ns = 3'000'000'000;
        // The clip gets an input and times but no segments, so any segments found after an edit
        // must come from the rebuild.
        Replay::ReplayClipSnapshot clip;
        clip.clip_id = L"replay-clip-1";
        clip.event_id = event.event_id;
        clip.session_directory = session_;
        clip.input_slot = 2;
        clip.in_timestamp_ns = event.in_timestamp_ns;
        clip.out_timestamp_ns = event.out_timestamp_ns;
        clip.speed_percent = 100;
        event.clips.push_back(clip);
        catalog.events.push_back(event);
        // Up to this save the event exists only in the local snapshot; the tests work on what is
        // stored.
        ASSERT_EQ(SaveReplayCatalogSnapshot(*core_, L"col_main", catalog).code, RuntimeCode::Success);
    }

    // Builds a segment recorded from a single input: slot 2 gives input_02/stream-1.avi under
    // session_ and the slot list {2}. The zero in the name is fixed text, so two-digit folder
    // names hold for slots 1 to 9; slot 10 would give input_010.
    Replay::ReplayBufferSegmentSnapshot Segment(std::uint32_t slot) const
    {
        return {session_ / ("input_0" + std::to_string(slot)) / "stream-1.avi",
                10,
                16'666'667,
                5'000'000'000,
                300,
                0,
                {slot}};
    }

    // Describes a session with inputs 1 and 2 and one segment for each. A failed ASSERT_TRUE
    // leaves only this helper, not the calling test, so the test would carry on without a
    // manifest.
    void WriteManifest()
    {
        Replay::ReplayBufferManifest manifest;
        manifest.sessionFolder = session_;
        manifest.sessionName = L"col_main";
        manifest.recordingFeed.kind = 1;
        manifest.width = 640;
        manifest.height = 360;
        manifest.fpsNumerator = 30;
        manifest.fpsDenominator = 1;
        manifest.maxBytes = 1ull << 30;
        manifest.mediaFileDurationSeconds = 2;
        manifest.state = 5;
        manifest.settings.inputs = {Replay::ReplaySessionInputSetting{1, L"scn_main", L"", {}},
                                    Replay::ReplaySessionInputSetting{2, L"scn_main", L"", {}}};
        manifest.segments = {Segment(1), Segment(2)};
        ASSERT_TRUE(Replay::WriteReplayBufferManifest(manifest).Succeeded());
    }

    std::filesystem::path session_;
};

TEST_F(ReplayCatalogEdit, AnEditIsStoredAndAnEmptyFolderMeansTheLoadedCatalogs)
{
    // The request leaves session_directory empty, yet the new tag must turn up in the catalog of
    // session_, which SetUp also stored as the recording folder.
    Replay::ReplayCatalogMutationRequest request;
    request.operation = Replay::ReplayCatalogMutationOperation::CreateTag;
    request.scope = Replay::ReplayTagScope::Event;
    request.name = L"Goal";
    Replay::ReplayCatalogMutationResult result;
    ASSERT_EQ(MutateReplayCatalog(core_.get(), request, L"col_main", {}, result).code, RuntimeCode::Success);
    EXPECT_FALSE(result.entity_id.empty());
    Replay::ReplayCatalogSnapshot stored;
    ASSERT_EQ(LoadReplayCatalogSnapshot(*core_, L"col_main", session_, stored, false).code, RuntimeCode::Success);
    ASSERT_EQ(stored.tags.size(), 1u);
    // The mutation returns the id of the entity it made, so a caller can address the new tag
    // without searching by name.
    EXPECT_EQ(stored.tags[0].tag_id, result.entity_id);

    // A refused edit stores nothing.
    EXPECT_NE(MutateReplayCatalog(core_.get(), request, L"col_main", {}, result).code, RuntimeCode::Success);
    // The second, identical request asks for Goal in the same scope again and is refused. Loading
    // afresh matters, because the earlier snapshot would show one tag whatever the store held.
    ASSERT_EQ(LoadReplayCatalogSnapshot(*core_, L"col_main", session_, stored, false).code, RuntimeCode::Success);
    EXPECT_EQ(stored.tags.size(), 1u);
}

TEST_F(ReplayCatalogEdit, MovingABoundaryRebuildsTheClipsFromTheRecordedSegmentsOfTheirInput)
{
    Replay::ReplayCatalogMutationRequest request;
    request.session_directory = session_;
    request.operation = Replay::ReplayCatalogMutationOperation::SetEventBoundary;
    request.event_id = L"replay-event-1";
    // The flag goes with the value below it. Only the start is given, moving from 1 s to 1.5 s,
    // which stays before the event's end at 3 s.
    request.has_in_timestamp = true;
    request.in_timestamp_ns = 1'500'000'000;
    Replay::ReplayCatalogMutationResult result;
    // Without the session's manifest there are no recorded segments to rebuild from.
    EXPECT_NE(MutateReplayCatalog(core_.get(), request, {}, {}, result).code, RuntimeCode::Success);

    WriteManifest();
    const RuntimeResult moved = MutateReplayCatalog(core_.get(), request, {}, {}, result);
    ASSERT_EQ(moved.code, RuntimeCode::Success) << std::string(moved.message.begin(), moved.message.end());
    Replay::ReplayCatalogSnapshot stored;
    ASSERT_EQ(LoadReplayCatalogSnapshot(*core_, L"col_main", session_, stored, false).code, RuntimeCode::Success);
    ASSERT_EQ(stored.events.size(), 1u);
    EXPECT_EQ(stored.events[0].in_timestamp_ns, 1'500'000'000);
    ASSERT_FALSE(stored.events[0].clips.empty());
    EXPECT_FALSE(stored.events[0].clips[0].segments.empty());
    // The number of clips is not fixed here, so each clip is compared with its own input: one on
    // slot 2 must hold segments listing exactly {2}, never {1} or {1, 2}.
    for (const Replay::ReplayClipSnapshot& clip : stored.events[0].clips)
    {
        for (const Replay::ReplayBufferSegmentSnapshot& segment : clip.segments)
        {
            EXPECT_EQ(segment.inputSlots, std::vector<std::uint32_t>{clip.input_slot});
        }
    }
}

TEST_F(ReplayCatalogEdit, ABoundaryMovedWhileRecordingTakesTheRecordingsSegments)
{
    Replay::ReplayCatalogMutationRequest request;
    request.session_directory = session_;
    request.operation = Replay::ReplayCatalogMutationOperation::SetEventBoundary;
    request.event_id = L"replay-event-1";
    request.has_in_timestamp = true;
    request.in_timestamp_ns = 1'500'000'000;
    // No manifest yet: the running recording's live files are all there is.
    Replay::ReplayBufferSnapshot recording;
    // This spells the session folder with a trailing "/./", so it differs as text but names the
    // same folder. The recording must still be recognised as belonging to the session.
    recording.sessionFolder = session_ / "." / "";
    recording.segments = {Segment(1), Segment(2)};
    Replay::ReplayCatalogMutationResult result;
    const RuntimeResult moved = MutateReplayCatalog(core_.get(), request, {}, {}, result, &recording);
    ASSERT_EQ(moved.code, RuntimeCode::Success) << std::string(moved.message.begin(), moved.message.end());
    Replay::ReplayCatalogSnapshot stored;
    ASSERT_EQ(LoadReplayCatalogSnapshot(*core_, L"col_main", session_, stored, false).code, RuntimeCode::Success);
    ASSERT_EQ(stored.events.size(), 1u);
    ASSERT_EQ(stored.events[0].clips.size(), 1u);
    // Two live segments were offered and the clip is on input 2, so exactly one may remain. The
    // size checks are ASSERTs because the next line indexes into the lists.
    ASSERT_EQ(stored.events[0].clips[0].segments.size(), 1u);
    EXPECT_EQ(stored.events[0].clips[0].segments[0].inputSlots, (std::vector<std::uint32_t>{2}));

    // A recording into another folder has nothing to say about this session.
    recording.sessionFolder = root_.Path() / "elsewhere";
    // The same request succeeded a moment ago, so the refusal comes from the folder: the foreign
    // recording does not count and there is still no manifest to fall back on.
    EXPECT_NE(MutateReplayCatalog(core_.get(), request, {}, {}, result, &recording).code, RuntimeCode::Success);
}

TEST_F(ReplayCatalogEdit, TheFilterReadsTheActiveCollectionsCatalogOfTheFolder)
{
    Replay::ReplayCatalogSnapshot catalog;
    ASSERT_EQ(LoadReplayCatalogSnapshot(*core_, L"col_main", session_, catalog, false).code, RuntimeCode::Success);
    // A copy of the stored event, with its own event and clip ids and the clip pointing back at
    // the new event. Keeping the old ids would leave two entries that cannot be told apart.
    Replay::ReplayEventSnapshot second = catalog.events[0];
    second.event_id = L"replay-event-2";
    second.number = 2;
    second.sort_order = 2;
    second.clips[0].clip_id = L"replay-clip-2";
    second.clips[0].event_id = second.event_id;
    // The tag is set after the copy was taken, so only the first event carries it and the filter
    // has something to separate.
    catalog.events[0].tags = {L"Goal"};
    catalog.events.push_back(second);
    ASSERT_EQ(SaveReplayCatalogSnapshot(*core_, L"col_main", catalog).code, RuntimeCode::Success);

    Replay::ReplayCatalogFilterRequest request;
    request.session_directory = session_;
    // Lower case on purpose: "goal" has to find the stored tag "Goal".
    request.tags = {L"goal"};
    Replay::ReplayCatalogFilterResult result;
    ASSERT_EQ(FilterReplayCatalog(core_.get(), request, result).code, RuntimeCode::Success);
    ASSERT_EQ(result.catalog.events.size(), 1u);
    EXPECT_EQ(result.catalog.events[0].event_id, L"replay-event-1");

    // An empty folder is refused here, unlike in the CreateTag mutation above, which accepts it.
    request.session_directory.clear();
    EXPECT_EQ(FilterReplayCatalog(core_.get(), request, result).message,
              L"Replay catalog filter arguments are not valid.");
    EXPECT_EQ(FilterReplayCatalog(nullptr, request, result).code, RuntimeCode::Failed);
}

} // namespace
} // namespace Orvex::Native::Runtime
