/*
 * Adjusts a render state's elements to the measured size of their text. ResolveTextLayoutEffects
 * first fits elements to the text they name, then hands the state to the chat card and ticker
 * steps. FitContext does one fit at a time, changing the element and, where asked, the rest of its
 * layer and the text's font size. Measurements go through TextLayoutMetricsCache, which calls the
 * supplied measuring function only for keys it does not hold. Fits run in list order on the same
 * state, so later ones see what earlier ones changed.
 */
#include "runtime/graphics/designer/MotionDesignerTextLayoutEffects.h"

#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/text/GlyphTriangulation.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace Orvex::Native::Graphics::MotionDesignerComposition
{
namespace
{

// Empty bounds pass, with minimum and maximum equal; reversed or non-finite ones and a negative
// height do not.
bool Usable(const Text::LayoutBounds& b) noexcept
{
    return std::isfinite(b.minX) && std::isfinite(b.minY) && std::isfinite(b.maxX) && std::isfinite(b.maxY) &&
           std::isfinite(b.suggestedHeight) && b.suggestedHeight >= 0.0 && b.minX <= b.maxX && b.minY <= b.maxY;
}

// 0 left or top, 1 right or bottom, 0.5 the centre; the words are searched as written.
double AnchorFraction(const std::wstring& anchor, bool horizontal)
{
    // The search is case-sensitive, and Left or Top wins if both words occur. "Right" alone gives
    // 1 horizontally and 0.5 vertically.
    const bool first = anchor.find(horizontal ? L"Left" : L"Top") != std::wstring::npos;
    const bool second = anchor.find(horizontal ? L"Right" : L"Bottom") != std::wstring::npos;
    return first ? 0.0 : second ? 1.0 : 0.5;
}

// Holds references only, so it must not outlive the state, cache and measuring function it was
// given.
class FitContext
{
public:
    FitContext(MotionDesignerRenderState& state, double sx, double sy, TextLayoutMetricsCache& cache,
               const MeasureTextFunction& measure)
        : state_(state), sx_(sx), sy_(sy), cache_(cache), measure_(measure)
    {
    }

    Text::LayoutBounds Measure(const MotionDesignerRenderElement& element)
    {
        return cache_.Resolve(element, sx_, sy_, measure_);
    }

    void FitElement(std::size_t i, std::size_t targetIndex);

private:
    MotionDesignerRenderState& state_;
    double sx_;
    double sy_;
    TextLayoutMetricsCache& cache_;
    const MeasureTextFunction& measure_;
};

// Measures the text, derives the new box, places it by text or anchor, and finally carries the
// change over to the layer.
void FitContext::FitElement(std::size_t i, std::size_t targetIndex)
{
    // Copies, because the state is overwritten below while the later steps still compare with the
    // original positions and sizes.
    const MotionDesignerRenderElement e = state_.elements[i];
    const MotionDesignerRenderElement t = state_.elements[targetIndex];
    const bool heightOnly = e.fitSizing == L"Height";
    const bool widthOnly = e.fitSizing == L"Width";
    const bool followText = e.fitAnchor == L"Text";
    const bool keepInLayer = !followText && (e.fitFlags & 2u) != 0 && !e.layerId.empty() && e.layerId == t.layerId;
    const bool growOnly = (e.fitFlags & 1u) != 0;

    // Along a fitted axis the probe gets 8192 pixels of room and starts at the left or top, so the
    // present box does not limit the text. Following the text keeps its real layout, since the
    // position of the bounds is needed too.
    MotionDesignerRenderElement m = t;
    if (!heightOnly && !followText)
    {
        m.width = 8192.0;
        m.horizontalAlign = L"Left";
    }
    if (!widthOnly && !followText)
    {
        m.height = 8192.0;
        m.verticalAlign = L"Top";
    }
    const Text::LayoutBounds b = Measure(m);

    double w = heightOnly ? e.width : std::max(1.0, (b.maxX - b.minX) + e.fitPaddingLeft + e.fitPaddingRight);
    double h = e.height;
    if (!widthOnly)
    {
        // Following the text wraps its measured bounds tightly; otherwise the suggested height is
        // preferred when there is one.
        const double textHeight = !followText && b.suggestedHeight > 0.0 ? b.suggestedHeight : b.maxY - b.minY;
        h = std::max(1.0, textHeight + e.fitPaddingTop + e.fitPaddingBottom);
    }
    if (growOnly)
    {
        w = std::max(w, e.width);
        h = std::max(h, e.height);
    }
    // Comes after the grow-only step, so the cap also holds for an element that was already
    // larger.
    w = std::min(w, 8192.0);
    h = std::min(h, 8192.0);

    MotionDesignerRenderElement& out = state_.elements[i];
    double x = e.x;
    double y = e.y;
    if (followText)
    {
        const double cx = t.x + t.width / 2.0;
        const double cy = t.y + t.height / 2.0;
        // The offset from the text's centre to the box's centre, before skew and rotation. With
        // text at x 100 and width 200, minX 20, left padding 10 and w 140, dx is 100 + 20 - 10 +
        // 70 - 200 = -20.
        double dx = t.x + b.minX - e.fitPaddingLeft + e.fitOffsetX + w / 2.0 - cx;
        double dy = t.y + b.minY - e.fitPaddingTop + e.fitOffsetY + h / 2.0 - cy;
        for (const MotionDesignerRenderSkewEffect& skew : t.skewEffects)
        {
            // The angle is held within 89 degrees because the tangent runs off towards 90. Both
            // new values are computed before either is stored, as each needs the old pair.
            const double ka = std::tan(std::clamp(skew.skewXDegrees, -89.0, 89.0) * std::numbers::pi / 180.0);
            const double kb = std::tan(std::clamp(skew.skewYDegrees, -89.0, 89.0) * std::numbers::pi / 180.0);
            const double nx = dx + ka * dy;
            const double ny = dy + kb * dx;
            dx = nx;
            dy = ny;
        }
        const double theta = t.rotationDegrees * std::numbers::pi / 180.0;
        // Rotates the offset about the text's centre, then steps back half a size to the top-left
        // corner. An axis that is not fitted keeps its position.
        if (!heightOnly)
            x = cx + std::cos(theta) * dx - std::sin(theta) * dy - w / 2.0;
        if (!widthOnly)
            y = cy + std::sin(theta) * dx + std::cos(theta) * dy - h / 2.0;
        out.rotationDegrees = t.rotationDegrees;
        out.skewEffects = t.skewEffects;
    }
    else
    {
        const double ax = AnchorFraction(e.fitAnchor, true);
        const double ay = AnchorFraction(e.fitAnchor, false);
        if (keepInLayer)
        {
            // The extent of the layer's visible elements, with runtime offsets taken out so that a
            // passing movement does not change the fit.
            double minX = e.x - e.runtimeOffsetX, minY = e.y - e.runtimeOffsetY;
            double maxX = minX + e.width, maxY = minY + e.height;
            for (const MotionDesignerRenderElement& other : state_.elements)
            {
                if (!other.visible || other.layerId != e.layerId)
                    continue;
                const double ox = other.x - other.runtimeOffsetX;
                const double oy = other.y - other.runtimeOffsetY;
                minX = std::min(minX, ox);
                minY = std::min(minY, oy);
                maxX = std::max(maxX, ox + other.width);
                maxY = std::max(maxY, oy + other.height);
            }
            const double canvasW = state_.canvasWidth;
            const double canvasH = state_.canvasHeight;
            // The smallest gap the layer now has to a canvas edge, or 0 if it already reaches past
            // one; growth must leave that much.
            const double margin = std::max(0.0, std::min({minX, minY, canvasW - maxX, canvasH - maxY}));
            const auto largest = [](double size, double fraction, double low, double high, double extent,
                                    double edgeMargin) {
                // Finds how far a size may grow when the anchor splits the growth between both
                // sides. Size 200, fraction 0.5, layer 300 to 500, canvas 1000 and margin 100
                // allow 600 on the left and 1000 on the right, so 600. An anchored side does not
                // move and sets no limit.
                double limit = 8192.0;
                if (fraction > 0.0)
                    limit = std::min(limit, size + (low - edgeMargin) / fraction);
                if (fraction < 1.0)
                    limit = std::min(limit, size + (extent - edgeMargin - high) / (1.0 - fraction));
                return std::max(limit, size);
            };
            const double largestW = largest(e.width, ax, minX, maxX, canvasW, margin);
            const double largestH = largest(e.height, ay, minY, maxY, canvasH, margin);
            if (!((w <= largestW || heightOnly) && (h <= largestH || widthOnly)))
            {
                if (!heightOnly)
                    w = std::min(w, largestW);
                if (!widthOnly)
                    h = std::min(h, largestH);
                // The box could not grow enough, so the text must shrink. The probe wraps at the
                // width the text will have in the limited box, and the font size found is written
                // to the text element.
                MotionDesignerRenderElement probe = m;
                probe.width = std::max(1.0, t.width + (w - e.width));
                const double roomW = probe.width;
                const double roomH = std::max(1.0, h - e.fitPaddingTop - e.fitPaddingBottom);
                state_.elements[targetIndex].fontSize = Detail::ShrinkFontSize(t.fontSize, [&](double size) {
                    probe.fontSize = size;
                    const Text::LayoutBounds fitted = Measure(probe);
                    return fitted.maxX - fitted.minX <= roomW && Detail::MeasuredHeight(fitted, true) <= roomH;
                });
            }
        }
        // The anchor point stays put before the offset is added: growing from 200 to 260 at
        // fraction 0.5 moves x left by 30.
        x = e.fitOffsetX + e.x - ax * (w - e.width);
        y = e.fitOffsetY + e.y - ay * (h - e.height);
    }

    out.x = x;
    out.y = y;
    out.width = w;
    out.height = h;
    // Keeps the reflection's share of the height: 40 of 100 becomes 60 of 150.
    if (e.reflectionLength > 0.0 && e.height > 0.0)
        out.reflectionLength = h * e.reflectionLength / e.height;
    if (!keepInLayer)
        return;

    const double dx = x - e.x, dy = y - e.y, dw = w - e.width, dh = h - e.height;
    const bool widthFitted = !heightOnly;
    const bool heightFitted = !widthOnly;
    for (std::size_t k = 0; k < state_.elements.size(); ++k)
    {
        MotionDesignerRenderElement& other = state_.elements[k];
        if (k == i || other.layerId != e.layerId)
            continue;
        // The text changes by the same amounts as the box, which preserves the distances between
        // their edges.
        if (k == targetIndex)
        {
            other.x += dx;
            other.y += dy;
            other.width = std::max(1.0, other.width + dw);
            other.height = std::max(1.0, other.height + dh);
            continue;
        }
        const bool stretches = other.kind != 4 && other.kind != 5 && other.videoSourceId.empty();
        // Elements covering the text's original width, within half a pixel, stretch with the box,
        // unless they are of kind 4 or 5 or show video.
        const bool spansX = other.x <= t.x + 0.5 && other.x + other.width >= t.x + t.width - 0.5;
        const bool spansY = other.y <= t.y + 0.5 && other.y + other.height >= t.y + t.height - 0.5;
        if (widthFitted)
        {
            if (stretches && spansX)
            {
                other.x += dx;
                other.width = std::max(1.0, other.width + dw);
            }
            else
            {
                // Others only move: those starting before the text's right edge by dx, those
                // beyond it by dx + dw. With dx -30 and dw 60, an element to the right moves by
                // 30.
                other.x += other.x < t.x + t.width - 0.5 ? dx : dx + dw;
            }
        }
        if (heightFitted)
        {
            if (stretches && spansY)
            {
                other.y += dy;
                other.height = std::max(1.0, other.height + dh);
            }
            else
            {
                other.y += other.y < t.y + t.height - 0.5 ? dy : dy + dh;
            }
        }
    }
}

} // namespace

namespace Detail
{

// Ten bisection steps between 1 and the given size; from 40 the first probe is 20.5 and the final
// range about 0.04. It relies on smaller sizes fitting whenever larger ones do. If no probe fits,
// it returns 1, which is not itself tested.
double ShrinkFontSize(double fontSize, const std::function<bool(double)>& fits)
{
    double probe = (fontSize + 1.0) / 2.0;
    double low = 1.0;
    double high = fontSize;
    if (fits(probe))
        low = probe;
    else
        high = probe;
    for (int i = 1; i < 10; ++i)
    {
        probe = (low + high) / 2.0;
        if (fits(probe))
            low = probe;
        else
            high = probe;
    }
    return low;
}

// With ink 30 and a suggested height of 24, preferring the suggestion gives 24; otherwise the
// larger, 30, is used.
double MeasuredHeight(const Text::LayoutBounds& bounds, bool preferSuggested)
{
    const double ink = bounds.maxY - bounds.minY;
    if (preferSuggested)
        return bounds.suggestedHeight > 0.0 ? bounds.suggestedHeight : ink;
    return std::max(ink, bounds.suggestedHeight);
}

} // namespace Detail

// The key combines the content's identity at the scaled box size and at the bare scales, so a
// change of either measures again. The measuring function itself gets the unscaled element.
Text::LayoutBounds TextLayoutMetricsCache::Resolve(const MotionDesignerRenderElement& element, double horizontalScale,
                                                   double verticalScale, const MeasureTextFunction& measure)
{
    const std::uint64_t h1 =
        Text::ContentIdentity(element, element.width * horizontalScale, element.height * verticalScale);
    const std::uint64_t h2 = Text::ContentIdentity(element, horizontalScale, verticalScale);
    const std::uint64_t key = h1 ^ (h2 + 0x9e3779b97f4a7c15ull + (h1 << 6) + (h1 >> 2));
    if (const auto found = entries_.find(key); found != entries_.end())
    {
        found->second.lastUse = ++useCounter_;
        return found->second.bounds;
    }
    const Text::LayoutBounds bounds = measure(element);
    // Checked before storing, so a bad measurement throws and does not enter the cache.
    if (!Usable(bounds))
        throw GraphicsException("Motion text layout measurements are invalid.", 0);
    // Makes room by dropping the entry used longest ago. The linear scan runs only on a miss with
    // a full cache.
    if (entries_.size() >= kMaximumEntries)
    {
        const auto oldest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        });
        entries_.erase(oldest);
    }
    entries_.emplace(key, Entry{bounds, ++useCounter_});
    return bounds;
}

// Does not check that a fit's target exists or is visible text, so true can still mean that
// nothing changes.
bool HasTextLayoutEffects(const MotionDesignerRenderState& state)
{
    if (!state.cardRegions.empty())
        return true;
    return std::any_of(state.elements.begin(), state.elements.end(), [](const MotionDesignerRenderElement& e) {
        return e.visible && (e.tickerFeed || (e.fitToTextEnabled && !e.fitTargetId.empty()));
    });
}

void ResolveTextLayoutEffects(MotionDesignerRenderState& state, double horizontalScale, double verticalScale,
                              TextLayoutMetricsCache& cache, const MeasureTextFunction& measure)
{
    std::unordered_map<std::wstring, std::size_t> index;
    index.reserve(state.elements.size());
    // With duplicate ids the first element keeps the entry, as emplace does not overwrite. Fits
    // change elements in place without adding or removing any, so the indices stay valid.
    for (std::size_t i = 0; i < state.elements.size(); ++i)
        index.emplace(state.elements[i].id, i);

    FitContext fit(state, horizontalScale, verticalScale, cache, measure);
    for (std::size_t i = 0; i < state.elements.size(); ++i)
    {
        const MotionDesignerRenderElement& element = state.elements[i];
        if (!element.visible || !element.fitToTextEnabled)
            continue;
        // An unknown target, or an element naming itself, is left as it is.
        const auto target = index.find(element.fitTargetId);
        if (target == index.end() || target->second == i)
            continue;
        const MotionDesignerRenderElement& text = state.elements[target->second];
        if (!text.visible || text.kind != 4)
            continue;
        fit.FitElement(i, target->second);
    }

    // Runs after the fits, so cards and tickers work from the fitted sizes.
    if (!state.cardRegions.empty())
        Detail::ResolveChatCards(state, horizontalScale, verticalScale, cache, measure);
    if (std::any_of(state.elements.begin(), state.elements.end(), [](const auto& e) { return e.tickerFeed != nullptr; }))
        Detail::ResolveTickers(state, horizontalScale, verticalScale, cache, measure);
}

} // namespace Orvex::Native::Graphics::MotionDesignerComposition
