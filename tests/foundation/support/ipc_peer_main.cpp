// A peer process for the local IPC tests: connects to the service named on the
// command line and behaves as the mode asks.
#include "foundation/network/LocalIpc.h"
#include "foundation/text/TextEncoding.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using namespace Orvex::Platform::Foundation;

namespace
{

std::span<const std::uint8_t> Bytes(const char* text)
{
    return {reinterpret_cast<const std::uint8_t*>(text), std::strlen(text)};
}

} // namespace

int Run(int argc, char** argv, LocalIpcConnectionHandle& handle);

int main(int argc, char** argv)
{
    LocalIpcConnectionHandle handle = InvalidLocalIpcHandle;
    const int status = Run(argc, argv, handle);
    CloseLocalIpcConnection(handle);
    return status;
}

int Run(int argc, char** argv, LocalIpcConnectionHandle& handle)
{
    if (argc != 3)
    {
        return 2;
    }
    const std::string mode = argv[2];
    if (mode == "other-user")
    {
        // Connect as somebody else: the server must refuse the request.
        if (setgid(65534) != 0 || setuid(65534) != 0)
        {
            return 3;
        }
    }
    std::wstring name;
    if (!Orvex::Native::Core::Text::TryUtf8ToWide(argv[1], name))
    {
        return 4;
    }
    if (!ConnectLocalIpc(name, 5000, handle).succeeded)
    {
        // A stranger may already be turned away while its request is under way.
        return mode == "other-user" ? 0 : 5;
    }
    std::int32_t peer = 0;
    const auto handshake = QueryLocalIpcPeerProcessId(handle, peer);
    if (mode == "other-user")
    {
        return handshake.succeeded ? 6 : 0;
    }
    if (!handshake.succeeded)
    {
        return 7;
    }
    if (mode == "exit")
    {
        return 0;
    }
    if (mode == "forked-sender")
    {
        // A process that merely inherited the connection is not the handshake peer.
        const pid_t child = fork();
        if (child == 0)
        {
            _exit(SendLocalIpc(handle, Bytes("intruder")).succeeded ? 0 : 8);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!SendLocalIpc(handle, Bytes("genuine")).succeeded)
        {
            return 9;
        }
        std::uint8_t ack[8];
        ReceiveLocalIpc(handle, ack);
        return 0;
    }
    return 10;
}
