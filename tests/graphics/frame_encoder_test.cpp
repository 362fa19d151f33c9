/*
 * Drives the frame encoder on a real device and checks the pixels, errors and counters that come
 * out. A frame runs from Begin on a target that has a command buffer, through any number of draws,
 * to Submit or Cancel; the test then commits the command buffer itself, waits for it and reads the
 * texture back. Expected pixels are computed on the CPU, by a blend formula or a bilinear sampler.
 * The later tests cover publication to another process, the pipeline cache and the reuse of upload
 * memory across frames.
 */
#include "runtime/graphics/FrameEncoder.h"
#include "tests/graphics/support/GraphicsTestSupport.h"
#include "tests/graphics/support/SurfaceReader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
namespace Gpu = Orvex::Platform::Gpu;
using Orvex::Tests::Graphics::GraphicsDeviceTest;
using Orvex::Tests::Graphics::Thrown;
using Orvex::Tests::Graphics::ThrownBy;

constexpr std::uint64_t kRenderUsage = Gpu::kTextureUsageRenderTarget | Gpu::kTextureUsageShaderRead;
using Rgba = std::array<float, 4>;

class FrameEncoding : public GraphicsDeviceTest
{
protected:
    // The encoder is built from the device, so the base fixture has to run first; TearDown goes in
    // the opposite order and drops the encoder before the base cleans up.
    void SetUp() override
    {
        GraphicsDeviceTest::SetUp();
        encoder = std::make_unique<FrameEncoder>(*device);
    }
    void TearDown() override
    {
        encoder.reset();
        GraphicsDeviceTest::TearDown();
    }

    // Returns a target that Begin will accept: it owns its texture and already carries a fresh
    // command buffer. A test that draws another frame into it must set a new command buffer first.
    RenderTarget OwnedTarget(std::uint32_t width, std::uint32_t height, std::uint32_t format = 70)
    {
        RenderTarget target;
        target.CreateOwned(*device, format, width, height, kRenderUsage);
        target.SetCommandBuffer(Gpu::CommandBuffer::Create(device->Device()));
        return target;
    }

    // Submit ends the encoding but does not commit, so this step is what makes the GPU run. Call
    // it before ReadBack, or the pixels may not be drawn yet. The ASSERT leaves just this helper,
    // not the calling test.
    void Finish(RenderTarget& target)
    {
        target.CommandBuffer()->Commit();
        target.CommandBuffer()->WaitUntilCompleted();
        ASSERT_EQ(target.CommandBuffer()->Status(), Gpu::kCommandBufferCompleted);
    }

    // A request whose inline quad covers the whole target.
    static CompositorDrawRequest FullTarget()
    {
        CompositorDrawRequest request;
        // Each vertex is a clip space position followed by a texture coordinate, in strip order:
        // top left, top right, bottom left, bottom right. Clip space y points up while v points
        // down, so y = 1 goes with v = 0.
        request.vertices[0] = {-1, 1, 0, 0};
        request.vertices[1] = {1, 1, 1, 0};
        request.vertices[2] = {-1, -1, 0, 1};
        request.vertices[3] = {1, -1, 1, 1};
        return request;
    }

    static CompositorDrawRequest Solid(const Rgba& color)
    {
        // The request keeps a pointer to the colour, so the colour must outlive this call. One
        // copy per thread is shared by all requests made here: a second call with another colour
        // also recolours an earlier request that has not been drawn yet.
        static thread_local Rgba constants;
        constants = color;
        CompositorDrawRequest request = FullTarget();
        request.shader = kSolidColorPixelShader;
        request.blendMode = kBlendReplace;
        request.fragmentParameters = constants.data();
        request.fragmentParameterLength = sizeof(constants);
        return request;
    }

    static std::array<std::uint8_t, 4> Pixel(const std::vector<std::uint8_t>& pixels, std::uint32_t width,
                                             std::uint32_t x, std::uint32_t y)
    {
        // Rows are tightly packed with four bytes a pixel. In a picture 8 wide, pixel (2, 1)
        // starts at byte (1 * 8 + 2) * 4 = 40. The coordinates are not checked.
        const std::uint8_t* p = &pixels[(y * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }

    std::unique_ptr<FrameEncoder> encoder;
};

TEST_F(FrameEncoding, RefusesInvalidRequestsAndOutOfFrameCalls)
{
    RenderTarget target = OwnedTarget(4, 4);
    // No Begin has run yet, so even a well-formed draw, a submit and a retain are refused, each
    // with its own message.
    EXPECT_EQ(ThrownBy([&] { encoder->Draw(Solid({1, 0, 0, 1})); }),
              (Thrown{"The Metal compositor draw request is invalid.", 0}));
    EXPECT_EQ(ThrownBy([&] { encoder->Submit(); }), (Thrown{"No Metal compositor frame is active.", 0}));
    EXPECT_EQ(ThrownBy([&] { encoder->Retain(std::make_shared<int>(1)); }),
              (Thrown{"A Metal compositor resource lifetime is invalid.", 0}));
    // This target has a texture but no command buffer, which Begin rejects.
    RenderTarget withoutCommands;
    withoutCommands.CreateOwned(*device, 70, 4, 4, kRenderUsage);
    EXPECT_EQ(ThrownBy([&] { encoder->Begin(withoutCommands, {0, 0, 0, 0}); }),
              (Thrown{"The Metal compositor render target is invalid.", 0}));

    encoder->Begin(target, {0, 0, 0, 0});
    // A second Begin inside an open frame gives the same message as a bad target, and the first
    // frame must survive it, since the cases below draw into it.
    EXPECT_EQ(ThrownBy([&] { encoder->Begin(target, {0, 0, 0, 0}); }),
              (Thrown{"The Metal compositor render target is invalid.", 0}));
    EXPECT_EQ(ThrownBy([&] { encoder->Retain(nullptr); }),
              (Thrown{"A Metal compositor resource lifetime is invalid.", 0}));
    const CompositorVertex six[6]{};
    struct Case
    {
        const char* name;
        // A plain function pointer can hold just lambdas without captures, so the vertices are
        // passed in as an argument.
        void (*change)(CompositorDrawRequest&, const CompositorVertex*);
        const char* message;
    };
    const Case cases[] = {
        {"no shader", [](CompositorDrawRequest& r, const CompositorVertex*) { r.shader = 27; },
         "The Metal compositor draw request is invalid."},
        {"buffer index 2", [](CompositorDrawRequest& r, const CompositorVertex*) { r.fragmentParameterIndex = 2; },
         "The Metal compositor draw request is invalid."},
        {"four textures", [](CompositorDrawRequest& r, const CompositorVertex*) { r.sourceTextureCount = 4; },
         "The Metal compositor draw request is invalid."},
        {"list of 4",
         [](CompositorDrawRequest& r, const CompositorVertex* v) {
             r.vertexData = v;
             r.vertexCount = 4;
             // Kind 1 is a triangle list. Four vertices do not make whole triangles, while the six
             // drawn after the loop do.
             r.primitiveKind = 1;
         },
         "The Metal compositor draw request is invalid."},
        {"two vertices",
         [](CompositorDrawRequest& r, const CompositorVertex* v) {
             r.vertexData = v;
             r.vertexCount = 2;
         },
         "The Metal compositor draw request is invalid."},
        {"4097 parameter bytes", [](CompositorDrawRequest& r, const CompositorVertex*) { r.fragmentParameterLength = 4097; },
         "The Metal compositor draw request is invalid."},
        {"missing texture", [](CompositorDrawRequest& r, const CompositorVertex*) { r.sourceTextureCount = 1; },
         "A Metal compositor source texture is unavailable."},
        {"1487 effect bytes",
         [](CompositorDrawRequest& r, const CompositorVertex*) {
             r.shader = kTexturedEffectPixelShader;
             // One byte short of the 1488 byte block that the effect variant test fills.
             r.fragmentParameterLength = 1487;
         },
         "The Metal effect parameter contract is invalid."},
    };
    std::vector<std::uint8_t> parameters(4096);
    for (const Case& c : cases)
    {
        CompositorDrawRequest request = Solid({1, 0, 0, 1});
        c.change(request, six);
        // The colour behind Solid is 16 bytes long, so longer requests are pointed at the larger
        // buffer. The 4097 byte case claims one byte more than that buffer has and relies on the
        // draw being refused by its length before anything is read.
        if (request.fragmentParameterLength > 16)
        {
            request.fragmentParameters = parameters.data();
        }
        EXPECT_EQ(ThrownBy([&] { encoder->Draw(request); }).message, c.message) << c.name;
    }
    // A list of six is fine, and a failed draw leaves the frame active.
    CompositorDrawRequest list = Solid({1, 0, 0, 1});
    list.vertexData = six;
    list.vertexCount = 6;
    list.primitiveKind = 1;
    // None of the refused draws may have closed or spoiled the frame, so a valid draw and a submit
    // still go through.
    EXPECT_NO_THROW(encoder->Draw(list));
    EXPECT_TRUE(encoder->Active());
    encoder->Submit();
    Finish(target);
}

TEST_F(FrameEncoding, BoundsTheDrawsOfOneFrame)
{
    RenderTarget target = OwnedTarget(2, 2);
    // The second frame must accept the full number of draws again, which shows that the budget is
    // counted per frame and starts anew at Begin.
    for (int frame = 0; frame < 2; ++frame)
    {
        target.SetCommandBuffer(Gpu::CommandBuffer::Create(device->Device()));
        encoder->Begin(target, {0, 0, 0, 0});
        for (std::uint32_t i = 0; i < FrameEncoder::kMaximumDraws; ++i)
        {
            encoder->Draw(Solid({1, 0, 0, 1}));
        }
        // The first draw past the limit throws, yet the frame stays open and can be submitted with
        // the draws it already holds.
        EXPECT_EQ(ThrownBy([&] { encoder->Draw(Solid({1, 0, 0, 1})); }),
                  (Thrown{"The Metal compositor frame exceeds its bounded draw budget.", 12}));
        encoder->Submit();
        Finish(target);
    }
}

TEST_F(FrameEncoding, BoundsTheGeometryOfOneFrameAndUploadsLargeDrawsInABuffer)
{
    RenderTarget target = OwnedTarget(4, 4);
    encoder->Begin(target, {0, 0, 0, 1});
    // Degenerate strips: 1048576 vertices at the origin cover no pixel.
    std::vector<CompositorVertex> vertices(FrameEncoder::kMaximumVerticesPerDraw);
    CompositorDrawRequest large = Solid({1, 0, 0, 1});
    large.vertexData = vertices.data();
    large.vertexCount = vertices.size();
    // Four draws of 1048576 vertices, 4194304 in all, fit the frame's geometry budget; the fifth
    // does not.
    for (int i = 0; i < 4; ++i)
    {
        encoder->Draw(large);
    }
    EXPECT_EQ(ThrownBy([&] { encoder->Draw(large); }),
              (Thrown{"The Metal compositor geometry exceeds its bounded upload budget.", 12}));
    // The budget is already used up here, so getting the invalid request message shows that the
    // limit per draw is checked before the budget.
    large.vertexCount = FrameEncoder::kMaximumVerticesPerDraw + 1;
    EXPECT_EQ(ThrownBy([&] { encoder->Draw(large); }).message, "The Metal compositor draw request is invalid.");
    // 257 vertices go through a buffer of their own: a strip whose last triangles cover
    // the whole target.
    std::vector<CompositorVertex> many(257);
    // Vertices 0 to 252 stay at the origin and the last four form the full quad, so the target
    // turns green just when the tail of the upload arrives intact.
    many[253] = {-1, 1, 0, 0};
    many[254] = {1, 1, 1, 0};
    many[255] = {-1, -1, 0, 1};
    many[256] = {1, -1, 1, 1};
    encoder->Submit();
    Finish(target);
    // The earlier command buffer has completed, so the next frame in the same target needs a new
    // one.
    target.SetCommandBuffer(Gpu::CommandBuffer::Create(device->Device()));
    encoder->Begin(target, {0, 0, 0, 1});
    CompositorDrawRequest buffered = Solid({0, 1, 0, 1});
    buffered.vertexData = many.data();
    buffered.vertexCount = many.size();
    encoder->Draw(buffered);
    encoder->Submit();
    Finish(target);
    EXPECT_EQ(Pixel(target.Texture()->ReadBack(), 4, 2, 2), (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
}

TEST_F(FrameEncoding, ComputesTheEffectVariantFromItsSwitches)
{
    std::vector<std::uint8_t> parameters(1488);
    EXPECT_EQ(FrameEncoder::EffectVariant(parameters.data()), 0u);
    // The block is raw bytes, so floats are copied in at their byte offsets. 0.75 at offset 1036
    // switches on bit 19.
    const float on = 0.75F;
    std::memcpy(&parameters[1036], &on, 4);
    EXPECT_EQ(FrameEncoder::EffectVariant(parameters.data()), 1u << 19);
    const float half = 0.5F;
    // 0.5 at offset 48 adds no bit, while 0.75 at offset 1108 adds bit 18 next to the bit 19 still
    // set from before.
    std::memcpy(&parameters[48], &half, 4);
    std::memcpy(&parameters[1108], &on, 4);
    EXPECT_EQ(FrameEncoder::EffectVariant(parameters.data()), (1u << 19) | (1u << 18));
}

TEST_F(FrameEncoding, ClipsToTheDestinationAndTheClipRectangle)
{
    RenderTarget target = OwnedTarget(8, 8);
    encoder->Begin(target, {0, 0, 1, 1});
    CompositorDrawRequest rect = Solid({1, 0, 0, 1});
    // The destination reaches from row 1 to row 101 and is cut at the target's lower edge, leaving
    // columns 2 to 4 and rows 1 to 7.
    rect.destinationX = 2;
    rect.destinationY = 1;
    rect.destinationWidth = 3;
    rect.destinationHeight = 100;
    encoder->Draw(rect);
    CompositorDrawRequest outside = Solid({0, 1, 0, 1});
    // Starts at the right edge of a target 8 wide, so nothing is left to draw. The call must pass
    // quietly instead of failing.
    outside.destinationX = 8;
    outside.destinationWidth = 4;
    outside.destinationHeight = 4;
    encoder->Draw(outside);
    // Reaches far past the target and is cut to the 2 x 2 corner at (6, 6). The draw after it sets
    // no destination, so the clip alone limits it.
    encoder->SetClipRect(ScissorRect{6, 6, 100, 100});
    CompositorDrawRequest clipped = Solid({0, 1, 0, 1});
    encoder->Draw(clipped);
    // The clip holds pixel (0, 0) alone and the destination starts at (4, 4). They do not overlap,
    // so no white pixel may appear.
    encoder->SetClipRect(ScissorRect{0, 0, 1, 1});
    CompositorDrawRequest disjoint = Solid({1, 1, 1, 1});
    disjoint.destinationX = 4;
    disjoint.destinationY = 4;
    disjoint.destinationWidth = 2;
    disjoint.destinationHeight = 2;
    encoder->Draw(disjoint);
    encoder->Submit();
    // Complete is already reported after Submit, before the commands have been committed.
    EXPECT_TRUE(target.ContentComplete());
    Finish(target);
    const auto pixels = target.Texture()->ReadBack();
    for (std::uint32_t y = 0; y < 8; ++y)
    {
        for (std::uint32_t x = 0; x < 8; ++x)
        {
            std::array<std::uint8_t, 4> expected{0, 0, 255, 255};
            // The red and green areas share no pixel, so the order of these two checks does not
            // matter.
            if (x >= 2 && x < 5 && y >= 1)
            {
                expected = {255, 0, 0, 255};
            }
            if (x >= 6 && y >= 6)
            {
                expected = {0, 255, 0, 255};
            }
            EXPECT_EQ(Pixel(pixels, 8, x, y), expected) << x << "," << y;
        }
    }
}

// What the GPU computes for one blend mode: source (texture rgb, texture alpha times
// opacity) over the cleared destination, in floats clamped to 0..1.
Rgba CpuBlend(std::uint32_t mode, const Rgba& s, const Rgba& d, float constant)
{
    // Colour and alpha are worked out apart, since their rules differ. The source alpha already
    // includes the opacity when it arrives here.
    Rgba out{};
    const float sa = s[3];
    for (int c = 0; c < 3; ++c)
    {
        float value = 0;
        switch (mode)
        {
        case kBlendPremultipliedOver:
            // The one mode that uses the blend constant; it scales the source colour but leaves
            // alpha alone.
            value = s[c] * constant + d[c] * (1 - sa);
            break;
        case kBlendAdd:
            value = s[c] * sa + d[c];
            break;
        case kBlendSubtract:
            // Can fall below zero, which the clamp after the switch turns into black.
            value = d[c] - s[c] * sa;
            break;
        case kBlendScreen:
            value = s[c] * (1 - d[c]) + d[c];
            break;
        case kBlendMultiply:
            value = s[c] * d[c] + d[c] * (1 - sa);
            break;
        case kBlendLighten:
            value = std::max(s[c], d[c]);
            break;
        case kBlendDarken:
            value = std::min(s[c], d[c]);
            break;
        case kBlendInverseDestinationOver:
            value = s[c] * (1 - d[c]) + d[c] * (1 - sa);
            break;
        case kBlendReplace:
            value = s[c];
            break;
        case kBlendAccumulate:
            value = s[c] + d[c];
            break;
        default:
            // Ordinary straight alpha blending, for modes without a case of their own. Red of the
            // straight texel over the clear colour: 200 / 255 * 0.402 + 0.25 * 0.598 = 0.465,
            // about 118 of 255.
            value = s[c] * sa + d[c] * (1 - sa);
            break;
        }
        out[c] = std::clamp(value, 0.0F, 1.0F);
    }
    // Alpha is blended as source over destination whatever the colour rule, apart from the two
    // modes below. With source alpha 0.402 over 0.5 this gives 0.402 + 0.5 * 0.598 = 0.701.
    float alpha = sa + d[3] * (1 - sa);
    if (mode == kBlendReplace)
    {
        alpha = sa;
    }
    else if (mode == kBlendAccumulate)
    {
        alpha = sa + d[3];
    }
    out[3] = std::clamp(alpha, 0.0F, 1.0F);
    return out;
}

TEST_F(FrameEncoding, BlendsEveryModeAsTheCpuDoes)
{
    struct Input
    {
        const char* name;
        std::array<std::uint8_t, 4> texel;
    };
    // Premultiplied: colour already scaled by alpha; straight: full colour, partial alpha.
    const Input inputs[] = {{"premultiplied", {96, 48, 160, 192}}, {"straight", {200, 64, 128, 128}}};
    // The destination alpha of 0.5 and three different colours keep the destination terms from
    // vanishing or looking alike.
    const Rgba clear{0.25F, 0.5F, 0.75F, 0.5F};
    const float opacity = 0.8F;
    const float constant = 0.6F;
    for (const Input& input : inputs)
    {
        // A single texel gives the same value wherever it is sampled, so filtering cannot blur the
        // comparison.
        auto texture = Gpu::Texture::Create(device->Device(), 70, 1, 1, Gpu::kTextureUsageShaderRead,
                                            Gpu::StorageMode::Private);
        ASSERT_TRUE(texture->Replace(input.texel, 4));
        std::array<std::array<std::uint8_t, 4>, 12> results{};
        for (std::uint32_t mode = 0; mode <= 11; ++mode)
        {
            // A new target for each mode, so every result is blended over the same clear colour
            // and not over the mode before.
            RenderTarget target = OwnedTarget(2, 2);
            encoder->Begin(target, clear);
            CompositorDrawRequest request = FullTarget();
            request.shader = kBasicTexturedPixelShader;
            request.blendMode = mode;
            request.fragmentParameters = &opacity;
            request.fragmentParameterLength = sizeof(opacity);
            request.sourceTextures[0] = texture;
            request.sourceTextureCount = 1;
            request.blendConstant = constant;
            encoder->Draw(request);
            encoder->Submit();
            Finish(target);
            const auto pixels = target.Texture()->ReadBack();
            results[mode] = Pixel(pixels, 2, 1, 1);
            // Opacity multiplies alpha but not the colour, even for the premultiplied input.
            const Rgba source{input.texel[0] / 255.0F, input.texel[1] / 255.0F, input.texel[2] / 255.0F,
                              input.texel[3] / 255.0F * opacity};
            const Rgba expected = CpuBlend(mode, source, clear, constant);
            for (int c = 0; c < 4; ++c)
            {
                // One step of 255 is allowed for rounding to 8 bits.
                EXPECT_NEAR(results[mode][c], expected[c] * 255.0F, 1.0F)
                    << input.name << " mode " << mode << " channel " << c;
            }
        }
        // Modes 11 and 0 must match exactly, with no tolerance, since they are expected to blend
        // alike.
        EXPECT_EQ(results[11], results[0]) << input.name;
    }
}

TEST_F(FrameEncoding, SamplesBetweenTexelsUnlessEveryPixelFallsOnATexelCentre)
{
    // A 4 x 2 texture of distinct texels, drawn into an 8 x 4 target.
    constexpr std::uint32_t kTexWidth = 4;
    constexpr std::uint32_t kTexHeight = 2;
    std::vector<std::uint8_t> texels;
    for (std::uint32_t i = 0; i < kTexWidth * kTexHeight; ++i)
    {
        // Red rises by 32 and green falls by 24 per texel while blue alternates, so a swapped or
        // shifted texel shows in several channels. The last texel, i = 7, gives 224, 72 and 20, so
        // all values fit a byte.
        texels.insert(texels.end(), {static_cast<std::uint8_t>(i * 32), static_cast<std::uint8_t>(240 - i * 24),
                                     static_cast<std::uint8_t>(i % 2 == 0 ? 200 : 20), 255});
    }
    auto texture = Gpu::Texture::Create(device->Device(), 70, kTexWidth, kTexHeight, Gpu::kTextureUsageShaderRead,
                                        Gpu::StorageMode::Private);
    ASSERT_TRUE(texture->Replace(texels, kTexWidth * 4));
    // Bilinear filtering with clamped edges, at a texture coordinate.
    const auto bilinear = [&](double u, double v) {
        // Texel centres lie at half positions, hence the 0.5. With four texels, u = 0.125 gives 0,
        // the first texel exactly, u = 0.25 gives 0.5, halfway to the second, and u = 1.125 gives
        // 4, clamped to 3.
        const double x = std::clamp(u * kTexWidth - 0.5, 0.0, kTexWidth - 1.0);
        const double y = std::clamp(v * kTexHeight - 0.5, 0.0, kTexHeight - 1.0);
        const auto x0 = static_cast<std::uint32_t>(x);
        const auto y0 = static_cast<std::uint32_t>(y);
        // On the last column or row the neighbour is the texel itself, which repeats the edge and
        // keeps the index inside the texture.
        const std::uint32_t x1 = std::min(x0 + 1, kTexWidth - 1);
        const std::uint32_t y1 = std::min(y0 + 1, kTexHeight - 1);
        const double fx = x - x0;
        const double fy = y - y0;
        std::array<double, 4> colour{};
        for (int c = 0; c < 4; ++c)
        {
            const auto at = [&](std::uint32_t tx, std::uint32_t ty) { return texels[(ty * kTexWidth + tx) * 4 + c]; };
            colour[c] = (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) + (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
        }
        return colour;
    };
    struct Case
    {
        const char* name;
        // The quad in target pixels and its texture coordinates.
        double left, top, right, bottom;
        float u0, v0, u1, v1;
    };
    // The first and the mirrored case put each pixel centre on a texel centre; the others fall
    // between texels. In the shifted case pixel 3 has its centre at 3.5, so s = (3.5 - 2.5) / 4 =
    // 0.25 and the sample lies halfway between texels 0 and 1.
    const std::vector<Case> cases{
        {"one texel per pixel on whole pixels", 2, 1, 6, 3, 0, 0, 1, 1},
        {"twice as wide", 0, 0, 8, 2, 0, 0, 1, 1},
        {"half a pixel to the right", 2.5, 1, 6.5, 3, 0, 0, 1, 1},
        {"coordinates half a texel in", 2, 1, 6, 3, 0.125F, 0, 1.125F, 1},
        {"a whole texture mirrored", 2, 1, 6, 3, 1, 0, 0, 1},
    };
    const float opacity = 1.0F;
    for (const Case& c : cases)
    {
        RenderTarget target = OwnedTarget(8, 4);
        encoder->Begin(target, {0, 0, 0, 0});
        CompositorDrawRequest request;
        // Turns target pixels into clip space for a target of 8 x 4: x = 2 becomes -0.5. In y the
        // direction flips, so y = 1 becomes 0.5.
        const auto x = [](double pixels) { return static_cast<float>(pixels / 8.0 * 2.0 - 1.0); };
        const auto y = [](double pixels) { return static_cast<float>(1.0 - pixels / 4.0 * 2.0); };
        request.vertices[0] = {x(c.left), y(c.top), c.u0, c.v0};
        request.vertices[1] = {x(c.right), y(c.top), c.u1, c.v0};
        request.vertices[2] = {x(c.left), y(c.bottom), c.u0, c.v1};
        request.vertices[3] = {x(c.right), y(c.bottom), c.u1, c.v1};
        request.shader = kBasicTexturedPixelShader;
        request.blendMode = kBlendReplace;
        request.fragmentParameters = &opacity;
        request.fragmentParameterLength = sizeof(opacity);
        request.sourceTextures[0] = texture;
        request.sourceTextureCount = 1;
        encoder->Draw(request);
        encoder->Submit();
        Finish(target);
        const auto pixels = target.Texture()->ReadBack();
        for (std::uint32_t py = 0; py < 4; ++py)
        {
            for (std::uint32_t px = 0; px < 8; ++px)
            {
                const double cx = px + 0.5;
                const double cy = py + 0.5;
                // A pixel belongs to the quad by its centre, with the left and top edges included
                // and the right and bottom ones left out. For the quad from 2.5 to 6.5 that is
                // pixels 2 to 5.
                if (cx < c.left || cx >= c.right || cy < c.top || cy >= c.bottom)
                {
                    continue;
                }
                // The pixel centre's share of the way across the quad also gives its texture
                // coordinate. For the mirrored case u1 - u0 is negative, so u runs backwards.
                const double s = (cx - c.left) / (c.right - c.left);
                const double t = (cy - c.top) / (c.bottom - c.top);
                const auto expected = bilinear(c.u0 + s * (c.u1 - c.u0), c.v0 + t * (c.v1 - c.v0));
                const auto actual = Pixel(pixels, 8, px, py);
                for (int ch = 0; ch < 4; ++ch)
                {
                    EXPECT_NEAR(actual[ch], expected[ch], 2.0) << c.name << " at " << px << "," << py << " channel " << ch;
                }
            }
        }
    }
}

TEST_F(FrameEncoding, SignalsSharedTargetsOncePerSubmittedFrameForAnotherProcess)
{
    RenderTarget target;
    target.CreateOwnedShared(*device, 80, 16, 8, kRenderUsage);
    // Each frame gets its own colour, so a reader that saw an older frame would not find the
    // expected bytes.
    const std::array<Rgba, 3> colors{Rgba{1, 0, 0, 1}, Rgba{0, 1, 0, 1}, Rgba{0.25F, 0.5F, 0.75F, 1}};
    for (std::uint64_t frame = 1; frame <= 3; ++frame)
    {
        // A cancelled frame in between takes no value.
        target.SetCommandBuffer(Gpu::CommandBuffer::Create(device->Device()));
        // This frame is drawn and then dropped: the content counts as incomplete and the
        // publication value stays at that of the last submitted frame. Its commands still have to
        // be disposed of before the next command buffer is set.
        encoder->Begin(target, {0, 0, 0, 1});
        encoder->Draw(Solid({1, 1, 1, 1}));
        encoder->Cancel();
        EXPECT_FALSE(target.ContentComplete());
        target.CommitDiscardedCommands();
        EXPECT_EQ(target.PublicationValue(), frame - 1);

        target.SetCommandBuffer(Gpu::CommandBuffer::Create(device->Device()));
        encoder->Begin(target, {0, 0, 0, 1});
        encoder->Draw(Solid(colors[frame - 1]));
        encoder->Submit();
        // The value goes up at Submit, while the event is waited for after the commit, because the
        // signal travels with the command buffer.
        EXPECT_EQ(target.PublicationValue(), frame);
        target.CommandBuffer()->Commit();
        EXPECT_TRUE(target.PublicationEvent()->WaitForValue(frame, 10'000'000'000ULL));
    }
    // BGRA in the surface; the last frame's colour (0.25, 0.5, 0.75) is 40 80 bf.
    EXPECT_EQ(Orvex::Tests::Graphics::RunSurfaceReader(target.Surface()->Descriptor(), 3, L"bf8040ff"), 0);
    // Three frames were submitted and three cancelled; the counter must show the submitted ones
    // alone.
    EXPECT_EQ(target.Surface()->PublicationCounter(), 3u);
}

TEST_F(FrameEncoding, EndsAnActiveFrameAsIncompleteWhenDestroyed)
{
    RenderTarget target = OwnedTarget(2, 2);
    encoder->Begin(target, {0, 0, 0, 0});
    encoder->Retain(std::make_shared<int>(5));
    // Destroying the encoder has to end the open frame. The target outlives it, and its command
    // buffer must still commit and complete, which Finish checks.
    encoder.reset();
    EXPECT_FALSE(target.ContentComplete());
    Finish(target);
}

TEST_F(FrameEncoding, RefusesPipelinesOutsideTheCatalogAndEvictsTheLeastRecentlyUsed)
{
    PipelineLibrary& library = encoder->Pipelines();
    const Thrown invalid{"Metal compositor pipeline request is invalid.", 0};
    // The arguments are shader, format, blend mode and feature mask. Refused are numbers outside
    // the catalog, a vertex entry, a mask on shader 1, format 0 and a mask with bit 20 set.
    EXPECT_EQ(ThrownBy([&] { library.Pipeline(26, 70, 0, 0); }), invalid);
    EXPECT_EQ(ThrownBy([&] { library.Pipeline(27, 70, 0, 0); }), invalid);
    EXPECT_EQ(ThrownBy([&] { library.Pipeline(0, 70, 0, 0); }), invalid) << "a vertex entry";
    EXPECT_EQ(ThrownBy([&] { library.Pipeline(1, 70, 0, 1); }), invalid);
    EXPECT_EQ(ThrownBy([&] { library.Pipeline(1, 0, 0, 0); }), invalid);
    EXPECT_EQ(ThrownBy([&] { library.Pipeline(24, 70, 0, 0x100000); }), invalid);
    // The compute entry is no compositor pipeline.
    EXPECT_EQ(ThrownBy([&] { library.Pipeline(kOutputRgbToI420ComputeShader, 70, 0, 0); }), invalid);
    // The effect shader is made per feature mask.
    EXPECT_NE(library.Pipeline(kTexturedEffectPixelShader, 70, 0, 0x1),
              library.Pipeline(kTexturedEffectPixelShader, 70, 0, 0x2));

    // Ten formats and two shaders give 20 keys per blend mode, so 13 modes make 260 keys, cut to
    // 257: one more than the cache holds.
    const std::uint32_t formats[] = {10, 30, 70, 71, 80, 81, 90, 110, 115, 125};
    std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> keys;
    for (std::uint32_t mode = 0; mode <= 12 && keys.size() < 257; ++mode)
    {
        for (std::uint32_t format : formats)
        {
            for (std::uint32_t shader : {1u, 22u})
            {
                keys.emplace_back(shader, format, mode);
            }
        }
    }
    keys.resize(257);
    auto pipelineOf = [&](std::size_t i) {
        return library.Pipeline(std::get<0>(keys[i]), std::get<1>(keys[i]), std::get<2>(keys[i]), 0);
    };
    const auto first = pipelineOf(0);
    const auto second = pipelineOf(1);
    // The two effect pipelines requested above are already cached. They are the oldest entries, so
    // they make way while keys 0 to 255 fill all 256 places.
    for (std::size_t i = 2; i < 256; ++i)
    {
        pipelineOf(i);
    }
    EXPECT_EQ(library.CachedPipelines(), 256u);
    // Without this hit key 0 would be the oldest. Now key 1 is, so adding key 256 must push out
    // key 1 and leave key 0 in place.
    EXPECT_EQ(pipelineOf(0), first) << "a hit refreshes the key";
    pipelineOf(256);
    EXPECT_EQ(library.CachedPipelines(), 256u);
    EXPECT_EQ(pipelineOf(0), first);
    EXPECT_NE(pipelineOf(1), second) << "the least recently used key was evicted and built anew";
}

} // namespace

namespace
{

// Large draws go through the command buffer's upload ring, whose chunks later frames
// reuse: after the first frame, frames of such draws allocate no device memory. A draw
// past the ring's chunk gets a buffer of its own. Both draw what they were given, and a
// retained resource lives until its frame's command buffer completed.
TEST_F(FrameEncoding, LargeDrawsReuseTheUploadRingFrameAfterFrame)
{
    // The number of vertices that fill the largest upload; four more no longer fit, which forces
    // the path with a separate buffer.
    constexpr std::uint64_t kRingVertices = Gpu::CommandBuffer::kMaximumUploadBytes / sizeof(CompositorVertex);
    // Degenerate triangles at the origin, then two covering the target in one colour.
    const auto strip = [](std::size_t count) {
        // Needs a count of at least four, as the last four entries hold the visible quad. The
        // others stay zero and cover nothing.
        std::vector<CompositorVertex> vertices(count);
        vertices[count - 4] = {-1, 1, 0, 0};
        vertices[count - 3] = {1, 1, 1, 0};
        vertices[count - 2] = {-1, -1, 0, 1};
        vertices[count - 1] = {1, -1, 1, 1};
        return vertices;
    };
    const std::vector<CompositorVertex> large = strip(40000);
    const std::vector<CompositorVertex> largest = strip(kRingVertices + 4);
    RenderTarget target = OwnedTarget(4, 4);
    // Draws one frame with the same large request twice and waits for it to complete, so its
    // upload memory is free again before the next frame starts.
    const auto frame = [&](const std::vector<CompositorVertex>& vertices, const Rgba& colour,
                           std::weak_ptr<int>* retained = nullptr) {
        target.SetCommandBuffer(Gpu::CommandBuffer::Create(device->Device()));
        encoder->Begin(target, {0, 0, 0, 1});
        CompositorDrawRequest request = Solid(colour);
        request.vertexData = vertices.data();
        request.vertexCount = vertices.size();
        encoder->Draw(request);
        encoder->Draw(request);
        if (retained != nullptr)
        {
            // The weak pointer watches the resource while the encoder takes over the strong
            // reference, so its expiry tells when the frame let go.
            auto resource = std::make_shared<int>(7);
            *retained = resource;
            encoder->Retain(std::move(resource));
        }
        encoder->Submit();
        if (retained != nullptr)
        {
            // Nothing has been committed yet, so the resource must still be alive after Submit.
            EXPECT_FALSE(retained->expired());
        }
        Finish(target);
    };
    // Device memory the frames allocated, reading their pictures back left out.
    std::uint64_t allocated = 0;
    const auto counted = [&](auto&& draw) {
        // The counter is read again before ReadBack runs, so memory taken for reading the picture
        // does not enter the total.
        const std::uint64_t before = device->Device()->Activity().allocations;
        draw();
        allocated += device->Device()->Activity().allocations - before;
        return Pixel(target.Texture()->ReadBack(), 4, 1, 2);
    };

    EXPECT_EQ(counted([&] { frame(large, {1, 0, 0, 1}); }), (std::array<std::uint8_t, 4>{255, 0, 0, 255}));
    EXPECT_GT(allocated, 0u);
    // The first frame had to allocate the ring, so the count starts again from zero to measure the
    // frames that reuse it.
    allocated = 0;
    std::weak_ptr<int> retained;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(counted([&] { frame(large, {0, 1, 0, 1}, &retained); }),
                  (std::array<std::uint8_t, 4>{0, 255, 0, 255}));
        // The frame's command buffer has completed inside the helper, so the retained resource
        // must be gone by now.
        EXPECT_TRUE(retained.expired());
    }
    EXPECT_EQ(allocated, 0u);

    // The oversized draw must allocate again and still show its colour, which its last four
    // vertices carry.
    EXPECT_EQ(counted([&] { frame(largest, {0, 0, 1, 1}); }), (std::array<std::uint8_t, 4>{0, 0, 255, 255}));
    EXPECT_GT(allocated, 0u);
}

} // namespace
