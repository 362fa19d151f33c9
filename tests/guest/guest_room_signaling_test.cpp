/*
 * Checks how a guest room talks to its signaling service, from the text of single requests up to a
 * running session against a local TLS WebSocket server. The fixture starts a GuestSession whose
 * services file points at that server; its tests switch a room on and compare what the server
 * received, what the session's snapshot says and what the active GuestWebRtcRuntime holds. Work
 * done on the runtime's own threads is polled for with WaitFor, while effects of a direct call are
 * checked right after it. Several tests keep a shared pointer to a runtime past its teardown, to
 * read its final flags and to see that no other owner is left.
 */
#include "runtime/guest/GuestPeerSignaling.h"
#include "runtime/guest/GuestRoomRuntime.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/guest/GuestSignaling.h"
#include "runtime/guest/GuestSignalingJson.h"

#include "foundation/network/HttpTrust.h"
#include "tests/foundation/support/H_TestCertificates.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/guest/support/StubCodecCallbacks.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <regex>
#include <thread>
#include <unistd.h>

namespace
{

using namespace Orvex::Native::Guest;
using namespace std::chrono_literals;
namespace Net = Orvex::Tests::Network;

// Every room made here gets the same id, so a test that puts two of them into one configuration
// must overwrite the ids, as the fixture does.
GuestRoomRecord RoomWithCode(std::wstring code)
{
    GuestRoomRecord room;
    room.id = L"room";
    room.name = L"Room";
    room.roomCode = std::move(code);
    return room;
}

// Covers the two forms a room id can take on the wire: a readable one derived from the room code
// while the room is open, and a hashed one as soon as a password applies.
TEST(GuestSignaling, JoinRequests)
{
    GuestServices services;
    services.roomPasswordDefault = L"DefaultPassword12345";
    services.roomPasswordSalt = L"saltsalt9";
    EXPECT_EQ(CreateJoinRoomRequest(RoomWithCode(L"abc"), services), R"({"request":"joinroom","roomid":"abc","claim":true})");
    struct Case
    {
        std::wstring code;
        std::wstring id;
    };
    // Outer blanks are trimmed, then each run of characters outside ASCII letters, digits and
    // underscore becomes one underscore. In the accented case, the first accented letter, the
    // blank and the next accented letter form one run, which gives Caf_t_ after the last one is
    // replaced too. Underscores already in the code are kept, so a__b stays as it is, and 40
    // characters are cut to 30.
    for (const Case& c : {Case{L"My Room!!", L"My_Room_"}, Case{L"  !x", L"_x"}, Case{L"a__b", L"a__b"},
                          Case{L"Caf\u00e9 \u00e9t\u00e9", L"Caf_t_"}, Case{std::wstring(40, L'z'), std::wstring(30, L'z')},
                          Case{L"   ", L""}})
    {
        EXPECT_EQ(SigraRoomIdOfCode(c.code), c.id);
    }
    // A blank code does not make the call fail; the request is still built, with an empty room id.
    EXPECT_EQ(CreateJoinRoomRequest(RoomWithCode(L"  "), services), R"({"request":"joinroom","roomid":"","claim":true})");

    GuestRoomRecord room = RoomWithCode(L"My Room!!");
    room.password = L"secret";
    EXPECT_NE(CreateJoinRoomRequest(room, services).find("\"roomid\":\"My_Room_\""), std::string::npos); // not enabled
    room.passwordEnabled = true;
    // Even with the password switched on, these words mean an open room. They match in any case
    // and with blanks around them, and the id stays the readable one.
    for (const std::wstring open : {L"Off", L" false ", L"NONE", L"0", L"nopassword"})
    {
        room.password = open;
        EXPECT_NE(CreateJoinRoomRequest(room, services).find("\"roomid\":\"My_Room_\""), std::string::npos);
    }
    // With a password in force the id is exactly 16 lowercase hex digits, so neither the room code
    // nor the password can be read from the request.
    const std::regex hashed(R"(\{"request":"joinroom","roomid":"[0-9a-f]{16}","claim":true\})");
    room.password = L"secret";
    const std::string withSecret = CreateJoinRoomRequest(room, services);
    EXPECT_TRUE(std::regex_match(withSecret, hashed)) << withSecret;
    // Blanks count as no password. Writing the default out in the next step must lead to the same
    // id, which shows that the fallback goes through the same hash as a typed password.
    room.password = L"  ";
    const std::string withDefault = CreateJoinRoomRequest(room, services);
    room.password = L"DefaultPassword12345";
    EXPECT_EQ(withDefault, CreateJoinRoomRequest(room, services)); // an empty password uses the default
    EXPECT_NE(withDefault, withSecret);
    // Only the salt changes here, so a different id proves that the salt is part of the hash. Host
    // and guest therefore need the same salt to meet in the same room.
    services.roomPasswordSalt = L"othersalt";
    EXPECT_NE(CreateJoinRoomRequest(room, services), withDefault);
}

TEST(GuestSignaling, PlayRequestsLeavesAndBackoff)
{
    // Empty peer, session and label arguments leave their fields out altogether instead of sending
    // empty strings. The stream id is repeated under each of its names.
    EXPECT_EQ(CreatePlayRequest("s1", "p1", "", "", ""),
              R"({"request":"play","play":"s1","streamID":"s1","streamId":"s1","viewId":"s1","guestKey":"s1","orvexGuestKey":"p1"})");
    // The quote inside the guest key must come out escaped, or it would end the JSON string early.
    // The peer id is written under three names and the session under two.
    EXPECT_EQ(CreatePlayRequest("s1", "p\"1", "u", "x", "A B"),
              R"({"request":"play","play":"s1","streamID":"s1","streamId":"s1","viewId":"s1","guestKey":"s1","orvexGuestKey":"p\"1",)"
              R"("UUID":"u","uuid":"u","target":"u","session":"x","sessionId":"x","label":"A B"})");
    // An empty part keeps its separators, so the parts around it stay in their own positions.
    EXPECT_EQ(CreatePlayRequestKey("s", "", "x"), "s||x");

    // A leave may stand in either the request or the type field and in any case, but the whole
    // word has to match: byebye is not bye.
    EXPECT_TRUE(IsSigraLeaveSignal(R"({"request":"BYE"})"));
    EXPECT_TRUE(IsSigraLeaveSignal(R"({"type":"Leaving","UUID":"u"})"));
    EXPECT_FALSE(IsSigraLeaveSignal(R"({"request":"someonejoined"})"));
    EXPECT_FALSE(IsSigraLeaveSignal(R"({"request":"byebye"})"));

    // The wait doubles from 500 ms with each call: 500, 1000, 2000, 4000, 8000. The sixth call
    // would give 16000 and is held at 8000 instead. Reset starts the series from 500 again.
    SigraReconnectBackoff backoff;
    std::vector<long long> waits;
    for (int i = 0; i < 6; ++i)
    {
        waits.push_back(backoff.Next().count());
    }
    EXPECT_EQ(waits, (std::vector<long long>{500, 1000, 2000, 4000, 8000, 8000}));
    backoff.Reset();
    EXPECT_EQ(backoff.Next().count(), 500);
}

// Text that does not fit its field, or cannot be converted, leaves the field empty. A cut text
// could still look valid to the engine, for example as a shortened id, while an empty one cannot
// be mistaken for another.
TEST(GuestSignaling, EngineTextsAreNeverCut)
{
    // The capacity of 8 includes the closing zero. Seven characters fill indexes 0 to 6 and the
    // zero goes to index 7; the eight characters of the next text have no room left for it.
    std::uint16_t field[8];
    CopyWebRtcText(field, 8, L"seven77");
    EXPECT_EQ(field[6], u'7');
    EXPECT_EQ(field[7], 0);
    CopyWebRtcText(field, 8, L"eight888");
    EXPECT_EQ(field[0], 0);
    // The length that counts is the one after conversion: each of these four characters needs a
    // surrogate pair, so they take 8 units and leave no place for the zero.
    CopyWebRtcText(field, 8, L"\U0001F600\U0001F600\U0001F600\U0001F600"); // 8 UTF-16 units
    EXPECT_EQ(field[0], 0);
    // A lone high surrogate has no valid UTF-16 form, so the conversion fails although the length
    // would fit.
    CopyWebRtcText(field, 8, std::wstring(1, static_cast<wchar_t>(0xD800)));
    EXPECT_EQ(field[0], 0);
}

// The worker is released only after the join call, so that call can never see it finish and has to
// give up by aborting the process. If it returned instead, the block would end with exit code 0
// and the expected SIGABRT would be missing.
TEST(GuestRoomLifecycle, AWorkerThatDoesNotStopEndsTheProcess)
{
    // The threadsafe style runs the test binary anew for the child process, so the child does not
    // inherit a process that was forked while other threads were running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            GuestWebRtcRuntime runtime;
            std::atomic<bool> release{false};
            std::thread stuck([&] {
                // The loop watches only its own flag, not any stop request of the runtime, and
                // nothing here sets returnVideoExited. That makes it a worker that neither stops
                // nor reports its exit.
                while (!release.load())
                {
                    std::this_thread::sleep_for(10ms);
                }
            });
            JoinGuestWorkerOrFailFast(runtime, stuck, runtime.returnVideoExited);
            release.store(true);
            stuck.join();
            std::exit(0);
        },
        testing::KilledBySignal(SIGABRT), "");
}

// The public signalling service of a guest room on loopback: TLS WebSocket, a
// "joinroom" answered with an empty "listing"; `onText` may add behaviour.
struct SignalingService
{
    // The authority of this set is made trusted in the constructor, and its server certificate and
    // key go to the server, so the client can verify the TLS connection.
    Net::TestPki pki = Net::MakeTestPki();
    // Runs after the built-in listing answer, for each text received. It may stay empty, since the
    // handler tests it before the call.
    std::function<void(Net::WebSocketPeer&, const std::string&)> onText;
    std::unique_ptr<Net::TestWebSocketServer> server;
    std::filesystem::path file;
    Orvex::Tests::ScopedEnvironment environment;

    SignalingService()
    {
        // The authority has to be trusted before a session connects, or the TLS handshake with the
        // local server would fail verification.
        EXPECT_TRUE(Orvex::Platform::Network::SetAdditionalTrustedCertificates(pki.authorityPem));
        // The handler captures this object and reads onText, so the server must not outlive either
        // of them.
        server = std::make_unique<Net::TestWebSocketServer>(
            [this](Net::WebSocketPeer& peer, const std::string& text) {
                if (RequestEquals(text, "joinroom"))
                {
                    peer.SendText(R"({"request":"listing","list":[]})");
                }
                if (onText)
                {
                    onText(peer, text);
                }
            },
            Net::TlsIdentity{pki.serverCertificatePem, pki.serverKeyPem});
        // The process id keeps test processes that run side by side from overwriting each other's
        // services file.
        file = std::filesystem::temp_directory_path() / ("orvex-guest-room-" + std::to_string(::getpid()) + ".json");
        // The port is known only once the server exists, so the file is written after it. The
        // stream is a temporary and closes at the end of this statement, which means the file is
        // complete before the environment variable names it.
        std::ofstream(file) << R"({"signalingHost":"127.0.0.1:)" << server->Port()
                            << R"(","roomPasswordDefault":"DefaultPassword12345","roomPasswordSalt":"saltsalt9"})";
        environment.Set("ORVEX_GUEST_SERVICES", file.string());
    }
    ~SignalingService()
    {
        // The server goes first, so its handler can no longer run while the rest of this object is
        // taken apart.
        server.reset();
        std::filesystem::remove(file);
    }

    // Counts join requests among all texts the server reports. One runtime can account for two of
    // them, because a listing refresh follows the first join as another joinroom request.
    std::size_t Joins() const
    {
        std::size_t joins = 0;
        for (const std::string& text : server->ReceivedTexts())
        {
            joins += RequestEquals(text, "joinroom") ? 1 : 0;
        }
        return joins;
    }
};

// Takes five steps up from the library path: to x64, runtime, webrtc, Tools and finally the root
// that the session configuration expects.
std::filesystem::path PayloadRoot()
{
    // <root>/Tools/webrtc/runtime/x64/<library>
    return std::filesystem::path(ORVEX_TEST_GUEST_WEBRTC_LIBRARY)
        .parent_path()
        .parent_path()
        .parent_path()
        .parent_path()
        .parent_path();
}

// Polls every 10 ms until the condition holds. The condition is tried before the clock is read, so
// it runs at least once even with a zero timeout. The steady clock keeps changes of the system
// time from stretching or shortening the wait.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s)
{
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
        {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Gives each test its own server and a started session with two rooms, room-a with three guests
// and room-b with none. No room is active until the test switches one on.
struct GuestRoomSession : ::testing::Test
{
    // Declared before the session on purpose: the services file and the environment variable exist
    // before the session is built, and the session is destroyed while the server is still there.
    SignalingService service;
    GuestSession session;

    void SetUp() override
    {
        GuestSessionConfig config;
        config.payloadRoot = PayloadRoot();
        // The engine wants the host's codec callbacks; these guests send no media.
        config.hardwareVideoCallbacks = Orvex::Tests::Guest::EngineConnectionConfig().hardwareVideo;
        ASSERT_TRUE(session.Start(std::move(config)).Succeeded());
        // Start also succeeds when the engine library is absent, so availability needs its own
        // check. Without it the later tests would fail with less telling messages.
        ASSERT_TRUE(session.Snapshot().available) << "the guest engine library is not staged";
        // Both rooms come from the helper with the same id, so each gets its own here. The codes
        // differ from the ids, which lets the tests tell which of the two went to the server.
        GuestRoomRecord a = RoomWithCode(L"abc");
        a.id = L"room-a";
        GuestRoomRecord b = RoomWithCode(L"Room B");
        b.id = L"room-b";
        // Each guest id says where the guest starts, and later tests rely on it: stage 3 resolves
        // to the backstage feed, 4 to the on-screen feed and 5 to none.
        const auto participant = [](std::wstring id, std::uint32_t stage) {
            GuestParticipantRecord record;
            record.roomId = L"room-a";
            record.id = std::move(id);
            // Reads the id from the record, because the parameter has already been moved from.
            record.name = L"Guest " + record.id;
            record.stage = static_cast<GuestParticipantStage>(stage);
            return record;
        };
        ASSERT_TRUE(session
                        .ReplaceConfiguration(L"c", {a, b},
                                              {participant(L"backstage", 3), participant(L"onscreen", 4),
                                               participant(L"removed", 5)},
                                              {}, false, false, 100.0)
                        .Succeeded());
    }

    // Takes a new snapshot on each call, so it can be used inside a polling condition.
    std::wstring Status() const { return session.Snapshot().statusText; }
};

// Follows one runtime from switching on to full teardown. The pointer taken from the session keeps
// the object alive afterwards, which is what makes its final state readable.
TEST_F(GuestRoomSession, SwitchingARoomOnJoinsItAndOffStopsItsWorkers)
{
    // The blanks around the id are deliberate: the lookup trims them, and the room is still found.
    const GuestResult activated = session.SetRoomActive(L" room-a ", true);
    ASSERT_TRUE(activated.Succeeded()) << WideToUtf8Text(activated.message) << " / " << WideToUtf8Text(activated.detail)
                                       << " " << activated.nativeCode;
    const std::shared_ptr<GuestWebRtcRuntime> runtime = session.ActiveRuntime();
    ASSERT_TRUE(runtime);
    EXPECT_NE(runtime->sessionId, 0u);
    EXPECT_TRUE(session.Snapshot().rooms[0].active);
    // The connection is made on the signaling thread, so the ready text may arrive after
    // SetRoomActive has returned.
    ASSERT_TRUE(WaitFor([&] { return Status() == L"Guest connection is ready."; }));
    // The join, then the listing refresh the thread schedules after it.
    ASSERT_TRUE(WaitFor([&] { return service.Joins() >= 2; }));
    // No password is switched on for this room, so the very first text carries its code abc
    // unchanged.
    EXPECT_EQ(service.server->ReceivedTexts().front(), R"({"request":"joinroom","roomid":"abc","claim":true})");
    // The pending flag has to drop once the scheduled refresh has gone out.
    EXPECT_TRUE(WaitFor([&] { return !runtime->listingRefreshPending.load(); }));

    // Switching the same room on again keeps its runtime.
    ASSERT_TRUE(session.SetRoomActive(L"room-a", true).Succeeded());
    EXPECT_EQ(session.ActiveRuntime(), runtime);
    EXPECT_EQ(Status(), L"Guest room session is active.");

    // The revision shows whether the snapshot was touched at all, so an equal number proves that
    // the command had no visible effect.
    const std::uint64_t revision = session.Snapshot().revision;
    EXPECT_TRUE(session.SetRoomActive(L"room-b", false).Succeeded()); // not active: nothing changes
    EXPECT_EQ(session.Snapshot().revision, revision);

    ASSERT_TRUE(session.SetRoomActive(L"room-a", false).Succeeded());
    // From here on there is no polling: switching off returns only after both workers have
    // reported their exit, the signaling thread has been joined and the engine has been released.
    EXPECT_FALSE(session.ActiveRuntime());
    EXPECT_TRUE(runtime->destroyed.load());
    EXPECT_TRUE(runtime->signalingExited.load());
    EXPECT_TRUE(runtime->peerWorkExited.load());
    EXPECT_FALSE(runtime->signalingThread.joinable());
    EXPECT_FALSE(runtime->engine);
    EXPECT_EQ(Status(), L"Guest media is ready; no room session is active.");
    EXPECT_FALSE(session.Snapshot().rooms[0].active);
    EXPECT_EQ(runtime.use_count(), 1); // no worker holds it any more
}

// Only one room can be active, so switching on the second one has to end the first completely,
// with no thread or engine left behind.
TEST_F(GuestRoomSession, ActivatingAnotherRoomTearsTheFirstDownBeforeItStarts)
{
    ASSERT_TRUE(session.SetRoomActive(L"room-a", true).Succeeded());
    const std::shared_ptr<GuestWebRtcRuntime> first = session.ActiveRuntime();
    ASSERT_TRUE(WaitFor([&] { return service.Joins() >= 1; }));
    ASSERT_TRUE(session.SetRoomActive(L"room-b", true).Succeeded());
    const std::shared_ptr<GuestWebRtcRuntime> second = session.ActiveRuntime();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(first->destroyed.load());
    // The test's own pointer is the only one left, so neither the session nor a worker still
    // refers to the first runtime.
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(second->roomId, L"room-b");
    const GuestSnapshot snapshot = session.Snapshot();
    EXPECT_FALSE(snapshot.rooms[0].active);
    EXPECT_TRUE(snapshot.rooms[1].active);
    // The server has received texts from both rooms, in numbers that depend on timing, so the join
    // of the second room is searched for and not expected at a fixed place. Its code, Room B, is
    // sent as Room_B.
    ASSERT_TRUE(WaitFor([&] {
        for (const std::string& text : service.server->ReceivedTexts())
        {
            if (text == R"({"request":"joinroom","roomid":"Room_B","claim":true})")
            {
                return true;
            }
        }
        return false;
    }));

    // A successful replacement stops the running room; a failed one leaves it running.
    GuestRoomRecord nameless = RoomWithCode(L"x");
    // The missing name makes the whole configuration invalid. It is refused before the running
    // room is touched, as the unchanged runtime shows.
    nameless.name.clear();
    EXPECT_TRUE(session.ReplaceConfiguration(L"c", {nameless}, {}, {}, true, true, 100.0).Failed());
    EXPECT_EQ(session.ActiveRuntime(), second);
    // An empty configuration is valid, and applying it leaves no active runtime.
    ASSERT_TRUE(session.ReplaceConfiguration(L"c2", {}, {}, {}, true, true, 100.0).Succeeded());
    EXPECT_FALSE(session.ActiveRuntime());
    EXPECT_TRUE(second->destroyed.load());
    EXPECT_EQ(second.use_count(), 1);
}

// The server drops the first connection right after its join, and the session has to report the
// loss and connect again without a new command.
TEST_F(GuestRoomSession, ALostConnectionIsReportedAndMadeAgain)
{
    // fetch_add returns the value before the addition, so only the first join sees 0 and closes
    // the connection. Other texts are not counted, because the left side of the condition fails
    // first.
    std::atomic<int> closes{0};
    service.onText = [&](Net::WebSocketPeer& peer, const std::string& text) {
        if (RequestEquals(text, "joinroom") && closes.fetch_add(1) == 0)
        {
            peer.CloseNormally();
        }
    };
    ASSERT_TRUE(session.SetRoomActive(L"room-a", true).Succeeded());
    // The interrupted text lasts only until the next connection, so the polling condition below
    // notes it in passing while it waits for the final state.
    std::atomic<bool> sawInterrupted{false};
    ASSERT_TRUE(WaitFor([&] {
        if (Status() == L"Guest connection was interrupted.")
        {
            sawInterrupted = true;
        }
        // The ready text alone could still come from the first connection. The second handshake
        // shows that the client really connected anew.
        return service.server->Handshakes().size() >= 2 && Status() == L"Guest connection is ready.";
    }));
    EXPECT_TRUE(sawInterrupted.load());

    // Teardown during a back-off wait ends the thread at once.
    service.onText = nullptr;
    // The two seconds cover the entire switch-off, including the wait for the workers to end.
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(session.SetRoomActive(L"room-a", false).Succeeded());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
}

// The host's audio and video settings are fixed for the life of a runtime. A change is only stored
// while no room is active, and replaces the runtime when one is.
TEST_F(GuestRoomSession, ChangingHostMediaRecreatesTheActiveRuntime)
{
    // Starts as true so that the false expected below must have been written by the call.
    bool changed = true;
    // The first value is audio and the second is video; an empty one leaves that setting alone.
    // Audio is already off, so this succeeds without a change.
    ASSERT_TRUE(session.SetHostMediaState(false, std::nullopt, changed).Succeeded());
    EXPECT_FALSE(changed);
    ASSERT_TRUE(session.SetHostMediaState(std::nullopt, true, changed).Succeeded()); // no room active: stored only
    EXPECT_TRUE(changed);
    EXPECT_TRUE(session.Snapshot().hostVideoEnabled);
    EXPECT_FALSE(session.ActiveRuntime());

    ASSERT_TRUE(session.SetRoomActive(L"room-a", true).Succeeded());
    const std::shared_ptr<GuestWebRtcRuntime> first = session.ActiveRuntime();
    // Waiting for the first join makes sure that one handshake is already counted before the
    // runtime is replaced.
    ASSERT_TRUE(WaitFor([&] { return service.Joins() >= 1; }));
    // Only audio is given here. The replacement is finished when the call returns, so the new
    // runtime can be read at once and the room still counts as active.
    ASSERT_TRUE(session.SetHostMediaState(true, std::nullopt, changed).Succeeded());
    EXPECT_TRUE(changed);
    const std::shared_ptr<GuestWebRtcRuntime> second = session.ActiveRuntime();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_TRUE(first->destroyed.load());
    EXPECT_EQ(first.use_count(), 1);
    const GuestSnapshot snapshot = session.Snapshot();
    EXPECT_EQ(snapshot.statusText, L"Guest room session is active.");
    EXPECT_TRUE(snapshot.hostAudioEnabled);
    EXPECT_TRUE(snapshot.rooms[0].active);
    ASSERT_TRUE(WaitFor([&] { return service.server->Handshakes().size() >= 2; })); // the new runtime joins again
}

// A guest's return feed follows the stage, except that the coordinated guest gets the coordinator
// feed. At most one guest holds that role, and only while the room is active.
TEST_F(GuestRoomSession, CoordinatorAndReturnFeeds)
{
    // Both ids are valid here, so the refusal comes from the room not being active yet.
    EXPECT_EQ(session.SetCoordinatedParticipant(L"room-a", L"backstage", true).message,
              L"Only an available guest in the active room can be connected to the coordinator.");
    ASSERT_TRUE(session.SetRoomActive(L"room-a", true).Succeeded());
    EXPECT_EQ(session.SetCoordinatedParticipant(L"room-a", L" ", true).message,
              L"Coordinator command requires a room and guest.");
    // An unknown guest and a known but removed one are told apart: the first is not found, the
    // second exists but cannot take this command.
    EXPECT_EQ(session.SetCoordinatedParticipant(L"room-a", L"nobody", true).code, GuestErrorCode::NotFound);
    EXPECT_EQ(session.SetCoordinatedParticipant(L"room-a", L"removed", true).code, GuestErrorCode::InvalidRequest);

    EXPECT_EQ(session.ResolveParticipantReturnFeed(L"room-a", L"backstage"), GuestReturnFeedKind::Backstage);
    EXPECT_EQ(session.ResolveParticipantReturnFeed(L"room-a", L"onscreen"), GuestReturnFeedKind::OnScreen);
    // Both ids are trimmed, so the blanks do not keep the command from finding room and guest.
    ASSERT_TRUE(session.SetCoordinatedParticipant(L" room-a ", L"backstage ", true).Succeeded());
    EXPECT_EQ(session.ResolveParticipantReturnFeed(L"room-a", L"backstage"), GuestReturnFeedKind::Coordinator);
    EXPECT_TRUE(session.Snapshot().participants[0].coordinator);

    const std::uint64_t revision = session.Snapshot().revision;
    // Taking the role from a guest who does not have it succeeds and changes nothing, so it does
    // not take it from the guest who does.
    ASSERT_TRUE(session.SetCoordinatedParticipant(L"room-a", L"onscreen", false).Succeeded()); // not coordinated
    EXPECT_EQ(session.Snapshot().revision, revision);
    ASSERT_TRUE(session.SetCoordinatedParticipant(L"room-a", L"onscreen", true).Succeeded()); // moves it
    // The guest who lost the role falls back to the feed of the current stage, without a separate
    // command.
    EXPECT_EQ(session.ResolveParticipantReturnFeed(L"room-a", L"backstage"), GuestReturnFeedKind::Backstage);
    EXPECT_EQ(session.ResolveParticipantReturnFeed(L"room-a", L"onscreen"), GuestReturnFeedKind::Coordinator);
    // Removed and unknown guests both resolve to no feed, not to an error.
    EXPECT_EQ(session.ResolveParticipantReturnFeed(L"room-a", L"removed"), GuestReturnFeedKind::None);
    EXPECT_EQ(session.ResolveParticipantReturnFeed(L"room-a", L"nobody"), GuestReturnFeedKind::None);

    // Switching the room off clears the coordinator.
    ASSERT_TRUE(session.SetRoomActive(L"room-a", false).Succeeded());
    // Feeds can be resolved without an active room; with the role gone, the stage alone decides
    // again.
    EXPECT_EQ(session.ResolveParticipantReturnFeed(L"room-a", L"onscreen"), GuestReturnFeedKind::OnScreen);
}

// A peer is known by guest id and token together. The token keeps a late command for an earlier
// peer from hitting a newer one of the same guest.
TEST_F(GuestRoomSession, PeersAreMadeOnceAndRemovedByTheirToken)
{
    ASSERT_TRUE(session.SetRoomActive(L"room-a", true).Succeeded());
    const std::shared_ptr<GuestWebRtcRuntime> runtime = session.ActiveRuntime();
    // Only the exact guest id resolves. A longer text that merely contains it gives an empty
    // result.
    EXPECT_EQ(session.ResolveSignalingParticipantId(runtime, L"guestbackstage"), L""); // stream ids are built from ids
    EXPECT_EQ(session.ResolveSignalingParticipantId(runtime, L"backstage"), L"backstage");

    ASSERT_TRUE(session.EnsureParticipantPeerForSignaling(runtime, L"backstage", L"").Succeeded());
    const auto peer = SnapshotPeerCallTarget(runtime, L"backstage");
    ASSERT_TRUE(peer);
    // A real token must differ from zero, because removal takes zero to mean whichever peer the
    // guest has.
    EXPECT_NE(peer->peerToken, 0u);
    EXPECT_TRUE(IsCurrentNativePeerIdentity(runtime, L"backstage", peer->peerToken));
    // The token is right but belongs to another guest, so the pair does not match.
    EXPECT_FALSE(IsCurrentNativePeerIdentity(runtime, L"onscreen", peer->peerToken));
    ASSERT_TRUE(session.EnsureParticipantPeerForSignaling(runtime, L"backstage", L"").Succeeded());
    EXPECT_EQ(SnapshotPeerCallTarget(runtime, L"backstage"), peer); // the same peer

    // One above the real token stands for a peer that is no longer current. The refusal must leave
    // the present peer untouched, which is checked two steps later.
    const GuestResult stale = RemoveWebRtcPeer(runtime, L"backstage", peer->peerToken + 1);
    EXPECT_EQ(stale.code, GuestErrorCode::NotFound);
    EXPECT_EQ(stale.message, L"Guest connection is no longer active.");
    EXPECT_TRUE(SnapshotPeerCallTarget(runtime, L"backstage"));
    ASSERT_TRUE(RemoveWebRtcPeer(runtime, L"backstage", 0).Succeeded());
    EXPECT_FALSE(SnapshotPeerCallTarget(runtime, L"backstage"));
    EXPECT_FALSE(IsCurrentNativePeerIdentity(runtime, L"backstage", peer->peerToken));
    EXPECT_TRUE(RemoveWebRtcPeer(runtime, L"backstage", 0).Succeeded()); // nothing left: fine
    // With no peer left, a removal by zero has already reached its goal, while one that names a
    // token finds nothing to match.
    EXPECT_EQ(RemoveWebRtcPeer(runtime, L"backstage", 7).code, GuestErrorCode::NotFound);

    EXPECT_EQ(session.EnsureParticipantPeerForSignaling(runtime, L"nobody", L"").message,
              L"Guest link is not authorized for this session.");
    // A removed guest without a peer uuid gives no sign of being a new connection, so the guest is
    // not let back in.
    EXPECT_EQ(session.EnsureParticipantPeerForSignaling(runtime, L"removed", L"").code, GuestErrorCode::NotFound);
    {
        // The block ends the lock before the session is called again on this same thread. The
        // inserted uuid stands for the connection the guest had when removed.
        std::lock_guard lock(runtime->stateMutex);
        runtime->retiredPeerUuids[L"removed"].insert(L"old-uuid");
    }
    EXPECT_EQ(session.EnsureParticipantPeerForSignaling(runtime, L"removed", L"old-uuid").code, GuestErrorCode::NotFound);
    // A uuid that is not among the retired ones counts as a new connection, so the removed guest
    // gets a peer again and the state records the readmission.
    ASSERT_TRUE(session.EnsureParticipantPeerForSignaling(runtime, L"removed", L"new-uuid").Succeeded());
    std::lock_guard lock(runtime->stateMutex);
    EXPECT_TRUE(runtime->peerSignaling.at(L"removed").readmittedAfterRemoval);
}

// Builds an engine event with all other fields zero. The size has to be filled in because the
// callback checks it before it uses the event, and the peer token travels in peerId, with 0 for an
// event that concerns no guest.
OrvexGuestWebRtcEvent Event(std::int32_t kind, std::uint64_t sessionId, std::uint64_t token, std::int32_t code = 0)
{
    OrvexGuestWebRtcEvent event{};
    event.size = sizeof(OrvexGuestWebRtcEvent);
    event.kind = kind;
    event.code = code;
    event.sessionId = sessionId;
    event.peerId = token;
    return event;
}

// Calls the engine callback directly with the session as its context, so each change can be
// checked right after the call. Only the removal at the end is left to a worker.
TEST_F(GuestRoomSession, EngineEventsMoveTheParticipantsLiveState)
{
    ASSERT_TRUE(session.SetRoomActive(L"room-a", true).Succeeded());
    const std::shared_ptr<GuestWebRtcRuntime> runtime = session.ActiveRuntime();
    ASSERT_TRUE(session.EnsureParticipantPeerForSignaling(runtime, L"onscreen", L"").Succeeded());
    const auto peer = SnapshotPeerCallTarget(runtime, L"onscreen");
    ASSERT_TRUE(peer);
    // Searches a new snapshot by id on each call, so the result is current and does not depend on
    // the order of the guests.
    const auto participant = [&] {
        for (const GuestParticipantRecord& record : session.Snapshot().participants)
        {
            if (record.id == L"onscreen")
            {
                return record;
            }
        }
        return GuestParticipantRecord{};
    };

    // An error without a participant, and one too small to read.
    OrvexGuestWebRtcEvent error = Event(10, runtime->sessionId, 0);
    // The same event is sent twice and only the size differs, so the missing status text in the
    // first case can only come from the size check.
    error.size = 2096;
    GuestWebRtcEventCallback(&error, &session);
    EXPECT_NE(session.Snapshot().statusText, L"Guest media session reported an error.");
    error.size = sizeof(OrvexGuestWebRtcEvent);
    GuestWebRtcEventCallback(&error, &session);
    EXPECT_EQ(session.Snapshot().statusText, L"Guest media session reported an error.");

    OrvexGuestWebRtcEvent connected = Event(3, runtime->sessionId, peer->peerToken);
    // The token is valid, yet the foreign session id alone is enough to have the event dropped.
    // This keeps events of an earlier runtime away from the current one.
    connected.sessionId = runtime->sessionId + 1; // another session: ignored
    GuestWebRtcEventCallback(&connected, &session);
    EXPECT_FALSE(participant().connected);
    connected.sessionId = runtime->sessionId;
    GuestWebRtcEventCallback(&connected, &session);
    EXPECT_TRUE(participant().connected);
    EXPECT_TRUE(participant().present);

    // Disconnected: not removed; the stage waits to come back.
    const OrvexGuestWebRtcEvent disconnected = Event(4, runtime->sessionId, peer->peerToken, 4);
    GuestWebRtcEventCallback(&disconnected, &session);
    EXPECT_FALSE(participant().connected);
    // The stage goes from 4 to 6 and the old value is kept in previousStage. When the connected
    // event comes again, the guest returns to 4.
    EXPECT_EQ(static_cast<int>(participant().stage), 6);
    EXPECT_EQ(static_cast<int>(participant().previousStage), 4);
    {
        // The handler queues synchronously: nothing was queued for a merely disconnected peer.
        std::lock_guard lock(runtime->deferredWorkMutex);
        EXPECT_TRUE(runtime->deferredControls.empty());
    }
    // The peer object is still the same one, so the connection can recover without new signaling.
    EXPECT_EQ(SnapshotPeerCallTarget(runtime, L"onscreen"), peer);
    GuestWebRtcEventCallback(&connected, &session);
    EXPECT_EQ(static_cast<int>(participant().stage), 4); // back on screen

    // Failed: the peer is queued for removal and the peer-work thread removes it.
    const OrvexGuestWebRtcEvent failed = Event(4, runtime->sessionId, peer->peerToken, 5);
    // Differs from the event before only in its code, 5 instead of 4, and that decides between
    // waiting for the guest and removing the peer.
    GuestWebRtcEventCallback(&failed, &session);
    EXPECT_TRUE(WaitFor([&] { return !SnapshotPeerCallTarget(runtime, L"onscreen"); }));
}

// No answer has been exchanged for this peer, so its candidates are held back, up to a limit of
// 128, while all that were gathered are counted.
TEST_F(GuestRoomSession, LocalCandidatesWaitForTheAnswer)
{
    ASSERT_TRUE(session.SetRoomActive(L"room-a", true).Succeeded());
    const std::shared_ptr<GuestWebRtcRuntime> runtime = session.ActiveRuntime();
    ASSERT_TRUE(session.EnsureParticipantPeerForSignaling(runtime, L"backstage", L"").Succeeded());
    const auto peer = SnapshotPeerCallTarget(runtime, L"backstage");
    // Sends one candidate more than the list can hold, numbered from 0 to 128.
    for (int i = 0; i < 129; ++i)
    {
        session.ProcessQueuedWebRtcLocalIceCandidate(
            runtime, L"backstage", peer->peerToken,
            R"({"candidate":"candidate:)" + std::to_string(i) + R"( 1 udp 1 127.0.0.1 9 typ host","sdpMLineIndex":0})");
    }
    // This token is not the peer's, so the candidate is neither stored nor counted; otherwise the
    // total below would be 130.
    session.ProcessQueuedWebRtcLocalIceCandidate(runtime, L"backstage", peer->peerToken + 1, R"({"candidate":"c"})");
    std::lock_guard lock(runtime->stateMutex);
    const PeerSignalingState& state = runtime->peerSignaling.at(L"backstage");
    // The count reaches 129 while the list stays at 128. Candidate 0 is still at the front, so the
    // oldest ones are kept.
    EXPECT_EQ(state.localCandidatesGathered, 129u);
    ASSERT_EQ(state.pendingLocalCandidates.size(), 128u);
    EXPECT_EQ(state.pendingLocalCandidates.front().candidate, "candidate:0 1 udp 1 127.0.0.1 9 typ host");
}

// Works on a bare runtime without threads, so the queue stays exactly as the calls leave it and
// can be read without its lock.
TEST(GuestPeerWork, QueuedRemovalsMergeAndAFullQueueSaysSo)
{
    GuestSession session;
    auto runtime = std::make_shared<GuestWebRtcRuntime>(); // no worker takes the queue
    session.QueueWebRtcPeerRemoval(runtime, L"p", 5);
    session.QueueWebRtcPeerRemoval(runtime, L"p", 9);
    session.QueueWebRtcPeerRemoval(runtime, L"p", 3);
    session.QueueWebRtcPeerRemoval(runtime, L"q", 1);
    // The three removals for p merge into one entry with the highest token: 5 becomes 9, and the
    // later 3 does not lower it. The entry for q stays separate.
    ASSERT_EQ(runtime->deferredControls.size(), 2u);
    EXPECT_EQ(runtime->deferredControls[0].peerToken, 9u);
    EXPECT_EQ(runtime->deferredControls[1].participantId, L"q");

    session.QueueWebRtcDataMessage(runtime, L"", L"p", 1, "x"); // no room: nothing
    EXPECT_EQ(runtime->deferredControls.size(), 2u);
    // The first two places hold the removals, so the messages start at number 2 and each one sits
    // at the index of its number.
    for (std::size_t i = runtime->deferredControls.size(); i < kMaximumDeferredControls; ++i)
    {
        session.QueueWebRtcDataMessage(runtime, L"r", L"p", 1, "message " + std::to_string(i));
    }
    // A queue that is exactly full has lost nothing yet, so no warning is shown. The candidate
    // that follows is the first entry to be turned away.
    EXPECT_NE(session.Snapshot().statusText, L"Guest connection is busy. Ask the guest to reconnect.");
    session.QueueWebRtcLocalIceCandidate(runtime, L"r", L"p", 1, "candidate");
    EXPECT_EQ(session.Snapshot().statusText, L"Guest connection is busy. Ask the guest to reconnect.");
    EXPECT_EQ(runtime->deferredControls.size(), kMaximumDeferredControls);

    // Replaces the busy text, so that finding it again below proves a second report.
    session.UpdateDependencyMessage(L"Quiet.", L"");
    session.QueueWebRtcPeerRemoval(runtime, L"z", 4); // evicts the oldest data message
    EXPECT_EQ(session.Snapshot().statusText, L"Guest connection is busy. Ask the guest to reconnect.");
    ASSERT_EQ(runtime->deferredControls.size(), kMaximumDeferredControls);
    // Index 2 held message 2, the oldest data message. With it gone, message 3 moves up, the size
    // stays at the limit and the new removal stands at the end. The two removals in front are not
    // sacrificed.
    EXPECT_EQ(runtime->deferredControls[2].payload, "message 3");
    EXPECT_EQ(runtime->deferredControls.back().participantId, L"z");
}

// The order of the checks decides which message the user sees: first the blank id, then whether
// the session was started, then whether the room exists, and last whether the media components are
// there.
TEST(GuestRoomLifecycle, CommandsThatCannotRun)
{
    GuestSession session;
    EXPECT_EQ(session.SetRoomActive(L"  ", true).message, L"Guest room session command requires a room id.");
    EXPECT_EQ(session.SetRoomActive(L"default-guest-room", true).message, L"Guest media is unavailable.");
    GuestSessionConfig config;
    // This folder holds no engine library. Start still succeeds, and the lack only shows when a
    // known room is switched on.
    config.payloadRoot = std::filesystem::temp_directory_path() / "orvex-no-guest-payload";
    ASSERT_TRUE(session.Start(std::move(config)).Succeeded());
    const GuestResult missing = session.SetRoomActive(L"nope", true);
    EXPECT_EQ(missing.code, GuestErrorCode::NotFound);
    EXPECT_EQ(missing.message, L"Guest room was not found.");
    // This room is found without any configuration having been set, so the refusal is about the
    // components and not about the room.
    const GuestResult unavailable = session.SetRoomActive(L"default-guest-room", true);
    EXPECT_EQ(unavailable.message, L"Guest media components are unavailable.");
    EXPECT_FALSE(session.ActiveRuntime());
    bool changed = false;
    GuestSession stopped;
    EXPECT_EQ(stopped.SetHostMediaState(true, true, changed).message, L"Guest media is unavailable.");
    EXPECT_FALSE(changed);
}

} // namespace
