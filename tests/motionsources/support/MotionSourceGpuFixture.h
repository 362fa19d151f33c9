/*
 * Runs motion graphics sources against a real graphics session, so that tests can look at the
 * frames they deliver. SetUp starts the session and puts a renderer on it; MakeSource then ties a
 * source to that renderer and to a clock, and SinkFor gives a recording sink for a source id.
 * TearDown takes these apart in reverse and fails the test if the GPU validation layer reported
 * new errors.
 */
#pragma once

#include "platform-linux/gpu/GpuLayer.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/RenderThreadClock.h"
#include "runtime/motionsources/MotionGraphicsGpuFrameRenderer.h"
#include "runtime/motionsources/MotionGraphicsSourceProviderInstance.h"
#include "runtime/motionsources/MotionGraphicsSourceProviders.h"
#include "tests/motionsources/support/MotionSourcesFixture.h"
#include "tests/motionsources/support/RecordingVideoSink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace Orvex::Tests::MotionSources
{

// A clock the test steps by hand; starts well after zero, which means "no time".
struct SteppedClock
{
    // Shared, so copies of this struct and the functions made from it all see the same time, 10 s
    // in nanoseconds at the start.
    std::shared_ptr<std::atomic<std::uint64_t>> now = std::make_shared<std::atomic<std::uint64_t>>(10'000'000'000ull);

    Native::Motion::Sources::MotionGraphicsClock Function() const
    {
        // Holds its own share of the counter, so a source may go on calling it after the struct is
        // gone.
        return [now = now] { return now->load(); };
    }
    // 0.5 adds 500,000,000 ns. The value must not be negative, since it is converted to an
    // unsigned number.
    void AdvanceSeconds(double seconds) { now->fetch_add(static_cast<std::uint64_t>(seconds * 1e9)); }
};

// A graphics session on lavapipe behind the application's motion graphics renderer,
// over the motion library of the base fixture.
class MotionSourceGpuFixture : public MotionLibraryFixture
{
protected:
    void SetUp() override
    {
        // The count is not reset between tests, so each test compares against its own starting
        // value.
        validationErrorsBefore_ = Platform::Gpu::ValidationErrorCount();
        Native::Graphics::GraphicsSessionConfig config;
        config.frameRateNumerator = 60;
        config.frameRateDenominator = 1;
        graphics_.Start(config);
        renderer_ = std::make_unique<Native::Runtime::MotionGraphicsGpuFrameRenderer>(graphics_);
    }

    void TearDown() override
    {
        // The renderer was built on the session and has to go before the session stops.
        renderer_.reset();
        graphics_.Stop();
        // Checked after the stop, so errors raised while shutting down count as well.
        EXPECT_EQ(Platform::Gpu::ValidationErrorCount(), validationErrorsBefore_) << Platform::Gpu::LastValidationMessage();
    }

    // A sink into the graphics session's frame cache under the source id, recording.
    std::shared_ptr<RecordingVideoSink> SinkFor(const std::wstring& sourceId)
    {
        return std::make_shared<RecordingVideoSink>(graphics_.CreateSourceVideoSink(sourceId, 4));
    }

    std::unique_ptr<Native::Motion::Sources::MotionGraphicsSourceProviderInstance>
    MakeSource(Native::Motion::Sources::MotionGraphicsProviderKind kind, Native::Runtime::Providers::SourceProviderSettings settings,
               Native::Motion::Sources::MotionGraphicsClock clock = Native::Motion::Sources::DefaultMotionGraphicsClock(),
               Native::Runtime::Providers::SourceProviderRuntimeRenderContext context = SixtyFramesLayout())
    {
        Native::Motion::Sources::MotionGraphicsInstanceConfig config;
        config.kind = kind;
        // Session and renderer are passed as plain pointers, so the source must be gone before
        // TearDown destroys the renderer.
        config.session = &Session();
        config.renderer = renderer_.get();
        config.clock = std::move(clock);
        config.sourceId = L"motion-source";
        config.providerKey = std::wstring(Native::Motion::Sources::MotionGraphicsProviderKey(kind));
        config.settings = std::move(settings);
        config.renderContext = std::move(context);
        return std::make_unique<Native::Motion::Sources::MotionGraphicsSourceProviderInstance>(std::move(config));
    }

    static Native::Runtime::Providers::SourceProviderRuntimeRenderContext SixtyFramesLayout()
    {
        Native::Runtime::Providers::SourceProviderRuntimeRenderContext context;
        context.hasLayout = true;
        context.layoutId = L"main";
        context.canvasWidth = 1920;
        context.canvasHeight = 1080;
        context.frameRateNumerator = 60;
        context.frameRateDenominator = 1;
        return context;
    }

    static bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (condition())
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // One last look after the deadline, so a condition that came true during the final sleep
        // still counts, and a limit of zero still tests it once.
        return condition();
    }

    // Declared before renderer_, so it is destroyed after it.
    Native::Graphics::GraphicsSession graphics_{std::make_shared<Native::Graphics::VirtualRenderThreadClock>()};
    std::unique_ptr<Native::Runtime::MotionGraphicsGpuFrameRenderer> renderer_;

private:
    std::uint64_t validationErrorsBefore_ = 0;
};

} // namespace Orvex::Tests::MotionSources
