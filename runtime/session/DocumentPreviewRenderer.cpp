/*
 * Checks a captured frame's format and buffer size, then encodes it as PNG into a scratch buffer
 * and copies the result out once encoding has succeeded.
 */
#include "runtime/session/DocumentPreviewRenderer.h"

#include "foundation/image/PngWriter.h"
#include "foundation/security/EncodingHelpers.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/designer/MotionDesignerRenderStateBuilder.h"
#include "runtime/motion/render/MotionDocumentRenderSnapshot.h"
#include "runtime/ops/CrashDumpService.h"

#include <cstddef>
#include <cstring>
#include <span>

namespace Orvex::Native::Runtime
{

namespace
{

// `nativeCode` stays 0 for a frame rejected here and carries the encoder's code when encoding
// fails.
Motion::MotionResult PreviewFailure(std::wstring_view key, std::uint32_t nativeCode = 0)
{
    return Motion::MakeLocalizedMotionResult(Motion::MotionErrorCode::Unavailable, key, {}, nativeCode);
}

} // namespace

Motion::MotionResult EncodeDocumentPreviewFrame(const Graphics::GraphicsOutputVideoFrame& frame,
                                                std::vector<std::uint8_t>& png)
{
    // Cleared before any check, so an early return can't leave an earlier picture behind.
    png.clear();
    const std::uint32_t width = frame.description.width;
    const std::uint32_t height = frame.description.height;
    const std::uint64_t stride = frame.cpuRowBytes;
    // A row may be padded but not shorter than its pixels: width 1920 needs at least 7680 bytes.
    // At that stride, 1080 rows need 8,294,400 bytes. The width is widened first because a 32-bit
    // product could wrap.
    if (frame.description.pixelFormat != ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8 || width == 0 || height == 0 ||
        stride < static_cast<std::uint64_t>(width) * 4 || frame.cpuPixels.size() < stride * height)
    {
        return PreviewFailure(L"native.ApplicationSession.0a292aa62ad2");
    }
    std::vector<std::byte> encoded;
    // The stride goes along so that row padding isn't read as pixels.
    const Core::Image::PngWriteResult written =
        Core::Image::EncodeBgra8(std::as_bytes(std::span(frame.cpuPixels)), width, height,
                                 static_cast<unsigned>(stride), encoded, Core::Image::PngInputAlpha::Premultiplied);
    if (!written.succeeded)
    {
        return PreviewFailure(L"native.65e4ec01b1d58972", static_cast<std::uint32_t>(written.code));
    }
    // The encoder delivers std::byte, the caller wants std::uint8_t, hence the copy.
    png.resize(encoded.size());
    std::memcpy(png.data(), encoded.data(), encoded.size());
    return Motion::OkMotionResult();
}

} // namespace Orvex::Native::Runtime
