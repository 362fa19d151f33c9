// Audio control on a running session over a database of its own: input changes reach
// the live graph and the source's settings, a refused store puts the graph back, an
// input that is not running only has its settings changed, and the saved mixer comes
// back at start-up, or start-up's restore fails on a meter setting it cannot read.

#include "runtime/abi/views/AudioGraphView.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/audio/filters/AudioFilterRecords.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionAudioGraph.h"
#include "runtime/session/AudioControlRequest.h"
#include "tests/audio/support/AudioTestBlocks.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

namespace A = Orvex::Native::Audio;
namespace Core = Orvex::Native::Core;
using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
using namespace Orvex::Tests::Audio;

// The audio domain of a filter edit's completion.
constexpr std::uint32_t kAudioFilterDomain = 2;

// Returns a pointer into the record that was passed, or null when the key is absent. A temporary
// record is fine as long as the value is read in the same expression, as in Setting(Source(id),
// key)->doubleValue. Keeping that pointer for a later statement would leave it dangling.
const Core::SettingValue* Setting(const Core::SourceDefinitionRecord& source, const std::wstring& key)
{
    for (const Core::SourceSettingRecord& setting : source.settings)
    {
        if (setting.key == key)
        {
            return &setting.value;
        }
    }
    return nullptr;
}

// Gives each test a session with a running audio graph and a database in its own folder.
// PlaceSource stores an input, RegisterLive adds it to the graph under the same id, and Control
// applies a request. The results are then read on two sides: LiveInput looks in a graph snapshot
// and Source in the stored domain. An input that was placed but not registered has just the stored
// side.
class AudioControlSession : public ::testing::Test
{
protected:
    void SetUp() override { Start(); }
    void TearDown() override { End(); }

    // Can run again over the same folder, because the initial setup is completed just when the
    // database still asks for it. End must have released the earlier session first.
    void Start()
    {
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        AppendMotionSessionRows(tables);
        AppendSourceProviderSessionRows(tables);
        AppendAudioSessionRows(tables);
        session = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)}, tables);
        ASSERT_NE(session->CoreSession(), nullptr);
        // The graph can fail to start while the session itself is constructed, so the start-up
        // message is printed as the reason.
        ASSERT_NE(session->AudioGraph(), nullptr) << std::string(session->Outcome().audioStartupMessage.begin(),
                                                                 session->Outcome().audioStartupMessage.end());
        Core::CoreSession& core = *session->CoreSession();
        // A new database has no collection yet. Completing the setup gives it an active one, which
        // PlaceSource looks for.
        if (core.IsInitialSetupPending())
        {
            Core::CollectionRecord collection;
            collection.name = L"Show";
            collection.functionality_level = Core::kProFunctionalityLevel;
            Core::LayoutRecord layout;
            layout.name = L"Main";
            ASSERT_TRUE(core.CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        }
    }
    void End()
    {
        // TearDown runs after a failed Start as well, when there may be no session to end.
        if (session)
        {
            session->BeginDestroy();
            session.reset();
        }
    }

    // A source placed in the collection's first scene; its id is the input id.
    std::wstring PlaceSource(const std::wstring& provider, const std::wstring& name)
    {
        // The checks in this function are EXPECT, because the ASSERT forms of the test library
        // return without a value and cannot be used in a function that returns a text.
        Core::CoreSession& core = *session->CoreSession();
        const auto domain = core.AcquireDomainState();
        const auto active = std::find_if(domain->collections.begin(), domain->collections.end(),
                                         [](const Core::CollectionRecord& c) { return c.is_active; });
        EXPECT_NE(active, domain->collections.end());
        std::wstring scene;
        std::wstring layout;
        // Takes the first scene of the active collection; the empty text marks that none has been
        // found yet. The layout is chosen in the same way below.
        for (const Core::SceneRecord& candidate : domain->scenes)
        {
            if (candidate.collection_id == active->id && scene.empty())
            {
                scene = candidate.id;
            }
        }
        for (const Core::LayoutRecord& candidate : domain->layouts)
        {
            if (candidate.collection_id == active->id && layout.empty())
            {
                layout = candidate.id;
            }
        }
        // Kept for tests that address the scene or its layout in a request. A later call
        // overwrites them, with the same first scene as long as the collection's order has not
        // changed.
        sceneId = scene;
        layoutId = layout;
        Core::SourceDefinitionRecord source;
        Core::SceneItemRecord item;
        EXPECT_TRUE(core.CreateSourceInScene(scene, layout, provider, name, true, source, item).Succeeded());
        // The core fills source with the record it stored, so this is the assigned id and not one
        // chosen by the test.
        return source.id;
    }
    // Stands in for a started capture: the graph gets an input whose id equals the stored source's
    // id. That shared id is what lets one request reach both the graph and the settings.
    void RegisterLive(const std::wstring& id)
    {
        A::AudioGraphConfig config;
        session->AudioGraph()->RegisterInput(Input(id, config, 8));
    }
    // The result points into the given snapshot, or is null when the input is not in the graph. A
    // caller that keeps the pointer has to keep the snapshot in a variable as well.
    const A::AudioInputGraphSnapshot* LiveInput(const A::AudioGraphSnapshot& snapshot, const std::wstring& id)
    {
        for (const A::AudioInputGraphSnapshot& input : snapshot.inputs)
        {
            if (input.id == id)
            {
                return &input;
            }
        }
        return nullptr;
    }
    Core::SourceDefinitionRecord Source(const std::wstring& id)
    {
        // Acquires the current domain on each call, so a change just made by a request is visible.
        // The record is returned by value because the snapshot is released at the end of the
        // function.
        const auto domain = session->CoreSession()->AcquireDomainState();
        for (const Core::SourceDefinitionRecord& source : domain->source_definitions)
        {
            if (source.id == id)
            {
                return source;
            }
        }
        // Marks the test as failed but lets it continue with an empty record, in which Setting
        // finds nothing.
        ADD_FAILURE() << "no source";
        return {};
    }
    RuntimeResult Control(AudioControlRequest request) { return session->ApplyAudioControl(request); }
    // Makes the store fail from outside the session: a second connection adds triggers that abort
    // changes to the source settings table. They are part of the database, so they stay in force
    // after this connection is closed, for the rest of the test.
    void RefuseSourceSettingWrites()
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((folder.Path() / "core.db").c_str(), &db), SQLITE_OK);
        // The session has the same database open. Waiting up to 30 seconds for its lock avoids a
        // failure that has nothing to do with the test.
        sqlite3_busy_timeout(db, 30000);
        // A save may insert, update or delete rows, so all three are blocked. Leaving one out
        // could let part of a change through.
        for (const char* when : {"INSERT", "UPDATE", "DELETE"})
        {
            const std::string sql = std::string("CREATE TRIGGER refuse_") + when + " BEFORE " + when +
                                    " ON core_source_settings BEGIN SELECT RAISE(ABORT, 'refused'); END;";
            // A soft check, so that the connection is still closed after a failure.
            EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        }
        sqlite3_close(db);
    }

    Orvex::Tests::TemporaryFolder folder;
    ScopedCapture capture;
    std::unique_ptr<ApplicationSession> session;
    std::wstring sceneId;
    std::wstring layoutId;
};

// Takes one running input through two accepted changes and two refused ones. Accepted changes must
// show in the graph and in the settings; after a refusal the graph must be back at its earlier
// value.
TEST_F(AudioControlSession, ALiveInputChangesInTheGraphAndItsSourceAndComesBackWhenTheStoreIsRefused)
{
    const std::wstring id = PlaceSource(L"AudioInput", L"Mic");
    RegisterLive(id);

    AudioControlRequest volume;
    volume.operation = 1;
    volume.targetId = id;
    volume.value = 0.5;
    ASSERT_TRUE(Control(volume).Succeeded());
    // 0.5 has an exact form as float and as double, so the graph's value and the stored one can be
    // compared without a tolerance.
    EXPECT_EQ(LiveInput(session->AudioGraph()->Snapshot(), id)->gain, 0.5f);
    ASSERT_NE(Setting(Source(id), L"audio.gain"), nullptr);
    EXPECT_EQ(Setting(Source(id), L"audio.gain")->doubleValue, 0.5);

    AudioControlRequest send;
    send.operation = 7;
    send.targetId = id;
    send.bus = 2;
    send.value = 0.75;
    send.leftGain = 1.0;
    send.rightGain = 1.0;
    send.enabled = true;
    // The request asks for mute and solo together. Solo wins: the send ends up soloed and not
    // muted, both in the graph and in the settings.
    send.muted = 1;
    send.solo = true;
    ASSERT_TRUE(Control(send).Succeeded());
    // Copies the send out of the temporary snapshot, which is gone after this statement. Bus 2 is
    // the one whose settings carry the letter B.
    const A::AudioRouteSend applied = LiveInput(session->AudioGraph()->Snapshot(), id)->routeSends[2];
    EXPECT_TRUE(applied.solo);
    EXPECT_FALSE(applied.muted);
    EXPECT_FALSE(Setting(Source(id), L"audio.route.bus.B.muted")->booleanValue);
    EXPECT_TRUE(Setting(Source(id), L"audio.route.bus.B.solo")->booleanValue);

    RefuseSourceSettingWrites();
    volume.value = 0.25;
    EXPECT_TRUE(Control(volume).Failed());
    // The gain is 0.5 from the accepted request and not the refused 0.25.
    EXPECT_EQ(LiveInput(session->AudioGraph()->Snapshot(), id)->gain, 0.5f);
    AudioControlRequest mute;
    mute.operation = 2;
    mute.targetId = id;
    mute.muted = 1;
    // The triggers still stand, so a different operation is refused too and its change is also
    // taken back.
    EXPECT_TRUE(Control(mute).Failed());
    EXPECT_FALSE(LiveInput(session->AudioGraph()->Snapshot(), id)->muted);
}

// The input is placed but never registered, so the requests have just the stored settings to
// change. The last check of the graph confirms that they did not create a live input along the
// way.
TEST_F(AudioControlSession, AnInputThatIsNotRunningOnlyHasItsStoredSettingsChanged)
{
    const std::wstring id = PlaceSource(L"AudioInput", L"Idle mic");
    ASSERT_EQ(LiveInput(session->AudioGraph()->Snapshot(), id), nullptr);
    AudioControlRequest toggle;
    toggle.operation = 3;
    toggle.targetId = id;
    // There is no stored mute setting yet, and the first toggle writes true. The absent setting is
    // thus treated as not muted.
    ASSERT_TRUE(Control(toggle).Succeeded());
    ASSERT_NE(Setting(Source(id), L"audio.muted"), nullptr);
    EXPECT_TRUE(Setting(Source(id), L"audio.muted")->booleanValue);
    ASSERT_TRUE(Control(toggle).Succeeded());
    EXPECT_FALSE(Setting(Source(id), L"audio.muted")->booleanValue);
    // The third toggle leaves the input muted, which is the starting point the scene toggle below
    // needs.
    ASSERT_TRUE(Control(toggle).Succeeded());
    EXPECT_EQ(LiveInput(session->AudioGraph()->Snapshot(), id), nullptr);

    // The scene's only input is muted: the scene toggle unmutes it.
    AudioControlRequest scene;
    // A scene request names its scene in targetId and carries the layout id in the name field.
    scene.operation = 20;
    scene.targetId = sceneId;
    scene.name = layoutId;
    ASSERT_TRUE(Control(scene).Succeeded());
    EXPECT_FALSE(Setting(Source(id), L"audio.muted")->booleanValue);
    // With the input now audible, the same request mutes it again, so the direction follows the
    // current state of the scene.
    ASSERT_TRUE(Control(scene).Succeeded());
    EXPECT_TRUE(Setting(Source(id), L"audio.muted")->booleanValue);
    // The scene is still valid here, so the refusal comes from the layout alone.
    scene.name = L"no-such-layout";
    EXPECT_EQ(Control(scene).code, RuntimeCode::NotFound);
}

// Covers two requests that touch several routes at once. The monitoring toggle needs its routes to
// agree before it changes them, and the properties request is checked as a whole before any of it
// is applied.
TEST_F(AudioControlSession, MonitoringThatDiffersBetweenRoutesIsRefusedAndPropertiesCheckEveryElement)
{
    const std::wstring id = PlaceSource(L"AudioInput", L"Mic");
    RegisterLive(id);
    A::AudioGraphSession& graph = *session->AudioGraph();
    // The two monitor routes are set up alike except for the mute, which is on for route 2. A
    // toggle would have no single state to turn around, so it must be refused.
    graph.ConfigureInputMonitorSend(id, 1, 1.0f, true, false, false, 0.0f, true);
    graph.ConfigureInputMonitorSend(id, 2, 1.0f, true, true, false, 0.0f, true);
    AudioControlRequest toggle;
    toggle.operation = 18;
    toggle.targetId = id;
    const RuntimeResult mixed = Control(toggle);
    EXPECT_EQ(mixed.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(mixed.message, L"Monitoring differs between assigned channels. Change it in each monitoring channel.");
    // With the same values on both routes the toggle has one common state, and it mutes both.
    graph.ConfigureInputMonitorSend(id, 2, 1.0f, true, false, false, 0.0f, true);
    ASSERT_TRUE(Control(toggle).Succeeded());
    // Held in a variable because input points into it. After the next change both are read again,
    // since a snapshot does not follow the graph.
    A::AudioGraphSnapshot snapshot = graph.Snapshot();
    const A::AudioInputGraphSnapshot* input = LiveInput(snapshot, id);
    EXPECT_TRUE(input->monitorSends[1].muted);
    EXPECT_TRUE(input->monitorSends[2].muted);
    EXPECT_TRUE(Setting(Source(id), L"audio.route.monitor.2.muted")->booleanValue);

    AudioControlRequest properties;
    properties.operation = 17;
    properties.targetId = id;
    AudioInputPropertiesRequest& p = properties.properties;
    p.wellFormed = true;
    p.volume = 0.3;
    p.channelMode = 2;
    p.syncOffsetMilliseconds = 10;
    AudioInputBusSendElement element;
    element.size = 36;
    element.bus = 1;
    element.gain = element.leftGain = element.rightGain = 1.0f;
    element.enabled = 1;
    // The same bus is listed twice, although each element is valid by itself. The request is
    // refused before its volume of 0.3 is applied: the gain stays 1.0 in the graph and no gain is
    // stored.
    p.sends = {element, element};
    const RuntimeResult duplicate = Control(properties);
    EXPECT_EQ(duplicate.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(duplicate.message, L"Choose supported audio bus settings.");
    EXPECT_EQ(LiveInput(graph.Snapshot(), id)->gain, 1.0f);
    EXPECT_EQ(Setting(Source(id), L"audio.gain"), nullptr);

    p.sends = {element};
    ASSERT_TRUE(Control(properties).Succeeded());
    snapshot = graph.Snapshot();
    input = LiveInput(snapshot, id);
    EXPECT_EQ(input->gain, 0.3f);
    EXPECT_EQ(input->channelMode, 2u);
    // The offset arrives in milliseconds and is kept in frames. 10 milliseconds become 480 frames,
    // which is 48 frames for each millisecond.
    EXPECT_EQ(input->syncOffsetFrames, 480);
    EXPECT_TRUE(input->routeSends[1].enabled);
    EXPECT_EQ(Setting(Source(id), L"audio.syncOffsetFrames")->int64Value, 480);
    // Bus 1 is stored under the letter A, just as bus 2 was under B in the first test.
    EXPECT_TRUE(Setting(Source(id), L"audio.route.bus.A.enabled")->booleanValue);
}

// The request carries a selection of flags and an on or off value. Both are tested, with one good
// request between the two bad ones.
TEST_F(AudioControlSession, TheSceneFadeOptionTakesExactlyOneFlag)
{
    const std::wstring id = PlaceSource(L"AudioInput", L"Mic");
    RegisterLive(id);
    AudioControlRequest fade;
    fade.operation = 19;
    fade.targetId = id;
    fade.muted = 1;
    // 0x300 has two bits set, 0x100 and 0x200, so it does not name a single option and is refused.
    // 0x400 has one bit and sets the exclusion from fading in.
    fade.flags = 0x300;
    EXPECT_EQ(Control(fade).message, L"The fade setting could not be changed. Try again.");
    fade.flags = 0x400;
    ASSERT_TRUE(Control(fade).Succeeded());
    EXPECT_TRUE(Setting(Source(id), L"audio.fade.excludeIn")->booleanValue);
    // The flag is still the valid one, so it is the value 2 that is refused. The accepted request
    // above used 1.
    fade.muted = 2;
    EXPECT_EQ(Control(fade).code, RuntimeCode::InvalidArgument);
}

// Builds three different inputs and reads them back through the view: a running one with a placed
// source, a placed one that is not running, and a running one without a source. The view must list
// all three and fill in settings and scenes for those that have a source.
TEST_F(AudioControlSession, TheGraphViewShowsCriticalInputsFadesAndTheScenesThatUseThem)
{
    const std::wstring critical = PlaceSource(L"AudioInput", L"Host mic");
    const std::wstring quiet = PlaceSource(L"AudioInput", L"Room mic");
    RegisterLive(critical);
    A::AudioInputDescriptor odd = Input(L"odd-origin", A::AudioGraphConfig{}, 8);
    // An origin kind that the view does not pass on: it is expected to appear as 1.
    odd.originKind = 9;
    session->AudioGraph()->RegisterInput(odd);
    Core::SourceDefinitionRecord source = Source(critical);
    // The settings are copied and extended, while the untouched list in source goes along as the
    // expected earlier state. Both are therefore needed in the call.
    std::vector<Core::SourceSettingRecord> settings = source.settings;
    // A scope above the range is stored on purpose. The view reports it as 2, so the limit is
    // applied when the record is built.
    settings.push_back({L"audio.criticalScope", Core::SettingValue::Int64(7)});
    settings.push_back({L"audio.fade.useOut", Core::SettingValue::Boolean(true)});
    ASSERT_TRUE(session->CoreSession()
                    ->SetSourceDefinitionSettings(critical, settings, &source.settings, false, {})
                    .Succeeded());
    AudioControlRequest mute;
    mute.operation = 2;
    mute.targetId = critical;
    mute.muted = 1;
    ASSERT_TRUE(Control(mute).Succeeded());
    // The second input is not running, so its mute is found just in the stored settings. The scene
    // counts as fully muted when both kinds of input are.
    mute.targetId = quiet;
    ASSERT_TRUE(Control(mute).Succeeded());

    OrvexRuntimeAudioGraphSnapshot record{};
    // The record starts zeroed and states its own size before the call. The view allocates what it
    // points to, which is handed back at the end of the test.
    record.size = sizeof(record);
    OrvexRuntimeStatus status = PrepareAudioGraphView(*session, record);
    ASSERT_EQ(status.code, 0u);
    // The status is disposed after its code has been checked, as it is a record of its own beside
    // the snapshot.
    DisposeRuntimeStatus(status);
    const auto find = [&](const std::wstring& id) -> const OrvexRuntimeAudioInputSnapshot*
    {
        // The view holds 16-bit text, so the id is widened or cut character by character to
        // compare. That is enough for the ASCII ids used here.
        const std::u16string wanted(id.begin(), id.end());
        for (std::uint64_t i = 0; i < record.inputCount; ++i)
        {
            const OrvexRuntimeTextView& view = record.inputs[i].id;
            // The text is built from pointer and length, so the comparison does not depend on a
            // closing zero.
            if (std::u16string(view.data, view.length) == wanted)
            {
                return &record.inputs[i];
            }
        }
        return nullptr;
    };
    const OrvexRuntimeAudioInputSnapshot* host = find(critical);
    const OrvexRuntimeAudioInputSnapshot* room = find(quiet);
    const OrvexRuntimeAudioInputSnapshot* oddInput = find(L"odd-origin");
    ASSERT_NE(host, nullptr);
    ASSERT_NE(room, nullptr) << "the placed source that is not running is listed";
    ASSERT_NE(oddInput, nullptr);
    EXPECT_EQ(oddInput->originKind, 1u);
    EXPECT_EQ(host->criticalScope, 2u) << "7 is held to the highest scope";
    EXPECT_EQ(host->criticalState & 1u, 1u) << "muted";
    EXPECT_EQ(room->criticalScope, 0u);
    EXPECT_EQ(room->criticalState, 0u);
    EXPECT_EQ(room->activity, 2u);
    // The mask picks five bits. 0x1200 is 0x1000 and 0x200, so the other three must be clear.
    EXPECT_EQ(host->monitoringFlags & 0x1F00u, 0x1200u) << "fade out, settings known";
    EXPECT_EQ(host->monitoringFlags & 0x7u, 2u) << "no monitor route on";
    EXPECT_EQ(host->sendCount, 9u);
    EXPECT_EQ(host->monitorSendCount, 8u);
    ASSERT_GE(record.sceneAudioCount, 1u);
    const OrvexRuntimeSceneAudioSnapshot& scene = record.sceneAudio[0];
    // The graph holds the input without a source as well, but the scene counts just the two
    // sources that were placed in it.
    EXPECT_EQ(scene.inputIdCount, 2u);
    EXPECT_EQ(scene.allMuted, 1u) << "both inputs of the scene are muted";
    EXPECT_NE(record.activeCollectionId.data, nullptr);
    // Frees the memory behind the record. The pointers host, room and oddInput lead into it, so
    // this has to come after the last check.
    DisposeOwnedRecord<OwnedAudioGraphSnapshot>(&record);
}

// Follows a filter from the core to the graph: the core creates the record and the session
// completes the edit, which refreshes the bus. Then it shows that an unknown bus is refused
// without disturbing the chain, and which owners are accepted at all.
TEST_F(AudioControlSession, AnAudioFilterEditOfABusNamedByItsLetterReachesTheGraph)
{
    Core::CoreSession& core = *session->CoreSession();
    const auto add = [&](const std::wstring& owner)
    {
        // A copy of the domain from before the filter is created. Completing the edit needs this
        // earlier state, so it cannot be acquired after CreateFilterNode.
        const Core::DomainSnapshot previous = *core.AcquireDomainState();
        Core::FilterNodeRecord node;
        const Core::CoreResult created = core.CreateFilterNode(Core::FilterNodeOwnerKinds::AudioMix, owner,
                                                               A::kAudioInvertPolarityFilterKind, node, {});
        // Creating the filter changes the stored records. This second call gets the core's result
        // and carries the change into the graph.
        return session->CompleteCoreFilterOperation(created, previous, Core::FilterNodeOwnerKinds::AudioMix, owner,
                                                    kAudioFilterDomain, {});
    };
    ASSERT_TRUE(add(L"B").Succeeded());
    EXPECT_EQ(session->AudioGraph()->FilterStats().filteredBusCount, 1u);
    EXPECT_EQ(TryMapAudioBusText(L"B"), std::optional<std::uint32_t>(2u));

    const Core::DomainSnapshot domain = *core.AcquireDomainState();
    // No bus has the letter Z. The count of filtered buses is read again afterwards to show that
    // bus B kept its filter.
    const RuntimeResult unknown = session->RefreshAudioFilterChain(Core::FilterNodeOwnerKinds::AudioMix, L"Z", domain);
    EXPECT_EQ(unknown.code, RuntimeCode::NotFound);
    EXPECT_EQ(unknown.message, L"The selected audio mix is unavailable.");
    EXPECT_EQ(session->AudioGraph()->FilterStats().filteredBusCount, 1u);

    // Who may carry audio filters, asked before an edit is made.
    const std::wstring mic = PlaceSource(L"AudioInput", L"Mic");
    RegisterLive(mic);
    struct Case
    {
        std::int32_t kind;
        std::wstring owner;
        RuntimeCode code;
    };
    // Accepted owners are a bus, also when written as "bus e", and an input that is in the graph.
    // An input id the graph does not know is not found, while a source owner is an invalid
    // argument even though the same id is a running input.
    const Case owners[] = {
        {Core::FilterNodeOwnerKinds::AudioMix, L"bus e", RuntimeCode::Success},
        {Core::FilterNodeOwnerKinds::AudioMix, L"Z", RuntimeCode::NotFound},
        {Core::FilterNodeOwnerKinds::AudioInput, mic, RuntimeCode::Success},
        {Core::FilterNodeOwnerKinds::AudioInput, L"not-running", RuntimeCode::NotFound},
        {Core::FilterNodeOwnerKinds::Source, mic, RuntimeCode::InvalidArgument},
    };
    for (const Case& item : owners)
    {
        EXPECT_EQ(session->ValidateAudioFilterOwner(item.kind, item.owner).code, item.code)
            << std::string(item.owner.begin(), item.owner.end());
    }
}

// The tables have no audio rows, so the session runs without a graph. Each entry point must then
// answer with a failure instead of using the absent graph.
TEST(AudioControlWithoutGraph, EveryOperationIsUnavailable)
{
    Orvex::Tests::TemporaryFolder folder;
    ScopedCapture capture;
    ApplicationSessionTables tables = CoreAndGraphicsRows();
    ApplicationSession session({DatabaseArgument(folder)}, tables);
    ASSERT_EQ(session.AudioGraph(), nullptr);
    // Goes through the operation numbers from 0 to 21, which include the ones used by the tests
    // above. The answer does not depend on the number, because the graph is missing for all of
    // them.
    for (std::uint32_t operation = 0; operation <= 21; ++operation)
    {
        AudioControlRequest request;
        request.operation = operation;
        const RuntimeResult result = session.ApplyAudioControl(request);
        EXPECT_EQ(result.code, RuntimeCode::Failed) << operation;
        // The text names the engine part, which the wording filter keeps from the user.
        EXPECT_EQ(result.message, L"Request could not be completed.") << operation;
    }
    A::AudioMeterFrameSnapshot frame;
    // Starts as true, so that finding false afterwards proves the call wrote it.
    bool hasFrame = true;
    EXPECT_EQ(session.CopyAudioMeterFrame(frame, hasFrame).message, L"Audio is unavailable.");
    EXPECT_FALSE(hasFrame);
    A::AudioGraphSnapshot snapshot;
    EXPECT_EQ(session.CopyAudioGraphSnapshot(snapshot).code, RuntimeCode::Failed);
    // The failed copy leaves the host's record as it was, byte for byte.
    OrvexRuntimeAudioGraphSnapshot record;
    // Fills the record with a recognizable byte, then sets the size the call needs. The copy for
    // the comparison is taken after that, so the size does not count as a change.
    std::memset(&record, 0x3C, sizeof(record));
    record.size = sizeof(record);
    const OrvexRuntimeAudioGraphSnapshot before = record;
    OrvexRuntimeStatus status = PrepareAudioGraphView(session, record);
    EXPECT_EQ(status.code, 8u);
    // A failed call also returns a status that has to be disposed.
    DisposeRuntimeStatus(status);
    EXPECT_EQ(std::memcmp(&record, &before, sizeof(record)), 0);
    session.BeginDestroy();
}

// Restores the meter settings from the core into a graph that the test starts itself. The session
// has no audio rows, so its own start-up does not interfere. The second half passes texts straight
// to the parser to show which spellings it knows.
TEST(PersistedAudioRestore, SavedMeterSettingsComeBackAndOnlyTheExactTextsAreKnown)
{
    Orvex::Tests::TemporaryFolder folder;
    ScopedCapture capture;
    ApplicationSession session({DatabaseArgument(folder)}, CoreAndGraphicsRows());
    ASSERT_NE(session.CoreSession(), nullptr);
    Core::CoreSession& core = *session.CoreSession();
    A::AudioGraphSession graph;
    graph.Start(A::AudioGraphConfig{});
    // With no meter setting saved by the test, the restore still succeeds, so a new database is no
    // error.
    EXPECT_TRUE(RestoreAudioDefinitions(core, graph).Succeeded());

    ASSERT_TRUE(core.SetSettingValue(L"audio.meter.decayRate", Core::SettingValue::Text(L"Slow")).Succeeded());
    ASSERT_TRUE(core.SetSettingValue(L"audio.meter.peakType", Core::SettingValue::Text(L"True")).Succeeded());
    EXPECT_TRUE(RestoreAudioDefinitions(core, graph).Succeeded());
    EXPECT_EQ(graph.MeterSettings().decayRate, A::AudioMeterDecayRate::Slow);
    EXPECT_EQ(graph.MeterSettings().peakType, A::AudioPeakMeterType::True);

    // The core keeps such texts out of its settings, so the rule is shown on the texts.
    struct Case
    {
        const wchar_t* decay;
        const wchar_t* peak;
        const wchar_t* message;
    };
    // The texts must match exactly: "fast" fails for its case and " Fast" for its space, and an
    // empty text is not taken as a default. The first three rows fail on the decay, the other two
    // on the peak type after a valid decay.
    const Case refused[] = {
        {L"fast", L"Sample", L"Audio meter decay setting is not available."},
        {L" Fast", L"Sample", L"Audio meter decay setting is not available."},
        {L"", L"Sample", L"Audio meter decay setting is not available."},
        {L"Medium", L"true", L"Audio peak meter setting is not available."},
        {L"Medium", L"Sample peak", L"Audio peak meter setting is not available."},
    };
    for (const Case& item : refused)
    {
        // Starts with values that the refused rows do not contain. In the rows with "Medium" the
        // decay is valid and the peak type is not, yet the decay must remain Slow, so nothing is
        // written until both texts are known.
        A::AudioMeterSettings settings{A::AudioMeterDecayRate::Slow, A::AudioPeakMeterType::True};
        const RuntimeResult parsed = ParseAudioMeterSettings(item.decay, item.peak, settings);
        EXPECT_EQ(parsed.code, RuntimeCode::InvalidArgument);
        EXPECT_EQ(parsed.message, item.message);
        EXPECT_EQ(settings.decayRate, A::AudioMeterDecayRate::Slow);
    }
    A::AudioMeterSettings settings;
    ASSERT_TRUE(ParseAudioMeterSettings(L"Medium", L"Sample", settings).Succeeded());
    EXPECT_EQ(settings.decayRate, A::AudioMeterDecayRate::Medium);
    EXPECT_EQ(settings.peakType, A::AudioPeakMeterType::Sample);
    // The graph belongs to the test and not to the session, so it is stopped here and not by the
    // session's shutdown.
    graph.Stop();
    session.BeginDestroy();
}

} // namespace
