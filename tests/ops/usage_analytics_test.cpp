// Usage analytics against a real HTTPS server on loopback: consent, the batch
// document, retries, acceptance of replies, the bounded queue and no traffic without
// consent.

#include "foundation/network/HttpClient.h"
#include "foundation/network/HttpTrust.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/core/CoreSession.h"
#include "runtime/ops/UsageAnalytics.h"
#include "tests/foundation/support/H_TestCertificates.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/ops/ops_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>

namespace Orvex::Tests::Ops
{
namespace
{

using Network::CannedResponse;
using Network::RecordedRequest;
using Orvex::Native::Core::CoreSession;
using RuntimeOps::UsageSignalKind;

// "phc_" and 44 letters make 48 characters, the length that the configuration test at the end of
// these tests needs to get a filled endpoint.
const std::string kProjectKey = "phc_" + std::string(44, 'K');

// A page travels through Record as the 32-bit FNV-1a hash of its host type name, and
// UsagePageLabel looks labels up by the same hash. The tests therefore write out the full type
// name, since a different spelling gives an unknown page.
std::uint32_t PageId(std::string_view typeName)
{
    return RuntimeOps::Fnv1a32(typeName);
}

// A test first calls Serve, because server_ and analytics_ are null until then. Next it enables
// analytics and polls InstallationId until it has 36 characters, the sign that the worker has
// taken up the consent; signals recorded earlier could be discarded. After that the test records
// signals and judges the outcome from two sides: the requests the server saw and the counters in
// Diagnostics.
class UsageAnalytics : public testing::Test
{
protected:
    void SetUp() override
    {
        // The data folder is redirected before anything is opened, so that the test leaves the
        // user's own files alone.
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        // The loopback guard and the extra trusted authority are set through free functions and
        // belong to no fixture member, so TearDown has to undo both or they would carry over into
        // later tests.
        Orvex::Platform::Network::SetLoopbackAddressOnlyGuard(true);
        pki_ = Network::MakeTestPki();
        ASSERT_TRUE(Orvex::Platform::Network::SetAdditionalTrustedCertificates(pki_.authorityPem));
        // Both callbacks return only zeros. What the tests need from the session is its settings
        // store, where the installation identifier is kept.
        core_ =
            std::make_unique<CoreSession>([](const std::wstring&) { return std::pair<std::uint32_t, std::uint32_t>{}; },
                                          [](const Orvex::Native::Core::SourceDefinitionRecord&) { return 0U; });
        ASSERT_TRUE(core_->Open(folder_.Path() / "core.db").Succeeded());
    }
    void TearDown() override
    {
        // The client goes first: it was given a reference to the core session, and its clock reads
        // steadyOffset_. That member is declared after analytics_ and would be destroyed before it
        // if the client were left to the fixture's destructor.
        analytics_.reset();
        server_.reset();
        core_.reset();
        Orvex::Platform::Network::SetAdditionalTrustedCertificates("");
        Orvex::Platform::Network::SetLoopbackAddressOnlyGuard(false);
    }

    // Starts a fresh server and a fresh client that points to it. A test that calls this again
    // must reset analytics_ beforehand, because server_ is replaced while the previous client
    // would still be alive.
    void Serve(std::function<CannedResponse(const RecordedRequest&)> answer)
    {
        const Network::TlsIdentity tls{pki_.serverCertificatePem, pki_.serverKeyPem};
        server_ = std::make_unique<Network::TestHttpServer>(
            [this, answer](const RecordedRequest& request)
            {
                {
                    // The arrival times are kept under a lock because the retry test reads them
                    // while the server is still running. They come from the real steady clock, not
                    // from the one handed to the client.
                    std::lock_guard lock(timesMutex_);
                    times_.push_back(std::chrono::steady_clock::now());
                }
                return answer(request);
            },
            &tls);
        // The URL can only be put together now, as the port is known once the server exists.
        RuntimeOps::UsageAnalyticsEndpoint endpoint;
        endpoint.batchUrl = L"https://127.0.0.1:" + std::to_wstring(server_->Port()) + L"/batch/";
        endpoint.projectKey = kProjectKey;
        // Only the steady reading is replaced. It starts at 1,000,000,000,000 ns, which is 1000 s,
        // and moves by steadyOffset_ alone, so measured durations are exact.
        RuntimeOps::UsageAnalyticsClock clock;
        // The steady clock stands still unless a test moves it.
        clock.steadyNanoseconds = [this] { return 1000000000000LL + steadyOffset_.load(); };
        analytics_ = std::make_unique<RuntimeOps::UsageAnalytics>(
            *core_, "2.0.1.0", &Orvex::Platform::Network::SendHttpRequest, endpoint, clock);
    }

    static CannedResponse Json(unsigned status, std::string body)
    {
        CannedResponse response;
        response.status = status;
        response.headers = {{"Content-Type", "application/json"}};
        response.body = std::move(body);
        return response;
    }

    // Returns an empty text while no identifier is stored. The read itself has to succeed even
    // then: a failing read marks the test as failed, also from within a polling loop.
    std::wstring InstallationId() const
    {
        Orvex::Native::Core::SettingValue value;
        EXPECT_TRUE(core_->GetSettingValue(L"analytics.installationId", value).Succeeded());
        return value.textValue;
    }

    // Counts requests as the server lists them. The client may not have handled the reply yet, so
    // checks on its counters need a wait of their own.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        return WaitUntil([&] { return server_->Requests().size() >= count; }, limit);
    }

    TemporaryFolder folder_;
    ScopedEnvironment environment_;
    Network::TestPki pki_;
    std::unique_ptr<CoreSession> core_;
    std::unique_ptr<Network::TestHttpServer> server_;
    std::unique_ptr<RuntimeOps::UsageAnalytics> analytics_;
    // Nanoseconds added to the fixed clock; atomic so that a test can move it while the worker
    // runs.
    std::atomic<std::int64_t> steadyOffset_{0};
    std::mutex timesMutex_;
    std::vector<std::chrono::steady_clock::time_point> times_;
};

TEST_F(UsageAnalytics, WithConsentOneBatchCarriesTheEventsOfPagesAndProducts)
{
    Serve([](const RecordedRequest&) { return Json(200, R"({"status":1})"); });
    analytics_->SetEnabled(true);
    // The worker picks the new consent up within its one-second poll.
    ASSERT_TRUE(WaitUntil([&] { return InstallationId().size() == 36; }, std::chrono::seconds(10)));
    const std::uint32_t mainWindow = PageId("Orvex.Master.Shell.MainWindow");
    analytics_->Record(UsageSignalKind::PageShown, mainWindow, 42);
    // Same page and same number as the line before. Of the six signals here, three are accepted,
    // two are dropped and this one is not counted at all.
    analytics_->Record(UsageSignalKind::PageShown, mainWindow, 42);
    analytics_->Record(UsageSignalKind::ProductEvent, 5, 0);
    // 1,500,999,000 ns are 1500.999 ms. The body must say 1500, so the duration is cut to whole
    // milliseconds; rounding would give 1501.
    steadyOffset_ = 1500999000;
    analytics_->Record(UsageSignalKind::PageClosed, mainWindow, 42);
    analytics_->Record(UsageSignalKind::ProductEvent, 6, 0);
    analytics_->Record(UsageSignalKind::PageShown, 0, 7);

    ASSERT_TRUE(WaitForRequests(1));
    const RecordedRequest request = server_->Requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/batch/");
    const std::string& body = request.body;
    // Fixes the order of the keys as well: the project key comes first, and the first batch entry
    // starts with its uuid.
    EXPECT_TRUE(body.starts_with("{\"api_key\":\"" + kProjectKey + "\",\"batch\":[{\"uuid\":\"")) << body;
    EXPECT_NE(body.find("\"event\":\"$screen\""), std::string::npos);
    EXPECT_NE(body.find("\"$screen_name\":\"main_window\""), std::string::npos);
    EXPECT_NE(body.find("\"event\":\"settings_saved\""), std::string::npos);
    EXPECT_NE(body.find("\"event\":\"screen_closed\""), std::string::npos);
    // The closing brace belongs to the search text: it proves that the number ends there and that
    // nothing follows it in its object.
    EXPECT_NE(body.find("\"duration_ms\":1500}"), std::string::npos) << body;
    EXPECT_NE(body.find("\"$lib\":\"orvex-native\",\"app_version\":\"2.0.1.0\",\"$os\":\"linux\""), std::string::npos);
    std::string id;
    // The setting holds wide text while the request body is UTF-8, so the identifier is converted
    // before the search.
    ASSERT_TRUE(Orvex::Native::Core::Text::TryWideToUtf8(InstallationId(), id));
    EXPECT_NE(body.find("\"distinct_id\":\"" + id + "\""), std::string::npos);
    // The repeated show counts nothing; the unknown event and page are dropped.
    ASSERT_TRUE(WaitUntil([&] { return analytics_->Diagnostics().accepted == 3; }, std::chrono::seconds(10)));
    EXPECT_EQ(analytics_->Diagnostics().dropped, 2U);
    EXPECT_EQ(server_->Requests().size(), 1U);
}

TEST_F(UsageAnalytics, ServiceErrorsAreRetriedTwiceWithGrowingPauses)
{
    Serve([](const RecordedRequest&) { return Json(429, "{}"); });
    analytics_->SetEnabled(true);
    ASSERT_TRUE(WaitUntil([&] { return InstallationId().size() == 36; }, std::chrono::seconds(10)));
    analytics_->Record(UsageSignalKind::ProductEvent, 1, 0);
    // The drop marks the end of all attempts, so the list of requests is final once it shows. The
    // limit leaves ample room for pauses of about two and four seconds.
    ASSERT_TRUE(WaitUntil([&] { return analytics_->Diagnostics().dropped == 1; }, std::chrono::seconds(30)));
    const std::vector<RecordedRequest> requests = server_->Requests();
    ASSERT_EQ(requests.size(), 3U);
    // A retry sends the very same document, including the uuid of the event, instead of building a
    // new one.
    EXPECT_EQ(requests[0].body, requests[2].body);
    std::lock_guard lock(timesMutex_);
    // The bounds lie 100 ms below two and four seconds. Only lower bounds are checked, so a slow
    // machine cannot fail the test.
    EXPECT_GE(times_[1] - times_[0], std::chrono::milliseconds(1900));
    EXPECT_GE(times_[2] - times_[1], std::chrono::milliseconds(3900));
    // Every attempt counts as a failure, but the event is dropped only once, after the third.
    EXPECT_EQ(analytics_->Diagnostics().failures, 3U);
    EXPECT_EQ(analytics_->Diagnostics().accepted, 0U);
}

TEST_F(UsageAnalytics, OnlyAnAcceptingReplyDeliversTheBatch)
{
    // All four replies come with status 200, so the body alone decides. An empty quota_limited
    // list does not prevent acceptance, whereas the reply that names events there is refused.
    const struct
    {
        const char* body;
        bool accepted;
    } cases[] = {
        {R"({"status":"ok"})", false},
        {R"({"status":"Ok","quota_limited":["events"]})", false},
        {R"({"status":1,"quota_limited":[]})", true},
        {R"(not json)", false},
    };
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.body);
        // The handler keeps its own copy of the text, because the server lives on beyond this
        // round until the next Serve or TearDown.
        const std::string body = item.body;
        analytics_.reset();
        Serve([body](const RecordedRequest&) { return Json(200, body); });
        analytics_->SetEnabled(true);
        ASSERT_TRUE(WaitUntil([&] { return InstallationId().size() == 36; }, std::chrono::seconds(10)));
        analytics_->Record(UsageSignalKind::ProductEvent, 3, 0);
        ASSERT_TRUE(WaitUntil(
            [&]
            {
                // Both counters come from one snapshot. The wait ends on either outcome, so a
                // wrong one fails in the comparison below and not by running into the time limit.
                const auto diagnostics = analytics_->Diagnostics();
                return diagnostics.accepted + diagnostics.dropped == 1;
            },
            std::chrono::seconds(20)));
        EXPECT_EQ(analytics_->Diagnostics().accepted, item.accepted ? 1U : 0U);
        // A refused 2xx reply is not retried.
        EXPECT_EQ(server_->Requests().size(), 1U);
    }
}

TEST_F(UsageAnalytics, TheFiveHundredThirteenthWaitingSignalIsDropped)
{
    CannedResponse stall;
    stall.stall = true;
    Serve([stall](const RecordedRequest&) { return stall; });
    analytics_->SetEnabled(true);
    ASSERT_TRUE(WaitUntil([&] { return InstallationId().size() == 36; }, std::chrono::seconds(10)));
    analytics_->Record(UsageSignalKind::ProductEvent, 1, 0);
    // The worker now waits on the stalled request (3 s time-out).
    ASSERT_TRUE(WaitForRequests(1, std::chrono::seconds(10)));
    // The first signal is already in the stalled request, so these 512 fill the waiting places
    // exactly. The loop has to finish while that request is still pending.
    for (int i = 0; i < 512; ++i)
    {
        analytics_->Record(UsageSignalKind::ProductEvent, 2, 0);
    }
    // Read after the filling, so that the difference belongs to the single signal that follows.
    const std::uint64_t droppedBefore = analytics_->Diagnostics().dropped;
    analytics_->Record(UsageSignalKind::ProductEvent, 2, 0);
    EXPECT_EQ(analytics_->Diagnostics().dropped, droppedBefore + 1);
    // The one in flight still counts as queued: 1 + 512 = 513.
    EXPECT_EQ(analytics_->Diagnostics().queued, 513U);
}

TEST_F(UsageAnalytics, WithdrawingConsentCancelsTheRequestInFlight)
{
    CannedResponse stall;
    stall.stall = true;
    Serve([stall](const RecordedRequest&) { return stall; });
    analytics_->SetEnabled(true);
    ASSERT_TRUE(WaitUntil([&] { return InstallationId().size() == 36; }, std::chrono::seconds(10)));
    analytics_->Record(UsageSignalKind::ProductEvent, 4, 0);
    ASSERT_TRUE(WaitForRequests(1, std::chrono::seconds(10)));
    // Taken before consent is withdrawn, so the measured time includes the call itself.
    const auto withdrawn = std::chrono::steady_clock::now();
    analytics_->SetEnabled(false);
    ASSERT_TRUE(WaitUntil([&] { return analytics_->Diagnostics().dropped == 1; }, std::chrono::seconds(10)));
    // Cancelled well before the request's own 3-second time-out, and not tried again.
    EXPECT_LT(std::chrono::steady_clock::now() - withdrawn, std::chrono::milliseconds(2500));
    // The cancelled attempt is counted as a failure, and its event as dropped.
    EXPECT_EQ(analytics_->Diagnostics().failures, 1U);
    EXPECT_EQ(server_->Requests().size(), 1U);
    // The identifier may be erased a little later than the event is dropped, hence another wait.
    EXPECT_TRUE(WaitUntil([&] { return InstallationId().empty(); }, std::chrono::seconds(10)));
}

TEST_F(UsageAnalytics, WithoutConsentNothingReachesTheServerAndWithdrawingErasesTheIdentifier)
{
    Serve([](const RecordedRequest&) { return Json(200, R"({"status":1})"); });
    // Recorded before any consent. It must not be kept back and sent once consent is given below.
    analytics_->Record(UsageSignalKind::ProductEvent, 1, 0);
    analytics_->SetEnabled(true);
    ASSERT_TRUE(WaitUntil([&] { return InstallationId().size() == 36; }, std::chrono::seconds(10)));
    analytics_->SetEnabled(false);
    ASSERT_TRUE(WaitUntil([&] { return InstallationId().empty(); }, std::chrono::seconds(10)));
    for (int i = 0; i < 5; ++i)
    {
        analytics_->Record(UsageSignalKind::ProductEvent, 1, 0);
    }
    // Longer than the worker's one-second poll, so a signal that was wrongly kept would have had
    // time to go out.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // Connections are counted instead of requests, so even a connection that carries no request
    // would fail the test.
    EXPECT_EQ(server_->Connections(), 0U);
    EXPECT_EQ(analytics_->Diagnostics().queued, 0U);
    analytics_->Stop();
    // Stop is final: enabling afterwards has no effect.
    analytics_->SetEnabled(true);
    EXPECT_FALSE(analytics_->Diagnostics().enabled);
}

// A label is the last part of the type name in lower case with an underscore before each inner
// capital, so a single leading letter stands alone: OBrowser becomes o_browser. Zero and unknown
// hashes give an empty label.
TEST(UsagePageLabels, LabelsAreFoundByTheHashOfTheHostTypeName)
{
    EXPECT_EQ(RuntimeOps::UsagePageLabel(PageId("Orvex.Master.Shell.MainWindow")), "main_window");
    EXPECT_EQ(RuntimeOps::UsagePageLabel(PageId("Orvex.Master.Shell.OrvexColorPickerButton")),
              "orvex_color_picker_button");
    EXPECT_EQ(RuntimeOps::UsagePageLabel(PageId("Orvex.Master.Shell.OBrowserCapturePropertiesDialog")),
              "o_browser_capture_properties_dialog");
    EXPECT_TRUE(RuntimeOps::UsagePageLabel(0).empty());
    EXPECT_TRUE(RuntimeOps::UsagePageLabel(PageId("Orvex.Master.Shell.NoSuchPage")).empty());
}

TEST(UsageAnalyticsConfiguration, AnEndpointNeedsAnOriginAndAFortyEightCharacterKey)
{
    const RuntimeOps::UsageAnalyticsEndpoint configured = RuntimeOps::ParseOperationsServicesConfig(
        R"({"analyticsOrigin":"https://ingest.example.invalid/","analyticsProjectKey":")" + kProjectKey + "\"}");
    // The origin ends in a slash here, and the result still has only one before "batch".
    EXPECT_EQ(configured.batchUrl, L"https://ingest.example.invalid/batch/");
    EXPECT_EQ(configured.projectKey, kProjectKey);
    // The origin is usable but the key is too short, and that alone leaves the URL empty.
    EXPECT_TRUE(RuntimeOps::ParseOperationsServicesConfig(
                    R"({"analyticsOrigin":"https://ingest.example.invalid","analyticsProjectKey":"short"})")
                    .batchUrl.empty());
    EXPECT_TRUE(RuntimeOps::ParseOperationsServicesConfig("{}").batchUrl.empty());
}

} // namespace
} // namespace Orvex::Tests::Ops
