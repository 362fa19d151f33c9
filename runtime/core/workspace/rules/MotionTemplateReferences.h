#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/MissingSourceFileRecords.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>

namespace Orvex::Native::Core
{

// Whether a source setting or a dynamic media template of the workspace still uses the
// motion template. Ids ("templateId", "infoTemplate.id" and a dynamic media template's
// template id) match after trimming wide white space and lower-casing both sides; an
// empty id matches nothing. Package paths ("templatePackagePath",
// "infoTemplate.packagePath") match when both are non-empty and name the same file or
// have equal weakly canonical forms; a file-system error is no match. The source type
// is not looked at. Takes no lock; throws std::invalid_argument when a package path
// setting is not valid Unicode (as Paths::FromWideText does).
bool IsMotionTemplateReferenced(const DomainSnapshot& domain, const std::wstring& templateId,
                                const std::filesystem::path& packagePath);

// The keys of the settings an edit sends, borrowed while a prune rule runs.
using TemplateSettingKeys = std::unordered_set<std::wstring_view>;

// Whether an edit that replaces a platform chat source's template drops this stored
// setting: a field binding ("dataBinding.field.") or an element or effect override
// ("templateOverride.element.", "templateOverride.effect.") the edit does not carry.
bool PruneReplacedPlatformChatTemplateSettings(const SourceSettingRecord& setting, const TemplateSettingKeys& keep) noexcept;

// What an edit of a widget source recounts: a replaced template recounts everything.
struct WidgetTemplatePrune
{
    bool templateReplaced = false;
    bool customEvents = false;
    bool elementOverrides = false;
    bool effectOverrides = false;
};

// Whether the edit drops this stored widget setting: never one it carries; with a
// replaced template the element visibility ("widget.elementVisibility" exactly); and the
// custom events, element overrides or effect overrides that it recounts.
bool PruneWidgetTemplateSettings(const SourceSettingRecord& setting, const TemplateSettingKeys& keep,
                                 const WidgetTemplatePrune& prune) noexcept;

// Whether the search for missing files leaves this entry out: a source's template
// reference by id or package path (not a filter's parameter of that name), which is
// replaced by choosing an installed template, never by a file found on disk.
bool IsMissingTemplateReference(const MissingSourceFileRecord& entry) noexcept;

} // namespace Orvex::Native::Core
