#pragma once

// The catalog of one replay session as one value: event banks, marked events with
// one clip per recorded input, playlists and the tag vocabulary. Every catalog
// operation takes a catalog by value and returns a changed copy or a failure.

#include "runtime/replay/ReplayResult.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Replay
{

// One recorded segment file. Times are nanoseconds on the buffer's recording clock,
// the end exclusive.
struct ReplayBufferSegmentSnapshot
{
    std::filesystem::path path;
    std::uint64_t sizeBytes = 0;
    std::int64_t startTime = 0;
    std::int64_t endTime = 0;
    std::uint64_t videoFrames = 0;
    std::uint64_t audioBlocks = 0;
    std::vector<std::uint32_t> inputSlots;

    bool operator==(const ReplayBufferSegmentSnapshot&) const = default;
};

enum class ReplayTagScope : std::uint32_t
{
    Event = 1,
    Playlist = 2,
};

struct ReplayTagSnapshot
{
    std::wstring tag_id;
    std::wstring name;
    ReplayTagScope scope = ReplayTagScope::Event;

    bool operator==(const ReplayTagSnapshot&) const = default;
};

// One event bank.
struct ReplayEventListSnapshot
{
    std::wstring event_list_id;
    std::uint32_t number = 0;
    std::wstring name;
    std::wstring tab_name;
    bool enabled = false;

    bool operator==(const ReplayEventListSnapshot&) const = default;
};

struct ReplayClipSnapshot
{
    std::wstring clip_id;
    std::wstring event_id;
    std::filesystem::path session_directory;
    std::uint32_t input_slot = 0;
    std::int64_t in_timestamp_ns = 0;
    std::int64_t out_timestamp_ns = 0;
    std::int32_t speed_percent = 0;
    std::wstring comment;
    std::vector<std::wstring> tags;
    std::vector<ReplayBufferSegmentSnapshot> segments;

    bool operator==(const ReplayClipSnapshot&) const = default;
};

struct ReplayEventSnapshot
{
    std::wstring event_id;
    std::wstring event_list_id;
    std::uint32_t number = 0;
    std::uint32_t sort_order = 0;
    std::wstring name;
    bool enabled = false;
    std::int64_t created_timestamp_ns = 0;
    std::int64_t in_timestamp_ns = 0;
    std::int64_t out_timestamp_ns = 0;
    std::vector<std::wstring> tags;
    std::vector<std::uint32_t> selected_input_slots;
    std::vector<ReplayClipSnapshot> clips;

    bool operator==(const ReplayEventSnapshot&) const = default;
};

struct ReplayPlaylistItemSnapshot
{
    std::wstring item_id;
    std::wstring playlist_id;
    std::wstring source_clip_id;
    std::uint32_t sort_order = 0;
    bool enabled = false;
    std::wstring display_name;
    std::int64_t in_timestamp_ns = 0;
    std::int64_t out_timestamp_ns = 0;
    std::int32_t speed_percent = 0;
    std::vector<std::wstring> tags;
    std::uint32_t primary_angle_slot = 0;
    std::wstring transition_name;
    double audio_level_percent = 100.0;
    std::wstring memo;

    bool operator==(const ReplayPlaylistItemSnapshot&) const = default;
};

struct ReplayPlaylistSnapshot
{
    std::wstring playlist_id;
    std::uint32_t number = 0;
    std::wstring name;
    std::wstring tab_name;
    bool enabled = false;
    std::vector<ReplayPlaylistItemSnapshot> items;

    bool operator==(const ReplayPlaylistSnapshot&) const = default;
};

struct ReplayCatalogSnapshot
{
    std::filesystem::path session_directory;
    std::wstring buffer_id;
    std::int64_t mark_in_timestamp_ns = 0;
    std::vector<ReplayTagSnapshot> tags;
    std::vector<ReplayEventListSnapshot> event_lists;
    std::vector<ReplayEventSnapshot> events;
    std::vector<ReplayPlaylistSnapshot> playlists;

    bool operator==(const ReplayCatalogSnapshot&) const = default;
};

// The outcome of an edit: the changed catalog and the id of the changed entity on
// success; an empty catalog and id on failure.
struct ReplayCatalogMutationResult
{
    ReplayResult result;
    std::wstring entity_id;
    ReplayCatalogSnapshot catalog;
};

// 20 banks ("Event n", tab "En") and 20 playlists ("Playlist n", tab "PLn"), the
// first 10 of each enabled; `buffer_id` "Darara Didir Session 1" when empty.
ReplayCatalogSnapshot CreateDefaultReplayCatalog(const std::filesystem::path& session_directory,
                                                 std::wstring buffer_id);

// Sort orders 1..n per bank, in `events` order; events of no bank keep theirs.
void NormalizeReplayEventSortOrders(ReplayCatalogSnapshot& catalog);

// Each bank's events into time order (In, else Out; then creation time), within the
// vector slots the bank already uses; then dense sort orders.
void SortReplayEventsByTime(ReplayCatalogSnapshot& catalog);

// No clips and exactly one boundary set (the other exactly 0).
bool IsReplayEventPending(const ReplayEventSnapshot& event);

// Shared by the catalog operations.
std::wstring GenerateReplayId(std::wstring_view prefix);
std::uint32_t NextEventNumber(const std::vector<ReplayEventSnapshot>& events, std::wstring_view event_list_id);
std::uint32_t NextEventSortOrder(const std::vector<ReplayEventSnapshot>& events, std::wstring_view event_list_id);
std::wstring NormalizeEventName(std::wstring name, std::uint32_t number);

// White space of the wide space class removed at both ends.
std::wstring TrimReplayText(std::wstring_view text);
// Same length and equal code point by code point after the simple lower-case mapping.
bool ReplayNamesEqual(std::wstring_view left, std::wstring_view right);
// The system clock as Unix nanoseconds, at microsecond resolution.
std::int64_t ReplayWallClockNanoseconds();

} // namespace Orvex::Native::Replay
