/*
 * Runs a loopback HTTPS server that stands in for the short-link service and lets a test see what
 * it was asked. The constructor registers the test authority, starts the server, writes its host
 * and port to a services file, names that file in the environment and sets a default answer. For a
 * request, the handler notes the token under the mutex and returns what the current answer
 * function builds. A test replaces that function through Answer and reads the tokens back through
 * the two locked getters.
 */
#pragma once

#include "foundation/network/HttpTrust.h"
#include "runtime/guest/GuestSignalingJson.h"
#include "tests/foundation/support/H_TestCertificates.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace Orvex::Tests::Guest
{

namespace Net = Orvex::Tests::Network;

// The short-link service of the guest page: keeps the token of every request and
// answers with what the test sets.
struct FakeLinkService
{
    Net::TestPki pki = Net::MakeTestPki();
    std::mutex mutex;
    std::vector<std::string> tokens;
    std::function<Net::CannedResponse(const std::string& host)> answer;
    // Declared after the mutex, the tokens and the answer, which its handler uses, so that it is
    // destroyed before them.
    std::unique_ptr<Net::TestHttpServer> server;
    std::filesystem::path file;
    Orvex::Tests::ScopedEnvironment environment;

    FakeLinkService()
    {
        EXPECT_TRUE(Orvex::Platform::Network::SetAdditionalTrustedCertificates(pki.authorityPem));
        const Net::TlsIdentity identity{pki.serverCertificatePem, pki.serverKeyPem};
        server = std::make_unique<Net::TestHttpServer>(
            [this](const Net::RecordedRequest& request)
            {
                static constexpr std::array<std::string_view, 1> kToken{"token"};
                std::lock_guard lock(mutex);
                // A request without a readable token is kept as an empty string, so it still
                // counts.
                tokens.push_back(Orvex::Native::Guest::ReadJsonString(request.body, kToken).value_or(""));
                return answer(Host());
            },
            &identity);
        file = std::filesystem::temp_directory_path() / ("orvex-guest-invite-" + std::to_string(::getpid()) + ".json");
        // Has to follow the server's start, since the port comes from the running server.
        std::ofstream(file) << R"({"linkServiceHost":")" << Host() << R"("})";
        environment.Set("ORVEX_GUEST_SERVICES", file.string());
        Answer(R"({"url":"https://HOST/s/Ab12cd34","code":" Ab12cd34 ","expiresAt":"2027-01-01T00:00:00Z"})");
    }
    ~FakeLinkService() { std::filesystem::remove(file); }

    std::string Host() const { return "127.0.0.1:" + std::to_string(server->Port()); }

    // HOST in the body stands for the service's own host and port.
    void Answer(std::string body, unsigned status = 200)
    {
        answer = [body, status](const std::string& host)
        {
            Net::CannedResponse response;
            response.status = status;
            response.headers = {{"Content-Type", "application/json"}};
            std::string text = body;
            for (std::size_t at = text.find("HOST"); at != std::string::npos; at = text.find("HOST"))
            {
                text.replace(at, 4, host);
            }
            response.body = text;
            return response;
        };
    }

    std::size_t RequestCount()
    {
        std::lock_guard lock(mutex);
        return tokens.size();
    }

    std::string LastToken()
    {
        std::lock_guard lock(mutex);
        // Empty both before the first request and after one without a token; RequestCount tells
        // them apart.
        return tokens.empty() ? std::string() : tokens.back();
    }
};

} // namespace Orvex::Tests::Guest
