// Trigger rule edits of a running session on a temporary workspace: each edit becomes
// the scope's whole rule list and is committed as one change.

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/triggers/TriggerRuleEditing.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
using Operation = Core::TriggerRuleOperation;

constexpr wchar_t kUnavailable[] = L"The trigger rule is unavailable in the active collection.";
constexpr wchar_t kPositionUnavailable[] = L"Choose a trigger rule position within the current scope.";
constexpr wchar_t kOneAction[] = L"Choose a trigger with one saved action to duplicate.";
constexpr wchar_t kNoNumberLeft[] = L"Rename the numbered trigger before adding another.";
constexpr wchar_t kConcurrentEdit[] = L"The workspace changed while saving the trigger rule. Try the edit again.";
constexpr std::int32_t kCutTransitionAction = 300;

ApplicationSessionTables CoreRows()
{
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    return tables;
}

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

class TriggerRuleEditing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session_ =
            std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)}, CoreRows());
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_TRUE(CreateStudioCollection(*session_).Succeeded());
        session_->ReadActiveWorkspaceIds(collectionId_, nullptr);
        Core::SceneRecord scene;
        ASSERT_TRUE(session_->CoreSession()->CreateScene(collectionId_, L"Intro", scene).Succeeded());
        sceneId_ = scene.id;
    }
    void TearDown() override
    {
        session_->BeginDestroy();
        session_.reset();
    }

    void Store(const std::vector<Core::TriggerRecord>& rules)
    {
        const Outcome stored =
            Take(session_->ReplaceCoreTriggersForScope(collectionId_, 0, sceneId_, rules, nullptr, nullptr));
        ASSERT_EQ(stored.code, 0u) << stored.message;
    }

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

    Core::TriggerRuleEdit On(Operation operation, const std::wstring& ruleId)
    {
        Core::TriggerRuleEdit edit;
        edit.operation = operation;
        edit.collection_id = collectionId_;
        edit.rule_id = ruleId;
        return edit;
    }

    Outcome Edit(const Core::TriggerRuleEdit& edit, std::wstring& newId)
    {
        return Take(session_->EditCoreTriggerRule(edit, newId));
    }

    Orvex::Tests::TemporaryFolder folder_;
    std::unique_ptr<ApplicationSession> session_;
    std::wstring collectionId_;
    std::wstring sceneId_;
};

TEST_F(TriggerRuleEditing, CreateAppendsARuleWithTheDefaultsAndReturnsItsId)
{
    Store({Rule(L"First"), Rule(L"Second")});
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
    EXPECT_EQ(rules[2].id, newId);
    EXPECT_EQ(rules[2].name, L"Third");
    EXPECT_EQ(rules[2].event_kind, 1);
    EXPECT_EQ(rules[2].display_order, 2);
    EXPECT_TRUE(rules[2].is_enabled);
    EXPECT_EQ(rules[2].cooldown_ms, 250);
    EXPECT_TRUE(rules[2].stop_when_scope_inactive);
    EXPECT_TRUE(rules[2].actions.empty());
}

TEST_F(TriggerRuleEditing, UpdateAppliesOnlyTheGivenFieldsAndHandsBackNoId)
{
    Store({Rule(L"First")});
    const Core::TriggerRecord before = Rules().front();
    Core::TriggerRuleEdit edit = On(Operation::Update, before.id);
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
    move.position = 3;
    const Outcome outside = Edit(move, newId);
    EXPECT_EQ(outside.code, 1u);
    EXPECT_EQ(outside.message, kPositionUnavailable);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"A", L"B", L"C"}));

    move.position = 2;
    ASSERT_EQ(Edit(move, newId).code, 0u);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"B", L"C", L"A"}));

    ASSERT_EQ(Edit(On(Operation::Delete, Rules()[1].id), newId).code, 0u);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"B", L"A"}));
    EXPECT_TRUE(newId.empty());
}

TEST_F(TriggerRuleEditing, DuplicateNamesTheCopyAfterTheHighestNumberedName)
{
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
    EXPECT_FALSE(copy.is_enabled);
    ASSERT_EQ(copy.actions.size(), 1u);
    EXPECT_FALSE(copy.actions.front().id.empty());
    EXPECT_NE(copy.actions.front().id, source.actions.front().id);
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
    const Case cases[] = {
        {{}, 0, kOneAction},
        {{L"Trigger18446744073709551615"}, 1, kNoNumberLeft},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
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
        EXPECT_EQ(refused.code, 4u);
        EXPECT_EQ(refused.message, kUnavailable);
    }
    EXPECT_EQ(Rules().size(), 1u);
}

TEST_F(TriggerRuleEditing, AReplacementFromAnOutdatedStateChangesNothing)
{
    Store({Rule(L"First")});
    const std::shared_ptr<const Core::DomainSnapshot> read = session_->CoreSession()->AcquireDomainState();
    std::vector<Core::TriggerRecord> edited = CopyTriggerScopeRules(*read, collectionId_, 0, sceneId_);
    edited.front().name = L"Renamed";
    Store({Rule(L"Other")});

    const Outcome stale =
        Take(session_->ReplaceCoreTriggersForScope(collectionId_, 0, sceneId_, edited, read.get(), nullptr));

    EXPECT_EQ(stale.code, 1u);
    EXPECT_EQ(stale.message, kConcurrentEdit);
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"Other"});
}

TEST_F(TriggerRuleEditing, AnEmptyListDeletesTheScopeAndTooLongAListKeepsIt)
{
    Store({Rule(L"First"), Rule(L"Second")});
    const std::vector<Core::TriggerRecord> tooMany(257, Rule(L"Many"));
    EXPECT_NE(Take(session_->ReplaceCoreTriggersForScope(collectionId_, 0, sceneId_, tooMany, nullptr, nullptr)).code,
              0u);
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"First", L"Second"}));

    Store({});
    EXPECT_TRUE(Rules().empty());
}

TEST(TriggerRuleEditingWithoutCore, EditsAreUnavailableAndReplacementsFail)
{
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
    for (int index = 0; index < 40; ++index)
    {
        domain.triggers.push_back(Ordered(L"equal" + std::to_wstring(index), 5));
        expected.push_back(L"equal" + std::to_wstring(index));
    }
    domain.triggers.push_back(Ordered(L"last", 9));
    domain.triggers.insert(domain.triggers.begin() + 17, Ordered(L"first", -3));
    domain.triggers.push_back(Ordered(L"other scope", 0, L"elsewhere"));
    Core::TriggerRecord otherKind = Ordered(L"other kind", 0);
    otherKind.scope_kind = 1;
    domain.triggers.push_back(otherKind);
    Core::TriggerRecord otherCollection = Ordered(L"other collection", 0);
    otherCollection.collection_id = L"Collection";
    domain.triggers.push_back(otherCollection);
    expected.insert(expected.begin(), L"first");
    expected.push_back(L"last");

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
