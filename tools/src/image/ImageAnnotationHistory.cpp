// Undo and redo of an image annotation document: each moves one full copy of the
// editable picture between the two histories, so together they never hold more steps
// than the undo history may.

#include "tools/src/MediaToolDocumentStore.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Tools
{

namespace
{

bool IsBlank(std::wstring_view text) noexcept
{
    return std::all_of(text.begin(), text.end(),
                       [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; });
}

ImageAnnotationHistoryEntry TakeCurrent(MediaToolDocumentStore::DocumentRecord& record)
{
    ImageAnnotationHistoryEntry entry;
    entry.Layers = std::move(record.Layers);
    entry.Effects = std::move(record.Effects);
    entry.SelectedLayerId = std::move(record.SelectedLayerId);
    entry.SelectedEffectId = std::move(record.SelectedEffectId);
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

} // namespace

ToolStatus MediaToolDocumentStore::UndoImageAnnotationEdit(std::wstring_view documentId)
{
    if (IsBlank(documentId))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.e3ffdd6269c54259");
    }
    std::lock_guard lock(mutex_);
    DocumentRecord* record = nullptr;
    if (ToolStatus found = FindImageDocumentLocked(documentId, L"native.MediaToolDocumentStore.978c3fba0700",
                                                   L"native.MediaToolDocumentStore.bbfbc7693d4f", record);
        !ToolStatusSucceeded(found))
    {
        return found;
    }
    if (record->UndoStack.empty())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.112b8fab3af27212");
    }
    ImageAnnotationHistoryEntry previous = std::move(record->UndoStack.back());
    record->UndoStack.pop_back();
    record->RedoStack.push_back(TakeCurrent(*record));
    Restore(*record, std::move(previous));
    record->EffectPropertyEditActive = false;
    record->LayerRevision += 1;
    record->EffectRevision += 1;
    record->Snapshot.StatusMessage = L"Undo.";
    record->Snapshot.StatusMessageKey = L"native.5d241c04ba351d9e";
    record->Snapshot.StatusDetail = ImageLayerCountText(record->Layers.size());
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
    if (record->RedoStack.empty())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.219f4de7f8f99572");
    }
    ImageAnnotationHistoryEntry next = std::move(record->RedoStack.back());
    record->RedoStack.pop_back();
    record->UndoStack.push_back(TakeCurrent(*record));
    Restore(*record, std::move(next));
    record->EffectPropertyEditActive = false;
    record->LayerRevision += 1;
    record->EffectRevision += 1;
    record->Snapshot.StatusMessage = L"Redo.";
    record->Snapshot.StatusMessageKey = L"native.420bafe8c19d2a81";
    record->Snapshot.StatusDetail = ImageLayerCountText(record->Layers.size());
    return FinishImageEditLocked(documentId);
}

} // namespace Orvex::Native::Tools
