/*
 * Serves one folder's playlist and segment files over HTTP/1.1 from a fixed set of worker threads
 * that all accept on one listening socket. Start opens the listener, publishes the shared state
 * and starts the workers; each worker loops between accepting a client and answering its single
 * request. lifecycleMutex_ lets one Start or Stop run at a time, while stateMutex_ guards the
 * fields the workers read, so it must not be held during an accept or a join. Stopping raises a
 * flag, closes the listener and then joins the workers.
 */
#include "runtime/output/ZadoRudHttpServer.h"

#include "foundation/network/Sockets.h"
#include "foundation/platform/ProcessFacts.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

namespace Orvex::Native::Output
{
namespace
{

namespace Net = Platform::Network;

constexpr std::uint32_t ClientTimeoutMs = 5'000;
constexpr std::size_t ReceiveChunk = 2'048;
constexpr std::size_t RequestLimit = 16'383;
constexpr std::size_t BodyChunk = 65'536;
constexpr std::uint32_t MaximumWorkers = 32;
constexpr std::uint32_t MaximumBacklog = 128;

// Loops because one send may take only part of the bytes. Zero bytes sent counts as failure,
// otherwise the loop would never end.
bool SendAll(Net::SocketHandle socket, std::string_view bytes)
{
    while (!bytes.empty())
    {
        const auto sent =
            Net::SendTcpSocket(socket, std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
        if (!sent.succeeded || sent.transferredBytes == 0)
        {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent.transferredBytes));
    }
    return true;
}

// The outcome of the send is ignored, since callers return straight afterwards and the connection
// closes either way.
void SendStatus(Net::SocketHandle socket, int code, std::string_view reason)
{
    // Content-Length is taken from this finished string, newline included: "404 Not Found\n" gives
    // 14.
    const std::string body = std::to_string(code) + " " + std::string(reason) + "\n";
    const std::string response =
        "HTTP/1.1 " + std::to_string(code) + " " + std::string(reason) +
        "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\nConnection: close\r\nX-Content-Type-Options: nosniff\r\n\r\n" + body;
    SendAll(socket, response);
}

// Leading decimal digits; none, or a value beyond 64 bits, gives nothing.
std::optional<std::uint64_t> LeadingNumber(std::string_view text)
{
    std::uint64_t value = 0;
    // Parsing stops at the first non-digit, so "200-499" yields 200.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
    {
        return std::nullopt;
    }
    return value;
}

struct ByteRange
{
    std::uint64_t first = 0;
    std::uint64_t length = 0;
    bool partial = false;
};

// Falls back to the whole file for a range it does not handle, so such a request gets a 200
// answer. With a size of 1000, "200-499" gives first 200 and length 300, and "200-" gives length
// 800. The suffix form "-500" has its dash at 0 and gets the full file.
ByteRange ResolveRange(std::string_view request, std::uint64_t size)
{
    ByteRange full{0, size, false};
    // Header names are case-insensitive. Only ASCII letters change and the length stays the same,
    // so an offset found in this copy also fits the original request.
    std::string lowered(request);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    constexpr std::string_view Header = "\r\nrange: bytes=";
    const std::size_t at = lowered.find(Header);
    // An empty file must leave here, because size - 1 below would wrap around.
    if (at == std::string::npos || size == 0)
    {
        return full;
    }
    std::string_view value = request.substr(at + Header.size());
    value = value.substr(0, value.find("\r\n"));
    const std::size_t dash = value.find('-');
    if (dash == std::string_view::npos || dash == 0)
    {
        return full;
    }
    const auto first = LeadingNumber(value);
    // With first below size, the subtraction at the end cannot underflow.
    if (!first || *first >= size)
    {
        return full;
    }
    std::uint64_t last = size - 1;
    const std::string_view rest = value.substr(dash + 1);
    if (!rest.empty())
    {
        const auto parsed = LeadingNumber(rest);
        if (!parsed || *parsed < *first)
        {
            return full;
        }
        // An end beyond the file is cut to its last byte: "0-5000" of 1000 bytes ends at 999.
        last = std::min(*parsed, size - 1);
    }
    return {*first, last - *first + 1, true};
}

bool IsServedName(const std::wstring& name)
{
    if (name.empty() || name.find(L'/') != std::wstring::npos || name.find(L"..") != std::wstring::npos)
    {
        return false;
    }
    if (name == L"index.m3u8")
    {
        return true;
    }
    // The prefix and suffix take 11 characters, so 12 demands at least one between them;
    // "segment-.ts" is refused.
    return name.size() >= 12 && name.starts_with(L"segment-") && name.ends_with(L".ts");
}

} // namespace

std::wstring ZadoRudPlaybackHost(const std::wstring& bindAddress)
{
    if (bindAddress.empty() || bindAddress == L"0.0.0.0" || bindAddress == L"::")
    {
        std::wstring host = Platform::Foundation::ResolveLocalHostName();
        return host.empty() ? L"localhost" : host;
    }
    // Without brackets the colons of an IPv6 address would run into the port: "fe80::1" becomes
    // "[fe80::1]". A host already in brackets passes unchanged.
    if (bindAddress.find(L':') != std::wstring::npos && bindAddress.front() != L'[')
    {
        return L"[" + bindAddress + L"]";
    }
    return bindAddress;
}

// Destroying a std::thread that is still joinable terminates the process, so the workers are
// joined first.
ZadoRudHttpServer::~ZadoRudHttpServer()
{
    Stop();
}

// A running server is stopped even when the new settings are then refused. The unlocked
// StopInternal is used because lifecycleMutex_ is already held and is not recursive.
ZadoRudHttpServerResult ZadoRudHttpServer::Start(ZadoRudHttpServerConfig config)
{
    const std::lock_guard lifecycle(lifecycleMutex_);
    StopInternal();
    ZadoRudHttpServerResult result;
    if (config.rootDirectory.empty() || !config.rootDirectory.has_root_directory() || config.port == 0 ||
        config.maxClients == 0)
    {
        result.message = L"ZadoRUD settings are incomplete.";
        return result;
    }
    std::error_code error;
    std::filesystem::create_directories(config.rootDirectory, error);
    if (error)
    {
        result.nativeError = error.value();
        result.message = L"ZadoRUD content could not be prepared.";
        return result;
    }
    if (!Net::InitializeTcpSocketRuntime())
    {
        result.message = L"ZadoRUD network service could not start.";
        return result;
    }
    // maxClients feeds two separate limits: 200 gives a backlog of 128 and 32 workers.
    const std::uint32_t backlog = std::min(config.maxClients, MaximumBacklog);
    Net::SocketHandle listener = Net::InvalidSocket;
    const auto listened = Net::CreateTcpListener(config.bindAddress, config.port, backlog, listener);
    if (!listened.succeeded)
    {
        // Pairs with the successful InitializeTcpSocketRuntime above. Once the server runs,
        // StopInternal makes this call instead.
        Net::CleanupTcpSocketRuntime();
        result.nativeError = static_cast<std::int32_t>(listened.nativeError);
        result.message = L"ZadoRUD could not use the selected address or port.";
        return result;
    }
    // Declared outside the try so that the handler can still reach and join threads created before
    // a later one failed to start.
    std::vector<std::thread> started;
    try
    {
        const std::lock_guard state(stateMutex_);
        const std::uint32_t workers = std::min(config.maxClients, MaximumWorkers);
        // Built before config is moved from below.
        playbackUrl_ =
            L"http://" + ZadoRudPlaybackHost(config.bindAddress) + L":" + std::to_wstring(config.port) + L"/index.m3u8";
        config_ = std::move(config);
        // The socket and the cleared stop flag must be in place before the first thread starts,
        // since a worker that sees the old values returns at once.
        listenSocket_ = listener;
        backlog_ = backlog;
        running_ = true;
        stopRequested_.store(false);
        for (std::uint32_t i = 0; i < workers; ++i)
        {
            started.emplace_back([this] { WorkerMain(); });
        }
        workers_ = std::move(started);
        result.started = true;
        result.playbackUrl = playbackUrl_;
        return result;
    }
    catch (...)
    {
        {
            // This lock ends before the joins, because a worker may need stateMutex_ to reach its
            // exit.
            const std::lock_guard state(stateMutex_);
            stopRequested_.store(true);
            Net::ShutdownTcpSocket(listenSocket_);
            Net::CloseTcpSocket(listenSocket_);
            listenSocket_ = Net::InvalidSocket;
            running_ = false;
            playbackUrl_.clear();
        }
        for (std::thread& worker : started)
        {
            worker.join();
        }
        Net::CleanupTcpSocketRuntime();
        result = {};
        result.message = L"ZadoRUD network service could not start.";
        return result;
    }
}

void ZadoRudHttpServer::Stop()
{
    const std::lock_guard lifecycle(lifecycleMutex_);
    StopInternal();
}

// The caller holds lifecycleMutex_. Calling it again is harmless: there are no workers to join,
// and wasRunning is false, so the socket runtime is not released twice.
void ZadoRudHttpServer::StopInternal()
{
    std::vector<std::thread> workers;
    bool wasRunning = false;
    {
        const std::lock_guard state(stateMutex_);
        // Raised before the socket closes, so a worker whose accept fails because of the close
        // finds the request to stop.
        stopRequested_.store(true);
        Net::SocketHandle socket = listenSocket_;
        listenSocket_ = Net::InvalidSocket;
        if (socket != Net::InvalidSocket)
        {
            Net::ShutdownTcpSocket(socket);
            Net::CloseTcpSocket(socket);
        }
        // Moved out so the joins can run without stateMutex_, which workers still take.
        workers = std::move(workers_);
        workers_.clear();
        wasRunning = running_;
        running_ = false;
        playbackUrl_.clear();
    }
    for (std::thread& worker : workers)
    {
        worker.join();
    }
    if (wasRunning)
    {
        Net::CleanupTcpSocketRuntime();
    }
}

std::wstring ZadoRudHttpServer::PlaybackUrl() const
{
    const std::lock_guard state(stateMutex_);
    return playbackUrl_;
}

std::size_t ZadoRudHttpServer::WorkerCount() const
{
    const std::lock_guard state(stateMutex_);
    return workers_.size();
}

std::uint32_t ZadoRudHttpServer::ListenBacklog() const
{
    const std::lock_guard state(stateMutex_);
    // backlog_ keeps its value after a stop, so running_ decides whether it counts.
    return running_ ? backlog_ : 0;
}

void ZadoRudHttpServer::WorkerMain()
{
    while (!stopRequested_.load())
    {
        Net::SocketHandle listener = Net::InvalidSocket;
        {
            // Only the copy is made under the lock. Holding it through the blocking accept would
            // keep StopInternal from closing the socket.
            const std::lock_guard state(stateMutex_);
            listener = listenSocket_;
        }
        if (listener == Net::InvalidSocket)
        {
            return;
        }
        Net::SocketHandle client = Net::InvalidSocket;
        Net::TcpRemoteEndpoint endpoint;
        // A failed accept ends the worker only during a stop; otherwise it tries again.
        if (!Net::AcceptTcpSocket(listener, client, endpoint).succeeded)
        {
            if (stopRequested_.load())
            {
                return;
            }
            continue;
        }
        ServeClient(client);
    }
}

void ZadoRudHttpServer::ServeClient(std::int64_t socket)
{
    // Closes the client on every return path below.
    struct Closer
    {
        Net::SocketHandle& socket;
        ~Closer() { Net::CloseTcpSocket(socket); }
    } closer{socket};
    // A silent client would otherwise occupy this worker indefinitely and hold up the join in a
    // stop.
    Net::SetTcpSocketReceiveTimeout(socket, ClientTimeoutMs);
    Net::SetTcpSocketSendTimeout(socket, ClientTimeoutMs);

    std::string request;
    request.reserve(ReceiveChunk);
    std::array<std::uint8_t, ReceiveChunk> chunk{};
    // The size is checked before each receive, so the request can reach 16,383 + 2,048 = 18,431
    // bytes.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() <= RequestLimit)
    {
        const auto received = Net::ReceiveTcpSocket(socket, chunk);
        if (!received.succeeded || received.transferredBytes == 0)
        {
            return;
        }
        request.append(reinterpret_cast<const char*>(chunk.data()),
                       static_cast<std::size_t>(received.transferredBytes));
    }
    const std::size_t lineEnd = request.find("\r\n");
    const std::size_t firstSpace = request.find(' ');
    if (firstSpace == std::string::npos || firstSpace + 1 == request.size() || lineEnd == std::string::npos)
    {
        SendStatus(socket, 400, "Bad Request");
        return;
    }
    const std::size_t secondSpace = request.find(' ', firstSpace + 1);
    // Both spaces must lie in the request line, so "GET /index.m3u8" without a version gets 400.
    if (secondSpace == std::string::npos || secondSpace > lineEnd)
    {
        SendStatus(socket, 400, "Bad Request");
        return;
    }
    const std::string_view method = std::string_view(request).substr(0, firstSpace);
    if (method != "GET" && method != "HEAD")
    {
        SendStatus(socket, 405, "Method Not Allowed");
        return;
    }
    std::string_view target = std::string_view(request).substr(firstSpace + 1, secondSpace - firstSpace - 1);
    target = target.substr(0, target.find('?'));
    if (target.empty() || target == "/")
    {
        target = "/index.m3u8";
    }
    std::wstring name;
    // Percent escapes are refused rather than decoded, so the name checked is the name opened.
    // Backslashes are caught here because IsServedName looks only for forward slashes.
    if (target.front() != '/' || target.find('%') != std::string_view::npos ||
        target.find('\\') != std::string_view::npos || !Core::Text::TryUtf8ToWide(target.substr(1), name) ||
        !IsServedName(name))
    {
        SendStatus(socket, 404, "Not Found");
        return;
    }
    std::filesystem::path file;
    {
        const std::lock_guard state(stateMutex_);
        file = config_.rootDirectory / Core::Paths::FromWideText(name);
    }
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file(file, error);
    // This size fixes the range and Content-Length; bytes appended to the file later are not sent.
    const std::uint64_t size = regular && !error ? std::filesystem::file_size(file, error) : 0;
    std::ifstream stream(file, std::ios::binary);
    if (!regular || error || !stream)
    {
        SendStatus(socket, 404, "Not Found");
        return;
    }
    const ByteRange range = ResolveRange(request, size);
    const bool playlist = name.ends_with(L".m3u8");
    std::string header = range.partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    header += playlist ? "Content-Type: application/vnd.apple.mpegurl\r\n" : "Content-Type: video/mp2t\r\n";
    header += "Content-Length: " + std::to_string(range.length) + "\r\n";
    header += "Accept-Ranges: bytes\r\n";
    // The playlist is rewritten under the same name during a live broadcast, so a cached copy
    // would hide new segments.
    header +=
        playlist ? "Cache-Control: no-cache, no-store, must-revalidate\r\n" : "Cache-Control: public, max-age=30\r\n";
    header += "X-Content-Type-Options: nosniff\r\nAccess-Control-Allow-Origin: *\r\n";
    if (range.partial)
    {
        // The last position is inclusive, hence the minus one: "bytes 200-499/1000" for 300 bytes.
        header += "Content-Range: bytes " + std::to_string(range.first) + "-" +
                  std::to_string(range.first + range.length - 1) + "/" + std::to_string(size) + "\r\n";
    }
    header += "Connection: close\r\n\r\n";
    // HEAD gets the same headers as GET, without the body.
    if (!SendAll(socket, header) || method == "HEAD" || range.length == 0)
    {
        return;
    }
    stream.seekg(static_cast<std::streamoff>(range.first));
    std::vector<char> buffer(BodyChunk);
    std::uint64_t remaining = range.length;
    // Checking the flag between chunks lets a stop interrupt a long transfer.
    while (remaining > 0 && !stopRequested_.load())
    {
        const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(remaining, BodyChunk));
        stream.read(buffer.data(), want);
        // A short read is still sent; a file that has shrunk then yields zero and the connection
        // closes early.
        const std::streamsize got = stream.gcount();
        if (got <= 0 || !SendAll(socket, std::string_view(buffer.data(), static_cast<std::size_t>(got))))
        {
            return;
        }
        remaining -= static_cast<std::uint64_t>(got);
    }
}

} // namespace Orvex::Native::Output
