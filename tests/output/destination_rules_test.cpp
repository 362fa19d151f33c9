/*
 * Checks the rules that decide whether an output destination is acceptable: target URLs, reconnect
 * settings, bind addresses, host names, and encoder and pixel format names. The tests pass plain
 * values and share no state, so they can run in any order. Where inputs come in tables or lists,
 * the input is printed on a mismatch, since one assertion serves many rows.
 */
#include "runtime/output/OutputDestinationRules.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Output;

TEST(OutputDestinationRules, TargetUrlsBeginAsTheProtocolRequires)
{
    struct Case
    {
        std::uint32_t protocol;
        const wchar_t* url;
        bool accepted;
    };
    const Case cases[] = {
        {1, L"RTMP://a/b", true}, {1, L"rtmps://a/b", false}, {2, L"rtmps://a/b", true},
        {1, L"rtmp:/a", false},   {3, L"https://", true},     {4, L"https://", true},
        {4, L"http://h/w", true}, {3, L"ftp://x", false},     {5, L"ftp://x", true},
        {5, L"", false},          {6, L"udp://h:1", true},    {7, L"tcp://h:1", true},
        {8, L"rtp://h:1", true},  {8, L"udp://h:1", false},   {0, L"rtmp://a", false},
        {9, L"rtmp://a", false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsStreamingTargetUrl(c.protocol, c.url), c.accepted) << c.protocol << " " << c.url;
    }
}

TEST(OutputDestinationRules, ReconnectPolicies)
{
    // Zero delays pass only because there are no retries; with 3 retries a first delay of 0 is
    // refused further down.
    EXPECT_TRUE(ValidateReconnectSettings(0, 0, 0, L"SRT").Succeeded());
    EXPECT_TRUE(ValidateReconnectSettings(1000, 300'000, 300'000, L"SRT").Succeeded());
    const OutputResult tooMany = ValidateReconnectSettings(1001, 2000, 3000, L"SRT");
    EXPECT_EQ(tooMany.code, OutputErrorCode::InvalidArgument);
    EXPECT_EQ(tooMany.message, L"SRT reconnect retry count is too high.");
    EXPECT_TRUE(tooMany.localizationKey.empty());
    // The second delay may not be below the first: 1000 < 2000.
    EXPECT_EQ(ValidateReconnectSettings(3, 2000, 1000, L"RIST").message,
              L"RIST reconnect retry delay settings are invalid.");
    EXPECT_TRUE(ValidateReconnectSettings(3, 0, 1000, L"RIST").Failed());
    EXPECT_TRUE(ValidateReconnectSettings(3, 1, 300'001, L"RIST").Failed());
}

TEST(OutputDestinationRules, BindAddressesMatchTheirFamily)
{
    struct Case
    {
        const wchar_t* address;
        std::uint32_t family;
        bool valid;
    };
    // An empty address fits any of the families, and family 0 takes either numeric form. Names
    // such as localhost are refused because only literal addresses count.
    const Case cases[] = {
        {L"", 0, true},
        {L"", 4, true},
        {L"", 6, true},
        {L"192.168.1.10", 6, false},
        {L"192.168.1.10", 0, true},
        {L"192.168.1.10", 4, true},
        {L"::1", 0, true},
        {L"::1", 6, true},
        {L"::1", 4, false},
        {L"localhost", 0, false},
        {L"localhost", 6, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsValidNetworkBindAddress(c.address, c.family), c.valid) << c.address << " " << c.family;
    }
}

TEST(OutputDestinationRules, HostsAndEncoderNames)
{
    for (const wchar_t* host : {L"encoder.local", L"10.0.0.5"})
    {
        EXPECT_TRUE(IsSafeNetworkHost(host)) << host;
    }
    // U+3000 is a space outside ASCII, so a check for the plain space alone would miss it.
    for (const wchar_t* host : {L"a b", L"host/path", L"host?x", L"a&b", L"a#b", L"a\\b", L"", L"a\u3000b"})
    {
        EXPECT_FALSE(IsSafeNetworkHost(host)) << host;
    }
    EXPECT_TRUE(IsRtmpBroadcastAudioEncoderSupported(L"AAC"));
    EXPECT_FALSE(IsRtmpBroadcastAudioEncoderSupported(L"opus"));
    EXPECT_TRUE(IsWhipBroadcastAudioEncoderSupported(L"opus"));
    EXPECT_TRUE(IsWhipBroadcastAudioEncoderSupported(L"LibOpus"));
    EXPECT_TRUE(IsRtmpBroadcastVideoEncoderSupported(L"H264_Hardware"));
    EXPECT_FALSE(IsRtmpBroadcastVideoEncoderSupported(L"hevc_hardware"));
    // Names match in any letter case but are not trimmed: the trailing space in the next line is
    // enough to refuse.
    EXPECT_TRUE(IsAlphaCapableRecordingPixelFormat(L"BGRA"));
    EXPECT_FALSE(IsAlphaCapableRecordingPixelFormat(L"bgra "));
    EXPECT_TRUE(IsAlphaCapableRecordingEncoder(L"ProRes_KS"));
    EXPECT_FALSE(IsAlphaCapableRecordingEncoder(L"h264"));
}

} // namespace
