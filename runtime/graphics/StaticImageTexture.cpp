/*
 * Creates GPU textures from image files, encoded image bytes, cube LUT payloads and raw
 * single-channel bytes, and holds one of them with its size. File and glyph images share the
 * decoder and one upload helper, while a LUT is copied by the GPU from a staging buffer. The
 * loaders store their result as the last step, after every check has passed. Load and LoadCubeLut
 * clear the old texture first, so a failure leaves the object empty; LoadPngData and LoadR8Data
 * keep the old one on failure. InspectAnimation reads frame timing without creating a texture.
 */
#include "runtime/graphics/StaticImageTexture.h"

#include "foundation/text/TextEncoding.h"
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/ImageDecoding.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

namespace Orvex::Native::Graphics
{
namespace
{

namespace Gpu = Platform::Gpu;

// Used for a frame whose delay is missing, zero, negative or not finite; it comes to 100,000,000
// ns.
constexpr double kDefaultFrameDelaySeconds = 0.1;

// The converted text is dropped; only whether the path is valid UTF-8 matters.
bool ValidPathText(const std::filesystem::path& path)
{
    std::wstring wide;
    return Core::Text::TryUtf8ToWide(path.native(), wide);
}

// A directory, a missing file or one that cannot be opened gives nothing. An empty file gives an
// empty vector, which is left to the decoder to judge.
std::optional<std::vector<std::uint8_t>> ReadFile(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
    {
        return std::nullopt;
    }
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
    {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// The rows must be packed without padding, 4 bytes a pixel, so an image 100 pixels wide has rows
// of 400 bytes.
std::shared_ptr<Gpu::Texture> UploadBgra(const GraphicsDevice& device, const ImageDecoding::DecodedImage& image)
{
    auto texture = Gpu::Texture::Create(device.Device(), Gpu::kPixelFormatBGRA8Unorm, image.width, image.height,
                                        Gpu::kTextureUsageShaderRead, Gpu::StorageMode::Private);
    if (!texture || !texture->Replace(image.bgra, image.width * 4))
    {
        return nullptr;
    }
    return texture;
}

} // namespace

// The sizes are cleared with the texture so that they never describe one that is gone.
void StaticImageTexture::Reset() noexcept
{
    texture_.reset();
    width_ = 0;
    height_ = 0;
    lutSize_ = 0;
}

void StaticImageTexture::Load(const GraphicsDevice& device, const std::filesystem::path& path,
                              std::uint32_t frameIndex)
{
    Reset();
    if (!ValidPathText(path))
    {
        throw GraphicsException("The image asset path is invalid.", 22);
    }
    const auto bytes = ReadFile(path);
    std::shared_ptr<Gpu::Texture> texture;
    if (bytes)
    {
        const std::uint32_t frames = ImageDecoding::FrameCount(*bytes);
        // Frame 0 is tried even when the frame count is 0, which leaves the verdict to the
        // decoder. Other frames must exist: of 5 frames, 4 is the last valid index.
        if (frameIndex == 0 || frameIndex < frames)
        {
            // Sides past the limit are not decoded at all.
            if (auto image = ImageDecoding::DecodeFrame(*bytes, frameIndex, kMaximumImageSide))
            {
                texture = UploadBgra(device, *image);
            }
        }
    }
    // An unreadable file, a missing frame, a failed decode and a failed upload all arrive here as
    // a null texture and share one error.
    if (!texture || texture->Width() < 1 || texture->Height() < 1 || texture->Width() > kMaximumImageSide ||
        texture->Height() > kMaximumImageSide)
    {
        throw GraphicsException("The image asset could not be decoded.", 22);
    }
    width_ = texture->Width();
    height_ = texture->Height();
    texture_ = std::move(texture);
}

ImageAnimationInspection StaticImageTexture::InspectAnimation(const std::filesystem::path& path)
{
    if (!ValidPathText(path))
    {
        throw GraphicsException("The image animation path is invalid.", 22);
    }
    const auto bytes = ReadFile(path);
    const std::uint32_t frames = bytes ? ImageDecoding::FrameCount(*bytes) : 0;
    if (frames == 0)
    {
        throw GraphicsException("The image animation metadata could not be decoded.", 22);
    }
    ImageAnimationInspection result;
    // A single frame is a still image, not an error: the result has no durations and a total of 0.
    if (frames < 2)
    {
        return result;
    }
    // Without readable delays each frame gets 0, which the loop replaces with the default. The
    // loop also copes with a list shorter than the frame count.
    const auto delays = ImageDecoding::GifFrameDelays(*bytes).value_or(std::vector<double>(frames, 0.0));
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        double delay = kDefaultFrameDelaySeconds;
        if (i < delays.size() && std::isfinite(delays[i]) && delays[i] > 0)
        {
            delay = delays[i];
        }
        // At least 1 ns, so no frame has zero length and the total cannot be 0. Delays of 0.04, 0
        // and 0.1 seconds become 40,000,000, 100,000,000 and 100,000,000 ns, 240,000,000 in total.
        const double nanoseconds = std::max(std::round(delay * 1e9), 1.0);
        const auto duration = static_cast<std::uint64_t>(nanoseconds);
        // Compares with the room that is left, because adding first could wrap around and hide the
        // overflow.
        if (duration > std::numeric_limits<std::uint64_t>::max() - result.totalDurationNanoseconds)
        {
            throw GraphicsException("The image animation duration is invalid.", 84);
        }
        result.frameDurationsNanoseconds.push_back(duration);
        result.totalDurationNanoseconds += duration;
    }
    return result;
}

void StaticImageTexture::LoadPngData(const GraphicsDevice& device, std::span<const std::uint8_t> bytes)
{
    if (bytes.empty() || bytes.size() > kMaximumGlyphBytes)
    {
        throw GraphicsException("The color glyph asset is invalid.", 22);
    }
    std::shared_ptr<Gpu::Texture> texture;
    if (auto image = ImageDecoding::DecodeFrame(bytes, 0, kMaximumGlyphSide))
    {
        texture = UploadBgra(device, *image);
    }
    if (!texture)
    {
        throw GraphicsException("The color glyph asset could not be decoded.", 22);
    }
    width_ = texture->Width();
    height_ = texture->Height();
    lutSize_ = 0;
    texture_ = std::move(texture);
}

// Rounds the row size up to a multiple of 256 bytes: 32 texels take 256 and stay 256, 33 take 264
// and become 512. A pitch beyond 32 bits gives 0.
std::uint32_t StaticImageTexture::CubeLutRowPitch(std::uint32_t width) noexcept
{
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(width) * 8;
    const std::uint64_t pitch = (rowBytes + 255) / 256 * 256;
    return pitch > std::numeric_limits<std::uint32_t>::max() ? 0 : static_cast<std::uint32_t>(pitch);
}

void StaticImageTexture::LoadCubeLut(const GraphicsDevice& device, const Assets::CubeLutPayload& payload)
{
    Reset();
    // The row copies below rely on exactly width times height texels; with fewer they would read
    // past the end. The product is taken in 64 bits so it cannot wrap to a matching number.
    if (payload.lutSize < 2 || payload.width == 0 || payload.height == 0 ||
        payload.texels.size() != static_cast<std::uint64_t>(payload.width) * payload.height)
    {
        throw GraphicsException("The cube LUT asset is invalid.", 22);
    }
    const std::uint64_t rowBytes = static_cast<std::uint64_t>(payload.width) * 8;
    const std::uint32_t pitch = CubeLutRowPitch(payload.width);
    // The width is not 0 here, so a row has at least 8 bytes and the 0 that stands for an
    // oversized pitch fails this test.
    if (pitch < rowBytes)
    {
        throw GraphicsException("The cube LUT asset is too large.", 27);
    }
    // The CPU cannot write to private storage directly, so the texels go into a buffer it can
    // reach and the GPU copies them over.
    auto texture = Gpu::Texture::Create(device.Device(), Gpu::kPixelFormatRGBA16Float, payload.width, payload.height,
                                        Gpu::kTextureUsageShaderRead, Gpu::StorageMode::Private);
    auto staging = Gpu::Buffer::Create(device.Device(), static_cast<std::uint64_t>(pitch) * payload.height, true);
    auto commandBuffer = Gpu::CommandBuffer::Create(device.Device());
    if (!texture || !staging || !commandBuffer)
    {
        throw GraphicsException("The Metal cube LUT upload could not start.", 12);
    }
    // Clears the padding at the end of each row, which the loop does not write.
    std::memset(staging->Contents(), 0, static_cast<std::size_t>(pitch) * payload.height);
    for (std::uint32_t row = 0; row < payload.height; ++row)
    {
        // Source rows are packed and staging rows are a pitch apart: at a width of 33, row 1 is
        // read from byte 264 and written at byte 512.
        std::memcpy(staging->Contents() + static_cast<std::size_t>(row) * pitch,
                    payload.texels.data() + static_cast<std::size_t>(row) * payload.width, rowBytes);
    }
    commandBuffer->CopyBufferToTexture(staging, 0, pitch, texture, Gpu::Region{0, 0, payload.width, payload.height});
    commandBuffer->Commit();
    // Blocks the calling thread until the copy is done; before that the status would not yet tell
    // success from failure.
    commandBuffer->WaitUntilCompleted();
    if (commandBuffer->Status() != Gpu::kCommandBufferCompleted)
    {
        throw GraphicsException("The Metal cube LUT upload failed.", 5);
    }
    texture_ = std::move(texture);
    width_ = payload.width;
    height_ = payload.height;
    lutSize_ = payload.lutSize;
}

void StaticImageTexture::LoadR8Data(const GraphicsDevice& device, std::span<const std::uint8_t> bytes,
                                    std::uint32_t width, std::uint32_t height)
{
    // One byte a pixel without row padding, which is why the width also serves as the row pitch
    // for the upload.
    if (width == 0 || height == 0 || bytes.size() != static_cast<std::uint64_t>(width) * height)
    {
        throw GraphicsException("A Metal R8 data texture payload is invalid.", 22);
    }
    auto texture = Gpu::Texture::Create(device.Device(), Gpu::kPixelFormatR8Unorm, width, height,
                                        Gpu::kTextureUsageShaderRead, Gpu::StorageMode::Managed);
    if (!texture || !texture->Replace(bytes, width))
    {
        throw GraphicsException("A Metal R8 data texture could not be created.", 12);
    }
    texture_ = std::move(texture);
    width_ = width;
    height_ = height;
    lutSize_ = 0;
}

} // namespace Orvex::Native::Graphics
