/*
 * Runs the filters that carry something over from frame to frame (recursion, freeze and the
 * temporal blur) through the Metal backend and checks pixels and stored textures. RunFrame sets a
 * one-colour input, applies the source's chain, finishes the frame and reads a pixel back, so
 * consecutive calls build up history in the fixture's shared backend. The key helpers rebuild the
 * names under which runtimes and history textures are stored. Cases that need an empty history
 * replace the backend first.
 */
#include "tests/graphics/support/FilterChainFixture.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace Orvex::Native::Graphics;
using namespace Orvex::Tests::Graphics;

namespace
{

using Bgra = std::array<std::uint8_t, 4>;
// Bytes are in blue, green, red, alpha order, so red is the third byte and blue the first.
constexpr Bgra kRed{0, 0, 255, 255};
constexpr Bgra kBlue{255, 0, 0, 255};
constexpr Bgra kGreen{0, 255, 0, 255};
constexpr Bgra kClearPixel{0, 0, 0, 0};

SceneRenderSource Recursion(double delayMilliseconds)
{
    return SourceWithFilters({FilterNode(L"orvex_recursion_effect", {Real(L"delay_ms", delayMilliseconds)}, L"r")});
}

std::wstring RecursionRuntimeKey()
{
    return SourceFilterChainTest::PassKey(L"r", L"recursion-runtime");
}

// The serial counts history slots from 0, so HistoryKey(2) names the third target the recursion
// asked for.
std::wstring HistoryKey(std::uint64_t serial)
{
    return MetalSceneRendererBackend::FilterPassKey(RecursionRuntimeKey(), L"history-" + std::to_wstring(serial));
}

} // namespace

class FilterHistoryPassesTest : public SourceFilterChainTest
{
protected:
    // One frame of the source on an input of one colour; returns the output's first pixel.
    Bgra RunFrame(const SceneRenderSource& source, std::uint64_t frameNumber, Bgra input, std::uint32_t width = 4,
                  std::uint32_t height = 2, double time = -1.0, std::uint32_t rateNumerator = 60)
    {
        SetInput(input, frameNumber, frameNumber, width, height);
        SceneRenderState state = StateWith({source}, frameNumber);
        // A negative time stands for the frame's place at 60 frames per second: frame 3 gives 3 /
        // 60 = 0.05 s. This fallback does not follow rateNumerator, and the freeze tests pass
        // times of their own.
        state.frameTimeSeconds = time < 0.0 ? static_cast<double>(frameNumber) / 60.0 : time;
        state.frameRateNumerator = rateNumerator;
        Apply(state, source);
        FinishFrame();
        return OutputPixel();
    }

    const MetalSceneRendererBackend::RecursionFilterRuntime& RecursionRuntime()
    {
        // at() throws when the runtime is missing, so a frame with the recursion filter has to run
        // first.
        return backend->RecursionRuntimes().at(RecursionRuntimeKey());
    }
};

TEST_F(FilterHistoryPassesTest, TheHistoryHoldsOneKeyPerDelayedFrame)
{
    struct Case
    {
        const char* name;
        double delayMilliseconds;
        std::uint32_t rateNumerator;
        std::size_t keys;
    };
    const Case cases[] = {
        {"the shortest delay still keeps one frame", 0, 60, 1},
        {"half a second at 60 frames per second", 500, 60, 30},
        {"a second at 30 frames per second", 1000, 30, 30},
        {"more than 1000 frames are held at 1000", 1000, 2000, 1000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // With a fresh backend the slot serials start at 0 again; otherwise the runtime of the
        // previous case would carry over into this one.
        backend = std::make_unique<MetalSceneRendererBackend>(kClear);
        RunFrame(Recursion(c.delayMilliseconds), 1, kRed, 4, 2, -1.0, c.rateNumerator);
        // The whole list of keys exists after one frame: 500 ms at 60/1 gives 0.5 × 60 = 30 keys,
        // and 1000 ms at 2000/1 would give 2000 but stops at 1000.
        EXPECT_EQ(RecursionRuntime().historyKeys.size(), c.keys);
        // Only the frame just rendered has a texture yet.
        EXPECT_TRUE(HasTexture(HistoryKey(0)));
        EXPECT_FALSE(HasTexture(HistoryKey(1)));
    }
}

TEST_F(FilterHistoryPassesTest, TheEffectSeesItsOwnOutputFromTheDelayAgo)
{
    // Two frames of delay at 60/1. Only the first input is opaque: the outputs show it
    // again every second frame from the third on, and nothing in between.
    const SceneRenderSource source = Recursion(34);
    const std::vector<Bgra> inputs{kRed, kClearPixel, kClearPixel, kClearPixel, kClearPixel};
    const std::vector<Bgra> expected{kRed, kClearPixel, kRed, kClearPixel, kRed};
    for (std::size_t frameIndex = 0; frameIndex < inputs.size(); ++frameIndex)
    {
        SCOPED_TRACE(frameIndex);
        EXPECT_TRUE(NearPixel(RunFrame(source, frameIndex + 1, inputs[frameIndex]), expected[frameIndex]));
    }
    EXPECT_EQ(RecursionRuntime().historyKeys.size(), 2U);
    // After five frames the serial is still 2, so the two targets take turns instead of a new one
    // being made for each frame.
    EXPECT_EQ(RecursionRuntime().historySerial, 2U);
}

TEST_F(FilterHistoryPassesTest, AResizedSourceStartsWithoutHistory)
{
    struct Case
    {
        const char* name;
        std::uint32_t secondWidth;
        Bgra second;
    };
    for (const Case& c : {Case{"the same size sees the first frame", 4, kRed},
                          Case{"a new size sees nothing", 2, kClearPixel}})
    {
        SCOPED_TRACE(c.name);
        backend = std::make_unique<MetalSceneRendererBackend>(kClear);
        // 17 ms at 60/1 is 1.02 frames, which counts as one frame of delay, so frame 2 looks
        // straight back at frame 1.
        const SceneRenderSource source = Recursion(17);
        RunFrame(source, 1, kRed);
        EXPECT_TRUE(NearPixel(RunFrame(source, 2, kClearPixel, c.secondWidth, 2), c.second));
        EXPECT_EQ(RecursionRuntime().historyWidth, c.secondWidth);
    }
}

TEST_F(FilterHistoryPassesTest, ALowerDelayDropsTheOldestFramesFirst)
{
    // 51 ms at 60/1 is three frames, so red, green and blue fill slots 0, 1 and 2 in that order.
    RunFrame(Recursion(51), 1, kRed);
    RunFrame(Recursion(51), 2, kGreen);
    RunFrame(Recursion(51), 3, kBlue);
    ASSERT_EQ(RecursionRuntime().historyKeys.size(), 3U);

    // One frame of delay: the frames of 1 and 2 go, the newest one is what the next
    // frame sees behind its transparent input.
    EXPECT_TRUE(NearPixel(RunFrame(Recursion(17), 4, kClearPixel), kBlue));
    EXPECT_FALSE(HasTexture(HistoryKey(0)));
    EXPECT_FALSE(HasTexture(HistoryKey(1)));
    EXPECT_EQ(RecursionRuntime().historyKeys, std::deque<std::wstring>{HistoryKey(2)});
}

TEST_F(FilterHistoryPassesTest, AHistoryBeyondTheDeviceHeapFailsTheFrameInsteadOfExhaustingMemory)
{
    // A long delay asks for a new history target every frame; under a heap limit the one
    // that does not fit fails like any pass, and the previous output stays.
    const SceneRenderSource source = Recursion(1000);
    RunFrame(source, 1, kRed);
    const auto previousTarget = Output().outputTarget;
    backend->Encoder(*device);
    // The input is set before the allocated bytes are read, so it already counts towards the limit
    // and the history target is the allocation that finds no room.
    SetInput(kBlue, 2, 2);
    const std::uint64_t limit = device->Device()->WorkingSetBytes();
    device->Device()->SetWorkingSetLimitForTesting(device->Device()->AllocatedBytes());
    SceneRenderState state = StateWith({source}, 2);
    const Thrown thrown = ThrownBy([&] { Apply(state, source); });
    device->Device()->SetWorkingSetLimitForTesting(limit);
    EXPECT_EQ(thrown, (Thrown{"A Metal owned render target could not be allocated.", 12}));
    EXPECT_EQ(Output().outputTarget, previousTarget);
    EXPECT_EQ(Output().chainFrameNumber, 1U);
    EXPECT_FALSE(backend->Encoder(*device).Active());
    FinishFrame();

    // With room again the history goes on growing.
    RunFrame(source, 3, kBlue);
    EXPECT_EQ(Output().chainFrameNumber, 3U);
    EXPECT_TRUE(HasTexture(HistoryKey(1)));
}

TEST_F(FilterHistoryPassesTest, AFreezeHoldsTheCapturedFrameUntilItIsReleased)
{
    // The filter freezes on its first frame and for 150 ms.
    const SceneRenderSource source =
        SourceWithFilters({FilterNode(L"orvex_freeze_filter", {Real(L"duration", 150)}, L"f")});
    const std::wstring capturedKey =
        MetalSceneRendererBackend::FilterPassKey(PassKey(L"f", L"freeze-runtime"), L"captured");
    EXPECT_TRUE(NearPixel(RunFrame(source, 1, kRed, 4, 2, 0.0), kRed));
    // 0.1 s is inside the 150 ms that began at 0.0 s, so the captured red covers the blue input;
    // 0.2 s is past them and the input shows again.
    EXPECT_TRUE(NearPixel(RunFrame(source, 2, kBlue, 4, 2, 0.1), kRed));
    EXPECT_TRUE(backend->FreezeRuntimes().at(PassKey(L"f", L"freeze-runtime")).captured);
    EXPECT_TRUE(HasTexture(capturedKey));

    EXPECT_TRUE(NearPixel(RunFrame(source, 3, kBlue, 4, 2, 0.2), kBlue));
    EXPECT_FALSE(backend->FreezeRuntimes().at(PassKey(L"f", L"freeze-runtime")).captured);
    EXPECT_FALSE(backend->SourceTextures().contains(capturedKey));
}

TEST_F(FilterHistoryPassesTest, AMaskedFreezeShowsTheCaptureOnlyOutsideTheMaskEdges)
{
    // A left edge of 50 on a picture 4 pixels wide puts the border after two columns: columns 0
    // and 1 keep the red capture, columns 2 and 3 show the live blue.
    const SceneRenderSource source = SourceWithFilters(
        {FilterNode(L"orvex_freeze_filter", {Flag(L"mask", true), Real(L"mask_left", 50)}, L"f")});
    RunFrame(source, 1, kRed, 4, 2, 0.0);
    RunFrame(source, 2, kBlue, 4, 2, 0.1);
    EXPECT_TRUE(NearPixel(OutputPixel(0, 0), kRed));
    EXPECT_TRUE(NearPixel(OutputPixel(1, 1), kRed));
    EXPECT_TRUE(NearPixel(OutputPixel(2, 0), kBlue));
    EXPECT_TRUE(NearPixel(OutputPixel(3, 1), kBlue));
    EXPECT_TRUE(HasTexture(PassKey(L"f", L"freeze-composite")));
}

TEST_F(FilterHistoryPassesTest, TheTemporalBlurBlendsEachFrameWithThePreviousResult)
{
    // Current weight 1 - 0.94 × 0.5 = 0.53.
    const SceneRenderSource source = SourceWithFilters({FilterNode(
        L"orvex_composite_blur", {Text(L"blur_algorithm", L"5"), Real(L"temporal_current_weight", 0.5)}, L"t")});
    // Rounds to whole bytes: going from red to blue gives lround(255 × 0.53) = 135 for the blue
    // byte and lround(255 × 0.47) = 120 for the red one.
    const auto blend = [](std::uint8_t history, std::uint8_t current)
    { return static_cast<std::uint8_t>(std::lround(history * 0.47 + current * 0.53)); };
    EXPECT_TRUE(NearPixel(RunFrame(source, 1, kRed), kRed));
    const Bgra second = RunFrame(source, 2, kBlue);
    EXPECT_TRUE(NearPixel(second, {blend(0, 255), 0, blend(255, 0), 255})) << int(second[0]);
    // The expected value starts from the pixel read back for frame 2, not from a computed one, so
    // rounding does not add up over the frames: 135 becomes lround(63.45 + 135.15) = 199.
    const Bgra third = RunFrame(source, 3, kBlue);
    EXPECT_TRUE(NearPixel(third, {blend(second[0], 255), 0, blend(second[2], 0), 255}));

    // A new size starts over from the current picture.
    EXPECT_TRUE(NearPixel(RunFrame(source, 4, kRed, 2, 2), kRed));
    EXPECT_EQ(backend->CompositeBlurTemporalRuntimes().at(PassKey(L"t", L"composite-temporal-runtime")).width, 2U);
}

TEST_F(FilterHistoryPassesTest, RemovingOrPruningASourceDropsItsFilterRuntimes)
{
    for (const bool prune : {false, true})
    {
        SCOPED_TRACE(prune);
        backend = std::make_unique<MetalSceneRendererBackend>(kClear);
        RunFrame(Recursion(34), 1, kRed);
        ASSERT_EQ(backend->RecursionRuntimes().size(), 1U);
        if (prune)
        {
            // The argument lists the sources to keep; src is not among them, so pruning has to
            // clear the same things as an explicit removal.
            backend->PruneSourceTextures({L"other"});
        }
        else
        {
            backend->RemoveSourceTexture(L"src");
        }
        EXPECT_TRUE(backend->RecursionRuntimes().empty());
        EXPECT_FALSE(HasTexture(HistoryKey(0)));
    }
}
