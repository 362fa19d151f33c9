#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Small servers the network tests start on loopback: an HTTP/1.1 server (plain or TLS)
// and a TLS WebSocket server. Each runs on its own threads, records what it received
// and stops (closing every connection) when destroyed.
namespace Orvex::Tests::Network
{

using HeaderPairs = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest
{
    std::string method;
    std::string target;
    std::string body;
    // In the order received, names as sent.
    HeaderPairs headers;

    // Values of every header with this name (ASCII case-insensitive), in order.
    std::vector<std::string> Values(std::string_view name) const;
    bool Has(std::string_view name) const { return !Values(name).empty(); }
};

struct CannedResponse
{
    unsigned status = 200;
    // Sent as given; "Content-Length" is added unless present.
    HeaderPairs headers;
    std::string body;
    // When not 0, the body goes out in pieces of this many bytes with a pause of
    // `pauseMilliseconds` between them (the pause ends early when the server stops).
    std::size_t pieceBytes = 0;
    unsigned pauseMilliseconds = 0;
    // Read the request, then answer nothing until the server stops.
    bool stall = false;
};

struct TlsIdentity
{
    std::string certificatePem;
    std::string keyPem;
};

class TestHttpServer
{
public:
    using Handler = std::function<CannedResponse(const RecordedRequest&)>;

    // Listens on a free port of `address` ("127.0.0.1" or "::1"); TLS when `tls` is
    // given. Throws when the address cannot be bound.
    explicit TestHttpServer(Handler handler, const TlsIdentity* tls = nullptr,
                            const std::string& address = "127.0.0.1");
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    unsigned short Port() const;
    std::vector<RecordedRequest> Requests() const;
    // Connections accepted so far (also those that never sent a request).
    std::size_t Connections() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The server's side of one WebSocket connection, used from the message handler.
class WebSocketPeer
{
public:
    virtual ~WebSocketPeer() = default;
    virtual void SendText(const std::string& text) = 0;
    virtual void SendBinary(const std::string& bytes) = 0;
    virtual void CloseNormally() = 0;
};

struct WebSocketServerOptions
{
    // False: complete the handshake, then read nothing (so pings go unanswered) until
    // the server stops.
    bool answerPings = true;
    // Called on the connection's thread right after the handshake and an unsolicited
    // pong, before anything is read: the server may push messages and close the
    // connection from here, and may wait for the test before it does.
    std::function<void(WebSocketPeer& peer)> onOpen;
};

class TestWebSocketServer
{
public:
    // Called on the connection's thread for every text message the server reads.
    using Handler = std::function<void(WebSocketPeer& peer, const std::string& text)>;

    // Listens on a free port of `address` ("127.0.0.1" or "::1"). Throws when the address
    // cannot be bound.
    TestWebSocketServer(Handler handler, const TlsIdentity& tls, WebSocketServerOptions options = {},
                        const std::string& address = "127.0.0.1");
    ~TestWebSocketServer();
    TestWebSocketServer(const TestWebSocketServer&) = delete;
    TestWebSocketServer& operator=(const TestWebSocketServer&) = delete;

    unsigned short Port() const;
    // The handshake requests, in the order received.
    std::vector<RecordedRequest> Handshakes() const;
    // Every text message read, over all connections.
    std::vector<std::string> ReceivedTexts() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// A loopback port that nothing listens on (bound once, then released).
unsigned short UnusedLoopbackPort();

} // namespace Orvex::Tests::Network
