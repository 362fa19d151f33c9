// The virtual set canvas editor in a running session: the edit requests it refuses,
// the undo and redo history of a layer and its limit, the copied pose, and the layer
// centred, fitted and stretched on the preview canvas the graphics session draws.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "foundation/json/Json.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/virtualsets/DraftPoseReader.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/UiLocalization.h"
#include "runtime/session/VirtualSetCanvas.h"
#include "runtime/session/jobs/WorkspaceJobOutcome.h"
#include "runtime/session/jobs/WorkspaceJobRequest.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace VirtualSets = Orvex::Native::Core::VirtualSets;

// One id for every preview the tests install. Because it stays the same, a new Install counts as
// an update of the same preview, and its history and copied pose live on.
constexpr wchar_t kPreviewId[] = L"vsp-0123456789abcdef0123456789abcdef";

// The pose of the one slot of an answered draft text.
VirtualSets::Pose AnsweredPose(const std::wstring& text)
{
    std::string utf8;
    EXPECT_TRUE(Core::Text::TryWideToUtf8(text, utf8));
    Core::Security::JsonValue root;
    std::wstring error;
    VirtualSets::Pose pose;
    // EXPECT does not leave the function, so a text that fails to parse still reaches the guard
    // below. That guard records the failure and returns a default pose before a missing slot could
    // be dereferenced.
    EXPECT_TRUE(Core::Security::ParseJson(utf8, root, error, Core::Security::kDefaultJsonMaxBytes));
    const Core::Security::JsonValue::Array* slots = Core::Security::JsonArrayValue(root.Find("Slots"));
    if (slots == nullptr || slots->size() != 1 || (*slots)[0].Find("Pose") == nullptr)
    {
        ADD_FAILURE() << "not a one-slot draft";
        return pose;
    }
    EXPECT_TRUE(VirtualSets::ReadDraftPose(*(*slots)[0].Find("Pose"), pose));
    return pose;
}

// Each test installs a preview with a known pose, sends edits as JSON and compares the answered
// pose. The answer is not written back to the installed preview: the next edit starts again from
// the last installed pose, which the expected numbers rely on.
class VirtualSetCanvas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        CoreAndGraphicsRows());
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_NE(session_->GraphicsSession(), nullptr) << session_->Outcome().graphicsStartupMessage;
        Core::CollectionRecord collection;
        collection.name = L"Show";
        collection.functionality_level = Core::kProFunctionalityLevel;
        Core::LayoutRecord layout;
        layout.name = L"Main";
        ASSERT_TRUE(Core().CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        const auto domain = Core().AcquireDomainState();
        const auto active = std::find_if(domain->layouts.begin(), domain->layouts.end(),
                                         [](const Core::LayoutRecord& record) { return record.is_active; });
        ASSERT_NE(active, domain->layouts.end());
        // The tests' pixel arithmetic assumes a canvas of 1920 x 1080, so a different default size
        // stops here and not in a puzzling pose later.
        ASSERT_EQ(active->width, 1920u);
        ASSERT_EQ(active->height, 1080u);
        layoutId_ = active->id;
        // The preview is attached to the scene that the active collection shows in preview, and
        // the edit requests name that same scene.
        sceneId_ = std::find_if(domain->collections.begin(), domain->collections.end(),
                                [](const Core::CollectionRecord& record) { return record.is_active; })
                       ->preview_scene_id;
        ASSERT_TRUE(Core().CreateSourceDefinition(L"Image", L"Input", input_).Succeeded());
    }
    void TearDown() override
    {
        session_->BeginDestroy();
        session_.reset();
    }

    // The function shares its name with the namespace alias. A name before :: is looked up only
    // among namespaces and types, so Core:: still means the namespace inside the class.
    Core::CoreSession& Core() { return *session_->CoreSession(); }

    // A multilayer preview with one free layer of 960 x 960 pixels, selected.
    void Install(const VirtualSets::Pose& pose)
    {
        auto preview = std::make_shared<VirtualSets::ScenePreview>();
        preview->Id = kPreviewId;
        preview->SceneId = sceneId_;
        preview->LayoutId = layoutId_;
        preview->SetId = L"builtin-multilayer-grid";
        preview->Name = L"Preview";
        preview->Draft.Kind = VirtualSets::Kind::Multilayer;
        VirtualSets::Slot slot;
        slot.SourceId = input_.id;
        slot.Pose = pose;
        slot.LayerId = L"00112233445566778899aabbccddeeff";
        preview->Draft.Slots.push_back(slot);
        VirtualSets::Placement placement;
        placement.SourceId = input_.id;
        // The pose is given twice, in the draft's slot and in the placement, and the two must
        // agree.
        placement.Pose = pose;
        preview->Placements.push_back(placement);
        // Edits carry no slot number, so the selection decides which layer they act on.
        preview->SelectedSlot = 0;
        ASSERT_TRUE(session_->SetVirtualSetPreview(std::move(preview), kPreviewId).Succeeded());
    }

    static VirtualSets::Pose Square()
    {
        VirtualSets::Pose pose;
        pose.X = 0.3;
        pose.Y = -0.2;
        pose.ZoomX = 0.5;          // 960 of 1920
        pose.ZoomY = 960.0 / 1080.0; // 960 of 1080
        return pose;
    }

    // The pose text is empty when an edit succeeded but changed nothing, so tests look at the
    // status and the text separately.
    struct Answer
    {
        RuntimeResult status;
        std::wstring pose;
    };
    // Sends one edit as a workspace job would. An empty layout argument stands for the fixture's
    // own layout; another value makes the request foreign. The pose text is taken from the
    // outcome's resultText.
    Answer Edit(const std::wstring& json, const std::wstring& layout = {})
    {
        Jobs::WorkspaceJobRequest request;
        request.text32 = kPreviewId;
        request.text8 = sceneId_;
        request.text24 = layout.empty() ? layoutId_ : layout;
        request.text40 = json;
        Jobs::WorkspaceJobOutcome outcome;
        Answer answer;
        answer.status = session_->EditVirtualSetCanvas(request, outcome);
        answer.pose = outcome.resultText;
        return answer;
    }

    Orvex::Tests::TemporaryFolder folder_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    std::wstring layoutId_;
    std::wstring sceneId_;
    Core::SourceDefinitionRecord input_;
};

TEST_F(VirtualSetCanvas, MalformedRequestsAreRefusedAndForeignOnesChangeNothing)
{
    Install(Square());
    const std::wstring refused = UiMessage(L"virtualSet.error.draft.VirtualSetPreviews.EditVirtualSetCanvas");
    // Action names are case sensitive, so "Undo" is refused while "undo" works. 100.5 and -101 lie
    // outside -100 to 100, flags 16 lie past 15 and 1.5 is not whole. The last rows have an action
    // that is no text, a root that is no object, and a padding of 1024 characters.
    const std::vector<std::wstring> bad = {
        L"{\"Action\":\"Undo\"}",
        L"{\"Action\":\"copy\",\"X\":100.5}",
        L"{\"Action\":\"copy\",\"Y\":-101}",
        L"{\"Action\":\"copy\",\"Flags\":16}",
        L"{\"Action\":\"copy\",\"Flags\":1.5}",
        L"{\"Action\":\"begin\",\"Width\":0,\"Height\":600}",
        L"{\"Action\":\"begin\",\"Width\":40000,\"Height\":600}",
        L"{\"Action\":7}",
        L"[\"copy\"]",
        L"{\"Action\":\"copy\",\"Pad\":\"" + std::wstring(1024, L'x') + L"\"}",
    };
    for (const std::wstring& json : bad)
    {
        const Answer answer = Edit(json);
        EXPECT_EQ(answer.status.code, RuntimeCode::InvalidArgument) << std::string(json.begin(), json.end());
        EXPECT_EQ(answer.status.message, refused);
    }
    // The limits themselves are allowed: X 100, Y -100 and flags 15, which may also be written as
    // 15.0.
    const Answer edge = Edit(L"{\"Action\":\"copy\",\"X\":100,\"Y\":-100,\"Flags\":15.0}");
    EXPECT_TRUE(edge.status.Succeeded());

    // A request for another layout is answered without a pose.
    const Answer foreign = Edit(L"{\"Action\":\"center\"}", L"another-layout");
    EXPECT_TRUE(foreign.status.Succeeded());
    EXPECT_TRUE(foreign.pose.empty());
    // Nothing copied or remembered yet.
    EXPECT_TRUE(Edit(L"{\"Action\":\"undo\"}").pose.empty());
}

TEST_F(VirtualSetCanvas, TheHistoryKeepsTheNewest64PosesAndGoesWithItsPreview)
{
    // Each reset of the free layer (to the identity) remembers the pose it leaves.
    for (int change = 0; change < 65; ++change)
    {
        VirtualSets::Pose pose = Square();
        pose.X = 0.01 * (change + 1);
        Install(pose);
        const Answer reset = Edit(L"{\"Action\":\"reset\"}");
        ASSERT_TRUE(reset.status.Succeeded());
        EXPECT_EQ(reset.pose, VirtualSetCanvasPoseText(VirtualSets::Pose{}));
    }
    Install(VirtualSets::Pose{});
    // Undone newest first; the first change fell off the stack.
    for (int change = 65; change >= 2; --change)
    {
        VirtualSets::Pose expected = Square();
        expected.X = 0.01 * change;
        ASSERT_EQ(Edit(L"{\"Action\":\"undo\"}").pose, VirtualSetCanvasPoseText(expected)) << change;
    }
    EXPECT_TRUE(Edit(L"{\"Action\":\"undo\"}").pose.empty());
    // What was undone can be redone.
    EXPECT_EQ(Edit(L"{\"Action\":\"redo\"}").pose, VirtualSetCanvasPoseText(VirtualSets::Pose{}));

    // Copy and paste: the copied pose lands on the layer; pasting what it is changes nothing.
    const Answer copied = Edit(L"{\"Action\":\"copy\"}");
    EXPECT_TRUE(copied.pose.empty());
    Install(Square());
    EXPECT_EQ(Edit(L"{\"Action\":\"paste\"}").pose, VirtualSetCanvasPoseText(VirtualSets::Pose{}));
    Install(VirtualSets::Pose{});
    EXPECT_TRUE(Edit(L"{\"Action\":\"paste\"}").pose.empty());

    // A preview removed and installed again starts afresh.
    ASSERT_TRUE(session_->SetVirtualSetPreview(nullptr, kPreviewId).Succeeded());
    // Installing over an existing preview keeps the history, as the loop above shows. Only the
    // removal with a null preview clears the undo stack and the copied pose.
    Install(Square());
    EXPECT_TRUE(Edit(L"{\"Action\":\"undo\"}").pose.empty());
    EXPECT_TRUE(Edit(L"{\"Action\":\"paste\"}").pose.empty());
}

TEST_F(VirtualSetCanvas, CenterFitAndStretchPlaceTheLayerOnTheCanvas)
{
    Install(Square());
    // The canvas is read from the state the render thread has taken in.
    Orvex::Native::Graphics::GraphicsSession& graphics = *session_->GraphicsSession();
    // Waits up to 20,000 ms for frames beyond the count read now, because frames counted earlier
    // may have been drawn before the preview was installed.
    ASSERT_TRUE(graphics.WaitForPublishedFrame(graphics.RenderedFrames() + 2, 20'000));
    struct Case
    {
        const wchar_t* action;
        double zoomX;
        double zoomY;
    };
    // The numbers are factors on the zoom of the 960 pixel square. Fit grows both sides by 1080 /
    // 960 = 1.125, the largest factor that still fits the height. Stretch fills each side on its
    // own: 1920 / 960 = 2 across and 1.125 down.
    for (const Case& c : {Case{L"center", 1.0, 1.0}, Case{L"fit", 1.125, 1.125}, Case{L"stretch", 2.0, 1.125}})
    {
        const Answer answer = Edit(std::wstring(L"{\"Action\":\"") + c.action + L"\"}");
        ASSERT_TRUE(answer.status.Succeeded()) << std::string(answer.status.message.begin(), answer.status.message.end());
        ASSERT_FALSE(answer.pose.empty()) << c.action;
        const VirtualSets::Pose pose = AnsweredPose(answer.pose);
        EXPECT_NEAR(pose.X, 0.0, 1e-9) << c.action;
        EXPECT_NEAR(pose.Y, 0.0, 1e-9) << c.action;
        EXPECT_NEAR(pose.ZoomX, Square().ZoomX * c.zoomX, 1e-9) << c.action;
        EXPECT_NEAR(pose.ZoomY, Square().ZoomY * c.zoomY, 1e-9) << c.action;
    }
    // Nudged by pixels: 96 to the right is a tenth of the half width.
    const Answer nudged = Edit(L"{\"Action\":\"nudge\",\"X\":96,\"Y\":0}");
    // Half the width is 960 pixels, so 96 pixels are 0.1. The sum starts from 0.3 and not from the
    // centred 0, since the earlier answers did not move the installed layer.
    EXPECT_NEAR(AnsweredPose(nudged.pose).X, 0.3 + 0.1, 1e-9);
    EXPECT_NEAR(AnsweredPose(nudged.pose).Y, -0.2, 1e-9);
}

TEST_F(VirtualSetCanvas, ADragMovesTheLayerAndACommitIsOneUndoStep)
{
    Install(Square());
    Orvex::Native::Graphics::GraphicsSession& graphics = *session_->GraphicsSession();
    ASSERT_TRUE(graphics.WaitForPublishedFrame(graphics.RenderedFrames() + 2, 20'000));
    // The layer's centre lies at (0.3 * 0.5 + 0.5, 0.5 + 0.2 * 0.5) of the canvas.
    const std::wstring centre = L"\"X\":0.65,\"Y\":0.6";

    // A pointer that misses the layer begins nothing.
    const Answer missed = Edit(L"{\"Action\":\"begin\",\"X\":0.01,\"Y\":0.01,\"Width\":960,\"Height\":540}");
    EXPECT_TRUE(missed.status.Succeeded());
    EXPECT_TRUE(Edit(L"{\"Action\":\"update\",\"X\":0.75,\"Y\":0.6,\"Flags\":4}").pose.empty());

    // Written out in full because Edit returns only the pose, while the handle that was grabbed is
    // reported in detailText.
    Jobs::WorkspaceJobRequest request;
    request.text32 = kPreviewId;
    request.text8 = sceneId_;
    request.text24 = layoutId_;
    request.text40 = L"{\"Action\":\"begin\"," + centre + L",\"Width\":960,\"Height\":540}";
    Jobs::WorkspaceJobOutcome begun;
    ASSERT_TRUE(session_->EditVirtualSetCanvas(request, begun).Succeeded());
    EXPECT_EQ(begun.detailText, L"1"); // the move handle

    // A tenth of the canvas to the right is a fifth of the pose frame.
    const Answer moving = Edit(L"{\"Action\":\"update\",\"X\":0.75,\"Y\":0.6,\"Flags\":4}");
    ASSERT_FALSE(moving.pose.empty());
    EXPECT_NEAR(AnsweredPose(moving.pose).X, 0.5, 1e-9);
    EXPECT_NEAR(AnsweredPose(moving.pose).Y, -0.2, 1e-9);
    // The commit brings its own pointer position, measured from where the drag began and not from
    // the last update, so X is 0.5 again and not 0.7. Y moves 0.05 of the canvas down, which is
    // 0.1 in the pose: -0.2 - 0.1 = -0.3.
    const Answer committed = Edit(L"{\"Action\":\"commit\",\"X\":0.75,\"Y\":0.65,\"Flags\":4}");
    EXPECT_NEAR(AnsweredPose(committed.pose).X, 0.5, 1e-9);
    EXPECT_NEAR(AnsweredPose(committed.pose).Y, -0.3, 1e-9);
    // Dragging by the move handle changes the position and leaves the zoom as it was.
    EXPECT_NEAR(AnsweredPose(committed.pose).ZoomX, Square().ZoomX, 1e-9);
    // The gesture is over; its start is what undo gives back.
    EXPECT_TRUE(Edit(L"{\"Action\":\"update\",\"X\":0.9,\"Y\":0.6}").pose.empty());
    // One undo goes back to the pose before the drag; the update on the way was not remembered as
    // a step of its own.
    EXPECT_EQ(Edit(L"{\"Action\":\"undo\"}").pose, VirtualSetCanvasPoseText(Square()));

    // A cancelled drag answers the pose it began with.
    ASSERT_TRUE(Edit(L"{\"Action\":\"begin\"," + centre + L",\"Width\":960,\"Height\":540}").status.Succeeded());
    // The drag must really have moved the layer before it is cancelled, or the pose answered by
    // cancel would prove nothing.
    ASSERT_FALSE(Edit(L"{\"Action\":\"update\",\"X\":0.7,\"Y\":0.6,\"Flags\":4}").pose.empty());
    EXPECT_EQ(Edit(L"{\"Action\":\"cancel\"}").pose, VirtualSetCanvasPoseText(Square()));
}

} // namespace
