#pragma once

#include "runtime/motion/MotionResult.h"
#include "runtime/motion/document/MotionTemplateDocument.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The template library on disk: "Library" below the application data folder with one
// scope root per template kind ("Motion Graphic", "Subtitle", "Widgets") and user
// folders one level deep inside each.
namespace Orvex::Native::Motion
{

inline constexpr std::wstring_view kBuiltInTemplateFolderName = L".orvex-built-in-v3";

// The packages of one folder of one kind, for the host's library browser.
struct MotionTemplateLibraryPage
{
    // Display order; the empty text stands for the kind's root folder.
    std::vector<std::wstring> Folders;
    std::wstring SelectedFolder;
    std::vector<MotionTemplatePackageRecord> Packages;
    std::uint64_t TotalPackageCount = 0;
    std::uint64_t PackagesWithoutPreviewCount = 0;
};

// Makes the library root and the three scope roots, moving a legacy
// "Motion Graphic/Widgets" folder to "Widgets" once.
MotionResult EnsureMotionTemplateLibraryStructure();
MotionResult EnsureDirectoryExists(const std::filesystem::path& path);
// The three scope roots in kind order, weakly canonical; empty without a data root.
std::vector<std::filesystem::path> MotionTemplateLibraryScopeRoots();
// "Motion Graphic", "Subtitle" or "Widgets" for a kind text in any of its spellings.
std::optional<std::wstring> LibraryDirectoryNameForKind(std::wstring_view kind);
MotionResult ValidateLibraryFolderName(std::wstring_view name);
// The kind's scope root, plus the validated folder when one is given.
MotionResult ResolveLibraryFolderPath(std::wstring_view kind, std::wstring_view folder, std::filesystem::path& path);
// The file name's extension, ASCII lower-cased, is ".orvextemplet".
bool IsMotionTemplatePackage(const std::filesystem::path& path);
// The scope root's name, or it, a slash and the first folder below it.
std::wstring CategoryForPackage(const std::filesystem::path& scopeRoot, const std::filesystem::path& packagePath);
// Strictly below one of the scope roots.
bool IsPathInsideMotionTemplateLibrary(const std::filesystem::path& path);

// Letters and digits kept, runs of spaces, dashes and underscores one dash, other
// characters dropped; "Imported-PSD" when nothing is left.
std::wstring SanitizePackageStem(std::wstring_view text);
// The first free "<stem>.orvextemplet" in the folder for the title, then with " 1" to
// " 9999" added to the title, then with clock-based suffixes; `title` becomes the
// title that named it. None when every candidate is taken.
std::optional<std::filesystem::path> NextAvailableLibraryPackagePath(const std::filesystem::path& folder,
                                                                     std::wstring& title);

} // namespace Orvex::Native::Motion
