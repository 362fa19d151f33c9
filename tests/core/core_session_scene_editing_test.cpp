// The scene editing surface through a real core session: selections with their asset and
// normal scene editing modes, moves and transform drags committed as one edit each
// (template items as template layout states), the snapping configuration and the calls
// that run without the session mutex.

#include "tests/core/core_session_fixture.h"
#include "tests/core/support/N_LayoutFixture.h"
#include "tests/core/support/N_NormalWorkspaceFixture.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/core/workspace/rules/ChannelDesignerLayers.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Succeeds;
using Mode = SceneEditSelectionMode;

constexpr CoreErrorCode kNotOpen = CoreErrorCode::NotOpen;
constexpr CoreErrorCode kInvalidArgument = CoreErrorCode::InvalidArgument;
constexpr CoreErrorCode kInvalidState = CoreErrorCode::InvalidState;
constexpr CoreErrorCode kNotFound = CoreErrorCode::NotFound;
// The refusal text a commit gives when one move holds both template items and ordinary items.
constexpr wchar_t kMixedMove[] = L"native.929a2c596750b7ba.CoreSession.context3";
// These two ids exist only in the snapshot that TemplateProjection() fills. The seeded workspace
// has no such items, so Stored() can't look them up, and their result is read through
// TemplateStates().
constexpr wchar_t kTemplateItemOne[] = L"__orvex_dynamic_template__item|one";
constexpr wchar_t kTemplateItemTwo[] = L"__orvex_dynamic_template__item|two";
// The one flag bit UpdateSceneItemMove() accepts. With it the dragged items land exactly at start
// plus delta, which lets the tests expect exact coordinates such as 10 + 30 = 40.
constexpr std::uint32_t kNoSnap = 4;

// Builds a source in "col_main" that uses its id as its name too. The provider key comes from the
// registry row of the type; a type without a row leaves the key at its default.
SourceDefinitionRecord Source(const wchar_t* id, SourceType type)
{
    SourceDefinitionRecord source;
    source.id = id;
    source.name = id;
    source.collection_id = L"col_main";
    source.source_type_value = static_cast<std::uint32_t>(type);
    if (const SourceTypeMetadataRecord* row = SourceTypeRegistry::FindByValue(source.source_type_value))
    {
        source.provider_key = std::wstring(row->name);
    }
    return source;
}

// Adds an item together with its layout state in "lay_main", because moves and drags write the
// layout state and not the item. Fields not set here, such as y and the rotation, keep their
// defaults, so an expected y is simply the dragged distance.
void AddItem(DomainSnapshot& snapshot, const wchar_t* id, const wchar_t* source, const wchar_t* scene, double x)
{
    SceneItemRecord item;
    item.id = id;
    item.scene_id = scene;
    item.source_id = source;
    // Taken before the push, so the order is the number of items already in the snapshot: the
    // third item gets 2. The count runs over all scenes together and does not restart for a new
    // scene.
    item.display_order = static_cast<std::int64_t>(snapshot.scene_items.size());
    snapshot.scene_items.push_back(item);
    SceneItemLayoutStateRecord state;
    state.layout_id = L"lay_main";
    state.scene_item_id = id;
    state.x = x;
    state.scale_x = 100.0;
    state.scale_y = 100.0;
    snapshot.scene_item_layout_states.push_back(state);
}

// The main scene holds "itm_a" (x 10) and "itm_b" (x 300); "scn_two" holds "itm_c". The
// dynamic media source "src_media" shows the template instance "dmt_a".
DomainSnapshot EditingWorkspace()
{
    // "scn_main", "lay_main" and "col_main" come from this base workspace; the code below refers
    // to them by id and adds only what the editing tests need beyond them.
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    SceneRecord two;
    two.id = L"scn_two";
    two.collection_id = L"col_main";
    two.name = L"Two";
    two.display_order = 1;
    snapshot.scenes.push_back(two);
    for (const wchar_t* id : {L"src_a", L"src_b", L"src_c"})
    {
        snapshot.source_definitions.push_back(Source(id, SourceType::Video));
    }
    // No item shows this source. It is there as the owner of "dmt_a", and its id is what a
    // committed template layout state carries as source_id.
    snapshot.source_definitions.push_back(Source(L"src_media", SourceType::DynamicMedia));
    DynamicMediaTemplateRecord assignment;
    assignment.id = L"dmt_a";
    assignment.source_id = L"src_media";
    assignment.template_id = L"tpl_lower_third";
    assignment.name = L"Lower third";
    snapshot.dynamic_media_templates.push_back(assignment);
    AddItem(snapshot, L"itm_a", L"src_a", L"scn_main", 10);
    AddItem(snapshot, L"itm_b", L"src_b", L"scn_main", 300);
    AddItem(snapshot, L"itm_c", L"src_c", L"scn_two", 0);
    return snapshot;
}

// What the runtime's projection adds: two items of the instance dmt_a on the main scene,
// showing a template source of `type`, at x 500 and `secondX`.
CoreSession::SceneEditDomainProjection TemplateProjection(SourceType type = SourceType::MotionTemplate,
                                                          double secondX = 500)
{
    // The arguments are captured by value because the session keeps the returned function and runs
    // it at later begins and commits, long after this call has returned.
    return [type, secondX](DomainSnapshot& projected) {
        SourceDefinitionRecord source = Source(L"src_template", type);
        source.settings.push_back({L"__orvexDynamicOriginSourceId", SettingValue::Text(L"src_media")});
        // The two settings tie the projected source back to its origin source and its template
        // instance; without the second one a commit fails with NotFound. It has to stay the last
        // setting pushed, because the test of a source without its instance removes it with
        // pop_back().
        source.settings.push_back({L"__orvexDynamicTemplateInstanceId", SettingValue::Text(L"dmt_a")});
        projected.source_definitions.push_back(source);
        AddItem(projected, kTemplateItemOne, L"src_template", L"scn_main", 500);
        // With the default 500 both items have the same transform and can be stored as one state.
        // A call with 501 gives the instance two different transforms, which a commit refuses.
        AddItem(projected, kTemplateItemTwo, L"src_template", L"scn_main", secondX);
        return CoreOk();
    };
}

// Keeps two views apart for the tests: Stored() and TemplateStates() read what has been committed,
// while MovedItems() reads the gesture that is still running. Comparing them shows whether an
// uncommitted edit has leaked into the domain state.
class CoreSceneEditingTest : public CoreSessionTest
{
protected:
    // The snapshot is validated first, so a mistake in the seed shows up here and not as an odd
    // failure in the opening. The ASSERT returns from this helper only; the test body that called
    // it goes on.
    void Open(const DomainSnapshot& snapshot = EditingWorkspace())
    {
        ASSERT_TRUE(Testing::Valid(snapshot));
        OpenSeeded(snapshot);
    }

    // Finds the committed state of an item in "lay_main" and returns it by value, so a copy taken
    // before an edit can be compared after it. An unknown item records a test failure and yields a
    // default record, which lets the test run on instead of crashing.
    SceneItemLayoutStateRecord Stored(const wchar_t* item) const
    {
        for (const SceneItemLayoutStateRecord& state : core_->DomainState().scene_item_layout_states)
        {
            if (state.scene_item_id == item && state.layout_id == L"lay_main")
            {
                return state;
            }
        }
        ADD_FAILURE() << "no layout state";
        return {};
    }

    std::vector<DynamicMediaTemplateLayoutStateRecord> TemplateStates() const
    {
        return core_->DomainState().dynamic_media_template_layout_states;
    }

    // Starts a move of the items and drags them by (dx, dy) without snapping.
    void Move(const std::vector<std::wstring>& items, double dx, double dy)
    {
        // The pointer starts at (0, 0), so the position passed to the update is also the distance
        // moved: Move(items, 30, 40) shifts the items by 30 and 40. The move is left open, and the
        // caller has to commit or cancel it.
        ASSERT_TRUE(Succeeds(core_->BeginSceneItemMove(L"scn_main", L"lay_main", items, 0, 0, {})));
        ASSERT_TRUE(Succeeds(core_->UpdateSceneItemMove(dx, dy, kNoSnap)));
    }

    // Lists the ids in the order the running transaction holds them, so the result can be compared
    // with the list the move was meant to take.
    std::vector<std::wstring> MovedItems() const
    {
        std::vector<std::wstring> ids;
        for (const SceneEditTransactionItem& item : core_->SceneEditState().transactionItems)
        {
            ids.push_back(item.itemId);
        }
        return ids;
    }
};

// Calls the session without Open(). Edits must fail with NotOpen, while the reads must still
// succeed and give default values, so that a caller can ask for the state at any time without
// checking first.
TEST_F(CoreSceneEditingTest, EveryEditIsRefusedBeforeOpeningWhileTheReadsAnswer)
{
    const std::wstring generic = Testing::Generic(kNotOpen);
    struct Case
    {
        const char* name;
        std::function<CoreResult(CoreSession&)> call;
        std::wstring text;
    };
    // The row with a bad flag fixes the order of the checks: flag 1 gives InvalidArgument on an
    // open session, but here the answer is NotOpen, so openness is tested before the arguments.
    // The source size toggle is the one row with a text of its own.
    const Case cases[] = {
        {"selection", [](CoreSession& core) { return core.SetSceneEditSelection(L"scn_main", L"lay_main", {}, Mode::Clear); },
         generic},
        {"move begin", [](CoreSession& core) { return core.BeginSceneItemMove(L"scn_main", L"lay_main", {}, 0, 0, {}); },
         generic},
        {"move update", [](CoreSession& core) { return core.UpdateSceneItemMove(1, 1, 0); }, generic},
        {"move update with a bad flag", [](CoreSession& core) { return core.UpdateSceneItemMove(1, 1, 1); }, generic},
        {"move commit", [](CoreSession& core) { return core.CommitSceneItemMove(); }, generic},
        {"move cancel", [](CoreSession& core) { return core.CancelSceneItemMove(); }, generic},
        {"drag begin",
         [](CoreSession& core) {
             return core.BeginSceneItemTransformDrag(L"scn_main", L"lay_main", L"itm_a",
                                                     SceneEditTransformDragRole::Rotate, 0, 0, {});
         },
         generic},
        {"drag update", [](CoreSession& core) { return core.UpdateSceneItemTransformDrag(1, 1, 0); }, generic},
        {"drag commit", [](CoreSession& core) { return core.CommitSceneItemTransformDrag(); }, generic},
        {"drag cancel", [](CoreSession& core) { return core.CancelSceneItemTransformDrag(); }, generic},
        {"source size", [](CoreSession& core) { return core.ToggleSceneItemSourceSize(L"itm_a"); },
         L"source.properties.unavailable.CoreSession1"},
    };
    for (const Case& test : cases)
    {
        EXPECT_TRUE(FailsWith(test.call(*core_), kNotOpen, test.text)) << test.name;
    }
    // Starts from a filled snapshot on purpose. The projection of a closed session has to replace
    // it with an empty one, which a snapshot that was empty from the start could not show.
    DomainSnapshot projected = EditingWorkspace();
    EXPECT_TRUE(Succeeds(core_->ProjectSceneEditDomain(projected)));
    EXPECT_EQ(projected, DomainSnapshot{});
    EXPECT_EQ(core_->SceneEditState(), SceneEditSnapshot{});
    EXPECT_EQ(core_->SceneEditSnapConfiguration(), SceneEditSnapConfig{});
}

// Calls ReadSceneEditSnapConfig() directly with a lookup over a map, so the rules for single
// values are tested without a session or a database.
TEST(SceneEditSnapConfigTest, EachValueTakesItsSettingOnlyWhenItIsOfTheRightKindAndFinite)
{
    SettingValue text = SettingValue::Text(L"25");
    text.kind = SettingValueKind::Text;
    // 50 lies inside the accepted range, so if the whole number were converted to a sensitivity
    // the result would be 50 and not the default 10. The text "25" works the same way.
    SettingValue whole;
    whole.kind = SettingValueKind::Int64;
    whole.int64Value = 50;
    const auto number = [](double value) {
        SettingValue setting;
        setting.kind = SettingValueKind::Double;
        setting.doubleValue = value;
        return setting;
    };
    const auto flag = [](bool value) {
        SettingValue setting;
        setting.kind = SettingValueKind::Boolean;
        setting.booleanValue = value;
        return setting;
    };
    struct Case
    {
        const char* name;
        std::map<std::wstring, SettingValue> stored;
        SceneEditSnapConfig expected;
    };
    // Expected values list four flags, with the centre lines flag fourth, and then the
    // sensitivity; the defaults are true, true, true, false and 10.0. A finite sensitivity is
    // clamped to the range 1 to 100, so 0.5 becomes 1 and 250 becomes 100. Infinity is not clamped
    // to 100: like NaN and values of another kind it leaves the default.
    const Case cases[] = {
        {"nothing stored", {}, {true, true, true, false, 10.0}},
        {"every flag turned round",
         {{L"workspace.snapping.enabled", flag(false)},
          {L"workspace.snapping.screenEdges", flag(false)},
          {L"workspace.snapping.otherSources", flag(false)},
          {L"workspace.snapping.centerLines", flag(true)},
          {L"workspace.snapping.sensitivity", number(42.5)}},
         {false, false, false, true, 42.5}},
        {"flags of another kind", {{L"workspace.snapping.enabled", text}, {L"workspace.snapping.centerLines", whole}},
         {true, true, true, false, 10.0}},
        {"sensitivity below the range", {{L"workspace.snapping.sensitivity", number(0.5)}}, {true, true, true, false, 1.0}},
        {"sensitivity above the range", {{L"workspace.snapping.sensitivity", number(250)}}, {true, true, true, false, 100.0}},
        {"sensitivity as text", {{L"workspace.snapping.sensitivity", text}}, {true, true, true, false, 10.0}},
        {"sensitivity as a whole number", {{L"workspace.snapping.sensitivity", whole}}, {true, true, true, false, 10.0}},
        {"sensitivity not a number",
         {{L"workspace.snapping.sensitivity", number(std::numeric_limits<double>::quiet_NaN())}},
         {true, true, true, false, 10.0}},
        {"sensitivity infinite",
         {{L"workspace.snapping.sensitivity", number(std::numeric_limits<double>::infinity())}},
         {true, true, true, false, 10.0}},
    };
    for (const Case& test : cases)
    {
        // A key that is not stored answers with a failure and leaves the value untouched. The
        // reader must take that as "use the default" and not as an error of its own, which the row
        // with nothing stored checks.
        const SceneEditSnapConfig config = ReadSceneEditSnapConfig([&](std::wstring_view key, SettingValue& value) {
            const auto found = test.stored.find(std::wstring(key));
            if (found == test.stored.end())
            {
                return CoreFailure(CoreErrorCode::NotFound, L"missing");
            }
            value = found->second;
            return CoreOk();
        });
        EXPECT_EQ(config, test.expected) << test.name;
    }
}

// Shows that an open session takes up the stored settings without being opened again: the
// configuration equals the defaults at first and has the new values right after the two writes. 25
// is inside the clamping range and comes back unchanged.
TEST_F(CoreSceneEditingTest, TheSnapConfigurationFollowsTheStoredSettings)
{
    Open();
    EXPECT_EQ(core_->SceneEditSnapConfiguration(), SceneEditSnapConfig{});
    SettingValue on;
    on.kind = SettingValueKind::Boolean;
    on.booleanValue = true;
    SettingValue sensitivity;
    sensitivity.kind = SettingValueKind::Double;
    sensitivity.doubleValue = 25;
    ASSERT_TRUE(Succeeds(core_->SetSettingValue(L"workspace.snapping.centerLines", on)));
    ASSERT_TRUE(Succeeds(core_->SetSettingValue(L"workspace.snapping.sensitivity", sensitivity)));
    const SceneEditSnapConfig config = core_->SceneEditSnapConfiguration();
    EXPECT_TRUE(config.centerLines);
    EXPECT_EQ(config.sensitivity, 25.0);
}

// Accepts the flags 0 and 4 and refuses the other bits tried. Refusing unknown bits, rather than
// ignoring them, tells a caller at once that an option has no effect on a move.
TEST_F(CoreSceneEditingTest, MoveUpdatesTakeOnlyTheNoSnappingFlag)
{
    Open();
    ASSERT_TRUE(Succeeds(core_->BeginSceneItemMove(L"scn_main", L"lay_main", {L"itm_a"}, 0, 0, {})));
    for (const std::uint32_t flags : {0u, 4u})
    {
        EXPECT_TRUE(Succeeds(core_->UpdateSceneItemMove(7, 9, flags))) << flags;
    }
    // Taken after the accepted updates, so it holds the position (7, 9). The refused updates ask
    // for (50, 50), and a refusal that still moved the items would make the two snapshots differ.
    // Flag 5 is 4 + 1: the accepted bit does not excuse the unknown one beside it.
    const SceneEditSnapshot before = core_->SceneEditState();
    for (const std::uint32_t flags : {1u, 2u, 8u, 5u, 16u})
    {
        EXPECT_TRUE(FailsWith(core_->UpdateSceneItemMove(50, 50, flags), kInvalidArgument, L"native.f269f02114a9c022"))
            << flags;
    }
    EXPECT_EQ(core_->SceneEditState(), before);
    EXPECT_TRUE(before.moveActive);
}

// The table that stores layout states first refuses writes, then takes them again. The move has to
// outlive the failed save, so that the user's drag is not lost and the same commit can be
// repeated.
TEST_F(CoreSceneEditingTest, AMoveCommitsAsOneEditAndAFailedSaveLeavesItOpen)
{
    Open();
    Move({L"itm_a", L"itm_b"}, 30, 40);
    RefuseWritesTo("core_scene_item_layout_states");
    EXPECT_TRUE(core_->CommitSceneItemMove().Failed());
    EXPECT_TRUE(core_->SceneEditState().moveActive);
    // The domain state in memory must not run ahead of the database: after the failed save it
    // still has the old x, and no undo step has been added.
    EXPECT_EQ(Stored(L"itm_a").x, 10.0);
    EXPECT_EQ(UndoDepth(), 0);

    AllowWritesTo("core_scene_item_layout_states");
    // Repeats the commit without a new begin or update, so the delta (30, 40) must still be held
    // from before the failure: "itm_a" goes from x 10 to 40 and from y 0 to 40, "itm_b" from x 300
    // to 330.
    ASSERT_TRUE(Succeeds(core_->CommitSceneItemMove()));
    EXPECT_FALSE(core_->SceneEditState().moveActive);
    EXPECT_EQ(Stored(L"itm_a").x, 40.0);
    EXPECT_EQ(Stored(L"itm_a").y, 40.0);
    EXPECT_EQ(Stored(L"itm_b").x, 330.0);
    // Reads the column from the database itself, because Stored() would show the new value even if
    // it had been changed in memory alone.
    EXPECT_EQ(Value("SELECT x FROM core_scene_item_layout_states WHERE scene_item_id = 'itm_b'"), "330.0");
    EXPECT_EQ(UndoDepth(), 1);
    // Both items were moved by one commit, so a single undo has to bring back both.
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_EQ(Stored(L"itm_a").x, 10.0);
    EXPECT_EQ(Stored(L"itm_b").x, 300.0);
}

// An empty item list stands for the current selection, but just when the move names the scene and
// layout the selection was made in.
TEST_F(CoreSceneEditingTest, AnEmptyListMovesTheSelectionOnlyOfTheSameSceneAndLayout)
{
    Open();
    ASSERT_TRUE(Succeeds(core_->SetSceneEditSelection(L"scn_main", L"lay_main", {L"itm_b"}, Mode::Replace)));
    ASSERT_TRUE(Succeeds(core_->BeginSceneItemMove(L"scn_main", L"lay_main", {}, 0, 0, {})));
    EXPECT_EQ(MovedItems(), std::vector<std::wstring>{L"itm_b"});
    ASSERT_TRUE(Succeeds(core_->CancelSceneItemMove()));

    ASSERT_TRUE(Succeeds(core_->SetSceneEditSelection(L"scn_main", L"lay_main", {L"itm_b"}, Mode::Replace)));
    // The selection belongs to "scn_main", so the empty list finds nothing to move in "scn_two".
    // Begin has to fail then, instead of opening a move without items or moving "itm_b" in a scene
    // it is not part of.
    EXPECT_TRUE(core_->BeginSceneItemMove(L"scn_two", L"lay_main", {}, 0, 0, {}).Failed());
    EXPECT_FALSE(core_->SceneEditState().moveActive);
}

// The projected items have no records of their own in the workspace, so their move is written to
// the template instance they belong to. Two items of one instance with equal transforms give one
// layout state, for motion templates and widgets alike.
TEST_F(CoreSceneEditingTest, TemplateItemsCommitTheirInstanceAsOneLayoutState)
{
    struct Case
    {
        const char* name;
        SourceType type;
        std::optional<bool> storedVisible;
        bool expectedVisible;
    };
    // The first case runs while the layout holds no state of the instance.
    const Case cases[] = {
        {"motion template, no state before", SourceType::MotionTemplate, std::nullopt, true},
        {"widget, hidden before", SourceType::Widget, false, false},
        {"motion template, shown before", SourceType::MotionTemplate, true, true},
    };
    // The session is opened once for all cases, so their order matters: the first case needs a
    // layout without a state of the instance, and its own commit creates one.
    Open();
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        if (test.storedVisible)
        {
            // Seeds the earlier visibility with x and y at their defaults. Going through
            // RunDomainEdit() makes this a commit of its own, so the undo depth has to be read
            // after it.
            DynamicMediaTemplateLayoutStateRecord state;
            state.layout_id = L"lay_main";
            state.source_id = L"src_media";
            state.template_instance_id = L"dmt_a";
            state.is_visible = *test.storedVisible;
            ASSERT_TRUE(Succeeds(core_->RunDomainEdit(L"seeding refused", [&](WorkspaceSession& workspace) {
                return workspace.SetDynamicMediaTemplateLayoutStates({state});
            })));
        }
        core_->SetSceneEditDomainProjection(TemplateProjection(test.type));
        // Snapshot and depth are taken after the seeding, so the comparisons below cover nothing
        // but the move.
        const DomainSnapshot before = core_->DomainState();
        const int depth = UndoDepth();
        // Both items stand at x 500 and y 0, so the stored state must end at 520 and 5.
        Move({kTemplateItemOne, kTemplateItemTwo}, 20, 5);
        ASSERT_TRUE(Succeeds(core_->CommitSceneItemMove()));
        EXPECT_FALSE(core_->SceneEditState().moveActive);
        const std::vector<DynamicMediaTemplateLayoutStateRecord> states = TemplateStates();
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states[0].source_id, L"src_media");
        EXPECT_EQ(states[0].template_instance_id, L"dmt_a");
        EXPECT_EQ(states[0].x, 520.0);
        EXPECT_EQ(states[0].y, 5.0);
        // A move changes the transform and keeps the visibility the instance had: hidden stays
        // hidden. Without an earlier state the instance counts as visible.
        EXPECT_EQ(states[0].is_visible, test.expectedVisible);
        // Only the template state changed: no item of the workspace moved.
        DomainSnapshot after = core_->DomainState();
        // Putting the old template states back lets one comparison of whole snapshots catch a
        // change in the other records too.
        after.dynamic_media_template_layout_states = before.dynamic_media_template_layout_states;
        EXPECT_EQ(after, before);
        EXPECT_EQ(UndoDepth(), depth + 1);
    }
}

// In these cases begin and update succeed, and the conflict shows at the commit. The commit has to
// refuse the whole move rather than store part of it, and the move stays open so that the caller
// decides what happens to it.
TEST_F(CoreSceneEditingTest, AMoveThatCannotFormOneEditStaysOpenAndChangesNothing)
{
    struct Case
    {
        const char* name;
        CoreSession::SceneEditDomainProjection projection;
        std::vector<std::wstring> items;
        CoreErrorCode code;
        const wchar_t* text;
    };
    // Runs the normal projection and then removes the last setting, which leaves a source that
    // knows its origin source but not its template instance.
    const CoreSession::SceneEditDomainProjection withoutInstance = [](DomainSnapshot& projected) {
        CoreResult result = TemplateProjection()(projected);
        for (SourceDefinitionRecord& source : projected.source_definitions)
        {
            if (source.id == L"src_template")
            {
                source.settings.pop_back();
            }
        }
        return result;
    };
    // The source carries both linking settings but has the type Video. The settings alone do not
    // make it a template source; its type has to fit as well.
    const CoreSession::SceneEditDomainProjection ofAnotherType = [](DomainSnapshot& projected) {
        return TemplateProjection(SourceType::Video)(projected);
    };
    const Case cases[] = {
        {"template and ordinary items", TemplateProjection(), {kTemplateItemOne, L"itm_a"}, kInvalidState, kMixedMove},
        {"one instance with two transforms", TemplateProjection(SourceType::MotionTemplate, 501),
         {kTemplateItemOne, kTemplateItemTwo}, kInvalidState, L"native.1c5ad30dfbbdae1d"},
        {"a template source without its instance", withoutInstance, {kTemplateItemOne}, kNotFound,
         L"native.5430fc253f8b804b"},
        {"a template item of an ordinary source", ofAnotherType, {kTemplateItemOne}, kNotFound,
         L"native.5430fc253f8b804b"},
    };
    Open();
    for (const Case& test : cases)
    {
        core_->SetSceneEditDomainProjection(test.projection);
        const DomainSnapshot before = core_->DomainState();
        Move(test.items, 15, 0);
        EXPECT_TRUE(FailsWith(core_->CommitSceneItemMove(), test.code, test.text)) << test.name;
        EXPECT_TRUE(core_->SceneEditState().moveActive) << test.name;
        EXPECT_EQ(core_->DomainState(), before) << test.name;
        // Checks the workspace beside the session's own domain state, since an edit that was
        // prepared and then refused could stay behind in one of the two.
        EXPECT_EQ(core_->Workspace().Snapshot(), before) << test.name;
        // The failed commit leaves its move open, so it is cancelled here to let the next case
        // begin with none running.
        ASSERT_TRUE(Succeeds(core_->CancelSceneItemMove()));
    }
    EXPECT_EQ(UndoDepth(), 0);
}

// Selection, begin and commit depend on the projection, and its error has to reach the caller with
// code and text unchanged. With no projection installed the projected snapshot is simply the
// workspace.
TEST_F(CoreSceneEditingTest, AFailingProjectionStopsBeginAndCommitAndAnEmptyOneSucceeds)
{
    Open();
    DomainSnapshot projected;
    ASSERT_TRUE(Succeeds(core_->ProjectSceneEditDomain(projected)));
    EXPECT_EQ(projected, core_->Workspace().Snapshot());

    ASSERT_TRUE(Succeeds(core_->BeginSceneItemMove(L"scn_main", L"lay_main", {L"itm_a"}, 0, 0, {})));
    // Installed after the begin has succeeded, so the failure can only come from the commit. That
    // shows the commit projects the domain again and does not rely on what the begin saw.
    core_->SetSceneEditDomainProjection(
        [](DomainSnapshot&) { return CoreFailure(CoreErrorCode::InvalidArgument, L"Template editing failed."); });
    EXPECT_TRUE(FailsWith(core_->CommitSceneItemMove(), kInvalidArgument, L"Template editing failed."));
    EXPECT_TRUE(core_->SceneEditState().moveActive);
    // Cancelling still works while the projection fails, so a user is never stuck in a move that
    // can't be committed.
    ASSERT_TRUE(Succeeds(core_->CancelSceneItemMove()));
    EXPECT_TRUE(FailsWith(core_->BeginSceneItemMove(L"scn_main", L"lay_main", {L"itm_a"}, 0, 0, {}), kInvalidArgument,
                          L"Template editing failed."));
    EXPECT_FALSE(core_->SceneEditState().moveActive);
    // Whatever the earlier calls left selected is the reference here, as the point is that the
    // refused selection changes nothing.
    const std::vector<std::wstring> selected = core_->SceneEditState().selectedItemIds;
    EXPECT_TRUE(FailsWith(core_->SetSceneEditSelection(L"scn_main", L"lay_main", {L"itm_b"}, Mode::Replace),
                          kInvalidArgument, L"Template editing failed."));
    EXPECT_EQ(core_->SceneEditState().selectedItemIds, selected);
}

// "src_x" is shown by a virtual set layer and by an item of its own, "src_y" by a multilayer layer
// and by an item of its own. For the multilayer both items are refused; for the virtual set the
// layer is refused while the separate asset moves.
TEST_F(CoreSceneEditingTest, GesturesOnItemsALayerDrivesAreRefusedWhileAnEditableAssetMoves)
{
    DomainSnapshot workspace = EditingWorkspace();
    // Adds a source with one text setting straight to the captured workspace, so these calls have
    // to come before Open() hands the workspace over.
    const auto source = [&](const wchar_t* id, SourceType type, const wchar_t* key, const wchar_t* value) {
        SourceDefinitionRecord record = Source(id, type);
        record.settings.push_back({key, SettingValue::Text(value)});
        workspace.source_definitions.push_back(record);
    };
    source(L"src_set", SourceType::VirtualSet, L"virtualSet.libraryId", L"lib-1");
    source(L"src_x", SourceType::Image, L"filePath", L"/tmp/x.png");
    source(L"src_y", SourceType::Image, L"filePath", L"/tmp/y.png");
    workspace.source_definitions.push_back(Source(L"src_multi", SourceType::Multilayer));
    AddItem(workspace, L"itm_set", L"src_set", L"scn_main", 0);
    AddItem(workspace, L"itm_vlayer", L"src_x", L"scn_main", 0);
    AddItem(workspace, L"itm_multi", L"src_multi", L"scn_main", 0);
    AddItem(workspace, L"itm_mlayer", L"src_y", L"scn_main", 0);
    AddItem(workspace, L"itm_xasset", L"src_x", L"scn_main", 0);
    AddItem(workspace, L"itm_yasset", L"src_y", L"scn_main", 0);
    // AddItem() takes no parent, so the two layers are attached to their groups here, once all
    // items exist.
    for (SceneItemRecord& item : workspace.scene_items)
    {
        if (item.id == L"itm_vlayer")
        {
            item.parent_group_item_id = L"itm_set";
        }
        if (item.id == L"itm_mlayer")
        {
            item.parent_group_item_id = L"itm_multi";
        }
    }
    Open(workspace);
    // The multilayer's asset edits its layer, and both are driven by the layered source.
    for (const wchar_t* item : {L"itm_yasset", L"itm_mlayer", L"itm_vlayer"})
    {
        EXPECT_TRUE(core_->BeginSceneItemMove(L"scn_main", L"lay_main", {item}, 0, 0, {}).Failed())
            << (item == std::wstring(L"itm_vlayer") ? "virtual set layer" : "multilayer");
        // Moves and transform drags have separate begin calls, so both are tried on the item, and
        // neither may leave its active flag set after the refusal.
        EXPECT_TRUE(core_->BeginSceneItemTransformDrag(L"scn_main", L"lay_main", item,
                                                       SceneEditTransformDragRole::Rotate, 0, 0, {})
                        .Failed());
        EXPECT_FALSE(core_->SceneEditState().moveActive);
        EXPECT_FALSE(core_->SceneEditState().transformDragActive);
    }
    // This item shows the same source as the refused virtual set layer, yet it has no parent
    // group. The refusal therefore must not spread to it, and x goes from 0 to 10.
    Move({L"itm_xasset"}, 10, 0);
    EXPECT_EQ(MovedItems(), std::vector<std::wstring>{L"itm_xasset"});
    ASSERT_TRUE(Succeeds(core_->CommitSceneItemMove()));
    EXPECT_EQ(Stored(L"itm_xasset").x, 10.0);
}

// The item, scene and layout are valid, so the mode is the sole reason for the refusal. A number
// without a meaning must not be treated as an ordinary selection, and so nothing may end up
// selected.
TEST_F(CoreSceneEditingTest, ModesTheSessionDoesNotKnowAreHandedOnAndRefused)
{
    Open();
    for (const std::int32_t mode : {0, 10, -1})
    {
        EXPECT_TRUE(FailsWith(core_->SetSceneEditSelection(L"scn_main", L"lay_main", {L"itm_a"},
                                                           static_cast<SceneEditSelectionMode>(mode)),
                              kInvalidArgument, L"native.54a232042ccfff04"))
            << mode;
    }
    EXPECT_TRUE(core_->SceneEditState().selectedItemIds.empty());
}

// The counterpart of the move test for a rotation: the failed save keeps the drag open, the
// repeated commit stores it as one undo step, and a cancelled drag stores nothing.
TEST_F(CoreSceneEditingTest, ADragCommitsTheDraggedGeometryAndAFailedSaveLeavesItOpen)
{
    Open();
    const SceneItemLayoutStateRecord before = Stored(L"itm_a");
    ASSERT_TRUE(Succeeds(core_->BeginSceneItemTransformDrag(L"scn_main", L"lay_main", L"itm_a",
                                                            SceneEditTransformDragRole::Rotate, 60, 100, {})));
    ASSERT_TRUE(Succeeds(core_->UpdateSceneItemTransformDrag(200, 50, kTransformDragNoSnap)));
    // The position is the one just accepted, so the flag 16 alone causes the refusal. The refused
    // update must not end the drag, since the commits below still rely on it.
    EXPECT_TRUE(core_->UpdateSceneItemTransformDrag(200, 50, 16).Failed());
    RefuseWritesTo("core_scene_item_layout_states");
    EXPECT_TRUE(core_->CommitSceneItemTransformDrag().Failed());
    EXPECT_TRUE(core_->SceneEditState().transformDragActive);
    EXPECT_EQ(Stored(L"itm_a"), before);

    AllowWritesTo("core_scene_item_layout_states");
    ASSERT_TRUE(Succeeds(core_->CommitSceneItemTransformDrag()));
    EXPECT_FALSE(core_->SceneEditState().transformDragActive);
    // The test fixes that the angle changed and not its value, which depends on the geometry of
    // the item; the full record is compared where it must be untouched.
    EXPECT_NE(Stored(L"itm_a").rotation_degrees, before.rotation_degrees);
    EXPECT_EQ(UndoDepth(), 1);
    ASSERT_TRUE(Succeeds(core_->UndoDomainMutation()));
    EXPECT_EQ(Stored(L"itm_a"), before);

    ASSERT_TRUE(Succeeds(core_->BeginSceneItemTransformDrag(L"scn_main", L"lay_main", L"itm_a",
                                                            SceneEditTransformDragRole::Rotate, 60, 100, {})));
    ASSERT_TRUE(Succeeds(core_->CancelSceneItemTransformDrag()));
    EXPECT_FALSE(core_->SceneEditState().transformDragActive);
    EXPECT_EQ(Stored(L"itm_a"), before);
}

// A template item can be dragged like an ordinary one, but the result goes to the state of its
// instance. The item stands at x 500 and the pointer starts at 550, the same offset of 50 as 60
// against 10 in the drag of "itm_a".
TEST_F(CoreSceneEditingTest, ADraggedTemplateItemWritesItsInstanceState)
{
    Open();
    core_->SetSceneEditDomainProjection(TemplateProjection());
    ASSERT_TRUE(Succeeds(core_->BeginSceneItemTransformDrag(L"scn_main", L"lay_main", kTemplateItemOne,
                                                            SceneEditTransformDragRole::Rotate, 550, 100, {})));
    ASSERT_TRUE(Succeeds(core_->UpdateSceneItemTransformDrag(700, 50, kTransformDragNoSnap)));
    ASSERT_TRUE(Succeeds(core_->CommitSceneItemTransformDrag()));
    const std::vector<DynamicMediaTemplateLayoutStateRecord> states = TemplateStates();
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].template_instance_id, L"dmt_a");
    EXPECT_NE(states[0].rotation_degrees, 0.0);
    // An ordinary item of the same scene must not take part in the rotation.
    EXPECT_EQ(Stored(L"itm_a").rotation_degrees, 0.0);
}

// An asset edit holds a copy of one layout state. It is opened by BeginAssetEdit, changed without
// any commit, and written by ApplyAssetEdit as a single edit.
TEST_F(CoreSceneEditingTest, AnAssetEditOpensOnOneItemAndAppliesAsOneUndoStep)
{
    Open();
    // Three refused openings: two items at once, an unknown scene and an unknown layout. The first
    // two give InvalidState with one shared text, the last NotFound, and none of them may leave a
    // held state behind.
    EXPECT_TRUE(FailsWith(
        core_->SetSceneEditSelection(L"scn_main", L"lay_main", {L"itm_a", L"itm_b"}, Mode::BeginAssetEdit),
        kInvalidState, L"native.929a2c596750b7ba.CoreSession.context1"));
    EXPECT_TRUE(FailsWith(core_->SetSceneEditSelection(L"scn_missing", L"lay_main", {L"itm_a"}, Mode::BeginAssetEdit),
                          kInvalidState, L"native.929a2c596750b7ba.CoreSession.context1"));
    EXPECT_TRUE(FailsWith(core_->SetSceneEditSelection(L"scn_main", L"lay_gone", {L"itm_a"}, Mode::BeginAssetEdit),
                          kNotFound, L"native.ee2132521940909d"));
    EXPECT_TRUE(core_->SceneEditState().assetEditLayoutStates.empty());

    ASSERT_TRUE(Succeeds(core_->SetSceneEditSelection(L"scn_main", L"lay_main", {L"itm_a"}, Mode::BeginAssetEdit)));
    SceneEditSnapshot edit = core_->SceneEditState();
    ASSERT_EQ(edit.assetEditLayoutStates.size(), 1u);
    EXPECT_EQ(edit.assetEditLayoutStates[0], Stored(L"itm_a"));
    // Despite its name this field holds the id of the scene being edited; which item is edited
    // follows from the held layout state and the selection.
    EXPECT_EQ(edit.assetEditItemId, L"scn_main");
    EXPECT_EQ(edit.selectedItemIds, std::vector<std::wstring>{L"itm_a"});

    // While it is open another asset edit is refused and ordinary selections change nothing.
    EXPECT_TRUE(FailsWith(core_->SetSceneEditSelection(L"scn_main", L"lay_main", {L"itm_b"}, Mode::BeginAssetEdit),
                          kInvalidState, L"native.929a2c596750b7ba.CoreSession.context1"));
    // The call reports success although it has no effect, so a caller can't tell from the result
    // that the selection stayed on "itm_a".
    ASSERT_TRUE(Succeeds(core_->SetSceneEditSelection(L"scn_main", L"lay_main", {L"itm_b"}, Mode::Replace)));
    EXPECT_EQ(core_->SceneEditState().selectedItemIds, std::vector<std::wstring>{L"itm_a"});
    // Applying has to name the scene and the layout the edit was opened with. The loop tries the
    // wrong scene with the right layout, then the right scene with the wrong layout, and both are
    // refused.
    for (const wchar_t* scene : {L"scn_two", L"scn_main"})
    {
        const wchar_t* layout = scene == std::wstring(L"scn_main") ? L"lay_other" : L"lay_main";
        EXPECT_TRUE(FailsWith(core_->SetSceneEditSelection(scene, layout, {}, Mode::ApplyAssetEdit), kInvalidState,
                              L"native.929a2c596750b7ba.CoreSession.context2"));
    }

    // The surface edits the held layout state; applying stores it.
    SceneItemLayoutStateRecord edited = edit.assetEditLayoutStates[0];
    edited.x = 77;
    edited.rotation_degrees = 12;
    edited.crop.left = 4;
    // Called on the edit object itself, which replaces the held state while the edit is open; the
    // same request through SetSceneEditSelection() would be refused. Nothing is stored until the
    // apply, which takes no items because the held state names its item.
    core_->SceneEdit().BeginAssetEdit(L"scn_main", edited);
    ASSERT_TRUE(Succeeds(core_->SetSceneEditSelection(L"scn_main", L"lay_main", {}, Mode::ApplyAssetEdit)));
    EXPECT_EQ(Stored(L"itm_a").x, 77.0);
    EXPECT_EQ(Stored(L"itm_a").rotation_degrees, 12.0);
    EXPECT_EQ(Stored(L"itm_a").crop.left, 4);
    edit = core_->SceneEditState();
    EXPECT_TRUE(edit.assetEditLayoutStates.empty());
    EXPECT_TRUE(edit.selectedItemIds.empty());
    // One step for the whole sequence: opening the edit, the refused calls and the change of the
    // held state must not add undo steps.
    EXPECT_EQ(UndoDepth(), 1);
}

// The items of the main scene are seeded disabled and locked, the opposite of what the edited card
// needs, so the projection has to change both flags for the card and for no other item of that
// scene.
TEST_F(CoreSceneEditingTest, AnAssetEditShowsItsCardAndLastsWhileItsItemExists)
{
    DomainSnapshot workspace = EditingWorkspace();
    for (SceneItemRecord& item : workspace.scene_items)
    {
        if (item.scene_id == L"scn_main")
        {
            item.is_enabled = false;
            item.is_locked = true;
        }
    }
    Open(workspace);
    ASSERT_TRUE(Succeeds(core_->SetSceneEditSelection(L"scn_main", L"lay_main", {L"itm_a"}, Mode::BeginAssetEdit)));

    // Outside an asset scene only the card being edited is shown and unlocked.
    DomainSnapshot projected;
    ASSERT_TRUE(Succeeds(core_->ProjectSceneEditDomain(projected)));
    for (const SceneItemRecord& item : projected.scene_items)
    {
        if (item.scene_id == L"scn_main")
        {
            const bool card = item.id == L"itm_a";
            EXPECT_EQ(item.is_enabled, card) << (card ? "card" : "other");
            EXPECT_EQ(item.is_locked, !card) << (card ? "card" : "other");
        }
    }

    // A commit that keeps the edited item keeps the asset edit; removing the item ends it.
    ASSERT_TRUE(Succeeds(core_->RenameScene(L"scn_two", L"Renamed")));
    EXPECT_EQ(core_->SceneEditState().assetEditLayoutStates.size(), 1u);
    // "itm_b" is in the same scene as the edited item, so this shows that the edit is tied to its
    // item and not to changes in the scene.
    ASSERT_TRUE(Succeeds(core_->RemoveSceneItem(L"scn_main", L"itm_b")));
    EXPECT_EQ(core_->SceneEditState().assetEditLayoutStates.size(), 1u);
    // The held state would refer to an item that no longer exists, so the edit has to end with
    // this commit and clear the scene id as well.
    ASSERT_TRUE(Succeeds(core_->RemoveSceneItem(L"scn_main", L"itm_a")));
    EXPECT_TRUE(core_->SceneEditState().assetEditLayoutStates.empty());
    EXPECT_EQ(core_->SceneEditState().assetEditItemId, L"");
}

// After a failed apply the user can either try again or give up. The held values therefore have to
// survive the failure, and ending the edit has to drop them without touching the stored state.
TEST_F(CoreSceneEditingTest, AFailedApplyKeepsTheAssetEditAndEndingItCommitsNothing)
{
    Open();
    ASSERT_TRUE(Succeeds(core_->SetSceneEditSelection(L"scn_main", L"lay_main", {L"itm_a"}, Mode::BeginAssetEdit)));
    SceneItemLayoutStateRecord edited = core_->SceneEditState().assetEditLayoutStates[0];
    edited.x = 77;
    core_->SceneEdit().BeginAssetEdit(L"scn_main", edited);
    RefuseWritesTo("core_scene_item_layout_states");
    EXPECT_TRUE(core_->SetSceneEditSelection(L"scn_main", L"lay_main", {}, Mode::ApplyAssetEdit).Failed());
    // Compares with the edited record and not with the stored one: x must still be 77 in the held
    // state while the workspace keeps 10.
    EXPECT_EQ(core_->SceneEditState().assetEditLayoutStates, std::vector<SceneItemLayoutStateRecord>{edited});
    EXPECT_EQ(Stored(L"itm_a").x, 10.0);

    // Writes to the table are still refused at this point, so an end that tried to store the
    // layout state would fail here.
    ASSERT_TRUE(Succeeds(core_->SetSceneEditSelection(L"scn_main", L"lay_main", {}, Mode::EndAssetEdit)));
    const SceneEditSnapshot edit = core_->SceneEditState();
    EXPECT_TRUE(edit.assetEditLayoutStates.empty());
    EXPECT_TRUE(edit.selectedItemIds.empty());
    EXPECT_EQ(Stored(L"itm_a").x, 10.0);
    EXPECT_EQ(UndoDepth(), 0);
}

// The request is well formed, with one existing item in an existing scene and layout. The system
// flag on the scene alone turns it into a refusal, with the same code and text as the malformed
// openings.
TEST_F(CoreSceneEditingTest, AnAssetEditOfASystemSceneNeedsANormalAssetScene)
{
    DomainSnapshot workspace = EditingWorkspace();
    for (SceneRecord& scene : workspace.scenes)
    {
        if (scene.id == L"scn_two")
        {
            scene.managed_by_system = true;
        }
    }
    Open(workspace);
    EXPECT_TRUE(FailsWith(core_->SetSceneEditSelection(L"scn_two", L"lay_main", {L"itm_c"}, Mode::BeginAssetEdit),
                          kInvalidState, L"native.929a2c596750b7ba.CoreSession.context1"));
    EXPECT_TRUE(core_->SceneEditState().assetEditLayoutStates.empty());
}

// The workspace has a second collection with its own layout, and is not at the normal level.
// Entering and leaving are both refused there.
TEST_F(CoreSceneEditingTest, NormalSceneEditingNeedsTheActiveCollectionAtTheNormalLevel)
{
    DomainSnapshot workspace = EditingWorkspace();
    Testing::AddLeadingCollection(workspace);
    Testing::AddLeadingCollectionReplayScenes(workspace);
    Testing::AddLayoutWithItemStates(workspace, L"lay_other", L"col_other", L"Other");
    ASSERT_TRUE(Succeeds(EnsureDorezuzOvezorovLayers(workspace)));
    Open(workspace);
    for (const Mode mode : {Mode::EnterNormalSceneEditing, Mode::LeaveNormalSceneEditing})
    {
        // A layout of the main collection, one of the other collection and one that doesn't exist
        // get the same answer. An unknown layout is not reported as NotFound here, unlike when an
        // asset edit is opened.
        for (const wchar_t* layout : {L"lay_main", L"lay_other", L"lay_gone"})
        {
            EXPECT_TRUE(FailsWith(core_->SetSceneEditSelection(L"scn_main", layout, {}, mode), kInvalidState,
                                  L"native.929a2c596750b7ba"));
        }
    }
    EXPECT_EQ(core_->SceneEditState().normalSceneId, L"");
}

// The reduced level's workspace as its setup leaves it before the system scenes.
struct NormalWorkspace : Testing::NormalWorkspaceTest
{
    // Deriving from the other fixture gives access to its static NewNormalWorkspace(), so a test
    // of CoreSceneEditingTest can start from that workspace without running the fixture itself.
    static DomainSnapshot Make() { return NewNormalWorkspace(); }
};

TEST_F(CoreSceneEditingTest, NormalSceneEditingAndTheAssetSceneProjectionAtTheNormalLevel)
{
    DomainSnapshot workspace = NormalWorkspace::Make();
    const DomainSnapshot editing = EditingWorkspace();
    for (const wchar_t* id : {L"src_a", L"src_b", L"src_c"})
    {
        workspace.source_definitions.push_back(Source(id, SourceType::Video));
    }
    // EditingWorkspace() adds "scn_two" last, so back() is that scene. Another scene pushed after
    // it there would silently become the background here.
    SceneRecord background = editing.scenes.back();
    background.normal_background = true;
    workspace.scenes.push_back(background);
    AddItem(workspace, L"itm_a", L"src_a", L"scn_main", 10);
    AddItem(workspace, L"itm_c", L"src_c", L"scn_two", 0);
    AddItem(workspace, L"itm_d", L"src_b", L"scn_two", 0);
    // Both background items start disabled and locked, so a projected item that is enabled and
    // unlocked can only have got that from the projection.
    for (SceneItemRecord& item : workspace.scene_items)
    {
        if (item.scene_id == L"scn_two")
        {
            item.is_enabled = false;
            item.is_locked = true;
        }
    }
    Open(workspace);

    ASSERT_TRUE(Succeeds(core_->SetSceneEditSelection(L"scn_main", L"lay_main", {}, Mode::EnterNormalSceneEditing)));
    // The field holds the id of the collection, not of the scene that was passed in.
    EXPECT_EQ(core_->SceneEditState().normalSceneId, L"col_main");
    ASSERT_TRUE(Succeeds(core_->BeginSceneItemMove(L"scn_main", L"lay_main", {L"itm_a"}, 0, 0, {})));
    // Entering again ends the running move.
    ASSERT_TRUE(Succeeds(core_->SetSceneEditSelection(L"scn_main", L"lay_main", {}, Mode::EnterNormalSceneEditing)));
    EXPECT_FALSE(core_->SceneEditState().moveActive);
    ASSERT_TRUE(Succeeds(core_->SetSceneEditSelection(L"scn_main", L"lay_main", {}, Mode::LeaveNormalSceneEditing)));
    EXPECT_EQ(core_->SceneEditState().normalSceneId, L"");

    // In the background scene the selected item is shown and unlocked for editing only.
    ASSERT_TRUE(Succeeds(core_->SetSceneEditSelection(L"scn_two", L"lay_main", {L"itm_c"}, Mode::Replace)));
    DomainSnapshot projected;
    ASSERT_TRUE(Succeeds(core_->ProjectSceneEditDomain(projected)));
    for (const SceneItemRecord& item : projected.scene_items)
    {
        if (item.scene_id != L"scn_two")
        {
            continue;
        }
        // Of the two items in the scene "itm_c" is selected and "itm_d" is not, so the loop covers
        // both outcomes.
        const bool selected = item.id == L"itm_c";
        EXPECT_EQ(item.is_enabled, selected) << (selected ? "selected" : "unselected");
        EXPECT_EQ(item.is_locked, !selected) << (selected ? "selected" : "unselected");
    }
    // The projection works on a copy. The stored items must keep their flags, or looking at an
    // item in the editor would change what the scene shows.
    for (const SceneItemRecord& item : core_->DomainState().scene_items)
    {
        EXPECT_TRUE(item.scene_id != L"scn_two" || (!item.is_enabled && item.is_locked));
    }

    // The background is a system asset scene of the reduced level, so it may be edited.
    ASSERT_TRUE(Succeeds(core_->SetSceneEditSelection(L"scn_two", L"lay_main", {L"itm_c"}, Mode::BeginAssetEdit)));
    // As in the other asset edits, the id kept is that of the scene.
    EXPECT_EQ(core_->SceneEditState().assetEditItemId, L"scn_two");
}

// Pointer handling must not wait for a long operation that owns the session. A second thread holds
// the session mutex while this one makes the calls; a call that took the mutex would make the test
// hang, since the holder lets go only after them.
TEST_F(CoreSceneEditingTest, PointerUpdatesCancelsAndTheEditStateRunWhileAnotherThreadHoldsTheSessionMutex)
{
    Open();
    ASSERT_TRUE(Succeeds(core_->BeginSceneItemMove(L"scn_main", L"lay_main", {L"itm_a"}, 0, 0, {})));
    // Guards the two flags below and has nothing to do with the session. The flags let both
    // threads wait for a state, so a notification sent before the other side waits is not lost.
    std::mutex gate;
    std::condition_variable changed;
    bool held = false;
    bool done = false;
    std::thread holder([&] {
        std::lock_guard session(core_->SessionMutex());
        std::unique_lock lock(gate);
        held = true;
        changed.notify_all();
        // Waiting releases the gate but not the session mutex, which stays locked until this
        // function returns.
        changed.wait(lock, [&] { return done; });
    });
    {
        std::unique_lock lock(gate);
        changed.wait(lock, [&] { return held; });
    }
    // From here to the join the checks are EXPECT and not ASSERT. An ASSERT would return from the
    // test with the thread still joinable, and the destructor of std::thread would then end the
    // whole program.
    EXPECT_TRUE(Succeeds(core_->UpdateSceneItemMove(5, 6, kNoSnap)));
    EXPECT_EQ(core_->SceneEditState().moveDelta, (PointD{5, 6}));
    EXPECT_TRUE(Succeeds(core_->CancelSceneItemMove()));
    EXPECT_FALSE(core_->SceneEditState().moveActive);
    // With no drag running an update fails, while a cancel succeeds, so a caller may cancel
    // without asking first. Both answers have to come without the session mutex.
    EXPECT_TRUE(core_->UpdateSceneItemTransformDrag(1, 1, 0).Failed());
    EXPECT_TRUE(Succeeds(core_->CancelSceneItemTransformDrag()));
    {
        // Set under the gate, so the holder can't test the flag, find it false and miss the
        // notification before it starts to wait.
        std::lock_guard lock(gate);
        done = true;
    }
    changed.notify_all();
    // The thread uses the gate, the condition variable and the flags by reference, so it has to
    // finish before they go out of scope.
    holder.join();
}

// The toggle is refused for this item on an open session with InvalidState, a different code from
// the NotOpen of a closed one. The refusal must neither mark the item as shown at source size nor
// add an undo step.
TEST_F(CoreSceneEditingTest, TheSourceSizeToggleCommitsNothing)
{
    Open();
    EXPECT_TRUE(FailsWith(core_->ToggleSceneItemSourceSize(L"itm_a"), kInvalidState,
                          L"quickSource.size.unavailable.SceneEditSession2"));
    EXPECT_EQ(core_->SceneEditState().sourceSizeItemId, L"");
    EXPECT_EQ(UndoDepth(), 0);
}

} // namespace
} // namespace Orvex::Native::Core
