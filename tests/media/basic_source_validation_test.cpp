/*
 * Tests the validators on settings records directly, without parsers, so values that no parser
 * would produce can be tried as well. RunCases first proves that a default record passes, then
 * spoils a fresh one per case and compares the error key. Cases sit on either side of a limit or
 * hold two faults at once, which fixes the order of the checks. Image file checks need real paths
 * and are tested apart, in a temporary folder.
 */
#include "runtime/media/sources/BasicSourceValidation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Media;
using namespace Orvex::Native::Media::Sources;

// Every ordered comparison with NaN is false. A range check that only rejects values below the
// minimum or above the maximum would let it through, so the NaN cases guard against that form.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Each case spoils one field of a default record; the check must fail with `key`.
template <typename Settings> struct Case
{
    const char* name;
    // A std::function rather than a plain function pointer, because some gradient cases capture a
    // local helper.
    std::function<void(Settings&)> spoil;
    const wchar_t* key; // null: passes
};

template <typename Settings>
void RunCases(MediaResult (*validate)(const Settings&), const std::vector<Case<Settings>>& cases)
{
    // If the defaults did not pass, a case could fail for a reason other than the field it spoils.
    EXPECT_TRUE(validate(Settings{}).Succeeded()) << "defaults";
    for (const Case<Settings>& c : cases)
    {
        // All cases run through the same lines, so the name in the trace is what identifies a
        // failing one.
        SCOPED_TRACE(c.name);
        Settings settings;
        c.spoil(settings);
        const MediaResult result = validate(settings);
        if (c.key == nullptr)
        {
            // Narrows the message character by character, which is enough for ASCII test output.
            EXPECT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
            continue;
        }
        // Fixed to InvalidArgument, so checks that end in NotFound cannot use this helper and are
        // written out separately.
        EXPECT_EQ(result.code, MediaErrorCode::InvalidArgument);
        EXPECT_EQ(result.messageKey, c.key);
        EXPECT_FALSE(result.message.empty());
    }
}

TEST(BasicSourceValidationTest, Dimensions)
{
    // Both limits and their outer neighbours: 1 and 8192 pass, 0 and 8193 fail, for each of the
    // seven records.
    for (const std::uint32_t size : {1u, 8192u, 8193u, 0u})
    {
        const bool ok = size >= 1 && size <= 8192;
        SolidSourceSettings solid;
        // Some records store sizes as signed integers and need the cast; the text record takes the
        // unsigned value as it is.
        solid.height = static_cast<std::int32_t>(size);
        EXPECT_EQ(ValidateSolidSourceSettings(solid).Succeeded(), ok) << size;
        GradientSourceSettings gradient;
        gradient.width = static_cast<std::int32_t>(size);
        EXPECT_EQ(ValidateGradientSourceSettings(gradient).Succeeded(), ok) << size;
        NoiseSourceSettings noise;
        noise.width = static_cast<std::int32_t>(size);
        EXPECT_EQ(ValidateNoiseSourceSettings(noise).Succeeded(), ok) << size;
        DrawSourceSettings draw;
        draw.height = static_cast<std::int32_t>(size);
        EXPECT_EQ(ValidateDrawSourceSettings(draw).Succeeded(), ok) << size;
        TextGdiSourceSettings text;
        text.width = size;
        EXPECT_EQ(ValidateTextGdiSourceSettings(text).Succeeded(), ok) << size;
        DynamicTextSourceSettings dynamicText;
        dynamicText.box.height = size;
        EXPECT_EQ(ValidateDynamicTextSourceSettings(dynamicText).Succeeded(), ok) << size;
        DynamicMediaImageSettings dynamicImage;
        dynamicImage.box.width = size;
        EXPECT_EQ(ValidateDynamicMediaImageSettings(dynamicImage).Succeeded(), ok) << size;
    }
    SolidSourceSettings negative;
    // Possible only because the field is signed. The key is the same one that reports a width of
    // 0.
    negative.width = -5;
    EXPECT_EQ(ValidateSolidSourceSettings(negative).messageKey, L"native.6e9a1f50c0e30b1c");
}

TEST(BasicSourceValidationTest, Text)
{
    using S = TextGdiSourceSettings;
    // Limits are inclusive, so 500 passes and 500.5 fails. Negative zero compares equal to 0 and
    // counts as inside the opacity range. The three opacity fields share a key, so only the case
    // name tells them apart.
    RunCases<S>(ValidateTextGdiSourceSettings,
                {
                    {"font 500", [](S& s) { s.fontSize = 500; }, nullptr},
                    {"font 500.5", [](S& s) { s.fontSize = 500.5; }, L"native.3e1e2ec074f7febe"},
                    {"opacity -0", [](S& s) { s.opacity = -0.0; }, nullptr},
                    {"opacity -0.1", [](S& s) { s.backgroundOpacity = -0.1; }, L"native.74116d35dcacee7d"},
                    {"outline opacity", [](S& s) { s.outlineOpacity = 100.5; }, L"native.74116d35dcacee7d"},
                    {"direction NaN", [](S& s) { s.gradientDirection = kNaN; }, L"native.27b43f75fe27d313"},
                    {"transform", [](S& s) { s.textTransformRecognized = false; }, L"native.0b8a9b1a5e876328"},
                    {"type", [](S& s) { s.textTypeRecognized = false; }, L"native.b18f3775a21b2f4b"},
                    {"alignment", [](S& s) { s.verticalAlignmentRecognized = false; }, L"native.71dab18b425922d9"},
                    {"outline 0", [](S& s) { s.outlineSize = 0; }, L"native.f6c2c1d0eef6de4d"},
                    {"chatlog 1001", [](S& s) { s.chatlogLines = 1001; }, L"native.cc76eefe8898e837"},
                    {"timer", [](S& s) { s.timerDurationSeconds = 86400.5; }, L"native.6b58dfaf9c840bc4"},
                    {"custom", [](S& s) { s.customHeight = 0.5; }, L"native.bc73c645a8d44f2a"},
                    {"file text", [](S& s) { s.readFromFile = true; }, L"native.90861be8a230ca4a"},
                    {"file countdown",
                     [](S& s) {
                         // Reading from a file is refused for the default text type in the case
                         // before, yet passes with a countdown: the rule joins both fields.
                         s.readFromFile = true;
                         s.textType = Core::Text::RenderTextMode::Countdown;
                     },
                     nullptr},
                    {"font before opacity",
                     [](S& s) {
                         // Both values are out of range, and the returned key belongs to the font
                         // size, so that check runs before opacity.
                         s.fontSize = 0;
                         s.opacity = -1;
                     },
                     L"native.3e1e2ec074f7febe"},
                });
}

TEST(BasicSourceValidationTest, DynamicBoxes)
{
    using T = DynamicTextSourceSettings;
    RunCases<T>(ValidateDynamicTextSourceSettings,
                {
                    {"text first",
                     [](T& s) {
                         // The font size key is returned although the group is empty as well: the
                         // text part is validated before the box.
                         s.text.fontSize = 0;
                         s.box.group.clear();
                     },
                     L"native.3e1e2ec074f7febe"},
                    {"group", [](T& s) { s.box.group.clear(); }, L"native.9f129ede11728f49"},
                    {"fixed", [](T& s) { s.box.fixedPointRecognized = false; }, L"native.d0148d596e12d28b"},
                    {"stretch", [](T& s) { s.box.stretchRecognized = false; }, L"native.687489527b1bdadc"},
                    {"aspect", [](T& s) { s.box.aspectRatioRecognized = false; }, L"native.932b8ebe26048189"},
                    {"box NaN", [](T& s) { s.box.width = kNaN; }, L"native.cbf8369e1c37f53d"},
                });
    using I = DynamicMediaImageSettings;
    // The box rules match those of dynamic text, but each has its own key here, so the two
    // sources' errors stay distinguishable. An empty transition and an unselected one share a key.
    RunCases<I>(ValidateDynamicMediaImageSettings,
                {
                    {"group", [](I& s) { s.box.group.clear(); }, L"native.31c8f362a2e48881"},
                    {"fixed", [](I& s) { s.box.fixedPointRecognized = false; }, L"native.ada227ae325d1ed2"},
                    {"stretch", [](I& s) { s.box.stretchRecognized = false; }, L"native.7b0b20d590e8db3e"},
                    {"aspect", [](I& s) { s.box.aspectRatioRecognized = false; }, L"native.2d542df7b44e5cd0"},
                    {"box", [](I& s) { s.box.height = 8192.5; }, L"native.41e66dccff4dfc9e"},
                    {"transition", [](I& s) { s.contentTransition.clear(); }, L"native.7c481471a6d1b2dc"},
                    {"not selected", [](I& s) { s.contentTransitionSelected = false; }, L"native.7c481471a6d1b2dc"},
                });
    DynamicMediaImageSettings missing;
    missing.image.filePath = L"/nonexistent/orvex/image.png";
    // The second fault is there to prove the order: with an empty group alone, the result would be
    // InvalidArgument.
    missing.box.group.clear();
    const MediaResult result = ValidateDynamicMediaImageSettings(missing);
    EXPECT_EQ(result.code, MediaErrorCode::NotFound); // the image check runs first
    EXPECT_EQ(result.messageKey, L"native.6c8f4901f85317ec");
}

TEST(BasicSourceValidationTest, Gradient)
{
    using G = GradientSourceSettings;
    const auto stops = [](std::size_t count) {
        std::vector<GradientSourceStop> list(count);
        for (std::size_t i = 0; i < count; ++i)
        {
            // Offsets must lie strictly between the gradient's start and end. A stop left at 0
            // would fail by itself, so 0.5 keeps the count as the only thing under test.
            list[i].offset = 0.5;
        }
        return list;
    };
    // The lambdas capture the stops helper by reference, which holds because RunCases calls them
    // before it returns.
    RunCases<G>(ValidateGradientSourceSettings,
                {
                    {"kind", [](G& s) { s.kindRecognized = false; }, L"native.aa3fe4d68f1318e0"},
                    {"stops", [](G& s) { s.stopsWellFormed = false; }, L"native.ab20c73eb8fcd9bf"},
                    {"opacity", [](G& s) { s.opacity = 101; }, L"native.c82889fea64cafaa"},
                    {"angle", [](G& s) { s.angleDegrees = INFINITY; }, L"native.e14a3c6bf4f93da3"},
                    {"offsets close",
                     [](G& s) {
                         // The end lies after the start, but only by 0.0000005. The rule wants a
                         // real gap, not just the right order.
                         s.startOffset = 0.5;
                         s.endOffset = 0.5000005;
                     },
                     L"native.9ef3ba75edcda06a"},
                    {"centre", [](G& s) { s.centerY = -1; }, L"native.94a3bb643c5d72a3"},
                    {"radius", [](G& s) { s.radiusX = 0.5; }, L"native.13046618dea2372d"},
                    {"smoothness", [](G& s) { s.smoothness = kNaN; }, L"native.d801cdc564fc9c29"},
                    {"16 stops", [&](G& s) { s.stops = stops(16); }, nullptr},
                    {"17 stops", [&](G& s) { s.stops = stops(17); }, L"native.61393218bc4d25aa"},
                    {"stop at start",
                     [&](G& s) {
                         // The first stop stays valid at 0.5, so this also shows that checking
                         // does not end with the first one.
                         s.stops = stops(2);
                         s.stops[1].offset = 0.0;
                     },
                     L"native.9d7d727b7a877856"},
                    {"stop at end",
                     [&](G& s) {
                         s.stops = stops(1);
                         // A stop exactly on the end offset is refused, just like one on the
                         // start.
                         s.stops[0].offset = 1.0;
                     },
                     L"native.9d7d727b7a877856"},
                });
}

TEST(BasicSourceValidationTest, NoiseDrawAndSceneZoom)
{
    using N = NoiseSourceSettings;
    // The numeric limits in this table share one key, while an unrecognized name has its own. The
    // key therefore shows that some number is out of range, but not which.
    RunCases<N>(ValidateNoiseSourceSettings,
                {
                    {"combination 0", [](N& s) { s.layerCombination = 0; }, L"native.ee136edf7b39d62a"},
                    {"channels flag", [](N& s) { s.channelsRecognized = false; }, L"native.de78aec8ed703051"},
                    {"speed 9001", [](N& s) { s.speed = 9001; }, nullptr},
                    {"speed 9001.5", [](N& s) { s.speed = 9001.5; }, L"native.ee136edf7b39d62a"},
                    {"layers 10", [](N& s) { s.layers = 10; }, L"native.ee136edf7b39d62a"},
                    {"preset -1", [](N& s) { s.preset = -1; }, L"native.ee136edf7b39d62a"},
                    {"pixel height", [](N& s) { s.pixelHeight = 1081; }, L"native.ee136edf7b39d62a"},
                    {"warp", [](N& s) { s.domainWarpIterations = 7; }, L"native.ee136edf7b39d62a"},
                });
    using D = DrawSourceSettings;
    // Tool alpha may be negative: -100 is accepted, so it must not be treated as a plain 0 to 100
    // percentage.
    RunCases<D>(ValidateDrawSourceSettings,
                {
                    {"alpha -100", [](D& s) { s.toolAlpha = -100; }, nullptr},
                    {"undo 0", [](D& s) { s.maximumUndoSteps = 0; }, L"native.fbed99361df2caf6"},
                    {"tool 12", [](D& s) { s.tool = 12; }, L"native.fbed99361df2caf6"},
                    {"tool flag", [](D& s) { s.toolRecognized = false; }, L"native.24e27bf691b6b373"},
                    {"hide seconds", [](D& s) { s.cursorHideSeconds = 100.5; }, L"native.fbed99361df2caf6"},
                });
    using Z = SceneZoomSourceSettings;
    RunCases<Z>(ValidateSceneZoomSourceSettings,
                {
                    {"anchor", [](Z& s) { s.anchorRecognized = false; }, L"native.ab3df5f76f185047"},
                    {"marker 6/3",
                     [](Z& s) {
                         // At size 6 a thickness of 3, half the size, is refused, while 2 in the
                         // next case passes.
                         s.markerSize = 6;
                         s.markerThickness = 3;
                     },
                     L"native.d43db29aa85a93a3"},
                    {"marker 6/2",
                     [](Z& s) {
                         s.markerSize = 6;
                         s.markerThickness = 2;
                     },
                     nullptr},
                    {"wheel 19/19",
                     [](Z& s) {
                         // Equal limits are refused and 19 to 19.5 passes, so the maximum has to
                         // lie above the minimum.
                         s.wheelZoomMinimum = 19;
                         s.wheelZoomMaximum = 19;
                     },
                     L"native.d43db29aa85a93a3"},
                    {"wheel 19/19.5",
                     [](Z& s) {
                         s.wheelZoomMinimum = 19;
                         s.wheelZoomMaximum = 19.5;
                     },
                     nullptr},
                    {"animation", [](Z& s) { s.animationOutMilliseconds = 5001; }, L"native.d43db29aa85a93a3"},
                    {"idle", [](Z& s) { s.mouseIdleTimeoutMilliseconds = -1; }, L"native.d43db29aa85a93a3"},
                    {"follow", [](Z& s) { s.followSpeed = 0.05; }, L"native.d43db29aa85a93a3"},
                    {"zoom", [](Z& s) { s.zoomFactor = 8.5; }, L"native.d43db29aa85a93a3"},
                });
}

TEST(BasicSourceValidationTest, ImageFileChecks)
{
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvex-image-check-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // One letter is no PNG, yet the check passes: it looks at whether the file is there, not at
    // what it contains.
    std::ofstream(folder / "a.png") << "x";
    // The target is never created. The link itself exists, but the check follows it and must
    // report the file as missing.
    std::filesystem::create_symlink(folder / "gone.png", folder / "dangling.png");

    const auto check = [](const std::filesystem::path& path) {
        ImageSourceSettings settings;
        settings.filePath = path.wstring();
        return ValidateImageSourceSettings(settings);
    };
    EXPECT_EQ(ValidateImageSourceSettings({}).messageKey, L"native.994827e697f1ebdb");
    EXPECT_TRUE(check(folder / "a.png").Succeeded());
    // The path exists but is a folder, so the answer is InvalidArgument and not NotFound.
    const MediaResult directory = check(folder);
    EXPECT_EQ(directory.code, MediaErrorCode::InvalidArgument);
    EXPECT_EQ(directory.message, L"Image source path is not a file.");
    for (const auto& missing : {folder / "none.png", folder / "dangling.png"})
    {
        const MediaResult result = check(missing);
        EXPECT_EQ(result.code, MediaErrorCode::NotFound);
        EXPECT_EQ(result.message, L"Image source file was not found.");
    }
    // The test uses EXPECT throughout, which does not return early, so a failed check still
    // reaches this cleanup.
    std::filesystem::remove_all(folder);
}

} // namespace
