#include "foundation/network/HttpClient.h"

#include <gtest/gtest.h>

namespace
{

// Every test of this program runs with requests to any host but 127.0.0.1 refused, so
// a test that would reach a real service fails instead of leaving the machine.
class LoopbackAddressOnlyEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override { Orvex::Platform::Network::SetLoopbackAddressOnlyGuard(true); }
    void TearDown() override { Orvex::Platform::Network::SetLoopbackAddressOnlyGuard(false); }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new LoopbackAddressOnlyEnvironment);

} // namespace
