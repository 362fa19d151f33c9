/*
 * Checks how a session assigns scenes to overlay and underlay channels, directly and through
 * action cards, and how it stores panel transitions and list colours. The fixtures only fill
 * snapshot_; a test adds the panel rows and assignments it needs and then calls Load(). Outcomes
 * are read from State() and through helpers such as Assignments(), which gives scene:channel:on or
 * off, and PanelOrder(). For refused calls the state is compared with the loaded snapshot, so a
 * half-done change would show.
 */
#include "tests/core/support/N_PanelFixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

const std::wstring kChannelIdFailure = Generic(CoreErrorCode::InvalidState);

// Adds overlay channel B and underlay channel D. The tests also use channel A on both sides
// without adding it here, so A and B serve on the overlay side and A and D on the underlay side.
// scn_b starts without a panel row.
class SceneChannels : public Testing::PanelTest
{
protected:
    SceneChannels()
    {
        AddScene(L"scn_b", L"B", 3);
        AddOverlayChannel(L"B");
        AddUnderlayChannel(L"D");
    }
};

// An overlay scene can be on several channels at once, and a repeated toggle takes off just the
// named one: B, then A gives both, B again leaves A, A again leaves none. The id is trimmed and
// put in upper case, so a padded b means B.
TEST_F(SceneChannels, OverlayToggleTwiceRestoresTheRows)
{
    AddPanelRow(kOverlay, L"scn_main", 0);
    Load();
    ASSERT_TRUE(Succeeds(session_.ToggleOverlaySceneChannel(L"lay_main", L"scn_main", L" b ")));
    ASSERT_TRUE(Succeeds(session_.ToggleOverlaySceneChannel(L"lay_main", L"scn_main", L"A")));
    EXPECT_EQ(Assignments(kOverlay), (std::vector<std::wstring>{L"scn_main:B:on", L"scn_main:A:on"}));
    ASSERT_TRUE(Succeeds(session_.ToggleOverlaySceneChannel(L"lay_main", L"scn_main", L"B")));
    EXPECT_EQ(Assignments(kOverlay), (std::vector<std::wstring>{L"scn_main:A:on"}));
    ASSERT_TRUE(Succeeds(session_.ToggleOverlaySceneChannel(L"lay_main", L"scn_main", L"a")));
    EXPECT_TRUE(Unchanged());

    // A scene on two channels leaves both when it leaves the panel.
    ASSERT_TRUE(Succeeds(session_.ToggleOverlaySceneChannel(L"lay_main", L"scn_main", L"A")));
    ASSERT_TRUE(Succeeds(session_.ToggleOverlaySceneChannel(L"lay_main", L"scn_main", L"B")));
    ASSERT_TRUE(Succeeds(session_.RemoveOverlayPanelScene(L"lay_main", L"scn_main")));
    EXPECT_TRUE(Assignments(kOverlay).empty());
}

TEST_F(SceneChannels, ChannelAssignmentsRefuseBadIdsNonPanelScenesAndUnknownChannels)
{
    AddPanelRow(kOverlay, L"scn_main", 0);
    AddPanelRow(kUnderlay, L"scn_main", 0);
    Load();
    // An id that is empty, longer than one letter or no letter is malformed and gives
    // InvalidState. A well-formed id that no channel has gives NotFound, and so does a scene
    // without a row, even a stored one such as scn_b.
    const struct
    {
        const wchar_t* scene;
        const wchar_t* channel;
        CoreErrorCode code;
    } cases[] = {
        {L"scn_main", L"", CoreErrorCode::InvalidState},  {L"scn_main", L"AB", CoreErrorCode::InvalidState},
        {L"scn_main", L"?", CoreErrorCode::InvalidState}, {L"scn_b", L"A", CoreErrorCode::NotFound},
        {L"scn_main", L"Z", CoreErrorCode::NotFound},     {L"nowhere", L"A", CoreErrorCode::NotFound},
    };
    for (const auto& c : cases)
    {
        const std::wstring text = Generic(c.code);
        EXPECT_TRUE(FailsWith(session_.ToggleOverlaySceneChannel(L"lay_main", c.scene, c.channel), c.code, text))
            << c.scene << " " << c.channel;
        EXPECT_TRUE(FailsWith(session_.AssignUnderlaySceneChannel(L"lay_main", c.scene, c.channel), c.code, text))
            << c.scene << " " << c.channel;
    }
    // Each side knows only its own channels: B is an overlay channel, D an underlay one.
    EXPECT_TRUE(FailsWith(session_.ToggleOverlaySceneChannel(L"lay_main", L"scn_main", L"D"), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    EXPECT_TRUE(FailsWith(session_.AssignUnderlaySceneChannel(L"lay_main", L"scn_main", L"B"), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    EXPECT_TRUE(FailsWith(session_.ToggleOverlaySceneChannel(L"lay_none", L"scn_main", L"A"), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    EXPECT_TRUE(Unchanged());
}

// Choosing the active channel again takes it off, so D twice ends at the loaded state. Unlike an
// overlay scene, an underlay scene has one choice, so A after D leaves only A.
TEST_F(SceneChannels, UnderlayAssignmentGoesOnOffAndActivatesAStoredChoice)
{
    AddPanelRow(kUnderlay, L"scn_main", 0);
    Load();
    ASSERT_TRUE(Succeeds(session_.AssignUnderlaySceneChannel(L"lay_main", L"scn_main", L"d")));
    EXPECT_EQ(Assignments(kUnderlay), (std::vector<std::wstring>{L"scn_main:D:on"}));
    ASSERT_TRUE(Succeeds(session_.AssignUnderlaySceneChannel(L"lay_main", L"scn_main", L"D")));
    EXPECT_TRUE(Unchanged());

    // Another channel replaces the scene's choice.
    ASSERT_TRUE(Succeeds(session_.AssignUnderlaySceneChannel(L"lay_main", L"scn_main", L"D")));
    ASSERT_TRUE(Succeeds(session_.AssignUnderlaySceneChannel(L"lay_main", L"scn_main", L"A")));
    EXPECT_EQ(Assignments(kUnderlay), (std::vector<std::wstring>{L"scn_main:A:on"}));
}

TEST_F(SceneChannels, SwitchingTheActiveFlagNeedsNoWholeStateCheck)
{
    AddPanelRow(kUnderlay, L"scn_main", 0);
    // The assignment is stored but off. Choosing its channel then switches it on instead of
    // removing it; the same call on an active assignment removes it, which is the change refused
    // at the end.
    AddAssignment(kUnderlay, L"scn_main", L"D", false);
    // An unrelated broken rule: only the flag changes, so nothing looks at it.
    snapshot_.collections.front().transition_duration_seed_ms = 0;
    Load();
    ASSERT_TRUE(Succeeds(session_.AssignUnderlaySceneChannel(L"lay_main", L"scn_main", L"D")));
    EXPECT_EQ(Assignments(kUnderlay), (std::vector<std::wstring>{L"scn_main:D:on"}));
    ASSERT_TRUE(Succeeds(session_.ToggleUnderlayPanelItemActive(L"lay_main", L"scn_main")));
    EXPECT_EQ(Assignments(kUnderlay), (std::vector<std::wstring>{L"scn_main:D:off"}));
    ASSERT_TRUE(Succeeds(session_.ToggleUnderlayPanelItemActive(L"lay_main", L"scn_main")));
    EXPECT_EQ(Assignments(kUnderlay), (std::vector<std::wstring>{L"scn_main:D:on"}));
    // Taking the channel off is a real change and is checked.
    EXPECT_TRUE(FailsWith(session_.AssignUnderlaySceneChannel(L"lay_main", L"scn_main", L"D"),
                          CoreErrorCode::InvalidArgument,
                          L"collection.transition.invalidDuration.WorkspaceSession.ValidateState"));
    EXPECT_EQ(Assignments(kUnderlay), (std::vector<std::wstring>{L"scn_main:D:on"}));
}

TEST_F(SceneChannels, ACollectionHasOneUnderlayAssignment)
{
    AddPanelRow(kUnderlay, L"scn_main", 0);
    AddPanelRow(kUnderlay, L"scn_b", 1);
    // This assignment is off and still takes the one place the collection has, so both calls below
    // are refused.
    AddAssignment(kUnderlay, L"scn_main", L"A", false);
    AddScene(L"scn_c", L"C", 4);
    Load();
    EXPECT_TRUE(FailsWith(session_.AssignUnderlaySceneChannel(L"lay_main", L"scn_b", L"D"), CoreErrorCode::InvalidState,
                          Generic(CoreErrorCode::InvalidState)));
    // The card's panel row for scn_c goes back with the refused assignment.
    EXPECT_TRUE(FailsWith(session_.ToggleActionCardChannel(L"lay_main", L"scn_c", L"", L"D", true),
                          CoreErrorCode::InvalidState, Generic(CoreErrorCode::InvalidState)));
    EXPECT_TRUE(Unchanged());
}

// A panel row alone has no flag to switch, so the call reports the missing item under its own key.
// An unknown layout gives the generic text instead, which tells the two cases apart.
TEST_F(SceneChannels, ToggleUnderlayActiveNeedsAnAssignment)
{
    AddPanelRow(kUnderlay, L"scn_main", 0);
    Load();
    EXPECT_TRUE(FailsWith(session_.ToggleUnderlayPanelItemActive(L"lay_main", L"scn_main"), CoreErrorCode::NotFound,
                          L"exclusion.underlay.itemUnavailable.WorkspaceSession.ToggleUnderlayPanelItemActive"));
    EXPECT_TRUE(FailsWith(session_.ToggleUnderlayPanelItemActive(L"lay_none", L"scn_main"), CoreErrorCode::NotFound,
                          Generic(CoreErrorCode::NotFound)));
    EXPECT_TRUE(Unchanged());
}

// The two sides are cleared differently: overlay assignments are deleted, underlay ones stay and
// are switched off, so the choice is still stored. Only the collection of the given layout is
// touched, which is why scn_other keeps its channel.
TEST_F(SceneChannels, ClearingActiveChannelsDropsOverlaysAndSwitchesUnderlaysOff)
{
    AddOtherCollection();
    AddPanelRow(kOverlay, L"scn_main", 0);
    AddPanelRow(kOverlay, L"scn_b", 1);
    AddPanelRow(kUnderlay, L"scn_main", 0);
    AddPanelRow(kOverlay, L"scn_other", 0, L"col_other");
    AddAssignment(kOverlay, L"scn_main", L"A", true);
    AddAssignment(kOverlay, L"scn_b", L"B", true);
    AddAssignment(kUnderlay, L"scn_main", L"D", true);
    SceneChannelAssignmentRecord foreign;
    foreign.collection_id = L"col_other";
    foreign.scene_id = L"scn_other";
    foreign.channel_id = L"A";
    snapshot_.overlay_scene_channel_assignments.push_back(foreign);
    Load();
    // The first flag stands for the overlay side, the second for the underlay side. With both
    // false the call succeeds and does nothing.
    ASSERT_TRUE(Succeeds(session_.ClearActiveSceneChannels(L"lay_main", false, false)));
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(Succeeds(session_.ClearActiveSceneChannels(L"lay_main", false, true)));
    EXPECT_EQ(Assignments(kUnderlay), (std::vector<std::wstring>{L"scn_main:D:off"}));
    EXPECT_EQ(Assignments(kOverlay).size(), 3u);
    ASSERT_TRUE(Succeeds(session_.ClearActiveSceneChannels(L"lay_main", true, false)));
    EXPECT_EQ(Assignments(kOverlay), (std::vector<std::wstring>{L"scn_other:A:on"}));

    // The state no longer equals the loaded snapshot at this point, so Unchanged() cannot serve
    // and the refused call is compared with a copy taken just before.
    const DomainSnapshot cleared = State();
    EXPECT_TRUE(FailsWith(session_.ClearActiveSceneChannels(L"lay_none", true, true), CoreErrorCode::NotFound,
                          L"native.04e8c517e93a9313"));
    EXPECT_EQ(State(), cleared);
}

// A visible scene "Studio" with an item placing the source "Camera".
class ActionCards : public SceneChannels
{
protected:
    ActionCards()
    {
        AddScene(L"scn_studio", L"Studio", 4);
        AddSource(L"src_camera", 2).name = L"Camera";
        AddItem(L"itm_camera", L"src_camera", L"scn_studio");
    }

    // An empty item means that the card stands for the scene itself; otherwise it stands for that
    // item, and the session uses a hidden channel scene made for it. An empty channel clears on
    // the underlay side and is refused on the overlay side.
    CoreResult Card(std::wstring_view scene, std::wstring_view item, std::wstring_view channel, bool underlay)
    {
        return session_.ToggleActionCardChannel(L"lay_main", scene, item, channel, underlay);
    }

    // The pointers lead into the given state, so it has to stay alive while they are read. Scenes
    // are matched by the scene item they refer to, which is the link between an item card and its
    // channel scene.
    std::vector<const SceneRecord*> ChannelSourceScenes(const DomainSnapshot& state) const
    {
        std::vector<const SceneRecord*> scenes;
        for (const SceneRecord& scene : state.scenes)
        {
            if (scene.source_reference_scene_item_id == L"itm_camera")
            {
                scenes.push_back(&scene);
            }
        }
        return scenes;
    }
};

// The card adds the missing row at the end of the panel and then switches the channel. The second
// click, with the channel in another case, takes the assignment off but leaves the row.
TEST_F(ActionCards, ASceneCardPutsTheSceneOnThePanelAndTogglesTheChannel)
{
    AddPanelRow(kOverlay, L"scn_main", 0);
    Load();
    ASSERT_TRUE(Succeeds(Card(L"scn_b", L"", L"b", false)));
    EXPECT_EQ(PanelOrder(kOverlay), (std::vector<std::wstring>{L"scn_main", L"scn_b"}));
    EXPECT_EQ(Assignments(kOverlay), (std::vector<std::wstring>{L"scn_b:B:on"}));
    ASSERT_TRUE(Succeeds(Card(L"scn_b", L"", L"B", false)));
    EXPECT_TRUE(Assignments(kOverlay).empty());
    EXPECT_EQ(PanelOrder(kOverlay), (std::vector<std::wstring>{L"scn_main", L"scn_b"}));
}

// Existing rows decide here: a hidden scene that already has a row may take a channel, but a card
// does not put a hidden scene on the panel. scn_replay_a is refused with the same text.
TEST_F(ActionCards, HiddenScenesServeOnlyFromThePanel)
{
    AddScene(L"scn_hidden", L"Hidden", 5).is_hidden = true;
    AddScene(L"scn_listed", L"Listed", 6).is_hidden = true;
    AddPanelRow(kOverlay, L"scn_listed", 0);
    Load();
    EXPECT_TRUE(FailsWith(Card(L"scn_hidden", L"", L"A", false), CoreErrorCode::InvalidState,
                          L"This scene cannot be used in this channel."));
    EXPECT_TRUE(FailsWith(Card(L"scn_replay_a", L"", L"A", false), CoreErrorCode::InvalidState,
                          L"This scene cannot be used in this channel."));
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(Succeeds(Card(L"scn_listed", L"", L"A", false)));
    EXPECT_EQ(Assignments(kOverlay), (std::vector<std::wstring>{L"scn_listed:A:on"}));
}

TEST_F(ActionCards, RefusalsComeBeforeAnyChange)
{
    Load();
    // Each row passes itm_camera, which belongs to scn_studio and not to scn_b. The rows with an
    // unknown channel still get the channel's text, so the channel is checked before the item. D
    // and B count as unknown here because each is asked for on the side that does not have it.
    const struct
    {
        const wchar_t* layout;
        const wchar_t* scene;
        const wchar_t* channel;
        bool underlay;
        CoreErrorCode code;
        std::wstring text;
    } cases[] = {
        {L"lay_main", L"scn_b", L"", false, CoreErrorCode::InvalidState, kChannelIdFailure},
        {L"lay_main", L"scn_b", L"#", true, CoreErrorCode::InvalidState, kChannelIdFailure},
        {L"lay_main", L"scn_b", L"D", false, CoreErrorCode::NotFound, L"The channel was not found."},
        {L"lay_main", L"scn_b", L"B", true, CoreErrorCode::NotFound, L"The channel was not found."},
        {L"lay_none", L"scn_b", L"A", false, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
        {L"lay_main", L"nowhere", L"A", false, CoreErrorCode::NotFound, Generic(CoreErrorCode::NotFound)},
    };
    for (const auto& c : cases)
    {
        EXPECT_TRUE(FailsWith(session_.ToggleActionCardChannel(c.layout, c.scene, L"itm_camera", c.channel, c.underlay),
                              c.code, c.text))
            << c.scene << " " << c.channel;
    }
    EXPECT_TRUE(Unchanged());
}

TEST_F(ActionCards, AnItemCardCreatesItsChannelSceneOnceAndReusesIt)
{
    AddPanelRow(kOverlay, L"scn_main", 0);
    snapshot_.collections.front().transition_duration_seed_ms = 450;
    Load();
    ASSERT_TRUE(Succeeds(Card(L"scn_studio", L"itm_camera", L"A", false)));
    DomainSnapshot state = State();
    ASSERT_EQ(ChannelSourceScenes(state).size(), 1u);
    // Copied, because the next assignment to state would invalidate a pointer into its scenes.
    const SceneRecord created = *ChannelSourceScenes(state).front();
    EXPECT_EQ(created.name, L"Studio / Camera");
    EXPECT_TRUE(created.is_hidden);
    EXPECT_EQ(created.scene_type, kSceneTypeSingleSource);
    EXPECT_EQ(created.source_reference_scene_id, L"scn_studio");
    EXPECT_EQ(created.collection_id, L"col_main");
    EXPECT_EQ(created.transition_duration_ms, 450u);
    EXPECT_TRUE(created.id.starts_with(L"scn_"));
    // Last in the collection's scene order (five scenes before it) and on the panel.
    EXPECT_EQ(created.display_order, 5);
    EXPECT_EQ(PanelOrder(kOverlay), (std::vector<std::wstring>{L"scn_main", created.id}));
    EXPECT_EQ(Assignments(kOverlay), (std::vector<std::wstring>{created.id + L":A:on"}));

    // The second click finds the scene by its item reference, so it takes the channel off and
    // creates nothing.
    ASSERT_TRUE(Succeeds(Card(L"scn_studio", L"itm_camera", L"A", false)));
    state = State();
    EXPECT_EQ(ChannelSourceScenes(state).size(), 1u);
    EXPECT_TRUE(Assignments(kOverlay).empty());

    // The underlay side reuses the same scene and lists it on its own panel.
    ASSERT_TRUE(Succeeds(Card(L"scn_studio", L"itm_camera", L"D", true)));
    state = State();
    EXPECT_EQ(ChannelSourceScenes(state).size(), 1u);
    EXPECT_EQ(PanelOrder(kUnderlay), (std::vector<std::wstring>{created.id}));
    // The card stores the underlay assignment switched off, whereas AssignUnderlaySceneChannel
    // stores a new one switched on.
    EXPECT_EQ(Assignments(kUnderlay), (std::vector<std::wstring>{created.id + L":D:off"}));
    // The channel scene stays after its assignment goes.
    ASSERT_TRUE(Succeeds(Card(L"scn_studio", L"itm_camera", L"", true)));
    EXPECT_TRUE(Assignments(kUnderlay).empty());
    EXPECT_EQ(ChannelSourceScenes(State()).size(), 1u);
}

// Both hidden scenes refer to the same item. scn_listed wins on the overlay side because it has a
// row there, although scn_first comes earlier. That row does not count for the underlay side,
// where neither scene is listed.
TEST_F(ActionCards, APanelListedChannelSceneIsPreferred)
{
    SceneRecord& first = AddScene(L"scn_first", L"first", 7);
    SceneRecord& listed = AddScene(L"scn_listed", L"listed", 8);
    for (SceneRecord* scene : {&first, &listed})
    {
        scene->is_hidden = true;
        scene->scene_type = kSceneTypeSingleSource;
        scene->source_reference_scene_id = L"scn_studio";
        scene->source_reference_scene_item_id = L"itm_camera";
    }
    AddPanelRow(kOverlay, L"scn_listed", 0);
    Load();
    ASSERT_TRUE(Succeeds(Card(L"scn_studio", L"itm_camera", L"A", false)));
    EXPECT_EQ(Assignments(kOverlay), (std::vector<std::wstring>{L"scn_listed:A:on"}));
    // Without a listed one the first matching scene is put on the panel.
    ASSERT_TRUE(Succeeds(Card(L"scn_studio", L"itm_camera", L"D", true)));
    EXPECT_EQ(Assignments(kUnderlay), (std::vector<std::wstring>{L"scn_first:D:off"}));
    EXPECT_EQ(PanelOrder(kUnderlay), (std::vector<std::wstring>{L"scn_first"}));
}

// Clearing must not do the preparing steps of a normal card click: no channel scene is created and
// no row is added, and having nothing to clear counts as success. Where an assignment exists it
// goes, and the row stays.
TEST_F(ActionCards, AnEmptyUnderlayChannelClearsWithoutCreatingAnything)
{
    AddPanelRow(kUnderlay, L"scn_main", 0);
    AddAssignment(kUnderlay, L"scn_main", L"D", true);
    Load();
    // No channel scene for the item, and scn_b is not on the panel: nothing to clear.
    ASSERT_TRUE(Succeeds(Card(L"scn_studio", L"itm_camera", L"", true)));
    ASSERT_TRUE(Succeeds(Card(L"scn_b", L"", L"", true)));
    EXPECT_TRUE(Unchanged());
    ASSERT_TRUE(Succeeds(Card(L"scn_main", L"", L"", true)));
    EXPECT_TRUE(Assignments(kUnderlay).empty());
    EXPECT_EQ(PanelOrder(kUnderlay), (std::vector<std::wstring>{L"scn_main"}));
}

TEST_F(ActionCards, AFailedCreationPutsEverythingBack)
{
    Load();
    // A new id cannot be drawn from this source, so the creation of the channel scene fails. It is
    // set after the load, so that only the card call meets it.
    Testing::FailingRandomSource failing;
    session_.UseDomainIdRandomSource(failing);
    EXPECT_TRUE(FailsWith(Card(L"scn_studio", L"itm_camera", L"A", false), CoreErrorCode::InternalError,
                          Generic(CoreErrorCode::InternalError)));
    EXPECT_TRUE(Unchanged());
}

TEST_F(ActionCards, OverlaySourceSceneFromTheSessionWithAMultiview)
{
    // A copy of the first saved transition, turned into a shader one that is not the default. The
    // new scene still takes it as its spotlight transition, so that choice does not follow the
    // default flag.
    SavedSceneTransitionRecord zoom = snapshot_.saved_scene_transitions.front();
    zoom.id = L"trn_zoom";
    zoom.name = L"Zoom Blur";
    zoom.is_default = false;
    zoom.transition_kind = TransitionKindValue(SceneTransitionKind::Shader);
    zoom.shader.shader_preset = 6; // zoom blur
    snapshot_.saved_scene_transitions.push_back(zoom);
    // The seed 450 comes back in three places below: the scene's spotlight duration and the in and
    // out durations of its panel row.
    snapshot_.collections.front().transition_duration_seed_ms = 450;
    Load();
    SceneRecord scene;
    SceneItemRecord item;
    ASSERT_TRUE(
        Succeeds(session_.CreateOverlaySourceScene(L"lay_main", L"Studio", L"itm_camera", L" mvw_main ", scene, item)));
    const DomainSnapshot state = State();
    EXPECT_EQ(*Find(state.scenes, scene.id), scene);
    EXPECT_EQ(item, *Find(snapshot_.scene_items, L"itm_camera"));
    EXPECT_EQ(scene.spotlight_transition, L"trn_zoom");
    EXPECT_EQ(scene.spotlight_transition_duration_ms, 450u);
    EXPECT_EQ(PanelOrder(kOverlay), (std::vector<std::wstring>{scene.id}));
    const SceneChannelPanelSceneRecord& row = PanelScenes(state, kOverlay).front();
    EXPECT_EQ(row.in_duration_ms, 450u);
    EXPECT_EQ(row.out_duration_ms, 450u);
    const MultiviewRecord& multiview = *Find(state.multiviews, L"mvw_main");
    ASSERT_EQ(multiview.scenes.size(), 1u);
    EXPECT_EQ(multiview.scenes[0].scene_id, scene.id);
    EXPECT_EQ(multiview.scenes[0].display_order, 0);
}

TEST_F(ActionCards, OverlaySourceSceneRefusals)
{
    AddOtherCollection();
    AddScene(L"scn_hidden", L"Hidden", 5).is_hidden = true;
    AddItem(L"itm_hidden", L"src_camera", L"scn_hidden");
    AddItem(L"itm_orphan", L"src_camera", L"scn_studio", 1).source_id = L"src_gone";
    Load();
    // What cannot be found gives NotFound: a layout, multiview, scene or source that is not
    // stored, or an item that is not in the named scene. What exists but may not serve gives
    // InvalidState, such as mvw_other, scn_other, a hidden scene and scn_replay_a.
    const struct
    {
        const wchar_t* layout;
        const wchar_t* scene;
        const wchar_t* item;
        const wchar_t* multiview;
        CoreErrorCode code;
    } cases[] = {
        {L"lay_none", L"Studio", L"itm_camera", L"", CoreErrorCode::NotFound},
        {L"lay_main", L"Studio", L"itm_camera", L"mvw_none", CoreErrorCode::NotFound},
        {L"lay_main", L"Studio", L"itm_camera", L"mvw_other", CoreErrorCode::InvalidState},
        {L"lay_main", L"Nowhere", L"itm_camera", L"", CoreErrorCode::NotFound},
        {L"lay_main", L"scn_other", L"itm_camera", L"", CoreErrorCode::InvalidState},
        {L"lay_main", L"scn_hidden", L"itm_hidden", L"", CoreErrorCode::InvalidState},
        {L"lay_main", L"scn_replay_a", L"itm_src_replay_a", L"", CoreErrorCode::InvalidState},
        {L"lay_main", L"Studio", L"itm_hidden", L"", CoreErrorCode::NotFound},
        {L"lay_main", L"Studio", L"itm_orphan", L"", CoreErrorCode::NotFound},
    };
    for (const auto& c : cases)
    {
        SceneRecord scene;
        scene.name = L"untouched";
        SceneItemRecord item;
        EXPECT_TRUE(FailsWith(session_.CreateOverlaySourceScene(c.layout, c.scene, c.item, c.multiview, scene, item),
                              c.code, Generic(c.code)))
            << c.scene << " " << c.item << " " << c.multiview;
        EXPECT_EQ(scene.name, L"untouched");
    }
    EXPECT_TRUE(Unchanged());
}

// The parameter picks the side, so the tests here run once for overlays and once for underlays,
// with the same expectations apart from the duration key, which names the method called.
class PanelTransitions : public Testing::PanelTest, public testing::WithParamInterface<SceneChannelPanelKind>
{
protected:
    CoreResult Set(std::wstring_view layout, std::wstring_view scene, std::wstring_view in, std::wstring_view out,
                   std::optional<std::uint32_t> inMs, std::optional<std::uint32_t> outMs)
    {
        return GetParam() == kOverlay ? session_.SetOverlaySceneTransitions(layout, scene, in, out, inMs, outMs)
                                      : session_.SetUnderlaySceneTransitions(layout, scene, in, out, inMs, outMs);
    }
    std::wstring DurationKey() const
    {
        return GetParam() == kOverlay
                   ? L"sceneChannel.transitionDuration.invalid.WorkspaceSession.SetOverlaySceneTransitions"
                   : L"sceneChannel.transitionDuration.invalid.WorkspaceSession.SetUnderlaySceneTransitions";
    }
    SceneChannelPanelSceneRecord Row() const { return PanelScenes(State(), GetParam()).front(); }
};

TEST_P(PanelTransitions, StoresTrimmedIdsAndOnlyTheGivenDurations)
{
    AddTransition(L"trn_cut");
    AddPanelRow(GetParam(), L"scn_main", 0);
    Load();
    // An omitted duration keeps what the row has: the out duration stays at 300 here, and the in
    // duration 1 survives the next call. The transition ids have no such rule; they are written
    // each time, and an empty one clears the stored id. 1 and 60000 are the smallest and largest
    // accepted durations.
    ASSERT_TRUE(Succeeds(Set(L"lay_main", L"scn_main", L" trn_cut\t", L"trn_fade", 1, std::nullopt)));
    SceneChannelPanelSceneRecord row = Row();
    EXPECT_EQ(row.in_transition_id, L"trn_cut");
    EXPECT_EQ(row.out_transition_id, L"trn_fade");
    EXPECT_EQ(row.in_duration_ms, 1u);
    EXPECT_EQ(row.out_duration_ms, 300u);

    ASSERT_TRUE(Succeeds(Set(L"lay_main", L"scn_main", L"", L"trn_fade", std::nullopt, 60000)));
    row = Row();
    EXPECT_TRUE(row.in_transition_id.empty());
    EXPECT_EQ(row.in_duration_ms, 1u);
    EXPECT_EQ(row.out_duration_ms, 60000u);
}

TEST_P(PanelTransitions, RefusalsInTheirOrder)
{
    AddTransition(L"trn_off", false);
    AddPanelRow(GetParam(), L"scn_main", 0);
    AddScene(L"scn_b", L"B", 3);
    Load();
    // The durations are checked before the layout is looked up.
    for (const std::uint32_t ms : {0u, 60001u})
    {
        // 0 and 60001 lie just outside the accepted range. The unknown layout would give NotFound,
        // so getting the duration key proves the order of the checks. The omitted partner causes
        // no failure of its own.
        EXPECT_TRUE(FailsWith(Set(L"lay_none", L"scn_main", L"", L"", ms, std::nullopt), CoreErrorCode::InvalidState,
                              DurationKey()));
        EXPECT_TRUE(FailsWith(Set(L"lay_none", L"scn_main", L"", L"", std::nullopt, ms), CoreErrorCode::InvalidState,
                              DurationKey()));
    }
    const struct
    {
        const wchar_t* layout;
        const wchar_t* scene;
        const wchar_t* in;
        const wchar_t* out;
    } notFound[] = {
        {L"lay_none", L"scn_main", L"", L""},
        {L"lay_main", L"scn_b", L"", L""},
        {L"lay_main", L"scn_main", L"trn_off", L""},
        {L"lay_main", L"scn_main", L"", L"trn_none"},
    };
    for (const auto& c : notFound)
    {
        // Both durations are valid here, so the failure comes from a lookup. An inactive
        // transition such as trn_off is treated like a missing one.
        EXPECT_TRUE(FailsWith(Set(c.layout, c.scene, c.in, c.out, 5, 5), CoreErrorCode::NotFound,
                              Generic(CoreErrorCode::NotFound)))
            << c.scene << " " << c.in << " " << c.out;
    }
    EXPECT_TRUE(Unchanged());
}

// The lambda's result becomes the suffix of the test names, so it has to differ for each value and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothSides, PanelTransitions,
                         testing::Values(SceneChannelPanelKind::Overlay, SceneChannelPanelKind::Underlay),
                         [](const testing::TestParamInfo<SceneChannelPanelKind>& info)
                         { return info.param == SceneChannelPanelKind::Overlay ? "Overlay" : "Underlay"; });

TEST_F(SceneChannels, ListColourIsStoredAsArgb)
{
    // Six digits get FF in front as opaque alpha, so ff8800 becomes #FFFF8800. Eight digits
    // already begin with the alpha and are only trimmed and put in upper case, and an empty input
    // removes the colour.
    const struct
    {
        const wchar_t* input;
        const wchar_t* stored;
    } cases[] = {
        {L"ff8800", L"#FFFF8800"},
        {L" #80ff00aa ", L"#80FF00AA"},
        {L"", L""},
    };
    Load();
    for (const auto& c : cases)
    {
        // Sets a known colour first, so each case starts from the same filled value and the empty
        // input has something to remove.
        ASSERT_TRUE(Succeeds(session_.SetSceneListColor(L"B", L"#123456")));
        ASSERT_TRUE(Succeeds(session_.SetSceneListColor(L"B", c.input))) << c.input;
        EXPECT_EQ(Find(State().scenes, L"scn_b")->list_color, c.stored) << c.input;
    }
}

TEST_F(SceneChannels, ListColourRefusals)
{
    AddScene(L"scn_hidden", L"Hidden", 4).is_hidden = true;
    Load();
    for (const wchar_t* scene : {L"scn_hidden", L"scn_replay_a", L"nowhere"})
    {
        EXPECT_TRUE(FailsWith(session_.SetSceneListColor(scene, L"ff8800"), CoreErrorCode::NotFound,
                              L"The scene was not found."))
            << scene;
    }
    // Five and seven digits fit neither form, GG is not hexadecimal, and only one leading mark is
    // accepted.
    for (const wchar_t* colour : {L"#12345", L"#GG8800", L"##ff8800", L"1234567"})
    {
        EXPECT_TRUE(FailsWith(session_.SetSceneListColor(L"scn_b", colour), CoreErrorCode::InvalidArgument,
                              L"The scene colour is invalid."))
            << colour;
    }
    EXPECT_TRUE(Unchanged());
}

} // namespace
} // namespace Orvex::Native::Core
