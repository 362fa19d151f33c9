/*
 * Describes recorded segments and picks values out of catalogs for comparison, all in memory: the
 * paths under /rec/s1 are only names and no file is opened. Times go in as whole seconds and are
 * stored as nanoseconds.
 */
#pragma once

// Small catalogs and segment lists for the replay catalog tests.

#include "runtime/replay/ReplayCatalog.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Native::Replay::Testing
{

inline constexpr std::int64_t kSecond = 1'000'000'000;

inline ReplayBufferSegmentSnapshot Segment(std::string name, std::int64_t start_s, std::int64_t end_s,
                                           std::vector<std::uint32_t> slots)
{
    ReplayBufferSegmentSnapshot segment;
    segment.path = std::filesystem::path("/rec/s1") / name;
    segment.sizeBytes = 1000;
    segment.startTime = start_s * kSecond;
    segment.endTime = end_s * kSecond;
    segment.videoFrames = 30;
    segment.inputSlots = std::move(slots);
    return segment;
}

// Inputs 1 and 2 recorded from 0 to 60 s in one segment each.
inline std::vector<ReplayBufferSegmentSnapshot> TwoInputSegments()
{
    return {Segment("stream-1.avi", 0, 60, {1}), Segment("stream-2.avi", 0, 60, {2})};
}

// Returns the first match, or null. The pointer leads into the catalog, so it is valid only while
// that lives and its event list is unchanged.
inline const ReplayEventSnapshot* EventById(const ReplayCatalogSnapshot& catalog, const std::wstring& id)
{
    for (const ReplayEventSnapshot& event : catalog.events)
    {
        if (event.event_id == id)
        {
            return &event;
        }
    }
    return nullptr;
}

// Keeps clip order and repeats: clips of inputs 1, 2 and 1 give {1, 2, 1}.
inline std::vector<std::uint32_t> ClipSlots(const ReplayEventSnapshot& event)
{
    std::vector<std::uint32_t> slots;
    for (const ReplayClipSnapshot& clip : event.clips)
    {
        slots.push_back(clip.input_slot);
    }
    return slots;
}

} // namespace Orvex::Native::Replay::Testing
