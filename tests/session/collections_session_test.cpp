// Collection work of the application session: first-run setup and creation, the
// edits and the switch with the events they raise, the idle automatic switcher's
// stop, the profile a create record asks for, and the locks an import shares with
// a collection switch.

#include "runtime/abi/CollectionProfileArgs.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;

namespace
{

// Widens byte by byte with no decoding, so the result is right for ASCII text only. A path with
// multi-byte UTF-8 characters would turn into one wide character per byte and name another file.
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// The fixture passes these tables so that the session gets a core. CollectionSessionWithoutCore
// passes empty tables instead and expects CoreSession() to be null.
ApplicationSessionTables CoreRowsOnly()
{
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    return tables;
}

// A session with only its core area over a database of its own, counting the
// "committed state changed" events it raises.
class CollectionSession : public testing::Test
{
protected:
    // The environment is redirected before the session is built, so anything the session looks up
    // under HOME or XDG_DATA_HOME lands in the temporary folder. The database path is given by
    // argument, which keeps each test on a fresh file.
    CollectionSession()
    {
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        session_ = std::make_unique<ApplicationSession>(
            std::vector<std::wstring>{L"--orvex-core-db=" + Wide((folder_.Path() / "w.db").string())}, CoreRowsOnly());
        HostDispatcher dispatcher;
        // The lambda captures nothing and reaches the counter through the context pointer. Events
        // other than CommittedStateChanged are dropped, so the tests can compare exact counts.
        dispatcher.callback = [](void* context, std::uint32_t event, const void*, std::uint32_t)
        {
            if (event == HostEvents::CommittedStateChanged)
            {
                static_cast<std::atomic<int>*>(context)->fetch_add(1);
            }
        };
        dispatcher.context = &stateChanges_;
        // An EXPECT is used because googletest's ASSERT macros return from the function, which a
        // constructor does not allow. A failed registration is reported, but the test body still
        // runs.
        EXPECT_TRUE(session_->RegisterDispatcher(dispatcher).Succeeded());
    }

    ApplicationSession& Session() { return *session_; }
    Core::CoreSession& CoreOf() { return *session_->CoreSession(); }
    // Gives the state as of the call. Tests ask again after an edit, and keep the pointer in a
    // local while they use references or pointers into the snapshot.
    std::shared_ptr<const Core::DomainSnapshot> Domain() { return CoreOf().AcquireDomainState(); }

    // Fills in the arguments the tests do not vary, among them the 1920 by 1080 size that a layout
    // preset is expected to override. The result is returned unchecked, so a test can expect a
    // refusal as well as a success.
    RuntimeResult Create(const std::wstring& name, bool initialSetup, const std::wstring& presetId = {},
                         Core::CollectionProfileRecord profile = {})
    {
        return Session().CreateCoreCollection(name, L"#112233", L"#445566", L"#FFFFFF", L"#000000", profile, 1920, 1080,
                                              initialSetup, L"", presetId, true, false, 0);
    }

    // Null is passed in place of the layout id, which these tests do not need. The id is read from
    // the session on each call, so it follows creates, switches, undo and redo.
    std::wstring ActiveCollectionId()
    {
        std::wstring id;
        Session().ReadActiveWorkspaceIds(id, nullptr);
        return id;
    }

    // The returned pointer points into the given snapshot and is valid only while the caller keeps
    // that snapshot alive. Null means no collection has this id, which is how the delete check
    // below recognises a removed collection.
    const Core::CollectionRecord* FindCollection(const Core::DomainSnapshot& domain, const std::wstring& id)
    {
        for (const Core::CollectionRecord& collection : domain.collections)
        {
            if (collection.id == id)
            {
                return &collection;
            }
        }
        return nullptr;
    }

    // Members are destroyed in reverse order of declaration. The session goes first, while the
    // counter its dispatcher points to, the redirected environment and the folder holding its
    // database all still exist. Moving session_ up would break that.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    // Atomic because some tests run session calls on other threads, and the callback may then
    // count from there.
    std::atomic<int> stateChanges_{0};
    std::unique_ptr<ApplicationSession> session_;
};

TEST_F(CollectionSession, FirstRunSetupMakesTheCollectionWithItsMainLayoutOnceOnly)
{
    ASSERT_NE(Session().CoreSession(), nullptr);
    // Adding a collection before the setup is refused as a stale request.
    const RuntimeResult early = Create(L"Too early", false);
    // The refusal is checked by code and by exact text, and the repeated setup further down must
    // give the same pair: the setup flag is refused once a collection exists, and its absence is
    // refused before.
    EXPECT_EQ(early.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(early.message, L"This collection request is no longer available. Reopen the window and try again.");

    ASSERT_TRUE(Create(L"Studio", true).Succeeded());
    // Two creates have been asked for by now, but only one succeeded. A count of 1 therefore also
    // shows that the refused one raised no event.
    EXPECT_EQ(stateChanges_.load(), 1);
    const auto domain = Domain();
    // One collection, not two: the refused "Too early" request left nothing behind.
    ASSERT_EQ(domain->collections.size(), 1u);
    EXPECT_EQ(domain->collections[0].name, L"Studio");
    EXPECT_TRUE(domain->collections[0].is_active);
    ASSERT_EQ(domain->layouts.size(), 1u);
    EXPECT_EQ(domain->layouts[0].name, L"Main");
    EXPECT_EQ(domain->layouts[0].width, 1920u);
    EXPECT_EQ(domain->layouts[0].height, 1080u);
    EXPECT_TRUE(domain->layouts[0].is_active);

    const RuntimeResult again = Create(L"Studio again", true);
    EXPECT_EQ(again.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(again.message, L"This collection request is no longer available. Reopen the window and try again.");
    EXPECT_EQ(Domain()->collections.size(), 1u);
}

TEST_F(CollectionSession, ALayoutPresetSizesTheFirstLayoutAndAnUnknownOneCreatesNothing)
{
    ASSERT_TRUE(Create(L"Studio", true).Succeeded());
    // Counted after the setup, so each refused preset below can be shown to add no collection.
    const std::size_t collections = Domain()->collections.size();

    for (const std::wstring& presetId :
         {std::wstring(L"no-such-preset"), std::wstring(L"audio-default-aac-48khz-stereo-160k")})
    {
        const RuntimeResult refused = Create(L"Preset", false, presetId);
        EXPECT_EQ(refused.code, RuntimeCode::InvalidArgument) << presetId;
        EXPECT_EQ(refused.message, L"The selected layout preset is unavailable. Choose another preset and try again.");
        EXPECT_EQ(Domain()->collections.size(), collections);
    }

    const Core::LayoutPresetOptionRecord* vertical = nullptr;
    // Kept in a local because the pointer chosen in the loop points into this vector and is used
    // until the end of the test.
    const std::vector<Core::LayoutPresetOptionRecord> options = CoreOf().LayoutPresetOptions();
    for (const Core::LayoutPresetOptionRecord& option : options)
    {
        // The width must differ from the 1920 that Create passes, or the size check could not tell
        // the preset's size from the default. Width 0 is skipped because it gives no size to
        // compare. Height plays no part in the choice.
        if (option.kind == Core::LayoutPresetOptionKind::VideoPreset && static_cast<std::uint32_t>(option.scope) < 2 &&
            option.width != 1920 && option.width != 0)
        {
            vertical = &option;
            break;
        }
    }
    ASSERT_NE(vertical, nullptr);
    ASSERT_TRUE(Create(L"Preset", false, vertical->id).Succeeded());
    const auto domain = Domain();
    // The new collection is expected to be the active one. If the earlier one were still active,
    // its 1920-wide layout would fail the width check below.
    const std::wstring active = ActiveCollectionId();
    // Without this flag the test would pass when no layout belongs to the active collection, since
    // the checks inside the loop would then not run.
    bool found = false;
    for (const Core::LayoutRecord& layout : domain->layouts)
    {
        if (layout.collection_id == active)
        {
            found = true;
            EXPECT_EQ(layout.width, vertical->width);
            EXPECT_EQ(layout.height, vertical->height);
            EXPECT_EQ(layout.video_preset_id, vertical->id);
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(CollectionSession, EveryCollectionEditRaisesOneStateChangeAndASwitchForARestartRaisesNone)
{
    ASSERT_TRUE(Create(L"First", true).Succeeded());
    const std::wstring first = ActiveCollectionId();
    ASSERT_TRUE(Create(L"Second", false).Succeeded());
    const std::wstring second = ActiveCollectionId();
    ASSERT_NE(first, second);

    struct Edit
    {
        const char* name;
        // The call is stored and not made while the list is built, so the event counter can be
        // read just before each edit runs.
        std::function<RuntimeResult()> run;
    };
    // The order matters. The second collection is active at first, then the switch activates the
    // first, the duplicate becomes active, and the second is deleted after it has been copied. The
    // last entry looks up the active id only when it runs, so it acts on the duplicate.
    const std::vector<Edit> edits = {
        {"rename", [&] { return Session().RenameCoreCollection(first, L"Renamed"); }},
        {"update",
         [&]
         {
             return Session().UpdateCoreCollection(first, L"Updated", L"#010203", L"#040506", L"#070809", L"#0A0B0C",
                                                   Core::CollectionProfileRecord{}, false, 0);
         }},
        {"switch", [&] { return Session().SetActiveCoreCollection(first, false); }},
        {"duplicate", [&] { return Session().DuplicateCoreCollection(second); }},
        {"delete", [&] { return Session().DeleteCoreCollection(second); }},
        {"monitoring default", [&] { return Session().SetCollectionMonitoringDefault(ActiveCollectionId(), true); }},
    };
    for (const Edit& edit : edits)
    {
        // Compares a difference, not a total, because the two creates above have already raised
        // events of their own.
        const int before = stateChanges_.load();
        const RuntimeResult result = edit.run();
        EXPECT_TRUE(result.Succeeded()) << edit.name << ": "
                                        << std::string(result.message.begin(), result.message.end());
        EXPECT_EQ(stateChanges_.load() - before, 1) << edit.name;
    }
    const auto domain = Domain();
    EXPECT_EQ(FindCollection(*domain, second), nullptr);
    ASSERT_NE(FindCollection(*domain, first), nullptr);
    // The update runs after the rename, so its name is the one that must remain.
    EXPECT_EQ(FindCollection(*domain, first)->name, L"Updated");
    // The duplicate has ids of its own and is the active collection.
    const std::wstring copy = ActiveCollectionId();
    EXPECT_NE(copy, first);
    EXPECT_NE(copy, second);
    EXPECT_NE(FindCollection(*domain, copy), nullptr);

    const int before = stateChanges_.load();
    // With true as the second argument the switch still takes effect, as the active id shows, but
    // the counter must stay where it was. The same call with false raised one event in the list
    // above.
    ASSERT_TRUE(Session().SetActiveCoreCollection(first, true).Succeeded());
    EXPECT_EQ(ActiveCollectionId(), first);
    EXPECT_EQ(stateChanges_.load(), before);
}

// No collection is created first, so the single event counted here comes from the stop itself. The
// status text must match the returned message, and one stop on a new session leaves the run
// generation at 1.
TEST_F(CollectionSession, StoppingTheIdleSwitcherSucceedsAndRaisesOneStateChange)
{
    const RuntimeResult stopped = Session().StopAutoSwitcher(true);
    EXPECT_EQ(stopped.code, RuntimeCode::Success);
    EXPECT_EQ(stopped.message, L"Auto Switcher stopped.");
    EXPECT_EQ(stateChanges_.load(), 1);
    const ApplicationSession::AutoSwitcherState state = Session().CopyAutoSwitcherState();
    EXPECT_FALSE(state.running);
    EXPECT_FALSE(state.stopRequested);
    EXPECT_EQ(state.state, 0u);
    EXPECT_EQ(state.statusText, L"Auto Switcher stopped.");
    EXPECT_EQ(state.runGeneration, 1u);
}

// An import waits for a collection switch that holds the collection locks, so it
// can never land between the switch's core change and its refresh; undo after it
// steps back to the switched workspace.
TEST_F(CollectionSession, AWorkspaceImportWaitsForACollectionSwitchInProgress)
{
    ASSERT_TRUE(Create(L"First", true).Succeeded());
    const std::wstring first = ActiveCollectionId();
    ASSERT_TRUE(Create(L"Second", false).Succeeded());
    const std::wstring second = ActiveCollectionId();
    // Exported before the switch starts, so the archive holds the second collection as active.
    // Importing it after the switch must therefore change the active collection back, which makes
    // the import's effect visible.
    const std::filesystem::path archive = folder_.Path() / "workspace.orvexarchive";
    ASSERT_TRUE(Session().ExportCoreDomain(archive).Succeeded());

    std::mutex mutex;
    std::condition_variable changed;
    bool switchHeld = false;
    bool releaseSwitch = false;
    // The hook parks the switch halfway until the test releases it. Waiting on the condition
    // variable gives up the mutex, so the test thread can take it to read switchHeld and set
    // releaseSwitch, and the predicate guards against spurious wake-ups.
    Session().SetCollectionSwitchHook(
        [&]
        {
            std::unique_lock lock(mutex);
            switchHeld = true;
            changed.notify_all();
            changed.wait(lock, [&] { return releaseSwitch; });
        });
    // The async policy forces a separate thread. A deferred call would run only at get(), so the
    // hook would not be reached while the test waits for it.
    std::future<RuntimeResult> switched =
        std::async(std::launch::async, [&] { return Session().SetActiveCoreCollection(first, false); });
    {
        std::unique_lock lock(mutex);
        // The 60 seconds are an upper limit, not a delay: the wait ends as soon as the hook
        // reports that it holds the switch.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(60), [&] { return switchHeld; }));
    }
    std::atomic<bool> importStarted{false};
    std::future<RuntimeResult> imported = std::async(std::launch::async,
                                                     [&]
                                                     {
                                                         importStarted = true;
                                                         return Session().ImportCoreDomain(archive);
                                                     });
    // Waits until the import thread is running, so the 500 ms below are not used up by starting
    // the thread.
    while (!importStarted)
    {
        std::this_thread::yield();
    }
    // An import that did not wait finishes well within this while the switch is held.
    EXPECT_EQ(imported.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
    {
        // The flag is set under the mutex so that the change cannot fall between the hook's check
        // of the predicate and its going to sleep, which would lose the wake-up.
        std::lock_guard lock(mutex);
        releaseSwitch = true;
    }
    changed.notify_all();
    ASSERT_TRUE(switched.get().Succeeded());
    const RuntimeResult importResult = imported.get();
    ASSERT_TRUE(importResult.Succeeded()) << std::string(importResult.message.begin(), importResult.message.end());
    // The archive was taken while the second collection was active.
    EXPECT_EQ(ActiveCollectionId(), second);
    // The active collection went from second to first by the switch, then to second by the import.
    // One undo must take back only the import and give first, and one redo must give second again.
    ASSERT_TRUE(Session().UndoCoreDomainMutation().Succeeded());
    EXPECT_EQ(ActiveCollectionId(), first);
    ASSERT_TRUE(Session().RedoCoreDomainMutation().Succeeded());
    EXPECT_EQ(ActiveCollectionId(), second);
    // The hook refers to locals of this test by reference, while the session lives on until the
    // fixture is destroyed, so it is removed before they go out of scope.
    Session().SetCollectionSwitchHook(nullptr);
}

// A plain TEST, because the fixture above would build a session with a core. Each call must answer
// with a failed result and not reach for the missing core.
TEST(CollectionSessionWithoutCore, EveryCallAnswersThatTheCoreIsUnavailable)
{
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    ScopedCapture capture;
    ApplicationSession session({}, ApplicationSessionTables{});
    ASSERT_EQ(session.CoreSession(), nullptr);
    // Filled beforehand, so the later check proves that the failed reveal clears its output and
    // does not merely leave it untouched. The two workspace ids below start filled for the same
    // reason.
    std::wstring text = L"left over";
    const std::vector<std::pair<const char*, RuntimeResult>> results = {
        {"create",
         session.CreateCoreCollection(L"n", L"", L"", L"", L"", {}, 1920, 1080, true, L"", L"", true, false, 0)},
        {"update", session.UpdateCoreCollection(L"c", L"n", L"", L"", L"", L"", {}, false, 0)},
        {"rename", session.RenameCoreCollection(L"c", L"n")},
        {"delete", session.DeleteCoreCollection(L"c")},
        {"switch", session.SetActiveCoreCollection(L"c", false)},
        {"duplicate", session.DuplicateCoreCollection(L"c")},
        {"export", session.ExportCoreDomain(folder.Path() / "x")},
        {"import", session.ImportCoreDomain(folder.Path() / "x")},
        {"undo", session.UndoCoreDomainMutation()},
        {"redo", session.RedoCoreDomainMutation()},
        {"reveal", session.RevealCoreSecret(L"s", L"p", text)},
    };
    for (const auto& [name, result] : results)
    {
        EXPECT_EQ(result.code, RuntimeCode::Failed) << name;
        // The wording filter masks "Native Core is unavailable." for the user.
        EXPECT_EQ(result.message, L"Request could not be completed.") << name;
    }
    EXPECT_TRUE(text.empty());
    // Kept out of the list because it answers with a message of its own, not the general one the
    // listed calls share.
    const RuntimeResult monitoring = session.SetCollectionMonitoringDefault(L"c", true);
    EXPECT_EQ(monitoring.code, RuntimeCode::Failed);
    EXPECT_EQ(monitoring.message, L"The monitoring input default is unavailable.");
    std::wstring collection = L"x";
    std::wstring layout = L"y";
    session.ReadActiveWorkspaceIds(collection, &layout);
    EXPECT_TRUE(collection.empty());
    EXPECT_TRUE(layout.empty());
}

// ---- The profile of a create record ----

struct ProfileCase
{
    // The rows below fill these fields by position, so a new field belongs at the end or needs a
    // matching value in each row.
    const char* name;
    std::uint32_t flags;
    std::uint32_t level;
    bool autoAssign;
    bool monitorNew;
    bool sceneCardOnly;
    bool sourceCardOnly;
    bool scenePreview;
    bool sourcePreview;
    bool sceneHover;
    bool underlayHover;
    bool floatingUi;
};

TEST(CollectionProfileFromArgs, TheFlagWordGivesItsChoicesAndTheLevelTheRest)
{
    // A marker bit decides whether a group's choices are read from the word or taken from the
    // level. At level 0, 0x8 alone changes nothing because its marker 0x4 is absent, while 0x4
    // alone turns both monitoring choices off and leaves the card choices at their level 0 value,
    // true. Likewise 0x20 marks the cards and 0x10000 the previews. The floating interface bit
    // 0x80000 takes effect without a marker.
    const ProfileCase cases[] = {
        {"nothing given at Pro", 0, 2, true, false, false, false, true, true, false, false, false},
        {"nothing given at Normal", 0, 0, true, true, true, true, true, true, false, false, false},
        {"auto-assign without its marker", 0x8, 0, true, true, true, true, true, true, false, false, false},
        {"monitoring marker alone", 0x4, 0, false, false, true, true, true, true, false, false, false},
        {"monitoring given", 0x4 | 0x8 | 0x10, 2, true, true, false, false, true, true, false, false, false},
        {"card marker alone", 0x20, 0, true, true, false, false, true, true, false, false, false},
        {"cards given", 0x20 | 0x80, 2, true, false, false, true, true, true, false, false, false},
        {"preview marker alone", 0x10000, 2, true, false, false, false, false, false, false, false, false},
        {"previews given", 0x10000 | 0x100 | 0x400 | 0x8000, 2, true, false, false, false, true, false, true, true,
         false},
        {"preview bits without their marker", 0x400 | 0x8000, 2, true, false, false, false, true, true, false, false,
         false},
        {"floating interface", 0x80000, 2, true, false, false, false, true, true, false, false, true},
    };
    for (const ProfileCase& c : cases)
    {
        // Zeroing leaves each text pointer null and each unset choice at zero, so a row's outcome
        // depends on its flags and level alone.
        OrvexRuntimeCoreCollectionCreateArgs args{};
        args.size = sizeof(args);
        args.flags = c.flags;
        args.functionalityLevel = c.level;
        const Core::CollectionProfileRecord profile = CollectionProfileFromArgs(args);
        EXPECT_EQ(profile.auto_assign_monitoring_channel, c.autoAssign) << c.name;
        EXPECT_EQ(profile.monitor_new_inputs, c.monitorNew) << c.name;
        EXPECT_EQ(profile.scene_preview_card_only, c.sceneCardOnly) << c.name;
        EXPECT_EQ(profile.source_preview_card_only, c.sourceCardOnly) << c.name;
        EXPECT_EQ(profile.show_scene_preview, c.scenePreview) << c.name;
        EXPECT_EQ(profile.show_source_preview, c.sourcePreview) << c.name;
        EXPECT_EQ(profile.show_scene_hover_preview, c.sceneHover) << c.name;
        EXPECT_EQ(profile.show_underlay_hover_preview, c.underlayHover) << c.name;
        // These two have no column in the table because they must stay off in each row, even when
        // previews are given.
        EXPECT_FALSE(profile.show_source_hover_preview) << c.name;
        EXPECT_FALSE(profile.show_overlay_preview) << c.name;
        EXPECT_EQ(profile.use_floating_ui, c.floatingUi) << c.name;
        EXPECT_FALSE(profile.use_glass_blur) << c.name;
        EXPECT_EQ(profile.functionality_level, static_cast<std::int32_t>(c.level)) << c.name;
    }
}

// Uses the update record where the test above uses the create record, so the same conversion is
// checked for both.
TEST(CollectionProfileFromArgs, NullTextsTakeTheirFallbacksAndGivenTextsAreKept)
{
    OrvexRuntimeCoreCollectionUpdateArgs args{};
    args.size = sizeof(args);
    Core::CollectionProfileRecord profile = CollectionProfileFromArgs(args);
    EXPECT_EQ(profile.brand_font, L"Arial");
    EXPECT_EQ(profile.host_name, L"Host");
    EXPECT_EQ(profile.host_headline, L"");
    EXPECT_EQ(profile.assets_directory, L"");

    // An empty text is not a null one: it must be kept as empty, where null gave "Arial" just
    // above.
    args.brandFont = u"";
    // The last character takes two UTF-16 units. Where wchar_t has 32 bits they must be joined
    // into one wide character, so copying unit by unit would fail the comparison.
    args.hostName = u"Ana \U0001F600";
    args.defaultCameraId = u"camera-1";
    args.assetsDirectory = u"/srv/assets";
    // The args object is reused, so only the fields assigned here differ from the first half.
    // Neither bit needs a marker to switch on the two choices checked at the end.
    args.flags = 0x2 | 0x100000;
    profile = CollectionProfileFromArgs(args);
    EXPECT_EQ(profile.brand_font, L"");
    EXPECT_EQ(profile.host_name, L"Ana \U0001F600");
    EXPECT_EQ(profile.default_camera_id, L"camera-1");
    EXPECT_EQ(profile.assets_directory, L"/srv/assets");
    EXPECT_TRUE(profile.show_simplified_scene_preview);
    EXPECT_TRUE(profile.use_glass_blur);
}

} // namespace
