// The frame source a provider reads another source's newest picture through: a frame fed
// into the graphics session's frame cache by a sink of the sink factory comes back as a
// copy of its BGRA rows, and only a frame a reader can walk row by row is handed out.

#include "runtime/av/VideoFormat.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionSourceBindings.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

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

constexpr std::uint32_t kWidth = 16;
constexpr std::uint32_t kHeight = 2;

struct Frame
{
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kWidth * 4 * kHeight, 0);
    OrvexRuntimeVideoFrameView view{};

    explicit Frame(OrvexRuntimePixelFormat format = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8)
    {
        for (std::size_t i = 0; i < pixels.size(); ++i)
        {
            pixels[i] = static_cast<std::uint8_t>(i);
        }
        view.size = sizeof(view);
        view.format = Runtime::Av::DescribeVideoFormat(format, kWidth, kHeight, 1, 2, 2);
        view.planes[0] = {sizeof(OrvexRuntimeVideoPlaneView), 0, pixels.data(), pixels.size(), kWidth * 4, 0};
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
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        session_ = std::make_unique<Runtime::ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                                 CoreAndGraphicsRows());
        ASSERT_NE(session_->GraphicsSession(), nullptr);
    }
    void TearDown() override
    {
        session_->BeginDestroy();
        session_.reset();
    }

    // Feeds `frame` under `sourceId` and reads it back through the frame source.
    bool FeedAndRead(const std::wstring& sourceId, const Frame& frame, P::SourceProviderVideoFrameSnapshot& out)
    {
        Runtime::SourceProviderVideoSinkFactory sinks(session_->GraphicsSession());
        const std::shared_ptr<Runtime::Av::IRuntimeVideoSink> sink = sinks.CreateVideoSink(sourceId, 1);
        EXPECT_NE(sink, nullptr);
        EXPECT_EQ(sink->SubmitVideoFrame(frame.view, nullptr), ORVEX_RUNTIME_QUEUE_ADMITTED) << "the cache took it";
        const Runtime::SourceProviderVideoFrameSource frames(session_->GraphicsSession());
        return frames.TryGetLatestBgraFrame(sourceId, out);
    }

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
    EXPECT_EQ(out.width, kWidth);
    EXPECT_EQ(out.height, kHeight);
    EXPECT_EQ(out.strideBytes, kWidth * 4);
    EXPECT_EQ(out.pixels, frame.pixels);
}

TEST_F(SourceProviderVideoFrames, OnlyAFrameItsReaderCanWalkIsHandedOut)
{
    struct Case
    {
        const char* name;
        std::function<void(Frame&)> change;
    };
    const Case cases[] = {
        {"rows shorter than four bytes a pixel", [](Frame& f) { f.view.planes[0].rowStride = kWidth * 4 - 1; }},
        {"another pixel format",
         [](Frame& f)
         {
             const OrvexRuntimeVideoPlaneView plane = f.view.planes[0];
             f.view.format =
                 Runtime::Av::DescribeVideoFormat(ORVEX_RUNTIME_PIXEL_FORMAT_RGBA8, kWidth, kHeight, 1, 2, 2);
             f.view.planes[0] = plane;
         }},
        {"a second plane",
         [](Frame& f)
         {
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
        out.sourceId = L"untouched";
        EXPECT_FALSE(FeedAndRead(L"source-" + std::to_wstring(index++), frame, out)) << c.name;
        EXPECT_EQ(out.sourceId, L"untouched") << c.name;
    }

    const Runtime::SourceProviderVideoFrameSource frames(session_->GraphicsSession());
    P::SourceProviderVideoFrameSnapshot out;
    EXPECT_FALSE(frames.TryGetLatestBgraFrame(L"nobody", out));
    EXPECT_FALSE(frames.TryGetLatestBgraFrame(L"", out));
    const Runtime::SourceProviderVideoFrameSource withoutGraphics(nullptr);
    EXPECT_FALSE(withoutGraphics.TryGetLatestBgraFrame(L"camera", out));
}

} // namespace
