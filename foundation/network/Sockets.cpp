/*
 * Wraps the BSD socket calls for blocking TCP servers and one-shot UDP sends, turning errno and
 * resolver codes into result values. A server goes from the listener, through a readiness wait and
 * an accept, to sends and receives on the accepted handle, and closes that handle itself. Handles
 * are 64-bit, so they are range-checked before being narrowed to the int that the system calls
 * take. No state is kept between calls, and running out of memory inside the noexcept functions is
 * reported as ENOMEM.
 */
#include "foundation/network/Sockets.h"

#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace Orvex::Platform::Network
{
namespace
{

constexpr std::uint32_t ToNative(int error) noexcept
{
    return static_cast<std::uint32_t>(error);
}

OperationResult Failure(int error) noexcept
{
    return Foundation::FailedResult(ToNative(error));
}

// Resolver codes are reported as they are; EAI_SYSTEM means the real cause is errno.
std::uint32_t ResolverError(int code, int savedErrno) noexcept
{
    // Resolver codes are negative on glibc, so the cast wraps them: -2 is reported as 4294967294,
    // far away from the small errno values.
    return code == EAI_SYSTEM ? ToNative(savedErrno) : ToNative(code);
}

// Accepts 0 to INT_MAX. A larger handle would lose its high bits in the cast to int and could name
// an unrelated descriptor: 4294967299 would become 3.
bool IsValidDescriptor(SocketHandle socket) noexcept
{
    return socket >= 0 && socket <= INT_MAX;
}

// Hosts given to the listener are numeric, so only ASCII can be meaningful; a wider
// character would otherwise be truncated into a different address.
bool TryCopyAsciiHost(std::wstring_view host, std::string& out)
{
    out.clear();
    out.reserve(host.size());
    for (wchar_t ch : host)
    {
        if (ch < 0 || ch >= 128)
        {
            out.clear();
            return false;
        }
        out.push_back(static_cast<char>(ch));
    }
    return true;
}

// Owns the list from getaddrinfo, so early returns and exceptions free it too. It must not be
// copied, since both copies would free the same head.
struct AddressList
{
    addrinfo* head = nullptr;
    ~AddressList()
    {
        if (head != nullptr)
        {
            freeaddrinfo(head);
        }
    }
};

// Splits the time for either direction: 1500 milliseconds become 1 second and 500000 microseconds,
// which keeps tv_usec below one million as the kernel demands. Zero gives an all-zero timeval,
// which the socket layer takes as no time limit.
OperationResult SetTimeout(SocketHandle socket, int option, std::uint32_t milliseconds) noexcept
{
    if (!IsValidDescriptor(socket))
    {
        return Failure(EBADF);
    }
    timeval value{};
    value.tv_sec = static_cast<time_t>(milliseconds / 1000);
    value.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    if (setsockopt(static_cast<int>(socket), SOL_SOCKET, option, &value, sizeof(value)) != 0)
    {
        return Failure(errno);
    }
    return Foundation::SucceededResult();
}

} // namespace

bool InitializeTcpSocketRuntime() noexcept
{
    return true;
}

void CleanupTcpSocketRuntime() noexcept {}

// Tries the resolved addresses in order and keeps the first on which every step up to listen
// succeeds, so one listening socket at most comes back, even for an empty host. If all fail, the
// error is that of the last address tried.
OperationResult CreateTcpListener(std::wstring_view host, std::uint16_t port, std::uint32_t backlog,
                                  SocketHandle& socket) noexcept
{
    socket = InvalidSocket;
    if (port == 0 || backlog == 0)
    {
        return Failure(EINVAL);
    }
    try
    {
        std::string asciiHost;
        if (!TryCopyAsciiHost(host, asciiHost))
        {
            return Failure(EINVAL);
        }
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_protocol = IPPROTO_TCP;
        // The numeric flags make a host name fail at once instead of starting a lookup. With no
        // host, AI_PASSIVE and the null node below yield the wildcard address.
        hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | (asciiHost.empty() ? AI_PASSIVE : 0);
        const std::string service = std::to_string(port);
        AddressList addresses;
        const int resolved =
            getaddrinfo(asciiHost.empty() ? nullptr : asciiHost.c_str(), service.c_str(), &hints, &addresses.head);
        if (resolved != 0)
        {
            return Foundation::FailedResult(ResolverError(resolved, errno));
        }

        const int listenBacklog = static_cast<int>(std::min<std::uint32_t>(backlog, INT_MAX));
        int lastError = EADDRNOTAVAIL;
        for (addrinfo* entry = addresses.head; entry != nullptr; entry = entry->ai_next)
        {
            const int fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
            if (fd < 0)
            {
                lastError = errno;
                continue;
            }
            const int enable = 1;
            if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &enable, sizeof(enable)) != 0 ||
                bind(fd, entry->ai_addr, entry->ai_addrlen) != 0 || listen(fd, listenBacklog) != 0)
            {
                // errno is saved first because close may change it.
                lastError = errno;
                close(fd);
                continue;
            }
            socket = fd;
            return Foundation::SucceededResult();
        }
        return Failure(lastError);
    }
    catch (...)
    {
        socket = InvalidSocket;
        return Failure(ENOMEM);
    }
}

// The outputs are reset before anything can fail and `socket` is set last, so a caller sees a
// valid handle only together with success.
OperationResult AcceptTcpSocket(SocketHandle listener, SocketHandle& socket, TcpRemoteEndpoint& endpoint) noexcept
{
    socket = InvalidSocket;
    endpoint.address.clear();
    endpoint.port = 0;
    if (!IsValidDescriptor(listener))
    {
        return Failure(EBADF);
    }
    sockaddr_storage peer{};
    socklen_t peerLength = sizeof(peer);
    int fd = -1;
    do
    {
        // accept4 overwrites the length with the size it filled in, so each retry starts from the
        // full buffer size again.
        peerLength = sizeof(peer);
        fd = accept4(static_cast<int>(listener), reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        return Failure(errno);
    }

    char text[INET6_ADDRSTRLEN] = {};
    const char* formatted = nullptr;
    std::uint16_t networkPort = 0;
    if (peer.ss_family == AF_INET)
    {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&peer);
        formatted = inet_ntop(AF_INET, &v4->sin_addr, text, sizeof(text));
        networkPort = v4->sin_port;
    }
    else if (peer.ss_family == AF_INET6)
    {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&peer);
        formatted = inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof(text));
        networkPort = v6->sin6_port;
    }
    try
    {
        // A peer that is neither IPv4 nor IPv6 leaves `formatted` null; its connection is still
        // accepted, with port 0.
        if (formatted == nullptr || text[0] == '\0')
        {
            endpoint.address = L"unknown";
        }
        else
        {
            for (const char* p = text; *p != '\0'; ++p)
            {
                endpoint.address.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
            }
        }
    }
    catch (...)
    {
        close(fd);
        endpoint.address.clear();
        return Failure(ENOMEM);
    }
    endpoint.port = ntohs(networkPort);
    socket = fd;
    return Foundation::SucceededResult();
}

SocketWaitResult WaitForTcpSocketReadable(SocketHandle socket, std::uint32_t timeoutMilliseconds) noexcept
{
    // poll has no descriptor-number ceiling, unlike a select set.
    if (!IsValidDescriptor(socket))
    {
        return SocketWaitResult{false, false, ToNative(EINVAL)};
    }
    pollfd entry{};
    entry.fd = static_cast<int>(socket);
    entry.events = POLLIN;
    // A negative time-out makes poll wait forever, so large values are capped: 4294967295 becomes
    // 2147483647, almost 25 days, rather than -1.
    const int timeout = static_cast<int>(std::min<std::uint32_t>(timeoutMilliseconds, INT_MAX));
    const int ready = poll(&entry, 1, timeout);
    if (ready < 0)
    {
        if (errno == EINTR)
        {
            // A signal ends the wait early as a success with nothing readable; a caller that needs
            // the full time must measure it and wait again.
            return SocketWaitResult{true, false, 0};
        }
        return SocketWaitResult{false, false, ToNative(errno)};
    }
    // poll reports a descriptor that is not open through revents and a positive count, so this
    // case must be taken out before the count is read as readable.
    if (ready > 0 && (entry.revents & POLLNVAL) != 0)
    {
        return SocketWaitResult{false, false, ToNative(EBADF)};
    }
    // A hang-up or error also counts as readable: the next receive reports it.
    return SocketWaitResult{true, ready > 0, 0};
}

// May take fewer bytes than offered; the returned count tells the caller where to continue.
// MSG_NOSIGNAL makes a write to a broken connection fail with EPIPE.
TransferResult SendTcpSocket(SocketHandle socket, std::span<const std::uint8_t> bytes) noexcept
{
    if (!IsValidDescriptor(socket))
    {
        return TransferResult{false, 0, ToNative(EBADF)};
    }
    ssize_t sent = 0;
    do
    {
        sent = send(static_cast<int>(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0)
    {
        return TransferResult{false, 0, ToNative(errno)};
    }
    return TransferResult{true, static_cast<std::uint64_t>(sent), 0};
}

// Success with 0 bytes for a non-empty buffer means that the peer has finished sending, so a
// reading loop must stop on it.
TransferResult ReceiveTcpSocket(SocketHandle socket, std::span<std::uint8_t> buffer) noexcept
{
    if (!IsValidDescriptor(socket))
    {
        return TransferResult{false, 0, ToNative(EBADF)};
    }
    ssize_t received = 0;
    do
    {
        received = recv(static_cast<int>(socket), buffer.data(), buffer.size(), 0);
    } while (received < 0 && errno == EINTR);
    if (received < 0)
    {
        return TransferResult{false, 0, ToNative(errno)};
    }
    return TransferResult{true, static_cast<std::uint64_t>(received), 0};
}

OperationResult SetTcpSocketReceiveTimeout(SocketHandle socket, std::uint32_t milliseconds) noexcept
{
    return SetTimeout(socket, SO_RCVTIMEO, milliseconds);
}

OperationResult SetTcpSocketSendTimeout(SocketHandle socket, std::uint32_t milliseconds) noexcept
{
    return SetTimeout(socket, SO_SNDTIMEO, milliseconds);
}

// Ends both directions, which wakes a receive blocked in another thread, but keeps the descriptor
// number taken until CloseTcpSocket.
void ShutdownTcpSocket(SocketHandle socket) noexcept
{
    if (IsValidDescriptor(socket))
    {
        shutdown(static_cast<int>(socket), SHUT_RDWR);
    }
}

// The handle is reset in every case, so a second call does nothing instead of closing a number
// that has since been given to something else.
void CloseTcpSocket(SocketHandle& socket) noexcept
{
    if (IsValidDescriptor(socket))
    {
        close(static_cast<int>(socket));
    }
    socket = InvalidSocket;
}

std::vector<std::wstring> EnumerateLocalIpv4Addresses()
{
    std::vector<std::wstring> addresses;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
    {
        return addresses;
    }
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next)
    {
        // An interface without an address has a null ifa_addr, so that test comes before the
        // family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
        {
            continue;
        }
        if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0)
        {
            continue;
        }
        char text[INET_ADDRSTRLEN] = {};
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (inet_ntop(AF_INET, &v4->sin_addr, text, sizeof(text)) == nullptr || text[0] == '\0')
        {
            continue;
        }
        std::wstring address;
        for (const char* p = text; *p != '\0'; ++p)
        {
            address.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
        }
        addresses.push_back(std::move(address));
    }
    freeifaddrs(list);
    // unique drops only equal neighbours, so sorting comes first. The order is that of text: an
    // address starting with 10 comes before one starting with 9.
    std::sort(addresses.begin(), addresses.end());
    addresses.erase(std::unique(addresses.begin(), addresses.end()), addresses.end());
    return addresses;
}

// Resolves the host, which may be a name here, and uses a new socket for each address until one
// send takes everything. The time-out applies to each send separately and does not cover the
// lookup. Success means that the system took the datagram, not that it arrived.
OperationResult SendUdpDatagram(std::wstring_view host, std::uint16_t port, std::span<const std::uint8_t> bytes,
                                std::uint32_t sendTimeoutMilliseconds) noexcept
{
    if (host.empty() || port == 0 || bytes.empty())
    {
        return Failure(EINVAL);
    }
    try
    {
        std::string utf8Host;
        if (!Orvex::Native::Core::Text::TryWideToUtf8(host, utf8Host) || utf8Host.empty())
        {
            return Failure(EINVAL);
        }
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_DGRAM;
        hints.ai_protocol = IPPROTO_UDP;
        hints.ai_flags = AI_NUMERICSERV;
        const std::string service = std::to_string(port);
        AddressList addresses;
        const int resolved = getaddrinfo(utf8Host.c_str(), service.c_str(), &hints, &addresses.head);
        if (resolved != 0)
        {
            return Foundation::FailedResult(ResolverError(resolved, errno));
        }
        if (addresses.head == nullptr)
        {
            return Failure(0);
        }

        timeval timeout{};
        timeout.tv_sec = static_cast<time_t>(sendTimeoutMilliseconds / 1000);
        timeout.tv_usec = static_cast<suseconds_t>((sendTimeoutMilliseconds % 1000) * 1000);
        int lastError = 0;
        for (addrinfo* entry = addresses.head; entry != nullptr; entry = entry->ai_next)
        {
            const int fd = ::socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
            if (fd < 0)
            {
                lastError = errno;
                continue;
            }
            if (setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout)) != 0)
            {
                lastError = errno;
                close(fd);
                continue;
            }
            ssize_t sent = 0;
            do
            {
                sent = sendto(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL, entry->ai_addr, entry->ai_addrlen);
            } while (sent < 0 && errno == EINTR);
            // Taken before close can change errno. A short send sets no errno, so it is reported
            // as EMSGSIZE.
            const int sendError = sent < 0 ? errno : EMSGSIZE;
            close(fd);
            if (sent >= 0 && static_cast<std::size_t>(sent) == bytes.size())
            {
                return Foundation::SucceededResult();
            }
            lastError = sendError;
        }
        return Failure(lastError);
    }
    catch (...)
    {
        return Failure(ENOMEM);
    }
}

} // namespace Orvex::Platform::Network
