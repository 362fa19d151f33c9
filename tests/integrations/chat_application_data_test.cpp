// Application data of Provider sources over the chat state: the columns, the live
// statistics rows with their status words, the message walk with its filters and row
// limit, the parts text, unsupported platforms, column selection, and in a session the
// widget snapshots and the rebuild that moves the data revision only on change.

#include "runtime/integrations/ApplicationData.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/chat/PlatformChatHistory.h"
#include "tests/integrations/integrations_session_fixture.h"
#include "tests/integrations/platform_chat_history_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace Orvex::Tests::Integrations
{
namespace
{

using Native::Integrations::ApplicationDataDataset;
using Native::Integrations::BuildApplicationData;
using Native::Integrations::DataSourceDefinition;
using Native::Integrations::DataSourceKind;
using Native::Integrations::DataSourceSnapshot;
using Native::Integrations::DataSourceState;
using Native::Integrations::LiveBroadcastMetrics;
using Native::Integrations::PlatformChatMessageKind;
using Native::Integrations::PlatformChatMessageSnapshot;

// The fixture fills the chat state by hand and reads back the table BuildApplicationData makes
// from it. Metrics and Add shape the input, Definition states the request, Build runs it against
// the fixture's state and clock, and Cell looks up one answer by column name. Definition and
// Metrics both name collection-1 and have to stay equal, so that a row missing from a result is
// down to the filter under test and not to its collection.
class ApplicationData : public PlatformChatFixture
{
protected:
    // The default limit of 10 is above the number of records any test here adds, so the row limit
    // plays a part only where a test passes its own.
    static DataSourceDefinition Definition(ApplicationDataDataset dataset, std::uint32_t rowLimit = 10)
    {
        DataSourceDefinition definition;
        definition.id = L"app";
        definition.kind = DataSourceKind::Provider;
        definition.collectionId = L"collection-1";
        definition.applicationData.dataset = static_cast<std::uint32_t>(dataset);
        definition.applicationData.rowLimit = rowLimit;
        return definition;
    }
    DataSourceSnapshot Build(const DataSourceDefinition& definition)
    {
        // The time comes from the same clock Metrics subtracts from, so the age of a row is exact
        // and the tests can probe the second at which it turns stale.
        return BuildApplicationData(state, definition, {}, clock.NowSeconds());
    }
    static std::wstring Cell(const DataSourceSnapshot& snapshot, std::size_t row, std::wstring_view column)
    {
        const auto& columns = snapshot.table.columns;
        const auto at = std::find(columns.begin(), columns.end(), column);
        return at == columns.end() ? L"<none>" : snapshot.table.rows.at(row).at(at - columns.begin());
    }
    // A negative updatedAgo stands for a record that has not been updated yet and stores 0;
    // otherwise the stored time is that many seconds before the fixture's clock. With 61 the row
    // is 61 seconds old.
    LiveBroadcastMetrics Metrics(Kind kind, std::wstring broadcast, std::int64_t updatedAgo)
    {
        LiveBroadcastMetrics row;
        row.kind = kind;
        row.providerAccountId = L"account-1";
        row.providerAccountHandle = L"Channel";
        row.collectionId = L"collection-1";
        row.broadcastId = std::move(broadcast);
        row.title = L"Show";
        row.concurrentViewers = 12;
        row.subscribers = 3;
        row.live = true;
        // The clock value is made signed before the subtraction, so the arithmetic stays in the
        // type of the stored field.
        row.updatedUnixSeconds = updatedAgo < 0 ? 0 : static_cast<std::int64_t>(clock.NowSeconds()) - updatedAgo;
        return row;
    }
    // A published message of the fixture's source, one sequence number newer each time.
    PlatformChatMessageSnapshot& Add(const std::wstring& text, bool paid = false)
    {
        // The source is made on the first call and reused after that, so messages of one test
        // share a source and a test that adds none leaves the state without it.
        if (sourceId.empty())
        {
            sourceId = AddSource();
        }
        // The counter is raised while the id is built, so the lines below see the new value: the
        // first message is m1 with sequence 1 and receivedAt 1001.
        PlatformChatMessageSnapshot message =
            Message(sourceId, L"m" + std::to_wstring(++sequence), L"Ann", text,
                    paid ? PlatformChatMessageKind::SuperChat : PlatformChatMessageKind::Text);
        message.sequence = sequence;
        message.receivedAt = 1000 + sequence;
        message.isPublished = true;
        // Paid and plain messages go to different stores but draw on one counter, which is what
        // lets a test tell the order of messages across both.
        auto& store = paid ? state.paidChatHistory : state.chatHistory;
        store.push_back(std::move(message));
        // Callers change the stored message through this reference, to mark a reply or set its
        // parts, and do so before they add another.
        return store.back();
    }

    std::wstring sourceId;
    std::uint64_t sequence = 0;
};

TEST_F(ApplicationData, AnEmptyChatGivesTheColumnsAndWaits)
{
    // Each pair holds a dataset and its column count. Chat and Events expect the same width; a new
    // column means raising the count here, and the checks on the last column below catch one
    // appended at the end.
    for (const auto& [dataset, columns] :
         {std::pair{ApplicationDataDataset::Chat, 52u}, std::pair{ApplicationDataDataset::Statistics, 25u},
          std::pair{ApplicationDataDataset::Events, 52u}})
    {
        const DataSourceSnapshot snapshot = Build(Definition(dataset));
        EXPECT_EQ(snapshot.table.columns.size(), columns);
        EXPECT_EQ(snapshot.table.columnKinds.size(), columns);
        EXPECT_TRUE(snapshot.table.rows.empty());
        // No row can be selected in an empty table, hence -1 and not 0.
        EXPECT_EQ(snapshot.selectedRow, -1);
        // An empty chat is a successful result, not a failure: the state is Refreshed and the
        // status key alone says that data is still awaited.
        EXPECT_EQ(snapshot.state, DataSourceState::Refreshed);
        EXPECT_EQ(snapshot.statusKey, L"applicationData.waiting");
        EXPECT_EQ(snapshot.table.columns.front(), L"record.id");
    }
    EXPECT_EQ(Build(Definition(ApplicationDataDataset::Chat)).table.columns.back(), L"gift.assetUrl");
    EXPECT_EQ(Build(Definition(ApplicationDataDataset::Statistics)).table.columns.back(), L"broadcast.liveIndicator");
}

TEST_F(ApplicationData, StatisticsRowsCarryTheirStatusWords)
{
    // Six records go in, counting the ended one below, and three rows come out. The second b1
    // repeats a key, Facebook is unsupported and b4 has ended. The ages 61 and 60 sit on either
    // side of the stale limit, and -1 gives a record with no update time. The input is out of key
    // order so that the sort has work to do.
    state.liveMetrics = {Metrics(Kind::Twitch, L"b1", 61), Metrics(Kind::Kick, L"b2", 60),
                         Metrics(Kind::YouTube, L"b3", -1), Metrics(Kind::Twitch, L"b1", 0),
                         Metrics(Kind::Facebook, L"b5", 0)};
    LiveBroadcastMetrics ended = Metrics(Kind::YouTube, L"b4", 0);
    // Metrics has already set live to true, so this record is both live and ended; the checks on
    // it further down show that ended wins.
    ended.ended = true;
    state.liveMetrics.push_back(ended);

    const DataSourceSnapshot snapshot = Build(Definition(ApplicationDataDataset::Statistics));
    ASSERT_EQ(snapshot.table.rows.size(), 3u);
    EXPECT_EQ(snapshot.statusKey, L"applicationData.connected");
    // Sorted by id: YouTube "1:…", Twitch "2:…", Kick "4:…"; the second Twitch record is
    // the same row and the first one wins.
    EXPECT_EQ(snapshot.table.rowKeys,
              (std::vector<std::wstring>{L"1:account-1:b3", L"2:account-1:b1", L"4:account-1:b2"}));
    // The update time of b3 is 0, which reads as waiting and not as a very old, stale row.
    EXPECT_EQ(Cell(snapshot, 0, L"data.status"), L"waiting");
    EXPECT_EQ(Cell(snapshot, 0, L"statistics.totalViews.status"), L"waiting");
    // This also proves which b1 record was kept: the first is 61 seconds old and stale, while the
    // second, with age 0, would read as available.
    EXPECT_EQ(Cell(snapshot, 1, L"data.status"), L"stale");
    EXPECT_EQ(Cell(snapshot, 1, L"statistics.concurrentViewers.status"), L"stale");
    // These figures do not exist for Twitch, and that outranks the age of the row: they say
    // unsupported although the row itself is stale.
    for (const wchar_t* column : {L"statistics.totalViews.status", L"statistics.likes.status",
                                  L"statistics.dislikes.status", L"statistics.subscribers.status"})
    {
        EXPECT_EQ(Cell(snapshot, 1, column), L"unsupported") << std::wstring(column).size();
    }
    // An age of exactly 60 seconds still counts as available; one second more is stale.
    EXPECT_EQ(Cell(snapshot, 2, L"data.status"), L"available");
    // The record does hold 3 subscribers. Without includeOwnerOnlyStatistics the status says
    // accessRequired and the value cell stays empty, so the number does not reach the table.
    EXPECT_EQ(Cell(snapshot, 2, L"statistics.subscribers.status"), L"accessRequired");
    EXPECT_EQ(Cell(snapshot, 2, L"statistics.subscribers"), L"");
    EXPECT_EQ(Cell(snapshot, 2, L"broadcast.liveIndicator"), L"\u25CF LIVE");
    EXPECT_EQ(Cell(snapshot, 2, L"platform.name"), L"Kick");

    // Platform 4 is Kick, the same number that opens its row key. The limit of 1 checks the order
    // of work as well: the platform filter has to run before the cut, or the YouTube row with the
    // smaller key would take the only place.
    DataSourceDefinition owner = Definition(ApplicationDataDataset::Statistics, 1);
    owner.applicationData.includeOwnerOnlyStatistics = true;
    owner.applicationData.platform = 4;
    const DataSourceSnapshot kick = Build(owner);
    ASSERT_EQ(kick.table.rows.size(), 1u);
    EXPECT_EQ(Cell(kick, 0, L"statistics.subscribers"), L"3");
    EXPECT_EQ(Cell(kick, 0, L"statistics.subscribers.status"), L"available");

    // The ended broadcast is shown only when named.
    DataSourceDefinition named = Definition(ApplicationDataDataset::Statistics);
    named.applicationData.broadcastId = L"b4";
    const DataSourceSnapshot endedRow = Build(named);
    ASSERT_EQ(endedRow.table.rows.size(), 1u);
    // The record was updated just now, yet it reads ended and not available, and its live
    // indicator is empty although live is still true.
    EXPECT_EQ(Cell(endedRow, 0, L"data.status"), L"ended");
    EXPECT_EQ(Cell(endedRow, 0, L"broadcast.liveIndicator"), L"");

    // One row at most: the smallest id.
    EXPECT_EQ(Build(Definition(ApplicationDataDataset::Statistics, 1)).table.rowKeys,
              std::vector<std::wstring>{L"1:account-1:b3"});
}

TEST_F(ApplicationData, UnsupportedPlatformsAreUnavailable)
{
    // The chat state is empty here, as in the first test, where the answer was Refreshed and
    // waiting. Only the platform number differs, 5 for statistics and 6 for chat, so Unavailable
    // must come from the platform and not from the lack of data.
    DataSourceDefinition facebook = Definition(ApplicationDataDataset::Statistics);
    facebook.applicationData.platform = 5;
    DataSourceDefinition vimeo = Definition(ApplicationDataDataset::Chat);
    vimeo.applicationData.platform = 6;
    for (const DataSourceDefinition& definition : {facebook, vimeo})
    {
        const DataSourceSnapshot snapshot = Build(definition);
        EXPECT_EQ(snapshot.state, DataSourceState::Unavailable);
        EXPECT_EQ(snapshot.statusKey, L"applicationData.unsupported");
    }
}

TEST_F(ApplicationData, MessagesAreTheNewestThatPassTheFilters)
{
    // The messages get sequences 1 to 5 and receive times 1001 to 1005; "two" lands in the paid
    // store, the rest in the plain one.
    Add(L"one");
    Add(L"two", true);
    Add(L"three");
    Add(L"four");
    Add(L"five");
    // Rows run from newest to oldest, so a limit of 3 keeps five, four and three, and drops the
    // older ones.
    const DataSourceSnapshot three = Build(Definition(ApplicationDataDataset::Chat, 3));
    ASSERT_EQ(three.table.rows.size(), 3u);
    EXPECT_EQ(Cell(three, 0, L"message.text"), L"five");
    EXPECT_EQ(Cell(three, 2, L"message.text"), L"three");
    // The snapshot's time equals the receive time of its newest message, 1000 + 5.
    EXPECT_EQ(three.updatedAt, 1005u);
    EXPECT_EQ(Cell(three, 0, L"record.type"), L"chat.message");

    // Paid messages come from the other store, in sequence order.
    DataSourceDefinition paid = Definition(ApplicationDataDataset::Chat);
    // Filter 2 leaves the paid messages, one out of five.
    paid.applicationData.messageFilter = 2;
    const DataSourceSnapshot paidOnly = Build(paid);
    ASSERT_EQ(paidOnly.table.rows.size(), 1u);
    EXPECT_EQ(Cell(paidOnly, 0, L"message.text"), L"two");
    EXPECT_EQ(Cell(paidOnly, 0, L"record.type"), L"superChat");
    // The Events dataset needs no filter to narrow the same five messages to one row.
    EXPECT_EQ(Build(Definition(ApplicationDataDataset::Events)).table.rows.size(), 1u);

    // Nothing on air: the broadcast filter keeps nothing.
    DataSourceDefinition onAir = Definition(ApplicationDataDataset::Chat);
    onAir.applicationData.messageFilter = 4;
    EXPECT_TRUE(Build(onAir).table.rows.empty());

    // A reply that is not paid waits for conversations to be included.
    Add(L"a reply").isReply = true;
    // The reply has sequence 6 and is the newest message, yet the single row is "five". Filtering
    // therefore comes before the row limit; the other way round the reply would use up the limit
    // and the table would be empty.
    EXPECT_EQ(Cell(Build(Definition(ApplicationDataDataset::Chat, 1)), 0, L"message.text"), L"five");
    DataSourceDefinition conversations = Definition(ApplicationDataDataset::Chat, 1);
    conversations.applicationData.includeConversations = true;
    EXPECT_EQ(Cell(Build(conversations), 0, L"message.text"), L"a reply");
}

TEST_F(ApplicationData, PartsAreWrittenAsJsonAndColumnsCanBeSelected)
{
    PlatformChatMessageSnapshot& message = Add(L"x");
    // The first part holds quotes and a line break, which JSON has to escape. The second holds
    // half of a surrogate pair, which is not a character by itself; its text is expected to come
    // out empty while the address and alt text survive.
    message.parts = {{L"say \"hi\"\n", L"", L"", false, L""},
                     {std::wstring(1, static_cast<wchar_t>(0xD800)), L"https://img.test/a.png", L"alt", true, L""}};
    const DataSourceSnapshot snapshot = Build(Definition(ApplicationDataDataset::Chat));
    // In these raw literals the backslashes are real characters of the result. The two pieces join
    // into one string, so the array is written without any space or line break between its
    // objects.
    EXPECT_EQ(Cell(snapshot, 0, L"message.parts"),
              LR"([{"text":"say \"hi\"\n","image":"","url":"","alt":"","isImage":false},)"
              LR"({"text":"","image":"","url":"https://img.test/a.png","alt":"alt","isImage":true}])");

    DataSourceDefinition selected = Definition(ApplicationDataDataset::Chat);
    selected.selectColumns = true;
    // The names are listed against the table's own order on purpose: the result keeps the table's
    // order, author.name before message.text, whatever the order of the selection.
    selected.selectedColumns = {L"message.text", L"author.name"};
    const DataSourceSnapshot narrowed = Build(selected);
    EXPECT_EQ(narrowed.table.columns, (std::vector<std::wstring>{L"author.name", L"message.text"}));
    // Kinds, like cells, are narrowed together with the columns, so index i means the same column
    // in all three.
    EXPECT_EQ(narrowed.table.columnKinds, (std::vector<std::int32_t>{0, 0}));
    ASSERT_EQ(narrowed.table.rows.size(), 1u);
    EXPECT_EQ(narrowed.table.rows[0], (std::vector<std::wstring>{L"Ann", L"x"}));
    // Row keys do not depend on the selected columns, so a row keeps its identity when the
    // selection changes.
    EXPECT_EQ(narrowed.table.rowKeys, snapshot.table.rowKeys);
}

TEST(ApplicationDataSession, WidgetSnapshotsKeepTheirRevisionUntilTheMetricsMove)
{
    using Native::Integrations::IntegrationsSession;
    using Native::Integrations::IntegrationsSessionTestAccess;
    IntegrationsSession session;
    Native::Integrations::IntegrationsSessionConfig config;
    // The lookups with an empty collection name below are answered for this collection.
    config.activeCollectionId = [] { return std::wstring(L"collection-1"); };
    IntegrationsSessionTestAccess::Configure(session, std::move(config));
    // Not running: no widget data.
    EXPECT_EQ(session.WidgetDataSnapshot(2, L""), nullptr);
    IntegrationsSessionTestAccess::Locked(session, [&] { IntegrationsSessionTestAccess::SetRunning(session, true); });
    IntegrationsSessionTestAccess::WithPlatformChat(session,
                                                    [](Native::Integrations::PlatformChatState& chat)
                                                    {
                                                        LiveBroadcastMetrics row;
                                                        row.kind =
                                                            Native::Integrations::PlatformChatProviderKind::Twitch;
                                                        row.providerAccountId = L"acct";
                                                        row.collectionId = L"collection-1";
                                                        row.broadcastId = L"b";
                                                        row.concurrentViewers = 5;
                                                        chat.liveMetrics.push_back(row);
                                                        // Raising the revision is what announces a change of
                                                        // the metrics; code that edits liveMetrics has to do
                                                        // it as well.
                                                        ++chat.liveMetricsRevision;
                                                    });
    const auto first = session.WidgetDataSnapshot(2, L"");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->table.rows.size(), 1u);
    // Naming the collection gives the very same snapshot as leaving it empty. The comparison is of
    // pointers, so nothing was rebuilt in between.
    EXPECT_EQ(session.WidgetDataSnapshot(2, L"collection-1"), first);
    EXPECT_EQ(session.WidgetDataSnapshot(2, L"collection-2"), nullptr);
    EXPECT_EQ(session.WidgetDataSnapshot(4, L""), nullptr);
    // The revision moves while the rows stay as they were. That is enough for a widget snapshot to
    // get a higher revision, unlike the stored source in the next test, which compares content.
    IntegrationsSessionTestAccess::WithPlatformChat(session, [](Native::Integrations::PlatformChatState& chat)
                                                    { ++chat.liveMetricsRevision; });
    const auto second = session.WidgetDataSnapshot(2, L"");
    ASSERT_NE(second, nullptr);
    // The first snapshot is still read after the second was handed out, so a rebuild must not
    // alter or free one that a caller holds.
    EXPECT_GT(second->revision, first->revision);
    IntegrationsSessionTestAccess::Locked(session, [&] { IntegrationsSessionTestAccess::SetRunning(session, false); });
}

TEST(ApplicationDataSession, AStoredSourceIsRebuiltOnlyWhenItsContentChanges)
{
    using Native::Integrations::IntegrationsSession;
    using Native::Integrations::IntegrationsSessionTestAccess;
    IntegrationsSession session;
    DataSourceDefinition definition;
    definition.id = L"stats";
    definition.kind = DataSourceKind::Provider;
    definition.collectionId = L"collection-1";
    definition.applicationData.dataset = 2;
    IntegrationsSessionTestAccess::Put(session, definition);
    // The whole list is replaced and the revision raised on every call, even for an unchanged
    // number. This lets the test move the metrics revision without changing the content.
    const auto setViewers = [&](std::uint64_t viewers)
    {
        IntegrationsSessionTestAccess::WithPlatformChat(session,
                                                        [&](Native::Integrations::PlatformChatState& chat)
                                                        {
                                                            LiveBroadcastMetrics row;
                                                            row.kind =
                                                                Native::Integrations::PlatformChatProviderKind::Twitch;
                                                            row.providerAccountId = L"acct";
                                                            row.collectionId = L"collection-1";
                                                            row.broadcastId = L"b";
                                                            row.concurrentViewers = viewers;
                                                            chat.liveMetrics = {row};
                                                            ++chat.liveMetricsRevision;
                                                        });
    };
    const auto revision = [&]
    {
        std::uint64_t value = 0;
        IntegrationsSessionTestAccess::WithRecord(
            session, L"stats", [&](IntegrationsSession::Record& record) { value = record.snapshot.revision; });
        return value;
    };
    setViewers(5);
    IntegrationsSessionTestAccess::Locked(session, [&] { session.RefreshApplicationDataLocked(false); });
    const std::uint64_t built = revision();
    std::wstring viewers;
    IntegrationsSessionTestAccess::WithRecord(session, L"stats",
                                              [&](IntegrationsSession::Record& record)
                                              {
                                                  // An ASSERT inside a lambda leaves only the lambda.
                                                  // If it fails, viewers stays empty and the check
                                                  // after the call fails too.
                                                  ASSERT_EQ(record.snapshot.table.rows.size(), 1u);
                                                  // The cell is read by position: index 11 is the
                                                  // concurrent viewers. A column inserted before it in
                                                  // the statistics table shifts this index.
                                                  viewers = record.snapshot.table.rows[0][11];
                                              });
    EXPECT_EQ(viewers, L"5");
    // Nothing has changed since the first build, so the revision has to stay, here with the
    // argument true.
    IntegrationsSessionTestAccess::Locked(session, [&] { session.RefreshApplicationDataLocked(true); });
    EXPECT_EQ(revision(), built);
    // The same 5 viewers under a newer metrics revision: the rebuilt content is equal, so the data
    // revision must not move. Only the 6 below makes it rise.
    setViewers(5);
    IntegrationsSessionTestAccess::Locked(session, [&] { session.RefreshApplicationDataLocked(false); });
    EXPECT_EQ(revision(), built);
    setViewers(6);
    IntegrationsSessionTestAccess::Locked(session, [&] { session.RefreshApplicationDataLocked(false); });
    EXPECT_GT(revision(), built);
}

} // namespace
} // namespace Orvex::Tests::Integrations
