// The output session view: one record per session the output coordinator holds, its
// texts and feed kept by the record's owner until it is disposed. Destination
// addresses are shown without the secrets they may carry.

#include "orvex/runtime/output.h"

#include "foundation/core/Export.h"
#include "foundation/text/Ascii.h"
#include "runtime/abi/OutputFamilyStartViews.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/core/domain/OutputProfileRuntimeSessionId.h"
#include "runtime/output/OutputFormatRules.h"
#include "runtime/output/OutputSessionRecords.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

using Output::OutputDestinationKind;
using Output::OutputSessionSnapshot;
using Output::OutputSessionState;

// Everything one returned snapshot points into, allocated as a unit so that a single owner pointer
// can release it. The views hold pointers to text kept through texts, so neither may be freed or
// rebuilt while a caller still holds the record.
struct OwnedOutputSessionSnapshot
{
    RuntimeAbiTextOwner texts;
    std::vector<OutputSessionSnapshot> sessions;
    std::vector<OrvexRuntimeOutputSessionView> views;
};

std::uint32_t Flag(bool value) noexcept
{
    return value ? 1u : 0u;
}

// The address without the query member `name` (and the separator before it).
std::wstring WithoutQueryMember(std::wstring_view url, std::wstring_view name)
{
    // Without a question mark there is no query to filter, and the address is returned unchanged.
    const std::size_t query = url.find(L'?');
    if (query == std::wstring_view::npos)
    {
        return std::wstring(url);
    }
    std::wstring kept(url.substr(0, query));
    std::wstring members;
    std::size_t start = query + 1;
    // The test is <= so that a position equal to the size still gets a pass: it yields an empty
    // member, which is dropped, and the next start lies past the end. For
    // "?mode=caller&Passphrase=abc&latency=120" and the name "passphrase", the members are visited
    // in turn and "?mode=caller&latency=120" remains.
    while (start <= url.size())
    {
        std::size_t end = url.find(L'&', start);
        if (end == std::wstring_view::npos)
        {
            end = url.size();
        }
        const std::wstring_view member = url.substr(start, end - start);
        // A member without an equals sign is all name, since find then gives npos and substr takes
        // the whole member.
        const std::wstring_view memberName = member.substr(0, member.find(L'='));
        // Only the member's name is lowered, so the name passed in must already be lower case or
        // nothing will match. Each matching member is dropped, not just the first, and empty
        // members vanish too, so "a=1&&b=2" comes out as "a=1&b=2".
        if (!member.empty() && Core::Text::AsciiLowered(memberName) != name)
        {
            members += members.empty() ? L"" : L"&";
            members += member;
        }
        start = end + 1;
    }
    // The question mark is put back only when some member survives, so an address whose sole
    // member was removed does not end in a bare one.
    if (!members.empty())
    {
        kept += L'?';
        kept += members;
    }
    return kept;
}

// The part to leave out depends on the transport: a named query member for SRT and RIST, the end
// of the path for RTMP and RTMPS.
std::wstring ShownDestination(const OutputSessionSnapshot& snapshot)
{
    switch (snapshot.kind)
    {
    case OutputDestinationKind::Srt:
        return WithoutQueryMember(snapshot.targetUrl, L"passphrase");
    case OutputDestinationKind::Rist:
        return WithoutQueryMember(snapshot.targetUrl, L"secret");
    case OutputDestinationKind::Streaming:
        if (snapshot.streamingProtocol == Output::OutputStreamingProtocol::Rtmp ||
            snapshot.streamingProtocol == Output::OutputStreamingProtocol::Rtmps)
        {
            // The last path segment of an RTMP address is its stream key.
            const std::size_t slash = snapshot.targetUrl.rfind(L'/');
            // The slash itself is kept, so a path of "live/abc" is shown as "live/" and a reader
            // can still see that something followed.
            return slash == std::wstring::npos ? snapshot.targetUrl : snapshot.targetUrl.substr(0, slash + 1);
        }
        return snapshot.targetUrl;
    default:
        return snapshot.targetUrl;
    }
}

// A message key takes precedence over the literal text, which is used only when the key is empty.
// Both routes pass through the sanitizer, so localized messages are treated the same as raw ones.
std::wstring ShownText(const std::wstring& key, const std::wstring& text)
{
    return SanitizeUserVisibleRuntimeText(key.empty() ? text : UiMessage(key));
}

// Gives null for empty text, which lets a feed binding tell an id that is not set by a plain
// pointer test. The stored text must keep its address while later texts are added, because earlier
// views already point at it.
const OrvexRuntimeChar16* Pointer(RuntimeAbiTextOwner& texts, const std::wstring& text)
{
    return text.empty() ? nullptr : texts.Store(text).data();
}

// Translates one session into its ABI form. The view starts zeroed, enum values outside the
// published ranges are replaced by a fallback, and texts must outlive the result.
OrvexRuntimeOutputSessionView MakeView(const OutputSessionSnapshot& s, RuntimeAbiTextOwner& texts)
{
    OrvexRuntimeOutputSessionView view{};
    view.struct_size = sizeof(OrvexRuntimeOutputSessionView);
    view.session_id = texts.View(s.sessionId);
    const auto kind = static_cast<std::uint32_t>(s.kind);
    // Values 2 to 6 and 8 to 12 pass through and the rest become 1, so 9 stays 9 while 0, 7 and 13
    // are reported as 1. A new kind has to be added to these ranges before callers can see it.
    view.kind = (kind >= 2 && kind <= 6) || (kind >= 8 && kind <= 12) ? kind : 1u;
    const auto state = static_cast<std::uint32_t>(s.state);
    view.state = state >= 2 && state <= 8 ? state : 1u;
    const auto health = static_cast<std::uint32_t>(Output::ResolveOutputSessionHealth(s));
    // Unlike kind and state, an out-of-range health falls back to 0, which no accepted value uses.
    view.health = health >= 1 && health <= 5 ? health : 0u;
    view.priority = s.priority;
    view.output_path = texts.View(s.outputPath.wstring());
    view.destination_url = texts.View(ShownDestination(s));
    view.muxer_format = texts.View(s.muxerFormat);
    view.monitor_id = texts.View(s.monitorId);
    view.monitor_name = texts.View(s.monitorName);
    view.deck_link_device_name = texts.View(s.deckLinkDeviceName);
    view.deck_link_format_code = texts.View(s.deckLinkFormatCode);
    view.deck_link_duplex_mode = texts.View(s.deckLinkDuplexMode);
    view.deck_link_sdi_link_mode = texts.View(s.deckLinkSdiLinkMode);
    view.deck_link_square_division_mode = texts.View(s.deckLinkSquareDivisionMode);
    view.deck_link_level_a_mode = texts.View(s.deckLinkLevelAMode);
    view.deck_link_has_timing_offset = Flag(s.deckLinkHasTimingOffsetPixels);
    // The cast keeps the bit pattern, so an offset of -1 would arrive as 4294967295 and has to be
    // read back as signed. The separate flag above tells an offset of 0 from none.
    view.deck_link_timing_offset_pixels = static_cast<std::uint32_t>(s.deckLinkTimingOffsetPixels);
    view.monitor_origin_x = s.monitorX;
    view.monitor_origin_y = s.monitorY;
    view.monitor_width = s.monitorWidth;
    view.monitor_height = s.monitorHeight;
    view.feed.struct_size = sizeof(OrvexRuntimeOutputFeedBinding);
    view.feed.feed_kind = s.feed.kind >= 2 && s.feed.kind <= 8 ? s.feed.kind : 1u;
    view.feed.layout_id = Pointer(texts, s.feed.layoutId);
    view.feed.scene_id = Pointer(texts, s.feed.sceneId);
    view.feed.source_id = Pointer(texts, s.feed.sourceId);
    view.feed.view_id = Pointer(texts, s.feed.multiviewId);
    view.feed.extra_id = Pointer(texts, s.feed.layerId);
    view.width = s.width;
    view.height = s.height;
    view.frame_rate_numerator = s.frameRateNumerator;
    view.frame_rate_denominator = s.frameRateDenominator;
    view.include_audio = Flag(s.audioEnabled);
    view.video_frames_submitted = s.videoFramesSubmitted;
    view.audio_blocks_submitted = s.audioBlocksSubmitted;
    view.live_counter_1 = s.videoBytesSubmitted;
    // The slot order is what callers rely on: shared texture captures, then render thread
    // readbacks and their bytes, then worker readbacks, their bytes and their timeouts.
    view.video_capture_counters[0] = s.sharedTextureCaptures;
    view.video_capture_counters[1] = s.renderThreadCpuReadbacks;
    view.video_capture_counters[2] = s.renderThreadCpuReadbackBytes;
    view.video_capture_counters[3] = s.workerGpuReadbacks;
    view.video_capture_counters[4] = s.workerGpuReadbackBytes;
    view.video_capture_counters[5] = s.workerGpuReadbackTimeouts;
    view.video_capture_total = s.audioBytesSubmitted;
    view.reconnect_attempts = s.reconnectAttempts;
    view.reconnect_maximum_retries = s.reconnectMaximumAttempts;
    view.reconnect_retry_delay_ms = s.reconnectRetryDelayMs;
    view.reconnect_maximum_delay_ms = s.reconnectMaximumDelayMs;
    view.next_reconnect_delay_ms = s.reconnectDelayMs;
    view.external_monitor_counter = s.graphicsDisplayId;
    view.ndi_sender_name = texts.View(s.ndiSenderName);
    view.ndi_groups = texts.View(s.ndiGroups);
    view.ndi_sender_value = static_cast<std::uint32_t>(s.ndiConnectionCount);
    view.ndi_sender_counter = s.ndiMetadataFramesSent;
    view.omt_sender_name = texts.View(s.omtSenderName);
    view.sender_text = texts.View(s.omtSenderAddress);
    view.omt_sender_value = s.omtConnectionCount;
    view.omt_sender_counter = s.omtMetadataFramesSent;
    view.last_error = texts.View(ShownText(s.errorMessageId, s.errorMessage));
    view.stream_delay_enabled = Flag(s.streamDelayEnabled);
    view.stream_delay_live = Flag(s.streamDelayActive);
    view.stream_delay_ms = s.streamDelayMs;
    view.live_value_1 = s.delayBufferMaxBytes;
    // The numbered pairs belong together: flag 1 and counter 1 describe the delay buffer, flag 2
    // and counter 2 the queue.
    view.stall_flag_1 = Flag(s.delayBufferOverflowed);
    view.stall_flag_2 = Flag(s.liveQueueOverflowed);
    view.stall_counter_1 = s.delayBufferOverflows;
    view.stall_counter_2 = s.queueOverflows;
    view.backup_recording_requested = Flag(s.broadcastBackupEnabled);
    view.backup_recording_active = Flag(s.broadcastBackupRecording);
    view.backup_recording_degraded = Flag(s.broadcastBackupFailed);
    view.backup_live_value = s.backupQueueOverflows;
    view.backup_recording_format = texts.View(s.broadcastBackupFormat);
    view.status_detail = texts.View(ShownText(s.statusMessageId, s.statusMessage));
    view.live_value_0 = s.mediaDurationNs;
    view.video_bitrate_kbps = s.videoBitrateKbps;
    view.dropped_video_frames = s.droppedVideoFrames;
    view.live_counter_2 = s.networkDroppedFrames;
    view.delivery_degraded = Flag(s.degraded);
    view.delivery_critical = Flag(s.primaryLost);
    view.live_counter_3 = s.peakEncoderQueue;
    view.live_counter_4 = s.peakQueueItems;
    view.live_counter_5 = s.peakQueueBytes;
    view.live_counter_6 = s.reconnectCount;
    // The layout and profile ids are recovered from the session id itself. When it does not parse,
    // both are still set through texts, as empty text, and not left as the zeroed view had them.
    if (const auto ids = Core::ParseOutputProfileRuntimeSessionId(s.sessionId))
    {
        view.layout_id = texts.View(ids->first);
        view.profile_id = texts.View(ids->second);
    }
    else
    {
        view.layout_id = texts.View(L"");
        view.profile_id = texts.View(L"");
    }
    const bool startable = s.state == OutputSessionState::Configured || s.state == OutputSessionState::Stopped ||
                           s.state == OutputSessionState::Failed;
    // Decided from the session's raw state, not from the clamped view.state. Configured, Stopped
    // and Failed give 2, Stopping gives 1 and every other state gives 5, so a newly added state
    // gets 5 unless it is handled here.
    view.control_flags = startable ? 2u : (s.state == OutputSessionState::Stopping ? 1u : 5u);
    return view;
}

// Fills the record only once everything is built, so a failure midway leaves it
// owning nothing.
void FillSessionSnapshot(std::vector<OutputSessionSnapshot> sessions, OrvexRuntimeOutputSessionSnapshot& out)
{
    // Held by a unique_ptr while the views are built, so an exception from an allocation or a
    // conversion frees the partial work.
    auto owner = std::make_unique<OwnedOutputSessionSnapshot>();
    // The sessions are moved in before the loop so that the views are made from the owner's
    // elements, which live as long as the views do.
    owner->sessions = std::move(sessions);
    owner->views.reserve(owner->sessions.size());
    for (const OutputSessionSnapshot& session : owner->sessions)
    {
        owner->views.push_back(MakeView(session, owner->texts));
    }
    OrvexRuntimeOutputSessionSnapshot view{};
    view.size = sizeof(OrvexRuntimeOutputSessionSnapshot);
    // With no sessions the pointer is null and the count 0, yet an owner is still attached, so an
    // empty snapshot needs disposing like a full one.
    view.sessions = owner->views.empty() ? nullptr : owner->views.data();
    view.session_count = owner->views.size();
    // From here the record is the sole owner. Nothing that can throw should be placed between this
    // release and the assignment to out.
    view.owner = owner.release();
    out = view;
}

} // namespace

// Replaces the whole record without looking at its old owner, so callers must pass one that owns
// nothing. Failures do not come back as a status from here; they leave as exceptions.
OrvexRuntimeStatus PrepareOutputSessionsView(const ApplicationSession& session,
                                             OrvexRuntimeOutputSessionSnapshot& snapshot)
{
    FillSessionSnapshot(session.OutputSessionSnapshots(), snapshot);
    return OkStatus();
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_output_get_sessions(OrvexRuntimeHandle runtime, OrvexRuntimeOutputSessionSnapshot* snapshot)
{
    return GuardStatusExport(
        [&]
        {
            // This check has to precede the fill: overwriting a record that still had an owner
            // would lose the only pointer to it.
            if (!IsEmptyRecordOfSize(snapshot))
            {
                return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                                  L"Output session snapshot output did not match the O0 ABI contract.");
            }
            return WithResolvedRuntime(runtime,
                                       [&](const std::shared_ptr<ApplicationSession>& session)
                                       { return PrepareOutputSessionsView(*session, *snapshot); });
        });
}

// Ends the life of the views and texts along with the owner, so callers must copy out any text
// they want to keep beforehand.
extern "C" ORVEX_EXPORT void orvex_runtime_output_session_snapshot_dispose(OrvexRuntimeOutputSessionSnapshot* snapshot)
{
    // The type named here must be the one FillSessionSnapshot allocated, since the record does not
    // carry it and the right destructor depends on it.
    GuardVoidExport([&] { DisposeOwnedRecord<OwnedOutputSessionSnapshot>(snapshot); });
}
