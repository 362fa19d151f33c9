// The scene edit state of a running session: a runtime on a temporary database with its
// graphics session on the CPU Vulkan driver, the delta read back from the render thread.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/graphics_session_probe.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Graphics = Orvex::Native::Graphics;
using Probe = Graphics::GraphicsSessionRenderStateProbe;
using Role = Core::SceneEditTransformDragRole;

// Sets up a workspace with one scene that holds an image and a camera grid, and publishes it once.
// A test then changes the edit state through the helpers, refreshes, and compares the delta or the
// committed state read from the graphics session with the editor's own snapshot. Gestures started
// by the helpers stay open until a test cancels them.
class SceneEditRefresh : public ::testing::Test
{
protected:
    // The order is fixed by what each step needs: the collection and layout come from the initial
    // setup, the scene needs the collection, and the items need the scene and the layout. The
    // refresh at the end brings them into the render state, so that later generations are counted
    // from a complete one.
    void SetUp() override
    {
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        CoreAndGraphicsRows());
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_NE(session_->GraphicsSession(), nullptr) << session_->Outcome().graphicsStartupMessage;

        Core::CollectionRecord collection;
        collection.name = L"Show";
        // Read through a virtual method, so a derived fixture can run the same setup at another
        // level. This works because SetUp runs after construction; a call in the constructor would
        // not reach the override.
        collection.functionality_level = FunctionalityLevel();
        Core::LayoutRecord layout;
        layout.name = L"Main";
        ASSERT_TRUE(Core().CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        // The layout's id is looked up in the domain state, where the layout just set up is the
        // active one.
        const std::shared_ptr<const Core::DomainSnapshot> domain = Core().AcquireDomainState();
        const auto active = std::find_if(domain->layouts.begin(), domain->layouts.end(),
                                         [](const Core::LayoutRecord& candidate) { return candidate.is_active; });
        ASSERT_NE(active, domain->layouts.end());
        layoutId_ = active->id;
        Core::SceneRecord scene;
        ASSERT_TRUE(Core().CreateScene(domain->collections.front().id, L"Edit", scene).Succeeded());
        sceneId_ = scene.id;
        imageItem_ = AddItem(L"Image", L"Logo");
        gridItem_ = AddItem(L"DynamicCameraGrid", L"Cameras");
        ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    }
    // GoogleTest runs this also when an assertion in SetUp has failed. session_ is set by then,
    // since it is made first.
    void TearDown() override
    {
        session_->BeginDestroy();
        session_.reset();
    }
    virtual std::int32_t FunctionalityLevel() const { return Core::kProFunctionalityLevel; }

    // Both accessors dereference without a check. SetUp has asserted the two pointers, but after
    // ResetGraphicsSession a test must not call Graphics() again.
    Core::CoreSession& Core() { return *session_->CoreSession(); }
    // The accessors share their names with the namespace aliases. In front of :: the language
    // looks up namespaces and types only, so Graphics::GraphicsSession still means the alias.
    Graphics::GraphicsSession& Graphics() { return *session_->GraphicsSession(); }

    // Creates the source first and then places it in the scene, since the item refers to the
    // source by id. It uses EXPECT because ASSERT works only in functions that return nothing;
    // after a failure the returned id may be of no use.
    std::wstring AddItem(const std::wstring& providerKey, const std::wstring& name)
    {
        Core::SourceDefinitionRecord source;
        EXPECT_TRUE(Core().CreateSourceDefinition(providerKey, name, source).Succeeded()) << name;
        Core::SceneItemRecord item;
        EXPECT_TRUE(Core().AddSourceToScene(sceneId_, layoutId_, source.id, item).Succeeded()) << name;
        return item.id;
    }

    // The committed state once what was handed over before has been taken in (at the
    // start of a frame, so two more frames are enough).
    Graphics::SceneRenderState Committed()
    {
        EXPECT_TRUE(Graphics().WaitForPublishedFrame(Graphics().RenderedFrames() + 2, 20'000));
        return Probe::Committed(Graphics());
    }

    // Returns a copy made under the session mutex, so a test can compare it with a delta after the
    // edit has gone on.
    Core::SceneEditSnapshot EditSnapshot()
    {
        std::lock_guard lock(Core().SessionMutex());
        return Core().SceneEdit().Snapshot();
    }

    // Starts a move of `itemId` and moves it by (40, 30).
    void Move(const std::wstring& itemId)
    {
        // Held from the reading of the domain state to the last update, so the gesture begins and
        // moves on one and the same workspace.
        std::lock_guard lock(Core().SessionMutex());
        const std::shared_ptr<const Core::DomainSnapshot> domain = Core().AcquireDomainState();
        Core::SceneEditSnapConfig snap;
        // Without snapping the new position depends on the pointer movement alone and not on what
        // lies near the item.
        snap.enabled = false;
        ASSERT_TRUE(Core().SceneEdit()
                        .BeginMove(*domain, sceneId_, layoutId_, {itemId}, 0.0, 0.0, snap, {{itemId, 100.0, 100.0}})
                        .Succeeded());
        // The pointer began at (0, 0), so these are both its position and its offset. The move is
        // not ended here; a test publishes it while it is running.
        ASSERT_TRUE(Core().SceneEdit().UpdateMove(40.0, 30.0, true).Succeeded());
    }

    // The pointer goes from (100, 100) to (150, 20), and the role decides whether that resizes or
    // rotates the item. A failed ASSERT in here leaves only this helper; the test that called it
    // goes on.
    void Drag(const std::wstring& itemId, Role role)
    {
        std::lock_guard lock(Core().SessionMutex());
        const std::shared_ptr<const Core::DomainSnapshot> domain = Core().AcquireDomainState();
        Core::SceneEditSnapConfig snap;
        snap.enabled = false;
        ASSERT_TRUE(Core().SceneEdit()
                        .BeginTransformDrag(*domain, sceneId_, layoutId_, itemId, role, 100.0, 100.0, snap,
                                            {{itemId, 100.0, 100.0}})
                        .Succeeded());
        ASSERT_TRUE(Core().SceneEdit().UpdateTransformDrag(150.0, 20.0, 0).Succeeded());
    }

    void Select(const std::vector<std::wstring>& itemIds)
    {
        std::lock_guard lock(Core().SessionMutex());
        // Replace drops the earlier selection, so the cases of a loop do not add up.
        ASSERT_TRUE(Core()
                        .SceneEdit()
                        .SetSelection(*Core().AcquireDomainState(), sceneId_, layoutId_, itemIds,
                                      Core::SceneEditSelectionMode::Replace)
                        .Succeeded());
    }

    // Selects a new Solid item, switches it to source size and drags its corner. True when
    // the drag previews new source settings, as such a drag does.
    bool StartSourceSizeDrag()
    {
        const std::wstring solid = AddItem(L"Solid", L"Colour");
        // The item was added after SetUp had published the scene, so it is brought into the render
        // state before it is dragged. A failure is returned as false, since ASSERT is not possible
        // in a function with a result.
        if (!session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded())
        {
            return false;
        }
        Select({solid});
        {
            // The lock is confined to this block because Drag takes the same mutex itself.
            std::lock_guard lock(Core().SessionMutex());
            if (!Core().SceneEdit().ToggleSourceSize(*Core().AcquireDomainState(), solid).Succeeded())
            {
                return false;
            }
        }
        Drag(solid, Role::BottomRight);
        const Core::SceneEditSnapshot edit = EditSnapshot();
        // The count is checked first, so that the first element is read only when it exists.
        return edit.transactionItems.size() == 1 && !edit.transactionItems[0].sourceSettingsPreview.empty();
    }

    // Declared before the session and therefore destroyed after it, as the session keeps its
    // database in this folder.
    Orvex::Tests::TemporaryFolder folder_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    std::wstring layoutId_;
    std::wstring sceneId_;
    std::wstring imageItem_;
    std::wstring gridItem_;
};

TEST_F(SceneEditRefresh, AMovePublishesItsDeltaWithoutRebuildingTheRenderState)
{
    // The generation of the committed render state grows with a rebuild. It is read before the
    // move and must be the same after the delta has been published.
    const std::uint64_t generation = Committed().generation;
    Move(imageItem_);
    const Core::SceneEditSnapshot edit = EditSnapshot();

    ASSERT_TRUE(session_->RefreshGraphicsSceneEditState().Succeeded());
    const Graphics::SceneEditRenderDelta delta = Probe::SceneEditState(Graphics());
    EXPECT_EQ(delta.revision, edit.revision);
    EXPECT_EQ(delta.layoutId, layoutId_);
    EXPECT_EQ(delta.sceneId, sceneId_);
    EXPECT_EQ(delta.selectedItemIds, edit.selectedItemIds);
    ASSERT_EQ(delta.items.size(), 1u);
    EXPECT_EQ(delta.items[0].itemId, imageItem_);
    EXPECT_EQ(delta.items[0].sceneId, sceneId_);
    ASSERT_EQ(edit.transactionItems.size(), 1u);
    // Compared with the editor's own transform instead of fixed numbers, because the position also
    // depends on where the item was placed when it was added.
    EXPECT_DOUBLE_EQ(delta.items[0].x, edit.transactionItems[0].currentTransform.x);
    EXPECT_DOUBLE_EQ(delta.items[0].y, edit.transactionItems[0].currentTransform.y);
    // Rules out that the comparison above passed with an item that never moved.
    EXPECT_NE(edit.transactionItems[0].currentTransform.x, 0.0);
    // Committed waits two more frames, so a rebuild handed over in the meantime would be visible
    // here.
    EXPECT_EQ(Committed().generation, generation);

    // The end of the gesture publishes a delta without items.
    {
        std::lock_guard lock(Core().SessionMutex());
        ASSERT_TRUE(Core().SceneEdit().CancelMove().Succeeded());
    }
    // Called with a successful core result, as after an edit: publishing the new edit state is
    // part of completing the operation, and no separate refresh is made.
    ASSERT_TRUE(session_->CompleteCoreEditOperation(Core::CoreOk()).Succeeded());
    const Graphics::SceneEditRenderDelta ended = Probe::SceneEditState(Graphics());
    EXPECT_EQ(ended.revision, EditSnapshot().revision);
    // Cancelling counts as a change too, so the empty delta can be told from the one before it.
    EXPECT_GT(ended.revision, delta.revision);
    EXPECT_TRUE(ended.items.empty());
}

// The provider is asked again by raising the source demand generation. The last case shows that it
// depends on the item as well as on the gesture: moving the image raises nothing.
TEST_F(SceneEditRefresh, MovingOrResizingACameraGridAsksItsProviderAgainButRotatingDoesNot)
{
    struct Case
    {
        const char* name;
        bool grid;
        bool move;
        Role role;
        std::uint64_t raised;
    };
    const std::vector<Case> cases = {
        {"move of the grid", true, true, Role::None, 1},
        {"resize of the grid", true, false, Role::BottomRight, 1},
        {"rotation of the grid", true, false, Role::Rotate, 0},
        {"move of the image", false, true, Role::None, 0},
    };
    for (const Case& test : cases)
    {
        const std::wstring& item = test.grid ? gridItem_ : imageItem_;
        if (test.move)
        {
            Move(item);
        }
        else
        {
            Drag(item, test.role);
        }
        // Read when the gesture has begun and just before the refresh, so that the difference is
        // the work of this one refresh.
        const std::uint64_t before = session_->LatestSourceDemandGeneration();
        ASSERT_TRUE(session_->RefreshGraphicsSceneEditState().Succeeded()) << test.name;
        EXPECT_EQ(session_->LatestSourceDemandGeneration(), before + test.raised) << test.name;
        // The delta is handed over in each case, whether or not the provider is asked.
        EXPECT_EQ(Probe::SceneEditState(Graphics()).items.size(), 1u) << test.name;
        // Held to the end of the loop body. The gesture has to be ended before the next round
        // starts another, with the cancel that belongs to its kind.
        std::lock_guard lock(Core().SessionMutex());
        ASSERT_TRUE((test.move ? Core().SceneEdit().CancelMove() : Core().SceneEdit().CancelTransformDrag()).Succeeded());
    }
}

TEST_F(SceneEditRefresh, ADragThatPreviewsNewSourceSettingsRebuildsTheRenderState)
{
    // Taken before the drag, as the check at the end needs the revision handed over last.
    const Graphics::SceneEditRenderDelta before = Probe::SceneEditState(Graphics());
    ASSERT_TRUE(StartSourceSizeDrag());

    // StartSourceSizeDrag refreshes the render state itself, so the generation is read only after
    // it.
    const std::uint64_t generation = Committed().generation;
    ASSERT_TRUE(session_->RefreshGraphicsSceneEditState().Succeeded());
    EXPECT_GT(Committed().generation, generation);
    // The full refresh carries the edit; no delta is handed over.
    EXPECT_EQ(Probe::SceneEditState(Graphics()).revision, before.revision);
}

// A full refresh that drew previewed settings leaves a flag behind. The next update must rebuild
// once more even if the drag is gone, since the render state still holds the previewed sources and
// a delta does not carry source settings. That rebuild clears the flag.
TEST_F(SceneEditRefresh, TheFirstUpdateAfterASourceSizeDragStillRebuildsThenDeltasFollow)
{
    ASSERT_TRUE(StartSourceSizeDrag());
    ASSERT_TRUE(session_->RefreshGraphicsSceneEditState().Succeeded());
    {
        std::lock_guard lock(Core().SessionMutex());
        // With the drag cancelled the edit has no previewed settings left, so from here on the
        // flag alone can cause a rebuild.
        ASSERT_TRUE(Core().SceneEdit().CancelTransformDrag().Succeeded());
    }
    const std::uint64_t handedRevision = Probe::SceneEditState(Graphics()).revision;
    // A lightweight refresh leaves the sources alone, so the flag stays.
    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, true).Succeeded());

    // Read after the lightweight refresh, which publishes a render state of its own and must not
    // be mistaken for the rebuild.
    std::uint64_t generation = Committed().generation;
    ASSERT_TRUE(session_->RefreshGraphicsSceneEditState().Succeeded());
    EXPECT_GT(Committed().generation, generation);
    // A rebuild hands over no delta, so the revision last handed over stands still.
    EXPECT_EQ(Probe::SceneEditState(Graphics()).revision, handedRevision);

    generation = Committed().generation;
    // The flag is used up, so this update leaves the generation alone and hands over the current
    // revision as a delta.
    ASSERT_TRUE(session_->RefreshGraphicsSceneEditState().Succeeded());
    EXPECT_EQ(Committed().generation, generation);
    EXPECT_EQ(Probe::SceneEditState(Graphics()).revision, EditSnapshot().revision);
    // Shows that the delta is a new one: had the revision not moved since the drag began, the
    // check before it would prove nothing.
    EXPECT_NE(EditSnapshot().revision, handedRevision);
}

// The selection is led from the asset item to its layer on the way to the render thread. Both ways
// there, the delta and the full render state, must give the same ids.
TEST_F(SceneEditRefresh, AnAssetItemIsShownSelectedAsTheLayerItStandsFor)
{
    const std::shared_ptr<const Core::DomainSnapshot> before = Core().AcquireDomainState();
    const auto image = std::find_if(before->scene_items.begin(), before->scene_items.end(),
                                    [&](const Core::SceneItemRecord& item) { return item.id == imageItem_; });
    ASSERT_NE(image, before->scene_items.end());
    Core::SceneItemRecord layer;
    // The second item uses the same source as the image. Once it sits in the group, the image item
    // outside it is the one that stands for this layer.
    ASSERT_TRUE(Core().AddSourceToScene(sceneId_, layoutId_, image->source_id, layer).Succeeded());
    Core::SourceDefinitionRecord group;
    Core::SceneItemRecord groupItem;
    ASSERT_TRUE(Core().GroupSceneItems(sceneId_, L"Layers", {layer.id}, group, groupItem).Succeeded());
    // No edit makes a multilayer source yet: the group is committed as one, the image item
    // outside it becoming its layer's asset item.
    Core::DomainSnapshot layered = *Core().AcquireDomainState();
    for (Core::SourceDefinitionRecord& source : layered.source_definitions)
    {
        // The type value and the provider key are changed together, so the definition does not
        // name two different kinds of source.
        if (source.id == group.id)
        {
            source.source_type_value = static_cast<std::uint32_t>(Core::SourceType::Multilayer);
            source.provider_key = L"Multilayer";
        }
    }
    // Serves here to put the altered snapshot in place as the current domain state.
    ASSERT_TRUE(Core().RollbackRecordedDomainMutation(layered).Succeeded());
    // Selected only now, because the selection is made against the domain state with the layer in
    // it.
    Select({imageItem_, gridItem_});

    ASSERT_TRUE(session_->RefreshGraphicsSceneEditState().Succeeded());
    // The order of the selection is kept: the layer takes the place of the image item and the grid
    // stays second.
    const std::vector<std::wstring> routed = {layer.id, gridItem_};
    EXPECT_EQ(Probe::SceneEditState(Graphics()).selectedItemIds, routed);
    // The editor still holds the ids that were selected; the routing applies to what is drawn.
    EXPECT_EQ(EditSnapshot().selectedItemIds, (std::vector<std::wstring>{imageItem_, gridItem_}));
    // A full render state shows the same selection.
    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, true).Succeeded());
    EXPECT_EQ(Committed().editSelection, routed);
}

TEST_F(SceneEditRefresh, ALockedPreviewHandsOverOnlyASingleDrawingItemSelected)
{
    const std::wstring drawing = AddItem(L"Draw", L"Pen");
    struct Case
    {
        bool locked;
        std::vector<std::wstring> selected;
        std::vector<std::wstring> handed;
    };
    // A drawing item selected alone passes a locked preview. With the image beside it nothing is
    // handed over, not even the drawing. Unlocked, the same two items both pass.
    const std::vector<Case> cases = {
        {true, {drawing}, {drawing}},
        {true, {drawing, imageItem_}, {}},
        {false, {drawing, imageItem_}, {drawing, imageItem_}},
    };
    for (std::size_t index = 0; index < cases.size(); ++index)
    {
        SCOPED_TRACE(index);
        ASSERT_TRUE(
            Core().SetSettingValue(L"workspace.preview.locked", Core::SettingValue::Boolean(cases[index].locked))
                .Succeeded());
        Select(cases[index].selected);
        ASSERT_TRUE(session_->RefreshGraphicsSceneEditState().Succeeded());
        EXPECT_EQ(Probe::SceneEditState(Graphics()).selectedItemIds, cases[index].handed);
        // Only what is drawn is restricted: the editor keeps its selection.
        EXPECT_EQ(EditSnapshot().selectedItemIds, cases[index].selected);
    }
}

// Runs the setup of the base fixture with the normal level in the collection, through the override
// that SetUp calls.
class SceneEditRefreshAtTheReducedLevel : public SceneEditRefresh
{
protected:
    std::int32_t FunctionalityLevel() const override { return Core::kNormalFunctionalityLevel; }
};

// The lock and the selection are those of the case that hands over nothing at the Pro level; here
// both items pass.
TEST_F(SceneEditRefreshAtTheReducedLevel, ALockedPreviewIsNeverRestricted)
{
    const std::wstring drawing = AddItem(L"Draw", L"Pen");
    ASSERT_TRUE(Core().SetSettingValue(L"workspace.preview.locked", Core::SettingValue::Boolean(true)).Succeeded());
    Select({drawing, imageItem_});
    ASSERT_TRUE(session_->RefreshGraphicsSceneEditState().Succeeded());
    EXPECT_EQ(Probe::SceneEditState(Graphics()).selectedItemIds, (std::vector<std::wstring>{drawing, imageItem_}));
}

TEST_F(SceneEditRefresh, WithoutAGraphicsSessionNothingIsPublished)
{
    // Leaves a running edit behind, so there is something that could be published.
    Move(imageItem_);
    session_->ResetGraphicsSession();
    // A missing graphics session counts as success, so an edit does not fail for want of a place
    // to draw it.
    EXPECT_TRUE(session_->RefreshGraphicsSceneEditState().Succeeded());
}

} // namespace
