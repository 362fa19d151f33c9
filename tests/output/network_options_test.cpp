/*
 * Checks how output settings turn into destination URLs and muxer option lists by comparing exact
 * text, so the order of the options is as much under test as their values. The helpers append to a
 * string or list that the caller owns, so the list is cleared between protocols. Several expected
 * strings hold values that no test sets; they come from the config defaults, and changing a
 * default breaks the comparison.
 */
#include "runtime/output/NetworkProtocolOptions.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Output;

TEST(NetworkProtocolOptions, UrlOptionsTakeTheRightSeparator)
{
    std::wstring url = L"udp://239.0.0.1:5000";
    // Only the URL is passed in, so the choice between "?" and "&" has to come from its text.
    AppendUrlOption(url, L"pkt_size", L"1316");
    EXPECT_EQ(url, L"udp://239.0.0.1:5000?pkt_size=1316");
    AppendUrlOption(url, L"ttl", L"4");
    EXPECT_EQ(url, L"udp://239.0.0.1:5000?pkt_size=1316&ttl=4");
}

TEST(NetworkProtocolOptions, SrtQueriesArePercentEncoded)
{
    SrtSessionConfig config;
    config.srtHost = L"::1";
    config.srtPort = 9000;
    // U+00E9 is the two bytes C3 A9 in UTF-8, and each byte is escaped on its own.
    config.srtStreamId = L"live a/b\u00e9";
    EXPECT_EQ(ComposeSrtDestinationUrl(config),
              L"srt://[::1]:9000?mode=caller&streamid=live%20a%2Fb%C3%A9&latency=120000");

    // A blank listener host becomes the wildcard address, while zero latency and the emptied
    // stream id drop out.
    config.srtHost = L" ";
    config.srtMode = 2;
    config.srtLatencyMs = 0;
    config.srtPassphrase = L"0123456789";
    config.srtEncryptionKeyLength = 16;
    config.srtStreamId.clear();
    EXPECT_EQ(ComposeSrtDestinationUrl(config), L"srt://0.0.0.0:9000?mode=listener&passphrase=0123456789&pbkeylen=16");

    std::wstring url = L"srt://h:1";
    bool separator = false;
    // An unpaired surrogate has no valid UTF-8 form: the whole value is dropped, even the leading
    // "a", but the name stays.
    AppendSrtQuery(url, separator, L"streamid", std::wstring_view(L"a\xD800", 2));
    EXPECT_EQ(url, L"srt://h:1?streamid=");
    AppendSrtQuery(url, separator, L"latency", std::uint64_t{0});
    EXPECT_EQ(url, L"srt://h:1?streamid=");
}

TEST(NetworkProtocolOptions, MuxerOptionsByProtocol)
{
    OutputSessionSnapshot whip;
    whip.streamingProtocol = OutputStreamingProtocol::Whip;
    OutputOptionPairs options;
    AppendNetworkProtocolOptions(whip, options);
    EXPECT_EQ(options, (OutputOptionPairs{{L"flush_packets", L"1"}, {L"handshake_timeout", L"3000000"}}));

    OutputSessionSnapshot rtmp;
    // With no bind address set, the IPv6 family alone yields the wildcard "::".
    rtmp.networkIpFamily = OutputNetworkIpFamily::IPv6;
    rtmp.networkTcpNoDelay = true;
    options.clear();
    AppendNetworkProtocolOptions(rtmp, options);
    EXPECT_EQ(
        options,
        (OutputOptionPairs{
            {L"flush_packets", L"1"}, {L"rw_timeout", L"3000000"}, {L"local_addr", L"::"}, {L"tcp_nodelay", L"1"}}));

    OutputSessionSnapshot hls;
    hls.streamingProtocol = OutputStreamingProtocol::Hls;
    options.clear();
    AppendNetworkProtocolOptions(hls, options);
    ASSERT_EQ(options.size(), 6u);
    EXPECT_EQ(options[3], (std::pair<std::wstring, std::wstring>{L"method", L"PUT"}));
}

TEST(NetworkProtocolOptions, MpegTsDestinations)
{
    StreamingSessionConfig udp;
    udp.streamingProtocol = 6;
    udp.networkHost = L"239.0.0.1";
    udp.networkPort = 5000;
    udp.networkLocalPort = 6000;
    EXPECT_EQ(ComposeMpegTsDestinationUrl(udp),
              L"udp://239.0.0.1:5000?localport=6000&buffer_size=4194304&pkt_size=1316&ttl=16&dscp=0&connect=1&"
              L"timeout=5000000");

    StreamingSessionConfig tcp;
    tcp.streamingProtocol = 7;
    // As a listener the URL has no localport, although one is set, and the empty host becomes
    // "[::]".
    tcp.networkMode = 2;
    tcp.networkIpFamily = 6;
    tcp.networkLocalPort = 6000;
    EXPECT_EQ(ComposeMpegTsDestinationUrl(tcp),
              L"tcp://[::]:0?send_buffer_size=4194304&listen=1&listen_timeout=30000&tcp_keepalive=1");

    StreamingSessionConfig rtp;
    rtp.streamingProtocol = 8;
    rtp.networkHost = L"h";
    rtp.networkRtcpPort = 5001;
    rtp.networkBindAddress = L"10.0.0.2";
    const std::wstring url = ComposeMpegTsDestinationUrl(rtp);
    // Only the start is compared, which leaves the later defaults free.
    EXPECT_TRUE(url.starts_with(L"rtp://h:0?localaddr=10.0.0.2&rtcp_port=5001&buffer_size=")) << url;
}

TEST(NetworkProtocolOptions, RistDestinationsAndBackupMuxers)
{
    RistSessionConfig rist;
    rist.ristHost = L"10.0.0.9";
    rist.ristPort = 1968;
    rist.ristProfile = 2;
    rist.ristSecret = L"s";
    rist.ristEncryptionKeyLength = 128;
    EXPECT_EQ(ComposeRistDestinationUrl(rist), L"rist://10.0.0.9:1968?rist_profile=advanced&buffer_size=1000&"
                                               L"fifo_size=8192&pkt_size=1316&secret=s&encryption=128");
    // The leading dot and the case are ignored, and "webm" falls back to mp4.
    EXPECT_EQ(BroadcastBackupMuxerFor(L".MOV"), L"mov");
    EXPECT_EQ(BroadcastBackupMuxerFor(L"matroska"), L"matroska");
    EXPECT_EQ(BroadcastBackupMuxerFor(L"m2ts"), L"mpegts");
    EXPECT_EQ(BroadcastBackupMuxerFor(L"webm"), L"mp4");
}

} // namespace
