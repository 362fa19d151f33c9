/*
 * Pins how output profiles and their audio track lists are brought into one canonical form or
 * refused. Small builders make a record that is nearly ready, a test bends a few fields, and the
 * normalizer runs against a workspace snapshot from the fixture. Audio tracks are rewritten in
 * place in the vector passed in, while a profile is read from one record and written to a separate
 * one. Failures are told apart by error code and, where the exact refusal matters, by message key.
 * Tests share no state, since each builds its own snapshot and records.
 */
#include "runtime/core/workspace/rules/OutputProfileNormalization.h"

#include "runtime/core/catalogs/RenderProfileCatalog.h"
#include "runtime/core/workspace/rules/OutputProfileRules.h"
#include "tests/core/support/N_WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::MinimalValidWorkspace;

// The display name is left blank on purpose, so a display name seen after normalization must have
// been filled in by the normalizer. The default name is not blank, which keeps the "Track N"
// fallback out of tests that are about something else.
AudioTrackRouteRecord Track(std::int32_t number, std::int32_t kind, const wchar_t* id, const wchar_t* name = L"T")
{
    AudioTrackRouteRecord track;
    track.track_number = number;
    track.name = name;
    track.assignment_kind = kind;
    track.assignment_id = id;
    track.assignment_display_name.clear();
    return track;
}

TEST(OutputAudioTracksTest, WithoutAudioTheListIsEmptied)
{
    // The track itself is a valid master route, so the empty list comes from the audio flag being
    // false and not from a refusal; the call still succeeds.
    std::vector<AudioTrackRouteRecord> tracks = {Track(1, kAudioTrackAssignmentMaster, L"master")};
    EXPECT_TRUE(NormalizeOutputAudioTracks(MinimalValidWorkspace(), false, tracks).Succeeded());
    EXPECT_TRUE(tracks.empty());
}

TEST(OutputAudioTracksTest, SortsStablyRenumbersAndNamesTracks)
{
    // Two tracks share number 1, so their relative order after sorting shows whether the sort is
    // stable: "First" must stay ahead of the blank-named one. The ids " b " and "A" also need
    // trimming or upper-casing before they can name a bus.
    std::vector<AudioTrackRouteRecord> tracks = {
        Track(3, kAudioTrackAssignmentFixedBus, L"c", L"Third"),
        Track(1, kAudioTrackAssignmentFixedBus, L" b ", L"First"),
        Track(1, kAudioTrackAssignmentFixedBus, L"A", L"  "),
    };
    ASSERT_TRUE(NormalizeOutputAudioTracks(MinimalValidWorkspace(), true, tracks).Succeeded());
    ASSERT_EQ(tracks.size(), 3U);
    EXPECT_EQ(tracks[0].name, L"First");
    EXPECT_EQ(tracks[0].assignment_id, L"B");
    EXPECT_EQ(tracks[0].assignment_display_name, L"Bus B");
    // The fallback name uses the position after sorting. This track came in third with number 1
    // and lands at index 1, so it becomes "Track 2".
    EXPECT_EQ(tracks[1].name, L"Track 2");
    EXPECT_EQ(tracks[2].name, L"Third");
    EXPECT_EQ(tracks[2].assignment_id, L"C");
    // Numbers are reassigned without gaps or repeats: the incoming 1, 1, 3 end as 1, 2, 3.
    for (std::size_t i = 0; i < tracks.size(); ++i)
    {
        EXPECT_EQ(tracks[i].track_number, static_cast<std::int32_t>(i + 1));
    }
}

TEST(OutputAudioTracksTest, KeepsTheFirstTrackOfEachRoute)
{
    // Routes are compared after normalization. A master track's own id is ignored, so "anything"
    // and "master" are the same route, and "b" equals "B". Tracks 3 and 4 are therefore repeats
    // and drop out, leaving Main, Bus and Replay.
    std::vector<AudioTrackRouteRecord> tracks = {
        Track(1, kAudioTrackAssignmentMaster, L"anything", L"Main"),
        Track(2, kAudioTrackAssignmentFixedBus, L"B", L"Bus"),
        Track(3, kAudioTrackAssignmentMaster, L"master", L"Again"),
        Track(4, kAudioTrackAssignmentFixedBus, L"b", L"Bus again"),
        Track(5, kAudioTrackAssignmentInput, L"src_replay_a", L"Replay"),
    };
    ASSERT_TRUE(NormalizeOutputAudioTracks(MinimalValidWorkspace(), true, tracks).Succeeded());
    ASSERT_EQ(tracks.size(), 3U);
    EXPECT_EQ(tracks[0].name, L"Main");
    EXPECT_EQ(tracks[0].assignment_id, L"master");
    EXPECT_EQ(tracks[0].assignment_display_name, L"Master");
    EXPECT_EQ(tracks[1].name, L"Bus");
    EXPECT_EQ(tracks[2].name, L"Replay");
    // Renumbering happens after repeats are removed, so the track that came in as 5 ends as 3.
    EXPECT_EQ(tracks[2].track_number, 3);
    // This text appears nowhere in the input, so it has to come from resolving src_replay_a in the
    // workspace.
    EXPECT_EQ(tracks[2].assignment_display_name, L"Replay Channel A Source");
}

TEST(OutputAudioTracksTest, RefusesTracksThatCannotBeDelivered)
{
    const struct
    {
        const char* name;
        std::vector<AudioTrackRouteRecord> tracks;
        CoreErrorCode code;
        // Left empty where the error code alone is pinned; the loop then skips the key comparison.
        std::wstring key;
    } cases[] = {
        {"empty",
         {},
         CoreErrorCode::InvalidArgument,
         L"native.bed2cecd6fd73e65.WorkspaceSession.NormalizeOutputAudioTracks"},
        {"sixty-five", std::vector<AudioTrackRouteRecord>(65, Track(1, 9, L"")), CoreErrorCode::InvalidArgument,
         L"native.c2bb363bce5d6b8f.WorkspaceSession.NormalizeOutputAudioTracks"},
        {"unknown kind", {Track(1, 4, L"master")}, CoreErrorCode::InvalidArgument, {}},
        {"two-letter bus", {Track(1, kAudioTrackAssignmentFixedBus, L"AB")}, CoreErrorCode::InvalidArgument, {}},
        {"missing input", {Track(1, kAudioTrackAssignmentInput, L"src_gone")}, CoreErrorCode::NotFound, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Normalization edits its vector in place and the table is const, so each case runs on a
        // copy.
        std::vector<AudioTrackRouteRecord> tracks = c.tracks;
        const CoreResult result = NormalizeOutputAudioTracks(MinimalValidWorkspace(), true, tracks);
        EXPECT_EQ(result.code, c.code);
        if (!c.key.empty())
        {
            EXPECT_EQ(result.messageKey, c.key);
        }
    }
}

TEST(OutputAudioTracksTest, DelayLimitIsFiveSeconds)
{
    // The limit is inclusive: 5000 ms passes and 5001 ms is refused. The second call reuses the
    // vector the first one normalized, which works because a lone master track survives
    // normalization and index 0 stays valid.
    std::vector<AudioTrackRouteRecord> tracks = {Track(1, kAudioTrackAssignmentMaster, L"master")};
    tracks[0].delay_ms = 5000;
    EXPECT_TRUE(NormalizeOutputAudioTracks(MinimalValidWorkspace(), true, tracks).Succeeded());
    tracks[0].delay_ms = 5001;
    EXPECT_EQ(NormalizeOutputAudioTracks(MinimalValidWorkspace(), true, tracks).messageKey, L"native.74b3e4c988629d1d");
}

// Builds a record of kind 1 with the provider and address under test. Other tests reuse it for
// kinds 2, 4 and 11 by overwriting the kind, so fields belonging to those kinds stay at their
// defaults unless the test sets them.
OutputProfileRecord Broadcast(const wchar_t* provider, const wchar_t* url)
{
    OutputProfileRecord profile;
    profile.id = L"outp_live";
    profile.collection_id = L"col_main";
    profile.name = L"Live";
    profile.kind = 1;
    profile.broadcast_provider_subtype = provider;
    profile.target_url = url;
    return profile;
}

TEST(OutputProfileNormalizationTest, RtmpsAddressUpgradesOnlyProvidersThatAllowIt)
{
    const DomainSnapshot snapshot = MinimalValidWorkspace();
    OutputProfileRecord out;
    ASSERT_TRUE(NormalizeOutputProfile(snapshot, Broadcast(L"twitch", L"rtmps://ingest.example.net/app"), L"", out)
                    .Succeeded());
    EXPECT_EQ(out.broadcast_provider_subtype, L"Twitch");
    EXPECT_EQ(out.streaming_protocol, static_cast<std::int32_t>(OutputStreamingProtocol::Rtmps));
    // No destination name was given, so the profile's own name stands in.
    EXPECT_EQ(out.destination_name, L"Live");

    // Same address, different provider: here the scheme does not switch the protocol and the
    // profile is refused. Reusing the output record is harmless because the message key is the one
    // thing read afterwards.
    const CoreResult custom =
        NormalizeOutputProfile(snapshot, Broadcast(L"CustomRtmp", L"rtmps://ingest.example.net/app"), L"", out);
    EXPECT_EQ(custom.messageKey, L"native.0ee703404a303d1a");
}

TEST(OutputProfileNormalizationTest, AccountBroadcastDropsTypedDestination)
{
    DomainSnapshot snapshot = MinimalValidWorkspace();
    BroadcastAccountRecord account;
    account.id = L"bacct_kick";
    // Stored in lower case while the profile says "KickAccount"; the pairing must succeed despite
    // the difference in case.
    account.subtype = L"kickaccount";
    snapshot.broadcast_accounts.push_back(account);
    OutputProfileRecord input = Broadcast(L"KickAccount", L"rtmps://typed.example.net/app");
    // Both an account link and a hand-typed address and secret are present. The account wins: the
    // link is kept and the typed values are cleared, so a stale address cannot sit next to the
    // account.
    input.broadcast_account_id = L"bacct_kick";
    input.secret_id = L"sec_typed";
    OutputProfileRecord out;
    ASSERT_TRUE(NormalizeOutputProfile(snapshot, input, L"", out).Succeeded());
    EXPECT_TRUE(out.target_url.empty());
    EXPECT_TRUE(out.secret_id.empty());
    EXPECT_EQ(out.broadcast_account_id, L"bacct_kick");
}

TEST(OutputProfileNormalizationTest, NormalizingTwiceChangesNothing)
{
    const DomainSnapshot snapshot = MinimalValidWorkspace();
    // The first pass gets input that several rules must change; the second gets the first pass's
    // own result. Equality then requires that canonical values are accepted as they stand, so a
    // rule that keeps altering its own output would fail here.
    OutputProfileRecord input = Broadcast(L" CustomRtmp ", L" rtmp://ingest.example.net/live ");
    input.name = L" Live ";
    // Zero does not survive as "no delay"; it is replaced by 20000 ms.
    input.stream_delay_ms = 0;
    input.broadcast_backup_recording_format = L".MP4";
    // With automatic naming off and no template set in this test, the template must come out as
    // "Broadcast Backup".
    input.broadcast_backup_automatic_file_name = false;
    // An SRT host has no place on a kind 1 profile, so it is cleared without an error.
    input.srt_host = L"leftover";
    // Indexing is valid because a default-constructed profile already carries a track; the builder
    // adds none.
    input.audio_tracks[0].assignment_id = L"whatever";
    OutputProfileRecord first;
    // The separate id argument takes precedence over the record's outp_live, and it is trimmed as
    // well.
    ASSERT_TRUE(NormalizeOutputProfile(snapshot, input, L" outp_given ", first).Succeeded());
    EXPECT_EQ(first.id, L"outp_given");
    EXPECT_EQ(first.name, L"Live");
    EXPECT_EQ(first.stream_delay_ms, 20000);
    EXPECT_EQ(first.broadcast_backup_recording_format, L"mp4");
    EXPECT_EQ(first.broadcast_backup_file_name_template, L"Broadcast Backup");
    EXPECT_TRUE(first.srt_host.empty());
    EXPECT_EQ(first.audio_tracks[0].assignment_id, L"master");
    OutputProfileRecord second;
    ASSERT_TRUE(NormalizeOutputProfile(snapshot, first, first.id, second).Succeeded());
    EXPECT_TRUE(second == first);
}

// Audio recording starts switched off so that a test can see when normalization turns it on.
OutputProfileRecord Recording()
{
    OutputProfileRecord profile;
    profile.id = L"outp_rec";
    profile.collection_id = L"col_main";
    profile.name = L"Recording";
    profile.kind = 2;
    profile.output_folder = L"/media/recordings";
    profile.recording_format = L"mkv";
    profile.file_name_template = kDefaultRecordingFileNameTemplate;
    profile.record_video = true;
    profile.record_audio = false;
    return profile;
}

TEST(OutputProfileNormalizationTest, WavRecordingForcesAudioWithoutAlphaOrRemux)
{
    OutputProfileRecord input = Recording();
    // An audio-only format overrides settings that contradict it. The builder's audio flag of
    // false becomes true, the requested MP4 remux is dropped, and the "speakers" device is
    // replaced by "default".
    input.recording_format = L"WAV";
    input.automatically_remux_to_mp4 = true;
    input.audio_output_device_id = L"speakers";
    OutputProfileRecord out;
    ASSERT_TRUE(NormalizeOutputProfile(MinimalValidWorkspace(), input, L"", out).Succeeded());
    EXPECT_EQ(out.recording_format, L"wav");
    EXPECT_TRUE(out.record_audio);
    EXPECT_TRUE(out.include_audio);
    EXPECT_FALSE(out.automatically_remux_to_mp4);
    EXPECT_EQ(out.alpha_channel_mode, L"None");
    EXPECT_EQ(out.audio_output_device_id, L"default");
}

TEST(OutputProfileNormalizationTest, AlphaRecordingCannotFollowTheLayout)
{
    OutputProfileRecord input = Recording();
    input.alpha_channel_mode = L"straight";
    OutputProfileRecord out;
    const CoreResult result = NormalizeOutputProfile(MinimalValidWorkspace(), input, L"", out);
    // The output is read after a failed call: the switched mode and the cleared render profile id
    // have already been written by then. Callers cannot assume the output record is untouched on
    // failure.
    EXPECT_EQ(out.render_settings_mode, kOutputRenderDirectSettings);
    EXPECT_TRUE(out.render_profile_id.empty());
    // Without custom presets the switched profile has nothing to render from.
    EXPECT_TRUE(result.Failed());
}

TEST(OutputProfileNormalizationTest, BroadcastToAnUnknownProviderHasNoDefaultRenderProfile)
{
    DomainSnapshot snapshot = MinimalValidWorkspace();
    snapshot.render_profiles = BuildSeedRenderProfileCatalog();
    OutputProfileRecord broadcast = Broadcast(L"NoSuchPlatform", L"rtmp://ingest.example.net/live");
    // An unknown provider yields a null pointer instead of some general default, so callers must
    // check before using the result.
    EXPECT_EQ(FindDefaultRenderProfileForOutput(snapshot, broadcast), nullptr);
    broadcast.broadcast_provider_subtype = L"Twitch";
    const RenderProfileRecord* found = FindDefaultRenderProfileForOutput(snapshot, broadcast);
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(found->is_default);
    // The catalog holds "twitch" while the profile says "Twitch", so the lookup ignores case.
    EXPECT_EQ(found->target_subtype, L"twitch");
}

TEST(OutputProfileNormalizationTest, ReclaimIsRefusedWhereThePlatformCannotReclaimSafely)
{
    // Linux has no safe reclamation of recording files: every profile that asks for it
    // is refused, whatever its kind, and one that does not ask passes.
    for (const std::int32_t kind : {1, 2, 4})
    {
        // For kinds 2 and 4 this record has no recording folder or SRT host, yet the reclaim
        // message is still the one expected, so no other refusal may come ahead of it.
        OutputProfileRecord input = Broadcast(L"CustomRtmp", L"rtmp://ingest.example.net/live");
        input.kind = kind;
        input.recording_reclaim_enabled = true;
        OutputProfileRecord out;
        const CoreResult result = NormalizeOutputProfile(MinimalValidWorkspace(), input, L"", out);
        EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument) << kind;
        EXPECT_EQ(result.message, L"Safe recording reclamation is unavailable on this platform.") << kind;
    }
    OutputProfileRecord input = Broadcast(L"CustomRtmp", L"rtmp://ingest.example.net/live");
    OutputProfileRecord out;
    EXPECT_TRUE(NormalizeOutputProfile(MinimalValidWorkspace(), input, L"", out).Succeeded());
    EXPECT_FALSE(out.recording_reclaim_enabled);
}

TEST(OutputProfileNormalizationTest, SrtHostFieldMayHoldAWholeUrl)
{
    OutputProfileRecord input = Broadcast(L"", L"");
    input.kind = 4;
    // The URL is split over several fields: listener becomes mode 2, latency is converted from
    // microseconds to milliseconds (250000 / 1000 = 250), and maxbw, which has no field of its
    // own, is carried along as the extra argument "-maxbw 1000".
    input.srt_host = L"srt://ingest.example.net:9000?mode=listener&latency=250000&maxbw=1000";
    OutputProfileRecord out;
    ASSERT_TRUE(NormalizeOutputProfile(MinimalValidWorkspace(), input, L"", out).Succeeded());
    EXPECT_EQ(out.srt_host, L"ingest.example.net");
    EXPECT_EQ(out.srt_port, 9000);
    EXPECT_EQ(out.srt_mode, 2);
    EXPECT_EQ(out.srt_latency_ms, 250);
    EXPECT_EQ(out.srt_extra_arguments, L"-maxbw 1000");

    struct Case
    {
        const wchar_t* host;
        const wchar_t* key;
    };
    // A passphrase parameter in the address is refused whether or not it has a value, and so are a
    // foreign scheme and port 0. A bare host, on a record whose port this test does not set, gets
    // a different key from port 0.
    for (const Case& c : {
             Case{L"srt://ingest.example.net:9000?passphrase=0123456789", L"srt.address.passphrase.editor.required"},
             Case{L"srt://ingest.example.net:9000?passphrase=", L"srt.address.passphrase.editor.required"},
             Case{L"rtmp://ingest.example.net:9000", L"srt.address.invalid"},
             Case{L"ingest.example.net:0", L"srt.address.port.invalid"},
             Case{L"ingest.example.net", L"native.a72b099580aba1ab"},
         })
    {
        input.srt_host = c.host;
        const CoreResult result = NormalizeOutputProfile(MinimalValidWorkspace(), input, L"", out);
        EXPECT_EQ(result.code, CoreErrorCode::InvalidArgument) << c.host;
        EXPECT_EQ(result.messageKey, c.key) << c.host;
    }
}

TEST(OutputProfileNormalizationTest, TcpListenerPassesWithoutRtcpPorts)
{
    OutputProfileRecord input = Broadcast(L"", L"");
    input.kind = 11;
    input.network_mode = 2;
    input.network_host = L"192.0.2.30";
    input.network_port = 6000;
    // Set to a non-zero value so that the 0 checked below proves the port was cleared and was not
    // just left at its default.
    input.network_rtcp_port = 6001;
    OutputProfileRecord out;
    ASSERT_TRUE(NormalizeOutputProfile(MinimalValidWorkspace(), input, L"", out).Succeeded());
    EXPECT_EQ(out.network_rtcp_port, 0);
    EXPECT_EQ(out.network_local_rtcp_port, 0);
    EXPECT_TRUE(out.target_url.empty());
}

TEST(OutputProfileNormalizationTest, OnlyYouTubeAccountBroadcastsKeepTheirEvent)
{
    DomainSnapshot snapshot = MinimalValidWorkspace();
    for (const wchar_t* subtype : {L"YouTubeAccount", L"KickAccount"})
    {
        BroadcastAccountRecord account;
        account.id = std::wstring(L"bacct_") + subtype;
        account.subtype = subtype;
        snapshot.broadcast_accounts.push_back(account);
    }
    // The event has an id and a status but no title or selection time. The title falls back to the
    // id, evt_42, and a time is filled in; the test checks its presence, not its value.
    OutputProfileRecord input = Broadcast(L"YouTubeAccount", L"");
    input.broadcast_account_id = L"bacct_YouTubeAccount";
    input.broadcast_event_id = L"evt_42";
    input.broadcast_event_status = L"upcoming";
    OutputProfileRecord out;
    ASSERT_TRUE(NormalizeOutputProfile(snapshot, input, L"", out).Succeeded());
    EXPECT_EQ(out.broadcast_event_title, L"evt_42");
    EXPECT_FALSE(out.broadcast_event_selected_at_utc.empty());
    EXPECT_EQ(out.broadcast_event_status, L"upcoming");

    // The first call left the input alone, so evt_42 and "upcoming" are still in it. Their absence
    // from the next result shows that a Kick account broadcast discards them.
    input.broadcast_provider_subtype = L"KickAccount";
    input.broadcast_account_id = L"bacct_KickAccount";
    ASSERT_TRUE(NormalizeOutputProfile(snapshot, input, L"", out).Succeeded());
    EXPECT_TRUE(out.broadcast_event_id.empty());
    EXPECT_TRUE(out.broadcast_event_status.empty());
}

TEST(OutputProfileNormalizationTest, EmptyRecordingFolderTakesTheVideosFolder)
{
    // The expected folder depends on the machine running the test. Where no default folder can be
    // found the profile must be refused, so both outcomes are valid and the early return covers
    // the second.
    const std::wstring videos = DefaultRecordingOutputFolderPath();
    OutputProfileRecord input = Recording();
    input.output_folder.clear();
    OutputProfileRecord out;
    const CoreResult result = NormalizeOutputProfile(MinimalValidWorkspace(), input, L"", out);
    if (videos.empty())
    {
        EXPECT_EQ(result.messageKey, L"native.4bb2c7e67445e43b");
        return;
    }
    ASSERT_TRUE(result.Succeeded());
    EXPECT_EQ(out.output_folder, videos);
}

} // namespace
} // namespace Orvex::Native::Core
