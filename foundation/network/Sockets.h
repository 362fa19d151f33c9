#pragma once

#include "foundation/network/TransferResult.h"
#include "foundation/platform/OperationResult.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A thin, blocking layer over BSD sockets for the engine's small servers and for
// fire-and-forget UDP datagrams. Sockets are plain descriptors held in signed 64-bit
// handles (-1 means none); every socket made here is close-on-exec, and sends never
// raise SIGPIPE. Nothing here throws.
namespace Orvex::Platform::Network
{

using Foundation::OperationResult;
using Foundation::TransferResult;

using SocketHandle = std::int64_t;
inline constexpr SocketHandle InvalidSocket = -1;

struct SocketWaitResult
{
    bool succeeded = false;
    bool readable = false;
    std::uint32_t nativeError = 0;
};

struct TcpRemoteEndpoint
{
    // Numeric IPv4 or IPv6 address of the peer (no brackets), or "unknown".
    std::wstring address;
    // Host order.
    std::uint16_t port = 0;
};

// Nothing needs preparing on this platform; kept so callers pair them as on others.
bool InitializeTcpSocketRuntime() noexcept;
void CleanupTcpSocketRuntime() noexcept;

// Listens on a numeric host (empty for all addresses). Port 0 or backlog 0 gives
// EINVAL; so does a host with a character outside ASCII.
OperationResult CreateTcpListener(std::wstring_view host, std::uint16_t port, std::uint32_t backlog,
                                  SocketHandle& socket) noexcept;
OperationResult AcceptTcpSocket(SocketHandle listener, SocketHandle& socket, TcpRemoteEndpoint& endpoint) noexcept;
SocketWaitResult WaitForTcpSocketReadable(SocketHandle socket, std::uint32_t timeoutMilliseconds) noexcept;
TransferResult SendTcpSocket(SocketHandle socket, std::span<const std::uint8_t> bytes) noexcept;
TransferResult ReceiveTcpSocket(SocketHandle socket, std::span<std::uint8_t> buffer) noexcept;
OperationResult SetTcpSocketReceiveTimeout(SocketHandle socket, std::uint32_t milliseconds) noexcept;
OperationResult SetTcpSocketSendTimeout(SocketHandle socket, std::uint32_t milliseconds) noexcept;
void ShutdownTcpSocket(SocketHandle socket) noexcept;
void CloseTcpSocket(SocketHandle& socket) noexcept;

// Dotted-decimal IPv4 addresses of the interfaces that are up and not loopback,
// sorted and without duplicates.
std::vector<std::wstring> EnumerateLocalIpv4Addresses();

// Sends one datagram to the first resolved address that takes every byte.
OperationResult SendUdpDatagram(std::wstring_view host, std::uint16_t port, std::span<const std::uint8_t> bytes,
                                std::uint32_t sendTimeoutMilliseconds) noexcept;

} // namespace Orvex::Platform::Network
