/*
 * Tests the socket functions over loopback, with plain POSIX calls on the other end so that the
 * functions are not checked only against themselves. For TCP, ListenOnLoopback finds a port and
 * opens the listener, ConnectTo makes the client, and Connect accepts it into a ConnectedPair,
 * which closes all three sockets when the test ends. The tests then send, receive, wait or shut
 * down on the server side and compare the succeeded flag, the native error and the byte counts.
 * The remaining tests cover refused arguments, UDP datagrams and the list of local addresses.
 */
#include "foundation/network/Sockets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace Orvex::Platform::Network;

namespace
{

// The span refers to the caller's text without copying it, so the text must outlive the call. The
// terminating zero is not included: Bytes("hello") has 5 elements.
std::span<const std::uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The listener refuses port 0, so tests ask the kernel for a free port first and
// retry a few times in case another process takes it in between.
SocketHandle ListenOnLoopback(const std::wstring& host, int family, std::uint16_t& port)
{
    for (int attempt = 0; attempt < 20; ++attempt)
    {
        const int probe = ::socket(family, SOCK_STREAM, 0);
        // Failures of the probe itself return at once, since another attempt would not help when
        // the address family is unavailable. Only a refused listener leads to a retry.
        if (probe < 0)
        {
            return InvalidSocket;
        }
        // The zeroed address leaves the port at 0, which makes bind pick a free one. getsockname
        // then writes the chosen port back into the same structure.
        sockaddr_storage address{};
        socklen_t length = 0;
        if (family == AF_INET)
        {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
            v4->sin_family = AF_INET;
            v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof(sockaddr_in);
        }
        else
        {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
            v6->sin6_family = AF_INET6;
            v6->sin6_addr = in6addr_loopback;
            length = sizeof(sockaddr_in6);
        }
        if (bind(probe, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        {
            close(probe);
            return InvalidSocket;
        }
        port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&address)->sin_port
                                       : reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
        // The probe must be closed before the listener is created, or it would still occupy the
        // port.
        close(probe);
        SocketHandle listener = InvalidSocket;
        if (CreateTcpListener(host, port, 4, listener).succeeded)
        {
            return listener;
        }
    }
    return InvalidSocket;
}

int ConnectTo(int family, std::uint16_t port)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_storage address{};
    socklen_t length = 0;
    if (family == AF_INET)
    {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof(sockaddr_in);
    }
    else
    {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        v6->sin6_addr = in6addr_loopback;
        length = sizeof(sockaddr_in6);
    }
    // The kernel completes the handshake from the listener's backlog, so this returns before
    // anyone calls accept. That is why the tests can connect and accept on one thread.
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0)
    {
        close(fd);
        return -1;
    }
    return fd;
}

// Owns the sockets of one connection. Members start out invalid and are filled in step by step, so
// the destructor also cleans up after a test that stopped or skipped halfway.
struct ConnectedPair
{
    SocketHandle listener = InvalidSocket;
    SocketHandle server = InvalidSocket;
    int client = -1;
    TcpRemoteEndpoint peer;

    ~ConnectedPair()
    {
        CloseTcpSocket(server);
        CloseTcpSocket(listener);
        if (client >= 0)
        {
            close(client);
        }
    }
};

// Returns void because the ASSERT macros require it, and so fills in a pair owned by the caller.
void Connect(ConnectedPair& pair, const std::wstring& host = L"127.0.0.1", int family = AF_INET)
{
    std::uint16_t port = 0;
    pair.listener = ListenOnLoopback(host, family, port);
    ASSERT_NE(pair.listener, InvalidSocket);
    pair.client = ConnectTo(family, port);
    ASSERT_GE(pair.client, 0);
    // A listener counts as readable when a connection is waiting, so the accept below has one to
    // take and does not block.
    const auto wait = WaitForTcpSocketReadable(pair.listener, 2000);
    ASSERT_TRUE(wait.succeeded);
    ASSERT_TRUE(wait.readable);
    ASSERT_TRUE(AcceptTcpSocket(pair.listener, pair.server, pair.peer).succeeded);
}

} // namespace

TEST(TcpListener, RefusesBadArgumentsWithoutTouchingTheNetwork)
{
    struct Case
    {
        const wchar_t* host;
        std::uint16_t port;
        std::uint32_t backlog;
    };
    // Each row has one bad argument and is otherwise valid, so a refusal can be traced to that
    // argument.
    const Case cases[] = {
        {L"127.0.0.1", 0, 4},
        {L"127.0.0.1", 4000, 0},
        {L"127.0.0.\u0661", 4000, 4}, // a non-ASCII digit must not be narrowed into an address
    };
    for (const auto& c : cases)
    {
        // Starts at an arbitrary value other than InvalidSocket, to prove that a failed call
        // resets the output.
        SocketHandle socket = 42;
        const auto result = CreateTcpListener(c.host, c.port, c.backlog, socket);
        EXPECT_FALSE(result.succeeded) << c.port << " " << c.backlog;
        EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(EINVAL));
        EXPECT_EQ(socket, InvalidSocket);
    }
}

TEST(TcpListener, AcceptsOnlyNumericHosts)
{
    SocketHandle socket = 42;
    const auto result = CreateTcpListener(L"localhost", 4000, 4, socket);
    EXPECT_FALSE(result.succeeded);
    // This is a resolver code, not an errno value. The constant is negative on glibc, so both
    // sides hold it wrapped to unsigned.
    EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(EAI_NONAME));
    EXPECT_EQ(socket, InvalidSocket);
}

TEST(TcpSocket, ExchangesBytesAndReportsThePeer)
{
    ConnectedPair pair;
    Connect(pair);
    EXPECT_EQ(pair.peer.address, L"127.0.0.1");
    EXPECT_NE(pair.peer.port, 0);

    const auto sent = SendTcpSocket(pair.server, Bytes("hello"));
    ASSERT_TRUE(sent.succeeded);
    EXPECT_EQ(sent.transferredBytes, 5u);
    char buffer[16] = {};
    ASSERT_EQ(recv(pair.client, buffer, sizeof(buffer), 0), 5);
    EXPECT_EQ(std::string_view(buffer, 5), "hello");

    ASSERT_EQ(send(pair.client, "ping", 4, 0), 4);
    std::uint8_t in[16] = {};
    const auto received = ReceiveTcpSocket(pair.server, in);
    ASSERT_TRUE(received.succeeded);
    EXPECT_EQ(std::string_view(reinterpret_cast<char*>(in), received.transferredBytes), "ping");

    // A receive of zero bytes means the peer closed.
    close(pair.client);
    // Keeps the destructor from closing the same number again, which by then could belong to
    // another descriptor.
    pair.client = -1;
    const auto closed = ReceiveTcpSocket(pair.server, in);
    EXPECT_TRUE(closed.succeeded);
    EXPECT_EQ(closed.transferredBytes, 0u);

    // Sending to a closed peer fails with an error instead of killing the process.
    TransferResult late{};
    // The first send after the close can still succeed, because the kernel accepts the byte before
    // the peer's reset arrives. The loop therefore retries up to 50 times, a millisecond apart,
    // and stops at the first failure.
    for (int i = 0; i < 50 && (late = SendTcpSocket(pair.server, Bytes("x"))).succeeded; ++i)
    {
        usleep(1000);
    }
    EXPECT_FALSE(late.succeeded);
    EXPECT_TRUE(late.nativeError == EPIPE || late.nativeError == ECONNRESET) << late.nativeError;
}

TEST(TcpSocket, ReportsIpv6PeersWithoutBrackets)
{
    const int probe = ::socket(AF_INET6, SOCK_STREAM, 0);
    if (probe < 0)
    {
        GTEST_SKIP() << "no IPv6 on this machine";
    }
    close(probe);
    ConnectedPair pair;
    std::uint16_t port = 0;
    pair.listener = ListenOnLoopback(L"::1", AF_INET6, port);
    // A kernel can create IPv6 sockets and still have no ::1 address, so the earlier probe is not
    // enough.
    if (pair.listener == InvalidSocket)
    {
        GTEST_SKIP() << "IPv6 loopback is not configured";
    }
    pair.client = ConnectTo(AF_INET6, port);
    ASSERT_GE(pair.client, 0);
    ASSERT_TRUE(AcceptTcpSocket(pair.listener, pair.server, pair.peer).succeeded);
    EXPECT_EQ(pair.peer.address, L"::1");
}

TEST(TcpSocket, WaitTimesOutAsSuccessAndRefusesNoSocket)
{
    ConnectedPair pair;
    Connect(pair);
    // Nothing has been sent, so the wait runs out. A timeout is told apart from an error by
    // succeeded being true while readable is false.
    const auto idle = WaitForTcpSocketReadable(pair.server, 20);
    EXPECT_TRUE(idle.succeeded);
    EXPECT_FALSE(idle.readable);

    const auto none = WaitForTcpSocketReadable(InvalidSocket, 20);
    EXPECT_FALSE(none.succeeded);
    EXPECT_EQ(none.nativeError, static_cast<std::uint32_t>(EINVAL));
}

TEST(TcpSocket, WaitWorksOnDescriptorsAboveTheSelectLimit)
{
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // Descriptor numbers must be below the limit, so using 1500 needs a limit of at least 1501.
    if (limit.rlim_cur <= 1500)
    {
        GTEST_SKIP() << "descriptor limit too low";
    }
    ConnectedPair pair;
    Connect(pair);
    // select can only handle descriptors below FD_SETSIZE, commonly 1024. The duplicate at 1500
    // refers to the same connection as pair.server, so the byte sent by the client makes it
    // readable too.
    const int high = dup2(static_cast<int>(pair.server), 1500);
    ASSERT_EQ(high, 1500);
    ASSERT_EQ(send(pair.client, "z", 1, 0), 1);
    const auto wait = WaitForTcpSocketReadable(high, 2000);
    EXPECT_TRUE(wait.succeeded);
    EXPECT_TRUE(wait.readable);
    close(high);
}

TEST(TcpSocket, ShutdownFromAnotherThreadEndsABlockedReceive)
{
    ConnectedPair pair;
    Connect(pair);
    // A backstop: if the shutdown did not wake the receive, the test would fail instead of
    // hanging.
    ASSERT_TRUE(SetTcpSocketReceiveTimeout(pair.server, 5000).succeeded);
    std::thread stopper(
        [&]
        {
            // Gives the main thread time to block in the receive. If the shutdown came first, the
            // receive would still report zero bytes, so the result does not depend on timing.
            usleep(50 * 1000);
            ShutdownTcpSocket(pair.server);
        });
    std::uint8_t in[8] = {};
    const auto received = ReceiveTcpSocket(pair.server, in);
    // Joined before the checks, because the thread uses pair by reference and a joinable
    // std::thread must not be destroyed.
    stopper.join();
    EXPECT_TRUE(received.succeeded);
    EXPECT_EQ(received.transferredBytes, 0u);
}

TEST(TcpSocket, TimeoutSettersAndCloseHandleBadSockets)
{
    EXPECT_FALSE(SetTcpSocketSendTimeout(InvalidSocket, 10).succeeded);
    SocketHandle socket = InvalidSocket;
    // Closing or shutting down without a socket must simply return, which the ConnectedPair
    // destructor relies on.
    CloseTcpSocket(socket);
    EXPECT_EQ(socket, InvalidSocket);
    ShutdownTcpSocket(InvalidSocket);
}

TEST(UdpDatagram, ArrivesWholeAtALoopbackPeer)
{
    const int receiver = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(receiver, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(bind(receiver, reinterpret_cast<sockaddr*>(&address), length), 0);
    // The receiver is bound before the send, so the datagram waits in its buffer until recv is
    // called.
    ASSERT_EQ(getsockname(receiver, reinterpret_cast<sockaddr*>(&address), &length), 0);

    const auto result = SendUdpDatagram(L"127.0.0.1", ntohs(address.sin_port), Bytes("camera:preset=3"), 500);
    ASSERT_TRUE(result.succeeded) << result.nativeError;
    // Two seconds at most, so a lost datagram fails the comparison instead of blocking the test.
    timeval timeout{2, 0};
    setsockopt(receiver, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    char buffer[64] = {};
    const ssize_t got = recv(receiver, buffer, sizeof(buffer), 0);
    // recv returns -1 on failure, which would turn into a huge length if cast directly, so it
    // becomes an empty view.
    EXPECT_EQ(std::string_view(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "camera:preset=3");
    close(receiver);
}

TEST(UdpDatagram, RefusesEmptyArguments)
{
    EXPECT_EQ(SendUdpDatagram(L"", 9, Bytes("x"), 100).nativeError, static_cast<std::uint32_t>(EINVAL));
    EXPECT_EQ(SendUdpDatagram(L"127.0.0.1", 0, Bytes("x"), 100).nativeError, static_cast<std::uint32_t>(EINVAL));
    EXPECT_EQ(SendUdpDatagram(L"127.0.0.1", 9, {}, 100).nativeError, static_cast<std::uint32_t>(EINVAL));
    // A surrogate without its partner has no valid UTF-8 form, so the host cannot be converted and
    // must be refused.
    const wchar_t lone[] = {L'h', static_cast<wchar_t>(0xD800), 0};
    EXPECT_EQ(SendUdpDatagram(lone, 9, Bytes("x"), 100).nativeError, static_cast<std::uint32_t>(EINVAL));
}

TEST(LocalAddresses, ListsUpNonLoopbackIpv4OnceInOrder)
{
    const auto addresses = EnumerateLocalIpv4Addresses();
    EXPECT_TRUE(std::is_sorted(addresses.begin(), addresses.end()));
    // Comparing neighbours finds every duplicate only because the list is sorted. An empty list
    // passes all checks here.
    EXPECT_EQ(std::adjacent_find(addresses.begin(), addresses.end()), addresses.end());
    for (const auto& address : addresses)
    {
        EXPECT_NE(address.rfind(L"127.", 0), 0u) << "loopback listed";
    }
}
