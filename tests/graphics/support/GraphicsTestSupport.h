#pragma once

#include "runtime/graphics/GraphicsContracts.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "tests/graphics/support/GpuTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace Orvex::Tests::Graphics
{

// A graphics device on the first production adapter, with the validation check of
// GpuTest.
class GraphicsDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        validationErrorsBefore_ = Platform::Gpu::ValidationErrorCount();
        device = Native::Graphics::GraphicsDevice::CreateHardware(0);
        ASSERT_TRUE(device && device->Device());
    }

    void TearDown() override
    {
        if (device && device->Device())
        {
            device->Device()->WaitUntilIdle();
        }
        EXPECT_EQ(Platform::Gpu::ValidationErrorCount(), validationErrorsBefore_)
            << Platform::Gpu::LastValidationMessage();
    }

    std::unique_ptr<Native::Graphics::GraphicsDevice> device;

private:
    std::uint64_t validationErrorsBefore_ = 0;
};

struct Thrown
{
    std::string message;
    std::int32_t nativeError = -12345;
    bool operator==(const Thrown&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Thrown& thrown)
{
    return out << '"' << thrown.message << "\" (" << thrown.nativeError << ')';
}

// The message and native error of the GraphicsException a call throws; empty when it
// throws none.
template <typename F> Thrown ThrownBy(F&& call)
{
    try
    {
        call();
    }
    catch (const Native::Graphics::GraphicsException& error)
    {
        return {error.what(), error.NativeError()};
    }
    return {};
}

} // namespace Orvex::Tests::Graphics
