#pragma once

// Still images of rendered frames: the pixels brought into memory, and encoded bytes
// placed on disk under an exact path or a generated name in a folder.

#include "runtime/graphics/renderstate/DisplayRecords.h"
#include "runtime/output/OutputResult.h"
#include "runtime/output/OutputVideoFrameCapture.h"
#include "runtime/session/RuntimeResult.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace Orvex::Native::Graphics
{
class GraphicsSession;
struct GraphicsOutputVideoFrame;
} // namespace Orvex::Native::Graphics

namespace Orvex::Native::Runtime
{

enum class ScreenshotFormat : std::uint32_t
{
    Png = 0,
    Jpeg = 1,
    Bmp = 2,
    Tiff = 3,
    WebP = 4,
};

inline constexpr std::uint32_t kLargestScreenshotFormat = 4;

// ".png", ".jpg", ".bmp", ".tiff" or ".webp".
std::wstring_view ScreenshotFileExtension(ScreenshotFormat format) noexcept;

struct GraphicsScreenshotExportRequest
{
    std::uint32_t displayKind = 0;
    std::uint32_t feedRecordSize = 0; // 136
    Graphics::DisplayFeedDescriptor feed;
    // Absent or empty: a generated name in the screenshot folder.
    std::wstring outputPath;
    std::uint32_t width = 0;  // 0: the layout's
    std::uint32_t height = 0; // 0: the layout's
    std::uint32_t skipRenderStateRefresh = 0;
    std::uint32_t format = 0;
};

// One attempt at turning a capture into CPU pixels; an answer of code 7 (timed out) is
// tried again.
using ScreenshotFrameReadback =
    std::function<Output::OutputResult(Output::OutputVideoFrameCapture& capture, std::vector<std::byte>& scratch)>;

// Makes sure the frame holds at least stride x height pixel bytes. A frame that does is
// left alone unless `readYuv420`, which always reads it back as planar I420 in full
// range and BT.601. Up to 16 attempts 1 ms apart while the readback times out.
RuntimeResult PopulateScreenshotFrameCpuPixels(Graphics::GraphicsOutputVideoFrame& frame,
                                               Graphics::GraphicsSession& session, bool readYuv420);
RuntimeResult PopulateScreenshotFrameCpuPixels(Graphics::GraphicsOutputVideoFrame& frame, bool readYuv420,
                                               const ScreenshotFrameReadback& readback);

// The layout name as a file name stem: "Layout" for an empty name, control characters
// and <>:/\|?*" as "_", at most its first 80 characters.
std::wstring SanitizeScreenshotLayoutName(std::wstring_view name);

// When a screenshot was taken, for its generated name.
struct ScreenshotTimestamp
{
    std::int32_t year = 0;
    std::int32_t month = 0;
    std::int32_t day = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::int32_t second = 0;
    std::uint32_t millisecond = 0; // 0 to 999
};

// The local time now; false when it cannot be read.
bool CurrentScreenshotTimestamp(ScreenshotTimestamp& stamp);
// The sanitised name, then "_YYYYMMDD_HHMMSS_mmm".
std::wstring ScreenshotFileStem(std::wstring_view layoutName, const ScreenshotTimestamp& stamp);

// Writes the bytes to a temporary file in the target folder and moves it into place:
// in folder mode to a new stem + extension (then "_1" up to "_999" while taken), never
// replacing a file; in file mode over the destination. No temporary file stays.
RuntimeResult SaveScreenshotBytes(const std::filesystem::path& destination, bool destinationIsFolder,
                                  std::wstring_view layoutName, ScreenshotFormat format,
                                  const std::vector<std::byte>& bytes);
RuntimeResult SaveScreenshotBytesAt(const std::filesystem::path& destination, bool destinationIsFolder,
                                    std::wstring_view layoutName, ScreenshotFormat format,
                                    const std::vector<std::byte>& bytes, const ScreenshotTimestamp& stamp);

// The folder a "general.screenshotDestination" text names: the Pictures folder when
// empty; refused with "screenshot.destination.unavailable" without a root directory.
RuntimeResult ResolveScreenshotFolder(std::wstring_view setting, std::filesystem::path& folder);

} // namespace Orvex::Native::Runtime
