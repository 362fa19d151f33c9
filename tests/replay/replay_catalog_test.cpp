/*
 * Checks the catalog functions that need no playback session: building the default lists,
 * numbering and naming events, telling whether an event is pending, sorting by time and generating
 * ids. The tests work on plain values in memory, and the local Event helper fills in what they
 * compare. Times are nanoseconds, with 0 standing for a boundary that has not been set. Numbering
 * and sorting both work per event list, so several tests mix events of two lists to show that one
 * does not disturb the other.
 */
#include "runtime/replay/ReplayCatalog.h"

#include "ReplayTestCatalogs.h"

#include <gtest/gtest.h>

namespace Orvex::Native::Replay
{
namespace
{

using Testing::kSecond;

ReplayEventSnapshot Event(std::wstring id, std::wstring bank, std::int64_t in, std::int64_t out,
                          std::int64_t created = 0)
{
    ReplayEventSnapshot event;
    event.event_id = std::move(id);
    event.event_list_id = std::move(bank);
    event.in_timestamp_ns = in;
    event.out_timestamp_ns = out;
    event.created_timestamp_ns = created;
    return event;
}

TEST(ReplayCatalog, AFreshCatalogHasTwentyBanksAndPlaylistsTheFirstTenEnabled)
{
    const ReplayCatalogSnapshot catalog = CreateDefaultReplayCatalog("/rec/s1", L"");
    // An empty name falls back to this fixed text; the last line of the test shows that a given
    // name is kept.
    EXPECT_EQ(catalog.buffer_id, L"Darara Didir Session 1");
    EXPECT_EQ(catalog.session_directory, "/rec/s1");
    ASSERT_EQ(catalog.event_lists.size(), 20u);
    ASSERT_EQ(catalog.playlists.size(), 20u);
    for (std::uint32_t n = 1; n <= 20; ++n)
    {
        const ReplayEventListSnapshot& bank = catalog.event_lists[n - 1];
        EXPECT_EQ(bank.event_list_id, L"replay-event-list-default-" + std::to_wstring(n));
        EXPECT_EQ(bank.number, n);
        EXPECT_EQ(bank.name, L"Event " + std::to_wstring(n));
        EXPECT_EQ(bank.tab_name, L"E" + std::to_wstring(n));
        EXPECT_EQ(bank.enabled, n <= 10);
        const ReplayPlaylistSnapshot& playlist = catalog.playlists[n - 1];
        EXPECT_EQ(playlist.playlist_id, L"replay-playlist-default-" + std::to_wstring(n));
        EXPECT_EQ(playlist.name, L"Playlist " + std::to_wstring(n));
        EXPECT_EQ(playlist.tab_name, L"PL" + std::to_wstring(n));
        EXPECT_EQ(playlist.enabled, n <= 10);
    }
    EXPECT_TRUE(catalog.events.empty());
    EXPECT_TRUE(catalog.tags.empty());
    EXPECT_EQ(CreateDefaultReplayCatalog("/rec/s1", L"Final").buffer_id, L"Final");
}

TEST(ReplayCatalog, NextNumbersCountOnlyTheBanksOwnEvents)
{
    std::vector<ReplayEventSnapshot> events;
    for (const std::uint32_t number : {1u, 2u, 7u})
    {
        ReplayEventSnapshot event = Event(L"e" + std::to_wstring(number), L"bank-1", 0, 0);
        event.number = number;
        // Sort orders are shifted by 10 so that the two functions cannot give the same answer by
        // accident.
        event.sort_order = number + 10;
        events.push_back(event);
    }
    ReplayEventSnapshot other = Event(L"x", L"bank-2", 0, 0);
    other.number = 40;
    events.push_back(other);
    // The result is the highest number plus one: 1, 2 and 7 give 8, neither the free 3 nor the
    // count plus one. The 40 belongs to another list and is ignored, and a list without events
    // starts at 1.
    EXPECT_EQ(NextEventNumber(events, L"bank-1"), 8u);
    EXPECT_EQ(NextEventSortOrder(events, L"bank-1"), 18u);
    EXPECT_EQ(NextEventNumber(events, L"bank-3"), 1u);
}

TEST(ReplayCatalog, EventNamesAreTrimmedOrNumbered)
{
    EXPECT_EQ(NormalizeEventName(L"  ", 4), L"Event 4");
    // Number 0 is raised to 1 in the generated name, matching lists that count from 1.
    EXPECT_EQ(NormalizeEventName(L"", 0), L"Event 1");
    EXPECT_EQ(NormalizeEventName(L"  Goal \t", 9), L"Goal");
}

TEST(ReplayCatalog, PendingMeansNoClipsAndExactlyOneBoundary)
{
    struct Case
    {
        std::int64_t in;
        std::int64_t out;
        bool clip;
        bool pending;
    };
    // A boundary counts as set when it is above zero, so -1 is treated like 0. One boundary alone
    // is pending, both or none are not, and a clip ends the pending state even when the boundaries
    // would allow it.
    const Case cases[] = {
        {5 * kSecond, 0, false, true}, {5 * kSecond, 0, true, false}, {0, 0, false, false},
        {0, 3 * kSecond, false, true}, {2, 3, false, false},          {-1, 0, false, false},
        {0, -1, false, false},
    };
    for (const Case& entry : cases)
    {
        ReplayEventSnapshot event = Event(L"e", L"b", entry.in, entry.out);
        if (entry.clip)
        {
            event.clips.emplace_back();
        }
        EXPECT_EQ(IsReplayEventPending(event), entry.pending) << entry.in << " " << entry.out;
    }
}

TEST(ReplayCatalog, TimeOrderSortsEachBankInsideItsOwnSlots)
{
    ReplayCatalogSnapshot catalog = CreateDefaultReplayCatalog("/rec/s1", L"");
    const std::wstring bank1 = catalog.event_lists[0].event_list_id;
    const std::wstring bank2 = catalog.event_lists[1].event_list_id;
    // An event sorts by its in point, or by its out point when the in point is 0, so a40 counts as
    // 40 s. The two events at 10 s are decided by creation time, 100 before 200; their out points,
    // 25 s and 20 s, would give the opposite order.
    catalog.events = {
        Event(L"a40", bank1, 0, 40 * kSecond),
        Event(L"other-late", bank2, 50 * kSecond, 0),
        Event(L"a30", bank1, 30 * kSecond, 0),
        Event(L"other-early", bank2, 1 * kSecond, 2 * kSecond),
        Event(L"a10-second", bank1, 10 * kSecond, 20 * kSecond, 200),
        Event(L"a10-first", bank1, 10 * kSecond, 25 * kSecond, 100),
    };
    SortReplayEventsByTime(catalog);
    std::vector<std::wstring> order;
    for (const ReplayEventSnapshot& event : catalog.events)
    {
        order.push_back(event.event_id);
    }
    // The first list held indexes 0, 2, 4 and 5 and the second held 1 and 3. Each list is sorted
    // within those places, so the pattern of lists along the array is the same as before.
    EXPECT_EQ(order,
              (std::vector<std::wstring>{L"a10-first", L"other-early", L"a10-second", L"other-late", L"a30", L"a40"}));
    // Sort orders are renumbered from 1 within each list, which is why 1 and 2 appear twice.
    const std::vector<std::uint32_t> sortOrders = {1, 1, 2, 2, 3, 4};
    for (std::size_t i = 0; i < sortOrders.size(); ++i)
    {
        EXPECT_EQ(catalog.events[i].sort_order, sortOrders[i]) << i;
    }
}

TEST(ReplayCatalog, IdsArePrefixedVersionFourHex)
{
    const std::wstring id = GenerateReplayId(L"replay-clip");
    // The prefix with its underscore has 12 characters, and 32 hex digits without dashes follow.
    ASSERT_EQ(id.size(), std::wstring(L"replay-clip_").size() + 32);
    EXPECT_EQ(id.substr(0, 12), L"replay-clip_");
    for (const wchar_t c : id.substr(12))
    {
        EXPECT_TRUE((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'));
    }
    // The thirteenth hex digit of a UUID holds its version, so it is fixed at 4 while the digits
    // around it vary.
    EXPECT_EQ(id[12 + 12], L'4');
    EXPECT_EQ(GenerateReplayId(L"").substr(0, 7), L"replay_");
    EXPECT_NE(GenerateReplayId(L"x"), GenerateReplayId(L"x"));
}

} // namespace
} // namespace Orvex::Native::Replay
