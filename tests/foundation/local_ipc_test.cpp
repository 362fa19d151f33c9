/*
 * Exercises the local IPC calls over real Linux sockets: a listener gets a name, a client connects
 * by that name, accept finishes the handshake, and then messages and descriptors travel both ways.
 * Many cases hold both ends on one thread, which works because a connect is queued and returns
 * before anyone accepts. Cases that need another process start a helper program with a mode word
 * and check its exit code. Failures are told apart by nativeError, which carries errno values.
 * Connections and listeners are plain values that must be closed explicitly, which Channel does
 * for the tests built on it.
 */
#include "foundation/network/LocalIpc.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <future>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Orvex::Platform::Foundation;

// POSIX leaves this declaration to the program; StartPeer uses it to hand the child this process's
// environment.
extern char** environ;

namespace
{

// Borrows the characters without copying them, so the text must outlive the call. The terminating
// zero is not included: "hello" gives 5 bytes.
std::span<const std::uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Cuts each wide character down to one byte, which is right only for ASCII text such as the
// service names used here.
std::string Narrow(const std::wstring& wide)
{
    return std::string(wide.begin(), wide.end());
}

// The count includes the "." and ".." entries and the descriptor opendir itself uses, so only the
// difference between two calls means anything.
int OpenDescriptorCount()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd"))
    {
        while (readdir(dir) != nullptr)
        {
            ++count;
        }
        closedir(dir);
    }
    return count;
}

// A connected pair with both ends in this process. The constructor records failures without
// stopping, because a fatal assertion cannot return from a constructor.
struct Channel
{
    LocalIpcListener listener;
    LocalIpcConnectionHandle server = InvalidLocalIpcHandle;
    LocalIpcConnectionHandle client = InvalidLocalIpcHandle;

    Channel()
    {
        EXPECT_TRUE(CreateLocalIpcListener(L"", listener).succeeded);
        // Connect has to come first on this single thread: accept would otherwise wait its 2
        // seconds for a client that cannot start.
        EXPECT_TRUE(ConnectLocalIpc(listener.serviceName, 2000, client).succeeded);
        EXPECT_TRUE(AcceptLocalIpcConnection(listener, 2000, server).succeeded);
    }
    // Also runs when a fatal assertion returns early from a test, so those tests need no cleanup
    // for the channel itself.
    ~Channel()
    {
        CloseLocalIpcConnection(server);
        CloseLocalIpcConnection(client);
        CloseLocalIpcListener(listener);
    }
};

// Starts the helper program with the service name and mode as its arguments. Returns -1 if it
// cannot be started; otherwise the caller must collect the child with WaitExit, or it stays behind
// as a zombie.
pid_t StartPeer(const std::wstring& serviceName, const char* mode)
{
    const std::string program = std::string(ORVEX_TEST_HELPER_DIR) + "/ipc_peer_main";
    const std::string name = Narrow(serviceName);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(name.c_str()), const_cast<char*>(mode),
                    nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
    {
        return -1;
    }
    return pid;
}

// Blocks until the child ends. Death by a signal gives -1, which no exit code from 0 to 255 can be
// mistaken for.
int WaitExit(pid_t pid)
{
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A bare socket connected to the service that never sends its connect request.
int ConnectSilently(const std::wstring& serviceName)
{
    const std::string name = Narrow(serviceName);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Byte 0 of sun_path stays zero from the initialiser, which places the name in Linux's
    // abstract namespace. No file is created, so there is nothing to unlink.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    // The length is part of an abstract name, so it must end with the last character: a
    // 40-character name gives 2 + 1 + 40 = 43. Passing the size of the whole structure would add
    // zero bytes and name a different socket.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    // The type must match the listener's or the connect fails. Close-on-exec keeps the socket out
    // of helper programs, and non-blocking mode makes a full backlog an error instead of a wait.
    const int socket = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket >= 0 && connect(socket, reinterpret_cast<sockaddr*>(&address), length) != 0)
    {
        close(socket);
        return -1;
    }
    return socket;
}

// The steady clock is used because a change of the system time must not alter a measured wait.
std::int64_t MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

TEST(LocalIpc, ListenerNamesCarryThePrefixAndRandomHex)
{
    LocalIpcListener first;
    LocalIpcListener second;
    ASSERT_TRUE(CreateLocalIpcListener(L"ignored", first).succeeded);
    ASSERT_TRUE(CreateLocalIpcListener(L"", second).succeeded);
    const std::string name = Narrow(first.serviceName);
    // 32 hex digits hold 128 bits. With the prefix they fill the whole length, so the requested
    // text "ignored" has no place in the name.
    ASSERT_EQ(name.size(), LocalIpcServicePrefix.size() + 32);
    EXPECT_EQ(name.substr(0, LocalIpcServicePrefix.size()), LocalIpcServicePrefix);
    // The search starts behind the prefix, so npos means that the whole rest is lower-case hex.
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", LocalIpcServicePrefix.size()), std::string::npos);
    EXPECT_NE(first.serviceName, second.serviceName);
    CloseLocalIpcListener(first);
    CloseLocalIpcListener(second);
    // Closing also resets the listener's fields, so a closed one can be told from an open one.
    EXPECT_EQ(first.port, -1);
    EXPECT_TRUE(first.serviceName.empty());
}

TEST(LocalIpc, AFixedNameIsHeldByOneListenerAtATimeAndFoundByName)
{
    // An abstract name is visible to other processes, so the process id keeps test programs
    // running at the same time from taking each other's name.
    const std::wstring name = std::wstring(LocalIpcServicePrefix.begin(), LocalIpcServicePrefix.end()) +
                              L"fixed-name-test." + std::to_wstring(getpid());
    LocalIpcListener first;
    ASSERT_TRUE(CreateLocalIpcListenerAtName(name, first).succeeded);
    EXPECT_EQ(first.serviceName, name);

    LocalIpcListener second;
    const auto taken = CreateLocalIpcListenerAtName(name, second);
    EXPECT_FALSE(taken.succeeded);
    EXPECT_EQ(taken.nativeError, static_cast<std::uint32_t>(EADDRINUSE));
    // The refused listener must be left as if never opened; it is used again further down.
    EXPECT_EQ(second.port, -1);

    LocalIpcConnectionHandle client = InvalidLocalIpcHandle;
    LocalIpcConnectionHandle server = InvalidLocalIpcHandle;
    ASSERT_TRUE(ConnectLocalIpc(name, 2000, client).succeeded);
    ASSERT_TRUE(AcceptLocalIpcConnection(first, 2000, server).succeeded);
    ASSERT_TRUE(SendLocalIpc(client, Bytes("ping")).succeeded);
    // The poll descriptor reports the waiting message, as an event loop sees it.
    pollfd entry{LocalIpcPollDescriptor(server), POLLIN, 0};
    // poll skips entries with a negative descriptor, so without this check a bad one would only
    // show up as a time-out.
    ASSERT_GE(entry.fd, 0);
    ASSERT_EQ(poll(&entry, 1, 2000), 1);
    std::uint8_t buffer[8] = {};
    const auto got = ReceiveLocalIpc(server, buffer);
    ASSERT_TRUE(got.succeeded);
    EXPECT_EQ(std::string_view(reinterpret_cast<char*>(buffer), got.transferredBytes), "ping");
    CloseLocalIpcConnection(client);
    CloseLocalIpcConnection(server);
    // The close call has reset server itself, so a later use finds an invalid handle and not a
    // descriptor number that may since have been given out again.
    EXPECT_EQ(LocalIpcPollDescriptor(server), -1);

    // Once the holder closes, the name is free again.
    CloseLocalIpcListener(first);
    ASSERT_TRUE(CreateLocalIpcListenerAtName(name, second).succeeded);
    CloseLocalIpcListener(second);

    // One row lacks the prefix, one has nothing after it, and one is too long: sun_path has 108
    // bytes, and the 120 added characters alone exceed that.
    const struct
    {
        std::wstring name;
    } refused[] = {
        {L"org.other.camera"},
        {std::wstring(LocalIpcServicePrefix.begin(), LocalIpcServicePrefix.end())},
        {std::wstring(LocalIpcServicePrefix.begin(), LocalIpcServicePrefix.end()) + std::wstring(120, L'x')}};
    for (const auto& row : refused)
    {
        LocalIpcListener listener;
        EXPECT_EQ(CreateLocalIpcListenerAtName(row.name, listener).nativeError, static_cast<std::uint32_t>(EINVAL));
    }
}

TEST(LocalIpc, ExchangesBytesBothWaysAndKnowsThePeer)
{
    Channel channel;
    std::int32_t pid = 0;
    ASSERT_TRUE(QueryLocalIpcPeerProcessId(channel.client, pid).succeeded);
    // Both ends belong to this process, so each sees this same id as its peer.
    EXPECT_EQ(pid, getpid());
    ASSERT_TRUE(QueryLocalIpcPeerProcessId(channel.server, pid).succeeded);
    EXPECT_EQ(pid, getpid());

    const auto sent = SendLocalIpc(channel.client, Bytes("hello"));
    ASSERT_TRUE(sent.succeeded);
    EXPECT_EQ(sent.transferredBytes, 5u);
    std::uint8_t buffer[16] = {};
    const auto got = ReceiveLocalIpc(channel.server, buffer);
    ASSERT_TRUE(got.succeeded);
    EXPECT_EQ(std::string_view(reinterpret_cast<char*>(buffer), got.transferredBytes), "hello");

    ASSERT_TRUE(SendLocalIpc(channel.server, Bytes("back")).succeeded);
    const auto back = ReceiveLocalIpc(channel.client, buffer);
    ASSERT_TRUE(back.succeeded);
    // The view must be bounded by the transferred count. Four new bytes over the old "hello" can
    // leave its "o" behind them.
    EXPECT_EQ(std::string_view(reinterpret_cast<char*>(buffer), back.transferredBytes), "back");
}

TEST(LocalIpc, ConnectKeepsLookingUntilTheTimeRunsOut)
{
    // The name has the right form but no listener, so the call has to end by its time-out and not
    // by refusing the argument.
    const std::wstring name =
        std::wstring(LocalIpcServicePrefix.begin(), LocalIpcServicePrefix.end()) + L"00000000000000000000000000000000";
    // Starts as a value that is not the invalid handle, so the check below proves that a failed
    // connect resets it.
    LocalIpcConnectionHandle handle = 42;
    const auto result = ConnectLocalIpc(name, 60, handle);
    EXPECT_FALSE(result.succeeded);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(handle, InvalidLocalIpcHandle);
}

TEST(LocalIpc, ConnectToAListenerWithAFullBacklogRunsOutOfTime)
{
    LocalIpcListener listener;
    ASSERT_TRUE(CreateLocalIpcListener(L"", listener).succeeded);
    // Nobody accepts: connections queue until the backlog is full, and the next
    // connect must end with the time-out instead of blocking.
    std::promise<std::vector<OperationResult>> done;
    auto results = done.get_future();
    std::vector<LocalIpcConnectionHandle> handles(64, InvalidLocalIpcHandle);
    // The connects run on their own thread so that one that blocks fails the test instead of
    // hanging it.
    std::thread connector(
        [&]
        {
            std::vector<OperationResult> seen;
            for (auto& handle : handles)
            {
                seen.push_back(ConnectLocalIpc(listener.serviceName, 100, handle));
                // Stops at the first failure, so the last result belongs to handles[seen.size() -
                // 1] and later handles keep their invalid value.
                if (!seen.back().succeeded)
                {
                    break;
                }
            }
            done.set_value(std::move(seen));
        });
    // Even if all 64 connects used their full 100 ms, that would take 6.4 seconds, so 20 seconds
    // without a result means that one is stuck.
    if (results.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
    {
        // Closing the listener wakes a connect blocked on it.
        CloseLocalIpcListener(listener);
        // The thread must be joined before FAIL returns, because destroying a joinable std::thread
        // ends the process.
        connector.join();
        FAIL() << "a connect blocked on the full backlog";
    }
    connector.join();
    const auto seen = results.get();
    ASSERT_GT(seen.size(), 1u);
    // Fewer results than handles shows that the backlog really filled up. If it ever holds 64
    // connections, the vector has to grow.
    ASSERT_LT(seen.size(), handles.size());
    EXPECT_FALSE(seen.back().succeeded);
    EXPECT_TRUE(seen.back().timedOut);
    EXPECT_EQ(seen.back().nativeError, static_cast<std::uint32_t>(ETIMEDOUT));
    EXPECT_EQ(handles[seen.size() - 1], InvalidLocalIpcHandle);

    // The queued connections are intact: the first one completes its handshake.
    LocalIpcConnectionHandle server = InvalidLocalIpcHandle;
    // Connections are taken in the order they were queued, so this server end belongs to
    // handles[0].
    ASSERT_TRUE(AcceptLocalIpcConnection(listener, 2000, server).succeeded);
    ASSERT_TRUE(SendLocalIpc(handles[0], Bytes("first")).succeeded);
    std::uint8_t buffer[8];
    const auto got = ReceiveLocalIpc(server, buffer);
    ASSERT_TRUE(got.succeeded);
    EXPECT_EQ(std::string_view(reinterpret_cast<char*>(buffer), got.transferredBytes), "first");
    CloseLocalIpcConnection(server);
    for (auto& handle : handles)
    {
        CloseLocalIpcConnection(handle);
    }
    CloseLocalIpcListener(listener);
}

TEST(LocalIpc, AcceptHonoursItsTimeOutWhileAPeerSendsNothing)
{
    LocalIpcListener listener;
    ASSERT_TRUE(CreateLocalIpcListener(L"", listener).succeeded);
    const int silent = ConnectSilently(listener.serviceName);
    ASSERT_GE(silent, 0);

    // The handshake allowance of 2 s must not stretch a short accept.
    for (const std::int64_t timeout : {std::int64_t{0}, std::int64_t{100}})
    {
        LocalIpcConnectionHandle server = 42;
        const auto start = std::chrono::steady_clock::now();
        const auto result = AcceptLocalIpcConnection(listener, timeout, server);
        // The bound lies between the longest time-out tried, 100 ms, and the 2 s handshake
        // allowance, with room for a slow machine.
        EXPECT_LT(MillisecondsSince(start), 1500) << timeout;
        EXPECT_FALSE(result.succeeded);
        EXPECT_TRUE(result.timedOut);
        EXPECT_EQ(result.nativeError, static_cast<std::uint32_t>(ETIMEDOUT));
        EXPECT_EQ(server, InvalidLocalIpcHandle);
    }

    // A real peer behind the silent one is still taken in.
    LocalIpcConnectionHandle client = InvalidLocalIpcHandle;
    // The silent socket stays open until after this exchange, so the success here cannot come from
    // it having gone away.
    ASSERT_TRUE(ConnectLocalIpc(listener.serviceName, 2000, client).succeeded);
    LocalIpcConnectionHandle server = InvalidLocalIpcHandle;
    ASSERT_TRUE(AcceptLocalIpcConnection(listener, 2000, server).succeeded);
    ASSERT_TRUE(SendLocalIpc(client, Bytes("real")).succeeded);
    std::uint8_t buffer[8];
    const auto got = ReceiveLocalIpc(server, buffer);
    ASSERT_TRUE(got.succeeded);
    EXPECT_EQ(std::string_view(reinterpret_cast<char*>(buffer), got.transferredBytes), "real");
    close(silent);
    CloseLocalIpcConnection(server);
    CloseLocalIpcConnection(client);
    CloseLocalIpcListener(listener);
}

TEST(LocalIpc, TheLongestTimeOutsWaitInsteadOfRunningOutAtOnce)
{
    LocalIpcListener listener;
    ASSERT_TRUE(CreateLocalIpcListener(L"", listener).succeeded);
    // Converted to nanoseconds or added to the current time, this many milliseconds overflows 64
    // bits. A deadline that wrapped into the past would expire at once.
    constexpr std::int64_t longest = INT64_MAX;
    LocalIpcConnectionHandle client = InvalidLocalIpcHandle;
    ASSERT_TRUE(ConnectLocalIpc(listener.serviceName, longest, client).succeeded);

    // The client's first query waits for the accept reply, however late it comes.
    LocalIpcConnectionHandle server = InvalidLocalIpcHandle;
    OperationResult accepted{};
    std::thread acceptor(
        [&]
        {
            // The delay lets the query on the main thread start first, so that it really has to
            // wait for the accept reply.
            usleep(50 * 1000);
            accepted = AcceptLocalIpcConnection(listener, longest, server);
        });
    std::int32_t pid = 0;
    const OperationResult queried = QueryLocalIpcPeerProcessId(client, pid);
    // The join must precede the checks, since accepted and server are written by the other thread
    // without a lock.
    acceptor.join();
    EXPECT_TRUE(accepted.succeeded);
    EXPECT_TRUE(queried.succeeded);
    EXPECT_FALSE(queried.timedOut);
    EXPECT_EQ(pid, getpid());
    CloseLocalIpcConnection(server);
    CloseLocalIpcConnection(client);
    CloseLocalIpcListener(listener);
}

TEST(LocalIpc, RefusesMalformedArguments)
{
    LocalIpcConnectionHandle handle = 42;
    EXPECT_EQ(ConnectLocalIpc(L"org.other.service", 10, handle).nativeError, static_cast<std::uint32_t>(EINVAL));
    EXPECT_EQ(ConnectLocalIpc(L"org.orvex.native.ipc.x", -1, handle).nativeError, static_cast<std::uint32_t>(EINVAL));
    EXPECT_EQ(handle, InvalidLocalIpcHandle);

    LocalIpcListener closed;
    // A listener that was never opened is refused as an argument; the call does not wait for its
    // time-out.
    EXPECT_EQ(AcceptLocalIpcConnection(closed, 10, handle).nativeError, static_cast<std::uint32_t>(EINVAL));

    Channel channel;
    // The number of handles is what is refused here: a single zero handle gives EBADF, as
    // HandleZeroNamesNoDescriptor shows, not EINVAL.
    const LocalIpcNativeHandle five[5] = {0, 0, 0, 0, 0};
    EXPECT_EQ(SendLocalIpcWithNativeHandles(channel.client, Bytes("x"), five).nativeError,
              static_cast<std::uint32_t>(EINVAL));
    // A call that can carry descriptors refuses an empty payload, while plain SendLocalIpc accepts
    // one below.
    EXPECT_EQ(SendLocalIpcWithNativeHandles(channel.client, {}, {}).nativeError, static_cast<std::uint32_t>(EINVAL));
    LocalIpcNativeHandle slots[2] = {-1, -1};
    // Starts at 9 to prove that a refused receive sets the count to 0, so a caller does not go on
    // to read slots that were not filled.
    std::size_t count = 9;
    EXPECT_EQ(ReceiveLocalIpcWithNativeHandles(channel.client, {}, slots, count).nativeError,
              static_cast<std::uint32_t>(EINVAL));
    EXPECT_EQ(count, 0u);
    // A number far above what this process has open, so it passes as a handle but names no
    // descriptor.
    const LocalIpcNativeHandle closedDescriptor[1] = {987654};
    EXPECT_EQ(SendLocalIpcWithNativeHandles(channel.client, Bytes("x"), closedDescriptor).nativeError,
              static_cast<std::uint32_t>(EBADF));

    // An empty buffer through the plain calls is not an error.
    EXPECT_TRUE(SendLocalIpc(channel.client, {}).succeeded);
    std::uint8_t none[1];
    // Nothing has been sent to this end, so the call must return at once instead of waiting for a
    // message.
    EXPECT_TRUE(ReceiveLocalIpc(channel.client, std::span<std::uint8_t>(none, 0)).succeeded);
    std::int32_t pid = 7;
    EXPECT_EQ(QueryLocalIpcPeerProcessId(InvalidLocalIpcHandle, pid).nativeError, static_cast<std::uint32_t>(EBADF));
    EXPECT_EQ(pid, 0);
}

TEST(LocalIpc, LongSendsAreCutAtOneMessageAndPayloadsReadInPieces)
{
    Channel channel;
    const std::vector<std::uint8_t> big(70000, 0x5A);
    // Success does not mean that everything went out: 70000 - 65536 = 4464 bytes remain, and a
    // caller that wants them sent has to go by transferredBytes.
    const auto sent = SendLocalIpc(channel.client, big);
    ASSERT_TRUE(sent.succeeded);
    EXPECT_EQ(sent.transferredBytes, 65536u);

    // Ten bytes larger than one message, so the count below shows the sender's cut and not the
    // size of this buffer.
    std::vector<std::uint8_t> in(65536 + 10);
    const auto got = ReceiveLocalIpc(channel.server, in);
    ASSERT_TRUE(got.succeeded);
    EXPECT_EQ(got.transferredBytes, 65536u);

    std::string hundred(100, 'a');
    for (int i = 0; i < 100; ++i)
    {
        // A changing pattern makes the halves differ: the second starts at 50 % 26 = 24, the
        // letter y. A half delivered twice would go unnoticed with equal letters.
        hundred[i] = static_cast<char>('a' + i % 26);
    }
    ASSERT_TRUE(SendLocalIpc(channel.client, Bytes(hundred)).succeeded);
    std::uint8_t half[50];
    const auto first = ReceiveLocalIpc(channel.server, half);
    ASSERT_EQ(first.transferredBytes, 50u);
    EXPECT_EQ(std::string_view(reinterpret_cast<char*>(half), 50), hundred.substr(0, 50));
    // A packet socket drops what does not fit the buffer of a read, so the rest of the message has
    // to be kept for this call.
    const auto second = ReceiveLocalIpc(channel.server, half);
    ASSERT_EQ(second.transferredBytes, 50u);
    EXPECT_EQ(std::string_view(reinterpret_cast<char*>(half), 50), hundred.substr(50));
}

TEST(LocalIpc, SharedMemoryDescriptorArrivesIntact)
{
    Channel channel;
    const int memory = memfd_create("frame", MFD_CLOEXEC);
    ASSERT_GE(memory, 0);
    const std::string frame(4096, '\x7f');
    ASSERT_EQ(write(memory, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    const LocalIpcNativeHandle handles[1] = {memory};
    ASSERT_TRUE(SendLocalIpcWithNativeHandles(channel.server, Bytes("frame"), handles).succeeded);
    // The message in flight holds its own reference to the memory, so the sender may close its
    // descriptor before the receiver reads.
    close(memory);

    LocalIpcNativeHandle slots[4] = {-1, -1, -1, -1};
    std::size_t count = 0;
    std::uint8_t header[8];
    const auto got = ReceiveLocalIpcWithNativeHandles(channel.client, header, slots, count);
    ASSERT_TRUE(got.succeeded);
    ASSERT_EQ(count, 1u);
    std::string read(frame.size(), '\0');
    // Both descriptors share one file offset, which the write above left at 4096. pread at 0
    // ignores it, where a plain read would find the end of the file.
    EXPECT_EQ(pread(static_cast<int>(slots[0]), read.data(), read.size(), 0), static_cast<ssize_t>(frame.size()));
    EXPECT_EQ(read, frame);
    // A received descriptor belongs to the receiver, who must close it; the close also resets the
    // slot.
    CloseLocalIpcNativeHandle(slots[0]);
    EXPECT_EQ(slots[0], -1);
}

TEST(LocalIpc, DescriptorsNobodyAskedForAreRefusedAndReleased)
{
    Channel channel;
    const int a = memfd_create("a", MFD_CLOEXEC);
    const int b = memfd_create("b", MFD_CLOEXEC);
    const LocalIpcNativeHandle handles[2] = {a, b};
    ASSERT_TRUE(SendLocalIpcWithNativeHandles(channel.client, Bytes("two"), handles).succeeded);
    close(a);
    close(b);
    // Counted after the originals are closed and before the receive. The two descriptors in flight
    // are in no process's table, so keeping them would raise the later count by 2.
    const int before = OpenDescriptorCount();
    std::uint8_t buffer[8];
    // The plain receive has no slots to return descriptors in, so it refuses the message instead
    // of dropping them silently.
    const auto got = ReceiveLocalIpc(channel.server, buffer);
    EXPECT_FALSE(got.succeeded);
    EXPECT_EQ(got.nativeError, static_cast<std::uint32_t>(EACCES));
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST(LocalIpc, ShutdownWakesABlockedReceiveAndThePeerSeesReset)
{
    Channel channel;
    TransferResult blocked{};
    std::thread receiver(
        [&]
        {
            std::uint8_t buffer[8];
            blocked = ReceiveLocalIpc(channel.server, buffer);
        });
    // Gives the receiver time to block, since the test is about waking a receive that is already
    // waiting.
    usleep(50 * 1000);
    ShutdownLocalIpc(channel.server);
    // The join makes it valid to read blocked here, as the receiver thread writes it without a
    // lock.
    receiver.join();
    EXPECT_FALSE(blocked.succeeded);
    EXPECT_EQ(blocked.nativeError, static_cast<std::uint32_t>(ECONNRESET));

    std::uint8_t buffer[8];
    const auto peer = ReceiveLocalIpc(channel.client, buffer);
    EXPECT_FALSE(peer.succeeded);
    EXPECT_EQ(peer.nativeError, static_cast<std::uint32_t>(ECONNRESET));
}

TEST(LocalIpc, PeerExitReadsAsReset)
{
    LocalIpcListener listener;
    ASSERT_TRUE(CreateLocalIpcListener(L"", listener).succeeded);
    const pid_t child = StartPeer(listener.serviceName, "exit");
    ASSERT_GT(child, 0);
    LocalIpcConnectionHandle server = InvalidLocalIpcHandle;
    ASSERT_TRUE(AcceptLocalIpcConnection(listener, 5000, server).succeeded);
    std::int32_t pid = 0;
    ASSERT_TRUE(QueryLocalIpcPeerProcessId(server, pid).succeeded);
    // The id must be the child's, which shows that it comes from the real peer and not from this
    // process.
    EXPECT_EQ(pid, child);
    // Waiting for the exit first means that the peer's end is already gone when the receive
    // starts.
    EXPECT_EQ(WaitExit(child), 0);
    std::uint8_t buffer[8];
    const auto got = ReceiveLocalIpc(server, buffer);
    EXPECT_FALSE(got.succeeded);
    // The peer's end must be reported as a failure. A success with no bytes would look like the
    // result of an empty buffer.
    EXPECT_EQ(got.nativeError, static_cast<std::uint32_t>(ECONNRESET));
    CloseLocalIpcConnection(server);
    CloseLocalIpcListener(listener);
}

TEST(LocalIpc, DataFromAProcessOtherThanTheHandshakePeerIsRefused)
{
    LocalIpcListener listener;
    ASSERT_TRUE(CreateLocalIpcListener(L"", listener).succeeded);
    const pid_t child = StartPeer(listener.serviceName, "forked-sender");
    ASSERT_GT(child, 0);
    LocalIpcConnectionHandle server = InvalidLocalIpcHandle;
    ASSERT_TRUE(AcceptLocalIpcConnection(listener, 5000, server).succeeded);
    std::uint8_t buffer[16];
    // The refusal covers one message only: the connection stays usable, and the next receive on it
    // delivers "genuine".
    const auto intruder = ReceiveLocalIpc(server, buffer);
    EXPECT_FALSE(intruder.succeeded);
    EXPECT_EQ(intruder.nativeError, static_cast<std::uint32_t>(EACCES));
    const auto genuine = ReceiveLocalIpc(server, buffer);
    ASSERT_TRUE(genuine.succeeded);
    EXPECT_EQ(std::string_view(reinterpret_cast<char*>(buffer), genuine.transferredBytes), "genuine");
    // Sent before WaitExit, which would block for good if the peer were still waiting for an
    // answer.
    SendLocalIpc(server, Bytes("ack"));
    EXPECT_EQ(WaitExit(child), 0);
    CloseLocalIpcConnection(server);
    CloseLocalIpcListener(listener);
}

TEST(LocalIpc, ARequestFromAnotherUserIsRefusedAndTheListenerGoesOn)
{
    // Only a privileged process can switch to another user id, so elsewhere the test is skipped
    // and not failed.
    if (geteuid() != 0)
    {
        GTEST_SKIP() << "needs root to start a peer under another user";
    }
    LocalIpcListener listener;
    ASSERT_TRUE(CreateLocalIpcListener(L"", listener).succeeded);
    const pid_t stranger = StartPeer(listener.serviceName, "other-user");
    ASSERT_GT(stranger, 0);
    LocalIpcConnectionHandle server = InvalidLocalIpcHandle;
    // The refused request ends this accept with EACCES, not with a time-out, and the listener must
    // still serve the client below.
    const auto refused = AcceptLocalIpcConnection(listener, 5000, server);
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.nativeError, static_cast<std::uint32_t>(EACCES));
    EXPECT_EQ(server, InvalidLocalIpcHandle);
    EXPECT_EQ(WaitExit(stranger), 0);

    LocalIpcConnectionHandle client = InvalidLocalIpcHandle;
    ASSERT_TRUE(ConnectLocalIpc(listener.serviceName, 2000, client).succeeded);
    EXPECT_TRUE(AcceptLocalIpcConnection(listener, 2000, server).succeeded);
    CloseLocalIpcConnection(server);
    CloseLocalIpcConnection(client);
    CloseLocalIpcListener(listener);
}

TEST(LocalIpc, HandleZeroNamesNoDescriptor)
{
    Channel channel;
    // The test may be started with standard input already closed, so its state is recorded and
    // compared, not assumed.
    const bool inputOpen = fcntl(0, F_GETFD) != -1;
    LocalIpcNativeHandle zero = 0;
    // Zero counts as no handle: closing it resets the variable but must leave descriptor 0 alone.
    CloseLocalIpcNativeHandle(zero);
    EXPECT_EQ(zero, -1);
    EXPECT_EQ(fcntl(0, F_GETFD) != -1, inputOpen) << "closing handle 0 touched standard input";
    const LocalIpcNativeHandle handles[1] = {0};
    EXPECT_EQ(SendLocalIpcWithNativeHandles(channel.client, Bytes("x"), handles).nativeError,
              static_cast<std::uint32_t>(EBADF));

    // With standard input closed, the kernel would hand a received descriptor the
    // number 0; it arrives under a number of its own instead.
    const int memory = memfd_create("frame", MFD_CLOEXEC);
    // Must be above 0, or the close below would close the memory itself instead of standard input.
    ASSERT_GT(memory, 0);
    // Linux gives a new descriptor the lowest free number, so the next one received would become
    // 0, which these calls treat as no handle.
    close(0);
    const LocalIpcNativeHandle sent[1] = {memory};
    ASSERT_TRUE(SendLocalIpcWithNativeHandles(channel.server, Bytes("frame"), sent).succeeded);
    LocalIpcNativeHandle slots[1] = {-1};
    std::size_t count = 0;
    std::uint8_t header[8];
    ASSERT_TRUE(ReceiveLocalIpcWithNativeHandles(channel.client, header, slots, count).succeeded);
    ASSERT_EQ(count, 1u);
    EXPECT_GE(slots[0], 1);
    // Number 0 must be free again afterwards: moving the descriptor to a higher number may not
    // leave a copy behind.
    EXPECT_EQ(fcntl(0, F_GETFD), -1);
    CloseLocalIpcNativeHandle(slots[0]);
    close(memory);
}
