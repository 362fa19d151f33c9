/*
 * Answers two replay status queries with JSON built from runtime snapshots.
 * ReadReplayStatusResponse matches the command id against the catalog, requests the snapshots that
 * command needs and passes them to a body builder, which only reads them. The hardware body looks
 * its channels up through a small nullable wrapper, so a missing channel turns into neutral values
 * instead of an error. Those wrappers point into the playback snapshot, so the body must be
 * finished before the snapshot is disposed.
 */
#include "automation/src/ReplayStatusResponse.h"

#include "automation/src/AutomationRecords.h"
#include "automation/src/CommandCatalog.h"
#include "automation/src/CommandRegistry.h"
#include "automation/src/JsonBody.h"

#include "foundation/text/TextEncoding.h"

#include "orvex/runtime/lifecycle.h"

#include <algorithm>
#include <string_view>

namespace Orvex::Native::Automation
{

namespace
{

// ChannelA and ChannelB are channel ids, while Playing and Paused are playback states matching
// cases 2 and 3 of ReplayPlaybackStateText. ChannelB and Playing share the value 2 but belong to
// different fields.
constexpr std::uint32_t ChannelA = 1;
constexpr std::uint32_t ChannelB = 2;
constexpr std::uint32_t Playing = 2;
constexpr std::uint32_t Paused = 3;

// A null pointer, a zero length or text that cannot be converted is empty.
std::wstring ViewText(const OrvexRuntimeTextView& view)
{
    std::wstring wide;
    if (view.data == nullptr || view.length == 0 ||
        !Core::Text::TryUtf16ToWide(std::u16string_view(view.data, static_cast<std::size_t>(view.length)), wide))
    {
        // Returning a fresh string instead of wide keeps whatever a failed conversion left behind
        // out of the body.
        return {};
    }
    return wide;
}

// Negative times are clamped to zero and the cast to double comes before the division, so
// fractions survive: 1,500,000,000 gives 1.5 and -5 gives 0.
double Seconds(std::int64_t nanoseconds) noexcept
{
    return static_cast<double>(std::max<std::int64_t>(0, nanoseconds)) / 1'000'000'000.0;
}

// By the numbering in ReplayBufferStateText these are starting, active and stopping, so a buffer
// that is still winding down counts as active, while stopped (5) and failed (6) do not.
bool IsBufferActive(std::uint32_t state) noexcept
{
    return state >= 2 && state <= 4;
}

// Every id other than 2 gives "A", including 0, so the letter alone does not show that such a
// channel exists in the snapshot.
const char* ChannelLetter(std::uint32_t channelId) noexcept
{
    return channelId == ChannelB ? "B" : "A";
}

// What one playback channel view tells; absent when no view has the channel id.
struct ChannelView
{
    // Borrowed from the snapshot's channel array and never freed here; it must not be used after
    // the snapshot is disposed.
    const OrvexRuntimeReplayPlaybackChannelView* view = nullptr;

    explicit operator bool() const noexcept { return view != nullptr; }
    // The one accessor that reads the view without a null check, so callers test the wrapper
    // first, as the deck names and ReplayChannelHardwareJson do.
    std::uint32_t Id() const noexcept { return view->channel; }
    std::uint32_t State() const noexcept { return view ? view->state : 0; }
    bool Loaded() const noexcept { return view && view->is_loaded != 0; }
    bool Loop() const noexcept { return view && view->loop_enabled != 0; }
    bool Reverse() const noexcept { return view && view->reverse != 0; }
    // A missing channel reports 100 percent rather than 0, unlike the other numeric accessors,
    // whose fallback is zero.
    std::int32_t SpeedPercent() const noexcept { return view ? view->speed_percent : 100; }
    std::uint32_t InputSlot() const noexcept { return view ? view->input_slot : 0; }
    std::wstring EventId() const { return view ? ViewText(view->event_id) : std::wstring(); }
    std::wstring ClipId() const { return view ? ViewText(view->clip_id) : std::wstring(); }
    double DurationSeconds() const noexcept { return view ? Seconds(view->duration_ns) : 0.0; }
    double PositionSeconds() const noexcept { return view ? Seconds(view->position_ns) : 0.0; }
    std::uint32_t QueueIndex() const noexcept { return view ? view->queue_position : 0; }
    std::uint32_t QueueCount() const noexcept { return view ? view->queue_count : 0; }
    bool IsPlaying() const noexcept { return view && State() == Playing; }
    bool IsPaused() const noexcept { return view && State() == Paused; }
};

// Returns the first view with the id, so a later duplicate is ignored. A null array counts as
// empty whatever channel_count says. The result points into playback.channels.
ChannelView FindChannel(const OrvexRuntimeReplayPlaybackSnapshot& playback, std::uint32_t channelId) noexcept
{
    for (std::uint64_t index = 0; playback.channels != nullptr && index < playback.channel_count; ++index)
    {
        if (playback.channels[index].channel == channelId)
        {
            return ChannelView{&playback.channels[index]};
        }
    }
    return {};
}

// Channels C and D get this short form, with only a letter and the quad input slot, because no
// playback view is looked up for them.
std::string FixedChannelJson(const char* letter, std::uint32_t inputSlot)
{
    return JsonBody()
        .Word("channel", letter)
        .Unsigned("inputSlot", inputSlot)
        .Boolean("restrictedAngle", true)
        .Finish();
}

} // namespace

// States 0, 1 and anything above 6 fall to the default and read "configured".
std::wstring ReplayBufferStateText(std::uint32_t state)
{
    switch (state)
    {
    case 2:
        return L"starting";
    case 3:
        return L"active";
    case 4:
        return L"stopping";
    case 5:
        return L"stopped";
    case 6:
        return L"failed";
    default:
        return L"configured";
    }
}

// State 0 and values above 5 read "empty". A deck without a channel view never gets here: the
// hardware body writes its own phrase for that case.
std::wstring ReplayPlaybackStateText(std::uint32_t state)
{
    switch (state)
    {
    case 1:
        return L"loaded";
    case 2:
        return L"playing";
    case 3:
        return L"paused";
    case 4:
        return L"stopped";
    case 5:
        return L"ended";
    default:
        return L"empty";
    }
}

std::string ReplayBufferStatusBody(const OrvexRuntimeReplayBufferSnapshot& buffer)
{
    const std::uint32_t numerator = buffer.fps_numerator;
    const std::uint32_t denominator = buffer.fps_denominator;
    const std::uint64_t frames = buffer.captured_video_frames;
    // The duration is worked out from the frame count, not from a clock: 1800 frames at 30000/1001
    // give 1800 * 1001 / 30000 = 60.06 seconds. The zero test avoids a division by zero, and
    // multiplying as doubles avoids integer overflow on long captures.
    const double duration =
        numerator == 0 ? 0.0 : static_cast<double>(frames) * static_cast<double>(denominator) / numerator;
    // outputState and outputStatus deliberately get the same text from the same state, so a change
    // to one key has to be made to the other to keep them equal.
    return JsonBody()
        .Boolean("outputActive", IsBufferActive(buffer.state))
        .Text("outputState", ReplayBufferStateText(buffer.state))
        .Text("outputStatus", ReplayBufferStateText(buffer.state))
        .Number("outputDurationSeconds", duration)
        .Text("bufferId", ViewText(buffer.buffer_id))
        .Unsigned("width", buffer.width)
        .Unsigned("height", buffer.height)
        .Unsigned("fpsNumerator", numerator)
        .Unsigned("fpsDenominator", denominator)
        .Boolean("includeAudio", buffer.include_audio != 0)
        .Unsigned("segmentCount", buffer.segment_count)
        .Unsigned("totalBytes", buffer.total_bytes)
        .Unsigned("capturedVideoFrames", frames)
        .Unsigned("capturedAudioBlocks", buffer.captured_audio_blocks)
        .Finish();
}

// The name is never written to the body; it only supplies the letter when there is no view. It
// must be a non-null terminated string, since a string_view is built from it in either case.
std::string ReplayChannelHardwareJson(const char* name, const OrvexRuntimeReplayPlaybackChannelView* view)
{
    const ChannelView channel{view};
    const std::string_view key(name);
    // Index 7 is the character right after "channel", so "channelB" gives B. The size test keeps
    // shorter names from being indexed past their end; they give A.
    const char* letter = channel ? ChannelLetter(channel.Id()) : (key.size() > 7 && key[7] == 'B' ? "B" : "A");
    // Slot 0 means no assignment and yields an empty array, while slot 3 yields an array holding
    // just 3.
    const std::uint32_t slot = channel.InputSlot();
    return JsonBody()
        .Word("channel", letter)
        .Unsigned("inputSlot", slot)
        .Text("loadedClipId", channel.ClipId())
        .Text("loadedEventId", channel.EventId())
        .Boolean("isLoaded", channel.Loaded())
        .Boolean("isPlaying", channel.IsPlaying())
        .Boolean("isPaused", channel.IsPaused())
        .Number("positionSeconds", channel.PositionSeconds())
        .Number("durationSeconds", channel.DurationSeconds())
        .Member("assignmentInputSlots", slot == 0 ? "[]" : "[" + JsonBody::Decimal(slot) + "]")
        .Finish();
}

std::string ReplayHardwareStatusBody(const OrvexRuntimeReplayPlaybackSnapshot& playback,
                                     const OrvexRuntimeReplayBufferSnapshot* buffer)
{
    // The control target picks the channel behind the selected fields: 2 takes B and every other
    // value takes A. With 3 the selected channel is written as "A|B", yet speed, position, clip
    // and queue still come from A.
    const std::uint32_t mode = playback.control_target;
    const std::uint32_t previewId = playback.preview_channel;
    const std::uint32_t programId = playback.program_channel;
    const std::uint32_t channelCSlot = playback.quad_input_c;
    const std::uint32_t channelDSlot = playback.quad_input_d;
    // Program and preview are looked up by id and may land on the same view as channelA or
    // channelB, in which case that one view feeds several parts of the body.
    const ChannelView program = FindChannel(playback, programId);
    const ChannelView preview = FindChannel(playback, previewId);
    const ChannelView selected = FindChannel(playback, mode == 2 ? ChannelB : ChannelA);
    const ChannelView channelA = FindChannel(playback, ChannelA);
    const ChannelView channelB = FindChannel(playback, ChannelB);
    const bool bufferActive = buffer != nullptr && IsBufferActive(buffer->state);
    const std::wstring programEmpty = L"Program output is empty.";
    const std::wstring previewEmpty = L"Preview output is empty.";

    // Built first because it is embedded as finished JSON. The assignment counts are 1 or 0 by the
    // loaded flag, not a count of input slots, and a missing deck puts its phrase in both the name
    // and the status.
    const std::string decks =
        JsonBody()
            .Text("programDeckName", program ? (program.Id() == ChannelB ? L"B" : L"A") : programEmpty)
            .Text("previewDeckName", preview ? (preview.Id() == ChannelB ? L"B" : L"A") : previewEmpty)
            .Unsigned("programAssignmentCount", program.Loaded() ? 1 : 0)
            .Unsigned("previewAssignmentCount", preview.Loaded() ? 1 : 0)
            .Text("programStatus", program ? ReplayPlaybackStateText(program.State()) : programEmpty)
            .Text("previewStatus", preview ? ReplayPlaybackStateText(preview.State()) : previewEmpty)
            .Finish();
    // The deck fields and the playback session fields read the same view, so they always agree. A
    // session exists when its channel is loaded, canTakePreviewToProgram depends on that same flag
    // for the preview, and event playback counts as active whenever the queue is not empty, even
    // if paused.
    return JsonBody()
        .Member("decks", decks)
        .Word("selectedReplayChannel", mode == 2 ? "B" : (mode == 3 ? "A|B" : "A"))
        .Signed("selectedSpeedPercent", selected.SpeedPercent())
        .Number("timelinePositionSeconds", selected.PositionSeconds())
        .Number("timelineMaximumSeconds", selected.DurationSeconds())
        .Text("selectedEventId", selected.EventId())
        .Text("selectedEventClipId", selected.ClipId())
        .Boolean("isReplayBufferActive", bufferActive)
        .Boolean("isLoopEnabled", selected.Loop())
        .Boolean("isReplayMusicEnabled", playback.music_enabled != 0)
        .Boolean("isProgramDeckPlaying", program.IsPlaying())
        .Boolean("isProgramDeckPaused", program.IsPaused())
        .Number("programDeckPositionSeconds", program.PositionSeconds())
        .Number("programDeckDurationSeconds", program.DurationSeconds())
        .Boolean("isPreviewDeckPlaying", preview.IsPlaying())
        .Boolean("isPreviewDeckPaused", preview.IsPaused())
        .Number("previewDeckPositionSeconds", preview.PositionSeconds())
        .Number("previewDeckDurationSeconds", preview.DurationSeconds())
        .Boolean("hasProgramPlaybackSession", program.Loaded())
        .Boolean("isProgramPlaybackSessionPlaying", program.IsPlaying())
        .Number("programPlaybackSessionPositionSeconds", program.PositionSeconds())
        .Number("programPlaybackSessionDurationSeconds", program.DurationSeconds())
        .Boolean("hasPreviewPlaybackSession", preview.Loaded())
        .Boolean("isPreviewPlaybackSessionPlaying", preview.IsPlaying())
        .Number("previewPlaybackSessionPositionSeconds", preview.PositionSeconds())
        .Number("previewPlaybackSessionDurationSeconds", preview.DurationSeconds())
        .Boolean("canTakePreviewToProgram", preview.Loaded())
        .Boolean("isLiveMode", playback.live_mode != 0)
        .Boolean("isReplayPlaybackReverse", selected.Reverse())
        .Boolean("isReplayEventPlaybackActive", selected.QueueCount() != 0)
        .Boolean("isReplayEventPlaybackPlaying", selected.IsPlaying())
        .Unsigned("replayEventPlaybackQueueCount", selected.QueueCount())
        .Unsigned("replayEventPlaybackQueueIndex", selected.QueueIndex())
        .Word("programReplayChannel", ChannelLetter(programId))
        .Word("previewReplayChannel", ChannelLetter(previewId))
        .Unsigned("channelAInputSlot", channelA.InputSlot())
        .Unsigned("channelBInputSlot", channelB.InputSlot())
        .Boolean("quadModeEnabled", playback.quad_mode_enabled != 0)
        .Unsigned("channelCInputSlot", channelCSlot)
        .Unsigned("channelDInputSlot", channelDSlot)
        .Member("channelC", FixedChannelJson("C", channelCSlot))
        .Member("channelD", FixedChannelJson("D", channelDSlot))
        .Member("channelA", ReplayChannelHardwareJson("channelA", channelA.view))
        .Member("channelB", ReplayChannelHardwareJson("channelB", channelB.view))
        .Finish();
}

// Returns false, leaving json untouched, when the id is neither status command, the runtime handle
// is not usable or the snapshot the command depends on cannot be read.
bool CommandRegistry::ReadReplayStatusResponse(std::uint32_t commandId, std::string& json)
{
    const OrvexAutomationCommandDescriptor* buffer = FindCommandDescriptorByName(L"replay.buffer.status.get");
    const OrvexAutomationCommandDescriptor* hardware = FindCommandDescriptorByName(L"replay.hardware.status.get");
    // A name the catalog does not know gives a null descriptor, which simply matches no id.
    const bool bufferCommand = buffer != nullptr && buffer->id == commandId;
    const bool hardwareCommand = hardware != nullptr && hardware->id == commandId;
    if ((!bufferCommand && !hardwareCommand) || runtime_.kind != ORVEX_RUNTIME_HANDLE_KIND_RUNTIME || runtime_.id == 0)
    {
        return false;
    }
    // Both snapshots are freed however the body ends; a failed request leaves nothing
    // to free but is disposed all the same.
    struct Snapshots
    {
        // Zero-initialised because the destructor disposes both, including a playback snapshot
        // that the buffer command never requests.
        OrvexRuntimeReplayBufferSnapshot buffer{};
        OrvexRuntimeReplayPlaybackSnapshot playback{};
        ~Snapshots()
        {
            orvex_runtime_replay_buffer_snapshot_dispose(&buffer);
            orvex_runtime_replay_playback_snapshot_dispose(&playback);
        }
    } snapshots;
    // Shared by both commands, which treat failure differently: the buffer command gives up, while
    // the hardware command goes on without a buffer.
    const auto readBuffer = [&]
    {
        // These two fields are inputs to the request and have to be set before the call.
        snapshots.buffer.size = sizeof(snapshots.buffer);
        snapshots.buffer.recorder_kind = 1;
        OrvexRuntimeStatus status = orvex_runtime_replay_get_buffer_snapshot(runtime_, &snapshots.buffer);
        // The outcome is copied out first because the status is disposed before the function
        // returns.
        const bool read = status.code == ORVEX_RUNTIME_STATUS_SUCCESS;
        orvex_runtime_status_dispose(&status);
        return read;
    };
    if (bufferCommand)
    {
        if (!readBuffer())
        {
            return false;
        }
        // The body is completed in a local and then moved, so an exception while building it
        // leaves the caller's json as it was.
        std::string body = ReplayBufferStatusBody(snapshots.buffer);
        json = std::move(body);
        return true;
    }
    snapshots.playback.size = sizeof(snapshots.playback);
    OrvexRuntimeStatus status = orvex_runtime_replay_get_playback_snapshot(runtime_, &snapshots.playback);
    const bool playbackRead = status.code == ORVEX_RUNTIME_STATUS_SUCCESS;
    orvex_runtime_status_dispose(&status);
    // The playback snapshot is required, since nearly the whole hardware body comes from it.
    if (!playbackRead)
    {
        return false;
    }
    // A failed read is tolerated here: the null pointer passed on makes isReplayBufferActive false
    // and changes nothing else.
    const bool bufferRead = readBuffer();
    std::string body = ReplayHardwareStatusBody(snapshots.playback, bufferRead ? &snapshots.buffer : nullptr);
    json = std::move(body);
    return true;
}

} // namespace Orvex::Native::Automation
