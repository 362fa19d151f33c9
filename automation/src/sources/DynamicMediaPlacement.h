#pragma once

// Where a new dynamic media source lands: a box at the layout's origin whose size
// follows the requested aspect ratio and fits the layout's canvas.

#include "automation/src/commands/WorkspaceCommandModel.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace Orvex::Native::Automation
{

class CommandRegistry;

struct DynamicMediaBox
{
    double width;
    double height;
};

// The box for a canvas of the size; none when the ratio text is unknown, the box does
// not keep the ratio or does not fit. An absent ratio is 16:9.
std::optional<DynamicMediaBox> DynamicMediaBoxFor(std::uint32_t canvasWidth, std::uint32_t canvasHeight,
                                                  std::optional<std::int64_t> boxWidth,
                                                  std::optional<std::int64_t> boxHeight,
                                                  std::optional<std::wstring_view> aspectRatio);

// The box of a create command's "layoutId", "boxWidth", "boxHeight" and "aspectRatio"
// on that layout of the collection; none without such a layout or box. A missing
// "layoutId" throws std::out_of_range, a mistyped box edge or ratio gives none.
std::optional<DynamicMediaBox> DynamicMediaCreateTransform(CommandRegistry& registry,
                                                           const CommandParameters& parameters,
                                                           std::wstring_view collectionId);

} // namespace Orvex::Native::Automation
