// Start-up runs the maintenance of the chat pictures' cache on the user's cleanup
// schedule: on a fresh workspace, which has no cleanup recorded, the first pass starts
// the schedule from now and records it in the settings.
#include "runtime/core/CoreSession.h"
#include "runtime/motion/session/MotionRemoteImageCache.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Orvex::Native;
using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;

namespace
{

// Starts a session whose maintenance runs without the test calling it, then polls the core setting
// that records the last cleanup until a time appears there. The recorded time must not lie before
// the start, and the picture cache must not have been cleared.
TEST(SessionImageCacheMaintenance, StartUpStartsTheCleanupScheduleOfAFreshWorkspace)
{
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    environment.Set("HOME", folder.Path().string());
    environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
    ApplicationSessionTables rows = CoreAndGraphicsRows();
    AppendOperationsSessionRows(rows);
    AppendMotionSessionRows(rows);
    // Taken before the session is built, so a time recorded by its first pass cannot be earlier.
    const auto started = std::chrono::system_clock::now();
    ApplicationSession session({DatabaseArgument(folder)}, std::move(rows));
    ASSERT_NE(session.MotionSession(), nullptr);
    ASSERT_NE(session.CoreSession(), nullptr);
    Motion::Sources::MotionRemoteImageCache* cache = session.MotionSession()->RemoteImageCache();
    ASSERT_NE(cache, nullptr);

    // Gives 0 for a setting that cannot be read as well as for one without a positive value, so 0
    // means "not recorded yet".
    const auto recorded = [&]
    {
        Core::SettingValue last;
        return session.CoreSession()->GetSettingValue(L"maintenance.cacheLastCleanupUtc", last).Succeeded() &&
                       last.int64Value > 0
                   ? last.int64Value
                   : std::int64_t{0};
    };
    // The limit uses the steady clock, which changes to the system time do not affect. If it runs
    // out, the value is still 0 and the check below fails, so the test does not hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (recorded() == 0 && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Whole seconds lose their fraction, so one second of slack is allowed: a start at 1000.9
    // counts as 1000 and accepts 999 or later.
    const std::int64_t cleanup = recorded();
    EXPECT_GE(cleanup, std::chrono::duration_cast<std::chrono::seconds>(started.time_since_epoch()).count() - 1)
        << "the first pass records its own time";
    EXPECT_EQ(cache->DiagnosticsSnapshot().clearCount, 0u) << "nothing was due yet";
}

} // namespace
