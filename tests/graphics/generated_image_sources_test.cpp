/*
 * Checks how image, dynamic media and document page sources are planned and placed. BuildImagePlan
 * and BuildDynamicBoxPlan read settings and a content size into plans with a box size, stretch,
 * anchor and hash. The vertex functions then turn a plan or plain sizes into quads, which the
 * tests compare with pixel rectangles or clip coordinates. Sizes of zero and clips that show
 * nothing must yield a zero quad or an invalid result. Tests build their sources through SourceOf
 * and DynamicImage and share no state.
 */
#include "runtime/graphics/composition/ImageSourcePlans.h"
#include "tests/graphics/support/QuadExpectations.h"
#include "tests/graphics/support/SourceSettingBuilders.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::GeneratedSources;
using Orvex::Tests::Graphics::ExpectQuad;
using Orvex::Tests::Graphics::Flag;
using Orvex::Tests::Graphics::Int;
using Orvex::Tests::Graphics::IsZeroQuad;
using Orvex::Tests::Graphics::Text;

// The source type decides which keys are read: type 1 takes its path from filePath, 81 from
// imageFilePath, and 89 uses the pdfView keys.
constexpr std::int32_t kImage = 1;
constexpr std::int32_t kDynamicMedia = 81;
constexpr std::int32_t kPdfDocument = 89;

SceneRenderSource SourceOf(std::int32_t type, std::vector<SceneRenderSourceSetting> settings)
{
    SceneRenderSource source;
    source.id = L"source";
    source.sourceType = type;
    source.settings = std::move(settings);
    return source;
}

// Adds the two settings without which a dynamic media source has no image path, after whatever the
// caller passed. Callers therefore list only the settings under test.
SceneRenderSource DynamicImage(std::vector<SceneRenderSourceSetting> settings)
{
    settings.push_back(Text(L"mediaKind", L"Image"));
    settings.push_back(Text(L"imageFilePath", L"/media/still.png"));
    return SourceOf(kDynamicMedia, std::move(settings));
}

TEST(GeneratedImageSources, ImagePlansReadTheirOwnKeys)
{
    // Stretch and fixed point are trimmed and lower-cased, but inner spaces stay: "Bottom Right"
    // becomes "bottom right". The drawing side must therefore accept spellings with and without
    // the space. The imageFilePath entry belongs to dynamic media and has to be ignored.
    const ImagePlan plain = BuildImagePlan(SourceOf(kImage, {Text(L"filePath", L"/images/a.png"),
                                                             Flag(L"applyAlphaInLinearSpace", true),
                                                             Text(L"stretch", L"  UniformToFill "),
                                                             Text(L"fixedPoint", L"Bottom Right"),
                                                             Text(L"imageFilePath", L"/images/ignored.png")}),
                                           1000, 1000);
    EXPECT_EQ(plain.Path, "/images/a.png");
    EXPECT_FALSE(plain.IsDynamicMedia);
    EXPECT_TRUE(plain.ApplyAlphaInLinearSpace);
    EXPECT_EQ(plain.Stretch, L"uniformtofill");
    EXPECT_EQ(plain.FixedPoint, L"bottom right");
    EXPECT_EQ(plain.DynamicWidth, 0u) << "a plain image has no dynamic box";
    EXPECT_EQ(plain.DynamicHeight, 0u);

    const ImagePlan defaults = BuildImagePlan(SourceOf(kImage, {}), 0, 0);
    EXPECT_TRUE(defaults.Path.empty());
    EXPECT_EQ(defaults.Stretch, L"uniform");
    EXPECT_EQ(defaults.FixedPoint, L"topleft");

    // The keys without the image prefix carry contradicting values, so reading the wrong set
    // changes the path or the alpha flag.
    const ImagePlan dynamic = BuildImagePlan(
        DynamicImage({Flag(L"imageApplyAlphaInLinearSpace", true), Flag(L"applyAlphaInLinearSpace", false),
                      Text(L"filePath", L"/media/ignored.png")}),
        1000, 1000);
    EXPECT_TRUE(dynamic.IsDynamicMedia);
    EXPECT_EQ(dynamic.Path, "/media/still.png");
    EXPECT_TRUE(dynamic.ApplyAlphaInLinearSpace);
    // The smallest 16:9 box that covers 1000 by 1000 keeps the height and needs 1000 * 16 / 9 =
    // 1777.8 of width, rounded up.
    EXPECT_EQ(dynamic.DynamicWidth, 1778u);
    EXPECT_EQ(dynamic.DynamicHeight, 1000u);

    // The media kind is compared exactly, with neither trimming nor case folding, so "image" and
    // "Image " both leave the path empty. Stretch and aspect ratio are more lenient.
    for (const wchar_t* kind : {L"None", L"image", L"video", L"Image "})
    {
        const ImagePlan other = BuildImagePlan(
            SourceOf(kDynamicMedia, {Text(L"mediaKind", kind), Text(L"imageFilePath", L"/media/still.png")}), 0, 0);
        EXPECT_TRUE(other.IsDynamicMedia) << "only \"Video\" makes a video source";
        EXPECT_TRUE(other.Path.empty()) << "only \"Image\" shows the image, not " << other.Path;
    }
}

TEST(GeneratedImageSources, DynamicBoxesCoverTheContentInTheirAspectRatio)
{
    // Boxes grow to cover the content and round up: 640 * 4 / 3 = 853.3 gives 854. Empty content
    // yields the bare ratio, such as 16 by 9, and the unknown 21:9 acts as 16:9. Sides stop at
    // 16384 with the ratio kept, so 40000 by 10 becomes 16384 by 16384 * 9 / 16 = 9216.
    const struct
    {
        const wchar_t* ratio;
        std::uint32_t contentWidth;
        std::uint32_t contentHeight;
        std::uint32_t width;
        std::uint32_t height;
    } cases[] = {
        {L"16:9", 1000, 1000, 1778, 1000},
        {L"16:9", 1920, 1080, 1920, 1080},
        {L" 9:16 ", 100, 100, 100, 178},
        {L"Nine by Sixteen", 100, 100, 100, 178},
        {L"ninebysixteen", 90, 10, 90, 160},
        {L"16:9", 0, 0, 16, 9},
        {L"4:3", 0, 0, 4, 3},
        {L"4:3", 640, 640, 854, 640},
        {L"Square", 300, 200, 300, 300},
        {L"1:1", 0, 0, 1, 1},
        {L"21:9", 1000, 1000, 1778, 1000},
        {L"16:9", 40000, 10, 16384, 9216},
        {L"9:16", 10, 40000, 9216, 16384},
    };
    for (const auto& c : cases)
    {
        const SceneRenderSource source = DynamicImage({Text(L"aspectRatio", c.ratio)});
        const ImagePlan image = BuildImagePlan(source, c.contentWidth, c.contentHeight);
        EXPECT_EQ(image.DynamicWidth, c.width) << c.ratio << " " << c.contentWidth << "x" << c.contentHeight;
        EXPECT_EQ(image.DynamicHeight, c.height) << c.ratio << " " << c.contentWidth << "x" << c.contentHeight;
        // Both builders have to agree on the box for the same source and content, so each case is
        // run through both.
        const DynamicBoxPlan box = BuildDynamicBoxPlan(source, c.contentWidth, c.contentHeight);
        EXPECT_EQ(box.Width, c.width);
        EXPECT_EQ(box.Height, c.height);
        EXPECT_EQ(box.ZoomPercent, 100u);
        EXPECT_EQ(box.ScrollX, 0.0f);
    }
    EXPECT_EQ(BuildImagePlan(SourceOf(kDynamicMedia, {}), 1000, 1000).DynamicWidth, 1778u) << "16:9 by default";
}

TEST(GeneratedImageSources, DocumentPagesHaveAFixedBoxWithZoomAndScroll)
{
    // A page ignores the content size and the general stretch key: 500 by 4000 with "fill" still
    // gives 1920 by 1080 and "uniform". Only pdfViewMode changes the stretch, and its value is
    // case-sensitive.
    const DynamicBoxPlan page = BuildDynamicBoxPlan(SourceOf(kPdfDocument, {Text(L"stretch", L"fill")}), 500, 4000);
    EXPECT_EQ(page.Width, 1920u);
    EXPECT_EQ(page.Height, 1080u);
    EXPECT_EQ(page.FixedPoint, L"center");
    EXPECT_EQ(page.Stretch, L"uniform");

    EXPECT_EQ(BuildDynamicBoxPlan(SourceOf(kPdfDocument, {Text(L"pdfViewMode", L"Fill")}), 0, 0).Stretch,
              L"uniformtofill");
    EXPECT_EQ(BuildDynamicBoxPlan(SourceOf(kPdfDocument, {Text(L"pdfViewMode", L"fill")}), 0, 0).Stretch, L"uniform");

    // Zoom is valid from 25 to 400, both included. A value outside resets to 100 and is not
    // clamped, so 401 gives 100, not 400.
    const struct
    {
        std::int64_t setting;
        std::uint32_t zoom;
    } zooms[] = {{24, 100}, {25, 25}, {400, 400}, {401, 100}, {150, 150}, {-100, 100}};
    for (const auto& z : zooms)
    {
        EXPECT_EQ(BuildDynamicBoxPlan(SourceOf(kPdfDocument, {Int(L"pdfViewZoomPercent", z.setting)}), 0, 0).ZoomPercent,
                  z.zoom)
            << z.setting;
    }
    // Scroll settings are in thousandths: 500 becomes 0.5, while -5000 would be -5 and is limited
    // to -1.
    const DynamicBoxPlan scrolled = BuildDynamicBoxPlan(
        SourceOf(kPdfDocument, {Int(L"pdfViewScrollX", 500), Int(L"pdfViewScrollY", -5000)}), 0, 0);
    EXPECT_FLOAT_EQ(scrolled.ScrollX, 0.5f);
    EXPECT_FLOAT_EQ(scrolled.ScrollY, -1.0f);

    // Zoom and scroll change a page's picture, so they change its hash, and only a page's.
    const std::uint64_t base = BuildDynamicBoxPlan(SourceOf(kPdfDocument, {}), 0, 0).Hash;
    EXPECT_EQ(BuildDynamicBoxPlan(SourceOf(kPdfDocument, {}), 0, 0).Hash, base);
    EXPECT_NE(BuildDynamicBoxPlan(SourceOf(kPdfDocument, {Int(L"pdfViewZoomPercent", 200)}), 0, 0).Hash, base);
    EXPECT_NE(BuildDynamicBoxPlan(SourceOf(kPdfDocument, {Int(L"pdfViewScrollY", 10)}), 0, 0).Hash, base);
    const std::uint64_t media = BuildDynamicBoxPlan(SourceOf(kDynamicMedia, {}), 0, 0).Hash;
    EXPECT_EQ(BuildDynamicBoxPlan(SourceOf(kDynamicMedia, {Int(L"pdfViewZoomPercent", 200)}), 0, 0).Hash, media);
    // With 16:9, a content width of 2000 enlarges the box from 16 by 9 to 2000 by 1125, and the
    // hash has to follow.
    EXPECT_NE(BuildDynamicBoxPlan(SourceOf(kDynamicMedia, {}), 2000, 0).Hash, media);
    EXPECT_NE(BuildDynamicBoxPlan(SourceOf(kDynamicMedia, {Text(L"fixedPoint", L"center")}), 0, 0).Hash, media);
}

TEST(GeneratedImageSources, ImagePlanHashesFollowWhatIsDrawn)
{
    // Equal inputs must hash alike on each build, and a change in anything that affects the
    // picture must alter the hash. Each comparison with this base changes one input.
    const std::uint64_t base = BuildImagePlan(DynamicImage({}), 100, 100).Hash;
    EXPECT_EQ(BuildImagePlan(DynamicImage({}), 100, 100).Hash, base);
    EXPECT_NE(BuildImagePlan(DynamicImage({}), 2000, 100).Hash, base) << "the box size";
    EXPECT_NE(BuildImagePlan(DynamicImage({Text(L"stretch", L"fill")}), 100, 100).Hash, base);
    EXPECT_NE(BuildImagePlan(DynamicImage({Text(L"fixedPoint", L"center")}), 100, 100).Hash, base);
    EXPECT_NE(BuildImagePlan(DynamicImage({Flag(L"imageApplyAlphaInLinearSpace", true)}), 100, 100).Hash, base);
    EXPECT_NE(BuildImagePlan(SourceOf(kImage, {Text(L"filePath", L"/a.png")}), 0, 0).Hash,
              BuildImagePlan(SourceOf(kImage, {Text(L"filePath", L"/b.png")}), 0, 0).Hash);
    EXPECT_NE(BuildImagePlan(SourceOf(kImage, {Text(L"filePath", L"/a.png")}), 0, 0).Hash,
              BuildImagePlan(SourceOf(kDynamicMedia, {Text(L"imageFilePath", L"/a.png"), Text(L"mediaKind", L"Image")}),
                             0, 0)
                  .Hash)
        << "the source type";
}

TEST(GeneratedImageSources, DynamicMediaImagesAreStretchedAndAnchoredInTheirBox)
{
    // The size is set by hand, so only stretch and anchor vary. Uniform scales 400 by 100 by 0.5
    // to 200 by 50, and "bottomright" puts it at y 50 to 100. An anchor naming one side centres
    // the other axis, so "left" gives y 25 to 75. The unknown words "middle" and "stretch" act as
    // top left and uniform. Uniform to fill and none may reach outside the box: (200 - 400) / 2 =
    // -100.
    ImagePlan plan;
    plan.DynamicWidth = 200;
    plan.DynamicHeight = 100;
    const struct
    {
        const wchar_t* stretch;
        const wchar_t* fixedPoint;
        std::uint32_t imageWidth;
        std::uint32_t imageHeight;
        Orvex::Tests::Graphics::PixelRect rect;
    } cases[] = {
        {L"uniform", L"topleft", 100, 100, {0, 0, 100, 100}},
        {L"uniform", L"center", 100, 100, {50, 0, 150, 100}},
        {L"uniform", L"top", 100, 100, {50, 0, 150, 100}},
        {L"uniform", L"right", 100, 100, {100, 0, 200, 100}},
        {L"uniform", L"top right", 100, 100, {100, 0, 200, 100}},
        {L"uniform", L"bottomright", 400, 100, {0, 50, 200, 100}},
        {L"uniform", L"bottom left", 400, 100, {0, 50, 200, 100}},
        {L"uniform", L"left", 400, 100, {0, 25, 200, 75}},
        {L"uniform", L"middle", 100, 100, {0, 0, 100, 100}},
        {L"stretch", L"topleft", 100, 100, {0, 0, 100, 100}},
        {L"fill", L"topleft", 100, 100, {0, 0, 200, 100}},
        {L"uniformtofill", L"topleft", 100, 100, {0, 0, 200, 200}},
        {L"uniform to fill", L"center", 100, 100, {0, -50, 200, 150}},
        {L"none", L"bottomright", 50, 20, {150, 80, 200, 100}},
        {L"none", L"center", 400, 300, {-100, -100, 300, 200}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.stretch << " / " << c.fixedPoint);
        plan.Stretch = c.stretch;
        plan.FixedPoint = c.fixedPoint;
        ExpectQuad(DynamicMediaImageVertices(plan, c.imageWidth, c.imageHeight), 200, 100, c.rect);
    }
    EXPECT_TRUE(IsZeroQuad(DynamicMediaImageVertices(plan, 0, 100)));
    EXPECT_TRUE(IsZeroQuad(DynamicMediaImageVertices(ImagePlan{}, 100, 100))) << "a plain image has no box";
}

TEST(GeneratedImageSources, DynamicBoxesZoomAboutTheCentreAndScrollOnlyTheOverflow)
{
    DynamicBoxPlan plan;
    plan.Width = 1920;
    plan.Height = 1080;
    plan.FixedPoint = L"center";
    ExpectQuad(DynamicBoxVertices(plan, 1920, 1080), 1920, 1080, {0, 0, 1920, 1080});

    plan.ZoomPercent = 200;
    // Four floats per vertex: x, y, then the texture coordinates. Index 0 is the top left corner,
    // 4 the top right and 12 the bottom right, in clip coordinates from -1 to 1 with y upwards.
    // Doubling the size about the centre gives -2 to 2.
    const auto zoomed = DynamicBoxVertices(plan, 1920, 1080);
    EXPECT_FLOAT_EQ(zoomed[0], -2.0f);
    EXPECT_FLOAT_EQ(zoomed[1], 2.0f);
    EXPECT_FLOAT_EQ(zoomed[12], 2.0f);
    EXPECT_FLOAT_EQ(zoomed[13], -2.0f);
    EXPECT_FLOAT_EQ(zoomed[14], 1.0f) << "zoom leaves the texture coordinates";

    // Twice the box: one box width of overflow, half of it on each side.
    plan.ScrollX = 0.5f;
    plan.ScrollY = 1.0f;
    // Scroll is a share of the overflow on one side, here 960 pixels across or 540 down, each one
    // clip unit. ScrollX 0.5 shifts left by 0.5, from -2 to -2.5. ScrollY 1 shifts up by 1, which
    // brings the bottom edge from -2 to exactly -1.
    const auto scrolled = DynamicBoxVertices(plan, 1920, 1080);
    EXPECT_FLOAT_EQ(scrolled[0], -2.5f) << "a positive scroll shows more of the right part";
    EXPECT_FLOAT_EQ(scrolled[4], 1.5f);
    EXPECT_FLOAT_EQ(scrolled[1], 3.0f) << "a positive scroll shows more of the lower part";
    EXPECT_FLOAT_EQ(scrolled[13], -1.0f);

    // A page narrower than the box scrolls only along the axis it overflows.
    const auto tall = DynamicBoxVertices(plan, 540, 1080);
    EXPECT_FLOAT_EQ(tall[0], -0.5625f);
    EXPECT_FLOAT_EQ(tall[4], 0.5625f);
    EXPECT_FLOAT_EQ(tall[1], 3.0f);

    SCOPED_TRACE("a fitting page is not moved");
    // Both scroll values are still set from above; with no overflow they have nothing to act on.
    plan.ZoomPercent = 100;
    ExpectQuad(DynamicBoxVertices(plan, 1920, 1080), 1920, 1080, {0, 0, 1920, 1080});
    EXPECT_TRUE(IsZeroQuad(DynamicBoxVertices(plan, 0, 0)));
}

TEST(GeneratedImageSources, AspectFitCentresAndMovesThePicture)
{
    // The square keeps its size and is centred at (1920 - 1080) / 2 = 420. The wide picture is
    // halved to 1920 by 540 and starts at y = 270. The last two arguments shift the result after
    // fitting, without scaling.
    ExpectQuad(AspectFitVertices(1920, 1080, 1080, 1080, 0, 0), 1920, 1080, {420, 0, 1500, 1080});
    ExpectQuad(AspectFitVertices(1920, 1080, 3840, 1080, 0, 0), 1920, 1080, {0, 270, 1920, 810});
    ExpectQuad(AspectFitVertices(1920, 1080, 1080, 1080, -100, 50), 1920, 1080, {320, 50, 1400, 1130});
    EXPECT_TRUE(IsZeroQuad(AspectFitVertices(1920, 0, 100, 100, 0, 0)));
    EXPECT_TRUE(IsZeroQuad(AspectFitVertices(1920, 1080, 100, 0, 0, 0)));
}

TEST(GeneratedImageSources, ClippedAspectFitSamplesOnlyTheVisiblePart)
{
    // 1080 x 1080 fitted into 1920 x 1080 lies at 420..1500.
    const ClippedQuad whole = AspectFitClipVertices(1920, 1080, 1080, 1080, -500, -500, 5000, 5000);
    ASSERT_TRUE(whole.Valid);
    ExpectQuad(whole.Vertices, 1920, 1080, {420, 0, 1500, 1080});

    // The clip cuts both the quad and its texture coordinates, so the picture is not squeezed:
    // (690 - 420) / 1080 = 0.25 across and 540 / 1080 = 0.5 down.
    const ClippedQuad left = AspectFitClipVertices(1920, 1080, 1080, 1080, 0, 0, 690, 540);
    ASSERT_TRUE(left.Valid);
    ExpectQuad(left.Vertices, 1920, 1080, {420, 0, 690, 540}, {0.0f, 0.0f, 0.25f, 0.5f});

    EXPECT_FALSE(AspectFitClipVertices(1920, 1080, 1080, 1080, 0, 0, 420, 1080).Valid) << "touches, shows nothing";
    EXPECT_FALSE(AspectFitClipVertices(1920, 1080, 1080, 1080, 1600, 0, 1900, 1080).Valid);
    EXPECT_FALSE(AspectFitClipVertices(1920, 1080, 1080, 1080, 800, 600, 700, 900).Valid) << "an inverted clip";
    // A NaN edge must give an invalid result and not a quad with NaN vertices.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(AspectFitClipVertices(1920, 1080, 1080, 1080, 0, 0, nan, 1080).Valid);
    EXPECT_FALSE(AspectFitClipVertices(0, 1080, 1080, 1080, 0, 0, 100, 100).Valid);
}

TEST(GeneratedImageSources, SourcePreviewsFitOrKeepTheirOwnSize)
{
    // The first flag keeps the source's own size at the top left corner, without centring; the
    // second allows snapping to the target.
    const SourcePreviewGeometry natural = BuildSourcePreviewGeometry(1920, 1080, 640, 360, true, true);
    EXPECT_EQ(natural.X, 0.0);
    EXPECT_EQ(natural.Y, 0.0);
    EXPECT_EQ(natural.Width, 640.0);
    EXPECT_EQ(natural.Height, 360.0);
    ExpectQuad(natural.Vertices, 1920, 1080, {0, 0, 640, 360});

    const SourcePreviewGeometry fitted = BuildSourcePreviewGeometry(1920, 1080, 1000, 1000, false, true);
    EXPECT_DOUBLE_EQ(fitted.X, 420.0);
    EXPECT_DOUBLE_EQ(fitted.Width, 1080.0);
    ExpectQuad(fitted.Vertices, 1920, 1080, {420, 0, 1500, 1080});

    // Fitting gives a height of 1080 * 1919 / 1920 = 1079.44, which would leave a strip thinner
    // than a pixel. Snapping fills the target instead. Without it, the preview below starts at y =
    // 0.28.
    const SourcePreviewGeometry snapped = BuildSourcePreviewGeometry(1919, 1080, 1920, 1080, false, true);
    EXPECT_EQ(snapped.Width, 1919.0);
    EXPECT_EQ(snapped.Height, 1080.0);
    EXPECT_EQ(snapped.X, 0.0);
    ExpectQuad(snapped.Vertices, 1919, 1080, {0, 0, 1919, 1080});

    const SourcePreviewGeometry unsnapped = BuildSourcePreviewGeometry(1919, 1080, 1920, 1080, false, false);
    EXPECT_LT(unsnapped.Height, 1080.0);
    EXPECT_GT(unsnapped.Y, 0.0);

    // One side of 0 is enough to make the preview empty, even when it keeps its own size.
    const SourcePreviewGeometry empty = BuildSourcePreviewGeometry(1920, 1080, 0, 1080, true, true);
    EXPECT_EQ(empty.Width, 0.0);
    EXPECT_TRUE(IsZeroQuad(empty.Vertices));
}

} // namespace
