#include "tools/src/image/ImageAnnotationGpuSurface.h"

#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <array>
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

namespace
{

constexpr OrvexRuntimeDesignerColor transparent{0.0, 0.0, 0.0, 0.0};

bool IsBlank(std::wstring_view text) noexcept
{
    return std::all_of(text.begin(), text.end(),
                       [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; });
}

OrvexRuntimeDesignerColor ColorOf(std::uint32_t argb, double alpha) noexcept
{
    return {static_cast<double>((argb >> 16) & 0xFFu) / 255.0, static_cast<double>((argb >> 8) & 0xFFu) / 255.0,
            static_cast<double>(argb & 0xFFu) / 255.0, alpha};
}

struct Point
{
    double x = 0.0;
    double y = 0.0;
};

Point Rotated(Point p, Point centre, double degrees) noexcept
{
    if (std::abs(degrees) <= 0.001)
    {
        return p;
    }
    const double radians = degrees * std::numbers::pi / 180.0;
    const double dx = p.x - centre.x;
    const double dy = p.y - centre.y;
    return {centre.x + dx * std::cos(radians) - dy * std::sin(radians),
            centre.y + dx * std::sin(radians) + dy * std::cos(radians)};
}

// The item's bounds, from its two corners in either order.
struct Bounds
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;
    bool valid = false;
};

Bounds BoundsOf(const ImageAnnotationItem& item) noexcept
{
    Bounds bounds;
    bounds.x = std::min(item.StartX, item.EndX);
    bounds.y = std::min(item.StartY, item.EndY);
    bounds.width = std::abs(item.EndX - item.StartX);
    bounds.height = std::abs(item.EndY - item.StartY);
    bounds.valid = std::isfinite(bounds.x) && std::isfinite(bounds.y) && std::isfinite(bounds.width) &&
                   std::isfinite(bounds.height);
    return bounds;
}

// A line drawn as a rotated rectangle; nothing when it has no width or length.
void AddLine(std::vector<ImageAnnotationDesignerElement>& out, std::wstring id, Point a, Point b, double width,
             OrvexRuntimeDesignerColor color)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = std::hypot(dx, dy);
    if (width <= 0.0 || length <= 0.0001)
    {
        return;
    }
    ImageAnnotationDesignerElement line;
    line.Id = std::move(id);
    line.Kind = 1;
    line.X = (a.x + b.x) / 2.0 - length / 2.0;
    line.Y = (a.y + b.y) / 2.0 - width / 2.0;
    line.Width = length;
    line.Height = width;
    line.Rotation = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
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
    const Bounds bounds = BoundsOf(item);
    const Point centre{bounds.x + bounds.width / 2.0, bounds.y + bounds.height / 2.0};

    const auto boxed = [&](std::uint32_t kind)
    {
        ImageAnnotationDesignerElement element;
        element.Id = prefix;
        element.Kind = kind;
        element.X = bounds.x;
        element.Y = bounds.y;
        element.Width = std::max(bounds.width, 1.0);
        element.Height = std::max(bounds.height, 1.0);
        element.Rotation = item.Rotation;
        return element;
    };

    switch (item.Kind)
    {
    case ImageAnnotationKind::Pencil:
        for (std::size_t k = 1; k < item.Points.size(); ++k)
        {
            const Point a = Rotated({item.Points[k - 1].X, item.Points[k - 1].Y}, centre, item.Rotation);
            const Point b = Rotated({item.Points[k].X, item.Points[k].Y}, centre, item.Rotation);
            AddLine(out, prefix + L"_pencil_" + std::to_wstring(k), a, b, sw, stroke);
        }
        return;
    case ImageAnnotationKind::Arrow:
    {
        if (sw <= 0.0)
        {
            return;
        }
        const Point a = Rotated({item.StartX, item.StartY}, centre, item.Rotation);
        const Point b = Rotated({item.EndX, item.EndY}, centre, item.Rotation);
        AddLine(out, prefix + L"_arrow_shaft", a, b, sw, stroke);
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double length = std::hypot(dx, dy);
        if (length > 0.5)
        {
            const double side = std::max(5.0 * item.Thickness, 12.0);
            const Point centreOfHead{b.x - dx / length * side / 2.0, b.y - dy / length * side / 2.0};
            ImageAnnotationDesignerElement head;
            head.Id = prefix + L"_arrow_head";
            head.Kind = 3;
            head.X = centreOfHead.x - side / 2.0;
            head.Y = centreOfHead.y - side / 2.0;
            head.Width = side;
            head.Height = side;
            head.Rotation = std::atan2(dy, dx) * 180.0 / std::numbers::pi + 90.0;
            head.Fill = stroke;
            head.Stroke = transparent;
            out.push_back(std::move(head));
        }
        return;
    }
    case ImageAnnotationKind::Text:
    {
        if (!bounds.valid || IsBlank(item.Text))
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
        if (!bounds.valid || item.ImagePath.empty())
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
        if (!bounds.valid)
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

} // namespace

ImageAnnotationGpuSurface::ImageAnnotationGpuSurface(OrvexRuntimeHandle runtime,
                                                     const ImageAnnotationRuntimeCalls& calls)
    : runtime_(runtime), calls_(calls)
{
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
    std::size_t points = 0;
    for (const auto& layer : state.Layers)
    {
        points += layer.Item.Points.size();
    }
    std::vector<ImageAnnotationDesignerElement> elements;
    elements.reserve(state.Layers.size() + points + 32);
    for (const auto& layer : state.Layers)
    {
        if (layer.Visible)
        {
            AddItem(elements, layer.Item, layer.Opacity, layer.Id, ratio, state, designerId,
                    layer.Id == Media::BaseImageLayerId);
        }
    }
    return elements;
}

ToolStatus ImageAnnotationGpuSurface::PublishRenderState(const ImageAnnotationEditorRenderState& state,
                                                         std::wstring_view designerId, std::uint32_t surfaceWidth,
                                                         std::uint32_t surfaceHeight, double scaleX,
                                                         double scaleY) const
{
    if (state.ImageWidth == 0 || state.ImageHeight == 0 || state.InputPath.empty())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.4663a6365f4a43cd");
    }
    if (designerId.empty() || surfaceWidth == 0 || surfaceHeight == 0)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.7e45c7f2d6920adc");
    }
    const double mx = static_cast<double>(surfaceWidth) / state.ImageWidth;
    const double my = static_cast<double>(surfaceHeight) / state.ImageHeight;
    const double minScale = std::max(std::min(mx, my), 0.000001);
    const double ratio = ((mx + my) / 2.0) / minScale;
    const double cellSize = 18.0 * (std::max(scaleX, 0.0001) + std::max(scaleY, 0.0001)) / 2.0;
    return Publish(designerId, state.Revision, state.ImageWidth, state.ImageHeight, cellSize,
                   LayerElements(state, designerId, ratio));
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

void ImageAnnotationGpuSurface::Clear(std::wstring_view designerId) const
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
