#include "automation/src/ReplayStatusResponse.h"

#include "automation/src/AutomationRecords.h"
#include "automation/src/JsonBody.h"

#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <string_view>

namespace Orvex::Native::Automation
{

namespace
{

constexpr std::size_t ChannelViewBytes = 288;
constexpr std::uint32_t ChannelA = 1;
constexpr std::uint32_t ChannelB = 2;
constexpr std::uint32_t Playing = 2;
constexpr std::uint32_t Paused = 3;

// The text of a view given as a UTF-16 pointer and a length at two offsets; a null
// pointer, a zero length or text that cannot be converted is empty.
std::wstring ViewTextAt(const std::uint8_t* record, std::size_t pointerOffset, std::size_t lengthOffset)
{
    const auto* data = ReadAt<const char16_t*>(record, pointerOffset);
    const auto length = ReadAt<std::uint64_t>(record, lengthOffset);
    std::wstring wide;
    if (data == nullptr || length == 0 ||
        !Core::Text::TryUtf16ToWide(std::u16string_view(data, static_cast<std::size_t>(length)), wide))
    {
        return {};
    }
    return wide;
}

double Seconds(std::int64_t nanoseconds) noexcept
{
    return static_cast<double>(std::max<std::int64_t>(0, nanoseconds)) / 1'000'000'000.0;
}

bool IsBufferActive(std::uint32_t state) noexcept
{
    return state >= 2 && state <= 4;
}

const char* ChannelLetter(std::uint32_t channelId) noexcept
{
    return channelId == ChannelB ? "B" : "A";
}

// What one playback channel view tells; absent when no view has the channel id.
struct ChannelView
{
    const std::uint8_t* view = nullptr;

    explicit operator bool() const noexcept { return view != nullptr; }
    std::uint32_t Id() const noexcept { return ReadAt<std::uint32_t>(view, 4); }
    std::uint32_t State() const noexcept { return view ? ReadAt<std::uint32_t>(view, 8) : 0; }
    bool Loaded() const noexcept { return view && ReadAt<std::uint32_t>(view, 12) != 0; }
    bool Loop() const noexcept { return view && ReadAt<std::uint32_t>(view, 24) != 0; }
    bool Reverse() const noexcept { return view && ReadAt<std::uint32_t>(view, 28) != 0; }
    std::int32_t SpeedPercent() const noexcept { return view ? ReadAt<std::int32_t>(view, 48) : 100; }
    std::uint32_t InputSlot() const noexcept { return view ? ReadAt<std::uint32_t>(view, 52) : 0; }
    std::wstring EventId() const { return view ? ViewTextAt(view, 72, 80) : std::wstring(); }
    std::wstring ClipId() const { return view ? ViewTextAt(view, 96, 104) : std::wstring(); }
    double DurationSeconds() const noexcept { return view ? Seconds(ReadAt<std::int64_t>(view, 208)) : 0.0; }
    double PositionSeconds() const noexcept { return view ? Seconds(ReadAt<std::int64_t>(view, 216)) : 0.0; }
    std::uint32_t QueueIndex() const noexcept { return view ? ReadAt<std::uint32_t>(view, 224) : 0; }
    std::uint32_t QueueCount() const noexcept { return view ? ReadAt<std::uint32_t>(view, 228) : 0; }
    bool IsPlaying() const noexcept { return view && State() == Playing; }
    bool IsPaused() const noexcept { return view && State() == Paused; }
};

ChannelView FindChannel(const std::uint8_t* playback, std::uint32_t channelId) noexcept
{
    const auto* views = ReadAt<const std::uint8_t*>(playback, 64);
    const auto count = ReadAt<std::uint64_t>(playback, 72);
    for (std::uint64_t index = 0; views != nullptr && index < count; ++index)
    {
        const std::uint8_t* view = views + index * ChannelViewBytes;
        if (ReadAt<std::uint32_t>(view, 4) == channelId)
        {
            return ChannelView{view};
        }
    }
    return {};
}

std::string FixedChannelJson(const char* letter, std::uint32_t inputSlot)
{
    return JsonBody()
        .Word("channel", letter)
        .Unsigned("inputSlot", inputSlot)
        .Boolean("restrictedAngle", true)
        .Finish();
}

} // namespace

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

std::string ReplayBufferStatusBody(const std::uint8_t* buffer)
{
    const auto state = ReadAt<std::uint32_t>(buffer, 8);
    const auto numerator = ReadAt<std::uint32_t>(buffer, 96);
    const auto denominator = ReadAt<std::uint32_t>(buffer, 100);
    const auto frames = ReadAt<std::uint64_t>(buffer, 176);
    const double duration =
        numerator == 0 ? 0.0 : static_cast<double>(frames) * static_cast<double>(denominator) / numerator;
    return JsonBody()
        .Boolean("outputActive", IsBufferActive(state))
        .Text("outputState", ReplayBufferStateText(state))
        .Text("outputStatus", ReplayBufferStateText(state))
        .Number("outputDurationSeconds", duration)
        .Text("bufferId", ViewTextAt(buffer, 24, 32))
        .Unsigned("width", ReadAt<std::uint32_t>(buffer, 88))
        .Unsigned("height", ReadAt<std::uint32_t>(buffer, 92))
        .Unsigned("fpsNumerator", numerator)
        .Unsigned("fpsDenominator", denominator)
        .Boolean("includeAudio", ReadAt<std::uint32_t>(buffer, 104) != 0)
        .Unsigned("segmentCount", ReadAt<std::uint64_t>(buffer, 160))
        .Unsigned("totalBytes", ReadAt<std::uint64_t>(buffer, 168))
        .Unsigned("capturedVideoFrames", frames)
        .Unsigned("capturedAudioBlocks", ReadAt<std::uint64_t>(buffer, 184))
        .Finish();
}

std::string ReplayChannelHardwareJson(const char* name, const std::uint8_t* view)
{
    const ChannelView channel{view};
    const std::string_view key(name);
    const char* letter = channel ? ChannelLetter(channel.Id()) : (key.size() > 7 && key[7] == 'B' ? "B" : "A");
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

std::string ReplayHardwareStatusBody(const std::uint8_t* playback, const std::uint8_t* buffer)
{
    const auto mode = ReadAt<std::uint32_t>(playback, 4);
    const auto previewId = ReadAt<std::uint32_t>(playback, 8);
    const auto programId = ReadAt<std::uint32_t>(playback, 12);
    const auto channelCSlot = ReadAt<std::uint32_t>(playback, 40);
    const auto channelDSlot = ReadAt<std::uint32_t>(playback, 44);
    const ChannelView program = FindChannel(playback, programId);
    const ChannelView preview = FindChannel(playback, previewId);
    const ChannelView selected = FindChannel(playback, mode == 2 ? ChannelB : ChannelA);
    const ChannelView channelA = FindChannel(playback, ChannelA);
    const ChannelView channelB = FindChannel(playback, ChannelB);
    const bool bufferActive = buffer != nullptr && IsBufferActive(ReadAt<std::uint32_t>(buffer, 8));
    const std::wstring programEmpty = L"Program output is empty.";
    const std::wstring previewEmpty = L"Preview output is empty.";

    const std::string decks =
        JsonBody()
            .Text("programDeckName", program ? (program.Id() == ChannelB ? L"B" : L"A") : programEmpty)
            .Text("previewDeckName", preview ? (preview.Id() == ChannelB ? L"B" : L"A") : previewEmpty)
            .Unsigned("programAssignmentCount", program.Loaded() ? 1 : 0)
            .Unsigned("previewAssignmentCount", preview.Loaded() ? 1 : 0)
            .Text("programStatus", program ? ReplayPlaybackStateText(program.State()) : programEmpty)
            .Text("previewStatus", preview ? ReplayPlaybackStateText(preview.State()) : previewEmpty)
            .Finish();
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
        .Boolean("isReplayMusicEnabled", ReadAt<std::uint32_t>(playback, 24) != 0)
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
        .Boolean("isLiveMode", ReadAt<std::uint32_t>(playback, 32) != 0)
        .Boolean("isReplayPlaybackReverse", selected.Reverse())
        .Boolean("isReplayEventPlaybackActive", selected.QueueCount() != 0)
        .Boolean("isReplayEventPlaybackPlaying", selected.IsPlaying())
        .Unsigned("replayEventPlaybackQueueCount", selected.QueueCount())
        .Unsigned("replayEventPlaybackQueueIndex", selected.QueueIndex())
        .Word("programReplayChannel", ChannelLetter(programId))
        .Word("previewReplayChannel", ChannelLetter(previewId))
        .Unsigned("channelAInputSlot", channelA.InputSlot())
        .Unsigned("channelBInputSlot", channelB.InputSlot())
        .Boolean("quadModeEnabled", ReadAt<std::uint32_t>(playback, 36) != 0)
        .Unsigned("channelCInputSlot", channelCSlot)
        .Unsigned("channelDInputSlot", channelDSlot)
        .Member("channelC", FixedChannelJson("C", channelCSlot))
        .Member("channelD", FixedChannelJson("D", channelDSlot))
        .Member("channelA", ReplayChannelHardwareJson("channelA", channelA.view))
        .Member("channelB", ReplayChannelHardwareJson("channelB", channelB.view))
        .Finish();
}

} // namespace Orvex::Native::Automation
