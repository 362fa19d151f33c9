// The release update service against a real HTTPS catalog and notes server on
// loopback: commands and their refusals, the announcement, the snooze, the cache that
// a second launch shows at once, the manual check spacing and Stop during a request.

#include "foundation/network/HttpClient.h"
#include "foundation/network/HttpTrust.h"
#include "runtime/core/CoreSession.h"
#include "runtime/ops/ReleaseUpdateService.h"
#include "tests/foundation/support/H_TestCertificates.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/ops/ops_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

namespace Orvex::Tests::Ops
{
namespace
{

using Network::CannedResponse;
using Network::RecordedRequest;
using Orvex::Native::Core::CoreSession;
using RuntimeOps::ReleaseUpdateCommand;
using Snap = RuntimeOps::ReleaseUpdateSnapshot;

// Checks the delay before an automatic check as plain arithmetic, then drives the update service
// against a local TLS server and reads the outcome from snapshots and stored settings. Serve
// starts the server and sets the origin, Launch builds a service from that origin and a clock,
// Execute gives commands, and WaitForCheckEnd polls until the check is over. Serve has to come
// before Launch, because the origin is handed over on construction. The core session stays open
// between launches in one test, which is how stored results and the snooze reach the next service.
TEST(ReleaseUpdates, TheFirstAutomaticCheckWaitsForTheRestOfTheDay)
{
    const std::int64_t t = 1'800'000'000;
    const struct
    {
        std::int64_t lastAttempt;
        std::int64_t delay;
    } cases[] = {{0, 20}, {t + 5, 86400}, {t - 86400, 20}, {t - 86390, 20}, {t - 86379, 21}, {t - 3600, 82800}};
    for (const auto& c : cases)
    {
        // The delay is what remains of 86400 s since the last attempt, but at least 20 s: 86379 s
        // ago leaves 21, while 86390 s ago leaves 10 and is raised to 20. An attempt 5 s in the
        // future waits a full day, and 0, no attempt yet, gives 20.
        EXPECT_EQ(RuntimeOps::AutomaticReleaseCheckDelay(c.lastAttempt, t), c.delay) << c.lastAttempt;
    }
}

// Gives each test its own folder, certificates and database. The service and the server call back
// into members of this class, so both must be gone before the members are.
class ReleaseUpdateServiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the core session and the service exist, so that data they place below this
        // folder stays inside the temporary one.
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        Orvex::Platform::Network::SetLoopbackAddressOnlyGuard(true);
        pki_ = Network::MakeTestPki();
        // The server certificate comes from this test's own authority. Without this trust the TLS
        // handshake, and so each check, would fail.
        ASSERT_TRUE(Orvex::Platform::Network::SetAdditionalTrustedCertificates(pki_.authorityPem));
        core_ =
            std::make_unique<CoreSession>([](const std::wstring&) { return std::pair<std::uint32_t, std::uint32_t>{}; },
                                          [](const Orvex::Native::Core::SourceDefinitionRecord&) { return 0U; });
        ASSERT_TRUE(core_->Open(folder_.Path() / "core.db").Succeeded());
    }
    void TearDown() override
    {
        // The service goes first, because it works on the core session and may still have a
        // request open at the server. The network settings are put back last, once nothing here
        // uses them.
        service_.reset();
        server_.reset();
        core_.reset();
        Orvex::Platform::Network::SetAdditionalTrustedCertificates("");
        Orvex::Platform::Network::SetLoopbackAddressOnlyGuard(false);
    }

    // Serves "/releases/catalog.json" and the notes documents below "/releases/".
    void Serve(const std::function<std::string()>& catalogText, bool stall = false)
    {
        const Network::TlsIdentity tls{pki_.serverCertificatePem, pki_.serverKeyPem};
        // The handler can run while the test thread is still in Serve, so catalog_ is read and
        // written under the mutex. It copies stall, a parameter that is gone once Serve returns.
        server_ = std::make_unique<Network::TestHttpServer>(
            [this, stall](const RecordedRequest& request)
            {
                CannedResponse response;
                response.stall = stall;
                if (request.target == "/releases/catalog.json")
                {
                    std::lock_guard lock(catalogMutex_);
                    response.body = catalog_;
                }
                else if (request.target.ends_with("/notes.json"))
                {
                    // "/releases/" has 10 characters and "/notes.json" has 11, together 21. For
                    // "/releases/2.0.0/notes.json", 26 characters long, this takes 5 characters
                    // from position 10: "2.0.0".
                    const std::string version = request.target.substr(10, request.target.size() - 21);
                    // The version from the path is echoed because the notes must carry the same
                    // version text as the catalog entry.
                    response.body = R"({"version":")" + version +
                                    R"(","availableTargets":["linux-x64"],"withdrawn":false,"notes":)"
                                    R"({"features":["Feature of )" +
                                    version + R"("],"improvements":[],"fixes":[],"knownIssues":[]},"targets":[]})";
                }
                else
                {
                    response.status = 404;
                }
                return response;
            },
            &tls);
        // The port is known only once the server exists, and Entry puts origin_ into the notes
        // addresses. That is why the catalog comes as a function, called after this line, and not
        // as finished text.
        origin_ = L"https://127.0.0.1:" + std::to_wstring(server_->Port());
        std::lock_guard lock(catalogMutex_);
        catalog_ = catalogText();
    }

    // Call it only from the function given to Serve; earlier, the address would still name the
    // previous origin.
    std::string Entry(const std::string& version) const
    {
        const std::string origin(origin_.begin(), origin_.end());
        return R"({"withdrawn":false,"channel":"stable","targets":["linux-x64"],"version":")" + version +
               R"(","title":"Orvex )" + version + R"(","notesUrl":")" + origin + "/releases/" + version +
               R"(/notes.json"})";
    }

    RuntimeOps::ReleaseUpdateService& Launch(RuntimeOps::ReleaseUpdateClock clock = {})
    {
        // Ends the old service before the new one is built, so two never work on the core session
        // at once. References returned by an earlier Launch are dead from here on.
        service_.reset();
        if (!clock.unixSeconds)
        {
            // Reads the offset at each call, so a test moves the wall clock by storing a number
            // instead of waiting. The monotonic clock stays as the caller passed it.
            clock.unixSeconds = [this] { return 1'800'000'000 + unixOffset_.load(); };
        }
        service_ = std::make_unique<RuntimeOps::ReleaseUpdateService>(
            *core_, RuntimeOps::ReleaseUpdateHosts{origin_, L"https://orvex.example.test"}, std::move(clock));
        return *service_;
    }

    // Returns true at once if no check is running. The callers therefore depend on CheckNow having
    // set the checking flag by the time Execute returns.
    bool WaitForCheckEnd(std::chrono::milliseconds limit = std::chrono::seconds(30))
    {
        return WaitUntil([&] { return !service_->Snapshot().flags[Snap::kChecking]; }, limit);
    }

    // Reads the core session, not the service, and so shows what was really stored. A key that was
    // never written is expected to read successfully as empty text.
    std::wstring Setting(const wchar_t* key) const
    {
        Orvex::Native::Core::SettingValue value;
        EXPECT_TRUE(core_->GetSettingValue(key, value).Succeeded());
        return value.textValue;
    }

    // Empty text means that the call did not throw, so comparing with "" asserts that a command
    // was accepted.
    static std::string Message(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const std::exception& error)
        {
            return error.what();
        }
        return "";
    }

    TemporaryFolder folder_;
    ScopedEnvironment environment_;
    Network::TestPki pki_;
    std::unique_ptr<CoreSession> core_;
    std::unique_ptr<Network::TestHttpServer> server_;
    std::unique_ptr<RuntimeOps::ReleaseUpdateService> service_;
    std::wstring origin_ = L"https://127.0.0.1:9";
    // Members are destroyed in reverse order, so this one, the mutex and the catalog text would go
    // before the server and the service that use them. TearDown prevents that by resetting those
    // two first.
    std::atomic<std::int64_t> unixOffset_{0};
    std::mutex catalogMutex_;
    std::string catalog_;
};

TEST_F(ReleaseUpdateServiceTest, CommandsAreRefusedOutsideTheirState)
{
    RuntimeOps::ReleaseUpdateService& service = Launch();
    EXPECT_EQ(service.Snapshot().texts[Snap::kMessage], L"Release information has not been checked yet.");
    EXPECT_FALSE(service.Snapshot().flags[Snap::kCanCheck]);
    EXPECT_EQ(Message([&] { service.Execute(ReleaseUpdateCommand::CheckNow, L""); }), "Update service not initialized");
    // Two components are too few. The refusal leaves the service uninitialized, as the next
    // Initialize is still accepted.
    EXPECT_EQ(Message([&] { service.Execute(ReleaseUpdateCommand::Initialize, L"2.4"); }), "Invalid update request");
    // The version parser refuses a suffix such as "-beta.3", so the service has to cut it off
    // first; a "+7" suffix is treated the same way.
    ASSERT_EQ(Message([&] { service.Execute(ReleaseUpdateCommand::Initialize, L"2.4.1-beta.3"); }), "");
    EXPECT_EQ(service.Snapshot().texts[Snap::kCurrentVersion], L"2.4.1");
    // A second Initialize changes nothing.
    service.Execute(ReleaseUpdateCommand::Initialize, L"3.0.0+7");
    EXPECT_EQ(service.Snapshot().texts[Snap::kCurrentVersion], L"2.4.1");
    // The service is initialized by now, so these are refused for their value and not for the
    // state.
    EXPECT_EQ(Message([&] { service.Execute(static_cast<ReleaseUpdateCommand>(6), L""); }), "Invalid update request");
    EXPECT_EQ(Message([&] { service.Execute(static_cast<ReleaseUpdateCommand>(0), L""); }), "Invalid update request");
    // A second Stop is harmless, but stopping is final: even Initialize is refused afterwards.
    service.Stop();
    service.Stop();
    EXPECT_EQ(Message([&] { service.Execute(ReleaseUpdateCommand::Initialize, L"1.0.0"); }), "Update service stopped");
    EXPECT_FALSE(service.Snapshot().flags[Snap::kCanCheck]);

    // Needs a new service, since the stopped one cannot be used again. The reference above died
    // with it, hence service_ below.
    Launch().Execute(ReleaseUpdateCommand::Initialize, L"2.4.1+7");
    EXPECT_EQ(service_->Snapshot().texts[Snap::kCurrentVersion], L"2.4.1");
}

TEST_F(ReleaseUpdateServiceTest, ANewerReleaseIsAnnouncedSnoozedAndShownAgainOnTheNextLaunch)
{
    // The two equal versions test that the first one's text is announced. 1.9.9 is listed because
    // the installed notes are found through its entry.
    Serve(
        [&]
        {
            return R"({"schemaVersion":1,"releases":[)" + Entry("2.0.0") + "," + Entry("2.0.0.0") + "," +
                   Entry("1.9.9") + "]}";
        });
    RuntimeOps::ReleaseUpdateService& service = Launch();
    service.Execute(ReleaseUpdateCommand::Initialize, L"1.9.9");
    EXPECT_TRUE(service.Snapshot().flags[Snap::kCanCheck]);
    service.Execute(ReleaseUpdateCommand::CheckNow, L"");
    EXPECT_FALSE(service.Snapshot().flags[Snap::kCanCheck]);
    ASSERT_TRUE(WaitForCheckEnd());
    // A copy of the state at this moment; later commands show only in a new snapshot.
    Snap snapshot = service.Snapshot();
    EXPECT_EQ(snapshot.texts[Snap::kMessage], L"A newer release has been announced: 2.0.0");
    EXPECT_TRUE(snapshot.flags[Snap::kNewerRelease]);
    EXPECT_EQ(snapshot.texts[Snap::kLatestVersion], L"2.0.0");
    EXPECT_EQ(snapshot.texts[Snap::kNotice], L"New release: 2.0.0");
    EXPECT_EQ(snapshot.texts[Snap::kNotes], L"Orvex 2.0.0\n\nNew features\n\u2022 Feature of 2.0.0\n\n");
    EXPECT_EQ(snapshot.texts[Snap::kInstalledNotes], L"Orvex 1.9.9\n\nNew features\n\u2022 Feature of 1.9.9\n\n");
    // The second check within 30 s is not accepted.
    EXPECT_FALSE(snapshot.flags[Snap::kCanCheck]);
    // Counted before the refused command, so that an unchanged count proves no request went out.
    const std::size_t requests = server_->Requests().size();
    service.Execute(ReleaseUpdateCommand::CheckNow, L"");
    EXPECT_FALSE(service.Snapshot().flags[Snap::kChecking]);
    EXPECT_EQ(server_->Requests().size(), requests);

    service.Execute(ReleaseUpdateCommand::RemindTomorrow, L"");
    // The snooze hides the notice only; the release still counts as newer.
    EXPECT_TRUE(service.Snapshot().texts[Snap::kNotice].empty());
    EXPECT_TRUE(service.Snapshot().flags[Snap::kNewerRelease]);
    // One second short of a day still hides the notice, and exactly 86400 s brings it back.
    unixOffset_ = 86399;
    EXPECT_TRUE(service.Snapshot().texts[Snap::kNotice].empty());
    unixOffset_ = 86400;
    EXPECT_EQ(service.Snapshot().texts[Snap::kNotice], L"New release: 2.0.0");
    // Marking the installed notes read keeps a "New release" notice.
    service.Execute(ReleaseUpdateCommand::Acknowledge, L"");
    EXPECT_EQ(service.Snapshot().texts[Snap::kNotice], L"New release: 2.0.0");
    // What is stored is the installed version whose notes were read, not the announced 2.0.0.
    EXPECT_EQ(Setting(L"updates.acknowledgedVersion"), L"1.9.9");

    // A second launch shows the cached result at once, before any request.
    server_.reset();
    // Back within the snooze; at 86400 the notice would be showing again.
    unixOffset_ = 0;
    RuntimeOps::ReleaseUpdateService& second = Launch();
    second.Execute(ReleaseUpdateCommand::Initialize, L"1.9.9");
    // Taken without waiting and with the server gone, so the texts can come only from the stored
    // result.
    snapshot = second.Snapshot();
    EXPECT_EQ(snapshot.texts[Snap::kMessage], L"A newer release has been announced: 2.0.0");
    EXPECT_TRUE(snapshot.texts[Snap::kNotice].empty()) << "the snooze is kept across launches";
    EXPECT_EQ(snapshot.texts[Snap::kInstalledNotes], L"Orvex 1.9.9\n\nNew features\n\u2022 Feature of 1.9.9\n\n");
}

TEST_F(ReleaseUpdateServiceTest, ABrokenCatalogOrNoServerFailsTheCheckAndKeepsTheState)
{
    // Each pass replaces the server and then the service. Schema 1.0 is refused although its value
    // equals 1, just as in the direct catalog test.
    for (const std::string schema : {"1.0", "2"})
    {
        SCOPED_TRACE(schema);
        Serve([&] { return R"({"schemaVersion":)" + schema + R"(,"releases":[]})"; });
        RuntimeOps::ReleaseUpdateService& service = Launch();
        service.Execute(ReleaseUpdateCommand::Initialize, L"1.0.0");
        service.Execute(ReleaseUpdateCommand::CheckNow, L"");
        ASSERT_TRUE(WaitForCheckEnd());
        EXPECT_EQ(service.Snapshot().texts[Snap::kMessage],
                  L"Release information could not be loaded. Check your connection and try again.");
        // A failed check publishes no release and leaves no cache entry that a later launch would
        // show.
        EXPECT_TRUE(service.Snapshot().texts[Snap::kLatestVersion].empty());
        EXPECT_TRUE(Setting(L"updates.cachedTarget").empty());
    }
    Serve(
        [&]
        {
            std::string releases = Entry("1.0.0");
            // One entry is already there and the loop adds 100, one more than a catalog may hold.
            for (int i = 1; i < 101; ++i)
            {
                releases += "," + Entry("1.0.0");
            }
            return R"({"schemaVersion":1,"releases":[)" + releases + "]}";
        });
    Launch().Execute(ReleaseUpdateCommand::Initialize, L"1.0.0");
    service_->Execute(ReleaseUpdateCommand::CheckNow, L"");
    ASSERT_TRUE(WaitForCheckEnd());
    EXPECT_EQ(service_->Snapshot().texts[Snap::kMessage],
              L"Release information could not be loaded. Check your connection and try again.");

    // Not configured: the request fails.
    server_.reset();
    origin_.clear();
    Launch().Execute(ReleaseUpdateCommand::Initialize, L"1.0.0");
    service_->Execute(ReleaseUpdateCommand::CheckNow, L"");
    ASSERT_TRUE(WaitForCheckEnd());
    EXPECT_EQ(service_->Snapshot().texts[Snap::kMessage],
              L"Release information could not be loaded. Check your connection and try again.");
}

TEST_F(ReleaseUpdateServiceTest, AnEqualInstalledReleaseIsNotNewerAndOffersItsNotes)
{
    Serve([&] { return R"({"schemaVersion":1,"releases":[)" + Entry("1.2.3.0") + "]}"; });
    RuntimeOps::ReleaseUpdateService& service = Launch();
    service.Execute(ReleaseUpdateCommand::Initialize, L"1.2.3");
    service.Execute(ReleaseUpdateCommand::CheckNow, L"");
    ASSERT_TRUE(WaitForCheckEnd());
    Snap snapshot = service.Snapshot();
    EXPECT_FALSE(snapshot.flags[Snap::kNewerRelease]);
    EXPECT_EQ(snapshot.texts[Snap::kMessage], L"No newer stable release has been announced for this platform.");
    // Shows the installed version's own text and not the catalog's 1.2.3.0.
    EXPECT_EQ(snapshot.texts[Snap::kNotice], L"What's new in Orvex 1.2.3");
    EXPECT_EQ(snapshot.texts[Snap::kInstalledNotes], snapshot.texts[Snap::kNotes]);
    // One notes request serves both releases.
    EXPECT_EQ(server_->Requests().size(), 2U);
    // With no newer release to announce, marking the notes read clears the notice, unlike in the
    // announcement test.
    service.Execute(ReleaseUpdateCommand::Acknowledge, L"");
    EXPECT_TRUE(service.Snapshot().texts[Snap::kNotice].empty());
}

TEST_F(ReleaseUpdateServiceTest, AManualCheckIsAcceptedSoonAfterBoot)
{
    Serve([] { return std::string(R"({"schemaVersion":1,"releases":[]})"); });
    RuntimeOps::ReleaseUpdateClock clock;
    // Five seconds, less than the 30 s spacing. If "never checked" were kept as time 0, the first
    // check would be refused here.
    std::atomic<std::int64_t> monotonic{5'000'000'000};
    clock.monotonicNanoseconds = [&monotonic] { return monotonic.load(); };
    RuntimeOps::ReleaseUpdateService& service = Launch(clock);
    service.Execute(ReleaseUpdateCommand::Initialize, L"1.0.0");
    EXPECT_TRUE(service.Snapshot().flags[Snap::kCanCheck]);
    service.Execute(ReleaseUpdateCommand::CheckNow, L"");
    ASSERT_TRUE(WaitForCheckEnd());
    EXPECT_EQ(service.Snapshot().texts[Snap::kMessage], L"No stable release has been announced for this platform yet.");
    // An empty catalog is a successful check, so its result is cached even without a release.
    EXPECT_EQ(Setting(L"updates.cachedTarget"), L"linux-x64");
    // The spacing of manual checks counts from that check.
    monotonic += 29'999'999'999;
    EXPECT_FALSE(service.Snapshot().flags[Snap::kCanCheck]);
    monotonic += 1;
    EXPECT_TRUE(service.Snapshot().flags[Snap::kCanCheck]);
    // The clock refers to a local variable, while the service lives on until TearDown. Stopping it
    // here keeps it from reading the variable after the test body ends.
    service.Stop();
}

TEST_F(ReleaseUpdateServiceTest, StopDuringARequestStoresAndPublishesNothing)
{
    // The last argument stalls each response, which keeps the check open until Stop.
    Serve([] { return std::string(R"({"schemaVersion":1,"releases":[]})"); }, true);
    RuntimeOps::ReleaseUpdateService& service = Launch();
    service.Execute(ReleaseUpdateCommand::Initialize, L"1.0.0");
    service.Execute(ReleaseUpdateCommand::CheckNow, L"");
    // Waits until the server has seen the request; otherwise Stop might come before it was sent
    // and the test would miss its case.
    ASSERT_TRUE(WaitUntil([&] { return !server_->Requests().empty(); }, std::chrono::seconds(20)));
    service.Stop();
    // The same catalog stores "linux-x64" when a check completes, so empty text shows that the
    // interrupted one wrote nothing.
    EXPECT_TRUE(Setting(L"updates.cachedTarget").empty());
    EXPECT_TRUE(service.Snapshot().texts[Snap::kLatestVersion].empty());
    EXPECT_EQ(Message([&] { service.Execute(ReleaseUpdateCommand::CheckNow, L""); }), "Update service stopped");
}

} // namespace
} // namespace Orvex::Tests::Ops
