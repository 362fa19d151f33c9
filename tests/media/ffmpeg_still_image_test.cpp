/*
 * Encodes small one-colour pictures to still image files and checks that colours, limits and
 * refusals come out right. Encode leaves the file bytes in a member of the fixture, and FirstPixel
 * writes them to a scratch folder, has the separate ffmpeg program decode them and returns one
 * RGBA pixel. Encode therefore has to succeed before FirstPixel is called. Refused pictures must
 * leave that member empty.
 */
#include "runtime/media/ffmpeg/FfmpegStillImage.h"

#include "runtime/media/ffmpeg/FfmpegRuntime.h"
#include "tests/media/support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using namespace Orvex::Native::Media;
using namespace Orvex::Tests::Media;
namespace fs = std::filesystem;

class StillImageTest : public ::testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running, so the tests can rely on a loaded
    // runtime.
    void SetUp() override { ASSERT_TRUE(runtime_.Load().Succeeded()); }

    MediaResult Encode(StillImageFormat format, std::uint32_t width, std::uint32_t height, std::uint32_t stride,
                       const std::vector<std::byte>& pixels, OrvexRuntimePixelFormat pixelFormat = 0)
    {
        // Plants one byte beforehand, so an empty output after a refusal proves that the encoder
        // cleared it.
        output_ = {std::byte{1}};
        return runtime_.EncodeStillImage(format, width, height, stride, pixels, output_, pixelFormat);
    }

    // The first pixel of an encoded file as ffmpeg decodes it to RGBA.
    std::vector<std::uint8_t> FirstPixel(const std::string& extension)
    {
        const fs::path file = folder_.Path() / ("still." + extension);
        // The temporary stream is flushed and closed at the end of this statement; otherwise
        // ffmpeg could read an incomplete file.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(output_.data()),
                                                    static_cast<std::streamsize>(output_.size()));
        const fs::path raw = folder_.Path() / "pixel.rgba";
        // The -y option lets a second call in the same test overwrite pixel.rgba without a prompt.
        const CommandOutput decoded = RunCommand(ORVEX_TEST_FFMPEG_PROGRAM,
                                                 {"-y", "-v", "error", "-i", file.string(), "-frames:v", "1", "-f",
                                                  "rawvideo", "-pix_fmt", "rgba", raw.string()});
        EXPECT_EQ(decoded.exitCode, 0) << decoded.standardError;
        std::ifstream in(raw, std::ios::binary);
        // Starts as four zeros, so a failed decode gives alpha 0 and cannot match the opaque
        // colours the tests expect.
        std::vector<std::uint8_t> pixel(4);
        in.read(reinterpret_cast<char*>(pixel.data()), 4);
        return pixel;
    }

    FfmpegRuntime runtime_{ToolsRoot()};
    std::vector<std::byte> output_;
    ScratchFolder folder_;
};

// Repeats four bytes in memory order, whatever channels they stand for. Solid(16, ...) gives 64
// bytes, just enough for 4 by 4 pixels at a stride of 16.
std::vector<std::byte> Solid(std::size_t pixels, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3)
{
    std::vector<std::byte> bytes;
    for (std::size_t i = 0; i < pixels; ++i)
    {
        for (std::uint8_t b : {b0, b1, b2, b3})
        {
            bytes.push_back(std::byte{b});
        }
    }
    return bytes;
}

TEST_F(StillImageTest, TiffKeepsRedAndBlueWhateverTheInputOrder)
{
    // Red as BGRA, then as RGBA.
    ASSERT_TRUE(Encode(StillImageFormat::Tiff, 4, 4, 16, Solid(16, 0, 0, 255, 255), ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8).Succeeded());
    EXPECT_EQ(FirstPixel("tiff"), (std::vector<std::uint8_t>{255, 0, 0, 255}));
    ASSERT_TRUE(Encode(StillImageFormat::Tiff, 4, 4, 16, Solid(16, 255, 0, 0, 255), ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8).Succeeded());
    EXPECT_EQ(FirstPixel("tiff"), (std::vector<std::uint8_t>{255, 0, 0, 255}));
}

TEST_F(StillImageTest, BmpWebpAndJpegFiles)
{
    // No pixel format is passed, and the bytes are then read as BGRA: 255, 0, 0, 255 is blue and
    // comes back in RGBA order as 0, 0, 255, 255.
    ASSERT_TRUE(Encode(StillImageFormat::Bmp, 4, 2, 16, Solid(8, 255, 0, 0, 255)).Succeeded());
    EXPECT_EQ(FirstPixel("bmp"), (std::vector<std::uint8_t>{0, 0, 255, 255}));
    ASSERT_TRUE(Encode(StillImageFormat::WebP, 4, 2, 16, Solid(8, 0, 255, 0, 255)).Succeeded());
    EXPECT_EQ(FirstPixel("webp"), (std::vector<std::uint8_t>{0, 255, 0, 255}));

    // Odd sizes need rounded-up chroma planes.
    const std::size_t needed = 5 * 3 + 2 * 3 * 2;
    std::vector<std::byte> yuv(needed, std::byte{128});
    ASSERT_TRUE(Encode(StillImageFormat::Jpeg, 5, 3, 5, yuv, ORVEX_RUNTIME_PIXEL_FORMAT_I420).Succeeded());
    // FF D8 is the marker that begins every JPEG file.
    EXPECT_EQ(static_cast<unsigned>(output_[0]), 0xFFu);
    EXPECT_EQ(static_cast<unsigned>(output_[1]), 0xD8u);
    yuv.pop_back();
    EXPECT_EQ(Encode(StillImageFormat::Jpeg, 5, 3, 5, yuv).messageKey, L"screenshot.encoder.failed");
    EXPECT_TRUE(output_.empty());
}

TEST_F(StillImageTest, RefusalsLeaveNoOutput)
{
    const std::vector<std::byte> pixels = Solid(16, 1, 2, 3, 4);
    // The pixels cover 4 by 4 at stride 16, 64 bytes. A stride of 15 is shorter than a row of 16
    // bytes, and a height of 5 would need 80 bytes. BMP refuses the RGBA order that TIFF accepts
    // above.
    const struct
    {
        StillImageFormat format;
        std::uint32_t width;
        std::uint32_t height;
        std::uint32_t stride;
        OrvexRuntimePixelFormat pixelFormat;
    } refusals[] = {
        {StillImageFormat::Png, 4, 4, 16, 0},
        {static_cast<StillImageFormat>(5), 4, 4, 16, 0},
        {StillImageFormat::Bmp, 0, 4, 16, 0},
        {StillImageFormat::Bmp, 4, 4, 15, 0},
        {StillImageFormat::Bmp, 4, 5, 16, 0},
        {StillImageFormat::Bmp, 4, 4, 16, ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8},
        {StillImageFormat::Bmp, 16385, 1, 16385 * 4, 0},
    };
    for (const auto& r : refusals)
    {
        const MediaResult result = Encode(r.format, r.width, r.height, r.stride, pixels, r.pixelFormat);
        EXPECT_EQ(result.code, MediaErrorCode::OperationFailed);
        EXPECT_EQ(result.messageKey, L"screenshot.encoder.failed");
        EXPECT_EQ(result.message, L"The image could not be saved. Try another format.");
        EXPECT_TRUE(output_.empty());
    }
    // The arguments are valid here; the refusal comes from a runtime that was never loaded, and it
    // carries the same message key.
    std::vector<std::byte> out;
    EXPECT_EQ(FfmpegRuntime(ToolsRoot()).EncodeStillImage(StillImageFormat::Bmp, 4, 4, 16, pixels, out, 0).messageKey,
              L"screenshot.encoder.failed");
}

TEST_F(StillImageTest, TheLargestPictureIsAccepted)
{
    // One row of 16384 pixels, 65536 bytes, sits exactly on the width limit; 16385 is among the
    // refusals above.
    const std::vector<std::byte> wide(16384u * 4u, std::byte{200});
    EXPECT_TRUE(Encode(StillImageFormat::Bmp, 16384, 1, 16384 * 4, wide).Succeeded());
    EXPECT_FALSE(output_.empty());
}

} // namespace
