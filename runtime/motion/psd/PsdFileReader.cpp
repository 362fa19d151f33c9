/*
 * Reads a PSD file into a ParsedPsd and runs the whole import. Import calls ReadParsedPsd, which
 * loads the file into a ByteReader and walks it strictly in file order: header, skipped sections,
 * layer records, then the channel pixels of those layers. The reader's position is the state these
 * steps share, so each must leave it exactly where the next one begins. Lengths are checked
 * against what is left before they are used, and the first failure ends the import. The parsed
 * layers then go to BuildDocumentFromParsedPsd.
 */
#include "runtime/motion/psd/PsdFileReader.h"

#include "runtime/motion/psd/PsdDocumentBuilder.h"
#include "runtime/motion/psd/PsdMotionTemplateImporter.h"
#include "runtime/motion/psd/PsdText.h"

#include <fstream>
#include <limits>
#include <string>
#include <system_error>

namespace Orvex::Native::Motion::Import
{
namespace
{

constexpr std::uint32_t kLargestCanvasSide = 16384;
// Checked before the layer vector is reserved, so the count in the file can't ask for an arbitrary
// amount of memory.
constexpr std::uint32_t kLargestLayerCount = 1024;
// Applies to the channels of one layer record; the channel count in the file header has its own
// check.
constexpr std::uint16_t kLargestChannelCount = 8;

MotionResult Fail(MotionErrorCode code, std::wstring_view key)
{
    return MakeLocalizedMotionResult(code, key);
}

constexpr MotionErrorCode kCorrupt = MotionErrorCode::CorruptData;
constexpr MotionErrorCode kUnsupported = MotionErrorCode::UnsupportedContent;

// Compares the bytes by length and content, with no terminator needed, and accepts either of the
// two spellings.
bool IsSignature(const std::vector<std::uint8_t>& bytes, std::string_view a, std::string_view b)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return text == a || text == b;
}

// Layer edges are signed, since a layer may lie partly outside the canvas: 0xFFFFFFCE becomes -50.
std::int32_t AsSigned(std::uint32_t value)
{
    return static_cast<std::int32_t>(value);
}

// Skips a section led by a 32-bit length that must fit in what is left.
bool SkipCountedSection(ByteReader& reader)
{
    const std::optional<std::uint32_t> length = reader.ReadU32();
    return length && *length <= reader.Remaining() && reader.Skip(*length);
}

// Widened before multiplying, because a 32-bit product can wrap: 65536 by 65536 would come out as
// 0.
std::uint64_t PixelCount(const PsdLayer& layer)
{
    return static_cast<std::uint64_t>(layer.RectangleWidth()) * layer.RectangleHeight();
}

// Merges the separate colour planes into one BGRA buffer. Channel ids 0, 1 and 2 are red, green
// and blue, and -1 is alpha. Each plane must hold one byte per pixel, which ReadLayerChannelPixels
// ensures before it stores a plane.
MotionResult AssembleImage(PsdLayer& layer)
{
    const std::uint64_t pixels = PixelCount(layer);
    // Comes before the buffer is allocated, which takes four bytes for each pixel.
    if (pixels > kPsdLargestLayerPixels)
    {
        return Fail(kUnsupported, L"native.PsdMotionTemplateImporter.8466ff61f01c");
    }
    const auto red = layer.ChannelPlanes.find(0);
    const auto green = layer.ChannelPlanes.find(1);
    const auto blue = layer.ChannelPlanes.find(2);
    if (red == layer.ChannelPlanes.end() || green == layer.ChannelPlanes.end() || blue == layer.ChannelPlanes.end())
    {
        return Fail(kUnsupported, L"native.31f43c481ee44717");
    }
    const auto alpha = layer.ChannelPlanes.find(-1);
    BgraImage image;
    image.Width = layer.RectangleWidth();
    image.Height = layer.RectangleHeight();
    // Rows follow each other without padding, so a row takes exactly four bytes per pixel.
    image.Stride = image.Width * 4;
    image.Pixels.resize(static_cast<std::size_t>(pixels) * 4);
    for (std::size_t k = 0; k < pixels; ++k)
    {
        // Blue comes first in the output although red is channel 0. Pixel 5 fills bytes 20 to 23
        // as blue, green, red and alpha.
        image.Pixels[k * 4 + 0] = blue->second[k];
        image.Pixels[k * 4 + 1] = green->second[k];
        image.Pixels[k * 4 + 2] = red->second[k];
        // A layer without an alpha channel is fully opaque.
        image.Pixels[k * 4 + 3] = alpha == layer.ChannelPlanes.end() ? 255 : alpha->second[k];
    }
    layer.Image = std::move(image);
    return OkMotionResult();
}

// Marks layers that are imported as text, for which no image is assembled.
bool HasTypeBlock(const PsdLayer& layer)
{
    return layer.FindBlock("TySh") != nullptr || layer.FindBlock("tySh") != nullptr;
}

} // namespace

// As in the other reads, too little input gives no value and leaves the position where it was, so
// the caller can still report or rewind.
std::optional<std::uint8_t> ByteReader::ReadU8()
{
    if (Remaining() < 1)
    {
        return std::nullopt;
    }
    return bytes_[position_++];
}

std::optional<std::uint16_t> ByteReader::ReadU16()
{
    if (Remaining() < 2)
    {
        return std::nullopt;
    }
    // PSD numbers are big-endian: the bytes 01 02 give 258.
    const std::uint16_t value = static_cast<std::uint16_t>((bytes_[position_] << 8) | bytes_[position_ + 1]);
    position_ += 2;
    return value;
}

std::optional<std::uint32_t> ByteReader::ReadU32()
{
    if (Remaining() < 4)
    {
        return std::nullopt;
    }
    // Each byte is widened to unsigned 32 bits before the shift. As a plain int, a top byte of
    // 0x80 or more would be shifted into the sign bit.
    const std::uint32_t value = (std::uint32_t{bytes_[position_]} << 24) |
                                (std::uint32_t{bytes_[position_ + 1]} << 16) |
                                (std::uint32_t{bytes_[position_ + 2]} << 8) | std::uint32_t{bytes_[position_ + 3]};
    position_ += 4;
    return value;
}

// Returns a copy that outlives the reader. A count of 0 succeeds with an empty vector.
std::optional<std::vector<std::uint8_t>> ByteReader::ReadBytes(std::size_t count)
{
    if (Remaining() < count)
    {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out(bytes_.begin() + static_cast<std::ptrdiff_t>(position_),
                                  bytes_.begin() + static_cast<std::ptrdiff_t>(position_ + count));
    position_ += count;
    return out;
}

// A view into the reader's own buffer that doesn't move the position; the caller skips the bytes
// once it has used them. It is valid while that buffer is.
std::optional<std::basic_string_view<std::uint8_t>> ByteReader::Peek(std::size_t count) const
{
    if (Remaining() < count)
    {
        return std::nullopt;
    }
    return std::basic_string_view<std::uint8_t>(bytes_.data() + position_, count);
}

bool ByteReader::Skip(std::size_t count)
{
    if (Remaining() < count)
    {
        return false;
    }
    position_ += count;
    return true;
}

// Compares the length with the room left instead of adding first, so a huge length can't wrap
// around. Position 10 and limit 15 accept length 5 and return 15, while length 6 gives no value.
// The position test goes first because the subtraction is unsigned.
std::optional<std::size_t> EndWithin(std::size_t position, std::uint64_t length, std::size_t limit)
{
    if (position > limit || length > static_cast<std::uint64_t>(limit - position))
    {
        return std::nullopt;
    }
    return position + static_cast<std::size_t>(length);
}

MotionResult ValidateCanvas(std::uint32_t width, std::uint32_t height)
{
    if (width == 0 || height == 0)
    {
        return Fail(kUnsupported, L"native.4f7befa924006fc5");
    }
    // A side of exactly 16384 is still accepted.
    if (width > kLargestCanvasSide || height > kLargestCanvasSide)
    {
        return MotionFailure(kUnsupported, L"PSD canvas is too large for native MotionTemplate import.");
    }
    return OkMotionResult();
}

std::optional<std::wstring> ReadPascalLayerName(ByteReader& reader)
{
    const std::size_t start = reader.Position();
    const std::optional<std::uint8_t> length = reader.ReadU8();
    if (!length)
    {
        return std::nullopt;
    }
    // The length byte and the name together are padded to a multiple of 4, and this is what
    // follows the length byte. Length 5 gives 7, so 2 bytes are padding; length 3 gives 3 and
    // none; an empty name still has 3.
    const std::size_t padded = ((std::size_t{*length} + 1 + 3) / 4) * 4 - 1;
    if (reader.Remaining() < padded)
    {
        // The length byte has been consumed by now, so the position is put back to the start of
        // the name.
        reader.Seek(start);
        return std::nullopt;
    }
    const std::optional<std::vector<std::uint8_t>> name = reader.ReadBytes(*length);
    // Can't fail, since the padded size was checked against the remaining bytes above.
    reader.Skip(padded - *length);
    return Utf8OrMacRomanToWide(std::string_view(reinterpret_cast<const char*>(name->data()), name->size()));
}

// Reads the descriptions of the layers, one after the other. The pixels aren't stored with them
// but follow after the last record, so here a channel leaves just its id and byte length for
// ReadLayerChannelPixels.
MotionResult ReadLayerRecords(ByteReader& reader, std::uint32_t count, std::vector<PsdLayer>& layers)
{
    layers.clear();
    layers.reserve(count);
    for (std::uint32_t index = 0; index < count; ++index)
    {
        PsdLayer layer;
        // The file stores the edges as top, left, bottom, right, and the reads must keep that
        // order.
        const auto top = reader.ReadU32();
        const auto left = reader.ReadU32();
        const auto bottom = reader.ReadU32();
        const auto right = reader.ReadU32();
        const auto channelCount = reader.ReadU16();
        if (!top || !left || !bottom || !right || !channelCount)
        {
            return Fail(kCorrupt, L"native.31f38da8ec941d1a");
        }
        layer.Top = AsSigned(*top);
        layer.Left = AsSigned(*left);
        layer.Bottom = AsSigned(*bottom);
        layer.Right = AsSigned(*right);
        if (*channelCount > kLargestChannelCount)
        {
            return Fail(kUnsupported, L"native.7e8440af03f920f2");
        }
        for (std::uint16_t c = 0; c < *channelCount; ++c)
        {
            const auto id = reader.ReadU16();
            const auto length = id ? reader.ReadU32() : std::nullopt;
            if (!id || !length)
            {
                return Fail(kCorrupt, L"native.440c4baf040036b4");
            }
            // Ids are signed as well: 0xFFFF is -1, the alpha channel.
            const auto channelId = static_cast<std::int16_t>(*id);
            if (channelId != 0 && channelId != 1 && channelId != 2 && channelId != -1)
            {
                // Masks have ids of their own, such as -2 for a user mask, so a layer with a mask
                // channel is refused here.
                return Fail(kUnsupported, L"native.4a1df06663bedef2");
            }
            // The length includes the two bytes that name the compression, which matters when the
            // pixels are read.
            layer.Channels.push_back({channelId, *length});
        }
        // Each read depends on the one before it, so a short input anywhere in the chain leaves
        // extraLength empty. The single test below therefore covers all the values used after it.
        const auto signature = reader.ReadBytes(4);
        const auto blendKey = signature ? reader.ReadBytes(4) : std::nullopt;
        const auto opacity = blendKey ? reader.ReadU8() : std::nullopt;
        const bool clipping = opacity && reader.Skip(1);
        const auto flags = clipping ? reader.ReadU8() : std::nullopt;
        const bool filler = flags && reader.Skip(1);
        const auto extraLength = filler ? reader.ReadU32() : std::nullopt;
        if (!extraLength)
        {
            return Fail(kCorrupt, L"native.PsdMotionTemplateImporter.fc73b0be96ea");
        }
        if (!IsSignature(*signature, "8BIM", "8B64"))
        {
            return Fail(kUnsupported, L"native.e0117386fce4b08c");
        }
        layer.BlendModeKey.assign(blendKey->begin(), blendKey->end());
        layer.Opacity = *opacity;
        layer.Flags = *flags;
        // The end of the extra data is fixed before its parts are read, so the next record can be
        // found whatever those parts contain.
        const std::optional<std::size_t> extraEnd = EndWithin(reader.Position(), *extraLength, reader.Size());
        if (!extraEnd)
        {
            return Fail(kCorrupt, L"native.fd07f8c48b3ace3a");
        }
        // The layer mask data comes first and the blending ranges second; both are passed over
        // unread.
        if (!SkipCountedSection(reader))
        {
            return Fail(kCorrupt, L"native.35ac267134c656fb");
        }
        if (!SkipCountedSection(reader))
        {
            return Fail(kCorrupt, L"native.e69f089e1bb1f7ca");
        }
        const std::optional<std::wstring> name = ReadPascalLayerName(reader);
        if (!name)
        {
            return Fail(kCorrupt, L"native.c19c85fb6a8c304b");
        }
        layer.Name = SanitizeName(*name, L"PSD Layer");
        // A tagged block needs at least 12 bytes: signature, key and length, 4 each. The position
        // is compared first because the sections above were bounded by the file and not by
        // extraEnd, and the unsigned difference would wrap.
        while (reader.Position() <= *extraEnd && *extraEnd - reader.Position() >= 12)
        {
            const auto blockSignature = reader.ReadBytes(4);
            const auto key = blockSignature ? reader.ReadBytes(4) : std::nullopt;
            const auto length = key ? reader.ReadU32() : std::nullopt;
            if (!length)
            {
                return Fail(kCorrupt, L"native.528f6681000ba8c5");
            }
            if (!IsSignature(*blockSignature, "8BIM", "8B64"))
            {
                return Fail(kUnsupported, L"native.ee27b5a6a060d809");
            }
            // Once the payload is known to end inside the extra data, the read below must succeed,
            // so its result is used unchecked.
            if (!EndWithin(reader.Position(), *length, *extraEnd))
            {
                return Fail(kCorrupt, L"native.PsdMotionTemplateImporter.296a557ba5d6");
            }
            std::optional<std::vector<std::uint8_t>> payload = reader.ReadBytes(*length);
            // If a key appears twice in one layer, the later block replaces the earlier one.
            layer.TaggedBlocks.insert_or_assign(std::string(key->begin(), key->end()), std::move(*payload));
            // Odd payloads are followed by one padding byte, so a length of 7 takes up 8 bytes. A
            // block that ends right at extraEnd has none to skip.
            if (*length % 2 != 0 && reader.Position() < *extraEnd)
            {
                reader.Skip(1);
            }
        }
        // Passes over a rest too short for another block and puts the reader on the next layer
        // record.
        reader.Seek(*extraEnd);
        // Takes the section type from the first four bytes of a block. A missing or shorter block
        // gives no value instead of an error.
        const auto sectionOf = [&layer](std::string_view key) -> std::optional<std::uint32_t>
        {
            const std::vector<std::uint8_t>* block = layer.FindBlock(key);
            if (block == nullptr || block->size() < 4)
            {
                return std::nullopt;
            }
            return (std::uint32_t{(*block)[0]} << 24) | (std::uint32_t{(*block)[1]} << 16) |
                   (std::uint32_t{(*block)[2]} << 8) | std::uint32_t{(*block)[3]};
        };
        // The "lsct" block takes precedence over "lsdk". With neither, the type is 0 and the layer
        // is an ordinary one.
        layer.SectionType = sectionOf("lsct").value_or(sectionOf("lsdk").value_or(0));
        // Types 1 and 2 are an open and a closed folder, and 3 is the hidden divider at the bottom
        // of a group. The builder relies on these two flags to find the members.
        layer.IsGroupFolder = layer.SectionType == 1 || layer.SectionType == 2;
        layer.IsGroupDivider = layer.SectionType == 3;
        layers.push_back(std::move(layer));
    }
    return OkMotionResult();
}

// Expands one PackBits row into exactly width bytes, for which the caller must provide room.
// Decoding stops when the row is full, and input bytes left over are ignored.
MotionResult DecodePackBitsRow(const std::uint8_t* row, std::size_t rowBytes, std::uint32_t width, std::uint8_t* out)
{
    std::size_t i = 0;
    std::size_t produced = 0;
    while (produced < width)
    {
        if (i >= rowBytes)
        {
            // The input ran out before the row was full.
            return Fail(kCorrupt, L"native.d145a2894bb18327");
        }
        const auto header = static_cast<std::int8_t>(row[i]);
        if (header >= 0)
        {
            // A header of 0 or more announces header + 1 literal bytes: 2 copies the next 3 bytes
            // and moves the input on by 4.
            const std::size_t run = static_cast<std::size_t>(header) + 1;
            // Both sides are checked before copying, so a run can neither read past the input row
            // nor write past the output row.
            if (i + 1 + run > rowBytes || produced + run > width)
            {
                return Fail(kCorrupt, L"native.PsdMotionTemplateImporter.273c6c2b6fc0");
            }
            std::copy(row + i + 1, row + i + 1 + run, out + produced);
            produced += run;
            i += run + 1;
        }
        else if (header != -128)
        {
            // A negative header repeats the next byte 1 - header times: -3 writes it 4 times and
            // uses 2 input bytes.
            const std::size_t run = static_cast<std::size_t>(1 - header);
            if (i + 1 >= rowBytes || produced + run > width)
            {
                return Fail(kCorrupt, L"native.PsdMotionTemplateImporter.dc680e234400");
            }
            std::fill(out + produced, out + produced + run, row[i + 1]);
            produced += run;
            i += 2;
        }
        else
        {
            // The header -128 means no operation and stands alone, without a data byte.
            ++i;
        }
    }
    return OkMotionResult();
}

// Channel data follows in the same order as the layer records and their channel lists, with
// nothing in between to mark a boundary. Channels that aren't needed must therefore still be
// stepped over by their full length.
MotionResult ReadLayerChannelPixels(ByteReader& reader, std::vector<PsdLayer>& layers)
{
    for (PsdLayer& layer : layers)
    {
        const bool groupRecord = layer.IsGroupFolder || layer.IsGroupDivider;
        for (const PsdChannelInfo& channel : layer.Channels)
        {
            // Everything below stays within this length, which is why the later reads in this loop
            // can be used without testing them for a value.
            if (channel.Length > reader.Remaining())
            {
                return Fail(kCorrupt, L"native.e5f01af6de283f86");
            }
            const std::size_t start = reader.Position();
            if (groupRecord || !layer.HasNonEmptyRectangle())
            {
                // Group records and empty layers have no pixels to keep, and their compression
                // type isn't looked at.
                reader.Skip(channel.Length);
                continue;
            }
            // Without this test, subtracting the two compression bytes below would wrap.
            if (channel.Length < 2)
            {
                return Fail(kCorrupt, L"native.1a42d8ce12f58e00");
            }
            const std::uint16_t compression = *reader.ReadU16();
            const std::uint64_t pixels = PixelCount(layer);
            const std::uint64_t available = channel.Length - 2;
            const std::uint32_t width = layer.RectangleWidth();
            const std::uint32_t height = layer.RectangleHeight();
            std::vector<std::uint8_t> plane;
            if (compression == 0)
            {
                if (pixels > kPsdLargestLayerPixels)
                {
                    return Fail(kUnsupported, L"native.7f526c959aea660f");
                }
                // Fewer bytes than pixels is corrupt, while extra bytes are tolerated and jumped
                // over by the seek at the end of the loop.
                if (pixels > available)
                {
                    return Fail(kCorrupt, L"native.0123bde1a5daea78");
                }
                plane = *reader.ReadBytes(static_cast<std::size_t>(pixels));
            }
            else if (compression == 1)
            {
                if (pixels > kPsdLargestLayerPixels)
                {
                    return Fail(kUnsupported, L"native.PsdMotionTemplateImporter.155ff4f729a3");
                }
                // Compressed planes begin with a table of all row lengths, two bytes each, ahead
                // of the first row: 100 rows take 200 bytes.
                const std::uint64_t countBytes = 2ull * height;
                if (countBytes > available)
                {
                    return Fail(kCorrupt, L"native.226258f62a8e4c0e");
                }
                std::vector<std::uint16_t> rowCounts(height);
                for (std::uint32_t row = 0; row < height; ++row)
                {
                    rowCounts[row] = *reader.ReadU16();
                }
                plane.resize(static_cast<std::size_t>(pixels));
                // Starts with the table's size, because the available bytes include the table.
                std::uint64_t consumed = countBytes;
                for (std::uint32_t row = 0; row < height; ++row)
                {
                    consumed += rowCounts[row];
                    if (consumed > available)
                    {
                        return Fail(kCorrupt, L"native.PsdMotionTemplateImporter.da9e3fc79812");
                    }
                    const std::optional<std::basic_string_view<std::uint8_t>> bytes = reader.Peek(rowCounts[row]);
                    // Each row has its own place in the plane, so row 2 of a plane 100 wide is
                    // written from byte 200.
                    const MotionResult decoded =
                        DecodePackBitsRow(bytes->data(), bytes->size(), width, plane.data() + std::size_t{row} * width);
                    if (decoded.Failed())
                    {
                        return decoded;
                    }
                    reader.Skip(rowCounts[row]);
                }
            }
            else
            {
                return Fail(kUnsupported, L"native.0af0bbbd8df79602");
            }
            // Planes are stored by channel id, so a repeated id keeps the later plane.
            layer.ChannelPlanes.insert_or_assign(channel.Id, std::move(plane));
            // Goes to the end the record declared, however much the decoder used, so the next
            // channel starts in the right place.
            reader.Seek(start + channel.Length);
        }
        // Runs once all channels of the layer are in. Type layers are left out because the builder
        // takes their text instead of pixels.
        if (!groupRecord && !HasTypeBlock(layer) && layer.HasNonEmptyRectangle())
        {
            const MotionResult assembled = AssembleImage(layer);
            if (assembled.Failed())
            {
                return assembled;
            }
        }
    }
    return OkMotionResult();
}

// The presence of a tag is enough to refuse the layer; its contents aren't examined. The message
// names the feature and not the tag that was found.
MotionResult RejectUnsupportedTag(const PsdLayer& layer, std::initializer_list<std::string_view> keys,
                                  std::wstring_view featureName)
{
    for (const std::string_view key : keys)
    {
        if (layer.FindBlock(key) != nullptr)
        {
            return MotionFailure(kUnsupported, L"Unsupported PSD feature: " + std::wstring(featureName) + L".");
        }
    }
    return OkMotionResult();
}

// Refuses layers whose look can't be reproduced from plain pixels or text. Each list is tested
// just while the earlier ones passed, so the first feature found decides the message.
MotionResult ValidateLayerFeatureCompatibility(const PsdLayer& layer)
{
    MotionResult result = RejectUnsupportedTag(layer, {"SoLd", "SoLE", "PlLd", "plLd", "lnk2", "lnk3", "lnkD"},
                                               L"smart object or placed layer");
    if (!result.Failed())
    {
        result = RejectUnsupportedTag(layer, {"lfx2", "lrFX", "lmfx", "FXid", "FEid"}, L"non-rasterized layer effects");
    }
    if (!result.Failed())
    {
        result = RejectUnsupportedTag(layer, {"vscg", "vsms", "vmsk", "vstk", "vogk", "vowv", "SoCo", "GdFl", "PtFl"},
                                      L"vector/fill/mask layer");
    }
    if (!result.Failed())
    {
        result = RejectUnsupportedTag(layer,
                                      {"blwh", "brit", "vibA", "expA", "clrL", "hue2", "phfl", "mixr", "selc", "nvrt",
                                       "post", "thrs", "grdm", "CgEd", "levl", "curv"},
                                      L"adjustment layer");
    }
    if (result.Failed())
    {
        return result;
    }
    // Normal and pass through are accepted; the latter is the mode PSD uses for groups that don't
    // blend as a unit. Group records come through this check too.
    if (layer.BlendModeKey != "norm" && layer.BlendModeKey != "pass")
    {
        return Fail(kUnsupported, L"native.9a2a8270a685c57e");
    }
    return OkMotionResult();
}

namespace
{

// Fills the layer list as it goes and sets the canvas size last, so width and height are set just
// when the whole file was accepted.
MotionResult ReadParsedPsd(const PsdImportOptions& options, ParsedPsd& parsed)
{
    if (options.SourcePath.empty())
    {
        return Fail(MotionErrorCode::InvalidArgument, L"native.9a3cdf9f220a1a47");
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(options.SourcePath, error);
    if (error)
    {
        return Fail(MotionErrorCode::StorageFailure, L"native.1dbccaa590ddfc9a");
    }
    // The whole file is held in memory, so its size is limited before the buffer is allocated.
    if (size == 0 || size > kPsdLargestFileBytes)
    {
        return Fail(kUnsupported, L"native.b9e48a13157e2649");
    }
    std::ifstream stream(options.SourcePath, std::ios::binary);
    if (!stream)
    {
        return Fail(MotionErrorCode::StorageFailure, L"native.e5be13834cdb6ffc");
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    stream.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Keeps what was really read. If the file has shrunk since its size was taken, the bounded
    // reads below notice the shortage.
    bytes.resize(static_cast<std::size_t>(stream.gcount()));
    ByteReader reader(std::move(bytes));

    // The signature has a single spelling here, so it is passed for both choices. Version 1 is the
    // ordinary PSD layout; the large document variant uses 2 and is refused.
    const auto signature = reader.ReadBytes(4);
    const auto version = signature ? reader.ReadU16() : std::nullopt;
    if (!signature || !IsSignature(*signature, "8BPS", "8BPS") || !version || *version != 1)
    {
        return Fail(kUnsupported, L"native.3ade7e5d8b5945d8");
    }
    // Six reserved bytes of the header.
    if (!reader.Skip(6))
    {
        return Fail(kCorrupt, L"native.9e28a52ede31f5ba");
    }
    // The header gives the height before the width. Each read waits for the one before, so testing
    // the mode alone covers all five.
    const auto channels = reader.ReadU16();
    const auto height = channels ? reader.ReadU32() : std::nullopt;
    const auto width = height ? reader.ReadU32() : std::nullopt;
    const auto depth = width ? reader.ReadU16() : std::nullopt;
    const auto mode = depth ? reader.ReadU16() : std::nullopt;
    if (!mode)
    {
        return Fail(kCorrupt, L"native.PsdMotionTemplateImporter.4309e9c94622");
    }
    // The channel code above takes one byte per sample, which holds at a depth of 8 bits.
    if (*depth != 8)
    {
        return Fail(kUnsupported, L"native.6e6312c3c8b8f46d");
    }
    // Mode 3 is RGB, the layout that AssembleImage expects of channels 0, 1 and 2.
    if (*mode != 3)
    {
        return Fail(kUnsupported, L"native.b2eb7f19fdbf2fdc");
    }
    if (*channels < 3 || *channels > 8)
    {
        return Fail(kUnsupported, L"native.3c6025282cdf3902");
    }
    const MotionResult canvas = ValidateCanvas(*width, *height);
    if (canvas.Failed())
    {
        return canvas;
    }
    // The colour mode data and then the image resources. Neither is used, but both must be stepped
    // over to reach the layers.
    if (!SkipCountedSection(reader))
    {
        return Fail(kCorrupt, L"native.df9a84b84a9519c6");
    }
    if (!SkipCountedSection(reader))
    {
        return Fail(kCorrupt, L"native.c9ce5b1b33e001a9");
    }
    const auto layerAndMaskLength = reader.ReadU32();
    if (!layerAndMaskLength)
    {
        return Fail(kCorrupt, L"native.f17ccf00615b1cfc");
    }
    // No layer section means a flattened file with just its merged picture, which has no layers to
    // import.
    if (*layerAndMaskLength == 0)
    {
        return Fail(kUnsupported, L"native.13647e6ab31c4cae");
    }
    // The layer info has to end within this section, and the section within the file.
    const std::optional<std::size_t> sectionEnd = EndWithin(reader.Position(), *layerAndMaskLength, reader.Size());
    if (!sectionEnd)
    {
        return Fail(kCorrupt, L"native.1a517a42f43546c0");
    }
    const auto layerInfoLength = reader.ReadU32();
    if (!layerInfoLength || *layerInfoLength == 0)
    {
        return Fail(kUnsupported, L"native.0506cf971c2812cc");
    }
    if (!EndWithin(reader.Position(), *layerInfoLength, *sectionEnd))
    {
        return Fail(kCorrupt, L"native.215c4060c7c66e49");
    }
    const auto rawCount = reader.ReadU16();
    if (!rawCount)
    {
        return Fail(kCorrupt, L"native.465b2637aa7f1089");
    }
    // A negative count is valid and says something about the merged picture's transparency, so its
    // magnitude is what matters: 0xFFFD is -3, meaning 3 layers. Negating in 32 bits keeps -32768
    // representable, and the limit below then refuses it.
    const std::int32_t signedCount = static_cast<std::int16_t>(*rawCount);
    const std::uint32_t count = static_cast<std::uint32_t>(signedCount < 0 ? -signedCount : signedCount);
    if (count == 0 || count > kLargestLayerCount)
    {
        return Fail(kUnsupported, L"native.0f59a0964b0e18d1");
    }
    MotionResult result = ReadLayerRecords(reader, count, parsed.Layers);
    if (result.Failed())
    {
        return result;
    }
    // Must directly follow the records, because the pixel data starts where the last record ends.
    result = ReadLayerChannelPixels(reader, parsed.Layers);
    if (result.Failed())
    {
        return result;
    }
    reader.Seek(*sectionEnd);
    for (PsdLayer& layer : parsed.Layers)
    {
        // Comes before the group test below, so folders and dividers with unsupported features are
        // refused too.
        result = ValidateLayerFeatureCompatibility(layer);
        if (result.Failed())
        {
            return result;
        }
        if (layer.IsGroupFolder || layer.IsGroupDivider)
        {
            continue;
        }
        const std::vector<std::uint8_t>* typeBlock = layer.FindBlock("TySh");
        if (typeBlock == nullptr)
        {
            typeBlock = layer.FindBlock("tySh");
        }
        if (typeBlock != nullptr)
        {
            layer.Text = ExtractTextFromTySh(*typeBlock);
            // A type layer without readable text, or with nothing but whitespace, fails the import
            // instead of being dropped without notice.
            if (!layer.Text || TrimWhitespace(*layer.Text).empty())
            {
                return Fail(kUnsupported, L"native.ffe30084549e6aae");
            }
        }
    }
    parsed.Width = *width;
    parsed.Height = *height;
    return OkMotionResult();
}

} // namespace

// Runs the two stages, reading and building, and returns the outcome inside the result. If reading
// fails, the document is still as it was constructed.
PsdMotionTemplateImportResult PsdMotionTemplateImporter::Import(const PsdImportOptions& options) const
{
    PsdMotionTemplateImportResult result;
    ParsedPsd parsed;
    result.Result = ReadParsedPsd(options, parsed);
    if (result.Result.Failed())
    {
        return result;
    }
    result.Result = BuildDocumentFromParsedPsd(parsed, options, result.Document, result.ImageLayerCount);
    if (result.Result.Failed())
    {
        // The builder fills the document step by step, so a failure can leave it half done.
        // Clearing it and the image count keeps a failed result from carrying partial content.
        result.Document = MotionTemplateDocumentSnapshot{};
        result.ImageLayerCount = 0;
        return result;
    }
    // Gives the document the same final outcome as the import result.
    result.Document.LastResult = result.Result;
    return result;
}

} // namespace Orvex::Native::Motion::Import
