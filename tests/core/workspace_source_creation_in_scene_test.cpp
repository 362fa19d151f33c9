/*
 * Exercises creating a source and its scene item in one call: placement, the limits that a scene's
 * role sets, refusals, boundary values and the extra scene made for underlay assets. Tests arrange
 * snapshot_, load it, and go through Create, which leaves its results in source_ and item_. Those
 * two members are shared by successive calls in a test, so they have to be read before the next
 * Create. Stored results are then compared with a fresh State().
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

class SourceCreationInScene : public Testing::SessionTest
{
protected:
    // A fixed layout size gives the size limits in the tests a known edge: 1920 by 1080 is
    // accepted for DynamicText, and a width of 1921 is refused.
    SourceCreationInScene()
    {
        snapshot_.layouts.front().width = 1920;
        snapshot_.layouts.front().height = 1080;
    }

    // The defaults let a test spell out only the argument it is about. The layout and the source
    // name are fixed, so a refusal cannot stem from differences in those.
    CoreResult Create(const wchar_t* scene, const wchar_t* provider, const DomainTransform& transform = {},
                      std::wstring_view requestedId = {}, const std::vector<SourceSettingRecord>& settings = {},
                      bool visible = true)
    {
        return session_.CreateSourceInScene(scene, L"lay_main", provider, L"New", visible, settings, transform,
                                            source_, item_, requestedId);
    }

    // Returns the first row for the item, without looking at the layout. The row must exist,
    // because the search result is dereferenced directly, and the reference is valid only while
    // the passed state lives unchanged.
    const SceneItemLayoutStateRecord& StateOf(const DomainSnapshot& state, std::wstring_view itemId)
    {
        return *std::find_if(state.scene_item_layout_states.begin(), state.scene_item_layout_states.end(),
                             [&](const SceneItemLayoutStateRecord& row) { return row.scene_item_id == itemId; });
    }

    SourceDefinitionRecord source_;
    SceneItemRecord item_;
};

TEST_F(SourceCreationInScene, TheNewItemGoesLastWithTheDefaultOrTheGivenPlacement)
{
    AddSource(L"src_a", 1);
    AddItem(L"itm_a", L"src_a", L"scn_main", 7);
    LoadValid();
    ASSERT_TRUE(Succeeds(Create(L"Scene", L"Image")));
    DomainSnapshot state = State();
    // The existing item was added with 7, yet the new one is expected at 1, its zero-based
    // position as the second item, and not at 8.
    EXPECT_EQ(item_.display_order, 1);
    // The record handed back to the caller must equal the stored one in full, so that callers need
    // no second lookup.
    EXPECT_EQ(*Find(state.source_definitions, source_.id), source_);
    EXPECT_EQ(source_.collection_id, L"col_main");
    EXPECT_TRUE(item_.is_enabled);
    EXPECT_FALSE(item_.is_locked);
    EXPECT_EQ(StateOf(state, item_.id).x, 0.0);

    ASSERT_TRUE(Succeeds(Create(L"Scene", L"Image", {10, 20, 30, 40, 5})));
    state = State();
    // This reference points into state and is used up before state is assigned again below.
    const SceneItemLayoutStateRecord& placed = StateOf(state, item_.id);
    EXPECT_EQ((DomainTransform{placed.x, placed.y, placed.scale_x, placed.scale_y, placed.rotation_degrees}),
              (DomainTransform{10, 20, 30, 40, 5}));

    // The short form places at the origin at natural scale.
    ASSERT_TRUE(Succeeds(session_.CreateSourceInScene(L"Scene", L"lay_main", L"Solid", L"Back", true, {}, source_,
                                                      item_)));
    state = State();
    const SceneItemLayoutStateRecord& origin = StateOf(state, item_.id);
    EXPECT_EQ((DomainTransform{origin.x, origin.y, origin.scale_x, origin.scale_y, origin.rotation_degrees}),
              (DomainTransform{0, 0, 1, 1, 0}));
}

TEST_F(SourceCreationInScene, TheScenesRoleLimitsWhatMayBeCreated)
{
    AddScene(L"scn_background", L"Background", 1).normal_background = true;
    // The flag is set before the next scene is added, because that could move the record this
    // reference points to.
    SceneRecord& overlayAssets = AddScene(L"scn_overlay_assets", L"overls_assets_b", 2);
    overlayAssets.managed_by_system = true;
    AddScene(L"scn_lookalike", L"overls_assets_c", 3);
    LoadValid();
    EXPECT_TRUE(FailsWith(Create(L"Background", L"TextGdi"), CoreErrorCode::InvalidArgument,
                          L"Choose a color, gradient, image or video background."));
    EXPECT_TRUE(FailsWith(Create(L"overls_assets_b", L"Solid"), CoreErrorCode::InvalidArgument,
                          L"native.normal.assets.mediaOnly"));
    // Checked before the successful calls, while snapshot_ still describes what was loaded.
    EXPECT_TRUE(Unchanged());

    // The same scene that refused TextGdi takes Solid, so the refusal depends on the type and not
    // on the scene alone. The new item starts locked.
    ASSERT_TRUE(Succeeds(Create(L"Background", L"Solid")));
    EXPECT_TRUE(item_.is_locked);
    ASSERT_TRUE(Succeeds(Create(L"overls_assets_b", L"Image")));
    // Create asked for a visible item, as its default does, but in this scene the item still
    // starts disabled.
    EXPECT_FALSE(item_.is_enabled);
    EXPECT_TRUE(item_.is_locked);
    // A scene that only bears the name is an ordinary scene.
    ASSERT_TRUE(Succeeds(Create(L"overls_assets_c", L"TextGdi")));
    EXPECT_TRUE(item_.is_enabled);
    EXPECT_FALSE(item_.is_locked);
}

TEST_F(SourceCreationInScene, RefusalsChangeNothing)
{
    LoadValid();
    // One character more than the 512 that BoundaryRequestsAreAccepted shows to be allowed.
    const std::wstring tooLong(513, L's');
    // Transform values are in the order x, y, scale x, scale y, rotation. So {0, 0, 0, 1, 0} fails
    // on a horizontal scale of zero, and {0, 0, 1921, 100, 0} is one unit wider than the 1920
    // layout. The last row gives singleActiveSource a text where a boolean is needed.
    const struct
    {
        const wchar_t* scene;
        const wchar_t* provider;
        DomainTransform transform;
        std::wstring requested;
        std::vector<SourceSettingRecord> settings;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {L"Scene", L" ", {}, L"", {}, CoreErrorCode::InvalidArgument, Generic(CoreErrorCode::InvalidArgument)},
        {L"nowhere", L"Image", {}, L"", {}, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"Scene", L"Image", {0, 0, 0, 1, 0}, L"", {}, CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)},
        {L"Scene", L"NoSuchType", {}, L"", {}, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"Scene", L"Replay", {}, L"", {}, CoreErrorCode::InvalidState,
         L"Replay Channel sources are created and managed by Darara Didir."},
        {L"Scene", L"DynamicText", {0, 0, 1921, 100, 0}, L"", {}, CoreErrorCode::InvalidState,
         L"native.WorkspaceSession.42f3ae0988c8"},
        {L"Scene", L"Image", {}, tooLong, {}, CoreErrorCode::InvalidState,
         L"native.WorkspaceSession.networkPreview.identityUnavailable"},
        {L"Scene", L"Image", {}, L"  ", {}, CoreErrorCode::InvalidState,
         L"native.WorkspaceSession.networkPreview.identityUnavailable"},
        {L"Scene", L"Image", {}, L"src_replay_a", {}, CoreErrorCode::InvalidState,
         L"native.WorkspaceSession.networkPreview.identityUnavailable"},
        {L"Scene", L"Group", {}, L"", {{L"singleActiveSource", SettingValue::Text(L"yes")}}, CoreErrorCode::InvalidState,
         L"native.WorkspaceSession.7bd3a5c0b33d"},
    };
    for (const auto& c : cases)
    {
        // The provider name is narrowed character by character for the failure message, which is
        // enough because the names in the table are plain ASCII.
        EXPECT_TRUE(FailsWith(Create(c.scene, c.provider, c.transform, c.requested, c.settings), c.code, c.text))
            << std::string(c.provider, c.provider + wcslen(c.provider));
        // Checked inside the loop, so a change left behind is reported at the case that caused it
        // and does not blur the later ones.
        EXPECT_TRUE(Unchanged());
    }
}

TEST_F(SourceCreationInScene, BoundaryRequestsAreAccepted)
{
    LoadValid();
    const std::wstring longest(512, L's');
    ASSERT_TRUE(Succeeds(Create(L"Scene", L"Image", {}, longest)));
    EXPECT_EQ(source_.id, longest);
    // Width and height both equal the layout's, so the limit is inclusive.
    ASSERT_TRUE(Succeeds(Create(L"Scene", L"DynamicText", {0, 0, 1920, 1080, 0})));
    ASSERT_TRUE(Succeeds(Create(L"Scene", L"Group")));
    // Points into source_.settings and is therefore valid only until another Create rewrites
    // source_. The assertion after the loop guards the dereference when the key is missing.
    const SourceSettingRecord* single = nullptr;
    for (const SourceSettingRecord& setting : source_.settings)
    {
        single = setting.key == L"singleActiveSource" ? &setting : single;
    }
    ASSERT_NE(single, nullptr);
    // No settings were passed for the group, so this value was filled in by the creation itself.
    EXPECT_TRUE(single->value.Equals(SettingValue::Boolean(false)));
}

TEST_F(SourceCreationInScene, TheUnderlayAssetSceneGivesEachNewItemAChannelSourceScene)
{
    AddScene(L"scn_underlay_assets", L"underlay_assets", 1).managed_by_system = true;
    LoadValid();
    // Counted from the loaded snapshot, so the test does not depend on how many scenes the fixture
    // brings.
    const std::size_t scenesBefore = snapshot_.scenes.size();
    ASSERT_TRUE(Succeeds(Create(L"underlay_assets", L"Video")));
    const DomainSnapshot state = State();
    ASSERT_EQ(state.scenes.size(), scenesBefore + 1);
    // Relies on new scenes being appended, which makes the added one the last.
    const SceneRecord& channelScene = state.scenes.back();
    EXPECT_TRUE(channelScene.managed_by_system);
    EXPECT_TRUE(channelScene.is_hidden);
    // This link is what ties the extra scene to the item just created, so it must hold the new
    // item's id.
    EXPECT_EQ(channelScene.source_reference_scene_item_id, item_.id);
}

} // namespace
} // namespace Orvex::Native::Core
