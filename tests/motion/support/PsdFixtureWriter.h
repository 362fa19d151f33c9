/*
 * Assembles PSD files byte by byte from plain structs. Layer helpers turn a pixel function into
 * colour planes, encode each plane as a channel and attach tagged blocks; BuildPsd then serialises
 * the whole description and WriteFile saves it. Fields are written as given, without validation,
 * which is what lets a test produce a malformed file by changing one value. Lengths are taken from
 * the finished parts, so they stay consistent with the data.
 */
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Writes small layered PSD files for the importer's tests: raw and PackBits channels,
// tagged blocks of odd and even length, type layers and group dividers, and any
// header field set to a value the importer must refuse.
namespace Orvex::Native::Motion::Testing
{

using Bytes = std::vector<std::uint8_t>;

inline void PutU8(Bytes& out, std::uint8_t value)
{
    out.push_back(value);
}

// PSD numbers are big-endian, so the high byte goes first: 0x1234 is stored as 12 34.
inline void PutU16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

inline void PutU32(Bytes& out, std::uint32_t value)
{
    // The shift must be signed: it ends the loop by going from 0 to -8, which an unsigned counter
    // would never do.
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Writes the characters alone, with no length and no terminator; a caller whose field needs a
// length writes it first.
inline void PutText(Bytes& out, std::string_view text)
{
    out.insert(out.end(), text.begin(), text.end());
}

inline Bytes BigEndian32(std::uint32_t value)
{
    Bytes out;
    PutU32(out, value);
    return out;
}

struct FixtureChannel
{
    // 0, 1 and 2 are red, green and blue, and -1 is alpha, which BuildPsd stores as FFFF.
    std::int16_t Id = 0;
    // The channel's image data, compression word included.
    Bytes Data;
};

// Signature and Key are written without a length, so each must be exactly four characters or
// everything after them shifts. Payload excludes the padding byte, which BuildPsd adds for odd
// sizes.
struct FixtureBlock
{
    std::string Signature = "8BIM";
    std::string Key;
    Bytes Payload;
};

// Right and Bottom are exclusive: Left 2 with width 9 gives Right 11. The defaults describe an
// empty rectangle without channels, which is what the group helpers rely on. Signature and
// BlendKey must be four characters each, and Name at most 255 bytes, since its length is stored in
// one byte.
struct FixtureLayer
{
    std::int32_t Top = 0;
    std::int32_t Left = 0;
    std::int32_t Bottom = 0;
    std::int32_t Right = 0;
    std::string Signature = "8BIM";
    std::string BlendKey = "norm";
    std::uint8_t Opacity = 255;
    std::uint8_t Flags = 0;
    std::string Name;
    std::vector<FixtureChannel> Channels;
    std::vector<FixtureBlock> Blocks;
};

struct FixtureFile
{
    std::uint16_t Version = 1;
    // Describes the merged image only; each layer record carries its own channel count.
    std::uint16_t ChannelCount = 3;
    std::uint32_t Width = 64;
    std::uint32_t Height = 64;
    std::uint16_t Depth = 8;
    std::uint16_t ColorMode = 3;
    // Overrides the count written to the file, which otherwise is Layers.size(). The records
    // themselves still come from Layers, so a test can make the two disagree.
    std::optional<std::int16_t> LayerCount;
    // Writes the merged image in full (raw, zero pixels); otherwise only its
    // compression word, which is enough for the importer.
    bool WriteComposite = false;
    std::vector<FixtureLayer> Layers;
};

// A raw channel: compression 0, then the plane.
inline FixtureChannel RawChannel(std::int16_t id, const Bytes& plane)
{
    FixtureChannel channel{id, {}};
    PutU16(channel.Data, 0);
    channel.Data.insert(channel.Data.end(), plane.begin(), plane.end());
    return channel;
}

// A PackBits channel: runs of equal bytes as repeat runs, the rest as literal runs.
inline FixtureChannel PackBitsChannel(std::int16_t id, const Bytes& plane, std::uint32_t width)
{
    // A zero width would divide by zero here; it yields a channel with no rows instead.
    const std::size_t height = width == 0 ? 0 : plane.size() / width;
    std::vector<Bytes> rows(height);
    for (std::size_t y = 0; y < height; ++y)
    {
        const std::uint8_t* row = plane.data() + y * width;
        std::size_t x = 0;
        while (x < width)
        {
            // Rows are packed separately, so no run crosses a row end. The cap of 128 is the
            // longest repeat one control byte can express.
            std::size_t run = 1;
            while (x + run < width && run < 128 && row[x + run] == row[x])
            {
                ++run;
            }
            if (run >= 2)
            {
                // A repeat is stored as 1 - run: 3 equal bytes give -2 (FE) and 128 give -127
                // (81). The value -128, which PackBits treats as a no-op, cannot arise.
                rows[y].push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(1 - static_cast<int>(run))));
                rows[y].push_back(row[x]);
                x += run;
                continue;
            }
            std::size_t literal = 1;
            // Stops before a byte that equals its successor, leaving that pair to the next repeat
            // run. For the row 1 2 3 3 3 the literal takes 1 2, stored as 01 01 02, and the repeat
            // follows as FE 03.
            while (x + literal < width && literal < 128 &&
                   !(x + literal + 1 < width && row[x + literal] == row[x + literal + 1]))
            {
                ++literal;
            }
            rows[y].push_back(static_cast<std::uint8_t>(literal - 1));
            rows[y].insert(rows[y].end(), row + x, row + x + literal);
            x += literal;
        }
    }
    FixtureChannel channel{id, {}};
    PutU16(channel.Data, 1);
    for (const Bytes& row : rows)
    {
        // The lengths of all rows come before the data of any row, hence two passes. Each length
        // has 16 bits, so a packed row must stay below 65536 bytes.
        PutU16(channel.Data, static_cast<std::uint16_t>(row.size()));
    }
    for (const Bytes& row : rows)
    {
        channel.Data.insert(channel.Data.end(), row.begin(), row.end());
    }
    return channel;
}

// PackBits rows given as they are stored.
inline FixtureChannel PackBitsRows(std::int16_t id, const std::vector<Bytes>& rows)
{
    // Nothing is packed or checked, so a test can supply control bytes that PackBitsChannel would
    // never emit.
    FixtureChannel channel{id, {}};
    PutU16(channel.Data, 1);
    for (const Bytes& row : rows)
    {
        PutU16(channel.Data, static_cast<std::uint16_t>(row.size()));
    }
    for (const Bytes& row : rows)
    {
        channel.Data.insert(channel.Data.end(), row.begin(), row.end());
    }
    return channel;
}

struct Rgba
{
    std::uint8_t R, G, B, A;
};

// A raster layer whose pixel (x, y) is `pixel(x, y)`, written raw or as PackBits.
template <typename PixelAt>
FixtureLayer RasterLayer(std::string name, std::int32_t left, std::int32_t top, std::uint32_t width,
                         std::uint32_t height, PixelAt pixel, bool packBits = false, bool withAlpha = true)
{
    FixtureLayer layer;
    layer.Name = std::move(name);
    layer.Left = left;
    layer.Top = top;
    layer.Right = left + static_cast<std::int32_t>(width);
    layer.Bottom = top + static_cast<std::int32_t>(height);
    Bytes planes[4];
    for (std::uint32_t y = 0; y < height; ++y)
    {
        for (std::uint32_t x = 0; x < width; ++x)
        {
            // The callback runs once per pixel, left to right and top to bottom, with coordinates
            // relative to the layer, not the canvas.
            const Rgba p = pixel(x, y);
            planes[0].push_back(p.R);
            planes[1].push_back(p.G);
            planes[2].push_back(p.B);
            planes[3].push_back(p.A);
        }
    }
    const std::int16_t ids[4] = {0, 1, 2, -1};
    // Alpha is last in ids, so stopping at 3 leaves it out; its plane has been filled but is not
    // written.
    for (int c = 0; c < (withAlpha ? 4 : 3); ++c)
    {
        layer.Channels.push_back(packBits ? PackBitsChannel(ids[c], planes[c], width) : RawChannel(ids[c], planes[c]));
    }
    return layer;
}

inline FixtureLayer SolidLayer(std::string name, std::int32_t left, std::int32_t top, std::uint32_t width,
                               std::uint32_t height, Rgba colour = {200, 100, 50, 255})
{
    return RasterLayer(std::move(name), left, top, width, height,
                       [colour](std::uint32_t, std::uint32_t) { return colour; });
}

inline FixtureBlock SectionBlock(std::uint32_t type)
{
    return FixtureBlock{"8BIM", "lsct", BigEndian32(type)};
}

// PSD lists layers from the bottom up, so a group is pushed as GroupDivider, then its members,
// then this folder, which carries the group's name.
inline FixtureLayer GroupFolder(std::string name)
{
    FixtureLayer layer;
    layer.Name = std::move(name);
    layer.BlendKey = "pass";
    layer.Blocks.push_back(SectionBlock(1));
    return layer;
}

inline FixtureLayer GroupDivider()
{
    FixtureLayer layer;
    layer.Name = "</Layer group>";
    layer.Blocks.push_back(SectionBlock(3));
    return layer;
}

// A type tool block whose engine data holds `literal` (already escaped) and, when
// given, a font size.
inline FixtureBlock TypeBlock(std::string_view literal, std::optional<std::string_view> fontSize = std::nullopt,
                              std::string key = "TySh")
{
    FixtureBlock block{"8BIM", std::move(key), {}};
    using namespace std::literals;
    // The sv suffix keeps the leading zero byte; as a plain C string the text would end there and
    // nothing would be written.
    PutText(block.Payload, "\x00\x01 engine data << /EngineDict << /Editor << /Text ("sv);
    // The text sits between parentheses, so an unescaped closing one would end it early.
    PutText(block.Payload, literal);
    PutText(block.Payload, ") >> ");
    if (fontSize)
    {
        PutText(block.Payload, "/StyleSheet << /FontSize ");
        PutText(block.Payload, *fontSize);
        PutText(block.Payload, " >> ");
    }
    PutText(block.Payload, ">> >>");
    return block;
}

inline FixtureLayer TypeLayer(std::string name, std::int32_t left, std::int32_t top, std::uint32_t width,
                              std::uint32_t height, std::string_view literal,
                              std::optional<std::string_view> fontSize = std::nullopt)
{
    FixtureLayer layer = SolidLayer(std::move(name), left, top, width, height);
    layer.Blocks.push_back(TypeBlock(literal, fontSize));
    return layer;
}

// Each length precedes its data, so the parts are built from the inside out: extra goes into info,
// info into section, section into out. The header is 26 bytes and stores height before width. Code
// that seeks by fixed offsets depends on the two empty sections after it: the layer count lies at
// 42 and the first record at 44.
inline Bytes BuildPsd(const FixtureFile& file)
{
    Bytes out;
    PutText(out, "8BPS");
    PutU16(out, file.Version);
    out.insert(out.end(), 6, 0);
    PutU16(out, file.ChannelCount);
    PutU32(out, file.Height);
    PutU32(out, file.Width);
    PutU16(out, file.Depth);
    PutU16(out, file.ColorMode);
    PutU32(out, 0); // colour mode data
    PutU32(out, 0); // image resources

    Bytes info;
    PutU16(info, static_cast<std::uint16_t>(file.LayerCount.value_or(static_cast<std::int16_t>(file.Layers.size()))));
    for (const FixtureLayer& layer : file.Layers)
    {
        PutU32(info, static_cast<std::uint32_t>(layer.Top));
        PutU32(info, static_cast<std::uint32_t>(layer.Left));
        PutU32(info, static_cast<std::uint32_t>(layer.Bottom));
        PutU32(info, static_cast<std::uint32_t>(layer.Right));
        PutU16(info, static_cast<std::uint16_t>(layer.Channels.size()));
        for (const FixtureChannel& channel : layer.Channels)
        {
            PutU16(info, static_cast<std::uint16_t>(channel.Id));
            // This size includes the two-byte compression word, because Data begins with it.
            PutU32(info, static_cast<std::uint32_t>(channel.Data.size()));
        }
        PutText(info, layer.Signature);
        PutText(info, layer.BlendKey);
        PutU8(info, layer.Opacity);
        PutU8(info, 0); // clipping
        PutU8(info, layer.Flags);
        PutU8(info, 0); // filler
        Bytes extra;
        PutU32(extra, 0); // layer mask data
        PutU32(extra, 0); // blending ranges
        PutU8(extra, static_cast<std::uint8_t>(layer.Name.size()));
        PutText(extra, layer.Name);
        // Pads the name field, length byte included, to a multiple of 4; the 8 bytes subtracted
        // are the two lengths before it. "Gradient" takes 1 + 8 = 9 bytes and gets three zeros,
        // while "Stripes" takes 8 and gets none.
        while ((extra.size() - 8) % 4 != 0)
        {
            PutU8(extra, 0);
        }
        for (const FixtureBlock& block : layer.Blocks)
        {
            PutText(extra, block.Signature);
            PutText(extra, block.Key);
            PutU32(extra, static_cast<std::uint32_t>(block.Payload.size()));
            extra.insert(extra.end(), block.Payload.begin(), block.Payload.end());
            // The padding byte is not counted in the block's stated length, so a reader has to
            // round odd lengths up to find the next block.
            if (block.Payload.size() % 2 != 0)
            {
                PutU8(extra, 0);
            }
        }
        PutU32(info, static_cast<std::uint32_t>(extra.size()));
        info.insert(info.end(), extra.begin(), extra.end());
    }
    // Pixel data starts only after the last record, in the same layer and channel order; a reader
    // locates each channel by adding up the sizes in the records.
    for (const FixtureLayer& layer : file.Layers)
    {
        for (const FixtureChannel& channel : layer.Channels)
        {
            info.insert(info.end(), channel.Data.begin(), channel.Data.end());
        }
    }
    Bytes section;
    PutU32(section, static_cast<std::uint32_t>(info.size()));
    section.insert(section.end(), info.begin(), info.end());
    PutU32(section, 0); // global layer mask info
    PutU32(out, static_cast<std::uint32_t>(section.size()));
    out.insert(out.end(), section.begin(), section.end());
    PutU16(out, 0);
    if (file.WriteComposite)
    {
        // One byte per sample, which matches a Depth of 8: 3 channels at 24 by 16 make 1152 zeros.
        // Widening the first factor keeps the product from being computed in 32 bits where size_t
        // is larger.
        out.insert(out.end(), std::size_t{file.ChannelCount} * file.Width * file.Height, 0);
    }
    return out;
}

inline void WriteFile(const std::filesystem::path& path, const Bytes& bytes)
{
    // Binary mode keeps the bytes unchanged on platforms that translate line ends, and an existing
    // file is replaced.
    std::ofstream stream(path, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace Orvex::Native::Motion::Testing
