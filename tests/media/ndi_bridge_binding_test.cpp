/*
 * Exercises the runtime binding of the NDI bridge from loading to teardown, with senders and
 * receivers that live in the test process. The first tests cover process-wide state: one
 * initialization, one active payload and a clean exit. Later ones send frames through a test
 * sender, capture them with a separate runtime object and compare the copied bytes, sizes and
 * counters. The rest pass bad arguments, null or stale handles and unloaded instances, and check
 * the message key or the state left behind. A handle comes from a create call and is given back
 * through the matching destroy call.
 */
#include "runtime/media/ndi/NdiBridgeRuntime.h"

#include "tests/media/support/NdiTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Media;
using Orvex::Tests::Media::NdiFourCc;
using Orvex::Tests::Media::NdiTestSender;
using Orvex::Tests::Media::ScratchFolder;
using Orvex::Tests::Media::StagedNdi;
using Orvex::Tests::Media::StagedNdiRuntime;
using Orvex::Tests::Media::UniqueNdiName;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// UYVY takes two bytes per pixel, so a 4 by 2 picture has a stride of 8 and fills 16 bytes.
constexpr std::uint32_t kUyvy = NdiFourCc('U', 'Y', 'V', 'Y');

// Runs in the child process of a death test. The exit code is the one thing the parent looks at,
// so the three conditions are folded into 0 or 1 instead of being checked with expectations.
void LoadTwoInstancesInAFreshProcess()
{
    NdiBridgeRuntime first = StagedNdiRuntime();
    NdiBridgeRuntime second = StagedNdiRuntime();
    const bool loaded = first.Load().Succeeded() && second.Load().Succeeded();
    // The count is read after both loads, while both instances are still alive, so a second
    // initialization would show as 2.
    const bool once = Detail::NdiBridgeInitializeCalls() == 1;
    const bool versioned = !first.BridgeVersion().empty() && first.BridgeVersion() == second.BridgeVersion();
    std::exit(loaded && once && versioned ? 0 : 1);
}

TEST(NdiRuntimeBinding, TwoInstancesOfOnePayloadInitializeTheBridgeOnce)
{
    // In this style the child runs the test binary anew instead of carrying on from a fork.
    // Without it, a bridge loaded by an earlier test could already be counted in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LoadTwoInstancesInAFreshProcess(), testing::ExitedWithCode(0), "");
}

// The bridge ends its session from an exit handler, after the main thread's own
// objects are gone; an error text it keeps for that thread must not be touched then
// (the sanitizer pass sees it).
void CaptureOnceThenExit()
{
    NdiBridgeRuntime runtime = StagedNdiRuntime();
    NdiBridgeReceiverSettings settings;
    // No test sender uses this name, so the capture with timeout 0 has no frame to wait for, but
    // it still goes through the bridge.
    settings.sourceName = L"Nobody At Exit";
    NdiBridgeReceiverHandle receiver;
    // The receiver is destroyed before the exit, but the runtime is not: std::exit skips the
    // destructors of local objects, so the bridge is still loaded when the exit handlers run.
    if (runtime.CreateReceiver(settings, receiver).Failed() || runtime.Capture(receiver, 0).result.Failed() ||
        runtime.DestroyReceiver(receiver).Failed())
    {
        // A failed setup exits with 2, which the parent does not accept as a clean exit.
        std::exit(2);
    }
    std::exit(0);
}

TEST(NdiRuntimeBinding, AProcessThatUsedTheBridgeExitsCleanly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // ExitedWithCode(0) also fails when the child is ended by a signal, so a crash inside an exit
    // handler is caught here.
    EXPECT_EXIT(CaptureOnceThenExit(), testing::ExitedWithCode(0), "");
}

TEST(NdiRuntimeBinding, ABridgeOfAnotherPayloadIsRefusedOnceOneIsActive)
{
    // This instance has to load first and stay alive, because the refusal below depends on a
    // payload being active already.
    NdiBridgeRuntime staged = StagedNdiRuntime();
    ASSERT_TRUE(staged.Load().Succeeded());

    // The same files, byte for byte, in another folder: they pass the file checks and
    // are still another payload.
    ScratchFolder scratch;
    const auto paths = StagedNdi();
    const fs::path bridge = scratch.Path() / paths.bridge.filename();
    const fs::path runtime = scratch.Path() / paths.runtime.filename();
    fs::copy_file(paths.bridge, bridge);
    fs::copy_file(paths.runtime, runtime);
    // These two checks stop the test early if the copies are not accepted as files. The refusal
    // that follows can then come only from the folder being a different one.
    ASSERT_TRUE(ValidateLockedNdiBridgeBinary(bridge).Succeeded());
    ASSERT_TRUE(ValidateLockedNdiRuntimeBinary(runtime).Succeeded());

    NdiBridgeRuntime other(bridge, runtime);
    const MediaResult refused = other.Load();
    EXPECT_EQ(refused.code, MediaErrorCode::Unavailable);
    // The already-active sentence names the payload, so users see the generic one.
    EXPECT_EQ(refused.message, L"Media operation could not be completed.");
    // A refused load leaves the instance unloaded, with no half-finished state.
    EXPECT_FALSE(other.Loaded());
}

TEST(NdiRuntimeBinding, MissingFilesFailTheLoadButNullHandlesNeedNoLoad)
{
    ScratchFolder scratch;
    // The scratch folder is empty, so neither path leads to a file.
    NdiBridgeRuntime missing(scratch.Path() / "libOrvex.NdiBridge.so", scratch.Path() / "libndi.so");
    const MediaResult load = missing.Load();
    EXPECT_EQ(load.code, MediaErrorCode::Unavailable);
    EXPECT_EQ(load.message, L"NDI output components are unavailable.");

    NdiBridgeReceiverHandle receiver;
    NdiBridgeSenderHandle sender;
    // Destroying a null handle succeeds at once. Had it tried to load first, it would have
    // returned the failure seen above.
    EXPECT_TRUE(missing.DestroyReceiver(receiver).Succeeded());
    EXPECT_TRUE(missing.DestroySender(sender).Succeeded());
    EXPECT_FALSE(missing.Loaded());
    // Every other operation reports the load's failure unchanged.
    EXPECT_EQ(missing.Capture(receiver, 0).result.message, load.message);
}

TEST(NdiRuntimeBinding, ProbeVerifiesAFinderAndASender)
{
    const auto paths = StagedNdi();
    // The probe takes paths instead of a runtime object and reports the finder and the sender
    // separately, so one can fail without hiding the other.
    const NdiBridgeRuntimeProbe probe = ProbeLockedNdiBridgeRuntime(paths.bridge, paths.runtime);
    EXPECT_TRUE(probe.result.Succeeded());
    EXPECT_TRUE(probe.finderVerified);
    EXPECT_TRUE(probe.senderVerified);
    EXPECT_FALSE(probe.bridgeVersion.empty());
    // The path is compared in absolute form, since the staged path may be a relative one.
    EXPECT_EQ(probe.bridgePath, fs::absolute(paths.bridge));
}

TEST(NdiRuntimeBinding, DiscoveryListsSendersOfTheProcessAndPollsOnceWithoutATimeout)
{
    // The sender has to live through both rounds, or discovery would have nothing to find.
    NdiTestSender sender(UniqueNdiName(L"Binding Discovery"));
    NdiBridgeRuntime runtime = StagedNdiRuntime();
    // Zero and negative timeouts both mean a single poll. The limit of five seconds is generous,
    // and is there to catch a wait that does not end.
    for (const std::int32_t timeout : {0, -5})
    {
        const auto started = Clock::now();
        const NdiBridgeDiscoveryResult found = runtime.DiscoverSources(timeout);
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(5)) << timeout;
        ASSERT_TRUE(found.result.Succeeded());
        bool listed = false;
        for (const NdiBridgeSource& source : found.sources)
        {
            // The match is remembered with an OR because other sources may be listed before or
            // after this one. Name and address have to agree within the same entry.
            listed = listed || (source.sourceName == sender.Name() && source.sourceUrl == L"stub://" + sender.Name());
        }
        EXPECT_TRUE(listed) << timeout;
    }
}

TEST(NdiRuntimeBinding, DiscoveryPollsForAtMostThirtySeconds)
{
    NdiBridgeRuntime runtime = StagedNdiRuntime();
    const auto started = Clock::now();
    // The request for 90000 ms is cut to 30000 ms. The lower bound leaves 100 ms of slack, and the
    // upper bound of 45 seconds is well under the 90 requested. The test therefore takes about
    // half a minute.
    const NdiBridgeDiscoveryResult found = runtime.DiscoverSources(90000);
    const auto elapsed = Clock::now() - started;
    EXPECT_TRUE(found.result.Succeeded());
    EXPECT_GE(elapsed, std::chrono::milliseconds(29900));
    EXPECT_LT(elapsed, std::chrono::seconds(45));
}

// A receiver connected to a fresh sender of the staged payload.
class NdiRuntimeReceiving : public testing::Test
{
protected:
    // A failed ASSERT here skips the test body but not TearDown. The handle is then still null,
    // and destroying a null handle succeeds, so no second failure is added.
    void SetUp() override
    {
        NdiBridgeReceiverSettings settings;
        settings.sourceName = sender_.Name();
        ASSERT_TRUE(runtime_.CreateReceiver(settings, receiver_).Succeeded());
        ASSERT_TRUE(static_cast<bool>(receiver_));
    }
    void TearDown() override { EXPECT_TRUE(runtime_.DestroyReceiver(receiver_).Succeeded()); }

    // The first capture of that kind within a few seconds, copying video into a buffer of
    // `buffers` when they are given.
    NdiBridgeCaptureResult CaptureKind(std::int32_t kind, RecycledFrameBuffers* buffers = nullptr)
    {
        // Captures in steps of 100 ms for up to ten seconds. A frame of another kind that arrives
        // meanwhile is dropped, so a test has to ask for its frames in the order in which it needs
        // them.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (Clock::now() < deadline)
        {
            NdiBridgeCaptureResult captured =
                buffers != nullptr ? runtime_.Capture(receiver_, 100, *buffers) : runtime_.Capture(receiver_, 100);
            EXPECT_TRUE(captured.result.Succeeded());
            // A failed capture is returned at once, since the expectation above has already
            // recorded it and trying again would only repeat it.
            if (captured.frameKind == kind || captured.result.Failed())
            {
                return captured;
            }
        }
        // Reached when time runs out. The result carries no frame, and it is the caller's check of
        // the kind or of the data that reports it.
        return {};
    }

    // Members are built before SetUp runs, so the sender already exists when the receiver is
    // created with its name.
    NdiTestSender sender_{UniqueNdiName(L"Binding Receiving")};
    // The receiving side has its own runtime object beside the one inside the sender. Both use the
    // staged payload, which is why they can be loaded together.
    NdiBridgeRuntime runtime_ = StagedNdiRuntime();
    NdiBridgeReceiverHandle receiver_;
};

TEST_F(NdiRuntimeReceiving, VideoIsCopiedOutWithItsMetadataAndReleased)
{
    const auto started = Clock::now();
    // A negative timeout does not wait. Finding nothing is a success with frame kind 0, not an
    // error.
    const NdiBridgeCaptureResult nothing = runtime_.Capture(receiver_, -1);
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
    EXPECT_TRUE(nothing.result.Succeeded());
    EXPECT_EQ(nothing.frameKind, 0);

    // Both frames are sent before either is captured, and they have to come out in the same order.
    // The fill bytes 0x5C and 0x5D tell them apart.
    ASSERT_TRUE(sender_.SendVideo(4, 2, kUyvy, 8, 0x5C, 1234, "x").Succeeded());
    ASSERT_TRUE(sender_.SendVideo(4, 2, kUyvy, 8, 0x5D).Succeeded());
    const NdiBridgeCaptureResult first = CaptureKind(1);
    ASSERT_EQ(first.frameKind, 1);
    EXPECT_EQ(first.videoWidth, 4);
    EXPECT_EQ(first.videoHeight, 2);
    EXPECT_EQ(first.videoFourCc, kUyvy);
    EXPECT_EQ(first.videoLineStride, 8);
    // 30000 over 1001 is about 29.97 frames per second; the rate is kept as a fraction, so nothing
    // is rounded.
    EXPECT_EQ(first.videoFrameRateN, 30000);
    EXPECT_EQ(first.videoFrameRateD, 1001);
    EXPECT_EQ(first.videoTimecode, 1234);
    // Two rows with a stride of 8 make 16 bytes.
    EXPECT_EQ(first.videoData, std::vector<std::uint8_t>(16, 0x5C));
    // The bridge counts the metadata's NUL, and the copy keeps it.
    EXPECT_EQ(first.videoMetadata, std::string("x\0", 2));
    EXPECT_EQ(first.audioData.size(), 0u);

    const NdiBridgeCaptureResult second = CaptureKind(1);
    ASSERT_EQ(second.frameKind, 1);
    EXPECT_EQ(second.videoData, std::vector<std::uint8_t>(16, 0x5D));
    EXPECT_TRUE(second.videoMetadata.empty());

    NdiBridgeReceiverStatsSnapshot stats;
    ASSERT_TRUE(runtime_.GetReceiverStats(receiver_, stats).Succeeded());
    // Zero outstanding frames shows that each captured frame was handed back to the bridge after
    // its bytes were copied.
    EXPECT_EQ(stats.outstandingVideoFrames, 0);
    EXPECT_GE(stats.totalVideoFrames, 2);
}

TEST_F(NdiRuntimeReceiving, AudioAndMetadataAreCopiedOut)
{
    ASSERT_TRUE(sender_.SendAudio(2, 480, 48000, 0.25f).Succeeded());
    const NdiBridgeCaptureResult audio = CaptureKind(2);
    ASSERT_EQ(audio.frameKind, 2);
    EXPECT_EQ(audio.audioChannels, 2);
    EXPECT_EQ(audio.audioSamples, 480);
    EXPECT_EQ(audio.audioSampleRate, 48000);
    // Each channel has a block of its own: 480 samples of 4 bytes make a stride of 1920, and two
    // channels make 3840 bytes.
    EXPECT_EQ(audio.audioChannelStride, 1920);
    ASSERT_EQ(audio.audioData.size(), 3840u);
    float second = 0.0f;
    // Reads the first sample of the second channel, which starts one stride in. It has to be 1.25
    // although 0.25 was given to the sender. Copying the bytes avoids reading a float through a
    // byte pointer.
    std::memcpy(&second, audio.audioData.data() + 1920, sizeof(second));
    EXPECT_FLOAT_EQ(second, 1.25f);

    NdiBridgeSenderMetadataFrame metadata;
    metadata.text = "<tally/>";
    ASSERT_TRUE(sender_.Runtime().SendMetadataFrame(sender_.Handle(), metadata).Succeeded());
    const NdiBridgeCaptureResult text = CaptureKind(3);
    ASSERT_EQ(text.frameKind, 3);
    // The text has eight characters, and the ninth byte is the closing NUL, which is counted as it
    // is for video metadata.
    EXPECT_EQ(text.metadataText, std::string("<tally/>\0", 9));
}

TEST_F(NdiRuntimeReceiving, VideoIsCopiedIntoTheBufferReleasedLastAndOtherCapturesTakeNone)
{
    RecycledFrameBuffers buffers(2);
    // 64 bytes are more than the 16 the frame needs, so the copy fits without a new allocation.
    // The 0xEE fill would show up if old bytes were left in the result.
    std::vector<std::uint8_t> released(64, 0xEE);
    // Taken before the move, because moving a vector hands over its storage at the same address; a
    // match further down proves that the storage was reused.
    const std::uint8_t* const lent = released.data();
    buffers.Give(std::move(released));

    ASSERT_TRUE(sender_.SendAudio(2, 480, 48000, 0.25f).Succeeded());
    // The audio capture is offered the same buffers but must leave them alone, or the video
    // capture after it would find none to use.
    const NdiBridgeCaptureResult audio = CaptureKind(2, &buffers);
    ASSERT_EQ(audio.frameKind, 2);
    EXPECT_EQ(audio.audioData.size(), 3840u);

    ASSERT_TRUE(sender_.SendVideo(4, 2, kUyvy, 8, 0x5C).Succeeded());
    const NdiBridgeCaptureResult video = CaptureKind(1, &buffers);
    ASSERT_EQ(video.frameKind, 1);
    // The frame's bytes alone, in the released allocation, which the buffers no longer keep.
    EXPECT_EQ(video.videoData, std::vector<std::uint8_t>(16, 0x5C));
    EXPECT_EQ(video.videoData.data(), lent);
    // With nothing kept, Take gives a vector without storage.
    EXPECT_EQ(buffers.Take().capacity(), 0u);

    // With none kept, and with one too small for the frame, the copy is whole.
    ASSERT_TRUE(sender_.SendVideo(8, 4, kUyvy, 16, 0x5D).Succeeded());
    // Four rows with a stride of 16 make 64 bytes. No buffer is kept at this point, so the copy
    // needs storage of its own.
    EXPECT_EQ(CaptureKind(1, &buffers).videoData, std::vector<std::uint8_t>(64, 0x5D));
    buffers.Give(std::vector<std::uint8_t>(4, 0xEE));
    ASSERT_TRUE(sender_.SendVideo(8, 4, kUyvy, 16, 0x5E).Succeeded());
    EXPECT_EQ(CaptureKind(1, &buffers).videoData, std::vector<std::uint8_t>(64, 0x5E));

    NdiBridgeReceiverStatsSnapshot stats;
    ASSERT_TRUE(runtime_.GetReceiverStats(receiver_, stats).Succeeded());
    EXPECT_EQ(stats.outstandingVideoFrames, 0);
}

TEST(NdiRuntimeBinding, SendsAreCheckedBeforeTheBridgeSeesThem)
{
    NdiTestSender sender(UniqueNdiName(L"Binding Checks"));
    NdiBridgeRuntime& runtime = sender.Runtime();
    // 480 pixels of 4 bytes give rows of 1920 bytes, and four rows give 7680 bytes, which is also
    // the data size passed on.
    std::vector<std::uint8_t> pixels(1920 * 4, 0);

    NdiBridgeSenderVideoFrame video;
    video.width = 480;
    video.height = 4;
    video.dataSize = static_cast<std::int32_t>(pixels.size());
    // A bottom-up picture is a valid frame. The stand-in copies the rows forward from the
    // pointer, so it points at the start of the storage.
    video.data = pixels.data();
    video.lineStride = -1920;
    EXPECT_TRUE(runtime.SendVideoFrame(sender.Handle(), video).Succeeded());
    EXPECT_TRUE(runtime.DrainSenderVideo(sender.Handle()).Succeeded());

    struct Case
    {
        const char* name;
        void (*change)(NdiBridgeSenderVideoFrame&);
    };
    const Case cases[] = {
        {"stride 0", [](NdiBridgeSenderVideoFrame& f) { f.lineStride = 0; }},
        {"no data", [](NdiBridgeSenderVideoFrame& f) { f.data = nullptr; }},
        {"size 0", [](NdiBridgeSenderVideoFrame& f) { f.dataSize = 0; }},
        {"width 0", [](NdiBridgeSenderVideoFrame& f) { f.width = 0; }},
        {"height -1", [](NdiBridgeSenderVideoFrame& f) { f.height = -1; }},
    };
    for (const Case& c : cases)
    {
        // Each case changes one field of a copy of the accepted frame, so the refusal can be
        // traced to that field.
        NdiBridgeSenderVideoFrame frame = video;
        c.change(frame);
        const MediaResult refused = runtime.SendVideoFrame(sender.Handle(), frame);
        EXPECT_EQ(refused.code, MediaErrorCode::InvalidArgument) << c.name;
        EXPECT_EQ(refused.messageKey, L"native.b66beeac8456cf72") << c.name;
    }
    // The frame is valid here and the handle is null, which has a key of its own.
    EXPECT_EQ(runtime.SendVideoFrame({}, video).messageKey, L"native.NdiBridge.SendUnavailable");
    EXPECT_EQ(runtime.DrainSenderVideo({}).messageKey, L"native.NdiBridge.DrainUnavailable");

    float samples[4] = {};
    NdiBridgeSenderAudioFrame audio;
    audio.sampleRate = 48000;
    audio.channels = 1;
    audio.samples = 4;
    // Four float samples in one channel take 16 bytes.
    audio.dataSize = sizeof(samples);
    audio.data = reinterpret_cast<const std::uint8_t*>(samples);
    EXPECT_TRUE(runtime.SendAudioFrame(sender.Handle(), audio).Succeeded());
    audio.samples = 0;
    EXPECT_EQ(runtime.SendAudioFrame(sender.Handle(), audio).messageKey, L"native.6f15ebfcb39e5406");
    // The frame still has 0 samples, yet the key is the one for the missing sender: the handle is
    // checked before the frame.
    EXPECT_EQ(runtime.SendAudioFrame({}, audio).messageKey, L"native.a6d91205d3046922");

    EXPECT_EQ(runtime.SendMetadataFrame(sender.Handle(), {}).messageKey, L"native.ffa1fcc9a150d4c6");
    EXPECT_EQ(runtime.SendMetadataFrame({}, {0, "x"}).messageKey, L"native.800c8793fdcf6845");

    // The counters match the two accepted sends, so the refused frames did not reach the bridge as
    // sent frames.
    NdiBridgeSenderStatsSnapshot stats;
    ASSERT_TRUE(runtime.GetSenderStats(sender.Handle(), stats).Succeeded());
    EXPECT_EQ(stats.videoFramesSent, 1u);
    EXPECT_EQ(stats.audioFramesSent, 1u);
    EXPECT_EQ(stats.metadataFramesSent, 0u);
}

TEST(NdiRuntimeBinding, ReceiverAndSenderArgumentsAreChecked)
{
    NdiBridgeRuntime runtime = StagedNdiRuntime();
    // The handle starts with a made-up value that is not null, so the check below proves that a
    // refused create clears it. The sender handle further down is prepared in the same way. Such a
    // value must not be passed to a call that uses it.
    NdiBridgeReceiverHandle receiver{reinterpret_cast<void*>(1)};
    const MediaResult noSource = runtime.CreateReceiver({}, receiver);
    EXPECT_EQ(noSource.messageKey, L"native.020d012f8079ec4b");
    EXPECT_FALSE(static_cast<bool>(receiver));
    NdiBridgeSenderHandle sender{reinterpret_cast<void*>(1)};
    EXPECT_EQ(runtime.CreateSender({}, sender).messageKey, L"native.34dd1d12117c2f41");
    EXPECT_FALSE(static_cast<bool>(sender));
    EXPECT_EQ(runtime.VerifySenderLifecycle(L"").messageKey, L"native.21c07272ff6e3cd0");
    // From here on each operation gets a null handle and has to answer with its own key.
    EXPECT_EQ(runtime.Capture({}, 0).result.messageKey, L"native.8263ff8d49a8b374");
    NdiBridgeReceiverStatsSnapshot stats;
    EXPECT_EQ(runtime.GetReceiverStats({}, stats).messageKey, L"native.1e8da21cc157c0ec");
    EXPECT_EQ(runtime.SetTally({}, true, false).messageKey, L"native.98f940282e6408da");
    NdiBridgeSenderStatsSnapshot senderStats;
    EXPECT_EQ(runtime.GetSenderStats({}, senderStats).messageKey, L"native.3cb437449807aaa5");
}

TEST(NdiRuntimeBinding, ASenderTheBridgeNoLongerKnowsIsForgotten)
{
    NdiBridgeRuntime runtime = StagedNdiRuntime();
    NdiBridgeSenderSettings settings;
    settings.name = UniqueNdiName(L"Binding Destroy");
    NdiBridgeSenderHandle sender;
    ASSERT_TRUE(runtime.CreateSender(settings, sender).Succeeded());
    // The copy still holds the old value after the original is destroyed and cleared. Destroying
    // it as well has to succeed and clear it, so a repeated teardown does no harm.
    NdiBridgeSenderHandle stale = sender;
    ASSERT_TRUE(runtime.DestroySender(sender).Succeeded());
    EXPECT_FALSE(static_cast<bool>(sender));
    EXPECT_TRUE(runtime.DestroySender(stale).Succeeded());
    EXPECT_FALSE(static_cast<bool>(stale));
}

TEST(NdiRuntimeBinding, AnUnloadedInstanceLoadsAgainOnItsNextCall)
{
    NdiTestSender sender(UniqueNdiName(L"Binding Reload"));
    NdiBridgeRuntime& runtime = sender.Runtime();
    ASSERT_TRUE(runtime.Loaded());
    // Unloading also drops the version text, which comes back with the next load.
    runtime.Unload();
    EXPECT_FALSE(runtime.Loaded());
    EXPECT_TRUE(runtime.BridgeVersion().empty());
    // No explicit Load follows the unload; the send alone has to bring the instance back.
    EXPECT_TRUE(sender.SendAudio(1, 16, 48000).Succeeded());
    EXPECT_TRUE(runtime.Loaded());
    EXPECT_FALSE(runtime.BridgeVersion().empty());

    NdiBridgeRuntime separate = StagedNdiRuntime();
    ASSERT_TRUE(separate.Load().Succeeded());
    // Moving hands the loaded state to the new object. The old one can still be asked about it and
    // has to report that it is not loaded.
    NdiBridgeRuntime moved = std::move(separate);
    EXPECT_TRUE(moved.Loaded());
    EXPECT_FALSE(separate.Loaded());
}

} // namespace
