/*
 * Checks how DomainSnapshot compares, copies and moves, and how the records inside it decide
 * equality. Several tests take FilledSnapshot, change one thing in a copy and expect the two to
 * differ, or build it again as the expected value after an assignment. That works because each
 * call returns equal rows. The last three tests go down to single records, where equality depends
 * on pointer identity, floating point rules and payload fields.
 */
#include "runtime/core/domain/DomainSnapshot.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <utility>

namespace Orvex::Native::Core
{
namespace
{

// The id doubles as the name, so scenes with different ids differ in two fields. The collection id
// matches the one collection that FilledSnapshot adds.
SceneRecord Scene(const wchar_t* id)
{
    SceneRecord scene;
    scene.id = id;
    scene.collection_id = L"col_a";
    scene.name = id;
    return scene;
}

// A snapshot with rows in the first, a middle and the last member.
DomainSnapshot FilledSnapshot()
{
    DomainSnapshot snapshot;
    ShortcutBindingRecord binding;
    binding.bindingId = L"system:scene-position:1";
    snapshot.shortcut_bindings.push_back(binding);
    CollectionRecord collection;
    collection.id = L"col_a";
    collection.is_active = true;
    snapshot.collections.push_back(collection);
    snapshot.scenes = {Scene(L"scn_1"), Scene(L"scn_2")};
    SceneTabSettingsRecord tabSettings;
    tabSettings.collection_id = L"col_a";
    snapshot.scene_tab_settings.push_back(tabSettings);
    return snapshot;
}

bool AllEmpty(const DomainSnapshot& snapshot)
{
    // Comparing with a fresh snapshot avoids a list of members here, but the answer covers only
    // what operator== covers.
    return snapshot == DomainSnapshot{};
}

// An analysis object that is never looked into: the records only hold and compare it.
std::shared_ptr<const Faces::Analysis> OpaqueAnalysis()
{
    auto owner = std::make_shared<int>(0);
    // The aliasing constructor shares ownership of the int while get() returns its address under
    // another type. Releasing the last copy therefore deletes an int, and the pointer must not be
    // dereferenced. Two results that are alive together have different addresses, which the
    // identity test needs.
    return std::shared_ptr<const Faces::Analysis>(owner, reinterpret_cast<const Faces::Analysis*>(owner.get()));
}

TEST(DomainSnapshotTest, DefaultSnapshotHasEveryVectorEmpty)
{
    const DomainSnapshot snapshot;
    EXPECT_TRUE(snapshot.shortcut_bindings.empty());
    EXPECT_TRUE(snapshot.collections.empty());
    EXPECT_TRUE(snapshot.scene_tab_settings.empty());
    EXPECT_TRUE(AllEmpty(snapshot));
    // Pins the constant, so changing it fails here until the expected 42 is changed with it.
    EXPECT_EQ(DomainSnapshot::kMemberCount, 42u);
}

TEST(DomainSnapshotTest, SameRowsInAnotherOrderAreADifferentSnapshot)
{
    const DomainSnapshot original = FilledSnapshot();
    DomainSnapshot reordered = original;
    EXPECT_EQ(reordered, original);
    // Both rows are still present and only their positions differ, so the comparison has to go
    // element by element.
    std::swap(reordered.scenes[0], reordered.scenes[1]);
    EXPECT_NE(reordered, original);
}

TEST(DomainSnapshotTest, ADifferenceInAnyMemberMakesSnapshotsUnequal)
{
    const DomainSnapshot original = FilledSnapshot();
    DomainSnapshot changedFirst = original;
    // Makes a difference only because a default binding is enabled.
    changedFirst.shortcut_bindings[0].enabled = false;
    DomainSnapshot changedLast = original;
    changedLast.scene_tab_settings[0].placement = 2;
    DomainSnapshot longer = original;
    // The new row holds nothing but defaults, so the length of the vector alone has to make the
    // snapshots unequal.
    longer.draw_tool_presets.emplace_back();
    EXPECT_NE(changedFirst, original);
    EXPECT_NE(changedLast, original);
    EXPECT_NE(longer, original);
}

TEST(DomainSnapshotTest, SelfAssignmentLeavesTheSnapshotUnchanged)
{
    DomainSnapshot snapshot = FilledSnapshot();
    DomainSnapshot& alias = snapshot;
    snapshot = alias;
    EXPECT_EQ(snapshot, FilledSnapshot());
    // Standard vectors promise only a valid, unspecified state after a move onto themselves.
    // Keeping the rows is a stronger rule that the snapshot's assignment has to provide.
    snapshot = std::move(alias);
    EXPECT_EQ(snapshot, FilledSnapshot());
}

TEST(DomainSnapshotTest, CopyAssignmentReplacesLongerAndShorterVectors)
{
    DomainSnapshot target;
    // Three scenes must shrink to two and one layout must go to none, while the empty collections
    // vector must grow to one row.
    target.scenes = {Scene(L"scn_x"), Scene(L"scn_y"), Scene(L"scn_z")};
    target.layouts.emplace_back();
    const DomainSnapshot source = FilledSnapshot();
    target = source;
    EXPECT_EQ(target, source);
}

TEST(DomainSnapshotTest, MovesTakeEveryRowAndLeaveTheSourceEmpty)
{
    DomainSnapshot source = FilledSnapshot();
    DomainSnapshot moved(std::move(source));
    EXPECT_EQ(moved, FilledSnapshot());
    // Reading the source after the move is intended, since being empty afterwards is part of what
    // is checked.
    EXPECT_TRUE(AllEmpty(source));

    DomainSnapshot target = FilledSnapshot();
    // This row must not survive the move assignment, or the target would differ from
    // FilledSnapshot().
    target.layouts.emplace_back();
    target = std::move(moved);
    EXPECT_EQ(target, FilledSnapshot());
    EXPECT_TRUE(AllEmpty(moved));
}

TEST(DomainSnapshotTest, FilterNodesCompareTheirFaceAnalysisByIdentity)
{
    FilterNodeRecord node;
    node.node_kind = SelectedFaceBlurFilterKind;
    node.face_analysis = OpaqueAnalysis();
    const FilterNodeRecord copy = node;
    EXPECT_EQ(copy.face_analysis.get(), node.face_analysis.get());
    EXPECT_EQ(copy, node);

    FilterNodeRecord otherAnalysis = node;
    // The node's own analysis is still alive here, so the new one cannot reuse its address.
    otherAnalysis.face_analysis = OpaqueAnalysis();
    EXPECT_NE(otherAnalysis, node);

    DomainSnapshot left;
    left.filter_nodes.push_back(node);
    DomainSnapshot right = left;
    EXPECT_EQ(left, right);
    // Copying the snapshot copied the row, so the reset clears only the pointer on the right and
    // the left keeps its analysis.
    right.filter_nodes[0].face_analysis.reset();
    EXPECT_NE(left, right);
}

TEST(DomainSnapshotTest, ValueRowsCompareWithSettingValueEquality)
{
    SourceDefinitionRecord source;
    source.settings.push_back({L"ratio", SettingValue::Double(0.0)});
    SourceDefinitionRecord negativeZero = source;
    // 0.0 and -0.0 are equal as numbers but differ in their bits, so a bytewise comparison would
    // fail here.
    negativeZero.settings[0].value = SettingValue::Double(-0.0);
    EXPECT_EQ(source, negativeZero);

    SourceDefinitionRecord notANumber = source;
    notANumber.settings[0].value = SettingValue::Double(std::numeric_limits<double>::quiet_NaN());
    // NaN is not equal to itself, so the record is not either. An early "same address means equal"
    // check would break this.
    EXPECT_NE(notANumber, notANumber);

    // The kind decides: a text row and a secret reference with the same text differ.
    FilterNodeRecord textNode;
    textNode.parameters.push_back({L"asset", SettingValue::Text(L"a")});
    FilterNodeRecord secretNode = textNode;
    secretNode.parameters[0].value = SettingValue::SecretReference(L"a");
    EXPECT_NE(textNode, secretNode);
}

TEST(DomainSnapshotTest, TriggerParametersCompareEveryPayloadFieldAndTheirOrder)
{
    TriggerActionRecord action;
    action.command_parameters = {{L"a", SettingValue::Text(L"x")}, {L"b", SettingValue::Int64(2)}};
    TriggerActionRecord reordered = action;
    std::swap(reordered.command_parameters[0], reordered.command_parameters[1]);
    EXPECT_NE(reordered, action);

    // A payload field the kind does not select still counts.
    TriggerActionRecord strayPayload = action;
    // The row is a text, so its kind does not select int64Value. The record comparison still sees
    // the 7, while Equals on the value ignores it.
    strayPayload.command_parameters[0].value.int64Value = 7;
    EXPECT_NE(strayPayload, action);
    EXPECT_TRUE(strayPayload.command_parameters[0].value.Equals(action.command_parameters[0].value));

    TriggerRecord trigger;
    trigger.actions.push_back(action);
    TriggerRecord same = trigger;
    EXPECT_EQ(same, trigger);
    // Row 1 is an Int64, so doubleValue is again a field its kind does not select. The difference
    // has to pass through the action up to the trigger.
    same.actions[0].command_parameters[1].value.doubleValue = 0.5;
    EXPECT_NE(same, trigger);
}

} // namespace
} // namespace Orvex::Native::Core
