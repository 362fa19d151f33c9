/*
 * Moves framed messages over a local IPC connection whose sends and receives may stop short. A
 * write sends the header together with the handles, then loops over what is left of the header and
 * the payload. Reading takes two calls: the header with its handles comes first, and its payload
 * length then tells how many bytes the exact read must fetch. After a failure the stream may stand
 * in the middle of a message, so the next byte need not start a header.
 */
#include "browser-common/BrowserIpcTransport.h"

#include <array>
#include <cstring>

namespace Orvex::Native::Browser
{
namespace Ipc = ::Orvex::Platform::Foundation;

namespace
{

// An empty span succeeds without touching the connection, which is how a message without payload
// ends.
BrowserIpcTransferOutcome SendAll(Ipc::LocalIpcConnectionHandle connection, std::span<const std::uint8_t> bytes)
{
    while (!bytes.empty())
    {
        const Ipc::TransferResult sent = Ipc::SendLocalIpc(connection, bytes);
        // A step of 0 bytes would repeat forever, and a count above the span's size would break
        // the subspan below.
        if (!sent.succeeded || sent.transferredBytes == 0 || sent.transferredBytes > bytes.size())
        {
            return {false, sent.succeeded ? 0u : sent.nativeError};
        }
        bytes = bytes.subspan(static_cast<std::size_t>(sent.transferredBytes));
    }
    return {true, 0};
}

} // namespace

BrowserIpcTransferOutcome WriteBrowserIpcMessage(Ipc::LocalIpcConnectionHandle connection, BrowserIpcMessageType type,
                                                 std::span<const std::uint8_t> payload, std::uint64_t sequence,
                                                 std::span<const Ipc::LocalIpcNativeHandle> handles)
{
    // Checked before the first send, so a refused message leaves the stream untouched. The bound
    // also keeps the cast of the payload size to 32 bits lossless.
    if (payload.size() > kBrowserIpcMaxPayload || handles.size() > kBrowserIpcMaxHandles)
    {
        return {false, 0};
    }
    const BrowserIpcMessageHeader header =
        MakeBrowserIpcHeader(type, static_cast<std::uint32_t>(payload.size()), sequence);
    std::array<std::uint8_t, sizeof(header)> headerBytes{};
    std::memcpy(headerBytes.data(), &header, sizeof(header));
    std::span<const std::uint8_t> rest(headerBytes);
    // Handles go out with this send alone; if it moves 10 of the 24 bytes, the other 14 follow
    // without handles, so none is sent twice.
    const Ipc::TransferResult first = Ipc::SendLocalIpcWithNativeHandles(connection, rest, handles);
    if (!first.succeeded || first.transferredBytes == 0 || first.transferredBytes > rest.size())
    {
        return {false, first.succeeded ? 0u : first.nativeError};
    }
    rest = rest.subspan(static_cast<std::size_t>(first.transferredBytes));
    if (const BrowserIpcTransferOutcome header = SendAll(connection, rest); !header.succeeded)
    {
        return header;
    }
    return SendAll(connection, payload);
}

BrowserIpcTransferOutcome ReadBrowserIpcHeader(Ipc::LocalIpcConnectionHandle connection,
                                               BrowserIpcMessageHeader& header,
                                               std::vector<Ipc::LocalIpcNativeHandle>& handles)
{
    // Old entries are dropped, not closed, so the caller must have dealt with them before.
    handles.clear();
    std::array<std::uint8_t, sizeof(BrowserIpcMessageHeader)> bytes{};
    std::array<Ipc::LocalIpcNativeHandle, kBrowserIpcMaxHandles> slots{};
    slots.fill(Ipc::InvalidLocalIpcHandle);
    std::size_t received = 0;
    const Ipc::TransferResult first = Ipc::ReceiveLocalIpcWithNativeHandles(connection, bytes, slots, received);
    // Handles are collected before the result is checked, so that the failure paths below can
    // close them.
    for (std::size_t i = 0; i < received && i < slots.size(); ++i)
    {
        handles.push_back(slots[i]);
    }
    if (!first.succeeded || first.transferredBytes == 0 || first.transferredBytes > bytes.size())
    {
        CloseBrowserIpcHandles(handles);
        return {false, first.succeeded ? 0u : first.nativeError};
    }
    const auto done = static_cast<std::size_t>(first.transferredBytes);
    if (const BrowserIpcTransferOutcome rest = ReadBrowserIpcBytes(connection, std::span(bytes).subspan(done));
        !rest.succeeded)
    {
        CloseBrowserIpcHandles(handles);
        return rest;
    }
    // The caller's header is written only on success, and its fields are not checked here. From
    // here on the handles are the caller's to close.
    std::memcpy(&header, bytes.data(), sizeof(header));
    return {true, 0};
}

// On failure the front of the buffer may already hold received bytes.
BrowserIpcTransferOutcome ReadBrowserIpcBytes(Ipc::LocalIpcConnectionHandle connection, std::span<std::uint8_t> buffer)
{
    while (!buffer.empty())
    {
        const Ipc::TransferResult read = Ipc::ReceiveLocalIpc(connection, buffer);
        if (!read.succeeded || read.transferredBytes == 0 || read.transferredBytes > buffer.size())
        {
            return {false, read.succeeded ? 0u : read.nativeError};
        }
        buffer = buffer.subspan(static_cast<std::size_t>(read.transferredBytes));
    }
    return {true, 0};
}

// Emptying the list keeps a second call from closing the same handles again.
void CloseBrowserIpcHandles(std::vector<Ipc::LocalIpcNativeHandle>& handles) noexcept
{
    for (Ipc::LocalIpcNativeHandle& handle : handles)
    {
        Ipc::CloseLocalIpcNativeHandle(handle);
    }
    handles.clear();
}

} // namespace Orvex::Native::Browser
