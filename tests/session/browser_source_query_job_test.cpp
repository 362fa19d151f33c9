// The browser source query job (kind 80) against a real session: it answers only for a
// browser source of the active collection and starts from the state a page shows
// before its provider reports one.

#include "runtime/abi/views/WorkspaceJobSnapshot.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/jobs/WorkspaceJobQueue.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native;
using namespace OrvexSessionTest;
using Runtime::ApplicationSession;
using Runtime::Jobs::WorkspaceJobOutcome;
using Runtime::Jobs::WorkspaceJobRecord;

// Runs the query job directly on a session and checks its answer in two forms: the outcome the job
// fills in, and the record the C interface makes of it. SetUp completes the first setup in a
// temporary database and creates a browser and a solid colour source, whose ids go to Run together
// with the active collection's id. ReadOf takes an outcome through the populate and dispose calls.
// The read test needs no session, since it builds its outcome by hand.
class BrowserSourceQueryJob : public testing::Test
{
protected:
    // The setup is done here rather than in a constructor because a failed ASSERT returns from its
    // function, which a constructor does not permit. GoogleTest then skips the test body.
    void SetUp() override
    {
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        CoreAndGraphicsRows());
        Core::CoreSession* core = session_->CoreSession();
        ASSERT_NE(core, nullptr);
        Core::CollectionRecord collection;
        collection.name = L"Show";
        Core::LayoutRecord layout;
        layout.name = L"Main";
        ASSERT_TRUE(core->CompleteInitialSetup(collection, layout, L"", 0).Succeeded());
        Core::SourceDefinitionRecord page;
        ASSERT_TRUE(core->CreateSourceDefinition(L"Browser", L"Page", page).Succeeded());
        pageId_ = page.id;
        Core::SourceDefinitionRecord colour;
        ASSERT_TRUE(core->CreateSourceDefinition(L"Solid", L"Colour", colour).Succeeded());
        colourId_ = colour.id;
        for (const Core::CollectionRecord& row : core->AcquireDomainState()->collections)
        {
            if (row.is_active)
            {
                collectionId_ = row.id;
            }
        }
        // With an empty id, the query that should succeed would ask for the same thing as the "no
        // collection" case below.
        ASSERT_FALSE(collectionId_.empty());
    }

    void TearDown() override
    {
        // TearDown runs even after a failed SetUp, so the session can be missing here if its
        // construction threw.
        if (session_)
        {
            session_->BeginDestroy();
        }
    }

    // The source id travels in text8 and the collection id in text24. The job is executed by a
    // direct call instead of through the queue, so the outcome can be read as soon as this
    // returns.
    Outcome Run(const std::wstring& source, const std::wstring& collection, WorkspaceJobOutcome& outcome)
    {
        WorkspaceJobRecord record;
        record.request.kind = 80;
        record.request.text8 = source;
        record.request.text24 = collection;
        return Take(session_->ExecuteWorkspaceJob(record, outcome));
    }

    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    std::unique_ptr<ApplicationSession> session_;
    std::wstring pageId_;
    std::wstring colourId_;
    std::wstring collectionId_;
};

// The interface record a read makes of the outcome's browser state.
struct ReadBrowser
{
    bool present = false;
    OrvexRuntimeBrowserSourceSnapshot record{};
    std::u16string url;
};

// The outcome moves into an owned view, and the view moves into the snapshot, which holds it until
// the dispose call. Everything the caller needs is therefore copied into ReadBrowser first.
ReadBrowser ReadOf(std::shared_ptr<WorkspaceJobOutcome> outcome)
{
    auto owner = std::make_unique<Runtime::OwnedWorkspaceJobSnapshot>();
    owner->view.state = Runtime::Jobs::kJobFinished;
    owner->view.outcome = std::move(outcome);
    OrvexRuntimeWorkspaceJobSnapshot snapshot{};
    // The snapshot states its own size before it is filled in.
    snapshot.size = sizeof(snapshot);
    Runtime::PopulateWorkspaceJobSnapshot(std::move(owner), snapshot);
    ReadBrowser read;
    // A null pointer means that the outcome had no browser state; the result then keeps present at
    // false.
    if (const auto* browser = static_cast<const OrvexRuntimeBrowserSourceSnapshot*>(snapshot.browserSnapshot))
    {
        read.present = true;
        read.record = *browser;
        // The address comes as a pointer and a length, so it is copied by length without relying
        // on a terminator; a null pointer reads as an empty address.
        read.url = browser->url.data == nullptr ? std::u16string()
                                                : std::u16string(browser->url.data, browser->url.length);
    }
    orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
    return read;
}

TEST_F(BrowserSourceQueryJob, ABrowserSourceWithoutARunningPageAnswersTheStartingState)
{
    auto outcome = std::make_shared<WorkspaceJobOutcome>();
    const Outcome answered = Run(pageId_, collectionId_, *outcome);
    ASSERT_EQ(answered.code, 0u) << std::string(answered.message.begin(), answered.message.end());
    ASSERT_TRUE(outcome->browserSnapshot.has_value());
    // A browser state with empty texts adds a fixed 32 bytes to the size of an empty outcome.
    EXPECT_EQ(Runtime::Jobs::OutcomeBytes(*outcome), Runtime::Jobs::OutcomeBytes(WorkspaceJobOutcome{}) + 32);
    const ReadBrowser read = ReadOf(outcome);
    ASSERT_TRUE(read.present);
    EXPECT_EQ(read.record.size, 48u);
    EXPECT_EQ(read.record.zoomPercent, 100u);
    // The four flags are summed, so a single one set to 1 makes the total differ from zero.
    EXPECT_EQ(read.record.available + read.record.canGoBack + read.record.canGoForward + read.record.loading, 0u);
    EXPECT_EQ(read.url, u"");
}

TEST(BrowserSourceSnapshotRead, APageThatLoadsShowsItsAddressAndNoStateShowsNoRecord)
{
    auto outcome = std::make_shared<WorkspaceJobOutcome>();
    outcome->browserSnapshot = Runtime::Providers::SourceProviderBrowserSnapshot{L"https://example.org/", L"Example",
                                                                                 true};
    // The address has 20 characters at four bytes each, so 80 bytes come on top of the fixed 32.
    // The second text, "Example", adds nothing to the expected size.
    EXPECT_EQ(Runtime::Jobs::OutcomeBytes(*outcome),
              Runtime::Jobs::OutcomeBytes(WorkspaceJobOutcome{}) + 32 + 4 * 20);
    const ReadBrowser read = ReadOf(outcome);
    ASSERT_TRUE(read.present);
    EXPECT_EQ(read.record.loading, 1u);
    // No zoom is given in the hand-built state, yet the record shows 100 and not 0.
    EXPECT_EQ(read.record.zoomPercent, 100u);
    EXPECT_EQ(read.url, u"https://example.org/");
    EXPECT_FALSE(ReadOf(std::make_shared<WorkspaceJobOutcome>()).present);
}

TEST_F(BrowserSourceQueryJob, OtherSourcesAndCollectionsAreNoLongerAvailable)
{
    // Each case changes one argument of the pair that succeeds above, so a refusal can be traced
    // to that argument.
    const struct
    {
        const char* name;
        std::wstring source;
        std::wstring collection;
    } cases[] = {
        {"a source of another type", colourId_, collectionId_},
        {"a collection that is not the active one", pageId_, L"col_other"},
        {"no collection", pageId_, L""},
        {"a source that does not exist", L"src_gone", collectionId_},
    };
    for (const auto& entry : cases)
    {
        // A new outcome for each case keeps a state left by one from hiding in the next.
        WorkspaceJobOutcome outcome;
        const Outcome refused = Run(entry.source, entry.collection, outcome);
        // The same code and message answer all four cases, so a caller cannot tell from them which
        // condition failed.
        EXPECT_EQ(refused.code, 4u) << entry.name;
        EXPECT_EQ(refused.message, L"This source is no longer available for interaction.") << entry.name;
        EXPECT_FALSE(outcome.browserSnapshot.has_value()) << entry.name;
    }
}

} // namespace
