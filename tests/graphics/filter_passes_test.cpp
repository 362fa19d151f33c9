/*
 * Records filter passes through the backend's RenderFilterPass and checks three results: the
 * pixels read back, the description in the returned resource, and the entry left in the backend's
 * map under the pass key. The usual path is to make a frame target, record passes into it, call
 * CommitAndWait and then read the output back, because earlier the GPU may not have finished the
 * work. Plain passes go through the fixture's Copy; other tests call RenderFilterPass directly to
 * choose shader, constants, assets and auxiliaries. Passes under one key rewrite one map entry, so
 * a later pass can reuse or replace an earlier target.
 */
#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/TransitionShaderConstants.h"
#include "tests/graphics/support/BackendFixture.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;
namespace Gpu = Orvex::Platform::Gpu;

namespace
{

// Returns a view of the object's own memory, not a copy, so the value must outlive the span. The
// view covers sizeof(T) bytes, padding included, which is the layout handed to the shader.
template <typename T>
std::span<const std::uint8_t> Bytes(const T& value)
{
    return {reinterpret_cast<const std::uint8_t*>(&value), sizeof(T)};
}

// The bytes are in BGRA order: kBlue has its 255 first and kRed has it third.
constexpr std::array<std::uint8_t, 4> kWhite{255, 255, 255, 255};
constexpr std::array<std::uint8_t, 4> kBlue{255, 0, 0, 255};
constexpr std::array<std::uint8_t, 4> kRed{0, 0, 255, 255};

} // namespace

class FilterPassTest : public BackendTest
{
protected:
    // A plain copy of the input through the basic shader at opacity 1.
    SourceTextureResource Copy(const RenderTarget& frame, const SourceTextureResource& input,
                               const std::wstring& key, std::uint32_t width, std::uint32_t height,
                               std::uint32_t pixelFormat = Gpu::kPixelFormatBGRA8Unorm)
    {
        // The four null pointers are the first and second asset and the first and second
        // auxiliary; with none given, the extra texture slots fall back to the input.
        return backend->RenderFilterPass(*device, frame, input, key, kBasicTexturedPixelShader, Bytes(opacity), 0,
                                         width, height, MetalSceneRendererBackend::kFilterPassQuad, 1, nullptr,
                                         nullptr, nullptr, nullptr, pixelFormat);
    }

    // Makes a 2 x 2 single-channel texture, so the four bytes are one per texel. A value of 255
    // samples as 1.0 in red.
    std::shared_ptr<StaticImageTexture> MaskAsset(std::uint8_t value)
    {
        auto texture = std::make_shared<StaticImageTexture>();
        const std::vector<std::uint8_t> bytes(4, value);
        texture->LoadR8Data(*device, bytes, 2, 2);
        return texture;
    }

    // Call this after CommitAndWait, when the pass has been carried out. The bytes have the layout
    // of the target's format, so the texel size depends on it: 4 bytes for BGRA8, 8 for RG32Float.
    static std::vector<std::uint8_t> ReadOutput(const SourceTextureResource& output)
    {
        return output.outputTarget->Texture()->ReadBack();
    }

    // A member rather than a literal, because Bytes needs an object that is still there when the
    // pass reads the span.
    float opacity = 1.0F;
};

TEST(FilterPassKeyTest, JoinsTheBaseAndTheStepWithTheUnitSeparator)
{
    const std::wstring key = MetalSceneRendererBackend::FilterPassKey(L"a", L"b");
    // The literal is split because a hex escape takes as many hex digits as follow: "\x1Fb" would
    // be the single character 0x1FB.
    EXPECT_EQ(key, std::wstring(L"a\x1F" L"b"));
    EXPECT_EQ(key.size(), 3U);
    // A joined key can serve as the base of another, which gives steps inside a chain their own
    // entries.
    const std::wstring nested = MetalSceneRendererBackend::FilterPassKey(
        MetalSceneRendererBackend::FilterPassKey(L"out", L"chain-0-blur"), L"kawase-down-1");
    EXPECT_EQ(nested, std::wstring(L"out\x1F" L"chain-0-blur\x1F" L"kawase-down-1"));
    // Empty parts do not drop the separator, so the result has length 1.
    EXPECT_EQ(MetalSceneRendererBackend::FilterPassKey(L"", L""), std::wstring(1, L'\x1F'));
}

// The input and the existing map entry are filled with distinct values, so that each checked
// output field shows whether it came from the input, from the old entry or from the pass itself.
TEST_F(FilterPassTest, ReplacesEveryPixelAndDescribesTheOutput)
{
    auto frame = FrameTarget(4, 4);
    // Half-transparent: blending over the cleared target would darken the colour.
    SourceTextureResource input = TextureResource(SolidTexture(2, 2, {200, 100, 50, 128}));
    // Apart from the size, these values differ from the expected ones, so a field copied from the
    // input by mistake would show up: pixel format 7 must become 1, colour space 4 must become 1,
    // and two planes must become one.
    input.format.size = 128;
    input.format.pixelFormat = 7;
    input.format.colorSpace = 4;
    input.format.colorRange = 1;
    input.format.transferFunction = 3;
    input.format.planeCount = 2;
    input.format.planes[1].elementSize = 2;
    input.contentRevision = 41;
    input.textureIdentity = 42;
    input.flags = kSourceTextureBlendHintB;
    input.blendHint = true;
    input.keepAlive = std::make_shared<int>(1);

    const std::wstring key = MetalSceneRendererBackend::FilterPassKey(L"out", L"copy");
    // Creates the entry before the pass runs. Its origin, publication id and layout must survive
    // the pass, while its keepAlive must be released.
    SourceTextureResource& existing = backend->AcquireResource(key);
    existing.origin.Generation = 3;
    existing.publicationId = 9;
    existing.keepAlive = std::make_shared<int>(2);
    auto layout = std::make_shared<const Orvex::Native::Runtime::Av::VideoFrameLayout>();
    existing.layout = layout;

    // The 8 x 4 output differs from both the 2 x 2 input and the 4 x 4 frame, so its size can come
    // from the arguments alone.
    const SourceTextureResource output = Copy(*frame, input, key, 8, 4);
    CommitAndWait(*frame);

    const auto pixels = ReadOutput(output);
    ASSERT_EQ(output.outputTarget->Width(), 8U);
    ASSERT_EQ(output.outputTarget->Height(), 4U);
    // Two opposite corners and one inner pixel show that the quad covers the whole target. With
    // source-alpha blending over black, the 200 would come out near 200 * 128 / 255 = 100.
    for (const auto& [x, y] : {std::pair{0U, 0U}, std::pair{7U, 3U}, std::pair{3U, 2U}})
    {
        EXPECT_TRUE(NearPixel(Pixel(pixels, 8, x, y), {200, 100, 50, 128})) << x << "," << y;
    }

    EXPECT_EQ(output.format.size, 128U);
    EXPECT_EQ(output.format.pixelFormat, 1U);
    EXPECT_EQ(output.format.colorSpace, 1U);
    EXPECT_EQ(output.format.colorRange, 2U);
    EXPECT_EQ(output.format.transferFunction, 1U);
    EXPECT_EQ(output.format.width, 8U);
    EXPECT_EQ(output.format.height, 4U);
    EXPECT_EQ(output.format.planeCount, 1U);
    // The plane records come from the input as they were.
    EXPECT_EQ(output.format.planes[1].elementSize, 2U);
    EXPECT_EQ(output.width, 8U);
    EXPECT_EQ(output.height, 4U);
    EXPECT_EQ(output.planeCount, 1U);
    // Revision and identity pass through from the input, so the output still tells which content
    // it was made from.
    EXPECT_EQ(output.contentRevision, 41U);
    EXPECT_EQ(output.textureIdentity, 42U);
    // The blend hints describe the input's pixels and are not inherited; they are set again from
    // the shader that ran.
    EXPECT_EQ(output.flags, 0U);
    EXPECT_FALSE(output.blendHint);
    EXPECT_FALSE(output.empty);
    // Neither the input's keepAlive (1) nor the old entry's (2) is carried over, because the
    // output owns its pixels through outputTarget.
    EXPECT_FALSE(output.keepAlive);
    EXPECT_EQ(output.origin.Generation, 3U);
    EXPECT_EQ(output.publicationId, 9U);
    EXPECT_EQ(output.layout, layout);

    // The entry stays in the map for later passes; the returned value is a copy of it.
    const auto stored = backend->SourceTextures().find(key);
    // Fatal on failure, since the lines below dereference the iterator.
    ASSERT_NE(stored, backend->SourceTextures().end());
    EXPECT_EQ(stored->second.outputTarget, output.outputTarget);
    EXPECT_EQ(stored->second.textureIdentity, 42U);
    EXPECT_FALSE(stored->second.keepAlive);
}

// Width and height are raised from 0 to 1, in the target as well as in the description, so a
// degenerate size still gives a texture that can be drawn and read.
TEST_F(FilterPassTest, AZeroSizedPassRendersOneTexel)
{
    auto frame = FrameTarget(4, 4);
    const SourceTextureResource output = Copy(*frame, TextureResource(SolidTexture(2, 2, kBlue)), L"zero", 0, 0);
    CommitAndWait(*frame);
    EXPECT_EQ(output.width, 1U);
    EXPECT_EQ(output.height, 1U);
    EXPECT_EQ(output.format.width, 1U);
    EXPECT_EQ(output.format.height, 1U);
    ASSERT_EQ(output.outputTarget->Width(), 1U);
    ASSERT_EQ(output.outputTarget->Height(), 1U);
    EXPECT_TRUE(NearPixel(Pixel(ReadOutput(output), 1, 0, 0), kBlue));
}

TEST_F(FilterPassTest, ALaterPassReusesTheTargetWhileSizeAndFormatMatch)
{
    auto frame = FrameTarget(4, 4);
    const SourceTextureResource input = TextureResource(SolidTexture(2, 2, kBlue));
    // Holding the first target keeps its address in use, so the inequality below cannot fail
    // through a new target landing at the same place.
    const auto first = Copy(*frame, input, L"k", 4, 4).outputTarget;
    EXPECT_EQ(Copy(*frame, input, L"k", 4, 4).outputTarget, first);
    // Changing the height from 4 to 2 is enough to get a new target under the same key.
    EXPECT_NE(Copy(*frame, input, L"k", 4, 2).outputTarget, first);
    CommitAndWait(*frame);
}

TEST_F(FilterPassTest, TheOutputFormatFollowsTheTargetFormat)
{
    struct Case
    {
        std::uint32_t targetFormat;
        std::uint32_t pixelFormat;
    };
    // The cases share the key "fmt" and the size 2 x 2, so from the second case on the entry's
    // target has to be replaced because of its format alone.
    for (const Case& c : {Case{Gpu::kPixelFormatBGRA8Unorm, 1}, Case{Gpu::kPixelFormatRGBA16Float, 12},
                          Case{Gpu::kPixelFormatRG32Float, 13}})
    {
        SCOPED_TRACE(c.targetFormat);
        auto frame = FrameTarget(4, 4);
        const SourceTextureResource output =
            Copy(*frame, TextureResource(SolidTexture(2, 2, {0, 128, 255, 255})), L"fmt", 2, 2, c.targetFormat);
        CommitAndWait(*frame);
        EXPECT_EQ(output.format.pixelFormat, c.pixelFormat);
        EXPECT_EQ(output.outputTarget->Format(), c.targetFormat);
    }

    // The two-channel float target holds red and green of the input.
    auto frame = FrameTarget(4, 4);
    // In BGRA order this input is blue 0, green 128 and red 255, so the expected texel is (1.0,
    // 128 / 255), about (1.0, 0.502).
    const SourceTextureResource output = Copy(*frame, TextureResource(SolidTexture(2, 2, {0, 128, 255, 255})),
                                              L"field", 2, 2, Gpu::kPixelFormatRG32Float);
    CommitAndWait(*frame);
    const auto bytes = ReadOutput(output);
    // Four texels of two 4-byte floats make 32 bytes.
    ASSERT_EQ(bytes.size(), 2U * 2U * 8U);
    float texel[2];
    // Offset 24 is the fourth texel, (1, 1). Copying the bytes avoids reading floats through a
    // byte pointer.
    std::memcpy(texel, bytes.data() + 8 * 3, sizeof(texel));
    EXPECT_NEAR(texel[0], 1.0F, 1e-3F);
    EXPECT_NEAR(texel[1], 128.0F / 255.0F, 1e-3F);
}

TEST_F(FilterPassTest, EffectShadersReportPremultipliedOutput)
{
    // The case table below holds spans into this vector, into fast and into opacity, so these must
    // live until the loop ends.
    const std::vector<std::uint8_t> effectBlock(FrameEncoder::kEffectParameterBytes, 0);
    const TexturedDrawConstants fast(1.0F);
    struct Case
    {
        ShaderId shader;
        std::span<const std::uint8_t> constants;
        std::uint32_t constantsIndex;
        bool premultiplied;
    };
    for (const Case& c : {Case{kTexturedEffectPixelShader, effectBlock, 0, true},
                          Case{kPointwiseTexturedPixelShader, effectBlock, 0, true},
                          Case{kFastTexturedPixelShader, Bytes(fast.fast), 0, false},
                          Case{kBasicTexturedPixelShader, Bytes(opacity), 0, false}})
    {
        SCOPED_TRACE(static_cast<int>(c.shader));
        auto frame = FrameTarget(4, 4);
        const SourceTextureResource output = backend->RenderFilterPass(
            *device, *frame, TextureResource(SolidTexture(2, 2, kBlue)), L"fx", c.shader, c.constants,
            c.constantsIndex, 2, 2, MetalSceneRendererBackend::kFilterPassQuad, 3, nullptr, nullptr, nullptr,
            nullptr, Gpu::kPixelFormatBGRA8Unorm);
        CommitAndWait(*frame);
        // Flags and blendHint say the same thing in two forms and must agree: 2 with true for the
        // two effect shaders, 0 with false for the other two.
        EXPECT_EQ(output.flags, c.premultiplied ? 2U : 0U);
        EXPECT_EQ(output.blendHint, c.premultiplied);
    }
}

// Slots 1 and 2 are resolved separately by the same rule: auxiliary, else asset, else input. Two
// luma transition passes per case make the choice visible as a colour.
TEST_F(FilterPassTest, SlotsPreferTheAuxiliaryThenTheAssetThenTheInput)
{
    const SourceTextureResource input = TextureResource(SolidTexture(2, 2, kWhite));
    const SourceTextureResource blue = TextureResource(SolidTexture(2, 2, kBlue));
    const SourceTextureResource bright = TextureResource(SolidTexture(2, 2, kWhite));
    // R8 masks sample as red: a full one is red, an empty one black; both are dark.
    StaticAssetResource redAsset{MaskAsset(255)};
    StaticAssetResource blackAsset{MaskAsset(0)};

    struct Case
    {
        const char* name;
        const StaticAssetResource* firstAsset;
        const StaticAssetResource* secondAsset;
        const SourceTextureResource* firstAuxiliary;
        const SourceTextureResource* secondAuxiliary;
        std::array<std::uint8_t, 4> slot1;
        // Whether slot 2 is dark (the luma pattern then shows slot 1 at progress 0.5).
        bool slot2Dark;
    };
    // For example, a red first asset with a blue first auxiliary must give blue in slot 1. In the
    // last case the bright second auxiliary hides the black asset, so slot 2 is not dark.
    const Case cases[] = {
        {"nothing given: the input in both", nullptr, nullptr, nullptr, nullptr, kWhite, false},
        {"a first asset only: it in 1, the input in 2", &redAsset, nullptr, nullptr, nullptr, kRed, false},
        {"the auxiliary before the asset", &redAsset, nullptr, &blue, nullptr, kBlue, false},
        {"a second asset in 2", nullptr, &blackAsset, &blue, nullptr, kBlue, true},
        {"the second auxiliary before the asset", nullptr, &blackAsset, &blue, &bright, kBlue, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // At progress 1.0 the transition has finished and shows slot 1 whatever the pattern holds.
        LumaTransitionConstants showSlot1;
        showSlot1.progress = 1.0F;
        // Halfway through, slot 2 decides: a dark pattern shows slot 1, a bright one still shows
        // the white input.
        LumaTransitionConstants bySlot2;
        bySlot2.progress = 0.5F;
        bySlot2.patternMode = 100.0F;

        auto frame = FrameTarget(4, 4);
        const auto pass = [&](const LumaTransitionConstants& constants, const wchar_t* key)
        {
            return backend->RenderFilterPass(*device, *frame, input, key, kLumaTransitionPixelShader,
                                             Bytes(constants), 1, 2, 2, MetalSceneRendererBackend::kFilterPassQuad,
                                             3, c.firstAsset, c.secondAsset, c.firstAuxiliary, c.secondAuxiliary,
                                             Gpu::kPixelFormatBGRA8Unorm);
        };
        // The two passes have separate keys; with one key the second would draw over the first's
        // target before either is read back.
        const SourceTextureResource first = pass(showSlot1, L"slot1");
        const SourceTextureResource second = pass(bySlot2, L"slot2");
        CommitAndWait(*frame);
        EXPECT_TRUE(NearPixel(Pixel(ReadOutput(first), 2, 1, 1), c.slot1));
        EXPECT_TRUE(NearPixel(Pixel(ReadOutput(second), 2, 1, 1), c.slot2Dark ? c.slot1 : kWhite));
    }
}

TEST_F(FilterPassTest, ALaterPassReadsAnEarlierOutputThroughTheMap)
{
    auto frame = FrameTarget(4, 4);
    Copy(*frame, TextureResource(SolidTexture(2, 2, kRed)), L"first", 4, 4);
    // The entry is its own input: the pass must hold it while it rewrites the entry.
    const SourceTextureResource second =
        Copy(*frame, backend->SourceTextures().at(L"first"), L"second", 2, 2);
    // Asking for 3 x 3 after 2 x 2 forces a new target, so the pass does not sample the texture it
    // draws into. The earlier result still holds the old target, which keeps it readable below.
    const SourceTextureResource again = Copy(*frame, backend->SourceTextures().at(L"second"), L"second", 3, 3);
    CommitAndWait(*frame);
    EXPECT_TRUE(NearPixel(Pixel(ReadOutput(second), 2, 1, 1), kRed));
    EXPECT_TRUE(NearPixel(Pixel(ReadOutput(again), 3, 2, 2), kRed));
}

TEST_F(FilterPassTest, AnInputWithoutAUsableTextureFailsBeforeAnythingIsMade)
{
    auto frame = FrameTarget(4, 4);
    SourceTextureResource incomplete = TextureResource(SolidTexture(2, 2, kBlue));
    // A converted target whose content is not complete hides the plane texture.
    incomplete.outputTarget = std::make_shared<RenderTarget>();
    // The target exists but nothing has been drawn into it, so its content is not complete.
    incomplete.outputTarget->CreateOwned(*device, Gpu::kPixelFormatBGRA8Unorm, 2, 2,
                                         Gpu::kTextureUsageShaderRead | Gpu::kTextureUsageRenderTarget);
    ASSERT_FALSE(incomplete.outputTarget->ContentComplete());

    // The default resource has no texture at all; the other has one that may not be used yet. Both
    // must fail in the same way.
    for (const SourceTextureResource& input : {SourceTextureResource{}, incomplete})
    {
        try
        {
            Copy(*frame, input, L"missing", 2, 2);
            // Records the failure without leaving the test, so the second input is still tried.
            ADD_FAILURE() << "the pass ran";
        }
        catch (const GraphicsException& error)
        {
            EXPECT_STREQ(error.what(), "A Metal filter input texture is unavailable.");
            EXPECT_EQ(error.NativeError(), 22);
            EXPECT_EQ(error.Kind(), GraphicsFailureKind::General);
        }
        // The check on the input has to come before the entry is acquired, or a failed pass would
        // leave an empty entry under its key.
        EXPECT_FALSE(backend->SourceTextures().contains(L"missing"));
    }
}

TEST_F(FilterPassTest, AFailedDrawPropagatesAndLeavesTheEncoderFree)
{
    auto frame = FrameTarget(4, 4);
    const SourceTextureResource input = TextureResource(SolidTexture(2, 2, kBlue));
    // The effect shader refuses a block of 48 bytes; the passes that succeed give it
    // kEffectParameterBytes.
    const std::vector<std::uint8_t> shortBlock(48, 0);
    EXPECT_THROW(backend->RenderFilterPass(*device, *frame, input, L"bad", kTexturedEffectPixelShader, shortBlock, 0,
                                           2, 2, MetalSceneRendererBackend::kFilterPassQuad, 3, nullptr, nullptr,
                                           nullptr, nullptr, Gpu::kPixelFormatBGRA8Unorm),
                 GraphicsException);
    // Metal allows one open encoder per command buffer, so an encoder left active by the exception
    // would block the next pass. The good pass into the same frame then shows that it can still be
    // used.
    EXPECT_FALSE(backend->Encoder(*device).Active());
    const SourceTextureResource output = Copy(*frame, input, L"good", 2, 2);
    CommitAndWait(*frame);
    EXPECT_TRUE(NearPixel(Pixel(ReadOutput(output), 2, 0, 0), kBlue));
}
