#pragma once

#include "runtime/media/MediaResult.h"
#include "runtime/media/sources/BasicSourceSettings.h"

// The checks every basic source's settings pass before the source is created and before
// a settings update applies. Each stops at its first failing check and reports a
// localized media result (code InvalidArgument unless noted); only the image check
// reads the file system.
namespace Orvex::Native::Media::Sources
{

// An empty path, then a path to nothing (NotFound), then one that is not a regular file.
MediaResult ValidateImageSourceSettings(const ImageSourceSettings& settings);
MediaResult ValidateTextGdiSourceSettings(const TextGdiSourceSettings& settings);
MediaResult ValidateDynamicMediaImageSettings(const DynamicMediaImageSettings& settings);
MediaResult ValidateDynamicTextSourceSettings(const DynamicTextSourceSettings& settings);
MediaResult ValidateSolidSourceSettings(const SolidSourceSettings& settings);
MediaResult ValidateGradientSourceSettings(const GradientSourceSettings& settings);
MediaResult ValidateNoiseSourceSettings(const NoiseSourceSettings& settings);
MediaResult ValidateDrawSourceSettings(const DrawSourceSettings& settings);
MediaResult ValidateSceneZoomSourceSettings(const SceneZoomSourceSettings& settings);

// The largest width and height of every basic source canvas.
inline constexpr std::uint32_t kMaximumBasicSourceDimension = 8192;

} // namespace Orvex::Native::Media::Sources
