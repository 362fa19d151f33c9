/*
 * Draws a scene as flat coloured quads instead of real source pictures: a background, a tile per
 * visible item and a simple glyph on it. The scene is first fitted into the target, then its items
 * are walked in order, and groups and nested scenes recurse into the region their item covers.
 * Each region stays in the outer scene's NDC until Emit converts it to the target, so nesting only
 * composes regions. Quads are appended in paint order, which callers must keep because later ones
 * lie over earlier ones.
 */
#include "runtime/graphics/composition/SimplifiedScenePreview.h"

#include "runtime/core/settings/ApplicationThemePalette.h"
#include "runtime/graphics/composition/DisplayFeedResolution.h"
#include "runtime/graphics/composition/DynamicCameraGridLayout.h"
#include "runtime/graphics/composition/SourceGroupScenes.h"
#include "runtime/graphics/composition/SourceSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orvex::Native::Graphics::Composition
{

namespace
{

constexpr std::uint32_t kSceneDisplayKind = 5;
constexpr std::uint32_t kSceneFeedKind = 3;
// Bounds the recursion, so a scene that shows itself, directly or through others, still ends. The
// outermost scene has depth 0 and depth 32 is still drawn.
constexpr int kMaxNestingDepth = 32;
constexpr int kEllipseStrips = 32;
constexpr std::uint32_t kGridReferenceWidth = 1920;
constexpr std::uint32_t kGridReferenceHeight = 1080;

enum class Glyph
{
    None,
    Person,
    Text,
    Frame,
};

// Items of these types get no tile at all.
bool IsAudioType(std::int32_t type) noexcept
{
    return type == 6 || type == 7 || type == 35 || type == 38 || type == 78;
}

// Chooses the picture on a tile. Types 12 and 13 keep a bare tile, and unknown types fall back to
// the frame. Type 25 also has its tile split into slots, each with its own person.
Glyph GlyphOf(std::int32_t type) noexcept
{
    switch (type)
    {
    case 2:
    case 16:
    case 25:
    case 37:
        return Glyph::Person;
    case 8:
    case 9:
        return Glyph::Text;
    case 12:
    case 13:
        return Glyph::None;
    default:
        return Glyph::Frame;
    }
}

struct Point
{
    double x = 0.0;
    double y = 0.0;
};

Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point operator*(double k, Point a) { return {k * a.x, k * a.y}; }

// Four corners in scene NDC: top-left, top-right, bottom-left, bottom-right.
struct Region
{
    Point topLeft;
    Point topRight;
    Point bottomLeft;
    Point bottomRight;

    // The point at fractions (u right, v down) of the region.
    Point At(double u, double v) const
    {
        // Bilinear blend of the corners, so rotated or skewed regions work as well; At(0.5, 0.5)
        // is the mean of all four.
        return (1.0 - u) * (1.0 - v) * topLeft + u * (1.0 - v) * topRight + (1.0 - u) * v * bottomLeft +
               u * v * bottomRight;
    }
};

constexpr Region kWholeScene{{-1.0, 1.0}, {1.0, 1.0}, {-1.0, -1.0}, {1.0, -1.0}};

// An item quad's vertex (x, y) of its scene's NDC placed in the region that scene fills.
Point IntoRegion(const Region& region, double x, double y)
{
    // Uses three corners only, which is exact as long as the region is a parallelogram. NDC y
    // points up, hence 1 - y for the way down: (0, 0) lands in the centre and (1, -1) on the
    // bottom-right corner.
    return region.topLeft + ((x + 1.0) / 2.0) * (region.topRight - region.topLeft) +
           ((1.0 - y) / 2.0) * (region.bottomLeft - region.topLeft);
}

// A texture size of at least one pixel from an item's reference size.
std::uint32_t SourceExtent(double reference) noexcept
{
    // Written as a negated comparison so that NaN takes this branch along with zero and negative
    // sizes.
    if (!(reference >= 1.0))
    {
        return 1;
    }
    // The upper limit is tested before the cast, since converting a double beyond the integer's
    // range is undefined. Fractions are cut off: 1920.7 becomes 1920.
    return reference >= 4294967295.0 ? std::numeric_limits<std::uint32_t>::max()
                                     : static_cast<std::uint32_t>(reference);
}

// Returns 0 for the start word, 2 for the end word and 1 for anything else, so an unknown setting
// is centred.
std::uint32_t Alignment(const SceneRenderSource& source, std::wstring_view key, std::wstring_view start,
                        std::wstring_view end)
{
    const std::wstring value = SourceSettings::TrimLower(SourceSettings::Text(source, key, L"Center"));
    return value == start ? 0u : value == end ? 2u : 1u;
}

// Missing, negative and non-finite spacings become 0, and large ones stop at 512.
double GridSpacing(const SceneRenderSource& source, std::wstring_view key)
{
    const double value = SourceSettings::Double(source, key, 0.0);
    return std::isfinite(value) && value > 0.0 ? std::min(value, 512.0) : 0.0;
}

// A flexible grid sized by its item's scale when that is a displayed size.
void ApplyFlexyScale(double scale, std::uint32_t& dimension)
{
    // The sign is dropped, so a negative scale sizes the grid like a positive one: -640.4 gives
    // 640. A magnitude of 1 or less leaves the dimension as it was.
    const double magnitude = std::abs(scale);
    if (std::isfinite(magnitude) && magnitude > 1.0)
    {
        dimension = static_cast<std::uint32_t>(std::clamp(std::round(magnitude), 1.0, 16384.0));
    }
}

Core::DynamicCameraGridSettings GridSettings(const SceneRenderSource& source, const SceneRenderItem& item,
                                             std::uint32_t sourceWidth, std::uint32_t sourceHeight)
{
    Core::DynamicCameraGridSettings settings;
    settings.Width = static_cast<std::uint32_t>(SourceSettings::Dimension(source, L"width", sourceWidth));
    settings.Height = static_cast<std::uint32_t>(SourceSettings::Dimension(source, L"height", sourceHeight));
    // Runs after the configured size is read because a scale that is a size must replace it,
    // independently on each axis.
    if (SourceSettings::Boolean(source, L"behavior.flexy", true))
    {
        ApplyFlexyScale(item.horizontalScale, settings.Width);
        ApplyFlexyScale(item.verticalScale, settings.Height);
    }
    const std::int64_t participants = SourceSettings::Int64(source, L"participantCount", 4);
    // Limits the count to 1..12. Small and negative values are handled before the narrowing cast,
    // which would turn -1 into a huge count.
    settings.ParticipantCount = participants < 2 ? 1u : static_cast<std::uint32_t>(std::min<std::int64_t>(participants, 12));
    settings.SlotFitMode = SourceSettings::TrimLower(SourceSettings::Text(source, L"slotFitMode", L"Fit")) == L"fill" ? 0u : 1u;
    settings.HorizontalAlignment = Alignment(source, L"horizontalAlignment", L"left", L"right");
    settings.VerticalAlignment = Alignment(source, L"verticalAlignment", L"top", L"bottom");
    settings.Gap = GridSpacing(source, L"gap");
    settings.ContainerMargin = GridSpacing(source, L"containerMargin");
    settings.ContainerPadding = GridSpacing(source, L"containerPadding");
    return settings;
}

// A slot of a tile in fractions of the tile.
struct SlotFraction
{
    double x = 0.0;
    double y = 0.0;
    double width = 1.0;
    double height = 1.0;
};

// Walks the scene tree and appends quads to the caller's vector. It holds references to the state
// and that vector, so both must outlive it.
class PreviewBuilder
{
public:
    PreviewBuilder(const SceneRenderState& state, std::uint32_t targetWidth, std::uint32_t targetHeight,
                   const SceneViewport& viewport, std::uint32_t tileColor, std::uint32_t glyphColor,
                   std::vector<SimplifiedScenePreviewQuad>& quads)
        : state_(state), targetWidth_(targetWidth), targetHeight_(targetHeight), viewport_(viewport),
          tileColor_(tileColor), glyphColor_(glyphColor), quads_(quads)
    {
    }

    void Emit(const Region& region, std::uint32_t color)
    {
        SceneItemQuad quad;
        quad.Valid = true;
        quad.Opacity = 1.0;
        const Point corners[4] = {region.topLeft, region.topRight, region.bottomLeft, region.bottomRight};
        for (int index = 0; index < 4; ++index)
        {
            quad.Vertices[index * 4 + 0] = static_cast<float>(corners[index].x);
            quad.Vertices[index * 4 + 1] = static_cast<float>(corners[index].y);
            // The low bit of the index is the column and the next bit the row, giving (0,0),
            // (1,0), (0,1), (1,1) in the same corner order as the positions.
            quad.Vertices[index * 4 + 2] = static_cast<float>(index & 1);
            quad.Vertices[index * 4 + 3] = static_cast<float>(index >> 1);
        }
        // The only place where scene NDC becomes target coordinates; everything before it can
        // ignore borders around the fitted scene.
        quads_.push_back({TransformQuadToViewport(quad, viewport_, targetWidth_, targetHeight_).Vertices, color});
    }

    void DrawScene(const SceneRenderScene& scene, const Region& region, int depth)
    {
        if (depth > kMaxNestingDepth)
        {
            return;
        }
        for (const SceneRenderItem* item : OrderedVisibleItems(scene))
        {
            DrawItem(scene, *item, region, depth);
        }
    }

private:
    void DrawItem(const SceneRenderScene& scene, const SceneRenderItem& item, const Region& region, int depth)
    {
        const SceneRenderSource* source = FindSource(state_, item.sourceId);
        // Opacity only decides whether an item appears. A half-transparent item gets the same
        // opaque tile as a solid one.
        if (source == nullptr || item.opacity <= 0.0)
        {
            return;
        }
        const std::uint32_t sourceWidth = SourceExtent(item.referenceWidth);
        const std::uint32_t sourceHeight = SourceExtent(item.referenceHeight);
        const SceneItemQuad quad =
            ResolveSceneItemQuad(scene, item, sourceWidth, sourceHeight, false, false, false, 1.0, 0.0, 0.0);
        if (!quad.Valid)
        {
            return;
        }
        const auto vertex = [&](int index) {
            return IntoRegion(region, quad.Vertices[index * 4 + 0], quad.Vertices[index * 4 + 1]);
        };
        // The item's quad is relative to its own scene, so it is mapped through the region that
        // scene fills. Inside a nested scene this tile is already a part of the parent's tile.
        const Region tile{vertex(0), vertex(1), vertex(2), vertex(3)};

        if (IsSourceGroup(source))
        {
            // The group scene is a temporary that lives until this call returns, which is enough
            // because DrawScene stores no reference to it.
            DrawScene(BuildSourceGroupScene(scene, item), tile, depth + 1);
            return;
        }
        if (!source->displayedSceneId.empty())
        {
            // Looked up in the layout of the scene being drawn. When it is not found, or is named
            // content_master, the item falls through and is drawn as an ordinary tile.
            const SceneRenderScene* nested = FindScene(state_, scene.layoutId, source->displayedSceneId);
            if (nested != nullptr && nested->name != L"content_master")
            {
                DrawScene(*nested, tile, depth + 1);
                return;
            }
        }
        // Tested after groups and nested scenes, so those are expanded whatever their type number
        // is.
        if (IsAudioType(source->sourceType))
        {
            return;
        }
        const Glyph glyph = GlyphOf(source->sourceType);
        // Every type but 25 fills its whole tile with a single slot.
        if (source->sourceType != 25)
        {
            DrawSlot(tile, SlotFraction{}, glyph);
            return;
        }
        const Core::DynamicCameraGridSettings settings = GridSettings(*source, item, sourceWidth, sourceHeight);
        const double gridWidth = settings.Width;
        const double gridHeight = settings.Height;
        // Slot rectangles come in grid pixels; dividing by the grid size makes them fractions of
        // the tile. A slot at X = 960 in a grid 1920 wide starts at 0.5.
        for (const Core::DynamicCameraGridSlotRect& slot :
             Core::BuildDynamicCameraGridSlotLayout(settings, kGridReferenceWidth, kGridReferenceHeight))
        {
            DrawSlot(tile,
                     {slot.X / gridWidth, slot.Y / gridHeight, slot.Width / gridWidth, slot.Height / gridHeight},
                     glyph);
        }
    }

    // Target pixels of an edge given in scene NDC.
    double PixelLength(Point edge) const
    {
        // NDC spans 2 units across the viewport, hence the halves: an edge of (2, 0) in a viewport
        // 1280 wide measures 1280 pixels. The minimum of one pixel keeps the callers' divisions
        // finite for collapsed tiles.
        const double length = std::hypot(edge.x * viewport_.Width / 2.0, edge.y * viewport_.Height / 2.0);
        return std::max(length, 1.0);
    }

    void DrawSlot(const Region& tile, const SlotFraction& slot, Glyph glyph)
    {
        const Region slotRegion{tile.At(slot.x, slot.y), tile.At(slot.x + slot.width, slot.y),
                                tile.At(slot.x, slot.y + slot.height),
                                tile.At(slot.x + slot.width, slot.y + slot.height)};
        // Measured along the top and left edges, so rotation does not change them. The glyphs use
        // these lengths to keep their proportions on a stretched tile.
        const double widthPixels = PixelLength(slotRegion.topRight - slotRegion.topLeft);
        const double heightPixels = PixelLength(slotRegion.bottomLeft - slotRegion.topLeft);

        // A one-pixel gap between neighbouring slots; tiny tiles keep most of their area.
        const double insetX = std::min(0.5 / widthPixels, 0.08);
        // The cap takes over below 6.25 pixels, where the tile keeps 84 % of its height instead of
        // shrinking to nothing.
        const double insetY = std::min(0.5 / heightPixels, 0.08);
        EmitRect(slotRegion, insetX, insetY, 1.0 - insetX, 1.0 - insetY, tileColor_);

        switch (glyph)
        {
        case Glyph::Person:
            DrawPerson(slotRegion, widthPixels, heightPixels);
            break;
        case Glyph::Text:
            EmitRect(slotRegion, 0.18, 0.32, 0.82, 0.375, glyphColor_);
            EmitRect(slotRegion, 0.18, 0.47, 0.82, 0.525, glyphColor_);
            EmitRect(slotRegion, 0.18, 0.62, 0.60, 0.675, glyphColor_);
            break;
        case Glyph::Frame:
        {
            // Fits a box into the slot by pixels. For 160 by 90 the width is min(85.5, 108.8) =
            // 85.5 and the height min(61.56, 54) = 54, so the box reaches about 0.267 and 0.3
            // either side of the centre.
            const double width = std::min(0.95 * heightPixels, 0.68 * widthPixels);
            const double height = std::min(0.72 * width, 0.6 * heightPixels);
            const double halfU = width / widthPixels / 2.0;
            const double halfV = height / heightPixels / 2.0;
            EmitRect(slotRegion, 0.5 - halfU, 0.5 - halfV, 0.5 + halfU, 0.5 + halfV, glyphColor_);
            break;
        }
        case Glyph::None:
            break;
        }
    }

    void EmitRect(const Region& region, double left, double top, double right, double bottom, std::uint32_t color)
    {
        Emit({region.At(left, top), region.At(right, top), region.At(left, bottom), region.At(right, bottom)}, color);
    }

    void DrawPerson(const Region& slot, double widthPixels, double heightPixels)
    {
        // The glyph frame is square in pixels. The last limit stops it from growing huge on a tile
        // that fills the scene: at 1920 by 1080 the side is 626.4 rather than 842.4.
        const double side = std::min({0.78 * heightPixels, 0.82 * widthPixels, 0.58 * viewport_.Height});
        const double frameWidth = side / widthPixels;
        const double frameHeight = side / heightPixels;
        const double frameLeft = 0.5 - frameWidth / 2.0;
        const double frameTop = 0.5 - frameHeight / 2.0;
        // A point of the square glyph frame, in fractions of the frame.
        const auto at = [&](double u, double v) { return slot.At(frameLeft + u * frameWidth, frameTop + v * frameHeight); };

        // Approximates an ellipse by stacked trapezoids. Each strip's lower edge is computed from
        // the same fraction as the next one's upper edge, so they meet without a gap.
        const auto ellipse = [&](double top, double bottom, double halfWidth, bool upperHalfOnly) {
            const auto halfWidthAt = [&](double u) {
                // Maps u to -1..1 for a full ellipse, widest in the middle, or to -1..0 for the
                // upper half, widest at the bottom. The max below guards the root against a tiny
                // negative from rounding.
                const double t = upperHalfOnly ? u - 1.0 : 2.0 * u - 1.0;
                return halfWidth * std::sqrt(std::max(0.0, 1.0 - t * t));
            };
            for (int strip = 0; strip < kEllipseStrips; ++strip)
            {
                const double u0 = static_cast<double>(strip) / kEllipseStrips;
                const double u1 = static_cast<double>(strip + 1) / kEllipseStrips;
                const double y0 = top + u0 * (bottom - top);
                const double y1 = top + u1 * (bottom - top);
                const double h0 = halfWidthAt(u0);
                const double h1 = halfWidthAt(u1);
                Emit({at(0.5 - h0, y0), at(0.5 + h0, y0), at(0.5 - h1, y1), at(0.5 + h1, y1)}, glyphColor_);
            }
        };
        // Height and width are both 0.32 of the square frame, so the head comes out round.
        ellipse(0.10, 0.42, 0.16, false); // head
        ellipse(0.51, 0.79, 0.34, true);  // shoulders
        // Starts where the shoulders end and matches their full width there, 0.5 plus or minus
        // 0.34, so the two join into one shape.
        Emit({at(0.16, 0.79), at(0.84, 0.79), at(0.16, 0.89), at(0.84, 0.89)}, glyphColor_); // base
    }

    const SceneRenderState& state_;
    std::uint32_t targetWidth_;
    std::uint32_t targetHeight_;
    SceneViewport viewport_;
    std::uint32_t tileColor_;
    std::uint32_t glyphColor_;
    std::vector<SimplifiedScenePreviewQuad>& quads_;
};

// The tile colour: 86 % background, 14 % glyph colour, opaque.
std::uint32_t MixTileColor(std::uint32_t background, std::uint32_t glyph) noexcept
{
    std::uint32_t color = 0xFF000000u;
    for (const std::uint32_t shift : {16u, 8u, 0u})
    {
        const std::uint32_t first = (background >> shift) & 0xFFu;
        const std::uint32_t second = (glyph >> shift) & 0xFFu;
        // Works per channel and rounds down: 32 and 240 give 6112 / 100 = 61. The weights sum to
        // 100, so a result never exceeds 255 or spills into the next channel. The alpha of both
        // inputs is ignored.
        color |= ((86u * first + 14u * second) / 100u) << shift;
    }
    return color;
}

} // namespace

// All the conditions must hold: the display kind, the state's own switch, the feed kind and the
// flag on the feed.
bool UsesSimplifiedScenePreview(const SceneRenderState& state, const DisplayFeedDescriptor& descriptor,
                                std::uint32_t displayKind) noexcept
{
    return displayKind == kSceneDisplayKind && state.simplifiedScenePreview && descriptor.kind == kSceneFeedKind &&
           (descriptor.flags & kDisplayFeedSimplifiedPreviewFlag) != 0;
}

SceneViewport FittedTargetViewport(const SceneRenderScene& scene, std::uint32_t targetWidth,
                                   std::uint32_t targetHeight, double fitScale, bool fillWhenWhole) noexcept
{
    // Zero, negative and non-finite scales mean a full fit, and values above 1 are cut to 1, so
    // the scene never exceeds the target.
    const double fraction = std::isfinite(fitScale) && fitScale > 0.0 ? std::min(fitScale, 1.0) : 1.0;
    const double tw = std::max(targetWidth, 1u);
    const double th = std::max(targetHeight, 1u);
    const double sw = std::max(scene.width, 1u);
    const double sh = std::max(scene.height, 1u);
    // The smaller ratio keeps the whole scene visible; sizes were raised to at least 1 so neither
    // ratio divides by zero.
    const double scale = std::max(std::min(tw / sw, th / sh) * fraction, 0.000001);
    const double fittedWidth = scale * sw;
    const double fittedHeight = scale * sh;

    SceneViewport viewport;
    // Applies only to a full fit. A 1920 by 1080 scene in 1366 by 768 fits as 1365.33 by 768, so
    // it takes the whole target with slightly different X and Y scales.
    if (fraction == 1.0 && fillWhenWhole && std::abs(fittedWidth - tw) <= 1.0 && std::abs(fittedHeight - th) <= 1.0)
    {
        // A slight non-uniform stretch rather than a border of less than a pixel.
        viewport.Width = static_cast<std::uint32_t>(tw);
        viewport.Height = static_cast<std::uint32_t>(th);
        viewport.ScaleX = tw / sw;
        viewport.ScaleY = th / sh;
        return viewport;
    }
    // Capping at the target after rounding keeps the unsigned subtractions below from wrapping.
    const double width = std::min(std::max(std::round(fittedWidth), 1.0), tw);
    const double height = std::min(std::max(std::round(fittedHeight), 1.0), th);
    viewport.Width = static_cast<std::uint32_t>(width);
    viewport.Height = static_cast<std::uint32_t>(height);
    // Centres the picture; an odd remainder leaves the extra pixel on the right or bottom. Half
    // scale in a 1920 by 1080 target gives 960 by 540 at (480, 270).
    viewport.X = (static_cast<std::uint32_t>(tw) - viewport.Width) / 2;
    viewport.Y = (static_cast<std::uint32_t>(th) - viewport.Height) / 2;
    // Taken from the rounded size, not from the fitted scale, so that the scene covers exactly the
    // viewport's whole pixels.
    viewport.ScaleX = width / sw;
    viewport.ScaleY = height / sh;
    return viewport;
}

std::vector<SimplifiedScenePreviewQuad> BuildSimplifiedScenePreview(const SceneRenderState& state,
                                                                    const SceneRenderScene& scene,
                                                                    std::uint32_t targetWidth,
                                                                    std::uint32_t targetHeight)
{
    const SceneViewport viewport = FittedTargetViewport(scene, targetWidth, targetHeight, 1.0, true);
    const Core::ApplicationThemePalette palette = Core::ResolveApplicationThemePalette(state.appearanceTheme);
    std::vector<SimplifiedScenePreviewQuad> quads;
    // Zero target sizes are raised to 1 just as the viewport calculation does, so both work with
    // the same target.
    PreviewBuilder builder(state, std::max(targetWidth, 1u), std::max(targetHeight, 1u), viewport,
                           MixTileColor(palette[0], palette[1]), palette[1], quads);
    // Must come before the items, since it covers the whole scene and would hide them. It fills
    // the fitted viewport only, not any border around it.
    builder.Emit(kWholeScene, palette[0]);
    builder.DrawScene(scene, kWholeScene, 0);
    return quads;
}

} // namespace Orvex::Native::Graphics::Composition
