#pragma once

#include <string>

// Where the guest features' outside services are: the deployment file that the
// variable ORVEX_GUEST_SERVICES names (JSON: "stunUrl", "signalingHost",
// "linkServiceHost", "remoteLinkHosts" with "camera", "audio" and "screen",
// "roomPasswordDefault", "roomPasswordSalt"). Without it every field is empty and the
// services cannot be reached.
namespace Orvex::Native::Guest
{

struct GuestServices
{
    std::wstring stunUrl;
    std::wstring signalingHost; // may carry a port
    std::wstring linkServiceHost;
    std::wstring remoteCameraHost;
    std::wstring remoteAudioHost;
    std::wstring remoteScreenHost;
    std::wstring roomPasswordDefault;
    std::wstring roomPasswordSalt;
};

// Read on every call, so a changed file takes effect at the next connection.
GuestServices ReadGuestServices();
// "wss://" + host + "/"; empty for an empty host.
std::wstring SignalingEndpoint(const GuestServices& services);

} // namespace Orvex::Native::Guest
