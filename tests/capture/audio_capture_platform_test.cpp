/*
 * Exercises audio capture on Linux against a real sound server and ALSA devices, and block
 * delivery and endpoint resolution on their own. In the worker tests a capture thread pushes
 * blocks into a recording sink whose scripted answers, or the shared stop flag, end the run; the
 * test then inspects the recorded blocks and failure reports. A test tone with signal on the left
 * channel only proves both that sound arrives and that the channels are in order. Sinks and
 * recorders are declared before the thread that refers to them, so they outlive it.
 */
#include "platform-linux/capture/AlsaCapture.h"
#include "runtime/media/capture/CaptureCatalog.h"
#include "runtime/media/capture/PlatformAudioCapture.h"
#include "tests/capture/support/CaptureServers.h"
#include "tests/capture/support/RecordingAudioSink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

using namespace Orvex::Native::Media::Capture;
using namespace Orvex::Tests::Capture;
using namespace std::chrono_literals;

namespace
{

// Replaces the endpoint source for one scope. The source is global and the destructor does not
// bring back an earlier script, so two of these should not overlap.
struct ScriptedEndpoints
{
    explicit ScriptedEndpoints(std::vector<AudioEndpointDescriptor> endpoints)
    {
        // The callback owns its own copy of the list, so it does not depend on the constructor's
        // argument staying alive.
        CaptureCatalog::ReplaceAudioEndpointSource(
            [endpoints](AudioCaptureEndpointKind kind)
            {
                std::vector<AudioEndpointDescriptor> ofKind;
                for (const auto& endpoint : endpoints)
                {
                    if (endpoint.kind == kind)
                    {
                        ofKind.push_back(endpoint);
                    }
                }
                return ofKind;
            });
    }
    ~ScriptedEndpoints() { CaptureCatalog::ReplaceAudioEndpointSource({}); }
};

// The largest absolute sample of one channel of interleaved stereo blocks.
float Peak(const std::vector<RecordedBlock>& blocks, std::size_t channel)
{
    // Remains zero when there are no blocks or samples, so tests first assert that some block was
    // audible.
    float peak = 0.0f;
    for (const RecordedBlock& block : blocks)
    {
        // Steps by the block's channel count: for stereo, channel 1 reads samples 1, 3, 5. The
        // channel must be below that count; on mono, channel 1 would just read the only channel
        // from its second sample.
        for (std::size_t i = channel; i < block.samples.size(); i += block.view.format.channelCount)
        {
            peak = std::max(peak, std::fabs(block.samples[i]));
        }
    }
    return peak;
}

// Blocks after the first whose peak shows the tone: the monitor may start with silence.
std::vector<RecordedBlock> Audible(std::vector<RecordedBlock> blocks)
{
    std::vector<RecordedBlock> audible;
    for (RecordedBlock& block : blocks)
    {
        // The threshold lies between silence and the tone, whose left peak is expected above 0.4.
        // The braces build a temporary copy, so the block is still whole when it is moved below.
        if (Peak({block}, 0) > 0.25f)
        {
            audible.push_back(std::move(block));
        }
    }
    return audible;
}

void ExpectMonotonicTimes(const std::vector<RecordedBlock>& blocks)
{
    for (std::size_t i = 1; i < blocks.size(); ++i)
    {
        // Strictly greater: two blocks with the same time fail as well. The index is printed to
        // locate the pair.
        EXPECT_GT(blocks[i].view.presentationTime.value, blocks[i - 1].view.presentationTime.value) << i;
    }
}

} // namespace

TEST(AudioCaptureResolution, DefaultInAnyCaseResolvesToTheDefaultDeviceButBlanksAroundItDoNot)
{
    // The default is listed second, so a resolver that just took the first input would fail.
    ScriptedEndpoints endpoints({{L"hw:CARD=Mic,DEV=0", L"Mic", AudioCaptureEndpointKind::Input, false, true},
                                 {L"pulse", L"Server", AudioCaptureEndpointKind::Input, true, true}});
    AudioEndpointCaptureSettings requested;
    requested.endpointId = L"DEFAULT";
    // Set to the opposite of the expected result, so merely copying the request would be noticed.
    requested.useDeviceTimestamps = false;
    AudioEndpointCaptureSettings resolved;
    ASSERT_TRUE(ResolvePlatformAudioCaptureSettings(requested, resolved).Succeeded());
    EXPECT_EQ(resolved.endpointId, L"pulse");
    EXPECT_TRUE(resolved.useDeviceTimestamps);

    // With blanks around it the word is taken as a literal device id, and no listed device has
    // that id.
    requested.endpointId = L" default ";
    const auto blank = ResolvePlatformAudioCaptureSettings(requested, resolved);
    EXPECT_EQ(blank.code, 4u);
    EXPECT_EQ(blank.message, L"Selected audio device is unavailable.");

    // The unusable id is still in place, yet the answer is code 1 and not 4: the kind is judged
    // before the device is looked up.
    requested.kind = AudioCaptureEndpointKind::Application;
    const auto application = ResolvePlatformAudioCaptureSettings(requested, resolved);
    EXPECT_EQ(application.code, 1u);
    EXPECT_EQ(application.message, L"Audio capture type is not supported.");
}

TEST(AudioCaptureDelivery, BlocksAreDatedNumberedAndFlaggedByTheSinksAnswers)
{
    RecordingAudioSink sink;
    RecordedCallbacks recorded;
    const AudioCaptureCallbacks callbacks = recorded.Make(sink);
    CapturedAudioDelivery delivery(callbacks);
    // One second of stereo at 48 kHz, 96000 floats, which is enough for the largest block that
    // delivery accepts.
    std::vector<float> samples(48000 * 2, 0.5f);
    // One answer is used per block, in order: the first is refused, two are admitted, and the last
    // closes the sink.
    sink.Answer({ORVEX_RUNTIME_QUEUE_FULL, ORVEX_RUNTIME_QUEUE_ADMITTED, ORVEX_RUNTIME_QUEUE_ADMITTED,
                 ORVEX_RUNTIME_QUEUE_CLOSED});
    delivery.Deliver(samples.data(), 960, 2, 48000, 960, 1000000);
    delivery.Deliver(samples.data(), 960, 2, 48000, 960, 2000000);
    // A time that does not move forward is moved to the last one plus its duration.
    delivery.Deliver(samples.data(), 960, 2, 48000, 960, 2000000);
    EXPECT_FALSE(delivery.Finished());
    // Exactly one second of frames is still allowed; it is the closed answer, not the size, that
    // finishes the delivery.
    delivery.Deliver(samples.data(), 48000, 2, 48000, 960, 90000000);
    EXPECT_TRUE(delivery.Finished());
    // A closed sink is a normal end, so no error status is left behind.
    EXPECT_EQ(delivery.ErrorStatus(), 0);

    const auto blocks = sink.Blocks();
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].view.discontinuityFlags, 12u);
    // 12 already contains 8, so the second block has the same flags as the first. The refused
    // block never got its start flags across, and they are carried over until a block is admitted;
    // the third block then has none.
    EXPECT_EQ(blocks[1].view.discontinuityFlags, 12u | 8u);
    EXPECT_EQ(blocks[2].view.discontinuityFlags, 0u);
    // 960 frames at 48000 a second last 20 ms, so the repeated time of 2000000 ns becomes 22000000
    // ns.
    EXPECT_EQ(blocks[2].view.presentationTime.value, 2000000 + 20000000);
    EXPECT_EQ(blocks[3].view.frameCount, 48000u);
    for (std::size_t i = 0; i < blocks.size(); ++i)
    {
        const auto& view = blocks[i].view;
        EXPECT_EQ(view.size, 392u);
        // Numbers start at 1 and a refused block uses one up, so a consumer can see the gap.
        EXPECT_EQ(view.sequenceNumber, i + 1);
        EXPECT_EQ(view.format.sampleRate, 48000u);
        EXPECT_EQ(view.planes[0].strideBytes, 8u);
        // Two channels of 4-byte floats make 8 bytes a frame: 7680 bytes for 960 frames and 384000
        // for the full second.
        EXPECT_EQ(view.planes[0].byteLength, view.frameCount * 8);
        // The duration is counted in frames on a timebase of the sample rate, so it needs no
        // rounding.
        EXPECT_EQ(view.duration.value, static_cast<std::int64_t>(view.frameCount));
        EXPECT_EQ(view.duration.timebaseDenominator, 48000u);
        EXPECT_EQ(view.presentationTime.flags, 8u);
        // The nominal count is the one passed in by the caller, and it stays 960 even for the
        // block of 48000 frames.
        EXPECT_EQ(view.nominalFrameCount, 960u);
    }
    ASSERT_EQ(recorded.admissions.size(), 4u);
    // Each record pairs the sink's answer with the flags that were sent; the second block was
    // admitted, which is 0.
    EXPECT_EQ(recorded.admissions[1], std::make_pair(0u, 12u | 8u));

    // A block larger than a second is refused before it reaches the sink.
    std::vector<float> large(48001 * 2, 0.0f);
    // A fresh delivery is needed because the first one has finished. One frame over a second is
    // enough for a refusal, and the sink still holds four blocks.
    CapturedAudioDelivery refusing(callbacks);
    refusing.Deliver(large.data(), 48001, 2, 48000, 960, 1);
    EXPECT_EQ(refusing.ErrorStatus(), -50);
    EXPECT_EQ(sink.Blocks().size(), 4u);
}

TEST(AudioCaptureDelivery, HostTimesMapOntoTheMonotonicClock)
{
    // The two clocks are read one right after the other, so their difference is nearly the offset
    // that the mapping has to apply.
    timespec raw{};
    ::clock_gettime(CLOCK_MONOTONIC_RAW, &raw);
    const std::int64_t rawNow = raw.tv_sec * 1000000000LL + raw.tv_nsec;
    timespec monotonic{};
    ::clock_gettime(CLOCK_MONOTONIC, &monotonic);
    const std::int64_t monotonicNow = monotonic.tv_sec * 1000000000LL + monotonic.tv_nsec;
    // The tolerance is 50 ms, which leaves room for a pause between the reads on a loaded machine.
    EXPECT_NEAR(static_cast<double>(HostNanosecondsToMonotonic(rawNow)), static_cast<double>(monotonicNow), 50e6);
    EXPECT_THROW(HostNanosecondsToMonotonic(std::numeric_limits<std::int64_t>::max()), std::overflow_error);
    // This time lies far before the raw clock's zero, by more the longer the machine has been up.
    // It has no place on the monotonic clock, so it throws like the value that is too large.
    EXPECT_THROW(HostNanosecondsToMonotonic(-rawNow * 4 - 1000000000000LL), std::overflow_error);
}

TEST(AudioCapturePulse, SystemAudioDeliversTheToneAt48kHzStereoLeftFirst)
{
    // Declared first and so destroyed last: the tone's process object outlives the worker.
    ChildProcess player = PlayTone();
    RecordingAudioSink sink;
    RecordedCallbacks recorded;
    AudioEndpointCaptureSettings settings;
    settings.kind = AudioCaptureEndpointKind::Output;
    // The session closes after a refusal and a run of admitted blocks.
    std::vector<OrvexRuntimeQueueAdmission> answers(1, ORVEX_RUNTIME_QUEUE_FULL);
    // Growing from 1 to 301 adds 300 admitted answers after the refusal; with the closing one
    // there are 302.
    answers.resize(301, ORVEX_RUNTIME_QUEUE_ADMITTED);
    answers.push_back(ORVEX_RUNTIME_QUEUE_CLOSED);
    sink.Answer(answers);
    // The worker runs until the sink closes. The stop flag is given to the thread helper as the
    // other way to end it.
    CaptureThread worker([&] { return RunPlatformAudioCaptureWorker(settings, recorded.Make(sink)); }, &recorded.stop);
    ASSERT_TRUE(worker.WaitDone(30s)) << "the worker did not end when the sink closed";
    EXPECT_TRUE(worker.Result().Succeeded());
    const auto blocks = sink.Blocks();
    // Equal counts show that no block is submitted after the sink has answered that it is closed.
    ASSERT_EQ(blocks.size(), answers.size());
    EXPECT_EQ(blocks[0].view.discontinuityFlags, 12u);
    EXPECT_EQ(blocks[1].view.discontinuityFlags, 12u | 8u);
    EXPECT_EQ(blocks[2].view.discontinuityFlags, 0u);
    for (const RecordedBlock& block : blocks)
    {
        EXPECT_EQ(block.view.format.sampleRate, 48000u);
        EXPECT_EQ(block.view.format.channelCount, 2u);
        EXPECT_EQ(block.view.format.speakerLayout, 2u);
    }
    ExpectMonotonicTimes(blocks);
    const auto audible = Audible(blocks);
    ASSERT_FALSE(audible.empty()) << "no block carried the tone";
    EXPECT_GT(Peak(audible, 0), 0.4f);
    // The right channel must be silent: swapped or mixed channels would fail here even though the
    // tone was heard.
    EXPECT_LT(Peak(audible, 1), 0.01f);
    // One recovery for the whole run: a full queue is not treated as a lost device that has come
    // back.
    EXPECT_EQ(recorded.recovered.load(), 1);
}

TEST(AudioCapturePulse, AnApplicationIsRecordedAloneUntilItStopsPlaying)
{
    ChildProcess player = PlayTone();
    RecordingAudioSink sink;
    RecordedCallbacks recorded;
    AudioEndpointCaptureSettings settings;
    settings.kind = AudioCaptureEndpointKind::Application;
    settings.processId = player.Pid();
    // The player's stream may take a moment to appear: the worker retries meanwhile.
    CaptureThread worker([&] { return RunPlatformAudioCaptureWorker(settings, recorded.Make(sink)); }, &recorded.stop);
    ASSERT_TRUE(sink.WaitForBlocks(100, 30s));
    // Counted only now because attempts made before the player's stream appeared may already have
    // reported failures. The report at this index is the first one after the player stops.
    const std::size_t degradedBefore = recorded.Degraded().size();
    player.Stop();
    ASSERT_TRUE(recorded.WaitForDegraded(degradedBefore + 1));
    const auto failure = recorded.Degraded()[degradedBefore];
    EXPECT_EQ(failure.code, 4u);
    EXPECT_EQ(failure.message, L"Audio capture became unavailable.");
    // The worker does not give up when the application goes silent, so the test has to end it.
    recorded.stop = true;
    ASSERT_TRUE(worker.WaitDone());
    EXPECT_TRUE(worker.Result().Succeeded());
    const auto audible = Audible(sink.Blocks());
    ASSERT_FALSE(audible.empty());
    EXPECT_LT(Peak(audible, 1), 0.01f);
    ExpectMonotonicTimes(sink.Blocks());
}

TEST(AudioCapturePulse, AProcessWithoutAStreamIsRetriedEveryHalfSecond)
{
    PulseAudioHome();
    EXPECT_TRUE(CaptureCatalog::IsProcessAudioCaptureAvailable());
    RecordingAudioSink sink;
    RecordedCallbacks recorded;
    AudioEndpointCaptureSettings settings;
    settings.kind = AudioCaptureEndpointKind::Application;
    // The test's own process is certainly alive but has no playback stream, so it is the stream
    // and not the process that is missing.
    settings.processId = static_cast<std::int32_t>(::getpid());
    CaptureThread worker([&] { return RunPlatformAudioCaptureWorker(settings, recorded.Make(sink)); }, &recorded.stop);
    ASSERT_TRUE(recorded.WaitForDegraded(3));
    recorded.stop = true;
    ASSERT_TRUE(worker.WaitDone());
    EXPECT_TRUE(worker.Result().Succeeded());
    // The vectors are read directly here, so the lock that Degraded() would take is taken by hand.
    std::lock_guard lock(recorded.mutex);
    for (const auto& failure : recorded.degraded)
    {
        EXPECT_EQ(failure.code, 4u);
        EXPECT_EQ(failure.message, L"The selected application is not currently available.");
    }
    for (std::size_t i = 1; i < recorded.degradedAt.size(); ++i)
    {
        // Half a second less 20 ms for timer and scheduling noise. Three reports give at least two
        // gaps to check.
        EXPECT_GE(recorded.degradedAt[i] - recorded.degradedAt[i - 1], 480ms);
    }
    EXPECT_TRUE(sink.Blocks().empty());
}

TEST(AudioCaptureAlsa, APrivatePcmCapturesTheToneInStereoAndMono)
{
    ChildProcess player = PlayTone();
    struct Case
    {
        const char* pcm;
        std::uint32_t channels;
        std::uint32_t layout;
    };
    // Each case carries the channel count and the speaker layout expected from that PCM: 2 and 2
    // for stereo, 1 and 1 for mono.
    for (const Case& c : {Case{kStereoPcm, 2, 2}, Case{kMonoPcm, 1, 1}})
    {
        RecordingAudioSink sink;
        RecordedCallbacks recorded;
        AudioEndpointCaptureSettings settings;
        settings.kind = AudioCaptureEndpointKind::Input;
        settings.endpointId = std::wstring(c.pcm, c.pcm + std::strlen(c.pcm));
        // 150 admitted blocks and a closing one make the 151 expected below.
        std::vector<OrvexRuntimeQueueAdmission> answers(150, ORVEX_RUNTIME_QUEUE_ADMITTED);
        answers.push_back(ORVEX_RUNTIME_QUEUE_CLOSED);
        sink.Answer(answers);
        CaptureThread worker([&] { return RunPlatformAudioCaptureWorker(settings, recorded.Make(sink)); },
                             &recorded.stop);
        ASSERT_TRUE(worker.WaitDone(30s)) << c.pcm;
        EXPECT_TRUE(worker.Result().Succeeded()) << c.pcm;
        EXPECT_TRUE(recorded.Degraded().empty()) << c.pcm;
        const auto blocks = sink.Blocks();
        ASSERT_EQ(blocks.size(), 151u) << c.pcm;
        EXPECT_EQ(blocks[0].view.discontinuityFlags, 12u);
        for (const RecordedBlock& block : blocks)
        {
            EXPECT_EQ(block.view.format.channelCount, c.channels) << c.pcm;
            EXPECT_EQ(block.view.format.speakerLayout, c.layout) << c.pcm;
            // Samples are 4-byte floats, so a frame has 8 bytes in stereo and 4 in mono.
            EXPECT_EQ(block.view.planes[0].strideBytes, c.channels * 4) << c.pcm;
            EXPECT_EQ(block.view.format.sampleRate, 48000u) << c.pcm;
            EXPECT_EQ(block.view.nominalFrameCount, 960u) << c.pcm;
        }
        ExpectMonotonicTimes(blocks);
        const auto audible = Audible(blocks);
        ASSERT_FALSE(audible.empty()) << c.pcm;
        // Mono has no silent right channel: there Peak with channel 1 would read the tone itself.
        if (c.channels == 2)
        {
            EXPECT_LT(Peak(audible, 1), 0.01f);
        }
    }
}

TEST(AudioCaptureAlsa, AnUnknownDeviceIsReconnectingWithTheBadDeviceStatus)
{
    PulseAudioHome();
    RecordingAudioSink sink;
    RecordedCallbacks recorded;
    const AudioCaptureCallbacks callbacks = recorded.Make(sink);
    // The second id is a lone surrogate, which has no valid encoding as a narrow device name. It
    // must end in the same failure as a name that ALSA does not know.
    for (const std::wstring& id : {std::wstring(L"orvex_no_such_pcm"), std::wstring(1, wchar_t(0xD800))})
    {
        AudioEndpointCaptureSettings settings;
        settings.endpointId = id;
        // Runs a single attempt and not the retrying worker, so the failure comes back directly.
        const auto failure = RunAlsaInputAttempt(settings, callbacks);
        EXPECT_EQ(failure.code, 4u);
        EXPECT_EQ(failure.message, L"Audio input is reconnecting.");
        EXPECT_EQ(failure.nativeCode, 0x21646576u);
    }
}

TEST(AudioCaptureAlsa, TheEndpointCatalogListsTheConfiguredPcmsAndTheirDefault)
{
    PulseAudioHome();
    const auto inputs = CaptureCatalog::EnumerateAudioEndpoints(AudioCaptureEndpointKind::Input);
    // Gives an iterator into inputs, or its end when the id is absent, so presence has to be
    // asserted before it is dereferenced.
    const auto named = [&](const wchar_t* id)
    { return std::find_if(inputs.begin(), inputs.end(), [&](const auto& e) { return e.endpointId == id; }); };
    ASSERT_NE(named(L"orvex_tone"), inputs.end());
    EXPECT_EQ(named(L"orvex_tone")->displayName, L"Orvex test tone");
    EXPECT_NE(named(L"orvex_mono"), inputs.end());
    // The word default is not listed as a device of its own; the lookup below resolves it to the
    // one entry flagged as default.
    EXPECT_EQ(named(L"default"), inputs.end());
    EXPECT_EQ(std::count_if(inputs.begin(), inputs.end(), [](const auto& e) { return e.isDefault; }), 1);
    const auto chosen = CaptureCatalog::FindAudioEndpoint(AudioCaptureEndpointKind::Input, L"default");
    ASSERT_TRUE(chosen);
    EXPECT_TRUE(chosen->isDefault);
}

// ALSA's "null" PCM never blocks: read as fast as asked it would hand over millions of
// frames a second, and a recording of it would grow by hundreds of megabytes a second.
// It is held to its rate, at most about one buffer ahead, and still keeps up with it.
TEST(AudioCaptureAlsa, APcmThatNeverBlocksIsHeldToItsRate)
{
    namespace Alsa = Orvex::Platform::Capture;
    std::unique_ptr<Alsa::AlsaCaptureDevice> device;
    ASSERT_EQ(Alsa::AlsaCaptureDevice::Open("null", device), 0);
    // Room for one full block: frames times channels, as the device itself reports them after
    // opening.
    std::vector<float> samples(static_cast<std::size_t>(device->BlockFrames()) * device->Channels());
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t frames = 0;
    while (std::chrono::steady_clock::now() - start < 600ms)
    {
        Alsa::AlsaCaptureDevice::Block block;
        ASSERT_EQ(device->Read(samples.data(), block), 0);
        // Counts what the read reports, not the block size, so short reads do not inflate the
        // total.
        frames += block.frames;
    }
    // Measured again after the loop because the last read may have gone past the 600 ms.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = device->SampleRate();
    // The quarter second allows for buffered frames. At 48 kHz and exactly 0.6 s, the count may be
    // at most 40800 and must be at least 14400.
    EXPECT_LE(static_cast<double>(frames), rate * (seconds + 0.25)) << frames << " frames in " << seconds << " s";
    EXPECT_GE(static_cast<double>(frames), rate * seconds * 0.5) << frames << " frames in " << seconds << " s";
}
