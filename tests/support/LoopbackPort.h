#pragma once

#include <cstdint>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Orvex::Tests
{

namespace Detail
{

// Binds a loopback socket of `type` to `port` (0: the system picks one) and closes it
// again; the port it had, or 0 when the bind failed.
inline std::uint16_t BindLoopback(int type, std::uint16_t port)
{
    const int probe = ::socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    std::uint16_t bound = 0;
    if (probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
    {
        socklen_t length = sizeof(address);
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
        bound = ntohs(address.sin_port);
    }
    if (probe >= 0)
    {
        ::close(probe);
    }
    return bound;
}

} // namespace Detail

// A loopback port that nobody uses at the moment for TCP or for UDP: the TCP port the
// system hands out for a socket bound to port 0, if a UDP socket can take it too. Peers
// of the datagram protocols (SRT, RIST, UDP, RTP) listen on it, and a free TCP port may
// still be held for UDP by another test; an SRT listener even binds it beside that
// holder (it asks to share its port), and the stream then reaches one of the two.
inline std::uint16_t FreeLoopbackPort()
{
    std::uint16_t port = 0;
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        port = Detail::BindLoopback(SOCK_STREAM, 0);
        if (port != 0 && Detail::BindLoopback(SOCK_DGRAM, port) == port)
        {
            return port;
        }
    }
    return port;
}

} // namespace Orvex::Tests
