// Callbacks the session hands its sub-sessions: the motion session's document preview
// encoding and the remote image cache's maintenance schedule.

#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CacheMaintenanceCallbacks.h"
#include "runtime/session/DocumentPreviewRenderer.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Graphics = Orvex::Native::Graphics;
namespace Motion = Orvex::Native::Motion;

namespace
{

// The byte count is passed apart from stride and height so that a case can build a buffer that
// disagrees with its own description. The frame is marked valid in every case, so a refusal has to
// come from the size, stride, format or buffer length.
Graphics::GraphicsOutputVideoFrame Frame(std::uint32_t width, std::uint32_t height, std::uint32_t stride,
                                         std::size_t bytes, std::uint32_t format = ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8)
{
    Graphics::GraphicsOutputVideoFrame frame;
    frame.valid = true;
    frame.description.pixelFormat = format;
    frame.description.width = width;
    frame.description.height = height;
    frame.cpuRowBytes = stride;
    frame.cpuPixels.assign(bytes, 0x80);
    return frame;
}

// Reads four bytes from `at` without a bounds check, so the caller must first know that at + 3
// lies inside the vector.
std::uint32_t BigEndian(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) | (std::uint32_t{bytes[at + 2]} << 8) |
           bytes[at + 3];
}

TEST(DocumentPreviewFrame, AGoodFrameBecomesAPngOfItsSizeAndABadOneLeavesNothing)
{
    std::vector<std::uint8_t> png;
    // A padded stride is fine.
    ASSERT_FALSE(EncodeDocumentPreviewFrame(Frame(5, 3, 24, 24 * 3), png).Failed());
    // Stops the test before the fixed offsets below are read. PNG keeps the width at byte 16 and
    // the height at byte 20, so the last byte touched is 23.
    ASSERT_GT(png.size(), 24U);
    EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_EQ(BigEndian(png, 16), 5U);
    EXPECT_EQ(BigEndian(png, 20), 3U);

    struct Case
    {
        const char* name;
        Graphics::GraphicsOutputVideoFrame frame;
    };
    // Each row spoils one property. Five pixels of four bytes need a stride of 20, so 19 is one
    // short, and three such rows need 60 bytes, so 59 is one short. The rows without width or
    // height still carry 60 bytes.
    const std::vector<Case> cases = {
        {"stride below width x 4", Frame(5, 3, 19, 19 * 3)},
        {"too few bytes", Frame(5, 3, 20, 20 * 3 - 1)},
        {"no width", Frame(0, 3, 20, 60)},
        {"no height", Frame(5, 0, 20, 60)},
        {"not BGRA", Frame(5, 3, 20, 60, ORVEX_RUNTIME_PIXEL_FORMAT_BGRA8 + 1)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Ten stale bytes go in before every case, so an empty vector afterwards proves that the
        // refusal cleared it.
        png.assign(10, 1);
        const Motion::MotionResult refused = EncodeDocumentPreviewFrame(c.frame, png);
        EXPECT_EQ(refused.Code, Motion::MotionErrorCode::Unavailable);
        EXPECT_EQ(refused.MessageKey, L"native.ApplicationSession.0a292aa62ad2");
        EXPECT_EQ(refused.Message, L"Motion template preview image could not be created.");
        EXPECT_TRUE(png.empty());
    }
}

class CacheMaintenance : public testing::Test
{
protected:
    CacheMaintenance()
    {
        // The variables must be set before the session is built, because start-up runs inside its
        // constructor.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        ApplicationSessionTables tables;
        AppendCoreSessionRows(tables);
        const std::string database = (folder_.Path() / "w.db").string();
        session_ = std::make_unique<ApplicationSession>(
            std::vector<std::wstring>{L"--orvex-core-db=" + std::wstring(database.begin(), database.end())},
            std::move(tables));
    }

    // Members are destroyed in reverse order, so the session closes its database while the
    // capture, the environment and the folder still exist.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    ScopedCapture capture_;
    std::unique_ptr<ApplicationSession> session_;
};

TEST_F(CacheMaintenance, TheScheduleReadsTheIntervalAndTheLastCleanupThatCompletionStores)
{
    Core::CoreSession* core = session_->CoreSession();
    ASSERT_NE(core, nullptr);
    // Neither start value matches an expected result, so the checks below show that the read wrote
    // both.
    std::int64_t interval = -1;
    std::int64_t last = -1;
    ASSERT_FALSE(ReadCacheMaintenanceSchedule(core, interval, last).Failed());
    EXPECT_EQ(interval, 7);
    EXPECT_EQ(last, 0);

    ASSERT_FALSE(CompleteCacheMaintenance(core, 1767052800).Failed());
    ASSERT_FALSE(ReadCacheMaintenanceSchedule(core, interval, last).Failed());
    EXPECT_EQ(last, 1767052800);
}

TEST(CacheMaintenanceWithoutCore, FailsWithTheSettingsMessageAndStoresNothing)
{
    // Distinct values that must survive the failed read: without a core the outputs stay
    // untouched.
    std::int64_t interval = 11;
    std::int64_t last = 12;
    const Motion::MotionResult schedule = ReadCacheMaintenanceSchedule(nullptr, interval, last);
    EXPECT_EQ(schedule.Code, Motion::MotionErrorCode::StorageFailure);
    EXPECT_EQ(schedule.MessageKey, L"native.5c70e16d2915b7c1");
    EXPECT_EQ(interval, 11);
    EXPECT_EQ(last, 12);
    EXPECT_EQ(CompleteCacheMaintenance(nullptr, 5).MessageKey, L"native.bbabd4d356e7ed79");
}

} // namespace
