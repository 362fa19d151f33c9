/*
 * Writes the session's working document to a template package and marks the document as saved once
 * the file is on disk. The public entries take saveMutex_ and then libraryWriteMutex_, settle the
 * target path and hand over to SaveDocumentPackageCore. The core copies the document under
 * sessionMutex_, drops that lock while it resolves the id, renders the preview and writes the
 * package, then takes the lock again to commit. Since the document can change in that gap, the
 * commit compares the id and revision noted at the start before it updates document_.
 */
#include "runtime/motion/library/MotionTemplateLibraryPaths.h"
#include "runtime/motion/packages/MotionTemplatePackageReader.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionEffectVocabulary.h"
#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <system_error>

// Saving the working document as a template package, to a path or into the library.
namespace Orvex::Native::Motion
{
namespace
{

// A blank title counts as not given, so the order is the given title, the document's own title,
// then a fixed default.
std::wstring ChooseTitle(std::wstring_view given, const std::wstring& documentTitle)
{
    if (!IsBlank(given))
    {
        return std::wstring(given);
    }
    return IsBlank(documentTitle) ? std::wstring(L"Motion Template") : documentTitle;
}

} // namespace

// Decides which id the package at target will carry. A new file gets a fresh id from identity_,
// while an existing package keeps the one it holds, so overwriting does not change its identity.
// templateId is cleared first and filled only on success.
MotionResult MotionSession::ResolvePackageTemplateId(const std::filesystem::path& target,
                                                     std::wstring& templateId) const
{
    templateId.clear();
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(target, error);
    // A missing file may also set the error code, so not_found is let through as the normal case
    // of a first save.
    if (error && status.type() != std::filesystem::file_type::not_found)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"native.801947ecc4beaef3");
    }
    if (!std::filesystem::exists(status))
    {
        std::wstring id;
        if (!identity_(L"motion-template", id) || id.empty())
        {
            return MakeLocalizedMotionResult(MotionErrorCode::Unavailable, L"native.f7cccbbd8764253b");
        }
        templateId = std::move(id);
        return OkMotionResult();
    }
    if (!std::filesystem::is_regular_file(status))
    {
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.06e03891ed39bcec");
    }
    // Of the package read, only TemplateId is used. A file that cannot be read as a package ends
    // the save here, before anything is written over it.
    const Templates::MotionTemplatePackageReadResult read =
        Templates::MotionTemplatePackageReader{}.ReadPackage(target, L"General");
    if (read.Result.Failed())
    {
        return read.Result;
    }
    std::wstring id = TrimWhitespace(read.Package.TemplateId);
    if (id.empty())
    {
        return MakeLocalizedMotionResult(MotionErrorCode::UnsupportedContent, L"native.c2039563634516a8");
    }
    templateId = std::move(id);
    return OkMotionResult();
}

// Success means png holds at least one byte: a missing renderer, a failed render and an empty
// image each return a failure. Callers run this before the write, so a preview failure leaves the
// target as it was.
MotionResult MotionSession::RenderDocumentPreviewPng(const MotionTemplateDocumentSnapshot& document,
                                                     std::vector<std::uint8_t>& png) const
{
    png.clear();
    if (!config_.PreviewRenderer)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::Unavailable, L"native.e3c7a8fbbea635d1");
    }
    const MotionResult rendered = config_.PreviewRenderer(document, kPackagePreviewWidth, kPackagePreviewHeight, png);
    if (rendered.Failed())
    {
        return rendered;
    }
    if (png.empty())
    {
        return MakeLocalizedMotionResult(MotionErrorCode::Unavailable, L"native.8ad6a27eaa9d12f4");
    }
    return OkMotionResult();
}

// An empty target saves to the path the document already has. The empty last argument turns off
// the check on the expected document id.
MotionResult MotionSession::SaveDocumentPackage(const std::filesystem::path& target, std::wstring_view title)
{
    std::lock_guard save(saveMutex_);
    std::lock_guard write(libraryWriteMutex_);
    return SaveDocumentPackageCore(target, title, {});
}

// The folder must already exist, as it is not created here. The catalog is refreshed only after
// the save, so a failure of that last step is returned although the package is written and the
// document committed.
MotionResult MotionSession::SaveDocumentPackageToLibrary(std::wstring_view kind, std::wstring_view folder,
                                                         std::wstring_view title, bool replaceExisting,
                                                         std::wstring_view expectedDocumentId)
{
    std::lock_guard save(saveMutex_);
    std::lock_guard write(libraryWriteMutex_);
    std::filesystem::path directory;
    const MotionResult resolved = ResolveLibraryFolderPath(kind, folder, directory);
    if (resolved.Failed())
    {
        return resolved;
    }
    std::error_code error;
    if (!std::filesystem::is_directory(directory, error) || error)
    {
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.35455a8e1cd65b1d");
    }
    std::wstring chosen;
    {
        // Held only to read the title, and released before the core locks the same mutex again.
        std::lock_guard lock(sessionMutex_);
        chosen = ChooseTitle(title, document_.Title);
    }
    std::filesystem::path target;
    if (replaceExisting)
    {
        target = directory / (SanitizePackageStem(chosen) + std::wstring(Packages::kMotionTemplatePackageExtension));
    }
    else
    {
        // The search and the write both happen under libraryWriteMutex_, so another save through
        // these entries cannot take the free name in between.
        const std::optional<std::filesystem::path> free = NextAvailableLibraryPackagePath(directory, chosen);
        if (!free)
        {
            // Every numbered and clock-based name is taken: nothing is replaced.
            return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"native.59407c73a6070a67");
        }
        target = *free;
    }
    const MotionResult saved = SaveDocumentPackageCore(target, chosen, expectedDocumentId);
    if (saved.Failed())
    {
        return saved;
    }
    return RefreshTemplateCatalog();
}

// Expects the caller to hold saveMutex_ and libraryWriteMutex_. Each failure up to and including
// the write returns before document_ is changed.
MotionResult MotionSession::SaveDocumentPackageCore(const std::filesystem::path& target, std::wstring_view title,
                                                    std::wstring_view expectedDocumentId)
{
    PendingDocumentPackageSave pending;
    {
        std::lock_guard lock(sessionMutex_);
        if (!expectedDocumentId.empty() && expectedDocumentId != document_.DocumentId)
        {
            return MakeLocalizedMotionResult(
                MotionErrorCode::InvalidArgument,
                L"automation.motion.documentChanged.MotionSession.SaveDocumentPackageCore");
        }
        const std::optional<std::filesystem::path> library = MotionTemplateLibraryRoot();
        // Inside the library, the Widgets tree and widget documents go together: an ordinary
        // document aimed at Widgets is refused, and so is a widget aimed elsewhere in the library.
        // Targets outside the library are not checked.
        if (!target.empty() && library && IsPathInsideMotionTemplateLibrary(target))
        {
            const bool inWidgets = IsPathInsideDirectoryTree(target, *library / L"Widgets");
            if (inWidgets != document_.WidgetTemplate)
            {
                return MakeLocalizedMotionResult(
                    MotionErrorCode::InvalidArgument,
                    L"motion.widget.designerKindMismatch.MotionSession.SaveDocumentPackageCore");
            }
        }
        const MotionResult prepared = PrepareDocumentPackageSaveLocked(target, title, pending);
        if (prepared.Failed())
        {
            return prepared;
        }
    }
    const MotionResult resolved = ResolvePackageTemplateId(pending.PackagePath, pending.TemplateId);
    if (resolved.Failed())
    {
        return resolved;
    }
    // Only the copy takes the new id here. pending.DocumentId still holds the id the document had
    // at the start, which the commit compares.
    pending.Document.DocumentId = pending.TemplateId;
    pending.Document.SourceTemplateId = pending.TemplateId;
    std::vector<std::uint8_t> preview;
    const MotionResult rendered = RenderDocumentPreviewPng(pending.Document, preview);
    if (rendered.Failed())
    {
        return rendered;
    }
    const MotionResult written = Packages::WriteDocumentPackage(pending.PackagePath, pending.Document, pending.Title,
                                                                pending.TemplateId, preview);
    if (written.Failed())
    {
        return written;
    }
    std::lock_guard lock(sessionMutex_);
    return CommitDocumentPackageSaveLocked(pending);
}

MotionResult MotionSession::PrepareDocumentPackageSaveLocked(const std::filesystem::path& target,
                                                             std::wstring_view title,
                                                             PendingDocumentPackageSave& pending) const
{
    const std::filesystem::path path = target.empty() ? std::filesystem::path(document_.PackagePath) : target;
    if (path.empty())
    {
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.c96ed44403395fcb");
    }
    // none_of is true for an empty list, so a document without nodes is refused just like one that
    // has nodes but no layer.
    if (std::none_of(document_.Nodes.begin(), document_.Nodes.end(),
                     [](const auto& node) { return node.Kind == MotionTemplateDocumentNodeKind::Layer; }))
    {
        return MakeLocalizedMotionResult(MotionErrorCode::UnsupportedContent, L"motion.export.requiresLayer");
    }
    pending.Document = document_;
    pending.PackagePath = path;
    pending.Title = ChooseTitle(title, document_.Title);
    pending.DocumentId = document_.DocumentId;
    pending.Revision = document_.Revision;
    return OkMotionResult();
}

// Expects sessionMutex_ to be held and the package to be written already.
MotionResult MotionSession::CommitDocumentPackageSaveLocked(const PendingDocumentPackageSave& pending)
{
    // If revision 7 was noted and 8 is found now, something changed while the lock was free. The
    // written file stays, but HasUnsavedChanges is left alone, so the newer state is not marked as
    // saved.
    if (document_.DocumentId != pending.DocumentId || document_.Revision != pending.Revision)
    {
        document_.LastResult =
            MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"motion.export.documentChangedDuringSave");
        return document_.LastResult;
    }
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(pending.PackagePath, error);
    if (error)
    {
        // The package is already on disk, so a path that cannot be resolved is kept as given
        // instead of failing the save.
        canonical = pending.PackagePath;
    }
    document_.Title = pending.Title;
    document_.DocumentId = pending.TemplateId;
    document_.SourceTemplateId = pending.TemplateId;
    document_.PackagePath = canonical.wstring();
    document_.HasUnsavedChanges = false;
    ++document_.Revision;
    document_.LastResult = OkMotionResult();
    // Copied last, so that the committed state carries the new id, path, revision and result.
    committedDocument_ = document_;
    return document_.LastResult;
}

} // namespace Orvex::Native::Motion
