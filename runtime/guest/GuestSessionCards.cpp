/*
 * Cards are looked up by kind and id, plus room for participants, and then treated as positions in
 * one order that mixes a stage's host inputs and participants. A reorder writes the new positions
 * back into the records' displayOrder. While a batch is active, spotlight changes go to a pending
 * copy of the set, and moves carrying the batch id are queued as requests. Commit replays the
 * queue, prunes stale targets and installs the pending set; cancel drops both. The duzedazuzUziv
 * target stays outside the batch and changes at once. Public session methods take stateMutex
 * themselves, while those ending in Locked need it already held.
 */
#include "runtime/guest/GuestSession.h"

#include <algorithm>

// Guest card order and spotlight: moves within a stage, spotlighted and solo cards, and
// the batch that queues both until a control surface commits it.
namespace Orvex::Native::Guest
{

namespace
{

// Position of a card's record in its own vector, with the stage it had when found. The index holds
// only while that vector is not resized or reordered, so it is used under the same lock and not
// stored.
struct FoundCard
{
    std::int32_t kind = 0;
    std::size_t index = 0;
    GuestParticipantStage stage = GuestParticipantStage::Waiting;
};

// Kind 1 searches participants and kind 2 host inputs; another kind finds nothing. The index
// returned counts within that one vector, so it means nothing without the kind.
std::optional<FoundCard> FindCard(const std::vector<GuestHostInputRecord>& hostInputs,
                                  const std::vector<GuestParticipantRecord>& participants,
                                  const GuestSpotlightTarget& target)
{
    if (target.kind == 1)
    {
        for (std::size_t i = 0; i < participants.size(); ++i)
        {
            const GuestParticipantRecord& p = participants[i];
            // A participant that is neither present nor connected has no card to move, even though
            // its record still exists. Host inputs have no such condition.
            if (p.id == target.id && p.roomId == target.roomId && (p.present || p.connected))
            {
                return FoundCard{1, i, p.stage};
            }
        }
    }
    else if (target.kind == 2)
    {
        for (std::size_t i = 0; i < hostInputs.size(); ++i)
        {
            if (hostInputs[i].id == target.id)
            {
                return FoundCard{2, i, hostInputs[i].stage};
            }
        }
    }
    return std::nullopt;
}

// Kind and index are compared together, because participant 0 and host input 0 can both stand in
// the same order.
std::optional<std::size_t> PositionOf(const std::vector<GuestCardIndex>& order, const FoundCard& card)
{
    const auto at = std::find(order.begin(), order.end(), GuestCardIndex{card.kind, card.index});
    return at == order.end() ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(at - order.begin()));
}

// Sets changed on insertion and otherwise leaves it as it was, so a caller can carry one flag
// through several steps.
void InsertUnique(std::vector<GuestSpotlightTarget>& targets, const GuestSpotlightTarget& target, bool& changed)
{
    if (std::find(targets.begin(), targets.end(), target) == targets.end())
    {
        targets.push_back(target);
        changed = true;
    }
}

} // namespace

// Returns false and writes nothing when the move is impossible or would leave the card where it
// is. It works on the vectors it is given, which lets a commit run it on copies. The caller
// handles locking and the revision.
bool ReorderGuestCards(std::vector<GuestHostInputRecord>& hostInputs, std::vector<GuestParticipantRecord>& participants,
                       const GuestCardOrderMove& move, GuestParticipantStage stage)
{
    const std::optional<FoundCard> moved = FindCard(hostInputs, participants, move.card);
    // A queued move carries the stage from when it was requested. If the card has changed stage
    // since, the move is dropped here instead of reordering a stage it was not meant for.
    if (!moved || moved->stage != stage)
    {
        return false;
    }
    std::vector<GuestCardIndex> order = BuildGuestCardOrder(hostInputs, participants, stage);
    const std::optional<std::size_t> from = PositionOf(order, *moved);
    if (!from)
    {
        return false;
    }
    const auto n = static_cast<std::int64_t>(*from);
    std::int64_t target = 0;
    if (move.anchor)
    {
        const std::optional<FoundCard> anchor = FindCard(hostInputs, participants, *move.anchor);
        if (!anchor || anchor->stage != stage)
        {
            return false;
        }
        const std::optional<std::size_t> at = PositionOf(order, *anchor);
        // A card cannot be placed relative to itself.
        if (!at || static_cast<std::int64_t>(*at) == n)
        {
            return false;
        }
        // The target is first counted with the moved card still in the list. In A B C D, moving A
        // after C gives 2 + 1 = 3, and since 3 lies past A's position 0 it drops to 2, giving B C
        // A D. Moving D before B gives 1, which needs no correction.
        target = static_cast<std::int64_t>(*at) + (move.placeAfter ? 1 : 0);
        if (target > n)
        {
            --target; // the moved card leaves its place first
        }
    }
    else
    {
        // Without an anchor the offset is relative: -1 moves the card one place forward, +1 one
        // place back.
        target = n + move.offset;
    }
    // Out-of-range targets are refused, not clamped, so moving the first card by -1 does nothing.
    if (target < 0 || target >= static_cast<std::int64_t>(order.size()) || target == n)
    {
        return false;
    }
    const GuestCardIndex card = order[*from];
    order.erase(order.begin() + n);
    order.insert(order.begin() + target, card);
    for (std::size_t position = 0; position < order.size(); ++position)
    {
        // The whole stage is renumbered from 0, not just the moved card, which removes gaps and
        // ties left in displayOrder. The conditional yields a reference to the chosen record's
        // field, so the assignment lands in the record itself.
        const auto value = static_cast<std::int64_t>(position);
        (order[position].kind == 2 ? hostInputs[order[position].index].displayOrder
                                   : participants[order[position].index].displayOrder) = value;
    }
    return true;
}

// Batch id 0 applies the move at once, even while a batch is active; another id must match the
// active batch and queues the move. For a queued move changed stays false, since the order on show
// has not moved yet.
GuestResult GuestSession::MoveCardOrder(const GuestCardOrderMove& move, std::int64_t batchId, bool& changed)
{
    changed = false;
    std::lock_guard state(stateMutex);
    if (batchId != 0 && (!spotlightBatchActive || spotlightBatchId != batchId))
    {
        return MakeLocalizedGuestResult(GuestErrorCode::NotFound,
                                        L"automation.guest.contextChanged.GuestSession.MoveCardOrder");
    }
    const std::optional<FoundCard> moved = FindCard(hostInputs, participants, move.card);
    if (!moved)
    {
        return MakeLocalizedGuestResult(GuestErrorCode::NotFound,
                                        L"automation.guest.room.invalidTarget.GuestSession.MoveCardOrder");
    }
    if (move.anchor)
    {
        // The anchor is checked now so that the caller hears of a bad one; the replay at commit
        // skips impossible moves silently.
        const std::optional<FoundCard> anchor = FindCard(hostInputs, participants, *move.anchor);
        if (!anchor || anchor->stage != moved->stage)
        {
            return MakeLocalizedGuestResult(GuestErrorCode::NotFound,
                                            L"automation.guest.room.invalidTarget.GuestSession.MoveCardOrder2");
        }
    }
    if (batchId == 0)
    {
        changed = ReorderGuestCards(hostInputs, participants, move, moved->stage);
        if (changed)
        {
            ++revision;
        }
        return GuestOk();
    }
    if (pendingCardMoves.size() >= kMaximumPendingCardMoves)
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"automation.guest.orderBatch.limit");
    }
    // The request is stored by card identity, not by index, because records may come and go before
    // the commit. It is resolved again when replayed.
    pendingCardMoves.push_back(PendingCardOrderMove{move, moved->stage});
    return GuestOk();
}

// Needs stateMutex held. A target qualifies while its record is in the OnScreen stage; unlike
// FindCard, this does not look at present or connected.
bool GuestSession::IsSpotlightTargetEligibleLocked(const GuestSpotlightTarget& target) const
{
    if (target.id.empty())
    {
        return false;
    }
    if (target.kind == 1)
    {
        return !target.roomId.empty() &&
               std::any_of(participants.begin(), participants.end(), [&](const GuestParticipantRecord& p) {
                   return p.roomId == target.roomId && p.id == target.id && p.stage == GuestParticipantStage::OnScreen;
               });
    }
    if (target.kind == 2)
    {
        return std::any_of(hostInputs.begin(), hostInputs.end(), [&](const GuestHostInputRecord& h) {
            return h.id == target.id && h.stage == GuestParticipantStage::OnScreen;
        });
    }
    return false;
}

GuestResult GuestSession::SetSpotlightTarget(GuestSpotlightTarget target, bool spotlighted, bool solo)
{
    target.roomId = TrimGuestText(target.roomId);
    target.id = TrimGuestText(target.id);
    std::lock_guard state(stateMutex);
    // The check covers switching off as well as on, so a target that is not on screen is refused
    // either way.
    if (!IsSpotlightTargetEligibleLocked(target))
    {
        return MakeLocalizedGuestResult(GuestErrorCode::InvalidRequest, L"native.2f51d1e6467aab7c");
    }
    bool changed = false;
    if (!solo)
    {
        // During a batch the edits go to the pending copy, and the live set stays as it was until
        // the commit.
        std::vector<GuestSpotlightTarget>& set = spotlightBatchActive ? pendingSpotlightTargets : spotlightTargets;
        if (spotlighted)
        {
            InsertUnique(set, target, changed);
        }
        else if (const auto at = std::find(set.begin(), set.end(), target); at != set.end())
        {
            set.erase(at);
            changed = true;
        }
    }
    else if (duzedazuzUziv)
    {
        // Acts when the wanted state differs from the current one. With A held, switching A on or
        // B off changes nothing, switching A off clears the hold, and switching B on replaces A.
        if ((*duzedazuzUziv == target) != spotlighted)
        {
            if (spotlighted)
            {
                duzedazuzUziv = target;
            }
            else
            {
                duzedazuzUziv.reset();
            }
            changed = true;
        }
    }
    else if (spotlighted)
    {
        duzedazuzUziv = target;
        changed = true;
    }
    // A request that alters nothing still succeeds but leaves the revision alone.
    if (changed)
    {
        ++revision;
    }
    return GuestOk();
}

// Clears the hold if this target still has it, so a late call for one card cannot drop a hold that
// has since passed to another.
void GuestSession::ClearDuzedazuzUziv(const GuestSpotlightTarget& target)
{
    std::lock_guard state(stateMutex);
    if (duzedazuzUziv && *duzedazuzUziv == target)
    {
        duzedazuzUziv.reset();
        ++revision;
    }
}

// Besides holding the target, its record must still exist. The stage is not checked here, so a
// card that left the screen counts until pruning clears it.
bool GuestSession::HoldsDuzedazuzUziv(const GuestSpotlightTarget& target) const
{
    std::lock_guard state(stateMutex);
    if (!duzedazuzUziv || !(*duzedazuzUziv == target))
    {
        return false;
    }
    if (target.kind == 2)
    {
        return std::any_of(hostInputs.begin(), hostInputs.end(),
                           [&](const GuestHostInputRecord& input) { return input.id == target.id; });
    }
    return std::any_of(participants.begin(), participants.end(), [&](const GuestParticipantRecord& participant) {
        return participant.id == target.id && participant.roomId == target.roomId;
    });
}

// Beginning again with the active batch's id, or with 0, succeeds and keeps the pending edits. A
// different id is refused while a batch is active.
GuestResult GuestSession::BeginSpotlightBatch(std::int64_t batchId)
{
    std::lock_guard state(stateMutex);
    if (!spotlightBatchActive)
    {
        // The pending set starts from the live one, so the edits are differences from what is
        // shown and the commit can replace the whole set.
        pendingSpotlightTargets = spotlightTargets;
        spotlightBatchId = batchId;
        spotlightBatchActive = true;
        ++revision;
        return GuestOk();
    }
    if (batchId == 0 || batchId == spotlightBatchId)
    {
        return GuestOk();
    }
    return MakeLocalizedGuestResult(GuestErrorCode::NotFound, L"automation.guest.contextChanged");
}

// Id 0 commits whichever batch is active and succeeds if there is none. The changed flag reports
// card order alone; spotlight changes show up through the revision.
GuestResult GuestSession::CommitSpotlightBatch(std::int64_t batchId, bool& changed)
{
    changed = false;
    std::lock_guard state(stateMutex);
    if (batchId != 0 && (!spotlightBatchActive || spotlightBatchId != batchId))
    {
        return MakeLocalizedGuestResult(GuestErrorCode::NotFound,
                                        L"automation.guest.contextChanged.GuestSession.CommitSpotlightBatch");
    }
    if (!spotlightBatchActive)
    {
        return GuestOk();
    }
    if (!pendingCardMoves.empty())
    {
        // The moves run in sequence on copies, each seeing the result of the one before, and the
        // outcome is then compared with the live order. With positions already numbered 0, 1, 2,
        // two moves that undo each other leave changed false.
        std::vector<GuestHostInputRecord> inputs = hostInputs;
        std::vector<GuestParticipantRecord> people = participants;
        for (const PendingCardOrderMove& pending : pendingCardMoves)
        {
            ReorderGuestCards(inputs, people, pending.move, pending.stage);
        }
        for (std::size_t i = 0; i < hostInputs.size(); ++i)
        {
            changed = changed || hostInputs[i].displayOrder != inputs[i].displayOrder;
            // Just displayOrder is copied back. The replay neither adds nor moves records, so
            // index i names the same record in both vectors.
            hostInputs[i].displayOrder = inputs[i].displayOrder;
        }
        for (std::size_t i = 0; i < participants.size(); ++i)
        {
            changed = changed || participants[i].displayOrder != people[i].displayOrder;
            participants[i].displayOrder = people[i].displayOrder;
        }
    }
    // Pruning comes before the swap because it also filters the pending set; a card that left the
    // screen during the batch is therefore not spotlighted by the commit.
    PruneLiveControlsLocked();
    spotlightTargets = std::move(pendingSpotlightTargets);
    pendingSpotlightTargets.clear();
    pendingCardMoves.clear();
    spotlightBatchActive = false;
    ++revision;
    return GuestOk();
}

GuestResult GuestSession::CancelSpotlightBatch(std::int64_t batchId)
{
    std::lock_guard state(stateMutex);
    if (batchId != 0 && (!spotlightBatchActive || spotlightBatchId != batchId))
    {
        return MakeLocalizedGuestResult(GuestErrorCode::NotFound,
                                        L"automation.guest.contextChanged.GuestSession.CancelSpotlightBatch");
    }
    if (!spotlightBatchActive)
    {
        return GuestOk();
    }
    // The live set was not touched by the batch's edits, so dropping the pending data is all the
    // undo needed.
    pendingSpotlightTargets.clear();
    pendingCardMoves.clear();
    spotlightBatchActive = false;
    ++revision;
    return GuestOk();
}

// Needs stateMutex held. It drops state that refers to participants, rooms or cards that no longer
// qualify, and leaves raising the revision to the caller.
void GuestSession::PruneLiveControlsLocked()
{
    std::erase_if(privateMessages, [&](const GuestPrivateMessage& message) {
        return !HasAdmittedParticipantLocked(message.roomId, message.participantId);
    });
    // The coordinator is kept while its participant record exists with a stage value other than 5
    // or 6 and its room is still active. Otherwise both ids are cleared together, so no half
    // reference remains.
    const bool coordinatorKept =
        std::any_of(participants.begin(), participants.end(),
                    [&](const GuestParticipantRecord& p) {
                        const auto stage = static_cast<std::uint32_t>(p.stage);
                        return p.roomId == coordinatedRoomId && p.id == coordinatedParticipantId && stage != 5 &&
                               stage != 6;
                    }) &&
        std::any_of(rooms.begin(), rooms.end(),
                    [&](const GuestRoomRecord& r) { return r.id == coordinatedRoomId && r.active; });
    if (!coordinatorKept)
    {
        coordinatedRoomId.clear();
        coordinatedParticipantId.clear();
    }
    const auto ineligible = [&](const GuestSpotlightTarget& target) { return !IsSpotlightTargetEligibleLocked(target); };
    std::erase_if(spotlightTargets, ineligible);
    std::erase_if(pendingSpotlightTargets, ineligible);
    if (duzedazuzUziv && ineligible(*duzedazuzUziv))
    {
        duzedazuzUziv.reset();
    }
    PruneScreenSharesLocked();
}

} // namespace Orvex::Native::Guest
