// The output dependency view through the shared library: what a running runtime's
// outputs answer, the record checks made before the handle is resolved, and
// what a dispose leaves behind.

#include "orvex/runtime/output.h"

#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace OrvexLifecycleTest;
using OrvexAbiTest::IsClearedWithSize;
using OrvexAbiTest::Patterned;
using OrvexAbiTest::SameBytes;

using OutputDependencyExportsTest = LifecycleRuntime;

// The contract message names the interface's technical terms, so the host sees the
// sanitized sentence.
const std::u16string kContractRefusal = u"Request could not be completed.";

bool IsEmptyView(const OrvexRuntimeTextView& view)
{
    return view.size == sizeof(OrvexRuntimeTextView) && view.data == nullptr && view.length == 0;
}

OrvexRuntimeOutputDependencySnapshot EmptyRecord()
{
    OrvexRuntimeOutputDependencySnapshot record{};
    record.size = sizeof(OrvexRuntimeOutputDependencySnapshot);
    return record;
}

TEST_F(OutputDependencyExportsTest, TheHostReadsTheOutputCoordinatorsCheck)
{
    // The runtime's outputs found the FFmpeg staged beside it (with its SRT and RIST
    // protocols) and the NDI and OMT libraries over the stand-in runtimes staged there;
    // DeckLink has no driver here and says why.
    OrvexRuntimeOutputDependencySnapshot record = EmptyRecord();
    ASSERT_EQ(Code(orvex_runtime_output_get_dependencies(runtime, &record)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(record.size, 608u);
    EXPECT_NE(record.owner, nullptr);
    EXPECT_EQ(record.dependency_flag_1, 1u);
    EXPECT_EQ(record.dependency_flag_2, 1u);
    EXPECT_EQ(record.dependency_flag_3, 1u);
    EXPECT_EQ(record.dependency_flag_4, 1u);
    EXPECT_EQ(record.dependency_flag_5, 1u);
    EXPECT_EQ(record.deck_link_available, 0u);
    EXPECT_TRUE(IsEmptyView(record.status_text_1));
    EXPECT_TRUE(IsEmptyView(record.status_text_2));
    EXPECT_TRUE(IsEmptyView(record.status_text_3));
    EXPECT_FALSE(IsEmptyView(record.status_text_4));
    EXPECT_EQ(record.deck_link_devices, nullptr);
    EXPECT_EQ(record.deck_link_device_count, 0u);

    orvex_runtime_output_dependency_snapshot_dispose(&record);
    EXPECT_TRUE(IsClearedWithSize(record, 608u));

    // Once disposed, the same record may be filled again.
    ASSERT_EQ(Code(orvex_runtime_output_get_dependencies(runtime, &record)), ORVEX_RUNTIME_STATUS_SUCCESS);
    orvex_runtime_output_dependency_snapshot_dispose(&record);
}

TEST_F(OutputDependencyExportsTest, AMisshapenOrStillOwningRecordIsRefusedAndLeftAsItIs)
{
    EXPECT_EQ(Take(orvex_runtime_output_get_dependencies(runtime, nullptr)).code,
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    struct Case
    {
        const char* name;
        std::uint32_t size;
        bool owning;
    };
    const Case cases[] = {
        {"no size", 0, false},
        {"one byte short", 607, false},
        {"one byte long", 609, false},
        {"still owning", 608, true},
    };
    for (const Case& c : cases)
    {
        OrvexRuntimeOutputDependencySnapshot record = Patterned<OrvexRuntimeOutputDependencySnapshot>(c.size);
        if (!c.owning)
        {
            record.owner = nullptr;
        }
        const OrvexRuntimeOutputDependencySnapshot before = record;
        const Outcome outcome = Take(orvex_runtime_output_get_dependencies(runtime, &record));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << c.name;
        EXPECT_EQ(outcome.message, kContractRefusal) << c.name;
        EXPECT_TRUE(SameBytes(record, before)) << c.name;
    }
}

TEST_F(OutputDependencyExportsTest, AStaleHandleAnswersTheHandleAndFillsNothing)
{
    const OrvexRuntimeHandle stale{runtime.id, runtime.generation + 7, runtime.kind, 0};
    OrvexRuntimeOutputDependencySnapshot record = EmptyRecord();
    EXPECT_EQ(Code(orvex_runtime_output_get_dependencies(stale, &record)), ORVEX_RUNTIME_STATUS_STALE_HANDLE);
    EXPECT_TRUE(IsClearedWithSize(record, 608u));
}

TEST_F(OutputDependencyExportsTest, DisposeAcceptsNullAndARecordThatWasNeverFilled)
{
    orvex_runtime_output_dependency_snapshot_dispose(nullptr);

    OrvexRuntimeOutputDependencySnapshot record{};
    orvex_runtime_output_dependency_snapshot_dispose(&record);
    EXPECT_TRUE(IsClearedWithSize(record, 608u));
    orvex_runtime_output_dependency_snapshot_dispose(&record);
    EXPECT_TRUE(IsClearedWithSize(record, 608u));
}

} // namespace
