// The meter sink of an audio source preview: pacing against the steady clock,
// metering, accounting and the hand-over to its output sink.

#include "runtime/session/AudioSourcePreviewMeterSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace
{

// One 10 ms block of interleaved stereo floats at a chosen media time. The view points into
// samples, so a copied Block would still point at the original's buffer; build each one in place
// and keep it alive for the whole submit call.
struct Block
{
    // Half scale is 20 * log10(0.5), about -6.02 dB, which is why a peak above -7 dB is expected
    // below.
    std::vector<float> samples = std::vector<float>(480 * 2, 0.5f);
    OrvexRuntimeAudioBlockView view{};

    explicit Block(std::int64_t milliseconds)
    {
        // Each record carries its own size, nested ones included. A time with a wrong size gets
        // its block refused, as the record size case below shows.
        view.size = sizeof view;
        view.format.size = sizeof view.format;
        view.format.sampleFormat = 1;
        view.format.sampleRate = 48000;
        view.format.channelCount = 2;
        view.format.speakerLayout = ORVEX_RUNTIME_SPEAKER_LAYOUT_STEREO;
        view.format.planeCount = 1;
        view.format.bytesPerSample = 4;
        view.planes[0].size = sizeof view.planes[0];
        view.planes[0].data = samples.data();
        // The sizes have to agree: 480 frames of 8 bytes are 3,840 bytes, the same as 960 floats
        // of 4 bytes.
        view.planes[0].byteLength = samples.size() * sizeof(float);
        view.planes[0].strideBytes = 8;
        view.frameCount = 480;
        view.duration.size = sizeof view.duration;
        view.duration.value = 10;
        view.duration.timebaseNumerator = 1;
        view.duration.timebaseDenominator = 1000;
        view.presentationTime.size = sizeof view.presentationTime;
        view.presentationTime.value = milliseconds;
        view.presentationTime.timebaseNumerator = 1;
        view.presentationTime.timebaseDenominator = 1000;
    }
};

// Answers from a script and counts what reaches it; throws when told to.
class ScriptedOutput : public Orvex::Native::Runtime::Av::IRuntimeAudioSink
{
public:
    OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView&,
                                                const Orvex::Native::Runtime::Av::AudioPlaybackPosition*) override
    {
        // Counted before the throw, so a call that fails still counts as received.
        received.fetch_add(1);
        if (fail.load())
        {
            throw std::runtime_error("output failed");
        }
        return answer.load();
    }
    std::atomic<int> received{0};
    std::atomic<bool> fail{false};
    std::atomic<OrvexRuntimeQueueAdmission> answer{ORVEX_RUNTIME_QUEUE_ADMITTED};
};

// How long a block of this media time is held back.
Clock::duration Held(AudioSourcePreviewMeterSink& sink, std::int64_t milliseconds)
{
    Block block(milliseconds);
    const auto start = Clock::now();
    // This has to be an EXPECT: gtest's ASSERT macros return without a value and do not compile in
    // a function that returns one.
    EXPECT_EQ(sink.SubmitAudioBlock(block.view, nullptr), ORVEX_RUNTIME_QUEUE_ADMITTED) << milliseconds;
    return Clock::now() - start;
}

} // namespace

TEST(AudioSourcePreviewSink, ItStartsReadyAndAMeteredBlockPlays)
{
    AudioSourcePreviewMeterSink sink(L"src");
    auto snapshot = sink.Snapshot();
    EXPECT_EQ(snapshot.statusText, L"Audio preview ready.");
    EXPECT_EQ(snapshot.meter.identity, L"src");
    EXPECT_EQ(snapshot.meter.channels.size(), 2u);
    EXPECT_FALSE(sink.Closed());

    Block block(0);
    EXPECT_EQ(sink.SubmitAudioBlock(block.view, nullptr), ORVEX_RUNTIME_QUEUE_ADMITTED);
    snapshot = sink.Snapshot();
    EXPECT_EQ(snapshot.statusText, L"Audio preview playing.");
    EXPECT_TRUE(snapshot.active);
    EXPECT_EQ(snapshot.frameTotal, 480u);
    EXPECT_EQ(snapshot.blockTotal, 1u);
    EXPECT_GT(snapshot.meter.channels[0].peakDb, -7.0f);
}

TEST(AudioSourcePreviewSink, PacingAnchorsOnceAndReanchorsOnlyOnAStepBackOfMoreThan250Milliseconds)
{
    AudioSourcePreviewMeterSink sink(L"src");
    sink.ReportStarting();
    EXPECT_LT(Held(sink, 10'000), 100ms) << "the first block anchors and plays at once";
    // With 10,000 ms anchored at real time T, this block is due at T + 300 ms. The bound is 20 ms
    // lower because the time spent since the anchor was set counts against the wait.
    EXPECT_GE(Held(sink, 10'300), 280ms) << "a block 300 ms later waits for real time";
    // 200 ms back keeps the anchor: it plays at once, and the next blocks wait against
    // the old anchor (10,300 ms is due already, 10,400 ms about 100 ms from now).
    EXPECT_LT(Held(sink, 10'100), 100ms);
    EXPECT_LT(Held(sink, 10'300), 150ms) << "a new anchor at 10,100 ms would hold this block 200 ms";
    EXPECT_GE(Held(sink, 10'400), 60ms);
    // 300 ms back re-anchors: it plays at once and the next block waits against the new anchor.
    EXPECT_LT(Held(sink, 10'100), 100ms);
    // The block before tied 10,100 ms to its own arrival, so 10,250 ms is due 150 ms after that.
    // Against the old anchor it was due at T + 250 ms, which has passed, and it would play at
    // once.
    EXPECT_GE(Held(sink, 10'250), 130ms);
}

TEST(AudioSourcePreviewSink, TimesThatCannotBeConvertedAreNotPaced)
{
    AudioSourcePreviewMeterSink sink(L"src");
    // Anchors at 0 ms. A paced block at 60,000 ms would then be due a minute later, so a return
    // within 100 ms shows that the spoiled time was not waited for.
    EXPECT_LT(Held(sink, 0), 100ms);
    // Times the meter cannot read either are refused by it, at once.
    struct Case
    {
        const char* name;
        void (*spoil)(OrvexRuntimeMediaTime&);
        OrvexRuntimeQueueAdmission answer;
    };
    // The out of range time works out at 60,000 * 2^31 / 1000, about 1.29e11 seconds. In
    // nanoseconds that is 1.29e20, past the 9.2e18 a signed 64-bit count can hold. It and the
    // negative time are only left unpaced and still metered; the last three make the block
    // invalid.
    const Case cases[] = {
        {"negative", [](OrvexRuntimeMediaTime& t) { t.value = -5000; }, ORVEX_RUNTIME_QUEUE_ADMITTED},
        {"out of range", [](OrvexRuntimeMediaTime& t) { t.timebaseNumerator = 1u << 31; },
         ORVEX_RUNTIME_QUEUE_ADMITTED},
        {"zero numerator", [](OrvexRuntimeMediaTime& t) { t.timebaseNumerator = 0; }, ORVEX_RUNTIME_QUEUE_INVALID},
        {"zero denominator", [](OrvexRuntimeMediaTime& t) { t.timebaseDenominator = 0; }, ORVEX_RUNTIME_QUEUE_INVALID},
        {"record size", [](OrvexRuntimeMediaTime& t) { t.size = 16; }, ORVEX_RUNTIME_QUEUE_INVALID},
    };
    for (const Case& c : cases)
    {
        Block block(60'000);
        c.spoil(block.view.presentationTime);
        const auto start = Clock::now();
        EXPECT_EQ(sink.SubmitAudioBlock(block.view, nullptr), c.answer) << c.name;
        EXPECT_LT(Clock::now() - start, 100ms) << c.name;
    }
    // Counted are the block at 0 ms, the negative time and the out of range one. The three blocks
    // answered with INVALID add to failures and not to blockTotal.
    EXPECT_EQ(sink.Snapshot().blockTotal, 3u);
    EXPECT_EQ(sink.Snapshot().failures, 3u);
}

TEST(AudioSourcePreviewSink, ClosingReleasesAWaitingProducerAndRefusesBlocksUntilItStartsAgain)
{
    AudioSourcePreviewMeterSink sink(L"src");
    EXPECT_LT(Held(sink, 0), 100ms);
    // A deferred task would never start under wait_for, hence the explicit async policy. The
    // future is declared after the sink, so if an ASSERT leaves the test early, its destructor
    // waits for the task before the sink is destroyed.
    auto waiting = std::async(std::launch::async,
                              [&]
                              {
                                  Block later(60'000);
                                  return sink.SubmitAudioBlock(later.view, nullptr);
                              });
    // Gives the producer time to enter its wait. If it is slower than this, it finds the sink
    // closed already and gets the same answer.
    std::this_thread::sleep_for(20ms);
    const auto pausedAt = Clock::now();
    sink.ReportPaused();
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), ORVEX_RUNTIME_QUEUE_CLOSED);
    EXPECT_LT(Clock::now() - pausedAt, 1s);
    auto snapshot = sink.Snapshot();
    EXPECT_EQ(snapshot.statusText, L"Audio preview paused.");
    EXPECT_EQ(snapshot.blockTotal, 0u) << "a report starts the counts afresh";
    EXPECT_FLOAT_EQ(snapshot.meter.channels[0].peakDb, -120.0f);
    EXPECT_FALSE(snapshot.active);

    Block block(0);
    // Refused although its time is long due: the sink stays closed after the pause, whatever the
    // block's time.
    EXPECT_EQ(sink.SubmitAudioBlock(block.view, nullptr), ORVEX_RUNTIME_QUEUE_CLOSED);
    sink.ReportStopped();
    EXPECT_EQ(sink.Snapshot().statusText, L"Audio preview stopped.");
    Orvex::Native::Runtime::Providers::SourceProviderResult failure;
    failure.code = ORVEX_RUNTIME_STATUS_FAILED;
    failure.nativeCode = 9;
    sink.ReportFailed(failure);
    snapshot = sink.Snapshot();
    EXPECT_EQ(snapshot.statusText, L"Audio preview could not complete the request.");
    EXPECT_TRUE(snapshot.degraded);
    EXPECT_EQ(snapshot.nativeCode, 9u);

    // Starting again takes blocks with a new anchor: a time far before the old one plays.
    sink.ReportStarting();
    EXPECT_EQ(sink.Snapshot().statusText, L"Starting audio preview.");
    EXPECT_LT(Held(sink, 500), 100ms);
    EXPECT_EQ(sink.Snapshot().blockTotal, 1u) << "a refused block was metered";
}

TEST(AudioSourcePreviewSink, TheOutputSinksAnswerIsTheAnswerAndItsFailureIsCounted)
{
    AudioSourcePreviewMeterSink sink(L"src");
    auto output = std::make_shared<ScriptedOutput>();
    sink.SetOutputSink(output);
    Block block(0);
    output->answer = ORVEX_RUNTIME_QUEUE_FULL;
    // FULL is handed on unchanged and is no failure: the count below is 1 after both calls.
    EXPECT_EQ(sink.SubmitAudioBlock(block.view, nullptr), ORVEX_RUNTIME_QUEUE_FULL);
    output->fail = true;
    // The exception does not reach the producer. It becomes INVALID here, and the snapshot records
    // the failure.
    EXPECT_EQ(sink.SubmitAudioBlock(block.view, nullptr), ORVEX_RUNTIME_QUEUE_INVALID);
    auto snapshot = sink.Snapshot();
    EXPECT_EQ(snapshot.failures, 1u);
    EXPECT_TRUE(snapshot.degraded);
    EXPECT_FALSE(snapshot.active);
    EXPECT_EQ(snapshot.statusText, L"Audio preview had a playback problem.");
    EXPECT_EQ(output->received.load(), 2);

    // Without an output the block is taken; the old output is let go.
    sink.SetOutputSink(nullptr);
    // The one reference left is this test's own, so the sink holds none.
    EXPECT_EQ(output.use_count(), 1);
    EXPECT_EQ(sink.SubmitAudioBlock(block.view, nullptr), ORVEX_RUNTIME_QUEUE_ADMITTED);
    EXPECT_EQ(sink.Snapshot().statusText, L"Audio preview playing.");
    EXPECT_EQ(output->received.load(), 2);
}

// Each block is metered in the sink's own meter and published by a swap: the published
// meter follows the channel count and the level of the latest block, block after block,
// and keeps the source's identity.
TEST(AudioSourcePreviewSink, ThePublishedMeterFollowsEachBlocksChannelsAndLevel)
{
    AudioSourcePreviewMeterSink sink(L"src");
    // The steps drop a channel, fall silent at the same count, go back to two channels and then
    // repeat, so a meter left over from an earlier step would show a wrong count or level.
    const struct
    {
        std::uint32_t channels;
        float level;
    } steps[] = {{2, 0.5f}, {1, 0.5f}, {1, 0.0f}, {2, 0.9f}, {2, 0.9f}};
    for (const auto& step : steps)
    {
        // Each step uses 0 ms, the time the first one anchors, so no block is held back.
        Block block(0);
        // Fills all 960 samples; a mono step describes only the first 480 of them.
        std::fill(block.samples.begin(), block.samples.end(), step.level);
        block.view.format.channelCount = step.channels;
        block.view.format.speakerLayout =
            step.channels == 1 ? ORVEX_RUNTIME_SPEAKER_LAYOUT_MONO : ORVEX_RUNTIME_SPEAKER_LAYOUT_STEREO;
        block.view.planes[0].strideBytes = 4 * step.channels;
        block.view.planes[0].byteLength = 480 * 4 * step.channels;
        // A new count starts the ballistics afresh, so silence reads as silence at once.
        block.view.discontinuityFlags = step.level == 0.0f ? 1 : 0;
        ASSERT_EQ(sink.SubmitAudioBlock(block.view, nullptr), ORVEX_RUNTIME_QUEUE_ADMITTED);
        const AudioSourcePreviewSnapshot snapshot = sink.Snapshot();
        EXPECT_EQ(snapshot.meter.identity, L"src");
        ASSERT_EQ(snapshot.meter.channels.size(), step.channels);
        for (const auto& channel : snapshot.meter.channels)
        {
            if (step.level == 0.0f)
            {
                EXPECT_LE(channel.peakDb, -100.0f) << step.channels;
            }
            else
            {
                // 0.5 reads about -6.02 dB and 0.9 about -0.92 dB. Silence needs the other branch
                // because log10(0) is minus infinity.
                EXPECT_NEAR(channel.peakDb, 20.0f * std::log10(step.level), 0.5f) << step.channels << " " << step.level;
            }
        }
        EXPECT_EQ(snapshot.statusText, L"Audio preview playing.");
    }
    EXPECT_EQ(sink.Snapshot().blockTotal, 5u);
}
