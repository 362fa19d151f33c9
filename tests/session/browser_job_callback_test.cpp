// The built-in browser's services from the session: the detached job that ends a
// capture countdown, and the layout settings a page recording is made with.

#include "runtime/core/CoreSession.h"
#include "runtime/ops/CrashDumpService.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreSettingReaders.h"
#include "runtime/session/jobs/WorkspaceJobRequest.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Output = Orvex::Native::Output;

namespace
{

// Checks what a session does for the built-in browser without any page running. The fixture builds
// an application session over a fresh database in a temporary folder, and its destructor closes
// that session; two tests close it earlier to see what a closed session refuses. The countdown and
// demand tests look at admission alone, through a return value or the captured log. The recording
// tests first read the domain snapshot to prove their starting state, then compare it with the
// configuration the session fills in.
class BrowserJobCallbacks : public testing::Test
{
protected:
    BrowserJobCallbacks()
    {
        // The environment is redirected before the session exists, so home and data lookups made
        // during its construction already resolve inside the temporary folder.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables;
        AppendCoreSessionRows(tables);
        AppendWorkspaceJobSessionRows(tables);
        const std::string database = (folder_.Path() / "w.db").string();
        // Each byte of the path becomes one wide character, which reproduces the path exactly as
        // long as it is plain ASCII.
        session_ = std::make_unique<ApplicationSession>(
            std::vector<std::wstring>{L"--orvex-core-db=" + std::wstring(database.begin(), database.end())},
            std::move(tables));
    }
    ~BrowserJobCallbacks() override
    {
        // Two tests have closed the session already, so this can be the second BeginDestroy on it.
        // The session is then destroyed here, while the folder with its database and the changed
        // environment still exist.
        session_->BeginDestroy();
        session_.reset();
    }

    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
};

TEST(BrowserCountdownRequest, NamesTheGenerationInCompactJson)
{
    // The last generation is 2 to the power 64 minus 1, the largest the type holds; a trip through
    // a signed number would turn it into -1 in the payload.
    for (const auto& [generation, payload] : std::vector<std::pair<std::uint64_t, std::wstring>>{
             {0, L"{\"generation\":0}"}, {42, L"{\"generation\":42}"},
             {18446744073709551615ULL, L"{\"generation\":18446744073709551615}"}})
    {
        const Jobs::WorkspaceJobRequest request = ApplicationSession::MakeOBrowserCountdownRequest(generation);
        EXPECT_EQ(request.kind, 82U);
        EXPECT_EQ(request.subKind, 131U);
        EXPECT_EQ(request.text40, payload);
        EXPECT_TRUE(request.text8.empty());
        EXPECT_EQ(request.number64, 0);
        EXPECT_EQ(request.number72, 0U);
    }
}

TEST_F(BrowserJobCallbacks, TheCountdownJobIsAdmittedUntilTheSessionCloses)
{
    ASSERT_NE(session_->CoreSession(), nullptr);
    // True means that the job was admitted, not that it has run; the test does not wait for it.
    EXPECT_TRUE(session_->ContinueOBrowserCountdown(7));
    session_->BeginDestroy();
    EXPECT_FALSE(session_->ContinueOBrowserCountdown(8));
}

TEST_F(BrowserJobCallbacks, ACaptureDemandRefreshIsQueuedDetachedAndARefusalIsLogged)
{
    ASSERT_NE(session_->CoreSession(), nullptr);
    session_->RefreshOBrowserCaptureDemand();
    // An admitted refresh leaves no event behind, so the single event counted below must come from
    // the refusal after the close.
    EXPECT_TRUE(capture_->Events(L"OBrowserCapture").empty());
    session_->BeginDestroy();
    session_->RefreshOBrowserCaptureDemand();
    const std::vector<RecordedEvent> refused = capture_->Events(L"OBrowserCapture");
    ASSERT_EQ(refused.size(), 1U);
    EXPECT_EQ(refused[0].message, L"Capture demand refresh was not admitted.");
    EXPECT_EQ(refused[0].level, Ops::DiagnosticLogLevel::Info);
}

TEST_F(BrowserJobCallbacks, WithoutAnActiveLayoutTheRecordingIsRefused)
{
    ASSERT_NE(session_->CoreSession(), nullptr);
    const std::shared_ptr<const Core::DomainSnapshot> domain = session_->CoreSession()->AcquireDomainState();
    ASSERT_TRUE(domain);
    // A fresh database has layouts without an active one, or none at all; both satisfy this check,
    // and both must lead to the refusal.
    ASSERT_TRUE(std::none_of(domain->layouts.begin(), domain->layouts.end(),
                             [](const Core::LayoutRecord& layout) { return layout.is_active; }));
    Output::RecordingSessionConfig config;
    // The marker shows that a refusal returns before it writes a name into the caller's
    // configuration.
    config.layoutName = L"untouched";
    const Core::CoreResult refused = session_->ProvideOBrowserRecordingConfiguration(config);
    EXPECT_EQ(refused.code, Core::CoreErrorCode::NotFound);
    EXPECT_EQ(refused.messageKey, L"oBrowser.capture.layoutUnavailable");
    // The core result carries a message key; the conversion keeps its code and turns the key into
    // the sentence a user reads.
    const RuntimeResult status = CoreResultToRuntimeStatus(refused);
    EXPECT_EQ(status.code, RuntimeCode::NotFound);
    EXPECT_EQ(status.message, L"Select a layout before recording the browser page.");
    EXPECT_EQ(config.layoutName, L"untouched");
}

TEST_F(BrowserJobCallbacks, TheActiveLayoutGivesNameFeedRateAndRenderProfile)
{
    Core::CoreSession* core = session_->CoreSession();
    ASSERT_NE(core, nullptr);
    ASSERT_TRUE(CompleteShowSetup(*core));
    std::wstring collectionId;
    std::wstring mainLayoutId;
    session_->ReadActiveWorkspaceIds(collectionId, &mainLayoutId);
    // A later layout made active: the first layout of the list is no longer the one.
    Core::LayoutRecord second;
    ASSERT_TRUE(core->CreateLayout(collectionId, L"Second", second).Succeeded());
    ASSERT_TRUE(core->SetActiveLayout(second.id).Succeeded());
    // Another collection with layouts of its own changes nothing.
    Core::CollectionRecord other;
    ASSERT_TRUE(core->CreateCollection(L"Other", other).Succeeded());
    Core::LayoutRecord otherLayout;
    ASSERT_TRUE(core->CreateLayout(other.id, L"Other layout", otherLayout).Succeeded());

    // Taken after the last change, and held to the end of the test because the iterator found
    // below points into its layout list.
    const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
    ASSERT_FALSE(domain->layouts.empty());
    // Without this check, a lookup that simply took the first layout would pass as well.
    ASSERT_NE(domain->layouts.front().id, second.id);
    const auto active = std::find_if(domain->layouts.begin(), domain->layouts.end(),
                                     [](const Core::LayoutRecord& layout) { return layout.is_active; });
    ASSERT_NE(active, domain->layouts.end());
    ASSERT_EQ(active->id, second.id);

    Output::RecordingSessionConfig config;
    const Core::CoreResult provided = session_->ProvideOBrowserRecordingConfiguration(config);
    ASSERT_TRUE(provided.Succeeded()) << std::string(provided.message.begin(), provided.message.end());
    EXPECT_EQ(config.layoutName, L"Second");
    EXPECT_EQ(config.feed.layoutId, second.id);
    // The expected rate is read from the active layout's record, so the test does not depend on
    // the default rate of a new layout.
    EXPECT_EQ(config.frameRateNumerator, static_cast<std::uint32_t>(active->frame_rate_num));
    EXPECT_EQ(config.frameRateDenominator, static_cast<std::uint32_t>(active->frame_rate_den));
    EXPECT_EQ(config.renderProfile.renderProfileId, L"render-default-active-layout");
}

} // namespace
