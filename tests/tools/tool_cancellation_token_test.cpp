// The token tool work polls to learn that it should stop: a flag shared with the
// canceller, or a flag of a longer-lived object that the token only points at.

#include "tools/src/ToolCancellationToken.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace Orvex::Native::Tools
{
namespace
{

TEST(ToolCancellationToken, EveryCopyOfASharedFlagSeesItSet)
{
    auto flag = std::make_shared<std::atomic<bool>>(false);
    const ToolCancellationToken token(flag);
    const ToolCancellationToken copy = token;
    ToolCancellationToken moved = ToolCancellationToken(token);
    EXPECT_FALSE(token.IsCancellationRequested());
    EXPECT_FALSE(copy.IsCancellationRequested());

    flag->store(true);
    EXPECT_TRUE(token.IsCancellationRequested());
    EXPECT_TRUE(copy.IsCancellationRequested());
    EXPECT_TRUE(moved.IsCancellationRequested());
}

TEST(ToolCancellationToken, AnExternalFlagIsFollowedBothWays)
{
    std::atomic<bool> owner{false};
    const ToolCancellationToken token = ToolCancellationToken::FromExternalFlag(owner);
    const ToolCancellationToken copy = token;
    EXPECT_FALSE(token.IsCancellationRequested());
    owner.store(true);
    EXPECT_TRUE(token.IsCancellationRequested());
    EXPECT_TRUE(copy.IsCancellationRequested());
    owner.store(false);
    EXPECT_FALSE(token.IsCancellationRequested());
    EXPECT_FALSE(copy.IsCancellationRequested());
}

TEST(ToolCancellationToken, WithoutAFlagNothingIsEverRequested)
{
    EXPECT_FALSE(ToolCancellationToken().IsCancellationRequested());
    EXPECT_FALSE(ToolCancellationToken(std::shared_ptr<std::atomic<bool>>()).IsCancellationRequested());
}

} // namespace
} // namespace Orvex::Native::Tools
