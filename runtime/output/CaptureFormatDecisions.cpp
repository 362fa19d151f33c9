/*
 * Derives from an output session's settings which pixel format to capture, and describes a
 * captured frame in numeric colour codes. Profile texts are searched for known fragments; where
 * none matches, the code reported by the frame is used, and a fixed default if that is 0. The
 * functions keep no state, so they can be called in any order.
 */
#include "runtime/output/CaptureFormatDecisions.h"

#include "runtime/output/OutputFormatRules.h"
#include "runtime/output/OutputText.h"

namespace Orvex::Native::Output
{
namespace
{

// The first match wins, so the order of the tests counts when a text holds several fragments.
// "smpte170m" gives 2 and "bt709" gives 3; without a match a fallback of 0 means unset and also
// becomes 3.
std::uint32_t ColorSpaceCode(const std::wstring& primaries, std::uint32_t fallback)
{
    if (LowercaseTextContains(primaries, L"2020"))
    {
        return 4;
    }
    if (LowercaseTextContains(primaries, L"170m") || LowercaseTextContains(primaries, L"601"))
    {
        return 2;
    }
    if (LowercaseTextContains(primaries, L"srgb") || LowercaseTextContains(primaries, L"61966"))
    {
        return 1;
    }
    if (LowercaseTextContains(primaries, L"709"))
    {
        return 3;
    }
    return fallback != 0 ? fallback : 3;
}

// Works like ColorSpaceCode: "smpte2084" gives 3 and "arib-std-b67" gives 4. Unmatched text keeps
// the frame's code, or becomes 1 when that is 0.
std::uint32_t TransferCode(const std::wstring& transfer, std::uint32_t fallback)
{
    if (LowercaseTextContains(transfer, L"2084") || LowercaseTextContains(transfer, L"pq"))
    {
        return 3;
    }
    if (LowercaseTextContains(transfer, L"b67") || LowercaseTextContains(transfer, L"hlg"))
    {
        return 4;
    }
    if (LowercaseTextContains(transfer, L"srgb") || LowercaseTextContains(transfer, L"61966"))
    {
        return 2;
    }
    if (!transfer.empty() && LowercaseTextContains(transfer, L"linear"))
    {
        return 5;
    }
    return fallback != 0 ? fallback : 1;
}

} // namespace

// Each destination kind has its own rule for the same profile text; kinds without a case get
// BGRA8.
OrvexRuntimePixelFormat CapturePixelFormatForSession(const OutputSessionSnapshot& snapshot)
{
    const std::wstring& pixelFormat = snapshot.renderProfile.pixelFormat;
    switch (snapshot.kind)
    {
    case OutputDestinationKind::Recording:
    case OutputDestinationKind::Streaming:
    case OutputDestinationKind::Srt:
    case OutputDestinationKind::Rist:
        return ResolvePackedOutputCapturePixelFormat(pixelFormat);
    case OutputDestinationKind::ExternalMonitor:
        return ORVEX_RUNTIME_PIXEL_FORMAT_NONE;
    case OutputDestinationKind::Ndi:
        // Tested before the pixel format, so without alpha even an "rgba" profile captures BGRX8.
        if (OutputTextEqualsInsensitive(snapshot.alphaChannelMode, L"None"))
        {
            return ORVEX_RUNTIME_PIXEL_FORMAT_BGRX8;
        }
        if (OutputTextEqualsInsensitive(pixelFormat, L"rgba") || OutputTextEqualsInsensitive(pixelFormat, L"rgbx"))
        {
            return ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8;
        }
        if (OutputTextEqualsInsensitive(pixelFormat, L"bgr0") || OutputTextEqualsInsensitive(pixelFormat, L"bgrx"))
        {
            return ORVEX_RUNTIME_PIXEL_FORMAT_BGRX8;
        }
        return ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    case OutputDestinationKind::DeckLink:
        return OutputTextEqualsInsensitive(pixelFormat, L"rgba") ? ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8
                                                                 : ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    case OutputDestinationKind::Omt:
        return OutputTextEqualsInsensitive(pixelFormat, L"bgr0") || OutputTextEqualsInsensitive(pixelFormat, L"bgrx")
                   ? ORVEX_RUNTIME_PIXEL_FORMAT_BGRX8
                   : ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    default:
        return ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    }
}

// Colour space and transfer prefer the profile over the frame, while pixel format and range come
// from the frame alone. Width and height are the caller's, not read from the frame.
OutputCapturedColorDescription OutputCapturedFormatDescriptor(const OutputRenderProfileConfig& renderProfile,
                                                              const OrvexRuntimeVideoFormatDescriptor& frame,
                                                              std::uint32_t width, std::uint32_t height)
{
    OutputCapturedColorDescription description;
    description.pixelFormat = frame.pixelFormat;
    description.width = width;
    description.height = height;
    description.colorSpace = ColorSpaceCode(renderProfile.colorPrimaries, frame.colorSpace);
    description.colorRange = frame.colorRange;
    description.transfer = TransferCode(renderProfile.colorTransfer, frame.transferFunction);
    return description;
}

// Either sign is enough: 2020 primaries count as HDR even with an SDR transfer, and a PQ or HLG
// transfer counts with any primaries. The fragments are the ones the code functions above look
// for, so keep them in step.
bool IsHdrOutputProfileRequested(const OutputRenderProfileConfig& renderProfile)
{
    const std::wstring& transfer = renderProfile.colorTransfer;
    return LowercaseTextContains(renderProfile.colorPrimaries, L"2020") ||
           (!transfer.empty() && (LowercaseTextContains(transfer, L"2084") || LowercaseTextContains(transfer, L"pq") ||
                                  LowercaseTextContains(transfer, L"b67") || LowercaseTextContains(transfer, L"hlg")));
}

bool IsExternalHdrProfileRequested(const OutputRenderProfileConfig& renderProfile)
{
    return IsHdrOutputProfileRequested(renderProfile);
}

} // namespace Orvex::Native::Output
