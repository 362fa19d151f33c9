/*
 * Checks a scene preview built from flat coloured quads: a background, a tile per shown source and
 * a glyph telling its kind. Most tests fill a render state and a scene with the helpers below,
 * call the builder, and turn the quads' vertices back into target pixels to compare edges. Quads
 * come out in drawing order, background first, so the tests find them by index or by filtering on
 * colour. Scene size and target size are often equal, which makes scene units and pixels the same;
 * other cases change the ratio to test the scaling. The choice of when to use the preview and the
 * fitting of a scene into a target are tested separately.
 */
#include "runtime/graphics/composition/DynamicCameraGridLayout.h"
#include "runtime/graphics/composition/SimplifiedScenePreview.h"
#include "tests/graphics/support/GraphicsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
using namespace Orvex::Native::Graphics::Composition;
using Orvex::Tests::Graphics::Thrown;
using Orvex::Tests::Graphics::ThrownBy;

// The default ("dark") palette's background and glyph colours and their tile mix.
constexpr std::uint32_t kBackground = 0xFF1F2937u;
constexpr std::uint32_t kGlyph = 0xFFE5E7EBu;
// The value fits a step of 14 percent from background to glyph colour with the fraction dropped.
// For red that is 31 + 0.14 x 198 = 58.72, so 58, or 0x3A.
constexpr std::uint32_t kTile = 0xFF3A4350u;
// The head and the shoulders are 32 horizontal strips each, and the last quad is the bar below
// them. The glyph shape test indexes the quads in this order.
constexpr std::size_t kPersonGlyphQuads = 32 + 32 + 1;

// The name repeats the id, and every scene belongs to layout L1 unless a test changes it. Nested
// scenes are looked up by layout, so this default matters there.
SceneRenderScene Scene(std::wstring id, std::uint32_t width, std::uint32_t height)
{
    SceneRenderScene scene;
    scene.id = std::move(id);
    scene.layoutId = L"L1";
    scene.name = scene.id;
    scene.width = width;
    scene.height = height;
    return scene;
}

SceneRenderSource Source(std::wstring id, std::int32_t type)
{
    SceneRenderSource source;
    source.id = std::move(id);
    source.sourceType = type;
    return source;
}

// A top-left aligned item of its natural size.
SceneRenderItem& AddItem(SceneRenderScene& scene, std::wstring id, std::wstring sourceId, double x, double y,
                         double width, double height)
{
    SceneRenderItem& item = scene.items.emplace_back();
    item.id = std::move(id);
    item.sourceId = std::move(sourceId);
    // The size is read after the item was added, so orders count up from 1. A test that wants
    // another order overwrites it through the returned reference, which callers use before adding
    // a further item.
    item.displayOrder = static_cast<std::int64_t>(scene.items.size());
    item.alignment = 1 | 4;
    item.x = x;
    item.y = y;
    item.referenceWidth = width;
    item.referenceHeight = height;
    return item;
}

struct Pixel
{
    double x;
    double y;
};

// Undoes the projection for one corner. Clip space runs from -1 to 1 with y upwards, while pixels
// start at the top left, hence the flipped y: in a 400 pixel target, y = 1 gives 0 and y = -1
// gives 400.
Pixel Corner(const SimplifiedScenePreviewQuad& quad, int index, double targetWidth, double targetHeight)
{
    return {(quad.Vertices[index * 4] + 1.0) / 2.0 * targetWidth,
            (1.0 - quad.Vertices[index * 4 + 1]) / 2.0 * targetHeight};
}

// Keeps the order of the input, so an index into the result still follows drawing order within
// that colour.
std::vector<SimplifiedScenePreviewQuad> OfColor(const std::vector<SimplifiedScenePreviewQuad>& quads,
                                                std::uint32_t color)
{
    std::vector<SimplifiedScenePreviewQuad> matching;
    for (const SimplifiedScenePreviewQuad& quad : quads)
    {
        if (quad.Color == color)
        {
            matching.push_back(quad);
        }
    }
    return matching;
}

void ExpectRect(const SimplifiedScenePreviewQuad& quad, double tw, double th, double left, double top, double right,
                double bottom, const std::string& what)
{
    // Vertices are stored as floats, so converting them back to pixels is not exact. A hundredth
    // of a pixel still tells a half-pixel inset from none.
    constexpr double kTolerance = 0.01;
    const Pixel expected[4] = {{left, top}, {right, top}, {left, bottom}, {right, bottom}};
    for (int index = 0; index < 4; ++index)
    {
        const Pixel corner = Corner(quad, index, tw, th);
        EXPECT_NEAR(corner.x, expected[index].x, kTolerance) << what << " corner " << index;
        EXPECT_NEAR(corner.y, expected[index].y, kTolerance) << what << " corner " << index;
        // Bit 0 of the corner index means right and bit 1 means bottom, which gives the texture
        // coordinates directly: corner 2 is the bottom left, with u = 0 and v = 1.
        EXPECT_EQ(quad.Vertices[index * 4 + 2], static_cast<float>(index & 1)) << what;
        EXPECT_EQ(quad.Vertices[index * 4 + 3], static_cast<float>(index >> 1)) << what;
    }
}

TEST(SimplifiedScenePreview, IsUsedOnlyWhenStateDisplayAndSceneFeedAllAskForIt)
{
    struct Case
    {
        bool allowed;
        std::uint32_t displayKind;
        std::uint32_t feedKind;
        std::uint8_t flags;
        bool expected;
    };
    // Four conditions must hold together: the state allows it, the display kind is 5, the feed
    // kind is 3 and flag bit 0x2 is set. 0xFF passes because other bits do not matter, while 0xFD
    // has every bit except that one. The remaining cases break one condition each.
    for (const Case& c : {Case{true, 5, 3, 2, true}, Case{true, 5, 3, 0xFF, true}, Case{true, 5, 3, 0, false},
                          Case{true, 5, 3, 0xFD, false}, Case{false, 5, 3, 2, false}, Case{true, 4, 3, 2, false},
                          Case{true, 5, 1, 2, false}, Case{true, 5, 4, 2, false}})
    {
        SceneRenderState state;
        state.simplifiedScenePreview = c.allowed;
        DisplayFeedDescriptor feed;
        feed.kind = c.feedKind;
        feed.flags = c.flags;
        EXPECT_EQ(UsesSimplifiedScenePreview(state, feed, c.displayKind), c.expected)
            << c.allowed << ' ' << c.displayKind << ' ' << c.feedKind << ' ' << int(c.flags);
    }
}

TEST(FittedTargetViewport, FitsCentresAndFillsAWholeFitWithinAPixel)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::uint32_t sceneWidth, sceneHeight, targetWidth, targetHeight;
        double fraction;
        bool fill;
        SceneViewport expected;
    };
    // For 1920 x 1080 in 1000 x 1000 the width limits the scale, and the height of 562.5 rounds to
    // 563. The border above is (1000 - 563) / 2 = 218.5, cut to 218. The reported scales come from
    // the rounded sizes, so x and y can differ slightly. A fraction that is NaN, negative or above
    // 1 counts as 1, and a zero scene or target side counts as 1.
    for (const Case& c : {
             Case{1920, 1080, 1920, 1080, 0.5, true, {480, 270, 960, 540, 0.5, 0.5}},
             Case{1920, 1080, 1000, 1000, 1.0, false, {0, 218, 1000, 563, 1000.0 / 1920, 563.0 / 1080}},
             Case{1920, 1080, 1000, 1000, nan, false, {0, 218, 1000, 563, 1000.0 / 1920, 563.0 / 1080}},
             Case{1920, 1080, 1000, 1000, -2.0, false, {0, 218, 1000, 563, 1000.0 / 1920, 563.0 / 1080}},
             Case{1920, 1080, 1000, 1000, 3.0, false, {0, 218, 1000, 563, 1000.0 / 1920, 563.0 / 1080}},
             Case{1920, 1080, 1919, 1080, 1.0, true, {0, 0, 1919, 1080, 1919.0 / 1920, 1.0}},
             Case{1920, 1080, 1919, 1080, 1.0, false, {0, 0, 1919, 1079, 1919.0 / 1920, 1079.0 / 1080}},
             // Only the whole fit fills; a fraction just under it keeps its border.
             Case{1920, 1080, 1919, 1080, 0.9999999, true, {0, 0, 1919, 1079, 1919.0 / 1920, 1079.0 / 1080}},
             // Two pixels off is a real border, not a rounding sliver.
             Case{1920, 1080, 1920, 1082, 1.0, true, {0, 1, 1920, 1080, 1.0, 1.0}},
             Case{0, 0, 10, 20, 1.0, false, {0, 5, 10, 10, 10.0, 10.0}},
             Case{100, 100, 0, 0, 1.0, false, {0, 0, 1, 1, 0.01, 0.01}},
         })
    {
        SceneRenderScene scene = Scene(L"s", c.sceneWidth, c.sceneHeight);
        const SceneViewport viewport = FittedTargetViewport(scene, c.targetWidth, c.targetHeight, c.fraction, c.fill);
        const std::string what = std::to_string(c.targetWidth) + "x" + std::to_string(c.targetHeight) + " at " +
                                 std::to_string(c.fraction);
        EXPECT_EQ(viewport.X, c.expected.X) << what;
        EXPECT_EQ(viewport.Y, c.expected.Y) << what;
        EXPECT_EQ(viewport.Width, c.expected.Width) << what;
        EXPECT_EQ(viewport.Height, c.expected.Height) << what;
        EXPECT_DOUBLE_EQ(viewport.ScaleX, c.expected.ScaleX) << what;
        EXPECT_DOUBLE_EQ(viewport.ScaleY, c.expected.ScaleY) << what;
    }
}

// An image source gives the shortest complete result, background, tile and glyph, so each theme
// colour can be read at a fixed index.
TEST(SimplifiedScenePreview, TileColourMixesTheThemeBackgroundAndGlyphColours)
{
    struct Case
    {
        std::wstring theme;
        std::uint32_t background, glyph, tile;
    };
    for (const Case& c : {Case{L"dark", kBackground, kGlyph, kTile},
                          Case{L"high-contrast", 0xFF000000u, 0xFFFFFFFFu, 0xFF232323u},
                          Case{L"light", 0xFFFFFFFFu, 0xFF25364Au, 0xFFE0E2E5u}})
    {
        SceneRenderState state;
        state.appearanceTheme = c.theme;
        state.sources.push_back(Source(L"img", 1));
        SceneRenderScene scene = Scene(L"s", 100, 100);
        AddItem(scene, L"it", L"img", 10, 10, 50, 50);
        const std::vector<SimplifiedScenePreviewQuad> quads = BuildSimplifiedScenePreview(state, scene, 100, 100);
        // A wrong count ends the test here, before the indexing below could run past the end.
        ASSERT_EQ(quads.size(), 3u);
        EXPECT_EQ(quads[0].Color, c.background);
        ExpectRect(quads[0], 100, 100, 0, 0, 100, 100, "background");
        EXPECT_EQ(quads[1].Color, c.tile);
        EXPECT_EQ(quads[2].Color, c.glyph);
    }
}

TEST(SimplifiedScenePreview, GlyphTellsTheKindOfSource)
{
    struct Case
    {
        std::int32_t type;
        std::size_t glyphQuads;
        std::size_t tiles;
    };
    // Expected are 65 quads for a person, three text lines, one picture frame, or no glyph on
    // types 12 and 13. Types 6, 7, 35, 38 and 78 get no tile either. Type 0 can show another
    // scene, but with no scene id set it is drawn like a picture.
    for (const Case& c : {Case{2, kPersonGlyphQuads, 1}, Case{16, kPersonGlyphQuads, 1}, Case{37, kPersonGlyphQuads, 1},
                          Case{8, 3, 1}, Case{9, 3, 1}, Case{12, 0, 1}, Case{13, 0, 1}, Case{0, 1, 1}, Case{1, 1, 1},
                          Case{36, 1, 1}, Case{6, 0, 0}, Case{7, 0, 0}, Case{35, 0, 0}, Case{38, 0, 0},
                          Case{78, 0, 0}})
    {
        SceneRenderState state;
        state.sources.push_back(Source(L"src", c.type));
        SceneRenderScene scene = Scene(L"s", 100, 100);
        AddItem(scene, L"it", L"src", 0, 0, 100, 100);
        const std::vector<SimplifiedScenePreviewQuad> quads = BuildSimplifiedScenePreview(state, scene, 100, 100);
        EXPECT_EQ(OfColor(quads, kTile).size(), c.tiles) << c.type;
        EXPECT_EQ(OfColor(quads, kGlyph).size(), c.glyphQuads) << c.type;
        // The total also catches quads in any colour the two filters above would miss. The extra
        // one is the background, present even when the source draws nothing.
        EXPECT_EQ(quads.size(), 1 + c.tiles + c.glyphQuads) << c.type;
    }
}

TEST(SimplifiedScenePreview, ItemsWithoutAPictureDrawNothingAndTheRestKeepDrawOrder)
{
    SceneRenderState state;
    state.sources.push_back(Source(L"img", 1));
    state.sources.push_back(Source(L"img", 2)); // a later duplicate id is never used
    SceneRenderScene scene = Scene(L"s", 100, 100);
    // This item is added first but has the higher order, so its tile must come after that of the
    // next one. That shows the order comes from the field and not from the list position.
    AddItem(scene, L"top", L"img", 50, 50, 10, 10).displayOrder = 9;
    AddItem(scene, L"bottom", L"img", 0, 0, 10, 10).displayOrder = 1;
    AddItem(scene, L"transparent", L"img", 20, 20, 10, 10).opacity = 0.0;
    AddItem(scene, L"negative", L"img", 20, 20, 10, 10).opacity = -0.5;
    AddItem(scene, L"unsourced", L"", 20, 20, 10, 10);
    AddItem(scene, L"missing", L"gone", 20, 20, 10, 10);
    AddItem(scene, L"hidden", L"img", 20, 20, 10, 10).visible = false;

    const std::vector<SimplifiedScenePreviewQuad> quads = BuildSimplifiedScenePreview(state, scene, 100, 100);
    // The background plus a tile and a one-quad glyph for each of two items. Had the later
    // duplicate source been used, each glyph would have 65 quads.
    ASSERT_EQ(quads.size(), 5u);
    EXPECT_EQ(quads[1].Color, kTile);
    ExpectRect(quads[1], 100, 100, 0.5, 0.5, 9.5, 9.5, "bottom tile");
    EXPECT_EQ(quads[2].Color, kGlyph);
    EXPECT_EQ(quads[3].Color, kTile);
    ExpectRect(quads[3], 100, 100, 50.5, 50.5, 59.5, 59.5, "top tile");
}

TEST(SimplifiedScenePreview, TilesAreInsetByHalfAPixelOrEightPercentWhenTiny)
{
    struct Case
    {
        double size;
        double inset; // pixels
    };
    // The inset is the smaller of half a pixel and 8 percent of the size, and the rules meet at
    // 6.25 pixels. Size 6 gives 0.48, while size 7 would give 0.56 and is held at 0.5.
    for (const Case& c : {Case{4, 0.32}, Case{6, 0.48}, Case{7, 0.5}, Case{100, 0.5}, Case{1, 0.08}})
    {
        SceneRenderState state;
        // Type 12 has a tile but no glyph, which leaves just two quads to expect.
        state.sources.push_back(Source(L"solid", 12));
        SceneRenderScene scene = Scene(L"s", 200, 200);
        AddItem(scene, L"it", L"solid", 20, 40, c.size, c.size);
        const std::vector<SimplifiedScenePreviewQuad> quads = BuildSimplifiedScenePreview(state, scene, 200, 200);
        ASSERT_EQ(quads.size(), 2u);
        ExpectRect(quads[1], 200, 200, 20 + c.inset, 40 + c.inset, 20 + c.size - c.inset, 40 + c.size - c.inset,
                   "tile of " + std::to_string(c.size));
    }
}

TEST(SimplifiedScenePreview, TilesAreMeasuredInTargetPixels)
{
    // A 100 x 100 canvas tile drawn into a 400 x 400 target is 400 pixels wide.
    SceneRenderState state;
    state.sources.push_back(Source(L"solid", 12));
    SceneRenderScene scene = Scene(L"s", 100, 100);
    AddItem(scene, L"it", L"solid", 0, 0, 100, 100);
    // The height limits the scale to 4, so the scene covers 400 of the 800 pixels and starts at x
    // = 200. The inset is applied after scaling; done before, it would be 2 pixels instead of 0.5.
    // The background covers the fitted scene, not the whole target.
    const std::vector<SimplifiedScenePreviewQuad> quads = BuildSimplifiedScenePreview(state, scene, 800, 400);
    ASSERT_EQ(quads.size(), 2u);
    ExpectRect(quads[0], 800, 400, 200, 0, 600, 400, "background");
    ExpectRect(quads[1], 800, 400, 200.5, 0.5, 599.5, 399.5, "tile");
}

TEST(SimplifiedScenePreview, GlyphShapesFollowTheirSlot)
{
    SceneRenderState state;
    state.sources.push_back(Source(L"cam", 2));
    state.sources.push_back(Source(L"text", 8));
    state.sources.push_back(Source(L"img", 1));
    SceneRenderScene scene = Scene(L"s", 400, 400);
    AddItem(scene, L"cam", L"cam", 0, 0, 100, 100);
    AddItem(scene, L"text", L"text", 0, 200, 100, 100);
    AddItem(scene, L"img", L"img", 200, 200, 100, 50);
    const std::vector<SimplifiedScenePreviewQuad> quads = BuildSimplifiedScenePreview(state, scene, 400, 400);
    // Items were added in the order camera, text, image, so indices 0 to 64 are the person, 65 to
    // 67 the text lines and 68 the picture frame.
    const std::vector<SimplifiedScenePreviewQuad> glyphs = OfColor(quads, kGlyph);
    ASSERT_EQ(glyphs.size(), kPersonGlyphQuads + 3 + 1);

    // Person: a square frame of side min(78, 82, 232) = 78 centred in the 100 x 100 slot.
    const double left = 11.0;
    const double side = 78.0;
    // Turns a fraction of the person's frame into a pixel. One function serves both axes because
    // the slot is square and starts at 0, 0.
    const auto frame = [&](double fraction) { return left + fraction * side; };
    // The head's top strip starts at a point; its middle strip is 0.16 of the frame wide a side.
    for (int corner : {0, 1})
    {
        EXPECT_NEAR(Corner(glyphs[0], corner, 400, 400).x, 50, 0.01);
        EXPECT_NEAR(Corner(glyphs[0], corner, 400, 400).y, frame(0.10), 0.01);
    }
    // The head spans 0.10 to 0.42 of the frame in 32 equal strips of 0.01. Strip 16 therefore
    // starts at 0.10 + 0.16 = 0.26, the centre, where the head is widest.
    const Pixel middle = Corner(glyphs[16], 0, 400, 400);
    EXPECT_NEAR(middle.x, 50 - 0.16 * side, 0.01);
    EXPECT_NEAR(middle.y, frame(0.26), 0.01);
    // The shoulders widen from a point to 0.34 of the frame a side at their bottom.
    EXPECT_NEAR(Corner(glyphs[32], 0, 400, 400).x, 50, 0.01);
    EXPECT_NEAR(Corner(glyphs[32], 0, 400, 400).y, frame(0.51), 0.01);
    // Corners 2 and 3 are the bottom of the last shoulder strip. It ends at 0.79, exactly where
    // the base bar starts and with the same width, so the two join without a gap or step.
    EXPECT_NEAR(Corner(glyphs[63], 2, 400, 400).x, 50 - 0.34 * side, 0.01);
    EXPECT_NEAR(Corner(glyphs[63], 3, 400, 400).x, 50 + 0.34 * side, 0.01);
    EXPECT_NEAR(Corner(glyphs[63], 3, 400, 400).y, frame(0.79), 0.01);
    ExpectRect(glyphs[64], 400, 400, frame(0.16), frame(0.79), frame(0.84), frame(0.89), "base bar");

    // The text slot starts at y = 200, so the lines lie 32, 47 and 62 pixels into it, each 5.5
    // high. The first two are centred with margins of 18; the last keeps the left edge and stops
    // earlier.
    ExpectRect(glyphs[65], 400, 400, 18, 232, 82, 237.5, "first text line");
    ExpectRect(glyphs[66], 400, 400, 18, 247, 82, 252.5, "second text line");
    ExpectRect(glyphs[67], 400, 400, 18, 262, 60, 267.5, "short text line");

    // Frame: 47.5 (0.95 x 50) wide and 30 (0.6 x 50) high, centred in the 100 x 50 slot.
    ExpectRect(glyphs[68], 400, 400, 250 - 23.75, 225 - 15, 250 + 23.75, 225 + 15, "frame");
}

TEST(SimplifiedScenePreview, PersonGlyphIsBoundedByTheViewportHeight)
{
    SceneRenderState state;
    state.sources.push_back(Source(L"cam", 2));
    SceneRenderScene scene = Scene(L"s", 100, 100);
    // The same 100 x 100 slot as in the shape test, but in a viewport 100 pixels high instead of
    // 400. The third bound, 0.58 of that height, drops from 232 to 58 and becomes the smallest.
    AddItem(scene, L"cam", L"cam", 0, 0, 100, 100);
    const std::vector<SimplifiedScenePreviewQuad> glyphs =
        OfColor(BuildSimplifiedScenePreview(state, scene, 100, 100), kGlyph);
    ASSERT_EQ(glyphs.size(), kPersonGlyphQuads);
    // Side min(78, 82, 58) = 58, the frame from 21 to 79.
    ExpectRect(glyphs[64], 100, 100, 21 + 0.16 * 58, 21 + 0.79 * 58, 21 + 0.84 * 58, 21 + 0.89 * 58, "base bar");
}

// The argument's type picks the overload and with it the stored kind, so callers must pass the
// exact type. A plain int would be ambiguous between the integer, double and boolean versions.
SceneRenderSourceSetting Setting(std::wstring key, std::int64_t value)
{
    return {std::move(key), SceneRenderValueInt64, false, value, 0.0, L""};
}

SceneRenderSourceSetting Setting(std::wstring key, double value)
{
    return {std::move(key), SceneRenderValueDouble, false, 0, value, L""};
}

// Text must arrive as a std::wstring. A bare wide literal would choose the boolean overload,
// because pointer to bool is a built-in conversion and is preferred over building a string.
SceneRenderSourceSetting Setting(std::wstring key, std::wstring value)
{
    return {std::move(key), SceneRenderValueText, false, 0, 0.0, std::move(value)};
}

SceneRenderSourceSetting Setting(std::wstring key, bool value)
{
    return {std::move(key), SceneRenderValueBoolean, value, 0, 0.0, L""};
}

// The expected slots come from the real layout function, fed with the settings each case should
// lead to. What is tested is therefore how source settings and item scales are read and how slots
// are placed in the tile, not the layout arithmetic itself.
TEST(SimplifiedScenePreview, CameraGridShowsOneTileWithAPersonPerSlot)
{
    using Orvex::Native::Core::BuildDynamicCameraGridSlotLayout;
    using Orvex::Native::Core::DynamicCameraGridSettings;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::string name;
        std::vector<SceneRenderSourceSetting> settings;
        double scaleX, scaleY; // the item's scales
        DynamicCameraGridSettings expected;
    };
    const auto grid = [](std::uint32_t width, std::uint32_t height, std::uint32_t count) {
        DynamicCameraGridSettings settings;
        settings.Width = width;
        settings.Height = height;
        settings.ParticipantCount = count;
        return settings;
    };
    // Expected result of the "styled" case. Words are matched without regard to case or
    // surrounding blanks, so " FILL " counts. A NaN margin becomes 0 and a padding of 1000 is
    // capped at 512.
    DynamicCameraGridSettings styled = grid(1920, 1080, 3);
    styled.SlotFitMode = 0;
    styled.HorizontalAlignment = 0;
    styled.VerticalAlignment = 2;
    styled.Gap = 20;
    styled.ContainerMargin = 0;
    styled.ContainerPadding = 512;
    // Expected result of the "otherwise" case. The unknown fit mode "stretch" and the gap of -4
    // have no line here, because both should end at the values a fresh settings object has.
    DynamicCameraGridSettings otherwise = grid(1920, 1080, 5);
    otherwise.HorizontalAlignment = 2;
    otherwise.VerticalAlignment = 0;
    otherwise.ContainerMargin = 7.5;

    // Participant counts are held within 1 to 12 and the width is capped at 8192. In the "flexy"
    // cases a scale above 1 is a displayed size and replaces the grid size after rounding: 3839.6
    // gives 3840, even over a width setting of 1000. Scales of 0.5 and 1 leave the grid size
    // alone, and so does switching the behaviour off.
    const std::vector<Case> cases = {
        {"defaults", {}, 1, 1, grid(1920, 1080, 4)},
        {"no participants", {Setting(L"participantCount", std::int64_t{0})}, 1, 1, grid(1920, 1080, 1)},
        {"negative participants", {Setting(L"participantCount", std::int64_t{-3})}, 1, 1, grid(1920, 1080, 1)},
        {"two participants", {Setting(L"participantCount", std::int64_t{2})}, 1, 1, grid(1920, 1080, 2)},
        {"too many participants", {Setting(L"participantCount", std::int64_t{20})}, 1, 1, grid(1920, 1080, 12)},
        {"sized", {Setting(L"width", std::int64_t{3840}), Setting(L"height", std::int64_t{1080})}, 1, 1,
         grid(3840, 1080, 4)},
        {"oversized", {Setting(L"width", std::int64_t{100000})}, 1, 1, grid(8192, 1080, 4)},
        {"flexy", {Setting(L"width", std::int64_t{1000})}, 3839.6, 1080.4, grid(3840, 1080, 4)},
        {"flexy small scale", {}, 0.5, 1.0, grid(1920, 1080, 4)},
        {"flexy off", {Setting(L"behavior.flexy", false)}, 3840, 1080, grid(1920, 1080, 4)},
        {"styled",
         {Setting(L"participantCount", std::int64_t{3}), Setting(L"slotFitMode", std::wstring(L" FILL ")),
          Setting(L"horizontalAlignment", std::wstring(L"\tLeft")), Setting(L"verticalAlignment", std::wstring(L"BOTTOM")),
          Setting(L"gap", 20.0), Setting(L"containerMargin", nan), Setting(L"containerPadding", 1000.0)},
         1, 1, styled},
        {"otherwise",
         {Setting(L"participantCount", std::int64_t{5}), Setting(L"slotFitMode", std::wstring(L"stretch")),
          Setting(L"horizontalAlignment", std::wstring(L"RIGHT ")), Setting(L"verticalAlignment", std::wstring(L"top")),
          Setting(L"gap", -4.0), Setting(L"containerMargin", 7.5)},
         1, 1, otherwise},
    };
    for (const Case& c : cases)
    {
        SceneRenderState state;
        SceneRenderSource source = Source(L"grid", 25);
        source.settings = c.settings;
        state.sources.push_back(source);
        // Scene and target have the same size and the item sits at the origin, so item coordinates
        // are target pixels without further scaling.
        SceneRenderScene scene = Scene(L"s", 3840, 2160);
        SceneRenderItem& item = AddItem(scene, L"it", L"grid", 0, 0, 1920, 1080);
        item.horizontalScale = c.scaleX;
        item.verticalScale = c.scaleY;
        // A scale of magnitude above 1 is the displayed size; otherwise the item shows its natural size.
        const double tileWidth = std::abs(c.scaleX) > 1 ? std::abs(c.scaleX) : 1920;
        const double tileHeight = std::abs(c.scaleY) > 1 ? std::abs(c.scaleY) : 1080;

        const std::vector<SimplifiedScenePreviewQuad> quads = BuildSimplifiedScenePreview(state, scene, 3840, 2160);
        const std::vector<SimplifiedScenePreviewQuad> tiles = OfColor(quads, kTile);
        const auto slots = BuildDynamicCameraGridSlotLayout(c.expected, 1920, 1080);
        // Equal counts also show that the grid draws no tile of its own around the slots.
        ASSERT_EQ(tiles.size(), slots.size()) << c.name;
        EXPECT_EQ(OfColor(quads, kGlyph).size(), slots.size() * kPersonGlyphQuads) << c.name;
        for (std::size_t index = 0; index < slots.size(); ++index)
        {
            // Each tile is its slot in fractions of the item's tile, less a half-pixel gap.
            const double left = slots[index].X / c.expected.Width * tileWidth;
            // Grid size and tile size can differ. In the "sized" case a 3840 wide grid is squeezed
            // into a 1920 wide tile, so a slot at x = 960 would start at 960 / 3840 x 1920 = 480.
            const double top = slots[index].Y / c.expected.Height * tileHeight;
            const double right = (slots[index].X + slots[index].Width) / c.expected.Width * tileWidth;
            const double bottom = (slots[index].Y + slots[index].Height) / c.expected.Height * tileHeight;
            // Same inset rule as for ordinary tiles, taken per axis because a slot need not be
            // square.
            const double insetX = std::min(0.5, 0.08 * (right - left));
            const double insetY = std::min(0.5, 0.08 * (bottom - top));
            ExpectRect(tiles[index], 3840, 2160, left + insetX, top + insetY, right - insetX, bottom - insetY,
                       c.name + " slot " + std::to_string(index));
        }
    }
}

TEST(SimplifiedScenePreview, NestedScenesAreDrawnInsideTheirTile)
{
    SceneRenderState state;
    state.layoutId = L"L1";
    state.sources.push_back(Source(L"cam", 2));
    SceneRenderSource nestedSource = Source(L"nested", 0);
    nestedSource.displayedSceneId = L"inner";
    state.sources.push_back(nestedSource);
    SceneRenderScene inner = Scene(L"inner", 200, 200);
    // The inner scene is drawn at half size, 200 into 100. This camera at 100, 0 therefore moves
    // by 50, 0 inside the tile at 200, 200 and spans 250 to 300 by 200 to 250 before the inset.
    AddItem(inner, L"cam", L"cam", 100, 0, 100, 100);
    state.scenes.push_back(inner);

    // The outer scene is passed to the builder directly and is not stored in the state; only
    // scenes reached through a source have to be there.
    SceneRenderScene outer = Scene(L"outer", 400, 400);
    AddItem(outer, L"nest", L"nested", 200, 200, 100, 100);
    const std::vector<SimplifiedScenePreviewQuad> quads = BuildSimplifiedScenePreview(state, outer, 400, 400);
    // One background, one camera tile and its glyph. The nesting item adds no tile, and the inner
    // scene adds no background of its own.
    ASSERT_EQ(quads.size(), 1 + 1 + kPersonGlyphQuads);
    // The inner scene fills the 100 x 100 tile; its camera sits in the tile's top-right quarter.
    ExpectRect(quads[1], 400, 400, 250.5, 200.5, 299.5, 249.5, "nested camera tile");

    // The nested scene is the one of the showing scene's layout, even when the active
    // layout has a scene of that id first.
    SceneRenderState otherLayout = state;
    otherLayout.layoutId = L"L2";
    // This scene has the same id but no items. If it were picked by mistake, the camera tile would
    // be missing and the count below would fail.
    SceneRenderScene elsewhere = Scene(L"inner", 200, 200);
    elsewhere.layoutId = L"L2";
    otherLayout.scenes.clear();
    otherLayout.scenes.push_back(elsewhere);
    otherLayout.scenes.push_back(inner);
    const std::vector<SimplifiedScenePreviewQuad> ofLayout = BuildSimplifiedScenePreview(otherLayout, outer, 400, 400);
    ASSERT_EQ(ofLayout.size(), quads.size());
    ExpectRect(ofLayout[1], 400, 400, 250.5, 200.5, 299.5, 249.5, "camera tile of the layout's scene");

    // A nested scene named "content_master", or one that cannot be found, is a plain tile.
    for (const std::wstring& name : {std::wstring(L"content_master"), std::wstring(L"gone")})
    {
        // Each round works on its own copy, so clearing the scenes or renaming one does not leak
        // into the other round.
        SceneRenderState plain = state;
        if (name == L"gone")
        {
            plain.scenes.clear();
        }
        else
        {
            // Only the name changes; the id still matches what the source shows. The scene would
            // be found, so it is the name that keeps it from being drawn.
            plain.scenes.Edit(0).name = name;
        }
        const std::vector<SimplifiedScenePreviewQuad> tile = BuildSimplifiedScenePreview(plain, outer, 400, 400);
        ASSERT_EQ(tile.size(), 3u);
        ExpectRect(tile[1], 400, 400, 200.5, 200.5, 299.5, 299.5, "plain tile");
        // Here the width limits the glyph. Both picture frames tested fit one rule: the width is
        // the smaller of 0.68 of the tile width and 0.95 of its height, and the height is the
        // smaller of 0.72 of that width and 0.6 of the tile height.
        EXPECT_EQ(tile[2].Color, kGlyph);
        // 68 (0.68 x 100) wide and 48.96 (0.72 x 68) high.
        ExpectRect(tile[2], 400, 400, 250 - 34, 250 - 24.48, 250 + 34, 250 + 24.48, "frame glyph");
    }
}

TEST(SimplifiedScenePreview, ASceneShowingItselfStopsAfterThirtyThreeLevels)
{
    SceneRenderState state;
    state.layoutId = L"L1";
    state.sources.push_back(Source(L"cam", 2));
    SceneRenderSource self = Source(L"self", 0);
    self.displayedSceneId = L"loop";
    state.sources.push_back(self);
    SceneRenderScene loop = Scene(L"loop", 100, 100);
    AddItem(loop, L"cam", L"cam", 0, 0, 50, 50);
    // The inner copy covers the whole scene, so it never gets smaller from level to level. Size
    // cannot end the recursion, only the depth limit can.
    AddItem(loop, L"again", L"self", 0, 0, 100, 100);
    state.scenes.push_back(loop);

    const std::vector<SimplifiedScenePreviewQuad> quads = BuildSimplifiedScenePreview(state, loop, 100, 100);
    // Each level adds one camera tile, so the tile count is the number of levels drawn: the scene
    // itself and 32 nested copies. Past the limit nothing is added, not even the plain tile that a
    // scene which cannot be found would get.
    EXPECT_EQ(OfColor(quads, kTile).size(), 33u);
    // That is 1 + 33 x 66 = 2179 quads with a single background.
    EXPECT_EQ(quads.size(), 1 + 33 * (1 + kPersonGlyphQuads));
}

TEST(SimplifiedScenePreview, GroupsAreDrawnFromTheirOwnCanvas)
{
    SceneRenderState state;
    state.sources.push_back(Source(L"cam", 2));
    state.sources.push_back(Source(L"grp", 15));
    SceneRenderScene scene = Scene(L"s", 400, 400);
    AddItem(scene, L"grp", L"grp", 100, 100, 200, 100);
    // The child's position counts from the group's top left corner. With the group at 100, 100 it
    // appears at 200, 100 in the scene.
    AddItem(scene, L"child", L"cam", 100, 0, 100, 100).parentGroupItemId = L"grp";

    const std::vector<SimplifiedScenePreviewQuad> quads = BuildSimplifiedScenePreview(state, scene, 400, 400);
    // The group adds no quad itself, and the child is drawn once, inside the group, not a second
    // time as an item of the scene.
    ASSERT_EQ(quads.size(), 1 + 1 + kPersonGlyphQuads);
    ExpectRect(quads[1], 400, 400, 200.5, 100.5, 299.5, 199.5, "child tile");

    // A group canvas beyond the supported extent leaves the whole build.
    scene.items[0].referenceWidth = 20000;
    EXPECT_EQ(ThrownBy([&] { BuildSimplifiedScenePreview(state, scene, 400, 400); }),
              (Thrown{"The source group exceeds the supported composition extent.", 0}));
}

} // namespace
