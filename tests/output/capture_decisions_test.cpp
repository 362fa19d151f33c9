/*
 * Pins which pixel format is captured for a kind of output, how a captured frame's colours are
 * described and when a profile counts as HDR. The tests call plain functions with literal inputs
 * and share no state.
 */
#include "runtime/output/CaptureFormatDecisions.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Output;

// Sets just the three fields the tests vary; the rest of the session keeps its defaults.
OrvexRuntimePixelFormat Capture(OutputDestinationKind kind, const wchar_t* pixelFormat, const wchar_t* alpha = L"")
{
    OutputSessionSnapshot snapshot;
    snapshot.kind = kind;
    snapshot.renderProfile.pixelFormat = pixelFormat;
    snapshot.alphaChannelMode = alpha;
    return CapturePixelFormatForSession(snapshot);
}

TEST(CaptureFormatDecisions, PackedFormatsByKind)
{
    using K = OutputDestinationKind;
    // For this kind the alpha mode matters: rgba gives 2 without alpha and 3 with it, in any
    // letter case. A format it does not know, such as yuv420p, falls back to 1.
    EXPECT_EQ(Capture(K::Ndi, L"rgba", L"none"), 2u);
    EXPECT_EQ(Capture(K::Ndi, L"RGBA", L"Straight"), 3u);
    EXPECT_EQ(Capture(K::Ndi, L"RGBX", L"Straight"), 3u);
    EXPECT_EQ(Capture(K::Ndi, L"bgrx", L"Straight"), 2u);
    EXPECT_EQ(Capture(K::Ndi, L"yuv420p", L"Straight"), 1u);
    // The same text can lead elsewhere for another kind: rgbx gives 3 for Ndi but 1 here.
    EXPECT_EQ(Capture(K::DeckLink, L"rgbx"), 1u);
    EXPECT_EQ(Capture(K::DeckLink, L"RGBA"), 3u);
    EXPECT_EQ(Capture(K::Omt, L"BGR0"), 2u);
    EXPECT_EQ(Capture(K::ExternalMonitor, L"rgba"), 0u);
    EXPECT_EQ(Capture(K::Recording, L"p010"), 10u);
    EXPECT_EQ(Capture(K::Rist, L"p016"), 11u);
    EXPECT_EQ(Capture(static_cast<K>(12), L"p016"), 1u);
}

TEST(CaptureFormatDecisions, ColourTextsDescribeTheCapturedFrame)
{
    struct Case
    {
        const wchar_t* primaries;
        const wchar_t* transfer;
        std::uint32_t frameSpace;
        std::uint32_t frameTransfer;
        std::uint32_t space;
        std::uint32_t transferCode;
    };
    // A known text wins over the frame's own value, as in the fourth row, where linear gives 5
    // although the frame says 4. An unknown or empty text takes the frame's value, so film gives
    // 2. If the frame has 0 as well, the defaults are 3 and 1.
    const Case cases[] = {
        {L"bt2020nc", L"arib-std-b67", 0, 0, 4, 4},
        {L"smpte170m", L"smpte2084", 0, 0, 2, 3},
        {L"bt709", L"iec61966-2-1", 0, 0, 3, 2},
        {L"film", L"linear", 2, 4, 2, 5},
        {L"", L"", 0, 0, 3, 1},
        {L"", L"", 4, 3, 4, 3},
    };
    for (const Case& c : cases)
    {
        OutputRenderProfileConfig profile;
        profile.colorPrimaries = c.primaries;
        profile.colorTransfer = c.transfer;
        OrvexRuntimeVideoFormatDescriptor frame{};
        frame.pixelFormat = 1;
        frame.colorSpace = c.frameSpace;
        frame.transferFunction = c.frameTransfer;
        frame.colorRange = 2;
        const OutputCapturedColorDescription d = OutputCapturedFormatDescriptor(profile, frame, 640, 360);
        EXPECT_EQ(d.colorSpace, c.space) << c.primaries;
        EXPECT_EQ(d.transfer, c.transferCode) << c.transfer;
        EXPECT_EQ(d.colorRange, 2u);
        EXPECT_EQ(d.width, 640u);
    }
}

TEST(CaptureFormatDecisions, HdrRequests)
{
    OutputRenderProfileConfig profile;
    profile.colorPrimaries = L"bt709";
    profile.colorTransfer = L"bt709";
    EXPECT_FALSE(IsHdrOutputProfileRequested(profile));
    // One of the two texts is enough, and case does not matter: the transfer is still bt709 here.
    profile.colorPrimaries = L"BT2020";
    EXPECT_TRUE(IsHdrOutputProfileRequested(profile));
    profile.colorPrimaries.clear();
    profile.colorTransfer = L"HLG";
    EXPECT_TRUE(IsExternalHdrProfileRequested(profile));
}

} // namespace
