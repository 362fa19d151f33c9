// Guest control end to end: a whole runtime on a temporary workspace database, its guest
// room switched on at the runtime's C interface, and two real guests (webrtcbin
// stand-ins) joining it over the loopback signalling service with invites from the
// loopback short-link service. What each guest hears back, what the program shows of
// them, their spotlight, a screen share and the individual recordings are checked where
// they end up: at the guest, in the published render state and in the files.

#include "orvex/runtime/displays.h"
#include "orvex/runtime/guest.h"
#include "orvex/runtime/workspace_jobs.h"

#include "foundation/network/HttpTrust.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/graphics/SourceFrameCache.h"
#include "runtime/guest/GuestRoomRuntime.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/media/providers/SourceIdentityTexts.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionSourceBindings.h"
#include "runtime/session/SourceProviderGuestParticipantSource.h"
#include "runtime/session/sound/SoundEffectsSession.h"
#include "tests/audio_devices/support/PrivateSoundServer.h"
#include "tests/guest-webrtc/standins/GuestRoomService.h"
#include "tests/guest/support/FakeLinkService.h"
#include "tests/session/support/graphics_session_probe.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

// The runtime loads the guest WebRTC library when a room starts and unloads it when the
// last room ends. This program keeps it loaded until it exits, so that the leak checker
// of sanitizer builds can still name its frames at exit (its suppressions go by library).
const void* const kEngineKeptLoaded = [] {
    const std::filesystem::path library = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "Tools" /
                                          "webrtc" / "runtime" / "x64" / "Orvex.Guest.WebRtc.Native.so";
    return static_cast<const void*>(::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL));
}();

} // namespace

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
using namespace std::chrono_literals;
namespace Core = Orvex::Native::Core;
namespace Graphics = Orvex::Native::Graphics;
namespace GuestArea = Orvex::Native::Guest;
namespace Kit = Orvex::Tests::Guest;
namespace Sound = Orvex::Tests::AudioDevices;

constexpr char16_t kRoom[] = u"default-guest-room";
constexpr std::uint32_t kBackstage = 3;
constexpr std::uint32_t kOnScreen = 4;
constexpr double kSampleRate = 48000.0;
// The host's microphone: a sine the private sound server records as one, a tone no guest
// sends.
constexpr unsigned kMicrophoneHz = 880;
[[maybe_unused]] const bool kMicrophoneOffered = Sound::OfferMicrophone(kMicrophoneHz);

// Waits for `condition` with a bound generous enough for a loaded machine: the guests
// negotiate, encode and decode in real time beside every other test.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::seconds bound = 90s)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            return false;
        }
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::u16string U16(std::wstring_view text)
{
    return std::u16string(text.begin(), text.end());
}

struct ToneLevels
{
    double own = 0.0;
    double other = 0.0;
};

// The levels of a guest's own tone and the other guest's in the newest 8,192 samples it
// heard (about 170 ms), against the strongest component.
ToneLevels HeardLevels(const Kit::GuestStandIn& guest, double ownHz, double otherHz)
{
    const std::vector<float> heard = guest.ReceivedAudio(8192);
    if (heard.size() < 8192)
    {
        return {};
    }
    const std::vector<double> spectrum = Kit::MagnitudeSpectrum(heard);
    return {Kit::RelativeToneLevel(spectrum, ownHz, kSampleRate), Kit::RelativeToneLevel(spectrum, otherHz, kSampleRate)};
}

const Graphics::SceneRenderScene* SceneOf(const Graphics::SceneRenderState& state, const std::wstring& sceneId)
{
    for (const Graphics::SceneRenderScene& scene : state.scenes)
    {
        if (scene.id == sceneId)
        {
            return &scene;
        }
    }
    return nullptr;
}

// The runtime and the services its guests meet: the short-link service that makes their
// invites and the room's signalling service with the stand-ins. Both services' hosts are
// named in one services file and both authorities are trusted.
class GuestControlEndToEnd : public testing::Test
{
protected:
    void SetUp() override
    {
        services_ = folder_.Path() / "guest-services.json";
        std::ofstream(services_) << R"({"signalingHost":")" << room_.Host() << R"(","linkServiceHost":")"
                                 << links_.Host() << R"("})";
        environment_.Set("ORVEX_GUEST_SERVICES", services_.string());
        ASSERT_TRUE(
            Orvex::Platform::Network::SetAdditionalTrustedCertificates(room_.AuthorityPem() + links_.pki.authorityPem));
        environment_.Set("HOME", folder_.Path().string());
        // The capture catalog reads the private sound server's PCMs from the new home.
        Sound::WriteAlsaConfiguration(folder_.Path());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        runtime_ = std::make_unique<RegisteredRuntime>(
            std::make_shared<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)}));
        ApplicationSession& session = Session();
        ASSERT_NE(session.ActiveGuestSession(), nullptr) << session.Outcome().guestStartupMessage;
        ASSERT_NE(session.AudioGraph(), nullptr);
        ASSERT_NE(session.GraphicsSession(), nullptr);
        ASSERT_TRUE(CreateStudioCollection(session).Succeeded());
        // Guests on screen are heard on the master bus, and an on-screen guest's return
        // audio is the master bus without the guest.
        Set(L"guest.audioRoute.onScreenBusId", Core::SettingValue::Text(L"master"));
        Set(L"guest.returnFeed.onScreen.audioBusId", Core::SettingValue::Text(L"master"));
        // The program scene shows the on-screen guests in a camera grid of four slots.
        std::wstring collectionId;
        session.ReadActiveWorkspaceIds(collectionId, &layoutId_);
        programSceneId_ = Core::FindActiveCollection(session.CoreSession()->DomainState())->program_scene_id;
        Core::SourceDefinitionRecord source;
        Core::SceneItemRecord item;
        ASSERT_TRUE(session.CoreSession()
                        ->CreateSourceInScene(programSceneId_, layoutId_, L"DynamicCameraGrid", L"Guests", true,
                                              {{L"participantCount", Core::SettingValue::Int64(4)}}, source, item)
                        .Succeeded());
        gridSourceId_ = source.id;
        gridItemId_ = item.id;
        // The program shows in a view of the host, which makes it demand its sources.
        // (The display attachment does not yet hand its feed to the source demand, so the
        // view's entry is made here as the attachment would.)
        SourceDemandDisplayEntry view;
        view.displayKind = ORVEX_RUNTIME_DISPLAY_KIND_PROGRAM;
        view.demandsSources = true;
        view.feed.kind = 2;
        view.feed.layoutId = layoutId_;
        session.SetSourceDemandDisplay(1, view);
    }

    // The render state the graphics session shows once the newest refresh is committed.
    Graphics::SceneRenderState Published()
    {
        Graphics::GraphicsSession& graphics = *Session().GraphicsSession();
        EXPECT_TRUE(Session().RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
        EXPECT_TRUE(graphics.WaitForPublishedFrame(graphics.RenderedFrames() + 2, 20'000));
        return Graphics::GraphicsSessionRenderStateProbe::Committed(graphics);
    }

    void TearDown() override { runtime_.reset(); }

    ApplicationSession& Session() { return runtime_->Session(); }
    OrvexRuntimeHandle Handle() { return runtime_->Handle(); }

    void Set(const std::wstring& key, Core::SettingValue value)
    {
        ASSERT_TRUE(Session().CoreSession()->SetSettingValue(key, std::move(value)).Succeeded()) << key;
    }

    GuestArea::GuestSnapshot GuestState() { return Session().ActiveGuestSession()->Snapshot(); }

    // A participant invited through the export and a stand-in sending `toneHz` that
    // publishes the participant's stream.
    Kit::GuestStandIn& Invite(const std::u16string& id, const std::u16string& name, double toneHz,
                              std::int64_t order)
    {
        OrvexRuntimeGuestParticipantUpsertArgs args{};
        args.size = sizeof(args);
        args.roomId = kRoom;
        args.participantId = id.c_str();
        args.name = name.c_str();
        args.stage = kBackstage;
        args.audioEnabled = 1;
        args.videoEnabled = 1;
        args.speakerEnabled = 1;
        args.displayOrder = order;
        const Outcome upserted = Take(orvex_runtime_guest_upsert_participant(Handle(), &args));
        EXPECT_EQ(upserted.code, 0u) << std::string(upserted.message.begin(), upserted.message.end());
        std::string streamId;
        for (const GuestArea::GuestParticipantRecord& participant : GuestState().participants)
        {
            if (U16(participant.id) == id)
            {
                streamId = std::string(participant.streamId.begin(), participant.streamId.end());
            }
        }
        EXPECT_FALSE(streamId.empty());
        Kit::GuestStandIn::Options options;
        options.toneFrequency = toneHz;
        options.keepAudio = true;
        return *room_.Publish(streamId, "uuid-" + streamId, options).standIn;
    }

    OrvexRuntimeStatus SetStage(const std::u16string& id, std::uint32_t stage)
    {
        OrvexRuntimeGuestParticipantStageArgs args{};
        args.size = sizeof(args);
        args.roomId = kRoom;
        args.participantId = id.c_str();
        args.stage = stage;
        return orvex_runtime_guest_set_participant_stage(Handle(), &args);
    }

    // Invites alice (440 Hz) and bob (660 Hz) backstage, switches the room on, and once
    // both joined moves them on screen, as a host does.
    void JoinAliceAndBob()
    {
        alice_ = &Invite(u"alice", u"Alice", 440.0, 0);
        bob_ = &Invite(u"bob", u"Bob", 660.0, 1);
        const Outcome activated = Take(SetRoomActive(true));
        ASSERT_EQ(activated.code, 0u) << std::string(activated.message.begin(), activated.message.end());
        ASSERT_TRUE(WaitUntil([&] { return AllConnected(2); })) << StatusText();
        for (const std::u16string id : {u"alice", u"bob"})
        {
            const Outcome moved = Take(SetStage(id, kOnScreen));
            ASSERT_EQ(moved.code, 0u) << std::string(moved.message.begin(), moved.message.end());
        }
    }

    // Gives the room a small picture, as a host may, keeping everything else it has: what
    // the room renders and encodes for itself (the individual recordings) costs a ninth.
    void UseSmallRoomPicture()
    {
        std::optional<GuestArea::GuestRoomRecord> found;
        for (const GuestArea::GuestRoomRecord& room : GuestState().rooms)
        {
            if (U16(room.id) == kRoom)
            {
                found = room;
            }
        }
        ASSERT_TRUE(found.has_value());
        const std::u16string name = U16(found->name);
        const std::u16string code = U16(found->roomCode);
        const std::u16string password = U16(found->password);
        OrvexRuntimeGuestRoomUpsertArgs args{};
        args.size = sizeof(args);
        args.roomId = kRoom;
        args.name = name.c_str();
        args.roomCode = code.c_str();
        args.password = password.c_str();
        args.width = 640;
        args.height = 360;
        args.fps = found->fps;
        args.passwordEnabled = found->passwordEnabled;
        args.waitingRoomEnabled = found->waitingRoomEnabled;
        args.lockSession = found->lockSession;
        args.askAllToUnmute = found->askAllToUnmute;
        args.muteParticipantsOnEntry = found->muteParticipantsOnEntry;
        args.allowParticipantsToUnmute = found->allowParticipantsToUnmute;
        args.allowParticipantsToRename = found->allowParticipantsToRename;
        args.allowParticipantsToStartVideo = found->allowParticipantsToStartVideo;
        args.playJoinLeaveSound = found->playJoinLeaveSound;
        args.hideProfilePictures = found->hideProfilePictures;
        const Outcome upserted = Take(orvex_runtime_guest_upsert_room(Handle(), &args));
        ASSERT_EQ(upserted.code, 0u) << std::string(upserted.message.begin(), upserted.message.end());
    }

    OrvexRuntimeStatus SetRoomActive(bool active)
    {
        OrvexRuntimeGuestRoomActiveArgs args{};
        args.size = sizeof(args);
        args.roomId = kRoom;
        args.active = active ? 1 : 0;
        return orvex_runtime_guest_set_room_active(Handle(), &args);
    }

    bool AllConnected(std::size_t count)
    {
        std::size_t connected = 0;
        for (const GuestArea::GuestParticipantRecord& participant : GuestState().participants)
        {
            connected += participant.connected ? 1 : 0;
        }
        return connected == count;
    }

    std::string StatusText()
    {
        const std::wstring text = GuestState().statusText;
        return std::string(text.begin(), text.end());
    }

    Orvex::Tests::TemporaryFolder folder_;
    Kit::FakeLinkService links_;
    Kit::GuestRoomService room_{{}};
    std::filesystem::path services_;
    Orvex::Tests::ScopedEnvironment environment_;
    std::unique_ptr<RegisteredRuntime> runtime_;
    std::wstring layoutId_;
    std::wstring programSceneId_;
    std::wstring gridSourceId_;
    std::wstring gridItemId_;
    Kit::GuestStandIn* alice_ = nullptr;
    Kit::GuestStandIn* bob_ = nullptr;
};

TEST_F(GuestControlEndToEnd, EachGuestHearsTheOtherButNotItself)
{
    JoinAliceAndBob();
    ASSERT_FALSE(HasFailure());
    Kit::GuestStandIn& alice = *alice_;
    Kit::GuestStandIn& bob = *bob_;

    // Both return feeds carry the other guest's tone as their strongest component and
    // nothing of the guest's own: the tap of each guest's return excludes its input.
    ToneLevels aliceHeard;
    ToneLevels bobHeard;
    const bool separated = WaitUntil(
        [&]
        {
            aliceHeard = HeardLevels(alice, 440.0, 660.0);
            bobHeard = HeardLevels(bob, 660.0, 440.0);
            return aliceHeard.other > 0.9 && aliceHeard.own < 0.05 && bobHeard.other > 0.9 && bobHeard.own < 0.05;
        });
    EXPECT_TRUE(separated) << "alice hears 660 Hz at " << aliceHeard.other << " and 440 Hz at " << aliceHeard.own
                           << " of " << alice.AudioSamplesReceived() << " samples; bob hears 440 Hz at "
                           << bobHeard.other << " and 660 Hz at " << bobHeard.own << " of "
                           << bob.AudioSamplesReceived() << " samples";
    EXPECT_EQ(Take(SetRoomActive(false)).code, 0u);
}

TEST_F(GuestControlEndToEnd, TheOnScreenGuestsFillTheProgramCameraGrid)
{
    JoinAliceAndBob();
    ASSERT_FALSE(HasFailure());
    const Graphics::SceneRenderState state = Published();
    // The program scene shows the grid item, and every instance the grid renders is a
    // source of the state.
    const Graphics::SceneRenderScene* program = SceneOf(state, programSceneId_);
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(std::any_of(program->items.begin(), program->items.end(),
                            [&](const Graphics::SceneRenderItem& item) { return item.id == gridItemId_; }));
    std::vector<std::wstring> gridSources;
    for (const Graphics::SceneRenderSource& source : state.sources)
    {
        if (source.id.starts_with(gridSourceId_))
        {
            gridSources.push_back(source.id);
        }
    }
    ASSERT_FALSE(gridSources.empty());
    // Slot 0 holds the collection's host card, the guests follow in their order.
    SourceProviderGuestParticipantSource cards(Session().ActiveGuestSession(), Session().CoreSession(),
                                               Session().GraphicsSession(), nullptr);
    const auto slots = cards.ListOnScreenInputs(gridSourceId_, layoutId_, 4, std::nullopt);
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0].kind, 1);
    const struct
    {
        const wchar_t* id;
        const wchar_t* name;
    } guests[] = {{L"alice", L"Alice"}, {L"bob", L"Bob"}};
    for (std::size_t slot = 1; slot < 3; ++slot)
    {
        EXPECT_EQ(slots[slot].kind, 2);
        EXPECT_EQ(slots[slot].participantId, guests[slot - 1].id);
        EXPECT_EQ(slots[slot].displayName, guests[slot - 1].name);
        EXPECT_TRUE(slots[slot].mediaRoutable);
        EXPECT_EQ(slots[slot].videoSourceId, gridSourceId_ + L":guest-grid-video:" + guests[slot - 1].id);
    }
    // Each guest's camera reaches the studio as the grid's video source of its slot, its
    // pictures taken into the frame cache.
    const Graphics::GraphicsSession& graphics = *Session().GraphicsSession();
    for (std::size_t slot = 1; slot < 3; ++slot)
    {
        EXPECT_TRUE(WaitUntil([&] {
            for (const Graphics::SourceFrameCacheSourceSnapshot& source : graphics.SourceFrameCacheSnapshot())
            {
                if (source.sourceId == slots[slot].videoSourceId && source.acceptedFrames > 0)
                {
                    return true;
                }
            }
            return false;
        })) << "slot " << slot;
    }
}

// The newest video and audio media times the guest session keeps for each guest's peer
// reach a camera grid through the adapter as they are, and drop back to 0 with the peer.
TEST_F(GuestControlEndToEnd, AGuestsMediaTimesReachTheGridAsTheGuestSessionKeepsThem)
{
    JoinAliceAndBob();
    ASSERT_FALSE(HasFailure());
    const std::wstring room(std::begin(kRoom), std::end(kRoom) - 1);
    const auto recordOf = [&](const wchar_t* id) {
        for (const GuestArea::GuestParticipantRecord& participant : GuestState().participants)
        {
            if (participant.roomId == room && participant.id == id)
            {
                return participant;
            }
        }
        return GuestArea::GuestParticipantRecord{};
    };
    ASSERT_TRUE(WaitUntil([&] {
        const GuestArea::GuestParticipantRecord alice = recordOf(L"alice");
        const GuestArea::GuestParticipantRecord bob = recordOf(L"bob");
        return alice.videoActivity > 0 && alice.audioActivity > 0 && bob.videoActivity > 0 && bob.audioActivity > 0;
    })) << "the guests' media never reached the guest session";

    SourceProviderGuestParticipantSource cards(Session().ActiveGuestSession(), Session().CoreSession(),
                                               Session().GraphicsSession(), nullptr);
    // The times move on while the guests send: each read lies between the guest session's
    // records taken just before and just after it.
    const GuestArea::GuestParticipantRecord before = recordOf(L"alice");
    Providers::SourceProviderGuestParticipantSnapshot alice;
    ASSERT_TRUE(cards.TryGetParticipant(room, L"alice", alice));
    const std::vector<Providers::SourceProviderGuestOnScreenInputSnapshot> slots =
        cards.ListOnScreenInputs(gridSourceId_, layoutId_, 4, std::nullopt);
    const GuestArea::GuestParticipantRecord after = recordOf(L"alice");
    const auto between = [&](std::uint64_t value, std::int64_t low, std::int64_t high) {
        return value >= static_cast<std::uint64_t>(low) && value <= static_cast<std::uint64_t>(high);
    };
    EXPECT_TRUE(between(alice.videoActivity, before.videoActivity, after.videoActivity))
        << alice.videoActivity << " outside " << before.videoActivity << ".." << after.videoActivity;
    EXPECT_TRUE(between(alice.audioActivity, before.audioActivity, after.audioActivity))
        << alice.audioActivity << " outside " << before.audioActivity << ".." << after.audioActivity;
    ASSERT_EQ(slots.size(), 3u);
    EXPECT_EQ(slots[0].kind, 1);
    EXPECT_EQ(slots[0].videoActivity, 0u) << "a host input has no peer";
    EXPECT_EQ(slots[0].audioActivity, 0u);
    ASSERT_EQ(slots[1].participantId, L"alice");
    EXPECT_TRUE(between(slots[1].videoActivity, before.videoActivity, after.videoActivity));
    EXPECT_TRUE(between(slots[1].audioActivity, before.audioActivity, after.audioActivity));
    const std::vector<Providers::SourceProviderGuestParticipantSnapshot> active = cards.ListActiveParticipants(room, 4);
    ASSERT_EQ(active.size(), 2u);
    for (const Providers::SourceProviderGuestParticipantSnapshot& guest : active)
    {
        EXPECT_GT(guest.videoActivity, 0u) << std::string(guest.participantId.begin(), guest.participantId.end());
        EXPECT_GT(guest.audioActivity, 0u) << std::string(guest.participantId.begin(), guest.participantId.end());
    }

    // Switching the room off ends the peers; the times go back to 0 with them.
    ASSERT_EQ(Take(SetRoomActive(false)).code, 0u);
    ASSERT_TRUE(WaitUntil([&] { return recordOf(L"alice").videoActivity == 0; }));
    ASSERT_TRUE(cards.TryGetParticipant(room, L"alice", alice));
    EXPECT_EQ(alice.videoActivity, 0u);
    EXPECT_EQ(alice.audioActivity, 0u);
}

TEST_F(GuestControlEndToEnd, ASoloSpotlightPublishesItsRouteZoomAndSoundAndClearingZoomsOut)
{
    JoinAliceAndBob();
    ASSERT_FALSE(HasFailure());
    // The program scene's spotlight has a sound of its own.
    Set(std::wstring(Orvex::Native::Runtime::SoundEffects::kSfxEnabledSetting), Core::SettingValue::Boolean(true));
    Set(std::wstring(Orvex::Native::Runtime::SoundEffects::kTransitionEnabledSetting),
        Core::SettingValue::Boolean(true));
    const std::wstring soundKey = L"scene-spotlight:" + programSceneId_;
    Orvex::Native::Runtime::SoundEffects::SoundEffectsRequest bind;
    bind.command = 12;
    bind.targetId = soundKey;
    bind.soundId = L"bundled_tick";
    std::wstring bound;
    const RuntimeResult soundBound = Session().ExecuteSoundEffectsCommand(bind, bound);
    ASSERT_TRUE(soundBound.Succeeded()) << std::string(soundBound.message.begin(), soundBound.message.end());
    // The grid shows both guests before one is soloed.
    (void)Published();
    OrvexRuntimeGuestLiveControlArgs solo{};
    solo.size = sizeof(solo);
    solo.operation = 6;
    solo.targetKind = 1;
    solo.roomId = kRoom;
    solo.targetId = u"bob";
    solo.enabled = 1;
    const Outcome soloed = Take(orvex_runtime_guest_apply_live_control(Handle(), &solo));
    ASSERT_EQ(soloed.code, 0u) << std::string(soloed.message.begin(), soloed.message.end());
    const std::optional<GuestGridSpotlightRoute> route = Session().CurrentGuestSpotlightRoute();
    ASSERT_TRUE(route.has_value());
    EXPECT_EQ(route->target.id, L"bob");
    EXPECT_EQ(route->gridItemId, gridItemId_);
    EXPECT_TRUE(route->active);
    EXPECT_EQ(route->sceneId, programSceneId_);
    EXPECT_TRUE(WaitUntil([&] {
        for (const auto& voice : Session().AudioGraph()->SoundClipSnapshot())
        {
            if (voice.playbackId.ends_with(L":transition:" + soundKey))
            {
                return true;
            }
        }
        return false;
    })) << "the spotlight sound did not play";
    const Graphics::SceneRenderState state = Published();
    EXPECT_TRUE(std::any_of(state.sources.begin(), state.sources.end(),
                            [&](const Graphics::SceneRenderSource& source) { return source.id == route->frameId; }));
    const Graphics::SceneRenderScene* scene = SceneOf(state, route->sceneId);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->spotlightItemId, route->gridItemId);
    EXPECT_EQ(scene->spotlightValue, Session().PendingGuestSpotlightZooms().at(route->sceneId).sequence);
    EXPECT_NE(scene->spotlightEffect, nullptr);
    // The grid now shows the soloed guest alone.
    SourceProviderGuestParticipantSource cards(Session().ActiveGuestSession(), Session().CoreSession(),
                                               Session().GraphicsSession(), nullptr);
    const auto shown = cards.ListOnScreenInputs(gridSourceId_, layoutId_, 4, route->target);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].participantId, L"bob");

    solo.enabled = 0;
    ASSERT_EQ(Take(orvex_runtime_guest_apply_live_control(Handle(), &solo)).code, 0u);
    EXPECT_FALSE(Session().CurrentGuestSpotlightRoute().has_value());
    const Graphics::SceneRenderState cleared = Published();
    const Graphics::SceneRenderScene* out = SceneOf(cleared, route->sceneId);
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->spotlightItemId.empty());
    EXPECT_EQ(out->spotlightFallbackItemId, route->gridItemId);
    EXPECT_TRUE(Session().PendingGuestSpotlightZooms().at(route->sceneId).zoomOut);
}

void CompleteJob(void* context)
{
    static_cast<std::atomic<bool>*>(context)->store(true);
}

TEST_F(GuestControlEndToEnd, AGuestScreenShareShownThroughAJobIsTheProgramsGuestScreenItem)
{
    // The program scene holds a Dynamic Guest Screen item, off until a share is shown.
    Core::SourceDefinitionRecord screenSource;
    Core::SceneItemRecord screenItem;
    ASSERT_TRUE(Session()
                    .CoreSession()
                    ->CreateSourceInScene(programSceneId_, layoutId_, L"DynamicGuestScreen", L"Guest Screen", false, {},
                                          screenSource, screenItem)
                    .Succeeded());
    JoinAliceAndBob();
    ASSERT_FALSE(HasFailure());
    // Alice's page first asks what the studio offers, then shares a screen (the
    // stand-in's one video track stands for it).
    const auto received = [&](const std::string& part) {
        for (const std::string& text : alice_->Received())
        {
            if (text.find(part) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(WaitUntil([&] { return alice_->ChannelOpen(); }));
    ASSERT_TRUE(alice_->SendText(R"({"type":"orvexGuestFeatures","comments":false})"));
    ASSERT_TRUE(WaitUntil([&] { return received(R"("type":"orvexGuestFeatures","available":true)"); }));
    ASSERT_TRUE(alice_->SendText(R"({"type":"orvexGuestScreen","generation":"1","trackId":")" +
                                 std::string(Kit::kCameraTrackId) + R"("})"));
    ASSERT_TRUE(WaitUntil([&] { return received(R"({"type":"orvexGuestScreenAck","generation":"1"})"); }));
    ASSERT_TRUE(WaitUntil([&] { return GuestState().screenShares.size() == 1; }));
    const GuestArea::GuestScreenShareId share = GuestState().screenShares[0].id;
    EXPECT_EQ(share.participantId, L"alice");

    const std::u16string participant = U16(share.participantId);
    OrvexRuntimeGuestScreenActionArgs show{};
    show.size = sizeof(show);
    show.show = 1;
    show.roomId = kRoom;
    show.participantId = participant.c_str();
    show.peerToken = share.peerToken;
    show.generation = share.generation;
    OrvexRuntimeWorkspaceJobArgs job{};
    job.size = sizeof(job);
    job.kind = 65;
    job.subKind = 15;
    job.guestArguments = &show;
    std::atomic<bool> completed{false};
    std::uint64_t jobId = 0;
    ASSERT_EQ(Take(orvex_runtime_workspace_job_begin(Handle(), &job, &jobId, &CompleteJob, &completed)).code, 0u);
    ASSERT_TRUE(WaitUntil([&] { return completed.load(); }));
    OrvexRuntimeWorkspaceJobSnapshot result{};
    result.size = sizeof(result);
    ASSERT_EQ(Take(orvex_runtime_workspace_job_read(Handle(), jobId, &result)).code, 0u);
    const std::u16string message = result.message.data == nullptr
                                       ? std::u16string()
                                       : std::u16string(result.message.data, result.message.length);
    EXPECT_EQ(result.resultCode, 0u) << std::string(message.begin(), message.end());
    orvex_runtime_workspace_job_snapshot_dispose(&result);
    EXPECT_EQ(Take(orvex_runtime_workspace_job_release(Handle(), jobId, 0)).code, 0u);

    // The share is on air in the program's guest screen item.
    EXPECT_EQ(Session().ActiveGuestSession()->AcceptedScreenShare(), share);
    const Graphics::SceneRenderState state = Published();
    ASSERT_TRUE(state.guestScreenPlacement.has_value());
    EXPECT_EQ(state.guestScreenPlacement->itemId, screenItem.id);
    EXPECT_EQ(state.guestScreenPlacement->sceneId, programSceneId_);
    const Graphics::SceneRenderScene* program = SceneOf(state, programSceneId_);
    ASSERT_NE(program, nullptr);
    const auto shown = std::find_if(program->items.begin(), program->items.end(),
                                    [&](const Graphics::SceneRenderItem& item) { return item.id == screenItem.id; });
    ASSERT_NE(shown, program->items.end());
    EXPECT_TRUE(shown->visible);
}

// Runs ffprobe on `file` and returns what it printed.
// The first audio stream of a recording as 48 kHz mono samples, decoded by ffmpeg.
std::vector<float> RecordedAudio(const std::filesystem::path& file)
{
    const std::string command = std::string(ORVEX_TEST_FFMPEG_PROGRAM) + " -v error -i \"" + file.string() +
                                "\" -map 0:a:0 -ac 1 -ar 48000 -f f32le - 2>/dev/null";
    std::vector<float> samples;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        float buffer[4096];
        std::size_t read = 0;
        while ((read = std::fread(buffer, sizeof(float), std::size(buffer), pipe)) > 0)
        {
            samples.insert(samples.end(), buffer, buffer + read);
        }
        ::pclose(pipe);
    }
    return samples;
}

constexpr std::size_t kToneWindow = 8192;

// The median over the consecutive 8,192-sample windows (about 170 ms each) of `samples`
// of a tone's level against each window's strongest component. A loaded machine leaves
// the odd gap in a recording, which smears one window's spectrum; a tone mixed in from
// another input would show in every window.
double MedianToneLevel(const std::vector<float>& samples, double frequency)
{
    std::vector<double> levels;
    for (std::size_t start = 0; start + kToneWindow <= samples.size(); start += kToneWindow)
    {
        const std::vector<float> window(samples.begin() + static_cast<std::ptrdiff_t>(start),
                                        samples.begin() + static_cast<std::ptrdiff_t>(start + kToneWindow));
        levels.push_back(Kit::RelativeToneLevel(Kit::MagnitudeSpectrum(window), frequency, kSampleRate));
    }
    if (levels.empty())
    {
        return 0.0;
    }
    std::nth_element(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 2), levels.end());
    return levels[levels.size() / 2];
}

std::string Probe(const std::filesystem::path& file, const std::string& arguments)
{
    const std::string command =
        std::string(ORVEX_TEST_FFPROBE_PROGRAM) + " -v error " + arguments + " \"" + file.string() + "\" 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[512];
        while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
        {
            output += buffer;
        }
        ::pclose(pipe);
    }
    return output;
}

// The recording files below `folder`, by the participant name their file name carries.
std::vector<std::filesystem::path> RecordingFiles(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error))
    {
        if (entry.is_regular_file())
        {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::filesystem::path> FilesNamed(const std::vector<std::filesystem::path>& files, const std::string& part)
{
    std::vector<std::filesystem::path> named;
    for (const std::filesystem::path& file : files)
    {
        if (file.filename().string().find(part) != std::string::npos)
        {
            named.push_back(file);
        }
    }
    return named;
}

TEST_F(GuestControlEndToEnd, IndividualRecordingsWriteOneFilePerGuestAndHostInput)
{
    // Each recording renders and encodes the room's picture beside the program: a loaded
    // machine that renders a few frames a second would otherwise give the encoders too few
    // frames to answer before the first seconds of sound fill the recordings' queues.
    UseSmallRoomPicture();
    ASSERT_FALSE(HasFailure());
    JoinAliceAndBob();
    ASSERT_FALSE(HasFailure());
    // A host input on screen that shows the program and speaks through the studio
    // microphone. (The collection's own host card shows a camera, and this machine has
    // none: it is not recorded.)
    const std::u16string microphone(Sound::kMicrophonePcmId,
                                    Sound::kMicrophonePcmId + std::wcslen(Sound::kMicrophonePcmId));
    OrvexRuntimeGuestHostInputUpsertArgs desk{};
    desk.size = sizeof(desk);
    desk.hostInputId = u"";
    desk.name = u"Desk";
    desk.videoFeedMode = u"program";
    desk.audioInputId = microphone.c_str();
    desk.stage = kOnScreen;
    desk.audioEnabled = 1;
    desk.videoEnabled = 1;
    desk.displayOrder = -1;
    const Outcome added = Take(orvex_runtime_guest_upsert_host_input(Handle(), &desk));
    ASSERT_EQ(added.code, 0u) << std::string(added.message.begin(), added.message.end());
    const std::filesystem::path folder = folder_.Path() / "recordings";
    Set(L"guest.recording.recordEachGuest", Core::SettingValue::Boolean(true));
    Set(L"guest.recording.recordEachHost", Core::SettingValue::Boolean(true));
    Set(L"guest.recording.folder", Core::SettingValue::Text(folder.wstring()));
    Set(L"guest.recording.segmentationMode", Core::SettingValue::Text(L"continuous"));
    const std::wstring microphoneInput = GuestHostAudioEndpointBindingKey(Sound::kMicrophonePcmId);
    const auto microphoneFrames = [&]
    {
        for (const auto& input : Session().AudioGraph()->Snapshot().inputs)
        {
            if (input.id == microphoneInput)
            {
                return std::pair{input.submittedFrames, input.droppedFrames};
            }
        }
        return std::pair<std::uint64_t, std::uint64_t>{0, 0};
    };
    const RuntimeResult started = Session().StartGuestIndividualRecordings(L"default-guest-room");
    ASSERT_TRUE(started.Succeeded()) << std::string(started.message.begin(), started.message.end());
    const auto [submittedBefore, droppedBefore] = microphoneFrames();
    // Record until each of the three sessions has written six seconds of pictures and
    // sound (a loaded machine renders the program feed at a few frames a second). The host
    // input's file can begin with up to two seconds without the microphone: six seconds
    // keep its tone in most of the file's windows.
    const auto recordings = [&]
    {
        std::vector<Orvex::Native::Output::OutputSessionSnapshot> sessions;
        for (Orvex::Native::Output::OutputSessionSnapshot& output : Session().OutputCoordinator()->ReadStates())
        {
            if (output.sessionId.starts_with(L"guest-individual-recording-session-"))
            {
                sessions.push_back(std::move(output));
            }
        }
        return sessions;
    };
    const bool recorded = WaitUntil(
        [&]
        {
            const auto sessions = recordings();
            return sessions.size() == 3 && std::all_of(sessions.begin(), sessions.end(),
                                                       [](const auto& session)
                                                       {
                                                           return session.videoFramesSubmitted >= 30 &&
                                                                  session.audioBlocksSubmitted >= 300 &&
                                                                  session.mediaDurationNs >= 6'000'000'000ull;
                                                       });
        },
        240s);
    EXPECT_TRUE(recorded) << [&]
    {
        std::string text;
        for (const auto& session : recordings())
        {
            text += std::string(session.destinationName.begin(), session.destinationName.end()) + ": state " +
                    std::to_string(static_cast<int>(session.state)) + ", " +
                    std::to_string(session.videoFramesSubmitted) + " frames, " +
                    std::to_string(session.audioBlocksSubmitted) + " audio blocks, " +
                    std::to_string(session.mediaDurationNs / 1'000'000) + " ms, " +
                    std::string(session.errorMessage.begin(), session.errorMessage.end()) + "\n";
        }
        return text;
    }();
    // The microphone reaches the mix whole while it is recorded: captured blocks are
    // placed late enough to be mixed rather than found already due and dropped.
    const auto [submittedAfter, droppedAfter] = microphoneFrames();
    EXPECT_GT(submittedAfter - submittedBefore, 48'000u);
    EXPECT_LT(droppedAfter - droppedBefore, (submittedAfter - submittedBefore) / 10)
        << "of " << submittedAfter - submittedBefore << " frames";
    // Each recording takes its own audio input as its only audio route: the guest's, and
    // the host input's microphone.
    std::vector<std::wstring> routedInputs;
    for (const Orvex::Native::Output::OutputSessionSnapshot& output : recordings())
    {
        for (const auto& route : output.audioRoutes)
        {
            routedInputs.push_back(route.inputId);
        }
    }
    std::sort(routedInputs.begin(), routedInputs.end());
    std::vector<std::wstring> ownInputs{GuestParticipantAudioSourceId(L"default-guest-room", L"alice"),
                                        GuestParticipantAudioSourceId(L"default-guest-room", L"bob"),
                                        GuestHostAudioEndpointBindingKey(Sound::kMicrophonePcmId)};
    std::sort(ownInputs.begin(), ownInputs.end());
    EXPECT_EQ(routedInputs, ownInputs);
    ASSERT_TRUE(Session().StopGuestIndividualRecordings().Succeeded());
    // A recording stops in the background: its file is whole once it is no longer stopping.
    ASSERT_TRUE(WaitUntil([&] {
        const auto sessions = recordings();
        return std::none_of(sessions.begin(), sessions.end(), [](const auto& session) {
            return session.state == Orvex::Native::Output::OutputSessionState::Starting ||
                   session.state == Orvex::Native::Output::OutputSessionState::Running ||
                   session.state == Orvex::Native::Output::OutputSessionState::Stopping;
        });
    }));

    const std::vector<std::filesystem::path> written = RecordingFiles(folder);
    ASSERT_EQ(written.size(), 3u);
    // Every file holds frames of its video and its own input's tone, none of the others'.
    const struct
    {
        const char* name;
        double ownHz;
        std::vector<double> othersHz;
    } files[] = {
        {"Guest - Alice", 440.0, {660.0, kMicrophoneHz}},
        {"Guest - Bob", 660.0, {440.0, kMicrophoneHz}},
        {"Host - Desk", kMicrophoneHz, {440.0, 660.0}},
    };
    for (const auto& recording : files)
    {
        const std::vector<std::filesystem::path> named = FilesNamed(written, recording.name);
        ASSERT_EQ(named.size(), 1u) << recording.name;
        const std::string video =
            Probe(named[0], "-count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0");
        EXPECT_GT(std::atoi(video.c_str()), 10) << recording.name << ": " << video;
        // Every recording has the room's picture size, whatever it shows.
        EXPECT_EQ(Probe(named[0], "-select_streams v:0 -show_entries stream=width,height -of csv=p=0"), "640,360\n")
            << recording.name;
        const std::string audio = Probe(named[0], "-select_streams a -show_entries stream=codec_type -of csv=p=0");
        EXPECT_EQ(audio, "audio\n") << recording.name;
        const std::vector<float> samples = RecordedAudio(named[0]);
        ASSERT_GE(samples.size(), 16u * kToneWindow) << recording.name;
        EXPECT_GT(MedianToneLevel(samples, recording.ownHz), 0.9) << recording.name;
        for (const double otherHz : recording.othersHz)
        {
            EXPECT_LT(MedianToneLevel(samples, otherHz), 0.05) << recording.name << " at " << otherHz << " Hz";
        }
    }
}

TEST_F(GuestControlEndToEnd, ARoomSwitchedOnWithRecordingsOnRecordsGuestsThatHaveNotJoinedYet)
{
    // The recordings start with the room, before any guest could join: the invited
    // guests are recorded without audio until they are there.
    const std::filesystem::path folder = folder_.Path() / "recordings";
    Set(L"guest.recording.recordEachGuest", Core::SettingValue::Boolean(true));
    Set(L"guest.recording.folder", Core::SettingValue::Text(folder.wstring()));
    Set(L"guest.recording.segmentationMode", Core::SettingValue::Text(L"continuous"));
    Invite(u"alice", u"Alice", 440.0, 0);
    const Outcome activated = Take(SetRoomActive(true));
    EXPECT_EQ(activated.code, 0u) << std::string(activated.message.begin(), activated.message.end());
    EXPECT_TRUE(WaitUntil([&] { return FilesNamed(RecordingFiles(folder), "Guest - Alice").size() == 1; }));
    EXPECT_EQ(Take(SetRoomActive(false)).code, 0u);
}

TEST_F(GuestControlEndToEnd, AGuestPlacedOnScreenBeforeJoiningIsHeardOnceConnected)
{
    // Alice is on screen before she is there: the room's own refreshes find her not
    // connected, so nothing binds her input yet.
    Invite(u"alice", u"Alice", 440.0, 0);
    const Outcome moved = Take(SetStage(u"alice", kOnScreen));
    ASSERT_EQ(moved.code, 0u) << std::string(moved.message.begin(), moved.message.end());
    const Outcome activated = Take(SetRoomActive(true));
    ASSERT_EQ(activated.code, 0u) << std::string(activated.message.begin(), activated.message.end());
    ASSERT_TRUE(WaitUntil([&] { return AllConnected(1); })) << StatusText();

    // Her connecting alone brings her into the mix, with no further guest change.
    const auto bound = [&]
    {
        for (const auto& [sourceId, binding] : Session().GuestAudioBindingTablesSnapshot().participants)
        {
            if (binding.participantId == L"alice" && binding.audioSink != nullptr)
            {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(WaitUntil(bound));
    EXPECT_EQ(Take(SetRoomActive(false)).code, 0u);
}

// A guest's camera and microphone sink of the test that stands for one whose every frame
// or block waits for a busy GPU queue or mixer: once the room's teardown began, each one it
// takes costs `delay`.
struct SlowGuestSink final : Orvex::Native::Runtime::Av::IRuntimeVideoSink,
                             Orvex::Native::Runtime::Av::IRuntimeAudioSink,
                             GuestArea::IGuestAudioSink
{
    explicit SlowGuestSink(std::shared_ptr<GuestArea::GuestWebRtcRuntime> room) : runtime(std::move(room)) {}

    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&,
                                                const Core::MediaFrameOrigin*) override
    {
        return {};
    }
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Core::MediaFrameOrigin*,
                                                     std::shared_ptr<void>,
                                                     std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        return {};
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Core::MediaFrameOrigin*,
                                  const Orvex::Native::Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        Take();
        return {};
    }
    OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView&,
                                                const Orvex::Native::Runtime::Av::AudioPlaybackPosition*) override
    {
        return {};
    }
    OrvexRuntimeQueueAdmission SubmitGuestAudioBlock(const OrvexRuntimeAudioBlockView&, GuestArea::GuestParticipantStage,
                                                     bool, bool) override
    {
        Take();
        return {};
    }
    void UpdateGuestAudioState(GuestArea::GuestParticipantStage, bool, bool) override {}

    void Take()
    {
        ++taken;
        // The held one stays in its event until the teardown began.
        if (hold.exchange(false))
        {
            held = true;
            (void)WaitUntil([&] { return runtime->destroyed.load(); }, 60s);
        }
        if (runtime->destroyed.load())
        {
            ++takenDuringTeardown;
            std::this_thread::sleep_for(delay);
        }
    }

    const std::shared_ptr<GuestArea::GuestWebRtcRuntime> runtime;
    const std::chrono::milliseconds delay{1200};
    std::atomic<bool> hold{false};
    std::atomic<bool> held{false};
    std::atomic<int> taken{0};
    std::atomic<int> takenDuringTeardown{0};
};

// The teardown waits at most two seconds for an engine event under way and ends the
// process after that. A camera frame, microphone block or screen-share frame of a guest
// that is inside a slow sink when the runtime goes down (each of two sinks costing more
// than half of that) must not go on to the next sink: the runtime is destroyed cleanly,
// and the second sink gets nothing more.
class GuestControlTeardown : public GuestControlEndToEnd
{
protected:
    enum class Delivery
    {
        Camera,
        Microphone,
        ScreenShare,
    };

    // Alice's page asks what the studio offers and shares a screen (the stand-in's one
    // video track stands for it); the share once announced.
    std::optional<GuestArea::GuestScreenShareId> ShareAlicesScreen()
    {
        const auto received = [&](const std::string& part) {
            const std::vector<std::string> texts = alice_->Received();
            return std::any_of(texts.begin(), texts.end(),
                               [&](const std::string& text) { return text.find(part) != std::string::npos; });
        };
        if (!WaitUntil([&] { return alice_->ChannelOpen(); }) ||
            !alice_->SendText(R"({"type":"orvexGuestFeatures","comments":false})") ||
            !WaitUntil([&] { return received(R"("type":"orvexGuestFeatures","available":true)"); }) ||
            !alice_->SendText(R"({"type":"orvexGuestScreen","generation":"1","trackId":")" +
                              std::string(Kit::kCameraTrackId) + R"("})") ||
            !WaitUntil([&] { return GuestState().screenShares.size() == 1; }))
        {
            return std::nullopt;
        }
        return GuestState().screenShares[0].id;
    }

    void HoldOneDeliveryWhileTheRuntimeGoesDown(Delivery delivery)
    {
        JoinAliceAndBob();
        ASSERT_FALSE(HasFailure());
        GuestArea::GuestSession& guests = *Session().ActiveGuestSession();
        const std::shared_ptr<GuestArea::GuestWebRtcRuntime> runtime = guests.ActiveRuntime();
        ASSERT_TRUE(runtime);
        std::optional<GuestArea::GuestScreenShareId> share;
        if (delivery == Delivery::ScreenShare)
        {
            share = ShareAlicesScreen();
            ASSERT_TRUE(share.has_value()) << "alice's screen share was not announced";
        }
        SlowGuestSink first(runtime);
        SlowGuestSink second(runtime);
        for (auto [sourceId, sink] : {std::pair{L"test-slow-guest-1", &first}, std::pair{L"test-slow-guest-2", &second}})
        {
            GuestArea::GuestMediaSinkBinding binding;
            binding.sourceId = sourceId;
            binding.roomId = std::wstring(kRoom, kRoom + std::char_traits<char16_t>::length(kRoom));
            binding.participantId = L"alice";
            switch (delivery)
            {
            case Delivery::Camera: binding.videoSink = sink; break;
            case Delivery::Microphone: binding.audioSink = sink; break;
            case Delivery::ScreenShare:
                binding.videoSink = sink;
                binding.screen = true;
                binding.screenShareId = share;
                break;
            }
            ASSERT_TRUE(guests.RegisterMediaSinks(binding).Succeeded());
        }
        ASSERT_TRUE(WaitUntil([&] { return first.taken > 0 && second.taken > 0; })) << "nothing of alice arrived";
        first.hold = true;
        ASSERT_TRUE(WaitUntil([&] { return first.held.load(); }));
        runtime_.reset();
        EXPECT_EQ(first.takenDuringTeardown.load(), 1);
        EXPECT_EQ(second.takenDuringTeardown.load(), 0);
    }
};

TEST_F(GuestControlTeardown, ACameraFrameInASlowSinkSkipsTheSinksNotReachedYet)
{
    HoldOneDeliveryWhileTheRuntimeGoesDown(Delivery::Camera);
}

TEST_F(GuestControlTeardown, AMicrophoneBlockInASlowSinkSkipsTheSinksNotReachedYet)
{
    HoldOneDeliveryWhileTheRuntimeGoesDown(Delivery::Microphone);
}

TEST_F(GuestControlTeardown, AScreenShareFrameInASlowSinkSkipsTheSinksNotReachedYet)
{
    HoldOneDeliveryWhileTheRuntimeGoesDown(Delivery::ScreenShare);
}

} // namespace
