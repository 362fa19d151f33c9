// YouTube broadcasts end to end: the family start prepares a broadcast and its stream on
// the stateful loopback YouTube API, streams to a local nginx that the API hands out as
// its ingest, and waits for the platform to confirm the broadcast live; the platform
// marks a stream active only while nginx records it. The stops complete the broadcast
// once every output on it has stopped, and so does the session's shutdown.
// YouTube outputs stream over RTMPS only; a TLS relay with a per-run certificate sits in
// front of nginx, which speaks plain RTMP.

#include "runtime/core/CoreSession.h"
#include "runtime/core/CoreSessionBroadcastAccounts.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/persistence/ProtectedSecretStore.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/NginxRtmp.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TlsRelay.h"
#include "tests/support/YouTubeMockApi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

namespace Core = Orvex::Native::Core;
namespace Rig = Orvex::Native::Core::Security::Testing;
namespace fs = std::filesystem;
using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

class OutputFamilyYouTube : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Orvex::Tests::NginxRtmpAvailable())
        {
            GTEST_SKIP() << "nginx's RTMP module is not installed (scripts/setup installs it)";
        }
        environment.Set("HOME", folder.Path().string());
        environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
        nginx = std::make_unique<Orvex::Tests::NginxRtmp>(folder.Path() / "nginx", port);
        ASSERT_TRUE(nginx->Start());
        api.SetToken("yt-current");
        relay = std::make_unique<Orvex::Tests::TlsRelay>(port, pki.serverCertificatePem, pki.serverKeyPem);
        ASSERT_TRUE(relay->Ready());
        api.SetIngestAddresses("rtmp://127.0.0.1:" + std::to_string(port) + "/app",
                               "rtmps://127.0.0.1:" + std::to_string(relay->Port()) + "/app");
        const fs::path recordings = folder.Path() / "nginx" / "rec";
        api.SetReceiving(
            [recordings](const std::string& streamName)
            {
                std::error_code error;
                for (const auto& entry : fs::directory_iterator(recordings, error))
                {
                    // nginx records while the stream arrives: a recording written to in
                    // the last two seconds.
                    if (entry.path().filename().string().starts_with(streamName + "-") && entry.file_size(error) > 0 &&
                        fs::file_time_type::clock::now() - entry.last_write_time(error) < std::chrono::seconds(2))
                    {
                        return true;
                    }
                }
                return false;
            });
        Core::Security::BroadcastServicesConfig services = Rig::SignInTestConfig();
        const Core::Security::BroadcastServicesConfig youTube = api.Services();
        services.youTubeApiBase = youTube.youTubeApiBase;
        services.youTubeUploadBase = youTube.youTubeUploadBase;
        services.youTubeStudioBase = youTube.youTubeStudioBase;
        services.youTubeImageBase = youTube.youTubeImageBase;
        services.primaryRtmpIngestUrl = youTube.primaryRtmpIngestUrl;
        config.emplace(services);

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
        accountId = AddChannel(core);
        ASSERT_FALSE(accountId.empty());
    }
    void TearDown() override
    {
        if (session)
        {
            session->BeginDestroy();
            session.reset();
        }
        relay.reset();
        nginx.reset();
    }

    // A channel signed in earlier: its access token sealed in the workspace.
    static std::wstring AddChannel(Core::CoreSession& core)
    {
        Core::BroadcastAccountRecord record;
        record.name = L"My Channel";
        record.subtype = L"YouTubeAccount";
        record.provider_account_id = L"UC-mock";
        record.provider_account_scope = L"https://www.googleapis.com/auth/youtube.force-ssl";
        if (Core::ProtectedSecretStore(core.Persistence())
                .StoreSecret(Core::BroadcastAccountAccessPurpose(record.subtype), L"yt-current",
                             record.provider_access_token_secret_id)
                .Failed())
        {
            return L"";
        }
        // Far ahead, so that a test's own broadcast clock never finds it expired.
        record.provider_access_token_expires_utc = Core::FormatUtcTimestamp(4'102'444'800);
        Core::BroadcastAccountRecord saved;
        std::lock_guard lock(core.SessionMutex());
        return core.SaveBroadcastAccountProviderMutation(core.Workspace().Snapshot(), record, saved).Succeeded()
                   ? saved.id
                   : L"";
    }

    // Broadcast outputs of the channel, on the layout in this order.
    void AddOutputs(const std::vector<std::wstring>& names)
    {
        Core::CoreSession& core = *session->CoreSession();
        for (const std::wstring& name : names)
        {
            Core::OutputProfileRecord profile;
            profile.collection_id = layout.collection_id;
            profile.name = name;
            profile.destination_name = name;
            profile.kind = static_cast<std::int32_t>(Core::OutputProfileKind::Broadcast);
            profile.broadcast_provider_subtype = L"YouTubeAccount";
            profile.broadcast_account_id = accountId;
            Core::OutputProfileRecord saved;
            const Core::CoreResult upserted = core.UpsertOutputProfile(profile, L"", saved, false, true);
            ASSERT_TRUE(upserted.Succeeded()) << Narrow(upserted.message);
            profileIds.push_back(saved.id);
        }
        const Core::CoreResult assigned = core.SetLayoutDestinationProfiles(
            layout.id, profileIds, Core::LayoutDestinationChange::Replace, layout.collection_id);
        ASSERT_TRUE(assigned.Succeeded()) << Narrow(assigned.message);
        ASSERT_TRUE(session->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    }

    // Details for every output: a new broadcast each, or all on `eventId`.
    OutputFamilyStartRequest Request(const std::wstring& eventId = L"") const
    {
        OutputFamilyStartRequest request;
        request.family = 1;
        for (const std::wstring& profileId : profileIds)
        {
            OutputFamilyBroadcastDetails details;
            details.destinationId = profileId;
            details.title = L"Evening show";
            details.privacyStatus = L"unlisted";
            details.latency = L"normal";
            if (!eventId.empty())
            {
                details.eventMode = 2;
                details.eventId = eventId;
            }
            request.details.push_back(details);
        }
        return request;
    }
    std::wstring SessionId(std::size_t output) const { return layout.id + L"|" + profileIds.at(output); }
    std::string LifeCycle(const std::string& broadcastId)
    {
        const std::optional<Rig::MockYouTubeApi::Broadcast> broadcast = api.ObserveBroadcast(broadcastId);
        return broadcast ? broadcast->lifeCycle : "<gone>";
    }
    // Reads of broadcasts sent to the API: what finishing one asks of the platform when
    // it ends by itself with its stream.
    std::size_t BroadcastReads() const
    {
        std::size_t count = 0;
        for (const std::string& call : api.Calls())
        {
            count += call == "GET /liveBroadcasts" ? 1 : 0;
        }
        return count;
    }
    // The one broadcast the API holds.
    std::string OnlyBroadcastId() const
    {
        const std::vector<std::string> ids = api.BroadcastIds();
        return ids.size() == 1 ? ids.front() : "";
    }

    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    ScopedCapture capture;
    Rig::MockYouTubeApi api;
    std::optional<Rig::ScopedServicesConfig> config;
    std::uint16_t port = Orvex::Tests::FreeLoopbackPort();
    std::unique_ptr<Orvex::Tests::NginxRtmp> nginx;
    Orvex::Tests::Network::TestPki pki = Orvex::Tests::Network::MakeTestPki({"IP:127.0.0.1"});
    std::unique_ptr<Orvex::Tests::TlsRelay> relay;
    std::unique_ptr<ApplicationSession> session;
    Core::LayoutRecord layout;
    std::wstring accountId;
    std::vector<std::wstring> profileIds;
};

TEST_F(OutputFamilyYouTube, APreparedBroadcastStreamsToTheIngestGoesLiveAndIsCompletedAfterItsStop)
{
    AddOutputs({L"Main"});
    OutputFamilyStartResult result;
    const RuntimeResult started = session->StartOutputFamily(Request(), result);
    ASSERT_TRUE(started.Succeeded()) << Narrow(started.message);
    ASSERT_EQ(result.items.size(), 1u);
    EXPECT_EQ(result.items[0].status, 0u) << Narrow(result.items[0].message);
    EXPECT_EQ(result.items[0].message, L"The service confirmed this broadcast is live.");
    EXPECT_EQ(result.startedCount, 1u);

    const std::string broadcastId = OnlyBroadcastId();
    ASSERT_FALSE(broadcastId.empty());
    const Rig::MockYouTubeApi::Broadcast broadcast = *api.FindBroadcast(broadcastId);
    EXPECT_EQ(broadcast.lifeCycle, "live");
    EXPECT_EQ(broadcast.title, "Evening show");
    const std::optional<Rig::MockYouTubeApi::Stream> stream = api.FindStream(broadcast.boundStreamId);
    ASSERT_TRUE(stream.has_value());
    EXPECT_EQ(stream->status, "active");
    const std::optional<Orvex::Native::Output::OutputSessionSnapshot> running = [&]
    {
        for (const auto& snapshot : session->OutputSessionSnapshots())
        {
            if (snapshot.sessionId == SessionId(0))
            {
                return std::optional(snapshot);
            }
        }
        return std::optional<Orvex::Native::Output::OutputSessionSnapshot>{};
    }();
    ASSERT_TRUE(running.has_value());
    EXPECT_EQ(Narrow(running->targetUrl),
              "rtmps://127.0.0.1:" + std::to_string(relay->Port()) + "/app/" + stream->streamName);
    EXPECT_TRUE(Eventually([&] { return nginx->RecordedBytes() > 4096; }));

    const RuntimeResult stopped = session->StopOutputFamily(1, 10000, {}, 0);
    ASSERT_TRUE(stopped.Succeeded()) << Narrow(stopped.message);
    EXPECT_TRUE(Eventually([&] { return LifeCycle(broadcastId) == "complete"; })) << LifeCycle(broadcastId);
    EXPECT_FALSE(session->HasActiveOutputSessions());
}

TEST_F(OutputFamilyYouTube, ABroadcastThePlatformDoesNotConfirmHasItsOutputStoppedAndIsRemoved)
{
    AddOutputs({L"Main"});
    // The platform never sees the stream; its clock runs out the activation window at once.
    api.SetReceiving([](const std::string&) { return false; });
    Rig::SteppingClock clock(500);
    OutputFamilyStartResult result;
    const RuntimeResult started = session->StartOutputFamily(Request(), result);
    ASSERT_EQ(result.items.size(), 1u) << Narrow(started.message);
    const OutputFamilyStartItemResult& item = result.items[0];
    EXPECT_NE(item.status, 0u);
    EXPECT_EQ(item.flags & kOutputStartItemStarted, 0u);
    EXPECT_NE(item.flags & kOutputStartItemStoppedAfterFailure, 0u) << Narrow(item.message);
    EXPECT_TRUE(item.message.starts_with(
        L"The service did not confirm that the broadcast is live. The local stream was stopped."))
        << Narrow(item.message);
    EXPECT_EQ(result.startedCount, 0u);
    EXPECT_TRUE(Eventually([&] { return !session->HasActiveOutputSessions(); }));
    // The broadcast created for this start was never live: it is deleted, not left behind.
    EXPECT_TRUE(api.BroadcastIds().empty());
}

TEST_F(OutputFamilyYouTube, TwoOutputsOnOneBroadcastEndItOnlyAfterBothStopped)
{
    // A layout takes one destination per account: the second output is on a docked layout.
    AddOutputs({L"Main"});
    Core::CoreSession& core = *session->CoreSession();
    Core::LayoutRecord second;
    ASSERT_TRUE(core.CreateLayout(layout.collection_id, L"Second", second).Succeeded());
    Core::OutputProfileRecord backup;
    backup.collection_id = layout.collection_id;
    backup.name = backup.destination_name = L"Backup";
    backup.kind = static_cast<std::int32_t>(Core::OutputProfileKind::Broadcast);
    backup.broadcast_provider_subtype = L"YouTubeAccount";
    backup.broadcast_account_id = accountId;
    Core::OutputProfileRecord saved;
    ASSERT_TRUE(core.UpsertOutputProfile(backup, L"", saved, false, true).Succeeded());
    profileIds.push_back(saved.id);
    ASSERT_TRUE(core.SetLayoutDestinationProfiles(second.id, {saved.id}, Core::LayoutDestinationChange::Replace,
                                                  layout.collection_id)
                    .Succeeded());
    ASSERT_TRUE(session->SetLayoutOutputDockOpen(second.id, true).Succeeded());
    ASSERT_TRUE(session->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    const std::wstring backupSession = second.id + L"|" + saved.id;
    Core::Security::BroadcastEventRequest show;
    show.title = L"Shared show";
    show.privacyStatus = L"unlisted";
    show.latency = L"normal";
    show.scheduledStartUtc = L"2099-01-20T10:00:00Z";
    Core::Security::BroadcastEventSummary event;
    const Core::CoreResult scheduled = session->CoreSession()->ScheduleBroadcastEvent(accountId, show, event);
    ASSERT_TRUE(scheduled.Succeeded()) << Narrow(scheduled.message);
    const std::string broadcastId = Narrow(event.eventId);

    OutputFamilyStartResult result;
    const RuntimeResult started = session->StartOutputFamily(Request(event.eventId), result);
    ASSERT_TRUE(started.Succeeded()) << Narrow(started.message);
    ASSERT_EQ(result.items.size(), 2u);
    for (const OutputFamilyStartItemResult& item : result.items)
    {
        EXPECT_EQ(item.status, 0u) << Narrow(item.message);
    }
    ASSERT_EQ(result.startedCount, 2u) << Narrow(result.message);
    EXPECT_EQ(LifeCycle(broadcastId), "live");

    // Counted before the stop: the control worker may look at the broadcast as soon as
    // the first output has stopped, before the test sees the stop.
    const std::size_t readsBeforeStop = BroadcastReads();
    const std::vector<std::string> transitionsBeforeStop = api.Transitions();
    ASSERT_TRUE(session->StopOutputSession(SessionId(0), 10000, false, 0).Succeeded());
    EXPECT_TRUE(Eventually(
        [&]
        {
            for (const auto& snapshot : session->OutputSessionSnapshots())
            {
                if (snapshot.sessionId == SessionId(0))
                {
                    // A machine too busy to keep the stream whole up to the stop ends it
                    // as failed with the tail's own key.
                    return snapshot.state == Orvex::Native::Output::OutputSessionState::Stopped ||
                           (snapshot.state == Orvex::Native::Output::OutputSessionState::Failed &&
                            snapshot.errorMessageId == L"output.broadcast.tailIncomplete");
                }
            }
            return true;
        }));
    // The other output still streams to it: the session leaves the broadcast alone, past
    // the time the platform needs to notice a stopped stream. What the session asks of
    // the platform is the check; the broadcast's own state also follows the loopback
    // ingest, which a loaded machine can leave without the backup's stream for a moment.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(api.Transitions(), transitionsBeforeStop);
    EXPECT_EQ(BroadcastReads(), readsBeforeStop);

    ASSERT_TRUE(session->StopOutputSession(backupSession, 10000, false, 0).Succeeded());
    EXPECT_TRUE(Eventually([&] { return BroadcastReads() > readsBeforeStop; }));
    EXPECT_TRUE(Eventually([&] { return LifeCycle(broadcastId) == "complete"; })) << LifeCycle(broadcastId);
}

TEST_F(OutputFamilyYouTube, ShutdownCompletesTheBroadcastsOfActiveOutputs)
{
    AddOutputs({L"Main"});
    OutputFamilyStartResult result;
    ASSERT_TRUE(session->StartOutputFamily(Request(), result).Succeeded());
    ASSERT_EQ(result.startedCount, 1u) << Narrow(result.message);
    const std::string broadcastId = OnlyBroadcastId();
    ASSERT_EQ(LifeCycle(broadcastId), "live");

    const std::size_t readsBefore = BroadcastReads();
    session->BeginDestroy();
    session.reset();
    // The shutdown asked the platform to finish it (a broadcast that ends with its stream
    // needs only its state read); the platform ends it once the stream is gone.
    EXPECT_GT(BroadcastReads(), readsBefore);
    EXPECT_TRUE(Eventually([&] { return LifeCycle(broadcastId) == "complete"; })) << LifeCycle(broadcastId);
}

} // namespace
