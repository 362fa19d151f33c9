#pragma once

#include "runtime/graphics/composition/OutputFrameDescription.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

namespace Orvex::Native::Graphics
{
class GraphicsSession;
} // namespace Orvex::Native::Graphics

// The ink of the built-in browser's drawing composed into a page screenshot: the host
// leaves the captured page as PNG tiles with a "layout" line, and the worker streams tile
// rows, with the ink rendered over the band the page's view covered, into the final PNG.
namespace Orvex::Native::Runtime
{

inline constexpr wchar_t kScreenshotTileSource[] = L"obrowser-screenshot-tile";
inline constexpr wchar_t kScreenshotScene[] = L"obrowser-screenshot-scene";
inline constexpr wchar_t kScreenshotLayout[] = L"obrowser-screenshot-layout";

// The "layout" line of a tile folder.
struct ScreenshotTileGeometry
{
    std::uint32_t tileCount = 0;
    double clipWidth = 0;
    double clipHeight = 0;
    double inkLeft = 0;
    double inkTop = 0;
    double viewWidth = 0;
    double viewHeight = 0;
    bool wholePage = false;
};

// Reads and checks the line; empty when incomplete, not finite, out of its limits, or
// when the tile count does not match the clip height (one tile per 2,048 rows of a whole
// page, else one).
std::optional<ScreenshotTileGeometry> ParseScreenshotTileGeometry(std::string_view line);

// A transient capture of that size, counted under `id`.
Graphics::GraphicsOutputFrameRequest ScreenshotRequest(const std::wstring& id, std::uint32_t width,
                                                       std::uint32_t height);

// Writes `target` from the tiles in `tileFolder` with the `ink` source drawn over the
// view's area; false on any failure or a stop, leaving no target behind.
bool AnnotateScreenshot(Graphics::GraphicsSession& graphics, const std::filesystem::path& tileFolder,
                        const std::filesystem::path& target, const Graphics::SceneRenderSource& ink,
                        std::stop_token stop);

} // namespace Orvex::Native::Runtime
