/*
 * Checks which folders a collection may record into and what deleting all replay content removes,
 * using a core session with stored settings and real files. The fixture saves settings that name a
 * session folder, and the tests then add manifests, media and catalog rows to it. Validation
 * accepts an empty folder or the current one when its manifest belongs to the same collection.
 * Deletion is tried first with calls that must be refused and leave the media alone, then for
 * real, after which both the disk and the stored catalog are examined.
 */
#include "runtime/session/ApplicationSessionReplayCatalog.h"

#include "runtime/core/CoreSession.h"
#include "runtime/replay/ReplayBufferManifest.h"
#include "runtime/replay/ReplayFolders.h"

#include "tests/core/core_session_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace Orvex::Native::Runtime
{
namespace
{

class ReplayHousekeeping : public Core::Testing::CoreSessionTest
{
protected:
    void SetUp() override
    {
        // The seeded session has to be open first, since the settings calls below read from and
        // write to core_.
        OpenSeeded();
        session_ = root_.Path() / "replay";
        std::filesystem::create_directories(session_);
        ASSERT_EQ(CopyReplaySettings(core_.get(), settings_).code, RuntimeCode::Success);
        settings_.recording_folder = session_.wstring();
        settings_.instant_replay_output_folder = root_.Path().wstring();
        ASSERT_EQ(SaveReplaySettings(core_.get(), settings_, {}).code, RuntimeCode::Success);
        // The settings are read back after the save, so settings_ holds what was stored and later
        // changes start from that state.
        ASSERT_EQ(CopyReplaySettings(core_.get(), settings_).code, RuntimeCode::Success);
    }

    // Stores the rows as they are, past every check a save makes.
    void StoreRows(const ReplaySettingsState& state)
    {
        const std::shared_ptr<const Core::DomainSnapshot> workspace = core_->AcquireDomainState();
        // The snapshot is shared and constant, so the save gets its own copy of the collection.
        Core::CollectionRecord collection = workspace->collections.front();
        // A failed assertion in a helper leaves only the helper; the calling test carries on and
        // fails at its own checks.
        ASSERT_TRUE(core_->SaveReplayConfiguration(collection, BuildReplaySettingRows(state), nullptr).Succeeded());
    }

    void WriteManifest(const std::wstring& sessionName)
    {
        Replay::ReplayBufferManifest manifest;
        manifest.sessionFolder = session_;
        // The session name carries the id of the collection that recorded it, and validation
        // compares it with the active collection.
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
    ReplaySettingsState settings_;
};

TEST_F(ReplayHousekeeping, AFolderToRecordIntoIsEmptyOrHoldsThisCollectionsSession)
{
    // A folder of blanks is treated like no folder.
    EXPECT_EQ(ValidateReplayRecordingFolder(core_.get(), L"  ").message,
              L"Select a completely empty folder for Darara Didir recording.");
    const std::filesystem::path other = root_.Path() / "other";
    std::filesystem::create_directories(other);
    EXPECT_EQ(ValidateReplayRecordingFolder(core_.get(), other.wstring()).code, RuntimeCode::Success);
    // A single file is enough to turn the accepted folder into a refused one.
    std::ofstream(other / "clip.avi") << "x";
    EXPECT_NE(ValidateReplayRecordingFolder(core_.get(), other.wstring()).code, RuntimeCode::Success);

    // The current folder with a session of its own collection may be chosen again.
    WriteManifest(L"col_main");
    // The folder now holds a manifest, so it passes only as this collection's session. The added
    // dot spells the same folder differently, which shows that paths are compared after
    // normalizing.
    EXPECT_EQ(ValidateReplayRecordingFolder(core_.get(), (session_ / ".").wstring()).code, RuntimeCode::Success);
    // Only the manifest's session name changes here, so the refusal that follows can come from
    // nothing else.
    WriteManifest(L"col_other");
    const RuntimeResult foreign = ValidateReplayRecordingFolder(core_.get(), session_.wstring());
    EXPECT_EQ(foreign.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(foreign.message, L"The selected Darara Didir session is not available for this collection.");
    // A missing core session is answered with a failure code instead of being dereferenced.
    EXPECT_EQ(ValidateReplayRecordingFolder(nullptr, session_.wstring()).code, RuntimeCode::Failed);
}

TEST_F(ReplayHousekeeping, DeletingRemovesEveryRecordedFileAndEventButKeepsTheCatalogFrame)
{
    const std::filesystem::path disk = root_.Path() / "disk";
    std::filesystem::create_directories(disk);
    // Index 1 is input slot 2, which is why 2 is passed for the folder below. This input records
    // outside the session folder, so the deletion has to reach a second place.
    settings_.inputs[1].storageFolder = disk.wstring();
    const RuntimeResult saved = SaveReplaySettings(core_.get(), settings_, {});
    ASSERT_EQ(saved.code, RuntimeCode::Success) << std::string(saved.message.begin(), saved.message.end());
    const std::filesystem::path inputFolder = Replay::ReplayInputStorageDirectory(session_, disk, 2);
    std::filesystem::create_directories(inputFolder);
    std::ofstream(inputFolder / "stream-1.avi") << "media";
    std::filesystem::create_directories(session_ / "input_01");
    std::ofstream(session_ / "input_01" / "stream-1.avi") << "media";
    WriteManifest(L"col_main");

    std::wstring collection;
    Replay::ReplayCatalogSnapshot catalog;
    ASSERT_EQ(LoadActiveReplayCatalog(core_.get(), {}, collection, catalog, {}, {}, true).code, RuntimeCode::Success);
    Replay::ReplayEventSnapshot event;
    event.event_id = L"replay-event-1";
    event.event_list_id = catalog.event_lists.front().event_list_id;
    event.number = 1;
    event.sort_order = 1;
    event.name = L"Event 1";
    event.enabled = true;
    event.in_timestamp_ns = 10;
    event.out_timestamp_ns = 20;
    Replay::ReplayClipSnapshot clip;
    clip.clip_id = L"replay-clip-1";
    clip.event_id = event.event_id;
    clip.session_directory = session_;
    clip.input_slot = 1;
    clip.in_timestamp_ns = 10;
    clip.out_timestamp_ns = 20;
    clip.speed_percent = 100;
    // The values follow the segment's member order, so reordering those members would change their
    // meaning here, possibly without a compile error.
    clip.segments.push_back({session_ / "input_01" / "stream-1.avi", 5, 1, 30, 3, 0, {1}});
    event.clips.push_back(clip);
    catalog.events.push_back(event);
    // A mark other than zero is stored so that its reset can be seen after the deletion.
    catalog.mark_in_timestamp_ns = 5;
    Replay::ReplayPlaylistItemSnapshot item;
    item.item_id = L"replay-playlist-item-1";
    item.playlist_id = catalog.playlists.front().playlist_id;
    // The item plays a clip that the deletion removes, so playlist items have to go along with the
    // events or they would refer to nothing.
    item.source_clip_id = clip.clip_id;
    item.sort_order = 1;
    item.enabled = true;
    item.in_timestamp_ns = 10;
    item.out_timestamp_ns = 20;
    item.speed_percent = 100;
    item.primary_angle_slot = 1;
    item.transition_name = L"None";
    catalog.playlists.front().items.push_back(item);
    // The new name separates a playlist that was kept from a default one built afresh.
    catalog.playlists.front().name = L"Highlights";
    const RuntimeResult stored = SaveReplayCatalogSnapshot(*core_, collection, catalog);
    ASSERT_EQ(stored.code, RuntimeCode::Success) << std::string(stored.message.begin(), stored.message.end());

    // The same call with 5 in place of 3 goes through further down, so this refusal depends on the
    // state passed in.
    EXPECT_EQ(DeleteAllReplayContent(core_.get(), L"col_main", {true, 3}).message,
              L"Stop Darara Didir recording before deleting recorded content.");
    // The refusal must come before any file is moved, so the media is still in place.
    EXPECT_TRUE(std::filesystem::exists(session_ / "input_01" / "stream-1.avi"));
    // The caller passes the collection it was showing, and a mismatch with the active one stops
    // the deletion. An empty id, as in the next call, skips that comparison.
    EXPECT_EQ(DeleteAllReplayContent(core_.get(), L"col_other", {}).message,
              L"The active collection changed. Reopen Replay settings and try again.");

    const RuntimeResult deleted = DeleteAllReplayContent(core_.get(), {}, {true, 5});
    ASSERT_EQ(deleted.code, RuntimeCode::Success) << std::string(deleted.message.begin(), deleted.message.end());
    // Only the cleared catalog, stored after everything was moved out, is there.
    for (const auto& entry : std::filesystem::directory_iterator(session_))
    {
        EXPECT_TRUE(Replay::IsReplaySessionCatalogArtifact(entry.path())) << entry.path();
    }
    EXPECT_FALSE(std::filesystem::exists(session_ / "input_01"));
    EXPECT_FALSE(std::filesystem::exists(session_ / "session.oxrbmanifest"));
    EXPECT_FALSE(std::filesystem::exists(inputFolder));
    // Content is set aside under a delete- name before it is removed. Such a name left next to the
    // session folder would mean that the removal stopped half way.
    for (const auto& entry : std::filesystem::directory_iterator(root_.Path()))
    {
        EXPECT_EQ(entry.path().filename().wstring().find(L"delete-"), std::wstring::npos) << entry.path();
    }
    // The same holds on the input's own disk. The iterator throws if this parent is missing, so
    // the loop also requires that only the input's folder was removed.
    for (const auto& entry : std::filesystem::directory_iterator(inputFolder.parent_path()))
    {
        EXPECT_EQ(entry.path().filename().wstring().find(L".delete-"), std::wstring::npos) << entry.path();
    }

    Replay::ReplayCatalogSnapshot cleared;
    // The catalog is read back from the store, so these checks cover what was saved and not a copy
    // in memory.
    ASSERT_EQ(LoadReplayCatalogSnapshot(*core_, L"col_main", session_, cleared, false).code, RuntimeCode::Success);
    EXPECT_TRUE(cleared.events.empty());
    EXPECT_EQ(cleared.mark_in_timestamp_ns, 0);
    // Event lists and playlists are the frame that stays: the lists are unchanged, and the
    // playlists keep their number and name but lose their items.
    EXPECT_EQ(cleared.event_lists, catalog.event_lists);
    ASSERT_EQ(cleared.playlists.size(), catalog.playlists.size());
    EXPECT_EQ(cleared.playlists.front().name, L"Highlights");
    EXPECT_TRUE(cleared.playlists.front().items.empty());
}

TEST_F(ReplayHousekeeping, TheRootOfAVolumeIsNeverCleared)
{
    ReplaySettingsState state = settings_;
    // All three spell the root, so a comparison with the plain text "/" would miss two of them.
    // StoreRows puts them in place without the checks of a normal save, so the deletion itself has
    // to refuse.
    for (const wchar_t* folder : {L"/", L"/.", L"//"})
    {
        state.recording_folder = folder;
        StoreRows(state);
        const RuntimeResult refused = DeleteAllReplayContent(core_.get(), {}, {});
        EXPECT_EQ(refused.code, RuntimeCode::InvalidArgument);
        EXPECT_EQ(refused.message, L"The Darara Didir recording folder is not safe to clear.");
    }
    // An empty folder gets a refusal of its own that asks for a choice, instead of being handled
    // as a path.
    state.recording_folder.clear();
    StoreRows(state);
    EXPECT_EQ(DeleteAllReplayContent(core_.get(), {}, {}).message, L"Select a Darara Didir recording folder first.");
}

} // namespace
} // namespace Orvex::Native::Runtime
