/*
 * Pins down how a designer element's image effects are identified, cached and rendered. The first
 * tests call the pure functions that hash effects, join cache keys and fill shader constants. The
 * fixture then drives RunImageEffectChain with a pass renderer that records its calls, so a test
 * reads from the recorded keys which passes ran and which stored outputs were reused. Each stored
 * output carries two stamps, one for the effects up to its pass and one for the image file, and a
 * pass runs again when either differs or its texture is gone. The last test sends real pixels
 * through the GPU filter passes.
 */
#include "foundation/image/PngWriter.h"
#include "runtime/graphics/backend/DesignerImageEffects.h"
#include "runtime/graphics/backend/MetalSceneRendererBackend.h"
#include "runtime/graphics/designer/MotionDesignerImageEffects.h"
#include "tests/graphics/support/BackendFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
namespace Composition = Orvex::Native::Graphics::MotionDesignerComposition;
using Orvex::Tests::Graphics::BackendTest;

// Members not set here keep the defaults of MotionDesignerImageEffect, so two calls with equal
// arguments give effects with equal identities. Tests that need further parameters, up to index
// 15, write them afterwards.
MotionDesignerImageEffect Effect(std::uint32_t kind, std::uint32_t color, double first = 0.0)
{
    MotionDesignerImageEffect effect;
    effect.kind = kind;
    effect.color = color;
    effect.parameters[0] = first;
    return effect;
}

// The id and image path are fixed, so all elements built here share the same cache keys and differ
// in their effects alone. The chain tests rely on this when they look up an edited element's
// output with the original's key.
MotionDesignerRenderElement ImageElement(std::vector<MotionDesignerImageEffect> effects)
{
    MotionDesignerRenderElement element;
    element.id = L"logo";
    element.kind = 5;
    element.imagePath = L"/media/logo.png";
    element.imageEffects = std::move(effects);
    return element;
}

TEST(DesignerImageEffectIdentities, IdentifyEveryEffectUpToTheirIndex)
{
    MotionDesignerImageEffect last = Effect(0xFFFFFFFFu, 0);
    // Negative zero compares equal to 0.0 but has its sign bit set, so the pinned value below
    // holds only while the hash sees the bits rather than the numeric value.
    for (double& parameter : last.parameters)
    {
        parameter = -0.0;
    }
    const auto element = ImageElement({Effect(3, 0xFF102030u, 1.5), last});
    // These literals pin the hash itself: another field order, seed or number width changes them
    // even when the identities still tell effects apart. The second value covers both effects, not
    // just the last.
    EXPECT_EQ(Composition::ImageEffectPrefixIdentities(element),
              (std::vector<std::uint64_t>{0x46C25AE5E023C510ULL, 0xE30E1B5F5E4E5707ULL}));
    EXPECT_TRUE(Composition::ImageEffectPrefixIdentities(ImageElement({})).empty());
}

TEST(DesignerImageEffectIdentities, ChangeFromTheEditedEffectOn)
{
    const auto base = ImageElement({Effect(1, 0xFF000000u), Effect(2, 0xFF00FF00u), Effect(3, 0x80FFFFFFu)});
    const auto before = Composition::ImageEffectPrefixIdentities(base);

    struct Case
    {
        const char* name;
        std::size_t effect;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*edit)(MotionDesignerImageEffect&);
    };
    const Case cases[] = {
        {"colour", 1, [](MotionDesignerImageEffect& e) { e.color ^= 1; }},
        {"kind", 1, [](MotionDesignerImageEffect& e) { e.kind = 9; }},
        {"the last parameter", 0, [](MotionDesignerImageEffect& e) { e.parameters[15] = 0.25; }},
        {"0.0 to -0.0", 2, [](MotionDesignerImageEffect& e) { e.parameters[4] = -0.0; }},
    };
    // Every case starts from a fresh copy of base, so edits do not add up.
    for (const Case& c : cases)
    {
        auto edited = base;
        c.edit(edited.imageEffects[c.effect]);
        const auto after = Composition::ImageEffectPrefixIdentities(edited);
        ASSERT_EQ(after.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i)
        {
            // An identity covers its own effect and those before it. Editing effect 1 must leave
            // pass 0 equal and change passes 1 and 2; editing effect 0 must change all three.
            EXPECT_EQ(after[i] == before[i], i < c.effect) << c.name << ", pass " << i;
        }
    }
}

TEST(DesignerImageEffectIdentities, KeysJoinTheElementAndItsImage)
{
    const auto element = ImageElement({Effect(1, 0)});
    EXPECT_EQ(Composition::ImageEffectCacheKey(element), L"logo\x1F/media/logo.png");
    // The literal is split after each \x1F because a hex escape takes in every hex digit that
    // follows: the "d" of "designer" and the digit "0" would otherwise become part of it. The
    // slash after the first \x1F is no hex digit, so no split is needed there.
    EXPECT_EQ(Composition::ImageEffectPassCacheKey(element, 0), L"logo\x1F/media/logo.png\x1F"
                                                                L"designer-image-effect\x1F"
                                                                L"0");
    // A two-digit index shows that the pass number is written in decimal.
    EXPECT_EQ(Composition::ImageEffectPassCacheKey(element, 12), L"logo\x1F/media/logo.png\x1F"
                                                                 L"designer-image-effect\x1F"
                                                                 L"12");
}

TEST(DesignerImageEffectIdentities, ContentIdentityTakesTheFileSizeAndWriteTime)
{
    // Building the time from a raw tick count keeps the input independent of the clock and of any
    // real file.
    const std::filesystem::file_time_type time{std::filesystem::file_time_type::duration(5678)};
    EXPECT_EQ(Composition::ImageEffectContentIdentity(1234, time), 0xA7611100D055D797ULL);
    // One byte more in size is enough to change the identity. A changed write time is covered by
    // the chain test that moves image.writeTime.
    EXPECT_NE(Composition::ImageEffectContentIdentity(1235, time), 0xA7611100D055D797ULL);
}

TEST(DesignerImageEffectConstants, CarryTheEffectAndTheInputTexelSize)
{
    // The colour is packed as alpha, red, green, blue from the high byte down: 0x40 is alpha 64,
    // 0xFF red 255, 0x80 green 128 and 0x00 blue 0. The constants hold it as red, green, blue,
    // alpha, each divided by 255.
    MotionDesignerImageEffect effect = Effect(7, 0x40FF8000u, 0.1);
    effect.parameters[15] = -3.0;
    struct Case
    {
        std::uint32_t width;
        std::uint32_t height;
        float texelWidth;
        float texelHeight;
    };
    // A texel size is one over the input's size, so a height of 4 gives 0.25. A size of 0 counts
    // as 1, which keeps the division finite.
    const Case cases[] = {{1, 4, 1.0F, 0.25F}, {0, 0, 1.0F, 1.0F}, {320, 180, 1.0F / 320.0F, 1.0F / 180.0F}};
    for (const Case& c : cases)
    {
        const auto constants = Composition::BuildImageEffectConstants(effect, c.width, c.height);
        EXPECT_EQ(constants.kind, 7.0F);
        EXPECT_FLOAT_EQ(constants.texelWidth, c.texelWidth) << c.width;
        EXPECT_FLOAT_EQ(constants.texelHeight, c.texelHeight) << c.height;
        EXPECT_EQ(constants.reserved, 0u);
        // The double parameters are narrowed to float, so the comparison is with 0.1F and not with
        // 0.1.
        EXPECT_EQ(constants.parameters[0], 0.1F);
        EXPECT_EQ(constants.parameters[15], -3.0F);
        EXPECT_EQ(constants.color[0], 1.0F) << "red";
        EXPECT_FLOAT_EQ(constants.color[1], 128.0F / 255.0F) << "green";
        EXPECT_EQ(constants.color[2], 0.0F) << "blue";
        EXPECT_FLOAT_EQ(constants.color[3], 64.0F / 255.0F) << "alpha";
    }
}

// Passes that hand their input on unchanged, recording what they were asked to do.
class DesignerImageEffectChain : public BackendTest
{
protected:
    // One call of renderPass. The texel width and the kind come from the constants, the input
    // width from the resource, so a test can check that the two agree.
    struct Pass
    {
        std::wstring key;
        std::uint32_t inputWidth;
        float texelWidth;
        float kind;
    };

    void SetUp() override
    {
        // The base set-up must run first, since the code below uses device and the recording
        // lambda later uses backend.
        BackendTest::SetUp();
        image.texture = std::make_shared<StaticImageTexture>();
        const std::vector<std::uint8_t> pixels{1, 2, 3, 255, 4, 5, 6, 255};
        // The eight bytes load as one row of eight single-channel texels. This width of 8 is what
        // the pass tests expect as input width and, as 1/8, as texel width.
        image.texture->LoadR8Data(*device, pixels, 8, 1);
        image.fileSize = 100;
        image.writeTime = std::filesystem::file_time_type{std::filesystem::file_time_type::duration(42)};
        // Stands in for the GPU pass: it files an output under the key and lets it share the
        // input's texture and size. It sets neither chainIdentity nor textureIdentity, so the
        // stamps the tests find must come from the chain.
        renderPass = [this](const SourceTextureResource& input, const std::wstring& key,
                            const MotionDesignerImageEffectConstants& constants) -> SourceTextureResource&
        {
            passes.push_back({key, input.width, constants.texelWidth, constants.kind});
            SourceTextureResource& output = backend->AcquireResource(key);
            output.planes[0] = input.Texture();
            output.planeCount = 1;
            output.width = input.width;
            output.height = input.height;
            output.empty = false;
            return output;
        };
    }

    // Returns the keys of the passes rendered by this run, in order; an empty result means that
    // every stored output was reused. The record is cleared first, and stays in passes afterwards
    // for closer checks.
    std::vector<std::wstring> Run(const MotionDesignerRenderElement& element)
    {
        passes.clear();
        RunImageEffectChain(*backend, element, image, renderPass);
        std::vector<std::wstring> keys;
        for (const Pass& pass : passes)
        {
            keys.push_back(pass.key);
        }
        return keys;
    }

    static std::wstring Key(const MotionDesignerRenderElement& element, std::size_t index)
    {
        return Composition::ImageEffectPassCacheKey(element, index);
    }

    StaticAssetResource image;
    ImageEffectPassRenderer renderPass;
    std::vector<Pass> passes;
};

TEST_F(DesignerImageEffectChain, RendersEachPassOverThePreviousOutputAndStampsIt)
{
    const auto element = ImageElement({Effect(1, 0), Effect(2, 0), Effect(3, 0)});
    EXPECT_EQ(Run(element), (std::vector<std::wstring>{Key(element, 0), Key(element, 1), Key(element, 2)}));
    for (const Pass& pass : passes)
    {
        // The recorder copies its input's size to its output, so the width of 8 must reach all
        // three passes.
        EXPECT_EQ(pass.inputWidth, 8u);
        EXPECT_FLOAT_EQ(pass.texelWidth, 0.125F);
    }
    EXPECT_EQ(passes[2].kind, 3.0F);
    const auto prefix = Composition::ImageEffectPrefixIdentities(element);
    const std::uint64_t content = Composition::ImageEffectContentIdentity(image.fileSize, image.writeTime);
    for (std::size_t i = 0; i < 3; ++i)
    {
        const SourceTextureResource& stored = backend->SourceTextures().at(Key(element, i));
        EXPECT_EQ(stored.chainIdentity, prefix[i]);
        // The file's identity is the same on every pass, whereas chainIdentity differs from pass
        // to pass.
        EXPECT_EQ(stored.textureIdentity, content);
    }
    // Calls the chain directly rather than through Run, which would clear passes. The count
    // staying at 3 therefore proves that this second run added nothing.
    const SourceTextureResource* last = RunImageEffectChain(*backend, element, image, renderPass);
    EXPECT_EQ(last, &backend->SourceTextures().at(Key(element, 2))) << "the last pass's output is shown";
    EXPECT_TRUE(passes.size() == 3) << "a steady element renders nothing";
}

TEST_F(DesignerImageEffectChain, RerendersFromTheFirstChangedPass)
{
    const auto element = ImageElement({Effect(1, 0), Effect(2, 0xFF000000u), Effect(3, 0)});
    Run(element);

    auto colour = element;
    colour.imageEffects[1].color = 0xFF00FF00u;
    // Pass 0 does not depend on effect 1 and is kept. Pass 2 is unedited but takes pass 1's output
    // as input, so it must follow.
    EXPECT_EQ(Run(colour), (std::vector<std::wstring>{Key(element, 1), Key(element, 2)}));
    EXPECT_TRUE(Run(colour).empty());

    auto negativeZero = colour;
    negativeZero.imageEffects[2].parameters[0] = -0.0;
    EXPECT_EQ(Run(negativeZero), (std::vector<std::wstring>{Key(element, 2)}));

    // The file's stamp is part of every stored output, so a new write time invalidates the whole
    // chain although no effect changed.
    image.writeTime += std::chrono::seconds(1);
    EXPECT_EQ(Run(negativeZero).size(), 3u) << "a new image file renders every pass";

    // Drops the middle texture while both stamps stay valid, so the missing texture is the sole
    // reason to render.
    backend->SourceTextures().at(Key(element, 1)).planes[0].reset();
    EXPECT_EQ(Run(negativeZero), (std::vector<std::wstring>{Key(element, 1)}))
        << "an output without a texture is rendered again; the same picture comes out, so the next is kept";
}

TEST_F(DesignerImageEffectChain, ElementsSharingKeysShareOutputsOnlyWithEqualEffects)
{
    const auto first = ImageElement({Effect(1, 0)});
    auto twin = first;
    Run(first);
    EXPECT_TRUE(Run(twin).empty()) << "same id, image and effects share the output";
    twin.imageEffects[0].kind = 2;
    EXPECT_EQ(Run(twin).size(), 1u);
    // The twin's run has overwritten the output and its stamp under the shared key, so the first
    // element no longer finds its own identity there.
    EXPECT_EQ(Run(first).size(), 1u) << "different effects re-render each other's passes";
}

TEST_F(DesignerImageEffectChain, AnElementWithoutEffectsCreatesNoPasses)
{
    const std::size_t before = backend->SourceTextures().size();
    // A null result means there is no filtered output; the unchanged resource count shows that no
    // entry was made for it either.
    EXPECT_EQ(RunImageEffectChain(*backend, ImageElement({}), image, renderPass), nullptr);
    EXPECT_TRUE(passes.empty());
    EXPECT_EQ(backend->SourceTextures().size(), before);
}

TEST_F(DesignerImageEffectChain, FilterPassesChainTheEffectsOnTheGpu)
{
    // Two pixels (blue, green, red): invert fully, then brighten by 0.1.
    const std::vector<std::byte> pixels{std::byte{200}, std::byte{100}, std::byte{50},  std::byte{255},
                                        std::byte{0},   std::byte{255}, std::byte{128}, std::byte{255}};
    std::vector<std::byte> png;
    // The row stride is 8 bytes: two pixels of four bytes each.
    ASSERT_TRUE(Orvex::Native::Core::Image::EncodeBgra8(pixels, 2, 1, 8, png).succeeded);
    const std::vector<std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(png.data()),
                                          reinterpret_cast<const std::uint8_t*>(png.data()) + png.size());
    // Replaces the single-channel data from SetUp, so the chain starts from this 2 by 1 picture.
    image.texture->LoadPngData(*device, bytes);

    MotionDesignerImageEffect brighten = Effect(4, 0, 0.1);
    brighten.parameters[1] = 1.0;
    const auto element = ImageElement({Effect(3, 0, 1.0), brighten});
    auto target = FrameTarget(4, 4);
    // This overload takes the device and frame target instead of a pass renderer, so the real
    // filter passes run.
    const SourceTextureResource* output = RunImageEffectChain(*backend, *device, *target, element, image);
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output, &backend->SourceTextures().at(Key(element, 1)));
    // The output takes its size from the image, not from the 4 by 4 target.
    EXPECT_EQ(output->width, 2u);
    EXPECT_EQ(output->height, 1u);
    // The GPU work must have finished before ReadBack, or the pixels would not be there yet.
    CommitAndWait(*target);
    const auto result = output->Texture()->ReadBack();
    // Works on the 0 to 1 scale and clamps after both steps. Byte 200 inverts to 55 and gains
    // 25.5, giving 80.5 before rounding; byte 0 inverts to 255 and would reach 280.5, so it is
    // clamped to 255. Alpha is expected to stay 255.
    const auto expected = [](int byte)
    { return static_cast<std::uint8_t>(std::lround(std::clamp((255 - byte) / 255.0 + 0.1, 0.0, 1.0) * 255.0)); };
    EXPECT_TRUE(Orvex::Tests::Graphics::NearPixel(Pixel(result, 2, 0, 0),
                                                  {expected(200), expected(100), expected(50), 255}, 2));
    EXPECT_TRUE(
        Orvex::Tests::Graphics::NearPixel(Pixel(result, 2, 1, 0), {expected(0), expected(255), expected(128), 255}, 2));

    auto again = FrameTarget(4, 4);
    EXPECT_EQ(RunImageEffectChain(*backend, *device, *again, element, image), output) << "a steady element is reused";
    CommitAndWait(*again);
}

} // namespace
