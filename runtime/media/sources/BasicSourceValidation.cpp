/*
 * Decides whether a parsed settings record may be used, returning success or the first failure as
 * a localized result. Small range helpers at the top serve all the sources, and the dynamic
 * sources reuse the image or text check before checking their box. The order of the tests is part
 * of the behaviour: it decides which message a record with several bad values gets, and some later
 * tests rely on earlier ones having passed. The functions change nothing and share no state, so
 * they can be repeated on the same record.
 */
#include "runtime/media/sources/BasicSourceValidation.h"

#include "foundation/text/Paths.h"

#include <cmath>
#include <filesystem>
#include <system_error>

namespace Orvex::Native::Media::Sources
{

namespace
{

// Finite and within [minimum, maximum]; -0 counts as 0.
bool In(double value, double minimum, double maximum) noexcept
{
    // Both ends are included: 100 passes for 0 to 100. The finite test turns away NaN and the
    // infinities.
    return std::isfinite(value) && value >= minimum && value <= maximum;
}

// Whole numbers compare as unsigned, so a negative stored value is out of every range.
template <typename Integer> bool InWhole(Integer value, std::uint32_t minimum, std::uint32_t maximum) noexcept
{
    // A stored -1 becomes 4294967295, far above the limits used here, so one comparison covers
    // negative values too. A maximum above 2147483647 would break this.
    const auto unsignedValue = static_cast<std::uint32_t>(value);
    return unsignedValue >= minimum && unsignedValue <= maximum;
}

template <typename Integer> bool Dimensions(Integer width, Integer height) noexcept
{
    return InWhole(width, 1, kMaximumBasicSourceDimension) && InWhole(height, 1, kMaximumBasicSourceDimension);
}

// Box sizes are doubles and are not rounded here, so 320.5 passes while 0.5 fails.
bool BoxDimensions(const DynamicSourceBoxSettings& box) noexcept
{
    return In(box.width, 1, kMaximumBasicSourceDimension) && In(box.height, 1, kMaximumBasicSourceDimension);
}

// Fixes the code to InvalidArgument; failures that need another code, such as NotFound, build
// their result directly.
MediaResult Invalid(std::wstring_view key)
{
    return MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, key);
}

// The dynamic box checks; the keys differ per source in the order group, fixed point,
// stretch, aspect ratio, dimensions.
MediaResult ValidateBox(const DynamicSourceBoxSettings& box, const std::wstring_view (&keys)[5])
{
    // Each test takes its message by position, so a caller's key table must follow the same order.
    // The array reference makes the compiler insist on exactly five keys, but it cannot notice two
    // that are swapped.
    if (box.group.empty())
    {
        return Invalid(keys[0]);
    }
    if (!box.fixedPointRecognized)
    {
        return Invalid(keys[1]);
    }
    if (!box.stretchRecognized)
    {
        return Invalid(keys[2]);
    }
    if (!box.aspectRatioRecognized)
    {
        return Invalid(keys[3]);
    }
    // Tests the stored width and height, not the size worked out from the aspect ratio.
    if (!BoxDimensions(box))
    {
        return Invalid(keys[4]);
    }
    return OkMediaResult();
}

} // namespace

MediaResult ValidateImageSourceSettings(const ImageSourceSettings& settings)
{
    if (settings.filePath.empty())
    {
        return Invalid(L"native.994827e697f1ebdb");
    }
    std::filesystem::path path;
    // Text that cannot be turned into a path throws; it is reported like a missing file so that no
    // standard exception from the conversion reaches the caller.
    try
    {
        path = Core::Paths::FromWideText(settings.filePath);
    }
    catch (const std::exception&)
    {
        return MakeLocalizedMediaResult(MediaErrorCode::NotFound, L"native.6c8f4901f85317ec");
    }
    // The error_code form reports file system trouble without throwing. A missing file and a
    // failed query both end as NotFound. Links are followed, so a link to a regular file is
    // accepted.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status))
    {
        return MakeLocalizedMediaResult(MediaErrorCode::NotFound, L"native.6c8f4901f85317ec");
    }
    // Something exists at the path but is not a file, for example a folder, hence InvalidArgument
    // and not NotFound.
    if (!std::filesystem::is_regular_file(status))
    {
        return Invalid(L"native.6c62a4838e427197");
    }
    return OkMediaResult();
}

// Ranges are tested whether or not the feature they belong to is switched on, so a bad outline
// size blocks the source even with the outline off.
MediaResult ValidateTextGdiSourceSettings(const TextGdiSourceSettings& s)
{
    if (!Dimensions(s.width, s.height))
    {
        return Invalid(L"native.3a2f3f4b94f2ba2a");
    }
    if (!In(s.fontSize, 1, 500))
    {
        return Invalid(L"native.3e1e2ec074f7febe");
    }
    // The four opacities share one message, which does not tell which of them is out of range.
    if (!In(s.opacity, 0, 100) || !In(s.gradientOpacity, 0, 100) || !In(s.backgroundOpacity, 0, 100) ||
        !In(s.outlineOpacity, 0, 100))
    {
        return Invalid(L"native.74116d35dcacee7d");
    }
    if (!std::isfinite(s.gradientDirection))
    {
        return Invalid(L"native.27b43f75fe27d313");
    }
    if (!s.textTransformRecognized)
    {
        return Invalid(L"native.0b8a9b1a5e876328");
    }
    if (!s.textTypeRecognized)
    {
        return Invalid(L"native.b18f3775a21b2f4b");
    }
    if (!s.horizontalAlignmentRecognized || !s.verticalAlignmentRecognized)
    {
        return Invalid(L"native.71dab18b425922d9");
    }
    if (!In(s.outlineSize, 1, 20))
    {
        return Invalid(L"native.f6c2c1d0eef6de4d");
    }
    if (!InWhole(s.chatlogLines, 1, 1000))
    {
        return Invalid(L"native.cc76eefe8898e837");
    }
    // 86400 seconds is 24 * 60 * 60, one full day, and is itself allowed.
    if (!In(s.timerStartSeconds, 0, 86400) || !In(s.timerDurationSeconds, 0, 86400))
    {
        return Invalid(L"native.6b58dfaf9c840bc4");
    }
    if (!In(s.customWidth, 1, kMaximumBasicSourceDimension) || !In(s.customHeight, 1, kMaximumBasicSourceDimension))
    {
        return Invalid(L"native.bc73c645a8d44f2a");
    }
    // The path is needed only for plain text read from a file; the other text types pass without
    // one. The file is not looked up here, so a path to nothing still passes.
    if (s.textType == Core::Text::RenderTextMode::PlainText && s.readFromFile && s.filePath.empty())
    {
        return Invalid(L"native.90861be8a230ca4a");
    }
    return OkMediaResult();
}

MediaResult ValidateDynamicMediaImageSettings(const DynamicMediaImageSettings& settings)
{
    // The image is optional here: an empty path skips the file check, while a path that is set
    // must lead to a regular file.
    if (!settings.image.filePath.empty())
    {
        if (MediaResult image = ValidateImageSourceSettings(settings.image); image.Failed())
        {
            return image;
        }
    }
    // Same order as the tests in ValidateBox: group, fixed point, stretch, aspect ratio,
    // dimensions.
    static constexpr std::wstring_view keys[5] = {L"native.31c8f362a2e48881", L"native.ada227ae325d1ed2",
                                                  L"native.7b0b20d590e8db3e", L"native.2d542df7b44e5cd0",
                                                  L"native.41e66dccff4dfc9e"};
    if (MediaResult box = ValidateBox(settings.box, keys); box.Failed())
    {
        return box;
    }
    if (!settings.contentTransitionSelected || settings.contentTransition.empty())
    {
        return Invalid(L"native.7c481471a6d1b2dc");
    }
    return OkMediaResult();
}

MediaResult ValidateDynamicTextSourceSettings(const DynamicTextSourceSettings& settings)
{
    // Text comes first, so when both parts are bad the text message is the one reported.
    if (MediaResult text = ValidateTextGdiSourceSettings(settings.text); text.Failed())
    {
        return text;
    }
    static constexpr std::wstring_view keys[5] = {L"native.9f129ede11728f49", L"native.d0148d596e12d28b",
                                                  L"native.687489527b1bdadc", L"native.932b8ebe26048189",
                                                  L"native.cbf8369e1c37f53d"};
    return ValidateBox(settings.box, keys);
}

MediaResult ValidateSolidSourceSettings(const SolidSourceSettings& settings)
{
    return Dimensions(settings.width, settings.height) ? OkMediaResult() : Invalid(L"native.6e9a1f50c0e30b1c");
}

MediaResult ValidateGradientSourceSettings(const GradientSourceSettings& s)
{
    if (!Dimensions(s.width, s.height))
    {
        return Invalid(L"native.d4204be62f741372");
    }
    if (!s.kindRecognized)
    {
        return Invalid(L"native.aa3fe4d68f1318e0");
    }
    // A badly formed stop list is refused before the offset and stop tests look at any numbers.
    if (!s.stopsWellFormed)
    {
        return Invalid(L"native.ab20c73eb8fcd9bf");
    }
    if (!In(s.opacity, 0, 100))
    {
        return Invalid(L"native.c82889fea64cafaa");
    }
    if (!std::isfinite(s.angleDegrees))
    {
        return Invalid(L"native.e14a3c6bf4f93da3");
    }
    // The gap must be above 0.000001, which rules out equal and reversed ends. For example 0.2 to
    // 0.8 passes, while 0.5 to 0.5 gives 0 and fails.
    if (!In(s.startOffset, 0, 1) || !In(s.endOffset, 0, 1) || !(s.endOffset - s.startOffset > 0.000001))
    {
        return Invalid(L"native.9ef3ba75edcda06a");
    }
    if (!In(s.centerX, 0, 100) || !In(s.centerY, 0, 100))
    {
        return Invalid(L"native.94a3bb643c5d72a3");
    }
    if (!In(s.radiusX, 1, 100) || !In(s.radiusY, 1, 100))
    {
        return Invalid(L"native.13046618dea2372d");
    }
    if (!In(s.smoothness, 0, 100))
    {
        return Invalid(L"native.d801cdc564fc9c29");
    }
    if (s.stops.size() > 16)
    {
        return Invalid(L"native.61393218bc4d25aa");
    }
    // Relies on the start and end offsets having been checked above. With ends 0 and 1, a stop at
    // 0.5 passes but stops at exactly 0 or 1 fail. Neither the order of the stops nor equal
    // offsets are tested.
    for (const GradientSourceStop& stop : s.stops)
    {
        if (!std::isfinite(stop.offset) || !(stop.offset > s.startOffset) || !(stop.offset < s.endOffset))
        {
            return Invalid(L"native.9d7d727b7a877856");
        }
    }
    return OkMediaResult();
}

MediaResult ValidateNoiseSourceSettings(const NoiseSourceSettings& s)
{
    if (!Dimensions(s.width, s.height))
    {
        return Invalid(L"native.ce161ef290e7ec0f");
    }
    // The flags are tested apart from the ranges so that an unknown name gets its own message,
    // whatever number is stored beside it.
    if (!s.noiseTypeRecognized || !s.channelsRecognized || !s.layerCombinationRecognized)
    {
        return Invalid(L"native.de78aec8ed703051");
    }
    // One message covers the whole group. The enumerated values are ranged as well, which catches
    // a record filled in with a bad number while its flag is still true.
    const bool inRange =
        InWhole(s.preset, 0, 10) && InWhole(s.noiseType, 0, 4) && InWhole(s.channels, 0, 3) &&
        InWhole(s.contourCount, 0, 10) && In(s.brightness, -1, 1) && In(s.contrast, -1, 1) &&
        In(s.baseOffsetX, -8'000'000, 8'000'000) && In(s.baseOffsetY, -8'000'000, 8'000'000) &&
        In(s.baseRotation, -360, 360) && In(s.subRotation, -360, 360) && In(s.pixelWidth, 1, 1920) &&
        In(s.pixelHeight, 1, 1080) && InWhole(s.layers, 1, 9) && InWhole(s.layerCombination, 1, 2) &&
        In(s.exponent, 0, 3) && In(s.subScaleX, 1, 200) && In(s.subScaleY, 1, 200) && In(s.subInfluence, 0, 2) &&
        In(s.subDisplaceX, 0, 4000) && In(s.subDisplaceY, 0, 4000) && InWhole(s.domainWarpIterations, 0, 6) &&
        In(s.domainWarpStrengthX, 0, 250) && In(s.domainWarpStrengthY, 0, 250) && In(s.speed, 0, 9001);
    return inRange ? OkMediaResult() : Invalid(L"native.ee136edf7b39d62a");
}

MediaResult ValidateDrawSourceSettings(const DrawSourceSettings& s)
{
    if (!Dimensions(s.width, s.height))
    {
        return Invalid(L"native.4fd27e8ebb4a4998");
    }
    if (!s.toolRecognized)
    {
        return Invalid(L"native.24e27bf691b6b373");
    }
    // The tool number is ranged even though its flag passed, so both must agree before the record
    // is accepted.
    const bool inRange = InWhole(s.tool, 0, 11) && In(s.toolAlpha, -100, 100) && In(s.toolSize, 0, 100) &&
                         In(s.cursorSize, 0, 100) && In(s.cursorHideSeconds, 0, 100) &&
                         InWhole(s.maximumUndoSteps, 1, 10000);
    return inRange ? OkMediaResult() : Invalid(L"native.fbed99361df2caf6");
}

MediaResult ValidateSceneZoomSourceSettings(const SceneZoomSourceSettings& s)
{
    if (!s.anchorRecognized)
    {
        return Invalid(L"native.ab3df5f76f185047");
    }
    // Besides the single ranges, two pairs must fit together. The wheel minimum must be below the
    // maximum, so 3 and 3 fails. Twice the marker thickness must be below its size, computed in 64
    // bits so that the doubling cannot overflow. The zoom factor is not compared with the wheel
    // limits.
    const bool inRange =
        In(s.zoomFactor, 1, 8) && In(s.wheelZoomInStep, 0.01, 2) && In(s.wheelZoomOutStep, 0.01, 2) &&
        In(s.wheelZoomMinimum, 1, 19) && In(s.wheelZoomMaximum, 1.1, 20) && s.wheelZoomMinimum < s.wheelZoomMaximum &&
        InWhole(s.animationInMilliseconds, 0, 5000) && InWhole(s.animationOutMilliseconds, 0, 5000) &&
        In(s.followSpeed, 0.1, 40) && InWhole(s.mouseIdleTimeoutMilliseconds, 0, 60000) &&
        InWhole(s.markerSize, 6, 256) && InWhole(s.markerThickness, 1, 64) &&
        2 * static_cast<std::int64_t>(s.markerThickness) < static_cast<std::int64_t>(s.markerSize);
    return inRange ? OkMediaResult() : Invalid(L"native.d43db29aa85a93a3");
}

} // namespace Orvex::Native::Media::Sources
