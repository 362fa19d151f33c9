// Undo and redo of an image annotation document, each moving one full copy of the
// editable picture between the two histories (so together they never hold more steps
// than the undo history may), and merge down and flatten, which draw layers into a new
// PNG file through the designer renderer outside the store's lock.

#include "tools/src/MediaToolDocumentStore.h"

#include "tools/src/image/ImageAnnotationGpuSurface.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

namespace Orvex::Native::Tools
{

namespace
{

// Moves the picture out and leaves the record's layers, effects and selection without usable
// content, so a Restore has to follow under the same lock.
ImageAnnotationHistoryEntry TakeCurrent(MediaToolDocumentStore::DocumentRecord& record)
{
    ImageAnnotationHistoryEntry entry;
    entry.Layers = std::move(record.Layers);
    entry.Effects = std::move(record.Effects);
    entry.SelectedLayerId = std::move(record.SelectedLayerId);
    entry.SelectedEffectId = std::move(record.SelectedEffectId);
    // The path is part of the picture, because flattening, or merging into the base layer, points
    // it at a new file. Without it, undo would bring back the old layers over the flattened image.
    entry.InputPath = record.Snapshot.InputPath;
    return entry;
}

void Restore(MediaToolDocumentStore::DocumentRecord& record, ImageAnnotationHistoryEntry entry)
{
    record.Layers = std::move(entry.Layers);
    record.Effects = std::move(entry.Effects);
    record.SelectedLayerId = std::move(entry.SelectedLayerId);
    record.SelectedEffectId = std::move(entry.SelectedEffectId);
    record.Snapshot.InputPath = std::move(entry.InputPath);
}

// One step of undo or redo: the newest entry of `from` becomes the picture and the
// picture goes onto `to`.
void StepHistory(MediaToolDocumentStore::DocumentRecord& record, std::vector<ImageAnnotationHistoryEntry>& from,
                 std::vector<ImageAnnotationHistoryEntry>& to, const wchar_t* message, const wchar_t* messageKey)
{
    // The caller must have checked that `from` is not empty. The entry is moved out before
    // pop_back destroys its slot.
    ImageAnnotationHistoryEntry entry = std::move(from.back());
    from.pop_back();
    // Must precede Restore, which overwrites the picture saved here. With three undo steps and no
    // redo steps, one undo leaves two and one.
    to.push_back(TakeCurrent(record));
    Restore(record, std::move(entry));
    record.EffectPropertyEditActive = false;
    // The revisions count on instead of returning to their old values: at revision 7, an undo
    // gives 8 and the redo after it 9. Anyone comparing numbers thus sees each step as a change.
    record.LayerRevision += 1;
    record.EffectRevision += 1;
    record.Snapshot.StatusMessage = message;
    record.Snapshot.StatusMessageKey = messageKey;
    // Counted after Restore, so the text describes the picture now shown.
    record.Snapshot.StatusDetail = ImageLayerCountText(record.Layers.size());
}

} // namespace

ToolStatus MediaToolDocumentStore::UndoImageAnnotationEdit(std::wstring_view documentId)
{
    if (IsBlank(documentId))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.e3ffdd6269c54259");
    }
    // Held until the return: `record` points into the store, and FinishImageEditLocked runs under
    // the same lock.
    std::lock_guard lock(mutex_);
    DocumentRecord* record = nullptr;
    if (ToolStatus found = FindImageDocumentLocked(documentId, L"native.MediaToolDocumentStore.978c3fba0700",
                                                   L"native.MediaToolDocumentStore.bbfbc7693d4f", record);
        !ToolStatusSucceeded(found))
    {
        return found;
    }
    // StepHistory takes the last entry unchecked, so an empty history has to stop here, with the
    // document unchanged.
    if (record->UndoStack.empty())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.112b8fab3af27212");
    }
    StepHistory(*record, record->UndoStack, record->RedoStack, L"Undo.", L"native.5d241c04ba351d9e");
    return FinishImageEditLocked(documentId);
}

ToolStatus MediaToolDocumentStore::RedoImageAnnotationEdit(std::wstring_view documentId)
{
    if (IsBlank(documentId))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.dd0b42980ada085c");
    }
    std::lock_guard lock(mutex_);
    DocumentRecord* record = nullptr;
    if (ToolStatus found = FindImageDocumentLocked(documentId, L"native.MediaToolDocumentStore.9cffe966012d",
                                                   L"native.MediaToolDocumentStore.2a3b7b00f4aa", record);
        !ToolStatusSucceeded(found))
    {
        return found;
    }
    // Also the case right after a merge or flatten, as both empty this stack.
    if (record->RedoStack.empty())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.219f4de7f8f99572");
    }
    // The same step as undo with the two stacks swapped, so an undo followed by a redo ends at the
    // same picture.
    StepHistory(*record, record->RedoStack, record->UndoStack, L"Redo.", L"native.420bafe8c19d2a81");
    return FinishImageEditLocked(documentId);
}

namespace
{

// An output whose drawing failed was never handed out: its reserved file goes again.
ToolStatus ExportReserved(const ImageAnnotationGpuSurface& surface, const ImageAnnotationEditorRenderState& state,
                          const std::filesystem::path& target)
{
    ToolStatus exported;
    try
    {
        exported = surface.Export(state, target);
    }
    catch (...)
    {
        // The overload with an error code does not throw, so a failed removal cannot replace the
        // exception being passed on.
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
        throw;
    }
    // Export can also fail by status. The caller gets that status, whether or not the removal
    // worked.
    if (!ToolStatusSucceeded(exported))
    {
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
    }
    return exported;
}

} // namespace

// Works in three stages: copy what is to be drawn under the lock, draw without it, then take the
// lock again, look everything up anew and commit. `snapshot` stays untouched on every early
// return.
ToolStatus MediaToolDocumentStore::MergeImageAnnotationLayerDown(std::wstring_view documentId,
                                                                 std::wstring_view layerId,
                                                                 MediaToolDocumentSnapshot& snapshot)
{
    if (IsBlank(documentId) || IsBlank(layerId))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.bfaf38f5995cf88a");
    }
    ImageAnnotationEditorRenderState state;
    ImageAnnotationRuntimeCalls calls;
    {
        std::lock_guard lock(mutex_);
        DocumentRecord* record = nullptr;
        if (ToolStatus found = FindImageDocumentLocked(documentId, L"native.MediaToolDocumentStore.02b52e6e577d",
                                                       L"native.MediaToolDocumentStore.be4cc6e9d29f", record);
            !ToolStatusSucceeded(found))
        {
            return found;
        }
        const auto layer = std::find_if(record->Layers.begin(), record->Layers.end(),
                                        [layerId](const auto& each) { return each.Id == layerId; });
        if (layer == record->Layers.end())
        {
            return MakeLocalizedToolStatus(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.d051f2636d9a",
                                           layerId);
        }
        // The bottom layer has nothing to merge into, and `layer - 1` below would point before the
        // first element.
        if (layer == record->Layers.begin())
        {
            return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.52f19965a6424582");
        }
        state = BuildImageAnnotationRenderStateLocked(*record);
        // Narrows the state to the pair, lower layer first as drawing expects; the rest of the
        // state stays as built. With layers A, B, C and C named, B and C are drawn.
        state.Layers = {*(layer - 1), *layer};
        // Copied under the lock because the surface keeps only a reference to the calls; this
        // local copy outlives the temporary surface.
        calls = imageRuntimeCalls_;
    }
    std::filesystem::path target;
    // From here to the second lock other threads may edit or close the document.
    if (ToolStatus reserved =
            ReserveImageAnnotationOutput(L"flattened-", L"native.119a9a3c03c2f05f", L"native.e410161f9b2549fe", target);
        !ToolStatusSucceeded(reserved))
    {
        return reserved;
    }
    // The surface is never attached and serves only its Export, so its destructor finds no
    // designer state to clear.
    if (ToolStatus exported = ExportReserved(ImageAnnotationGpuSurface(runtime_, calls), state, target);
        !ToolStatusSucceeded(exported))
    {
        return exported;
    }

    std::lock_guard lock(mutex_);
    // The record pointer and layer iterator from the first lock may be stale by now, so document
    // and layer are both searched again by id.
    const auto found = documents_.find(std::wstring(documentId));
    if (found == documents_.end())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::NotFound, L"native.f029e1c5b1284fc1");
    }
    DocumentRecord& record = found->second;
    const auto layer = std::find_if(record.Layers.begin(), record.Layers.end(),
                                    [layerId](const auto& each) { return each.Id == layerId; });
    if (layer == record.Layers.end())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::NotFound, L"native.5070d91ba87d8f52", layerId);
    }
    // Checked again, since the layer may have become the bottom one while the lock was free.
    if (layer == record.Layers.begin())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.MediaToolDocumentStore.b2ddbf847dc5");
    }
    // Kept as an index, because the erase and insert below invalidate iterators.
    const std::size_t position = static_cast<std::size_t>(layer - record.Layers.begin());
    // Must run before any change, so that the saved step still holds both layers, the effects and
    // the old path. The redo steps led on from a picture that is now replaced, so they go.
    PushImageAnnotationHistoryLocked(record);
    record.RedoStack.clear();
    // Determined before the erase, while both layers are still in place.
    const bool withBase = record.Layers[position - 1].Id == Media::BaseImageLayerId ||
                          record.Layers[position].Id == Media::BaseImageLayerId;
    Media::ImageAnnotationLayer merged =
        CreateBaseImageLayer(target, record.Snapshot.ScaleWidth, record.Snapshot.ScaleHeight);
    if (withBase)
    {
        // The effects are drawn into the new base image.
        record.Snapshot.InputPath = target;
        record.Effects.clear();
    }
    else
    {
        // The result takes over the upper layer's id, so that id still finds a layer. Layer and
        // item carry the same one, as a finished gesture names its layer by the item's id.
        // Document path and effects stay, since the base layer was not involved.
        merged.Id = std::wstring(layerId);
        merged.Item.Id = std::wstring(layerId);
        merged.Name = L"Merged image";
    }
    // Removes the half-open range of two layers. With four layers and position 2, layers 1 and 2
    // go and the merged one enters at index 1, between its old neighbours.
    record.Layers.erase(record.Layers.begin() + static_cast<std::ptrdiff_t>(position - 1),
                        record.Layers.begin() + static_cast<std::ptrdiff_t>(position + 1));
    // Read before the next statement moves `merged` away.
    record.SelectedLayerId = merged.Id;
    record.Layers.insert(record.Layers.begin() + static_cast<std::ptrdiff_t>(position - 1), std::move(merged));
    record.SelectedEffectId.clear();
    record.LayerRevision += 1;
    record.EffectRevision += 1;
    record.Snapshot.StatusMessage = L"Layer merged down.";
    record.Snapshot.StatusMessageKey = L"native.40416fb758d38c71";
    record.Snapshot.StatusDetail = L"Image layers were updated.";
    // Runs after the last change to the snapshot and before the copy, so the caller receives the
    // updated flags.
    UpdateMediaToolDocumentFlags(record.Snapshot);
    // Copied before the final call, so the caller has the new state even if that call reports a
    // failure.
    snapshot = record.Snapshot;
    return FinishImageEditLocked(documentId);
}

// Follows the same stages as merging down, but draws the whole state and needs no layer position,
// so only the document is looked up again afterwards.
ToolStatus MediaToolDocumentStore::FlattenImageAnnotationLayers(std::wstring_view documentId,
                                                                MediaToolDocumentSnapshot& snapshot)
{
    if (IsBlank(documentId))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.a1c1af38b5dff1b0");
    }
    ImageAnnotationEditorRenderState state;
    ImageAnnotationRuntimeCalls calls;
    {
        std::lock_guard lock(mutex_);
        DocumentRecord* record = nullptr;
        if (ToolStatus found = FindImageDocumentLocked(documentId, L"native.MediaToolDocumentStore.710128e57521",
                                                       L"native.MediaToolDocumentStore.22b3d77c8153", record);
            !ToolStatusSucceeded(found))
        {
            return found;
        }
        // Kept whole: all that the state holds, effects included, goes into the one file.
        state = BuildImageAnnotationRenderStateLocked(*record);
        calls = imageRuntimeCalls_;
    }
    std::filesystem::path target;
    if (ToolStatus reserved =
            ReserveImageAnnotationOutput(L"flattened-", L"native.983c4d157276a948", L"native.aceb1c4de5a06ff7", target);
        !ToolStatusSucceeded(reserved))
    {
        return reserved;
    }
    if (ToolStatus exported = ExportReserved(ImageAnnotationGpuSurface(runtime_, calls), state, target);
        !ToolStatusSucceeded(exported))
    {
        return exported;
    }

    std::lock_guard lock(mutex_);
    const auto found = documents_.find(std::wstring(documentId));
    if (found == documents_.end())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::NotFound, L"native.62eef57ad1c26bcb");
    }
    DocumentRecord& record = found->second;
    // Comes before the path, layers and effects are replaced; otherwise undo would have only the
    // flattened picture to return to.
    PushImageAnnotationHistoryLocked(record);
    record.RedoStack.clear();
    record.Snapshot.InputPath = target;
    record.Layers.clear();
    record.Layers.push_back(CreateBaseImageLayer(target, record.Snapshot.ScaleWidth, record.Snapshot.ScaleHeight));
    // The new file already shows the effects; keeping them would apply them a second time.
    record.Effects.clear();
    // The list has just received its one layer, so front() is valid.
    record.SelectedLayerId = record.Layers.front().Id;
    record.SelectedEffectId.clear();
    // Both revisions rise, since layers and effects were both replaced.
    record.LayerRevision += 1;
    record.EffectRevision += 1;
    record.Snapshot.StatusMessage = L"Image layers flattened.";
    record.Snapshot.StatusMessageKey = L"native.8c1bf272ff07ec20";
    record.Snapshot.StatusDetail = L"Image layers were updated.";
    UpdateMediaToolDocumentFlags(record.Snapshot);
    snapshot = record.Snapshot;
    return FinishImageEditLocked(documentId);
}

} // namespace Orvex::Native::Tools
