/*
 * Carries out the library package commands: import, export and, for any other kind, making a copy
 * inside the library. The source package is read into a local document, a target is chosen and the
 * package is written there. An export ends at that point; the other two read the new file back and
 * enter it into catalog_. libraryWriteMutex_ is held throughout, while sessionMutex_ is taken only
 * to find the source and later to update the catalog, so file work runs without it.
 */
#include "runtime/motion/library/MotionTemplateLibrary.h"
#include "runtime/motion/packages/MotionTemplatePackageReader.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/session/MotionSession.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace Orvex::Native::Motion
{
namespace
{

// These two kinds are tested by name; whatever else reaches the command is handled as a copy
// within the library.
constexpr MotionTemplateDocumentCommandKind kImportLibraryPackage = 76;
constexpr MotionTemplateDocumentCommandKind kExportLibraryPackage = 77;

MotionResult Failure(MotionErrorCode code, std::wstring_view key)
{
    return MakeLocalizedMotionResult(code, key);
}

} // namespace

// The open document is not touched: everything is done on a document read from the source package.
MotionResult MotionSession::ExecuteLibraryPackageCommand(const MotionTemplateDocumentCommand& command)
{
    std::lock_guard write(libraryWriteMutex_);
    const MotionTemplateDocumentCommandKind kind = command.Kind;
    const std::optional<std::filesystem::path> argument = MotionCommandPath(command.Argument);
    std::filesystem::path source = argument.value_or(std::filesystem::path());
    std::optional<MotionTemplatePackageRecord> record;
    {
        // FindTemplate locks this mutex again on the same thread, which works because it is
        // recursive.
        std::lock_guard lock(sessionMutex_);
        // Recorded before the first check, so refused commands are recorded as well.
        RecordDocumentCommandDispatchLocked(kind);
        if (!argument)
            return Failure(MotionErrorCode::InvalidArgument, kMotionGenericFailureKey);
        // An import reads the path it was given. The other kinds must name a catalog record, and
        // from then on the path in that record replaces the argument.
        if (kind != kImportLibraryPackage)
        {
            record = FindTemplate(command.TargetId, source);
            if (!record || !IsPathInsideMotionTemplateLibrary(record->PackagePath))
                return Failure(MotionErrorCode::InvalidArgument, L"native.79dbfd6b93ee5e81");
            source = record->PackagePath;
        }
    }

    MotionTemplateDocumentSnapshot document;
    MotionTemplateDocumentPackageOrdinals ordinals;
    if (ReadDocumentPackageSnapshotInternal(source, 1, document, &ordinals).Failed())
        return Failure(MotionErrorCode::CorruptData, L"native.e3ca1974e0869751");
    Templates::MotionTemplatePackageReadOptions sourceOptions;
    sourceOptions.ReadProjectJson = true;
    sourceOptions.ReadPreviewBytes = true;
    // A second read, for the template id and the preview bytes, which the document snapshot isn't
    // used for here. The category passed is not used afterwards.
    const Templates::MotionTemplatePackageReadResult sourcePackage =
        Templates::MotionTemplatePackageReader{}.ReadPackage(source, L"Library", sourceOptions);
    if (sourcePackage.Result.Failed())
        return sourcePackage.Result;
    // Not const, because for an import or a copy the id may be replaced before writing; an export
    // keeps the source's id and title.
    std::wstring templateId = sourcePackage.Package.TemplateId;
    std::wstring name = document.Title;
    // The source's preview is reused, not rendered again.
    const std::vector<std::uint8_t>& preview = sourcePackage.Package.PreviewPng;

    std::filesystem::path target;
    std::wstring category;
    if (kind == kExportLibraryPackage)
    {
        const std::optional<std::filesystem::path> destination = MotionCommandPath(command.Value);
        // Both paths are resolved before they are compared, so another spelling of the source path
        // is still recognized and the export can't overwrite the file it came from.
        if (!destination || destination->empty() || !IsMotionTemplatePackage(*destination) ||
            IsPathInsideMotionTemplateLibrary(*destination) ||
            WeaklyCanonicalNoThrow(*destination) == WeaklyCanonicalNoThrow(source))
        {
            return Failure(MotionErrorCode::InvalidArgument, L"native.e96470f1604731fd");
        }
        target = *destination;
    }
    else
    {
        std::wstring libraryKind;
        std::wstring folder;
        // For an import, Value carries the kind and TargetId the folder; TargetId is a template id
        // only for the other commands.
        if (kind == kImportLibraryPackage)
        {
            libraryKind = command.Value;
            folder = command.TargetId;
        }
        else
        {
            // Splits at the first slash: "Widgets/Clock" gives kind "Widgets" and folder "Clock".
            // Without a slash the whole text is the kind and the folder stays empty. The record is
            // set here, since only an import skips the lookup.
            const std::size_t slash = record->Category.find(L'/');
            libraryKind = record->Category.substr(0, slash);
            if (slash != std::wstring::npos)
                folder = record->Category.substr(slash + 1);
            name += L" Copy";
        }
        const std::optional<std::wstring> directoryName = LibraryDirectoryNameForKind(libraryKind);
        // Each comparison works both ways: a subtitle template may go only into Subtitle, and
        // Subtitle accepts nothing else. The same holds for widget templates and Widgets.
        if (!directoryName || (*directoryName == L"Subtitle") != MotionDocumentIsSubtitleTemplate(document) ||
            (*directoryName == L"Widgets") != document.WidgetTemplate)
        {
            return Failure(MotionErrorCode::InvalidArgument,
                           L"native.684f4c318e8d9046.MotionSession.ExecuteLibraryPackageCommand");
        }
        category = folder.empty() ? *directoryName : *directoryName + L"/" + folder;
        std::filesystem::path folderPath;
        const MotionResult resolved = ResolveLibraryFolderPath(libraryKind, folder, folderPath);
        if (resolved.Failed())
            return resolved;
        std::error_code error;
        const bool isDirectory = std::filesystem::is_directory(folderPath, error);
        // The folder has to exist already; it is not created here.
        if (!isDirectory || error || (!folder.empty() && !IsPathInsideMotionTemplateLibrary(folderPath)))
        {
            return Failure(MotionErrorCode::StorageFailure,
                           L"native.5c78dc0ae73a6974.MotionSession.ExecuteLibraryPackageCommand");
        }
        const std::optional<std::filesystem::path> free = NextAvailableLibraryPackagePath(folderPath, name);
        if (!free)
        {
            // Every numbered and clock-based name is taken: nothing is replaced.
            return Failure(MotionErrorCode::StorageFailure, L"native.59407c73a6070a67");
        }
        target = *free;
        // Must come before the write, because the id goes into the document as well as into the
        // package. A document that is not a subtitle template also takes it as its source
        // template.
        const MotionResult identified = ResolvePackageTemplateId(target, templateId);
        if (identified.Failed())
            return identified;
        document.DocumentId = templateId;
        if (!MotionDocumentIsSubtitleTemplate(document))
            document.SourceTemplateId = templateId;
        document.Title = name;
    }

    if (Packages::WriteDocumentPackage(target, document, name, templateId, preview).Failed())
        return Failure(MotionErrorCode::StorageFailure, L"native.59407c73a6070a67");
    // An export target lies outside the library, so the catalog has nothing to record.
    if (kind == kExportLibraryPackage)
        return OkMotionResult();

    Templates::MotionTemplatePackageReadOptions targetOptions;
    targetOptions.ReadProjectJson = true;
    // The catalog entry is taken from the file as written, which also proves that the new package
    // can be read before it is listed.
    const Templates::MotionTemplatePackageReadResult written =
        Templates::MotionTemplatePackageReader{}.ReadPackage(target, category, targetOptions);
    if (written.Result.Failed())
        return Failure(MotionErrorCode::StorageFailure, L"native.2f241f6177a8ca3f");

    std::lock_guard lock(sessionMutex_);
    // FindTemplate returns a copy, so the loop below looks up the entry again by id and path to
    // overwrite it in place.
    const std::optional<MotionTemplatePackageRecord> existing =
        FindTemplate(written.Package.TemplateId, written.Package.PackagePath);
    bool replaced = false;
    if (existing)
    {
        for (MotionTemplatePackageRecord& package : catalog_.Packages)
        {
            if (package.TemplateId == existing->TemplateId && package.PackagePath == existing->PackagePath)
            {
                package = written.Package;
                replaced = true;
                break;
            }
        }
    }
    // A new entry goes to the end; the order by category and name returns with the next refresh.
    if (!replaced)
        catalog_.Packages.push_back(written.Package);
    catalog_.Status = OkMotionResult();
    return catalog_.Status;
}

} // namespace Orvex::Native::Motion
