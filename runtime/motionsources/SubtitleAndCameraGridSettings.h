#pragma once

#include "runtime/graphics/composition/DynamicCameraGridLayout.h"
#include "runtime/media/providers/SourceProvider.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/session/MotionSession.h"

#include <cstdint>
#include <string>
#include <string_view>

// A subtitle and a dynamic camera grid source's typed settings read into their records.
// Reading never fails: missing or mistyped values take the defaults, numbers are limited.
namespace Orvex::Native::Motion::Sources
{

struct SubtitleSettings
{
    std::uint32_t width = 1920;
    std::uint32_t height = 240;
    std::wstring templateId;
    std::wstring templateName;
    std::wstring templatePackagePath;
    std::wstring model = L"Default";
    std::wstring audioBus = L"Master";
    std::wstring language = L"en";
    std::wstring customLanguageCode;
    bool liveCaptionsEnabled = true;
    bool wordHighlightEnabled = true;
    bool showPartialResults = true;
    bool autoPunctuation = true;
    bool profanityFilter = false;
    std::int32_t maxCharactersPerLine = 42; // 16..96
    std::int32_t maxSubtitleLines = 2;      // 1..4
    double confidenceThreshold = 0.75;      // 0..1
};

SubtitleSettings ParseSubtitleSettings(const Runtime::Providers::SourceProviderSettings& settings,
                                       const Runtime::Providers::SourceProviderRuntimeRenderContext& context);

// By package path (the same file) first, then by template id; null when neither names
// a package of the catalog.
const MotionTemplatePackageRecord* ResolveSubtitleTemplatePackage(const MotionTemplateCatalogSnapshot& catalog,
                                                                  const SubtitleSettings& settings);

// A layout that shows a single guest gives one participant filling its slot.
Core::DynamicCameraGridSettings
ParseDynamicCameraGridSettings(const Runtime::Providers::SourceProviderSettings& settings,
                               const Runtime::Providers::SourceProviderRuntimeRenderContext& context);

// Trimmed, lower-cased, without blanks, hyphens and low lines: "Top-Left" is "topleft".
std::wstring NormalizeDynamicCameraGridOption(std::wstring_view text);

} // namespace Orvex::Native::Motion::Sources
