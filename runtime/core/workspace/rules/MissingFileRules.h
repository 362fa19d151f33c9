#pragma once

#include "runtime/core/domain/SceneRecords.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/MissingSourceFileRecords.h"

#include <filesystem>
#include <string_view>
#include <vector>

// The rules the missing-file scan, search and replacement share. Every file-system test
// asks with an error code and never throws; an error answers "not there".
namespace Orvex::Native::Core
{

// The filter parameter that names a VST3 plug-in, which may be a bundle folder.
inline constexpr std::wstring_view kPluginPathParameter = L"plugin_path";

// The source types that choose a motion template by id: guest media, motion template,
// dynamic camera grid, platform chat, subtitle and widget.
constexpr bool ChoosesTemplateById(std::uint32_t sourceType) noexcept
{
    switch (static_cast<SourceType>(sourceType))
    {
    case SourceType::GuestMedia:
    case SourceType::MotionTemplate:
    case SourceType::DynamicCameraGrid:
    case SourceType::PlatformChat:
    case SourceType::Subtitle:
    case SourceType::Widget:
        return true;
    default:
        return false;
    }
}

// "item", one or more digits 0-9, "Path": the setting of one slide of a slide show.
bool IsSlidePathKey(std::wstring_view key) noexcept;

// Not empty, and its status (symbolic links followed) names an existing entry that is
// not a directory.
bool FilePathExists(const std::filesystem::path& path);

// Not empty, and its status (symbolic links followed) names an existing entry of any
// type: the presence test of a plug-in, which may be a bundle folder.
bool FileEntryExists(const std::filesystem::path& path);

// Whether the path's extension, with A-Z lowered, is ".vst3".
bool HasVst3Extension(const std::filesystem::path& path);

// The path a stored text names; false for a text that is not valid Unicode, which can
// name no file.
bool StoredTextToPath(std::wstring_view text, std::filesystem::path& path);

// Appends a row with the source's id, name and type, the key, label and path when the
// text is not blank and names no existing file (FilePathExists). A text that is no path
// gives a row with an empty path. No duplicate check.
void AddMissingFileIfAbsent(const SourceDefinitionRecord& source, std::wstring_view pathKey, std::wstring_view label,
                            std::wstring_view pathText, std::vector<MissingSourceFileRecord>& rows);

} // namespace Orvex::Native::Core
