/*
 * Checks that edits to stored output profiles are applied whole or refused whole. The fixture
 * opens a workspace and stores the profiles the tests need; a test then fills some of the optional
 * parts of an OutputProfileEdit, sends it through Edit and reads the outcome back with Published
 * or SQL. The undo depth and observer count taken at the end of SetUp are the baseline for later
 * checks. Some tests send several edits in a row, where a later one relies on what an earlier one
 * stored, so their order matters.
 */
#include "tests/core/core_session_fixture.h"

#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/core/workspace/rules/OutputProfileEditRules.h"
#include "tests/core/support/N_OutputProfileBuilders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Succeeds;

// Starts from the broadcast builder and changes what differs. Name and destination name begin
// equal, which lets the rename test see whether the second follows the first. Kinds other than
// broadcast lose the provider subtype and target URL that the builder would otherwise leave in
// them.
OutputProfileRecord OfKind(const wchar_t* id, OutputProfileKind kind, const wchar_t* name)
{
    OutputProfileRecord profile = Testing::BroadcastOutputProfile(id);
    profile.kind = static_cast<std::int32_t>(kind);
    profile.name = name;
    profile.destination_name = name;
    if (kind != OutputProfileKind::Broadcast)
    {
        profile.broadcast_provider_subtype.clear();
        profile.target_url.clear();
    }
    return profile;
}

// A broadcast with a stream key, a recording, an NDI sender, a RIST and a UDP sender in
// the active collection, and a broadcast in an inactive one.
class CoreOutputEditTest : public CoreSessionTest
{
protected:
    void SetUp() override
    {
        DomainSnapshot workspace = Testing::MinimalValidWorkspace();
        // The alpha channel test expects exactly these two preset ids to turn up in the recording
        // profile, so a change here has to be made there too.
        LayoutRecord& layout = workspace.layouts.front();
        layout.video_preset_id = L"video-layout-hd60";
        layout.audio_preset_id = L"audio-default-aac-48khz-stereo-160k";
        CollectionRecord other;
        other.id = L"col_other";
        other.name = L"Other";
        workspace.collections.push_back(other);
        // Store goes through the session, so the workspace must be open before the first profile
        // is stored.
        OpenSeeded(workspace);

        // The only profile stored with a secret. The upsert test needs it to show that an edit
        // keeps the secret id.
        Store(Testing::BroadcastOutputProfile(L"outp_live"), L"live_sk_edit_test");
        OutputProfileRecord recording = OfKind(L"outp_rec", OutputProfileKind::Recording, L"Recording");
        recording.output_folder = (root_.Path() / "recordings").wstring();
        recording.recording_format = L"mkv";
        // Video and audio are both on at the start, so the recording tests can see an edit switch
        // either of them off.
        recording.file_name_template = kDefaultRecordingFileNameTemplate;
        recording.record_video = true;
        recording.record_audio = true;
        Store(recording);
        Store(OfKind(L"outp_ndi", OutputProfileKind::Ndi, L"Studio"));
        OutputProfileRecord rist = OfKind(L"outp_rist", OutputProfileKind::Rist, L"RIST");
        rist.rist_host = L"rist.example";
        rist.rist_port = 6000;
        Store(rist);
        OutputProfileRecord udp = OfKind(L"outp_udp", OutputProfileKind::UdpMpegTs, L"UDP");
        udp.network_host = L"239.0.0.1";
        udp.network_port = 5000;
        Store(udp);
        OutputProfileRecord elsewhere = Testing::BroadcastOutputProfile(L"outp_elsewhere");
        // The other profiles keep the builder's collection, which the tests address as col_main.
        // This one is moved out of it for the scope refusals.
        elsewhere.collection_id = L"col_other";
        Store(elsewhere);
        // This stays of kind Broadcast; the subtype and the protocol make it a Live LAN output.
        // OfKind clears the URL only for other kinds, so it is cleared here by hand.
        OutputProfileRecord lan = Testing::BroadcastOutputProfile(L"outp_lan");
        lan.name = L"Room";
        lan.destination_name = L"Room";
        lan.broadcast_provider_subtype = L"ZadoRud";
        lan.streaming_protocol = static_cast<std::int32_t>(OutputStreamingProtocol::ZadoRud);
        lan.target_url.clear();
        Store(lan);
        OutputProfileRecord deckLink = OfKind(L"outp_deck", OutputProfileKind::DeckLink, L"SDI");
        deckLink.decklink_device_name = L"DeckLink Mini";
        Store(deckLink);
        // Attached after the profiles are stored, and the depth is read after them as well, so
        // that only a test's own edits show up in either number.
        core_->SetDomainObserver([this](const DomainSnapshot&, const DomainSnapshot&) { ++observed_; });
        depthBefore_ = UndoDepth();
        observed_ = 0;
    }

    // The gtest ASSERT macros return from the function they stand in, so this helper has to be
    // void and the stored record is dropped; tests fetch it with Published.
    void Store(const OutputProfileRecord& profile, std::wstring_view secret = {})
    {
        OutputProfileRecord stored;
        ASSERT_TRUE(Succeeds(core_->UpsertOutputProfile(profile, secret, stored, false, false)));
    }

    // The scope defaults to the active collection. The refusal cases pass another one or an empty
    // one.
    CoreResult Edit(const wchar_t* id, const OutputProfileEdit& edit, std::wstring_view scope = L"col_main")
    {
        return core_->EditOutputProfile(id, scope, edit);
    }

    // Returns a copy, so a record taken before an edit can be compared with one taken after it. An
    // unknown id gives a default record, which shows up as empty fields and not as a failure here.
    // The session must be open, because the published state is used without a check.
    OutputProfileRecord Published(const wchar_t* id) const
    {
        const auto state = core_->ReadPublishedDomain();
        OutputProfileRecord copy;
        if (const OutputProfileRecord* profile = FindOutputProfileById(state->snapshot, id))
        {
            copy = *profile;
        }
        return copy;
    }

    int observed_ = 0;
    int depthBefore_ = 0;
};

// Asks for marking only. On a broadcast without backup recording this is refused, so a caller who
// wants it to succeed has to switch the backup on, in the same edit or earlier.
OutputProfileEdit Marking(bool manual)
{
    OutputProfileEdit edit;
    edit.marking = OutputProfileMarkingEdit{};
    edit.marking->manual = manual;
    edit.marking->beginning_buffer_ms = 3000;
    return edit;
}

TEST_F(CoreOutputEditTest, RefusalsLeaveEverythingAsItWas)
{
    OutputProfileEdit liveLan;
    // The members are bind address, port, segment duration, playlist segment count and maximum
    // clients; a zero stands for a value not given.
    liveLan.live_lan = OutputProfileLiveLanEdit{L"0.0.0.0", 8081, 0, 0, 0};
    OutputProfileEdit deckLink;
    deckLink.decklink = OutputProfileDeckLinkEdit{};
    OutputProfileEdit monitor;
    monitor.external = OutputProfileExternalEdit{};
    monitor.external->kind = static_cast<std::int32_t>(OutputProfileKind::ExternalMonitor);
    OutputProfileEdit broadcast;
    broadcast.broadcast = OutputProfileBroadcastEdit{};
    OutputProfileEdit recording;
    recording.recording = OutputProfileRecordingEdit{};
    OutputProfileEdit srtOnRist;
    // An option is a name, a type number and one place each for a switch, a number and a text. In
    // these tests type 1 goes with the switch, 2 with the number and 4 with the text.
    srtOnRist.transport = OutputProfileTransportEdit{kOutputTransportFamilySrt, {{L"port", 2, false, 7000, {}}}};
    OutputProfileEdit packet187;
    packet187.transport = OutputProfileTransportEdit{kOutputTransportFamilyMpegTs, {{L"packetSize", 2, false, 187, {}}}};
    OutputProfileEdit removeOnly;
    // The recording has a single audio track at this point, and the last one may not be removed.
    removeOnly.audio_track = OutputProfileAudioTrackEdit{kOutputAudioTrackRemove, 1, {}, {}, {}};
    // The rename would succeed on its own. Joined with the bad packet size it must be dropped too,
    // which shows that parts are not stored one by one.
    OutputProfileEdit renameThenFail = packet187;
    renameThenFail.name = L"Renamed first";
    OutputProfileEdit rename;
    rename.name = L"Renamed";
    // Each row names the edit, its target, its scope and the exact code and message key expected.
    // An edit must name the active collection as its scope, and the profile must belong to it. Ids
    // are matched with their letter case, so OUTP_LIVE does not find outp_live; a matching but
    // inactive collection is refused as well, and an empty scope does not mean any collection.
    const struct
    {
        const char* what;
        const wchar_t* id;
        const wchar_t* scope;
        OutputProfileEdit edit;
        CoreErrorCode code;
        const wchar_t* key;
    } cases[] = {
        {"marking on NDI", L"outp_ndi", L"col_main", Marking(true), CoreErrorCode::InvalidState,
         L"automation.output.marking.profileUnavailable"},
        {"marking without backup", L"outp_live", L"col_main", Marking(true), CoreErrorCode::InvalidState,
         L"automation.output.marking.backupRequired"},
        {"Live LAN on RTMP", L"outp_live", L"col_main", liveLan, CoreErrorCode::InvalidState,
         L"automation.output.profile.zadoRud.unavailable"},
        {"DeckLink on NDI", L"outp_ndi", L"col_main", deckLink, CoreErrorCode::InvalidState,
         L"automation.output.profile.external.kindMismatch.CoreSession.EditOutputProfile"},
        {"monitor options on NDI", L"outp_ndi", L"col_main", monitor, CoreErrorCode::InvalidState,
         L"automation.output.profile.external.kindMismatch.CoreSession.EditOutputProfile2"},
        {"broadcast options on a recording", L"outp_rec", L"col_main", broadcast, CoreErrorCode::InvalidState,
         L"automation.output.profile.broadcast.options.unavailable"},
        {"recording options on a broadcast", L"outp_live", L"col_main", recording, CoreErrorCode::InvalidState,
         L"automation.output.profile.recording.unavailable"},
        {"SRT family on RIST", L"outp_rist", L"col_main", srtOnRist, CoreErrorCode::InvalidState,
         L"automation.output.profile.external.kindMismatch"},
        {"packet size 187", L"outp_udp", L"col_main", packet187, CoreErrorCode::InvalidArgument,
         L"automation.output.profile.transport.invalidOptions.CoreSession.UpsertOutputProfile"},
        {"rename, then a failing part", L"outp_udp", L"col_main", renameThenFail, CoreErrorCode::InvalidArgument,
         L"automation.output.profile.transport.invalidOptions.CoreSession.UpsertOutputProfile"},
        {"removing the only track", L"outp_rec", L"col_main", removeOnly, CoreErrorCode::InvalidState,
         L"native.bed2cecd6fd73e65"},
        {"unknown profile", L"outp_none", L"col_main", rename, CoreErrorCode::NotFound,
         L"automation.output.profile.unavailable.CoreSession.EditOutputProfile"},
        {"id in other case", L"OUTP_LIVE", L"col_main", rename, CoreErrorCode::NotFound,
         L"automation.output.profile.unavailable.CoreSession.EditOutputProfile"},
        {"another collection's profile", L"outp_elsewhere", L"col_main", rename, CoreErrorCode::NotFound,
         L"automation.output.profile.unavailable.CoreSession.EditOutputProfile"},
        {"inactive scope", L"outp_elsewhere", L"col_other", rename, CoreErrorCode::NotFound,
         L"automation.output.profile.unavailable.CoreSession.EditOutputProfile"},
        {"empty scope", L"outp_live", L"", rename, CoreErrorCode::NotFound,
         L"automation.output.profile.unavailable.CoreSession.EditOutputProfile"},
    };
    // Taken once before the loop and compared once after it, so a single refused edit that leaves
    // a trace in memory, in the table or in the undo history fails the test.
    const auto published = core_->ReadPublishedDomain();
    const std::vector<std::string> rows = Rows("SELECT * FROM core_output_profiles ORDER BY id;");
    for (const auto& c : cases)
    {
        EXPECT_TRUE(FailsWith(Edit(c.id, c.edit, c.scope), c.code, c.key)) << c.what;
    }
    EXPECT_EQ(core_->ReadPublishedDomain(), published);
    EXPECT_EQ(Rows("SELECT * FROM core_output_profiles ORDER BY id;"), rows);
    EXPECT_EQ(UndoDepth(), depthBefore_);
}

TEST_F(CoreOutputEditTest, AnEditThatChangesNothingStoresNothing)
{
    const auto published = core_->ReadPublishedDomain();
    OutputProfileEdit same;
    // These are the values the profile already has. Since the edit is full but without effect, it
    // must succeed while the published domain stays the same and no undo step is added.
    same.name = L"Live";
    same.priority = 0;
    same.transport = OutputProfileTransportEdit{kOutputTransportFamilyRtmp, {{L"ipVersion", 2, false, 0, {}}}};
    ASSERT_TRUE(Succeeds(Edit(L"outp_live", same)));
    EXPECT_EQ(core_->ReadPublishedDomain(), published);
    EXPECT_EQ(UndoDepth(), depthBefore_);
}

TEST_F(CoreOutputEditTest, AnEditIsStoredThroughTheUpsertAndKeepsTheSecret)
{
    const OutputProfileRecord before = Published(L"outp_live");
    ASSERT_FALSE(before.secret_id.empty());
    // Marking needs a backup recording, which the profile does not have yet. The broadcast part
    // below switches it on in the same edit, so the requirement has to be judged on the combined
    // result and not on the stored profile.
    OutputProfileEdit edit = Marking(true);
    edit.priority = 7;
    edit.broadcast = OutputProfileBroadcastEdit{};
    edit.broadcast->backup_recording = true;
    edit.broadcast->backup_format = L"mp4";
    edit.broadcast->stream_delay = true;
    edit.broadcast->stream_delay_ms = 30000;
    ASSERT_TRUE(Succeeds(Edit(L"outp_live", edit)));
    const OutputProfileRecord after = Published(L"outp_live");
    EXPECT_EQ(after.secret_id, before.secret_id);
    EXPECT_TRUE(after.manual_marking_enabled);
    EXPECT_EQ(after.marking_beginning_buffer_ms, 3000);
    EXPECT_EQ(after.priority, 7);
    EXPECT_TRUE(after.broadcast_backup_recording_enabled);
    EXPECT_TRUE(after.stream_delay_enabled);
    EXPECT_EQ(after.stream_delay_ms, 30000);
    // The secret id is narrowed character by character, which works because ids hold plain ASCII.
    // For priority 7 the row reads as 7, a bar and the unchanged id.
    EXPECT_EQ(Value("SELECT priority || '|' || secret_id FROM core_output_profiles WHERE id = 'outp_live';"),
              "7|" + std::string(before.secret_id.begin(), before.secret_id.end()));
    // The upsert commits without the observers.
    EXPECT_EQ(observed_, 0);
    // Marking, priority and broadcast options together make one undo step, not three.
    EXPECT_EQ(UndoDepth(), depthBefore_ + 1);
}

TEST_F(CoreOutputEditTest, NamesOfSendersFollowIntoTheirDestinationName)
{
    // An NDI sender has its destination name rewritten along with its name. A broadcast keeps its
    // own: it is renamed to Backup stream, yet its destination stays Live.
    OutputProfileEdit rename;
    rename.name = L"Control Room";
    ASSERT_TRUE(Succeeds(Edit(L"outp_ndi", rename)));
    EXPECT_EQ(Published(L"outp_ndi").destination_name, L"Control Room");
    rename.name = L"Backup stream";
    ASSERT_TRUE(Succeeds(Edit(L"outp_live", rename)));
    EXPECT_EQ(Published(L"outp_live").name, L"Backup stream");
    EXPECT_EQ(Published(L"outp_live").destination_name, L"Live");
}

TEST_F(CoreOutputEditTest, TransportOptionsReachTheStoredProfile)
{
    OutputProfileEdit edit;
    edit.transport = OutputProfileTransportEdit{
        kOutputTransportFamilyMpegTs,
        {{L"host", 4, false, 0, L" 239.1.1.9 "}, {L"port", 2, false, 5100, {}}, {L"timeToLive", 2, false, 4, {}}}};
    ASSERT_TRUE(Succeeds(Edit(L"outp_udp", edit)));
    EXPECT_EQ(Value("SELECT network_host || '|' || network_port || '|' || network_ttl FROM core_output_profiles "
                    "WHERE id = 'outp_udp';"),
              "239.1.1.9|5100|4");
}

TEST_F(CoreOutputEditTest, RecordingOptionsDecideWhetherAudioIsIncluded)
{
    // WAV in any letter case and with spaces around records audio.
    OutputProfileEdit wav;
    wav.recording = OutputProfileRecordingEdit{};
    // The switch says no audio, but the format overrules it: audio is included and there is at
    // least one track.
    wav.recording->record_audio = false;
    wav.recording->recording_format = L" WAV ";
    ASSERT_TRUE(Succeeds(Edit(L"outp_rec", wav)));
    EXPECT_TRUE(Published(L"outp_rec").include_audio);
    EXPECT_FALSE(Published(L"outp_rec").audio_tracks.empty());

    // Another format without audio leaves the audio out, and a track edit is refused then.
    OutputProfileEdit silent;
    silent.recording = OutputProfileRecordingEdit{};
    silent.recording->record_audio = false;
    // Separate track recording is switched off as well, so nothing in the edit still asks for
    // audio. The format has to be named, because a blank one would keep the WAV stored above.
    silent.recording->iso_recording = false;
    silent.recording->recording_format = L"mkv";
    ASSERT_TRUE(Succeeds(Edit(L"outp_rec", silent)));
    EXPECT_FALSE(Published(L"outp_rec").include_audio);
    OutputProfileEdit track;
    // Relies on the edit before it: adding a track is refused because the stored profile now
    // leaves audio out.
    track.audio_track = OutputProfileAudioTrackEdit{kOutputAudioTrackAdd, 0, {}, {}, {}};
    EXPECT_TRUE(FailsWith(Edit(L"outp_rec", track), CoreErrorCode::InvalidState,
                          L"automation.output.profile.audioTrack.disabled"));
}

TEST_F(CoreOutputEditTest, AnAlphaChannelTurnsTheLayoutsRenderSettingsIntoExplicitOnes)
{
    // The recording must still follow the active layout here, otherwise the switch to direct
    // settings below would prove nothing.
    ASSERT_EQ(Published(L"outp_rec").render_settings_mode, kOutputRenderActiveLayout);
    OutputProfileEdit alpha;
    alpha.recording = OutputProfileRecordingEdit{};
    alpha.recording->recording_format = L"mov";
    alpha.recording->alpha_channel_mode = L"Straight";
    const CoreResult result = Edit(L"outp_rec", alpha);
    ASSERT_TRUE(Succeeds(result));
    const OutputProfileRecord after = Published(L"outp_rec");
    EXPECT_EQ(after.render_settings_mode, kOutputRenderDirectSettings);
    // The presets must be those that SetUp gave the layout, so the recording keeps the render
    // settings it had while it followed the layout.
    EXPECT_EQ(after.video_preset_id, L"video-layout-hd60");
    EXPECT_EQ(after.audio_preset_id, L"audio-default-aac-48khz-stereo-160k");
}

// (Reclaiming old recordings is refused on this platform, so that flag is left out.)
TEST_F(CoreOutputEditTest, EveryValueOfAPartReachesItsField)
{
    OutputProfileEdit recording;
    recording.recording = OutputProfileRecordingEdit{};
    // A reference into the optional part, valid only because the part was created on the line
    // before.
    OutputProfileRecordingEdit& r = *recording.recording;
    r.record_video = false;
    r.record_audio = true;
    r.iso_recording = true;
    r.file_names_without_spaces = true;
    r.overwrite_if_file_exists = true;
    r.remux_to_mp4 = true;
    r.segmentation_mode = 1;
    r.chunk_duration_minutes = 15;
    r.recording_format = L"mp4";
    r.iso_output_mode = L"BusMixAndSeparateFiles";
    r.file_name_template = L"$destination_%hh";
    ASSERT_TRUE(Succeeds(Edit(L"outp_rec", recording)));
    const OutputProfileRecord rec = Published(L"outp_rec");
    EXPECT_FALSE(rec.record_video);
    EXPECT_TRUE(rec.record_audio);
    EXPECT_TRUE(rec.iso_recording_enabled);
    EXPECT_TRUE(rec.generate_filename_without_space);
    EXPECT_TRUE(rec.overwrite_if_file_exists);
    EXPECT_TRUE(rec.automatically_remux_to_mp4);
    EXPECT_EQ(rec.segmentation_mode, 1);
    EXPECT_EQ(rec.chunk_duration_minutes, 15);
    EXPECT_EQ(rec.recording_format, L"mp4");
    EXPECT_EQ(rec.iso_output_mode, L"BusMixAndSeparateFiles");
    EXPECT_EQ(rec.file_name_template, L"$destination_%hh");
    // Empty texts and a zero chunk duration change nothing.
    OutputProfileEdit blanks;
    // A part that is present but left at its defaults must not reset anything. The switches count
    // too: record_video stays false and iso_recording stays true from the edit before, so the
    // whole record compares equal.
    blanks.recording = OutputProfileRecordingEdit{};
    ASSERT_TRUE(Succeeds(Edit(L"outp_rec", blanks)));
    EXPECT_EQ(Published(L"outp_rec"), rec);

    OutputProfileEdit broadcast;
    broadcast.broadcast = OutputProfileBroadcastEdit{};
    OutputProfileBroadcastEdit& b = *broadcast.broadcast;
    b.stream_delay = true;
    b.stream_delay_ms = 45000;
    b.preserve_delay_on_reconnect = false;
    // The marking edit further down depends on this: without a stored backup recording it would be
    // refused.
    b.backup_recording = true;
    b.backup_format = L"mp4";
    b.backup_automatic_file_name = false;
    b.backup_file_name_template = L"backup_$ordinal";
    b.backup_segmentation_mode = 1;
    b.backup_chunk_minutes = 30;
    // The feed is a separate part sent in the same edit, so one call covers both.
    broadcast.feed = OutputProfileFeedEdit{static_cast<std::int32_t>(OutputFeedKind::Preview), L""};
    ASSERT_TRUE(Succeeds(Edit(L"outp_live", broadcast)));
    const OutputProfileRecord live = Published(L"outp_live");
    EXPECT_TRUE(live.stream_delay_enabled);
    EXPECT_EQ(live.stream_delay_ms, 45000);
    EXPECT_FALSE(live.preserve_stream_delay_on_reconnect);
    EXPECT_TRUE(live.broadcast_backup_recording_enabled);
    EXPECT_EQ(live.broadcast_backup_recording_format, L"mp4");
    EXPECT_FALSE(live.broadcast_backup_automatic_file_name);
    EXPECT_EQ(live.broadcast_backup_file_name_template, L"backup_$ordinal");
    EXPECT_EQ(live.broadcast_backup_segmentation_mode, 1);
    EXPECT_EQ(live.broadcast_backup_chunk_duration_minutes, 30);
    EXPECT_EQ(live.feed_kind, static_cast<std::int32_t>(OutputFeedKind::Preview));

    OutputProfileEdit marking;
    // Eight switches come first, then the beginning and the end buffer. The buffers differ, 1500
    // and 2500, so swapping them would be noticed.
    marking.marking = OutputProfileMarkingEdit{true, true, true, true, true, true, true, true, 1500, 2500};
    ASSERT_TRUE(Succeeds(Edit(L"outp_live", marking)));
    const OutputProfileRecord marked = Published(L"outp_live");
    for (const bool flag : {marked.manual_marking_enabled, marked.auto_marking_enabled,
                            marked.auto_mark_on_motion_template, marked.auto_mark_on_platform_chat,
                            marked.auto_mark_on_zoom, marked.auto_mark_on_draw, marked.auto_mark_on_dynamic_image,
                            marked.auto_mark_on_dynamic_video})
    {
        EXPECT_TRUE(flag);
    }
    EXPECT_EQ(marked.marking_beginning_buffer_ms, 1500);
    EXPECT_EQ(marked.marking_end_buffer_ms, 2500);

    OutputProfileEdit ndi;
    ndi.external = OutputProfileExternalEdit{};
    // The part names the kind it is meant for, and it must agree with the profile. The refusal
    // test sends ExternalMonitor to this same profile and is turned away.
    ndi.external->kind = static_cast<std::int32_t>(OutputProfileKind::Ndi);
    ndi.external->ndi_groups = L"studio,control";
    ndi.external->alpha_channel_mode = L"Premultiplied";
    ASSERT_TRUE(Succeeds(Edit(L"outp_ndi", ndi)));
    EXPECT_EQ(Published(L"outp_ndi").ndi_groups, L"studio,control");
    EXPECT_EQ(Published(L"outp_ndi").alpha_channel_mode, L"Premultiplied");

    OutputProfileEdit deckLink;
    // The values are matched by position: six texts, then the switch that says a timing offset is
    // given, then the offset. The texts all differ, so two that change places would fail the
    // checks below.
    deckLink.decklink = OutputProfileDeckLinkEdit{L"DeckLink Duo", L"Hp1080p30", L"half", L"single",
                                                  L"off",          L"levelA",    true,    12};
    ASSERT_TRUE(Succeeds(Edit(L"outp_deck", deckLink)));
    const OutputProfileRecord deck = Published(L"outp_deck");
    EXPECT_EQ(deck.decklink_device_name, L"DeckLink Duo");
    EXPECT_EQ(deck.decklink_format_code, L"Hp1080p30");
    EXPECT_EQ(deck.decklink_duplex_mode, L"half");
    EXPECT_EQ(deck.decklink_sdi_link_mode, L"single");
    EXPECT_EQ(deck.decklink_square_division_mode, L"off");
    EXPECT_EQ(deck.decklink_level_a_mode, L"levelA");
    EXPECT_TRUE(deck.decklink_has_timing_offset_pixels);
    EXPECT_EQ(deck.decklink_timing_offset_pixels, 12);
}

TEST_F(CoreOutputEditTest, LiveLanValuesChangeOnlyWhenGiven)
{
    OutputProfileEdit lan;
    // Playlist count and client limit are zero, so the profile keeps the 6 and 32 it already had,
    // while address, port and segment duration are replaced.
    lan.live_lan = OutputProfileLiveLanEdit{L"127.0.0.1", 8090, 4, 0, 0};
    ASSERT_TRUE(Succeeds(Edit(L"outp_lan", lan)));
    const OutputProfileRecord after = Published(L"outp_lan");
    EXPECT_EQ(after.live_lan_bind_address, L"127.0.0.1");
    EXPECT_EQ(after.live_lan_port, 8090);
    EXPECT_EQ(after.live_lan_segment_duration_seconds, 4);
    EXPECT_EQ(after.live_lan_playlist_segment_count, 6);
    EXPECT_EQ(after.live_lan_maximum_clients, 32);
    lan.live_lan = OutputProfileLiveLanEdit{L"", 0, 0, 12, 64};
    ASSERT_TRUE(Succeeds(Edit(L"outp_lan", lan)));
    EXPECT_EQ(Published(L"outp_lan").live_lan_bind_address, L"127.0.0.1");
    EXPECT_EQ(Published(L"outp_lan").live_lan_port, 8090);
    EXPECT_EQ(Published(L"outp_lan").live_lan_playlist_segment_count, 12);
    EXPECT_EQ(Published(L"outp_lan").live_lan_maximum_clients, 64);
    // A Live LAN stream is no RTMP destination.
    OutputProfileEdit rtmp;
    // The profile's kind is Broadcast, the same as an RTMP one, so the kind alone cannot decide
    // whether the RTMP family fits.
    rtmp.transport = OutputProfileTransportEdit{kOutputTransportFamilyRtmp, {{L"tcpNoDelay", 1, true, 0, {}}}};
    EXPECT_TRUE(FailsWith(Edit(L"outp_lan", rtmp), CoreErrorCode::InvalidState,
                          L"automation.output.profile.external.kindMismatch"));
}

} // namespace
} // namespace Orvex::Native::Core
