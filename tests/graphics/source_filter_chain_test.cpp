/*
 * Runs a source's filter nodes on textures and checks the picture, the stored output entry and the
 * counters that tell why a chain was evaluated or reused. A test puts a texture under the key in,
 * applies the chain one or more times and reads the entry under out; intermediate passes sit in
 * the same texture map under derived keys. Pixels are read back only after CommitAndWait has
 * finished the frame's work. Table tests replace the backend for each row, which resets counters
 * and textures.
 */
#include "runtime/graphics/composition/VisualFilterChain.h"
#include "tests/graphics/support/FilterChainFixture.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;

namespace
{

using Stats = MetalSceneRendererBackend::FilterChainStatistics;

} // namespace

TEST_F(SourceFilterChainTest, AnOpacityNodeRendersThroughAPassAndStampsTheOutput)
{
    const SceneRenderSource source = SourceWithFilters({FilterNode(L"orvex_opacity", {Real(L"opacity", 0.5)})});
    const SceneRenderState state = StateWith({source}, 7);
    Apply(state, source);
    CommitAndWait(*frame);

    const SourceTextureResource& output = Output();
    ASSERT_TRUE(output.outputTarget);
    EXPECT_EQ(output.width, 4U);
    EXPECT_EQ(output.height, 2U);
    // The identity covers the filters, the input size and the state, so the same call made here
    // must reproduce the stamped value.
    EXPECT_EQ(output.chainIdentity, FilterComposition::VisualFilterChainIdentity(source.filters, 4, 2, &state, {}));
    EXPECT_EQ(output.chainFrameNumber, 7U);
    const auto pixels = output.outputTarget->Texture()->ReadBack();
    // Straight colour at half alpha, or premultiplied when the pass says so.
    const auto scaled = [&](std::uint8_t value)
    { return static_cast<std::uint8_t>(output.blendHint ? std::lround(value * 0.5) : value); };
    // Half of 255 is 127.5, which gives alpha 128. The colour 40, 80, 120 is either kept or halved
    // to 20, 40, 60, depending on blendHint.
    EXPECT_TRUE(NearPixel(Pixel(pixels, 4, 2, 1), {scaled(40), scaled(80), scaled(120), 128}));

    const Stats& stats = backend->FilterChainStats();
    EXPECT_EQ(stats.evaluations, 1U);
    EXPECT_EQ(stats.missingOutput, 1U);
    EXPECT_EQ(stats.inputPixelsEvaluated, 8U);
}

TEST_F(SourceFilterChainTest, AnUnchangedChainIsReusedAndEachChangeIsCountedUnderItsReason)
{
    const SceneRenderSource opacity = SourceWithFilters({FilterNode(L"orvex_opacity", {Real(L"opacity", 0.5)})});
    const SceneRenderSource scroll = SourceWithFilters({FilterNode(L"orvex_source_scroll", {Real(L"speed_x", 10)})});
    const SceneRenderSource temporalBlur =
        SourceWithFilters({FilterNode(L"orvex_composite_blur", {Text(L"blur_algorithm", L"5")})});
    const SceneRenderSource animatedPixelate =
        SourceWithFilters({FilterNode(L"orvex_composite_blur", {Flag(L"pixelate_animate", true)})});
    const SceneRenderSource stillBlur =
        SourceWithFilters({FilterNode(L"orvex_composite_blur", {Text(L"blur_algorithm", L"2")})});
    // A row applies first on frame 1, makes its change if it has one, and applies second on
    // secondFrame. The pointer to member names the counter that must rise by one, so a single loop
    // can check the different reasons.
    struct Case
    {
        const char* name;
        SceneRenderSource first;
        SceneRenderSource second;
        std::uint64_t secondFrame;
        std::function<void()> change;
        std::uint64_t Stats::* counter;
    };
    // Rows with secondFrame 1 hold the frame number still, so a changed setting or input is the
    // only thing left to cause an evaluation. The scrolling chain is tried both ways: a new frame
    // forces one, the same frame does not.
    const Case cases[] = {
        {"a new frame number of a plain chain", opacity, opacity, 2, nullptr, &Stats::reuses},
        {"a scrolling chain on a new frame", scroll, scroll, 2, nullptr, &Stats::timeDependent},
        {"a scrolling chain on the same frame", scroll, scroll, 1, nullptr, &Stats::reuses},
        {"a temporal composite blur on a new frame", temporalBlur, temporalBlur, 2, nullptr, &Stats::timeDependent},
        {"an animated pixelation on a new frame", animatedPixelate, animatedPixelate, 2, nullptr,
         &Stats::timeDependent},
        {"a still composite blur on a new frame", stillBlur, stillBlur, 2, nullptr, &Stats::reuses},
        {"a changed parameter", opacity,
         SourceWithFilters({FilterNode(L"orvex_opacity", {Real(L"opacity", 0.25)})}), 1, nullptr,
         &Stats::changedSettings},
        {"a new content revision", opacity, opacity, 1,
         [this] { SetInput({40, 80, 120, 255}, 2, 1); }, &Stats::changedInput},
        {"a new texture identity", opacity, opacity, 1,
         [this] { SetInput({40, 80, 120, 255}, 1, 2); }, &Stats::changedTexture},
        {"a removed output", opacity, opacity, 1,
         [this] { backend->SourceTextures().erase(L"out"); }, &Stats::missingOutput},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        backend = std::make_unique<MetalSceneRendererBackend>(kClear);
        SetInput({40, 80, 120, 255}, 1, 1);
        Apply(StateWith({c.first}, 1), c.first);
        if (c.change)
        {
            c.change();
        }
        // Taken after the first Apply, whose own evaluation has already raised missingOutput.
        // Without the difference, the row that removes the output would find 2 instead of 1.
        const Stats before = backend->FilterChainStats();
        Apply(StateWith({c.second}, c.secondFrame), c.second);
        const Stats after = backend->FilterChainStats();
        EXPECT_EQ(after.*c.counter, before.*c.counter + 1);
        const bool reused = c.counter == &Stats::reuses;
        EXPECT_EQ(after.evaluations, before.evaluations + (reused ? 0 : 1));
        EXPECT_EQ(after.reuses, before.reuses + (reused ? 1 : 0));
        // A reused output keeps the stamp of the frame that rendered it, so the plain chain
        // applied on frame 2 still reads 1.
        EXPECT_EQ(Output().chainFrameNumber, reused ? 1U : c.secondFrame);
        // The recorded work has to finish before the next row replaces the backend that owns the
        // textures.
        CommitAndWait(*frame);
        frame = FrameTarget(4, 4);
    }
}

TEST_F(SourceFilterChainTest, ANewFrameOfAReferencedSourceEvaluatesTheChainAgain)
{
    // The mask node reads a second source, matte, so the chain depends on a texture other than its
    // own input.
    SceneRenderSource source = SourceWithFilters({FilterNode(
        L"orvex_source_advanced_mask", {Text(L"mask_type", L"2"), Text(L"mask_source_source", L"matte")})});
    SceneRenderSource matte;
    matte.id = L"matte";
    const SceneRenderState state = StateWith({source, matte});
    ASSERT_EQ(FilterComposition::ReferencedVisualSourceIds(source.filters), std::vector<std::wstring>{L"matte"});

    SourceTextureResource picture = TextureResource(SolidTexture(2, 2, {0, 0, 0, 255}));
    picture.contentRevision = 5;
    backend->AcquireResource(L"matte") = picture;
    Apply(state, source);
    Apply(state, source);
    // The first call found no output and evaluated; the second found nothing changed. The same
    // state is passed throughout, so the frame number plays no part.
    EXPECT_EQ(backend->FilterChainStats().reuses, 1U);

    backend->AcquireResource(L"matte").contentRevision = 6;
    Apply(state, source);
    EXPECT_EQ(backend->FilterChainStats().changedInput, 1U);
    backend->AcquireResource(L"matte").textureIdentity = 9;
    Apply(state, source);
    EXPECT_EQ(backend->FilterChainStats().changedTexture, 1U);
    CommitAndWait(*frame);
}

TEST_F(SourceFilterChainTest, NodesWithOneIdAtTwoPositionsGetTheirOwnPassKeys)
{
    // Both nodes carry the id x. Without the position in the key, the second pass would take over
    // the texture entry of the first.
    const SceneRenderSource source =
        SourceWithFilters({FilterNode(L"orvex_opacity", {Real(L"opacity", 0.5)}, L"x", 0),
                           FilterNode(L"orvex_opacity", {Real(L"opacity", 0.5)}, L"x", 1)});
    Apply(StateWith({source}), source);
    CommitAndWait(*frame);
    std::size_t passes[2]{};
    for (const auto& [key, resource] : backend->SourceTextures())
    {
        for (std::size_t position = 0; position < 2; ++position)
        {
            const std::wstring prefix = MetalSceneRendererBackend::FilterPassKey(
                L"out", L"chain-" + std::to_wstring(position) + L"-x");
            // The separator closes the id, so chain-0-x cannot also match the key of a longer id
            // such as chain-0-xy.
            if (key.starts_with(prefix + L"\x1F"))
            {
                ++passes[position];
            }
        }
    }
    EXPECT_EQ(passes[0], 1U);
    EXPECT_EQ(passes[1], 1U);
    // Two halvings.
    const auto pixels = Output().outputTarget->Texture()->ReadBack();
    // 255 × 0.5 × 0.5 = 63.75, so 64 within one step.
    EXPECT_NEAR(Pixel(pixels, 4, 0, 0)[3], 64, 1);
}

TEST_F(SourceFilterChainTest, AMissingOrEmptyInputLeavesTheOutputAsItWas)
{
    const SceneRenderSource source = SourceWithFilters({FilterNode(L"orvex_opacity", {Real(L"opacity", 0.5)})});
    // The old entry has a recognisable identity and a texture of its own, so overwriting it would
    // show.
    SourceTextureResource previous = TextureResource(SolidTexture(2, 2, {1, 2, 3, 4}));
    previous.chainIdentity = 77;
    backend->AcquireResource(L"out") = previous;
    // Two kinds of absence are tried in turn: an entry marked empty, then no entry at all. Neither
    // counts as an evaluation or as a reuse.
    backend->AcquireResource(L"in").empty = true;
    Apply(StateWith({source}), source);
    backend->SourceTextures().erase(L"in");
    Apply(StateWith({source}), source);
    EXPECT_EQ(Output().chainIdentity, 77U);
    EXPECT_EQ(Output().planes[0], previous.planes[0]);
    EXPECT_EQ(backend->FilterChainStats().evaluations, 0U);
    EXPECT_EQ(backend->FilterChainStats().reuses, 0U);
}

TEST_F(SourceFilterChainTest, AChromaKeyIsSkippedOnHdrInput)
{
    const SceneRenderSource source = SourceWithFilters({FilterNode(L"orvex_chroma_key")});
    SourceTextureResource& input = backend->AcquireResource(L"in");
    // Only the format description changes, not the texture, so the skip is decided from
    // transferFunction.
    input.format.transferFunction = 3;
    Apply(StateWith({source}), source);
    CommitAndWait(*frame);
    // No pass: the output is the input's own texture.
    EXPECT_EQ(Output().planes[0], backend->SourceTextures().at(L"in").planes[0]);
    EXPECT_FALSE(Output().outputTarget);
}

TEST_F(SourceFilterChainTest, AChromaKeyOnFloatInputRendersIntoAHalfFloatTarget)
{
    const SceneRenderSource source = SourceWithFilters({FilterNode(L"orvex_chroma_key")});
    struct Case
    {
        std::uint32_t inputPixelFormat;
        std::uint32_t targetFormat;
        std::uint32_t outputPixelFormat;
    };
    // Input format 1 is kept, while 12 and 13 both render into target 115 and are reported as 12,
    // so 13 does not survive the pass.
    for (const Case& c : {Case{1, 80, 1}, Case{12, 115, 12}, Case{13, 115, 12}})
    {
        SCOPED_TRACE(c.inputPixelFormat);
        backend = std::make_unique<MetalSceneRendererBackend>(kClear);
        SetInput({0, 255, 0, 255}, 1, 1);
        SourceTextureResource& input = backend->AcquireResource(L"in");
        input.format.pixelFormat = c.inputPixelFormat;
        // A value other than the 3 of the test above, with which the key would be skipped and no
        // target would exist.
        input.format.transferFunction = 1;
        Apply(StateWith({source}), source);
        CommitAndWait(*frame);
        frame = FrameTarget(4, 4);
        const SourceTextureResource& output = Output();
        ASSERT_TRUE(output.outputTarget);
        EXPECT_EQ(output.outputTarget->Format(), c.targetFormat);
        EXPECT_EQ(output.format.pixelFormat, c.outputPixelFormat);
        // The key runs in the effect shader, whose output is premultiplied.
        EXPECT_TRUE(output.blendHint);
    }
}

TEST_F(SourceFilterChainTest, AFrameLayoutWithoutRegionsOrSlotsRunsTheOrdinaryNodes)
{
    const SceneRenderSource source = SourceWithFilters({FilterNode(L"orvex_opacity", {Real(L"opacity", 0.5)})});
    // The pointer is set but the layout holds nothing, so the chain has to look inside it rather
    // than test for null.
    backend->AcquireResource(L"in").layout = std::make_shared<const Orvex::Native::Runtime::Av::VideoFrameLayout>();
    Apply(StateWith({source}), source);
    CommitAndWait(*frame);
    ASSERT_TRUE(Output().outputTarget);
    EXPECT_NEAR(Pixel(Output().outputTarget->Texture()->ReadBack(), 4, 1, 1)[3], 128, 1);
}

TEST_F(SourceFilterChainTest, PixelArtDownscalesByPowersOfTwoBeforeItsEffect)
{
    // Each side is shifted right by downscales, dropping the remainder but never going below 1:
    // 180 >> 3 = 22, 1920 >> 8 = 7, and 180 >> 8 = 0 becomes 1. An expected width of 0 marks the
    // row where no downscale pass may exist.
    struct Case
    {
        std::uint32_t inputWidth;
        std::uint32_t inputHeight;
        double downscales;
        std::uint32_t width;
        std::uint32_t height;
    };
    // A shift above 8 is held at 8.
    for (const Case& c : {Case{320, 180, 3, 40, 22}, Case{1920, 1080, 3, 240, 135}, Case{1920, 1080, 12, 7, 4},
                          Case{320, 180, 8, 1, 1}, Case{320, 180, 0, 0, 0}})
    {
        SCOPED_TRACE(c.downscales);
        backend = std::make_unique<MetalSceneRendererBackend>(kClear);
        backend->AcquireResource(L"in") =
            TextureResource(SolidTexture(c.inputWidth, c.inputHeight, {40, 80, 120, 255}));
        const SceneRenderSource source =
            SourceWithFilters({FilterNode(L"orvex_pixel_art", {Real(L"downscales", c.downscales)}, L"p")});
        Apply(StateWith({source}), source);
        CommitAndWait(*frame);
        frame = FrameTarget(4, 4);

        // Pass keys are built in two steps: the node's position and id under out, then the pass
        // name under that.
        const std::wstring chainKey = MetalSceneRendererBackend::FilterPassKey(L"out", L"chain-0-p");
        const auto& textures = backend->SourceTextures();
        const auto downscale = textures.find(MetalSceneRendererBackend::FilterPassKey(chainKey, L"pixel-downscale"));
        if (c.width == 0)
        {
            EXPECT_EQ(downscale, textures.end());
        }
        else
        {
            ASSERT_NE(downscale, textures.end());
            EXPECT_EQ(downscale->second.width, c.width);
            EXPECT_EQ(downscale->second.height, c.height);
        }
        const auto effect = textures.find(MetalSceneRendererBackend::FilterPassKey(chainKey, L"pixel-effect"));
        ASSERT_NE(effect, textures.end());
        EXPECT_EQ(Output().width, c.inputWidth);
        EXPECT_EQ(Output().height, c.inputHeight);
        // The output shares the target of the last pass instead of getting a copy of it.
        EXPECT_EQ(Output().outputTarget, effect->second.outputTarget);
    }
}

TEST_F(SourceFilterChainTest, ABlurRunsAlternatingPassesBeforeTheNodeEffect)
{
    // Each step of the passes setting costs two blur passes: 1 gives blur-0 and blur-1, 3 gives
    // blur-0 to blur-5.
    struct Case
    {
        double passes;
        std::uint32_t blurPasses;
    };
    for (const Case& c : {Case{1, 2}, Case{3, 6}})
    {
        SCOPED_TRACE(c.passes);
        backend = std::make_unique<MetalSceneRendererBackend>(kClear);
        SetInput({40, 80, 120, 255}, 1, 1);
        const SceneRenderSource source =
            SourceWithFilters({FilterNode(L"orvex_blur", {Real(L"radius", 2), Real(L"passes", c.passes)}, L"b")});
        Apply(StateWith({source}), source);
        CommitAndWait(*frame);
        frame = FrameTarget(4, 4);

        const std::wstring chainKey = MetalSceneRendererBackend::FilterPassKey(L"out", L"chain-0-b");
        const auto& textures = backend->SourceTextures();
        // Goes one past the expected count, to show that the passes end there.
        for (std::uint32_t pass = 0; pass < c.blurPasses + 1; ++pass)
        {
            const bool exists =
                textures.contains(MetalSceneRendererBackend::FilterPassKey(chainKey, L"blur-" + std::to_wstring(pass)));
            EXPECT_EQ(exists, pass < c.blurPasses) << pass;
        }
        // A blurred solid picture stays that colour (premultiplied by the effect shader).
        ASSERT_TRUE(Output().outputTarget);
        EXPECT_TRUE(NearPixel(Pixel(Output().outputTarget->Texture()->ReadBack(), 4, 1, 1), {40, 80, 120, 255}, 2));
    }
}

TEST_F(SourceFilterChainTest, ADynamicMotionChainFollowsItsClockUnderTheMotionId)
{
    // The motion's progress enters the chain identity: a moving picture is evaluated
    // again while its clock runs, and reused once the motion has ended (duration 1 s).
    const SceneRenderSource source =
        SourceWithFilters({FilterNode(L"orvex_dynamic_motion", {Real(L"duration_ms", 1000)}, L"m")});
    // Calls the backend without Apply, since both the frame time and the motion id have to vary
    // between runs.
    const auto run = [&](std::uint64_t frameNumber, double time, const std::wstring& motionId)
    {
        SceneRenderState state = StateWith({source}, frameNumber);
        state.frameTimeSeconds = time;
        backend->ApplySourceFilterChain(*device, *frame, state, source, L"L", L"in", L"out", L"source:src",
                                        motionId);
    };
    run(1, 10.0, L"");
    // With an empty motion id the clock is kept under src.
    ASSERT_TRUE(backend->DynamicMotionTimelines().Tracks().contains(L"src"));
    run(2, 10.5, L"");
    // Half a second in, progress has gone from 0 to 0.5, which alters the identity just as an
    // edited setting would.
    EXPECT_EQ(backend->FilterChainStats().changedSettings, 1U);
    // At 12.0 the motion is over, but its end still differs from the state at 10.5, so this run
    // evaluates. At 13.0 nothing has moved since, and the output is reused.
    run(3, 12.0, L"");
    run(4, 13.0, L"");
    EXPECT_EQ(backend->FilterChainStats().reuses, 1U);

    // Another owner id keeps clocks of its own.
    run(5, 13.0, L"card");
    EXPECT_TRUE(backend->DynamicMotionTimelines().Tracks().contains(L"card"));
    // Only src is named as still in use, so the track under card goes.
    backend->PruneSourceTextures({L"src"});
    EXPECT_FALSE(backend->DynamicMotionTimelines().Tracks().contains(L"card"));
    CommitAndWait(*frame);
}
