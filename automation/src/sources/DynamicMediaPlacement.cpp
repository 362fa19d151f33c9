/*
 * Works out the size of a new dynamic media source. DynamicMediaCreateTransform reads the layout,
 * edges and ratio from the command, finds the layout in a workspace snapshot and hands its canvas
 * to DynamicMediaBoxFor. There, missing edges are filled in from the ratio or from defaults, and a
 * last range check keeps the box between one pixel and the canvas edge. An empty result means
 * refusal, so callers must test it before using the box.
 */
#include "automation/src/sources/DynamicMediaPlacement.h"

#include "automation/src/commands/CommandFields.h"
#include "automation/src/commands/WorkspaceCommandFamilies.h"
#include "automation/src/commands/WorkspaceSnapshot.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Automation
{

namespace
{

// The largest canvas edge a basic source is laid out on.
constexpr std::uint32_t kBasicSourceMaxDimension = 8192;

// Zero stands for a free ratio and switches the ratio steps off, while no value means unknown
// text, so the two must stay apart. The match is exact: "free" in lower case is unknown.
std::optional<double> Ratio(std::optional<std::wstring_view> text) noexcept
{
    if (!text || *text == L"16:9")
    {
        return 16.0 / 9.0;
    }
    if (*text == L"4:3")
    {
        return 4.0 / 3.0;
    }
    if (*text == L"1:1")
    {
        return 1.0;
    }
    if (*text == L"9:16")
    {
        return 9.0 / 16.0;
    }
    if (*text == L"Free")
    {
        return 0.0;
    }
    return std::nullopt;
}

} // namespace

std::optional<DynamicMediaBox> DynamicMediaBoxFor(std::uint32_t canvasWidth, std::uint32_t canvasHeight,
                                                  std::optional<std::int64_t> boxWidth,
                                                  std::optional<std::int64_t> boxHeight,
                                                  std::optional<std::wstring_view> aspectRatio)
{
    if (canvasWidth == 0 || canvasHeight == 0)
    {
        return std::nullopt;
    }
    // A canvas edge beyond 8192 counts as 8192, so a wider box is refused even where the canvas
    // itself would hold it.
    const double canvasW = std::min(canvasWidth, kBasicSourceMaxDimension);
    const double canvasH = std::min(canvasHeight, kBasicSourceMaxDimension);
    const std::optional<double> ratio = Ratio(aspectRatio);
    if (!ratio)
    {
        return std::nullopt;
    }
    double width = boxWidth ? static_cast<double>(*boxWidth) : std::min(canvasW, 320.0);
    double height = boxHeight ? static_cast<double>(*boxHeight) : std::min(canvasH, 180.0);
    if (*ratio > 0)
    {
        if (!boxWidth && !boxHeight)
        {
            // With no edge given, the width shrinks until the height derived from it fits. For
            // 9:16 on a 1280 by 480 canvas, 0.5625 * 480 gives 270, below the default 320, and the
            // height then becomes 480.
            width = std::min(width, std::max(1.0, std::floor(*ratio * canvasH)));
        }
        else if (!boxWidth)
        {
            width = std::max(1.0, std::round(*ratio * height));
        }
        const double fitted = std::max(1.0, std::round(width / *ratio));
        // Two given edges must agree after rounding: at 16:9, 640 by 360 passes and 640 by 361 is
        // refused.
        if (boxWidth && boxHeight && height != fitted)
        {
            return std::nullopt;
        }
        if (!boxHeight)
        {
            height = std::min(canvasH, fitted);
        }
        // A requested width is never shrunk: if its height exceeds the canvas, the box is refused
        // rather than clamped.
        if (boxWidth && fitted > canvasH)
        {
            return std::nullopt;
        }
    }
    // Zero and negative requested edges arrive here unchanged and are refused; for a free ratio
    // this is the only check on the size.
    if (width < 1 || width > canvasW || height < 1 || height > canvasH)
    {
        return std::nullopt;
    }
    return DynamicMediaBox{width, height};
}

std::optional<DynamicMediaBox> DynamicMediaCreateTransform(CommandRegistry& registry,
                                                           const CommandParameters& parameters,
                                                           std::wstring_view collectionId)
{
    const Core::Security::JsonValue& layoutValue = parameters.at("layoutId");
    if (layoutValue.String() == nullptr)
    {
        return std::nullopt;
    }
    const std::wstring layoutId = Wide(*layoutValue.String());
    std::optional<std::int64_t> edges[2];
    const char* keys[] = {"boxWidth", "boxHeight"};
    for (int index = 0; index < 2; ++index)
    {
        const auto found = parameters.find(keys[index]);
        if (found == parameters.end())
        {
            continue;
        }
        if (found->second.Integer() == nullptr)
        {
            return std::nullopt;
        }
        edges[index] = *found->second.Integer();
    }
    std::optional<std::wstring> ratio;
    if (const auto found = parameters.find("aspectRatio"); found != parameters.end())
    {
        if (found->second.String() == nullptr)
        {
            return std::nullopt;
        }
        ratio = Wide(*found->second.String());
    }
    const Snapshot snapshot(registry);
    for (std::uint64_t index = 0; index < snapshot->layoutCount; ++index)
    {
        const OrvexRuntimeCoreLayoutView& layout = snapshot->layouts[index];
        if (ViewEquals(layout.id, layoutId) && ViewEquals(layout.collectionId, collectionId))
        {
            return DynamicMediaBoxFor(layout.width, layout.height, edges[0], edges[1],
                                      ratio ? std::optional<std::wstring_view>(*ratio) : std::nullopt);
        }
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Automation
