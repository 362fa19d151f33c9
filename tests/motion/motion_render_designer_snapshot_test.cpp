/*
 * Checks the render snapshots built for the designer canvas and for template output. The fixture
 * tests work on a session: they reset its document, add an element, build a snapshot and compare
 * it with what the session reports. The preview test edits a copy of the document and hands that
 * to the builder, so the session's own document stays as it was. The remaining tests need no
 * session and fill in documents by hand to pin the fallbacks for sizes, frame rate and storyboard
 * length.
 */
#include "runtime/motion/render/MotionDocumentRenderSnapshot.h"
#include "runtime/motion/session/MotionSession.h"
#include "tests/motion/support/MotionSessionFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

namespace M = Orvex::Native::Motion;
using namespace Orvex::Native::Motion::Sources;
using Orvex::Tests::MotionSessionTest;

class MotionRenderDesignerSnapshot : public MotionSessionTest
{
protected:
    // Returns the Id the session gave the new element. Call it only after ResetDocument: the
    // document's first node serves as the layer, and at(0) throws when there are no nodes.
    std::wstring AddElement(const std::wstring& kind)
    {
        const std::wstring layerId = Session().DocumentSnapshot().Nodes.at(0).Id;
        return Session().AddDocumentNode(M::MotionTemplateDocumentNodeKind::Element, L"", layerId, kind).Id;
    }
};

TEST_F(MotionRenderDesignerSnapshot, TheCanvasShowsTheUnanimatedDesignAndIsRecorded)
{
    ASSERT_FALSE(Session().ResetDocument(L"Doc", 640, 360, {}, {}).Failed());
    const std::wstring box = AddElement(L"Rectangle");
    // Taken after the element is added, so that the differences checked below come from building
    // the snapshot and not from the setup.
    const M::MotionSessionDiagnostics before = Session().DiagnosticsSnapshot();

    const M::MotionDesignerRenderSnapshot snapshot = BuildMotionDesignerRenderSnapshot(Session());
    EXPECT_FALSE(snapshot.Result.Failed());
    EXPECT_EQ(snapshot.CanvasWidth, 640u);
    EXPECT_EQ(snapshot.CanvasHeight, 360u);
    // The designer has no running frame counter here; the document's revision stands in as the
    // frame index.
    EXPECT_EQ(snapshot.FrameIndex, Session().DocumentSnapshot().Revision);
    ASSERT_FALSE(snapshot.Elements.empty());
    EXPECT_EQ(snapshot.Elements.back().Id, box);
    // The new element is the selection, and the designer keeps it first.
    ASSERT_FALSE(snapshot.SelectedNodeIds.empty());
    EXPECT_EQ(snapshot.SelectedNodeIds.front(), Session().DocumentSnapshot().SelectedNodeId);

    const M::MotionSessionDiagnostics after = Session().DiagnosticsSnapshot();
    // One build counts as exactly one designer frame and one publication, and a complete frame
    // must leave the incomplete count alone.
    EXPECT_EQ(after.DesignerFrameCount, before.DesignerFrameCount + 1);
    EXPECT_EQ(after.RenderStatePublicationCount, before.RenderStatePublicationCount + 1);
    EXPECT_EQ(after.DesignerFrameIncompleteCount, before.DesignerFrameIncompleteCount);
}

TEST_F(MotionRenderDesignerSnapshot, AnEventIdPlaysOnlyTheAnimationItNames)
{
    ASSERT_FALSE(Session().ResetDocument(L"Doc", 640, 360, {}, {}).Failed());
    const std::wstring box = AddElement(L"Rectangle");
    // Remembered as the resting position, because a fly that wrongly played would move the element
    // away from it.
    const double x = Session().DocumentSnapshot().Nodes.back().X;
    // Edit a copy of the document the way the preview would see it: a fade the designer
    // plays alone and a fly that stays still.
    M::MotionTemplateDocumentSnapshot document = Session().DocumentSnapshot();
    M::MotionTemplateDocumentAnimationRecord fade;
    fade.Id = L"fade-1";
    fade.TargetNodeId = box;
    fade.Storyboard = L"Transition In";
    fade.PresetId = L"fade";
    fade.DurationSeconds = 2.0;
    // Copies the target, storyboard and duration of the fade, so both animations are equally due
    // and only the event id can keep the fly still.
    M::MotionTemplateDocumentAnimationRecord fly = fade;
    fly.Id = L"fly-1";
    fly.PresetId = L"fly";
    fly.Direction = L"Left";
    document.Animations = {fade, fly};
    document.PreviewState = 1;
    document.PreviewTargetId = L"fade-1";
    document.PreviewTimeSeconds = 1.0;

    MotionTemplateSettings settings;
    // This id is what narrows playback to a single animation; it has to match the fade's Id.
    settings.activeEventElementId = document.PreviewTargetId;
    MotionGraphicsRuntimeContext context;
    context.elapsedSeconds = context.phaseElapsedSeconds = 1.0;
    const M::MotionDesignerRenderSnapshot snapshot =
        BuildMotionDocumentRenderSnapshot(document, settings, context, true, nullptr);
    ASSERT_FALSE(snapshot.Elements.empty());
    // One second into a fade of two seconds is 1.0 / 2.0, so the opacity is half.
    EXPECT_NEAR(snapshot.Elements.back().Opacity, 0.5, 1e-9);
    EXPECT_DOUBLE_EQ(snapshot.Elements.back().X, x);
}

TEST(MotionRenderTemplateSnapshot, OutputSizesAreHeldAndScaledFromTheDocumentCanvas)
{
    M::MotionTemplateDocumentSnapshot document;
    document.Width = 800;
    document.Height = 600;
    const M::MotionDesignerRenderSnapshot snapshot =
        BuildMotionTemplateDocumentRenderSnapshot(document, 10000, 0, MotionTemplateAnimationRenderState{}, false);
    // Each side is settled on its own: the requested 10000 is held at 8192, while the 0 for the
    // height falls back to the document's 600. The canvas keeps the document's 800 by 600 either
    // way.
    EXPECT_EQ(snapshot.RenderSettings.OutputWidth, 8192u);
    EXPECT_EQ(snapshot.RenderSettings.OutputHeight, 600u);
    EXPECT_EQ(snapshot.RenderSettings.ResizePolicy, 2u);
    EXPECT_EQ(snapshot.RenderSettings.ScaleQuality, 1u);
    EXPECT_EQ(snapshot.CanvasWidth, 800u);
    EXPECT_EQ(snapshot.CanvasHeight, 600u);
}

TEST(MotionRenderTemplateSnapshot, DocumentsWithoutOutputSettingsGetTheDefaults)
{
    M::MotionTemplateDocumentSnapshot document;
    document.Width = 0;
    document.Height = 720;
    MotionTemplateSettings settings;
    settings.templateWidth = 0;
    settings.templateHeight = 0;
    const M::MotionDesignerRenderSnapshot snapshot =
        BuildMotionDocumentRenderSnapshot(document, settings, {}, false, nullptr);
    // The width is 0 in both the document and the settings, so it becomes 1920. The height keeps
    // the document's 720, which shows that one missing side does not reset the other.
    EXPECT_EQ(snapshot.CanvasWidth, 1920u);
    EXPECT_EQ(snapshot.CanvasHeight, 720u);
    EXPECT_TRUE(snapshot.RenderSettings.Configured);
    EXPECT_EQ(snapshot.RenderSettings.FrameRateNumerator, 60u);
    EXPECT_EQ(snapshot.RenderSettings.FrameRateDenominator, 1u);
    EXPECT_EQ(snapshot.RenderSettings.FrameType, L"progressive");
    EXPECT_EQ(snapshot.RenderSettings.OutputWidth, 1920u);
    EXPECT_EQ(snapshot.RenderSettings.OutputHeight, 720u);
}

TEST(MotionRenderTemplateSnapshot, StoryboardDurationsTakeTheLongestEnabledAnimation)
{
    M::MotionTemplateDocumentSnapshot document;
    M::MotionTemplateDocumentAnimationRecord a;
    a.Storyboard = L"Transition In";
    a.DelaySeconds = -1;
    a.DurationSeconds = 2;
    a.Speed = -0.5;
    M::MotionTemplateDocumentAnimationRecord off = a;
    off.DurationSeconds = 100;
    off.Enabled = false;
    document.Animations = {a, off};
    // The negative delay counts as 0 and the speed by its size, so the length is 2 / 0.5 = 4
    // seconds. The disabled copy would give 200 if it were counted. The storyboard name matches
    // despite the padding and the other case.
    EXPECT_DOUBLE_EQ(MotionTemplateStoryboardDurationSeconds(document, L" transition in "), 4.0);
    // A storyboard that no animation belongs to has length 0.
    EXPECT_DOUBLE_EQ(MotionTemplateStoryboardDurationSeconds(document, L"continuous"), 0.0);
}

} // namespace
