/*
 * Runs replay tag sync and session listing against a seeded core whose recording folder points at
 * a temporary session folder. Setup stores that folder in the replay settings, so calls that name
 * just a collection and calls that pass the folder reach the same catalog. The tag test changes
 * tags and then loads the catalog again from disk; the listing test writes a manifest and a
 * segment file and watches the entry change as the media appears.
 */
#include "runtime/session/ApplicationSessionReplayCatalog.h"

#include "runtime/replay/ReplayBufferManifest.h"

#include "tests/core/core_session_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace Orvex::Native::Runtime
{
namespace
{

class ReplayCollectionSessions : public Core::Testing::CoreSessionTest
{
protected:
    void SetUp() override
    {
        // This comes first because the settings calls below need the open core.
        OpenSeeded();
        session_ = root_.Path() / "replay";
        std::filesystem::create_directories(session_);
        ReplaySettingsState settings;
        // The current settings are copied and just the two folders replaced, so the remaining
        // values are saved back as they were.
        ASSERT_EQ(CopyReplaySettings(core_.get(), settings).code, RuntimeCode::Success);
        settings.recording_folder = session_.wstring();
        settings.instant_replay_output_folder = root_.Path().wstring();
        ASSERT_EQ(SaveReplaySettings(core_.get(), settings, {}).code, RuntimeCode::Success);
    }

    // Loads the catalog anew on each call, so the names come from what the sync stored and not
    // from a snapshot kept in the test. The names keep the catalog's order.
    std::vector<std::wstring> TagNames(Replay::ReplayTagScope scope)
    {
        Replay::ReplayCatalogSnapshot catalog;
        EXPECT_EQ(LoadReplayCatalogSnapshot(*core_, L"col_main", session_, catalog, false).code, RuntimeCode::Success);
        std::vector<std::wstring> names;
        for (const Replay::ReplayTagSnapshot& tag : catalog.tags)
        {
            if (tag.scope == scope)
            {
                names.push_back(tag.name);
            }
        }
        return names;
    }

    std::filesystem::path session_;
};

TEST_F(ReplayCollectionSessions, TagTextsBecomeTheCatalogsTagsOfEachScope)
{
    // A selection made for a collection never creates the catalog it names.
    EXPECT_EQ(SyncReplayTags(core_.get(), {}, L"Goal", L"", L"col_main", {}).code, RuntimeCode::NotFound);
    // Given the folder itself, the sync does create the catalog, which the calls by collection
    // below rely on.
    ASSERT_EQ(SyncReplayTags(core_.get(), session_, L"Old", L"", {}, {}).code, RuntimeCode::Success);
    // Finds the same catalog through the collection. "Old" is not in the new text and goes;
    // commas, semicolons and line breaks all separate names.
    ASSERT_EQ(SyncReplayTags(core_.get(), {}, L"Goal, goal;Save", L"Best\nbest\r\nSlow", L"col_main", {}).code,
              RuntimeCode::Success);
    EXPECT_EQ(TagNames(Replay::ReplayTagScope::Event), (std::vector<std::wstring>{L"Goal", L"Save"}));
    EXPECT_EQ(TagNames(Replay::ReplayTagScope::Playlist), (std::vector<std::wstring>{L"Best", L"Slow"}));

    // The tag stays a single one but takes the new spelling "SAVE", "Goal" is removed, and the
    // empty playlist text clears that scope.
    ASSERT_EQ(SyncReplayTags(core_.get(), session_, L"SAVE", L"", {}, {}).code, RuntimeCode::Success);
    EXPECT_EQ(TagNames(Replay::ReplayTagScope::Event), std::vector<std::wstring>{L"SAVE"});
    EXPECT_TRUE(TagNames(Replay::ReplayTagScope::Playlist).empty());

    EXPECT_EQ(SyncReplayTags(core_.get(), {}, L"a", L"b", {}, {}).message,
              L"Replay tag sync requires a recording folder.");
    EXPECT_EQ(static_cast<std::uint32_t>(SyncReplayTags(core_.get(), {}, L"a", L"b", L"col_other", {}).code), 6u);
    // A missing core gives a failure code.
    EXPECT_EQ(SyncReplayTags(nullptr, session_, L"a", L"b", {}, {}).code, RuntimeCode::Failed);
}

TEST_F(ReplayCollectionSessions, SessionsAreListedWithWhetherTheirMediaIsThere)
{
    // A catalog and a manifest of this collection's session, one zero-byte segment.
    Replay::ReplayCatalogSnapshot catalog;
    // The last argument is true here because the new session has no catalog yet; TagNames passes
    // false, after a sync has made one.
    ASSERT_EQ(LoadReplayCatalogSnapshot(*core_, L"col_main", session_, catalog, true).code, RuntimeCode::Success);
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
    manifest.settings.inputs = {Replay::ReplaySessionInputSetting{1, L"scn_main", L"", {}}};
    Replay::ReplayBufferSegmentSnapshot segment;
    segment.path = session_ / "input_01" / "stream-1.avi";
    segment.startTime = 1;
    segment.endTime = 2;
    segment.inputSlots = {1};
    manifest.segments = {segment};
    ASSERT_TRUE(Replay::WriteReplayBufferManifest(manifest).Succeeded());
    // Opening a stream for writing does not create folders, so the segment's parent has to exist
    // first.
    std::filesystem::create_directories(segment.path.parent_path());
    // Creates the zero-byte file: present on disk, but not yet usable media.
    std::ofstream(segment.path).close();

    Replay::ReplaySessionListResult listed;
    // The call succeeds although the media is missing. The problem is reported in the entry's own
    // result, and the session stays in the list without a saved id.
    ASSERT_EQ(ListReplaySessions(core_.get(), L"col_main", listed).code, RuntimeCode::Success);
    ASSERT_EQ(listed.entries.size(), 1u);
    EXPECT_FALSE(listed.entries[0].available);
    EXPECT_TRUE(listed.entries[0].isCurrentLocation);
    EXPECT_EQ(listed.entries[0].result.message, L"Replay session media is unavailable.");
    EXPECT_TRUE(listed.entries[0].savedSessionId.empty());

    // The temporary stream closes at the end of the statement, so the five bytes are on disk
    // before the next listing.
    std::ofstream(segment.path) << "media";
    ASSERT_EQ(ListReplaySessions(core_.get(), L"col_main", listed).code, RuntimeCode::Success);
    ASSERT_TRUE(listed.entries[0].available);
    EXPECT_EQ(listed.entries[0].savedSessionId.size(), 64u);
    // Without a collection the session is still listed, but it gets no saved session id.
    ASSERT_EQ(ListReplaySessions(core_.get(), {}, listed).code, RuntimeCode::Success);
    EXPECT_TRUE(listed.entries[0].savedSessionId.empty());
    EXPECT_EQ(static_cast<std::uint32_t>(ListReplaySessions(core_.get(), L"col_other", listed).code), 6u);
    // A failed call also clears the entries left from the listing before.
    EXPECT_TRUE(listed.entries.empty());
}

} // namespace
} // namespace Orvex::Native::Runtime
