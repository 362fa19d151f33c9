/*
 * Checks the callbacks that give an output sender its frames, GPU context and audio. A frame wait
 * is built from a graphics session and the text key it reports when rendering is not running. The
 * session is taken from not started through running to stopped, and the wait must tell a late
 * frame from a renderer that is gone. Without a graphics session or router the callbacks still
 * return, with nothing to give.
 */
#include "platform-linux/gpu/GpuDisplayLayer.h"
#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/output/OutputSenderCallbacks.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Output;
namespace Graphics = Orvex::Native::Graphics;

TEST(SenderCallbacks, AFrameWaitTellsALateFrameFromAStoppedRenderer)
{
    Graphics::GraphicsSession graphics;
    const OutputFrameWait wait = MakeOutputFrameWait(&graphics, L"native.NdiSender.RenderUnavailable");
    const OutputResult before = wait(1, 10);
    EXPECT_EQ(before.code, OutputErrorCode::InvalidState);
    EXPECT_EQ(before.localizationKey, L"native.NdiSender.RenderUnavailable");
    EXPECT_EQ(before.message, L"Output video is not available.");

    Graphics::GraphicsSessionConfig config;
    config.frameRateNumerator = 30;
    config.frameRateDenominator = 1;
    graphics.Start(config);
    // Up to 20 seconds for the first frame, since the renderer has only just started.
    EXPECT_TRUE(wait(1, 20'000).Succeeded());
    EXPECT_EQ(MakeOutputGpuContextSource(&graphics)().context.size, sizeof(OrvexNativeGpuContext));
    // A frame far ahead is late while rendering goes on: code 7 without texts.
    const OutputResult late = wait(graphics.RenderedFrames() + 100'000, 50);
    EXPECT_EQ(late.code, OutputErrorCode::TimedOut);
    EXPECT_TRUE(late.message.empty());
    EXPECT_TRUE(late.localizationKey.empty());
    graphics.Stop();
    Orvex::Platform::Gpu::WaitForQueuedBlocks();
    const OutputResult stopped = MakeOutputFrameWait(&graphics, L"native.OmtSender.RenderUnavailable")(1'000'000, 50);
    EXPECT_EQ(stopped.code, OutputErrorCode::InvalidState);
    EXPECT_EQ(stopped.localizationKey, L"native.OmtSender.RenderUnavailable");
    EXPECT_EQ(MakeOutputFrameWait(nullptr, L"native.NdiSender.RenderUnavailable")(1, 1).code,
              OutputErrorCode::InvalidState);
}

TEST(SenderCallbacks, WithoutRouterOrGraphicsTheReadersHaveNothing)
{
    Orvex::Native::Audio::AudioOutputTapBlock block;
    // Set beforehand, so the check below shows that a failed read leaves the caller's block as it
    // was.
    block.frameCount = 3;
    EXPECT_FALSE(MakeOutputRouterAudioReader(nullptr)(block));
    EXPECT_EQ(block.frameCount, 3u);
    EXPECT_EQ(MakeOutputGpuContextSource(nullptr)().deviceOwner, nullptr);
}

} // namespace
