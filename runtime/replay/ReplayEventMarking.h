#pragma once

// Operator marks on the recorded timeline become catalog events: a whole event, or
// an In or Out boundary that waits in its bank for the opposite one. Completing or
// creating an event makes one clip per recorded input that covers the range.

#include "runtime/replay/ReplayCatalog.h"
#include "runtime/replay/ReplaySessionSettings.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Orvex::Native::Replay
{

enum class ReplayEventMarkKind : std::uint32_t
{
    Whole = 0,
    In = 1,
    Out = 2,
};

struct ReplayEventMarkRequest
{
    enum class TimeSource : std::uint32_t
    {
        Automatic = 1,
        Newest = 2,
        Position = 3,
        NewestAndSeek = 4,
    };

    std::wstring buffer_id;
    std::wstring name;
    std::wstring tag;
    std::uint32_t event_list_number = 0;
    std::uint32_t duration_seconds = 0;
    std::int64_t in_timestamp_ns = 0;
    std::int64_t out_timestamp_ns = 0;
    ReplayEventMarkKind kind = ReplayEventMarkKind::Whole;
    std::int64_t timestamp_ns = 0;
    TimeSource time_source = TimeSource::Automatic;
    std::vector<std::uint32_t> input_slots;
    std::wstring pending_event_id;
    std::vector<std::uint32_t> selected_input_slots;
};

struct ReplayEventMarkResult
{
    ReplayResult result;
    std::wstring event_id;
    ReplayCatalogSnapshot catalog;
};

// One mark as the operator made it, `mark_timestamp_ns` being the resolved frame
// inside the recorded range [buffer_start_ns, buffer_end_ns]. Closes every pending
// event first (the matching one at the mark, the others by the pre- or post-roll);
// succeeds as a whole or changes nothing.
ReplayEventMarkResult MarkReplayEventInCatalog(ReplayCatalogSnapshot catalog, ReplayEventMarkRequest request,
                                               const ReplaySessionSettingsSnapshot& settings,
                                               std::int64_t buffer_start_ns, std::int64_t buffer_end_ns,
                                               std::int64_t mark_timestamp_ns, bool live,
                                               const std::vector<ReplayBufferSegmentSnapshot>& segments);

// A new event over the request's range, or the pending event `pending_event_id`
// completed, with its clips made from the overlapping segments.
ReplayEventMarkResult AddReplayEventToCatalog(ReplayCatalogSnapshot catalog, ReplayEventMarkRequest request,
                                              std::vector<ReplayBufferSegmentSnapshot> segments);

// A pending event with one boundary at `timestamp_ns`.
ReplayEventMarkResult BeginReplayEventBoundaryInCatalog(ReplayCatalogSnapshot catalog, std::uint32_t event_list_number,
                                                        std::int64_t timestamp_ns, ReplayEventMarkKind kind,
                                                        std::wstring name);

} // namespace Orvex::Native::Replay
