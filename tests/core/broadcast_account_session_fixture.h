/*
 * Runs a core session against two loopback servers that pass their requests to one route table.
 * SetUp starts the servers, builds the services config from their ports and then opens the
 * workspace; TearDown goes the opposite way. A test scripts replies with Answer and its variants,
 * seeds accounts with AddAccount, and checks the outcome through recorded requests, the stored
 * record, revealed tokens or raw database bytes. Routes can be added while a server is answering,
 * so routeMutex_ guards the table.
 */
#pragma once

// A real core session whose broadcast accounts talk to the offline rig: the sign-in
// broker on https://127.0.0.1 (per-suite test authority), a plain-HTTP YouTube API on
// 127.0.0.1, the fake browser at the URL-opener seam and a broadcast clock the test
// sets. Accounts are seeded as a sign-in stores them: sealed tokens plus a record
// committed through the provider-state path.

#include "runtime/core/CoreSessionBroadcastAccounts.h"
#include "runtime/core/persistence/ProtectedSecretStore.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "tests/support/BrokerFixture.h"
#include "tests/core/core_session_fixture.h"
#include "tests/core/support/N_OutputProfileBuilders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Orvex::Native::Core::Testing
{

namespace BrokerRig = Security::Testing;
namespace TestNet = Orvex::Tests::Network;

// 2027-01-15 08:00:00 UTC: every test starts at this second.
inline constexpr std::int64_t kRigNow = 1'800'000'000;

// The broadcast clock at a Unix second the test moves by hand.
class ManualClock final : public Security::BroadcastClock
{
public:
    // The override holds this object's address, so copying is deleted. Keep one instance alive at
    // a time: the destructor clears the override no matter which clock set it.
    ManualClock() { Security::SetBroadcastClockOverride(this); }
    ~ManualClock() override { Security::SetBroadcastClockOverride(nullptr); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    std::int64_t UnixSeconds() override { return now.load(); }
    // Each read moves the steady clock on by 1 ms, so a loop waiting for a deadline comes to an
    // end. fetch_add returns the old value, hence the + 1: the first read gives 1, the second 2.
    std::int64_t SteadyMilliseconds() override { return steady.fetch_add(1) + 1; }
    // Returns at once and adds the wait to the steady clock alone: after a read of 2, sleeping 500
    // makes the next read 503. now does not move.
    void SleepMilliseconds(std::uint32_t milliseconds) override { steady.fetch_add(milliseconds); }

    std::atomic<std::int64_t> now{kRigNow};
    std::atomic<std::int64_t> steady{0};
};

// What an account is seeded with; empty tokens are not stored.
struct AccountSeed
{
    std::wstring subtype = L"TwitchAccount";
    std::wstring name = L"Streamer";
    std::wstring platformId = L"tw-1";
    std::wstring scope = L"channel:read:stream_key";
    std::wstring accessToken = L"seed-access";
    std::wstring refreshToken = L"seed-refresh";
    // Seconds after kRigNow; nullopt leaves the expiry empty.
    std::optional<std::int64_t> expiresIn = 3600;
    std::wstring lastRefreshUtc;
    std::wstring reauthenticationUtc;
};

class BroadcastAccountSessionTest : public CoreSessionTest
{
protected:
    using Handler = std::function<TestNet::CannedResponse(const TestNet::RecordedRequest&)>;

    static void SetUpTestSuite()
    {
        pki_ = new TestNet::TestPki(TestNet::MakeTestPki({"IP:127.0.0.1"}));
        ASSERT_TRUE(Orvex::Platform::Network::SetAdditionalTrustedCertificates(pki_->authorityPem));
    }
    static void TearDownTestSuite()
    {
        Orvex::Platform::Network::SetAdditionalTrustedCertificates("");
        delete pki_;
        pki_ = nullptr;
    }

    void SetUp() override
    {
        const TestNet::TlsIdentity identity{pki_->serverCertificatePem, pki_->serverKeyPem};
        broker_ = std::make_unique<TestNet::TestHttpServer>([this](const TestNet::RecordedRequest& r) { return Route(r); },
                                                            &identity);
        youTube_ = std::make_unique<TestNet::TestHttpServer>(
            [this](const TestNet::RecordedRequest& r) { return Route(r); });
        // Services() reads the ports of both servers, so they must already exist here. The config
        // comes before the session so that the session opens with the loopback addresses in place.
        config_ = std::make_unique<BrokerRig::ScopedServicesConfig>(Services());
        OpenSeeded(Workspace());
    }

    void TearDown() override
    {
        // The session closes first, while the servers and the config are still there for whatever
        // it has running.
        if (core_)
        {
            static_cast<void>(core_->Close());
        }
        config_.reset();
        youTube_.reset();
        broker_.reset();
    }

    // The minimal workspace; tests add outputs and accounts after opening.
    virtual DomainSnapshot Workspace() const { return MinimalValidWorkspace(); }

    Security::BroadcastServicesConfig Services() const
    {
        Security::BroadcastServicesConfig services = BrokerRig::SignInTestConfig();
        services.brokerOrigin = L"https://127.0.0.1:" + std::to_wstring(broker_->Port());
        services.youTubeApiBase = L"http://127.0.0.1:" + std::to_wstring(youTube_->Port()) + L"/youtube/v3";
        return services;
    }

    // Answers requests whose target contains `target` and whose body contains `body`;
    // the latest matching route wins. Unrouted requests get a 404.
    void Answer(std::string target, std::string body, unsigned status, std::string answer)
    {
        std::lock_guard lock(routeMutex_);
        routes_.push_back({std::move(target), std::move(body),
                           [status, answer](const TestNet::RecordedRequest&) {
                               TestNet::CannedResponse response;
                               response.status = status;
                               response.body = answer;
                               response.headers.emplace_back("Content-Type", "application/json");
                               return response;
                           }});
    }
    void AnswerWith(std::string target, std::string body, Handler handler)
    {
        // The handler is called outside routeMutex_, so it may add routes itself. Whatever it
        // captures by reference has to live until TearDown destroys the servers.
        std::lock_guard lock(routeMutex_);
        routes_.push_back({std::move(target), std::move(body), std::move(handler)});
    }
    // The broker's answer to a refresh of `flow` ("broadcast-twitch", ...).
    void AnswerRefresh(const std::string& flow, unsigned status, std::string answer)
    {
        // The quotes make the body match the whole flow name, so a longer flow that merely starts
        // with the same text is not answered.
        Answer("/api/desktopOAuthRefresh", "\"" + flow + "\"", status, std::move(answer));
    }
    // The broker's answer to an account operation ("identity", "stream-target", ...).
    void AnswerOperation(const std::string& operation, unsigned status, std::string answer)
    {
        Answer("/api/desktopBroadcastAccountResolve", "\"operation\":\"" + operation + "\"", status, std::move(answer));
    }

    std::vector<TestNet::RecordedRequest> BrokerRequests() const { return broker_->Requests(); }
    std::vector<TestNet::RecordedRequest> YouTubeRequests() const { return youTube_->Requests(); }
    std::size_t BrokerRequestsTo(const std::string& target) const
    {
        std::size_t count = 0;
        for (const TestNet::RecordedRequest& request : broker_->Requests())
        {
            count += request.target == target ? 1 : 0;
        }
        return count;
    }

    std::wstring Seal(std::wstring_view purpose, std::wstring_view value)
    {
        std::wstring id;
        EXPECT_TRUE(Succeeds(ProtectedSecretStore(core_->Persistence()).StoreSecret(purpose, value, id)));
        return id;
    }
    // The token behind a secret id, or "<none>".
    std::wstring Reveal(std::wstring_view secretId, std::wstring_view purpose)
    {
        std::wstring value;
        return ProtectedSecretStore(core_->Persistence()).RevealSecret(secretId, purpose, value).Succeeded()
                   ? value
                   : L"<none>";
    }

    BroadcastAccountRecord AddAccount(const AccountSeed& seed)
    {
        // Tokens are sealed first, so the record holds secret ids and not the token text. Tests
        // should go on with the returned record, which is what the session saved.
        BroadcastAccountRecord record;
        record.name = seed.name;
        record.subtype = seed.subtype;
        record.provider_account_id = seed.platformId;
        record.provider_account_scope = seed.scope;
        if (!seed.accessToken.empty())
        {
            record.provider_access_token_secret_id = Seal(BroadcastAccountAccessPurpose(seed.subtype), seed.accessToken);
        }
        if (!seed.refreshToken.empty())
        {
            record.provider_refresh_token_secret_id =
                Seal(BroadcastAccountRefreshPurpose(seed.subtype), seed.refreshToken);
        }
        if (seed.expiresIn)
        {
            // With the default 3600 the expiry is 1800003600, one hour after the start of the
            // test; a negative value seeds a token that has already expired.
            record.provider_access_token_expires_utc = FormatUtcTimestamp(kRigNow + *seed.expiresIn);
        }
        record.provider_last_token_refresh_utc = seed.lastRefreshUtc;
        record.provider_reauthentication_required_utc = seed.reauthenticationUtc;
        BroadcastAccountRecord saved;
        // Held across reading the snapshot and saving, so an edit under the same mutex cannot come
        // between the two. Sealing is done before the lock is taken.
        std::lock_guard lock(core_->SessionMutex());
        EXPECT_TRUE(Succeeds(core_->SaveBroadcastAccountProviderMutation(core_->Workspace().Snapshot(), record, saved)));
        return saved;
    }

    // The account as the workspace holds it now.
    BroadcastAccountRecord Stored(std::wstring_view id) const
    {
        // found points into the local snapshot, so the record is returned by value. An unknown id
        // gives a default record and no test failure.
        const DomainSnapshot snapshot = core_->DomainState();
        const BroadcastAccountRecord* found = FindBroadcastAccount(snapshot, id);
        return found != nullptr ? *found : BroadcastAccountRecord{};
    }

    // An output of "col_main" streaming through the account.
    void AddAccountOutput(const wchar_t* profileId, const std::wstring& accountId, const wchar_t* eventId = L"")
    {
        OutputProfileRecord profile = BroadcastOutputProfile(profileId);
        profile.name = profileId;
        profile.destination_name = profileId;
        profile.broadcast_event_id = eventId;
        profile.broadcast_provider_subtype.clear();
        profile.target_url.clear();
        profile.broadcast_account_id = accountId;
        OutputProfileRecord stored;
        ASSERT_TRUE(Succeeds(core_->UpsertOutputProfile(profile, L"", stored, false, true)));
        if (*eventId != L'\0')
        {
            // The event selection has its own operations; set it on the model directly.
            ASSERT_TRUE(Succeeds(core_->RunDomainEdit(L"closed", [&](WorkspaceSession& workspace) {
                // Edits a copy and puts the whole snapshot back, changing just the output whose id
                // the upsert returned.
                DomainSnapshot snapshot = workspace.Snapshot();
                for (OutputProfileRecord& output : snapshot.output_profiles)
                {
                    if (output.id == stored.id)
                    {
                        output.broadcast_event_id = eventId;
                    }
                }
                workspace.RestoreSnapshot(snapshot);
                return CoreOk();
            })));
        }
    }

    std::vector<std::string> SecretRows() const
    {
        return Rows("SELECT secret_id, purpose FROM core_secrets ORDER BY secret_id;");
    }

    // Every file the session writes its state to, as raw bytes.
    std::string DatabaseBytes() const
    {
        std::string bytes;
        for (const std::string suffix : {"", "-wal", "-journal"})
        {
            // SQLite can hold recent pages in the -wal or -journal file before they reach the main
            // one, so a search for plain token text has to cover them too. A file that does not
            // exist adds no bytes.
            std::ifstream file(DatabaseFile().string() + suffix, std::ios::binary);
            bytes.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        return bytes;
    }

    static inline TestNet::TestPki* pki_ = nullptr;
    // As a member, the clock is installed before SetUp opens the session and removed after
    // TearDown has closed it.
    ManualClock clock_;
    BrokerRig::FakeBrowser browser_;

private:
    struct RouteEntry
    {
        std::string target;
        std::string body;
        Handler handler;
    };

    TestNet::CannedResponse Route(const TestNet::RecordedRequest& request)
    {
        // The handler is copied out under the lock and called after its release; std::mutex is not
        // recursive, so a handler calling Answer would otherwise deadlock.
        Handler handler;
        {
            std::lock_guard lock(routeMutex_);
            // Searching from the back lets a test replace an earlier reply: after a 200 and then a
            // 401 for the same target, the 401 is sent. An empty body filter is found in each
            // body, so the target alone decides.
            for (auto route = routes_.rbegin(); route != routes_.rend(); ++route)
            {
                if (request.target.find(route->target) != std::string::npos &&
                    request.body.find(route->body) != std::string::npos)
                {
                    handler = route->handler;
                    break;
                }
            }
        }
        if (!handler)
        {
            return TestNet::CannedResponse{404, {}, R"({"error":"not-routed"})"};
        }
        return handler(request);
    }

    // The servers' callbacks use routeMutex_ and routes_, which are declared later and so
    // destroyed first. TearDown therefore has to destroy the servers before the members go.
    std::unique_ptr<TestNet::TestHttpServer> broker_;
    std::unique_ptr<TestNet::TestHttpServer> youTube_;
    std::unique_ptr<BrokerRig::ScopedServicesConfig> config_;
    std::mutex routeMutex_;
    std::vector<RouteEntry> routes_;
};

} // namespace Orvex::Native::Core::Testing
