/*
 * Checks how a replay catalog is turned into the rows that get stored, and how initial rows rename
 * its fixed event lists and playlists. The first two tests build a catalog in memory, pass it to
 * ToPersistedReplayCatalog and compare the row field by field, with most of the attention on how
 * folder and segment paths are written. The last test feeds ApplyReplayInitialCatalogRows, which
 * changes the catalog in place, so a copy taken beforehand proves that a refused call has changed
 * nothing. No database is opened; the rows are plain values.
 */
#include "runtime/session/ApplicationSessionReplayCatalog.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Orvex::Native::Runtime
{
namespace
{

// Everything but the path and the frame count is fixed. The frame counts differ from segment to
// segment, so a test can tell which one a stored row came from after another has been left out.
Replay::ReplayBufferSegmentSnapshot Segment(const std::filesystem::path& path, std::uint64_t frames)
{
    Replay::ReplayBufferSegmentSnapshot segment;
    segment.path = path;
    segment.sizeBytes = 4096;
    segment.startTime = 1'000;
    segment.endTime = 2'000;
    segment.videoFrames = frames;
    segment.audioBlocks = 7;
    segment.inputSlots = {2};
    return segment;
}

TEST(ReplayCatalogPersistence, TheStoredCatalogKeepsEveryListAndNamesSegmentsByTheirPlace)
{
    Tests::TemporaryFolder folder;
    // canonical() needs an existing path, so the temporary folder is resolved first and "session",
    // which is created on the next line, is appended afterwards. Without resolving links here, the
    // exact text comparison of the session key could differ on systems where the temporary folder
    // is reached through a link.
    const std::filesystem::path session = std::filesystem::canonical(folder.Path()) / "session";
    std::filesystem::create_directories(session / "input_02");

    // The folder is passed with a "." step and a trailing separator, while the key expected below
    // is the plain session path. The conversion has to normalize both away, or one folder could be
    // stored under two keys.
    Replay::ReplayCatalogSnapshot catalog = Replay::CreateDefaultReplayCatalog(session / "." / "", L"buffer-1");
    catalog.mark_in_timestamp_ns = 55;
    // Scopes 0 and 3 are cast from bare numbers. Both are expected back as 1, the stored value of
    // Event, while Playlist is stored as 2.
    catalog.tags = {{L"t0", L"zero", static_cast<Replay::ReplayTagScope>(0)},
                    {L"t1", L"event", Replay::ReplayTagScope::Event},
                    {L"t2", L"list", Replay::ReplayTagScope::Playlist},
                    {L"t3", L"three", static_cast<Replay::ReplayTagScope>(3)}};
    Replay::ReplayEventSnapshot event;
    event.event_id = L"e1";
    event.event_list_id = catalog.event_lists[0].event_list_id;
    event.number = 3;
    event.sort_order = 1;
    event.name = L"Goal";
    event.enabled = true;
    event.tags = {L"event"};
    event.selected_input_slots = {2};
    Replay::ReplayClipSnapshot clip;
    clip.clip_id = L"c1";
    clip.event_id = L"e1";
    clip.input_slot = 2;
    clip.speed_percent = 50;
    // The four paths are four cases. A file under the session folder is stored relative to it, an
    // absolute path elsewhere stays absolute but loses its "." step, and "input_02/../input_02"
    // must collapse before the folder is cut off, giving "input_02/stream-4.avi".
    clip.segments = {Segment(session / "input_02" / "stream-1.avi", 30), Segment("../elsewhere/stream-2.avi", 31),
                     Segment("/mnt/other/./disk/stream-3.avi", 32),
                     Segment(session / "input_02" / ".." / "input_02" / "stream-4.avi", 33)};
    event.clips = {clip};
    catalog.events = {event};
    Replay::ReplayPlaylistItemSnapshot item;
    item.item_id = L"i1";
    item.playlist_id = catalog.playlists[1].playlist_id;
    item.source_clip_id = L"c1";
    item.audio_level_percent = 80.0;
    item.memo = L"memo";
    catalog.playlists[1].items = {item};

    const Core::PersistedReplayCatalogRow row = ToPersistedReplayCatalog(L"collection-1", catalog);
    EXPECT_EQ(row.collectionId, L"collection-1");
    // generic_wstring() writes forward slashes on every platform, so the expected key does not
    // depend on the native separator.
    EXPECT_EQ(row.sessionKey, session.generic_wstring());
    EXPECT_EQ(row.bufferId, L"buffer-1");
    EXPECT_EQ(row.markInTimestampNs, 55);
    ASSERT_EQ(row.tags.size(), 4u);
    EXPECT_EQ(row.tags[0].scope, 1u);
    EXPECT_EQ(row.tags[1].scope, 1u);
    EXPECT_EQ(row.tags[2].scope, 2u);
    EXPECT_EQ(row.tags[3].scope, 1u);
    // The size checks are ASSERTs because the lines after them index into the vectors, and a short
    // list would otherwise be read past its end.
    ASSERT_EQ(row.eventLists.size(), 20u);
    EXPECT_EQ(row.eventLists[0].eventListId, catalog.event_lists[0].event_list_id);
    EXPECT_EQ(row.eventLists[19].name, catalog.event_lists[19].name);
    ASSERT_EQ(row.playlists.size(), 20u);
    ASSERT_EQ(row.playlists[1].items.size(), 1u);
    EXPECT_EQ(row.playlists[1].items[0].audioLevelPercent, 80.0);
    EXPECT_EQ(row.playlists[1].items[0].memo, L"memo");

    ASSERT_EQ(row.events.size(), 1u);
    EXPECT_EQ(row.events[0].name, L"Goal");
    EXPECT_EQ(row.events[0].selectedInputSlots, std::vector<std::uint32_t>{2});
    ASSERT_EQ(row.events[0].clips.size(), 1u);
    const Core::PersistedReplayCatalogClipRow& stored = row.events[0].clips[0];
    EXPECT_EQ(stored.speedPercent, 50);
    // The relative segment outside the folder is left out; the next keeps position 3.
    ASSERT_EQ(stored.segments.size(), 3u);
    // Sort orders are source positions counted from 1, so source indexes 0, 2 and 3 give 1, 3 and
    // 4, with the gap left open.
    EXPECT_EQ(stored.segments[0].sortOrder, 1u);
    EXPECT_EQ(stored.segments[0].fileName, L"input_02/stream-1.avi");
    EXPECT_EQ(stored.segments[0].videoFrameCount, 30);
    EXPECT_EQ(stored.segments[0].inputSlots, std::vector<std::uint32_t>{2});
    EXPECT_EQ(stored.segments[1].sortOrder, 3u);
    EXPECT_EQ(stored.segments[1].fileName, L"/mnt/other/disk/stream-3.avi");
    EXPECT_EQ(stored.segments[2].sortOrder, 4u);
    EXPECT_EQ(stored.segments[2].fileName, L"input_02/stream-4.avi");
}

TEST(ReplayCatalogPersistence, ACatalogWithoutAFolderHasAnEmptySessionKey)
{
    // A default catalog has an empty session_directory. Its key must stay empty and not turn into
    // a path such as "." or the current folder.
    Replay::ReplayCatalogSnapshot catalog;
    catalog.buffer_id = L"b";
    EXPECT_EQ(ToPersistedReplayCatalog(L"c", catalog).sessionKey, L"");
}

// Rows come out in the order of the given numbers, and the texts carry the number: 2 gives "Name
// 2", "T2" and enabled false. A row applied by position instead of by number therefore shows up as
// a wrong name.
std::vector<ReplayInitialCatalogRowState> Rows(std::initializer_list<std::uint32_t> numbers)
{
    std::vector<ReplayInitialCatalogRowState> rows;
    for (const std::uint32_t number : numbers)
    {
        rows.push_back({number, L"Name " + std::to_wstring(number), L"T" + std::to_wstring(number), number != 2});
    }
    return rows;
}

TEST(ReplayCatalogPersistence, InitialRowsRenameTheFixedListsByNumber)
{
    for (const bool playlists : {false, true})
    {
        SCOPED_TRACE(playlists ? "playlists" : "event lists");
        Replay::ReplayCatalogSnapshot catalog = Replay::CreateDefaultReplayCatalog("/recordings/session", L"b");
        const auto trimTo = [&](std::size_t count)
        {
            catalog.event_lists.resize(count);
            catalog.playlists.resize(count);
        };
        // Both kinds of list are cut to three, so three rows fit either one and the count alone
        // cannot reveal that the wrong kind was renamed.
        trimTo(3);
        const Replay::ReplayCatalogSnapshot before = catalog;
        // No rows at all is accepted and changes nothing, although zero does not match the three
        // lists.
        EXPECT_TRUE(ApplyReplayInitialCatalogRows(catalog, {}, playlists).Succeeded());
        EXPECT_EQ(catalog, before);

        const std::wstring what = playlists ? L"playlist" : L"event";
        const RuntimeResult tooFew = ApplyReplayInitialCatalogRows(catalog, Rows({1, 2}), playlists);
        EXPECT_EQ(tooFew.code, RuntimeCode::InvalidArgument);
        EXPECT_NE(tooFew.message.find(L"must match the fixed " + what + L" count."), std::wstring::npos);
        // Each set has three rows, so it gets past the count check and fails on its numbers: 1 is
        // repeated, 0 lies below the range, 4 lies above it.
        for (const auto& numbers : {Rows({1, 1, 2}), Rows({0, 1, 2}), Rows({1, 2, 4})})
        {
            const RuntimeResult refused = ApplyReplayInitialCatalogRows(catalog, numbers, playlists);
            EXPECT_EQ(refused.code, RuntimeCode::InvalidArgument);
            EXPECT_NE(refused.message.find(L"numbers must match the fixed " + what + L" slots."), std::wstring::npos);
        }
        // One comparison covers all four refusals. In {1, 2, 4} two good rows come before the bad
        // one, so the rows must be validated before the first is written.
        EXPECT_EQ(catalog, before);

        // The rows are out of order on purpose: the first row carries number 2 and has to land in
        // the second list.
        ASSERT_TRUE(ApplyReplayInitialCatalogRows(catalog, Rows({2, 1, 3}), playlists).Succeeded());
        for (std::uint32_t number = 1; number <= 3; ++number)
        {
            const std::wstring name =
                playlists ? catalog.playlists[number - 1].name : catalog.event_lists[number - 1].name;
            const std::wstring tab =
                playlists ? catalog.playlists[number - 1].tab_name : catalog.event_lists[number - 1].tab_name;
            const bool enabled =
                playlists ? catalog.playlists[number - 1].enabled : catalog.event_lists[number - 1].enabled;
            EXPECT_EQ(name, L"Name " + std::to_wstring(number));
            EXPECT_EQ(tab, L"T" + std::to_wstring(number));
            EXPECT_EQ(enabled, number != 2);
        }
        // The other kind of list is untouched.
        if (playlists)
        {
            EXPECT_EQ(catalog.event_lists, before.event_lists);
        }
        else
        {
            EXPECT_EQ(catalog.playlists, before.playlists);
        }
    }
}

} // namespace
} // namespace Orvex::Native::Runtime
