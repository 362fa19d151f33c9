// The editor surfaces of image annotation documents: the store keeps one surface per
// host surface id, keeps each in step with its document, and turns what a pointer
// gesture finished into a layer edit.

#include "tools/src/MediaToolDocumentStore.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace Orvex::Native::Tools
{

using Media::ImageAnnotationItem;
using Media::ImageAnnotationLayer;

namespace
{

// Every public method here rejects a blank id, takes mutex_ and only then looks anything up, while
// the methods ending in Locked rely on the caller holding it. A surface names its document by id,
// and that id is looked up again on each use. For a pointer event the store builds a render state
// from the record, lets the surface run the gesture on it, applies the returned item to the
// layers, redraws the document's surfaces and writes the journal. Failures come back as statuses,
// and a loop over surfaces stops at the first one.
ToolStatus Refuse(ToolStatusCode code, std::wstring_view key)
{
    return MakeLocalizedToolStatus(code, key);
}

// Replaces the text, its key and the detail together, so an empty detail also removes the one left
// by the previous message.
void SetStatus(MediaToolDocumentSnapshot& snapshot, std::wstring_view message, std::wstring_view key,
               std::wstring_view detail)
{
    snapshot.StatusMessage = message;
    snapshot.StatusMessageKey = key;
    snapshot.StatusDetail = detail;
}

} // namespace

// Expects mutex_ to be held. The render state is built at the first matching surface and shared by
// the rest, so a document without surfaces costs no build and still succeeds.
ToolStatus MediaToolDocumentStore::RenderImageAnnotationSurfacesLocked(std::wstring_view documentId)
{
    const auto found = documents_.find(std::wstring(documentId));
    if (found == documents_.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.50c7537820f5");
    }
    bool built = false;
    ImageAnnotationEditorRenderState state;
    for (const auto& [surfaceId, surface] : editorSurfaces_)
    {
        if (surface->DocumentId() != documentId)
        {
            continue;
        }
        if (!built)
        {
            state = BuildImageAnnotationRenderStateLocked(found->second);
            built = true;
        }
        if (ToolStatus rendered = surface->Render(state); !ToolStatusSucceeded(rendered))
        {
            return rendered;
        }
    }
    return {};
}

// Expects mutex_ to be held. The map owns the surfaces, so erasing an entry destroys its surface.
void MediaToolDocumentStore::EraseImageAnnotationSurfacesLocked(std::wstring_view documentId)
{
    std::erase_if(editorSurfaces_,
                  [documentId](const auto& entry) { return entry.second->DocumentId() == documentId; });
}

// Attaching to an id already in use keeps its surface object and attaches it anew. The document is
// checked before the map is touched, so an unknown document leaves no entry behind.
ToolStatus MediaToolDocumentStore::AttachImageAnnotationEditorSurface(ImageAnnotationEditorSurfaceAttach attach)
{
    if (IsBlank(attach.DocumentId) || IsBlank(attach.SurfaceId))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.5258f4a3bd9b4a2f");
    }
    std::lock_guard lock(mutex_);
    DocumentRecord* record = nullptr;
    if (ToolStatus found = FindImageDocumentLocked(attach.DocumentId, L"native.MediaToolDocumentStore.fab34ef38862",
                                                   L"native.MediaToolDocumentStore.89388de0d2a4", record);
        !ToolStatusSucceeded(found))
    {
        return found;
    }
    // An existing entry is left untouched, while a new one holds a null pointer; that is how the
    // next check tells them apart.
    auto entry = editorSurfaces_.try_emplace(attach.SurfaceId).first;
    if (entry->second == nullptr)
    {
        entry->second = std::make_unique<ImageAnnotationGpuSurface>(runtime_, imageRuntimeCalls_);
    }
    if (ToolStatus attached = entry->second->Attach(attach); !ToolStatusSucceeded(attached))
    {
        // The entry goes even if it existed before this call, so no surface stays in the map after
        // a failed attach.
        editorSurfaces_.erase(entry);
        return attached;
    }
    return entry->second->Render(BuildImageAnnotationRenderStateLocked(*record));
}

// The new size is applied before the drawing, so the picture is rendered for it. The caller gives
// only the surface id; the document comes from the surface itself.
ToolStatus MediaToolDocumentStore::ResizeImageAnnotationEditorSurface(const std::wstring& surfaceId,
                                                                      std::uint32_t width, std::uint32_t height,
                                                                      double scaleX, double scaleY, bool visible,
                                                                      std::uint64_t generation)
{
    if (IsBlank(surfaceId))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.6d1462ab8ff3dd77");
    }
    std::lock_guard lock(mutex_);
    const auto entry = editorSurfaces_.find(surfaceId);
    if (entry == editorSurfaces_.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.b283eca80edca125");
    }
    ImageAnnotationGpuSurface& surface = *entry->second;
    if (ToolStatus resized = surface.Resize(width, height, scaleX, scaleY, visible, generation);
        !ToolStatusSucceeded(resized))
    {
        return resized;
    }
    const auto document = documents_.find(surface.DocumentId());
    if (document == documents_.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.6374959dedb6a1c4");
    }
    return surface.Render(BuildImageAnnotationRenderStateLocked(document->second));
}

// An unknown id or a different generation still succeeds, so detaching twice does no harm. If the
// surface was attached again as generation 5, a late detach for 4 changes nothing. Generation 0 is
// refused.
ToolStatus MediaToolDocumentStore::DetachImageAnnotationEditorSurface(const std::wstring& surfaceId,
                                                                      std::uint64_t generation)
{
    if (IsBlank(surfaceId) || generation == 0)
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.991141d1c42dec66");
    }
    std::lock_guard lock(mutex_);
    const auto entry = editorSurfaces_.find(surfaceId);
    // A detach that belongs to an older attachment of the id leaves the new one alone.
    if (entry != editorSurfaces_.end() && entry->second->Generation() == generation)
    {
        editorSurfaces_.erase(entry);
    }
    return {};
}

// Hands the tool to the surfaces attached at this moment and stores nothing in the document, so a
// surface attached later does not get it from here.
ToolStatus MediaToolDocumentStore::SetImageAnnotationEditorTool(const std::wstring& documentId,
                                                                ImageAnnotationEditorToolState tool)
{
    if (IsBlank(documentId))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.d3f32a7b22ddb08d");
    }
    std::lock_guard lock(mutex_);
    if (!documents_.contains(documentId))
    {
        return Refuse(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.8d7ddedf7a9e");
    }
    for (const auto& [surfaceId, surface] : editorSurfaces_)
    {
        if (surface->DocumentId() != documentId)
        {
            continue;
        }
        if (ToolStatus set = surface->SetTool(tool); !ToolStatusSucceeded(set))
        {
            return set;
        }
    }
    return {};
}

// Runs the gesture first and changes the record only from its result. The lock is held throughout,
// so the layers cannot change between building the state and applying the edit.
ToolStatus MediaToolDocumentStore::HandleImageAnnotationEditorPointer(const std::wstring& surfaceId,
                                                                      ImageAnnotationEditorPointerEvent event)
{
    if (IsBlank(surfaceId))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.4f8fdb390c4d49a6");
    }
    std::lock_guard lock(mutex_);
    const auto entry = editorSurfaces_.find(surfaceId);
    if (entry == editorSurfaces_.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.1a44866280be");
    }
    ImageAnnotationGpuSurface& surface = *entry->second;
    const std::wstring documentId = surface.DocumentId();
    const auto document = documents_.find(documentId);
    if (document == documents_.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.6add90ec666d");
    }
    DocumentRecord& record = document->second;
    const ImageAnnotationEditorRenderState state = BuildImageAnnotationRenderStateLocked(record);
    ImageAnnotationEditorPointerResult result;
    const ToolStatus handled = surface.HandlePointer(state, event, result);
    // Filled in before the status is checked, so the caller receives feedback even when the
    // gesture failed. It is based on the layers as they were before this event's edit.
    if (event.FeedbackOut != nullptr)
    {
        *event.FeedbackOut = surface.PointerFeedback(state, event.X, event.Y);
    }
    if (!ToolStatusSucceeded(handled))
    {
        return handled;
    }

    // The remembered settings are read before anything changes, so that a failure to
    // read them leaves the document as it was.
    std::optional<ImageAnnotationLayer> created;
    if (result.CreatedAnnotation)
    {
        ImageAnnotationLayer& layer = created.emplace();
        ImageAnnotationItem& item = layer.Item;
        item = std::move(*result.CreatedAnnotation);
        // Layer and item share one id, which is also the id the surface reported as selected.
        layer.Id = item.Id;
        // The count is taken while the new layer is not yet in the list.
        layer.Name =
            Media::NextImageAnnotationLayerName(item, CountNamedImageAnnotationLayers(record.Layers, item.Kind));
        if (ToolStatus remembered = ApplyRememberedLayerSettings(imageRuntimeCalls_, runtime_, item, layer.Opacity);
            !ToolStatusSucceeded(remembered))
        {
            return remembered;
        }
    }
    // Comes before the edits so that their status message replaces the one set here. A new
    // selection alone adds no history and leaves the revision as it is.
    if (result.SelectionChanged)
    {
        record.SelectedLayerId = result.SelectedLayerId;
        if (result.SelectedLayerId.empty())
        {
            SetStatus(record.Snapshot, L"No layer selected.", L"native.MediaToolDocumentStore.093d9892b91a", {});
        }
        else
        {
            SetStatus(record.Snapshot, L"Layer selected.", L"native.MediaToolDocumentStore.056fd6e4752b", {});
        }
    }
    bool edited = false;
    if (created)
    {
        ImageAnnotationLayer& layer = *created;
        // The history entry has to be taken while the layers are still unchanged, or undo would
        // return to the edited picture. The redo steps no longer fit after a new edit and are
        // dropped.
        PushImageAnnotationHistoryLocked(record);
        record.RedoStack.clear();
        layer.Visible = true;
        // Read before the layer is moved into the list, which would leave its id unspecified.
        record.SelectedLayerId = layer.Id;
        record.Layers.push_back(std::move(layer));
        record.LayerRevision += 1;
        SetStatus(record.Snapshot, L"Layer added.", L"native.MediaToolDocumentStore.49cfe317b3c1",
                  ImageLayerCountText(record.Layers.size()));
        edited = true;
    }
    if (result.UpdatedAnnotation)
    {
        const std::wstring& id = result.UpdatedAnnotation->Id;
        const auto layer = std::find_if(record.Layers.begin(), record.Layers.end(),
                                        [&id](const ImageAnnotationLayer& candidate) { return candidate.Id == id; });
        // The builders do not check the lock, so it is checked here. An update for a layer that is
        // locked or gone is dropped without a history entry.
        if (layer != record.Layers.end() && !layer->Locked)
        {
            // The layer is reached again by index after the history call, so nothing depends on
            // the iterator staying valid across it.
            const std::size_t index = static_cast<std::size_t>(layer - record.Layers.begin());
            PushImageAnnotationHistoryLocked(record);
            record.RedoStack.clear();
            ImageAnnotationLayer& target = record.Layers[index];
            target.Item = std::move(*result.UpdatedAnnotation);
            // Uses the layer's own id, because the id reference above points into the item that
            // was just moved away.
            record.SelectedLayerId = target.Id;
            record.LayerRevision += 1;
            SetStatus(record.Snapshot, L"Layer moved.", L"native.MediaToolDocumentStore.796c7d15f781", target.Name);
            edited = true;
        }
    }
    // Most events of a drag end here: the surface has already drawn its own preview, and the
    // document has not changed.
    if (!edited && !result.SelectionChanged)
    {
        return {};
    }
    UpdateMediaToolDocumentFlags(record.Snapshot);
    // Needed for the surface that took the gesture as well, since it returns a finished item
    // without drawing it.
    if (ToolStatus rendered = RenderImageAnnotationSurfacesLocked(documentId); !ToolStatusSucceeded(rendered))
    {
        return rendered;
    }
    // A change of selection alone is not written to the journal.
    return edited ? PersistJournalLocked() : ToolStatus{};
}

// Takes the lock that the shared rendering method expects; an unknown document is reported there
// as not found.
ToolStatus MediaToolDocumentStore::RedrawImageAnnotationEditorSurfaces(const std::wstring& documentId)
{
    if (IsBlank(documentId))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.2ac5d1db019cbea6");
    }
    std::lock_guard lock(mutex_);
    return RenderImageAnnotationSurfacesLocked(documentId);
}

} // namespace Orvex::Native::Tools
