// Senders of the NDI bridge over the stand-in runtime: what a sender sends reaches a
// receiver of the same process through the bridge, with the sender's defaults applied.

#include "tests/ndi/NdiBridgeTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Tests::Ndi;

// Sends video, audio and metadata through a sender, takes them back from a receiver created for
// the same name and compares what arrives with what was sent and with the defaults for fields left
// at zero. VideoFrame fills just the picture fields and leaves the rest zero; its record points
// into the caller's vector, which must therefore outlive the sends. Each captured frame is given
// back with its frameId before the same record is used for the next capture. Other cases cover
// refused records, a runtime without senders and a destroy that races with sending.
OrvexNdiVideoFrameInfo VideoFrame(const std::vector<std::uint8_t>& pixels, int width, int height, int stride)
{
    OrvexNdiVideoFrameInfo info{};
    info.width = width;
    info.height = height;
    info.lineStride = stride;
    info.dataSize = static_cast<std::int32_t>(pixels.size());
    info.data = pixels.data();
    return info;
}

TEST(NdiBridgeSender, SentFramesReachAReceiverWithTheDefaultsFilledIn)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = InitializedBridge();
            void* sender = nullptr;
            ASSERT_EQ(bridge.createSender(u"Program", nullptr, &sender), 0);
            void* receiver = nullptr;
            // The receiver exists before the first send and asks for the sender's name. The
            // captures below expect video, audio and metadata in the order they were sent.
            ASSERT_EQ(bridge.createReceiver(u"Program", nullptr, 100, 1, 0, &receiver), 0);

            const int width = 1920;
            const int height = 1080;
            std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0x5A);
            OrvexNdiVideoFrameInfo video = VideoFrame(pixels, width, height, width * 4);
            const char metadata[] = "<frame/>";
            video.metadata = metadata;
            // sizeof counts the terminating zero too, so the length is 9 for the eight characters
            // of "<frame/>".
            video.metadataLength = sizeof(metadata);
            ASSERT_EQ(bridge.sendVideo(sender, &video), 0);

            // Two channels of 480 floats each. The channel stride and data size are left at zero
            // in the record, so the bridge has to work them out: 480 * 4 = 1920 bytes a channel
            // and 2 * 1920 = 3840 in all.
            std::vector<float> samples(2 * 480, 0.5f);
            OrvexNdiAudioFrameInfo audio{};
            audio.sampleRate = 48000;
            audio.channels = 2;
            audio.samples = 480;
            audio.data = reinterpret_cast<const std::uint8_t*>(samples.data());
            ASSERT_EQ(bridge.sendAudio(sender, &audio), 0);
            // Here 6 is the number of characters in "<ptz/>" without the terminating zero, unlike
            // the video metadata above.
            const OrvexNdiMetadataFrameInfo text{0, 6, 0, "<ptz/>"};
            ASSERT_EQ(bridge.sendMetadata(sender, &text), 0);

            OrvexNdiCaptureFrameInfo info{};
            ASSERT_EQ(bridge.capture(receiver, 1000, &info), 0);
            // Rate, pixel format and aspect ratio were sent as zero, so the values checked here
            // are defaults. The ratio comes from the size: 1920 / 1080 is about 1.7778.
            EXPECT_EQ(info.video.frameRateNumerator, 30000);
            EXPECT_EQ(info.video.frameRateDenominator, 1001);
            EXPECT_EQ(info.video.fourCc, 0x41524742u);
            EXPECT_NEAR(info.video.aspectRatio, 1.7778f, 0.0001f);
            EXPECT_EQ(info.video.dataSize, width * height * 4);
            EXPECT_EQ(info.video.data[12345], 0x5A);
            EXPECT_STREQ(info.video.metadata, "<frame/>");
            EXPECT_EQ(bridge.freeVideo(receiver, info.video.frameId), 0);
            ASSERT_EQ(bridge.capture(receiver, 1000, &info), 0);
            EXPECT_EQ(info.audio.channelStride, 1920);
            EXPECT_EQ(info.audio.fourCc, 0x70544C46u);
            EXPECT_EQ(info.audio.dataSize, 3840);
            EXPECT_EQ(bridge.freeAudio(receiver, info.audio.frameId), 0);
            ASSERT_EQ(bridge.capture(receiver, 1000, &info), 0);
            EXPECT_STREQ(info.metadata.data, "<ptz/>");
            EXPECT_EQ(bridge.freeMetadata(receiver, info.metadata.frameId), 0);

            // Rate parts are replaced one by one.
            video.frameRateNumerator = 60;
            video.frameRateDenominator = 0;
            // NaN has to count as unset just like zero. It compares false with every number, so a
            // plain test for values up to zero would let it through.
            video.aspectRatio = std::nanf("");
            ASSERT_EQ(bridge.sendVideo(sender, &video), 0);
            ASSERT_EQ(bridge.capture(receiver, 1000, &info), 0);
            EXPECT_EQ(info.video.frameRateNumerator, 60);
            EXPECT_EQ(info.video.frameRateDenominator, 1001);
            EXPECT_NEAR(info.video.aspectRatio, 1.7778f, 0.0001f);
            EXPECT_EQ(bridge.freeVideo(receiver, info.video.frameId), 0);

            OrvexNdiSenderStats stats{};
            ASSERT_EQ(bridge.senderStats(sender, &stats), 0);
            // Two sendVideo calls, one sendAudio and one sendMetadata succeeded above, and the one
            // receiver is the one connection.
            EXPECT_EQ(stats.videoFramesSent, 2);
            EXPECT_EQ(stats.audioFramesSent, 1);
            EXPECT_EQ(stats.metadataFramesSent, 1);
            EXPECT_EQ(stats.connections, 1);
            EXPECT_EQ(bridge.drainVideo(sender), 0);
            // Draining again straight after a drain is allowed and succeeds.
            EXPECT_EQ(bridge.drainVideo(sender), 0);

            EXPECT_EQ(bridge.destroyReceiver(receiver), 0);
            EXPECT_EQ(bridge.destroySender(sender), 0);
            // The variable still holds the old value after the destroy, so this call and the
            // sendAudio below show that a stale handle is answered with -6.
            EXPECT_EQ(bridge.destroySender(sender), -6);
            EXPECT_EQ(bridge.LastError(), u"Sender handle is invalid or already destroyed.");
            EXPECT_EQ(bridge.sendAudio(sender, &audio), -6);
            EXPECT_EQ(bridge.shutdown(), 0);
        });
}

TEST(NdiBridgeSender, IncompleteFramesAreRefusedBeforeTheHandle)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = InitializedBridge();
            // 256 bytes hold exactly the 8 rows of 32 bytes that each record below describes.
            std::vector<std::uint8_t> pixels(64 * 4);
            struct Case
            {
                // Lambdas without captures convert to plain function pointers, which keeps the
                // table simple.
                void (*change)(OrvexNdiVideoFrameInfo&);
                int code;
            };
            // -6 means that the record passed its checks and the handle was looked up; -2 means
            // that the record was refused first. A negative stride is accepted and only zero is
            // refused. A metadata length of 3 fails because the metadata pointer is still null.
            const Case cases[] = {
                {[](OrvexNdiVideoFrameInfo&) {}, -6},
                {[](OrvexNdiVideoFrameInfo& v) { v.lineStride = -32; }, -6},
                {[](OrvexNdiVideoFrameInfo& v) { v.lineStride = 0; }, -2},
                {[](OrvexNdiVideoFrameInfo& v) { v.data = nullptr; }, -2},
                {[](OrvexNdiVideoFrameInfo& v) { v.width = 0; }, -2},
                {[](OrvexNdiVideoFrameInfo& v) { v.height = -1; }, -2},
                {[](OrvexNdiVideoFrameInfo& v) { v.dataSize = 0; }, -2},
                {[](OrvexNdiVideoFrameInfo& v) { v.metadataLength = -1; }, -2},
                {[](OrvexNdiVideoFrameInfo& v) { v.metadataLength = 3; }, -2},
            };
            for (const Case& c : cases)
            {
                // The record is built anew for each case, so one case's change cannot carry over
                // into the next.
                OrvexNdiVideoFrameInfo video = VideoFrame(pixels, 8, 8, 32);
                c.change(video);
                // An unknown handle: only a complete record gets as far as the handle.
                EXPECT_EQ(bridge.sendVideo(reinterpret_cast<void*>(16), &video), c.code);
                if (c.code == -2)
                {
                    EXPECT_EQ(bridge.LastError(), u"Video frame info is incomplete.");
                }
            }
            EXPECT_EQ(bridge.sendVideo(nullptr, nullptr), -2);
            EXPECT_EQ(bridge.LastError(), u"Video frame info pointer is null.");
            OrvexNdiAudioFrameInfo audio{};
            audio.sampleRate = 48000;
            audio.channels = 1;
            // The count of zero is the one thing wrong with this record. The null handle passed
            // with it would give another code if it were looked at first.
            audio.samples = 0;
            audio.data = pixels.data();
            EXPECT_EQ(bridge.sendAudio(nullptr, &audio), -2);
            EXPECT_EQ(bridge.LastError(), u"Audio frame info is incomplete.");
            const OrvexNdiMetadataFrameInfo text{};
            EXPECT_EQ(bridge.sendMetadata(nullptr, &text), -2);
            EXPECT_EQ(bridge.LastError(), u"Metadata frame data pointer is null.");

            // Starting from a value other than null shows that a failed creation sets the output
            // handle to null and does not leave it as it was.
            void* sender = reinterpret_cast<void*>(1);
            EXPECT_EQ(bridge.createSender(u"", nullptr, &sender), -2);
            EXPECT_EQ(sender, nullptr);
            EXPECT_EQ(bridge.LastError(), u"NDI sender name is required.");
            // The name is usable here, so the missing output pointer is the only reason for the
            // refusal.
            EXPECT_EQ(bridge.createSender(u"x", nullptr, nullptr), -2);
            EXPECT_EQ(bridge.LastError(), u"Sender output handle is null.");
        });
}

TEST(NdiBridgeSender, RuntimeWithoutSendersRefusesCreation)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = TheBridge();
            const std::u16string path = Utf16(StubPath("stub-without-optional"));
            // This runtime initializes without the sender functions; their absence shows only when
            // a sender is created, as -20.
            ASSERT_EQ(bridge.initialize(path.c_str()), 0);
            void* sender = nullptr;
            EXPECT_EQ(bridge.createSender(u"Program", nullptr, &sender), -20);
            EXPECT_EQ(bridge.LastError(), u"NDI sender API is not supported by the loaded runtime.");
        });
}

TEST(NdiBridgeSender, DestroyWhileAnotherThreadSendsEndsCleanly)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = InitializedBridge();
            void* sender = nullptr;
            ASSERT_EQ(bridge.createSender(u"Busy", u"studio", &sender), 0);
            // One channel of 16 samples at 4 bytes each.
            std::vector<std::uint8_t> samples(4 * 16);
            OrvexNdiAudioFrameInfo audio{};
            audio.sampleRate = 48000;
            audio.channels = 1;
            audio.samples = 16;
            audio.data = samples.data();
            std::atomic<bool> sent{false};
            std::atomic<bool> refused{false};
            std::thread sending(
                [&]
                {
                    // The loop ends only when a send is refused. If sends went on succeeding after
                    // the destroy, the join below would never return.
                    for (;;)
                    {
                        const int code = bridge.sendAudio(sender, &audio);
                        if (code != 0)
                        {
                            EXPECT_EQ(code, -6);
                            refused = true;
                            return;
                        }
                        sent = true;
                    }
                });
            // Waiting for one successful send makes sure that the destroy meets a thread already
            // sending; otherwise it could come before the first send.
            while (!sent)
            {
                std::this_thread::yield();
            }
            // The handle is passed by value and the variable is not written again, so the other
            // thread may go on reading it during the destroy.
            EXPECT_EQ(bridge.destroySender(sender), 0);
            sending.join();
            EXPECT_TRUE(refused);
            // The sender's registry entry left with its instance, so the runtime can stop.
            EXPECT_EQ(bridge.shutdown(), 0);
        });
}

} // namespace
