/*
 * Stores render settings in the open document and regenerates the library's built-in packages to
 * suit them. The synchronization first surveys the library, listing retired packages and the
 * folders that differ from what the definitions would produce. Only the differing folders get
 * previews, staged files and a rename into place, and outdated packages and folders are deleted
 * after that. The document is guarded by sessionMutex_ and the library by libraryWriteMutex_; the
 * first is released before the second is taken. The settings of the last completed run are
 * remembered, so a repeat with equal settings ends early.
 */
#include "foundation/platform/ProcessIdentity.h"
#include "foundation/text/Paths.h"
#include "runtime/motion/library/MotionTemplateLibraryPaths.h"
#include "runtime/motion/packages/BuiltInMotionTemplates.h"
#include "runtime/motion/packages/MotionTemplatePackageReader.h"
#include "runtime/motion/packages/MotionTemplatePackageWriter.h"
#include "runtime/motion/session/MotionBuiltInPreviewStore.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/motion/vocabulary/MotionAuthoringRenderSettings.h"
#include "runtime/motion/vocabulary/MotionEffectVocabulary.h"

#include <fstream>
#include <map>
#include <set>
#include <system_error>

// Keeping the built-in template folders of the library in step with the built-in
// definitions: a folder is rebuilt in a staging folder, verified and swapped in whole.
namespace Orvex::Native::Motion
{
namespace
{

using Templates::BuiltInMotionTemplateDefinition;

MotionResult Storage(std::wstring_view key)
{
    return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, key);
}

// Falls back to the path as given when it cannot be resolved, so the result is not guaranteed to
// be canonical.
std::filesystem::path Canonical(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path : canonical;
}

// Both the comparison and the staging build their file names here, which keeps the names looked
// for equal to the names written.
std::filesystem::path PackageFile(const std::filesystem::path& folder, const BuiltInMotionTemplateDefinition& d)
{
    return folder / (d.FileStem + std::wstring(Packages::kMotionTemplatePackageExtension));
}

// The process id separates processes that share a library, and the clock separates calls within
// one process.
std::wstring UniqueSuffix()
{
    return std::to_wstring(Platform::Foundation::CurrentProcessId()) + L"-" +
           std::to_wstring(Platform::Foundation::MonotonicNanosecondsNow());
}

// Compares one archive entry with the bytes it should hold. The recorded size is checked first, so
// an entry of the wrong length is rejected without being read.
bool EntryEquals(const Packages::MotionZipReader& archive, const std::string& name,
                 const std::vector<std::uint8_t>& expected)
{
    const std::optional<std::uint64_t> index = archive.Locate(name);
    if (!index || archive.RecordedSize(*index) != expected.size())
    {
        return false;
    }
    std::vector<std::uint8_t> bytes;
    return archive.Read(*index, bytes) == Packages::MotionZipReader::ReadOutcome::Ok && bytes == expected;
}

// The folder holds exactly the packages the definitions produce.
bool BuiltInFolderIsCurrent(const std::filesystem::path& folder,
                            const std::vector<const BuiltInMotionTemplateDefinition*>& definitions)
{
    // Filesystem errors count as "not current", so a folder that cannot be examined is rebuilt
    // instead of stopping the run.
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error) || error)
    {
        return false;
    }
    std::set<std::wstring> names;
    const Templates::MotionTemplatePackageReader reader;
    for (const BuiltInMotionTemplateDefinition* d : definitions)
    {
        const std::filesystem::path file = PackageFile(folder, *d);
        names.insert(file.filename().wstring());
        if (!std::filesystem::is_regular_file(file, error) || error)
        {
            return false;
        }
        const Templates::MotionTemplatePackageReadResult read = reader.ReadPackage(file, L"Built In", {false, true});
        // The preview only has to be present; its pixels are not compared with a fresh rendering.
        if (read.Result.Failed() || read.Package.TemplateId != d->TemplateId || read.Package.Name != d->Name ||
            read.Package.SchemaVersion != Packages::kMotionTemplatePackageSchemaVersion ||
            read.Package.PreviewPng.empty())
        {
            return false;
        }
        std::vector<Packages::PackageAssetRecord> assets;
        Packages::PackageAssetPathMap paths;
        // Has to run before the project text is built, because it fills the path map that the text
        // refers to.
        if (Packages::CollectDocumentImageAssets(d->Document, assets, paths).Failed())
        {
            return false;
        }
        // The project is regenerated from the definition and compared byte for byte, so a settings
        // change that alters the document makes the folder stale.
        const std::string project = Packages::BuildProjectJson(d->Document, d->Name, paths);
        Packages::MotionZipReader archive;
        if (!archive.Open(file) || !EntryEquals(archive, std::string(Packages::kProjectEntryName),
                                                std::vector<std::uint8_t>(project.begin(), project.end())))
        {
            return false;
        }
        for (const Packages::PackageAssetRecord& asset : assets)
        {
            if (!EntryEquals(archive, asset.EntryName, asset.Bytes))
            {
                return false;
            }
        }
    }
    // Looks for surplus packages directly in the folder. One with an unexpected name makes the
    // folder stale, while files that are not packages are ignored.
    std::size_t count = 0;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
    {
        // Kept apart from the iteration's error, so an entry whose type cannot be read is skipped
        // without ending the walk.
        std::error_code typeError;
        if (it->is_regular_file(typeError) && !typeError && IsMotionTemplatePackage(it->path()))
        {
            if (names.count(it->path().filename().wstring()) == 0)
            {
                return false;
            }
            ++count;
        }
    }
    return !error && count == definitions.size();
}

bool WriteStagedFile(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so the stream is tested afterwards to catch a write that fails
    // only at that point.
    out.close();
    return static_cast<bool>(out);
}

// Reads exactly the expected length and then demands the end of the file. For 100 expected bytes,
// a file of 99 fails the read and one of 101 fails the peek.
bool FileHolds(const std::filesystem::path& file, const std::vector<std::uint8_t>& expected)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes(expected.size());
    return in && in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())) &&
           in.peek() == std::ifstream::traits_type::eof() && bytes == expected;
}

// Removes the staging folder, never anything outside the library.
void CleanUpStaging(const std::filesystem::path& staging, const std::filesystem::path& root)
{
    if (IsPathInsideDirectoryTree(staging, root))
    {
        // The error is dropped, so a cleanup that fails does not replace the result the caller is
        // about to return.
        std::error_code error;
        std::filesystem::remove_all(staging, error);
    }
}

} // namespace

// With markChanged the settings count as an edit and leave the document unsaved; without it they
// only fill in a document that has none configured. Either way the library is synchronized
// afterwards, and a failure there is returned although the document already holds the settings.
MotionResult MotionSession::ApplyDocumentAuthoringRenderSettings(const MotionTemplateAuthoringRenderSettings& settings,
                                                                 bool markChanged)
{
    const MotionResult valid = ValidateAuthoringRenderSettings(settings);
    if (valid.Failed())
    {
        return valid;
    }
    // A copy made under the lock, so the slow library work can run after the lock is released
    // without reading the document.
    MotionTemplateAuthoringRenderSettings applied;
    {
        std::lock_guard lock(sessionMutex_);
        MotionTemplateAuthoringRenderSettings& current = document_.AuthoringRenderSettings;
        const bool keep =
            (!markChanged && current.Configured) || MotionTemplateAuthoringRenderSettingsEqual(current, settings);
        if (!keep)
        {
            current = settings;
            ++document_.Revision;
            if (markChanged)
            {
                document_.HasUnsavedChanges = true;
            }
            else
            {
                // The committed copy is brought along, so settings filled in this way do not stand
                // as a difference from it.
                committedDocument_ = document_;
            }
            // Built after the revision and the unsaved flag are updated, so the delta is made from
            // the final state.
            currentDelta_ = CreateDocumentDeltaEnvelope(document_);
            currentDelta_.DocumentChanged = true;
            if (markChanged)
            {
                CaptureCommittedDocument();
            }
            RefreshHistoryDiagnosticsLocked();
        }
        document_.LastResult = OkMotionResult();
        applied = current;
    }
    // Passes on what the document ended up with, which is the earlier configuration when the new
    // settings were not taken over.
    return SynchronizeBuiltInTemplateCatalog(applied);
}

// Holds libraryWriteMutex_ for the whole run, so calls on this session follow one another. A
// failure leaves the remembered settings as they were, and a later call goes through the work
// again.
MotionResult MotionSession::SynchronizeBuiltInTemplateCatalog(const MotionTemplateAuthoringRenderSettings& settings)
{
    const MotionResult valid = ValidateAuthoringRenderSettings(settings);
    if (valid.Failed())
    {
        return valid;
    }
    std::lock_guard write(libraryWriteMutex_);
    // Answers from memory alone, without looking at the folders on disk.
    if (lastBuiltInAuthoringSettings_ &&
        MotionTemplateAuthoringRenderSettingsEqual(*lastBuiltInAuthoringSettings_, settings))
    {
        return OkMotionResult();
    }
    const std::optional<std::filesystem::path> libraryRoot = MotionTemplateLibraryRoot();
    if (!libraryRoot)
    {
        return Storage(L"native.cf3f8fa65cbcd742");
    }
    const MotionResult structure = EnsureMotionTemplateLibraryStructure();
    if (structure.Failed())
    {
        return structure;
    }
    // Resolved once here, because the containment checks below measure paths against it.
    const std::filesystem::path root = Canonical(*libraryRoot);
    const std::vector<BuiltInMotionTemplateDefinition> definitions =
        Templates::BuildBuiltInMotionTemplateCatalog(settings);
    if (definitions.empty())
    {
        return MakeLocalizedMotionResult(MotionErrorCode::UnsupportedContent, L"native.0000d866e82da140");
    }

    // Only collected at this point; deletion waits until the replacement folders are in place.
    std::vector<std::filesystem::path> retired;
    {
        const Templates::MotionTemplatePackageReader reader;
        std::error_code error;
        std::filesystem::recursive_directory_iterator walk(
            root, std::filesystem::directory_options::skip_permission_denied, error);
        for (const std::filesystem::recursive_directory_iterator end; !error && walk != end; walk.increment(error))
        {
            std::error_code typeError;
            if (!walk->is_regular_file(typeError) || typeError || !IsMotionTemplatePackage(walk->path()) ||
                !IsPathInsideDirectoryTree(walk->path(), root))
            {
                continue;
            }
            const Templates::MotionTemplatePackageReadResult read = reader.ReadPackage(walk->path(), L"Built In");
            // A package that cannot be read is left alone, since its id cannot be known.
            if (!read.Result.Failed() && Templates::IsRetiredBuiltInMotionTemplateId(read.Package.TemplateId))
            {
                retired.push_back(walk->path());
            }
        }
        // An incomplete walk ends the run before any folder has been replaced.
        if (error)
        {
            return Storage(L"native.caad338a14bf1adf");
        }
    }

    // Holds pointers into definitions, which must therefore stay alive and unchanged until the
    // end.
    std::map<std::wstring, std::vector<const BuiltInMotionTemplateDefinition*>> groups;
    for (const BuiltInMotionTemplateDefinition& d : definitions)
    {
        // One incomplete definition refuses the whole catalog before staging begins.
        if (!LibraryDirectoryNameForKind(d.LibraryKind) || IsBlank(d.FileStem) || IsBlank(d.TemplateId) ||
            IsBlank(d.Name))
        {
            return MakeLocalizedMotionResult(MotionErrorCode::UnsupportedContent, L"native.a92eb8fe1fe72915");
        }
        // The key doubles as the folder's path relative to the root, with the subfolder added only
        // when there is one.
        const std::wstring key = d.Folder.empty() ? d.LibraryKind : d.LibraryKind + L"/" + d.Folder;
        groups[key].push_back(&d);
    }

    // Placed under the library root so that the later renames normally stay on one volume, where a
    // directory can be moved without copying.
    const std::filesystem::path staging = root / (L".orvex-built-in-staging-" + UniqueSuffix());
    if (!IsPathInsideDirectoryTree(staging, root))
    {
        return Storage(L"native.d574f847431322a0");
    }
    // Failures from here on go through this, so that a partly filled staging folder is not left
    // behind.
    const auto fail = [&](MotionResult failure)
    {
        CleanUpStaging(staging, root);
        return failure;
    };
    // The previews of every folder to rebuild are gathered in one pass, so that
    // processes sharing the preview store divide the drawing between them.
    std::vector<std::wstring> stale;
    std::vector<const BuiltInMotionTemplateDefinition*> drawn;
    for (const auto& [key, members] : groups)
    {
        const std::filesystem::path builtIn = root / key / kBuiltInTemplateFolderName;
        if (!IsPathInsideDirectoryTree(builtIn, root))
        {
            return fail(Storage(L"native.MotionSession.6300496f4d76"));
        }
        if (!BuiltInFolderIsCurrent(builtIn, members))
        {
            stale.push_back(key);
            drawn.insert(drawn.end(), members.begin(), members.end());
        }
    }
    std::vector<std::vector<std::uint8_t>> previews;
    const MotionBuiltInPreviewStore store(config_.BuiltInPreviews, kPackagePreviewWidth, kPackagePreviewHeight);
    // Receives only the definitions of stale folders; when all folders are current, the list is
    // empty.
    if (const MotionResult obtained = store.Obtain(
            drawn, [this](const MotionTemplateDocumentSnapshot& document, std::vector<std::uint8_t>& png)
            { return RenderDocumentPreviewPng(document, png); },
            previews);
        obtained.Failed())
    {
        return fail(obtained);
    }
    // Pairs previews with definitions by position, so Obtain must return them in the order of
    // drawn. The map points into previews, which must not be resized afterwards.
    std::map<const BuiltInMotionTemplateDefinition*, const std::vector<std::uint8_t>*> previewOf;
    for (std::size_t i = 0; i < drawn.size(); ++i)
    {
        previewOf[drawn[i]] = &previews[i];
    }

    bool changed = false;
    for (const std::wstring& key : stale)
    {
        const std::vector<const BuiltInMotionTemplateDefinition*>& members = groups[key];
        const std::filesystem::path groupFolder = root / key;
        const std::filesystem::path builtIn = groupFolder / kBuiltInTemplateFolderName;
        const std::filesystem::path staged = staging / key;
        if (const MotionResult made = EnsureDirectoryExists(staged); made.Failed())
        {
            return fail(made);
        }
        for (const BuiltInMotionTemplateDefinition* d : members)
        {
            std::vector<std::uint8_t> archive;
            if (const MotionResult built =
                    Packages::BuildDocumentPackage(d->Document, d->Name, d->TemplateId, *previewOf[d], archive);
                built.Failed())
            {
                return fail(built);
            }
            // The staging folder is private and swapped in whole, so its files need no
            // temporary names or flushes of their own; each is read back instead.
            const std::filesystem::path file = PackageFile(staged, *d);
            if (!WriteStagedFile(file, archive))
            {
                return fail(Storage(L"native.410001c8045d69e3"));
            }
            if (!FileHolds(file, archive))
            {
                return fail(MakeLocalizedMotionResult(MotionErrorCode::CorruptData, L"native.3c7ab91ab6d28856"));
            }
        }
        // A rename does not create missing parents, so the destination's parent has to exist
        // first.
        if (const MotionResult made = EnsureDirectoryExists(groupFolder); made.Failed())
        {
            return fail(made);
        }
        const std::filesystem::path backup = groupFolder / (L".orvex-built-in-backup-" + UniqueSuffix());
        if (!IsPathInsideDirectoryTree(backup, root))
        {
            return fail(Storage(L"native.MotionSession.3fedc67f481b"));
        }
        std::error_code error;
        bool backedUp = false;
        // A missing folder is normal on a first run; there is then nothing to set aside, and the
        // rename below sets the error code anew.
        if (std::filesystem::is_directory(builtIn, error) && !error)
        {
            // The old folder is moved away first because a rename cannot replace a directory that
            // has content, and it stays available if the swap fails.
            std::filesystem::rename(builtIn, backup, error);
            if (error)
            {
                return fail(Storage(L"native.5755d36cdbf341c3"));
            }
            backedUp = true;
        }
        std::filesystem::rename(staged, builtIn, error);
        if (error)
        {
            // Tries to put the previous folder back. Groups swapped earlier in the loop keep their
            // new content.
            if (backedUp)
            {
                std::error_code ignored;
                std::filesystem::rename(backup, builtIn, ignored);
            }
            return fail(Storage(L"native.MotionSession.d0499313e556"));
        }
        changed = true;
        if (backedUp)
        {
            // The new folder is already in place, so a backup that cannot be deleted does not fail
            // the run.
            std::error_code ignored;
            std::filesystem::remove_all(backup, ignored);
        }
    }
    for (const std::filesystem::path& path : retired)
    {
        std::error_code error;
        // Gives false without an error when the file is already gone, for example because its
        // folder was swapped out above; that alone does not count as a change.
        const bool removed = std::filesystem::remove(path, error);
        if (error)
        {
            return fail(Storage(L"native.b20a45782beb9e3c"));
        }
        changed = changed || removed;
    }
    for (const auto& [key, members] : groups)
    {
        // Clears folders left under earlier names, in every group and not just the rebuilt ones.
        for (const wchar_t* earlier : {L".orvex-built-in-v1", L".orvex-built-in-v2"})
        {
            const std::filesystem::path folder = root / key / earlier;
            if (!IsPathInsideDirectoryTree(folder, root))
            {
                return fail(Storage(L"native.MotionSession.be7d526ec37f"));
            }
            std::error_code error;
            const bool exists = std::filesystem::exists(folder, error);
            if (error)
            {
                return fail(Storage(L"native.e8fcd3fe05ae2172"));
            }
            if (!exists)
            {
                continue;
            }
            // Something other than a directory under this name is reported and not deleted.
            if (!std::filesystem::is_directory(folder, error) || error)
            {
                return fail(Storage(L"native.ba4e183661608364"));
            }
            std::filesystem::remove_all(folder, error);
            if (error)
            {
                return fail(Storage(L"native.MotionSession.3018c1abf931"));
            }
            changed = true;
        }
    }
    // The swapped folders have moved out by now; this removes the staging folder and any parents
    // left inside it.
    CleanUpStaging(staging, root);
    if (!changed)
    {
        lastBuiltInAuthoringSettings_ = settings;
        return OkMotionResult();
    }
    const MotionResult refreshed = RefreshTemplateCatalog();
    // Remembered only once the refresh has succeeded, so until then the early return does not
    // apply to these settings.
    if (!refreshed.Failed())
    {
        lastBuiltInAuthoringSettings_ = settings;
    }
    return refreshed;
}

} // namespace Orvex::Native::Motion
