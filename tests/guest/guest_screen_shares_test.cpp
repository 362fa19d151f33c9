/*
 * Checks the record of screen shares, which holds one entry per guest. A share is announced, then
 * its first frame is observed, and only then can it be accepted and appear in the snapshot. Each
 * step needs the identity of the current entry, made up of room, guest, peer and generation, so
 * late calls for an older share have no effect.
 */
#include "runtime/guest/GuestScreenShares.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Guest;

GuestScreenShareId Share(std::uint64_t peer, std::uint64_t generation, std::wstring participant = L"p")
{
    return GuestScreenShareId{L"r", std::move(participant), peer, generation};
}

TEST(GuestScreenShares, AnnouncementsKeepTheNewestShareOfEachGuest)
{
    GuestScreenShares shares;
    // Each of the four has one part missing: room, guest, peer or generation.
    for (const GuestScreenShareId& invalid :
         {GuestScreenShareId{L"", L"p", 1, 1}, GuestScreenShareId{L"r", L"", 1, 1}, Share(0, 1), Share(1, 0)})
    {
        EXPECT_FALSE(shares.Announce(invalid, true));
    }
    EXPECT_TRUE(shares.entries.empty());

    EXPECT_TRUE(shares.Announce(Share(7, 4), true));
    EXPECT_FALSE(shares.Announce(Share(7, 3), true)); // older generation of the same peer
    EXPECT_FALSE(shares.Announce(Share(7, 4), true)); // repeated
    EXPECT_TRUE(shares.IsAnnounced(Share(7, 4)));
    EXPECT_FALSE(shares.IsAnnounced(Share(7, 3)));
    EXPECT_TRUE(shares.Announce(Share(7, 4), false)); // the end is taken once
    EXPECT_FALSE(shares.Announce(Share(7, 4), false));
    EXPECT_FALSE(shares.IsAnnounced(Share(7, 4)));
    // Generation 1 is lower than the earlier 4 but is accepted, because generations are compared
    // only within the same peer.
    EXPECT_TRUE(shares.Announce(Share(9, 1), true)); // reconnected: a new peer starts over
    ASSERT_EQ(shares.entries.size(), 1u);
    EXPECT_EQ(shares.entries[0].id, Share(9, 1));
    EXPECT_TRUE(shares.Announce(Share(1, 1, L"q"), true));
    EXPECT_EQ(shares.entries.size(), 2u);
    // The lookup goes by room and guest alone, so zero for peer and generation still finds the
    // entry.
    ASSERT_NE(shares.FindParticipant(Share(0, 0)), nullptr);
    EXPECT_EQ(shares.FindParticipant(Share(0, 0))->id, Share(9, 1));
}

TEST(GuestScreenShares, FirstFramesAcceptanceAndSnapshot)
{
    GuestScreenShares shares;
    ASSERT_TRUE(shares.Announce(Share(7, 2), true));
    EXPECT_FALSE(shares.Accept(Share(7, 2))); // no frame yet
    EXPECT_TRUE(shares.Snapshot().empty());
    EXPECT_FALSE(shares.ObserveFrame(Share(7, 1)));
    EXPECT_TRUE(shares.ObserveFrame(Share(7, 2)));
    EXPECT_FALSE(shares.ObserveFrame(Share(7, 2))); // once per generation
    EXPECT_TRUE(shares.Accept(Share(7, 2)));
    ASSERT_EQ(shares.Snapshot().size(), 1u);
    EXPECT_TRUE(shares.Snapshot()[0].selected);

    // A newer generation replaces the entry and drops the selection of the old one.
    ASSERT_TRUE(shares.Announce(Share(7, 3), true));
    EXPECT_FALSE(shares.selected.has_value());
    // The new generation has not shown a frame yet, so it is not listed either.
    EXPECT_TRUE(shares.Snapshot().empty());
    ASSERT_TRUE(shares.Announce(Share(7, 3), false));
    EXPECT_FALSE(shares.ObserveFrame(Share(7, 3))); // frames of an ended share
    shares.Clear();
    EXPECT_TRUE(shares.entries.empty());
}

} // namespace
