#pragma once

#include "foundation/network/HttpClient.h"
#include "foundation/network/HttpTrust.h"
#include "runtime/core/accounts/BroadcastServicesConfig.h"
#include "runtime/integrations/chat/PlatformChatTransport.h"
#include "tests/foundation/support/H_TestCertificates.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/integrations/platform_chat_history_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Orvex::Tests::Integrations
{

// The chat platforms' APIs on one TLS HTTP server on loopback: the YouTube Data API,
// the Facebook Graph API, the Kick public API, the LinkedIn REST API, the X API and
// Twitch Helix, each under its own path, each accepting only the current access token
// (anything else is answered 401). A test answers a path prefix with its own response
// (`answers`) or a handler (`onRequest`, which runs before the answer is chosen); every
// other request gets the platform's plain success.
class ChatPlatformApis
{
public:
    explicit ChatPlatformApis(const Network::TlsIdentity& identity)
        : server_([this](const Network::RecordedRequest& request) { return Answer(request); }, &identity)
    {
        Native::Core::Security::BroadcastServicesConfig services;
        const std::wstring base = L"https://127.0.0.1:" + std::to_wstring(server_.Port());
        services.youTubeApiBase = base + L"/youtube/v3";
        services.facebookGraphApiBase = base + L"/facebook";
        services.kickApiBase = base + L"/kick";
        services.linkedInApiBase = base + L"/linkedin";
        services.xApiBase = base + L"/x";
        services.twitchHelixBase = base + L"/twitch";
        services.twitch.clientId = L"client-1";
        Native::Core::Security::SetBroadcastServicesConfigOverride(services);
    }
    ~ChatPlatformApis() { Native::Core::Security::SetBroadcastServicesConfigOverride(std::nullopt); }

    void Answer(const std::string& prefix, Network::CannedResponse response)
    {
        std::lock_guard lock(mutex_);
        answers_[prefix] = std::move(response);
    }
    void OnRequest(std::function<void(const Network::RecordedRequest&)> handler)
    {
        std::lock_guard lock(mutex_);
        onRequest_ = std::move(handler);
    }
    std::vector<Network::RecordedRequest> Requests() const { return server_.Requests(); }

    // The token every chat source of the fixture carries.
    std::string currentToken = "secret-token-7f3a";

private:
    Network::CannedResponse Answer(const Network::RecordedRequest& request)
    {
        std::function<void(const Network::RecordedRequest&)> handler;
        {
            std::lock_guard lock(mutex_);
            handler = onRequest_;
        }
        if (handler)
        {
            handler(request);
        }
        const std::vector<std::string> authorization = request.Values("Authorization");
        if (authorization.size() != 1 || authorization.front() != "Bearer " + currentToken)
        {
            return {.status = 401, .headers = {}, .body = R"({"error":{"message":"Invalid token."}})"};
        }
        std::lock_guard lock(mutex_);
        for (auto it = answers_.rbegin(); it != answers_.rend(); ++it)
        {
            if (request.target.starts_with(it->first))
            {
                return it->second;
            }
        }
        if (request.target.starts_with("/facebook/"))
        {
            return {.status = 200, .headers = {}, .body = R"({"id":"777_1"})"};
        }
        if (request.target.starts_with("/kick/"))
        {
            return {.status = 200, .headers = {}, .body = R"({"data":{"is_sent":true,"message_id":"m-1"}})"};
        }
        if (request.target.starts_with("/x/") && request.target.ends_with("/chat"))
        {
            return {.status = 200, .headers = {}, .body = R"({"data":{"success":1}})"};
        }
        return {.status = 200, .headers = {}, .body = "{}"};
    }

    std::mutex mutex_;
    std::map<std::string, Network::CannedResponse> answers_;
    std::function<void(const Network::RecordedRequest&)> onRequest_;
    Network::TestHttpServer server_;
};

// A chat state over the temporary chat database with the platform APIs above, the
// loopback guard on and standard error scanned for the access token.
class PlatformChatApiFixture : public PlatformChatFixture
{
protected:
    static void SetUpTestSuite()
    {
        pki_ = new Network::TestPki(Network::MakeTestPki());
        ASSERT_TRUE(Platform::Network::SetAdditionalTrustedCertificates(pki_->authorityPem));
    }
    static void TearDownTestSuite()
    {
        Platform::Network::SetAdditionalTrustedCertificates("");
        delete pki_;
        pki_ = nullptr;
    }

    void SetUp() override
    {
        PlatformChatFixture::SetUp();
        Platform::Network::SetLoopbackAddressOnlyGuard(true);
        testing::internal::CaptureStderr();
        apis = std::make_unique<ChatPlatformApis>(Network::TlsIdentity{pki_->serverCertificatePem, pki_->serverKeyPem});
    }
    void TearDown() override
    {
        apis.reset();
        Platform::Network::SetLoopbackAddressOnlyGuard(false);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors.find(kAccessToken), std::string::npos);
        PlatformChatFixture::TearDown();
    }

    // A connected source with a resolved chat and the given scopes.
    std::wstring AddConnected(ChatSourceOptions options, std::wstring chatId, std::wstring scopes,
                              std::wstring handle = L"")
    {
        const std::wstring id = AddSource(options);
        Native::Integrations::PlatformChatSourceRuntime& runtime = state.platformChatSources.at(id);
        runtime.connected = true;
        runtime.resolvedChatId = std::move(chatId);
        runtime.config.providerAccountScope = std::move(scopes);
        runtime.config.providerAccountHandle = std::move(handle);
        runtime.statusMessage = L"Connected to chat.";
        return id;
    }

    // Requests whose target starts with `prefix`.
    std::vector<Network::RecordedRequest> RequestsTo(const std::string& prefix) const
    {
        std::vector<Network::RecordedRequest> found;
        for (const Network::RecordedRequest& request : apis->Requests())
        {
            if (request.target.starts_with(prefix))
            {
                found.push_back(request);
            }
        }
        return found;
    }

    static inline Network::TestPki* pki_ = nullptr;
    std::mutex mutex;
    std::unique_ptr<ChatPlatformApis> apis;
};

} // namespace Orvex::Tests::Integrations
