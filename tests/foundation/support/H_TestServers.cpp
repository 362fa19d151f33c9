/*
 * Runs real HTTP and WebSocket servers inside the test process, on blocking Boost.Beast calls.
 * Both servers rest on Listener, which accepts on one thread and hands each socket to the server's
 * Serve on a thread of its own. Serve records what the client sent under the server's mutex and
 * then calls the test's handler without holding it, so handlers for different connections can run
 * at the same time. Destroying a server calls Listener::Stop, which shuts the sockets down and
 * joins the threads before the shared state goes away.
 */
#include "tests/foundation/support/H_TestServers.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <sys/socket.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

namespace Orvex::Tests::Network
{

namespace
{

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;

// Compares header names by ASCII letters alone, independent of the locale. The size check comes
// first because std::equal takes its length from the left side and would read past a shorter right
// side.
bool EqualsIgnoreCase(std::string_view left, std::string_view right)
{
    return left.size() == right.size() &&
           std::equal(left.begin(), left.end(), right.begin(),
                      [](char a, char b)
                      {
                          auto lower = [](char c)
                          { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
                          return lower(a) == lower(b);
                      });
}

// Copies the request into plain strings that outlive the parser. Fields keep their order and
// repeated names stay separate entries, which RecordedRequest::Values relies on.
template <class Body> RecordedRequest Record(const http::request<Body>& request)
{
    RecordedRequest recorded;
    recorded.method = std::string(request.method_string());
    recorded.target = std::string(request.target());
    for (const auto& field : request)
    {
        recorded.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
    }
    // Decided at compile time, so requests with another body type still compile and are recorded
    // without a body.
    if constexpr (std::is_same_v<Body, http::string_body>)
    {
        recorded.body = request.body();
    }
    return recorded;
}

// Loads the certificate and key from PEM text in memory; Boost.Asio throws if either cannot be
// used. The streams refer to the context, so it must outlive the connections.
std::shared_ptr<net::ssl::context> MakeServerTls(const TlsIdentity& identity)
{
    auto context = std::make_shared<net::ssl::context>(net::ssl::context::tls_server);
    context->use_certificate_chain(net::buffer(identity.certificatePem));
    context->use_private_key(net::buffer(identity.keyPem), net::ssl::context::pem);
    return context;
}

// Accepts connections on its own thread and runs each on a thread of its own. Stopping
// shuts every socket down, which ends the blocking calls of the connection threads.
class Listener
{
public:
    using Serve = std::function<void(tcp::socket socket, int descriptor)>;

    // Forgets the descriptor when it goes. A connection declares one right after the
    // object that owns its socket, so the descriptor is forgotten before it is closed
    // and a later connection that reuses the number stays tracked.
    class Tracked
    {
    public:
        Tracked(Listener& listener, int descriptor) : listener_(listener), descriptor_(descriptor) {}
        Tracked(const Tracked&) = delete;
        Tracked& operator=(const Tracked&) = delete;
        ~Tracked()
        {
            // Stop walks the set under the same mutex, so it cannot shut down a number that has
            // been closed and reused in the meantime.
            std::lock_guard lock(listener_.mutex_);
            listener_.descriptors_.erase(descriptor_);
        }

    private:
        Listener& listener_;
        int descriptor_;
    };

    Listener(const std::string& address, Serve serve) : serve_(std::move(serve))
    {
        // Port 0 lets the system choose a free port, so servers can run side by side; the chosen
        // number is read back after the bind.
        const tcp::endpoint endpoint(net::ip::make_address(address), 0);
        acceptor_.open(endpoint.protocol());
        acceptor_.set_option(net::socket_base::reuse_address(true));
        acceptor_.bind(endpoint);
        acceptor_.listen();
        port_ = acceptor_.local_endpoint().port();
        // Started last, when the acceptor is listening and the port is known. Connections can
        // arrive from here on.
        acceptThread_ = std::thread([this] { AcceptLoop(); });
    }

    ~Listener() { Stop(); }

    // Ends the blocking calls and joins the threads. The order matters: mark as stopping, wake the
    // connections, end the accept thread, then join the connection threads. A later call returns
    // at once, so the destructor may follow an explicit Stop.
    void Stop()
    {
        {
            std::lock_guard lock(mutex_);
            if (stopping_)
            {
                return;
            }
            // Set under the same lock as the walk over the descriptors. A connection accepted
            // around this moment is either in the set already or is dropped by AcceptLoop when it
            // sees the flag.
            stopping_ = true;
            for (int descriptor : descriptors_)
            {
                ::shutdown(descriptor, SHUT_RDWR);
            }
            stopped_.notify_all();
        }
        ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
        if (acceptThread_.joinable())
        {
            // Once this thread has ended, nothing adds to threads_ any more, so the swap below
            // catches them all.
            acceptThread_.join();
        }
        std::list<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            // The threads are joined outside the lock, because each one needs the mutex in
            // ~Tracked before it can finish; joining under the lock would deadlock.
            threads.swap(threads_);
        }
        for (std::thread& thread : threads)
        {
            thread.join();
        }
        beast::error_code ignored;
        // Closed after the accept thread has ended, so the acceptor is not closed while that
        // thread uses it.
        acceptor_.close(ignored);
    }

    // Needs no lock: the value is set before the accept thread starts and does not change
    // afterwards.
    unsigned short Port() const { return port_; }

    std::size_t Connections() const
    {
        std::lock_guard lock(mutex_);
        return connections_;
    }

    // Waits until the server stops or the time has passed; true when it stops.
    bool WaitForStop(std::chrono::milliseconds time)
    {
        std::unique_lock lock(mutex_);
        // The condition is tested before waiting, so a stop that came earlier returns true
        // immediately, and a spurious wakeup does not end the wait.
        return stopped_.wait_for(lock, time, [this] { return stopping_; });
    }

    bool Stopping() const
    {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

private:
    void AcceptLoop()
    {
        // Bounded like every loop of the tests: no test opens this many connections.
        for (int accepted = 0; accepted < 10000; ++accepted)
        {
            beast::error_code error;
            tcp::socket socket(io_);
            acceptor_.accept(socket, error);
            // Held to the end of the iteration, so that checking the flag, storing the descriptor
            // and adding the thread are one step as seen from Stop. An accept error ends the loop,
            // which is also how Stop gets out of the blocking accept.
            std::lock_guard lock(mutex_);
            if (error || stopping_)
            {
                return;
            }
            ++connections_;
            // Read before the socket moves into the lambda, since a moved-from socket no longer
            // has the descriptor.
            const int descriptor = socket.native_handle();
            descriptors_.insert(descriptor);
            threads_.emplace_back(
                [this, descriptor, socket = std::move(socket)]() mutable
                {
                    try
                    {
                        serve_(std::move(socket), descriptor);
                    }
                    catch (...)
                    {
                    }
                });
        }
    }

    Serve serve_;
    net::io_context io_;
    // Declared after io_, which it is constructed from.
    tcp::acceptor acceptor_{io_};
    unsigned short port_ = 0;
    // Guards stopping_, connections_, descriptors_ and threads_, which the accept thread, the
    // connection threads and the test share.
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::size_t connections_ = 0;
    std::set<int> descriptors_;
    // Finished threads stay here until Stop joins them.
    std::list<std::thread> threads_;
    std::thread acceptThread_;
};

} // namespace

// Returns the values in the order received, ignoring the case of the name; the result is empty
// when the header is absent.
std::vector<std::string> RecordedRequest::Values(std::string_view name) const
{
    std::vector<std::string> values;
    for (const auto& [headerName, value] : headers)
    {
        if (EqualsIgnoreCase(headerName, name))
        {
            values.push_back(value);
        }
    }
    return values;
}

// ---- HTTP ---------------------------------------------------------------------------

struct TestHttpServer::Impl
{
    Handler handler;
    std::shared_ptr<net::ssl::context> tls;
    mutable std::mutex mutex;
    std::vector<RecordedRequest> requests;
    std::unique_ptr<Listener> listener;

    // Serves requests on one connection, plain or TLS, until the client asks to close, an error
    // occurs, the server stops or 1000 exchanges are done.
    template <class Stream> void Exchange(Stream& stream)
    {
        // Kept across requests, because a read may take in bytes that already belong to the next
        // one.
        beast::flat_buffer buffer;
        for (int exchanges = 0; exchanges < 1000; ++exchanges)
        {
            // A parser handles a single message, so each request needs a new one.
            http::request_parser<http::string_body> parser;
            parser.body_limit(64 * 1024 * 1024);
            beast::error_code error;
            http::read(stream, buffer, parser, error);
            if (error)
            {
                return;
            }
            const RecordedRequest recorded = Record(parser.get());
            {
                std::lock_guard lock(mutex);
                // Stored before the handler runs, so a test that has received an answer will find
                // its request in Requests().
                requests.push_back(recorded);
            }
            const CannedResponse response = handler(recorded);
            if (response.stall)
            {
                // Keeps the connection open without answering, so a client can run into its
                // timeout. It ends after 30 seconds or as soon as the server stops.
                listener->WaitForStop(std::chrono::seconds(30));
                return;
            }
            // The head is put together by hand so that the canned headers go out exactly as the
            // test gave them.
            std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                               std::string(http::obsolete_reason(static_cast<http::status>(response.status))) + "\r\n";
            bool hasLength = false;
            for (const auto& [name, value] : response.headers)
            {
                // A Content-Length from the test replaces the computed one, even if it differs
                // from the body size. This allows incomplete bodies to be simulated.
                hasLength = hasLength || EqualsIgnoreCase(name, "Content-Length");
                head += name + ": " + value + "\r\n";
            }
            if (!hasLength)
            {
                head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
            }
            head += "\r\n";
            net::write(stream, net::buffer(head), error);
            if (error)
            {
                return;
            }
            // With 10 body bytes and pieceBytes 4 the writes are 4, 4 and 2 bytes. Zero means one
            // write for the whole body; for an empty body the step would be 0, but the loop is not
            // entered.
            const std::size_t piece = response.pieceBytes == 0 ? response.body.size() : response.pieceBytes;
            for (std::size_t offset = 0; offset < response.body.size(); offset += piece)
            {
                // Pauses between pieces, not before the first. Waiting for the stop instead of
                // sleeping lets the server shut down in the middle of a slow body.
                if (offset > 0 && response.pauseMilliseconds > 0 &&
                    listener->WaitForStop(std::chrono::milliseconds(response.pauseMilliseconds)))
                {
                    return;
                }
                const std::size_t length = std::min(piece, response.body.size() - offset);
                net::write(stream, net::buffer(response.body.data() + offset, length), error);
                if (error)
                {
                    return;
                }
            }
            if (!parser.get().keep_alive())
            {
                return;
            }
        }
    }

    void Serve(tcp::socket socket, int descriptor)
    {
        if (!tls)
        {
            // The socket is a parameter and outlives this local, so the descriptor is forgotten
            // before the socket closes.
            const Listener::Tracked tracked(*listener, descriptor);
            Exchange(socket);
            return;
        }
        beast::ssl_stream<tcp::socket> stream(std::move(socket), *tls);
        // Declared after the stream, which now owns the socket, and therefore destroyed before it.
        // It also precedes the handshake, which can block, so its end is covered on each way out.
        const Listener::Tracked tracked(*listener, descriptor);
        beast::error_code error;
        stream.handshake(net::ssl::stream_base::server, error);
        if (!error)
        {
            Exchange(stream);
        }
    }
};

TestHttpServer::TestHttpServer(Handler handler, const TlsIdentity* tls, const std::string& address)
    : impl_(std::make_unique<Impl>())
{
    // The handler and the TLS context are set before the listener is created, since it starts
    // accepting in its constructor.
    impl_->handler = std::move(handler);
    if (tls != nullptr)
    {
        impl_->tls = MakeServerTls(*tls);
    }
    impl_->listener = std::make_unique<Listener>(address, [impl = impl_.get()](tcp::socket socket, int descriptor)
                                                 { impl->Serve(std::move(socket), descriptor); });
}

TestHttpServer::~TestHttpServer()
{
    // Stops while Impl is still whole: the connection threads use the listener, the handler and
    // the recorded requests until they are joined.
    impl_->listener->Stop();
}

unsigned short TestHttpServer::Port() const
{
    return impl_->listener->Port();
}

std::vector<RecordedRequest> TestHttpServer::Requests() const
{
    // Returns a copy made under the lock, as connection threads may be adding requests.
    std::lock_guard lock(impl_->mutex);
    return impl_->requests;
}

std::size_t TestHttpServer::Connections() const
{
    return impl_->listener->Connections();
}

// ---- WebSocket ----------------------------------------------------------------------

namespace
{

using SecureWebSocket = websocket::stream<beast::ssl_stream<tcp::socket>>;

// Gives handlers a way to send without exposing the Beast stream. It refers to a stream owned by
// Serve, so it must not be used after the connection ends. Its calls throw on failure.
class BeastPeer final : public WebSocketPeer
{
public:
    explicit BeastPeer(SecureWebSocket& stream) : stream_(stream) {}

    void SendText(const std::string& text) override
    {
        stream_.text(true);
        stream_.write(net::buffer(text));
    }

    void SendBinary(const std::string& bytes) override
    {
        stream_.binary(true);
        stream_.write(net::buffer(bytes));
    }

    void CloseNormally() override { stream_.close(websocket::close_code::normal); }

private:
    SecureWebSocket& stream_;
};

} // namespace

struct TestWebSocketServer::Impl
{
    Handler handler;
    WebSocketServerOptions options;
    std::shared_ptr<net::ssl::context> tls;
    // Guards handshakes and texts, which the connection threads fill while the test reads them.
    mutable std::mutex mutex;
    std::vector<RecordedRequest> handshakes;
    std::vector<std::string> texts;
    std::unique_ptr<Listener> listener;

    void Serve(tcp::socket socket, int descriptor)
    {
        SecureWebSocket stream(std::move(socket), *tls);
        const Listener::Tracked tracked(*listener, descriptor);
        beast::error_code error;
        stream.next_layer().handshake(net::ssl::stream_base::server, error);
        if (error)
        {
            return;
        }
        beast::flat_buffer buffer;
        http::request<http::string_body> request;
        // The upgrade request is read here, not by accept, so that its target and headers can be
        // recorded first.
        http::read(stream.next_layer(), buffer, request, error);
        if (error)
        {
            return;
        }
        {
            std::lock_guard lock(mutex);
            handshakes.push_back(Record(request));
        }
        // Answers the request read above and switches the connection to WebSocket frames.
        stream.accept(request, error);
        if (error)
        {
            return;
        }
        if (options.onOpen)
        {
            BeastPeer opened(stream);
            try
            {
                // An unsolicited pong: clients that wait for the answer to their first
                // ping take the connection as open although nothing is read meanwhile.
                stream.pong({});
                options.onOpen(opened);
            }
            catch (const std::exception&)
            {
                // The client went away while the server pushed.
                return;
            }
        }
        if (!options.answerPings)
        {
            // Beast answers pings while a read is in progress, so not reading at all leaves them
            // unanswered. The connection stays open until the server stops or 30 seconds have
            // passed.
            listener->WaitForStop(std::chrono::seconds(30));
            return;
        }
        BeastPeer peer(stream);
        for (int messages = 0; messages < 100000; ++messages)
        {
            // A read appends to the buffer, so without this the previous message would come back
            // in front of the next one.
            buffer.clear();
            // Also deals with pings and the closing handshake; a close by either side comes back
            // as an error and ends the loop.
            stream.read(buffer, error);
            if (error)
            {
                return;
            }
            // Binary messages are read but neither recorded nor passed to the handler.
            if (!stream.got_text())
            {
                continue;
            }
            const std::string text = beast::buffers_to_string(buffer.data());
            {
                std::lock_guard lock(mutex);
                texts.push_back(text);
            }
            // Runs on this connection's thread, so the next message is read after the handler
            // returns. The text is already in ReceivedTexts() by then.
            handler(peer, text);
        }
    }
};

TestWebSocketServer::TestWebSocketServer(Handler handler, const TlsIdentity& tls, WebSocketServerOptions options,
                                         const std::string& address)
    : impl_(std::make_unique<Impl>())
{
    impl_->handler = std::move(handler);
    impl_->options = options;
    impl_->tls = MakeServerTls(tls);
    impl_->listener = std::make_unique<Listener>(address, [impl = impl_.get()](tcp::socket socket, int descriptor)
                                                 { impl->Serve(std::move(socket), descriptor); });
}

TestWebSocketServer::~TestWebSocketServer()
{
    // As with the HTTP server, the threads must have ended before the members of Impl are
    // destroyed.
    impl_->listener->Stop();
}

unsigned short TestWebSocketServer::Port() const
{
    return impl_->listener->Port();
}

std::vector<RecordedRequest> TestWebSocketServer::Handshakes() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->handshakes;
}

std::vector<std::string> TestWebSocketServer::ReceivedTexts() const
{
    std::lock_guard lock(impl_->mutex);
    return impl_->texts;
}

// Binds to port 0 on the loopback address to let the system pick a free port, and closes it again
// on return. Nothing holds the port afterwards, so the number suits tests that expect a connection
// to be refused.
unsigned short UnusedLoopbackPort()
{
    net::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0));
    return acceptor.local_endpoint().port();
}

} // namespace Orvex::Tests::Network
