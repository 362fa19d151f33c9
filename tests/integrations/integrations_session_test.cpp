/*
 * Drives an integrations session through start, refresh, row advance, snapshot and shutdown.
 * Records are put straight into the session; where its threads must work on them, they are first
 * saved as the store file that Start then loads. Due times come from a virtual clock and can be
 * compared as exact seconds, while real polling serves to wait for the worker threads. Session
 * methods ending in Locked expect the mutex to be held, so they are called through the fixture's
 * access helper. The last test needs no session and checks the system clock during process exit.
 */
#include "foundation/network/HttpClient.h"
#include "integrations_session_fixture.h"
#include "integrations_test_support.h"
#include "runtime/integrations/IntegrationsClock.h"
#include "tests/foundation/support/H_TestServers.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cwchar>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Tests::Integrations
{
namespace
{

using Native::Integrations::DataSourceDefinition;
using Native::Integrations::DataSourceKind;
using Native::Integrations::DataSourceSnapshot;
using Native::Integrations::DataSourceState;
using Native::Integrations::DataTable;
using Session = Native::Integrations::IntegrationsSession;
using Native::Integrations::IntegrationsSessionConfig;
using Native::Integrations::IntegrationsSessionTestAccess;
using Native::Integrations::IntegrationStatusCode;

// The remaining fields keep their defaults, among them the five-second intervals, so a test that
// depends on timing sets its own flags and intervals. The id is passed on as given; Put normalizes
// it.
DataSourceDefinition Source(const std::wstring& id, const std::wstring& name, const std::filesystem::path& path = {},
                            const std::wstring& collection = L"show")
{
    DataSourceDefinition definition;
    definition.id = id;
    definition.collectionId = collection;
    definition.name = name;
    definition.kind = DataSourceKind::Csv;
    definition.path = path;
    return definition;
}

// Each cell holds its row number as text, so Rows(3) gives "0", "1" and "2". Rows(0) gives a table
// with a column but no rows.
DataTable Rows(std::size_t count)
{
    DataTable table;
    table.columns = {L"Name"};
    for (std::size_t i = 0; i < count; ++i)
    {
        table.rows.push_back({std::to_wstring(i)});
    }
    return table;
}

// Start refuses a configuration without a secret store, so each call supplies a new one in memory
// and no key passes from one session to another.
IntegrationsSessionConfig Config()
{
    IntegrationsSessionConfig config;
    config.secretStore = std::make_shared<MemorySecretStore>();
    return config;
}

// Returns a copy, so a test must call it again to see later changes. The id must be in normalized
// form, such as "people". A missing id is recorded as a test failure at once, even when the call
// sits inside a polling condition that would hold later.
DataSourceSnapshot Find(const Session& session, const std::wstring& id, const std::wstring& collection = L"show")
{
    // The largest 64-bit value stands for a revision the caller cannot already have, so the
    // snapshot comes with its sources instead of being cut short as unchanged.
    for (const DataSourceSnapshot& source : session.Snapshot(collection, ~std::uint64_t{0}).dataSources)
    {
        if (source.definition.id == id)
        {
            return source;
        }
    }
    ADD_FAILURE() << "no data source " << std::string(id.begin(), id.end());
    return {};
}

// Requests may reach loopback addresses only while a test runs.
struct LoopbackOnly
{
    LoopbackOnly() { Platform::Network::SetLoopbackAddressOnlyGuard(true); }
    // Runs on an early return from a failed ASSERT too, so the guard does not stay on for later
    // tests.
    ~LoopbackOnly() { Platform::Network::SetLoopbackAddressOnlyGuard(false); }
};

// The fixture takes the name of the class it tests, which is why the tests refer to that class as
// Session.
class IntegrationsSession : public ::testing::Test
{
protected:
    // Members are constructed before this body runs, so the folder exists when the variable is
    // set. Sessions are created later, inside the tests, and so find the temporary data folder.
    IntegrationsSession() { environment.Set("XDG_DATA_HOME", dataRoot.Path().string()); }

    // Starts `session` over a store file holding the records put into it.
    void StartFromStore(Session& session)
    {
        // The save has to come first because Start reads the file. A failed ASSERT here returns
        // from this helper, not from the test that called it.
        ASSERT_TRUE(IntegrationsSessionTestAccess::SaveAsStore(session).Succeeded());
        ASSERT_TRUE(session.Start(Config()).Succeeded());
    }

    // Declared first and therefore destroyed last. A session local to a test body is gone before
    // the clock override is removed.
    VirtualClock clock;
    TemporaryFolder folder;
    TemporaryFolder dataRoot;
    ScopedEnvironment environment;
};

TEST_F(IntegrationsSession, StartWithoutSecretStoreRefusesAndStartsNothing)
{
    Session session;
    // Counted before Start, so an equal count afterwards shows that the refusal left no thread
    // behind.
    const std::size_t threads = ProcessThreadCount();
    const auto status = session.Start(IntegrationsSessionConfig{});
    EXPECT_EQ(status.code, IntegrationStatusCode::CredentialStorageUnavailable);
    EXPECT_EQ(status.message, L"Integration credential storage is unavailable.");
    EXPECT_EQ(status.localizationKey, L"native.330095cd4f8c3e92");
    EXPECT_FALSE(session.Running());
    EXPECT_EQ(ProcessThreadCount(), threads);
}

// Two data-source workers, the chat image worker, the live metrics worker, nine chat
// provider loops and the scheduler.
constexpr std::size_t kSessionThreads = 14;

TEST_F(IntegrationsSession, StartRefreshesEverySourceAndShutdownEndsTheThreads)
{
    const auto path = WriteFile(folder, "people.csv", "Name\nAda\nGrace\n");
    Session session;
    // The padded, capitalized id is stored as "people", the form the lookups below use.
    IntegrationsSessionTestAccess::Put(session, Source(L"  People ", L"People", path));
    IntegrationsSessionTestAccess::Put(session, Source(L"missing", L"Missing", folder.Path() / "absent.csv"));

    ASSERT_TRUE(IntegrationsSessionTestAccess::SaveAsStore(session).Succeeded());
    // Taken right before Start, so the difference is the session's own threads.
    const std::size_t threads = ProcessThreadCount();
    const auto status = session.Start(Config());
    ASSERT_TRUE(status.Succeeded());
    EXPECT_EQ(status.message, L"Integrations started.");
    EXPECT_TRUE(session.Running());
    EXPECT_EQ(ProcessThreadCount(), threads + kSessionThreads);

    // The refreshes run on worker threads and finish in no fixed order, so both end states are
    // awaited before the fields are compared. A failed read is an end state as well.
    ASSERT_TRUE(WaitFor([&] { return Find(session, L"people").state == DataSourceState::Refreshed; }));
    ASSERT_TRUE(WaitFor([&] { return Find(session, L"missing").state == DataSourceState::RefreshFailed; }));
    const DataSourceSnapshot people = Find(session, L"people");
    EXPECT_EQ(people.table.rows.size(), 2u);
    // Holds when at least one of the two is set: a key or a message.
    EXPECT_EQ(people.statusKey.empty() && people.statusMessage.empty(), false);
    EXPECT_EQ(people.updatedAt, clock.NowSeconds());
    const DataSourceSnapshot missing = Find(session, L"missing");
    EXPECT_TRUE(missing.table.rows.empty());
    // A source that has never been read successfully keeps 0 as its update time.
    EXPECT_EQ(missing.updatedAt, 0u);

    session.StartScheduler();
    EXPECT_EQ(ProcessThreadCount(), threads + kSessionThreads) << "a second StartScheduler starts no second set";

    // The thread count is compared as soon as Shutdown returns, so Shutdown has to wait for its
    // threads to end and not merely signal them.
    session.Shutdown();
    EXPECT_FALSE(session.Running());
    EXPECT_EQ(ProcessThreadCount(), threads);
    const std::uint64_t revision = session.Revision();
    session.Shutdown();
    EXPECT_EQ(session.Revision(), revision) << "a second shutdown changes nothing";
}

TEST_F(IntegrationsSession, RefreshQueueHoldsEachIdOnceAndAtMost256)
{
    Session session;
    // One record more than the queue takes. The session is not started, so no worker removes
    // entries while they are counted.
    for (int i = 0; i < 257; ++i)
    {
        IntegrationsSessionTestAccess::Put(session, Source(L"s" + std::to_wstring(i), L"S"));
    }
    IntegrationsSessionTestAccess::Locked(session,
                                          [&]
                                          {
                                              // The repeated id and the id without a record are
                                              // both ignored, so three calls leave one entry.
                                              session.QueueDataSourceRefreshLocked(L"s0");
                                              session.QueueDataSourceRefreshLocked(L"s0");
                                              session.QueueDataSourceRefreshLocked(L"unknown");
                                          });
    EXPECT_EQ(IntegrationsSessionTestAccess::QueuedRefreshes(session), 1u);
    IntegrationsSessionTestAccess::Locked(session,
                                          [&]
                                          {
                                              // "s0" is still queued from above and adds nothing.
                                              // "s1" to "s255" bring the queue from 1 to 256, and
                                              // "s256" finds it full.
                                              for (int i = 0; i < 257; ++i)
                                              {
                                                  session.QueueDataSourceRefreshLocked(L"s" + std::to_wstring(i));
                                              }
                                          });
    EXPECT_EQ(IntegrationsSessionTestAccess::QueuedRefreshes(session), 256u);
}

TEST_F(IntegrationsSession, StartOf256SourcesRefreshesThemAll)
{
    const auto path = WriteFile(folder, "one.csv", "Name\nAda\n");
    Session session;
    for (int i = 0; i < 256; ++i)
    {
        // 256 sources fill the refresh queue exactly, so every one of them must get a place when
        // the session starts.
        IntegrationsSessionTestAccess::Put(session, Source(L"s" + std::to_wstring(i), L"S", path));
    }
    StartFromStore(session);
    ASSERT_TRUE(WaitFor(
        [&]
        {
            for (const DataSourceSnapshot& source : session.Snapshot(L"show", 0).dataSources)
            {
                if (source.state != DataSourceState::Refreshed)
                {
                    return false;
                }
            }
            return true;
        }));
}

TEST_F(IntegrationsSession, DueTimesFollowTheFlagsIntervalsAndRows)
{
    struct Case
    {
        const char* name;
        bool autoRefresh;
        std::uint32_t refreshInterval;
        bool autoNext;
        std::uint32_t rowInterval;
        std::size_t rows;
        std::uint64_t refreshAt;
        std::uint64_t rowAt;
    };
    // Times are absolute seconds counted from 1000: an interval of 30 gives 1030 and one of 7
    // gives 1007, while 0 means nothing is scheduled. An empty table stops the row advance but not
    // the refresh.
    const Case cases[] = {
        {"both on", true, 30, true, 7, 2, 1030, 1007},     {"refresh interval 0", true, 0, true, 7, 2, 0, 1007},
        {"flags off", false, 30, false, 7, 2, 0, 0},       {"no rows", true, 30, true, 7, 0, 1030, 0},
        {"row interval 0", true, 30, true, 0, 2, 1030, 0},
    };
    Session session;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DataSourceDefinition definition = Source(L"a", L"A");
        definition.autoRefresh = c.autoRefresh;
        definition.refreshIntervalSeconds = c.refreshInterval;
        definition.autoNext = c.autoNext;
        definition.rowIntervalSeconds = c.rowInterval;
        // Replaces the whole record "a", so no due time from the previous case remains.
        IntegrationsSessionTestAccess::Put(session, definition, Rows(c.rows));
        IntegrationsSessionTestAccess::WithRecord(
            session, L"a",
            [&](Session::Record& record)
            {
                EXPECT_EQ(session.ScheduleNextRefreshLocked(record, 1000), c.refreshAt);
                EXPECT_EQ(record.snapshot.nextRefreshAt, c.refreshAt);
                EXPECT_EQ(session.ScheduleNextRowAdvanceLocked(record, 1000), c.rowAt);
                EXPECT_EQ(record.snapshot.nextRowAdvanceAt, c.rowAt);
            });
    }
}

TEST_F(IntegrationsSession, DueIdsSkipRefreshingUnsetAndFutureTimes)
{
    Session session;
    struct Case
    {
        const wchar_t* id;
        bool autoOn;
        std::uint32_t interval;
        std::uint64_t next;
        DataSourceState state;
        bool due;
    };
    // The lists are asked for at time 200. A due time of 200 already counts and 201 does not. The
    // value 0 is smaller than both but means unset, so it must not be taken as long overdue.
    const Case cases[] = {
        {L"due", true, 5, 100, DataSourceState::Refreshed, true},
        {L"exactly-now", true, 5, 200, DataSourceState::Ready, true},
        {L"future", true, 5, 201, DataSourceState::Refreshed, false},
        {L"unset", true, 5, 0, DataSourceState::Refreshed, false},
        {L"interval-0", true, 0, 100, DataSourceState::Refreshed, false},
        {L"off", false, 5, 100, DataSourceState::Refreshed, false},
        {L"refreshing", true, 5, 100, DataSourceState::Refreshing, false},
    };
    for (const Case& c : cases)
    {
        DataSourceDefinition definition = Source(c.id, c.id);
        definition.autoRefresh = c.autoOn;
        definition.refreshIntervalSeconds = c.interval;
        // The same flag, interval and due time feed both the refresh and the row advance, so one
        // table checks both lists.
        definition.autoNext = c.autoOn;
        definition.rowIntervalSeconds = c.interval;
        IntegrationsSessionTestAccess::Put(session, definition, Rows(1));
        // Put sets the state to Ready and leaves the due times at their defaults, so the values of
        // the case are written afterwards.
        IntegrationsSessionTestAccess::WithRecord(session, c.id,
                                                  [&](Session::Record& record)
                                                  {
                                                      record.snapshot.nextRefreshAt = c.next;
                                                      record.snapshot.nextRowAdvanceAt = c.next;
                                                      record.snapshot.state = c.state;
                                                  });
    }
    std::vector<std::wstring> refreshes;
    std::vector<std::wstring> advances;
    IntegrationsSessionTestAccess::Locked(session,
                                          [&]
                                          {
                                              refreshes = session.DueDataSourceIds(200);
                                              advances = session.DueRowAdvanceDataSourceIds(200);
                                          });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.id, c.id + std::wcslen(c.id)));
        // Counting, rather than searching, also catches an id that is listed twice.
        EXPECT_EQ(std::count(refreshes.begin(), refreshes.end(), c.id), c.due ? 1 : 0);
        // A refresh in flight does not hold back the row advance.
        const bool advanceDue = c.due || c.state == DataSourceState::Refreshing;
        EXPECT_EQ(std::count(advances.begin(), advances.end(), c.id), advanceDue ? 1 : 0);
    }
}

TEST_F(IntegrationsSession, RowAdvanceWalksTheRowsThenStopsOrWraps)
{
    for (const bool loop : {false, true})
    {
        SCOPED_TRACE(loop ? "looping" : "not looping");
        Session session;
        DataSourceDefinition definition = Source(L"a", L"A");
        definition.autoNext = true;
        definition.rowIntervalSeconds = 10;
        definition.loopRows = loop;
        // The selection starts at -1, so the first advance lands on row 0 rather than skipping it.
        IntegrationsSessionTestAccess::Put(session, definition, Rows(3));
        std::vector<std::int32_t> rows;
        std::vector<std::uint64_t> nexts;
        std::vector<bool> changed;
        IntegrationsSessionTestAccess::WithRecord(session, L"a",
                                                  [&](Session::Record& record)
                                                  {
                                                      for (std::uint64_t now = 100; now < 150; now += 10)
                                                      {
                                                          const std::uint64_t before = record.snapshot.revision;
                                                          changed.push_back(
                                                              session.AdvanceSelectedRowLocked(record, now));
                                                          // The revision must move exactly when the method
                                                          // reports a change. Snapshot leaves out the sources
                                                          // for a caller whose revision is current, so a
                                                          // change without a new revision would go unseen.
                                                          EXPECT_EQ(record.snapshot.revision != before, changed.back());
                                                          rows.push_back(record.snapshot.selectedRow);
                                                          nexts.push_back(record.snapshot.nextRowAdvanceAt);
                                                      }
                                                  });
        if (loop)
        {
            // At 130 the selection goes from row 2 back to 0 and the next advance is set for 140,
            // so wrapping costs no extra interval.
            EXPECT_EQ(rows, (std::vector<std::int32_t>{0, 1, 2, 0, 1}));
            EXPECT_EQ(nexts, (std::vector<std::uint64_t>{110, 120, 130, 140, 150}));
            EXPECT_EQ(changed, (std::vector<bool>{true, true, true, true, true}));
        }
        else
        {
            // Row 2 is reached at 120 with the next step due at 130. At 130 there is no further
            // row: the selection stays, but clearing the due time still counts as a change. At 140
            // nothing is left to change, hence the single false.
            EXPECT_EQ(rows, (std::vector<std::int32_t>{0, 1, 2, 2, 2}));
            EXPECT_EQ(nexts, (std::vector<std::uint64_t>{110, 120, 130, 0, 0}));
            EXPECT_EQ(changed, (std::vector<bool>{true, true, true, true, false}));
        }
    }
}

TEST_F(IntegrationsSession, RowAdvanceWithoutRowsClearsTheDueTimeOnce)
{
    Session session;
    DataSourceDefinition definition = Source(L"a", L"A");
    definition.autoNext = true;
    definition.rowIntervalSeconds = 10;
    IntegrationsSessionTestAccess::Put(session, definition);
    IntegrationsSessionTestAccess::WithRecord(session, L"a",
                                              [&](Session::Record& record)
                                              {
                                                  // A leftover due time is planted by hand. The first
                                                  // call clears it and reports a change; the second
                                                  // finds 0 already there and reports none, so an
                                                  // empty table does not raise the revision on each
                                                  // call.
                                                  record.snapshot.nextRowAdvanceAt = 50;
                                                  EXPECT_TRUE(session.AdvanceSelectedRowLocked(record, 100));
                                                  EXPECT_EQ(record.snapshot.nextRowAdvanceAt, 0u);
                                                  EXPECT_EQ(record.snapshot.selectedRow, -1);
                                                  EXPECT_FALSE(session.AdvanceSelectedRowLocked(record, 110));
                                              });
}

TEST_F(IntegrationsSession, SnapshotSortsOneCollectionByNameAndSkipsAKnownRevision)
{
    Session session;
    IntegrationsSessionTestAccess::Put(session, Source(L"1", L"beta"));
    IntegrationsSessionTestAccess::Put(session, Source(L"2", L"Beta"));
    IntegrationsSessionTestAccess::Put(session, Source(L"3", L"be"));
    IntegrationsSessionTestAccess::Put(session, Source(L"4", L"alpha"));
    IntegrationsSessionTestAccess::Put(session, Source(L"5", L"aaa", {}, L"other"));
    IntegrationsSessionTestAccess::Put(session, Source(L"6", L"zzz", {}, L"Show"));

    // 99 is simply a revision other than the current one, which makes the snapshot carry its
    // sources.
    const auto snapshot = session.Snapshot(L"show", 99);
    EXPECT_EQ(snapshot.revision, session.Revision());
    std::vector<std::wstring> names;
    for (const DataSourceSnapshot& source : snapshot.dataSources)
    {
        names.push_back(source.definition.name);
    }
    // Names are ordered by character value, so "Beta" comes before "alpha", and "be" comes before
    // the longer "beta". The source in "Show" is absent because collection names are compared with
    // their case.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Beta", L"alpha", L"be", L"beta"}));

    // An empty list together with the current revision means unchanged, not that the collection is
    // empty. A caller has to compare revisions before dropping what it holds.
    const auto known = session.Snapshot(L"show", session.Revision());
    EXPECT_EQ(known.revision, session.Revision());
    EXPECT_TRUE(known.dataSources.empty());
    // An empty collection name selects nothing; it does not stand for all collections.
    EXPECT_TRUE(session.Snapshot(L"", 99).dataSources.empty());
}

TEST_F(IntegrationsSession, SchedulerRefreshesAndAdvancesRowsAtTheirDueTimes)
{
    const auto path = WriteFile(folder, "rows.csv", "Name\nA\nB\nC\n");
    Session session;
    DataSourceDefinition definition = Source(L"rows", L"Rows", path);
    definition.autoRefresh = true;
    definition.refreshIntervalSeconds = 60;
    definition.autoNext = true;
    definition.rowIntervalSeconds = 5;
    definition.loopRows = false;
    IntegrationsSessionTestAccess::Put(session, definition);
    StartFromStore(session);
    // Start does not move the wall time, so this is also the moment of the first refresh and the
    // base for the due times below.
    const std::uint64_t started = clock.NowSeconds();
    ASSERT_TRUE(WaitFor([&] { return Find(session, L"rows").table.rows.size() == 3; }));
    DataSourceSnapshot rows = Find(session, L"rows");
    // Loading a table selects no row; the first timed advance does.
    EXPECT_EQ(rows.selectedRow, -1);
    EXPECT_EQ(rows.nextRefreshAt, started + 60);
    EXPECT_EQ(rows.nextRowAdvanceAt, started + 5);

    for (const std::int32_t expected : {0, 1, 2})
    {
        // Moves the wall time onto the due moment. PumpUntil then adds steady time alone, so the
        // scheduler keeps passing while the wall time stands still and the next due time is
        // exactly five seconds later.
        clock.AdvanceSeconds(5);
        ASSERT_TRUE(PumpUntil(clock, [&] { return Find(session, L"rows").selectedRow == expected; })) << expected;
        EXPECT_EQ(Find(session, L"rows").nextRowAdvanceAt, clock.NowSeconds() + 5);
    }
    clock.AdvanceSeconds(5);
    ASSERT_TRUE(PumpUntil(clock, [&] { return Find(session, L"rows").nextRowAdvanceAt == 0; }));
    EXPECT_EQ(Find(session, L"rows").selectedRow, 2) << "without looping the last row stays";

    // The file grows now, 20 seconds after the start, but the new row must stay unseen until the
    // refresh at 60. The next step brings the time to 59 and the one after it to 60.
    WriteFile(folder, "rows.csv", "Name\nA\nB\nC\nD\n");
    clock.AdvanceSeconds(39);
    // Twenty passes give the scheduler two seconds of steady time in which to refresh too early,
    // without changing the wall time that decides what is due.
    for (int pass = 0; pass < 20; ++pass)
    {
        clock.AdvanceSteadyPass();
    }
    EXPECT_EQ(Find(session, L"rows").table.rows.size(), 3u) << "not due before its interval";
    clock.AdvanceSeconds(1);
    ASSERT_TRUE(PumpUntil(clock, [&] { return Find(session, L"rows").table.rows.size() == 4; }));
    // At 60 seconds the next refresh is set to 60 + 60 = 120 and the stopped row advance to 60 + 5
    // = 65. Row 2 still exists among the four rows, so it stays selected.
    rows = Find(session, L"rows");
    EXPECT_EQ(rows.updatedAt, started + 60);
    EXPECT_EQ(rows.nextRefreshAt, started + 120);
    EXPECT_EQ(rows.selectedRow, 2) << "the selection inside the new table stays";
    EXPECT_EQ(rows.nextRowAdvanceAt, started + 65) << "a stopped advance restarts when a refresh brings rows";
    session.Shutdown();
}

TEST_F(IntegrationsSession, SchedulerPassCallsTheHookAndSurvivesItsException)
{
    Session session;
    std::atomic<int> calls{0};
    IntegrationsSessionConfig config = Config();
    // Runs on the scheduler thread while the test reads the counter, hence the atomic. Every call
    // throws, so reaching a second and a third call proves that the loop goes on.
    config.schedulerTickHook = [&](Session& passed)
    {
        EXPECT_EQ(&passed, &session);
        ++calls;
        throw std::runtime_error("hook");
    };
    ASSERT_TRUE(session.Start(std::move(config)).Succeeded());
    for (int pass = 1; pass <= 3; ++pass)
    {
        ASSERT_TRUE(PumpUntil(clock, [&] { return calls.load() >= pass; })) << pass;
    }
    // The hook refers to the local counter, which is destroyed before the session because it was
    // declared after it. Ending the scheduler here keeps the hook from running on a counter that
    // is gone.
    session.Shutdown();
}

TEST_F(IntegrationsSession, RefreshRefusalsAndAFailedReadEmptyTheTable)
{
    const auto path = WriteFile(folder, "two.csv", "Name\nA\nB\n");
    Session session;
    // Starts with six rows and row 2 selected. That index is valid now but falls outside the two
    // rows the file holds.
    IntegrationsSessionTestAccess::Put(session, Source(L"two", L"Two", path), Rows(6), 2);

    struct Refusal
    {
        const wchar_t* id;
        const wchar_t* collection;
        IntegrationStatusCode code;
        const wchar_t* key;
    };
    // A blank id is an argument error and not a failed lookup. An unknown id and a known id in
    // another collection share the code NotFound, so the key alone tells them apart.
    const Refusal refusals[] = {
        {L"  ", L"", IntegrationStatusCode::InvalidArgument, L"native.d1ff81ca235ad668"},
        {L"nope", L"", IntegrationStatusCode::NotFound, L"native.IntegrationsSession.9829caff5199"},
        {L"two", L"other", IntegrationStatusCode::NotFound,
         L"dataSources.collection.sourceUnavailable.IntegrationsSession.RefreshDataSource"},
    };
    for (const Refusal& refusal : refusals)
    {
        const auto status = session.RefreshDataSource(refusal.id, nullptr, refusal.collection);
        EXPECT_EQ(status.code, refusal.code);
        EXPECT_EQ(status.localizationKey, refusal.key);
        EXPECT_FALSE(status.message.empty());
    }

    DataSourceSnapshot output;
    // The id is trimmed and lowered before the lookup, so " TWO " finds "two".
    ASSERT_TRUE(session.RefreshDataSource(L" TWO ", &output, L"show").Succeeded());
    EXPECT_EQ(output.table.rows.size(), 2u);
    EXPECT_EQ(output.selectedRow, -1) << "row 2 lies just beyond the new table";
    EXPECT_EQ(output.state, DataSourceState::Refreshed);
    EXPECT_EQ(output.revision, session.Revision());

    // With the file gone the refresh fails, yet the output is still filled in. The two rows read
    // before are dropped rather than kept as old data.
    std::filesystem::remove(path);
    const auto failed = session.RefreshDataSource(L"two", &output);
    EXPECT_TRUE(failed.Failed());
    EXPECT_EQ(output.state, DataSourceState::RefreshFailed);
    EXPECT_TRUE(output.table.rows.empty());
    EXPECT_EQ(output.statusMessage, failed.message);
}

TEST_F(IntegrationsSession, TheLastRefreshStartedKeepsItsTable)
{
    const LoopbackOnly loopbackOnly;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> asked{false};
    Network::TestHttpServer server(
        [&](const Network::RecordedRequest&)
        {
            asked = true;
            // Holds the first refresh open until the test releases it. The limit of ten seconds
            // lets the server and the waiting call finish even if the test stops early.
            released.wait_for(std::chrono::seconds(10));
            return Network::CannedResponse{200, {}, "Name\nslow\n"};
        });
    const auto path = WriteFile(folder, "fast.csv", "Name\nA\nB\n");
    Session session;
    IntegrationsSessionTestAccess::Put(
        session, Source(L"s", L"S", L"http://127.0.0.1:" + std::to_wstring(server.Port()) + L"/first.csv"));

    auto first = std::async(std::launch::async,
                            [&]
                            {
                                DataSourceSnapshot output;
                                const auto status = session.RefreshDataSource(L"s", &output);
                                return std::make_pair(status, output);
                            });
    // The second refresh may start only after the server has the first request; otherwise the
    // order of the two starts would be open and the result with it.
    ASSERT_TRUE(WaitFor([&] { return asked.load(); }));
    EXPECT_EQ(Find(session, L"s").state, DataSourceState::Refreshing);
    EXPECT_EQ(Find(session, L"s").statusMessage, L"Refreshing.");
    // The first refresh is already waiting on the address, so the new path affects just the second
    // one, which reads the two-row file.
    IntegrationsSessionTestAccess::WithRecord(session, L"s",
                                              [&](Session::Record& record) { record.snapshot.definition.path = path; });

    DataSourceSnapshot second;
    // Completes on this thread while the first is still waiting for its answer, so a refresh must
    // not hold the session mutex during its read.
    ASSERT_TRUE(session.RefreshDataSource(L"s", &second).Succeeded());
    EXPECT_EQ(second.table.rows.size(), 2u);
    release.set_value();
    const auto [status, output] = first.get();
    EXPECT_TRUE(status.Succeeded());
    // The overtaken refresh counts as a success, but its single row "slow" is discarded. Its
    // output shows the two rows the newer refresh stored.
    EXPECT_EQ(status.message, L"A newer data-source request replaced this refresh.");
    EXPECT_EQ(output.table.rows.size(), 2u);
    EXPECT_EQ(Find(session, L"s").table.rows.size(), 2u);
    EXPECT_EQ(Find(session, L"s").state, DataSourceState::Refreshed);
}

} // namespace
} // namespace Orvex::Tests::Integrations

// A scheduler thread of a runtime that was never destroyed still reads the clock while
// the process exits, after static destructors ran; the system clock must outlive them.
// The sanitizer build aborts the child on a call into a destroyed clock.
TEST(IntegrationsClock, TheSystemClockOutlivesTheExitOfTheProcess)
{
    // In this style the child process runs the test binary anew instead of going on from a fork of
    // a process that may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The detached thread refers to a local flag. std::exit does not unwind the stack, so the flag
    // stays valid while static destructors run.
    EXPECT_EXIT(
        {
            std::atomic<bool> reading{false};
            std::thread(
                [&reading]
                {
                    // Has no end on purpose: the thread must still be calling the clock when the
                    // process goes down.
                    for (;;)
                    {
                        Orvex::Native::Integrations::CurrentIntegrationsClock().SteadyNanoseconds();
                        reading.store(true);
                    }
                })
                .detach();
            while (!reading.load())
            {
                // Waits for the first completed reading, so that exit begins with the thread
                // already in its loop and not before it has started.
                std::this_thread::yield();
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
