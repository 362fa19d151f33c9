// The surface's attachment, tool and interaction state, the mapping from the host's
// view to image pixels, and the hit tests and cursors of the selection tool.

#include "tools/src/image/ImageAnnotationGpuSurface.h"

#include "tools/src/image/ImageAnnotationSurfaceGeometry.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Native::Tools
{

using Media::ImageAnnotationItem;
using Media::ImageAnnotationKind;
using Media::ImageAnnotationLayer;
using Media::ImageAnnotationPoint;
using namespace SurfaceDetail;

namespace
{

// Projects p onto the line through a and b and clamps the foot to the segment, so beyond either
// end the distance runs to that end point. With a (0,0), b (10,0) and p (13,4), t is 1.3, clamped
// to 1, and the result is hypot(3,4) = 5.
double SegmentDistance(ImageAnnotationPoint p, ImageAnnotationPoint a, ImageAnnotationPoint b) noexcept
{
    const double dx = b.X - a.X;
    const double dy = b.Y - a.Y;
    const double squared = dx * dx + dy * dy;
    // Two equal points would divide zero by zero below; a segment this short is measured as a
    // single point instead.
    if (squared <= 0.000001)
    {
        return std::hypot(p.X - a.X, p.Y - a.Y);
    }
    const double t = std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / squared, 0.0, 1.0);
    return std::hypot(p.X - (a.X + t * dx), p.Y - (a.Y + t * dy));
}

// The cursor for a handle.
std::uint32_t HandleFeedback(std::uint32_t handle) noexcept
{
    // Takes the numbers of HitTestSelectedHandle. Handles that face each other across the box
    // share a code, since they drag along the same axis: 4 and 5 sideways, 2 and 7 up and down, 1
    // and 8 on one diagonal, 3 and 6 on the other.
    switch (handle)
    {
    case 4:
    case 5:
        return 2;
    case 2:
    case 7:
        return 3;
    case 1:
    case 8:
        return 4;
    case 3:
    case 6:
        return 5;
    case 9:
        return 6;
    default:
        return 0;
    }
}

} // namespace

bool IsBlank(std::wstring_view text) noexcept
{
    // Empty text counts as blank, because all_of is true for an empty range.
    return std::all_of(text.begin(), text.end(),
                       [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; });
}

bool GetItemBounds(const ImageAnnotationItem& item, ImageAnnotationBounds& bounds)
{
    switch (item.Kind)
    {
    case ImageAnnotationKind::Text:
    {
        const double characters = static_cast<double>(item.Text.size());
        bounds.Left = item.StartX;
        bounds.Top = item.StartY;
        // An estimate that takes the text as one line and counts each character alike. Ten
        // characters at font size 40 give 0.58 * 40 * 10 = 232 pixels; short or empty text still
        // gets 48, so that it can be grabbed. A stored EndX can widen the box but not narrow it.
        bounds.Right =
            std::max(item.StartX + std::max(std::max(0.58 * item.FontSize, 8.0) * characters, 48.0), item.EndX);
        // One line of text: size 40 gives 50 pixels, and small fonts get at least 18.
        bounds.Bottom = std::max(item.StartY + std::max(1.25 * item.FontSize, 18.0), item.EndY);
        return true;
    }
    case ImageAnnotationKind::Pencil:
    {
        if (item.Points.empty())
        {
            bounds = {};
            return false;
        }
        // Starts from the first point rather than from zeros, which would pull the image's origin
        // into the box.
        bounds = {item.Points[0].X, item.Points[0].Y, item.Points[0].X, item.Points[0].Y};
        for (const ImageAnnotationPoint& point : item.Points)
        {
            bounds.Left = std::min(bounds.Left, point.X);
            bounds.Top = std::min(bounds.Top, point.Y);
            bounds.Right = std::max(bounds.Right, point.X);
            bounds.Bottom = std::max(bounds.Bottom, point.Y);
        }
        return true;
    }
    default:
        // An item may run from right to left or from the bottom up, so the ends are sorted per
        // axis.
        bounds.Left = std::min(item.StartX, item.EndX);
        bounds.Right = std::max(item.StartX, item.EndX);
        bounds.Top = std::min(item.StartY, item.EndY);
        bounds.Bottom = std::max(item.StartY, item.EndY);
        // The bounds are filled in even when the result is false.
        return bounds.Left < bounds.Right && bounds.Top < bounds.Bottom;
    }
}

ImageAnnotationGpuSurface::ImageAnnotationGpuSurface(OrvexRuntimeHandle runtime,
                                                     const ImageAnnotationRuntimeCalls& calls)
    : runtime_(runtime), calls_(calls)
{
}

ImageAnnotationGpuSurface::~ImageAnnotationGpuSurface()
{
    Detach();
}

ToolStatus ImageAnnotationGpuSurface::Attach(const ImageAnnotationEditorSurfaceAttach& attach)
{
    const auto positive = [](double scale) { return std::isfinite(scale) && scale > 0.0; };
    // Checked before Detach, so a refused attach leaves the present attachment and its gesture as
    // they were.
    if (IsBlank(attach.DocumentId) || IsBlank(attach.SurfaceId) || attach.Width == 0 || attach.Height == 0 ||
        attach.Generation == 0 || !positive(attach.XScale) || !positive(attach.YScale))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.e445a1ac0b42d26b");
    }
    // Must come before the assignment: Detach clears the runtime's state under the old surface id,
    // which the assignment overwrites.
    Detach();
    attach_ = attach;
    return {};
}

ToolStatus ImageAnnotationGpuSurface::Resize(std::uint32_t width, std::uint32_t height, double scaleX, double scaleY,
                                             bool visible, std::uint64_t generation)
{
    // A resize meant for an earlier attachment carries another generation and is refused. Attach
    // accepts no generation 0, so after Detach every resize fails here too.
    if (generation == 0 || attach_.Generation == 0 || generation != attach_.Generation)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument,
                                       L"native.e445a1ac0b42d26b.ImageAnnotationGpuSurface.context1");
    }
    // Nothing has been written yet, so a refused size leaves the old size, scales and visibility
    // together. An unusable scale, by contrast, is replaced by 1 further down and does not fail
    // the call.
    if (width == 0 || height == 0)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.bf15501b4a1f55bf");
    }
    attach_.Width = width;
    attach_.Height = height;
    // A scale that is not finite would turn every position into NaN.
    attach_.XScale = std::isfinite(scaleX) && scaleX > 0.0 ? scaleX : 1.0;
    attach_.YScale = std::isfinite(scaleY) && scaleY > 0.0 ? scaleY : 1.0;
    attach_.Visible = visible;
    return {};
}

void ImageAnnotationGpuSurface::Detach() noexcept
{
    // ResetInteraction is not noexcept, and an exception leaving this function would end the
    // process. Swallowing it also lets the clearing below go ahead.
    try
    {
        ResetInteraction();
    }
    catch (...)
    {
    }
    // Needs the generation and id, so it runs before both are reset. A surface that was never
    // attached, or is already detached, skips it, which makes a second Detach harmless.
    if (attach_.Generation != 0 && !attach_.SurfaceId.empty())
    {
        Clear(attach_.SurfaceId);
    }
    attach_.DocumentId.clear();
    attach_.SurfaceId.clear();
    attach_.Width = 0;
    attach_.Height = 0;
    attach_.XScale = 1.0;
    attach_.YScale = 1.0;
    attach_.Visible = true;
    attach_.Generation = 0;
}

ToolStatus ImageAnnotationGpuSurface::SetTool(ImageAnnotationEditorToolState tool)
{
    // Values that are not finite must be refused here, as std::clamp would pass a NaN through.
    // Out-of-range weights and flags are refused as well, while too large an opacity, thickness or
    // font size is only limited below: thickness 300 becomes 256, opacity 1.5 becomes 1.
    if (!std::isfinite(tool.Thickness) || tool.Thickness < 0.0 || tool.FontWeight < 100 || tool.FontWeight > 900 ||
        tool.FontFlags > 7 || !std::isfinite(tool.Opacity) || !std::isfinite(tool.FontSize) || tool.FontSize <= 0.0)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.413abe8e5b2262fd");
    }
    tool.Opacity = std::clamp(tool.Opacity, 0.0, 1.0);
    tool.Thickness = std::min(tool.Thickness, 256.0);
    tool.FontSize = std::clamp(tool.FontSize, 1.0, 512.0);
    if (IsBlank(tool.FontFamily))
    {
        tool.FontFamily = L"Segoe UI";
    }
    // Assigned last and as a whole, so a refused tool leaves the previous one in force.
    tool_ = std::move(tool);
    return {};
}

void ImageAnnotationGpuSurface::ResetInteraction()
{
    interaction_ = InteractionState{};
}

ImageAnnotationPoint ImageAnnotationGpuSurface::SurfaceToImagePoint(const ImageAnnotationEditorRenderState& state,
                                                                    double x, double y) const noexcept
{
    const auto axis = [](double position, std::uint32_t pixels, double scale, std::uint32_t image)
    {
        // The view's size in view units. With 1600 surface pixels at scale 2 the view is 800 units
        // wide, so position 200 gives u = 0.25, which is pixel 1000 of an image 4000 wide. The
        // lower limits keep both divisions away from zero, even while detached with width 0.
        const double units = std::max(static_cast<double>(pixels) / std::max(scale, 0.0001), 1.0);
        const double u = std::clamp(position / units, 0.0, 1.0);
        // A NaN position lands on the origin rather than spreading through the gesture.
        return (std::isnan(u) ? 0.0 : u) * std::max(static_cast<double>(image), 1.0);
    };
    return {axis(x, attach_.Width, attach_.XScale, state.ImageWidth),
            axis(y, attach_.Height, attach_.YScale, state.ImageHeight)};
}

double ImageAnnotationGpuSurface::ViewToImageX(const ImageAnnotationEditorRenderState& state,
                                               double units) const noexcept
{
    // Converts a length, not a position, so nothing is clamped. Seven units on a 4000 pixel image
    // in a view of 1600 surface pixels at scale 2 are 7 * 4000 * 2 / 1600 = 35 image pixels.
    return units * state.ImageWidth * attach_.XScale / std::max<double>(attach_.Width, 1.0);
}

double ImageAnnotationGpuSurface::ViewToImageY(const ImageAnnotationEditorRenderState& state,
                                               double units) const noexcept
{
    return units * state.ImageHeight * attach_.YScale / std::max<double>(attach_.Height, 1.0);
}

std::uint32_t ImageAnnotationGpuSurface::HitTestSelectedHandle(const ImageAnnotationEditorRenderState& state,
                                                               ImageAnnotationPoint p, std::wstring_view layerId) const
{
    if (layerId.empty())
    {
        return 0;
    }
    const ImageAnnotationLayer* layer = FindLayer(state, layerId, true);
    ImageAnnotationBounds bounds;
    if (layer == nullptr || !GetItemBounds(layer->Item, bounds))
    {
        return 0;
    }
    const ImageAnnotationBounds box = SelectionBox(layer->Item, bounds);
    // The reach is set in view units, so handles are equally easy to hit however large the image
    // is. The axes differ when the image is stretched.
    const double tx = ViewToImageX(state, 7.0);
    const double ty = ViewToImageY(state, 7.0);
    const ImageAnnotationPoint centre = Centre(box);
    const bool nearL = std::abs(p.X - box.Left) <= tx;
    const bool nearCX = std::abs(p.X - centre.X) <= tx;
    const bool nearR = std::abs(p.X - box.Right) <= tx;
    const bool nearT = std::abs(p.Y - box.Top) <= ty;
    const bool nearCY = std::abs(p.Y - centre.Y) <= ty;
    const bool nearB = std::abs(p.Y - box.Bottom) <= ty;
    // The order fixes the handle numbers, index plus one: 1 2 3 along the top, 4 and 5 at the
    // sides, 6 7 8 along the bottom. HandleFeedback relies on it.
    const bool handles[8] = {nearL && nearT,  nearCX && nearT, nearR && nearT,  nearL && nearCY,
                             nearR && nearCY, nearL && nearB,  nearCX && nearB, nearR && nearB};
    // On a box smaller than the reach several entries are true at once, and the lowest number
    // wins.
    for (std::uint32_t index = 0; index < 8; ++index)
    {
        if (handles[index])
        {
            return index + 1;
        }
    }
    // The rotation handle sits 24 view units above the top edge. With a reach of 7 it covers 17 to
    // 31 units above, clear of the top handles, which end at 7.
    if (nearCX && std::abs(p.Y - (box.Top - ViewToImageY(state, 24.0))) <= ty)
    {
        return 9;
    }
    return 0;
}

std::wstring ImageAnnotationGpuSurface::HitTestLayer(const ImageAnnotationEditorRenderState& state,
                                                     ImageAnnotationPoint p) const
{
    // Layers are stored bottom first, so walking backwards finds the topmost one. Hidden and
    // locked layers are passed over, and the point can reach what lies beneath them.
    for (auto layer = state.Layers.rbegin(); layer != state.Layers.rend(); ++layer)
    {
        if (!layer->Visible || layer->Locked)
        {
            continue;
        }
        const ImageAnnotationItem& item = layer->Item;
        // In image pixels, unlike the reach of the handles: thickness 4 gives 10, and anything
        // thinner than 2 gives 8.
        const double tol = std::max(item.Thickness + 6.0, 8.0);
        bool hit = false;
        switch (item.Kind)
        {
        case ImageAnnotationKind::Pencil:
            // Measured against the stroke itself rather than its box, so a point in the hollow of
            // a curve goes through to the layers below.
            for (std::size_t k = 1; k < item.Points.size() && !hit; ++k)
            {
                hit = SegmentDistance(p, item.Points[k - 1], item.Points[k]) <= tol;
            }
            break;
        case ImageAnnotationKind::Arrow:
            hit = SegmentDistance(p, {item.StartX, item.StartY}, {item.EndX, item.EndY}) <= tol;
            break;
        case ImageAnnotationKind::Text:
        case ImageAnnotationKind::Image:
        {
            ImageAnnotationBounds bounds;
            hit = GetItemBounds(item, bounds) && p.X >= bounds.Left - tol && p.X <= bounds.Right + tol &&
                  p.Y >= bounds.Top - tol && p.Y <= bounds.Bottom + tol;
            break;
        }
        default:
            // Does not use GetItemBounds, which refuses a flat box; here the tolerance still gives
            // such an item an area to hit.
            hit = p.X >= std::min(item.StartX, item.EndX) - tol && p.X <= std::max(item.StartX, item.EndX) + tol &&
                  p.Y >= std::min(item.StartY, item.EndY) - tol && p.Y <= std::max(item.StartY, item.EndY) + tol;
            break;
        }
        if (hit)
        {
            return layer->Id;
        }
    }
    return {};
}

std::uint32_t ImageAnnotationGpuSurface::PointerFeedback(const ImageAnnotationEditorRenderState& state, double x,
                                                         double y) const
{
    // The tool kind sits above the low eight bits and the cursor code within them: kind 3 yields
    // 768 + 7 = 775.
    const std::uint32_t tool = tool_.Kind * 256u;
    if (tool_.Kind != 0)
    {
        return 7u | tool;
    }
    // A running gesture keeps its cursor even when the pointer strays from the layer or handle it
    // began on, so this comes before the hit tests.
    switch (interaction_.Mode)
    {
    case modeMoving:
        return 1u | tool;
    case modeRotating:
        return 6u | tool;
    case modeResizing:
        return HandleFeedback(interaction_.Handle) | tool;
    default:
        break;
    }
    const ImageAnnotationPoint p = SurfaceToImagePoint(state, x, y);
    // Handles come before layers, because they lie on the selected layer's edge and would
    // otherwise be hidden by the layer hit.
    if (const std::uint32_t handle = HitTestSelectedHandle(state, p, state.SelectedLayerId); handle != 0)
    {
        return HandleFeedback(handle) | tool;
    }
    return (HitTestLayer(state, p).empty() ? 0u : 1u) | tool;
}

} // namespace Orvex::Native::Tools
