// Studio mode and scene selection through the application session: with the core
// alone, and with a graphics session whose failure makes a completion fail.

#include "runtime/core/CoreSession.h"
#include "runtime/graphics/GraphicsSession.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace
{

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;

// Rows of the core area alone, so a session built from them has neither a graphics session nor an
// audio graph.
ApplicationSessionTables CoreRowsOnly()
{
    ApplicationSessionTables tables;
    AppendCoreSessionRows(tables);
    return tables;
}

// Each test calls Start itself, because the rows it passes decide which areas the session has.
// TearDown then ends whatever session was made.
class StudioMode : public ::testing::Test
{
protected:
    void Start(ApplicationSessionTables tables)
    {
        // The database lies in this test's own folder, so every test begins with a fresh
        // workspace.
        session_ = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder_)},
                                                        std::move(tables));
        ASSERT_NE(session_->CoreSession(), nullptr);
        ASSERT_TRUE(CreateStudioCollection(*session_).Succeeded());
        // Counting starts only after the collection exists, so its creation is left out and a
        // test's first change reads 1.
        ASSERT_TRUE(CountCommittedStateChanges(*session_, changes_));
    }
    void TearDown() override
    {
        // Still empty when a test ended before Start could build the session.
        if (session_)
        {
            session_->BeginDestroy();
        }
    }
    // Asks the core anew on every call, so a test sees a step's effect by calling it again. It
    // dereferences the core session, which Start has checked.
    Core::StudioTransitionSnapshot Studio() const { return session_->CoreSession()->StudioTransitionState(); }

    // Members are destroyed in reverse order: the session goes before the capture sink and before
    // the folder that holds its database.
    Orvex::Tests::TemporaryFolder folder_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
    // The dispatcher registered in Start keeps a raw pointer to this counter.
    std::atomic<int> changes_{0};
};

TEST_F(StudioMode, GoesOnAndOffWithTheCoreAloneAndAnnouncesEachChange)
{
    Start(CoreRowsOnly());
    // Both must be absent, or the disable below would not be the case that has nothing to cancel.
    ASSERT_EQ(session_->GraphicsSession(), nullptr);
    ASSERT_EQ(session_->AudioGraph(), nullptr);
    ASSERT_TRUE(session_->EnableStudioMode().Succeeded());
    EXPECT_TRUE(Studio().enabled);
    EXPECT_EQ(changes_.load(), 1);
    // Without a renderer or an audio graph there is nothing to cancel first.
    const RuntimeResult disabled = session_->DisableStudioMode();
    ASSERT_TRUE(disabled.Succeeded()) << std::string(disabled.message.begin(), disabled.message.end());
    EXPECT_FALSE(Studio().enabled);
    EXPECT_EQ(changes_.load(), 2);
}

TEST_F(StudioMode, ThePreviewSceneIsChosenOnlyInStudioMode)
{
    Start(CoreRowsOnly());
    // The new collection already has a program scene. Its id is one that surely exists, so the
    // refusal below cannot come from an unknown scene.
    const std::wstring scene = Studio().programSceneId;
    ASSERT_FALSE(scene.empty());
    // Without studio mode the scene would go to program through a transition, which
    // needs the renderer and the audio graph.
    const RuntimeResult direct = session_->SetCorePreviewScene(scene);
    EXPECT_EQ(direct.code, RuntimeCode::Failed);
    EXPECT_EQ(direct.message, L"Scene transition display service is unavailable.");

    ASSERT_TRUE(session_->EnableStudioMode().Succeeded());
    // The same id as in the refused call: only the mode has changed in between.
    ASSERT_TRUE(session_->SetCorePreviewScene(scene).Succeeded());
    EXPECT_EQ(Studio().previewSceneId, scene);
    // Asked while studio mode is on, so the id alone is the reason, and the code is NotFound
    // instead of Failed.
    EXPECT_EQ(session_->SetCorePreviewScene(L"no-such-scene").code, RuntimeCode::NotFound);
}

TEST_F(StudioMode, OptionsAreStoredAndAFailingCompletionPutsTheOldOnesBack)
{
    Start(CoreAndGraphicsRows());
    ASSERT_NE(session_->GraphicsSession(), nullptr);
    ASSERT_TRUE(session_->SetStudioModeOptions(true, true, true, true).Succeeded());
    Core::StudioTransitionSnapshot on = Studio();
    EXPECT_TRUE(on.autoTransitionEnabled && on.duplicateScene && on.duplicateSources &&
                on.swapPreviewProgramScenesAfterTransition);
    // These mixed values are the old options that the failing call below has to leave in place.
    ASSERT_TRUE(session_->SetStudioModeOptions(false, true, false, false).Succeeded());

    // A stopped renderer fails every completion, the restore's too.
    session_->GraphicsSession()->Stop();
    // Asks for true, true, false, true over the stored false, true, false, false. Only the first
    // and last options differ, so those two show whether the old values came back.
    const RuntimeResult failed = session_->SetStudioModeOptions(true, true, false, true);
    EXPECT_EQ(failed.code, RuntimeCode::Failed);
    EXPECT_EQ(failed.message, L"Studio Mode options could not be restored. Restart Orvex and try again.");
    // The message reports a failed restore because its completion failed as well, yet the core
    // already holds the old values again.
    const Core::StudioTransitionSnapshot back = Studio();
    EXPECT_FALSE(back.autoTransitionEnabled);
    EXPECT_TRUE(back.duplicateScene);
    EXPECT_FALSE(back.duplicateSources);
    EXPECT_FALSE(back.swapPreviewProgramScenesAfterTransition);
}

TEST(StudioModeWithoutCore, EveryOperationAnswersThatTheCoreIsUnavailable)
{
    ScopedCapture capture;
    // No rows and no database argument, so the session comes up without a core.
    ApplicationSession session({}, ApplicationSessionTables{});
    // The braced list runs all five calls from left to right before the loop checks the first
    // result.
    for (const RuntimeResult& result :
         {session.EnableStudioMode(), session.DisableStudioMode(), session.SetStudioModeOptions(true, true, true, true),
          session.SetCorePreviewScene(L"s"), session.SetCoreProgramScene(L"s")})
    {
        EXPECT_EQ(result.code, RuntimeCode::Failed);
        // "Native Core is unavailable." reaches the user in general words.
        EXPECT_EQ(result.message, L"Request could not be completed.");
    }
    // There is no fixture here to end the session, so the test does it itself.
    session.BeginDestroy();
}

} // namespace
