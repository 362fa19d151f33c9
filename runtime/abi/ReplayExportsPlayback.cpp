// The replay playback exports: the transport controls of one or both channels, live
// and quad modes, inputs, music, the control target, Program and Preview pushes,
// synchronisation, timeline previews, loading clips, playlists and event queues on
// one or both channels, the newest event, and the playback snapshot. Each checks its whole
// record before the handle is resolved, so a refused record never reaches a session.

#include "orvex/runtime/replay.h"

#include "foundation/core/Export.h"
#include "foundation/text/Paths.h"
#include "runtime/abi/ReplayExportsShared.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/abi/SnapshotDisposal.h"
#include "runtime/replay/ReplayPlaybackSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"

#include <memory>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime
{

namespace
{

using ReplayExports::IsFlag;
using ReplayExports::Refused;

// Channels cross the ABI as 1 or 2, which ChannelRequest turns into A and B. Zero is refused, so a
// zero-filled record does not fall through to channel A by accident.
bool IsChannel(std::uint32_t channel) noexcept
{
    return channel == 1 || channel == 2;
}

// A target widens a channel with a third value: 1, 2 and 3 pass, 0 and 4 do not. Exports that act
// on a target use this test, while those that need a single channel use IsChannel.
bool IsTarget(std::uint32_t target) noexcept
{
    return target >= 1 && target <= 3;
}

// Builds the invalid-argument status from a literal message. The one-channel controls pass their
// text here through WithControlRecord, whereas the other exports in the file hand a text key to
// Refused.
OrvexRuntimeStatus Invalid(std::wstring_view message)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, std::wstring(message));
}

// Checks the record shared by all one-channel controls. Every field with a fixed range is tested
// even if the control at hand does not read it, so a pause with a bad reverse flag is refused too.
// The value and speed_percent fields are left out because their limits depend on the control; seek
// and speed test them in their own check.
bool IsControlRecord(const OrvexRuntimeReplayPlaybackControlArgs* args) noexcept
{
    // The null test has to come first, since the rest of the chain reads through the pointer. The
    // size must match exactly, so a caller built against a shorter or longer record is turned away
    // before its other fields are read.
    return args != nullptr && args->size == sizeof(OrvexRuntimeReplayPlaybackControlArgs) && IsChannel(args->channel) &&
           IsFlag(args->restart_queue) && IsFlag(args->loop_enabled) && IsFlag(args->reverse) &&
           IsFlag(args->audio_enabled) && args->reserved == 0;
}

// The frame of the one-channel controls: the record, then the handle, then `check`
// of the one field the control reads, then the call.
template <typename Check, typename Call>
OrvexRuntimeStatus WithControlRecord(OrvexRuntimeHandle handle, const OrvexRuntimeReplayPlaybackControlArgs* args,
                                     std::wstring_view invalid, Check check, Call call)
{
    // An unusable record ends the call here, which lets the check and call callbacks read args
    // without testing it for null again.
    if (!IsControlRecord(args))
    {
        return Invalid(invalid);
    }
    // The callback captures the parameters by reference, so it has to run before this function
    // returns; it must not be stored for later.
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // A check that returns false must have filled refused first,
                                   // because that object is returned as it stands. A check that
                                   // returns true leaves it untouched and its content is ignored.
                                   if (OrvexRuntimeStatus refused{}; !check(refused))
                                   {
                                       return refused;
                                   }
                                   return ToStatus(call(*session));
                               });
}

// Shorter form for controls with no field of their own to test. It passes a check that accepts
// everything, so both forms share one path. The compiler picks between the two by argument count:
// four arguments here, five above.
template <typename Call>
OrvexRuntimeStatus WithControlRecord(OrvexRuntimeHandle handle, const OrvexRuntimeReplayPlaybackControlArgs* args,
                                     std::wstring_view invalid, Call call)
{
    return WithControlRecord(
        handle, args, invalid, [](OrvexRuntimeStatus&) { return true; }, call);
}

// Heap block that keeps alive whatever the raw pointers in a playback snapshot refer to.
// FillPlaybackSnapshot hands it to the caller through the owner field, and the dispose export
// gives it back, so the views are usable just between those two calls.
struct OwnedReplayPlaybackSnapshot
{
    // Backs the text views of all channels: the identifiers, the session directory and the tags.
    RuntimeAbiTextOwner texts;
    std::vector<std::uint32_t> eventInputs;
    // One inner list per channel, in the same order as channels. Each channel view points at the
    // buffer of its own inner list, so an inner list must not grow once its view has been filled.
    std::vector<std::vector<OrvexRuntimeTextView>> tags;
    // The array that the snapshot's channels pointer exposes. Its elements point into texts and
    // tags, so the three have to be released together.
    std::vector<OrvexRuntimeReplayPlaybackChannelView> channels;
};

// Turns the ABI record into the typed request the session takes. It tests nothing itself and
// expects a record that passed IsControlRecord: channel 2 becomes B and anything else becomes A,
// which after that check can only be 1. The whole record is copied over, and the session method
// that receives it decides which fields matter.
Replay::ReplayPlaybackChannelControlRequest ChannelRequest(const OrvexRuntimeReplayPlaybackControlArgs& args)
{
    Replay::ReplayPlaybackChannelControlRequest request;
    request.channel = args.channel == 2 ? Replay::ReplayChannelId::B : Replay::ReplayChannelId::A;
    request.value = args.value;
    request.speed_percent = args.speed_percent;
    request.restart_queue = args.restart_queue != 0;
    request.loop_enabled = args.loop_enabled != 0;
    request.reverse = args.reverse != 0;
    request.audio_enabled = args.audio_enabled != 0;
    return request;
}

// Writes a bool as exactly 1 or 0, the form in which the snapshot carries its flags.
std::uint32_t Flag(bool value) noexcept
{
    return value ? 1u : 0u;
}

// Copies a session snapshot into the C record. All storage is gathered in one owner block first,
// the channel views are built against it, and the finished record is assigned to out in the last
// step. If an allocation throws on the way, the unique_ptr frees the block and out keeps its old
// content.
void FillPlaybackSnapshot(const Replay::ReplayPlaybackSnapshot& s, OrvexRuntimeReplayPlaybackSnapshot& out)
{
    auto owner = std::make_unique<OwnedReplayPlaybackSnapshot>();
    RuntimeAbiTextOwner& t = owner->texts;
    // Copied into the owner because the caller reads the array after this function has returned,
    // when the source snapshot s may be gone.
    owner->eventInputs = s.event_input_slots;
    // Reserving one entry per channel up front keeps both outer vectors from reallocating while
    // the loop runs, so the tags reference taken in each pass stays valid.
    owner->tags.reserve(s.channels.size());
    owner->channels.reserve(s.channels.size());
    for (const Replay::ReplayPlaybackChannelSnapshot& c : s.channels)
    {
        // An entry is added even for a channel without tags, which keeps the index here equal to
        // the index in channels.
        std::vector<OrvexRuntimeTextView>& tags = owner->tags.emplace_back();
        for (const std::wstring& tag : c.tags)
        {
            tags.push_back(t.View(tag));
        }
        // Value initialisation zeroes the view, so a field not assigned below reads as zero and
        // not as stack garbage.
        OrvexRuntimeReplayPlaybackChannelView v{};
        v.size = sizeof(v);
        v.channel = c.channel == Replay::ReplayChannelId::B ? 2u : 1u;
        const auto state = static_cast<std::uint32_t>(c.state);
        // States 1 to 5 go out unchanged and everything else is reported as 0. A state of 3 stays
        // 3, while 6 becomes 0, as does a negative one because the unsigned cast makes it very
        // large. Callers therefore see no number outside 0 to 5.
        v.state = state >= 1 && state <= 5 ? state : 0u;
        v.is_loaded = Flag(c.is_loaded);
        v.is_program = Flag(c.is_program);
        v.is_preview = Flag(c.is_preview);
        v.loop_enabled = Flag(c.loop_enabled);
        v.reverse = Flag(c.reverse);
        v.audio_enabled = Flag(c.audio_enabled);
        v.audio_level_percent = c.audio_level_percent;
        v.speed_percent = c.speed_percent;
        v.input_slot = c.input_slot;
        v.selected_input_slot = c.selected_input_slot;
        v.event_id = t.View(c.event_id);
        v.clip_id = t.View(c.clip_id);
        v.playlist_id = t.View(c.playlist_id);
        v.item_id = t.View(c.item_id);
        v.session_directory = t.View(Core::Paths::ToWideText(c.session_directory));
        v.in_timestamp_ns = c.in_timestamp_ns;
        v.out_timestamp_ns = c.out_timestamp_ns;
        v.position_ns = c.position_ns;
        v.duration_ns = c.duration_ns;
        v.offset_ns = c.offset_ns;
        v.queue_position = c.queue_position;
        v.queue_count = c.queue_count;
        v.queue_duration_ns = c.queue_duration_ns;
        v.queue_remaining_ns = c.queue_remaining_ns;
        v.transition_active = Flag(c.transition_active);
        v.transition_progress = c.transition_progress;
        v.transition_duration_ms = c.transition_duration_ms;
        v.transition_kind = c.transition_kind;
        // The pointer is taken after the tag loop because push_back may move the buffer. A channel
        // without tags gets an explicit null with a count of 0, since data() on an empty vector
        // may or may not be null.
        v.tags = tags.empty() ? nullptr : tags.data();
        v.tag_count = tags.size();
        // The view is copied with its raw pointers. They stay correct because they refer to
        // buffers held by the owner and not to the local v.
        owner->channels.push_back(v);
    }
    OrvexRuntimeReplayPlaybackSnapshot v{};
    v.size = sizeof(v);
    const auto target = static_cast<std::uint32_t>(s.control_target);
    // Targets 2 and 3 pass through and any other value is shown as 1, so the result lies in the
    // range that IsTarget accepts and can be sent back in a control call.
    v.control_target = target == 2 || target == 3 ? target : 1u;
    v.preview_channel = s.preview_channel == Replay::ReplayChannelId::B ? 2u : 1u;
    v.program_channel = s.program_channel == Replay::ReplayChannelId::B ? 2u : 1u;
    v.clock_ns = s.clock_ns;
    v.music_enabled = Flag(s.music_enabled);
    v.music_active = Flag(s.music_active);
    // Mode 1 alone counts as live; any other mode number is reported as 0.
    v.live_mode = Flag(s.mode == 1);
    v.quad_mode_enabled = Flag(s.quad_mode_enabled);
    v.quad_input_c = s.quad_input_c;
    v.quad_input_d = s.quad_input_d;
    // An empty list is reported as a null pointer with a zero count, the same rule the tags and
    // channels follow.
    v.event_input_slots = owner->eventInputs.empty() ? nullptr : owner->eventInputs.data();
    v.event_input_slot_count = owner->eventInputs.size();
    // Taken after the loop, when channels has its final size. Adding to the vector later could
    // move the array and leave this pointer dangling.
    v.channels = owner->channels.empty() ? nullptr : owner->channels.data();
    v.channel_count = owner->channels.size();
    // Ownership moves from the unique_ptr to the record here. This comes after the steps that can
    // throw, so no exception can lose the released block. From now on the block lives until the
    // record is disposed of.
    v.owner = owner.release();
    out = v;
}

} // namespace

// Defines the implementation for a control that needs just the channel number. The name parameter
// is pasted into the function name, and member is the session method to call. The other fields of
// the record are still checked, though they are not passed on.
#define ORVEX_REPLAY_CHANNEL_CONTROL(name, message, member)                                                            \
    OrvexRuntimeStatus orvex_runtime_replay_##name##_implementation(OrvexRuntimeHandle handle,                         \
                                                                    const OrvexRuntimeReplayPlaybackControlArgs* args) \
    {                                                                                                                  \
        return WithControlRecord(handle, args, message,                                                                \
                                 [&](ApplicationSession& session) { return session.member(args->channel); });          \
    }
// Same frame for controls that need more than the channel: the whole record goes through
// ChannelRequest and reaches the session as one typed request.
#define ORVEX_REPLAY_REQUEST_CONTROL(name, message, member)                                                            \
    OrvexRuntimeStatus orvex_runtime_replay_##name##_implementation(OrvexRuntimeHandle handle,                         \
                                                                    const OrvexRuntimeReplayPlaybackControlArgs* args) \
    {                                                                                                                  \
        return WithControlRecord(handle, args, message,                                                                \
                                 [&](ApplicationSession& session) { return session.member(ChannelRequest(*args)); });  \
    }

// The name in each entry has to match an entry in the export list at the end of the file, which
// pastes the same name into the call it makes. Seek and speed are missing here because each has a
// field check of its own and is written out below.
ORVEX_REPLAY_CHANNEL_CONTROL(next_playlist_item, L"Replay playlist next-item arguments are not valid.",
                             NextReplayPlaybackPlaylistItem)
ORVEX_REPLAY_CHANNEL_CONTROL(previous_playlist_item, L"Replay playlist previous-item arguments are not valid.",
                             PreviousReplayPlaybackPlaylistItem)
ORVEX_REPLAY_REQUEST_CONTROL(play_channel, L"Replay channel play arguments are not valid.", PlayReplayPlaybackChannel)
ORVEX_REPLAY_CHANNEL_CONTROL(pause_channel, L"Replay channel pause arguments are not valid.",
                             PauseReplayPlaybackChannel)
ORVEX_REPLAY_CHANNEL_CONTROL(stop_channel, L"Replay channel stop arguments are not valid.", StopReplayPlaybackChannel)
ORVEX_REPLAY_CHANNEL_CONTROL(clear_channel, L"Replay channel clear arguments are not valid.",
                             ClearReplayPlaybackChannel)
ORVEX_REPLAY_REQUEST_CONTROL(set_channel_loop, L"Replay channel loop arguments are not valid.",
                             SetReplayPlaybackChannelLoop)
ORVEX_REPLAY_REQUEST_CONTROL(set_channel_direction, L"Replay channel direction arguments are not valid.",
                             SetReplayPlaybackChannelDirection)
ORVEX_REPLAY_REQUEST_CONTROL(set_channel_audio_enabled, L"Replay channel audio arguments are not valid.",
                             SetReplayPlaybackChannelAudioEnabled)
ORVEX_REPLAY_CHANNEL_CONTROL(push_channel_to_program, L"Replay channel Program push arguments are not valid.",
                             PushReplayPlaybackChannelToProgram)
ORVEX_REPLAY_CHANNEL_CONTROL(push_channel_to_preview, L"Replay channel Preview push arguments are not valid.",
                             PushReplayPlaybackChannelToPreview)

#undef ORVEX_REPLAY_CHANNEL_CONTROL
#undef ORVEX_REPLAY_REQUEST_CONTROL

OrvexRuntimeStatus orvex_runtime_replay_seek_channel_implementation(OrvexRuntimeHandle handle,
                                                                    const OrvexRuntimeReplayPlaybackControlArgs* args)
{
    // A stale handle is reported before a bad position.
    return WithControlRecord(
        handle, args, L"Replay channel seek arguments are not valid.",
        [&](OrvexRuntimeStatus& refused)
        {
            // Position 0 is accepted and only negative values are refused. Since this runs inside
            // the resolved call, a request with both a dead handle and a value of -1 gets the
            // handle's status.
            if (args->value < 0)
            {
                refused = Refused(L"native.ddd231cf06e04458");
                return false;
            }
            return true;
        },
        [&](ApplicationSession& session) { return session.SeekReplayPlaybackChannel(ChannelRequest(*args)); });
}

// Written by hand so that the speed can be range checked after the handle is resolved, in the same
// order as seek. It uses the field speed_percent and not value.
OrvexRuntimeStatus
orvex_runtime_replay_set_channel_speed_implementation(OrvexRuntimeHandle handle,
                                                      const OrvexRuntimeReplayPlaybackControlArgs* args)
{
    return WithControlRecord(
        handle, args, L"Replay channel speed arguments are not valid.",
        [&](OrvexRuntimeStatus& refused)
        {
            // Both ends are allowed: 0 and 400 pass, -1 and 401 are refused. The -1 that playlists
            // and event queues accept as a speed has no place here, because this control exists to
            // set one.
            if (args->speed_percent < 0 || args->speed_percent > 400)
            {
                refused = Refused(L"native.c56ead8f76863dcd");
                return false;
            }
            return true;
        },
        [&](ApplicationSession& session) { return session.SetReplayPlaybackChannelSpeed(ChannelRequest(*args)); });
}

// One entry point for twenty operations on one or both channels. The record is tested in two
// stages: first the limits common to all operations, then those that depend on the operation. Both
// stages come before the handle is resolved, so unlike the one-channel seek, a negative position
// is reported even when the handle is stale.
OrvexRuntimeStatus
orvex_runtime_replay_control_channels_implementation(OrvexRuntimeHandle handle,
                                                     const OrvexRuntimeReplayPlaybackTargetControlArgs* args)
{
    // The operation number must lie in 1 to 20 before it is cast to the enum below. An added
    // operation needs this upper bound raised as well, or it will be refused here. The speed is
    // limited to 400 for every operation, including those that make no use of it.
    if (args == nullptr || args->size != sizeof(OrvexRuntimeReplayPlaybackTargetControlArgs) ||
        !IsTarget(args->target) || args->operation < 1 || args->operation > 20 || !IsFlag(args->restart_queue) ||
        !IsFlag(args->loop_enabled) || !IsFlag(args->reverse) || !IsFlag(args->audio_enabled) ||
        args->speed_percent > 400 || args->reserved != 0)
    {
        return Refused(L"native.7f8798c3f565788d");
    }
    const auto operation = static_cast<Replay::ReplayPlaybackControlOperation>(args->operation);
    using Operation = Replay::ReplayPlaybackControlOperation;
    // The value field has a different meaning per operation, so its sign is tested just for the
    // two seeks. Other operations may carry a negative value past this point.
    if ((operation == Operation::Seek || operation == Operation::SeekFromIn) && args->value < 0)
    {
        return Refused(L"native.3f97331c73d78177");
    }
    // A step of 0 frames is refused because it would do nothing. The sign is allowed and the
    // limits are inclusive: -5 and 1,000,000 pass, 1,000,001 does not.
    if (operation == Operation::StepFrames && (args->value == 0 || args->value < -1'000'000 || args->value > 1'000'000))
    {
        return Refused(L"native.c9dddd4c1f9cf5cc");
    }
    // The two fast operations need a speed above zero. For the others a speed of 0 is let through,
    // so callers that do not set one are not refused.
    if ((operation == Operation::FastForward || operation == Operation::FastReverse) && args->speed_percent == 0)
    {
        return Refused(L"native.RuntimeAbi.9cd4c3b9c556");
    }
    Replay::ReplayPlaybackTargetControlRequest request;
    // The cast relies on the enum giving its values the same numbers as the ABI, 2 and 3. The
    // fallback to A is reached just for target 1, as IsTarget has ruled out the rest.
    request.target = args->target == 2 || args->target == 3 ? static_cast<Replay::ReplayControlTarget>(args->target)
                                                            : Replay::ReplayControlTarget::A;
    request.operation = operation;
    request.value = args->value;
    // The limit of 400 tested above means the value fits a signed 32-bit integer without change.
    request.speed_percent = static_cast<std::int32_t>(args->speed_percent);
    request.restart_queue = args->restart_queue != 0;
    request.loop_enabled = args->loop_enabled != 0;
    request.reverse = args->reverse != 0;
    request.audio_enabled = args->audio_enabled != 0;
    // The request is a local captured by reference, so the session call has to finish before this
    // function returns.
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->ControlReplayPlaybackChannels(request)); });
}

// Takes the slot directly instead of a record, so there is no size or reserved field to test. The
// call flips the input's state, which means that repeating it is not harmless: a second call
// undoes the first.
OrvexRuntimeStatus orvex_runtime_replay_toggle_event_input_implementation(OrvexRuntimeHandle handle,
                                                                          std::uint32_t inputSlot)
{
    // Input slots are numbered from 1, so 0 is refused. No upper limit is tested here; a high slot
    // number goes to the session, and its answer becomes the status.
    if (inputSlot == 0)
    {
        return Refused(L"native.RuntimeAbi.08626356488c");
    }
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->ToggleReplayEventInput(inputSlot)); });
}

// Loads a position of an input slot straight into a channel, without an event or clip identifier.
OrvexRuntimeStatus
orvex_runtime_replay_load_timeline_preview_implementation(OrvexRuntimeHandle handle,
                                                          const OrvexRuntimeReplayTimelinePreviewArgs* args)
{
    // Position 0 is valid, but slot 0 is not. The null test stands first and the size test second,
    // so no other field is read from a record of the wrong size.
    if (args == nullptr || args->size != sizeof(OrvexRuntimeReplayTimelinePreviewArgs) || !IsChannel(args->channel) ||
        args->input_slot == 0 || args->position_ns < 0 || args->reserved != 0)
    {
        return Refused(L"native.2a740cd2739bdaf8");
    }
    return WithResolvedRuntime(
        handle, [&](const std::shared_ptr<ApplicationSession>& session)
        { return ToStatus(session->LoadReplayTimelinePreview(args->channel, args->input_slot, args->position_ns)); });
}

OrvexRuntimeStatus orvex_runtime_replay_set_live_mode_implementation(OrvexRuntimeHandle handle,
                                                                     const OrvexRuntimeReplayLiveModeArgs* args)
{
    if (args == nullptr || args->size != sizeof(OrvexRuntimeReplayLiveModeArgs) || !IsFlag(args->live_mode) ||
        args->reserved != 0)
    {
        return Refused(L"native.255be3de9936e311");
    }
    // The flag is turned into a bool here, so the session does not deal with ABI integers.
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->SetReplayPlaybackLiveMode(args->live_mode != 0)); });
}

OrvexRuntimeStatus orvex_runtime_replay_set_channel_input_implementation(OrvexRuntimeHandle handle,
                                                                         const OrvexRuntimeReplayChannelInputArgs* args)
{
    // The channel is passed on as the number 1 or 2 and not as the A or B enum used by the request
    // types, so the session method has to accept the ABI numbering.
    if (args == nullptr || args->size != sizeof(OrvexRuntimeReplayChannelInputArgs) || !IsChannel(args->channel) ||
        args->input_slot == 0 || args->reserved != 0)
    {
        return Refused(L"native.f8a0551f6d0ec3fd");
    }
    return WithResolvedRuntime(
        handle, [&](const std::shared_ptr<ApplicationSession>& session)
        { return ToStatus(session->SetReplayPlaybackChannelInput(args->channel, args->input_slot)); });
}

OrvexRuntimeStatus orvex_runtime_replay_set_quad_mode_implementation(OrvexRuntimeHandle handle,
                                                                     const OrvexRuntimeReplayQuadModeArgs* args)
{
    if (args == nullptr || args->size != sizeof(OrvexRuntimeReplayQuadModeArgs) || !IsFlag(args->enabled) ||
        args->reserved != 0)
    {
        return Refused(L"native.ca2e83a076cc8926");
    }
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->SetReplayPlaybackQuadMode(args->enabled != 0)); });
}

OrvexRuntimeStatus orvex_runtime_replay_set_quad_input_implementation(OrvexRuntimeHandle handle,
                                                                      const OrvexRuntimeReplayQuadInputArgs* args)
{
    // This export takes quad channels 3 and 4 alone. Channels 1 and 2 are refused here because
    // their inputs are set through the channel input export. Slot 0 cannot be used to clear an
    // input.
    if (args == nullptr || args->size != sizeof(OrvexRuntimeReplayQuadInputArgs) ||
        (args->quad_channel != 3 && args->quad_channel != 4) || args->input_slot == 0 || args->reserved != 0)
    {
        return Refused(L"native.78f1c57afe5666fe");
    }
    return WithResolvedRuntime(
        handle, [&](const std::shared_ptr<ApplicationSession>& session)
        { return ToStatus(session->SetReplayPlaybackQuadInput(args->quad_channel, args->input_slot)); });
}

OrvexRuntimeStatus orvex_runtime_replay_set_music_enabled_implementation(OrvexRuntimeHandle handle,
                                                                         const OrvexRuntimeReplayMusicControlArgs* args)
{
    if (args == nullptr || args->size != sizeof(OrvexRuntimeReplayMusicControlArgs) || !IsFlag(args->enabled))
    {
        return Refused(L"native.906a82b0951a6893");
    }
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->SetReplayPlaybackMusicEnabled(args->enabled != 0)); });
}

// Selects which channel or channels are under control. The target is forwarded as the raw number 1
// to 3, whereas control_channels converts its own target to the enum before the session sees it.
OrvexRuntimeStatus
orvex_runtime_replay_set_control_target_implementation(OrvexRuntimeHandle handle,
                                                       const OrvexRuntimeReplayControlTargetArgs* args)
{
    if (args == nullptr || args->size != sizeof(OrvexRuntimeReplayControlTargetArgs) || !IsTarget(args->target) ||
        args->reserved != 0)
    {
        return Refused(L"native.3408cb6710f63c77");
    }
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->SetReplayPlaybackControlTarget(args->target)); });
}

OrvexRuntimeStatus orvex_runtime_replay_sync_channels_implementation(OrvexRuntimeHandle handle,
                                                                     const OrvexRuntimeReplayChannelSyncArgs* args)
{
    // Source and target must differ, which leaves two valid pairs: 1 to 2 and 2 to 1.
    // Synchronising a channel with itself is refused here and not treated as a success without
    // effect.
    if (args == nullptr || args->size != sizeof(OrvexRuntimeReplayChannelSyncArgs) ||
        !IsChannel(args->source_channel) || !IsChannel(args->target_channel) ||
        args->source_channel == args->target_channel || !IsFlag(args->match_input) || args->reserved != 0)
    {
        return Refused(L"native.e6cde18854f55f65");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   return ToStatus(session->SynchronizeReplayPlaybackChannels(
                                       args->source_channel, args->target_channel, args->match_input != 0));
                               });
}

// There is no record to check, so the handle is the only thing that can be refused before the
// session is asked to swap.
OrvexRuntimeStatus orvex_runtime_replay_swap_program_preview_implementation(OrvexRuntimeHandle handle)
{
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->SwapReplayPlaybackProgramPreview()); });
}

// Loads an event or a clip into a channel without a separate play request. The caller names the
// recording by its session directory and by at least one of the two identifiers.
OrvexRuntimeStatus orvex_runtime_replay_load_channel_implementation(OrvexRuntimeHandle handle,
                                                                    const OrvexRuntimeReplayPlaybackLoadArgs* args)
{
    // The identifiers are refused only when both pointers are null; either one alone is enough,
    // and both may be given. The input slot is not tested, so 0 reaches the session here although
    // the input exports refuse it.
    if (args == nullptr || args->size != sizeof(OrvexRuntimeReplayPlaybackLoadArgs) || !IsChannel(args->channel) ||
        args->session_directory == nullptr || (args->event_id == nullptr && args->clip_id == nullptr) ||
        args->reserved != 0)
    {
        return Refused(L"native.2d3befe8f835cf32");
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            // One of the two identifiers may still be null at this point, so FromAbiText has to
            // cope with a null pointer for this call to work.
            return ToStatus(session->LoadReplayPlaybackChannel(
                args->channel, Core::Paths::FromWideText(Abi::FromAbiText(args->session_directory)),
                Abi::FromAbiText(args->event_id), Abi::FromAbiText(args->clip_id), args->input_slot));
        });
}

// Plays a list of events on one channel. The shape of the record is tested first, then each
// identifier, with separate refusals so that a caller can tell a bad record from a bad entry in
// the list.
OrvexRuntimeStatus
orvex_runtime_replay_play_event_queue_implementation(OrvexRuntimeHandle handle,
                                                     const OrvexRuntimeReplayEventQueuePlaybackArgs* args)
{
    // The id pointer and the count of 1 to 1024 are settled here because the loop below indexes
    // the array with them; the limit also bounds how much caller memory is read. A speed of -1 is
    // accepted besides 0 to 400 and is passed on unchanged.
    if (args == nullptr || args->size != sizeof(OrvexRuntimeReplayEventQueuePlaybackArgs) ||
        !IsChannel(args->channel) || !ReplayExports::HasText(args->session_directory) || args->event_ids == nullptr ||
        args->event_id_count < 1 || args->event_id_count > 1024 || args->speed_percent < -1 ||
        args->speed_percent > 400 || !IsFlag(args->spare_flag) || !IsFlag(args->loop_enabled) ||
        !IsFlag(args->reverse) || !IsFlag(args->audio_enabled) || args->reserved != 0)
    {
        return Refused(L"native.8e0b5656c787aabb");
    }
    // One bad entry refuses the whole queue, so a list is never played with gaps. In a queue of
    // three with a null second entry, the third is not looked at.
    for (std::uint64_t index = 0; index < args->event_id_count; ++index)
    {
        if (!ReplayExports::HasText(args->event_ids[index]))
        {
            return Refused(L"native.839c967ae0038355");
        }
    }
    return WithResolvedRuntime(
        handle,
        [&](const std::shared_ptr<ApplicationSession>& session)
        {
            // The identifiers are turned into owned texts by TextsOf during the call, so the
            // pointer array itself is not handed to the session.
            return ToStatus(session->PlayReplayPlaybackEventQueue(
                args->channel, Core::Paths::FromWideText(Abi::FromAbiText(args->session_directory)),
                ReplayExports::TextsOf(args->event_ids, args->event_id_count), args->angle_override_slot,
                args->speed_percent, args->loop_enabled != 0, args->reverse != 0, args->audio_enabled != 0));
        });
}

// Takes a target and not a channel, so one call can address both. The record names no event and no
// session directory, which leaves the choice of the event to the session.
OrvexRuntimeStatus
orvex_runtime_replay_play_last_event_implementation(OrvexRuntimeHandle handle,
                                                    const OrvexRuntimeReplayLastEventPlaybackArgs* args)
{
    if (args == nullptr || args->size != sizeof(OrvexRuntimeReplayLastEventPlaybackArgs) || !IsTarget(args->target) ||
        args->speed_percent < -1 || args->speed_percent > 400 || !IsFlag(args->loop_enabled) ||
        !IsFlag(args->reverse) || args->reserved != 0)
    {
        return Refused(L"native.7377f732cc13877c");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   return ToStatus(session->PlayLastReplayEvent(
                                       args->target, args->speed_percent, args->loop_enabled != 0, args->reverse != 0));
                               });
}

namespace
{

// Range for a speed that may be left out: 0 to 400 is a real speed and -1 stands for none.
// ApplySpeed gives the -1 its meaning, so the two have to change together.
bool IsSpeedOrNone(std::int32_t speed) noexcept
{
    return speed >= -1 && speed <= 400;
}

// Tests the entries of an identifier array. A count of 0 yields true and a null array is not
// caught, so callers must test the pointer and the count first, as the linked queue export does.
bool IdsValid(const char16_t* const* ids, std::uint64_t count) noexcept
{
    for (std::uint64_t index = 0; index < count; ++index)
    {
        if (!ReplayExports::HasText(ids[index]))
        {
            return false;
        }
    }
    return true;
}

// Splits the single ABI speed into a switch and a percentage. A speed of 50 gives an enabled
// override of 50, and 0 is an enabled override of 0. With -1 the override is off and the
// percentage is set to a neutral 100. It is a template because the playlist and event queue
// requests are separate types with the same two fields.
template <typename Request> void ApplySpeed(Request& request, std::int32_t speed)
{
    request.speed_override_enabled = speed >= 0;
    request.speed_override_percent = speed >= 0 ? speed : 100;
}

} // namespace

// Plays one playlist on one channel. It goes through the same session call as the linked form
// below, with a list of one request instead of two.
OrvexRuntimeStatus orvex_runtime_replay_play_playlist_implementation(OrvexRuntimeHandle handle,
                                                                     const OrvexRuntimeReplayPlaylistPlaybackArgs* args)
{
    // The start item and the angle override are not part of this test, so a missing start item
    // does not refuse the call.
    if (args == nullptr || args->size != sizeof(OrvexRuntimeReplayPlaylistPlaybackArgs) || !IsChannel(args->channel) ||
        !ReplayExports::HasText(args->session_directory) || !ReplayExports::HasText(args->playlist_id) ||
        !IsSpeedOrNone(args->speed_percent) || !IsFlag(args->spare_flag) || !IsFlag(args->loop_enabled) ||
        !IsFlag(args->reverse) || !IsFlag(args->audio_enabled) || args->reserved != 0)
    {
        return Refused(L"native.a8b95cb26e862fc3");
    }
    Replay::ReplayPlaylistPlaybackRequest request;
    request.channel = args->channel == 2 ? Replay::ReplayChannelId::B : Replay::ReplayChannelId::A;
    request.session_directory = Core::Paths::FromWideText(Abi::FromAbiText(args->session_directory));
    request.playlist_id = Abi::FromAbiText(args->playlist_id);
    // May be null, as nothing above tested it, so the conversion has to accept a null pointer.
    request.start_item_id = Abi::FromAbiText(args->start_item_id);
    request.angle_override_slot = args->angle_override_slot;
    ApplySpeed(request, args->speed_percent);
    request.loop_enabled = args->loop_enabled != 0;
    request.reverse = args->reverse != 0;
    request.audio_enabled = args->audio_enabled != 0;
    std::vector<Replay::ReplayPlaylistPlaybackRequest> requests;
    // The request is moved to spare copying its texts and must not be read after this line.
    requests.push_back(std::move(request));
    // The list is moved out inside the callback, so the callback may run once only; a second run
    // would find the list emptied.
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->PlayReplayPlaybackPlaylists(std::move(requests))); });
}

// Plays the same playlist on both channels. Directory, playlist, start item, speed, loop and
// direction are shared, while the angle and the audio switch are given per channel. No channel
// field is needed because both are always used.
OrvexRuntimeStatus
orvex_runtime_replay_play_linked_playlist_implementation(OrvexRuntimeHandle handle,
                                                         const OrvexRuntimeReplayLinkedPlaylistPlaybackArgs* args)
{
    if (args == nullptr || args->size != sizeof(OrvexRuntimeReplayLinkedPlaylistPlaybackArgs) ||
        !ReplayExports::HasText(args->session_directory) || !ReplayExports::HasText(args->playlist_id) ||
        !IsSpeedOrNone(args->speed_percent) || !IsFlag(args->spare_flag) || !IsFlag(args->loop_enabled) ||
        !IsFlag(args->reverse) || !IsFlag(args->audio_enabled_a) || !IsFlag(args->audio_enabled_b) ||
        args->reserved != 0)
    {
        return Refused(L"native.2da9342b9be89edb");
    }
    // The order is fixed: the first request is for A and the second for B. Both travel in a single
    // session call, so the session sees them as one start and not as two unrelated ones.
    std::vector<Replay::ReplayPlaylistPlaybackRequest> requests(2);
    for (std::size_t index = 0; index < 2; ++index)
    {
        Replay::ReplayPlaylistPlaybackRequest& request = requests[index];
        request.channel = index == 0 ? Replay::ReplayChannelId::A : Replay::ReplayChannelId::B;
        request.session_directory = Core::Paths::FromWideText(Abi::FromAbiText(args->session_directory));
        request.playlist_id = Abi::FromAbiText(args->playlist_id);
        request.start_item_id = Abi::FromAbiText(args->start_item_id);
        // Index 0 takes angle_a and index 1 takes angle_b; the audio switch below follows the same
        // rule. This is how one playlist can show two angles at once.
        request.angle_override_slot = index == 0 ? args->angle_a : args->angle_b;
        ApplySpeed(request, args->speed_percent);
        request.loop_enabled = args->loop_enabled != 0;
        request.reverse = args->reverse != 0;
        request.audio_enabled = (index == 0 ? args->audio_enabled_a : args->audio_enabled_b) != 0;
    }
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->PlayReplayPlaybackPlaylists(std::move(requests))); });
}

// Plays two event queues, one per channel. Unlike the linked playlist, each channel has its own
// list, and the lists may differ in length: three events on A and five on B is a valid request.
OrvexRuntimeStatus
orvex_runtime_replay_play_linked_event_queues_implementation(OrvexRuntimeHandle handle,
                                                             const OrvexRuntimeReplayLinkedEventQueuePlaybackArgs* args)
{
    // Settles the pointer and the count for one list, with the same limit of 1 to 1024 that the
    // single queue uses. Both lists must pass, so neither channel can be left without events.
    const auto counted = [](const char16_t* const* ids, std::uint64_t count)
    { return ids != nullptr && count >= 1 && count <= 1024; };
    if (args == nullptr || args->size != sizeof(OrvexRuntimeReplayLinkedEventQueuePlaybackArgs) ||
        !ReplayExports::HasText(args->session_directory) || !counted(args->event_ids_a, args->event_id_count_a) ||
        !counted(args->event_ids_b, args->event_id_count_b) || !IsSpeedOrNone(args->speed_percent) ||
        !IsFlag(args->spare_flag) || !IsFlag(args->loop_enabled) || !IsFlag(args->reverse) ||
        !IsFlag(args->audio_enabled_a) || !IsFlag(args->audio_enabled_b) || args->reserved != 0)
    {
        return Refused(L"native.c28e7e628c9f05e1");
    }
    // Has to follow the test above, because IdsValid reads the arrays without checking the
    // pointers or limiting the counts. It has its own refusal, as in the single queue export.
    if (!IdsValid(args->event_ids_a, args->event_id_count_a) || !IdsValid(args->event_ids_b, args->event_id_count_b))
    {
        return Refused(L"native.520b91b77e4efa2d");
    }
    std::vector<Replay::ReplayEventQueuePlaybackRequest> requests(2);
    for (std::size_t index = 0; index < 2; ++index)
    {
        Replay::ReplayEventQueuePlaybackRequest& request = requests[index];
        request.channel = index == 0 ? Replay::ReplayChannelId::A : Replay::ReplayChannelId::B;
        request.session_directory = Core::Paths::FromWideText(Abi::FromAbiText(args->session_directory));
        // Each list is paired with its own count. Mixing the two would read past the end of the
        // shorter array.
        request.event_identifiers = index == 0 ? ReplayExports::TextsOf(args->event_ids_a, args->event_id_count_a)
                                               : ReplayExports::TextsOf(args->event_ids_b, args->event_id_count_b);
        request.angle_override_slot = index == 0 ? args->angle_a : args->angle_b;
        ApplySpeed(request, args->speed_percent);
        request.loop_enabled = args->loop_enabled != 0;
        request.reverse = args->reverse != 0;
        request.audio_enabled = (index == 0 ? args->audio_enabled_a : args->audio_enabled_b) != 0;
    }
    // As with the playlists, the requests are moved out of the captured list, so this callback is
    // good for a single run.
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(session->PlayReplayPlaybackEventQueues(std::move(requests))); });
}

// Fills a record supplied by the caller. The caller sets size and a null owner beforehand, and
// afterwards releases the result through the dispose export.
OrvexRuntimeStatus
orvex_runtime_replay_get_playback_snapshot_implementation(OrvexRuntimeHandle handle,
                                                          OrvexRuntimeReplayPlaybackSnapshot* snapshot)
{
    // A record with a non-null owner is refused because filling it would overwrite the only
    // pointer to the block it holds and leak it. To reuse a record, the caller disposes of it
    // first and sets it up again.
    if (snapshot == nullptr || snapshot->size != sizeof(OrvexRuntimeReplayPlaybackSnapshot) ||
        snapshot->owner != nullptr)
    {
        return Refused(L"native.b4a8c33b549418f1");
    }
    return WithResolvedRuntime(handle,
                               [&](const std::shared_ptr<ApplicationSession>& session)
                               {
                                   // The record is written just when the handle resolves and the
                                   // copy completes, so on a refusal the caller's record is left
                                   // as it was.
                                   FillPlaybackSnapshot(session->ReplayPlaybackSnapshot(), *snapshot);
                                   return OkStatus();
                               });
}

// Counterpart of the fill step. The type named here must be the one FillPlaybackSnapshot released
// into owner, since the pointer in the record does not tell which destructor belongs to it.
void orvex_runtime_replay_playback_snapshot_dispose_implementation(OrvexRuntimeReplayPlaybackSnapshot* snapshot)
{
    DisposeOwnedRecord<OwnedReplayPlaybackSnapshot>(snapshot);
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// Defines the exported C function for one implementation. The name is pasted twice, once for the
// export and once for the implementation it forwards to, so an entry with no matching
// implementation fails to compile or link. GuardStatusExport wraps the call at the C boundary.
#define ORVEX_REPLAY_CONTROL_EXPORT(name, Record)                                                                      \
    extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_replay_##name(OrvexRuntimeHandle runtime,                 \
                                                                           const Record* args)                         \
    {                                                                                                                  \
        return GuardStatusExport([&] { return orvex_runtime_replay_##name##_implementation(runtime, args); });         \
    }

// Each entry pairs a name with the record type its implementation takes; a wrong type is a compile
// error because the pointers do not convert. The names become the exported symbols, so renaming an
// entry breaks the callers that look it up.
ORVEX_REPLAY_CONTROL_EXPORT(next_playlist_item, OrvexRuntimeReplayPlaybackControlArgs)
ORVEX_REPLAY_CONTROL_EXPORT(previous_playlist_item, OrvexRuntimeReplayPlaybackControlArgs)
ORVEX_REPLAY_CONTROL_EXPORT(play_channel, OrvexRuntimeReplayPlaybackControlArgs)
ORVEX_REPLAY_CONTROL_EXPORT(pause_channel, OrvexRuntimeReplayPlaybackControlArgs)
ORVEX_REPLAY_CONTROL_EXPORT(stop_channel, OrvexRuntimeReplayPlaybackControlArgs)
ORVEX_REPLAY_CONTROL_EXPORT(clear_channel, OrvexRuntimeReplayPlaybackControlArgs)
ORVEX_REPLAY_CONTROL_EXPORT(seek_channel, OrvexRuntimeReplayPlaybackControlArgs)
ORVEX_REPLAY_CONTROL_EXPORT(set_channel_speed, OrvexRuntimeReplayPlaybackControlArgs)
ORVEX_REPLAY_CONTROL_EXPORT(set_channel_loop, OrvexRuntimeReplayPlaybackControlArgs)
ORVEX_REPLAY_CONTROL_EXPORT(set_channel_direction, OrvexRuntimeReplayPlaybackControlArgs)
ORVEX_REPLAY_CONTROL_EXPORT(set_channel_audio_enabled, OrvexRuntimeReplayPlaybackControlArgs)
ORVEX_REPLAY_CONTROL_EXPORT(push_channel_to_program, OrvexRuntimeReplayPlaybackControlArgs)
ORVEX_REPLAY_CONTROL_EXPORT(push_channel_to_preview, OrvexRuntimeReplayPlaybackControlArgs)
ORVEX_REPLAY_CONTROL_EXPORT(control_channels, OrvexRuntimeReplayPlaybackTargetControlArgs)
ORVEX_REPLAY_CONTROL_EXPORT(load_timeline_preview, OrvexRuntimeReplayTimelinePreviewArgs)
ORVEX_REPLAY_CONTROL_EXPORT(set_live_mode, OrvexRuntimeReplayLiveModeArgs)
ORVEX_REPLAY_CONTROL_EXPORT(set_channel_input, OrvexRuntimeReplayChannelInputArgs)
ORVEX_REPLAY_CONTROL_EXPORT(set_quad_mode, OrvexRuntimeReplayQuadModeArgs)
ORVEX_REPLAY_CONTROL_EXPORT(set_quad_input, OrvexRuntimeReplayQuadInputArgs)
ORVEX_REPLAY_CONTROL_EXPORT(set_music_enabled, OrvexRuntimeReplayMusicControlArgs)
ORVEX_REPLAY_CONTROL_EXPORT(set_control_target, OrvexRuntimeReplayControlTargetArgs)
ORVEX_REPLAY_CONTROL_EXPORT(sync_channels, OrvexRuntimeReplayChannelSyncArgs)
ORVEX_REPLAY_CONTROL_EXPORT(load_channel, OrvexRuntimeReplayPlaybackLoadArgs)
ORVEX_REPLAY_CONTROL_EXPORT(play_event_queue, OrvexRuntimeReplayEventQueuePlaybackArgs)
ORVEX_REPLAY_CONTROL_EXPORT(play_last_event, OrvexRuntimeReplayLastEventPlaybackArgs)
ORVEX_REPLAY_CONTROL_EXPORT(play_playlist, OrvexRuntimeReplayPlaylistPlaybackArgs)
ORVEX_REPLAY_CONTROL_EXPORT(play_linked_playlist, OrvexRuntimeReplayLinkedPlaylistPlaybackArgs)
ORVEX_REPLAY_CONTROL_EXPORT(play_linked_event_queues, OrvexRuntimeReplayLinkedEventQueuePlaybackArgs)

#undef ORVEX_REPLAY_CONTROL_EXPORT

extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_replay_toggle_event_input(OrvexRuntimeHandle runtime,
                                                                                   uint32_t input_slot)
{
    // Written out because the macro expects a pointer to a record and this export takes a plain
    // slot number.
    return GuardStatusExport([&]
                             { return orvex_runtime_replay_toggle_event_input_implementation(runtime, input_slot); });
}

// Also outside the macro, as the handle is its only argument.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus orvex_runtime_replay_swap_program_preview(OrvexRuntimeHandle runtime)
{
    return GuardStatusExport([&] { return orvex_runtime_replay_swap_program_preview_implementation(runtime); });
}

// The record is an output here, so it is passed as a pointer to non-const, which the macro's const
// parameter does not allow.
extern "C" ORVEX_EXPORT OrvexRuntimeStatus
orvex_runtime_replay_get_playback_snapshot(OrvexRuntimeHandle runtime, OrvexRuntimeReplayPlaybackSnapshot* snapshot)
{
    return GuardStatusExport([&]
                             { return orvex_runtime_replay_get_playback_snapshot_implementation(runtime, snapshot); });
}

// Returns nothing, so a caller gets no status from disposal, and it uses the void form of the
// guard. It takes no handle either, so a snapshot can be released without naming the runtime it
// came from.
extern "C" ORVEX_EXPORT void
orvex_runtime_replay_playback_snapshot_dispose(OrvexRuntimeReplayPlaybackSnapshot* snapshot)
{
    GuardVoidExport([&] { orvex_runtime_replay_playback_snapshot_dispose_implementation(snapshot); });
}
