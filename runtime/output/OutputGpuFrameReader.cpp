/*
 * Turns a captured GPU frame into tightly packed CPU pixels, either in its own packed format or
 * converted to NV12 or I420. EnsureCpuPixelsForOutputSink chooses the reader method; that method
 * validates the capture, takes the lock, waits for the producer, reads or converts, and finally
 * rewrites the capture as a CPU frame. Surfaces are read straight from their mapped memory, while
 * texture objects go through a GPU copy or conversion on a leased device. Both routes share one
 * State, whose pending wait survives a timeout, so the next call must finish the old wait before
 * it starts on its own frame.
 */
#include "runtime/output/OutputGpuFrameReader.h"

#include "platform-linux/gpu/GpuLayer.h"
#include "platform-linux/gpu/GpuSurface.h"
#include "runtime/av/VideoFormat.h"
#include "runtime/av/VisualFrameDiagnostics.h"
#include "runtime/output/OutputGpuTextureReadback.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <emmintrin.h>
#include <mutex>
#include <thread>

namespace Orvex::Native::Output
{
namespace
{

namespace Gpu = Platform::Gpu;
namespace Diagnostics = Runtime::Diagnostics;

// 512 MiB. The checks use a strict comparison, so a frame of exactly this size passes: 16384 x
// 8192 at 4 bytes per pixel is 536,870,912 bytes and is accepted.
constexpr std::uint64_t MaximumFrameBytes = 536'870'912;
// 100 ms for each single wait. CompletePending has two waits in a row, so one call to it can block
// for about twice this, and a reader method calls it more than once.
constexpr std::uint64_t PublicationWaitNanoseconds = 100'000'000;
// An upper bound that includes the calling thread; ConvertRgbToYuv420Planes lowers it for short
// frames.
constexpr unsigned ConversionThreads = 4;

// Unsupported marks a frame this reader can't take at all, as opposed to TimedOut, where a later
// call may succeed.
OutputResult IncompatibleFrame(const OutputVideoFrameCapture& capture)
{
    return MakeOutputResult(OutputErrorCode::Unsupported, L"Selected output requires a compatible video frame.",
                            capture.ownerId);
}

// The TimedOut code is what EnsureCpuPixelsForOutputSink tests to count a readback timeout, so
// changing it here changes that counter too.
OutputResult WaitingForVideo(const std::wstring& owner)
{
    return MakeOutputResult(OutputErrorCode::TimedOut, L"Selected output is waiting for video.", owner);
}

// The native code keeps its bit pattern in the unsigned field: -4 is reported as 4294967292.
OutputResult GpuFailure(const std::wstring& owner, std::int32_t native)
{
    return MakeOutputResult(OutputErrorCode::Failed, L"Selected output could not prepare the video frame.", owner,
                            static_cast<std::uint32_t>(native));
}

// Both size fields must match this struct's size, so a zero-filled identity doesn't match even
// another zero-filled one.
bool SameIdentity(const OrvexGpuDeviceIdentity& a, const OrvexGpuDeviceIdentity& b) noexcept
{
    return a.size == sizeof(OrvexGpuDeviceIdentity) && b.size == sizeof(OrvexGpuDeviceIdentity) &&
           a.backend == b.backend && a.reservedIdentity == b.reservedIdentity && a.registryId == b.registryId &&
           a.reservedIdentity2 == b.reservedIdentity2;
}

// Integer division drops the rest after the value was lifted by multiple - 1: RoundUp(1921, 8) is
// 1928 / 8 * 8 = 1928, and 1920 stays 1920. The multiple must not be zero, and the sum must fit 32
// bits.
std::uint32_t RoundUp(std::uint32_t value, std::uint32_t multiple) noexcept
{
    return (value + multiple - 1) / multiple * multiple;
}

// The texture format each packed pixel format may come in.
bool PackedFormatMatches(OrvexRuntimePixelFormat format, std::uint32_t gpuFormat) noexcept
{
    // A format without a case here is refused, so a new packed format needs an entry both here and
    // in PackedOutputCaptureBytesPerPixel.
    switch (format)
    {
    case 1:
    case 2:
        return gpuFormat == Gpu::kPixelFormatBGRA8Unorm || gpuFormat == Gpu::kPixelFormatBGRA8Srgb;
    case 3:
        return gpuFormat == Gpu::kPixelFormatRGBA8Unorm || gpuFormat == Gpu::kPixelFormatRGBA8Srgb;
    case 10:
        return gpuFormat == Gpu::kPixelFormatRGB10A2Unorm;
    case 11:
        return gpuFormat == Gpu::kPixelFormatRGBA16Unorm;
    case 12:
        return gpuFormat == Gpu::kPixelFormatRGBA16Float;
    case 13:
        return gpuFormat == Gpu::kPixelFormatRGBA32Float;
    default:
        return false;
    }
}

// Stricter than the packed check: sRGB textures are left out, because a shader reading one gets
// linear values, while the conversion coefficients apply to the stored values.
bool PlanarFormatMatches(OrvexRuntimePixelFormat format, std::uint32_t gpuFormat) noexcept
{
    return ((format == 1 || format == 2) && gpuFormat == Gpu::kPixelFormatBGRA8Unorm) ||
           (format == 3 && gpuFormat == Gpu::kPixelFormatRGBA8Unorm);
}

// Checks what the capture says about itself, without touching the GPU or the shared state, so
// callers run it before taking the lock. The real surface or texture is compared with this
// description later, in AwaitSurface and AwaitTexture.
OutputResult ValidateCapture(const OutputVideoFrameCapture& capture, bool planar)
{
    const OrvexGpuTextureResource& texture = capture.gpuTexture;
    const OrvexGpuSynchronizationPoint& sync = capture.gpuSync;
    // A surface's own counter is its wait point; texture objects name their event.
    const bool surface = texture.handleKind == ORVEX_GPU_HANDLE_KIND_SURFACE_ID;
    const bool objects = texture.handleKind == ORVEX_GPU_HANDLE_KIND_TEXTURE_OBJECTS;
    // Both handle kinds need a nonzero wait value, but waitEvent is required for texture objects
    // alone, since a surface is waited on through its own counter.
    if (!HasGpuTextureResource(capture) || texture.backend != ORVEX_GPU_BACKEND_VULKAN || !(surface || objects) ||
        texture.planeCount != 1 || sync.kind != ORVEX_GPU_SYNCHRONIZATION_SHARED_EVENT || sync.waitValue == 0 ||
        (objects && sync.waitEvent == 0))
    {
        return IncompatibleFrame(capture);
    }
    const std::uint32_t width = capture.format.width;
    const std::uint32_t height = capture.format.height;
    const OrvexRuntimePixelFormat format = capture.format.pixelFormat;
    const std::uint32_t bytesPerPixel = PackedOutputCaptureBytesPerPixel(format);
    // Zero bytes per pixel means the format has no packed layout here, which also keeps the size
    // computed below from being zero.
    if (width == 0 || height == 0 || capture.gpuPixelFormat == 0 || bytesPerPixel == 0)
    {
        return IncompatibleFrame(capture);
    }
    std::uint64_t size = 0;
    if (planar)
    {
        if (!PlanarFormatMatches(format, capture.gpuPixelFormat))
        {
            return IncompatibleFrame(capture);
        }
        // Luma bytes plus chroma rows of an even width, which is the same for NV12 and I420. For
        // 1919 x 1079 that is 2,070,601 + 540 x 1920 = 3,107,401. The operands are widened first
        // so the products don't wrap at 32 bits.
        size = std::uint64_t{width} * height + std::uint64_t{(height + 1) / 2} * RoundUp(width, 2);
    }
    else
    {
        if (!PackedFormatMatches(format, capture.gpuPixelFormat))
        {
            return IncompatibleFrame(capture);
        }
        size = std::uint64_t{width} * height * bytesPerPixel;
    }
    if (size > MaximumFrameBytes)
    {
        return MakeOutputResult(OutputErrorCode::Unsupported,
                                L"Selected output received a video frame that is too large.", capture.ownerId);
    }
    return OkOutputResult();
}

// Releases a read-back frame's GPU side and hands it its CPU pixels.
void BecomeCpuFrame(OutputVideoFrameCapture& capture, std::vector<std::byte>& scratch, std::uint32_t rowBytes)
{
    // Runs last in both reader methods, once the pixels are complete, because it drops the
    // capture's hold on the GPU resource. From here on the capture must not be read through its
    // GPU fields.
    capture.storage = OutputCaptureCpuPixels;
    capture.rowBytes = rowBytes;
    capture.pixels = std::move(scratch);
    // Makes the caller's buffer definitely empty after the move. The storage now belongs to the
    // capture, so the next frame allocates a new buffer unless the caller hands this one back.
    scratch = {};
    capture.gpuTexture = {};
    capture.gpuSync = {};
    capture.gpuLifetime.reset();
}

std::uint8_t ToByte(float value) noexcept
{
    // Adding and taking away 2^23 rounds a value in 0..255 to the nearest integer,
    // halves to even, in the current (default) rounding mode without a library call.
    const float clamped = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
    // From 2^23 upwards neighbouring floats are 1 apart, so the addition itself rounds. For 0.5
    // the product is 127.5, the sum lands on the even 8388736, and the result is 128.
    // Floating-point options that cancel the add against the subtract would break this.
    const float shifted = clamped * 255.0f + 8388608.0f;
    return static_cast<std::uint8_t>(shifted - 8388608.0f);
}

// The fourth coefficient is the constant offset. The terms are added from left to right, as in
// Lanes::Bytes; another order could round differently and give the vector and scalar pixels
// different bytes.
float Dot(const float rgb[3], const float coefficients[4]) noexcept
{
    return rgb[0] * coefficients[0] + rgb[1] * coefficients[1] + rgb[2] * coefficients[2] + coefficients[3];
}

// Both paths multiply by this constant instead of dividing by 255, because the two can differ in
// the last bit and the paths must agree.
constexpr float InverseUnorm = 1.0f / 255.0f;

// Four pixels at a time in SSE2 lanes, with the scalar code's operations in its
// order, so both give the same bytes.
struct Lanes
{
    // Each register holds one coefficient repeated four times, with c3 as the offset.
    __m128 c0, c1, c2, c3;

    explicit Lanes(const float c[4])
        : c0(_mm_set1_ps(c[0])), c1(_mm_set1_ps(c[1])), c2(_mm_set1_ps(c[2])), c3(_mm_set1_ps(c[3]))
    {
    }

    // Bytes of clamp(dot((r, g, b, 1), c), 0, 1) x 255, halves to even, in the low
    // four bytes.
    __m128i Bytes(__m128 r, __m128 g, __m128 b) const noexcept
    {
        __m128 v = _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(r, c0), _mm_mul_ps(g, c1)), _mm_mul_ps(b, c2)), c3);
        // Clamping before the scaling keeps the value within 0..255, the range the rounding trick
        // and the narrowing below rely on.
        v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
        const __m128 magic = _mm_set1_ps(8388608.0f);
        v = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(v, _mm_set1_ps(255.0f)), magic), magic);
        // Truncation loses nothing here, since the values are already whole numbers.
        const __m128i words = _mm_cvttps_epi32(v);
        // Narrows 32 to 16 to 8 bits. Both packs saturate, but values in 0..255 pass unchanged.
        // The same register is given twice, so the four results repeat and callers take the low
        // four bytes.
        const __m128i halves = _mm_packs_epi32(words, words);
        return _mm_packus_epi16(halves, halves);
    }
};

// One channel of four packed pixels as unorm floats.
__m128 Channel(__m128i pixels, unsigned shift) noexcept
{
    // The shift picks the channel from the little-endian pixel word. BGRA bytes 10 20 30 FF (hex)
    // load as FF302010, so a shift of 16 gives the red 30, 8 the green 20 and 0 the blue 10.
    const __m128i bytes =
        _mm_and_si128(_mm_srl_epi32(pixels, _mm_cvtsi32_si128(static_cast<int>(shift))), _mm_set1_epi32(0xFF));
    return _mm_mul_ps(_mm_cvtepi32_ps(bytes), _mm_set1_ps(InverseUnorm));
}

// The luma of one row: every pixel's own value.
void ConvertLumaRow(const std::uint8_t* row, unsigned redShift, unsigned blueShift, const float c[4],
                    std::uint32_t width, std::uint8_t* luma) noexcept
{
    const Lanes lanes(c);
    std::uint32_t x = 0;
    // Runs only while four whole pixels remain, so the 16-byte load stays inside the row. A width
    // of 1922 gives 480 vector steps and leaves two pixels to the scalar loop.
    for (; x + 4 <= width; x += 4)
    {
        // The unaligned load is needed because neither the row start nor the stride is required to
        // be a multiple of 16.
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + std::size_t{x} * 4));
        const int bytes =
            _mm_cvtsi128_si32(lanes.Bytes(Channel(pixels, redShift), Channel(pixels, 8), Channel(pixels, blueShift)));
        std::memcpy(luma + x, &bytes, 4);
    }
    // The rest of the row, up to three pixels, using the same shifts and constants so no seam
    // shows where the loops meet.
    for (; x < width; ++x)
    {
        std::uint32_t word;
        std::memcpy(&word, row + std::size_t{x} * 4, 4);
        const float rgb[3] = {static_cast<float>((word >> redShift) & 0xFFu) * InverseUnorm,
                              static_cast<float>((word >> 8) & 0xFFu) * InverseUnorm,
                              static_cast<float>((word >> blueShift) & 0xFFu) * InverseUnorm};
        luma[x] = ToByte(Dot(rgb, c));
    }
}

// Sums of the 2x2 blocks of eight pixels of two rows, one channel: the left and
// right pixel of each block come from the even and odd lanes.
__m128 BlockSums(__m128i top0, __m128i top1, __m128i bottom0, __m128i bottom1, unsigned shift) noexcept
{
    const __m128 a = Channel(top0, shift);
    const __m128 b = Channel(top1, shift);
    const __m128 c = Channel(bottom0, shift);
    const __m128 d = Channel(bottom1, shift);
    // Takes lanes 0 and 2 of both registers, giving pixels 0, 2, 4, 6; the next shuffle gives 1,
    // 3, 5, 7. Lane i of every result then belongs to block i.
    const __m128 topLeft = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 topRight = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 bottomLeft = _mm_shuffle_ps(c, d, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 bottomRight = _mm_shuffle_ps(c, d, _MM_SHUFFLE(3, 1, 3, 1));
    // Adds top left, top right, bottom left, bottom right in the same order as the scalar loop
    // below, then scales by a quarter, so what returns is the block average.
    return _mm_mul_ps(_mm_add_ps(_mm_add_ps(_mm_add_ps(topLeft, topRight), bottomLeft), bottomRight),
                      _mm_set1_ps(0.25f));
}

// One row pair at a time: the luma of both rows, then the chroma of each 2x2 block
// from the average of its pixels; reads past the right or bottom edge repeat the last
// column or row.
void ConvertChromaRows(const std::uint8_t* source, std::size_t sourceRowBytes, bool rgba,
                       const OutputRgbToI420Constants& k, const OutputYuvPlanes& out, std::uint32_t firstChromaRow,
                       std::uint32_t endChromaRow)
{
    const std::uint32_t w = k.outputWidth;
    const std::uint32_t h = k.outputHeight;
    // Byte offsets of red and blue within a pixel; times 8 they become the shifts for the pixel
    // word. Green is at byte 1 in both layouts.
    const int red = rgba ? 0 : 2;
    const int blue = rgba ? 2 : 0;
    // Chroma row cy writes luma rows 2cy and 2cy + 1 and nothing outside its own rows, which lets
    // several threads run separate ranges without locking.
    for (std::uint32_t cy = firstChromaRow; cy < endChromaRow; ++cy)
    {
        const std::uint32_t y0 = 2 * cy;
        // With an odd height the last pair has one row. At height 1079, cy 539 gives y0 1078, so
        // row1 falls back to row0: it counts twice in the average and its luma is written once.
        const bool second = y0 + 1 < h;
        const std::uint8_t* row0 = source + std::size_t{y0} * sourceRowBytes;
        const std::uint8_t* row1 = second ? row0 + sourceRowBytes : row0;
        ConvertLumaRow(row0, red * 8u, blue * 8u, k.yCoefficients, w, out.y + std::size_t{y0} * out.yStride);
        if (second)
        {
            ConvertLumaRow(row1, red * 8u, blue * 8u, k.yCoefficients, w, out.y + std::size_t{y0 + 1} * out.yStride);
        }
        std::uint8_t* cbRow = out.u + std::size_t{cy} * out.uStride;
        std::uint8_t* crRow = out.v + std::size_t{cy} * out.vStride;
        const bool interleaved = k.interleavedUv != 0;
        const Lanes cbLanes(k.uCoefficients);
        const Lanes crLanes(k.vCoefficients);
        const unsigned redShift = static_cast<unsigned>(red) * 8;
        const unsigned blueShift = static_cast<unsigned>(blue) * 8;
        std::uint32_t x = 0;
        // Eight pixels of two rows make four chroma samples, one full result of Lanes::Bytes.
        // Narrower remainders go to the scalar loop.
        for (; x + 8 <= w; x += 8)
        {
            const auto load = [](const std::uint8_t* at)
            { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
            const std::size_t at = std::size_t{x} * 4;
            const __m128i top0 = load(row0 + at);
            const __m128i top1 = load(row0 + at + 16);
            const __m128i bottom0 = load(row1 + at);
            const __m128i bottom1 = load(row1 + at + 16);
            const __m128 r = BlockSums(top0, top1, bottom0, bottom1, redShift);
            const __m128 g = BlockSums(top0, top1, bottom0, bottom1, 8);
            const __m128 b = BlockSums(top0, top1, bottom0, bottom1, blueShift);
            const __m128i cb = cbLanes.Bytes(r, g, b);
            const __m128i cr = crLanes.Bytes(r, g, b);
            if (interleaved)
            {
                // Stores cb0 cr0 to cb3 cr3, eight bytes. Interleaved chroma uses two bytes per
                // two pixels, so its byte offset equals x, while separate planes use x / 2.
                _mm_storel_epi64(reinterpret_cast<__m128i*>(cbRow + x), _mm_unpacklo_epi8(cb, cr));
            }
            else
            {
                const int cbBytes = _mm_cvtsi128_si32(cb);
                const int crBytes = _mm_cvtsi128_si32(cr);
                std::memcpy(cbRow + x / 2, &cbBytes, 4);
                std::memcpy(crRow + x / 2, &crBytes, 4);
            }
        }
        // Up to seven remaining pixels, one block per step. x is even throughout, so x / 2 is the
        // exact chroma column.
        for (; x < w; x += 2)
        {
            const std::size_t left = std::size_t{x} * 4;
            // With an odd width the last block has no right pixel, so the left one is used twice.
            // At width 1919 the last x is 1918, and x + 1 < w fails.
            const std::size_t right = x + 1 < w ? left + 4 : left;
            const float sum[3] = {
                static_cast<float>(row0[left + red]) * InverseUnorm +
                    static_cast<float>(row0[right + red]) * InverseUnorm +
                    static_cast<float>(row1[left + red]) * InverseUnorm +
                    static_cast<float>(row1[right + red]) * InverseUnorm,
                static_cast<float>(row0[left + 1]) * InverseUnorm + static_cast<float>(row0[right + 1]) * InverseUnorm +
                    static_cast<float>(row1[left + 1]) * InverseUnorm +
                    static_cast<float>(row1[right + 1]) * InverseUnorm,
                static_cast<float>(row0[left + blue]) * InverseUnorm +
                    static_cast<float>(row0[right + blue]) * InverseUnorm +
                    static_cast<float>(row1[left + blue]) * InverseUnorm +
                    static_cast<float>(row1[right + blue]) * InverseUnorm,
            };
            const float average[3] = {sum[0] * 0.25f, sum[1] * 0.25f, sum[2] * 0.25f};
            const std::uint8_t cb = ToByte(Dot(average, k.uCoefficients));
            const std::uint8_t cr = ToByte(Dot(average, k.vCoefficients));
            if (interleaved)
            {
                // Writes byte x + 1 as well, so an interleaved chroma row needs the width rounded
                // up to even. ReadGpuTextureIntoCpuYuv420 accepts NV12 with even sizes only.
                cbRow[x] = cb;
                cbRow[x + 1] = cr;
            }
            else
            {
                cbRow[x / 2] = cb;
                crRow[x / 2] = cr;
            }
        }
    }
}

// The planes of a conversion laid out by its constants (strided rows at their plane
// offsets), packed without padding: the luma rows, then for NV12 the interleaved
// chroma rows, for I420 the U plane and the V plane.
void CopyStridedYuv420(const std::uint8_t* from, const OutputRgbToI420Constants& k, std::vector<std::byte>& to)
{
    const std::size_t w = k.outputWidth;
    const std::size_t h = k.outputHeight;
    const std::size_t chromaWidth = (w + 1) / 2;
    const std::size_t chromaRows = (h + 1) / 2;
    // For 1920 x 1080 this is 2,073,600 + 2 x 960 x 540 = 3,110,400 bytes. Odd sizes round the
    // chroma up, so 3 x 3 needs 9 + 2 x 2 x 2 = 17.
    to.resize(w * h + 2 * chromaWidth * chromaRows);
    std::byte* out = to.data();
    // out moves along with the rows and ends at the start of the chroma, which the second loop
    // takes as its base.
    for (std::size_t y = 0; y < h; ++y, out += w)
    {
        std::memcpy(out, from + k.yPlaneOffsetBytes + y * k.yStrideBytes, w);
    }
    for (std::size_t y = 0; y < chromaRows; ++y)
    {
        const std::uint8_t* row = from + k.uPlaneOffsetBytes + y * k.chromaStrideBytes;
        if (k.interleavedUv != 0)
        {
            // One interleaved row is w bytes, which equals 2 x chromaWidth for the even widths
            // NV12 is used with.
            std::memcpy(out + y * w, row, w);
        }
        else
        {
            std::memcpy(out + y * chromaWidth, row, chromaWidth);
            // V starts right after the packed U plane. In the source it has its own offset but
            // shares U's stride.
            std::memcpy(out + chromaWidth * chromaRows + y * chromaWidth,
                        from + k.vPlaneOffsetBytes + y * k.chromaStrideBytes, chromaWidth);
        }
    }
}

} // namespace

// A size that differs from this build's struct is refused before the other fields are trusted to
// mean anything. The lifetime is required because the reader holds on to it while it waits for the
// producer.
bool HasGpuTextureResource(const OutputVideoFrameCapture& capture) noexcept
{
    return capture.storage == OutputCaptureGpuTexture && capture.gpuTexture.size == sizeof(OrvexGpuTextureResource) &&
           capture.gpuTexture.handle != 0 && capture.gpuLifetime != nullptr;
}

// Gives the plane layout and the matrix that turns 0..1 RGB into 0..1 Y, U and V. The same
// constants drive the CPU conversion, the GPU conversion and CopyStridedYuv420, so a layout change
// here has to suit all three.
OutputRgbToI420Constants BuildOutputRgbToI420Constants(std::uint32_t width, std::uint32_t height,
                                                       std::uint32_t colorSpace, std::uint32_t colorRange,
                                                       bool interleavedChroma)
{
    OutputRgbToI420Constants k;
    k.outputWidth = width;
    k.outputHeight = height;
    // Strides are rounded up to 8 and 4 bytes, so rows can carry padding: an I420 width of 1918
    // gives a luma stride of 1920 and a chroma stride of 960 for 959 samples.
    k.yStrideBytes = RoundUp(width, 8);
    k.chromaStrideBytes = interleavedChroma ? k.yStrideBytes : RoundUp((width + 1) / 2, 4);
    k.yPlaneOffsetBytes = 0;
    // Offsets count padded rows. I420 at 1920 x 1080 puts U at 2,073,600 and V at 2,073,600 + 960
    // x 540 = 2,592,000. Interleaved chroma has one plane, so both offsets are equal.
    k.uPlaneOffsetBytes = height * k.yStrideBytes;
    k.vPlaneOffsetBytes =
        interleavedChroma ? k.uPlaneOffsetBytes : k.uPlaneOffsetBytes + k.chromaStrideBytes * ((height + 1) / 2);
    k.interleavedUv = interleavedChroma ? 1 : 0;
    // 0.299 and 0.114 are the BT.601 red and blue luma weights, 0.2627 and 0.0593 those of
    // BT.2020. Any other colour space value gets BT.709.
    const double kr = colorSpace == 2 ? 0.299 : colorSpace == 4 ? 0.2627 : 0.2126;
    const double kb = colorSpace == 2 ? 0.114 : colorSpace == 4 ? 0.0593 : 0.0722;
    // Green takes the rest, so the three weights sum to 1 and white reaches exactly the top of the
    // luma range.
    const double kg = 1.0 - kr - kb;
    const bool full = colorRange == 2;
    // Limited range squeezes luma into 219 of 255 steps above an offset of 16, so white comes out
    // as 16 + 219 = 235. Full range leaves the scale at 1.
    const double lumaScale = full ? 1.0 : colorSpace == 4 ? 876.0 / 1023.0 : 219.0 / 255.0;
    const double chromaScale = full ? 1.0 : colorSpace == 4 ? 896.0 / 1023.0 : 224.0 / 255.0;
    const double lumaOffset = full ? 0.0 : 16.0 / 255.0;
    const double chromaOffset = full ? 0.5 : 128.0 / 255.0;
    // The largest possible B - Y is 1 - kb, for pure blue. Dividing by twice that limits the
    // difference to 0.5 either way, which is why blue's own coefficient in u is 0.5; cr does the
    // same for red.
    const double cb = 2.0 * (1.0 - kb);
    const double cr = 2.0 * (1.0 - kr);
    const double y[4] = {kr * lumaScale, kg * lumaScale, kb * lumaScale, lumaOffset};
    // Before the offset the three factors of each chroma row cancel out, so any grey gives the
    // neutral chroma value, 128 in 8 bits.
    const double u[4] = {-kr / cb * chromaScale, -kg / cb * chromaScale, 0.5 * chromaScale, chromaOffset};
    const double v[4] = {0.5 * chromaScale, -kg / cr * chromaScale, -kb / cr * chromaScale, chromaOffset};
    for (int i = 0; i < 4; ++i)
    {
        k.yCoefficients[i] = static_cast<float>(y[i]);
        k.uCoefficients[i] = static_cast<float>(u[i]);
        k.vCoefficients[i] = static_cast<float>(v[i]);
    }
    return k;
}

OutputRgbToI420Constants BuildOutputRgbToP010Constants(std::uint32_t width, std::uint32_t height,
                                                       std::uint32_t colorSpace, std::uint32_t colorRange)
{
    // Asks for full range whatever colorRange says, because the limited range scaling is applied
    // below in 10-bit steps and must not happen twice. Chroma is laid out as separate planes.
    OutputRgbToI420Constants k = BuildOutputRgbToI420Constants(width, height, colorSpace, 2, false);
    const float chromaOffset = 512.0f / 1023.0f;
    k.uCoefficients[3] = chromaOffset;
    k.vCoefficients[3] = chromaOffset;
    if (colorRange != 2)
    {
        const float lumaScale = 876.0f / 1023.0f;
        const float chromaScale = 896.0f / 1023.0f;
        for (int i = 0; i < 3; ++i)
        {
            k.yCoefficients[i] *= lumaScale;
        }
        // Black is code 64 of 1023 and white is 64 + 876 = 940.
        k.yCoefficients[3] = 64.0f / 1023.0f;
        k.uCoefficients[0] *= chromaScale;
        k.uCoefficients[1] *= chromaScale;
        // The 0.5 coefficient scaled by 896 / 1023 is 448 / 1023, so it is set directly; the other
        // chroma factors are multiplied.
        k.uCoefficients[2] = 448.0f / 1023.0f;
        k.vCoefficients[0] = 448.0f / 1023.0f;
        k.vCoefficients[1] *= chromaScale;
        k.vCoefficients[2] *= chromaScale;
    }
    return k;
}

OutputPackedReadbackLayout PackedReadbackLayout(std::uint32_t width, std::uint32_t height,
                                                std::uint32_t bytesPerPixel) noexcept
{
    OutputPackedReadbackLayout layout;
    layout.tightRowBytes = std::uint64_t{width} * bytesPerPixel;
    // Rounds the row up to the 256-byte pitch of the GPU copy. A width of 1366 at 4 bytes has 5464
    // tight bytes and 5632 aligned ones, so 768 rows take 4,325,376 bytes.
    layout.alignedRowBytes = (layout.tightRowBytes + 255) / 256 * 256;
    layout.totalBytes = layout.alignedRowBytes * height;
    return layout;
}

void ConvertRgbToYuv420Planes(const std::uint8_t* source, std::size_t sourceRowBytes, bool sourceIsRgba,
                              const OutputRgbToI420Constants& constants, const OutputYuvPlanes& planes,
                              unsigned threads)
{
    const std::uint32_t chromaRows = (constants.outputHeight + 1) / 2;
    // Allows one thread per 16 chroma rows and at least one, even if 0 is passed. A height of 64
    // has 32 chroma rows, so a request for 4 becomes 2; at 1080, 540 rows keep all 4 with bands of
    // 135.
    threads = std::clamp<unsigned>(threads, 1, std::max<std::uint32_t>(1, chromaRows / 16));
    const std::uint32_t band = (chromaRows + threads - 1) / threads;
    std::vector<std::thread> workers;
    workers.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t)
    {
        // The band is rounded up, so the last one can overshoot and is cut. With 49 rows and 3
        // threads the band is 17: rows 0-16, 17-33 and 34-48.
        const std::uint32_t first = std::min(chromaRows, t * band);
        const std::uint32_t end = std::min(chromaRows, first + band);
        // first and end are copied because they are gone after this loop step. The rest is
        // captured by reference, which holds because the workers are joined before the function
        // returns.
        workers.emplace_back(
            [&, first, end]
            { ConvertChromaRows(source, sourceRowBytes, sourceIsRgba, constants, planes, first, end); });
    }
    // The calling thread converts the first band itself, so one thread fewer is started than
    // counted.
    ConvertChromaRows(source, sourceRowBytes, sourceIsRgba, constants, planes, 0, std::min(chromaRows, band));
    for (std::thread& worker : workers)
    {
        worker.join();
    }
}

// Lays the planes out without padding, ignoring the strides and offsets in the constants. The
// destination must hold luma plus both chroma planes, the size CopyStridedYuv420 also produces.
void ConvertRgbToYuv420(const std::uint8_t* source, std::size_t sourceRowBytes, bool sourceIsRgba,
                        const OutputRgbToI420Constants& constants, std::byte* destination, unsigned threads)
{
    const std::size_t w = constants.outputWidth;
    const std::size_t lumaBytes = w * constants.outputHeight;
    const std::size_t chromaWidth = (w + 1) / 2;
    const std::size_t chromaBytes = chromaWidth * ((constants.outputHeight + 1) / 2);
    auto* bytes = reinterpret_cast<std::uint8_t*>(destination);
    OutputYuvPlanes planes;
    planes.y = bytes;
    planes.yStride = w;
    planes.u = bytes + lumaBytes;
    planes.uStride = constants.interleavedUv != 0 ? w : chromaWidth;
    // For interleaved output v only repeats u; the row converter writes both values through u.
    planes.v = constants.interleavedUv != 0 ? planes.u : planes.u + chromaBytes;
    planes.vStride = planes.uStride;
    ConvertRgbToYuv420Planes(source, sourceRowBytes, sourceIsRgba, constants, planes, threads);
}

// What outlives a single read call. Its methods do no locking themselves: the reader methods hold
// the mutex for the whole read, including the waits.
struct OutputGpuFrameReader::State
{
    // May be empty; texture objects are then refused, while surfaces, which need no lease, still
    // work.
    std::function<Core::GpuContextLease()> acquireGpuContext;
    std::mutex mutex;
    // The frame whose producer a timed-out readback still waits for: a surface's
    // counter or a texture's event.
    std::shared_ptr<Gpu::Surface> pendingSurface;
    std::shared_ptr<Gpu::SharedEvent> pendingEvent;
    std::uint64_t pendingValue = 0;
    // Keeps the GPU resource alive while the producer is still writing, even if the caller drops
    // the capture after a timeout.
    std::shared_ptr<void> pendingLifetime;
    // Not cleared with the other pending fields, because the GPU stage that follows still reports
    // its timeouts and failures under this owner.
    std::wstring pendingOwner;
    // Texture objects: the adopted lease and the GPU readback on its device.
    Core::GpuContextLease lease;
    // Declared after the lease, so it is destroyed first, while the lease on its device is still
    // held.
    OutputGpuTextureReadback gpu;

    // Leaves the pending fields as they are, so the next call goes on waiting for the same frame.
    OutputResult TimedOut(const wchar_t* stage)
    {
        Diagnostics::RecordVisualFrameBoundary(Diagnostics::VisualFrameBoundaryKind::Synchronization,
                                               static_cast<Diagnostics::VisualFramePathKind>(5), pendingOwner,
                                               L"output", stage, 0, 0, 0, true, L"GPU readback timed out");
        return WaitingForVideo(pendingOwner);
    }

    // Finishes outstanding work in two stages: the producer's publication, then the readback
    // submitted to the GPU. It runs before new work starts, again after a new wait is recorded,
    // and for textures once more after the submission.
    OutputResult CompletePending()
    {
        if (pendingSurface || pendingEvent)
        {
            // At most one of the two is set, since AwaitSurface and AwaitTexture record a new one
            // only after this method has cleared the old.
            const bool published = pendingSurface
                                       ? pendingSurface->WaitForPublication(pendingValue, PublicationWaitNanoseconds)
                                       : pendingEvent->WaitForValue(pendingValue, PublicationWaitNanoseconds);
            if (!published)
            {
                return TimedOut(L"output readback wait");
            }
            // Cleared before the GPU stage, so a timeout there doesn't make the next call repeat a
            // producer wait that has already succeeded.
            pendingSurface.reset();
            pendingEvent.reset();
            pendingLifetime.reset();
            pendingValue = 0;
        }
        // Surface reads pass through here as well, though they submit nothing themselves, so the
        // wait has to report Completed when no GPU work is in flight.
        switch (gpu.WaitForCompletion(PublicationWaitNanoseconds))
        {
        case OutputGpuTextureReadback::Wait::Pending:
            return TimedOut(L"GPU output readback wait");
        case OutputGpuTextureReadback::Wait::Failed:
            return GpuFailure(pendingOwner, gpu.LastError());
        case OutputGpuTextureReadback::Wait::Completed:
            break;
        }
        return OkOutputResult();
    }

    // The surface of a validated frame once its producer has published it.
    OutputResult AwaitSurface(const OutputVideoFrameCapture& capture, std::shared_ptr<Gpu::Surface>& surface)
    {
        // If older work is still unfinished, this frame isn't started and its capture stays
        // unchanged; the result names the older frame's owner.
        if (OutputResult previous = CompletePending(); previous.Failed())
        {
            return previous;
        }
        surface = Gpu::Surface::Lookup(static_cast<std::uint32_t>(capture.gpuTexture.handle & 0xFFFFFFFFu));
        if (!surface || surface->PlaneCount() < 1)
        {
            return IncompatibleFrame(capture);
        }
        const Gpu::SurfaceProperties properties = surface->Properties();
        const Gpu::SurfacePlane plane = surface->Plane(0);
        const std::uint64_t tight =
            std::uint64_t{capture.format.width} * PackedOutputCaptureBytesPerPixel(capture.format.pixelFormat);
        // The size must match exactly, but rows may be longer than the tight width. This check is
        // what keeps the row copies and the conversion inside the surface.
        if (properties.width != capture.format.width || properties.height != capture.format.height ||
            plane.bytesPerRow < tight || plane.height < capture.format.height)
        {
            return IncompatibleFrame(capture);
        }
        // Recorded before waiting, so a timeout leaves enough behind for the next call to resume.
        pendingSurface = surface;
        pendingValue = capture.gpuSync.waitValue;
        pendingLifetime = capture.gpuLifetime;
        pendingOwner = capture.ownerId;
        return CompletePending();
    }

    // A lease on the device of the frame's texture, adopted when it changed; the
    // frame is incompatible without one.
    bool AdoptLease(const OutputVideoFrameCapture& capture)
    {
        if (!acquireGpuContext)
        {
            return false;
        }
        Core::GpuContextLease offered = acquireGpuContext();
        const OrvexNativeGpuContext& context = offered.context;
        if (!offered.Available() || context.backend != ORVEX_GPU_BACKEND_VULKAN || context.commandQueue == nullptr ||
            !SameIdentity(context.adapter, capture.gpuTexture.deviceIdentity))
        {
            // Dropping the held lease means a device that no longer matches isn't kept alive from
            // here, and the next matching offer is adopted as new.
            lease = {};
            return false;
        }
        const OrvexNativeGpuContext& held = lease.context;
        // The held lease stays when token, device, queue and identity are all the same; the
        // offered one is then released on return.
        if (!lease.Available() || held.adapterToken != context.adapterToken || held.device != context.device ||
            held.commandQueue != context.commandQueue || !SameIdentity(held.adapter, context.adapter))
        {
            lease = std::move(offered);
        }
        return true;
    }

    // The texture object of a validated frame, on the lease's device, once its
    // producer's event reached the wait value.
    OutputResult AwaitTexture(const OutputVideoFrameCapture& capture, bool planar,
                              std::shared_ptr<Gpu::Texture>& texture)
    {
        if (OutputResult previous = CompletePending(); previous.Failed())
        {
            return previous;
        }
        // Comes after CompletePending has succeeded, so the lease is never swapped while a
        // readback is still running on the old device.
        if (!AdoptLease(capture))
        {
            return IncompatibleFrame(capture);
        }
        texture = Gpu::Texture::FromHandle(capture.gpuTexture.planes[0].handle);
        std::shared_ptr<Gpu::SharedEvent> event = Gpu::SharedEvent::FromHandle(capture.gpuSync.waitEvent);
        // The texture must live on the leased device, where the readback runs, and match the
        // capture's size and format. The conversion also reads it in a shader, which needs the
        // shader-read usage; a plain copy does not.
        if (!texture || !event || texture->OwningDevice()->Handles().device != lease.context.device ||
            texture->Width() != capture.format.width || texture->Height() != capture.format.height ||
            texture->Format() != capture.gpuPixelFormat ||
            (planar && (texture->Usage() & Gpu::kTextureUsageShaderRead) == 0))
        {
            return IncompatibleFrame(capture);
        }
        pendingEvent = std::move(event);
        pendingValue = capture.gpuSync.waitValue;
        pendingLifetime = capture.gpuLifetime;
        pendingOwner = capture.ownerId;
        return CompletePending();
    }
};

OutputGpuFrameReader::OutputGpuFrameReader(std::function<Core::GpuContextLease()> acquireGpuContext)
    : state_(std::make_unique<State>())
{
    state_->acquireGpuContext = std::move(acquireGpuContext);
}

// Defined here, where State is a complete type, because the unique_ptr has to delete it.
OutputGpuFrameReader::~OutputGpuFrameReader() = default;

// The capture is changed only by the final step, so after a timeout or failure it still describes
// the GPU frame and can be passed in again.
OutputResult OutputGpuFrameReader::ReadGpuTextureIntoCpuPixels(OutputVideoFrameCapture& capture,
                                                               std::vector<std::byte>& scratch)
{
    if (OutputResult valid = ValidateCapture(capture, false); valid.Failed())
    {
        return valid;
    }
    const std::lock_guard lock(state_->mutex);
    State& state = *state_;
    const std::uint32_t height = capture.format.height;
    const std::size_t tight =
        std::size_t{capture.format.width} * PackedOutputCaptureBytesPerPixel(capture.format.pixelFormat);
    // Declared outside the branch because rows points into its memory until the copy loop below is
    // done.
    std::shared_ptr<Gpu::Surface> surface;
    std::size_t pitch = 0;
    const std::uint8_t* rows = nullptr;
    if (capture.gpuTexture.handleKind == ORVEX_GPU_HANDLE_KIND_SURFACE_ID)
    {
        if (OutputResult ready = state.AwaitSurface(capture, surface); ready.Failed())
        {
            return ready;
        }
        pitch = static_cast<std::size_t>(surface->Plane(0).bytesPerRow);
        rows = surface->PlaneData(0);
    }
    else
    {
        std::shared_ptr<Gpu::Texture> texture;
        if (OutputResult ready = state.AwaitTexture(capture, false, texture); ready.Failed())
        {
            return ready;
        }
        // The GPU copies rows at a 256-byte aligned pitch; they are compacted below.
        const OutputPackedReadbackLayout layout = PackedReadbackLayout(
            capture.format.width, height, PackedOutputCaptureBytesPerPixel(capture.format.pixelFormat));
        // Checked again because padding can push a frame over the limit that its tight size
        // passed: a row one pixel wide grows from 4 to 256 bytes.
        if (layout.totalBytes > MaximumFrameBytes)
        {
            return IncompatibleFrame(capture);
        }
        if (!state.gpu.SubmitCopy(texture, static_cast<std::uint32_t>(layout.alignedRowBytes), capture.gpuLifetime))
        {
            return GpuFailure(capture.ownerId, state.gpu.LastError());
        }
        // If this times out, the copy stays in flight. The next call waits for it and then starts
        // afresh with its own frame, so the late pixels are not delivered.
        if (OutputResult done = state.CompletePending(); done.Failed())
        {
            return done;
        }
        pitch = static_cast<std::size_t>(layout.alignedRowBytes);
        rows = state.gpu.Contents();
    }
    scratch.resize(tight * height);
    // Drops the padding at each row's end, so the output has exactly tight bytes per row whatever
    // the source pitch was.
    for (std::uint32_t y = 0; y < height; ++y)
    {
        std::memcpy(scratch.data() + y * tight, rows + y * pitch, tight);
    }
    Diagnostics::RecordVisualFrameBoundary(
        Diagnostics::VisualFrameBoundaryKind::Readback, static_cast<Diagnostics::VisualFramePathKind>(5),
        capture.ownerId, L"output", L"external CPU-only packed output boundary", 1, scratch.size(), 0, false, L"");
    BecomeCpuFrame(capture, scratch, static_cast<std::uint32_t>(tight));
    return OkOutputResult();
}

OutputResult OutputGpuFrameReader::ReadGpuTextureIntoCpuYuv420(OutputVideoFrameCapture& capture,
                                                               std::vector<std::byte>& scratch,
                                                               OrvexRuntimePixelFormat format,
                                                               OrvexRuntimeColorRange range)
{
    const std::uint32_t width = capture.format.width;
    const std::uint32_t height = capture.format.height;
    // NV12 needs even sizes, since its packed chroma rows are as long as the luma rows. I420 takes
    // odd sizes by rounding its chroma up.
    if ((format != ORVEX_RUNTIME_PIXEL_FORMAT_NV12 && format != ORVEX_RUNTIME_PIXEL_FORMAT_I420) ||
        (format == ORVEX_RUNTIME_PIXEL_FORMAT_NV12 && (width % 2 != 0 || height % 2 != 0)))
    {
        return IncompatibleFrame(capture);
    }
    // Zero keeps the frame's own range. An override is written before the waits, so it stays in
    // the capture even when this call times out.
    if (range != 0)
    {
        capture.format.colorRange = range;
    }
    if (OutputResult valid = ValidateCapture(capture, true); valid.Failed())
    {
        return valid;
    }
    const std::lock_guard lock(state_->mutex);
    State& state = *state_;
    // Unset values are replaced before the matrix is built: 3 selects the BT.709 weights and 1
    // limited range. The same values go into the new format below, so the description matches the
    // pixels.
    const std::uint32_t colorSpace = capture.format.colorSpace != 0 ? capture.format.colorSpace : 3;
    const std::uint32_t colorRange = capture.format.colorRange != 0 ? capture.format.colorRange : 1;
    const bool nv12 = format == ORVEX_RUNTIME_PIXEL_FORMAT_NV12;
    const OutputRgbToI420Constants constants =
        BuildOutputRgbToI420Constants(width, height, colorSpace, colorRange, nv12);
    if (capture.gpuTexture.handleKind == ORVEX_GPU_HANDLE_KIND_SURFACE_ID)
    {
        std::shared_ptr<Gpu::Surface> surface;
        if (OutputResult ready = state.AwaitSurface(capture, surface); ready.Failed())
        {
            return ready;
        }
        scratch.resize(std::size_t{width} * height + 2 * std::size_t{(width + 1) / 2} * ((height + 1) / 2));
        // Reads the surface's memory directly, which is valid because AwaitSurface has seen it
        // published and the capture still holds its lifetime.
        ConvertRgbToYuv420(surface->PlaneData(0), static_cast<std::size_t>(surface->Plane(0).bytesPerRow),
                           capture.format.pixelFormat == ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8, constants, scratch.data(),
                           ConversionThreads);
    }
    else
    {
        std::shared_ptr<Gpu::Texture> texture;
        if (OutputResult ready = state.AwaitTexture(capture, true, texture); ready.Failed())
        {
            return ready;
        }
        const std::uint32_t chromaRows = (height + 1) / 2;
        // The end of the last plane. For NV12 the V offset equals the U offset, so the formula
        // covers the one interleaved plane: 2,073,600 + 1920 x 540 = 3,110,400 bytes at 1920 x
        // 1080.
        const std::uint64_t length =
            std::uint64_t{constants.vPlaneOffsetBytes} + std::uint64_t{constants.chromaStrideBytes} * chromaRows;
        if (!state.gpu.SubmitConversion(texture, constants, length, capture.gpuLifetime))
        {
            return GpuFailure(capture.ownerId, state.gpu.LastError());
        }
        if (OutputResult done = state.CompletePending(); done.Failed())
        {
            return done;
        }
        // The GPU writes padded planes, so they are compacted here into the same layout the
        // surface branch writes directly.
        CopyStridedYuv420(state.gpu.Contents(), constants, scratch);
    }
    Diagnostics::RecordVisualFrameBoundary(Diagnostics::VisualFrameBoundaryKind::Readback,
                                           static_cast<Diagnostics::VisualFramePathKind>(5), capture.ownerId, L"output",
                                           L"RGB-to-I420 external CPU-only boundary", 1, scratch.size(), 0, false, L"");
    const std::uint32_t transfer = capture.format.transferFunction != 0 ? capture.format.transferFunction : 1;
    // Replaces the RGB description only after the pixels are ready, since the source pixel format
    // is still needed to pick the channel order above.
    capture.format = Runtime::Av::DescribeVideoFormat(format, width, height, colorSpace, colorRange, transfer);
    capture.gpuPixelFormat = 0;
    // The row size is that of a luma row, one byte per pixel.
    BecomeCpuFrame(capture, scratch, width);
    return OkOutputResult();
}

OutputResult EnsureCpuPixelsForOutputSink(OutputVideoFrameCapture& capture, std::vector<std::byte>& scratch,
                                          OutputGpuFrameReader& reader, OutputVideoCaptureCounters& counters,
                                          OutputCpuVideoBoundaryKind boundary, std::wstring_view reason,
                                          OrvexRuntimePixelFormat wanted)
{
    if (capture.storage == OutputCaptureCpuPixels)
    {
        // CPU frames are not converted here: they pass if the caller wants any format (0) or
        // exactly this one, and are refused otherwise.
        return wanted == 0 || wanted == capture.format.pixelFormat ? OkOutputResult() : IncompatibleFrame(capture);
    }
    // A readback is refused unless the caller declares a CPU-only boundary and gives a reason,
    // which is recorded in the diagnostics below.
    if (boundary != OutputCpuVideoBoundaryKind::CpuOnly || reason.empty() || !HasGpuTextureResource(capture))
    {
        return IncompatibleFrame(capture);
    }
    // Counted before the read, so a frame that later times out or fails still counts as captured.
    counters.RecordSharedTextureCapture();
    Diagnostics::RecordVisualFrameBoundary(Diagnostics::VisualFrameBoundaryKind::SharedTextureCapture,
                                           static_cast<Diagnostics::VisualFramePathKind>(1), capture.ownerId, L"output",
                                           L"EnsureCpuPixelsForOutputSink", 1, 0, 0, false, L"");
    Diagnostics::RecordVisualFrameBoundary(Diagnostics::VisualFrameBoundaryKind::ExternalCpu,
                                           static_cast<Diagnostics::VisualFramePathKind>(2), capture.ownerId, L"output",
                                           L"EnsureCpuPixelsForOutputSink", 1, 0, 0, false, reason);
    // NV12 and I420 go through the conversion, with range 0 to keep the frame's own; any other
    // wanted value reads the frame in its own packed format.
    const OutputResult result = wanted == ORVEX_RUNTIME_PIXEL_FORMAT_NV12 || wanted == ORVEX_RUNTIME_PIXEL_FORMAT_I420
                                    ? reader.ReadGpuTextureIntoCpuYuv420(capture, scratch, wanted, 0)
                                    : reader.ReadGpuTextureIntoCpuPixels(capture, scratch);
    if (result.Succeeded())
    {
        // The reader has moved the pixels into the capture by now, so this is the packed size:
        // 3,110,400 bytes for NV12 at 1920 x 1080.
        counters.RecordWorkerGpuReadback(capture.pixels.size());
    }
    else if (result.code == OutputErrorCode::TimedOut)
    {
        // Other failures reach the caller through the result without adding to either readback
        // counter.
        counters.RecordWorkerGpuReadbackTimeout();
    }
    return result;
}

} // namespace Orvex::Native::Output
