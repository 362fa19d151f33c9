// The motion area of start-up: the motion session and its template library over a
// fresh data folder, and a failing motion stage that start-up survives.

#include "runtime/motion/session/MotionSession.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;

namespace
{

// Builds whole application sessions from stage tables and looks at what the motion stages leave
// behind. Both tests start from the core and graphics rows with the motion rows appended, and set
// the data folder variable before the session is constructed, because construction itself runs the
// stages. One test lists the library folders found on disk; the other makes a stage throw and
// checks that a later stage still runs.
ApplicationSessionTables MotionRows()
{
    ApplicationSessionTables tables = CoreAndGraphicsRows();
    AppendMotionSessionRows(tables);
    return tables;
}

TEST(SessionMotionStartup, AFreshDataFolderGetsTheTemplateLibrary)
{
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    ScopedCapture capture;
    ApplicationSession session({DatabaseArgument(folder)}, MotionRows());
    ASSERT_NE(session.MotionSession(), nullptr);
    EXPECT_FALSE(session.MotionSession()->Snapshot().Status.Failed());
    std::vector<std::string> names;
    // The name of the folder directly under "data" is left open; each entry there must hold a
    // "Library" folder, or the inner iterator throws and the test fails.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path() / "data"))
    {
        for (const auto& library : std::filesystem::directory_iterator(entry.path() / "Library"))
        {
            names.push_back(library.path().filename().string());
        }
    }
    // Directory iteration has no guaranteed order, so the names are sorted before the exact
    // comparison, which also fails on an extra folder.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Motion Graphic", "Subtitle", "Widgets"}));
}

TEST(SessionMotionStartup, AMotionStageThatThrowsLeavesNoSessionAndStartUpGoesOn)
{
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    ScopedCapture capture;
    ApplicationSessionTables tables = MotionRows();
    bool laterStageRan = false;
    for (StartupStage& stage : tables.startup)
    {
        if (stage.order == 18)
        {
            // The capture copies the old callable before the assignment replaces it, so the
            // wrapper calls the original stage and not itself.
            stage.run = [original = stage.run](StartupContext& context)
            {
                // The real work runs first, so the throw comes when a motion session may already
                // exist; the null check below shows that it is not kept.
                original(context);
                throw std::runtime_error("motion failed");
            };
        }
    }
    StartupStage later;
    later.order = 19;
    later.name = L"After motion";
    later.onException = StartupFailurePolicy::Propagate;
    later.run = [&](StartupContext&) { laterStageRan = true; };
    tables.startup.push_back(later);

    ApplicationSession session({DatabaseArgument(folder)}, std::move(tables));
    EXPECT_EQ(session.MotionSession(), nullptr);
    EXPECT_TRUE(laterStageRan);
    EXPECT_FALSE(session.Outcome().coreStartupFailed);
    EXPECT_FALSE(session.Outcome().graphicsStartupFailed);
}

} // namespace
