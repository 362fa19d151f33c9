/*
 * Supports image annotation with file checks, PNG saving, and the rules for annotation items and
 * effects. DefaultEffectProperties copies the rows of one effect kind out of a constant table, and
 * NormalizeEffectNumber later limits a proposed value by the range in that copy and by the current
 * value of a related property. The file functions test their input step by step and return a
 * localized status at the first failure, or an Ok status with no message. Nothing is shared
 * between calls except the constant tables.
 */
#include "tools/src/ImageAnnotationModel.h"

#include "foundation/image/ImageHeaderProbe.h"
#include "foundation/image/PngWriter.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <span>
#include <system_error>

namespace Orvex::Native::Tools::Media
{
namespace
{

using Kind = ImageAnnotationEffectKind;

// One adjustable property of one effect kind, as it stands before the user changes anything. The
// views refer to string literals, so rows own no memory.
struct PropertyRow
{
    Kind kind;
    std::wstring_view key;
    std::wstring_view label;
    // Colors carry no range; numbers no color.
    bool color;
    double value;
    double minimum;
    double maximum;
    double step;
    // Read by color properties; number rows carry 0xFFFFFFFF just to fill the field.
    std::uint32_t colorValue;
};

constexpr PropertyRow Number(Kind kind, std::wstring_view key, std::wstring_view label, double value, double minimum,
                             double maximum, double step)
{
    return {kind, key, label, false, value, minimum, maximum, step, 0xFFFFFFFF};
}

// The range 0 to 1 and the step 1 are fillers, so that both sorts of row share one layout.
constexpr PropertyRow Color(Kind kind, std::wstring_view key, std::wstring_view label, std::uint32_t color)
{
    return {kind, key, label, true, 0, 0, 1, 1, color};
}

// Rows of one kind are returned in the order they have here. A key is unique only within its kind:
// "gamma" occurs under both ColorCorrection and Levels. The keys of Levels and Crop are also
// compared by name in NormalizeEffectNumber and CropOppositeEdge, so renaming one here would
// silently switch off or misdirect its limit.
constexpr PropertyRow propertyRows[] = {
    Number(Kind::RemoveBackground, L"sensitivity", L"Sensitivity", 58, 0, 100, 1),
    Number(Kind::RemoveBackground, L"feather", L"Feather", 6, 0, 32, 1),
    Number(Kind::RemoveBackground, L"cleanup", L"Edge cleanup", 2, 0, 6, 1),
    Number(Kind::RemoveBackground, L"despill", L"Despill", 35, 0, 100, 1),
    Number(Kind::ColorCorrection, L"exposure", L"Exposure", 0, -2, 2, 0.05),
    Number(Kind::ColorCorrection, L"brightness", L"Brightness", 0, -100, 100, 1),
    Number(Kind::ColorCorrection, L"contrast", L"Contrast", 0, -100, 100, 1),
    Number(Kind::ColorCorrection, L"highlights", L"Highlights", 0, -100, 100, 1),
    Number(Kind::ColorCorrection, L"shadows", L"Shadows", 0, -100, 100, 1),
    Number(Kind::ColorCorrection, L"saturation", L"Saturation", 0, -100, 100, 1),
    Number(Kind::ColorCorrection, L"vibrance", L"Vibrance", 0, -100, 100, 1),
    Number(Kind::ColorCorrection, L"temperature", L"Temperature", 0, -100, 100, 1),
    Number(Kind::ColorCorrection, L"tint", L"Tint", 0, -100, 100, 1),
    Number(Kind::ColorCorrection, L"gamma", L"Gamma", 1, 0.1, 4, 0.05),
    Number(Kind::Levels, L"black", L"Black point", 0, 0, 254, 1),
    Number(Kind::Levels, L"white", L"White point", 255, 1, 255, 1),
    Number(Kind::Levels, L"gamma", L"Midtone gamma", 1, 0.1, 4, 0.05),
    Number(Kind::Sharpen, L"amount", L"Amount", 65, 0, 300, 1),
    Number(Kind::Sharpen, L"threshold", L"Threshold", 3, 0, 64, 1),
    Color(Kind::ColorOverlay, L"color", L"Color", 0x663B82F6),
    Number(Kind::ColorOverlay, L"opacity", L"Opacity", 35, 0, 100, 1),
    Color(Kind::Stroke, L"color", L"Color", 0xFFFFFFFF),
    Number(Kind::Stroke, L"size", L"Size", 6, 0, 96, 1),
    Number(Kind::Stroke, L"opacity", L"Opacity", 100, 0, 100, 1),
    Color(Kind::Shadow, L"color", L"Color", 0x99000000),
    Number(Kind::Shadow, L"opacity", L"Opacity", 60, 0, 100, 1),
    Number(Kind::Shadow, L"angle", L"Angle", 45, -180, 180, 1),
    Number(Kind::Shadow, L"distance", L"Distance", 10, -512, 512, 1),
    Number(Kind::Shadow, L"blur", L"Blur", 12, 0, 128, 1),
    Number(Kind::Shadow, L"spread", L"Spread", 0, 0, 100, 1),
    Color(Kind::Glow, L"color", L"Color", 0xBFFFFFFF),
    Number(Kind::Glow, L"opacity", L"Opacity", 75, 0, 100, 1),
    Number(Kind::Glow, L"size", L"Size", 18, 0, 128, 1),
    Number(Kind::Glow, L"intensity", L"Intensity", 100, 0, 300, 1),
    Number(Kind::Glow, L"threshold", L"Threshold", 20, 0, 100, 1),
    Number(Kind::Blur, L"radius", L"Radius", 4, 0, 64, 1),
    Color(Kind::Vignette, L"color", L"Color", 0xFF000000),
    Number(Kind::Vignette, L"strength", L"Strength", 45, 0, 100, 1),
    Number(Kind::Vignette, L"radius", L"Radius", 62, 5, 100, 1),
    Number(Kind::Vignette, L"softness", L"Softness", 38, 1, 100, 1),
    Number(Kind::Crop, L"left", L"Left %", 0, 0, 95, 1),
    Number(Kind::Crop, L"top", L"Top %", 0, 0, 95, 1),
    Number(Kind::Crop, L"right", L"Right %", 0, 0, 95, 1),
    Number(Kind::Crop, L"bottom", L"Bottom %", 0, 0, 95, 1),
    Number(Kind::Corner, L"radius", L"Radius", 24, 0, 512, 1),
    Number(Kind::Corner, L"softness", L"Softness", 1.5, 0, 12, 0.5),
};

// The pointer leads into the effect's own list and is valid only until that list changes. Null
// means the effect has no such property.
const ImageAnnotationEffectProperty* FindProperty(const ImageAnnotationEffect& effect, std::wstring_view key)
{
    const auto found =
        std::find_if(effect.Properties.begin(), effect.Properties.end(),
                     [key](const ImageAnnotationEffectProperty& property) { return property.Key == key; });
    return found == effect.Properties.end() ? nullptr : &*found;
}

// Whatever is not left, right or top gets "top", which is the right answer for "bottom" and relies
// on Crop having no fifth property.
std::wstring_view CropOppositeEdge(std::wstring_view key)
{
    if (key == L"left")
    {
        return L"right";
    }
    if (key == L"right")
    {
        return L"left";
    }
    if (key == L"top")
    {
        return L"bottom";
    }
    return L"top";
}

} // namespace

namespace
{

// Spaces, tabs and line ends only: a path is blank when nothing else is in it. The
// bytes are read as they are, so a name that is not UTF-8 is not blank either.
bool IsBlankPath(const std::filesystem::path& path) noexcept
{
    // An empty path counts as blank too, since all_of is true for an empty range.
    const std::string& text = path.native();
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

} // namespace

// The output is written only on success, so after a failure the caller still has its earlier
// values. Width and Height are then both above zero.
ToolStatus ImageAnnotationTool::InspectImage(const std::filesystem::path& path, ImageAnnotationImageInfo& info)
{
    if (IsBlankPath(path))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.2a65e966f4ae551e");
    }
    std::error_code error;
    // The overload with an error code reports trouble without throwing. A directory is answered
    // with NotFound just like a missing path, while a link to a regular file is accepted because
    // status follows links.
    if (!std::filesystem::is_regular_file(std::filesystem::status(path, error)) || error)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::NotFound, L"native.abd4b18774717948");
    }
    std::ifstream stream(path, std::ios::binary);
    Core::Image::ImageHeaderInfo header;
    std::wstring reason;
    // The order matters: the stream must be open before the header is read, and the sizes mean
    // something only after the probe succeeded. The reason text is not passed on to the caller.
    if (!stream.is_open() || !Core::Image::ProbeImageHeader(stream, path, header, reason) || header.width == 0 ||
        header.height == 0)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.1539e200d02e0da8");
    }
    info.Width = header.width;
    info.Height = header.height;
    info.Animated = header.animated;
    return {};
}

// The stride is the distance between rows in bytes and may include padding. For a width of 100 it
// must be at least 400; with a stride of 448 and a height of 50 the buffer must hold 22400 bytes,
// so a length of 22399 is refused. All such checks come before the disk is touched.
ToolStatus ImageAnnotationTool::SaveBgraPixelsAsPng(const std::filesystem::path& path, std::uint32_t width,
                                                    std::uint32_t height, std::uint32_t stride, const void* pixels,
                                                    std::uint64_t length)
{
    if (IsBlankPath(path))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.171c294755e5763c");
    }
    if (width == 0 || height == 0 || pixels == nullptr)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.38932dbe3e6ff6ee");
    }
    // Widened before multiplying: a width of 1073741824 times 4 would wrap to 0 in 32 bits and
    // then pass for every stride.
    if (static_cast<std::uint64_t>(stride) < static_cast<std::uint64_t>(width) * 4u)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.f948f30a07e57a10");
    }
    // Two 32-bit factors cannot overflow 64 bits. The last row is counted with its padding as
    // well.
    const std::uint64_t bytes = static_cast<std::uint64_t>(stride) * height;
    if (bytes > length)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::InvalidArgument, L"native.3d8bd5b1b2a73a39");
    }
    // A bare file name has no directory to create. Directories that already exist are not an
    // error.
    if (const std::filesystem::path parent = path.parent_path(); !parent.empty())
    {
        std::error_code error;
        std::filesystem::create_directories(parent, error);
        if (error)
        {
            return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.f3f8784c465b3ebf");
        }
    }
    // The span ends after the rows in use, so bytes beyond them in a longer buffer are not handed
    // to the writer.
    const auto written = Core::Image::WriteBgra8Atomically(
        path, std::span<const std::byte>(static_cast<const std::byte*>(pixels), static_cast<std::size_t>(bytes)), width,
        height, stride);
    if (!written.succeeded)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.0c6b30c8eb1cca68");
    }
    return {};
}

// True only if all numbers of the item can be used in drawing arithmetic. Opacity and Rotation
// need only be finite; no range is applied to them here. An item without points passes.
bool ImageAnnotationTool::HasValidGeometry(const ImageAnnotationItem& item)
{
    const auto finite = [](double value) { return std::isfinite(value); };
    // FontFlags up to 7 means that only the lowest three bits may be set. The finite tests are
    // needed beside the lower bounds because infinity is also at least 0.
    return item.FontWeight >= 100 && item.FontWeight <= 900 && item.FontFlags <= 7 && finite(item.Thickness) &&
           item.Thickness >= 0 && finite(item.FontSize) && item.FontSize >= 0 && finite(item.Opacity) &&
           finite(item.Rotation) && finite(item.StartX) && finite(item.StartY) && finite(item.EndX) &&
           finite(item.EndY) &&
           std::all_of(item.Points.begin(), item.Points.end(),
                       [&finite](const ImageAnnotationPoint& point) { return finite(point.X) && finite(point.Y); });
}

// Computes the value to store and changes nothing itself. The related property is read at its
// current value, so when a pair is edited one after the other, the first value stored limits the
// second.
double ImageAnnotationTool::NormalizeEffectNumber(const ImageAnnotationEffect& effect,
                                                  const ImageAnnotationEffectProperty& property, double proposed)
{
    double minimum = property.Minimum;
    double maximum = property.Maximum;
    if (effect.Kind == Kind::Levels)
    {
        // The black point stays below the white point.
        if (property.Key == L"black")
        {
            const auto* white = FindProperty(effect, L"white");
            // With the white point at 200, the highest black point is 199, and a proposed 220
            // becomes 199. Without a white property the limit is 254.
            maximum = std::min(maximum, white != nullptr ? white->Value - 1 : 254.0);
        }
        else if (property.Key == L"white")
        {
            const auto* black = FindProperty(effect, L"black");
            // The mirror case: with the black point at 100, a proposed white point of 50 becomes
            // 101.
            minimum = std::max(minimum, black != nullptr ? black->Value + 1 : 1.0);
        }
    }
    else if (effect.Kind == Kind::Crop)
    {
        // Opposite edges never remove more than 95 percent together.
        const auto* opposite = FindProperty(effect, CropOppositeEdge(property.Key));
        // With the right edge at 60, the left edge may go up to 35, so that at least 5 percent of
        // the width remains.
        maximum = std::min(maximum, 95.0 - (opposite != nullptr ? opposite->Value : 0.0));
    }
    if (proposed < minimum)
    {
        return minimum;
    }
    // The related value can push the maximum under the minimum: an opposite edge of 100 gives -5,
    // and the result is then the minimum, 0. That is why std::clamp does not fit here, as it
    // requires an ordered range. NaN fails the comparison above and is returned unchanged.
    return std::isnan(proposed) ? proposed : std::min(proposed, std::max(maximum, minimum));
}

// NextImageAnnotationEffectName builds on these names, so a new wording also shows up in the names
// of effects created later.
std::wstring ImageAnnotationTool::EffectKindDisplayName(ImageAnnotationEffectKind kind)
{
    switch (kind)
    {
    case Kind::RemoveBackground:
        return L"Remove BG";
    case Kind::ColorCorrection:
        return L"Color Correction";
    case Kind::Levels:
        return L"Levels";
    case Kind::Sharpen:
        return L"Sharpen";
    case Kind::ColorOverlay:
        return L"Color Overlay";
    case Kind::Stroke:
        return L"Stroke";
    case Kind::Shadow:
        return L"Shadow";
    case Kind::Glow:
        return L"Glow";
    case Kind::Blur:
        return L"Blur";
    case Kind::Vignette:
        return L"Vignette";
    case Kind::Crop:
        return L"Crop";
    case Kind::Corner:
        return L"Corner";
    }
    // Reached by a number cast to the enum that matches none of the cases.
    return L"Effect";
}

// A kind without rows gives an empty list. Each call builds fresh copies, so changing one effect
// leaves the table and other effects alone.
std::vector<ImageAnnotationEffectProperty> ImageAnnotationTool::DefaultEffectProperties(ImageAnnotationEffectKind kind)
{
    std::vector<ImageAnnotationEffectProperty> properties;
    for (const auto& row : propertyRows)
    {
        // The whole table is searched, so rows of one kind need not stand together.
        if (row.kind != kind)
        {
            continue;
        }
        ImageAnnotationEffectProperty property;
        property.Key = row.key;
        property.Label = row.label;
        property.Kind =
            row.color ? ImageAnnotationEffectPropertyKind::Color : ImageAnnotationEffectPropertyKind::Number;
        property.Value = row.value;
        // Value and default start out equal; the default keeps the table's number after the value
        // has been edited.
        property.DefaultValue = row.value;
        property.Minimum = row.minimum;
        property.Maximum = row.maximum;
        property.Step = row.step;
        property.ColorValue = row.colorValue;
        property.DefaultColor = row.colorValue;
        properties.push_back(std::move(property));
    }
    return properties;
}

// The number is count plus one: an Arrow with a count of 2 is named "Arrow 3". Existing names are
// not looked at, so whether the result is unique depends on the count the caller passes.
std::wstring NextImageAnnotationLayerName(const ImageAnnotationItem& item, std::uint64_t count)
{
    std::wstring_view word = L"Layer";
    switch (item.Kind)
    {
    case ImageAnnotationKind::Pencil:
        word = L"Pencil";
        break;
    case ImageAnnotationKind::Highlight:
        word = L"Highlight";
        break;
    case ImageAnnotationKind::Arrow:
        word = L"Arrow";
        break;
    case ImageAnnotationKind::Text:
        word = L"Text";
        break;
    case ImageAnnotationKind::Image:
        word = L"Image";
        break;
    // Other kinds keep the word "Layer" set above.
    default:
        break;
    }
    return std::wstring(word) + L" " + std::to_wstring(count + 1);
}

// Numbered in the same way: Glow with a count of 0 gives "Glow 1".
std::wstring NextImageAnnotationEffectName(ImageAnnotationEffectKind kind, std::uint64_t count)
{
    return ImageAnnotationTool::EffectKindDisplayName(kind) + L" " + std::to_wstring(count + 1);
}

} // namespace Orvex::Native::Tools::Media
