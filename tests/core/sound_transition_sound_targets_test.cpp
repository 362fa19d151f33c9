// The transition sound targets of a collection: which records give targets, how they
// are named, the scenes that are not shown, the key length limit and the fixed guest
// and replay families.

#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/core/sound/TransitionSoundTargetList.h"
#include "tests/core/support/N_SessionAssertions.h"
#include "tests/core/support/N_WorkspaceFixture.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Native::Core::SoundEffects
{
namespace
{

using Testing::FailsWith;
using Testing::Succeeds;

constexpr std::uint32_t kSolidType = 12;

// Keeps the targets' order and repeats, so comparing the result with a list checks the sequence
// and the number of entries as well as which keys are there.
std::vector<std::wstring> Keys(const std::vector<TransitionSoundTarget>& targets)
{
    std::vector<std::wstring> keys;
    for (const TransitionSoundTarget& target : targets)
    {
        keys.push_back(target.key);
    }
    return keys;
}

// Returns a pointer into the vector passed in, so that vector has to be a named one that outlives
// the use, not the temporary that Targets() returns. A key that is not listed gives null, which is
// how the tests below check that a record gave no target.
const TransitionSoundTarget* Find(const std::vector<TransitionSoundTarget>& targets, std::wstring_view key)
{
    for (const TransitionSoundTarget& target : targets)
    {
        if (target.key == key)
        {
            return &target;
        }
    }
    return nullptr;
}

// Holds a small valid workspace that a test edits in place and then turns into a target list.
// Nothing is cached between the two steps: a list taken before an edit does not show it, so
// Targets() is called again after each change to the snapshot.
class TransitionSoundTargetsTest : public testing::Test
{
protected:
    TransitionSoundTargetsTest()
    {
        // Scene "B" next to the minimal workspace's "Scene", a box in "Scene" at order 0.
        SceneRecord b = snapshot.scenes.front();
        // Only the id and the name differ from the copied scene. The collection and the visibility
        // fields are shared with "Scene", so both scenes are listed until a test changes one of
        // them.
        b.id = L"scn_b";
        b.name = L"B";
        snapshot.scenes.push_back(b);
        SourceDefinitionRecord box;
        box.id = L"src_box";
        box.collection_id = L"col_main";
        box.name = L"Box";
        box.source_type_value = kSolidType;
        snapshot.source_definitions.push_back(box);
        SceneItemRecord item;
        // The order is left at its default of 0. The target name counts from one, so this item
        // appears as "(#1)".
        item.id = L"itm_box";
        item.scene_id = L"scn_main";
        item.source_id = L"src_box";
        snapshot.scene_items.push_back(item);
    }

    CollectionRecord& Collection() { return snapshot.collections.front(); }
    std::vector<TransitionSoundTarget> Targets() { return TransitionSoundTargets(snapshot, Collection()); }

    // Relies on the constructor having appended "B" last. A test that adds another scene would get
    // that one here instead.
    SceneRecord& SceneB() { return snapshot.scenes.back(); }

    // This initializer runs before the constructor's body, which therefore extends a complete
    // workspace.
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
};

TEST_F(TransitionSoundTargetsTest, TheCollectionFamilyNamesEachRecord)
{
    TransitionBoardRuleRecord anyToB;
    anyToB.id = L"rule_any";
    anyToB.collection_id = L"col_main";
    // The rule's from_scene_id stays empty, which the target name shows as "*". Its expected name
    // is therefore "*", the arrow and "B".
    anyToB.to_scene_id = L"scn_b";
    // This copy differs in naming a from scene that is not in the snapshot, and it gives no
    // target.
    TransitionBoardRuleRecord missing = anyToB;
    missing.id = L"rule_missing";
    missing.from_scene_id = L"scn_gone";
    // Belongs to another collection, so it is left out although its to scene exists.
    TransitionBoardRuleRecord foreign = anyToB;
    foreign.id = L"rule_foreign";
    foreign.collection_id = L"col_other";
    snapshot.transition_board_rules = {anyToB, missing, foreign};
    SavedSceneTransitionRecord quick;
    quick.id = L"trn_quick";
    quick.collection_id = L"col_main";
    quick.name = L"Quick";
    quick.is_quick_transition = true;
    // Copied from the listed quick transition, so the cleared active flag is the one thing besides
    // the id that can keep it out.
    SavedSceneTransitionRecord inactive = quick;
    inactive.id = L"trn_inactive";
    inactive.is_active = false;
    snapshot.saved_scene_transitions = {quick, inactive};

    const std::vector<TransitionSoundTarget> targets = Targets();
    // Compares the whole list, so the order is fixed too: the layout, three keys for each scene,
    // the board rule, the quick transition, show and hide for the item, then the channel layers.
    // The records "rule_missing", "rule_foreign" and "trn_inactive" are covered by their absence.
    EXPECT_EQ(Keys(targets), (std::vector<std::wstring>{
                                 L"workspace:lay_main",
                                 L"scene:scn_main",
                                 L"scene-content:scn_main",
                                 L"scene-spotlight:scn_main",
                                 L"scene:scn_b",
                                 L"scene-content:scn_b",
                                 L"scene-spotlight:scn_b",
                                 L"board:rule_any",
                                 L"quick:trn_quick",
                                 L"item:itm_box:show",
                                 L"item:itm_box:hide",
                                 L"overlay-channel:ocl_a",
                                 L"underlay-channel:ucl_a",
                             }));
    EXPECT_EQ(*Find(targets, L"board:rule_any"),
              (TransitionSoundTarget{L"board:rule_any", L"* \u2192 B", L"automation.transitionSound.board"}));
    // An item's name is built from its scene, its source and its order plus one.
    EXPECT_EQ(Find(targets, L"item:itm_box:show")->name, L"Scene / Box (#1)");
    EXPECT_EQ(Find(targets, L"workspace:lay_main")->name, L"HD");
    EXPECT_EQ(*Find(targets, L"overlay-channel:ocl_a"),
              (TransitionSoundTarget{L"overlay-channel:ocl_a", L"Overlay A / Overlay Layer",
                                     L"automation.transitionSound.overlayLayer"}));
}

TEST_F(TransitionSoundTargetsTest, OnlyShownScenesGiveSceneAndItemTargets)
{
    // At the pro level the hidden flag decides and the normal panel flag is ignored; at the normal
    // level it is the other way round. The last row would pass at the pro level but for its user
    // panel flag, which is needed at either level.
    const struct
    {
        const char* name;
        std::int32_t level;
        bool hidden;
        bool userPanel;
        bool normalPanel;
        bool listed;
    } cases[] = {
        {"pro, hidden", kProFunctionalityLevel, true, true, true, false},
        {"pro, not hidden", kProFunctionalityLevel, false, true, false, true},
        {"normal, hidden but in the normal panel", kNormalFunctionalityLevel, true, true, true, true},
        {"normal, not in the normal panel", kNormalFunctionalityLevel, false, true, false, false},
        {"not in the user panel", kProFunctionalityLevel, false, false, true, false},
    };
    // Moves the box, the item added last, into "B", so that its targets have to come and go with
    // that scene.
    snapshot.scene_items.back().scene_id = L"scn_b";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Every case sets the level and all three flags, so no row depends on what the one before
        // it left behind.
        Collection().functionality_level = c.level;
        SceneB().is_hidden = c.hidden;
        SceneB().user_panel_visible = c.userPanel;
        SceneB().normal_panel_visible = c.normalPanel;
        const std::vector<TransitionSoundTarget> targets = Targets();
        EXPECT_EQ(Find(targets, L"scene:scn_b") != nullptr, c.listed);
        EXPECT_EQ(Find(targets, L"item:itm_box:hide") != nullptr, c.listed);
    }
}

TEST_F(TransitionSoundTargetsTest, AKeyOverTheLimitIsLeftOut)
{
    // "scene-spotlight:" is 16 code units: ids of 496 fit all three scene keys, 497 not.
    SceneB().id = std::wstring(496, L'b');
    // 16 + 496 gives 512 code units, the longest key that is still listed.
    std::vector<TransitionSoundTarget> targets = Targets();
    EXPECT_NE(Find(targets, L"scene-spotlight:" + SceneB().id), nullptr);
    SceneB().id = std::wstring(497, L'b');
    targets = Targets();
    // With 497 the spotlight key would have 513 units and is dropped alone. The key "scene:" plus
    // the id has 6 + 497 = 503 units and stays, so one long key does not remove the scene's other
    // targets.
    EXPECT_EQ(Find(targets, L"scene-spotlight:" + SceneB().id), nullptr);
    EXPECT_NE(Find(targets, L"scene:" + SceneB().id), nullptr);
    for (const TransitionSoundTarget& target : targets)
    {
        EXPECT_LE(target.key.size(), kMaximumTransitionSoundTargetKey);
    }
}

TEST_F(TransitionSoundTargetsTest, TheFixedFamiliesAndAnUnknownOne)
{
    // Declared before the session so that it is destroyed after it, as the database file lies in
    // this folder.
    Orvex::Tests::TemporaryFolder folder;
    PersistenceSession persistence;
    ASSERT_TRUE(Succeeds(persistence.Open(folder.Path() / "core.db")));
    // Starts with a leftover entry to show that the call replaces the list and does not append to
    // it.
    std::vector<TransitionSoundTarget> targets = {{L"stale", L"", L""}};
    ASSERT_TRUE(Succeeds(SelectTransitionSoundTargets(snapshot, Collection(), TransitionSoundFamily::Guests, L"",
                                                      persistence, targets)));
    EXPECT_EQ(targets, (std::vector<TransitionSoundTarget>{
                           {L"guest:in", L"", L"automation.transitionSound.guestIn"},
                           {L"guest:out", L"", L"automation.transitionSound.guestOut"},
                           {L"guest:shift", L"", L"automation.transitionSound.guestShift"},
                       }));
    // The selection has no effect on this family: empty text, a prefix without an id, an id and an
    // unrelated word all give the same four keys.
    for (const wchar_t* selection : {L"", L"replay-item:", L"replay-item:x", L"other"})
    {
        ASSERT_TRUE(Succeeds(SelectTransitionSoundTargets(snapshot, Collection(), TransitionSoundFamily::Replay,
                                                          selection, persistence, targets)));
        EXPECT_EQ(Keys(targets), (std::vector<std::wstring>{L"replay:in", L"replay:out", L"replay:event",
                                                            L"replay:playlist"}));
    }
    ASSERT_TRUE(Succeeds(SelectTransitionSoundTargets(snapshot, Collection(), TransitionSoundFamily::Collection, L"",
                                                      persistence, targets)));
    EXPECT_EQ(targets, Targets());
    // The cast makes a family value that the function does not know. The list still holds the
    // collection's targets from the call before, so the check after this one shows that a refused
    // call empties it too.
    EXPECT_TRUE(FailsWith(SelectTransitionSoundTargets(snapshot, Collection(), static_cast<TransitionSoundFamily>(3),
                                                       L"", persistence, targets),
                          CoreErrorCode::InvalidArgument,
                          L"automation.transitionSound.unavailable.CoreSession.SoundEffects.SelectTransitionSoundTargets"));
    EXPECT_TRUE(targets.empty());
    persistence.Close();
}

} // namespace
} // namespace Orvex::Native::Core::SoundEffects
