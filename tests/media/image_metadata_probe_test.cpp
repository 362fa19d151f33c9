/*
 * Checks what the image probe reads from file headers: size, frame count, animation, loop count
 * and the error for input it refuses. Samples come from two sources, real files that MakeImage has
 * ffmpeg encode and minimal headers that Tiff, Png and the tests assemble byte by byte and Write
 * stores. Both kinds are put in a ScratchFolder, which has to outlive the probing. The hand-made
 * files mostly stop right after the header, so they also show how little data the probe needs.
 */
#include "runtime/media/sources/ImageMetadataProbe.h"

#include "support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using namespace Orvex::Native::Media;
using namespace Orvex::Native::Media::Sources;
using Orvex::Tests::Media::ScratchFolder;

using Bytes = std::vector<unsigned char>;

std::filesystem::path Write(const ScratchFolder& folder, const std::string& name, const Bytes& bytes)
{
    const std::filesystem::path path = folder.Path() / name;
    // Binary mode keeps the 0x0A bytes of the PNG signature from being expanded to line ends on
    // Windows. The stream closes on return, so the data is written out before the caller opens the
    // path.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Keeps only the low 16 bits; Append32Le splits its value into two such halves, low half first.
void Append16Le(Bytes& b, std::uint32_t v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

void Append32Le(Bytes& b, std::uint32_t v)
{
    Append16Le(b, v & 0xFFFF);
    Append16Le(b, v >> 16);
}

void Append32Be(Bytes& b, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        b.push_back(static_cast<unsigned char>(v >> shift));
    }
}

// An image made by the ffmpeg command in `folder`; the muxer follows from the name
// unless the arguments name one.
std::filesystem::path MakeImage(const ScratchFolder& folder, const std::string& name, std::vector<std::string> arguments)
{
    std::vector<std::string> full = {"-y", "-hide_banner", "-loglevel", "error", "-nostdin"};
    full.insert(full.end(), arguments.begin(), arguments.end());
    const std::filesystem::path path = folder.Path() / name;
    // The output path goes last because ffmpeg applies options to the file that follows them.
    full.push_back(path.string());
    const auto made = Orvex::Tests::Media::RunCommand(ORVEX_TEST_FFMPEG_PROGRAM, full);
    if (made.exitCode != 0)
    {
        // A throw makes the running test fail with ffmpeg's own error text, instead of letting the
        // probe fail later on a file that isn't there.
        throw std::runtime_error("ffmpeg could not make " + name + ": " + made.standardError);
    }
    return path;
}

std::wstring Message(const MediaResult& result)
{
    return result.message;
}

// A little-endian TIFF whose directories each hold a width and a height entry;
// `nextOf(i)` names the offset the i-th directory points to.
Bytes Tiff(std::uint32_t width, std::uint32_t height, std::uint32_t directories, bool selfCycle)
{
    Bytes b = {'I', 'I', 0x2A, 0x00};
    // The first directory starts right after this 8-byte header.
    Append32Le(b, 8);
    for (std::uint32_t d = 0; d < directories; ++d)
    {
        const std::uint32_t offset = static_cast<std::uint32_t>(b.size());
        Append16Le(b, 2);
        Append16Le(b, 256); // width, SHORT
        Append16Le(b, 3);
        Append32Le(b, 1);
        // A SHORT sits in the first two bytes of the four-byte value field, hence the two zero
        // bytes after it. Widths above 65535 would be cut.
        Append16Le(b, width);
        Append16Le(b, 0);
        Append16Le(b, 257); // height, LONG
        Append16Le(b, 4);
        Append32Le(b, 1);
        Append32Le(b, height);
        const bool last = d + 1 == directories;
        // A directory takes 2 bytes for the entry count, 24 for two entries and 4 for this link.
        // Three directories therefore start at 8, 38 and 68, and their links are 38, 68 and 0,
        // where 0 ends the chain. With selfCycle the link is the directory's own offset.
        Append32Le(b, selfCycle ? offset : (last ? 0 : offset + 2 + 24 + 4));
    }
    return b;
}

// Ends after IHDR, or after acTL when that is asked for, with no image data at all. `frames` is
// ignored unless withActl is set.
Bytes Png(std::uint32_t width, std::uint32_t height, bool withActl, std::uint32_t frames)
{
    Bytes b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Append32Be(b, 13);
    b.insert(b.end(), {'I', 'H', 'D', 'R'});
    Append32Be(b, width);
    Append32Be(b, height);
    b.insert(b.end(), {8, 6, 0, 0, 0});
    Append32Be(b, 0); // checksum, not checked
    if (withActl)
    {
        Append32Be(b, 8);
        b.insert(b.end(), {'a', 'c', 'T', 'L'});
        Append32Be(b, frames);
        Append32Be(b, 0);
        Append32Be(b, 0);
    }
    return b;
}

TEST(ImageMetadataProbeTest, FilesMadeByTheEncoder)
{
    const std::vector<std::string> still = {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=1", "-frames:v", "1"};
    // Extra arguments come after the input, so ffmpeg takes them as output options. The animated
    // rows spell out the whole command because they need another rate and frame count.
    const auto with = [&still](std::vector<std::string> extra) {
        std::vector<std::string> arguments = still;
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    };
    const struct
    {
        std::string name;
        std::vector<std::string> arguments;
        std::uint32_t frames;
        bool animated;
    } cases[] = {
        {"probe.png", with({}), 1, false},
        {"probe.bmp", with({}), 1, false},
        {"probe.jpg", with({"-c:v", "mjpeg", "-pix_fmt", "yuvj420p"}), 1, false},
        {"probe.tif", with({}), 1, false},
        {"probe.tga", with({}), 1, false},
        {"probe.webp", with({"-c:v", "libwebp", "-f", "webp"}), 1, false},
        {"probe.ico", with({"-c:v", "png", "-pix_fmt", "rgba", "-f", "ico"}), 1, false},
        {"probe-one.gif", with({"-f", "gif"}), 1, false},
        {"probe-three.gif",
         {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-frames:v", "3", "-loop", "0", "-f", "gif"},
         3,
         true},
        {"probe-anim.png",
         {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-frames:v", "4", "-plays", "2", "-f", "apng"},
         4,
         true},
        {"probe-anim.webp",
         {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-frames:v", "4", "-c:v", "libwebp_anim", "-loop", "3", "-f", "webp"},
         4,
         true},
    };
    ScratchFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = MakeImage(folder, c.name, c.arguments);
        ImageSourceFileProbe probe;
        const MediaResult result = ProbeImageMetadataFile(file, probe);
        // A failed assertion leaves the whole test, so the remaining rows don't run. The message
        // is narrowed character by character, which suits plain ASCII text.
        ASSERT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
        EXPECT_EQ(probe.width, 64u);
        EXPECT_EQ(probe.height, 48u);
        EXPECT_EQ(probe.frameCount, c.frames);
        EXPECT_EQ(probe.animated, c.animated);
        // Four bytes per pixel for all frames together, whatever the file's own pixel format:
        // 12288 for one frame, 49152 for four.
        EXPECT_EQ(probe.decodedBytes, 64u * 48u * 4u * c.frames);
    }
    // The files made in the loop are still in the folder. The expected counts are the -plays and
    // -loop values given to ffmpeg.
    ImageSourceFileProbe apng;
    ASSERT_TRUE(ProbeImageMetadataFile(folder.Path() / "probe-anim.png", apng).Succeeded());
    EXPECT_EQ(apng.loopCount, 2u);
    ImageSourceFileProbe webp;
    ASSERT_TRUE(ProbeImageMetadataFile(folder.Path() / "probe-anim.webp", webp).Succeeded());
    EXPECT_EQ(webp.loopCount, 3u);
}

TEST(ImageMetadataProbeTest, HandMadeHeaders)
{
    ScratchFolder folder;
    Bytes psd = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3};
    // PSD stores the height before the width, the reverse of the BMP below.
    Append32Be(psd, 480); // height
    Append32Be(psd, 640); // width
    psd.insert(psd.end(), {0, 8, 0, 3});

    Bytes bmp = {'B', 'M'};
    bmp.resize(14, 0);
    Append32Le(bmp, 40);
    Append32Le(bmp, 640);
    // A negative height marks rows stored from the top down; the probe has to report 480, not the
    // raw 0xFFFFFE20.
    Append32Le(bmp, static_cast<std::uint32_t>(-480));
    bmp.resize(54, 0);

    Bytes ico = {0, 0, 1, 0, 2, 0};
    // The first entry is 16 by 16. The second is all zeros, and a zero size byte in an icon means
    // 256, so the expected 256 by 256 comes from the second entry.
    Bytes entry16(16, 0);
    entry16[0] = 16;
    entry16[1] = 16;
    ico.insert(ico.end(), entry16.begin(), entry16.end());
    ico.insert(ico.end(), 16, 0);

    // A progressive frame header after an APP0 segment and fill bytes.
    Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0xAA, 0xBB, 0xFF, 0xFF, 0xC2, 0x00, 0x11, 0x08};
    // Height 0x01E0 comes first, then width 0x0280. The frame segment claims 17 bytes but only 8
    // are present, so the probe must not insist on the rest.
    jpeg.insert(jpeg.end(), {0x01, 0xE0, 0x02, 0x80, 0x03});

    // TGA has no signature at the start. This header is accepted under an upper-case .TGA name,
    // while the one in Refusals, named .bin, is an unsupported format.
    Bytes tga(18, 0);
    tga[2] = 10; // run-length true colour
    tga[12] = 0x80;
    tga[13] = 0x02;
    tga[14] = 0xE0;
    tga[15] = 0x01;

    const struct
    {
        std::string name;
        Bytes bytes;
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t frames;
    } cases[] = {
        {"a.psd", psd, 640, 480, 1},
        {"top-down.bmp", bmp, 640, 480, 1},
        {"two.ico", ico, 256, 256, 2},
        {"progressive.jpg", jpeg, 640, 480, 1},
        {"three.tif", Tiff(320, 200, 3, false), 320, 200, 3},
        {"upper.TGA", tga, 640, 480, 1},
        {"cut-after-ihdr.png", Png(16384, 8192, false, 0), 16384, 8192, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImageSourceFileProbe probe;
        const MediaResult result = ProbeImageMetadataFile(Write(folder, c.name, c.bytes), probe);
        ASSERT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
        EXPECT_EQ(probe.width, c.width);
        EXPECT_EQ(probe.height, c.height);
        EXPECT_EQ(probe.frameCount, c.frames);
        // Several icon sizes or TIFF pages count as frames but not as animation.
        EXPECT_FALSE(probe.animated);
    }
}

TEST(ImageMetadataProbeTest, Refusals)
{
    ScratchFolder folder;
    // The scan marker FF DA comes before any frame header, so the size is never given. The
    // trailing zeros bring the file to 13 bytes, past the length at which short.png is refused.
    Bytes noFrameJpeg = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0};
    Bytes tga(18, 0);
    tga[2] = 2;
    tga[12] = 1;
    tga[14] = 1;
    // Size limits are tested one step past the accepted edge. 16384 by 8192 (134217728 pixels)
    // passes in HandMadeHeaders, while one more row is refused here, and so is a width of 16385
    // even with a single row.
    const struct
    {
        std::string name;
        Bytes bytes;
        const wchar_t* message;
    } cases[] = {
        {"short.png", Bytes(11, 0x89), L"Image source file header is incomplete."},
        {"cycle.tif", Tiff(10, 10, 1, true), L"TIFF image directory chain contains a cycle."},
        {"no-frames.png", Png(10, 10, true, 0), L"Image source has no decodable frame."},
        {"tall.png", Png(16384, 8193, false, 0), L"Image source dimensions are outside the allowed range."},
        {"wide.png", Png(16385, 1, false, 0), L"Image source dimensions are outside the allowed range."},
        {"scan-first.jpg", noFrameJpeg, L"JPEG image has no frame dimensions."},
        {"lower-tga.bin", tga, L"Image source format is unsupported."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImageSourceFileProbe probe;
        // A leftover value shows that a failed probe clears the result instead of leaving old data
        // in it.
        probe.width = 5;
        const MediaResult result = ProbeImageMetadataFile(Write(folder, c.name, c.bytes), probe);
        EXPECT_EQ(result.code, MediaErrorCode::InvalidArgument);
        EXPECT_EQ(Message(result), c.message);
        EXPECT_EQ(probe.width, 0u);
        EXPECT_EQ(probe.frameCount, 0u);
    }
    ImageSourceFileProbe probe;
    // The folder exists but isn't a file, and gets the same NotFound code as the missing path
    // below.
    const MediaResult directory = ProbeImageMetadataFile(folder.Path(), probe);
    EXPECT_EQ(directory.code, MediaErrorCode::NotFound);
    EXPECT_EQ(directory.message, L"Image source file was not found.");
    EXPECT_EQ(directory.messageKey, L"native.ImageMetadataProbe.eef0f65d652f");
    EXPECT_EQ(ProbeImageSourceFile((folder.Path() / "missing.png").wstring(), probe).code, MediaErrorCode::NotFound);
}

} // namespace
