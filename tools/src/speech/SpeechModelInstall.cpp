// Speech models onto disk and off it: installs from the catalog (download, digest,
// extraction, staging, swap), imports from a copy the user has, and removal. One model
// operation runs at a time; the listing shows its state while it runs.

#include "tools/src/speech/SpeechModelLocations.h"
#include "tools/src/speech/SpeechModelTransfer.h"
#include "tools/src/speech/SpeechTranscriptionTool.h"

namespace Orvex::Native::Tools::Speech
{

namespace fs = std::filesystem;

namespace
{

// Uses symlink_status, which describes the link itself and not what it points to. A failed query
// counts as "not a link", so a missing or unreadable path gives false and the callers have to
// handle that case themselves.
bool IsSymlinkPath(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    return !error && status.type() == fs::file_type::symlink;
}

} // namespace

// The two locks are taken one after the other, never together, and neither is held on return. The
// answer therefore describes the moment of each check and reserves nothing; the reservation is
// made separately by RegisterModelOperation. The three keys let install, import and removal each
// word the same refusals their own way.
ToolStatus SpeechTranscriptionTool::CheckModelWorkMayRun(std::wstring_view transcriptionKey,
                                                         std::wstring_view captionsKey,
                                                         std::wstring_view storageKey) const
{
    {
        std::lock_guard lock(transcriptionMutex_);
        const auto state = static_cast<std::uint32_t>(activeTranscription_.state);
        // Works on the numeric values of the state: 1, 2 and 3 block model work, while 0 and
        // anything from 4 up let it through. Reordering the enum or inserting a value changes
        // which transcriptions block, so this range has to be updated with it.
        if (state >= 1 && state <= 3)
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Conflict, transcriptionKey);
        }
    }
    {
        std::lock_guard lock(liveCaptionMutex_);
        // A standard thread stays joinable until it is joined or detached, so a caption worker
        // that has finished but has not been joined still blocks.
        if (liveCaptionWorker_.joinable())
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Conflict, captionsKey);
        }
    }
    // Every model path is built by appending to dataRoot_. With an empty root, "Models" would
    // become a path relative to the working directory.
    if (dataRoot_.empty())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, storageKey);
    }
    // A default-constructed status stands for success here; the callers go on only when
    // ToolStatusSucceeded accepts it.
    return {};
}

// Claims the single operation slot. A non-empty modelOperationModelId_ is what marks the slot as
// taken, and both refusals return before any field is written, so a rejected request leaves the
// running operation's state as it was. After success the caller must reach FinishModelOperation,
// or later installs and imports stay blocked.
ToolStatus SpeechTranscriptionTool::RegisterModelOperation(const SpeechCatalogModel& model, SpeechModelState state,
                                                           std::wstring_view message, std::wstring_view messageKey,
                                                           std::optional<std::uint64_t> expectedGeneration,
                                                           std::wstring_view canceledKey, std::wstring_view busyKey)
{
    std::lock_guard lock(modelOperationMutex_);
    // Tells a request canceled before it started from a live one. If the caller noted generation 4
    // and the counter now reads 5, the request ends as Canceled, even when the slot is also busy.
    // Without a generation this test is skipped.
    if (expectedGeneration && *expectedGeneration != modelOperationCancelGeneration_.load())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Canceled, canceledKey);
    }
    if (!modelOperationModelId_.empty())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Conflict, busyKey, modelOperationModelId_);
    }
    // The flag is shared with whichever operation is running, so it is cleared only once the slot
    // is known to be free. Clearing it before the busy check would wipe out a cancel meant for the
    // other operation.
    modelOperationCancelRequested_.store(false);
    modelOperationModelId_ = model.id;
    modelOperationState_ = state;
    modelOperationProgress_ = 0;
    modelOperationMessage_ = std::wstring(message);
    modelOperationMessageKey_ = std::wstring(messageKey);
    return {};
}

// Replaces state, percent and both message fields under one lock, so a reader holding that lock
// never sees a mix of two reports. It takes modelOperationMutex_ itself and leaves the model id
// alone, relying on the slot having been claimed already. A percent of 130 is stored as 100.
void SpeechTranscriptionTool::ReportModelOperation(SpeechModelState state, std::uint32_t percent,
                                                   std::wstring_view message, std::wstring_view messageKey)
{
    std::lock_guard lock(modelOperationMutex_);
    modelOperationState_ = state;
    modelOperationProgress_ = std::min<std::uint32_t>(percent, 100);
    modelOperationMessage_ = std::wstring(message);
    modelOperationMessageKey_ = std::wstring(messageKey);
}

// Frees the slot first and builds the snapshot afterwards, outside this lock, so the entry handed
// back is read after this operation has left the slot. The given status is returned unchanged, and
// model is filled in after failures too.
ToolStatus SpeechTranscriptionTool::FinishModelOperation(const SpeechCatalogModel& record, std::wstring_view modelId,
                                                         ToolStatus status, SpeechModelSnapshot& model)
{
    {
        std::lock_guard lock(modelOperationMutex_);
        // Only the owner of the slot may clear it. The progress value stays behind, because the
        // next registration sets it back to 0.
        if (modelOperationModelId_ == record.id)
        {
            modelOperationModelId_.clear();
            modelOperationMessage_.clear();
            modelOperationMessageKey_.clear();
            modelOperationState_ = SpeechModelState::NotInstalled;
        }
    }
    // Starting from a blank snapshot means that an id absent from the listing yields an empty
    // result and not the caller's old contents.
    model = SpeechModelSnapshot{};
    for (SpeechModelSnapshot& entry : SnapshotModels())
    {
        if (entry.id == modelId)
        {
            model = std::move(entry);
            break;
        }
    }
    return status;
}

// Runs in two phases. Up to the registration, failures return directly and hold nothing. From then
// on every outcome, exceptions included, becomes a status and goes through FinishModelOperation,
// which frees the slot and fills model. New early exits must respect that border.
ToolStatus SpeechTranscriptionTool::InstallModel(std::wstring modelId, SpeechModelSnapshot& model,
                                                 std::optional<std::uint64_t> expectedGeneration)
{
    const SpeechCatalogModels& catalog = catalog_();
    // An empty id means the default Smart model. If there is no default, the id stays empty and is
    // left for the catalog lookup to settle.
    if (modelId.empty())
    {
        if (const SpeechCatalogModel* fallback = DefaultCatalogModel(SpeechEngine::Smart))
        {
            modelId = fallback->id;
        }
    }
    // This pointer is used until the final FinishModelOperation call, so the record has to stay
    // valid for the whole download and installation.
    const SpeechCatalogModel* record = FindCatalogModel(catalog, modelId);
    if (record == nullptr)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.7dba45a162e5fa8f", modelId);
    }
    // A built-in model is never downloaded. The call only looks it up in the listing, without
    // claiming the slot, and so can answer while another model is being installed.
    if (IsBuiltInModel(*record))
    {
        model = SpeechModelSnapshot{};
        for (SpeechModelSnapshot& entry : SnapshotModels())
        {
            if (entry.id == modelId)
            {
                model = std::move(entry);
                break;
            }
        }
        // Success depends on the listing reporting the model as Installed. Being absent from the
        // listing and being listed in another state both end as NotFound, with the expected path
        // attached.
        if (model.state == SpeechModelState::Installed)
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Ok, L"native.a00df517328a8324",
                                           builtInSmartModelPath_.wstring());
        }
        return MakeToolStatus(ToolStatusCode::NotFound, L"Bundled speech model is missing from the application payload.",
                              builtInSmartModelPath_.wstring());
    }
    // Checked before registration, so a catalog entry without a download address never occupies
    // the slot.
    if (record->downloadUrl.empty())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.69eb22e09a3603d4", modelId);
    }
    ToolStatus ready =
        CheckModelWorkMayRun(L"native.be605be20b349ce2", L"native.2f49d284111b269b", L"native.6dc02a0f0463aad6");
    if (!ToolStatusSucceeded(ready))
    {
        return ready;
    }
    ToolStatus registered = RegisterModelOperation(*record, SpeechModelState::Downloading,
                                                   L"Queued speech model download.", L"native.0fbaa0e44944f45b",
                                                   expectedGeneration, L"native.ceb65e673dccfd1f.SpeechTranscriptionTool.context1",
                                                   L"native.2c6703eaa25f39a1");
    if (!ToolStatusSucceeded(registered))
    {
        return registered;
    }
    ToolStatus status;
    // Path building and string allocation can throw. Without the catch below, an exception would
    // skip FinishModelOperation and leave the slot taken.
    try
    {
        const fs::path modelsRoot = dataRoot_ / "Models";
        const fs::path target = CatalogModelDirectory(dataRoot_, *record);
        // The steps sit in a lambda that is called at once, so each can return early. Its scope
        // guards have then already deleted the temporary files by the time FinishModelOperation
        // frees the slot, and the next operation does not meet a cleanup still in progress.
        status = [&]() -> ToolStatus {
            // The target comes from catalog data, so it is checked to lie under Models before
            // anything is created, replaced or deleted on disk.
            if (!IsPathInsideRoot(target, modelsRoot))
            {
                return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument,
                                               L"native.SpeechTranscriptionTool.c85c7e4509a6");
            }
            std::error_code error;
            fs::create_directories(modelsRoot, error);
            if (error)
            {
                return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.0f80cfa52689dcae", modelsRoot.wstring());
            }
            // The extension is added after ".download", so a segment "base" with extension ".bin"
            // becomes "base.download.bin". The name is fixed per model id, which works because
            // only one operation can hold the slot.
            const fs::path download = dataRoot_ / "Downloads" /
                                      (SafePathSegment(modelId) + L".download" + FileExtensionFor(*record));
            // Clears what an earlier run may have left under the same name. The error is not
            // examined, and a file that does not exist is no error for remove.
            fs::remove(download, error);
            // Deletes the download on success and failure alike, so it is never kept for a later
            // attempt. The guard lives until the lambda ends, since both the extraction and the
            // Smart copy still read the file.
            const ScopeExit removeDownload([&download] {
                std::error_code ignored;
                fs::remove(download, ignored);
            });
            const ToolStatus downloaded = DownloadModelFile(
                record->downloadUrl, download, modelOperationCancelRequested_,
                [this](std::uint32_t percent, std::wstring_view message) {
                    ReportModelOperation(SpeechModelState::Downloading, percent, message, L"native.565bade8e9df6e51");
                });
            if (!ToolStatusSucceeded(downloaded))
            {
                return downloaded;
            }
            // A record without a digest skips the comparison. Where there is one, it is checked
            // before extraction or copying, so a mismatching file never gets as far as a staging
            // folder.
            if (!record->checksumSha256.empty())
            {
                ReportModelOperation(SpeechModelState::Installing, 99, L"Checking downloaded speech model.",
                                     L"native.022e9c11edb02b2f");
                const ToolStatus verified = VerifyFileHash(download, record->checksumSha256);
                if (!ToolStatusSucceeded(verified))
                {
                    return verified;
                }
            }
            if (record->engine == SpeechEngine::Fast)
            {
                // The percent does not only rise. With a digest, a Fast install shows 99 while
                // checking, drops to 50 here, follows the extraction's own figures and then shows
                // 96.
                ReportModelOperation(SpeechModelState::Installing, 50, L"Extracting Fast speech model.",
                                     L"native.ca0938a476089034");
                // The += appends text to the last path component without a separator, so
                // ".extract" names a sibling of the target and not a folder inside it.
                fs::path extractBase = target;
                extractBase += ".extract";
                const fs::path extraction = AtomicImportWritePath(extractBase);
                const fs::path staging = AtomicImportWritePath(target);
                // One guard covers both folders on every failure below. It may run before either
                // exists, because remove_all treats a missing path as nothing to do.
                ScopeExit removeFolders([&] {
                    std::error_code ignored;
                    fs::remove_all(extraction, ignored);
                    fs::remove_all(staging, ignored);
                });
                const ToolStatus extracted = ExtractZipArchiveSafe(
                    download, extraction, modelOperationCancelRequested_,
                    [this](std::uint32_t percent, std::wstring_view message) {
                        ReportModelOperation(SpeechModelState::Installing, percent, message,
                                             L"native.51a3a8f15258d49f");
                    });
                if (!ToolStatusSucceeded(extracted))
                {
                    return extracted;
                }
                // The model may lie below the top of the archive. Only the folder found here is
                // copied on, so anything extracted outside it is not installed.
                const std::optional<fs::path> root = FindFastModelRoot(extraction);
                if (!root)
                {
                    return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.1b4f11d332203303",
                                                   download.wstring());
                }
                ReportModelOperation(SpeechModelState::Installing, 96, L"Installing Fast speech model.",
                                     L"native.4b076ab2a4fbf2d8");
                // Copies into staging and not into the target, so a cancel or a failed copy leaves
                // an already installed model untouched. The target changes only in the commit that
                // follows.
                const ToolStatus copied = CopyDirectoryTree(*root, staging, modelOperationCancelRequested_);
                if (!ToolStatusSucceeded(copied))
                {
                    return copied;
                }
                const ToolStatus committed = CommitDirectoryReplace(staging, target, modelsRoot);
                if (!ToolStatusSucceeded(committed))
                {
                    return committed;
                }
                // Staging has been handed over by the commit, so the guard must no longer act on
                // it. Disarming also gives up the extraction folder, which is why that is deleted
                // by hand next. A failure there is ignored, since the model is already in place.
                removeFolders.Disarm();
                fs::remove_all(extraction, error);
                return MakeLocalizedToolStatus(ToolStatusCode::Ok, L"native.050e4757d10399b3");
            }
            ReportModelOperation(SpeechModelState::Installing, 96, L"Installing Smart speech model.",
                                 L"native.1aa7b1380ceed770");
            const fs::path staging = AtomicImportWritePath(target);
            ScopeExit removeStaging([&staging] {
                std::error_code ignored;
                fs::remove_all(staging, ignored);
            });
            // copy_file does not create missing parent folders, so the staging folder has to exist
            // before the copy.
            fs::create_directories(staging, error);
            if (error)
            {
                return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.9ad6757d9d3eb1a8", staging.wstring());
            }
            // Gives the file its catalog name, so the temporary ".download" name does not end up
            // in the installed folder.
            fs::copy_file(download, staging / fs::path(CatalogDownloadFileName(*record)),
                          fs::copy_options::overwrite_existing, error);
            if (error)
            {
                return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.182158f47cfcbdcc");
            }
            const ToolStatus committed = CommitDirectoryReplace(staging, target, modelsRoot);
            if (!ToolStatusSucceeded(committed))
            {
                return committed;
            }
            // Reached only after a successful commit. On the failure return above, the guard is
            // still armed and clears the staging folder.
            removeStaging.Disarm();
            return MakeLocalizedToolStatus(ToolStatusCode::Ok, L"native.40579846fc52943a");
        }();
    }
    catch (...)
    {
        // The exception's details are dropped, and the caller receives Failed with an empty
        // message.
        status = MakeToolStatus(ToolStatusCode::Failed, {});
    }
    return FinishModelOperation(*record, modelId, std::move(status), model);
}

// Follows the same two phases as InstallModel, with a local copy in place of the download. The
// guards cover only the extraction and staging folders, so the user's source stays where it is.
ToolStatus SpeechTranscriptionTool::ImportModelFromPath(std::wstring modelId, const fs::path& sourcePath,
                                                        SpeechModelSnapshot& model,
                                                        std::optional<std::uint64_t> expectedGeneration)
{
    const SpeechCatalogModels& catalog = catalog_();
    if (modelId.empty())
    {
        if (const SpeechCatalogModel* fallback = DefaultCatalogModel(SpeechEngine::Smart))
        {
            modelId = fallback->id;
        }
    }
    const SpeechCatalogModel* record = FindCatalogModel(catalog, modelId);
    if (record == nullptr)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.SpeechTranscriptionTool.9d6e3a819fe3",
                                       modelId);
    }
    if (IsBuiltInModel(*record))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.f1a9b4e7ee8be9e4", modelId);
    }
    if (sourcePath.empty())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.deaec78737af49ef");
    }
    // Looks at the given path itself, before the slot is claimed and before any content is read
    // through it.
    if (IsSymlinkPath(sourcePath))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.093db8482fecca8f",
                                       sourcePath.wstring());
    }
    ToolStatus ready = CheckModelWorkMayRun(L"native.585f0d6f06bcfe80", L"native.415b3add08236eaf",
                                            L"native.SpeechTranscriptionTool.d7341b3fc9fa");
    if (!ToolStatusSucceeded(ready))
    {
        return ready;
    }
    ToolStatus registered = RegisterModelOperation(
        *record, SpeechModelState::Installing, L"Preparing speech model import.", L"native.c06d4f7fa3183c69",
        expectedGeneration, L"native.ceb65e673dccfd1f.SpeechTranscriptionTool.context2",
        L"native.SpeechTranscriptionTool.e35152ef08ee");
    if (!ToolStatusSucceeded(registered))
    {
        return registered;
    }
    ToolStatus status;
    try
    {
        const fs::path modelsRoot = dataRoot_ / "Models";
        const fs::path target = CatalogModelDirectory(dataRoot_, *record);
        status = [&]() -> ToolStatus {
            if (!IsPathInsideRoot(target, modelsRoot))
            {
                return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument,
                                               L"native.SpeechTranscriptionTool.53992b7033bd");
            }
            std::error_code error;
            fs::create_directories(modelsRoot, error);
            if (error)
            {
                return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.31f226250dc9",
                                               modelsRoot.wstring());
            }
            // Shared by the Fast and Smart branches. Each fills this folder in its own way, and
            // the single commit at the end moves it into place.
            const fs::path staging = AtomicImportWritePath(target);
            ScopeExit removeStaging([&staging] {
                std::error_code ignored;
                fs::remove_all(staging, ignored);
            });
            if (record->engine == SpeechEngine::Fast)
            {
                // The percent depends on the route: a Fast folder shows 25, 75 and 98; a Fast
                // archive shows 25, the extraction's figures, 96 and 98; a Smart file shows 25 and
                // 98.
                ReportModelOperation(SpeechModelState::Installing, 25, L"Validating imported Fast speech model.",
                                     L"native.13df7d62eaefec21");
                ToolStatus copied;
                // Both conditions are needed. Upper-casing makes "model.Zip" count as an archive,
                // while a folder that happens to be named "model.zip" is not a regular file and
                // takes the folder route. A failed file query also leads there.
                if (fs::is_regular_file(sourcePath, error) && ToUpper(sourcePath.extension().wstring()) == L".ZIP")
                {
                    fs::path extractBase = target;
                    extractBase += ".extract";
                    const fs::path extraction = AtomicImportWritePath(extractBase);
                    // This guard belongs to the archive branch, so the extracted files are gone
                    // before the commit. That is early enough, because the copy into staging has
                    // finished by then.
                    const ScopeExit removeExtraction([&extraction] {
                        std::error_code ignored;
                        fs::remove_all(extraction, ignored);
                    });
                    const ToolStatus extracted = ExtractZipArchiveSafe(
                        sourcePath, extraction, modelOperationCancelRequested_,
                        [this](std::uint32_t percent, std::wstring_view message) {
                            ReportModelOperation(SpeechModelState::Installing, percent, message,
                                                 L"native.SpeechTranscriptionTool.9bdfaaf20ea0");
                        });
                    if (!ToolStatusSucceeded(extracted))
                    {
                        return extracted;
                    }
                    const std::optional<fs::path> root = FindFastModelRoot(extraction);
                    if (!root)
                    {
                        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.312001ea59885173",
                                                       sourcePath.wstring());
                    }
                    ReportModelOperation(SpeechModelState::Installing, 96, L"Installing imported Fast speech model.",
                                         L"native.434db38abeea4c5d");
                    copied = CopyDirectoryTree(*root, staging, modelOperationCancelRequested_);
                }
                else
                {
                    // A source file without the .zip extension arrives here as well, and is
                    // refused unless a model root is found for it.
                    const std::optional<fs::path> root = FindFastModelRoot(sourcePath);
                    if (!root)
                    {
                        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.569a3ce81cce5d54",
                                                       sourcePath.wstring());
                    }
                    ReportModelOperation(SpeechModelState::Installing, 75, L"Copying imported Fast speech model.",
                                         L"native.490ad20b404c0eea");
                    copied = CopyDirectoryTree(*root, staging, modelOperationCancelRequested_);
                }
                if (!ToolStatusSucceeded(copied))
                {
                    return copied;
                }
            }
            else
            {
                ReportModelOperation(SpeechModelState::Installing, 25, L"Validating imported Smart speech model.",
                                     L"native.b0814e4af395ed3d");
                // The source is narrowed down to one file. Only that file is checked and copied,
                // so others beside it are not imported.
                const std::optional<fs::path> file = FindSmartModelFile(sourcePath);
                if (!file)
                {
                    return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.ba86fdcf56ccbbb4",
                                                   sourcePath.wstring());
                }
                // The digest is compared on the user's own file before staging is created, so a
                // mismatch costs no copy.
                if (!record->checksumSha256.empty())
                {
                    const ToolStatus verified = VerifyFileHash(*file, record->checksumSha256);
                    if (!ToolStatusSucceeded(verified))
                    {
                        return verified;
                    }
                }
                fs::create_directories(staging, error);
                if (error)
                {
                    return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.3fbfb40bab9a",
                                                   staging.wstring());
                }
                // Unlike a download, an imported file keeps its own name. The catalog name steps
                // in when the path has no file name, as with "a/b/", whose filename() is empty.
                const fs::path name = file->filename().empty() ? fs::path(CatalogDownloadFileName(*record))
                                                               : file->filename();
                fs::copy_file(*file, staging / name, fs::copy_options::overwrite_existing, error);
                if (error)
                {
                    return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.d9f5a70056a5");
                }
            }
            ReportModelOperation(SpeechModelState::Installing, 98, L"Installing speech model.",
                                 L"native.SpeechTranscriptionTool.2ffafc42ed3c");
            const ToolStatus committed = CommitDirectoryReplace(staging, target, modelsRoot);
            if (!ToolStatusSucceeded(committed))
            {
                return committed;
            }
            removeStaging.Disarm();
            return MakeLocalizedToolStatus(ToolStatusCode::Ok, L"native.4c4f899696478e0e");
        }();
    }
    catch (...)
    {
        status = MakeToolStatus(ToolStatusCode::Failed, {});
    }
    return FinishModelOperation(*record, modelId, std::move(status), model);
}

// Does not register an operation. It holds modelOperationMutex_ during the deletion instead, so no
// install or import can claim the slot meanwhile, and a running one has to wait at its next
// progress report.
ToolStatus SpeechTranscriptionTool::RemoveModel(std::wstring modelId)
{
    const SpeechCatalogModels& catalog = catalog_();
    if (modelId.empty())
    {
        // An empty id selects the default Smart model here too, so calling this without an id is a
        // request to delete that model, not a no-op.
        if (const SpeechCatalogModel* fallback = DefaultCatalogModel(SpeechEngine::Smart))
        {
            modelId = fallback->id;
        }
    }
    const SpeechCatalogModel* record = FindCatalogModel(catalog, modelId);
    if (record == nullptr)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.SpeechTranscriptionTool.f5c26b12268e",
                                       modelId);
    }
    if (IsBuiltInModel(*record))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.6b81ed911bac267a", modelId);
    }
    ToolStatus ready = CheckModelWorkMayRun(L"native.122b97403a30c008", L"native.9e3eda8fc5838905",
                                            L"native.SpeechTranscriptionTool.513ec342a054");
    if (!ToolStatusSucceeded(ready))
    {
        return ready;
    }
    const fs::path target = CatalogModelDirectory(dataRoot_, *record);
    // remove_all below deletes recursively, so a target outside Models must be turned away before
    // that point.
    if (!IsPathInsideRoot(target, dataRoot_ / "Models"))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.SpeechTranscriptionTool.ee9d1070933f");
    }
    // Held until the folder is gone, so that an install of the same model cannot register
    // between the check and the deletion.
    std::unique_lock operation(modelOperationMutex_);
    // Only an operation on the same model blocks removal, with letter case ignored. While "a" is
    // being installed, "b" can be removed, but "A" cannot.
    if (TextEqualsOrdinalIgnoreCase(modelOperationModelId_, modelId))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Conflict, L"native.bcfec30732a1d56b", modelId);
    }
    std::error_code error;
    // Examines the entry without following links, so a dangling link counts as present and is
    // refused by the next check. A query that fails outright gives the type none and is reported
    // as NotFound too.
    const fs::file_status status = fs::symlink_status(target, error);
    if (status.type() == fs::file_type::not_found || status.type() == fs::file_type::none)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::NotFound, L"native.885b9ae992df1c06");
    }
    if (IsSymlinkPath(target))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.SpeechTranscriptionTool.4ea26f7e07dc");
    }
    // A failure may come after some files have already been deleted. The settings are left as they
    // were in that case, and the stored default still names this model.
    fs::remove_all(target, error);
    if (error)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.566db9a6e504d9a8");
    }
    // Releases the slot's mutex before the settings are saved, so progress reports and new
    // registrations need not wait for that write.
    operation.unlock();
    const SpeechEngine engine = record->engine;
    (void)settings_.EditAndSave([&](SpeechSettingsSnapshot& settings) {
        // Settings change only when the removed model was the stored default of its own engine.
        // Removing "x" while "y" is the default keeps "y". If the catalog offers no default for
        // the engine, the old id stays in the settings.
        if (engine == SpeechEngine::Fast && TextEqualsOrdinalIgnoreCase(record->id, settings.defaultFastModelId))
        {
            if (const SpeechCatalogModel* fallback = DefaultCatalogModel(SpeechEngine::Fast))
            {
                settings.defaultFastModelId = fallback->id;
            }
        }
        else if (engine == SpeechEngine::Smart &&
                 TextEqualsOrdinalIgnoreCase(record->id, settings.defaultSmartModelId))
        {
            if (const SpeechCatalogModel* fallback = DefaultCatalogModel(SpeechEngine::Smart))
            {
                settings.defaultSmartModelId = fallback->id;
            }
        }
        // Set on every removal, whether or not a default was replaced.
        settings.message = L"Speech model removed.";
        settings.messageKey = L"native.1ba87a7224c74739";
    });
    // The save result is discarded above, so Ok reports that the folder was deleted and says
    // nothing about the settings.
    return MakeLocalizedToolStatus(ToolStatusCode::Ok, L"native.SpeechTranscriptionTool.9ab9cb3f7098");
}

} // namespace Orvex::Native::Tools::Speech
