#pragma once

#include "runtime/graphics/composition/SceneItemPlacement.h"
#include "runtime/graphics/renderstate/SceneRecords.h"

#include <cstdint>
#include <filesystem>
#include <string>

// Still images, dynamic media images and the dynamic box (the fixed-aspect canvas a
// dynamic media picture or a document page is fitted, zoomed and scrolled into), and the
// geometry that places a picture of one size inside a target of another. Quads use the
// vertex layout of SceneItemQuad; a zero size anywhere gives a zero quad, which is not
// drawn.
namespace Orvex::Native::Graphics::GeneratedSources
{

using Composition::QuadVertices;

struct ImagePlan
{
    std::filesystem::path Path;
    std::uint32_t DynamicWidth = 0; // the dynamic box, 0 for a plain image source
    std::uint32_t DynamicHeight = 0;
    bool IsDynamicMedia = false;
    bool ApplyAlphaInLinearSpace = false;
    std::wstring Stretch = L"uniform";    // trimmed, lower case
    std::wstring FixedPoint = L"topleft"; // trimmed, lower case
    std::uint64_t Hash = 0;
};

struct DynamicBoxPlan
{
    std::uint32_t Width = 16;
    std::uint32_t Height = 9;
    std::wstring Stretch = L"uniform";
    std::wstring FixedPoint = L"topleft";
    std::uint32_t ZoomPercent = 100;
    float ScrollX = 0.0f; // -1..1; positive shows more of the right part
    float ScrollY = 0.0f; // -1..1; positive shows more of the lower part
    std::uint64_t Hash = 0;
};

struct SourcePreviewGeometry
{
    double X = 0.0;
    double Y = 0.0;
    double Width = 0.0;
    double Height = 0.0;
    QuadVertices Vertices{};
};

struct ClippedQuad
{
    QuadVertices Vertices{};
    bool Valid = false;
};

// The image of an "Image" or an image-showing "DynamicMedia" source; the content size is
// the decoded image's (0 x 0 before it is loaded) and sizes the dynamic box.
ImagePlan BuildImagePlan(const SceneRenderSource& source, std::uint32_t contentWidth, std::uint32_t contentHeight);

// The box of a dynamic media source for content of the given size, or the page box of a
// "PdfDocument" source with its zoom and scroll.
DynamicBoxPlan BuildDynamicBoxPlan(const SceneRenderSource& source, std::uint32_t contentWidth,
                                   std::uint32_t contentHeight);

// The image stretched and anchored inside the plan's dynamic box (the target).
QuadVertices DynamicMediaImageVertices(const ImagePlan& plan, std::uint32_t imageWidth, std::uint32_t imageHeight);

// The content placed in the box, zoomed about its centre and scrolled within its overflow.
QuadVertices DynamicBoxVertices(const DynamicBoxPlan& plan, std::uint32_t contentWidth, std::uint32_t contentHeight);

// The picture at its own size at the top left, or fitted and centred (with `snap`, a fit
// within a pixel of the target fills it).
SourcePreviewGeometry BuildSourcePreviewGeometry(std::uint32_t targetWidth, std::uint32_t targetHeight,
                                                 std::uint32_t sourceWidth, std::uint32_t sourceHeight,
                                                 bool naturalSize, bool snapToTarget);

// The picture fitted and centred, then moved by the offset in target pixels.
QuadVertices AspectFitVertices(std::uint32_t targetWidth, std::uint32_t targetHeight, std::uint32_t sourceWidth,
                               std::uint32_t sourceHeight, double offsetX, double offsetY);

// The fitted picture cut to a clip rectangle of the target, sampling only the visible
// part; not valid when nothing is visible.
ClippedQuad AspectFitClipVertices(std::uint32_t targetWidth, std::uint32_t targetHeight, std::uint32_t sourceWidth,
                                  std::uint32_t sourceHeight, double clipLeft, double clipTop, double clipRight,
                                  double clipBottom);

// The pixel rectangle (y down) of a target as a quad with the given texture window.
QuadVertices PixelRectVertices(double targetWidth, double targetHeight, double left, double top, double right,
                               double bottom, double u0 = 0.0, double v0 = 0.0, double u1 = 1.0,
                               double v1 = 1.0) noexcept;

// Wide setting text as a path; text that is not valid Unicode gives an empty path.
std::filesystem::path SettingPath(std::wstring_view text);

} // namespace Orvex::Native::Graphics::GeneratedSources
