// The adapters through which providers and the integrations session reach the session's
// data: protected secrets, data source tables, the on-air chat message, and the account
// whose token serves a chat source.

#include "runtime/core/CoreSession.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/chat/PlatformChatHistory.h"
#include "runtime/integrations/metrics/LiveBroadcastMetrics.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSourceProviderSecretResolver.h"
#include "runtime/session/IntegrationSecretStoreAdapter.h"
#include "runtime/session/PlatformChatRefreshAccount.h"
#include "runtime/session/SourceProviderDataSource.h"
#include "runtime/session/SourceProviderPlatformChatSource.h"
#include "tests/integrations/integrations_session_fixture.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Integrations = Orvex::Native::Integrations;
using Integrations::IntegrationsSessionTestAccess;

namespace
{

// Exercises the adapters that stand between the session's stores and the code that reads them. The
// secret tests run a whole ApplicationSession on a database in a temporary folder, while the data
// source and chat tests fill an IntegrationsSession in memory and read it back through an adapter.
// Those reads share one contract: the caller passes the revision it already holds, the return
// value says whether its data is available, and changed says whether the snapshot was filled anew.
// The last test needs no session; it follows a chat source through its output profile to a
// broadcast account.
class SessionWithCoreTest : public testing::Test
{
protected:
    // The environment has to be redirected before the session is built, so that paths taken from
    // HOME or XDG_DATA_HOME during construction land in the temporary folder. The database is
    // named on the command line for the same reason.
    SessionWithCoreTest()
    {
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables;
        AppendCoreSessionRows(tables);
        const std::string database = (folder_.Path() / "w.db").string();
        session_ = std::make_unique<ApplicationSession>(
            std::vector<std::wstring>{L"--orvex-core-db=" + std::wstring(database.begin(), database.end())},
            std::move(tables));
    }

    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. The reference
    // belongs to session_ and is good for as long as the fixture lives.
    Core::CoreSession& CoreOf()
    {
        Core::CoreSession* core = session_->CoreSession();
        EXPECT_NE(core, nullptr);
        return *core;
    }

    // Order matters here: members are destroyed from last to first, so the session goes while its
    // folder, environment and capture still exist. The capture is also in place before the session
    // is built, so it covers start-up too.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
};

// Walks the core codes through the mapping used when a secret is revealed. InvalidState is
// answered as an invalid argument, while storage, data, security and dependency trouble all become
// a plain failure.
TEST(SecretRevealStatus, CoreCodesMapToRuntimeCodes)
{
    // The last row casts 40, a value that none of the named rows uses, to show that an unlisted
    // code falls back to failure and not to success.
    const std::vector<std::pair<Core::CoreErrorCode, OrvexRuntimeStatusCode>> table = {
        {Core::CoreErrorCode::Ok, ORVEX_RUNTIME_STATUS_SUCCESS},
        {Core::CoreErrorCode::InvalidArgument, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT},
        {Core::CoreErrorCode::StorageFailed, ORVEX_RUNTIME_STATUS_FAILED},
        {Core::CoreErrorCode::InvalidData, ORVEX_RUNTIME_STATUS_FAILED},
        {Core::CoreErrorCode::InvalidState, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT},
        {Core::CoreErrorCode::NotFound, ORVEX_RUNTIME_STATUS_NOT_FOUND},
        {Core::CoreErrorCode::SecurityFailed, ORVEX_RUNTIME_STATUS_FAILED},
        {Core::CoreErrorCode::DependencyUnavailable, ORVEX_RUNTIME_STATUS_FAILED},
        {static_cast<Core::CoreErrorCode>(40), ORVEX_RUNTIME_STATUS_FAILED},
    };
    for (const auto& [core, runtime] : table)
    {
        // The code is printed as a number so that a failing row can be told from the others.
        EXPECT_EQ(SecretRevealStatusCode(core), runtime) << static_cast<int>(core);
    }
}

using IntegrationSecretStore = SessionWithCoreTest;

// Takes one purpose through its whole life: stored, replaced, refused, deleted and deleted again.
// A secret is addressed by its purpose alone, so a later Replace overwrites and the adapter's
// callers handle no id.
TEST_F(IntegrationSecretStore, StoresRevealsAndDeletesByPurposeWithoutLoggingTheSecret)
{
    const std::wstring purpose = L"integration.data-source.prices.api-key";
    const std::wstring secret = L"k3y-Th4t-Must-Stay-Hidden";
    IntegrationSecretStoreAdapter adapter(&CoreOf());
    ASSERT_TRUE(adapter.Replace(purpose, secret).Succeeded());

    // Filled beforehand so that a reveal which forgot to write its output would be noticed.
    std::wstring revealed = L"left over";
    ASSERT_TRUE(adapter.TryReveal(purpose, revealed));
    EXPECT_EQ(revealed, secret);
    // A newer secret replaces the older one for the purpose.
    ASSERT_TRUE(adapter.Replace(purpose, secret + L"2").Succeeded());
    ASSERT_TRUE(adapter.TryReveal(purpose, revealed));
    EXPECT_EQ(revealed, secret + L"2");

    // A secret the store refuses keeps the older one and says it was not saved.
    const Integrations::IntegrationStatus refused = adapter.Replace(purpose, L"");
    ASSERT_TRUE(refused.Failed());
    EXPECT_EQ(refused.code, Integrations::IntegrationStatusCode::StorageFailure);
    EXPECT_EQ(refused.localizationKey, L"native.51a1c6908ab79a61");
    ASSERT_TRUE(adapter.TryReveal(purpose, revealed));
    EXPECT_EQ(revealed, secret + L"2");
    // A purpose without any secret reveals nothing and leaves nothing behind.
    revealed = L"left over";
    // A failed reveal has to clear the output as well; otherwise a caller that ignores the result
    // would go on with the text of an earlier secret.
    EXPECT_FALSE(adapter.TryReveal(L"never.stored", revealed));
    EXPECT_TRUE(revealed.empty());

    EXPECT_TRUE(adapter.Delete(purpose).Succeeded());
    revealed = L"left over";
    EXPECT_FALSE(adapter.TryReveal(purpose, revealed));
    EXPECT_TRUE(revealed.empty());
    // Deleting what is gone is no failure.
    EXPECT_TRUE(adapter.Delete(purpose).Succeeded());

    // Revealed texts reach only their caller, never a diagnostic event or breadcrumb.
    for (const RecordedEvent& event : capture_->Events())
    {
        EXPECT_EQ(event.message.find(L"k3y-Th4t"), std::wstring::npos) << std::string(event.category.begin(), event.category.end());
    }
    for (const std::wstring& crumb : capture_->Breadcrumbs())
    {
        EXPECT_EQ(crumb.find(L"k3y-Th4t"), std::wstring::npos);
    }
}

// With no core session behind it, the adapter reports a failed Replace under a different message
// key from a refused secret, and still clears the output of a reveal. Delete succeeds, in line
// with deleting something that is already gone.
TEST(IntegrationSecretStoreWithoutCore, RefusesToStoreAndRevealsNothing)
{
    IntegrationSecretStoreAdapter adapter(nullptr);
    const Integrations::IntegrationStatus replaced = adapter.Replace(L"p", L"secret");
    EXPECT_TRUE(replaced.Failed());
    EXPECT_EQ(replaced.localizationKey, L"native.ApplicationSession.1fbf43955d54");
    std::wstring revealed = L"stale";
    EXPECT_FALSE(adapter.TryReveal(L"p", revealed));
    EXPECT_TRUE(revealed.empty());
    EXPECT_TRUE(adapter.Delete(L"p").Succeeded());
}

using SecretResolverDiagnostics = SessionWithCoreTest;

// Here a secret is read by purpose and id together, unlike the adapter above. The captured events
// and breadcrumbs are searched after one reveal that works and one that is refused, so both paths
// are covered.
TEST_F(SecretResolverDiagnostics, ARevealedPassphraseNeverReachesADiagnosticEvent)
{
    std::wstring secretId;
    ASSERT_TRUE(CoreOf().ReplaceSecretForPurpose(L"srt.input.passphrase", L"pa55-Phrase-Xyz", secretId).Succeeded());
    ApplicationSourceProviderSecretResolver resolver(&CoreOf());
    std::wstring revealed;
    ASSERT_TRUE(resolver.RevealSecret(L"srt.input.passphrase", secretId, revealed).Succeeded());
    EXPECT_EQ(revealed, L"pa55-Phrase-Xyz");
    std::wstring wrong;
    // The id is valid but belongs to the SRT purpose, so asking with the RIST purpose must fail.
    // Knowing the id is not enough to get the text.
    EXPECT_FALSE(resolver.RevealSecret(L"rist.input.secret", secretId, wrong).Succeeded());
    for (const RecordedEvent& event : capture_->Events())
    {
        EXPECT_EQ(event.message.find(L"pa55-Phrase"), std::wstring::npos);
    }
    for (const std::wstring& crumb : capture_->Breadcrumbs())
    {
        EXPECT_EQ(crumb.find(L"pa55-Phrase"), std::wstring::npos);
    }
}

// ---- Data sources -------------------------------------------------------------------

class DataSourceAdapter : public testing::Test
{
protected:
    // Stores a small table under the given id and then sets its revision to the number the test
    // wants. The record must exist before WithRecord can reach it, and it is looked up by the
    // normalized id. A selectedRow of -1 means that no row is selected.
    void Put(const std::wstring& id, const std::wstring& collection, Integrations::DataSourceKind kind,
             std::uint64_t revision, std::int32_t selectedRow = -1)
    {
        Integrations::DataSourceDefinition definition;
        definition.id = id;
        definition.collectionId = collection;
        definition.name = id;
        definition.kind = kind;
        Integrations::DataTable table;
        table.columns = {L"name", L"score"};
        // The second row has one cell for two columns, so a test can see whether short rows are
        // copied as they are.
        table.rows = {{L"Ann", L"3"}, {L"Bo"}};
        IntegrationsSessionTestAccess::Put(integrations, definition, table, selectedRow);
        IntegrationsSessionTestAccess::WithRecord(integrations, Integrations::IntegrationsSession::NormalizeId(id),
                                                  [&](auto& record) { record.snapshot.revision = revision; });
    }

    Integrations::IntegrationsSession integrations;
};

// Reads one table three ways: with an old revision, which copies it; with the current one, which
// reports no change; and with scopes or ids that do not match, which fails without touching the
// caller's snapshot.
TEST_F(DataSourceAdapter, CopiesATableOfItsOwnCollectionOnlyWhenItsRevisionMoved)
{
    Put(L"scores", L"collection-1", Integrations::DataSourceKind::Csv, 4, 1);
    SourceProviderDataSource adapter(&integrations);

    Providers::SourceProviderDataSourceSnapshot out;
    // Starts at the opposite of what the failing cases need and is set again before each of them,
    // so a value left from an earlier call cannot pass as an answer.
    bool changed = true;
    // The caller holds revision 0 and the table is at 4, so the whole table is copied and changed
    // is true.
    ASSERT_TRUE(adapter.TryGetDataSource(L"collection-1", L"scores", 0, out, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(out.scope, L"collection-1");
    EXPECT_EQ(out.dataSourceId, L"scores");
    // Put sets no group, and such a source reads as belonging to "Default".
    EXPECT_EQ(out.groupName, L"Default");
    EXPECT_EQ(out.columns, (std::vector<std::wstring>{L"name", L"score"}));
    ASSERT_EQ(out.rows.size(), 2U);
    // The short row stays at one cell; it is not padded to the two columns.
    EXPECT_EQ(out.rows[1], std::vector<std::wstring>{L"Bo"});
    EXPECT_EQ(out.selectedRow, 1);
    EXPECT_EQ(out.revision, 4U);
    EXPECT_FALSE(out.providerBacked);

    // The caller's copy is current: true, unchanged, the record left as it was.
    out.rows.clear();
    EXPECT_TRUE(adapter.TryGetDataSource(L"collection-1", L"scores", 4, out, changed));
    EXPECT_FALSE(changed);
    EXPECT_TRUE(out.rows.empty());

    struct Case
    {
        const char* name;
        std::wstring scope;
        std::wstring id;
    };
    // Each case differs from the working read in one argument. The scope is compared exactly, so
    // "Collection-1" does not reach the table of "collection-1".
    for (const Case& c : std::vector<Case>{{"empty scope", L"", L"scores"},
                                           {"another collection", L"collection-2", L"scores"},
                                           {"scope differing in case", L"Collection-1", L"scores"},
                                           {"empty id", L"collection-1", L""},
                                           {"unknown id", L"collection-1", L"gone"}})
    {
        SCOPED_TRACE(c.name);
        Providers::SourceProviderDataSourceSnapshot untouched;
        // A marker that none of the stored tables uses, so that any write to the snapshot shows.
        untouched.revision = 99;
        changed = true;
        EXPECT_FALSE(adapter.TryGetDataSource(c.scope, c.id, 0, untouched, changed));
        EXPECT_FALSE(changed);
        EXPECT_EQ(untouched.revision, 99U);
    }
}

// Goes through kinds 1 to 11 with a separate source for each and expects the provider flag for
// kind 8 alone. Since Put is called without a row, the same loop shows that a missing selection
// arrives as -1 and not as row 0.
TEST_F(DataSourceAdapter, OnlyTheProviderKindIsProviderBackedAndNoSelectionReadsNegative)
{
    SourceProviderDataSource adapter(&integrations);
    for (std::uint32_t kind = 1; kind <= 11; ++kind)
    {
        SCOPED_TRACE(kind);
        const std::wstring id = L"s" + std::to_wstring(kind);
        Put(id, L"c", static_cast<Integrations::DataSourceKind>(kind), 1);
        Providers::SourceProviderDataSourceSnapshot out;
        bool changed = false;
        ASSERT_TRUE(adapter.TryGetDataSource(L"c", id, 0, out, changed));
        EXPECT_TRUE(changed);
        EXPECT_EQ(out.providerBacked, kind == 8);
        EXPECT_EQ(out.selectedRow, -1);
    }
}

// A null integrations session makes both kinds of read unavailable. The flag is set to true before
// each call, because the adapter has to clear it even when it has nothing to read.
TEST(DataSourceAdapterWithoutIntegrations, ReadsNothing)
{
    SourceProviderDataSource adapter(nullptr);
    Providers::SourceProviderDataSourceSnapshot out;
    bool changed = true;
    EXPECT_FALSE(adapter.TryGetDataSource(L"c", L"s", 0, out, changed));
    EXPECT_FALSE(changed);
    changed = true;
    EXPECT_FALSE(adapter.TryGetWidgetData(1, L"c", 0, out, changed));
    EXPECT_FALSE(changed);
}

// Widgets read the session's application data: the statistics dataset of the active
// collection, copied again only when its revision moves.
TEST(WidgetDataAdapter, CopiesTheActiveCollectionsDatasetWhenItsRevisionMoved)
{
    using Integrations::IntegrationsSessionTestAccess;
    // The session is configured by hand with an active collection and marked as running under its
    // lock, since this test never starts it in the normal way.
    Integrations::IntegrationsSession integrations;
    Integrations::IntegrationsSessionConfig config;
    config.activeCollectionId = [] { return std::wstring(L"collection-1"); };
    IntegrationsSessionTestAccess::Configure(integrations, std::move(config));
    IntegrationsSessionTestAccess::Locked(integrations,
                                          [&] { IntegrationsSessionTestAccess::SetRunning(integrations, true); });
    // Replaces the metrics with a single row, so the dataset stays at one row however often it is
    // called, and raises the metrics revision together with the new viewer count.
    const auto addViewers = [&](std::uint32_t viewers)
    {
        IntegrationsSessionTestAccess::WithPlatformChat(integrations,
                                                        [viewers](Integrations::PlatformChatState& chat)
                                                        {
                                                            Integrations::LiveBroadcastMetrics row;
                                                            row.kind = Integrations::PlatformChatProviderKind::Twitch;
                                                            row.providerAccountId = L"acct";
                                                            row.collectionId = L"collection-1";
                                                            row.broadcastId = L"b";
                                                            row.concurrentViewers = viewers;
                                                            chat.liveMetrics = {row};
                                                            ++chat.liveMetricsRevision;
                                                        });
    };
    addViewers(5);
    SourceProviderDataSource adapter(&integrations);
    Providers::SourceProviderDataSourceSnapshot out;
    bool changed = false;
    ASSERT_TRUE(adapter.TryGetWidgetData(2, L"collection-1", 0, out, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(out.rows.size(), 1u);
    // Taken from the first read because the test does not fix the dataset's revision number. The
    // later checks compare against it: the same value means no copy, a greater one means new data.
    const std::uint64_t seen = out.revision;
    // A fresh snapshot, so its empty rows prove that nothing was copied when the caller's revision
    // was current.
    Providers::SourceProviderDataSourceSnapshot untouched;
    ASSERT_TRUE(adapter.TryGetWidgetData(2, L"collection-1", seen, untouched, changed));
    EXPECT_FALSE(changed);
    EXPECT_TRUE(untouched.rows.empty());
    addViewers(9);
    ASSERT_TRUE(adapter.TryGetWidgetData(2, L"collection-1", seen, out, changed));
    EXPECT_TRUE(changed);
    EXPECT_GT(out.revision, seen);
    // Another collection or an unknown dataset reads as unavailable.
    EXPECT_FALSE(adapter.TryGetWidgetData(2, L"collection-2", 0, out, changed));
    EXPECT_FALSE(adapter.TryGetWidgetData(4, L"collection-1", 0, out, changed));
    // The read after the second addViewers left this flag true, so the refused reads must have
    // cleared it.
    EXPECT_FALSE(changed);
}

// ---- The on-air chat message ----------------------------------------------------------

class PlatformChatSourceAdapter : public testing::Test
{
protected:
    // The flag is shared by pointer: the tests block publication through their copy, and the
    // adapter sees the change without being told.
    PlatformChatSourceAdapter() : flag(std::make_shared<std::atomic<bool>>(false)), adapter(&integrations, flag) {}

    // Puts a message on air for one target at a chosen revision. The text fields carry different
    // values, so two that were swapped while copying would show. The base target is set to "base"
    // whatever target is passed, which makes that name the routing target in these tests.
    void PutOnAir(const std::wstring& target, std::uint64_t revision)
    {
        Integrations::PlatformChatMessageSnapshot message;
        // The id follows the revision, so revision 5 gives "m-5" and the message can be matched to
        // the read that fetched it.
        message.messageId = L"m-" + std::to_wstring(revision);
        message.authorName = L"Ann";
        message.text = L"hello";
        message.platformName = L"YouTube";
        message.sourceName = L"Main";
        message.sourceLabel = L"YouTube - Main";
        message.typeLabel = L"Super Sticker";
        message.paymentLabel = L"2 EUR";
        message.createdLabel = L"9:05 PM";
        message.authorProfileImageUrl = L"https://img.test/ann";
        message.mediaUrl = L"https://img.test/sticker";
        message.mediaAltText = L"A waving cat";
        // The channel name and the member flag are set so that the test can show they are not
        // passed on to sources.
        message.channelName = L"Not for sources";
        message.isMember = true;
        message.parts = {{L"hi ", L"", L"", false, L""}, {L"", L"https://img.test/e", L":wave:", true, L"/c/e.png"}};
        message.kind = Integrations::PlatformChatMessageKind::SuperSticker;
        message.createdAt = 1714566645;
        message.isPaid = true;
        IntegrationsSessionTestAccess::WithPlatformChat(integrations, [&](Integrations::PlatformChatState& state) {
            state.baseTargetId = L"base";
            state.onAirMessages[target] = message;
            state.targetRevisions[target] = revision;
        });
    }

    // Declared before the adapter because members are built in this order, and the adapter is
    // given both the session's address and the flag.
    Integrations::IntegrationsSession integrations;
    std::shared_ptr<std::atomic<bool>> flag;
    SourceProviderPlatformChatSource adapter;
};

// Reads in four states: before a message exists, with a newer one on air, with the caller already
// up to date, and for a target that is not routed. The broadcast flag is separate from changed; it
// tells whether the id is a routing target.
TEST_F(PlatformChatSourceAdapter, CopiesTheOnAirMessageOnceItsRevisionMoved)
{
    Providers::SourceProviderPlatformChatSnapshot out;
    bool changed = true;
    bool broadcast = false;
    EXPECT_FALSE(adapter.TryGetPlatformChatMessage(L"base", 0, out, changed, broadcast));
    EXPECT_FALSE(changed);
    EXPECT_FALSE(broadcast);

    PutOnAir(L"base", 5);
    // Old text in the caller's snapshot, to show that a copy clears the fields the message does
    // not supply.
    out.channelName = L"stale";
    // The spaces around the id are trimmed before the lookup, so " base " finds the message stored
    // under "base".
    ASSERT_TRUE(adapter.TryGetPlatformChatMessage(L" base ", 0, out, changed, broadcast));
    EXPECT_TRUE(changed);
    EXPECT_TRUE(broadcast);
    EXPECT_EQ(out.revision, 5U);
    EXPECT_EQ(out.messageId, L"m-5");
    EXPECT_EQ(out.author, L"Ann");
    EXPECT_EQ(out.messageText, L"hello");
    EXPECT_EQ(out.platformName, L"YouTube");
    EXPECT_EQ(out.sourceName, L"Main");
    EXPECT_EQ(out.sourceLabel, L"YouTube - Main");
    EXPECT_EQ(out.typeLabel, L"Super Sticker");
    EXPECT_EQ(out.paymentLabel, L"2 EUR");
    EXPECT_EQ(out.createdLabel, L"9:05 PM");
    EXPECT_EQ(out.authorProfileImageUrl, L"https://img.test/ann");
    EXPECT_EQ(out.mediaUrl, L"https://img.test/sticker");
    EXPECT_EQ(out.stickerAltText, L"A waving cat");
    // The sticker kind reaches sources as the plain number 2, so renumbering either side would
    // break what they read.
    EXPECT_EQ(out.messageKind, 2U);
    EXPECT_EQ(out.createdUnixSeconds, 1714566645U);
    EXPECT_TRUE(out.isPaid);
    // The channel and the author's roles are not the message's to tell.
    EXPECT_TRUE(out.channelName.empty());
    EXPECT_FALSE(out.isMember);
    ASSERT_EQ(out.parts.size(), 2U);
    // Parts keep their order and type: the first is plain text, the second an image with its
    // address, alternative text and local path.
    EXPECT_EQ(out.parts[0].text, L"hi ");
    EXPECT_FALSE(out.parts[0].isImage);
    EXPECT_EQ(out.parts[1].imageUrl, L"https://img.test/e");
    EXPECT_EQ(out.parts[1].altText, L":wave:");
    EXPECT_EQ(out.parts[1].imagePath, L"/c/e.png");
    EXPECT_TRUE(out.parts[1].isImage);

    // Overwritten as a marker. The caller's revision 5 equals the one on air, so the read succeeds
    // without writing and the marker survives.
    out.messageId = L"kept";
    EXPECT_TRUE(adapter.TryGetPlatformChatMessage(L"base", 5, out, changed, broadcast));
    EXPECT_FALSE(changed);
    EXPECT_EQ(out.messageId, L"kept");

    // Another chat source is no routing target and has nothing on air.
    EXPECT_FALSE(adapter.TryGetPlatformChatMessage(L"other", 0, out, changed, broadcast));
    EXPECT_FALSE(broadcast);
}

// While the block is held, a newer message does not reach sources. What a caller is told depends
// on whether it already shows something, which is read from the revision it passes in.
TEST_F(PlatformChatSourceAdapter, WhilePublicationIsBlockedSourcesKeepWhatTheyShow)
{
    PutOnAir(L"base", 9);
    ScopedPlatformChatBroadcastPublicationBlock block(flag);
    Providers::SourceProviderPlatformChatSnapshot out;
    out.messageId = L"shown";
    bool changed = true;
    bool broadcast = false;
    // Revision 0 means the caller has no message to keep, so the read is answered as unavailable.
    EXPECT_FALSE(adapter.TryGetPlatformChatMessage(L"base", 0, out, changed, broadcast));
    EXPECT_FALSE(changed);
    // The caller shows revision 5 while 9 is on air. It is told that its data is available and
    // unchanged, so it goes on showing the old message instead of clearing it.
    EXPECT_TRUE(adapter.TryGetPlatformChatMessage(L"base", 5, out, changed, broadcast));
    EXPECT_FALSE(changed);
    EXPECT_EQ(out.messageId, L"shown");
}

// The block raises the shared flag when it is built and lowers it when its scope ends. Afterwards
// the read that was held back in the test above, revision 5 against 9, delivers the new message.
TEST_F(PlatformChatSourceAdapter, TheBlockEndsWithItsScope)
{
    PutOnAir(L"base", 9);
    {
        ScopedPlatformChatBroadcastPublicationBlock block(flag);
        EXPECT_TRUE(flag->load());
    }
    EXPECT_FALSE(flag->load());
    Providers::SourceProviderPlatformChatSnapshot out;
    bool changed = false;
    bool broadcast = false;
    EXPECT_TRUE(adapter.TryGetPlatformChatMessage(L"base", 5, out, changed, broadcast));
    EXPECT_TRUE(changed);
    EXPECT_EQ(out.revision, 9U);
}

// ---- The account whose token serves a chat source ------------------------------------

TEST(PlatformChatRefreshAccount, FollowsTheProfileToItsAccountOfTheSamePlatform)
{
    // Builds the one chain that works: the source names an output profile, the profile is of the
    // broadcast kind and names an account, and that account's platform and platform account id
    // match those of the source.
    Core::DomainSnapshot domain;
    Core::OutputProfileRecord profile;
    profile.id = L"profile-a";
    profile.kind = static_cast<std::int32_t>(Core::OutputProfileKind::Broadcast);
    profile.broadcast_account_id = L"acct";
    domain.output_profiles.push_back(profile);
    Core::BroadcastAccountRecord account;
    account.id = L"acct";
    account.subtype = L"YouTubeAccount";
    account.provider_account_id = L"UCabc";
    domain.broadcast_accounts.push_back(account);

    Integrations::PlatformChatSourceConfig source;
    source.outputProfileId = L"profile-a";
    source.providerAccountId = L"UCabc";
    // This is neither the spelling nor the subtype of the account, yet both belong to YouTube. The
    // match is made on the platform, and the subtype is read without regard to case.
    source.accountSubtype = L"youtubehlsaccount";
    source.kind = Integrations::PlatformChatProviderKind::YouTube;
    // Compares addresses, because the result points into the domain that was passed in. It must
    // not be used after that domain is gone or its account list has changed.
    ASSERT_EQ(FindPlatformChatRefreshAccount(domain, source), &domain.broadcast_accounts[0]);

    struct Case
    {
        const char* name;
        std::function<void(Core::DomainSnapshot&, Integrations::PlatformChatSourceConfig&)> change;
    };
    // Each entry breaks a single link of the working chain, on the source or in the domain. Unlike
    // the subtype, the platform account id and the profile id are compared with case, so "ucabc"
    // does not match "UCabc".
    const std::vector<Case> cases = {
        {"account id differing in case", [](auto&, auto& s) { s.providerAccountId = L"ucabc"; }},
        {"no platform account id", [](auto&, auto& s) { s.providerAccountId.clear(); }},
        {"no output profile id", [](auto&, auto& s) { s.outputProfileId.clear(); }},
        {"unknown subtype", [](auto&, auto& s) { s.accountSubtype = L"Mystery"; }},
        {"subtype of another platform", [](auto&, auto& s) { s.accountSubtype = L"TwitchAccount"; }},
        {"recording profile", [](auto& d, auto&) { d.output_profiles[0].kind = 2; }},
        {"profile id differing in case", [](auto&, auto& s) { s.outputProfileId = L"Profile-A"; }},
        {"missing account", [](auto& d, auto&) { d.output_profiles[0].broadcast_account_id = L"other"; }},
        {"account of another platform", [](auto& d, auto&) { d.broadcast_accounts[0].subtype = L"KickAccount"; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fresh copies for each case, so one broken link does not carry over into the next and
        // hide what that case tests.
        Core::DomainSnapshot changedDomain = domain;
        Integrations::PlatformChatSourceConfig changedSource = source;
        c.change(changedDomain, changedSource);
        // A broken link gives null; the lookup does not fall back to the account that is still in
        // the domain.
        EXPECT_EQ(FindPlatformChatRefreshAccount(changedDomain, changedSource), nullptr);
    }
}

} // namespace
