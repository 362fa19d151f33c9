/*
 * Runs one filter step as a full draw of a four-corner quad into a keyed output texture, then
 * describes the result so that it can serve as the next step's input. Keys join a chain's base key
 * to a step suffix, and the same key leads back to the same stored resource. A pass checks its
 * input, holds copies of what it reads, prepares the target, encodes and submits the draw, and
 * only then writes the output's metadata. The small helpers choose the reported pixel format, the
 * textures for the extra slots and the premultiplied marking.
 */
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/backend/MetalSceneRendererBackend.h"

#include <optional>
#include <utility>

namespace Orvex::Native::Graphics
{

namespace Gpu = Platform::Gpu;

namespace
{

// The runtime pixel format a pass output reports for its target format.
std::uint32_t PassOutputPixelFormat(std::uint32_t targetFormat) noexcept
{
    // The value depends on the target format alone, never on the input's: a 16-bit float RGBA
    // target reports 12 even when the input reported 1.
    switch (targetFormat)
    {
    case Gpu::kPixelFormatRGBA16Float:
        return 12;
    case Gpu::kPixelFormatRG32Float:
        return 13;
    default:
        return 1;
    }
}

// Slots 1 and 2: the auxiliary resource's texture, else the static asset's, else the
// input's.
std::shared_ptr<Gpu::Texture> SlotTexture(const SourceTextureResource* auxiliary, const StaticAssetResource* asset,
                                          const std::shared_ptr<Gpu::Texture>& input)
{
    // An auxiliary that is present but has no texture falls through to the asset, and then to the
    // input, so the slot is filled even when the shader has no use for it.
    if (auxiliary != nullptr)
    {
        if (auto texture = auxiliary->Texture())
        {
            return texture;
        }
    }
    if (asset != nullptr && asset->texture && asset->texture->Texture())
    {
        return asset->texture->Texture();
    }
    return input;
}

// Effect shaders write premultiplied colour.
bool WritesPremultiplied(ShaderId shader) noexcept
{
    return shader == kTexturedEffectPixelShader || shader == kPointwiseTexturedPixelShader;
}

} // namespace

std::wstring MetalSceneRendererBackend::FilterPassKey(const std::wstring& base, std::wstring_view suffix)
{
    // The separator keeps different splits apart: "ab" with "c" and "a" with "bc" would otherwise
    // both give "abc". This holds as long as the parts don't contain the separator themselves.
    std::wstring key;
    key.reserve(base.size() + 1 + suffix.size());
    key.append(base);
    key.push_back(L'\x1F');
    key.append(suffix);
    return key;
}

SourceTextureResource MetalSceneRendererBackend::RenderFilterPass(
    const GraphicsDevice& device, const RenderTarget& frameTarget, const SourceTextureResource& input,
    const std::wstring& key, ShaderId shader, std::span<const std::uint8_t> constants, std::uint32_t constantsIndex,
    std::uint32_t width, std::uint32_t height, const std::array<float, 16>& vertices, std::uint32_t textureCount,
    const StaticAssetResource* firstAsset, const StaticAssetResource* secondAsset,
    const SourceTextureResource* firstAuxiliary, const SourceTextureResource* secondAuxiliary,
    std::uint32_t pixelFormat)
{
    // Checked before the output is acquired, so a missing input throws without touching the stored
    // resources.
    std::shared_ptr<Gpu::Texture> inputTexture = input.Texture();
    if (!inputTexture)
    {
        throw GraphicsException("A Metal filter input texture is unavailable.", 22);
    }
    // The input, like the auxiliaries, may be an entry of the map this pass writes
    // into: hold copies so that replacing an entry cannot release what is bound.
    const SourceTextureResource heldInput = input;
    std::optional<SourceTextureResource> heldFirst;
    std::optional<SourceTextureResource> heldSecond;
    if (firstAuxiliary != nullptr)
    {
        heldFirst = *firstAuxiliary;
    }
    if (secondAuxiliary != nullptr)
    {
        heldSecond = *secondAuxiliary;
    }

    SourceTextureResource& output = AcquireResource(key);
    // Clamped before the target is prepared, so the texture and the size recorded below agree; a 0
    // by 0 request becomes 1 by 1.
    width = width == 0 ? 1 : width;
    height = height == 0 ? 1 : height;
    EnsureOutputTarget(device, frameTarget, output, width, height, pixelFormat);

    CompositorDrawRequest request;
    // Each corner takes four consecutive floats: corner 2 reads elements 8 to 11.
    for (std::size_t corner = 0; corner < 4; ++corner)
    {
        request.vertices[corner] = {vertices[corner * 4], vertices[corner * 4 + 1], vertices[corner * 4 + 2],
                                    vertices[corner * 4 + 3]};
    }
    request.primitiveKind = 0;
    request.shader = shader;
    request.blendMode = kBlendReplace;
    // The request points at the caller's bytes, which must stay valid through the draw; an empty
    // span gives a null pointer and length 0.
    request.fragmentParameters = constants.empty() ? nullptr : constants.data();
    request.fragmentParameterLength = constants.size();
    request.fragmentParameterIndex = constantsIndex;
    request.sourceTextures[0] = inputTexture;
    request.sourceTextures[1] = SlotTexture(heldFirst ? &*heldFirst : nullptr, firstAsset, inputTexture);
    request.sourceTextures[2] = SlotTexture(heldSecond ? &*heldSecond : nullptr, secondAsset, inputTexture);
    request.sourceTextureCount = textureCount;
    request.blendConstant = 1.0F;

    FrameEncoder& encoder = Encoder(device);
    try
    {
        encoder.Begin(*output.outputTarget, {0, 0, 0, 0});
        RetainForFrame(encoder, heldInput);
        if (heldFirst)
        {
            RetainForFrame(encoder, *heldFirst);
        }
        if (heldSecond)
        {
            RetainForFrame(encoder, *heldSecond);
        }
        encoder.Draw(request);
        encoder.Submit();
    }
    catch (...)
    {
        // Any failure from Begin to Submit cancels the encoding and is rethrown, so the metadata
        // below is written only after a successful submit.
        encoder.Cancel();
        throw;
    }

    // Read from the held copy, since the input may be the very entry being overwritten; the fields
    // the pass changes are then replaced.
    output.format = heldInput.format;
    output.format.pixelFormat = PassOutputPixelFormat(pixelFormat);
    output.format.colorSpace = 1;
    output.format.colorRange = 2;
    output.format.transferFunction = 1;
    output.format.width = width;
    output.format.height = height;
    output.format.planeCount = 1;
    output.width = width;
    output.height = height;
    output.planeCount = 1;
    output.contentRevision = heldInput.contentRevision;
    output.textureIdentity = heldInput.textureIdentity;
    const bool premultiplied = WritesPremultiplied(shader);
    // The flag and the blend hint come from one value and must agree, as later passes may read
    // either.
    output.flags = premultiplied ? std::uint32_t{kSourceTextureBlendHintB} : 0U;
    output.blendHint = premultiplied;
    output.empty = false;
    output.keepAlive.reset();
    return output;
}

} // namespace Orvex::Native::Graphics
