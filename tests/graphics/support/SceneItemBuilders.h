#pragma once

#include "runtime/graphics/renderstate/SceneRecords.h"

#include <cstdint>
#include <string>
#include <utility>

// Scene items for planner tests.
namespace Orvex::Tests::Graphics
{

// A visible item placed by its top-left corner at its source's natural size.
inline Orvex::Native::Graphics::SceneRenderItem PlacedItem(std::wstring id, std::wstring sourceId,
                                                            std::int64_t order, double x, double y,
                                                            double width = 100.0, double height = 100.0)
{
    Orvex::Native::Graphics::SceneRenderItem item;
    item.id = std::move(id);
    item.sourceId = std::move(sourceId);
    item.displayOrder = order;
    item.x = x;
    item.y = y;
    item.horizontalScale = width;
    item.verticalScale = height;
    item.referenceWidth = width;
    item.referenceHeight = height;
    item.alignment = 5;
    return item;
}

} // namespace Orvex::Tests::Graphics
