/*
 * Checks the rules that edit one output profile in place: the kind of secret it keeps, its
 * transport options, its audio tracks and its render settings. Each test builds a small profile,
 * applies one edit, and then reads either the changed fields or the error code with its message
 * key. The edits write into the profile as they go, and some failures leave part of the change
 * behind, so the tests use a fresh profile or a copy for each case. The last test ties message
 * keys and option labels to their English texts.
 */
#include "runtime/core/workspace/rules/OutputProfileEditRules.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "tests/core/support/N_SessionAssertions.h"
#include "tests/core/support/N_WorkspaceFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Succeeds;

// Expected for each refused transport entry, whatever was wrong with it: the name, the value type,
// the range or the text.
constexpr wchar_t kInvalidOptions[] =
    L"automation.output.profile.transport.invalidOptions.CoreSession.UpsertOutputProfile";

// The collection matches the one in the workspace fixture, which matters where an edit looks up
// layouts or sources. The other fields keep their defaults.
OutputProfileRecord ProfileOfKind(OutputProfileKind kind)
{
    OutputProfileRecord profile;
    profile.id = L"outp_edit";
    profile.collection_id = L"col_main";
    profile.kind = static_cast<std::int32_t>(kind);
    return profile;
}

// An entry carries a value type and one slot each for a flag, an integer and a text. These three
// helpers fill the slot that fits the type and leave the others at false, zero or empty.
OutputProfileTransportEntry Text(const wchar_t* name, std::wstring text)
{
    return {name, kOutputTransportValueText, false, 0, std::move(text)};
}
OutputProfileTransportEntry Integer(const wchar_t* name, std::int64_t value)
{
    return {name, kOutputTransportValueInteger, false, value, {}};
}
OutputProfileTransportEntry Flag(const wchar_t* name, bool value)
{
    return {name, kOutputTransportValueFlag, value, 0, {}};
}

TEST(OutputProfileSecretPurpose, FollowsKindProtocolAccountAndEncryption)
{
    const auto broadcast = [](std::int32_t protocol, const wchar_t* account, const wchar_t* subtype) {
        OutputProfileRecord profile = ProfileOfKind(OutputProfileKind::Broadcast);
        profile.streaming_protocol = protocol;
        profile.broadcast_account_id = account;
        profile.broadcast_provider_subtype = subtype;
        return profile;
    };
    OutputProfileRecord srt = ProfileOfKind(OutputProfileKind::Srt);
    OutputProfileRecord encryptedSrt = srt;
    // A key length other than zero is what makes the profile need a secret. The same profile
    // without it expects none.
    encryptedSrt.srt_encryption_key_length = 16;
    OutputProfileRecord rist = ProfileOfKind(OutputProfileKind::Rist);
    OutputProfileRecord encryptedRist = rist;
    encryptedRist.rist_encryption_key_length = 128;
    OutputProfileRecord ndiWithKeyLength = ProfileOfKind(OutputProfileKind::Ndi);
    // The SRT key length is set on an NDI profile to show that the kind decides first and a
    // leftover value of another kind is ignored.
    ndiWithKeyLength.srt_encryption_key_length = 16;
    const struct
    {
        const char* what;
        OutputProfileRecord profile;
        // Null means that the profile keeps no secret of its own.
        const wchar_t* purpose;
    } cases[] = {
        {"custom RTMP", broadcast(1, L"", L"CustomRtmp"), kStreamingDestinationSecretPurpose},
        {"RTMPS without account", broadcast(2, L"", L"CustomRtmps"), kStreamingDestinationSecretPurpose},
        {"X account", broadcast(2, L"acct_x", L"XAccount"), kStreamingDestinationSecretPurpose},
        {"Instagram account, other case", broadcast(2, L"acct_i", L"instagramACCOUNT"),
         kStreamingDestinationSecretPurpose},
        {"YouTube account", broadcast(1, L"acct_y", L"YouTubeAccount"), nullptr},
        {"Live LAN", broadcast(5, L"", L""), nullptr},
        {"unencrypted SRT", srt, nullptr},
        {"encrypted SRT", encryptedSrt, kSrtDestinationSecretPurpose},
        {"unencrypted RIST", rist, nullptr},
        {"encrypted RIST", encryptedRist, kRistDestinationSecretPurpose},
        {"NDI", ndiWithKeyLength, nullptr},
        {"recording", ProfileOfKind(OutputProfileKind::Recording), nullptr},
        {"DeckLink", ProfileOfKind(OutputProfileKind::DeckLink), nullptr},
    };
    for (const auto& c : cases)
    {
        const wchar_t* purpose = OutputProfileSecretPurpose(c.profile);
        EXPECT_EQ(purpose == nullptr ? std::wstring(L"<none>") : std::wstring(purpose),
                  c.purpose == nullptr ? std::wstring(L"<none>") : std::wstring(c.purpose))
            << c.what;
    }
}

TEST(OutputProfileSecretPurpose, OfTheAccountBackedProvidersOnlyXAndInstagramKeepAStreamKey)
{
    const struct
    {
        const wchar_t* subtype;
        const wchar_t* purpose;
    } cases[] = {
        {L"YouTubeAccount", nullptr},
        {L"YouTubeHlsAccount", nullptr},
        {L"TwitchAccount", nullptr},
        {L"KickAccount", nullptr},
        {L"XAccount", kStreamingDestinationSecretPurpose},
        {L"FacebookAccount", nullptr},
        {L"InstagramAccount", kStreamingDestinationSecretPurpose},
        {L"LinkedInAccount", nullptr},
        {L"VimeoAccount", nullptr},
        {L"RestreamAccount", nullptr},
    };
    for (const auto& c : cases)
    {
        OutputProfileRecord profile = ProfileOfKind(OutputProfileKind::Broadcast);
        // Protocol and account are the same in each row, so the subtype alone decides. Protocol 2
        // does lead to a stream key when no account is set, as the test above shows.
        profile.streaming_protocol = 2;
        profile.broadcast_account_id = L"acct_connected";
        profile.broadcast_provider_subtype = c.subtype;
        const wchar_t* purpose = OutputProfileSecretPurpose(profile);
        EXPECT_EQ(purpose == nullptr ? std::wstring(L"<none>") : std::wstring(purpose),
                  c.purpose == nullptr ? std::wstring(L"<none>") : std::wstring(c.purpose))
            << std::wstring(c.subtype);
    }
}

TEST(IsPlainOutputHost, AcceptsNamesAndNumericAddressesOnly)
{
    // 512 characters is the longest host accepted; the table adds one more "a" to show that 513 is
    // refused.
    const std::wstring longest(512, L'a');
    // A plain host is a bare name or numeric address without scheme, port, path, user or spaces.
    // Brackets are accepted around a numeric IPv6 address but not around a name, and must be
    // closed. A zone after "%" may not be empty or contain a space. The row with an embedded null
    // passes the length 6 explicitly, since the string would otherwise end after "host".
    const struct
    {
        std::wstring host;
        bool plain;
    } cases[] = {
        {L"ingest-1.example.net", true},
        {L"studio_box", true},
        {L"192.168.0.10", true},
        {L"b\u00FCcher.example", true}, // a letter beyond ASCII
        {L"\u0441\u0442\u0443\u0434\u0438\u044F", true},
        {L"::1", true},
        {L"2001:db8::7", true},
        {L"[2001:db8::7]", true},
        {L"[fe80::1%eth0]", true},
        {L"fe80::1%en-0.a_b", true},
        {longest, true},
        {L"", false},
        {longest + L"a", false},
        {L"[fe80::1%]", false},
        {L"fe80::1%eth 0", false},
        {L"my host", false},
        {L"srt://host", false},
        {L"host:9000", false},
        {L"host/path", false},
        {L"user@host", false},
        {L"[2001:db8::7", false},
        {L"[host]", false},
        {std::wstring(L"host\0x", 6), false},
        {L"::g", false},
    };
    for (const auto& c : cases)
    {
        // Narrowing each wide character to a byte garbles the hosts beyond ASCII, but this text
        // only labels a failure and takes no part in the check.
        EXPECT_EQ(IsPlainOutputHost(c.host), c.plain) << std::string(c.host.begin(), c.host.end());
    }
}

TEST(OutputTransportOptions, TablesHoldTheirRowsWithDistinctNames)
{
    const struct
    {
        std::int32_t family;
        // Families 0 and 5 are unknown and must give an empty table, not an error.
        std::size_t rows;
    } cases[] = {{kOutputTransportFamilyMpegTs, 16}, {kOutputTransportFamilySrt, 6}, {kOutputTransportFamilyRist, 7},
                 {kOutputTransportFamilyRtmp, 3},   {0, 0},                          {5, 0}};
    for (const auto& c : cases)
    {
        const auto table = OutputTransportOptions(c.family);
        ASSERT_EQ(table.size(), c.rows) << c.family;
        for (std::size_t i = 0; i < table.size(); ++i)
        {
            // Starting at i + 1 compares each pair of rows once and no row with itself. Distinct
            // names matter because an entry finds its row by name.
            for (std::size_t j = i + 1; j < table.size(); ++j)
            {
                // The names are wrapped in std::wstring so that their characters are compared and
                // not their addresses.
                EXPECT_NE(std::wstring(table[i].name), std::wstring(table[j].name));
            }
        }
    }
}

TEST(ApplyOutputTransportOptions, AppliesEachOptionToItsField)
{
    // A TCP profile takes 14 of the 16 MPEG-TS options. The remaining two, the RTCP ports, do not
    // apply to TCP and are tested on the RTP profile below.
    OutputProfileRecord tcp = ProfileOfKind(OutputProfileKind::TcpMpegTs);
    ASSERT_TRUE(Succeeds(ApplyOutputTransportOptions(
        tcp, {kOutputTransportFamilyMpegTs,
              {Text(L"transportMode", L"listener"), Text(L"host", L"  encoder.local  "), Integer(L"port", 9000),
               Integer(L"localPort", 9100), Integer(L"ipVersion", 6), Text(L"bindAddress", L" ::1"),
               Integer(L"packetSize", 188), Integer(L"bufferSizeBytes", 65536), Integer(L"timeToLive", 255),
               Integer(L"dscp", 46), Integer(L"connectTimeoutMs", 100), Integer(L"listenTimeoutMs", 300000),
               Flag(L"tcpKeepAlive", false), Flag(L"tcpNoDelay", true)}})));
    // Mode words are stored as numbers: "listener" becomes 2 here, and "rendezvous" becomes 3 for
    // SRT.
    EXPECT_EQ(tcp.network_mode, 2);
    // Spaces around a host are removed before it is stored, unlike those around the bind address
    // below.
    EXPECT_EQ(tcp.network_host, L"encoder.local");
    EXPECT_EQ(tcp.network_port, 9000);
    EXPECT_EQ(tcp.network_local_port, 9100);
    EXPECT_EQ(tcp.network_ip_family, 6);
    EXPECT_EQ(tcp.network_bind_ip_address, L" ::1"); // stored as given
    EXPECT_EQ(tcp.network_packet_size, 188);
    EXPECT_EQ(tcp.network_buffer_size_bytes, 65536);
    EXPECT_EQ(tcp.network_ttl, 255);
    EXPECT_EQ(tcp.network_dscp, 46);
    EXPECT_EQ(tcp.network_connect_timeout_ms, 100);
    EXPECT_EQ(tcp.network_listen_timeout_ms, 300000);
    EXPECT_FALSE(tcp.network_tcp_keep_alive);
    EXPECT_TRUE(tcp.network_tcp_no_delay);

    OutputProfileRecord rtp = ProfileOfKind(OutputProfileKind::RtpMpegTs);
    ASSERT_TRUE(Succeeds(ApplyOutputTransportOptions(
        rtp, {kOutputTransportFamilyMpegTs, {Integer(L"rtcpPort", 5005), Integer(L"localRtcpPort", 5007)}})));
    EXPECT_EQ(rtp.network_rtcp_port, 5005);
    EXPECT_EQ(rtp.network_local_rtcp_port, 5007);

    // The six entries cover all six rows of the SRT table. Port 1 is the lowest accepted port, as
    // 0 is refused further down.
    OutputProfileRecord srt = ProfileOfKind(OutputProfileKind::Srt);
    ASSERT_TRUE(Succeeds(ApplyOutputTransportOptions(
        srt, {kOutputTransportFamilySrt,
              {Text(L"transportMode", L"rendezvous"), Text(L"host", L"[fe80::1%eth0]"), Integer(L"port", 1),
               Integer(L"encryptionKeyLength", 32), Integer(L"latencyMs", 4294967295), Integer(L"peerLatencyMs", 80)}})));
    EXPECT_EQ(srt.srt_mode, 3);
    EXPECT_EQ(srt.srt_host, L"[fe80::1%eth0]");
    EXPECT_EQ(srt.srt_port, 1);
    EXPECT_EQ(srt.srt_encryption_key_length, 32);
    // 4294967295 is the largest unsigned 32-bit value. The cast compares it as unsigned, so the
    // check holds even when a signed field would read back as -1.
    EXPECT_EQ(static_cast<std::uint32_t>(srt.srt_latency_ms), 4294967295u);
    EXPECT_EQ(srt.srt_peer_latency_ms, 80);

    // The seven entries cover all seven rows of the RIST table. The word "advanced" is stored as
    // profile 2.
    OutputProfileRecord rist = ProfileOfKind(OutputProfileKind::Rist);
    ASSERT_TRUE(Succeeds(ApplyOutputTransportOptions(
        rist, {kOutputTransportFamilyRist,
               {Text(L"host", L"rist.example"), Integer(L"port", 65535), Text(L"profile", L"advanced"),
                Integer(L"bufferMs", 30000), Integer(L"fifoSize", 32), Integer(L"packetSize", 9972),
                Integer(L"encryptionKeyLength", 256)}})));
    EXPECT_EQ(rist.rist_host, L"rist.example");
    EXPECT_EQ(rist.rist_port, 65535);
    EXPECT_EQ(rist.rist_profile, 2);
    EXPECT_EQ(rist.rist_buffer_ms, 30000);
    EXPECT_EQ(rist.rist_fifo_size, 32);
    EXPECT_EQ(rist.rist_packet_size, 9972);
    EXPECT_EQ(rist.rist_encryption_key_length, 256);

    OutputProfileRecord rtmp = ProfileOfKind(OutputProfileKind::Broadcast);
    // A broadcast profile takes the RTMP options only with a fitting protocol. RTMPS is one of
    // them, while HLS and Live LAN are refused in a later test.
    rtmp.streaming_protocol = static_cast<std::int32_t>(OutputStreamingProtocol::Rtmps);
    ASSERT_TRUE(Succeeds(ApplyOutputTransportOptions(
        rtmp, {kOutputTransportFamilyRtmp,
               {Integer(L"ipVersion", 4), Text(L"bindAddress", L"10.0.0.2"), Flag(L"tcpNoDelay", true)}})));
    EXPECT_EQ(rtmp.network_ip_family, 4);
    EXPECT_EQ(rtmp.network_bind_ip_address, L"10.0.0.2");
    EXPECT_TRUE(rtmp.network_tcp_no_delay);
}

TEST(ApplyOutputTransportOptions, RefusesEntriesOutsideTheirRow)
{
    // The RTMP table has three rows, so four entries are more than it could ever use.
    const auto tooMany = [] {
        std::vector<OutputProfileTransportEntry> entries;
        for (int i = 0; i < 4; ++i)
        {
            entries.push_back(Integer(L"ipVersion", 4));
        }
        return entries;
    };
    // Several rows sit just outside a limit that is accepted elsewhere in these tests: packet size
    // 187 against 188, and host length 513 against 512. Names and mode words are compared with
    // their case, so "Host" and "Caller" are refused. The type must fit the row, so the text
    // "9000" is no port and the integer 1 is no flag. A tab after a host is refused although
    // spaces around it are trimmed.
    const struct
    {
        const char* what;
        OutputProfileKind kind;
        // Decides which table the names are looked up in. An option of the right family can still
        // be refused when it does not fit the profile's kind, such as rtcpPort on UDP.
        std::int32_t family;
        std::vector<OutputProfileTransportEntry> entries;
    } cases[] = {
        {"no entries", OutputProfileKind::UdpMpegTs, kOutputTransportFamilyMpegTs, {}},
        {"more entries than rows", OutputProfileKind::Broadcast, kOutputTransportFamilyRtmp, tooMany()},
        {"unknown name", OutputProfileKind::UdpMpegTs, kOutputTransportFamilyMpegTs, {Integer(L"mtu", 1400)}},
        {"capitalised name", OutputProfileKind::UdpMpegTs, kOutputTransportFamilyMpegTs, {Text(L"Host", L"a")}},
        {"same option twice", OutputProfileKind::UdpMpegTs, kOutputTransportFamilyMpegTs,
         {Integer(L"port", 1), Integer(L"port", 2)}},
        {"port as text", OutputProfileKind::UdpMpegTs, kOutputTransportFamilyMpegTs, {Text(L"port", L"9000")}},
        {"flag as integer", OutputProfileKind::TcpMpegTs, kOutputTransportFamilyMpegTs, {Integer(L"tcpNoDelay", 1)}},
        {"rtcpPort on UDP", OutputProfileKind::UdpMpegTs, kOutputTransportFamilyMpegTs, {Integer(L"rtcpPort", 5005)}},
        {"rtcpPort on TCP", OutputProfileKind::TcpMpegTs, kOutputTransportFamilyMpegTs, {Integer(L"rtcpPort", 5005)}},
        {"transportMode on UDP", OutputProfileKind::UdpMpegTs, kOutputTransportFamilyMpegTs,
         {Text(L"transportMode", L"caller")}},
        {"keep-alive on RTP", OutputProfileKind::RtpMpegTs, kOutputTransportFamilyMpegTs,
         {Flag(L"tcpKeepAlive", true)}},
        {"packetSize 187", OutputProfileKind::UdpMpegTs, kOutputTransportFamilyMpegTs, {Integer(L"packetSize", 187)}},
        {"packetSize 65508", OutputProfileKind::UdpMpegTs, kOutputTransportFamilyMpegTs,
         {Integer(L"packetSize", 65508)}},
        {"port 0", OutputProfileKind::UdpMpegTs, kOutputTransportFamilyMpegTs, {Integer(L"port", 0)}},
        {"ipVersion 5", OutputProfileKind::UdpMpegTs, kOutputTransportFamilyMpegTs, {Integer(L"ipVersion", 5)}},
        {"ipVersion 7", OutputProfileKind::UdpMpegTs, kOutputTransportFamilyMpegTs, {Integer(L"ipVersion", 7)}},
        {"capitalised mode word", OutputProfileKind::TcpMpegTs, kOutputTransportFamilyMpegTs,
         {Text(L"transportMode", L"Caller")}},
        {"rendezvous on TCP", OutputProfileKind::TcpMpegTs, kOutputTransportFamilyMpegTs,
         {Text(L"transportMode", L"rendezvous")}},
        {"host with a scheme", OutputProfileKind::UdpMpegTs, kOutputTransportFamilyMpegTs,
         {Text(L"host", L"udp://239.0.0.1")}},
        {"host with a port", OutputProfileKind::Srt, kOutputTransportFamilySrt, {Text(L"host", L"ingest:9000")}},
        {"blank host", OutputProfileKind::Rist, kOutputTransportFamilyRist, {Text(L"host", L"   ")}},
        {"host longer than its row", OutputProfileKind::UdpMpegTs, kOutputTransportFamilyMpegTs,
         {Text(L"host", std::wstring(513, L'h'))}},
        {"host with a tab to trim", OutputProfileKind::UdpMpegTs, kOutputTransportFamilyMpegTs,
         {Text(L"host", L"encoder.local\t")}},
        {"control character", OutputProfileKind::UdpMpegTs, kOutputTransportFamilyMpegTs,
         {Text(L"bindAddress", L"10.0.0.1\n")}},
        {"bind address over 64", OutputProfileKind::UdpMpegTs, kOutputTransportFamilyMpegTs,
         {Text(L"bindAddress", std::wstring(65, L'1'))}},
        {"unknown RIST profile", OutputProfileKind::Rist, kOutputTransportFamilyRist, {Text(L"profile", L"Main")}},
        {"SRT key length 33", OutputProfileKind::Srt, kOutputTransportFamilySrt,
         {Integer(L"encryptionKeyLength", 33)}},
        {"negative latency", OutputProfileKind::Srt, kOutputTransportFamilySrt, {Integer(L"latencyMs", -1)}},
    };
    for (const auto& c : cases)
    {
        // The profile is built anew for each row, because entries applied before a failing one
        // stay in it.
        OutputProfileRecord profile = ProfileOfKind(c.kind);
        EXPECT_TRUE(FailsWith(ApplyOutputTransportOptions(profile, {c.family, c.entries}),
                              CoreErrorCode::InvalidArgument, kInvalidOptions))
            << c.what;
    }
}

// Entries are applied in order and there is no rollback. Port 7000 is written first, then dscp 64
// is refused and its field stays 0. A caller that needs all or nothing must work on a copy of the
// profile.
TEST(ApplyOutputTransportOptions, KeepsWhatWasAppliedBeforeAFailingEntry)
{
    OutputProfileRecord profile = ProfileOfKind(OutputProfileKind::UdpMpegTs);
    EXPECT_TRUE(FailsWith(
        ApplyOutputTransportOptions(profile, {kOutputTransportFamilyMpegTs, {Integer(L"port", 7000), Integer(L"dscp", 64)}}),
        CoreErrorCode::InvalidArgument, kInvalidOptions));
    EXPECT_EQ(profile.network_port, 7000);
    EXPECT_EQ(profile.network_dscp, 0);
}

TEST(ApplyOutputTransportOptions, RefusesAFamilyThatDoesNotFitTheProfile)
{
    // Live LAN and HLS profiles are broadcast profiles too, so the kind alone cannot decide
    // whether RTMP options fit; the protocol has to be checked as well.
    OutputProfileRecord liveLan = ProfileOfKind(OutputProfileKind::Broadcast);
    liveLan.streaming_protocol = static_cast<std::int32_t>(OutputStreamingProtocol::ZadoRud);
    OutputProfileRecord hls = ProfileOfKind(OutputProfileKind::Broadcast);
    hls.streaming_protocol = static_cast<std::int32_t>(OutputStreamingProtocol::Hls);
    const struct
    {
        const char* what;
        OutputProfileRecord profile;
        std::int32_t family;
    } cases[] = {
        {"SRT options on RIST", ProfileOfKind(OutputProfileKind::Rist), kOutputTransportFamilySrt},
        {"RIST options on SRT", ProfileOfKind(OutputProfileKind::Srt), kOutputTransportFamilyRist},
        {"MPEG-TS options on SRT", ProfileOfKind(OutputProfileKind::Srt), kOutputTransportFamilyMpegTs},
        {"RTMP options on Live LAN", liveLan, kOutputTransportFamilyRtmp},
        {"RTMP options on HLS", hls, kOutputTransportFamilyRtmp},
        {"RTMP options on a recording", ProfileOfKind(OutputProfileKind::Recording), kOutputTransportFamilyRtmp},
        {"unknown family", ProfileOfKind(OutputProfileKind::UdpMpegTs), 5},
    };
    for (const auto& c : cases)
    {
        // The table is const and the edit writes into its argument, so each row works on a copy.
        OutputProfileRecord profile = c.profile;
        // The RTMP table has no "port" row, and an unknown name would give InvalidArgument.
        // Getting InvalidState in the RTMP rows shows that the family is checked against the
        // profile before any entry is looked at.
        EXPECT_TRUE(FailsWith(ApplyOutputTransportOptions(profile, {c.family, {Integer(L"port", 9000)}}),
                              CoreErrorCode::InvalidState, L"automation.output.profile.external.kindMismatch"))
            << c.what;
    }
}

// A workspace with an audio input of the collection, one of another collection and a
// private layer of a layered source.
DomainSnapshot AudioWorkspace()
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    SourceDefinitionRecord microphone;
    microphone.id = L"src_mic";
    microphone.collection_id = L"col_main";
    microphone.name = L"Microphone";
    snapshot.source_definitions.push_back(microphone);
    // Copied from the microphone and then changed in id and collection only, so a refusal of this
    // source as an input can only come from its collection.
    SourceDefinitionRecord foreign = microphone;
    foreign.id = L"src_other";
    foreign.collection_id = L"col_other";
    snapshot.source_definitions.push_back(foreign);
    return snapshot;
}

OutputProfileRecord RecordingWithTracks(std::size_t count)
{
    OutputProfileRecord profile = ProfileOfKind(OutputProfileKind::Recording);
    // Clearing first makes the count exact, whatever tracks a new record starts with.
    profile.audio_tracks.clear();
    for (std::size_t i = 0; i < count; ++i)
    {
        AudioTrackRouteRecord track;
        track.track_number = static_cast<std::int32_t>(i + 1);
        track.name = L"Track " + std::to_wstring(i + 1);
        // The first track keeps its default assignment, the master mix, and the others get buses
        // of their own. For a count of 3 that gives master, "bus1" and "bus2", so the profile
        // starts without a duplicate.
        if (i > 0)
        {
            track.assignment_kind = kAudioTrackAssignmentFixedBus;
            track.assignment_id = L"bus" + std::to_wstring(i);
            track.assignment_display_name = L"Bus";
        }
        profile.audio_tracks.push_back(track);
    }
    return profile;
}

TEST(ApplyOutputAudioTrackEdit, AddsUpdatesAndRemovesTracks)
{
    const DomainSnapshot snapshot = AudioWorkspace();

    // An added track is routed to the master mix, which another track already uses.
    OutputProfileRecord profile = RecordingWithTracks(3);
    // The duplicate is found after the new track has been added, so the failed edit leaves four
    // tracks in the profile. The caller must discard the profile when the edit fails.
    EXPECT_TRUE(FailsWith(ApplyOutputAudioTrackEdit(snapshot, profile, {kOutputAudioTrackAdd, 0, {}, {}, {}}),
                          CoreErrorCode::InvalidState, L"automation.output.profile.audioTrack.duplicate"));
    ASSERT_EQ(profile.audio_tracks.size(), 4u);
    // Number and name are derived for the new track: with tracks 1 to 3 present it becomes number
    // 4 and "Track 4". The track number 0 in the edit is not used.
    EXPECT_EQ(profile.audio_tracks[3].track_number, 4);
    EXPECT_EQ(profile.audio_tracks[3].name, L"Track 4");
    EXPECT_EQ(profile.audio_tracks[3].assignment_kind, kAudioTrackAssignmentMaster);

    // The same add with its own route succeeds.
    profile = RecordingWithTracks(3);
    // An edit holds the operation, the track number, the name, the assignment and the delay, in
    // that order. Empty braces leave a value unset, which is how an update tells "not given" from
    // a new value.
    ASSERT_TRUE(Succeeds(ApplyOutputAudioTrackEdit(
        snapshot, profile,
        {kOutputAudioTrackAdd, 0, L"Voice", OutputProfileAudioTrackAssignment{kAudioTrackAssignmentInput, L"src_mic"}, 40})));
    ASSERT_EQ(profile.audio_tracks.size(), 4u);
    const AudioTrackRouteRecord& added = profile.audio_tracks[3];
    EXPECT_EQ(added.name, L"Voice");
    EXPECT_EQ(added.delay_ms, 40);
    EXPECT_EQ(added.assignment_kind, kAudioTrackAssignmentInput);
    EXPECT_EQ(added.assignment_id, L"src_mic");
    // The input is called "Microphone", but its name is not copied into the route.
    EXPECT_EQ(added.assignment_display_name, L"");

    // An update changes only what it names; any operation but add and remove updates.
    profile = RecordingWithTracks(2);
    // Operation 7 is neither add nor remove and therefore updates track 2. Just the delay is
    // given, so the name and the whole assignment, including its display name, stay as they were.
    ASSERT_TRUE(Succeeds(ApplyOutputAudioTrackEdit(snapshot, profile, {7, 2, {}, {}, 120})));
    EXPECT_EQ(profile.audio_tracks[1].delay_ms, 120);
    EXPECT_EQ(profile.audio_tracks[1].name, L"Track 2");
    EXPECT_EQ(profile.audio_tracks[1].assignment_display_name, L"Bus");

    // Removing keeps the order and the numbers of the others.
    profile = RecordingWithTracks(3);
    // The remaining tracks are not renumbered, so removing track 2 of three leaves the numbers 1
    // and 3 with a gap between them.
    ASSERT_TRUE(Succeeds(ApplyOutputAudioTrackEdit(snapshot, profile, {kOutputAudioTrackRemove, 2, {}, {}, {}})));
    ASSERT_EQ(profile.audio_tracks.size(), 2u);
    EXPECT_EQ(profile.audio_tracks[0].track_number, 1);
    EXPECT_EQ(profile.audio_tracks[1].track_number, 3);
}

TEST(ApplyOutputAudioTrackEdit, RefusesWhatTheTracksCannotTake)
{
    const DomainSnapshot snapshot = AudioWorkspace();
    OutputProfileRecord withoutAudio = RecordingWithTracks(1);
    withoutAudio.include_audio = false;
    OutputProfileRecord layered = RecordingWithTracks(1);
    // The layer is added to a copy, so the rows of the table run against a workspace without it.
    DomainSnapshot withLayer = snapshot;
    SourceDefinitionRecord layer;
    layer.id = L"src_layer";
    layer.collection_id = L"col_main";
    // This setting marks the source as a private layer owned by another one. It lies in the right
    // collection and still may not be chosen as an input.
    layer.settings.push_back({L"multilayer.presetOwner", SettingValue::Text(L"src_mic")});
    withLayer.source_definitions.push_back(layer);
    const auto input = [](const wchar_t* id) {
        return OutputProfileAudioTrackAssignment{kAudioTrackAssignmentInput, id};
    };
    // The rows cover three kinds of refusal: a profile that cannot take the edit, a track or input
    // that is not found, and a route already in use. Input ids are compared exactly, so "SRC_MIC"
    // is not found. Bus ids are compared trimmed and without case, so " BUS1 " collides with
    // "bus1" on track 2. The limits are one track at least and 64 at most.
    const struct
    {
        const char* what;
        OutputProfileRecord profile;
        OutputProfileAudioTrackEdit edit;
        CoreErrorCode code;
        const wchar_t* key;
    } cases[] = {
        {"no audio", withoutAudio, {kOutputAudioTrackAdd, 0, {}, {}, {}}, CoreErrorCode::InvalidState,
         L"automation.output.profile.audioTrack.disabled"},
        {"track 0", RecordingWithTracks(2), {kOutputAudioTrackUpdate, 0, L"x", {}, {}}, CoreErrorCode::NotFound,
         L"automation.output.profile.audioTrack.unavailable"},
        {"track past the end", RecordingWithTracks(2), {kOutputAudioTrackRemove, 3, {}, {}, {}},
         CoreErrorCode::NotFound, L"automation.output.profile.audioTrack.unavailable"},
        {"the only track", RecordingWithTracks(1), {kOutputAudioTrackRemove, 1, {}, {}, {}}, CoreErrorCode::InvalidState,
         L"native.bed2cecd6fd73e65"},
        {"a 65th track", RecordingWithTracks(64), {kOutputAudioTrackAdd, 0, {}, {}, {}}, CoreErrorCode::InvalidState,
         L"native.c2bb363bce5d6b8f"},
        {"unknown input", RecordingWithTracks(2), {kOutputAudioTrackUpdate, 2, {}, input(L"src_none"), {}},
         CoreErrorCode::NotFound, L"automation.output.profile.audioTrack.inputUnavailable"},
        {"input id in other case", RecordingWithTracks(2), {kOutputAudioTrackUpdate, 2, {}, input(L"SRC_MIC"), {}},
         CoreErrorCode::NotFound, L"automation.output.profile.audioTrack.inputUnavailable"},
        {"input of another collection", RecordingWithTracks(2),
         {kOutputAudioTrackUpdate, 2, {}, input(L"src_other"), {}}, CoreErrorCode::NotFound,
         L"automation.output.profile.audioTrack.inputUnavailable"},
        {"second master mix", RecordingWithTracks(2),
         {kOutputAudioTrackUpdate, 2, {}, OutputProfileAudioTrackAssignment{kAudioTrackAssignmentMaster, L"master"}, {}},
         CoreErrorCode::InvalidState, L"automation.output.profile.audioTrack.duplicate"},
        {"bus used twice", RecordingWithTracks(3),
         {kOutputAudioTrackUpdate, 3, {}, OutputProfileAudioTrackAssignment{kAudioTrackAssignmentFixedBus, L" BUS1 "}, {}},
         CoreErrorCode::InvalidState, L"automation.output.profile.audioTrack.duplicate"},
    };
    for (const auto& c : cases)
    {
        // The edit changes its argument, so it gets a copy of the row's profile.
        OutputProfileRecord profile = c.profile;
        EXPECT_TRUE(FailsWith(ApplyOutputAudioTrackEdit(snapshot, profile, c.edit), c.code, c.key)) << c.what;
    }
    // This case stands outside the table because it needs the workspace with the private layer.
    EXPECT_TRUE(FailsWith(ApplyOutputAudioTrackEdit(withLayer, layered, {kOutputAudioTrackUpdate, 1, {}, input(L"src_layer"), {}}),
                          CoreErrorCode::NotFound, L"automation.output.profile.audioTrack.inputUnavailable"));
}

// The preset ids name their origin, such as "audio-layout" or "audio-render", so a test can read
// from the result which record a value was taken from. The layout carries direct audio and codec
// sections, the render profile a direct video section.
DomainSnapshot RenderWorkspace()
{
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    LayoutRecord& layout = snapshot.layouts.front();
    layout.video_preset_id = L"video-layout-4k30";
    layout.audio_preset_id = L"audio-layout";
    layout.codec_profile_id = L"codec-layout";
    layout.video_color_profile_id = L"color-layout";
    layout.resize_policy_id = L"resize-layout";
    layout.sections = kDirectRenderAudioSection | kDirectRenderCodecSection;
    layout.audio_details = L"layout audio";
    layout.codec_details = L"layout codec";
    // The copy must be taken before the insert below, which can move the layouts and leave the
    // reference "layout" dangling. It must not be used after that.
    LayoutRecord inactive = layout;
    inactive.id = L"lay_inactive";
    inactive.is_active = false;
    inactive.audio_preset_id = L"audio-inactive";
    // The inactive layout goes to the front, so code that took the first layout of the collection
    // would pick "audio-inactive" and fail the tests.
    snapshot.layouts.insert(snapshot.layouts.begin(), inactive);
    RenderProfileRecord render;
    render.id = L"render-custom";
    render.video_preset_id = L"video-render";
    render.audio_preset_id = L"audio-render";
    render.codec_profile_id = L"codec-render";
    render.video_color_profile_id = L"color-render";
    render.resize_policy_id = L"resize-render";
    render.sections = kDirectRenderVideoSection;
    render.width = 1280;
    render.height = 720;
    render.frame_rate = 60;
    render.video_details = L"render video";
    snapshot.render_profiles.push_back(render);
    return snapshot;
}

TEST(ApplyOutputRenderSelection, CustomPresetsStartFromWhatTheOutputUsedBefore)
{
    const DomainSnapshot snapshot = RenderWorkspace();
    // The preset list is empty, so nothing in this test depends on the contents of the built-in
    // catalog.
    const std::vector<LayoutPresetOptionRecord> presets;

    // From the active layout: its presets and direct sections, then the selection.
    OutputProfileRecord fromLayout = ProfileOfKind(OutputProfileKind::Recording);
    // The output already has a codec section of its own, and the active layout has one too. This
    // sets up the conflict that is checked below.
    fromLayout.sections = kDirectRenderCodecSection;
    fromLayout.codec_details = L"own codec";
    OutputProfileRenderSelection custom;
    custom.mode = kOutputRenderDirectSettings;
    custom.resize_policy_id = L"resize-chosen";
    custom.direct_settings.sections = kDirectRenderColorSection;
    custom.direct_settings.color_details = L"chosen colour";
    // Values are combined in three layers: the layout fills in what the output does not own, the
    // output's own sections stay, and the selection is applied last. Here the audio section comes
    // from the layout, the codec text from the output, and the colour section and resize policy
    // from the selection.
    ASSERT_TRUE(Succeeds(ApplyOutputRenderSelection(snapshot, presets, fromLayout, custom)));
    EXPECT_EQ(fromLayout.render_settings_mode, kOutputRenderDirectSettings);
    EXPECT_EQ(fromLayout.video_preset_id, L"video-layout-4k30");
    EXPECT_EQ(fromLayout.audio_preset_id, L"audio-layout"); // the active layout, not the first
    EXPECT_EQ(fromLayout.resize_policy_id, L"resize-chosen");
    EXPECT_EQ(fromLayout.sections, kDirectRenderAudioSection | kDirectRenderCodecSection | kDirectRenderColorSection);
    EXPECT_EQ(fromLayout.audio_details, L"layout audio");
    EXPECT_EQ(fromLayout.codec_details, L"own codec"); // a section the output had stays its own
    EXPECT_EQ(fromLayout.color_details, L"chosen colour");
    // The layout's canvas size is not a direct video section.
    EXPECT_EQ(fromLayout.width, 0u);

    // From a saved render profile.
    OutputProfileRecord fromRender = ProfileOfKind(OutputProfileKind::Recording);
    // The starting point follows the mode the output had before the edit. In this mode it is the
    // render profile named below and not the active layout.
    fromRender.render_settings_mode = kOutputRenderSavedProfile;
    fromRender.render_profile_id = L"render-custom";
    OutputProfileRenderSelection audioOnly;
    audioOnly.mode = kOutputRenderDirectSettings;
    audioOnly.video_preset_id = L"video-chosen";
    ASSERT_TRUE(Succeeds(ApplyOutputRenderSelection(snapshot, presets, fromRender, audioOnly)));
    // What the selection does not mention is still inherited, so the audio preset comes from the
    // render profile.
    EXPECT_EQ(fromRender.audio_preset_id, L"audio-render");
    // A chosen video preset drops the inherited direct video section.
    EXPECT_EQ(fromRender.video_preset_id, L"video-chosen");
    // The inherited video section held 1280 by 720 at 60. If it stayed, its values would
    // contradict the chosen preset, so the flag, the size and the details are all cleared.
    EXPECT_EQ(fromRender.sections, 0u);
    EXPECT_EQ(fromRender.width, 0u);
    EXPECT_EQ(fromRender.video_details, L"");

    // Already custom: only the selection applies.
    OutputProfileRecord already = ProfileOfKind(OutputProfileKind::Recording);
    // An output that already has custom settings does not go back to the layout or a render
    // profile, so "audio-own" is not replaced by "audio-layout".
    already.render_settings_mode = kOutputRenderDirectSettings;
    already.audio_preset_id = L"audio-own";
    OutputProfileRenderSelection codec;
    // The mode is stored as it was given, which the check of the mode below confirms.
    codec.mode = 3;
    codec.codec_profile_id = L"codec-chosen";
    ASSERT_TRUE(Succeeds(ApplyOutputRenderSelection(snapshot, presets, already, codec)));
    EXPECT_EQ(already.render_settings_mode, 3);
    EXPECT_EQ(already.audio_preset_id, L"audio-own");
    EXPECT_EQ(already.codec_profile_id, L"codec-chosen");
}

TEST(ApplyOutputRenderSelection, LayoutAndSavedProfileModes)
{
    const DomainSnapshot snapshot = RenderWorkspace();
    const std::vector<LayoutPresetOptionRecord> presets;
    OutputProfileRecord profile = ProfileOfKind(OutputProfileKind::Broadcast);
    profile.render_settings_mode = kOutputRenderDirectSettings;
    OutputProfileRenderSelection saved;
    saved.mode = kOutputRenderSavedProfile;
    // No render profile of this id exists in the workspace, and the edit still succeeds: choosing
    // a saved profile does not check that it can be found.
    saved.render_profile_id = L"render-anything";
    ASSERT_TRUE(Succeeds(ApplyOutputRenderSelection(snapshot, presets, profile, saved)));
    EXPECT_EQ(profile.render_settings_mode, kOutputRenderSavedProfile);
    EXPECT_EQ(profile.render_profile_id, L"render-anything");

    // A selection left at its defaults means following the active layout.
    OutputProfileRenderSelection layout;
    ASSERT_TRUE(Succeeds(ApplyOutputRenderSelection(snapshot, presets, profile, layout)));
    EXPECT_EQ(profile.render_settings_mode, kOutputRenderActiveLayout);
    // The id of the saved profile survives the switch to the layout, so the mode must be read
    // before the id is used.
    EXPECT_EQ(profile.render_profile_id, L"render-anything");

    // A recording with an alpha channel cannot follow the layout.
    OutputProfileRecord alpha = ProfileOfKind(OutputProfileKind::Recording);
    alpha.render_settings_mode = kOutputRenderDirectSettings;
    alpha.alpha_channel_mode = L"Straight";
    EXPECT_TRUE(FailsWith(ApplyOutputRenderSelection(snapshot, presets, alpha, layout), CoreErrorCode::InvalidState,
                          L"native.3ec30d2a2170c7b8"));
    // The refusal comes before anything is written, so the profile keeps its previous mode.
    EXPECT_EQ(alpha.render_settings_mode, kOutputRenderDirectSettings);
    // Without the alpha mode the same edit succeeds, which shows that nothing else stood in its
    // way.
    alpha.alpha_channel_mode.clear();
    EXPECT_TRUE(Succeeds(ApplyOutputRenderSelection(snapshot, presets, alpha, layout)));
}

TEST(ApplyOutputRenderSelection, RefusesAMissingSource)
{
    DomainSnapshot noActiveLayout = RenderWorkspace();
    // Each layout is switched off, so custom settings have no active layout to start from.
    for (LayoutRecord& layout : noActiveLayout.layouts)
    {
        layout.is_active = false;
    }
    const std::vector<LayoutPresetOptionRecord> presets;
    OutputProfileRenderSelection custom;
    custom.mode = kOutputRenderDirectSettings;

    OutputProfileRecord fromLayout = ProfileOfKind(OutputProfileKind::Recording);
    EXPECT_TRUE(FailsWith(ApplyOutputRenderSelection(noActiveLayout, presets, fromLayout, custom), CoreErrorCode::NotFound,
                          L"automation.output.read.unavailable.CoreSession.ApplyOutputRenderSelection"));
    OutputProfileRecord otherCollection = ProfileOfKind(OutputProfileKind::Recording);
    // The layout is looked up in the profile's own collection. The active layout of the workspace
    // lies in another one and must not be used instead.
    otherCollection.collection_id = L"col_other";
    EXPECT_TRUE(FailsWith(ApplyOutputRenderSelection(RenderWorkspace(), presets, otherCollection, custom),
                          CoreErrorCode::NotFound,
                          L"automation.output.read.unavailable.CoreSession.ApplyOutputRenderSelection"));

    OutputProfileRecord fromRender = ProfileOfKind(OutputProfileKind::Recording);
    fromRender.render_settings_mode = kOutputRenderSavedProfile;
    // Starting custom settings from a saved profile does need that profile, unlike merely choosing
    // it in the test above.
    fromRender.render_profile_id = L"render-gone";
    EXPECT_TRUE(FailsWith(ApplyOutputRenderSelection(RenderWorkspace(), presets, fromRender, custom),
                          CoreErrorCode::NotFound, L"native.6750c50c53c9b6b5"));
}

TEST(ApplyOutputRenderSelection, CarriesALayoutVideoPresetMeantForAnotherOutputAsDirectValues)
{
    const std::vector<LayoutPresetOptionRecord> catalog = BuildLayoutPresetCatalog();
    // A plain recording profile against which the catalog is sorted into presets that fit and
    // presets that do not.
    OutputProfileRecord probe = ProfileOfKind(OutputProfileKind::Recording);
    // A layout-scoped video preset of the catalog that is not meant for a recording.
    const LayoutPresetOptionRecord* foreign = nullptr;
    // Both pointers lead into the catalog, which is const and lives until the end of the test.
    const LayoutPresetOptionRecord* fitting = nullptr;
    for (const LayoutPresetOptionRecord& option : catalog)
    {
        // Presets without a width are skipped, because the test needs a size that can be
        // recognised in the result.
        if (option.kind != LayoutPresetOptionKind::VideoPreset || option.width == 0)
        {
            continue;
        }
        const bool applies = LayoutPresetAppliesToOutput(option, probe, {});
        if (!applies && foreign == nullptr)
        {
            foreign = &option;
        }
        if (applies && fitting == nullptr)
        {
            fitting = &option;
        }
    }
    // The catalog must offer both a preset that fits a recording and one that does not. ASSERT
    // stops the test before a null pointer is used.
    ASSERT_NE(foreign, nullptr);
    ASSERT_NE(fitting, nullptr);

    for (const LayoutPresetOptionRecord* option : {foreign, fitting})
    {
        DomainSnapshot snapshot = RenderWorkspace();
        // The active layout is the last one, because RenderWorkspace puts the inactive one in
        // front.
        snapshot.layouts.back().video_preset_id = option->id;
        OutputProfileRecord profile = ProfileOfKind(OutputProfileKind::Recording);
        OutputProfileRenderSelection custom;
        custom.mode = kOutputRenderDirectSettings;
        ASSERT_TRUE(Succeeds(ApplyOutputRenderSelection(snapshot, catalog, profile, custom)));
        // The preset id is taken over in both cases. The difference lies in whether its values are
        // copied along with it.
        EXPECT_EQ(profile.video_preset_id, option->id);
        if (option == foreign)
        {
            // A preset not meant for a recording cannot be relied on by its id alone, so its size
            // and rate are written out as a direct video section.
            EXPECT_NE(profile.sections & kDirectRenderVideoSection, 0u);
            EXPECT_EQ(profile.width, option->width);
            EXPECT_EQ(profile.height, option->height);
            EXPECT_EQ(profile.frame_rate, option->frameRate);
        }
        else
        {
            // A preset that fits is carried by its id, and no direct video section is added.
            EXPECT_EQ(profile.sections & kDirectRenderVideoSection, 0u);
        }
    }
}

// Several keys share one sentence, such as the three kindMismatch keys or the two for an
// unavailable output profile. Each is looked up on its own, because code refers to the full key
// including its suffix.
TEST(OutputProfileEditTexts, EveryKeyResolvesToItsEnglishText)
{
    const struct
    {
        const wchar_t* key;
        const wchar_t* text;
    } cases[] = {
        {L"automation.output.profile.create.scope", L"The output profile can only be created in the active collection."},
        {L"automation.output.profile.broadcast.accountUnavailable", L"Choose an available account that provides a broadcast destination."},
        {L"native.8289a9b121730a93", L"This output profile does not accept a shared secret."},
        {L"automation.output.profile.unavailable.CoreSession.DeleteOutputProfile", L"The output profile is unavailable in the active collection."},
        {L"automation.output.profile.unavailable.CoreSession.EditOutputProfile", L"The output profile is unavailable in the active collection."},
        {L"automation.output.marking.profileUnavailable", L"Marking is available for recording and broadcast profiles."},
        {L"automation.output.profile.zadoRud.unavailable", L"Choose a Live LAN output profile in the active collection."},
        {L"automation.output.profile.external.kindMismatch", L"The selected options do not apply to this output profile."},
        {L"automation.output.profile.external.kindMismatch.CoreSession.EditOutputProfile", L"The selected options do not apply to this output profile."},
        {L"automation.output.profile.external.kindMismatch.CoreSession.EditOutputProfile2", L"The selected options do not apply to this output profile."},
        {L"automation.output.profile.broadcast.options.unavailable", L"These options require a broadcast profile."},
        {L"automation.output.marking.backupRequired", L"Enable backup recording before turning on broadcast marking."},
        {L"automation.output.profile.recording.unavailable", L"Choose a recording profile in the active collection."},
        {L"native.3ec30d2a2170c7b8", L"Recording alpha-channel output requires explicit render settings."},
        {L"native.6750c50c53c9b6b5", L"Selected render profile is unavailable."},
        {L"automation.output.read.unavailable.CoreSession.ApplyOutputRenderSelection", L"The layout is unavailable in the active collection."},
        {L"automation.output.profile.transport.invalidOptions.CoreSession.UpsertOutputProfile", L"Enter valid options for the selected output transport."},
        {L"automation.output.profile.audioTrack.disabled", L"This output profile does not include audio."},
        {L"automation.output.profile.audioTrack.unavailable", L"The output audio track was not found."},
        {L"native.c2bb363bce5d6b8f", L"Too many audio routes were selected."},
        {L"native.bed2cecd6fd73e65", L"At least one audio track is required."},
        {L"automation.output.profile.audioTrack.inputUnavailable", L"The audio input is unavailable in this collection."},
        {L"automation.output.profile.audioTrack.duplicate", L"This audio assignment is already used on another track."},
        {L"ui.99483a3b0fd4e2c7", L"Connection Mode"},
        {L"ui.ExternalDestinationEditorDialog.55d65fe19b6c", L"Host"},
        {L"ui.0873fd2a410bcb28", L"Destination Port"},
        {L"ui.4bc6c9b8f848195a", L"Local Port"},
        {L"ui.7bcf4c9256c52371", L"RTCP Destination Port"},
        {L"ui.9b18ba81cb6be478", L"RTCP Local Port"},
        {L"ui.ExternalDestinationEditorDialog.d3d85c617567", L"IP Family"},
        {L"ui.5734c2ba56ae7552", L"Bind IP Address"},
        {L"ui.ExternalDestinationEditorDialog.d7676d3342a6", L"Packet Size"},
        {L"ui.794a6206e8d7a4a6", L"Buffer Size (bytes)"},
        {L"ui.1d8773c09f36b973", L"TTL"},
        {L"ui.28e6643b14b3f102", L"DSCP"},
        {L"ui.7a64d97d21f978fb", L"Connect Timeout (ms)"},
        {L"ui.54bb2901e24e5735", L"Listen Timeout (ms)"},
        {L"ui.1cb86415e473f6e5", L"TCP keep-alive"},
        {L"ui.3558220ae3fb3887", L"TCP no-delay"},
        {L"ui.ExternalDestinationEditorDialog.9cc6b9972fd0", L"Mode"},
        {L"ui.ExternalDestinationEditorDialog.af0941b31c9f", L"Host"},
        {L"ui.ExternalDestinationEditorDialog.1ed816e0fa2b", L"Port"},
        {L"ui.ExternalDestinationEditorDialog.3721040e9f27", L"Encryption"},
        {L"ui.ExternalDestinationEditorDialog.93d4ec7028d6", L"Latency (ms)"},
        {L"ui.ea3bdc6e1a8d3857", L"Peer Latency (ms)"},
        {L"ui.ExternalDestinationEditorDialog.12f76edb7679", L"Host"},
        {L"ui.ExternalDestinationEditorDialog.be574e923c87", L"Port"},
        {L"ui.ExternalDestinationEditorDialog.584414993470", L"Profile"},
        {L"ui.12199b5789985c92", L"Buffer (ms)"},
        {L"ui.bcf10d1908ef2a8d", L"FIFO Size"},
        {L"ui.32caa89f8cdd3bb3", L"Packet Size"},
        {L"ui.ExternalDestinationEditorDialog.2dd9fa8239c0", L"Encryption"},
        {L"ui.ExternalDestinationEditorDialog.d3d85c617567.OutputTransportOptions", L"IP Family"},
        {L"ui.5734c2ba56ae7552.OutputTransportOptions", L"Bind IP Address"},
        {L"ui.564434b0e665f39d", L"Use low-latency TCP delivery"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Localization::Text(L"en-US", c.key), c.text);
    }
    // Every transport option's label is among them.
    for (const std::int32_t family : {1, 2, 3, 4})
    {
        // This walks the option tables themselves, so a row added later is covered here without a
        // new entry in the list above. Just a non-empty label is required; the exact wording is
        // checked by the list.
        for (const OutputTransportOptionRow& row : OutputTransportOptions(family))
        {
            EXPECT_FALSE(Localization::Text(L"en-US", row.label_key).empty());
        }
    }
}

} // namespace
} // namespace Orvex::Native::Core
