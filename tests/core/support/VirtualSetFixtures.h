/*
 * Makes real files and byte buffers for tests: images, packages, set folders and small workspaces.
 * The byte helpers form the base, with encoders returning Bytes that a test writes to disk, packs
 * with MakeZip or damages first. LibraryRoot redirects the data and built-in folders for as long
 * as it lives, so create it before code that looks up library paths. Set-up problems that are
 * detected mostly throw, which separates a broken fixture from a failed expectation.
 * WorkspaceBuilder is independent of the files and just fills a snapshot.
 */
#pragma once

// Files the virtual set tests make at test time: folders of sets, PNG images (8-bit
// through the engine's writer, 16-bit UV maps through libpng, or chunk by chunk for
// damaged ones), ZIP packages through libzip, and a private application data root.

#include "foundation/core/CoreResult.h"
#include "foundation/image/PngWriter.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/virtualsets/VirtualSetLibraryTesting.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <png.h>
#include <zip.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Orvex::Tests::VirtualSetFixtures
{

namespace Core = Orvex::Native::Core;

using Bytes = std::vector<std::byte>;

// The length comes from the view and not from a terminator, so zero bytes inside the text survive.
// ReadBytes depends on this for binary files.
inline Bytes ToBytes(std::string_view text)
{
    Bytes bytes(text.size());
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

// Creates missing parent folders and replaces an existing file, so a test can write straight to a
// nested path.
inline void WriteBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // One check covers both steps: a failed open leaves the stream in a failed state, and the
    // write after it does not clear that.
    if (!out)
    {
        throw std::runtime_error("test file could not be written");
    }
}

inline void WriteText(const std::filesystem::path& path, std::string_view text)
{
    WriteBytes(path, ToBytes(text));
}

// A file that cannot be opened gives an empty buffer and no exception, so a test that must tell
// missing from empty has to check for existence itself.
inline Bytes ReadBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ToBytes(text);
}

// An 8-bit RGBA PNG of one colour.
inline Bytes Png8(unsigned width = 2, unsigned height = 2)
{
    // All four channels, alpha included, hold 0x7F, so the encoder's BGRA order and the RGBA of
    // the PNG give the same picture. The default 2 x 2 image takes 16 bytes, with a stride of 8.
    std::vector<std::byte> pixels(static_cast<std::size_t>(width) * height * 4, std::byte{0x7F});
    Bytes png;
    const auto result = Core::Image::EncodeBgra8(pixels, width, height, width * 4, png);
    if (!result.succeeded)
    {
        throw std::runtime_error("test PNG could not be encoded");
    }
    return png;
}

// A small JPEG made by the ffmpeg command once per process.
inline Bytes JpegBytes()
{
    // A static local set by a lambda that is called at once, so later calls copy the kept bytes.
    // If the lambda throws, the variable stays uninitialised and the next call tries again.
    static const Bytes jpeg = []
    {
        TemporaryFolder folder;
        const auto path = folder.Path() / "picture.jpg";
        // The quotes keep a path with spaces in one piece, and the input from /dev/null stops
        // ffmpeg from reading the terminal of the test run.
        const std::string command =
            "ffmpeg -v error -y -f lavfi -i color=c=blue:s=16x16 -frames:v 1 '" + path.string() + "' </dev/null";
        // Needs an ffmpeg command that the shell can find; any non-zero status counts as failure.
        if (std::system(command.c_str()) != 0)
        {
            throw std::runtime_error("ffmpeg could not make the test JPEG");
        }
        // The file is read before the local TemporaryFolder is destroyed, so the bytes do not
        // depend on the folder afterwards.
        return ReadBytes(path);
    }();
    return jpeg;
}

// A 16-bit RGBA image: four channels per pixel, row by row.
struct Image16
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint16_t> channels;

    // Coordinates are not checked and must lie inside the image. With width 3, pixel (1, 2) starts
    // at (2 * 3 + 1) * 4 = 28.
    std::array<std::uint16_t, 4> At(std::uint32_t x, std::uint32_t y) const
    {
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
        return {channels[at], channels[at + 1], channels[at + 2], channels[at + 3]};
    }
};

// Values that change from pixel to pixel in every channel, so that every PNG filter
// type gets used by the encoder's adaptive choice.
inline Image16 PatternImage(std::uint32_t width, std::uint32_t height)
{
    Image16 image{width, height, {}};
    image.channels.resize(static_cast<std::size_t>(width) * height * 4);
    // A fixed seed makes the same image on each run, so a failure can be repeated. The
    // multiplication below wraps at 32 bits, which is well defined for unsigned values.
    std::uint32_t state = 12345;
    for (std::size_t index = 0; index < image.channels.size(); ++index)
    {
        state = state * 1103515245u + 12345u;
        // A slow ramp per channel: index 5 is pixel 1, channel 1, and gives 1 * 37 + 1 * 4099 =
        // 4136.
        const std::uint32_t smooth = static_cast<std::uint32_t>((index / 4) * 37 + (index % 4) * 4099);
        // Each third value comes from the ramp and the others from the generator. As 3 does not
        // divide the 4 channels, the ramp moves between them: indexes 0 and 3 are red and alpha of
        // pixel 0, index 6 is blue of pixel 1. The generator's upper half is used because its low
        // bits repeat quickly.
        image.channels[index] = static_cast<std::uint16_t>(index % 3 == 0 ? smooth : state >> 16);
    }
    return image;
}

// The image as a 16-bit RGBA PNG written by libpng.
inline Bytes EncodePng16(const Image16& image, bool interlaced)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Bytes out;
    // Eight bytes per pixel: four channels of two bytes each.
    std::vector<std::vector<png_byte>> rows(image.height, std::vector<png_byte>(image.width * 8u));
    std::vector<png_bytep> rowPointers;
    // libpng reports errors by jumping back to this point, where setjmp then returns non-zero. The
    // write structures are released before the error goes on as an exception.
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("test UV map could not be encoded");
    }
    // libpng hands over its output in pieces. The address of the output buffer travels as the I/O
    // pointer, since a lambda passed as a C callback cannot capture it.
    png_set_write_fn(
        png, &out,
        [](png_structp writer, png_bytep data, png_size_t length)
        {
            auto* target = static_cast<Bytes*>(png_get_io_ptr(writer));
            const auto* begin = reinterpret_cast<const std::byte*>(data);
            target->insert(target->end(), begin, begin + length);
        },
        nullptr);
    // For an interlaced file the rows are still given in full; png_write_image splits them into
    // the Adam7 passes itself.
    png_set_IHDR(png, info, image.width, image.height, 16, PNG_COLOR_TYPE_RGBA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Allowing all filters lets libpng choose one per row, which is what PatternImage's mixed
    // values are meant to exercise.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    for (std::uint32_t y = 0; y < image.height; ++y)
    {
        for (std::uint32_t x = 0; x < image.width; ++x)
        {
            const auto pixel = image.At(x, y);
            for (std::size_t c = 0; c < 4; ++c)
            {
                // PNG stores 16-bit samples with the high byte first, so 0x1234 becomes 0x12,
                // 0x34. Channel 2 of pixel 1 lands in bytes 12 and 13 of the row.
                rows[y][x * 8 + c * 2] = static_cast<png_byte>(pixel[c] >> 8);
                rows[y][x * 8 + c * 2 + 1] = static_cast<png_byte>(pixel[c] & 0xFF);
            }
        }
        // The pointer stays valid because the row vectors got their full size up front and are not
        // resized afterwards.
        rowPointers.push_back(rows[y].data());
    }
    png_write_info(png, info);
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// PNG lengths, sizes and checksums use this byte order on any host: 258 is written as 00 00 01 02.
inline void AppendBigEndian(Bytes& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        out.push_back(static_cast<std::byte>((value >> shift) & 0xFF));
    }
}

// The length field counts the data alone, while the CRC covers the type and the data, hence the
// joined buffer. With no data a chunk takes 12 bytes: length 0, four type letters and the CRC. The
// type must have at least four characters.
inline void AppendChunk(Bytes& out, const char* type, const Bytes& data)
{
    AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    Bytes typed(4);
    std::memcpy(typed.data(), type, 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    AppendBigEndian(out, static_cast<std::uint32_t>(
                             crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

// A PNG put together chunk by chunk from already filtered scanlines, so that tests can
// damage exactly one part of it.
struct RawPng
{
    // The defaults describe one pixel of 16-bit RGBA, matching a line from OnePixelScanline. These
    // values go into the header as they are and are not compared with the scanlines, so a test can
    // make the two disagree.
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    std::uint8_t bitDepth = 16;
    std::uint8_t colourType = 6;
    std::uint8_t interlace = 0;
    // Filter bytes and scanlines, before compression.
    Bytes scanlines;
    // Bytes appended to the zlib stream inside IDAT.
    Bytes afterStream;
    // Turning this off ends the file right after IDAT, like a file cut short at a chunk boundary.
    bool withIend = true;
    // A length above 0 gives IEND a body of that many zero bytes with a matching CRC, so the
    // unexpected length is the one thing wrong with it.
    std::uint32_t iendLength = 0;

    Bytes Encode() const
    {
        // The fixed eight-byte signature that starts each PNG file.
        Bytes out{std::byte{0x89}, std::byte{'P'},  std::byte{'N'},  std::byte{'G'},
                  std::byte{0x0D}, std::byte{0x0A}, std::byte{0x1A}, std::byte{0x0A}};
        Bytes header;
        AppendBigEndian(header, width);
        AppendBigEndian(header, height);
        header.push_back(std::byte{bitDepth});
        header.push_back(std::byte{colourType});
        // These two zeros are the compression and filter methods, the single values PNG defines.
        // With them the header comes to its required 13 bytes: 4 + 4 + 5.
        header.push_back(std::byte{0});
        header.push_back(std::byte{0});
        header.push_back(std::byte{interlace});
        AppendChunk(out, "IHDR", header);
        // compressBound gives the largest size the stream can need. compress then writes the real
        // size back into the same variable, and the buffer is cut to it.
        uLongf size = compressBound(static_cast<uLong>(scanlines.size()));
        Bytes compressed(size);
        compress(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(scanlines.data()),
                 static_cast<uLong>(scanlines.size()));
        compressed.resize(size);
        // The extra bytes join before the chunk is made, so IDAT's length and CRC include them and
        // a reader notices them just when it reaches the end of the zlib stream.
        compressed.insert(compressed.end(), afterStream.begin(), afterStream.end());
        AppendChunk(out, "IDAT", compressed);
        if (withIend)
        {
            AppendChunk(out, "IEND", Bytes(iendLength));
        }
        return out;
    }
};

// One unfiltered 1 x 1 pixel of 16-bit R, G, B, A.
inline Bytes OnePixelScanline(std::array<std::uint16_t, 4> pixel, std::uint8_t filter = 0)
{
    // The filter byte comes first and the samples are stored unfiltered whatever its value. A
    // single pixel has no left or upper neighbour, so the valid types 0 to 4 all decode to the
    // same samples. Pixel {0x1234, 0, 0, 0xFFFF} gives the nine bytes 00 12 34 00 00 00 00 FF FF.
    Bytes line{std::byte{filter}};
    for (const std::uint16_t value : pixel)
    {
        line.push_back(static_cast<std::byte>(value >> 8));
        line.push_back(static_cast<std::byte>(value & 0xFF));
    }
    return line;
}

// An RGBA picture read back with libpng's simplified reader.
struct Rgba8
{
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;

    // The same layout as in Image16 with one byte per channel; the coordinates must lie inside the
    // picture.
    std::array<std::uint8_t, 4> At(std::uint32_t x, std::uint32_t y) const
    {
        const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
        return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
    }
};

inline Rgba8 ReadRgba8(const std::filesystem::path& path)
{
    png_image image{};
    // The simplified reader requires a zeroed structure with its version set before the first
    // call.
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0)
    {
        throw std::runtime_error("test texture could not be opened");
    }
    // Setting the format makes libpng convert whatever the file holds to 8-bit RGBA. It must come
    // before PNG_IMAGE_SIZE, which works out the buffer size from it.
    image.format = PNG_FORMAT_RGBA;
    Rgba8 result{image.width, image.height, std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
    // A row stride of 0 asks for tightly packed rows, which is what At relies on.
    if (png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr) == 0)
    {
        png_image_free(&image);
        throw std::runtime_error("test texture could not be read");
    }
    return result;
}

// A ZIP package of named entries, stored or deflated.
struct ZipEntry
{
    std::string name;
    Bytes bytes;
};

// Builds the package wholly in memory: libzip writes into a buffer source, which is then read back
// into Bytes. Entries keep the order of the list.
inline Bytes MakeZip(const std::vector<ZipEntry>& entries, bool deflate = false)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    // zip_close gives up the archive's reference to the source. The extra reference taken here
    // keeps the finished bytes readable until zip_source_free below.
    zip_source_keep(source);
    for (const ZipEntry& entry : entries)
    {
        // The last argument 0 leaves ownership with the caller, and libzip reads the bytes when
        // the archive is closed. They stay valid until then because the entries belong to the
        // caller.
        zip_source_t* data = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8);
        // Stored entries appear byte for byte in the package, which DamageStoredEntry needs to
        // find their content.
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    // Closing is the step that writes the archive, so its size can be asked for and its bytes read
    // just after this.
    zip_close(archive);
    zip_stat_t stat;
    zip_source_stat(source, &stat);
    Bytes out(stat.size);
    zip_source_open(source);
    zip_source_read(source, out.data(), out.size());
    zip_source_close(source);
    zip_source_free(source);
    zip_error_fini(&error);
    return out;
}

// Entry name to bytes of a package on disk.
inline std::vector<ZipEntry> ReadZip(const std::filesystem::path& path)
{
    std::vector<ZipEntry> entries;
    int error = 0;
    // A package that cannot be opened gives an empty list, the same as a package without entries,
    // so tests should compare the contents and not just expect no error.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr)
    {
        return entries;
    }
    for (zip_int64_t index = 0; index < zip_get_num_entries(archive, 0); ++index)
    {
        zip_stat_t stat;
        zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat);
        // The size in the directory is that of the unpacked data, and zip_fread unpacks while
        // reading, so stored and deflated entries give the same bytes.
        ZipEntry entry{stat.name, Bytes(stat.size)};
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
        zip_fread(file, entry.bytes.data(), entry.bytes.size());
        zip_fclose(file);
        entries.push_back(std::move(entry));
    }
    // Closes the archive without writing anything back.
    zip_discard(archive);
    return entries;
}

// Flips one byte of the first occurrence of `content` inside a stored package, so that
// its CRC no longer matches.
inline void DamageStoredEntry(Bytes& package, std::string_view content)
{
    // The search runs over the raw package, including the entry names that precede the data, so
    // choose content that does not also occur in a name. The changed bit turns 'a' (0x61) into 'A'
    // (0x41), and the size stays the same.
    const auto* begin = reinterpret_cast<const char*>(package.data());
    const std::string_view view(begin, package.size());
    const std::size_t at = view.find(content);
    if (at == std::string_view::npos)
    {
        throw std::runtime_error("stored content not found");
    }
    package[at] = static_cast<std::byte>(static_cast<unsigned char>(package[at]) ^ 0x20);
}

// A private application data root and built-in root for one test; both are put back
// when the fixture goes away.
class LibraryRoot
{
public:
    // Both members exist before this body runs, so the folder path is ready to use. The folders
    // named here are not created yet; writing a file into them does that.
    LibraryRoot()
    {
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        Core::VirtualSets::Testing::SetBuiltInVirtualSetRoot(BuiltIn());
    }
    // This body runs before the members are destroyed, so the built-in root stops pointing into
    // the folder while the folder still exists.
    ~LibraryRoot() { Core::VirtualSets::Testing::SetBuiltInVirtualSetRoot({}); }
    // A copy would undo the redirection a second time, possibly while the first object is still in
    // use.
    LibraryRoot(const LibraryRoot&) = delete;
    LibraryRoot& operator=(const LibraryRoot&) = delete;

    std::filesystem::path Root() const { return folder_.Path(); }
    // Lies beside the data folder and not inside it, so built-in sets and the user's own sets stay
    // apart.
    std::filesystem::path BuiltIn() const { return folder_.Path() / "builtin"; }
    // Repeats the path the library uses below XDG_DATA_HOME, so it has to change together with the
    // library.
    std::filesystem::path VirtualSets() const { return folder_.Path() / "data" / "Orvex" / "Assets" / "VirtualSets"; }
    std::filesystem::path Multilayers() const
    {
        return folder_.Path() / "data" / "Orvex" / "Assets" / "MultilayerLayouts";
    }

    // A set folder with its configuration and name.
    std::filesystem::path AddSet(const std::filesystem::path& folder, std::string_view config,
                                 std::string_view name) const
    {
        // WriteText creates the set folder as the parent of this file. The configuration is
        // written unread, so a test may pass a malformed one.
        WriteText(folder / "config.xml", config);
        WriteText(folder / ".orvex-name", name);
        return folder;
    }

    // Every entry of a library folder (hidden staging folders included).
    static std::vector<std::string> Entries(const std::filesystem::path& folder)
    {
        // A missing folder gives an empty list, because the iterator gets an error code and
        // becomes the end iterator. The order of names is unspecified, so sort them before
        // comparing more than one.
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

private:
    // Declared before environment_ and therefore destroyed after it: the variable is restored
    // first, then the folder goes.
    TemporaryFolder folder_;
    ScopedEnvironment environment_;
};

} // namespace Orvex::Tests::VirtualSetFixtures

namespace Orvex::Tests::VirtualSetFixtures
{

// The result failed with this code and message key.
inline testing::AssertionResult FailsWithKey(const Core::CoreResult& result, Core::CoreErrorCode code,
                                             std::wstring_view key)
{
    // Both parts must match, since different failures can share a code and differ by key.
    if (result.code == code && result.messageKey == key)
    {
        return testing::AssertionSuccess();
    }
    std::string shown;
    for (const wchar_t c : result.messageKey + L" / " + result.message)
    {
        // The test log takes narrow text, so characters outside ASCII are shown as question marks.
        shown.push_back(c < 128 ? static_cast<char>(c) : '?');
    }
    return testing::AssertionFailure() << "code " << static_cast<unsigned>(result.code) << " key \"" << shown << "\"";
}

// Uses the same comparison as a failure check, so the key counts as well as the code, and a
// mismatch prints both.
inline testing::AssertionResult Succeeded(const Core::CoreResult& result)
{
    return FailsWithKey(result, Core::CoreErrorCode::Ok, L"");
}

} // namespace Orvex::Tests::VirtualSetFixtures

namespace Orvex::Tests::VirtualSetFixtures
{

// Raw type numbers, in the form source_type_value holds them, ready to pass to
// WorkspaceBuilder::Source.
inline constexpr std::uint32_t kImageType = 1;
inline constexpr std::uint32_t kGroupType = static_cast<std::uint32_t>(Core::SourceType::Group);
inline constexpr std::uint32_t kVirtualSetType = static_cast<std::uint32_t>(Core::SourceType::VirtualSet);
inline constexpr std::uint32_t kMultilayerType = static_cast<std::uint32_t>(Core::SourceType::Multilayer);

// Returns a key with a text value, so that a list of settings can be written inline in a call to
// Source.
inline Core::SourceSettingRecord TextSetting(std::wstring key, std::wstring value)
{
    return {std::move(key), Core::SettingValue::Text(std::move(value))};
}

// A small workspace of sources, scenes, items and layout states.
struct WorkspaceBuilder
{
    // Sets neither a name nor a provider key, so code under test sees the record defaults there.
    // The id is not checked for duplicates.
    void Source(std::wstring id, std::uint32_t type, std::vector<Core::SourceSettingRecord> settings = {},
                std::wstring collection = L"col")
    {
        Core::SourceDefinitionRecord source;
        source.id = std::move(id);
        source.source_type_value = type;
        source.collection_id = std::move(collection);
        source.settings = std::move(settings);
        snapshot.source_definitions.push_back(std::move(source));
    }

    // The collection is left unset, unlike for sources, so a test that depends on the scene's
    // collection must set it in the snapshot.
    void Scene(std::wstring id, std::int64_t order = 0)
    {
        Core::SceneRecord scene;
        scene.id = std::move(id);
        scene.display_order = order;
        snapshot.scenes.push_back(std::move(scene));
    }

    // The parent is the id of another item and not of its source: Item(L"i2", L"src", L"i1")
    // places i2 inside item i1. The scene is not created here, so the default "s1" needs its own
    // call to Scene where the scene row matters.
    void Item(std::wstring id, std::wstring source, std::wstring parent = {}, std::int64_t order = 0,
              std::wstring scene = L"s1")
    {
        Core::SceneItemRecord item;
        item.id = std::move(id);
        item.scene_id = std::move(scene);
        item.source_id = std::move(source);
        item.parent_group_item_id = std::move(parent);
        item.display_order = order;
        snapshot.scene_items.push_back(std::move(item));
    }

    void Layout(std::wstring id, std::uint32_t width = 1920, std::uint32_t height = 1080)
    {
        Core::LayoutRecord layout;
        layout.id = std::move(id);
        layout.width = width;
        layout.height = height;
        snapshot.layouts.push_back(std::move(layout));
    }

    // The caller fills in the layout and item ids, because Item and Layout do not create states
    // themselves.
    void State(Core::SceneItemLayoutStateRecord state)
    {
        snapshot.scene_item_layout_states.push_back(std::move(state));
    }

    // Gives access to a stored source for changes after it was added. The reference lasts until
    // the next call to Source, which may move the rows.
    Core::SourceDefinitionRecord& SourceAt(std::wstring_view id)
    {
        for (Core::SourceDefinitionRecord& source : snapshot.source_definitions)
        {
            if (source.id == id)
            {
                return source;
            }
        }
        // An unknown id throws, so a mistyped id stops the test here.
        throw std::out_of_range("no such source");
    }

    // Works like SourceAt for items: the first match is returned, and adding another item may
    // invalidate the reference.
    Core::SceneItemRecord& ItemAt(std::wstring_view id)
    {
        for (Core::SceneItemRecord& item : snapshot.scene_items)
        {
            if (item.id == id)
            {
                return item;
            }
        }
        throw std::out_of_range("no such item");
    }

    // Public, so tests can pass it to the code under test or edit rows that have no helper.
    Core::DomainSnapshot snapshot;
};

} // namespace Orvex::Tests::VirtualSetFixtures
