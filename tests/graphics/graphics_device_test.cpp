/*
 * Checks what a graphics device reports about itself and what it lends out: the adapter list, the
 * native context for borrowers, the memory budget and the error code that counts as device loss.
 * The fixture supplies a working device, while default constructed devices stand for the case with
 * no context. Refusals arrive as exceptions, which ThrownBy turns into a message and native error
 * to compare. The native context comes as a lease that also owns the device state, so handles stay
 * usable after the device object is gone.
 */
#include "runtime/graphics/FrameEncoder.h"
#include "runtime/graphics/PipelineLibrary.h"
#include "runtime/graphics/RenderTarget.h"
#include "tests/graphics/support/GraphicsTestSupport.h"

#include <cstring>

namespace
{

using namespace Orvex::Native::Graphics;
using Orvex::Tests::Graphics::GraphicsDeviceTest;
using Orvex::Tests::Graphics::Thrown;
using Orvex::Tests::Graphics::ThrownBy;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class GraphicsDeviceCreation : public GraphicsDeviceTest
{
};

TEST_F(GraphicsDeviceCreation, ListsTheProductionAdaptersAndRefusesAnIndexPastThem)
{
    const auto adapters = GraphicsDevice::EnumerateHardwareAdapters();
    ASSERT_FALSE(adapters.empty());
    for (std::uint32_t i = 0; i < adapters.size(); ++i)
    {
        // An adapter's index is its position in the list, which is what CreateHardware takes as
        // its argument.
        EXPECT_EQ(adapters[i].adapterIndex, i);
        EXPECT_EQ(adapters[i].enumerationIndex, i);
        EXPECT_EQ(adapters[i].contextContract, 32u);
        EXPECT_EQ(adapters[i].backend, 2u);
        EXPECT_NE(adapters[i].registryId, 0u);
    }
    EXPECT_FALSE(adapters[0].name.empty());
    EXPECT_EQ(device->AdapterInfo()->registryId, adapters[0].registryId);
    EXPECT_EQ(device->AdapterInfo()->graphicsMemoryBytes, device->Device()->WorkingSetBytes());
    EXPECT_EQ(device->CapabilityLevel(), 200u);
    // With indices starting at 0, the count is the first index past the end.
    const auto count = static_cast<std::uint32_t>(adapters.size());
    EXPECT_EQ(ThrownBy([&] { GraphicsDevice::CreateHardware(count); }),
              (Thrown{"The selected graphics adapter is unavailable.", 0}));
    // These machines have only the CPU driver.
    EXPECT_EQ(ThrownBy([] { GraphicsDevice::CreateHardware(1); }),
              (Thrown{"The selected graphics adapter is unavailable.", 0}));
}

TEST_F(GraphicsDeviceCreation, FillsTheNativeContextOnlyForANonZeroRevision)
{
    const OrvexNativeGpuContext zero{};
    const auto none = device->AcquireNativeGpuContext(0);
    // Compared byte for byte, so a single field filled in for revision 0 would fail the test.
    EXPECT_EQ(std::memcmp(&none.context, &zero, sizeof(zero)), 0);
    EXPECT_FALSE(none.deviceOwner);
    EXPECT_FALSE(none.Available());
    // A non-zero revision is not enough: a device with no state behind it gives an empty context
    // too.
    const auto withoutDevice = GraphicsDevice{}.AcquireNativeGpuContext(1);
    EXPECT_EQ(std::memcmp(&withoutDevice.context, &zero, sizeof(zero)), 0);

    const auto lease = device->AcquireNativeGpuContext(7);
    const OrvexNativeGpuContext& context = lease.context;
    const auto handles = device->Device()->Handles();
    EXPECT_TRUE(lease.Available());
    EXPECT_EQ(context.size, 112u);
    EXPECT_EQ(context.backend, 2u);
    EXPECT_EQ(context.instance, handles.instance);
    EXPECT_EQ(context.physicalDevice, handles.physicalDevice);
    EXPECT_EQ(context.device, handles.device);
    EXPECT_EQ(context.commandQueue, handles.queue);
    // The context lends the device and queue without a command buffer; this field stays null here.
    EXPECT_EQ(context.commandBuffer, nullptr);
    EXPECT_EQ(context.adapter.size, 32u);
    EXPECT_EQ(context.adapter.backend, 2u);
    EXPECT_EQ(context.adapter.reservedIdentity, 0u);
    EXPECT_EQ(context.adapter.registryId, device->AdapterInfo()->registryId);
    EXPECT_EQ(context.adapter.reservedIdentity2, 0u);
    // The revision passed to AcquireNativeGpuContext comes back here, so a borrower can tell
    // contexts of different revisions apart.
    EXPECT_EQ(context.adapterToken, 7u);
    EXPECT_EQ(context.contextValue, 3u);
    EXPECT_EQ(context.adapterValue, 200u);
    EXPECT_EQ(context.capabilities, 0x6Fu);
    EXPECT_EQ(context.reserved, 0u);
    ASSERT_NE(context.interop, nullptr);
    EXPECT_EQ(context.interop->size, 48u);
    EXPECT_EQ(context.interop->queueFamilyIndex, handles.queueFamily);
    // A borrower resolves Vulkan entry points through the context.
    EXPECT_NE(context.interop->getInstanceProcAddr(context.instance, "vkGetDeviceProcAddr"), nullptr);
    // The lock functions take the context's own lock pointer, and a lock has to be paired with an
    // unlock: a borrower that kept it would hold up other users of the queue.
    context.interop->lockQueue(context.interop->queueLockContext);
    context.interop->unlockQueue(context.interop->queueLockContext);

    // The lease keeps the device state alive after the device itself went away.
    std::weak_ptr<GraphicsDeviceState> state = device->State();
    device.reset();
    EXPECT_FALSE(state.expired());
    auto copy = lease;
    // The copy shares ownership with the lease. Dropping the copy's share must not end the state
    // while the lease still has its own.
    copy.deviceOwner.reset();
    EXPECT_FALSE(state.expired());
}

TEST_F(GraphicsDeviceCreation, ReportsTheMemoryBudgetAndNoAvailableBytesPastTheLimit)
{
    EXPECT_EQ(GraphicsDevice{}.QueryMemoryBudget().recommendedBytes, 0u);
    auto budget = device->QueryMemoryBudget();
    EXPECT_EQ(budget.recommendedBytes, device->Device()->WorkingSetBytes());
    EXPECT_EQ(budget.availableBytes, budget.recommendedBytes - budget.allocatedBytes);
    // The limit is set to 1 byte next, so more than 1 byte must be allocated for the budget to be
    // exceeded.
    ASSERT_GT(budget.allocatedBytes, 1u);
    device->Device()->SetWorkingSetLimitForTesting(1);
    budget = device->QueryMemoryBudget();
    EXPECT_EQ(budget.recommendedBytes, 1u);
    // Recommended minus allocated would be below zero here and would wrap to a huge number in
    // unsigned arithmetic; the result is held at 0.
    EXPECT_EQ(budget.availableBytes, 0u);
}

TEST(GraphicsDeviceLoss, IsOnlyNativeErrorEleven)
{
    // The last value is 2^32 + 11. Cut to 32 bits it would read as 11, so the comparison has to
    // use the full 64-bit error; -11 covers the sign.
    for (std::int64_t error : {0LL, 5LL, 10LL, 12LL, -11LL, 0x10000000BLL})
    {
        EXPECT_FALSE(GraphicsDevice::IsDeviceLoss(error)) << error;
    }
    EXPECT_TRUE(GraphicsDevice::IsDeviceLoss(11));
}

TEST(GraphicsContextCompleteness, EveryUserRefusesADeviceWithoutContext)
{
    // A default constructed device has no context. The users below refuse it in their constructor
    // or create call, before any GPU work could start.
    const GraphicsDevice empty;
    EXPECT_EQ(ThrownBy([&] { PipelineLibrary library(empty); }), (Thrown{"Metal graphics device is unavailable.", 0}));
    EXPECT_EQ(ThrownBy([&] { FrameEncoder encoder(empty); }),
              (Thrown{"The Metal compositor context is unavailable.", 0}));
    RenderTarget target;
    EXPECT_EQ(ThrownBy([&] { target.CreateFromTexture(empty, nullptr); }),
              (Thrown{"A Metal render target requires a same-device 2D texture.", 0}));
}

} // namespace
