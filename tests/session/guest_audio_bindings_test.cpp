// The guests' and host inputs' audio inputs on a started session with a running mix
// graph: counting providers stand in for the guest media and microphone providers, the
// guest facts are handed in as the source pass hands them, and the graph shows the
// inputs, sends and monitor routes the pass made.

#include "support/source_sync_providers.h"

#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/media/providers/SourceIdentityTexts.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/PersistedAudioControls.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace
{

namespace A = Orvex::Native::Audio;
namespace Core = Orvex::Native::Core;
namespace GuestArea = Orvex::Native::Guest;
using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
using GuestArea::GuestParticipantStage;
using SourceSyncProviders::CountingFactory;

constexpr std::uint32_t kAudio = 2;
// Participant and the calls to GuestParticipantAudioSourceId have to use the same room, since the
// demanded ids are built from room and guest id together.
constexpr wchar_t kRoom[] = L"room";
// Buses A and B: backstage and on screen are told apart by their sends.
constexpr A::AudioBusId kBackstageBus = 1;
// Bus 0 has no constant of its own: it is what the coordinator's setting "master" resolves to, and
// it appears as 0u in the stage test.
constexpr A::AudioBusId kOnScreenBus = 2;

// Builds a guest who is ready to be heard, so a test only changes the one fact it is about, such
// as connected, speakerEnabled or coordinator.
GuestArea::GuestParticipantRecord Participant(std::wstring id, std::wstring name, GuestParticipantStage stage)
{
    GuestArea::GuestParticipantRecord participant;
    participant.roomId = kRoom;
    participant.id = std::move(id);
    participant.name = std::move(name);
    participant.stage = stage;
    participant.connected = true;
    return participant;
}

// Leaves the audio and speaker switches at the record's defaults; tests that need a silent host
// input turn audioEnabled off afterwards.
GuestArea::GuestHostInputRecord Host(std::wstring id, std::wstring name, std::wstring microphone,
                                     GuestParticipantStage stage)
{
    GuestArea::GuestHostInputRecord input;
    input.id = std::move(id);
    input.name = std::move(name);
    input.audioInputId = std::move(microphone);
    input.stage = stage;
    return input;
}

// The position in routeSends is the bus id. Only the enabled flag counts here, so a send that is
// enabled but muted would still be listed. Monitor sends are kept apart and are checked through
// monitorSends.
std::set<A::AudioBusId> SentBuses(const A::AudioInputGraphSnapshot& input)
{
    std::set<A::AudioBusId> buses;
    for (A::AudioBusId bus = 0; bus < input.routeSends.size(); ++bus)
    {
        if (input.routeSends[bus].enabled)
        {
            buses.insert(bus);
        }
    }
    return buses;
}

// Holds a started session whose guest and microphone providers are replaced by counting ones. A
// test changes its guest facts, runs Pass, then compares three views: the counters of the
// factories, the binding tables of the session, and the inputs in the audio graph.
class GuestAudioBindings : public testing::Test
{
protected:
    void SetUp() override
    {
        // Both folders are redirected before the session is built, so that whatever it looks up
        // through them while starting lands in the temporary folder.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        AppendAudioSessionRows(tables);
        AppendMotionSessionRows(tables);
        AppendSourceProviderSessionRows(tables);
        AppendGuestSessionRows(tables);
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        // The checks from here on stop SetUp at the first missing service, since the helpers and
        // tests dereference these pointers without asking again.
        ASSERT_NE(session_->AudioGraph(), nullptr);
        ASSERT_NE(session_->SourceProviders(), nullptr);
        ASSERT_NE(session_->ActiveGuestSession(), nullptr) << session_->Outcome().guestStartupMessage;
        ASSERT_TRUE(CreateStudioCollection(*session_).Succeeded());
        // Replaced before any guest or host input exists, so the sessions a test opens come from
        // the counting factories.
        guests_ = Register(L"GuestMedia", 16);
        microphones_ = Register(L"AudioInput", 6);
        // The three settings use different spellings on purpose: "A" resolves to bus 1, " bus b "
        // with blanks and a prefix to bus 2, and "master" to bus 0.
        Set(L"guest.audioRoute.backstageBusId", Core::SettingValue::Text(L"A"));
        Set(L"guest.audioRoute.onScreenBusId", Core::SettingValue::Text(L" bus b "));
        Set(L"guest.audioRoute.coordinatorBusId", Core::SettingValue::Text(L"master"));
    }
    // Runs even when an assertion ended SetUp early. The session is told to begin its destruction
    // before the pointer is released.
    void TearDown() override
    {
        if (session_)
        {
            session_->BeginDestroy();
            session_.reset();
        }
    }

    // Swaps the provider registered under this key for a counting one. The result of the
    // unregistering is dropped because there may be nothing to remove. The caller keeps a share of
    // the factory, so it can change its behaviour and read its counters while the catalog uses it.
    std::shared_ptr<CountingFactory> Register(const std::wstring& key, std::uint32_t type)
    {
        (void)session_->SourceProviders()->UnregisterProvider(key);
        auto factory = std::make_shared<CountingFactory>(key, type, kAudio);
        EXPECT_TRUE(session_->SourceProviders()->RegisterProvider(factory).Succeeded());
        return factory;
    }

    void Set(const std::wstring& key, Core::SettingValue value)
    {
        // A failed ASSERT leaves only this helper, not the calling test, so the key is printed to
        // show which setting was refused.
        ASSERT_TRUE(session_->CoreSession()->SetSettingValue(key, std::move(value)).Succeeded()) << key;
    }

    // One pass under a generation newer than any the session's own refreshes took.
    RuntimeResult Pass(const GuestArea::GuestSnapshot& guest, const SourceIdSet& participants,
                       const SourceIdSet& onScreenHosts = {}, const SourceIdSet& recordedHosts = {},
                       const std::map<std::wstring, Lifecycle::GridAudioRoute>& participantRoutes = {},
                       const std::map<std::wstring, Lifecycle::GridAudioRoute>& hostRoutes = {})
    {
        const std::uint64_t generation = ++generation_;
        // The generation has to be recorded before the pass and be the same number, because a pass
        // under any other number succeeds without doing anything. A test that skipped this would
        // see no bindings and no error.
        session_->RecordGuestAudioGeneration(generation);
        return session_->SynchronizeGuestAudioRuntimeBindings(guest, participants, onScreenHosts, recordedHosts,
                                                              generation, participantRoutes, hostRoutes);
    }

    // Takes a new graph snapshot on each call and returns a copy, so two calls around a pass can
    // differ. The result is empty when the graph has no input with this id.
    std::optional<A::AudioInputGraphSnapshot> Input(const std::wstring& id) const
    {
        for (const A::AudioInputGraphSnapshot& input : session_->AudioGraph()->Snapshot().inputs)
        {
            if (input.id == id)
            {
                return input;
            }
        }
        return std::nullopt;
    }

    // Returns a copy: tables stored before a later pass keep showing the earlier state.
    ApplicationSession::GuestAudioBindingTables Tables() { return session_->GuestAudioBindingTablesSnapshot(); }

    // Declared first and therefore destroyed last, after the environment is restored and the
    // session with its database is gone.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    std::unique_ptr<ApplicationSession> session_;
    std::shared_ptr<CountingFactory> guests_;
    std::shared_ptr<CountingFactory> microphones_;
    // Starts far above the numbers the session counts up by itself; the first Pass runs as
    // 1000001.
    std::uint64_t generation_ = 1'000'000;
};

// All four guests are demanded throughout the first part, so what keeps a guest out is the
// generation, the connection or the stage, never a missing demand.
TEST_F(GuestAudioBindings, DemandedConnectedGuestsGetNamedInputsAndOnlyTheLatestGenerationActs)
{
    GuestArea::GuestSnapshot guest;
    guest.participants = {Participant(L"ann", L"  Ann ", GuestParticipantStage::OnScreen),
                          Participant(L"anon", L"", GuestParticipantStage::Backstage),
                          Participant(L"away", L"Away", GuestParticipantStage::OnScreen),
                          Participant(L"gone", L"Gone", GuestParticipantStage::Removed)};
    // Away stays on screen and demanded, which leaves the lost connection as the only reason for
    // having no input.
    guest.participants[2].connected = false;
    const std::wstring ann = GuestParticipantAudioSourceId(kRoom, L"ann");
    const std::wstring anon = GuestParticipantAudioSourceId(kRoom, L"anon");
    const std::wstring away = GuestParticipantAudioSourceId(kRoom, L"away");
    const std::wstring gone = GuestParticipantAudioSourceId(kRoom, L"gone");

    // A pass that a newer one overtook does nothing.
    session_->RecordGuestAudioGeneration(generation_ + 10);
    // The recorded generation is 1000010 and this pass carries 1000009. Being overtaken is
    // reported as success, so only the create counter shows that nothing happened.
    EXPECT_TRUE(session_->SynchronizeGuestAudioRuntimeBindings(guest, {ann, anon, away, gone}, {}, {}, generation_ + 9,
                                                               {}, {})
                    .Succeeded());
    EXPECT_TRUE(session_->SynchronizeGuestAudioRuntimeBindings(guest, {ann, anon, away, gone}, {}, {}, 0, {}, {})
                    .Succeeded());
    // Nor does one whose generation was never recorded.
    EXPECT_TRUE(session_->SynchronizeGuestAudioRuntimeBindings(guest, {ann, anon, away, gone}, {}, {}, generation_ + 11,
                                                               {}, {})
                    .Succeeded());
    // Covers all three calls above: the older generation, zero, and the one that is too new.
    EXPECT_EQ(guests_->counts->creates, 0);
    // Catches up with the recorded 1000010, so the next Pass runs as 1000011. Without this it
    // would use 1000001, which is below the recorded number.
    generation_ += 10;

    ASSERT_TRUE(Pass(guest, {ann, anon, away, gone}).Succeeded());
    EXPECT_EQ(guests_->counts->creates, 2) << "neither the disconnected nor the removed guest";
    EXPECT_EQ(guests_->counts->activations, 2);
    const ApplicationSession::GuestAudioBindingTables tables = Tables();
    ASSERT_EQ(tables.participants.size(), 2u);
    EXPECT_EQ(tables.participants.at(ann).participantId, L"ann");
    EXPECT_EQ(tables.participants.at(ann).roomId, kRoom);
    ASSERT_TRUE(Input(ann));
    // The name is trimmed before " audio" is added, so "  Ann " gives "Ann audio". An empty name
    // falls back to "Guest audio".
    EXPECT_EQ(Input(ann)->displayName, L"Ann audio");
    ASSERT_TRUE(Input(anon));
    EXPECT_EQ(Input(anon)->displayName, L"Guest audio");
    EXPECT_FALSE(Input(away));
    EXPECT_FALSE(Input(gone));
    // Demanded without a grid route: no bus send; monitor 0 of a new input follows the
    // active collection's choice for new inputs, muted.
    EXPECT_TRUE(SentBuses(*Input(ann)).empty());
    // Read from the collections instead of being written down as true or false, so the check
    // follows whatever the active collection is set to.
    bool monitorsNewInputs = false;
    for (const Core::CollectionRecord& collection : session_->CoreSession()->DomainState().collections)
    {
        monitorsNewInputs = monitorsNewInputs || (collection.is_active && collection.auto_assign_monitoring_channel);
    }
    EXPECT_EQ(Input(ann)->monitorSends[0].enabled, monitorsNewInputs);
    EXPECT_TRUE(Input(ann)->monitorSends[0].muted);

    // A guest who is not demanded gets nothing.
    ASSERT_TRUE(Pass(guest, {ann}).Succeeded());
    // Anon had a running input from the previous pass; dropping the id from the demand is enough
    // to remove it, although the guest is still connected.
    EXPECT_FALSE(Input(anon));
    EXPECT_EQ(Tables().participants.size(), 1u);
}

// Bus, monitor send and name are brought up to date on the running input. Opening a new session
// for each change would interrupt the guest's sound.
TEST_F(GuestAudioBindings, AStageChangeKeepsTheBindingAndMovesOnlyTheRoute)
{
    GuestArea::GuestSnapshot guest;
    guest.participants = {Participant(L"ann", L"Ann", GuestParticipantStage::OnScreen)};
    const std::wstring ann = GuestParticipantAudioSourceId(kRoom, L"ann");
    // The two flags are audible and monitored, in that order. Audible sends the input to the bus
    // of the guest's stage, and monitored asks for monitor 0.
    const std::map<std::wstring, Lifecycle::GridAudioRoute> audible = {{ann, {true, true}}};

    ASSERT_TRUE(Pass(guest, {ann}, {}, {}, audible).Succeeded());
    EXPECT_EQ(SentBuses(*Input(ann)), std::set<A::AudioBusId>{kOnScreenBus});
    EXPECT_TRUE(Input(ann)->monitorSends[0].enabled) << "grid monitoring with the speaker on";

    guest.participants[0].stage = GuestParticipantStage::Backstage;
    // The grid route still asks for monitoring in the next pass, so the speaker switch alone has
    // to turn monitor 0 off.
    guest.participants[0].speakerEnabled = false;
    ASSERT_TRUE(Pass(guest, {ann}, {}, {}, audible).Succeeded());
    // The counter still stands at 1 after two passes, so the stage change did not go through a
    // stop and a new start.
    EXPECT_EQ(guests_->counts->creates, 1) << "the running session is kept";
    EXPECT_EQ(SentBuses(*Input(ann)), std::set<A::AudioBusId>{kBackstageBus});
    EXPECT_FALSE(Input(ann)->monitorSends[0].enabled) << "a guest whose speaker is off is not monitored";

    // The guest is still backstage, so this shows that the coordinator role takes precedence over
    // the stage: bus 0 replaces bus 1 and is not added to it.
    guest.participants[0].coordinator = true;
    guest.participants[0].name = L"Ann B";
    ASSERT_TRUE(Pass(guest, {ann}, {}, {}, audible).Succeeded());
    EXPECT_EQ(SentBuses(*Input(ann)), std::set<A::AudioBusId>{0u}) << "the coordinator's bus";
    EXPECT_EQ(Input(ann)->displayName, L"Ann B audio");
}

// Follows one binding from participants to retiringParticipants and back. While an old session is
// still stopping, passes report a failure, and the same guest gets no second session beside it.
TEST_F(GuestAudioBindings, AGuestWhoLeavesIsTornDownAndOneThatDoesNotStopRetiresUntilItDoes)
{
    GuestArea::GuestSnapshot guest;
    guest.participants = {Participant(L"ann", L"Ann", GuestParticipantStage::OnScreen)};
    const std::wstring ann = GuestParticipantAudioSourceId(kRoom, L"ann");
    ASSERT_TRUE(Pass(guest, {ann}).Succeeded());

    // High enough for destroying to keep failing through both passes below; setting it back to 0
    // later lets the old session finish.
    guests_->behaviour->failDestroys = 100;
    guest.participants[0].connected = false;
    // The id is still demanded, but a disconnected guest does not count as wanted, so the pass
    // tears the binding down.
    const RuntimeResult leaving = Pass(guest, {ann});
    EXPECT_EQ(leaving.code, RuntimeCode::Failed);
    EXPECT_EQ(leaving.message, L"Guest audio is still stopping. Please try again.");
    EXPECT_TRUE(Tables().participants.empty());
    // The binding is moved and not dropped, so a later pass can try again to stop the session.
    EXPECT_EQ(Tables().retiringParticipants.size(), 1u);
    EXPECT_TRUE(Input(ann)) << "the graph input stays while the session may still deliver";

    // Wanted again while still stopping: the guest cannot start yet.
    guest.participants[0].connected = true;
    const RuntimeResult back = Pass(guest, {ann});
    EXPECT_EQ(back.code, RuntimeCode::Failed);
    // The text differs from the one above: there the pass could not finish a teardown, here it
    // could not start a guest who is wanted.
    EXPECT_EQ(back.message, L"Guest audio input is still stopping. Please try again.");
    EXPECT_EQ(guests_->counts->creates, 1);

    guests_->behaviour->failDestroys = 0;
    // One pass does both steps: it finishes the old session first and then opens the new one,
    // which brings the counter to 2.
    ASSERT_TRUE(Pass(guest, {ann}).Succeeded());
    EXPECT_TRUE(Tables().retiringParticipants.empty());
    EXPECT_EQ(Tables().participants.size(), 1u);
    EXPECT_EQ(guests_->counts->creates, 2);
}

// A pass that fails halfway must not leave some of its new guests running, and a binding whose
// session has died must not be taken for a healthy one.
TEST_F(GuestAudioBindings, AFailedStartLeavesNothingAndAnUnhealthySessionIsReplaced)
{
    GuestArea::GuestSnapshot guest;
    guest.participants = {Participant(L"ann", L"Ann", GuestParticipantStage::OnScreen),
                          Participant(L"bob", L"Bob", GuestParticipantStage::OnScreen)};
    const std::wstring ann = GuestParticipantAudioSourceId(kRoom, L"ann");
    const std::wstring bob = GuestParticipantAudioSourceId(kRoom, L"bob");
    // The second guest's start fails: the first, made in the same pass, is rolled back.
    int started = 0;
    // Runs before each creation. The comparison is evaluated before the assignment, so the first
    // call leaves failCreation false and the second, when started reaches 2, makes it true.
    // Whichever guest comes second is the one that fails.
    guests_->beforeCreate = [&] { guests_->behaviour->failCreation = ++started == 2; };
    const RuntimeResult failed = Pass(guest, {ann, bob});
    EXPECT_TRUE(failed.Failed());
    EXPECT_TRUE(Tables().participants.empty());
    EXPECT_FALSE(Input(ann));
    EXPECT_FALSE(Input(bob));
    // Checks the provider side of the rollback: the first guest's session was really destroyed and
    // not just removed from the tables.
    EXPECT_EQ(guests_->counts->instancesAlive, 0);

    // The hook holds a reference to a local counter and would go on overwriting failCreation, so
    // it is removed before the normal passes.
    guests_->beforeCreate = nullptr;
    guests_->behaviour->failCreation = false;
    ASSERT_TRUE(Pass(guest, {ann}).Succeeded());
    // Stops the session through the catalog, without the binding being told. The next pass has to
    // find out for itself that the session is no longer live.
    ASSERT_TRUE(session_->SourceProviders()->DeactivateSession(ann, 1).Succeeded());
    ASSERT_TRUE(Pass(guest, {ann}).Succeeded());
    // The four are the two starts of the failed pass, where the refused one counts too, then Ann's
    // new start, then the replacement.
    EXPECT_EQ(guests_->counts->creates, 4) << "a session that is not live is opened again";
    // One instance, not two: the dead session was destroyed when its replacement was opened.
    EXPECT_EQ(guests_->counts->instancesAlive, 1);
}

// A microphone is opened once however many host inputs use it. The binding is keyed by the device,
// and its buses are collected from the host inputs that are in use.
TEST_F(GuestAudioBindings, HostInputsOnOneMicrophoneShareABindingWithTheUnionOfTheirBuses)
{
    GuestArea::GuestSnapshot guest;
    // "USB Mic" and "  usb mic " are the same device, because blanks at the ends and letter case
    // are ignored. Four host inputs therefore name three microphones.
    guest.hostInputs = {Host(L"h1", L"Desk", L"USB Mic", GuestParticipantStage::OnScreen),
                        Host(L"h2", L"Other", L"  usb mic ", GuestParticipantStage::Backstage),
                        Host(L"h3", L"Recorded", L"Booth", GuestParticipantStage::OnScreen),
                        Host(L"h4", L"Silent", L"Desk Mic", GuestParticipantStage::OnScreen)};
    // H4 is listed as on screen in the pass below, so its audio switch alone keeps "Desk Mic" from
    // being opened.
    guest.hostInputs[3].audioEnabled = false;
    const std::wstring usb = GuestHostAudioEndpointBindingKey(L"USB Mic");
    const std::wstring booth = GuestHostAudioEndpointBindingKey(L"Booth");

    // The third argument lists the host inputs that are heard and the fourth those that are
    // recorded. Both need an open microphone, but only the first adds buses.
    ASSERT_TRUE(Pass(guest, {}, {L"h1", L"h2", L"h4"}, {L"h3"}).Succeeded());
    const ApplicationSession::GuestAudioBindingTables tables = Tables();
    ASSERT_EQ(tables.hosts.size(), 2u) << "the silent host input is neither heard nor recorded";
    EXPECT_EQ(microphones_->counts->creates, 2);
    // H1 is on screen and adds bus 2, h2 is backstage and adds bus 1.
    EXPECT_EQ(tables.hosts.at(usb).busIds, (std::set<A::AudioBusId>{kBackstageBus, kOnScreenBus}));
    ASSERT_TRUE(Input(usb));
    EXPECT_EQ(SentBuses(*Input(usb)), (std::set<A::AudioBusId>{kBackstageBus, kOnScreenBus}));
    // The normalized device name is part of the physical id; this is what lets the graph's other
    // inputs on the same microphone be recognized.
    EXPECT_EQ(Input(usb)->physicalInputId, L"capture:0|usb mic");
    EXPECT_EQ(Input(usb)->displayName, L"Desk") << "the first host input names the device";
    ASSERT_TRUE(Input(booth));
    EXPECT_TRUE(SentBuses(*Input(booth)).empty()) << "only recorded: no bus";

    // One of the two leaves the program: the shared binding keeps running on one bus.
    ASSERT_TRUE(Pass(guest, {}, {L"h1"}, {L"h3"}).Succeeded());
    EXPECT_EQ(microphones_->counts->creates, 2);
    // With h2 gone its bus 1 is taken away again, so the union is worked out anew in each pass.
    EXPECT_EQ(SentBuses(*Input(usb)), std::set<A::AudioBusId>{kOnScreenBus});
}

// Monitor 0 can be set by the pass or by the user. The flag monitorSendManaged records who owns
// it, so the pass switches off only what it took over itself.
TEST_F(GuestAudioBindings, GridRoutesAndAutoMonitoringOwnAHostsMonitorSendUntilTheyLetGo)
{
    GuestArea::GuestSnapshot guest;
    guest.hostInputs = {Host(L"h1", L"Desk", L"USB Mic", GuestParticipantStage::OnScreen)};
    const std::wstring usb = GuestHostAudioEndpointBindingKey(L"USB Mic");
    // Not audible but monitored, which separates the two flags: no bus send appears, yet monitor 0
    // is on.
    const std::map<std::wstring, Lifecycle::GridAudioRoute> silentMonitored = {{L"h1", {false, true}}};

    ASSERT_TRUE(Pass(guest, {}, {L"h1"}, {}, {}, silentMonitored).Succeeded());
    EXPECT_TRUE(SentBuses(*Input(usb)).empty()) << "a grid route that is not audible adds no bus";
    EXPECT_TRUE(Input(usb)->monitorSends[0].enabled);
    EXPECT_TRUE(Tables().hosts.at(usb).monitorSendManaged);

    // Grid routing stops: monitor 0 is switched off once, then left to the user.
    ASSERT_TRUE(Pass(guest, {}, {L"h1"}).Succeeded());
    EXPECT_FALSE(Input(usb)->monitorSends[0].enabled);
    EXPECT_FALSE(Tables().hosts.at(usb).monitorSendManaged);
    // Stands for the user switching monitor 0 on by hand while the flag is false.
    session_->AudioGraph()->ConfigureInputMonitorSend(usb, 0, 1.0f, true, false, false, 0.0f, true);
    // If the pass switched the send off whenever no route was given, instead of only while it is
    // managed, this would undo the user's choice.
    ASSERT_TRUE(Pass(guest, {}, {L"h1"}).Succeeded());
    EXPECT_TRUE(Input(usb)->monitorSends[0].enabled) << "the user's choice stands";

    // From here on the pass owns the send again, so the speaker switch overrides what the user set
    // above.
    Set(L"guest.audio.autoMonitorHosts", Core::SettingValue::Boolean(true));
    guest.hostInputs[0].speakerEnabled = false;
    ASSERT_TRUE(Pass(guest, {}, {L"h1"}).Succeeded());
    EXPECT_FALSE(Input(usb)->monitorSends[0].enabled) << "auto-monitoring follows the speaker";
}

// Removing a binding needs no bus, so it goes ahead even when the routing settings cannot be
// resolved. Creating one does need a bus and has to wait.
TEST_F(GuestAudioBindings, AnUnknownBusFailsEveryPassButUnwantedBindingsStillGo)
{
    GuestArea::GuestSnapshot guest;
    guest.participants = {Participant(L"ann", L"Ann", GuestParticipantStage::OnScreen)};
    const std::wstring ann = GuestParticipantAudioSourceId(kRoom, L"ann");
    ASSERT_TRUE(Pass(guest, {ann}).Succeeded());

    // Names no existing bus. The setting itself is accepted, and the failure shows only when a
    // pass tries to resolve it.
    Set(L"guest.audioRoute.onScreenBusId", Core::SettingValue::Text(L"bus z"));
    guest.participants.push_back(Participant(L"bob", L"Bob", GuestParticipantStage::OnScreen));
    const std::wstring bob = GuestParticipantAudioSourceId(kRoom, L"bob");
    // Ann is dropped from the demand and Bob is new, so one failing pass shows both halves: the
    // removal takes place, the creation does not.
    const RuntimeResult failed = Pass(guest, {bob});
    EXPECT_EQ(failed.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(failed.message, L"Guest audio routing settings are not available.");
    EXPECT_FALSE(Input(ann)) << "no longer wanted";
    EXPECT_FALSE(Input(bob)) << "nothing is created meanwhile";

    Set(L"guest.audioRoute.onScreenBusId", Core::SettingValue::Text(L"B"));
    // Correcting the setting is enough; the same demand now succeeds, with nothing left over from
    // the failed pass.
    ASSERT_TRUE(Pass(guest, {bob}).Succeeded());
    EXPECT_TRUE(Input(bob));
}

// A microphone whose host inputs are all switched off must not reach the guests by another way.
// Other graph inputs on that device are therefore listed as excluded from the returns.
TEST_F(GuestAudioBindings, AMicrophoneOnlySilentHostInputsUseIsLeftOutOfEveryReturn)
{
    // The reference stays usable for the whole test, since the session that owns the graph is
    // released only in TearDown.
    A::AudioGraphSession& graph = *session_->AudioGraph();
    // Another input of the same microphone, as a workspace audio source would be.
    graph.RegisterInput(
        MakeRuntimeAudioInput(L"studio-mic", L"Studio mic", L"capture:0|usb mic", 1, 1, true, graph.Snapshot(), 4));
    GuestArea::GuestSnapshot guest;
    guest.hostInputs = {Host(L"h1", L"Desk", L"USB Mic", GuestParticipantStage::OnScreen),
                        Host(L"h2", L"Other", L"usb mic", GuestParticipantStage::Backstage)};
    guest.hostInputs[0].audioEnabled = false;
    // Nothing is demanded in this pass: the exclusion is worked out from the host inputs in the
    // snapshot and not from those that are running.
    ASSERT_TRUE(Pass(guest, {}).Succeeded());
    EXPECT_TRUE(Tables().excludedReturnCaptureInputs.empty()) << "another host input still hears it";

    guest.hostInputs[1].audioEnabled = false;
    ASSERT_TRUE(Pass(guest, {}).Succeeded());
    // The studio input is found by its physical id "capture:0|usb mic", which has nothing to do
    // with its own id or name.
    EXPECT_EQ(Tables().excludedReturnCaptureInputs, std::set<std::wstring>{L"studio-mic"});
    // The test registered this input directly with the graph, so it also removes it; no binding
    // owns it.
    graph.RemoveInput(L"studio-mic");
}

// Covers both ways to end the bindings, the direct shutdown and the reset of the catalog, with a
// guest and a host microphone running.
TEST_F(GuestAudioBindings, ShutdownTearsEverythingDownAndAMissingServiceShutsDownToo)
{
    GuestArea::GuestSnapshot guest;
    guest.participants = {Participant(L"ann", L"Ann", GuestParticipantStage::OnScreen)};
    guest.hostInputs = {Host(L"h1", L"Desk", L"USB Mic", GuestParticipantStage::OnScreen)};
    const std::wstring ann = GuestParticipantAudioSourceId(kRoom, L"ann");
    const std::wstring usb = GuestHostAudioEndpointBindingKey(L"USB Mic");
    ASSERT_TRUE(Pass(guest, {ann}, {L"h1"}).Succeeded());
    ASSERT_TRUE(Input(ann));
    ASSERT_TRUE(Input(usb));

    session_->ShutdownGuestAudioRuntimeBindings();
    EXPECT_FALSE(Input(ann));
    EXPECT_FALSE(Input(usb));
    EXPECT_EQ(guests_->counts->instancesAlive, 0);
    EXPECT_EQ(microphones_->counts->instancesAlive, 0);
    // Called a second time with nothing left to stop, which has to be harmless.
    session_->ShutdownGuestAudioRuntimeBindings();

    // The catalog's reset ends them as well.
    ASSERT_TRUE(Pass(guest, {ann}, {L"h1"}).Succeeded());
    ASSERT_TRUE(Input(ann));
    session_->ShutdownAndResetSourceProviderCatalog();
    EXPECT_FALSE(Input(ann));
    EXPECT_TRUE(Tables().participants.empty());
    EXPECT_TRUE(Pass(guest, {ann}, {L"h1"}).Succeeded()) << "no catalog: nothing to run, not a failure";
    EXPECT_FALSE(Input(ann));
}

// No call to Pass here. The session's own refresh after a guest write has to work out the demand
// and hand it to the same synchronization.
TEST_F(GuestAudioBindings, ARefreshRunsTheHostMicrophonesOfOnScreenHostCards)
{
    GuestArea::GuestHostInputRecord desk = Host(L"desk", L"Desk", L"USB Mic", GuestParticipantStage::OnScreen);
    // OnScreen together with a microphone is what makes this host input wanted; the refresh
    // follows from the write itself.
    ASSERT_TRUE(session_->UpsertGuestHostInput(desk, GuestArea::GuestWriteMode::Upsert, {}).Succeeded());
    const std::wstring usb = GuestHostAudioEndpointBindingKey(L"USB Mic");
    EXPECT_EQ(Tables().hosts.size(), 1u) << "the audio plan of the guest snapshot reached the pass";
    ASSERT_TRUE(Input(usb));
    EXPECT_EQ(SentBuses(*Input(usb)), std::set<A::AudioBusId>{kOnScreenBus});

    // The false turns the card's audio off, and the refresh after it removes the binding and its
    // graph input.
    ASSERT_TRUE(session_->UpdateGuestHostCard(L"desk", std::nullopt, false, std::nullopt, std::nullopt).Succeeded());
    EXPECT_TRUE(Tables().hosts.empty()) << "a host card whose audio is off is not heard";
    EXPECT_FALSE(Input(usb));
}

// When a session cannot be closed, the objects it delivers to have to outlive the binding tables.
// Otherwise a late delivery would reach a sink that has been freed.
TEST_F(GuestAudioBindings, AGuestSessionThatNeverStopsKeepsItsSinkThroughTheCatalogReset)
{
    GuestArea::GuestSnapshot guest;
    guest.participants = {Participant(L"ann", L"Ann", GuestParticipantStage::OnScreen)};
    const std::wstring ann = GuestParticipantAudioSourceId(kRoom, L"ann");
    ASSERT_TRUE(Pass(guest, {ann}).Succeeded());
    // A weak pointer, so the test does not keep the sink alive itself. The copied tables it is
    // taken from are gone at the end of this statement.
    std::weak_ptr<Orvex::Native::Runtime::Av::IRuntimeAudioSink> sink = Tables().participants.at(ann).audioSink;

    // Unlike failDestroys in the retiring test, this is not undone, so the reset has to finish
    // while the session is still open.
    guests_->behaviour->neverCloses = true;
    session_->ShutdownAndResetSourceProviderCatalog();
    EXPECT_TRUE(Tables().retiringParticipants.empty()) << "handed to the catalog's quarantine";
    // The instance is still there, which is why the sink checked next has to be there too.
    EXPECT_EQ(guests_->counts->instancesAlive, 1);
    EXPECT_FALSE(sink.expired()) << "the session that may still deliver keeps its sink";
}

} // namespace
