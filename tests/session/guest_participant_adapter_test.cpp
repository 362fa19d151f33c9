// The guest room adapter a camera grid reads: the shown On Screen cards in card order
// and what each card carries, the guest transition settings read from the core session,
// and the participant sinks it keeps alive while the guest session borrows them.

#include "runtime/av/RuntimeVideoSink.h"
#include "runtime/core/CoreSession.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/media/providers/SourceIdentityTexts.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/SourceProviderGuestParticipantSource.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Orvex::Native;
using namespace Orvex::Native::Runtime;
using Guest::GuestParticipantStage;

namespace
{

// Checks how guest session records become the cards a camera grid shows. Two plain tests call the
// card order and feed id functions directly, one of them on a snapshot built by hand. The fixture
// tests mostly load records into a started GuestSession with ReplaceConfiguration and read them
// back through an adapter. The adapter is built on pointers to the guest and core sessions, looks
// up their state when asked, and accepts null for either. The fixture's rooms are inactive, so
// guests there appear as cards only when a spotlight target names them.
Guest::GuestParticipantRecord Participant(std::wstring room, std::wstring id, GuestParticipantStage stage,
                                          std::int64_t order = 0)
{
    Guest::GuestParticipantRecord record;
    // The name is built before id is moved into the record; after the move the contents of id
    // could not be relied on.
    record.name = L"Guest " + id;
    record.roomId = std::move(room);
    record.id = std::move(id);
    record.stage = stage;
    record.displayOrder = order;
    return record;
}

// The stage stays at the record's default, and the tests below depend on that default counting as
// on screen.
Guest::GuestHostInputRecord HostInput(std::wstring id, std::wstring mode, std::int64_t order = 0)
{
    Guest::GuestHostInputRecord record;
    record.name = L"Input " + id;
    record.id = std::move(id);
    record.videoFeedMode = std::move(mode);
    record.displayOrder = order;
    return record;
}

Guest::GuestRoomRecord Room(std::wstring id, bool active)
{
    Guest::GuestRoomRecord room;
    room.id = id;
    room.name = id;
    // Derived from the id, so two rooms in one configuration never share a code.
    room.roomCode = L"code-" + id;
    room.active = active;
    return room;
}

std::vector<std::wstring> CardIds(const Guest::GuestSnapshot& snapshot)
{
    std::vector<std::wstring> ids;
    for (const Guest::GuestCardIndex& card : GuestOnScreenCardOrder(snapshot))
    {
        // The index points into a different list depending on the kind: 2 means host inputs,
        // anything else is read as a participant. The "host:" prefix keeps a host input apart from
        // a guest with the same id.
        ids.push_back(card.kind == 2 ? L"host:" + snapshot.hostInputs[card.index].id
                                     : snapshot.participants[card.index].id);
    }
    return ids;
}

TEST(GuestParticipantAdapter, TheShownCardsLeaveOutTheCoordinatorOtherRoomsAndUnspotlightedCards)
{
    Guest::GuestSnapshot snapshot;
    snapshot.rooms = {Room(L"live", true), Room(L"idle", false)};
    // Display order 1 puts the desk between ann at 0 and bob at 2, which shows that host inputs
    // and guests are merged into one order instead of listed in groups.
    snapshot.hostInputs = {HostInput(L"desk", L"camera", 1)};
    snapshot.participants = {Participant(L"live", L"ann", GuestParticipantStage::OnScreen, 0),
                             Participant(L"live", L"bob", GuestParticipantStage::OnScreen, 2),
                             Participant(L"live", L"coordinator", GuestParticipantStage::OnScreen, 3),
                             Participant(L"idle", L"elsewhere", GuestParticipantStage::OnScreen, 4),
                             Participant(L"live", L"waiting", GuestParticipantStage::Backstage, 5)};
    // Guests without a connection get no card, so all are connected here; whoever is left out is
    // then left out for the reason under test.
    for (Guest::GuestParticipantRecord& participant : snapshot.participants)
    {
        participant.connected = true;
    }
    snapshot.participants[2].coordinator = true;
    EXPECT_EQ(CardIds(snapshot), (std::vector<std::wstring>{L"ann", L"host:desk", L"bob"}));

    // Once a card is spotlighted only spotlighted cards are shown; a spotlighted guest of
    // a room that is not active still is not.
    snapshot.spotlightInUse = true;
    snapshot.participants[1].spotlighted = true;
    snapshot.participants[3].spotlighted = true;
    EXPECT_EQ(CardIds(snapshot), (std::vector<std::wstring>{L"bob"}));
    snapshot.hostInputs[0].spotlighted = true;
    // The desk returns to its place by display order, 1 before bob's 2, and not by when it was
    // spotlighted.
    EXPECT_EQ(CardIds(snapshot), (std::vector<std::wstring>{L"host:desk", L"bob"}));
}

TEST(GuestParticipantAdapter, AHostFeedIdNeedsAKindAndALayout)
{
    EXPECT_TRUE(DynamicCameraGridHostFeedSourceId(L" ", L"", L"layout").empty());
    EXPECT_TRUE(DynamicCameraGridHostFeedSourceId(L"program", L"", L"  ").empty());
    // Blanks around the kind and its case do not count, so differently written settings lead to
    // one shared feed.
    const std::wstring program = DynamicCameraGridHostFeedSourceId(L" Program ", L"", L"layout-1");
    EXPECT_EQ(program, DynamicCameraGridHostFeedSourceId(L"program", L"", L"layout-1"));
    EXPECT_NE(program, DynamicCameraGridHostFeedSourceId(L"program", L"", L"layout-2"));
    EXPECT_NE(program, DynamicCameraGridHostFeedSourceId(L"preview", L"", L"layout-1"));
    // For a return scene the second argument is part of the identity: two scenes on one layout
    // need two feeds.
    EXPECT_NE(DynamicCameraGridHostFeedSourceId(L"return_scene", L"a", L"layout-1"),
              DynamicCameraGridHostFeedSourceId(L"return_scene", L"b", L"layout-1"));
}

// The application session is given only the core rows and serves as the source of settings. The
// guest session is a separate member, so tests configure it directly.
class GuestParticipantAdapterSession : public testing::Test
{
protected:
    GuestParticipantAdapterSession()
    {
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables;
        AppendCoreSessionRows(tables);
        session_ = std::make_unique<ApplicationSession>(
            std::vector<std::wstring>{OrvexSessionTest::DatabaseArgument(folder_)}, std::move(tables));
        // Not a fatal assertion, because those return from the enclosing function and cannot be
        // used in a constructor.
        EXPECT_TRUE(guest_.Start({}).Succeeded());
    }

    Core::CoreSession& CoreOf() { return *session_->CoreSession(); }

    // Each call makes a separate adapter on the same two sessions, with its own registered sinks.
    // The last two arguments are null in all of these tests.
    SourceProviderGuestParticipantSource Adapter()
    {
        return SourceProviderGuestParticipantSource(&guest_, session_->CoreSession(), nullptr, nullptr);
    }

    // Members are destroyed in reverse order: the guest session first, then the application
    // session, and the environment and folder after both.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    OrvexSessionTest::ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    Guest::GuestSession guest_;
};

TEST_F(GuestParticipantAdapterSession, HostInputsCarryTheirNameAndThePictureRouteOfTheirFeedMode)
{
    Guest::GuestHostInputRecord camera = HostInput(L"cam", L"camera", 0);
    // The blanks must be trimmed before the id is formed, since the expected route below is built
    // from "usb-1".
    camera.cameraId = L" usb-1 ";
    camera.name = L"Desk";
    camera.headline = L"Presenter";
    Guest::GuestHostInputRecord blankCamera = HostInput(L"blank", L"camera", 1);
    blankCamera.cameraId = L"   ";
    Guest::GuestHostInputRecord program = HostInput(L"prog", L"program", 2);
    Guest::GuestHostInputRecord none = HostInput(L"none", L"none", 3);
    Guest::GuestHostInputRecord off = HostInput(L"off", L"camera", 4);
    off.cameraId = L"usb-2";
    // A camera is chosen, but with video switched off the card gets neither a picture route nor an
    // enabled camera.
    off.videoEnabled = false;
    ASSERT_TRUE(guest_
                    .ReplaceConfiguration(L"c", {Room(L"r", false)}, {}, {camera, blankCamera, program, none, off},
                                          true, true, 100.0)
                    .Succeeded());

    const SourceProviderGuestParticipantSource adapter = Adapter();
    // The third argument limits the number of cards, and zero gives an empty list, not an
    // unlimited one.
    EXPECT_TRUE(adapter.ListOnScreenInputs(L"grid", L"layout-1", 0, std::nullopt).empty());
    const auto inputs = adapter.ListOnScreenInputs(L"grid", L"layout-1", 12, std::nullopt);
    ASSERT_EQ(inputs.size(), 5u);
    struct Expected
    {
        const wchar_t* id;
        const wchar_t* name;
        std::wstring video;
        bool cameraEnabled;
    };
    // The route and the enabled flag are separate answers. The blank camera has no route yet
    // counts as enabled, since its mode asks for a camera and video is on, while mode "none"
    // counts as disabled.
    const std::vector<Expected> expected = {
        {L"cam", L"Desk", Orvex::Native::Runtime::GuestHostRawCameraSourceId(L"usb-1"), true},
        {L"blank", L"Input blank", L"", true},
        {L"prog", L"Input prog", DynamicCameraGridHostFeedSourceId(L"program", L"", L"layout-1"), true},
        {L"none", L"Input none", L"", false},
        {L"off", L"Input off", L"", false},
    };
    for (std::size_t index = 0; index < expected.size(); ++index)
    {
        SCOPED_TRACE(index);
        // The kinds here run opposite to those of a spotlight target: a listed host input is 1 and
        // a guest is 2, whereas a target uses 1 for a guest and 2 for a host input. Take care not
        // to pass one for the other.
        EXPECT_EQ(inputs[index].kind, 1);
        EXPECT_EQ(inputs[index].id, expected[index].id);
        EXPECT_EQ(inputs[index].displayName, expected[index].name);
        EXPECT_EQ(inputs[index].videoSourceId, expected[index].video);
        EXPECT_EQ(inputs[index].cameraEnabled, expected[index].cameraEnabled);
        // Host inputs count as routable even without a picture route, unlike a guest whose peer is
        // not connected.
        EXPECT_TRUE(inputs[index].mediaRoutable);
        EXPECT_TRUE(inputs[index].participantId.empty());
        EXPECT_FALSE(inputs[index].videoFlowing);
    }
    EXPECT_EQ(inputs[0].title, L"Presenter");
    // The expected id came from the same function, so two empty strings would have matched above;
    // this rules that out.
    EXPECT_FALSE(inputs[2].videoSourceId.empty());
    // Without a layout key a program feed has no picture route.
    EXPECT_TRUE(adapter.ListOnScreenInputs(L"grid", L" ", 12, std::nullopt)[2].videoSourceId.empty());
    EXPECT_EQ(adapter.ListOnScreenInputs(L"grid", L"layout-1", 2, std::nullopt).size(), 2u);
}

TEST_F(GuestParticipantAdapterSession, ASpotlightTargetGivesOnlyItsOnScreenCard)
{
    Guest::GuestParticipantRecord named = Participant(L"r", L"p-1", GuestParticipantStage::OnScreen);
    named.name = L"Ann";
    named.headline = L"Guest";
    const Guest::GuestParticipantRecord backstage = Participant(L"r", L"p-2", GuestParticipantStage::Backstage);
    ASSERT_TRUE(guest_
                    .ReplaceConfiguration(L"c", {Room(L"r", false)}, {named, backstage}, {HostInput(L"h", L"camera")},
                                          true, true, 100.0)
                    .Succeeded());
    const SourceProviderGuestParticipantSource adapter = Adapter();

    // A target bypasses the usual filters: this guest is neither connected nor in an active room,
    // and still gets its card.
    const auto spotlighted =
        adapter.ListOnScreenInputs(L"grid", L"layout", 12, Guest::GuestSpotlightTarget{1, L"r", L"p-1"});
    ASSERT_EQ(spotlighted.size(), 1u);
    EXPECT_EQ(spotlighted[0].kind, 2);
    EXPECT_EQ(spotlighted[0].participantId, L"p-1");
    EXPECT_EQ(spotlighted[0].displayName, L"Ann");
    EXPECT_EQ(spotlighted[0].title, L"Guest");
    // A guest whose peer is not connected has no picture route and is not routable.
    EXPECT_TRUE(spotlighted[0].videoSourceId.empty());
    EXPECT_FALSE(spotlighted[0].mediaRoutable);

    // The target does not bypass the stage, so a backstage guest gives nothing. The next check
    // shows that the room must match as well as the id.
    EXPECT_TRUE(
        adapter.ListOnScreenInputs(L"grid", L"layout", 12, Guest::GuestSpotlightTarget{1, L"r", L"p-2"}).empty());
    EXPECT_TRUE(
        adapter.ListOnScreenInputs(L"grid", L"layout", 12, Guest::GuestSpotlightTarget{1, L"x", L"p-1"}).empty());
    // A host input belongs to no room, so its target leaves the room empty.
    const auto host = adapter.ListOnScreenInputs(L"grid", L"layout", 12, Guest::GuestSpotlightTarget{2, L"", L"h"});
    ASSERT_EQ(host.size(), 1u);
    EXPECT_EQ(host[0].id, L"h");
    // Without a target an unconnected guest has no card at all.
    EXPECT_EQ(adapter.ListOnScreenInputs(L"grid", L"layout", 12, std::nullopt).size(), 1u);
}

TEST_F(GuestParticipantAdapterSession, TransitionSettingsComeFromTheCoreSessionTrimmed)
{
    const SourceProviderGuestParticipantSource adapter = Adapter();
    Providers::SourceProviderGuestTransitionSettings settings = adapter.TransitionSettings();
    // Nothing has been stored yet, so these are the defaults: 300 milliseconds and no transition
    // chosen.
    EXPECT_EQ(settings.enter.durationMilliseconds, 300u);
    EXPECT_TRUE(settings.enter.transitionId.empty());

    ASSERT_TRUE(
        CoreOf().SetSettingValue(L"guest.transition.in.id", Core::SettingValue::Text(L"  slide  ")).Succeeded());
    // A value of blanks only is trimmed to empty, which reads the same as no transition chosen.
    ASSERT_TRUE(CoreOf().SetSettingValue(L"guest.transition.out.id", Core::SettingValue::Text(L"   ")).Succeeded());
    ASSERT_TRUE(CoreOf()
                    .SetSettingValue(L"guest.transition.in.durationMilliseconds", Core::SettingValue::Int64(600000))
                    .Succeeded());
    // Zero is a real duration and must come back as 0, not as the default of 300. At the other
    // end, the 600000 stored above comes back uncut.
    ASSERT_TRUE(CoreOf()
                    .SetSettingValue(L"guest.transition.out.durationMilliseconds", Core::SettingValue::Int64(0))
                    .Succeeded());
    ASSERT_TRUE(CoreOf()
                    .SetSettingValue(L"guest.transition.shift.durationMilliseconds", Core::SettingValue::Int64(450))
                    .Succeeded());
    // The same adapter as before the writes: settings are read on each call, so a change needs no
    // new adapter.
    settings = adapter.TransitionSettings();
    EXPECT_EQ(settings.enter.transitionId, L"slide");
    EXPECT_EQ(settings.enter.durationMilliseconds, 600000u);
    EXPECT_TRUE(settings.exit.transitionId.empty());
    EXPECT_EQ(settings.exit.durationMilliseconds, 0u);
    EXPECT_EQ(settings.shift.durationMilliseconds, 450u);

    // The core session now stores 600000 for the enter duration, but an adapter without one cannot
    // see it and falls back to 300.
    const SourceProviderGuestParticipantSource withoutCore(&guest_, nullptr, nullptr, nullptr);
    EXPECT_EQ(withoutCore.TransitionSettings().enter.durationMilliseconds, 300u);
    EXPECT_FALSE(withoutCore.GuestInfoPresentation().active);
    EXPECT_EQ(withoutCore.SharedGuestInfoGraphic(), nullptr);
}

TEST_F(GuestParticipantAdapterSession, OnScreenEntriesTellRoomAudioAndOrder)
{
    Guest::GuestParticipantRecord guest = Participant(L"live", L"p-1", GuestParticipantStage::OnScreen, 7);
    guest.audioEnabled = false;
    Guest::GuestHostInputRecord withMic = HostInput(L"mic", L"camera", 2);
    // Only this input gets an audio source. Being enabled is not enough for audio to be available;
    // an input id is needed too.
    withMic.audioInputId = L"alsa:mic";
    Guest::GuestHostInputRecord withoutMic = HostInput(L"nomic", L"camera", 3);
    ASSERT_TRUE(
        guest_.ReplaceConfiguration(L"c", {Room(L"live", false)}, {guest}, {withMic, withoutMic}, true, true, 100.0)
            .Succeeded());
    const SourceProviderGuestParticipantSource adapter = Adapter();

    // No room is active: host inputs say so; the guest is shown only as a spotlight target.
    auto inputs = adapter.ListOnScreenInputs(L"grid", L"layout", 12, std::nullopt);
    ASSERT_EQ(inputs.size(), 2u);
    for (const auto& input : inputs)
    {
        EXPECT_EQ(input.state, 0) << "a host input has no guest stage";
        EXPECT_FALSE(input.roomActive);
    }
    EXPECT_TRUE(inputs[0].audioAvailable) << "enabled with an audio input";
    EXPECT_FALSE(inputs[1].audioAvailable) << "enabled but without an audio input";
    EXPECT_EQ(inputs[0].displayOrder, 2);
    EXPECT_EQ(inputs[1].displayOrder, 3);

    const auto spotlighted =
        adapter.ListOnScreenInputs(L"grid", L"layout", 12, Guest::GuestSpotlightTarget{1, L"live", L"p-1"});
    ASSERT_EQ(spotlighted.size(), 1u);
    // For a guest the state reflects the stage, with On Screen giving 4, whereas the host inputs
    // above report 0.
    EXPECT_EQ(spotlighted[0].state, 4);
    EXPECT_FALSE(spotlighted[0].roomActive);
    EXPECT_FALSE(spotlighted[0].audioAvailable);
    EXPECT_EQ(spotlighted[0].displayOrder, 7);
}

TEST_F(GuestParticipantAdapterSession, ParticipantsAreFoundByRoomAndIdAndListedByStageOrderAndName)
{
    Guest::GuestParticipantRecord reporter = Participant(L"r", L"pat", GuestParticipantStage::Backstage, 1);
    reporter.headline = L"Reporter";
    // The records are given out of order on purpose. Zed and amy share display order 5, so only
    // the name can separate them, and amy exists in both rooms, so an id without its room would be
    // ambiguous.
    ASSERT_TRUE(guest_
                    .ReplaceConfiguration(L"c", {Room(L"r", false), Room(L"other", false)},
                                          {Participant(L"r", L"zed", GuestParticipantStage::Backstage, 5), reporter,
                                           Participant(L"r", L"amy", GuestParticipantStage::Backstage, 5),
                                           Participant(L"r", L"late", GuestParticipantStage::OnScreen, 9),
                                           Participant(L"r", L"joined", GuestParticipantStage::Joined, 0),
                                           Participant(L"r", L"waiting", GuestParticipantStage::Waiting, 0),
                                           Participant(L"r", L"gone", GuestParticipantStage::Removed, 0),
                                           Participant(L"other", L"amy", GuestParticipantStage::OnScreen, 0)},
                                          {}, true, true, 100.0)
                    .Succeeded());
    const SourceProviderGuestParticipantSource adapter = Adapter();

    Providers::SourceProviderGuestParticipantSnapshot found;
    ASSERT_TRUE(adapter.TryGetParticipant(L"r", L"pat", found));
    EXPECT_EQ(found.roomId, L"r");
    EXPECT_EQ(found.participantId, L"pat");
    EXPECT_EQ(found.displayName, L"Guest pat");
    EXPECT_EQ(found.headline, L"Reporter");
    EXPECT_EQ(found.stageText, L"Backstage");
    EXPECT_EQ(found.stage, GuestParticipantStage::Backstage);
    EXPECT_FALSE(found.connected);
    EXPECT_EQ(found.displayOrder, 1);
    ASSERT_TRUE(adapter.TryGetParticipant(L"other", L"amy", found));
    EXPECT_EQ(found.stageText, L"On Screen") << "the room decides which amy";

    // Plants a marker in the record, so that any write made by a failed lookup would show.
    found.participantId = L"kept";
    // Room "R" finds nothing although "r" exists: room ids are compared with case, unlike camera
    // ids and feed kinds. An empty room or id is a miss as well.
    for (const auto& [room, id] :
         {std::pair<const wchar_t*, const wchar_t*>{L"r", L"nobody"}, {L"R", L"amy"}, {L"", L"amy"}, {L"r", L""}})
    {
        EXPECT_FALSE(adapter.TryGetParticipant(room, id, found));
    }
    EXPECT_EQ(found.participantId, L"kept") << "a miss leaves the record alone";

    std::vector<std::wstring> ids;
    // The room is inactive and its guests unconnected, yet they are listed; what keeps a guest out
    // is its stage, here Waiting or Removed.
    for (const auto& participant : adapter.ListActiveParticipants(L"r", 12))
    {
        ids.push_back(participant.participantId);
    }
    // On Screen before Backstage whatever the display order; then order, then name.
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"late", L"pat", L"amy", L"zed", L"joined"}));
    // The limit applies after sorting, so a limit of 2 keeps late and pat, the first two in order,
    // and not the first two configured.
    EXPECT_EQ(adapter.ListActiveParticipants(L"r", 2).size(), 2u);
    EXPECT_EQ(adapter.ListActiveParticipants(L"r", 2)[1].participantId, L"pat");
    EXPECT_TRUE(adapter.ListActiveParticipants(L"r", 0).empty());
    EXPECT_TRUE(adapter.ListActiveParticipants(L"", 12).empty());
    EXPECT_TRUE(adapter.ListActiveParticipants(L"missing", 12).empty());

    // The guest session refuses nameless participants; a record without a name still
    // shows its id.
    Guest::GuestParticipantRecord unnamed = Participant(L"r", L"p-9", GuestParticipantStage::Joined);
    unnamed.name.clear();
    // The mapping is called directly on the class, which lets a record be tested that
    // ReplaceConfiguration would not accept.
    EXPECT_EQ(SourceProviderGuestParticipantSource::MapParticipant(unnamed).displayName, L"p-9");
    EXPECT_EQ(SourceProviderGuestParticipantSource::MapParticipant(unnamed).stageText, L"Joined");

    // Without a guest session a lookup is a plain miss and a listing is empty, so callers need no
    // check of their own.
    const SourceProviderGuestParticipantSource withoutGuests(nullptr, session_->CoreSession(), nullptr, nullptr);
    EXPECT_FALSE(withoutGuests.TryGetParticipant(L"r", L"amy", found));
    EXPECT_TRUE(withoutGuests.ListActiveParticipants(L"r", 12).empty());
}

// A sink that takes nothing: the test watches only its lifetime.
class IdleSink final : public Av::IRuntimeVideoSink
{
public:
    // Every submit call answers that the queue is closed, so no frame or texture is held and the
    // sink's lifetime depends on its owners alone.
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&,
                                                const Core::MediaFrameOrigin*) override
    {
        return ORVEX_RUNTIME_QUEUE_CLOSED;
    }
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&,
                                                     const Core::MediaFrameOrigin*, std::shared_ptr<void>,
                                                     std::shared_ptr<const Av::VideoFrameLayout>) override
    {
        return ORVEX_RUNTIME_QUEUE_CLOSED;
    }
    OrvexRuntimeQueueAdmission SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&,
                                                             const Core::MediaFrameOrigin*, const Av::GpuFrameRegion&,
                                                             std::shared_ptr<const Av::VideoFrameLayout>) override
    {
        return ORVEX_RUNTIME_QUEUE_CLOSED;
    }
};

TEST_F(GuestParticipantAdapterSession, RegisteredSinksStayAliveUntilTheirOwnerIsUnregistered)
{
    auto first = std::make_shared<IdleSink>();
    auto second = std::make_shared<IdleSink>();
    // Weak pointers watch the sinks without keeping them alive. They are taken before the moves
    // below, which leave first and second empty.
    const std::weak_ptr<IdleSink> firstAlive = first;
    const std::weak_ptr<IdleSink> secondAlive = second;
    {
        SourceProviderGuestParticipantSource adapter = Adapter();
        // Moved, not copied, so the test holds no reference of its own; a kept one would stop the
        // sink from ever expiring.
        adapter.RegisterParticipantVideoSink(L"grid-a", L"p-1", L"grid-a:guest-grid-video:p-1", std::move(first));
        // The same participant under a second owner. Sinks are released by owner, so dropping
        // grid-a must not touch this one.
        adapter.RegisterParticipantVideoSink(L"grid-b", L"p-1", L"grid-b:guest-grid-video:p-1", std::move(second));
        adapter.RegisterParticipantVideoSink(L"grid-a", L"", L"ignored", std::make_shared<IdleSink>());
        EXPECT_FALSE(firstAlive.expired());
        // An owner that registered nothing is accepted and costs the others nothing: grid-b's sink
        // is still alive below.
        adapter.UnregisterParticipantVideoSinks(L"unknown");
        adapter.UnregisterParticipantVideoSinks(L"grid-a");
        // Expired as soon as the call returns, so the release does not wait for later work or for
        // the adapter's end.
        EXPECT_TRUE(firstAlive.expired());
        EXPECT_FALSE(secondAlive.expired());
    }
    // The guest session borrows the sinks: destroying the adapter takes the rest back.
    EXPECT_TRUE(secondAlive.expired());
}

} // namespace
