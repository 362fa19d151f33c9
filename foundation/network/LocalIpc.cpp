/*
 * Carries byte messages and file descriptors between processes of one user over abstract Unix
 * SOCK_SEQPACKET sockets. A client connects and sends a fixed-size request; the accepting side
 * checks the kernel's credentials, replies and records the peer's process id, while the client
 * reads that reply only on its first send, receive or peer query. Data messages then have an
 * 80-byte header and a padded payload, which the receiver may hand out over several reads. Handles
 * are heap pointers owned by the caller until closed. Send and receive lock separate mutexes
 * before the handshake mutex, so both directions can run at once.
 */
#include "foundation/network/LocalIpc.h"

#include "foundation/platform/SecureRandom.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Orvex::Platform::Foundation
{
namespace
{

constexpr std::uint32_t HandshakeBits = 0x00001413;
constexpr std::uint32_t DataBits = 0x80000013;
constexpr std::uint32_t ComplexBit = 0x80000000;
constexpr std::size_t HandshakeSize = 24;
// Descriptor entries start at 28 and the payload length sits at 76, which leaves 48 bytes, room
// for four 12-byte entries. Allowing more handles per message would overwrite the length and the
// payload.
constexpr std::size_t DataHeaderSize = 80;
constexpr std::size_t DescriptorOffset = 28;
constexpr std::size_t DescriptorSize = 12;
constexpr std::uint8_t CopySendDisposition = 19;
// Must hold the header plus the largest padded payload; a longer message is cut by the kernel,
// flagged as truncated and refused.
constexpr std::size_t ReceiveBufferSize = 65684;
constexpr std::int64_t DefaultHandshakeTimeoutMs = 2000;
constexpr int SendTimeoutMs = 2000;
// The longest wait; beyond it a deadline on the steady clock would overflow.
constexpr std::int64_t MaxWaitMs = 4294967295;
// The abstract socket namespace has room for 107 name bytes after the leading NUL.
constexpr std::size_t MaxServiceNameBytes = sizeof(sockaddr_un::sun_path) - 1;

constexpr std::uint32_t Native(int error) noexcept
{
    return static_cast<std::uint32_t>(error);
}

OperationResult Fail(int error) noexcept
{
    return FailedResult(Native(error));
}

// A negative time-out counts as 0 and gives a deadline that has already come; anything above
// MaxWaitMs is cut to about 49.7 days.
std::chrono::steady_clock::time_point DeadlineAfter(std::int64_t timeoutMs) noexcept
{
    return std::chrono::steady_clock::now() +
           std::chrono::milliseconds(std::clamp<std::int64_t>(timeoutMs, 0, MaxWaitMs));
}

OperationResult FailOrTimeout(int error) noexcept
{
    return error == ETIMEDOUT ? TimedOutResult(Native(error)) : FailedResult(Native(error));
}

// Writes the lowest byte first whatever the host's byte order: 0x80000013 becomes 13 00 00 80.
void PutU32(std::uint8_t* at, std::uint32_t value) noexcept
{
    for (int i = 0; i < 4; ++i)
    {
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The casts come before the shifts because a byte promotes to a signed int, where a top byte of
// 0x80 or more would reach the sign bit.
std::uint32_t GetU32(const std::uint8_t* at) noexcept
{
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

// State behind one handle. handshakeMutex guards connected and peerProcessId, sendMutex keeps
// sends in sequence, and receiveMutex guards the buffer with its two counters. A send or receive
// takes its own mutex first and handshakeMutex second; keep that order to avoid a deadlock.
struct Connection
{
    int socket = -1;
    // Atomic because ShutdownLocalIpc sets it without a lock while another thread may be blocked
    // in a receive that holds receiveMutex.
    std::atomic<bool> shutDown{false};
    std::int32_t peerProcessId = 0;
    bool connected = false;
    // Used only by the connecting side, which replaces it with its connect time-out; an accepted
    // connection is already marked connected when its handle is given out.
    std::int64_t handshakeTimeoutMs = DefaultHandshakeTimeoutMs;
    std::mutex handshakeMutex;
    std::mutex receiveMutex;
    std::mutex sendMutex;
    std::vector<std::uint8_t> receiveBuffer;
    // Offset in receiveBuffer of the next payload byte to hand out; remaining counts those still
    // unread, and 0 means that the next receive must fetch a new message.
    std::size_t readPosition = 0;
    std::size_t remaining = 0;

    ~Connection()
    {
        if (socket >= 0)
        {
            close(socket);
        }
    }
};

// The handle is the pointer itself and only the two empty values are recognised, so a handle must
// not be used once its connection has been closed.
Connection* FromHandle(LocalIpcConnectionHandle handle) noexcept
{
    if (handle == InvalidLocalIpcHandle || handle == 0)
    {
        return nullptr;
    }
    return reinterpret_cast<Connection*>(static_cast<std::intptr_t>(handle));
}

LocalIpcConnectionHandle ToHandle(Connection* connection) noexcept
{
    return static_cast<LocalIpcConnectionHandle>(reinterpret_cast<std::intptr_t>(connection));
}

bool FillAbstractAddress(std::string_view name, sockaddr_un& address, socklen_t& length) noexcept
{
    if (name.empty() || name.size() > MaxServiceNameBytes)
    {
        return false;
    }
    // The first byte of sun_path stays zero, which puts the name in the abstract namespace, where
    // no file is created or has to be removed.
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // In the abstract namespace each byte within the length belongs to the name, so the length
    // stops at the last name byte. Passing the whole structure would bind a different name, padded
    // with NULs.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return true;
}

// Makes the kernel attach the sender's credentials to received messages. Without them
// SenderIsSameUser refuses the message.
int EnablePassCredentials(int socket) noexcept
{
    const int enable = 1;
    return setsockopt(socket, SOL_SOCKET, SO_PASSCRED, &enable, sizeof(enable)) == 0 ? 0 : errno;
}

// Waits until one of the sockets is ready; no deadline waits without end.
int PollUntil(pollfd* entries, nfds_t count, std::optional<std::chrono::steady_clock::time_point> deadline) noexcept
{
    for (;;)
    {
        int wait = -1;
        if (deadline)
        {
            // Computed anew on each pass, so signals that interrupt the poll do not lengthen the
            // wait. Less than a millisecond left rounds down to 0, which makes the poll a last
            // look without waiting.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            wait = left.count() <= 0 ? 0 : static_cast<int>(std::min<std::int64_t>(left.count(), INT32_MAX));
        }
        // Without a deadline the wait is -1 and poll cannot return 0, so the test below never
        // dereferences an empty deadline.
        const int ready = poll(entries, count, wait);
        if (ready > 0)
        {
            return 0;
        }
        // One poll covers at most about 24 days; a longer wait goes on until its end.
        if (ready == 0 && (wait == 0 || std::chrono::steady_clock::now() >= *deadline))
        {
            return ETIMEDOUT;
        }
        if (ready < 0 && errno != EINTR)
        {
            return errno;
        }
    }
}

// Waits until the socket is readable (or writable); -1 waits without end.
int WaitFor(int socket, short events, std::int64_t timeoutMs) noexcept
{
    pollfd entry{socket, events, 0};
    return PollUntil(&entry, 1, timeoutMs >= 0 ? std::optional(DeadlineAfter(timeoutMs)) : std::nullopt);
}

// One received message apart from its bytes. The descriptors are plain numbers that nothing closes
// by itself, so a caller that refuses the message must call CloseDescriptors, and one that accepts
// it passes them on.
struct Received
{
    std::size_t size = 0;
    bool truncated = false;
    bool hasCredentials = false;
    ucred credentials{};
    std::vector<int> descriptors;

    void CloseDescriptors() noexcept
    {
        for (int fd : descriptors)
        {
            close(fd);
        }
        descriptors.clear();
    }
};

// Receives one whole message with its sender's credentials and any descriptors.
// 0 on success; ECONNRESET when the peer has gone; ETIMEDOUT when the time ran out.
int ReceiveMessage(int socket, std::uint8_t* buffer, std::size_t capacity, std::int64_t timeoutMs, Received& out)
{
    out = Received{};
    // A negative time-out skips the poll and lets recvmsg block, which needs a blocking socket.
    // With 0 the socket is polled once.
    if (timeoutMs >= 0)
    {
        if (const int waited = WaitFor(socket, POLLIN, timeoutMs); waited != 0)
        {
            return waited;
        }
    }
    // Room for one credentials record and the largest permitted set of descriptors. If a peer
    // sends more, the kernel sets MSG_CTRUNC and the message counts as truncated.
    alignas(cmsghdr)
        std::uint8_t control[CMSG_SPACE(sizeof(ucred)) + CMSG_SPACE(sizeof(int) * LocalIpcMaxNativeHandles)] = {};
    iovec vector{buffer, capacity};
    msghdr message{};
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof(control);
    ssize_t got = 0;
    do
    {
        // The flag sets close-on-exec as the descriptors arrive, so a program started by another
        // thread at that moment cannot inherit them.
        got = recvmsg(socket, &message, MSG_CMSG_CLOEXEC);
    } while (got < 0 && errno == EINTR);
    if (got < 0)
    {
        return errno == EPIPE ? ECONNRESET : errno;
    }
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr; header = CMSG_NXTHDR(&message, header))
    {
        if (header->cmsg_level != SOL_SOCKET)
        {
            continue;
        }
        if (header->cmsg_type == SCM_RIGHTS)
        {
            // The length includes the control header, so that is taken off first: 12 bytes of data
            // are three descriptors.
            const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (std::size_t i = 0; i < count; ++i)
            {
                int fd = -1;
                std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
                if (fd == 0)
                {
                    // Handles start at 1 (0 means none in zero-filled records), so a
                    // descriptor landing on 0 while standard input is closed moves up.
                    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 1);
                    close(fd);
                    fd = moved;
                }
                // A descriptor that could not be moved off 0 is left out. The count then no longer
                // matches the message header, and the receiver refuses the message.
                if (fd >= 0)
                {
                    out.descriptors.push_back(fd);
                }
            }
        }
        else if (header->cmsg_type == SCM_CREDENTIALS && header->cmsg_len >= CMSG_LEN(sizeof(ucred)))
        {
            std::memcpy(&out.credentials, CMSG_DATA(header), sizeof(ucred));
            out.hasCredentials = true;
        }
    }
    out.truncated = (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0;
    // An empty message from a live peer also gives 0 bytes but brings credentials, so it is not
    // taken for the end of the stream; the size checks of the callers turn it down.
    if (got == 0 && out.descriptors.empty() && !out.hasCredentials)
    {
        // An orderly end of the stream: the peer closed or shut the connection down.
        return ECONNRESET;
    }
    out.size = static_cast<std::size_t>(got);
    return 0;
}

// The flag is tested first because a zeroed record would have user id 0 and so match a process
// running as root. The kernel gives process id 0 for a sender that is not visible in this PID
// namespace, and such a sender is refused.
bool SenderIsSameUser(const Received& message) noexcept
{
    return message.hasCredentials && message.credentials.uid == geteuid() && message.credentials.pid > 0;
}

// Sends one message whole, waiting for room until the deadline. The kernel duplicates the
// descriptors for the receiver, so the sender's own stay open and remain its to close.
int SendMessage(int socket, const std::uint8_t* bytes, std::size_t size, std::span<const int> descriptors,
                std::int64_t timeoutMs) noexcept
{
    alignas(cmsghdr) std::uint8_t control[CMSG_SPACE(sizeof(int) * LocalIpcMaxNativeHandles)] = {};
    iovec vector{const_cast<std::uint8_t*>(bytes), size};
    msghdr message{};
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    if (!descriptors.empty())
    {
        message.msg_control = control;
        // The buffer length counts the padding after the data while cmsg_len below does not: for
        // one descriptor on a 64-bit system these are 24 and 20.
        message.msg_controllen = CMSG_SPACE(sizeof(int) * descriptors.size());
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int) * descriptors.size());
        std::memcpy(CMSG_DATA(header), descriptors.data(), sizeof(int) * descriptors.size());
    }
    const auto deadline = DeadlineAfter(timeoutMs);
    for (;;)
    {
        // MSG_DONTWAIT turns a full queue into EAGAIN even on a blocking socket, so the deadline
        // can be kept. MSG_NOSIGNAL makes a departed peer an error instead of a SIGPIPE that would
        // end the process.
        const ssize_t sent = sendmsg(socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent >= 0)
        {
            return static_cast<std::size_t>(sent) == size ? 0 : EMSGSIZE;
        }
        if (errno == EINTR)
        {
            continue;
        }
        if (errno == EPIPE || errno == ECONNREFUSED)
        {
            return ECONNRESET;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK)
        {
            return errno;
        }
        // Room seen by the poll may be gone again by the next attempt, so all attempts share one
        // deadline and only the time left is waited.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
        {
            return ETIMEDOUT;
        }
        if (const int waited = WaitFor(socket, POLLOUT, left); waited != 0)
        {
            return waited;
        }
    }
}

void BuildHandshake(std::uint8_t (&message)[HandshakeSize], std::uint32_t id) noexcept
{
    // Bytes 8 to 19 are not set below and must go out as zero, not as whatever was on the stack.
    std::memset(message, 0, sizeof(message));
    PutU32(message + 0, HandshakeBits);
    PutU32(message + 4, static_cast<std::uint32_t>(HandshakeSize));
    PutU32(message + 20, id);
}

bool IsHandshake(const std::uint8_t* message, const Received& received, std::uint32_t id) noexcept
{
    // The size is compared before any field is read, so a short message never has fields taken
    // from bytes it did not fill. A handshake that brings descriptors is refused.
    return !received.truncated && received.descriptors.empty() && received.size == HandshakeSize &&
           GetU32(message + 0) == HandshakeBits && GetU32(message + 4) == HandshakeSize && GetU32(message + 20) == id;
}

// Runs first in every send, receive and peer query of a connection made by connect.
OperationResult EnsureConnected(Connection& connection) noexcept
{
    std::lock_guard lock(connection.handshakeMutex);
    if (connection.shutDown.load())
    {
        return Fail(ECONNRESET);
    }
    if (connection.connected)
    {
        return SucceededResult();
    }
    // A buffer of its own, because a send or a peer query gets here without receiveMutex and must
    // not write into the shared receiveBuffer.
    std::uint8_t reply[ReceiveBufferSize];
    Received received;
    int error = 0;
    try
    {
        error = ReceiveMessage(connection.socket, reply, sizeof(reply), connection.handshakeTimeoutMs, received);
    }
    catch (...)
    {
        return Fail(ENOMEM);
    }
    if (error != 0)
    {
        return FailOrTimeout(error);
    }
    if (!IsHandshake(reply, received, LocalIpcAcceptReplyId) || !SenderIsSameUser(received))
    {
        received.CloseDescriptors();
        return Fail(EACCES);
    }
    // Remembered from the reply's credentials; later data messages must come from this same
    // process.
    connection.peerProcessId = received.credentials.pid;
    connection.connected = true;
    return SucceededResult();
}

bool IsLiveDescriptor(LocalIpcNativeHandle handle) noexcept
{
    // The range is checked before the cast so that a large value cannot wrap onto an open
    // descriptor. F_GETFD only reads flags and so tests for an open descriptor without changing
    // it.
    return handle >= 1 && handle <= INT32_MAX && fcntl(static_cast<int>(handle), F_GETFD) != -1;
}

// Reads the connect request waiting on an accepted socket and answers it. The request
// must come from the very process that connected, under this user. 0 on success, with
// the peer recorded; ECONNRESET when the peer left without a request, EAGAIN when
// the request is not there yet.
int AnswerConnectRequest(Connection& connection) noexcept
{
    ucred peer{};
    socklen_t peerLength = sizeof(peer);
    if (getsockopt(connection.socket, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) != 0)
    {
        return errno;
    }
    // The shared buffer can be used without receiveMutex here because the handle has not been
    // given out yet.
    std::uint8_t* request = connection.receiveBuffer.data();
    Received received;
    int error = 0;
    try
    {
        // The caller has already polled the socket, so a time-out of 0 is enough and a false
        // wake-up cannot block the accept loop.
        error = ReceiveMessage(connection.socket, request, connection.receiveBuffer.size(), 0, received);
    }
    catch (...)
    {
        return ENOMEM;
    }
    if (error != 0)
    {
        // Not there after all: the caller waits for it again.
        return error == ETIMEDOUT ? EAGAIN : error;
    }
    if (!IsHandshake(request, received, LocalIpcConnectRequestId) || !SenderIsSameUser(received) ||
        received.credentials.pid != peer.pid)
    {
        received.CloseDescriptors();
        return EACCES;
    }
    std::uint8_t reply[HandshakeSize];
    BuildHandshake(reply, LocalIpcAcceptReplyId);
    // On failure the socket stays in the connection, and the caller decides whether to put it
    // back, close it or let the destructor do so.
    if (const int sent = SendMessage(connection.socket, reply, sizeof(reply), {}, SendTimeoutMs); sent != 0)
    {
        return sent;
    }
    connection.peerProcessId = peer.pid;
    connection.connected = true;
    return 0;
}

} // namespace

namespace
{

// Binds and listens under `name` (UTF-8, prefix already checked) and fills the listener.
OperationResult ListenUnder(const std::string& name, LocalIpcListener& listener)
{
    // Converted before the socket exists, so a name that is not valid UTF-8 fails with nothing to
    // undo.
    std::wstring wide;
    if (!Orvex::Native::Core::Text::TryUtf8ToWide(name, wide))
    {
        return Fail(EINVAL);
    }
    sockaddr_un address{};
    socklen_t length = 0;
    if (!FillAbstractAddress(name, address, length))
    {
        return Fail(EINVAL);
    }
    const int socket = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (socket < 0)
    {
        return Fail(errno);
    }
    if (const int error = EnablePassCredentials(socket); error != 0)
    {
        close(socket);
        return Fail(error);
    }
    if (bind(socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(socket, static_cast<int>(LocalIpcMaxPendingConnections)) != 0)
    {
        // Saved first because close may overwrite errno.
        const int error = errno;
        close(socket);
        return Fail(error);
    }
    listener.pendingConnections.reserve(LocalIpcMaxPendingConnections);
    listener.port = socket;
    listener.serviceName = std::move(wide);
    return SucceededResult();
}

} // namespace

// Ignores the name passed in and listens under the service prefix plus 32 random hex digits, which
// callers read from listener.serviceName. The listener must be initialised, since a port of 0 or
// more is taken for a socket and closed first.
OperationResult CreateLocalIpcListener(std::wstring_view, LocalIpcListener& listener) noexcept
{
    CloseLocalIpcListener(listener);
    std::array<std::uint8_t, 16> random{};
    if (const auto drawn = FillSecureRandom(std::span<std::uint8_t>(random)); !drawn.succeeded)
    {
        return FailedResult(drawn.nativeError);
    }
    try
    {
        static constexpr char Hex[] = "0123456789abcdef";
        std::string name(LocalIpcServicePrefix);
        for (std::uint8_t byte : random)
        {
            // The high half goes first, so 0xA7 becomes "a7" and the 16 bytes become 32
            // characters.
            name.push_back(Hex[byte >> 4]);
            name.push_back(Hex[byte & 0x0F]);
        }
        return ListenUnder(name, listener);
    }
    catch (...)
    {
        CloseLocalIpcListener(listener);
        return Fail(ENOMEM);
    }
}

OperationResult CreateLocalIpcListenerAtName(std::wstring_view serviceName, LocalIpcListener& listener) noexcept
{
    CloseLocalIpcListener(listener);
    try
    {
        std::string name;
        // The name needs at least one character after the prefix. Names of 108 to 127 bytes pass
        // this test but still end in EINVAL, because FillAbstractAddress takes no more than 107.
        if (!Orvex::Native::Core::Text::TryWideToUtf8(serviceName, name) ||
            name.size() <= LocalIpcServicePrefix.size() ||
            name.compare(0, LocalIpcServicePrefix.size(), LocalIpcServicePrefix) != 0 || name.size() >= 128)
        {
            return Fail(EINVAL);
        }
        return ListenUnder(name, listener);
    }
    catch (...)
    {
        CloseLocalIpcListener(listener);
        return Fail(ENOMEM);
    }
}

// Each pass of the loop polls the listening socket together with the peers taken in earlier, and
// either answers one waiting request or takes in one new peer. The time-out covers the whole call,
// and peers still silent at its end stay in the listener for the next call.
OperationResult AcceptLocalIpcConnection(LocalIpcListener& listener, std::int64_t timeoutMilliseconds,
                                         LocalIpcConnectionHandle& handle) noexcept
{
    handle = InvalidLocalIpcHandle;
    if (listener.port < 0 || listener.port > INT32_MAX || timeoutMilliseconds < 0)
    {
        return Fail(EINVAL);
    }
    const int listening = static_cast<int>(listener.port);
    // Allocated before any peer is touched, so running out of memory costs no connection. Once it
    // holds a socket, an early return closes that socket.
    std::unique_ptr<Connection> connection(new (std::nothrow) Connection());
    if (!connection)
    {
        return Fail(ENOMEM);
    }
    try
    {
        connection->receiveBuffer.resize(ReceiveBufferSize);
    }
    catch (...)
    {
        return Fail(ENOMEM);
    }
    // A connect and its request are two steps here: a connection taken in whose request
    // has not come yet waits in the listener, so neither a silent peer nor a late
    // request holds the caller beyond its time-out or loses a genuine peer.
    auto& pending = listener.pendingConnections;
    const auto deadline = DeadlineAfter(timeoutMilliseconds);
    for (;;)
    {
        // Entry 0 is the listening socket and pending[i] sits at 1 + i. The array is of fixed
        // size, so pending must never grow beyond LocalIpcMaxPendingConnections.
        std::array<pollfd, 1 + LocalIpcMaxPendingConnections> entries{};
        entries[0] = pollfd{listening, POLLIN, 0};
        for (std::size_t i = 0; i < pending.size(); ++i)
        {
            entries[1 + i] = pollfd{static_cast<int>(pending[i]), POLLIN, 0};
        }
        if (const int waited = PollUntil(entries.data(), 1 + pending.size(), deadline); waited != 0)
        {
            return FailOrTimeout(waited);
        }
        const auto ready = std::find_if(entries.begin() + 1, entries.begin() + 1 + pending.size(),
                                        [](const pollfd& entry) { return entry.revents != 0; });
        if (ready != entries.begin() + 1 + pending.size())
        {
            // A request (or the peer's departure) is waiting: answer it before taking
            // in anyone new.
            pending.erase(pending.begin() + (ready - (entries.begin() + 1)));
            // The socket has just left the pending list, so it has one owner. In both places it
            // would be closed twice, the second time perhaps after its number was reused. The
            // index shifts by one: entries[3] is pending[2].
            connection->socket = ready->fd;
            const int answered = AnswerConnectRequest(*connection);
            if (answered == EAGAIN)
            {
                pending.push_back(connection->socket);
                // Ownership went back to the list, so the connection must forget the socket or its
                // destructor would close a peer that is still waiting.
                connection->socket = -1;
                continue;
            }
            if (answered == ECONNRESET)
            {
                // The peer left without a request: as if it had never connected.
                close(connection->socket);
                connection->socket = -1;
                continue;
            }
            // A wrong request or an unsuitable sender ends this call with an error and the
            // destructor closes that peer; the other pending peers are kept.
            if (answered != 0)
            {
                return FailOrTimeout(answered);
            }
            // From here the caller owns the connection and must give the handle to
            // CloseLocalIpcConnection.
            handle = ToHandle(connection.release());
            return SucceededResult();
        }
        if (entries[0].revents != 0)
        {
            int socket = -1;
            do
            {
                socket = accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
            } while (socket < 0 && errno == EINTR);
            if (socket < 0)
            {
                // The peer can vanish between the poll and the accept. That is no failure of the
                // listener, so the wait goes on.
                if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED)
                {
                    continue;
                }
                return Fail(errno);
            }
            // The connecting process is known from the moment it connected: it must be
            // this user.
            ucred peer{};
            socklen_t peerLength = sizeof(peer);
            if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &peerLength) != 0 || peer.uid != geteuid() ||
                peer.pid <= 0)
            {
                close(socket);
                return Fail(EACCES);
            }
            if (const int error = EnablePassCredentials(socket); error != 0)
            {
                close(socket);
                return Fail(error);
            }
            if (pending.size() == LocalIpcMaxPendingConnections)
            {
                // The oldest silent peer makes room for the newcomer.
                close(static_cast<int>(pending.front()));
                pending.erase(pending.begin());
            }
            // Only taken in here; the next pass polls it with the others and answers once its
            // request has arrived.
            pending.push_back(socket);
        }
    }
}

// May be called again on a closed listener, as the port is then -1 and the list empty. Pending
// peers are closed too, while connections already handed out are separate and stay open.
void CloseLocalIpcListener(LocalIpcListener& listener) noexcept
{
    if (listener.port >= 0 && listener.port <= INT32_MAX)
    {
        close(static_cast<int>(listener.port));
    }
    for (const std::int64_t socket : listener.pendingConnections)
    {
        close(static_cast<int>(socket));
    }
    listener.pendingConnections.clear();
    listener.port = -1;
    listener.serviceName.clear();
}

// Success means that the request was sent, not that the server accepted it. The reply is checked
// by the first send, receive or peer query, and a refusal shows up there.
OperationResult ConnectLocalIpc(std::wstring_view serviceName, std::int64_t timeoutMilliseconds,
                                LocalIpcConnectionHandle& handle) noexcept
{
    handle = InvalidLocalIpcHandle;
    if (timeoutMilliseconds < 0)
    {
        return Fail(EINVAL);
    }
    try
    {
        std::string name;
        if (!Orvex::Native::Core::Text::TryWideToUtf8(serviceName, name) ||
            name.compare(0, LocalIpcServicePrefix.size(), LocalIpcServicePrefix) != 0 || name.size() >= 128)
        {
            return Fail(EINVAL);
        }
        sockaddr_un address{};
        socklen_t length = 0;
        if (!FillAbstractAddress(name, address, length))
        {
            return Fail(EINVAL);
        }
        // Created before the loop, so that once connected the socket has an owner that closes it
        // on a later failure.
        auto connection = std::make_unique<Connection>();
        connection->receiveBuffer.resize(ReceiveBufferSize);
        const auto deadline = DeadlineAfter(timeoutMilliseconds);
        for (;;)
        {
            // Non-blocking, so that a listener whose backlog is full answers EAGAIN at
            // once instead of holding the connect past its time-out.
            const int socket = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (socket < 0)
            {
                return Fail(errno);
            }
            // Asking for credentials on our own end too makes the kernel stamp the
            // request with them even before the server has accepted.
            if (const int error = EnablePassCredentials(socket); error != 0)
            {
                close(socket);
                return Fail(error);
            }
            int connected = 0;
            do
            {
                connected = connect(socket, reinterpret_cast<sockaddr*>(&address), length);
            } while (connected != 0 && errno == EINTR);
            if (connected == 0)
            {
                // Connected: every later wait is a poll of its own, and receives block.
                connection->socket = socket;
                // ReceiveMessage without a time-out relies on recvmsg blocking; left non-blocking,
                // an idle connection would report EAGAIN as an error.
                const int flags = fcntl(socket, F_GETFL);
                if (flags < 0 || fcntl(socket, F_SETFL, flags & ~O_NONBLOCK) != 0)
                {
                    return Fail(errno);
                }
                break;
            }
            const int error = errno;
            close(socket);
            // Nobody listens under that name yet, or its backlog is full: keep trying
            // until the time is up.
            if (error != ECONNREFUSED && error != ENOENT && error != EAGAIN)
            {
                return Fail(error);
            }
            // Tested after the attempt, so a time-out of 0 still tries once. With 25 ms the
            // attempts come at about 0, 10, 20 and 30 ms, and the last one ends the wait.
            if (std::chrono::steady_clock::now() >= deadline)
            {
                return TimedOutResult(Native(ETIMEDOUT));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The time-out is applied afresh to each stage: with 500 ms, connecting, sending the
        // request and later waiting for the reply may each take that long.
        connection->handshakeTimeoutMs = timeoutMilliseconds;
        std::uint8_t request[HandshakeSize];
        BuildHandshake(request, LocalIpcConnectRequestId);
        if (const int sent = SendMessage(connection->socket, request, sizeof(request), {}, timeoutMilliseconds);
            sent != 0)
        {
            return FailOrTimeout(sent);
        }
        handle = ToHandle(connection.release());
        return SucceededResult();
    }
    catch (...)
    {
        return Fail(ENOMEM);
    }
}

// Sends one message, with at most LocalIpcMaxPayload bytes of the input. The result tells how many
// bytes went out, so a caller with more must send the rest again, without the handles, which went
// with the first part. The caller's handles are not closed.
TransferResult SendLocalIpcWithNativeHandles(LocalIpcConnectionHandle handle, std::span<const std::uint8_t> bytes,
                                             std::span<const LocalIpcNativeHandle> handles) noexcept
{
    Connection* connection = FromHandle(handle);
    if (connection == nullptr || bytes.empty() || handles.size() > LocalIpcMaxNativeHandles)
    {
        return TransferResult{false, 0, Native(EINVAL)};
    }
    std::lock_guard lock(connection->sendMutex);
    if (const auto ready = EnsureConnected(*connection); !ready.succeeded)
    {
        return TransferResult{false, 0, ready.nativeError};
    }
    std::array<int, LocalIpcMaxNativeHandles> descriptors{};
    for (std::size_t i = 0; i < handles.size(); ++i)
    {
        // Checked before anything is built, so one dead handle fails the call with EBADF and
        // nothing is sent.
        if (!IsLiveDescriptor(handles[i]))
        {
            return TransferResult{false, 0, Native(EBADF)};
        }
        descriptors[i] = static_cast<int>(handles[i]);
    }
    const std::size_t length = std::min(bytes.size(), LocalIpcMaxPayload);
    // The payload is padded to a multiple of four: 5 bytes take up 8, which makes the message 88
    // bytes long. The length field still says 5.
    const std::size_t size = DataHeaderSize + ((length + 3) & ~std::size_t{3});
    std::vector<std::uint8_t> message;
    try
    {
        // Zero filling matters: the padding and the unset header fields go out as zeros, and the
        // receiver refuses a message whose field at offset 12 is not zero.
        message.assign(size, 0);
    }
    catch (...)
    {
        return TransferResult{false, 0, Native(ENOMEM)};
    }
    PutU32(message.data() + 0, DataBits);
    PutU32(message.data() + 4, static_cast<std::uint32_t>(size));
    PutU32(message.data() + 20, LocalIpcDataId);
    PutU32(message.data() + 24, static_cast<std::uint32_t>(handles.size()));
    for (std::size_t i = 0; i < handles.size(); ++i)
    {
        // Entries only announce handles; the descriptors themselves travel in the control data.
        // Entry 1 starts at 28 + 12 = 40, so its disposition is byte 50 of the message.
        std::uint8_t* descriptor = message.data() + DescriptorOffset + i * DescriptorSize;
        descriptor[10] = CopySendDisposition;
        descriptor[11] = 0;
    }
    PutU32(message.data() + 76, static_cast<std::uint32_t>(length));
    std::memcpy(message.data() + DataHeaderSize, bytes.data(), length);
    if (const int sent = SendMessage(connection->socket, message.data(), message.size(),
                                     std::span<const int>(descriptors.data(), handles.size()), SendTimeoutMs);
        sent != 0)
    {
        return TransferResult{false, 0, Native(sent)};
    }
    return TransferResult{true, length, 0};
}

TransferResult SendLocalIpc(LocalIpcConnectionHandle handle, std::span<const std::uint8_t> bytes) noexcept
{
    // Nothing is sent and the handle is not looked at, so success here says nothing about the
    // connection.
    if (bytes.empty())
    {
        return TransferResult{true, 0, 0};
    }
    return SendLocalIpcWithNativeHandles(handle, bytes, {});
}

// Hands out the rest of the current message first and fetches a new one only when none is left.
// Handles are reported by the read that fetched their message; reads of its remainder report 0.
TransferResult ReceiveLocalIpcWithNativeHandles(LocalIpcConnectionHandle handle, std::span<std::uint8_t> buffer,
                                                std::span<LocalIpcNativeHandle> slots,
                                                std::size_t& receivedHandleCount) noexcept
{
    receivedHandleCount = 0;
    Connection* connection = FromHandle(handle);
    if (connection == nullptr || buffer.empty() || slots.size() > LocalIpcMaxNativeHandles)
    {
        return TransferResult{false, 0, Native(EINVAL)};
    }
    std::lock_guard lock(connection->receiveMutex);
    if (const auto ready = EnsureConnected(*connection); !ready.succeeded)
    {
        return TransferResult{false, 0, ready.nativeError};
    }
    if (connection->remaining == 0)
    {
        // Looked at again because a shutdown may have come after EnsureConnected returned.
        if (connection->shutDown.load())
        {
            return TransferResult{false, 0, Native(ECONNRESET)};
        }
        Received received;
        std::uint8_t* message = connection->receiveBuffer.data();
        int error = 0;
        try
        {
            error = ReceiveMessage(connection->socket, message, connection->receiveBuffer.size(), -1, received);
        }
        catch (...)
        {
            return TransferResult{false, 0, Native(ENOMEM)};
        }
        if (error != 0)
        {
            // After a local shutdown the receive may fail in different ways; the caller gets
            // ECONNRESET for all of them.
            return TransferResult{false, 0, Native(connection->shutDown.load() ? ECONNRESET : error)};
        }
        const std::size_t size = received.size;
        // The buffer may still hold an earlier message, so the fields are read only if this one
        // covers the whole header.
        const std::uint32_t count = size >= DataHeaderSize ? GetU32(message + 24) : 0;
        const std::uint32_t length = size >= DataHeaderSize ? GetU32(message + 76) : 0;
        // The sizes must agree exactly: length 5 needs 88 both in the header and as received. The
        // length limit is tested before the rounding, so that cannot wrap. A message with more
        // handles than slots is refused whole, not delivered in part.
        const bool wellFormed = !received.truncated && size >= DataHeaderSize &&
                                GetU32(message + 20) == LocalIpcDataId && GetU32(message + 4) == size &&
                                (count == 0 || (GetU32(message + 0) & ComplexBit) != 0) && GetU32(message + 12) == 0 &&
                                count <= slots.size() && count == received.descriptors.size() && length >= 1 &&
                                length <= LocalIpcMaxPayload && size == DataHeaderSize + ((length + 3u) & ~3u);
        // The process id is compared for each message, so another process that inherited the
        // peer's socket is refused even under the same user.
        if (!wellFormed || !SenderIsSameUser(received) || received.credentials.pid != connection->peerProcessId)
        {
            received.CloseDescriptors();
            return TransferResult{false, 0, Native(EACCES)};
        }
        // All entries are checked before any slot is filled, so a refused message never leaves the
        // caller with descriptors that were closed again.
        for (std::uint32_t i = 0; i < count; ++i)
        {
            const std::uint8_t* descriptor = message + DescriptorOffset + i * DescriptorSize;
            if (descriptor[10] != CopySendDisposition || descriptor[11] != 0)
            {
                received.CloseDescriptors();
                return TransferResult{false, 0, Native(EINVAL)};
            }
        }
        for (std::uint32_t i = 0; i < count; ++i)
        {
            // Ownership passes to the caller here, who closes each one with
            // CloseLocalIpcNativeHandle.
            slots[i] = received.descriptors[i];
        }
        receivedHandleCount = count;
        connection->readPosition = DataHeaderSize;
        connection->remaining = length;
    }
    // A message of 10 bytes read into a 4-byte buffer comes out as 4, 4 and 2, and one read never
    // joins two messages.
    const std::size_t copied = std::min(connection->remaining, buffer.size());
    std::memcpy(buffer.data(), connection->receiveBuffer.data() + connection->readPosition, copied);
    connection->readPosition += copied;
    connection->remaining -= copied;
    return TransferResult{true, copied, 0};
}

TransferResult ReceiveLocalIpc(LocalIpcConnectionHandle handle, std::span<std::uint8_t> buffer) noexcept
{
    if (buffer.empty())
    {
        return TransferResult{true, 0, 0};
    }
    std::size_t count = 0;
    // No slots are offered, so a message that carries handles is refused with EACCES.
    return ReceiveLocalIpcWithNativeHandles(handle, buffer, {}, count);
}

OperationResult QueryLocalIpcPeerProcessId(LocalIpcConnectionHandle handle, std::int32_t& processId) noexcept
{
    processId = 0;
    Connection* connection = FromHandle(handle);
    if (connection == nullptr)
    {
        return Fail(EBADF);
    }
    // On the connecting side this may wait for the server's reply, up to the connect time-out.
    // After a shutdown it fails even if the process id was known.
    if (const auto ready = EnsureConnected(*connection); !ready.succeeded)
    {
        return ready;
    }
    processId = connection->peerProcessId;
    return SucceededResult();
}

// The descriptor still belongs to the connection and is only for polling. Payload left in
// receiveBuffer does not make it readable, so read the current message to its end before waiting
// on it.
int LocalIpcPollDescriptor(LocalIpcConnectionHandle handle) noexcept
{
    const Connection* connection = FromHandle(handle);
    return connection == nullptr ? -1 : connection->socket;
}

void ShutdownLocalIpc(LocalIpcConnectionHandle handle) noexcept
{
    Connection* connection = FromHandle(handle);
    if (connection == nullptr)
    {
        return;
    }
    // The descriptor stays open until close so a receiver woken in another thread
    // never touches a number the process may already have reused.
    if (!connection->shutDown.exchange(true))
    {
        // Wakes a receive that is blocked on this socket; the flag is already set, so that receive
        // reports ECONNRESET. The exchange lets only the first caller get here.
        shutdown(connection->socket, SHUT_RDWR);
    }
}

// Frees the connection with its mutexes, so no other thread may still be inside a call on this
// handle: shut it down and let those calls return first. An empty handle is accepted, as deleting
// a null pointer does nothing.
void CloseLocalIpcConnection(LocalIpcConnectionHandle& handle) noexcept
{
    delete FromHandle(handle);
    handle = InvalidLocalIpcHandle;
}

void CloseLocalIpcNativeHandle(LocalIpcNativeHandle& handle) noexcept
{
    // 0 is no handle: a zero-filled slot must never close standard input.
    if (handle >= 1 && handle <= INT32_MAX)
    {
        close(static_cast<int>(handle));
    }
    // Reset even when nothing was closed, so a second call cannot close a number the process has
    // reused.
    handle = InvalidLocalIpcHandle;
}

} // namespace Orvex::Platform::Foundation
