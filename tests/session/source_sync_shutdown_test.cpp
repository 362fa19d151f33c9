// The catalog's shutdown and reset with running, retiring and deferred bindings. What is
// quarantined lives for the process, so those cases run in a fresh process each.

#include "support/source_sync_fixtures.h"
#include "support/source_sync_providers.h"

#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CommittedStateObserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace SourceSyncFixtures;
using namespace SourceSyncProviders;
using Runtime::ApplicationSession;
namespace Providers = Runtime::Providers;
namespace Av = Runtime::Av;

// Drives a session with one placed source, "held", through sync passes. Pass opens or keeps the
// source, and Drop removes its placement so that the next pass closes it. It keeps only a
// reference to the session, so the session must be declared first and outlive it.
class Running
{
public:
    explicit Running(ApplicationSession& session) : session_(session)
    {
        // The test shares ownership of the factory, so its counters can still be read after the
        // session has let go of its catalog.
        factory = std::make_shared<CountingFactory>(L"TestShutdown", 12, 1);
        EXPECT_TRUE(session.SourceProviders()->RegisterProvider(factory).Succeeded());
        Core::OutputProfileRecord& profile = workspace.domain.output_profiles.emplace_back();
        profile.id = L"out";
        profile.collection_id = L"col";
        workspace.domain.layouts[0].destination_profile_ids = {L"out"};
        workspace.AddSource(L"held", Core::SourceType::Solid, L"TestShutdown");
        workspace.Place(L"h1", L"program", L"held");
    }

    // Each pass gets a higher generation than the one before, starting at 1. The inputs point at
    // the workspace's domain, so edits made between passes take effect on the next one.
    bool Pass()
    {
        Runtime::SourceSyncPassInputs inputs;
        inputs.domain = &workspace.domain;
        inputs.syncGeneration = ++generation_;
        return session_.SyncSourceProviderSessions(inputs, nullptr).Succeeded();
    }

    // Stops demanding the source, so the pass closes it.
    bool Drop()
    {
        // Only the placement is removed; the source definition stays in the domain. The source is
        // closed for lack of demand and not because it was deleted.
        workspace.domain.scene_items.clear();
        return Pass();
    }

    std::shared_ptr<CountingFactory> factory;
    Workspace workspace;

private:
    ApplicationSession& session_;
    std::uint64_t generation_ = 0;
};

// The first call destroys the running instance and leaves the catalog pointer null, so the second
// has to cope with having no catalog. Both paths must end with empty running, retiring and
// deferred tables.
TEST(SourceSyncShutdown, CallingItTwiceIsSafe)
{
    ApplicationSession session({});
    Running running(session);
    ASSERT_TRUE(running.Pass());
    session.ShutdownAndResetSourceProviderCatalog();
    EXPECT_EQ(session.SourceProviders(), nullptr);
    EXPECT_EQ(running.factory->counts->instancesAlive, 0);
    session.ShutdownAndResetSourceProviderCatalog();
    const Runtime::SourceProviderBindingTables tables = session.SourceProviderBindingTablesSnapshot();
    EXPECT_TRUE(tables.running.empty());
    EXPECT_TRUE(tables.retiring.empty());
    EXPECT_TRUE(tables.deferred.empty());
}

// The host is told that no source is seen any more before the sources go, once.
TEST(SourceSyncShutdown, TheHostHearsThatEverySourceViewIsGone)
{
    ApplicationSession session({});
    Running running(session);
    std::vector<std::wstring> facts;
    int user = 0;
    // The observer flattens each fact to kind|key|scope|value, so an expected fact can be looked
    // up as one string.
    ASSERT_TRUE(session
                    .RegisterStateObserver({[&](std::span<const Runtime::StateFact> batch, const std::wstring&)
                                            {
                                                for (const Runtime::StateFact& fact : batch)
                                                {
                                                    facts.push_back(std::to_wstring(fact.kind) + L"|" + fact.key +
                                                                    L"|" + fact.scope + L"|" + fact.value);
                                                }
                                                return true;
                                            },
                                            &user})
                    .Succeeded());
    // A display of the layout makes the source seen there.
    Runtime::SourceDemandDisplayEntry display;
    display.displayKind = 4;
    display.demandsSources = true;
    display.feed.kind = 2;
    // The id must be that of the workspace's own layout, where the source is placed. It is also
    // the L1 that appears in the scope of the expected facts.
    display.feed.layoutId = running.workspace.domain.layouts[0].id;
    // Set before the pass, because the pass is what works out where a source is seen and publishes
    // it.
    session.SetSourceDemandDisplay(1, display);
    ASSERT_TRUE(running.Pass());
    const auto received = [&](const std::wstring& fact)
    { return std::find(facts.begin(), facts.end(), fact) != facts.end(); };
    // Shutdown can only withdraw a view that was announced, so the announcement is checked first.
    // The list is then cleared to leave only what shutdown itself sends.
    ASSERT_TRUE(received(L"19|held|Layout:L1|true"));
    facts.clear();
    session.ShutdownAndResetSourceProviderCatalog();
    EXPECT_TRUE(received(L"19|held|Layout:L1|false"));
    EXPECT_TRUE(session.SourceProviderBindingTablesSnapshot().publishedSourceViews.empty());
    facts.clear();
    // The published views are already empty, so there is nothing left to withdraw and the host
    // must not hear the same news twice.
    session.ShutdownAndResetSourceProviderCatalog();
    EXPECT_TRUE(facts.empty());
}

// Drop uses up the first of the three refusals, and shutdown meets the other two before its retry
// succeeds. The child then checks that the quarantine count has not grown, that no instance is
// alive and that the weak pointer to the video sink factory has expired, which shows that the
// adapters were released.
TEST(SourceSyncShutdown, ADeferredBindingThatStopsOnTheRetryIsNotQuarantined)
{
    // In this style GoogleTest starts the test binary again for the child instead of only forking,
    // so the child does not inherit a process whose threads are missing.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ApplicationSession session({});
            Running running(session);
            if (!running.Pass())
            {
                // Leaves at once without running destructors, and the code tells the parent why: 2
                // means the setup pass failed, 1 a wrong outcome and 0 success.
                std::_Exit(2);
            }
            // Refuses the pass's teardown, the shutdown's and the catalog's, then stops
            // on the retry.
            running.factory->behaviour->failDestroys = 3;
            running.Drop();
            const std::uint64_t quarantined =
                Providers::SourceProviderCatalog::ProcessLifetimeQuarantinedSessionCount();
            // Only the binding owns its adapters.
            std::weak_ptr<Providers::ISourceProviderVideoSinkFactory> sink =
                session.SourceProviderBindingTablesSnapshot().retiring.at(L"held").videoSinkFactory;
            auto counts = running.factory->counts;
            session.ShutdownAndResetSourceProviderCatalog();
            const bool ok = Providers::SourceProviderCatalog::ProcessLifetimeQuarantinedSessionCount() == quarantined &&
                            counts->instancesAlive == 0 && sink.expired();
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The opposite outcome: an instance that never closes is handed to the quarantine, which raises
// the count by exactly one. Its sinks must stay alive with it, because the provider may still call
// them after the session object is gone.
TEST(SourceSyncShutdown, ASessionThatRefusesDestructionEndsQuarantinedWithItsSinksAlive)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Only the binding owns its adapters.
            std::weak_ptr<Providers::ISourceProviderVideoSinkFactory> sink;
            std::shared_ptr<ProviderCounts> counts;
            const std::uint64_t before = Providers::SourceProviderCatalog::ProcessLifetimeQuarantinedSessionCount();
            {
                ApplicationSession session({});
                Running running(session);
                if (!running.Pass())
                {
                    std::_Exit(2);
                }
                sink = session.SourceProviderBindingTablesSnapshot().running.at(L"held").videoSinkFactory;
                counts = running.factory->counts;
                running.factory->behaviour->neverCloses = true;
                session.ShutdownAndResetSourceProviderCatalog();
                if (session.SourceProviders() != nullptr ||
                    !session.SourceProviderBindingTablesSnapshot().deferred.empty())
                {
                    // Code 3 means that shutdown itself ended wrongly, with the catalog still set
                    // or a binding still deferred. The inner block ends right after this check, so
                    // the session is destroyed before the final checks run.
                    std::_Exit(3);
                }
            }
            // The provider's instance may still run: what it was given must still exist
            // after the session is gone.
            const bool ok = Providers::SourceProviderCatalog::ProcessLifetimeQuarantinedSessionCount() == before + 1 &&
                            !sink.expired() && counts->instancesAlive == 1;
            std::_Exit(ok ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
