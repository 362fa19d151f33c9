// A refresh of a running session draws a dynamic media source's motion templates as
// motion template items above its box, without storing them.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/RenderStateDynamicMediaTemplates.h"
#include "tests/session/support/graphics_session_probe.h"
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
namespace Graphics = Orvex::Native::Graphics;
using Probe = Graphics::GraphicsSessionRenderStateProbe;

// Runs a whole application session, core and graphics together, on a database in a temporary
// folder, so the test takes the same way from stored rows to render state as a real refresh.
class MotionRenderDynamicTemplateRefresh : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        CoreAndGraphicsRows());
        ASSERT_NE(session_->CoreSession(), nullptr);
        // Both pointers are checked here because Core() and Graphics() dereference them. A failed
        // assertion in SetUp keeps the test body from running, while TearDown still ends the
        // session.
        ASSERT_NE(session_->GraphicsSession(), nullptr) << session_->Outcome().graphicsStartupMessage;
    }
    void TearDown() override
    {
        // Shutdown is begun before the object is released, and both happen here, while folder_
        // with the database still exists.
        session_->BeginDestroy();
        session_.reset();
    }

    Core::CoreSession& Core() { return *session_->CoreSession(); }
    Graphics::GraphicsSession& Graphics() { return *session_->GraphicsSession(); }

    // Declared before the session, so it is destroyed after it.
    Orvex::Tests::TemporaryFolder folder_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
};

// Stores a scene, a media source, its box and a template through the core session, refreshes, and
// then looks for the template in the state that the graphics session has committed.
TEST_F(MotionRenderDynamicTemplateRefresh, ARefreshPublishesTheTemplateAboveItsBox)
{
    Core::CollectionRecord collection;
    collection.name = L"Show";
    Core::LayoutRecord layout;
    layout.name = L"Main";
    ASSERT_TRUE(Core().CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
    // A read-only snapshot of this moment. It serves only to find the ids, and the check at the
    // end acquires a new one.
    std::shared_ptr<const Core::DomainSnapshot> domain = Core().AcquireDomainState();
    const std::wstring collectionId = domain->collections.front().id;
    const auto active = std::find_if(domain->layouts.begin(), domain->layouts.end(),
                                     [](const Core::LayoutRecord& candidate) { return candidate.is_active; });
    ASSERT_NE(active, domain->layouts.end());
    // Copied out, because the iterator points into a snapshot that is replaced later.
    const std::wstring layoutId = active->id;

    Core::SceneRecord scene;
    ASSERT_TRUE(Core().CreateScene(collectionId, L"News", scene).Succeeded());
    // The box plays its content with a saved fade.
    Core::SavedSceneTransitionRecord fade;
    fade.collection_id = collectionId;
    fade.name = L"Content fade";
    // Receives the stored record, whose id the media source needs below; the record passed in has
    // none set.
    Core::SavedSceneTransitionRecord savedFade;
    ASSERT_TRUE(Core().CreateSavedSceneTransition(fade, savedFade, true).Succeeded());
    Core::SourceDefinitionRecord media;
    ASSERT_TRUE(Core()
                    .CreateSourceDefinition(L"DynamicMedia", L"Playlist",
                                            {{L"contentTransition", Core::SettingValue::Text(savedFade.id)}}, media)
                    .Succeeded());
    Core::SceneItemRecord box;
    ASSERT_TRUE(Core().AddSourceToScene(scene.id, layoutId, media.id, box).Succeeded());
    Core::DynamicMediaTemplateRecord added;
    // The test installs no template called "lower-third". It only checks that the item and its
    // source id arrive, not what is drawn.
    ASSERT_TRUE(Core().AddDynamicMediaTemplate(media.id, L"lower-third", L"Lower third", added).Succeeded());

    const RuntimeResult refreshed = session_->RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    ASSERT_TRUE(refreshed.Succeeded()) << refreshed.operation << ": " << refreshed.message;
    // Waits for two frames more than have been rendered so far, so the state read next comes from
    // rendering that went on after the refresh.
    ASSERT_TRUE(Graphics().WaitForPublishedFrame(Graphics().RenderedFrames() + 2, 20'000));
    const Graphics::SceneRenderState state = Probe::Committed(Graphics());

    // Built from the stored ids by the function that the projection's own tests use for its ids,
    // so the lookup matches exactly one box and one template.
    const std::wstring itemId = DynamicMediaTemplateSyntheticIdentity(L"item", {box.id, added.id});
    const std::wstring sourceId = DynamicMediaTemplateSyntheticIdentity(L"source", {media.id, added.id});
    const auto rendered =
        std::find_if(state.scenes.begin(), state.scenes.end(),
                     [&scene](const Graphics::SceneRenderScene& candidate) { return candidate.id == scene.id; });
    ASSERT_NE(rendered, state.scenes.end());
    const auto item =
        std::find_if(rendered->items.begin(), rendered->items.end(),
                     [&itemId](const Graphics::SceneRenderItem& candidate) { return candidate.id == itemId; });
    ASSERT_NE(item, rendered->items.end());
    // The item has to point to the synthetic source and not to the media source that its box
    // plays.
    EXPECT_EQ(item->sourceId, sourceId);

    // The stored workspace never holds the synthetic rows.
    domain = Core().AcquireDomainState();
    // Looks at a newly acquired state, since the older snapshot could not show rows added by the
    // refresh. Items and sources are checked separately, as the projection makes both.
    EXPECT_TRUE(std::none_of(domain->scene_items.begin(), domain->scene_items.end(),
                             [&itemId](const Core::SceneItemRecord& stored) { return stored.id == itemId; }));
    EXPECT_TRUE(std::none_of(domain->source_definitions.begin(), domain->source_definitions.end(),
                             [&sourceId](const Core::SourceDefinitionRecord& stored)
                             { return stored.id == sourceId; }));
}

} // namespace
