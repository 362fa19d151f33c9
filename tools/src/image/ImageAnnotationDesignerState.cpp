// The surface's drawing: the render state, the running gesture's preview, the
// selection frame and the snap guides as designer elements in image pixels, published
// to the runtime under a designer id; and the export of the layers as a PNG file.

#include "tools/src/image/ImageAnnotationGpuSurface.h"

#include "foundation/text/TextEncoding.h"
#include "tools/src/image/ImageAnnotationSurfaceGeometry.h"

#include <algorithm>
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
using namespace SurfaceDetail;

namespace
{

// Turns an editor render state into a flat list of elements measured in image pixels and hands it
// to the runtime. Render, for the attached surface, and Export, for a file, both go through
// PublishRenderState, which checks the sizes, has BuildElements make the list and passes it to
// Publish for conversion into runtime views. AddItem turns one annotation into elements;
// AddOverlays appends the draft, the selection frame and the guides after the layers. The gesture
// in interaction_ is read while the list is built and not changed. Image and surface sizes act as
// divisors, so they must be checked before the list is built.
constexpr OrvexRuntimeDesignerColor transparent{0.0, 0.0, 0.0, 0.0};
constexpr OrvexRuntimeDesignerColor selectionBlue{0.23, 0.51, 0.96, 1.0};
constexpr OrvexRuntimeDesignerColor guideCyan{0.1, 0.85, 0.9, 1.0};

// The top byte of argb is ignored; the opacity comes in through alpha alone. 0x80FF8000 with alpha
// 0.5 gives red 1.0, green 0.502, blue 0.0 and alpha 0.5, not the 0x80 of the colour word.
OrvexRuntimeDesignerColor ColorOf(std::uint32_t argb, double alpha) noexcept
{
    return {static_cast<double>((argb >> 16) & 0xFFu) / 255.0, static_cast<double>((argb >> 8) & 0xFFu) / 255.0,
            static_cast<double>(argb & 0xFFu) / 255.0, alpha};
}

// Turns p about centre from the x axis towards the y axis: (10, 0) about (0, 0) by 90 degrees
// lands on (0, 10).
ImageAnnotationPoint Rotated(ImageAnnotationPoint p, ImageAnnotationPoint centre, double degrees) noexcept
{
    // An angle this small returns the point exactly as given, without rounding from the sine and
    // cosine.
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

// A line is a thin box laid flat around the midpoint of a and b and then turned by Rotation about
// its own middle. From (0, 0) to (0, 10) with width 2 the box is X -5, Y 4, 10 wide and 2 high,
// turned by 90 degrees, so its centre stays at (0, 5).
void AddLine(std::vector<ImageAnnotationDesignerElement>& out, std::wstring id, ImageAnnotationPoint a,
             ImageAnnotationPoint b, double width, OrvexRuntimeDesignerColor color)
{
    const double dx = b.X - a.X;
    const double dy = b.Y - a.Y;
    const double length = std::hypot(dx, dy);
    // A line without width or length adds no element, so callers can pass coinciding points
    // without testing them first.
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
    // A path that is not valid UTF-8 becomes an empty text instead of a partly converted one.
    if (!Core::Text::TryUtf8ToWide(path, wide))
    {
        wide.clear();
    }
    return wide;
}

// Appends the elements of one annotation; what cannot be drawn appends nothing. The prefix is the
// layer's id and becomes the element id, or the start of it where an annotation needs several
// elements. The state and designerId are used for the base image alone.
void AddItem(std::vector<ImageAnnotationDesignerElement>& out, const ImageAnnotationItem& item, double layerOpacity,
             const std::wstring& prefix, double ratio, const ImageAnnotationEditorRenderState& state,
             std::wstring_view designerId, bool baseImage)
{
    const double lo = std::clamp(layerOpacity, 0.0, 1.0);
    // The fill fades with both the layer and the item, the stroke with the layer alone. Layer
    // opacity 0.5 and item opacity 0.4 give a fill alpha of 0.2 and a stroke alpha of 0.5.
    const double fillAlpha = lo * std::clamp(item.Opacity, 0.0, 1.0);
    const OrvexRuntimeDesignerColor fill = ColorOf(item.Color, fillAlpha);
    const OrvexRuntimeDesignerColor stroke = ColorOf(item.BorderColor, lo);
    // A negative thickness counts as none. The ratio, worked out in BuildElements, evens out the
    // line width where the surface stretches the image differently in x and y.
    const double sw = std::max(item.Thickness, 0.0) * ratio;
    ImageAnnotationBounds bounds;
    // Text, image and box need valid bounds and test this flag. Pencil and arrow draw from their
    // own points and use the bounds just for the centre they turn about.
    const bool valid = GetItemBounds(item, bounds);
    const ImageAnnotationPoint centre = Centre(bounds);

    // Here the rotation travels with the element, while the corners stay unturned. Each side is at
    // least one image pixel, so a flat or empty box still has an area.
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
        // Consecutive points are joined, so four points give the segments _pencil_1 to _pencil_3
        // and a single point gives none. The points themselves are turned, because Rotation of a
        // segment already holds the direction of that segment.
        for (std::size_t k = 1; k < item.Points.size(); ++k)
        {
            AddLine(out, prefix + L"_pencil_" + std::to_wstring(k), Rotated(item.Points[k - 1], centre, item.Rotation),
                    Rotated(item.Points[k], centre, item.Rotation), sw, stroke);
        }
        return;
    case ImageAnnotationKind::Arrow:
    {
        // Tested before the head as well as the shaft: the head has a smallest size of 12 and
        // would otherwise appear alone on an arrow without thickness.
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
        // The direction is divided by the length below, so a near-zero arrow gets no head.
        if (length > 0.5)
        {
            // Thickness 2 gives 10 and is raised to 12; thickness 4 gives 20. The head's centre
            // lies half a side back from the end point so that the tip meets it: for an arrow from
            // (0, 0) to (100, 0) with side 20 the centre is (90, 0).
            const double side = std::max(5.0 * item.Thickness, 12.0);
            const ImageAnnotationPoint head{b.X - dx / length * side / 2.0, b.Y - dy / length * side / 2.0};
            ImageAnnotationDesignerElement triangle;
            triangle.Id = prefix + L"_arrow_head";
            triangle.Kind = 3;
            triangle.X = head.X - side / 2.0;
            triangle.Y = head.Y - side / 2.0;
            triangle.Width = side;
            triangle.Height = side;
            // The triangle's tip is at the middle of its top edge before turning, hence the extra
            // 90 degrees: an arrow pointing right has direction 0 and needs a quarter turn.
            triangle.Rotation = Degrees(std::atan2(dy, dx)) + 90.0;
            triangle.Fill = stroke;
            triangle.Stroke = transparent;
            out.push_back(std::move(triangle));
        }
        return;
    }
    case ImageAnnotationKind::Text:
    {
        // Text made of blanks is left out, as it would add an element with nothing to see.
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
        // The fill is transparent here, so the combined opacity goes into the element itself. An
        // item at 0.5 on a layer at 0.8 is drawn at 0.4.
        image.Opacity = std::clamp(item.Opacity, 0.0, 1.0) * lo;
        image.Fill = transparent;
        image.Stroke = stroke;
        image.StrokeWidth = sw;
        image.ImagePath = WidePath(item.ImagePath);
        if (baseImage)
        {
            // With a document id, the base image gets an id joined from designer, layer and
            // document, so the same layer id in two documents or designers stays distinct. Without
            // one it keeps the plain layer id.
            if (!state.DocumentId.empty())
            {
                image.Id = std::wstring(designerId) + L'\x1F' + std::wstring(Media::BaseImageLayerId) + L'\x1F' +
                           state.DocumentId;
            }
            // Effects belong to the document and are attached to its base image alone, in list
            // order; disabled ones are skipped.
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
        // Kinds without a case of their own, such as the highlight, are drawn as a filled and
        // bordered box.
        ImageAnnotationDesignerElement box = boxed(1);
        box.Fill = fill;
        box.Stroke = stroke;
        box.StrokeWidth = sw;
        out.push_back(std::move(box));
        return;
    }
    }
}


// Lists the visible layers in their stored order. previewId and preview must be both set or both
// null, since preview is dereferenced as soon as a layer's id matches.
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
    // A pencil needs at most one element per point. The extra 32 leave room for what AddOverlays
    // appends, such as the eleven elements of a selection frame and the two guides.
    elements.reserve(state.Layers.size() + points + 32);
    for (const auto& layer : state.Layers)
    {
        if (!layer.Visible)
        {
            continue;
        }
        const bool previewed = previewId != nullptr && layer.Id == *previewId;
        // The preview replaces the item alone; id, opacity and place in the order still come from
        // the stored layer, so a layer does not jump forward while it is dragged.
        AddItem(elements, previewed ? *preview : layer.Item, layer.Opacity, layer.Id, ratio, state, designerId,
                layer.Id == Media::BaseImageLayerId);
    }
    return elements;
}

// Throws on text that cannot be converted, so callers that must not throw, such as Clear, use
// TryWideToUtf16 directly.
std::u16string Utf16(std::wstring_view text)
{
    std::u16string converted;
    if (!Core::Text::TryWideToUtf16(text, converted))
    {
        throw std::invalid_argument("Image editor text is not valid Unicode.");
    }
    return converted;
}

// The view borrows the characters. The string must stay alive and unchanged until the runtime call
// that reads the view has returned. An empty text is passed as null with length 0.
OrvexRuntimeTextView View(const std::u16string& text) noexcept
{
    OrvexRuntimeTextView view{};
    view.size = sizeof(view);
    view.data = text.empty() ? nullptr : text.data();
    view.length = text.size();
    return view;
}

// One numeric setting of an effect: the property key to look for and the value used when the
// effect has no usable one.
struct EffectParameter
{
    std::wstring_view key;
    double fallback;
};

} // namespace

// Packs an effect into the fixed view the runtime takes. The parameters carry no names there, so
// the order of each table below is part of the contract: in a shadow, distance must stay at index
// 2. Levels with nothing but white set to 200 gives 0, 200, 1.
OrvexRuntimeDesignerImageEffectView ImageAnnotationGpuSurface::EffectView(const ImageAnnotationEffect& effect)
{
    OrvexRuntimeDesignerImageEffectView view{};
    view.size = sizeof(view);
    view.kind = static_cast<std::uint32_t>(effect.Kind);
    std::vector<EffectParameter> parameters;
    std::uint32_t color = 0;
    // A kind not listed here leaves the table empty, and the view then carries the kind with zeros
    // for its parameters and colour.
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
        // A default other than zero also marks the kind as one that has a colour; see the test
        // after the parameters.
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
        // The first number property with the key decides, and the search ends there. If its value
        // is infinite or not a number, the fallback stays, so the renderer never gets such a
        // value.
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
    // The test looks at the default, not at the stored colour, so a property that holds 0 is still
    // taken over. Kinds without a default colour ignore a colour property.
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

// The stored layers alone, without a running gesture or overlays; the caller supplies the stroke
// ratio that BuildElements would otherwise work out.
std::vector<ImageAnnotationDesignerElement>
ImageAnnotationGpuSurface::LayerElements(const ImageAnnotationEditorRenderState& state, std::wstring_view designerId,
                                         double ratio)
{
    return ElementsOf(state, designerId, ratio, nullptr, nullptr);
}

// Combines the layers with the running gesture. The image sizes in the state must not be zero, as
// both scales divide by them; PublishRenderState checks this before the call.
std::vector<ImageAnnotationDesignerElement>
ImageAnnotationGpuSurface::BuildElements(const ImageAnnotationEditorRenderState& state, std::wstring_view designerId,
                                         std::uint32_t surfaceWidth, std::uint32_t surfaceHeight, double scaleX,
                                         double scaleY, bool includeInteraction) const
{
    const double mx = static_cast<double>(surfaceWidth) / state.ImageWidth;
    const double my = static_cast<double>(surfaceHeight) / state.ImageHeight;
    // The lower limit keeps the later divisions by this scale finite, however small the surface
    // is.
    const double minScale = std::max(std::min(mx, my), 0.000001);
    // Average scale over smaller scale: 1 when both axes scale alike. An image of 1000 by 500 on a
    // surface of 500 by 500 has scales 0.5 and 1, so strokes are widened by 0.75 / 0.5 = 1.5.
    const double ratio = ((mx + my) / 2.0) / minScale;
    // This relies on the order of the mode numbers: a mode from modeMoving upwards must be one
    // that changes an existing layer and keeps LayerId and PreviewItem filled.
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

// Appends the helpers after the layers, in the order draft, selection frame, guides. Their sizes
// are turned back into image pixels, so they keep their size on the surface whatever the image's
// scale.
void ImageAnnotationGpuSurface::AddOverlays(const ImageAnnotationEditorRenderState& state, std::uint32_t surfaceWidth,
                                            std::uint32_t surfaceHeight, double scaleX, double scaleY,
                                            double minScale, double ratio,
                                            std::vector<ImageAnnotationDesignerElement>& elements) const
{
    // Units times scaleX are surface pixels, and ImageWidth over surfaceWidth turns those into
    // image pixels. Eight units at scale 1.5, with an image 2000 wide on a surface 1000 wide,
    // become 24 image pixels.
    const auto viewX = [&](double units) { return units * state.ImageWidth * scaleX / surfaceWidth; };
    const auto viewY = [&](double units) { return units * state.ImageHeight * scaleY / surfaceHeight; };
    // Line widths use one scale for both axes: 2 surface pixels at a scale of 0.5 are 4 image
    // pixels.
    const auto surfacePixels = [&](double pixels) { return pixels / minScale; };
    if (interaction_.Mode == modeDrawing)
    {
        // The item being drawn is in no layer yet, so it is added by itself, slightly see-through
        // and under a fixed id.
        AddItem(elements, interaction_.PreviewItem, 0.92, L"draft", ratio, state, {}, false);
    }

    // During a gesture the frame follows the gesture's layer and its preview, even if the state
    // names another selection.
    const bool transforming = interaction_.Mode >= modeMoving && !interaction_.LayerId.empty();
    const std::wstring& selectedId = transforming ? interaction_.LayerId : state.SelectedLayerId;
    // A hidden layer gets no frame, and neither does an id that is no longer in the list.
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
            // Top row, the two side middles, bottom row, each from left to right. The index ends
            // up in the handle's id, so handle 0 is top left and 7 bottom right.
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
            // The y axis points down, so the knob sits above the frame. It may lie outside the
            // image: with the top at 10 and an offset of 24 its y is -14.
            const ImageAnnotationPoint knob{centre.X, box.Top - viewY(24.0)};
            AddLine(elements, L"selection_rotate_line", {centre.X, box.Top}, knob, surfacePixels(1.5), selectionBlue);
            ImageAnnotationDesignerElement rotate;
            rotate.Id = L"selection_rotate_handle";
            rotate.Kind = 2;
            // Width and height come first because the position below is derived from them to
            // centre the circle on the knob.
            rotate.Width = viewX(12.0);
            rotate.Height = viewY(12.0);
            rotate.X = knob.X - rotate.Width / 2.0;
            rotate.Y = knob.Y - rotate.Height / 2.0;
            rotate.Fill = selectionBlue;
            elements.push_back(std::move(rotate));
        }
    }

    // The guides run across the whole image at the snapped coordinate and do not depend on a
    // selection being drawn.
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
    // With nothing attached, or a hidden surface, there is nothing to publish, and that counts as
    // success so that edits do not fail without a visible editor.
    if (attach_.Generation == 0 || !attach_.Visible)
    {
        return {};
    }
    return PublishRenderState(state, attach_.SurfaceId, attach_.Width, attach_.Height, attach_.XScale, attach_.YScale,
                              true);
}

// The common path to the runtime. surfaceWidth and surfaceHeight are the target's pixels, while
// the published size and the elements stay in image pixels.
ToolStatus ImageAnnotationGpuSurface::PublishRenderState(const ImageAnnotationEditorRenderState& state,
                                                         std::wstring_view designerId, std::uint32_t surfaceWidth,
                                                         std::uint32_t surfaceHeight, double scaleX, double scaleY,
                                                         bool includeInteraction) const
{
    // The image size is a divisor in BuildElements and the surface size one in AddOverlays, so
    // zeros are refused before either runs.
    if (state.ImageWidth == 0 || state.ImageHeight == 0 || state.InputPath.empty())
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.4663a6365f4a43cd");
    }
    if (designerId.empty() || surfaceWidth == 0 || surfaceHeight == 0)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.7e45c7f2d6920adc");
    }
    // 18 units times the average scale: scales of 1 and 2 give 27. The lower limits keep the cell
    // size above zero.
    const double cellSize = 18.0 * (std::max(scaleX, 0.0001) + std::max(scaleY, 0.0001)) / 2.0;
    return Publish(designerId, state.Revision, state.ImageWidth, state.ImageHeight, cellSize,
                   BuildElements(state, designerId, surfaceWidth, surfaceHeight, scaleX, scaleY, includeInteraction));
}

// Converts and sends the list in one call. An empty list is sent too, as an update with a null
// pointer and a count of 0.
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
    // The views point into these strings. Both vectors get their full size up front, because
    // growing one later would move short strings and leave the views pointing at old memory.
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
        // Borrowed from the caller's elements, which therefore have to outlive the runtime call
        // below.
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
    // The code is read before the status is disposed, as the status must not be used afterwards.
    const bool published = status.code == ORVEX_RUNTIME_STATUS_SUCCESS;
    orvex_runtime_status_dispose(&status);
    return published ? ToolStatus{} : MakeLocalizedToolStatus(ToolStatusCode::Unavailable, L"native.625a7b734e66cff1");
}

// Removes a designer's state from the runtime. It is noexcept and reports nothing, so it can run
// while an exception is being handled, as in Export.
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

// Publishes the state under a temporary id, lets the runtime write the picture from it and removes
// the id again. Surface and image have the same size here, so both scales and the stroke ratio are
// 1.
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
    // A separate id keeps the export from replacing the state of a designer that is on screen.
    const std::wstring exportId = L"image-annotation-export:" + state.DocumentId;
    if (ToolStatus published = PublishRenderState(state, exportId, state.ImageWidth, state.ImageHeight, 1.0, 1.0);
        !ToolStatusSucceeded(published))
    {
        return published;
    }
    // Kept outside the try block, so the temporary state can be cleared before the result is
    // turned into a status.
    std::uint32_t code = ORVEX_RUNTIME_STATUS_SUCCESS;
    try
    {
        const std::u16string id = Utf16(exportId);
        const std::u16string output = Utf16(widePath);
        OrvexRuntimeDesignerImageExportArgs args{};
        args.size = sizeof(args);
        args.documentId = View(id);
        // A plain pointer to a null-terminated text, unlike the id view; output must live until
        // the call returns.
        args.outputPath = output.c_str();
        args.width = state.ImageWidth;
        args.height = state.ImageHeight;
        OrvexRuntimeStatus status = calls_.exportDesignerImage(runtime_, &args);
        code = status.code;
        orvex_runtime_status_dispose(&status);
    }
    catch (...)
    {
        // Converting the texts can throw; the temporary state is removed before the exception goes
        // on to the caller.
        Clear(exportId);
        throw;
    }
    Clear(exportId);
    return code == ORVEX_RUNTIME_STATUS_SUCCESS
               ? ToolStatus{}
               : MakeLocalizedToolStatus(ToolStatusCode::Unavailable, L"native.ImageAnnotationGpuSurface.ecea250c2302");
}


} // namespace Orvex::Native::Tools
