// A virtual set editor preview in a running session with source providers: the sources
// its preview scene places run while the preview is installed, and stop with it.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/virtualsets/VirtualSetRecords.h"
#include "runtime/session/ApplicationSession.h"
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

// Starts a session whose rows include source providers, over a database in a temporary folder, and
// watches whether one source that no scene uses is running. SetUp works in a fixed order: the
// initial setup creates the collection and layout, a snapshot taken afterwards yields their ids,
// then the source is created and the render state refreshed. The test installs a preview that
// places the source and takes it away again, reading the provider tables after each step.
constexpr wchar_t kPreviewId[] = L"vsp-00000000000000000000000000000042";

class SourceSyncVirtualSetPreview : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        AppendMotionSessionRows(tables);
        AppendSourceProviderSessionRows(tables);
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        // Core() dereferences this pointer without a check, so a null must end SetUp here.
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_NE(session_->SourceProviders(), nullptr);
        Core::CollectionRecord collection;
        collection.name = L"Show";
        collection.functionality_level = Core::kProFunctionalityLevel;
        Core::LayoutRecord layout;
        layout.name = L"Main";
        ASSERT_TRUE(Core().CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        // Holding the snapshot keeps its vectors alive while the iterators below point into them;
        // the ids are copied out as strings.
        const auto domain = Core().AcquireDomainState();
        const auto active = std::find_if(domain->layouts.begin(), domain->layouts.end(),
                                         [](const Core::LayoutRecord& record) { return record.is_active; });
        ASSERT_NE(active, domain->layouts.end());
        layoutId_ = active->id;
        const auto current = std::find_if(domain->collections.begin(), domain->collections.end(),
                                          [](const Core::CollectionRecord& record) { return record.is_active; });
        ASSERT_NE(current, domain->collections.end());
        previewSceneId_ = current->preview_scene_id;
        // A source no scene places: only the preview can make it run.
        ASSERT_TRUE(Core().CreateSourceDefinition(L"Solid", L"Backdrop", backdrop_).Succeeded());
        ASSERT_TRUE(session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    }
    void TearDown() override
    {
        // Destruction is begun before the object is released, and both happen while folder_ and
        // capture_ still exist, because members go after TearDown.
        session_->BeginDestroy();
        session_.reset();
    }

    Core::CoreSession& Core() { return *session_->CoreSession(); }
    bool Running(const std::wstring& sourceId) const
    {
        // A new snapshot is taken on each call, so an answer from before a preview change is not
        // reused.
        return session_->SourceProviderBindingTablesSnapshot().running.contains(sourceId);
    }

    Orvex::Tests::TemporaryFolder folder_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    std::wstring layoutId_;
    std::wstring previewSceneId_;
    Core::SourceDefinitionRecord backdrop_;
};

TEST_F(SourceSyncVirtualSetPreview, ThePreviewRunsTheSourcesItPlacesUntilItIsRemoved)
{
    // Without this baseline, the later true could come from something other than the preview.
    ASSERT_FALSE(Running(backdrop_.id));

    auto preview = std::make_shared<VirtualSets::ScenePreview>();
    preview->Id = kPreviewId;
    preview->SceneId = previewSceneId_;
    preview->LayoutId = layoutId_;
    preview->SetId = L"library-set";
    preview->LayersOnly = true;
    VirtualSets::Placement placement;
    placement.SourceId = backdrop_.id;
    preview->Placements.push_back(placement);
    ASSERT_TRUE(session_->SetVirtualSetPreview(preview, kPreviewId).Succeeded());
    EXPECT_TRUE(Running(backdrop_.id));

    // With a null preview there is no Id field to read, so the second argument alone names the
    // preview to remove.
    ASSERT_TRUE(session_->SetVirtualSetPreview(nullptr, kPreviewId).Succeeded());
    EXPECT_FALSE(Running(backdrop_.id));
}

} // namespace
