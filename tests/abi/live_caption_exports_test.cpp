// The live caption exports through the shared library: the demand descriptor with its
// owner and dispose, and the contract of caption updates.

#include "orvex/runtime/speech.h"

#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using namespace OrvexLifecycleTest;
using namespace OrvexAbiTest;

// Reads the live caption demand and sends caption updates through the C exports, on a runtime that
// the shared fixture creates for each test and destroys afterwards. The demand test follows one
// descriptor through a whole cycle: fill, dispose, a refused read, a restored size and a second
// fill. The update test goes from refused records to accepted ones. Both expect this generic
// sentence for a broken record, and each status passes through Take, which copies the text before
// freeing it.
constexpr const char16_t* kContractRefusal = u"Request could not be completed.";

class LiveCaptionExports : public LifecycleRuntime
{
};

TEST_F(LiveCaptionExports, TheDemandReadsAsEmptyKeepsItsGenerationAndIsRefusedAfterDispose)
{
    // The caller states the record's size; the zeroed rest leaves owner null, so a non-null owner
    // afterwards was set by the read.
    OrvexRuntimeSpeechLiveCaptionDemandDescriptor descriptor{};
    descriptor.size = sizeof(descriptor);
    ASSERT_EQ(Take(orvex_runtime_speech_get_live_caption_demand(runtime, &descriptor)).code,
              ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_NE(descriptor.owner, nullptr);
    EXPECT_EQ(descriptor.size, 72u);
    EXPECT_EQ(descriptor.generation, 1u);
    EXPECT_EQ(descriptor.enabled, 0u);
    EXPECT_EQ(std::u16string(descriptor.sourceId), u"");
    EXPECT_EQ(std::u16string(descriptor.modelId), u"");
    EXPECT_EQ(std::u16string(descriptor.language), u"auto");
    EXPECT_EQ(std::u16string(descriptor.audioBusName), u"Master");
    EXPECT_EQ(descriptor.audioBusId, 0u);
    EXPECT_EQ(descriptor.windowMilliseconds, 2000u);
    EXPECT_EQ(descriptor.tapQueueDepth, 256u);
    // Copied because the record is disposed before the second read, which has to report the same
    // generation.
    const std::uint64_t generation = descriptor.generation;
    orvex_runtime_speech_live_caption_demand_descriptor_dispose(&descriptor);
    EXPECT_EQ(descriptor.size, 0u);
    EXPECT_EQ(descriptor.owner, nullptr);
    orvex_runtime_speech_live_caption_demand_descriptor_dispose(&descriptor);
    orvex_runtime_speech_live_caption_demand_descriptor_dispose(nullptr);

    // The dispose set size to 0, so the record cannot be reused as it stands; the read is refused
    // until the caller writes 72 again.
    const Outcome refused = Take(orvex_runtime_speech_get_live_caption_demand(runtime, &descriptor));
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.message, kContractRefusal);
    EXPECT_EQ(descriptor.owner, nullptr);
    descriptor.size = 72;
    ASSERT_EQ(Take(orvex_runtime_speech_get_live_caption_demand(runtime, &descriptor)).code,
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(descriptor.generation, generation) << "nothing changed between the reads";
    orvex_runtime_speech_live_caption_demand_descriptor_dispose(&descriptor);
}

TEST_F(LiveCaptionExports, UpdatesOfAnotherSizeAreRefusedBeforeTheHandleAndOthersAreTaken)
{
    OrvexRuntimeSpeechLiveCaptionUpdateArgs args{};
    // None of these is the record's size. The zeroed handle must get the same refusal as the live
    // one, which shows that the size is checked first.
    for (const std::uint32_t size : {0u, 72u, 88u})
    {
        args.size = size;
        for (const OrvexRuntimeHandle handle : {runtime, OrvexRuntimeHandle{}})
        {
            const Outcome outcome = Take(orvex_runtime_speech_update_live_caption(handle, &args));
            EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << size;
            EXPECT_EQ(outcome.message, kContractRefusal) << size;
        }
    }
    EXPECT_EQ(Take(orvex_runtime_speech_update_live_caption(runtime, nullptr)).code,
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // Null texts are allowed: the stream is the master one, the others empty.
    args.size = sizeof(args);
    // A percentage above 100 does not make the record invalid.
    args.progressPercent = 250;
    EXPECT_EQ(Take(orvex_runtime_speech_update_live_caption(runtime, &args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    args.streamId = u" MASTER ";
    args.captionText = u"hello";
    EXPECT_EQ(Take(orvex_runtime_speech_update_live_caption(runtime, &args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
}

} // namespace
