#pragma once

#include "runtime/graphics/composition/FileSnapshotCache.h"
#include "runtime/graphics/composition/GeneratedColorSources.h"
#include "runtime/graphics/renderstate/MotionDesignerRecords.h"
#include "runtime/graphics/renderstate/SceneRecords.h"

#include <cstdint>
#include <string>
#include <string_view>

// Text sources ("TextGdi" and "DynamicText"), which the renderer draws itself: the
// source's settings become one text element of the designer element model, laid out by
// the platform text layout and drawn through the text draw plans, plus the canvas and
// colour facts only a text source has. Packed colours are 0xRRGGBBAA.
namespace Orvex::Native::Graphics::GeneratedSources
{

struct TextPlan
{
    MotionDesignerRenderElement Element;
    std::uint32_t Width = 0;  // fixed canvas width; 0 sizes the canvas from the text
    std::uint32_t Height = 0; // fixed canvas height; 0 sizes the canvas from the text
    std::uint32_t TextColor = 0xFFFFFFFFu;    // opacity applied
    std::uint32_t OutlineColor = 0xFFFFFFFFu; // outline opacity applied
    std::uint32_t BackgroundColor = 0x00000000u;
    std::uint32_t GradientColor = 0xFFFFFFFFu;
    double GradientDirection = 90.0; // degrees
    double OutlineWidth = 0.0;       // pixels; 0 draws no outline
    bool CustomExtents = false;      // the canvas size is set explicitly or fixed by the source type
    bool GradientEnabled = false;
    // Changes with everything that changes the drawn picture: an equal hash with a
    // complete texture means the texture can be shown again as it is.
    std::uint64_t ContentHash = 0;
};

// The plan at `seconds`, the render state's clock, which the timers count from. A
// "readFromFile" text is read from the file system now.
TextPlan BuildTextPlan(const SceneRenderSource& source, double seconds);

// The same plan with a "readFromFile" text taken from the backend's snapshot cache: the
// file is read again only when its snapshot changes.
TextPlan BuildTextPlan(const SceneRenderSource& source, double seconds, FileSnapshotCache& files);

// The gradient constants of a text of the given canvas size: from the fill colour to
// the gradient colour along the plan's direction.
GeneratedShaderConstants BuildTextGradientConstants(const TextPlan& plan, std::uint32_t width, std::uint32_t height);

// The text of a file's bytes: UTF-16 little-endian after an FF FE mark, otherwise UTF-8
// (an EF BB BF mark skipped). Invalid UTF-8 gives no text at all; an unpaired UTF-16
// surrogate is dropped alone.
std::wstring DecodeTextFileBytes(std::string_view bytes);

} // namespace Orvex::Native::Graphics::GeneratedSources
