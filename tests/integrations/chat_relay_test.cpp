// The X, Kick and Instagram chats read through the chat relay behind a sign-in broker
// on loopback: the poll request byte for byte, the poll interval, X deletions and
// foreign events, the Kick events, refusals, a renewal of a refused token, and the
// expiry-driven renewal of Instagram tokens across the sources of one account.

#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/chat/PlatformChatSources.h"
#include "runtime/integrations/chat/relay/RelayChat.h"
#include "tests/integrations/integrations_session_fixture.h"
#include "tests/integrations/platform_chat_api_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Tests::Integrations
{
namespace
{

using Native::Integrations::IntegrationsSession;
using Native::Integrations::IntegrationsSessionConfig;
using Native::Integrations::IntegrationsSessionTestAccess;
using Native::Integrations::PlatformChatMessageKind;
using Native::Integrations::PlatformChatRefreshResult;
using Native::Integrations::PlatformChatRefreshWorkItem;
using Native::Integrations::PlatformChatSourceConfig;
using Native::Integrations::PlatformChatState;

// The one path the broker below answers. A request to another path gets the 404 "not-routed" body,
// so a poll sent to the wrong place fails the test instead of using up a scripted answer.
constexpr const char* kBrokerTarget = "/api/desktopBroadcastAccountResolve";

// The chat relay behind the broker: answers every "chat-poll" with the next scripted
// answer (the last one again when they run out) and records the requests.
class RelayChat : public PlatformChatApiFixture
{
protected:
    // The order matters: the base fixture comes first, then the broker starts listening, and its
    // port can be put into the services configuration after that. A refresh made before the
    // override would not reach this broker.
    void SetUp() override
    {
        PlatformChatApiFixture::SetUp();
        broker = std::make_unique<Network::TestHttpServer>(
            [this](const Network::RecordedRequest& request)
            {
                std::lock_guard lock(mutex);
                // An empty script is answered like a wrong path, so a test that forgets Answer()
                // sees a refused poll.
                if (request.target != kBrokerTarget || answers.empty())
                {
                    return Network::CannedResponse{404, {}, R"({"error":"not-routed"})"};
                }
                const Network::CannedResponse answer = answers.front();
                // The last answer stays in the list. With answers A and B the first poll gets A,
                // the second B and a third B again, so a test with a single answer may poll as
                // often as it likes.
                if (answers.size() > 1)
                {
                    answers.erase(answers.begin());
                }
                return answer;
            },
            &identity);
        Native::Core::Security::BroadcastServicesConfig services;
        services.brokerOrigin = L"https://127.0.0.1:" + std::to_wstring(broker->Port());
        // The two image hosts are placeholders: the tests compare the image addresses built from
        // them and load nothing.
        services.twemojiImageBase = L"https://cdn.example.test";
        services.kickFileHost = L"https://files.kick.example.test";
        Native::Core::Security::SetBroadcastServicesConfigOverride(services);
    }
    void TearDown() override
    {
        // The broker's handler captured this fixture and reads `answers`, which is declared after
        // `broker` and would be destroyed before it. Dropping the server here ends its use of the
        // list and of the inherited mutex while both still exist.
        broker.reset();
        PlatformChatApiFixture::TearDown();
    }

    // Replaces the whole script, including answers not yet used. The one status applies to each
    // body, so a test that needs mixed statuses has to edit `answers` afterwards, under the mutex.
    void Answer(std::vector<std::string> bodies, unsigned status = 200)
    {
        std::lock_guard lock(mutex);
        answers.clear();
        for (std::string& body : bodies)
        {
            answers.push_back({.status = status, .headers = {}, .body = std::move(body)});
        }
    }
    // Returns the bodies recorded since SetUp, not since the last Answer(). Tests that poll more
    // than once index into the list or subtract the size they saw before.
    std::vector<std::string> Bodies() const
    {
        std::vector<std::string> bodies;
        for (const Network::RecordedRequest& request : broker->Requests())
        {
            bodies.push_back(request.body);
        }
        return bodies;
    }

    // Builds a work item by hand, so the relay source can be refreshed without a session. It
    // passes the scope and token checks as it stands, and the tests change one field at a time
    // from there.
    PlatformChatRefreshWorkItem Item(Kind kind, std::wstring broadcastId = L"ev-1")
    {
        PlatformChatRefreshWorkItem item;
        item.sourceId = L"layout-a|profile-a";
        item.config.sourceId = item.sourceId;
        item.config.layoutId = L"layout-a";
        item.config.kind = kind;
        item.config.platformName = Native::Integrations::ProviderDisplayName(kind);
        item.config.providerAccountId = L"acct-1";
        // X and Kick get their own scopes and any other kind gets the Instagram one, so a further
        // platform needs its own branch here.
        item.config.providerAccountScope = kind == Kind::X      ? L"broadcast.read tweet.read"
                                           : kind == Kind::Kick ? L"chat:write events:subscribe"
                                                                : L"instagram_business_manage_comments";
        item.config.broadcastId = std::move(broadcastId);
        item.config.accessToken = L"secret-token-7f3a";
        return item;
    }

    // Exact comparisons such as Now() + 7 hold because the fixture's clock stands still between a
    // refresh and the check, and moves when a test advances it.
    std::uint64_t Now() { return clock.NowSeconds(); }

    // The broker is given a pointer to this identity, so it is declared before `broker` and
    // destroyed after it.
    Network::TlsIdentity identity{pki_->serverCertificatePem, pki_->serverKeyPem};
    std::unique_ptr<Network::TestHttpServer> broker;
    // The front entry is the next answer. The broker's handler and the tests both touch the list,
    // so access goes through the inherited mutex.
    std::vector<Network::CannedResponse> answers;
};

// Three polls in turn: a first X poll with nothing stored, a Kick poll that continues from stored
// values, and a table of intervals the relay may ask for.
TEST_F(RelayChat, APollSendsTheCursorAndEventAndWaitsAsTheRelayAsks)
{
    Answer({R"({"eventId":"ev-1","messages":[],"cursor":"c-2","pollSeconds":7})"});
    PlatformChatRefreshResult result = Native::Integrations::RefreshRelayChatSource(Item(Kind::X));
    ASSERT_EQ(Bodies().size(), 1u);
    // The body is compared as one string, so field order and spacing count. A first poll sends its
    // empty cursor as "" and does not leave the field out.
    EXPECT_EQ(Bodies()[0], R"({"provider":"x","operation":"chat-poll","accessToken":"secret-token-7f3a",)"
                           R"("request":{"cursor":"","eventId":"ev-1"}})");
    EXPECT_TRUE(result.connected);
    EXPECT_EQ(result.readCursor, L"c-2");
    EXPECT_EQ(result.nextRefreshAt, Now() + 7);
    EXPECT_EQ(result.statusMessage, L"X chat subscription active.");

    // Without a configured broadcast the stored relay event is asked for again.
    PlatformChatRefreshWorkItem kick = Item(Kind::Kick, L"");
    // The quotes inside the stored event id show that it is escaped when it is written into the
    // request.
    kick.resolvedChatId = L"relay \"7\"";
    kick.readCursor = L"c-2";
    result = Native::Integrations::RefreshRelayChatSource(kick);
    // The broker repeats its single answer here, which names event ev-1 while the item stored
    // another one. The Kick poll still counts as active; the foreign-event test below shows X
    // treating such an answer differently.
    EXPECT_EQ(Bodies()[1], R"({"provider":"kick","operation":"chat-poll","accessToken":"secret-token-7f3a",)"
                           R"("request":{"cursor":"c-2","eventId":"relay \"7\""}})");
    EXPECT_EQ(result.statusMessage, L"Kick chat subscription active.");

    struct Case
    {
        const char* poll;
        std::uint64_t wait;
    };
    // The wait is held between 1 and 60 seconds: 0 and -5 become 1, and 600 becomes 60. Without
    // the field it is 3. The last case shows that the field name is matched in any letter case and
    // that a number given as text, "9", is read as 9.
    for (const Case entry : {Case{R"(,"pollSeconds":0)", 1}, Case{R"(,"pollSeconds":-5)", 1}, Case{"", 3},
                             Case{R"(,"pollSeconds":600)", 60}, Case{R"(,"POLLSECONDS":"9")", 9}})
    {
        // The fragment is spliced in behind the empty message list, which is why it starts with a
        // comma; the empty fragment leaves just the list.
        Answer({std::string(R"({"messages":[])") + entry.poll + "}"});
        result = Native::Integrations::RefreshRelayChatSource(Item(Kind::Instagram));
        EXPECT_EQ(result.nextRefreshAt, Now() + entry.wait) << entry.poll;
        EXPECT_EQ(result.statusMessage, L"Instagram live comments connected.");
    }
}

TEST_F(RelayChat, XEntriesAreMessagesOrDeletionsOfTheConfiguredEventOnly)
{
    // Four entries go in; two messages and one deletion come out. m1 is a reply, m2 comes from the
    // connected account, m0 is marked removed, and the entry with an empty id is dropped. Of the
    // unavailable events, the number 7 and the name of 129 characters are left out.
    Answer(
        {R"({"eventId":"ev-1","cursor":"c-9","unavailableEvents":["chat.deleted",7,")" + std::string(129, 'e') +
         R"(","mentions"],"messages":[)"
         R"({"id":"m1","author":"Ann","username":"ann_x","authorId":"u1","text":"hi \u00a9","createdAt":"2024-05-01T12:30:45Z","replyTo":"m0"},)"
         R"({"id":"m2","author":"Owner","username":"Owner","authorId":"acct-1","text":"yo","moderator":1},)"
         R"({"id":"m0","removed":1},)"
         R"({"id":"","text":"no id"}]})"});
    PlatformChatRefreshResult result = Native::Integrations::RefreshRelayChatSource(Item(Kind::X));
    ASSERT_EQ(result.messages.size(), 2u);
    const auto& ann = result.messages[0];
    // The user name is added because it differs from the display name. For the second message both
    // are "Owner", so the name stands alone there.
    EXPECT_EQ(ann.authorName, L"Ann (@ann_x)");
    // Author ids carry the platform as a prefix, so u1 on X cannot be mistaken for u1 on another
    // platform.
    EXPECT_EQ(ann.authorId, L"x:u1");
    EXPECT_TRUE(ann.isReply);
    EXPECT_FALSE(ann.isOwner);
    // 2024-05-01T12:30:45Z in seconds since 1970: 1714521600 for midnight plus 45045 for the time
    // of day.
    EXPECT_EQ(ann.createdAt, 1714566645u);
    ASSERT_EQ(ann.parts.size(), 2u);
    EXPECT_EQ(ann.parts[1].imageUrl, L"https://cdn.example.test/gh/twitter/twemoji@v14.0.2/assets/72x72/a9.png");
    EXPECT_EQ(result.messages[1].authorName, L"Owner");
    // The author id acct-1 equals the item's provider account id, which makes the author the
    // owner.
    EXPECT_TRUE(result.messages[1].isOwner);
    // The answer says "moderator":1, so a non-zero number counts as true; "removed":1 is read the
    // same way.
    EXPECT_TRUE(result.messages[1].isModerator);
    ASSERT_EQ(result.deletions.size(), 1u);
    EXPECT_EQ(result.deletions[0].platformMessageId, L"m0");
    EXPECT_EQ(result.unavailableEvents, (std::vector<std::wstring>{L"chat.deleted", L"mentions"}));
    EXPECT_EQ(result.resolvedChatId, L"ev-1");
    EXPECT_EQ(result.readCursor, L"c-9");

    // An answer for another event adds nothing and keeps both cursors, its unavailable
    // events still passed on.
    Answer(
        {R"({"eventId":"ev-2","cursor":"c-10","unavailableEvents":["mentions"],"messages":[{"id":"m5","text":"x"}]})"});
    // Both stored values are filled in this time, so the checks can tell "kept" from "left empty"
    // and from "replaced by ev-2 and c-10".
    PlatformChatRefreshWorkItem item = Item(Kind::X);
    item.resolvedChatId = L"ev-1";
    item.readCursor = L"c-9";
    result = Native::Integrations::RefreshRelayChatSource(item);
    EXPECT_TRUE(result.messages.empty());
    EXPECT_FALSE(result.connected);
    EXPECT_EQ(result.statusMessage, L"");
    EXPECT_EQ(result.resolvedChatId, L"ev-1");
    EXPECT_EQ(result.readCursor, L"c-9");
    // A foreign event waits ten seconds, like the refusals further down, and not the three seconds
    // of a normal answer without pollSeconds.
    EXPECT_EQ(result.nextRefreshAt, Now() + 10);
    EXPECT_EQ(result.unavailableEvents, std::vector<std::wstring>{L"mentions"});

    // A removed Kick or Instagram entry is an ordinary message; a comment without an
    // author id is named after its author.
    Answer({R"({"messages":[{"id":"k1","removed":true,"author":"Bea","text":"still here"}]})"});
    result = Native::Integrations::RefreshRelayChatSource(Item(Kind::Instagram));
    ASSERT_EQ(result.messages.size(), 1u);
    EXPECT_EQ(result.messages[0].authorId, L"instagram:acct-1:Bea");
    EXPECT_EQ(result.messages[0].parts.size(), 1u);
}

// The eventType picks the message kind and the nested event supplies the details. The five entries
// cover paid Kicks, gifted subscriptions, a renewal, an event without a kind of its own, and a
// gift without an amount.
TEST_F(RelayChat, KickEventsBecomePaidMembershipAndGiftMessages)
{
    Answer(
        {R"({"messages":[)"
         R"({"id":"k1","author":"Cal","authorId":"9","text":"thanks [emote:123:wave]","eventType":"kicks.gifted",)"
         R"("event":{"gift":{"amount":100,"name":"Rage","pinned_time_seconds":30},)"
         R"("sender":{"user_id":"9","identity":{"badges":[{"type":"subscriber"}]}}}},)"
         R"({"id":"k2","author":"Dee","authorId":"4","text":"","eventType":"channel.subscription.gifts",)"
         R"("event":{"giftees":[{},{},{}],"gifter":{"is_anonymous":1,"user_id":"4"}}},)"
         R"({"id":"k3","author":"Eve","authorId":"acct-1","text":"","eventType":"channel.subscription.renewal",)"
         R"("event":{"duration":"6","subscriber":{"user_id":"acct-1"}}},)"
         R"({"id":"k4","author":"Fay","authorId":"5","text":"followed","eventType":"channel.followed","event":{}},)"
         R"({"id":"k5","author":"Gus","authorId":"6","text":"x","eventType":"kicks.gifted","event":{"gift":{}}}]})"});
    const PlatformChatRefreshResult result = Native::Integrations::RefreshRelayChatSource(Item(Kind::Kick));
    // No entry is dropped: an unfamiliar event type, an empty text or an empty gift still gives a
    // message.
    ASSERT_EQ(result.messages.size(), 5u);
    const auto& paid = result.messages[0];
    EXPECT_EQ(paid.kind, PlatformChatMessageKind::Paid);
    EXPECT_TRUE(paid.isPaid);
    EXPECT_EQ(paid.typeLabel, L"Paid");
    EXPECT_EQ(paid.paymentUnits, 100);
    EXPECT_EQ(paid.paymentUnit, L"Kicks");
    // The label joins the amount and the unit, so 100 becomes "100 Kicks".
    EXPECT_EQ(paid.paymentLabel, L"100 Kicks");
    EXPECT_EQ(paid.giftName, L"Rage");
    // The gift is pinned for 30 seconds and the message holds nanoseconds: 30 times 1,000,000,000.
    EXPECT_EQ(paid.giftDurationNanoseconds, 30'000'000'000);
    EXPECT_EQ(paid.authorId, L"kick:9");
    // Membership comes from the subscriber badge in the sender's identity, not from the event
    // type.
    EXPECT_TRUE(paid.isMember);
    // The mask looks at the low three bits alone, so further bits may be set without failing the
    // test.
    EXPECT_EQ(paid.authorRolesKnown & 0x7u, 0x7u);
    // The marker [emote:123:wave] is cut out of the text. Its id, 123, goes into the image address
    // on the configured Kick file host, and "thanks " remains as the text part.
    ASSERT_EQ(paid.parts.size(), 2u);
    EXPECT_EQ(paid.parts[1].imageUrl, L"https://files.kick.example.test/emotes/123/fullsize");

    const auto& gift = result.messages[1];
    EXPECT_EQ(gift.kind, PlatformChatMessageKind::Gift);
    // The count is the length of the giftees list. The objects in it are empty, so their content
    // is not needed.
    EXPECT_EQ(gift.giftCount, 3);
    EXPECT_EQ(gift.giftGroupId, L"k2");
    // "is_anonymous":1 hides the gifter: the entry names Dee with id 4, yet name and id both come
    // out empty.
    EXPECT_TRUE(gift.isAnonymousAuthor);
    EXPECT_EQ(gift.authorName, L"");
    EXPECT_EQ(gift.authorId, L"");
    EXPECT_FALSE(gift.isOwner);
    EXPECT_NE(gift.authorRolesKnown & 0x4u, 0u);
    // The entry has an empty text, so the gift is described by its fields and has nothing to show
    // as chat text.
    EXPECT_FALSE(gift.hasDisplayContent);

    EXPECT_EQ(result.messages[2].kind, PlatformChatMessageKind::Membership);
    // The duration arrives as the text "6" and is read as a number.
    EXPECT_EQ(result.messages[2].membershipMonths, 6);
    EXPECT_TRUE(result.messages[2].isOwner);
    // An event type without special handling stays an ordinary free text message, but its type is
    // passed on for later use.
    EXPECT_EQ(result.messages[3].kind, PlatformChatMessageKind::Text);
    EXPECT_EQ(result.messages[3].typeLabel, L"Free");
    EXPECT_EQ(result.messages[3].eventType, L"channel.followed");
    // Without an amount the units stay unset, which differs from a payment of 0. The label is then
    // empty while the unit is still named.
    EXPECT_FALSE(result.messages[4].paymentUnits.has_value());
    EXPECT_EQ(result.messages[4].paymentLabel, L"");
    EXPECT_EQ(result.messages[4].paymentUnit, L"Kicks");
}

// Each case checks the message, the expiry flag, the kept cursor and the number of requests. The
// first three fail on the account's scope, the others on what the relay answers.
TEST_F(RelayChat, RefusalsKeepTheCursorsAndRetryInTenSeconds)
{
    struct Case
    {
        const char* name;
        Kind kind;
        // Empty: the scope the kind needs.
        std::wstring scope;
        std::string answer;
        unsigned status;
        std::wstring message;
        // Tells a token that needs renewing from the other refusals. In this table the 401 case
        // alone sets it; a missing scope does not.
        bool expired;
    };
    // "[1]" is well-formed JSON, but it is not an object and so counts as unreadable. An object in
    // place of the message list has a message of its own.
    const Case cases[] = {
        {"X scope", Kind::X, L"tweet.read", "{}", 200,
         L"X chat requires approved Livestream access and account authorization.", false},
        {"Kick scope", Kind::Kick, L"chat:write", "{}", 200,
         L"Reconnect Kick and grant permission to receive chat events.", false},
        {"Instagram scope", Kind::Instagram, L"instagram_basic", "{}", 200,
         L"Reconnect Instagram and allow access to live comments.", false},
        {"not JSON", Kind::Kick, L"", "[1]", 200, L"Chat provider returned an unreadable response.", false},
        {"no messages", Kind::Kick, L"", R"({"messages":{}})", 200, L"Chat relay returned unreadable messages.", false},
        {"refused token", Kind::Kick, L"", R"({"error":"invalid_token"})", 401,
         L"The broadcast account needs renewed access. Reconnect it and approve the requested permissions.", true},
    };
    for (const Case& entry : cases)
    {
        Answer({entry.answer}, entry.status);
        PlatformChatRefreshWorkItem item = Item(entry.kind);
        if (!entry.scope.empty())
        {
            item.config.providerAccountScope = entry.scope;
        }
        // A stored cursor shows that a refusal leaves the read position alone, so the next
        // successful poll goes on from c-1.
        item.readCursor = L"c-1";
        // The list of bodies grows over the whole loop, so the requests of one case are the
        // difference to this count.
        const std::size_t before = Bodies().size();
        const PlatformChatRefreshResult result = Native::Integrations::RefreshRelayChatSource(item);
        EXPECT_EQ(result.statusMessage, entry.message) << entry.name;
        EXPECT_EQ(result.authenticationExpired, entry.expired) << entry.name;
        EXPECT_FALSE(result.connected) << entry.name;
        EXPECT_EQ(result.readCursor, L"c-1") << entry.name;
        EXPECT_EQ(result.nextRefreshAt, Now() + 10) << entry.name;
        // A missing scope is refused before the relay is asked.
        EXPECT_EQ(Bodies().size() - before, entry.scope.empty() ? 1u : 0u) << entry.name;
    }
}

// Relayed sources inside a session whose token refresher counts its calls.
class RelayChatRenewal : public RelayChat
{
protected:
    // Hands the session its configuration through the test access and does not call Start(); the
    // tests poll through Refresh() below. The refresher must be configured before the sources are
    // polled. The assertion leaves this helper alone, so a failed setup does not stop the calling
    // test.
    void Start(std::vector<PlatformChatSourceConfig> sources)
    {
        IntegrationsSessionConfig config;
        config.accessTokenRefresher = [this](const PlatformChatSourceConfig&, std::wstring& token)
        {
            // Counted before the outcome is decided, so failed attempts show up in `renewals` too.
            // A failure leaves the token as it was.
            ++renewals;
            if (!renewalSucceeds)
            {
                return false;
            }
            token = L"secret-token-renewed";
            return true;
        };
        IntegrationsSessionTestAccess::Configure(session, std::move(config));
        ASSERT_TRUE(session.ConfigurePlatformChatSources(std::move(sources)).Succeeded());
        IntegrationsSessionTestAccess::WithPlatformChat(session, [](PlatformChatState& chat)
                                                        { chat.chatBroadcastActive = true; });
    }
    // Sources made here share the account and the starting token and differ in layout and source
    // id, which lets a test see whether a renewal belongs to a source or to the account.
    PlatformChatSourceConfig Source(std::wstring layout, std::int64_t expiresAt)
    {
        PlatformChatSourceConfig source = Item(Kind::Instagram).config;
        source.layoutId = layout;
        source.sourceId = layout + L"|profile-a";
        source.accessTokenExpiresAt = expiresAt;
        return source;
    }
    // Polls one source at the current time. It prefers the work item the session itself would hand
    // out, and builds one when the source is not due, so a test need not advance the clock to
    // poll.
    PlatformChatRefreshResult Refresh(const std::wstring& sourceId)
    {
        PlatformChatRefreshWorkItem item;
        IntegrationsSessionTestAccess::WithPlatformChat(
            session,
            [&](PlatformChatState& chat)
            {
                for (PlatformChatRefreshWorkItem& due :
                     Native::Integrations::DuePlatformChatSourcesLocked(chat, clock.NowSeconds(), std::nullopt))
                {
                    if (due.sourceId == IntegrationsSession::NormalizeId(sourceId))
                    {
                        item = std::move(due);
                    }
                }
                // An empty id means the source was not among the due ones. The item made here
                // carries the id, the generation and the configuration, but no stored cursor or
                // chat id.
                if (item.sourceId.empty())
                {
                    const auto& runtime = chat.platformChatSources.at(IntegrationsSession::NormalizeId(sourceId));
                    item.sourceId = runtime.config.sourceId;
                    item.generation = runtime.generation;
                    item.config = runtime.config;
                }
            });
        // The poll runs after the access to the chat state has ended, not inside the callback that
        // filled the item.
        return session.RefreshPlatformChatSource(std::move(item));
    }
    // Reads the tokens from the session's stored configurations, which shows whether a renewal
    // also reached a source that did not poll.
    std::vector<std::wstring> Tokens()
    {
        std::vector<std::wstring> tokens;
        IntegrationsSessionTestAccess::WithPlatformChat(session,
                                                        [&](PlatformChatState& chat)
                                                        {
                                                            for (const auto& [id, runtime] : chat.platformChatSources)
                                                            {
                                                                tokens.push_back(runtime.config.accessToken);
                                                            }
                                                        });
        return tokens;
    }

    IntegrationsSession session;
    int renewals = 0;
    bool renewalSucceeds = false;
};

// One timeline in four steps: a failed attempt at 0, none at 30 minutes, a second at 61 minutes,
// and a successful one 3601 seconds later. 23 hours after that there is still no fourth.
TEST_F(RelayChatRenewal, AnExpiringInstagramTokenIsRenewedAtMostHourlyForEverySourceOfTheAccount)
{
    // Six days is close enough to expiry for a renewal; the next test shows that eight days is
    // not.
    const std::int64_t inSixDays = static_cast<std::int64_t>(clock.NowSeconds()) + 6 * 86400;
    Start({Source(L"layout-a", inSixDays), Source(L"layout-b", inSixDays)});
    Answer({R"({"messages":[]})"});

    // Failing renewals are tried once an hour, whichever source polls.
    ASSERT_TRUE(Refresh(L"layout-a|profile-a").connected);
    // The renewal failed, yet the poll above connected: a token that has not expired yet goes on
    // being used.
    EXPECT_EQ(renewals, 1);
    clock.AdvanceSeconds(30 * 60);
    Refresh(L"layout-b|profile-a");
    // layout-b has not polled before, but the attempt made for layout-a counts for it as well,
    // because both belong to one account.
    EXPECT_EQ(renewals, 1);
    // 30 and 31 minutes make 61 since the first attempt, just past the hour.
    clock.AdvanceSeconds(31 * 60);
    Refresh(L"layout-b|profile-a");
    EXPECT_EQ(renewals, 2);

    // A renewal that succeeds gives both sources the new token, and none follows for a day.
    renewalSucceeds = true;
    clock.AdvanceSeconds(3601);
    Refresh(L"layout-a|profile-a");
    EXPECT_EQ(renewals, 3);
    // Only layout-a polled in this step, so the second entry proves that the new token was handed
    // to the other source of the account.
    EXPECT_EQ(Tokens(), (std::vector<std::wstring>{L"secret-token-renewed", L"secret-token-renewed"}));
    // Well past the hourly limit for failed attempts, so the unchanged count comes from the longer
    // pause after a success.
    clock.AdvanceSeconds(23 * 3600);
    Refresh(L"layout-b|profile-a");
    EXPECT_EQ(renewals, 3);
}

// Covers the two reasons for a renewal apart from each other: the expiry date, which is too far
// off here, and a refusal by the relay, which renews whatever the date says.
TEST_F(RelayChatRenewal, ATokenThatExpiresAfterSevenDaysIsNotRenewedAndARefusedOneIsOnce)
{
    const std::int64_t inEightDays = static_cast<std::int64_t>(clock.NowSeconds()) + 8 * 86400;
    Start({Source(L"layout-a", inEightDays)});
    Answer({R"({"messages":[]})"});
    ASSERT_TRUE(Refresh(L"layout-a|profile-a").connected);
    EXPECT_EQ(renewals, 0);

    // The relay refuses the token: one renewal and one repeated poll with the new token.
    renewalSucceeds = true;
    // Both answers are queued with status 401 because Answer() takes one status; the block below
    // turns the last one into a 200. The refresh then meets a refusal first and a success second.
    Answer({R"({"error":"reconnect_required"})", R"({"messages":[]})"}, 401);
    {
        std::lock_guard lock(mutex);
        answers.back().status = 200;
    }
    // The earlier poll is already in the list, so the refused poll and its repeat are counted from
    // here.
    const std::size_t before = Bodies().size();
    const PlatformChatRefreshResult result = Refresh(L"layout-a|profile-a");
    EXPECT_EQ(renewals, 1);
    // The caller sees the result of the repeated poll; the refusal in between does not show.
    EXPECT_TRUE(result.connected);
    const std::vector<std::string> bodies = Bodies();
    ASSERT_EQ(bodies.size() - before, 2u);
    // The repeat must carry the renewed token, since repeating the refused one would prove
    // nothing.
    EXPECT_NE(bodies.back().find(R"("accessToken":"secret-token-renewed")"), std::string::npos);
}

} // namespace
} // namespace Orvex::Tests::Integrations
