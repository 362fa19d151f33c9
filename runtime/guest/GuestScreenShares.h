#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The screen shares guests announce on their data channels, with the one the host put
// on air. A guest has at most one entry; a newer announcement (a higher generation, or
// any generation from a new peer) replaces it, and an ended share stays as an inactive
// entry until the guest leaves.
namespace Orvex::Native::Guest
{

struct GuestScreenShareId
{
    std::wstring roomId;
    std::wstring participantId;
    std::uint64_t peerToken = 0;  // the engine token of the guest's peer
    std::uint64_t generation = 0; // the share generation the guest announced

    bool operator==(const GuestScreenShareId&) const = default;
};

struct GuestScreenShareSnapshot
{
    GuestScreenShareId id;
    bool selected = false;
};

class GuestScreenShares
{
public:
    struct Entry
    {
        GuestScreenShareId id;
        bool active = false;    // the guest is sharing (announced a track)
        bool frameSeen = false; // a frame of this share has arrived
    };

    std::vector<Entry> entries;
    std::optional<GuestScreenShareId> selected;

    // The participant's entry, whatever its peer and generation.
    const Entry* FindParticipant(const GuestScreenShareId& id) const;
    // True when the registry changed.
    bool Announce(const GuestScreenShareId& id, bool active);
    // True for the first frame of an active share.
    bool ObserveFrame(const GuestScreenShareId& id);
    // The share is known exactly and active.
    bool IsAnnounced(const GuestScreenShareId& id) const;
    // Selects an active share whose first frame has arrived.
    bool Accept(const GuestScreenShareId& id);
    // Active shares whose first frame has arrived, in order.
    std::vector<GuestScreenShareSnapshot> Snapshot() const;
    void Clear();

private:
    Entry* FindParticipantEntry(const GuestScreenShareId& id);
};

} // namespace Orvex::Native::Guest
