// Trigger rule edits of a running session on a temporary workspace: each edit becomes
// the scope's whole rule list and is committed as one change.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/sound/SoundEffectsSession.h"
#include "runtime/session/triggers/TriggerCommandRequest.h"
#include "runtime/session/triggers/TriggerParameters.h"
#include "runtime/session/triggers/TriggerRuleEditing.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
using Operation = Core::TriggerRuleOperation;

// Expected messages are compared in full, so a change of wording in the session has to be made
// here too.
constexpr wchar_t kUnavailable[] = L"The trigger rule is unavailable in the active collection.";
constexpr wchar_t kPositionUnavailable[] = L"Choose a trigger rule position within the current scope.";
constexpr wchar_t kOneAction[] = L"Choose a trigger with one saved action to duplicate.";
constexpr wchar_t kNoNumberLeft[] = L"Rename the numbered trigger before adding another.";
constexpr wchar_t kConcurrentEdit[] = L"The workspace changed while saving the trigger rule. Try the edit again.";
constexpr std::int32_t kCutTransitionAction = 300;

// Builds the session with just the core and state observer rows, which is enough for storing and
// editing rules.
ApplicationSessionTables CoreRows()
{
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    AppendStateObserverSessionRows(tables);
    return tables;
}

// Fills the callback slot of the executor registration. It does nothing with its arguments,
// because the answers in these tests come from the checker registered beside it.
void NoHostCall(void*, const OrvexRuntimeExternalCommandExecuteArgs*, OrvexRuntimeExternalCommandExecuteResult*) {}

// The host's command executor as the session sees it: it keeps every command it is
// asked and answers with `code` and `message`.
struct CommandChecker
{
    // Guards the list of requests: the call operator appends under it, and Asked copies under it.
    std::mutex mutex;
    std::vector<TriggerCommandRequest> asked;
    // Zero means accepted. A test sets another code, and a message, to make the next checks fail.
    std::uint32_t code = 0;
    std::wstring message;

    TriggerCommandResponse operator()(const TriggerCommandRequest& request)
    {
        std::lock_guard lock(mutex);
        asked.push_back(request);
        TriggerCommandResponse response;
        response.code = code;
        response.message = message;
        return response;
    }

    // Returns a copy, so a test can look at the requests while later edits add more.
    std::vector<TriggerCommandRequest> Asked()
    {
        std::lock_guard lock(mutex);
        return asked;
    }
};

// Makes a rule with no id, scope or order of its own; the session supplies these when it stores
// the list. The default single action is a cut, which needs no target and no check by the
// executor.
Core::TriggerRecord Rule(const std::wstring& name, std::size_t actions = 1)
{
    Core::TriggerRecord rule;
    rule.name = name;
    for (std::size_t index = 0; index < actions; ++index)
    {
        Core::TriggerActionRecord action;
        action.action_kind = kCutTransitionAction;
        rule.actions.push_back(action);
    }
    return rule;
}

// Gives each test a session on its own database with one collection and one scene, whose scope
// (kind 0, the scene's id) holds the rules. Store replaces that scope's list, Edit changes one
// rule, and Rules and Names read back what was committed.
class TriggerRuleEditing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session_ =
            std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)}, CoreRows());
        // A fatal check, since the following lines use the core session without testing the
        // pointer again.
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_TRUE(CreateStudioCollection(*session_).Succeeded());
        // The null stands for the layout id, which is not needed here.
        session_->ReadActiveWorkspaceIds(collectionId_, nullptr);
        Core::SceneRecord scene;
        ASSERT_TRUE(session_->CoreSession()->CreateScene(collectionId_, L"Intro", scene).Succeeded());
        sceneId_ = scene.id;
        // Run-command actions are saved only once the executor has checked them.
        ASSERT_TRUE(
            session_
                ->RegisterExternalCommandExecutor(
                    {NoHostCall, nullptr, [this](const TriggerCommandRequest& request) { return checker_(request); }})
                .Succeeded());
    }
    void TearDown() override
    {
        // Shutdown is begun explicitly before the session is destroyed. The session holds a lambda
        // that uses this fixture's checker, so it has to be gone before the fixture is.
        session_->BeginDestroy();
        session_.reset();
    }

    // Passes no expected state, so the replacement is not compared with an earlier read. The fatal
    // check ends just this helper; the calling test goes on after a failure.
    void Store(const std::vector<Core::TriggerRecord>& rules)
    {
        const Outcome stored =
            Take(session_->ReplaceCoreTriggersForScope(collectionId_, 0, sceneId_, rules, nullptr, nullptr));
        ASSERT_EQ(stored.code, 0u) << stored.message;
    }

    // Reads the current state at each call. The result is a copy, so a list taken before an edit
    // can be compared with one taken after it.
    std::vector<Core::TriggerRecord> Rules()
    {
        return CopyTriggerScopeRules(*session_->CoreSession()->AcquireDomainState(), collectionId_, 0, sceneId_);
    }

    std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> names;
        for (const Core::TriggerRecord& rule : Rules())
        {
            names.push_back(rule.name);
        }
        return names;
    }

    // Sets what an operation on an existing rule needs. Create names no rule, so its test adds the
    // scope as well.
    Core::TriggerRuleEdit On(Operation operation, const std::wstring& ruleId)
    {
        Core::TriggerRuleEdit edit;
        edit.operation = operation;
        edit.collection_id = collectionId_;
        edit.rule_id = ruleId;
        return edit;
    }

    // The id argument is filled for Create and Duplicate and comes back empty from the others,
    // which the tests rely on.
    Outcome Edit(const Core::TriggerRuleEdit& edit, std::wstring& newId)
    {
        return Take(session_->EditCoreTriggerRule(edit, newId));
    }

    // Members are destroyed in reverse order, so the folder and the checker declared here outlive
    // the session that uses them.
    Orvex::Tests::TemporaryFolder folder_;
    CommandChecker checker_;
    std::unique_ptr<ApplicationSession> session_;
    std::wstring collectionId_;
    std::wstring sceneId_;
};

TEST_F(TriggerRuleEditing, CreateAppendsARuleWithTheDefaultsAndReturnsItsId)
{
    Store({Rule(L"First"), Rule(L"Second")});
    // The rule id is empty because the rule does not exist yet; the scope therefore has to be
    // given in the edit itself.
    Core::TriggerRuleEdit edit = On(Operation::Create, L"");
    edit.scope_kind = 0;
    edit.scope_id = sceneId_;
    edit.name = L"Third";
    edit.event_kind = 1;

    std::wstring newId;
    const Outcome created = Edit(edit, newId);

    ASSERT_EQ(created.code, 0u) << created.message;
    const std::vector<Core::TriggerRecord> rules = Rules();
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_FALSE(newId.empty());
    // The new rule is last in the list, and the returned id must be the one that was stored.
    EXPECT_EQ(rules[2].id, newId);
    EXPECT_EQ(rules[2].name, L"Third");
    EXPECT_EQ(rules[2].event_kind, 1);
    // Orders count from 0, so the rule added after two others gets 2. The values checked next were
    // not given in the edit and come from the defaults.
    EXPECT_EQ(rules[2].display_order, 2);
    EXPECT_TRUE(rules[2].is_enabled);
    EXPECT_EQ(rules[2].cooldown_ms, 250);
    EXPECT_TRUE(rules[2].stop_when_scope_inactive);
    EXPECT_TRUE(rules[2].actions.empty());
}

TEST_F(TriggerRuleEditing, UpdateAppliesOnlyTheGivenFieldsAndHandsBackNoId)
{
    Store({Rule(L"First")});
    // Taken before the edit, as the reference for the fields that must not change.
    const Core::TriggerRecord before = Rules().front();
    Core::TriggerRuleEdit edit = On(Operation::Update, before.id);
    // Two fields are set. The rest stay unset in the edit, and unset means "keep", not "reset to
    // the default".
    edit.delay_ms = 1200;
    edit.is_enabled = false;

    std::wstring newId;
    ASSERT_EQ(Edit(edit, newId).code, 0u);

    const Core::TriggerRecord after = Rules().front();
    EXPECT_TRUE(newId.empty());
    EXPECT_EQ(after.delay_ms, 1200);
    EXPECT_FALSE(after.is_enabled);
    EXPECT_EQ(after.name, before.name);
    EXPECT_EQ(after.cooldown_ms, before.cooldown_ms);
    EXPECT_EQ(after.actions, before.actions);
}

TEST_F(TriggerRuleEditing, MoveAndDeleteReorderTheScope)
{
    Store({Rule(L"A"), Rule(L"B"), Rule(L"C")});
    const std::wstring first = Rules().front().id;
    std::wstring newId;

    Core::TriggerRuleEdit move = On(Operation::Move, first);
    // Positions count from 0, so with three rules 3 is the first one outside. The refusal must
    // leave the order as it was.
    move.position = 3;
    const Outcome outside = Edit(move, newId);
    EXPECT_EQ(outside.code, 1u);
    EXPECT_EQ(outside.message, kPositionUnavailable);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"A", L"B", L"C"}));

    // The position is where the rule ends up after the move: A goes to index 2, which gives B, C,
    // A.
    move.position = 2;
    ASSERT_EQ(Edit(move, newId).code, 0u);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"B", L"C", L"A"}));

    // Index 1 is read from the moved list, so this deletes C.
    ASSERT_EQ(Edit(On(Operation::Delete, Rules()[1].id), newId).code, 0u);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"B", L"A"}));
    EXPECT_TRUE(newId.empty());
}

TEST_F(TriggerRuleEditing, DuplicateNamesTheCopyAfterTheHighestNumberedName)
{
    // Of these names 7 and 12 count. "Trigger 40" has a space and "Trigger99b" has a letter after
    // the digits, so the copy becomes Trigger13 and not 41 or 100.
    Store({Rule(L"Intro"), Rule(L"trigger7"), Rule(L"TRIGGER12"), Rule(L"Trigger 40"), Rule(L"Trigger99b")});
    const Core::TriggerRecord source = Rules().front();

    std::wstring newId;
    const Outcome duplicated = Edit(On(Operation::Duplicate, source.id), newId);

    ASSERT_EQ(duplicated.code, 0u) << duplicated.message;
    const std::vector<Core::TriggerRecord> rules = Rules();
    ASSERT_EQ(rules.size(), 6u);
    const Core::TriggerRecord& copy = rules.back();
    EXPECT_EQ(copy.id, newId);
    EXPECT_NE(copy.id, source.id);
    EXPECT_EQ(copy.name, L"Trigger13");
    // The copy starts disabled although its source is enabled.
    EXPECT_FALSE(copy.is_enabled);
    ASSERT_EQ(copy.actions.size(), 1u);
    EXPECT_FALSE(copy.actions.front().id.empty());
    // The action inside the copy needs an id of its own too; otherwise an edit by action id could
    // not tell the two apart.
    EXPECT_NE(copy.actions.front().id, source.actions.front().id);
    // Whole records are compared, so a duplicate that touched its source in some field would fail
    // here.
    EXPECT_EQ(rules.front(), source);
}

TEST_F(TriggerRuleEditing, DuplicateIsRefusedWithoutOneActionOrANumberToFollow)
{
    struct Case
    {
        std::vector<std::wstring> otherNames;
        std::size_t actions;
        const wchar_t* message;
    };
    // The first source has no action to copy. The second has one, but the scope already holds the
    // largest 64-bit number, so no higher name is left.
    const Case cases[] = {
        {{}, 0, kOneAction},
        {{L"Trigger18446744073709551615"}, 1, kNoNumberLeft},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // The source goes in first, so the front of the stored list is the rule to duplicate.
        std::vector<Core::TriggerRecord> rules = {Rule(L"Source", c.actions)};
        for (const std::wstring& name : c.otherNames)
        {
            rules.push_back(Rule(name));
        }
        Store(rules);
        const std::vector<Core::TriggerRecord> before = Rules();
        std::wstring newId;
        const Outcome refused = Edit(On(Operation::Duplicate, before.front().id), newId);
        EXPECT_EQ(refused.code, 1u);
        EXPECT_EQ(refused.message, c.message);
        EXPECT_TRUE(newId.empty());
        // A refusal must leave the scope equal in all fields, not just in its number of rules.
        EXPECT_EQ(Rules(), before);
    }
}

TEST_F(TriggerRuleEditing, ARuleOutsideTheActiveCollectionIsUnavailable)
{
    Store({Rule(L"First")});
    const std::wstring ruleId = Rules().front().id;
    struct Case
    {
        std::wstring collection;
        std::wstring rule;
    };
    // One half of each pair is real: an existing rule under another collection id, then the right
    // collection with a rule id that does not exist.
    const Case cases[] = {
        {L"another-collection", ruleId},
        {collectionId_, L"missing-rule"},
    };
    for (const Case& c : cases)
    {
        Core::TriggerRuleEdit edit = On(Operation::Delete, c.rule);
        edit.collection_id = c.collection;
        std::wstring newId;
        const Outcome refused = Edit(edit, newId);
        // Code 4 stands for a rule that cannot be found, as against code 1 for an edit with
        // unusable values.
        EXPECT_EQ(refused.code, 4u);
        EXPECT_EQ(refused.message, kUnavailable);
    }
    EXPECT_EQ(Rules().size(), 1u);
}

TEST_F(TriggerRuleEditing, AReplacementFromAnOutdatedStateChangesNothing)
{
    Store({Rule(L"First")});
    // Holding the shared pointer keeps the old snapshot alive while its address is handed to the
    // replacement below.
    const std::shared_ptr<const Core::DomainSnapshot> read = session_->CoreSession()->AcquireDomainState();
    std::vector<Core::TriggerRecord> edited = CopyTriggerScopeRules(*read, collectionId_, 0, sceneId_);
    edited.front().name = L"Renamed";
    // This commit makes the snapshot read above outdated, as an edit from elsewhere would.
    Store({Rule(L"Other")});

    // Passing the snapshot the list was made from asks the session to refuse if the state has
    // moved on. With a null there, as in Store, "Renamed" would have replaced "Other".
    const Outcome stale =
        Take(session_->ReplaceCoreTriggersForScope(collectionId_, 0, sceneId_, edited, read.get(), nullptr));

    EXPECT_EQ(stale.code, 1u);
    EXPECT_EQ(stale.message, kConcurrentEdit);
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"Other"});
}

TEST_F(TriggerRuleEditing, AnEmptyListDeletesTheScopeAndTooLongAListKeepsIt)
{
    Store({Rule(L"First"), Rule(L"Second")});
    // Shows that 257 rules are refused, without saying how the message reads. The list already
    // stored has to survive.
    const std::vector<Core::TriggerRecord> tooMany(257, Rule(L"Many"));
    EXPECT_NE(Take(session_->ReplaceCoreTriggersForScope(collectionId_, 0, sceneId_, tooMany, nullptr, nullptr)).code,
              0u);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"First", L"Second"}));

    // An empty list is a valid replacement and clears the scope; it is not taken as "no change".
    Store({});
    EXPECT_TRUE(Rules().empty());
}

TEST(TriggerRuleEditingWithoutCore, EditsAreUnavailableAndReplacementsFail)
{
    // Without arguments and rows the session has no core to edit. An edit then answers like a
    // missing rule, with code 4, while a replacement answers with code 8.
    ApplicationSession session({}, ApplicationSessionTables{});
    Core::TriggerRuleEdit edit;
    edit.collection_id = L"collection";
    std::wstring newId;
    const Outcome edited = Take(session.EditCoreTriggerRule(edit, newId));
    EXPECT_EQ(edited.code, 4u);
    EXPECT_EQ(edited.message, kUnavailable);
    const Outcome replaced =
        Take(session.ReplaceCoreTriggersForScope(L"collection", 0, L"scene", {}, nullptr, nullptr));
    EXPECT_EQ(replaced.code, 8u);
    session.BeginDestroy();
}

// Builds a rule directly for a snapshot, with the id and order a session would otherwise assign.
// The scope kind stays at its default, which the search for kind 0 below matches.
Core::TriggerRecord Ordered(const std::wstring& id, std::int64_t order, const std::wstring& scope = L"scene")
{
    Core::TriggerRecord rule;
    rule.id = id;
    rule.collection_id = L"collection";
    rule.scope_id = scope;
    rule.display_order = order;
    return rule;
}

TEST(CopyTriggerScopeRules, SortsByOrderAndKeepsSnapshotOrderAmongEquals)
{
    // Enough rules that an unstable sort would shuffle the equal ones.
    Core::DomainSnapshot domain;
    std::vector<std::wstring> expected;
    // All forty share order 5, so their place in the snapshot alone decides their order in the
    // result.
    for (int index = 0; index < 40; ++index)
    {
        domain.triggers.push_back(Ordered(L"equal" + std::to_wstring(index), 5));
        expected.push_back(L"equal" + std::to_wstring(index));
    }
    domain.triggers.push_back(Ordered(L"last", 9));
    // Put in the middle of the equal rules, so its order of -3 has to carry it to the front while
    // its neighbours keep their sequence.
    domain.triggers.insert(domain.triggers.begin() + 17, Ordered(L"first", -3));
    domain.triggers.push_back(Ordered(L"other scope", 0, L"elsewhere"));
    // This rule and the one after it differ from the wanted scope in one field each: the scope
    // kind, then the collection id by the case of one letter. Their order of 0 would place them
    // near the front if they slipped in.
    Core::TriggerRecord otherKind = Ordered(L"other kind", 0);
    otherKind.scope_kind = 1;
    domain.triggers.push_back(otherKind);
    Core::TriggerRecord otherCollection = Ordered(L"other collection", 0);
    otherCollection.collection_id = L"Collection";
    domain.triggers.push_back(otherCollection);
    expected.insert(expected.begin(), L"first");
    expected.push_back(L"last");

    // Repeats the read after changes to a field that plays no part in sorting, so the list must
    // come out the same in each round.
    for (int edit = 0; edit < 10; ++edit)
    {
        std::vector<std::wstring> ids;
        for (const Core::TriggerRecord& rule : CopyTriggerScopeRules(domain, L"collection", 0, L"scene"))
        {
            ids.push_back(rule.id);
        }
        ASSERT_EQ(ids, expected) << "edit " << edit;
        // An edit of another rule rewrites it in the snapshot.
        domain.triggers[17].delay_ms = edit;
    }
}

} // namespace

namespace
{

using ActionOperation = Core::TriggerActionOperation;

// Refusal texts for action edits: the target, the command, the fade settings and the number of
// actions each have their own.
constexpr wchar_t kTargetMismatch[] = L"Choose a target that matches the trigger action type.";
constexpr wchar_t kRunCommandOnly[] = L"Choose the Run Command action to set a command or edit its parameters.";
constexpr wchar_t kFadeOnly[] = L"Choose the Fade Transition action to set its duration, transition or sound.";
constexpr wchar_t kSingleAction[] =
    L"A new trigger can contain only one action. Add a separate trigger for the same event.";

// Adds action edits to the rule fixture. It is a class of its own, so its tests get the same
// set-up without running the rule tests again. Most tests start from EmptyRule, add one action
// with CreateAction and read it back with OnlyAction.
class TriggerActionEditing : public TriggerRuleEditing
{
protected:
    // A rule without actions; its id.
    std::wstring EmptyRule()
    {
        // Has to be a rule without actions, because a rule that already holds one refuses a
        // further create.
        Store({Rule(L"Rule", 0)});
        return Rules().front().id;
    }

    // Delete needs nothing beyond this. Create leaves the action id empty and sets a kind, and
    // Move sets a position.
    Core::TriggerActionEdit Action(ActionOperation operation, const std::wstring& ruleId,
                                   const std::wstring& actionId = {})
    {
        Core::TriggerActionEdit edit;
        edit.operation = operation;
        edit.collection_id = collectionId_;
        edit.rule_id = ruleId;
        edit.action_id = actionId;
        return edit;
    }

    Outcome EditAction(const Core::TriggerActionEdit& edit, std::wstring* newId = nullptr)
    {
        // Starts with a value that is no id, so callers that expect an empty id also prove that
        // the session cleared it.
        std::wstring id = L"stale";
        const Outcome outcome = Take(session_->EditCoreTriggerAction(edit, id));
        if (newId != nullptr)
        {
            *newId = id;
        }
        return outcome;
    }

    // A rule with one action of this kind made through a create; the action's id.
    std::wstring CreateAction(const std::wstring& ruleId, std::int32_t kind,
                              const std::function<void(Core::TriggerActionEdit&)>& change = {})
    {
        Core::TriggerActionEdit create = Action(ActionOperation::Create, ruleId);
        create.action_kind = kind;
        // The default is an empty std::function, and calling that would throw.
        if (change)
        {
            change(create);
        }
        std::wstring id;
        const Outcome created = EditAction(create, &id);
        // A non-fatal check, because the fatal kind cannot be used in a function that returns a
        // value. The id returned after a failure is whatever the edit left.
        EXPECT_EQ(created.code, 0u) << created.message;
        return id;
    }

    // An active saved fade of the collection; its id.
    std::wstring SavedFade()
    {
        // Creates a real record, since a fade that names an unknown transition is refused.
        Core::SavedSceneTransitionRecord record;
        record.collection_id = collectionId_;
        record.name = L"Soft";
        Core::SavedSceneTransitionRecord created;
        EXPECT_TRUE(session_->CoreSession()->CreateSavedSceneTransition(record, created, false).Succeeded());
        return created.id;
    }

    // Reads the stored rules anew at each call, so a test sees the effect of its last edit without
    // keeping a copy.
    Core::TriggerActionRecord OnlyAction()
    {
        const std::vector<Core::TriggerRecord> rules = Rules();
        EXPECT_EQ(rules.size(), 1u);
        EXPECT_EQ(rules.front().actions.size(), 1u);
        return rules.empty() || rules.front().actions.empty() ? Core::TriggerActionRecord{}
                                                              : rules.front().actions.front();
    }
};

TEST_F(TriggerActionEditing, CreateStoresTheTargetInTheFieldOfItsKind)
{
    const std::wstring ruleId = EmptyRule();
    // No target and an empty target are different inputs: the optional is unset in one and holds
    // "" in the other. Kind 0 refuses the empty one, since it names no scene.
    struct Refusal
    {
        std::int32_t kind;
        std::optional<std::wstring> target;
    };
    // Mute needs a source, stopping a switcher takes none.
    for (const Refusal& refusal : {Refusal{104, std::nullopt}, Refusal{201, L"switcher"}, Refusal{0, L""}})
    {
        Core::TriggerActionEdit create = Action(ActionOperation::Create, ruleId);
        create.action_kind = refusal.kind;
        create.target_id = refusal.target;
        std::wstring id;
        const Outcome refused = EditAction(create, &id);
        EXPECT_EQ(refused.code, 1u) << refusal.kind;
        EXPECT_EQ(refused.message, kTargetMismatch);
        EXPECT_TRUE(id.empty());
    }
    // The three refused creates must not have left an action behind, or the create below would
    // fail for the wrong reason.
    EXPECT_TRUE(Rules().front().actions.empty());

    const std::wstring id = CreateAction(ruleId, 0, [&](Core::TriggerActionEdit& edit) { edit.target_id = sceneId_; });
    // Searching backwards from position 0 can match at the start alone, so this tests the prefix
    // of the id.
    EXPECT_EQ(id.rfind(L"trga", 0), 0u) << id;
    const Core::TriggerActionRecord action = OnlyAction();
    EXPECT_EQ(action.id, id);
    EXPECT_EQ(action.target_scene_id, sceneId_);
    // The edit has one target field and the record has several; the scene must land in its own
    // field and leave the others empty.
    EXPECT_TRUE(action.target_scene_item_id.empty());
    EXPECT_TRUE(action.is_enabled);

    // A rule that holds one action takes no second one.
    Core::TriggerActionEdit second = Action(ActionOperation::Create, ruleId);
    // This kind is valid without a target, so the refusal can come just from the action the rule
    // already holds.
    second.action_kind = 201;
    const Outcome refused = EditAction(second);
    EXPECT_EQ(refused.code, 1u);
    EXPECT_EQ(refused.message, kSingleAction);
}

TEST_F(TriggerActionEditing, AKindChangeClearsTheTargetAndTheSameKindKeepsIt)
{
    const std::wstring ruleId = EmptyRule();
    const std::wstring id = CreateAction(ruleId, 0, [&](Core::TriggerActionEdit& edit) { edit.target_id = sceneId_; });

    // Names the kind the action already has and gives no target. That must not count as a change
    // of kind, so the scene stays.
    Core::TriggerActionEdit same = Action(ActionOperation::Update, ruleId, id);
    same.action_kind = 0;
    same.delay_ms = 400;
    ASSERT_EQ(EditAction(same).code, 0u);
    EXPECT_EQ(OnlyAction().target_scene_id, sceneId_);
    EXPECT_EQ(OnlyAction().delay_ms, 400);

    // The new kind drops the old scene, and the edit brings no replacement. The whole edit is
    // refused, so the stored action keeps its kind 0.
    Core::TriggerActionEdit hide = Action(ActionOperation::Update, ruleId, id);
    hide.action_kind = 101;
    EXPECT_EQ(EditAction(hide).message, kTargetMismatch);
    EXPECT_EQ(OnlyAction().action_kind, 0);
}

TEST_F(TriggerActionEditing, CommandsBelongToRunCommandAndFadeSettingsToFade)
{
    const std::wstring ruleId = EmptyRule();
    const std::wstring id =
        CreateAction(ruleId, 900,
                     [](Core::TriggerActionEdit& edit)
                     {
                         edit.command_id = L"scene.next";
                         std::vector<Core::TriggerCommandParameterRecord> parameters;
                         // Goes through the JSON parser, so the action gets a parameter in the
                         // form the parser makes; this text gives one, with the key "count".
                         EXPECT_TRUE(ParseTriggerCommandParametersJson(u"{\"count\":2}", parameters).Succeeded());
                         edit.parameters = parameters;
                     });
    ASSERT_EQ(OnlyAction().command_parameters.size(), 1u);

    // Changes a fade setting without changing the kind, so the action is still a run command when
    // the setting is judged.
    Core::TriggerActionEdit fade = Action(ActionOperation::Update, ruleId, id);
    fade.fade_duration_ms = 500;
    EXPECT_EQ(EditAction(fade).message, kFadeOnly);

    // The same command keeps its parameters, another one drops them.
    Core::TriggerActionEdit command = Action(ActionOperation::Update, ruleId, id);
    // No parameters are given in this edit. Whether the old ones stay depends on the command id
    // being the same as the stored one.
    command.command_id = L"scene.next";
    ASSERT_EQ(EditAction(command).code, 0u);
    EXPECT_EQ(OnlyAction().command_parameters.size(), 1u);
    command.command_id = L"scene.previous";
    ASSERT_EQ(EditAction(command).code, 0u);
    EXPECT_EQ(OnlyAction().command_id, L"scene.previous");
    EXPECT_TRUE(OnlyAction().command_parameters.empty());

    // A change to a fade clears the command; a command on it is refused.
    Core::TriggerActionEdit toFade = Action(ActionOperation::Update, ruleId, id);
    // The kind and the fade settings travel in one edit. The settings are judged against the new
    // kind, while on the old kind they were refused above.
    toFade.action_kind = 301;
    toFade.fade_duration_ms = 30000;
    toFade.fade_transition_id = SavedFade();
    ASSERT_EQ(EditAction(toFade).code, 0u);
    Core::TriggerActionRecord stored = OnlyAction();
    EXPECT_TRUE(stored.command_id.empty());
    // Both entries belong to the fade. The edit's own fields are stored as command parameters, the
    // duration first and the transition after it.
    ASSERT_EQ(stored.command_parameters.size(), 2u);
    EXPECT_EQ(stored.command_parameters[0].parameter_key, L"durationMilliseconds");
    EXPECT_EQ(stored.command_parameters[0].value.int64Value, 30000);
    EXPECT_EQ(stored.command_parameters[1].parameter_key, L"transitionId");

    Core::TriggerActionEdit commandOnFade = Action(ActionOperation::Update, ruleId, id);
    commandOnFade.command_id = L"scene.next";
    EXPECT_EQ(EditAction(commandOnFade).message, kRunCommandOnly);

    Core::TriggerActionEdit dropTransition = Action(ActionOperation::Update, ruleId, id);
    // An empty id removes the transition, whereas an unset one would keep it. The duration is not
    // mentioned and stays.
    dropTransition.fade_transition_id = L"";
    ASSERT_EQ(EditAction(dropTransition).code, 0u);
    stored = OnlyAction();
    ASSERT_EQ(stored.command_parameters.size(), 1u);
    EXPECT_EQ(stored.command_parameters[0].parameter_key, L"durationMilliseconds");
}

TEST_F(TriggerActionEditing, MovesStayWithinTheRuleAndUnknownActionsAreUnavailable)
{
    const std::wstring ruleId = EmptyRule();
    const std::wstring id = CreateAction(ruleId, 201);
    Core::TriggerActionEdit move = Action(ActionOperation::Move, ruleId, id);
    // With a single action the only position is 0, so 1 is already outside.
    move.position = 1;
    const Outcome outside = EditAction(move);
    EXPECT_EQ(outside.code, 1u);
    EXPECT_EQ(outside.message, L"Choose an action position within the current trigger rule.");
    // A move to the place the action already has succeeds and returns no id.
    move.position = 0;
    std::wstring newId;
    EXPECT_EQ(EditAction(move, &newId).code, 0u);
    EXPECT_TRUE(newId.empty());

    // The rule exists and the action does not, which gives the "unavailable" code 4 rather than
    // the code 1 of a bad position.
    const Outcome missing = EditAction(Action(ActionOperation::Delete, ruleId, L"missing"));
    EXPECT_EQ(missing.code, 4u);
    EXPECT_EQ(missing.message, L"The action or its trigger rule is unavailable in the active collection.");
    ASSERT_EQ(EditAction(Action(ActionOperation::Delete, ruleId, id)).code, 0u);
    EXPECT_TRUE(Rules().front().actions.empty());
}

} // namespace

namespace
{

// Adds builders for rules that pass or fail the checks made before a list is saved. The tests go
// through the replacement of a whole scope, where one faulty rule stops the entire list.
class TriggerActionValidation : public TriggerRuleEditing
{
protected:
    // Starts from a rule without actions, so the given action is the only one to be checked.
    Core::TriggerRecord With(Core::TriggerActionRecord action, std::int32_t event = 0)
    {
        Core::TriggerRecord rule = Rule(L"Checked", 0);
        rule.event_kind = event;
        rule.actions.push_back(std::move(action));
        return rule;
    }

    // Builds a run command with one text parameter. Tests vary the command, the key and the text
    // to point it at things that do or do not exist.
    static Core::TriggerActionRecord Command(const std::wstring& command, const std::wstring& key,
                                             const std::wstring& text)
    {
        Core::TriggerActionRecord action;
        action.action_kind = 900;
        action.command_id = command;
        Core::TriggerCommandParameterRecord parameter;
        parameter.parameter_key = key;
        parameter.value.kind = static_cast<Core::SettingValueKind>(kTriggerParameterTextKind);
        parameter.value.textValue = text;
        action.command_parameters.push_back(parameter);
        return action;
    }
};

TEST_F(TriggerActionValidation, TheFirstFaultNamesItsRuleAndNothingIsSaved)
{
    Store({Rule(L"Kept")});
    // The targets of this action and the next are filled in but match nothing in the collection,
    // so they test the lookup and not the missing field.
    Core::TriggerActionRecord mute;
    mute.action_kind = 104;
    mute.target_source_definition_id = L"no-such-source";
    Core::TriggerActionRecord start;
    start.action_kind = 200;
    start.target_auto_switcher_id = L"no-such-switcher";
    struct Case
    {
        Core::TriggerRecord rule;
        const wchar_t* message;
    };
    // Each faulty rule is sent behind a good one, and rules are numbered from 1, hence "Trigger
    // 2". The command cases pair a command with the parameter key it looks up, and each kind of
    // reference has its own message.
    const Case cases[] = {
        {With(mute), L"Trigger 2: Choose an audio-capable target source."},
        {With(start), L"Trigger 2: Choose an Auto Switcher with at least one enabled scene."},
        {With(Command(L"scene.switch", L"sceneId", L"elsewhere")),
         L"Trigger 2: Select a scene in this collection using its scene ID."},
        {With(Command(L"source.show", L"sceneItemId", L"elsewhere")),
         L"Trigger 2: Select a source card in this collection."},
        {With(Command(L"audio.mute", L"sourceId", L"elsewhere")), L"Trigger 2: Select a source in this collection."},
        {With(Command(L"layout.switch", L"layoutId", L"elsewhere")), L"Trigger 2: Select a layout in this collection."},
        {With(Command(L"transition.run", L"transitionId", L"elsewhere")),
         L"Trigger 2: Select an available transition in this collection."},
        {With(Command(L"auto_switcher.start", L"autoSwitcherId", L"elsewhere")),
         L"Trigger 2: Select an Auto Switcher with an enabled scene."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        const Outcome refused = Take(session_->ReplaceCoreTriggersForScope(collectionId_, 0, sceneId_,
                                                                           {Rule(L"First"), c.rule}, nullptr, nullptr));
        EXPECT_EQ(refused.code, 1u);
        EXPECT_EQ(refused.message, c.message);
        // The good first rule must not be saved either; the list is taken as a whole or not at
        // all.
        EXPECT_EQ(Names(), std::vector<std::wstring>{L"Kept"});
    }

    // Names of this collection pass, other keys and kinds are not looked at.
    Core::TriggerActionRecord named = Command(L"scene.switch", L"sceneId", sceneId_);
    // Borrows just the parameter from a second command. Its text is the one refused above, but
    // under the key "note" it is plain text and not a reference.
    named.command_parameters.push_back(Command(L"", L"note", L"elsewhere").command_parameters.front());
    Store({With(named)});
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"Checked"});
}

TEST_F(TriggerActionValidation, SourceEventsNeedTheControlsOfTheScopeSource)
{
    Core::SourceDefinitionRecord source;
    // A source of this type has neither audio nor playback controls, which the two refusals below
    // depend on.
    ASSERT_TRUE(session_->CoreSession()->CreateSourceDefinition(L"Solid", L"Backdrop", {}, source).Succeeded());
    std::wstring layoutId;
    session_->ReadActiveWorkspaceIds(collectionId_, &layoutId);
    Core::SceneItemRecord item;
    // The scope for source events is the item in the scene, not the source definition, so the
    // item's id is used with scope kind 1.
    ASSERT_TRUE(session_->CoreSession()->AddSourceToScene(sceneId_, layoutId, source.id, item).Succeeded());

    // These rules have no actions, so the event is the only thing that can be refused.
    Core::TriggerRecord muted = Rule(L"Muted", 0);
    muted.event_kind = 105;
    Core::TriggerRecord playing = Rule(L"Playing", 0);
    playing.event_kind = 107;
    Core::TriggerRecord shown = Rule(L"Shown", 0);
    shown.event_kind = 101;
    // "Shown" is acceptable and comes first, so the message has to count past it and name rule 2.
    // Below, "Playing" stands alone and is rule 1.
    EXPECT_EQ(Take(session_->ReplaceCoreTriggersForScope(collectionId_, 1, item.id, {shown, muted}, nullptr, nullptr))
                  .message,
              L"Trigger 2: Choose an event supported by this source. It has no audio controls.");
    EXPECT_EQ(
        Take(session_->ReplaceCoreTriggersForScope(collectionId_, 1, item.id, {playing}, nullptr, nullptr)).message,
        L"Trigger 1: Choose an event supported by this source. It has no playback controls.");
    const Outcome stored =
        Take(session_->ReplaceCoreTriggersForScope(collectionId_, 1, item.id, {shown}, nullptr, nullptr));
    EXPECT_EQ(stored.code, 0u) << stored.message;
}

TEST_F(TriggerActionValidation, RunCommandsAreCheckedByTheExecutorWithoutRunning)
{
    Core::TriggerActionRecord next = Command(L"scene.next", L"note", L"two");
    // Saving the rule makes the session ask the executor once, and the request is examined next.
    Store({With(next)});
    std::vector<TriggerCommandRequest> asked = checker_.Asked();
    ASSERT_EQ(asked.size(), 1u);
    // The flag tells the executor to judge the command without carrying it out.
    EXPECT_TRUE(asked[0].validateOnly);
    EXPECT_EQ(asked[0].kind, TriggerPayloadKind::Command);
    EXPECT_EQ(asked[0].commandId, L"scene.next");
    // The stored parameters reach the executor as JSON text again.
    EXPECT_EQ(asked[0].parametersJson, L"{\"note\":\"two\"}");

    // The executor's refusal comes back as it stands and nothing is saved; a reference
    // fault is found before the executor is asked.
    checker_.code = 4;
    checker_.message = L"This command cannot run from a trigger.";
    // The faulty command is in the second rule, yet the message has no "Trigger 2:" in front; the
    // executor's own code and text are passed on.
    const Outcome refused = Take(session_->ReplaceCoreTriggersForScope(collectionId_, 0, sceneId_,
                                                                       {Rule(L"First"), With(next)}, nullptr, nullptr));
    EXPECT_EQ(refused.code, 4u);
    EXPECT_EQ(refused.message, L"This command cannot run from a trigger.");
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"Checked"});
    const Outcome missing = Take(session_->ReplaceCoreTriggersForScope(
        collectionId_, 0, sceneId_, {With(Command(L"layout.switch", L"layoutId", L"elsewhere"))}, nullptr, nullptr));
    EXPECT_EQ(missing.message, L"Trigger 1: Select a layout in this collection.");
    // One request came from the first Store and one from the refused list. The layout fault added
    // none, because it was found first.
    EXPECT_EQ(checker_.Asked().size(), 2u);

    // Without an executor no run-command list can be saved.
    ASSERT_TRUE(session_->RegisterExternalCommandExecutor({}).Succeeded());
    const Outcome unavailable =
        Take(session_->ReplaceCoreTriggersForScope(collectionId_, 0, sceneId_, {With(next)}, nullptr, nullptr));
    EXPECT_EQ(unavailable.code, 1u);
    EXPECT_EQ(unavailable.message, L"Trigger command action is unavailable.");
    // Cuts do not depend on the executor, so such a list can still be saved without one.
    Store({Rule(L"Cut only")});
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"Cut only"});
}

TEST_F(TriggerActionValidation, FadeSettingsAreCheckedAsTheFadeWouldSendThem)
{
    // Builds a fade from key and value pairs. The list is taken by value because the kinds in it
    // are rewritten before they are stored.
    const auto fade = [](std::vector<std::pair<std::wstring, Core::SettingValue>> values)
    {
        Core::TriggerActionRecord action;
        action.action_kind = 301;
        for (auto& [key, value] : values)
        {
            // Values made by the SettingValue helpers carry that type's kind numbers, while
            // actions are read by the trigger parameter kinds. Text is the starting choice, and
            // integers and doubles are mapped below.
            std::uint32_t kind = kTriggerParameterTextKind;
            if (value.kind == Core::SettingValueKind::Int64)
            {
                kind = kTriggerParameterIntegerKind;
            }
            else if (value.kind == Core::SettingValueKind::Double)
            {
                kind = kTriggerParameterDoubleKind;
            }
            value.kind = static_cast<Core::SettingValueKind>(kind);
            action.command_parameters.push_back({key, value});
        }
        return action;
    };
    constexpr wchar_t kSettings[] =
        L"Trigger 1: Transition duration must be between 0 and 30000 ms, with a position between 0 and 1.";
    struct Case
    {
        const char* what;
        Core::TriggerActionRecord action;
        std::uint32_t code;
        const wchar_t* message;
    };
    // The values sit just past the limits: 30001 is one above the longest duration, and kinds 0
    // and 11 enclose the accepted 10 used below. A missing saved transition differs from the rest
    // with code 4 and a message without a rule number.
    const Case cases[] = {
        {"position 1.5", fade({{L"tbarPosition", Core::SettingValue::Double(1.5)}}), 1, kSettings},
        {"position below 0", fade({{L"tbarPosition", Core::SettingValue::Double(-0.25)}}), 1, kSettings},
        {"30001 ms", fade({{L"durationMilliseconds", Core::SettingValue::Int64(30001)}}), 1, kSettings},
        {"flags", fade({{L"flags", Core::SettingValue::Int64(1)}}), 1, kSettings},
        {"kind 0", fade({{L"kind", Core::SettingValue::Int64(0)}}), 1, L"Trigger 1: Choose a supported transition."},
        {"kind 11", fade({{L"kind", Core::SettingValue::Int64(11)}}), 1, L"Trigger 1: Choose a supported transition."},
        {"missing saved transition", fade({{L"transitionId", Core::SettingValue::Text(L"gone")}}), 4,
         L"Choose an available transition from this collection."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Outcome refused =
            Take(session_->ReplaceCoreTriggersForScope(collectionId_, 0, sceneId_, {With(c.action)}, nullptr, nullptr));
        EXPECT_EQ(refused.code, c.code);
        EXPECT_EQ(refused.message, c.message);
        // Nothing was stored beforehand, so an empty scope proves that the refused rule was not
        // saved.
        EXPECT_TRUE(Rules().empty());
    }

    // The limits themselves pass, and a fade is never handed to the executor.
    Store({With(fade({{L"durationMilliseconds", Core::SettingValue::Int64(30000)},
                      {L"tbarPosition", Core::SettingValue::Double(1.0)},
                      {L"kind", Core::SettingValue::Int64(10)}}))});
    // The position is given as an integer 0 here, so a whole number is accepted where 1.0 was a
    // double.
    Store({With(fade(
        {{L"durationMilliseconds", Core::SettingValue::Int64(0)}, {L"tbarPosition", Core::SettingValue::Int64(0)}}))});
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"Checked"});
    // The fixture did register an executor, so an empty list means that it was not asked about the
    // fades.
    EXPECT_TRUE(checker_.Asked().empty());
}

// A fade's sound is looked up in the library of the session's sound effects player.
TEST(FadeSoundChoice, TheSoundMustBeInTheLibraryOfThePlayer)
{
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    // Set before the session is built, so that paths it derives from this variable lie inside the
    // temporary folder.
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    ApplicationSession session(std::vector<std::wstring>{DatabaseArgument(folder)});
    ASSERT_NE(session.CoreSession(), nullptr);
    ASSERT_NE(session.AudioGraph(), nullptr);
    ASSERT_TRUE(CreateStudioCollection(session).Succeeded());
    ASSERT_TRUE(session.CoreSession()
                    ->SetSettingValue(SoundEffects::kSfxEnabledSetting, Core::SettingValue::Boolean(true))
                    .Succeeded());
    std::wstring collectionId;
    session.ReadActiveWorkspaceIds(collectionId, nullptr);
    Core::SceneRecord scene;
    ASSERT_TRUE(session.CoreSession()->CreateScene(collectionId, L"Intro", scene).Succeeded());
    // The rule has no action, which leaves room for the one created below.
    ASSERT_EQ(
        Take(session.ReplaceCoreTriggersForScope(collectionId, 0, scene.id, {Rule(L"Rule", 0)}, nullptr, nullptr)).code,
        0u);
    const std::wstring ruleId =
        CopyTriggerScopeRules(*session.CoreSession()->AcquireDomainState(), collectionId, 0, scene.id).front().id;

    Core::TriggerActionEdit create;
    create.operation = Core::TriggerActionOperation::Create;
    create.collection_id = collectionId;
    create.rule_id = ruleId;
    create.action_kind = 301;
    // No duration or transition is given, so the sound is the only setting that can be refused.
    create.fade_sound_id = L"sound_gone";
    std::wstring id;
    const Outcome gone = Take(session.EditCoreTriggerAction(create, id));
    EXPECT_EQ(gone.code, 4u);
    EXPECT_EQ(gone.message, L"Choose a sound effect that is still in the library.");

    // The same edit is sent again with another sound. This works because the refused attempt
    // stored no action; otherwise the limit of one action would refuse it.
    create.fade_sound_id = L"bundled_click";
    const Outcome kept = Take(session.EditCoreTriggerAction(create, id));
    ASSERT_EQ(kept.code, 0u) << kept.message;
    const std::vector<Core::TriggerRecord> rules =
        CopyTriggerScopeRules(*session.CoreSession()->AcquireDomainState(), collectionId, 0, scene.id);
    ASSERT_EQ(rules.front().actions.size(), 1u);
    // One parameter means that settings left unset in the edit are not written out with defaults.
    ASSERT_EQ(rules.front().actions.front().command_parameters.size(), 1u);
    EXPECT_EQ(rules.front().actions.front().command_parameters.front().parameter_key, L"transitionSoundId");
    EXPECT_EQ(rules.front().actions.front().command_parameters.front().value.textValue, L"bundled_click");
    // Begins the shutdown before the local session is destroyed at the end of the scope, in the
    // same order as the fixture's TearDown.
    session.BeginDestroy();
}

} // namespace
