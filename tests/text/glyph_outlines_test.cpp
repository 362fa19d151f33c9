/*
 * Builds small 'sbix' tables and PNG headers in memory and checks which bitmap the glyph reader
 * returns, where it places it and which malformed input it refuses. The builders work in layers:
 * byte writers append big-endian numbers, glyph helpers wrap image bytes into records, and the
 * table writer joins the records under offsets it patches in. The later tests feed hand-made paths
 * to the outline flattener. Glyph heights grow upwards and results downwards, hence the negated y
 * values in the expectations.
 */
#include "runtime/graphics/text/GlyphOutlines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics::Text;
namespace Engine = Orvex::Platform::Text;

void Put16(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value));
}

void Put32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    Put16(bytes, value >> 16);
    Put16(bytes, value & 0xFFFF);
}

// Overwrites four bytes that must already exist, since nothing is resized here. This lets an
// offset be filled in once the data it points to has its place.
void Set32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

// The start of a PNG file: signature and IHDR chunk of the given size, then filler.
std::vector<std::uint8_t> PngBytes(std::uint32_t width, std::uint32_t height, std::size_t size = 40)
{
    // Signature 8, chunk length 4, chunk type 4, width 4 and height 4 make 24 bytes, so the type
    // starts at byte 12, the width at 16 and the height at 20. The tests damage images by these
    // positions.
    std::vector<std::uint8_t> png = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    Put32(png, 13);
    for (const char c : std::string("IHDR"))
    {
        png.push_back(static_cast<std::uint8_t>(c));
    }
    Put32(png, width);
    Put32(png, height);
    png.resize(std::max(size, png.size()), 0x5A);
    return png;
}

// An empty tag stands for a glyph without a record. Any other tag should have four characters,
// because the table writer copies it as it is and the record header is counted as 2 + 2 + 4 bytes.
struct GlyphData
{
    std::int16_t originX = 0;
    std::int16_t originY = 0;
    std::string tag = "png ";
    std::vector<std::uint8_t> data; // after the 8-byte record header
};

struct Strike
{
    std::uint16_t ppem = 0;
    std::vector<GlyphData> glyphs; // one per glyph of the font
};

// An 'sbix' table: header, strike offsets, then each strike with its glyph offsets.
std::vector<std::uint8_t> SbixTable(const std::vector<Strike>& strikes)
{
    std::vector<std::uint8_t> table;
    Put16(table, 1);
    Put16(table, 1);
    Put32(table, static_cast<std::uint32_t>(strikes.size()));
    const std::size_t offsets = table.size();
    // Room for the strike offsets is made first, as the positions are known only once the strikes
    // are written. Positions are kept as indices because growing the vector may move its bytes.
    table.resize(table.size() + 4 * strikes.size());
    for (std::size_t s = 0; s < strikes.size(); ++s)
    {
        const std::size_t start = table.size();
        // Strike offsets count from the start of the table, glyph offsets from the start of their
        // strike. With one strike and one glyph the strike starts at 8 + 4 = 12, and its first
        // record lies 4 + 2 * 4 = 12 bytes further on.
        Set32(table, offsets + 4 * s, static_cast<std::uint32_t>(start));
        Put16(table, strikes[s].ppem);
        Put16(table, 72);
        const std::size_t glyphOffsets = table.size();
        // One offset more than there are glyphs: a record's length is the next offset minus its
        // own, so the last glyph needs an end mark. The loop below therefore runs one step past
        // the glyphs.
        table.resize(table.size() + 4 * (strikes[s].glyphs.size() + 1));
        for (std::size_t g = 0; g <= strikes[s].glyphs.size(); ++g)
        {
            Set32(table, glyphOffsets + 4 * g, static_cast<std::uint32_t>(table.size() - start));
            if (g == strikes[s].glyphs.size())
            {
                break;
            }
            const GlyphData& glyph = strikes[s].glyphs[g];
            if (glyph.tag.empty())
            {
                continue; // no record: an empty range
            }
            Put16(table, static_cast<std::uint16_t>(glyph.originX));
            Put16(table, static_cast<std::uint16_t>(glyph.originY));
            for (const char c : glyph.tag)
            {
                table.push_back(static_cast<std::uint8_t>(c));
            }
            table.insert(table.end(), glyph.data.begin(), glyph.data.end());
        }
    }
    return table;
}

GlyphData Png(std::uint32_t width, std::uint32_t height, std::int16_t originX = 0, std::int16_t originY = 0)
{
    return {originX, originY, "png ", PngBytes(width, height)};
}

GlyphData Dupe(std::uint16_t target)
{
    GlyphData dupe{3, 4, "dupe", {}};
    Put16(dupe.data, target);
    return dupe;
}

GlyphData Missing()
{
    return {0, 0, "", {}};
}

TEST(SbixGlyphAsset, PicksTheSmallestStrikeThatNeedsNoScalingUp)
{
    // At size 40 the strikes 20 and 32 would have to be enlarged, so 64 is taken and scaled by
    // 0.625. The arguments after the table are the glyph count, the glyph index and the size.
    const auto table = SbixTable({{20, {Png(20, 20)}}, {32, {Png(32, 32)}}, {64, {Png(64, 64, 2, -6)}}});
    const std::optional<BitmapGlyph> glyph = ReadSbixGlyphAsset(table, 1, 0, 40);
    ASSERT_TRUE(glyph);
    EXPECT_DOUBLE_EQ(glyph->width, 40);
    EXPECT_DOUBLE_EQ(glyph->height, 40);
    const double scale = 40.0 / 64;
    EXPECT_DOUBLE_EQ(glyph->x, 2 * scale);
    // The origin gives the image's lower edge, 6 below the baseline, so the upper edge is 58 above
    // it. Turned to y downwards and scaled, this is -36.25.
    EXPECT_DOUBLE_EQ(glyph->y, -(-6 + 64) * scale);
    EXPECT_EQ(glyph->textStart, 0u);
    EXPECT_EQ(glyph->textLength, 1u);
    EXPECT_TRUE(glyph->artworkName.empty());
    ASSERT_TRUE(glyph->png);
    EXPECT_EQ(*glyph->png, PngBytes(64, 64));

    // With only smaller strikes, the closest one is scaled up.
    const auto small = SbixTable({{20, {Png(20, 20)}}, {32, {Png(30, 32)}}});
    EXPECT_DOUBLE_EQ(ReadSbixGlyphAsset(small, 1, 0, 40)->width, 30 * 40.0 / 32);
    // Equal scores go by strike offset: the first strike in the table.
    const auto equal = SbixTable({{50, {Png(10, 10)}}, {50, {Png(20, 20)}}});
    EXPECT_DOUBLE_EQ(ReadSbixGlyphAsset(equal, 1, 0, 40)->width, 10 * 40.0 / 50);
}

TEST(SbixGlyphAsset, FallsThroughToTheNextStrikeOnAnUnusableImage)
{
    std::vector<std::uint8_t> badSignature = PngBytes(64, 64);
    badSignature[1] = 'X';
    std::vector<std::uint8_t> notHeader = PngBytes(64, 64);
    notHeader[12] = 'J';
    std::vector<std::uint8_t> shortRecord = PngBytes(64, 64);
    // With the 8-byte record header this makes 31 bytes, one less than the smallest image record
    // accepted.
    shortRecord.resize(23);
    const struct
    {
        const char* name;
        GlyphData best;
    } cases[] = {
        {"wider than 512", Png(513, 64)},
        {"taller than 512", Png(64, 513)},
        {"zero width", Png(0, 64)},
        {"bad signature", {0, 0, "png ", badSignature}},
        {"no IHDR chunk", {0, 0, "png ", notHeader}},
        {"record below 32 bytes", {0, 0, "png ", shortRecord}},
        {"record above 1 MiB", {0, 0, "png ", PngBytes(64, 64, 1048577)}},
        {"other graphic type", {0, 0, "jpg ", PngBytes(64, 64)}},
        {"no record", Missing()},
        {"dupe to a glyph beyond the font", Dupe(5)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The unusable image sits in the strike that would be preferred at size 40, so the lookup
        // has to move on to the 20 strike, whose image is enlarged twofold to a width of 40.
        const auto table = SbixTable({{64, {c.best}}, {20, {Png(20, 20)}}});
        const std::optional<BitmapGlyph> glyph = ReadSbixGlyphAsset(table, 1, 0, 40);
        ASSERT_TRUE(glyph);
        EXPECT_DOUBLE_EQ(glyph->width, 40);
        // Without the other strike the glyph's outline is drawn instead.
        EXPECT_FALSE(ReadSbixGlyphAsset(SbixTable({{64, {c.best}}}), 1, 0, 40));
    }
    // The record sizes at the limits are accepted.
    EXPECT_TRUE(ReadSbixGlyphAsset(SbixTable({{64, {{0, 0, "png ", PngBytes(512, 512, 24)}}}}), 1, 0, 40));
    // 1048568 bytes plus the 8-byte header are exactly 1 MiB; the 24 bytes above make exactly 32.
    EXPECT_TRUE(ReadSbixGlyphAsset(SbixTable({{64, {{0, 0, "png ", PngBytes(1, 1, 1048568)}}}}), 1, 0, 40));
}

TEST(SbixGlyphAsset, FollowsDupeRecordsKeepingTheOwnOrigin)
{
    // Glyph 1 has no image and takes that of glyph 2, whose own origin 9, 9 must not show up. The
    // size equals the strike's, so the scale is 1 and y is -(4 + 16) = -20.
    const auto table = SbixTable({{64, {Png(10, 10), Dupe(2), Png(32, 16, 9, 9)}}});
    const std::optional<BitmapGlyph> glyph = ReadSbixGlyphAsset(table, 3, 1, 64);
    ASSERT_TRUE(glyph);
    EXPECT_DOUBLE_EQ(glyph->width, 32);
    EXPECT_DOUBLE_EQ(glyph->height, 16);
    EXPECT_DOUBLE_EQ(glyph->x, 3);
    EXPECT_DOUBLE_EQ(glyph->y, -(4 + 16));

    // Seven redirections are followed, an eighth is not.
    const auto chain = [](int links) {
        // Glyph i points to glyph i + 1 and the image comes last, so a chain of n links has n + 1
        // glyphs; the glyph counts 8 and 9 below follow from that.
        std::vector<GlyphData> glyphs;
        for (int i = 0; i < links; ++i)
        {
            glyphs.push_back(Dupe(static_cast<std::uint16_t>(i + 1)));
        }
        glyphs.push_back(Png(8, 8));
        return SbixTable({{64, glyphs}});
    };
    EXPECT_TRUE(ReadSbixGlyphAsset(chain(7), 8, 0, 64));
    EXPECT_FALSE(ReadSbixGlyphAsset(chain(8), 9, 0, 64));
    // A dupe pointing at itself ends like a long chain.
    EXPECT_FALSE(ReadSbixGlyphAsset(SbixTable({{64, {Dupe(0)}}}), 1, 0, 64));
}

TEST(SbixGlyphAsset, RejectsMalformedTables)
{
    // The layout the edits below rely on: strike count at byte 4, strike offset at 8, strike from
    // 12 with its size in bytes 12 and 13, glyph offsets from 16, records from 28. Two records of
    // 48 bytes bring the table to 124.
    const auto good = SbixTable({{64, {Png(8, 8), Png(8, 8)}}});
    ASSERT_TRUE(ReadSbixGlyphAsset(good, 2, 1, 40));
    EXPECT_FALSE(ReadSbixGlyphAsset(good, 2, 2, 40));
    EXPECT_FALSE(ReadSbixGlyphAsset(good, 65536, 1, 40));
    EXPECT_FALSE(ReadSbixGlyphAsset(std::vector<std::uint8_t>(good.begin(), good.begin() + 7), 2, 1, 40));
    EXPECT_FALSE(ReadSbixGlyphAsset(std::vector<std::uint8_t>(good.begin(), good.end() - 1), 2, 1, 40));
    EXPECT_FALSE(ReadSbixGlyphAsset(good, 2, 1, std::nan("")));

    auto version = good;
    version[1] = 2;
    EXPECT_FALSE(ReadSbixGlyphAsset(version, 2, 1, 40));
    auto noStrikes = good;
    Set32(noStrikes, 4, 0);
    EXPECT_FALSE(ReadSbixGlyphAsset(noStrikes, 2, 1, 40));
    auto manyStrikes = good;
    Set32(manyStrikes, 4, 257);
    EXPECT_FALSE(ReadSbixGlyphAsset(manyStrikes, 2, 1, 40));
    auto zeroPpem = good;
    zeroPpem[12] = 0;
    zeroPpem[13] = 0;
    EXPECT_FALSE(ReadSbixGlyphAsset(zeroPpem, 2, 1, 40));
    auto outside = good;
    Set32(outside, 8, static_cast<std::uint32_t>(good.size()));
    EXPECT_FALSE(ReadSbixGlyphAsset(outside, 2, 1, 40));
}

TEST(ColorBitmapGlyph, AcceptsThePngsAnSbixStrikeWould)
{
    // The box is passed on without scaling: it stays 124 x 117 although the PNG is 136 x 128.
    // Below, only the PNG bytes are replaced, so the refusals come from them.
    Engine::ColorGlyphImage image{PngBytes(136, 128, 2000), 1, -90, 124, 117};
    const std::optional<BitmapGlyph> glyph = ColorBitmapGlyph(image);
    ASSERT_TRUE(glyph);
    EXPECT_EQ(*glyph->png, image.png);
    EXPECT_EQ(glyph->x, 1);
    EXPECT_EQ(glyph->y, -90);
    EXPECT_EQ(glyph->width, 124);
    EXPECT_EQ(glyph->height, 117);
    image.png = PngBytes(600, 128);
    EXPECT_FALSE(ColorBitmapGlyph(image));
    image.png.clear();
    EXPECT_FALSE(ColorBitmapGlyph(image));
}

Engine::PathElement Element(Engine::PathElementKind kind, std::initializer_list<Engine::PathPoint> points)
{
    Engine::PathElement element;
    element.kind = kind;
    std::size_t i = 0;
    for (const Engine::PathPoint& point : points)
    {
        element.points[i++] = point;
    }
    return element;
}

using Kind = Engine::PathElementKind;

TEST(GlyphOutlineFlattening, PlacesPointsThroughTheTextMatrixAtThePen)
{
    const std::vector<Engine::PathElement> path = {
        Element(Kind::MoveTo, {{0, 0}}), Element(Kind::LineTo, {{10, 0}}), Element(Kind::LineTo, {{10, 20}}),
        Element(Kind::Close, {})};
    const std::vector<Contour> plain = FlattenGlyphPath(path, {100, 50}, {});
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0], (Contour{{100, 50}, {110, 50}, {110, 30}}));

    // A matrix that swaps the axes and moves by (1, 2) in font space.
    const std::vector<Contour> turned = FlattenGlyphPath(path, {100, 50}, {0, 1, 1, 0, 1, 2});
    ASSERT_EQ(turned.size(), 1u);
    // The matrix is applied before the pen: (10, 20) becomes (20 + 1, 10 + 2) = (21, 12), then
    // (100 + 21, 50 - 12) = (121, 38).
    EXPECT_EQ(turned[0], (Contour{{101, 48}, {101, 38}, {121, 38}}));
}

TEST(GlyphOutlineFlattening, KeepsContoursOfThreePointsOrMore)
{
    const std::vector<Engine::PathElement> path = {
        // Two points only, then a move: discarded.
        Element(Kind::MoveTo, {{0, 0}}), Element(Kind::LineTo, {{5, 0}}),
        // A repeated point (within 1e-7) is kept once; the move ends the previous contour.
        Element(Kind::MoveTo, {{0, 10}}), Element(Kind::LineTo, {{0.00000005, 10}}), Element(Kind::LineTo, {{5, 10}}),
        Element(Kind::LineTo, {{5, 15}}),
        // Unclosed at the end of the path: finished by the builder.
        Element(Kind::MoveTo, {{20, 0}}), Element(Kind::LineTo, {{25, 0}}), Element(Kind::LineTo, {{25, 5}})};
    const std::vector<Contour> contours = FlattenGlyphPath(path, {0, 0}, {});
    ASSERT_EQ(contours.size(), 2u);
    EXPECT_EQ(contours[0], (Contour{{0, -10}, {5, -10}, {5, -15}}));
    EXPECT_EQ(contours[1], (Contour{{20, 0}, {25, 0}, {25, -5}}));
}

TEST(GlyphOutlineFlattening, CutsCurvesByTheirControlPolygonLength)
{
    const auto quadraticPoints = [](double size) {
        const std::vector<Engine::PathElement> path = {Element(Kind::MoveTo, {{0, 0}}),
                                                       Element(Kind::QuadraticTo, {{size, size}, {2 * size, 0}}),
                                                       Element(Kind::Close, {})};
        return FlattenGlyphPath(path, {0, 0}, {})[0];
    };
    const auto cubicPoints = [](double size) {
        const std::vector<Engine::PathElement> path = {Element(Kind::MoveTo, {{0, 0}}),
                                                       Element(Kind::CubicTo, {{0, size}, {size, size}, {size, 0}}),
                                                       Element(Kind::Close, {})};
        return FlattenGlyphPath(path, {0, 0}, {})[0];
    };
    // Control polygon length 2 * sqrt(2) * size; the start point plus one per segment.
    EXPECT_EQ(quadraticPoints(1).size(), 1u + 2);
    // The lengths 2.83, 28.3 and 2828 fit one segment per 2 units, rounded up: 2, 15, and for the
    // last a cap of 64.
    EXPECT_EQ(quadraticPoints(10).size(), 1u + 15);
    EXPECT_EQ(quadraticPoints(1000).size(), 1u + 64);
    // Length 3 * size.
    EXPECT_EQ(cubicPoints(1).size(), 1u + 3);
    // Length 30 gives 15 as above, but length 3 gives 3 rather than 2, so short cubics have a
    // floor; long ones end at 96.
    EXPECT_EQ(cubicPoints(10).size(), 1u + 15);
    EXPECT_EQ(cubicPoints(1000).size(), 1u + 96);

    // The points lie on the curve: the quadratic's middle is at (size, -size / 2).
    const Contour quadratic = quadraticPoints(10);
    bool middle = false;
    for (const Point& p : quadratic)
    {
        middle = middle || (std::abs(p.x - 10) < 1e-9 && std::abs(p.y + 5) < 1e-9);
    }
    EXPECT_FALSE(middle); // 15 segments: t = 0.5 is not a sample
    const Contour even = quadraticPoints(9.5);
    ASSERT_EQ(even.size(), 1u + 14);
    // Length 26.87 gives 14 segments, an even number, so point 7 is t = 0.5: x = 9.5 and half the
    // control point's height, turned downwards.
    EXPECT_NEAR(even[7].x, 9.5, 1e-9);
    EXPECT_NEAR(even[7].y, -4.75, 1e-9);
    const Contour cubic = cubicPoints(10);
    EXPECT_NEAR(cubic.back().x, 10, 1e-9);
    EXPECT_NEAR(cubic.back().y, 0, 1e-9);
}

} // namespace
