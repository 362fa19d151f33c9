/*
 * Builds the layers an output session needs from the bottom up and gives tests a few helpers to
 * run a recording on them. The fixture starts graphics, waits for a first frame, sets the scene,
 * starts audio and then hands the coordinator plain pointers to both, so they must outlive its
 * sessions. A test gets its configuration from Recording, starts it on the coordinator itself and
 * follows it with State, which looks through fresh snapshots. RecordFor takes a running session to
 * its end.
 */
#pragma once

// A started output coordinator over the real picture (lavapipe rendering one solid
// source) and the mix graph, with the small delivery settings every session test uses.

#include "platform-linux/gpu/GpuDisplayLayer.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/output/OutputCoordinator.h"
#include "tests/graphics/support/SceneItemBuilders.h"
#include "tests/graphics/support/SceneStateBuilders.h"
#include "tests/graphics/support/SourceSettingBuilders.h"
#include "tests/output/MuxSessionHarness.h"
#include "tests/output/support/NetworkOutputConfigFixture.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

namespace Orvex::Tests::Output::Mux
{

namespace Audio = Orvex::Native::Audio;
namespace Graphics = Orvex::Native::Graphics;
namespace Builders = Orvex::Tests::Graphics;

// Cuts each wide character down to one char, which is right for ASCII only. Here it serves the
// failure messages.
inline std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The program: one solid source filling a Width x Height canvas.
inline Graphics::SceneRenderState SolidProgram()
{
    Graphics::SceneRenderSource solid = Builders::Source(L"solid", 12);
    // The source has the size of the canvas and is placed at its origin, so no background shows.
    solid.settings = {Builders::Int(L"width", Width), Builders::Int(L"height", Height),
                      Builders::Text(L"color", L"#336699")};
    Graphics::SceneRenderScene scene =
        Builders::Scene(L"main", {Builders::PlacedItem(L"a", L"solid", 0, 0, 0, Width, Height)});
    scene.colorProfile = {ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 1, 2, 2};
    Graphics::SceneRenderState state = Builders::StateWith({solid}, {scene});
    state.generation = 1;
    state.generationSet = true;
    state.canvasWidth = Width;
    state.canvasHeight = Height;
    // Canvas and scene share one colour profile; change both together.
    state.colorProfile = scene.colorProfile;
    return state;
}

template <typename Config> void FillSmallPicture(Config& config)
{
    // Comes first, as the small values below have to replace what it fills in.
    TestSupport::FillValidNetworkDelivery(config);
    config.width = Width;
    config.height = Height;
    config.frameRateNumerator = Fps;
    OutputRenderProfileConfig& profile = config.renderProfile;
    profile.captureWidth = Width;
    profile.captureHeight = Height;
    profile.captureFrameRateNumerator = Fps;
    profile.videoEncoderPreset = L"veryfast";
    profile.videoBitrateKbps = 1000;
    // At 30 frames per second this makes every 30th frame a keyframe, so even short recordings
    // contain several.
    profile.keyframeIntervalSeconds = 1;
    profile.audioSampleRate = SampleRate;
    profile.audioChannels = Channels;
    profile.audioBitrateKbps = 128;
}

// A coordinator with the real picture (lavapipe) and the mix graph mixing silence.
class CoordinatorStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Graphics::GraphicsSessionConfig graphicsConfig;
        graphicsConfig.frameRateNumerator = Fps;
        graphicsConfig.frameRateDenominator = 1;
        graphics.Start(graphicsConfig);
        // The renderer must have delivered one frame within 20 seconds before the scene is handed
        // over; if not, the test ends here.
        ASSERT_TRUE(graphics.WaitForPublishedFrame(1, 20'000));
        graphics.UpdateSceneRenderState(SolidProgram());
        audio.Start(Audio::AudioGraphConfig{});
        OutputCoordinatorConfig config;
        config.graphicsSession = &graphics;
        config.audioGraphSession = &audio;
        config.applicationDataRoot = folder.Path() / "data";
        ASSERT_TRUE(coordinator.Start(config).Succeeded());
    }

    void TearDown() override
    {
        // The coordinator stops first, while the picture and sound its sessions draw from still
        // run. GoogleTest calls TearDown even after a failed ASSERT in SetUp, so this can meet a
        // coordinator that was never started.
        coordinator.Stop();
        audio.Stop();
        graphics.Stop();
        // What the session's frames left on the main queue runs before the next test.
        Orvex::Platform::Gpu::WaitForQueuedBlocks();
    }

    RecordingSessionConfig Recording(const std::wstring& id, const fs::path& path)
    {
        RecordingSessionConfig config;
        config.sessionId = id;
        config.outputPath = path;
        config.alphaChannelMode = L"None";
        FillSmallPicture(config);
        return config;
    }

    // Returns a copy. An id the coordinator does not list gives a default snapshot and no error,
    // so waits can begin before the session appears.
    OutputSessionSnapshot State(const std::wstring& id)
    {
        for (const OutputSessionSnapshot& state : coordinator.Snapshot())
        {
            if (state.sessionId == id)
            {
                return state;
            }
        }
        return {};
    }

    // Waits for that much recorded media, then stops and waits for the end.
    void RecordFor(const std::wstring& id, std::uint64_t mediaNs)
    {
        // A failed ASSERT leaves only this helper, and the calling test goes on. The message shows
        // the state and error at the moment the wait gave up.
        ASSERT_TRUE(WaitFor([&] { return State(id).mediaDurationNs >= mediaNs; }))
            << "state " << static_cast<int>(State(id).state) << " " << Narrow(State(id).errorMessage);
        ASSERT_TRUE(coordinator.StopSession(id, 10'000ms, 0).Succeeded());
        // A successful stop call is not taken as the end; the state is polled until it is no
        // longer active.
        ASSERT_TRUE(WaitFor([&] { return !IsActiveOutputSessionState(State(id).state); }));
        EXPECT_EQ(State(id).state, OutputSessionState::Stopped) << Narrow(State(id).errorMessage);
    }

    // Declared first and so destroyed last, after the coordinator that writes into it.
    Orvex::Tests::TemporaryFolder folder;
    Graphics::GraphicsSession graphics;
    Audio::AudioGraphSession audio;
    OutputCoordinator coordinator;
};

} // namespace Orvex::Tests::Output::Mux
