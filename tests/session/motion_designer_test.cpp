// The motion designer on a running session: the surface's format resolved from the
// designer settings and handed to documents, and the canvas's hover cache, drags and
// nudges.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/motion/document/MotionTemplateDocument.h"
#include "runtime/motion/session/MotionDesignerCanvas.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Motion = Orvex::Native::Motion;

class MotionDesignerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        AppendMotionSessionRows(tables);
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_NE(session_->MotionSession(), nullptr);
    }
    void TearDown() override
    {
        session_->BeginDestroy();
        session_.reset();
    }
    RuntimeResult Command(std::uint32_t kind, std::wstring target = {}, std::wstring value = {})
    {
        Motion::MotionTemplateDocumentCommand command;
        command.Kind = kind;
        command.TargetId = std::move(target);
        command.Value = std::move(value);
        return session_->ExecuteMotionTemplateDocumentCommand(command);
    }
    Motion::MotionTemplateDocumentSnapshot Document() { return session_->MotionSession()->DocumentSnapshot(); }

    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
};

class MotionDesignerSurface : public MotionDesignerFixture
{
};

TEST_F(MotionDesignerSurface, DefaultSettingsResolveIntoAuthoringSettings)
{
    const auto stored = session_->MotionDesignerSurfaceRenderSettingsSnapshot();
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->Valid);
    EXPECT_EQ(stored->AudioSampleRate, 48000u);
    EXPECT_EQ(stored->AudioChannelCount, 2u);
    EXPECT_EQ(stored->AudioBitrateKbps, 160u);
    EXPECT_EQ(stored->CodecVideoEncoder, L"h264_hardware");
    EXPECT_EQ(stored->CodecAudioEncoder, L"aac");
    EXPECT_EQ(stored->FrameType, L"Progressive");
    EXPECT_EQ(stored->PixelFormat, 4u);
    EXPECT_EQ(stored->ColorSpace, 3u);
    EXPECT_EQ(stored->ColorRange, 1u);
    EXPECT_EQ(stored->TransferFunction, 1u);
    EXPECT_EQ(stored->SdrWhiteLevelNits, 300u);
    EXPECT_EQ(stored->HdrNominalPeakLevelNits, 1000u);
    EXPECT_FALSE(stored->HdrEnabled);
    EXPECT_EQ(stored->ResizePolicy, 4u);
    EXPECT_EQ(stored->ScaleQuality, 1u);
    EXPECT_GT(stored->OutputWidth, 0u);
    EXPECT_GT(stored->VideoBitrateKbps, 0u);

    const Motion::MotionTemplateAuthoringRenderSettings authoring =
        session_->MotionTemplateAuthoringRenderSettingsFromDesignerSurface();
    EXPECT_TRUE(authoring.Configured);
    EXPECT_EQ(authoring.OutputWidth, stored->OutputWidth);
    EXPECT_EQ(authoring.FrameRateNumerator, stored->FrameRateNumerator);
    EXPECT_EQ(authoring.CodecAudioEncoder, L"aac");

}

TEST_F(MotionDesignerSurface, BlankSettingLeavesNoFormatAndTheApplyFails)
{
    // The frame type setting only takes its listed options, so a blank preset id stands
    // for a blank setting.
    ASSERT_TRUE(
        session_->CoreSession()->SetSettingValue(L"designer.codecProfileId", Core::SettingValue::Text(L"   ")).Succeeded());
    session_->RefreshMotionDesignerSurfaceRenderSettings();
    EXPECT_FALSE(session_->MotionDesignerSurfaceRenderSettingsSnapshot().has_value());
    EXPECT_FALSE(session_->MotionTemplateAuthoringRenderSettingsFromDesignerSurface().Configured);
    const RuntimeResult applied = session_->ApplyMotionTemplateAuthoringRenderSettingsIfMissing();
    EXPECT_EQ(applied.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(applied.message, L"Motion template designer render settings are incomplete.");

    // A video preset id naming an audio preset is a miss as well.
    ASSERT_TRUE(session_->CoreSession()
                    ->SetSettingValue(L"designer.codecProfileId", Core::SettingValue::Text(L"codec-h264-aac-live"))
                    .Succeeded());
    ASSERT_TRUE(session_->CoreSession()
                    ->SetSettingValue(L"designer.videoPresetId",
                                      Core::SettingValue::Text(L"audio-default-aac-48khz-stereo-160k"))
                    .Succeeded());
    session_->RefreshMotionDesignerSurfaceRenderSettings();
    EXPECT_FALSE(session_->MotionDesignerSurfaceRenderSettingsSnapshot().has_value());
    ASSERT_TRUE(session_->CoreSession()
                    ->SetSettingValue(L"designer.videoPresetId", Core::SettingValue::Text(L"video-designer-hd30"))
                    .Succeeded());
    session_->RefreshMotionDesignerSurfaceRenderSettings();
    EXPECT_TRUE(session_->MotionDesignerSurfaceRenderSettingsSnapshot().has_value());
}

class MotionDesignerCanvas : public MotionDesignerFixture
{
protected:
    // The open document with one selected element.
    std::wstring SelectedElement()
    {
        const RuntimeResult added = Command(5);
        EXPECT_TRUE(added.Succeeded()) << std::string(added.message.begin(), added.message.end());
        return Document().SelectedNodeId;
    }
    const Motion::MotionTemplateDocumentNodeRecord* Node(const Motion::MotionTemplateDocumentSnapshot& document,
                                                         const std::wstring& id)
    {
        for (const auto& node : document.Nodes)
        {
            if (node.Id == id)
            {
                return &node;
            }
        }
        return nullptr;
    }
};

TEST_F(MotionDesignerCanvas, HoverProbesNearbyWithinTwelveMillisecondsComeFromTheCache)
{
    std::int64_t now = 1'000'000'000;
    session_->SetMotionDesignerSteadyClock([&now] { return now; });
    SelectedElement();
    Motion::MotionTemplateDesignerHitTestResult result;
    const auto probe = [&](double x, double y, std::uint32_t request = 0, double tolerance = 8.0) {
        Motion::MotionTemplateDesignerHitTestArgs args;
        args.X = x;
        args.Y = y;
        args.Tolerance = tolerance;
        args.Flags = request;
        return session_->HitTestMotionDesignerCanvas(args, result);
    };
    ASSERT_TRUE(probe(100, 100).Succeeded());
    EXPECT_EQ(session_->CoalescedHoverHitTestCount(), 0u);
    now += 5'000'000;
    ASSERT_TRUE(probe(101.5, 101).Succeeded());
    EXPECT_EQ(session_->CoalescedHoverHitTestCount(), 1u);
    ASSERT_TRUE(probe(102, 100.5).Succeeded());
    EXPECT_EQ(session_->CoalescedHoverHitTestCount(), 1u);
    // Exactly two units away still hits; another request value or a later time does not.
    ASSERT_TRUE(probe(102, 102.5).Succeeded());
    EXPECT_EQ(session_->CoalescedHoverHitTestCount(), 2u);
    ASSERT_TRUE(probe(102, 100.5, 1).Succeeded());
    EXPECT_EQ(session_->CoalescedHoverHitTestCount(), 2u);
    now += 12'000'001;
    ASSERT_TRUE(probe(102, 100.5, 1).Succeeded());
    EXPECT_EQ(session_->CoalescedHoverHitTestCount(), 2u);

    Motion::MotionTemplateDesignerHitTestArgs bad;
    bad.Y = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(session_->HitTestMotionDesignerCanvas(bad, result).message,
              SanitizeUserVisibleRuntimeText(L"Viruzi Dedovazu native hit-test coordinates must be finite."));
}

TEST_F(MotionDesignerCanvas, NudgeStepsFollowTheFlags)
{
    const std::wstring id = SelectedElement();
    ASSERT_FALSE(id.empty());
    const double startY = Node(Document(), id)->Y;
    ASSERT_TRUE(session_->NudgeMotionDesignerSelection(0, -5, 1).Succeeded());
    EXPECT_DOUBLE_EQ(Node(Document(), id)->Y, startY - 10.0);
    ASSERT_TRUE(session_->NudgeMotionDesignerSelection(0, -5, 3).Succeeded());
    EXPECT_DOUBLE_EQ(Node(Document(), id)->Y, startY - 10.25);
}

TEST_F(MotionDesignerCanvas, DragUpdatesNeedAnActiveDragAndTheEndAppliesTheLastOne)
{
    const std::wstring id = SelectedElement();
    Motion::MotionTemplateDesignerDragUpdateArgs update;
    update.X = 10;
    update.Y = 10;
    const RuntimeResult early = session_->UpdateMotionDesignerCanvasDrag(update);
    EXPECT_EQ(early.code, RuntimeCode::InvalidArgument);
    const std::wstring idle =
        SanitizeUserVisibleRuntimeText(L"Viruzi Dedovazu native drag update was received without an active drag.");
    EXPECT_EQ(early.message, idle);

    const Motion::MotionTemplateDocumentNodeRecord before = *Node(Document(), id);
    Motion::MotionTemplateDesignerDragBeginArgs begin;
    begin.NodeId = id;
    begin.Role = Motion::MotionTemplateDesignerDragRole::Move;
    begin.X = before.X + 1;
    begin.Y = before.Y + 1;
    ASSERT_TRUE(session_->BeginMotionDesignerCanvasDrag(begin).Succeeded());
    for (double step : {10.0, 20.0, 30.0})
    {
        update.X = begin.X + step;
        update.Y = begin.Y;
        ASSERT_TRUE(session_->UpdateMotionDesignerCanvasDrag(update).Succeeded());
    }
    ASSERT_TRUE(session_->EndMotionDesignerCanvasDrag().Succeeded());
    EXPECT_DOUBLE_EQ(Node(Document(), id)->X, before.X + 30.0);
    EXPECT_EQ(session_->UpdateMotionDesignerCanvasDrag(update).message, idle);
}

} // namespace

namespace
{

class MotionTemplateControl : public MotionDesignerFixture
{
};

TEST_F(MotionTemplateControl, LibraryDeletesNeedAPackage)
{
    Motion::MotionTemplateDocumentCommand remove;
    remove.Kind = 74;
    const RuntimeResult none = session_->ExecuteMotionTemplateDocumentCommand(remove);
    EXPECT_EQ(none.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(none.message, L"Select an existing template.");

    // An id with a path that names no package matches nothing either.
    remove.TargetId = L"lower-third";
    remove.Argument = (folder_.Path() / "elsewhere.zip").wstring();
    EXPECT_EQ(session_->ExecuteMotionTemplateDocumentCommand(remove).message, L"Select an existing template.");
    Motion::MotionTemplateCatalogSnapshot catalog;
    EXPECT_TRUE(session_->CopyMotionTemplateCatalogSnapshot(catalog).Succeeded());
    EXPECT_GE(session_->MotionCallCount(), 3u);
}

} // namespace
