// The transition settings and layout records the host passes in: which values each
// check accepts, that a conversion carries every field, and the split of runtime
// output session ids.

#include "runtime/abi/views/InterfaceArgumentConversion.h"
#include "runtime/core/domain/OutputProfileRuntimeSessionId.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <vector>

using namespace Orvex::Native::Runtime;
namespace Core = Orvex::Native::Core;

namespace
{

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

OrvexRuntimeCoreShaderTransitionSettings ValidShader()
{
    OrvexRuntimeCoreShaderTransitionSettings s{};
    s.preset = 9;
    s.swapReflection = 0.1;
    s.swapPerspective = 0.2;
    s.swapDepth = 0.3;
    s.diffuseSamples = -4;
    s.swapBackgroundColor = u"#FF102030";
    s.pageColor = u"";
    s.pageTransparency = 0.6;
    s.pixelPower = 0.7;
    s.pixelCenterX = 0.8;
    s.pixelCenterY = 0.9;
    s.zoomStrength = 1.1;
    return s;
}

OrvexRuntimeCoreBrowserTransitionSettings ValidBrowser()
{
    OrvexRuntimeCoreBrowserTransitionSettings s{};
    s.localFile = 1;
    s.url = u"https://example.org/t";
    s.localFilePath = u"/srv/t.html";
    s.customCss = u"body{}";
    s.useCustomFrameRate = 1;
    s.frameRate = 120;
    s.shutdownWhenNotVisible = 1;
    s.refreshWhenSceneBecomesActive = 1;
    s.pagePermissionLevel = 5;
    s.controlAudioViaMixer = 1;
    s.trackMatteEnabled = 1;
    s.matteLayout = 2;
    s.invertMatteColors = 1;
    s.transitionPointType = 1;
    s.transitionPointPercent = 100.0;
    s.transitionPointMs = 30000;
    s.audioFadeStyle = 1;
    s.audioVolumePercent = 0.0;
    s.audioMonitoring = 2;
    return s;
}

OrvexRuntimeCoreMoveTransitionSettings ValidMove()
{
    OrvexRuntimeCoreMoveTransitionSettings s{};
    s.size = sizeof(s);
    s.switchPointPercent = 40.0;
    s.matchedEasing = 0;
    s.appearingEasing = 1;
    s.disappearingEasing = 2;
    s.matchedEasingFunction = 9;
    s.appearingEasingFunction = 8;
    s.disappearingEasingFunction = 7;
    s.matchedTransitionType = 4;
    s.appearingTransitionType = 1;
    s.disappearingTransitionType = 2;
    s.appearingPosition = 15;
    s.disappearingPosition = 3;
    s.appearingCustomX = -0.25;
    s.appearingCustomY = 0.25;
    s.disappearingCustomX = 1.5;
    s.disappearingCustomY = -1.5;
    s.scaleType = 1;
    s.matchByNameContains = 0;
    s.matchByNameWithoutTrailingNumbers = 2;
    s.matchByNameWithoutLastWord = 0xFFFFFFFFu;
    s.matchedCurve = 0.5;
    s.appearingCurve = 0.6;
    s.disappearingCurve = 0.7;
    s.appearingZoomPercent = 110.0;
    s.disappearingZoomPercent = 90.0;
    s.appearingDelayPercent = 5.0;
    s.disappearingDelayPercent = 6.0;
    return s;
}

template <typename Record> struct CheckCase
{
    const char* name;
    std::function<void(Record&)> change;
    bool accepted;
};

TEST(InterfaceArgumentConversion, TheShaderCheckAcceptsExactlyItsValues)
{
    const std::vector<CheckCase<OrvexRuntimeCoreShaderTransitionSettings>> cases = {
        {"preset 0", [](auto& s) { s.preset = 0; }, false},
        {"preset 1", [](auto& s) { s.preset = 1; }, true},
        {"preset 17", [](auto& s) { s.preset = 17; }, true},
        {"preset 18", [](auto& s) { s.preset = 18; }, false},
        {"negative diffuse samples", [](auto& s) { s.diffuseSamples = -100; }, true},
        {"null background colour", [](auto& s) { s.swapBackgroundColor = nullptr; }, false},
        {"null page colour", [](auto& s) { s.pageColor = nullptr; }, false},
        {"NaN depth", [](auto& s) { s.swapDepth = NaN; }, false},
        {"infinite zoom", [](auto& s) { s.zoomStrength = -Infinity; }, false},
    };
    for (const auto& c : cases)
    {
        auto settings = ValidShader();
        c.change(settings);
        EXPECT_EQ(IsValidRuntimeShaderTransitionSettings(settings), c.accepted) << c.name;
    }
}

TEST(InterfaceArgumentConversion, TheBrowserCheckAcceptsExactlyItsValues)
{
    const std::vector<CheckCase<OrvexRuntimeCoreBrowserTransitionSettings>> cases = {
        {"as made", [](auto&) {}, true},
        {"percents at 0 and 100",
         [](auto& s)
         {
             s.transitionPointPercent = 0.0;
             s.audioVolumePercent = 100.0;
         },
         true},
        {"point percent 100.5", [](auto& s) { s.transitionPointPercent = 100.5; }, false},
        {"negative volume", [](auto& s) { s.audioVolumePercent = -0.5; }, false},
        {"NaN point percent", [](auto& s) { s.transitionPointPercent = NaN; }, false},
        {"infinite volume", [](auto& s) { s.audioVolumePercent = Infinity; }, false},
        {"frame rate 0", [](auto& s) { s.frameRate = 0; }, false},
        {"frame rate 121", [](auto& s) { s.frameRate = 121; }, false},
        {"frame rate written negative", [](auto& s) { s.frameRate = static_cast<std::uint32_t>(-30); }, false},
        {"point 30001 ms", [](auto& s) { s.transitionPointMs = 30001; }, false},
        {"audio monitoring 3", [](auto& s) { s.audioMonitoring = 3; }, false},
        {"permission level 6", [](auto& s) { s.pagePermissionLevel = 6; }, false},
        {"matte layout 3", [](auto& s) { s.matteLayout = 3; }, false},
        {"point type 2", [](auto& s) { s.transitionPointType = 2; }, false},
        {"fade style 2", [](auto& s) { s.audioFadeStyle = 2; }, false},
        {"flag 2", [](auto& s) { s.invertMatteColors = 2; }, false},
        {"null url", [](auto& s) { s.url = nullptr; }, false},
        {"null local file", [](auto& s) { s.localFilePath = nullptr; }, false},
        {"null css", [](auto& s) { s.customCss = nullptr; }, false},
        {"empty texts", [](auto& s) { s.url = s.localFilePath = s.customCss = u""; }, true},
    };
    for (const auto& c : cases)
    {
        auto settings = ValidBrowser();
        c.change(settings);
        EXPECT_EQ(IsValidRuntimeBrowserTransitionSettings(settings), c.accepted) << c.name;
    }
}

TEST(InterfaceArgumentConversion, TheMoveCheckAcceptsExactlyItsValues)
{
    const std::vector<CheckCase<OrvexRuntimeCoreMoveTransitionSettings>> cases = {
        {"as made", [](auto&) {}, true},
        {"size 167", [](auto& s) { s.size = 167; }, false},
        {"size 169", [](auto& s) { s.size = 169; }, false},
        {"easing 4", [](auto& s) { s.disappearingEasing = 4; }, false},
        {"easing function 10", [](auto& s) { s.appearingEasingFunction = 10; }, false},
        {"transition type 5", [](auto& s) { s.matchedTransitionType = 5; }, false},
        {"position 16", [](auto& s) { s.disappearingPosition = 16; }, false},
        {"scale type 3", [](auto& s) { s.scaleType = 3; }, false},
        {"NaN switch point", [](auto& s) { s.switchPointPercent = NaN; }, false},
        {"infinite delay", [](auto& s) { s.disappearingDelayPercent = Infinity; }, false},
        {"large match flags", [](auto& s) { s.matchByNameContains = 7; }, true},
    };
    for (const auto& c : cases)
    {
        auto settings = ValidMove();
        c.change(settings);
        EXPECT_EQ(IsValidRuntimeMoveTransitionSettings(settings), c.accepted) << c.name;
    }
}

TEST(InterfaceArgumentConversion, ConversionsCarryEveryFieldAndNoDefault)
{
    Core::ShaderTransitionSettingsRecord shader;
    shader.shader_preset = 9;
    shader.shader_swap_reflection = 0.1;
    shader.shader_swap_perspective = 0.2;
    shader.shader_swap_depth = 0.3;
    shader.shader_diffuse_samples = -4;
    shader.shader_swap_background_color = L"#FF102030";
    shader.shader_page_color = L"";
    shader.shader_page_transparency = 0.6;
    shader.shader_pixel_power = 0.7;
    shader.shader_pixel_center_x = 0.8;
    shader.shader_pixel_center_y = 0.9;
    shader.shader_zoom_strength = 1.1;
    EXPECT_EQ(ToCoreShaderTransitionSettings(ValidShader()), shader);

    Core::BrowserTransitionSettingsRecord browser{true,
                                                  L"https://example.org/t",
                                                  L"/srv/t.html",
                                                  L"body{}",
                                                  true,
                                                  120,
                                                  true,
                                                  true,
                                                  5,
                                                  true,
                                                  true,
                                                  2,
                                                  true,
                                                  1,
                                                  100.0,
                                                  30000,
                                                  1,
                                                  0.0,
                                                  2};
    EXPECT_EQ(ToCoreBrowserTransitionSettings(ValidBrowser()), browser);

    Core::MoveTransitionSettingsRecord move{40.0, 0,    1,   2,     9,    8,     7,    4,   1,
                                            2,    15,   3,   -0.25, 0.25, 1.5,   -1.5, 1,   false,
                                            true, true, 0.5, 0.6,   0.7,  110.0, 90.0, 5.0, 6.0};
    EXPECT_EQ(ToCoreMoveTransitionSettings(ValidMove()), move);

    OrvexRuntimeCoreShaderTransitionSettings broken = ValidShader();
    const char16_t unpaired[] = {0xD800, u'x', 0};
    broken.pageColor = unpaired;
    EXPECT_THROW(ToCoreShaderTransitionSettings(broken), std::invalid_argument);
}

OrvexRuntimeCoreLayoutMutationArgs LayoutArgs()
{
    OrvexRuntimeCoreLayoutMutationArgs args{};
    args.size = sizeof(args);
    args.id = u"lay_1";
    args.collectionId = u"col_1";
    args.name = u"Vertical";
    args.layoutType = 3;
    args.width = 1000;
    args.height = 500;
    args.frameRateNum = 30000;
    args.frameRateDen = 1001;
    args.videoPresetId = u"video-a";
    args.audioPresetId = u"audio-b";
    args.codecProfileId = u"codec-c";
    args.videoColorProfileId = u"color-d";
    args.resizePolicyId = u"resize-e";
    args.directRenderSettings.width = 1280;
    args.directRenderSettings.height = 720;
    args.directRenderSettings.frameRate = 60;
    args.directRenderSettings.videoDetails = u"1280x720@60";
    args.directRenderSettings.codecDetails = u"h264";
    return args;
}

TEST(InterfaceArgumentConversion, ALayoutTakesTheDirectVideoOnlyWhenItsSectionIsGiven)
{
    OrvexRuntimeCoreLayoutMutationArgs args = LayoutArgs();
    args.directRenderSettings.sections = 4;
    Core::LayoutRecord own = ToCoreLayoutRecord(args);
    EXPECT_EQ(own.id, L"lay_1");
    EXPECT_EQ(own.collection_id, L"col_1");
    EXPECT_EQ(own.name, L"Vertical");
    EXPECT_EQ(own.layout_type, 3);
    EXPECT_EQ(own.width, 1000u);
    EXPECT_EQ(own.height, 500u);
    EXPECT_EQ(own.frame_rate_num, 30000);
    EXPECT_EQ(own.frame_rate_den, 1001);
    EXPECT_EQ(own.video_preset_id, L"video-a");
    EXPECT_EQ(own.audio_preset_id, L"audio-b");
    EXPECT_EQ(own.codec_profile_id, L"codec-c");
    EXPECT_EQ(own.video_color_profile_id, L"color-d");
    EXPECT_EQ(own.resize_policy_id, L"resize-e");
    EXPECT_EQ(own.sections, 4u);
    EXPECT_EQ(own.codec_details, L"h264");
    EXPECT_EQ(own.DirectRenderSettings::width, 1280u);
    EXPECT_FALSE(own.is_active);
    EXPECT_TRUE(own.destination_profile_ids.empty());

    args.directRenderSettings.sections = 1 | 4;
    const Core::LayoutRecord direct = ToCoreLayoutRecord(args);
    EXPECT_EQ(direct.width, 1280u);
    EXPECT_EQ(direct.height, 720u);
    EXPECT_EQ(direct.frame_rate_num, 60);
    EXPECT_EQ(direct.frame_rate_den, 1);
    EXPECT_EQ(direct.layout_type, 0);
    EXPECT_EQ(direct.video_details, L"1280x720@60");
}

TEST(OutputProfileRuntimeSessionId, OnlyTwoNonEmptyPartsAroundOneSeparatorSplit)
{
    const auto parts = Core::ParseOutputProfileRuntimeSessionId(L"lay_1|out_2");
    ASSERT_TRUE(parts.has_value());
    EXPECT_EQ(parts->first, L"lay_1");
    EXPECT_EQ(parts->second, L"out_2");
    for (const std::wstring_view id : {L"", L"lay_1", L"|out_2", L"lay_1|", L"lay_1|out|2", L"lay_1||out_2", L"|"})
    {
        EXPECT_FALSE(Core::ParseOutputProfileRuntimeSessionId(id).has_value()) << std::string(id.begin(), id.end());
    }
}

} // namespace
