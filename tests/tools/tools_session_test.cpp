// The one tools session of the process: leases keep it open while an export works on
// it, a destroy retires it at once and a drain waits until it has closed. The
// registry is process-wide, so every test leaves it empty (destroyed and drained).

#include "tools/src/ToolsSession.h"

#include "tools/src/ToolsAbiStatus.h"

#include "orvex/runtime/lifecycle.h"
#include "tests/abi/lifecycle_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

using namespace Orvex::Native::Tools;
namespace fs = std::filesystem;

const std::u16string kPlain = u"Tool operation could not be completed.";

// Asks the loader which shared library holds a known runtime function and returns that library's
// folder with symbolic links resolved. If the lookup fails the path is empty.
fs::path LoadedRuntimeFolder()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&orvex_runtime_abi_version), &info) == 0 || info.dli_fname == nullptr)
    {
        return {};
    }
    return fs::canonical(fs::path(info.dli_fname)).parent_path();
}

struct Outcome
{
    std::uint32_t code = 0;
    std::u16string message;
};

// Takes the status by value and copies its text before disposal, because disposal releases the
// characters and zeroes the record. Wrapping each call in Take thus keeps its result and frees its
// status in one step.
Outcome Take(OrvexToolsStatus status)
{
    Outcome outcome{status.code, {}};
    if (status.message.data != nullptr)
    {
        outcome.message.assign(status.message.data, status.message.length);
    }
    DisposeToolsStatus(&status);
    return outcome;
}

bool IsZero(const OrvexToolsHandle& handle)
{
    return handle.id == 0 && handle.generation == 0 && handle.kind == 0;
}

// Gives each test a runtime, a data folder and at most one session handle. TearDown restores the
// empty registry even when a test stopped halfway at a failed ASSERT.
class ToolsSessionTest : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    void SetUp() override
    {
        // Set before the base class starts the runtime, so that its files land in the temporary
        // folder.
        environment.Set("XDG_DATA_HOME", dataHome.Path().string());
        LifecycleRuntime::SetUp();
    }

    void TearDown() override
    {
        // A successful Destroy zeroes the handle, so a session that the test ended itself is not
        // destroyed a second time.
        if (!IsZero(tools))
        {
            Take(ToolsSessionRegistry::Destroy(&tools));
        }
        // The session works on the runtime, so it has to close before the base class takes the
        // runtime down. This wait has no limit: a lease still held at this point would block it
        // for good.
        EXPECT_EQ(Take(ToolsSessionRegistry::DrainShutdown(DrainWithoutLimit)).code, OrvexToolsStatusOk);
        LifecycleRuntime::TearDown();
    }

    OrvexToolsCreateArgs Args(std::uint32_t capacity = 0) const
    {
        OrvexToolsCreateArgs args{};
        args.size = sizeof(args);
        args.runtime = runtime;
        args.capacity = capacity;
        return args;
    }

    Outcome Create(OrvexToolsHandle& handle)
    {
        const OrvexToolsCreateArgs args = Args();
        return Take(ToolsSessionRegistry::Create(&args, LoadedRuntimeFolder(), &handle));
    }

    // Members are destroyed in reverse order, so the folder outlives the environment object that
    // points at it.
    Orvex::Tests::TemporaryFolder dataHome;
    Orvex::Tests::ScopedEnvironment environment;
    OrvexToolsHandle tools{};
};

TEST_F(ToolsSessionTest, ARefusedRecordBuildsNothingAndReachesTheHostAsThePlainSentence)
{
    OrvexToolsCreateArgs wrongSize = Args();
    wrongSize.size = 48;
    OrvexToolsCreateArgs flagged = Args();
    flagged.flags = 1;
    const OrvexToolsCreateArgs good = Args();
    struct Case
    {
        const char* name;
        const OrvexToolsCreateArgs* args;
        OrvexToolsHandle* handle;
    };
    // Each row spoils one thing and keeps the rest valid, so the refusal can have only that cause.
    const Case cases[] = {
        {"no arguments", nullptr, &tools},
        {"no handle", &good, nullptr},
        {"size 48", &wrongSize, &tools},
        {"flags 1", &flagged, &tools},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Outcome outcome = Take(ToolsSessionRegistry::Create(c.args, LoadedRuntimeFolder(), c.handle));
        EXPECT_EQ(outcome.code, OrvexToolsStatusInvalidArgument);
        EXPECT_EQ(outcome.message, kPlain);
        EXPECT_TRUE(IsZero(tools));
    }
    // Nothing was registered: a valid create still succeeds.
    EXPECT_EQ(Create(tools).code, OrvexToolsStatusOk);
}

TEST_F(ToolsSessionTest, OnlyTheCurrentHandleResolvesAndAHandleOfTheWrongShapeIsRefusedFirst)
{
    ASSERT_EQ(Create(tools).code, OrvexToolsStatusOk);
    EXPECT_EQ(tools.kind, ORVEX_TOOLS_HANDLE_KIND_SESSION);
    {
        // The inner block ends this lease before the destroy further down.
        ToolsSessionLease lease;
        EXPECT_EQ(Take(ToolsSessionRegistry::ResolveSession(tools, lease)).code, OrvexToolsStatusOk);
        ASSERT_NE(lease.Session(), nullptr);
        EXPECT_NE(lease.Session()->MediaStore().Queue(), nullptr);
    }
    struct Case
    {
        const char* name;
        OrvexToolsHandle handle;
        std::uint32_t code;
    };
    // The fields are id, generation and kind. A zero id, a zero generation or a wrong kind is
    // refused as an invalid argument before any comparison with the current session; a well-formed
    // handle that does not match it is stale.
    const Case cases[] = {
        {"id 0", {0, tools.generation, 1}, OrvexToolsStatusInvalidArgument},
        {"generation 0", {tools.id, 0, 1}, OrvexToolsStatusInvalidArgument},
        {"kind 2", {tools.id, tools.generation, 2}, OrvexToolsStatusInvalidArgument},
        {"another id", {tools.id + 1, tools.generation, 1}, OrvexToolsStatusStaleHandle},
        {"another generation", {tools.id, tools.generation + 1, 1}, OrvexToolsStatusStaleHandle},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ToolsSessionLease lease;
        const Outcome outcome = Take(ToolsSessionRegistry::ResolveSession(c.handle, lease));
        EXPECT_EQ(outcome.code, c.code);
        // Both frame messages name a technical word.
        EXPECT_EQ(outcome.message, kPlain);
        EXPECT_EQ(lease.Session(), nullptr);
    }

    // Once destroyed, the old handle is stale, for resolves and for destroys.
    const OrvexToolsHandle old = tools;
    ASSERT_EQ(Take(ToolsSessionRegistry::Destroy(&tools)).code, OrvexToolsStatusOk);
    EXPECT_TRUE(IsZero(tools));
    ToolsSessionLease lease;
    EXPECT_EQ(Take(ToolsSessionRegistry::ResolveSession(old, lease)).code, OrvexToolsStatusStaleHandle);
    // Destroy writes through its pointer, so it gets a copy. A refused destroy leaves that copy
    // unchanged, as the id shows.
    OrvexToolsHandle again = old;
    EXPECT_EQ(Take(ToolsSessionRegistry::Destroy(&again)).code, OrvexToolsStatusStaleHandle);
    EXPECT_EQ(again.id, old.id);
    // The zeroed handle counts as stale for Destroy, although ResolveSession calls an id of 0 an
    // invalid argument. Here only the null pointer is invalid.
    EXPECT_EQ(Take(ToolsSessionRegistry::Destroy(&tools)).code, OrvexToolsStatusStaleHandle);
    EXPECT_EQ(Take(ToolsSessionRegistry::Destroy(nullptr)).code, OrvexToolsStatusInvalidArgument);
}

TEST_F(ToolsSessionTest, TheSessionClosesOnlyAfterItsLastLeaseEndedAndUntilADrainSawThatNoneIsCreated)
{
    // Without a destroy a drain answers at once, any number of times.
    EXPECT_EQ(Take(ToolsSessionRegistry::DrainShutdown(0)).code, OrvexToolsStatusOk);
    EXPECT_EQ(Take(ToolsSessionRegistry::DrainShutdown(0)).code, OrvexToolsStatusOk);

    ASSERT_EQ(Create(tools).code, OrvexToolsStatusOk);
    const OrvexToolsHandle first = tools;
    // Held on the heap so that the test can end the lease at a chosen point with reset().
    auto lease = std::make_unique<ToolsSessionLease>();
    ASSERT_EQ(Take(ToolsSessionRegistry::ResolveSession(tools, *lease)).code, OrvexToolsStatusOk);
    // The destroy returns at once although the lease still holds the session.
    ASSERT_EQ(Take(ToolsSessionRegistry::Destroy(&tools)).code, OrvexToolsStatusOk);
    EXPECT_NE(lease->Session()->MediaStore().Queue(), nullptr);

    // A limit of 0 asks without waiting, so the answer is Closing while the lease is held.
    const Outcome closing = Take(ToolsSessionRegistry::DrainShutdown(0));
    EXPECT_EQ(closing.code, OrvexToolsStatusClosing);
    EXPECT_EQ(closing.message, u"Application tools are closing.");
    OrvexToolsHandle refused{};
    const Outcome early = Create(refused);
    EXPECT_EQ(early.code, OrvexToolsStatusClosing);
    EXPECT_EQ(early.message, u"Application tools are closing.");
    EXPECT_TRUE(IsZero(refused));

    // Must come before the unlimited drain: this thread holds the last lease, and the drain would
    // otherwise wait for it forever.
    lease.reset();
    EXPECT_EQ(Take(ToolsSessionRegistry::DrainShutdown(DrainWithoutLimit)).code, OrvexToolsStatusOk);
    // The next session has a new id and a new generation.
    ASSERT_EQ(Create(tools).code, OrvexToolsStatusOk);
    // Exactly one more than the first session's numbers, so the create refused in between used up
    // neither an id nor a generation.
    EXPECT_EQ(tools.id, first.id + 1);
    EXPECT_EQ(tools.generation, first.generation + 1);
}

} // namespace
