// Reverse playback of 4K CPU frames: the first windows overflow the pixel budget and
// are halved until one fits, and every frame is still presented, last to first.
#include "runtime/media/sources/playback/PlaybackSourceProviders.h"
#include "support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Media;
using namespace Orvex::Native::Media::Sources::Playback;
using namespace Orvex::Tests::Media;
using namespace std::chrono_literals;

// Stands in for the runtime's video output and keeps only the time and size of each frame. All
// three submit calls end in Record, so the test works whichever way the source hands its frames
// over, from CPU memory or as a texture. Each call reports the frame as admitted, so the sink
// never pushes back on the source. The mutex lets frames arrive on another thread while the test
// thread reads.
class RecordingVideoSink final : public Runtime::Av::IRuntimeVideoSink
{
public:
    struct Frame
    {
        double seconds;
        std::uint32_t width;
        std::uint32_t height;
    };

    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView& frame,
                                                const Core::MediaFrameOrigin*) override
    {
        Record(frame.presentationTime, frame.format.width, frame.format.height);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame,
                                                     const Core::MediaFrameOrigin*, std::shared_ptr<void>,
                                                     std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        Record(frame.presentationTime, frame.format.width, frame.format.height);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame, const Core::MediaFrameOrigin*,
                                  const Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        Record(frame.presentationTime, frame.format.width, frame.format.height);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    // Returns a copy made under the lock, so the caller can walk the frames without holding it.
    std::vector<Frame> Frames()
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }

private:
    void Record(const OrvexRuntimeMediaTime& time, std::uint32_t width, std::uint32_t height)
    {
        std::lock_guard lock(mutex_);
        // The cast comes first so that the division is done in floating point: value 500000000
        // with timebase 1/1000000000 gives 0.5, where integer division would give 0. A zero
        // denominator counts as 1, which avoids dividing by zero.
        frames_.push_back({static_cast<double>(time.value) * time.timebaseNumerator /
                               (time.timebaseDenominator == 0 ? 1 : time.timebaseDenominator),
                           width, height});
    }
    std::mutex mutex_;
    std::vector<Frame> frames_;
};

Runtime::Providers::SourceProviderSetting Setting(std::wstring key, Runtime::Providers::SourceProviderSettingKind kind)
{
    Runtime::Providers::SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = kind;
    return setting;
}

TEST(PlaybackReverse, FourKFramesAreAcceptedAfterTheWindowIsHalvedFourTimes)
{
    // Four bytes per pixel (33,177,600 per frame), and every frame stands alone, so each
    // window decodes only its own frames.
    const std::filesystem::path clip =
        MakeMedia("reverse-4k-2s-rgba.mkv", {"-f", "lavfi", "-i", "color=c=gray:size=3840x2160:rate=30:duration=2",
                                             "-c:v", "png", "-pix_fmt", "rgba"});
    auto path = Setting(L"filePath", Runtime::Providers::SourceProviderSettingKind::Path);
    path.textValue = clip.wstring();
    auto reverse = Setting(L"playReverse", Runtime::Providers::SourceProviderSettingKind::Boolean);
    reverse.boolValue = true;
    // This setting is on by default, so it has to be switched off explicitly here.
    auto keepLast = Setting(L"showNothingWhenPlaybackEnds", Runtime::Providers::SourceProviderSettingKind::Boolean);
    keepLast.boolValue = false;
    Runtime::Providers::SourceProviderCreateContext context;
    context.source.id = L"reverse-4k";
    context.source.provider_key = L"Video";
    context.settings = {path, reverse, keepLast};
    FilePlaybackSourceProviderInstance source(context);
    RecordingVideoSink video;
    // The sink is attached before Show and Activate, so the first frames cannot be missed.
    source.AttachVideoSink(video);
    ASSERT_TRUE(source.Show().Succeeded());
    ASSERT_TRUE(source.Activate().Succeeded());
    // The limit is generous because large frames are decoded in software. Running past it does not
    // fail by itself: the loop just ends, and the state check below then reports whatever state
    // was last seen.
    const auto deadline = std::chrono::steady_clock::now() + 240s;
    Runtime::Providers::SourceProviderPlaybackSnapshot snapshot;
    while (std::chrono::steady_clock::now() < deadline)
    {
        source.TryGetPlaybackSnapshot(snapshot);
        if (snapshot.state == Runtime::Providers::kPlaybackEnded ||
            snapshot.state == Runtime::Providers::kPlaybackFailed)
        {
            break;
        }
        std::this_thread::sleep_for(10ms);
    }
    // A soft expectation, so Destroy still runs when playback failed or timed out.
    EXPECT_EQ(snapshot.state, Runtime::Providers::kPlaybackEnded) << source.Health().messageKey;
    EXPECT_EQ(source.Health().statusText, L"Video source reverse playback ended.");
    source.Destroy();
    const auto frames = video.Frames();
    // Two seconds at 30 frames per second make 60 frames, so a lost or repeated frame at a window
    // border changes the count. The hard assertion also protects front() below from an empty list.
    ASSERT_EQ(frames.size(), 60u);
    EXPECT_EQ(frames.front().width, 3840u);
    EXPECT_EQ(frames.front().height, 2160u);
    // Strictly falling times rule out both a repeated frame and a window played forwards.
    for (std::size_t index = 1; index < frames.size(); ++index)
    {
        EXPECT_LT(frames[index].seconds, frames[index - 1].seconds) << "frame " << index;
    }
}

} // namespace
