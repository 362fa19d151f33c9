// A graphics device whose last owner is let go on the GPU's completion thread, as the
// retained objects of a finished command buffer are.
#include "runtime/graphics/GraphicsDevice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

namespace
{

using namespace Orvex::Native::Graphics;
namespace Gpu = Orvex::Platform::Gpu;

template <typename T> bool ExpiresSoon(const std::weak_ptr<T>& owner)
{
    // The deadline only keeps a fault from hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!owner.expired() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::yield();
    }
    return owner.expired();
}

TEST(GraphicsDeviceRelease, TheLastOwnerMayGoOnTheCompletionThread)
{
    std::shared_ptr<GraphicsDeviceState> state;
    {
        const std::unique_ptr<GraphicsDevice> device = GraphicsDevice::CreateHardware(0);
        ASSERT_TRUE(device && device->Device());
        state = device->State();
    }
    const std::weak_ptr<GraphicsDeviceState> weakState = state;
    const std::weak_ptr<Gpu::Device> weakDevice = state->device;

    // The handler holds the only owner; it is destroyed once the command buffer finished,
    // on the completion thread, where the state's wait for its device cannot block.
    auto commandBuffer = Gpu::CommandBuffer::Create(state->device);
    ASSERT_TRUE(commandBuffer);
    commandBuffer->AddCompletedHandler([owner = std::move(state)](Gpu::CommandBuffer&) {});
    commandBuffer->Commit();
    commandBuffer.reset();
    EXPECT_TRUE(ExpiresSoon(weakState));
    EXPECT_TRUE(ExpiresSoon(weakDevice));
}

} // namespace
