/*
 * Checks how broadcast and MPEG-TS destination URLs are composed and which session settings the
 * validator accepts or refuses. ValidRtmp, ValidUdp and ValidTcp build passing baselines, each of
 * the later two derived from the one before it. Rtmp, Udp and Tcp pair a baseline with a small
 * change into a factory, so a table row states only what differs and which key it expects.
 * RunCases builds each row's configuration, validates it and compares the outcome. A result
 * carries one key, so a row that breaks several rules depends on the order in which the validator
 * applies them.
 */
#include "runtime/output/StreamingConfigChecks.h"

#include "tests/output/support/NetworkOutputConfigFixture.h"

#include "runtime/output/NetworkProtocolOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Output;

StreamingSessionConfig ValidRtmp()
{
    StreamingSessionConfig config;
    config.sessionId = L"live1";
    config.destinationUrl = L"rtmp://127.0.0.1:1935/live/key";
    TestSupport::FillValidNetworkDelivery(config);
    // The shared fixture leaves the video bitrate alone, so it is set here. The delay rows need
    // it, because a delay with bitrate 0 is refused under a key of its own.
    config.renderProfile.videoBitrateKbps = 6000;
    return config;
}

StreamingSessionConfig ValidUdp()
{
    StreamingSessionConfig config = ValidRtmp();
    // Kind and protocol have to change together: a UDP kind with protocol 7 is refused, as a row
    // below shows.
    config.kind = OutputDestinationKind::UdpMpegTs;
    config.streamingProtocol = 6;
    config.networkHost = L"127.0.0.1";
    config.networkPort = 5000;
    // Composed last because the URL is built from the fields above. A change applied later through
    // Udp does not refresh it, so a row such as port 0 pairs the changed field with the baseline's
    // URL.
    config.destinationUrl = ComposeMpegTsDestinationUrl(config);
    return config;
}

StreamingSessionConfig ValidTcp()
{
    StreamingSessionConfig config = ValidUdp();
    config.kind = OutputDestinationKind::TcpMpegTs;
    config.streamingProtocol = 7;
    config.destinationUrl = ComposeMpegTsDestinationUrl(config);
    return config;
}

// Leaves destinationUrl empty on purpose: a filled one is returned as it stands and the target and
// key would not be looked at.
std::wstring Composed(std::uint32_t protocol, std::wstring target, std::wstring key)
{
    StreamingSessionConfig config;
    config.streamingProtocol = protocol;
    config.targetUrl = std::move(target);
    config.streamKey = std::move(key);
    return ComposeBroadcastDestinationUrl(config);
}

TEST(StreamingConfigChecks, TheTargetAndKeyJoinWithOneSlash)
{
    struct Join
    {
        // Protocol numbers as the rows of this file use them: 1 is RTMP, 2 RTMPS, 3 HLS upload, 4
        // WHIP, 5 the LAN server, 6 UDP and 7 TCP.
        std::uint32_t protocol;
        std::wstring target;
        std::wstring key;
        std::wstring url;
    };
    // Trailing slashes and backslashes fall away before the join, and a key of blanks counts as
    // none. An HLS target that ends in "key=" takes the key directly, without a slash, and WHIP
    // leaves the key out of the URL. The ingest host is matched without regard to case but keeps
    // its spelling. Port 443 is added only where neither port nor path is given: with 4443 only
    // the application is added, and with /app only the key.
    const std::vector<Join> joins{
        {1, L"rtmp://host/live", L"abc", L"rtmp://host/live/abc"},
        {1, L"rtmp://host/live//\\", L"abc", L"rtmp://host/live/abc"},
        {1, L"rtmp://host/live/", L"  ", L"rtmp://host/live"},
        {2, L"rtmps://host/app", L"abc", L"rtmps://host/app/abc"},
        {2, L"rtmps://host/app/", L"abc", L"rtmps://host/app/abc"},
        // A bare ingest host of the platform gets its port and application.
        {2, L"rtmps://iad05.Global-Contribute.Live-Video.net", L"k",
         L"rtmps://iad05.Global-Contribute.Live-Video.net:443/app/k"},
        {2, L"rtmps://iad05.global-contribute.live-video.net:4443/", L"k",
         L"rtmps://iad05.global-contribute.live-video.net:4443/app/k"},
        {2, L"rtmps://iad05.global-contribute.live-video.net/app", L"k",
         L"rtmps://iad05.global-contribute.live-video.net/app/k"},
        // The suffix alone is no ingest host, and neither is a host that merely holds it.
        {2, L"rtmps://.global-contribute.live-video.net", L"k", L"rtmps://.global-contribute.live-video.net/k"},
        {2, L"rtmps://a.global-contribute.live-video.net.example", L"k",
         L"rtmps://a.global-contribute.live-video.net.example/k"},
        {2, L"rtmps://iad05.global-contribute.live-video.net", L"", L"rtmps://iad05.global-contribute.live-video.net"},
        {3, L"https://upload.example/hls?key=", L"abc", L"https://upload.example/hls?key=abc"},
        {3, L"https://upload.example/hls/", L"abc", L"https://upload.example/hls/abc"},
        {3, L"https://upload.example/hls", L"abc", L"https://upload.example/hls/abc"},
        {4, L"https://whip.example/endpoint/", L"token", L"https://whip.example/endpoint"},
    };
    for (const Join& join : joins)
    {
        EXPECT_EQ(Composed(join.protocol, join.target, join.key), join.url) << join.protocol;
    }
    // With all three fields set, the given destination wins and the target and key are ignored.
    StreamingSessionConfig given;
    given.destinationUrl = L"rtmp://given/x";
    given.targetUrl = L"rtmp://other";
    given.streamKey = L"k";
    EXPECT_EQ(ComposeBroadcastDestinationUrl(given), L"rtmp://given/x");
}

struct Case
{
    const char* name;
    // A factory and not a finished configuration, so each row is built from a fresh baseline when
    // it runs and cannot affect another.
    std::function<StreamingSessionConfig()> make;
    std::wstring key; // empty: passes
    // Rows that omit the code expect InvalidArgument. For a passing row the value is not compared.
    OutputErrorCode code = OutputErrorCode::InvalidArgument;
};

// The change is captured by copy, so the factory may outlive the expression that made it. It runs
// after the baseline is complete and can therefore override any field. The returned lambda is not
// mutable, so the change has to be callable as a const object.
template <typename Change> std::function<StreamingSessionConfig()> Rtmp(Change change)
{
    return [change]
    {
        StreamingSessionConfig config = ValidRtmp();
        change(config);
        return config;
    };
}

template <typename Change> std::function<StreamingSessionConfig()> Udp(Change change)
{
    // Works as Rtmp does, but on a baseline whose URL has already been composed from host, port
    // and options; the change reaches the fields and leaves that URL alone.
    return [change]
    {
        StreamingSessionConfig config = ValidUdp();
        change(config);
        return config;
    };
}

template <typename Change> std::function<StreamingSessionConfig()> Tcp(Change change)
{
    // The TCP baseline connects outwards, so a row about a listener has to set networkMode to 2
    // itself.
    return [change]
    {
        StreamingSessionConfig config = ValidTcp();
        change(config);
        return config;
    };
}

// The default for tcp is the case without local bind support, so a table that depends on such
// support has to pass it explicitly.
void RunCases(const std::vector<Case>& cases, TcpLocalBindSupport tcp = {})
{
    for (const Case& item : cases)
    {
        const StreamingSessionConfig config = item.make();
        // The second argument asks for the destination to be checked as well; with false an empty
        // destination passes, as a later test shows.
        const OutputResult result = ValidateStreamingConfig(config, true, tcp);
        if (item.key.empty())
        {
            // A passing row prints the unexpected key, which makes a failure traceable to its
            // rule. Copying the wide characters one by one is enough because the keys are plain
            // ASCII.
            EXPECT_TRUE(result.Succeeded())
                << item.name << ": " << std::string(result.localizationKey.begin(), result.localizationKey.end());
            continue;
        }
        // EXPECT and not ASSERT, so one failing row does not hide the rows after it.
        EXPECT_EQ(result.localizationKey, item.key) << item.name;
        EXPECT_EQ(result.code, item.code) << item.name;
    }
}

TEST(StreamingConfigChecks, EachRuleRefusesWithItsOwnKey)
{
    // The unchanged baselines head the table. If one of them failed, a refusal further down could
    // come from the baseline and not from the row's change.
    const auto none = [](StreamingSessionConfig&) {};
    // Many network field rules share this one key, so a row that expects it shows only that one of
    // them fired. Such a row should break a single rule, or it proves nothing about the one it
    // names.
    const std::wstring transport = L"native.OutputCoordinator.4def8b07be73";
    // Some limits are tested just past the edge: 65535 is one byte below 64 KiB, and 64 is one
    // above 63, the largest value the six bits of a DSCP can hold. Where a setting is legal for
    // one protocol only, rows show both sides: separate audio streams pass over UDP and are
    // refused for a broadcast.
    const std::vector<Case> cases{
        {"an RTMP broadcast", Rtmp(none), L""},
        {"a UDP stream", Udp(none), L""},
        {"separate audio streams of a broadcast", Rtmp([](auto& c) { c.audioDeliveryMode = 2; }),
         L"native.a5c06b1f25559eb6"},
        {"separate audio streams over UDP", Udp([](auto& c) { c.audioDeliveryMode = 2; }), L""},
        {"interleaved tracks over UDP", Udp([](auto& c) { c.audioDeliveryMode = 3; }), L"native.a5c06b1f25559eb6"},
        {"a recording kind", Rtmp([](auto& c) { c.kind = OutputDestinationKind::Recording; }),
         L"native.4e51bb8c2c29fc76"},
        {"a UDP kind over TCP", Udp([](auto& c) { c.streamingProtocol = 7; }), L"native.4e51bb8c2c29fc76"},
        {"no destination", Rtmp([](auto& c) { c.destinationUrl = L" "; }), L"native.f411020c72322ba8"},
        {"protocol 9", Rtmp([](auto& c) { c.streamingProtocol = 9; }), L"native.OutputCoordinator.d7e70f5e7b12"},
        {"an RTMPS protocol with an RTMP URL", Rtmp([](auto& c) { c.streamingProtocol = 2; }),
         L"native.OutputCoordinator.d7e70f5e7b12"},
        {"an upper-case scheme", Rtmp([](auto& c) { c.destinationUrl = L"RTMP://host/live"; }), L""},
        {"HLS with no-delay",
         Rtmp(
             [](auto& c)
             {
                 // The protocol and URL scheme change together, because a mismatch is refused
                 // under a different key and would hide the no-delay refusal.
                 c.streamingProtocol = 3;
                 c.destinationUrl = L"https://upload.example/hls";
                 c.networkTcpNoDelay = true;
             }),
         L"native.eb3feb55af8cc61d"},
        {"WHIP with an address family",
         Rtmp(
             [](auto& c)
             {
                 // URL and audio encoder are the same as in the WHIP row that passes at the end of
                 // the table, which leaves the address family as the only thing to refuse.
                 c.streamingProtocol = 4;
                 c.destinationUrl = L"https://whip.example/endpoint";
                 c.networkIpFamily = 4;
                 c.renderProfile.audioEncoder = L"libopus";
             }),
         L"native.eb3feb55af8cc61d"},
        {"HLS with delay",
         Rtmp(
             [](auto& c)
             {
                 // HLS itself is well formed here; the refusal is Unsupported and not
                 // InvalidArgument, because it is the combination with a delay that is turned
                 // down.
                 c.streamingProtocol = 3;
                 c.destinationUrl = L"https://upload.example/hls";
                 c.streamDelayEnabled = true;
             }),
         L"native.88d8b60ec7575ce6", OutputErrorCode::Unsupported},
        {"address family 5", Rtmp([](auto& c) { c.networkIpFamily = 5; }), L"native.bf64adb825a52a5d"},
        {"an IPv6 bind address for IPv4",
         Udp(
             [](auto& c)
             {
                 // The address contradicts the requested family. The next row shows that a UDP
                 // bind address as such is accepted.
                 c.networkIpFamily = 4;
                 c.networkBindAddress = L"::1";
             }),
         L"native.3332d608a117ca89"},
        {"a UDP bind address", Udp([](auto& c) { c.networkBindAddress = L"127.0.0.1"; }), L""},
        {"packet size 1,500", Udp([](auto& c) { c.networkPacketSize = 1500; }), transport},
        {"packet size 1,316", Udp([](auto& c) { c.networkPacketSize = 1316; }), L""},
        {"a host with a slash", Udp([](auto& c) { c.networkHost = L"a/b"; }), transport},
        {"port 0", Udp([](auto& c) { c.networkPort = 0; }), transport},
        {"buffer below 64 KiB", Udp([](auto& c) { c.networkBufferSizeBytes = 65535; }), transport},
        {"ttl 0", Udp([](auto& c) { c.networkTtl = 0; }), transport},
        {"dscp 64", Udp([](auto& c) { c.networkDscp = 64; }), transport},
        {"connect time-out 99 ms", Udp([](auto& c) { c.networkConnectTimeoutMs = 99; }), transport},
        {"a UDP listener", Udp([](auto& c) { c.networkMode = 2; }), transport},
        {"an RTCP port over UDP", Udp([](auto& c) { c.networkRtcpPort = 5001; }), transport},
        {"a backup beside a UDP stream", Udp([](auto& c) { c.backupRecordingEnabled = true; }), transport},
        {"a TCP listener with a local port",
         Tcp(
             [](auto& c)
             {
                 // The local port is what gets refused here: the next row is a listener too and
                 // passes with a bind address in its place.
                 c.networkMode = 2;
                 c.networkLocalPort = 6000;
             }),
         transport},
        {"a TCP listener on its bind address",
         Tcp(
             [](auto& c)
             {
                 // Accepted although RunCases passes no local bind support. A listener's bind
                 // address becomes the host of its URL, as the last test shows, so it is not
                 // treated like the local end of an outgoing connection.
                 c.networkMode = 2;
                 c.networkBindAddress = L"127.0.0.1";
             }),
         L""},
        {"a LAN server with two playlist segments",
         Rtmp(
             [](auto& c)
             {
                 c.streamingProtocol = 5;
                 // The LAN server's destination is a playlist path on disk, not a URL with a
                 // scheme.
                 c.destinationUrl = L"/data/index.m3u8";
                 c.zadoRudPlaylistSegmentCount = 2;
             }),
         L"native.OutputCoordinator.aed0774470d1"},
        {"a delay of 500 ms",
         Rtmp(
             [](auto& c)
             {
                 c.streamDelayEnabled = true;
                 c.streamDelayMs = 500;
             }),
         L"native.OutputCoordinator.4b6ee288ba95"},
        {"a delay without a video bitrate",
         Rtmp(
             [](auto& c)
             {
                 c.streamDelayEnabled = true;
                 c.renderProfile.videoBitrateKbps = 0;
             }),
         L"native.OutputCoordinator.a480916945e5"},
        {"a delay of 20 s", Rtmp([](auto& c) { c.streamDelayEnabled = true; }), L""},
        {"a delay too large to hold",
         Rtmp(
             [](auto& c)
             {
                 // Length times bitrate gives what has to be held: 300,000 ms at 50,000 kbps is
                 // 15,000,000 kbit, close to 1.9 GB of video. That is Unsupported, while a 500 ms
                 // delay is an InvalidArgument with another key.
                 c.streamDelayEnabled = true;
                 c.streamDelayMs = 300000;
                 c.renderProfile.videoBitrateKbps = 50000;
             }),
         L"native.OutputCoordinator.6827d8b28758", OutputErrorCode::Unsupported},
        {"an HEVC encoder", Rtmp([](auto& c) { c.renderProfile.videoEncoder = L"hevc_hardware"; }),
         L"native.4a1e9f41c400b100", OutputErrorCode::Unsupported},
        {"opus over RTMP", Rtmp([](auto& c) { c.renderProfile.audioEncoder = L"libopus"; }), L"native.4a1e9f41c400b100",
         OutputErrorCode::Unsupported},
        {"opus over WHIP",
         Rtmp(
             [](auto& c)
             {
                 // The same encoder is refused over RTMP in the row above, so the codec rule
                 // depends on the protocol.
                 c.streamingProtocol = 4;
                 c.destinationUrl = L"https://whip.example/endpoint";
                 c.renderProfile.audioEncoder = L"libopus";
             }),
         L""},
    };
    RunCases(cases);
}

TEST(StreamingConfigChecks, TheReconnectPolicyIsCheckedAfterTheDelayRule)
{
    StreamingSessionConfig config = ValidRtmp();
    config.reconnectPolicy = {3, 2000, 1000};
    const OutputResult refused = ValidateStreamingConfig(config, true, {});
    EXPECT_EQ(refused.code, OutputErrorCode::InvalidArgument);
    // Looks for one word and not the whole message, so the rest of the wording can change without
    // breaking the test.
    EXPECT_NE(refused.message.find(L"Streaming"), std::wstring::npos);
    // The bad reconnect policy stays in place, so the configuration now breaks two rules. Getting
    // the delay's key back proves that the delay rule runs first.
    config.streamingProtocol = 3;
    config.destinationUrl = L"https://upload.example/hls";
    config.streamDelayEnabled = true;
    EXPECT_EQ(ValidateStreamingConfig(config, true, {}).localizationKey, L"native.88d8b60ec7575ce6");
}

TEST(StreamingConfigChecks, TheBackupRecordingIsChecked)
{
    // Wraps a change twice: a valid backup is laid over the RTMP baseline, then the change runs
    // last so that it can override any of the backup fields.
    const auto backup = [](auto change)
    {
        return Rtmp(
            [change](StreamingSessionConfig& c)
            {
                c.backupRecordingEnabled = true;
                c.backupRecordingFormat = L"mkv";
                c.backupOutputPath = L"/recordings/backup.mkv";
                change(c);
            });
    };
    // The path's extension has to agree with the format, without regard to case: .MKV passes for
    // mkv and .mp4 does not. The AVI row keeps the .mkv path and still expects the key of the
    // format, not that of a mismatched extension.
    const std::vector<Case> cases{
        {"a backup", backup([](auto&) {}), L""},
        {"file mode 2", backup([](auto& c) { c.backupSegmentationMode = 2; }), L"native.188e52cbe1b2c14f"},
        {"6-minute chunks",
         backup(
             [](auto& c)
             {
                 c.backupSegmentationMode = 1;
                 c.backupChunkDurationMinutes = 6;
             }),
         L"native.OutputCoordinator.5cfd2d86f800"},
        {"an AVI backup", backup([](auto& c) { c.backupRecordingFormat = L"avi"; }),
         L"native.OutputCoordinator.f70520475d26"},
        {"a relative path", backup([](auto& c) { c.backupOutputPath = L"backup.mkv"; }),
         L"native.OutputCoordinator.de32197bef0e"},
        {"a blank name format", backup([](auto& c) { c.backupFileNameTemplate = L" "; }),
         L"native.OutputCoordinator.da4a44327219"},
        {"an MP4 file for MKV", backup([](auto& c) { c.backupOutputPath = L"/recordings/backup.mp4"; }),
         L"native.OutputCoordinator.e6b16b3e3054"},
        {"an upper-case extension", backup([](auto& c) { c.backupOutputPath = L"/recordings/backup.MKV"; }), L""},
    };
    RunCases(cases);
}

// This FFmpeg's TCP protocol cannot bind the local end: RTMP and TCP streams that ask
// for it are refused unless the library offers the option.
TEST(StreamingConfigChecks, LocalTcpBindingIsRefusedWhereTheLibraryLacksIt)
{
    // Generic, so the same change serves the RTMP and TCP factories and can be called from within
    // larger changes.
    const auto bound = [](auto& c) { c.networkBindAddress = L"127.0.0.1"; };
    // The key that HLS with no-delay and WHIP with an address family also get: the protocol cannot
    // honour the option.
    const std::wstring refused = L"native.eb3feb55af8cc61d";
    const std::vector<Case> without{
        {"RTMP with a bind address", Rtmp(bound), refused},
        {"RTMP with no-delay", Rtmp([](auto& c) { c.networkTcpNoDelay = true; }), L""},
        {"RTMPS with a bind address",
         Rtmp(
             [bound](auto& c)
             {
                 c.streamingProtocol = 2;
                 c.destinationUrl = L"rtmps://host/app/key";
                 bound(c);
             }),
         refused},
        {"TCP with a bind address", Tcp(bound), refused},
        {"TCP with a local port", Tcp([](auto& c) { c.networkLocalPort = 6000; }), refused},
        {"TCP with keep-alive off", Tcp([](auto& c) { c.networkTcpKeepAlive = false; }), L""},
        {"UDP with a local port", Udp([](auto& c) { c.networkLocalPort = 6000; }), L""},
    };
    // Empty braces leave both support flags false. No-delay and keep-alive still pass, so only the
    // local address and port depend on the flags.
    RunCases(without, {});
    const std::vector<Case> with{
        {"RTMP with a bind address", Rtmp(bound), L""},
        {"TCP with a bind address and port",
         Tcp(
             [bound](auto& c)
             {
                 bound(c);
                 c.networkLocalPort = 6000;
             }),
         L""},
    };
    RunCases(with, {true, true});
    // The second flag governs the local port: with only the first one set, a port is still
    // refused.
    RunCases({{"TCP with a local port only", Tcp([](auto& c) { c.networkLocalPort = 6000; }), refused}}, {true, false});
}

TEST(StreamingConfigChecks, AProfileWithoutTargetPassesTheDestinationChecks)
{
    StreamingSessionConfig config = ValidRtmp();
    // One configuration is validated both ways, so the flag alone decides. An empty destination
    // gets the same key as the blank one in the table above.
    config.destinationUrl.clear();
    EXPECT_TRUE(ValidateStreamingConfig(config, false, {}).Succeeded());
    EXPECT_EQ(ValidateStreamingConfig(config, true, {}).localizationKey, L"native.f411020c72322ba8");
}

TEST(StreamingConfigChecks, UdpOptionsComeInTheirOrder)
{
    const StreamingSessionConfig config = ValidUdp();
    // Compares the entire string, so a reordered or added option fails here. The timeout is in
    // microseconds, as FFmpeg expects: 5000000 is five seconds.
    EXPECT_EQ(config.destinationUrl, L"udp://127.0.0.1:5000?buffer_size=4194304&pkt_size=1316&ttl=16&dscp=0&connect=1"
                                     L"&timeout=5000000");
    StreamingSessionConfig listener = ValidTcp();
    listener.networkMode = 2;
    listener.networkBindAddress = L"::1";
    EXPECT_EQ(ComposeMpegTsDestinationUrl(listener),
              L"tcp://[::1]:5000?send_buffer_size=4194304&listen=1&listen_timeout=30000&tcp_keepalive=1");
}

} // namespace
