#pragma once

#include "tools/src/speech/SpeechCatalog.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Where catalog models live below the speech data root R and what makes a folder or a
// file a usable model:
//   R/"Models"/"Fast"/F       a Fast model folder tree
//   R/"Models"/"Smart"/F      a folder holding a Smart model file
//   R/"Models"/"Assistant"/F  a folder holding an Assistant model file
// with F the model's display name and the first 12 characters of its id, both made
// safe as one file-name element. The built-in model never uses a folder: its file ships
// with the application. Every file-system query here reports errors instead of
// throwing; a query that fails counts as a path that is not there.
namespace Orvex::Native::Tools::Speech
{

// The status query (links followed) names something; a failed query does not.
bool PathExists(const std::filesystem::path& path);

// "model" for an empty name; control characters and " * / : < > ? \ | become "-";
// trailing, then leading spaces, "-" and "." go; at most 64 characters.
std::wstring SafePathSegment(std::wstring_view text);

// ".zip", ".gguf" or ".bin" by the record's file type (ASCII case ignored).
std::wstring FileExtensionFor(const SpeechCatalogModel& record);

// The file name of a downloaded Smart or Assistant model: the safe display name and
// the file type's extension.
std::wstring CatalogDownloadFileName(const SpeechCatalogModel& record);

// R/"Models"/<engine folder>/F; empty when the record's texts cannot form a path.
std::filesystem::path CatalogModelDirectory(const std::filesystem::path& storageRoot, const SpeechCatalogModel& record);

// True for the model that ships with the application.
bool IsBuiltInModel(const SpeechCatalogModel& record) noexcept;

// A folder holding conf/model.conf, or am/final.mdl, or both conf and am.
bool IsFastModelRoot(const std::filesystem::path& path);
// The Fast model root at or below `path` whose path text is the shortest (the first met
// of equal ones); links to folders are not followed and unreadable folders are skipped.
std::optional<std::filesystem::path> FindFastModelRoot(const std::filesystem::path& path);
// The extension (from the last "." of the name, none for a name that only starts with
// one) is ".bin" or ".gguf", ASCII case ignored.
bool HasSupportedSmartExtension(const std::filesystem::path& path);
// `path` itself when it is a model file, else the first model file the walk of the
// folder meets.
std::optional<std::filesystem::path> FindSmartModelFile(const std::filesystem::path& path);
// The folder exists, can be listed and holds at least one entry (hidden ones count).
bool DirectoryHasAnyEntry(const std::filesystem::path& path);

// Where `record` is installed: the built-in file when it exists, the Fast model folder
// when it is a model root, or the Smart or Assistant file found in its folder. Without
// a storage root only the built-in model can be installed.
std::optional<std::filesystem::path> InstalledModelPath(const std::filesystem::path& storageRoot,
                                                        const std::filesystem::path& builtInModelFile,
                                                        const SpeechCatalogModel& record);

} // namespace Orvex::Native::Tools::Speech
