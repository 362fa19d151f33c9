// Display feeds republished as sources by a running session, frame after frame, as the
// list of publications is handed in again, changed or emptied.
#include "tests/graphics/support/PublicationBuilders.h"
#include "tests/graphics/support/RunningSession.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Orvex::Tests::Graphics
{
namespace
{

using namespace Orvex::Native::Graphics;

class GraphicsSessionPublications : public RunningGraphicsSession
{
protected:
    void SetUp() override
    {
        RunningGraphicsSession::SetUp();
        sink = session.CreateSourceVideoSink(L"layer", 2);
        ASSERT_EQ(SubmitSolidFrame(*sink, 16, 8, {40, 80, 120, 255}, 1), 0u);
        session.UpdateSceneRenderState(LayeredSceneState(16, 8, {LayerFrameSource(L"layer")}, 1.0));
    }

    std::optional<SourceFrameCacheSourceSnapshot> Published(const std::wstring& sourceId) const
    {
        for (const SourceFrameCacheSourceSnapshot& source : session.SourceFrameCacheSnapshot())
        {
            if (source.sourceId == sourceId)
            {
                return source;
            }
        }
        return std::nullopt;
    }

    std::uint64_t Accepted(const std::wstring& sourceId) const
    {
        const auto source = Published(sourceId);
        return source ? source->acceptedFrames : 0;
    }

    std::shared_ptr<Native::Runtime::Av::IRuntimeVideoSink> sink;
};

TEST_F(GraphicsSessionPublications, EachFrameRepublishesAndOnlyAChangedPublicationStartsAgain)
{
    const GraphicsDisplayFeedSourcePublication a = ProgramPublication(L"feed-a");
    const GraphicsDisplayFeedSourcePublication b = ProgramPublication(L"feed-b");
    session.UpdateDisplayFeedSourcePublications({a, b});
    Frames(3);
    ASSERT_EQ(Accepted(L"feed-a"), 3u) << "one frame per rendered frame";
    ASSERT_EQ(Accepted(L"feed-b"), 3u);
    EXPECT_EQ(Published(L"feed-a")->width, 64u);

    // The same list again: both go on where they were.
    session.UpdateDisplayFeedSourcePublications({b, a});
    NextFrame();
    EXPECT_EQ(Accepted(L"feed-a"), 4u);
    EXPECT_EQ(Accepted(L"feed-b"), 4u);

    // A changed width drops that source's frames; its sink goes on with the new width.
    GraphicsDisplayFeedSourcePublication narrower = a;
    narrower.width = 32;
    session.UpdateDisplayFeedSourcePublications({narrower, b});
    NextFrame();
    ASSERT_TRUE(Published(L"feed-a"));
    EXPECT_EQ(Published(L"feed-a")->acceptedFrames, 1u) << "only the frame of the new width";
    EXPECT_EQ(Published(L"feed-a")->width, 32u);
    EXPECT_EQ(Accepted(L"feed-b"), 5u);
    CachedSourceVideoFrame frame;
    ASSERT_TRUE(session.TryReadLatestSourceVideoFrame(L"feed-a", frame));
    EXPECT_EQ(frame.kind, kCachedFrameGpu);
    frame = {};

    // Leaving one out removes it; an empty list removes everything, for good.
    session.UpdateDisplayFeedSourcePublications({narrower});
    NextFrame();
    EXPECT_FALSE(Published(L"feed-b"));
    EXPECT_EQ(Accepted(L"feed-a"), 2u);
    session.UpdateDisplayFeedSourcePublications({});
    Frames(2);
    EXPECT_FALSE(Published(L"feed-a"));
    EXPECT_FALSE(Published(L"feed-b"));
    EXPECT_FALSE(session.TryReadLatestSourceVideoFrame(L"feed-a", frame));
}

} // namespace
} // namespace Orvex::Tests::Graphics
