// OMT discovery on a started session: the stand-in media transport library staged
// beside the program is loaded on the first discovery and lists the senders of this
// process; bad time-outs and a closing session are refused before anything loads.

#include "runtime/media/ndi/OmtRuntime.h"
#include "runtime/media/ndi/RuntimeFileVerification.h"
#include "runtime/session/ApplicationSession.h"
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

// Runs source discovery through a started ApplicationSession and checks the result code, the exact
// message and the list that comes back. SetUp builds the session over a temporary folder, and
// TearDown closes it with BeginDestroy before destroying it. Each discovery is handed a list that
// already holds a made-up source, so a call that leaves old entries in place is noticed on success
// and on refusal alike.
class OmtDiscovery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The data home is redirected before the session is constructed, so whatever the session
        // looks up through that variable during start-up already points into the temporary folder.
        environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
        session = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)});
    }
    void TearDown() override
    {
        if (session)
        {
            session->BeginDestroy();
            session.reset();
        }
    }

    static std::vector<Media::OmtSource> Stale() { return {{L"stale", L"omt://stale"}}; }

    // Members are destroyed in reverse order, so the environment is put back before the folder
    // goes, and the session must be declared last.
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    std::unique_ptr<ApplicationSession> session;
};

TEST_F(OmtDiscovery, TimeOutsOutsideOneToThirtySecondsAreRefusedAndEmptyTheList)
{
    // 999 and 30001 lie one millisecond outside the accepted range of 1000 to 30000; zero and a
    // negative value cover the rest.
    for (const std::int32_t timeout : {999, 30001, 0, -1})
    {
        std::vector<Media::OmtSource> sources = Stale();
        const Runtime::RuntimeResult refused = session->DiscoverOmtSources(timeout, sources);
        EXPECT_EQ(refused.code, Runtime::RuntimeCode::InvalidArgument) << timeout;
        EXPECT_EQ(refused.message, L"Media transport source discovery timeout was invalid.");
        EXPECT_TRUE(sources.empty());
    }
}

TEST_F(OmtDiscovery, ASenderOfThisProcessIsFoundAndTheRuntimeIsKeptForTheNextDiscovery)
{
    Media::OmtRuntimePaths paths;
    ASSERT_TRUE(Media::ResolveLockedOmtRuntimePaths(session->PayloadRoot(), paths).Succeeded());
    Media::OmtRuntime sending(paths);
    ASSERT_TRUE(sending.Load().Succeeded());
    Media::OmtSenderHandle sender;
    ASSERT_TRUE(sending.CreateSender({L"Session Discovery Camera", Media::OmtQuality::High}, sender).Succeeded());

    // The second pass repeats the discovery on the same session while the sender is still alive.
    for (int pass = 0; pass < 2; ++pass)
    {
        std::vector<Media::OmtSource> sources = Stale();
        const Runtime::RuntimeResult found = session->DiscoverOmtSources(1000, sources);
        ASSERT_TRUE(found.Succeeded()) << std::string(found.message.begin(), found.message.end());
        bool listed = false;
        for (const Media::OmtSource& source : sources)
        {
            EXPECT_NE(source.name, L"stale");
            listed = listed || source.address == L"omt://stub/Session Discovery Camera";
        }
        EXPECT_TRUE(listed) << pass;
    }
    EXPECT_TRUE(sending.DestroySender(sender).Succeeded());
}

TEST_F(OmtDiscovery, AClosingSessionRefusesDiscovery)
{
    // TearDown calls BeginDestroy again after this, so the call has to tolerate being repeated.
    session->BeginDestroy();
    std::vector<Media::OmtSource> sources = Stale();
    const Runtime::RuntimeResult refused = session->DiscoverOmtSources(1000, sources);
    EXPECT_EQ(refused.code, Runtime::RuntimeCode::Closing);
    EXPECT_EQ(refused.message, L"Media transport source discovery is not available while Orvex is closing.");
    EXPECT_TRUE(sources.empty());
}

} // namespace
