/*
 * Exercises three validators that accept or refuse output settings before use: audio routes, a
 * video feed, and a render profile. Each takes a label such as "NDI" or "Recording" that opens the
 * refusal message, so expected texts change with the label passed in. The tests begin with input
 * that passes, alter a field or two through a small lambda, and compare the resulting message, key
 * or code. Several inputs break two rules at once, which also pins which rule is reported first.
 */
#include "runtime/output/OutputSessionChecks.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Output;

// Numbers the routes 1 to count without gaps, as the validator expects. The letter repeats after
// 26 routes, so the index is appended to keep bus ids distinct: index 0 gives "a0" and index 26
// gives "a26".
std::vector<OutputAudioRouteConfig> Routes(std::size_t count)
{
    std::vector<OutputAudioRouteConfig> routes(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        routes[i].trackNumber = static_cast<std::uint32_t>(i + 1);
        routes[i].busId = std::wstring(1, static_cast<wchar_t>(L'a' + i % 26)) + std::to_wstring(i);
    }
    return routes;
}

TEST(OutputSessionChecks, AudioRoutes)
{
    using M = OutputAudioDeliveryMode;
    // With audio off, neither the unknown mode 9 nor the empty route list matters.
    EXPECT_TRUE(ValidateOutputAudioRoutes(false, static_cast<M>(9), {}, L"Recording").Succeeded());
    EXPECT_TRUE(ValidateOutputAudioRoutes(true, M::Mixed, Routes(3), L"Recording").Succeeded());
    EXPECT_EQ(ValidateOutputAudioRoutes(true, M::Mixed, {}, L"Broadcast").message,
              L"Broadcast requires a supported audio route selection.");
    // An empty list and 65 routes get the same sentence. The 65 routes also come with unknown mode
    // 9, so the route count must be judged before the mode; the next case has one good route and
    // therefore reaches the mode check.
    EXPECT_EQ(ValidateOutputAudioRoutes(true, static_cast<M>(9), Routes(65), L"NDI").message,
              L"NDI requires a supported audio route selection.");
    EXPECT_EQ(ValidateOutputAudioRoutes(true, static_cast<M>(4), Routes(1), L"NDI").message,
              L"NDI audio delivery mode is not recognized.");
    const OutputResult separate = ValidateOutputAudioRoutes(true, M::SeparateStreams, Routes(7), L"Recording");
    EXPECT_EQ(separate.code, OutputErrorCode::Unsupported);
    EXPECT_EQ(separate.message, L"Recording has too many separate audio streams.");
    // Interleaved delivery takes eight routes and refuses nine, while separate streams already
    // refuse seven.
    EXPECT_TRUE(ValidateOutputAudioRoutes(true, M::InterleavedTracks, Routes(8), L"Recording").Succeeded());
    EXPECT_EQ(ValidateOutputAudioRoutes(true, M::InterleavedTracks, Routes(9), L"Recording").code,
              OutputErrorCode::Unsupported);

    // Applies one change to two valid mixed routes and returns the message; an empty string means
    // the routes passed.
    const auto invalid = [](auto change)
    {
        std::vector<OutputAudioRouteConfig> routes = Routes(2);
        change(routes);
        return ValidateOutputAudioRoutes(true, OutputAudioDeliveryMode::Mixed, routes, L"SRT").message;
    };
    // Two routes numbered 1 and 3 leave a gap, which is refused.
    EXPECT_EQ(invalid([](auto& r) { r[1].trackNumber = 3; }), L"SRT audio route settings are invalid.");
    EXPECT_EQ(invalid([](auto& r) { r[1].delayMs = 5'001; }), L"SRT audio route settings are invalid.");
    // The 5000 ms delay limit is inclusive.
    EXPECT_EQ(invalid([](auto& r) { r[1].delayMs = 5'000; }), L"");
    EXPECT_EQ(invalid([](auto& r) { r[1].busId = L" "; }), L"SRT audio route settings are invalid.");
    // The buses still differ here ("a0" and "b1"), so the clash comes from the input ids, which
    // are compared without regard to case.
    EXPECT_EQ(invalid(
                  [](auto& r)
                  {
                      r[0].inputId = L"Mic";
                      r[1].inputId = L"mic";
                  }),
              L"SRT contains a duplicate audio route.");
    // A bus and an input may share a name: routes are duplicates only within the same sort of
    // source.
    EXPECT_EQ(invalid(
                  [](auto& r)
                  {
                      r[0].busId = L"master";
                      r[1].inputId = L"master";
                  }),
              L"");
}

TEST(OutputSessionChecks, VideoFeeds)
{
    // Height, frame rate and session id stay valid, so the outcome depends on the three
    // parameters.
    const auto check = [](std::uint32_t kind, const wchar_t* source, std::uint32_t width)
    {
        OutputFeedBinding feed;
        feed.kind = kind;
        feed.sourceId = source;
        return ValidateVideoFeedConfig(L"session", feed, width, 1080, 60, 1, L"NDI");
    };
    // Kind 9 needs no source id but kind 8 does. Kinds 0 and 10 lie just outside the known range
    // and are refused as unknown.
    EXPECT_TRUE(check(9, L"", 1920).Succeeded());
    EXPECT_EQ(check(8, L"", 1920).localizationKey, L"native.ba41fda88e6205a6");
    for (const std::uint32_t kind : {0u, 10u})
    {
        const OutputResult unknown = check(kind, L"", 1920);
        EXPECT_EQ(unknown.message, L"Unknown output feed kind.");
        EXPECT_EQ(unknown.localizationKey, L"native.1709bd8057f043ec");
    }
    // 16384 is the widest accepted picture; zero has its own message, separate from the one for
    // too large.
    EXPECT_TRUE(check(1, L"", 16'384).Succeeded());
    EXPECT_EQ(check(1, L"", 16'385).message, L"NDI output video dimensions are too large.");
    EXPECT_EQ(check(1, L"", 0).message, L"NDI output video dimensions are required.");
    // This feed lacks its source in the three calls below. The blank session id and the zero frame
    // rate must therefore be found before the feed itself is judged.
    OutputFeedBinding scene;
    scene.kind = 3;
    EXPECT_EQ(ValidateVideoFeedConfig(L"s", scene, 1, 1, 1, 1, L"NDI").localizationKey, L"native.2849cae907eba169");
    EXPECT_EQ(ValidateVideoFeedConfig(L" ", scene, 1, 1, 1, 1, L"NDI").message, L"NDI output selection is required.");
    EXPECT_EQ(ValidateVideoFeedConfig(L"s", scene, 1, 1, 0, 1, L"NDI").message, L"NDI output frame rate is required.");
}

// Passes even when an encoder is required, so each case below fails for the field it changes and
// nothing else. The six ids need only be non-blank here.
OutputRenderProfileConfig CompleteProfile()
{
    OutputRenderProfileConfig profile;
    profile.renderProfileId = profile.videoPresetId = profile.audioPresetId = L"id";
    profile.codecProfileId = profile.colorProfileId = profile.resizePolicyId = L"id";
    profile.captureWidth = 1920;
    profile.captureHeight = 1080;
    profile.captureFrameRateNumerator = 60;
    profile.captureFrameRateDenominator = 1;
    profile.videoEncoder = L"h264_hardware";
    profile.pixelFormat = L"nv12";
    profile.audioEncoder = L"aac";
    profile.audioBitrateKbps = 160;
    return profile;
}

TEST(OutputSessionChecks, RenderProfiles)
{
    // The output size and rate stay at 1920 x 1080 and 60/1; encoderRequired decides whether
    // missing encoder settings are an error.
    const auto check = [](auto change, bool encoderRequired)
    {
        OutputRenderProfileConfig profile = CompleteProfile();
        change(profile);
        return ValidateOutputRenderProfileConfig(profile, 1920, 1080, 60, 1, true, encoderRequired, L"DeckLink");
    };
    const auto none = [](OutputRenderProfileConfig&) {};
    EXPECT_TRUE(check(none, true).Succeeded());
    // A lone tab counts as blank, just like an empty id.
    EXPECT_EQ(check([](auto& p) { p.resizePolicyId = L"\t"; }, false).message,
              L"DeckLink output render profile is incomplete.");
    EXPECT_EQ(check([](auto& p) { p.captureWidth = 16'385; }, false).message,
              L"DeckLink output capture dimensions are invalid.");
    EXPECT_EQ(check([](auto& p) { p.captureFrameRateDenominator = 0; }, false).message,
              L"DeckLink output capture frame rate is invalid.");
    // Without a required encoder, an empty encoder and pixel format are fine. A pixel format that
    // is given is still checked, as the "gray" case shows.
    EXPECT_TRUE(check(
                    [](auto& p)
                    {
                        p.videoEncoder.clear();
                        p.pixelFormat.clear();
                    },
                    false)
                    .Succeeded());
    const OutputResult unknown = check([](auto& p) { p.pixelFormat = L"gray"; }, false);
    EXPECT_EQ(unknown.code, OutputErrorCode::Unsupported);
    EXPECT_EQ(unknown.message, L"DeckLink output render profile is not supported.");
    // The base profile's nv12 has 8 bits per sample, too few for the smpte2084 transfer; the same
    // transfer passes with 10-bit p010.
    const OutputResult hdr = check([](auto& p) { p.colorTransfer = L"smpte2084"; }, false);
    EXPECT_EQ(hdr.code, OutputErrorCode::Unsupported);
    EXPECT_EQ(hdr.message, L"DeckLink HDR output render profile requires a high precision video format.");
    EXPECT_TRUE(check(
                    [](auto& p)
                    {
                        p.colorTransfer = L"smpte2084";
                        p.pixelFormat = L"p010";
                    },
                    false)
                    .Succeeded());
    // Sentences that name the encoder reach the user as the generic sentence.
    const OutputResult encoder = check([](auto& p) { p.videoEncoder = L"libx264"; }, true);
    EXPECT_EQ(encoder.code, OutputErrorCode::Unsupported);
    EXPECT_EQ(encoder.localizationKey, L"status.2fc3f1822859a796");
    // A missing encoder is an invalid argument, whereas a named but unusable one above is
    // unsupported.
    EXPECT_EQ(check([](auto& p) { p.videoEncoder.clear(); }, true).code, OutputErrorCode::InvalidArgument);
    EXPECT_EQ(check([](auto& p) { p.audioBitrateKbps = 0; }, true).code, OutputErrorCode::InvalidArgument);
    EXPECT_TRUE(check([](auto& p) { p.audioBitrateKbps = 0; }, false).Succeeded());
    // The profile itself is complete, so the refusal comes from the output height of 0.
    EXPECT_EQ(ValidateOutputRenderProfileConfig(CompleteProfile(), 1920, 0, 60, 1, false, false, L"NDI").message,
              L"NDI final output render dimensions or frame rate are invalid.");
}

} // namespace
