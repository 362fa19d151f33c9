/*
 * Checks the plan that the designer composition builds for an element: corner positions, shader
 * constants, effect passes, outline geometry, QR settings and the selection overlay. The tests set
 * a few fields on a standard element, turn it into a plan through BuildElement or BuildRenderPlan,
 * and compare the numbers; nothing is drawn. Corners come back in clip space and are converted to
 * target pixels first, so expected values can be read as the element's position plus an offset.
 * Many cases feed NaN or values out of range to fix which default or limit takes over. The last
 * test also listens to the diagnostic sink, to count what is logged over several frames.
 */
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/designer/MotionDesignerComposition.h"
#include "runtime/graphics/text/GlyphTriangulation.h"
#include "runtime/ops/CrashDumpService.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <numbers>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::MotionDesignerComposition;
namespace Ops = Orvex::Native::Runtime::Ops;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The corner at (10, 20) runs through the expected positions below: with scale 1 an untransformed
// element has its left edge at pixel 10 and its top at 20. The opaque white fill matters to glows,
// which compare their threshold with the element's alpha.
MotionDesignerRenderElement Element(std::int32_t kind, double w, double h)
{
    MotionDesignerRenderElement element;
    element.id = L"el";
    element.kind = kind;
    element.x = 10;
    element.y = 20;
    element.width = w;
    element.height = h;
    element.fillColor = {1, 1, 1, 1};
    return element;
}

Viewport ScaledViewport(double scale)
{
    Viewport viewport;
    viewport.pixelsPerUnitX = viewport.pixelsPerUnitY = scale;
    return viewport;
}

// The plan points back at the element passed in. With a temporary, as in Plan(Element(...)), that
// pointer must not be followed once the statement has ended; the plan's own values stay usable.
ElementPlan Plan(const MotionDesignerRenderElement& element, double scale = 1.0,
                 const std::set<std::wstring>& selected = {})
{
    return BuildElement(element, ScaledViewport(scale), 4000, 4000, selected, FaceProjection{});
}

// Target pixels of a clip-space vertex on the 4000-pixel test target.
double PixelX(const CompositorVertex& v)
{
    // Clip space runs from -1 to 1 across the target, so -1 gives 0 and 1 gives 4000.
    return (v.x + 1.0) * 2000.0;
}
double PixelY(const CompositorVertex& v)
{
    // Clip space points up and pixels count down, so y 1 is the top row, 0.
    return (1.0 - v.y) * 2000.0;
}

// The square's side is the shorter side of the element. In 200 by 100 it is 100 wide and starts 50
// in, at pixel 60; the mask scale 100 / 200 = 0.5 and the offset 50 / 200 = 0.25 say the same in
// the element's own units.
TEST(DesignerElementGeometry, SquaresAndCirclesDrawInACentredSquare)
{
    const ElementPlan circle = Plan(Element(9, 200, 100));
    EXPECT_EQ(circle.passKind, 1);
    EXPECT_EQ(circle.constants.shapeKind, 5.0f);
    EXPECT_EQ(circle.constants.maskUvScaleX, 0.5f);
    EXPECT_EQ(circle.constants.maskUvScaleY, 1.0f);
    EXPECT_EQ(circle.constants.maskUvOffsetX, 0.25f);
    EXPECT_EQ(circle.constants.maskUvOffsetY, 0.0f);
    EXPECT_NEAR(PixelX(circle.shapeQuad[0]), 60, 1e-3);
    EXPECT_NEAR(PixelX(circle.shapeQuad[1]), 160, 1e-3);
    EXPECT_NEAR(PixelX(circle.quad[1]), 210, 1e-3);
    EXPECT_EQ(circle.shapePixelSize.x, 100.0);
    EXPECT_EQ(circle.pixelSize.x, 200.0);

    // The side never falls below one pixel. Here it would be 0.5, so the square becomes wider than
    // its element and the scale exceeds one: 1 / 0.5 = 2 across and 1 / 10 = 0.1 down.
    const ElementPlan thin = Plan(Element(8, 0.5, 10));
    EXPECT_EQ(thin.constants.shapeKind, 4.0f);
    EXPECT_EQ(thin.shapePixelSize.x, 1.0);
    EXPECT_EQ(thin.shapePixelSize.y, 1.0);
    EXPECT_EQ(thin.constants.maskUvScaleX, 2.0f);
    EXPECT_EQ(thin.constants.maskUvScaleY, 0.1f);

    struct Kind
    {
        std::int32_t kind;
        std::int32_t pass;
        float shape;
    };
    // Kinds 4, 5 and 6 have passes of their own; the others listed share pass 1 and are told apart
    // by the shape number, where 0, 1 and 7 come out alike.
    for (const Kind k : {Kind{0, 1, 0}, Kind{1, 1, 0}, Kind{2, 1, 1}, Kind{3, 1, 2}, Kind{4, 3, 0}, Kind{5, 2, 0},
                         Kind{6, 4, 0}, Kind{7, 1, 0}, Kind{10, 1, 3}})
    {
        const ElementPlan plan = Plan(Element(k.kind, 50, 50));
        EXPECT_EQ(plan.passKind, k.pass) << k.kind;
        EXPECT_EQ(plan.constants.shapeKind, k.shape) << k.kind;
    }
}

// The quad's corners are ordered top left, top right, bottom left, bottom right. Each step undoes
// the setting before it, so a single transform acts at a time.
TEST(DesignerElementGeometry, QuadsAreRotatedSkewedAndMirroredAboutTheCentre)
{
    MotionDesignerRenderElement element = Element(1, 100, 50);
    element.rotationDegrees = 90;
    const ElementPlan rotated = Plan(element);
    // The top-left corner (10, 20) turns clockwise about the centre (60, 45).
    EXPECT_NEAR(PixelX(rotated.quad[0]), 85, 1e-3);
    // From the centre the corner lies at (-50, -25); a clockwise quarter turn makes that (25,
    // -50), which is pixel (85, -5). Corners outside the target are not pulled back in.
    EXPECT_NEAR(PixelY(rotated.quad[0]), -5, 1e-3);

    element.rotationDegrees = 0;
    element.skewEffects.push_back({45, 0});
    const ElementPlan skewed = Plan(element);
    // At 45 degrees a corner shifts sideways by its vertical distance from the centre, 25 here,
    // with the top and bottom edges going opposite ways.
    EXPECT_NEAR(PixelX(skewed.quad[0]), 10 - 25, 1e-3);
    EXPECT_NEAR(PixelX(skewed.quad[2]), 10 + 25, 1e-3);

    element.skewEffects.clear();
    element.mirrorHorizontal = true;
    const ElementPlan mirrored = Plan(element);
    EXPECT_NEAR(PixelX(mirrored.quad[0]), 110, 1e-3);
    // The corner has moved to the right edge but kept its texture coordinate, and that is what
    // mirrors the picture.
    EXPECT_EQ(mirrored.quad[0].u, 0.0f);
    element.mirrorHorizontal = false;
    element.reflectionFlipped = true;
    EXPECT_NEAR(PixelY(Plan(element).quad[0]), 70, 1e-3);

    element.reflectionFlipped = false;
    // An angle that is not a number counts as no rotation, so the corner is back at 10.
    element.rotationDegrees = kNaN;
    EXPECT_NEAR(PixelX(Plan(element).quad[0]), 10, 1e-3);
}

TEST(DesignerElementGeometry, GradientsReadTheirWords)
{
    struct Case
    {
        const wchar_t* type;
        const wchar_t* spread;
        float kind;
        float wrap;
    };
    // "Radial" is recognised inside a longer text, and "repeat" and "Wrap" mean the same. An
    // unknown type such as "conic" is treated as linear.
    for (const Case c : {Case{L"Radial Gradient", L"Mirror", 1, 2}, Case{L"linear", L"repeat", 0, 1},
                         Case{L"", L"Wrap", 0, 1}, Case{L"conic", L"", 0, 0}})
    {
        MotionDesignerRenderElement element = Element(1, 10, 10);
        element.gradientType = c.type;
        element.gradientWrap = c.spread;
        const ElementPlan plan = Plan(element);
        EXPECT_EQ(plan.constants.gradientKind, c.kind);
        EXPECT_EQ(plan.constants.gradientWrap, c.wrap);
    }

    struct Angle
    {
        double degrees;
        bool flipX;
        bool flipY;
        double usedDegrees;
    };
    // A horizontal flip negates the angle and a vertical one takes it from 180, so 30 with both
    // gives 180 - (-30) = 210. NaN falls back to 90 degrees.
    for (const Angle a : {Angle{90, false, false, 90}, Angle{0, false, false, 0}, Angle{30, true, false, -30},
                          Angle{30, true, true, 210}, Angle{kNaN, false, false, 90}})
    {
        MotionDesignerRenderElement element = Element(1, 10, 10);
        element.gradientAngle = a.degrees;
        element.textureFlipHorizontal = a.flipX;
        element.textureFlipVertical = a.flipY;
        // The shader's angle is measured from the direction of 90 degrees and runs the other way:
        // 90 becomes 0 and 0 becomes a quarter turn.
        EXPECT_FLOAT_EQ(Plan(element).constants.gradientAngleRadians,
                        static_cast<float>((90 - a.usedDegrees) * std::numbers::pi / 180))
            << a.degrees << a.flipX << a.flipY;
    }

    struct Stops
    {
        double start;
        double end;
        float expectedStart;
        float expectedEnd;
    };
    // Positions are held within -1024 and 1024, with NaN taken as the lower limit. Equal stops are
    // pushed 0.0001 apart so that the gradient has a length; an end before the start is kept as it
    // is.
    for (const Stops s : {Stops{0.5, 0.5, 0.5f, 0.5001f}, Stops{kNaN, kNaN, -1024.0f, -1023.9999f},
                          Stops{5000, 0, 1024.0f, 0.0f}, Stops{0.25, 0.75, 0.25f, 0.75f}})
    {
        MotionDesignerRenderElement element = Element(1, 10, 10);
        element.gradientStartPosition = s.start;
        element.gradientEndPosition = s.end;
        const ElementPlan plan = Plan(element);
        EXPECT_FLOAT_EQ(plan.constants.gradientStart, s.expectedStart);
        EXPECT_FLOAT_EQ(plan.constants.gradientEnd, s.expectedEnd);
    }
}

TEST(DesignerElementGeometry, FeatherCornersReflectionCropClipAndMask)
{
    MotionDesignerRenderElement element = Element(1, 40, 100);
    // An amount of 0.4 counts as no feather at all, although it would give 0.01 of the width. At
    // 20 pixels the fractions are 20 / 40 across and 20 / 100 down.
    element.featherAmount = 0.4;
    EXPECT_EQ(Plan(element).constants.featherUvX, 0.0f);
    element.featherAmount = 20;
    EXPECT_EQ(Plan(element).constants.featherUvX, 0.5f);
    EXPECT_EQ(Plan(element).constants.featherUvY, 0.2f);

    MotionDesignerRenderElement square = Element(1, 50, 50);
    // Radii become fractions of the 50-pixel side: 10 / 50 = 0.2, while 100 is limited to half the
    // side. NaN means a square corner.
    square.cornerRadiusTopRight = 100;
    square.cornerRadiusBottomLeft = 10;
    square.cornerRadiusTopLeft = kNaN;
    const ElementPlan corners = Plan(square);
    EXPECT_EQ(corners.constants.cornerTopRight, 0.5f);
    EXPECT_FLOAT_EQ(corners.constants.cornerBottomLeft, 0.2f);
    EXPECT_EQ(corners.constants.cornerTopLeft, 0.0f);

    struct Reflection
    {
        double visible;
        float ratio;
    };
    // The length becomes a share of the height of 100. Lengths close to nothing or close to the
    // full height leave the element whole, with a ratio of 1.
    for (const Reflection r : {Reflection{50, 0.5f}, Reflection{0.4, 1.0f}, Reflection{99.8, 1.0f},
                               Reflection{0, 1.0f}})
    {
        MotionDesignerRenderElement reflected = Element(1, 10, 100);
        reflected.reflectionLength = r.visible;
        EXPECT_EQ(Plan(reflected).constants.reflectionClipRatio, r.ratio) << r.visible;
    }
    MotionDesignerRenderElement faded = Element(1, 10, 100);
    // The fade amount has no effect until its own switch is on.
    faded.reflectionFade = 0.7;
    EXPECT_EQ(Plan(faded).constants.reflectionFade, 0.0f);
    faded.reflectionFadeEnabled = true;
    EXPECT_FLOAT_EQ(Plan(faded).constants.reflectionFade, 0.7f);

    MotionDesignerRenderElement cropped = Element(1, 200, 100);
    cropped.cropLeft = 50;
    cropped.cropBottom = 25;
    // Crops are measured in from their own edge, so the bottom keeps 1 - 25 / 100 = 0.75. Cropping
    // 500 from a width of 200 stops at 0 and does not go negative.
    cropped.cropRight = 500;
    const ElementPlan crop = Plan(cropped);
    EXPECT_EQ(crop.constants.cropUvMinX, 0.25f);
    EXPECT_EQ(crop.constants.cropUvMaxY, 0.75f);
    EXPECT_EQ(crop.constants.cropUvMaxX, 0.0f);

    MotionDesignerRenderElement clipped = Element(1, 10, 10);
    clipped.hasClip = true;
    clipped.clipLeft = 5;
    clipped.clipBottom = 30;
    // Built directly because Plan cannot set an offset. Clip edges are scaled first and then
    // moved: 5 * 2 + 100 = 110.
    Viewport viewport = ScaledViewport(2.0);
    viewport.offsetX = 100;
    const ElementPlan clip = BuildElement(clipped, viewport, 4000, 4000, {}, FaceProjection{});
    EXPECT_EQ(clip.constants.clipEnabled, 1.0f);
    EXPECT_EQ(clip.constants.clipLeft, 110.0f);
    EXPECT_EQ(clip.constants.clipBottom, 60.0f);

    MotionDesignerRenderElement masked = Element(1, 10, 10);
    masked.maskImagePath = L"/masks/m\u00e9.png";
    masked.maskOpacity = 3;
    masked.maskInvert = true;
    const ElementPlan mask = Plan(masked);
    EXPECT_EQ(mask.constants.maskEnabled, 1.0f);
    EXPECT_EQ(mask.constants.maskOpacity, 1.0f);
    EXPECT_EQ(mask.constants.maskInvert, 1.0f);
    // The plan holds the path as UTF-8, where the accented letter takes two bytes.
    EXPECT_EQ(mask.maskPath, "/masks/m\xc3\xa9.png");
}

TEST(DesignerElementGeometry, ImageAndTextSettingsReachThePlan)
{
    MotionDesignerRenderElement image = Element(5, 10, 10);
    image.videoSourceId = L"camera";
    image.opacity = 0.5;
    // The element's opacity and that of the image fill multiply: 0.5 * 0.5 = 0.25.
    image.imageFillOpacity = 0.5;
    // A scale that is not a number becomes 1, and one that is too small is raised to 0.01.
    image.imageFillScaleX = kNaN;
    image.imageFillScaleY = 0.001;
    // The image's own flip and the texture flip cancel out horizontally, so flipX ends up false.
    // Vertically just the texture flip is set, and it stays.
    image.imageFlip = 1;
    image.textureFlipHorizontal = true;
    image.textureFlipVertical = true;
    image.imageFillWrap = 2;
    // The element counts as selected because its id is in the given set, though its own flag is
    // left alone. The live source alone is enough to give the image a source.
    const ElementPlan plan = Plan(image, 1.0, {L"el"});
    EXPECT_TRUE(plan.hasImageSource);
    EXPECT_EQ(plan.liveSourceId, L"camera");
    EXPECT_EQ(plan.imageOpacity, 0.25f);
    EXPECT_EQ(plan.imageScale.x, 1.0);
    EXPECT_EQ(plan.imageScale.y, 0.01);
    EXPECT_FALSE(plan.flipX);
    EXPECT_TRUE(plan.flipY);
    EXPECT_FALSE(plan.wrapX);
    EXPECT_TRUE(plan.wrapY);
    EXPECT_TRUE(plan.selected);
    EXPECT_EQ(plan.element, &image);
}

// Identities are taken from the size in target pixels, so 120 by 30 at scale 2 is identified as
// 240 by 60. One of them includes the width and the other does not, which is why widening the
// element changes only the first. Elements that are not text have identity 0.
TEST(DesignerElementGeometry, TextPlansCarryTheIdentityOfTheirLayout)
{
    MotionDesignerRenderElement text = Element(4, 120, 30);
    text.text = L"Lower third";
    const ElementPlan plan = Plan(text, 2.0);
    EXPECT_EQ(plan.textIdentity, Text::ContentIdentity(text, 240, 60));
    EXPECT_EQ(plan.textAnyWidthIdentity, Text::ContentIdentityAtAnyWidth(text, 60, 2, 2));
    MotionDesignerRenderElement wider = text;
    wider.width = 200;
    EXPECT_EQ(Plan(wider, 2.0).textAnyWidthIdentity, plan.textAnyWidthIdentity);
    EXPECT_NE(Plan(wider, 2.0).textIdentity, plan.textIdentity);
    EXPECT_EQ(plan.text, L"Lower third");
    MotionDesignerRenderElement changed = text;
    changed.text = L"Lower fourth";
    EXPECT_NE(Plan(changed, 2.0).textIdentity, plan.textIdentity);
    EXPECT_EQ(Plan(Element(1, 120, 30)).textIdentity, 0u);
}

TEST(DesignerElementGeometry, QrCodes)
{
    MotionDesignerRenderElement qr = Element(6, 300, 300);
    qr.qrModuleCount = 21;
    // The matrix is valid when it holds the module count squared, 21 * 21 = 441.
    qr.qrModules.assign(441, 1);
    qr.qrLogoPath = L"  /logo.png ";
    qr.qrLogoSizePercent = 20;
    qr.qrLogoShape = L"Rounded";
    // An alpha above one is limited to 1 in the plan.
    qr.qrBackgroundColor = {0, 0, 0, 2};
    const ElementPlan valid = Plan(qr);
    EXPECT_EQ(valid.passKind, 4);
    EXPECT_EQ(valid.qr.matrixValid, 1.0f);
    EXPECT_EQ(valid.qr.logoEnabled, 1.0f);
    EXPECT_EQ(valid.logoPath, L"/logo.png");
    EXPECT_EQ(valid.qr.logoShape, 1.0f);
    EXPECT_FLOAT_EQ(valid.qr.logoSizeFraction, 0.2f);
    EXPECT_EQ(valid.qr.backgroundColor[3], 1.0f);
    EXPECT_EQ(valid.qr.quietZoneModules, 4.0f);
    // A 60-pixel square centred on the code, 5 pixels of padding inside it.
    EXPECT_NEAR(PixelX(valid.logoQuad[0]), 10 + 120 + 5, 1e-2);
    EXPECT_NEAR(PixelX(valid.logoQuad[1]), 10 + 180 - 5, 1e-2);
    EXPECT_NEAR(PixelY(valid.logoQuad[2]), 20 + 180 - 5, 1e-2);

    MotionDesignerRenderElement big = qr;
    // The logo may take at most 0.3 of the code, however large a size is asked for.
    big.qrLogoSizePercent = 50;
    EXPECT_FLOAT_EQ(Plan(big).qr.logoSizeFraction, 0.3f);

    MotionDesignerRenderElement short1 = qr;
    // One missing module makes the whole matrix invalid and switches the logo off with it.
    short1.qrModules.pop_back();
    const ElementPlan invalid = Plan(short1);
    EXPECT_EQ(invalid.qr.matrixValid, 0.0f);
    EXPECT_EQ(invalid.qr.logoEnabled, 0.0f);
    EXPECT_NE(invalid.qrContentHash, valid.qrContentHash);

    struct Zone
    {
        double modules;
        float expected;
    };
    // The quiet zone is rounded to whole modules, 2.5 up to 3, and kept between 0 and 16. NaN
    // gives the usual 4.
    for (const Zone z : {Zone{2.5, 3}, Zone{-2.5, 0}, Zone{40, 16}, Zone{kNaN, 4}})
    {
        MotionDesignerRenderElement zoned = qr;
        zoned.qrQuietZoneModules = z.modules;
        EXPECT_EQ(Plan(zoned).qr.quietZoneModules, z.expected) << z.modules;
    }

    // Styled patterns apply only where a module is at least 4 pixels.
    MotionDesignerRenderElement styled = qr;
    // The low bit switches styled patterns on; the next three bytes hold the styles for modules,
    // finders and finder centres, here 1, 2 and 3.
    styled.qrShapes = 1 | (1 << 8) | (2 << 16) | (3 << 24);
    styled.qrFunctionModules.assign(441, 0);
    styled.qrModuleStyle = L"dots";
    // The quiet zone counts towards the module size: 21 + 2 * 4 = 29 modules, so 100 pixels give
    // about 3.4 each, below the limit, and 200 give about 6.9.
    styled.width = styled.height = 100;
    const ElementPlan small = Plan(styled);
    EXPECT_EQ(small.qr.styledPatterns, 1.0f);
    EXPECT_EQ(small.qr.moduleStyle, 0.0f);
    EXPECT_EQ(small.qr.finderCenterStyle, 0.0f);
    EXPECT_EQ(small.qr.finderRingColor, small.qr.foregroundColor);
    styled.width = styled.height = 200;
    const ElementPlan large = Plan(styled);
    EXPECT_EQ(large.qr.moduleStyle, 1.0f);
    EXPECT_EQ(large.qr.finderStyle, 2.0f);
    EXPECT_EQ(large.qr.finderCenterStyle, 3.0f);
    EXPECT_NE(large.qrContentHash, valid.qrContentHash) << "styles are part of the content";
    // The function modules must match the matrix in number. With one short, the packed styles are
    // ignored and the style word decides, "dots" being 2.
    styled.qrFunctionModules.pop_back();
    const ElementPlan unstyled = Plan(styled);
    EXPECT_EQ(unstyled.qr.styledPatterns, 0.0f);
    EXPECT_EQ(unstyled.qr.moduleStyle, 2.0f);

    // FNV-1a over the size bytes, lowest first, then the modules.
    MotionDesignerRenderElement tiny = Element(6, 10, 10);
    tiny.qrModuleCount = 1;
    tiny.qrModules = {1};
    std::uint64_t expected = 14695981039346656037ull;
    // A size of 1 contributes the bytes 1, 0, 0, 0 and the single module the last 1. Each byte is
    // mixed in before the multiplication, which is allowed to wrap at 64 bits.
    for (std::uint8_t byte : {1, 0, 0, 0, 1})
        expected = (expected ^ byte) * 1099511628211ull;
    EXPECT_EQ(Plan(tiny).qrContentHash, expected);
}

TEST(DesignerElementGeometry, QrStyleWords)
{
    struct Case
    {
        const wchar_t* text;
        float style;
    };
    // Case and spaces do not matter, even inside a word, but the whole text has to match: "rounded
    // corners" is no known style and gives 0.
    for (const Case c : {Case{L" Rounded ", 1}, Case{L"round", 1}, Case{L"DOT S", 2}, Case{L"circles", 2},
                         Case{L"Circle", 2}, Case{L"rounded corners", 0}, Case{L"", 0}, Case{L"square", 0}})
        EXPECT_EQ(ResolveQrStyle(c.text), c.style);
}

TEST(DesignerElementGeometry, EffectPasses)
{
    MotionDesignerRenderElement shadowed = Element(1, 100, 50);
    shadowed.shadows.push_back({{0, 0, 0, 0.5}, 5, 5, 10, 2});
    shadowed.shadows.push_back({{0, 0, 0, 0}, 5, 5, 10, 2}); // transparent: nothing
    const ElementPlan shadow = Plan(shadowed);
    ASSERT_EQ(shadow.behindPasses.size(), 1u);
    const SolidRectanglePass& pass = shadow.behindPasses[0];
    // The effect rectangle reaches three times the blur plus the spread beyond the shape, 3 * 10 +
    // 2 = 32. The offset of 5 takes from that on the left and top, 27, and adds to it on the right
    // and bottom, 37.
    EXPECT_NEAR(PixelX(pass.vertices[0]), 10 - 27, 1e-3);
    EXPECT_NEAR(PixelY(pass.vertices[0]), 20 - 27, 1e-3);
    EXPECT_NEAR(PixelX(pass.vertices[3]), 10 + 100 + 37, 1e-3);
    EXPECT_NEAR(PixelY(pass.vertices[3]), 20 + 50 + 37, 1e-3);
    // Spread and blur are fractions of the shorter side, 50.
    EXPECT_FLOAT_EQ(pass.constants.visualEffectSpreadUv, 2.0f / 50);
    EXPECT_FLOAT_EQ(pass.constants.visualEffectBlurUv, 10.0f / 50);
    EXPECT_EQ(pass.constants.visualEffectMode, 1.0f);
    EXPECT_EQ(pass.constants.fillColor[3], 0.5f);
    // The shape sits at its own place inside the effect rectangle, moved by the offset.
    EXPECT_FLOAT_EQ(pass.constants.maskUvOffsetX, -0.27f - 0.05f);

    // The threshold is compared with the strongest alpha times the opacity.
    for (const double alpha : {0.3, 0.6})
    {
        MotionDesignerRenderElement glowing = Element(1, 100, 100);
        glowing.fillColor.alpha = alpha;
        glowing.glows.emplace_back().threshold = 50;
        glowing.glows.back().color = {1, 1, 1, 1};
        glowing.glows.back().intensity = 1;
        EXPECT_EQ(Plan(glowing).behindPasses.size(), alpha > 0.5 ? 1u : 0u) << alpha;
    }

    struct Glow
    {
        const wchar_t* blurType;
        double reach;
        float flags;
    };
    // At scale 2 the size of 10 is 20 pixels. A Gaussian blur reaches three times as far, 60, a
    // box blur just 20. In the flags, 1 marks the box blur and the added 2 the ignored source
    // border.
    for (const Glow g : {Glow{L"Gaussian", 60, 0}, Glow{L"Box", 20, 1}})
    {
        MotionDesignerRenderElement glowing = Element(1, 100, 100);
        MotionDesignerRenderGlow& glow = glowing.glows.emplace_back();
        glow.color = {0, 1, 0, 1};
        glow.intensity = 0.5;
        glow.size = 10;
        glow.blurType = g.blurType;
        glow.ignoreSourceBorder = true;
        const ElementPlan plan = Plan(glowing, 2.0);
        ASSERT_EQ(plan.behindPasses.size(), 1u);
        const SolidRectanglePass& outer = plan.behindPasses[0];
        EXPECT_NEAR(PixelX(outer.vertices[0]), 20 - g.reach, 1e-3);
        EXPECT_EQ(outer.constants.visualEffectFlags, g.flags + 2.0f);
        EXPECT_EQ(outer.constants.fillColor[3], 0.5f);
    }

    MotionDesignerRenderElement manual = Element(1, 100, 100);
    MotionDesignerRenderGlow& manualGlow = manual.glows.emplace_back();
    manualGlow.color = {1, 1, 1, 1};
    manualGlow.intensity = 1;
    manualGlow.size = 10;
    // Manual padding replaces the reach derived from the size: 15 * 2 = 30 pixels, where the blur
    // would have asked for 60.
    manualGlow.padding = L"Manual";
    manualGlow.paddingAmount = 15;
    const ElementPlan manualPlan = Plan(manual, 2.0);
    ASSERT_EQ(manualPlan.behindPasses.size(), 1u);
    EXPECT_NEAR(PixelX(manualPlan.behindPasses[0].vertices[0]), 20 - 30, 1e-3) << "the manual extent, scaled";
    manual.glows[0].padding = L"none";
    EXPECT_NEAR(PixelX(Plan(manual, 2.0).behindPasses[0].vertices[0]), 20, 1e-3) << "no extent";

    // An inner glow lies over the shape and so goes into its own list, leaving nothing behind the
    // element.
    MotionDesignerRenderElement inner = Element(1, 100, 100);
    inner.glows.emplace_back().position = L"Inner";
    inner.glows.back().color = {1, 1, 1, 1};
    inner.glows.back().intensity = 1;
    const ElementPlan innerPlan = Plan(inner);
    ASSERT_EQ(innerPlan.innerGlowPasses.size(), 1u);
    EXPECT_TRUE(innerPlan.behindPasses.empty());
    EXPECT_EQ(innerPlan.innerGlowPasses[0].constants.visualEffectMode, 2.0f);
    EXPECT_EQ(innerPlan.innerGlowPasses[0].constants.visualEffectFlags, 1.0f);

    // Text gets no glow passes here, neither inner nor outer. The three passes left are the one
    // visible shadow, which comes first, and the two bounding boxes.
    MotionDesignerRenderElement text = Element(4, 100, 50);
    text.glows = inner.glows;
    text.glows.push_back(inner.glows[0]);
    text.glows.back().position = L"Outer";
    text.shadows = shadowed.shadows;
    text.boundings.push_back({{0, 0, 1, 1}, 10, 5, 10, 5, 4});
    text.boundings.push_back({{0, 0, 1, 1}, 0, 0, -200, 0, 4}); // still its own area: drawn
    const ElementPlan textPlan = Plan(text);
    EXPECT_TRUE(textPlan.innerGlowPasses.empty());
    ASSERT_EQ(textPlan.behindPasses.size(), 3u);
    EXPECT_EQ(textPlan.behindPasses[0].constants.visualEffectMode, 1.0f);
    EXPECT_NEAR(PixelX(textPlan.behindPasses[1].vertices[0]), 0, 1e-3);
    EXPECT_EQ(textPlan.behindPasses[1].constants.visualEffectMode, 0.0f);
    // The box is widened by 10 on each side and by 5 above and below, to 120 by 60. Its corner
    // radius is a fraction of the shorter side.
    EXPECT_FLOAT_EQ(textPlan.behindPasses[1].constants.cornerTopLeft, 4.0f / 60);
}

// The outline is geometry of its own in plan.stroke. The shader constants keep its colour but have
// alpha and width at zero, because otherwise it would be drawn twice.
TEST(DesignerElementGeometry, TheShaderNeverDrawsTheOutline)
{
    MotionDesignerRenderElement outlined = Element(1, 100, 100);
    outlined.strokeThickness = 4;
    outlined.strokeColor = {1, 0, 0, 1};
    const ElementPlan plan = Plan(outlined);
    EXPECT_FALSE(plan.stroke.vertices.empty());
    EXPECT_EQ(plan.stroke.constants.color[3], 1.0f);
    EXPECT_EQ(plan.constants.strokeColor[3], 0.0f);
    EXPECT_EQ(plan.constants.strokeColor[0], 1.0f);
    EXPECT_EQ(plan.constants.strokeUvX, 0.0f);
}

TEST(DesignerElementGeometry, SelectionOverlayFollowsLockAndQuad)
{
    MotionDesignerRenderElement element = Element(1, 100, 50);
    // The element's own flag is enough here; no id is passed as selected.
    element.selected = true;
    const ElementPlan unlocked = Plan(element);
    ASSERT_EQ(unlocked.selectionStrokes.size(), 2u);
    EXPECT_FLOAT_EQ(unlocked.selectionStrokes[0].constants.color[3], 0.98f);
    // 24 passes are there whether or not the element is locked. The last four, from index 24,
    // appear only when it is unlocked, and the knob is among them.
    ASSERT_EQ(unlocked.selectionPasses.size(), 24u + 4u);
    EXPECT_EQ(unlocked.selectionPasses[1].constants.fillColor[0], 1.0f);
    EXPECT_FLOAT_EQ(unlocked.selectionPasses[2].constants.strokeUvX, 1.0f / 9);
    // The knob sits 19 to 33 pixels above the top edge.
    const SolidRectanglePass& knob = unlocked.selectionPasses[25];
    EXPECT_NEAR(PixelY(knob.vertices[0]), 20 - 33, 1e-3);
    EXPECT_NEAR(PixelY(knob.vertices[2]), 20 - 19, 1e-3);
    // A corner radius of half the side turns the 14-pixel square into a circle.
    EXPECT_FLOAT_EQ(knob.constants.cornerTopLeft, 0.5f);
    EXPECT_FLOAT_EQ(unlocked.selectionPasses[27].constants.strokeUvX, 0.1f);

    element.locked = true;
    const ElementPlan locked = Plan(element);
    // Locking leaves a single, fainter outline, duller handles and no knob.
    ASSERT_EQ(locked.selectionStrokes.size(), 1u);
    EXPECT_FLOAT_EQ(locked.selectionStrokes[0].constants.color[3], 0.78f);
    ASSERT_EQ(locked.selectionPasses.size(), 24u);
    EXPECT_FLOAT_EQ(locked.selectionPasses[1].constants.fillColor[0], 0.94f);
    // The first handle border square is 12 pixels wide around the top-left corner.
    EXPECT_NEAR(PixelX(locked.selectionPasses[0].vertices[0]), 4, 1e-3);
    EXPECT_NEAR(PixelX(locked.selectionPasses[0].vertices[1]), 16, 1e-3);

    // Turned with the element, and free of the element's look.
    element.locked = false;
    element.rotationDegrees = 180;
    element.hasClip = true;
    element.featherAmount = 10;
    const ElementPlan turned = Plan(element);
    // Half a turn puts the knob below the element, at 20 + 50 + 33 = 103, so the overlay follows
    // the rotated quad. Clip and feather are not passed on to it.
    EXPECT_NEAR(PixelY(turned.selectionPasses[25].vertices[0]), 20 + 50 + 33, 1e-3);
    EXPECT_EQ(turned.selectionPasses[0].constants.clipEnabled, 0.0f);
    EXPECT_EQ(turned.selectionPasses[0].constants.featherUvX, 0.0f);
}

// Collects the designer's messages and drops other categories, so the exact count checked below is
// not disturbed by unrelated events. The lock covers events that arrive from another thread.
class DesignerEvents : public Ops::DiagnosticSink
{
public:
    void Event(Ops::DiagnosticLogLevel, const std::wstring& category, const std::wstring& message) override
    {
        const std::lock_guard lock(mutex);
        if (category == L"MotionDesigner")
            messages.push_back(message);
    }
    void Breadcrumb(const std::wstring&, const std::wstring&, const std::wstring&, std::uint64_t,
                    std::uint64_t) override
    {
    }
    void Report(const Ops::CrashDiagnosticRecord&) override {}

    std::mutex mutex;
    std::vector<std::wstring> messages;
};

TEST(DesignerElementGeometry, AnOutlineOverTheBudgetIsDroppedAndLoggedOnce)
{
    const auto events = std::make_shared<DesignerEvents>();
    // The sink has to be in place before the first frame, since the message for an element comes
    // just once. The previous sink is put back before the messages are read.
    const auto previous = Ops::CrashDumpService::InstallSink(events);

    MotionDesignerRenderState state;
    state.canvasWidth = state.canvasHeight = 4000;
    const auto dotted = [](const wchar_t* id) {
        MotionDesignerRenderElement element = Element(1, 1200, 1200); // perimeter 4,800 pixels
        element.id = id;
        element.strokeThickness = 1;
        element.strokeColor = {1, 1, 1, 1};
        element.strokeStyle = L"Dotted";
        element.strokeSpacing = 0;
        // The shadow shows that losing the outline does not take the element's other passes with
        // it.
        element.shadows.push_back({{0, 0, 0, 1}, 3, 3, 2, 0});
        return element;
    };
    state.elements.push_back(dotted(L"budget-breaker"));
    state.elements.push_back(Element(1, 10, 10));
    state.elements.back().id = L"after";
    state.elements.back().strokeThickness = 2;
    state.elements.back().strokeColor = {1, 1, 1, 1};

    // Three frames with the same failing element must add one message, not three.
    for (int frame = 0; frame < 3; ++frame)
    {
        const RenderPlan plan = BuildRenderPlan(state, 4000, 4000, false);
        ASSERT_EQ(plan.elements.size(), 2u);
        EXPECT_TRUE(plan.elements[0].stroke.vertices.empty());
        EXPECT_EQ(plan.elements[0].behindPasses.size(), 1u) << "the rest of the element draws";
        EXPECT_EQ(plan.elements[0].constants.fillColor[3], 1.0f);
        EXPECT_FALSE(plan.elements[1].stroke.vertices.empty()) << "the rest of the frame draws";
    }
    // A different element over the budget is reported in its own right, which makes two messages
    // in total.
    state.elements.push_back(dotted(L"second-breaker"));
    (void)BuildRenderPlan(state, 4000, 4000, false);
    Ops::CrashDumpService::InstallSink(previous);

    ASSERT_EQ(events->messages.size(), 2u);
    EXPECT_NE(events->messages[0].find(L"budget-breaker"), std::wstring::npos);
    EXPECT_NE(events->messages[0].find(L"The GPU Viruzi Dedovazu stroke geometry budget is exhausted."),
              std::wstring::npos);
    EXPECT_NE(events->messages[1].find(L"second-breaker"), std::wstring::npos);

    // The stroke builder itself keeps its budget and message.
    const ElementPlan plan = Plan(dotted(L"direct"));
    // Called directly, the builder throws. Plan above has already absorbed the same failure,
    // returning a plan whose quad and constants can be handed to the builder here.
    try
    {
        (void)BuildStrokePass(dotted(L"direct"), plan.quad, 1200, 1200, 1, 1, plan.constants);
        FAIL() << "the budget holds";
    }
    catch (const GraphicsException& failure)
    {
        EXPECT_STREQ(failure.what(), kStrokeBudgetMessage);
        EXPECT_EQ(failure.NativeError(), 0);
    }
}

} // namespace
