/*
 * Reads the "infoTemplate." entries of a source's settings into a checked snapshot and finds the
 * motion graphic package they name in the template catalog. Parsing first vets key names and value
 * kinds, since the lookup helpers silently return a default for a wrong kind; it then converts
 * anchors, numbers and overrides. Package resolution works on the parsed snapshot, so parsing must
 * come first. The prepare function joins both steps and checks for the package only when asked.
 */
#include "runtime/motionsources/GuestInfoGraphicSettings.h"

#include "foundation/text/Paths.h"
#include "runtime/core/accounts/GuestInfoTemplateOverrides.h"
#include "runtime/motion/assets/MotionSourceAssets.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <array>
#include <cmath>
#include <system_error>

namespace Orvex::Native::Motion::Sources
{
namespace
{

using Runtime::Providers::SourceProviderGuestInfoTemplateSettingsSnapshot;
using Runtime::Providers::SourceProviderResult;
using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

// Entries outside this prefix are ignored, so other settings can share the list.
constexpr std::wstring_view kKeyPrefix = L"infoTemplate.";
constexpr std::wstring_view kInvalidSettingsKey = L"native.ecbd8a78202f11ce";
constexpr std::wstring_view kOverridesUnreadableKey = L"native.3edff1b0abc8d65b";
constexpr std::wstring_view kMissingGraphicKey =
    L"native.7ca13e79aea424d0.MotionGraphicsSourceProviders.PrepareSharedGuestInfoGraphic";

// A new text setting must be listed here as well as read in the parser; an unlisted key under the
// prefix makes the whole settings list invalid.
constexpr std::array<std::wstring_view, 9> kTextKeys = {
    L"infoTemplate.id",
    L"infoTemplate.name",
    L"infoTemplate.packagePath",
    L"infoTemplate.binding.name",
    L"infoTemplate.binding.headline",
    L"infoTemplate.placement.anchorTarget",
    L"infoTemplate.placement.horizontalAnchor",
    L"infoTemplate.placement.verticalAnchor",
    L"infoTemplate.overrides",
};

// Pairs a key with the snapshot member it fills. One table drives both the kind check and the
// parsing loop, so a number added to it is accepted and read together.
struct NumberField
{
    std::wstring_view key;
    double SourceProviderGuestInfoTemplateSettingsSnapshot::*field;
};

constexpr std::array<NumberField, 6> kNumberFields = {{
    {L"infoTemplate.placement.marginLeftPercent", &SourceProviderGuestInfoTemplateSettingsSnapshot::MarginLeftPercent},
    {L"infoTemplate.placement.marginRightPercent",
     &SourceProviderGuestInfoTemplateSettingsSnapshot::MarginRightPercent},
    {L"infoTemplate.placement.marginTopPercent", &SourceProviderGuestInfoTemplateSettingsSnapshot::MarginTopPercent},
    {L"infoTemplate.placement.marginBottomPercent",
     &SourceProviderGuestInfoTemplateSettingsSnapshot::MarginBottomPercent},
    {L"infoTemplate.placement.minimumFontSize", &SourceProviderGuestInfoTemplateSettingsSnapshot::MinimumFontSize},
    {L"infoTemplate.placement.maximumFontSize", &SourceProviderGuestInfoTemplateSettingsSnapshot::MaximumFontSize},
}};

SourceProviderResult Failure(std::wstring_view key)
{
    return Runtime::Providers::MakeLocalizedProviderResult(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, key);
}

// Path entries count as text for general lookups, but the listed "infoTemplate." keys must be of
// kind Text and are refused earlier otherwise.
bool CarriesText(const SourceProviderSetting& setting)
{
    return setting.kind == SourceProviderSettingKind::Text || setting.kind == SourceProviderSettingKind::Path;
}

// Every "infoTemplate." entry names a known key with the kind it must have.
bool EntriesAreKnown(const SourceProviderSettings& settings)
{
    for (const SourceProviderSetting& setting : settings)
    {
        if (!setting.key.starts_with(kKeyPrefix))
        {
            continue;
        }
        bool known = false;
        for (const std::wstring_view key : kTextKeys)
        {
            if (setting.key == key)
            {
                if (setting.kind != SourceProviderSettingKind::Text)
                {
                    return false;
                }
                known = true;
            }
        }
        for (const NumberField& number : kNumberFields)
        {
            if (setting.key == number.key)
            {
                // Only Double passes here, so an Int64 value under one of these keys is refused
                // before NumberSetting could convert it.
                if (setting.kind != SourceProviderSettingKind::Double)
                {
                    return false;
                }
                known = true;
            }
        }
        if (!known)
        {
            return false;
        }
    }
    return true;
}

// Returns the one-based position of the word: "bottom" among top, center, bottom gives 3. The
// match is exact, so "Bottom" or a padded word gives no value. An empty third word marks a
// two-word choice, and the check for it stops an empty setting from matching that absent choice.
std::optional<std::int32_t> AnchorNumber(const std::wstring& word, std::wstring_view first, std::wstring_view second,
                                         std::wstring_view third)
{
    if (word == first)
    {
        return 1;
    }
    if (word == second)
    {
        return 2;
    }
    if (!third.empty() && word == third)
    {
        return 3;
    }
    return std::nullopt;
}

// The first entry with the key decides. If its kind is not numeric the default is returned at
// once, without looking for a later entry.
double NumberSetting(const SourceProviderSettings& settings, std::wstring_view key, double defaultValue)
{
    for (const SourceProviderSetting& setting : settings)
    {
        if (setting.key != key)
        {
            continue;
        }
        if (setting.kind == SourceProviderSettingKind::Double)
        {
            return setting.doubleValue;
        }
        if (setting.kind == SourceProviderSettingKind::Int64)
        {
            return static_cast<double>(setting.intValue);
        }
        return defaultValue;
    }
    return defaultValue;
}

// The upper bound is exclusive because a margin of 100 percent would leave no room for the
// graphic.
bool MarginUsable(double margin)
{
    return std::isfinite(margin) && margin >= 0.0 && margin < 100.0;
}

// Opposite margins are also checked as a sum: 60 and 40 each pass alone but are refused together,
// while 60 and 39 leave one percent. The font limits must lie within 1 to 500 and be in order;
// equal limits are allowed and fix the size.
bool PlacementUsable(const SourceProviderGuestInfoTemplateSettingsSnapshot& out)
{
    return MarginUsable(out.MarginLeftPercent) && MarginUsable(out.MarginRightPercent) &&
           MarginUsable(out.MarginTopPercent) && MarginUsable(out.MarginBottomPercent) &&
           out.MarginLeftPercent + out.MarginRightPercent < 100.0 &&
           out.MarginTopPercent + out.MarginBottomPercent < 100.0 && std::isfinite(out.MinimumFontSize) &&
           std::isfinite(out.MaximumFontSize) && out.MinimumFontSize >= 1.0 && out.MaximumFontSize <= 500.0 &&
           out.MinimumFontSize <= out.MaximumFontSize;
}

// Resolves links and relative parts for as much of the path as exists, so a missing package can
// still be compared. If the file system reports an error, it falls back to tidying the path text
// alone.
std::filesystem::path ComparablePath(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    if (error)
    {
        return path.lexically_normal();
    }
    return canonical;
}

} // namespace

// The first entry with the key decides, and the default covers a missing entry or a wrong kind. An
// entry that is present but empty returns the empty text, not the default.
std::wstring TextSetting(const SourceProviderSettings& settings, std::wstring_view key, std::wstring_view defaultText)
{
    for (const SourceProviderSetting& setting : settings)
    {
        if (setting.key == key)
        {
            return CarriesText(setting) ? setting.textValue : std::wstring(defaultText);
        }
    }
    return std::wstring(defaultText);
}

SourceProviderResult ParseDynamicCameraGridGuestInfoSettings(const SourceProviderSettings& settings,
                                                             SourceProviderGuestInfoTemplateSettingsSnapshot& out)
{
    // Resetting first drops values from an earlier parse and supplies the defaults used for absent
    // keys. After a failure the snapshot may be partly filled, so it should be used only on
    // success.
    out = SourceProviderGuestInfoTemplateSettingsSnapshot{};
    if (!EntriesAreKnown(settings))
    {
        return Failure(kInvalidSettingsKey);
    }

    // Each field's current default is passed as its own fallback. Trimming turns an all-blank id
    // or path into an empty one, which later means that no template was chosen.
    out.TemplateId = TrimWhitespace(TextSetting(settings, L"infoTemplate.id", out.TemplateId));
    out.TemplateName = TrimWhitespace(TextSetting(settings, L"infoTemplate.name", out.TemplateName));
    out.PackagePath = TrimWhitespace(TextSetting(settings, L"infoTemplate.packagePath", out.PackagePath));
    out.BindingName = TrimWhitespace(TextSetting(settings, L"infoTemplate.binding.name", out.BindingName));
    out.BindingHeadline = TrimWhitespace(TextSetting(settings, L"infoTemplate.binding.headline", out.BindingHeadline));

    // Absent anchors default to media, center and bottom, which become 2, 2 and 3. An entry that
    // is present but empty matches no word and fails the parse.
    const std::optional<std::int32_t> target =
        AnchorNumber(TextSetting(settings, L"infoTemplate.placement.anchorTarget", L"media"), L"slot", L"media", {});
    const std::optional<std::int32_t> horizontal = AnchorNumber(
        TextSetting(settings, L"infoTemplate.placement.horizontalAnchor", L"center"), L"left", L"center", L"right");
    const std::optional<std::int32_t> vertical = AnchorNumber(
        TextSetting(settings, L"infoTemplate.placement.verticalAnchor", L"bottom"), L"top", L"center", L"bottom");
    if (!target || !horizontal || !vertical)
    {
        return Failure(kInvalidSettingsKey);
    }
    // These numbers are the ones the slot placement compares against: target 2 is the camera
    // frame, anchor 2 is the center and anchor 3 the right or bottom edge. Reordering the words
    // above would silently move graphics.
    out.AnchorTarget = *target;
    out.HorizontalAnchor = *horizontal;
    out.VerticalAnchor = *vertical;

    for (const NumberField& number : kNumberFields)
    {
        out.*number.field = NumberSetting(settings, number.key, out.*number.field);
    }
    // Checked only after all the numbers are read, because the margin sums and the font range each
    // depend on two fields.
    if (!PlacementUsable(out))
    {
        return Failure(kInvalidSettingsKey);
    }

    const std::wstring overridesText = TextSetting(settings, L"infoTemplate.overrides", L"");
    // Empty text means no overrides and is not decoded. Text that fails to decode has its own
    // message key, so it can be told apart from bad placement values.
    if (!overridesText.empty())
    {
        Core::GuestInfoTemplateOverrideSnapshot overrides;
        if (!Core::DecodeGuestInfoTemplateOverrides(overridesText, overrides).Succeeded())
        {
            return Failure(kOverridesUnreadableKey);
        }
        out.ElementOverrides.reserve(overrides.elements.size());
        // The decoded lists are local to this block, so their strings can be moved out rather than
        // copied.
        for (Core::GuestInfoTemplateElementOverrideRecord& element : overrides.elements)
        {
            out.ElementOverrides.push_back({std::move(element.nodeId), element.key, std::move(element.value)});
        }
        out.EffectOverrides.reserve(overrides.effects.size());
        for (Core::GuestInfoTemplateEffectOverrideRecord& effect : overrides.effects)
        {
            out.EffectOverrides.push_back({std::move(effect.effectId), effect.key, std::move(effect.value)});
        }
    }
    return Runtime::Providers::OkProviderResult();
}

// The id is compared trimmed and without regard to case, and a blank id finds nothing. The result
// points into the catalog's package list, so it is valid only while that list is alive and
// unchanged.
const MotionTemplatePackageRecord* FindTemplatePackage(const MotionTemplateCatalogSnapshot& catalog,
                                                       std::wstring_view templateId)
{
    const std::wstring wanted = TrimLower(templateId);
    if (wanted.empty())
    {
        return nullptr;
    }
    const MotionTemplatePackageRecord* found = nullptr;
    for (const MotionTemplatePackageRecord& package : catalog.Packages)
    {
        if (TrimLower(package.TemplateId) == wanted)
        {
            // Two packages with the same id make the choice ambiguous, so neither is returned and
            // catalog order cannot decide.
            if (found != nullptr)
            {
                return nullptr;
            }
            found = &package;
        }
    }
    return found;
}

// An empty path equals nothing, not even another empty path, so a package without a path is never
// matched by accident.
bool PackagePathEquals(const std::filesystem::path& a, const std::filesystem::path& b)
{
    if (a.empty() || b.empty())
    {
        return false;
    }
    std::error_code error;
    // The file system is asked first, since it recognizes one location under two spellings. It
    // needs existing paths, so an error or a mismatch falls through to comparing resolved names.
    if (std::filesystem::equivalent(a, b, error) && !error)
    {
        return true;
    }
    return ComparablePath(a) == ComparablePath(b);
}

// The template id takes precedence: when one is set, the path is not consulted, even if the id is
// unknown or belongs to another kind of package. The package is returned as a copy, so it does not
// depend on the catalog's lifetime.
std::optional<MotionTemplatePackageRecord>
ResolveDynamicCameraGridGuestInfoPackage(const MotionTemplateCatalogSnapshot& catalog,
                                         const SourceProviderGuestInfoTemplateSettingsSnapshot& settings)
{
    const std::wstring templateId = TrimWhitespace(settings.TemplateId);
    if (!templateId.empty())
    {
        const MotionTemplatePackageRecord* package = FindTemplatePackage(catalog, templateId);
        if (package != nullptr && MotionTemplatePackageIsMotionGraphic(*package))
        {
            return *package;
        }
        return std::nullopt;
    }
    const std::wstring packagePath = TrimWhitespace(settings.PackagePath);
    if (packagePath.empty())
    {
        return std::nullopt;
    }
    std::filesystem::path wanted;
    // Text that cannot be converted to a path counts as no package found instead of letting the
    // exception reach the caller.
    try
    {
        wanted = Core::Paths::FromWideText(packagePath);
    }
    catch (const std::invalid_argument&)
    {
        return std::nullopt;
    }
    // The first motion graphic at the path wins; unlike the id lookup, a second match is not
    // treated as ambiguous.
    for (const MotionTemplatePackageRecord& package : catalog.Packages)
    {
        if (MotionTemplatePackageIsMotionGraphic(package) && PackagePathEquals(package.PackagePath, wanted))
        {
            return package;
        }
    }
    return std::nullopt;
}

SourceProviderResult PrepareSharedGuestInfoGraphic(const MotionSession& session, const SourceProviderSettings& settings,
                                                   SourceProviderGuestInfoTemplateSettingsSnapshot& out,
                                                   bool requirePackage)
{
    SourceProviderResult parsed = ParseDynamicCameraGridGuestInfoSettings(settings, out);
    if (parsed.Failed())
    {
        return parsed;
    }
    // An empty id and an empty path together mean that no graphic was chosen, which is valid even
    // when a package is required. Only the existence of the package is tested here; the copy found
    // is discarded, and the parsed settings stay in out even if this check fails.
    if (requirePackage && (!out.TemplateId.empty() || !out.PackagePath.empty()) &&
        !ResolveDynamicCameraGridGuestInfoPackage(session.Snapshot(), out))
    {
        return Failure(kMissingGraphicKey);
    }
    return Runtime::Providers::OkProviderResult();
}

} // namespace Orvex::Native::Motion::Sources
