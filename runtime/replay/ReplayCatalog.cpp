/*
 * Builds the starting catalog of a replay session and supplies the ordering, numbering, naming and
 * time helpers for working on one. The functions keep no state: they change the catalog passed by
 * reference or compute a value from their arguments. Events of all banks share one vector and
 * belong to a bank only through `event_list_id`, so per-bank work filters that vector by id.
 * Sorting by time ends in the renumbering pass, which takes vector order as the truth.
 */
#include "runtime/replay/ReplayCatalog.h"

#include "foundation/core/RandomIdentifier.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/WideClasses.h"

#include <algorithm>
#include <chrono>

namespace Orvex::Native::Replay
{
namespace
{

constexpr std::uint32_t kDefaultBankCount = 20;
constexpr std::uint32_t kEnabledDefaultCount = 10;

// An event with only an Out mark has In 0 and would otherwise sort ahead of everything; with In 0
// and Out 5000 its key is 5000.
std::int64_t EventTimeKey(const ReplayEventSnapshot& event)
{
    return event.in_timestamp_ns > 0 ? event.in_timestamp_ns : event.out_timestamp_ns;
}

} // namespace

ReplayCatalogSnapshot CreateDefaultReplayCatalog(const std::filesystem::path& session_directory, std::wstring buffer_id)
{
    ReplayCatalogSnapshot catalog;
    catalog.session_directory = session_directory;
    catalog.buffer_id = buffer_id.empty() ? std::wstring(L"Darara Didir Session 1") : std::move(buffer_id);
    for (std::uint32_t n = 1; n <= kDefaultBankCount; ++n)
    {
        const std::wstring digits = std::to_wstring(n);
        // Default ids are built from the number, not generated, so they are the same in every
        // default catalog and unique only within one.
        catalog.event_lists.push_back(ReplayEventListSnapshot{
            L"replay-event-list-default-" + digits, n, L"Event " + digits, L"E" + digits, n <= kEnabledDefaultCount});
    }
    for (std::uint32_t n = 1; n <= kDefaultBankCount; ++n)
    {
        const std::wstring digits = std::to_wstring(n);
        ReplayPlaylistSnapshot playlist;
        playlist.playlist_id = L"replay-playlist-default-" + digits;
        playlist.number = n;
        playlist.name = L"Playlist " + digits;
        playlist.tab_name = L"PL" + digits;
        playlist.enabled = n <= kEnabledDefaultCount;
        catalog.playlists.push_back(std::move(playlist));
    }
    return catalog;
}

void NormalizeReplayEventSortOrders(ReplayCatalogSnapshot& catalog)
{
    if (catalog.event_lists.empty() || catalog.events.empty())
    {
        return;
    }
    for (const ReplayEventListSnapshot& bank : catalog.event_lists)
    {
        // Counting restarts for each bank, so events of banks A, B, A in vector order get 1, 1, 2.
        std::uint32_t next = 1;
        for (ReplayEventSnapshot& event : catalog.events)
        {
            if (event.event_list_id == bank.event_list_id)
            {
                event.sort_order = next++;
            }
        }
    }
}

void SortReplayEventsByTime(ReplayCatalogSnapshot& catalog)
{
    for (const ReplayEventListSnapshot& bank : catalog.event_lists)
    {
        // `positions` holds the bank's vector indexes in ascending order, and `copies` the events
        // found there, one for one.
        std::vector<std::size_t> positions;
        std::vector<ReplayEventSnapshot> copies;
        for (std::size_t i = 0; i < catalog.events.size(); ++i)
        {
            if (catalog.events[i].event_list_id == bank.event_list_id)
            {
                positions.push_back(i);
                copies.push_back(catalog.events[i]);
            }
        }
        // Events equal in both time and creation time keep their present order, so sorting again
        // changes nothing.
        std::stable_sort(copies.begin(), copies.end(),
                         [](const ReplayEventSnapshot& left, const ReplayEventSnapshot& right)
                         {
                             const std::int64_t a = EventTimeKey(left);
                             const std::int64_t b = EventTimeKey(right);
                             if (a != b)
                             {
                                 return a < b;
                             }
                             return left.created_timestamp_ns < right.created_timestamp_ns;
                         });
        // Only this bank's slots are refilled: A at 50, B at 10, A at 30 becomes A at 30, B at 10,
        // A at 50.
        for (std::size_t i = 0; i < positions.size(); ++i)
        {
            catalog.events[positions[i]] = std::move(copies[i]);
        }
    }
    // The moved events still carry their old sort orders, so they must be renumbered here.
    NormalizeReplayEventSortOrders(catalog);
}

bool IsReplayEventPending(const ReplayEventSnapshot& event)
{
    if (!event.clips.empty())
    {
        return false;
    }
    return (event.in_timestamp_ns > 0 && event.out_timestamp_ns == 0) ||
           (event.in_timestamp_ns == 0 && event.out_timestamp_ns > 0);
}

std::wstring GenerateReplayId(std::wstring_view prefix)
{
    std::wstring id;
    if (!Core::Platform::TryCreateRandomIdentifier(prefix.empty() ? std::wstring_view(L"replay") : prefix, id))
    {
        // An empty id signals failure, so callers have to check for it before storing the result.
        id.clear();
    }
    return id;
}

std::uint32_t NextEventNumber(const std::vector<ReplayEventSnapshot>& events, std::wstring_view event_list_id)
{
    // Uses the largest number rather than a count, so gaps are not refilled: 1, 2, 5 gives 6, and
    // a bank without events gives 1.
    std::uint32_t largest = 0;
    for (const ReplayEventSnapshot& event : events)
    {
        if (event.event_list_id == event_list_id)
        {
            largest = std::max(largest, event.number);
        }
    }
    return largest + 1;
}

std::uint32_t NextEventSortOrder(const std::vector<ReplayEventSnapshot>& events, std::wstring_view event_list_id)
{
    std::uint32_t largest = 0;
    for (const ReplayEventSnapshot& event : events)
    {
        if (event.event_list_id == event_list_id)
        {
            largest = std::max(largest, event.sort_order);
        }
    }
    return largest + 1;
}

std::wstring NormalizeEventName(std::wstring name, std::uint32_t number)
{
    std::wstring trimmed = TrimReplayText(name);
    if (!trimmed.empty())
    {
        return trimmed;
    }
    return L"Event " + std::to_wstring(number == 0 ? 1u : number);
}

std::wstring TrimReplayText(std::wstring_view text)
{
    return std::wstring(Core::Text::TrimWideSpace(text));
}

bool ReplayNamesEqual(std::wstring_view left, std::wstring_view right)
{
    return left.size() == right.size() && Core::Text::LowerCodePoints(left) == Core::Text::LowerCodePoints(right);
}

std::int64_t ReplayWallClockNanoseconds()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Casting to microseconds drops the last three digits: 1,234,567 ns becomes 1,234,000. System
    // time can be set back, so later calls may return smaller values.
    return std::chrono::duration_cast<std::chrono::microseconds>(now).count() * 1000;
}

} // namespace Orvex::Native::Replay
