#pragma once

#include "runtime/graphics/renderstate/MotionDesignerRecords.h"
#include "runtime/graphics/text/TextGeometry.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

// Shapes and lays out the text of one render element with the platform text engine and
// turns it into renderer-neutral geometry. The frame is given in target pixels with the
// scale of target pixels to element units; results are in the frame's top-down pixels.
// Failures throw GraphicsException. Each thread lays out with platform objects and
// storage of its own, so these may run on any thread.
namespace Orvex::Native::Graphics::Text
{

// With bounds set, writes only the bounds and returns an empty geometry; with bounds
// null, builds the geometry.
LayoutGeometry LayoutPlatformText(const MotionDesignerRenderElement& element, double frameWidth, double frameHeight,
                                  double horizontalScale, double verticalScale, LayoutBounds* bounds);

// The drawable geometry of the element's text.
LayoutGeometry BuildPlatformTextGeometry(const MotionDesignerRenderElement& element, double frameWidth,
                                         double frameHeight, double horizontalScale, double verticalScale);

// The same into `geometry`, whose storage is used again: with the engine storage the
// thread keeps, laying a text out again allocates nothing once both have grown to it.
void BuildPlatformTextGeometry(const MotionDesignerRenderElement& element, double frameWidth, double frameHeight,
                               double horizontalScale, double verticalScale, LayoutGeometry& geometry);

// The ink bounds and suggested height of the element's text.
LayoutBounds MeasurePlatformTextLayout(const MotionDesignerRenderElement& element, double frameWidth,
                                       double frameHeight, double horizontalScale, double verticalScale);

// The code points drawn as emoji: inclusive ranges, ascending.
extern const std::array<std::pair<std::uint32_t, std::uint32_t>, 148> kEmojiCodePointRanges;

// The runs of the text that are drawn with the colour emoji font: emoji characters with
// their presentation selectors, keycaps, joiners and tag characters.
std::vector<EmojiFontRange> EmojiFontRanges(std::wstring_view text);

} // namespace Orvex::Native::Graphics::Text
