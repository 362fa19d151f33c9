/*
 * Draws the video conversion pixel shader over small textures and compares the result with a CPU
 * model of the same arithmetic. A test fills a descriptor, turns it into constants with
 * BuildSourceVideoConvertConstants and hands them with its planes to Convert, which uploads and
 * draws. The noise tests give the same constants to shader and model, so they check how the shader
 * applies them. The white, black and packed 16-bit tests compare with fixed colours, so they also
 * pin the constants themselves.
 */
#include "runtime/graphics/composition/SourceSettings.h"
#include "tests/graphics/support/ShaderDrawing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
namespace Gpu = Orvex::Platform::Gpu;
using namespace Orvex::Tests::Graphics;

// The sizes have to stay even for the 2x2 subsampled and paired formats, and the width divisible
// by 3 so that two thirds of it is a whole 8 columns. Unequal sides make a rotated picture differ
// in shape from an upright one.
constexpr std::uint32_t kWidth = 12;
constexpr std::uint32_t kHeight = 8;

// One plane: its texels, packed, with the number of bytes per texel.
struct Plane
{
    // Tests fill this struct by position, so the order of the fields is part of its use.
    std::uint32_t format = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Bytes per texel, which equals the channel count only for 8-bit formats: an R16 plane has 2
    // here and an RG16 plane 4.
    std::uint32_t channels = 0;
    std::vector<std::uint8_t> bytes;

    // Reads one byte as a 0..1 value, so it suits 8-bit channels only. Coordinates outside the
    // plane take the nearest edge texel, but the channel is not clamped, and the plane must be at
    // least 1x1. In a 12-wide plane with 2 channels, (3, 1) channel 1 is byte (1 * 12 + 3) * 2 + 1
    // = 31.
    float At(int x, int y, std::uint32_t channel) const
    {
        x = std::clamp(x, 0, static_cast<int>(width) - 1);
        y = std::clamp(y, 0, static_cast<int>(height) - 1);
        return bytes[(static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)) * channels + channel] / 255.0F;
    }
    // Bilinear with clamp-to-edge, as the compositor sampler reads normalized coordinates.
    float Sample(float u, float v, std::uint32_t channel) const
    {
        // Texel centres lie at half positions, hence the shift by 0.5. Output column 0 of 12 over
        // a 6-wide chroma plane gives 0.5 / 12 * 6 - 0.5 = -0.25, and column 1 gives 0.25.
        const float x = u * static_cast<float>(width) - 0.5F;
        const float y = v * static_cast<float>(height) - 0.5F;
        // Floor is needed because a plain cast rounds toward zero: -0.25 must give x0 = -1 with fx
        // = 0.75, not x0 = 0 with a negative weight. At then clamps column -1 to 0.
        const int x0 = static_cast<int>(std::floor(x));
        const int y0 = static_cast<int>(std::floor(y));
        const float fx = x - static_cast<float>(x0);
        const float fy = y - static_cast<float>(y0);
        const float top = At(x0, y0, channel) * (1 - fx) + At(x0 + 1, y0, channel) * fx;
        const float bottom = At(x0, y0 + 1, channel) * (1 - fx) + At(x0 + 1, y0 + 1, channel) * fx;
        return top * (1 - fy) + bottom * fy;
    }
};

// The caller picks the seed, so planes of one picture can be given different content. The product
// is widened to size_t before multiplying.
Plane MakePlane(std::uint32_t format, std::uint32_t width, std::uint32_t height, std::uint32_t channels,
                std::uint32_t seed)
{
    return Plane{format, width, height, channels,
                 NoiseBytes(static_cast<std::size_t>(width) * height * channels, seed)};
}

// Fields not set here stay zero. The subsampling is stored on plane 1 only, and the defaults of 1
// describe a single-plane format.
OrvexRuntimeVideoFormatDescriptor Descriptor(std::uint32_t pixelFormat, std::uint32_t colorSpace,
                                              std::uint32_t colorRange, std::uint32_t width, std::uint32_t height,
                                              std::uint32_t subsampleX = 1, std::uint32_t subsampleY = 1)
{
    OrvexRuntimeVideoFormatDescriptor descriptor{};
    descriptor.size = sizeof(descriptor);
    descriptor.pixelFormat = pixelFormat;
    descriptor.colorSpace = colorSpace;
    descriptor.colorRange = colorRange;
    descriptor.width = width;
    descriptor.height = height;
    // The plane count is derived from subsampling alone, so it is 1 for 4:4:4 and 2 for subsampled
    // three-plane formats. Callers with such layouts must set planeCount afterwards.
    descriptor.planeCount = subsampleX > 1 || subsampleY > 1 ? 2 : 1;
    descriptor.planes[1].horizontalSubsampling = subsampleX;
    descriptor.planes[1].verticalSubsampling = subsampleY;
    return descriptor;
}

// CPU model of the YCbCr path: offsets are removed before scaling, then Cr feeds red, Cb feeds
// blue and both feed green. Results are left unclamped here and may fall outside 0..1.
std::array<float, 3> FromYCbCr(const SourceVideoConvertConstants& c, float y, float cb, float cr)
{
    const float luma = (y - c.LumaOffset) * c.LumaScale;
    const float blue = (cb - c.ChromaOffset) * c.ChromaScale;
    const float red = (cr - c.ChromaOffset) * c.ChromaScale;
    return {luma + c.CrToR * red, luma + c.CbToG * blue + c.CrToG * red, luma + c.CbToB * blue};
}

// RGB sources need no matrix, just the shift and stretch of their range. The array is taken by
// value, so the caller's copy stays as it was.
std::array<float, 3> RgbLevels(const SourceVideoConvertConstants& c, std::array<float, 3> rgb)
{
    for (float& v : rgb)
    {
        v = (v - c.RgbOffset) * c.RgbScale;
    }
    return rgb;
}

Rgba8 ToBytes(const std::array<float, 3>& rgb, float alpha = 1.0F)
{
    return {UnitByte(rgb[0]), UnitByte(rgb[1]), UnitByte(rgb[2]), UnitByte(alpha)};
}

// Source coordinates for the output corners in the order top left, top right, bottom left, bottom
// right. The top left corner shows the source's bottom left (0, 1), which makes the turn
// clockwise.
constexpr QuadCorners kQuarterTurn{{{0, 1}, {0, 0}, {1, 1}, {1, 0}}};

class SourceVideoConvertShader : public ShaderDrawingTest
{
protected:
    // The order of the planes becomes the order of the textures, so luma comes first, then chroma.
    // The width and height are those of the output, which may differ from the source. Pixels come
    // back row by row, so with a width of 4 the second row starts at index 4.
    std::vector<Rgba8> Convert(const SourceVideoConvertConstants& constants, const std::vector<Plane>& planes,
                               std::uint32_t width, std::uint32_t height, const QuadCorners& corners = kUprightCorners)
    {
        // The draw keeps a pointer to the caller's constants, which therefore have to outlive the
        // DrawShader call below.
        ShaderDraw draw{kSourceVideoConvertPixelShader, &constants, sizeof(constants), 1, {}, width, height, corners};
        for (const Plane& plane : planes)
        {
            draw.textures.push_back(Upload(plane.format, plane.width, plane.height, plane.bytes));
        }
        return DrawShader(draw);
    }
};

// Normalized position of the middle of pixel i out of n, for example 0.5 / 12 for the first of 12.
// This is where the rasterizer evaluates the texture coordinate of a pixel.
float Center(std::uint32_t i, std::uint32_t n)
{
    return (static_cast<float>(i) + 0.5F) / static_cast<float>(n);
}

TEST_F(SourceVideoConvertShader, ConvertsPlanarLumaAndChromaWithTheMatrixAndLevelsOfTheDescriptor)
{
    struct Case
    {
        const char* name;
        std::uint32_t pixelFormat;
        std::uint32_t colorSpace;
        std::uint32_t colorRange;
        std::uint32_t subsampleX;
        std::uint32_t subsampleY;
    };
    // Read against the names, colour space 1 is BT.709, 2 is BT.601 and 4 is BT.2020, while range
    // 1 is limited and 2 is full. The last two numbers divide the chroma width and height.
    const Case cases[] = {
        {"NV12 BT.709 limited", ORVEX_RUNTIME_PIXEL_FORMAT_NV12, 1, 1, 2, 2},
        {"NV12 BT.2020 full", ORVEX_RUNTIME_PIXEL_FORMAT_NV12, 4, 2, 2, 2},
        {"I420 BT.601 full", ORVEX_RUNTIME_PIXEL_FORMAT_I420, 2, 2, 2, 2},
        {"4:2:2 planes BT.709 limited", ORVEX_RUNTIME_PIXEL_FORMAT_YUV422_PLANAR, 1, 1, 2, 1},
        {"4:4:4 planes BT.601 limited", ORVEX_RUNTIME_PIXEL_FORMAT_YUV444_PLANAR, 2, 1, 1, 1},
    };
    for (const Case& c : cases)
    {
        auto descriptor = Descriptor(c.pixelFormat, c.colorSpace, c.colorRange, kWidth, kHeight, c.subsampleX,
                                     c.subsampleY);
        // Replaces the count guessed by Descriptor, which would be 1 for 4:4:4 and 2 for I420. It
        // has to happen before the constants are built from the descriptor.
        descriptor.planeCount = c.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_NV12 ? 2 : 3;
        const auto constants = BuildSourceVideoConvertConstants(descriptor);
        const std::uint32_t chromaWidth = kWidth / c.subsampleX;
        const std::uint32_t chromaHeight = kHeight / c.subsampleY;
        // The planes get separate seeds (7, 11, 13) so that a mix-up of luma, Cb and Cr can show
        // in the result.
        std::vector<Plane> planes{MakePlane(Gpu::kPixelFormatR8Unorm, kWidth, kHeight, 1, 7)};
        if (c.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_NV12)
        {
            // NV12 keeps Cb and Cr as two channels of one half-size texture, here 6x4.
            planes.push_back(MakePlane(Gpu::kPixelFormatRG8Unorm, chromaWidth, chromaHeight, 2, 11));
        }
        else
        {
            planes.push_back(MakePlane(Gpu::kPixelFormatR8Unorm, chromaWidth, chromaHeight, 1, 11));
            planes.push_back(MakePlane(Gpu::kPixelFormatR8Unorm, chromaWidth, chromaHeight, 1, 13));
        }
        const auto pixels = Convert(constants, planes, kWidth, kHeight);
        ExpectPixels(
            pixels, kWidth, kHeight, 2,
            [&](std::uint32_t x, std::uint32_t y) {
                const float u = Center(x, kWidth);
                const float v = Center(y, kHeight);
                // Luma has one texel per output pixel and can be read directly. Chroma may be
                // smaller, so it is filtered at the normalized position of the pixel centre.
                const float luma = planes[0].At(static_cast<int>(x), static_cast<int>(y), 0);
                const bool interleaved = planes.size() == 2;
                const float cb = planes[1].Sample(u, v, 0);
                // Cr is channel 1 of the shared chroma plane when there are two planes, otherwise
                // channel 0 of the third plane.
                const float cr = interleaved ? planes[1].Sample(u, v, 1) : planes[2].Sample(u, v, 0);
                return ToBytes(FromYCbCr(constants, luma, cb, cr));
            },
            c.name);
    }
}

TEST_F(SourceVideoConvertShader, ConvertsLimitedRangeWhiteAndBlackToFullRange)
{
    // Y 235 with neutral chroma is white, Y 16 black; values beyond the range clamp.
    auto descriptor = Descriptor(ORVEX_RUNTIME_PIXEL_FORMAT_NV12, 1, 1, 4, 2, 2, 2);
    const auto constants = BuildSourceVideoConvertConstants(descriptor);
    // The first row holds nominal white and black, the second row 255 and 0, which lie outside the
    // limited range. Values come in pairs, so one constant 2x1 chroma plane covers the 4x2
    // picture.
    Plane luma{Gpu::kPixelFormatR8Unorm, 4, 2, 1, {235, 235, 16, 16, 255, 255, 0, 0}};
    Plane chroma{Gpu::kPixelFormatRG8Unorm, 2, 1, 2, {128, 128, 128, 128}};
    const auto pixels = Convert(constants, {luma, chroma}, 4, 2);
    EXPECT_EQ(pixels[0], (Rgba8{255, 255, 255, 255}));
    EXPECT_EQ(pixels[2], (Rgba8{0, 0, 0, 255}));
    // Index 4 is the first pixel of the second row: Y 255 lies above nominal white and must still
    // come out as 255.
    EXPECT_EQ(pixels[4], (Rgba8{255, 255, 255, 255}));
    EXPECT_EQ(pixels[6], (Rgba8{0, 0, 0, 255}));
}

TEST_F(SourceVideoConvertShader, ConvertsPackedRgbWithItsLevelsAndAlphaMode)
{
    struct Case
    {
        const char* name;
        std::uint32_t pixelFormat;
        std::uint32_t colorRange;
        std::uint32_t textureFormat;
        bool swapRedBlue;
    };
    // BGRX has no texture format of its own here and is uploaded as BGRA, so only the constants
    // can tell the shader to ignore its fourth byte.
    const Case cases[] = {
        {"BGRA full keeps alpha", ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 2, Gpu::kPixelFormatBGRA8Unorm, true},
        {"BGRX limited is opaque", ORVEX_RUNTIME_PIXEL_FORMAT_BGRX8, 1, Gpu::kPixelFormatBGRA8Unorm, true},
        {"RGBA limited keeps alpha", ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8, 1, Gpu::kPixelFormatRGBA8Unorm, false},
    };
    for (const Case& c : cases)
    {
        const auto constants =
            BuildSourceVideoConvertConstants(Descriptor(c.pixelFormat, 1, c.colorRange, kWidth, kHeight));
        const Plane plane = MakePlane(c.textureFormat, kWidth, kHeight, 4, 5);
        const auto pixels = Convert(constants, {plane}, kWidth, kHeight);
        ExpectPixels(
            pixels, kWidth, kHeight, 1,
            [&](std::uint32_t x, std::uint32_t y) {
                const int ix = static_cast<int>(x);
                const int iy = static_cast<int>(y);
                std::array<float, 3> rgb{plane.At(ix, iy, 0), plane.At(ix, iy, 1), plane.At(ix, iy, 2)};
                // At returns bytes in memory order, which is blue first for BGRA, whereas a shader
                // reading a BGRA texture gets red in its first channel. The model swaps to match.
                if (c.swapRedBlue)
                {
                    std::swap(rgb[0], rgb[2]);
                }
                // A negative AlphaMode in the built constants stands for an opaque picture,
                // otherwise the fourth byte passes through. The levels apply to the colour
                // channels, not to alpha.
                const float alpha = constants.AlphaMode < 0 ? 1.0F : plane.At(ix, iy, 3);
                return ToBytes(RgbLevels(constants, rgb), alpha);
            },
            c.name);
    }
}

TEST_F(SourceVideoConvertShader, UnpacksPairedAndByteOrderedPixels)
{
    struct Case
    {
        const char* name;
        std::uint32_t pixelFormat;
        std::uint32_t colorRange;
    };
    const Case cases[] = {
        {"YUYV limited", ORVEX_RUNTIME_PIXEL_FORMAT_YUYV, 1},
        {"UYVY full", ORVEX_RUNTIME_PIXEL_FORMAT_UYVY, 2},
        {"BGR24 limited", ORVEX_RUNTIME_PIXEL_FORMAT_BGR24, 1},
        {"RGB24 full", ORVEX_RUNTIME_PIXEL_FORMAT_RGB24, 2},
    };
    for (const Case& c : cases)
    {
        const auto constants =
            BuildSourceVideoConvertConstants(Descriptor(c.pixelFormat, 2, c.colorRange, kWidth, kHeight));
        const bool paired = c.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_YUYV ||
                            c.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_UYVY;
        // Paired formats put two pixels in one RGBA texel, so 12 pixels take 6 texels. The 24-bit
        // formats are uploaded as single bytes, three per pixel, giving a texture 36 wide.
        const Plane plane = paired ? MakePlane(Gpu::kPixelFormatRGBA8Unorm, kWidth / 2, kHeight, 4, 3)
                                   : MakePlane(Gpu::kPixelFormatR8Unorm, kWidth * 3, kHeight, 1, 3);
        const auto pixels = Convert(constants, {plane}, kWidth, kHeight);
        ExpectPixels(
            pixels, kWidth, kHeight, 1,
            [&](std::uint32_t x, std::uint32_t y) {
                const int iy = static_cast<int>(y);
                if (paired)
                {
                    const int pair = static_cast<int>(x / 2);
                    const bool odd = x % 2 == 1;
                    const bool yuyv = c.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_YUYV;
                    // The byte order is Y0 Cb Y1 Cr for YUYV and Cb Y0 Cr Y1 for UYVY. Pixel x = 5
                    // is the odd one of pair 2, so its luma is byte 2 or byte 3 of that texel.
                    const float luma = plane.At(pair, iy, yuyv ? (odd ? 2 : 0) : (odd ? 3 : 1));
                    // Both pixels of a pair use the same chroma, with no blending toward the
                    // neighbouring pair.
                    const float cb = plane.At(pair, iy, yuyv ? 1 : 0);
                    const float cr = plane.At(pair, iy, yuyv ? 3 : 2);
                    return ToBytes(FromYCbCr(constants, luma, cb, cr));
                }
                // Pixel x starts at byte 3 * x: the last one, 11, reads bytes 33 to 35 of the 36
                // in a row.
                const int ix = static_cast<int>(x) * 3;
                std::array<float, 3> rgb{plane.At(ix, iy, 0), plane.At(ix + 1, iy, 0), plane.At(ix + 2, iy, 0)};
                if (c.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_BGR24)
                {
                    std::swap(rgb[0], rgb[2]);
                }
                return ToBytes(RgbLevels(constants, rgb));
            },
            c.name);
    }
}

TEST_F(SourceVideoConvertShader, FollowsRotatedCoordinatesAndTheTwoThirdsWidth)
{
    // A quarter turn clockwise: output (x, y) shows source pixel (y, height - 1 - x).
    const auto constants = BuildSourceVideoConvertConstants(
        Descriptor(ORVEX_RUNTIME_PIXEL_FORMAT_RGB24, 1, 2, kWidth, kHeight));
    const Plane plane = MakePlane(Gpu::kPixelFormatR8Unorm, kWidth * 3, kHeight, 1, 17);
    // No levels are applied because the descriptor says full range: the source bytes should come
    // through unchanged.
    auto source = [&](int x, int y) {
        return ToBytes({plane.At(x * 3, y, 0), plane.At(x * 3 + 1, y, 0), plane.At(x * 3 + 2, y, 0)});
    };
    // The output sides are exchanged, 8 wide and 12 high, so that one output pixel still covers
    // exactly one source pixel.
    const auto turned = Convert(constants, {plane}, kHeight, kWidth, kQuarterTurn);
    ExpectPixels(
        turned, kHeight, kWidth, 0,
        [&](std::uint32_t x, std::uint32_t y) {
            // Output (0, 0) shows source (0, 7) and output (7, 11) shows source (11, 0). As x
            // stays below 8, the unsigned subtraction cannot wrap.
            return source(static_cast<int>(y), static_cast<int>(kHeight - 1 - x));
        },
        "quarter turn");

    // Two thirds of 12 columns: 8 output columns show source columns 0..7.
    auto partial = constants;
    // A value of 1 here makes the shader show just the left two thirds of the source. Over 8
    // output columns, column 3 then lands on 3.5 / 8 * 2 / 3 * 12 = 3.5, the centre of source
    // column 3.
    partial.Reserved[0] = 1.0F;
    const auto narrowed = Convert(partial, {plane}, 8, kHeight);
    ExpectPixels(
        narrowed, 8, kHeight, 0,
        [&](std::uint32_t x, std::uint32_t y) { return source(static_cast<int>(x), static_cast<int>(y)); },
        "two thirds");
}

// 16-bit samples as the bytes of a little-endian plane.
std::vector<std::uint8_t> Words(std::initializer_list<std::uint16_t> values)
{
    // The low byte goes first: 940 << 6 is 0xEB00 and is stored as 00 EB.
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t v : values)
    {
        bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    return bytes;
}

TEST_F(SourceVideoConvertShader, ReadsSixteenBitPlanesAndPackedSixteenBitRgb)
{
    // P010 in limited range: 10-bit white (940) and black (64) in the high bits.
    auto p010 = Descriptor(ORVEX_RUNTIME_PIXEL_FORMAT_P010, 1, 1, 4, 2, 2, 2);
    // The fourth number is bytes per texel: 4 * 2 texels of 2 bytes need the 8 words given. The
    // shift by 6 puts a 10-bit sample in the top of its 16-bit word.
    Plane luma{Gpu::kPixelFormatR16Unorm, 4, 2, 2,
               Words({940 << 6, 940 << 6, 64 << 6, 64 << 6, 1023 << 6, 1023 << 6, 0, 0})};
    Plane chroma{Gpu::kPixelFormatRG16Unorm, 2, 1, 4, Words({512 << 6, 512 << 6, 512 << 6, 512 << 6})};
    const auto deep = Convert(BuildSourceVideoConvertConstants(p010), {luma, chroma}, 4, 2);
    EXPECT_EQ(deep[0], (Rgba8{255, 255, 255, 255}));
    EXPECT_EQ(deep[2], (Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(deep[4], (Rgba8{255, 255, 255, 255}));
    EXPECT_EQ(deep[6], (Rgba8{0, 0, 0, 255}));

    struct Case
    {
        const char* name;
        std::uint32_t pixelFormat;
        // The list only refers to an array that lives as long as the cases below, so a Case must
        // not be kept beyond them.
        std::initializer_list<std::uint16_t> words;
        std::array<std::array<float, 3>, 4> expected;
    };
    // The first three words set one colour field fully, which shows where each field sits. The
    // fourth sets the top bit of each field: 0x8410 splits into 16, 32 and 16, and 0x4210 into 16,
    // 16 and 16.
    const Case cases[] = {
        {"5-6-5", ORVEX_RUNTIME_PIXEL_FORMAT_PACKED16_A, {0xF800, 0x07E0, 0x001F, 0x8410},
         {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {16.0F / 31, 32.0F / 63, 16.0F / 31}}}},
        {"x-5-5-5", ORVEX_RUNTIME_PIXEL_FORMAT_PACKED16_B, {0x7C00, 0x03E0, 0x001F, 0x4210},
         {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {16.0F / 31, 16.0F / 31, 16.0F / 31}}}},
    };
    for (const Case& c : cases)
    {
        const auto constants = BuildSourceVideoConvertConstants(Descriptor(c.pixelFormat, 1, 2, 4, 1));
        Plane plane{Gpu::kPixelFormatR16Unorm, 4, 1, 2, Words(c.words)};
        const auto pixels = Convert(constants, {plane}, 4, 1);
        for (std::size_t i = 0; i < 4; ++i)
        {
            const Rgba8 want = ToBytes(c.expected[i]);
            for (int ch = 0; ch < 4; ++ch)
            {
                // One step of tolerance covers rounding: 32 / 63 of 255 is about 129.52, close to
                // the border between 129 and 130.
                EXPECT_NEAR(pixels[i][ch], want[ch], 1) << c.name << " pixel " << i << " channel " << ch;
            }
        }
    }
}

} // namespace
