/*
 * Provides the shared GoogleTest fixture for the YouTube chat tests: a loopback HTTPS server,
 * builders for its JSON answers and a ready refresh work item. A test that needs the network calls
 * Serve first, which starts the server and then publishes its addresses through the services
 * configuration override. Afterwards it can look at Requests to see what was asked. SetUp and
 * TearDown bracket this with the loopback guard and the capture of standard error, so tests that
 * start no server go through the same checks.
 */
#pragma once

#include "foundation/network/HttpClient.h"
#include "runtime/core/accounts/BroadcastServicesConfig.h"
#include "runtime/integrations/chat/PlatformChatRecords.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/foundation/support/H_TrustedPkiSuite.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Orvex::Tests::Integrations
{

// The YouTube suite. Serve starts a fake YouTube Data API over HTTPS on loopback: the
// broadcast lookups go to `lookup`, the live chat stream to `stream`; the services
// configuration points every YouTube base at it. No request leaves the machine, and
// nothing written to standard error holds the access token.
class YouTubeChat : public Network::TrustedPkiSuite
{
protected:
    using Handler = std::function<Network::CannedResponse(const Network::RecordedRequest&)>;

    // WorkItem spells this token out again as a wide string. The two must stay equal, or TearDown
    // would search for a text that no request used.
    static constexpr const char* kToken = "yt-secret-token-91c";

    void SetUp() override
    {
        Platform::Network::SetLoopbackAddressOnlyGuard(true);
        // GoogleTest allows one capture of standard error at a time, so a test in this suite
        // cannot start its own.
        testing::internal::CaptureStderr();
    }
    void TearDown() override
    {
        // The server goes before the captured text is collected, so anything written while it
        // shuts down is searched as well.
        server_.reset();
        Native::Core::Security::SetBroadcastServicesConfigOverride(std::nullopt);
        Platform::Network::SetLoopbackAddressOnlyGuard(false);
        const std::string errors = testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors.find(kToken), std::string::npos);
    }

    // Either handler may be empty; its requests then get the 404 answer.
    void Serve(Handler lookup, Handler stream)
    {
        const Network::TlsIdentity identity = Identity();
        server_ = std::make_unique<Network::TestHttpServer>(
            [lookup = std::move(lookup), stream = std::move(stream)](const Network::RecordedRequest& request)
            {
                // The question mark in the prefix means that only a request with a query string
                // matches. Testing `lookup` first avoids calling an empty std::function, which
                // would throw.
                if (request.target.starts_with("/youtube/v3/liveBroadcasts?") && lookup)
                {
                    return lookup(request);
                }
                if (request.target.starts_with("/youtube/v3/liveChat/messages/stream?") && stream)
                {
                    return stream(request);
                }
                return Network::CannedResponse{.status = 404, .headers = {}, .body = "{}"};
            },
            &identity);
        Native::Core::Security::BroadcastServicesConfig services;
        // The port is known only once the server exists, so the configuration has to be built
        // after it.
        const std::wstring base = L"https://127.0.0.1:" + std::to_wstring(server_->Port());
        services.youTubeApiBase = base + L"/youtube/v3";
        // Unlike the API base, this one has no path, so the client must add /youtube/v3 itself to
        // reach the stream handler.
        services.youTubeLiveChatStreamBase = base;
        services.youTubeEmojiImageBase = L"https://emoji.test";
        services.youTubeCustomEmojiImageIds = {{L":yt:", L"ytid"}};
        Native::Core::Security::SetBroadcastServicesConfigOverride(services);
    }

    // A lookup answer naming `chatId` (none when empty).
    static Network::CannedResponse Broadcasts(const std::string& chatId)
    {
        // For c1 the body is {"items":[{"snippet":{"liveChatId":"c1"}}]}; for an empty id it is
        // {"items":[]}.
        const std::string items = chatId.empty() ? "" : R"({"snippet":{"liveChatId":")" + chatId + R"("}})";
        return {.status = 200, .headers = {}, .body = R"({"items":[)" + items + "]}"};
    }

    // The streamed answer: the objects as one JSON array.
    static Network::CannedResponse Stream(const std::vector<std::string>& objects, unsigned status = 200)
    {
        std::string body = "[";
        for (const std::string& object : objects)
        {
            // A size above 1 means something already follows the bracket, so the separator goes
            // only between objects; an empty list gives [].
            body += (body.size() > 1 ? ",\r\n" : "") + object;
        }
        return {.status = status, .headers = {}, .body = body + "]"};
    }

    // One text message of viewer `author`.
    static std::string TextItem(const std::string& id, const std::string& text, const std::string& author = "UCann")
    {
        // The texts are inserted without escaping, so callers must pass valid JSON string content.
        // The display name stays Ann whichever author is given.
        return R"({"id":")" + id +
               R"(","snippet":{"type":"textMessageEvent","publishedAt":"2024-05-01T12:30:45Z","textMessageDetails":{"messageText":")" +
               text + R"("}},"authorDetails":{"channelId":")" + author + R"(","displayName":"Ann"}})";
    }

    static Native::Integrations::PlatformChatRefreshWorkItem WorkItem(std::wstring chatId = L"chat-1",
                                                                     std::wstring cursor = L"")
    {
        Native::Integrations::PlatformChatRefreshWorkItem item;
        item.generation = 3;
        item.sourceId = L"layout-a|profile-a";
        item.config.sourceId = item.sourceId;
        item.config.kind = Native::Integrations::PlatformChatProviderKind::YouTube;
        item.config.platformName = L"YouTube";
        item.config.providerAccountId = L"UCme";
        item.config.broadcastId = L"b-1";
        item.config.accessToken = L"yt-secret-token-91c";
        item.resolvedChatId = std::move(chatId);
        item.readCursor = std::move(cursor);
        return item;
    }

    // Call Serve first: the server pointer is null before it.
    std::vector<Network::RecordedRequest> Requests() const { return server_->Requests(); }

    std::unique_ptr<Network::TestHttpServer> server_;
};

} // namespace Orvex::Tests::Integrations
