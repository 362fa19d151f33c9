/*
 * Projects runtime snapshots of output sessions, studio transitions and media playback into JSON
 * bodies, and stores a finished body in a command result. The projections read the snapshot they
 * are given without keeping or freeing it. Numeric kinds and states go through bounded name tables
 * and are written beside their raw numbers, so an unknown value stays visible. Storing a body is a
 * separate last step that converts it to wide text and replaces the string the result owns.
 */
#include "automation/src/ResponseProjections.h"

#include "automation/src/AutomationRecords.h"
#include "automation/src/JsonBody.h"
#include "automation/src/handlers/CommandText.h"

#include "foundation/text/TextEncoding.h"

#include <charconv>
#include <cstdint>

namespace Orvex::Native::Automation
{

namespace
{

std::wstring ViewText(const OrvexRuntimeTextView& view)
{
    if (view.data == nullptr || view.length == 0)
    {
        return {};
    }
    std::wstring wide;
    if (!Core::Text::TryUtf16ToWide(std::u16string_view(view.data, view.length), wide))
    {
        // A failed conversion may leave something in wide; clearing it means a reader gets the
        // whole text or none.
        wide.clear();
    }
    return wide;
}

// Kinds count from 1, so 1 is "Cut" and 10 is "Browser", while 0 and 11 give "Unknown". The range
// test must run before the index, because 0 - 1 would wrap in unsigned arithmetic. A new name
// needs the upper bound raised with it.
const char* TransitionKindText(std::uint32_t kind) noexcept
{
    static const char* const names[] = {"Cut",     "Fade",        "Swipe",    "Slide",  "Move",
                                        "Stinger", "FadeToColor", "LumaWipe", "Shader", "Browser"};
    return kind >= 1 && kind <= 10 ? names[kind - 1] : "Unknown";
}

const char* OutputKindText(std::uint32_t kind) noexcept
{
    static const char* const names[] = {"Recording", "Streaming", "SRT", "ExternalMonitor", "NDI", "DeckLink"};
    return kind >= 1 && kind <= 6 ? names[kind - 1] : "Unknown";
}

// The order of this table defines the numbers that IsActiveOutputState tests, so the two have to
// change together.
const char* OutputStateText(std::uint32_t state) noexcept
{
    static const char* const names[] = {"Configured", "Starting", "Active",       "Stopping",
                                        "Stopped",    "Failed",   "Reconnecting", "Paused"};
    return state >= 1 && state <= 8 ? names[state - 1] : "Unknown";
}

// Values outside 1 to 6 read "Unavailable" here, not "Unknown" as in the other tables.
const char* PlaybackStateText(std::uint32_t state) noexcept
{
    static const char* const names[] = {"Ready", "Playing", "Paused", "Stopped", "Ended", "Failed"};
    return state >= 1 && state <= 6 ? names[state - 1] : "Unavailable";
}

// Starting, active, stopping, reconnecting and paused sessions hold their output.
bool IsActiveOutputState(std::uint32_t state) noexcept
{
    // Left out are configured (1), stopped (5), failed (6) and numbers without a name.
    return state == 2 || state == 3 || state == 4 || state == 7 || state == 8;
}

// Produces one element of the sessions array. A state of 9 would show as "Unknown" with stateValue
// 9 and active false.
std::string OutputSessionJson(const OrvexRuntimeOutputSessionView& session)
{
    return JsonBody()
        .Text("sessionId", ViewText(session.session_id))
        .Word("state", OutputStateText(session.state))
        .Signed("stateValue", static_cast<std::int32_t>(session.state))
        .Boolean("active", IsActiveOutputState(session.state))
        .Unsigned("width", session.width)
        .Unsigned("height", session.height)
        .Unsigned("fpsNumerator", session.frame_rate_numerator)
        .Unsigned("fpsDenominator", session.frame_rate_denominator)
        .Boolean("includeAudio", session.include_audio != 0)
        .Unsigned("videoFramesSubmitted", session.video_frames_submitted)
        .Unsigned("audioBlocksSubmitted", session.audio_blocks_submitted)
        .Boolean("backupRecordingRequested", session.backup_recording_requested != 0)
        .Boolean("backupRecordingActive", session.backup_recording_active != 0)
        .Boolean("backupRecordingDegraded", session.backup_recording_degraded != 0)
        .Unsigned("reconnectAttempts", session.reconnect_attempts)
        .Unsigned("nextReconnectDelayMilliseconds", session.next_reconnect_delay_ms)
        .Text("lastError", ViewText(session.last_error))
        .Finish();
}

} // namespace

// Returns the literal with its surrounding quotes. Only quotes, backslashes and control bytes are
// escaped; the bytes of non-ASCII characters pass through as UTF-8.
std::string JsonString(const std::wstring& text)
{
    static const char hex[] = "0123456789abcdef";
    const std::string utf8 = Utf8FromWide(text);
    std::string literal;
    // Room for the two quotes and a few escapes; text that needs more simply grows the string.
    literal.reserve(utf8.size() + 16);
    literal.push_back('"');
    for (const char character : utf8)
    {
        // Plain char may be signed, so without this cast a UTF-8 byte such as 0xC3 could be
        // negative, pass the test for values below 0x20 and be escaped as a control character.
        const auto byte = static_cast<unsigned char>(character);
        switch (byte)
        {
        case 0x08:
            literal += "\\b";
            break;
        case 0x09:
            literal += "\\t";
            break;
        case 0x0A:
            literal += "\\n";
            break;
        case 0x0C:
            literal += "\\f";
            break;
        case 0x0D:
            literal += "\\r";
            break;
        case '"':
            literal += "\\\"";
            break;
        case '\\':
            literal += "\\\\";
            break;
        default:
            if (byte < 0x20)
            {
                // The two hex digits are the high and low half of the byte, so 0x1F ends in 1f.
                literal += "\\u00";
                literal.push_back(hex[byte >> 4]);
                literal.push_back(hex[byte & 0x0F]);
            }
            else
            {
                literal.push_back(character);
            }
        }
    }
    literal.push_back('"');
    return literal;
}

// Keeps six significant digits and ignores the locale, so the decimal separator is always a point:
// 0.5 stays 0.5 and 1234567 becomes 1.23457e+06.
std::string JsonGeneralNumber(double value)
{
    char buffer[32];
    // The longest results, such as -1.23457e-308, take 13 characters, so the buffer cannot run out
    // and the error code is not checked.
    const auto written = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 6);
    return std::string(buffer, written.ptr);
}

// An empty body, text that cannot be converted or an exception leaves the result's earlier data
// and kind as they were. Nothing is reported to the caller.
void SetCommandResponseData(OrvexAutomationCommandResult& result, std::string_view json) noexcept
{
    if (json.empty())
    {
        return;
    }
    try
    {
        std::wstring wide;
        if (!Core::Text::TryUtf8ToWide(json, wide))
        {
            return;
        }
        // The new string is made before the old one is disposed, so a failed allocation cannot
        // leave the result pointing at freed text.
        OrvexAutomationOwnedString data = MakeOwnedString(wide);
        DisposeOwnedString(result.data);
        result.data = data;
        result.dataKind = 4;
    }
    catch (...)
    {
        // The body simply does not reach the result.
    }
}

// Filters by kind in one pass. For sessions of kinds 1, 2 and 1 with states 3, 3 and 5, asking for
// kind 1 lists two sessions, with matchingCount 2, activeCount 1 and active true.
std::string ProjectOutputStatusData(const OrvexRuntimeOutputSessionSnapshot& snapshot, std::uint32_t kind)
{
    std::string sessions = "[";
    std::uint64_t matching = 0;
    std::uint64_t active = 0;
    // A null array is treated as no sessions, which gives an empty list and zero counts.
    for (std::uint64_t index = 0; snapshot.sessions != nullptr && index < snapshot.session_count; ++index)
    {
        const OrvexRuntimeOutputSessionView& session = snapshot.sessions[index];
        if (session.kind != kind)
        {
            continue;
        }
        // The comma depends on sessions already written, not on the index; otherwise a skipped
        // first session would leave a leading comma.
        if (matching != 0)
        {
            sessions.push_back(',');
        }
        sessions += OutputSessionJson(session);
        ++matching;
        active += IsActiveOutputState(session.state) ? 1 : 0;
    }
    sessions.push_back(']');
    return JsonBody()
        .Word("outputKind", OutputKindText(kind))
        .Signed("outputKindValue", static_cast<std::int32_t>(kind))
        .Member("sessions", sessions)
        .Unsigned("matchingCount", matching)
        .Unsigned("activeCount", active)
        .Boolean("active", active != 0)
        .Finish();
}

// The selected fields describe the chosen transition and the active fields the running one. A
// transition goes from its program scene to its preview scene, which is why those two ids fill the
// from and to keys; they are separate from the current preview and program ids.
std::string ProjectStudioModeStatusData(const OrvexRuntimeStudioTransitionSnapshot& snapshot)
{
    return JsonBody()
        .Boolean("studioModeEnabled", snapshot.studioModeEnabled)
        .Boolean("transitionActive", snapshot.transitionActive)
        .Boolean("manualTBarActive", snapshot.transitionManual)
        .Word("selectedKind", TransitionKindText(snapshot.selectedTransitionKind))
        .Signed("selectedKindValue", static_cast<std::int32_t>(snapshot.selectedTransitionKind))
        .Word("activeKind", TransitionKindText(snapshot.activeTransitionKind))
        .Signed("activeKindValue", static_cast<std::int32_t>(snapshot.activeTransitionKind))
        .Unsigned("selectedDurationMilliseconds", snapshot.selectedDurationMilliseconds)
        .Unsigned("activeDurationMilliseconds", snapshot.activeDurationMilliseconds)
        .Number("progress", snapshot.progress)
        .Text("previewSceneId", ViewText(snapshot.previewSceneId))
        .Text("programSceneId", ViewText(snapshot.programSceneId))
        .Text("transitionFromSceneId", ViewText(snapshot.transitionProgramSceneId))
        .Text("transitionToSceneId", ViewText(snapshot.transitionPreviewSceneId))
        .Unsigned("revision", snapshot.revision)
        .Finish();
}

// Times stay in signed nanoseconds and are passed on unclamped, so a negative duration, position
// or index reaches the reader as it is.
std::string ProjectMediaPlaybackStatusData(const OrvexRuntimeSourceProviderPlaybackSnapshot& snapshot)
{
    return JsonBody()
        .Text("sourceId", ViewText(snapshot.sourceId))
        .Text("providerKey", ViewText(snapshot.providerKey))
        .Word("state", PlaybackStateText(snapshot.state))
        .Signed("stateValue", static_cast<std::int32_t>(snapshot.state))
        .Boolean("available", snapshot.available != 0)
        .Boolean("seekable", snapshot.seekable != 0)
        .Boolean("canPlayPause", snapshot.canPlayPause != 0)
        .Boolean("canStop", snapshot.canStop != 0)
        .Boolean("canRestart", snapshot.canRestart != 0)
        .Boolean("canStep", snapshot.canStep != 0)
        .Boolean("reverse", snapshot.reverse != 0)
        .Boolean("loop", snapshot.loop != 0)
        .Signed("durationNanoseconds", snapshot.durationNs)
        .Signed("positionNanoseconds", snapshot.positionNs)
        .Signed("itemIndex", snapshot.itemIndex)
        .Signed("itemCount", snapshot.itemCount)
        .Text("status", ViewText(snapshot.status))
        .Text("detail", ViewText(snapshot.detail))
        .Finish();
}

} // namespace Orvex::Native::Automation
