#include "runtime/browser/BrowserProcessBroker.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Browser;
using Orvex::Native::Core::MediaFrameOrigin;

constexpr std::int64_t kGenerousMilliseconds = 30000;

// Counts delivered pictures; their pixels do not matter here.
class CountingSink final : public Orvex::Native::Runtime::Av::IRuntimeVideoSink
{
public:
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&, const MediaFrameOrigin*) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const MediaFrameOrigin*, std::shared_ptr<void>,
                          std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        return ORVEX_RUNTIME_QUEUE_INVALID;
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const MediaFrameOrigin*,
                                  const Orvex::Native::Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        ++frames;
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }

    std::atomic<std::uint64_t> frames{0};
};

struct ReceivedBlock
{
    std::uint32_t sampleRate = 0;
    std::uint32_t channels = 0;
    std::uint64_t frames = 0;
    std::uint32_t nominalFrames = 0;
    std::uint32_t timeOrigin = 0;
    std::uint64_t sequence = 0;
    float peak = 0.0f;
};

class BlockRecorder
{
public:
    BrowserAudioCallback Callback()
    {
        return [this](std::int32_t, bool, const OrvexRuntimeAudioBlockView& view)
        {
            ReceivedBlock block;
            block.sampleRate = view.format.sampleRate;
            block.channels = view.format.channelCount;
            block.frames = view.frameCount;
            block.nominalFrames = view.nominalFrameCount;
            block.timeOrigin = view.timeOrigin;
            block.sequence = view.sequenceNumber;
            const std::uint64_t samples = view.planes[0].byteLength / sizeof(float);
            for (std::uint64_t i = 0; i < samples; ++i)
            {
                float sample = 0.0f;
                std::memcpy(&sample, static_cast<const std::uint8_t*>(view.planes[0].data) + i * sizeof(float),
                            sizeof(float));
                block.peak = std::max(block.peak, std::fabs(sample));
            }
            std::lock_guard lock(mutex_);
            blocks_.push_back(block);
            return ORVEX_RUNTIME_QUEUE_ADMITTED;
        };
    }

    std::vector<ReceivedBlock> Blocks()
    {
        std::lock_guard lock(mutex_);
        return blocks_;
    }

private:
    std::mutex mutex_;
    std::vector<ReceivedBlock> blocks_;
};

template <typename Condition> bool Eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGenerousMilliseconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A full-scale 440 Hz sine, played from the start.
constexpr const char* kSinePage = R"page(<!doctype html>
<html><body><script>
const context = new AudioContext({ sampleRate: 48000 });
const oscillator = context.createOscillator();
oscillator.frequency.value = 440;
oscillator.connect(context.destination);
oscillator.start();
context.resume();
</script></body></html>
)page";

class BrowserHostAudio : public testing::Test
{
protected:
    BrowserProcessStartRequest Request(CountingSink& sink, BlockRecorder& recorder, bool reroute)
    {
        const std::filesystem::path page = folder_.Path() / "sine.html";
        std::ofstream(page) << kSinePage;
        BrowserSourceSettings settings;
        settings.url = L"file://" + page.wstring();
        settings.width = 320;
        settings.height = 240;
        settings.controlAudioViaMixer = reroute;
        BrowserProcessStartRequest request;
        request.launchPlan = BuildBrowserHostLaunchPlan(std::filesystem::path(ORVEX_BROWSER_HOST_PROGRAM).parent_path(),
                                                        settings, L"audio");
        request.sourceId = L"audio";
        request.videoSink = &sink;
        request.audioCallback = recorder.Callback();
        request.readyTimeoutMilliseconds = kGenerousMilliseconds;
        return request;
    }

    Orvex::Tests::TemporaryFolder folder_;
};

TEST_F(BrowserHostAudio, ARerouteCarriesThePagesSineAsFullLevelStereoBlocks)
{
    CountingSink sink;
    BlockRecorder recorder;
    BrowserProcessBroker broker;
    ASSERT_TRUE(broker.Start(Request(sink, recorder, true)).Succeeded());
    // Two seconds of sound: the processing meant for microphones would have faded it by
    // then.
    ASSERT_TRUE(Eventually([&] { return recorder.Blocks().size() >= 200; }));
    const auto blocks = recorder.Blocks();
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(blocks[i].sampleRate, 48000u);
        EXPECT_EQ(blocks[i].channels, 2u);
        EXPECT_EQ(blocks[i].frames, 480u);
        EXPECT_EQ(blocks[i].nominalFrames, 960u);
        EXPECT_EQ(blocks[i].timeOrigin, 2u);
        EXPECT_EQ(blocks[i].sequence, i + 1);
    }
    float latePeak = 0.0f;
    for (std::size_t i = blocks.size() - 50; i < blocks.size(); ++i)
    {
        latePeak = std::max(latePeak, blocks[i].peak);
    }
    // Full level, neither faded nor doubled: a gap in a loaded machine's capture makes the
    // resampler ring a little past full scale.
    EXPECT_GT(latePeak, 0.9f);
    EXPECT_LT(latePeak, 1.3f);
    EXPECT_GT(sink.frames.load(), 0u);
    EXPECT_TRUE(broker.Stop(kGenerousMilliseconds).Succeeded());
}

TEST_F(BrowserHostAudio, WithoutARerouteNoBlockArrives)
{
    CountingSink sink;
    BlockRecorder recorder;
    BrowserProcessBroker broker;
    ASSERT_TRUE(broker.Start(Request(sink, recorder, false)).Succeeded());
    ASSERT_TRUE(Eventually([&] { return sink.frames.load() > 0; }));
    // The page plays for a second; none of it may reach the runtime.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_TRUE(recorder.Blocks().empty());
    EXPECT_TRUE(broker.Stop(kGenerousMilliseconds).Succeeded());
}

} // namespace
