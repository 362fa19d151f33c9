#pragma once

#include "browser-common/BrowserIpcProtocol.h"
#include "foundation/network/LocalIpc.h"

#include <cstdint>
#include <span>
#include <vector>

// Whole-message writes and exact reads over a local IPC connection. Sends and
// receives may move fewer bytes than asked; these loops finish them, and a step that
// fails or moves nothing fails the whole operation (nothing is retried).
namespace Orvex::Native::Browser
{

struct BrowserIpcTransferOutcome
{
    bool succeeded = false;
    // The transport's error number; 0 for a closed connection or a step without progress.
    std::uint32_t nativeError = 0;
};

// Header with `handles` in one send, then the rest of the header and the payload.
// The caller serializes writes of one connection.
BrowserIpcTransferOutcome
WriteBrowserIpcMessage(::Orvex::Platform::Foundation::LocalIpcConnectionHandle connection, BrowserIpcMessageType type,
                       std::span<const std::uint8_t> payload, std::uint64_t sequence,
                       std::span<const ::Orvex::Platform::Foundation::LocalIpcNativeHandle> handles = {});

// Reads the 24 header bytes with up to four handles (they arrive with the first
// piece). On failure every handle already received is closed.
BrowserIpcTransferOutcome
ReadBrowserIpcHeader(::Orvex::Platform::Foundation::LocalIpcConnectionHandle connection,
                     BrowserIpcMessageHeader& header,
                     std::vector<::Orvex::Platform::Foundation::LocalIpcNativeHandle>& handles);

// Fills `buffer` exactly.
BrowserIpcTransferOutcome ReadBrowserIpcBytes(::Orvex::Platform::Foundation::LocalIpcConnectionHandle connection,
                                              std::span<std::uint8_t> buffer);

void CloseBrowserIpcHandles(std::vector<::Orvex::Platform::Foundation::LocalIpcNativeHandle>& handles) noexcept;

} // namespace Orvex::Native::Browser
