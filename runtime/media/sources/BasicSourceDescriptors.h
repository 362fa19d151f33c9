#pragma once

#include "runtime/media/MediaProviderDescriptor.h"

// The descriptors of the eight basic sources the renderer draws from their settings:
// video only (capabilities 33), queue depth 2, one 8-bit BGRA "video" track at the
// source's natural size.
namespace Orvex::Native::Media::Sources
{

MediaProviderDescriptor BuildImageSourceDescriptor();
MediaProviderDescriptor BuildTextGdiSourceDescriptor();
MediaProviderDescriptor BuildDynamicTextSourceDescriptor();
MediaProviderDescriptor BuildSolidSourceDescriptor();
MediaProviderDescriptor BuildGradientSourceDescriptor();
MediaProviderDescriptor BuildNoiseSourceDescriptor();
MediaProviderDescriptor BuildDrawSourceDescriptor();
MediaProviderDescriptor BuildSceneZoomSourceDescriptor();

// The common form: also used by the image sequence and slideshow descriptors.
MediaProviderDescriptor BuildBasicVideoDescriptor(std::wstring providerKey, std::wstring displayName,
                                                  std::wstring sourceTypeName, MediaProviderKind kind,
                                                  std::uint32_t sourceTypeValue, std::uint32_t width,
                                                  std::uint32_t height);

} // namespace Orvex::Native::Media::Sources
