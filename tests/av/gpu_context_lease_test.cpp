/*
 * Checks when a GPU context lease counts as available and how long it keeps its device alive, and
 * what an origin record holds by default. One helper builds a complete lease, and the tests remove
 * parts of it to separate what availability needs from what it does without. Ownership is watched
 * through a weak pointer while copies are dropped one after the other.
 */
#include "runtime/av/GpuContextLease.h"
#include "runtime/av/MediaFrameOrigin.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

using Orvex::Native::Core::GpuContextLease;
using Orvex::Native::Core::MediaFrameOrigin;

// Only the addresses of these two are used, as non-null handles; their values play no part.
int g_device = 0;
int g_queue = 0;

// A lease as the Vulkan graphics device fills it.
GpuContextLease MakeLease()
{
    GpuContextLease lease;
    lease.context.size = sizeof(OrvexNativeGpuContext);
    lease.context.backend = ORVEX_GPU_BACKEND_VULKAN;
    lease.context.device = &g_device;
    lease.context.commandQueue = &g_queue;
    lease.context.adapter.size = sizeof(OrvexGpuDeviceIdentity);
    lease.context.adapter.backend = ORVEX_GPU_BACKEND_VULKAN;
    lease.context.adapter.registryId = 0x0102030405060708u;
    lease.context.adapterToken = 1;
    lease.context.contextValue = ORVEX_NATIVE_GPU_CONTEXT_VALUE;
    lease.context.capabilities = ORVEX_NATIVE_GPU_CONTEXT_RENDERER_CAPABILITIES;
    // Availability asks only for an owner that is not null, so a shared int serves as well as a
    // real device.
    lease.deviceOwner = std::make_shared<int>(0);
    return lease;
}

TEST(GpuContextLease, AnEmptyLeaseIsUnavailable)
{
    const GpuContextLease lease;
    EXPECT_FALSE(lease.Available());
    EXPECT_EQ(lease.context.size, 0u);
    EXPECT_EQ(lease.deviceOwner, nullptr);
}

// Each entry spoils one part of a complete lease. Size 111 is one byte short of the 112-byte
// context, and 0x6E has capability bits set but not the ready one.
TEST(GpuContextLease, IsAvailableOnlyWithACompleteContextAndItsOwner)
{
    EXPECT_TRUE(MakeLease().Available());

    struct Case
    {
        const char* name;
        std::function<void(GpuContextLease&)> change;
    };
    const Case cases[] = {
        {"size 111", [](GpuContextLease& l) { l.context.size = 111; }},
        {"no backend", [](GpuContextLease& l) { l.context.backend = 0; }},
        {"no device", [](GpuContextLease& l) { l.context.device = nullptr; }},
        {"no device revision", [](GpuContextLease& l) { l.context.adapterToken = 0; }},
        {"not ready", [](GpuContextLease& l) { l.context.capabilities = 0x6E; }},
        {"no device owner", [](GpuContextLease& l) { l.deviceOwner.reset(); }},
    };
    for (const Case& entry : cases)
    {
        GpuContextLease lease = MakeLease();
        entry.change(lease);
        EXPECT_FALSE(lease.Available()) << entry.name;
    }
}

// All three changes are made to the same lease, so the ready bit alone is enough as capability,
// even with the queue and the second owner gone.
TEST(GpuContextLease, NeedsNeitherTheQueueNorTheSecondOwner)
{
    GpuContextLease lease = MakeLease();
    lease.context.commandQueue = nullptr;
    lease.secondaryOwner.reset();
    lease.context.capabilities = ORVEX_NATIVE_GPU_CONTEXT_CAPABILITY_READY;
    EXPECT_TRUE(lease.Available());
}

TEST(GpuContextLease, CopiesShareTheDeviceOwner)
{
    GpuContextLease lease = MakeLease();
    // A weak pointer does not keep the device alive, so it expires exactly when the last lease
    // holding the owner lets go: not after the first reset, but after the second.
    const std::weak_ptr<void> owner = lease.deviceOwner;
    GpuContextLease copy = lease;
    lease = GpuContextLease{};
    EXPECT_FALSE(owner.expired());
    EXPECT_TRUE(copy.Available());
    copy = GpuContextLease{};
    EXPECT_TRUE(owner.expired());
}

// The index starts at -1, so an unset origin cannot be taken for frame 0.
TEST(MediaFrameOrigin, ADefaultOriginIsUnsetWithoutAFrameIndex)
{
    const MediaFrameOrigin origin;
    EXPECT_TRUE(origin.MediaKey.empty());
    EXPECT_FALSE(origin.HasMediaTime);
    EXPECT_EQ(origin.FrameIndex, -1);
    EXPECT_EQ(origin.MediaIdentityA, 0u);
    EXPECT_EQ(origin.MediaIdentityB, 0u);
    EXPECT_EQ(origin.Generation, 0u);
}

} // namespace
