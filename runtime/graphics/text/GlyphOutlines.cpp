/*
 * Turns glyphs into the two things that get drawn: polygons in frame space for outlines, and boxed
 * PNG copies for colour glyphs. FlattenGlyphPath feeds path elements one by one through ApplyPath,
 * which maps their points, cuts curves into segments and gathers them in a PathBuilder until the
 * contour is finished. ReadSbixGlyphAsset ranks the strikes of a table by how well they fit the
 * font size and takes the first one from which ReadStrike gets an acceptable image.
 * ColorBitmapGlyph puts an already extracted image through the same PNG check. Table data that
 * fails a check gives an empty result.
 */
#include "runtime/graphics/text/GlyphOutlines.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace Orvex::Native::Graphics::Text
{
namespace
{

using Platform::Text::PathElement;
using Platform::Text::PathElementKind;

constexpr double kSamePoint = 0.0000001;

double Distance(const Point& a, const Point& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// About one segment per 2 pixels of control polygon, within [minimum, maximum].
int SegmentCount(double length, int minimum, int maximum)
{
    // Written as a negation so that NaN, which fails every comparison, also ends here.
    if (!(length >= 0.0))
    {
        return minimum;
    }
    const double count = std::ceil(length / 2.0);
    if (count < minimum)
    {
        return minimum;
    }
    // The limit is tested before the cast, because converting an infinite or huge double to int is
    // undefined. A length of 25 with limits 2 and 64 gives ceil(12.5) = 13.
    return count > maximum ? maximum : static_cast<int>(count);
}

// The matrix works in font space with y upwards, and only its result is subtracted from the
// origin's y. With an identity matrix and origin (100, 50), the point (3, 7) lands at (103, 43).
Point Map(const PathBuilder& builder, const Platform::Text::PathPoint& point)
{
    const Platform::Text::TextMatrix& m = builder.transform;
    return {builder.origin.x + (m.a * point.x + m.c * point.y + m.tx),
            builder.origin.y - (m.b * point.x + m.d * point.y + m.ty)};
}

// Big-endian reads; bytes past the end of the table read as 0.
class TableReader
{
public:
    explicit TableReader(std::span<const std::uint8_t> table) : table_(table) {}

    std::uint64_t Size() const { return table_.size(); }

    // Offsets are 64-bit so that sums of 32-bit table values cannot wrap round to a small,
    // valid-looking offset.
    std::uint32_t Byte(std::uint64_t offset) const { return offset < table_.size() ? table_[offset] : 0u; }

    std::uint16_t U16(std::uint64_t offset) const
    {
        return static_cast<std::uint16_t>((Byte(offset) << 8) | Byte(offset + 1));
    }

    std::int16_t I16(std::uint64_t offset) const { return static_cast<std::int16_t>(U16(offset)); }

    std::uint32_t U32(std::uint64_t offset) const
    {
        return (Byte(offset) << 24) | (Byte(offset + 1) << 16) | (Byte(offset + 2) << 8) | Byte(offset + 3);
    }

    bool Tag(std::uint64_t offset, const char (&tag)[5]) const
    {
        return U32(offset) == Platform::Text::TableTag(tag);
    }

    // Needs from <= to <= Size(): unlike the reads above, subspan does no clamping. RecordOf
    // establishes this for the records that ReadStrike passes in.
    std::span<const std::uint8_t> Bytes(std::uint64_t from, std::uint64_t to) const
    {
        return table_.subspan(from, to - from);
    }

private:
    std::span<const std::uint8_t> table_;
};

constexpr std::uint8_t kPngSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::uint32_t kLargestImageSide = 512;
// An 8-byte record header plus 24 bytes of PNG, just enough to reach the end of the height that
// AcceptedPng reads at 20 to 23.
constexpr std::uint64_t kSmallestPngRecord = 32;
constexpr std::uint64_t kLargestPngRecord = 1048576;
constexpr int kMostDupeRedirections = 7;

struct PngSize
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// The image size of PNG bytes that start with the signature and an IHDR chunk whose
// sides are 1 to 512 pixels; nothing otherwise.
std::optional<PngSize> AcceptedPng(std::span<const std::uint8_t> png)
{
    const TableReader reader(png);
    for (std::size_t i = 0; i < sizeof kPngSignature; ++i)
    {
        if (reader.Byte(i) != kPngSignature[i])
        {
            return std::nullopt;
        }
    }
    // The chunk type follows the 8-byte signature and a 4-byte chunk length; width and height come
    // straight after it. Data that is too short reads as 0 and fails one of these tests.
    if (!reader.Tag(12, "IHDR"))
    {
        return std::nullopt;
    }
    const PngSize size{reader.U32(16), reader.U32(20)};
    if (size.width < 1 || size.width > kLargestImageSide || size.height < 1 || size.height > kLargestImageSide)
    {
        return std::nullopt;
    }
    return size;
}

// The glyph gets bytes of its own, so it does not depend on how long the font table stays in
// memory.
std::shared_ptr<const std::vector<std::uint8_t>> CopyBytes(std::span<const std::uint8_t> bytes)
{
    return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

// A glyph's data record inside a strike: [begin, end) as table offsets.
struct GlyphRecord
{
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};

// A strike has a 4-byte header, then one 32-bit offset per glyph and a final one, each relative to
// the strike. A record ends where the next glyph's begins: glyph 5 reads its start at strike + 24
// and its end at strike + 28. A glyph without an image has equal offsets and so fails the 8-byte
// header minimum.
std::optional<GlyphRecord> RecordOf(const TableReader& table, std::uint64_t strike, std::uint32_t glyph)
{
    const std::uint64_t start = table.U32(strike + 4 + 4ull * glyph);
    const std::uint64_t end = table.U32(strike + 8 + 4ull * glyph);
    if (start > end || strike + end > table.Size() || end - start < 8)
    {
        return std::nullopt;
    }
    return GlyphRecord{strike + start, strike + end};
}

// Needs a strike with a non-zero size in its first two bytes and a complete offset array, both
// checked by ReadSbixGlyphAsset.
std::optional<BitmapGlyph> ReadStrike(const TableReader& table, std::uint64_t strike, std::uint32_t glyphCount,
                                      std::uint32_t glyph, double fontSize)
{
    const std::optional<GlyphRecord> own = RecordOf(table, strike, glyph);
    if (!own)
    {
        return std::nullopt;
    }
    GlyphRecord image = *own;
    // A "dupe" record holds another glyph's 16-bit index instead of an image, hence the minimum of
    // 10 bytes. Seven redirections are followed; the limit also ends a cycle of records that point
    // at each other.
    for (int redirections = 0; table.Tag(image.begin + 4, "dupe"); ++redirections)
    {
        if (redirections == kMostDupeRedirections || image.end - image.begin < 10)
        {
            return std::nullopt;
        }
        const std::uint32_t target = table.U16(image.begin + 8);
        if (target >= glyphCount)
        {
            return std::nullopt;
        }
        const std::optional<GlyphRecord> redirected = RecordOf(table, strike, target);
        if (!redirected)
        {
            return std::nullopt;
        }
        image = *redirected;
    }
    const std::uint64_t recordSize = image.end - image.begin;
    if (!table.Tag(image.begin + 4, "png ") || recordSize < kSmallestPngRecord || recordSize > kLargestPngRecord)
    {
        return std::nullopt;
    }
    const std::span<const std::uint8_t> png = table.Bytes(image.begin + 8, image.end);
    const std::optional<PngSize> size = AcceptedPng(png);
    if (!size)
    {
        return std::nullopt;
    }
    const double scale = fontSize / table.U16(strike);
    BitmapGlyph bitmap;
    bitmap.png = CopyBytes(png);
    // Placement comes from the requested glyph's own record even when the image came from a
    // redirection.
    bitmap.x = table.I16(own->begin) * scale;
    // The stored offset is the image's bottom edge with y upwards, while the box wants its top
    // edge with y downwards. At font size 32 in a strike of 64 the scale is 0.5, so an offset of
    // -10 and a height of 64 give y = -(54) * 0.5 = -27, and the bottom lies at 5.
    bitmap.y = -(table.I16(own->begin + 2) + static_cast<double>(size->height)) * scale;
    bitmap.width = size->width * scale;
    bitmap.height = size->height * scale;
    bitmap.textStart = 0;
    bitmap.textLength = 1;
    return bitmap;
}

} // namespace

void PathBuilder::Append(const Point& point)
{
    // The comparison is with the last point kept, so a run of tiny steps still adds a point once
    // it has moved far enough on either axis.
    if (current.empty() || std::abs(current.back().x - point.x) > kSamePoint ||
        std::abs(current.back().y - point.y) > kSamePoint)
    {
        current.push_back(point);
    }
    lastPoint = point;
}

void PathBuilder::FinishContour()
{
    if (current.size() >= 3)
    {
        contours.push_back(std::move(current));
    }
    // Needed after the move too, since a moved-from vector has no specified content. A second call
    // in a row finds nothing to keep and does no harm.
    current.clear();
}

void ApplyPath(PathBuilder& builder, const PathElement& element)
{
    switch (element.kind)
    {
    case PathElementKind::MoveTo:
        // A contour left open by the path is kept as if it had been closed; the triangulation
        // joins its last point to its first.
        builder.FinishContour();
        builder.Append(Map(builder, element.points[0]));
        break;
    case PathElementKind::LineTo:
        builder.Append(Map(builder, element.points[0]));
        break;
    case PathElementKind::QuadraticTo: {
        // Copied, because each Append in the loop overwrites lastPoint.
        const Point start = builder.lastPoint;
        const Point control = Map(builder, element.points[0]);
        const Point end = Map(builder, element.points[1]);
        const int segments = SegmentCount(Distance(start, control) + Distance(control, end), 2, 64);
        // Starts at 1 because the start point is already in place, and reaches t = 1 exactly, so
        // the curve ends on its end point. From (0, 0) over (10, 0) to (10, 10) the polygon is 20
        // long, which makes 10 segments; the fifth ends at (7.5, 2.5).
        for (int i = 1; i <= segments; ++i)
        {
            const double t = static_cast<double>(i) / segments;
            const double s = 1.0 - t;
            builder.Append({s * s * start.x + 2.0 * s * t * control.x + t * t * end.x,
                            s * s * start.y + 2.0 * s * t * control.y + t * t * end.y});
        }
        break;
    }
    case PathElementKind::CubicTo: {
        const Point start = builder.lastPoint;
        const Point first = Map(builder, element.points[0]);
        const Point second = Map(builder, element.points[1]);
        const Point end = Map(builder, element.points[2]);
        const int segments =
            SegmentCount(Distance(start, first) + Distance(first, second) + Distance(second, end), 3, 96);
        for (int i = 1; i <= segments; ++i)
        {
            const double t = static_cast<double>(i) / segments;
            const double s = 1.0 - t;
            const double a = s * s * s;
            const double b = 3.0 * s * s * t;
            const double c = 3.0 * s * t * t;
            const double d = t * t * t;
            builder.Append({a * start.x + b * first.x + c * second.x + d * end.x,
                            a * start.y + b * first.y + c * second.y + d * end.y});
        }
        break;
    }
    case PathElementKind::Close:
        builder.FinishContour();
        break;
    }
}

std::vector<Contour> FlattenGlyphPath(const std::vector<PathElement>& path, Point origin,
                                      const Platform::Text::TextMatrix& transform)
{
    PathBuilder builder;
    builder.origin = origin;
    builder.transform = transform;
    for (const PathElement& element : path)
    {
        ApplyPath(builder, element);
    }
    // Keeps a last contour that no Close element ended.
    builder.FinishContour();
    return std::move(builder.contours);
}

std::optional<BitmapGlyph> ReadSbixGlyphAsset(std::span<const std::uint8_t> table, std::uint32_t glyphCount,
                                              std::uint32_t glyph, double fontSize)
{
    const TableReader reader(table);
    if (reader.Size() < 8 || reader.U16(0) != 1 || glyphCount > 65535 || glyph >= glyphCount ||
        !std::isfinite(fontSize))
    {
        return std::nullopt;
    }
    const std::uint32_t strikeCount = reader.U32(4);
    // The strike offsets start at byte 8 and must all lie inside the table.
    if (strikeCount < 1 || strikeCount > 256 || 8ull + 4ull * strikeCount > reader.Size())
    {
        return std::nullopt;
    }

    // Lower scores are tried first. At font size 40, strikes of 32, 64 and 96 score 10008, 24 and
    // 56, so the order is 64, 96, 32.
    struct Candidate
    {
        double score = 0.0;
        std::uint64_t offset = 0;
    };
    std::vector<Candidate> candidates;
    for (std::uint32_t i = 0; i < strikeCount; ++i)
    {
        const std::uint64_t strike = reader.U32(8 + 4ull * i);
        // Room for the header and glyphCount + 1 offsets, which covers the requested glyph and
        // every redirection target ReadStrike accepts.
        if (strike + 8 + 4ull * glyphCount > reader.Size())
        {
            continue;
        }
        const double ppem = reader.U16(strike);
        // ReadStrike divides by this value.
        if (ppem == 0)
        {
            continue;
        }
        // A larger strike scaled down looks better than a smaller one scaled up.
        const double score = fontSize <= ppem ? ppem - fontSize : 10000.0 + fontSize - ppem;
        candidates.push_back({score, strike});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        // Equal scores fall back to the offset, as std::sort does not keep the order of equal
        // elements.
        return a.score < b.score || (a.score == b.score && a.offset < b.offset);
    });
    // A strike that lacks the glyph or holds an unusable image is passed over for the next best.
    for (const Candidate& candidate : candidates)
    {
        if (std::optional<BitmapGlyph> bitmap = ReadStrike(reader, candidate.offset, glyphCount, glyph, fontSize))
        {
            return bitmap;
        }
    }
    return std::nullopt;
}

std::optional<BitmapGlyph> ColorBitmapGlyph(const Platform::Text::ColorGlyphImage& image)
{
    // The 8 stands for the record header that an 'sbix' image carries within the same size limit.
    // The box is taken over unscaled, so its values must be finite here.
    if (image.png.size() + 8 > kLargestPngRecord || !AcceptedPng(image.png) || !std::isfinite(image.x) ||
        !std::isfinite(image.y) || !std::isfinite(image.width) || !std::isfinite(image.height))
    {
        return std::nullopt;
    }
    BitmapGlyph bitmap;
    bitmap.png = CopyBytes(image.png);
    bitmap.x = image.x;
    bitmap.y = image.y;
    bitmap.width = image.width;
    bitmap.height = image.height;
    return bitmap;
}

} // namespace Orvex::Native::Graphics::Text
