/*
 * Tests the session's one-step creation of a source definition with its scene item, and the
 * placing of a default background scene behind a scene. A test shapes snapshot_ through the
 * fixture's helpers, calls Load to hand it to the session, acts on session_, and reads the outcome
 * from State() or from the two out records. Edits to snapshot_ after a Load need another Load
 * before the session sees them. Refusal tests pair an exact code and text with a check that the
 * model is as it was. A derived fixture adds a reduced-level collection for the background tests.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include "runtime/core/workspace/PanelLookups.h"
#include "runtime/core/workspace/WorkspaceLookups.h"

#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

// Goes through the overload that takes a transform. With it a Gradient ends up at 1920 by 1080,
// while the overload without a transform leaves the same provider at scale 1 by 1.
const DomainTransform kDefaultPlacement{};

// The out records are shared by the creations within one test, so a test must read what it needs
// from them before it calls Create again.
class SourceInSceneCreation : public Testing::SessionTest
{
protected:
    // Layout and name are fixed to lay_main and New; tests that vary those call the session
    // directly. The scene may be given by id or by name, and an empty requestedId leaves the id to
    // be generated.
    CoreResult Create(std::wstring_view scene, std::wstring_view provider, bool visible = true,
                      const DomainTransform& transform = kDefaultPlacement,
                      const std::vector<SourceSettingRecord>& settings = {}, std::wstring_view requestedId = L"")
    {
        // The session takes settings before transform, the reverse of this helper's own parameter
        // order.
        return session_.CreateSourceInScene(scene, L"lay_main", provider, L"New", visible, settings, transform, source_,
                                            item_, requestedId);
    }

    // Returns a reference into the snapshot passed in, so callers keep that snapshot in a named
    // local for as long as they read the result.
    const SceneItemLayoutStateRecord& StateOf(const DomainSnapshot& state, std::wstring_view itemId) const
    {
        for (const SceneItemLayoutStateRecord& layoutState : state.scene_item_layout_states)
        {
            if (layoutState.scene_item_id == itemId && layoutState.layout_id == L"lay_main")
            {
                return layoutState;
            }
        }
        // ADD_FAILURE marks the test as failed but does not leave the function, so a reference
        // must still be returned. The first entry stands in, which requires a list with at least
        // one state.
        ADD_FAILURE() << "no layout state";
        return state.scene_item_layout_states.front();
    }

    // The count of scenes so far is passed as the third argument. Callers may go on to change the
    // returned record, but must do so before Load.
    SceneRecord& AddManagedScene(const wchar_t* id, const wchar_t* name)
    {
        SceneRecord& scene = AddScene(id, name, static_cast<std::int64_t>(snapshot_.scenes.size()));
        // This flag, not the name, separates a system scene from a user scene that merely carries
        // a similar name.
        scene.managed_by_system = true;
        return scene;
    }

    SourceDefinitionRecord source_;
    SceneItemRecord item_;
};

TEST_F(SourceInSceneCreation, CreatesTheSourceAndItsLastItemTogether)
{
    // Orders 7 and 9 leave gaps on purpose: counting the scene's items gives 2 for the new one,
    // while highest order plus one would give 10.
    AddSource(L"src_image", 1);
    AddItem(L"itm_a", L"src_image", L"scn_main", 7);
    AddItem(L"itm_b", L"src_image", L"scn_main", 9);
    Load();
    // The scene is addressed by its name here, and the stored item must still carry the id
    // scn_main. Passing false for visible is what makes is_enabled false below.
    ASSERT_TRUE(Succeeds(Create(L"Scene", L"Gradient", false)));
    const DomainSnapshot state = State();
    EXPECT_EQ(state.source_definitions.back(), source_);
    EXPECT_EQ(source_.collection_id, L"col_main");
    EXPECT_EQ(source_.provider_key, L"Gradient");
    EXPECT_EQ(source_.name, L"New");
    EXPECT_TRUE(source_.id.starts_with(L"src_"));
    const SceneItemRecord& stored = state.scene_items.back();
    EXPECT_EQ(stored.id, item_.id);
    EXPECT_EQ(stored.source_id, source_.id);
    EXPECT_EQ(stored.scene_id, L"scn_main");
    // The count of the scene's items, whatever their orders.
    EXPECT_EQ(stored.display_order, 2);
    EXPECT_FALSE(stored.is_enabled);
    EXPECT_FALSE(stored.is_locked);
    EXPECT_TRUE(stored.is_group_expanded);
    // The empty transform keeps the default placement: a gradient fills the layout.
    const SceneItemLayoutStateRecord& placed = StateOf(state, item_.id);
    EXPECT_EQ(placed.scale_x, 1920.0);
    EXPECT_EQ(placed.scale_y, 1080.0);
}

TEST_F(SourceInSceneCreation, TheShortFormPlacesAtTheOriginAtNaturalScale)
{
    Load();
    // Calls the session directly because Create always supplies a transform.
    ASSERT_TRUE(Succeeds(
        session_.CreateSourceInScene(L"scn_main", L"lay_main", L"Gradient", L"Web", true, {}, source_, item_)));
    const DomainSnapshot state = State();
    const SceneItemLayoutStateRecord& placed = StateOf(state, item_.id);
    EXPECT_EQ(placed.x, 0.0);
    EXPECT_EQ(placed.y, 0.0);
    EXPECT_EQ(placed.scale_x, 1.0);
    EXPECT_EQ(placed.scale_y, 1.0);
    EXPECT_TRUE(item_.is_enabled);

    // An explicit transform is written on the requested layout.
    ASSERT_TRUE(Succeeds(Create(L"scn_main", L"Browser", true, {10.0, 20.0, 640.0, 360.0, 45.0})));
    // A second snapshot is needed, since the first was taken before this creation and does not
    // hold the new item.
    const DomainSnapshot afterExplicit = State();
    const SceneItemLayoutStateRecord& explicitState = StateOf(afterExplicit, item_.id);
    EXPECT_EQ(explicitState.x, 10.0);
    EXPECT_EQ(explicitState.y, 20.0);
    EXPECT_EQ(explicitState.scale_x, 640.0);
    EXPECT_EQ(explicitState.scale_y, 360.0);
    EXPECT_EQ(explicitState.rotation_degrees, 45.0);
}

TEST_F(SourceInSceneCreation, RefusalsInTheirOrderLeaveTheModelAsItWas)
{
    // The scene's fixed_source names this source, and that alone makes the scene refuse new
    // sources.
    AddSource(L"src_fixed", 1);
    AddScene(L"scn_fixed", L"Fixed", 3).fixed_source = L"src_fixed";
    // The scene can be found by name but belongs to another collection than col_main, so the
    // refusal is InvalidState and not NotFound.
    SceneRecord foreign = snapshot_.scenes.front();
    foreign.id = L"scn_foreign";
    foreign.name = L"Foreign";
    foreign.collection_id = L"col_other";
    snapshot_.scenes.push_back(foreign);
    Load();
    // A row spoils one argument and keeps the others acceptable, so the error can be traced to
    // that argument.
    const struct
    {
        const wchar_t* scene;
        const wchar_t* layout;
        const wchar_t* provider;
        const wchar_t* name;
        // Values run x, y, scale_x, scale_y, rotation. The row with 0.00001 therefore has a
        // scale_x that is too small, with everything else in range.
        DomainTransform transform;
        std::vector<SourceSettingRecord> settings;
        CoreErrorCode code;
        // Either the generic text of the code or a message specific to the refusal. Rows that
        // share InvalidState are told apart by it.
        std::wstring text;
    } cases[] = {
        {L"Scene",
         L"lay_main",
         L" ",
         L"New",
         {},
         {},
         CoreErrorCode::InvalidArgument,
         Generic(CoreErrorCode::InvalidArgument)},
        {L"Scene",
         L"lay_main",
         L"Image",
         L"\t",
         {},
         {},
         CoreErrorCode::InvalidArgument,
         Generic(CoreErrorCode::InvalidArgument)},
        {L"Scene", L"lay_none", L"Image", L"New", {}, {}, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"Nowhere", L"lay_main", L"Image", L"New", {}, {}, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"Foreign",
         L"lay_main",
         L"Image",
         L"New",
         {},
         {},
         CoreErrorCode::InvalidState,
         Generic(CoreErrorCode::InvalidState)},
        {L"Fixed",
         L"lay_main",
         L"Image",
         L"New",
         {},
         {},
         CoreErrorCode::InvalidState,
         L"Sources cannot be added or removed from this asset scene."},
        {L"Scene",
         L"lay_main",
         L"Image",
         L"New",
         {0, 0, 0.00001, 1, 0},
         {},
         CoreErrorCode::InvalidState,
         Generic(CoreErrorCode::InvalidState)},
        {L"Scene",
         L"lay_main",
         L"NoSuchType",
         L"New",
         {},
         {},
         CoreErrorCode::NotFound,
         Generic(CoreErrorCode::NotFound)},
        {L"Scene",
         L"lay_main",
         L"Replay",
         L"New",
         {},
         {},
         CoreErrorCode::InvalidState,
         L"Replay Channel sources are created and managed by Darara Didir."},
        {L"Scene",
         L"lay_main",
         L"Image",
         L"New",
         {},
         {{L" ", SettingValue::Text(L"x")}},
         CoreErrorCode::InvalidState,
         Generic(CoreErrorCode::InvalidState)},
        {L"Scene",
         L"lay_main",
         L"Group",
         L"New",
         {},
         {{L"singleActiveSource", SettingValue::Text(L"yes")}},
         CoreErrorCode::InvalidState,
         L"native.WorkspaceSession.7bd3a5c0b33d"},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(FailsWith(session_.CreateSourceInScene(c.scene, c.layout, c.provider, c.name, true, c.settings,
                                                           c.transform, source_, item_, L""),
                              c.code, c.text))
            << c.scene << " " << c.provider;
        // Checked inside the loop because the model is not reloaded between rows; a leftover would
        // otherwise be blamed on a later row.
        EXPECT_TRUE(Unchanged());
    }
    // The final check refuses a model broken elsewhere, and nothing stays.
    snapshot_.collections.front().transition_duration_seed_ms = 0;
    // The zero duration enters the session through this Load and is reported only when the create
    // call validates the whole state, even though the arguments of that call are fine.
    Load();
    EXPECT_TRUE(FailsWith(Create(L"Scene", L"Image"), CoreErrorCode::InvalidArgument,
                          L"collection.transition.invalidDuration.WorkspaceSession.ValidateState"));
    EXPECT_TRUE(Unchanged());
}

TEST_F(SourceInSceneCreation, BoxSourcesFitTheLayout)
{
    Load();
    // The width is one over the layout's 1920. The next case has a height of -1081, which shows
    // that size is compared without its sign. Exactly 1920 by 1080 is then accepted, so the limit
    // is inclusive.
    EXPECT_TRUE(FailsWith(Create(L"Scene", L"DynamicText", true, {0, 0, 1921, 100, 0}), CoreErrorCode::InvalidState,
                          L"native.WorkspaceSession.42f3ae0988c8"));
    EXPECT_TRUE(FailsWith(Create(L"Scene", L"DynamicMedia", true, {0, 0, 100, -1081, 0}), CoreErrorCode::InvalidState,
                          L"native.WorkspaceSession.42f3ae0988c8"));
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(Succeeds(Create(L"Scene", L"DynamicText", true, {0, 0, 1920, 1080, 0})));

    // A zero-wide layout counts as one pixel wide.
    snapshot_.layouts.front().width = 0;
    Load();
    // A width of 2 would fit any ordinary layout, so this refusal can only come from the width of
    // zero being raised to one.
    EXPECT_TRUE(FailsWith(Create(L"Scene", L"DynamicText", true, {0, 0, 2, 100, 0}), CoreErrorCode::InvalidState,
                          L"native.WorkspaceSession.42f3ae0988c8"));
}

TEST_F(SourceInSceneCreation, RequestedIdsMustBeFreshAndReasonable)
{
    AddSource(L"src_taken", 1);
    Load();
    // Too long by one character, blank, and already in use: the three share one error text.
    for (const std::wstring& id : {std::wstring(513, L'x'), std::wstring(L"   "), std::wstring(L"src_taken")})
    {
        // The length identifies the failing id in the output without printing 513 characters: 513,
        // 3 or 9.
        EXPECT_TRUE(FailsWith(Create(L"Scene", L"Image", true, {}, {}, id), CoreErrorCode::InvalidState,
                              L"native.WorkspaceSession.networkPreview.identityUnavailable"))
            << id.size();
    }
    EXPECT_TRUE(Unchanged());
    // At 512 characters the id is just short enough. It is stored word for word, without the src_
    // prefix that generated ids get.
    const std::wstring longest(512, L'y');
    ASSERT_TRUE(Succeeds(Create(L"Scene", L"Image", true, {}, {}, longest)));
    EXPECT_EQ(source_.id, longest);
    EXPECT_EQ(State().source_definitions.back().id, longest);
}

TEST_F(SourceInSceneCreation, GroupsStoreTheirSingleActiveChoiceAsABoolean)
{
    Load();
    ASSERT_TRUE(Succeeds(Create(L"Scene", L"Group")));
    // No settings were passed, so the entry found here was added by the creation itself, with
    // false as its value.
    const SourceSettingRecord* single = FindSourceSetting(source_.settings, L"singleActiveSource");
    ASSERT_NE(single, nullptr);
    EXPECT_TRUE(single->value.Equals(SettingValue::Boolean(false)));
    ASSERT_TRUE(Succeeds(Create(L"Scene", L"Group", true, {}, {{L"singleActiveSource", SettingValue::Boolean(true)}})));
    // Looked up again because the second Create has rewritten source_, and the earlier pointer led
    // into its old settings.
    single = FindSourceSetting(source_.settings, L"singleActiveSource");
    ASSERT_NE(single, nullptr);
    EXPECT_TRUE(single->value.Equals(SettingValue::Boolean(true)));
}

TEST_F(SourceInSceneCreation, BackgroundScenesTakeOnlyBackgroundsAndLockThem)
{
    AddScene(L"scn_bg", L"Background", 3).normal_background = true;
    Load();
    // The provider itself is not the trouble; it is refused because the target scene has
    // normal_background set.
    EXPECT_TRUE(FailsWith(Create(L"Background", L"TextGdi"), CoreErrorCode::InvalidArgument,
                          L"Choose a color, gradient, image or video background."));
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(Succeeds(Create(L"Background", L"Solid")));
    // Create has no argument for locking, so the lock comes from the kind of scene. Visibility
    // still follows the caller's request.
    EXPECT_TRUE(item_.is_locked);
    EXPECT_TRUE(item_.is_enabled);
}

TEST_F(SourceInSceneCreation, ChannelAssetScenesTakeHiddenLockedMedia)
{
    AddManagedScene(L"scn_assets_b", L"overls_assets_b");
    // Resembles the managed scene in name but lacks managed_by_system, which is the difference the
    // end of the test relies on.
    AddScene(L"scn_lookalike", L"overls_assets_c", 6);
    Load();
    EXPECT_TRUE(FailsWith(Create(L"scn_assets_b", L"Browser"), CoreErrorCode::InvalidArgument,
                          L"native.normal.assets.mediaOnly"));
    // Visibility is asked for explicitly, and the item still comes out disabled and locked.
    ASSERT_TRUE(Succeeds(Create(L"scn_assets_b", L"Image", true)));
    EXPECT_FALSE(item_.is_enabled);
    EXPECT_TRUE(item_.is_locked);
    const std::size_t scenes = State().scenes.size();

    // A user scene of that name is an ordinary scene.
    ASSERT_TRUE(Succeeds(Create(L"scn_lookalike", L"Browser", true)));
    EXPECT_TRUE(item_.is_enabled);
    EXPECT_FALSE(item_.is_locked);
    // Overlay assets get no channel source scene.
    EXPECT_EQ(State().scenes.size(), scenes);
}

TEST_F(SourceInSceneCreation, UnderlayAssetsGetTheirChannelSourceScene)
{
    AddManagedScene(L"scn_underlay_assets", L"underlay_assets");
    Load();
    ASSERT_TRUE(Succeeds(Create(L"underlay_assets", L"Video")));
    const DomainSnapshot state = State();
    // The extra scene is appended after the existing ones. It points back to both the asset scene
    // and the new item, and its name joins the scene's name and the source's name with a slash.
    const SceneRecord& channelScene = state.scenes.back();
    EXPECT_TRUE(channelScene.managed_by_system);
    EXPECT_TRUE(channelScene.is_hidden);
    EXPECT_EQ(channelScene.scene_type, kSceneTypeSingleSource);
    EXPECT_EQ(channelScene.source_reference_scene_id, L"scn_underlay_assets");
    EXPECT_EQ(channelScene.source_reference_scene_item_id, item_.id);
    EXPECT_EQ(channelScene.name, L"underlay_assets / New");
    // The same scene must count for the underlay panel and not for the overlay panel.
    EXPECT_TRUE(PanelSceneExists(state, SceneChannelPanelKind::Underlay, L"col_main", channelScene.id));
    EXPECT_FALSE(PanelSceneExists(state, SceneChannelPanelKind::Overlay, L"col_main", channelScene.id));
}

TEST_F(SourceInSceneCreation, AFailedChannelSourceSceneTakesTheSourceBack)
{
    // A hidden source scene cannot stand behind a channel.
    AddManagedScene(L"scn_underlay_assets", L"underlay_assets").is_hidden = true;
    Load();
    // The arguments suit an underlay asset scene, so the error comes from the follow-up step. The
    // source and item must be undone along with it.
    EXPECT_TRUE(FailsWith(Create(L"underlay_assets", L"Video"), CoreErrorCode::InvalidState,
                          Generic(CoreErrorCode::InvalidState)));
    EXPECT_TRUE(Unchanged());
}

TEST_F(SourceInSceneCreation, FailedIdsLeaveNothing)
{
    Load();
    // Must outlive the creations below, which draw their ids from it.
    Testing::FailingRandomSource failing;
    session_.UseDomainIdRandomSource(failing);
    EXPECT_TRUE(
        FailsWith(Create(L"Scene", L"Image"), CoreErrorCode::InternalError, Generic(CoreErrorCode::InternalError)));
    // A requested id covers only the source. The item still needs a generated one, so the call
    // fails here too.
    EXPECT_TRUE(FailsWith(Create(L"Scene", L"Image", true, {}, {}, L"src_requested"), CoreErrorCode::InternalError,
                          Generic(CoreErrorCode::InternalError)));
    EXPECT_TRUE(Unchanged());
}

// A reduced level collection with its background scene.
class NormalBackgrounds : public SourceInSceneCreation
{
protected:
    // Prepares the snapshot but leaves Load to the tests, so they can add to it first. The item at
    // order 0 gives the background something to go behind.
    NormalBackgrounds()
    {
        snapshot_.collections.front().functionality_level = kNormalFunctionalityLevel;
        AddScene(L"scn_bg", L"Backdrop", 3).normal_background = true;
        AddSource(L"src_image", 1);
        AddItem(L"itm_front", L"src_image", L"scn_main", 0);
    }

    // The main scene's top-level items by order.
    std::vector<std::wstring> Stack() const
    {
        // Order comes first in the pair so that sorting goes by display order, with the id
        // deciding ties. The front of the resulting list is the back of the scene.
        std::vector<std::pair<std::int64_t, std::wstring>> items;
        for (const SceneItemRecord& item : State().scene_items)
        {
            if (item.scene_id == L"scn_main" && item.parent_group_item_id.empty())
            {
                items.emplace_back(item.display_order, item.id);
            }
        }
        std::sort(items.begin(), items.end());
        std::vector<std::wstring> ids;
        for (const auto& entry : items)
        {
            ids.push_back(entry.second);
        }
        return ids;
    }
};

TEST_F(NormalBackgrounds, ANewSceneGetsTheBackgroundAtTheBackOnce)
{
    Load();
    ASSERT_TRUE(Succeeds(session_.AddDefaultNormalBackground(L"scn_main")));
    DomainSnapshot state = State();
    const SourceDefinitionRecord& created = state.source_definitions.back();
    // The background is not copied into the scene. It is shown through a source of provider Scene
    // whose sceneId setting names it, and which takes over its name.
    EXPECT_EQ(created.provider_key, L"Scene");
    EXPECT_EQ(created.name, L"Backdrop");
    EXPECT_EQ(SourceSettingText(created, L"sceneId"), L"scn_bg");
    const std::vector<std::wstring> stack = Stack();
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack.back(), L"itm_front");

    // A scene that already shows the background is left alone.
    ASSERT_TRUE(Succeeds(session_.AddDefaultNormalBackground(L"scn_main")));
    // Comparing whole snapshots catches a second source as well as a second item.
    EXPECT_EQ(State(), state);
}

TEST_F(NormalBackgrounds, AnExistingBackgroundSourceIsReused)
{
    SourceDefinitionRecord& existing = AddSource(L"src_backdrop", 14);
    // This setting ties the source to the background scene, so no new definition is needed and the
    // source count stays the same.
    existing.settings.push_back({L"sceneId", SettingValue::Text(L"scn_bg")});
    Load();
    ASSERT_TRUE(Succeeds(session_.AddDefaultNormalBackground(L"scn_main")));
    const DomainSnapshot state = State();
    EXPECT_EQ(state.source_definitions.size(), snapshot_.source_definitions.size());
    const std::vector<std::wstring> stack = Stack();
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(FindSceneItemById(state, stack.front())->source_id, L"src_backdrop");
}

TEST_F(NormalBackgrounds, OnlyUserScenesOfReducedCollectionsGetOne)
{
    AddManagedScene(L"scn_managed", L"content_master");
    Load();
    // None of these is an error: the call succeeds and does nothing. Scene is the name of
    // scn_main, which would get a background if given by id.
    for (const wchar_t* scene : {L"scn_managed", L"scn_bg", L"Scene" /* names do not count */, L"nowhere"})
    {
        ASSERT_TRUE(Succeeds(session_.AddDefaultNormalBackground(scene))) << scene;
        EXPECT_TRUE(Unchanged()) << scene;
    }
    // With the collection at another level, even the scene that got a background in the earlier
    // tests is left alone.
    snapshot_.collections.front().functionality_level = 2;
    Load();
    ASSERT_TRUE(Succeeds(session_.AddDefaultNormalBackground(L"scn_main")));
    EXPECT_TRUE(Unchanged());
}

} // namespace
} // namespace Orvex::Native::Core
