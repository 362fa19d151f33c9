// The frame source a provider reads another source's newest picture through: a frame fed
// into the graphics session's frame cache by a sink of the sink factory comes back as a
// copy of its BGRA rows with the description and timing it was sent with, and only a
// frame a reader can walk row by row is handed out.

#include "runtime/av/VideoFormat.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionSourceBindings.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace OrvexSessionTest;
namespace P = Orvex::Native::Runtime::Providers;

// A row takes 16 * 4 = 64 bytes and the picture 64 * 2 = 128, small enough for each byte to have
// its own value.
constexpr std::uint32_t kWidth = 16;
constexpr std::uint32_t kHeight = 2;

// The view points into the frame's own pixel vector, so the frame has to live while its view is in
// use. A copied Frame would still point at the pixels of the one it was copied from.
struct Frame
{
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kWidth * 4 * kHeight, 0);
    OrvexRuntimeVideoFrameView view{};

    explicit Frame(OrvexRuntimePixelFormat format = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8)
    {
        for (std::size_t i = 0; i < pixels.size(); ++i)
        {
            // The bytes run from 0 to 127 without wrapping, so a swapped, shifted or missing row
            // changes the comparison with what comes back.
            pixels[i] = static_cast<std::uint8_t>(i);
        }
        view.size = sizeof(view);
        view.format =
            Runtime::Av::DescribeVideoFormat(format, kWidth, kHeight, ORVEX_RUNTIME_COLOR_SPACE_REC709,
                                             ORVEX_RUNTIME_COLOR_RANGE_FULL, ORVEX_RUNTIME_TRANSFER_FUNCTION_LINEAR);
        view.planes[0] = {sizeof(OrvexRuntimeVideoPlaneView), 0, pixels.data(), pixels.size(), kWidth * 4, 0};
        // With a timebase of 1/1000000000 second, the value 1000 is one microsecond, and the
        // duration of 16'666'666 is about a sixtieth of a second.
        view.presentationTime = {sizeof(OrvexRuntimeMediaTime), 0, 1000, 1, 1000000000, 0, 0};
        view.duration = {sizeof(OrvexRuntimeMediaTime), 0, 16'666'666, 1, 1000000000, 0, 0};
        view.sequenceNumber = 1;
        view.presentationFlags = ORVEX_RUNTIME_VIDEO_PRESENTATION_CLASSIFIED_CPU;
    }
};

class SourceProviderVideoFrames : public testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the session is built, so that a data path read from the environment during
        // construction falls inside the temporary folder.
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        session_ = std::make_unique<Runtime::ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                                 CoreAndGraphicsRows());
        // A fatal failure in SetUp keeps the test body from running, and the bodies use the
        // graphics session without testing it again.
        ASSERT_NE(session_->GraphicsSession(), nullptr);
    }
    void TearDown() override
    {
        // The session is told to shut down and then released here, while the folder and the
        // environment it was started with still exist.
        session_->BeginDestroy();
        session_.reset();
    }

    // Feeds `frame` under `sourceId` and reads it back through the frame source.
    bool FeedAndRead(const std::wstring& sourceId, const Frame& frame, P::SourceProviderVideoFrameSnapshot& out)
    {
        // The sink and the frame source share nothing but the graphics session, so a picture that
        // is read back must have gone through that session's cache.
        Runtime::SourceProviderVideoSinkFactory sinks(session_->GraphicsSession());
        const std::shared_ptr<Runtime::Av::IRuntimeVideoSink> sink = sinks.CreateVideoSink(sourceId, 1);
        EXPECT_NE(sink, nullptr);
        // Admission is expected for the malformed frames too. A false result from the read below
        // therefore means that the reader refused the frame, not that it never arrived.
        EXPECT_EQ(sink->SubmitVideoFrame(frame.view, nullptr), ORVEX_RUNTIME_QUEUE_ADMITTED) << "the cache took it";
        const Runtime::SourceProviderVideoFrameSource frames(session_->GraphicsSession());
        return frames.TryGetLatestBgraFrame(sourceId, out);
    }

    // Members are destroyed in reverse order, so the session would go before the environment and
    // the folder even without TearDown.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    std::unique_ptr<Runtime::ApplicationSession> session_;
};

TEST_F(SourceProviderVideoFrames, ABgraFrameComesBackAsACopyOfItsRows)
{
    const Frame frame;
    P::SourceProviderVideoFrameSnapshot out;
    ASSERT_TRUE(FeedAndRead(L"camera", frame, out));
    EXPECT_EQ(out.sourceId, L"camera");
    const OrvexRuntimeVideoFormatDescriptor& sent = frame.view.format;
    EXPECT_EQ(out.format.size, sent.size);
    EXPECT_EQ(out.format.pixelFormat, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8);
    EXPECT_EQ(out.format.planeCount, 1u);
    EXPECT_EQ(out.format.width, kWidth);
    EXPECT_EQ(out.format.height, kHeight);
    EXPECT_EQ(out.format.colorSpace, ORVEX_RUNTIME_COLOR_SPACE_REC709);
    EXPECT_EQ(out.format.colorRange, ORVEX_RUNTIME_COLOR_RANGE_FULL);
    EXPECT_EQ(out.format.transferFunction, ORVEX_RUNTIME_TRANSFER_FUNCTION_LINEAR);
    EXPECT_EQ(out.format.planes[0].elementSize, sent.planes[0].elementSize);
    EXPECT_EQ(out.format.planes[0].elementStride, sent.planes[0].elementStride);
    EXPECT_EQ(out.presentationTime.value, 1000);
    EXPECT_EQ(out.presentationTime.timebaseNumerator, 1u);
    EXPECT_EQ(out.presentationTime.timebaseDenominator, 1000000000u);
    EXPECT_EQ(out.duration.value, 16'666'666);
    EXPECT_EQ(out.duration.timebaseDenominator, 1000000000u);
    // The stamp is the sequence number the frame was submitted with, which the Frame constructor
    // sets to 1.
    EXPECT_EQ(out.frameStamp, 1u);
    EXPECT_EQ(out.strideBytes, kWidth * 4);
    EXPECT_EQ(out.pixels, frame.pixels);
}

// The cache holds a source's newest frame for whoever draws it, so a read with nothing new
// gives that frame again; its stamp tells the reader it has seen it.
TEST_F(SourceProviderVideoFrames, ARepeatedReadKeepsItsStampAndANewFrameBringsItsOwnTiming)
{
    // One sink and one frame source serve the whole test, so the second picture replaces the first
    // under the same source.
    Runtime::SourceProviderVideoSinkFactory sinks(session_->GraphicsSession());
    const std::shared_ptr<Runtime::Av::IRuntimeVideoSink> sink = sinks.CreateVideoSink(L"camera", 1);
    ASSERT_NE(sink, nullptr);
    const Runtime::SourceProviderVideoFrameSource frames(session_->GraphicsSession());
    Frame first;
    ASSERT_EQ(sink->SubmitVideoFrame(first.view, nullptr), ORVEX_RUNTIME_QUEUE_ADMITTED);
    P::SourceProviderVideoFrameSnapshot out;
    ASSERT_TRUE(frames.TryGetLatestBgraFrame(L"camera", out));
    P::SourceProviderVideoFrameSnapshot again;
    ASSERT_TRUE(frames.TryGetLatestBgraFrame(L"camera", again));
    EXPECT_EQ(again.frameStamp, out.frameStamp);
    EXPECT_EQ(again.presentationTime.value, out.presentationTime.value);

    Frame second;
    // The second frame starts where the first one ends: 1000 + 16'666'666 = 16'667'666.
    second.view.presentationTime.value = 1000 + 16'666'666;
    second.view.sequenceNumber = 2;
    // Filling after the view was built works because the vector keeps its size, and with it the
    // buffer the plane points to.
    std::fill(second.pixels.begin(), second.pixels.end(), std::uint8_t{0x7F});
    ASSERT_EQ(sink->SubmitVideoFrame(second.view, nullptr), ORVEX_RUNTIME_QUEUE_ADMITTED);
    // The snapshot still holds the first frame here, so this also shows that a read replaces old
    // timing, stamp and pixels.
    ASSERT_TRUE(frames.TryGetLatestBgraFrame(L"camera", out));
    EXPECT_EQ(out.presentationTime.value, 1000 + 16'666'666);
    EXPECT_EQ(out.frameStamp, 2u);
    EXPECT_EQ(out.pixels, second.pixels);
}

TEST_F(SourceProviderVideoFrames, OnlyAFrameItsReaderCanWalkIsHandedOut)
{
    struct Case
    {
        const char* name;
        std::function<void(Frame&)> change;
    };
    // Each change starts from a fresh, readable frame. The first one gives a stride of 63 bytes
    // where 16 pixels of four bytes need 64.
    const Case cases[] = {
        {"rows shorter than four bytes a pixel", [](Frame& f) { f.view.planes[0].rowStride = kWidth * 4 - 1; }},
        {"another pixel format",
         [](Frame& f)
         {
             // The pixel plane is carried over unchanged, so buffer and stride still fit the
             // picture and the described format is what the reader has to refuse.
             const OrvexRuntimeVideoPlaneView plane = f.view.planes[0];
             f.view.format =
                 Runtime::Av::DescribeVideoFormat(ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8, kWidth, kHeight, 1, 2, 2);
             f.view.planes[0] = plane;
         }},
        {"a second plane",
         [](Frame& f)
         {
             // Descriptor and view both get the extra plane, with its own index, so the two agree
             // with each other. What remains to refuse is a picture of more than one plane.
             f.view.format.planeCount = 2;
             f.view.format.planes[1] = f.view.format.planes[0];
             f.view.planes[1] = f.view.planes[0];
             f.view.planes[1].planeIndex = 1;
         }},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        Frame frame;
        c.change(frame);
        P::SourceProviderVideoFrameSnapshot out;
        // A marker that shows a refused read leaves the caller's snapshot as it was.
        out.sourceId = L"untouched";
        // Each case gets an id of its own, source-0 to source-2, so a frame cached for an earlier
        // case cannot answer the read.
        EXPECT_FALSE(FeedAndRead(L"source-" + std::to_wstring(index++), frame, out)) << c.name;
        EXPECT_EQ(out.sourceId, L"untouched") << c.name;
    }

    const Runtime::SourceProviderVideoFrameSource frames(session_->GraphicsSession());
    P::SourceProviderVideoFrameSnapshot out;
    // An id that was never fed, an empty id and a frame source without a graphics session are
    // plain misses: the call returns false.
    EXPECT_FALSE(frames.TryGetLatestBgraFrame(L"nobody", out));
    EXPECT_FALSE(frames.TryGetLatestBgraFrame(L"", out));
    const Runtime::SourceProviderVideoFrameSource withoutGraphics(nullptr);
    EXPECT_FALSE(withoutGraphics.TryGetLatestBgraFrame(L"camera", out));
}

} // namespace
