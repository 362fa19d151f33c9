/*
 * Exercises the two ways chat state is read: the full snapshot from PlatformChatLocked and the
 * trimmed feed from BuildLiveChatFeedLocked, along with the session methods that answer by
 * revision. A typical test adds sources to the fixture's shared state, applies a result carrying
 * messages, publishes them and compares the copies it reads back. The order matters: ordinary
 * messages stay out of both outputs until they are published, whereas a paid one reaches the feed
 * at once. The last test needs no shared state and runs the content filter on plain values.
 */
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/chat/PlatformChatSnapshot.h"
#include "tests/integrations/platform_chat_history_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;

// Keeps the order of the input, so comparing the result with a list checks the sorting as well as
// the selection.
std::vector<std::wstring> Ids(const std::vector<PlatformChatMessageSnapshot>& messages)
{
    std::vector<std::wstring> ids;
    for (const auto& message : messages)
    {
        ids.push_back(message.messageId);
    }
    return ids;
}

std::vector<std::wstring> Texts(const std::vector<PlatformChatMessageSnapshot>& messages)
{
    std::vector<std::wstring> texts;
    for (const auto& message : messages)
    {
        texts.push_back(message.text);
    }
    return texts;
}

// Sets both flags explicitly so the tests do not lean on the filter's defaults. The other fields
// stay as constructed, and a test then narrows only the field it is about.
PlatformChatFeedFilter ShowAll()
{
    PlatformChatFeedFilter filter;
    filter.showFreeMessages = true;
    filter.showPaidMessages = true;
    return filter;
}

// Reads from the fixture's state, so whatever a test changed there is visible on the next call.
// The alias after the class lets the tests run under the shorter suite name.
class PlatformChatSnapshotTest : public PlatformChatFixture
{
protected:
    std::vector<PlatformChatMessageSnapshot> Feed(const PlatformChatFeedFilter& filter, std::uint32_t maximum = 100,
                                                  std::wstring_view collectionId = {})
    {
        std::vector<PlatformChatMessageSnapshot> output;
        BuildLiveChatFeedLocked(state, filter, maximum, output, collectionId);
        return output;
    }
};

using PlatformChatSnapshot = PlatformChatSnapshotTest;

// One state is carried through all the steps, and each step changes as little as it can: first the
// running flag, then a broadcast with a source, then a result for that source, and finally the end
// of the broadcast. Reordering the steps changes what each expectation means.
TEST_F(PlatformChatSnapshot, TheStatusTellsStoppedNoSourceConnectedWaitingAndHistoryApart)
{
    state.chatBroadcastActive = false;
    auto snapshot = PlatformChatLocked(state, L"", false);
    EXPECT_EQ(snapshot.statusText, L"Integrations are stopped.");
    EXPECT_EQ(snapshot.connectionKey, L"native.1a4f630ac1b69fd0");
    EXPECT_EQ(snapshot.detailText, L"Start Orvex to view Platform Chat.");

    // Only the last argument differs from the call before, so the change from stopped to waiting
    // comes from that flag alone. With no source configured, the filter choices hold nothing but
    // "All".
    snapshot = PlatformChatLocked(state, L"", true);
    EXPECT_EQ(snapshot.statusKey, L"native.529546a87544144e");
    EXPECT_EQ(snapshot.connectionText, L"Waiting");
    EXPECT_EQ(snapshot.connectionKey, L"native.6e293a8c009e0011");
    EXPECT_EQ(snapshot.detailKey, L"native.9bbdfe703fb8c13c");
    EXPECT_EQ(snapshot.platformFilterChoices, std::vector<std::wstring>{L"All"});

    state.chatBroadcastActive = true;
    // A source that has been added but has not delivered a result yet counts as waiting, not as
    // connected.
    const std::wstring source = AddSource();
    snapshot = PlatformChatLocked(state, L"", true);
    EXPECT_EQ(snapshot.statusText, L"Platform Chat is waiting for provider chat.");
    EXPECT_EQ(snapshot.connectionKey, L"native.IntegrationsSession.f19249baa7bd");
    EXPECT_EQ(snapshot.detailText, L"Configured chat sources are starting.");
    EXPECT_FALSE(snapshot.connected);

    ChatSourceOptions twitch;
    twitch.kind = Kind::Twitch;
    twitch.layoutId = L"layout-b";
    // A name made only of blanks counts as no name: the filter choice below becomes "Twitch"
    // instead of a platform, a dash and an empty rest.
    twitch.sourceName = L"  ";
    AddSource(twitch);
    // Only the YouTube source gets a result. One connected source is enough for the whole snapshot
    // to read as connected, and the detail names that source while the Twitch one is still
    // waiting.
    ASSERT_TRUE(Apply(Result(source)));
    snapshot = PlatformChatLocked(state, L"", true);
    EXPECT_EQ(snapshot.statusText, L"Platform Chat is connected.");
    EXPECT_EQ(snapshot.connectionText, L"Connected");
    EXPECT_TRUE(snapshot.connected);
    EXPECT_EQ(snapshot.detailText, L"YouTube - Main: Connected to chat.");
    // The detail text is put together from the source's label and its status, and it comes without
    // a localization key.
    EXPECT_TRUE(snapshot.detailKey.empty());
    EXPECT_EQ(snapshot.platformFilterChoices, (std::vector<std::wstring>{L"All", L"YouTube - Main", L"Twitch"}));

    // The sources stay in place, so the broadcast flag alone turns "connected" into "history".
    // Without sources, the same flag gave the waiting status earlier in this test.
    state.chatBroadcastActive = false;
    snapshot = PlatformChatLocked(state, L"", true);
    EXPECT_EQ(snapshot.statusText, L"Platform Chat history is available until the next broadcast.");
    EXPECT_EQ(snapshot.statusKey, L"native.bfc9d15293f711e4");
    EXPECT_FALSE(snapshot.connected);
}

TEST_F(PlatformChatSnapshot, APausedAutomaticChatOverridesTheStatus)
{
    AddSource();
    PlatformChatAutomaticSettings settings;
    settings.automatic = true;
    state.automaticQueue.Configure(settings);
    // The loop includes 1000 and so makes 1001 offers, enough to leave the queue paused as full.
    for (int i = 0; i <= 1000; ++i)
    {
        PlatformChatMessageSnapshot message;
        // Every offer has its own message id and author, so none can pass for a repeat of another
        // even though the text is the same.
        message.messageId = L"m" + std::to_wstring(i);
        message.authorId = L"youtube:a" + std::to_wstring(i);
        message.text = L"hi";
        state.automaticQueue.Offer(message, L"");
    }
    // Checked before the snapshot is taken, so a queue that did not pause fails here and not as a
    // puzzling status text.
    ASSERT_EQ(state.automaticQueue.PausedKey(), L"platformChat.auto.queueFull");
    const auto snapshot = PlatformChatLocked(state, L"", true);
    EXPECT_EQ(snapshot.statusText, L"Automatic chat is paused. Check its settings and try again.");
    // The queue's pause key is handed on unchanged as the status key, in place of the one the
    // connection state would give.
    EXPECT_EQ(snapshot.statusKey, L"platformChat.auto.queueFull");
}

// Covers which list a message lands in, how the lists are ordered and which flags are set.
// Messages "a", "b" and "c" share the word hello but differ in author or padding, which separates
// the rule for repeats from a plain comparison of texts.
TEST_F(PlatformChatSnapshot, MessagesArePublishedOnesWithRepeatsMarkedAndMembersApart)
{
    const std::wstring source = AddSource();
    PlatformChatMessageSnapshot member = Message(source, L"m2", L"cy", L"joined", PlatformChatMessageKind::Membership);
    member.isMember = true;
    member.createdAt = 50;
    // Handed over after the other member but created earlier (40 against 50), so the member list
    // only comes out right if it sorts by creation time and not by arrival.
    PlatformChatMessageSnapshot earlierMember = Message(source, L"m1", L"di", L"joined", PlatformChatMessageKind::Membership);
    earlierMember.isMember = true;
    earlierMember.createdAt = 40;
    PlatformChatMessageSnapshot favourite = Message(source, L"a", L"ana", L"hello");
    PlatformChatMessageSnapshot padded = Message(source, L"b", L"ana", L"hello");
    // The blanks are ignored when looking for repeats, yet the snapshot still shows the text with
    // them.
    padded.text = L" hello ";
    ASSERT_TRUE(Apply(Result(source, {favourite, padded,
                                      Message(source, L"c", L"bo", L"hello"),
                                      Message(source, L"s", L"bo", L"cash", PlatformChatMessageKind::SuperChat),
                                      member, earlierMember})));
    ASSERT_TRUE(Apply(Result(source, {Message(source, L"w", L"ana", L"waiting")})));
    PublishAll();
    // Applied after PublishAll, so this message is still unpublished and must be missing from the
    // snapshot below.
    ASSERT_TRUE(Apply(Result(source, {Message(source, L"w2", L"ana", L"still waiting")})));
    ASSERT_TRUE(SetPlatformChatMessageFavoriteLocked(state, favourite.messageId, true, L"").Succeeded());

    auto snapshot = PlatformChatLocked(state, L"", true);
    EXPECT_EQ(Texts(snapshot.messages), (std::vector<std::wstring>{L"hello", L" hello ", L"hello", L"waiting"}));
    // The first of a set of repeats carries no repeat flag itself. Ana's second hello is marked,
    // and Bo's is not, because a repeat needs the same author as well as the same text.
    EXPECT_EQ(snapshot.messages[0].displayFlags, kPlatformChatDisplayFavorite);
    EXPECT_EQ(snapshot.messages[1].displayFlags, kPlatformChatDisplayRepeated);
    EXPECT_EQ(snapshot.messages[2].displayFlags, 0U);
    // While members are not shown separately, membership messages are listed among the paid ones.
    // Turning the setting on below moves them out, leaving only "cash".
    EXPECT_EQ(Texts(snapshot.paidMessages), (std::vector<std::wstring>{L"cash", L"joined", L"joined"}));
    EXPECT_TRUE(snapshot.memberMessages.empty());
    EXPECT_EQ(snapshot.revision, state.platformChatRevision);

    state.showMemberMessagesSeparately = true;
    snapshot = PlatformChatLocked(state, L"", true);
    EXPECT_EQ(Ids(snapshot.memberMessages), (std::vector<std::wstring>{earlierMember.messageId, member.messageId}));
    EXPECT_EQ(Texts(snapshot.paidMessages), std::vector<std::wstring>{L"cash"});
    EXPECT_TRUE(snapshot.showMemberMessagesSeparately);

    EXPECT_TRUE(PlatformChatLocked(state, L"other-collection", true).messages.empty());
}

// Follows the layout list through three stages: all sources live, one source removed during the
// broadcast, and no sources after it. The three layouts share one collection but differ in name,
// output profile or account.
TEST_F(PlatformChatSnapshot, LayoutsFollowTheLiveSourcesAndAfterwardsTheRetainedHistory)
{
    ChatSourceOptions zed;
    zed.layoutId = L"z";
    zed.layoutName = L"Alpha";
    const std::wstring first = AddSource(zed);
    ChatSourceOptions alpha;
    alpha.layoutId = L"a";
    alpha.layoutName = L"Beta";
    alpha.outputProfileId = L"profile-b";
    AddSource(alpha);
    ChatSourceOptions sameName;
    // Shares the name "Alpha" with layout "z", so the id has to break the tie: "b" and "z" come
    // first, then "a", whose name is "Beta".
    sameName.layoutId = L"b";
    sameName.layoutName = L"Alpha";
    sameName.accountId = L"account-2";
    const std::wstring other = AddSource(sameName);
    ASSERT_TRUE(Apply(Result(first, {Message(first, L"a", L"ana", L"one")})));
    ASSERT_TRUE(Apply(Result(other, {Message(other, L"b", L"bo", L"two")})));
    PublishAll();

    auto snapshot = PlatformChatLocked(state, L"", true);
    ASSERT_EQ(snapshot.layouts.size(), 3U);
    EXPECT_EQ(snapshot.layouts[0].layoutId, L"b");
    EXPECT_EQ(snapshot.layouts[1].layoutId, L"z");
    EXPECT_EQ(snapshot.layouts[2].layoutId, L"a");
    // Layouts "a" and "z" read the same account and therefore share the message. Layout "b" uses
    // account-2 and is not related. The list is ordered by id, unlike the layouts above, which go
    // by name first.
    EXPECT_EQ(snapshot.messages[0].relatedLayoutIds, (std::vector<std::wstring>{L"a", L"z"}));

    // The layout of the second account goes: its message is no longer shown live.
    RetainPlatformChatHistoryContextLocked(state);
    // The retain call has to come before this erase, because it records the layouts while the
    // source still exists. The count of three layouts after the broadcast depends on that record.
    state.platformChatSources.erase(other);
    snapshot = PlatformChatLocked(state, L"", true);
    EXPECT_EQ(Texts(snapshot.messages), std::vector<std::wstring>{L"one"});

    // Once the broadcast has ended the retained layouts and labels stand in.
    state.chatBroadcastActive = false;
    state.platformChatSources.clear();
    snapshot = PlatformChatLocked(state, L"", true);
    // The message of the erased source is back: without a broadcast, the history is no longer
    // narrowed to the live sources.
    EXPECT_EQ(Texts(snapshot.messages), (std::vector<std::wstring>{L"one", L"two"}));
    ASSERT_EQ(snapshot.layouts.size(), 3U);
    // The three retained sources have the same label, which is offered once.
    EXPECT_EQ(snapshot.platformFilterChoices, (std::vector<std::wstring>{L"All", L"YouTube - Main"}));
    snapshot = PlatformChatLocked(state, L"collection-1", true);
    EXPECT_EQ(snapshot.layouts.size(), 3U);
    EXPECT_TRUE(PlatformChatLocked(state, L"other", true).layouts.empty());
}

// Fills the on-air map and the routing fields directly, then reads them back with and without a
// collection.
TEST_F(PlatformChatSnapshot, OnAirIdentitiesAndRoutingAreCopied)
{
    const std::wstring source = AddSource();
    ASSERT_TRUE(Apply(Result(source, {Message(source, L"a", L"ana", L"one")})));
    PlatformChatMessageSnapshot onAir = state.chatHistory.front();
    state.onAirMessages[L"t2"] = onAir;
    // The same message is on air at two targets, and its id must still be listed once.
    state.onAirMessages[L"t1"] = onAir;
    PlatformChatMessageSnapshot elsewhere = onAir;
    // The leading 0 sorts this id first although its target "t3" comes last, which shows that the
    // list is ordered by message id and not by target.
    elsewhere.messageId = L"0-elsewhere";
    elsewhere.collectionId = L"other";
    state.onAirMessages[L"t3"] = elsewhere;
    state.baseTargetId = L"t1";
    // With a base target set and this off, the paid target must still read as absent: one does not
    // stand in for the other in the snapshot.
    state.useBaseForPaid = false;
    state.broadcastTargets = {{L"t1", L"Chat 1"}};

    auto snapshot = PlatformChatLocked(state, L"collection-1", true);
    EXPECT_EQ(snapshot.onAirMessageIds, std::vector<std::wstring>{onAir.messageId});
    EXPECT_TRUE(snapshot.hasOnAirMessages);
    EXPECT_TRUE(snapshot.hasBaseTarget);
    EXPECT_FALSE(snapshot.hasPaidTarget);
    EXPECT_FALSE(snapshot.useBaseForPaid);
    EXPECT_EQ(snapshot.broadcastTargets.size(), 1U);
    snapshot = PlatformChatLocked(state, L"", true);
    EXPECT_EQ(snapshot.onAirMessageIds, (std::vector<std::wstring>{L"0-elsewhere", onAir.messageId}));
}

// A caller passes the revision it already holds. If that is current, the answer carries the
// revision and nothing else, so the caller has to keep its earlier copy.
TEST_F(PlatformChatSnapshot, TheSessionAnswersAnUnchangedRevisionWithTheRevisionAlone)
{
    IntegrationsSession session;
    // The largest 64-bit value differs from the session's revision and so forces a full snapshot.
    const auto first = session.PlatformChat(~std::uint64_t{0}, L"");
    EXPECT_EQ(first.statusText, L"Integrations are stopped.");
    const auto unchanged = session.PlatformChat(first.revision, L"");
    EXPECT_EQ(unchanged.revision, first.revision);
    EXPECT_TRUE(unchanged.statusText.empty());
    EXPECT_EQ(unchanged.platformFilterChoices.size(), 0U);

    // The 99 and the three blank entries are markers. They show that an unchanged feed still
    // writes the current revision but leaves the output vector as it was.
    std::uint64_t current = 99;
    std::vector<PlatformChatMessageSnapshot> output(3);
    EXPECT_FALSE(session.CopyLiveChatFeedIfChanged(first.revision, ShowAll(), 10, current, output));
    EXPECT_EQ(current, first.revision);
    EXPECT_EQ(output.size(), 3U);
    // A revision ahead of the current one also counts as changed: the test is for difference, not
    // for being older.
    EXPECT_TRUE(session.CopyLiveChatFeedIfChanged(first.revision + 5, ShowAll(), 10, current, output));
    EXPECT_TRUE(output.empty()) << "no chat broadcast: the feed is empty";
}

TEST_F(PlatformChatSnapshot, AStartedSessionShowsItsSavedChatSettingsAndReportsNewMessages)
{
    IntegrationsSession session;
    IntegrationsSessionConfig config;
    config.secretStore = std::make_shared<MemorySecretStore>();
    config.temporaryChatStore = store;
    config.showMemberMessagesSeparately = true;
    config.automaticChatSettings.automatic = true;
    config.automaticChatSettings.showSeconds = 10;
    std::vector<bool> added;
    // Writes to a local captured by reference, one entry per added message, with true for a paid
    // one.
    config.platformChatMessageAdded = [&](bool paid) { added.push_back(paid); };
    ASSERT_TRUE(session.Start(std::move(config)).Succeeded());

    const auto snapshot = session.PlatformChat(~std::uint64_t{0}, L"");
    EXPECT_TRUE(snapshot.automatic.automatic);
    EXPECT_EQ(snapshot.automatic.showSeconds, 10U);
    EXPECT_TRUE(snapshot.showMemberMessagesSeparately);
    EXPECT_EQ(snapshot.statusKey, L"native.529546a87544144e");

    // The source is built in the fixture's state and the whole map is then copied into the
    // session, so the result made for it finds a matching source there.
    const std::wstring source = AddSource();
    IntegrationsSessionTestAccess::WithPlatformChat(session, [&](PlatformChatState& chat) {
        chat.chatBroadcastActive = true;
        chat.platformChatSources = state.platformChatSources;
        EXPECT_TRUE(session.ApplyPlatformChatRefreshResultLocked(
            Result(source, {Message(source, L"a", L"ana", L"one"),
                            Message(source, L"b", L"bo", L"two", PlatformChatMessageKind::SuperChat)}),
            clock.NowSeconds()));
    });
    // The callback reports the ordinary message too, although it is not published yet and is
    // missing from the feed below.
    EXPECT_EQ(added, (std::vector<bool>{false, true}));
    std::uint64_t revision = 0;
    std::vector<PlatformChatMessageSnapshot> feed;
    ASSERT_TRUE(session.CopyLiveChatFeedIfChanged(0, ShowAll(), 10, revision, feed));
    EXPECT_EQ(Texts(feed), std::vector<std::wstring>{L"two"});
    EXPECT_EQ(revision, session.PlatformChat(0, L"").revision);
    // "added" is declared after the session and so is destroyed before it. Shutting down here
    // happens while the callback's target still exists.
    session.Shutdown();
}

TEST_F(PlatformChatSnapshot, AFeedHoldsTheNewestPublishedMessagesWithinItsLimit)
{
    const std::wstring source = AddSource();
    std::vector<PlatformChatMessageSnapshot> messages;
    for (int i = 0; i < 600; ++i)
    {
        messages.push_back(Message(source, L"m" + std::to_wstring(i), L"a" + std::to_wstring(i), L"t" + std::to_wstring(i)));
    }
    ASSERT_TRUE(Apply(Result(source, messages)));
    PlatformChatMessageSnapshot paid = Message(source, L"p", L"bo", L"cash", PlatformChatMessageKind::SuperChat);
    paid.parts = {{L"cash", L"", L"", false, L""}};
    ASSERT_TRUE(Apply(Result(source, {paid})));
    EXPECT_EQ(Texts(Feed(ShowAll(), 5)), std::vector<std::wstring>{L"cash"}) << "ordinary messages are not published yet";
    PublishAll();
    // Moved away from the other times to show that the feed's createdAt carries the moment of
    // publication for this message.
    state.paidChatHistory.front().publishedAt = 1'800'000'123;

    struct Case
    {
        std::uint32_t maximum;
        std::size_t expected;
    };
    // Limits are brought into the range 1 to 512: 0 yields one message and 1000 yields 512. With
    // 601 messages applied, it is the cap that stops the last case and not a lack of messages.
    for (const Case& entry : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{1000, 512}})
    {
        SCOPED_TRACE(entry.maximum);
        const auto feed = Feed(ShowAll(), entry.maximum);
        ASSERT_EQ(feed.size(), entry.expected);
        EXPECT_EQ(feed.back().text, L"cash");
    }
    const auto feed = Feed(ShowAll(), 3);
    // Feed ids are sequence numbers in place of the stored message ids. The 600 ordinary messages
    // took 1 to 600 and the paid one 601, so a limit of 3 leaves 599 to 601, oldest first.
    EXPECT_EQ(Ids(feed), (std::vector<std::wstring>{L"599", L"600", L"601"}));
    EXPECT_EQ(feed.back().createdAt, 1'800'000'123U);
    EXPECT_EQ(feed.front().createdAt, 1'700'000'000U);
    // The message's single part only repeats its text and has no image, and the feed copy leaves
    // it out.
    EXPECT_TRUE(feed.back().parts.empty());
    EXPECT_EQ(feed.back().platformMessageId, L"p");
    EXPECT_EQ(feed.back().sourceId, source);
}

// Repeats are worked out over the messages as stored, before search and the other filters drop
// some. Filtering first would let a repeat through whenever its original was filtered out.
TEST_F(PlatformChatSnapshot, AUniqueFeedCountsRepeatsEvenOfMessagesItLeavesOut)
{
    const std::wstring source = AddSource();
    ChatSourceOptions elsewhere;
    elsewhere.layoutId = L"layout-b";
    elsewhere.outputProfileId = L"profile-b";
    elsewhere.accountId = L"account-2";
    const std::wstring other = AddSource(elsewhere);
    ASSERT_TRUE(Apply(Result(source, {Message(source, L"a", L"ana", L"hello"), Message(source, L"b", L"ana", L"hello "),
                                      Message(source, L"c", L"bo", L"hello")})));
    ASSERT_TRUE(Apply(Result(other, {Message(other, L"d", L"cy", L"elsewhere")})));
    PublishAll();
    PlatformChatFeedFilter filter = ShowAll();
    EXPECT_EQ(Texts(Feed(filter)).size(), 4U);
    filter.uniqueOnly = true;
    EXPECT_EQ(Texts(Feed(filter)), (std::vector<std::wstring>{L"hello", L"hello", L"elsewhere"}));
    // Ana's first hello fails the search, yet it still makes her second one a repeat.
    filter.searchText = L"ANA";
    // Only the displayed name changes, so the search now finds Ana's second hello alone. That one
    // is still a repeat of the first, and the unique feed is empty; without the unique setting it
    // is the single hit.
    state.chatHistory[0].authorName = L"zed";
    EXPECT_TRUE(Feed(filter).empty());
    filter.uniqueOnly = false;
    EXPECT_EQ(Feed(filter).size(), 1U);

    PlatformChatFeedFilter byLayout = ShowAll();
    byLayout.layoutId = L"layout-b";
    EXPECT_EQ(Texts(Feed(byLayout)), std::vector<std::wstring>{L"elsewhere"});
    PlatformChatFeedFilter byProfile = ShowAll();
    // The filter's broadcastId is matched against the output profile of the source: "profile-a"
    // selects the three messages of the first source.
    byProfile.broadcastId = L"profile-a";
    EXPECT_EQ(Texts(Feed(byProfile)).size(), 3U);
    byProfile.broadcastId = L"profile-none";
    EXPECT_TRUE(Feed(byProfile).empty());
}

TEST_F(PlatformChatSnapshot, AGuestCopyKeepsSafeAddressesAnd32Parts)
{
    const std::wstring source = AddSource();
    PlatformChatMessageSnapshot message = Message(source, L"a", L"ana", L"hi");
    // The text is 4095 units plus a surrogate pair, 4097 in all. Cutting at 4096 would keep the
    // first half of the pair alone, so the copy ends at 4095.
    message.text = std::wstring(4095, L'x') + L"\xD83D\xDE00";
    message.authorProfileImageUrl = L"http://img.invalid/ana";
    message.mediaUrl = L"https://img.invalid/media";
    message.parts.clear();
    for (int i = 0; i < 40; ++i)
    {
        // The flag is true for even numbers only, and only those parts keep their image address.
        // The last field is a local path, which the copy leaves empty.
        message.parts.push_back({L"p" + std::to_wstring(i), L"https://img.invalid/" + std::to_wstring(i), L"alt",
                                 i % 2 == 0, L"/local/file"});
    }
    // The message goes straight into the history, so the sequence and the published flag that the
    // usual route would set are filled in by hand. The sequence then appears as the copy's id "1".
    message.sequence = 1;
    message.isPublished = true;
    state.chatHistory.push_back(message);

    const auto copies = Feed(ShowAll(), 10, L"collection-1");
    ASSERT_EQ(copies.size(), 1U);
    const PlatformChatMessageSnapshot& copy = copies.front();
    EXPECT_EQ(copy.text, std::wstring(4095, L'x')) << "a cut never ends on half a pair";
    EXPECT_TRUE(copy.authorProfileImageUrl.empty());
    EXPECT_EQ(copy.mediaUrl, L"https://img.invalid/media");
    ASSERT_EQ(copy.parts.size(), 32U);
    EXPECT_EQ(copy.parts[0].imageUrl, L"https://img.invalid/0");
    EXPECT_TRUE(copy.parts[1].imageUrl.empty());
    EXPECT_TRUE(copy.parts[0].imagePath.empty());
    EXPECT_EQ(copy.messageId, L"1");
    EXPECT_EQ(copy.platformName, L"YouTube");
    EXPECT_TRUE(Feed(ShowAll(), 10, L"other").empty());
}

// Each row changes a fresh message and a fresh filter, so rows cannot influence one another and
// may be reordered.
TEST(PlatformChatSnapshotFilter, TheContentFilterAppliesRepliesPaymentAirtimePlatformAndSearch)
{
    PlatformChatMessageSnapshot ordinary;
    ordinary.platformName = L"YouTube";
    ordinary.authorName = L"Ana";
    ordinary.text = L"Hello World";
    ordinary.mediaAltText = L"Cat";
    struct Case
    {
        const char* name;
        std::function<void(PlatformChatMessageSnapshot&, PlatformChatFeedFilter&)> change;
        bool passes;
    };
    // A reply is dropped unless it is also paid. Being shown on air only matters when the filter
    // asks for unshown messages. The two search rows that span fields pass although no single
    // field holds the whole phrase, and the comparison ignores case.
    const std::vector<Case> cases = {
        {"everything shown", [](auto&, auto&) {}, true},
        {"a reply", [](auto& m, auto&) { m.isReply = true; }, false},
        {"a paid reply", [](auto& m, auto&) { m.isReply = m.isPaid = true; }, true},
        {"free hidden", [](auto&, auto& f) { f.showFreeMessages = false; }, false},
        {"paid hidden", [](auto& m, auto& f) { m.isPaid = true; f.showPaidMessages = false; }, false},
        {"shown on air, unshown only", [](auto& m, auto& f) { m.isShownOnAir = f.unshownOnly = true; }, false},
        {"shown on air", [](auto& m, auto&) { m.isShownOnAir = true; }, true},
        {"platform in capitals", [](auto&, auto& f) { f.platformName = L"YOUTUBE"; }, true},
        {"other platform", [](auto&, auto& f) { f.platformName = L"Twitch"; }, false},
        {"search across author and text", [](auto&, auto& f) { f.searchText = L"ana hello"; }, true},
        {"search in the alternative text", [](auto&, auto& f) { f.searchText = L"world cat"; }, true},
        {"search missing", [](auto&, auto& f) { f.searchText = L"dog"; }, false},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        PlatformChatMessageSnapshot message = ordinary;
        PlatformChatFeedFilter filter = ShowAll();
        entry.change(message, filter);
        EXPECT_EQ(PlatformChatMatchesContentFilter(message, filter), entry.passes);
    }
}

} // namespace
} // namespace Orvex::Tests::Integrations
