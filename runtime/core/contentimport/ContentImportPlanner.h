#pragma once

#include "browser-common/ContentImportKind.h"
#include "runtime/core/domain/DomainSnapshot.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Where content picked in the built-in browser may go in the active collection, and
// how the chosen source's settings take it. Pure functions of their arguments.
namespace Orvex::Native::Core
{

enum class ContentImportTextLayout : std::uint32_t
{
    KeepLineBreaks = 0,
    SingleLine = 1,
};

// One fillable field of a motion template.
struct ContentImportField
{
    std::wstring key;
    std::wstring label;
    ContentImportKind kind = ContentImportKind::Text;
};

// The fillable fields of one motion template source, from the template catalog.
struct ContentImportTemplateFields
{
    std::wstring sourceId;
    std::wstring templateId;
    std::vector<ContentImportField> fields;
};

// One possible import into one scene; an empty source id means a new source.
struct ContentImportAction
{
    std::wstring sceneId;
    std::wstring sourceId;
    std::wstring providerKey;
    std::wstring name;
    bool append = false;
    std::wstring fieldKey;
    std::wstring fieldName;

    bool operator==(const ContentImportAction&) const = default;
};

struct ContentImportDestination
{
    std::wstring sceneId;
    // The scene's name, or the argument of the label text when `labelKey` is set.
    std::wstring name;
    std::wstring labelKey;
    std::vector<ContentImportAction> create;
    std::vector<ContentImportAction> existing;
};

namespace ContentImportUi
{
inline constexpr std::wstring_view Busy = L"oBrowser.add.busy";
inline constexpr std::wstring_view Added = L"oBrowser.add.added";
inline constexpr std::wstring_view Failed = L"oBrowser.add.failed";
inline constexpr std::wstring_view InvalidMedia = L"oBrowser.add.invalidMedia";
inline constexpr std::wstring_view DownloadFailed = L"oBrowser.add.downloadFailed";
inline constexpr std::wstring_view TargetChanged = L"oBrowser.add.targetChanged";
} // namespace ContentImportUi

inline constexpr std::size_t kMaxContentImportTextLength = 16384;

// One destination per eligible scene of the active collection, by display order; empty
// when no collection is active.
std::vector<ContentImportDestination> PlanContentImport(const DomainSnapshot& snapshot, ContentImportKind kind,
                                                        const std::vector<ContentImportTemplateFields>& templates);

// False, with the settings untouched, when the action cannot take this content.
bool ConfigureContentImportSettings(const ContentImportAction& action, ContentImportKind kind,
                                    const std::filesystem::path& file, const std::wstring& text,
                                    std::vector<SourceSettingRecord>& settings);

std::wstring FormatContentImportText(const std::wstring& text, ContentImportTextLayout layout);

// Whether a source of that type can show content of that kind.
bool ContentImportCompatible(ContentImportKind kind, std::wstring_view providerKey);

} // namespace Orvex::Native::Core
