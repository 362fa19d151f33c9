#pragma once

#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/displays.h"
#include "orvex/runtime/types.h"
#include "tools/plan/ToolStatus.h"
#include "tools/src/ImageAnnotationModel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The values an image annotation document's edits keep and hand out: the undo step,
// the state every drawing of a document starts from, the copies of layers and effects
// the interface reports, and the runtime calls the edits make.
namespace Orvex::Native::Tools
{

// Empty, or only spaces, tabs, carriage returns and line feeds.
bool IsBlank(std::wstring_view text) noexcept;

// One undo or redo step: a full copy of the editable picture.
struct ImageAnnotationHistoryEntry
{
    std::vector<Media::ImageAnnotationLayer> Layers;
    std::vector<Media::ImageAnnotationEffect> Effects;
    std::wstring SelectedLayerId;
    std::wstring SelectedEffectId;
    std::filesystem::path InputPath;
};

// Everything a renderer needs to draw one document; it shares nothing with the record.
struct ImageAnnotationEditorRenderState
{
    std::wstring DocumentId;
    std::filesystem::path InputPath;
    std::uint32_t ImageWidth = 0;
    std::uint32_t ImageHeight = 0;
    std::vector<Media::ImageAnnotationLayer> Layers;
    std::vector<Media::ImageAnnotationEffect> Effects;
    std::wstring SelectedLayerId;
    // Both revision counters in one value: changes whenever either does.
    std::uint64_t Revision = 0;
};

// One layer as the interface reports it; the item's values are copies.
struct ImageAnnotationLayerSnapshot
{
    std::wstring Id;
    std::wstring Name;
    Media::ImageAnnotationKind Kind = Media::ImageAnnotationKind::Highlight;
    std::uint32_t Color = 0;
    std::uint32_t BorderColor = 0;
    bool Visible = true;
    bool Locked = false;
    bool Selected = false;
    // Bottom is 0; 0xFFFFFFFF when the position does not fit.
    std::uint32_t Index = 0;
    double LayerOpacity = 1.0;
    // 0xFFFFFFFF when the count does not fit.
    std::uint32_t PointCount = 0;
    std::vector<Media::ImageAnnotationPoint> Points;
    double StartX = 0.0;
    double StartY = 0.0;
    double EndX = 0.0;
    double EndY = 0.0;
    double Thickness = 0.0;
    double Opacity = 1.0;
    std::wstring Text;
    std::wstring FontFamily;
    double FontSize = 0.0;
    std::uint32_t FontWeight = 400;
    std::uint32_t FontFlags = 0;
    double Rotation = 0.0;
    std::string ImagePath;
};

// One effect as the interface reports it, its properties copied field by field.
struct ImageAnnotationEffectSnapshot
{
    std::wstring Id;
    std::wstring Name;
    std::uint32_t Kind = 0;
    bool Enabled = true;
    bool Selected = false;
    std::uint32_t Index = 0;
    std::vector<Media::ImageAnnotationEffectProperty> Properties;
};

// The runtime exports the image edits call, replaceable so that tests can answer
// them; every member defaults to the export of the same name.
struct ImageAnnotationRuntimeCalls
{
    std::function<OrvexRuntimeStatus(OrvexRuntimeHandle, OrvexRuntimeCoreSettingsSnapshot*)> getSettingsSnapshot =
        orvex_runtime_core_get_settings_snapshot;
    std::function<void(OrvexRuntimeCoreSettingsSnapshot*)> disposeSettingsSnapshot =
        orvex_runtime_core_settings_snapshot_dispose;
    std::function<OrvexRuntimeStatus(OrvexRuntimeHandle, const OrvexRuntimeDesignerRenderStateUpdateArgs*)>
        updateDesignerRenderState = orvex_runtime_graphics_update_designer_render_state;
    std::function<OrvexRuntimeStatus(OrvexRuntimeHandle, const OrvexRuntimeDesignerImageExportArgs*)>
        exportDesignerImage = orvex_runtime_graphics_export_designer_image;
};

// Where a move takes the element at `from` in a list of `count`: 1 one place later
// (up the stack), 2 one earlier, 3 to the end (the top), 4 to the start.
inline std::size_t MovedImageAnnotationPosition(std::size_t from, std::size_t count, std::uint32_t move) noexcept
{
    switch (move)
    {
    case 1:
        return count == 0 ? 0 : std::min(from + 1, count - 1);
    case 2:
        return from == 0 ? 0 : from - 1;
    case 3:
        return count == 0 ? 0 : count - 1;
    case 4:
        return 0;
    default:
        return from;
    }
}

// Takes the element out and inserts it at `to`; the others keep their order.
template <typename T> void MoveImageAnnotationElement(std::vector<T>& list, std::size_t from, std::size_t to)
{
    const auto first = list.begin();
    if (from < to)
    {
        std::rotate(first + static_cast<std::ptrdiff_t>(from), first + static_cast<std::ptrdiff_t>(from) + 1,
                    first + static_cast<std::ptrdiff_t>(to) + 1);
    }
    else if (to < from)
    {
        std::rotate(first + static_cast<std::ptrdiff_t>(to), first + static_cast<std::ptrdiff_t>(from),
                    first + static_cast<std::ptrdiff_t>(from) + 1);
    }
}

// Reserves a file name in `folder` nobody uses yet by creating the file: two pastes or
// merges within the same millisecond must never share a file, or the first document's
// picture would silently become the second one. "-2", "-3", ... join the stem when
// "<stem>.png" is taken. False when no file could be made.
bool ReserveFreshImageAnnotationFile(const std::filesystem::path& folder, const std::wstring& stem,
                                     std::filesystem::path& reserved);

// PNG, JPEG, BMP, TGA, WebP and TIFF names, ignoring case.
bool IsLinkedImageOutputExtensionSupported(const std::filesystem::path& file);
// A name beside `target` that does not exist yet: "<stem>.orvex-<tag>-<pid>-<ticks>-<n>"
// and the extension; empty when 64 candidates are taken.
std::filesystem::path ResolveSiblingTemporaryPath(const std::filesystem::path& target, std::wstring_view tag,
                                                  const std::filesystem::path& extension);

// The layer every document starts with: the whole image file, at its full size.
Media::ImageAnnotationLayer CreateBaseImageLayer(const std::filesystem::path& imagePath, std::uint32_t width,
                                                 std::uint32_t height);
// Layers of the kind, the base image layer not counted: the number a new one is named with.
std::uint64_t CountNamedImageAnnotationLayers(const std::vector<Media::ImageAnnotationLayer>& layers,
                                              Media::ImageAnnotationKind kind);
// "1 layer.", "0 layers.", "2 effects.".
std::wstring ImageLayerCountText(std::uint64_t count);
std::wstring ImageEffectCountText(std::uint64_t count);
// Applies the layer settings remembered for the item's kind to the item and the layer
// opacity. Values found before a missing one stay applied.
ToolStatus ApplyRememberedLayerSettings(const ImageAnnotationRuntimeCalls& calls, OrvexRuntimeHandle runtime,
                                        Media::ImageAnnotationItem& item, double& layerOpacity);

} // namespace Orvex::Native::Tools
