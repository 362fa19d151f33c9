#include "runtime/audio/AudioGraphSession.h"
#include "runtime/media/providers/RuntimeAudioGraphSink.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/media/sources/playback/PlaybackSourceProviders.h"
#include "support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

namespace
{

using namespace Orvex::Native;
using namespace Orvex::Native::Media;
using namespace Orvex::Native::Media::Sources::Playback;
using namespace Orvex::Tests::Media;
using namespace std::chrono_literals;
using Runtime::Providers::SourceProviderCommand;
using Runtime::Providers::SourceProviderHealthState;
using Runtime::Providers::SourceProviderPlaybackSnapshot;
using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

constexpr auto kGenerous = 60s;

std::filesystem::path Clip(const std::string& name, int seconds, int rate)
{
    const std::string duration = std::to_string(seconds);
    return MakeMedia(name, {"-f",        "lavfi",
                            "-i",        "testsrc=size=160x120:rate=" + std::to_string(rate) + ":duration=" + duration,
                            "-f",        "lavfi",
                            "-i",        "sine=frequency=440:sample_rate=48000:duration=" + duration,
                            "-ac",       "2",
                            "-c:v",      "libx264",
                            "-pix_fmt",  "yuv420p",
                            "-g",        "10",
                            "-c:a",      "aac",
                            "-shortest", "-movflags",
                            "+faststart"});
}

std::filesystem::path AudioOnlyWav()
{
    return MakeMedia("tone-48k.wav",
                     {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=2", "-ac", "2"});
}

SourceProviderSetting Text(std::wstring key, std::wstring value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Path;
    setting.textValue = std::move(value);
    return setting;
}

SourceProviderSetting Flag(std::wstring key, bool value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Boolean;
    setting.boolValue = value;
    return setting;
}

SourceProviderSetting Number(std::wstring key, double value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Double;
    setting.doubleValue = value;
    return setting;
}

std::wstring Wide(const std::filesystem::path& path)
{
    return path.wstring();
}

class RecordingVideoSink final : public Runtime::Av::IRuntimeVideoSink
{
public:
    struct Frame
    {
        std::uint32_t width;
        std::uint32_t height;
        std::int64_t nanoseconds;
        std::uint32_t timeFlags;
        std::uint32_t presentationFlags;
    };

    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView& frame,
                                                const Core::MediaFrameOrigin*) override
    {
        Record(frame.format.width, frame.format.height, frame.presentationTime, frame.presentationFlags);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame,
                                                     const Core::MediaFrameOrigin*, std::shared_ptr<void>,
                                                     std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        Record(frame.format.width, frame.format.height, frame.presentationTime, 0);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame, const Core::MediaFrameOrigin*,
                                  const Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Runtime::Av::VideoFrameLayout>) override
    {
        Record(frame.format.width, frame.format.height, frame.presentationTime, 0);
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }

    bool WaitForFrames(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kGenerous, [&] { return frames_.size() >= count; });
    }
    std::vector<Frame> Frames()
    {
        std::lock_guard lock(mutex_);
        return frames_;
    }

private:
    void Record(std::uint32_t width, std::uint32_t height, const OrvexRuntimeMediaTime& time, std::uint32_t flags)
    {
        std::lock_guard lock(mutex_);
        const long double ns = static_cast<long double>(time.value) * time.timebaseNumerator * 1e9L /
                               (time.timebaseDenominator == 0 ? 1 : time.timebaseDenominator);
        frames_.push_back({width, height, static_cast<std::int64_t>(ns), time.flags, flags});
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Frame> frames_;
};

class RecordingAudioSink final : public Runtime::Av::IRuntimeAudioSink
{
public:
    explicit RecordingAudioSink(OrvexRuntimeQueueAdmission answer = ORVEX_RUNTIME_QUEUE_ADMITTED) : answer_(answer) {}

    OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView& block,
                                                const Runtime::Av::AudioPlaybackPosition*) override
    {
        std::lock_guard lock(mutex_);
        ++blocks_;
        rates_.push_back(block.format.sampleRate);
        changed_.notify_all();
        return answer_;
    }
    bool WaitForBlocks(std::size_t count)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kGenerous, [&] { return blocks_ >= count; });
    }
    std::vector<std::uint32_t> Rates()
    {
        std::lock_guard lock(mutex_);
        return rates_;
    }

private:
    OrvexRuntimeQueueAdmission answer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t blocks_ = 0;
    std::vector<std::uint32_t> rates_;
};

Runtime::Providers::SourceProviderCreateContext Context(const std::wstring& key, std::uint32_t type,
                                                        SourceProviderSettings settings)
{
    Runtime::Providers::SourceProviderCreateContext context;
    context.source.id = L"source-1";
    context.source.provider_key = key;
    context.source.source_type_value = type;
    context.settings = std::move(settings);
    return context;
}

std::unique_ptr<FilePlaybackSourceProviderInstance> Video(SourceProviderSettings settings)
{
    return std::make_unique<FilePlaybackSourceProviderInstance>(Context(L"Video", 0, std::move(settings)));
}

std::unique_ptr<FilePlaybackSourceProviderInstance> Audio(SourceProviderSettings settings)
{
    return std::make_unique<FilePlaybackSourceProviderInstance>(Context(L"Audio", 35, std::move(settings)));
}

SourceProviderPlaybackSnapshot Snapshot(const FilePlaybackSourceProviderInstance& instance)
{
    SourceProviderPlaybackSnapshot snapshot;
    EXPECT_TRUE(instance.TryGetPlaybackSnapshot(snapshot));
    return snapshot;
}

bool WaitFor(const std::function<bool()>& predicate)
{
    const auto deadline = std::chrono::steady_clock::now() + kGenerous;
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (predicate())
        {
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

SourceProviderCommand Command(std::uint32_t kind, std::int64_t position = 0)
{
    SourceProviderCommand command;
    command.kind = kind;
    command.position0 = position;
    return command;
}

constexpr std::int64_t kSecond = 1'000'000'000;

TEST(PlaybackInstance, LifecycleRefusalsAndTheirTexts)
{
    auto instance = Video({Text(L"filePath", Wide(Clip("counter-3s.mp4", 3, 30)))});
    SourceProviderPlaybackSnapshot untouched;
    untouched.itemIndex = 7;
    EXPECT_FALSE(instance->TryGetPlaybackSnapshot(untouched));
    EXPECT_EQ(untouched.itemIndex, 7);

    const auto early = instance->Activate();
    EXPECT_EQ(early.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // Result texts that name the provider reach callers as the framework's generic
    // sentence; the code tells the refusals apart, and nothing changes.
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Ready);
    EXPECT_EQ(instance->Health().statusText, L"Video source provider ready.");
    EXPECT_EQ(instance->ExecuteCommand(Command(100)).code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(instance->ExecuteCommand(Command(999)).code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    ASSERT_TRUE(instance->Show().Succeeded());
    EXPECT_EQ(instance->Health().statusText, L"Video source media selected.");
    const SourceProviderPlaybackSnapshot shown = Snapshot(*instance);
    EXPECT_EQ(shown.itemIndex, -1);
    EXPECT_EQ(shown.itemCount, 0);
    EXPECT_EQ(shown.durationNanoseconds, 0);
    EXPECT_EQ(shown.state, Runtime::Providers::kPlaybackReady);

    // A probed duration beyond the nanosecond range reads as the largest value.
    instance->PublishPlaybackMetadata({true, true, 160, 120, 1e12});
    EXPECT_EQ(Snapshot(*instance).durationNanoseconds, std::numeric_limits<std::int64_t>::max());

    EXPECT_EQ(instance->ExecuteCommand(Command(103, -1)).message, L"Video source cursor target must be non-negative.");

    ASSERT_TRUE(instance->Destroy().Succeeded());
    EXPECT_EQ(instance->Show().code, ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_TRUE(instance->Hide().Succeeded());
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Closed);
    SourceProviderPlaybackSnapshot after;
    EXPECT_FALSE(instance->TryGetPlaybackSnapshot(after));
}

TEST(PlaybackInstance, AnAudioSourceRefusesReversePlaybackAtShow)
{
    auto instance = Audio({Text(L"filePath", Wide(AudioOnlyWav())), Flag(L"playReverse", true)});
    const auto shown = instance->Show();
    EXPECT_EQ(shown.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // The settings check meets reverse playback first.
    EXPECT_EQ(shown.message, L"Audio source reverse playback is not supported.");
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Failed);
    EXPECT_EQ(instance->Health().statusText, L"Audio source reverse playback is not supported.");
    // Never shown, so not engaged: there is no playback to report.
    SourceProviderPlaybackSnapshot snapshot;
    EXPECT_FALSE(instance->TryGetPlaybackSnapshot(snapshot));
}

TEST(PlaybackInstance, LoopToggleIsWrittenIntoTheSettingsAndSurvivesShow)
{
    auto instance = Video({Text(L"filePath", Wide(Clip("counter-3s.mp4", 3, 30)))});
    ASSERT_TRUE(instance->Show().Succeeded());
    ASSERT_TRUE(instance->ExecuteCommand(Command(105)).Succeeded());
    EXPECT_EQ(instance->Health().statusText, L"Video source loop enabled.");
    EXPECT_TRUE(Snapshot(*instance).loop);
    ASSERT_TRUE(instance->Hide().Succeeded());
    ASSERT_TRUE(instance->Show().Succeeded());
    EXPECT_TRUE(Snapshot(*instance).loop);
    ASSERT_TRUE(instance->ExecuteCommand(Command(105)).Succeeded());
    EXPECT_EQ(instance->Health().statusText, L"Video source loop disabled.");
}

// A seek on a stopped source restarts it paused: one frame at the target, then it
// holds. Cursor offsets count from that position.
TEST(PlaybackInstance, CursorCommandsSeekFromThePublishedPosition)
{
    RecordingVideoSink video;
    auto instance = Video({Text(L"filePath", Wide(Clip("counter-10s.mp4", 10, 30)))});
    instance->AttachVideoSink(video);
    ASSERT_TRUE(instance->Show().Succeeded());
    // The duration is learned by the first run; before it nothing is seekable.
    EXPECT_EQ(instance->ExecuteCommand(Command(103, 3 * kSecond)).message,
              L"Video source This input does not support seeking.");
    instance->PublishPlaybackMetadata({true, true, 160, 120, 10.0});

    ASSERT_TRUE(instance->ExecuteCommand(Command(103, 3 * kSecond)).Succeeded());
    ASSERT_TRUE(WaitFor([&] { return Snapshot(*instance).positionNanoseconds >= 3 * kSecond; }));
    EXPECT_EQ(Snapshot(*instance).state, Runtime::Providers::kPlaybackPaused);
    ASSERT_TRUE(video.WaitForFrames(1));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(video.Frames().size(), 1u) << "a paused seek presents exactly one frame";
    EXPECT_NEAR(static_cast<double>(video.Frames().front().nanoseconds) / 1e9, 3.0, 0.05);

    EXPECT_EQ(instance->ExecuteCommand(Command(104, -5 * kSecond)).message,
              L"Video source cursor offset would move before the start of media.");

    ASSERT_TRUE(instance->ExecuteCommand(Command(103, 7 * kSecond)).Succeeded());
    ASSERT_TRUE(WaitFor([&] { return Snapshot(*instance).positionNanoseconds >= 7 * kSecond - kSecond / 20; }));
    ASSERT_TRUE(instance->ExecuteCommand(Command(104, -5 * kSecond)).Succeeded());
    ASSERT_TRUE(WaitFor(
        [&]
        {
            const std::int64_t position = Snapshot(*instance).positionNanoseconds;
            return position >= 2 * kSecond - kSecond / 20 && position <= 2 * kSecond + kSecond / 20;
        }));

    // A mark change below the comparison tolerance keeps the start; above it resets.
    instance->Deactivate();
    const SourceProviderSettings base = {Text(L"filePath", Wide(Clip("counter-10s.mp4", 10, 30))),
                                         Number(L"markInSeconds", 1.0), Number(L"markOutSeconds", 9.0)};
    ASSERT_TRUE(instance->UpdateSettings(base, {}).Succeeded());
    instance->PublishPlaybackMetadata({true, true, 160, 120, 10.0});
    ASSERT_TRUE(instance->ExecuteCommand(Command(103, 4 * kSecond)).Succeeded());
    ASSERT_TRUE(WaitFor([&] { return Snapshot(*instance).positionNanoseconds >= 4 * kSecond - kSecond / 20; }));
    SourceProviderSettings tiny = base;
    tiny[1].doubleValue = 1.0000005;
    ASSERT_TRUE(instance->UpdateSettings(tiny, {}).Succeeded());
    EXPECT_GE(Snapshot(*instance).positionNanoseconds, 4 * kSecond - kSecond / 20);
    SourceProviderSettings moved = base;
    moved[1].doubleValue = 1.000002;
    ASSERT_TRUE(instance->UpdateSettings(moved, {}).Succeeded());
    // Restarted from the start: playing at normal speed it cannot have reached 3 s yet.
    EXPECT_LT(Snapshot(*instance).positionNanoseconds, 3 * kSecond);
    instance->Destroy();
}

TEST(PlaybackInstance, SeeksOutsideTheMarkedAreaAreRefused)
{
    auto instance = Video({Text(L"filePath", Wide(Clip("counter-3s.mp4", 3, 30))), Flag(L"isPlayOnlyMarkedArea", true),
                           Number(L"markInSeconds", 10.0), Number(L"markOutSeconds", 20.0)});
    RecordingVideoSink video;
    instance->AttachVideoSink(video);
    ASSERT_TRUE(instance->Show().Succeeded());
    instance->PublishPlaybackMetadata({true, true, 160, 120, 30.0});
    struct Case
    {
        double seconds;
        bool accepted;
    };
    for (const Case& test : {Case{20.0, false}, Case{9.99, false}, Case{9.9999995, true}})
    {
        SCOPED_TRACE(test.seconds);
        const auto result =
            instance->ExecuteCommand(Command(103, static_cast<std::int64_t>(std::llround(test.seconds * 1e9))));
        EXPECT_EQ(result.Succeeded(), test.accepted);
        if (!test.accepted)
        {
            EXPECT_EQ(result.message, L"Video source cursor target is outside the marked playback range.");
        }
    }
    instance->Destroy();
}

// Shown but inactive with its file closed: one still frame, the first at or after the
// mark-in, and a later activation shows nothing more.
TEST(PlaybackPoster, AnInactiveSourceShowsTheFirstFrameOfItsMarkedAreaOnce)
{
    RecordingVideoSink video;
    auto context =
        Context(L"Video", 0,
                {Text(L"filePath", Wide(Clip("counter-10s.mp4", 10, 30))), Flag(L"isPlayOnlyMarkedArea", true),
                 Number(L"markInSeconds", 5.0), Number(L"markOutSeconds", 10.0)});
    context.renderContext.isPrimarySource = false;
    auto instance = std::make_unique<FilePlaybackSourceProviderInstance>(context);
    instance->AttachVideoSink(video);
    ASSERT_TRUE(instance->Show().Succeeded());
    ASSERT_TRUE(instance->Activate().Succeeded());
    ASSERT_TRUE(WaitFor([&] { return instance->Health().statusText == L"Video source poster frame ready."; }));
    const auto frames = video.Frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_GE(frames[0].nanoseconds, 5 * kSecond - 1000);
    EXPECT_LT(frames[0].nanoseconds, 5 * kSecond + kSecond / 30 + 1000);
    EXPECT_EQ(Snapshot(*instance).state, Runtime::Providers::kPlaybackReady);

    ASSERT_TRUE(instance->Activate().Succeeded());
    EXPECT_EQ(instance->Health().statusText, L"Video source playback ready.");
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(video.Frames().size(), 1u);
    instance->Destroy();
}

// Played to the end: every frame once in order, then one blank frame of the last size,
// and the source reports Ended.
TEST(PlaybackWorker, PlaysToTheEndAndClosesWithOneBlankFrame)
{
    RecordingVideoSink video;
    RecordingAudioSink audio;
    auto instance = Video({Text(L"filePath", Wide(Clip("counter-1s.mp4", 1, 30))), Number(L"speedPercent", 200.0)});
    instance->AttachVideoSink(video);
    instance->AttachAudioSink(audio);
    ASSERT_TRUE(instance->Show().Succeeded());
    ASSERT_TRUE(instance->Activate().Succeeded());
    ASSERT_TRUE(WaitFor([&] { return Snapshot(*instance).state == Runtime::Providers::kPlaybackEnded; }));
    EXPECT_EQ(instance->Health().statusText, L"Video source playback ended.");
    const auto frames = video.Frames();
    ASSERT_EQ(frames.size(), 31u);
    for (std::size_t index = 1; index + 1 < frames.size(); ++index)
    {
        EXPECT_GT(frames[index].nanoseconds, frames[index - 1].nanoseconds);
        EXPECT_EQ(frames[index].presentationFlags & 0x20u, 0u);
    }
    // Speed 200 halves the frame times.
    EXPECT_NEAR(static_cast<double>(frames[29].nanoseconds) / 1e9, 29.0 / 30.0 / 2.0, 0.01);
    EXPECT_EQ(frames.back().presentationFlags, 0x22u);
    EXPECT_EQ(frames.back().width, 160u);
    EXPECT_EQ(frames.back().height, 120u);
    // Audio keeps its samples and carries twice the rate.
    const auto rates = audio.Rates();
    ASSERT_FALSE(rates.empty());
    for (const std::uint32_t rate : rates)
    {
        EXPECT_EQ(rate, 96000u);
    }
    instance->Destroy();
}

TEST(PlaybackWorker, ReversePlaybackPresentsEveryFrameFromLastToFirst)
{
    RecordingVideoSink video;
    auto instance = Video({Text(L"filePath", Wide(Clip("counter-1s.mp4", 1, 30))), Flag(L"playReverse", true),
                           Flag(L"showNothingWhenPlaybackEnds", false)});
    instance->AttachVideoSink(video);
    ASSERT_TRUE(instance->Show().Succeeded());
    ASSERT_TRUE(instance->Activate().Succeeded());
    ASSERT_TRUE(WaitFor([&] { return Snapshot(*instance).state == Runtime::Providers::kPlaybackEnded; }));
    EXPECT_EQ(instance->Health().statusText, L"Video source reverse playback ended.");
    const auto frames = video.Frames();
    ASSERT_EQ(frames.size(), 30u);
    for (std::size_t index = 1; index < frames.size(); ++index)
    {
        EXPECT_LT(frames[index].nanoseconds, frames[index - 1].nanoseconds);
    }
    EXPECT_LT(frames.back().nanoseconds, kSecond / 20);
    instance->Destroy();
}

TEST(PlaybackWorker, LoopedMarkedAreaKeepsOutputTimesIncreasing)
{
    RecordingVideoSink video;
    auto instance = Video({Text(L"filePath", Wide(Clip("counter-3s.mp4", 3, 30))), Flag(L"loop", true),
                           Flag(L"isPlayOnlyMarkedArea", true), Number(L"markInSeconds", 1.0),
                           Number(L"markOutSeconds", 1.5), Number(L"speedPercent", 200.0)});
    instance->AttachVideoSink(video);
    ASSERT_TRUE(instance->Show().Succeeded());
    ASSERT_TRUE(instance->Activate().Succeeded());
    ASSERT_TRUE(video.WaitForFrames(40));
    instance->Destroy();
    const auto frames = video.Frames();
    for (std::size_t index = 1; index < frames.size(); ++index)
    {
        EXPECT_GT(frames[index].nanoseconds, frames[index - 1].nanoseconds) << "frame " << index;
    }
    EXPECT_NEAR(static_cast<double>(frames.front().nanoseconds) / 1e9, 0.5, 0.02);
}

// Admission 1 (queue full) loses the block; a closed mixer fails the source.
TEST(PlaybackWorker, AudioAdmissionsDropOrFail)
{
    {
        RecordingAudioSink full(ORVEX_RUNTIME_QUEUE_FULL);
        auto instance = Audio({Text(L"filePath", Wide(AudioOnlyWav())), Number(L"speedPercent", 200.0)});
        instance->AttachAudioSink(full);
        ASSERT_TRUE(instance->Show().Succeeded());
        ASSERT_TRUE(instance->Activate().Succeeded());
        ASSERT_TRUE(WaitFor([&] { return Snapshot(*instance).state == Runtime::Providers::kPlaybackEnded; }));
        EXPECT_NE(instance->Health().state, SourceProviderHealthState::Failed);
        instance->Destroy();
    }
    for (const OrvexRuntimeQueueAdmission answer : {ORVEX_RUNTIME_QUEUE_CLOSED, ORVEX_RUNTIME_QUEUE_INVALID})
    {
        SCOPED_TRACE(answer);
        RecordingAudioSink closed(answer);
        auto instance = Audio({Text(L"filePath", Wide(AudioOnlyWav()))});
        instance->AttachAudioSink(closed);
        ASSERT_TRUE(instance->Show().Succeeded());
        ASSERT_TRUE(instance->Activate().Succeeded());
        ASSERT_TRUE(WaitFor([&] { return instance->Health().state == SourceProviderHealthState::Failed; }));
        EXPECT_EQ(instance->Health().messageKey, L"native.27b95c0b9ea69289");
        EXPECT_EQ(Snapshot(*instance).state, Runtime::Providers::kPlaybackFailed);
        instance->Destroy();
    }
}

TEST(PlaybackWorker, AVideoSourceWithoutAVideoSinkFailsAtActivation)
{
    auto instance = Video({Text(L"filePath", Wide(Clip("counter-1s.mp4", 1, 30)))});
    ASSERT_TRUE(instance->Show().Succeeded());
    const auto result = instance->Activate();
    EXPECT_EQ(result.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(instance->Health().state, SourceProviderHealthState::Failed);
}

// An audio file played through the runtime's audio sink reaches a running mix graph and
// is heard on its output tap.
TEST(PlaybackWorker, AnAudioFilePlaysIntoTheMixGraph)
{
    namespace A = Orvex::Native::Audio;
    A::AudioGraphSession graph;
    graph.Start(A::AudioGraphConfig{});
    A::AudioInputDescriptor input;
    input.id = L"audio-1";
    input.format = A::MakeAudioFormatDescriptor(A::AudioGraphConfig{});
    input.queueDepth = 16;
    input.controlPolicy = 1;
    graph.RegisterInput(input);
    A::AudioOutputTapDescriptor tap;
    tap.tapId = L"tap";
    tap.queueDepth = 256;
    graph.RegisterOutputTap(tap);
    Runtime::Providers::RuntimeAudioGraphSink sink(&graph, L"audio-1");

    auto instance = Audio({Text(L"filePath", Wide(AudioOnlyWav()))});
    instance->AttachAudioSink(sink);
    ASSERT_TRUE(instance->Show().Succeeded());
    ASSERT_TRUE(instance->Activate().Succeeded());
    float loudest = 0.0f;
    ASSERT_TRUE(WaitFor(
        [&]
        {
            A::AudioOutputTapBlock block;
            while (graph.TryReadOutputTapBlock(L"tap", block))
            {
                for (const float sample : block.samples)
                {
                    loudest = std::max(loudest, std::abs(sample));
                }
            }
            return loudest > 0.05f;
        }))
        << "loudest sample on the tap: " << loudest;
    EXPECT_GT(graph.Snapshot().acceptedBlocks, 0u);
    instance->Destroy();
    sink.Shutdown();
    graph.Stop();
}

TEST(PlaybackProviders, RegisterTheLocalAndEveryNetworkKind)
{
    Runtime::Providers::SourceProviderCatalog catalog;
    ASSERT_TRUE(RegisterPlaybackSourceProviders(catalog).Succeeded());
    std::vector<std::wstring> keys;
    for (const auto& entry : catalog.RegisteredProviders())
    {
        keys.push_back(entry.providerKey);
    }
    std::vector<std::wstring> expected = {L"Video", L"DynamicMedia", L"Audio"};
    for (const NetworkPlaybackSourceSpec& spec : NetworkPlaybackSourceRows())
    {
        expected.push_back(spec.providerKey);
    }
    ASSERT_EQ(expected.size(), 32u);
    std::sort(keys.begin(), keys.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
    // A second registration is refused at the first key.
    EXPECT_TRUE(RegisterPlaybackSourceProviders(catalog).Failed());
}

} // namespace
