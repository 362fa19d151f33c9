/*
 * Decides whether a source's settings are acceptable and works out which size applies to it.
 * ValidateSettingsByKind picks one check per kind; each parses the settings, tests the size
 * through ValidateDimensions and then looks the named template up in the session's catalog. The
 * first problem found ends the check and is returned as an invalid-argument result, so the order
 * of the tests decides which message the user sees. Naming no template is accepted. The two size
 * functions prefer the layout's canvas over the stored numbers.
 */
#include "runtime/motionsources/MotionGraphicsSettingsValidation.h"

#include "runtime/motion/assets/MotionSourceAssets.h"
#include "runtime/motion/vocabulary/MotionText.h"
#include "runtime/motionsources/GuestInfoGraphicSettings.h"
#include "runtime/motionsources/MotionCustomEventRules.h"
#include "runtime/motionsources/MotionGraphicsSettingReaders.h"
#include "runtime/motionsources/MotionTemplateSourceSettings.h"
#include "runtime/motionsources/SubtitleAndCameraGridSettings.h"

#include <algorithm>
#include <limits>

namespace Orvex::Native::Motion::Sources
{

namespace
{

using Runtime::Providers::MakeLocalizedProviderResult;
using Runtime::Providers::OkProviderResult;
using Runtime::Providers::SourceProviderGuestInfoTemplateSettingsSnapshot;
using Runtime::Providers::SourceProviderResult;
using Runtime::Providers::SourceProviderRuntimeRenderContext;
using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

// Used both to refuse a size and to decide whether a layout canvas counts, so a canvas that
// LayoutCanvasIsUsable accepts also passes ValidateDimensions.
constexpr std::uint32_t kMaxDimension = 8192;

SourceProviderResult Invalid(std::wstring_view key)
{
    return MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, key);
}

// None (0) or 5..600 seconds in steps of 5; a value that is no number is not checked.
bool SecondsChoiceIsValid(const SourceProviderSettings& settings, std::wstring_view key)
{
    const SourceProviderSetting* setting = FindSetting(settings, key);
    if (setting == nullptr)
    {
        return true;
    }
    const std::optional<std::int64_t> seconds = SettingInteger(*setting);
    // The test works on the rounded number: 4.6 becomes 5 and is accepted, 0.4 becomes 0 and means
    // none, and 7.4 becomes 7 and is refused because it is no multiple of 5.
    if (!seconds || *seconds == 0)
    {
        return true;
    }
    return *seconds >= 5 && *seconds <= 600 && *seconds % 5 == 0;
}

bool LayoutCanvasIsUsable(const SourceProviderRuntimeRenderContext& context)
{
    return context.hasLayout && context.canvasWidth >= 1 && context.canvasWidth <= kMaxDimension &&
           context.canvasHeight >= 1 && context.canvasHeight <= kMaxDimension;
}

std::uint32_t StoredDimension(const SourceProviderSettings& settings, std::wstring_view key, std::uint32_t fallback)
{
    const SourceProviderSetting* setting = FindSetting(settings, key);
    // A Double is not rounded here as it is in SettingInteger; it gives the fallback.
    if (setting == nullptr || setting->kind != SourceProviderSettingKind::Int64)
    {
        return fallback;
    }
    // Limiting before narrowing keeps a bad number bad. 4294967297 would wrap to 1 and look like a
    // valid size, but is held at 4294967295, which ValidateDimensions refuses; a negative number
    // becomes 0 and is refused too.
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(setting->intValue, 0, std::numeric_limits<std::uint32_t>::max()));
}

SourceProviderResult ValidateSubtitle(const MotionSession& session, const SourceProviderSettings& settings,
                                      const SourceProviderRuntimeRenderContext& context)
{
    const SubtitleSettings subtitle = ParseSubtitleSettings(settings, context);
    SourceProviderResult size = ValidateDimensions(subtitle.width, subtitle.height, L"Subtitle source");
    if (size.Failed())
    {
        return size;
    }
    // Blank text in both fields means that no template is chosen, which is valid. Once either is
    // filled in, the package must resolve in the session's catalog.
    if (TrimWhitespace(subtitle.templatePackagePath).empty() && TrimWhitespace(subtitle.templateId).empty())
    {
        return OkProviderResult();
    }
    if (ResolveSubtitleTemplatePackage(session.Snapshot(), subtitle) == nullptr)
    {
        return Invalid(L"native.3f2f31c200f07acd");
    }
    return OkProviderResult();
}

SourceProviderResult ValidateCameraGrid(const MotionSession& session, const SourceProviderSettings& settings,
                                        const SourceProviderRuntimeRenderContext& context)
{
    const Core::DynamicCameraGridSettings grid = ParseDynamicCameraGridSettings(settings, context);
    SourceProviderResult size = ValidateDimensions(grid.Width, grid.Height, L"Dynamic Camera Grid source");
    if (size.Failed())
    {
        return size;
    }
    SourceProviderGuestInfoTemplateSettingsSnapshot guestInfo;
    // Parsed whether or not local info graphics are switched on, so malformed guest info is
    // refused in both cases.
    SourceProviderResult parsed = ParseDynamicCameraGridGuestInfoSettings(settings, guestInfo);
    if (parsed.Failed())
    {
        return parsed;
    }
    const SourceProviderSetting* local = FindSetting(settings, L"useLocalInfoGraphics");
    // A missing flag is fine, but one of another kind is an error. BoolSetting would hide that
    // difference behind its fallback, hence the direct lookup.
    if (local != nullptr && local->kind != SourceProviderSettingKind::Boolean)
    {
        return Invalid(L"native.ecbd8a78202f11ce.MotionGraphicsSourceProviders.ValidateSettingsByKind");
    }
    // The package has to exist only when local graphics are on and a template or package is named;
    // otherwise a stale name does no harm.
    if (local != nullptr && local->boolValue && (!guestInfo.TemplateId.empty() || !guestInfo.PackagePath.empty()) &&
        !ResolveDynamicCameraGridGuestInfoPackage(session.Snapshot(), guestInfo))
    {
        return Invalid(L"native.7ca13e79aea424d0");
    }
    return OkProviderResult();
}

SourceProviderResult ValidateTemplate(const MotionSession& session, const SourceProviderSettings& settings,
                                      const SourceProviderRuntimeRenderContext& context, bool isWidget)
{
    if (isWidget)
    {
        const SourceProviderSetting* visibility = FindSetting(settings, Core::kWidgetVisibilitySetting);
        // Filled only because the decoder needs a target; the check uses nothing but its success.
        std::map<std::wstring, bool> decoded;
        if (visibility != nullptr && (visibility->kind != SourceProviderSettingKind::Text ||
                                      !Core::DecodeWidgetVisibility(visibility->textValue, decoded)))
        {
            return Invalid(L"motion.widget.visibility.invalid");
        }
    }
    if (!SecondsChoiceIsValid(settings, Core::MotionAutoHideSettingKey))
    {
        return Invalid(L"motion.autoHide.invalid");
    }
    if (!SecondsChoiceIsValid(settings, Core::MotionShowDelaySettingKey))
    {
        return Invalid(L"motion.source.showDelay.invalid");
    }
    const MotionTemplateSettings parsed = ParseMotionTemplateSettings(settings, context, isWidget);
    std::vector<MotionTemplateCustomEventRule> rules;
    // Malformed rules are refused for templates and widgets alike, even when no template is
    // chosen. Comparing them with the template's events comes later and concerns widgets only.
    if (!ReadMotionCustomEventRules(settings, rules, isWidget))
    {
        return Invalid(L"motion.customEvents.invalid");
    }
    SourceProviderResult size = ValidateDimensions(parsed.templateWidth, parsed.templateHeight, L"Motion Template source");
    if (size.Failed())
    {
        return size;
    }
    if (TrimWhitespace(parsed.templateId).empty())
    {
        return OkProviderResult();
    }
    // Kept in a local so that the catalog is still alive while the package record looked up in it
    // is examined.
    const MotionTemplateCatalogSnapshot catalog = session.Snapshot();
    const MotionTemplatePackageRecord* package = FindTemplatePackage(catalog, parsed.templateId);
    // A widget source may not point at a package that exists but is no widget; the reverse is not
    // tested.
    if (package == nullptr || (isWidget && !MotionTemplatePackageIsWidget(*package)))
    {
        return Invalid(L"native.MotionGraphicsSourceProviders.f4a5d6ee1c08");
    }
    if (!isWidget || rules.empty())
    {
        return OkProviderResult();
    }
    const MotionSourceDescriptorSnapshot descriptor = session.SourceDescriptor(87, parsed.templateId, L"");
    for (const MotionTemplateCustomEventRule& rule : rules)
    {
        const bool knownEvent = std::any_of(descriptor.Events.begin(), descriptor.Events.end(),
                                            [&](const MotionSourceEventDescriptorRecord& event) { return event.Id == rule.event; });
        // Each rule must belong to the chosen template and name an event its descriptor lists. One
        // rule left over from another template refuses the whole settings.
        if (rule.template_ != parsed.templateId || !knownEvent)
        {
            return Invalid(L"motion.customEvents.invalid.MotionGraphicsSourceProviders.ValidateSettingsByKind");
        }
    }
    return OkProviderResult();
}

} // namespace

SourceProviderResult ValidateSettingsByKind(MotionGraphicsProviderKind kind, const MotionSession& session,
                                            const SourceProviderSettings& settings,
                                            const SourceProviderRuntimeRenderContext& context)
{
    switch (kind)
    {
    case MotionGraphicsProviderKind::Subtitle:
        return ValidateSubtitle(session, settings, context);
    case MotionGraphicsProviderKind::DynamicCameraGrid:
        return ValidateCameraGrid(session, settings, context);
    case MotionGraphicsProviderKind::MotionTemplate:
        return ValidateTemplate(session, settings, context, false);
    case MotionGraphicsProviderKind::Widget:
        return ValidateTemplate(session, settings, context, true);
    }
    // Reached only by a value outside the four kinds, such as a number cast to the enum.
    return Invalid(L"native.d35cac51f3e9e850");
}

SourceProviderResult ValidateDimensions(std::uint32_t width, std::uint32_t height, std::wstring_view label)
{
    if (width >= 1 && width <= kMaxDimension && height >= 1 && height <= kMaxDimension)
    {
        return OkProviderResult();
    }
    return ProviderFailure(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                           std::wstring(label) + L" size is outside the supported 1..8192 range.",
                           std::to_wstring(width) + L"x" + std::to_wstring(height));
}

SourceProviderResult ProviderFailure(OrvexRuntimeStatusCode code, std::wstring message, std::wstring detail)
{
    return Runtime::Providers::MakeProviderResult(code, std::move(message), std::move(detail), 0);
}

std::uint32_t EffectiveSourceWidth(const SourceProviderSettings& settings, const SourceProviderRuntimeRenderContext& context,
                                   std::wstring_view key, std::uint32_t fallback)
{
    // Width and height ask the same question about the whole canvas, so both come from it or
    // neither does: a canvas of 1920x9000 is not usable, and even its width of 1920 is passed over
    // for the stored one.
    return LayoutCanvasIsUsable(context) ? context.canvasWidth : StoredDimension(settings, key, fallback);
}

std::uint32_t EffectiveSourceHeight(const SourceProviderSettings& settings,
                                    const SourceProviderRuntimeRenderContext& context, std::wstring_view key,
                                    std::uint32_t fallback)
{
    return LayoutCanvasIsUsable(context) ? context.canvasHeight : StoredDimension(settings, key, fallback);
}

} // namespace Orvex::Native::Motion::Sources
