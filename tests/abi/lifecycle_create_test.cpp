// The runtime's life as a host sees it: the interface version, create with its
// record checks, one runtime per process, destroy and the drain of its destruction,
// and handles that no longer name a live runtime.

#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>

using namespace OrvexLifecycleTest;

namespace
{

// Calls the exported runtime functions directly in the test process and checks the status, the
// message and whether the caller's handle or record was written. A runtime passes through create,
// destroy and drain in that order, and destroy's normal answer is the closing status, not success.
// Because the process has a single place for a runtime, a test that creates one itself also
// destroys and drains it, so that the next create is admitted. Outputs are filled with marker
// values before a call, which makes an unwanted write visible.
constexpr char16_t Refused[] = u"Request could not be completed.";
constexpr char16_t StillClosing[] = u"Orvex is still closing. Please wait a moment.";

// The non-zero marker separates two kinds of failed create: a refused record leaves the handle as
// it was, while a failure past that check sets it to zero. A handle that started at zero could not
// show the difference.
OrvexRuntimeHandle Sentinel()
{
    return OrvexRuntimeHandle{0xAAAA, 0xBBBB, 0xCC, 0xDD};
}

// Compares raw bytes, so a change in the reserved field counts as well.
bool SameHandle(const OrvexRuntimeHandle& a, const OrvexRuntimeHandle& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

} // namespace

TEST(LifecycleVersion, ReportsTheInterfaceVersionAsNumberAndRecord)
{
    // 131330 is 0x00020102: 2 in the upper sixteen bits, then 1 and 2 in the two lower bytes,
    // which the host program prints as 2.1.2.
    EXPECT_EQ(orvex_runtime_abi_version(), 131330u);

    OrvexRuntimeAbiVersion version;
    // The fill shows up any byte the call leaves unwritten, including the trailing four that must
    // come back as zero. The size has to be set again after it, since the call refuses a record
    // whose size is not 12.
    std::memset(&version, 0xEE, sizeof(version));
    version.size = sizeof(version);
    ASSERT_EQ(Code(orvex_runtime_get_abi_version(&version)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The bytes are in little-endian order: the size 12, then 2 as a sixteen-bit value, then
    // 0x0102, then four zero bytes.
    const std::array<unsigned char, 12> expected{0x0C, 0, 0, 0, 0x02, 0, 0x02, 0x01, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(&version, expected.data(), expected.size()), 0);
}

TEST(LifecycleVersion, RefusesAMissingOrMisSizedRecordWithoutWritingIt)
{
    EXPECT_EQ(Code(orvex_runtime_get_abi_version(nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // 11 and 13 lie on either side of the accepted 12, so a larger record is refused just like a
    // smaller one.
    for (const std::uint32_t size : {0u, 11u, 13u})
    {
        OrvexRuntimeAbiVersion version;
        std::memset(&version, 0xEE, sizeof(version));
        version.size = size;
        const Outcome outcome = Take(orvex_runtime_get_abi_version(&version));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << size;
        EXPECT_EQ(outcome.message, Refused);
        // Both bytes of the field still hold the 0xEE fill, so the refused call wrote nothing
        // here.
        EXPECT_EQ(version.major, 0xEEEEu) << size;
    }
}

// Refused records leave the handle as it was and reserve nothing: the valid create
// afterwards succeeds.
TEST(LifecycleCreate, RefusesBadRecordsBeforeAnySideEffect)
{
    DatabaseFolder database;
    HostArguments arguments({database.DatabaseArgument()});
    const OrvexRuntimeCreateArgs valid = arguments.Record();

    OrvexRuntimeCreateArgs undersized = valid;
    // 23 and 25 are the neighbours of 24, so the size must match exactly in both directions.
    undersized.size = 23;
    OrvexRuntimeCreateArgs oversized = valid;
    oversized.size = 25;
    // The count promises two entries but there is no vector to read them from. Null entries inside
    // a real vector are a different case, and creation accepts those.
    OrvexRuntimeCreateArgs countWithoutVector = valid;
    countWithoutVector.argumentCount = 2;
    countWithoutVector.arguments = nullptr;

    struct Case
    {
        const char* name;
        const OrvexRuntimeCreateArgs* args;
        bool withHandle;
    };
    const Case cases[] = {
        {"null record", nullptr, true},
        {"null handle", &valid, false},
        {"size 23", &undersized, true},
        {"size 25", &oversized, true},
        {"count without vector", &countWithoutVector, true},
    };
    for (const Case& item : cases)
    {
        // Each case starts from a fresh marker, so a write made in one case cannot carry over into
        // the next.
        OrvexRuntimeHandle handle = Sentinel();
        const Outcome outcome = Take(orvex_runtime_create(item.args, item.withHandle ? &handle : nullptr));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << item.name;
        EXPECT_EQ(outcome.message, Refused) << item.name;
        EXPECT_TRUE(SameHandle(handle, Sentinel())) << item.name;
    }

    OrvexRuntimeHandle runtime = Sentinel();
    ASSERT_EQ(Code(orvex_runtime_create(&valid, &runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // A first handle has a non-zero id and generation 1; the tests of misshapen handles below
    // break one of these properties at a time.
    EXPECT_NE(runtime.id, 0u);
    EXPECT_EQ(runtime.generation, 1u);
    EXPECT_EQ(runtime.kind, ORVEX_RUNTIME_HANDLE_KIND_RUNTIME);
    EXPECT_EQ(runtime.reserved, 0u);
    // The closing status means that destruction has begun. The drain then waits for its end and
    // frees the place for another runtime.
    EXPECT_EQ(Code(orvex_runtime_destroy(&runtime)), ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(Code(orvex_runtime_drain_shutdown(ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT)), ORVEX_RUNTIME_STATUS_SUCCESS);
}

TEST(LifecycleCreate, AcceptsNoArgumentsAndNullEntries)
{
    DatabaseFolder database;
    // Without a database argument the default location is used: keep it inside the
    // test's folder.
    const char* previousDataHome = std::getenv("XDG_DATA_HOME");
    // The text is copied now because setenv may invalidate the pointer that getenv returned.
    // Afterwards that pointer is only compared with null, never read.
    const std::string savedDataHome = previousDataHome != nullptr ? previousDataHome : "";
    ::setenv("XDG_DATA_HOME", database.Folder().c_str(), 1);
    const std::u16string databaseArgument = U16(database.DatabaseArgument());
    // The real argument stands between two nulls, so creation has to cope with a null both before
    // and after a valid entry.
    const OrvexRuntimeChar16* withNullEntry[] = {nullptr, databaseArgument.c_str(), nullptr};

    OrvexRuntimeCreateArgs noArguments{};
    noArguments.size = sizeof(noArguments);
    OrvexRuntimeCreateArgs nullEntries{};
    nullEntries.size = sizeof(nullEntries);
    nullEntries.argumentCount = 3;
    nullEntries.arguments = withNullEntry;

    // Each pass must end drained, or the create of the second pass would answer with the closing
    // status.
    for (const OrvexRuntimeCreateArgs* args : {&nullEntries, &noArguments})
    {
        OrvexRuntimeHandle runtime{};
        ASSERT_EQ(Code(orvex_runtime_create(args, &runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
        EXPECT_EQ(Code(orvex_runtime_destroy(&runtime)), ORVEX_RUNTIME_STATUS_CLOSING);
        EXPECT_EQ(Code(orvex_runtime_drain_shutdown(ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT)), ORVEX_RUNTIME_STATUS_SUCCESS);
    }
    // The pointer decides, not the saved text, because a variable that was unset and one that was
    // set to nothing both leave that text empty.
    if (previousDataHome != nullptr)
    {
        ::setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
    }
    else
    {
        ::unsetenv("XDG_DATA_HOME");
    }
}

TEST(LifecycleCreate, RefusesArgumentsThatAreNotUnicode)
{
    // 0xDC00 is the second half of a surrogate pair with no first half before it, so the string is
    // not valid UTF-16. The zero ends the string.
    const char16_t loneSurrogate[] = {0xDC00, 0};
    const OrvexRuntimeChar16* vector[] = {loneSurrogate};
    OrvexRuntimeCreateArgs args{};
    args.size = sizeof(args);
    args.argumentCount = 1;
    args.arguments = vector;
    OrvexRuntimeHandle runtime = Sentinel();
    const Outcome outcome = Take(orvex_runtime_create(&args, &runtime));
    // The record itself is well formed and only the text is bad, so the answer is the failed
    // status and a zeroed handle, not an invalid argument with the handle untouched.
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_EQ(outcome.message, u"Orvex session creation failed.");
    EXPECT_TRUE(IsZero(runtime));

    // The reservation was given back.
    DatabaseFolder database;
    HostArguments arguments({database.DatabaseArgument()});
    const OrvexRuntimeCreateArgs valid = arguments.Record();
    ASSERT_EQ(Code(orvex_runtime_create(&valid, &runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Code(orvex_runtime_destroy(&runtime)), ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(Code(orvex_runtime_drain_shutdown(ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT)), ORVEX_RUNTIME_STATUS_SUCCESS);
}

// One runtime per process: a second create is refused while the first lives and
// until its destruction has been drained; then it succeeds with a higher id.
TEST_F(LifecycleRuntime, AdmitsASecondRuntimeOnlyAfterADrain)
{
    DatabaseFolder otherDatabase;
    HostArguments arguments({otherDatabase.DatabaseArgument()});
    const OrvexRuntimeCreateArgs args = arguments.Record();

    OrvexRuntimeHandle second = Sentinel();
    const Outcome whileLive = Take(orvex_runtime_create(&args, &second));
    EXPECT_EQ(whileLive.code, ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(whileLive.message, StillClosing);
    EXPECT_TRUE(IsZero(second));

    // Destroy zeroes the handle it is given, so this copy is kept for the stale check and the
    // comparison of ids.
    const OrvexRuntimeHandle first = runtime;
    const Outcome destroyed = Take(orvex_runtime_destroy(&runtime));
    EXPECT_EQ(destroyed.code, ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(destroyed.message, StillClosing);
    EXPECT_EQ(destroyed.category, ORVEX_RUNTIME_CATEGORY_LIFECYCLE);
    EXPECT_EQ(destroyed.severity, ORVEX_RUNTIME_SEVERITY_INFORMATION);
    EXPECT_EQ(destroyed.recoverability, ORVEX_RUNTIME_RECOVERABILITY_RETRY_LATER);
    EXPECT_TRUE(IsZero(runtime));

    // The copy still carries the old id. Destroy refuses it as stale and, unlike a destroy that is
    // accepted, does not clear it.
    OrvexRuntimeHandle copy = first;
    EXPECT_EQ(Code(orvex_runtime_destroy(&copy)), ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    EXPECT_TRUE(SameHandle(copy, first));

    // Refused until a drain has answered 0, however long destruction takes.
    const std::uint32_t beforeDrain = Code(orvex_runtime_create(&args, &second));
    EXPECT_EQ(beforeDrain, ORVEX_RUNTIME_STATUS_CLOSING);

    EXPECT_EQ(Code(orvex_runtime_drain_shutdown(ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // With the retired runtime already drained, a timeout of zero is enough for success.
    EXPECT_EQ(Code(orvex_runtime_drain_shutdown(0)), ORVEX_RUNTIME_STATUS_SUCCESS);

    ASSERT_EQ(Code(orvex_runtime_create(&args, &runtime)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The generation is 1 again, so it is the higher id that tells the new handle from the old
    // one.
    EXPECT_GT(runtime.id, first.id);
    EXPECT_EQ(runtime.generation, 1u);
}

TEST(LifecycleDestroy, RefusesANullPointerAndHandlesThatNameNoRuntime)
{
    EXPECT_EQ(Code(orvex_runtime_destroy(nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // Destroy answers stale even for the zeroed handle and the marker, whereas the exports tried
    // in the next test answer invalid argument for a misshapen handle.
    for (OrvexRuntimeHandle handle :
         {OrvexRuntimeHandle{}, OrvexRuntimeHandle{0xFFFF'FFFF'0000ull, 1, 1, 0}, Sentinel()})
    {
        const OrvexRuntimeHandle before = handle;
        EXPECT_EQ(Code(orvex_runtime_destroy(&handle)), ORVEX_RUNTIME_STATUS_STALE_HANDLE);
        EXPECT_TRUE(SameHandle(handle, before));
    }
    // Refused destroys retire nothing, so a drain that may not wait still succeeds.
    EXPECT_EQ(Code(orvex_runtime_drain_shutdown(0)), ORVEX_RUNTIME_STATUS_SUCCESS);
}

// After destroy every export that takes the old handle answers 5 (its entry is
// gone); handles of the wrong shape answer 1 whatever they name.
TEST_F(LifecycleRuntime, AnswersStaleAndMisshapenHandles)
{
    const OrvexRuntimeHandle old = runtime;
    // Each of the three breaks one field. The first two carry the id of the live runtime, so they
    // show that a known id does not rescue a handle of the wrong shape.
    const OrvexRuntimeHandle wrongGeneration{old.id, 0, ORVEX_RUNTIME_HANDLE_KIND_RUNTIME, 0};
    const OrvexRuntimeHandle operationKind{old.id, 1, ORVEX_RUNTIME_HANDLE_KIND_OPERATION, 0};
    const OrvexRuntimeHandle noId{0, 1, ORVEX_RUNTIME_HANDLE_KIND_RUNTIME, 0};

    // The records get their proper size, so that a refusal does not come from the size check.
    OrvexRuntimeDispatcher dispatcher{};
    dispatcher.size = sizeof(dispatcher);
    dispatcher.callback = [](void*, std::uint32_t, const void*, std::uint32_t) {};
    OrvexRuntimeExternalCommandExecutorRegistration executor{};
    executor.size = sizeof(executor);
    OrvexRuntimeOperationBeginArgs begin{};
    begin.size = sizeof(begin);

    // Passes one handle to seven exports and returns their codes in call order. Along the way it
    // checks that the refused calls leave the operation handle and the quiescent flag untouched.
    const auto callEach = [&](OrvexRuntimeHandle handle)
    {
        std::vector<std::uint32_t> codes;
        codes.push_back(Code(orvex_runtime_register_dispatcher(handle, &dispatcher)));
        codes.push_back(Code(orvex_runtime_register_external_command_executor(handle, &executor)));
        codes.push_back(Code(orvex_runtime_cancel_startup(handle)));
        codes.push_back(Code(orvex_runtime_prepare_application_restart(handle)));
        OrvexRuntimeHandle operation = Sentinel();
        codes.push_back(Code(orvex_runtime_begin_operation(handle, &begin, &operation)));
        EXPECT_TRUE(SameHandle(operation, Sentinel()));
        OrvexRuntimeQuiescence quiescence{};
        quiescence.size = sizeof(quiescence);
        codes.push_back(Code(orvex_runtime_get_quiescence(handle, &quiescence)));
        std::uint32_t quiescent = 7;
        codes.push_back(Code(orvex_runtime_wait_for_quiescence(handle, 0, &quiescent)));
        EXPECT_EQ(quiescent, 7u);
        return codes;
    };

    for (const OrvexRuntimeHandle& misshapen : {wrongGeneration, operationKind, noId})
    {
        for (const std::uint32_t code : callEach(misshapen))
        {
            EXPECT_EQ(code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        }
    }

    // The old handle is tried twice, once while destruction may still be running and once after
    // the drain; the answer is stale both times.
    EXPECT_EQ(Code(orvex_runtime_destroy(&runtime)), ORVEX_RUNTIME_STATUS_CLOSING);
    for (const std::uint32_t code : callEach(old))
    {
        EXPECT_EQ(code, ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    }
    EXPECT_EQ(Code(orvex_runtime_drain_shutdown(ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT)), ORVEX_RUNTIME_STATUS_SUCCESS);
    for (const std::uint32_t code : callEach(old))
    {
        EXPECT_EQ(code, ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    }
}

TEST(LifecycleDrain, AnswersSuccessAtOnceWhenNothingIsRetiring)
{
    // With nothing to wait for, even the drain without limit returns, and a timeout of zero does
    // not count as having run out.
    for (const std::uint32_t timeout : {0u, 10u, ORVEX_RUNTIME_DRAIN_WITHOUT_LIMIT})
    {
        EXPECT_EQ(Code(orvex_runtime_drain_shutdown(timeout)), ORVEX_RUNTIME_STATUS_SUCCESS) << timeout;
    }
}
