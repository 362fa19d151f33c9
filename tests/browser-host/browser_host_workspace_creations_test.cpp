/*
 * Checks the bookkeeping that keeps a workspace within its tab limit while browsers are still
 * being created. The caller passes the number of registered tabs on each call and the object
 * counts only the creations under way: Begin takes a place, End gives it back, and HasRoom and
 * SessionOver judge both numbers together.
 */
#include "browser-host/BrowserHostWorkspaceCreations.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

namespace
{

using Orvex::BrowserHost::WorkspaceCreations;

constexpr std::size_t kLimit = 64;

// A workspace with `pending` browsers under way.
WorkspaceCreations Underway(std::size_t pending, std::size_t tabs = 0)
{
    WorkspaceCreations creations(kLimit);
    for (std::size_t i = 0; i < pending; ++i)
    {
        // Each step must fit: with 60 tabs the fourth Begin sees 60 + 3 = 63 and takes the last
        // place.
        EXPECT_TRUE(creations.Begin(tabs));
    }
    return creations;
}

TEST(BrowserHostWorkspaceCreations, BrowsersUnderWayCountAgainstTheTabLimit)
{
    struct Case
    {
        std::size_t tabs;
        std::size_t pending;
        bool room;
    };
    // There is room while tabs + pending stays below 64: 62 + 1 leaves one place, 63 + 1 none.
    // With 65 tabs the answer must still be no, so a subtraction that wraps would be caught.
    const Case cases[] = {
        {0, 0, true},   {63, 0, true},  {64, 0, false}, {65, 0, false},
        {62, 1, true},  {63, 1, false}, {32, 32, false}, {0, 63, true},
        {1, 63, false}, {0, 64, false},
    };
    for (const Case& c : cases)
    {
        const WorkspaceCreations creations = Underway(c.pending);
        EXPECT_EQ(creations.HasRoom(c.tabs), c.room) << c.tabs << " tabs, " << c.pending << " under way";
    }
}

TEST(BrowserHostWorkspaceCreations, ACreationPastTheLimitIsRefusedAndTakesNoPlace)
{
    WorkspaceCreations creations = Underway(4, 60);
    EXPECT_EQ(creations.Pending(), 4u);
    EXPECT_FALSE(creations.Begin(60));
    EXPECT_EQ(creations.Pending(), 4u);

    // One creation ends (registered or failed): its place is free again, once.
    creations.End();
    EXPECT_TRUE(creations.Begin(60));
    EXPECT_FALSE(creations.Begin(60));
}

TEST(BrowserHostWorkspaceCreations, ASessionWithoutTabsLastsWhileABrowserIsUnderWay)
{
    WorkspaceCreations creations = Underway(1);
    EXPECT_FALSE(creations.SessionOver(0));
    EXPECT_FALSE(creations.SessionOver(1));
    creations.End();
    EXPECT_TRUE(creations.SessionOver(0));
    EXPECT_FALSE(creations.SessionOver(1));

    // An end with nothing under way (an abandoned popup reported twice) gives away no
    // place that was never taken.
    creations.End();
    EXPECT_EQ(creations.Pending(), 0u);
    EXPECT_TRUE(creations.SessionOver(0));
    EXPECT_TRUE(creations.HasRoom(63));
    // If the extra End had wrapped the unsigned count below zero, a plain sum would give 64 - 1 =
    // 63 here and wrongly report room.
    EXPECT_FALSE(creations.HasRoom(64));
}

} // namespace
