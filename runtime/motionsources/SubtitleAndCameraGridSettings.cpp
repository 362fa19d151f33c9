/*
 * Reads loosely typed provider settings into a subtitle record and a camera grid record, replacing
 * unusable values by defaults or limits instead of reporting them. Option words are normalised
 * before they are compared, and an unknown word falls into the default branch of its choice. A
 * parsed subtitle record can then be matched against a template catalog to find its package.
 */
#include "runtime/motionsources/SubtitleAndCameraGridSettings.h"

#include "foundation/text/Paths.h"
#include "runtime/motion/vocabulary/MotionText.h"
#include "runtime/motionsources/GuestInfoGraphicSettings.h"
#include "runtime/motionsources/MotionGraphicsSettingReaders.h"
#include "runtime/motionsources/MotionGraphicsSettingsValidation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Orvex::Native::Motion::Sources
{

namespace
{

using Runtime::Providers::SourceProviderSettings;

// Clamps while the value is still 64 bits wide, so the narrowing cannot wrap: 5000000000 for
// maxCharactersPerLine becomes 96, where casting first would give 705032704. The limits must fit
// 32 bits and low must not exceed high.
std::int32_t LimitedInteger(const SourceProviderSettings& settings, std::wstring_view key, std::int64_t fallback,
                            std::int64_t low, std::int64_t high)
{
    return static_cast<std::int32_t>(std::clamp(IntSetting(settings, key, fallback), low, high));
}

// Negative and non-finite values give 0, so infinity becomes 0 and not the upper limit, while a
// finite 600 becomes 512. The finite test is needed because NaN would pass the comparison with
// zero.
double SpacingSetting(const SourceProviderSettings& settings, std::wstring_view key)
{
    const double value = NumberSetting(settings, key, 0.0);
    if (!std::isfinite(value) || value < 0.0)
    {
        return 0.0;
    }
    return std::min(value, 512.0);
}

std::wstring GridOption(const SourceProviderSettings& settings, std::wstring_view key, std::wstring_view fallback)
{
    return NormalizeDynamicCameraGridOption(TextSetting(settings, key, fallback));
}

} // namespace

SubtitleSettings ParseSubtitleSettings(const SourceProviderSettings& settings,
                                       const Runtime::Providers::SourceProviderRuntimeRenderContext& context)
{
    SubtitleSettings parsed;
    parsed.templateId = TextSetting(settings, L"templateId", L"");
    parsed.templateName = TextSetting(settings, L"templateName", L"");
    parsed.templatePackagePath = TextSetting(settings, L"templatePackagePath", L"");
    parsed.width = EffectiveSourceWidth(settings, context, L"templateWidth", 1920);
    parsed.height = EffectiveSourceHeight(settings, context, L"templateHeight", 240);
    // The fallback is the record's own initial value, read before the assignment replaces it, so
    // this default is kept in the header alone.
    parsed.model = TextSetting(settings, L"model", parsed.model);
    parsed.audioBus = TextSetting(settings, L"audioBus", parsed.audioBus);
    parsed.language = TextSetting(settings, L"language", parsed.language);
    parsed.customLanguageCode = TextSetting(settings, L"customLanguageCode", L"");
    parsed.liveCaptionsEnabled = BoolSetting(settings, L"liveCaptionsEnabled", true);
    parsed.wordHighlightEnabled = BoolSetting(settings, L"wordHighlightEnabled", true);
    parsed.showPartialResults = BoolSetting(settings, L"showPartialResults", true);
    parsed.autoPunctuation = BoolSetting(settings, L"autoPunctuation", true);
    parsed.profanityFilter = BoolSetting(settings, L"profanityFilter", false);
    parsed.maxCharactersPerLine = LimitedInteger(settings, L"maxCharactersPerLine", 42, 16, 96);
    parsed.maxSubtitleLines = LimitedInteger(settings, L"maxSubtitleLines", 2, 1, 4);
    parsed.confidenceThreshold = std::clamp(NumberSetting(settings, L"confidenceThreshold", 0.75), 0.0, 1.0);
    return parsed;
}

const MotionTemplatePackageRecord* ResolveSubtitleTemplatePackage(const MotionTemplateCatalogSnapshot& catalog,
                                                                  const SubtitleSettings& settings)
{
    // A path of nothing but whitespace counts as no path and goes straight to the lookup by id.
    const std::wstring packagePath = TrimWhitespace(settings.templatePackagePath);
    if (!packagePath.empty())
    {
        std::filesystem::path wanted;
        try
        {
            wanted = Core::Paths::FromWideText(packagePath);
        }
        catch (const std::invalid_argument&)
        {
            // An unconvertible path is not an error: the search goes on and can still end at the
            // template id.
            wanted.clear();
        }
        for (const MotionTemplatePackageRecord& package : catalog.Packages)
        {
            if (PackagePathEquals(package.PackagePath, wanted))
            {
                // Points into the catalog's own list, so the result is usable only while that
                // snapshot lives and its packages are not changed.
                return &package;
            }
        }
    }
    // Also reached when a path was given but matched no package, for example after the package was
    // moved.
    return FindTemplatePackage(catalog, settings.templateId);
}

Core::DynamicCameraGridSettings
ParseDynamicCameraGridSettings(const SourceProviderSettings& settings,
                               const Runtime::Providers::SourceProviderRuntimeRenderContext& context)
{
    Core::DynamicCameraGridSettings parsed;
    parsed.Width = EffectiveSourceWidth(settings, context, L"width", 1920);
    parsed.Height = EffectiveSourceHeight(settings, context, L"height", 1080);
    // A spotlight route overrides the grid options: the size has already been read and still
    // applies, the count is one, and fit mode 0 is the value that "fill" gives below. The
    // remaining fields keep the record's initial values, whatever the settings say.
    if (!context.spotlightRouteSecondText.empty())
    {
        parsed.ParticipantCount = 1;
        parsed.SlotFitMode = 0;
        return parsed;
    }
    parsed.ParticipantCount = static_cast<std::uint32_t>(LimitedInteger(settings, L"participantCount", 4, 1, 12));
    // The option words must be compared in normalised form, lower case without separators. Only
    // "fill" selects 0; any other word, a misspelt one included, gives 1.
    parsed.SlotFitMode = GridOption(settings, L"slotFitMode", L"Fit") == L"fill" ? 0u : 1u;
    const std::wstring horizontal = GridOption(settings, L"horizontalAlignment", L"Center");
    // 0 is left, 1 is centre and 2 is right, with centre also taking unknown words; the vertical
    // choice below follows the same scheme from top to bottom.
    parsed.HorizontalAlignment = horizontal == L"left" ? 0u : horizontal == L"right" ? 2u : 1u;
    const std::wstring vertical = GridOption(settings, L"verticalAlignment", L"Center");
    parsed.VerticalAlignment = vertical == L"top" ? 0u : vertical == L"bottom" ? 2u : 1u;
    const std::wstring shape = GridOption(settings, L"containerShape", L"Rectangle");
    parsed.ContainerShape = shape == L"circle" ? 1u : shape == L"square" ? 2u : 0u;
    parsed.ContainerCornerStyle = GridOption(settings, L"containerCornerStyle", L"Straight") == L"rounded" ? 1u : 0u;
    const double radius = NumberSetting(settings, L"containerCornerRadiusPercent", 5.0);
    // Clamping alone would let NaN through, so non-finite values return to the default of 5.
    // Finite ones are limited: 140 becomes 100 and -3 becomes 0.
    parsed.ContainerCornerRadiusPercent = std::isfinite(radius) ? std::clamp(radius, 0.0, 100.0) : 5.0;
    parsed.Gap = SpacingSetting(settings, L"gap");
    parsed.ContainerMargin = SpacingSetting(settings, L"containerMargin");
    parsed.ContainerPadding = SpacingSetting(settings, L"containerPadding");
    return parsed;
}

std::wstring NormalizeDynamicCameraGridOption(std::wstring_view text)
{
    std::wstring normalized = TrimLower(TrimWhitespace(text));
    // Trimming handles the ends only; this removes separators inside the word. Other characters,
    // such as an inner tab, stay and make the word unknown.
    std::erase_if(normalized, [](wchar_t c) { return c == L' ' || c == L'-' || c == L'_'; });
    return normalized;
}

} // namespace Orvex::Native::Motion::Sources
