#pragma once

#include "runtime/motion/MotionResult.h"
#include "runtime/motion/document/MotionTemplateDocument.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The records that pass between the PSD reader and the template document builder,
// and the options and result of a whole import.
namespace Orvex::Native::Motion::Import
{

struct PsdImportOptions
{
    std::filesystem::path SourcePath;
    // Receives the PNG assets; empty means "<stem>.orvex-assets" beside the PSD file.
    std::filesystem::path AssetFolder;
    // Empty means the stem of SourcePath.
    std::wstring DocumentName;
};

struct PsdMotionTemplateImportResult
{
    MotionResult Result;
    // Default-constructed on every failure.
    MotionTemplateDocumentSnapshot Document;
    std::uint32_t ImageLayerCount = 0;
};

// Straight-alpha BGRA pixels, rows top to bottom, Stride = Width x 4.
struct BgraImage
{
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    std::uint32_t Stride = 0;
    std::vector<std::uint8_t> Pixels;
};

struct PsdChannelInfo
{
    // 0 red, 1 green, 2 blue, -1 transparency.
    std::int16_t Id = 0;
    // Bytes of the channel's image data, its compression word included.
    std::uint32_t Length = 0;
};

struct PsdLayer
{
    // As stored; Bottom and Right are exclusive.
    std::int32_t Top = 0;
    std::int32_t Left = 0;
    std::int32_t Bottom = 0;
    std::int32_t Right = 0;
    std::uint8_t Opacity = 255;
    std::uint8_t Flags = 0;
    std::string BlendModeKey;
    std::wstring Name;
    std::vector<PsdChannelInfo> Channels;
    std::map<std::string, std::vector<std::uint8_t>, std::less<>> TaggedBlocks;
    std::map<std::int16_t, std::vector<std::uint8_t>> ChannelPlanes;
    std::optional<BgraImage> Image;
    std::optional<std::wstring> Text;
    std::uint32_t SectionType = 0;
    // The record that names a group (it follows the group's children in file order).
    bool IsGroupFolder = false;
    // The bounding divider that precedes a group's children.
    bool IsGroupDivider = false;

    bool HasNonEmptyRectangle() const noexcept { return Right > Left && Bottom > Top; }
    std::uint32_t RectangleWidth() const noexcept
    {
        return Right > Left ? static_cast<std::uint32_t>(static_cast<std::int64_t>(Right) - Left) : 0;
    }
    std::uint32_t RectangleHeight() const noexcept
    {
        return Bottom > Top ? static_cast<std::uint32_t>(static_cast<std::int64_t>(Bottom) - Top) : 0;
    }
    const std::vector<std::uint8_t>* FindBlock(std::string_view key) const
    {
        const auto found = TaggedBlocks.find(key);
        return found == TaggedBlocks.end() ? nullptr : &found->second;
    }
};

struct ParsedPsd
{
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;
    // File order: the bottom-most layer first.
    std::vector<PsdLayer> Layers;
};

} // namespace Orvex::Native::Motion::Import
