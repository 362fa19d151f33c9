#pragma once

#include "runtime/guest/GuestRecords.h"
#include "runtime/guest/GuestResult.h"
#include "runtime/guest/GuestServices.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

// The signalling side of a guest room: one thread per active room keeps a WebSocket
// connection to the public signalling service, joins the room, hands every message to
// its handler and reconnects with a growing back-off until the room is torn down.
namespace Orvex::Native::Guest
{

class GuestSession;
class GuestWebRtcRuntime;

// The room id sent in a join: the trimmed code with every run of other characters
// than ASCII letters, digits and "_" made one "_", at most 30 characters; hashed with
// the room password (or the service's default one) and the service's salt when the
// room has a password.
std::wstring SigraRoomIdOfCode(std::wstring_view roomCode);
std::string CreateJoinRoomRequest(const GuestRoomRecord& room, const GuestServices& services);
std::string CreateJoinRoomRequest(const GuestRoomRecord& room);

std::string CreatePlayRequestKey(std::string_view streamId, std::string_view peerUuid, std::string_view session);
std::string CreatePlayRequest(std::string_view streamId, std::string_view participantId, std::string_view peerUuid,
                              std::string_view session, std::string_view label);
bool IsSigraLeaveSignal(std::string_view message);

// The wait before the next connection attempt: 500 ms, doubled after every wait up to
// 8000 ms, back to 500 ms whenever a message arrives.
class SigraReconnectBackoff
{
public:
    std::chrono::milliseconds Next() noexcept;
    void Reset() noexcept { wait_ = kFirst; }

    static constexpr std::chrono::milliseconds kFirst{500};
    static constexpr std::chrono::milliseconds kLongest{8000};

private:
    std::chrono::milliseconds wait_ = kFirst;
};

// Sends one text on the room's connection; texts of all senders go out one at a time.
GuestResult SendSigraSignalingText(const std::shared_ptr<GuestWebRtcRuntime>& runtime, std::string_view text);
// Schedules one join re-send `delay` ahead; requests while one is pending coalesce.
GuestResult RefreshSigraListingAfterPresenceSignal(const std::shared_ptr<GuestWebRtcRuntime>& runtime,
                                                   const GuestRoomRecord& room, std::chrono::milliseconds delay);
// The body of the signalling thread; ends only when stop is requested.
void SigraSignalingLoop(std::shared_ptr<GuestWebRtcRuntime> runtime, GuestSession* session, GuestRoomRecord room);

} // namespace Orvex::Native::Guest
