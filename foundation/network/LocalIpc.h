#pragma once

#include "foundation/network/TransferResult.h"
#include "foundation/platform/OperationResult.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A private, same-user, point-to-point byte channel between the runtime and its
// helper processes. The server listens under a random service name that it hands to
// the child; the child connects by name; after a two-message handshake both ends
// exchange a byte stream in which each send may also carry up to four descriptors
// (shared frame memory, for example). Every received message is checked against the
// kernel's record of its sender: the same effective user, and for data the very
// process that completed the handshake. A peer that goes away reads as ECONNRESET.
//
// Underneath: Unix-domain SOCK_SEQPACKET sockets in the abstract namespace, sender
// credentials from SO_PEERCRED and SCM_CREDENTIALS, descriptors with SCM_RIGHTS.
// Nothing here throws.
namespace Orvex::Platform::Foundation
{

// Message ids on the wire; the high half spells the product's letters.
inline constexpr std::uint32_t LocalIpcConnectRequestId = 0x4F580101;
inline constexpr std::uint32_t LocalIpcAcceptReplyId = 0x4F580102;
inline constexpr std::uint32_t LocalIpcDataId = 0x4F580103;
inline constexpr std::size_t LocalIpcMaxPayload = 65536;
inline constexpr std::size_t LocalIpcMaxNativeHandles = 4;
// Connections a listener holds while their connect request is still out (and the
// kernel's backlog of connections not yet taken in).
inline constexpr std::size_t LocalIpcMaxPendingConnections = 16;
// Every service name starts with this; the connecting side refuses any other name.
inline constexpr std::string_view LocalIpcServicePrefix = "org.orvex.native.ipc.";

using LocalIpcConnectionHandle = std::int64_t;
// A descriptor received with a message; the receiver owns it. Valid handles are 1 and
// up; 0 and -1 name none.
using LocalIpcNativeHandle = std::int64_t;
inline constexpr std::int64_t InvalidLocalIpcHandle = -1;

struct LocalIpcListener
{
    // The listening socket; -1 when closed.
    std::int64_t port = -1;
    // The name handed to the child.
    std::wstring serviceName;
    // Connected sockets whose connect request has not arrived yet; closed with the
    // listener.
    std::vector<std::int64_t> pendingConnections;
};

// Server side.
OperationResult CreateLocalIpcListener(std::wstring_view nameHint, LocalIpcListener& listener) noexcept;
// A listener under a fixed name (the service prefix first) that every process of this
// user can find without being told, as a per-user daemon needs. Fails with EADDRINUSE
// while another listener holds the name; an abstract name leaves nothing behind when
// its holder dies.
OperationResult CreateLocalIpcListenerAtName(std::wstring_view serviceName, LocalIpcListener& listener) noexcept;
OperationResult AcceptLocalIpcConnection(LocalIpcListener& listener, std::int64_t timeoutMilliseconds,
                                         LocalIpcConnectionHandle& handle) noexcept;
void CloseLocalIpcListener(LocalIpcListener& listener) noexcept;

// Client side. The accept reply is not awaited here: the first send, receive or peer
// query completes the handshake within the same time-out.
OperationResult ConnectLocalIpc(std::wstring_view serviceName, std::int64_t timeoutMilliseconds,
                                LocalIpcConnectionHandle& handle) noexcept;

// Both sides. A send carries at most 65,536 bytes; longer data needs further calls.
TransferResult SendLocalIpc(LocalIpcConnectionHandle handle, std::span<const std::uint8_t> bytes) noexcept;
TransferResult SendLocalIpcWithNativeHandles(LocalIpcConnectionHandle handle, std::span<const std::uint8_t> bytes,
                                             std::span<const LocalIpcNativeHandle> handles) noexcept;
// Message boundaries are not kept: a payload may be read in pieces, and descriptors
// arrive with the first piece of their message.
TransferResult ReceiveLocalIpc(LocalIpcConnectionHandle handle, std::span<std::uint8_t> buffer) noexcept;
TransferResult ReceiveLocalIpcWithNativeHandles(LocalIpcConnectionHandle handle, std::span<std::uint8_t> buffer,
                                                std::span<LocalIpcNativeHandle> slots,
                                                std::size_t& receivedHandleCount) noexcept;
OperationResult QueryLocalIpcPeerProcessId(LocalIpcConnectionHandle handle, std::int32_t& processId) noexcept;
// The descriptor an event loop polls for readability of the connection (a message or
// the peer's departure waits); -1 for no connection. It stays owned by the connection.
int LocalIpcPollDescriptor(LocalIpcConnectionHandle handle) noexcept;
// Wakes a receive blocked in another thread; the peer's next receive sees ECONNRESET.
void ShutdownLocalIpc(LocalIpcConnectionHandle handle) noexcept;
void CloseLocalIpcConnection(LocalIpcConnectionHandle& handle) noexcept;
void CloseLocalIpcNativeHandle(LocalIpcNativeHandle& handle) noexcept;

} // namespace Orvex::Platform::Foundation
