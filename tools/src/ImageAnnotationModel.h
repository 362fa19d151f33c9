#pragma once

#include "tools/plan/ToolStatus.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// The image editor's document model: annotation items on layers above a base image,
// and a chain of effects over the composed result, with every default and range the
// store, the interface and the editor surface share. Colors are ARGB.
namespace Orvex::Native::Tools::Media
{

enum class ImageAnnotationKind : std::int32_t
{
    Unsupported = -1,
    Pencil = 1,
    Highlight = 2,
    Arrow = 3,
    Text = 4,
    Image = 5,
};

struct ImageAnnotationPoint
{
    double X = 0.0;
    double Y = 0.0;
};

struct ImageAnnotationItem
{
    std::wstring Id;
    ImageAnnotationKind Kind = ImageAnnotationKind::Highlight;
    std::uint32_t Color = 0xFFF59E0B;
    std::uint32_t BorderColor = 0xFFF59E0B;
    double Thickness = 4.0;
    double Opacity = 1.0;
    std::vector<ImageAnnotationPoint> Points;
    double StartX = 0.0;
    double StartY = 0.0;
    double EndX = 0.0;
    double EndY = 0.0;
    std::wstring Text;
    std::wstring FontFamily = L"Segoe UI";
    double FontSize = 40.0;
    std::uint32_t FontWeight = 400;
    // Bit 0 italic, bit 1 underline, bit 2 strikeout.
    std::uint32_t FontFlags = 0;
    // Degrees about the centre of the item's bounds.
    double Rotation = 0.0;
    std::string ImagePath;
};

struct ImageAnnotationLayer
{
    std::wstring Id;
    std::wstring Name;
    ImageAnnotationItem Item;
    bool Visible = true;
    bool Locked = false;
    double Opacity = 1.0;
};

inline constexpr std::wstring_view BaseImageLayerId = L"base-image";
inline constexpr std::wstring_view BaseImageLayerName = L"Base Image";

enum class ImageAnnotationEffectKind : std::uint32_t
{
    RemoveBackground = 1,
    ColorCorrection = 2,
    Levels = 3,
    Sharpen = 4,
    ColorOverlay = 5,
    Stroke = 6,
    Shadow = 7,
    Glow = 8,
    Blur = 9,
    Vignette = 10,
    Crop = 11,
    Corner = 12,
};

enum class ImageAnnotationEffectPropertyKind : std::uint32_t
{
    Number = 1,
    Color = 2,
};

struct ImageAnnotationEffectProperty
{
    std::wstring Key;
    std::wstring Label;
    ImageAnnotationEffectPropertyKind Kind = ImageAnnotationEffectPropertyKind::Number;
    double Value = 0.0;
    double DefaultValue = 0.0;
    double Minimum = 0.0;
    double Maximum = 0.0;
    double Step = 0.0;
    std::uint32_t ColorValue = 0xFFFFFFFF;
    std::uint32_t DefaultColor = 0xFFFFFFFF;
};

struct ImageAnnotationEffect
{
    std::wstring Id;
    std::wstring Name;
    ImageAnnotationEffectKind Kind = ImageAnnotationEffectKind::RemoveBackground;
    bool Enabled = true;
    std::vector<ImageAnnotationEffectProperty> Properties;
};

// What a file's header says about the image in it.
struct ImageAnnotationImageInfo
{
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    // More than one frame of an animated format.
    bool Animated = false;
};

class ImageAnnotationTool
{
public:
    // The size of the image in the file, from its header alone; `info` is written
    // only on success.
    static ToolStatus InspectImage(const std::filesystem::path& path, ImageAnnotationImageInfo& info);
    // Writes `height` rows of `stride` bytes of BGRA pixels (straight alpha) as a PNG
    // file, creating missing folders; the target is only replaced by a finished file.
    static ToolStatus SaveBgraPixelsAsPng(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height,
                                          std::uint32_t stride, const void* pixels, std::uint64_t length);
    // Weights, style bits and finite numbers; kind, text and path are not examined.
    static bool HasValidGeometry(const ImageAnnotationItem& item);
    // The value to store for `property` of `effect`: within its range, and for levels
    // and crops also within what the partner property leaves.
    static double NormalizeEffectNumber(const ImageAnnotationEffect& effect,
                                        const ImageAnnotationEffectProperty& property, double proposed);
    // "Effect" for an unknown kind.
    static std::wstring EffectKindDisplayName(ImageAnnotationEffectKind kind);
    // Empty for an unknown kind.
    static std::vector<ImageAnnotationEffectProperty> DefaultEffectProperties(ImageAnnotationEffectKind kind);
};

// The kind's word, a space and `count` + 1: "Arrow 3".
std::wstring NextImageAnnotationLayerName(const ImageAnnotationItem& item, std::uint64_t count);
// The kind's display name, a space and `count` + 1: "Levels 2".
std::wstring NextImageAnnotationEffectName(ImageAnnotationEffectKind kind, std::uint64_t count);

} // namespace Orvex::Native::Tools::Media
