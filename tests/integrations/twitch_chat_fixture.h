/*
 * Supplies the servers, settings and helper steps that the Twitch chat tests share. A test either
 * calls StartHelix for picture lookups alone or ServeChat, which starts Helix first and then the
 * chat server, because the services configuration needs both addresses. RefreshUntil then drives
 * the client through item_, handing the connection of one refresh to the next, while Authors and
 * Resolve exercise the picture lookup directly on messages_. Both routes use the same cache_, and
 * TearDown stops the servers and undoes the global overrides.
 */
#pragma once

#include "foundation/network/HttpClient.h"
#include "runtime/core/accounts/BroadcastServicesConfig.h"
#include "runtime/integrations/chat/twitch/TwitchChatLines.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/foundation/support/H_TrustedPkiSuite.h"
#include "tests/integrations/integrations_session_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Orvex::Tests::Integrations
{

// A fake Twitch chat on the TLS WebSocket test server, speaking the IRC dialect: it
// answers a login with the room state and the end of names of the own channel, a chat
// line with bits and a ping, or, by mode, with a reconnect request, a refused login or
// nothing at all.
class TwitchChatServer
{
public:
    // A refused login is not a mode: it follows from a token that differs from the accepted one,
    // and it takes precedence over the mode.
    enum class Mode
    {
        Joins,
        Reconnects,
        Silent,
    };

    TwitchChatServer(const Network::TlsIdentity& identity, Mode mode, std::string acceptedToken = "token-1")
        : mode_(mode), acceptedToken_(std::move(acceptedToken)),
          server_([this](Network::WebSocketPeer& peer, const std::string& text) { Answer(peer, text); }, identity)
    {
    }

    std::wstring Endpoint() const { return L"wss://127.0.0.1:" + std::to_wstring(server_.Port()) + L"/"; }
    std::vector<std::string> Received() const { return server_.ReceivedTexts(); }

private:
    // A login arrives as separate texts. The verdict on PASS is only stored, and the reply waits
    // for the JOIN line, so a client with a wrong token still gets to send its JOIN before it
    // hears of the refusal. Other lines, such as CAP, NICK and PONG, get no answer.
    void Answer(Network::WebSocketPeer& peer, const std::string& text)
    {
        if (text.starts_with("PASS "))
        {
            std::lock_guard lock(mutex_);
            // The whole line is compared, line end included. Each PASS overwrites the last
            // verdict, so a second login with the right token clears an earlier refusal.
            refused_ = text != "PASS oauth:" + acceptedToken_ + "\r\n";
            return;
        }
        if (!text.starts_with("JOIN #"))
        {
            return;
        }
        // The verdict is copied out so that the lock is not held while sending.
        bool refused = false;
        {
            std::lock_guard lock(mutex_);
            refused = refused_;
        }
        if (refused)
        {
            peer.SendText(":tmi.chat.test NOTICE * :Login authentication failed\r\n");
        }
        else if (mode_ == Mode::Reconnects)
        {
            peer.SendText(":tmi.chat.test RECONNECT\r\n");
        }
        else if (mode_ == Mode::Joins)
        {
            // Four IRC lines travel in one WebSocket text, so the client has to split them at the
            // line ends itself. The PING comes last, after the chat line.
            peer.SendText(":tmi.chat.test ROOMSTATE #ann\r\n:tmi.chat.test 366 ann #ann :End of /NAMES list\r\n"
                          "@bits=100;display-name=Bo;id=msg-1;user-id=42;tmi-sent-ts=1714566645000 "
                          ":bo!bo@bo.tmi.chat.test PRIVMSG #ann :Cheer100 great\r\n"
                          "PING :tmi.chat.test\r\n");
        }
    }

    Mode mode_;
    std::string acceptedToken_;
    std::mutex mutex_;
    bool refused_ = false;
    // Declared last so that it is built after, and destroyed before, the token, mutex and flag
    // that its callback uses.
    Network::TestWebSocketServer server_;
};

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
                // Read at every request, so a test can switch between failure and success without
                // restarting the server.
                if (failing_)
                {
                    return Network::CannedResponse{.status = 500, .headers = {}, .body = "{}"};
                }
                std::string data;
                std::string_view query(request.target);
                // For "/helix/users?id=u000&id=u001" the first match is at 13 and the next '&' at
                // 20, so 20 - 13 - 3 = 4 characters give "u000". The last id has no '&' after it;
                // the length then becomes huge and substr cuts it at the end of the text.
                for (std::size_t at = query.find("id="); at != std::string_view::npos; at = query.find("id=", at + 1))
                {
                    const std::string_view id = query.substr(at + 3, query.find('&', at) - at - 3);
                    data += std::string(data.empty() ? "" : ",") + R"({"id":")" + std::string(id) +
                            R"(","profile_image_url":")" + (id == plainId_ ? "http" : "https") + "://img.test/" +
                            std::string(id) + R"("})";
                }
                // An entry nobody asked for, which lets a test check that it stays out of the
                // cache. Its leading comma relies on at least one asked id standing before it.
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
    // Starts the fake chat and Helix and points the services configuration at them.
    void ServeChat(TwitchChatServer::Mode mode, std::string acceptedToken = "token-1")
    {
        // Has to come first: it sets hosts_.helixBase, whose port is known only once the server
        // exists.
        StartHelix();
        chat_ = std::make_unique<TwitchChatServer>(Identity(), mode, std::move(acceptedToken));
        Native::Core::Security::BroadcastServicesConfig services;
        services.twitchChatEndpoint = chat_->Endpoint();
        services.twitchChatServerName = L"tmi.chat.test";
        services.twitchHelixBase = hosts_.helixBase;
        services.twitchEmoteImageBase = L"https://emotes.test";
        services.twitch.clientId = L"client-1";
        // RefreshTwitchChatSource gets only the work item, so the endpoints reach it through this
        // override.
        Native::Core::Security::SetBroadcastServicesConfigOverride(services);
        item_.sourceId = L"a|out";
        item_.generation = 4;
        item_.config.kind = Native::Integrations::PlatformChatProviderKind::Twitch;
        item_.config.platformName = L"Twitch";
        // The tests expect this handle to become the nick "ann" and the channel "#ann", the one
        // the fake chat answers for.
        item_.config.providerAccountHandle = L"@Ann";
        item_.config.providerAccountScope = L"chat:read chat:edit";
        item_.config.accessToken = L"token-1";
        item_.twitchProfileImages = cache_;
    }
    void TearDown() override
    {
        chat_.reset();
        server_.reset();
        // Without this the next test would still be pointed at ports whose servers are gone.
        Native::Core::Security::SetBroadcastServicesConfigOverride(std::nullopt);
        Platform::Network::SetLoopbackAddressOnlyGuard(false);
    }

    // Refreshes, carrying the connection on, until `done` holds for a result.
    template <typename Done> Native::Integrations::PlatformChatRefreshResult RefreshUntil(Done done)
    {
        Native::Integrations::PlatformChatRefreshResult result;
        // After 100 attempts the last result is returned even if `done` never held, so callers
        // must still check what they got. `done` runs once per result and may therefore collect
        // messages as it goes.
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            result = Native::Integrations::RefreshTwitchChatSource(item_);
            item_.connection = result.connection;
            item_.channelJoined = result.channelJoined;
            if (done(result))
            {
                break;
            }
        }
        return result;
    }


    // `count` messages by the users u000, u001, ...
    void Authors(std::size_t count)
    {
        // Starts from blank messages, which also removes the pictures an earlier pass had filled
        // in. Reference i points at message i, so author u007 belongs to messages_[7].
        messages_.assign(count, Native::Integrations::PlatformChatMessageSnapshot{});
        references_.clear();
        for (std::size_t i = 0; i < count; ++i)
        {
            wchar_t id[8];
            std::swprintf(id, 8, L"u%03zu", i);
            references_.push_back({i, id});
        }
    }
    // messages_ is not cleared between calls, so the pictures counted after several passes include
    // those set by earlier ones.
    void Resolve() { Native::Integrations::ResolveTwitchProfileImages(config_, hosts_, cache_, references_, messages_); }
    std::size_t WithPicture() const
    {
        return static_cast<std::size_t>(std::count_if(messages_.begin(), messages_.end(), [](const auto& message) {
            return !message.authorProfileImageUrl.empty();
        }));
    }

    // Tests advance this clock instead of sleeping and compute their expected times from it.
    VirtualClock clock_;
    std::unique_ptr<Network::TestHttpServer> server_;
    std::atomic<bool> failing_{false};
    // This user's picture is answered with a plain http address.
    std::string plainId_;
    Native::Integrations::TwitchChatHosts hosts_;
    Native::Integrations::PlatformChatSourceConfig config_;
    // Shared with item_ by ServeChat, so refreshes and direct lookups see the same entries.
    std::shared_ptr<Native::Integrations::TwitchProfileImageCache> cache_ =
        std::make_shared<Native::Integrations::TwitchProfileImageCache>();
    std::vector<Native::Integrations::TwitchMessageAuthorReference> references_;
    std::vector<Native::Integrations::PlatformChatMessageSnapshot> messages_;
    std::unique_ptr<TwitchChatServer> chat_;
    Native::Integrations::PlatformChatRefreshWorkItem item_;
};

} // namespace Orvex::Tests::Integrations
