/*
 * Tests how replay catalogs are saved, created and loaded, from a plain round trip up to the load
 * for the active collection. Sample builds a catalog in memory, a test saves it under col_main,
 * and a load with the same session folder must return it. Loading a finished session adds a
 * manifest check, so those tests call WriteManifest with a session name that does or does not fit
 * the stored catalog. SetUp stores neither catalog nor manifest, which lets the tests see what
 * happens when one is absent.
 */
#include "runtime/session/ApplicationSessionReplayCatalog.h"

#include "runtime/replay/ReplayBufferManifest.h"

#include "tests/core/core_session_fixture.h"

#include <gtest/gtest.h>

namespace Orvex::Native::Runtime
{
namespace
{

class ReplayCatalogLoad : public Core::Testing::CoreSessionTest
{
protected:
    void SetUp() override
    {
        OpenSeeded();
        session_ = root_.Path() / "session";
        std::filesystem::create_directories(session_);
        // The id must be the one the catalogs are saved under, as the load for a collection
        // receives this record instead of a bare id.
        collection_.id = L"col_main";
        collection_.name = L"Main";
    }

    // Fills many fields with distinct values, such as 77 for the mark and 50 for the clip speed,
    // so a value lost or swapped in storage shows up when snapshots are compared. Nothing is
    // stored here; the caller saves the result.
    Replay::ReplayCatalogSnapshot Sample() const
    {
        // The name given here acts as the buffer id. A finished session is later matched against
        // it, which is why "Final" returns in WriteManifest calls.
        Replay::ReplayCatalogSnapshot catalog = Replay::CreateDefaultReplayCatalog(session_, L"Final");
        catalog.mark_in_timestamp_ns = 77;
        catalog.tags.push_back({L"replay-tag-1", L"Goal", Replay::ReplayTagScope::Playlist});
        Replay::ReplayEventSnapshot event;
        event.event_id = L"replay-event-1";
        event.event_list_id = catalog.event_lists.front().event_list_id;
        event.number = 1;
        event.sort_order = 1;
        event.name = L"Event 1";
        event.enabled = true;
        event.in_timestamp_ns = 10;
        event.out_timestamp_ns = 20;
        event.tags = {L"Goal"};
        event.selected_input_slots = {1, 2};
        Replay::ReplayClipSnapshot clip;
        clip.clip_id = L"replay-clip-1";
        clip.event_id = event.event_id;
        clip.session_directory = session_;
        clip.input_slot = 1;
        clip.in_timestamp_ns = 10;
        clip.out_timestamp_ns = 20;
        clip.speed_percent = 50;
        clip.comment = L"nice";
        clip.segments.push_back({session_ / "input_01" / "stream-1.avi", 100, 1, 30, 3, 4, {1}});
        // One segment lies inside the session folder and this one at an absolute path outside it,
        // because the two must both survive storage.
        clip.segments.push_back({"/mnt/disk/input_02/stream-1.avi", 200, 1, 30, 3, 4, {2}});
        // push_back stores a copy, so the clip has to be complete by now, and likewise the event
        // on the next line. Later changes to the locals would not reach the catalog.
        event.clips.push_back(clip);
        catalog.events.push_back(event);
        Replay::ReplayPlaylistItemSnapshot item;
        item.item_id = L"replay-playlist-item-1";
        item.playlist_id = catalog.playlists.front().playlist_id;
        // The item points at the clip by id alone, so this must equal the id of a clip in the
        // catalog.
        item.source_clip_id = clip.clip_id;
        item.sort_order = 1;
        item.enabled = true;
        item.speed_percent = 100;
        item.transition_name = L"None";
        item.audio_level_percent = 80.0;
        catalog.playlists.front().items.push_back(item);
        return catalog;
    }

    // The session name is the one part that varies between calls, and calling again replaces the
    // manifest in session_. A failed write ends this helper but not the test that called it.
    void WriteManifest(const std::wstring& sessionName)
    {
        Replay::ReplayBufferManifest manifest;
        manifest.sessionFolder = session_;
        manifest.sessionName = sessionName;
        manifest.recordingFeed.kind = 1;
        manifest.width = 640;
        manifest.height = 360;
        manifest.fpsNumerator = 30;
        manifest.fpsDenominator = 1;
        manifest.maxBytes = 1ull << 30;
        manifest.mediaFileDurationSeconds = 2;
        manifest.state = 5;
        ASSERT_TRUE(Replay::WriteReplayBufferManifest(manifest).Succeeded());
    }

    std::filesystem::path session_;
    Core::CollectionRecord collection_;
};

TEST_F(ReplayCatalogLoad, AStoredCatalogReadsBackAsItWasSaved)
{
    const Replay::ReplayCatalogSnapshot saved = Sample();
    ASSERT_EQ(SaveReplayCatalogSnapshot(*core_, L"col_main", saved).code, RuntimeCode::Success);
    Replay::ReplayCatalogSnapshot loaded;
    ASSERT_EQ(LoadReplayCatalogSnapshot(*core_, L"col_main", session_, loaded, false).code, RuntimeCode::Success);
    // Covers the whole snapshot; the checks after it name the parts most easily lost, namely the
    // two kinds of path and the tag scope.
    EXPECT_EQ(loaded, saved);
    ASSERT_EQ(loaded.events.size(), 1u);
    EXPECT_EQ(loaded.events[0].clips[0].segments[0].path, session_ / "input_01" / "stream-1.avi");
    EXPECT_EQ(loaded.events[0].clips[0].segments[1].path, std::filesystem::path("/mnt/disk/input_02/stream-1.avi"));
    EXPECT_EQ(loaded.tags[0].scope, Replay::ReplayTagScope::Playlist);
}

TEST_F(ReplayCatalogLoad, AMissingCatalogIsCreatedOnlyWhenAsked)
{
    Replay::ReplayCatalogSnapshot catalog;
    // With the create flag off a missing catalog is reported as NotFound.
    const RuntimeResult missing = LoadReplayCatalogSnapshot(*core_, L"col_main", session_, catalog, false);
    EXPECT_EQ(missing.code, RuntimeCode::NotFound);
    EXPECT_EQ(missing.message, L"The selected Darara Didir recording is not available for this collection.");

    ASSERT_EQ(LoadReplayCatalogSnapshot(*core_, L"col_main", session_, catalog, true).code, RuntimeCode::Success);
    // A created catalog takes the collection id as its buffer id and starts with twenty event
    // lists and twenty playlists.
    EXPECT_EQ(catalog.buffer_id, L"col_main");
    EXPECT_EQ(catalog.event_lists.size(), 20u);
    EXPECT_EQ(catalog.playlists.size(), 20u);
    Replay::ReplayCatalogSnapshot again;
    // Loading again with the flag off proves that the new catalog was stored and not merely
    // returned.
    ASSERT_EQ(LoadReplayCatalogSnapshot(*core_, L"col_main", session_, again, false).code, RuntimeCode::Success);
    EXPECT_EQ(again, catalog);
}

TEST_F(ReplayCatalogLoad, ARelativeSegmentNameThatLeavesTheFolderIsNotValid)
{
    Core::PersistedReplayCatalogRow row;
    Core::PersistedReplayCatalogEventRow event;
    Core::PersistedReplayCatalogClipRow clip;
    // Joined to session_, this name resolves to a sibling folder "elsewhere", so it leaves the
    // session and the conversion must refuse it.
    clip.segments.push_back({1, L"../elsewhere/stream-1.avi", 1, 1, 2, 1, 0, {1}});
    event.clips.push_back(clip);
    row.events.push_back(event);
    Replay::ReplayCatalogSnapshot catalog;
    // A marker to show that a refused conversion leaves the output untouched, so callers keep the
    // catalog they had.
    catalog.buffer_id = L"kept";
    const Replay::ReplayResult refused = ToReplayCatalogSnapshot(row, session_, catalog);
    EXPECT_EQ(refused.message, L"Replay session data does not match its catalog.");
    EXPECT_EQ(catalog.buffer_id, L"kept");
    // Dots alone are no reason to refuse: this name steps up and back down inside the session and
    // is returned as input_01/stream-1.avi.
    row.events[0].clips[0].segments[0].fileName = L"input_01/../input_01/stream-1.avi";
    ASSERT_TRUE(ToReplayCatalogSnapshot(row, session_, catalog).Succeeded());
    EXPECT_EQ(catalog.events[0].clips[0].segments[0].path, session_ / "input_01" / "stream-1.avi");
}

TEST_F(ReplayCatalogLoad, AFinishedSessionNeedsItsManifestAndACatalogOfTheSameSession)
{
    // Stands for the folder being recorded to. As it differs from session_, the calls below treat
    // session_ as a finished session, which needs a manifest.
    const std::filesystem::path running = root_.Path() / "running";
    Replay::ReplayCatalogSnapshot saved = Sample();
    ASSERT_EQ(SaveReplayCatalogSnapshot(*core_, L"col_main", saved).code, RuntimeCode::Success);
    Replay::ReplayCatalogSnapshot catalog;

    // The catalog is already stored, so this refusal is due to the manifest alone. Its message
    // lacks the words "for this collection", which appear once a manifest exists but names another
    // session.
    const RuntimeResult noManifest =
        LoadReplayCatalogSnapshotForCollection(*core_, collection_, running, session_, catalog, false);
    EXPECT_EQ(noManifest.message, L"The selected Darara Didir recording is not available.");

    WriteManifest(L"Other");
    EXPECT_EQ(LoadReplayCatalogSnapshotForCollection(*core_, collection_, running, session_, catalog, false).message,
              L"The selected Darara Didir recording is not available for this collection.");
    WriteManifest(L"Final");
    ASSERT_EQ(LoadReplayCatalogSnapshotForCollection(*core_, collection_, running, session_, catalog, false).code,
              RuntimeCode::Success);
    // Manifest name and buffer id are now both "Final", and the stored catalog comes back
    // unchanged.
    EXPECT_EQ(catalog, saved);
    // A catalog stored without a buffer id belongs to any session of its folder.
    saved.buffer_id.clear();
    ASSERT_EQ(SaveReplayCatalogSnapshot(*core_, L"col_main", saved).code, RuntimeCode::Success);
    WriteManifest(L"Other");
    EXPECT_EQ(LoadReplayCatalogSnapshotForCollection(*core_, collection_, running, session_, catalog, false).code,
              RuntimeCode::Success);

    // An empty folder selects no session and gives NotFound, even though a catalog is stored for
    // the collection.
    EXPECT_EQ(LoadReplayCatalogSnapshotForCollection(*core_, collection_, running, {}, catalog, false).code,
              RuntimeCode::NotFound);
}

TEST_F(ReplayCatalogLoad, TheActiveCatalogBelongsToTheActiveCollection)
{
    std::wstring collection = L"kept";
    Replay::ReplayCatalogSnapshot catalog;
    // The caller expects col_other while col_main is active, so the load is refused even with
    // creation allowed. The collection output is cleared rather than left at "kept", so no stale
    // id can be used.
    const RuntimeResult changed =
        LoadActiveReplayCatalog(core_.get(), session_, collection, catalog, L"col_other", {}, true);
    EXPECT_EQ(static_cast<std::uint32_t>(changed.code), 6u);
    EXPECT_EQ(changed.message, L"The active collection changed. Select the Replay item again.");
    EXPECT_TRUE(collection.empty());

    // No recording folder and none given: nothing to load.
    EXPECT_EQ(LoadActiveReplayCatalog(core_.get(), {}, collection, catalog, {}, {}, true).code, RuntimeCode::NotFound);
    // A null core gives Failed, distinct from the NotFound for a folder that is not there.
    EXPECT_EQ(LoadActiveReplayCatalog(nullptr, session_, collection, catalog, {}, {}, true).code, RuntimeCode::Failed);
    // A finished session folder loads through its manifest.
    ASSERT_EQ(SaveReplayCatalogSnapshot(*core_, L"col_main", Sample()).code, RuntimeCode::Success);
    WriteManifest(L"Final");
    // The expected collection now matches the active one. Creation is off, so the single event
    // must come from the stored sample, and the manifest name "Final" has to agree with its buffer
    // id.
    ASSERT_EQ(LoadActiveReplayCatalog(core_.get(), session_, collection, catalog, L"col_main", {}, false).code,
              RuntimeCode::Success);
    EXPECT_EQ(collection, L"col_main");
    EXPECT_EQ(catalog.events.size(), 1u);
}

} // namespace
} // namespace Orvex::Native::Runtime
