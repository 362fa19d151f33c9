#include "runtime/guest/GuestPeerSignaling.h"
#include "runtime/guest/GuestRoomRuntime.h"
#include "runtime/guest/GuestSession.h"
#include "runtime/guest/GuestSignalingJson.h"

#include "foundation/network/HttpTrust.h"
#include "runtime/av/VisualFrameDiagnostics.h"
#include "tests/foundation/support/H_TestCertificates.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/guest-webrtc/standins/GuestRoomService.h"
#include "tests/guest-webrtc/support/GuestTestKit.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace
{

using namespace Orvex::Native::Guest;
using namespace std::chrono_literals;
namespace Net = Orvex::Tests::Network;
using Orvex::Tests::Guest::GuestStandIn;

using RoomService = Orvex::Tests::Guest::GuestRoomService;
using Orvex::Tests::Guest::kCameraTrackId;

// Climbs from the library file to the payload root. The first parent_path drops the file name and
// the other four each drop a directory, so /r/a/b/c/d/lib.so gives /r. Moving the library to
// another depth means changing the number of calls.
std::filesystem::path PayloadRoot()
{
    return std::filesystem::path(ORVEX_TEST_GUEST_WEBRTC_LIBRARY)
        .parent_path()
        .parent_path()
        .parent_path()
        .parent_path()
        .parent_path();
}

// Polls the condition on the calling thread, testing it before the clock, so a condition that
// already holds succeeds even with a zero timeout. The deadline is looked at only between calls,
// so a slow condition can run past it.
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

// Counts only frames that come through the borrowed GPU texture call. The other two submissions
// return a default admission uncounted, so a rising count also proves which delivery path was
// used.
struct CameraSink final : Orvex::Native::Runtime::Av::IRuntimeVideoSink
{
    std::atomic<int> frames{0};
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView&,
                                                const Orvex::Native::Core::MediaFrameOrigin*) override
    {
        return {};
    }
    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&,
                                                     const Orvex::Native::Core::MediaFrameOrigin*, std::shared_ptr<void>,
                                                     std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        return {};
    }
    OrvexRuntimeQueueAdmission
    SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView&, const Orvex::Native::Core::MediaFrameOrigin*,
                                  const Orvex::Native::Runtime::Av::GpuFrameRegion&,
                                  std::shared_ptr<const Orvex::Native::Runtime::Av::VideoFrameLayout>) override
    {
        ++frames;
        return {};
    }
};

// Implements both audio interfaces but counts only guest blocks that hold at least one frame;
// plain audio blocks and empty guest blocks leave the count alone. State updates have their own
// counter, so a test can tell state from sound.
struct GuestAudio final : Orvex::Native::Runtime::Av::IRuntimeAudioSink, IGuestAudioSink
{
    std::atomic<int> blocks{0};
    std::atomic<int> states{0};
    OrvexRuntimeQueueAdmission SubmitAudioBlock(const OrvexRuntimeAudioBlockView&,
                                                const Orvex::Native::Runtime::Av::AudioPlaybackPosition*) override
    {
        return {};
    }
    OrvexRuntimeQueueAdmission SubmitGuestAudioBlock(const OrvexRuntimeAudioBlockView& block, GuestParticipantStage,
                                                     bool, bool) override
    {
        if (block.frameCount > 0)
        {
            ++blocks;
        }
        return {};
    }
    void UpdateGuestAudioState(GuestParticipantStage, bool, bool) override { ++states; }
};

// The test codec's decoded surfaces, described as the three-plane pictures they are
// (the kit's frames leave the plane count open, which the studio's frame rules refuse).
struct PlanedDecoder
{
    // A decoded-frame callback gets a single context pointer, so the caller's sink and its context
    // travel together behind it.
    OrvexGuestWebRtcDecodedFrameSink sink = nullptr;
    void* context = nullptr;
};
// The kit's untouched callbacks, kept here because the replacement decode function must still
// reach the original. PlanedCodecCallbacks fills them, so it has to run before anything is
// decoded.
OrvexGuestWebRtcHardwareVideoCallbacks g_kitCallbacks{};

// Changes a copy, since the incoming description is const, then hands it to the original sink with
// that sink's own context. The sink's result goes back unchanged, so the kit sees the same answer
// as without the wrapper.
int32_t ForwardPlanedFrame(const OrvexGuestWebRtcVideoFrameInfo* frame, void* context)
{
    OrvexGuestWebRtcVideoFrameInfo planed = *frame;
    planed.view.format.planeCount = 3;
    const auto* target = static_cast<const PlanedDecoder*>(context);
    return target->sink(&planed, target->context);
}

// Puts ForwardPlanedFrame between the kit's decoder and the caller's sink. The target lives on
// this stack frame, so the kit must deliver the frame before decodeFrame returns; a later delivery
// would read a dead object.
int32_t DecodePlaned(void* userData, void* decoder, const OrvexGuestWebRtcEncodedVideoFrameInfo* frame,
                     OrvexGuestWebRtcDecodedFrameSink sink, void* sinkContext)
{
    PlanedDecoder target{sink, sinkContext};
    return g_kitCallbacks.decodeFrame(userData, decoder, frame, &ForwardPlanedFrame, &target);
}

// Replaces only the decode entry. Every other callback and the user data stay the kit's, which is
// why DecodePlaned can pass userData and decoder straight through.
OrvexGuestWebRtcHardwareVideoCallbacks PlanedCodecCallbacks()
{
    g_kitCallbacks = Orvex::Tests::Guest::TestCodecCallbacks();
    OrvexGuestWebRtcHardwareVideoCallbacks callbacks = g_kitCallbacks;
    callbacks.decodeFrame = &DecodePlaned;
    return callbacks;
}

// The host's return feeds: a 320 x 240 surface per capture and 10 ms of a tone.
GuestHostVideoFrame CaptureReturnVideo(std::atomic<int>& captures)
{
    ++captures;
    const OrvexGuestWebRtcVideoFrameInfo frame = Orvex::Tests::Guest::MakeSurfaceFrame(320, 240, 128);
    GuestHostVideoFrame captured;
    captured.hasFrame = true;
    captured.view = frame.view;
    // Ties the surface's release to the last copy of the lifetime pointer. The lambda keeps its
    // own copy of the frame description, so the release function and its arguments outlast this
    // function; the allocated int is only something for the pointer to own.
    captured.lifetime = std::shared_ptr<void>(new int(0), [frame](void* marker) {
        delete static_cast<int*>(marker);
        frame.releaseFunction(frame.releaseOwner, frame.releaseContext);
    });
    return captured;
}

bool CaptureReturnAudio(GuestHostAudioBlock& block)
{
    block.result = GuestOk();
    block.hasData = true;
    block.format = 1;
    block.sampleRate = 48000;
    block.channelCount = 2;
    // 480 frames at 48000 Hz last 10 ms, and two channels make 480 x 2 = 960 samples. Change the
    // sample count below along with either number.
    block.frameCount = 480;
    block.samples.assign(960, 0.25f);
    return true;
}

// Builds an admitted guest of the room "studio", named after its id: "alice" becomes "Guest
// alice". A test that needs another stage or room overrides the field afterwards.
GuestParticipantRecord Participant(std::wstring id)
{
    GuestParticipantRecord participant;
    participant.roomId = L"studio";
    participant.id = id;
    participant.name = L"Guest " + id;
    participant.stage = GuestParticipantStage::Backstage;
    return participant;
}

// One session runs through the whole scenario, and later sections rely on what earlier ones left
// behind: the message totals, alice's comment subscription and bob's waiting stage. Moving or
// removing a section can change the counts expected further down.
TEST(GuestRoomEndToEnd, TwoGuestsAreRequestedAnsweredAndConnected)
{
    // Each entry pairs a stream id with a peer uuid. The same uuids are looked for later in the
    // signaling state and in the diagnostics line.
    RoomService service({{"alice", "uuid-alice"}, {"bob", "uuid-bob"}});
    std::atomic<int> connects{0};
    std::atomic<int> disconnects{0};
    GuestSession session;
    GuestSessionConfig config;
    config.payloadRoot = PayloadRoot();
    config.hardwareVideoCallbacks = PlanedCodecCallbacks();
    config.participantConnectionChanged = [&](bool connected) { ++(connected ? connects : disconnects); };
    std::mutex clearedMutex;
    std::vector<std::pair<std::wstring, bool>> cleared; // source, withdrawn (removed: true)
    config.clearGuestScreenFrames = [&](std::wstring_view source, bool withdrawn) {
        std::lock_guard lock(clearedMutex);
        cleared.emplace_back(source, withdrawn);
    };
    // A removal is stored as withdrawn, so the search after the screen share ends accepts either
    // callback for a source. Both callbacks write under the same mutex that the search takes.
    config.removeSourceFrames = [&](std::wstring_view source) {
        std::lock_guard lock(clearedMutex);
        cleared.emplace_back(source, true);
    };
    std::atomic<int> videoCaptures{0};
    std::atomic<int> onScreenCaptures{0};
    // Fails on any feed kind other than the two named ones and counts the on-screen kind
    // separately, which later shows that alice's feed changed with her stage.
    config.captureHostReturnVideoFrame = [&](GuestReturnFeedKind kind, std::wstring_view) {
        EXPECT_TRUE(kind == GuestReturnFeedKind::Backstage || kind == GuestReturnFeedKind::OnScreen);
        onScreenCaptures += kind == GuestReturnFeedKind::OnScreen ? 1 : 0;
        return CaptureReturnVideo(videoCaptures);
    };
    config.captureHostReturnAudioBlock = [](std::wstring_view, std::wstring_view, GuestHostAudioBlock& block) {
        return CaptureReturnAudio(block);
    };
    ASSERT_TRUE(session.Start(std::move(config)).Succeeded());
    GuestRoomRecord room;
    room.id = L"studio";
    room.name = L"Studio";
    room.roomCode = L"studio";
    GuestParticipantRecord waiting = Participant(L"bob");
    waiting.stage = GuestParticipantStage::Waiting; // not admitted to collaboration
    ASSERT_TRUE(session
                    .ReplaceConfiguration(L"c", {room}, {Participant(L"alice"), waiting}, {}, true, true, 100.0)
                    .Succeeded());
    // The bindings take raw pointers, so this map owns the sinks. Holding them through unique_ptr
    // keeps each sink at a fixed address.
    std::map<std::wstring, std::pair<std::unique_ptr<CameraSink>, std::unique_ptr<GuestAudio>>> sinks;
    for (const wchar_t* id : {L"alice", L"bob"})
    {
        auto& [camera, audio] = sinks[id];
        camera = std::make_unique<CameraSink>();
        audio = std::make_unique<GuestAudio>();
        GuestMediaSinkBinding binding;
        binding.sourceId = std::wstring(L"guest-media-") + id;
        binding.roomId = L"studio";
        binding.participantId = id;
        binding.videoSink = camera.get();
        binding.audioSink = audio.get();
        ASSERT_TRUE(session.RegisterMediaSinks(binding).Succeeded());
    }

    ASSERT_TRUE(session.SetRoomActive(L"studio", true).Succeeded());
    const auto bothConnected = [&] {
        const GuestSnapshot snapshot = session.Snapshot();
        // The size is tested first, because indexing a shorter participant list would read past
        // its end.
        return snapshot.participants.size() == 2 && snapshot.participants[0].connected &&
               snapshot.participants[1].connected;
    };
    // The result is kept instead of asserted at once, so that after a timeout the loop below can
    // still print each guest's connection state and the session's status text.
    const bool connected = WaitFor(bothConnected, 20s);
    for (const auto& guest : service.guests)
    {
        EXPECT_EQ(guest->plays.load(), 1) << guest->streamId;
        EXPECT_TRUE(guest->answered.load()) << guest->streamId;
        EXPECT_TRUE(connected) << guest->streamId << " " << guest->standIn->ConnectionState() << " / "
                               << WideToUtf8Text(session.Snapshot().statusText);
    }
    // Holding the runtime here keeps it alive after the room is deactivated, so its flags and its
    // remaining owners can be checked at the end.
    const std::shared_ptr<GuestWebRtcRuntime> runtime = session.ActiveRuntime();
    ASSERT_TRUE(runtime);
    {
        // The signaling state is read under the runtime's own mutex, and the block releases it
        // before the scenario goes on.
        std::lock_guard lock(runtime->stateMutex);
        for (const wchar_t* id : {L"alice", L"bob"})
        {
            const PeerSignalingState& state = runtime->peerSignaling.at(id);
            EXPECT_EQ(state.peerUuid, std::wstring(L"uuid-") + id);
            EXPECT_TRUE(state.remoteDescriptionApplied);
            EXPECT_EQ(state.answersSent, 1u);
            EXPECT_GE(state.playRequestsSent, 1u);
            EXPECT_EQ(state.offerMediaSummary, L"v1:sendrecv/a1:sendrecv");
        }
    }
    EXPECT_EQ(connects.load(), 2);

    // Guest media reaches each participant's sinks; the host's return feeds reach each guest.
    for (const auto& [id, pair] : sinks)
    {
        const auto& [camera, audio] = pair;
        // Waits for five frames and five non-empty blocks per guest, so one stray delivery is not
        // enough to pass.
        EXPECT_TRUE(WaitFor([&] { return camera->frames.load() >= 5 && audio->blocks.load() >= 5; }))
            << WideToUtf8Text(id) << " video " << camera->frames.load() << " audio " << audio->blocks.load();
        EXPECT_GT(audio->states.load(), 0);
    }
    for (const auto& guest : service.guests)
    {
        EXPECT_TRUE(WaitFor([&] {
            return guest->standIn->VideoFramesReceived() >= 5 && guest->standIn->AudioBuffersReceived() >= 5;
        })) << guest->streamId << " video " << guest->standIn->VideoFramesReceived() << " audio "
            << guest->standIn->AudioBuffersReceived();
    }
    EXPECT_GT(videoCaptures.load(), 0);

    // The data channel: the feature handshake admits only a guest past the waiting stage.
    GuestStandIn& alice = *service.Find("alice")->standIn;
    GuestStandIn& bob = *service.Find("bob")->standIn;
    // Counts whole messages equal to the text, byte for byte, so key order and spacing matter.
    // Comparing the count with 1 checks the content and also that nothing has been repeated so
    // far.
    const auto received = [](GuestStandIn& guest, const std::string& text) {
        const std::vector<std::string> texts = guest.Received();
        return static_cast<int>(std::count(texts.begin(), texts.end(), text));
    };
    ASSERT_TRUE(WaitFor([&] { return alice.ChannelOpen() && bob.ChannelOpen(); }));
    // Alice declines comments for now, yet the expected reply still says "comments":true: it
    // reports what the room offers, not what she asked for. Bob asks for them and gets only
    // "available":false, as he is still waiting.
    ASSERT_TRUE(alice.SendText(R"({"type":"orvexGuestFeatures","comments":false})"));
    ASSERT_TRUE(bob.SendText(R"({"type":"orvexGuestFeatures","comments":true})"));
    EXPECT_TRUE(WaitFor([&] {
        return received(alice, R"({"type":"orvexGuestFeatures","available":true,"screen":true,"comments":true,"packedAlpha":1})") == 1;
    }));
    EXPECT_TRUE(WaitFor([&] { return received(bob, R"({"type":"orvexGuestFeatures","available":false})") == 1; }));
    // The admitted guest hears its stage first, once while it does not change.
    const auto presences = [](GuestStandIn& guest) {
        int count = 0;
        for (const std::string& text : guest.Received())
        {
            count += text.find(R"("command":"orvex.guest.setPresence")") != std::string::npos ? 1 : 0;
        }
        return count;
    };
    {
        // Both searches run on one copy of the received texts, because iterators can be compared
        // only within the same vector. The quotes around orvexState are escaped, as the state is
        // JSON carried inside a string of the outer message.
        const std::vector<std::string> texts = alice.Received();
        const auto presence = std::find_if(texts.begin(), texts.end(), [](const std::string& text) {
            return text.find(R"(\"orvexState\":\"backstage\")") != std::string::npos;
        });
        const auto features = std::find_if(texts.begin(), texts.end(), [](const std::string& text) {
            return text.find(R"("type":"orvexGuestFeatures")") != std::string::npos;
        });
        // A missing presence leaves its iterator at the end, which is not before the features
        // reply, so this fails for an absent presence as well as a late one.
        EXPECT_TRUE(presence < features) << "presence after the features reply";
    }
    EXPECT_EQ(presences(bob), 0);

    // Viewer comments: none for a guest that did not ask; a guest turning them on gets a
    // reset and every row, then only what changed.
    std::vector<GuestViewerComment> comments(2);
    comments[0].id = "007";
    comments[0].text = L"never forwarded";
    comments[1].id = "11";
    comments[1].author = L"Viewer";
    comments[1].text = L"Hello guests";
    // Published before any guest has comments turned on. Alice enables them afterwards and must
    // still get the row, so the session has to keep the latest list for guests that join in later.
    session.PublishViewerComments(L"studio", L"c", comments);
    ASSERT_TRUE(session.ViewerCommentsRoom());
    EXPECT_EQ(session.ViewerCommentsRoom()->roomId, L"studio");
    ASSERT_TRUE(alice.SendText(R"({"type":"orvexGuestFeatures","comments":true})"));
    // Encoded before the text is changed below, so this holds the first version of the row. The
    // expected message uses the session's own encoder and so checks the envelope and the choice of
    // rows, not the encoding itself.
    const std::string commentRow = ViewerComments::Encode(comments[1]);
    EXPECT_TRUE(WaitFor([&] {
        return received(alice, R"({"type":"orvexGuestComments","mode":"reset"})") == 1 &&
               received(alice, std::string(ViewerComments::kUpsertHead) + commentRow + "]}") == 1;
    }));
    EXPECT_EQ(presences(alice), 1); // the stage did not change
    comments[1].text = L"Hello again";
    session.PublishViewerComments(L"studio", L"c", comments);
    session.PublishViewerComments(L"studio", L"c", comments); // unchanged: nothing more
    EXPECT_TRUE(WaitFor([&] {
        return received(alice, std::string(ViewerComments::kUpsertHead) + ViewerComments::Encode(comments[1]) + "]}") ==
               1;
    }));
    for (const std::string& text : alice.Received())
    {
        EXPECT_EQ(text.find("never forwarded"), std::string::npos);
    }
    for (const std::string& text : bob.Received())
    {
        EXPECT_EQ(text.find("orvexGuestComments"), std::string::npos) << text;
    }

    // Connection diagnostics of each guest in the snapshot.
    for (const GuestParticipantRecord& participant : session.Snapshot().participants)
    {
        // For alice the line must begin "peer=Y slot=alice play=". The number after play= is left
        // open, while the single answer must match the one counted in the signaling state.
        const std::string line = WideToUtf8Text(participant.connectionDiagnostics);
        EXPECT_TRUE(line.starts_with("peer=Y slot=" + WideToUtf8Text(participant.id) + " play=")) << line;
        EXPECT_NE(line.find(" answer=1 rd=Y dcOffer=N"), std::string::npos) << line;
        EXPECT_NE(line.find(" uuid=uuid-" + WideToUtf8Text(participant.id)), std::string::npos) << line;
        EXPECT_NE(line.find(" lib="), std::string::npos) << line;
    }

    // The 1922 wide request must get no answer, while the 1920 one is acknowledged. The chat
    // messages follow both, so on a channel that keeps order their acknowledgements show that the
    // size requests were already handled.
    ASSERT_TRUE(alice.SendText(R"({"type":"orvexGuestAlpha","width":1922,"height":1080})"));
    ASSERT_TRUE(alice.SendText(R"({"type":"orvexGuestAlpha","width":1920,"height":1080})"));
    ASSERT_TRUE(alice.SendText(R"({"type":"orvexGuestChat","id":"m-1","text":"Hello host"})"));
    // Repeats the same message id on purpose. Each copy is acknowledged, so two acknowledgements
    // are expected for one stored message.
    ASSERT_TRUE(alice.SendText(R"({"type":"orvexGuestChat","id":"m-1","text":"Hello host"})"));
    ASSERT_TRUE(bob.SendText(R"({"type":"orvexGuestChat","id":"b-1","text":"Not yet"})"));
    EXPECT_TRUE(WaitFor([&] { return received(alice, R"({"type":"orvexGuestChatAck","id":"m-1"})") == 2; }));
    EXPECT_EQ(received(alice, R"({"type":"orvexGuestAlphaAck","width":1920,"height":1080})"), 1);
    for (const std::string& text : alice.Received())
    {
        EXPECT_EQ(text.find("1922"), std::string::npos) << text;
    }
    const GuestSnapshot withChat = session.Snapshot();
    ASSERT_EQ(withChat.privateMessages.size(), 1u); // stored once; the waiting guest's is ignored
    EXPECT_EQ(withChat.privateMessages[0].participantId, L"alice");
    EXPECT_EQ(withChat.privateMessages[0].text, L"Hello host");
    EXPECT_FALSE(withChat.privateMessages[0].outgoing);

    // The host's private chat: to one admitted guest, refused for one still waiting.
    EXPECT_EQ(session.SendPrivateMessage(L"studio", L"alice", std::wstring(2001, L'x')).message,
              L"Enter a message up to 2,000 bytes.");
    EXPECT_EQ(session.SendPrivateMessage(L"elsewhere", L"alice", L"Hi").message, L"The guest is disconnected.");
    EXPECT_EQ(session.SendPrivateMessage(L"studio", L"bob", L"Hi").message,
              L"The message could not be sent. Try again when the guest reconnects.");
    // The outer spaces must be trimmed and the inner quotes escaped, so the guest should see Hi
    // \"alice\" in the JSON while the host's stored text reads Hi "alice".
    ASSERT_TRUE(session.SendPrivateMessage(L"studio", L"alice", L"  Hi \"alice\"  ").Succeeded());
    ASSERT_TRUE(session.SendPrivateMessage(L"studio", L"", L"To everyone").Succeeded()); // alice is the only admitted guest
    std::string hostMessage;
    ASSERT_TRUE(WaitFor([&] {
        for (const std::string& text : alice.Received())
        {
            // The leading comma and closing brace make the match exact: text has to be the last
            // field and hold nothing beyond the trimmed message.
            if (text.find(R"(,"text":"Hi \"alice\""})") != std::string::npos)
            {
                hostMessage = text;
            }
        }
        return !hostMessage.empty();
    }));
    const std::array<std::string_view, 1> idKey{"id"};
    // A message without an id yields an empty string, so the host_ check below fails with the
    // message printed instead of throwing.
    const std::string hostId = ReadJsonString(hostMessage, idKey).value_or("");
    EXPECT_TRUE(hostId.starts_with("host_")) << hostMessage;
    // Echoes the host's own id back, which is how the acknowledgement is matched to the outgoing
    // message.
    ASSERT_TRUE(alice.SendText(R"({"type":"orvexGuestChatAck","id":")" + hostId + R"("})"));
    EXPECT_TRUE(WaitFor([&] {
        for (const GuestPrivateMessage& message : session.Snapshot().privateMessages)
        {
            if (message.outgoing && WideToUtf8Text(message.messageId) == hostId)
            {
                return message.acknowledged && message.text == L"Hi \"alice\"";
            }
        }
        return false;
    }));
    // Alice's one "Hello host", the host's "Hi" and "To everyone" make three. The repeated chat,
    // bob's chat and the refused sends add nothing.
    EXPECT_EQ(session.Snapshot().privateMessages.size(), 3u);

    // A screen share: the announcement reaches the engine, whose frames of the shared
    // track then arrive as screen frames, first in the preview bound to the share, then
    // in the dynamic screen once the host selects it. (The stand-in has one video track,
    // so it shares its camera track.)
    const std::string trackId(kCameraTrackId);
    std::uint64_t aliceToken = 0;
    {
        std::lock_guard lock(runtime->stateMutex);
        // The token belongs to alice's current peer and forms part of the share id, so it must be
        // read after she has connected.
        aliceToken = runtime->peerSignaling.at(L"alice").peer->peerToken;
    }
    // The final 1 has to equal the generation announced over the channel below; otherwise the
    // preview binding would name a share that never appears.
    const GuestScreenShareId share{L"studio", L"alice", aliceToken, 1};
    CameraSink dynamicScreen;
    CameraSink screenPreview;
    GuestMediaSinkBinding dynamicBinding;
    dynamicBinding.sourceId = L"dynamic-screen";
    // Names no room, participant or share, unlike the preview binding. Its frames depend on which
    // share the host selects.
    dynamicBinding.screen = true;
    dynamicBinding.videoSink = &dynamicScreen;
    ASSERT_TRUE(session.RegisterMediaSinks(dynamicBinding).Succeeded());
    GuestMediaSinkBinding previewBinding;
    previewBinding.sourceId = L"screen-preview";
    previewBinding.roomId = L"studio";
    previewBinding.participantId = L"alice";
    previewBinding.screen = true;
    previewBinding.screenShareId = share;
    previewBinding.videoSink = &screenPreview;
    ASSERT_TRUE(session.RegisterMediaSinks(previewBinding).Succeeded());
    // Generation 0 is sent ahead of the real announcement. The snapshot must still list exactly
    // one share once generation 1 is in.
    ASSERT_TRUE(alice.SendText(R"({"type":"orvexGuestScreen","generation":"0","trackId":")" + trackId + R"("})"));
    ASSERT_TRUE(alice.SendText(R"({"type":"orvexGuestScreen","generation":"1","trackId":")" + trackId + R"("})"));
    EXPECT_TRUE(WaitFor([&] { return received(alice, R"({"type":"orvexGuestScreenAck","generation":"1"})") == 1; }));
    EXPECT_TRUE(WaitFor([&] { return screenPreview.frames.load() >= 3 && session.Snapshot().screenShares.size() == 1; }))
        << screenPreview.frames.load();
    // The preview is already receiving frames here, so a zero shows that they are held back from
    // the dynamic screen until a selection is made.
    EXPECT_EQ(dynamicScreen.frames.load(), 0);
    // (The guest text rule turns the share's own sentence, which holds "sha", into the
    // generic one of its code.)
    EXPECT_EQ(session.SelectScreenShare(GuestScreenShareId{L"studio", L"alice", aliceToken, 2}, true).code,
              GuestErrorCode::NotFound);
    ASSERT_TRUE(session.SelectScreenShare(share, true).Succeeded());
    EXPECT_EQ(session.AcceptedScreenShare(), share);
    EXPECT_TRUE(session.Snapshot().screenShares.at(0).selected);
    EXPECT_TRUE(WaitFor([&] { return dynamicScreen.frames.load() >= 3; }));
    // Refers to the same generation and ends the share. The session must drop it from the snapshot
    // and also forget the host's selection.
    ASSERT_TRUE(alice.SendText(R"({"type":"orvexGuestScreen","generation":"1","trackId":""})"));
    EXPECT_TRUE(WaitFor([&] { return session.Snapshot().screenShares.empty() && !session.AcceptedScreenShare(); }));
    {
        // Nothing waits for these entries, so both clear callbacks must have run by the time the
        // share is seen to be gone.
        std::lock_guard lock(clearedMutex);
        EXPECT_NE(std::find(cleared.begin(), cleared.end(), std::pair<std::wstring, bool>{L"dynamic-screen", true}),
                  cleared.end());
        EXPECT_NE(std::find(cleared.begin(), cleared.end(), std::pair<std::wstring, bool>{L"screen-preview", true}),
                  cleared.end());
    }
    EXPECT_EQ(received(alice, R"({"type":"orvexGuestScreenAck","generation":"1"})"), 1); // a stop is not acknowledged
    // Both screen sinks are locals bound by raw pointer, so they are unregistered while they still
    // exist.
    session.UnregisterMediaSinks(L"dynamic-screen");
    session.UnregisterMediaSinks(L"screen-preview");

    // Stage commands reach the guest in the control envelope; a guest's leave over its
    // channel disconnects it and removes its peer.
    ASSERT_TRUE(session.SetParticipantStage(L"studio", L"alice", GuestParticipantStage::OnScreen).Succeeded());
    // Looks for the command and the new stage in the same message, because the earlier backstage
    // presence carries the same command and would match on that alone.
    EXPECT_TRUE(WaitFor([&] {
        for (const std::string& text : alice.Received())
        {
            if (text.find(R"("command":"orvex.guest.setPresence")") != std::string::npos &&
                text.find(R"(\"orvexState\":\"on_screen\")") != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }));
    EXPECT_TRUE(WaitFor([&] { return onScreenCaptures.load() > 0; })); // alice's return feed follows her stage
    ASSERT_TRUE(bob.SendText(R"({"type":"bye"})"));
    EXPECT_TRUE(WaitFor([&] {
        for (const GuestParticipantRecord& participant : session.Snapshot().participants)
        {
            if (participant.id == L"bob")
            {
                return participant.stage == GuestParticipantStage::Disconnected && !participant.connected;
            }
        }
        return false;
    }));
    // Disconnecting has to remove bob's peer as well, so a lookup for calls to him finds nothing.
    EXPECT_FALSE(SnapshotPeerCallTarget(session.ActiveRuntime(), L"bob"));
    ASSERT_TRUE(session.AskAllParticipantsToUnmute(L"studio").Succeeded()); // alice's channel is open
    EXPECT_TRUE(WaitFor([&] { return received(alice, R"({"type":"askAllToUnmute"})") == 1; }));
    EXPECT_EQ(disconnects.load(), 1);

    ASSERT_TRUE(session.SetRoomActive(L"studio", false).Succeeded());
    // There is no wait from here on: SetRoomActive must finish the teardown, including both
    // return-feed loops, before it returns.
    EXPECT_EQ(disconnects.load(), 2); // bob left earlier, alice now
    EXPECT_TRUE(runtime->destroyed.load());
    EXPECT_TRUE(runtime->returnVideoExited.load());
    EXPECT_TRUE(runtime->returnAudioExited.load());
    // Only the test's own pointer may be left. A higher count would mean that the session or some
    // other holder still keeps the runtime.
    EXPECT_EQ(runtime.use_count(), 1);
    for (const GuestParticipantRecord& participant : session.Snapshot().participants)
    {
        EXPECT_FALSE(participant.connected);
    }
}

// Reads one counter from the process-wide diagnostics, using the room id as owner. A counter that
// does not exist yet reads as 0, so callers can poll before the first record. Counts are not reset
// here, so a test needs a room id of its own to see only its own records.
std::uint64_t ReturnVideoRecords(std::wstring_view owner, std::wstring_view operation)
{
    for (const auto& counter :
         Orvex::Native::Runtime::Diagnostics::VisualFrameDiagnostics::Instance().Snapshot().counters)
    {
        if (counter.owner == owner && counter.area == L"guest-return-video" && counter.operation == operation)
        {
            return counter.records;
        }
    }
    return 0;
}

// Only the first capture succeeds. After that the session must repeat that frame for a limited
// time, record the expiry once and send nothing more.
TEST(GuestRoomReturnVideo, TheLastFrameCoversMissedCapturesFor750Milliseconds)
{
    RoomService service({});
    std::atomic<int> captures{0};
    GuestSession session;
    GuestSessionConfig config;
    config.payloadRoot = PayloadRoot();
    config.hardwareVideoCallbacks = PlanedCodecCallbacks();
    config.captureHostReturnVideoFrame = [&](GuestReturnFeedKind, std::wstring_view) {
        if (captures.load() == 0)
        {
            return CaptureReturnVideo(captures);
        }
        // Misses are counted too, so captures tells how many cycles have run, not how many frames
        // were good.
        ++captures;
        return GuestHostVideoFrame{}; // the renderer missed every later frame
    };
    ASSERT_TRUE(session.Start(std::move(config)).Succeeded());
    GuestRoomRecord room;
    room.id = L"continuity-room";
    room.name = L"Continuity";
    room.roomCode = L"continuity";
    // 25 frames a second gives 1000 / 25 = 40 ms per cycle, the figure behind the bounds checked
    // below.
    room.fps = 25;
    GuestParticipantRecord participant = Participant(L"carol");
    participant.roomId = room.id;
    ASSERT_TRUE(session.ReplaceConfiguration(L"c", {room}, {participant}, {}, false, true, 100.0).Succeeded());
    ASSERT_TRUE(session.SetRoomActive(room.id, true).Succeeded());
    const std::shared_ptr<GuestWebRtcRuntime> runtime = session.ActiveRuntime();
    // The room service has no guest to start signaling, so carol's peer is created directly.
    ASSERT_TRUE(session.EnsureParticipantPeerForSignaling(runtime, L"carol", L"").Succeeded());

    // The clock starts after the room is active, so the first capture may already have happened.
    // The measured time can then fall a little short of 750 ms, which the 700 ms bound below
    // allows.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor([&] { return ReturnVideoRecords(room.id, L"host-return-continuity-expired") >= 1; }, 5s));
    const auto expiredAfter = std::chrono::steady_clock::now() - start;
    // Taken after the expiry, so this total should be final; the later comparison with the same
    // number shows that sending really stopped.
    const std::uint64_t prepared = ReturnVideoRecords(room.id, L"WebRTC return-video GPU submission");
    // One good capture, then 40 ms cycles: the cached frame goes out for 750 ms (about
    // 19 cycles) and stops.
    EXPECT_GE(prepared, 12u);
    // 750 / 40 is 18.75 cycles, so 21 leaves room for the first frame and some jitter, while a
    // feed that never expired would soon pass it.
    EXPECT_LE(prepared, 21u);
    EXPECT_GE(expiredAfter, 700ms);
    const int capturesThen = captures.load();
    // Ten more cycles, about 400 ms at this rate, give a repeated expiry record or a late
    // submission time to show up.
    ASSERT_TRUE(WaitFor([&] { return captures.load() >= capturesThen + 10; }));
    EXPECT_EQ(ReturnVideoRecords(room.id, L"host-return-continuity-expired"), 1u);
    EXPECT_EQ(ReturnVideoRecords(room.id, L"WebRTC return-video GPU submission"), prepared);
    // Every capture but the first was a miss, so 20 captures mean at least 19 misses. The bound is
    // a minimum because capturing went on after the number was read.
    EXPECT_GE(ReturnVideoRecords(room.id, L"host-return-capture-miss"), static_cast<std::uint64_t>(capturesThen - 1));
    ASSERT_TRUE(session.SetRoomActive(room.id, false).Succeeded());
}

} // namespace
