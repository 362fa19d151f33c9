// The trigger scheduler with an injected clock and a recording executor: which rules
// fire, in which order their actions run, chains that repeat, cooldowns, cancellation and
// the status, and the scope observation the rules are judged by.

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/triggers/TriggerScheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace Orvex::Native::Runtime::Triggers;
namespace Core = Orvex::Native::Core;

// Nanoseconds in a millisecond. The injected clock and positionNs count nanoseconds while rules
// give milliseconds, so a 250 ms cooldown is 250 * kMs on the clock.
constexpr std::int64_t kMs = 1'000'000;
// Upper bound, in real time, for every wait on the worker. The waits end as soon as their
// condition holds, so only a failing test spends it.
constexpr auto kPatience = std::chrono::seconds(30);

// The command is also the text the recording executor stores, so each action in a test needs its
// own command wherever the run order is checked.
Core::TriggerActionRecord Action(const wchar_t* command, std::int32_t delayMs = 0, bool enabled = true)
{
    Core::TriggerActionRecord action;
    action.id = std::wstring(L"act-") + command;
    action.action_kind = 900;
    action.command_id = command;
    action.delay_ms = delayMs;
    action.is_enabled = enabled;
    return action;
}

// The event name goes into scope_id, which is what ObserveApplicationEvent is matched against. The
// id doubles as the name, so a rule can also be requested by name unless a test changes it.
Core::TriggerRecord AppRule(const wchar_t* id, const wchar_t* event, std::vector<Core::TriggerActionRecord> actions,
                            std::int64_t order = 0, std::int32_t cooldownMs = 0)
{
    Core::TriggerRecord rule;
    rule.id = id;
    rule.name = id;
    rule.collection_id = L"c1";
    rule.scope_kind = static_cast<std::int32_t>(Core::TriggerScopeKind::Application);
    rule.scope_id = event;
    rule.event_kind = 200;
    rule.display_order = order;
    rule.cooldown_ms = cooldownMs;
    rule.actions = std::move(actions);
    return rule;
}

// One active collection whose program scene is s1, with s2 as the scene to switch to. The rules
// keep the order they are passed in, so tests can edit one by its index in triggers.
Core::DomainSnapshot Workspace(std::vector<Core::TriggerRecord> rules)
{
    Core::DomainSnapshot domain;
    Core::CollectionRecord collection;
    collection.id = L"c1";
    collection.is_active = true;
    collection.program_scene_id = L"s1";
    domain.collections.push_back(collection);
    for (const wchar_t* id : {L"s1", L"s2"})
    {
        Core::SceneRecord scene;
        scene.id = id;
        scene.collection_id = L"c1";
        domain.scenes.push_back(scene);
    }
    domain.triggers = std::move(rules);
    return domain;
}

class Scheduler : public ::testing::Test
{
protected:
    // Builds the scheduler without starting it. The callbacks reach the fixture through this, so
    // onAction may still be assigned after Start, as long as that happens before the event whose
    // actions should see it.
    void Make()
    {
        scheduler = std::make_unique<TriggerScheduler>(
            [this](const Core::TriggerActionRecord& action)
            {
                std::wstring result;
                // Runs before the mutex is taken, so a hook may call back into the scheduler or
                // take locks of its own. Because the run is recorded only afterwards, a test that
                // has waited for n runs knows the hook has finished for those n.
                if (onAction)
                {
                    result = onAction(action);
                }
                {
                    std::lock_guard lock(mutex);
                    // An action without a command is recorded by its target item. The auto-hide
                    // test relies on this when it expects "item".
                    ran.push_back(action.command_id.empty() ? action.target_scene_item_id : action.command_id);
                }
                changed.notify_all();
                // An empty string means success; any other text is the failure, which ends the job
                // and is passed to the report callback below.
                return result;
            },
            nullptr,
            [this](const std::wstring& text)
            {
                std::lock_guard lock(mutex);
                reported.push_back(text);
            },
            [this] { return clock.load(); });
    }

    void Start(const Core::DomainSnapshot& domain)
    {
        Make();
        scheduler->Start(domain);
    }

    // The scheduler is declared before the mutex, the condition variable and the vectors, so it
    // would be destroyed after them. Stopping it here ends the work while everything the callbacks
    // touch is still alive.
    void TearDown() override
    {
        if (scheduler)
        {
            scheduler->Stop();
        }
    }

    // The condition is evaluated with the mutex held, so it must read ran and reported directly.
    // Calling Ran() or Reported() in it would lock the same non-recursive mutex twice. Returns
    // false if the condition still fails when the patience runs out.
    bool WaitFor(const std::function<bool()>& done)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kPatience, done);
    }
    bool WaitForRuns(std::size_t count)
    {
        return WaitFor([&] { return ran.size() >= count; });
    }
    // The worker has taken everything that is due: nothing pending and nothing running.
    bool WaitIdle()
    {
        // Uses the real clock, since the injected one does not move during the wait and the
        // deadline would never arrive.
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (scheduler->StatusJson().find(L"\"pending\":0,") != std::wstring::npos)
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Returns a copy made under the lock, so the test can compare it while the worker may still be
    // appending.
    std::vector<std::wstring> Ran()
    {
        std::lock_guard lock(mutex);
        return ran;
    }
    std::vector<std::wstring> Reported()
    {
        std::lock_guard lock(mutex);
        return reported;
    }

    // Atomic because the test thread advances it while the worker reads it.
    std::atomic<std::int64_t> clock{1'000'000'000};
    std::unique_ptr<TriggerScheduler> scheduler;
    std::function<std::wstring(const Core::TriggerActionRecord&)> onAction;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::wstring> ran;
    std::vector<std::wstring> reported;
};

// One event fires three rules. z has display order 0 and goes first; a and b share order 1, so the
// id decides, although b is passed first. a1 is disabled and skipped, and "other" listens to a
// different event, which leaves z1, a2, b1, b2.
TEST_F(Scheduler, RulesFiredTogetherRunInDisplayOrderThenIdEachDelayOnce)
{
    Core::TriggerRecord late = AppRule(L"b", L"go", {Action(L"b1"), Action(L"b2")}, 1);
    // This delay belongs to the rule, not to an action, so it should be waited out once and not
    // again before b2.
    late.delay_ms = 100;
    Start(Workspace({late, AppRule(L"a", L"go", {Action(L"a1", 0, false), Action(L"a2")}, 1),
                     AppRule(L"z", L"go", {Action(L"z1")}, 0), AppRule(L"other", L"stay", {Action(L"o1")})}));
    std::mutex timesMutex;
    std::vector<std::int64_t> times;
    onAction = [&](const Core::TriggerActionRecord&)
    {
        std::lock_guard lock(timesMutex);
        // Stores the injected time at which each action ran, in the same order as ran, so that
        // times[2] belongs to b1 and times[3] to b2.
        times.push_back(clock.load());
        return std::wstring();
    };
    scheduler->ObserveApplicationEvent(L"go");
    // z1 and a2 must have run before the clock moves, otherwise their times could differ and the
    // equality check below would fail.
    ASSERT_TRUE(WaitForRuns(2));
    // The clock moves in small steps until the rest has run.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (Ran().size() < 4 && std::chrono::steady_clock::now() < deadline)
    {
        // Ten milliseconds a step keeps b1 and b2 close on the clock. If the 100 ms delay applied
        // to each action, b2 would run at least 100 ms after b1 and the last check would catch it.
        clock += 10 * kMs;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(Ran(), (std::vector<std::wstring>{L"z1", L"a2", L"b1", L"b2"}));
    std::lock_guard lock(timesMutex);
    EXPECT_EQ(times[0], times[1]);
    // b's rule delay holds its first action back; its second action follows at once.
    EXPECT_GE(times[2] - times[1], 100 * kMs);
    EXPECT_LT(times[3] - times[2], 100 * kMs);
}

// ping runs toB, which raises pong; pong runs toA, which raises ping again. Rule A is already part
// of that chain, so the second ping is refused: two actions executed, one rejection and one
// report.
TEST_F(Scheduler, RulesThatActivateEachOtherAreStoppedWhenTheFirstComesRoundAgain)
{
    Start(Workspace({AppRule(L"A", L"ping", {Action(L"toB")}), AppRule(L"B", L"pong", {Action(L"toA")})}));
    onAction = [this](const Core::TriggerActionRecord& action)
    {
        // The event is raised from inside a running action, which is what makes it a link in the
        // chain and not a fresh event like the first ping from the test.
        scheduler->ObserveApplicationEvent(action.command_id == L"toB" ? L"pong" : L"ping");
        return std::wstring();
    };
    scheduler->ObserveApplicationEvent(L"ping");
    ASSERT_TRUE(WaitFor([&] { return !reported.empty(); }));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Ran(), (std::vector<std::wstring>{L"toB", L"toA"}));
    EXPECT_EQ(Reported(), std::vector<std::wstring>{
                              L"A repeating trigger chain was stopped. Review actions that activate each other."});
    EXPECT_EQ(scheduler->StatusJson(),
              L"{\"running\":true,\"pending\":0,\"executed\":2,\"canceled\":0,\"rejected\":1}");
}

// The second event is dropped silently, while a request gets the reason as text. With a 250 ms
// cooldown a request at 249 ms is refused and one at exactly 250 ms is accepted, so the refused
// ones do not extend the cooldown.
TEST_F(Scheduler, ASecondEventWithinTheCooldownIsDroppedAndARequestIsToldWhy)
{
    Start(Workspace({AppRule(L"r", L"go", {Action(L"x")}, 0, 250)}));
    scheduler->ObserveApplicationEvent(L"go");
    scheduler->ObserveApplicationEvent(L"go");
    ASSERT_TRUE(WaitForRuns(1));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(scheduler->Request(L"r", L""), L"This trigger is cooling down. Try again shortly.");
    clock += 249 * kMs;
    EXPECT_EQ(scheduler->Request(L"", L"R"), L"This trigger is cooling down. Try again shortly.");
    clock += 1 * kMs;
    EXPECT_EQ(scheduler->Request(L"", L"R"), L"");
    ASSERT_TRUE(WaitForRuns(2));
    // Two events and one accepted request give two runs, so the dropped event was not queued for
    // later.
    EXPECT_EQ(Ran().size(), 2u);
}

// An empty answer means the request was accepted; any other text is the reason for refusing it.
TEST_F(Scheduler, RequestsMatchOneRuleByIdOrByNameFoldingOnlyAsciiLetters)
{
    Core::TriggerRecord disabled = AppRule(L"d", L"x", {Action(L"d1")});
    disabled.is_enabled = false;
    Core::TriggerRecord twinA = AppRule(L"t1", L"x", {Action(L"t")});
    twinA.name = L"Twin";
    Core::TriggerRecord twinB = AppRule(L"t2", L"x", {Action(L"t")});
    // Differs from the other twin only in letter case, so a request by name finds both and is
    // refused as ambiguous, while each can still be requested by id.
    twinB.name = L"twin";
    Core::TriggerRecord accented = AppRule(L"e", L"x", {Action(L"e1")});
    accented.name = L"\u00C9cran";
    Start(Workspace({disabled, twinA, twinB, accented, AppRule(L"empty", L"x", {Action(L"n", 0, false)})}));
    EXPECT_EQ(scheduler->Request(L"d", L""), L"This trigger is disabled.");
    EXPECT_EQ(scheduler->Request(L"", L"TWIN"), L"More than one trigger has that name. Select the specific trigger.");
    // When an id is given it decides alone: the name here matches no rule, yet the request is
    // accepted.
    EXPECT_EQ(scheduler->Request(L"t1", L"nothing"), L"");
    EXPECT_EQ(scheduler->Request(L"", L"\u00E9cran"), L"Choose an available trigger in the active collection.");
    // The ASCII letters fold but the accented capital has to match exactly. The request above with
    // the small accented letter therefore finds nothing.
    EXPECT_EQ(scheduler->Request(L"", L"\u00C9CRAN"), L"");
    EXPECT_EQ(scheduler->Request(L"nope", L""), L"Choose an available trigger in the active collection.");
    EXPECT_EQ(scheduler->Request(L"empty", L""), L"Enable at least one action before running this trigger.");
    // After a stop even a rule that was accepted before, such as t1, is refused.
    scheduler->Stop();
    EXPECT_EQ(scheduler->Request(L"t1", L""), L"Triggers are unavailable while the application is closing.");
}

// Changing just the name of a rule is enough to cancel its waiting job. The cancelled job counts
// as canceled and not as rejected, and the twelve finished runs stay in executed.
TEST_F(Scheduler, EditingARuleCancelsItsPendingJobAndTheStatusCountsIt)
{
    const Core::DomainSnapshot domain =
        Workspace({AppRule(L"r", L"go", {Action(L"x")}), AppRule(L"slow", L"wait", {Action(L"never", 5000)})});
    Start(domain);
    for (int run = 0; run < 12; ++run)
    {
        scheduler->ObserveApplicationEvent(L"go");
        // Waiting in each turn gives one finished run per event, so the executed count is exactly
        // 12.
        ASSERT_TRUE(WaitForRuns(static_cast<std::size_t>(run + 1)));
    }
    // The action waits 5000 ms on a clock that never moves in this test, so the job is certain to
    // be pending when the rule is edited.
    scheduler->ObserveApplicationEvent(L"wait");
    Core::DomainSnapshot renamed = domain;
    renamed.triggers[1].name = L"Slow";
    scheduler->ObserveDomain(domain, renamed);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(scheduler->StatusJson(),
              L"{\"running\":true,\"pending\":0,\"executed\":12,\"canceled\":1,\"rejected\":0}");
}

// The clock stands still, so all three jobs are pending at the stop. Each is counted as canceled
// once: the second Stop adds nothing, and the restart goes on from the same counters.
TEST_F(Scheduler, StopCancelsEveryPendingJobAndARestartKeepsTheCounters)
{
    Start(Workspace({AppRule(L"a", L"e1", {Action(L"x", 1000)}), AppRule(L"b", L"e2", {Action(L"y", 1000)}),
                     AppRule(L"c", L"e3", {Action(L"z", 1000)})}));
    for (const wchar_t* event : {L"e1", L"e2", L"e3"})
    {
        scheduler->ObserveApplicationEvent(event);
    }
    EXPECT_NE(scheduler->StatusJson().find(L"\"pending\":3"), std::wstring::npos);
    scheduler->Stop();
    scheduler->Stop();
    EXPECT_EQ(scheduler->StatusJson(),
              L"{\"running\":false,\"pending\":0,\"executed\":0,\"canceled\":3,\"rejected\":0}");
    scheduler->Start(Workspace({}));
    EXPECT_EQ(scheduler->StatusJson(),
              L"{\"running\":true,\"pending\":0,\"executed\":0,\"canceled\":3,\"rejected\":0}");
    EXPECT_TRUE(Ran().empty());
}

// "after" never runs because "fail" ends the job. Both failures count as rejected, but the second
// comes at the same clock reading and is not reported. Once exactly 1000 ms have passed, the same
// text is reported again.
TEST_F(Scheduler, AFailedActionEndsItsJobAndTheSameFailureIsReportedOnceASecond)
{
    Start(Workspace({AppRule(L"r", L"go", {Action(L"fail"), Action(L"after")})}));
    onAction = [](const Core::TriggerActionRecord& action)
    { return action.command_id == L"fail" ? std::wstring(L"It failed.") : std::wstring(); };
    scheduler->ObserveApplicationEvent(L"go");
    ASSERT_TRUE(WaitForRuns(1));
    // The run is recorded inside the executor, before the scheduler has its result. Only an idle
    // scheduler has finished handling the failure, so the counters and reports are checked after
    // this wait.
    ASSERT_TRUE(WaitIdle());
    scheduler->ObserveApplicationEvent(L"go");
    ASSERT_TRUE(WaitForRuns(2));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Ran(), (std::vector<std::wstring>{L"fail", L"fail"}));
    EXPECT_EQ(Reported(), std::vector<std::wstring>{L"It failed."});
    EXPECT_NE(scheduler->StatusJson().find(L"\"rejected\":2"), std::wstring::npos);
    clock += 1000 * kMs;
    scheduler->ObserveApplicationEvent(L"go");
    ASSERT_TRUE(WaitForRuns(3));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Reported().size(), 2u);
}

// The arguments are the event for an active or changed value, the event for an inactive one, the
// key, the value, and whether the report is initial. The recording goes true, true, false and
// gives "on" then "off"; the volume gives a single "v" for 0.5 to 0.25.
TEST_F(Scheduler, ApplicationStatesEmitTheirNamesOnChangesOnly)
{
    Start(Workspace({AppRule(L"vol", L"audio.volume", {Action(L"v")}),
                     AppRule(L"rec", L"recording.started", {Action(L"on")}),
                     AppRule(L"stop", L"recording.stopped", {Action(L"off")})}));
    // New keys: a volume emits nothing, a recording that starts emits its active name.
    scheduler->ObserveApplicationState(L"audio.volume", L"", L"mic", L"0.500000", false);
    scheduler->ObserveApplicationState(L"recording.started", L"recording.stopped", L"out", L"true", false);
    ASSERT_TRUE(WaitForRuns(1));
    // The same value again emits nothing; changes do; an initial report only records.
    scheduler->ObserveApplicationState(L"recording.started", L"recording.stopped", L"out", L"true", false);
    scheduler->ObserveApplicationState(L"recording.started", L"recording.stopped", L"out", L"false", false);
    scheduler->ObserveApplicationState(L"audio.volume", L"", L"mic", L"0.250000", false);
    // The value differs from the last one, so only the initial flag keeps this from raising a
    // second volume event.
    scheduler->ObserveApplicationState(L"audio.volume", L"", L"mic", L"0.750000", true);
    ASSERT_TRUE(WaitForRuns(3));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Ran(), (std::vector<std::wstring>{L"on", L"off", L"v"}));
}

// Each call passes the whole selection, which is compared with the previous one. Going from {i1}
// to {i2, i1} fires only i2's rule, and repeating the same selection fires nothing.
TEST_F(Scheduler, ASelectionRaisesTheSelectedEventForEachNewlySelectedItem)
{
    const auto selected = [](const wchar_t* id, const wchar_t* command)
    {
        // Passing the id as the event puts it in scope_id, which here names the selected item.
        Core::TriggerRecord rule = AppRule(id, id, {Action(command)});
        rule.scope_kind = static_cast<std::int32_t>(Core::TriggerScopeKind::SourceCard);
        rule.event_kind = 100;
        return rule;
    };
    Start(Workspace({selected(L"i1", L"first"), selected(L"i2", L"second")}));
    scheduler->ObserveSelection({L"i1"});
    ASSERT_TRUE(WaitForRuns(1));
    scheduler->ObserveSelection({L"i2", L"i1"});
    ASSERT_TRUE(WaitForRuns(2));
    scheduler->ObserveSelection({L"i2", L"i1"});
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Ran(), (std::vector<std::wstring>{L"first", L"second"}));
}

TEST_F(Scheduler, SceneRulesFireOnTheirConditionAndNewRulesWaitForTheNextChange)
{
    Core::TriggerRecord activated = AppRule(L"act", L"s2", {Action(L"in")});
    activated.scope_kind = static_cast<std::int32_t>(Core::TriggerScopeKind::Scene);
    activated.scope_scene_id = L"s2";
    activated.event_kind = 0;
    // Copied from the other rule, so everything tied to s2 has to be replaced: id, both scope
    // fields, event and actions.
    Core::TriggerRecord deactivated = activated;
    deactivated.id = L"deact";
    deactivated.scope_id = L"s1";
    deactivated.scope_scene_id = L"s1";
    deactivated.event_kind = 1;
    deactivated.actions = {Action(L"out")};
    const Core::DomainSnapshot before = Workspace({deactivated});
    Start(before);
    Core::DomainSnapshot after = Workspace({deactivated, activated});
    // The one change that moves the program from s1 to s2, leaving the first scene and activating
    // the second.
    after.collections[0].program_scene_id = L"s2";
    scheduler->ObserveDomain(before, after);
    ASSERT_TRUE(WaitForRuns(1));
    ASSERT_TRUE(WaitIdle());
    // "act" is created by this very change and does not fire.
    EXPECT_EQ(Ran(), std::vector<std::wstring>{L"out"});
    Core::DomainSnapshot back = after;
    back.collections[0].program_scene_id = L"s1";
    scheduler->ObserveDomain(after, back);
    // Each observed pair starts from the snapshot the last one ended with. Both rules share a
    // display order, so "act" runs before "deact" by id and "in" is recorded before "out",
    // although deact comes first in the vector.
    scheduler->ObserveDomain(back, after);
    ASSERT_TRUE(WaitForRuns(3));
    ASSERT_TRUE(WaitIdle());
    // Going back fires neither; going forward again fires both, one job per (event, scope).
    EXPECT_EQ(Ran(), (std::vector<std::wstring>{L"out", L"in", L"out"}));
}

// The first sample is only a baseline, so the start rule stays quiet although the media is already
// playing. Moving from 0 to exactly 5000 ms fires "five", and 6000 ms does not fire it again.
// Resuming from pause at 1000 ms fires "start".
TEST_F(Scheduler, PlaybackRulesIgnoreTheFirstSampleAndFireAsTheTimeIsPassed)
{
    Core::TriggerRecord atFive = AppRule(L"five", L"item", {Action(L"five")});
    atFive.scope_kind = static_cast<std::int32_t>(Core::TriggerScopeKind::SourceCard);
    atFive.scope_source_definition_id = L"media";
    atFive.event_kind = 111;
    atFive.event_time_ms = 5000;
    Core::TriggerRecord started = atFive;
    started.id = L"start";
    started.event_kind = 107;
    started.actions = {Action(L"start")};
    Start(Workspace({atFive, started}));
    // Both rules name the same source, but it is listed once.
    EXPECT_EQ(scheduler->WatchedSources(), std::vector<std::wstring>{L"media"});
    SourceObservation sample{true, kPlaybackPlaying, false, 0, 60'000 * kMs};
    scheduler->ObserveSource(L"media", sample);
    sample.positionNs = 5000 * kMs;
    scheduler->ObserveSource(L"media", sample);
    ASSERT_TRUE(WaitForRuns(1));
    sample.positionNs = 6000 * kMs;
    scheduler->ObserveSource(L"media", sample);
    sample.state = kPlaybackPaused;
    scheduler->ObserveSource(L"media", sample);
    sample.state = kPlaybackPlaying;
    sample.positionNs = 1000 * kMs;
    scheduler->ObserveSource(L"media", sample);
    ASSERT_TRUE(WaitForRuns(2));
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(Ran(), (std::vector<std::wstring>{L"five", L"start"}));
}

// No rule is involved: the job comes from the source's settings and is set up by Start for an item
// in the program scene. It is due after 5 s of delay plus 10 s of showing, so nothing runs at
// 14,999 ms and the item is hidden at 15,000 ms.
TEST_F(Scheduler, AnAutoHideHidesTheItemAfterItsShowDelayAndTime)
{
    Core::DomainSnapshot domain = Workspace({});
    Core::SourceDefinitionRecord motion;
    motion.id = L"lower-third";
    motion.source_type_value = 87;
    motion.settings.push_back({L"autoHide.seconds", Core::SettingValue::Int64(10)});
    motion.settings.push_back({L"showDelay.seconds", Core::SettingValue::Int64(5)});
    domain.source_definitions.push_back(motion);
    Core::SceneItemRecord item;
    item.id = L"item";
    item.scene_id = L"s1";
    item.source_id = L"lower-third";
    domain.scene_items.push_back(item);
    Start(domain);
    clock += 14'999 * kMs;
    // Gives the worker real time to run the job too early. There is no condition to wait for when
    // nothing should happen.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(Ran().empty());
    clock += 1 * kMs;
    ASSERT_TRUE(WaitForRuns(1));
    EXPECT_EQ(Ran(), std::vector<std::wstring>{L"item"});
}

// ---- scope observation ----------------------------------------------------------------

Core::SceneItemRecord Grouped(const wchar_t* id, const wchar_t* scene, const wchar_t* parent, bool enabled,
                              const wchar_t* source = L"src")
{
    Core::SceneItemRecord item;
    item.id = id;
    item.scene_id = scene;
    // An empty parent means the item is in no group. The parent is not checked here, so tests can
    // build cycles and missing groups.
    item.parent_group_item_id = parent;
    item.is_enabled = enabled;
    item.source_id = source;
    return item;
}

// Being enabled is not enough. inner is hidden by its disabled group, the two loop items never
// reach a top level, and orphan names a group that does not exist. Only plain has nothing above it
// that could hide it.
TEST(TriggerScopes, AnItemIsShownWhenItAndAllItsGroupsAreShownWithoutACycle)
{
    Core::DomainSnapshot domain = Workspace({});
    domain.scene_items = {Grouped(L"group", L"s1", L"", false),        Grouped(L"inner", L"s1", L"group", true),
                          Grouped(L"loopA", L"s1", L"loopB", true),    Grouped(L"loopB", L"s1", L"loopA", true),
                          Grouped(L"orphan", L"s1", L"missing", true), Grouped(L"plain", L"s1", L"", true)};
    const ScopeObservation scopes = ObserveScopes(domain);
    EXPECT_FALSE(scopes.Shown(L"group"));
    EXPECT_FALSE(scopes.Shown(L"inner"));
    EXPECT_FALSE(scopes.Shown(L"loopA"));
    EXPECT_FALSE(scopes.Shown(L"loopB"));
    EXPECT_FALSE(scopes.Shown(L"orphan"));
    EXPECT_TRUE(scopes.Shown(L"plain"));
}

TEST(TriggerScopes, AScenePlacedAsASourceInAProgramSceneIsLiveWhileItsItemIsShown)
{
    Core::DomainSnapshot domain = Workspace({});
    Core::SceneRecord nested;
    nested.id = L"nested";
    nested.collection_id = L"c1";
    domain.scenes.push_back(nested);
    Core::SourceDefinitionRecord sceneSource;
    sceneSource.id = L"scene-src";
    sceneSource.source_type_value = 36;
    // This setting links the source to the scene it shows. The scene is live only through an item
    // that uses the source in the program scene, so disabling that item takes nested out again.
    sceneSource.settings.push_back({L"sceneId", Core::SettingValue::Text(L"nested")});
    domain.source_definitions.push_back(sceneSource);
    domain.scene_items = {Grouped(L"ref", L"s1", L"", true, L"scene-src")};
    EXPECT_TRUE(ObserveScopes(domain).liveScenes.contains(L"nested"));
    EXPECT_FALSE(ObserveScopes(domain).liveScenes.contains(L"s2"));
    domain.scene_items[0].is_enabled = false;
    EXPECT_FALSE(ObserveScopes(domain).liveScenes.contains(L"nested"));
}

// Each change is checked in both directions: an event that fires from before to after must not
// fire on the way back, and its opposite does the reverse.
TEST(TriggerScopes, SourceRulesFireOnShownLockedAndMutedChangesOfAnItemThatExistsBeforeAndAfter)
{
    Core::DomainSnapshot before = Workspace({});
    before.scene_items = {Grouped(L"group", L"s1", L"", false), Grouped(L"inner", L"s1", L"group", true)};
    Core::SourceDefinitionRecord source;
    source.id = L"src";
    before.source_definitions.push_back(source);
    Core::DomainSnapshot after = before;
    // Only the group is enabled. inner's own flag was already true, yet its rule sees it become
    // shown, because visibility is judged through its groups.
    after.scene_items[0].is_enabled = true;
    after.scene_items[1].is_locked = true;
    // before has no such setting at all, which counts as not muted.
    after.source_definitions[0].settings.push_back({L"audio.muted", Core::SettingValue::Boolean(true)});
    const ScopeObservation scopesBefore = ObserveScopes(before);
    const ScopeObservation scopesAfter = ObserveScopes(after);
    Core::TriggerRecord rule;
    rule.scope_kind = static_cast<std::int32_t>(Core::TriggerScopeKind::SourceCard);
    rule.scope_id = L"inner";
    rule.scope_source_definition_id = L"src";
    struct Case
    {
        std::int32_t event;
        bool forward;
        bool backward;
    };
    for (const Case& c :
         {Case{101, true, false}, Case{102, false, true}, Case{103, true, false}, Case{104, false, true},
          Case{105, true, false}, Case{106, false, true}, Case{100, false, false}})
    {
        rule.event_kind = c.event;
        EXPECT_EQ(RuleFiresOnChange(before, scopesBefore, after, scopesAfter, rule), c.forward) << c.event;
        EXPECT_EQ(RuleFiresOnChange(after, scopesAfter, before, scopesBefore, rule), c.backward) << c.event;
    }
    // An item created by the change fires nothing.
    rule.scope_id = L"new";
    after.scene_items.push_back(Grouped(L"new", L"s1", L"", true));
    rule.event_kind = 101;
    // The scopes are observed again because scopesAfter was taken before the new item was added.
    EXPECT_FALSE(RuleFiresOnChange(before, scopesBefore, after, ObserveScopes(after), rule));
}

// The looping flag of the newer sample decides: with it cleared the rule fires, although the
// earlier sample was still looping. A source that is no longer available does not fire either.
TEST(TriggerScopes, LoopingMediaNeverCompletes)
{
    Core::TriggerRecord rule;
    rule.event_kind = 110;
    const SourceObservation playing{true, kPlaybackPlaying, true, 9000 * kMs, 10000 * kMs};
    SourceObservation ended = playing;
    ended.state = kPlaybackEnded;
    EXPECT_FALSE(PlaybackRuleFires(rule, playing, ended));
    ended.looping = false;
    EXPECT_TRUE(PlaybackRuleFires(rule, playing, ended));
    ended.available = false;
    EXPECT_FALSE(PlaybackRuleFires(rule, playing, ended));
    rule.event_kind = 112;
    rule.event_time_ms = 500;
    SourceObservation nearEnd = playing;
    nearEnd.looping = false;
    nearEnd.positionNs = 9600 * kMs;
    SourceObservation before = nearEnd;
    before.positionNs = 9000 * kMs;
    // Event 112 fires as the time left falls to the rule's 500 ms or less. Of 10,000 ms, 1000 are
    // left at the first position and 400 at the second. Comparing the second sample with itself
    // crosses nothing and stays quiet.
    EXPECT_TRUE(PlaybackRuleFires(rule, before, nearEnd));
    EXPECT_FALSE(PlaybackRuleFires(rule, nearEnd, nearEnd));
}

} // namespace
