// The release-update exports refuse bad requests before they look at the handle.

#include "orvex/runtime/platform.h"

#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

namespace
{

using namespace OrvexAbiTest;

TEST(ReleaseUpdateExports, ActionsAreCheckedBeforeTheHandle)
{
    const OrvexRuntimeHandle none{};
    for (const std::uint32_t action : {0u, 6u, 0xFFFFFFFFu})
    {
        OrvexRuntimeStatus status = orvex_runtime_release_update_command(none, action, u"x");
        EXPECT_EQ(status.code, 1u) << action;
        EXPECT_EQ(Text(status.message), u"The update action is unavailable.");
        orvex_runtime_status_dispose(&status);
    }
    // A valid action with no runtime: the handle's refusal, of the wrong shape.
    EXPECT_EQ(CodeOf(orvex_runtime_release_update_command(none, 1, nullptr)), 1u);
    const OrvexRuntimeHandle stale{9999, 1, ORVEX_RUNTIME_HANDLE_KIND_RUNTIME, 0};
    EXPECT_EQ(CodeOf(orvex_runtime_release_update_command(stale, 1, nullptr)), 5u);
}

TEST(ReleaseUpdateExports, SnapshotRecordsAreCheckedBeforeTheHandle)
{
    const OrvexRuntimeHandle stale{9999, 1, ORVEX_RUNTIME_HANDLE_KIND_RUNTIME, 0};
    for (const std::uint32_t size : {0u, 271u, 273u})
    {
        auto snapshot = Patterned<OrvexRuntimeReleaseUpdateSnapshot>(size);
        const auto before = snapshot;
        OrvexRuntimeStatus status = orvex_runtime_release_update_snapshot(stale, &snapshot);
        EXPECT_EQ(status.code, 1u) << size;
        EXPECT_EQ(Text(status.message), u"Update information is unavailable.");
        orvex_runtime_status_dispose(&status);
        EXPECT_TRUE(SameBytes(snapshot, before));
    }
    EXPECT_EQ(CodeOf(orvex_runtime_release_update_snapshot(stale, nullptr)), 1u);

    // Only the size is checked: what the rest holds is never read.
    auto uninitialised = Patterned<OrvexRuntimeReleaseUpdateSnapshot>(272);
    EXPECT_EQ(CodeOf(orvex_runtime_release_update_snapshot(stale, &uninitialised)), 5u);

    OrvexRuntimeReleaseUpdateSnapshot empty{};
    empty.size = 272;
    EXPECT_EQ(CodeOf(orvex_runtime_release_update_snapshot(stale, &empty)), 5u);
    EXPECT_TRUE(IsClearedWithSize(empty, 272));
}

TEST(ReleaseUpdateExports, DisposeClearsAndKeepsTheSize)
{
    OrvexRuntimeReleaseUpdateSnapshot snapshot{};
    snapshot.size = 1;
    snapshot.flag2 = 1;
    orvex_runtime_release_update_snapshot_dispose(&snapshot);
    EXPECT_TRUE(IsClearedWithSize(snapshot, 272));
    orvex_runtime_release_update_snapshot_dispose(&snapshot);
    EXPECT_TRUE(IsClearedWithSize(snapshot, 272));
    orvex_runtime_release_update_snapshot_dispose(nullptr);
}

// A live runtime over an open core session runs a release update service.
class ReleaseUpdateLive : public OrvexLifecycleTest::LifecycleRuntime
{
};

TEST_F(ReleaseUpdateLive, CommandsAndSnapshotsGoThroughTheRuntimesService)
{
    OrvexRuntimeReleaseUpdateSnapshot snapshot{};
    snapshot.size = 272;
    ASSERT_EQ(CodeOf(orvex_runtime_release_update_snapshot(runtime, &snapshot)), 0u);
    EXPECT_EQ(snapshot.size, 272u);
    EXPECT_EQ(snapshot.flag1, 0u);
    EXPECT_EQ(snapshot.flag2, 0u);
    EXPECT_EQ(Text(snapshot.texts[2]), u"Release information has not been checked yet.");
    EXPECT_EQ(Text(snapshot.texts[6]), u"Open update page");
    EXPECT_EQ(snapshot.texts[0].owner, nullptr);
    orvex_runtime_release_update_snapshot_dispose(&snapshot);
    EXPECT_TRUE(IsClearedWithSize(snapshot, 272));

    // A command the service refuses comes back as the update request failure.
    OrvexRuntimeStatus refused = orvex_runtime_release_update_command(runtime, 1, u"2.4");
    EXPECT_EQ(refused.code, 8u);
    EXPECT_EQ(Text(refused.message), u"The update request could not be completed. Please try again.");
    orvex_runtime_status_dispose(&refused);
    ASSERT_EQ(CodeOf(orvex_runtime_release_update_command(runtime, 1, u"2.0.1.0")), 0u);

    // Whatever the record held is overwritten, never read: the host disposes before
    // it reuses a record, and may hand in one it never initialised past its size.
    auto uninitialised = Patterned<OrvexRuntimeReleaseUpdateSnapshot>(272);
    ASSERT_EQ(CodeOf(orvex_runtime_release_update_snapshot(runtime, &uninitialised)), 0u);
    EXPECT_EQ(Text(uninitialised.texts[0]), u"2.0.1.0");
    EXPECT_EQ(uninitialised.flag2, 0u);
    orvex_runtime_release_update_snapshot_dispose(&uninitialised);

    // A destroyed runtime's handle no longer answers.
    OrvexRuntimeHandle copy = runtime;
    EXPECT_EQ(CodeOf(orvex_runtime_destroy(&runtime)), 7u);
    OrvexRuntimeReleaseUpdateSnapshot after{};
    after.size = 272;
    EXPECT_NE(CodeOf(orvex_runtime_release_update_snapshot(copy, &after)), 0u);
    EXPECT_TRUE(IsClearedWithSize(after, 272));
}

} // namespace
