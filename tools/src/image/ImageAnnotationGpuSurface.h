#pragma once

#include "orvex/runtime/types.h"
#include "tools/plan/ToolStatus.h"
#include "tools/src/image/ImageAnnotationDocuments.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// Draws an image annotation document through the runtime's designer renderer: the
// render state becomes a flat list of designer elements in image pixels, published
// under a designer id; an export publishes it at the image's own size under a
// temporary id and has the runtime write it as a PNG file.
namespace Orvex::Native::Tools
{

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
    ImageAnnotationGpuSurface(OrvexRuntimeHandle runtime, const ImageAnnotationRuntimeCalls& calls);

    // The layers of the state, bottom first, drawn at `ratio` times their stroke
    // widths; `designerId` names the base image element.
    static std::vector<ImageAnnotationDesignerElement> LayerElements(const ImageAnnotationEditorRenderState& state,
                                                                     std::wstring_view designerId, double ratio);
    // The effect view the renderer applies for an effect.
    static OrvexRuntimeDesignerImageEffectView EffectView(const Media::ImageAnnotationEffect& effect);

    ToolStatus PublishRenderState(const ImageAnnotationEditorRenderState& state, std::wstring_view designerId,
                                  std::uint32_t surfaceWidth, std::uint32_t surfaceHeight, double scaleX,
                                  double scaleY) const;
    // Writes the layers at the image's own size as a PNG file; the temporary designer
    // state is removed again whatever the outcome.
    ToolStatus Export(const ImageAnnotationEditorRenderState& state, const std::filesystem::path& path) const;

private:
    ToolStatus Publish(std::wstring_view designerId, std::uint64_t revision, std::uint32_t width, std::uint32_t height,
                       double cellSize, const std::vector<ImageAnnotationDesignerElement>& elements) const;
    void Clear(std::wstring_view designerId) const;

    OrvexRuntimeHandle runtime_{};
    const ImageAnnotationRuntimeCalls& calls_;
};

} // namespace Orvex::Native::Tools
