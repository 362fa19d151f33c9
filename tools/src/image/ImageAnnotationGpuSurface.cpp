#include "tools/src/image/ImageAnnotationGpuSurface.h"

#include "foundation/core/RandomIdentifier.h"
#include "foundation/text/TextEncoding.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace Orvex::Native::Tools
{

namespace fs = std::filesystem;
using Media::ImageAnnotationEffect;
using Media::ImageAnnotationEffectKind;
using Media::ImageAnnotationEffectPropertyKind;
using Media::ImageAnnotationItem;
using Media::ImageAnnotationKind;
using Media::ImageAnnotationLayer;
using Media::ImageAnnotationPoint;

namespace
{

constexpr OrvexRuntimeDesignerColor transparent{0.0, 0.0, 0.0, 0.0};
constexpr OrvexRuntimeDesignerColor selectionBlue{0.23, 0.51, 0.96, 1.0};
constexpr OrvexRuntimeDesignerColor guideCyan{0.1, 0.85, 0.9, 1.0};
constexpr std::uint32_t noSnapModifier = 4;

constexpr std::uint32_t modeIdle = 0;
constexpr std::uint32_t modeDrawing = 1;
constexpr std::uint32_t modeMoving = 2;
constexpr std::uint32_t modeResizing = 3;
constexpr std::uint32_t modeRotating = 4;

double Degrees(double radians) noexcept
{
    return radians * 180.0 / std::numbers::pi;
}

OrvexRuntimeDesignerColor ColorOf(std::uint32_t argb, double alpha) noexcept
{
    return {static_cast<double>((argb >> 16) & 0xFFu) / 255.0, static_cast<double>((argb >> 8) & 0xFFu) / 255.0,
            static_cast<double>(argb & 0xFFu) / 255.0, alpha};
}

ImageAnnotationPoint Rotated(ImageAnnotationPoint p, ImageAnnotationPoint centre, double degrees) noexcept
{
    if (std::abs(degrees) <= 0.001)
    {
        return p;
    }
    const double radians = degrees * std::numbers::pi / 180.0;
    const double dx = p.X - centre.X;
    const double dy = p.Y - centre.Y;
    return {centre.X + dx * std::cos(radians) - dy * std::sin(radians),
            centre.Y + dx * std::sin(radians) + dy * std::cos(radians)};
}

double SegmentDistance(ImageAnnotationPoint p, ImageAnnotationPoint a, ImageAnnotationPoint b) noexcept
{
    const double dx = b.X - a.X;
    const double dy = b.Y - a.Y;
    const double squared = dx * dx + dy * dy;
    if (squared <= 0.000001)
    {
        return std::hypot(p.X - a.X, p.Y - a.Y);
    }
    const double t = std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / squared, 0.0, 1.0);
    return std::hypot(p.X - (a.X + t * dx), p.Y - (a.Y + t * dy));
}

ImageAnnotationPoint Centre(const ImageAnnotationBounds& bounds) noexcept
{
    return {(bounds.Left + bounds.Right) / 2.0, (bounds.Top + bounds.Bottom) / 2.0};
}

// The selection frame: the bounds with room for the stroke.
ImageAnnotationBounds SelectionBox(const ImageAnnotationItem& item, const ImageAnnotationBounds& bounds) noexcept
{
    const double pad = std::max(item.Thickness + 4.0, 6.0);
    return {bounds.Left - pad, bounds.Top - pad, bounds.Right + pad, bounds.Bottom + pad};
}

// A line drawn as a rotated rectangle; nothing when it has no width or length.
void AddLine(std::vector<ImageAnnotationDesignerElement>& out, std::wstring id, ImageAnnotationPoint a,
             ImageAnnotationPoint b, double width, OrvexRuntimeDesignerColor color)
{
    const double dx = b.X - a.X;
    const double dy = b.Y - a.Y;
    const double length = std::hypot(dx, dy);
    if (width <= 0.0 || length <= 0.0001)
    {
        return;
    }
    ImageAnnotationDesignerElement line;
    line.Id = std::move(id);
    line.Kind = 1;
    line.X = (a.X + b.X) / 2.0 - length / 2.0;
    line.Y = (a.Y + b.Y) / 2.0 - width / 2.0;
    line.Width = length;
    line.Height = width;
    line.Rotation = Degrees(std::atan2(dy, dx));
    line.Fill = color;
    line.Stroke = transparent;
    out.push_back(std::move(line));
}

std::wstring WidePath(const std::string& path)
{
    std::wstring wide;
    if (!Core::Text::TryUtf8ToWide(path, wide))
    {
        wide.clear();
    }
    return wide;
}

void AddItem(std::vector<ImageAnnotationDesignerElement>& out, const ImageAnnotationItem& item, double layerOpacity,
             const std::wstring& prefix, double ratio, const ImageAnnotationEditorRenderState& state,
             std::wstring_view designerId, bool baseImage)
{
    const double lo = std::clamp(layerOpacity, 0.0, 1.0);
    const double fillAlpha = lo * std::clamp(item.Opacity, 0.0, 1.0);
    const OrvexRuntimeDesignerColor fill = ColorOf(item.Color, fillAlpha);
    const OrvexRuntimeDesignerColor stroke = ColorOf(item.BorderColor, lo);
    const double sw = std::max(item.Thickness, 0.0) * ratio;
    ImageAnnotationBounds bounds;
    const bool valid = GetItemBounds(item, bounds);
    const ImageAnnotationPoint centre = Centre(bounds);

    const auto boxed = [&](std::uint32_t kind)
    {
        ImageAnnotationDesignerElement element;
        element.Id = prefix;
        element.Kind = kind;
        element.X = bounds.Left;
        element.Y = bounds.Top;
        element.Width = std::max(bounds.Right - bounds.Left, 1.0);
        element.Height = std::max(bounds.Bottom - bounds.Top, 1.0);
        element.Rotation = item.Rotation;
        return element;
    };

    switch (item.Kind)
    {
    case ImageAnnotationKind::Pencil:
        for (std::size_t k = 1; k < item.Points.size(); ++k)
        {
            AddLine(out, prefix + L"_pencil_" + std::to_wstring(k), Rotated(item.Points[k - 1], centre, item.Rotation),
                    Rotated(item.Points[k], centre, item.Rotation), sw, stroke);
        }
        return;
    case ImageAnnotationKind::Arrow:
    {
        if (sw <= 0.0)
        {
            return;
        }
        const ImageAnnotationPoint a = Rotated({item.StartX, item.StartY}, centre, item.Rotation);
        const ImageAnnotationPoint b = Rotated({item.EndX, item.EndY}, centre, item.Rotation);
        AddLine(out, prefix + L"_arrow_shaft", a, b, sw, stroke);
        const double dx = b.X - a.X;
        const double dy = b.Y - a.Y;
        const double length = std::hypot(dx, dy);
        if (length > 0.5)
        {
            const double side = std::max(5.0 * item.Thickness, 12.0);
            const ImageAnnotationPoint head{b.X - dx / length * side / 2.0, b.Y - dy / length * side / 2.0};
            ImageAnnotationDesignerElement triangle;
            triangle.Id = prefix + L"_arrow_head";
            triangle.Kind = 3;
            triangle.X = head.X - side / 2.0;
            triangle.Y = head.Y - side / 2.0;
            triangle.Width = side;
            triangle.Height = side;
            triangle.Rotation = Degrees(std::atan2(dy, dx)) + 90.0;
            triangle.Fill = stroke;
            triangle.Stroke = transparent;
            out.push_back(std::move(triangle));
        }
        return;
    }
    case ImageAnnotationKind::Text:
    {
        if (!valid || IsBlank(item.Text))
        {
            return;
        }
        ImageAnnotationDesignerElement text = boxed(4);
        text.Fill = fill;
        text.Stroke = transparent;
        text.Text = item.Text;
        text.FontFamily = IsBlank(item.FontFamily) ? std::wstring(L"Segoe UI") : item.FontFamily;
        text.FontSize = item.FontSize;
        text.FontWeight = item.FontWeight;
        text.FontFlags = item.FontFlags;
        out.push_back(std::move(text));
        return;
    }
    case ImageAnnotationKind::Image:
    {
        if (!valid || item.ImagePath.empty())
        {
            return;
        }
        ImageAnnotationDesignerElement image = boxed(5);
        image.Opacity = std::clamp(item.Opacity, 0.0, 1.0) * lo;
        image.Fill = transparent;
        image.Stroke = stroke;
        image.StrokeWidth = sw;
        image.ImagePath = WidePath(item.ImagePath);
        if (baseImage)
        {
            if (!state.DocumentId.empty())
            {
                image.Id = std::wstring(designerId) + L'\x1F' + std::wstring(Media::BaseImageLayerId) + L'\x1F' +
                           state.DocumentId;
            }
            for (const ImageAnnotationEffect& effect : state.Effects)
            {
                if (effect.Enabled)
                {
                    image.Effects.push_back(ImageAnnotationGpuSurface::EffectView(effect));
                }
            }
        }
        out.push_back(std::move(image));
        return;
    }
    default:
    {
        if (!valid)
        {
            return;
        }
        ImageAnnotationDesignerElement box = boxed(1);
        box.Fill = fill;
        box.Stroke = stroke;
        box.StrokeWidth = sw;
        out.push_back(std::move(box));
        return;
    }
    }
}

// The layers, bottom first; the layer `previewId` (when set) is drawn from `preview`.
std::vector<ImageAnnotationDesignerElement> ElementsOf(const ImageAnnotationEditorRenderState& state,
                                                       std::wstring_view designerId, double ratio,
                                                       const std::wstring* previewId,
                                                       const ImageAnnotationItem* preview)
{
    std::size_t points = 0;
    for (const auto& layer : state.Layers)
    {
        points += layer.Item.Points.size();
    }
    std::vector<ImageAnnotationDesignerElement> elements;
    elements.reserve(state.Layers.size() + points + 32);
    for (const auto& layer : state.Layers)
    {
        if (!layer.Visible)
        {
            continue;
        }
        const bool previewed = previewId != nullptr && layer.Id == *previewId;
        AddItem(elements, previewed ? *preview : layer.Item, layer.Opacity, layer.Id, ratio, state, designerId,
                layer.Id == Media::BaseImageLayerId);
    }
    return elements;
}

std::u16string Utf16(std::wstring_view text)
{
    std::u16string converted;
    if (!Core::Text::TryWideToUtf16(text, converted))
    {
        throw std::invalid_argument("Image editor text is not valid Unicode.");
    }
    return converted;
}

OrvexRuntimeTextView View(const std::u16string& text) noexcept
{
    OrvexRuntimeTextView view{};
    view.size = sizeof(view);
    view.data = text.empty() ? nullptr : text.data();
    view.length = text.size();
    return view;
}

struct EffectParameter
{
    std::wstring_view key;
    double fallback;
};

// The cursor for a handle.
std::uint32_t HandleFeedback(std::uint32_t handle) noexcept
{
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

// A new annotation's id: random, else from the process and the monotonic clock.
std::wstring NewAnnotationId()
{
    std::wstring id;
    if (Core::Platform::TryCreateRandomIdentifier(L"annotation", id))
    {
        return id;
    }
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    return L"annotation_" + std::to_wstring(::getpid()) + L"_" + std::to_wstring(ticks);
}

const ImageAnnotationLayer* FindLayer(const ImageAnnotationEditorRenderState& state, std::wstring_view id,
                                      bool visibleUnlocked) noexcept
{
    for (const ImageAnnotationLayer& layer : state.Layers)
    {
        if (layer.Id == id && (!visibleUnlocked || (layer.Visible && !layer.Locked)))
        {
            return &layer;
        }
    }
    return nullptr;
}

} // namespace

bool IsBlank(std::wstring_view text) noexcept
{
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
        bounds.Right =
            std::max(item.StartX + std::max(std::max(0.58 * item.FontSize, 8.0) * characters, 48.0), item.EndX);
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
        bounds.Left = std::min(item.StartX, item.EndX);
        bounds.Right = std::max(item.StartX, item.EndX);
        bounds.Top = std::min(item.StartY, item.EndY);
        bounds.Bottom = std::max(item.StartY, item.EndY);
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
    if (IsBlank(attach.DocumentId) || IsBlank(attach.SurfaceId) || attach.Width == 0 || attach.Height == 0 ||
        attach.Generation == 0 || !positive(attach.XScale) || !positive(attach.YScale))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.e445a1ac0b42d26b");
    }
    Detach();
    attach_ = attach;
    return {};
}

ToolStatus ImageAnnotationGpuSurface::Resize(std::uint32_t width, std::uint32_t height, double scaleX, double scaleY,
                                             bool visible, std::uint64_t generation)
{
    if (generation == 0 || attach_.Generation == 0 || generation != attach_.Generation)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument,
                                       L"native.e445a1ac0b42d26b.ImageAnnotationGpuSurface.context1");
    }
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
    try
    {
        ResetInteraction();
    }
    catch (...)
    {
    }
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
    return units * state.ImageWidth * attach_.XScale / std::max<double>(attach_.Width, 1.0);
}

double ImageAnnotationGpuSurface::ViewToImageY(const ImageAnnotationEditorRenderState& state,
                                               double units) const noexcept
{
    return units * state.ImageHeight * attach_.YScale / std::max<double>(attach_.Height, 1.0);
}

std::uint32_t ImageAnnotationGpuSurface::HitTestSelectedHandle(const ImageAnnotationEditorRenderState& state,
                                                               ImageAnnotationPoint p,
                                                               std::wstring_view layerId) const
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
    const double tx = ViewToImageX(state, 7.0);
    const double ty = ViewToImageY(state, 7.0);
    const ImageAnnotationPoint centre = Centre(box);
    const bool nearL = std::abs(p.X - box.Left) <= tx;
    const bool nearCX = std::abs(p.X - centre.X) <= tx;
    const bool nearR = std::abs(p.X - box.Right) <= tx;
    const bool nearT = std::abs(p.Y - box.Top) <= ty;
    const bool nearCY = std::abs(p.Y - centre.Y) <= ty;
    const bool nearB = std::abs(p.Y - box.Bottom) <= ty;
    const bool handles[8] = {nearL && nearT,  nearCX && nearT, nearR && nearT,  nearL && nearCY,
                             nearR && nearCY, nearL && nearB,  nearCX && nearB, nearR && nearB};
    for (std::uint32_t index = 0; index < 8; ++index)
    {
        if (handles[index])
        {
            return index + 1;
        }
    }
    if (nearCX && std::abs(p.Y - (box.Top - ViewToImageY(state, 24.0))) <= ty)
    {
        return 9;
    }
    return 0;
}

std::wstring ImageAnnotationGpuSurface::HitTestLayer(const ImageAnnotationEditorRenderState& state,
                                                     ImageAnnotationPoint p) const
{
    for (auto layer = state.Layers.rbegin(); layer != state.Layers.rend(); ++layer)
    {
        if (!layer->Visible || layer->Locked)
        {
            continue;
        }
        const ImageAnnotationItem& item = layer->Item;
        const double tol = std::max(item.Thickness + 6.0, 8.0);
        bool hit = false;
        switch (item.Kind)
        {
        case ImageAnnotationKind::Pencil:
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
    const std::uint32_t tool = tool_.Kind * 256u;
    if (tool_.Kind != 0)
    {
        return 7u | tool;
    }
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
    if (const std::uint32_t handle = HitTestSelectedHandle(state, p, state.SelectedLayerId); handle != 0)
    {
        return HandleFeedback(handle) | tool;
    }
    return (HitTestLayer(state, p).empty() ? 0u : 1u) | tool;
}

ImageAnnotationPoint ImageAnnotationGpuSurface::Snapped(const ImageAnnotationEditorRenderState& state,
                                                        ImageAnnotationPoint p)
{
    ImageAnnotationBounds start;
    const bool edgesFromItem = interaction_.Mode == modeMoving && GetItemBounds(interaction_.StartItem, start);
    const double dx = p.X - interaction_.StartPoint.X;
    const double dy = p.Y - interaction_.StartPoint.Y;

    struct Axis
    {
        double edges[3];
        double best;
        double offset = 0.0;
        double* guide;
        bool* active;
    };
    Axis x{{p.X, p.X, p.X}, ViewToImageX(state, 6.0), 0.0, &interaction_.SnapX, &interaction_.SnapXActive};
    Axis y{{p.Y, p.Y, p.Y}, ViewToImageY(state, 6.0), 0.0, &interaction_.SnapY, &interaction_.SnapYActive};
    if (edgesFromItem)
    {
        x.edges[0] = start.Left + dx;
        x.edges[1] = (start.Left + start.Right) / 2.0 + dx;
        x.edges[2] = start.Right + dx;
        y.edges[0] = start.Top + dy;
        y.edges[1] = (start.Top + start.Bottom) / 2.0 + dy;
        y.edges[2] = start.Bottom + dy;
    }
    const auto consider = [](Axis& axis, double guide)
    {
        for (const double edge : axis.edges)
        {
            const double distance = std::abs(guide - edge);
            if (distance < axis.best)
            {
                axis.best = distance;
                axis.offset = guide - edge;
                *axis.guide = guide;
                *axis.active = true;
            }
        }
    };
    const double width = state.ImageWidth;
    const double height = state.ImageHeight;
    for (const double guide : {0.0, width / 2.0, width})
    {
        consider(x, guide);
    }
    for (const double guide : {0.0, height / 2.0, height})
    {
        consider(y, guide);
    }
    for (const ImageAnnotationLayer& layer : state.Layers)
    {
        ImageAnnotationBounds bounds;
        if (!layer.Visible || layer.Id == interaction_.LayerId || !GetItemBounds(layer.Item, bounds))
        {
            continue;
        }
        const ImageAnnotationPoint centre = Centre(bounds);
        for (const double guide : {bounds.Left, centre.X, bounds.Right})
        {
            consider(x, guide);
        }
        for (const double guide : {bounds.Top, centre.Y, bounds.Bottom})
        {
            consider(y, guide);
        }
    }
    return {p.X + x.offset, p.Y + y.offset};
}

std::optional<ImageAnnotationItem>
ImageAnnotationGpuSurface::BuildMovedAnnotation(const ImageAnnotationEditorRenderState& state,
                                                std::wstring_view layerId, double dx, double dy) const
{
    std::optional<ImageAnnotationItem> moved;
    if (interaction_.Mode == modeMoving && interaction_.LayerId == layerId && !interaction_.StartItem.Id.empty())
    {
        moved = interaction_.StartItem;
    }
    else if (const ImageAnnotationLayer* layer = FindLayer(state, layerId, false); layer != nullptr)
    {
        moved = layer->Item;
    }
    else
    {
        return std::nullopt;
    }
    moved->Id = std::wstring(layerId);
    moved->StartX += dx;
    moved->StartY += dy;
    moved->EndX += dx;
    moved->EndY += dy;
    for (ImageAnnotationPoint& point : moved->Points)
    {
        point.X += dx;
        point.Y += dy;
    }
    return moved;
}

std::optional<ImageAnnotationItem> ImageAnnotationGpuSurface::BuildResizedAnnotation(ImageAnnotationPoint q) const
{
    if (interaction_.Mode != modeResizing || interaction_.Handle < 1 || interaction_.Handle > 8)
    {
        return std::nullopt;
    }
    ImageAnnotationItem item = interaction_.StartItem;
    item.Id = interaction_.LayerId;
    ImageAnnotationBounds b;
    const bool valid = GetItemBounds(item, b);
    if ((item.Kind == ImageAnnotationKind::Pencil && item.Points.empty()) ||
        (item.Kind != ImageAnnotationKind::Pencil && item.Kind != ImageAnnotationKind::Text && !valid))
    {
        return item;
    }
    ImageAnnotationPoint first{};
    ImageAnnotationPoint second{b.Right, b.Bottom};
    switch (interaction_.Handle)
    {
    case 1:
        first = q;
        break;
    case 2:
        first = {b.Left, q.Y};
        break;
    case 3:
        first = {b.Left, q.Y};
        second = {q.X, b.Bottom};
        break;
    case 4:
        first = {q.X, b.Top};
        break;
    case 5:
        first = {b.Left, b.Top};
        second = {q.X, b.Bottom};
        break;
    case 6:
        first = {q.X, b.Top};
        second = {b.Right, q.Y};
        break;
    case 7:
        first = {b.Left, b.Top};
        second = {b.Right, q.Y};
        break;
    default:
        first = {b.Left, b.Top};
        second = q;
        break;
    }
    const ImageAnnotationPoint newMin{std::min(first.X, second.X), std::min(first.Y, second.Y)};
    const ImageAnnotationPoint newMax{std::max(first.X, second.X), std::max(first.Y, second.Y)};
    if (item.Kind == ImageAnnotationKind::Pencil)
    {
        const double sx = (newMax.X - newMin.X) / std::max(b.Right - b.Left, 0.0001);
        const double sy = (newMax.Y - newMin.Y) / std::max(b.Bottom - b.Top, 0.0001);
        for (ImageAnnotationPoint& point : item.Points)
        {
            point = {newMin.X + (point.X - b.Left) * sx, newMin.Y + (point.Y - b.Top) * sy};
        }
        return item;
    }
    item.StartX = newMin.X;
    item.StartY = newMin.Y;
    item.EndX = newMax.X;
    item.EndY = newMax.Y;
    if (item.Kind == ImageAnnotationKind::Text)
    {
        item.FontSize = std::max(newMax.Y - newMin.Y, 10.0);
    }
    return item;
}

std::optional<ImageAnnotationItem> ImageAnnotationGpuSurface::BuildRotatedAnnotation(ImageAnnotationPoint q) const
{
    ImageAnnotationBounds bounds;
    if (interaction_.Mode != modeRotating || !GetItemBounds(interaction_.StartItem, bounds))
    {
        return std::nullopt;
    }
    ImageAnnotationItem item = interaction_.StartItem;
    item.Id = interaction_.LayerId;
    const ImageAnnotationPoint centre = Centre(bounds);
    double angle =
        Degrees(std::atan2(q.Y - centre.Y, q.X - centre.X)) - interaction_.StartAngle + interaction_.StartRotation;
    // A non-finite rotation would never leave the loops below.
    if (!std::isfinite(angle))
    {
        return std::nullopt;
    }
    while (angle > 180.0)
    {
        angle -= 360.0;
    }
    while (angle < -180.0)
    {
        angle += 360.0;
    }
    item.Rotation = angle;
    return item;
}

ToolStatus ImageAnnotationGpuSurface::HandlePointer(const ImageAnnotationEditorRenderState& state,
                                                    const ImageAnnotationEditorPointerEvent& event,
                                                    ImageAnnotationEditorPointerResult& result)
{
    result = ImageAnnotationEditorPointerResult{};
    if (event.Kind == 4)
    {
        ResetInteraction();
        result.Handled = true;
        return Render(state);
    }
    // A press ends any gesture before its position is read, so a release that never
    // arrived cannot shift or snap where the next gesture starts.
    if (event.Kind == 1)
    {
        ResetInteraction();
    }
    ImageAnnotationPoint p = SurfaceToImagePoint(state, event.X, event.Y);
    interaction_.SnapXActive = false;
    interaction_.SnapYActive = false;
    if (ImageAnnotationBounds b; interaction_.Mode == modeResizing && GetItemBounds(interaction_.StartItem, b))
    {
        const ImageAnnotationPoint centre = Centre(b);
        ImageAnnotationPoint anchor{b.Right, b.Bottom};
        switch (interaction_.Handle)
        {
        case 1:
            anchor = {b.Left, b.Top};
            break;
        case 2:
            anchor = {centre.X, b.Top};
            break;
        case 3:
            anchor = {b.Right, b.Top};
            break;
        case 4:
            anchor = {b.Left, centre.Y};
            break;
        case 5:
            anchor = {b.Right, centre.Y};
            break;
        case 6:
            anchor = {b.Left, b.Bottom};
            break;
        case 7:
            anchor = {centre.X, b.Bottom};
            break;
        default:
            break;
        }
        p.X += anchor.X - interaction_.StartPoint.X;
        p.Y += anchor.Y - interaction_.StartPoint.Y;
    }
    if ((interaction_.Mode == modeMoving || interaction_.Mode == modeResizing) &&
        (event.Modifiers & noSnapModifier) == 0)
    {
        p = Snapped(state, p);
    }

    InteractionState& gesture = interaction_;
    switch (event.Kind)
    {
    case 1:
    {
        if (tool_.Kind == 0)
        {
            if (const std::uint32_t handle = HitTestSelectedHandle(state, p, state.SelectedLayerId); handle != 0)
            {
                const ImageAnnotationLayer* layer = FindLayer(state, state.SelectedLayerId, true);
                gesture.Mode = handle == 9 ? modeRotating : modeResizing;
                gesture.PointerId = event.PointerId;
                gesture.LayerId = state.SelectedLayerId;
                gesture.StartPoint = gesture.LastPoint = p;
                gesture.StartItem = gesture.PreviewItem = layer->Item;
                gesture.Handle = handle;
                if (handle == 9)
                {
                    gesture.StartRotation = layer->Item.Rotation;
                    if (ImageAnnotationBounds bounds; GetItemBounds(layer->Item, bounds))
                    {
                        const ImageAnnotationPoint centre = Centre(bounds);
                        gesture.StartAngle = Degrees(std::atan2(p.Y - centre.Y, p.X - centre.X));
                    }
                }
                result.SelectionChanged = true;
                result.SelectedLayerId = gesture.LayerId;
                result.Handled = true;
                return Render(state);
            }
            const std::wstring id = HitTestLayer(state, p);
            result.SelectionChanged = true;
            result.SelectedLayerId = id;
            result.Handled = true;
            if (!id.empty())
            {
                gesture.Mode = modeMoving;
                gesture.PointerId = event.PointerId;
                gesture.LayerId = id;
                gesture.StartPoint = gesture.LastPoint = p;
                gesture.StartItem = gesture.PreviewItem = FindLayer(state, id, true)->Item;
            }
            return Render(state);
        }
        gesture.Mode = modeDrawing;
        gesture.PointerId = event.PointerId;
        gesture.StartPoint = gesture.LastPoint = p;
        ImageAnnotationItem item;
        item.Id = NewAnnotationId();
        item.Kind = tool_.Kind >= 1 && tool_.Kind <= 4 ? static_cast<ImageAnnotationKind>(tool_.Kind)
                                                       : ImageAnnotationKind::Highlight;
        item.Color = tool_.Color;
        item.BorderColor = tool_.BorderColor;
        item.Thickness = tool_.Thickness;
        item.Opacity = tool_.Opacity;
        item.Text = tool_.Text;
        item.FontSize = tool_.FontSize;
        item.FontWeight = tool_.FontWeight;
        item.FontFlags = tool_.FontFlags;
        item.FontFamily = IsBlank(tool_.FontFamily) ? std::wstring(L"Segoe UI") : tool_.FontFamily;
        item.StartX = item.EndX = p.X;
        item.StartY = item.EndY = p.Y;
        if (item.Kind == ImageAnnotationKind::Pencil)
        {
            item.Points.push_back(p);
        }
        else if (item.Kind == ImageAnnotationKind::Text && IsBlank(item.Text))
        {
            item.Text = L"Text";
        }
        gesture.PreviewItem = std::move(item);
        result.Handled = true;
        return Render(state);
    }
    case 2:
        if (gesture.Mode == modeIdle || event.PointerId != gesture.PointerId)
        {
            return {};
        }
        gesture.LastPoint = p;
        switch (gesture.Mode)
        {
        case modeDrawing:
            if (gesture.PreviewItem.Kind == ImageAnnotationKind::Pencil)
            {
                gesture.PreviewItem.Points.push_back(p);
            }
            else
            {
                gesture.PreviewItem.EndX = p.X;
                gesture.PreviewItem.EndY = p.Y;
            }
            break;
        case modeMoving:
            if (auto moved = BuildMovedAnnotation(state, gesture.LayerId, p.X - gesture.StartPoint.X,
                                                  p.Y - gesture.StartPoint.Y))
            {
                gesture.PreviewItem = std::move(*moved);
            }
            break;
        case modeResizing:
            if (auto resized = BuildResizedAnnotation(p))
            {
                gesture.PreviewItem = std::move(*resized);
            }
            break;
        default:
            if (auto rotated = BuildRotatedAnnotation(p))
            {
                gesture.PreviewItem = std::move(*rotated);
            }
            break;
        }
        result.Handled = true;
        return Render(state);
    case 3:
    {
        if (gesture.Mode == modeIdle || event.PointerId != gesture.PointerId)
        {
            return {};
        }
        if (gesture.Mode == modeDrawing)
        {
            gesture.LastPoint = p;
            ImageAnnotationItem& item = gesture.PreviewItem;
            if (item.Kind == ImageAnnotationKind::Pencil)
            {
                // A release where the stroke already ends adds no point: a click
                // without movement stays a single point and is dropped.
                if (item.Points.empty() || item.Points.back().X != p.X || item.Points.back().Y != p.Y)
                {
                    item.Points.push_back(p);
                }
            }
            else
            {
                item.EndX = p.X;
                item.EndY = p.Y;
            }
            bool finished = false;
            switch (item.Kind)
            {
            case ImageAnnotationKind::Text:
                finished = !IsBlank(item.Text);
                break;
            case ImageAnnotationKind::Pencil:
                finished = item.Points.size() >= 2;
                break;
            default:
                finished = std::abs(item.EndX - item.StartX) >= 3.0 || std::abs(item.EndY - item.StartY) >= 3.0;
                break;
            }
            if (finished)
            {
                result.SelectedLayerId = item.Id;
                result.CreatedAnnotation = std::move(item);
                result.Handled = true;
                result.SelectionChanged = true;
                tool_.Kind = 0;
                ResetInteraction();
                return {};
            }
            ResetInteraction();
            return Render(state);
        }
        if (gesture.Mode == modeMoving)
        {
            const double dx = p.X - gesture.StartPoint.X;
            const double dy = p.Y - gesture.StartPoint.Y;
            if (std::abs(dx) > 0.25 || std::abs(dy) > 0.25)
            {
                result.UpdatedAnnotation = BuildMovedAnnotation(state, gesture.LayerId, dx, dy);
                result.Handled = result.UpdatedAnnotation.has_value();
                result.SelectedLayerId = gesture.LayerId;
                result.SelectionChanged = true;
            }
        }
        else
        {
            result.UpdatedAnnotation =
                gesture.Mode == modeResizing ? BuildResizedAnnotation(p) : BuildRotatedAnnotation(p);
            if (result.UpdatedAnnotation)
            {
                result.Handled = true;
                result.SelectedLayerId = gesture.LayerId;
                result.SelectionChanged = true;
            }
        }
        ResetInteraction();
        if (result.UpdatedAnnotation)
        {
            return {};
        }
        return Render(state);
    }
    default:
        return {};
    }
}

OrvexRuntimeDesignerImageEffectView ImageAnnotationGpuSurface::EffectView(const ImageAnnotationEffect& effect)
{
    OrvexRuntimeDesignerImageEffectView view{};
    view.size = sizeof(view);
    view.kind = static_cast<std::uint32_t>(effect.Kind);
    std::vector<EffectParameter> parameters;
    std::uint32_t color = 0;
    switch (effect.Kind)
    {
    case ImageAnnotationEffectKind::RemoveBackground:
        parameters = {{L"sensitivity", 58}, {L"feather", 6}, {L"cleanup", 2}, {L"despill", 35}};
        break;
    case ImageAnnotationEffectKind::ColorCorrection:
        parameters = {{L"exposure", 0},   {L"brightness", 0}, {L"contrast", 0},    {L"highlights", 0}, {L"shadows", 0},
                      {L"saturation", 0}, {L"vibrance", 0},   {L"temperature", 0}, {L"tint", 0},       {L"gamma", 1}};
        break;
    case ImageAnnotationEffectKind::Levels:
        parameters = {{L"black", 0}, {L"white", 255}, {L"gamma", 1}};
        break;
    case ImageAnnotationEffectKind::Sharpen:
        parameters = {{L"amount", 65}, {L"threshold", 3}};
        break;
    case ImageAnnotationEffectKind::ColorOverlay:
        parameters = {{L"opacity", 35}};
        color = 0x663B82F6u;
        break;
    case ImageAnnotationEffectKind::Stroke:
        parameters = {{L"size", 6}, {L"opacity", 100}};
        color = 0xFFFFFFFFu;
        break;
    case ImageAnnotationEffectKind::Shadow:
        parameters = {{L"opacity", 60}, {L"angle", 45}, {L"distance", 10}, {L"blur", 12}, {L"spread", 0}};
        color = 0x99000000u;
        break;
    case ImageAnnotationEffectKind::Glow:
        parameters = {{L"opacity", 75}, {L"size", 18}, {L"intensity", 100}, {L"threshold", 20}};
        color = 0xBFFFFFFFu;
        break;
    case ImageAnnotationEffectKind::Blur:
        parameters = {{L"radius", 4}};
        break;
    case ImageAnnotationEffectKind::Vignette:
        parameters = {{L"strength", 45}, {L"radius", 62}, {L"softness", 38}};
        color = 0xFF000000u;
        break;
    case ImageAnnotationEffectKind::Crop:
        parameters = {{L"left", 0}, {L"top", 0}, {L"right", 0}, {L"bottom", 0}};
        break;
    case ImageAnnotationEffectKind::Corner:
        parameters = {{L"radius", 24}, {L"softness", 1.5}};
        break;
    }
    for (std::size_t index = 0; index < parameters.size(); ++index)
    {
        double value = parameters[index].fallback;
        for (const auto& property : effect.Properties)
        {
            if (property.Key == parameters[index].key && property.Kind == ImageAnnotationEffectPropertyKind::Number)
            {
                if (std::isfinite(property.Value))
                {
                    value = property.Value;
                }
                break;
            }
        }
        view.parameters[index] = value;
    }
    if (color != 0)
    {
        for (const auto& property : effect.Properties)
        {
            if (property.Key == L"color" && property.Kind == ImageAnnotationEffectPropertyKind::Color)
            {
                color = property.ColorValue;
                break;
            }
        }
    }
    // The renderer reads the effect's colour from this field.
    view.index = static_cast<std::int32_t>(color);
    view.reserved = 0;
    return view;
}

std::vector<ImageAnnotationDesignerElement>
ImageAnnotationGpuSurface::LayerElements(const ImageAnnotationEditorRenderState& state, std::wstring_view designerId,
                                         double ratio)
{
    return ElementsOf(state, designerId, ratio, nullptr, nullptr);
}

std::vector<ImageAnnotationDesignerElement>
ImageAnnotationGpuSurface::BuildElements(const ImageAnnotationEditorRenderState& state, std::wstring_view designerId,
                                         std::uint32_t surfaceWidth, std::uint32_t surfaceHeight, double scaleX,
                                         double scaleY, bool includeInteraction) const
{
    const double mx = static_cast<double>(surfaceWidth) / state.ImageWidth;
    const double my = static_cast<double>(surfaceHeight) / state.ImageHeight;
    const double minScale = std::max(std::min(mx, my), 0.000001);
    const double ratio = ((mx + my) / 2.0) / minScale;
    const bool transforming = includeInteraction && interaction_.Mode >= modeMoving;
    std::vector<ImageAnnotationDesignerElement> elements =
        ElementsOf(state, designerId, ratio, transforming ? &interaction_.LayerId : nullptr,
                   transforming ? &interaction_.PreviewItem : nullptr);
    if (includeInteraction)
    {
        AddOverlays(state, surfaceWidth, surfaceHeight, scaleX, scaleY, minScale, ratio, elements);
    }
    return elements;
}

void ImageAnnotationGpuSurface::AddOverlays(const ImageAnnotationEditorRenderState& state, std::uint32_t surfaceWidth,
                                            std::uint32_t surfaceHeight, double scaleX, double scaleY,
                                            double minScale, double ratio,
                                            std::vector<ImageAnnotationDesignerElement>& elements) const
{
    const auto viewX = [&](double units) { return units * state.ImageWidth * scaleX / surfaceWidth; };
    const auto viewY = [&](double units) { return units * state.ImageHeight * scaleY / surfaceHeight; };
    const auto surfacePixels = [&](double pixels) { return pixels / minScale; };
    if (interaction_.Mode == modeDrawing)
    {
        AddItem(elements, interaction_.PreviewItem, 0.92, L"draft", ratio, state, {}, false);
    }

    const bool transforming = interaction_.Mode >= modeMoving && !interaction_.LayerId.empty();
    const std::wstring& selectedId = transforming ? interaction_.LayerId : state.SelectedLayerId;
    const auto selected = std::find_if(state.Layers.begin(), state.Layers.end(), [&](const ImageAnnotationLayer& layer)
                                       { return layer.Visible && layer.Id == selectedId; });
    ImageAnnotationBounds bounds;
    if (!selectedId.empty() && selected != state.Layers.end())
    {
        const ImageAnnotationItem& item = transforming ? interaction_.PreviewItem : selected->Item;
        if (GetItemBounds(item, bounds))
        {
            const ImageAnnotationBounds box = SelectionBox(item, bounds);
            const ImageAnnotationPoint centre = Centre(box);
            ImageAnnotationDesignerElement outline;
            outline.Id = L"selection_outline";
            outline.Kind = 1;
            outline.X = box.Left;
            outline.Y = box.Top;
            outline.Width = std::max(box.Right - box.Left, 1.0);
            outline.Height = std::max(box.Bottom - box.Top, 1.0);
            outline.Stroke = selectionBlue;
            outline.StrokeWidth = surfacePixels(2.0);
            outline.Dashed = true;
            elements.push_back(std::move(outline));

            const double handleWidth = viewX(8.0);
            const double handleHeight = viewY(8.0);
            const ImageAnnotationPoint corners[8] = {
                {box.Left, box.Top},     {centre.X, box.Top},    {box.Right, box.Top},     {box.Left, centre.Y},
                {box.Right, centre.Y},   {box.Left, box.Bottom}, {centre.X, box.Bottom},   {box.Right, box.Bottom}};
            for (std::size_t index = 0; index < 8; ++index)
            {
                ImageAnnotationDesignerElement handle;
                handle.Id = L"selection_handle_" + std::to_wstring(index);
                handle.Kind = 1;
                handle.X = corners[index].X - handleWidth / 2.0;
                handle.Y = corners[index].Y - handleHeight / 2.0;
                handle.Width = handleWidth;
                handle.Height = handleHeight;
                handle.Fill = selectionBlue;
                elements.push_back(std::move(handle));
            }
            const ImageAnnotationPoint knob{centre.X, box.Top - viewY(24.0)};
            AddLine(elements, L"selection_rotate_line", {centre.X, box.Top}, knob, surfacePixels(1.5), selectionBlue);
            ImageAnnotationDesignerElement rotate;
            rotate.Id = L"selection_rotate_handle";
            rotate.Kind = 2;
            rotate.Width = viewX(12.0);
            rotate.Height = viewY(12.0);
            rotate.X = knob.X - rotate.Width / 2.0;
            rotate.Y = knob.Y - rotate.Height / 2.0;
            rotate.Fill = selectionBlue;
            elements.push_back(std::move(rotate));
        }
    }

    if (interaction_.SnapXActive)
    {
        AddLine(elements, L"snap_vertical", {interaction_.SnapX, 0.0},
                {interaction_.SnapX, static_cast<double>(state.ImageHeight)}, surfacePixels(1.0), guideCyan);
    }
    if (interaction_.SnapYActive)
    {
        AddLine(elements, L"snap_horizontal", {0.0, interaction_.SnapY},
                {static_cast<double>(state.ImageWidth), interaction_.SnapY}, surfacePixels(1.0), guideCyan);
    }
}

ToolStatus ImageAnnotationGpuSurface::Render(const ImageAnnotationEditorRenderState& state) const
{
    if (attach_.Generation == 0 || !attach_.Visible)
    {
        return {};
    }
    return PublishRenderState(state, attach_.SurfaceId, attach_.Width, attach_.Height, attach_.XScale, attach_.YScale,
                              true);
}

ToolStatus ImageAnnotationGpuSurface::PublishRenderState(const ImageAnnotationEditorRenderState& state,
                                                         std::wstring_view designerId, std::uint32_t surfaceWidth,
                                                         std::uint32_t surfaceHeight, double scaleX, double scaleY,
                                                         bool includeInteraction) const
{
    if (state.ImageWidth == 0 || state.ImageHeight == 0 || state.InputPath.empty())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.4663a6365f4a43cd");
    }
    if (designerId.empty() || surfaceWidth == 0 || surfaceHeight == 0)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.7e45c7f2d6920adc");
    }
    const double cellSize = 18.0 * (std::max(scaleX, 0.0001) + std::max(scaleY, 0.0001)) / 2.0;
    return Publish(designerId, state.Revision, state.ImageWidth, state.ImageHeight, cellSize,
                   BuildElements(state, designerId, surfaceWidth, surfaceHeight, scaleX, scaleY, includeInteraction));
}

ToolStatus ImageAnnotationGpuSurface::Publish(std::wstring_view designerId, std::uint64_t revision, std::uint32_t width,
                                              std::uint32_t height, double cellSize,
                                              const std::vector<ImageAnnotationDesignerElement>& elements) const
{
    struct Encoded
    {
        std::u16string id;
        std::u16string text;
        std::u16string fontFamily;
        std::u16string imagePath;
    };
    std::vector<Encoded> texts(elements.size());
    std::vector<OrvexRuntimeDesignerElementView> views(elements.size());
    for (std::size_t index = 0; index < elements.size(); ++index)
    {
        const ImageAnnotationDesignerElement& element = elements[index];
        Encoded& encoded = texts[index];
        encoded.id = Utf16(element.Id);
        encoded.text = Utf16(element.Text);
        encoded.fontFamily = Utf16(element.FontFamily);
        encoded.imagePath = Utf16(element.ImagePath);
        OrvexRuntimeDesignerElementView& view = views[index];
        view.size = sizeof(view);
        view.elementId = View(encoded.id);
        view.kind = element.Kind;
        view.visible = 1;
        view.flag2 = 0;
        view.flag3 = 0;
        view.x = element.X;
        view.y = element.Y;
        view.width = element.Width;
        view.height = element.Height;
        view.rotation = element.Rotation;
        view.opacity = element.Opacity;
        view.fillColor = element.Fill;
        view.strokeColor = element.Stroke;
        view.strokeWidth = element.StrokeWidth;
        view.text = View(encoded.text);
        view.fontFamily = View(encoded.fontFamily);
        view.fontSize = element.FontSize;
        view.fontWeight = element.FontWeight;
        view.fontStyle = element.FontFlags;
        view.imagePath = View(encoded.imagePath);
        view.strokeStyle = element.Dashed ? 1u : 0u;
        view.imageEffects = element.Effects.empty() ? nullptr : element.Effects.data();
        view.imageEffectCount = element.Effects.size();
    }
    const std::u16string id = Utf16(designerId);
    OrvexRuntimeDesignerRenderStateUpdateArgs args{};
    args.size = sizeof(args);
    args.designerId = View(id);
    args.revision = revision;
    args.width = width;
    args.height = height;
    args.checkerSize = cellSize;
    args.checkerColorA = {0.18, 0.21, 0.27, 1.0};
    args.checkerColorB = {0.12, 0.15, 0.20, 1.0};
    args.elements = views.empty() ? nullptr : views.data();
    args.elementCount = views.size();
    args.operation = ORVEX_RUNTIME_DESIGNER_UPDATE;
    OrvexRuntimeStatus status = calls_.updateDesignerRenderState(runtime_, &args);
    const bool published = status.code == ORVEX_RUNTIME_STATUS_SUCCESS;
    orvex_runtime_status_dispose(&status);
    return published ? ToolStatus{} : MakeLocalizedToolStatus(ToolStatusCode::Unavailable, L"native.625a7b734e66cff1");
}

void ImageAnnotationGpuSurface::Clear(std::wstring_view designerId) const noexcept
{
    try
    {
        std::u16string id;
        if (!Core::Text::TryWideToUtf16(designerId, id))
        {
            return;
        }
        OrvexRuntimeDesignerRenderStateUpdateArgs args{};
        args.size = sizeof(args);
        args.designerId = View(id);
        args.operation = ORVEX_RUNTIME_DESIGNER_REMOVE;
        OrvexRuntimeStatus status = calls_.updateDesignerRenderState(runtime_, &args);
        orvex_runtime_status_dispose(&status);
    }
    catch (...)
    {
        // A removal that fails leaves the state to the next attach or detach.
    }
}

ToolStatus ImageAnnotationGpuSurface::Export(const ImageAnnotationEditorRenderState& state, const fs::path& path) const
{
    if (state.DocumentId.empty() || path.empty())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.45df07a0c2fafbb5");
    }
    std::wstring widePath;
    if (!Core::Text::TryUtf8ToWide(path.native(), widePath))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.45df07a0c2fafbb5");
    }
    const std::wstring exportId = L"image-annotation-export:" + state.DocumentId;
    if (ToolStatus published = PublishRenderState(state, exportId, state.ImageWidth, state.ImageHeight, 1.0, 1.0);
        !ToolStatusSucceeded(published))
    {
        return published;
    }
    std::uint32_t code = ORVEX_RUNTIME_STATUS_SUCCESS;
    try
    {
        const std::u16string id = Utf16(exportId);
        const std::u16string output = Utf16(widePath);
        OrvexRuntimeDesignerImageExportArgs args{};
        args.size = sizeof(args);
        args.documentId = View(id);
        args.outputPath = output.c_str();
        args.width = state.ImageWidth;
        args.height = state.ImageHeight;
        OrvexRuntimeStatus status = calls_.exportDesignerImage(runtime_, &args);
        code = status.code;
        orvex_runtime_status_dispose(&status);
    }
    catch (...)
    {
        Clear(exportId);
        throw;
    }
    Clear(exportId);
    return code == ORVEX_RUNTIME_STATUS_SUCCESS
               ? ToolStatus{}
               : MakeLocalizedToolStatus(ToolStatusCode::Unavailable, L"native.ImageAnnotationGpuSurface.ecea250c2302");
}

} // namespace Orvex::Native::Tools
