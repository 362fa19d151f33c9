#pragma once

#include "foundation/network/HttpClient.h"
#include "runtime/integrations/chat/twitch/TwitchChatLines.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/foundation/support/H_TrustedPkiSuite.h"
#include "tests/integrations/integrations_session_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace Orvex::Tests::Integrations
{

// The Twitch suite: line parsing, and a fake Helix users endpoint (started by
// StartHelix) where every asked id has a picture unless the endpoint is failing.
class TwitchChat : public Network::TrustedPkiSuite
{
protected:
    void SetUp() override { Platform::Network::SetLoopbackAddressOnlyGuard(true); }

    void StartHelix()
    {
        const Network::TlsIdentity identity = Identity();
        server_ = std::make_unique<Network::TestHttpServer>(
            [this](const Network::RecordedRequest& request) {
                if (failing_)
                {
                    return Network::CannedResponse{.status = 500, .headers = {}, .body = "{}"};
                }
                std::string data;
                std::string_view query(request.target);
                for (std::size_t at = query.find("id="); at != std::string_view::npos; at = query.find("id=", at + 1))
                {
                    const std::string_view id = query.substr(at + 3, query.find('&', at) - at - 3);
                    data += std::string(data.empty() ? "" : ",") + R"({"id":")" + std::string(id) +
                            R"(","profile_image_url":")" + (id == plainId_ ? "http" : "https") + "://img.test/" +
                            std::string(id) + R"("})";
                }
                data += R"(,{"id":"x","profile_image_url":"http://plain.test/x"})";
                return Network::CannedResponse{.status = 200, .headers = {}, .body = R"({"data":[)" + data + "]}"};
            },
            &identity);
        hosts_.serverName = "tmi.chat.test";
        hosts_.helixBase = L"https://127.0.0.1:" + std::to_wstring(server_->Port());
        hosts_.clientId = L"client-1";
        config_.kind = Native::Integrations::PlatformChatProviderKind::Twitch;
        config_.accessToken = L"token-1";
    }
    void TearDown() override
    {
        server_.reset();
        Platform::Network::SetLoopbackAddressOnlyGuard(false);
    }

    // `count` messages by the users u000, u001, ...
    void Authors(std::size_t count)
    {
        messages_.assign(count, Native::Integrations::PlatformChatMessageSnapshot{});
        references_.clear();
        for (std::size_t i = 0; i < count; ++i)
        {
            wchar_t id[8];
            std::swprintf(id, 8, L"u%03zu", i);
            references_.push_back({i, id});
        }
    }
    void Resolve() { Native::Integrations::ResolveTwitchProfileImages(config_, hosts_, cache_, references_, messages_); }
    std::size_t WithPicture() const
    {
        return static_cast<std::size_t>(std::count_if(messages_.begin(), messages_.end(), [](const auto& message) {
            return !message.authorProfileImageUrl.empty();
        }));
    }

    VirtualClock clock_;
    std::unique_ptr<Network::TestHttpServer> server_;
    std::atomic<bool> failing_{false};
    // This user's picture is answered with a plain http address.
    std::string plainId_;
    Native::Integrations::TwitchChatHosts hosts_;
    Native::Integrations::PlatformChatSourceConfig config_;
    std::shared_ptr<Native::Integrations::TwitchProfileImageCache> cache_ =
        std::make_shared<Native::Integrations::TwitchProfileImageCache>();
    std::vector<Native::Integrations::TwitchMessageAuthorReference> references_;
    std::vector<Native::Integrations::PlatformChatMessageSnapshot> messages_;
};

} // namespace Orvex::Tests::Integrations
