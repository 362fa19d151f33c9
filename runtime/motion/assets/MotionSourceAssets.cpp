/*
 * Finds the files outside a template package that a source's template overrides refer to, swaps
 * one of them for another file, and builds the paths of bundled chat icons and numbered image
 * frames. Collection scans the override settings for certain property numbers and reports setting
 * keys with their stored text. Replacement runs the same scan again and accepts a key only if the
 * scan reports it. Sources that pack their overrides into one text setting are decoded for the
 * scan and encoded again for a replacement. Frame paths come from decimal addition on the digits
 * that end a file's stem, and nothing is remembered between calls.
 */
#include "runtime/motion/assets/MotionSourceAssets.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/Digits.h"
#include "foundation/text/Paths.h"
#include "runtime/core/accounts/GuestInfoTemplateOverrides.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <system_error>

namespace Orvex::Native::Motion::Sources
{
namespace
{

constexpr std::wstring_view kEncodedOverridesKey = L"infoTemplate.overrides";
constexpr std::wstring_view kEncodedOverridesPrefix = L"infoTemplate.overrides.";
constexpr std::wstring_view kElementPrefix = L"templateOverride.element.";
constexpr std::wstring_view kEffectPrefix = L"templateOverride.effect.";
// Upper bound for a stored count when entries are collected. Index texts of four digits could
// reach 9999, so this is the tighter limit: index 8192 and above is skipped whatever the count
// says.
constexpr std::int64_t kLargestOverrideCount = 8192;

std::wstring AsciiTrimLower(std::wstring_view text)
{
    return Core::Text::AsciiLowered(TrimWhitespace(text));
}

// The scheme is compared after trimming and lowercasing, so letter case or stray blanks do not
// turn a web address into a supposed file. Other schemes are not recognised here.
bool IsWebAddress(std::wstring_view text)
{
    const std::wstring folded = AsciiTrimLower(text);
    return folded.starts_with(L"https://") || folded.starts_with(L"http://");
}

// These types hold their overrides as one encoded text setting instead of separate records. Both
// must also be listed in CarriesTemplateOverrides, because collection returns early for a type
// missing there and would not reach the decoding.
bool KeepsEncodedOverrides(std::uint32_t sourceType)
{
    return sourceType == static_cast<std::uint32_t>(Core::SourceType::DynamicCameraGrid) ||
           sourceType == static_cast<std::uint32_t>(Core::SourceType::GuestMedia);
}

// A type left out here yields no external assets, and so no replacement succeeds for it either,
// since replacement accepts just the keys that collection reports.
bool CarriesTemplateOverrides(std::uint32_t sourceType)
{
    using Core::SourceType;
    for (const SourceType type :
         {SourceType::MotionTemplate, SourceType::Widget, SourceType::DynamicCameraGrid, SourceType::PlatformChat,
          SourceType::Subtitle, SourceType::LiveChatSource, SourceType::GuestMedia})
    {
        if (sourceType == static_cast<std::uint32_t>(type))
        {
            return true;
        }
    }
    return false;
}

// Linear search in which the first match wins; null when the key is absent. The result points into
// the vector, so it must not be used after the vector is refilled or grows.
const Core::SourceSettingRecord* FindSetting(const std::vector<Core::SourceSettingRecord>& settings,
                                             std::wstring_view key)
{
    for (const Core::SourceSettingRecord& setting : settings)
    {
        if (setting.key == key)
        {
            return &setting;
        }
    }
    return nullptr;
}

// The search runs on a const view of a vector that the caller holds as mutable, so the cast
// removes only the const added on this line.
Core::SourceSettingRecord* FindSetting(std::vector<Core::SourceSettingRecord>& settings, std::wstring_view key)
{
    return const_cast<Core::SourceSettingRecord*>(
        FindSetting(static_cast<const std::vector<Core::SourceSettingRecord>&>(settings), key));
}

std::filesystem::path ExecutableFolder()
{
    const std::filesystem::path executable = Platform::Foundation::ResolveExecutablePath();
    return executable.empty() ? executable : executable.parent_path();
}

// Builds the path without checking that the file exists. An empty result means that the
// executable's folder is unknown or that the path could not be turned into wide text; callers pass
// it on unchanged.
std::wstring ResourcePath(std::initializer_list<std::string_view> segments)
{
    std::filesystem::path path = ExecutableFolder();
    if (path.empty())
    {
        return {};
    }
    path /= "Resources";
    for (const std::string_view segment : segments)
    {
        path /= segment;
    }
    try
    {
        return Core::Paths::ToWideText(path);
    }
    catch (const std::exception&)
    {
        return {};
    }
}

// The parts of a frame name: the folder, the stem's text before its trailing digits,
// the digits and the extension (with its dot).
struct FrameName
{
    std::filesystem::path Parent;
    std::string Prefix;
    std::string Digits;
    std::string Extension;
};

// Cuts the stem before its last run of digits: "shot2_0098.png" gives the prefix "shot2_", the
// digits "0098" and the extension ".png". A stem that does not end in a digit, such as
// "shot2_final", has no frame number and gives nullopt.
std::optional<FrameName> SplitFrameName(const std::filesystem::path& path)
{
    FrameName name;
    name.Parent = path.parent_path();
    const std::string stem = path.stem().string();
    name.Extension = path.extension().string();
    std::size_t split = stem.size();
    while (split > 0 && Core::Text::IsAsciiDigit(stem[split - 1]))
    {
        --split;
    }
    if (split == stem.size())
    {
        return std::nullopt;
    }
    name.Prefix = stem.substr(0, split);
    name.Digits = stem.substr(split);
    return name;
}

// The decimal digits plus `offset`, at least as long as the digits (left-padded with
// zeros), longer when the sum needs it.
std::string AddToDigits(std::string digits, std::uint64_t offset)
{
    // Works on the text from the last digit leftwards, so the length of the number is not bound by
    // an integer type and leading zeros survive. "0098" plus 5 becomes "0103".
    std::size_t i = digits.size();
    std::uint64_t carry = offset;
    while (carry != 0 && i > 0)
    {
        --i;
        const std::uint64_t sum = static_cast<std::uint64_t>(digits[i] - '0') + carry % 10;
        // Carries the rest of the offset together with the overflow of this digit. For "98" plus
        // 5, the 8 becomes 3 with carry 1, then the 9 becomes 0 with carry 1.
        carry = carry / 10 + sum / 10;
        digits[i] = static_cast<char>('0' + sum % 10);
    }
    std::string lead;
    // The digits ran out while something was still to be added, so the number grows to the left:
    // the leftover 1 from "98" plus 5 turns "03" into "103".
    while (carry != 0)
    {
        lead.insert(lead.begin(), static_cast<char>('0' + carry % 10));
        carry /= 10;
    }
    return lead + digits;
}

std::filesystem::path FramePath(const FrameName& name, std::uint64_t offset)
{
    return name.Parent / (name.Prefix + AddToDigits(name.Digits, offset) + name.Extension);
}

} // namespace

std::wstring NormalizeAssetReference(std::wstring_view reference)
{
    std::wstring normalized = TrimWhitespace(reference);
    // Has to come before the search for leading slashes, so that leading backslashes are stripped
    // too. Text made only of slashes ends up empty.
    std::replace(normalized.begin(), normalized.end(), L'\\', L'/');
    const std::size_t first = normalized.find_first_not_of(L'/');
    return first == std::wstring::npos ? std::wstring() : normalized.substr(first);
}

bool IsPackageAssetReference(std::wstring_view reference)
{
    const std::wstring normalized = NormalizeAssetReference(reference);
    // Eight characters means at least one after "assets/". The ".." test looks at the whole text,
    // so a name such as "assets/a..b.png" is refused as well as a step to a parent folder. The
    // length test comes first and short-circuits the rest for shorter text.
    return normalized.size() >= 8 && normalized.find(L"..") == std::wstring::npos &&
           AsciiTrimLower(std::wstring_view(normalized).substr(0, 7)) == L"assets/";
}

std::wstring PlatformChatIconPath(std::wstring_view platform)
{
    const std::wstring name = AsciiTrimLower(platform);
    std::string_view file;
    if (name == L"youtube")
    {
        file = "YouTube.png";
    }
    else if (name == L"twitch")
    {
        file = "Twitch.png";
    }
    else if (name == L"facebook")
    {
        file = "Facebook.png";
    }
    else if (name == L"x" || name == L"twitter")
    {
        file = "X.png";
    }
    else
    {
        return {};
    }
    return ResourcePath({"PlatformChat", file});
}

std::wstring PlatformChatAvatarPlaceholderPath()
{
    return ResourcePath({"Guest", "ProfessionalGuestPlaceholder.png"});
}

bool MotionTemplatePackageIsWidget(const MotionTemplatePackageRecord& package)
{
    // Exact in letter case and separator, unlike the motion graphic test below: "Widgets" and
    // "Widgets/Clock" match, while "widgets" and "WidgetsOld" do not.
    return package.Category == L"Widgets" || package.Category.starts_with(L"Widgets/");
}

bool MotionTemplatePackageIsMotionGraphic(const MotionTemplatePackageRecord& package)
{
    std::wstring category = AsciiTrimLower(package.Category);
    std::replace(category.begin(), category.end(), L'\\', L'/');
    return category == L"motion graphic" || category.starts_with(L"motion graphic/");
}

Core::CoreResult CollectMotionSourceExternalAssets(const Core::SourceDefinitionRecord& source,
                                                   std::vector<MotionSourceExternalAsset>& assets)
{
    // Cleared before anything can return, so a source without overrides reports success with an
    // empty list, and a failed decoding leaves no results from an earlier call.
    assets.clear();
    if (!CarriesTemplateOverrides(source.source_type_value))
    {
        return Core::CoreResult{};
    }
    std::vector<Core::SourceSettingRecord> settings = source.settings;
    const bool encoded = KeepsEncodedOverrides(source.source_type_value);
    if (encoded)
    {
        const Core::SourceSettingRecord* overrides = FindSetting(settings, kEncodedOverridesKey);
        if (overrides == nullptr || overrides->value.textValue.empty())
        {
            return Core::CoreResult{};
        }
        // Copied because `overrides` points into `settings`, which the next call receives as its
        // output; a reference to the text could dangle while it is being decoded.
        const std::wstring text = overrides->value.textValue;
        const Core::CoreResult decoded = Core::DecodeGuestInfoTemplateOverridesAsSourceSettings(text, settings);
        if (decoded.Failed())
        {
            return decoded;
        }
    }
    for (const Core::SourceSettingRecord& setting : settings)
    {
        const std::wstring_view key = setting.key;
        // Each override entry is found through its ".key" record, which holds the property number;
        // the sibling records with the target and the value are looked up from there.
        if (!key.ends_with(L".key") || setting.value.kind != Core::SettingValueKind::Int64)
        {
            continue;
        }
        const std::int64_t property = setting.value.int64Value;
        std::wstring_view prefix;
        std::wstring_view targetSuffix;
        // Element and effect properties are numbered separately, so the number is tested together
        // with the prefix. The prefix also decides which sibling must name the target: ".nodeId"
        // or ".effectId".
        if (key.starts_with(kElementPrefix) && (property == 26 || property == 65))
        {
            prefix = kElementPrefix;
            targetSuffix = L".nodeId";
        }
        else if (key.starts_with(kEffectPrefix) && property == 61)
        {
            prefix = kEffectPrefix;
            targetSuffix = L".effectId";
        }
        else
        {
            continue;
        }
        // The prefix ends in a dot and the suffix begins with one, so
        // "templateOverride.element.key" passes both tests by sharing that dot. It has 28
        // characters where 29 are needed, and the subtraction below would wrap around.
        if (key.size() < prefix.size() + 4)
        {
            continue;
        }
        // Takes what lies between the prefix and ".key": for "templateOverride.element.12.key"
        // that is 31 - 25 - 4 = 2 characters, "12".
        const std::wstring_view indexText = key.substr(prefix.size(), key.size() - prefix.size() - 4);
        const std::optional<std::uint64_t> index =
            indexText.size() <= 4 ? Core::Text::ParseBoundedDecimal(indexText, 9999) : std::nullopt;
        if (!index)
        {
            continue;
        }
        // Entries at or past the family's count are leftovers and are not reported: a count of 3
        // admits the indexes 0 to 2. A negative count is clamped to 0 and admits none.
        const Core::SourceSettingRecord* count = FindSetting(settings, std::wstring(prefix) + L"count");
        if (count == nullptr || count->value.kind != Core::SettingValueKind::Int64 ||
            static_cast<std::int64_t>(*index) >=
                std::clamp<std::int64_t>(count->value.int64Value, 0, kLargestOverrideCount))
        {
            continue;
        }
        // Uses the index as it was written, not the parsed number, so the siblings must spell it
        // in the same way.
        const std::wstring base = std::wstring(prefix) + std::wstring(indexText);
        const Core::SourceSettingRecord* target = FindSetting(settings, base + std::wstring(targetSuffix));
        if (target == nullptr || target->value.textValue.empty())
        {
            continue;
        }
        const std::wstring valueKey = base + L".value";
        const Core::SourceSettingRecord* value = FindSetting(settings, valueKey);
        if (value == nullptr || value->value.textValue.empty())
        {
            continue;
        }
        // A package entry travels with the template and a web address names no local file, so
        // neither is an external asset.
        if (IsPackageAssetReference(value->value.textValue) || IsWebAddress(value->value.textValue))
        {
            continue;
        }
        // For encoded sources the outer prefix marks the key as one inside the packed text, for
        // example "infoTemplate.overrides.templateOverride.element.0.value". Replacement relies on
        // this prefix to tell the two layouts apart.
        assets.push_back(
            {encoded ? std::wstring(kEncodedOverridesPrefix) + valueKey : valueKey, value->value.textValue});
    }
    return Core::CoreResult{};
}

Core::CoreResult PrepareMotionSourceAssetReplacement(Core::SourceDefinitionRecord& source, std::wstring_view settingKey,
                                                     const std::filesystem::path& replacement,
                                                     std::vector<Core::MissingSourceSettingChange>& changes)
{
    using Core::CoreErrorCode;
    changes.clear();
    std::vector<MotionSourceExternalAsset> assets;
    const Core::CoreResult collected = CollectMotionSourceExternalAssets(source, assets);
    if (collected.Failed())
    {
        return collected;
    }
    // Limits replacement to settings that now hold an external file. A key that collection skips,
    // such as one whose value is already empty or a package reference, fails here.
    const bool known =
        std::any_of(assets.begin(), assets.end(),
                    [&](const MotionSourceExternalAsset& asset) { return asset.SettingKey == settingKey; });
    if (!known)
    {
        return Core::Localization::Failure(CoreErrorCode::InvalidArgument, L"native.a5691cf8b1317fde");
    }
    std::wstring newText;
    if (!replacement.empty())
    {
        std::error_code error;
        // The overload with an error code reports problems without throwing. A missing path, a
        // folder and an unreadable status are all refused with the same failure.
        const std::filesystem::file_status status = std::filesystem::status(replacement, error);
        if (error || !std::filesystem::is_regular_file(status))
        {
            return Core::Localization::Failure(CoreErrorCode::NotFound, L"native.73784b09b14febff");
        }
        try
        {
            newText = Core::Paths::ToWideText(replacement);
        }
        catch (const std::exception&)
        {
            return Core::Localization::Failure(CoreErrorCode::NotFound, L"native.73784b09b14febff");
        }
    }
    std::wstring changedKey(settingKey);
    std::wstring newValue = newText;
    if (settingKey.size() > 22 && settingKey.starts_with(kEncodedOverridesPrefix))
    {
        // The inner key does not exist among the source's own settings, so the change is recorded
        // against the packed setting. The packed text is decoded, one inner value is replaced, and
        // the whole list is encoded into `newValue`.
        changedKey.assign(kEncodedOverridesKey);
        const Core::SourceSettingRecord* overrides = FindSetting(source.settings, kEncodedOverridesKey);
        if (overrides == nullptr)
        {
            return Core::Localization::Failure(CoreErrorCode::NotFound, L"native.14cb2aa716d5a891");
        }
        std::vector<Core::SourceSettingRecord> decoded;
        const Core::CoreResult decodedResult =
            Core::DecodeGuestInfoTemplateOverridesAsSourceSettings(overrides->value.textValue, decoded);
        if (decodedResult.Failed())
        {
            return decodedResult;
        }
        Core::SourceSettingRecord* inner = FindSetting(decoded, settingKey.substr(kEncodedOverridesPrefix.size()));
        if (inner == nullptr)
        {
            return Core::Localization::Failure(CoreErrorCode::NotFound, L"native.MotionSourceAssets.ef2334a23711");
        }
        inner->value = Core::SettingValue::Text(newText);
        const Core::CoreResult encodedResult = Core::EncodeGuestInfoTemplateOverrides(decoded, newValue);
        if (encodedResult.Failed())
        {
            return encodedResult;
        }
    }
    Core::SourceSettingRecord* setting = FindSetting(source.settings, changedKey);
    if (setting == nullptr)
    {
        return Core::Localization::Failure(CoreErrorCode::NotFound, L"native.2d80483f2d71d664");
    }
    // The change record must be made first: it reads the old text before the setting is
    // overwritten and copies `newValue` before it is moved from. No failure return follows, which
    // keeps the source untouched by refused calls.
    changes.push_back({changedKey, setting->value.textValue, newValue});
    setting->value = Core::SettingValue::Text(std::move(newValue));
    return Core::CoreResult{};
}

std::wstring ImageSequenceFrameReference(std::wstring_view reference, std::uint32_t frameIndex)
{
    if (frameIndex == 0)
    {
        return std::wstring(reference);
    }
    try
    {
        const std::filesystem::path path = Core::Paths::FromWideText(reference);
        const std::optional<FrameName> name = SplitFrameName(path);
        if (!name)
        {
            return std::wstring(reference);
        }
        std::wstring frame = Core::Paths::ToWideText(FramePath(*name, frameIndex));
        // Path conversion may bring in backslashes, while relative references are kept with
        // forward slashes. Rooted paths stay as the conversion gave them.
        if (!path.has_root_directory())
        {
            std::replace(frame.begin(), frame.end(), L'\\', L'/');
        }
        return frame;
    }
    catch (const std::exception&)
    {
        // A reference that is no valid path text has no further frames.
        return std::wstring(reference);
    }
}

std::optional<std::filesystem::path> MotionImageSequenceFramePath(const std::filesystem::path& path,
                                                                  std::uint32_t offset)
{
    const std::optional<FrameName> name = SplitFrameName(path);
    if (!name)
    {
        // Without a frame number the file is a sequence of one: offset 0 is the file itself and
        // there is nothing after it.
        return offset == 0 ? std::optional<std::filesystem::path>(path) : std::nullopt;
    }
    return FramePath(*name, offset);
}

} // namespace Orvex::Native::Motion::Sources

namespace Orvex::Native::Motion
{

std::vector<std::filesystem::path> DiscoverMotionImageSequenceFrames(const std::filesystem::path& first)
{
    std::vector<std::filesystem::path> frames;
    // Each path is computed from `first`, and the first gap ends the sequence: with 0001, 0002 and
    // 0004 on disk, two frames come back. A name without trailing digits gives at most one frame,
    // and a missing first file gives an empty list.
    for (std::uint32_t k = 0; k < kMotionImageSequenceLargestFrameCount; ++k)
    {
        const std::optional<std::filesystem::path> frame = Sources::MotionImageSequenceFramePath(first, k);
        std::error_code error;
        if (!frame || !std::filesystem::is_regular_file(*frame, error) || error)
        {
            break;
        }
        frames.push_back(*frame);
    }
    return frames;
}

} // namespace Orvex::Native::Motion
