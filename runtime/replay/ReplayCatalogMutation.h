/*
 * Declares the request and the entry point for catalog edits. One flat request serves all
 * operations: `operation` picks the edit, the ids name what it touches, and the remaining fields
 * carry values that a given operation may or may not read. A filled `selected_ids` turns the
 * request into one edit per entry. MutateReplayCatalog normalises names, tags, speed and audio
 * level itself, so callers may pass them raw.
 */
#pragma once

// Edits of a replay catalog: one pure function over values that applies one of 24
// operations (or one operation over a selection) and returns the changed copy or a
// failure that changed nothing.

#include "runtime/replay/ReplayCatalog.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Orvex::Native::Replay
{

// Numbering starts at 1, so a zero value is refused. Values are not grouped by family (8 and 24
// both concern playlist items), and Dispatch needs a case for a new one.
enum class ReplayCatalogMutationOperation : std::uint32_t
{
    CreateTag = 1,
    UpdateTag = 2,
    DeleteTag = 3,
    UpdateEvent = 4,
    DeleteEvent = 5,
    UpdatePlaylist = 6,
    AddPlaylistItem = 7,
    PatchPlaylistItem = 8,
    DeletePlaylistItem = 9,
    MovePlaylistItem = 10,
    UpdateClip = 11,
    UpdateEventList = 12,
    DiscardPendingEvent = 13,
    CopyEventToEventList = 14,
    MoveEventToEventList = 15,
    DuplicateEvent = 16,
    ReorderEvent = 17,
    SetEventBoundary = 18,
    SetEventSpeed = 19,
    SetClipTags = 20,
    SetPlaylistItemTags = 21,
    SetClipComment = 22,
    SetEventSelectedInputs = 23,
    DuplicatePlaylistItem = 24,
};

// Bits of `patch_fields`: the playlist item fields a patch writes.
inline constexpr std::uint32_t kReplayPatchSpeed = 1;
inline constexpr std::uint32_t kReplayPatchTags = 2;
inline constexpr std::uint32_t kReplayPatchAngle = 4;
inline constexpr std::uint32_t kReplayPatchTransition = 8;
inline constexpr std::uint32_t kReplayPatchAudioLevel = 16;
inline constexpr std::uint32_t kReplayPatchMemo = 32;
// The sum of the six bits above; a seventh bit, 64, would make it 127. Tags and memo together are
// 2 + 32 = 34.
inline constexpr std::uint32_t kReplayPatchAllFields = 63;

// The most entries one selection may hold.
inline constexpr std::size_t kReplayMaxSelectedIds = 1024;

struct ReplayCatalogMutationRequest
{
    std::filesystem::path session_directory;
    ReplayCatalogMutationOperation operation = ReplayCatalogMutationOperation::UpdateEvent;
    ReplayTagScope scope = ReplayTagScope::Event;
    std::wstring tag_id;
    std::wstring event_list_id;
    std::wstring event_id;
    // Entries are trimmed; a blank or repeated one refuses the whole request.
    std::vector<std::wstring> selected_ids;
    std::wstring clip_id;
    std::wstring playlist_id;
    std::wstring item_id;
    std::wstring source_clip_id;
    std::wstring name;
    std::wstring tab_name;
    std::wstring display_name;
    std::uint32_t number = 0;
    std::uint32_t sort_order = 0;
    bool enabled = true;
    bool has_in_timestamp = false;
    bool has_out_timestamp = false;
    std::int64_t in_timestamp_ns = 0;
    std::int64_t out_timestamp_ns = 0;
    std::uint32_t speed_percent = 0;
    std::vector<std::wstring> tag_names;
    bool has_selected_input_slots = false;
    std::vector<std::uint32_t> selected_input_slots;
    std::uint32_t primary_angle_slot = 0;
    std::wstring transition_name;
    double audio_level_percent = 100.0;
    std::wstring memo;
    std::uint32_t patch_fields = 0;
    // RunBatch sets this for each clip it adds from a selection.
    bool use_event_defaults = false;
};

ReplayCatalogMutationResult MutateReplayCatalog(ReplayCatalogSnapshot catalog, ReplayCatalogMutationRequest request);

} // namespace Orvex::Native::Replay
