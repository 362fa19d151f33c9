/*
 * Drives a core session through edits, exports and imports of per-collection transition rules and
 * checks who may change what and what is committed. A test leaves the core closed or seeds it with
 * OpenSeeded, calls the session, then reads the result back from the published domain, the undo
 * depth or the file system. Many of the calls take a final Boolean that confines them to the
 * active collection; the archive text calls lack it and refuse another collection regardless. A
 * refused call must leave the published domain equal to the one taken before it.
 */
#include "tests/core/core_session_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace Orvex::Native::Core
{
namespace
{

using Testing::CoreSessionTest;
using Testing::FailsWith;
using Testing::Succeeds;
using Testing::UserText;

// Answer of the rule edits and the board file calls while the core is closed.
constexpr CoreErrorCode kNotOpen = CoreErrorCode::NotOpen;
// The archive text calls give this code on a closed core, and on an open core it is the answer to
// a confined call that does not name the active collection.
constexpr CoreErrorCode kInvalidState = CoreErrorCode::InvalidState;

// The sentences "Core Transition Board cannot be changed (exported, imported) before Core
// opens." name the core, so the caller sees the generic sentence of code 3.
const std::wstring kChangedNotOpen = Testing::Generic(kNotOpen);
// Reading has two refusal keys: this one for a closed core or an unnamed collection, the next one
// for a named collection that is not active.
constexpr wchar_t kReadRefused[] = L"automation.transitionBoard.unavailable.CoreSession.ReadActiveTransitionBoardArchive";
constexpr wchar_t kReadOtherRefused[] =
    L"automation.transitionBoard.unavailable.CoreSession.ReadActiveTransitionBoardArchive2";
// Applying does not make that distinction: a closed core, an unnamed collection and another
// collection share this one key.
constexpr wchar_t kApplyRefused[] =
    L"automation.transitionBoard.unavailable.CoreSession.ApplyActiveTransitionBoardArchive";

// Fields not listed here keep the defaults of the record. A rule passed without an id is a new
// one, and the session hands back the id it was given.
TransitionBoardRuleRecord Rule(const wchar_t* id, const wchar_t* collection, const wchar_t* from, const wchar_t* to,
                               const wchar_t* transition, std::int32_t duration)
{
    TransitionBoardRuleRecord rule;
    rule.id = id;
    rule.collection_id = collection;
    rule.from_scene_id = from;
    rule.to_scene_id = to;
    rule.transition_id = transition;
    rule.duration_ms = duration;
    return rule;
}

// "col_main" (active) with scenes "scn_main" and "scn_two" and the board rule
// "tbr_main" (scn_main to scn_two, its Fade, 500 ms); "col_other" with "tbr_other".
DomainSnapshot BoardWorkspace()
{
    // The shared helpers supply both collections and "scn_main"; "scn_two" is added here so that
    // "tbr_main" has a target scene.
    DomainSnapshot snapshot = Testing::MinimalValidWorkspace();
    Testing::AddLeadingCollection(snapshot);
    SceneRecord two;
    two.id = L"scn_two";
    two.collection_id = L"col_main";
    two.name = L"Two";
    two.display_order = 1;
    snapshot.scenes.push_back(two);
    // Assigning the whole list drops any rules the helpers may have added. The tests count on
    // exactly one rule per collection.
    snapshot.transition_board_rules = {
        Rule(L"tbr_main", L"col_main", L"scn_main", L"scn_two", L"trn_fade", 500),
        Rule(L"tbr_other", L"col_other", L"", L"", L"trn_fade_other", 800),
    };
    return snapshot;
}

// The helpers read the published domain, not the working copy, so an edit that was made but not
// published would not satisfy the tests.
class CoreTransitionBoardTest : public CoreSessionTest
{
protected:
    // Returned by value, so the result outlives the temporary handle from ReadPublishedDomain and
    // later edits do not alter it.
    DomainSnapshot Published() const { return core_->ReadPublishedDomain()->snapshot; }

    std::vector<TransitionBoardRuleRecord> RulesOf(const wchar_t* collection) const
    {
        std::vector<TransitionBoardRuleRecord> rules;
        // The loop binds to a member of the temporary snapshot, which keeps that whole temporary
        // alive until the loop ends. Reaching the list through a function that returns a reference
        // would not give this guarantee.
        for (const TransitionBoardRuleRecord& rule : Published().transition_board_rules)
        {
            if (rule.collection_id == collection)
            {
                rules.push_back(rule);
            }
        }
        return rules;
    }

    // An unknown id has to fail the test explicitly: the false returned for it would otherwise
    // satisfy an EXPECT_FALSE on a mistyped collection.
    bool BoardEnabled(const wchar_t* collection) const
    {
        for (const CollectionRecord& record : Published().collections)
        {
            if (record.id == collection)
            {
                return record.transition_board_enabled;
            }
        }
        ADD_FAILURE() << "no such collection";
        return false;
    }
};

// The core is not opened here. Six calls must answer NotOpen with the generic sentence, while
// applying an archive answers InvalidState with its own key.
TEST_F(CoreTransitionBoardTest, EditsBeforeOpeningAreRefusedAndTheArchiveStaysEmpty)
{
    TransitionBoardRuleRecord stored;
    const std::filesystem::path file = root_.Path() / "board.json";
    struct Case
    {
        const char* name;
        // One function type holds both the plain lambdas and those that capture the locals above
        // by reference; those locals are declared first and so outlive the table.
        std::function<CoreResult(CoreSession&)> call;
        CoreErrorCode code;
        std::wstring text;
    };
    const Case cases[] = {
        {"switch", [](CoreSession& core) { return core.SetTransitionBoardEnabled(L"col_main", false, false); },
         kNotOpen, kChangedNotOpen},
        {"upsert",
         [&](CoreSession& core) {
             return core.UpsertTransitionBoardRule(Rule(L"", L"col_main", L"", L"", L"trn_fade", 500), stored, false);
         },
         kNotOpen, kChangedNotOpen},
        {"delete", [](CoreSession& core) { return core.DeleteTransitionBoardRules(L"col_main", {}, false); }, kNotOpen,
         kChangedNotOpen},
        {"import rules", [](CoreSession& core) { return core.ImportTransitionBoardRules(L"col_main", true, {}); },
         kNotOpen, kChangedNotOpen},
        {"export", [&](CoreSession& core) { return core.ExportTransitionBoard(L"col_main", {}, file, false); },
         kNotOpen, kChangedNotOpen},
        {"import file", [&](CoreSession& core) { return core.ImportTransitionBoard(L"col_main", file, false); },
         kNotOpen, kChangedNotOpen},
        {"apply archive", [](CoreSession& core) { return core.ApplyActiveTransitionBoardArchive(L"col_main", "{}"); },
         kInvalidState, kApplyRefused},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(FailsWith(c.call(*core_), c.code, c.text)) << c.name;
    }
    // Filled beforehand, so that finding it empty proves the refused read cleared it and the
    // caller cannot mistake old text for an archive.
    std::string archive = "left over";
    EXPECT_TRUE(FailsWith(core_->ReadActiveTransitionBoardArchive(L"col_main", {}, archive), kInvalidState,
                          kReadRefused));
    EXPECT_TRUE(archive.empty());
    // The refused export must not have created the file.
    EXPECT_FALSE(std::filesystem::exists(file));
}

// "col_main" is active, and the table passes true for confinement wherever a call has that flag.
// Every case names "col_other" or no collection.
TEST_F(CoreTransitionBoardTest, ConfinedEditsRefuseAnotherCollection)
{
    OpenSeeded(BoardWorkspace());
    const auto published = core_->ReadPublishedDomain();
    TransitionBoardRuleRecord stored;
    // The exports are refused, so this file does not come into being. The imports still answer
    // with the confinement key and not with a file error, which shows that the collection is
    // checked first.
    const std::filesystem::path file = root_.Path() / "board.json";
    struct Case
    {
        const char* name;
        std::function<CoreResult(CoreSession&)> call;
        // The table needs no code column because every case expects InvalidState.
        const wchar_t* key;
    };
    const Case cases[] = {
        {"switch", [](CoreSession& core) { return core.SetTransitionBoardEnabled(L"col_other", false, true); },
         L"automation.transitionBoard.unavailable.CoreSession.SetTransitionBoardEnabled"},
        {"upsert",
         [&](CoreSession& core) {
             // The rule uses the transition and collection that the seeded "tbr_other" uses, which
             // leaves confinement as the ground for refusing it.
             return core.UpsertTransitionBoardRule(Rule(L"", L"col_other", L"", L"", L"trn_fade_other", 500), stored,
                                                   true);
         },
         L"automation.transitionBoard.unavailable.CoreSession.UpsertTransitionBoardRule"},
        {"delete", [](CoreSession& core) { return core.DeleteTransitionBoardRules(L"col_other", {}, true); },
         L"automation.transitionBoard.unavailable.CoreSession.DeleteTransitionBoardRules"},
        {"export another", [&](CoreSession& core) { return core.ExportTransitionBoard(L"col_other", {}, file, true); },
         L"automation.transitionBoard.unavailable.CoreSession.ExportTransitionBoard"},
        {"export unnamed", [&](CoreSession& core) { return core.ExportTransitionBoard(L"", {}, file, true); },
         L"automation.transitionBoard.unavailable.CoreSession.ExportTransitionBoard"},
        {"import another", [&](CoreSession& core) { return core.ImportTransitionBoard(L"col_other", file, true); },
         L"automation.transitionBoard.unavailable.CoreSession.ImportTransitionBoard"},
        {"import unnamed", [&](CoreSession& core) { return core.ImportTransitionBoard(L"", file, true); },
         L"automation.transitionBoard.unavailable.CoreSession.ImportTransitionBoard"},
        {"apply another",
         [](CoreSession& core) { return core.ApplyActiveTransitionBoardArchive(L"col_other", "{}"); }, kApplyRefused},
        {"apply unnamed", [](CoreSession& core) { return core.ApplyActiveTransitionBoardArchive(L"", "{}"); },
         kApplyRefused},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(FailsWith(c.call(*core_), kInvalidState, c.key)) << c.name;
    }
    std::string archive = "left over";
    EXPECT_TRUE(FailsWith(core_->ReadActiveTransitionBoardArchive(L"", {}, archive), kInvalidState, kReadRefused));
    EXPECT_TRUE(archive.empty());
    // Filled again because the refusal above has just emptied it; otherwise the second check would
    // prove nothing.
    archive = "left over";
    EXPECT_TRUE(FailsWith(core_->ReadActiveTransitionBoardArchive(L"col_other", {}, archive), kInvalidState,
                          kReadOtherRefused));
    EXPECT_TRUE(archive.empty());
    EXPECT_EQ(core_->ReadPublishedDomain(), published);
    EXPECT_FALSE(std::filesystem::exists(file));
}

// The same kinds of edit as in the confined test, now with the flag false, succeed on the inactive
// collection.
TEST_F(CoreTransitionBoardTest, UnconfinedEditsReachTheWorkspaceForAnyCollection)
{
    OpenSeeded(BoardWorkspace());
    ASSERT_TRUE(Succeeds(core_->SetTransitionBoardEnabled(L"col_other", false, false)));
    EXPECT_FALSE(BoardEnabled(L"col_other"));
    // The switch must touch the named collection and leave the active one as it was.
    EXPECT_TRUE(BoardEnabled(L"col_main"));
    // Importing rules never asks for the active collection.
    ASSERT_TRUE(Succeeds(core_->ImportTransitionBoardRules(L"col_other", true, {})));
    // The import carried the enabled flag true and no rules, so it turned the board back on after
    // the switch had turned it off.
    EXPECT_TRUE(BoardEnabled(L"col_other"));
    ASSERT_TRUE(Succeeds(core_->DeleteTransitionBoardRules(L"col_other", {L"tbr_other"}, false)));
    EXPECT_TRUE(RulesOf(L"col_other").empty());
    EXPECT_EQ(RulesOf(L"col_main").size(), 1u);
    // Switch, import and delete: three successful edits, one undo step each.
    EXPECT_EQ(UndoDepth(), 3);
}

TEST_F(CoreTransitionBoardTest, ConfinedEditsOfTheActiveCollectionCommit)
{
    OpenSeeded(BoardWorkspace());
    TransitionBoardRuleRecord stored;
    ASSERT_TRUE(Succeeds(core_->UpsertTransitionBoardRule(Rule(L"", L"col_main", L"scn_two", L"", L"trn_fade", 900),
                                                          stored, true)));
    // rfind with start position 0 can match at the beginning alone, so this is a prefix test: the
    // new id starts with "tbr".
    EXPECT_EQ(stored.id.rfind(L"tbr", 0), 0u);
    const std::vector<TransitionBoardRuleRecord> rules = RulesOf(L"col_main");
    // Compares whole records, so the rule handed back through stored must equal the committed one
    // in every compared field, including the new id.
    EXPECT_NE(std::find(rules.begin(), rules.end(), stored), rules.end());
    ASSERT_TRUE(Succeeds(core_->SetTransitionBoardEnabled(L"col_main", false, true)));
    EXPECT_FALSE(BoardEnabled(L"col_main"));
    ASSERT_TRUE(Succeeds(core_->DeleteTransitionBoardRules(L"col_main", {stored.id}, true)));
    // One seeded rule, plus the one added, minus the one deleted by its returned id, leaves one.
    EXPECT_EQ(RulesOf(L"col_main").size(), 1u);
    // A refused rule (duration out of range) is the workspace's answer and commits nothing.
    const auto published = core_->ReadPublishedDomain();
    // The same rule was accepted above with 900 ms; 10 ms is the one difference, so the duration
    // decides.
    EXPECT_TRUE(
        core_->UpsertTransitionBoardRule(Rule(L"", L"col_main", L"scn_two", L"", L"trn_fade", 10), stored, true).Failed());
    EXPECT_EQ(core_->ReadPublishedDomain(), published);
}

// Takes the board as text, empties the board, then applies the text and expects the old state
// back.
TEST_F(CoreTransitionBoardTest, ArchiveTextReadsOnlyAndAppliesBackAsOneEdit)
{
    OpenSeeded(BoardWorkspace());
    const auto published = core_->ReadPublishedDomain();
    std::string archive;
    ASSERT_TRUE(Succeeds(core_->ReadActiveTransitionBoardArchive(L"col_main", {}, archive)));
    EXPECT_FALSE(archive.empty());
    EXPECT_EQ(core_->ReadPublishedDomain(), published);

    // Both the rule and the switch are changed, so the later apply has to restore both for the
    // test to pass.
    ASSERT_TRUE(Succeeds(core_->DeleteTransitionBoardRules(L"col_main", {L"tbr_main"}, true)));
    ASSERT_TRUE(Succeeds(core_->SetTransitionBoardEnabled(L"col_main", false, true)));
    ASSERT_TRUE(RulesOf(L"col_main").empty());
    const auto emptied = core_->ReadPublishedDomain();

    // Text that cannot be parsed must fail without an effect.
    EXPECT_TRUE(core_->ApplyActiveTransitionBoardArchive(L"col_main", "not a board").Failed());
    EXPECT_EQ(core_->ReadPublishedDomain(), emptied);
    // The working copy is compared as well as the published domain, which would reveal an apply
    // that failed halfway and left unpublished changes behind.
    EXPECT_EQ(core_->Workspace().Snapshot(), emptied->snapshot);

    ASSERT_TRUE(Succeeds(core_->ApplyActiveTransitionBoardArchive(L"col_main", archive)));
    const std::vector<TransitionBoardRuleRecord> rules = RulesOf(L"col_main");
    // An assertion, because the lines below index the first rule and must not run on an empty
    // list.
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].from_scene_id, L"scn_main");
    EXPECT_EQ(rules[0].to_scene_id, L"scn_two");
    EXPECT_EQ(rules[0].duration_ms, 500);
    EXPECT_TRUE(BoardEnabled(L"col_main"));
    // Delete, switch and the good apply make three. The failed apply adds no step, and the good
    // one counts once although it restores a rule and the switch.
    EXPECT_EQ(UndoDepth(), 3);
}

TEST_F(CoreTransitionBoardTest, BoardFilesExportWithoutCommitAndImportAsOneEdit)
{
    OpenSeeded(BoardWorkspace());
    // Nothing in this test creates the "boards" folder, so the export has to create it.
    const std::filesystem::path file = root_.Path() / "boards" / "main.json";
    const auto published = core_->ReadPublishedDomain();
    ASSERT_TRUE(Succeeds(core_->ExportTransitionBoard(L"col_main", {}, file, true)));
    EXPECT_TRUE(std::filesystem::exists(file));
    // An export writes a file but publishes nothing.
    EXPECT_EQ(core_->ReadPublishedDomain(), published);

    ASSERT_TRUE(Succeeds(core_->DeleteTransitionBoardRules(L"col_main", {L"tbr_main"}, true)));
    ASSERT_TRUE(Succeeds(core_->SetTransitionBoardEnabled(L"col_main", false, true)));
    const auto emptied = core_->ReadPublishedDomain();

    const std::filesystem::path broken = root_.Path() / "broken.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the import reads it. The text lacks its closing brace and is not valid JSON.
    std::ofstream(broken) << "{\"rules\": 7";
    EXPECT_TRUE(core_->ImportTransitionBoard(L"col_main", broken, true).Failed());
    EXPECT_TRUE(core_->ImportTransitionBoard(L"col_main", root_.Path() / "missing.json", true).Failed());
    // Neither the broken file nor the missing one may leave a trace in the published domain.
    EXPECT_EQ(core_->ReadPublishedDomain(), emptied);
    EXPECT_FALSE(BoardEnabled(L"col_main"));

    ASSERT_TRUE(Succeeds(core_->ImportTransitionBoard(L"col_main", file, true)));
    ASSERT_EQ(RulesOf(L"col_main").size(), 1u);
    EXPECT_EQ(RulesOf(L"col_main")[0].to_scene_id, L"scn_two");
    EXPECT_TRUE(BoardEnabled(L"col_main"));
    // Delete, switch and the good import; the two failed imports and the export add no undo step.
    EXPECT_EQ(UndoDepth(), 3);
}

} // namespace
} // namespace Orvex::Native::Core
