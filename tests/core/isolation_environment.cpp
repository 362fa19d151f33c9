#include "foundation/network/HttpClient.h"
#include "runtime/core/accounts/DesktopOAuthBrokerClient.h"

#include <gtest/gtest.h>

namespace
{

namespace Security = Orvex::Native::Core::Security;

// Every test of this program runs with requests to any host but 127.0.0.1 refused and
// with a sign-in browser that cannot be opened (tests that sign in bring their own), so
// a test that would reach a real service or the desktop fails instead.
class IsolationEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        Orvex::Platform::Network::SetLoopbackAddressOnlyGuard(true);
        Security::SetSignInBrowserOpenerOverride([](std::wstring_view) { return false; });
    }
    void TearDown() override
    {
        Security::SetSignInBrowserOpenerOverride({});
        Orvex::Platform::Network::SetLoopbackAddressOnlyGuard(false);
    }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new IsolationEnvironment);

} // namespace
