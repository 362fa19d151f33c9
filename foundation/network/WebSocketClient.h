#pragma once

#include "foundation/network/HttpClient.h"
#include "foundation/threading/JoiningThread.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The engine's WebSocket client: secure (wss) only, text messages only, with a polling
// receive interface. Callers connect, send text and repeatedly collect whatever has
// arrived from their own worker loops; the network work runs on one private thread per
// connection that callers never see.
namespace Orvex::Platform::Network
{

// Everything is borrowed for the duration of Connect.
struct WebSocketConnectRequest
{
    // Must begin with "wss://".
    std::wstring_view url;
    // Extra handshake headers, checked as for HTTP requests.
    std::span<const HttpHeader> headers;
    // The handshake time-out, the wait for the connection to open and the wait of every
    // send; not 0.
    std::uint32_t timeoutMilliseconds = 0;
    // How long ReceiveAvailable waits for a first message; not 0.
    std::uint32_t receiveWaitMilliseconds = 0;
    // The largest message in either direction; not 0.
    std::uint64_t maxMessageBytes = 0;
    // May be null. A stop requested while Connect runs cancels the connection attempt.
    const Orvex::Native::Core::Threading::StopToken* stopToken = nullptr;
};

// Results are HttpResult values: 0 Success; 1 InvalidRequest; 2 InvalidUrl;
// 3 SchemeNotAllowed (not wss); 4 ConnectionFailed; 5 TransferFailed (a send failed or
// timed out); 6 ResponseFailed (a receive failed, a binary message arrived, the peer
// closed, or the receive queue overflowed); 7 ResponseTooLarge (a message above the
// maximum); 8 Cancelled (not connected, closed, or stopped). The native code is the
// absolute value of the failing system or library error, else 0. No operation throws.
class PlatformWebSocketClient
{
public:
    virtual ~PlatformWebSocketClient() = default;

    // True while the current connection is open and has not closed.
    virtual bool Connected() = 0;

    // Closes any previous connection, then connects and waits up to the time-out for
    // the connection to answer a ping.
    virtual HttpResult Connect(const WebSocketConnectRequest& request) = 0;

    // Sends one text message (UTF-8) and blocks until it has gone out or the time-out
    // has passed; a send that fails or times out closes the connection.
    virtual HttpResult SendText(std::string_view text) = 0;

    // Empties `messages`, waits up to the receive wait when nothing is queued, then moves
    // at most 32 queued messages (UTF-8, oldest first) into it. `closed` tells whether
    // the connection has closed (also when there is none, answered with code 8); the
    // result is the connection's lasting failure, 0 while it is healthy.
    virtual HttpResult ReceiveAvailable(std::vector<std::string>& messages, bool& closed) = 0;

    // Closes the current connection, waking a receive or send that waits on it. Safe
    // to call from any thread and more than once. The destructor closes too.
    virtual void Close() = 0;

protected:
    PlatformWebSocketClient() = default;
    PlatformWebSocketClient(const PlatformWebSocketClient&) = delete;
    PlatformWebSocketClient& operator=(const PlatformWebSocketClient&) = delete;
};

// A new, unconnected client. Null only when memory ran out.
std::shared_ptr<PlatformWebSocketClient> CreatePlatformWebSocketClient();

} // namespace Orvex::Platform::Network
