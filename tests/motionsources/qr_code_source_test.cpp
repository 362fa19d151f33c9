// The QR Code source: its settings vocabulary and checks, the artwork, the frame's
// geometry, and the running source over a real graphics session, read back and
// decoded with zbar.
#include "foundation/image/PngWriter.h"
#include "platform-linux/gpu/GpuLayer.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/motionsources/QrCodeSourceProvider.h"
#include "tests/motionsources/support/MotionSourceGpuFixture.h"
#include "tests/support/QrCodeReader.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace Orvex::Tests::MotionSources
{
namespace
{

namespace M = Native::Motion;
namespace S = Native::Motion::Sources;
namespace P = Native::Runtime::Providers;

// Fills colorValue rather than intValue. The colour keys below are also given through Int, so the
// two helpers together exercise both kinds the parser accepts for a colour.
SourceProviderSetting Color(std::wstring key, std::uint32_t value)
{
    SourceProviderSetting s;
    s.key = std::move(key);
    s.kind = SourceProviderSettingKind::Color;
    s.colorValue = value;
    return s;
}

// Goes through Text so the value lands in the same field as a text setting, then changes the kind.
// Text and path settings therefore differ here in nothing but their kind.
SourceProviderSetting PathSetting(std::wstring key, std::wstring value)
{
    SourceProviderSetting s = Text(std::move(key), std::move(value));
    s.kind = SourceProviderSettingKind::Path;
    return s;
}

// Runs the parser and keeps just the message key, which is empty when the settings are accepted.
// The parsed record is dropped, so tests that look at stored values call the parser themselves.
std::wstring ParseError(const SourceProviderSettings& settings)
{
    S::QrCodeSettings parsed;
    return S::ParseQrCodeSettings(settings, parsed).messageKey;
}

// Writes a PNG with every byte of every pixel set to 0x80 and returns its path. The file name is
// fixed, so a second call in the same folder targets the same file. The check is an EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value.
std::filesystem::path WriteLogo(const std::filesystem::path& folder, unsigned width, unsigned height)
{
    // Widening the width to size_t first keeps the whole product out of 32-bit arithmetic. A 40 by
    // 20 logo takes 40 * 20 * 4 = 3200 bytes, in rows of 160.
    std::vector<std::byte> pixels(std::size_t{width} * height * 4, std::byte{0x80});
    const std::filesystem::path path = folder / "logo.png";
    EXPECT_TRUE(Native::Core::Image::WriteBgra8Atomically(path, pixels, width, height, width * 4).succeeded);
    return path;
}

// Returns the first element with this id, or null when there is none. The pointer refers into the
// snapshot, so the snapshot must outlive it. Tests that dereference the result at once rely on the
// element being present.
const M::MotionDesignerRenderElement* Find(const M::MotionDesignerRenderSnapshot& frame, std::wstring_view id)
{
    for (const auto& element : frame.Elements)
        if (element.Id == id)
            return &element;
    return nullptr;
}

// Keeps the order of the elements, so comparing the result with a list checks the sequence of the
// elements as well as which ones exist.
std::vector<std::wstring> Ids(const M::MotionDesignerRenderSnapshot& frame)
{
    std::vector<std::wstring> ids;
    for (const auto& element : frame.Elements)
        ids.push_back(element.Id);
    return ids;
}

// Takes a settings list through the three steps in their required order: parse, prepare the
// artwork, build the frame. A refused step is reported but does not stop the helper, so a failure
// here can be followed by further failures in the caller. The artwork is moved into the frame and
// cannot be used afterwards.
M::MotionDesignerRenderSnapshot Frame(const SourceProviderSettings& list, bool preview = false)
{
    S::QrCodeSettings settings;
    EXPECT_TRUE(S::ParseQrCodeSettings(list, settings).Succeeded());
    S::QrCodeArtwork artwork;
    EXPECT_TRUE(S::PrepareQrCodeArtwork(settings, artwork).Succeeded());
    return S::BuildQrCodeFrame(settings, std::move(artwork), preview);
}

TEST(QrCodeSourceSettings, AnEmptyListKeepsTheInitialValues)
{
    S::QrCodeSettings parsed;
    ASSERT_TRUE(S::ParseQrCodeSettings({}, parsed).Succeeded());
    EXPECT_EQ(parsed, S::QrCodeSettings{});
    // The published defaults parse to the same record.
    ASSERT_TRUE(S::ParseQrCodeSettings(S::QrCodePublishedSettings(), parsed).Succeeded());
    EXPECT_EQ(parsed, S::QrCodeSettings{});
    // The count leaves out outerPadding, which the parser also accepts. The catalogue test below
    // checks that it is absent from the same number of defaults.
    EXPECT_EQ(S::QrCodePublishedSettings().size(), 24U);
}

TEST(QrCodeSourceSettings, EachValueIsCheckedAgainstItsRule)
{
    // One setting and the message key it must produce. Each row is parsed alone, so an error can
    // come from no other setting.
    struct Case
    {
        SourceProviderSetting setting;
        std::wstring error; // empty: accepted
    };
    // The appearance settings share this one key, while the text, the two main colours,
    // transparency, the logo path and the correction level each have their own.
    const std::wstring style = L"source.qr.error.style";
    // Numeric rules are probed on both sides of their limits: a quiet zone of 3 or 13 is refused
    // while 4 and 12 pass. Colours are read as 0xRRGGBBAA, so 0x11223300 has an alpha of zero,
    // which the foreground and finder colours refuse and the background accepts. Enumerated names
    // must match exactly, including case and trailing spaces. The text with an embedded null is
    // built with an explicit length of 3, since it would otherwise end after the first letter.
    const std::vector<Case> cases{
        {Text(L"text", std::wstring(2953, L'a')), L""},
        {Text(L"text", std::wstring(2954, L'a')), L"source.qr.error.content"},
        {Text(L"text", std::wstring(L"a\0b", 3)), L"source.qr.error.content"},
        {Int(L"text", 1), L"source.qr.error.content"},
        {Int(L"foregroundColor", 0x11223300), L"source.qr.error.foreground"},
        {Color(L"foregroundColor", 0x11223300), L"source.qr.error.foreground"},
        {Int(L"foregroundColor", 0x112233FF), L""},
        {Int(L"backgroundColor", 0x11223300), L""},
        {Int(L"backgroundColor", -1), L"source.qr.error.background"},
        {Int(L"backgroundColor", 4294967296), L"source.qr.error.background"},
        {Int(L"backgroundColor", 4294967295), L""},
        {Color(L"backgroundColor", 0xABCDEF12), L""},
        {Int(L"transparentBackground", 1), L"source.qr.error.transparency"},
        {Flag(L"transparentBackground", true), L""},
        {Int(L"logoPath", 1), L"source.qr.error.logoPath"},
        {PathSetting(L"logoPath", L"relative.png"), L""},
        {Text(L"errorCorrectionLevel", L"Q"), L""},
        {Text(L"errorCorrectionLevel", L"q"), L"source.qr.error.correction"},
        {Text(L"errorCorrectionLevel", L"High"), L"source.qr.error.correction"},
        {Text(L"errorCorrectionLevel", L"H "), L"source.qr.error.correction"},
        {Text(L"moduleShape", L"square"), style},
        {Text(L"moduleShape", L"Vertical"), L""},
        {Text(L"finderRingShape", L"Leaf"), L""},
        {Text(L"finderRingShape", L"Star"), style},
        {Text(L"finderCenterShape", L"Star"), L""},
        {Int(L"customFinderColors", 0), style},
        {Int(L"finderRingColor", 0x000000FF), L""},
        {Int(L"finderRingColor", 0x00000000), style},
        {Int(L"finderCenterColor", 0x00000000), style},
        {Int(L"quietZoneModules", 3), style},
        {Int(L"quietZoneModules", 4), L""},
        {Int(L"quietZoneModules", 12), L""},
        {Int(L"quietZoneModules", 13), style},
        {Real(L"quietZoneModules", 5.0), style},
        {Int(L"outerPadding", 0), L""},
        {Int(L"outerPadding", 96), L""},
        {Int(L"outerPadding", 97), style},
        {Text(L"frameStyle", L"Outline"), L""},
        {Text(L"frameStyle", L"outline"), style},
        {Int(L"frameThickness", 1), style},
        {Int(L"frameThickness", 2), L""},
        {Int(L"frameThickness", 12), L""},
        {Int(L"frameThickness", 13), style},
        {Int(L"logoSizePercent", 24), style},
        {Int(L"logoSizePercent", 25), L""},
        {Int(L"logoSizePercent", 101), style},
        {Text(L"logoShape", L"Circle"), L""},
        {Text(L"logoShape", L"Diamond"), style},
        {Int(L"logoBorderThickness", 8), L""},
        {Int(L"logoBorderThickness", 9), style},
        {Int(L"logoBackgroundColor", -1), style},
        {Int(L"logoBorderColor", 0), L""},
        {Flag(L"logoCustomForeground", true), L""},
        {Int(L"logoForegroundColor", 4294967296), style},
        {Int(L"unknownKey", -5), L""},
    };
    // Several rows share a key, so the message also prints the integer value to tell them apart.
    // For text, path and Color rows that number says nothing, because their value is in another
    // field.
    for (const Case& test : cases)
        EXPECT_EQ(ParseError({test.setting}), test.error) << Narrow(test.setting.key) << " " << test.setting.intValue;
}

TEST(QrCodeSourceSettings, TheLaterDuplicateWinsAndFieldsAreStored)
{
    S::QrCodeSettings parsed;
    // The two text entries disagree, so the stored value shows which one was kept. The other
    // entries check that names and numbers reach their typed fields.
    ASSERT_TRUE(S::ParseQrCodeSettings({Text(L"text", L"first"), Text(L"text", L"second"), Int(L"outerPadding", 0),
                                        Text(L"errorCorrectionLevel", L"Q"), Text(L"frameStyle", L"Rounded"),
                                        Color(L"foregroundColor", 0x102030FF)},
                                       parsed)
                    .Succeeded());
    EXPECT_EQ(parsed.text, L"second");
    // The presence check must stop the test, because reading an empty optional on the next line is
    // undefined behaviour.
    ASSERT_TRUE(parsed.outerPadding.has_value());
    EXPECT_EQ(*parsed.outerPadding, 0U);
    EXPECT_EQ(parsed.errorCorrectionLevel, M::MotionQrErrorCorrectionLevel::Quartile);
    EXPECT_EQ(parsed.frameStyle, S::QrFrameStyle::Rounded);
    EXPECT_EQ(parsed.foregroundColor, 0x102030FFU);
    // An absent padding differs from a padding of 0.
    S::QrCodeSettings absent = parsed;
    // Starting from a copy makes the padding the sole difference, so the inequality proves that
    // the record's comparison takes its presence into account.
    absent.outerPadding.reset();
    EXPECT_FALSE(absent == parsed);
}

TEST(QrCodeSourceSettings, TheLogoMustBeALocalAbsoluteImage)
{
    TemporaryFolder folder;
    const std::filesystem::path logo = WriteLogo(folder.Path(), 40, 20);
    // The name ends in .png but the content is plain text, so a check of the extension alone would
    // wrongly accept it.
    const std::filesystem::path notImage = folder.Path() / "notes.png";
    std::ofstream(notImage) << "not a picture";
    // The refused paths cover a relative name, network shares in both slash styles, a file URL, a
    // file that is not an image and a file that does not exist. Only the first entry names a real
    // image by its absolute path.
    const std::vector<std::pair<std::wstring, bool>> cases{
        {logo.wstring(), true},
        {L"logo.png", false},
        {L"//server/share/logo.png", false},
        {L"\\\\server\\share\\logo.png", false},
        {L"file:///tmp/logo.png", false},
        {notImage.wstring(), false},
        {(folder.Path() / "missing.png").wstring(), false},
    };
    for (const auto& [path, accepted] : cases)
    {
        // Settings and artwork are created anew for each path, so a probe result from an accepted
        // logo cannot carry over to the next case.
        S::QrCodeSettings settings;
        settings.logoPath = path;
        // Too long to encode at High: the logo is still what is reported.
        settings.text = std::wstring(2953, L'x');
        S::QrCodeArtwork artwork;
        const P::SourceProviderResult result = S::PrepareQrCodeArtwork(settings, artwork);
        // Both outcomes are failures, and the key tells how far the preparation got. A payload
        // error means the logo passed its check and the text was then refused; a logo error means
        // the logo was refused first.
        EXPECT_EQ(result.messageKey, accepted ? L"source.qr.error.payload" : L"source.qr.error.logo") << Narrow(path);
        if (accepted)
        {
            // The probed size is available even though the call as a whole failed on the text.
            EXPECT_EQ(artwork.logoProbe.width, 40U);
            EXPECT_EQ(artwork.logoProbe.height, 20U);
        }
    }
}

TEST(QrCodeSourceSettings, AnEmptyTextHasNoModulesAndLongTextDependsOnTheLevel)
{
    S::QrCodeSettings settings;
    S::QrCodeArtwork artwork;
    // An empty text is not an error. Preparation succeeds and leaves a matrix of size 0, so users
    // of the artwork must cope with having no modules.
    ASSERT_TRUE(S::PrepareQrCodeArtwork(settings, artwork).Succeeded());
    EXPECT_EQ(artwork.matrix.Size, 0U);
    settings.text = std::wstring(2953, L'x');
    settings.errorCorrectionLevel = M::MotionQrErrorCorrectionLevel::Low;
    ASSERT_TRUE(S::PrepareQrCodeArtwork(settings, artwork).Succeeded());
    // 177 modules is the side of version 40, the largest QR symbol: 17 + 4 * 40. At the Low level
    // it holds 2953 bytes, which is also the longest text the parser accepts.
    EXPECT_EQ(artwork.matrix.Size, 177U);
    settings.errorCorrectionLevel = M::MotionQrErrorCorrectionLevel::High;
    // The same text now fails because a higher correction level leaves less room for data. Passing
    // the parser's length check therefore does not guarantee that a text can be encoded.
    S::QrCodeArtwork refused;
    const P::SourceProviderResult result = S::PrepareQrCodeArtwork(settings, refused);
    EXPECT_EQ(result.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(result.messageKey, L"source.qr.error.payload");
}

TEST(QrCodeSourceFrame, DefaultSettingsGiveWholePixelModulesCentredOnWhite)
{
    const M::MotionDesignerRenderSnapshot frame = Frame({Text(L"text", L"A")});
    EXPECT_EQ(frame.CanvasWidth, 512U);
    EXPECT_EQ(frame.CanvasHeight, 512U);
    EXPECT_EQ(Ids(frame), (std::vector<std::wstring>{L"background", L"code"}));
    const auto& background = *Find(frame, L"background");
    EXPECT_EQ(background.FillColor, (M::MotionDesignerRenderColor{1, 1, 1, 1}));
    const auto& code = *Find(frame, L"code");
    EXPECT_EQ(code.Kind, M::MotionDesignerRenderElementKindQrCode);
    // One letter fits version 1, which has 21 modules a side, so the module list holds 21 * 21 =
    // 441 entries. The list excludes the quiet zone, which is given separately as a width in
    // modules.
    EXPECT_EQ(code.QrModuleCount, 21U);
    EXPECT_EQ(code.QrModules.size(), 441U);
    // With 21 + 2 * 4 = 29 modules across, 512 / 29 = 17.6 is rounded down to 17 px, giving a side
    // of 493. The remaining 19 px would put the code at 9.5, and the position is rounded down to 9
    // so that module edges stay on whole pixels.
    EXPECT_EQ(code.X, 9.0);
    EXPECT_EQ(code.Y, 9.0);
    EXPECT_EQ(code.Width, 493.0); // 29 modules of 17 px
    EXPECT_EQ(code.QrQuietZoneModules, 4.0);
    EXPECT_EQ(code.FillColor, (M::MotionDesignerRenderColor{0, 0, 0, 1}));
    EXPECT_FALSE(code.QrCustomStyle);
    EXPECT_TRUE(code.QrFunctionModules.empty());
}

TEST(QrCodeSourceFrame, FramesSetTheMargin)
{
    struct Case
    {
        std::string name;
        SourceProviderSettings settings;
        // A negative value means that no frame element is expected; otherwise it is the frame's
        // distance from the canvas edge.
        double frameInset;
        double moduleSize; // the code's side / (N + 2q)
        bool wholePixels;
    };
    // Without an outerPadding entry the module size is rounded down to whole pixels: (512 - 32) /
    // 29 = 16.55 becomes 16. Any given padding, even 0, keeps the exact fraction: the outline
    // leaves 502 / 29 = 17.31. The rounded frame needs more room at its corners: 0.2929 is 1 -
    // 1/√2, the share of a radius by which a square's corner must move in to meet the arc. With an
    // inner radius of 28 - 4 = 24 that is 7.03 px on top of 5.
    const std::vector<Case> cases{
        {"outline, no padding", {Text(L"frameStyle", L"Outline")}, 3, std::floor((512 - 32) / 29.0), true},
        {"outline, padding 0", {Text(L"frameStyle", L"Outline"), Int(L"outerPadding", 0)}, 3, (512 - 10) / 29.0, false},
        {"rounded, padding 0",
         {Text(L"frameStyle", L"Rounded"), Int(L"outerPadding", 0)},
         1,
         (512 - 2 * (5 + 24 * 0.2928932188134524)) / 29.0,
         false},
        {"no frame, padding 10", {Int(L"outerPadding", 10)}, -1, (512 - 20) / 29.0, false},
    };
    for (const Case& test : cases)
    {
        SourceProviderSettings settings = test.settings;
        settings.push_back(Text(L"text", L"A"));
        const M::MotionDesignerRenderSnapshot frame = Frame(settings);
        const auto* border = Find(frame, L"frame");
        if (test.frameInset >= 0)
        {
            // A missing frame has to stop the test here, since the following lines dereference the
            // pointer.
            ASSERT_NE(border, nullptr) << test.name;
            EXPECT_EQ(border->X, test.frameInset) << test.name;
            EXPECT_EQ(border->Width, 512 - 2 * test.frameInset) << test.name;
            EXPECT_EQ(border->StrokeThickness, 4.0) << test.name;
        }
        else
            EXPECT_EQ(border, nullptr) << test.name;
        const auto& code = *Find(frame, L"code");
        EXPECT_NEAR(code.Width / 29.0, test.moduleSize, 1e-9) << test.name;
        // Exactly centred positions are needed only for fractional modules. With whole pixels the
        // position may be rounded down by up to half a pixel, as in 9.5 to 9, and the check below
        // then requires it to be an integer.
        EXPECT_NEAR(code.X, (512 - code.Width) / 2, test.wholePixels ? 0.5 : 1e-9) << test.name;
        if (test.wholePixels)
        {
            EXPECT_EQ(code.X, std::floor(code.X)) << test.name;
        }
    }
    // With whole pixels the margin of 16 leaves 480 / 29 = 16 px modules.
    const auto outlined = Frame({Text(L"frameStyle", L"Outline"), Text(L"text", L"A")});
    const auto& outline = *Find(outlined, L"code");
    EXPECT_EQ(outline.Width, 464.0);
    // The position follows from the side: (512 - 464) / 2 = 24, with no rounding needed.
    EXPECT_EQ(outline.X, 24.0);
    // Version 3 (N = 29, 37 modules with the quiet zone): the margin of 16 leaves
    // 480 / 37 = 12 px modules, where one pixel less of margin would allow 13.
    const auto longer = Frame({Text(L"frameStyle", L"Outline"), Text(L"text", std::wstring(20, L'A'))});
    const auto& version3 = *Find(longer, L"code");
    // The expected sizes hold for 29 modules alone, so a different symbol version stops the test
    // instead of giving misleading size failures.
    ASSERT_EQ(version3.QrModuleCount, 29U);
    // 37 modules of 12 px make 444, and (512 - 444) / 2 = 34. One pixel less of margin on each
    // side would leave 482 / 37 = 13.03 and jump to 13 px modules, which is why this length
    // exposes a margin that is off by one.
    EXPECT_EQ(version3.Width, 444.0);
    EXPECT_EQ(version3.X, 34.0);
}

TEST(QrCodeSourceFrame, ATransparentRoundedFrameShowsABackingOnlyInPreviews)
{
    const SourceProviderSettings settings{Text(L"frameStyle", L"Rounded"), Flag(L"transparentBackground", true),
                                          Text(L"text", L"A")};
    const M::MotionDesignerRenderSnapshot program = Frame(settings, false);
    // A transparent background has no element of its own, and nothing takes its place when the
    // frame is built for the program output.
    EXPECT_EQ(Ids(program), (std::vector<std::wstring>{L"frame", L"code"}));
    const auto& border = *Find(program, L"frame");
    EXPECT_EQ(border.FillColor, M::MotionDesignerRenderColor{});
    EXPECT_EQ(border.CornerRadiusTopLeft, 28.0);
    EXPECT_EQ(border.CornerRadiusBottomRight, 28.0);
    // An inside stroke stays within the element's bounds, so the frame's 4 px line reaches inwards
    // from its edge and the radius of 28 belongs to the outer edge.
    EXPECT_EQ(border.StrokeDirection, L"Inside");

    const M::MotionDesignerRenderSnapshot preview = Frame(settings, true);
    EXPECT_EQ(Ids(preview), (std::vector<std::wstring>{L"preview-backing", L"frame", L"code"}));
    const auto& backing = *Find(preview, L"preview-backing");
    // The backing has the bounds and corner radius of the rounded frame: inset 1 on each side
    // gives 512 - 2 = 510. It therefore does not show outside the frame's corners.
    EXPECT_EQ(backing.X, 1.0);
    EXPECT_EQ(backing.Width, 510.0);
    EXPECT_EQ(backing.CornerRadiusTopRight, 28.0);
    EXPECT_DOUBLE_EQ(backing.FillColor.Red, 0.92); // dark code: light backing

    SourceProviderSettings light = settings;
    light.push_back(Int(L"foregroundColor", 0xF0F0F0FF));
    // The backing turns dark for a light code so that the two stay distinguishable. The temporary
    // frame lives until the end of the full expression, which is long enough for the pointer from
    // Find.
    EXPECT_DOUBLE_EQ(Find(Frame(light, true), L"preview-backing")->FillColor.Red, 0.14);
    // A half transparent background also needs the backing; an opaque one does not.
    EXPECT_NE(Find(Frame({Int(L"backgroundColor", 0xFFFFFF80)}, true), L"preview-backing"), nullptr);
    EXPECT_EQ(Find(Frame({}, true), L"preview-backing"), nullptr);
}

TEST(QrCodeSourceFrame, TheLogoCoversTheLevelsShareOfTheModules)
{
    TemporaryFolder folder;
    const std::wstring logo = WriteLogo(folder.Path(), 40, 20).wstring();
    // 30 letters at Low need version 2: N = 25, floor(0.08 × 25) = 2 modules.
    const std::wstring text(30, L'A');
    // The background is given an alpha of 0x80 here so that the backdrop check below can show the
    // alpha being replaced while the colour is kept.
    const M::MotionDesignerRenderSnapshot square =
        Frame({Text(L"text", text), Text(L"errorCorrectionLevel", L"L"), Text(L"logoPath", logo),
               Int(L"logoBorderThickness", 8), Int(L"backgroundColor", 0x20406080)});
    const auto& code = *Find(square, L"code");
    ASSERT_EQ(code.QrModuleCount, 25U);
    // The divisor is 25 modules plus a quiet zone of 4 on both sides. At 512 / 33, rounded down, a
    // module is 15 px, so the two-module logo area is 30 px wide.
    const double module = code.Width / 33.0;
    const auto& backdrop = *Find(square, L"logo-backdrop");
    const double side = 2 * module;
    EXPECT_DOUBLE_EQ(backdrop.Width, side);
    EXPECT_DOUBLE_EQ(backdrop.X, (code.Width - side) / 2 + code.X);
    // The requested border of 8 is capped at 16 percent of the logo area: 0.16 * 30 = 4.8, so the
    // cap applies here.
    EXPECT_DOUBLE_EQ(backdrop.StrokeThickness, std::min(0.16 * side, 8.0));
    EXPECT_DOUBLE_EQ(backdrop.FillColor.Alpha, 1.0); // the background's colour, made opaque
    EXPECT_DOUBLE_EQ(backdrop.FillColor.Red, 0x20 / 255.0);
    const auto& image = *Find(square, L"logo");
    EXPECT_EQ(image.Kind, M::MotionDesignerRenderElementKindImage);
    EXPECT_EQ(image.ImagePath, logo);
    // The image is inset by the border plus 3 percent, but by no less than 8 percent of the side.
    // Here 0.9 + 4.8 = 5.7 exceeds 2.4, which leaves an image 30 - 11.4 = 18.6 wide and 9.3 high.
    const double padding = std::max(0.03 * side + backdrop.StrokeThickness, 0.08 * side);
    EXPECT_DOUBLE_EQ(image.Width, side - 2 * padding); // 40 × 20 keeps its aspect
    EXPECT_DOUBLE_EQ(image.Height, (side - 2 * padding) / 2);
    // The image is half as high as it is wide, so its centre is compared with the backdrop's
    // centre rather than their top edges.
    EXPECT_DOUBLE_EQ(image.Y + image.Height / 2, backdrop.Y + side / 2);
    EXPECT_FALSE(image.ImageFilterEnabled);

    const M::MotionDesignerRenderSnapshot circle = Frame(
        {Text(L"text", text), Text(L"errorCorrectionLevel", L"L"), Text(L"logoPath", logo),
         Text(L"logoShape", L"Circle"), Flag(L"logoCustomForeground", true), Int(L"logoForegroundColor", 0x11223344)});
    const auto& round = *Find(circle, L"logo");
    EXPECT_EQ(Find(circle, L"logo-backdrop")->Kind, M::MotionDesignerRenderElementKindCircle);
    EXPECT_EQ(round.Kind, M::MotionDesignerRenderElementKindCircle);
    // The same 40 by 20 picture now has equal sides, because a circle is filled by the image
    // instead of being fitted to its aspect ratio.
    EXPECT_EQ(round.Width, round.Height);
    EXPECT_EQ(round.CornerRadiusTopLeft, 0.0);
    EXPECT_EQ(round.ImageFillSizeMode, L"Fill");
    EXPECT_TRUE(round.ImageFilterEnabled);
    // The setting is 0xRRGGBBAA and the filter colour is 0xAARRGGBB. The setting's alpha of 0x44
    // is dropped and replaced by 0xFF, so 0x11223344 becomes 0xFF112233.
    EXPECT_EQ(round.ImageFilterColor, 0xFF112233U);
}

TEST(QrCodeSourceFrame, AnyShapeOrFinderColourMakesTheCodeStyled)
{
    // Builds a one-letter code with the given settings and returns whether it is styled. On the
    // way it checks that the function module list is filled exactly when the style flag is set, so
    // each call below tests both.
    const auto styled = [](SourceProviderSettings settings)
    {
        settings.push_back(Text(L"text", L"A"));
        const M::MotionDesignerRenderSnapshot frame = Frame(settings);
        const auto& code = *Find(frame, L"code");
        EXPECT_EQ(code.QrCustomStyle, !code.QrFunctionModules.empty());
        return code.QrCustomStyle;
    };
    EXPECT_FALSE(styled({}));
    EXPECT_TRUE(styled({Text(L"moduleShape", L"Dots")}));
    EXPECT_TRUE(styled({Text(L"finderRingShape", L"Circle")}));
    EXPECT_TRUE(styled({Text(L"finderCenterShape", L"Star")}));
    // The flag is enough by itself: no finder colour is given, and the code still counts as
    // styled.
    EXPECT_TRUE(styled({Flag(L"customFinderColors", true)}));
}

TEST(QrCodeSourceCatalog, TheEntryPublishesTheKindAndItsSettings)
{
    // The factory needs a renderer reference, but describing and validating must work without a
    // graphics session. This one fails whenever it is asked to draw, so a successful validation
    // cannot depend on a rendered frame.
    struct NoRenderer final : S::IMotionGraphicsGpuFrameRenderer
    {
        P::SourceProviderResult RenderAndSubmitMotionGraphicsFrame(const std::wstring&, const std::wstring&,
                                                                   const std::wstring&, M::MotionDesignerRenderSnapshot,
                                                                   Native::Runtime::Av::IRuntimeVideoSink&,
                                                                   std::uint64_t, std::uint64_t, std::wstring&) override
        {
            return P::MakeProviderResult(ORVEX_RUNTIME_STATUS_FAILED, L"No renderer.");
        }
    } renderer;
    // The renderer is declared before the factory and is therefore destroyed after it, which keeps
    // the reference passed here valid for the factory's lifetime.
    S::QrCodeSourceProviderFactory factory(renderer);
    const P::SourceProviderCatalogEntry entry = factory.DescribeProvider();
    EXPECT_EQ(entry.providerKey, L"QrCode");
    EXPECT_EQ(entry.displayName, L"QR Code");
    EXPECT_EQ(entry.sourceTypeValue, 88U);
    EXPECT_EQ(entry.capabilities, 1U);
    // The size check has to stop the test, because front and back are undefined on an empty list.
    ASSERT_EQ(entry.defaultSettings.size(), 24U);
    EXPECT_EQ(entry.defaultSettings.front().key, L"text");
    EXPECT_EQ(entry.defaultSettings.back().key, L"logoForegroundColor");
    // Publishing any padding, even 0, would replace the whole-pixel layout with the fractional
    // one, since an absent padding has its own meaning.
    for (const auto& setting : entry.defaultSettings)
        EXPECT_NE(setting.key, L"outerPadding");

    P::SourceProviderCreateContext context;
    // The parser accepts this relative path, so the refusal shows that validation goes on to
    // prepare the artwork and does not stop at parsing.
    context.settings = {Text(L"text", L"x"), Text(L"logoPath", L"relative.png")};
    EXPECT_EQ(factory.ValidateSettings(context).messageKey, L"source.qr.error.logo");
    context.settings = {Text(L"text", std::wstring(2953, L'x'))};
    EXPECT_EQ(factory.ValidateSettings(context).messageKey, L"source.qr.error.payload");
    context.settings = {Text(L"text", L"x")};
    EXPECT_TRUE(factory.ValidateSettings(context).Succeeded());
}

class QrCodeSourceLifecycle : public MotionSourceGpuFixture
{
protected:
    // The source id has to match the name given to SinkFor and to the session's frame lookup. The
    // revision of 7 is the starting value that the update test repeats to show that an identical
    // context causes no new frame.
    std::unique_ptr<S::QrCodeSourceProvider> MakeQr(SourceProviderSettings settings, bool preview = false)
    {
        P::SourceProviderCreateContext context;
        context.source.id = L"qr-source";
        context.settings = std::move(settings);
        context.renderContext.gpuDeviceRevision = 7;
        context.renderContext.isPreview = preview;
        return std::make_unique<S::QrCodeSourceProvider>(*renderer_, context);
    }

    // Builds the context passed along with a settings update. The stamp becomes the device
    // revision, and a change in it or in the preview flag is enough to make a visible source draw
    // again.
    static P::SourceProviderRuntimeRenderContext Context(std::uint64_t stamp, bool preview = false)
    {
        P::SourceProviderRuntimeRenderContext context;
        context.gpuDeviceRevision = stamp;
        context.isPreview = preview;
        return context;
    }
};

TEST_F(QrCodeSourceLifecycle, TheSinksPictureDecodesToTheText)
{
    const std::wstring text = L"https://example.invalid/join?room=42";
    // Rounded modules take the styled drawing path, so the decoding below also shows that a styled
    // code remains readable.
    auto source = MakeQr({Text(L"text", text), Text(L"moduleShape", L"Rounded")});
    const auto sink = SinkFor(L"qr-source");
    // The sink must be attached before Show, which draws the first frame at once and fails when
    // there is nowhere to send it.
    source->AttachVideoSink(*sink);
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_EQ(sink->Frames().size(), 1U);
    EXPECT_EQ(source->Health().state, P::SourceProviderHealthState::Visible);

    Native::Graphics::CachedSourceVideoFrame frame;
    ASSERT_TRUE(Eventually([&] { return graphics_.TryReadLatestSourceVideoFrame(L"qr-source", frame); }));
    // The kind is checked before the handle is used, since the lookup below reads that handle as
    // the id of a GPU surface.
    ASSERT_EQ(frame.kind, Native::Graphics::kCachedFrameGpu);
    ASSERT_EQ(frame.format.width, 512U);
    ASSERT_EQ(frame.format.height, 512U);
    const auto surface = Platform::Gpu::Surface::Lookup(static_cast<std::uint32_t>(frame.textureResource.handle));
    ASSERT_NE(surface, nullptr);
    // Rows are addressed through the surface's own stride, which may be larger than the 512 * 4 =
    // 2048 bytes of visible pixels.
    const std::uint64_t rowBytes = surface->Plane(0).bytesPerRow;
    const std::uint8_t* pixels = surface->PlaneData(0);
    ASSERT_NE(pixels, nullptr);
    // The GPU finishes the picture after the submission returns: its publication says when.
    const auto event = Platform::Gpu::SharedEvent::FromHandle(frame.synchronization.waitEvent);
    ASSERT_NE(event, nullptr);
    // The pixels must not be read before this wait succeeds. An earlier read could see an
    // unfinished picture and make the test fail at random.
    ASSERT_TRUE(event->WaitForValue(frame.synchronization.waitValue, 20'000'000'000ULL));
    std::vector<std::uint8_t> grey(512 * 512);
    for (std::size_t y = 0; y < 512; ++y)
        for (std::size_t x = 0; x < 512; ++x)
        {
            const std::uint8_t* at = pixels + y * rowBytes + x * 4;
            // The plain mean of the three colour bytes does not depend on their order. The sum is
            // computed as int, so three bytes of 255 do not overflow before the division.
            grey[y * 512 + x] = static_cast<std::uint8_t>((at[0] + at[1] + at[2]) / 3);
        }
    // The white background at a corner, a dark finder module near the code's corner.
    EXPECT_GT(grey[2 * 512 + 2], 240);
    // The code starts at 9 and its quiet zone takes 4 * 17 = 68 px, so the first module begins at
    // 77. Another 8 px reaches 85, the middle of that 17 px module, away from edges that rounding
    // or smoothing could lighten.
    EXPECT_LT(grey[(9 + 4 * 17 + 8) * 512 + 9 + 4 * 17 + 8], 20);
    const std::optional<std::string> decoded = ReadQrCodeImage(grey, 512, 512);
    // The optional must hold a value before the next line reads it; an unreadable picture ends the
    // test here.
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, Narrow(text));
}

TEST_F(QrCodeSourceLifecycle, OnlyAChangedPictureIsRenderedAgain)
{
    const SourceProviderSettings settings{Text(L"text", L"A")};
    auto source = MakeQr(settings);
    const auto sink = SinkFor(L"qr-source");
    source->AttachVideoSink(*sink);
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_EQ(sink->Frames().size(), 1U);

    // Settings, revision and preview flag all equal those from construction, so the update
    // succeeds without sending a frame. The following updates change one of the three at a time.
    ASSERT_TRUE(source->UpdateSettings(settings, Context(7)).Succeeded());
    EXPECT_EQ(sink->Frames().size(), 1U) << "nothing changed";
    ASSERT_TRUE(source->UpdateSettings(settings, Context(8)).Succeeded());
    EXPECT_EQ(sink->Frames().size(), 2U) << "the render value changed";
    ASSERT_TRUE(source->UpdateSettings(settings, Context(8, true)).Succeeded());
    EXPECT_EQ(sink->Frames().size(), 3U) << "the preview flag changed";
    ASSERT_TRUE(source->UpdateSettings({Text(L"text", L"B")}, Context(8, true)).Succeeded());
    EXPECT_EQ(sink->Frames().size(), 4U) << "the settings changed";

    // A refused setting changes nothing: the next identical update still renders nothing.
    EXPECT_EQ(source->UpdateSettings({Text(L"text", L"B"), Int(L"quietZoneModules", 3)}, Context(9)).messageKey,
              L"source.qr.error.style");
    ASSERT_TRUE(source->UpdateSettings({Text(L"text", L"B")}, Context(8, true)).Succeeded());
    EXPECT_EQ(sink->Frames().size(), 4U);

    // Hidden, updates are checked and stored but not drawn; the next show draws them.
    ASSERT_TRUE(source->Hide().Succeeded());
    ASSERT_TRUE(source->UpdateSettings({Text(L"text", L"C")}, Context(10)).Succeeded());
    EXPECT_EQ(sink->Frames().size(), 4U);
    // The settings are still validated in full while the source is hidden, so the caller learns of
    // a bad logo at once and not at the next show.
    EXPECT_EQ(source->UpdateSettings({Text(L"logoPath", L"relative.png")}, Context(10)).messageKey,
              L"source.qr.error.logo");
    ASSERT_TRUE(source->Show().Succeeded());
    EXPECT_EQ(sink->Frames().size(), 5U);
    // The fifth frame has index 4, so the updates that drew nothing did not use up a number.
    EXPECT_EQ(sink->Frames().back().index, 4U) << "frames are numbered from 0";
}

TEST_F(QrCodeSourceLifecycle, StatesAndTheirFailures)
{
    auto source = MakeQr({Text(L"text", L"A")});
    EXPECT_EQ(source->Health().state, P::SourceProviderHealthState::Ready);
    EXPECT_EQ(source->Health().messageKey, L"source.qr.status.ready");
    // Activating requires a visible source. Before the first show it is refused with its own key,
    // and the source is otherwise unaffected.
    const P::SourceProviderResult early = source->Activate();
    EXPECT_EQ(early.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(early.messageKey, L"source.qr.error.inactive");
    // Without a sink the show fails, and the source must not be left half shown. The activation
    // that follows proves this by being refused as before.
    const P::SourceProviderResult noSink = source->Show();
    EXPECT_EQ(noSink.messageKey, L"source.qr.error.preview");
    EXPECT_EQ(source->Activate().messageKey, L"source.qr.error.inactive") << "a failed show leaves it hidden";

    const auto sink = SinkFor(L"qr-source");
    source->AttachVideoSink(*sink);
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded());
    EXPECT_EQ(source->Health().state, P::SourceProviderHealthState::Live);
    ASSERT_TRUE(source->Deactivate().Succeeded());
    EXPECT_EQ(source->Health().state, P::SourceProviderHealthState::Visible);
    // The source is made live again so that Hide is tested directly from the live state, without a
    // Deactivate in between.
    ASSERT_TRUE(source->Activate().Succeeded());
    ASSERT_TRUE(source->Hide().Succeeded());
    EXPECT_EQ(source->Health().state, P::SourceProviderHealthState::Ready);

    P::SourceProviderPlaybackSnapshot open;
    ASSERT_TRUE(source->TryGetPlaybackSnapshot(open));
    EXPECT_TRUE(open.available);
    EXPECT_EQ(open.state, P::kPlaybackReady);

    ASSERT_TRUE(source->Destroy().Succeeded());
    P::SourceProviderPlaybackSnapshot closed;
    // Asking for the snapshot still succeeds after Destroy. Closure is reported inside it, through
    // availability, state and status, while the natural size remains 512 by 512.
    ASSERT_TRUE(source->TryGetPlaybackSnapshot(closed));
    EXPECT_FALSE(closed.available);
    EXPECT_EQ(closed.state, P::kPlaybackUnavailable);
    EXPECT_EQ(closed.naturalWidth, 512U);
    EXPECT_EQ(closed.naturalHeight, 512U);
    EXPECT_EQ(closed.statusKey, L"source.qr.status.closed");
    EXPECT_EQ(closed.status, L"The QR Code source is closed.");
    EXPECT_EQ(source->Show().code, ORVEX_RUNTIME_STATUS_CLOSING);
    // The settings are valid in themselves, so the refusal can come from nothing but the closed
    // state.
    const P::SourceProviderResult update = source->UpdateSettings({Text(L"text", L"A")}, Context(1));
    EXPECT_EQ(update.code, ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(update.messageKey, L"source.qr.error.closed");
    // Activation reports a closed source as inactive, with the same key as for a hidden one,
    // whereas Show and UpdateSettings return the closing status.
    EXPECT_EQ(source->Activate().messageKey, L"source.qr.error.inactive");
    EXPECT_EQ(source->Health().state, P::SourceProviderHealthState::Closed);
}

TEST_F(QrCodeSourceLifecycle, TheDescriptorNamesTheSourceAndKind)
{
    auto source = MakeQr({});
    const P::SourceProviderDescriptor descriptor = source->DescribeSourceProvider();
    // The descriptor carries its own size as a field, so adding or resizing a member changes the
    // value checked here.
    EXPECT_EQ(descriptor.structSize, 72U);
    // The text is a pointer with a length, so it is rebuilt from both and no terminator is
    // assumed. It holds 16-bit units, while wchar_t is 32 bits wide on Linux, hence the comparison
    // with a u16string.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(descriptor.sourceId.data), descriptor.sourceId.length),
              u"qr-source");
    EXPECT_EQ(
        std::u16string(reinterpret_cast<const char16_t*>(descriptor.providerKey.data), descriptor.providerKey.length),
        u"QrCode");
    // The kind and capabilities must agree with the catalogue entry, where the same values 88 and
    // 1 are expected.
    EXPECT_EQ(descriptor.sourceTypeValue, 88U);
    EXPECT_EQ(descriptor.capabilities, 1U);
}

} // namespace
} // namespace Orvex::Tests::MotionSources
