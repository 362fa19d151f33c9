/*
 * Runs a text-only WebSocket client over TLS, giving blocking calls to its users while Boost.Beast
 * works asynchronously on one network thread per connection. A connect passes through name
 * resolution, TCP, TLS and the WebSocket upgrade, and counts as open once the first pong arrives.
 * Received messages then collect in a bounded queue that callers empty in batches, and sends are
 * posted to the network thread and awaited. Both sides meet in a mutex-guarded state object whose
 * first failure is kept. Connecting again or closing first stops the old network thread.
 */
#include "foundation/network/WebSocketClient.h"

#include "foundation/network/HttpInternal.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace Orvex::Platform::Network
{

namespace
{

namespace net = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// A stalled reader must not be able to exhaust memory.
constexpr std::size_t kMaxQueuedMessages = 256;
// 16 MiB, counted over the queued messages together; a message still being assembled is limited by
// maxMessageBytes instead.
constexpr std::uint64_t kMaxQueuedBytes = 16777216;
// Bounds one batch: with 40 messages queued, a first ReceiveAvailable returns 32 and the next one
// 8.
constexpr std::size_t kMaxMessagesPerReceive = 32;
// The most read from the connection in one go.
constexpr std::uint64_t kReadPieceBytes = 65536;
// How often a connect in progress looks at the caller's stop token.
constexpr auto kStopPollInterval = std::chrono::milliseconds(20);

HttpResult Result(HttpResultCode code, std::uint32_t nativeCode = 0) noexcept
{
    return HttpResult{code, nativeCode};
}

// Reports the magnitude of the error, so -2 and 2 both come out as 2. Widening to 64 bits first
// keeps the negation from overflowing for the smallest int.
std::uint32_t NativeOf(const beast::error_code& error) noexcept
{
    const auto value = static_cast<std::int64_t>(error.value());
    return static_cast<std::uint32_t>(value < 0 ? -value : value);
}

// The connection state shared by the client and the network thread's handlers. Every
// field is guarded by `mutex`; waiters are woken on every change.
struct ReceiveState
{
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::string> queue;
    // The sum of the sizes of the strings in `queue`; it must change together with the queue,
    // because PieceRead derives the remaining room from it.
    std::uint64_t queuedBytes = 0;
    // The lasting failure of the connection; Success while it is healthy.
    HttpResultCode code = HttpResultCode::Success;
    std::uint32_t nativeCode = 0;
    // This and the two limits below are written before the transport starts and not again, which
    // is why ReadNext and Timeout can read them on the network thread without the lock.
    std::uint64_t maxMessageBytes = 0;
    std::uint32_t receiveWaitMilliseconds = 0;
    std::uint32_t timeoutMilliseconds = 0;
    // Open is set by the first pong; closed by any failure or close.
    bool open = false;
    bool closed = false;

    // Serialises sends; taken before `mutex`.
    std::mutex sendMutex;
    // The outcome of the one send in progress. SendText clears these three before posting, and
    // WriteCompleted fills them in.
    bool sendDone = false;
    HttpResultCode sendCode = HttpResultCode::Success;
    std::uint32_t sendNativeCode = 0;

    // Marks the connection closed, keeping the first failure as its lasting code.
    // Returns false when it was closed already. The caller holds `mutex`.
    bool CloseLocked(HttpResultCode failure, std::uint32_t native) noexcept
    {
        if (closed)
        {
            return false;
        }
        // A close without a failure leaves the code at Success, so ReceiveAvailable can tell an
        // ordinary close from a broken connection. Later failures return above and cannot replace
        // what was recorded.
        if (code == HttpResultCode::Success && failure != HttpResultCode::Success)
        {
            code = failure;
            nativeCode = native;
        }
        closed = true;
        open = false;
        changed.notify_all();
        return true;
    }
};

struct ConnectTarget
{
    // Without brackets, for resolving, certificate checks and SNI.
    std::string host;
    // A port number as text, as the resolver takes it.
    std::string port;
    // As the Host header carries it.
    std::string hostHeader;
    std::string pathAndQuery;
};

// The network side of one connection: its own I/O context and the thread that runs
// it. Every Beast operation runs on that thread; other threads only post work to it.
class Transport
{
public:
    Transport(std::shared_ptr<ReceiveState> state, ConnectTarget target,
              std::vector<std::pair<std::string, std::string>> headers)
        : state_(std::move(state)), target_(std::move(target)), headers_(std::move(headers))
    {
    }

    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // Stop comes first: it joins the network thread, so no handler can still be using the stream
    // or the headers when they are closed and wiped. For the same reason the object must not be
    // destroyed on that thread, which would have to join itself.
    ~Transport()
    {
        Stop();
        beast::error_code ignored;
        beast::get_lowest_layer(stream_).socket().close(ignored);
        WipeHeaders();
    }

    // Prepares TLS and starts the thread, which begins with name resolution. False
    // with `native` set when TLS could not be prepared or no thread could start.
    bool Start(const Detail::TrustedCertificates* extraTrust, std::uint32_t& native)
    {
        native = 0;
        // These settings apply to the context. The certificate store is the part that the already
        // created connection still looks up there during its handshake, so extra certificates
        // added here do take effect.
        SSL_CTX* context = tls_.native_handle();
        SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
        beast::error_code error;
        tls_.set_default_verify_paths(error);
        tls_.set_verify_mode(net::ssl::verify_peer, error);
        if (error || (extraTrust != nullptr && !extraTrust->AddTo(SSL_CTX_get_cert_store(context))))
        {
            native = NativeOf(error);
            return false;
        }

        // The connection object was made with the context's defaults, so the peer check
        // and the protocol floor are set on it directly. The certificate must name the
        // host: as an address for IP literals, as a DNS name otherwise, which also goes
        // out as the server name indication.
        SSL* connection = stream_.next_layer().native_handle();
        SSL_set_verify(connection, SSL_VERIFY_PEER, nullptr);
        if (SSL_set_min_proto_version(connection, TLS1_2_VERSION) != 1)
        {
            return false;
        }
        X509_VERIFY_PARAM* parameters = SSL_get0_param(connection);
        beast::error_code notAnAddress;
        // Used only as a test: parsing succeeds for an IPv4 or IPv6 literal, which is why the host
        // is stored without brackets, and sets the error for a DNS name.
        net::ip::make_address(target_.host, notAnAddress);
        if (!notAnAddress)
        {
            if (X509_VERIFY_PARAM_set1_ip_asc(parameters, target_.host.c_str()) != 1)
            {
                return false;
            }
        }
        else
        {
            // With this flag a wildcard must stand for a whole label; a certificate name that
            // mixes letters and an asterisk in one label does not match.
            X509_VERIFY_PARAM_set_hostflags(parameters, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            if (SSL_set1_host(connection, target_.host.c_str()) != 1 ||
                SSL_set_tlsext_host_name(connection, target_.host.c_str()) != 1)
            {
                return false;
            }
        }

        // Posting before the thread exists is fine: the handler waits in the I/O context until Run
        // begins. If the thread cannot be started, it is never run.
        net::post(io_, [this] { Resolve(); });
        try
        {
            thread_ = std::thread([this] { Run(); });
        }
        catch (const std::system_error& failure)
        {
            native = static_cast<std::uint32_t>(std::abs(failure.code().value()));
            return false;
        }
        return true;
    }

    // Ends the thread; pending operations are abandoned. Safe from any thread but the
    // network thread itself, and more than once.
    void Stop() noexcept
    {
        // Lets two threads stop at once; the second waits and then finds nothing left to join. A
        // caller must not hold the state's mutex here, since a handler waiting for it would keep
        // the join from ever finishing.
        std::lock_guard lock(stopMutex_);
        work_.reset();
        io_.stop();
        if (thread_.joinable())
        {
            thread_.join();
        }
    }

    // Queues one text message. The payload stays alive until the write has finished.
    void PostText(std::shared_ptr<const std::string> payload)
    {
        // The stream belongs to the network thread, so the write is moved there. Beast allows one
        // write at a time, which holds because SendText serialises its callers and closes the
        // connection when a send does not complete in time.
        net::post(io_,
                  [this, payload = std::move(payload)]() mutable
                  {
                      {
                          // The connection may have closed between SendText's check and this
                          // handler. Nothing is written then, and SendText is woken by the close
                          // instead.
                          std::lock_guard lock(state_->mutex);
                          if (state_->closed)
                          {
                              return;
                          }
                      }
                      stream_.text(true);
                      const net::const_buffer bytes(payload->data(), payload->size());
                      // The handler holds its own reference to the payload, because the buffer
                      // passed to Beast only points into it and the sender may have timed out and
                      // gone.
                      stream_.async_write(bytes, [this, payload](const beast::error_code& error, std::size_t)
                                          { WriteCompleted(error); });
                  });
    }

private:
    void Run() noexcept
    {
        // A handler that throws (memory ran out) fails the connection; the loop goes on
        // until Stop.
        while (true)
        {
            try
            {
                // Returns only once the context is stopped, because work_ keeps it busy even with
                // no operation pending. After an exception run may be called again without a
                // restart.
                io_.run();
                return;
            }
            catch (...)
            {
                Fail(HttpResultCode::ResponseFailed, 0);
            }
        }
    }

    bool IsClosed()
    {
        std::lock_guard lock(state_->mutex);
        return state_->closed;
    }

    bool IsOpen()
    {
        std::lock_guard lock(state_->mutex);
        return state_->open && !state_->closed;
    }

    // Fails the connection from the network thread and drops the socket.
    void Fail(HttpResultCode code, std::uint32_t native) noexcept
    {
        {
            // The lock is released before the socket is closed. Closing makes pending operations
            // finish with errors, and their handlers then find the state closed, so they neither
            // report again nor start further work.
            std::lock_guard lock(state_->mutex);
            state_->CloseLocked(code, native);
        }
        beast::error_code ignored;
        beast::get_lowest_layer(stream_).socket().close(ignored);
    }

    void WipeHeaders() noexcept
    {
        for (auto& [name, value] : headers_)
        {
            Detail::WipeString(name);
            Detail::WipeString(value);
        }
        headers_.clear();
    }

    std::chrono::milliseconds Timeout() const { return std::chrono::milliseconds(state_->timeoutMilliseconds); }

    // First link of the connect chain: each step starts the next from its completion handler. Each
    // handler checks for a close first, so a connect given up meanwhile goes no further. The
    // lookup has no timer of its own; the deadline in ConnectLocked bounds it.
    void Resolve()
    {
        if (IsClosed())
        {
            return;
        }
        resolver_.async_resolve(target_.host, target_.port,
                                [this](const beast::error_code& error, const tcp::resolver::results_type& results)
                                {
                                    if (IsClosed())
                                    {
                                        return;
                                    }
                                    if (error)
                                    {
                                        Fail(HttpResultCode::ConnectionFailed, NativeOf(error));
                                        return;
                                    }
                                    ConnectSocket(results);
                                });
    }

    // Tries the resolved endpoints in turn until one connects. The timer covers this step alone
    // and is set afresh for TLS, while ConnectLocked applies the same length of time to all steps
    // together.
    void ConnectSocket(const tcp::resolver::results_type& results)
    {
        auto& socket = beast::get_lowest_layer(stream_);
        socket.expires_after(Timeout());
        socket.async_connect(results,
                             [this](const beast::error_code& error, const tcp::endpoint&)
                             {
                                 if (IsClosed())
                                 {
                                     return;
                                 }
                                 if (error)
                                 {
                                     Fail(HttpResultCode::ConnectionFailed, NativeOf(error));
                                     return;
                                 }
                                 HandshakeTls();
                             });
    }

    void HandshakeTls()
    {
        beast::get_lowest_layer(stream_).expires_after(Timeout());
        stream_.next_layer().async_handshake(net::ssl::stream_base::client,
                                             [this](const beast::error_code& error)
                                             {
                                                 if (IsClosed())
                                                 {
                                                     return;
                                                 }
                                                 if (error)
                                                 {
                                                     Fail(HttpResultCode::ConnectionFailed, NativeOf(error));
                                                     return;
                                                 }
                                                 HandshakeWebSocket();
                                             });
    }

    void HandshakeWebSocket()
    {
        // From here the WebSocket layer keeps its own time: the handshake (and a later
        // close) is bounded, an idle connection is not.
        beast::get_lowest_layer(stream_).expires_never();
        // Pings sent by Beast are off as well, so a quiet connection stays open for as long as
        // neither side ends it.
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = Timeout();
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        stream_.set_option(timeouts);
        stream_.set_option(websocket::stream_base::decorator(
            [this](websocket::request_type& request)
            {
                request.set(beast::http::field::user_agent, "OrvexStudio/1.0");
                for (const auto& [name, value] : headers_)
                {
                    // insert adds a field beside one of the same name rather than replacing it, so
                    // a header given twice is sent twice.
                    request.insert(name, value);
                }
            }));
        // No limit of Beast's own: ReadNext enforces ours.
        stream_.read_message_max(0);
        stream_.async_handshake(target_.hostHeader, target_.pathAndQuery,
                                [this](const beast::error_code& error)
                                {
                                    // Headers may carry credentials and are not needed after the
                                    // upgrade request. Wiping comes before the checks so that
                                    // success, failure and close all pass through it; if the
                                    // handler never runs, the destructor wipes them.
                                    WipeHeaders();
                                    if (IsClosed())
                                    {
                                        return;
                                    }
                                    if (error)
                                    {
                                        Fail(HttpResultCode::ConnectionFailed, NativeOf(error));
                                        return;
                                    }
                                    StartReceiving();
                                });
    }

    void StartReceiving()
    {
        // Control frames are only seen while a read is pending, so reading starts now;
        // the answer to our ping opens the connection.
        stream_.control_callback(
            [this](websocket::frame_type kind, beast::string_view)
            {
                if (kind != websocket::frame_type::pong)
                {
                    return;
                }
                // This callback runs inside a read on the network thread, where no handler holds
                // the mutex. Later pongs change nothing, and one that arrives after a close cannot
                // reopen the connection.
                std::lock_guard lock(state_->mutex);
                if (!state_->closed && !state_->open)
                {
                    state_->open = true;
                    state_->changed.notify_all();
                }
            });
        ReadNext();
        stream_.async_ping({},
                           [this](const beast::error_code& error)
                           {
                               if (error && !IsClosed())
                               {
                                   Fail(HttpResultCode::ConnectionFailed, NativeOf(error));
                               }
                           });
    }

    // Messages are read piece by piece so that the size limit is ours to enforce: at
    // most one byte beyond it is ever read, and an oversized message fails as such
    // rather than as whatever the closing exchange that follows reports.
    void ReadNext()
    {
        // The buffer holds only the message being assembled. With a limit of 100 and 40 bytes
        // held, room is 60 and up to 61 bytes are asked for; with 100 held, 1 byte is still asked
        // for, which shows whether the message is too long. With room of 65536 or more the piece
        // is 65536, so adding 1 cannot overflow even for the largest limit.
        const std::uint64_t limit = state_->maxMessageBytes;
        const std::uint64_t held = buffer_.size();
        const std::uint64_t room = held < limit ? limit - held : 0;
        const auto piece = static_cast<std::size_t>(room < kReadPieceBytes ? room + 1 : kReadPieceBytes);
        stream_.async_read_some(buffer_, piece,
                                [this](const beast::error_code& error, std::size_t) { PieceRead(error); });
    }

    // Chooses the outcome under the lock but acts on it after the lock is released, since Fail
    // takes the same mutex and it is not recursive. Unless the connection fails or is closed, this
    // ends by starting the next read, so exactly one read is pending at a time.
    void PieceRead(const beast::error_code& error)
    {
        HttpResultCode failure = HttpResultCode::Success;
        std::uint32_t native = 0;
        bool complete = false;
        {
            std::lock_guard lock(state_->mutex);
            if (state_->closed)
            {
                return;
            }
            const std::size_t length = buffer_.size();
            if (error)
            {
                // Before the connection opened any failure is a failed connect.
                failure = state_->open ? HttpResultCode::ResponseFailed : HttpResultCode::ConnectionFailed;
                native = NativeOf(error);
            }
            else if (!stream_.got_text())
            {
                // Binary messages are not supported, and the first piece of one ends the
                // connection.
                failure = HttpResultCode::ResponseFailed;
            }
            else if (length > state_->maxMessageBytes)
            {
                failure = HttpResultCode::ResponseTooLarge;
            }
            else if (!stream_.is_message_done())
            {
                // More of this message is on its way.
            }
            else if (state_->queue.size() >= kMaxQueuedMessages || length > kMaxQueuedBytes - state_->queuedBytes)
            {
                // Arriving messages are not dropped one by one: a full queue fails the connection.
                // With 16000000 bytes queued there is room for 777216 more, so a message of 800000
                // fails. The subtraction cannot wrap, because this same test keeps queuedBytes
                // within the maximum.
                failure = HttpResultCode::ResponseFailed;
            }
            else
            {
                // The count is raised only after the push has succeeded, so if memory runs out
                // here, the queue and its count still agree when Run catches the exception.
                state_->queue.push_back(beast::buffers_to_string(buffer_.data()));
                state_->queuedBytes += length;
                state_->changed.notify_all();
                complete = true;
            }
        }
        if (failure != HttpResultCode::Success)
        {
            buffer_.clear();
            Fail(failure, native);
            return;
        }
        if (complete)
        {
            // Only a finished message empties the buffer; an unfinished one stays, and the next
            // piece is appended to it.
            buffer_.clear();
        }
        ReadNext();
    }

    // Success means that the message was handed to the connection, not that the peer has read it.
    // After a close the result is left alone, because SendText then reports the close.
    void WriteCompleted(const beast::error_code& error)
    {
        std::lock_guard lock(state_->mutex);
        if (state_->closed)
        {
            return;
        }
        state_->sendCode = error ? HttpResultCode::TransferFailed : HttpResultCode::Success;
        state_->sendNativeCode = error ? NativeOf(error) : 0;
        state_->sendDone = true;
        state_->changed.notify_all();
    }

    std::shared_ptr<ReceiveState> state_;
    ConnectTarget target_;
    std::vector<std::pair<std::string, std::string>> headers_;

    // Declared so that everything using the I/O context goes before it.
    net::io_context io_{1};
    // Keeps the I/O context running between operations; Stop releases it.
    net::executor_work_guard<net::io_context::executor_type> work_{io_.get_executor()};
    net::ssl::context tls_{net::ssl::context::tls_client};
    tcp::resolver resolver_{io_};
    // Three layers: WebSocket over TLS over TCP. next_layer reaches the TLS stream, and
    // get_lowest_layer the TCP stream with its timer and socket.
    websocket::stream<beast::ssl_stream<beast::tcp_stream>> stream_{io_, tls_};
    beast::flat_buffer buffer_;
    std::mutex stopMutex_;
    std::thread thread_;
};

// One connection: its shared state and the transport that feeds it. Only client
// threads hold it, so it is never destroyed on the network thread.
struct Connection
{
    std::shared_ptr<ReceiveState> state;
    std::unique_ptr<Transport> transport;

    // Marks the state closed (keeping `failure` as its code when it has none yet) and
    // ends the network thread.
    void Close(HttpResultCode failure = HttpResultCode::Success, std::uint32_t native = 0) noexcept
    {
        {
            // The state is marked closed first, which wakes threads waiting in a connect, send or
            // receive. The lock has to be gone before Stop, which waits for handlers that may need
            // it.
            std::lock_guard lock(state->mutex);
            state->CloseLocked(failure, native);
        }
        if (transport)
        {
            transport->Stop();
        }
    }
};

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text) noexcept
{
    std::size_t index = 0;
    while (index < text.size())
    {
        const auto lead = static_cast<unsigned char>(text[index]);
        if (lead < 0x80)
        {
            ++index;
            continue;
        }
        std::size_t length = 0;
        std::uint32_t scalar = 0;
        // The lowest value that needs this many bytes; anything below it could have been written
        // shorter.
        std::uint32_t smallest = 0;
        if ((lead & 0xE0) == 0xC0)
        {
            length = 2;
            scalar = lead & 0x1F;
            smallest = 0x80;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            length = 3;
            scalar = lead & 0x0F;
            smallest = 0x800;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            length = 4;
            scalar = lead & 0x07;
            smallest = 0x10000;
        }
        else
        {
            // A continuation byte in the lead position, or a lead of 0xF8 and above.
            return false;
        }
        // A sequence cut off by the end of the text fails here, before the loop could read past
        // it.
        if (text.size() - index < length)
        {
            return false;
        }
        for (std::size_t offset = 1; offset < length; ++offset)
        {
            const auto next = static_cast<unsigned char>(text[index + offset]);
            if ((next & 0xC0) != 0x80)
            {
                return false;
            }
            scalar = (scalar << 6) | (next & 0x3F);
        }
        // C0 80 decodes to 0, below 0x80, and is refused as overlong; ED A0 80 decodes to 0xD800,
        // a surrogate; F4 90 80 80 decodes to 0x110000, just past the end of Unicode.
        if (scalar < smallest || scalar > 0x10FFFF || (scalar >= 0xD800 && scalar <= 0xDFFF))
        {
            return false;
        }
        index += length;
    }
    return true;
}

bool StartsWith(std::string_view text, std::string_view prefix) noexcept
{
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// Owns a libcurl URL handle. It must not be copied, since both copies would free the handle.
struct UrlParts
{
    CURLU* handle = nullptr;
    ~UrlParts()
    {
        if (handle != nullptr)
        {
            curl_url_cleanup(handle);
        }
    }

    // Copies the part out and frees libcurl's string. A part that the URL lacks gives false and
    // leaves `out` as it was, so callers can supply a default.
    bool Read(CURLUPart part, std::string& out, unsigned flags = 0) const
    {
        char* text = nullptr;
        const CURLUcode code = curl_url_get(handle, part, &text, flags);
        if (code != CURLUE_OK || text == nullptr)
        {
            if (text != nullptr)
            {
                curl_free(text);
            }
            return false;
        }
        out = text;
        curl_free(text);
        return true;
    }
};

// Splits the URL into what the resolver, TLS and the upgrade request need. A fragment is not
// carried over, since only path and query are read.
bool ParseTarget(const std::string& url, ConnectTarget& target)
{
    UrlParts parts;
    parts.handle = curl_url();
    // The flag lets libcurl parse the URL even when that build does not support the wss scheme;
    // only the parser is used here.
    if (parts.handle == nullptr ||
        curl_url_set(parts.handle, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    {
        return false;
    }
    std::string host;
    if (!parts.Read(CURLUPART_HOST, host, CURLU_URLDECODE) || host.empty())
    {
        return false;
    }
    // An IPv6 literal comes with brackets: [::1] is resolved and checked as ::1, while the Host
    // header keeps the brackets.
    const bool bracketed = host.size() > 2 && host.front() == '[' && host.back() == ']';
    target.host = bracketed ? host.substr(1, host.size() - 2) : host;
    if (target.host.empty() || target.host.find('\0') != std::string::npos)
    {
        return false;
    }
    std::string port;
    // A written-out 443 is treated like no port, so the Host header omits it; with port 8443 the
    // header ends in :8443.
    const bool explicitPort = parts.Read(CURLUPART_PORT, port) && !port.empty() && port != "443";
    target.port = explicitPort ? port : "443";
    target.hostHeader = explicitPort ? host + ":" + port : host;
    std::string path;
    if (!parts.Read(CURLUPART_PATH, path) || path.empty())
    {
        path = "/";
    }
    std::string query;
    // With a query of x=1 and no path in the URL, the request target becomes /?x=1.
    if (parts.Read(CURLUPART_QUERY, query) && !query.empty())
    {
        path += "?";
        path += query;
    }
    target.pathAndQuery = std::move(path);
    return true;
}

// Holds the current connection and replaces it as a whole. Each call takes its own shared
// reference, so a connection replaced by another thread stays valid until that call returns,
// though it is marked closed. Locks are taken in the order connectMutex_, then stateMutex_ or a
// connection's own mutexes.
class LinuxWebSocketClient final : public PlatformWebSocketClient
{
public:
    ~LinuxWebSocketClient() override { Close(); }

    bool Connected() override
    {
        const std::shared_ptr<Connection> connection = Current();
        if (!connection)
        {
            return false;
        }
        std::lock_guard lock(connection->state->mutex);
        return connection->state->open && !connection->state->closed;
    }

    HttpResult Connect(const WebSocketConnectRequest& request) override
    {
        // Held for the whole attempt, so a Close or a second Connect waits until this one ends;
        // the request's stop token is what cuts it short. The previous connection is closed even
        // if the new request then proves invalid.
        std::lock_guard connectLock(connectMutex_);
        CloseCurrent();
        try
        {
            return ConnectLocked(request);
        }
        catch (...)
        {
            // Memory ran out while preparing; nothing is left open.
            CloseCurrent();
            return Result(HttpResultCode::ConnectionFailed, ENOMEM);
        }
    }

    HttpResult SendText(std::string_view text) override
    {
        const std::shared_ptr<Connection> connection = Current();
        if (!connection)
        {
            return Result(HttpResultCode::Cancelled);
        }
        ReceiveState& state = *connection->state;
        // Held until the result is known, so the send fields in the state belong to a single
        // message at a time.
        std::lock_guard sendLock(state.sendMutex);
        std::uint32_t timeoutMilliseconds = 0;
        {
            std::lock_guard lock(state.mutex);
            if (!state.open || state.closed)
            {
                return Result(HttpResultCode::Cancelled);
            }
            // The limit for received messages applies to sent ones too.
            if (text.size() > state.maxMessageBytes)
            {
                return Result(HttpResultCode::ResponseTooLarge);
            }
            // A text message must be UTF-8; a peer would fail the connection otherwise.
            if (!IsValidUtf8(text))
            {
                return Result(HttpResultCode::InvalidRequest);
            }
            state.sendDone = false;
            state.sendCode = HttpResultCode::Success;
            state.sendNativeCode = 0;
            timeoutMilliseconds = state.timeoutMilliseconds;
        }
        std::shared_ptr<const std::string> payload;
        try
        {
            // The caller's view is only good during this call, while the write may outlast a
            // time-out, so the text is copied.
            payload = std::make_shared<const std::string>(text);
            connection->transport->PostText(payload);
        }
        catch (...)
        {
            return Result(HttpResultCode::InvalidRequest);
        }

        HttpResult result;
        {
            std::unique_lock lock(state.mutex);
            state.changed.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                                   [&] { return state.sendDone || state.closed; });
            // A close takes precedence even if the write had finished too. The predicate covers
            // both events because the condition variable is shared with receives and connects,
            // whose changes also wake this thread.
            if (state.closed)
            {
                result = Result(HttpResultCode::Cancelled);
            }
            else if (state.sendDone)
            {
                result = Result(state.sendCode, state.sendNativeCode);
            }
            else
            {
                result = Result(HttpResultCode::TransferFailed);
            }
        }
        if (result.code != HttpResultCode::Success)
        {
            // After a time-out the write may still be under way, and a following message could not
            // be started beside it, so the whole connection is given up. If it was closed already,
            // its recorded code stays and only the thread is stopped.
            connection->Close(result.code, result.nativeCode);
        }
        return result;
    }

    HttpResult ReceiveAvailable(std::vector<std::string>& messages, bool& closed) override
    {
        messages.clear();
        closed = false;
        // Declared before the lock and therefore released after it. Dropping the last reference
        // joins the network thread, and a handler there may need that same mutex.
        const std::shared_ptr<Connection> connection = Current();
        if (!connection)
        {
            closed = true;
            return Result(HttpResultCode::Cancelled);
        }
        ReceiveState& state = *connection->state;
        std::unique_lock lock(state.mutex);
        // Messages already queued are returned without waiting, even after a close. If the wait
        // passes with nothing new, the call succeeds with an empty list and `closed` false.
        if (state.queue.empty() && !state.closed)
        {
            state.changed.wait_for(lock, std::chrono::milliseconds(state.receiveWaitMilliseconds),
                                   [&] { return !state.queue.empty() || state.closed; });
        }
        const std::size_t count = std::min(state.queue.size(), kMaxMessagesPerReceive);
        try
        {
            // Reserving first means that the loop below cannot fail halfway, when some messages
            // would already have left the queue.
            messages.reserve(count);
        }
        catch (...)
        {
            // Leave the messages queued for a later call.
            closed = state.closed;
            return Result(state.code, state.nativeCode);
        }
        for (std::size_t index = 0; index < count; ++index)
        {
            // The size is taken before the move, which leaves the queued string's content
            // unspecified.
            state.queuedBytes -= state.queue.front().size();
            messages.push_back(std::move(state.queue.front()));
            state.queue.pop_front();
        }
        // Reported as soon as the state is closed, even if more than one batch was queued and
        // further calls are needed to fetch the rest.
        closed = state.closed;
        return Result(state.code, state.nativeCode);
    }

    void Close() override
    {
        std::lock_guard connectLock(connectMutex_);
        CloseCurrent();
    }

private:
    HttpResult ConnectLocked(const WebSocketConnectRequest& request)
    {
        if (request.stopToken != nullptr && request.stopToken->StopRequested())
        {
            return Result(HttpResultCode::Cancelled);
        }
        if (request.url.empty() || request.timeoutMilliseconds == 0 || request.receiveWaitMilliseconds == 0 ||
            request.maxMessageBytes == 0 || !Detail::AreValidHeaders(request.headers))
        {
            return Result(HttpResultCode::InvalidRequest);
        }
        std::string url;
        if (!Orvex::Native::Core::Text::TryWideToUtf8(request.url, url))
        {
            return Result(HttpResultCode::InvalidUrl);
        }
        if (!StartsWith(url, "wss://"))
        {
            return Result(HttpResultCode::SchemeNotAllowed);
        }
        ConnectTarget target;
        if (!ParseTarget(url, target))
        {
            return Result(HttpResultCode::InvalidUrl);
        }

        std::vector<std::pair<std::string, std::string>> headers;
        headers.reserve(request.headers.size());
        for (const HttpHeader& header : request.headers)
        {
            std::pair<std::string, std::string> converted;
            const bool ok = Orvex::Native::Core::Text::TryWideToUtf8(header.name, converted.first) &&
                            Orvex::Native::Core::Text::TryWideToUtf8(header.value, converted.second);
            if (!ok)
            {
                // The values converted so far may hold credentials and have not reached a
                // Transport, which would wipe them, so it is done here.
                Detail::WipeString(converted.second);
                for (auto& [name, value] : headers)
                {
                    Detail::WipeString(value);
                }
                return Result(HttpResultCode::InvalidRequest);
            }
            headers.push_back(std::move(converted));
        }

        auto connection = std::make_shared<Connection>();
        connection->state = std::make_shared<ReceiveState>();
        connection->state->maxMessageBytes = request.maxMessageBytes;
        connection->state->receiveWaitMilliseconds = request.receiveWaitMilliseconds;
        connection->state->timeoutMilliseconds = request.timeoutMilliseconds;
        connection->transport = std::make_unique<Transport>(connection->state, std::move(target), std::move(headers));
        {
            std::lock_guard lock(stateMutex_);
            // Published before the start, so that CloseCurrent can find the connection if
            // something throws. Other threads may see it already, but sends are refused until it
            // is open.
            current_ = connection;
        }

        std::uint32_t native = 0;
        const std::shared_ptr<const Detail::TrustedCertificates> extraTrust = Detail::CurrentAdditionalTrust();
        if (!connection->transport->Start(extraTrust.get(), native))
        {
            connection->Close(HttpResultCode::ConnectionFailed, native);
            return Result(HttpResultCode::ConnectionFailed, native);
        }

        ReceiveState& state = *connection->state;
        // One deadline for resolution, TCP, TLS, upgrade and first pong together.
        const auto deadline = Clock::now() + std::chrono::milliseconds(request.timeoutMilliseconds);
        bool stopped = false;
        {
            std::unique_lock lock(state.mutex);
            while (!state.open && !state.closed)
            {
                if (request.stopToken != nullptr && request.stopToken->StopRequested())
                {
                    stopped = true;
                    break;
                }
                const auto now = Clock::now();
                if (now >= deadline)
                {
                    break;
                }
                // A stop request does not signal the condition variable, so with a token the wait
                // is cut into slices: 20 milliseconds while more time is left, or 15 if only 15
                // remain. Without a token the whole remainder is waited for at once.
                const auto slice = request.stopToken != nullptr
                                       ? std::min<Clock::duration>(deadline - now, kStopPollInterval)
                                       : deadline - now;
                state.changed.wait_for(lock, slice);
            }
            if (state.open && !state.closed)
            {
                return Result(HttpResultCode::Success);
            }
        }

        HttpResult failure;
        {
            std::lock_guard lock(state.mutex);
            // The state is read again because it may have changed since the lock was released. A
            // recorded failure is preferred to the stop request, and a plain time-out ends as
            // ConnectionFailed.
            if (stopped && !state.closed)
            {
                failure = Result(HttpResultCode::Cancelled);
            }
            else if (state.closed && state.code != HttpResultCode::Success)
            {
                failure = Result(state.code, state.nativeCode);
            }
            else
            {
                failure = Result(HttpResultCode::ConnectionFailed);
            }
        }
        // current_ keeps pointing to this closed connection, so a later ReceiveAvailable reports
        // the same failure until the next Connect or Close.
        connection->Close(failure.code, failure.nativeCode);
        return failure;
    }

    std::shared_ptr<Connection> Current()
    {
        std::lock_guard lock(stateMutex_);
        return current_;
    }

    // The caller holds connectMutex_.
    void CloseCurrent() noexcept
    {
        // The pointer is taken out under the lock, but the close happens outside it, since joining
        // the network thread may take a while and would hold up each call that needs Current.
        std::shared_ptr<Connection> previous;
        {
            std::lock_guard lock(stateMutex_);
            previous.swap(current_);
        }
        if (previous)
        {
            previous->Close();
        }
    }

    // Serialises Connect and Close. stateMutex_ guards only the pointer and is held briefly, so
    // sends and receives do not wait for a connect.
    std::mutex connectMutex_;
    std::mutex stateMutex_;
    std::shared_ptr<Connection> current_;
};

} // namespace

// Gives a null pointer when the client cannot be created, so callers must check for it.
std::shared_ptr<PlatformWebSocketClient> CreatePlatformWebSocketClient()
{
    try
    {
        return std::make_shared<LinuxWebSocketClient>();
    }
    catch (...)
    {
        return nullptr;
    }
}

} // namespace Orvex::Platform::Network
