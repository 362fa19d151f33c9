#pragma once

// What the replay exports share: the checks of text lists and flags in argument
// records, their conversion, and the view of one recorded segment.

#include "orvex/runtime/replay.h"

#include "foundation/text/Paths.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/replay/ReplayCatalog.h"
#include "runtime/session/UiLocalization.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Runtime::ReplayExports
{

inline bool IsFlag(std::uint32_t value) noexcept
{
    return value <= 1;
}

inline bool HasText(const char16_t* text) noexcept
{
    return text != nullptr && text[0] != u'\0';
}

// A list of `count` texts: none when the count is 0, else a non-null array without null
// entries.
inline bool TextsValid(const char16_t* const* texts, std::uint64_t count) noexcept
{
    if (count == 0)
    {
        return true;
    }
    if (texts == nullptr)
    {
        return false;
    }
    for (std::uint64_t index = 0; index < count; ++index)
    {
        if (texts[index] == nullptr)
        {
            return false;
        }
    }
    return true;
}

// The texts of a list that TextsValid accepted.
inline std::vector<std::wstring> TextsOf(const char16_t* const* texts, std::uint64_t count)
{
    std::vector<std::wstring> copied;
    copied.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t index = 0; index < count; ++index)
    {
        copied.push_back(Abi::FromAbiText(texts[index]));
    }
    return copied;
}

// Status 1 with the text of a localization key.
inline OrvexRuntimeStatus Refused(std::wstring_view key)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, UiMessage(key));
}

inline OrvexRuntimeReplayBufferSegmentView SegmentView(RuntimeAbiTextOwner& texts,
                                                       const Replay::ReplayBufferSegmentSnapshot& segment)
{
    OrvexRuntimeReplayBufferSegmentView view{};
    view.size = sizeof(OrvexRuntimeReplayBufferSegmentView);
    view.file_path = texts.View(Core::Paths::ToWideText(segment.path));
    view.bytes = segment.sizeBytes;
    view.start_timestamp_ns = segment.startTime;
    view.end_timestamp_ns = segment.endTime;
    view.video_frame_count = segment.videoFrames;
    view.audio_block_count = segment.audioBlocks;
    return view;
}

} // namespace Orvex::Native::Runtime::ReplayExports

namespace Orvex::Native::Runtime
{

// Fills `record` with views of the catalog, which the record's owner keeps until the
// record is disposed: every tag, event list, event, clip (all events' clips in one
// array, each event naming its range), playlist and playlist item, in catalog order.
OrvexRuntimeStatus HandOutReplayCatalogSnapshot(Replay::ReplayCatalogSnapshot catalog,
                                                OrvexRuntimeReplayCatalogSnapshot& record);

// The bodies behind orvex_runtime_replay_swap_program_preview and
// orvex_runtime_replay_toggle_event_input, which the replay control jobs run too.
OrvexRuntimeStatus orvex_runtime_replay_swap_program_preview_implementation(OrvexRuntimeHandle handle);
OrvexRuntimeStatus orvex_runtime_replay_toggle_event_input_implementation(OrvexRuntimeHandle handle,
                                                                          std::uint32_t inputSlot);

} // namespace Orvex::Native::Runtime
