// A broadcast family whose platform prepares the stream target: a Twitch account
// signed in against the loopback broker hands out an ingest on a local nginx, the
// family start saves the given details, streams there and clears the details after
// the start; a refused stream target leaves the output out of the start with the
// platform's name in its message.

#include "runtime/core/CoreSession.h"
#include "runtime/core/accounts/BroadcastAccountClient.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/persistence/BroadcastDraftStore.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/support/BrokerFixture.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/NginxRtmp.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace Core = Orvex::Native::Core;
namespace Output = Orvex::Native::Output;
namespace Rig = Orvex::Native::Core::Security::Testing;
namespace TestNet = Orvex::Tests::Network;
namespace fs = std::filesystem;
using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
using State = Output::OutputSessionState;

constexpr char kTwitchSignIn[] =
    R"({"access_token":"tok-ACCESS-1","refresh_token":"tok-REFRESH-1","scope":"channel:read:stream_key",)"
    R"("expires_in":3600,"accountId":"tw-1","accountHandle":"streamer","displayName":"Streamer"})";

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

class OutputFamilyBroadcast : public Rig::BrokerSuite
{
protected:
    void SetUp() override
    {
        if (!fs::exists("/usr/lib/nginx/modules/ngx_rtmp_module.so"))
        {
            GTEST_SKIP() << "nginx's RTMP module is not installed (scripts/setup installs it)";
        }
        BrokerSuite::SetUp();
        AnswerWith([this](const TestNet::RecordedRequest& request) { return Route(request); });
        environment.Set("HOME", folder.Path().string());
        environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
        nginx = std::make_unique<Orvex::Tests::NginxRtmp>(folder.Path() / "nginx", port);
        ASSERT_TRUE(nginx->Start());

        ApplicationSessionTables tables = CoreAndGraphicsRows();
        AppendAudioSessionRows(tables);
        AppendOutputSessionRows(tables);
        session = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)}, tables);
        ASSERT_NE(session->OutputCoordinator(), nullptr) << Narrow(session->Outcome().outputStartupMessage);
        Core::CoreSession& core = *session->CoreSession();
        ASSERT_TRUE(CompleteShowSetup(core));
        layout = core.AcquireDomainState()->layouts.front();
        Core::SettingSnapshot confirmation;
        confirmation.key = L"output.confirmation.broadcast.enabled";
        confirmation.value = Core::SettingValue::Boolean(false);
        ASSERT_TRUE(session->SetCoreSettings({confirmation}, layout.collection_id).Succeeded());

        Reply("/api/desktopOAuthComplete", "", 200, kTwitchSignIn);
        Reply("/api/desktopBroadcastAccountResolve", "\"operation\":\"identity\"", 200,
              R"({"accountId":"tw-1","displayName":"Streamer"})");
        std::wstring accountId;
        const RuntimeResult connected =
            session->ConnectCoreBroadcastAccount(L"TwitchAccount", L"", accountId, [] { return false; });
        ASSERT_TRUE(connected.Succeeded()) << Narrow(connected.message);

        Core::OutputProfileRecord profile;
        profile.collection_id = layout.collection_id;
        profile.name = L"Twitch show";
        profile.destination_name = L"Twitch show";
        profile.kind = static_cast<std::int32_t>(Core::OutputProfileKind::Broadcast);
        profile.broadcast_provider_subtype = L"TwitchAccount";
        profile.broadcast_account_id = accountId;
        Core::OutputProfileRecord saved;
        const Core::CoreResult upserted = core.UpsertOutputProfile(profile, L"", saved, false, true);
        ASSERT_TRUE(upserted.Succeeded()) << Narrow(upserted.messageKey) << Narrow(upserted.message);
        profileId = saved.id;
        sessionId = layout.id + L"|" + profileId;
        ASSERT_TRUE(core.SetLayoutDestinationProfiles(layout.id, {profileId}, Core::LayoutDestinationChange::Replace,
                                                      layout.collection_id)
                        .Succeeded());
        ASSERT_TRUE(session->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    }
    void TearDown() override
    {
        if (session)
        {
            session->BeginDestroy();
            session.reset();
        }
        nginx.reset();
        if (broker_)
        {
            BrokerSuite::TearDown();
        }
    }

    // The broker answers a request whose target and body contain the given texts; the
    // latest matching route wins.
    void Reply(std::string target, std::string body, unsigned status, std::string answer)
    {
        std::lock_guard lock(routeMutex);
        routes.insert(routes.begin(), {std::move(target), std::move(body), status, std::move(answer)});
    }
    TestNet::CannedResponse Route(const TestNet::RecordedRequest& request)
    {
        std::lock_guard lock(routeMutex);
        for (const RouteEntry& route : routes)
        {
            if (request.target.find(route.target) != std::string::npos &&
                request.body.find(route.body) != std::string::npos)
            {
                TestNet::CannedResponse response{route.status, {}, route.answer};
                response.headers.emplace_back("Content-Type", "application/json");
                return response;
            }
        }
        return TestNet::CannedResponse{404, {}, R"({"error":"not-routed"})"};
    }

    OutputFamilyStartRequest Request() const
    {
        OutputFamilyStartRequest request;
        request.family = 1;
        OutputFamilyBroadcastDetails details;
        details.destinationId = L"  " + profileId + L" ";
        details.title = L"Evening show";
        details.privacyStatus = L"public";
        details.latency = L"normal";
        request.details.push_back(details);
        return request;
    }
    std::optional<Output::OutputSessionSnapshot> Find()
    {
        for (Output::OutputSessionSnapshot& snapshot : session->OutputCoordinator()->Snapshot())
        {
            if (snapshot.sessionId == sessionId)
            {
                return snapshot;
            }
        }
        return std::nullopt;
    }
    std::size_t OperationsSent(const std::string& operation) const
    {
        std::size_t count = 0;
        for (const TestNet::RecordedRequest& request : Requests())
        {
            count += request.body.find("\"operation\":\"" + operation + "\"") != std::string::npos ? 1 : 0;
        }
        return count;
    }

    struct RouteEntry
    {
        std::string target;
        std::string body;
        unsigned status = 200;
        std::string answer;
    };
    Rig::FakeBrowser browser;
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    ScopedCapture capture;
    std::uint16_t port = Orvex::Tests::FreeLoopbackTcpPort();
    std::unique_ptr<Orvex::Tests::NginxRtmp> nginx;
    std::unique_ptr<ApplicationSession> session;
    Core::LayoutRecord layout;
    std::wstring profileId;
    std::wstring sessionId;
    std::mutex routeMutex;
    std::vector<RouteEntry> routes;
};

TEST_F(OutputFamilyBroadcast, APreparedTwitchTargetStreamsToTheIngestAndTheDetailsAreClearedAfterTheStart)
{
    Reply("/api/desktopBroadcastAccountResolve", "\"operation\":\"stream-target\"", 200,
          R"({"ingestUrl":"rtmp://127.0.0.1:)" + std::to_string(port) + R"(/app","streamKey":"show"})");

    // Without details the destination is not started.
    OutputFamilyStartRequest bare;
    bare.family = 1;
    OutputFamilyStartResult refused;
    ASSERT_TRUE(session->StartOutputFamily(bare, refused).Succeeded());
    ASSERT_EQ(refused.items.size(), 1u);
    EXPECT_EQ(refused.items[0].message, L"Broadcast details are required before this destination can start.");
    EXPECT_EQ(refused.items[0].provider, 2u);
    EXPECT_EQ(refused.items[0].accountDisplayName, L"streamer");
    EXPECT_EQ(OperationsSent("stream-target"), 0u);

    OutputFamilyStartResult result;
    const RuntimeResult started = session->StartOutputFamily(Request(), result);
    ASSERT_TRUE(started.Succeeded()) << Narrow(started.message);
    ASSERT_EQ(result.items.size(), 1u);
    const OutputFamilyStartItemResult& item = result.items[0];
    EXPECT_EQ(item.status, 0u) << Narrow(item.message);
    EXPECT_EQ(item.flags & (kOutputStartItemStarted | kOutputStartItemNeedsBroadcastDetails),
              kOutputStartItemStarted | kOutputStartItemNeedsBroadcastDetails);
    EXPECT_EQ(result.message, L"All assigned outputs started.");
    EXPECT_EQ(result.startedCount, 1u);
    EXPECT_EQ(OperationsSent("stream-target"), 1u);

    const std::optional<Output::OutputSessionSnapshot> running = Find();
    ASSERT_TRUE(running.has_value());
    EXPECT_EQ(running->targetUrl, L"rtmp://127.0.0.1:" + std::to_wstring(port) + L"/app/show");
    EXPECT_TRUE(running->connected);
    EXPECT_TRUE(Eventually([&] { return nginx->RecordedBytes() > 4096; }));
    // Used for this start and not kept for the next one.
    Core::BroadcastCreateDefaultsRecord defaults;
    ASSERT_TRUE(session->CoreSession()->BroadcastCreateDefaults(profileId, defaults).Succeeded());
    EXPECT_FALSE(defaults.hasSavedDetails);

    const RuntimeResult stopped = session->StopOutputFamily(1, 10000, {}, 0);
    ASSERT_TRUE(stopped.Succeeded()) << Narrow(stopped.message);
    EXPECT_TRUE(Eventually([&] { return !session->HasActiveOutputSessions(); }));
}

TEST_F(OutputFamilyBroadcast, ARefusedStreamTargetLeavesTheOutputOutOfTheStart)
{
    Reply("/api/desktopBroadcastAccountResolve", "\"operation\":\"stream-target\"", 503, R"({"error":"unavailable"})");
    OutputFamilyStartResult result;
    ASSERT_TRUE(session->StartOutputFamily(Request(), result).Succeeded());
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_NE(result.items[0].status, 0u);
    EXPECT_EQ(result.items[0].flags & (kOutputStartItemSelected | kOutputStartItemStarted), 0u);
    EXPECT_TRUE(result.items[0].message.starts_with(
        L"Twitch stream settings could not be loaded. Reconnect the account and try again."))
        << Narrow(result.items[0].message);
    EXPECT_FALSE(result.ready);
    EXPECT_EQ(result.message, L"No output was started. Review the failed destinations and try them again.");
    EXPECT_FALSE(session->HasActiveOutputSessions());
}

TEST_F(OutputFamilyBroadcast, ATwitchEventIsSavedForLaterAndClearedButNeverSelected)
{
    OutputFamilyBroadcastDetails details = Request().details.front();
    details.eventMode = 2;
    details.eventId = L"existing";
    Core::Security::BroadcastEventSummary event;
    const RuntimeResult refused = session->SelectOutputProfileBroadcastEvent(details, event);
    EXPECT_EQ(refused.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(refused.message, L"Enter details for this broadcast account.");

    // A start time of blanks is no start time: the details wait for the start.
    details.eventMode = 1;
    details.scheduledStartUtc = L"   ";
    const RuntimeResult saved = session->SelectOutputProfileBroadcastEvent(details, event);
    ASSERT_TRUE(saved.Succeeded()) << Narrow(saved.message);
    EXPECT_EQ(saved.message, L"Broadcast details saved locally. The connected service will receive them only when "
                             L"Start Broadcast is selected.");
    EXPECT_EQ(event.status, L"draft");
    EXPECT_EQ(event.title, L"Evening show");
    EXPECT_EQ(event.scheduledStartUtc, L"");
    Core::BroadcastCreateDefaultsRecord defaults;
    ASSERT_TRUE(session->CopyBroadcastProfileCreateDefaults(profileId, defaults).Succeeded());
    EXPECT_TRUE(defaults.hasSavedDetails);
    EXPECT_EQ(defaults.title, L"Evening show");
    EXPECT_EQ(OperationsSent("stream-target"), 0u);

    ASSERT_TRUE(session->ClearOutputProfileBroadcastEvent(L" " + profileId + L" ").Succeeded());
    ASSERT_TRUE(session->CopyBroadcastProfileCreateDefaults(profileId, defaults).Succeeded());
    EXPECT_FALSE(defaults.hasSavedDetails);
    EXPECT_EQ(session->ClearOutputProfileBroadcastEvent(L"no-such-profile").code, RuntimeCode::NotFound);
}

TEST_F(OutputFamilyBroadcast, SavedBroadcastDetailsNeedOneSharedRecordAndEachDestinationOnce)
{
    OutputFamilyBroadcastDetails shared = Request().details.front();
    shared.destinationId.clear();
    shared.isFormEntry = true;
    const OutputFamilyBroadcastDetails destination = Request().details.front();
    struct Case
    {
        const char* name;
        std::uint32_t flags;
        std::vector<OutputFamilyBroadcastDetails> details;
        std::wstring message;
    };
    const std::vector<Case> cases = {
        {"two shared", 2, {shared, destination, shared}, L"Broadcast details are not valid."},
        {"twice", 2, {shared, destination, destination}, L"Choose each broadcast output only once."},
        {"no shared", 2, {destination}, L"Review the broadcast details and try again."},
        {"scheduled on Twitch",
         10,
         {shared, destination},
         L"Choose a supported destination and a future date and time to create a scheduled broadcast."},
    };
    for (const Case& c : cases)
    {
        OutputFamilyStartRequest request;
        request.family = 1;
        request.flags = c.flags;
        request.details = c.details;
        OutputFamilyStartResult result;
        const RuntimeResult refused = session->StartOutputFamily(request, result);
        EXPECT_EQ(refused.code, RuntimeCode::InvalidArgument) << c.name;
        EXPECT_EQ(refused.message, c.message) << c.name;
    }

    OutputFamilyStartRequest request;
    request.family = 1;
    request.flags = kOutputFamilyStartSaveBroadcastDetails;
    request.details = {shared, destination};
    OutputFamilyStartResult result;
    const RuntimeResult saved = session->StartOutputFamily(request, result);
    ASSERT_TRUE(saved.Succeeded()) << Narrow(saved.message);
    EXPECT_TRUE(result.ready);
    EXPECT_EQ(result.message, L"Broadcast details saved.");
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].runtimeSessionId, sessionId);
    EXPECT_EQ(result.items[0].flags, kOutputStartItemBroadcastDetailsSaved);
    EXPECT_FALSE(session->HasActiveOutputSessions());
    Core::BroadcastCreateDefaultsRecord defaults;
    ASSERT_TRUE(session->CopyBroadcastProfileCreateDefaults(profileId, defaults).Succeeded());
    EXPECT_EQ(defaults.title, L"Evening show");
}

} // namespace
