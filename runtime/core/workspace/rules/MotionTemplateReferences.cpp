/*
 * Finds out whether a motion template is still in use and decides which stored template settings
 * an edit drops. The usage search goes through source settings first and dynamic media assignments
 * second, returning at the first match by id or package path. The prune rules judge one setting at
 * a time and remove nothing themselves; the caller acts on the answer. All of them work on setting
 * keys, without looking at the source type.
 */
#include "runtime/core/workspace/rules/MotionTemplateReferences.h"

#include "foundation/text/CodePointCase.h"
#include "foundation/text/Paths.h"

#include <string_view>
#include <system_error>

namespace Orvex::Native::Core
{
namespace
{

// The first argument must already be trimmed and lowered; only the candidate is normalized here.
bool IdMatches(const std::wstring& normalizedId, std::wstring_view candidate)
{
    return !normalizedId.empty() && Text::TrimLowerCodePoints(candidate) == normalizedId;
}

bool PathMatches(std::wstring_view candidate, const std::filesystem::path& packagePath)
{
    if (candidate.empty() || packagePath.empty())
    {
        return false;
    }
    const std::filesystem::path path = Paths::FromWideText(candidate);
    std::error_code error;
    // Asks the file system whether both paths lead to the same entry, which also covers links.
    // This fails when a path does not exist, so an error here is not final and the comparison of
    // canonical forms follows.
    if (std::filesystem::equivalent(path, packagePath, error) && !error)
    {
        return true;
    }
    // Accepts paths whose last parts do not exist. Without symbolic links, "a/b/../c" and "a/c"
    // get the same form and match even when the file is gone.
    const std::filesystem::path canonicalCandidate = std::filesystem::weakly_canonical(path, error);
    if (error)
    {
        return false;
    }
    const std::filesystem::path canonicalPackage = std::filesystem::weakly_canonical(packagePath, error);
    return !error && canonicalCandidate == canonicalPackage;
}

// The text a setting carries: a Text value's text or a secret reference's id; the
// other kinds have none.
std::wstring_view SettingText(const SettingValue& value)
{
    return value.kind == SettingValueKind::Text || value.kind == SettingValueKind::SecretReference
               ? std::wstring_view(value.textValue)
               : std::wstring_view();
}

} // namespace

bool IsMotionTemplateReferenced(const DomainSnapshot& domain, const std::wstring& templateId,
                                const std::filesystem::path& packagePath)
{
    // Normalized once, ahead of the loops, because each id comparison below uses it.
    const std::wstring normalizedId = Text::TrimLowerCodePoints(templateId);
    for (const SourceDefinitionRecord& source : domain.source_definitions)
    {
        for (const SourceSettingRecord& setting : source.settings)
        {
            if (setting.key == L"templateId" || setting.key == L"infoTemplate.id")
            {
                if (IdMatches(normalizedId, SettingText(setting.value)))
                {
                    return true;
                }
            }
            else if (setting.key == L"templatePackagePath" || setting.key == L"infoTemplate.packagePath")
            {
                if (PathMatches(SettingText(setting.value), packagePath))
                {
                    return true;
                }
            }
        }
    }
    for (const DynamicMediaTemplateRecord& assignment : domain.dynamic_media_templates)
    {
        if (IdMatches(normalizedId, assignment.template_id))
        {
            return true;
        }
    }
    return false;
}

bool PruneReplacedPlatformChatTemplateSettings(const SourceSettingRecord& setting, const TemplateSettingKeys& keep) noexcept
{
    const std::wstring_view key = setting.key;
    // A stored "dataBinding.field.title" is dropped when the edit does not carry that key; keys
    // outside the three prefixes stay.
    return (key.starts_with(L"dataBinding.field.") || key.starts_with(L"templateOverride.element.") ||
            key.starts_with(L"templateOverride.effect.")) &&
           !keep.contains(key);
}

bool PruneWidgetTemplateSettings(const SourceSettingRecord& setting, const TemplateSettingKeys& keep,
                                 const WidgetTemplatePrune& prune) noexcept
{
    const std::wstring_view key = setting.key;
    // Tested before the flags, so a key the edit carries survives whichever flags are set.
    if (keep.contains(key))
    {
        return false;
    }
    // Each flag acts alone. templateReplaced by itself drops only the element visibility, so a
    // caller that wants the events and overrides gone sets those flags as well.
    return (prune.templateReplaced && key == L"widget.elementVisibility") ||
           (prune.customEvents && key.starts_with(L"customEvents.")) ||
           (prune.elementOverrides && key.starts_with(L"templateOverride.element.")) ||
           (prune.effectOverrides && key.starts_with(L"templateOverride.effect."));
}

bool IsMissingTemplateReference(const MissingSourceFileRecord& entry) noexcept
{
    const std::wstring_view key = entry.path_key;
    // A filter node id marks the entry as a filter's parameter, which stays in the search even if
    // its key equals one of these four.
    return entry.filter_node_id.empty() && (key == L"templateId" || key == L"infoTemplate.id" ||
                                            key == L"templatePackagePath" || key == L"infoTemplate.packagePath");
}

} // namespace Orvex::Native::Core
