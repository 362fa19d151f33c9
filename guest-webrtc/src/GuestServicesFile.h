#pragma once

#include <string>

namespace Orvex::GuestWebRtc
{

// The STUN server of the deployment file that ORVEX_GUEST_SERVICES names ("stunUrl",
// "stun:host:port"), as webrtcbin takes it ("stun://host:port"); empty without the
// variable, the file or a usable URL, and then peers use no ICE server.
std::string ReadGuestStunServer();
// The same conversion of one URL; empty when it is not "stun:" host ":" port.
std::string StunServerFromUrl(const std::string& url);

} // namespace Orvex::GuestWebRtc
