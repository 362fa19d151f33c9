// The automatic switcher: its run plan from a workspace, and runs played by a real
// session's worker.

#include "foundation/text/Paths.h"
#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CommittedStateObserver.h"
#include "runtime/session/transitions/AutoSwitcherRuntime.h"
#include "runtime/session/triggers/TriggerContext.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/FfmpegClips.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
using namespace std::chrono_literals;

// Only the id, scene and order are set; the other fields keep the record's defaults, and the plan
// tests count on an item being enabled by default. The default scene "s" is the one SwitcherPlan
// puts in its snapshot, so tests on a real session must pass a real scene id.
Core::AutoSwitcherItemRecord Item(const std::wstring& id, std::int64_t order, const std::wstring& scene = L"s")
{
    Core::AutoSwitcherItemRecord item;
    item.id = id;
    item.scene_id = scene;
    item.display_order = order;
    return item;
}

// Plans are built from a hand-made snapshot, with no session or worker behind them. A test edits
// `domain` and calls Build again, so each edit stays in force for the later calls of that test.
class SwitcherPlan : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Core::CollectionRecord collection;
        collection.id = L"c";
        collection.is_active = true;
        domain.collections.push_back(collection);
        Core::LayoutRecord layout;
        layout.id = L"l";
        layout.collection_id = L"c";
        layout.is_active = true;
        domain.layouts.push_back(layout);
        Core::SceneRecord scene;
        scene.id = L"s";
        scene.collection_id = L"c";
        domain.scenes.push_back(scene);
        // Two switchers with identical items, so only the id in the plan tells which one was
        // picked.
        for (const wchar_t* id : {L"first", L"second"})
        {
            Core::AutoSwitcherRecord switcher;
            switcher.id = id;
            switcher.collection_id = L"c";
            // Listed out of playing order on purpose. "b" has order 2, while "c" and "a" share
            // order 1 and can only be separated by id, which gives a, c, b.
            switcher.items = {Item(L"b", 2), Item(L"c", 1), Item(L"a", 1)};
            domain.auto_switchers.push_back(switcher);
        }
    }
    // An empty `start` names no start item. `plan` is shared by successive calls, so read it only
    // after a call that succeeded.
    RuntimeResult Build(const std::wstring& id, const std::wstring& start = {})
    {
        return BuildAutoSwitcherRuntimePlan(domain, id, start, {}, plan);
    }

    Core::DomainSnapshot domain;
    AutoSwitcherRuntimePlan plan;
};

TEST_F(SwitcherPlan, ItemsPlayInDisplayOrderThenById)
{
    ASSERT_TRUE(Build({}).Succeeded());
    EXPECT_EQ(plan.switcherId, L"first") << "an empty id takes the collection's first switcher";
    ASSERT_EQ(plan.steps.size(), 3u);
    EXPECT_EQ(plan.steps[0].itemId, L"a");
    EXPECT_EQ(plan.steps[1].itemId, L"c");
    EXPECT_EQ(plan.steps[2].itemId, L"b");
    EXPECT_EQ(plan.steps[0].transition.scope, L"auto-switcher:a");
    EXPECT_EQ(plan.steps[0].transition.kind, 1) << "the item's own cut";

    ASSERT_TRUE(Build(L"second", L"b").Succeeded());
    // The start index counts in playing order: "b" is the first item in the record but comes last
    // once sorted, at index 2.
    EXPECT_EQ(plan.startIndex, 2u);
}

// The edits build up from one check to the next, so the order of these steps matters. The first
// switcher is used up by disabling its items, and the later checks move to the second, whose items
// are still untouched.
TEST_F(SwitcherPlan, WhatCannotPlayIsRefusedWithItsReason)
{
    EXPECT_EQ(Build(L"missing").message, L"Auto Switcher is unavailable.");
    // Index 2 is "a" in the record's own order, not in playing order. The other two items stay
    // enabled, so the refusal is about the chosen start and not about an empty run.
    domain.auto_switchers[0].items[2].is_enabled = false;
    EXPECT_EQ(Build(L"first", L"a").message, L"Selected Auto Switcher start item is unavailable.");
    for (Core::AutoSwitcherItemRecord& item : domain.auto_switchers[0].items)
    {
        item.is_enabled = false;
    }
    EXPECT_EQ(Build(L"first").message, L"Auto Switcher requires at least one enabled scene item.");
    // Item() sets no overlay channel, so changing the display type to 2 is enough to have the
    // switcher refused.
    domain.auto_switchers[1].items[0].display_type = 2;
    EXPECT_EQ(Build(L"second").message, L"Auto Switcher requires an overlay channel.");
    // Back to type 0, so the next refusal can only come from the collection id.
    domain.auto_switchers[1].items[0].display_type = 0;
    domain.auto_switchers[1].collection_id = L"other";
    EXPECT_EQ(Build(L"second").message, L"Auto Switcher is not available in the active collection.");
}

// The scene holds an image, a disabled video, an audio source and a video, in that order. The
// expected answer "tune" shows that the image is passed over, that a disabled item does not count,
// that audio counts as media and that the earlier of two candidates wins.
TEST_F(SwitcherPlan, AManagedSingleSourceSceneFollowsItsFirstEnabledMediaSource)
{
    Core::SceneRecord& scene = domain.scenes[0];
    // Adds a source definition together with the scene item that shows it. The item goes to the
    // end of the list, so its position follows the order of the calls.
    const auto source = [&](const std::wstring& id, const std::wstring& provider)
    {
        Core::SourceDefinitionRecord record;
        record.id = id;
        record.collection_id = L"c";
        record.provider_key = provider;
        domain.source_definitions.push_back(record);
        Core::SceneItemRecord item;
        item.id = L"item-" + id;
        item.scene_id = L"s";
        item.source_id = id;
        domain.scene_items.push_back(item);
    };
    source(L"image", L"Image");
    source(L"off", L"Video");
    // back() is the item of "off" only because this line directly follows its call; another source
    // added in between would be the one disabled.
    domain.scene_items.back().is_enabled = false;
    source(L"tune", L"Audio");
    source(L"film", L"Video");
    struct Case
    {
        const char* name;
        bool managed;
        std::int32_t type;
        const wchar_t* media;
    };
    // Each of the last two rows changes one condition of the first, so both the managed flag and
    // the single-source type are shown to be needed for a media id.
    for (const Case& row : {Case{"managed single source", true, Core::kSceneTypeSingleSource, L"tune"},
                            Case{"a user's scene", false, Core::kSceneTypeSingleSource, L""},
                            Case{"an ordinary managed scene", true, Core::kSceneTypeOrdinary, L""}})
    {
        SCOPED_TRACE(row.name);
        scene.managed_by_system = row.managed;
        scene.scene_type = row.type;
        ASSERT_TRUE(Build(L"first").Succeeded());
        for (const AutoSwitcherRuntimeItem& step : plan.steps)
        {
            EXPECT_EQ(step.mediaSourceId, row.media);
        }
    }
}

// Runs are played by a real session over a database in a temporary folder. The worker advances on
// its own thread, so tests start a run and then poll its status with a deadline instead of
// expecting a result at once.
class SwitcherRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // All rows have to be in place before the session is built, because the tables are moved
        // into its constructor.
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        AppendMotionSessionRows(tables);
        AppendSourceProviderSessionRows(tables);
        AppendAudioSessionRows(tables);
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        ASSERT_NE(session_->AudioGraph(), nullptr);
        ASSERT_TRUE(CreateStudioCollection(*session_).Succeeded());
        session_->ReadActiveWorkspaceIds(collection_, nullptr);
        ASSERT_TRUE(session_->CreateCoreScene(collection_, L"Two").Succeeded());
        // The scene is looked up by its name, since only the success of the creation call is
        // checked above. Its id becomes the target of the items that Create makes.
        for (const Core::SceneRecord& scene : session_->CoreSession()->DomainState().scenes)
        {
            if (scene.name == L"Two")
            {
                two_ = scene.id;
            }
        }
    }
    // The session is told to begin its destruction while the fixture's members still exist; the
    // members themselves are destroyed after this.
    void TearDown() override { session_->BeginDestroy(); }

    // Stores a switcher with a single item that shows the scene in `two_` at the time of the call,
    // so a test that wants another scene must set `two_` first. The item goes in without an id,
    // and the switcher's id is read from the record handed back.
    std::wstring Create(const std::wstring& name, std::int32_t displayType, std::int32_t holdMilliseconds, bool loop)
    {
        Core::AutoSwitcherRecord switcher;
        switcher.collection_id = collection_;
        switcher.name = name;
        switcher.loop = loop;
        Core::AutoSwitcherItemRecord item = Item(L"", 0, two_);
        item.display_type = displayType;
        item.duration_ms = holdMilliseconds;
        switcher.items.push_back(item);
        Core::AutoSwitcherRecord created;
        // A non-fatal check, because gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(session_->CoreSession()->CreateAutoSwitcher(switcher, created, false).Succeeded());
        return created.id;
    }
    std::wstring Status()
    {
        std::wstring text;
        EXPECT_TRUE(session_->GetAutoSwitcherStatus(text).Succeeded());
        return text;
    }
    // The unsigned number after "key": in the status.
    std::uint64_t Number(const std::wstring& status, const std::wstring& key)
    {
        // The extra 3 covers the two quotes and the colon. For "itemIndex":0 the key has 9
        // characters, so the number is read 12 characters after the match. A missing key gives the
        // largest 64-bit value, which fails an equality check against 0 or an upper bound instead
        // of passing as zero.
        const std::size_t at = status.find(L"\"" + key + L"\":");
        return at == std::wstring::npos ? ~0ull : std::stoull(status.substr(at + key.size() + 3));
    }
    // The tests use 2 for a completed run and 3 for a failed one. Waiting for `running` to be
    // false as well means the run has ended and not merely changed its state. The 20 seconds only
    // bound a broken run; a good one returns within about one poll of its end.
    bool WaitForState(std::uint32_t state)
    {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < until)
        {
            if (session_->CopyAutoSwitcherState().state == state && !session_->CopyAutoSwitcherState().running)
            {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // Members are destroyed in reverse order, so the session is gone before the folder that holds
    // its database.
    Orvex::Tests::TemporaryFolder folder_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    std::wstring collection_;
    std::wstring two_;
};

// Stands where the trigger scheduler listens: the application events the observer
// passes on, each with the trigger chain of the thread that reported it.
class ApplicationEventLog : public TriggerStateListener
{
public:
    using Entry = std::pair<std::wstring, Triggers::TriggerChain>;
    // State changes are dropped, so the log holds events alone and tests can compare it whole.
    void ObserveApplicationState(std::wstring_view, std::wstring_view, const std::wstring&, const std::wstring&,
                                 bool) override
    {
    }
    void ObserveApplicationEvent(const std::wstring& name) override
    {
        std::lock_guard lock(mutex_);
        // The chain has to be captured here, during the call. Read later from the test's thread,
        // it would be that thread's chain and say nothing about the reporter.
        entries_.emplace_back(name, Triggers::CaptureTriggerChain());
    }
    // Returns a copy made under the lock, because the worker may add an entry while the test is
    // reading.
    std::vector<Entry> Entries()
    {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    std::vector<std::wstring> Names()
    {
        std::vector<std::wstring> names;
        for (const Entry& entry : Entries())
        {
            names.push_back(entry.first);
        }
        return names;
    }

private:
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

class SwitcherEvents : public SwitcherRun
{
protected:
    void SetUp() override
    {
        SwitcherRun::SetUp();
        // Attached after the base setup, so nothing reported while the workspace is being made can
        // reach the log.
        session_->StateObserver()->SetTriggerScheduler(log_);
    }
    void TearDown() override
    {
        // Detached before the base teardown begins the session's destruction, so the observer no
        // longer passes events to the log while the session shuts down.
        session_->StateObserver()->SetTriggerScheduler({});
        SwitcherRun::TearDown();
    }
    // Waits for the status text of an item being shown. A successful start alone does not prove
    // that the worker has got that far.
    bool WaitForPlaying()
    {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < until)
        {
            if (Status().find(L"Playing scene.") != std::wstring::npos)
            {
                return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    std::shared_ptr<ApplicationEventLog> log_ = std::make_shared<ApplicationEventLog>();
};

TEST_F(SwitcherEvents, ARunReportsItsStartAndCompletionUnderTheChainOfTheTriggerThatStartedIt)
{
    const std::wstring id = Create(L"Once", 0, 300, false);
    {
        // The scope closes right after the start, long before the 300 ms hold is over. The
        // completion can therefore carry "rule-1" only if the run kept the chain it was started
        // under.
        const Triggers::TriggerChainScope chain({L"rule-1"});
        ASSERT_TRUE(session_->StartAutoSwitcher(id, {}, {}).Succeeded());
    }
    ASSERT_TRUE(WaitForState(2));
    const Triggers::TriggerChain starter{L"rule-1"};
    const std::vector<ApplicationEventLog::Entry> expected{{L"switcher.started", starter},
                                                           {L"switcher.completed", starter}};
    // The whole list is compared, so an extra event, a missing one or a changed order fails too.
    EXPECT_EQ(log_->Entries(), expected);
}

TEST_F(SwitcherEvents, StoppingARunningSwitcherReportsItAndAnIdleOneReportsNothing)
{
    // Stopping with nothing running still succeeds; it just adds nothing to the log.
    ASSERT_TRUE(session_->StopAutoSwitcher(false).Succeeded());
    EXPECT_TRUE(log_->Entries().empty());

    // Five seconds of hold leave time for the stop to land in the middle of the item, before the
    // run could complete by itself.
    const std::wstring id = Create(L"Long", 0, 5000, false);
    ASSERT_TRUE(session_->StartAutoSwitcher(id, {}, {}).Succeeded());
    ASSERT_TRUE(WaitForPlaying());
    ASSERT_TRUE(session_->StopAutoSwitcher(false).Succeeded());
    EXPECT_EQ(log_->Names(), (std::vector<std::wstring>{L"switcher.started", L"switcher.stopped"}));
    ASSERT_TRUE(session_->StopAutoSwitcher(false).Succeeded());
    EXPECT_EQ(log_->Names().size(), 2u) << "a second stop finds nothing running";
}

TEST_F(SwitcherEvents, ARunThatFailsReportsTheFailure)
{
    ASSERT_TRUE(session_->EnableStudioMode().Succeeded());
    // Display type 1 needs Studio Mode, which is why it is enabled first. Looping keeps the run
    // alive past its 300 ms hold, so it cannot complete before Studio Mode is turned off.
    const std::wstring id = Create(L"Preview", 1, 300, true);
    ASSERT_TRUE(session_->StartAutoSwitcher(id, {}, {}).Succeeded());
    ASSERT_TRUE(WaitForPlaying());
    ASSERT_TRUE(session_->DisableStudioMode().Succeeded());
    ASSERT_TRUE(WaitForState(3));
    EXPECT_NE(Status().find(L"Studio Mode was turned off."), std::wstring::npos);
    EXPECT_EQ(log_->Names(), (std::vector<std::wstring>{L"switcher.started", L"switcher.failed"}));
}

TEST_F(SwitcherRun, ATimedItemPlaysItsHoldAndTheRunCompletes)
{
    const std::wstring id = Create(L"Once", 0, 600, false);
    const RuntimeResult started = session_->StartAutoSwitcher(id, {}, {});
    ASSERT_TRUE(started.Succeeded()) << std::string(started.message.begin(), started.message.end());
    EXPECT_EQ(started.message, L"Auto Switcher started.");
    // The hold is measured while it plays, never beyond its length.
    std::wstring status;
    const auto until = std::chrono::steady_clock::now() + 20s;
    // The assignment inside the condition keeps the very status that first said "Playing scene.",
    // and `early` is read from that same text. If the deadline passes, the check below prints the
    // last status seen.
    while (std::chrono::steady_clock::now() < until &&
           (status = Status()).find(L"Playing scene.") == std::wstring::npos)
    {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_NE(status.find(L"\"running\":true"), std::wstring::npos) << std::string(status.begin(), status.end());
    const std::uint64_t early = Number(status, L"elapsedMilliseconds");
    // A quarter of the 600 ms hold: enough for the elapsed time to grow visibly, yet early enough
    // for the second reading to fall within the same item.
    std::this_thread::sleep_for(150ms);
    const std::wstring later = Status();
    EXPECT_EQ(Number(later, L"durationMilliseconds"), 600u);
    EXPECT_GT(Number(later, L"elapsedMilliseconds"), early);
    EXPECT_LE(Number(later, L"elapsedMilliseconds"), 600u);

    ASSERT_TRUE(WaitForState(2));
    const std::wstring done = Status();
    EXPECT_NE(done.find(L"Auto Switcher completed."), std::wstring::npos);
    // Progress is cleared when the run ends, not left at the full 600.
    EXPECT_EQ(Number(done, L"elapsedMilliseconds"), 0u);
    // The scene the item put on program stays there after the run has completed.
    for (const Core::CollectionRecord& collection : session_->CoreSession()->DomainState().collections)
    {
        if (collection.is_active)
        {
            EXPECT_EQ(collection.program_scene_id, two_);
        }
    }
}

// A workspace of the normal level, whose underlay assets scene gives each video
// dropped on it a system-managed scene of its own.
class SwitcherMediaRun : public SwitcherRun
{
protected:
    // Replaces the base setup without calling it, because this workspace comes from the initial
    // setup at another functionality level. `collection_` and `two_` are still empty afterwards,
    // and the test must fill them before it calls Create.
    void SetUp() override
    {
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        AppendMotionSessionRows(tables);
        AppendSourceProviderSessionRows(tables);
        AppendAudioSessionRows(tables);
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        ASSERT_NE(session_->AudioGraph(), nullptr);
        Core::CollectionRecord collection;
        collection.name = L"Show";
        collection.functionality_level = Core::kNormalFunctionalityLevel;
        Core::LayoutRecord layout;
        layout.name = L"Main";
        ASSERT_TRUE(session_->CoreSession()->CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
    }
};

TEST_F(SwitcherMediaRun, AMediaItemWaitsForItsMediaInsteadOfItsHold)
{
    std::wstring layout;
    session_->ReadActiveWorkspaceIds(collection_, &layout);
    // The intro scene the system keeps shows one video.
    std::wstring mediaScene;
    for (const Core::SceneRecord& scene : session_->CoreSession()->DomainState().scenes)
    {
        if (scene.collection_id == collection_ && scene.managed_by_system &&
            scene.scene_type == Core::kSceneTypeSingleSource && scene.name == L"intro_master")
        {
            mediaScene = scene.id;
        }
    }
    ASSERT_FALSE(mediaScene.empty());
    const std::wstring clip = Orvex::Native::Core::Paths::ToWideText(
        Orvex::Tests::MakeFfmpegClip(ORVEX_TEST_FFMPEG_PROGRAM, folder_.Path(), "clip.mp4", L"blue", 1, false));
    const RuntimeResult created = session_->CreateCoreSourceInSceneWithSettings(
        mediaScene, layout, L"Video", L"Clip", true, {{L"filePath", Core::SettingValue::Text(clip)}});
    ASSERT_TRUE(created.Succeeded()) << std::string(created.message.begin(), created.message.end());
    // Create reads `two_`, so this points the item at the media scene.
    two_ = mediaScene;
    // The item's own hold is short; the media decides, and this source never opens
    // (nothing demands the program here), so the run waits for it and then gives up.
    const std::wstring id = Create(L"Media", 0, 300, false);
    ASSERT_TRUE(session_->StartAutoSwitcher(id, {}, {}).Succeeded());
    // The clock is read after the start has returned, so part of the ten seconds may already have
    // gone by. The lower bound of 9 seconds below allows for that and still lies far above the 300
    // ms hold.
    const auto started = std::chrono::steady_clock::now();
    // The result is kept instead of asserted at once, so a failure can print the status the run
    // was left in.
    const bool ended = WaitForState(3);
    const std::wstring done = Status();
    ASSERT_TRUE(ended) << std::string(done.begin(), done.end());
    EXPECT_GE(std::chrono::steady_clock::now() - started, 9s) << "ten seconds without a report from the media";
    EXPECT_NE(done.find(L"\"statusText\":\"The selected source is unavailable.\""), std::wstring::npos);
    EXPECT_EQ(Number(done, L"itemIndex"), 0u);
}

TEST_F(SwitcherRun, AFiveSecondItemReportsItsGrowingElapsedTimeAgainstItsFixedLength)
{
    const std::wstring id = Create(L"Long", 0, 5000, false);
    ASSERT_TRUE(session_->StartAutoSwitcher(id, {}, {}).Succeeded());
    std::wstring first;
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until && (first = Status()).find(L"Playing scene.") == std::wstring::npos)
    {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_NE(first.find(L"Playing scene."), std::wstring::npos) << std::string(first.begin(), first.end());
    std::this_thread::sleep_for(200ms);
    const std::wstring second = Status();
    EXPECT_EQ(Number(first, L"durationMilliseconds"), 5000u);
    EXPECT_EQ(Number(second, L"durationMilliseconds"), 5000u);
    // The sleep lasts at least 200 ms and only 150 ms of growth is required, which leaves 50 ms
    // for coarse measuring.
    EXPECT_GE(Number(second, L"elapsedMilliseconds"), Number(first, L"elapsedMilliseconds") + 150u);
    EXPECT_LE(Number(second, L"elapsedMilliseconds"), 5000u);
    ASSERT_TRUE(session_->StopAutoSwitcher(false).Succeeded());
    const std::wstring stopped = Status();
    // A stopped run clears the length as well as the elapsed time; neither stays at its last
    // value.
    EXPECT_EQ(Number(stopped, L"durationMilliseconds"), 0u);
    EXPECT_EQ(Number(stopped, L"elapsedMilliseconds"), 0u);
}

TEST_F(SwitcherRun, ANeverStartedSwitcherReportsNothingRunning)
{
    const std::wstring status = Status();
    // The search spans two neighbouring keys, so it also depends on their order in the status
    // text.
    EXPECT_NE(status.find(L"\"state\":0,\"running\":false"), std::wstring::npos)
        << std::string(status.begin(), status.end());
    EXPECT_EQ(Number(status, L"itemIndex"), 0u);
    EXPECT_EQ(Number(status, L"itemCount"), 0u);
    EXPECT_EQ(Number(status, L"durationMilliseconds"), 0u);
    EXPECT_EQ(Number(status, L"elapsedMilliseconds"), 0u);
}

TEST_F(SwitcherRun, PreviewItemsNeedStudioModeAndANewStartStopsTheRunningOne)
{
    const std::wstring preview = Create(L"Preview", 1, 5000, true);
    // The start is refused before anything runs, which is why the state checked next is still 0.
    EXPECT_EQ(session_->StartAutoSwitcher(preview, {}, {}).message,
              L"Enable Studio Mode to use Preview items in an Auto Switcher.");
    EXPECT_EQ(session_->CopyAutoSwitcherState().state, 0u);

    ASSERT_TRUE(session_->EnableStudioMode().Succeeded());
    // A looping switcher with a five-second hold is certain not to have completed when the second
    // one is started, so that start has to deal with a live run.
    ASSERT_TRUE(session_->StartAutoSwitcher(preview, {}, {}).Succeeded());
    const std::wstring other = Create(L"Other", 1, 5000, true);
    ASSERT_TRUE(session_->StartAutoSwitcher(other, {}, {}).Succeeded());
    // The status names one switcher only. Finding the second id there, with a run still going,
    // shows that the new run took the place of the first.
    EXPECT_NE(Status().find(L"\"autoSwitcherId\":\"" + other + L"\""), std::wstring::npos);
    EXPECT_TRUE(session_->CopyAutoSwitcherState().running);

    ASSERT_TRUE(session_->StopAutoSwitcher(false).Succeeded());
    EXPECT_FALSE(session_->CopyAutoSwitcherState().running);
    EXPECT_NE(Status().find(L"\"state\":0"), std::wstring::npos);
}

} // namespace
