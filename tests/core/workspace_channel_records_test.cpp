/*
 * Exercises a session's create, update, delete, move and layer operations on overlay and underlay
 * channels, checking stored rows and error codes. The fixture prepares snapshot_ and loads it into
 * session_; a test then calls the session and reads the outcome back through State(). A test that
 * needs unusual rows edits snapshot_ and loads again, because such edits reach the session only
 * through a load. Before a group of refusals, snapshot_ is set to the current state so that
 * Unchanged() has the right baseline. The layer tests reuse the same channels and add helpers for
 * transitions and settings.
 */
#include "tests/core/support/N_SessionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::FailsWith;
using Testing::Generic;
using Testing::Succeeds;

constexpr CoreErrorCode kInvalidArgument = CoreErrorCode::InvalidArgument;
constexpr CoreErrorCode kInvalidState = CoreErrorCode::InvalidState;
constexpr CoreErrorCode kNotFound = CoreErrorCode::NotFound;

// The main collection holds overlay channel "och_a" (letter A, full screen) with its layer
// "ocl_a" and underlay channel "uch_a" with "ucl_a"; "col_other" (no layout, so no layers)
// holds copies of the channels and its own Fade "trn_fade_other".
// Overlay assignments: scn_main on A in both collections, and on B in the main one.
class ChannelRecords : public Testing::SessionTest
{
protected:
    // The added collection has to be in snapshot_ before LoadValid, since the session sees the
    // rows as they stand at the load.
    ChannelRecords()
    {
        AddLeadingCollection();
        LoadValid();
    }

    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. A failed create
    // therefore marks the test as failed, but the test runs on with whatever the record holds.
    OverlayChannelRecord AddOverlay(const wchar_t* name, const wchar_t* letter, std::int32_t type = 2)
    {
        OverlayChannelRecord channel;
        EXPECT_TRUE(Succeeds(session_.CreateOverlayChannel(L"col_main", name, letter, type, channel)));
        return channel;
    }

    UnderlayChannelRecord AddUnderlay(const wchar_t* name, const wchar_t* letter)
    {
        UnderlayChannelRecord channel;
        EXPECT_TRUE(Succeeds(session_.CreateUnderlayChannel(L"col_main", name, letter, false, channel)));
        return channel;
    }

    // The main collection's overlay channels by order, as "letter@order".
    std::vector<std::wstring> OverlayOrder() const
    {
        // Pairs compare by order first and then by letter, so sorting gives display order whatever
        // the position of the rows in the snapshot. Two rows sharing an order would both show, for
        // example as A@0 and B@0, so a numbering error fails the comparison instead of being
        // hidden.
        std::vector<std::pair<std::int64_t, std::wstring>> rows;
        for (const OverlayChannelRecord& channel : State().overlay_channels)
        {
            if (channel.collection_id == L"col_main")
            {
                rows.emplace_back(channel.display_order, channel.channel_id);
            }
        }
        std::sort(rows.begin(), rows.end());
        std::vector<std::wstring> shown;
        for (const auto& [order, letter] : rows)
        {
            shown.push_back(letter + L"@" + std::to_wstring(order));
        }
        return shown;
    }

    // Assignments name scenes of the collection's overlay panel.
    void ListPanelScenes()
    {
        // Appends to snapshot_ only, so a load must follow. A later snapshot_ = State() without
        // that load would discard the rows, and a second call would add them twice.
        for (const auto& [collection, scene] : {std::pair{L"col_main", L"scn_main"}, std::pair{L"col_other", L"scn_other"}})
        {
            SceneChannelPanelSceneRecord row;
            row.collection_id = collection;
            row.scene_id = scene;
            snapshot_.overlay_panel_scenes.push_back(row);
        }
    }

    static SceneChannelAssignmentRecord Assignment(const wchar_t* collection, const wchar_t* letter)
    {
        SceneChannelAssignmentRecord row;
        row.collection_id = collection;
        // The wstring makes this a comparison of text; two wchar_t pointers would be compared by
        // address. Any collection other than col_main gets scn_other, matching the pairs in
        // ListPanelScenes.
        row.scene_id = collection == std::wstring(L"col_main") ? L"scn_main" : L"scn_other";
        row.channel_id = letter;
        return row;
    }
};

// Covers the stored form of a new channel: the name is trimmed, the letter is upper-cased and the
// order follows the collection's last channel.
TEST_F(ChannelRecords, CreateNormalisesAndAppendsWithItsLayer)
{
    const OverlayChannelRecord b = AddOverlay(L"  Lower third  ", L"b");
    EXPECT_EQ(b.name, L"Lower third");
    EXPECT_EQ(b.channel_id, L"B");
    // With a start position of 0, rfind can match only at index 0, so this is a prefix test. The
    // rest of the id is generated and cannot be predicted here.
    EXPECT_EQ(b.id.rfind(L"och", 0), 0u);
    // och_a holds order 0 in this collection, so the first addition gets 1 and the next gets 2.
    // The copies in col_other do not count.
    EXPECT_EQ(b.display_order, 1);
    EXPECT_EQ(AddOverlay(L"Third", L"7").display_order, 2);
    const DomainSnapshot state = State();
    EXPECT_EQ(state.overlay_channels.back().channel_id, L"7");
    EXPECT_TRUE(std::any_of(state.overlay_channel_layers.begin(), state.overlay_channel_layers.end(),
                            [&](const OverlayChannelLayerRecord& layer) { return layer.channel_entity_id == b.id; }));

    const UnderlayChannelRecord underlay = AddUnderlay(L"Backdrop", L"2");
    EXPECT_EQ(underlay.id.rfind(L"uch", 0), 0u);
    EXPECT_FALSE(underlay.will_own_overlay);
    // Underlays are numbered apart from overlays: this one gets 1 although the overlays have
    // already reached 2.
    EXPECT_EQ(underlay.display_order, 1);
}

// Create and update share one table because both must refuse the same input with the same code.
// Each row spoils one field and keeps the others acceptable, so the code can be put down to that
// field.
TEST_F(ChannelRecords, CreateAndUpdateRefusals)
{
    struct Case
    {
        const char* name;
        const wchar_t* text;
        const wchar_t* letter;
        std::int32_t type;
        CoreErrorCode code;
    } const cases[] = {
        {"blank name", L" \t\n", L"C", 2, kInvalidArgument},
        {"empty letter", L"New", L"", 2, kInvalidState},
        {"two letters", L"New", L"CD", 2, kInvalidState},
        {"punctuation", L"New", L"-", 2, kInvalidState},
        {"type 3", L"New", L"C", 3, kInvalidState},
        {"name in another case", L"OVERLAY A", L"C", 2, kInvalidState},
        {"letter in another case", L"New", L"a", 2, kInvalidState},
    };
    // Updates need a target other than och_a. Renaming och_a to "OVERLAY A" would only meet its
    // own name, which is no clash, so the last two rows would not be refused.
    const OverlayChannelRecord spare = AddOverlay(L"Spare", L"S");
    // Taken after the spare channel is added, so that its row belongs to the baseline for the
    // Unchanged checks.
    snapshot_ = State();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OverlayChannelRecord out;
        EXPECT_TRUE(FailsWith(session_.CreateOverlayChannel(L"col_main", c.text, c.letter, c.type, out), c.code,
                              Generic(c.code)));
        EXPECT_TRUE(FailsWith(session_.UpdateOverlayChannel(spare.id, c.text, c.letter, c.type), c.code,
                              Generic(c.code)));
        EXPECT_TRUE(Unchanged());
    }
    OverlayChannelRecord out;
    // The name, letter and type are acceptable here and in the next call, so NotFound can come
    // only from the unknown collection or channel.
    EXPECT_TRUE(FailsWith(session_.CreateOverlayChannel(L"col_none", L"New", L"C", 2, out), kNotFound,
                          Generic(kNotFound)));
    EXPECT_TRUE(FailsWith(session_.UpdateOverlayChannel(L"och_none", L"New", L"C", 2), kNotFound,
                          Generic(kNotFound)));
    UnderlayChannelRecord underlay;
    EXPECT_TRUE(FailsWith(session_.CreateUnderlayChannel(L"col_main", L"underlay a", L"Z", true, underlay),
                          kInvalidState, Generic(kInvalidState)));
    // The kinds and the collections keep their names apart.
    EXPECT_TRUE(Succeeds(session_.CreateUnderlayChannel(L"col_main", L"Overlay A", L"Z", true, underlay)));
    EXPECT_TRUE(Succeeds(session_.CreateOverlayChannel(L"col_other", L"Spare", L"S", 2, out)));
}

// A letter change must carry along the assignments that name the old letter, but only those of the
// channel's own collection.
TEST_F(ChannelRecords, UpdateMovesTheAssignmentsOfTheOldLetter)
{
    ListPanelScenes();
    Load();
    AddOverlay(L"Overlay B", L"B");
    // Channel B has to exist before an assignment names it. Reading the state back also keeps the
    // panel scenes loaded above and the generated id of B.
    snapshot_ = State();
    // One row should move and two should stay: B in the same collection has another letter, and A
    // in col_other has the same letter but another collection.
    snapshot_.overlay_scene_channel_assignments = {Assignment(L"col_main", L"A"), Assignment(L"col_main", L"B"),
                                                   Assignment(L"col_other", L"A")};
    LoadValid();
    // Its own name and letter are no clash.
    ASSERT_TRUE(Succeeds(session_.UpdateOverlayChannel(L"och_a", L"Overlay A", L"A", 1)));
    ASSERT_TRUE(Succeeds(session_.UpdateOverlayChannel(L"och_a", L" Renamed ", L"d", 2)));
    const DomainSnapshot state = State();
    // The record is read through a pointer into state, so the local copy has to outlive the checks
    // that follow.
    const OverlayChannelRecord* channel = Find(state.overlay_channels, L"och_a");
    EXPECT_EQ(channel->name, L"Renamed");
    EXPECT_EQ(channel->channel_id, L"D");
    EXPECT_EQ(channel->overlay_type, 2);
    ASSERT_EQ(state.overlay_scene_channel_assignments.size(), 3u);
    // Rows are checked by position, so the update must rewrite the letter in place and not remove
    // and append the row.
    EXPECT_EQ(state.overlay_scene_channel_assignments[0].channel_id, L"D");
    EXPECT_EQ(state.overlay_scene_channel_assignments[1].channel_id, L"B");
    EXPECT_EQ(state.overlay_scene_channel_assignments[2].channel_id, L"A");
}

TEST_F(ChannelRecords, DeleteDropsAssignmentsAndLayerAndKeepsTheLast)
{
    // col_main has one channel of each kind, and the last one cannot be deleted. The channels of
    // col_other do not help, so the count is per collection.
    EXPECT_TRUE(FailsWith(session_.DeleteUnderlayChannel(L"uch_a"), kInvalidState, Generic(kInvalidState)));
    EXPECT_TRUE(FailsWith(session_.DeleteOverlayChannel(L"och_a"), kInvalidState, Generic(kInvalidState)));
    EXPECT_TRUE(FailsWith(session_.DeleteOverlayChannel(L"och_none"), kNotFound, Generic(kNotFound)));
    EXPECT_TRUE(Unchanged());

    const OverlayChannelRecord b = AddOverlay(L"B", L"B");
    AddOverlay(L"C", L"C");
    snapshot_ = State();
    snapshot_.overlay_scene_channel_assignments = {Assignment(L"col_main", L"B"), Assignment(L"col_main", L"C"),
                                                   Assignment(L"col_other", L"B")};
    // The assignment of B in col_other needs a channel B there. Copying och_a_other keeps its
    // collection, and order 1 places the new row after it.
    OverlayChannelRecord otherB = *Find(snapshot_.overlay_channels, L"och_a_other");
    otherB.id = L"och_b_other";
    otherB.name = L"B";
    otherB.channel_id = L"B";
    otherB.display_order = 1;
    snapshot_.overlay_channels.push_back(otherB);
    // Called after snapshot_ was replaced with the state, which would otherwise have wiped these
    // rows, and before the load that needs them.
    ListPanelScenes();
    LoadValid();
    ASSERT_TRUE(Succeeds(session_.DeleteOverlayChannel(b.id)));
    // Deleting B from A@0, B@1, C@2 closes the gap, so C moves from 2 to 1.
    EXPECT_EQ(OverlayOrder(), (std::vector<std::wstring>{L"A@0", L"C@1"}));
    const DomainSnapshot state = State();
    ASSERT_EQ(state.overlay_scene_channel_assignments.size(), 2u);
    EXPECT_EQ(state.overlay_scene_channel_assignments[0].channel_id, L"C");
    // The assignment to letter B in col_other survives, which shows that deletion matches the
    // collection as well as the letter.
    EXPECT_EQ(state.overlay_scene_channel_assignments[1].collection_id, L"col_other");
    EXPECT_TRUE(std::none_of(state.overlay_channel_layers.begin(), state.overlay_channel_layers.end(),
                             [&](const OverlayChannelLayerRecord& layer) { return layer.channel_entity_id == b.id; }));

    // A second underlay makes uch_a deletable. It starts at order 1 and drops to 0 once uch_a is
    // gone.
    const UnderlayChannelRecord two = AddUnderlay(L"Two", L"2");
    ASSERT_TRUE(Succeeds(session_.DeleteUnderlayChannel(L"uch_a")));
    EXPECT_EQ(Find(State().underlay_channels, two.id)->display_order, 0);
}

// A move takes the channel out, puts it in its new place and renumbers the collection from 0.
// Moving C first turns A, B, C into C@0, A@1, B@2.
TEST_F(ChannelRecords, MovesPlaceTheChannelAndRenumber)
{
    AddOverlay(L"B", L"B");
    AddOverlay(L"C", L"C");
    snapshot_ = State();
    struct Case
    {
        const char* name;
        const wchar_t* letter;
        DomainMoveKind move;
        std::vector<std::wstring> order;
    } const cases[] = {
        {"first one earlier", L"A", kDomainMoveEarlier, {L"A@0", L"B@1", L"C@2"}},
        {"last one later", L"C", kDomainMoveLater, {L"A@0", L"B@1", L"C@2"}},
        {"last to first", L"C", kDomainMoveFirst, {L"C@0", L"A@1", L"B@2"}},
        {"first to last", L"A", kDomainMoveLast, {L"B@0", L"C@1", L"A@2"}},
        {"middle later", L"B", kDomainMoveLater, {L"A@0", L"C@1", L"B@2"}},
        {"middle earlier", L"B", kDomainMoveEarlier, {L"B@0", L"A@1", L"C@2"}},
        {"kind 0 keeps it", L"B", 0, {L"A@0", L"B@1", L"C@2"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts again from A@0, B@1, C@2, so the expected orders do not depend on the
        // cases before.
        Load();
        // B and C have generated ids, so the row is looked up by letter. The collection must match
        // too, because col_other also has a channel A.
        const auto channel = std::find_if(snapshot_.overlay_channels.begin(), snapshot_.overlay_channels.end(),
                                          [&](const OverlayChannelRecord& row)
                                          { return row.collection_id == L"col_main" && row.channel_id == c.letter; });
        ASSERT_TRUE(Succeeds(session_.MoveOverlayChannel(channel->id, c.move)));
        EXPECT_EQ(OverlayOrder(), c.order);
    }
    EXPECT_TRUE(FailsWith(session_.MoveUnderlayChannel(L"uch_none", 1), kNotFound, Generic(kNotFound)));
    const UnderlayChannelRecord two = AddUnderlay(L"Two", L"2");
    ASSERT_TRUE(Succeeds(session_.MoveUnderlayChannel(two.id, kDomainMoveFirst)));
    const DomainSnapshot state = State();
    EXPECT_EQ(Find(state.underlay_channels, two.id)->display_order, 0);
    EXPECT_EQ(Find(state.underlay_channels, L"uch_a")->display_order, 1);
}

// ---- Channel layers ----------------------------------------------------------------------

class ChannelLayers : public ChannelRecords
{
protected:
    // Copies the first saved transition so that the new one shares its collection and other
    // settings; the list must not be empty. The default flag is cleared so that the copy never
    // adds another default. A load must follow.
    void AddTransition(const wchar_t* id)
    {
        SavedSceneTransitionRecord transition = snapshot_.saved_scene_transitions.front();
        transition.id = id;
        transition.name = id;
        transition.is_default = false;
        snapshot_.saved_scene_transitions.push_back(transition);
    }

    // The defaults form an update that is accepted, so a test changes only the field it is about.
    // Alpha is signed and wider than a byte so that -1 and 256 can be passed in. The spaces around
    // None make each successful call cover trimming as well.
    static ChannelLayerSettingsUpdate Settings(const wchar_t* effect = L"Fade", std::int32_t alpha = 255,
                                               const wchar_t* transition = L"trn_fade")
    {
        ChannelLayerSettingsUpdate update;
        update.effect = effect;
        update.duration_unit = 1;
        update.stinger_cut_point_unit = 2;
        update.stinger_input = L" None ";
        update.alpha = alpha;
        update.transition_id = transition;
        update.effect_duration = 700;
        return update;
    }
};

// Whole turns are added or removed until the angle lies above -180 and at most 180. So 540 becomes
// 180, 190 becomes -170, and -180 becomes 180 because the lower end is excluded.
TEST_F(ChannelLayers, RotationIsKeptAboveMinus180UpTo180)
{
    const std::pair<double, double> cases[] = {{540, 180}, {-180, 180}, {190, -170}, {-190, 170}, {45, 45}};
    for (const auto& [given, stored] : cases)
    {
        SCOPED_TRACE(given);
        ASSERT_TRUE(Succeeds(session_.SetUnderlayChannelLayerBounds(L"ucl_a", 10, 20, 300.5, 1, given)));
        // Copying the record keeps it usable whether or not State() returns a temporary.
        const UnderlayChannelLayerRecord layer = *Find(State().underlay_channel_layers, L"ucl_a");
        EXPECT_EQ(layer.underlay_rotation, stored);
        EXPECT_EQ(layer.underlay_width, 300.5);
    }
}

TEST_F(ChannelLayers, BoundsMustBeFinitePositiveAndFullScreenStaysWhole)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        const wchar_t* layer;
        double x, y, width, height, rotation;
        CoreErrorCode code;
    } const cases[] = {
        {"half a pixel wide, unknown layer", L"ocl_none", 0, 0, 0.5, 10, 0, kInvalidState},
        {"zero height", L"ocl_a", 0, 0, 10, 0, 0, kInvalidState},
        {"NaN x", L"ocl_a", nan, 0, 10, 10, 0, kInvalidState},
        {"infinite rotation", L"ocl_a", 0, 0, 10, 10, inf, kInvalidState},
        {"unknown layer", L"ocl_none", 0, 0, 1920, 1080, 0, kNotFound},
        {"full screen turned", L"ocl_a", 0, 0, 1920, 1080, 5, kInvalidState},
        {"full screen moved", L"ocl_a", 1, 0, 1920, 1080, 0, kInvalidState},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FailsWith(session_.SetOverlayChannelLayerBounds(c.layer, c.x, c.y, c.width, c.height, c.rotation),
                              c.code, Generic(c.code)));
        EXPECT_TRUE(Unchanged());
    }
    // The angle is normalised before the full-screen rule is applied: 360 becomes 0, which counts
    // as not turned.
    ASSERT_TRUE(Succeeds(session_.SetOverlayChannelLayerBounds(L"ocl_a", 0, 0, 1920, 1080, 360)));
    EXPECT_EQ(Find(State().overlay_channel_layers, L"ocl_a")->overlay_rotation, 0.0);

    // A picture-in-picture channel's layer takes any usable box.
    ASSERT_TRUE(Succeeds(session_.UpdateOverlayChannel(L"och_a", L"Overlay A", L"A", 2)));
    // The same layer now accepts a negative position, a rotation and a side of 1, whereas 0.5 was
    // refused above.
    ASSERT_TRUE(Succeeds(session_.SetOverlayChannelLayerBounds(L"ocl_a", -5, 7, 1, 1, 30)));
    EXPECT_EQ(Find(State().overlay_channel_layers, L"ocl_a")->overlay_x, -5.0);
}

TEST_F(ChannelLayers, BoundsNeedTheOwnerOfTheSameCollection)
{
    // The owner id names no channel, so the call gives NotFound even though the layer itself
    // exists.
    snapshot_.underlay_channel_layers[0].channel_entity_id = L"uch_gone";
    Load();
    EXPECT_TRUE(FailsWith(session_.SetUnderlayChannelLayerBounds(L"ucl_a", 0, 0, 10, 10, 0), kNotFound,
                          Generic(kNotFound)));
    // Now the owner exists but belongs to col_other while the layer is in col_main. That mismatch
    // gives InvalidState, for bounds and for settings alike.
    snapshot_.underlay_channel_layers[0].channel_entity_id = L"uch_a_other";
    Load();
    EXPECT_TRUE(FailsWith(session_.SetUnderlayChannelLayerBounds(L"ucl_a", 0, 0, 10, 10, 0), kInvalidState,
                          Generic(kInvalidState)));
    EXPECT_TRUE(FailsWith(session_.SetUnderlayChannelLayerSettings(L"ucl_a", Settings()), kInvalidState,
                          Generic(kInvalidState)));
    EXPECT_TRUE(Unchanged());
}

TEST_F(ChannelLayers, SettingsAreNormalisedAndChecked)
{
    AddTransition(L"trn_second");
    Load();
    // Effect and transition id are both passed with extra spaces and must be stored trimmed. Alpha
    // 0 is the lowest accepted value.
    ASSERT_TRUE(
        Succeeds(session_.SetOverlayChannelLayerSettings(L"ocl_a", Settings(L"  Luma Wipe ", 0, L" trn_second "))));
    const OverlayChannelLayerRecord layer = *Find(State().overlay_channel_layers, L"ocl_a");
    EXPECT_EQ(layer.effect, L"Luma Wipe");
    EXPECT_EQ(layer.stinger_input, L"None");
    EXPECT_EQ(layer.alpha, 0u);
    EXPECT_EQ(layer.transition_id, L"trn_second");
    EXPECT_EQ(layer.effect_duration, 700);
    EXPECT_EQ(layer.stinger_cut_point_unit, 2);
    // A settings update leaves the transition duration and the box alone. The effect duration of
    // 700 is a separate field and must not end up here.
    EXPECT_EQ(layer.transition_duration_ms, 300u);
    EXPECT_EQ(layer.overlay_width, 1920.0);
    snapshot_ = State();

    struct Case
    {
        const char* name;
        ChannelLayerSettingsUpdate update;
        const wchar_t* layer;
        CoreErrorCode code;
    };
    ChannelLayerSettingsUpdate badUnit = Settings();
    badUnit.duration_unit = 3;
    ChannelLayerSettingsUpdate badCutUnit = Settings();
    badCutUnit.stinger_cut_point_unit = 0;
    ChannelLayerSettingsUpdate stinger = Settings();
    stinger.stinger_input = L"Input 1";
    const Case cases[] = {
        {"lower-case effect", Settings(L"fade"), L"ocl_a", kInvalidState},
        {"unknown effect before the lookup", Settings(L"Spin"), L"ocl_none", kInvalidState},
        {"time unit 3", badUnit, L"ocl_a", kInvalidState},
        {"cut point unit 0", badCutUnit, L"ocl_a", kInvalidState},
        {"stinger input", stinger, L"ocl_a", kInvalidState},
        {"alpha 256", Settings(L"Fade", 256), L"ocl_a", kInvalidState},
        {"negative alpha", Settings(L"Fade", -1), L"ocl_a", kInvalidState},
        {"unknown layer", Settings(), L"ocl_none", kNotFound},
        {"inactive transition", Settings(L"Fade", 255, L"trn_none"), L"ocl_a", kInvalidState},
        {"transition of another collection", Settings(L"Fade", 255, L"trn_fade_other"), L"ocl_a", kInvalidState},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FailsWith(session_.SetOverlayChannelLayerSettings(c.layer, c.update), c.code, Generic(c.code)));
        EXPECT_TRUE(Unchanged());
    }
    const CoreResult refused = session_.SetOverlayChannelLayerSettings(L"ocl_a", Settings(L"fade"));
    // The detail of a refusal names the layer that was asked for, not the offending value.
    EXPECT_EQ(refused.detail, L"ocl_a");
    EXPECT_TRUE(Succeeds(session_.SetUnderlayChannelLayerSettings(L"ucl_a", Settings(L"Stinger", 255))));
}

TEST_F(ChannelLayers, TransitionChoiceNeedsTheActiveCollectionAndItsTransition)
{
    ASSERT_TRUE(Succeeds(session_.SetChannelLayerTransition(L"col_main", L"ucl_a", L"trn_fade", true, 1200)));
    EXPECT_EQ(Find(State().underlay_channel_layers, L"ucl_a")->transition_duration_ms, 1200u);
    snapshot_ = State();
    // A stored layer always plays a transition, so it cannot be cleared.
    EXPECT_TRUE(FailsWith(session_.SetChannelLayerTransition(L"col_main", L"ucl_a", L"", true, std::nullopt),
                          kInvalidState, Generic(kInvalidState)));
    EXPECT_TRUE(Unchanged());
    // The snapshot taken above already holds the 1200 ms, so loading it again with a second
    // transition keeps that duration for the next check.
    AddTransition(L"trn_second");
    Load();
    ASSERT_TRUE(Succeeds(session_.SetChannelLayerTransition(L"col_main", L"ucl_a", L"trn_second", true, std::nullopt)));
    const UnderlayChannelLayerRecord chosen = *Find(State().underlay_channel_layers, L"ucl_a");
    EXPECT_EQ(chosen.transition_id, L"trn_second");
    // Without a duration the stored 1200 ms stays; only the transition changes.
    EXPECT_EQ(chosen.transition_duration_ms, 1200u);
    snapshot_ = State();

    // One key serves a foreign transition, an inactive collection and a layer of the other kind,
    // so the message does not tell these causes apart.
    const wchar_t* unavailable =
        L"automation.sceneChannel.layerTransitionUnavailable.WorkspaceSession.SetChannelLayerTransition";
    struct Case
    {
        const char* name;
        const wchar_t* collection;
        const wchar_t* layer;
        const wchar_t* transition;
        bool underlay;
        std::optional<std::uint32_t> duration;
        CoreErrorCode code;
        const wchar_t* key;
    } const cases[] = {
        {"duration 0", L"col_main", L"ocl_none", L"trn_fade", false, 0, kInvalidState,
         L"sceneChannel.transitionDuration.invalid.WorkspaceSession.SetChannelLayerTransition"},
        {"duration 60001", L"col_main", L"ocl_a", L"trn_fade", false, 60001, kInvalidState,
         L"sceneChannel.transitionDuration.invalid.WorkspaceSession.SetChannelLayerTransition"},
        {"transition of another collection", L"col_main", L"ocl_a", L"trn_fade_other", false, {}, kNotFound,
         unavailable},
        {"collection not active", L"col_other", L"ocl_a", L"", false, {}, kNotFound, unavailable},
        {"layer of the other kind", L"col_main", L"ocl_a", L"trn_fade", true, {}, kNotFound, unavailable},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(FailsWith(
            session_.SetChannelLayerTransition(c.collection, c.layer, c.transition, c.underlay, c.duration), c.code,
            c.key));
        EXPECT_TRUE(Unchanged());
    }
    // 60000 is the longest accepted duration; 60001 is refused in the table above.
    EXPECT_TRUE(Succeeds(session_.SetChannelLayerTransition(L"col_main", L"ocl_a", L"trn_fade", false, 60000)));
}

} // namespace
} // namespace Orvex::Native::Core
