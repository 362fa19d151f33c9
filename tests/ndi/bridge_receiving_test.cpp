// Finders and receivers of the NDI bridge over the stand-in runtime: sources announced
// in the process, frames queued for a receiver's source and captured by id.

#include "ndi-bridge/NdiRuntimeDeclarations.h"
#include "tests/ndi/NdiBridgeTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Tests::Ndi;

// Both codes hold four characters with the lowest byte first: 0x55, 0x59, 0x56, 0x59 spell UYVY,
// and the audio code spells FLTp in the same way.
constexpr std::uint32_t kUyvy = 0x59565955u;
constexpr std::uint32_t kPlanarFloat = 0x70544C46u;

void Announce(const char* name)
{
    StubFunction<void (*)(const char*)>("stub", "NdiStub_AnnounceSource")(name);
}

// Counts frames the bridge has taken from the runtime and not yet given back. Comparing it with
// the bridge's own statistics shows whether a release really reached the runtime.
int OutstandingInStub()
{
    return StubFunction<int (*)()>("stub", "NdiStub_OutstandingFrames")();
}

// A 4 x 2 UYVY picture whose bytes count up from `first`.
void QueueVideo(const char* source, std::uint8_t first, const char* metadata = nullptr, bool withData = true)
{
    // UYVY takes two bytes per pixel, so 4 pixels make a stride of 8 and 2 rows make 16 bytes.
    // With a first value of 10 the last byte is 10 + 15 = 25.
    std::vector<std::uint8_t> bytes(16);
    for (std::size_t index = 0; index < bytes.size(); ++index)
    {
        bytes[index] = static_cast<std::uint8_t>(first + index);
    }
    NDIlib_video_frame_v2_t video{};
    video.xres = 4;
    video.yres = 2;
    video.FourCC = static_cast<NDIlib_FourCC_video_type_e>(kUyvy);
    video.frame_rate_N = 60000;
    video.frame_rate_D = 1001;
    video.picture_aspect_ratio = 2.0f;
    video.timecode = 11;
    video.timestamp = 22;
    video.line_stride_in_bytes = 8;
    // A null pointer here stands for a picture without data, which the bridge must refuse. The
    // buffer lives only until this helper returns, so the pointer is good only during the call
    // below.
    video.p_data = withData ? bytes.data() : nullptr;
    video.p_metadata = metadata;
    StubFunction<void (*)(const char*, const NDIlib_video_frame_v2_t*)>("stub", "NdiStub_QueueVideo")(source, &video);
}

// A stride of 0 leaves the bridge to work out the bytes per channel from the sample count. The
// buffer is always packed, channels x samples floats, whatever stride is declared.
void QueueAudio(const char* source, int channels, int samples, int stride)
{
    std::vector<float> samplesData(static_cast<std::size_t>(channels) * static_cast<std::size_t>(samples), 0.25f);
    NDIlib_audio_frame_v3_t audio{};
    audio.sample_rate = 48000;
    audio.no_channels = channels;
    audio.no_samples = samples;
    audio.FourCC = static_cast<NDIlib_FourCC_audio_type_e>(kPlanarFloat);
    audio.channel_stride_in_bytes = stride;
    audio.p_data = reinterpret_cast<std::uint8_t*>(samplesData.data());
    StubFunction<void (*)(const char*, const NDIlib_audio_frame_v3_t*)>("stub", "NdiStub_QueueAudio")(source, &audio);
}

void QueueMetadata(const char* source, const char* text)
{
    StubFunction<void (*)(const char*, const char*)>("stub", "NdiStub_QueueMetadata")(source, text);
}

// Queues a bare frame kind, for outcomes that carry no video, audio or metadata. The number
// reaches the bridge as given, so kinds it does not know can be tried as well.
void QueueKind(const char* source, int kind)
{
    StubFunction<void (*)(const char*, int)>("stub", "NdiStub_QueueKind")(source, kind);
}

// Uses a bandwidth and color format that the bridge accepts, so that tests can concentrate on what
// follows creation. A failure is reported but does not stop the case; the caller then gets
// whatever the bridge left in the handle. Either a name or a URL is enough.
void* Receiver(const Bridge& bridge, const char16_t* name, const char16_t* url = nullptr)
{
    void* receiver = nullptr;
    EXPECT_EQ(bridge.createReceiver(name, url, 100, 1, 0, &receiver), 0);
    return receiver;
}

// The finder works on a snapshot: findSources replaces it, and the count, name and URL calls only
// read it. The case walks one finder from an empty list through two sources to destruction, and
// checks the error text along the way.
TEST(NdiBridgeFinder, ListsTheAnnouncedSourcesAsOfTheLastSearch)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = InitializedBridge();
            void* finder = nullptr;
            ASSERT_EQ(bridge.createFinder(&finder), 0);
            ASSERT_NE(finder, nullptr);

            // No list at all from the runtime.
            EXPECT_EQ(bridge.findSources(finder, -5), 0);
            // Preset to a wrong value, so that the 0 below proves the bridge wrote the output.
            std::int32_t count = 7;
            EXPECT_EQ(bridge.sourceCount(finder, &count), 0);
            EXPECT_EQ(count, 0);

            // The escaped bytes are the UTF-8 form of U+00E9, which must arrive as one UTF-16
            // unit. The second name holds 0xff, which never occurs in UTF-8, so it cannot be
            // converted and is listed as Unavailable instead of being dropped from the count.
            Announce("Camera \xc3\xa9");
            Announce("bad \xff name");
            // The snapshot stays as it was until the next search.
            EXPECT_EQ(bridge.sourceCount(finder, &count), 0);
            EXPECT_EQ(count, 0);
            EXPECT_EQ(bridge.findSources(finder, 0), 0);
            EXPECT_EQ(bridge.sourceCount(finder, &count), 0);
            EXPECT_EQ(count, 2);

            char16_t buffer[64] = {};
            EXPECT_EQ(bridge.sourceName(finder, 0, buffer, 64), 0);
            EXPECT_EQ(std::u16string(buffer), u"Camera \u00e9");
            EXPECT_EQ(bridge.sourceUrl(finder, 0, buffer, 64), 0);
            EXPECT_EQ(std::u16string(buffer), u"stub://Camera \u00e9");
            EXPECT_EQ(bridge.sourceName(finder, 1, buffer, 64), 0);
            EXPECT_EQ(std::u16string(buffer), u"Unavailable");
            // With two sources the valid indexes are 0 and 1, so these are the nearest ones
            // outside. The null buffer shows that the index is judged before the buffer.
            for (const std::int32_t index : {-1, 2})
            {
                EXPECT_EQ(bridge.sourceName(finder, index, nullptr, 0), -2);
                EXPECT_EQ(bridge.LastError(), u"NDI source index is out of range.");
            }
            // Four units hold three characters and the terminator: the name is cut to Cam, still
            // terminated, and the code reports that it did not fit.
            EXPECT_EQ(bridge.sourceName(finder, 0, buffer, 4), -7);
            EXPECT_EQ(std::u16string(buffer), u"Cam");

            // A live finder keeps the runtime from shutting down.
            EXPECT_EQ(bridge.shutdown(), -8);
            EXPECT_EQ(bridge.LastError(),
                      u"NDI bridge cannot shut down while finder, receiver, or sender handles are still active.");
            EXPECT_EQ(bridge.destroyFinder(finder), 0);
            EXPECT_EQ(bridge.destroyFinder(finder), -6);
            EXPECT_EQ(bridge.LastError(), u"Finder handle is invalid or already destroyed.");
            // Even for a destroyed finder the count is reset to 0, so a caller that ignores the
            // code does not go on with an old number.
            count = 7;
            EXPECT_EQ(bridge.sourceCount(finder, &count), -6);
            EXPECT_EQ(count, 0);
            EXPECT_EQ(bridge.destroyFinder(nullptr), -6);
            EXPECT_EQ(bridge.LastError(), u"Finder handle is null.");
            EXPECT_EQ(bridge.shutdown(), 0);
        });
}

// Uses TheBridge() rather than InitializedBridge(), because the refusal before initialization is
// what is checked. The fresh process matters here: a bridge initialized by an earlier case would
// accept the calls.
TEST(NdiBridgeFinder, CreationNeedsAnInitializedBridgeAndAnOutput)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = TheBridge();
            // A non-null start value shows that a failed creation clears the output handle, so
            // callers cannot mistake leftovers for a live handle.
            void* finder = reinterpret_cast<void*>(1);
            EXPECT_EQ(bridge.createFinder(&finder), -1);
            EXPECT_EQ(finder, nullptr);
            EXPECT_EQ(bridge.LastError(), u"NDI bridge is not initialized.");
            void* receiver = reinterpret_cast<void*>(1);
            EXPECT_EQ(bridge.createReceiver(u"a", nullptr, 100, 1, 0, &receiver), -1);
            EXPECT_EQ(receiver, nullptr);
            // The bridge is still not initialized, yet the code is -2 and not -1: the output
            // pointer is checked first.
            EXPECT_EQ(bridge.createFinder(nullptr), -2);
            EXPECT_EQ(bridge.LastError(), u"Finder output handle is null.");
        });
}

// Failures are tried in the order in which the bridge tests its arguments, then every accepted
// pair of modes is created once.
TEST(NdiBridgeReceiver, CreationChecksModesBeforeTexts)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = InitializedBridge();
            // A low surrogate without its high half is not valid UTF-16, so the name cannot be
            // converted. That failure gives the general code -99 rather than an argument error.
            const char16_t surrogate[] = {u'a', 0xDC00, 0};
            struct Case
            {
                const char16_t* name;
                const char16_t* url;
                std::int32_t bandwidth;
                std::int32_t colorFormat;
                std::int32_t code;
                std::u16string error;
            };
            // The second row has both a bad bandwidth and no source, and the bandwidth error wins,
            // which fixes the order. The sixth row uses -10 and 200, both accepted modes, so the
            // check of the texts is reached; empty strings count as missing there.
            const Case cases[] = {
                {u"a", nullptr, 5, 1, -2, u"Unsupported NDI receive bandwidth mode."},
                {nullptr, nullptr, 5, 1, -2, u"Unsupported NDI receive bandwidth mode."},
                {u"a", nullptr, 100, 101, -2, u"Unsupported NDI receive color format mode."},
                {u"a", nullptr, 100, -1, -2, u"Unsupported NDI receive color format mode."},
                {nullptr, nullptr, 100, 1, -2, u"NDI receiver requires a source name or source URL."},
                {u"", u"", -10, 200, -2, u"NDI receiver requires a source name or source URL."},
                {surrogate, nullptr, 0, 0, -99, u"NDI operation could not be completed."},
            };
            for (const Case& c : cases)
            {
                void* receiver = reinterpret_cast<void*>(1);
                EXPECT_EQ(bridge.createReceiver(c.name, c.url, c.bandwidth, c.colorFormat, 0, &receiver), c.code);
                EXPECT_EQ(receiver, nullptr);
                EXPECT_EQ(bridge.LastError(), c.error);
            }
            // Four bandwidths times six color formats make 24 receivers. Each is destroyed before
            // the next is created, and ASSERT leaves the case at the first refusal.
            for (const std::int32_t bandwidth : {-10, 0, 10, 100})
            {
                for (const std::int32_t colorFormat : {0, 1, 2, 3, 100, 200})
                {
                    void* receiver = nullptr;
                    ASSERT_EQ(bridge.createReceiver(nullptr, u"stub://x", bandwidth, colorFormat, 1, &receiver), 0);
                    EXPECT_EQ(bridge.destroyReceiver(receiver), 0);
                }
            }
            // Shutdown is refused while handles live, so success here also shows that the refused
            // creations left none behind.
            EXPECT_EQ(bridge.shutdown(), 0);
        });
}

// Follows four frames of mixed kinds from queue to release. One id counter serves all kinds of a
// receiver, so the captures yield video 1, audio 2, video 3 and metadata 4, while each free call
// accepts only ids of its own kind.
TEST(NdiBridgeReceiver, HandsOutFramesByIdAndTakesThemBack)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = InitializedBridge();
            void* receiver = Receiver(bridge, nullptr, u"stub://Cam");
            QueueVideo("Cam", 10, "<meta/>");
            QueueAudio("Cam", 2, 480, 0);
            QueueVideo("Cam", 30);
            QueueMetadata("Cam", "<tally/>");

            OrvexNdiCaptureFrameInfo info{};
            ASSERT_EQ(bridge.capture(receiver, 100, &info), 0);
            EXPECT_EQ(info.frameKind, 1);
            EXPECT_EQ(info.video.frameId, 1);
            EXPECT_EQ(info.video.width, 4);
            EXPECT_EQ(info.video.height, 2);
            EXPECT_EQ(info.video.fourCc, kUyvy);
            EXPECT_EQ(info.video.frameRateNumerator, 60000);
            EXPECT_EQ(info.video.frameRateDenominator, 1001);
            EXPECT_EQ(info.video.aspectRatio, 2.0f);
            EXPECT_EQ(info.video.timecode, 11);
            EXPECT_EQ(info.video.timestamp, 22);
            EXPECT_EQ(info.video.lineStride, 8);
            EXPECT_EQ(info.video.dataSize, 16);
            ASSERT_NE(info.video.data, nullptr);
            // The picture started at 10, so byte 15 must be 25; this checks the content up to its
            // last byte.
            EXPECT_EQ(info.video.data[15], 25);
            EXPECT_STREQ(info.video.metadata, "<meta/>");
            // The length counts the terminator: seven characters and one zero. The metadata frame
            // further down gives 8 + 1 = 9 in the same way.
            EXPECT_EQ(info.video.metadataLength, 8);

            const int audioCode = bridge.capture(receiver, 100, &info);
            const std::u16string audioError = audioCode == 0 ? u"" : bridge.LastError();
            ASSERT_EQ(audioCode, 0) << std::string(audioError.begin(), audioError.end());
            EXPECT_EQ(info.frameKind, 2);
            // The same info struct is used for each capture, so a zero here shows that the values
            // of the previous video frame were cleared.
            EXPECT_EQ(info.video.frameId, 0);
            EXPECT_EQ(info.audio.frameId, 2);
            EXPECT_EQ(info.audio.channels, 2);
            EXPECT_EQ(info.audio.samples, 480);
            // No stride from the runtime: samples x 4 per channel.
            EXPECT_EQ(info.audio.dataSize, 3840);

            ASSERT_EQ(bridge.capture(receiver, 100, &info), 0);
            EXPECT_EQ(info.video.frameId, 3);
            ASSERT_EQ(bridge.capture(receiver, 100, &info), 0);
            EXPECT_EQ(info.frameKind, 3);
            EXPECT_EQ(info.metadata.frameId, 4);
            EXPECT_EQ(info.metadata.length, 9);
            EXPECT_STREQ(info.metadata.data, "<tally/>");

            OrvexNdiReceiverStats stats{};
            ASSERT_EQ(bridge.receiverStats(receiver, &stats), 0);
            EXPECT_EQ(stats.totalVideoFrames, 2);
            EXPECT_EQ(stats.totalAudioFrames, 1);
            EXPECT_EQ(stats.outstandingVideoFrames, 2);
            EXPECT_EQ(stats.outstandingAudioFrames, 1);
            EXPECT_EQ(stats.outstandingMetadataFrames, 1);
            // The source was never announced, so there is no connection, although queued frames
            // can be captured.
            EXPECT_EQ(stats.connections, 0);
            // Two video frames, one audio frame and one metadata frame are still held, matching
            // the three outstanding counts above.
            EXPECT_EQ(OutstandingInStub(), 4);

            EXPECT_EQ(bridge.freeVideo(receiver, 1), 0);
            EXPECT_EQ(bridge.freeVideo(receiver, 1), -2);
            EXPECT_EQ(bridge.LastError(), u"NDI video frame id is invalid or already freed.");
            // Id 3 exists but belongs to a video frame, and id 2 below to an audio frame. Both are
            // refused without releasing anything, which the next count relies on.
            EXPECT_EQ(bridge.freeAudio(receiver, 3), -2);
            EXPECT_EQ(bridge.LastError(), u"NDI audio frame id is invalid or already freed.");
            EXPECT_EQ(bridge.freeMetadata(receiver, 2), -2);
            EXPECT_EQ(bridge.LastError(), u"NDI metadata frame id is invalid or already freed.");
            EXPECT_EQ(bridge.freeAudio(receiver, 2), 0);
            // Of the four frames, video 1 and audio 2 are back; video 3 and metadata 4 remain for
            // the destroy to return.
            EXPECT_EQ(OutstandingInStub(), 2);

            // Destroying hands the rest back; their ids then name no receiver.
            EXPECT_EQ(bridge.destroyReceiver(receiver), 0);
            EXPECT_EQ(OutstandingInStub(), 0);
            EXPECT_EQ(bridge.freeVideo(receiver, 3), -6);
            EXPECT_EQ(bridge.destroyReceiver(receiver), -6);
            EXPECT_EQ(bridge.LastError(), u"Receiver handle is invalid or already destroyed.");
            EXPECT_EQ(bridge.shutdown(), 0);
        });
}

// The limit of 16 held frames applies to video on its own. One picture more than the limit is
// queued, followed by audio, to show that reaching it blocks neither the queue nor the other kind.
TEST(NdiBridgeReceiver, SeventeenthOutstandingVideoFrameIsRefusedWhileAudioStillCaptures)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = InitializedBridge();
            void* receiver = Receiver(bridge, u"Cam");
            for (int frame = 0; frame < 17; ++frame)
            {
                QueueVideo("Cam", static_cast<std::uint8_t>(frame));
            }
            QueueAudio("Cam", 1, 4, 16);
            OrvexNdiCaptureFrameInfo info{};
            for (int frame = 0; frame < 16; ++frame)
            {
                ASSERT_EQ(bridge.capture(receiver, 100, &info), 0);
                EXPECT_EQ(info.video.frameId, frame + 1);
            }
            // The kind still says video, so a caller can tell what was refused, but the data
            // pointer stays null and there is nothing to release.
            EXPECT_EQ(bridge.capture(receiver, 100, &info), -12);
            EXPECT_EQ(info.frameKind, 1);
            EXPECT_EQ(info.video.data, nullptr);
            EXPECT_EQ(bridge.LastError(),
                      u"Too many outstanding NDI video frames. Release captured frames before capturing more.");
            // The refused frame went straight back to the runtime.
            EXPECT_EQ(OutstandingInStub(), 16);
            ASSERT_EQ(bridge.capture(receiver, 100, &info), 0);
            EXPECT_EQ(info.frameKind, 2);
            // The 16 accepted pictures used ids 1 to 16. The refused one took none, so the audio
            // frame gets 17.
            EXPECT_EQ(info.audio.frameId, 17);
            // The stride was given this time: 16 bytes for the single channel, which equals 4
            // samples x 4 bytes.
            EXPECT_EQ(info.audio.dataSize, 16);
            EXPECT_EQ(bridge.destroyReceiver(receiver), 0);
            EXPECT_EQ(OutstandingInStub(), 0);
        });
}

// Codes above zero are outcomes without a frame: 1 for a time-out, 2 for the kinds 100 and 101.
// Negative codes are failures. The kind is passed through in each row below, even when the bridge
// does not know it.
TEST(NdiBridgeReceiver, CaptureOutcomesOtherThanFrames)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = InitializedBridge();
            void* receiver = Receiver(bridge, u"Cam");
            OrvexNdiCaptureFrameInfo info{};

            // A negative time-out polls.
            EXPECT_EQ(bridge.capture(receiver, -1, &info), 1);
            EXPECT_EQ(info.frameKind, 0);
            EXPECT_EQ(bridge.LastError(), u"No NDI frame was received before the capture timeout.");

            struct Case
            {
                int kind;
                int code;
                std::u16string error;
            };
            const Case cases[] = {
                {4, -11, u"NDI receiver reported a capture error or lost source."},
                {100, 2, u""},
                {101, 2, u""},
                {57, -11, u"NDI receiver returned an unknown frame type: 57."},
            };
            for (const Case& c : cases)
            {
                QueueKind("Cam", c.kind);
                EXPECT_EQ(bridge.capture(receiver, 1000, &info), c.code) << c.kind;
                EXPECT_EQ(info.frameKind, c.kind);
                // The rows with code 2 are not failures, so no error text is expected and none is
                // read.
                if (!c.error.empty())
                {
                    EXPECT_EQ(bridge.LastError(), c.error);
                }
            }
            // A frame of a known kind without data is treated as a capture failure, both for video
            // and for metadata, and must not count as held.
            QueueVideo("Cam", 0, nullptr, false);
            EXPECT_EQ(bridge.capture(receiver, 1000, &info), -11);
            EXPECT_EQ(bridge.LastError(), u"NDI video frame did not contain a data pointer.");
            QueueMetadata("Cam", nullptr);
            EXPECT_EQ(bridge.capture(receiver, 1000, &info), -11);
            EXPECT_EQ(bridge.LastError(), u"NDI metadata frame did not contain a data pointer.");
            // Refused frames went back to the runtime and take no id.
            EXPECT_EQ(OutstandingInStub(), 0);
            QueueVideo("Cam", 0);
            ASSERT_EQ(bridge.capture(receiver, 1000, &info), 0);
            EXPECT_EQ(info.video.frameId, 1);

            // The receiver is still alive here, so the missing output alone causes the refusal.
            EXPECT_EQ(bridge.capture(receiver, 0, nullptr), -2);
            EXPECT_EQ(bridge.LastError(), u"Capture frame info output pointer is null.");
            EXPECT_EQ(bridge.destroyReceiver(receiver), 0);
            // Fills the struct with junk to show that capture clears it even when the handle is
            // already gone.
            std::memset(&info, 0xAB, sizeof(info));
            EXPECT_EQ(bridge.capture(receiver, 0, &info), -6);
            EXPECT_EQ(info.frameKind, 0);
        });
}

// A tally set without a connection is reported as a failure, though the message says it was
// accepted locally. The PTZ query always answers with its own unavailable code while the receiver
// lives.
TEST(NdiBridgeReceiver, TallyNeedsAConnectionAndPtzIsNeverOffered)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = InitializedBridge();
            void* receiver = Receiver(bridge, u"Cam");
            EXPECT_EQ(bridge.setTally(receiver, 0, 0), -11);
            EXPECT_EQ(bridge.LastError(),
                      u"NDI tally update was accepted locally but no source connection is currently active.");
            // Announcing the source connects the receiver that already exists; it need not be
            // created again.
            Announce("Cam");
            EXPECT_EQ(bridge.setTally(receiver, 1, 0), 0);
            OrvexNdiReceiverStats stats{};
            ASSERT_EQ(bridge.receiverStats(receiver, &stats), 0);
            EXPECT_EQ(stats.connections, 1);

            std::int32_t supported = 5;
            EXPECT_EQ(bridge.ptzIsSupported(receiver, &supported), -20);
            EXPECT_EQ(supported, 0);
            EXPECT_EQ(bridge.LastError(), u"PTZ control is unavailable for this source.");
            EXPECT_EQ(bridge.destroyReceiver(receiver), 0);
            // Unlike the finder's count, this output is left alone when the handle is dead, so the
            // preset 5 must survive.
            supported = 5;
            EXPECT_EQ(bridge.ptzIsSupported(receiver, &supported), -6);
            EXPECT_EQ(supported, 5);
            // The receiver is already destroyed, yet the code is -2 and not -6: the output pointer
            // is checked before the handle.
            EXPECT_EQ(bridge.ptzIsSupported(receiver, nullptr), -2);
        });
}

TEST(NdiBridgeReceiver, RuntimeWithoutOptionalCallsStillReceives)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = TheBridge();
            const std::u16string path = Utf16(StubPath("stub-without-optional"));
            ASSERT_EQ(bridge.initialize(path.c_str()), 0);
            // Checked before the handle.
            EXPECT_EQ(bridge.setTally(nullptr, 1, 1), -20);
            EXPECT_EQ(bridge.LastError(), u"NDI tally is not supported by the loaded runtime.");
            void* receiver = Receiver(bridge, u"Cam");
            OrvexNdiReceiverStats stats{};
            ASSERT_EQ(bridge.receiverStats(receiver, &stats), 0);
            // The connection count falls back to 0, and the statistics call itself still succeeds.
            EXPECT_EQ(stats.connections, 0);
            EXPECT_EQ(bridge.destroyReceiver(receiver), 0);
        });
}

// The two calls overlap in an order the test does not control, so it accepts both outcomes and
// checks only what must hold afterwards: the handle is dead and the bridge can shut down.
TEST(NdiBridgeReceiver, DestroyDuringACaptureLetsTheCaptureFinish)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = InitializedBridge();
            void* receiver = Receiver(bridge, u"Cam");
            // Starts with a value no expected outcome has, so a capture that never stored its code
            // would show up.
            std::atomic<int> result{-100};
            std::thread capturing(
                [&]
                {
                    OrvexNdiCaptureFrameInfo info{};
                    // Nothing is queued, so a capture that gets in first waits up to 300 ms and
                    // ends with the time-out code 1.
                    result = bridge.capture(receiver, 300, &info);
                });
            // The destroy waits for the capture's lock or runs first; either way both end
            // and the handle is gone afterwards.
            EXPECT_EQ(bridge.destroyReceiver(receiver), 0);
            // The result is final only after the join, and the thread must have left the bridge
            // before the shutdown below.
            capturing.join();
            // 1 means the capture got in before the destroy, -6 that the handle was already gone.
            EXPECT_TRUE(result == 1 || result == -6) << result;
            OrvexNdiCaptureFrameInfo info{};
            EXPECT_EQ(bridge.capture(receiver, 0, &info), -6);
            EXPECT_EQ(bridge.shutdown(), 0);
        });
}

// One thread creates and destroys receivers while the main thread shuts the bridge down and starts
// it again. Creation must either succeed or fail cleanly with a null handle; a receiver that
// slipped in during a shutdown would make the final shutdown fail.
TEST(NdiBridgeReceiver, ShutdownRacingCreationLeavesNoHandleBehind)
{
    InFreshProcess(
        []
        {
            const Bridge& bridge = InitializedBridge();
            std::atomic<bool> stop{false};
            std::thread creating(
                [&]
                {
                    while (!stop)
                    {
                        void* receiver = nullptr;
                        const int code = bridge.createReceiver(u"Cam", nullptr, 100, 1, 0, &receiver);
                        if (code == 0)
                        {
                            bridge.destroyReceiver(receiver);
                        }
                        else
                        {
                            // The only refusal accepted is the one for a bridge that is not
                            // initialized, which is met between a shutdown and the next
                            // initialize.
                            EXPECT_EQ(code, -1);
                            EXPECT_EQ(receiver, nullptr);
                        }
                    }
                });
            const std::u16string path = Utf16(StubPath("stub"));
            for (int round = 0; round < 200; ++round)
            {
                // Refused while a receiver lives; that is part of the race.
                const int shutdown = bridge.shutdown();
                EXPECT_TRUE(shutdown == 0 || shutdown == -8) << shutdown;
                // Runs after a refused shutdown as well, so initializing a bridge that is already
                // running must also return 0.
                EXPECT_EQ(bridge.initialize(path.c_str()), 0);
            }
            // The thread has to stop and be joined first: it destroys each receiver it created, so
            // by then no handle is left and the last shutdown must succeed instead of returning
            // -8.
            stop = true;
            creating.join();
            EXPECT_EQ(bridge.shutdown(), 0);
        });
}

} // namespace
