/*
 * Estimates how much memory the prepared views of a job outcome take, by walking their records
 * instead of tracking allocations. MeasureWorkspaceJobViews gives each view slot, a byte cost per
 * text unit and a walk function to Measure, which skips empty slots and runs the walk over a fresh
 * ViewBytes counter. A walk adds the record's own size, its texts and then each array with the
 * texts of its elements. Nothing is modified or kept between calls, and the order inside a walk
 * does not affect the sum.
 */
#include "runtime/abi/views/WorkspaceJobViewBytes.h"

#include "orvex/runtime/audio.h"
#include "orvex/runtime/broadcast.h"
#include "orvex/runtime/guest.h"
#include "orvex/runtime/output.h"
#include "orvex/runtime/replay.h"

#include "runtime/session/jobs/WorkspaceJobOutcome.h"

#include <initializer_list>

namespace Orvex::Native::Runtime
{
namespace
{

// A running count. Texts cost 6 bytes a code unit (the wide text the view's owner
// keeps and its UTF-16 copy), or 2 for the replay views, whose owners keep only the
// UTF-16 text.
class ViewBytes
{
public:
    // The unit cost is fixed for the whole count, so nested arrays are charged at the same rate as
    // the record they belong to.
    explicit ViewBytes(std::uint64_t unitBytes) : unitBytes_(unitBytes) {}

    void Add(std::uint64_t bytes) { bytes_ += bytes; }
    // Takes addresses of the record's text fields so that none is copied. Only the lengths are
    // read, never the characters, so an empty text adds 0; lengths of 10 and 5 at 6 bytes a unit
    // add 90.
    void Texts(std::initializer_list<const OrvexRuntimeTextView*> texts)
    {
        for (const OrvexRuntimeTextView* text : texts)
        {
            bytes_ += unitBytes_ * text->length;
        }
    }
    // An array of text views: 24 bytes and the units of each.
    void TextList(const OrvexRuntimeTextView* texts, std::uint64_t count)
    {
        // A null array ends the loop at once, whatever the count says. Three tags of 4, 5 and 6
        // units at 2 bytes a unit come to 3 * 24 + 2 * 15 = 102 bytes.
        for (std::uint64_t index = 0; texts != nullptr && index < count; ++index)
        {
            bytes_ += sizeof(OrvexRuntimeTextView) + unitBytes_ * texts[index].length;
        }
    }
    // One element record of `elementBytes` per entry, each measured by `each`.
    template <typename Element, typename Each>
    void Elements(const Element* elements, std::uint64_t count, std::uint64_t elementBytes, Each each)
    {
        // The element size is passed in, not taken from Element, because some callers charge a
        // fixed figure. `each` adds only what the element points to, as its fields are already in
        // elementBytes; a null array adds nothing.
        for (std::uint64_t index = 0; elements != nullptr && index < count; ++index)
        {
            bytes_ += elementBytes;
            each(elements[index]);
        }
    }
    std::uint64_t Bytes() const { return bytes_; }

private:
    std::uint64_t unitBytes_;
    std::uint64_t bytes_ = 0;
};

// The cast is unchecked, so Record must be the type the view was created as. An empty pointer
// gives null, which Measure relies on.
template <typename Record> const Record* As(const std::shared_ptr<void>& view)
{
    return static_cast<const Record*>(view.get());
}

// Rooms, participants, inputs, shares and messages are separate arrays of the snapshot, so each is
// walked once from the top, not nested under its room. Numbers and flags need no entry, since
// sizeof covers them.
void Guests(const OrvexRuntimeGuestSnapshot& view, ViewBytes& bytes)
{
    bytes.Add(sizeof(view));
    bytes.Texts({&view.statusText, &view.statusDetail, &view.collectionId});
    bytes.Elements(view.rooms, view.roomCount, sizeof(OrvexRuntimeGuestRoomView),
                   [&](const OrvexRuntimeGuestRoomView& room)
                   { bytes.Texts({&room.id, &room.name, &room.roomCode, &room.runtimeNote, &room.password}); });
    bytes.Elements(view.participants, view.participantCount, sizeof(OrvexRuntimeGuestParticipantView),
                   [&](const OrvexRuntimeGuestParticipantView& guest)
                   {
                       bytes.Texts({&guest.id, &guest.roomId, &guest.name, &guest.headline, &guest.inviteUrl,
                                    &guest.image, &guest.diagnosticText});
                   });
    bytes.Elements(view.hostInputs, view.hostInputCount, sizeof(OrvexRuntimeGuestHostInputView),
                   [&](const OrvexRuntimeGuestHostInputView& input)
                   {
                       bytes.Texts({&input.id, &input.name, &input.headline, &input.videoFeedMode, &input.cameraId,
                                    &input.returnSceneId, &input.audioInputId, &input.image});
                   });
    bytes.Elements(view.screenShares, view.screenShareCount, sizeof(OrvexRuntimeGuestScreenShareView),
                   [&](const OrvexRuntimeGuestScreenShareView& share)
                   { bytes.Texts({&share.roomId, &share.participantId}); });
    bytes.Elements(view.privateMessages, view.privateMessageCount, sizeof(OrvexRuntimeGuestPrivateMessageView),
                   [&](const OrvexRuntimeGuestPrivateMessageView& message)
                   { bytes.Texts({&message.roomId, &message.participantId, &message.messageId, &message.text}); });
}

// Only text fields are listed for an item. The same holds for every walk here: a text added to a
// record must be added to its list, or its characters go uncounted.
void OutputStart(const OrvexRuntimeOutputFamilyStartSnapshot& view, ViewBytes& bytes)
{
    bytes.Add(sizeof(view));
    bytes.Texts({&view.summary});
    bytes.Elements(view.items, view.item_count, sizeof(OrvexRuntimeOutputFamilyStartItemView),
                   [&](const OrvexRuntimeOutputFamilyStartItemView& item)
                   {
                       bytes.Texts({&item.layout_id, &item.layout_name, &item.profile_id, &item.profile_name,
                                    &item.session_id, &item.account_label, &item.account_id, &item.message});
                   });
}

// Each control has one text to count, so its cost is the element record plus that status text.
void OutputControls(const OrvexRuntimeOutputFamilyControlSnapshot& view, ViewBytes& bytes)
{
    bytes.Add(sizeof(view));
    bytes.Elements(view.items, view.item_count, sizeof(OrvexRuntimeOutputFamilyControlView),
                   [&](const OrvexRuntimeOutputFamilyControlView& item) { bytes.Texts({&item.status_text}); });
}

// Most of a session's size is in its many texts; those that do not apply to its kind of output
// cost nothing beyond the record when they are empty.
void OutputSessions(const OrvexRuntimeOutputSessionSnapshot& view, ViewBytes& bytes)
{
    bytes.Add(sizeof(view));
    bytes.Elements(view.sessions, view.session_count, sizeof(OrvexRuntimeOutputSessionView),
                   [&](const OrvexRuntimeOutputSessionView& s)
                   {
                       bytes.Texts({&s.session_id, &s.output_path, &s.destination_url, &s.muxer_format, &s.monitor_id,
                                    &s.monitor_name, &s.deck_link_device_name, &s.deck_link_format_code,
                                    &s.deck_link_duplex_mode, &s.deck_link_sdi_link_mode,
                                    &s.deck_link_square_division_mode, &s.deck_link_level_a_mode,
                                    &s.ndi_sender_name, &s.ndi_groups, &s.omt_sender_name, &s.sender_text,
                                    &s.last_error, &s.backup_recording_format, &s.status_detail, &s.layout_id,
                                    &s.profile_id});
                   });
}

// The events sit in one flat array, so the cost is the snapshot record plus, for each event, its
// record and twelve texts.
void BroadcastEvents(const OrvexRuntimeBroadcastEventSnapshot& view, ViewBytes& bytes)
{
    bytes.Add(sizeof(view));
    bytes.Elements(view.events, view.event_count, sizeof(OrvexRuntimeBroadcastEventView),
                   [&](const OrvexRuntimeBroadcastEventView& event)
                   {
                       bytes.Texts({&event.event_id, &event.title, &event.description, &event.scheduled_start_utc,
                                    &event.status, &event.privacy_status, &event.category_id, &event.summary_extra,
                                    &event.thumbnail_url, &event.manage_url, &event.latency, &event.live_ads});
                   });
}

void BroadcastDefaults(const OrvexRuntimeBroadcastCreateDefaultsSnapshot& view, ViewBytes& bytes)
{
    // The record is charged as a fixed 248 bytes, so this figure does not follow a change of the
    // structure. There are no arrays here, only texts.
    bytes.Add(248);
    bytes.Texts({&view.title, &view.description, &view.tags_or_keywords, &view.privacy_status, &view.category_id,
                 &view.latency, &view.live_ads, &view.scheduled_start_utc, &view.thumbnail_file_path});
}

void AudioSourcePreview(const OrvexRuntimeAudioSourcePreviewSnapshot& view, ViewBytes& bytes)
{
    // Record and channels are charged at fixed sizes, 528 and 56. A meter with two channels gives
    // 528 + 2 * 56 = 640 bytes before texts; the callback is empty because no text is counted for
    // a channel.
    bytes.Add(528);
    bytes.Texts({&view.previewId, &view.meter.meterId, &view.statusText, &view.detailText});
    bytes.Elements(view.meter.channels, view.meter.channelCount, 56, [](const OrvexRuntimeAudioMeterChannelSnapshot&) {});
}

void ReplayRecorder(const OrvexRuntimeReplayBufferSnapshot& view, ViewBytes& bytes)
{
    // Fixed sizes again, with one path text per segment. At 2 bytes a unit, three segments with
    // paths of 50 units add 3 * 72 + 2 * 150 = 516 bytes to the 304 of the record.
    bytes.Add(304);
    bytes.Texts({&view.buffer_id, &view.session_directory, &view.current_segment_path, &view.error_message,
                 &view.error_detail});
    bytes.Elements(view.segments, view.segment_view_count, 72,
                   [&](const OrvexRuntimeReplayBufferSegmentView& segment) { bytes.Texts({&segment.file_path}); });
}

void ReplayPlayback(const OrvexRuntimeReplayPlaybackSnapshot& view, ViewBytes& bytes)
{
    bytes.Add(sizeof(view));
    // The slot array holds plain 32-bit numbers, so eight slots add 32 bytes. A null pointer
    // counts as no slots even if the count is set.
    bytes.Add(sizeof(std::uint32_t) * (view.event_input_slots == nullptr ? 0 : view.event_input_slot_count));
    bytes.Elements(view.channels, view.channel_count, sizeof(OrvexRuntimeReplayPlaybackChannelView),
                   [&](const OrvexRuntimeReplayPlaybackChannelView& channel)
                   {
                       bytes.Texts({&channel.event_id, &channel.clip_id, &channel.playlist_id, &channel.item_id,
                                    &channel.session_directory});
                       // Tags are an array the channel points to, so they are counted on top of
                       // the channel's record and its other texts.
                       bytes.TextList(channel.tags, channel.tag_count);
                   });
}

void ReplayCatalog(const OrvexRuntimeReplayCatalogSnapshot& view, ViewBytes& bytes)
{
    // The catalog record is charged as a fixed 168 bytes, while the elements of its arrays below
    // use their real sizes.
    bytes.Add(168);
    bytes.Texts({&view.session_directory, &view.buffer_id});
    bytes.Elements(view.tags, view.tag_count, sizeof(OrvexRuntimeReplayTagView),
                   [&](const OrvexRuntimeReplayTagView& tag) { bytes.Texts({&tag.tag_id, &tag.name}); });
    bytes.Elements(view.event_lists, view.event_list_count, sizeof(OrvexRuntimeReplayEventListView),
                   [&](const OrvexRuntimeReplayEventListView& list)
                   { bytes.Texts({&list.event_list_id, &list.name, &list.tab_name}); });
    bytes.Elements(view.events, view.event_count, sizeof(OrvexRuntimeReplayEventView),
                   [&](const OrvexRuntimeReplayEventView& event)
                   {
                       bytes.Texts({&event.event_id, &event.event_list_id, &event.name});
                       bytes.TextList(event.tags, event.tag_count);
                       // The slots belong to the event, so they are added inside the callback,
                       // once per event and with the same null check as in ReplayPlayback.
                       bytes.Add(sizeof(std::uint32_t) *
                                 (event.selected_input_slots == nullptr ? 0 : event.selected_input_slot_count));
                   });
    bytes.Elements(view.clips, view.clip_count, sizeof(OrvexRuntimeReplayClipView),
                   [&](const OrvexRuntimeReplayClipView& clip)
                   {
                       bytes.Texts({&clip.clip_id, &clip.event_id, &clip.session_directory, &clip.comment});
                       bytes.TextList(clip.tags, clip.tag_count);
                       // A nested walk on the same counter: each clip adds the segments it points
                       // to, so a file path listed under two clips is counted for both.
                       bytes.Elements(clip.segments, clip.segment_count, sizeof(OrvexRuntimeReplayBufferSegmentView),
                                      [&](const OrvexRuntimeReplayBufferSegmentView& segment)
                                      { bytes.Texts({&segment.file_path}); });
                   });
    bytes.Elements(view.playlists, view.playlist_count, sizeof(OrvexRuntimeReplayPlaylistView),
                   [&](const OrvexRuntimeReplayPlaylistView& playlist)
                   { bytes.Texts({&playlist.playlist_id, &playlist.name, &playlist.tab_name}); });
    // Playlist items form their own array beside the playlists, so each item is counted once,
    // together with its tags.
    bytes.Elements(view.playlist_items, view.playlist_item_count, sizeof(OrvexRuntimeReplayPlaylistItemView),
                   [&](const OrvexRuntimeReplayPlaylistItemView& item)
                   {
                       bytes.Texts({&item.item_id, &item.playlist_id, &item.source_clip_id, &item.display_name,
                                    &item.transition_name, &item.memo});
                       bytes.TextList(item.tags, item.tag_count);
                   });
}

// Record has to be named by the caller because the view is untyped, while the compiler checks that
// the walk accepts that record. The sum is added to `total`, so calls can follow one another, and
// an empty view leaves it unchanged.
template <typename Record, typename Walk>
void Measure(const std::shared_ptr<void>& view, std::uint64_t unitBytes, Walk walk, std::uint64_t& total)
{
    if (const Record* record = As<Record>(view))
    {
        ViewBytes bytes(unitBytes);
        walk(*record, bytes);
        total += bytes.Bytes();
    }
}

} // namespace

// Handed to the jobs as the viewBytes callback. Each line must pair a slot with the record type
// its preparer creates, since the untyped pointer hides a mismatch from the compiler. A new kind
// of view counts only once it has a walk and a line here.
std::uint64_t MeasureWorkspaceJobViews(const Jobs::WorkspaceJobOutcome& outcome)
{
    std::uint64_t total = 0;
    Measure<OrvexRuntimeAudioSourcePreviewSnapshot>(outcome.audioSourcePreview, 6, AudioSourcePreview, total);
    Measure<OrvexRuntimeGuestSnapshot>(outcome.guests, 6, Guests, total);
    // The two recorder slots share one walk but are measured separately, so either may be empty
    // without affecting the other.
    Measure<OrvexRuntimeReplayBufferSnapshot>(outcome.replayRecorder, 2, ReplayRecorder, total);
    Measure<OrvexRuntimeReplayBufferSnapshot>(outcome.replayRecorder2, 2, ReplayRecorder, total);
    Measure<OrvexRuntimeReplayPlaybackSnapshot>(outcome.replayPlayback, 6, ReplayPlayback, total);
    Measure<OrvexRuntimeReplayCatalogSnapshot>(outcome.replayCatalog, 2, ReplayCatalog, total);
    Measure<OrvexRuntimeOutputFamilyStartSnapshot>(outcome.outputView, 6, OutputStart, total);
    Measure<OrvexRuntimeOutputFamilyControlSnapshot>(outcome.outputFamilyControl, 6, OutputControls, total);
    Measure<OrvexRuntimeOutputSessionSnapshot>(outcome.outputSessions, 6, OutputSessions, total);
    Measure<OrvexRuntimeBroadcastEventSnapshot>(outcome.broadcastEvents, 6, BroadcastEvents, total);
    Measure<OrvexRuntimeBroadcastCreateDefaultsSnapshot>(outcome.broadcastCreateDefaults, 6, BroadcastDefaults,
                                                         total);
    return total;
}

} // namespace Orvex::Native::Runtime
