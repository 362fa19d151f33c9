#include "runtime/graphics/GraphicsFrameExporter.h"
#include "runtime/graphics/SourceFrameCache.h"
#include "tests/graphics/support/GraphicsTestSupport.h"
#include "tests/graphics/support/LayeredScene.h"
#include "tests/graphics/support/SceneStateBuilders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Graphics;
namespace Gpu = Orvex::Platform::Gpu;
using namespace std::chrono_literals;

constexpr std::uint32_t kWidth = 640;
constexpr std::uint32_t kHeight = 360;
constexpr std::uint64_t kFrameBytes = std::uint64_t{kWidth} * kHeight * 4;
// What a stream may hold: the exporter's slots per stream.
constexpr int kStreamSlots = 8;
// A mux session keeps a few frames queued for its encoder and lets go of the oldest.
constexpr std::size_t kHeldFrames = 4;
constexpr int kCaptures = 48;

// Keeps the device's queue from finishing anything until opened: a submission that waits
// for an event nobody else signals.
class GpuGate
{
public:
    explicit GpuGate(const std::shared_ptr<Gpu::Device>& device) : event_(Gpu::SharedEvent::Create(device))
    {
        auto commands = Gpu::CommandBuffer::Create(device);
        commands->WaitForEvent(event_, 1);
        commands->Commit();
    }
    ~GpuGate() { Open(); }
    void Open()
    {
        if (event_->SignaledValue() < 1)
        {
            event_->Signal(1);
        }
    }

private:
    std::shared_ptr<Gpu::SharedEvent> event_;
};

// The exporter over a program of one full-canvas source fed CPU frames, as a live
// recording captures it: a new picture before every capture.
class FrameExporterInFlight : public Orvex::Tests::Graphics::GraphicsDeviceTest
{
protected:
    void SetUp() override
    {
        GraphicsDeviceTest::SetUp();
        renderer = std::make_unique<SceneRenderer>(std::array<float, 4>{0.0F, 0.0F, 0.0F, 1.0F});
        exporter = CreateGraphicsFrameExporter(*device, *renderer, 1);
        sink = cache.CreateVideoSink(L"clip", 4, nullptr);
        state = Orvex::Tests::Graphics::LayeredSceneState(kWidth, kHeight,
                                                          {Orvex::Tests::Graphics::LayerFrameSource(L"clip")}, 1.0);
        state.canvasWidth = kWidth;
        state.canvasHeight = kHeight;
    }

    void TearDown() override
    {
        exporter.reset();
        renderer.reset();
        cache.Shutdown();
        GraphicsDeviceTest::TearDown();
    }

    GraphicsOutputVideoFrame CaptureNext()
    {
        ++sequence;
        const std::vector<std::uint8_t> picture =
            Orvex::Tests::Graphics::SolidBgra(kWidth, kHeight, {static_cast<std::uint8_t>(sequence), 64, 128, 255});
        Orvex::Tests::Graphics::SubmitCpuFrame(*sink, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, kWidth, kHeight, {picture},
                                               {kWidth * 4}, sequence);
        GraphicsOutputFrameRequest request;
        request.feed = Orvex::Tests::Graphics::ProgramFeed();
        request.displayKind = 3;
        request.width = kWidth;
        request.height = kHeight;
        request.streamId = L"recording";
        request.requesterId = L"recording";
        request.requesterArea = L"tests";
        return exporter->CaptureOutputFrame(&cache, state, SceneRenderTransitionState{}, GraphicsTransitionSnapshot{},
                                            GraphicsTransitionSnapshot{}, GraphicsFrameTiming{sequence, 60, 1},
                                            request);
    }

    std::unique_ptr<SceneRenderer> renderer;
    std::unique_ptr<GraphicsFrameExporter> exporter;
    SourceFrameCache cache;
    std::shared_ptr<SourceVideoSink> sink;
    SceneRenderState state;
    std::uint64_t sequence = 0;
};

// A GPU slower than the captures (here: one that runs nothing until the gate opens) must
// slow the captures down, not let them queue work, and the upload buffers that work
// holds, until the device's memory runs out.
TEST_F(FrameExporterInFlight, CapturesWaitForTheGpuOnceTheStreamsSlotsHaveWorkInFlight)
{
    // One capture made the source texture and a slot, and its work is done.
    CaptureNext();
    device->Device()->WaitUntilIdle();
    // Room for the stream's slots and a few uploads, far less than a capture each.
    const std::uint64_t budget = device->Device()->AllocatedBytes() + 24 * kFrameBytes;
    device->Device()->SetWorkingSetLimitForTesting(budget);

    GpuGate gate(device->Device());
    std::atomic<int> captured{0};
    std::mutex failureMutex;
    std::string failure;
    std::thread recorder(
        [&]
        {
            std::deque<GraphicsOutputVideoFrame> held;
            try
            {
                for (int i = 0; i < kCaptures; ++i)
                {
                    GraphicsOutputVideoFrame frame = CaptureNext();
                    if (!frame.valid || frame.storage != GraphicsOutputFrameStorage::GpuTexture)
                    {
                        throw GraphicsException("a capture handed out no GPU frame");
                    }
                    held.push_back(std::move(frame));
                    if (held.size() > kHeldFrames)
                    {
                        held.pop_front();
                    }
                    captured.fetch_add(1);
                }
            }
            catch (const std::exception& error)
            {
                const std::lock_guard lock(failureMutex);
                failure = error.what();
            }
            captured.fetch_add(1'000);
        });

    // While nothing finishes on the GPU the recorder gets at most one capture per slot.
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (captured.load() <= kStreamSlots && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(1ms);
    }
    const int whileStalled = captured.load();
    gate.Open();
    recorder.join();

    EXPECT_LE(whileStalled, kStreamSlots) << "captures went on while the GPU finished nothing";
    EXPECT_EQ(failure, "");
    EXPECT_EQ(captured.load(), kCaptures + 1'000);
    EXPECT_LE(device->Device()->AllocatedBytes(), budget);
}

} // namespace
