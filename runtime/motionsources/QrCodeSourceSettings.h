#pragma once

#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/sources/ImageMetadataProbe.h"
#include "runtime/motion/MotionQrCode.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The QR code source's settings: the styled code's vocabulary, its checks and the
// artwork (the encoded modules and the probed logo) prepared from it. Pure functions.
namespace Orvex::Native::Motion::Sources
{

// Colours are 0xRRGGBBAA: alpha in the low byte.
enum class QrModuleShape : std::uint8_t
{
    Square = 0,
    Rounded = 1,
    Dots = 2,
    Diamond = 3,
    Horizontal = 4,
    Vertical = 5,
};

enum class QrFinderRingShape : std::uint8_t
{
    Square = 0,
    Rounded = 1,
    Circle = 2,
    Leaf = 3,
};

enum class QrFinderCenterShape : std::uint8_t
{
    Square = 0,
    Rounded = 1,
    Circle = 2,
    Diamond = 3,
    Star = 4,
};

enum class QrFrameStyle : std::uint32_t
{
    None = 0,
    Outline = 1,
    Rounded = 2,
};

enum class QrLogoShape : std::uint32_t
{
    Square = 0,
    Rounded = 1,
    Circle = 2,
};

inline constexpr std::size_t kQrCodeTextLimit = 2'953;

struct QrCodeSettings
{
    std::wstring text;
    std::uint32_t foregroundColor = 0x000000FF;
    std::uint32_t backgroundColor = 0xFFFFFFFF;
    bool transparentBackground = false;
    std::wstring logoPath;
    MotionQrErrorCorrectionLevel errorCorrectionLevel = MotionQrErrorCorrectionLevel::High;
    QrModuleShape moduleShape = QrModuleShape::Square;
    QrFinderRingShape finderRingShape = QrFinderRingShape::Square;
    QrFinderCenterShape finderCenterShape = QrFinderCenterShape::Square;
    bool customFinderColors = false;
    std::uint32_t finderRingColor = 0x000000FF;
    std::uint32_t finderCenterColor = 0x000000FF;
    std::uint32_t quietZoneModules = 4;
    // Pixels around the code (and frame); absent means the default margins.
    std::optional<std::uint32_t> outerPadding;
    QrFrameStyle frameStyle = QrFrameStyle::None;
    std::uint32_t frameColor = 0x000000FF;
    std::uint32_t frameThickness = 4;
    std::uint32_t logoSizePercent = 100;
    QrLogoShape logoShape = QrLogoShape::Square;
    bool logoCustomBackground = false;
    std::uint32_t logoBackgroundColor = 0xFFFFFFFF;
    std::uint32_t logoBorderColor = 0x000000FF;
    std::uint32_t logoBorderThickness = 0;
    bool logoCustomForeground = false;
    std::uint32_t logoForegroundColor = 0xFFFFFFFF;

    bool operator==(const QrCodeSettings&) const = default;
};

struct QrCodeArtwork
{
    MotionQrCodeMatrix matrix;
    // Width and height 0 without a logo.
    Media::Sources::ImageSourceFileProbe logoProbe;
};

// Walks the settings in order, a later duplicate winning, unknown keys ignored; the
// first refused value ends it with its key (fields read before stay written).
Runtime::Providers::SourceProviderResult ParseQrCodeSettings(const Runtime::Providers::SourceProviderSettings& settings,
                                                             QrCodeSettings& out);

// The logo must be an absolute local image file the probe knows; then the text is
// encoded (an empty text leaves the matrix empty).
Runtime::Providers::SourceProviderResult PrepareQrCodeArtwork(const QrCodeSettings& settings, QrCodeArtwork& artwork);

// The 24 settings the catalog entry publishes, with their kinds and defaults.
Runtime::Providers::SourceProviderSettings QrCodePublishedSettings();

} // namespace Orvex::Native::Motion::Sources
