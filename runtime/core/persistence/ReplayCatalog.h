#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The replay catalog of a collection as one value: definitions (tags, event lists,
// playlists) kept in the workspace database, and the entries of one recording session
// (events, clips, segments, playlist items) kept in that session folder's own catalog.
namespace Orvex::Native::Core
{

struct PersistedReplayCatalogTagRow
{
    std::wstring tagId;
    std::wstring name;
    // 1 or 2: event tags and playlist tags.
    std::uint32_t scope = 1;
};

struct PersistedReplayCatalogEventListRow
{
    std::wstring eventListId;
    std::uint32_t number = 1;
    std::wstring name;
    std::wstring tabName;
    bool enabled = true;
};

struct PersistedReplayCatalogSegmentRow
{
    // 0 stores the segment's 1-based position in its clip.
    std::uint32_t sortOrder = 1;
    std::wstring fileName;
    std::int64_t bytes = 0;
    std::int64_t startTimestampNs = 0;
    std::int64_t endTimestampNs = 0;
    std::int64_t videoFrameCount = 0;
    std::int64_t audioBlockCount = 0;
    // Replay input slots, each 1 to 64.
    std::vector<std::uint32_t> inputSlots;
};

struct PersistedReplayCatalogClipRow
{
    std::wstring clipId;
    std::wstring eventId;
    std::uint32_t inputSlot = 0;
    std::int64_t inTimestampNs = 0;
    std::int64_t outTimestampNs = 0;
    std::int32_t speedPercent = 100;
    std::wstring comment;
    std::vector<std::wstring> tags;
    std::vector<PersistedReplayCatalogSegmentRow> segments;
};

struct PersistedReplayCatalogEventRow
{
    std::wstring eventId;
    std::wstring eventListId;
    std::uint32_t number = 1;
    std::uint32_t sortOrder = 1;
    std::wstring name;
    bool enabled = true;
    std::int64_t createdTimestampNs = 0;
    std::int64_t inTimestampNs = 0;
    std::int64_t outTimestampNs = 0;
    std::vector<std::wstring> tags;
    std::vector<std::uint32_t> selectedInputSlots;
    std::vector<PersistedReplayCatalogClipRow> clips;
};

struct PersistedReplayCatalogPlaylistItemRow
{
    std::wstring itemId;
    std::wstring playlistId;
    std::wstring sourceClipId;
    std::uint32_t sortOrder = 1;
    bool enabled = true;
    std::wstring displayName;
    std::int64_t inTimestampNs = 0;
    std::int64_t outTimestampNs = 0;
    std::int32_t speedPercent = 100;
    std::vector<std::wstring> tags;
    std::uint32_t primaryAngleSlot = 0;
    std::wstring transitionName;
    double audioLevelPercent = 100.0;
    std::wstring memo;
};

struct PersistedReplayCatalogPlaylistRow
{
    std::wstring playlistId;
    std::uint32_t number = 1;
    std::wstring name;
    std::wstring tabName;
    bool enabled = true;
    std::vector<PersistedReplayCatalogPlaylistItemRow> items;
};

struct PersistedReplayCatalogRow
{
    std::wstring collectionId;
    // The session folder's absolute path.
    std::wstring sessionKey;
    std::wstring bufferId;
    std::int64_t markInTimestampNs = 0;
    std::vector<PersistedReplayCatalogTagRow> tags;
    std::vector<PersistedReplayCatalogEventListRow> eventLists;
    std::vector<PersistedReplayCatalogEventRow> events;
    std::vector<PersistedReplayCatalogPlaylistRow> playlists;
};

struct PersistedReplayCatalogSessionRow
{
    std::wstring sessionKey;
    std::wstring bufferId;
};

} // namespace Orvex::Native::Core
