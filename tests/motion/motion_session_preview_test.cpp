/*
 * Drives a session's animation preview through play, pause, resume, stop and edit, and checks the
 * state it reports in the document snapshot. A test adds an element, starts a preview on it, then
 * feeds render times to the clock and reads the preview time back from a fresh snapshot. The
 * session keeps the clock between calls, so the order matters: the first tick after a play only
 * sets the zero point, and later ticks are measured from it. PreviewState reads 0 when stopped, 1
 * when playing and 2 when paused.
 */
#include "runtime/motion/session/MotionSession.h"
#include "tests/motion/support/MotionSessionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace
{

using namespace Orvex::Native::Motion;
using Orvex::Tests::MotionSessionTest;

class MotionSessionPreview : public MotionSessionTest
{
protected:
    // A default ticker on a 1200-wide canvas is 400 wide with "Ticker text" at size 72.
    std::wstring AddTicker()
    {
        // EXPECT is used because the ASSERT macros return void from the enclosing function and
        // would not compile in one that returns a string. A failed reset is therefore recorded but
        // the helper carries on.
        EXPECT_FALSE(Session().ResetDocument(L"Doc", 1200, 600, {}, {}).Failed());
        const std::wstring layerId = Session().DocumentSnapshot().Nodes.at(0).Id;
        return Session().AddDocumentNode(MotionTemplateDocumentNodeKind::Element, L"", layerId, L"Ticker").Id;
    }
};

// The duration is distance over speed: a gap of 32, the box width of 400 and the estimated text
// width are travelled at 80 per second. The text estimate is 11 characters times 72 times 0.55, or
// 435.6, so the total is 867.6 / 80 = 10.845 seconds.
TEST_F(MotionSessionPreview, ATickerPreviewLastsItsTravelOverItsSpeed)
{
    const std::wstring ticker = AddTicker();
    ASSERT_DOUBLE_EQ(FindDocumentNode(Session().DocumentSnapshot(), ticker)->Width, 400.0);
    // Taken after the node is added, so the later check proves that starting a preview raises the
    // revision by exactly one.
    const std::uint64_t revision = Session().DocumentSnapshot().Revision;
    ASSERT_FALSE(Session().PlayPreviewAnimation(ticker, false).Failed());
    const MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    EXPECT_EQ(document.PreviewState, 1);
    EXPECT_EQ(document.PreviewTargetId, ticker);
    EXPECT_NEAR(document.PreviewDurationSeconds, (32.0 + 400.0 + 11 * 72 * 0.55) / 80.0, 1e-9);
    // The ticker's own loop flag is on by default.
    EXPECT_TRUE(document.PreviewLoops);
    EXPECT_EQ(document.Revision, revision + 1);
}

TEST_F(MotionSessionPreview, AnImageSequenceWithoutFramesPlaysOneFrame)
{
    // Zero width and height are accepted here; the reset succeeds and still provides a layer to
    // add to.
    ASSERT_FALSE(Session().ResetDocument(L"Doc", 0, 0, {}, {}).Failed());
    const std::wstring layerId = Session().DocumentSnapshot().Nodes.at(0).Id;
    const std::wstring sequence =
        Session().AddDocumentNode(MotionTemplateDocumentNodeKind::Element, L"", layerId, L"Image Sequence").Id;
    ASSERT_FALSE(Session().PlayPreviewAnimation(sequence, false).Failed());
    EXPECT_NEAR(Session().DocumentSnapshot().PreviewDurationSeconds, 1.0 / 30.0, 1e-12);
}

// A refused play must not disturb a preview that is already running. The first half covers calls
// made while idle, the second half covers bad targets while the ticker plays.
TEST_F(MotionSessionPreview, RefusalsLeaveThePreviewAsItWas)
{
    const std::wstring ticker = AddTicker();
    const MotionResult idlePause = Session().PausePreviewAnimation();
    EXPECT_EQ(idlePause.MessageKey, L"native.2db6e83325f34605");
    const MotionResult noAnimations = Session().PlayPreviewAnimation(L"", true);
    EXPECT_EQ(noAnimations.MessageKey, L"native.5ae9b2d566f8c044");
    EXPECT_EQ(noAnimations.Code, MotionErrorCode::InvalidArgument);

    ASSERT_FALSE(Session().PlayPreviewAnimation(ticker, false).Failed());
    const std::wstring layerId = Session().DocumentSnapshot().Nodes.at(0).Id;
    // Two different reasons for refusal: an id that is not in the document, and a layer that
    // exists but has nothing to preview.
    for (const std::wstring& target : {std::wstring(L"missing"), layerId})
    {
        const MotionResult refused = Session().PlayPreviewAnimation(target, false);
        EXPECT_EQ(refused.Code, MotionErrorCode::InvalidArgument);
        EXPECT_FALSE(refused.Message.empty());
    }
    EXPECT_EQ(Session().DocumentSnapshot().PreviewTargetId, ticker);
    EXPECT_EQ(Session().DocumentSnapshot().PreviewState, 1);
}

TEST_F(MotionSessionPreview, TheClockSnapsToWholeFramesAndResumesAfterAPause)
{
    const std::wstring ticker = AddTicker();
    ASSERT_FALSE(Session().PlayPreviewAnimation(ticker, false).Failed());
    // The first tick anchors the clock at its own render time.
    EXPECT_TRUE(Session().AdvancePreviewRenderClock(100.0, 30000, 1001));
    EXPECT_DOUBLE_EQ(Session().DocumentSnapshot().PreviewTimeSeconds, 0.0);
    // One second at 30000/1001 frames per second is 29.97 frames. The clock rounds down to 29
    // whole frames, so the time is about 0.9676 and not 1.0.
    EXPECT_TRUE(Session().AdvancePreviewRenderClock(101.0, 30000, 1001));
    EXPECT_DOUBLE_EQ(Session().DocumentSnapshot().PreviewTimeSeconds, 29.0 * 1001.0 / 30000.0);
    // A frame rate of 0/0 turns snapping off. The time is still measured from the anchor at 100.0,
    // giving exactly 1.5; adding the half second to the previous snapped time would give about
    // 1.4676.
    EXPECT_TRUE(Session().AdvancePreviewRenderClock(101.5, 0, 0));
    EXPECT_DOUBLE_EQ(Session().DocumentSnapshot().PreviewTimeSeconds, 1.5);
    EXPECT_FALSE(Session().AdvancePreviewRenderClock(std::numeric_limits<double>::quiet_NaN(), 0, 0));
    EXPECT_DOUBLE_EQ(Session().DocumentSnapshot().PreviewTimeSeconds, 1.5);

    ASSERT_FALSE(Session().PausePreviewAnimation().Failed());
    EXPECT_EQ(Session().DocumentSnapshot().PreviewState, 2);
    // Ticks are refused while paused, so the long gap up to 200.0 adds nothing to the preview
    // time.
    EXPECT_FALSE(Session().AdvancePreviewRenderClock(200.0, 0, 0));
    ASSERT_FALSE(Session().PlayPreviewAnimation(ticker, false).Failed());
    EXPECT_DOUBLE_EQ(Session().DocumentSnapshot().PreviewTimeSeconds, 1.5);
    // Playing the same target again keeps the paused position of 1.5, and this tick becomes the
    // new anchor. The next one, 0.25 later, therefore reads 1.75.
    EXPECT_TRUE(Session().AdvancePreviewRenderClock(300.0, 0, 0));
    EXPECT_TRUE(Session().AdvancePreviewRenderClock(300.25, 0, 0));
    EXPECT_DOUBLE_EQ(Session().DocumentSnapshot().PreviewTimeSeconds, 1.75);

    // Looping wraps at the length, and completion leaves a looping preview alone.
    const double length = Session().DocumentSnapshot().PreviewDurationSeconds;
    // Measured from the anchor at 300.0, this is 1.5 plus one full length, which wraps back to
    // 1.5. The comparison allows a small tolerance because the wrap involves rounding.
    EXPECT_TRUE(Session().AdvancePreviewRenderClock(300.0 + length, 0, 0));
    EXPECT_NEAR(Session().DocumentSnapshot().PreviewTimeSeconds, 1.5, 1e-9);
    Session().CompletePreviewRenderClock();
    EXPECT_EQ(Session().DocumentSnapshot().PreviewState, 1);

    const std::uint64_t revision = Session().DocumentSnapshot().Revision;
    ASSERT_FALSE(Session().StopPreviewAnimation().Failed());
    const MotionTemplateDocumentSnapshot stopped = Session().DocumentSnapshot();
    EXPECT_EQ(stopped.PreviewState, 0);
    EXPECT_TRUE(stopped.PreviewTargetId.empty());
    EXPECT_EQ(stopped.PreviewDurationSeconds, 0.0);
    // Stopping raises the revision so that readers see the change, yet the document does not count
    // as having unsaved changes.
    EXPECT_EQ(stopped.Revision, revision + 1);
    EXPECT_FALSE(stopped.HasUnsavedChanges);
}

// Marking the document as changed ends a running preview, and the clock then refuses ticks until a
// preview is started again.
TEST_F(MotionSessionPreview, AnEditStopsThePreview)
{
    const std::wstring ticker = AddTicker();
    ASSERT_FALSE(Session().PlayPreviewAnimation(ticker, true).Failed());
    Session().MarkDocumentChanged(OkMotionResult(), {});
    EXPECT_EQ(Session().DocumentSnapshot().PreviewState, 0);
    EXPECT_FALSE(Session().AdvancePreviewRenderClock(1.0, 0, 0));
}

} // namespace
