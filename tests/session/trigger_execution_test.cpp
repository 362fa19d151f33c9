// Trigger actions through the external command executor, on a session with a real core
// and the boundary's records: what each action kind sends, the transition parameter
// checks, how the executor's result becomes the status, and rules started on demand and
// by the application events the state observer feeds the scheduler.

#include "orvex/runtime/triggers.h"
#include "runtime/abi/TriggerCommandBridge.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/triggers/TriggerParameters.h"
#include "runtime/session/triggers/TriggerScheduler.h"
#include "tests/session/support/described_provider_instance.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Providers = Orvex::Native::Runtime::Providers;

// One executed call, copied out of the callback's arguments. Fields that the payload kind does not
// carry keep their defaults, and position starts at -1.0 so that a value never read cannot pass
// for a real 0.0.
struct Sent
{
    std::u16string command;
    std::uint32_t kind = 0;
    std::uint32_t transitionKind = 0;
    std::uint32_t durationMs = 0;
    double position = -1.0;
    std::u16string text;
};

// What the host's executor saw, and how it answers.
struct Executor
{
    // Guards the sent list, which the scheduler's runs can extend while a test is waiting on it.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Sent> sent;
    // Runs for validation calls as well as real ones. The default reports success with code 0 and
    // an empty message, and a test replaces it to imitate other outcomes.
    std::function<void(OrvexRuntimeExternalCommandExecuteResult&)> answer = [](auto& result)
    {
        result.code = 0;
        result.message[0] = 0;
    };

    // The given address is that of a pointer stored inside the payload, not of the text itself.
    // Copying its bytes avoids assuming alignment or type at that offset, and a null pointer reads
    // as empty text.
    static std::u16string Text(const std::uint8_t* at)
    {
        const OrvexRuntimeChar16* text = nullptr;
        std::memcpy(&text, at, sizeof(text));
        return text == nullptr ? std::u16string() : std::u16string(reinterpret_cast<const char16_t*>(text));
    }

    static void Call(void* context, const OrvexRuntimeExternalCommandExecuteArgs* args,
                     OrvexRuntimeExternalCommandExecuteResult* result)
    {
        // The callback is static, so the executor comes back through the context pointer that was
        // registered with it.
        Executor& self = *static_cast<Executor*>(context);
        // A saved run-command rule is checked first; only what runs is kept.
        if (args->payload.validateOnly != 0)
        {
            // The check is answered but not recorded. Otherwise storing a rule would already
            // satisfy a later WaitFor(1) before the rule had run.
            self.answer(*result);
            return;
        }
        // The payload variants are read at fixed byte offsets, so this code has to change together
        // with the payload's layout.
        const auto* payload = reinterpret_cast<const std::uint8_t*>(&args->payload);
        Sent sent;
        sent.command = reinterpret_cast<const char16_t*>(args->commandId);
        sent.kind = args->payload.kind;
        if (sent.kind == ORVEX_RUNTIME_TRIGGER_PAYLOAD_TRANSITION)
        {
            // The kind takes bytes 20 to 23 and the duration 24 to 27. The position is a double at
            // 32, so bytes 28 to 31 are skipped.
            std::memcpy(&sent.transitionKind, payload + 20, 4);
            std::memcpy(&sent.durationMs, payload + 24, 4);
            std::memcpy(&sent.position, payload + 32, 8);
        }
        else if (sent.kind == ORVEX_RUNTIME_TRIGGER_PAYLOAD_COMMAND)
        {
            // The text pointer sits at offset 16 for a command but at 24 for a scene, so the two
            // branches cannot be merged.
            sent.text = Text(payload + 16);
        }
        else if (sent.kind == ORVEX_RUNTIME_TRIGGER_PAYLOAD_SCENE)
        {
            sent.text = Text(payload + 24);
        }
        // The answer is given before the call is recorded and outside the lock. A waiter that sees
        // the new entry therefore knows that its answer callback has already returned.
        self.answer(*result);
        {
            std::lock_guard lock(self.mutex);
            self.sent.push_back(sent);
        }
        // Notifying after the lock is released lets the woken thread take the mutex at once.
        self.changed.notify_all();
    }

    // The count is a total since the executor was created, not a number of new calls. The
    // predicate covers calls that arrived before the wait and spurious wakeups, and the result is
    // false if 30 seconds pass first.
    bool WaitFor(std::size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return sent.size() >= count; });
    }
};

// The state observer's rows are added to the core ones because the studio mode test needs state
// changes turned into application events.
ApplicationSessionTables Rows()
{
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    AppendStateObserverSessionRows(tables);
    return tables;
}

// Parameters keep their own value kinds (1 text, 2 Boolean, 3 whole number, 4 number)
// in the value's kind field.
Core::TriggerCommandParameterRecord Parameter(const wchar_t* key, Core::SettingValue value)
{
    // Text has no case of its own and falls through to this default, as would any setting kind not
    // listed in the switch.
    std::uint32_t kind = kTriggerParameterTextKind;
    switch (value.kind)
    {
    case Core::SettingValueKind::Boolean:
        kind = kTriggerParameterBooleanKind;
        break;
    case Core::SettingValueKind::Int64:
        kind = kTriggerParameterIntegerKind;
        break;
    case Core::SettingValueKind::Double:
        kind = kTriggerParameterDoubleKind;
        break;
    default:
        break;
    }
    // Only the kind tag is replaced and the stored value stays as it was: Int64(-3) still holds -3
    // but is now tagged with the trigger parameters' whole number kind.
    value.kind = static_cast<Core::SettingValueKind>(kind);
    return {key, std::move(value)};
}

class TriggerExecution : public ::testing::Test
{
protected:
    void SetUp() override
    {
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)}, Rows());
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_TRUE(CreateStudioCollection(*session_).Succeeded());
        session_->ReadActiveWorkspaceIds(collectionId_, nullptr);
        // Comes last because registration needs a live session. Every test of this fixture
        // therefore starts with an executor in place.
        Connect();
    }
    void TearDown() override { session_->BeginDestroy(); }

    // The plain callback and the bridge get the same function and context, so calls through either
    // end up in executor_. A test can call this again after removing the executor.
    void Connect()
    {
        ASSERT_TRUE(session_
                        ->RegisterExternalCommandExecutor(
                            {Executor::Call, &executor_, MakeExternalCommandBridge(Executor::Call, &executor_)})
                        .Succeeded());
    }

    Sent Run(const Core::TriggerActionRecord& action, RuntimeResult* status = nullptr)
    {
        // The count is taken first so that a call made by this action can be told from earlier
        // ones.
        const std::size_t before = executor_.sent.size();
        RuntimeResult result = session_->ExecuteTriggerAction(action);
        if (status != nullptr)
        {
            *status = result;
        }
        // Works without waiting because a direct action has called the executor by the time
        // ExecuteTriggerAction returns. A refused action records nothing and gives an empty Sent
        // instead of the previous entry.
        return executor_.sent.size() > before ? executor_.sent.back() : Sent{};
    }

    // The fixed id suits actions that are executed directly. Tests that store an action in a rule
    // clear it first.
    static Core::TriggerActionRecord OfKind(std::int32_t kind)
    {
        Core::TriggerActionRecord action;
        action.id = L"action";
        action.action_kind = kind;
        return action;
    }

    Orvex::Tests::TemporaryFolder folder_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    // Its address is the registered callback context, so it must stay alive and in place for as
    // long as the session can call it.
    Executor executor_;
    std::wstring collectionId_;
};

TEST_F(TriggerExecution, ARunCommandSendsItsParametersAsOneJsonObject)
{
    Core::TriggerActionRecord action = OfKind(900);
    action.command_id = L"scene.next";
    // An action without parameters still sends an empty object, not empty text.
    EXPECT_EQ(Run(action).text, u"{}");
    action.command_parameters = {
        Parameter(L"a", Core::SettingValue::Text(L"x\"y")), Parameter(L"b", Core::SettingValue::Boolean(true)),
        Parameter(L"c", Core::SettingValue::Int64(-3)), Parameter(L"d", Core::SettingValue::Double(0.5))};
    const Sent sent = Run(action);
    EXPECT_EQ(sent.command, u"scene.next");
    EXPECT_EQ(sent.kind, ORVEX_RUNTIME_TRIGGER_PAYLOAD_COMMAND);
    // The keys keep the order in which they were given, the quote inside the text is escaped, and
    // 0.5 is written with trailing zeros, so the comparison depends on the exact number format.
    EXPECT_EQ(sent.text, u"{\"a\":\"x\\\"y\",\"b\":true,\"c\":-3,\"d\":0.50000000000000000}");
}

TEST_F(TriggerExecution, CutsAndFadesSendTheirTransitionData)
{
    struct Case
    {
        std::int32_t kind;
        std::vector<Core::TriggerCommandParameterRecord> parameters;
        std::u16string command;
        std::uint32_t transitionKind;
        std::uint32_t durationMs;
        double position;
    };
    // A cut sends kind 1, no duration and position 1.0, while a fade defaults to kind 2, 300 ms
    // and 0.0. The third case overrides the kind with 5, but its tbarPosition of 0.5 is accepted
    // without changing the position sent. The last passes 4294967295, the largest value the 32-bit
    // field can hold.
    const std::vector<Case> cases = {
        {300, {}, u"transition.cut", 1, 0, 1.0},
        {301, {}, u"transition.fade", 2, 300, 0.0},
        {301,
         {Parameter(L"kind", Core::SettingValue::Int64(5)),
          Parameter(L"tbarPosition", Core::SettingValue::Double(0.5))},
         u"transition.fade",
         5,
         300,
         0.0},
        {301, {Parameter(L"kind", Core::SettingValue::Int64(4294967295))}, u"transition.fade", 4294967295u, 300, 0.0},
    };
    for (const Case& c : cases)
    {
        Core::TriggerActionRecord action = OfKind(c.kind);
        action.command_parameters = c.parameters;
        RuntimeResult status;
        const Sent sent = Run(action, &status);
        // Stops at the first failed case, since a refused action would leave only default values
        // to compare below.
        ASSERT_TRUE(status.Succeeded()) << std::string(status.message.begin(), status.message.end());
        EXPECT_EQ(sent.command, c.command);
        EXPECT_EQ(sent.kind, ORVEX_RUNTIME_TRIGGER_PAYLOAD_TRANSITION);
        EXPECT_EQ(sent.transitionKind, c.transitionKind);
        EXPECT_EQ(sent.durationMs, c.durationMs);
        EXPECT_EQ(sent.position, c.position);
    }
}

TEST_F(TriggerExecution, RefusedActionsNeverReachTheExecutor)
{
    struct Case
    {
        Core::TriggerActionRecord action;
        RuntimeCode code;
        std::wstring message;
    };
    // Two faults at once: a negative kind and an unknown key. The expected message is about the
    // key, so names are checked before values even though the bad value comes first in the list.
    Core::TriggerActionRecord speed = OfKind(301);
    speed.command_parameters = {Parameter(L"kind", Core::SettingValue::Int64(-1)),
                                Parameter(L"speed", Core::SettingValue::Int64(1))};
    // The kind travels as an unsigned 32-bit number, so -1 is refused as not being a whole number
    // instead of wrapping to 4294967295.
    Core::TriggerActionRecord negative = OfKind(301);
    negative.command_parameters = {Parameter(L"kind", Core::SettingValue::Int64(-1))};
    // The text reads as a number, but the parameter's kind decides and no conversion is tried.
    Core::TriggerActionRecord textual = OfKind(301);
    textual.command_parameters = {Parameter(L"tbarPosition", Core::SettingValue::Text(L"0.5"))};
    // The parameter itself is well formed. The refusal is NotFound because no transition with this
    // id exists in the collection.
    Core::TriggerActionRecord unsaved = OfKind(301);
    unsaved.command_parameters = {Parameter(L"transitionId", Core::SettingValue::Text(L"gone"))};
    Core::TriggerActionRecord missingItem = OfKind(100);
    missingItem.target_scene_item_id = L"nothing";
    Core::TriggerActionRecord noCommand = OfKind(900);
    // Kind 1 fails here because this test never turns studio mode on, and the last case covers a
    // kind that has no action at all.
    const std::vector<Case> cases = {
        {speed, RuntimeCode::InvalidArgument, L"Trigger command has an unsupported parameter."},
        {negative, RuntimeCode::InvalidArgument, L"Trigger command parameter must be a whole number."},
        {textual, RuntimeCode::InvalidArgument, L"Trigger command parameter must be numeric."},
        {unsaved, RuntimeCode::NotFound, L"Choose an available transition from this collection."},
        {OfKind(1), RuntimeCode::InvalidArgument, L"Enable Studio Mode before setting a Preview scene."},
        {missingItem, RuntimeCode::NotFound, L"Trigger source action target is unavailable."},
        {noCommand, RuntimeCode::InvalidArgument, L"Trigger command action is missing a command."},
        {OfKind(7), RuntimeCode::InvalidArgument, L"Trigger action is not supported."},
    };
    for (const Case& c : cases)
    {
        RuntimeResult status;
        Run(c.action, &status);
        EXPECT_EQ(status.code, c.code) << std::string(c.message.begin(), c.message.end());
        EXPECT_EQ(status.message, c.message);
    }
    // Checked once after the loop, which is enough because entries are never removed: a single
    // call from any case would still be in the list.
    EXPECT_TRUE(executor_.sent.empty());
}

TEST_F(TriggerExecution, TheExecutorsResultBecomesTheStatus)
{
    Core::TriggerActionRecord action = OfKind(201);
    RuntimeResult status;
    // An executor that leaves the result untouched must not count as success. The command was
    // still sent, but the status is a failure with its own message.
    executor_.answer = [](OrvexRuntimeExternalCommandExecuteResult&) {};
    EXPECT_EQ(Run(action, &status).command, u"auto_switcher.stop");
    EXPECT_EQ(status.code, RuntimeCode::Failed);
    EXPECT_EQ(status.message, L"Automation CommandRegistry did not return a command result.");

    executor_.answer = [](OrvexRuntimeExternalCommandExecuteResult& result)
    {
        result.code = 4;
        // The size of the literal includes its terminator: 12 characters and the zero make 13
        // units, or 26 bytes. Code 4 becomes NotFound, and the text is passed on unchanged.
        std::memcpy(result.message, u"No switcher.", sizeof(u"No switcher."));
    };
    Run(action, &status);
    EXPECT_EQ(status.code, RuntimeCode::NotFound);
    EXPECT_EQ(status.message, L"No switcher.");

    // A result whose size no longer fits is rejected as invalid before its code or message is
    // used.
    executor_.answer = [](OrvexRuntimeExternalCommandExecuteResult& result) { result.size = 0; };
    Run(action, &status);
    EXPECT_EQ(status.code, RuntimeCode::Failed);
    EXPECT_EQ(status.message, L"Automation CommandRegistry returned an invalid external command result.");

    // Registering an empty executor removes the current one and counts as success. Actions after
    // that are refused with a message instead of being sent.
    ASSERT_TRUE(session_->RegisterExternalCommandExecutor({}).Succeeded());
    Run(action, &status);
    EXPECT_EQ(status.message, L"Trigger command action is unavailable.");
}

TEST_F(TriggerExecution, RulesRunOnDemandAndOnTheApplicationEventsOfStateChanges)
{
    Core::TriggerRecord rule;
    rule.collection_id = collectionId_;
    rule.name = L"Trigger1";
    rule.scope_kind = static_cast<std::int32_t>(Core::TriggerScopeKind::Application);
    // For an application scope the scope id names the event to wait for, while the event kind is
    // 200 whichever event that is.
    rule.scope_id = L"studio.enabled";
    rule.event_kind = 200;
    // Without a cooldown the run by event cannot be held back by the run on demand just before it.
    rule.cooldown_ms = 0;
    Core::TriggerActionRecord action = OfKind(900);
    action.id.clear();
    action.command_id = L"scene.next";
    rule.actions.push_back(action);
    // The scope kind 2 and the id passed here have to agree with those set in the rule.
    const RuntimeResult stored =
        session_->ReplaceCoreTriggersForScope(collectionId_, 2, L"studio.enabled", {rule}, nullptr, nullptr);
    ASSERT_TRUE(stored.Succeeded()) << std::string(stored.message.begin(), stored.message.end());

    // With an empty id the rule is found by name, ignoring case, so TRIGGER1 matches Trigger1.
    // Success only means that the run was queued, which is why the test then waits for the
    // executor.
    const RuntimeResult queued = session_->ExecuteTrigger(L"", L"TRIGGER1");
    EXPECT_EQ(queued.code, RuntimeCode::Success);
    EXPECT_EQ(queued.message, L"Trigger queued.");
    ASSERT_TRUE(executor_.WaitFor(1));
    // With neither an id nor a name there is nothing to look up, and the request is refused.
    EXPECT_EQ(session_->ExecuteTrigger(L"", L"").message, L"Choose an available trigger in the active collection.");

    // Studio mode going on is the application event the rule waits for.
    ASSERT_TRUE(session_->EnableStudioMode().Succeeded());
    // The total must reach two: one call from the run on demand and one from the studio mode
    // event.
    ASSERT_TRUE(executor_.WaitFor(2));
    std::lock_guard lock(executor_.mutex);
    EXPECT_EQ(executor_.sent[1].command, u"scene.next");
    EXPECT_EQ(executor_.sent[1].text, u"{}");
}

TEST_F(TriggerExecution, WithoutAnExecutorTheSchedulerStopsAndRequestsAreRefused)
{
    ASSERT_TRUE(session_->RegisterExternalCommandExecutor({}).Succeeded());
    ASSERT_NE(session_->TriggerSchedulerInstance(), nullptr);
    // The scheduler object still exists without an executor; it is only stopped.
    EXPECT_FALSE(session_->TriggerSchedulerInstance()->Running());
    // No trigger has the id x, yet the message speaks of closing, so availability is checked
    // before the lookup.
    EXPECT_EQ(session_->ExecuteTrigger(L"x", L"").message,
              L"Triggers are unavailable while the application is closing.");
    // Registering an executor again starts the scheduler without a new session.
    Connect();
    EXPECT_TRUE(session_->TriggerSchedulerInstance()->Running());
}

TEST_F(TriggerExecution, SelectingAnItemInTheSceneEditRunsItsSelectionRules)
{
    Core::CoreSession& core = *session_->CoreSession();
    // This copy is taken before the source is added, so it serves only for the scene and layout
    // ids, which do not change.
    const Core::DomainSnapshot domain = core.DomainState();
    const std::wstring sceneId = domain.collections.front().program_scene_id;
    std::wstring layoutId;
    for (const Core::LayoutRecord& layout : domain.layouts)
    {
        if (layout.collection_id == collectionId_)
        {
            layoutId = layout.id;
        }
    }
    Core::SourceDefinitionRecord source;
    ASSERT_TRUE(core.CreateSourceDefinition(L"Solid", L"Block", source).Succeeded());
    Core::SceneItemRecord item;
    ASSERT_TRUE(core.AddSourceToScene(sceneId, layoutId, source.id, item).Succeeded());

    Core::TriggerRecord rule;
    rule.collection_id = collectionId_;
    rule.name = L"Picked";
    rule.scope_kind = static_cast<std::int32_t>(Core::TriggerScopeKind::SourceCard);
    // The scope id is the scene item's, not the source's. The scene and the source definition are
    // given separately below.
    rule.scope_id = item.id;
    rule.scope_scene_id = sceneId;
    rule.scope_source_definition_id = source.id;
    rule.event_kind = 100;
    rule.cooldown_ms = 0;
    rule.stop_when_scope_inactive = false;
    Core::TriggerActionRecord action = OfKind(900);
    action.id.clear();
    action.command_id = L"source.picked";
    rule.actions.push_back(action);
    const RuntimeResult stored =
        session_->ReplaceCoreTriggersForScope(collectionId_, 1, item.id, {rule}, nullptr, nullptr);
    ASSERT_TRUE(stored.Succeeded()) << std::string(stored.message.begin(), stored.message.end());

    // Selecting the item raises event 100. The rule runs through the scheduler and not inside this
    // call, so the test has to wait before it reads the list.
    ASSERT_TRUE(session_->SetSceneEditSelection(sceneId, layoutId, {item.id}, 1).Succeeded());
    ASSERT_TRUE(executor_.WaitFor(1));
    std::lock_guard lock(executor_.mutex);
    EXPECT_EQ(executor_.sent[0].command, u"source.picked");
}


// A video source whose playback state the test sets: the scheduler's poll reads it.
class SettablePlayback final : public ProviderTestDoubles::DescribedInstance
{
public:
    // The state is shared and atomic because the test changes it while the scheduler's poll reads
    // it through the provider instance.
    SettablePlayback(const Core::SourceDefinitionRecord& source, std::shared_ptr<std::atomic<std::uint32_t>> state)
        : DescribedInstance(source), state_(std::move(state))
    {
    }
    Providers::SourceProviderResult Activate() override { return {}; }
    Providers::SourceProviderResult Deactivate() override { return {}; }
    Providers::SourceProviderResult UpdateSettings(const Providers::SourceProviderSettings&,
                                                   const Providers::SourceProviderRuntimeRenderContext&) override
    {
        return {};
    }
    bool TryGetPlaybackSnapshot(Providers::SourceProviderPlaybackSnapshot& out) const override
    {
        out = Providers::SourceProviderPlaybackSnapshot{};
        out.available = true;
        // The state is the only part that varies. The position stays at 1 second of 60, so neither
        // progress nor reaching the end can be what runs the rule.
        out.state = state_->load();
        out.durationNanoseconds = 60'000'000'000;
        out.positionNanoseconds = 1'000'000'000;
        return true;
    }
    Providers::SourceProviderResult Destroy() override { return {}; }

private:
    std::shared_ptr<std::atomic<std::uint32_t>> state_;
};

class SettablePlaybackFactory final : public Providers::ISourceProviderFactory
{
public:
    // The type value is passed in so that this factory can take over the type of the Video
    // provider it replaces.
    SettablePlaybackFactory(std::uint32_t type, std::shared_ptr<std::atomic<std::uint32_t>> state)
        : state_(std::move(state))
    {
        entry_.providerKey = L"Video";
        entry_.sourceTypeValue = type;
        // Video with playback controls.
        entry_.capabilities = 1 | 8;
        entry_.videoDeliveryFlags = 2;
    }
    Providers::SourceProviderCatalogEntry DescribeProvider() const override { return entry_; }
    std::unique_ptr<Providers::ISourceProviderInstance>
    CreateProvider(const Providers::SourceProviderCreateContext& context) override
    {
        // Every instance gets the same shared state, so the test controls playback without having
        // to find the instance the session created.
        return std::make_unique<SettablePlayback>(context.source, state_);
    }

private:
    Providers::SourceProviderCatalogEntry entry_;
    std::shared_ptr<std::atomic<std::uint32_t>> state_;
};

// The scheduler's own poll sees a watched source start playing and runs the rule that
// waits for it.
TEST(TriggerSourcePolling, ASourceThatStartsPlayingRunsTheRuleThatWatchesIt)
{
    Orvex::Tests::TemporaryFolder folder;
    ScopedCapture capture;
    // Polling needs a real source session, hence the graphics, motion and source provider rows in
    // addition to the state observer's.
    ApplicationSessionTables rows = CoreAndGraphicsRows();
    AppendMotionSessionRows(rows);
    AppendSourceProviderSessionRows(rows);
    AppendStateObserverSessionRows(rows);
    ApplicationSession session({DatabaseArgument(folder)}, std::move(rows));
    ASSERT_NE(session.CoreSession(), nullptr);
    ASSERT_NE(session.SourceProviders(), nullptr);
    ASSERT_TRUE(CreateStudioCollection(session).Succeeded());
    std::wstring collectionId;
    session.ReadActiveWorkspaceIds(collectionId, nullptr);
    // The layout found below points into this snapshot, so the snapshot has to be held until the
    // id has been copied.
    const std::shared_ptr<const Core::DomainSnapshot> before = session.CoreSession()->AcquireDomainState();
    const Core::LayoutRecord* layout = Core::FindActiveLayout(*before);
    ASSERT_NE(layout, nullptr);
    const std::wstring layoutId = layout->id;
    Core::SceneRecord scene;
    ASSERT_TRUE(session.CoreSession()->CreateScene(collectionId, L"Clips", scene).Succeeded());

    // The type has to be read while the original provider is still registered. It stays 0 if the
    // catalog has no Video entry.
    std::uint32_t videoType = 0;
    for (const Providers::SourceProviderCatalogEntry& entry : session.SourceProviders()->RegisteredProviders())
    {
        if (entry.providerKey == L"Video")
        {
            videoType = entry.sourceTypeValue;
        }
    }
    const auto state = std::make_shared<std::atomic<std::uint32_t>>(3);
    // The replacement uses the same key, so the original entry is removed first.
    session.SourceProviders()->UnregisterProvider(L"Video");
    ASSERT_TRUE(session.SourceProviders()
                    ->RegisterProvider(std::make_shared<SettablePlaybackFactory>(videoType, state))
                    .Succeeded());
    // This display asks for the new scene's sources. Without such demand nothing here would make
    // the clip's session start, and the wait further down would run out.
    SourceDemandDisplayEntry display;
    display.displayKind = 4;
    display.demandsSources = true;
    display.feed.kind = 3;
    display.feed.layoutId = layoutId;
    display.feed.sceneId = scene.id;
    session.SetSourceDemandDisplay(1, display);
    ASSERT_TRUE(session
                    .CreateCoreSourceInSceneWithSettingsAndTransform(
                        scene.id, layoutId, L"Video", L"Clip", true,
                        {{L"path", Core::SettingValue::Text(L"/clips/a.mp4")}}, Core::DomainTransform{}, L"")
                    .Succeeded());
    std::wstring sourceId;
    std::wstring itemId;
    {
        const std::shared_ptr<const Core::DomainSnapshot> domain = session.CoreSession()->AcquireDomainState();
        for (const Core::SourceDefinitionRecord& source : domain->source_definitions)
        {
            sourceId = source.name == L"Clip" ? source.id : sourceId;
        }
        for (const Core::SceneItemRecord& item : domain->scene_items)
        {
            // Relies on the loop above having found the source, since the item is recognised by
            // the source id it refers to.
            itemId = item.source_id == sourceId ? item.id : itemId;
        }
    }
    ASSERT_FALSE(itemId.empty());
    // The source session does not start within the creating call, so it is polled for every 5 ms,
    // up to 60 seconds. The steady clock keeps the limit unaffected by changes to the system time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!session.SourceProviders()->FindSession(sourceId) && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(session.SourceProviders()->FindSession(sourceId)) << "the source never started";

    Executor executor;
    ASSERT_TRUE(session
                    .RegisterExternalCommandExecutor(
                        {Executor::Call, &executor, MakeExternalCommandBridge(Executor::Call, &executor)})
                    .Succeeded());
    Core::TriggerRecord started;
    started.collection_id = collectionId;
    started.name = L"Started";
    // Event 107 is the start of playback. The rule's own scope fields are left alone, and the
    // scope is given only in the call that stores it.
    started.event_kind = 107;
    started.cooldown_ms = 0;
    Core::TriggerActionRecord action;
    action.action_kind = 900;
    action.command_id = L"clip.started";
    started.actions.push_back(action);
    const RuntimeResult stored = session.ReplaceCoreTriggersForScope(
        collectionId, static_cast<std::int32_t>(Core::TriggerScopeKind::SourceCard), itemId, {started}, nullptr,
        nullptr);
    ASSERT_TRUE(stored.Succeeded()) << std::string(stored.message.begin(), stored.message.end());
    const std::shared_ptr<Triggers::TriggerScheduler> scheduler = session.TriggerSchedulerInstance();
    ASSERT_NE(scheduler, nullptr);
    // The rule was stored for a scene item, but what is watched is the source behind it. Exact
    // equality also rules out any other watched source.
    ASSERT_EQ(scheduler->WatchedSources(), std::vector<std::wstring>{sourceId});

    // Paused for a while: the first sample only sets the baseline.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    {
        std::lock_guard lock(executor.mutex);
        EXPECT_TRUE(executor.sent.empty());
    }
    // The change from 3 to playing between two samples is what counts as a start. The instance
    // picks it up at the next poll because it reads the same atomic.
    state->store(Triggers::kPlaybackPlaying);
    ASSERT_TRUE(executor.WaitFor(1));
    {
        std::lock_guard lock(executor.mutex);
        EXPECT_EQ(executor.sent[0].command, u"clip.started");
    }
    // The demand for the scene is withdrawn while the session is still running, and only then does
    // shutdown begin.
    session.RemoveSourceDemandDisplay(1);
    session.BeginDestroy();
}

} // namespace
