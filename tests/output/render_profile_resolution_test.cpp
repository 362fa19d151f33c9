#include "runtime/output/OutputRenderProfileResolution.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Output;
using Core::LayoutPresetOptionKind;
using Core::LayoutPresetOptionRecord;

LayoutPresetOptionRecord Option(LayoutPresetOptionKind kind, std::wstring id, std::wstring details)
{
    LayoutPresetOptionRecord option;
    option.kind = kind;
    option.id = std::move(id);
    option.name = L"AAC 48kHz Stereo 96k"; // names never matter
    option.details = std::move(details);
    return option;
}

// Five options under the ids "v", "a", "c", "k" and "r"; the tests replace one at a time.
struct Presets
{
    LayoutPresetOptionRecord video = []
    {
        LayoutPresetOptionRecord option = Option(LayoutPresetOptionKind::VideoPreset, L"v",
                                                 L"Video preset: 1280 x 720, 60 fps, 4500 kbps, keyframe 2s, CBR.");
        option.width = 1280;
        option.height = 720;
        option.frameRate = 60;
        return option;
    }();
    LayoutPresetOptionRecord audio =
        Option(LayoutPresetOptionKind::AudioPreset, L"a", L"Audio preset: 44100 HZ, 2 Channel(s), 128 KBPS.");
    LayoutPresetOptionRecord codec = Option(LayoutPresetOptionKind::CodecProfile, L"c",
                                            L"Video codec profile: h264_hardware video, aac audio. Preset default, "
                                            L"profile main, tune zerolatency, video args '', audio args ''.");
    LayoutPresetOptionRecord color = Option(LayoutPresetOptionKind::VideoColorProfile, L"k",
                                            L"Color profile: format=NV12 (8-bit, 4:2:0, 2 planes); space=Rec. 709; "
                                            L"range=Limited; sdrWhiteNits=300; hdr=off; hdrPeakNits=1000.");
    LayoutPresetOptionRecord resize =
        Option(LayoutPresetOptionKind::ResizePolicy, L"r", L"Output resize policy: Fit, Bicubic scaling.");

    std::vector<LayoutPresetOptionRecord> All() const { return {video, audio, codec, color, resize}; }
};

Core::LayoutRecord Layout()
{
    Core::LayoutRecord layout;
    layout.width = 1920;
    layout.height = 1080;
    layout.frame_rate_num = 30000;
    layout.frame_rate_den = 1001;
    return layout;
}

OutputResult Resolve(const Presets& presets, OutputRenderProfileState& state, bool useLayoutSettings = true,
                     const Core::LayoutRecord& layout = Layout())
{
    return ResolveOutputRenderProfileStateFromPresetIds(presets.All(), layout, L"v", L"a", L"c", L"k", L"r",
                                                        useLayoutSettings, state);
}

TEST(OutputRenderProfileResolution, ResolvesEveryValueFromTheDescriptions)
{
    OutputRenderProfileState state;
    ASSERT_TRUE(Resolve(Presets{}, state).Succeeded());
    const OutputRenderProfileConfig& config = state.config;
    EXPECT_EQ(config.videoPresetId, L"v");
    EXPECT_EQ(config.audioPresetId, L"a");
    EXPECT_EQ(config.codecProfileId, L"c");
    EXPECT_EQ(config.colorProfileId, L"k");
    EXPECT_EQ(config.resizePolicyId, L"r");
    EXPECT_EQ(config.captureWidth, 1920u);
    EXPECT_EQ(config.captureHeight, 1080u);
    EXPECT_EQ(config.captureFrameRateNumerator, 30000u);
    EXPECT_EQ(config.captureFrameRateDenominator, 1001u);
    EXPECT_EQ(config.videoBitrateKbps, 4500u);
    EXPECT_EQ(config.keyframeIntervalSeconds, 2u);
    EXPECT_EQ(config.audioSampleRate, 44100u);
    EXPECT_EQ(config.audioChannels, 2u);
    EXPECT_EQ(config.audioBitrateKbps, 128u);
    EXPECT_EQ(config.rateControl, L"cbr");
    EXPECT_EQ(config.pixelFormat, L"nv12");
    EXPECT_EQ(config.colorSpace, L"bt709");
    EXPECT_EQ(config.colorPrimaries, L"bt709");
    EXPECT_EQ(config.colorRange, L"tv");
    EXPECT_EQ(config.colorTransfer, L"bt709");
    EXPECT_EQ(config.resizeMode, 1u);
    EXPECT_EQ(config.paddingColor, 0xFF000000u);
    EXPECT_EQ(config.videoProfile, L"main");
    EXPECT_EQ(config.videoTune, L"zerolatency");
    // Layout settings: the output renders at the layout's size and rate.
    EXPECT_EQ(state.width, 1920u);
    EXPECT_EQ(state.height, 1080u);
    EXPECT_EQ(state.frameRateNumerator, 30000u);
    EXPECT_EQ(state.frameRateDenominator, 1001u);
}

TEST(OutputRenderProfileResolution, WithoutLayoutSettingsTheOutputTakesThePresetSizeAndRate)
{
    OutputRenderProfileState state;
    ASSERT_TRUE(Resolve(Presets{}, state, false).Succeeded());
    EXPECT_EQ(state.width, 1280u);
    EXPECT_EQ(state.height, 720u);
    EXPECT_EQ(state.frameRateNumerator, 60u);
    EXPECT_EQ(state.frameRateDenominator, 1u);
    EXPECT_EQ(state.config.captureWidth, 1920u);
}

TEST(OutputRenderProfileResolution, TheBuiltInCatalogResolvesTheDefaultLayout)
{
    const Core::LayoutRecord layout = Layout();
    OutputRenderProfileState state;
    const OutputResult result = ResolveOutputRenderProfileStateFromPresetIds(
        Core::BuildLayoutPresetCatalog(), layout, layout.video_preset_id, layout.audio_preset_id,
        layout.codec_profile_id, layout.video_color_profile_id, layout.resize_policy_id, true, state);
    ASSERT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
    EXPECT_GT(state.config.videoBitrateKbps, 0u);
    EXPECT_GT(state.config.keyframeIntervalSeconds, 0u);
    EXPECT_EQ(state.config.audioSampleRate, 48000u);
    EXPECT_EQ(state.config.audioBitrateKbps, 160u);
    EXPECT_EQ(state.config.resizeMode, 3u);
    EXPECT_EQ(state.config.pixelFormat, L"nv12");
}

TEST(OutputRenderProfileResolution, TheLayoutsDirectSettingsWinOverTheOptions)
{
    Core::LayoutRecord layout = Layout();
    layout.sections = Core::kDirectRenderAudioSection;
    layout.audio_details = L"Audio preset: 32000 Hz, 1 channel(s), 64 kbps.";
    OutputRenderProfileState state;
    ASSERT_TRUE(Resolve(Presets{}, state, true, layout).Succeeded());
    EXPECT_EQ(state.config.audioSampleRate, 32000u);
    EXPECT_EQ(state.config.audioChannels, 1u);
    EXPECT_EQ(state.config.audioBitrateKbps, 64u);
}

TEST(OutputRenderProfileResolution, RateControlFollowsTheEndOfTheCodecDescription)
{
    const struct
    {
        std::wstring details;
        std::wstring rateControl;
    } cases[] = {
        {L"Video codec profile: x, Quality.", L"quality"},
        {L"Video codec profile: x, abr.", L"abr"},
        {L"Video codec profile: x, abr. extra", L"cbr"},
        {L"Video codec profile: quality, x.", L"cbr"},
    };
    for (const auto& c : cases)
    {
        Presets presets;
        presets.codec.details = c.details;
        OutputRenderProfileState state;
        ASSERT_TRUE(Resolve(presets, state).Succeeded());
        EXPECT_EQ(state.config.rateControl, c.rateControl) << std::string(c.details.begin(), c.details.end());
    }
}

TEST(OutputRenderProfileResolution, EachMissingOrUnreadablePresetFailsWithItsMessage)
{
    const struct
    {
        const char* name;
        void (*change)(Presets&, Core::LayoutRecord&);
        std::wstring message;
    } cases[] = {
        {"no layout rate", [](Presets&, Core::LayoutRecord& l) { l.frame_rate_den = 0; },
         L"Output requires active layout capture dimensions and frame rate."},
        {"no layout size", [](Presets&, Core::LayoutRecord& l) { l.width = 0; },
         L"Output requires active layout capture dimensions and frame rate."},
        {"no video preset", [](Presets& p, Core::LayoutRecord&) { p.video.id = L"other"; },
         L"Output render profile video preset is not available."},
        {"video preset without a rate", [](Presets& p, Core::LayoutRecord&) { p.video.frameRate = 0; },
         L"Output render profile video preset is not available."},
        {"audio without a rate",
         [](Presets& p, Core::LayoutRecord&) { p.audio.details = L"Audio preset: 2 channel(s), 96 kbps."; },
         L"Output render profile audio preset is not available."},
        {"audio bitrate against its unit",
         [](Presets& p, Core::LayoutRecord&) { p.audio.details = L"Audio preset: 48000 Hz, 2 channel(s), 96kbps."; },
         L"Output render profile audio preset is not available."},
        {"no codec profile",
         [](Presets& p, Core::LayoutRecord&) { p.codec.kind = LayoutPresetOptionKind::AudioPreset; },
         L"Output render profile codec preset is not available."},
        {"no colour profile", [](Presets& p, Core::LayoutRecord&) { p.color.id = L"K"; },
         L"Output render profile color preset is not available."},
        {"colour without range",
         [](Presets& p, Core::LayoutRecord&) { p.color.details = L"Color profile: format=NV12; space=Rec. 709."; },
         L"Output color profile is incomplete."},
        {"unsupported colour format",
         [](Presets& p, Core::LayoutRecord&)
         { p.color.details = L"Color profile: format=YUYV; space=Rec. 709; range=Full."; },
         L"Output color profile is not supported."},
        {"no resize policy", [](Presets& p, Core::LayoutRecord&) { p.resize.id.clear(); },
         L"Output render profile resize policy is not available."},
        {"resize without bicubic",
         [](Presets& p, Core::LayoutRecord&) { p.resize.details = L"Output resize policy: Fit, Bilinear scaling."; },
         L"Choose a resize mode, Bicubic quality and a valid padding color."},
        {"resize without a mode",
         [](Presets& p, Core::LayoutRecord&) { p.resize.details = L"Output resize policy: Bicubic scaling."; },
         L"Choose a resize mode, Bicubic quality and a valid padding color."},
        {"resize with a broken padding",
         [](Presets& p, Core::LayoutRecord&)
         { p.resize.details = L"Output resize policy: Fill, Bicubic scaling, padding #12345."; },
         L"Choose a resize mode, Bicubic quality and a valid padding color."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Presets presets;
        Core::LayoutRecord layout = Layout();
        c.change(presets, layout);
        OutputRenderProfileState state;
        const OutputResult result = Resolve(presets, state, true, layout);
        EXPECT_EQ(result.code, OutputErrorCode::InvalidArgument);
        EXPECT_EQ(result.message, c.message);
    }
}

TEST(OutputRenderProfileResolution, ResizeModesAndPaddingColours)
{
    const struct
    {
        std::wstring details;
        std::uint32_t mode;
        std::uint32_t padding;
    } cases[] = {
        {L"Output resize policy: Exact, Bicubic scaling.", 0, 0xFF000000u},
        {L"Output resize policy: Fill, Bicubic scaling, padding #80112233.", 2, 0x80112233u},
        {L"Output resize policy: Stretch, Bicubic scaling, padding #aabbcc.", 3, 0xFFAABBCCu},
    };
    for (const auto& c : cases)
    {
        Presets presets;
        presets.resize.details = c.details;
        OutputRenderProfileState state;
        ASSERT_TRUE(Resolve(presets, state).Succeeded());
        EXPECT_EQ(state.config.resizeMode, c.mode);
        EXPECT_EQ(state.config.paddingColor, c.padding);
    }
}

TEST(OutputRenderProfileResolution, ColourProfilesBecomeFfmpegNames)
{
    const struct
    {
        std::wstring details;
        std::wstring format, matrix, primaries, range, transfer;
    } cases[] = {
        {L"Color profile: format=P010 (10-bit, 4:2:0, 2 planes); space=Rec. 2100 (PQ); range=Full.", L"yuv420p10le",
         L"bt2020nc", L"bt2020", L"pc", L"smpte2084"},
        {L"Color profile: format=BGRA (8-bit); space=Rec. 601; range=Limited.", L"bgra", L"smpte170m", L"smpte170m",
         L"tv", L"bt709"},
        {L"Color profile: FORMAT=RGBA (8-bit); Space=Rec. 2100 (HLG); RANGE=Limited.", L"rgba", L"bt2020nc", L"bt2020",
         L"tv", L"arib-std-b67"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.details.begin(), c.details.end()));
        OutputRenderProfileConfig config;
        ASSERT_TRUE(
            ResolveOutputColorProfile(Option(LayoutPresetOptionKind::VideoColorProfile, L"k", c.details), config)
                .Succeeded());
        EXPECT_EQ(config.pixelFormat, c.format);
        EXPECT_EQ(config.colorSpace, c.matrix);
        EXPECT_EQ(config.colorPrimaries, c.primaries);
        EXPECT_EQ(config.colorRange, c.range);
        EXPECT_EQ(config.colorTransfer, c.transfer);
    }
}

TEST(OutputRenderProfileResolution, NumbersBeforeAMarker)
{
    const struct
    {
        std::wstring text;
        std::wstring marker;
        bool found;
        std::uint32_t value;
    } cases[] = {
        {L"48000 Hz", L" hz", true, 48000},
        {L"rate 48000   HZ", L"hz", true, 48000},
        {L"96kbps", L" kbps", false, 7},
        {L" kbps", L" kbps", false, 7},
        {L"x kbps", L" kbps", false, 7},
        {L"96 kbps", L"", false, 7},
        {L"4294967295 kbps", L" kbps", true, 4294967295u},
        {L"4294967296 kbps", L" kbps", false, 7},
        {L"1 kbps, 2 kbps", L" kbps", true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        std::uint32_t value = 7;
        EXPECT_EQ(TryParseUInt32BeforeMarker(c.text, c.marker, value), c.found);
        EXPECT_EQ(value, c.value);
    }
}

TEST(OutputRenderProfileResolution, TransferFunctionsOfColourSpaces)
{
    std::wstring name = L"kept";
    EXPECT_FALSE(ResolveFfmpegTransferFunction(L"Rec. 9999", name));
    EXPECT_EQ(name, L"kept");
    ASSERT_TRUE(ResolveFfmpegTransferFunction(L"sRGB", name));
    EXPECT_EQ(name, L"iec61966-2-1");
}

TEST(OutputRenderProfileResolution, FingerprintSeparators)
{
    std::wstring network;
    AppendNetworkFingerprintPiece(network, true, L"");
    AppendNetworkFingerprintPiece(network, false, L"");
    AppendNetworkFingerprintPiece(network, false, L"x");
    EXPECT_EQ(network, L"\x1E\x1Ex");

    std::wstring audio;
    AppendAudioTrackFingerprintPiece(audio, L"1");
    AppendAudioTrackFingerprintPiece(audio, L"");
    EXPECT_EQ(audio, L"1\x1F\x1F");

    Core::OutputProfileRecord profile;
    EXPECT_TRUE(BuildNetworkOutputFingerprint(profile).empty());
    profile.kind = static_cast<std::int32_t>(Core::OutputProfileKind::TcpMpegTs);
    profile.network_host = L"example.test";
    profile.network_port = 9000;
    EXPECT_EQ(BuildNetworkOutputFingerprint(profile), L"11\x1E"
                                                      L"0\x1E\x1E"
                                                      L"0\x1E"
                                                      L"1\x1E"
                                                      L"example.test\x1E"
                                                      L"9000\x1E"
                                                      L"0\x1E"
                                                      L"0\x1E"
                                                      L"0\x1E"
                                                      L"1316\x1E"
                                                      L"4194304\x1E"
                                                      L"16\x1E"
                                                      L"0\x1E"
                                                      L"5000\x1E"
                                                      L"30000\x1E"
                                                      L"1");
    profile.network_tcp_keep_alive = false;
    EXPECT_EQ(BuildNetworkOutputFingerprint(profile).back(), L'0');
}

} // namespace
