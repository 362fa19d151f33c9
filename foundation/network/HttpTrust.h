#pragma once

#include <string_view>

namespace Orvex::Platform::Network
{

// Certificate authorities (PEM, one or more certificates) that every HTTPS request and
// WebSocket connection of this process trusts in addition to the system's store. Peer
// and host name verification stay on; this only widens the set of trusted roots, for
// deployments and tests that run their own authority. Empty text restores the system
// store alone. Returns false, and changes nothing, when the text holds no certificate
// or a malformed one. Connections already open keep the trust they started with.
bool SetAdditionalTrustedCertificates(std::string_view pem);

} // namespace Orvex::Platform::Network
