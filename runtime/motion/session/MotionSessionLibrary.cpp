/*
 * Keeps a catalog of the template packages found on disk and answers page reads and lookups from
 * it; it also creates folders, deletes packages and opens a package as the document. A refresh
 * walks the library roots, reads the packages it finds and puts the finished list into catalog_
 * under sessionMutex_. A page read joins a snapshot of that catalog with the folders on disk and
 * loads preview bytes within a budget. Folder creation and deletion hold libraryWriteMutex_, take
 * sessionMutex_ inside it, change the disk and then refresh; that lock order has to be kept.
 */
#include "runtime/motion/library/MotionTemplateLibraryPaths.h"
#include "runtime/motion/packages/MotionTemplatePackageReader.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

// The template library's catalog and the package operations that sit on it.
namespace Orvex::Native::Motion
{
namespace
{

// Resolves links and dots for the part of the path that exists and normalizes the rest. On an
// error the path comes back as given, so callers still have something to compare.
std::filesystem::path CanonicalNoThrow(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : canonical;
}

// Folds A to Z only; other letters keep their case, so two names that differ in an accented
// capital still count as different.
std::wstring AsciiLower(std::wstring text)
{
    for (wchar_t& c : text)
    {
        if (c >= L'A' && c <= L'Z')
        {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
    return text;
}

// The package's folder within the kind `dir`: empty for the kind's root folder, none
// when the package is of another kind.
std::optional<std::wstring> LibraryFolderOf(const MotionTemplatePackageRecord& package, const std::wstring& dir)
{
    if (package.Category == dir)
    {
        return std::wstring();
    }
    // The character after the prefix must be a slash, so with dir "Widgets" the category
    // "Widgets/Clock" gives "Clock", while "WidgetsOld" gives none. The size test needs at least
    // one character after the slash, which also keeps the index in range.
    if (package.Category.size() > dir.size() + 1 && package.Category.compare(0, dir.size(), dir) == 0 &&
        package.Category[dir.size()] == L'/')
    {
        return package.Category.substr(dir.size() + 1);
    }
    return std::nullopt;
}

// Lower ranks are listed first. The kind's root folder leads under Widgets (-1) and comes last
// elsewhere (1000); folders without a fixed place share 100 and are then ordered by name.
int FolderRank(const std::wstring& folder, const std::wstring& dir)
{
    if (folder.empty())
    {
        return dir == L"Widgets" ? -1 : 1000;
    }
    if (folder == L"Lower Third")
    {
        return 0;
    }
    if (folder == L"Title")
    {
        return 1;
    }
    if (folder == L"Ticker")
    {
        return 2;
    }
    return 100;
}

// Both limits are in bytes. Eight previews of the largest allowed size use up the page budget
// exactly: 8 * 2,097,152 = 16,777,216.
constexpr std::uint64_t kLargestPagePreview = 2'097'152;
constexpr std::uint64_t kPagePreviewBudget = 16'777'216;

} // namespace

// An empty result means either that the folder structure could not be set up or that no scope root
// is a directory. RefreshTemplateCatalog checks the structure itself first, so it can report the
// two cases differently.
std::vector<std::filesystem::path> MotionSession::ResolveTemplateRoots() const
{
    std::vector<std::filesystem::path> roots;
    if (EnsureMotionTemplateLibraryStructure().Failed())
    {
        return roots;
    }
    for (const std::filesystem::path& root : MotionTemplateLibraryScopeRoots())
    {
        std::error_code error;
        if (std::filesystem::is_directory(root, error) && !error)
        {
            roots.push_back(CanonicalNoThrow(root));
        }
    }
    return roots;
}

// Rebuilds the catalog while holding sessionMutex_ for the whole scan. A failure empties the
// package list and is kept in catalog_.Status, which is how a later ReadTemplateLibraryPage comes
// to return the same failure.
MotionResult MotionSession::RefreshTemplateCatalog()
{
    std::lock_guard lock(sessionMutex_);
    const MotionResult structure = EnsureMotionTemplateLibraryStructure();
    if (structure.Failed())
    {
        catalog_.Packages.clear();
        catalog_.Status = structure;
        return structure;
    }
    const std::vector<std::filesystem::path> roots = ResolveTemplateRoots();
    if (roots.empty())
    {
        catalog_.Packages.clear();
        catalog_.Status = MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"native.7606cf8008471284");
        return catalog_.Status;
    }
    std::vector<MotionTemplatePackageRecord> packages;
    const Templates::MotionTemplatePackageReader reader;
    for (const std::filesystem::path& root : roots)
    {
        std::error_code error;
        std::filesystem::recursive_directory_iterator walk(root, error);
        for (const std::filesystem::recursive_directory_iterator end; !error && walk != end; walk.increment(error))
        {
            // Kept apart from the walk's own error, which is the loop condition: an entry whose
            // type can't be read is skipped and the walk goes on.
            std::error_code typeError;
            if (!walk->is_regular_file(typeError) || typeError || !IsMotionTemplatePackage(walk->path()))
            {
                continue;
            }
            std::wstring category = CategoryForPackage(root, walk->path());
            // Tested before the package is opened, so packages in such categories cost no read.
            // Only the first character of the category counts.
            if (!category.empty() && category.front() == L'.')
            {
                continue;
            }
            Templates::MotionTemplatePackageReadResult read = reader.ReadPackage(walk->path(), std::move(category));
            // A package that can't be read is left out of the catalog; it does not fail the
            // refresh.
            if (!read.Result.Failed())
            {
                packages.push_back(std::move(read.Package));
            }
        }
    }
    // Orders by category, then by name. The sort is not stable, so packages equal in both may end
    // up in either order.
    std::sort(packages.begin(), packages.end(),
              [](const auto& a, const auto& b) { return std::tie(a.Category, a.Name) < std::tie(b.Category, b.Name); });
    catalog_.Packages = std::move(packages);
    catalog_.Status = OkMotionResult();
    return catalog_.Status;
}

// Folder names come from two sources, the catalog and the disk, so a folder without packages is
// listed too. The method works on its own catalog snapshot and takes no lock itself while it reads
// files.
MotionResult MotionSession::ReadTemplateLibraryPage(std::wstring_view kind, std::optional<std::wstring> folder,
                                                    MotionTemplateLibraryPage& page) const
{
    // The counts below are only ever incremented, so values from an earlier call must go first.
    page = {};
    const std::optional<std::wstring> dir = LibraryDirectoryNameForKind(kind);
    if (!dir)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"motion.library.invalidKind");
    }
    const MotionTemplateCatalogSnapshot catalog = Snapshot();
    if (catalog.Status.Failed())
    {
        return catalog.Status;
    }
    std::set<std::wstring> folders;
    // Tracked apart from the full folder set, because the default selection prefers a folder that
    // has packages over one that merely exists on disk.
    std::set<std::wstring> withPackages;
    for (const MotionTemplatePackageRecord& package : catalog.Packages)
    {
        if (const std::optional<std::wstring> inFolder = LibraryFolderOf(package, *dir))
        {
            folders.insert(*inFolder);
            withPackages.insert(*inFolder);
            ++page.TotalPackageCount;
        }
    }
    std::filesystem::path root;
    // The empty folder name asks for the kind's own directory, whose direct subfolders are listed
    // next.
    const MotionResult resolved = ResolveLibraryFolderPath(kind, L"", root);
    if (resolved.Failed())
    {
        return resolved;
    }
    std::error_code error;
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error))
    {
        const std::wstring name = it->path().filename().wstring();
        std::error_code typeError;
        if (!name.empty() && name.front() != L'.' && it->is_directory(typeError) && !typeError)
        {
            folders.insert(name);
        }
    }
    // The loop ends both at the last entry and on an error, so the two are told apart here. The
    // page is reset so that the caller does not get half a listing.
    if (error)
    {
        page = {};
        return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"motion.library.readFailed");
    }
    // Guarantees at least one folder, the kind's root, which the call to front() below relies on.
    if (folders.empty())
    {
        folders.insert(std::wstring());
    }
    page.Folders.assign(folders.begin(), folders.end());
    // Sorts by rank, then by name. Under Widgets the order could be root, "Lower Third", "Title",
    // "Clock"; under another kind the root would move behind "Clock".
    std::stable_sort(page.Folders.begin(), page.Folders.end(),
                     [&](const std::wstring& a, const std::wstring& b)
                     { return std::pair(FolderRank(a, *dir), a) < std::pair(FolderRank(b, *dir), b); });
    // A requested folder that doesn't exist is no error; it falls back to the default choice, as
    // if none had been asked for.
    if (folder && folders.count(*folder) != 0)
    {
        page.SelectedFolder = *folder;
    }
    else
    {
        // Takes the first folder in display order that holds packages, or simply the first folder
        // when none does.
        const auto found = std::find_if(page.Folders.begin(), page.Folders.end(),
                                        [&](const std::wstring& f) { return withPackages.count(f) != 0; });
        page.SelectedFolder = found != page.Folders.end() ? *found : page.Folders.front();
    }
    std::uint64_t budget = kPagePreviewBudget;
    const Templates::MotionTemplatePackageReader reader;
    // Copied on purpose: the record receives its preview and is then moved into the page, while
    // the snapshot stays as it is.
    for (MotionTemplatePackageRecord package : catalog.Packages)
    {
        // A package of another kind yields no folder, which compares unequal to every name, the
        // root's empty one included.
        if (LibraryFolderOf(package, *dir) != page.SelectedFolder)
        {
            continue;
        }
        // The recorded size is tested first, so an oversized preview is not even read. A skipped
        // preview uses no budget, and a smaller one later in the list may still fit.
        if (package.PreviewSizeBytes <= kLargestPagePreview && package.PreviewSizeBytes <= budget)
        {
            Templates::MotionTemplatePackageReadResult read =
                reader.ReadPackage(package.PackagePath, package.Category, {false, true});
            // The bytes read are measured again, since they need not match the recorded size.
            // Without this test the unsigned budget could wrap below zero.
            if (!read.Result.Failed() && read.Package.PreviewPng.size() <= budget)
            {
                budget -= read.Package.PreviewPng.size();
                package.PreviewPng = std::move(read.Package.PreviewPng);
            }
        }
        // Counts each listed package that has no bytes to show, whether it was over a limit,
        // failed to read or has no preview.
        if (package.PreviewPng.empty())
        {
            ++page.PackagesWithoutPreviewCount;
        }
        page.Packages.push_back(std::move(package));
    }
    return OkMotionResult();
}

// Holds libraryWriteMutex_ from the name check to the refresh, so another library write of this
// session can't slip in between. The result is that of the refresh, so it can be a failure
// although the folder was made.
MotionResult MotionSession::CreateTemplateLibraryFolder(std::wstring_view kind, std::wstring_view name)
{
    std::lock_guard write(libraryWriteMutex_);
    if (!LibraryDirectoryNameForKind(kind))
    {
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.MotionSession.38dc154e3658");
    }
    const MotionResult valid = ValidateLibraryFolderName(name);
    if (valid.Failed())
    {
        return valid;
    }
    std::filesystem::path root;
    const MotionResult resolved = ResolveLibraryFolderPath(kind, L"", root);
    if (resolved.Failed())
    {
        return resolved;
    }
    const std::wstring trimmed = TrimWhitespace(name);
    // The comparison ignores ASCII case, so "title" is refused when "Title" exists. The folder
    // itself is created with the case that was typed.
    const std::wstring lowered = AsciiLower(trimmed);
    std::error_code error;
    for (std::filesystem::directory_iterator it(root, error), end; !error && it != end; it.increment(error))
    {
        std::error_code typeError;
        if (it->is_directory(typeError) && !typeError && AsciiLower(it->path().filename().wstring()) == lowered)
        {
            return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.7da3ab54c1dbd5a4");
        }
    }
    const MotionResult made = EnsureDirectoryExists(root / trimmed);
    if (made.Failed())
    {
        return made;
    }
    return RefreshTemplateCatalog();
}

// Returns a copy, so the record stays valid after the lock is released and the catalog is rebuilt.
std::optional<MotionTemplatePackageRecord> MotionSession::FindTemplate(std::wstring_view templateId,
                                                                       const std::filesystem::path& packagePath) const
{
    // An empty path stays empty and means that no path was given.
    const std::filesystem::path wanted = packagePath.empty() ? packagePath : CanonicalNoThrow(packagePath);
    std::lock_guard lock(sessionMutex_);
    for (const MotionTemplatePackageRecord& package : catalog_.Packages)
    {
        const bool idMatches = !templateId.empty() && package.TemplateId == templateId;
        const bool pathMatches = !wanted.empty() && CanonicalNoThrow(package.PackagePath) == wanted;
        // With both an id and a path, both must match, which tells apart two files that carry the
        // same template id. With one of them, that one decides; with neither, nothing matches.
        const bool matches =
            !templateId.empty() && !wanted.empty() ? idMatches && pathMatches : idMatches || pathMatches;
        if (matches)
        {
            return package;
        }
    }
    return std::nullopt;
}

// Goes by id alone and takes the first match in catalog order. When nothing matches, path is left
// untouched.
bool MotionSession::TryGetTemplatePackagePath(std::wstring_view templateId, std::filesystem::path& path) const
{
    std::lock_guard lock(sessionMutex_);
    for (const MotionTemplatePackageRecord& package : catalog_.Packages)
    {
        if (package.TemplateId == templateId)
        {
            path = package.PackagePath;
            return true;
        }
    }
    return false;
}

// The arguments only pick a catalog record; the file to remove is taken from that record and must
// still be a package inside the library.
MotionResult MotionSession::DeleteTemplateLibraryPackage(std::wstring_view templateId,
                                                         const std::filesystem::path& packagePath)
{
    std::lock_guard write(libraryWriteMutex_);
    const std::optional<MotionTemplatePackageRecord> record = FindTemplate(templateId, packagePath);
    if (!record)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.ee943068428bba8b");
    }
    // Resolved once, so the checks, the removal and the comparison with the open document all use
    // the same path.
    const std::filesystem::path path = CanonicalNoThrow(record->PackagePath);
    if (!IsMotionTemplatePackage(path) || !IsPathInsideMotionTemplateLibrary(path))
    {
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.d2313916837c93b6");
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error) || error)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"native.3fb121a0db47f7a6");
    }
    // remove returns false without an error when the file is already gone, and that counts as a
    // failure too.
    if (!std::filesystem::remove(path, error) || error)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"native.fdfe9d78c44d732c");
    }
    {
        std::lock_guard lock(sessionMutex_);
        // If the open document came from this file, it keeps its content but loses its link to the
        // package. It is marked unsaved, and its revision goes up so that the change can be
        // noticed.
        if (!document_.PackagePath.empty() && CanonicalNoThrow(std::filesystem::path(document_.PackagePath)) == path)
        {
            document_.PackagePath.clear();
            document_.SourceTemplateId.clear();
            document_.HasUnsavedChanges = true;
            ++document_.Revision;
            document_.LastResult = OkMotionResult();
        }
    }
    return RefreshTemplateCatalog();
}

// Reads into local objects without holding the session lock, so slow file access doesn't block
// other callers. A failed read returns before the document is adopted.
MotionResult MotionSession::OpenDocumentPackage(const std::filesystem::path& packagePath)
{
    std::uint64_t revision = 0;
    {
        std::lock_guard lock(sessionMutex_);
        // The document read is numbered one above the current one: with revision 7 open, it gets
        // 8.
        revision = document_.Revision + 1;
    }
    MotionTemplateDocumentSnapshot document;
    MotionTemplateDocumentPackageOrdinals ordinals;
    const MotionResult read = ReadDocumentPackageSnapshotInternal(packagePath, revision, document, &ordinals);
    if (read.Failed())
    {
        return read;
    }
    return AdoptReadDocument(std::move(document), ordinals);
}

} // namespace Orvex::Native::Motion
