// The broadcast account exports over a session whose sign-in broker runs on loopback:
// record checks before the session, a sign-in through the fake browser, its
// cancellation from the host's callback, refreshes and validations handing back the
// account, the refusal to disconnect an account an output streams through, and the
// proposed name of a new broadcast output.

#include "orvex/runtime/core_settings.h"

#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/persistence/ProtectedSecretStore.h"
#include "runtime/core/workspace/WorkspaceLookups.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/RuntimeHandleRegistry.h"
#include "tests/support/BrokerFixture.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Runtime;
namespace Core = Orvex::Native::Core;
namespace Rig = Orvex::Native::Core::Security::Testing;
namespace TestNet = Orvex::Tests::Network;
using OrvexSessionTest::Outcome;
using OrvexSessionTest::Take;

// The broker's answer to a completed sign-in. The tests look for these same two tokens in the
// secret store, and for the display name and account type in the stored record.
constexpr char kTwitchSignIn[] =
    R"({"access_token":"tok-ACCESS-1","refresh_token":"tok-REFRESH-1","scope":"channel:read:stream_key",)"
    R"("expires_in":3600,"accountId":"tw-1","accountHandle":"streamer","displayName":"Streamer"})";

// Widens byte by byte, which is right for ASCII only; a UTF-8 sequence would become several wrong
// characters.
std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

// Copies one unit for each character without forming surrogate pairs, so it suits only text that
// fits in single UTF-16 units.
std::u16string Utf16(const std::wstring& text)
{
    return std::u16string(text.begin(), text.end());
}

// The text is copied before the dispose call, because the string's memory belongs to the runtime
// and is given back there. Pass only a string that an export has already written: a scribbled one
// has a garbage pointer that would be followed here.
std::wstring OwnedText(OrvexRuntimeOwnedString& text)
{
    std::wstring value = text.data == nullptr ? std::wstring() : std::wstring(text.data, text.data + text.length);
    orvex_runtime_owned_string_dispose(&text);
    return value;
}

// An output as a host hands it in: everything nonzero, so the clearing shows.
OrvexRuntimeOwnedString Scribbled()
{
    OrvexRuntimeOwnedString text;
    std::memset(static_cast<void*>(&text), 0x5A, sizeof(text));
    return text;
}

// Clearing is more than zeroing: the export must also write the struct's true size over the
// scribble.
bool Cleared(const OrvexRuntimeOwnedString& text)
{
    return text.size == sizeof(OrvexRuntimeOwnedString) && text.data == nullptr && text.length == 0;
}

// The host's cancellation callback: counts its calls and answers nonzero at the first
// one only when the test asks for that.
std::atomic<int> cancelCalls{0};
std::atomic<bool> cancelAtFirstCall{false};
// A plain function without arguments has no place for context, so its counter and switch are
// globals that SetUp resets. fetch_add returns the count before the call, so with the switch on
// the first call gives 1 and each later one gives 0. Counting comes first in the expression and
// happens whatever the switch says.
int32_t CountingCancel()
{
    return cancelCalls.fetch_add(1) == 0 && cancelAtFirstCall.load() ? 1 : 0;
}

// Tests call the C exports through a registered handle, and look behind them through `session_` to
// see what was really stored. The broker and the browser are fakes, so a sign-in runs its full
// course without leaving the machine.
class BroadcastAccountExports : public Rig::BrokerSuite
{
protected:
    void SetUp() override
    {
        BrokerSuite::SetUp();
        cancelCalls = 0;
        cancelAtFirstCall = false;
        AnswerWith([this](const TestNet::RecordedRequest& request) { return Route(request); });
        // Both variables must point into the temporary folder before the session is built, so that
        // whatever it resolves from them lands there and not in the user's own home.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables;
        AppendCoreSessionRows(tables);
        session_ = std::make_shared<ApplicationSession>(
            std::vector<std::wstring>{L"--orvex-core-db=" + Wide((folder_.Path() / "w.db").string())}, tables);
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_TRUE(OrvexSessionTest::CreateStudioCollection(*session_).Succeeded());
        // Counting starts after the collection has been created, so that change is not in the
        // total.
        ASSERT_TRUE(OrvexSessionTest::CountCommittedStateChanges(*session_, stateChanges_));
        std::uint64_t token = 0;
        // A handle is created in two steps: the reservation gives a token, and the creation must
        // hand in that token.
        ASSERT_TRUE(ReserveRuntimeCreation(token).Succeeded());
        ASSERT_TRUE(CreateRuntimeHandle(session_, handle_, token).Succeeded());
    }

    void TearDown() override
    {
        // The handle goes first, then the fixture's own shared reference. The drain comes last
        // because it waits for the runtime to retire, and a reference still held here would keep
        // the session alive.
        DestroyRuntimeHandle(handle_);
        session_.reset();
        EXPECT_TRUE(DrainRetiringRuntime(60000).Succeeded());
        BrokerSuite::TearDown();
    }

    OrvexRuntimeHandle Handle() const { return ToAbiHandle(handle_); }
    Core::CoreSession& CoreOf() { return *session_->CoreSession(); }

    // The broker answers each of its three operations as the test set it; 404 otherwise.
    TestNet::CannedResponse Route(const TestNet::RecordedRequest& request)
    {
        // Requests are answered while the test may be adding routes, so both Route functions take
        // the same lock.
        std::lock_guard lock(routeMutex_);
        // The first match wins. Together with the insertion at the front below, this makes the
        // newest answer for a target the one in force.
        for (const auto& [target, answer] : routes_)
        {
            if (request.target == target)
            {
                TestNet::CannedResponse response{200, {}, answer};
                response.headers.emplace_back("Content-Type", "application/json");
                return response;
            }
        }
        return TestNet::CannedResponse{404, {}, R"({"error":"not-routed"})"};
    }
    void Route(std::string target, std::string answer)
    {
        std::lock_guard lock(routeMutex_);
        routes_.insert(routes_.begin(), {std::move(target), std::move(answer)});
    }

    // Runs the whole export with a correctly sized record. `accountId` is overwritten on failure
    // too, with an empty text if the export cleared its output, so a caller can give it a value
    // beforehand and see that value go.
    Outcome Connect(const std::wstring& provider, const std::wstring& reconnect, std::wstring& accountId,
                    OrvexRuntimeBroadcastSignInCancelledCallback cancelled = nullptr)
    {
        // The record holds bare pointers into these two strings, so they must live until the
        // export has returned.
        const std::u16string providerText = Utf16(provider);
        const std::u16string reconnectText = Utf16(reconnect);
        OrvexRuntimeCoreBroadcastAccountConnectArgs args{};
        args.size = sizeof(args);
        args.provider = providerText.c_str();
        args.accountToReconnect = reconnectText.c_str();
        args.cancelled = cancelled;
        OrvexRuntimeOwnedString output = Scribbled();
        const Outcome outcome = Take(orvex_runtime_core_connect_broadcast_account(Handle(), &args, &output));
        // Holds for refused calls as well as successful ones: an output of the right size comes
        // back either way.
        EXPECT_EQ(output.size, sizeof(output));
        accountId = OwnedText(output);
        return outcome;
    }

    std::wstring ConnectTwitch()
    {
        // The broker has to know the answer before the sign-in starts; without a route it would
        // reply 404.
        Route("/api/desktopOAuthComplete", kTwitchSignIn);
        std::wstring accountId;
        EXPECT_EQ(Connect(L"TwitchAccount", L"", accountId).code, 0u);
        return accountId;
    }

    using IdExport = OrvexRuntimeStatus (*)(OrvexRuntimeHandle, const OrvexRuntimeCoreEntityIdArgs*,
                                            OrvexRuntimeOwnedString*);
    // Refresh and validation share one signature, so both go through here. The output starts out
    // scribbled, and an empty result therefore means that the export cleared it.
    Outcome RunIdExport(IdExport call, const std::wstring& id, std::wstring& output)
    {
        const std::u16string idText = Utf16(id);
        OrvexRuntimeCoreEntityIdArgs args{};
        args.size = sizeof(args);
        args.id = idText.c_str();
        OrvexRuntimeOwnedString text = Scribbled();
        const Outcome outcome = Take(call(Handle(), &args, &text));
        output = OwnedText(text);
        return outcome;
    }

    using RemoveExport = OrvexRuntimeStatus (*)(OrvexRuntimeHandle, const OrvexRuntimeCoreEntityIdArgs*);
    // For disconnect and delete, which return only a status and have no output to check.
    Outcome RunRemoveExport(RemoveExport call, const std::wstring& id)
    {
        const std::u16string idText = Utf16(id);
        OrvexRuntimeCoreEntityIdArgs args{};
        args.size = sizeof(args);
        args.id = idText.c_str();
        return Take(call(Handle(), &args));
    }

    // An account that is not there comes back as a default record, so tests check for absence by
    // comparing with BroadcastAccountRecord{}.
    Core::BroadcastAccountRecord Stored(const std::wstring& id)
    {
        // The lookup returns a pointer into this snapshot, so the snapshot needs a name of its own
        // and the record is copied out before it goes away.
        const Core::DomainSnapshot snapshot = CoreOf().DomainState();
        const Core::BroadcastAccountRecord* found = Core::FindBroadcastAccount(snapshot, id);
        return found != nullptr ? *found : Core::BroadcastAccountRecord{};
    }

    std::wstring Reveal(const std::wstring& secretId, std::wstring_view purpose)
    {
        std::wstring value;
        return Core::ProtectedSecretStore(CoreOf().Persistence()).RevealSecret(secretId, purpose, value).Succeeded()
                   ? value
                   : L"<none>";
    }

    // A broadcast output of the active collection, streaming through `accountId` when
    // one is given, else to a custom RTMP address.
    std::wstring AddBroadcastOutput(const std::wstring& name, const std::wstring& accountId)
    {
        Core::OutputProfileRecord profile;
        const Core::DomainSnapshot domain = CoreOf().DomainState();
        for (const Core::CollectionRecord& collection : domain.collections)
        {
            if (collection.is_active)
            {
                profile.collection_id = collection.id;
            }
        }
        profile.name = name;
        profile.destination_name = name;
        profile.kind = static_cast<std::int32_t>(Core::OutputProfileKind::Broadcast);
        // A custom address needs a subtype and a target URL of its own. With an account both are
        // left at their defaults, and the account id alone links the output to where it streams.
        if (accountId.empty())
        {
            profile.broadcast_provider_subtype = L"CustomRtmp";
            profile.target_url = L"rtmp://ingest.example.net/live";
        }
        profile.broadcast_account_id = accountId;
        // Recording is switched off for both tracks, so the profile only broadcasts.
        profile.record_video = false;
        profile.record_audio = false;
        std::wstring id;
        // The message is compared instead of the code, so a refusal shows its reason in the test
        // output.
        EXPECT_EQ(Take(session_->UpsertCoreOutputProfile(profile, L"", id, false, true)).message, L"");
        return id;
    }

    Rig::FakeBrowser browser_;
    // Declared before `session_`, so the folder and the environment outlast the session even if
    // TearDown did not get to release it.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    std::shared_ptr<ApplicationSession> session_;
    RuntimeHandle handle_{};
    std::atomic<int> stateChanges_{0};
    std::mutex routeMutex_;
    std::vector<std::pair<std::string, std::string>> routes_;
};

TEST_F(BroadcastAccountExports, IncompleteRecordsAreRefusedBeforeTheHandleWithTheirOutputsCleared)
{
    const std::u16string provider = u"TwitchAccount";
    const std::u16string empty;
    struct Case
    {
        const char* name;
        std::uint32_t size;
        const char16_t* provider;
        const char16_t* reconnect;
        bool output;
    };
    // Each row departs from a complete record in one place: a size of 32 where the others say 40,
    // or one null pointer. A refusal can then be traced to that one fault.
    const Case cases[] = {
        {"wrong size", 32, provider.c_str(), empty.c_str(), true},
        {"null provider", 40, nullptr, empty.c_str(), true},
        {"null reconnect", 40, provider.c_str(), nullptr, true},
        {"null output", 40, provider.c_str(), empty.c_str(), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OrvexRuntimeCoreBroadcastAccountConnectArgs args{};
        args.size = c.size;
        args.provider = c.provider;
        args.accountToReconnect = c.reconnect;
        OrvexRuntimeOwnedString output = Scribbled();
        // A stale handle: the record is judged first.
        const Outcome outcome = Take(
            orvex_runtime_core_connect_broadcast_account(OrvexRuntimeHandle{}, &args, c.output ? &output : nullptr));
        EXPECT_EQ(outcome.code, 1u);
        EXPECT_EQ(outcome.message, L"Broadcast account connect request was incomplete.");
        if (c.output)
        {
            EXPECT_TRUE(Cleared(output));
        }
    }
    // Not one of the refused calls got as far as opening the browser or asking the broker.
    EXPECT_TRUE(browser_.Visits().empty());
    EXPECT_TRUE(Requests().empty());

    struct IdCase
    {
        IdExport call;
        const wchar_t* message;
    };
    for (const IdCase& c :
         {IdCase{orvex_runtime_core_refresh_broadcast_account, L"Broadcast account refresh request was incomplete."},
          IdCase{orvex_runtime_core_validate_broadcast_account,
                 L"Broadcast account validation request was incomplete."}})
    {
        SCOPED_TRACE(Rig::Narrow(c.message));
        OrvexRuntimeCoreEntityIdArgs args{};
        args.size = sizeof(args);
        OrvexRuntimeOwnedString output = Scribbled();
        // The id is still null here while the output is good. The second call turns this round,
        // with a valid id and no output, so each fault is tried alone.
        Outcome outcome = Take(c.call(OrvexRuntimeHandle{}, &args, &output));
        EXPECT_EQ(outcome.code, 1u);
        EXPECT_EQ(outcome.message, c.message);
        EXPECT_TRUE(Cleared(output));
        const std::u16string id = u"bacct_1";
        args.id = id.c_str();
        // There is no output to clear in this call, so only the code can be checked.
        outcome = Take(c.call(OrvexRuntimeHandle{}, &args, nullptr));
        EXPECT_EQ(outcome.code, 1u);
    }

    OrvexRuntimeCoreEntityIdArgs shortRecord{};
    // The id is valid and only the size is wrong, which leaves the size as the reason for the
    // refusal.
    shortRecord.size = 16;
    const std::u16string id = u"bacct_1";
    shortRecord.id = id.c_str();
    EXPECT_EQ(Take(orvex_runtime_core_disconnect_broadcast_account(OrvexRuntimeHandle{}, &shortRecord)).message,
              L"Broadcast account disconnect request was incomplete.");
    // Its contract text names the interface, so the wording filter masks it.
    EXPECT_EQ(Take(orvex_runtime_core_delete_broadcast_account(OrvexRuntimeHandle{}, &shortRecord)).code, 1u);
    // This export takes no record, so it gets the live handle and the null output is its only
    // fault.
    const Outcome noName = Take(orvex_runtime_core_suggest_broadcast_output_profile_name(Handle(), nullptr));
    EXPECT_EQ(noName.code, 1u);
    EXPECT_EQ(noName.message, L"A Broadcast output name could not be prepared.");
}

TEST_F(BroadcastAccountExports, ASignInStoresTheAccountAndRefreshAndValidationHandItBack)
{
    const std::wstring accountId = ConnectTwitch();
    ASSERT_TRUE(accountId.starts_with(L"bacct_")) << Rig::Narrow(accountId);
    EXPECT_EQ(browser_.Visits().size(), 1u);
    const Core::BroadcastAccountRecord stored = Stored(accountId);
    EXPECT_EQ(stored.subtype, L"TwitchAccount");
    EXPECT_EQ(stored.name, L"Streamer");
    EXPECT_EQ(Reveal(stored.provider_access_token_secret_id, L"output.streaming.twitch-access-token"), L"tok-ACCESS-1");
    // A lower bound, because the test does not fix how many committed changes one sign-in makes.
    EXPECT_GE(stateChanges_.load(), 1);

    // The answer brings a new access token and no refresh token, so the refresh has to work with a
    // partial reply.
    Route("/api/desktopOAuthRefresh", R"({"access_token":"tok-ACCESS-2","expires_in":3600})");
    std::wstring refreshed;
    const Outcome refresh = RunIdExport(orvex_runtime_core_refresh_broadcast_account, accountId, refreshed);
    EXPECT_EQ(refresh.code, 0u) << Rig::Narrow(refresh.message);
    EXPECT_EQ(refreshed, accountId);
    // The record is read again instead of reusing `stored`, because a refresh may have put the new
    // token under another secret id.
    EXPECT_EQ(Reveal(Stored(accountId).provider_access_token_secret_id, L"output.streaming.twitch-access-token"),
              L"tok-ACCESS-2");

    // The account id matches the one from the sign-in, and only the display name differs. The new
    // name in the stored record is thus proof that the validation wrote back what the broker said.
    Route("/api/desktopBroadcastAccountResolve", R"({"accountId":"tw-1","displayName":"Streamer Renamed"})");
    std::wstring validated;
    const Outcome validation = RunIdExport(orvex_runtime_core_validate_broadcast_account, accountId, validated);
    EXPECT_EQ(validation.code, 0u) << Rig::Narrow(validation.message);
    EXPECT_EQ(validated, accountId);
    EXPECT_EQ(Stored(accountId).name, L"Streamer Renamed");

    // An unknown account: the core's refusal, and the output stays empty.
    for (IdExport call : {orvex_runtime_core_refresh_broadcast_account, orvex_runtime_core_validate_broadcast_account})
    {
        std::wstring output = L"unchanged";
        const Outcome unknown = RunIdExport(call, L"bacct_unknown", output);
        EXPECT_NE(unknown.code, 0u);
        EXPECT_EQ(unknown.message, L"Broadcast account was not found.");
        EXPECT_EQ(output, L"");
    }
}

TEST_F(BroadcastAccountExports, ACancellationAtTheFirstAskEndsTheSignInWithAReport)
{
    // The broker could complete this sign-in, so the failure below can only come from the
    // cancellation.
    Route("/api/desktopOAuthComplete", kTwitchSignIn);
    OrvexSessionTest::ScopedCapture capture;
    cancelAtFirstCall = true;
    std::wstring accountId = L"unchanged";
    const Outcome cancelled = Connect(L"TwitchAccount", L"", accountId, CountingCancel);
    EXPECT_NE(cancelled.code, 0u);
    EXPECT_EQ(cancelled.message, L"Account sign-in was canceled.");
    EXPECT_EQ(accountId, L"");
    // The answer holds for the rest of the sign-in: the callback is not asked again.
    EXPECT_EQ(cancelCalls.load(), 1);
    // The callback is asked before anything is opened or sent, so a cancellation at the first ask
    // leaves no trace in the browser, the broker or the workspace.
    EXPECT_TRUE(browser_.Visits().empty());
    EXPECT_TRUE(Requests().empty());
    EXPECT_TRUE(CoreOf().DomainState().broadcast_accounts.empty());
    const std::vector<Ops::CrashDiagnosticRecord> reports = capture->Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].category, L"Broadcast account");
    EXPECT_EQ(reports[0].component, L"Account connection");
    EXPECT_EQ(reports[0].operation, L"Connect account");
    EXPECT_EQ(reports[0].message, L"Account sign-in was canceled.");

    // A callback that never cancels is asked while the sign-in runs and lets it finish.
    cancelCalls = 0;
    // SetUp runs once for each test, so a second sign-in within the same test has to reset the
    // counter and the switch itself.
    cancelAtFirstCall = false;
    const Outcome connected = Connect(L"TwitchAccount", L"", accountId, CountingCancel);
    EXPECT_EQ(connected.code, 0u) << Rig::Narrow(connected.message);
    EXPECT_FALSE(accountId.empty());
    EXPECT_GE(cancelCalls.load(), 1);
    // The capture goes on collecting through the whole test. A total that is still 1 shows that
    // the successful sign-in added no report.
    EXPECT_EQ(capture->Reports().size(), 1u);

    // An unsupported provider fails in the core and is reported too.
    const Outcome unsupported = Connect(L"MixerAccount", L"", accountId);
    EXPECT_NE(unsupported.code, 0u);
    // The variable held the connected account's id until now, so the empty text shows that the
    // failed call cleared its output.
    EXPECT_EQ(accountId, L"");
    EXPECT_EQ(capture->Reports().size(), 2u);
}

TEST_F(BroadcastAccountExports, AnAccountAnOutputStreamsThroughIsNeitherDisconnectedNorDeleted)
{
    const std::wstring accountId = ConnectTwitch();
    // Kept for the whole test: after the disconnect the stored record is gone, and only this copy
    // still has the secret ids needed to ask for the tokens.
    const Core::BroadcastAccountRecord before = Stored(accountId);
    const std::wstring outputId = AddBroadcastOutput(L"Live", accountId);
    ASSERT_FALSE(outputId.empty());

    const Outcome disconnect = RunRemoveExport(orvex_runtime_core_disconnect_broadcast_account, accountId);
    EXPECT_NE(disconnect.code, 0u);
    EXPECT_EQ(disconnect.message,
              L"Broadcast account is used by an output profile. Remove or edit that output before disconnecting "
              L"this account.");
    const Outcome remove = RunRemoveExport(orvex_runtime_core_delete_broadcast_account, accountId);
    EXPECT_NE(remove.code, 0u);
    EXPECT_EQ(remove.message, disconnect.message);
    // The refusals must change nothing: the full record is compared, and both tokens can still be
    // revealed.
    EXPECT_EQ(Stored(accountId), before);
    EXPECT_EQ(Reveal(before.provider_access_token_secret_id, L"output.streaming.twitch-access-token"), L"tok-ACCESS-1");
    EXPECT_EQ(Reveal(before.provider_refresh_token_secret_id, L"output.streaming.twitch-refresh-token"),
              L"tok-REFRESH-1");

    // Without the output the account goes, and its tokens with it.
    ASSERT_TRUE(session_->DeleteCoreOutputProfile(outputId, L"").Succeeded());
    EXPECT_EQ(RunRemoveExport(orvex_runtime_core_disconnect_broadcast_account, accountId).code, 0u);
    EXPECT_EQ(Stored(accountId), Core::BroadcastAccountRecord{});
    // The old secret id is asked for directly. Had only the account record been removed, the token
    // would still be revealed here.
    EXPECT_EQ(Reveal(before.provider_access_token_secret_id, L"output.streaming.twitch-access-token"), L"<none>");
    // A second disconnect finds no account and says so; it does not pass as a success.
    EXPECT_EQ(RunRemoveExport(orvex_runtime_core_disconnect_broadcast_account, accountId).message,
              L"Broadcast account was not found.");
}

TEST_F(BroadcastAccountExports, DeletingTakesTheAccountFromTheWorkspace)
{
    const std::wstring accountId = ConnectTwitch();
    const int before = stateChanges_.load();
    EXPECT_EQ(RunRemoveExport(orvex_runtime_core_delete_broadcast_account, accountId).code, 0u);
    EXPECT_EQ(Stored(accountId), Core::BroadcastAccountRecord{});
    // Exactly one more committed change, so the deletion reaches observers as a single edit.
    EXPECT_EQ(stateChanges_.load(), before + 1);
    EXPECT_NE(RunRemoveExport(orvex_runtime_core_delete_broadcast_account, accountId).code, 0u);
    // An ordinary edit, unlike a sign-out: undo brings the account back with its tokens.
    EXPECT_EQ(Take(orvex_runtime_core_undo_domain(Handle())).code, 0u);
    const Core::BroadcastAccountRecord restored = Stored(accountId);
    EXPECT_EQ(restored.id, accountId);
    EXPECT_EQ(Reveal(restored.provider_access_token_secret_id, L"output.streaming.twitch-access-token"),
              L"tok-ACCESS-1");
}

TEST_F(BroadcastAccountExports, TheSuggestedNameSkipsTheNumbersOutputsAlreadyUse)
{
    // Fetches a fresh suggestion on each call through the live handle, so it reflects the outputs
    // present at that moment. Asking for a name creates no output.
    const auto Suggested = [this]
    {
        OrvexRuntimeOwnedString name = Scribbled();
        const Outcome outcome = Take(orvex_runtime_core_suggest_broadcast_output_profile_name(Handle(), &name));
        EXPECT_EQ(outcome.code, 0u) << Rig::Narrow(outcome.message);
        return OwnedText(name);
    };
    EXPECT_EQ(Suggested(), L"Broadcast Output 1");
    AddBroadcastOutput(L"Broadcast Output 3", L"");
    AddBroadcastOutput(L"Broadcast Output 4", L"");
    // The names with 3 and 4 are taken and those with 1 and 2 are free, yet 5 is offered. A caller
    // cannot count on getting the lowest free number.
    EXPECT_EQ(Suggested(), L"Broadcast Output 5");
}

} // namespace
