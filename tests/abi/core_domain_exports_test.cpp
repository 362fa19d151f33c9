// The workspace view exports as a host meets them: record contracts, a filled view
// and its dispose.

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/lifecycle.h"
#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

using namespace OrvexLifecycleTest;
using OrvexAbiTest::IsClearedWithSize;
using OrvexAbiTest::Patterned;
using OrvexAbiTest::SameBytes;

namespace
{

using CoreDomainExports = LifecycleRuntime;

TEST_F(CoreDomainExports, TheFilterCatalogIsRefusedOutsideItsContractAndDisposedTwiceHarmlessly)
{
    for (const std::uint32_t size : {31u, 33u, 0u})
    {
        OrvexRuntimeFilterCatalogSnapshot record = Patterned<OrvexRuntimeFilterCatalogSnapshot>(size);
        const OrvexRuntimeFilterCatalogSnapshot before = record;
        EXPECT_EQ(Code(orvex_runtime_core_get_filter_catalog(runtime, &record)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT)
            << size;
        EXPECT_TRUE(SameBytes(record, before)) << size;
    }
    EXPECT_EQ(Code(orvex_runtime_core_get_filter_catalog(runtime, nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    OrvexRuntimeFilterCatalogSnapshot record{};
    record.size = sizeof(record);
    ASSERT_EQ(Code(orvex_runtime_core_get_filter_catalog(runtime, &record)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_GT(record.recordCount, 0u);
    ASSERT_NE(record.owner, nullptr);
    for (std::uint64_t index = 0; index < record.recordCount; ++index)
    {
        const OrvexRuntimeFilterCatalogRecordView& view = record.records[index];
        EXPECT_EQ(view.size, 232u);
        EXPECT_NE(view.id.data, nullptr);
        EXPECT_TRUE(view.kind == 1 || view.kind == 2);
        EXPECT_EQ(view.parameters == nullptr, view.parameterCount == 0);
    }
    orvex_runtime_filter_catalog_snapshot_dispose(&record);
    EXPECT_TRUE(IsClearedWithSize(record, 32));
    orvex_runtime_filter_catalog_snapshot_dispose(&record);
    EXPECT_TRUE(IsClearedWithSize(record, 32));
    orvex_runtime_filter_catalog_snapshot_dispose(nullptr);
}

TEST_F(CoreDomainExports, TheStudioTransitionViewIsRefusedOutsideItsContractAndFilledFromTheWorkspace)
{
    for (const std::uint32_t size : {175u, 177u})
    {
        OrvexRuntimeStudioTransitionSnapshot record = Patterned<OrvexRuntimeStudioTransitionSnapshot>(size);
        const OrvexRuntimeStudioTransitionSnapshot before = record;
        EXPECT_EQ(Code(orvex_runtime_studio_transition_snapshot(runtime, &record)),
                  ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT)
            << size;
        EXPECT_TRUE(SameBytes(record, before)) << size;
    }
    OrvexRuntimeStudioTransitionSnapshot record{};
    record.size = sizeof(record);
    ASSERT_EQ(Code(orvex_runtime_studio_transition_snapshot(runtime, &record)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_NE(record.owner, nullptr);
    EXPECT_EQ(record.studioModeEnabled, 0u);
    EXPECT_EQ(record.selectedTransitionKind, 2u);
    EXPECT_EQ(record.selectedDurationMilliseconds, 300u);
    orvex_runtime_studio_transition_snapshot_dispose(&record);
    EXPECT_TRUE(IsClearedWithSize(record, 176));
    orvex_runtime_studio_transition_snapshot_dispose(&record);
    EXPECT_TRUE(IsClearedWithSize(record, 176));
}

} // namespace
