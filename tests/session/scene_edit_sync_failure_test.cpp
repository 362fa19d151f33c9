// A scene edit whose synchronised followers cannot be projected, as a running session
// meets it: the refresh fails, the graphics session keeps the delta it had, and the
// reason reaches the diagnostics.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/graphics_session_probe.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

// Domain ids are ASCII.
std::string Ascii(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

struct StoredScenes
{
    std::wstring layoutId;
    std::wstring originSceneId;
    std::wstring originItemId;
    std::wstring followerItemId;
};

// A scene "Origin" holding an image, and its duplicate following its transforms.
void StoreSynchronisedScenes(const Orvex::Tests::TemporaryFolder& folder, StoredScenes& stored)
{
    ApplicationSession first({DatabaseArgument(folder)}, CoreAndGraphicsRows());
    ASSERT_NE(first.CoreSession(), nullptr);
    Core::CoreSession& core = *first.CoreSession();
    Core::CollectionRecord collection;
    collection.name = L"Show";
    collection.functionality_level = Core::kProFunctionalityLevel;
    Core::LayoutRecord layout;
    layout.name = L"Main";
    ASSERT_TRUE(core.CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
    std::shared_ptr<const Core::DomainSnapshot> domain = core.AcquireDomainState();
    const auto active = std::find_if(domain->layouts.begin(), domain->layouts.end(),
                                     [](const Core::LayoutRecord& candidate) { return candidate.is_active; });
    ASSERT_NE(active, domain->layouts.end());
    stored.layoutId = active->id;

    Core::SceneRecord origin;
    ASSERT_TRUE(core.CreateScene(domain->collections.front().id, L"Origin", origin).Succeeded());
    stored.originSceneId = origin.id;
    Core::SourceDefinitionRecord source;
    ASSERT_TRUE(core.CreateSourceDefinition(L"Image", L"Logo", source).Succeeded());
    Core::SceneItemRecord item;
    ASSERT_TRUE(core.AddSourceToScene(origin.id, stored.layoutId, source.id, item).Succeeded());
    stored.originItemId = item.id;
    Core::SceneRecord follower;
    ASSERT_TRUE(core.DuplicateScene(origin.id, L"Follower", follower).Succeeded());
    ASSERT_TRUE(core.SetSceneSettings(follower.id, L"Follower", 0, L"", true, true, true, true, L"", false, false,
                                      false, false, true, true, 0, 0, 0, std::nullopt, std::nullopt, std::nullopt,
                                      std::nullopt, std::nullopt)
                    .Succeeded());
    domain = core.AcquireDomainState();
    const auto followerItem =
        std::find_if(domain->scene_items.begin(), domain->scene_items.end(),
                     [&](const Core::SceneItemRecord& candidate) { return candidate.scene_id == follower.id; });
    ASSERT_NE(followerItem, domain->scene_items.end());
    ASSERT_EQ(followerItem->transform_origin, stored.originItemId);
    stored.followerItemId = followerItem->id;
    first.BeginDestroy();
}

TEST(SceneEditSyncFailure, AMoveWhoseFollowerCannotBeProjectedFailsAndKeepsThePublishedEditState)
{
    Orvex::Tests::TemporaryFolder folder;
    StoredScenes stored;
    ASSERT_NO_FATAL_FAILURE(StoreSynchronisedScenes(folder, stored));

    // A set-up workspace gives every item a geometry in every layout of its collection on
    // opening, or refuses to open. A file whose collection rows are gone opens as not yet
    // set up and keeps what it read: here the follower also has a geometry in a layout its
    // origin has none in. Its scenes are hidden so that they need no tab.
    const std::string statement =
        "sqlite3 '" + (folder.Path() / "core.db").string() +
        "' \"DELETE FROM core_collections; DELETE FROM core_scene_tab_memberships; "
        "DELETE FROM core_scene_tab_settings; DELETE FROM core_scene_tabs; UPDATE core_scenes SET is_hidden = 1; "
        "INSERT INTO core_scene_item_layout_states SELECT 'lay_gone', scene_item_id, alignment, x, y, scale_x, "
        "scale_y, rotation_degrees, crop_left, crop_top, crop_right, crop_bottom, bounds_type, bounds_alignment, "
        "bounds_width, bounds_height, updated_utc FROM core_scene_item_layout_states WHERE scene_item_id = '" +
        Ascii(stored.followerItemId) + "';\"";
    ASSERT_EQ(std::system(statement.c_str()), 0);

    ScopedCapture capture;
    ApplicationSessionTables rows = CoreAndGraphicsRows();
    AppendRenderStateRows(rows);
    ApplicationSession session({DatabaseArgument(folder)}, std::move(rows));
    ASSERT_NE(session.CoreSession(), nullptr) << Ascii(session.Outcome().coreStartupMessage);
    ASSERT_NE(session.GraphicsSession(), nullptr) << session.Outcome().graphicsStartupMessage;
    Core::CoreSession& core = *session.CoreSession();
    Graphics::GraphicsSession& graphics = *session.GraphicsSession();

    // What the graphics session holds before the move: the selected origin item.
    {
        std::lock_guard lock(core.SessionMutex());
        ASSERT_TRUE(core.SceneEdit()
                        .SetSelection(*core.AcquireDomainState(), stored.originSceneId, stored.layoutId,
                                      {stored.originItemId}, Core::SceneEditSelectionMode::Replace)
                        .Succeeded());
    }
    ASSERT_TRUE(session.RefreshGraphicsSceneEditState().Succeeded());
    const Graphics::SceneEditRenderDelta before = Probe::SceneEditState(graphics);
    ASSERT_EQ(before.selectedItemIds, std::vector<std::wstring>{stored.originItemId});

    {
        std::lock_guard lock(core.SessionMutex());
        Core::SceneEditSnapConfig snap;
        snap.enabled = false;
        ASSERT_TRUE(core.SceneEdit()
                        .BeginMove(*core.AcquireDomainState(), stored.originSceneId, stored.layoutId,
                                   {stored.originItemId}, 0.0, 0.0, snap, {{stored.originItemId, 100.0, 100.0}})
                        .Succeeded());
        ASSERT_TRUE(core.SceneEdit().UpdateMove(40.0, 30.0, true).Succeeded());
        ASSERT_GT(core.SceneEdit().Snapshot().revision, before.revision);
    }
    const Outcome refreshed = Take(session.RefreshGraphicsSceneEditState());
    EXPECT_EQ(refreshed.code, 8u);
    EXPECT_EQ(refreshed.message, L"Scene editing state could not be updated.");

    const Graphics::SceneEditRenderDelta after = Probe::SceneEditState(graphics);
    EXPECT_EQ(after.revision, before.revision);
    EXPECT_EQ(after.selectedItemIds, before.selectedItemIds);
    EXPECT_TRUE(after.items.empty());
    const std::vector<std::wstring> breadcrumbs = capture->Breadcrumbs();
    EXPECT_NE(std::find(breadcrumbs.begin(), breadcrumbs.end(),
                        L"RenderState|Scene edit state update|Scene transform sync projection failed.|0|0"),
              breadcrumbs.end());
    session.BeginDestroy();
}

} // namespace
