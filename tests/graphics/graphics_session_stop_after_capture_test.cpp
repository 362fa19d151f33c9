#include "runtime/graphics/GraphicsSession.h"
#include "tests/graphics/support/SceneItemBuilders.h"
#include "tests/graphics/support/SceneStateBuilders.h"
#include "tests/graphics/support/SourceSettingBuilders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

using namespace Orvex::Native::Graphics;

constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 180;
constexpr int kRuns = 12;

SceneRenderState SolidProgram()
{
    SceneRenderSource solid = Orvex::Tests::Graphics::Source(L"solid", 12);
    solid.settings = {Orvex::Tests::Graphics::Int(L"width", kWidth), Orvex::Tests::Graphics::Int(L"height", kHeight),
                      Orvex::Tests::Graphics::Text(L"color", L"#20A040")};
    SceneRenderScene scene = Orvex::Tests::Graphics::Scene(
        L"main", {Orvex::Tests::Graphics::PlacedItem(L"a", L"solid", 0, 0, 0, kWidth, kHeight)});
    scene.colorProfile = {ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 1, 2, 2};
    SceneRenderState state = Orvex::Tests::Graphics::StateWith({solid}, {scene});
    state.generation = 1;
    state.generationSet = true;
    state.canvasWidth = kWidth;
    state.canvasHeight = kHeight;
    state.colorProfile = scene.colorProfile;
    return state;
}

// Captures shared GPU frames of the program, lets go of the last one and stops the
// session at once, then leaves the process the ordinary way: 0 when all of it went
// through, 1 when a step failed; a crash while the process exits is a signal.
[[noreturn]] void ReleaseTheFrameThenStopAndExit()
{
    int code = 1;
    {
        GraphicsSession session;
        GraphicsSessionConfig config;
        config.frameRateNumerator = 60;
        config.frameRateDenominator = 1;
        session.Start(config);
        if (session.WaitForPublishedFrame(1, 20'000))
        {
            session.UpdateSceneRenderState(SolidProgram());
            GraphicsOutputFrameRequest request;
            request.feed = Orvex::Tests::Graphics::ProgramFeed();
            request.displayKind = 3;
            request.width = kWidth;
            request.height = kHeight;
            request.streamId = L"recording";
            request.requesterId = L"recording";
            request.requesterArea = L"tests";
            try
            {
                GraphicsOutputVideoFrame frame = session.CaptureOutputFrame(request);
                code = frame.valid && frame.storage == GraphicsOutputFrameStorage::GpuTexture ? 0 : 1;
                frame = {};
            }
            catch (const std::exception& error)
            {
                std::fprintf(stderr, "capture failed: %s\n", error.what());
            }
        }
        session.Stop();
    }
    std::exit(code);
}

TEST(GraphicsSessionStop, AFrameReleasedJustBeforeStopLetsTheProcessExitCleanly)
{
    // A fresh process each time, so that the exit itself is part of what is checked.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int run = 0; run < kRuns; ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run));
        EXPECT_EXIT(ReleaseTheFrameThenStopAndExit(), testing::ExitedWithCode(0), "");
    }
}

} // namespace
