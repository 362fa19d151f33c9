// Image annotation documents in the store: opening an image file or clipboard pixels
// as a document, and the layer edits (add, import, update, select, delete, clear),
// each of which keeps one undo step, redraws the document's surfaces and is journaled.

#include "tools/src/MediaToolDocumentStore.h"

#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"
#include "tools/src/FfmpegToolRunner.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace Orvex::Native::Tools
{

namespace fs = std::filesystem;
using Media::ImageAnnotationItem;
using Media::ImageAnnotationKind;
using Media::ImageAnnotationLayer;

namespace
{

// Keeps image annotation documents as records in documents_ and edits them under mutex_. An edit
// of the layers checks its arguments, finds the record, saves the old state with
// PushImageAnnotationHistoryLocked, clears the redo stack, makes the change, raises LayerRevision
// and sets the status; then it redraws the surfaces and writes the journal. The order matters:
// history must be copied before the first change, and a refused request must leave the layers as
// they were. Selecting a layer is lighter and skips history, revision and journal. Methods whose
// names end in Locked expect the caller to hold mutex_.
ToolStatus Refuse(ToolStatusCode code, std::wstring_view key, std::wstring_view detail = {})
{
    return MakeLocalizedToolStatus(code, key, detail);
}

// The value may be a number that names no enumerator, so the integer is tested: 1 to 5 pass, 0 and
// 6 do not.
bool IsSupportedKind(ImageAnnotationKind kind) noexcept
{
    const auto value = static_cast<std::int32_t>(kind);
    return value >= 1 && value <= 5;
}

// The settings word of a kind: "imageEditor.<word>.<value>".
std::wstring_view SettingsWord(ImageAnnotationKind kind) noexcept
{
    // A kind without a word gives an empty view, which would turn the key prefix into
    // "imageEditor..". ApplyRememberedLayerSettings therefore tests IsSupportedKind before it asks
    // for the word.
    switch (kind)
    {
    case ImageAnnotationKind::Pencil:
        return L"pencil";
    case ImageAnnotationKind::Highlight:
        return L"highlight";
    case ImageAnnotationKind::Arrow:
        return L"arrow";
    case ImageAnnotationKind::Text:
        return L"text";
    case ImageAnnotationKind::Image:
        return L"image";
    default:
        return {};
    }
}

// The file name as wide text; empty when it is no valid UTF-8.
std::wstring FileNameText(const fs::path& path)
{
    std::wstring name;
    // Cleared on failure so that no partly converted name gets out. OpenImageAnnotationDocument
    // replaces an empty name with a default one; the base layer's text just stays empty.
    if (!Core::Text::TryUtf8ToWide(path.filename().native(), name))
    {
        name.clear();
    }
    return name;
}

// Narrows to 32 bits by stopping at the top instead of wrapping: 4294967294 stays as it is, while
// 4294967296, which a plain cast would turn into 0, becomes 0xFFFFFFFF.
std::uint32_t FittedIndex(std::size_t value) noexcept
{
    return value > std::numeric_limits<std::uint32_t>::max() - 1u ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

// Sets the three parts together so that they describe the same event. The English message has to
// be given even with a key, as StatusTextOf falls back on it.
void SetStatus(MediaToolDocumentSnapshot& snapshot, std::wstring_view message, std::wstring_view key,
               std::wstring_view detail)
{
    snapshot.StatusMessage = message;
    snapshot.StatusMessageKey = key;
    snapshot.StatusDetail = detail;
}

// Finds the first layer with the id and returns end() when there is none, which must be tested
// before use. The iterator holds until the vector grows or shrinks.
std::vector<ImageAnnotationLayer>::iterator FindLayer(std::vector<ImageAnnotationLayer>& layers, std::wstring_view id)
{
    return std::find_if(layers.begin(), layers.end(),
                        [id](const ImageAnnotationLayer& layer) { return layer.Id == id; });
}

} // namespace

// Finds a free file name and claims it by creating an empty file, which the caller fills or
// removes. On failure reserved is left as it was.
bool ReserveFreshImageAnnotationFile(const fs::path& folder, const std::wstring& stem, fs::path& reserved)
{
    for (std::uint32_t counter = 1; counter < 100000; ++counter)
    {
        // The first try uses the stem itself, later ones a number: shot.png, shot-2.png,
        // shot-3.png, up to shot-99999.png.
        const std::wstring name = counter == 1 ? stem + L".png" : stem + L"-" + std::to_wstring(counter) + L".png";
        const fs::path candidate = folder / Core::Paths::FromWideText(name);
        // O_EXCL makes the test for an existing file and its creation one step, so two processes
        // trying the same name cannot both get it. Asking first and creating later would leave a
        // gap.
        const int descriptor = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (descriptor >= 0)
        {
            ::close(descriptor);
            reserved = candidate;
            return true;
        }
        // A taken name is the one error worth another number. Anything else, such as a missing
        // folder or no permission, would fail for the next name too.
        if (errno != EEXIST)
        {
            return false;
        }
    }
    return false;
}

namespace
{

// The status in the user's language; the English text when the runtime cannot give it.
std::wstring StatusTextOf(const MediaToolDocumentSnapshot& snapshot)
{
    // Without a key there is nothing to look up, so the stored text is the answer.
    if (snapshot.StatusMessageKey.empty())
    {
        return snapshot.StatusMessage;
    }
    try
    {
        return Media::ResolveToolUiText(snapshot.StatusMessageKey, snapshot.StatusMessage);
    }
    catch (const std::exception&)
    {
        return snapshot.StatusMessage;
    }
}

} // namespace

// Builds the layer that shows the opened picture itself. Layer and item share the fixed base id,
// by which the drawing code recognises the layer that carries the effects and
// CountNamedImageAnnotationLayers leaves it out.
ImageAnnotationLayer CreateBaseImageLayer(const fs::path& imagePath, std::uint32_t width, std::uint32_t height)
{
    ImageAnnotationLayer layer;
    layer.Id = Media::BaseImageLayerId;
    layer.Name = Media::BaseImageLayerName;
    layer.Item.Id = Media::BaseImageLayerId;
    layer.Item.Kind = ImageAnnotationKind::Image;
    layer.Item.Color = 0xFFFFFFFFu;
    layer.Item.BorderColor = 0;
    layer.Item.Thickness = 0.0;
    layer.Item.Opacity = 1.0;
    layer.Item.StartX = 0.0;
    layer.Item.StartY = 0.0;
    // The item covers the image exactly in its own pixels: a picture of 1920 by 1080 runs from (0,
    // 0) to (1920, 1080).
    layer.Item.EndX = static_cast<double>(width);
    layer.Item.EndY = static_cast<double>(height);
    layer.Item.Text = FileNameText(imagePath);
    layer.Item.ImagePath = imagePath.native();
    layer.Visible = true;
    layer.Locked = false;
    layer.Opacity = 1.0;
    return layer;
}

// Counts the layers of one kind for naming the next one. The base image is left out, so the first
// picture placed on a document is counted from 0 although an image layer already exists.
std::uint64_t CountNamedImageAnnotationLayers(const std::vector<ImageAnnotationLayer>& layers, ImageAnnotationKind kind)
{
    return static_cast<std::uint64_t>(std::count_if(layers.begin(), layers.end(),
                                                    [kind](const ImageAnnotationLayer& layer) {
                                                        return layer.Id != Media::BaseImageLayerId &&
                                                               layer.Item.Kind == kind;
                                                    }));
}

// The singular is used for exactly 1, so 0 gives "0 layers.".
std::wstring ImageLayerCountText(std::uint64_t count)
{
    return std::to_wstring(count) + (count == 1 ? L" layer." : L" layers.");
}

std::wstring ImageEffectCountText(std::uint64_t count)
{
    return std::to_wstring(count) + (count == 1 ? L" effect." : L" effects.");
}

// Fills in what the user last chose for this kind of layer: the layer opacity, and for images also
// border colour, thickness and item opacity, which replace the values the item came with. On a
// refusal the item may already be partly changed, so callers pass a copy they can drop.
ToolStatus ApplyRememberedLayerSettings(const ImageAnnotationRuntimeCalls& calls, OrvexRuntimeHandle runtime,
                                        ImageAnnotationItem& item, double& layerOpacity)
{
    OrvexRuntimeCoreSettingsSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    OrvexRuntimeStatus status = calls.getSettingsSnapshot(runtime, &snapshot);
    const bool loaded = status.code == ORVEX_RUNTIME_STATUS_SUCCESS;
    orvex_runtime_status_dispose(&status);
    // Returns before the guard below exists, so a snapshot that was not loaded is not disposed
    // here.
    if (!loaded)
    {
        return Refuse(ToolStatusCode::Failed, L"native.6c8aca3c0b54c29e");
    }
    // Gives the snapshot back on each way out from here on, including the refusals and an
    // exception from building a key. It holds references, so it must not outlive calls and
    // snapshot.
    struct Disposal
    {
        const ImageAnnotationRuntimeCalls& calls;
        OrvexRuntimeCoreSettingsSnapshot& snapshot;
        ~Disposal() { calls.disposeSettingsSnapshot(&snapshot); }
    } disposal{calls, snapshot};

    if (!IsSupportedKind(item.Kind))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.0b262cd82da72e32");
    }
    const std::wstring prefix = L"imageEditor." + std::wstring(SettingsWord(item.Kind)) + L".";
    const bool image = item.Kind == ImageAnnotationKind::Image;
    bool foundLayerOpacity = false;
    bool foundBorder = false;
    bool foundThickness = false;
    bool foundOpacity = false;
    // Walks the whole list without stopping early, so if a key occurs twice the later value wins.
    // A null list is treated as empty and ends in the refusal below.
    for (std::uint64_t index = 0; snapshot.settings != nullptr && index < snapshot.settingCount; ++index)
    {
        const OrvexRuntimeCoreSettingView& setting = snapshot.settings[index];
        if (setting.key.data == nullptr)
        {
            continue;
        }
        std::wstring key;
        // Keys that cannot be converted or belong to another kind are passed over and do not make
        // the call fail.
        if (!Core::Text::TryUtf16ToWide(
                std::u16string_view(setting.key.data, static_cast<std::size_t>(setting.key.length)), key) ||
            !key.starts_with(prefix))
        {
            continue;
        }
        // What follows the prefix: "imageEditor.image.thickness" leaves "thickness". The view
        // points into key, so it is valid for this round of the loop.
        const std::wstring_view name = std::wstring_view(key).substr(prefix.size());
        const std::int64_t value = setting.int64Value;
        if (name == L"layerOpacityPercent")
        {
            // Percentages are stored as whole numbers: 85 becomes 0.85.
            layerOpacity = static_cast<double>(value) / 100.0;
            foundLayerOpacity = true;
        }
        else if (image && name == L"borderColorArgb")
        {
            // The colour is the low 32 bits of a signed 64-bit value, so a colour stored as a
            // negative number also works: -16777216 gives 0xFF000000.
            item.BorderColor = static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) & 0xFFFFFFFFu);
            foundBorder = true;
        }
        else if (image && name == L"thickness")
        {
            item.Thickness = static_cast<double>(value);
            foundThickness = true;
        }
        else if (image && name == L"opacityPercent")
        {
            item.Opacity = static_cast<double>(value) / 100.0;
            foundOpacity = true;
        }
    }
    // A missing setting is an error and is not filled with a guess. Kinds other than images need
    // the layer opacity alone.
    if (!foundLayerOpacity || (image && (!foundBorder || !foundThickness || !foundOpacity)))
    {
        return Refuse(ToolStatusCode::Failed, L"native.MediaToolDocumentStore.dc07a30aaec6");
    }
    return {};
}

// Swapped under the lock because AddImageAnnotation reads these calls while holding it.
void MediaToolDocumentStore::SetImageAnnotationRuntimeCalls(ImageAnnotationRuntimeCalls calls)
{
    std::lock_guard lock(mutex_);
    imageRuntimeCalls_ = std::move(calls);
}

// The clock must return milliseconds, which go into the names of new files; an empty function
// brings back the system clock. It is called with mutex_ held, so it should not call back into the
// store.
void MediaToolDocumentStore::SetImageAnnotationWallClock(std::function<std::int64_t()> clock)
{
    std::lock_guard lock(mutex_);
    imageWallClock_ = std::move(clock);
}

// Copies the complete editable state, not a difference, so it has to run before the first change
// of an edit. It leaves the redo stack alone; the edits clear that themselves.
void MediaToolDocumentStore::PushImageAnnotationHistoryLocked(DocumentRecord& record)
{
    ImageAnnotationHistoryEntry entry;
    entry.Layers = record.Layers;
    entry.Effects = record.Effects;
    entry.SelectedLayerId = record.SelectedLayerId;
    entry.SelectedEffectId = record.SelectedEffectId;
    entry.InputPath = record.Snapshot.InputPath;
    record.UndoStack.push_back(std::move(entry));
    // Drops the oldest entries from the front, so the newest steps up to the maximum remain. One
    // step over the limit removes one entry.
    if (record.UndoStack.size() > MaximumImageAnnotationUndoSteps)
    {
        record.UndoStack.erase(record.UndoStack.begin(),
                               record.UndoStack.begin() + static_cast<std::ptrdiff_t>(record.UndoStack.size() -
                                                                                      MaximumImageAnnotationUndoSteps));
    }
}

// Makes a copy of what the drawing code needs. The copy shares nothing with the record, so later
// edits do not reach a state that was already handed out.
ImageAnnotationEditorRenderState
MediaToolDocumentStore::BuildImageAnnotationRenderStateLocked(const DocumentRecord& record) const
{
    ImageAnnotationEditorRenderState state;
    state.DocumentId = record.Snapshot.Id;
    state.InputPath = record.Snapshot.InputPath;
    state.ImageWidth = record.Snapshot.ScaleWidth;
    state.ImageHeight = record.Snapshot.ScaleHeight;
    state.Layers = record.Layers;
    state.Effects = record.Effects;
    state.SelectedLayerId = record.SelectedLayerId;
    // Folds both counters into one number. The factor is odd and unsigned arithmetic wraps, so
    // raising either counter while the other stays the same gives a different result.
    state.Revision = (record.LayerRevision * 0x9E3779B185EBCA87ull) ^ record.EffectRevision;
    return state;
}

// Makes a new document from an image file. It is kept if both the first drawing and the journal
// entry succeed; otherwise it is taken out of the store again.
ToolStatus MediaToolDocumentStore::OpenImageAnnotationDocument(const fs::path& imagePath,
                                                               MediaToolDocumentSnapshot& out)
{
    Media::ImageAnnotationImageInfo info;
    // The file is read before the lock is taken, so slow storage does not hold up other users of
    // the store, and a file that cannot be used takes no document id.
    if (ToolStatus inspected = Media::ImageAnnotationTool::InspectImage(imagePath, info);
        !ToolStatusSucceeded(inspected))
    {
        return inspected;
    }
    std::lock_guard lock(mutex_);
    const std::wstring id = NextDocumentIdLocked();
    DocumentRecord& record = documents_[id];
    // Starts from default values even if the map already held something under this id.
    record = DocumentRecord{};
    record.LayerRevision += 1;
    record.EffectRevision += 1;
    MediaToolDocumentSnapshot& d = record.Snapshot;
    d.Id = id;
    const std::wstring name = FileNameText(imagePath);
    // A name that is blank, or was not valid UTF-8, is replaced by a general one.
    d.Name = IsBlank(name) ? L"Image annotation" : name;
    d.Kind = MediaToolDocumentKind::ImageAnnotation;
    d.State = MediaToolDocumentState::Ready;
    d.InputPath = imagePath;
    d.ScaleWidth = info.Width;
    d.ScaleHeight = info.Height;
    SetStatus(d, L"Image loaded.", L"native.e38604ed7f789786", L"Image is ready for editing.");
    record.Layers.push_back(CreateBaseImageLayer(imagePath, info.Width, info.Height));
    record.SelectedLayerId = Media::BaseImageLayerId;
    // Runs once kind, state and paths are filled in and before the copy to out, so the caller
    // receives the updated flags.
    UpdateMediaToolDocumentFlags(d);
    out = d;

    ToolStatus status = RenderImageAnnotationSurfacesLocked(id);
    if (ToolStatusSucceeded(status))
    {
        status = PersistJournalLocked();
    }
    if (!ToolStatusSucceeded(status))
    {
        // From here on record and d refer to an erased entry and must not be used. The copy in out
        // is reset as well, so no id of a missing document gets out.
        documents_.erase(id);
        out = MediaToolDocumentSnapshot{};
    }
    return status;
}

// Finds a folder and an unused name for a new PNG and reserves the file. The two keys tell
// failures apart: resolveKey for an exception with a message, otherKey when the folder or the file
// cannot be made.
ToolStatus MediaToolDocumentStore::ReserveImageAnnotationOutput(std::wstring_view prefix, std::wstring_view resolveKey,
                                                                std::wstring_view otherKey, fs::path& target)
{
    try
    {
        std::int64_t now = 0;
        {
            // The lock covers just the reading of the clock; the work on the file system below
            // runs without it.
            std::lock_guard lock(mutex_);
            now = imageWallClock_ ? imageWallClock_()
                                  : std::chrono::duration_cast<std::chrono::milliseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count();
        }
        // Process id and time keep names of different processes and moments apart. Process 42 at
        // 1700000000000 with the prefix "clipboard-" gives "clipboard-42-1700000000000"; a second
        // request in the same millisecond gets "-2" added when the file is reserved.
        const std::wstring stem = std::wstring(prefix) + std::to_wstring(::getpid()) + L"-" + std::to_wstring(now);
        // The path is resolved for a complete file name and then cut back to its folder, as the
        // final name is chosen later.
        const fs::path folder =
            Core::Paths::ResolveApplicationDataPath({L"Tools", L"ImageAnnotation", stem + L".png"}).parent_path();
        std::error_code error;
        // Creating a folder that already exists is no error, so this can run for each new file.
        fs::create_directories(folder, error);
        if (error || !ReserveFreshImageAnnotationFile(folder, stem, target))
        {
            return Refuse(ToolStatusCode::Failed, otherKey);
        }
        return {};
    }
    catch (const std::exception& error)
    {
        std::wstring detail;
        // The exception's text becomes the detail of the status; if it cannot be converted the
        // status goes out without one.
        if (!Core::Text::TryUtf8ToWide(error.what(), detail))
        {
            detail.clear();
        }
        return Refuse(ToolStatusCode::Failed, resolveKey, detail);
    }
    catch (...)
    {
        return Refuse(ToolStatusCode::Failed, otherKey);
    }
}

// Saves raw pixels as a PNG and opens that file, so the document has an input path like one opened
// from disk. On success the file stays, because the document refers to it.
ToolStatus MediaToolDocumentStore::OpenImageAnnotationPixels(const void* pixels, std::uint32_t width,
                                                             std::uint32_t height, std::uint32_t stride,
                                                             std::uint64_t length, MediaToolDocumentSnapshot& out)
{
    fs::path target;
    if (ToolStatus reserved =
            ReserveImageAnnotationOutput(L"clipboard-", L"native.bc224f605d9349b0", L"native.e1bcac383234073b", target);
        !ToolStatusSucceeded(reserved))
    {
        return reserved;
    }
    // With an error code the removals below do not throw, and a failed removal does not hide the
    // status that caused it.
    std::error_code ignored;
    if (ToolStatus saved =
            Media::ImageAnnotationTool::SaveBgraPixelsAsPng(target, width, height, stride, pixels, length);
        !ToolStatusSucceeded(saved))
    {
        // The reserved file exists already, empty or partly written, so it has to go when saving
        // fails.
        fs::remove(target, ignored);
        return saved;
    }
    ToolStatus opened = OpenImageAnnotationDocument(target, out);
    // No document refers to the picture after a failed opening, so it is removed too.
    if (!ToolStatusSucceeded(opened))
    {
        fs::remove(target, ignored);
    }
    return opened;
}

// Places another picture in the middle of the document as a new layer. It prepares the item under
// the lock, releases it, lets AddImageAnnotation take the lock again for the edit, and then locks
// once more to read the snapshot.
ToolStatus MediaToolDocumentStore::ImportImageAnnotationLayer(std::wstring_view documentId, const fs::path& imagePath,
                                                              MediaToolDocumentSnapshot& out)
{
    Media::ImageAnnotationImageInfo info;
    if (ToolStatus inspected = Media::ImageAnnotationTool::InspectImage(imagePath, info);
        !ToolStatusSucceeded(inspected))
    {
        return inspected;
    }
    ImageAnnotationItem item;
    {
        std::lock_guard lock(mutex_);
        const auto found = documents_.find(std::wstring(documentId));
        if (found == documents_.end() || found->second.Snapshot.Kind != MediaToolDocumentKind::ImageAnnotation)
        {
            return Refuse(ToolStatusCode::NotFound, L"native.bf4fac6b64520c64");
        }
        // Layer ids come from the same counter as document ids, which is why the lock is needed
        // here.
        item.Id = NextDocumentIdLocked();
        item.Kind = ImageAnnotationKind::Image;
        item.Color = 0xFFFFFFFFu;
        // Border, thickness and opacity of an image are replaced by the remembered settings when
        // the layer is added, so these are just starting values.
        item.BorderColor = 0;
        item.Thickness = 0.0;
        item.ImagePath = imagePath.native();
        const double W = found->second.Snapshot.ScaleWidth;
        const double H = found->second.Snapshot.ScaleHeight;
        const double w = info.Width;
        const double h = info.Height;
        // The smaller factor fits the picture into 36 percent of both sides and keeps its
        // proportions; small pictures are enlarged too. A picture of 400 by 400 on a document of
        // 1000 by 500 gets min(0.9, 0.45) = 0.45, so it is placed 180 by 180, from (410, 160) to
        // (590, 340).
        const double scale = std::min(0.36 * W / std::max(w, 1.0), 0.36 * H / std::max(h, 1.0));
        // Very long or narrow pictures keep at least one pixel on each side: 10000 by 1 on 100 by
        // 100 would otherwise be 0.0036 high.
        const double placedWidth = std::max(scale * w, 1.0);
        const double placedHeight = std::max(scale * h, 1.0);
        item.StartX = (W - placedWidth) / 2.0;
        item.StartY = (H - placedHeight) / 2.0;
        item.EndX = item.StartX + placedWidth;
        item.EndY = item.StartY + placedHeight;
    }
    if (ToolStatus added = AddImageAnnotation(documentId, std::move(item)); !ToolStatusSucceeded(added))
    {
        return added;
    }
    std::lock_guard lock(mutex_);
    const auto found = documents_.find(std::wstring(documentId));
    // Looked up again because the lock was released in between and the document may have been
    // closed since.
    if (found == documents_.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.0e5b220a89ebaf6a");
    }
    out = found->second.Snapshot;
    return {};
}

// Puts a new layer at the end of the list and selects it. Checks that need no record, including
// the look at the file system, come before the lock.
ToolStatus MediaToolDocumentStore::AddImageAnnotation(std::wstring_view documentId, ImageAnnotationItem item)
{
    if (IsBlank(documentId))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.8afbdb2ac69bf914");
    }
    if (IsBlank(item.Id))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.45268ab17acc4bda");
    }
    if (!IsSupportedKind(item.Kind))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.1ca20d2c7b83f948");
    }
    if (!Media::ImageAnnotationTool::HasValidGeometry(item))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.e8f466beabd202bd");
    }
    std::error_code error;
    // Other kinds skip the file test altogether. The error code form of exists does not throw, and
    // a path that cannot be examined counts as missing.
    if (item.Kind == ImageAnnotationKind::Image && (item.ImagePath.empty() || !fs::exists(item.ImagePath, error)))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.feac08c64a2b1c42");
    }
    item.Opacity = std::clamp(item.Opacity, 0.0, 1.0);

    std::lock_guard lock(mutex_);
    const auto found = documents_.find(std::wstring(documentId));
    if (found == documents_.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.445123827b81");
    }
    DocumentRecord& record = found->second;
    if (record.Snapshot.Kind != MediaToolDocumentKind::ImageAnnotation)
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.MediaToolDocumentStore.7ced12bcba9b");
    }
    ImageAnnotationLayer layer;
    layer.Id = item.Id;
    // The name depends on how many layers of this kind exist, so the count is taken before the new
    // layer joins the list.
    layer.Name = Media::NextImageAnnotationLayerName(item, CountNamedImageAnnotationLayers(record.Layers, item.Kind));
    layer.Visible = true;
    layer.Locked = false;
    layer.Opacity = 1.0;
    // Asked before history is touched: if the settings cannot be read, the document keeps its
    // layers, its undo steps and its redo stack.
    if (ToolStatus remembered = ApplyRememberedLayerSettings(imageRuntimeCalls_, runtime_, item, layer.Opacity);
        !ToolStatusSucceeded(remembered))
    {
        return remembered;
    }
    layer.Item = std::move(item);

    // Adding cannot be refused any more, so the old state is saved now. Clearing redo is needed
    // because those steps lead on from a state that this edit leaves behind.
    PushImageAnnotationHistoryLocked(record);
    record.RedoStack.clear();
    // The id is copied before the next line moves the layer away.
    record.SelectedLayerId = layer.Id;
    record.Layers.push_back(std::move(layer));
    record.LayerRevision += 1;
    SetStatus(record.Snapshot, L"Layer added.", L"native.f8c5caf98c74f5ce", ImageLayerCountText(record.Layers.size()));
    UpdateMediaToolDocumentFlags(record.Snapshot);
    // A failed redraw returns before the journal is written. The new layer and its undo step are
    // already in the record then.
    if (ToolStatus rendered = RenderImageAnnotationSurfacesLocked(documentId); !ToolStatusSucceeded(rendered))
    {
        return rendered;
    }
    return PersistJournalLocked();
}

// Replaces the content of the layer whose id equals the item's id and selects that layer. The
// checks match those of AddImageAnnotation, but the remembered settings are not applied, so the
// given values count.
ToolStatus MediaToolDocumentStore::UpdateImageAnnotationLayer(std::wstring_view documentId, ImageAnnotationItem item)
{
    if (IsBlank(documentId))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.f7c5f04d3b5caaa6");
    }
    if (IsBlank(item.Id))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.c521a3e72146b366");
    }
    if (!IsSupportedKind(item.Kind))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.MediaToolDocumentStore.d9d7327bf159");
    }
    if (!Media::ImageAnnotationTool::HasValidGeometry(item))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.MediaToolDocumentStore.9f556ac50646");
    }
    std::error_code error;
    if (item.Kind == ImageAnnotationKind::Image && (item.ImagePath.empty() || !fs::exists(item.ImagePath, error)))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.MediaToolDocumentStore.5380b23c3da6");
    }
    item.Opacity = std::clamp(item.Opacity, 0.0, 1.0);

    std::lock_guard lock(mutex_);
    const auto found = documents_.find(std::wstring(documentId));
    if (found == documents_.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.37d7eec176df");
    }
    DocumentRecord& record = found->second;
    if (record.Snapshot.Kind != MediaToolDocumentKind::ImageAnnotation)
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.MediaToolDocumentStore.5231bd6f576d");
    }
    auto layer = FindLayer(record.Layers, item.Id);
    if (layer == record.Layers.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.aaa0593c18885405", item.Id);
    }
    // Refused before history is written, so an attempt on a locked layer leaves no empty undo
    // step.
    if (layer->Locked)
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.5ca6301251ef629b", layer->Name);
    }
    const std::size_t position = static_cast<std::size_t>(layer - record.Layers.begin());
    PushImageAnnotationHistoryLocked(record);
    record.RedoStack.clear();
    ImageAnnotationLayer& edited = record.Layers[position];
    // The item alone is exchanged: the layer's name, visibility, opacity and place in the list
    // stay as they were.
    edited.Item = std::move(item);
    record.SelectedLayerId = edited.Id;
    record.LayerRevision += 1;
    SetStatus(record.Snapshot, L"Layer edited.", L"native.1c6ad864ed7a2b6a", edited.Name);
    UpdateMediaToolDocumentFlags(record.Snapshot);
    if (ToolStatus rendered = RenderImageAnnotationSurfacesLocked(documentId); !ToolStatusSucceeded(rendered))
    {
        return rendered;
    }
    return PersistJournalLocked();
}

// Empties the document, the base image layer included. Input path and image size stay, so the
// document can still be drawn, and an undo step holds what was removed.
ToolStatus MediaToolDocumentStore::ClearImageAnnotations(std::wstring_view documentId)
{
    if (IsBlank(documentId))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.15f4d0775538dc83");
    }
    std::lock_guard lock(mutex_);
    const auto found = documents_.find(std::wstring(documentId));
    if (found == documents_.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.05b836ebdb3f9346");
    }
    DocumentRecord& record = found->second;
    if (record.Snapshot.Kind != MediaToolDocumentKind::ImageAnnotation)
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.30b273376ecdf468");
    }
    // An already empty document gets no undo step and keeps its redo stack; the status, the redraw
    // and the journal follow all the same.
    if (!record.Layers.empty() || !record.Effects.empty())
    {
        PushImageAnnotationHistoryLocked(record);
        record.RedoStack.clear();
    }
    record.Layers.clear();
    record.Effects.clear();
    record.SelectedLayerId.clear();
    record.SelectedEffectId.clear();
    // Both counters rise because layers and effects are read through separate snapshots, each with
    // its own revision.
    record.LayerRevision += 1;
    record.EffectRevision += 1;
    SetStatus(record.Snapshot, L"Image editor cleared.", L"native.a99024005354f07c",
              ImageLayerCountText(0) + L" " + ImageEffectCountText(0));
    UpdateMediaToolDocumentFlags(record.Snapshot);
    if (ToolStatus rendered = RenderImageAnnotationSurfacesLocked(documentId); !ToolStatusSucceeded(rendered))
    {
        return rendered;
    }
    return PersistJournalLocked();
}

// Changes which layer is selected, or none for a blank id. This is no edit: there is no undo step,
// LayerRevision stays the same and nothing is journaled, but the surfaces are redrawn for the
// selection frame.
ToolStatus MediaToolDocumentStore::SelectImageAnnotationLayer(std::wstring_view documentId, std::wstring_view layerId)
{
    if (IsBlank(documentId))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.5aa7bb0e0b69089c");
    }
    std::lock_guard lock(mutex_);
    const auto found = documents_.find(std::wstring(documentId));
    if (found == documents_.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.fd9b79741760");
    }
    DocumentRecord& record = found->second;
    if (record.Snapshot.Kind != MediaToolDocumentKind::ImageAnnotation)
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.MediaToolDocumentStore.e97640080817");
    }
    if (IsBlank(layerId))
    {
        record.SelectedLayerId.clear();
        record.Snapshot.StatusMessage = L"No layer selected.";
        record.Snapshot.StatusMessageKey = L"native.0261fb2f756edb6d";
    }
    else
    {
        const auto layer = FindLayer(record.Layers, layerId);
        if (layer == record.Layers.end())
        {
            return Refuse(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.695b9f47547c", layerId);
        }
        // Set after the layer has been found, so an unknown id leaves the earlier selection in
        // place.
        record.SelectedLayerId = layer->Id;
        SetStatus(record.Snapshot, L"Layer selected.", L"native.3372235e701be08b", layer->Name);
    }
    return RenderImageAnnotationSurfacesLocked(documentId);
}

// Removes one layer and, if it was the selected one, moves the selection to the last layer left.
ToolStatus MediaToolDocumentStore::DeleteImageAnnotationLayer(std::wstring_view documentId, std::wstring_view layerId)
{
    if (IsBlank(documentId) || IsBlank(layerId))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.834ddb9841bf7e1c");
    }
    std::lock_guard lock(mutex_);
    const auto found = documents_.find(std::wstring(documentId));
    if (found == documents_.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.feb71ecb7a36");
    }
    DocumentRecord& record = found->second;
    if (record.Snapshot.Kind != MediaToolDocumentKind::ImageAnnotation)
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.MediaToolDocumentStore.7afb875fc320");
    }
    const auto layer = FindLayer(record.Layers, layerId);
    if (layer == record.Layers.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.0bba5aa87042", layerId);
    }
    const std::size_t position = static_cast<std::size_t>(layer - record.Layers.begin());
    PushImageAnnotationHistoryLocked(record);
    record.RedoStack.clear();
    // Compared before the erase, because afterwards the same position holds the next layer or
    // nothing.
    const bool selected = record.SelectedLayerId == record.Layers[position].Id;
    record.Layers.erase(record.Layers.begin() + static_cast<std::ptrdiff_t>(position));
    if (selected)
    {
        // Deleting the selected B from A, B, C selects C; deleting the last remaining layer clears
        // the selection. If another layer was selected, that selection stays.
        record.SelectedLayerId = record.Layers.empty() ? std::wstring() : record.Layers.back().Id;
    }
    record.LayerRevision += 1;
    SetStatus(record.Snapshot, L"Layer deleted.", L"native.75969844b0b334d4",
              ImageLayerCountText(record.Layers.size()));
    UpdateMediaToolDocumentFlags(record.Snapshot);
    if (ToolStatus rendered = RenderImageAnnotationSurfacesLocked(documentId); !ToolStatusSucceeded(rendered))
    {
        return rendered;
    }
    return PersistJournalLocked();
}

// Copies the layers out for a reader. All results are taken under one lock, so list, selection,
// revision and status belong to the same moment.
ToolStatus MediaToolDocumentStore::SnapshotImageAnnotationLayers(std::wstring_view documentId,
                                                                 std::vector<ImageAnnotationLayerSnapshot>& layers,
                                                                 std::wstring& selectedLayerId, std::uint64_t& revision,
                                                                 std::wstring& statusText) const
{
    // Emptied before the first check, so a refused call does not leave the caller with results of
    // an earlier one.
    layers.clear();
    selectedLayerId.clear();
    revision = 0;
    statusText.clear();
    if (IsBlank(documentId))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.48e854213157acbe");
    }
    std::lock_guard lock(mutex_);
    const auto found = documents_.find(std::wstring(documentId));
    if (found == documents_.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.7c4731603431465b");
    }
    const DocumentRecord& record = found->second;
    if (record.Snapshot.Kind != MediaToolDocumentKind::ImageAnnotation)
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.9dacb70b29341060");
    }
    layers.reserve(record.Layers.size());
    for (std::size_t index = 0; index < record.Layers.size(); ++index)
    {
        const ImageAnnotationLayer& layer = record.Layers[index];
        const ImageAnnotationItem& item = layer.Item;
        ImageAnnotationLayerSnapshot copy;
        copy.Id = layer.Id;
        copy.Name = layer.Name;
        copy.Kind = item.Kind;
        copy.Color = item.Color;
        copy.BorderColor = item.BorderColor;
        copy.Visible = layer.Visible;
        copy.Locked = layer.Locked;
        copy.Selected = layer.Id == record.SelectedLayerId;
        // The position in the stored order, starting at 0. Index and point count are limited to 32
        // bits, though the points themselves are copied in full.
        copy.Index = FittedIndex(index);
        copy.LayerOpacity = layer.Opacity;
        copy.PointCount = FittedIndex(item.Points.size());
        copy.Points = item.Points;
        copy.StartX = item.StartX;
        copy.StartY = item.StartY;
        copy.EndX = item.EndX;
        copy.EndY = item.EndY;
        copy.Thickness = item.Thickness;
        copy.Opacity = item.Opacity;
        copy.Text = item.Text;
        copy.FontFamily = item.FontFamily;
        copy.FontSize = item.FontSize;
        copy.FontWeight = item.FontWeight;
        copy.FontFlags = item.FontFlags;
        copy.Rotation = item.Rotation;
        copy.ImagePath = item.ImagePath;
        layers.push_back(std::move(copy));
    }
    selectedLayerId = record.SelectedLayerId;
    revision = record.LayerRevision;
    // Translated while mutex_ is still held, as the text is made from the record's own status.
    statusText = StatusTextOf(record.Snapshot);
    return {};
}

// The counterpart for effects: the same steps as the layer snapshot, but with EffectRevision, so a
// reader can tell changes of effects from changes of layers.
ToolStatus MediaToolDocumentStore::SnapshotImageAnnotationEffects(std::wstring_view documentId,
                                                                  std::vector<ImageAnnotationEffectSnapshot>& effects,
                                                                  std::wstring& selectedEffectId,
                                                                  std::uint64_t& revision,
                                                                  std::wstring& statusText) const
{
    effects.clear();
    selectedEffectId.clear();
    revision = 0;
    statusText.clear();
    if (IsBlank(documentId))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.bb595fc5986aff53");
    }
    std::lock_guard lock(mutex_);
    const auto found = documents_.find(std::wstring(documentId));
    if (found == documents_.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.e39ebad52e0b");
    }
    const DocumentRecord& record = found->second;
    if (record.Snapshot.Kind != MediaToolDocumentKind::ImageAnnotation)
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.MediaToolDocumentStore.0f127f7555ff");
    }
    effects.reserve(record.Effects.size());
    for (std::size_t index = 0; index < record.Effects.size(); ++index)
    {
        const Media::ImageAnnotationEffect& effect = record.Effects[index];
        ImageAnnotationEffectSnapshot copy;
        copy.Id = effect.Id;
        copy.Name = effect.Name;
        // Passed on as a plain number, while the properties are copied with their own types.
        copy.Kind = static_cast<std::uint32_t>(effect.Kind);
        copy.Enabled = effect.Enabled;
        copy.Selected = effect.Id == record.SelectedEffectId;
        copy.Index = FittedIndex(index);
        copy.Properties = effect.Properties;
        effects.push_back(std::move(copy));
    }
    selectedEffectId = record.SelectedEffectId;
    revision = record.EffectRevision;
    statusText = StatusTextOf(record.Snapshot);
    return {};
}

// Looks up a document for an edit. The caller supplies the two status keys, so the refusals remain
// specific to the operation. The pointer is good while the caller holds mutex_ and the document is
// not erased.
ToolStatus MediaToolDocumentStore::FindImageDocumentLocked(std::wstring_view documentId, std::wstring_view notFoundKey,
                                                           std::wstring_view notImageKey, DocumentRecord*& record)
{
    // Null on each refusal, so a record from an earlier search cannot be used by mistake.
    record = nullptr;
    const auto found = documents_.find(std::wstring(documentId));
    if (found == documents_.end())
    {
        return Refuse(ToolStatusCode::NotFound, notFoundKey);
    }
    if (found->second.Snapshot.Kind != MediaToolDocumentKind::ImageAnnotation)
    {
        return Refuse(ToolStatusCode::InvalidArgument, notImageKey);
    }
    record = &found->second;
    return {};
}

// The common end of an edit: redraw first, and write the journal if that worked. History, revision
// and status have to be in place before the call, since it works from the record as it stands.
ToolStatus MediaToolDocumentStore::FinishImageEditLocked(std::wstring_view documentId)
{
    if (ToolStatus rendered = RenderImageAnnotationSurfacesLocked(documentId); !ToolStatusSucceeded(rendered))
    {
        return rendered;
    }
    return PersistJournalLocked();
}

// Shows or hides a layer as one undoable step. The selection is left alone; the drawing code
// leaves out the frame while the layer is hidden.
ToolStatus MediaToolDocumentStore::SetImageAnnotationLayerVisibility(std::wstring_view documentId,
                                                                     std::wstring_view layerId, bool visible)
{
    if (IsBlank(documentId) || IsBlank(layerId))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.55f6f578616b4357");
    }
    std::lock_guard lock(mutex_);
    DocumentRecord* record = nullptr;
    if (ToolStatus found = FindImageDocumentLocked(documentId, L"native.MediaToolDocumentStore.3c790c0c40fb",
                                                   L"native.MediaToolDocumentStore.abf2346f421b", record);
        !ToolStatusSucceeded(found))
    {
        return found;
    }
    const auto layer = FindLayer(record->Layers, layerId);
    if (layer == record->Layers.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.5fcc6300b88b", layerId);
    }
    // Asking for the present value succeeds without an undo step, a new revision or a redraw, so
    // repeated calls do not fill the history.
    if (layer->Visible == visible)
    {
        return {};
    }
    const std::size_t position = static_cast<std::size_t>(layer - record->Layers.begin());
    PushImageAnnotationHistoryLocked(*record);
    record->RedoStack.clear();
    ImageAnnotationLayer& changed = record->Layers[position];
    changed.Visible = visible;
    record->LayerRevision += 1;
    if (visible)
    {
        SetStatus(record->Snapshot, L"Layer shown.", L"native.3141d47ff40b9093", changed.Name);
    }
    else
    {
        SetStatus(record->Snapshot, L"Layer hidden.", L"native.7b0a323bfffdf33f", changed.Name);
    }
    return FinishImageEditLocked(documentId);
}

// Sets the opacity of the layer, which the drawing code multiplies with the item's own when it
// draws a fill or a picture.
ToolStatus MediaToolDocumentStore::SetImageAnnotationLayerOpacity(std::wstring_view documentId,
                                                                  std::wstring_view layerId, double opacity)
{
    // Infinite values and NaN are refused here; clamping would let NaN through into the layer.
    if (IsBlank(documentId) || IsBlank(layerId) || !std::isfinite(opacity))
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.e0615f19e7421586");
    }
    std::lock_guard lock(mutex_);
    DocumentRecord* record = nullptr;
    if (ToolStatus found = FindImageDocumentLocked(documentId, L"native.MediaToolDocumentStore.ec7d7b25afa4",
                                                   L"native.MediaToolDocumentStore.4d9a711593e5", record);
        !ToolStatusSucceeded(found))
    {
        return found;
    }
    const auto layer = FindLayer(record->Layers, layerId);
    if (layer == record->Layers.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.d95f5240f7f2", layerId);
    }
    const double clamped = std::clamp(opacity, 0.0, 1.0);
    // Compared after clamping: 1.7 on a layer at 1.0 becomes 1.0 and changes nothing, so no undo
    // step is made. The small tolerance also ignores differences that come from rounding.
    if (std::abs(layer->Opacity - clamped) < 0.00001)
    {
        return {};
    }
    const std::size_t position = static_cast<std::size_t>(layer - record->Layers.begin());
    PushImageAnnotationHistoryLocked(*record);
    record->RedoStack.clear();
    ImageAnnotationLayer& changed = record->Layers[position];
    changed.Opacity = clamped;
    record->LayerRevision += 1;
    SetStatus(record->Snapshot, L"Layer opacity changed.", L"native.e1f3babdb52318c8", changed.Name);
    return FinishImageEditLocked(documentId);
}

// Changes a layer's place in the order, which is also the order its elements are published in.
// move is a code from 1 to 4 that MovedImageAnnotationPosition turns into a target position.
ToolStatus MediaToolDocumentStore::MoveImageAnnotationLayer(std::wstring_view documentId, std::wstring_view layerId,
                                                            std::uint32_t move)
{
    if (IsBlank(documentId) || IsBlank(layerId) || move < 1 || move > 4)
    {
        return Refuse(ToolStatusCode::InvalidArgument, L"native.8f15dbb80a9e31be");
    }
    std::lock_guard lock(mutex_);
    DocumentRecord* record = nullptr;
    if (ToolStatus found = FindImageDocumentLocked(documentId, L"native.MediaToolDocumentStore.dfc338ecedbe",
                                                   L"native.MediaToolDocumentStore.d0005b9dca01", record);
        !ToolStatusSucceeded(found))
    {
        return found;
    }
    const auto layer = FindLayer(record->Layers, layerId);
    if (layer == record->Layers.end())
    {
        return Refuse(ToolStatusCode::NotFound, L"native.MediaToolDocumentStore.f3f3ba50fbcb", layerId);
    }
    const std::size_t from = static_cast<std::size_t>(layer - record->Layers.begin());
    const std::size_t to = MovedImageAnnotationPosition(from, record->Layers.size(), move);
    // The layer is already where the move would put it, so the call succeeds and leaves history
    // and redo alone.
    if (to == from)
    {
        return {};
    }
    PushImageAnnotationHistoryLocked(*record);
    record->RedoStack.clear();
    MoveImageAnnotationElement(record->Layers, from, to);
    record->LayerRevision += 1;
    // The layer now lies at its new position, so its name is read there; the iterator found
    // earlier may point at another layer by now.
    SetStatus(record->Snapshot, L"Layer moved.", L"native.07eccd6ba3643b17", record->Layers[to].Name);
    return FinishImageEditLocked(documentId);
}

} // namespace Orvex::Native::Tools
