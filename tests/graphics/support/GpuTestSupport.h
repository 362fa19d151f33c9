#pragma once

#include "platform-linux/gpu/GpuLayer.h"

#include <gtest/gtest.h>

#include <memory>

namespace Orvex::Tests::Graphics
{

// Opens the first production device and fails the test when the validation layer
// reported an error while it ran.
class GpuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        validationErrorsBefore_ = Platform::Gpu::ValidationErrorCount();
        device = Platform::Gpu::Device::Create(0);
        ASSERT_TRUE(device) << "no Vulkan device (is VK_DRIVER_FILES set to lavapipe?)";
    }

    void TearDown() override
    {
        if (device)
        {
            device->WaitUntilIdle();
        }
        EXPECT_EQ(Platform::Gpu::ValidationErrorCount(), validationErrorsBefore_)
            << Platform::Gpu::LastValidationMessage();
    }

    std::shared_ptr<Platform::Gpu::Device> device;

private:
    std::uint64_t validationErrorsBefore_ = 0;
};

} // namespace Orvex::Tests::Graphics
