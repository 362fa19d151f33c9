/*
 * Runs NDI and OMT sender sessions in real time against receivers in the same process. A test
 * builds a setup with a simulated render clock and its callbacks, hands the config to a session
 * and starts it; the session then waits for frames, captures and sends them, and reads audio
 * through another callback. Start finds configuration errors itself, but a bad frame or audio
 * block only shows later as the Failed state, which the tests wait for, and Stop then returns that
 * failure. The callbacks refer to the setup, so it has to outlive the session.
 */
#include "runtime/output/NdiSenderSession.h"
#include "runtime/output/OmtSenderSession.h"

#include "foundation/platform/ProcessIdentity.h"
#include "runtime/audio/AudioGraphRecords.h"
#include "runtime/media/ndi/NdiBridgeRuntime.h"
#include "runtime/media/ndi/OmtRuntime.h"
#include "runtime/media/ndi/RuntimeFileVerification.h"
#include "runtime/output/OutputSenderDiagnostics.h"
#include "runtime/output/OutputSessionFrameCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Output;
namespace Media = Orvex::Native::Media;
using Orvex::Platform::Foundation::MonotonicNanosecondsNow;

constexpr std::uint64_t FrameNs = 33'333'333;

std::wstring UniqueName(const std::wstring& stem)
{
    // One counter for all stems, so no two senders of this process share a name and a receiver
    // cannot pick up frames of another test's sender. The first name asked for ends in 1.
    static std::atomic<int> counter{0};
    return L"Orvex " + stem + L" " + std::to_wstring(counter.fetch_add(1) + 1);
}

// A render thread publishing 30 frames a second in real time, from frame 1.
struct TestRender
{
    // Frame n is published at start + n * FrameNs, so there is no frame yet during the first 33
    // ms. No thread runs: the frame number is worked out from the clock at each call.
    std::uint64_t start = MonotonicNanosecondsNow();
    OrvexRuntimePixelFormat format = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8;
    std::uint32_t width = 64;
    std::uint32_t height = 36;
    // Given in units of 1/30 second; a test sets 2 to report a duration that does not fit the 30
    // frames a second of the session.
    std::int64_t durationValue = 1;
    std::atomic<int> captures{0};

    std::uint64_t PublishedAt(std::uint64_t frame) const { return start + frame * FrameNs; }
    std::uint64_t Latest() const
    {
        const std::uint64_t now = MonotonicNanosecondsNow();
        // Zero stands for no frame yet. At 70 ms after the start the result is 70,000,000 /
        // 33,333,333 = 2.
        return now < PublishedAt(1) ? 0 : (now - start) / FrameNs;
    }
    OutputResult Wait(std::uint64_t frame, std::int64_t timeoutMs) const
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // The frame is looked up before the time limit, so a frame already published succeeds even
        // with a timeout of 0.
        while (Latest() < frame)
        {
            if (std::chrono::steady_clock::now() >= limit)
            {
                OutputResult timedOut;
                timedOut.code = OutputErrorCode::TimedOut;
                return timedOut;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return OkOutputResult();
    }
    // Builds a picture in the caller's buffer and moves it into the capture. The buffer is filled
    // with assign, so it may arrive in any state, also moved-from.
    OutputVideoFrameCapture Capture(std::vector<std::byte>& buffer)
    {
        ++captures;
        OutputVideoFrameCapture capture;
        // Read once, so that the pixels, the frame number and the publish time speak of the same
        // frame even if the next one falls due meanwhile.
        const std::uint64_t frame = Latest();
        capture.result = OkOutputResult();
        capture.storage = OutputCaptureCpuPixels;
        capture.format.pixelFormat = format;
        capture.format.width = width;
        capture.format.height = height;
        const bool nv12 = format == ORVEX_RUNTIME_PIXEL_FORMAT_NV12;
        // NV12 has one byte a pixel in the first plane and half as many rows again for color: 64
        // bytes * 54 rows = 3456. The other formats take four bytes a pixel, 256 * 36 = 9216.
        capture.rowBytes = nv12 ? width : width * 4;
        // The whole picture is filled with the low byte of the frame number, which lets a receiver
        // recognise the frame. It starts over at 0 with frame 256.
        buffer.assign(std::size_t{capture.rowBytes} * (nv12 ? height * 3 / 2 : height),
                      std::byte{static_cast<unsigned char>(frame)});
        capture.pixels = std::move(buffer);
        capture.graphicsFrameFigures[CaptureFigureFrameNumber] = frame;
        capture.graphicsFrameFigures[CaptureFigurePublishedMonotonicNs] = PublishedAt(frame);
        capture.duration.size = sizeof(OrvexRuntimeMediaTime);
        capture.duration.value = durationValue;
        capture.duration.timebaseNumerator = 1;
        capture.duration.timebaseDenominator = 30;
        return capture;
    }
};

// Now in the 100 ns units of an NDI time code: UTC since the Unix epoch.
std::int64_t UtcNow100ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
               .count() /
           100;
}

constexpr std::int64_t kSecond100ns = 10'000'000;

struct StagedPaths
{
    std::filesystem::path bridge;
    std::filesystem::path runtime;
};

// Reports a failed lookup but goes on, because a fatal gtest check cannot be used in a function
// that returns a value. The paths go back as the lookup left them.
StagedPaths Staged()
{
    StagedPaths paths;
    const Media::MediaResult resolved =
        Media::ResolveLockedNdiBridgeRuntimePaths(ORVEX_TEST_NDI_PAYLOAD_ROOT, paths.bridge, paths.runtime);
    EXPECT_TRUE(resolved.Succeeded());
    return paths;
}

// A receiver of the same process: the stand-in runtime hands it what the session sent.
class TestReceiver
{
public:
    explicit TestReceiver(const std::wstring& source) : runtime_(Staged().bridge, Staged().runtime)
    {
        Media::NdiBridgeReceiverSettings settings;
        settings.sourceName = source;
        EXPECT_TRUE(runtime_.CreateReceiver(settings, handle_).Succeeded());
    }
    // The handle is given back before the members go, while the runtime that made it is still
    // there.
    ~TestReceiver() { static_cast<void>(runtime_.DestroyReceiver(handle_)); }

    // The next frame of `kind` (1 video, 2 audio, 3 metadata), skipping others.
    Media::NdiBridgeCaptureResult Next(std::int32_t kind)
    {
        // Short captures are repeated for up to 30 seconds. After that the caller gets a default
        // result, which the tests tell apart by its frameKind.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < limit)
        {
            Media::NdiBridgeCaptureResult captured = runtime_.Capture(handle_, 100);
            if (captured.result.Succeeded() && captured.frameKind == kind)
            {
                return captured;
            }
        }
        return {};
    }

private:
    Media::NdiBridgeRuntime runtime_;
    Media::NdiBridgeReceiverHandle handle_;
};

// A valid NDI session without audio, sending 64 by 36 pictures at 30 frames a second. Both
// callbacks hold a pointer to this object, so it must stay in place and has to be declared before
// the session that uses it.
struct SessionSetup
{
    TestRender render;
    NdiSenderSessionStartConfig config;

    SessionSetup()
    {
        config.snapshot.sessionId = L"ndi-test";
        config.snapshot.kind = OutputDestinationKind::Ndi;
        config.snapshot.ndiSenderName = UniqueName(L"Sender");
        config.snapshot.width = render.width;
        config.snapshot.height = render.height;
        config.snapshot.frameRateNumerator = 30;
        config.snapshot.frameRateDenominator = 1;
        config.snapshot.audioEnabled = false;
        config.snapshot.alphaChannelMode = L"None";
        config.snapshot.renderProfile.pixelFormat = L"bgra";
        const StagedPaths paths = Staged();
        config.bridgeLibraryPath = paths.bridge;
        config.ndiRuntimeLibraryPath = paths.runtime;
        config.captureVideoFrame = [this](std::vector<std::byte>& buffer) { return render.Capture(buffer); };
        config.waitForPublishedFrame = [this](std::uint64_t frame, std::int64_t timeoutMs) {
            return render.Wait(frame, timeoutMs);
        };
    }
};

// Polls every 5 ms for up to 30 seconds and returns the last snapshot, whether the state was
// reached or not; checking it is left to the caller. It serves both session types, since it needs
// nothing but Snapshot().
template <typename Session>
OutputSessionSnapshot WaitForSessionState(const Session& session, OutputSessionState state)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    OutputSessionSnapshot snapshot = session.Snapshot();
    while (snapshot.state != state && std::chrono::steady_clock::now() < limit)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        snapshot = session.Snapshot();
    }
    return snapshot;
}

TEST(NdiSenderSession, SendsTheMetadataAndThenEveryFrameWithItsFourCc)
{
    struct Case
    {
        const wchar_t* alpha;
        const wchar_t* renderPixelFormat;
        OrvexRuntimePixelFormat captured;
        const char* fourCc;
    };
    const std::vector<Case> cases{
        {L"None", L"bgra", ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, "BGRX"},
        {L"Straight", L"bgra", ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, "BGRA"},
        {L"NONE", L"NV12", ORVEX_RUNTIME_PIXEL_FORMAT_NV12, "NV12"},
    };
    for (const Case& c : cases)
    {
        SessionSetup setup;
        setup.config.snapshot.alphaChannelMode = c.alpha;
        setup.config.snapshot.renderProfile.pixelFormat = c.renderPixelFormat;
        setup.render.format = c.captured;
        TestReceiver receiver(setup.config.snapshot.ndiSenderName);
        // Declared last, so it is destroyed first, while the setup behind its callbacks and the
        // receiver are still there.
        NdiSenderSession session(setup.config);
        ASSERT_TRUE(session.Start().Succeeded()) << c.fourCc;
        EXPECT_EQ(session.Snapshot().state, OutputSessionState::Running);

        // Next drops frames of other kinds, so the metadata has to be asked for before the
        // pictures; a search for it after them could come too late.
        const Media::NdiBridgeCaptureResult metadata = receiver.Next(3);
        EXPECT_NE(metadata.metadataText.find("<orvex_ndi_output product=\"OrvexStudio\""), std::string::npos);
        EXPECT_NE(metadata.metadataText.find(" audio=\"false\" />"), std::string::npos) << metadata.metadataText;

        std::uint8_t previous = 0;
        std::int64_t previousTimecode = 0;
        for (int i = 0; i < 5; ++i)
        {
            const Media::NdiBridgeCaptureResult video = receiver.Next(1);
            // The time code is the frame's place on the output's own clock, in UTC: one
            // frame interval after the previous one, and close to the wall clock.
            EXPECT_LT(std::abs(video.videoTimecode - UtcNow100ns()), 2 * kSecond100ns) << i;
            if (i > 0)
            {
                // One interval in 100 ns units, 33,333,333 / 100 = 333,333, with one unit to spare
                // for rounding.
                EXPECT_NEAR(static_cast<double>(video.videoTimecode - previousTimecode), 333'333.0, 1.0) << i;
            }
            previousTimecode = video.videoTimecode;
            ASSERT_EQ(video.frameKind, 1) << c.fourCc;
            EXPECT_EQ(FourCcText(video.videoFourCc), c.fourCc);
            EXPECT_EQ(video.videoWidth, 64);
            EXPECT_EQ(video.videoHeight, 36);
            EXPECT_EQ(video.videoFrameRateN, 30);
            EXPECT_EQ(video.videoLineStride, c.captured == ORVEX_RUNTIME_PIXEL_FORMAT_NV12 ? 64 : 256);
            ASSERT_FALSE(video.videoData.empty());
            // Equal rates: every published frame once, in order.
            if (i > 0)
            {
                // The first byte is the low byte of the frame number. The cast keeps the
                // difference at 1 where it wraps: 0 - 255 = -255, which is 1 as a byte.
                EXPECT_EQ(static_cast<std::uint8_t>(video.videoData[0] - previous), 1u) << i;
            }
            previous = video.videoData[0];
        }
        // A timeout of -1 waits as long as the worker needs.
        EXPECT_TRUE(session.Stop(-1).Succeeded());
        const OutputSessionSnapshot stopped = session.Snapshot();
        EXPECT_EQ(stopped.state, OutputSessionState::Stopped);
        EXPECT_GE(stopped.videoFramesSubmitted, 5u);
        EXPECT_EQ(stopped.ndiDiagnostics.videoFrameIntervalNs, 33'333'333u);
    }
}

// Start succeeds in every row, because the fault is in the captured frame and the worker meets it
// only later. In the last row the pixel format is one that can be sent, but the duration is 2/30
// second where the session's rate gives 1/30.
TEST(NdiSenderSession, FramesItCannotSendEndTheSession)
{
    struct Case
    {
        OrvexRuntimePixelFormat format;
        std::int64_t durationValue;
        OutputErrorCode code;
        const wchar_t* key;
    };
    const std::vector<Case> cases{
        {ORVEX_RUNTIME_PIXEL_FORMAT_P010, 1, OutputErrorCode::Unsupported, L"native.6b75a0a01e20f44d"},
        {ORVEX_RUNTIME_PIXEL_FORMAT_R10G10B10A2, 1, OutputErrorCode::Unsupported, L"native.6b75a0a01e20f44d"},
        {ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, 2, OutputErrorCode::InvalidState, L"native.OutputFramePacer.InvalidTiming"},
    };
    for (const Case& c : cases)
    {
        SessionSetup setup;
        setup.render.format = c.format;
        setup.render.durationValue = c.durationValue;
        NdiSenderSession session(setup.config);
        ASSERT_TRUE(session.Start().Succeeded());
        const OutputSessionSnapshot failed = WaitForSessionState(session, OutputSessionState::Failed);
        EXPECT_EQ(failed.state, OutputSessionState::Failed);
        EXPECT_EQ(failed.errorMessageId, c.key);
        EXPECT_EQ(failed.videoFramesSubmitted, 0u);
        // Stop hands back the failure that ended the session, and the state stays Failed and does
        // not turn into Stopped.
        const OutputResult stopped = session.Stop(-1);
        EXPECT_EQ(stopped.code, c.code);
        EXPECT_EQ(stopped.localizationKey, c.key);
        EXPECT_EQ(session.Snapshot().state, OutputSessionState::Failed);
    }
}

TEST(NdiSenderSession, StartChecksItsConfigurationAndRefusesASecondStart)
{
    SessionSetup setup;
    NdiSenderSessionStartConfig unnamed = setup.config;
    unnamed.snapshot.ndiSenderName.clear();
    NdiSenderSession refused(unnamed);
    const OutputResult invalid = refused.Start();
    EXPECT_EQ(invalid.localizationKey, L"native.NdiSenderSession.a3d4c5f6bbd3");
    EXPECT_EQ(invalid.message, L"NDI sender name is required.");
    EXPECT_EQ(refused.Snapshot().state, OutputSessionState::Failed);

    // Audio is switched on while the config has no route, format or reader, and Start turns that
    // down.
    NdiSenderSessionStartConfig silent = setup.config;
    silent.snapshot.audioEnabled = true;
    EXPECT_EQ(NdiSenderSession(silent).Start().localizationKey, L"native.NdiSenderSession.7af78ed459af");

    NdiSenderSession session(setup.config);
    ASSERT_TRUE(session.Start().Succeeded());
    const OutputResult again = session.Start();
    EXPECT_EQ(again.code, OutputErrorCode::InvalidState);
    EXPECT_EQ(again.localizationKey, L"native.1d70ae1e8f9eca36");
    EXPECT_TRUE(session.Stop(-1).Succeeded());
    // Stopped, it starts again.
    EXPECT_TRUE(session.Start().Succeeded());
    EXPECT_TRUE(session.Stop(-1).Succeeded());

    // Not started before, so there is nothing to wait for and even a timeout of 0 succeeds.
    NdiSenderSession idle(setup.config);
    EXPECT_TRUE(idle.Stop(0).Succeeded());
    EXPECT_EQ(idle.Snapshot().state, OutputSessionState::Stopped);
}

// Declares 48000 Hz stereo with four bytes a sample. The reader is left for each test to add
// through readAudioBlock.
void UseRoutedAudio(NdiSenderSessionStartConfig& config)
{
    config.snapshot.audioEnabled = true;
    config.audioRouteKey = L"output:ndi-test";
    config.audioFormat.size = 28;
    config.audioFormat.sampleFormat = 1;
    config.audioFormat.sampleRate = 48000;
    config.audioFormat.channelCount = 2;
    config.audioFormat.bytesPerSample = 4;
}

TEST(NdiSenderSession, AnAudioBlockOfAnotherRateEndsTheSession)
{
    SessionSetup setup;
    UseRoutedAudio(setup.config);
    // The sample count fits the block, 480 frames * 2 channels = 960, but its 44100 Hz does not
    // match the 48000 Hz the session was configured with.
    setup.config.readAudioBlock = [](Orvex::Native::Audio::AudioOutputTapBlock& block) {
        block.format.sampleFormat = 1;
        block.format.sampleRate = 44100;
        block.format.channelCount = 2;
        block.frameCount = 480;
        block.samples.assign(960, 0.25f);
        return true;
    };
    NdiSenderSession session(setup.config);
    ASSERT_TRUE(session.Start().Succeeded());
    const OutputSessionSnapshot failed = WaitForSessionState(session, OutputSessionState::Failed);
    EXPECT_EQ(failed.errorMessageId, L"native.e7cb7ccd34b91947");
    EXPECT_EQ(failed.audioBlocksSubmitted, 0u);
    EXPECT_EQ(session.Stop(-1).localizationKey, L"native.e7cb7ccd34b91947");
}

// Interleaved stereo blocks of 480 frames, one every 10 ms, on a clock that ties their
// media time to the monotonic clock.
struct TestAudio
{
    // Block times are counted from here: block n, counted from 0, is due at start + n * 10 ms, so
    // the first one is ready at once.
    std::uint64_t start = MonotonicNanosecondsNow();
    std::uint64_t sequence = 0;

    bool Read(Orvex::Native::Audio::AudioOutputTapBlock& block)
    {
        // Returning false means nothing is due yet, not an error. A late reader gets the missed
        // blocks one after another, as only sequence moves the due time on.
        if (MonotonicNanosecondsNow() < start + sequence * 10'000'000)
        {
            return false;
        }
        block.format.size = 28;
        block.format.sampleFormat = 1;
        block.format.sampleRate = 48000;
        block.format.channelCount = 2;
        block.format.bytesPerSample = 4;
        block.frameCount = 480;
        // Raised before use, so the first block has number 1 and a media time of 480 / 48000 s =
        // 10 ms.
        block.sequence = ++sequence;
        block.samples.resize(960);
        for (std::size_t i = 0; i < 480; ++i)
        {
            block.samples[2 * i] = 0.25f;
            block.samples[2 * i + 1] = -0.5f;
        }
        block.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, static_cast<std::int64_t>(sequence * 480), 1,
                                  48000, 0, 0};
        block.clock = {};
        block.clock.size = sizeof(OrvexRuntimeClockObservation);
        // Pairs the block's media time with the host time of the read; the session needs this pair
        // to turn the first into a time code.
        block.clock.position = block.presentationTime;
        block.clock.monotonicTime = static_cast<std::int64_t>(MonotonicNanosecondsNow());
        block.clock.monotonicFrequency = 1'000'000'000;
        return true;
    }
};

TEST(NdiSenderSession, RoutedAudioGoesOutAsPlanarFloats)
{
    SessionSetup setup;
    UseRoutedAudio(setup.config);
    TestAudio audio;
    setup.config.readAudioBlock = [&audio](Orvex::Native::Audio::AudioOutputTapBlock& block) {
        return audio.Read(block);
    };
    TestReceiver receiver(setup.config.snapshot.ndiSenderName);
    NdiSenderSession session(setup.config);
    ASSERT_TRUE(session.Start().Succeeded());
    EXPECT_NE(receiver.Next(3).metadataText.find(" audio=\"true\" />"), std::string::npos);
    const Media::NdiBridgeCaptureResult sent = receiver.Next(2);
    ASSERT_EQ(sent.frameKind, 2);
    EXPECT_EQ(sent.audioSampleRate, 48000);
    EXPECT_EQ(sent.audioChannels, 2);
    EXPECT_EQ(sent.audioSamples, 480);
    // Bytes from one channel to the next: 480 samples * 4 bytes = 1920.
    EXPECT_EQ(sent.audioChannelStride, 1920);
    ASSERT_EQ(sent.audioData.size(), 960 * sizeof(float));
    std::vector<float> planar(960);
    std::memcpy(planar.data(), sent.audioData.data(), sent.audioData.size());
    // The reader gives left and right in turn, 0.25, -0.5, 0.25 and so on; sent out, the 480 left
    // samples come first and the right ones start at index 480.
    EXPECT_EQ(planar[0], 0.25f);
    EXPECT_EQ(planar[479], 0.25f);
    EXPECT_EQ(planar[480], -0.5f);
    EXPECT_EQ(planar[959], -0.5f);
    // The block's place on the audio clock, moved to the host clock and then to UTC.
    EXPECT_LT(std::abs(sent.audioTimecode - UtcNow100ns()), 2 * kSecond100ns);
    EXPECT_EQ(sent.audioTimestamp, 0);
    EXPECT_TRUE(session.Stop(-1).Succeeded());
    const OutputSessionSnapshot stopped = session.Snapshot();
    EXPECT_GE(stopped.audioBlocksSubmitted, 1u);
    // Holds because each block carries 480 frames, and it is read after the stop, when the session
    // no longer sends.
    EXPECT_EQ(stopped.ndiDiagnostics.audioSampleFramesSent, stopped.audioBlocksSubmitted * 480);
}

// A block whose clock cannot be placed on the host clock gets no time code: the session
// ends rather than send audio at a made-up time.
TEST(NdiSenderSession, AudioWhoseClockCannotBePlacedEndsTheSession)
{
    struct Case
    {
        const char* name;
        void (*spoil)(Orvex::Native::Audio::AudioOutputTapBlock&);
    };
    const Case cases[] = {
        {"no host frequency", [](Orvex::Native::Audio::AudioOutputTapBlock& b) { b.clock.monotonicFrequency = 0; }},
        {"no media time base",
         [](Orvex::Native::Audio::AudioOutputTapBlock& b) { b.presentationTime.timebaseDenominator = 0; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SessionSetup setup;
        UseRoutedAudio(setup.config);
        TestAudio audio;
        setup.config.readAudioBlock = [&audio, &c](Orvex::Native::Audio::AudioOutputTapBlock& block)
        {
            if (!audio.Read(block))
            {
                return false;
            }
            // Spoiled after a good read, so the one zeroed field is the only difference from a
            // block that can be sent.
            c.spoil(block);
            return true;
        };
        NdiSenderSession session(setup.config);
        ASSERT_TRUE(session.Start().Succeeded());
        const OutputSessionSnapshot failed = WaitForSessionState(session, OutputSessionState::Failed);
        EXPECT_EQ(failed.errorMessageId, L"native.NdiSenderSession.AudioClockUnavailable");
        EXPECT_EQ(failed.audioBlocksSubmitted, 0u);
        static_cast<void>(session.Stop(-1));
    }
}

// A worker stuck in a slow capture: a stop that may not wait says so and leaves the
// session stopping; an unbounded one ends it once the capture returns.
TEST(NdiSenderSession, AStopThatCannotWaitLeavesTheSessionStopping)
{
    SessionSetup setup;
    // Both flags pass between the test and the worker thread, so they are atomic. They are
    // declared before the session, whose callback refers to them.
    std::atomic<bool> release{false};
    std::atomic<bool> inside{false};
    setup.config.captureVideoFrame = [&](std::vector<std::byte>& buffer) {
        // Tells the test that the worker is in the capture. Without it Stop(0) could come before
        // the first capture and find a worker that ends quickly.
        inside = true;
        while (!release)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return setup.render.Capture(buffer);
    };
    NdiSenderSession session(setup.config);
    ASSERT_TRUE(session.Start().Succeeded());
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!inside && std::chrono::steady_clock::now() < limit)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const OutputResult busy = session.Stop(0);
    EXPECT_EQ(busy.code, OutputErrorCode::TimedOut);
    EXPECT_EQ(busy.localizationKey, L"native.72f1af4f589a154f");
    EXPECT_EQ(busy.message, L"NDI output is still stopping.");
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Stopping);
    // Has to come before the unbounded stop, which would otherwise wait for a capture that does
    // not return.
    release = true;
    EXPECT_TRUE(session.Stop(-1).Succeeded());
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Stopped);
}

// The OMT counterpart of SessionSetup, whose callbacks likewise hold a pointer to the object. The
// library paths come from the same payload root, but as one runtimePaths value, and no alpha mode
// is set.
struct OmtSessionSetup
{
    TestRender render;
    OmtSenderSessionStartConfig config;

    OmtSessionSetup()
    {
        config.snapshot.sessionId = L"omt-test";
        config.snapshot.kind = OutputDestinationKind::Omt;
        config.snapshot.omtSenderName = UniqueName(L"Omt");
        config.snapshot.width = render.width;
        config.snapshot.height = render.height;
        config.snapshot.frameRateNumerator = 30;
        config.snapshot.frameRateDenominator = 1;
        config.snapshot.audioEnabled = false;
        config.snapshot.renderProfile.pixelFormat = L"bgra";
        EXPECT_TRUE(Media::ResolveLockedOmtRuntimePaths(ORVEX_TEST_NDI_PAYLOAD_ROOT, config.runtimePaths).Succeeded());
        config.captureVideoFrame = [this](std::vector<std::byte>& buffer) { return render.Capture(buffer); };
        config.waitForPublishedFrame = [this](std::uint64_t frame, std::int64_t timeoutMs) {
            return render.Wait(frame, timeoutMs);
        };
    }
};

TEST(OmtSenderSession, SendsBgraAndNv12AndRefusesRgba)
{
    struct Case
    {
        const wchar_t* renderPixelFormat;
        OrvexRuntimePixelFormat captured;
        const char* codec; // empty: the session ends Unsupported
    };
    // Here a BGRX8 picture is sent under the code BGRA. An RGBA picture passes Start and ends the
    // session only once it is captured.
    const std::vector<Case> cases{
        {L"bgra", ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8, "BGRA"},
        {L"bgra", ORVEX_RUNTIME_PIXEL_FORMAT_BGRX8, "BGRA"},
        {L"nv12", ORVEX_RUNTIME_PIXEL_FORMAT_NV12, "NV12"},
        {L"rgba", ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8, ""},
    };
    for (const Case& c : cases)
    {
        OmtSessionSetup setup;
        setup.config.snapshot.renderProfile.pixelFormat = c.renderPixelFormat;
        setup.render.format = c.captured;
        OmtSenderSession session(setup.config);
        ASSERT_TRUE(session.Start().Succeeded()) << c.codec;
        // The address is read after Start, so the receiver is made later than in the NDI tests,
        // where the sender's name is enough.
        const std::wstring address = session.Snapshot().omtSenderAddress;
        EXPECT_EQ(address, L"omt://stub/" + setup.config.snapshot.omtSenderName);
        if (*c.codec == '\0')
        {
            const OutputSessionSnapshot failed = WaitForSessionState(session, OutputSessionState::Failed);
            EXPECT_EQ(failed.errorMessageId, L"native.aaa83f5897ff67b7");
            EXPECT_EQ(session.Stop(-1).code, OutputErrorCode::Unsupported);
            continue;
        }
        Media::OmtRuntime receiving(setup.config.runtimePaths);
        Media::OmtReceiverSettings settings;
        settings.address = address;
        Media::OmtReceiverHandle receiver;
        ASSERT_TRUE(receiving.CreateReceiver(settings, receiver).Succeeded());
        Media::OmtReceiveResult video;
        // Video is kind 2 here but kind 1 in the NDI tests. The loop gives up after 100 tries, and
        // the check after it then fails.
        for (int i = 0; i < 100 && video.frameKind != 2; ++i)
        {
            video = receiving.Receive(receiver, 2, 100);
        }
        ASSERT_EQ(video.frameKind, 2) << c.codec;
        // The time stamp is the frame's place on the output's monotonic clock, in 100 ns
        // units without any UTC offset.
        const std::int64_t now100ns = static_cast<std::int64_t>(MonotonicNanosecondsNow() / 100);
        // The current time is read after the frame arrived, so a time stamp may not lie past it;
        // it may lie less than two seconds back.
        EXPECT_LE(video.video.timestamp, now100ns);
        EXPECT_GT(video.video.timestamp, now100ns - 2 * kSecond100ns);
        EXPECT_EQ(FourCcText(video.video.codec), c.codec);
        EXPECT_EQ(video.video.width, 64);
        EXPECT_EQ(video.video.height, 36);
        EXPECT_EQ(video.video.frameRateN, 30);
        EXPECT_EQ(video.video.colorSpace, 709);
        EXPECT_TRUE(receiving.DestroyReceiver(receiver).Succeeded());
        EXPECT_TRUE(session.Stop(-1).Succeeded());
        EXPECT_GE(session.Snapshot().videoFramesSubmitted, 1u);
        // The metadata goes out once in a session, however many pictures follow.
        EXPECT_EQ(session.Snapshot().omtMetadataFramesSent, 1u);
    }
}

TEST(OmtSenderSession, StartChecksItsConfigurationAndRefusesASecondStart)
{
    OmtSessionSetup setup;
    OmtSenderSessionStartConfig unnamed = setup.config;
    unnamed.snapshot.omtSenderName.clear();
    EXPECT_EQ(OmtSenderSession(unnamed).Start().localizationKey, L"native.d427df477e1f7085");
    // One empty library path is enough for a refusal, with a key other than the one for a missing
    // name.
    OmtSenderSessionStartConfig unpathed = setup.config;
    unpathed.runtimePaths.codecLibrary.clear();
    EXPECT_EQ(OmtSenderSession(unpathed).Start().localizationKey, L"native.OmtSenderSession.90de5ec23703");

    OmtSenderSession session(setup.config);
    ASSERT_TRUE(session.Start().Succeeded());
    const OutputResult again = session.Start();
    EXPECT_EQ(again.localizationKey, L"native.186520699dc3dc8c");
    EXPECT_EQ(again.message, L"OMT sender session is already active.");
    EXPECT_TRUE(session.Stop(-1).Succeeded());
    EXPECT_EQ(session.Snapshot().state, OutputSessionState::Stopped);
}

TEST(OmtSenderSession, AnEmptyAudioBlockEndsTheSession)
{
    OmtSessionSetup setup;
    setup.config.snapshot.audioEnabled = true;
    setup.config.audioRouteKey = L"output:omt-test";
    setup.config.audioFormat = {28, 1, 0, 48000, 2, 1, 4};
    // Returning true claims a block, though it holds no frames. Returning false, as TestAudio does
    // between blocks, would only mean that nothing is due, and the session would go on.
    setup.config.readAudioBlock = [](Orvex::Native::Audio::AudioOutputTapBlock& block) {
        block.format.sampleFormat = 1;
        block.format.sampleRate = 48000;
        block.format.channelCount = 2;
        block.frameCount = 0;
        block.samples.clear();
        return true;
    };
    OmtSenderSession session(setup.config);
    ASSERT_TRUE(session.Start().Succeeded());
    const OutputSessionSnapshot failed = WaitForSessionState(session, OutputSessionState::Failed);
    EXPECT_EQ(failed.errorMessageId, L"native.336210ad0bc7b218");
    EXPECT_EQ(failed.errorMessage, L"OMT output audio received invalid samples.");
    EXPECT_EQ(session.Stop(-1).localizationKey, L"native.336210ad0bc7b218");
}

} // namespace
