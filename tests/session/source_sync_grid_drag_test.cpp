// A dynamic camera grid dragged in the editor of a running session: the program shows
// it, a counting provider stands in for the grid's, and the drag's refresh hands the
// provider the dragged size while the drag lasts.

#include "support/source_sync_providers.h"

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace
{

using namespace Orvex::Native;
using namespace OrvexSessionTest;
using Runtime::ApplicationSession;
using Role = Core::SceneEditTransformDragRole;
namespace Providers = Runtime::Providers;

// Builds a real session on a temporary database, swaps in the counting provider and starts one
// grid source, so the test begins with exactly one provider session created.
class SourceSyncGridDrag : public testing::Test
{
protected:
    void SetUp() override
    {
        Runtime::ApplicationSessionTables tables = CoreAndGraphicsRows();
        Runtime::AppendMotionSessionRows(tables);
        Runtime::AppendSourceProviderSessionRows(tables);
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        // A fatal failure in SetUp skips the test body, but TearDown still runs; session_ is
        // already set by then, so its calls have an object to work on.
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_NE(session_->GraphicsSession(), nullptr) << session_->Outcome().graphicsStartupMessage;
        ASSERT_NE(session_->SourceProviders(), nullptr);

        Core::CollectionRecord collection;
        collection.name = L"Show";
        collection.functionality_level = Core::kProFunctionalityLevel;
        Core::LayoutRecord layout;
        layout.name = L"Main";
        ASSERT_TRUE(Core().CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        // Taken after the initial setup, so the snapshot holds the layout and program scene whose
        // ids the rest of the fixture needs.
        const std::shared_ptr<const Core::DomainSnapshot> domain = Core().AcquireDomainState();
        const auto active = std::find_if(domain->layouts.begin(), domain->layouts.end(),
                                         [](const Core::LayoutRecord& candidate) { return candidate.is_active; });
        ASSERT_NE(active, domain->layouts.end());
        layoutId_ = active->id;
        sceneId_ = domain->collections.front().program_scene_id;
        ASSERT_FALSE(sceneId_.empty());

        // The counting provider takes the grid's place in the catalog.
        session_->SourceProviders()->UnregisterProvider(L"DynamicCameraGrid");
        // Registered under the same type name and number as the provider just removed, so grid
        // sources resolve to it. The fixture keeps a shared pointer to read the counts later.
        grid_ = std::make_shared<SourceSyncProviders::CountingFactory>(
            L"DynamicCameraGrid", static_cast<std::uint32_t>(Core::SourceType::DynamicCameraGrid), 1);
        ASSERT_TRUE(session_->SourceProviders()->RegisterProvider(grid_).Succeeded());

        Core::SourceDefinitionRecord source;
        ASSERT_TRUE(Core().CreateSourceDefinition(L"DynamicCameraGrid", L"Cameras", source).Succeeded());
        Core::SceneItemRecord item;
        ASSERT_TRUE(Core().AddSourceToScene(sceneId_, layoutId_, source.id, item).Succeeded());
        itemId_ = item.id;
        sourceId_ = source.id;

        // A display showing the program makes its sources run.
        Runtime::SourceDemandDisplayEntry display;
        display.displayKind = 1;
        display.demandsSources = true;
        // The feed names a layout and no scene.
        display.feed.kind = 2;
        display.feed.layoutId = layoutId_;
        session_->SetSourceDemandDisplay(1, display);
        ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
        // The baseline for the test: later checks expect this count to stay at 1 while updates
        // rise.
        ASSERT_EQ(grid_->counts->creates, 1);
    }
    void TearDown() override
    {
        // The session is shut down and released here, while folder_, which holds its database,
        // still exists.
        session_->BeginDestroy();
        session_.reset();
    }

    // The method can share its name with the Core namespace because a name before :: is looked up
    // only among namespaces, types and templates.
    Core::CoreSession& Core() { return *session_->CoreSession(); }

    // Returns a copy, so contexts taken before, during and after the drag can be compared. The at
    // call throws if the source has no running entry.
    Providers::SourceProviderRuntimeRenderContext RunningContext() const
    {
        return session_->SourceProviderBindingTablesSnapshot().running.at(sourceId_).renderContext;
    }

    // Declared before session_ so that it is destroyed after it, even if the session were still
    // alive at that point.
    Orvex::Tests::TemporaryFolder folder_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    std::shared_ptr<SourceSyncProviders::CountingFactory> grid_;
    std::wstring layoutId_;
    std::wstring sceneId_;
    std::wstring itemId_;
    std::wstring sourceId_;
};

// Follows the grid's canvas size through three stages: at rest, during a drag and after the drag
// is cancelled.
TEST_F(SourceSyncGridDrag, ADraggedGridIsAskedForAPictureAtTheDraggedSize)
{
    const Providers::SourceProviderRuntimeRenderContext before = RunningContext();
    ASSERT_TRUE(before.hasLayout);
    EXPECT_EQ(before.sceneItemId, itemId_);
    {
        // The session mutex is held from reading the snapshot through starting and moving the
        // drag; the block ends the lock before the refresh is called.
        std::lock_guard lock(Core().SessionMutex());
        const std::shared_ptr<const Core::DomainSnapshot> domain = Core().AcquireDomainState();
        Core::SceneEditSnapConfig snap;
        // Snapping is off so that it cannot alter the requested movement.
        snap.enabled = false;
        ASSERT_TRUE(Core()
                        .SceneEdit()
                        .BeginTransformDrag(*domain, sceneId_, layoutId_, itemId_, Role::BottomRight, 100.0, 100.0,
                                            snap, {{itemId_, 100.0, 100.0}})
                        .Succeeded());
        // Negative offsets on the bottom-right handle pull that corner inwards, which is why the
        // width is expected to shrink below.
        ASSERT_TRUE(Core().SceneEdit().UpdateTransformDrag(-150.0, -120.0, 0).Succeeded());
    }
    // Refreshing the edit state alone must be enough to carry the drag to the provider.
    ASSERT_TRUE(session_->RefreshGraphicsSceneEditState().Succeeded());

    // The running session is updated in place with the dragged extent.
    const Providers::SourceProviderRuntimeRenderContext dragged = RunningContext();
    EXPECT_EQ(grid_->counts->creates, 1);
    EXPECT_EQ(grid_->counts->updates, 1);
    EXPECT_EQ(dragged.sceneItemId, itemId_);
    // Either dimension may make the pair differ; the next check adds the direction, a smaller
    // width.
    EXPECT_NE(std::make_pair(dragged.canvasWidth, dragged.canvasHeight),
              std::make_pair(before.canvasWidth, before.canvasHeight));
    EXPECT_LT(dragged.canvasWidth, before.canvasWidth);

    // Once the drag is gone the grid goes back to the size the item keeps.
    {
        std::lock_guard lock(Core().SessionMutex());
        ASSERT_TRUE(Core().SceneEdit().CancelTransformDrag().Succeeded());
    }
    ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    const Providers::SourceProviderRuntimeRenderContext restored = RunningContext();
    // One update came from the drag and one from the return to the stored size, so the same
    // provider session served all three stages.
    EXPECT_EQ(grid_->counts->updates, 2);
    EXPECT_EQ(std::make_pair(restored.canvasWidth, restored.canvasHeight),
              std::make_pair(before.canvasWidth, before.canvasHeight));
}

} // namespace
