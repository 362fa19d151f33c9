/*
 * Tracks each guest's share through a few steps: Announce creates or replaces the entry,
 * ObserveFrame marks its first frame, and only after that does Accept select it or Snapshot list
 * it. A replacement starts with no frame seen and drops the selection of the entry it replaces.
 * The class takes no lock, so its callers have to serialise access.
 */
#include "runtime/guest/GuestScreenShares.h"

#include <algorithm>
#include <utility>

namespace Orvex::Native::Guest
{

const GuestScreenShares::Entry* GuestScreenShares::FindParticipant(const GuestScreenShareId& id) const
{
    const auto found = std::find_if(
        entries.begin(), entries.end(),
        [&](const Entry& entry) { return entry.id.roomId == id.roomId && entry.id.participantId == id.participantId; });
    return found == entries.end() ? nullptr : &*found;
}

GuestScreenShares::Entry* GuestScreenShares::FindParticipantEntry(const GuestScreenShareId& id)
{
    return const_cast<Entry*>(std::as_const(*this).FindParticipant(id));
}

// With generation 3 active, its end is taken once; announcing 3 as active again is then refused,
// while 4 replaces the entry. A different peer token skips the generation check, so a guest on a
// new peer may count from 1 again.
bool GuestScreenShares::Announce(const GuestScreenShareId& id, bool active)
{
    if (id.roomId.empty() || id.participantId.empty() || id.peerToken == 0 || id.generation == 0)
    {
        return false;
    }
    Entry* entry = FindParticipantEntry(id);
    if (entry == nullptr)
    {
        entries.push_back(Entry{id, active, false});
        return true;
    }
    if (entry->id.peerToken == id.peerToken)
    {
        if (id.generation < entry->id.generation)
        {
            return false;
        }
        // The end of a share is taken once; anything else repeated changes nothing.
        if (id.generation == entry->id.generation && !(entry->active && !active))
        {
            return false;
        }
    }
    if (selected && *selected == entry->id)
    {
        selected.reset();
    }
    *entry = Entry{id, active, false};
    return true;
}

bool GuestScreenShares::ObserveFrame(const GuestScreenShareId& id)
{
    Entry* entry = FindParticipantEntry(id);
    if (entry == nullptr || entry->id != id || !entry->active || entry->frameSeen)
    {
        return false;
    }
    entry->frameSeen = true;
    return true;
}

bool GuestScreenShares::IsAnnounced(const GuestScreenShareId& id) const
{
    return std::any_of(entries.begin(), entries.end(),
                       [&](const Entry& entry) { return entry.id == id && entry.active; });
}

bool GuestScreenShares::Accept(const GuestScreenShareId& id)
{
    const Entry* entry = FindParticipant(id);
    // Comparing the full id refuses a choice made for a share that a newer generation or peer has
    // since replaced.
    if (entry == nullptr || entry->id != id || !entry->active || !entry->frameSeen)
    {
        return false;
    }
    selected = id;
    return true;
}

std::vector<GuestScreenShareSnapshot> GuestScreenShares::Snapshot() const
{
    std::vector<GuestScreenShareSnapshot> shares;
    for (const Entry& entry : entries)
    {
        if (entry.active && entry.frameSeen)
        {
            shares.push_back({entry.id, selected && *selected == entry.id});
        }
    }
    return shares;
}

void GuestScreenShares::Clear()
{
    entries.clear();
    selected.reset();
}

} // namespace Orvex::Native::Guest
