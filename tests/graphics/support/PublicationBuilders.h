/*
 * Fills a display-feed publication with fixed values, so two results differ only in the source id
 * the caller passes.
 */
#pragma once

#include "runtime/graphics/GraphicsFrameExporter.h"

#include <string>
#include <utility>

namespace Orvex::Tests::Graphics
{

// A 64 × 36 BGRA sRGB publication of the program feed of layout "L".
inline Native::Graphics::GraphicsDisplayFeedSourcePublication ProgramPublication(std::wstring sourceId)
{
    Native::Graphics::GraphicsDisplayFeedSourcePublication publication;
    publication.sourceId = std::move(sourceId);
    publication.feed.kind = 2;
    // The same literal Scene and StateWith put in their layoutId; changing it here alone would
    // make the publication name another layout than those states.
    publication.feed.layoutId = L"L";
    publication.displayKind = 2;
    publication.width = 64;
    publication.height = 36;
    publication.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    publication.colorSpace = ORVEX_RUNTIME_COLOR_SPACE_SRGB;
    publication.colorRange = ORVEX_RUNTIME_COLOR_RANGE_FULL;
    publication.transferFunction = ORVEX_RUNTIME_TRANSFER_FUNCTION_SRGB;
    return publication;
}

} // namespace Orvex::Tests::Graphics
