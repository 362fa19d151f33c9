/*
 * Checks that GPU video frames are copied into CPU memory as tight BGRA rows or as I420/NV12
 * planes, and that the frame record is rewritten to match. The frame builders fill a surface or
 * texture with a computed picture and attach a wait value; the reader waits for that value, reads
 * the pixels and, on success, drops the GPU handle and lifetime. A timed-out read stays pending
 * inside the reader and holds up later frames, so the order of publish and read calls matters.
 * Coefficients, plane offsets, refusals and sink counters are checked beside the pixels.
 */
#include "platform-linux/gpu/GpuLayer.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/output/OutputGpuFrameReader.h"
#include "tests/output/TextureFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{

using namespace Orvex::Native::Output;
namespace Gpu = Orvex::Platform::Gpu;

using Orvex::Tests::Output::Rgb;

// A BGRA surface frame whose pixels `color(x, y)` gives, published at `value` when
// `publish` is set.
template <typename Color>
OutputVideoFrameCapture SurfaceFrame(std::uint32_t width, std::uint32_t height, Color color, std::uint64_t value,
                                     bool publish, std::uint32_t gpuFormat = Gpu::kPixelFormatBGRA8Unorm,
                                     std::shared_ptr<Gpu::Surface>* keep = nullptr)
{
    // The stride is widened to 64 bits before multiplying and then rounded up to what surfaces
    // accept, so it can exceed width * 4. For 1366 pixels, 5464 bytes of colour sit in a 5632-byte
    // row. Code that walks the surface has to step by this value, not by the width.
    const std::uint64_t rowBytes = Gpu::AlignSurfaceBytesPerRow(std::uint64_t{width} * 4);
    auto surface = Gpu::Surface::Create(
        {width, height, 4, rowBytes, Gpu::AlignSurfaceAllocationSize(rowBytes * height), gpuFormat});
    EXPECT_TRUE(surface);
    std::uint8_t* data = surface->PlaneData(0);
    for (std::uint32_t y = 0; y < height; ++y)
    {
        for (std::uint32_t x = 0; x < width; ++x)
        {
            const Rgb c = color(x, y);
            // Bytes go in as blue, green, red, alpha whichever gpuFormat was passed, so this
            // helper suits only formats with BGRA byte order. The padding after the last pixel of
            // a row is left unwritten.
            std::uint8_t* p = data + y * rowBytes + x * 4;
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            p[3] = 255;
        }
    }
    // Publishing comes after the pixel loop because reaching the value tells the reader that the
    // contents are complete. When it is skipped, the frame still carries waitValue below, so a
    // reader waits for a value that has not arrived.
    if (publish)
    {
        surface->Publish(value);
    }
    OutputVideoFrameCapture capture;
    capture.ownerId = L"session";
    capture.storage = OutputCaptureGpuTexture;
    capture.format.pixelFormat = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    capture.format.width = width;
    capture.format.height = height;
    capture.gpuPixelFormat = gpuFormat;
    capture.gpuTexture.size = sizeof(OrvexGpuTextureResource);
    capture.gpuTexture.backend = ORVEX_GPU_BACKEND_VULKAN;
    capture.gpuTexture.handleKind = ORVEX_GPU_HANDLE_KIND_SURFACE_ID;
    // The frame refers to its surface by id, not by pointer. The shared_ptr stored in gpuLifetime
    // is what keeps the surface alive for as long as the frame needs it.
    capture.gpuTexture.handle = surface->Id();
    capture.gpuTexture.planeCount = 1;
    capture.gpuSync.size = sizeof(OrvexGpuSynchronizationPoint);
    capture.gpuSync.kind = ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT;
    capture.gpuSync.waitValue = value;
    if (keep != nullptr)
    {
        *keep = surface;
    }
    // The move empties the local pointer, so the copy for `keep` has to be taken first. A test
    // that passes `keep` shares ownership and can publish the value later.
    capture.gpuLifetime = std::move(surface);
    return capture;
}

// Each channel depends on the position in a different way, so a swapped channel, a shifted row or
// a wrong stride changes the bytes. The casts wrap modulo 256: at x = 1365, red is 9555 mod 256 =
// 83.
Rgb Pattern(std::uint32_t x, std::uint32_t y)
{
    return {static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 13), static_cast<std::uint8_t>(x + y)};
}

TEST(GpuFrameReadback, PackedFramesLoseTheirRowPadding)
{
    // A row of 1366 pixels needs 1366 * 4 = 5464 bytes and is rounded up to 5632, which is 22 *
    // 256. At 1920 pixels the 7680 bytes are already 30 * 256, so nothing is added.
    const OutputPackedReadbackLayout wide = PackedReadbackLayout(1366, 8, 4);
    EXPECT_EQ(wide.alignedRowBytes, 5632u);
    EXPECT_EQ(wide.tightRowBytes, 5464u);
    EXPECT_EQ(PackedReadbackLayout(1920, 1080, 4).alignedRowBytes, 7680u);

    // Surface frames are read here without a lease provider. Texture frames need one, as the
    // refusal tests further down show.
    OutputGpuFrameReader reader({});
    OutputVideoFrameCapture capture = SurfaceFrame(1366, 8, Pattern, 1, true);
    std::vector<std::byte> scratch;
    ASSERT_TRUE(reader.ReadGpuTextureIntoCpuPixels(capture, scratch).Succeeded());
    EXPECT_EQ(capture.storage, OutputCaptureCpuPixels);
    EXPECT_EQ(capture.rowBytes, 5464u);
    ASSERT_EQ(capture.pixels.size(), 5464u * 8);
    // A successful read hands the frame over to CPU memory: the lifetime is released and the
    // handle zeroed. The packed path keeps gpuPixelFormat because the bytes are still in that
    // format, whereas the planar path resets it to 0.
    EXPECT_FALSE(capture.gpuLifetime);
    EXPECT_EQ(capture.gpuTexture.handle, 0u);
    EXPECT_EQ(capture.gpuPixelFormat, static_cast<std::uint32_t>(Gpu::kPixelFormatBGRA8Unorm));
    // This is the last pixel of the last row, where a stride error has added up the most. The
    // offset is 7 * 5464 + 5460 = 43708, the final four of the 43712 bytes. Expected red, green
    // and blue are 83, 91 and 92 after wrapping.
    const std::size_t at = 7 * 5464 + 1365 * 4;
    EXPECT_EQ(capture.pixels[at + 2], std::byte{static_cast<std::uint8_t>(1365 * 7)});
    EXPECT_EQ(capture.pixels[at + 1], std::byte{7 * 13});
    EXPECT_EQ(capture.pixels[at], std::byte{static_cast<std::uint8_t>(1365 + 7)});
}

TEST(GpuFrameReadback, PlanarLayouts)
{
    // NV12 interleaves U and V, so a chroma row is as wide as a luma row: 960 pairs of two bytes.
    // With 540 chroma rows the image ends at 2,073,600 + 1920 * 540 = 3,110,400 bytes.
    const OutputRgbToI420Constants nv12 = BuildOutputRgbToI420Constants(1920, 1080, 3, 1, true);
    EXPECT_EQ(nv12.chromaStrideBytes, 1920u);
    EXPECT_EQ(nv12.vPlaneOffsetBytes + nv12.chromaStrideBytes * 540, 3'110'400u);
    // I420 stores U and V as separate planes of 960 x 540. U starts right after the 1920 * 1080
    // luma bytes, and V follows 518,400 bytes later.
    const OutputRgbToI420Constants i420 = BuildOutputRgbToI420Constants(1920, 1080, 3, 1, false);
    EXPECT_EQ(i420.chromaStrideBytes, 960u);
    EXPECT_EQ(i420.uPlaneOffsetBytes, 2'073'600u);
    EXPECT_EQ(i420.vPlaneOffsetBytes, 2'592'000u);
    // An odd width rounds chroma up, (1279 + 1) / 2 = 640, so the last column still has a sample.
    // The luma stride in the constants is padded to 1280, while the frame read below reports tight
    // rows of 1279 bytes.
    const OutputRgbToI420Constants odd = BuildOutputRgbToI420Constants(1279, 719, 3, 1, false);
    EXPECT_EQ(odd.yStrideBytes, 1280u);
    EXPECT_EQ(odd.chromaStrideBytes, 640u);

    OutputGpuFrameReader reader({});
    OutputVideoFrameCapture capture = SurfaceFrame(1279, 719, Pattern, 1, true);
    std::vector<std::byte> scratch;
    ASSERT_TRUE(reader.ReadGpuTextureIntoCpuYuv420(capture, scratch, ORVEX_RUNTIME_PIXEL_FORMAT_I420, 0).Succeeded());
    // Luma takes 1279 * 719 = 919,601 bytes and the two 640 x 360 chroma planes take 460,800,
    // which makes 1,380,401. Both chroma dimensions are rounded up.
    EXPECT_EQ(capture.pixels.size(), 1279u * 719 + 2u * 640 * 360);
    EXPECT_EQ(capture.format.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_I420);
    // The builder sets neither colour space nor range, and the call passes 0 as its last argument.
    // The reader writes the values it settled on back into the frame, so later stages know how the
    // planes were encoded.
    EXPECT_EQ(capture.format.colorSpace, 3u);
    EXPECT_EQ(capture.format.colorRange, 1u);
    EXPECT_EQ(capture.rowBytes, 1279u);
    EXPECT_EQ(capture.gpuPixelFormat, 0u);
}

TEST(GpuFrameReadback, ConversionCoefficients)
{
    // Each row of four holds the weights for red, green and blue followed by a constant offset,
    // all for channels scaled to 0..1.
    struct Case
    {
        std::uint32_t space;
        std::uint32_t range;
        float y[4];
        float u[4];
        float v[4];
    };
    // Spaces 1 and 3 both use the BT.709 weights, 2 uses BT.601 and 4 uses BT.2020. Ranges 0 and 1
    // give limited range, and 2 gives full range. For space 2 limited, red luma is 0.299 * 219/255
    // = 0.256788 and the luma offset is 16/255 = 0.062745; full range keeps 0.299 and has no luma
    // offset.
    const Case cases[] = {
        {2,
         1,
         {0.256788f, 0.504129f, 0.097906f, 0.062745f},
         {-0.148223f, -0.290993f, 0.439216f, 0.501961f},
         {0.439216f, -0.367788f, -0.071427f, 0.501961f}},
        {4,
         1,
         {0.224951f, 0.580575f, 0.050781f, 0.062745f},
         {-0.122296f, -0.315632f, 0.437928f, 0.501961f},
         {0.437928f, -0.402706f, -0.035222f, 0.501961f}},
        {1,
         0,
         {0.182586f, 0.614231f, 0.062007f, 0.062745f},
         {-0.100644f, -0.338572f, 0.439216f, 0.501961f},
         {0.439216f, -0.398942f, -0.040274f, 0.501961f}},
        {2,
         2,
         {0.299f, 0.587f, 0.114f, 0.0f},
         {-0.168736f, -0.331264f, 0.5f, 0.5f},
         {0.5f, -0.418688f, -0.081312f, 0.5f}},
        {4,
         2,
         {0.2627f, 0.678f, 0.0593f, 0.0f},
         {-0.13963f, -0.36037f, 0.5f, 0.5f},
         {0.5f, -0.459786f, -0.040214f, 0.5f}},
        {3,
         2,
         {0.2126f, 0.7152f, 0.0722f, 0.0f},
         {-0.114572f, -0.385428f, 0.5f, 0.5f},
         {0.5f, -0.454153f, -0.045847f, 0.5f}},
    };
    // Within 3e-6 of the published six-decimal values (the BT.2020 blue weight
    // 0.0593 x 876/1023 is 0.050779), far below one 8-bit or 10-bit step.
    for (const Case& c : cases)
    {
        const OutputRgbToI420Constants k = BuildOutputRgbToI420Constants(16, 16, c.space, c.range, false);
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_NEAR(k.yCoefficients[i], c.y[i], 3e-6) << c.space << "/" << c.range << " y" << i;
            EXPECT_NEAR(k.uCoefficients[i], c.u[i], 3e-6) << c.space << "/" << c.range << " u" << i;
            EXPECT_NEAR(k.vCoefficients[i], c.v[i], 3e-6) << c.space << "/" << c.range << " v" << i;
        }
    }
    // P010 constants are scaled for 10-bit codes: luma spans 876/1023 = 0.856305 from an offset of
    // 64/1023 = 0.062561. Chroma peaks at 448/1023 = 0.437928 around a centre of 512/1023 =
    // 0.500489.
    const OutputRgbToI420Constants p010 = BuildOutputRgbToP010Constants(16, 16, 3, 1);
    EXPECT_NEAR(p010.yCoefficients[0], 0.2126f * 0.856305f, 1e-6);
    EXPECT_NEAR(p010.yCoefficients[3], 0.06256109f, 1e-7);
    EXPECT_NEAR(p010.uCoefficients[2], 0.43792766f, 1e-7);
    EXPECT_NEAR(p010.vCoefficients[0], 0.43792766f, 1e-7);
    EXPECT_NEAR(p010.uCoefficients[3], 0.50048876f, 1e-7);
    // The tolerance is zero because full-range luma has to start at exactly 0, not merely close to
    // it.
    EXPECT_NEAR(BuildOutputRgbToP010Constants(16, 16, 3, 2).yCoefficients[3], 0.0f, 0.0);
}

// A 5 x 3 frame: red on the left two columns, blue on the rest, and a white bottom
// row, read as BT.709 limited I420. The odd right column and bottom row are averaged
// with themselves.
TEST(GpuFrameReadback, OddFramesConvertWithClampedEdges)
{
    // The white row is tested first, so it covers all columns of row 2. The 4 x 2 frame further
    // down has no row 2 and therefore holds only red and blue.
    const auto color = [](std::uint32_t x, std::uint32_t y) {
        return y == 2 ? Rgb{255, 255, 255} : x < 2 ? Rgb{255, 0, 0} : Rgb{0, 0, 255};
    };
    OutputGpuFrameReader reader({});
    OutputVideoFrameCapture capture = SurfaceFrame(5, 3, color, 1, true);
    std::vector<std::byte> scratch;
    ASSERT_TRUE(reader.ReadGpuTextureIntoCpuYuv420(capture, scratch, ORVEX_RUNTIME_PIXEL_FORMAT_I420, 0).Succeeded());
    const auto at = [&capture](std::size_t i) { return std::to_integer<int>(capture.pixels[i]); };
    // Luma: red 63, blue 32, white 235.
    EXPECT_EQ(at(0), 63);
    // Blue luma is 0.062007 * 255 + 16 = 31.8, rounded to 32, and red is 0.182586 * 255 + 16 =
    // 62.6, rounded to 63. Index 10 below is the first pixel of row 2, since luma rows are 5 bytes
    // wide.
    EXPECT_EQ(at(4), 32);
    EXPECT_EQ(at(10), 235);
    // Chroma rows of 3: U at 15, V at 21.
    EXPECT_EQ(at(15), 102); // red
    // Chroma sample 2 would average columns 4 and 5. Column 5 does not exist, so column 4 counts
    // twice and the result is pure blue, 0.439216 * 255 + 128 = 240. Reading past the edge would
    // mix in foreign bytes.
    EXPECT_EQ(at(17), 240); // blue, its column averaged with itself
    EXPECT_EQ(at(21), 240); // red
    EXPECT_EQ(at(23), 118); // blue
    EXPECT_EQ(at(18), 128); // the white row taken twice
    EXPECT_EQ(at(24), 128);

    // Eight luma bytes and two interleaved U, V pairs make 12 bytes. The last argument of 2
    // requests full range, and the frame reports it back in colorRange.
    OutputVideoFrameCapture nv12 = SurfaceFrame(4, 2, color, 1, true);
    ASSERT_TRUE(reader.ReadGpuTextureIntoCpuYuv420(nv12, scratch, ORVEX_RUNTIME_PIXEL_FORMAT_NV12, 2).Succeeded());
    ASSERT_EQ(nv12.pixels.size(), 12u);
    EXPECT_EQ(nv12.format.colorRange, 2u);
    EXPECT_EQ(std::to_integer<int>(nv12.pixels[0]), 54); // full-range red
    // Bytes 8 and 9 are the U and V of the first 2 x 2 block. For full-range red, U is -0.114572 *
    // 255 + 127.5 = 98.3, stored as 98, and V is 127.5 + 127.5 = 255.
    EXPECT_EQ(std::to_integer<int>(nv12.pixels[8]), 98);
    EXPECT_EQ(std::to_integer<int>(nv12.pixels[9]), 255);
}

// Every sample of a frame whose width and height are not multiples of the conversion's
// runs equals the kernel's formula: the wide runs and the tails agree.
TEST(GpuFrameReadback, ConversionMatchesTheKernelFormulaEverywhere)
{
    constexpr std::uint32_t W = 37;
    constexpr std::uint32_t H = 7;
    std::vector<std::uint8_t> source(W * H * 4);
    // A fixed seed makes the noise the same on every run, so a failing coordinate can be
    // reproduced. The unsigned multiplication wraps by definition, and the shift takes higher bits
    // because the low bits of such a generator repeat quickly.
    std::uint32_t seed = 12345;
    for (std::uint8_t& byte : source)
    {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(seed >> 16);
    }
    for (const bool nv12 : {false, true})
    {
        // The NV12 pass narrows the picture to 36 columns because its chroma comes in pairs as
        // wide as a luma row. The source stride stays at 37 * 4 bytes, so this pass also covers a
        // source row longer than the converted width.
        const std::uint32_t width = nv12 ? W - 1 : W;
        const OutputRgbToI420Constants k = BuildOutputRgbToI420Constants(width, H, 1, 2, nv12);
        // Planes are tight here: 37 * 7 + 2 * 19 * 4 = 411 bytes for I420 and 36 * 7 + 2 * 18 * 4
        // = 396 for NV12.
        std::vector<std::byte> out(width * H + 2 * ((width + 1) / 2) * ((H + 1) / 2));
        ConvertRgbToYuv420(source.data(), W * 4, false, k, out.data(), 2);
        // Coordinates are clamped to the last row and column, which is how odd edges average with
        // themselves. The limit is the converted width, so the NV12 pass must not pick up the
        // unused column 36 of the source.
        const auto channel = [&](std::uint32_t x, std::uint32_t y, int c)
        { return source[std::min(y, H - 1) * W * 4 + std::min(x, width - 1) * 4 + c] * (1.0f / 255.0f); };
        const auto byte = [](const float rgb[3], const float* c)
        {
            float v = rgb[0] * c[0] + rgb[1] * c[1] + rgb[2] * c[2] + c[3];
            v = std::min(std::max(v, 0.0f), 1.0f);
            // nearbyint follows the current rounding mode, which by default sends halves to the
            // even neighbour. The comparisons below are exact, so a converter that rounded halves
            // upward could differ by one.
            return static_cast<int>(std::nearbyint(v * 255.0f));
        };
        for (std::uint32_t y = 0; y < H; ++y)
        {
            for (std::uint32_t x = 0; x < width; ++x)
            {
                // Source bytes are in BGRA order while the coefficients expect red first, hence
                // the indices 2, 1, 0. The chroma loop makes the same swap with 2 - c.
                const float rgb[3] = {channel(x, y, 2), channel(x, y, 1), channel(x, y, 0)};
                ASSERT_EQ(std::to_integer<int>(out[y * width + x]), byte(rgb, k.yCoefficients)) << x << "," << y;
            }
        }
        const std::uint32_t chromaWidth = (width + 1) / 2;
        for (std::uint32_t cy = 0; cy < (H + 1) / 2; ++cy)
        {
            for (std::uint32_t cx = 0; cx < chromaWidth; ++cx)
            {
                float average[3];
                for (int c = 0; c < 3; ++c)
                {
                    const int at = 2 - c;
                    average[c] = (channel(2 * cx, 2 * cy, at) + channel(2 * cx + 1, 2 * cy, at) +
                                  channel(2 * cx, 2 * cy + 1, at) + channel(2 * cx + 1, 2 * cy + 1, at)) *
                                 0.25f;
                }
                const std::size_t base = width * H;
                // In NV12 a chroma row is `width` bytes and U sits at even offsets with V next to
                // it; in I420 the V plane starts after all U rows. For cx = 2, cy = 1, NV12 gives
                // 252 + 36 + 4 = 292 and 293, and I420 gives 259 + 19 + 2 = 280 and 259 + 76 + 19
                // + 2 = 356.
                const std::size_t cb = nv12 ? base + cy * width + 2 * cx : base + cy * chromaWidth + cx;
                const std::size_t cr = nv12 ? cb + 1 : base + chromaWidth * ((H + 1) / 2) + cy * chromaWidth + cx;
                ASSERT_EQ(std::to_integer<int>(out[cb]), byte(average, k.uCoefficients)) << cx << "," << cy;
                ASSERT_EQ(std::to_integer<int>(out[cr]), byte(average, k.vCoefficients)) << cx << "," << cy;
            }
        }
    }
}

TEST(GpuFrameReadback, ALateCounterTimesOutAndTheNextCallReadsTheNextFrame)
{
    OutputGpuFrameReader reader({});
    std::shared_ptr<Gpu::Surface> late;
    OutputVideoFrameCapture first = SurfaceFrame(8, 2, Pattern, 5, false, Gpu::kPixelFormatBGRA8Unorm, &late);
    std::vector<std::byte> scratch;
    // The counter arrives only after the reader gave up waiting: about 100 ms
    // after the readback began, however loaded the machine is.
    const auto begun = std::chrono::steady_clock::now();
    const OutputResult waiting = reader.ReadGpuTextureIntoCpuPixels(first, scratch);
    // The lower bound sits a little under the roughly 100 ms wait to leave room for timer
    // granularity. There is no upper bound, since a busy machine may take longer.
    EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(90));
    EXPECT_EQ(waiting.code, OutputErrorCode::TimedOut);
    EXPECT_EQ(waiting.message, L"Selected output is waiting for video.");
    // A timeout must leave the frame as it was, still on the GPU and still owning its surface, so
    // that the caller can offer it again.
    EXPECT_EQ(first.storage, OutputCaptureGpuTexture);
    EXPECT_TRUE(first.gpuLifetime);
    // This has to happen before the next read. The reader still holds the readback that waits for
    // 5, and until that value arrives it would time out on later frames too.
    late->Publish(5);

    OutputVideoFrameCapture next = SurfaceFrame(
        8, 2,
        [](std::uint32_t, std::uint32_t) {
            return Rgb{1, 2, 3};
        },
        9, true);
    ASSERT_TRUE(reader.ReadGpuTextureIntoCpuPixels(next, scratch).Succeeded());
    // Byte 0 is blue and byte 2 is red, so 3 and 1 show that the new frame's pixels were returned
    // and not those of the abandoned Pattern frame.
    EXPECT_EQ(next.pixels[0], std::byte{3});
    EXPECT_EQ(next.pixels[2], std::byte{1});
}

TEST(GpuFrameReadback, IncompatibleFramesAndSinkRules)
{
    OutputGpuFrameReader reader({});
    std::vector<std::byte> scratch;
    // An sRGB surface is refused for planar conversion but can still be copied as packed pixels.
    // The second call uses the same frame, so the refusal must not have altered it.
    OutputVideoFrameCapture srgb = SurfaceFrame(4, 2, Pattern, 1, true, Gpu::kPixelFormatBGRA8Srgb);
    EXPECT_EQ(reader.ReadGpuTextureIntoCpuYuv420(srgb, scratch, ORVEX_RUNTIME_PIXEL_FORMAT_I420, 0).code,
              OutputErrorCode::Unsupported);
    EXPECT_TRUE(reader.ReadGpuTextureIntoCpuPixels(srgb, scratch).Succeeded());

    // NV12 output needs an even width, and 5 is refused. I420 accepts odd widths, as the 5 x 3
    // test shows.
    OutputVideoFrameCapture oddNv12 = SurfaceFrame(5, 2, Pattern, 1, true);
    EXPECT_EQ(reader.ReadGpuTextureIntoCpuYuv420(oddNv12, scratch, ORVEX_RUNTIME_PIXEL_FORMAT_NV12, 0).message,
              L"Selected output requires a compatible video frame.");
    OutputVideoFrameCapture ten = SurfaceFrame(4, 2, Pattern, 1, true);
    ten.format.pixelFormat = 10;
    EXPECT_EQ(reader.ReadGpuTextureIntoCpuYuv420(ten, scratch, ORVEX_RUNTIME_PIXEL_FORMAT_I420, 0).code,
              OutputErrorCode::Unsupported);
    OutputVideoFrameCapture unsynchronised = SurfaceFrame(4, 2, Pattern, 1, true);
    // The surface itself has been published, but a wait value of 0 means the frame names no point
    // to wait for. The reader rejects it at once and does not run into a timeout.
    unsynchronised.gpuSync.waitValue = 0;
    EXPECT_EQ(reader.ReadGpuTextureIntoCpuPixels(unsynchronised, scratch).code, OutputErrorCode::Unsupported);

    OutputVideoCaptureCounters counters;
    OutputVideoFrameCapture gpu = SurfaceFrame(4, 2, Pattern, 1, true);
    EXPECT_EQ(
        EnsureCpuPixelsForOutputSink(gpu, scratch, reader, counters, OutputCpuVideoBoundaryKind::AnyFrame, L"reason", 0)
            .code,
        OutputErrorCode::Unsupported);
    EXPECT_EQ(
        EnsureCpuPixelsForOutputSink(gpu, scratch, reader, counters, OutputCpuVideoBoundaryKind::CpuOnly, L"", 0).code,
        OutputErrorCode::Unsupported);
    // Neither refused call counts as a shared-texture capture, so a rejected request does not
    // distort the statistics. The same frame is still on the GPU for the successful call that
    // follows.
    EXPECT_EQ(counters.sharedTextureCaptures.load(), 0u);
    ASSERT_TRUE(EnsureCpuPixelsForOutputSink(gpu, scratch, reader, counters, OutputCpuVideoBoundaryKind::CpuOnly,
                                             L"The device takes CPU frames.", ORVEX_RUNTIME_PIXEL_FORMAT_I420)
                    .Succeeded());
    EXPECT_EQ(counters.sharedTextureCaptures.load(), 1u);
    EXPECT_EQ(counters.workerGpuReadbacks.load(), 1u);
    // The counter measures the bytes produced, not the bytes of the source: a 4 x 2 I420 image is
    // 8 + 2 + 2 = 12, while its BGRA source holds 32.
    EXPECT_EQ(counters.workerGpuReadbackBytes.load(), 12u);
    // The previous call turned `gpu` into an I420 frame in CPU memory, so a request for I420 is
    // already met. Asking for NV12 next is refused, because the sink step does not convert one
    // planar layout into another.
    EXPECT_TRUE(EnsureCpuPixelsForOutputSink(gpu, scratch, reader, counters, OutputCpuVideoBoundaryKind::AnyFrame, L"",
                                             ORVEX_RUNTIME_PIXEL_FORMAT_I420)
                    .Succeeded());
    EXPECT_EQ(EnsureCpuPixelsForOutputSink(gpu, scratch, reader, counters, OutputCpuVideoBoundaryKind::AnyFrame, L"",
                                           ORVEX_RUNTIME_PIXEL_FORMAT_NV12)
                  .code,
              OutputErrorCode::Unsupported);

    std::shared_ptr<Gpu::Surface> never;
    OutputVideoFrameCapture stalled = SurfaceFrame(4, 2, Pattern, 3, false, Gpu::kPixelFormatBGRA8Unorm, &never);
    EXPECT_EQ(EnsureCpuPixelsForOutputSink(stalled, scratch, reader, counters, OutputCpuVideoBoundaryKind::CpuOnly,
                                           L"reason", 0)
                  .code,
              OutputErrorCode::TimedOut);
    EXPECT_EQ(counters.workerGpuReadbackTimeouts.load(), 1u);
    // The stalled readback stays pending: a later frame waits for it first.
    OutputVideoFrameCapture later = SurfaceFrame(4, 2, Pattern, 1, true);
    // The later frame's own value has been published, yet the call times out because the stalled
    // readback is first in line. Once 3 is published, a single call finishes the old readback and
    // then reads this frame.
    EXPECT_EQ(reader.ReadGpuTextureIntoCpuPixels(later, scratch).code, OutputErrorCode::TimedOut);
    never->Publish(3);
    EXPECT_TRUE(reader.ReadGpuTextureIntoCpuPixels(later, scratch).Succeeded());
}

} // namespace

namespace
{

// The body is empty because the tests rely on what they inherit; the derived class mainly gives
// them a suite name of their own.
class TextureFrameReadback : public Orvex::Tests::Output::TextureFrames
{
};

// A readback that the CPU driver, compiling its shader variant on a loaded machine,
// finishes only after the reader's 100 ms wait is tried again: the reader keeps it
// pending and the next call completes it.
template <typename Read> OutputResult Patiently(Read read)
{
    // The limit turns a readback that never completes into a failed assertion and not a hung test
    // run. The last timed-out result is what the caller then sees.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    OutputResult result = read();
    // Only a timeout is retried; success and other errors return at once, which the failed-submit
    // test depends on. No sleep is needed because the reader blocks during its own wait.
    while (result.code == OutputErrorCode::TimedOut && std::chrono::steady_clock::now() < deadline)
    {
        result = read();
    }
    return result;
}

Rgb Noise(std::uint32_t x, std::uint32_t y)
{
    // The value depends on x and y alone, so building the same picture twice, once as a surface
    // and once as a texture, gives identical colours. The arithmetic is unsigned and wraps.
    std::uint32_t seed = (x * 7919u + y * 104729u) ^ 0x5bd1e995u;
    seed = seed * 1103515245u + 12345u;
    const std::uint32_t bits = seed >> 8;
    return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
            static_cast<std::uint8_t>(bits >> 16)};
}

// The same odd-sized picture as a surface (converted on the CPU) and as a texture
// object (converted by the compute shader) gives the same planes: every sample within
// one step, where only the rounding of a value that lies on a half may differ.
TEST_F(TextureFrameReadback, TextureObjectsConvertToTheSurfacePathsPlanes)
{
    struct Case
    {
        std::uint32_t width, height;
        OrvexRuntimePixelFormat format;
        std::uint32_t space, range;
        std::uint32_t gpuFormat;
    };
    // The cases cover default and explicit colour settings, a texture in RGBA order compared with
    // a BGRA surface of the same picture, and NV12 with the even width it requires.
    const Case cases[] = {
        {37, 7, ORVEX_RUNTIME_PIXEL_FORMAT_I420, 0, 0, Gpu::kPixelFormatBGRA8Unorm},
        {37, 7, ORVEX_RUNTIME_PIXEL_FORMAT_I420, 2, 2, Gpu::kPixelFormatRGBA8Unorm},
        {36, 6, ORVEX_RUNTIME_PIXEL_FORMAT_NV12, 4, 1, Gpu::kPixelFormatBGRA8Unorm},
    };
    const auto lease = Lease();
    for (const Case& c : cases)
    {
        // A new reader for each case means that no readback left pending by one case can delay the
        // next. The provider keeps its own copy of the lease.
        OutputGpuFrameReader reader([lease] { return lease; });
        OutputVideoFrameCapture surface = SurfaceFrame(c.width, c.height, Noise, 1, true);
        surface.format.colorSpace = c.space;
        surface.format.colorRange = c.range;
        OutputVideoFrameCapture texture = TextureFrame(c.width, c.height, Noise, 1, true, nullptr, c.gpuFormat);
        texture.format.colorSpace = c.space;
        texture.format.colorRange = c.range;
        std::vector<std::byte> scratch;
        ASSERT_TRUE(reader.ReadGpuTextureIntoCpuYuv420(surface, scratch, c.format, 0).Succeeded());
        // The surface's planes are compared after this call has reused `scratch`, so the
        // comparison relies on a finished frame keeping its own bytes.
        const OutputResult read =
            Patiently([&] { return reader.ReadGpuTextureIntoCpuYuv420(texture, scratch, c.format, 0); });
        ASSERT_TRUE(read.Succeeded()) << std::string(read.message.begin(), read.message.end());
        EXPECT_EQ(texture.storage, OutputCaptureCpuPixels);
        EXPECT_FALSE(texture.gpuLifetime);
        EXPECT_EQ(texture.format.pixelFormat, c.format);
        // The two frames are compared with each other and not with the case, because a requested 0
        // can be replaced by the value the reader settles on.
        EXPECT_EQ(texture.format.colorSpace, surface.format.colorSpace);
        EXPECT_EQ(texture.format.colorRange, surface.format.colorRange);
        EXPECT_EQ(texture.rowBytes, c.width);
        ASSERT_EQ(texture.pixels.size(), surface.pixels.size());
        std::size_t exact = 0;
        for (std::size_t i = 0; i < surface.pixels.size(); ++i)
        {
            const int cpu = std::to_integer<int>(surface.pixels[i]);
            const int gpu = std::to_integer<int>(texture.pixels[i]);
            ASSERT_LE(std::abs(cpu - gpu), 1) << c.width << "x" << c.height << " byte " << i;
            exact += cpu == gpu ? 1 : 0;
        }
        // At least 99 percent of the bytes must match exactly. The 37 x 7 I420 image has 411
        // bytes, so at least 407 must agree and no more than 4 may be off by one. This catches a
        // small systematic offset that the one-step limit alone would let through.
        EXPECT_GE(exact * 100, surface.pixels.size() * 99) << "only values on a half may round apart";
    }
}

TEST_F(TextureFrameReadback, PackedTexturesLoseTheGpuPitch)
{
    const auto lease = Lease();
    OutputGpuFrameReader reader([lease] { return lease; });
    OutputVideoFrameCapture capture = TextureFrame(1366, 3, Pattern, 2, true);
    std::vector<std::byte> scratch;
    ASSERT_TRUE(Patiently([&] { return reader.ReadGpuTextureIntoCpuPixels(capture, scratch); }).Succeeded());
    EXPECT_EQ(capture.storage, OutputCaptureCpuPixels);
    EXPECT_EQ(capture.rowBytes, 5464u);
    ASSERT_EQ(capture.pixels.size(), 5464u * 3);
    EXPECT_EQ(capture.gpuPixelFormat, static_cast<std::uint32_t>(Gpu::kPixelFormatBGRA8Unorm));
    EXPECT_EQ(capture.gpuTexture.handle, 0u);
    // The last pixel of row 2 starts at 2 * 5464 + 5460 = 16388. Had the GPU's row pitch been left
    // in, this offset would land on other data. Expected red, green and blue are 83, 26 and 87.
    const std::size_t at = 2 * 5464 + 1365 * 4;
    EXPECT_EQ(capture.pixels[at + 2], std::byte{static_cast<std::uint8_t>(1365 * 7)});
    EXPECT_EQ(capture.pixels[at + 1], std::byte{2 * 13});
    EXPECT_EQ(capture.pixels[at], std::byte{static_cast<std::uint8_t>(1365 + 2)});
}

TEST_F(TextureFrameReadback, ALateEventTimesOutAndTheNextCallReadsTheNextFrame)
{
    const auto lease = Lease();
    OutputGpuFrameReader reader([lease] { return lease; });
    std::shared_ptr<Gpu::SharedEvent> late;
    OutputVideoFrameCapture first = TextureFrame(8, 2, Pattern, 5, false, &late);
    std::vector<std::byte> scratch;
    const auto begun = std::chrono::steady_clock::now();
    // The read is called directly because the timeout is the result being tested; Patiently would
    // keep retrying it until its deadline. This is a planar read and the next one is packed, so a
    // pending readback of one kind also holds back the other.
    const OutputResult waiting = reader.ReadGpuTextureIntoCpuYuv420(first, scratch, ORVEX_RUNTIME_PIXEL_FORMAT_I420, 0);
    EXPECT_GE(std::chrono::steady_clock::now() - begun, std::chrono::milliseconds(90));
    EXPECT_EQ(waiting.code, OutputErrorCode::TimedOut);
    EXPECT_EQ(waiting.message, L"Selected output is waiting for video.");
    EXPECT_EQ(first.storage, OutputCaptureGpuTexture);
    EXPECT_TRUE(first.gpuLifetime);

    OutputVideoFrameCapture next = TextureFrame(
        8, 2,
        [](std::uint32_t, std::uint32_t) {
            return Rgb{1, 2, 3};
        },
        9, true);
    // Still waiting for the first frame's event, the reader refuses the next one.
    EXPECT_EQ(reader.ReadGpuTextureIntoCpuPixels(next, scratch).code, OutputErrorCode::TimedOut);
    late->Signal(5);
    // Signalling lets the old GPU work finish, but it and the new readback may still take longer
    // than one wait, so this call is allowed to retry.
    ASSERT_TRUE(Patiently([&] { return reader.ReadGpuTextureIntoCpuPixels(next, scratch); }).Succeeded());
    EXPECT_EQ(next.pixels[0], std::byte{3});
    EXPECT_EQ(next.pixels[2], std::byte{1});
}

TEST_F(TextureFrameReadback, AFailedGpuReadbackFailsAndLeavesTheFrameOnTheGpu)
{
    const auto lease = Lease();
    OutputGpuFrameReader reader([lease] { return lease; });
    std::vector<std::byte> scratch;
    for (const bool planar : {false, true})
    {
        OutputVideoFrameCapture capture = TextureFrame(6, 4, Pattern, 1, true);
        // The failure is armed after the frame has been built and directly before the read, so
        // that it is the reader's own submit that meets it. It applies to one submit, which is why
        // the read at the end of the loop can succeed.
        device->FailNextSubmitAsLostForTesting();
        const OutputResult failed = Patiently(
            [&]
            {
                return planar ? reader.ReadGpuTextureIntoCpuYuv420(capture, scratch, ORVEX_RUNTIME_PIXEL_FORMAT_NV12, 0)
                              : reader.ReadGpuTextureIntoCpuPixels(capture, scratch);
            });
        EXPECT_EQ(failed.code, OutputErrorCode::Failed) << planar;
        EXPECT_EQ(failed.message, L"Selected output could not prepare the video frame.");
        EXPECT_EQ(capture.storage, OutputCaptureGpuTexture);
        EXPECT_TRUE(capture.gpuLifetime);
        // The reader keeps its device objects: the same frame reads on the next call.
        EXPECT_TRUE(Patiently([&] { return reader.ReadGpuTextureIntoCpuPixels(capture, scratch); }).Succeeded());
    }
}

TEST_F(TextureFrameReadback, TextureFramesTheReaderCannotRead)
{
    std::vector<std::byte> scratch;
    const auto lease = Lease();
    // The frame is taken by value, so the storage check looks at the very copy the reader handled.
    // Returning a bool lets each caller attach its own explanation to a failure.
    const auto refused = [&](OutputGpuFrameReader& reader, OutputVideoFrameCapture capture)
    {
        const OutputResult result =
            reader.ReadGpuTextureIntoCpuYuv420(capture, scratch, ORVEX_RUNTIME_PIXEL_FORMAT_I420, 0);
        EXPECT_EQ(capture.storage, OutputCaptureGpuTexture);
        return result.code == OutputErrorCode::Unsupported &&
               result.message == L"Selected output requires a compatible video frame.";
    };
    OutputGpuFrameReader withoutLease({});
    EXPECT_TRUE(refused(withoutLease, TextureFrame(4, 2, Pattern, 1, true))) << "no lease to read it with";

    OutputGpuFrameReader reader([lease] { return lease; });
    OutputVideoFrameCapture foreign = TextureFrame(4, 2, Pattern, 1, true);
    // Flipping the lowest bit gives a different id whatever the original was, while the rest of
    // the frame stays valid. The cases below likewise change one field each, so the refusal can be
    // traced to that field.
    foreign.gpuTexture.deviceIdentity.registryId ^= 1;
    EXPECT_TRUE(refused(reader, std::move(foreign))) << "a texture of another device";
    OutputVideoFrameCapture resized = TextureFrame(4, 2, Pattern, 1, true);
    resized.format.width = 6;
    EXPECT_TRUE(refused(reader, std::move(resized))) << "a texture of another size";
    OutputVideoFrameCapture eventless = TextureFrame(4, 2, Pattern, 1, true);
    eventless.gpuSync.waitEvent = 0;
    EXPECT_TRUE(refused(reader, std::move(eventless))) << "no event to wait for";
    OutputVideoFrameCapture gone = TextureFrame(4, 2, Pattern, 1, true);
    gone.gpuTexture.planes[0].handle = 0;
    EXPECT_TRUE(refused(reader, std::move(gone))) << "no texture object";

    auto otherDevice = Gpu::Device::Create(0);
    ASSERT_TRUE(otherDevice);
    // The lease is a copy of the fixture's with only the device handle replaced. `otherDevice` is
    // declared before the reader and so outlives it, which keeps that handle valid during the
    // read.
    Orvex::Native::Core::GpuContextLease other = Lease();
    other.context.device = otherDevice->Handles().device;
    OutputGpuFrameReader elsewhere([other] { return other; });
    EXPECT_TRUE(refused(elsewhere, TextureFrame(4, 2, Pattern, 1, true))) << "a lease on another device";
    // The reader that refused them still reads a compatible frame.
    OutputVideoFrameCapture fine = TextureFrame(4, 2, Pattern, 1, true);
    EXPECT_TRUE(
        Patiently([&] { return reader.ReadGpuTextureIntoCpuYuv420(fine, scratch, ORVEX_RUNTIME_PIXEL_FORMAT_I420, 0); })
            .Succeeded());
}

} // namespace
