#pragma once

#include "orvex/runtime/types.h"
#include "tools/plan/ToolStatus.h"
#include "tools/src/image/ImageAnnotationDocuments.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One editing view of an image annotation document. The surface has no pixels of its
// own: every drawing turns the document's render state, with the running gesture's
// preview, the selection frame and the snap guides, into a flat list of designer
// elements in image pixels, published to the runtime under the surface id; the host's
// designer display draws it. Pointer gestures draw new annotations and move, resize
// and rotate existing ones; the surface never edits the document itself, it reports
// the finished item to the store.
namespace Orvex::Native::Tools
{

// What an attach receives and what the surface keeps of its attachment.
struct ImageAnnotationEditorSurfaceAttach
{
    std::wstring DocumentId;
    std::wstring SurfaceId;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    // Surface pixels per view unit.
    double XScale = 1.0;
    double YScale = 1.0;
    bool Visible = true;
    // 0 while detached.
    std::uint64_t Generation = 0;
};

// The active tool and the style of new annotations.
struct ImageAnnotationEditorToolState
{
    // 0 selection; 1 pencil, 2 highlight, 3 arrow, 4 text draw a new item of that kind.
    std::uint32_t Kind = 0;
    std::uint32_t Color = 0xFFF59E0B;
    std::uint32_t BorderColor = 0xFFF59E0B;
    double Thickness = 4.0;
    double Opacity = 1.0;
    std::wstring Text = L"Text";
    std::wstring FontFamily = L"Segoe UI";
    double FontSize = 40.0;
    std::uint32_t FontWeight = 400;
    std::uint32_t FontFlags = 0;
};

struct ImageAnnotationEditorPointerEvent
{
    // 1 press, 2 move, 3 release, 4 cancel.
    std::uint32_t Kind = 0;
    std::uint32_t Button = 0;
    std::uint64_t PointerId = 0;
    // View units from the view's top left.
    double X = 0.0;
    double Y = 0.0;
    // Bit 2 turns snapping off.
    std::uint32_t Modifiers = 0;
    std::uint32_t* FeedbackOut = nullptr;
};

struct ImageAnnotationEditorPointerResult
{
    bool Handled = false;
    // `SelectedLayerId` is the new selection; empty selects nothing.
    bool SelectionChanged = false;
    std::wstring SelectedLayerId;
    // A finished new annotation, which the store adds as a layer.
    std::optional<Media::ImageAnnotationItem> CreatedAnnotation;
    // The moved, resized or rotated item of the layer its id names.
    std::optional<Media::ImageAnnotationItem> UpdatedAnnotation;
};

// Image pixels.
struct ImageAnnotationBounds
{
    double Left = 0.0;
    double Top = 0.0;
    double Right = 0.0;
    double Bottom = 0.0;
};

// The box an item covers before rotation; false when it has none (a pencil without
// points, a flat rectangle or arrow). Text is measured roughly from its size.
bool GetItemBounds(const Media::ImageAnnotationItem& item, ImageAnnotationBounds& bounds);

// One designer element before it is encoded for the runtime.
struct ImageAnnotationDesignerElement
{
    std::wstring Id;
    std::uint32_t Kind = 6;
    double X = 0.0;
    double Y = 0.0;
    double Width = 1.0;
    double Height = 1.0;
    double Rotation = 0.0;
    double Opacity = 1.0;
    OrvexRuntimeDesignerColor Fill{0.0, 0.0, 0.0, 0.0};
    OrvexRuntimeDesignerColor Stroke{0.0, 0.0, 0.0, 0.0};
    double StrokeWidth = 0.0;
    std::wstring Text;
    std::wstring FontFamily;
    double FontSize = 0.0;
    std::uint32_t FontWeight = 400;
    std::uint32_t FontFlags = 0;
    std::wstring ImagePath;
    bool Dashed = false;
    std::vector<OrvexRuntimeDesignerImageEffectView> Effects;
};

class ImageAnnotationGpuSurface
{
public:
    // The gesture in progress; one at a time.
    struct InteractionState
    {
        // 0 idle, 1 drawing a new item, 2 moving, 3 resizing, 4 rotating.
        std::uint32_t Mode = 0;
        std::uint64_t PointerId = 0;
        std::wstring LayerId;
        Media::ImageAnnotationPoint StartPoint;
        Media::ImageAnnotationPoint LastPoint;
        // The item as it looks now.
        Media::ImageAnnotationItem PreviewItem;
        // The layer's item at press; every move, resize and rotation starts from it.
        Media::ImageAnnotationItem StartItem;
        std::uint32_t Handle = 0;
        double StartAngle = 0.0;
        double StartRotation = 0.0;
        double SnapX = 0.0;
        bool SnapXActive = false;
        double SnapY = 0.0;
        bool SnapYActive = false;
    };

    // `calls` must outlive the surface.
    ImageAnnotationGpuSurface(OrvexRuntimeHandle runtime, const ImageAnnotationRuntimeCalls& calls);
    ImageAnnotationGpuSurface(const ImageAnnotationGpuSurface&) = delete;
    ImageAnnotationGpuSurface& operator=(const ImageAnnotationGpuSurface&) = delete;
    // Removes the surface's designer state from the runtime.
    ~ImageAnnotationGpuSurface();

    // Detaches first; does not draw.
    ToolStatus Attach(const ImageAnnotationEditorSurfaceAttach& attach);
    ToolStatus Resize(std::uint32_t width, std::uint32_t height, double scaleX, double scaleY, bool visible,
                      std::uint64_t generation);
    // Never fails; the tool stays.
    void Detach() noexcept;
    const std::wstring& DocumentId() const noexcept { return attach_.DocumentId; }
    const std::wstring& SurfaceId() const noexcept { return attach_.SurfaceId; }
    std::uint64_t Generation() const noexcept { return attach_.Generation; }
    const ImageAnnotationEditorSurfaceAttach& Attachment() const noexcept { return attach_; }
    ToolStatus SetTool(ImageAnnotationEditorToolState tool);
    const ImageAnnotationEditorToolState& Tool() const noexcept { return tool_; }
    const InteractionState& Interaction() const noexcept { return interaction_; }
    void ResetInteraction();

    // A view position on the image; outside the view lands on the image's border.
    Media::ImageAnnotationPoint SurfaceToImagePoint(const ImageAnnotationEditorRenderState& state, double x,
                                                    double y) const noexcept;
    // 0, or the handle 1 to 8 (corners and edge centres, row by row) or 9 (rotation) of
    // the selected layer under `point`.
    std::uint32_t HitTestSelectedHandle(const ImageAnnotationEditorRenderState& state,
                                        Media::ImageAnnotationPoint point, std::wstring_view layerId) const;
    // The topmost visible, unlocked layer under `point`; empty when none.
    std::wstring HitTestLayer(const ImageAnnotationEditorRenderState& state, Media::ImageAnnotationPoint point) const;
    // The cursor for the position: a code 0 to 7, plus the tool kind times 256.
    std::uint32_t PointerFeedback(const ImageAnnotationEditorRenderState& state, double x, double y) const;
    ToolStatus HandlePointer(const ImageAnnotationEditorRenderState& state,
                             const ImageAnnotationEditorPointerEvent& event,
                             ImageAnnotationEditorPointerResult& result);

    // Publishes under the surface id while attached and visible.
    ToolStatus Render(const ImageAnnotationEditorRenderState& state) const;
    // The layers, bottom first, and with `includeInteraction` the running gesture's
    // preview, the selection frame and the snap guides.
    ToolStatus PublishRenderState(const ImageAnnotationEditorRenderState& state, std::wstring_view designerId,
                                  std::uint32_t surfaceWidth, std::uint32_t surfaceHeight, double scaleX, double scaleY,
                                  bool includeInteraction = false) const;
    // What PublishRenderState hands the runtime, before encoding.
    std::vector<ImageAnnotationDesignerElement> BuildElements(const ImageAnnotationEditorRenderState& state,
                                                              std::wstring_view designerId, std::uint32_t surfaceWidth,
                                                              std::uint32_t surfaceHeight, double scaleX, double scaleY,
                                                              bool includeInteraction) const;
    // Writes the layers at the image's own size as a PNG file; the temporary designer
    // state is removed again whatever the outcome.
    ToolStatus Export(const ImageAnnotationEditorRenderState& state, const std::filesystem::path& path) const;

    // The layers of the state, bottom first, drawn at `ratio` times their stroke
    // widths; `designerId` names the base image element.
    static std::vector<ImageAnnotationDesignerElement> LayerElements(const ImageAnnotationEditorRenderState& state,
                                                                     std::wstring_view designerId, double ratio);
    // The effect view the renderer applies for an effect.
    static OrvexRuntimeDesignerImageEffectView EffectView(const Media::ImageAnnotationEffect& effect);

private:
    // n view units in image pixels, per axis.
    double ViewToImageX(const ImageAnnotationEditorRenderState& state, double units) const noexcept;
    double ViewToImageY(const ImageAnnotationEditorRenderState& state, double units) const noexcept;
    Media::ImageAnnotationPoint Snapped(const ImageAnnotationEditorRenderState& state, Media::ImageAnnotationPoint p);
    std::optional<Media::ImageAnnotationItem> BuildMovedAnnotation(const ImageAnnotationEditorRenderState& state,
                                                                   std::wstring_view layerId, double dx,
                                                                   double dy) const;
    std::optional<Media::ImageAnnotationItem> BuildResizedAnnotation(Media::ImageAnnotationPoint q) const;
    std::optional<Media::ImageAnnotationItem> BuildRotatedAnnotation(Media::ImageAnnotationPoint q) const;
    void AddOverlays(const ImageAnnotationEditorRenderState& state, std::uint32_t surfaceWidth,
                     std::uint32_t surfaceHeight, double scaleX, double scaleY, double minScale, double ratio,
                     std::vector<ImageAnnotationDesignerElement>& elements) const;
    ToolStatus Publish(std::wstring_view designerId, std::uint64_t revision, std::uint32_t width, std::uint32_t height,
                       double cellSize, const std::vector<ImageAnnotationDesignerElement>& elements) const;
    void Clear(std::wstring_view designerId) const noexcept;

    OrvexRuntimeHandle runtime_{};
    const ImageAnnotationRuntimeCalls& calls_;
    ImageAnnotationEditorSurfaceAttach attach_;
    ImageAnnotationEditorToolState tool_;
    InteractionState interaction_;
};

} // namespace Orvex::Native::Tools
