/*
 * Plays both remote sides of a desktop sign-in inside the test process. BrokerSuite runs an HTTPS
 * server with scripted answers and installs a services configuration that points to its port.
 * FakeBrowser takes the place of the system browser: it receives the authorization URL and sends
 * the callback to the local listener over a plain socket. Both work on threads other than the
 * test's, so the scripted answer and the list of visits are each guarded by a mutex.
 */
#pragma once

#include "runtime/core/accounts/DesktopOAuthBrokerClient.h"

#include "tests/support/BroadcastServicesFixture.h"
#include "foundation/network/HttpTrust.h"
#include "tests/foundation/support/H_TestCertificates.h"
#include "tests/foundation/support/H_TestServers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Native::Core::Security::Testing
{

namespace TestNetwork = Orvex::Tests::Network;

inline std::string Narrow(const std::wstring& text)
{
    std::string narrow;
    for (wchar_t c : text)
    {
        // A character outside ASCII becomes a question mark, so the result is meant for plain
        // ASCII URLs.
        narrow += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return narrow;
}

// The value of one query member of a URL, undecoded; empty when absent.
inline std::string QueryMember(const std::string& url, const std::string& name)
{
    const auto question = url.find('?');
    if (question == std::string::npos)
    {
        return {};
    }
    std::string query = url.substr(question + 1);
    std::size_t start = 0;
    // The last member has no '&' after it, so its end is the query's size and the next start is
    // one beyond that, which ends the loop.
    while (start <= query.size())
    {
        const auto end = std::min(query.find('&', start), query.size());
        const std::string member = query.substr(start, end - start);
        // The '=' is part of the comparison, so a search for "state" does not stop at a member
        // called "state2".
        if (member.starts_with(name + "="))
        {
            return member.substr(name.size() + 1);
        }
        start = end + 1;
    }
    return {};
}

// The browser a sign-in opens: it reads the state from the authorization URL, takes
// the listener's port from it and delivers the callback the test chose on a thread of
// its own, keeping the listener's answer.
class FakeBrowser
{
public:
    struct Visit
    {
        std::string url;
        std::string answer;
    };

    FakeBrowser()
    {
        SetSignInBrowserOpenerOverride([this](std::wstring_view url) { return Open(std::wstring(url)); });
    }
    ~FakeBrowser()
    {
        // Back to the program's browser that never opens.
        SetSignInBrowserOpenerOverride([](std::wstring_view) { return false; });
        // The delivery threads use this object, so it must outlive them; destroying a thread that
        // is still joinable would also end the program.
        for (std::thread& thread : threads_)
        {
            thread.join();
        }
    }
    FakeBrowser(const FakeBrowser&) = delete;
    FakeBrowser& operator=(const FakeBrowser&) = delete;

    // The query the callback carries after "state=<state>&"; "code=..." by default.
    std::string callbackQuery = "code=auth-code-1";
    // False: the browser cannot be opened.
    bool opens = true;

    // Waits for every delivery and returns what was seen.
    std::vector<Visit> Visits()
    {
        for (std::thread& thread : threads_)
        {
            thread.join();
        }
        // Joined threads are dropped because joining them again, here or in the destructor, would
        // throw. The visits stay, so a later call returns the earlier ones as well.
        threads_.clear();
        std::lock_guard lock(mutex_);
        return visits_;
    }

private:
    // Returns true as soon as the delivery thread has started, so the sign-in can go on to answer
    // the callback while that thread waits.
    bool Open(const std::wstring& wideUrl)
    {
        if (!opens)
        {
            return false;
        }
        const std::string url = Narrow(wideUrl);
        const std::string state = QueryMember(url, "state");
        // The port is the five characters from index 3 of the state: "ab.45123.xyz" gives 45123.
        // They must start with digits or stoi throws; a state of eight characters or fewer gives
        // port 0.
        const auto port = static_cast<std::uint16_t>(state.size() > 8 ? std::stoi(state.substr(3, 5)) : 0);
        // callbackQuery is read here, so a test has to set it before the sign-in opens the
        // browser.
        const std::string request = "GET /orvex/oauth/callback?state=" + state + "&" + callbackQuery +
                                    " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
        threads_.emplace_back([this, url, port, request] {
            Visit visit{url, Deliver(port, request)};
            std::lock_guard lock(mutex_);
            visits_.push_back(std::move(visit));
        });
        return true;
    }

    // Returns everything the listener sent until it closed the connection, or an empty string when
    // the connection fails.
    static std::string Deliver(std::uint16_t port, const std::string& request)
    {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string answer;
        if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        {
            // The limit of 20 seconds applies to each receive, so a listener that never answers
            // cannot hang the join in Visits for good.
            const timeval limit{20, 0};
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
            // MSG_NOSIGNAL turns a connection closed by the listener into an error instead of a
            // SIGPIPE that would end the test process.
            send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            char chunk[1024];
            ssize_t got = 0;
            while ((got = recv(fd, chunk, sizeof(chunk), 0)) > 0)
            {
                answer.append(chunk, static_cast<std::size_t>(got));
            }
        }
        if (fd >= 0)
        {
            close(fd);
        }
        return answer;
    }

    // Guards visits_ only. threads_ has no lock, so Visits must not run while a sign-in may still
    // open the browser.
    std::mutex mutex_;
    std::vector<Visit> visits_;
    std::vector<std::thread> threads_;
};

// The sign-in broker on https://127.0.0.1 with a certificate of a per-suite test
// authority that the process trusts (verification stays on). Each test scripts the
// answers; the broker records every request.
class BrokerSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Made once per suite and shared by its tests; the certificate names the loopback address
        // that the broker's origin uses.
        pki_ = new TestNetwork::TestPki(TestNetwork::MakeTestPki({"IP:127.0.0.1"}));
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
        const TestNetwork::TlsIdentity identity{pki_->serverCertificatePem, pki_->serverKeyPem};
        broker_ = std::make_unique<TestNetwork::TestHttpServer>(
            [this](const TestNetwork::RecordedRequest& request) {
                std::lock_guard lock(answerMutex_);
                // The answer runs with answerMutex_ held, so a scripted function must not call
                // Answer or AnswerWith: the mutex is not recursive and would deadlock.
                return answer_(request);
            },
            &identity);
        // Comes after the server has been created, because Services reads its port.
        config_ = std::make_unique<ScopedServicesConfig>(Services());
    }

    void TearDown() override
    {
        // The configuration goes first, so it never names a broker that has already been
        // destroyed.
        config_.reset();
        broker_.reset();
    }

    void Answer(unsigned status, std::string body)
    {
        std::lock_guard lock(answerMutex_);
        answer_ = [status, body](const TestNetwork::RecordedRequest&) {
            TestNetwork::CannedResponse response;
            response.status = status;
            response.body = body;
            response.headers.emplace_back("Content-Type", "application/json");
            return response;
        };
    }

    void AnswerWith(std::function<TestNetwork::CannedResponse(const TestNetwork::RecordedRequest&)> answer)
    {
        std::lock_guard lock(answerMutex_);
        answer_ = std::move(answer);
    }

    // The sign-in configuration with this test's broker.
    BroadcastServicesConfig Services() const
    {
        BroadcastServicesConfig services = SignInTestConfig();
        services.brokerOrigin = L"https://127.0.0.1:" + std::to_wstring(broker_->Port());
        return services;
    }

    std::vector<TestNetwork::RecordedRequest> Requests() const { return broker_->Requests(); }

    // Resolves the configuration on each call, so call it between SetUp and TearDown, while the
    // override is installed.
    static DesktopOAuthBrokerClient Client() { return DesktopOAuthBrokerClient(ResolveDesktopOAuthBrokerRuntimeConfig()); }

    static inline TestNetwork::TestPki* pki_ = nullptr;
    std::unique_ptr<TestNetwork::TestHttpServer> broker_;
    std::unique_ptr<ScopedServicesConfig> config_;
    std::mutex answerMutex_;
    // GoogleTest builds a new fixture object for each test, so a script from one test does not
    // reach the next, which starts with status 200 and an empty JSON object.
    std::function<TestNetwork::CannedResponse(const TestNetwork::RecordedRequest&)> answer_ =
        [](const TestNetwork::RecordedRequest&) { return TestNetwork::CannedResponse{200, {}, "{}"}; };
};

} // namespace Orvex::Native::Core::Security::Testing
