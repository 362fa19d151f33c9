// The workspace view exports as a host meets them: record contracts, a filled view
// and its dispose.

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/lifecycle.h"
#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace OrvexLifecycleTest;
using OrvexAbiTest::IsClearedWithSize;
using OrvexAbiTest::Patterned;
using OrvexAbiTest::SameBytes;

namespace
{

using CoreDomainExports = LifecycleRuntime;

// Every array of the record: its pointer and its count, null exactly when the count is 0.
bool ArraysAreNullExactlyWhenEmpty(const OrvexRuntimeCoreDomainSnapshot& record)
{
    // The record is walked as raw bytes, so one loop can check each pointer and count pair without
    // naming its fields. This ties the check to the record's exact layout: when a field moves, the
    // offsets below must move with it.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    std::vector<std::size_t> pairs;
    // Each pair takes 16 bytes, an 8-byte pointer followed by an 8-byte count. From 8 to 552 in
    // steps of 16 that makes 35 pairs, the last of them ending at byte 568.
    for (std::size_t offset = 8; offset <= 552; offset += 16)
    {
        pairs.push_back(offset);
    }
    // These pairs do not continue the even step, since 568, 592 and 616 do not start a pair, so
    // they are listed by hand. The last one starts at 656 and ends at 672, which is the full size
    // of the record.
    for (const std::size_t offset : {576u, 600u, 624u, 640u, 656u})
    {
        pairs.push_back(offset);
    }
    for (const std::size_t offset : pairs)
    {
        const void* pointer = nullptr;
        std::uint64_t count = 0;
        // Copying the bytes out avoids reading them through a pointer cast to another type.
        std::memcpy(&pointer, bytes + offset, sizeof(pointer));
        std::memcpy(&count, bytes + offset + 8, sizeof(count));
        // Both mismatches fail here: a pointer that comes with a count of 0, and a null pointer
        // that comes with a count above 0.
        if ((pointer == nullptr) != (count == 0))
        {
            return false;
        }
    }
    return true;
}

// Copies the text by its stated length, so no terminator is needed and the result stays valid
// after the snapshot is disposed. A null pointer reads as empty text.
std::u16string Read(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

TEST_F(CoreDomainExports, TheWorkspaceViewIsRefusedOutsideItsContractAndListsItsCatalogsWhenEmpty)
{
    // 671 and 673 lie directly on either side of the accepted 672, so the size has to match
    // exactly; a larger record is refused just like a smaller one.
    for (const std::uint32_t size : {671u, 673u})
    {
        OrvexRuntimeCoreDomainSnapshot record = Patterned<OrvexRuntimeCoreDomainSnapshot>(size);
        // The copy taken before the call shows that a refusal leaves the caller's record
        // untouched, without even clearing it.
        const OrvexRuntimeCoreDomainSnapshot before = record;
        EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &record)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT)
            << size;
        EXPECT_TRUE(SameBytes(record, before)) << size;
    }
    EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    // A record that still holds something is written over without being read.
    OrvexRuntimeCoreDomainSnapshot record = Patterned<OrvexRuntimeCoreDomainSnapshot>(672);
    ASSERT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &record)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(record.size, 672u);
    EXPECT_EQ(record.reserved0, 0u);
    EXPECT_NE(record.owner, nullptr);
    // The nested record states its own size but has no owner here, so the test disposes the outer
    // record alone.
    EXPECT_EQ(record.dynamicContent.size, 32u);
    EXPECT_EQ(record.dynamicContent.owner, nullptr);
    EXPECT_TRUE(ArraysAreNullExactlyWhenEmpty(record));
    // Before the first-run setup the workspace has no rows; the catalogs are listed.
    EXPECT_EQ(record.collectionCount, 0u);
    EXPECT_EQ(record.layoutCount, 0u);
    EXPECT_EQ(record.sceneCount, 0u);
    EXPECT_EQ(record.sourceCount, 0u);
    EXPECT_EQ(record.sceneItemCount, 0u);
    // The catalogs are checked for being filled, not for an exact count, so a new entry in one of
    // them does not break this test.
    EXPECT_GT(record.sourceTypeCount, 0u);
    EXPECT_GT(record.layoutPresetOptionCount, 0u);
    EXPECT_GT(record.broadcastProviderCount, 0u);
    EXPECT_GT(record.broadcastEndpointCount, 0u);
    // Dispose clears everything but the size. The second call therefore meets a record without an
    // owner and has to leave it as it is, and a null record is accepted too.
    orvex_runtime_core_domain_snapshot_dispose(&record);
    EXPECT_TRUE(IsClearedWithSize(record, 672));
    orvex_runtime_core_domain_snapshot_dispose(&record);
    EXPECT_TRUE(IsClearedWithSize(record, 672));
    orvex_runtime_core_domain_snapshot_dispose(nullptr);
}

TEST_F(CoreDomainExports, TheWorkspaceViewShowsTheCollectionTheSetupMade)
{
    OrvexRuntimeCoreCollectionCreateArgs args{};
    args.size = sizeof(args);
    args.name = u"Studio";
    // All four colours point at the same literal, because this test does not look at them.
    args.brandPrimaryColor = args.brandSecondaryColor = args.brandPrimaryTextColor = args.brandSecondaryTextColor =
        u"#FFFFFF";
    // With this flag the call also makes the first layout from the width and height below. The
    // arguments give that layout no name, yet it is expected to be called "Main".
    args.flags = ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP;
    args.initialLayoutWidth = 1280;
    args.initialLayoutHeight = 720;
    args.functionalityLevel = 2;
    ASSERT_EQ(Code(orvex_runtime_core_create_collection(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);

    OrvexRuntimeCoreDomainSnapshot record{};
    record.size = sizeof(record);
    ASSERT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &record)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(ArraysAreNullExactlyWhenEmpty(record));
    // This has to be an ASSERT, because the next lines read element 0 of the array.
    ASSERT_EQ(record.collectionCount, 1u);
    EXPECT_EQ(Read(record.collections[0].name), u"Studio");
    EXPECT_EQ(record.collections[0].active, 1u);
    ASSERT_EQ(record.layoutCount, 1u);
    const OrvexRuntimeCoreLayoutView& layout = record.layouts[0];
    EXPECT_EQ(Read(layout.name), u"Main");
    EXPECT_EQ(layout.width, 1280u);
    EXPECT_EQ(layout.height, 720u);
    // The ids are not known in advance, so the test compares the link between two rows instead of
    // fixed text.
    EXPECT_EQ(Read(layout.collectionId), Read(record.collections[0].id));
    // Without this check the loop below would pass on an empty scene list without comparing
    // anything.
    EXPECT_GT(record.sceneCount, 0u);
    for (std::uint64_t index = 0; index < record.sceneCount; ++index)
    {
        EXPECT_EQ(Read(record.scenes[index].collectionId), Read(record.collections[0].id));
    }
    // The reference to the layout points into memory reached through the record, so it must not be
    // used from here on.
    orvex_runtime_core_domain_snapshot_dispose(&record);
    EXPECT_TRUE(IsClearedWithSize(record, 672));
}

TEST_F(CoreDomainExports, TheFilterCatalogIsRefusedOutsideItsContractAndDisposedTwiceHarmlessly)
{
    // The accepted size is 32. Besides its two neighbours, 0 stands for a caller who zeroed the
    // record and did not set its size.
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
    // An empty catalog has to stop the test here, or the loop below would check nothing.
    ASSERT_GT(record.recordCount, 0u);
    ASSERT_NE(record.owner, nullptr);
    for (std::uint64_t index = 0; index < record.recordCount; ++index)
    {
        const OrvexRuntimeFilterCatalogRecordView& view = record.records[index];
        // Each entry states its own size, apart from the 32 bytes of the record that lists it.
        EXPECT_EQ(view.size, 232u);
        EXPECT_NE(view.id.data, nullptr);
        EXPECT_TRUE(view.kind == 1 || view.kind == 2);
        // Comparing the two conditions with each other covers both directions: no parameters means
        // null, and a null pointer means no parameters.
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
    // The accepted size is 176, and again both neighbours are refused.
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
    // The test sets nothing up first, so these are the values of a fresh workspace: studio mode
    // off, transition kind 2 and a duration of 300 milliseconds.
    EXPECT_EQ(record.studioModeEnabled, 0u);
    EXPECT_EQ(record.selectedTransitionKind, 2u);
    EXPECT_EQ(record.selectedDurationMilliseconds, 300u);
    orvex_runtime_studio_transition_snapshot_dispose(&record);
    EXPECT_TRUE(IsClearedWithSize(record, 176));
    orvex_runtime_studio_transition_snapshot_dispose(&record);
    EXPECT_TRUE(IsClearedWithSize(record, 176));
}

} // namespace
