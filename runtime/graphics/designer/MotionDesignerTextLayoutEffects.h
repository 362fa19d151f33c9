#pragma once

#include "runtime/graphics/renderstate/MotionDesignerRecords.h"
#include "runtime/graphics/text/TextGeometry.h"

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace Orvex::Native::Graphics::MotionDesignerComposition
{

// Lays out a text element with the platform text engine and answers its bounds in
// canvas units.
using MeasureTextFunction = std::function<Text::LayoutBounds(const MotionDesignerRenderElement&)>;

// Text measurements kept from frame to frame by their owner (the renderer), keyed by
// the text's layout inputs at its pixel size and scale. Holds at most 512; the least
// recently used makes room for a new one.
class TextLayoutMetricsCache
{
public:
    struct Entry
    {
        Text::LayoutBounds bounds;
        std::uint64_t lastUse = 0;
    };

    static constexpr std::size_t kMaximumEntries = 512;

    // The bounds of a text element laid out at the given output pixels per canvas
    // unit. A measurement that is not finite, has a negative suggested height or
    // inverted corners throws GraphicsException and is not kept.
    Text::LayoutBounds Resolve(const MotionDesignerRenderElement& element, double horizontalScale,
                               double verticalScale, const MeasureTextFunction& measure);

    std::size_t Size() const noexcept { return entries_.size(); }

private:
    std::unordered_map<std::uint64_t, Entry> entries_;
    std::uint64_t useCounter_ = 0;
};

// Some card region, ticker feed or fit-to-text element asks for measured text.
bool HasTextLayoutEffects(const MotionDesignerRenderState& state);

// Rewrites the state for one frame with measured text: fitted boxes take the size of
// their texts, chat cards grow to their messages and stack, tickers become their
// visible runs. Scales are output pixels per canvas unit.
void ResolveTextLayoutEffects(MotionDesignerRenderState& state, double horizontalScale, double verticalScale,
                              TextLayoutMetricsCache& cache, const MeasureTextFunction& measure);

namespace Detail
{

// The font size found by ten bisection probes between 1 and fontSize: the largest
// probe that fits, or 1 when none does.
double ShrinkFontSize(double fontSize, const std::function<bool(double)>& fits);

// A measured text's height: the suggested height when it is larger (or, with
// preferSuggested, whenever it is positive).
double MeasuredHeight(const Text::LayoutBounds& bounds, bool preferSuggested);

void ResolveChatCards(MotionDesignerRenderState& state, double horizontalScale, double verticalScale,
                      TextLayoutMetricsCache& cache, const MeasureTextFunction& measure);
void ResolveTickers(MotionDesignerRenderState& state, double horizontalScale, double verticalScale,
                    TextLayoutMetricsCache& cache, const MeasureTextFunction& measure);

} // namespace Detail
} // namespace Orvex::Native::Graphics::MotionDesignerComposition
