/*
 * Checks that calls made through the IRuntimeVideoSink interface reach the overriding class with
 * their arguments and come back with its result. The sink stores what it receives and answers each
 * of its three submit methods with a different admission code, so a call that ends in the wrong
 * override shows in the return value. The tests call through a base reference and read the stored
 * members from the concrete object. A separate test pins the default value of GpuFrameRegion.
 */
#include "runtime/av/RuntimeVideoSink.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using namespace Orvex::Native;
using Runtime::Av::GpuFrameRegion;
using Runtime::Av::IRuntimeVideoSink;
using Runtime::Av::VideoFrameLayout;

// A producer written against the interface alone: a sink that keeps what each
// submission handed it.
class KeepingSink final : public IRuntimeVideoSink
{
public:
    OrvexRuntimeQueueAdmission SubmitVideoFrame(const OrvexRuntimeVideoFrameView& frame,
                                                const Core::MediaFrameOrigin* origin) override
    {
        lastSequence = frame.sequenceNumber;
        lastOrigin = origin;
        return ORVEX_RUNTIME_QUEUE_ADMITTED;
    }

    OrvexRuntimeQueueAdmission SubmitGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame,
                                                     const Core::MediaFrameOrigin* origin,
                                                     std::shared_ptr<void> keepAlive,
                                                     std::shared_ptr<const VideoFrameLayout> layout) override
    {
        lastSequence = frame.sequenceNumber;
        lastOrigin = origin;
        kept = std::move(keepAlive);
        lastLayout = std::move(layout);
        return ORVEX_RUNTIME_QUEUE_FULL;
    }

    OrvexRuntimeQueueAdmission SubmitBorrowedGpuTextureFrame(const OrvexRuntimeGpuTextureFrameView& frame,
                                                             const Core::MediaFrameOrigin* origin,
                                                             const GpuFrameRegion& region,
                                                             std::shared_ptr<const VideoFrameLayout> layout) override
    {
        // This path has no keepAlive parameter, so kept still holds whatever an earlier
        // SubmitGpuTextureFrame left there.
        lastSequence = frame.sequenceNumber;
        lastOrigin = origin;
        lastRegion = region;
        lastLayout = std::move(layout);
        return ORVEX_RUNTIME_QUEUE_CLOSED;
    }

    std::uint64_t lastSequence = 0;
    // Holds the caller's address for identity checks only; it dangles once the caller's origin is
    // gone.
    const Core::MediaFrameOrigin* lastOrigin = nullptr;
    std::shared_ptr<void> kept;
    std::shared_ptr<const VideoFrameLayout> lastLayout;
    GpuFrameRegion lastRegion;
};

TEST(IRuntimeVideoSink, CarriesEachSubmissionToTheImplementation)
{
    KeepingSink keeping;
    IRuntimeVideoSink& sink = keeping;

    OrvexRuntimeVideoFrameView cpu{};
    cpu.sequenceNumber = 4;
    const Core::MediaFrameOrigin origin;
    EXPECT_EQ(sink.SubmitVideoFrame(cpu, &origin), ORVEX_RUNTIME_QUEUE_ADMITTED);
    EXPECT_EQ(keeping.lastSequence, 4u);
    EXPECT_EQ(keeping.lastOrigin, &origin);

    OrvexRuntimeGpuTextureFrameView gpu{};
    gpu.sequenceNumber = 5;
    auto owner = std::make_shared<int>(1);
    auto layout = std::make_shared<const VideoFrameLayout>();
    EXPECT_EQ(sink.SubmitGpuTextureFrame(gpu, nullptr, owner, layout), ORVEX_RUNTIME_QUEUE_FULL);
    // The CPU submission left a non-null address here, so null proves that this call overwrote it.
    EXPECT_EQ(keeping.lastOrigin, nullptr);
    // The shared_ptr<int> converts to shared_ptr<void>, and equality compares the addresses, not
    // the int.
    EXPECT_EQ(keeping.kept, owner);
    EXPECT_EQ(keeping.lastLayout, layout);

    gpu.sequenceNumber = 6;
    EXPECT_EQ(sink.SubmitBorrowedGpuTextureFrame(gpu, nullptr, GpuFrameRegion{2, 4, 8, 16}, nullptr),
              ORVEX_RUNTIME_QUEUE_CLOSED);
    EXPECT_EQ(keeping.lastSequence, 6u);
    // The four region values all differ, so a mix-up of x or height with another field would fail.
    EXPECT_EQ(keeping.lastRegion.x, 2u);
    EXPECT_EQ(keeping.lastRegion.height, 16u);
    // The previous submission stored a layout, so null shows that the null argument replaced it.
    EXPECT_EQ(keeping.lastLayout, nullptr);
}

TEST(GpuFrameRegion, ADefaultRegionMeansTheWholeFrame)
{
    const GpuFrameRegion region;
    // The bitwise OR is zero only if all four fields are zero.
    EXPECT_EQ(region.x | region.y | region.width | region.height, 0u);
}

} // namespace
