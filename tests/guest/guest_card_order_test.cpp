/*
 * Checks how a guest session reorders its cards and spotlights them, either at once or through a
 * batch that takes effect on commit. The fixture loads five host cards into a real session, the
 * tests call the session's methods, and the outcome is read back from a new snapshot. Queued
 * changes need a begin call with the same batch id first, stay invisible until the commit, and are
 * dropped by a cancel.
 */
#include "runtime/guest/GuestSession.h"

#include <gtest/gtest.h>

namespace
{

using namespace Orvex::Native::Guest;

GuestHostInputRecord Card(std::wstring id, std::int64_t order, GuestParticipantStage stage = GuestParticipantStage::OnScreen)
{
    GuestHostInputRecord input;
    input.id = id;
    input.name = L"Card " + id;
    input.stage = stage;
    input.displayOrder = order;
    return input;
}

// Kind 2 names a host card by its id alone and leaves the room empty; the participant target used
// further down has kind 1 and a room id.
GuestSpotlightTarget Host(std::wstring id) { return GuestSpotlightTarget{2, {}, std::move(id)}; }

// Lists the ids in the sequence the snapshot holds them, without sorting by displayOrder, so
// renumbering the cards without rearranging the list would not pass.
std::vector<std::wstring> OnScreenOrder(const GuestSession& session)
{
    std::vector<std::wstring> ids;
    for (const GuestHostInputRecord& input : session.Snapshot().hostInputs)
    {
        if (input.stage == GuestParticipantStage::OnScreen)
        {
            ids.push_back(input.id);
        }
    }
    return ids;
}

struct GuestCardOrder : ::testing::Test
{
    GuestSession session;
    void SetUp() override
    {
        // Gaps and a duplicate: a move renumbers the stage 0..n-1.
        ASSERT_TRUE(session
                        .ReplaceConfiguration(L"c", {}, {},
                                              {Card(L"W", 0), Card(L"X", 5), Card(L"Y", 5), Card(L"Z", 9),
                                               Card(L"B", 0, GuestParticipantStage::Backstage)},
                                              true, true, 100.0)
                        .Succeeded());
    }
};

TEST_F(GuestCardOrder, MovesWithinAStage)
{
    struct Case
    {
        const char* name;
        GuestCardOrderMove move;
        std::vector<std::wstring> order;
        bool changed;
    };
    // W after Y: taking W out of W X Y Z leaves X Y Z, and putting it behind Y gives X Y W Z. A
    // step past either end, or a move to the place already held, still succeeds but reports no
    // change.
    const std::vector<Case> cases{
        {"W after Y", {Host(L"W"), 0, Host(L"Y"), true}, {L"X", L"Y", L"W", L"Z"}, true},
        {"Z before X", {Host(L"Z"), 0, Host(L"X"), false}, {L"W", L"Z", L"X", L"Y"}, true},
        {"X by -1", {Host(L"X"), -1, std::nullopt, false}, {L"X", L"W", L"Y", L"Z"}, true},
        {"W by -1", {Host(L"W"), -1, std::nullopt, false}, {L"W", L"X", L"Y", L"Z"}, false},
        {"Z by +1", {Host(L"Z"), 1, std::nullopt, false}, {L"W", L"X", L"Y", L"Z"}, false},
        {"X before Y", {Host(L"X"), 0, Host(L"Y"), false}, {L"W", L"X", L"Y", L"Z"}, false},
    };
    for (const Case& c : cases)
    {
        SetUp();
        // Starts as the opposite of the expected value, so a call that never writes the flag fails
        // the check.
        bool changed = !c.changed;
        ASSERT_TRUE(session.MoveCardOrder(c.move, 0, changed).Succeeded()) << c.name;
        EXPECT_EQ(changed, c.changed) << c.name;
        EXPECT_EQ(OnScreenOrder(session), c.order) << c.name;
    }
    SetUp();
    bool changed = false;
    ASSERT_TRUE(session.MoveCardOrder({Host(L"W"), 0, Host(L"Y"), true}, 0, changed).Succeeded());
    std::vector<std::int64_t> orders;
    for (const GuestHostInputRecord& input : session.Snapshot().hostInputs)
    {
        if (input.stage == GuestParticipantStage::OnScreen)
        {
            orders.push_back(input.displayOrder);
        }
    }
    // The stored orders 0, 5, 5, 9 have become 0 to 3, in step with the list.
    EXPECT_EQ(orders, (std::vector<std::int64_t>{0, 1, 2, 3}));

    // B is backstage and W on screen, so a known card with an anchor on another stage is refused
    // under a different key than an unknown card.
    EXPECT_EQ(session.MoveCardOrder({Host(L"B"), 0, Host(L"W"), true}, 0, changed).messageKey,
              L"automation.guest.room.invalidTarget.GuestSession.MoveCardOrder2");
    EXPECT_EQ(session.MoveCardOrder({Host(L"nobody"), 1, std::nullopt, false}, 0, changed).messageKey,
              L"automation.guest.room.invalidTarget.GuestSession.MoveCardOrder");
    // A participant who is neither present nor connected is no card.
    GuestParticipantRecord absent;
    absent.roomId = L"r";
    absent.id = L"p";
    absent.present = false;
    std::vector<GuestHostInputRecord> inputs{Card(L"W", 0)};
    std::vector<GuestParticipantRecord> people{absent};
    EXPECT_FALSE(ReorderGuestCards(inputs, people, {GuestSpotlightTarget{1, L"r", L"p"}, 1, std::nullopt, false},
                                   GuestParticipantStage::Waiting));
}

TEST_F(GuestCardOrder, BatchesQueueMovesAndSpotlights)
{
    bool changed = false;
    // A nonzero batch id is refused while no batch with that id is open.
    EXPECT_EQ(session.MoveCardOrder({Host(L"W"), 1, std::nullopt, false}, 7, changed).messageKey,
              L"automation.guest.contextChanged.GuestSession.MoveCardOrder");
    ASSERT_TRUE(session.BeginSpotlightBatch(7).Succeeded());
    // Beginning the open batch again is harmless; a second id has to wait until the first batch
    // ends.
    EXPECT_TRUE(session.BeginSpotlightBatch(7).Succeeded());
    EXPECT_TRUE(session.BeginSpotlightBatch(8).Failed());
    for (std::size_t i = 0; i < kMaximumPendingCardMoves; ++i)
    {
        // One real move, then moves that fall outside the stage and change nothing.
        ASSERT_TRUE(session.MoveCardOrder({Host(L"W"), i == 0 ? 1 : 100, std::nullopt, false}, 7, changed).Succeeded());
    }
    EXPECT_EQ(session.MoveCardOrder({Host(L"W"), 1, std::nullopt, false}, 7, changed).message,
              L"Release Ctrl to apply the queued guest card moves.");
    ASSERT_TRUE(session.MoveCardOrder({Host(L"Z"), 0, Host(L"X"), false}, 7, changed).Failed()); // still full
    // The call takes no batch id: while a batch is open, the change joins it. The spaces around Y
    // do not keep the target from being found.
    ASSERT_TRUE(session.SetSpotlightTarget(Host(L" Y "), true, false).Succeeded());
    EXPECT_FALSE(session.Snapshot().spotlightInUse); // nothing visible until the commit
    EXPECT_EQ(OnScreenOrder(session), (std::vector<std::wstring>{L"W", L"X", L"Y", L"Z"}));
    // A move with batch id 0 applies at once even while the batch is open.
    ASSERT_TRUE(session.MoveCardOrder({Host(L"Z"), -3, std::nullopt, false}, 0, changed).Succeeded());
    EXPECT_TRUE(changed);
    ASSERT_TRUE(session.CommitSpotlightBatch(7, changed).Succeeded());
    EXPECT_TRUE(changed);
    // The commit replays the queue on the order it finds then. Z by -3 had already made Z W X Y,
    // so W by +1 gives Z X W Y; the refused move of Z left no trace.
    EXPECT_EQ(OnScreenOrder(session), (std::vector<std::wstring>{L"Z", L"X", L"W", L"Y"}));
    EXPECT_TRUE(session.Snapshot().spotlightInUse);

    ASSERT_TRUE(session.BeginSpotlightBatch(9).Succeeded());
    ASSERT_TRUE(session.SetSpotlightTarget(Host(L"Y"), false, false).Succeeded());
    ASSERT_TRUE(session.CancelSpotlightBatch(9).Succeeded());
    EXPECT_TRUE(session.Snapshot().spotlightInUse); // the cancel dropped the change
    // With no batch open, a cancel with id 0 succeeds, while a commit with an unknown id fails.
    EXPECT_TRUE(session.CancelSpotlightBatch(0).Succeeded());
    EXPECT_TRUE(session.CommitSpotlightBatch(3, changed).Failed());
}

TEST_F(GuestCardOrder, SpotlightAndSolo)
{
    EXPECT_EQ(session.SetSpotlightTarget(Host(L"B"), true, false).message,
              L"Only an on-screen guest or host can be spotlighted.");
    ASSERT_TRUE(session.SetSpotlightTarget(Host(L"W"), true, true).Succeeded());
    ASSERT_TRUE(session.SetSpotlightTarget(Host(L"X"), true, true).Succeeded()); // replaces W
    const std::uint64_t revision = session.Snapshot().revision;
    ASSERT_TRUE(session.SetSpotlightTarget(Host(L"W"), false, true).Succeeded()); // W is not the solo card
    // Switching solo off for a card that does not hold it succeeds without publishing a new
    // revision.
    EXPECT_EQ(session.Snapshot().revision, revision);
    for (const GuestHostInputRecord& input : session.Snapshot().hostInputs)
    {
        EXPECT_EQ(input.duzedazuzUziv, input.id == L"X") << std::string(input.id.begin(), input.id.end());
    }
    session.ClearDuzedazuzUziv(Host(L"X"));
    for (const GuestHostInputRecord& input : session.Snapshot().hostInputs)
    {
        EXPECT_FALSE(input.duzedazuzUziv);
    }
}

} // namespace
