/*
 * Brings up a real application session with a connected Twitch account whose network answers come
 * from canned routes. StartSession must run first: it installs the router, builds the session,
 * connects the account, and saves the profile and its layout assignment, filling the id members on
 * the way. RegisterHandle is an optional next step for tests that call the exports, and
 * StopSession undoes both. Requests reach Route, which tries answerFirst, then the route list,
 * then answers 404. Reply extends that list at any time, under the mutex that Route also takes.
 */
#pragma once

#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/RuntimeHandleRegistry.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/BrokerFixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace OrvexSessionTest
{

// Both tokens start with the marker that StopSession searches for in the diagnostics; a token
// without it would escape that check. The account id is the same one that the identity answer in
// StartSession gives.
inline constexpr char kTwitchSignIn[] =
    R"({"access_token":"tok-ACCESS-1","refresh_token":"tok-REFRESH-1","scope":"channel:read:stream_key",)"
    R"("expires_in":3600,"accountId":"tw-1","accountHandle":"streamer","displayName":"Streamer"})";

// A session whose Twitch account is signed in against the loopback broker, with the
// account's broadcast output profile "Twitch show" as the only destination of the first
// layout and broadcast confirmations off. The broker answers with the routes a test sets.
class TwitchBroadcastSession : public Orvex::Native::Core::Security::Testing::BrokerSuite
{
protected:
    using RecordedRequest = Orvex::Tests::Network::RecordedRequest;
    using CannedResponse = Orvex::Tests::Network::CannedResponse;

    // Signs in and saves the profile in a session built from `tables`.
    void StartSession(const Orvex::Native::Runtime::ApplicationSessionTables& tables)
    {
        namespace Core = Orvex::Native::Core;
        // Installed before the session exists, so a request made as early as construction is
        // already routed. The lambda holds this, so the fixture must outlive the broker's use of
        // it.
        AnswerWith([this](const RecordedRequest& request) { return Route(request); });
        // Both variables must point into the temporary folder before the session is built, or it
        // could read and write the real user's data.
        environment.Set("HOME", folder.Path().string());
        environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
        session = std::make_shared<Orvex::Native::Runtime::ApplicationSession>(
            std::vector<std::wstring>{DatabaseArgument(folder)}, tables);
        // An ASSERT leaves just this function, not the test that called it. A test that needs a
        // complete session should check HasFatalFailure after StartSession.
        ASSERT_NE(session->CoreSession(), nullptr);
        Core::CoreSession& core = *session->CoreSession();
        ASSERT_TRUE(CompleteShowSetup(core));
        layout = core.AcquireDomainState()->layouts.front();
        Core::SettingSnapshot confirmation;
        confirmation.key = L"output.confirmation.broadcast.enabled";
        confirmation.value = Core::SettingValue::Boolean(false);
        ASSERT_TRUE(session->SetCoreSettings({confirmation}, layout.collection_id).Succeeded());

        // The empty body text is found in any body, so this route matches on the target alone.
        Reply("/api/desktopOAuthComplete", "", 200, kTwitchSignIn);
        // Matches only bodies with the identity operation; another operation on the same target
        // goes to a route the test adds, or ends in 404.
        Reply("/api/desktopBroadcastAccountResolve", "\"operation\":\"identity\"", 200,
              R"({"accountId":"tw-1","displayName":"Streamer"})");
        // Must follow the two replies above, which answer its requests. It yields accountId, which
        // ties the profile below to the account.
        const Orvex::Native::Runtime::RuntimeResult connected =
            session->ConnectCoreBroadcastAccount(L"TwitchAccount", L"", accountId, [] { return false; });
        ASSERT_TRUE(connected.Succeeded()) << Narrow(connected.message);

        Core::OutputProfileRecord profile;
        profile.collection_id = layout.collection_id;
        profile.name = L"Twitch show";
        profile.destination_name = L"Twitch show";
        profile.kind = static_cast<std::int32_t>(Core::OutputProfileKind::Broadcast);
        profile.broadcast_provider_subtype = L"TwitchAccount";
        profile.broadcast_account_id = accountId;
        Core::OutputProfileRecord saved;
        // The profile is passed without an id; the stored record comes back in saved, and its id
        // is needed for the layout assignment that follows.
        const Core::CoreResult upserted = core.UpsertOutputProfile(profile, L"", saved, false, true);
        ASSERT_TRUE(upserted.Succeeded()) << Narrow(upserted.messageKey) << Narrow(upserted.message);
        profileId = saved.id;
        // Joins layout and profile with a bar: layout "a" and profile "b" give "a|b".
        sessionId = layout.id + L"|" + profileId;
        ASSERT_TRUE(core.SetLayoutDestinationProfiles(layout.id, {profileId}, Core::LayoutDestinationChange::Replace,
                                                      layout.collection_id)
                        .Succeeded());
        ASSERT_TRUE(session->RefreshGraphicsSceneRenderState(nullptr, nullptr, false).Succeeded());
    }
    // Registers the session under a runtime handle, as the runtime's creation does.
    OrvexRuntimeHandle RegisterHandle()
    {
        std::uint64_t token = 0;
        // The reservation supplies the token that the handle creation needs, and && skips the
        // creation when the reservation fails. registered becomes true only when both succeed,
        // which is what StopSession relies on.
        registered = Orvex::Native::Runtime::ReserveRuntimeCreation(token).Succeeded() &&
                     Orvex::Native::Runtime::CreateRuntimeHandle(session, handle, token).Succeeded();
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(registered);
        return Orvex::Native::Runtime::ToAbiHandle(handle);
    }
    void StopSession()
    {
        // The order matters: the handle goes first, then the session is told to end and this
        // fixture drops its reference, and only then is the retiring runtime drained. A second
        // call finds no session and no registration and just repeats the token check.
        if (registered)
        {
            Orvex::Native::Runtime::DestroyRuntimeHandle(handle);
        }
        if (session)
        {
            session->BeginDestroy();
            session.reset();
        }
        if (registered)
        {
            EXPECT_TRUE(Orvex::Native::Runtime::DrainRetiringRuntime(60000).Succeeded());
            registered = false;
        }
        // No token of the account reaches the diagnostics.
        for (const RecordedEvent& event : capture->Events())
        {
            EXPECT_EQ(event.message.find(L"tok-"), std::wstring::npos) << Narrow(event.message);
        }
    }

    // The broker answers a request whose target and body contain the given texts; the
    // latest matching route wins.
    void Reply(std::string target, std::string body, unsigned status, std::string answer)
    {
        std::lock_guard lock(routeMutex);
        // Inserting at the front makes the first match in Route the newest one. StartSession's own
        // sign-in routes therefore win over routes added before it; to change the sign-in itself,
        // use answerFirst.
        routes.insert(routes.begin(), {std::move(target), std::move(body), status, std::move(answer)});
    }
    // Runs before the routes; an answer it gives wins.
    std::function<std::optional<CannedResponse>(const RecordedRequest&)> answerFirst;
    CannedResponse Route(const RecordedRequest& request)
    {
        // Called without holding routeMutex, so the hook may call Reply; with the mutex held that
        // would deadlock. An empty optional passes the request on to the routes.
        if (answerFirst)
        {
            if (std::optional<CannedResponse> answer = answerFirst(request))
            {
                return *answer;
            }
        }
        std::lock_guard lock(routeMutex);
        for (const RouteEntry& route : routes)
        {
            // Both texts are plain substrings, so a short target also matches longer paths that
            // contain it.
            if (request.target.find(route.target) != std::string::npos &&
                request.body.find(route.body) != std::string::npos)
            {
                CannedResponse response{route.status, {}, route.answer};
                response.headers.emplace_back("Content-Type", "application/json");
                return response;
            }
        }
        return CannedResponse{404, {}, R"({"error":"not-routed"})"};
    }

    // Cuts each wide character down to a char, so only ASCII text reads back unchanged. Good
    // enough for failure messages.
    static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

    // Reply fills this by position, so the order of the fields must stay in step with it.
    struct RouteEntry
    {
        std::string target;
        std::string body;
        unsigned status = 200;
        std::string answer;
    };
    Orvex::Native::Core::Security::Testing::FakeBrowser browser;
    // Declared before the session, so it is destroyed after it, and the files are still there if a
    // test ends without StopSession.
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    ScopedCapture capture;
    std::shared_ptr<Orvex::Native::Runtime::ApplicationSession> session;
    // Set by RegisterHandle: the session's exports can be called through it.
    Orvex::Native::Runtime::RuntimeHandle handle{};
    bool registered = false;
    Orvex::Native::Core::LayoutRecord layout;
    std::wstring accountId;
    std::wstring profileId;
    std::wstring sessionId;
    std::mutex routeMutex;
    std::vector<RouteEntry> routes;
};

} // namespace OrvexSessionTest
