/*
 * Writes the property overrides of a motion source into a template package. SaveInstanceSettings
 * leads the work: it finds the template, compares the expected values with the package, applies
 * the overrides, checks the whole document, picks the target path, then renders, writes, reads the
 * result back and updates the catalog. The checks and the rendering come before the write, so a
 * refusal there leaves the library's files as they were. The helpers read the settings as a flat
 * list in which the parts of one override share the beginning of their keys.
 */
#include "runtime/motion/assets/MotionSourceAssets.h"
#include "runtime/motion/assets/MotionTemplateOverrides.h"
#include "runtime/motion/library/MotionTemplateLibrary.h"
#include "runtime/motion/packages/MotionTemplatePackageReader.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionEffectVocabulary.h"
#include "runtime/motion/vocabulary/MotionElementVocabulary.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <optional>
#include <system_error>

// A motion source's property overrides saved back into a template package: over the
// user's own package, or as a new one in the library.
namespace Orvex::Native::Motion
{
namespace
{

using Settings = std::vector<Core::SourceSettingRecord>;

// One override is spread over several settings with a common stem. For the stem "p1" these are
// "p1.value", "p1.expected", "p1.key" and either "p1.nodeId" or "p1.effectId".
constexpr std::wstring_view kValueSuffix = L".value";
constexpr std::wstring_view kExpectedSuffix = L".expected";

MotionResult Refusal(std::wstring_view key)
{
    return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, key);
}

// Returns the first match as a pointer into the list, valid only while the list is not changed.
const Core::SourceSettingRecord* FindSetting(const Settings& settings, const std::wstring& key)
{
    const auto found = std::find_if(settings.begin(), settings.end(),
                                    [&](const Core::SourceSettingRecord& setting) { return setting.key == key; });
    return found == settings.end() ? nullptr : &*found;
}

// A setting of another kind counts as missing, just like an absent one.
const Core::SourceSettingRecord* FindTextSetting(const Settings& settings, const std::wstring& key)
{
    const Core::SourceSettingRecord* setting = FindSetting(settings, key);
    return setting != nullptr && setting->value.kind == Core::SettingValueKind::Text ? setting : nullptr;
}

// The beginning of a key that ends in the suffix and is longer than it.
std::optional<std::wstring> StemBefore(const std::wstring& key, std::wstring_view suffix)
{
    // "p1.value" has 8 characters and the suffix 6, so "p1" remains. A key that is only ".value"
    // has no stem and is not taken as an override.
    if (key.size() <= suffix.size() || !key.ends_with(suffix))
        return std::nullopt;
    return key.substr(0, key.size() - suffix.size());
}

// The expected value arrives as text and is parsed according to the property's own kind. Text that
// cannot be parsed counts as a mismatch, and numbers must be exactly equal, with no tolerance.
bool ElementPropertyMatches(const MotionTemplateElementPropertyRecord& property, const std::wstring& expected)
{
    if (property.ValueKind == kMotionElementValueBoolean)
    {
        const std::optional<bool> flag = ParseElementPropertyBool(expected);
        return flag && *flag == property.Boolean;
    }
    if (property.ValueKind == kMotionElementValueNumber)
    {
        const std::optional<double> number = ParseElementPropertyNumber(expected);
        return number && *number == property.Number;
    }
    return expected == property.Text;
}

// Every override still sees the value the source saw when its settings were opened.
MotionResult CheckExpectedValues(const Settings& settings, const MotionTemplateDocumentSnapshot& document)
{
    for (const Core::SourceSettingRecord& setting : settings)
    {
        const std::optional<std::wstring> stem = StemBefore(setting.key, kExpectedSuffix);
        if (!stem)
            continue;
        const std::wstring prefix = *stem + L".";
        const Core::SourceSettingRecord* keySetting = FindSetting(settings, prefix + L"key");
        // Without a text value and a property key there is nothing to compare, which is reported
        // as a broken contract rather than as a conflict.
        if (setting.value.kind != Core::SettingValueKind::Text || keySetting == nullptr)
            return Refusal(L"native.templateInstance.propertyContractInvalid");
        const auto key = static_cast<std::uint32_t>(keySetting->value.int64Value);
        const std::wstring& expected = setting.value.textValue;
        // Stays false if the node, the effect or the property no longer exists, so something
        // deleted since then is reported as a conflict too.
        bool matches = false;
        // The node id takes precedence; the effect id is looked at only if there is no node id of
        // the text kind.
        if (const Core::SourceSettingRecord* nodeId = FindTextSetting(settings, prefix + L"nodeId"))
        {
            for (const auto& node : document.Nodes)
            {
                if (node.Id != nodeId->value.textValue)
                    continue;
                for (const auto& property : node.Properties)
                {
                    if (static_cast<std::uint32_t>(property.Key) == key)
                        matches = ElementPropertyMatches(property, expected);
                }
            }
        }
        else if (const Core::SourceSettingRecord* effectId = FindTextSetting(settings, prefix + L"effectId"))
        {
            for (const auto& effect : document.Effects)
            {
                if (effect.Id != effectId->value.textValue)
                    continue;
                for (const auto& property : effect.Properties)
                {
                    // Effect properties are compared as plain text, without the parsing by kind
                    // that element properties get.
                    if (static_cast<std::uint32_t>(property.Key) == key)
                        matches = expected == property.Text;
                }
            }
        }
        if (!matches)
            return Refusal(L"native.templateInstance.conflict");
    }
    return OkMotionResult();
}

// Checks every node and effect, not just the overridden ones, so a bad value already in the
// package also stops the save. It changes the document as well: effect values are replaced by
// their normalized text.
MotionResult ValidateOverriddenDocument(MotionTemplateDocumentSnapshot& document)
{
    for (const auto& node : document.Nodes)
    {
        for (const auto& property : node.Properties)
        {
            // Zero is refused as well as negative sizes.
            if ((property.Key == MotionTemplateElementPropertyKey::Width ||
                 property.Key == MotionTemplateElementPropertyKey::Height) &&
                property.Number <= 0.0)
                return Refusal(L"native.templateInstance.dimensionsInvalid");
            // Only keys that have a brand colour target hold a selection to be checked; for the
            // others the text is left alone.
            if (MotionTemplateElementBrandColorTarget(property.Key) != MotionTemplateElementPropertyKey::None &&
                !MotionTemplateBrandColorSelectionIsValid(property.Text))
                return Refusal(L"native.templateInstance.brandColorInvalid");
        }
    }
    for (auto& effect : document.Effects)
    {
        for (auto& property : effect.Properties)
        {
            std::wstring normalized;
            if (NormalizeMotionTemplateEffectPropertyValue(property.Key, property.Text, normalized).Failed())
                return Refusal(L"native.templateInstance.effectPropertyInvalid");
            property.Text = std::move(normalized);
        }
    }
    return OkMotionResult();
}

bool LiesInBuiltInFolder(const std::filesystem::path& path)
{
    // Compares whole path components, so a folder whose name merely contains the built-in name
    // does not match.
    return std::any_of(path.begin(), path.end(),
                       [](const std::filesystem::path& part) { return part == kBuiltInTemplateFolderName; });
}

bool SameFolded(std::wstring_view left, std::wstring_view right)
{
    return TrimLower(left) == TrimLower(right);
}

} // namespace

// Without a destination, a package outside the built-in folder is overwritten in place, and one
// inside it is saved as a new package in the matching library folder. With a destination, the
// result is a new package under the given name and category.
MotionResult
MotionSession::SaveInstanceSettings(std::wstring_view templateId, const Settings& settings,
                                    std::wstring& savedTemplateId,
                                    const std::optional<MotionTemplateInstanceSaveDestination>& destination)
{
    // Cleared first and set only on the two successful exits, so after a failure the caller does
    // not find an old id here.
    savedTemplateId.clear();
    // The locks are taken in the order save, library, session. The session lock is added only
    // briefly around catalog access, so file work and rendering here do not hold it.
    std::lock_guard save(saveMutex_);
    std::lock_guard write(libraryWriteMutex_);

    const std::optional<MotionTemplatePackageRecord> record = FindTemplate(templateId, {});
    if (!record || !IsPathInsideMotionTemplateLibrary(record->PackagePath))
        return Refusal(L"native.templateInstance.librarySelectionInvalid");
    if (Sources::MotionTemplatePackageIsWidget(*record))
        return Refusal(L"motion.widget.designerKindMismatch.MotionSession.SaveInstanceSettings");

    bool anyValue = false;
    for (const Core::SourceSettingRecord& setting : settings)
    {
        const std::optional<std::wstring> stem = StemBefore(setting.key, kValueSuffix);
        if (!stem)
            continue;
        anyValue = true;
        // A value without its expected counterpart could overwrite a newer edit unnoticed, so the
        // whole save is refused.
        if (FindSetting(settings, *stem + std::wstring(kExpectedSuffix)) == nullptr)
            return Refusal(L"native.templateInstance.expectedValueMissing");
    }
    // With nothing to change and no new place to save to, the call succeeds without touching the
    // package. With a destination it goes on, and an unchanged copy is written.
    if (!destination && !anyValue)
    {
        savedTemplateId = record->TemplateId;
        return OkMotionResult();
    }

    MotionTemplateDocumentSnapshot document;
    MotionTemplateDocumentPackageOrdinals ordinals;
    if (const MotionResult read = ReadDocumentPackageSnapshotInternal(record->PackagePath, 1, document, &ordinals);
        read.Failed())
        return read;
    // Has to run before the overrides are applied, because afterwards the document would hold the
    // new values instead of those the source saw.
    if (const MotionResult checked = CheckExpectedValues(settings, document); checked.Failed())
        return checked;
    // An override that sets a size or a brand colour the template cannot take gets the
    // message of that check, as one already in the package would.
    Sources::MotionTemplateOverrideFault fault = Sources::MotionTemplateOverrideFault::None;
    if (Sources::ApplyTemplateOverrides(settings, document, &fault).Failed())
    {
        if (fault == Sources::MotionTemplateOverrideFault::Dimensions)
            return Refusal(L"native.templateInstance.dimensionsInvalid");
        if (fault == Sources::MotionTemplateOverrideFault::BrandColor)
            return Refusal(L"native.templateInstance.brandColorInvalid");
        return Refusal(L"native.templateInstance.overrideInvalid");
    }
    if (const MotionResult valid = ValidateOverriddenDocument(document); valid.Failed())
        return valid;
    // Only the outcome matters here: a package that the regular reader rejects is not used as the
    // basis for a save.
    if (const Templates::MotionTemplatePackageReadResult original =
            Templates::MotionTemplatePackageReader{}.ReadPackage(record->PackagePath, record->Category);
        original.Result.Failed())
        return original.Result;

    // These four describe an overwrite in place. The branch below replaces them if the result
    // becomes a new package.
    std::filesystem::path packagePath = record->PackagePath;
    std::wstring packageTemplateId = record->TemplateId;
    std::wstring category = record->Category;
    std::wstring name = document.Title;
    if (destination || LiesInBuiltInFolder(packagePath))
    {
        std::wstring kind;
        std::wstring folder;
        if (destination)
        {
            kind = destination->LibraryKind;
            folder = TrimWhitespace(destination->Category);
        }
        else
        {
            // "Titles/News" gives the kind "Titles" and the folder "News". Without a slash, find
            // returns npos, so the whole category is the kind and the folder stays empty.
            const std::size_t slash = record->Category.find(L'/');
            kind = record->Category.substr(0, slash);
            folder = slash == std::wstring::npos ? std::wstring() : record->Category.substr(slash + 1);
        }
        const std::optional<std::wstring> folderName = LibraryDirectoryNameForKind(kind);
        // The match must hold both ways: a subtitle document goes only into "Subtitle" and nothing
        // else may go there, and the same holds for widget documents and "Widgets".
        if (!folderName || (*folderName == L"Subtitle") != MotionDocumentIsSubtitleTemplate(document) ||
            (*folderName == L"Widgets") != document.WidgetTemplate)
            return Refusal(L"native.684f4c318e8d9046");
        category = folder.empty() ? *folderName : *folderName + L"/" + folder;
        std::filesystem::path directory;
        if (const MotionResult resolved = ResolveLibraryFolderPath(kind, folder, directory); resolved.Failed())
            return resolved;
        std::error_code error;
        // The folder must already exist, as it is not created here. A subfolder must also lie
        // inside the library, so a folder name cannot lead the write somewhere else.
        if (!std::filesystem::is_directory(directory, error) || error ||
            (!folder.empty() && !IsPathInsideMotionTemplateLibrary(directory)))
            return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"native.5c78dc0ae73a6974");
        if (destination)
        {
            name = TrimWhitespace(destination->Name);
            if (name.empty())
                return Refusal(L"native.templateInstance.librarySelectionInvalid.MotionSession.SaveInstanceSettings");
            // Held only to the end of this branch, which covers the search through the catalog.
            std::lock_guard lock(sessionMutex_);
            // A name is taken only within the same category; the same name in another folder is
            // allowed. Both sides are folded with TrimLower, so differences it removes do not make
            // a name new.
            const bool taken = std::any_of(catalog_.Packages.begin(), catalog_.Packages.end(),
                                           [&](const MotionTemplatePackageRecord& package) {
                                               return TrimLower(package.Category) == TrimLower(category) &&
                                                      SameFolded(package.Name, name);
                                           });
            if (taken)
                return Refusal(L"templateInstance.settings.duplicateName");
        }
        else
        {
            // A copy of the built-in "Clock" is named "Clock Custom". This name is not tested
            // against the catalog; only the file name has to be free.
            name = document.Title + L" Custom";
        }
        // The free file name may carry a number; the template keeps the chosen name.
        std::wstring fileTitle = name;
        const std::optional<std::filesystem::path> free = NextAvailableLibraryPackagePath(directory, fileTitle);
        if (!free)
            return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"native.59407c73a6070a67");
        packagePath = *free;
        // The new file gets its own id, which is used for the document, the write and the catalog
        // search below.
        if (const MotionResult identified = ResolvePackageTemplateId(packagePath, packageTemplateId);
            identified.Failed())
            return identified;
        document.DocumentId = packageTemplateId;
        // A subtitle document keeps the source template id it was read with; others now refer to
        // themselves.
        if (!MotionDocumentIsSubtitleTemplate(document))
            document.SourceTemplateId = packageTemplateId;
        document.Title = name;
    }

    std::vector<std::uint8_t> preview;
    // Rendered from the finished document, so the preview shows the overrides. A failure here ends
    // the save before the package is written.
    if (const MotionResult rendered = RenderDocumentPreviewPng(document, preview); rendered.Failed())
        return rendered;
    if (const MotionResult written =
            Packages::WriteDocumentPackage(packagePath, document, name, packageTemplateId, preview);
        written.Failed())
        return written;
    // Reading the written package back gives the catalog entry its contents from disk and shows
    // that the file can be opened. If this fails, the catalog is left unchanged although the file
    // has been written.
    Templates::MotionTemplatePackageReadResult saved =
        Templates::MotionTemplatePackageReader{}.ReadPackage(packagePath, category);
    if (saved.Result.Failed())
        return saved.Result;
    {
        std::lock_guard lock(sessionMutex_);
        const std::filesystem::path canonical = WeaklyCanonicalNoThrow(packagePath);
        // Both the id and the canonical path must match. A package with the same id at another
        // path is a separate entry and must not be replaced.
        const auto existing = std::find_if(catalog_.Packages.begin(), catalog_.Packages.end(),
                                           [&](const MotionTemplatePackageRecord& package) {
                                               return package.TemplateId == packageTemplateId &&
                                                      WeaklyCanonicalNoThrow(package.PackagePath) == canonical;
                                           });
        // An overwrite replaces the entry where it stands, so the catalog keeps its order; a new
        // package goes to the end.
        if (existing != catalog_.Packages.end())
            *existing = std::move(saved.Package);
        else
            catalog_.Packages.push_back(std::move(saved.Package));
        catalog_.Status = OkMotionResult();
    }
    savedTemplateId = packageTemplateId;
    return OkMotionResult();
}

} // namespace Orvex::Native::Motion
