/*
 * Collects everything one text element draws into a DrawPlan: one rectangle per visual line for
 * each bounding, then coloured, shifted copies of the glyphs ordered back to front. Element layers
 * go in as shadows, glows behind the text, 3D copies, strokes, fill and inner glows, and the range
 * overlays follow on top. One sample limit is worked out before the first soft effect, and all
 * shadows and glows share it. A ticker repeats the finished list last, which is why LayerList can
 * remember which layers are shadows. Both lists are capped, and passing a cap throws.
 */
#include "runtime/graphics/text/TextDrawPlans.h"

#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsDiagnostics.h"
#include "runtime/graphics/text/GlyphTriangulation.h"
#include "runtime/graphics/text/TextEffectSamples.h"

#include "foundation/text/CodePointCase.h"
#include "foundation/text/WideClasses.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

namespace Orvex::Native::Graphics::Text
{
namespace
{

constexpr char kEffectBudgetMessage[] = "The GPU text effect layer budget is exhausted.";
constexpr char kBoundingBudgetMessage[] = "The GPU text bounding layer budget is exhausted.";
// The wide twin of kEffectBudgetMessage, passed to the ticker's diagnostic event and used as the
// start of its longer text.
constexpr wchar_t kEffectBudgetText[] = L"The GPU text effect layer budget is exhausted.";

// Fill colour of a transparent fill where the element asks for a visible stand-in.
constexpr double kPlaceholderFill[3] = {0.97, 0.98, 0.99};

// A half-open run of text positions, counted in the same units as element.text.size().
struct Range
{
    std::uint32_t start = 0;
    std::uint32_t length = 0;
};

// An axis-aligned rectangle in the pixels of the geometry, with minY as the top edge. The default
// has no area, so FiniteBox rejects it.
struct Box
{
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
};

// Makes a copy, so it suits values that are compared with several words; a single comparison goes
// through NormalizedIs.
std::wstring Normalize(const std::wstring& text)
{
    return Core::Text::TrimLowerCodePoints(text);
}

// Whether Normalize(text) is `word`, without the normalized copy: plans are built every
// frame.
bool NormalizedIs(std::wstring_view text, std::wstring_view word) noexcept
{
    // `word` has to be lower case already, since only the text is lowered. The sizes can be
    // compared up front because lowering works element by element: " Inner " trims to five
    // characters and matches "inner".
    const std::wstring_view trimmed = Core::Text::TrimWideSpace(text);
    if (trimmed.size() != word.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i)
    {
        if (Core::Text::LowerCodePoint(trimmed[i]) != word[i])
        {
            return false;
        }
    }
    return true;
}

// A non-finite value becomes 0, so even positive infinity gives black or transparent, not full
// intensity. The test comes first because NaN passes through std::clamp unchanged.
float Channel(double value) noexcept
{
    return static_cast<float>(std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0);
}

// Shaded colours may exceed 1 and are cut here: a red of 0.9 with a shade of 1.5 is 1.35 and
// becomes 1.
std::array<float, 4> Color(double red, double green, double blue, double alpha) noexcept
{
    return {Channel(red), Channel(green), Channel(blue), Channel(alpha)};
}

// Used ahead of clamps and integer casts, since a clamp lets NaN through and casting NaN to an
// integer is undefined.
double FiniteOr(double value, double fallback) noexcept
{
    return std::isfinite(value) ? value : fallback;
}

// The range [start, start + length) cut to a text of n characters.
Range ClampRange(std::uint32_t start, std::uint32_t length, std::uint32_t n) noexcept
{
    // Cutting the start first keeps n - first from wrapping. With n = 10, start 8 and length 5
    // give {8, 2}, and start 12 gives the empty range {10, 0}.
    const std::uint32_t first = std::min(start, n);
    return {first, std::min(length, n - first)};
}

// An empty range that lies strictly inside the other still counts as overlapping, so
// AppendBoundings turns empty ranges away before asking.
bool Overlaps(std::uint32_t start, std::uint32_t length, const Range& range) noexcept
{
    // The ends are summed in 64 bits because start + length can pass the 32-bit maximum.
    const std::uint64_t end = static_cast<std::uint64_t>(start) + length;
    const std::uint64_t rangeEnd = static_cast<std::uint64_t>(range.start) + range.length;
    return start < rangeEnd && range.start < end;
}

// The effect layers of one plan with what each came from, so that a ticker can leave
// out its shadows.
class LayerList
{
public:
    LayerList() = default;
    // Starts empty over `storage`, whose capacity it keeps; which layers are shadows is
    // kept only when `recordShadows` is set (a ticker's replication reads it).
    LayerList(std::vector<DrawLayer> storage, bool recordShadows)
        : layers_(std::move(storage)), recordShadows_(recordShadows)
    {
        layers_.clear();
    }

    // Invisible layers are dropped before the budget is looked at, so they cost nothing. The list
    // can hold exactly kTextLayerBudget layers, and the next visible one throws.
    void Append(const DrawLayer& layer, bool shadow)
    {
        if (!(layer.color[3] > 0.0f))
        {
            return;
        }
        if (layers_.size() >= kTextLayerBudget)
        {
            throw GraphicsException(kEffectBudgetMessage);
        }
        layers_.push_back(layer);
        if (recordShadows_)
        {
            shadow_.push_back(shadow);
        }
    }

    const std::vector<DrawLayer>& Layers() const noexcept { return layers_; }
    // Valid only when the list was built with recordShadows set; otherwise shadow_ is empty and
    // the index is out of range. BuildDrawPlan sets it for exactly the plans that go through
    // ReplicateTicker.
    bool IsShadow(std::size_t index) const noexcept { return shadow_[index]; }
    // Hands the storage back to the plan, so the capacity borrowed by the constructor survives to
    // the next build.
    std::vector<DrawLayer> Take() noexcept { return std::move(layers_); }

private:
    std::vector<DrawLayer> layers_;
    // Runs parallel to layers_ while recordShadows_ is set and stays empty otherwise.
    std::vector<bool> shadow_;
    bool recordShadows_ = true;
};

// Fills the fields common to all layers. The fill and glow marks keep their defaults, and
// AppendFill and AppendGlow set them afterwards.
DrawLayer MakeLayer(std::array<float, 4> color, double offsetX, double offsetY, const Range& range,
                    bool limitToTextRange)
{
    DrawLayer layer;
    layer.color = color;
    layer.offsetX = offsetX;
    layer.offsetY = offsetY;
    layer.textStart = range.start;
    layer.textLength = range.length;
    layer.limitToTextRange = limitToTextRange;
    return layer;
}

// The strict comparisons also reject boxes without width or height, such as a glyph whose points
// all share one x.
bool FiniteBox(const Box& box) noexcept
{
    return std::isfinite(box.minX) && std::isfinite(box.minY) && std::isfinite(box.maxX) && std::isfinite(box.maxY) &&
           box.minX < box.maxX && box.minY < box.maxY;
}

// The boxes of the glyphs in the range, one per visual line.
std::vector<Box> LineBoxes(const LayoutGeometry& geometry, const Range& range)
{
    // Works in three passes: a box for each glyph, a sort into reading order, then a merge of
    // boxes that share a line.
    std::vector<Box> boxes;
    const std::uint64_t pointCount = geometry.points.size();
    for (const GlyphGeometryRange& glyph : geometry.glyphRanges)
    {
        // The point range is checked by subtraction, after firstPoint is known to lie within the
        // array, so a huge start or count cannot wrap round and pass.
        if (!Overlaps(glyph.textStart, glyph.textLength, range) || glyph.firstPoint > pointCount ||
            glyph.pointCount < 1 || glyph.pointCount > pointCount - glyph.firstPoint)
        {
            continue;
        }
        // Starts inside out, so that the first point sets all four edges.
        Box box{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
        for (std::uint64_t i = glyph.firstPoint; i < glyph.firstPoint + glyph.pointCount; ++i)
        {
            const Point& point = geometry.points[i];
            box.minX = std::min(box.minX, point.x);
            box.minY = std::min(box.minY, point.y);
            box.maxX = std::max(box.maxX, point.x);
            box.maxY = std::max(box.maxY, point.y);
        }
        if (FiniteBox(box))
        {
            boxes.push_back(box);
        }
    }
    // Bitmap glyphs have no outline points and bring their rectangle with them.
    for (const BitmapGlyph& glyph : geometry.bitmapGlyphs)
    {
        const Box box{glyph.x, glyph.y, glyph.x + glyph.width, glyph.y + glyph.height};
        if (Overlaps(glyph.textStart, glyph.textLength, range) && FiniteBox(box))
        {
            boxes.push_back(box);
        }
    }
    // When nothing in the range has a usable box, the bounds of the whole geometry stand in as a
    // single line.
    if (boxes.empty())
    {
        const LayoutBounds bounds = MeasureLayoutBounds(geometry);
        return {{bounds.minX, bounds.minY, bounds.maxX, bounds.maxY}};
    }

    // By line, then from the left: tops within half a pixel are one line. The boxes are
    // ordered by top first and the lines found from there, so that the order is a true
    // ordering whatever the tolerance chains.
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) {
        return a.minY != b.minY ? a.minY < b.minY : a.minX < b.minX;
    });
    for (std::size_t begin = 0; begin < boxes.size();)
    {
        std::size_t end = begin + 1;
        // Each top is compared with the one before it, not with the first of the line, so tops of
        // 10, 10.4 and 10.8 form one line although the ends differ by 0.8.
        while (end < boxes.size() && boxes[end].minY - boxes[end - 1].minY <= 0.5)
        {
            ++end;
        }
        std::sort(boxes.begin() + static_cast<std::ptrdiff_t>(begin), boxes.begin() + static_cast<std::ptrdiff_t>(end),
                  [](const Box& a, const Box& b) { return a.minX < b.minX; });
        begin = end;
    }

    // A box joins a line when their vertical overlap exceeds 35% of the smaller height and half a
    // pixel. For a line from 0 to 20 and a comma from 16 to 24, the overlap is 4 and the threshold
    // 2.8, so the comma joins and the line grows to 24. Horizontal distance is not tested, so one
    // box spans the gaps between words.
    std::vector<Box> merged;
    for (const Box& box : boxes)
    {
        const double height = box.maxY - box.minY;
        const auto joins = [&](const Box& line) {
            const double overlap = std::min(line.maxY, box.maxY) - std::max(line.minY, box.minY);
            return overlap > std::max(0.35 * std::min(height, line.maxY - line.minY), 0.5);
        };
        const auto line = std::find_if(merged.begin(), merged.end(), joins);
        if (line == merged.end())
        {
            merged.push_back(box);
            continue;
        }
        // The line grows in place, and later boxes are compared with the grown extent.
        line->minX = std::min(line->minX, box.minX);
        line->minY = std::min(line->minY, box.minY);
        line->maxX = std::max(line->maxX, box.maxX);
        line->maxY = std::max(line->maxY, box.maxY);
    }
    return merged;
}

// Serves the element and its overlays alike. The budget counts what earlier calls put into
// `layers`, because all of them append to the same list.
void AppendBoundings(std::vector<BoundingLayer>& layers, const MotionDesignerRenderElement& element,
                     const LayoutGeometry& geometry, const std::vector<MotionDesignerRenderTextBounding>& boundings,
                     double xScale, double yScale, double s, const Range& range)
{
    if (range.length == 0 || boundings.empty())
    {
        return;
    }
    // The boxes depend on the range alone, so they are found once for all boundings.
    const std::vector<Box> boxes = LineBoxes(geometry, range);
    for (const MotionDesignerRenderTextBounding& bounding : boundings)
    {
        const double alpha = bounding.color.alpha * element.opacity;
        if (!(alpha > 0.0))
        {
            continue;
        }
        // All lines of one bounding are added before the next bounding, so a later bounding lies
        // over an earlier one on every line.
        for (const Box& box : boxes)
        {
            if (layers.size() >= kTextLayerBudget)
            {
                throw GraphicsException(kBoundingBudgetMessage);
            }
            BoundingLayer layer;
            layer.color = Color(bounding.color.red, bounding.color.green, bounding.color.blue, alpha);
            // Horizontal padding follows xScale and vertical padding yScale, and negative padding
            // counts as 0. A left edge at 100 with 8 units of padding and an xScale of 2 moves to
            // 84.
            layer.minX = box.minX - std::max(bounding.paddingLeft, 0.0) * xScale;
            layer.minY = box.minY - std::max(bounding.paddingTop, 0.0) * yScale;
            layer.maxX = box.maxX + std::max(bounding.paddingRight, 0.0) * xScale;
            layer.maxY = box.maxY + std::max(bounding.paddingBottom, 0.0) * yScale;
            layer.cornerRadius = std::max(bounding.cornerRadius, 0.0) * s;
            layers.push_back(layer);
        }
    }
}

// The most copies each soft shadow or glow of the element may draw so that all its
// layers (fill and strokes drawn in full) keep within kTextVertexBudget.
std::size_t SoftSampleLimit(const MotionDesignerRenderElement& element, const LayoutGeometry& geometry, double s)
{
    // Counts the effects that can be thinned (soft) apart from the layers that cannot (solid,
    // starting at 1 for the element's fill). With room for 100 redraws of the glyphs, 20 solid
    // layers and 4 soft effects, each effect may use (100 - 20) / 4 = 20 copies.
    std::size_t soft = element.textShadows.size() + element.glows.size();
    std::size_t solid = 1;
    for (const MotionDesignerRenderTextStroke& stroke : element.textStrokes)
    {
        // The samples are built just to be counted, so that the count follows the same radius and
        // ring rules as the strokes that are drawn.
        solid += BuildStrokeSamples(stroke, s).size();
    }
    for (const MotionDesignerRenderTextRangeOverlay& overlay : element.textRangeOverlays)
    {
        soft += overlay.shadows.size();
        solid += overlay.hasFill ? 1 : 0;
        for (const MotionDesignerRenderTextStroke& stroke : overlay.strokes)
        {
            solid += BuildStrokeSamples(stroke, s).size();
        }
    }
    // Without soft effects there is nothing to limit, and the division below would be by zero.
    if (soft == 0)
    {
        return SIZE_MAX;
    }
    // Geometry made of bitmap glyphs alone can have no points, so the divisor is at least 1.
    const std::size_t room = kTextVertexBudget / std::max<std::size_t>(geometry.points.size(), 1);
    // A result of 0 does not remove the effects: BuildSoftSamples still keeps its centre copy and
    // one copy a ring.
    return room > solid ? (room - solid) / soft : 0;
}

void AppendShadow(LayerList& layers, const MotionDesignerRenderElement& element,
                  const MotionDesignerRenderTextShadow& shadow, double xScale, double yScale, double s,
                  const Range& range, bool limitToTextRange, std::size_t maximumSamples)
{
    // The weights are solved for colour alpha times element opacity, so each copy must multiply in
    // the same two factors. Changing them on one side only would break the opacity the copies
    // compose to.
    for (const EffectSample& sample : BuildShadowSamples(shadow, xScale, yScale, s, element.opacity, maximumSamples))
    {
        const double alpha = std::clamp(shadow.color.alpha * sample.weight, 0.0, 1.0) * element.opacity;
        layers.Append(MakeLayer(Color(shadow.color.red, shadow.color.green, shadow.color.blue, alpha), sample.x,
                                sample.y, range, limitToTextRange),
                      true);
    }
}

void AppendGlow(LayerList& layers, const MotionDesignerRenderElement& element, const MotionDesignerRenderGlow& glow,
                double s, const Range& range, bool limitToTextRange, std::size_t maximumSamples)
{
    // A glow shows only when the visible fill is strong enough: fill alpha 0.5 at opacity 0.5
    // gives 0.25, so a threshold of 0.3 hides it. The small addition lets a threshold of 1 pass on
    // an opaque fill despite rounding.
    const double level = std::clamp(element.fillColor.alpha * element.opacity, 0.0, 1.0) + 1e-6;
    if (std::clamp(glow.threshold, 0.0, 1.0) > level)
    {
        return;
    }
    const std::vector<EffectSample> samples = BuildGlowSamples(glow, s, element.opacity, maximumSamples);
    double padding = 0.0;
    // Inner glows keep a padding of 0, and so does a padding mode other than the two below.
    if (!NormalizedIs(glow.position, L"inner"))
    {
        const std::wstring mode = Normalize(glow.padding);
        if (mode == L"manual")
        {
            padding = std::max(FiniteOr(glow.paddingAmount, 0.0), 0.0) * s;
        }
        else if (mode == L"auto")
        {
            // Matches the reach of the blur in BuildSoftSamples, three sizes for Gaussian and one
            // for box, so the clip does not cut the glow. A size of 10 at scale 2 gives 60 or 20
            // pixels.
            const double k = NormalizedIs(glow.blurType, L"box") ? 1.0 : 3.0;
            padding = k * std::max(FiniteOr(glow.size, 0.0), 0.0) * s;
        }
    }
    for (const EffectSample& sample : samples)
    {
        const double alpha = std::clamp(glow.color.alpha * sample.weight, 0.0, 1.0) * element.opacity;
        DrawLayer layer =
            MakeLayer(Color(glow.color.red, glow.color.green, glow.color.blue, alpha), sample.x, sample.y, range,
                      limitToTextRange);
        layer.glow = true;
        layer.glowPadding = padding;
        // Recorded as no shadow, so a ticker that sheds its shadows keeps its glows.
        layers.Append(layer, false);
    }
}

// Without `limitToTextRange` each layer is limited to its trim or dash range unless that
// range is the whole text the stroke applies to, so that the dashes and trims of an
// element's own strokes show on an element without a character range too.
void AppendStroke(LayerList& layers, const MotionDesignerRenderTextStroke& stroke, double opacity, double s,
                  const Range& range, std::optional<bool> limitToTextRange)
{
    // Returns before any samples are built for a stroke that cannot show; the negated tests catch
    // NaN too.
    if (!(stroke.width > 0.0) || !(stroke.color.alpha > 0.0))
    {
        return;
    }
    const std::vector<EffectSample> samples = BuildStrokeSamples(stroke, s);
    const std::vector<EffectTextRange> ranges = BuildStrokeTextRanges(stroke, range.start, range.length);
    const double alpha = stroke.color.alpha * opacity;
    if (samples.empty() || ranges.empty() || !(alpha > 0.0))
    {
        return;
    }
    const std::array<float, 4> color = Color(stroke.color.red, stroke.color.green, stroke.color.blue, alpha);
    // Every part repeats all samples, so dashes multiply the cost: 3 dashes with 100 samples take
    // 300 layers of the budget.
    for (const EffectTextRange& part : ranges)
    {
        // For a range of 10 characters, an untrimmed solid stroke gives one part equal to the
        // range and stays unlimited, while a dash of 2 characters is limited to itself.
        const bool limit = limitToTextRange.value_or(part.start != range.start || part.length != range.length);
        for (const EffectSample& sample : samples)
        {
            layers.Append(MakeLayer(color, sample.x, sample.y, {part.start, part.length}, limit), false);
        }
    }
}

// Stacks the extrusion, then the light bevel copies, then the dark ones. All of them come before
// the strokes and the fill, which cover them where they overlap.
void AppendTextThreeD(LayerList& layers, const MotionDesignerRenderElement& element, double s, const Range& range,
                      bool hasRange)
{
    // Clamps before the cast, and non-finite or negative values give 0. With 128 extrusion steps
    // and two bevel passes of 32, the effect adds at most 192 layers.
    const auto rounded = [](double value, double maximum) {
        return static_cast<int>(std::clamp(std::round(FiniteOr(value, 0.0)), 0.0, maximum));
    };
    const int depth = rounded(element.text3DDepth * s, 128.0);
    const int bevel = rounded(element.text3DBevelSize * s, 32.0);
    const double taper = std::clamp(FiniteOr(element.text3DPerspective / 100.0, 0.0), 0.0, 1.0);
    const double intensity = std::clamp(FiniteOr(element.text3DLightIntensity / 100.0, 0.0), 0.0, 2.0);
    const double theta = element.text3DAngle * std::numbers::pi / 180.0;
    const double phi = element.text3DLightAngle * std::numbers::pi / 180.0;
    // Maps the angle between extrusion and light to 0..1 and scales it by the intensity: the same
    // direction gives 1, a right angle 0.5 and the opposite direction 0 at an intensity of 1.
    const double light = (std::cos(theta - phi) + 1.0) * 0.5 * intensity;
    const std::wstring shading = Normalize(element.text3DShading);
    const MotionDesignerColor& extrusion = element.text3DColor;
    const MotionDesignerColor& bevelColor = element.text3DBevelColor;
    const double extrusionAlpha = extrusion.alpha * element.opacity;

    // The farthest copy first.
    for (int k = depth; k >= 1; --k)
    {
        // t runs from 0 at the nearest copy to 1 at the farthest. A single copy is given 1, since
        // depth - 1 would divide by zero.
        const double t = depth == 1 ? 1.0 : (k - 1.0) / (depth - 1.0);
        // Nearer copies are brighter. With light at 1, the nearest gets 0.45 + 0.48 + 0.25 = 1.18
        // and the farthest 0.73; Color cuts what passes 1.
        double shade = (1.0 - t) * 0.45 + 0.48 + 0.25 * light;
        if (shading == L"glossy")
        {
            shade = (1.0 - t) * 0.35 + 0.55 + 0.55 * light;
        }
        else if (shading == L"flat")
        {
            shade = 1.0;
        }
        // The taper stretches the far end by up to 35%: at full taper and depth 10 the last copy
        // stands at 13.5 pixels, while the first stays at 1.
        const double distance = k * (1.0 + taper * t * 0.35);
        layers.Append(MakeLayer(Color(extrusion.red * shade, extrusion.green * shade, extrusion.blue * shade,
                                      extrusionAlpha),
                                distance * std::cos(theta), distance * std::sin(theta), range, hasRange),
                      false);
    }
    if (bevel <= 0)
    {
        return;
    }
    // These copies shift against the light angle, and the outermost is brightest. At intensity 1
    // and bevel 5 the shade falls from 1.25 at j = 5 to 1.05 at j = 1.
    for (int j = bevel; j >= 1; --j)
    {
        const double shade = (static_cast<double>(j) / bevel) * 0.25 + 0.75 + 0.25 * intensity;
        layers.Append(MakeLayer(Color(bevelColor.red * shade, bevelColor.green * shade, bevelColor.blue * shade,
                                      bevelColor.alpha * element.opacity),
                                -j * std::cos(phi), -j * std::sin(phi), range, hasRange),
                      false);
    }
    // The dark edge shifts along the extrusion angle and is drawn later, so it covers the light
    // copies where the two meet.
    for (int j = bevel; j >= 1; --j)
    {
        layers.Append(MakeLayer(Color(extrusion.red * 0.62, extrusion.green * 0.62, extrusion.blue * 0.62,
                                      extrusionAlpha),
                                j * std::cos(theta), j * std::sin(theta), range, hasRange),
                      false);
    }
}

void AppendFill(LayerList& layers, const MotionDesignerRenderElement& element, const Range& range, bool hasRange)
{
    const MotionDesignerColor& fill = element.fillColor;
    DrawLayer layer = fill.alpha > 0.0 || !element.clearFillPlaceholder
                          ? MakeLayer(Color(fill.red, fill.green, fill.blue, fill.alpha * element.opacity), 0.0, 0.0,
                                      range, hasRange)
                          : MakeLayer(Color(kPlaceholderFill[0], kPlaceholderFill[1], kPlaceholderFill[2],
                                            element.opacity),
                                      0.0, 0.0, range, hasRange);
    layer.fill = true;
    layers.Append(layer, false);
}

// Where the ticker's copies of the text stand along its axis.
std::vector<double> TickerOffsets(const MotionDesignerRenderElement& element, double box, double content,
                                  double scale)
{
    std::vector<double> offsets;
    // Offsets given by the element replace the whole calculation and are only scaled; speed, gap,
    // loop and direction are not read for them.
    if (!element.tickerTextOffsets.empty())
    {
        offsets.reserve(element.tickerTextOffsets.size());
        for (const double offset : element.tickerTextOffsets)
        {
            offsets.push_back(offset * scale);
        }
        return offsets;
    }
    // Anything but "right" or "down" scrolls towards smaller coordinates, an empty direction
    // included.
    const bool backward = [&] {
        const std::wstring direction = Normalize(element.tickerDirection);
        return direction != L"right" && direction != L"down";
    }();
    box = FiniteOr(box, 0.0);
    const double gap = std::max(FiniteOr(element.tickerGap, 32.0), 0.0) * scale;
    const double extent = std::max(FiniteOr(content, 0.0), 1.0);
    // Pixels travelled so far: 2 seconds at a speed of 80 and a scale of 1.5 give 240.
    const double distance =
        std::max(FiniteOr(element.tickerElapsedSeconds, 0.0), 0.0) * std::max(FiniteOr(element.tickerSpeed, 80.0), 0.0) *
        scale;
    // Without looping, one copy starts at 0 and stops once it is past the box: a box of 400, a
    // text of 200 and a gap of 32 hold it at 632.
    if (element.tickerLoop == 0)
    {
        const double offset = std::min(distance, box + extent + gap);
        offsets.push_back(backward ? -offset : offset);
        return offsets;
    }
    // At least one pixel, so the loops below advance and fmod has a valid divisor.
    const double period = std::max(FiniteOr(gap + extent, 1.0), 1.0);
    const double phase = FiniteOr(std::fmod(distance, period), 0.0);
    // More copies than the budget can hold would fail the plan anyway.
    const std::size_t limit = kTextLayerBudget + 1;
    if (backward)
    {
        // Copies run from the one leaving at the near edge until the box is filled. With a box of
        // 400, a period of 232 and 300 pixels travelled, the phase is 68 and the offsets are -68,
        // 164 and 396.
        for (double offset = -phase; offset < box && offsets.size() < limit; offset += period)
        {
            offsets.push_back(offset);
        }
    }
    else
    {
        // Walks back from the leading copy while a copy still reaches into the box. With the same
        // phase of 68 and a text of 200, the offsets are 68 and -164.
        for (double offset = phase; offset > -extent && offsets.size() < limit; offset -= period)
        {
            offsets.push_back(offset);
        }
    }
    return offsets;
}

// Every layer repeated at every offset along the axis. A looping ticker repeats a soft
// shadow of up to 257 layers so many times that it can pass the budget on a valid
// document; the text is then repeated without its shadows and the fault written once.
std::vector<DrawLayer> ReplicateTicker(const MotionDesignerRenderElement& element, LayerList& list, double width,
                                       double height, double xScale, double yScale, const LayoutGeometry& geometry)
{
    const std::wstring direction = Normalize(element.tickerDirection);
    // The axis decides box size, text extent, scale and the offset that moves, and these have to
    // agree.
    const bool vertical = direction == L"up" || direction == L"down";
    const std::vector<double> offsets =
        TickerOffsets(element, vertical ? height : width, vertical ? geometry.layoutHeight : geometry.layoutWidth,
                      vertical ? yScale : xScale);
    const std::vector<DrawLayer>& layers = list.Layers();

    bool withoutShadows = false;
    // With 300 layers, 257 of them shadows, and 12 offsets, the product of 3600 passes the budget
    // of 3072, but the other 43 layers need just 516.
    if (layers.size() * offsets.size() > kTextLayerBudget)
    {
        std::size_t shadows = 0;
        for (std::size_t i = 0; i < layers.size(); ++i)
        {
            shadows += list.IsShadow(i) ? 1 : 0;
        }
        // Dropping shadows has to be enough on its own; if there are none, or the rest is still
        // too much, the plan fails.
        if (shadows == 0 || (layers.size() - shadows) * offsets.size() > kTextLayerBudget)
        {
            throw GraphicsException(kEffectBudgetMessage);
        }
        withoutShadows = true;
        AppendDiagnosticEventOnce(L"Graphics", element.id, kEffectBudgetText,
                                  std::wstring(kEffectBudgetText) + L" The ticker \"" + element.id +
                                      L"\" is drawn without its repeated shadow.");
    }

    std::vector<DrawLayer> replicated;
    replicated.reserve(std::min(layers.size() * offsets.size(), kTextLayerBudget));
    // Layers form the outer loop so that all copies of a lower layer come before the next one. The
    // other nesting would lay one copy's shadow over its neighbour's fill.
    for (std::size_t i = 0; i < layers.size(); ++i)
    {
        if (withoutShadows && list.IsShadow(i))
        {
            continue;
        }
        for (const double offset : offsets)
        {
            if (replicated.size() >= kTextLayerBudget)
            {
                throw GraphicsException(kEffectBudgetMessage);
            }
            DrawLayer copy = layers[i];
            (vertical ? copy.offsetY : copy.offsetX) += offset;
            replicated.push_back(copy);
        }
    }
    return replicated;
}

} // namespace

DrawPlan BuildDrawPlan(const MotionDesignerRenderElement& element, const LayoutGeometry& geometry, double width,
                       double height, double xScale, double yScale)
{
    DrawPlan plan;
    BuildDrawPlan(element, geometry, width, height, xScale, yScale, plan);
    return plan;
}

void BuildDrawPlan(const MotionDesignerRenderElement& element, const LayoutGeometry& geometry, double width,
                   double height, double xScale, double yScale, DrawPlan& plan)
{
    // Cleared before the early return, so an empty text leaves a valid empty plan, with the
    // capacity kept.
    plan.boundingLayers.clear();
    plan.layers.clear();
    plan.ticker = false;
    if (element.text.empty())
    {
        return;
    }
    plan.ticker = element.isTicker || NormalizedIs(element.elementKind, L"ticker");

    // Sizes without a direction, such as blur and stroke width, use the smaller scale so that they
    // stay round when the axes scale differently. The floor keeps it above zero.
    const double s = std::max(std::min(xScale, yScale), 1e-6);
    const auto n = static_cast<std::uint32_t>(
        std::min<std::size_t>(element.text.size(), std::numeric_limits<std::uint32_t>::max()));
    // The element's own character range: value A its start, value B its length.
    const bool hasRange = element.rangeOverlayFlag && n > 0;
    // The low 32 bits hold the start and the high 32 bits the length: 0x0000000500000002 is start
    // 2, length 5.
    const Range range = hasRange ? ClampRange(static_cast<std::uint32_t>(element.rangeOverlayValues),
                                              static_cast<std::uint32_t>(element.rangeOverlayValues >> 32), n)
                                 : Range{0, n};

    // The element's own rectangles go first, so those of the overlays lie over them.
    AppendBoundings(plan.boundingLayers, element, geometry, element.textBoundings, xScale, yScale, s, range);
    for (const MotionDesignerRenderTextRangeOverlay& overlay : element.textRangeOverlays)
    {
        AppendBoundings(plan.boundingLayers, element, geometry, overlay.boundings, xScale, yScale, s,
                        ClampRange(overlay.rangeStart, overlay.rangeLength, n));
    }

    const std::size_t softLimit = SoftSampleLimit(element, geometry, s);
    // The plan's storage moves into the list. If a budget throws after this, plan.layers is left
    // empty while the bounding rectangles stay filled.
    LayerList layers(std::move(plan.layers), plan.ticker);
    for (const MotionDesignerRenderTextShadow& shadow : element.textShadows)
    {
        AppendShadow(layers, element, shadow, xScale, yScale, s, range, hasRange, softLimit);
    }
    for (const MotionDesignerRenderGlow& glow : element.glows)
    {
        // Every position other than "inner" glows behind the text; the inner glows wait until
        // after the fill, which would otherwise hide them.
        if (!NormalizedIs(glow.position, L"inner"))
        {
            AppendGlow(layers, element, glow, s, range, hasRange, softLimit);
        }
    }
    if (NormalizedIs(element.elementKind, L"text3d") || NormalizedIs(element.elementKind, L"text 3d"))
    {
        AppendTextThreeD(layers, element, s, range, hasRange);
    }
    for (const MotionDesignerRenderTextStroke& stroke : element.textStrokes)
    {
        // A character range forces the limit on every part; without one, AppendStroke decides for
        // each part.
        AppendStroke(layers, stroke, element.opacity, s, range,
                     hasRange ? std::optional<bool>(true) : std::nullopt);
    }
    AppendFill(layers, element, range, hasRange);
    for (const MotionDesignerRenderGlow& glow : element.glows)
    {
        if (NormalizedIs(glow.position, L"inner"))
        {
            AppendGlow(layers, element, glow, s, range, hasRange, softLimit);
        }
    }
    // Overlays are drawn over the finished element, each with its own shadows, strokes and fill in
    // that order, so a later overlay covers an earlier one.
    for (const MotionDesignerRenderTextRangeOverlay& overlay : element.textRangeOverlays)
    {
        const Range part = ClampRange(overlay.rangeStart, overlay.rangeLength, n);
        if (part.length == 0)
        {
            continue;
        }
        for (const MotionDesignerRenderTextShadow& shadow : overlay.shadows)
        {
            AppendShadow(layers, element, shadow, xScale, yScale, s, part, true, softLimit);
        }
        for (const MotionDesignerRenderTextStroke& stroke : overlay.strokes)
        {
            AppendStroke(layers, stroke, element.opacity, s, part, true);
        }
        if (overlay.hasFill)
        {
            const MotionDesignerColor& fill = overlay.fillColor;
            // The layer's `fill` mark stays false here, so colour glyphs become silhouettes in the
            // overlay's colour.
            layers.Append(MakeLayer(Color(fill.red, fill.green, fill.blue, fill.alpha * element.opacity), 0.0, 0.0,
                                    part, true),
                          false);
        }
    }

    // Replication needs the complete list and therefore comes last. It returns a new vector, while
    // the other path gives the plan its old storage back.
    plan.layers = plan.ticker ? ReplicateTicker(element, layers, width, height, xScale, yScale, geometry) : layers.Take();
}

} // namespace Orvex::Native::Graphics::Text
