/*
 * Follows refresh results and single messages into the chat state, its database and its revision
 * counters. A fixture test adds a source, applies a result built from it, and compares the
 * histories, queues, source runtime and stored rows afterwards. Identity links many of the cases:
 * a message once seen is recognised when it comes again, even after it was trimmed or deleted,
 * until a clear forgets it. Other tests cover failed storage, retained layouts, favourites and the
 * repeat key, and two exercise the set of seen identities directly.
 */
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/chat/PlatformChatHistory.h"
#include "tests/integrations/platform_chat_history_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;

bool Contains(const std::deque<std::wstring>& identities, const std::wstring& identity)
{
    return std::find(identities.begin(), identities.end(), identity) != identities.end();
}

// Cuts each wide character to a char, which is exact for the ASCII identities used here. It lets
// them be compared with the narrow strings that StoredIds returns.
std::string Narrow(const std::wstring& text)
{
    return {text.begin(), text.end()};
}

// An empty subclass, there to give these tests their own suite name while they use the shared
// fixture.
class PlatformChatHistory : public PlatformChatFixture
{
};

TEST_F(PlatformChatHistory, AMessageDeliveredTwiceIsStoredOnceAndOnlyFillsMissingBroadcastFields)
{
    const std::wstring source = AddSource();
    int callbacks = 0;
    state.messageAdded = [&](bool) { ++callbacks; };
    PlatformChatMessageSnapshot first = Message(source, L"p1", L"ana", L"hello");
    bool added = false;
    ASSERT_TRUE(AddPlatformChatMessageLocked(state, first, added, L"chat-1").Succeeded());
    EXPECT_TRUE(added);
    EXPECT_EQ(state.chatHistory.back().sequence, 1U);
    EXPECT_EQ(state.chatHistory.back().chatId, L"chat-1");
    EXPECT_EQ(state.chatHistory.back().receivedAt, clock.NowSeconds());

    ASSERT_TRUE(AddPlatformChatMessageLocked(state, first, added, L"chat-1").Succeeded());
    EXPECT_FALSE(added);

    // Same identity, with a title that the first delivery lacked and a different text. added comes
    // back true because the kept message changed, not because there is a second one; the text
    // already held wins over the new one.
    PlatformChatMessageSnapshot titled = first;
    titled.broadcastTitle = L"Evening show";
    titled.text = L"changed";
    ASSERT_TRUE(AddPlatformChatMessageLocked(state, titled, added, L"chat-1").Succeeded());
    EXPECT_TRUE(added);
    ASSERT_EQ(state.chatHistory.size(), 1U);
    EXPECT_EQ(state.chatHistory.front().broadcastTitle, L"Evening show");
    EXPECT_EQ(state.chatHistory.front().text, L"hello");

    // Filling in the title caused no second append, no callback and no new sequence number: all
    // three stand where the first delivery left them.
    EXPECT_EQ(store->appendCalls, 1);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(state.messageSequence, 1U);
    EXPECT_EQ(store->StoredIds(), std::set<std::string>{Narrow(first.messageId)});
}

TEST_F(PlatformChatHistory, AMessageWithoutIdentityIsKnownByLabelTimeAuthorAndText)
{
    const std::wstring source = AddSource();
    PlatformChatMessageSnapshot message = Message(source, L"p1", L"ana", L"hi");
    // The blanks show that the text goes into the identity untrimmed. The parts are joined by
    // colons: label "YouTube - Main", time 1700000000, author "ana", then " hi " with both spaces.
    // messageId is cleared last because Message fills it in.
    message.text = L" hi ";
    message.messageId.clear();
    bool added = false;
    ASSERT_TRUE(AddPlatformChatMessageLocked(state, message, added, L"").Succeeded());
    ASSERT_TRUE(added);
    EXPECT_EQ(state.chatHistory.back().messageId, L"YouTube - Main:1700000000:ana: hi ");
    ASSERT_TRUE(AddPlatformChatMessageLocked(state, message, added, L"").Succeeded());
    EXPECT_FALSE(added);
    EXPECT_EQ(state.chatHistory.size(), 1U);
}

TEST_F(PlatformChatHistory, OnlyTheNewest2000OrdinaryMessagesStayAndTrimmedOnesLeaveTheDisplayQueue)
{
    const std::wstring source = AddSource();
    std::vector<PlatformChatMessageSnapshot> messages;
    // One more than the limit, so exactly messages[0] drops out and messages[1] becomes the
    // oldest. The paid message added below is kept in its own history and does not push out
    // another ordinary one.
    for (int i = 0; i < 2001; ++i)
    {
        messages.push_back(Message(source, L"m" + std::to_wstring(i), L"ana", L"text " + std::to_wstring(i)));
    }
    messages.push_back(Message(source, L"paid", L"bo", L"thanks", PlatformChatMessageKind::SuperChat));
    const std::wstring oldest = messages.front().messageId;
    ASSERT_TRUE(Apply(Result(source, messages)));

    ASSERT_EQ(state.chatHistory.size(), 2000U);
    EXPECT_EQ(state.chatHistory.front().messageId, messages[1].messageId);
    EXPECT_EQ(state.paidChatHistory.size(), 1U);
    EXPECT_FALSE(Contains(state.displayQueue.Identities(), oldest));
    EXPECT_TRUE(Contains(state.displayQueue.Identities(), messages[2000].messageId));
    // Trimming forgets neither the identity nor the stored row.
    bool added = true;
    ASSERT_TRUE(AddPlatformChatMessageLocked(state, messages.front(), added, L"").Succeeded());
    EXPECT_FALSE(added);
    EXPECT_EQ(store->StoredIds().size(), 2001U);
}

TEST_F(PlatformChatHistory, AFailedAppendKeepsEarlierMessagesAndTheSourceReadsThePageAgainWithoutDuplicates)
{
    const std::wstring source = AddSource();
    // Three messages with the failure on the second separate the outcomes: "a" is saved and kept,
    // "b" fails, and "c" must not be tried, or it would show up in the history.
    const std::vector<PlatformChatMessageSnapshot> page = {Message(source, L"a", L"ana", L"one"),
                                                           Message(source, L"b", L"bo", L"two"),
                                                           Message(source, L"c", L"cy", L"three")};
    PlatformChatRefreshResult result = Result(source, page);
    result.deletions.push_back({L"x", L""});
    // A time other than the retry delay: the failed result must be due in 10 seconds and not in
    // these 60.
    result.nextRefreshAt = clock.NowSeconds() + 60;
    result.resolvedChatId = L"live-chat-1";
    store->failAppendCall = 2;
    const std::uint64_t revision = state.platformChatRevision;

    EXPECT_FALSE(Apply(result));
    EXPECT_EQ(HistoryIds(), std::vector<std::wstring>{page[0].messageId});
    const PlatformChatSourceRuntime& runtime = state.platformChatSources.at(source);
    EXPECT_EQ(runtime.statusMessage, L"Chat messages could not be saved.");
    EXPECT_EQ(runtime.statusKey, L"native.34718e9187c4125a.IntegrationsSession.context1");
    EXPECT_FALSE(runtime.connected);
    EXPECT_EQ(runtime.nextRefreshAt, clock.NowSeconds() + 10);
    // The cursor stays put so that the next read fetches the same page; moving it on would lose
    // "b" and "c". The resolved chat id is kept all the same, since it does not depend on the
    // messages being saved.
    EXPECT_EQ(runtime.readCursor, L"cursor-before");
    EXPECT_EQ(runtime.resolvedChatId, L"live-chat-1");
    // The result also carried a deletion. None was attempted, because deletions come after the
    // messages and the failed append ended the work.
    EXPECT_EQ(store->removeCalls, 0);
    EXPECT_EQ(state.platformChatRevision, revision + 1);

    // The re-read brings the same page: nothing is stored twice.
    ASSERT_TRUE(Apply(Result(source, page)));
    EXPECT_EQ(HistoryIds(), (std::vector<std::wstring>{page[0].messageId, page[1].messageId, page[2].messageId}));
    EXPECT_EQ(store->StoredIds().size(), 3U);
    EXPECT_EQ(state.platformChatSources.at(source).readCursor, L"cursor-after");
    EXPECT_EQ(state.platformChatSources.at(source).statusMessage, L"Connected to chat.");
}

TEST_F(PlatformChatHistory, WithoutAStoreNoMessageIsAddedAndTheResultFails)
{
    const std::wstring source = AddSource();
    state.temporaryStore.reset();
    // Set to true beforehand to prove that the failing call resets it.
    bool added = true;
    const IntegrationStatus status =
        AddPlatformChatMessageLocked(state, Message(source, L"a", L"ana", L"one"), added, L"");
    EXPECT_EQ(static_cast<int>(status.code), 7);
    EXPECT_EQ(status.message, L"Platform Chat temporary storage is unavailable.");
    EXPECT_EQ(status.localizationKey, L"native.IntegrationsSession.ce9ec04f19c2");
    EXPECT_FALSE(added);
    EXPECT_TRUE(state.chatHistory.empty());

    // A deletion alone also fails without a store to delete from.
    PlatformChatRefreshResult deletion = Result(source);
    deletion.deletions.push_back({L"gone", L""});
    EXPECT_FALSE(Apply(deletion));
    EXPECT_EQ(state.platformChatSources.at(source).statusMessage, L"Chat messages could not be saved.");
}

TEST_F(PlatformChatHistory, ABanRemovesTheAuthorEverywhereAndLeavesOthers)
{
    const std::wstring source = AddSource();
    ChatSourceOptions otherBroadcast;
    // layout-b gives this source a map entry of its own, and the other broadcast makes its chat a
    // separate one. The same author id there must survive the ban.
    otherBroadcast.layoutId = L"layout-b";
    otherBroadcast.broadcastId = L"broadcast-2";
    const std::wstring elsewhere = AddSource(otherBroadcast);
    // The targets and the automatic setting are in place before any message arrives, so the Super
    // Chat enters the automatic queue when it is published.
    state.baseTargetId = L"target-base";
    state.paidTargetId = L"target-base";
    PlatformChatAutomaticSettings automatic;
    automatic.automatic = true;
    state.automaticQueue.Configure(automatic);

    const PlatformChatMessageSnapshot banned1 = Message(source, L"a", L"troll", L"one");
    const PlatformChatMessageSnapshot banned2 = Message(source, L"b", L"troll", L"two", PlatformChatMessageKind::SuperChat);
    const PlatformChatMessageSnapshot kept = Message(source, L"c", L"ana", L"three");
    const PlatformChatMessageSnapshot sameAuthorElsewhere = Message(elsewhere, L"d", L"troll", L"four");
    ASSERT_TRUE(Apply(Result(source, {banned1, banned2, kept})));
    ASSERT_TRUE(Apply(Result(elsewhere, {sameAuthorElsewhere})));
    ASSERT_EQ(state.automaticQueue.Pending().size(), 1U); // the published Super Chat
    // Puts the banned author in two more places: the paid message on air, and the ordinary one
    // inside a change that is still pending. Both must go, and the target's revision moves to 1
    // because what it shows has changed.
    state.onAirMessages[L"target-base"] = state.paidChatHistory.front();
    state.pendingMutation.emplace();
    state.pendingMutation->id = 3;
    state.pendingMutation->onAir = {{L"target-base", state.chatHistory.front()}};

    PlatformChatRefreshResult ban = Result(source);
    // An empty message id together with an author id stands for a ban; the deletions elsewhere in
    // these tests fill in the message id instead.
    ban.deletions.push_back({L"", L"youtube:troll"});
    ASSERT_TRUE(Apply(ban));

    EXPECT_EQ(HistoryIds(), (std::vector<std::wstring>{kept.messageId, sameAuthorElsewhere.messageId}));
    EXPECT_EQ(store->StoredIds(),
              (std::set<std::string>{Narrow(kept.messageId), Narrow(sameAuthorElsewhere.messageId)}));
    EXPECT_FALSE(Contains(state.displayQueue.Identities(), banned1.messageId));
    EXPECT_TRUE(state.automaticQueue.Pending().empty());
    EXPECT_TRUE(state.onAirMessages.empty());
    EXPECT_EQ(state.targetRevisions.at(L"target-base"), 1U);
    EXPECT_FALSE(state.pendingMutation.has_value());
}

TEST_F(PlatformChatHistory, DeletionsOfOtherPlatformsAreIgnoredAndAnUnseenDeletedMessageStaysAway)
{
    struct Case
    {
        PlatformChatProviderKind kind;
        bool deletes;
    };
    for (const Case& entry : {Case{PlatformChatProviderKind::YouTube, true}, Case{PlatformChatProviderKind::X, true},
                              Case{PlatformChatProviderKind::Twitch, false},
                              Case{PlatformChatProviderKind::Facebook, false}})
    {
        SCOPED_TRACE(static_cast<int>(entry.kind));
        ChatSourceOptions options;
        options.kind = entry.kind;
        // Each platform gets its own layout and so its own source key, because the state is shared
        // by all passes of the loop.
        options.layoutId = L"layout-" + std::to_wstring(static_cast<int>(entry.kind));
        const std::wstring source = AddSource(options);
        const PlatformChatMessageSnapshot message = Message(source, L"a", L"ana", L"one");
        ASSERT_TRUE(Apply(Result(source, {message})));
        const auto stored = [&](const std::wstring& id) {
            const std::vector<std::wstring> ids = HistoryIds();
            // Reduces the count to 0 or 1, so that the sum taken below counts messages present and
            // not copies.
            return std::count(ids.begin(), ids.end(), id) == 0 ? 0 : 1;
        };

        PlatformChatRefreshResult deletion = Result(source);
        // The second id has not been delivered yet. Where deletions are honoured it must still be
        // remembered, or the late delivery below would bring the message in.
        deletion.deletions = {{L"a", L""}, {L"never-received", L""}};
        ASSERT_TRUE(Apply(deletion));
        EXPECT_EQ(stored(message.messageId), entry.deletes ? 0 : 1);
        EXPECT_EQ(store->StoredIds().count(Narrow(message.messageId)), entry.deletes ? 0U : 1U);

        // A later delivery of the deleted message, or of the one never received, is ignored.
        const PlatformChatMessageSnapshot late = Message(source, L"never-received", L"bo", L"late");
        ASSERT_TRUE(Apply(Result(source, {message, late})));
        // Two messages are expected where deletions are ignored: the first was never removed, and
        // the late one is accepted as new.
        EXPECT_EQ(stored(message.messageId) + stored(late.messageId), entry.deletes ? 0 : 2);
    }
}

TEST_F(PlatformChatHistory, AFailedRemovalStopsTheDeletionsAndFailsTheResult)
{
    const std::wstring source = AddSource();
    const PlatformChatMessageSnapshot message = Message(source, L"a", L"ana", L"one");
    ASSERT_TRUE(Apply(Result(source, {message})));
    store->failRemove = true;
    PlatformChatRefreshResult deletion = Result(source);
    // Two deletions with one recorded removal show that the first failure ends the loop. The
    // message stays in memory too, so history and database still agree.
    deletion.deletions = {{L"a", L""}, {L"b", L""}};
    EXPECT_FALSE(Apply(deletion));
    EXPECT_EQ(store->removeCalls, 1);
    EXPECT_EQ(state.chatHistory.size(), 1U);
    EXPECT_EQ(state.platformChatSources.at(source).statusMessage, L"Chat messages could not be saved.");
}

TEST_F(PlatformChatHistory, StaleResultsChangeNothing)
{
    const std::wstring source = AddSource();
    struct Case
    {
        const char* name;
        std::function<void(PlatformChatRefreshResult&)> spoil;
    };
    const std::vector<Case> cases = {
        {"unknown source", [](PlatformChatRefreshResult& result) { result.sourceId = L"gone|gone"; }},
        {"older generation", [](PlatformChatRefreshResult& result) { result.generation -= 1; }},
        {"no chat broadcast", [this](PlatformChatRefreshResult&) { state.chatBroadcastActive = false; }},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        // The last row switches this off, so it is set again for each pass; a row added after that
        // one would otherwise be rejected for the wrong reason.
        state.chatBroadcastActive = true;
        PlatformChatRefreshResult result = Result(source, {Message(source, L"a", L"ana", L"one")});
        entry.spoil(result);
        const std::uint64_t revision = state.platformChatRevision;
        EXPECT_FALSE(Apply(result));
        EXPECT_TRUE(state.chatHistory.empty());
        EXPECT_EQ(state.platformChatRevision, revision);
        // Comparing with the chat revision works because both counters start level and neither may
        // move for a stale result.
        EXPECT_EQ(state.integrationsRevision, revision);
        EXPECT_TRUE(state.platformChatSources.at(source).statusMessage.empty());
    }
}

TEST_F(PlatformChatHistory, SourcesShowingOneChatShareItsStateAndItsMessagesListEveryProfile)
{
    const std::wstring first = AddSource();
    // Differs from the first source only in layout and output profile, so it shows the same chat.
    // The third source has another account and must stay untouched.
    ChatSourceOptions second;
    second.layoutId = L"layout-b";
    second.outputProfileId = L"profile-b";
    const std::wstring sibling = AddSource(second);
    ChatSourceOptions otherAccount;
    otherAccount.layoutId = L"layout-c";
    otherAccount.accountId = L"account-2";
    const std::wstring unrelated = AddSource(otherAccount);

    PlatformChatRefreshResult result = Result(first, {Message(first, L"a", L"ana", L"one")});
    result.nextRefreshAt = clock.NowSeconds() + 42;
    result.unavailableEvents = {L"superSticker"};
    ASSERT_TRUE(Apply(result));

    // This source received no result of its own. Status, cursor, due time and unavailable events
    // reach it from the first one, so that it does not read the same chat again from an older
    // position.
    const PlatformChatSourceRuntime& copy = state.platformChatSources.at(sibling);
    EXPECT_EQ(copy.statusMessage, L"Connected to chat.");
    EXPECT_EQ(copy.readCursor, L"cursor-after");
    EXPECT_EQ(copy.nextRefreshAt, clock.NowSeconds() + 42);
    EXPECT_TRUE(copy.connected);
    EXPECT_EQ(copy.unavailableEvents, std::vector<std::wstring>{L"superSticker"});
    EXPECT_TRUE(state.platformChatSources.at(unrelated).statusMessage.empty());
    EXPECT_EQ(state.chatHistory.front().relatedOutputProfileIds, (std::vector<std::wstring>{L"profile-a", L"profile-b"}));
    // The result resolved no chat id, so the broadcast id is used in its place.
    EXPECT_EQ(state.chatHistory.front().chatId, L"broadcast-1");
}

TEST_F(PlatformChatHistory, AResultWithoutStatusLeavesTheWaitingStatusAndIsDueInFiveSeconds)
{
    const std::wstring source = AddSource();
    PlatformChatRefreshResult result = Result(source);
    result.statusMessage.clear();
    // A key without a message must not be taken over: the waiting text and its own key belong
    // together.
    result.statusKey = L"ignored";
    ASSERT_TRUE(Apply(result));
    const PlatformChatSourceRuntime& runtime = state.platformChatSources.at(source);
    EXPECT_EQ(runtime.statusMessage, L"Chat connection is waiting.");
    EXPECT_EQ(runtime.statusKey, L"native.b121f039f99fe0fe");
    // The result named no time, so the next refresh falls 5 seconds after the current one.
    EXPECT_EQ(runtime.nextRefreshAt, clock.NowSeconds() + 5);
    EXPECT_EQ(state.platformChatRevision, 1U);
    EXPECT_EQ(state.integrationsRevision, 1U);
}

TEST_F(PlatformChatHistory, PublicationFollowsPaymentDisplayContentAndReplies)
{
    const std::wstring source = AddSource();
    std::vector<bool> paidCallbacks;
    state.messageAdded = [&](bool paid) { paidCallbacks.push_back(paid); };
    PlatformChatMessageSnapshot ordinary = Message(source, L"a", L"ana", L"one");
    PlatformChatMessageSnapshot paid = Message(source, L"b", L"bo", L"two", PlatformChatMessageKind::SuperChat);
    PlatformChatMessageSnapshot hiddenPaid = Message(source, L"c", L"cy", L"", PlatformChatMessageKind::Gift);
    // Paid but with nothing to show: it is stored and reported like the other paid message, yet
    // not published.
    hiddenPaid.hasDisplayContent = false;
    // A reply is kept and stored, but it neither waits for display nor gets published.
    PlatformChatMessageSnapshot reply = Message(source, L"d", L"di", L"@ana yes");
    reply.isReply = true;
    ASSERT_TRUE(Apply(Result(source, {ordinary, paid, hiddenPaid, reply})));

    ASSERT_EQ(state.chatHistory.size(), 2U);
    EXPECT_TRUE(state.chatHistory[0].isPendingDisplay);
    EXPECT_FALSE(state.chatHistory[0].isPublished);
    EXPECT_FALSE(state.chatHistory[1].isPublished);
    ASSERT_EQ(state.paidChatHistory.size(), 2U);
    EXPECT_TRUE(state.paidChatHistory[0].isPublished);
    EXPECT_FALSE(state.paidChatHistory[0].isPendingDisplay);
    EXPECT_FALSE(state.paidChatHistory[1].isPublished);
    // Only the ordinary message that is not a reply waits for display.
    EXPECT_EQ(state.displayQueue.Identities(), std::deque<std::wstring>{ordinary.messageId});
    // One callback for each message in order of arrival, with the flag telling paid from ordinary.
    // Hidden messages and replies are reported as well.
    EXPECT_EQ(paidCallbacks, (std::vector<bool>{false, true, true, false}));
    EXPECT_EQ(store->StoredIds().size(), 4U);
}

TEST_F(PlatformChatHistory, ImagesAreQueuedOnceOverHttpsWhileAResolverIsSet)
{
    const std::wstring source = AddSource();
    const auto withImages = [&](const std::wstring& id, const std::wstring& profile, const std::wstring& emote) {
        PlatformChatMessageSnapshot message = Message(source, id, L"ana", L"look");
        message.authorProfileImageUrl = profile;
        // The second part is text that happens to carry an https address. It must not be queued,
        // since only parts marked as images count.
        message.parts = {{L":yt:", emote, L":yt:", true, L""}, {L"look", L"https://text.invalid/x", L"", false, L""}};
        return message;
    };
    ASSERT_TRUE(Apply(Result(source, {withImages(L"a", L"https://img.invalid/ana", L"https://img.invalid/e")})));
    EXPECT_TRUE(state.chatImageQueue.empty()) << "no resolver, nothing to resolve with";

    state.profileImageResolver = [](const std::wstring&) { return std::wstring{}; };
    PlatformChatMessageSnapshot reply = withImages(L"r", L"https://img.invalid/reply", L"https://img.invalid/re");
    reply.isReply = true;
    PlatformChatMessageSnapshot paidReply = withImages(L"pr", L"https://img.invalid/paid-reply", L"");
    paidReply.isReply = true;
    // A payment amount lifts the rule for replies: this reply's picture is queued, while the plain
    // reply's is not.
    paidReply.paymentUnits = 100;
    // Neither address qualifies: the profile picture already has a local file, and the emote's
    // address is not https.
    PlatformChatMessageSnapshot resolved = withImages(L"c", L"https://img.invalid/done", L"http://img.invalid/plain");
    resolved.authorProfileImagePath = L"/cache/done.png";
    ASSERT_TRUE(Apply(Result(source, {withImages(L"b", L"https://img.invalid/ana", L"https://img.invalid/e"),
                                      withImages(L"b2", L"https://img.invalid/ana", L"https:/"), reply, paidReply,
                                      resolved})));
    EXPECT_EQ(state.chatImageQueue, (std::deque<std::wstring>{L"https://img.invalid/ana", L"https://img.invalid/e",
                                                              L"https://img.invalid/paid-reply"}));
}

TEST_F(PlatformChatHistory, TheImageQueueHoldsAtMost256Addresses)
{
    const std::wstring source = AddSource();
    state.profileImageResolver = [](const std::wstring&) { return std::wstring{}; };
    std::vector<PlatformChatMessageSnapshot> messages;
    for (int i = 0; i < 300; ++i)
    {
        PlatformChatMessageSnapshot message = Message(source, L"m" + std::to_wstring(i), L"ana", L"x");
        // A different address for each message, so only the limit can stop the queue from growing.
        // Addresses 0 to 255 fill its 256 places and the later ones are dropped, which is why the
        // last entry ends in 255.
        message.authorProfileImageUrl = L"https://img.invalid/" + std::to_wstring(i);
        messages.push_back(message);
    }
    ASSERT_TRUE(Apply(Result(source, messages)));
    EXPECT_EQ(state.chatImageQueue.size(), 256U);
    EXPECT_EQ(state.chatImageQueue.back(), L"https://img.invalid/255");
    // The set of addresses already queued must stay level with the queue; an address recorded here
    // but not queued could not be queued later.
    EXPECT_EQ(state.queuedChatImageUrls.size(), 256U);
}

TEST_F(PlatformChatHistory, TheClearEmptiesHistoryAndIdentitiesButSequencesKeepGrowing)
{
    const std::wstring source = AddSource();
    const PlatformChatMessageSnapshot message = Message(source, L"a", L"ana", L"one");
    ASSERT_TRUE(Apply(Result(source, {message})));
    state.historyLayouts.push_back({L"layout-a", L"Layout A"});
    ClearPlatformChatHistoryLocked(state);
    EXPECT_TRUE(state.chatHistory.empty());
    EXPECT_TRUE(state.historyLayouts.empty());
    EXPECT_TRUE(state.displayQueue.Identities().empty());
    // The clear covers memory only, so the stored broadcast is restarted separately before the
    // same message is delivered again.
    ASSERT_TRUE(store->BeginNewBroadcast().Succeeded());
    ASSERT_TRUE(Apply(Result(source, {message})));
    ASSERT_EQ(state.chatHistory.size(), 1U);
    // The message is accepted as new because its identity was forgotten, but it gets 2 and not 1:
    // the counter survives the clear, so a sequence number is not given out twice.
    EXPECT_EQ(state.chatHistory.front().sequence, 2U);
}

TEST(PlatformChatHistorySeen, IdentitiesAreToldApartByTheirWholeText)
{
    PlatformChatSeenIdentities seen;
    EXPECT_TRUE(seen.Insert(L"youtube:a"));
    EXPECT_FALSE(seen.Insert(L"youtube:a"));
    EXPECT_FALSE(seen.Contains(L"youtube:A"));
    EXPECT_FALSE(seen.Contains(L"youtube:a "));
    // Empty text is an identity like any other, so it adds to the size.
    EXPECT_TRUE(seen.Insert(L""));
    EXPECT_EQ(seen.Size(), 2U);
}

// The session clears its chat and deletes the stored broadcast outside its lock.
TEST_F(PlatformChatHistory, DeletingTheBroadcastDataClearsTheSessionAndTheStore)
{
    IntegrationsSession session;
    const std::wstring source = AddSource();
    const PlatformChatMessageSnapshot message = Message(source, L"a", L"ana", L"one");
    // The fixture's store and sources are shared with the session's own state. Copying the sources
    // also copies their generation, which lets a result built by the fixture count as current
    // here.
    IntegrationsSessionTestAccess::WithPlatformChat(session, [&](PlatformChatState& chat) {
        chat.temporaryStore = store;
        chat.chatBroadcastActive = true;
        chat.platformChatSources = state.platformChatSources;
        // An ASSERT that fails in this lambda leaves the lambda only; the test body then carries
        // on after WithPlatformChat.
        ASSERT_TRUE(chat.temporaryStore);
        ASSERT_TRUE(session.ApplyPlatformChatRefreshResultLocked(Result(source, {message}), clock.NowSeconds()));
        chat.onAirMessages[L"target"] = chat.chatHistory.front();
    });
    const std::uint64_t revision = session.Revision();
    ASSERT_EQ(store->StoredIds().size(), 1U);

    session.DeletePlatformChatBroadcastData();

    EXPECT_EQ(store->deleteCalls, 1);
    // Clearing the history, the on-air message and the broadcast flag counts as one change, so the
    // session's revision moves by exactly one.
    EXPECT_EQ(session.Revision(), revision + 1);
    IntegrationsSessionTestAccess::WithPlatformChat(session, [&](PlatformChatState& chat) {
        EXPECT_FALSE(chat.chatBroadcastActive);
        EXPECT_TRUE(chat.chatHistory.empty());
        EXPECT_TRUE(chat.onAirMessages.empty());
        EXPECT_EQ(chat.targetRevisions.at(L"target"), 1U);
        // With the identity gone, the same message would be accepted again in a later broadcast.
        EXPECT_FALSE(chat.seenMessageIds.Contains(message.messageId));
    });
}

// Retained context, favourites and repeats.

TEST_F(PlatformChatHistory, RetainedContextOutlivesTheSourceUntilNoMessageNamesTheLayout)
{
    const std::wstring source = AddSource();
    ASSERT_TRUE(Apply(Result(source, {Message(source, L"a", L"ana", L"one")})));
    // The first call copies layout and profile from the source while it still exists. The second
    // runs without any source and must keep what was copied instead of emptying it.
    RetainPlatformChatHistoryContextLocked(state);
    state.platformChatSources.clear();
    RetainPlatformChatHistoryContextLocked(state);

    EXPECT_EQ(state.chatHistory.front().relatedLayoutIds, std::vector<std::wstring>{L"layout-a"});
    EXPECT_EQ(state.chatHistory.front().relatedOutputProfileIds, std::vector<std::wstring>{L"profile-a"});
    ASSERT_EQ(state.historyLayouts.size(), 1U);
    EXPECT_EQ(state.historyLayouts.front().layoutName, L"Layout A");

    // Layouts are held only as long as a message names them, so with no messages left the next
    // retain step drops the record.
    state.chatHistory.clear();
    RetainPlatformChatHistoryContextLocked(state);
    EXPECT_TRUE(state.historyLayouts.empty());
}

TEST_F(PlatformChatHistory, ARenamedLayoutIsRecordedByTheNextRetainStep)
{
    const std::wstring source = AddSource();
    ChatSourceOptions sameChat;
    sameChat.layoutId = L"layout-b";
    sameChat.layoutName = L"Layout B";
    sameChat.outputProfileId = L"profile-b";
    AddSource(sameChat);
    ASSERT_TRUE(Apply(Result(source, {Message(source, L"a", L"ana", L"one")})));
    RetainPlatformChatHistoryContextLocked(state);
    // The message came through the first source only, but layout-b shows the same chat and is
    // therefore listed as well.
    EXPECT_EQ(state.chatHistory.front().relatedLayoutIds, (std::vector<std::wstring>{L"layout-a", L"layout-b"}));

    // Only the live source changes here. The recorded name follows at the next retain step,
    // without a second entry for layout-a.
    state.platformChatSources.at(source).config.layoutName = L"Renamed";
    RetainPlatformChatHistoryContextLocked(state);
    ASSERT_EQ(state.historyLayouts.size(), 2U);
    EXPECT_EQ(state.historyLayouts[0].layoutName, L"Renamed");
    EXPECT_EQ(state.historyLayouts[1].layoutName, L"Layout B");
}

TEST_F(PlatformChatHistory, AFavouriteMarksOnlyPublishedMessagesAndAdvancesRevisionsOnChange)
{
    const std::wstring source = AddSource();
    const PlatformChatMessageSnapshot message = Message(source, L"a", L"ana", L"one");
    ASSERT_TRUE(Apply(Result(source, {message})));

    // The message is in the history but still waits for display, so it is treated like one that
    // does not exist.
    const IntegrationStatus waiting = SetPlatformChatMessageFavoriteLocked(state, message.messageId, true, L"");
    EXPECT_EQ(waiting.code, IntegrationStatusCode::NotFound);
    EXPECT_EQ(waiting.localizationKey, L"native.d112ca73e6be945c");
    EXPECT_EQ(waiting.message, L"That chat message is no longer available.");

    PublishAll();
    // Another flag is set beforehand to show that marking and unmarking touch the favorite bit
    // alone.
    state.chatHistory.front().displayFlags = kPlatformChatDisplayRepeated;
    const std::uint64_t revision = state.platformChatRevision;
    // A collection id that is not the message's own hides the message; an empty one, as used
    // further down, sets no such limit.
    EXPECT_EQ(SetPlatformChatMessageFavoriteLocked(state, message.messageId, true, L"other").code,
              IntegrationStatusCode::NotFound);
    ASSERT_TRUE(SetPlatformChatMessageFavoriteLocked(state, message.messageId, true, L"collection-1").Succeeded());
    ASSERT_TRUE(SetPlatformChatMessageFavoriteLocked(state, message.messageId, true, L"").Succeeded());
    // Two calls succeeded, but the second found the mark already set. Only the first counts as a
    // change, so the revision moves by one.
    EXPECT_EQ(state.platformChatRevision, revision + 1);
    EXPECT_EQ(state.chatHistory.front().displayFlags, kPlatformChatDisplayRepeated | kPlatformChatDisplayFavorite);

    // After the broadcast the kept history can still be marked.
    state.chatBroadcastActive = false;
    ASSERT_TRUE(SetPlatformChatMessageFavoriteLocked(state, message.messageId, false, L"").Succeeded());
    EXPECT_EQ(state.chatHistory.front().displayFlags, kPlatformChatDisplayRepeated);
    // Marking and unmarking make two changes. The integrations counter can be measured against the
    // chat revision because the two advance together.
    EXPECT_EQ(state.integrationsRevision, revision + 2);
}

TEST(PlatformChatHistoryRepeats, TheRepeatKeyJoinsPlatformAccountBroadcastAuthorAndTrimmedText)
{
    PlatformChatMessageSnapshot base;
    base.platformName = L"YouTube";
    base.providerAccountId = L"acc";
    base.broadcastId = L"b1";
    base.authorId = L"youtube:ana";
    base.text = L"hello there";
    // The literal is split after two of the separators because a hex escape takes in all hex
    // digits that follow. Without the split, the "a" of "acc" and the "b" of "b1" would become
    // part of the escape; "y" and "h" are not hex digits, so the rest needs no split.
    EXPECT_EQ(PlatformChatRepeatedMessageKey(base), L"YouTube\x1F" L"acc\x1F" L"b1\x1Fyoutube:ana\x1Fhello there");

    struct Case
    {
        const char* name;
        std::function<void(PlatformChatMessageSnapshot&)> change;
        bool sameKey;
        bool emptyKey;
    };
    // Blanks are trimmed at the ends only, wide and no-break spaces included; case and inner
    // spacing still tell messages apart. An empty key means that the message takes no part in
    // repeat detection: it is paid, is not plain text, has no author, or is blank. The kind and
    // the paid flag are changed in separate rows, so either one is enough.
    const std::vector<Case> cases = {
        {"outer blanks", [](auto& m) { m.text = L" \t hello there\u3000\n"; }, true, false},
        {"letter case", [](auto& m) { m.text = L"Hello there"; }, false, false},
        {"inner blanks", [](auto& m) { m.text = L"hello  there"; }, false, false},
        {"other author", [](auto& m) { m.authorId = L"youtube:bo"; }, false, false},
        {"super chat", [](auto& m) { m.kind = PlatformChatMessageKind::SuperChat; }, false, true},
        {"paid", [](auto& m) { m.isPaid = true; }, false, true},
        {"membership", [](auto& m) { m.kind = PlatformChatMessageKind::Membership; }, false, true},
        {"no author", [](auto& m) { m.authorId.clear(); }, false, true},
        {"only blanks", [](auto& m) { m.text = L" \u00A0\t"; }, false, true},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        PlatformChatMessageSnapshot changed = base;
        entry.change(changed);
        const std::wstring key = PlatformChatRepeatedMessageKey(changed);
        EXPECT_EQ(key.empty(), entry.emptyKey);
        // The base key is not empty, so a row that yields an empty key also has to differ from it.
        EXPECT_EQ(key == PlatformChatRepeatedMessageKey(base), entry.sameKey);
    }
}

// The seen identities answer exactly while their table grows past several resizes and
// after it is cleared.
TEST_F(PlatformChatHistory, SeenIdentitiesAnswerExactlyAcrossGrowthAndClearing)
{
    Native::Integrations::PlatformChatSeenIdentities seen;
    for (int i = 0; i < 5000; ++i)
    {
        ASSERT_TRUE(seen.Insert(L"youtube:UCme:m" + std::to_wstring(i))) << i;
    }
    EXPECT_EQ(seen.Size(), 5000U);
    // Runs after all insertions, so entries placed before a resize are looked up in the grown
    // table. The refused insert must leave the size as it is.
    for (int i = 0; i < 5000; ++i)
    {
        ASSERT_TRUE(seen.Contains(L"youtube:UCme:m" + std::to_wstring(i))) << i;
        ASSERT_FALSE(seen.Insert(L"youtube:UCme:m" + std::to_wstring(i))) << i;
    }
    // The first number that was not inserted: a neighbour of stored texts must not be taken for
    // one of them.
    EXPECT_FALSE(seen.Contains(L"youtube:UCme:m5000"));
    EXPECT_FALSE(seen.Contains(L""));
    EXPECT_TRUE(seen.Insert(L""));
    EXPECT_TRUE(seen.Contains(L""));
    // 5000 numbered identities and the empty one; the 5000 refused inserts above added nothing.
    EXPECT_EQ(seen.Size(), 5001U);
    seen.Clear();
    EXPECT_EQ(seen.Size(), 0U);
    EXPECT_FALSE(seen.Contains(L"youtube:UCme:m1"));
    // After a clear the set must accept entries again, including one that it held before.
    EXPECT_TRUE(seen.Insert(L"youtube:UCme:m1"));
}

} // namespace
} // namespace Orvex::Tests::Integrations
