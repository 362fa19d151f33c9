#pragma once

#include "orvex/runtime/types.h"
#include "tools/plan/FfmpegToolPlan.h"
#include "tools/plan/FfmpegToolProbe.h"
#include "tools/plan/ToolStatus.h"
#include "tools/src/ImageAnnotationModel.h"
#include "tools/src/MediaToolDocuments.h"
#include "tools/src/MediaToolOperationSlots.h"
#include "tools/src/ToolOperationQueue.h"
#include "tools/src/image/ImageAnnotationDocuments.h"
#include "tools/src/image/ImageAnnotationGpuSurface.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The media tool documents of the one tools session and the queue that runs their
// jobs. The store is that queue's journal: every accepted, progressing and finished
// job is mirrored into its document, and every change is written to the journal file,
// from which a later session finds its documents again.
namespace Orvex::Native::Tools
{

class MediaToolDocumentStore final : public ToolQueueJournal
{
public:
    struct DocumentRecord
    {
        MediaToolDocumentSnapshot Snapshot;
        std::vector<Media::ImageAnnotationLayer> Layers;
        std::vector<Media::ImageAnnotationEffect> Effects;
        // Oldest first, at most MaximumImageAnnotationUndoSteps.
        std::vector<ImageAnnotationHistoryEntry> UndoStack;
        // The most recently undone last.
        std::vector<ImageAnnotationHistoryEntry> RedoStack;
        std::wstring SelectedLayerId;
        std::wstring SelectedEffectId;
        std::uint64_t LayerRevision = 0;
        std::uint64_t EffectRevision = 0;
        std::chrono::steady_clock::time_point RunningSince{};
        bool RunningClockStarted = false;
        // Removed while its job was active: hidden from listings and the journal, and
        // erased when the job ends.
        bool RemoveRequested = false;
        bool EffectPropertyEditActive = false;
    };

    // A ready store with its queue, or null with `status` saying why. The FFmpeg tools
    // are looked for below `baseFolder`, which must be the runtime library's folder.
    static std::unique_ptr<MediaToolDocumentStore> Create(OrvexRuntimeHandle runtime,
                                                          const std::filesystem::path& baseFolder,
                                                          std::uint32_t capacity, ToolStatus& status);

    // Creation once the FFmpeg root is known (empty: without media processing): loads
    // the journal, then starts the queue.
    static std::unique_ptr<MediaToolDocumentStore> Open(OrvexRuntimeHandle runtime, std::filesystem::path rootFolder,
                                                        std::filesystem::path ffmpegRoot,
                                                        std::filesystem::path journalPath, std::uint32_t capacity,
                                                        ToolStatus& status);

    // The folder of the staged "ffmpeg" and "ffprobe", trusted only while the runtime
    // reports its own FFmpeg usable. NotFound (with an empty root) leaves a store
    // without media processing; every other failure stops creation.
    static ToolStatus ResolveFfmpegRoot(OrvexRuntimeHandle runtime, const std::filesystem::path& baseFolder,
                                        std::filesystem::path& ffmpegRoot);

    MediaToolDocumentStore(OrvexRuntimeHandle runtime, std::filesystem::path rootFolder,
                           std::filesystem::path ffmpegRoot, std::filesystem::path journalPath);
    MediaToolDocumentStore(const MediaToolDocumentStore&) = delete;
    MediaToolDocumentStore& operator=(const MediaToolDocumentStore&) = delete;
    // Drains the queue first, so no job or journal callback outlives the documents.
    // The journal is not written: it holds the last successful write.
    ~MediaToolDocumentStore() override;

    // Replaces the documents with the journal's, documents that were queued or running
    // then turned into failed ones, and rewrites the journal. A missing journal leaves
    // an empty store and writes nothing. Runs before any other thread knows the store.
    ToolStatus LoadJournal();
    // Rewrites the whole journal from memory; the caller holds the store's mutex.
    ToolStatus PersistJournalLocked() const;
    // Documents queued or running when the journal was written can never finish:
    // they become failed ones that may be submitted again.
    void RecoverInterruptedDocumentsLocked();

    void RecordAccepted(const ToolProgress& progress) override;
    void RecordProgress(const ToolProgress& progress) override;
    void RecordCompleted(const ToolProgress& progress, const ToolJobResult& result) override;

    // The check of a mutation's values, in a fixed order; the first failure is returned.
    static ToolStatus ValidateMutation(const MediaToolDocumentMutation& mutation);
    // The input's file name, else the kind's own name.
    static std::wstring DefaultName(const MediaToolDocumentMutation& mutation);
    static ToolJobKind ToToolJobKind(MediaToolDocumentKind kind) noexcept;

    // Creates or rewrites a document, back to Ready; an active one cannot be edited.
    ToolStatus UpsertDocument(MediaToolDocumentMutation mutation, MediaToolDocumentSnapshot& out);
    // An active document is hidden at once and erased when its job ends. No file on
    // disk is touched.
    ToolStatus RemoveDocument(std::wstring_view id, std::optional<MediaToolDocumentKind> expected = std::nullopt);
    // Queues the document's FFmpeg job; `out` holds the document whenever it changed.
    ToolStatus SubmitDocument(std::wstring_view id, MediaToolDocumentSnapshot& out,
                              std::optional<MediaToolDocumentKind> expected = std::nullopt);
    ToolStatus BuildPlan(const MediaToolDocumentSnapshot& document, Media::FfmpegToolPlan& plan) const;
    ToolStatus CancelDocument(std::wstring_view id, std::optional<MediaToolDocumentKind> expected = std::nullopt);
    // Cancels every active document; always succeeds.
    ToolStatus CancelAll();
    // The video files directly in the folder, by path ignoring case.
    ToolStatus EnumerateVideoInputFiles(const std::filesystem::path& folder,
                                        std::vector<std::filesystem::path>& files) const;

    // The probe and the encoder test of this store's FFmpeg programs. Each costs a child
    // process, and the same source and encoder come back with every edit of a
    // document's settings: a source's facts are kept while its file is unchanged, and
    // an encoder that passed its test stays proven. Failures are never kept.
    ToolStatus ProbeSource(const std::filesystem::path& input, Media::FfmpegToolProbeSnapshot& snapshot) const;
    ToolStatus ResolveHardwareAcceleration(Media::FfmpegToolPlanRequest& request) const;

    static constexpr std::size_t MaximumImageAnnotationUndoSteps = 64;

    // Image annotation documents. Opening from a file or from pixels makes a new
    // document whose one layer is the whole image; the layer edits each keep one undo
    // step. Every change is journaled.
    ToolStatus OpenImageAnnotationDocument(const std::filesystem::path& imagePath, MediaToolDocumentSnapshot& out);
    // The pixels become a PNG file of their own below the application data folder,
    // which the document then edits.
    ToolStatus OpenImageAnnotationPixels(const void* pixels, std::uint32_t width, std::uint32_t height,
                                         std::uint32_t stride, std::uint64_t length, MediaToolDocumentSnapshot& out);
    // An image file as a new image layer, centred and fitted into 36 percent of the picture.
    ToolStatus ImportImageAnnotationLayer(std::wstring_view documentId, const std::filesystem::path& imagePath,
                                          MediaToolDocumentSnapshot& out);
    ToolStatus AddImageAnnotation(std::wstring_view documentId, Media::ImageAnnotationItem item);
    ToolStatus UpdateImageAnnotationLayer(std::wstring_view documentId, Media::ImageAnnotationItem item);
    ToolStatus ClearImageAnnotations(std::wstring_view documentId);
    // A blank layer id clears the selection. Keeps no undo step and writes no journal.
    ToolStatus SelectImageAnnotationLayer(std::wstring_view documentId, std::wstring_view layerId);
    ToolStatus DeleteImageAnnotationLayer(std::wstring_view documentId, std::wstring_view layerId);
    ToolStatus SnapshotImageAnnotationLayers(std::wstring_view documentId,
                                             std::vector<ImageAnnotationLayerSnapshot>& layers,
                                             std::wstring& selectedLayerId, std::uint64_t& revision,
                                             std::wstring& statusText) const;
    ToolStatus SnapshotImageAnnotationEffects(std::wstring_view documentId,
                                              std::vector<ImageAnnotationEffectSnapshot>& effects,
                                              std::wstring& selectedEffectId, std::uint64_t& revision,
                                              std::wstring& statusText) const;

    // Layer and effect edits: a change keeps one undo step, redraws and is journaled;
    // an edit that would change nothing succeeds without any of that.
    ToolStatus SetImageAnnotationLayerVisibility(std::wstring_view documentId, std::wstring_view layerId, bool visible);
    ToolStatus SetImageAnnotationLayerOpacity(std::wstring_view documentId, std::wstring_view layerId, double opacity);
    // Moves 1 up, 2 down, 3 to the top, 4 to the bottom.
    ToolStatus MoveImageAnnotationLayer(std::wstring_view documentId, std::wstring_view layerId, std::uint32_t move);
    ToolStatus AddImageAnnotationEffect(std::wstring_view documentId, Media::ImageAnnotationEffectKind kind);
    // A blank effect id clears the selection. Keeps no undo step and writes no journal.
    ToolStatus SelectImageAnnotationEffect(std::wstring_view documentId, std::wstring_view effectId);
    ToolStatus DeleteImageAnnotationEffect(std::wstring_view documentId, std::wstring_view effectId);
    ToolStatus SetImageAnnotationEffectEnabled(std::wstring_view documentId, std::wstring_view effectId, bool enabled);
    // Moves 1 later, 2 earlier, 3 last, 4 first in the chain.
    ToolStatus MoveImageAnnotationEffect(std::wstring_view documentId, std::wstring_view effectId, std::uint32_t move);
    ToolStatus ResetImageAnnotationEffect(std::wstring_view documentId, std::wstring_view effectId);
    // `kind` 1 sets `number`, 2 sets `color`. Preview calls followed by one final call
    // make one undo step and one journal write.
    ToolStatus UpdateImageAnnotationEffectProperty(std::wstring_view documentId, std::wstring_view effectId,
                                                   std::wstring_view propertyKey,
                                                   Media::ImageAnnotationEffectPropertyKind kind, double number,
                                                   std::uint32_t color, bool preview);
    // Percent cut away at each edge; a failed redraw or journal write takes it back.
    ToolStatus UpdateImageAnnotationCrop(std::wstring_view documentId, std::wstring_view effectId, double left,
                                         double top, double right, double bottom);

    // One step back or forward through the document's edits; ends any preview.
    ToolStatus UndoImageAnnotationEdit(std::wstring_view documentId);
    ToolStatus RedoImageAnnotationEdit(std::wstring_view documentId);
    // The layer and the one below it drawn into one new image layer; with the base
    // image among them the result is the new base image and the effects are drawn in.
    ToolStatus MergeImageAnnotationLayerDown(std::wstring_view documentId, std::wstring_view layerId,
                                             MediaToolDocumentSnapshot& snapshot);
    // The whole picture drawn into a new base image, the only layer left.
    ToolStatus FlattenImageAnnotationLayers(std::wstring_view documentId, MediaToolDocumentSnapshot& snapshot);

    // Whether the image file can be saved back in its own format: a supported, still
    // image that this installation can write. Always succeeds.
    ToolStatus CanEditLinkedImage(const std::filesystem::path& image, bool& editable) const;
    // Draws the state and commits it as `output` (PNG as drawn, other formats through
    // one ffmpeg run) by an atomic rename; no temporary file outlives the call.
    ToolStatus ExportImageAnnotationRenderState(const ImageAnnotationEditorRenderState& state,
                                                const std::filesystem::path& output, bool replaceExisting) const;
    // Records an export's or save's outcome on the document and journals it.
    ToolStatus CompleteImageAnnotationExport(std::wstring_view documentId, const std::filesystem::path& output,
                                             const ToolStatus& exportStatus, MediaToolDocumentSnapshot& snapshot);
    ToolStatus ExportImageAnnotation(std::wstring_view documentId, std::filesystem::path output,
                                     MediaToolDocumentSnapshot& snapshot);
    // Mode 1 writes over the image, 2 beside it as a new PNG file; the document then
    // starts over on the saved file.
    ToolStatus SaveLinkedImageAnnotation(std::wstring_view documentId, std::filesystem::path image, std::uint32_t mode,
                                         MediaToolDocumentSnapshot& snapshot);

    // Editor surfaces: the host's views on image annotation documents, one surface per
    // surface id. Each operation runs under the store's mutex and draws right away;
    // a pointer gesture that finishes an annotation becomes a layer edit with its undo
    // step and journal write.
    ToolStatus AttachImageAnnotationEditorSurface(ImageAnnotationEditorSurfaceAttach attach);
    ToolStatus ResizeImageAnnotationEditorSurface(const std::wstring& surfaceId, std::uint32_t width,
                                                  std::uint32_t height, double scaleX, double scaleY, bool visible,
                                                  std::uint64_t generation);
    // A detach of another attachment, or of an unknown surface, changes nothing.
    ToolStatus DetachImageAnnotationEditorSurface(const std::wstring& surfaceId, std::uint64_t generation);
    ToolStatus SetImageAnnotationEditorTool(const std::wstring& documentId, ImageAnnotationEditorToolState tool);
    ToolStatus HandleImageAnnotationEditorPointer(const std::wstring& surfaceId,
                                                  ImageAnnotationEditorPointerEvent event);
    ToolStatus RedrawImageAnnotationEditorSurfaces(const std::wstring& documentId);

    // The caller holds the store's mutex.
    void PushImageAnnotationHistoryLocked(DocumentRecord& record);
    ImageAnnotationEditorRenderState BuildImageAnnotationRenderStateLocked(const DocumentRecord& record) const;
    ToolStatus RenderImageAnnotationSurfacesLocked(std::wstring_view documentId);

    // Replaces the runtime calls of the image edits and the clock clipboard files
    // are named by (milliseconds since the Unix epoch). Before any edit runs.
    void SetImageAnnotationRuntimeCalls(ImageAnnotationRuntimeCalls calls);
    void SetImageAnnotationWallClock(std::function<std::int64_t()> clock);

    // Every document not being removed, by ascending id (code units); a running one
    // with its elapsed time and rate as of now.
    std::vector<MediaToolDocumentSnapshot> Snapshot() const;

    const std::filesystem::path& RootFolder() const noexcept { return rootFolder_; }
    const std::filesystem::path& FfmpegRoot() const noexcept { return ffmpegRoot_; }
    const std::filesystem::path& JournalPath() const noexcept { return journalPath_; }
    OrvexRuntimeHandle Runtime() const noexcept { return runtime_; }
    // Null until Create has started it.
    ToolOperationQueue* Queue() const noexcept { return queue_.get(); }
    MediaToolOperationSlots* OperationSlots() const noexcept { return operationSlots_.get(); }

private:
    // The image document of the id, or a refusal with the caller's keys.
    ToolStatus FindImageDocumentLocked(std::wstring_view documentId, std::wstring_view notFoundKey,
                                       std::wstring_view notImageKey, DocumentRecord*& record);
    // A new file "<prefix><process id>-<milliseconds>.png" below the application data
    // folder, created empty so that no other one takes the name; the keys name a
    // failure to resolve the folder (with the exception's text) and any other failure.
    ToolStatus ReserveImageAnnotationOutput(std::wstring_view prefix, std::wstring_view resolveKey,
                                            std::wstring_view otherKey, std::filesystem::path& target);
    // After a change: redraws the document's surfaces, then writes the journal.
    ToolStatus FinishImageEditLocked(std::wstring_view documentId);
    // A document's surfaces go with it.
    void EraseImageAnnotationSurfacesLocked(std::wstring_view documentId);
    void ApplyProgressLocked(const ToolProgress& progress);
    std::wstring NextDocumentIdLocked();
    // A document whose job the queue no longer knows ends canceled.
    void ResolveStaleCancellationLocked(MediaToolDocumentSnapshot& snapshot, std::uint64_t jobId);

    OrvexRuntimeHandle runtime_{};
    std::filesystem::path rootFolder_;
    std::filesystem::path ffmpegRoot_;
    std::filesystem::path journalPath_;
    std::unique_ptr<ToolOperationQueue> queue_;

    mutable std::mutex mutex_;
    std::unordered_map<std::wstring, DocumentRecord> documents_;
    std::unordered_map<std::uint64_t, std::wstring> jobDocuments_;
    std::uint64_t nextDocumentSequence_ = 1;
    std::atomic<std::uint64_t> nextJobId_{1};
    struct ProbedSource
    {
        // The file as it was probed: any rewrite changes one of these.
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t size = 0;
        std::int64_t modifiedNs = 0;
        std::int64_t changedNs = 0;
        Media::FfmpegToolProbeSnapshot snapshot;
    };
    static constexpr std::size_t MaximumProbedSources = 64;
    mutable std::mutex probeMemoMutex_;
    mutable std::unordered_map<std::string, ProbedSource> probedSources_;
    mutable std::set<std::wstring> provenEncoders_;
    ImageAnnotationRuntimeCalls imageRuntimeCalls_;
    std::function<std::int64_t()> imageWallClock_;
    // By surface id; each surface uses imageRuntimeCalls_, so it is declared after it.
    std::map<std::wstring, std::unique_ptr<ImageAnnotationGpuSurface>, std::less<>> editorSurfaces_;
    // Made once the queue exists; keeps its own lock, apart from the documents'.
    std::unique_ptr<MediaToolOperationSlots> operationSlots_;
};

} // namespace Orvex::Native::Tools
