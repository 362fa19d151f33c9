/*
 * Imports a PSD as a template package, opens that package as the working document and enters it in
 * the catalog. The importer writes its assets to a staging folder beside the target, and the
 * resulting document then goes through the same id, preview and write steps as an ordinary save.
 * sessionMutex_ is held for the whole import. Failures up to the opening of the package are
 * returned at once, while failure to read it back for the catalog does not fail the import.
 */
#include "runtime/motion/library/MotionTemplateLibrary.h"
#include "runtime/motion/library/MotionTemplateLibraryPaths.h"
#include "runtime/motion/packages/MotionTemplatePackageReader.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/psd/PsdMotionTemplateImporter.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionAuthoringRenderSettings.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace Orvex::Native::Motion
{
namespace
{

constexpr std::wstring_view kImportLibraryKind = L"Motion Graphic";
constexpr std::wstring_view kImportFolder = L"Imported PSD";
constexpr std::wstring_view kImportFallbackCategory = L"Motion Graphic/Imported PSD";
constexpr std::wstring_view kImportFallbackTitle = L"Imported PSD Template";
constexpr int kHighestNumberedName = 9999;
constexpr int kClockNamedCandidates = 1000;

// Counts from the steady clock's own epoch, so the value serves to make names distinct and is not
// a date.
std::int64_t MonotonicNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool Exists(const std::filesystem::path& path)
{
    std::error_code error;
    const bool exists = std::filesystem::exists(path, error);
    // A path that cannot be checked is not taken.
    return exists || error;
}

std::filesystem::path PackagePath(const std::filesystem::path& folder, const std::wstring& stem)
{
    return folder / (stem + std::wstring(Packages::kMotionTemplatePackageExtension));
}

// The stem itself, then "<stem> 2" to "<stem> 9999", then names after the clock; empty
// when every one is taken, so nothing is replaced.
std::filesystem::path FreeImportTarget(const std::filesystem::path& folder, const std::wstring& stem)
{
    std::filesystem::path candidate = PackagePath(folder, stem);
    if (!Exists(candidate))
        return candidate;
    for (int number = 2; number <= kHighestNumberedName; ++number)
    {
        candidate = PackagePath(folder, stem + L" " + std::to_wstring(number));
        if (!Exists(candidate))
            return candidate;
    }
    for (int attempt = 0; attempt < kClockNamedCandidates; ++attempt)
    {
        candidate = PackagePath(folder, stem + L" " + std::to_wstring(MonotonicNanoseconds()));
        // The clock is read again on each attempt, so a taken name is normally followed by a
        // different one.
        if (!Exists(candidate))
            return candidate;
    }
    return {};
}

bool HasVisibleText(const std::wstring& text)
{
    return !TrimWhitespace(text).empty();
}

// Removes the staging folder on every way out.
class StagingFolder
{
public:
    explicit StagingFolder(std::filesystem::path path) : path_(std::move(path)) {}
    ~StagingFolder()
    {
        std::error_code ignored;
        // The error overload keeps a failed removal from throwing out of the destructor; a folder
        // that does not exist is no error.
        std::filesystem::remove_all(path_, ignored);
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace

// An empty targetPath picks a free name in the library's import folder, while a given one is used
// as it stands and may replace a package there, keeping its template id.
MotionResult MotionSession::ImportPsdDocument(const std::filesystem::path& psdPath,
                                              const std::filesystem::path& targetPath, const std::wstring& title)
{
    std::lock_guard lock(sessionMutex_);
    if (psdPath.empty())
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.0a1f25f8ab0d7749");

    std::filesystem::path target = targetPath;
    if (target.empty())
    {
        std::filesystem::path folder;
        // If the folder cannot be resolved or created, target stays empty and the check below
        // reports it.
        if (!ResolveLibraryFolderPath(kImportLibraryKind, kImportFolder, folder).Failed() &&
            !EnsureDirectoryExists(folder).Failed())
        {
            const std::wstring stem = SanitizePackageStem(title.empty() ? psdPath.stem().wstring() : title);
            target = FreeImportTarget(folder, stem);
        }
    }
    if (target.empty())
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.cfdba3ee556443d3");

    std::wstring documentTitle = title;
    // The title falls back to the PSD's file name and then to a fixed text, so the document gets a
    // visible title even when the given one is only spaces.
    if (!HasVisibleText(documentTitle))
        documentTitle = psdPath.stem().wstring();
    if (!HasVisibleText(documentTitle))
        documentTitle = std::wstring(kImportFallbackTitle);

    // Declared before the import so that it outlives the preview and the write, which run while
    // the assets are still there. Process id and clock value keep the names of parallel imports
    // apart: target stem "Logo" gives "Logo.import-assets-", then the two numbers joined by a
    // dash.
    const StagingFolder staging(target.parent_path() /
                                (target.stem().wstring() + L".import-assets-" + std::to_wstring(::getpid()) + L"-" +
                                 std::to_wstring(MonotonicNanoseconds())));
    Import::PsdImportOptions options;
    options.SourcePath = psdPath;
    options.AssetFolder = staging.Path();
    options.DocumentName = documentTitle;
    Import::PsdMotionTemplateImportResult imported = Import::PsdMotionTemplateImporter{}.Import(options);
    if (imported.Result.Failed())
        return imported.Result;
    MotionTemplateDocumentSnapshot& document = imported.Document;

    const MotionResult settings = ValidateAuthoringRenderSettings(document_.AuthoringRenderSettings);
    if (settings.Failed())
        return settings;
    // The import takes over the render settings of the current document, so they are copied before
    // the new package is opened.
    document.AuthoringRenderSettings = document_.AuthoringRenderSettings;
    std::wstring templateId;
    const MotionResult identified = ResolvePackageTemplateId(target, templateId);
    if (identified.Failed())
        return identified;
    // Both ids are set before the preview and the write, so the stored document agrees with the id
    // passed to the writer.
    document.DocumentId = templateId;
    document.SourceTemplateId = templateId;
    std::vector<std::uint8_t> preview;
    const MotionResult rendered = RenderDocumentPreviewPng(document, preview);
    if (rendered.Failed())
        return rendered;
    const MotionResult written = Packages::WriteDocumentPackage(target, document, documentTitle, templateId, preview);
    if (written.Failed())
        return written;
    const MotionResult opened = OpenDocumentPackage(target);
    if (opened.Failed())
        return opened;

    std::wstring category(kImportFallbackCategory);
    // The category is derived from the target's place under the library's folder for this kind.
    // Both paths are canonicalized the same way so they can be compared; without a library root
    // the fixed fallback is used.
    if (const std::optional<std::filesystem::path> library = MotionTemplateLibraryRoot())
        category = CategoryForPackage(WeaklyCanonicalNoThrow(*library / std::wstring(kImportLibraryKind)),
                                      WeaklyCanonicalNoThrow(target));
    // Reads the written file back, so the catalog entry shows what is on disk and not the document
    // in memory.
    const Templates::MotionTemplatePackageReadResult read =
        Templates::MotionTemplatePackageReader{}.ReadPackage(target, category);
    if (!read.Result.Failed())
    {
        const std::optional<MotionTemplatePackageRecord> existing =
            FindTemplate(read.Package.TemplateId, read.Package.PackagePath);
        bool replaced = false;
        for (MotionTemplatePackageRecord& package : catalog_.Packages)
        {
            // An entry counts as the same only if both id and path match. It is replaced in place,
            // which keeps its position and avoids a duplicate; otherwise the package is added at
            // the end.
            if (existing && package.TemplateId == existing->TemplateId && package.PackagePath == existing->PackagePath)
            {
                package = read.Package;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            catalog_.Packages.push_back(read.Package);
        catalog_.Status = OkMotionResult();
    }

    document_.Title = documentTitle;
    document_.HasUnsavedChanges = false;
    document_.LastResult = OkMotionResult();
    // Copied after the fields above are set, so the committed state starts equal to the freshly
    // imported document.
    committedDocument_ = document_;
    return document_.LastResult;
}

} // namespace Orvex::Native::Motion
