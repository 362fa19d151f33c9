// The scene-edit copy of the workspace a running session's core projects shows a
// dynamic media source's motion templates as the render does, without storing them.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/RenderStateDynamicMediaTemplates.h"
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

// Builds a one-box show in a fresh database and compares two views of it: the stored domain from
// AcquireDomainState and the edit copy that ProjectSceneEditDomain fills. The steps depend on each
// other: setup supplies the collection and layout, the box needs the scene and the media source,
// and the template is attached to that source before projecting. The edit copy must then hold an
// extra item and an extra source under synthetic ids, while a newly acquired stored domain must
// not hold the item.
TEST(SceneEditTemplateProjection, TheEditCopyHoldsTheTemplatesOfADynamicMediaBox)
{
    Orvex::Tests::TemporaryFolder folder;
    ScopedCapture capture;
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    ApplicationSession session(std::vector<std::wstring>{DatabaseArgument(folder)}, std::move(tables));
    Core::CoreSession& core = *session.CoreSession();
    ASSERT_TRUE(CompleteShowSetup(core));
    std::shared_ptr<const Core::DomainSnapshot> domain = core.AcquireDomainState();
    const std::wstring collectionId = domain->collections.front().id;
    // The iterator points into the snapshot held by domain. It is last used when the box is added,
    // before domain is replaced by a newer snapshot at the end of the test.
    const auto active = std::find_if(domain->layouts.begin(), domain->layouts.end(),
                                     [](const Core::LayoutRecord& candidate) { return candidate.is_active; });
    ASSERT_NE(active, domain->layouts.end());

    Core::SceneRecord scene;
    ASSERT_TRUE(core.CreateScene(collectionId, L"News", scene).Succeeded());
    Core::SourceDefinitionRecord media;
    ASSERT_TRUE(core.CreateSourceDefinition(L"DynamicMedia", L"Playlist", {}, media).Succeeded());
    Core::SceneItemRecord box;
    ASSERT_TRUE(core.AddSourceToScene(scene.id, active->id, media.id, box).Succeeded());
    Core::DynamicMediaTemplateRecord added;
    ASSERT_TRUE(core.AddDynamicMediaTemplate(media.id, L"lower-third", L"Lower third", added).Succeeded());

    Core::DomainSnapshot projected;
    const Core::CoreResult projection = core.ProjectSceneEditDomain(projected);
    ASSERT_TRUE(projection.Succeeded()) << std::string(projection.message.begin(), projection.message.end());
    // The expected ids are computed with the runtime's own helper from the owner and the template:
    // the box and template give the item id, the media source and template give the source id.
    // Changing the order of the parts would look for different ids.
    const std::wstring itemId = DynamicMediaTemplateSyntheticIdentity(L"item", {box.id, added.id});
    const std::wstring sourceId = DynamicMediaTemplateSyntheticIdentity(L"source", {media.id, added.id});
    const auto item = std::find_if(projected.scene_items.begin(), projected.scene_items.end(),
                                   [&](const Core::SceneItemRecord& candidate) { return candidate.id == itemId; });
    ASSERT_NE(item, projected.scene_items.end());
    EXPECT_EQ(item->source_id, sourceId);
    EXPECT_EQ(item->scene_id, scene.id);
    EXPECT_TRUE(std::any_of(projected.source_definitions.begin(), projected.source_definitions.end(),
                            [&](const Core::SourceDefinitionRecord& source)
                            { return source.id == sourceId && source.provider_key == L"MotionTemplate"; }));

    // The snapshot acquired earlier predates the scene and the box, so it could not show whether
    // projecting had stored anything. A new one is needed for this check.
    domain = core.AcquireDomainState();
    EXPECT_TRUE(std::none_of(domain->scene_items.begin(), domain->scene_items.end(),
                             [&](const Core::SceneItemRecord& stored) { return stored.id == itemId; }));
    session.BeginDestroy();
}

} // namespace
