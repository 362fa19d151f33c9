#pragma once

#include "runtime/media/providers/SourceProvider.h"
#include "runtime/media/sources/BasicSourceSettings.h"

#include <cstdint>
#include <string_view>
#include <utility>

// The basic sources' settings vocabularies: parsing a settings list into each kind's
// record (the readers' rules; nothing is range-checked here) and the default lists
// their factories publish, in their fixed order.
namespace Orvex::Native::Media::Sources
{

using ProviderSettings = Runtime::Providers::SourceProviderSettings;

ImageSourceSettings ParseImageSettings(const ProviderSettings& settings);
TextGdiSourceSettings ParseTextSettings(const ProviderSettings& settings);
DynamicSourceBoxSettings ParseDynamicBoxSettings(const ProviderSettings& settings);
DynamicTextSourceSettings ParseDynamicTextSettings(const ProviderSettings& settings);
SolidSourceSettings ParseSolidSettings(const ProviderSettings& settings);
GradientSourceSettings ParseGradientSettings(const ProviderSettings& settings);
NoiseSourceSettings ParseNoiseSettings(const ProviderSettings& settings);
DrawSourceSettings ParseDrawSettings(const ProviderSettings& settings);
SceneZoomSourceSettings ParseSceneZoomSettings(const ProviderSettings& settings);

// The box size the aspect ratio gives from the box width (each side 1 to 8192).
std::pair<std::uint32_t, std::uint32_t> ResolveDynamicBoxDimensions(const DynamicSourceBoxSettings& box);

bool TryParseGradientSourceKind(std::wstring_view text, GradientSourceKind& kind);
bool TryParseSceneZoomAnchor(std::wstring_view text, SceneZoomAnchor& anchor);

ProviderSettings ImageDefaults();
ProviderSettings TextDefaults();
ProviderSettings DynamicTextDefaults();
void AddDynamicBoxDefaults(ProviderSettings& settings);
ProviderSettings SolidDefaults();
ProviderSettings GradientDefaults();
ProviderSettings NoiseDefaults();
ProviderSettings DrawDefaults();
ProviderSettings SceneZoomDefaults();
ProviderSettings DynamicMediaImageDefaults();

// The image side of dynamic media sources: "imageFilePath", the box and the content
// transition, checked as one.
Runtime::Providers::SourceProviderResult ValidateDynamicMediaImageProviderSettings(const ProviderSettings& settings);

} // namespace Orvex::Native::Media::Sources
