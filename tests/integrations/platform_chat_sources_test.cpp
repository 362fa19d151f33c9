/*
 * Covers the life of a chat source from configuration to refresh, and what beginning or ending a
 * broadcast does to sources and messages. Configurations are normalized, stored as runtimes in the
 * shared state and then offered as work items once their refresh time has come and a broadcast is
 * on. A generation number ties each item to the runtime it was made from, so restarting a source
 * makes older items stale. The tests move the fixture's clock by hand, and the refresh test uses a
 * separate session object in place of the shared state.
 */
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/chat/PlatformChatSources.h"
#include "runtime/integrations/chat/PlatformChatTransport.h"
#include "tests/integrations/platform_chat_history_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;

// Holds two independent sets of chat state: the inherited one, which Configure and DueIds work on,
// and the session's own, which StartSession and SessionItem use. Changing one has no effect on the
// other.
class PlatformChatSources : public PlatformChatFixture
{
protected:
    // Builds the source id from layout and output profile, which is why the tests look sources up
    // as "layout-a|profile-a". Two configurations with the same pair would get the same id and be
    // merged by normalization.
    static PlatformChatSourceConfig Config(const ChatSourceOptions& options = {})
    {
        PlatformChatSourceConfig config;
        config.collectionId = options.collectionId;
        config.layoutId = options.layoutId;
        config.layoutName = options.layoutName;
        config.outputProfileId = options.outputProfileId;
        config.sourceId = options.layoutId + L"|" + options.outputProfileId;
        config.sourceName = options.sourceName;
        config.kind = options.kind;
        config.providerAccountId = options.accountId;
        config.broadcastId = options.broadcastId;
        config.accessToken = L"secret-token-7f3a";
        return config;
    }

    // Takes the list by value because normalization sorts and edits it in place. The result tells
    // whether the change was one that counts, meaning one that raises the chat revision.
    bool Configure(std::vector<PlatformChatSourceConfig> sources)
    {
        NormalizePlatformChatSourceConfigs(sources);
        return ConfigurePlatformChatSourcesLocked(state, std::move(sources), clock.NowSeconds());
    }

    // A configured session that runs no threads: the test refreshes by hand.
    void StartSession()
    {
        IntegrationsSessionConfig config;
        config.temporaryChatStore = store;
        IntegrationsSessionTestAccess::Configure(session, std::move(config));
    }

    // The due item of the session's only source, with a chat broadcast on.
    PlatformChatRefreshWorkItem SessionItem()
    {
        PlatformChatRefreshWorkItem item;
        // The broadcast has to be switched on before asking, because nothing is due without one.
        // If the list is still empty, at(0) throws and fails the test instead of reading past the
        // end.
        IntegrationsSessionTestAccess::WithPlatformChat(session,
                                                        [&](PlatformChatState& chat)
                                                        {
                                                            chat.chatBroadcastActive = true;
                                                            item = DuePlatformChatSourcesLocked(
                                                                       chat, clock.NowSeconds(), std::nullopt)
                                                                       .at(0);
                                                        });
        return item;
    }

    // Leaving out the kind asks for sources of every provider. The order of the returned ids is
    // kept, so the tests check that too.
    std::vector<std::wstring> DueIds(std::optional<PlatformChatProviderKind> kind = std::nullopt)
    {
        std::vector<std::wstring> ids;
        for (const PlatformChatRefreshWorkItem& item : DuePlatformChatSourcesLocked(state, clock.NowSeconds(), kind))
        {
            ids.push_back(item.sourceId);
        }
        return ids;
    }

    Native::Integrations::IntegrationsSession session;
};

// Normalization trims the fields, fills in missing ones, sorts the list and drops later entries
// that have an id already seen.
TEST_F(PlatformChatSources, ConfigurationsAreTrimmedNamedSortedAndKeptOncePerId)
{
    PlatformChatSourceConfig unnamed = Config({.layoutId = L" Layout A ", .outputProfileId = L"Main Out"});
    // A blank id is replaced by one derived from layout and profile: " Layout A " and "Main Out"
    // become "layout-a-main-out", in lower case with hyphens for blanks.
    unnamed.sourceId = L"  ";
    unnamed.kind = PlatformChatProviderKind::Twitch;
    unnamed.providerAccountId = L" acc ";
    PlatformChatSourceConfig later = Config({.layoutName = L"B"});
    later.sourceId = L"same";
    PlatformChatSourceConfig earlier = Config({.layoutName = L"A"});
    // Trimmed and put in lower case, this equals the id "same" of the other entry, so the two
    // collide.
    earlier.sourceId = L" SAME ";
    // The entry named "B" is listed first on purpose. Since "A" survives, duplicates are removed
    // after sorting and the order of the caller's list does not decide.
    std::vector<PlatformChatSourceConfig> sources = {later, unnamed, earlier};
    NormalizePlatformChatSourceConfigs(sources);

    ASSERT_EQ(sources.size(), 2U);
    EXPECT_EQ(sources[0].sourceId, L"same");
    EXPECT_EQ(sources[0].layoutName, L"A") << "the first after sorting stays";
    EXPECT_EQ(sources[1].sourceId, L"layout-a-main-out");
    EXPECT_EQ(sources[1].layoutId, L"Layout A");
    EXPECT_EQ(sources[1].providerAccountId, L"acc");
    // The platform name was not set above; it is filled in from the kind.
    EXPECT_EQ(sources[1].platformName, L"Twitch");
}

TEST_F(PlatformChatSources, NewSourcesStartAtOnceAndTheSameListTwiceChangesNothing)
{
    ChatSourceOptions twitch{.layoutId = L"b", .kind = PlatformChatProviderKind::Twitch, .layoutName = L"Layout B"};
    EXPECT_TRUE(Configure({Config(), Config(twitch)}));
    ASSERT_EQ(state.platformChatSources.size(), 2U);
    const PlatformChatSourceRuntime& youTube = state.platformChatSources.at(L"layout-a|profile-a");
    const PlatformChatSourceRuntime& reader = state.platformChatSources.at(L"b|profile-a");
    EXPECT_EQ(youTube.statusMessage, L"Chat connection is starting.");
    EXPECT_EQ(youTube.statusKey, L"native.d37ea16a4fb2a6b3");
    // A refresh time equal to now makes a new source due immediately.
    EXPECT_EQ(youTube.nextRefreshAt, clock.NowSeconds());
    // Generations are not shared between sources, even when both are added by the same call.
    EXPECT_NE(youTube.generation, reader.generation);
    EXPECT_FALSE(youTube.twitchProfileImages);
    EXPECT_TRUE(reader.twitchProfileImages);
    const std::uint64_t chatRevision = state.platformChatRevision;
    const std::uint64_t revision = state.integrationsRevision;
    // Two sources were added, but the whole list counts as one change.
    EXPECT_EQ(chatRevision, 1U);

    // The same two sources in reverse order. Normalization sorts them first, so the comparison
    // finds no difference and neither revision moves.
    EXPECT_FALSE(Configure({Config(twitch), Config()}));
    EXPECT_EQ(state.platformChatRevision, chatRevision);
    EXPECT_EQ(state.integrationsRevision, revision);
}

// Separates three outcomes of a changed field: the source restarts, the change is only counted, or
// the new value is stored quietly. Whatever identifies the connection restarts it; the layout and
// source names merely count.
TEST_F(PlatformChatSources, AConnectionIdentityChangeRestartsTheSourceWhileNamesAndYouTubeTokensDoNot)
{
    struct Case
    {
        const char* name;
        PlatformChatProviderKind kind;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(PlatformChatSourceConfig&);
        bool restarts;
        bool counts;
    };
    // The token rows differ by provider: a new YouTube token is stored without a restart or a
    // revision, while a new Twitch token drops the connection and starts over.
    const std::vector<Case> cases = {
        {"YouTube token", PlatformChatProviderKind::YouTube, [](auto& c) { c.accessToken = L"new"; }, false, false},
        {"Twitch token", PlatformChatProviderKind::Twitch, [](auto& c) { c.accessToken = L"new"; }, true, true},
        {"broadcast", PlatformChatProviderKind::YouTube, [](auto& c) { c.broadcastId = L"other"; }, true, true},
        {"account", PlatformChatProviderKind::Twitch, [](auto& c) { c.providerAccountId = L"x"; }, true, true},
        {"handle", PlatformChatProviderKind::Twitch, [](auto& c) { c.providerAccountHandle = L"h"; }, true, true},
        {"subtype", PlatformChatProviderKind::YouTube, [](auto& c) { c.accountSubtype = L"brand"; }, true, true},
        {"kind", PlatformChatProviderKind::YouTube, [](auto& c) { c.kind = PlatformChatProviderKind::Kick; }, true,
         true},
        {"layout name", PlatformChatProviderKind::YouTube, [](auto& c) { c.layoutName = L"Renamed"; }, false, true},
        {"source name", PlatformChatProviderKind::Twitch, [](auto& c) { c.sourceName = L"Renamed"; }, false, true},
        {"title", PlatformChatProviderKind::Twitch, [](auto& c) { c.broadcastTitle = L"New"; }, false, false},
    };
    for (const Case& test : cases)
    {
        // Empties the map so that each row starts with a newly added source and begin() below can
        // only mean that one.
        state.platformChatSources.clear();
        PlatformChatSourceConfig config = Config({.kind = test.kind});
        ASSERT_TRUE(Configure({config}));
        PlatformChatSourceRuntime& runtime = state.platformChatSources.begin()->second;
        // Gives the runtime the marks of a working connection, none of which a new source has. A
        // restart must clear them, and any other change must leave them alone.
        runtime.connection = std::make_shared<PlatformChatWebSocket>();
        runtime.resolvedChatId = L"chat";
        runtime.readCursor = L"cursor";
        runtime.connected = true;
        // Together with the three seconds added below, this makes the expected time unambiguous: a
        // restart sets start + 3, whereas an untouched source would keep start + 50.
        runtime.nextRefreshAt = clock.NowSeconds() + 50;
        runtime.statusMessage = L"Connected.";
        const std::uint64_t generation = runtime.generation;
        const std::uint64_t revision = state.platformChatRevision;
        clock.AdvanceSeconds(3);

        test.change(config);
        EXPECT_EQ(Configure({config}), test.counts) << test.name;
        // Looked up again, so the checks do not depend on the earlier reference still being good
        // after the second call.
        const PlatformChatSourceRuntime& after = state.platformChatSources.begin()->second;
        EXPECT_EQ(after.config.accessToken, config.accessToken) << test.name;
        EXPECT_EQ(after.config.layoutName, config.layoutName) << test.name;
        EXPECT_EQ(state.platformChatRevision, revision + (test.counts ? 1 : 0)) << test.name;
        if (test.restarts)
        {
            EXPECT_GT(after.generation, generation) << test.name;
            EXPECT_FALSE(after.connection) << test.name;
            EXPECT_TRUE(after.resolvedChatId.empty() && after.readCursor.empty()) << test.name;
            EXPECT_FALSE(after.connected) << test.name;
            EXPECT_EQ(after.nextRefreshAt, clock.NowSeconds()) << test.name;
            // The text is the same as for a new source, but the key differs, so only the key tells
            // a restart from a first start.
            EXPECT_EQ(after.statusKey, L"native.IntegrationsSession.d569cc28c97c") << test.name;
            EXPECT_EQ(after.statusMessage, L"Chat connection is starting.") << test.name;
        }
        else
        {
            EXPECT_EQ(after.generation, generation) << test.name;
            EXPECT_TRUE(after.connection) << test.name;
            EXPECT_EQ(after.readCursor, L"cursor") << test.name;
            EXPECT_EQ(after.statusMessage, L"Connected.") << test.name;
        }
    }
}

// Removing a source must also clean up the automatic queue, both the messages waiting from that
// source and the filters that name it.
TEST_F(PlatformChatSources, ARemovedSourceLeavesWithItsAutomaticEntriesAndFilters)
{
    ChatSourceOptions other{.layoutId = L"b", .layoutName = L"Layout B", .sourceName = L"Side"};
    ASSERT_TRUE(Configure({Config(), Config(other)}));
    state.baseTargetId = L"target";
    state.automaticQueue.Configure({.automatic = true, .showSeconds = 5, .messageType = 0,
                                    .platformFilters = {L"YouTube - Side"}});
    // The source id on the message is what links the queued entry to the source removed below. The
    // label passed to Offer has to match the platform filter for the message to be accepted.
    PlatformChatMessageSnapshot message = Message(L"b|profile-a", L"p1", L"ana", L"hi");
    message.isPublished = true;
    state.automaticQueue.Offer(message, L"YouTube - Side");
    ASSERT_EQ(state.automaticQueue.Pending().size(), 1U);

    ASSERT_TRUE(Configure({Config()}));
    EXPECT_FALSE(state.platformChatSources.contains(L"b|profile-a"));
    EXPECT_TRUE(state.automaticQueue.Pending().empty());
    EXPECT_TRUE(state.automaticQueue.Settings().platformFilters.empty())
        << "a filter naming a vanished source falls back to every source";
    // Only the filter is reset; the automatic mode itself stays on.
    EXPECT_TRUE(state.automaticQueue.Settings().automatic);

    // An empty list is valid input: it removes the remaining source and counts as a change.
    EXPECT_TRUE(Configure({}));
    EXPECT_TRUE(state.platformChatSources.empty());
}

// Sources with the same provider, account and broadcast form a group, and a single member reads
// for all of them. The test then shifts which member that is by changing its connection and
// refresh time.
TEST_F(PlatformChatSources, OneReaderPerAccountAndBroadcastAndNothingWithoutABroadcast)
{
    ChatSourceOptions second{.layoutId = L"b", .layoutName = L"Layout B"};
    ChatSourceOptions otherBroadcast{.layoutId = L"c", .broadcastId = L"broadcast-2", .layoutName = L"Layout C"};
    ChatSourceOptions twitch{.layoutId = L"d", .kind = PlatformChatProviderKind::Twitch, .layoutName = L"Layout D"};
    // This source and the next have no account, so there is nothing to show that they read the
    // same chat. They are not grouped, and both appear as due.
    ChatSourceOptions noAccount{.layoutId = L"e", .accountId = L"", .layoutName = L"Layout E"};
    ChatSourceOptions noAccountToo{.layoutId = L"f", .accountId = L"", .layoutName = L"Layout F"};
    ASSERT_TRUE(Configure(
        {Config(), Config(second), Config(otherBroadcast), Config(twitch), Config(noAccount), Config(noAccountToo)}));

    // "layout-a" is missing because "b" stands for the pair, its id coming first. The Twitch
    // source has the same account but another provider and therefore reads for itself.
    EXPECT_EQ(DueIds(), (std::vector<std::wstring>{L"b|profile-a", L"c|profile-a", L"d|profile-a", L"e|profile-a",
                                                    L"f|profile-a"}));
    EXPECT_EQ(DueIds(PlatformChatProviderKind::Twitch), std::vector<std::wstring>{L"d|profile-a"});
    const std::vector<PlatformChatRefreshWorkItem> items =
        DuePlatformChatSourcesLocked(state, clock.NowSeconds(), PlatformChatProviderKind::Twitch);
    ASSERT_EQ(items.size(), 1U);
    // The item carries its own copy of what a refresh needs, including the token, the generation
    // and the profile image setting.
    EXPECT_EQ(items[0].config.accessToken, L"secret-token-7f3a");
    EXPECT_EQ(items[0].generation, state.platformChatSources.at(L"d|profile-a").generation);
    EXPECT_EQ(items[0].twitchProfileImages, state.platformChatSources.at(L"d|profile-a").twitchProfileImages);

    // The sibling that holds the connection reads; one not due yet stands for both.
    PlatformChatSourceRuntime& main = state.platformChatSources.at(L"layout-a|profile-a");
    main.connection = std::make_shared<PlatformChatWebSocket>();
    // Holding the connection outweighs the order of ids: "layout-a" now reads for the pair and "b"
    // drops out.
    EXPECT_EQ(DueIds(PlatformChatProviderKind::YouTube),
              (std::vector<std::wstring>{L"c|profile-a", L"e|profile-a", L"f|profile-a", L"layout-a|profile-a"}));
    main.connection.reset();
    // "b" is still due by its own time, yet the pair is held back because its sibling is not due
    // for another second. Pushing "c" back as well leaves only the two sources without an account.
    main.nextRefreshAt = clock.NowSeconds() + 1;
    state.platformChatSources.at(L"c|profile-a").nextRefreshAt = clock.NowSeconds() + 1;
    EXPECT_EQ(DueIds(PlatformChatProviderKind::YouTube),
              (std::vector<std::wstring>{L"e|profile-a", L"f|profile-a"}));

    state.chatBroadcastActive = false;
    EXPECT_TRUE(DueIds().empty());
}

// Follows two messages from waiting to published, the first by the passing of time and the second
// by a direct call, and watches the automatic queue alongside.
TEST_F(PlatformChatSources, PublicationMarksTheMessageAndOffersItToTheAutomaticChat)
{
    ASSERT_TRUE(Configure({Config()}));
    const std::wstring source = L"layout-a|profile-a";
    // The target has to be set before anything is published, since publication only offers a
    // message to the automatic queue when there is one.
    state.baseTargetId = L"target";
    state.automaticQueue.Configure({.automatic = true, .showSeconds = 5, .messageType = 0, .platformFilters = {}});
    bool added = false;
    ASSERT_TRUE(AddPlatformChatMessageLocked(state, Message(source, L"p1", L"ana", L"hi"), added, L"chat").Succeeded());
    ASSERT_TRUE(AddPlatformChatMessageLocked(state, Message(source, L"p2", L"bo", L"yo"), added, L"chat").Succeeded());
    ASSERT_TRUE(state.chatHistory.front().isPendingDisplay);
    // Taken after both messages were added, so the rise of one checked below belongs to the single
    // publication.
    const std::uint64_t revision = state.platformChatRevision;
    clock.AdvanceSeconds(9);

    AdvancePlatformChatDisplayLocked(state, clock.SteadyNanoseconds());
    const PlatformChatMessageSnapshot& first = state.chatHistory.front();
    EXPECT_TRUE(first.isPublished);
    EXPECT_EQ(first.publishedAt, clock.NowSeconds());
    EXPECT_EQ(state.platformChatRevision, revision + 1);
    ASSERT_EQ(state.automaticQueue.Pending().size(), 1U);
    EXPECT_EQ(state.automaticQueue.Pending().front().message.messageId, first.messageId);
    EXPECT_FALSE(state.chatHistory.back().isPublished) << "the next waits for its interval";

    // Publishing a message again, or naming an id that does not exist, does nothing: the revision
    // stays where the first publication left it.
    PublishPlatformChatMessageLocked(state, first.messageId);
    PublishPlatformChatMessageLocked(state, L"unknown");
    EXPECT_EQ(state.platformChatRevision, revision + 1);

    // The queue still holds the first message, so the unchanged count of one shows that the second
    // was published without being offered.
    state.baseTargetId.clear();
    PublishPlatformChatMessageLocked(state, state.chatHistory.back().messageId);
    EXPECT_TRUE(state.chatHistory.back().isPublished);
    EXPECT_EQ(state.automaticQueue.Pending().size(), 1U) << "without a target nothing is offered";
}

// Goes through ending a broadcast, two refused starts, a successful one and a start while already
// running. The refusals come first so that they can be seen to leave the broadcast off.
TEST_F(PlatformChatSources, ABroadcastBeginsAfreshAndItsEndPublishesWhatWaited)
{
    ASSERT_TRUE(Configure({Config()}));
    const std::wstring source = L"layout-a|profile-a";
    bool added = false;
    ASSERT_TRUE(AddPlatformChatMessageLocked(state, Message(source, L"p1", L"ana", L"hi"), added, L"chat").Succeeded());
    // Ending does not wait for the display interval: the waiting message is published at once and
    // the display queue is emptied.
    EndPlatformChatBroadcastLocked(state);
    EXPECT_FALSE(state.chatBroadcastActive);
    EXPECT_TRUE(state.chatHistory.front().isPublished);
    EXPECT_FALSE(state.chatHistory.front().isPendingDisplay);
    EXPECT_TRUE(state.displayQueue.Identities().empty());

    // An unfinished mutation blocks a new broadcast. It is cleared afterwards so that the next
    // refusal can only come from the removed store.
    state.pendingMutation.emplace();
    IntegrationStatus refused = BeginPlatformChatBroadcastLocked(state, clock.NowSeconds());
    EXPECT_EQ(refused.code, IntegrationStatusCode::ServiceUnavailable);
    EXPECT_EQ(refused.message, L"Chat broadcast is updating. Please try again.");
    state.pendingMutation.reset();
    // Holds on to the store while the state goes without it, so the same one can be put back for
    // the start that succeeds.
    const auto kept = state.temporaryStore;
    state.temporaryStore.reset();
    refused = BeginPlatformChatBroadcastLocked(state, clock.NowSeconds());
    EXPECT_EQ(static_cast<int>(refused.code), 7);
    EXPECT_EQ(refused.message, L"Platform Chat temporary storage is unavailable.");
    EXPECT_EQ(refused.localizationKey, L"native.bc5b628cbfc067c8");
    EXPECT_FALSE(state.chatBroadcastActive);

    state.temporaryStore = kept;
    // Pushed 100 seconds ahead so that the source is not due by itself after the 4 seconds below.
    // That it is due after the start shows that starting resets the refresh time.
    state.platformChatSources.at(source).nextRefreshAt = clock.NowSeconds() + 100;
    const std::uint64_t generation = state.platformChatSources.at(source).generation;
    clock.AdvanceSeconds(4);
    const IntegrationStatus begun = BeginPlatformChatBroadcastLocked(state, clock.NowSeconds());
    EXPECT_EQ(begun.message, L"Platform Chat broadcast session started.");
    EXPECT_TRUE(state.chatBroadcastActive);
    EXPECT_TRUE(state.chatHistory.empty());
    // The new generation separates this broadcast from work handed out before it, and the history
    // and the temporary store are empty again.
    EXPECT_GT(state.platformChatSources.at(source).generation, generation);
    EXPECT_EQ(DueIds(), std::vector<std::wstring>{source});
    EXPECT_TRUE(store->StoredIds().empty());
    // Starting while a broadcast is already on returns an empty message in place of the
    // announcement.
    EXPECT_TRUE(BeginPlatformChatBroadcastLocked(state, clock.NowSeconds()).message.empty());
}

// Runs refreshes that end without reading any chat, each with its own wait before the next try:
// 300 seconds for Vimeo and 10 for an unknown kind.
TEST_F(PlatformChatSources, VimeoExplainsItselfAndUnknownKindsAreRefused)
{
    StartSession();
    EXPECT_EQ(session.ConfigurePlatformChatSources({Config({.kind = PlatformChatProviderKind::Vimeo})}).message,
              L"Platform Chat sources updated.");
    PlatformChatRefreshWorkItem item = SessionItem();
    PlatformChatRefreshResult result = session.RefreshPlatformChatSource(item);
    EXPECT_EQ(result.statusMessage, L"Vimeo live chat is available in Vimeo's event player; its public API does not "
                                    L"provide live chat messages.");
    // The explanation for Vimeo is given as text only, without a localization key.
    EXPECT_TRUE(result.statusKey.empty());
    EXPECT_EQ(result.nextRefreshAt, clock.NowSeconds() + 300);
    EXPECT_EQ(result.generation, item.generation);

    // Only the item is altered, not the stored source. The generation still matches, so the
    // refresh goes as far as choosing a provider and finds none for this value.
    item.config.kind = static_cast<PlatformChatProviderKind>(10);
    result = session.RefreshPlatformChatSource(item);
    EXPECT_EQ(result.statusMessage, L"Chat provider is not supported.");
    EXPECT_EQ(result.statusKey, L"native.d2310d18db56e03e");
    EXPECT_EQ(result.nextRefreshAt, clock.NowSeconds() + 10);

    // A restarted source makes the item stale: nothing is called, nothing applies.
    ++item.generation;
    // The item still has the unknown kind, but the message about it is missing: the generation is
    // compared before a provider is chosen. The result stays blank apart from the item's own
    // generation.
    result = session.RefreshPlatformChatSource(item);
    EXPECT_TRUE(result.statusMessage.empty());
    EXPECT_EQ(result.nextRefreshAt, 0U);
    EXPECT_EQ(result.generation, item.generation);
}

} // namespace
} // namespace Orvex::Tests::Integrations
