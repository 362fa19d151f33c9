// Trigger rule edits through the export, on a runtime set up with one collection;
// rules are attached to the "studio.enabled" application event.

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/lifecycle.h"
#include "orvex/runtime/triggers.h"
#include "tests/abi/core_edit_collection_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using OrvexCoreEditTest::ViewText;
using OrvexLifecycleTest::Code;
using OrvexLifecycleTest::Take;

// Sends rule, action and whole-scope edits through the exports and reads the outcome back from the
// domain snapshot. The base fixture registers a host executor before each test body and supplies
// record builders; one derived fixture adds a rule to hang actions on, the other builds
// replacement lists for a scope. Refusals are tables: a record is built, changed by the case,
// sent, and its code and message compared, after which the stored rules are checked. Records hold
// raw pointers to texts and arrays, so whatever they point at must stay alive until the export
// returns.
constexpr char16_t kInvalidEdit[] = u"Invalid trigger rule edit.";
constexpr char16_t kScope[] = u"studio.enabled";

// A copy of the snapshot fields the tests compare, so it stays usable after the snapshot is
// disposed.
struct StoredRule
{
    std::u16string id;
    std::u16string name;
    std::uint32_t eventTimeMs = 0;
    std::uint32_t cooldownMs = 0;
};

// The host's executor: it answers success and keeps the commands it was asked with
// whether each was to be checked only.
struct HostExecutor
{
    // Guards asked, so Call and Asked may run on different threads.
    std::mutex mutex;
    // Each entry pairs a command id with the validateOnly word it came with; 1 means the host was
    // asked to check and not to run.
    std::vector<std::pair<std::u16string, std::uint32_t>> asked;

    static void Call(void* context, const OrvexRuntimeExternalCommandExecuteArgs* args,
                     OrvexRuntimeExternalCommandExecuteResult* result)
    {
        // The context is the pointer put into the registration, so it must be a HostExecutor.
        auto& self = *static_cast<HostExecutor*>(context);
        result->code = ORVEX_RUNTIME_STATUS_SUCCESS;
        // A zero in the first unit makes the message an empty text.
        result->message[0] = 0;
        std::lock_guard lock(self.mutex);
        // The id is copied into a string here, so the entry does not depend on args after the
        // callback returns.
        self.asked.emplace_back(reinterpret_cast<const char16_t*>(args->commandId), args->payload.validateOnly);
    }

    // Returns a copy taken under the lock, which the caller can compare without holding it.
    std::vector<std::pair<std::u16string, std::uint32_t>> Asked()
    {
        std::lock_guard lock(mutex);
        return asked;
    }
};

class TriggerExports : public OrvexCoreEditTest::CollectionRuntime
{
protected:
    // Run-command actions are saved only once the host's executor has checked them.
    void SetUp() override
    {
        CollectionRuntime::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so without this check the
        // code below would go on with a runtime that was not set up.
        if (HasFatalFailure())
        {
            return;
        }
        OrvexRuntimeExternalCommandExecutorRegistration registration{};
        registration.size = sizeof(registration);
        registration.callback = HostExecutor::Call;
        // The runtime gets a raw pointer to a fixture member. That member lives until the fixture
        // is destroyed, which is after TearDown.
        registration.context = &executor;
        ASSERT_EQ(Code(orvex_runtime_register_external_command_executor(runtime, &registration)),
                  ORVEX_RUNTIME_STATUS_SUCCESS);
    }

    HostExecutor executor;
    // Builds an accepted create record in the application scope. The name pointer is stored as it
    // is, so the caller's text must outlive the edit.
    OrvexRuntimeCoreTriggerRuleEditArgs Create(const char16_t* name)
    {
        OrvexRuntimeCoreTriggerRuleEditArgs args{};
        args.size = sizeof(args);
        args.operation = ORVEX_RUNTIME_TRIGGER_RULE_CREATE;
        args.collectionId = collectionId.c_str();
        args.scopeId = kScope;
        args.scopeKind = ORVEX_RUNTIME_TRIGGER_SCOPE_APPLICATION;
        args.name = name;
        args.eventKind = ORVEX_RUNTIME_TRIGGER_EVENT_APPLICATION;
        // The flags tell which fields the record carries. A create without the event kind flag is
        // refused, as the table below shows.
        args.flags = ORVEX_RUNTIME_TRIGGER_RULE_NAME | ORVEX_RUNTIME_TRIGGER_RULE_EVENT_KIND;
        return args;
    }

    // Builds a record for an existing rule with no flags and no scope. It is complete for a
    // delete; an update must add fields with their flags. It points into ruleId, so that string
    // must neither change nor go away before the edit.
    OrvexRuntimeCoreTriggerRuleEditArgs On(std::uint32_t operation, const std::u16string& ruleId)
    {
        OrvexRuntimeCoreTriggerRuleEditArgs args{};
        args.size = sizeof(args);
        args.operation = operation;
        args.collectionId = collectionId.c_str();
        args.ruleId = ruleId.c_str();
        return args;
    }

    // The outcome, and the id handed back (with `out`).
    OrvexLifecycleTest::Outcome Edit(const OrvexRuntimeCoreTriggerRuleEditArgs* args, std::u16string* id = nullptr,
                                     bool withOut = true)
    {
        OrvexRuntimeOwnedString out{};
        // Starts out with a five-unit text, so an export that left it untouched would fail the
        // length check below instead of passing as empty.
        out.data = reinterpret_cast<const OrvexRuntimeChar16*>(u"stale");
        out.length = 5;
        OrvexLifecycleTest::Outcome outcome =
            Take(orvex_runtime_core_edit_trigger_rule(runtime, args, withOut ? &out : nullptr));
        if (withOut)
        {
            // A caller that passes no id thereby states that out must come back empty, as for
            // refusals, updates and deletes.
            if (id != nullptr)
            {
                *id = OrvexAbiTest::Text(out);
            }
            else
            {
                EXPECT_EQ(out.length, 0u);
            }
            orvex_runtime_owned_string_dispose(&out);
        }
        return outcome;
    }

    // Takes a fresh snapshot on each call, so a result shows the rules as they were at that
    // moment. The size must be set before the export is called, and the texts are copied before
    // the snapshot is disposed.
    std::vector<StoredRule> Rules()
    {
        OrvexRuntimeCoreDomainSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        std::vector<StoredRule> rules;
        for (std::uint64_t index = 0; index < snapshot.triggerCount; ++index)
        {
            const OrvexRuntimeCoreTriggerView& view = snapshot.triggers[index];
            rules.push_back(
                {ViewText(view.id), ViewText(view.name), view.eventTimeMilliseconds, view.cooldownMilliseconds});
        }
        orvex_runtime_core_domain_snapshot_dispose(&snapshot);
        return rules;
    }
};

TEST_F(TriggerExports, RefusedRecordsChangeNothing)
{
    std::u16string ruleId;
    // This rule is the witness: it must be the only one left at the end, and its id is the target
    // of the cases that do not create.
    const OrvexRuntimeCoreTriggerRuleEditArgs kept = Create(u"Kept");
    ASSERT_EQ(Edit(&kept, &ruleId).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_FALSE(ruleId.empty());
    using Change = std::function<void(OrvexRuntimeCoreTriggerRuleEditArgs&)>;
    // create picks the base record, change then alters it, and withOut set to false passes a null
    // out.
    struct Case
    {
        const char* what;
        bool create;
        Change change;
        bool withOut = true;
    };
    // The delay and cooldown cases leave the matching flag clear, so a value out of range is
    // refused even where no flag announces it.
    const Case cases[] = {
        {"size", true, [](auto& a) { a.size = 79; }},
        {"null collection", true, [](auto& a) { a.collectionId = nullptr; }},
        {"empty collection", true, [](auto& a) { a.collectionId = u""; }},
        {"flags above 127", true, [](auto& a) { a.flags |= 0x80; }},
        {"empty name", true, [](auto& a) { a.name = u""; }},
        {"null name", true, [](auto& a) { a.name = nullptr; }},
        {"unknown event kind", true, [](auto& a) { a.eventKind = 8; }},
        {"event kind 113", true, [](auto& a) { a.eventKind = 113; }},
        {"enabled word 2", true, [](auto& a) { a.isEnabled = 2; }},
        {"delay without its flag", true, [](auto& a) { a.delayMs = 30001; }},
        {"cooldown without its flag", true, [](auto& a) { a.cooldownMs = 30001; }},
        {"event time above a day", true,
         [](auto& a)
         {
             // A day is 24 x 60 x 60 x 1000 = 86400000 ms, so this is one past it. The next test
             // sends exactly a day and succeeds.
             a.eventTimeMs = 86400001;
             a.flags |= ORVEX_RUNTIME_TRIGGER_RULE_EVENT_TIME;
         }},
        {"stop word 2", true, [](auto& a) { a.stopWhenScopeInactive = 2; }},
        {"create with a rule id", true, [](auto& a) { a.ruleId = u"rule"; }},
        {"create without a scope", true, [](auto& a) { a.scopeId = u""; }},
        {"create without an event kind", true, [](auto& a) { a.flags = ORVEX_RUNTIME_TRIGGER_RULE_NAME; }},
        {"create in scope kind 3", true, [](auto& a) { a.scopeKind = 3; }},
        {"create without out", true, [](auto&) {}, false},
        {"update without fields", false, [](auto& a) { a.operation = ORVEX_RUNTIME_TRIGGER_RULE_UPDATE; }},
        {"update with a scope", false,
         [](auto& a)
         {
             a.operation = ORVEX_RUNTIME_TRIGGER_RULE_UPDATE;
             // The enabled flag gives the update a field to change, which leaves the scope as the
             // part that is out of place.
             a.flags = ORVEX_RUNTIME_TRIGGER_RULE_ENABLED;
             a.scopeId = kScope;
         }},
        {"delete with a field", false,
         [](auto& a)
         {
             a.operation = ORVEX_RUNTIME_TRIGGER_RULE_DELETE;
             // The base record is already a valid delete, so the added flag is what gets it
             // refused.
             a.flags = ORVEX_RUNTIME_TRIGGER_RULE_DELAY;
         }},
        {"delete without a rule", false,
         [](auto& a)
         {
             a.operation = ORVEX_RUNTIME_TRIGGER_RULE_DELETE;
             a.ruleId = nullptr;
         }},
        {"move to 256", false,
         [](auto& a)
         {
             a.operation = ORVEX_RUNTIME_TRIGGER_RULE_MOVE;
             a.position = 256;
         }},
        {"duplicate without out", false, [](auto& a) { a.operation = ORVEX_RUNTIME_TRIGGER_RULE_DUPLICATE; }, false},
        {"operation 5", false, [](auto& a) { a.operation = 5; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A record accepted by mistake would show in the final check: a create would add a rule
        // called Refused, and a delete would remove Kept.
        OrvexRuntimeCoreTriggerRuleEditArgs args =
            c.create ? Create(u"Refused") : On(ORVEX_RUNTIME_TRIGGER_RULE_DELETE, ruleId);
        c.change(args);
        const OrvexLifecycleTest::Outcome refused = Edit(&args, nullptr, c.withOut);
        EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(refused.message, kInvalidEdit);
    }
    // A null record gets the same message as a malformed one.
    EXPECT_EQ(Edit(nullptr).message, kInvalidEdit);
    const std::vector<StoredRule> rules = Rules();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules.front().name, u"Kept");
}

TEST_F(TriggerExports, CreateHandsBackTheIdAndOtherEditsLeaveOutEmpty)
{
    OrvexRuntimeCoreTriggerRuleEditArgs create = Create(u"Started");
    // The largest event time the record check lets through; its flag is set below, so the field
    // counts as given.
    create.eventTimeMs = 86400000;
    create.cooldownMs = 900;
    create.flags |= ORVEX_RUNTIME_TRIGGER_RULE_EVENT_TIME | ORVEX_RUNTIME_TRIGGER_RULE_COOLDOWN;
    std::u16string id;
    const OrvexLifecycleTest::Outcome created = Edit(&create, &id);
    ASSERT_EQ(created.code, ORVEX_RUNTIME_STATUS_SUCCESS) << OrvexCoreEditTest::Narrow(created.message);
    // Copied before the rename, so the later check of the event time looks at the rule as it was
    // created.
    std::vector<StoredRule> rules = Rules();
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules.front().id, id);
    EXPECT_EQ(rules.front().cooldownMs, 900u);

    OrvexRuntimeCoreTriggerRuleEditArgs rename = On(ORVEX_RUNTIME_TRIGGER_RULE_UPDATE, id);
    rename.name = u"Renamed";
    // Only the name is flagged, so the update carries that one field.
    rename.flags = ORVEX_RUNTIME_TRIGGER_RULE_NAME;
    ASSERT_EQ(Edit(&rename).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Rules().front().name, u"Renamed");

    // Exactly a day passes the record check (the application event keeps no time).
    EXPECT_EQ(rules.front().eventTimeMs, 0u);

    // Rules of a collection that is not the active one are out of reach.
    OrvexRuntimeCoreTriggerRuleEditArgs elsewhere = On(ORVEX_RUNTIME_TRIGGER_RULE_DELETE, id);
    // The rule id is still valid, so NOT_FOUND comes from the collection alone.
    elsewhere.collectionId = u"another-collection";
    EXPECT_EQ(Edit(&elsewhere).code, ORVEX_RUNTIME_STATUS_NOT_FOUND);

    const OrvexRuntimeCoreTriggerRuleEditArgs remove = On(ORVEX_RUNTIME_TRIGGER_RULE_DELETE, id);
    // Success here also shows that the refused delete before it left the rule in place.
    ASSERT_EQ(Edit(&remove).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(Rules().empty());
}

} // namespace

namespace
{

constexpr char16_t kInvalidAction[] = u"Review the trigger action settings and try again.";

// Gives each test one stored rule to hold actions. The id is a member because the records point
// into it.
class TriggerActionExports : public TriggerExports
{
protected:
    void SetUp() override
    {
        TriggerExports::SetUp();
        const OrvexRuntimeCoreTriggerRuleEditArgs create = Create(u"Rule");
        ASSERT_EQ(Edit(&create, &ruleId).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    }

    // Names the collection and the rule but no action and no flags; the caller adds the fields
    // that its operation needs.
    OrvexRuntimeCoreTriggerActionEditArgs Action(std::uint32_t operation)
    {
        OrvexRuntimeCoreTriggerActionEditArgs args{};
        args.size = sizeof(args);
        args.operation = operation;
        args.collectionId = collectionId.c_str();
        args.ruleId = ruleId.c_str();
        return args;
    }

    // Unlike Edit, this starts with an empty out and copies whatever comes back into id, even
    // after a refusal, so a caller can check that a refused edit gave no id. Without out, id is
    // left alone.
    OrvexLifecycleTest::Outcome EditAction(const OrvexRuntimeCoreTriggerActionEditArgs& args, std::u16string* id,
                                           bool withOut = true)
    {
        OrvexRuntimeOwnedString out{};
        OrvexLifecycleTest::Outcome outcome =
            Take(orvex_runtime_core_edit_trigger_action(runtime, &args, withOut ? &out : nullptr));
        if (withOut)
        {
            if (id != nullptr)
            {
                *id = OrvexAbiTest::Text(out);
            }
            orvex_runtime_owned_string_dispose(&out);
        }
        return outcome;
    }

    std::u16string ruleId;
};

TEST_F(TriggerActionExports, RefusedRecordsAndTextsChangeNothing)
{
    using Change = std::function<void(OrvexRuntimeCoreTriggerActionEditArgs&)>;
    // One unit more than the 512 that the next test gets accepted. The cases point into this
    // string and the next, so both must outlive the loop.
    const std::u16string longId(513, u'c');
    // A well-formed flat object, 65536 units plus eight for its JSON frame, so length is the only
    // thing wrong with it.
    const std::u16string longJson = u"{\"a\":\"" + std::u16string(65536, u'x') + u"\"}";
    struct Case
    {
        const char* what;
        Change change;
        const char16_t* message;
        bool withOut = true;
    };
    // Assigns flags instead of adding to them, so a case must call it first and set its extra
    // flags afterwards; the other order would lose them.
    auto runCommand = [](OrvexRuntimeCoreTriggerActionEditArgs& a)
    {
        a.flags = ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_KIND;
        a.actionKind = ORVEX_RUNTIME_TRIGGER_ACTION_RUN_COMMAND;
    };
    // In the one-line cases the comma operator runs runCommand before the change. Most cases share
    // one message, while the text length and parameter cases each expect their own.
    const Case cases[] = {
        {"size", [&](auto& a) { runCommand(a), a.size = 95; }, kInvalidAction},
        {"empty rule", [&](auto& a) { runCommand(a), a.ruleId = u""; }, kInvalidAction},
        {"flags above 255", [&](auto& a) { runCommand(a), a.flags |= 0x100; }, kInvalidAction},
        {"unknown kind", [&](auto& a) { runCommand(a), a.actionKind = 106; }, kInvalidAction},
        {"create without kind", [](auto&) {}, kInvalidAction},
        {"create without out", [&](auto& a) { runCommand(a); }, kInvalidAction, false},
        {"delay 30001", [&](auto& a) { runCommand(a), a.delayMs = 30001; }, kInvalidAction},
        {"fade 30001",
         [&](auto& a)
         {
             runCommand(a);
             a.flags |= ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_FADE_DURATION;
             // Sent with its flag, whereas the delay case above carries the same number without
             // setting one.
             a.fadeDurationMs = 30001;
         },
         kInvalidAction},
        {"null fade transition",
         [&](auto& a) { runCommand(a), a.flags |= ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_FADE_TRANSITION; },
         kInvalidAction},
        {"empty command", [&](auto& a) { runCommand(a), a.flags |= ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_COMMAND; },
         kInvalidAction},
        {"move to 64",
         [](auto& a)
         {
             // The base record is a create, so this case switches the operation and names an
             // action, which leaves the position as the part under test.
             a.operation = ORVEX_RUNTIME_TRIGGER_ACTION_EDIT_MOVE;
             a.actionId = u"action";
             a.position = 64;
         },
         kInvalidAction},
        {"delete with a target",
         [](auto& a)
         {
             a.operation = ORVEX_RUNTIME_TRIGGER_ACTION_EDIT_DELETE;
             a.actionId = u"action";
             // A delete has only to name its action, so a target beside it makes the record
             // invalid.
             a.targetId = u"scene";
         },
         kInvalidAction},
        {"operation 4", [](auto& a) { a.operation = 4, a.actionId = u"action", a.flags = 2; }, kInvalidAction},
        {"command of 513",
         [&](auto& a)
         {
             runCommand(a);
             a.flags |= ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_COMMAND;
             a.commandId = longId.c_str();
         },
         u"The selected command identifier exceeds the allowed length."},
        {"parameters too long",
         [&](auto& a)
         {
             runCommand(a);
             a.flags |=
                 ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_COMMAND | ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_COMMAND_PARAMETERS;
             // An ordinary command id, so the refusal can only come from the parameters.
             a.commandId = u"scene.next";
             a.commandParametersJson = longJson.c_str();
         },
         u"The Run Command parameters exceed the allowed length."},
        {"parameters not an object",
         [&](auto& a)
         {
             runCommand(a);
             a.flags |=
                 ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_COMMAND | ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_COMMAND_PARAMETERS;
             a.commandId = u"scene.next";
             // Valid JSON, but an array at the top where an object of parameters is required.
             a.commandParametersJson = u"[\"a\"]";
         },
         u"Trigger command parameters must be a flat JSON object."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from a new record, so no change carries over into the next one.
        OrvexRuntimeCoreTriggerActionEditArgs args = Action(ORVEX_RUNTIME_TRIGGER_ACTION_EDIT_CREATE);
        c.change(args);
        std::u16string id;
        const OrvexLifecycleTest::Outcome refused = EditAction(args, &id, c.withOut);
        EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(refused.message, c.message);
        EXPECT_TRUE(id.empty());
    }
    // The refused creates were aimed at this rule, and it is still the only one stored.
    EXPECT_EQ(Rules().size(), 1u);
}

TEST_F(TriggerActionExports, ARunCommandActionIsCreatedWithItsParameters)
{
    // Exactly 512 units, the accepted side of the 513 case above.
    const std::u16string command(512, u'c');
    OrvexRuntimeCoreTriggerActionEditArgs args = Action(ORVEX_RUNTIME_TRIGGER_ACTION_EDIT_CREATE);
    args.flags = ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_KIND | ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_COMMAND |
                 ORVEX_RUNTIME_TRIGGER_ACTION_FIELD_COMMAND_PARAMETERS;
    args.actionKind = ORVEX_RUNTIME_TRIGGER_ACTION_RUN_COMMAND;
    args.commandId = command.c_str();
    // The keys are sent as b, then a, and are expected back as a, then b, so the check below does
    // not follow the order of the input.
    args.commandParametersJson = u"{\"b\":1,\"a\":\"x\"}";
    std::u16string id;
    const OrvexLifecycleTest::Outcome created = EditAction(args, &id);
    ASSERT_EQ(created.code, ORVEX_RUNTIME_STATUS_SUCCESS) << OrvexCoreEditTest::Narrow(created.message);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(id.rfind(u"trga", 0), 0u);

    OrvexRuntimeCoreDomainSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(snapshot.triggerCount, 1u);
    ASSERT_EQ(snapshot.triggers[0].actionCount, 1u);
    // Refers to memory held by the snapshot, so it must not be used after the dispose at the end.
    const OrvexRuntimeCoreTriggerActionView& action = snapshot.triggers[0].actions[0];
    EXPECT_EQ(ViewText(action.id), id);
    ASSERT_EQ(action.commandParameterCount, 2u);
    EXPECT_EQ(ViewText(action.commandParameters[0].parameterKey), u"a");
    EXPECT_EQ(ViewText(action.commandParameters[1].parameterKey), u"b");
    orvex_runtime_core_domain_snapshot_dispose(&snapshot);
}

} // namespace

namespace
{

class TriggerScopeExports : public TriggerExports
{
protected:
    // The record points into the caller's vector, which must outlive the call. An empty vector
    // gives a null pointer and a count of 0, so a temporary empty list leaves nothing dangling.
    OrvexRuntimeCoreTriggerScopeMutationArgs Scope(const std::vector<OrvexRuntimeCoreTriggerMutationArgs>& rules)
    {
        OrvexRuntimeCoreTriggerScopeMutationArgs args{};
        args.size = sizeof(args);
        args.collectionId = collectionId.c_str();
        args.scopeKind = ORVEX_RUNTIME_TRIGGER_SCOPE_APPLICATION;
        args.scopeId = kScope;
        args.rules = rules.empty() ? nullptr : rules.data();
        args.ruleCount = rules.size();
        return args;
    }
};

// Wraps at most one action: its address serves as an array of one, and null gives a count of 0.
// The action is not copied, so it must outlive the edit.
OrvexRuntimeCoreTriggerMutationArgs MutationRule(const char16_t* name,
                                                 const OrvexRuntimeCoreTriggerActionMutationArgs* action)
{
    OrvexRuntimeCoreTriggerMutationArgs rule{};
    rule.size = sizeof(rule);
    rule.name = name;
    rule.eventKind = ORVEX_RUNTIME_TRIGGER_EVENT_APPLICATION;
    rule.isEnabled = 1;
    rule.cooldownMs = 250;
    rule.actions = action;
    rule.actionCount = action == nullptr ? 0 : 1;
    return rule;
}

// A run-command action that is enabled and has a fixed command id; only the parameters vary
// between callers.
OrvexRuntimeCoreTriggerActionMutationArgs RunCommand(const char16_t* parameters)
{
    OrvexRuntimeCoreTriggerActionMutationArgs action{};
    action.size = sizeof(action);
    action.actionKind = ORVEX_RUNTIME_TRIGGER_ACTION_RUN_COMMAND;
    action.isEnabled = 1;
    action.commandId = u"scene.next";
    action.commandParametersJson = parameters;
    return action;
}

TEST_F(TriggerScopeExports, AListReplacesTheScopeAndARefusedOneKeepsIt)
{
    const OrvexRuntimeCoreTriggerActionMutationArgs action = RunCommand(u"{\"count\":2}");
    // Only the first rule has an action, so the host should be asked exactly once for the whole
    // list.
    const std::vector<OrvexRuntimeCoreTriggerMutationArgs> two = {MutationRule(u"One", &action),
                                                                  MutationRule(u"Two", nullptr)};
    OrvexRuntimeCoreTriggerScopeMutationArgs args = Scope(two);
    const OrvexLifecycleTest::Outcome stored = Take(orvex_runtime_core_replace_triggers_for_scope(runtime, &args));
    ASSERT_EQ(stored.code, ORVEX_RUNTIME_STATUS_SUCCESS) << OrvexCoreEditTest::Narrow(stored.message);
    ASSERT_EQ(Rules().size(), 2u);
    const std::vector<std::pair<std::u16string, std::uint32_t>> checked = {{u"scene.next", 1u}};
    // Compared before the refused lists are sent, so the single entry belongs to the stored list.
    // Its 1 is the validateOnly word.
    EXPECT_EQ(executor.Asked(), checked) << "checked by the host without running";

    // The parameters are an object as required, but the value of a is itself an object, which is
    // refused with its own message.
    const OrvexRuntimeCoreTriggerActionMutationArgs badJson = RunCommand(u"{\"a\":{}}");
    OrvexRuntimeCoreTriggerActionMutationArgs badKind = RunCommand(nullptr);
    badKind.actionKind = 2;
    OrvexRuntimeCoreTriggerMutationArgs badEvent = MutationRule(u"Bad", nullptr);
    badEvent.eventKind = 113;
    // Unlike the single-rule create, these records have no flags, so a null pointer is what stands
    // for a name not given.
    OrvexRuntimeCoreTriggerMutationArgs nullName = MutationRule(nullptr, nullptr);
    struct Case
    {
        const char* what;
        std::vector<OrvexRuntimeCoreTriggerMutationArgs> rules;
        std::function<void(OrvexRuntimeCoreTriggerScopeMutationArgs&)> change;
        const char16_t* message;
    };
    // In the case of missing rules the empty list gives a null pointer, and a count of 1 then
    // contradicts it.
    const Case cases[] = {
        {"size", {}, [](auto& a) { a.size = 48; }, u"Trigger settings could not be saved."},
        {"scope kind 3", {}, [](auto& a) { a.scopeKind = 3; }, u"Trigger settings could not be saved."},
        {"rules missing", {}, [](auto& a) { a.ruleCount = 1; }, u"Trigger settings could not be saved."},
        {"unknown event", {badEvent}, {}, u"Trigger settings could not be saved."},
        {"null name", {nullName}, {}, u"Trigger settings could not be saved."},
        {"unknown action", {MutationRule(u"Bad", &badKind)}, {}, u"Trigger settings could not be saved."},
        {"nested parameter",
         {MutationRule(u"Bad", &badJson)},
         {},
         u"Trigger command parameters must be text, lists of text, booleans, numbers or null values."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Points into the case's own vector, which lives as long as the table.
        OrvexRuntimeCoreTriggerScopeMutationArgs refusedArgs = Scope(c.rules);
        // The cases whose fault lies in their rules leave change empty, and calling an empty
        // std::function throws.
        if (c.change)
        {
            c.change(refusedArgs);
        }
        const OrvexLifecycleTest::Outcome refused =
            Take(orvex_runtime_core_replace_triggers_for_scope(runtime, &refusedArgs));
        EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(refused.message, c.message);
    }
    // No refused list was applied even in part. The size case carries no rules, so accepting it
    // would have emptied the scope.
    ASSERT_EQ(Rules().size(), 2u);

    // An empty list is valid, with a null pointer and a count of 0, and it clears the scope.
    OrvexRuntimeCoreTriggerScopeMutationArgs empty = Scope({});
    ASSERT_EQ(Code(orvex_runtime_core_replace_triggers_for_scope(runtime, &empty)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(Rules().empty());
}

} // namespace
