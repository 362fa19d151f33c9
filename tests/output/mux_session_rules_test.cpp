/*
 * Tests the small rules a mux session relies on, each a function whose result depends only on its
 * arguments: the codec behind an encoder name, the containers that accept a codec, the wait before
 * a reconnect, and the moment a delayed item may leave. The tables fix ordinary values, and the
 * extra checks fix the ends of the number ranges.
 */
#include "runtime/output/MuxSessionRules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Output;
using Media::EncodedVideoCodec;

TEST(MuxSessionRules, EncoderNamesGiveTheirCodec)
{
    // Matching ignores case and looks inside the name. A name that mentions both codecs counts as
    // HEVC, so HEVC has to be tested before H.264.
    const std::vector<std::pair<std::wstring, std::optional<EncodedVideoCodec>>> cases{
        {L"h264_hardware", EncodedVideoCodec::H264},
        {L"hevc_hardware", EncodedVideoCodec::Hevc},
        {L"HEVC_HARDWARE", EncodedVideoCodec::Hevc},
        {L"libx265_h265", EncodedVideoCodec::Hevc},
        {L"AVC", EncodedVideoCodec::H264},
        {L"hevc_over_h264", EncodedVideoCodec::Hevc},
        {L"prores_ks", std::nullopt},
        {L"", std::nullopt},
    };
    for (const auto& [name, codec] : cases)
    {
        EXPECT_EQ(CodecForEncoder(name), codec) << name;
    }
}

TEST(MuxSessionRules, OnlyContainersThatCanHoldTheVideoAreAccepted)
{
    struct Case
    {
        const wchar_t* path;
        bool h264;
        bool hevc;
    };
    const std::vector<Case> cases{
        {L"a.mp4", true, true},   {L"a.MKV", true, true},   {L"a.ts", true, true},    {L"a.mov", true, false},
        {L"a.avi", true, false},  {L"a.mxf", false, false}, {L"a.mpg", false, false}, {L"a.mpeg", false, false},
        {L"a.wav", false, false}, {L"a.raw", false, false}, {L"a", false, false},
    };
    for (const Case& item : cases)
    {
        EXPECT_EQ(RecordingContainerHoldsVideoCodec(item.path, EncodedVideoCodec::H264), item.h264) << item.path;
        EXPECT_EQ(RecordingContainerHoldsVideoCodec(item.path, EncodedVideoCodec::Hevc), item.hevc) << item.path;
    }
    EXPECT_FALSE(RecordingContainerHoldsVideoCodec(L"a.mkv", EncodedVideoCodec::Av1));
}

TEST(MuxSessionRules, ReconnectWaitsGrowByHalfUpToTheMaximum)
{
    // Each wait is the last one times 1.5 with the fraction dropped: 10125 gives 15187, then
    // 22780, and the next, 34170, is cut to 30000.
    const std::vector<std::uint64_t> expected{2000, 3000, 4500, 6750, 10125, 15187, 22780, 30000, 30000};
    for (std::size_t attempt = 1; attempt <= expected.size(); ++attempt)
    {
        EXPECT_EQ(ReconnectDelayMs(2000, 30000, attempt), expected[attempt - 1]) << attempt;
    }
    EXPECT_EQ(ReconnectDelayMs(2000, 30000, std::numeric_limits<std::uint64_t>::max()), 30000u);
    // 1.5 is cut back to 1 each time, so a 1 ms delay does not grow.
    EXPECT_EQ(ReconnectDelayMs(1, 300000, 3), 1u);
    EXPECT_EQ(ReconnectDelayMs(300000, 300000, 5), 300000u);
    // A retry delay above the maximum is held to it from the second attempt on.
    EXPECT_EQ(ReconnectDelayMs(5000, 1000, 1), 5000u);
    EXPECT_EQ(ReconnectDelayMs(5000, 1000, 2), 1000u);
}

TEST(MuxSessionRules, StreamDelayReleasesAnItemOnlyBehindNewerMedia)
{
    constexpr std::int64_t Second = 1000000000;
    // The arguments are the item's time, the newest time and the delay; an item exactly as old as
    // the delay is due.
    EXPECT_FALSE(IsDelayedItemDue(0, 5 * Second - 1, 5 * Second));
    EXPECT_TRUE(IsDelayedItemDue(0, 5 * Second, 5 * Second));
    EXPECT_TRUE(IsDelayedItemDue(Second, 7 * Second, 5 * Second));
    EXPECT_FALSE(IsDelayedItemDue(7 * Second, Second, 5 * Second));
    EXPECT_TRUE(IsDelayedItemDue(7 * Second, Second, 0));
    EXPECT_TRUE(IsDelayedItemDue(7 * Second, Second, -1));
    constexpr auto Max = std::numeric_limits<std::int64_t>::max();
    constexpr auto Min = std::numeric_limits<std::int64_t>::min();
    // Max - Min does not fit in 64 signed bits. A wrapped difference would be -1 and hold the item
    // back.
    EXPECT_TRUE(IsDelayedItemDue(Min, Max, Max));
    EXPECT_FALSE(IsDelayedItemDue(Max, Min, 1));
}

} // namespace
