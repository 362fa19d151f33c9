#pragma once

// What a replay export writes before anything is read: the request, the selection of
// clips, events and playlist items turned into groups (one file each) of work items
// with their speeds and transitions, the file of every group, and each item's place
// on the output timeline with the recorded time of every output frame.

#include "runtime/output/OutputSessionRecords.h"
#include "runtime/replay/ReplayCatalog.h"
#include "runtime/replay/ReplayPlaybackSession.h"
#include "runtime/replay/ReplayResult.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Orvex::Native::Replay
{

enum class ReplayExportScope : std::uint32_t
{
    Clip = 1,
    Event = 2,
    AllEvents = 3,
    Playlist = 4,
    PlaylistItem = 5,
    AllPlaylists = 6,
};

// 1 the input's own recorded sound, 2 the recorded master sound.
inline constexpr std::uint32_t kReplayExportAudioFollow = 1;
inline constexpr std::uint32_t kReplayExportAudioMaster = 2;
// 1 every recorded channel, 2 channels 1-2, 3 channels 3-4.
inline constexpr std::uint32_t kReplayExportAllChannels = 1;
inline constexpr std::uint32_t kReplayExportChannels12 = 2;
inline constexpr std::uint32_t kReplayExportChannels34 = 3;

inline constexpr std::uint32_t kReplayExportDefaultFinishTimeoutMs = 30'000;

struct ReplayExportRequest
{
    // The transition into each playlist item, by item id.
    std::map<std::wstring, ReplayPlaybackTransitionConfig> playlistItemTransitions;
    std::uint32_t scope = static_cast<std::uint32_t>(ReplayExportScope::Clip);
    std::filesystem::path sessionFolder;
    ReplayCatalogSnapshot catalog;
    // A target file, for a single file only; otherwise names are made in the folder.
    std::filesystem::path outputFile;
    std::filesystem::path outputFolder;
    std::wstring exportName;
    std::wstring format = L"mkv";
    Output::OutputRenderProfileConfig renderProfile;
    std::wstring eventId;
    std::vector<std::wstring> eventIds;
    std::wstring clipId;
    std::wstring playlistId;
    std::wstring playlistItemId;
    // Only events and playlist items with this tag; empty for all.
    std::wstring tag;
    // 0 takes the recorded value.
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t fpsNumerator = 0;
    std::uint32_t fpsDenominator = 0;
    bool includeAudio = true;
    std::uint32_t audioSource = kReplayExportAudioFollow;
    std::uint32_t audioChannels = kReplayExportAllChannels;
    bool overwrite = false;
    // One file per event or playlist item instead of one per selection or playlist.
    bool separateFiles = false;
    // 0 is 30 s.
    std::uint32_t finishTimeoutMilliseconds = 0;
    std::function<bool()> cancelRequested;
    std::function<void(std::uint64_t filesDone, std::uint64_t filesTotal, const std::filesystem::path& file)> progress;
};

struct ReplayExportWorkItem
{
    ReplayClipSnapshot clip;
    std::wstring eventId;
    std::wstring playlistId;
    std::wstring playlistItemId;
    std::int64_t startTime = 0;
    std::int64_t endTime = 0;
    // 0 inherits the speed of the item before it in the same playlist (100 first).
    std::int64_t speedPercent = 0;
    double audioLevelPercent = 100.0;
    ReplayPlaybackTransitionConfig transition;
    // The item's frames on the output timeline, [startFrame, endFrame); the first
    // `overlapFrames` of them are a transition from the item before.
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0;
    std::int64_t overlapFrames = 0;
};

struct ReplayExportGroup
{
    std::vector<ReplayExportWorkItem> items;
    // Names the file when the export writes several.
    std::wstring label;
    std::wstring eventId;
    std::wstring clipId;
    std::wstring playlistId;
    std::wstring playlistItemId;
};

// The recorded picture format, the fallback for every value the request leaves 0.
struct ReplayExportRecordedFormat
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t fpsNumerator = 0;
    std::uint32_t fpsDenominator = 0;
};

struct ReplayExportPlan
{
    std::vector<ReplayExportGroup> groups;
    // The file of each group, in group order.
    std::vector<std::filesystem::path> paths;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t fpsNumerator = 0;
    std::uint32_t fpsDenominator = 0;
};

// The request's own checks, before the manifest is read: a session folder, an absolute
// output file or folder, and an audio source and channel choice that go together.
ReplayResult CheckReplayExportRequest(const ReplayExportRequest& request);

// The selection of the request's catalog as groups with prepared work items, the
// output format and the file of every group; a refused selection, item or format, or
// a cancellation before the first file, fails.
ReplayResult PlanReplayExport(const ReplayExportRequest& request, const ReplayExportRecordedFormat& recorded,
                              ReplayExportPlan& plan);

const ReplayClipSnapshot* FindReplayClipById(const ReplayCatalogSnapshot& catalog, std::wstring_view id);
// The clip an item plays: its source clip, or with a primary angle the clip of that
// input slot of the source clip's event.
const ReplayClipSnapshot* ResolveReplayPlaylistClip(const ReplayCatalogSnapshot& catalog,
                                                    const ReplayPlaylistItemSnapshot& item);

// The file of every group: `outputFile` with the format's extension for a single
// group, else the cleaned export name (and the cleaned group label when there are
// several, both cleaned as folder names are) in `outputFolder`. A name an earlier group already took gets "_2", "_3",
// ... before its extension, so no group overwrites another's file.
std::vector<std::filesystem::path> ReplayExportPathsForGroups(const ReplayExportRequest& request,
                                                              const std::vector<ReplayExportGroup>& groups);

// ⌈den × 10^9 / num⌉ ns, at least 1; 16,666,667 for a zero numerator.
std::int64_t ReplayExportFrameInterval(std::uint32_t fpsNumerator, std::uint32_t fpsDenominator) noexcept;

// Places every item on the output timeline: its frame count at its speed, and the
// frames its transition overlaps the item before; returns the timeline's length.
std::int64_t LayOutReplayExportTimeline(std::vector<ReplayExportWorkItem>& items, std::uint32_t fpsNumerator,
                                        std::uint32_t fpsDenominator);

// The recorded time output frame `frame` of `item` shows: in + (frame − startFrame) ×
// interval × speed ÷ 100 to the nearest nanosecond, kept below the item's out point.
std::int64_t ReplayExportSourceTime(const ReplayExportWorkItem& item, std::int64_t frame,
                                    std::int64_t frameInterval) noexcept;

// The item that output frame `frame` belongs to, and whether the frame is in its
// transition from the item before; false past the timeline's end.
bool FindReplayExportFrame(const std::vector<ReplayExportWorkItem>& items, std::int64_t frame, std::size_t& item,
                           bool& inTransition) noexcept;

} // namespace Orvex::Native::Replay
