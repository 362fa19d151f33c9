/*
 * Derives what an image element's chain of effect passes needs for caching and drawing: keys that
 * name the stored textures, hashes that tell whether a stored result still matches, and the
 * constants of one pass. A key depends on the element's id, path and pass index and a hash on the
 * settings or file data, so an edited effect keeps its key but gets a new identity. Nothing is
 * held between calls.
 */
#include "runtime/graphics/designer/MotionDesignerImageEffects.h"

#include <algorithm>
#include <bit>

namespace Orvex::Native::Graphics::MotionDesignerComposition
{

namespace
{

constexpr std::uint64_t kPrime = 0x100000001B3ULL;
constexpr std::uint64_t kSeed = 0x14650FB0739D0383ULL;

// Folds in a whole 64-bit value at a time; the unsigned product wraps modulo 2^64. The prime is
// odd, so no step loses information and a changed h stays changed through equal later values.
constexpr std::uint64_t Mix(std::uint64_t h, std::uint64_t value) noexcept
{
    return (h ^ value) * kPrime;
}

} // namespace

std::vector<std::uint64_t> ImageEffectPrefixIdentities(const MotionDesignerRenderElement& element)
{
    std::vector<std::uint64_t> identities;
    identities.reserve(element.imageEffects.size());
    // Not reset between effects: editing effect 2 of four leaves identities 0 and 1 alone and
    // changes 2 and 3.
    std::uint64_t h = kSeed;
    for (const MotionDesignerImageEffect& effect : element.imageEffects)
    {
        h = Mix(h, effect.kind);
        h = Mix(h, effect.color);
        for (const double parameter : effect.parameters)
        {
            // Bits are hashed, not values, so 0.0 and -0.0 count as different.
            h = Mix(h, std::bit_cast<std::uint64_t>(parameter));
        }
        identities.push_back(h);
    }
    return identities;
}

std::wstring ImageEffectCacheKey(const MotionDesignerRenderElement& element)
{
    std::wstring key = element.id;
    key += L'\x1F';
    key += element.imagePath;
    return key;
}

std::wstring ImageEffectPassCacheKey(const MotionDesignerRenderElement& element, std::size_t index)
{
    std::wstring key = ImageEffectCacheKey(element);
    // The literal is split because the hex escape would otherwise take in the "d" that follows it.
    key += L"\x1F"
           L"designer-image-effect"
           L"\x1F";
    key += std::to_wstring(index);
    return key;
}

std::uint64_t ImageEffectContentIdentity(std::uintmax_t fileSize, std::filesystem::file_time_type writeTime) noexcept
{
    const auto time = static_cast<std::uint64_t>(writeTime.time_since_epoch().count());
    return (((static_cast<std::uint64_t>(fileSize) ^ kSeed) * kPrime) ^ time) * kPrime;
}

MotionDesignerImageEffectConstants BuildImageEffectConstants(const MotionDesignerImageEffect& effect,
                                                             std::uint32_t inputWidth,
                                                             std::uint32_t inputHeight) noexcept
{
    MotionDesignerImageEffectConstants constants;
    constants.kind = static_cast<float>(effect.kind);
    constants.texelWidth = 1.0F / static_cast<float>(std::max<std::uint32_t>(inputWidth, 1));
    constants.texelHeight = 1.0F / static_cast<float>(std::max<std::uint32_t>(inputHeight, 1));
    constants.reserved = 0;
    for (std::size_t i = 0; i < 16; ++i)
    {
        constants.parameters[i] = static_cast<float>(effect.parameters[i]);
    }
    // The colour is packed with alpha in the top byte: 0x80FF0000 gives red 1, green and blue 0
    // and alpha 128/255.
    const auto channel = [&](int shift) { return static_cast<float>((effect.color >> shift) & 0xFF) / 255.0F; };
    constants.color[0] = channel(16);
    constants.color[1] = channel(8);
    constants.color[2] = channel(0);
    constants.color[3] = channel(24);
    return constants;
}

} // namespace Orvex::Native::Graphics::MotionDesignerComposition
