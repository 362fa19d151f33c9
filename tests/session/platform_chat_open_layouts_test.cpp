// Which broadcasts the platform chat and the live metrics follow in a started runtime:
// a Twitch account signed in against the loopback broker, its output profile on the
// active layout streaming to a local nginx, the chat source of that output handed to
// the integrations session, the live output polled on a fake Helix API with a token the
// session renews through the broker, and the figures copied for the host with their
// browser links; and the token refresher on its own.

#include "orvex/runtime/platform_chat.h"

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/chat/PlatformChatHistory.h"
#include "runtime/integrations/chat/PlatformChatRecords.h"
#include "runtime/integrations/chat/PlatformChatSnapshot.h"
#include "runtime/integrations/metrics/LiveBroadcastMetrics.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionPlatformChatLayouts.h"
#include "tests/integrations/integrations_session_fixture.h"
#include "tests/session/support/session_test_support.h"
#include "tests/session/support/twitch_broadcast_session.h"
#include "tests/support/BrokerFixture.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/NginxRtmp.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace
{

namespace Core = Orvex::Native::Core;
namespace Integrations = Orvex::Native::Integrations;
namespace Output = Orvex::Native::Output;
namespace Rig = Orvex::Native::Core::Security::Testing;
namespace TestNet = Orvex::Tests::Network;
using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;

// The broker's answer to a renewal. Its access token differs from the tok-ACCESS-1 of the sign-in,
// so a test can tell from the token alone whether a renewal took place; the fake Helix accepts
// this one only.
constexpr char kRenewed[] = R"({"access_token":"tok-ACCESS-2","expires_in":3600})";

// Brings up a session whose outside services are all local: the broker, which also plays Helix,
// and a TLS WebSocket server that plays the Twitch chat. The servers and their addresses have to
// exist before the session starts, and the session has to stop before they go, which fixes the
// order in SetUp and TearDown.
class PlatformChatOpenLayouts : public TwitchBroadcastSession
{
protected:
    void SetUp() override
    {
        // Names BrokerSuite and not the direct base class, because this fixture starts the session
        // itself, at the end, once the chat server, the addresses and the answers are in place.
        // The broker has to come first: its port and its certificate are used just below.
        BrokerSuite::SetUp();
        Core::Security::BroadcastServicesConfig services = Services();
        // Helix shares the broker's port under the /twitch prefix, so its requests land in the
        // same recorded list and RequestsTo can count them as /twitch/helix/streams.
        services.twitchHelixBase = L"https://127.0.0.1:" + std::to_wstring(broker_->Port()) + L"/twitch";
        // The fake Twitch chat: a join is answered with the room state and one message.
        twitchChat = std::make_unique<TestNet::TestWebSocketServer>(
            [](TestNet::WebSocketPeer& peer, const std::string& text)
            {
                // The comparison is exact, line ending included. Other lines from the client get
                // no answer, so the chat message can only arrive after the right channel was
                // joined.
                if (text == "JOIN #streamer\r\n")
                {
                    // Three IRC lines travel in one WebSocket message, so the client has to split
                    // them at the line ends before it reaches the PRIVMSG. The time tag is in
                    // milliseconds.
                    peer.SendText(":tmi.chat.test ROOMSTATE #streamer\r\n"
                                  ":tmi.chat.test 366 streamer #streamer :End of /NAMES list\r\n"
                                  "@display-name=Bo;id=msg-1;user-id=42;tmi-sent-ts=1714566645000 "
                                  ":bo!bo@bo.tmi.chat.test PRIVMSG #streamer :hello from chat\r\n");
                }
            },
            TestNet::TlsIdentity{pki_->serverCertificatePem, pki_->serverKeyPem});
        // The port is known only once the server object exists, so the chat address is filled in
        // after it was made.
        services.twitchChatEndpoint = L"wss://127.0.0.1:" + std::to_wstring(twitchChat->Port()) + L"/";
        services.twitchChatServerName = L"tmi.chat.test";
        // Takes the finished set of addresses, so it follows the last change to services and
        // precedes StartSession. As a member it lasts for the whole test and not just for SetUp.
        helix = std::make_unique<Rig::ScopedServicesConfig>(services);
        // Answers the sign-in and the Helix polls itself. For other requests it returns nullopt,
        // which leaves them to the answers a test sets with Reply, such as the renewal.
        answerFirst = [](const TestNet::RecordedRequest& request) -> std::optional<TestNet::CannedResponse>
        {
            if (request.target.starts_with("/api/desktopOAuthComplete"))
            {
                // The account may read its chat.
                return TestNet::CannedResponse{
                    200,
                    {{"Content-Type", "application/json"}},
                    R"({"access_token":"tok-ACCESS-1","refresh_token":"tok-REFRESH-1",)"
                    R"("scope":"channel:read:stream_key chat:read","expires_in":3600,"accountId":"tw-1",)"
                    R"("accountHandle":"streamer","displayName":"Streamer"})"};
            }
            if (!request.target.starts_with("/twitch/helix/streams"))
            {
                return std::nullopt;
            }
            // Only the renewed token is still accepted.
            const std::vector<std::string> authorization = request.Values("Authorization");
            // The empty check comes first because front() needs an element. A poll with the
            // sign-in token gets a 401, and that refusal is what makes the session renew the
            // token.
            if (authorization.empty() || authorization.front() != "Bearer tok-ACCESS-2")
            {
                return TestNet::CannedResponse{401, {}, R"({"error":"Unauthorized","status":401})"};
            }
            // The user id is that of the signed-in account, and 31 is the figure the metrics test
            // waits for.
            return TestNet::CannedResponse{200, {}, R"({"data":[{"user_id":"tw-1","type":"live","viewer_count":31}]})"};
        };
        // No motion rows are added, so a session of this fixture has no motion session; the first
        // test relies on that when it asks for a picture and gets an empty path.
        ApplicationSessionTables tables = CoreAndGraphicsRows();
        AppendAudioSessionRows(tables);
        AppendOutputSessionRows(tables);
        AppendIntegrationsSessionRows(tables);
        StartSession(tables);
        // A fatal failure here keeps the test body from running, while GoogleTest still calls
        // TearDown.
        ASSERT_NE(session->OutputCoordinator(), nullptr) << Narrow(session->Outcome().outputStartupMessage);
        ASSERT_NE(session->IntegrationsSession(), nullptr);
    }
    void TearDown() override
    {
        // The session goes first, because its chat, metrics and output work still uses the servers
        // and addresses released after it. The broker goes last.
        StopSession();
        nginx.reset();
        twitchChat.reset();
        helix.reset();
        if (broker_)
        {
            BrokerSuite::TearDown();
        }
    }

    // Matches the start of the target, so a request counts whatever query follows:
    // /twitch/helix/streams?x=1 counts for /twitch/helix/streams. The count covers the whole test,
    // not the time since the last call.
    std::size_t RequestsTo(const std::string& target) const
    {
        std::size_t count = 0;
        for (const TestNet::RecordedRequest& request : Requests())
        {
            count += request.target.starts_with(target) ? 1 : 0;
        }
        return count;
    }

    // A source that matches the fixture's layout, output profile and signed-in account. Access
    // token and source id stay at their defaults; the refresher test changes single traits of it
    // to get sources that must be turned down.
    Integrations::PlatformChatSourceConfig TwitchSource() const
    {
        Integrations::PlatformChatSourceConfig source;
        source.layoutId = layout.id;
        source.outputProfileId = profileId;
        source.accountSubtype = L"TwitchAccount";
        source.providerAccountId = L"tw-1";
        source.kind = Integrations::PlatformChatProviderKind::Twitch;
        return source;
    }

    // Copies the configurations out by value. The chat state is touched inside the callback only,
    // so the checks can take their time on a copy while the session goes on.
    std::map<std::wstring, Integrations::PlatformChatSourceConfig> ChatSources()
    {
        std::map<std::wstring, Integrations::PlatformChatSourceConfig> sources;
        Integrations::IntegrationsSessionTestAccess::WithPlatformChat(*session->IntegrationsSession(),
                                                                      [&](Integrations::PlatformChatState& state)
                                                                      {
                                                                          for (const auto& [id, runtime] :
                                                                               state.platformChatSources)
                                                                          {
                                                                              sources.emplace(id, runtime.config);
                                                                          }
                                                                      });
        return sources;
    }

    // Also false while the output is not listed at all, so it can be polled from the moment of the
    // start. The sessionId compared here is that of the output, not of the application session.
    bool OutputIs(Output::OutputSessionState wanted)
    {
        for (const Output::OutputSessionSnapshot& snapshot : session->OutputCoordinator()->ReadStates())
        {
            if (snapshot.sessionId == sessionId)
            {
                return snapshot.state == wanted;
            }
        }
        return false;
    }

    // Its port is part of the configured chat address, so the server has to live as long as the
    // session.
    std::unique_ptr<TestNet::TestWebSocketServer> twitchChat;
    std::unique_ptr<Rig::ScopedServicesConfig> helix;
    // Null except in the test that streams; resetting a null pointer in TearDown does nothing.
    std::unique_ptr<Orvex::Tests::NginxRtmp> nginx;
};

// Calls the refresher by hand with no output started, so the renewal counts are exact: none for
// sources that do not match, one for the match, two after the refused renewal.
TEST_F(PlatformChatOpenLayouts, TheTokenRefresherRenewsOnlyTheAccountOfTheSourcesOutput)
{
    Reply("/api/desktopOAuthRefresh", "", 200, kRenewed);
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each one edits a
        // fresh copy of the matching source.
        void (*change)(Integrations::PlatformChatSourceConfig&);
    };
    // The first two cases differ from the matching source in one field. The last changes subtype
    // and kind together, so that it describes a consistent Kick source.
    const Case unserved[] = {
        {"another platform account", [](Integrations::PlatformChatSourceConfig& s) { s.providerAccountId = L"tw-2"; }},
        {"another output profile", [](Integrations::PlatformChatSourceConfig& s) { s.outputProfileId = L"oprof_x"; }},
        {"another chat platform",
         [](Integrations::PlatformChatSourceConfig& s)
         {
             s.accountSubtype = L"KickAccount";
             s.kind = Integrations::PlatformChatProviderKind::Kick;
         }},
    };
    for (const Case& entry : unserved)
    {
        Integrations::PlatformChatSourceConfig source = TwitchSource();
        entry.change(source);
        // A marker value, so a refresher that clears or overwrites the token before it fails is
        // noticed.
        std::wstring token = L"kept";
        EXPECT_FALSE(RefreshPlatformChatAccessToken(*session, source, token)) << entry.name;
        EXPECT_EQ(token, L"kept") << entry.name;
    }
    // The mismatches were settled without asking the broker: had one of them gone out, the count
    // would be above zero.
    EXPECT_EQ(RequestsTo("/api/desktopOAuthRefresh"), 0u);

    std::wstring token = L"tok-ACCESS-1";
    // The argument goes in holding the old token and comes back holding the new one.
    ASSERT_TRUE(RefreshPlatformChatAccessToken(*session, TwitchSource(), token));
    EXPECT_EQ(token, L"tok-ACCESS-2");
    EXPECT_EQ(RequestsTo("/api/desktopOAuthRefresh"), 1u);

    // A refused renewal answers false and hands out no token.
    Reply("/api/desktopOAuthRefresh", "", 400, R"({"error":"invalid_grant"})");
    std::wstring refused = L"kept";
    EXPECT_FALSE(RefreshPlatformChatAccessToken(*session, TwitchSource(), refused));
    EXPECT_EQ(refused, L"kept");
    // Unlike the mismatches, this call did reach the broker. It went out although the token
    // renewed just before was given 3600 seconds, so the refresher renews whenever it is asked and
    // does not wait for the expiry.
    EXPECT_EQ(RequestsTo("/api/desktopOAuthRefresh"), 2u);
    // The picture resolver has no motion session to ask here.
    EXPECT_EQ(ResolvePlatformChatProfileImage(*session, L"https://127.0.0.1:1/a.png"), L"");
}

// Follows one output through its life: idle, running and stopped. At each stage the chat sources,
// the live broadcast list and the metrics have to agree with the state of the output, both through
// the C++ calls and through the C interface of the host.
TEST_F(PlatformChatOpenLayouts, ARunningTwitchOutputFeedsTheChatSourcesAndTheLiveMetrics)
{
    // Checked before anything is started, so a machine without the module skips the test and does
    // not fail it.
    if (!std::filesystem::exists("/usr/lib/nginx/modules/ngx_rtmp_module.so"))
    {
        GTEST_SKIP() << "nginx's RTMP module is not installed (scripts/setup installs it)";
    }
    const std::uint16_t port = Orvex::Tests::FreeLoopbackPort();
    nginx = std::make_unique<Orvex::Tests::NginxRtmp>(folder.Path() / "nginx", port);
    ASSERT_TRUE(nginx->Start());
    Reply("/api/desktopBroadcastAccountResolve", "\"operation\":\"stream-target\"", 200,
          R"({"ingestUrl":"rtmp://127.0.0.1:)" + std::to_string(port) + R"(/app","streamKey":"show"})");
    // Set before the output starts, because the metrics worker may poll, be refused and ask for a
    // renewal at a time the test does not control.
    Reply("/api/desktopOAuthRefresh", "", 200, kRenewed);

    // Nothing streams yet: no chat source, nothing to poll, nothing to show.
    ASSERT_TRUE(ConfigurePlatformChatOpenLayouts(*session).Succeeded());
    EXPECT_TRUE(ChatSources().empty());
    EXPECT_FALSE(HasActivePlatformChatBroadcastOutput(*session));
    EXPECT_TRUE(LiveAccountBroadcasts(*session).empty());
    EXPECT_TRUE(CopyLiveBroadcastMetrics(*session).empty());

    OutputFamilyStartRequest request;
    // The same family number is passed to StopOutputFamily at the end of the test.
    request.family = 1;
    OutputFamilyBroadcastDetails details;
    details.destinationId = profileId;
    details.title = L"Evening show";
    details.privacyStatus = L"public";
    details.latency = L"normal";
    request.details.push_back(details);
    OutputFamilyStartResult started;
    ASSERT_TRUE(session->StartOutputFamily(request, started).Succeeded());
    // The items are looked at only if there are some, so a start that returned no item still gives
    // a readable failure.
    ASSERT_EQ(started.startedCount, 1u) << (started.items.empty() ? "" : Narrow(started.items[0].message));
    // A successful start does not mean the stream already runs, and the checks below need the
    // running state.
    ASSERT_TRUE(Eventually([&] { return OutputIs(Output::OutputSessionState::Running); }));
    EXPECT_TRUE(HasActivePlatformChatBroadcastOutput(*session));
    // The list names outputs to leave out. Without the only running output nothing is left, so the
    // answer turns to false.
    EXPECT_FALSE(HasActivePlatformChatBroadcastOutput(*session, {sessionId}));
    // The live broadcast output began the platform chat broadcast.
    EXPECT_TRUE(session->IntegrationsSession()->PlatformChatBroadcastActive()) << Narrow(started.message);

    // The host's call: the chat follows the running broadcast output.
    const OrvexRuntimeHandle runtime = RegisterHandle();
    OrvexRuntimePlatformChatOpenLayoutsArgs openLayouts{};
    // The structure states its own size, so this has to be set before the call. The braces have
    // zeroed the other fields.
    openLayouts.size = sizeof(openLayouts);
    ASSERT_EQ(Take(orvex_runtime_integrations_configure_platform_chat_open_layouts(runtime, &openLayouts)).code, 0u);
    const auto sources = ChatSources();
    ASSERT_EQ(sources.size(), 1u);
    // Refers into the local copy, so it stays valid while the session changes its own sources.
    const Integrations::PlatformChatSourceConfig& chat = sources.begin()->second;
    // The source carries the output's session id in normalized form, so the expected id has to go
    // through the same function.
    EXPECT_EQ(chat.sourceId, Integrations::IntegrationsSession::NormalizeId(sessionId));
    EXPECT_EQ(chat.layoutId, layout.id);
    EXPECT_EQ(chat.layoutName, L"Main");
    EXPECT_EQ(chat.outputProfileId, profileId);
    EXPECT_EQ(chat.sourceName, L"Twitch show");
    EXPECT_EQ(chat.platformName, L"Twitch");
    EXPECT_EQ(chat.providerAccountId, L"tw-1");
    EXPECT_EQ(chat.providerAccountHandle, L"streamer");
    EXPECT_EQ(chat.kind, Integrations::PlatformChatProviderKind::Twitch);
    EXPECT_EQ(chat.accessToken, L"tok-ACCESS-1");

    // With the chat broadcast begun, the configured source reads the fake Twitch chat and
    // the host's chat snapshot shows its message.
    ASSERT_TRUE(Eventually(
        [&]
        {
            // Each attempt asks for a new snapshot, since the message arrives some time after the
            // source was configured.
            OrvexRuntimePlatformChatSnapshot snapshot{};
            snapshot.size = sizeof(snapshot);
            if (Take(orvex_runtime_integrations_get_platform_chat_snapshot(runtime, &snapshot)).code != 0)
            {
                return false;
            }
            bool found = false;
            for (std::uint64_t index = 0; index < snapshot.free_message_count; ++index)
            {
                const OrvexRuntimeTextView& text = snapshot.free_messages[index].message_text;
                // The view is a pointer and a length, so the text is copied into a string and
                // compared before the snapshot is disposed.
                found = found || std::u16string(text.data, text.length) == u"hello from chat";
            }
            orvex_runtime_platform_chat_snapshot_dispose(&snapshot);
            return found;
        }));

    const std::vector<Integrations::PlatformChatSourceConfig> live = LiveAccountBroadcasts(*session);
    ASSERT_EQ(live.size(), 1u);
    // Unlike the chat source of the same output, this entry has no source id. It is matched by
    // collection, layout and output profile.
    EXPECT_EQ(live[0].sourceId, L"");
    EXPECT_EQ(live[0].collectionId, layout.collection_id);
    EXPECT_EQ(live[0].layoutId, layout.id);
    EXPECT_EQ(live[0].outputProfileId, profileId);
    EXPECT_EQ(live[0].sourceName, L"Twitch show");
    EXPECT_EQ(live[0].accessToken, L"tok-ACCESS-1");

    // The metrics worker of the started runtime polls the live output; Helix refuses the
    // first token, the session renews it once through the broker and the figures come.
    ASSERT_TRUE(Eventually(
        [&]
        {
            // Asks for the row and its figure together, so a row without the 31 viewers does not
            // end the wait.
            const auto rows = CopyLiveBroadcastMetrics(*session);
            return rows.size() == 1 && rows[0].concurrentViewers == 31u;
        }))
        << "Helix streams requests: " << RequestsTo("/twitch/helix/streams");
    OrvexRuntimeLiveBroadcastMetricSnapshot exported{};
    exported.size = sizeof(exported);
    ASSERT_EQ(Take(orvex_runtime_integrations_get_live_broadcast_metrics(runtime, &exported)).code, 0u);
    ASSERT_EQ(exported.metric_count, 1u);
    EXPECT_EQ(exported.metrics[0].viewers, 31u);
    // The number alone is not enough: the flag has to mark it as known too.
    EXPECT_NE(exported.metrics[0].flags & ORVEX_RUNTIME_LIVE_METRIC_VIEWERS_KNOWN, 0u);
    orvex_runtime_integrations_live_broadcast_metrics_dispose(&exported);
    const std::vector<Integrations::LiveBroadcastMetrics> rows = CopyLiveBroadcastMetrics(*session);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].layoutId, layout.id);
    EXPECT_EQ(rows[0].outputProfileId, profileId);
    // The links are built from the account handle streamer, not from the account id tw-1 or the
    // display name.
    EXPECT_EQ(rows[0].channelPageUrl, L"https://www.twitch.tv/streamer");
    EXPECT_EQ(rows[0].watchPageUrl, L"https://www.twitch.tv/streamer");
    EXPECT_EQ(rows[0].liveChatPopoutUrl, L"https://www.twitch.tv/popout/streamer/chat?popout=");
    EXPECT_FALSE(rows[0].isYouTube);
    // A lower bound and not an exact count, because the worker polls at its own pace.
    EXPECT_GE(RequestsTo("/api/desktopOAuthRefresh"), 1u);

    ASSERT_TRUE(session->StopOutputFamily(1, 10000, {}, 0).Succeeded());
    // Stopping the family's last chat output ends the chat broadcast at once.
    EXPECT_FALSE(session->IntegrationsSession()->PlatformChatBroadcastActive());
    // The output may still be winding down when the stop call returns, so the test waits before it
    // checks that nothing is live.
    ASSERT_TRUE(Eventually([&] { return !session->HasActiveOutputSessions(); }));
    EXPECT_FALSE(HasActivePlatformChatBroadcastOutput(*session));
    // The stopped output's figures go at once, and its chat source with the next call.
    EXPECT_TRUE(CopyLiveBroadcastMetrics(*session).empty());
    EXPECT_TRUE(LiveAccountBroadcasts(*session).empty());
    // The same call with the same arguments now removes the source: each call brings the sources
    // in line with the outputs running at that time, so it has to be repeated after a change.
    ASSERT_EQ(Take(orvex_runtime_integrations_configure_platform_chat_open_layouts(runtime, &openLayouts)).code, 0u);
    EXPECT_TRUE(ChatSources().empty());
}

// The chat picture resolver the started runtime installs: with a motion session it hands
// the chat image worker the local file of the session's remote image cache.
class PlatformChatPictures : public Rig::BrokerSuite
{
};

// Takes the resolver out of the chat state of a started session and calls it directly, once for a
// picture the server has and once for one it lacks.
TEST_F(PlatformChatPictures, TheInstalledResolverAnswersWithTheCachedFileOfThePicture)
{
    // The eight-byte PNG signature followed by plain text. That is enough here, because the file
    // is compared byte for byte and not decoded.
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";
    // The lambda holds its own copy of the picture, so it does not depend on the local variable.
    AnswerWith(
        [png](const TestNet::RecordedRequest& request)
        {
            return request.target == "/avatar.png" ? TestNet::CannedResponse{200, {{"Content-Type", "image/png"}}, png}
                                                   : TestNet::CannedResponse{404, {}, ""};
        });
    // Locals are destroyed in reverse order: the session first, then the capture and the
    // environment, and the folder last, when nothing uses its files any more.
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    ScopedCapture capture;
    // Both variables have to be set before the session is made, so that the paths it derives from
    // them lie in the temporary folder.
    environment.Set("HOME", folder.Path().string());
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    ApplicationSessionTables tables = CoreAndGraphicsRows();
    AppendIntegrationsSessionRows(tables);
    AppendMotionSessionRows(tables);
    auto session = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)}, tables);
    ASSERT_NE(session->IntegrationsSession(), nullptr);
    ASSERT_NE(session->MotionSession(), nullptr);

    // The function is copied out and called after the callback has returned, so the download does
    // not run inside the access to the chat state.
    std::function<std::wstring(const std::wstring&)> resolver;
    Integrations::IntegrationsSessionTestAccess::WithPlatformChat(*session->IntegrationsSession(),
                                                                  [&](Integrations::PlatformChatState& state)
                                                                  { resolver = state.profileImageResolver; });
    ASSERT_TRUE(resolver);
    const std::wstring origin = L"https://127.0.0.1:" + std::to_wstring(broker_->Port());
    // The answer is a path whose file can be read as soon as the call returns; the test opens it
    // without waiting.
    const std::wstring local = resolver(origin + L"/avatar.png");
    ASSERT_FALSE(local.empty());
    std::ifstream stream(std::filesystem::path(local), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stream), {}), png);
    // A picture the cache cannot fetch leaves the author without a local image.
    EXPECT_EQ(resolver(origin + L"/missing.png"), L"");
    session->BeginDestroy();
}

} // namespace
