#pragma once

// What a browser engine started by a test needs to open https pages of the test's own
// servers as fully secure ones, with every certificate check of the engine still made:
// a home folder whose NSS certificate store trusts the test's authority (the engine
// reads the user's store from $HOME/.pki/nssdb), and an HTTP CONNECT proxy that carries
// the engine's connections for a few named sites to a loopback TLS server (the engine
// takes its proxy from https_proxy when no desktop proxy settings exist).

#include "tests/support/TemporaryFolder.h"

#include <cert.h>
#include <certdb.h>
#include <nss.h>
#include <pk11pub.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <arpa/inet.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Tests::BrowserHost
{

// A home folder whose certificate store trusts `authorityPem` to issue server
// certificates, and nothing else beyond the engine's own roots.
class TrustedHome
{
public:
    explicit TrustedHome(const std::string& authorityPem)
    {
        const std::filesystem::path store = folder_.Path() / ".pki" / "nssdb";
        std::filesystem::create_directories(store);
        const std::string configuration = "sql:" + store.string();
        if (NSS_InitReadWrite(configuration.c_str()) != SECSuccess)
        {
            throw std::runtime_error("the certificate store could not be made");
        }
        std::string pem = authorityPem;
        CERTCertificate* authority = CERT_DecodeCertFromPackage(pem.data(), static_cast<int>(pem.size()));
        PK11SlotInfo* slot = PK11_GetInternalKeySlot();
        if (slot != nullptr && PK11_NeedUserInit(slot))
        {
            PK11_InitPin(slot, "", "");
        }
        CERTCertTrust trust{};
        const bool stored = authority != nullptr && slot != nullptr &&
                            PK11_ImportCert(slot, authority, CK_INVALID_HANDLE, "orvex-test-authority", PR_FALSE) ==
                                SECSuccess &&
                            CERT_DecodeTrustString(&trust, "C,,") == SECSuccess &&
                            CERT_ChangeCertTrust(CERT_GetDefaultCertDB(), authority, &trust) == SECSuccess;
        if (authority != nullptr)
        {
            CERT_DestroyCertificate(authority);
        }
        if (slot != nullptr)
        {
            PK11_FreeSlot(slot);
        }
        // The store is written out when NSS shuts down, before any engine reads it.
        if (NSS_Shutdown() != SECSuccess || !stored)
        {
            throw std::runtime_error("the test authority could not be trusted");
        }
    }

    std::string Path() const { return folder_.Path().string(); }

private:
    TemporaryFolder folder_;
};

// An HTTP CONNECT proxy on loopback that carries tunnels to the named hosts (port 443)
// to a loopback TLS server and refuses every other destination.
class ConnectRelay
{
public:
    ConnectRelay(std::set<std::string> hosts, unsigned short targetPort)
        : hosts_(std::move(hosts)), targetPort_(targetPort)
    {
        listener_ = Loopback(0);
        socklen_t length = sizeof(address_);
        if (listener_ < 0 || ::listen(listener_, 16) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address_), &length) != 0 || ::pipe(stop_) != 0)
        {
            throw std::runtime_error("the relay could not listen");
        }
        accepter_ = std::thread([this] { Accept(); });
    }

    ~ConnectRelay()
    {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(stop_[1], &byte, 1);
        accepter_.join();
        std::vector<std::thread> tunnels;
        {
            std::lock_guard lock(mutex_);
            tunnels.swap(tunnels_);
        }
        for (std::thread& tunnel : tunnels)
        {
            tunnel.join();
        }
        ::close(listener_);
        ::close(stop_[0]);
        ::close(stop_[1]);
    }

    ConnectRelay(const ConnectRelay&) = delete;
    ConnectRelay& operator=(const ConnectRelay&) = delete;

    std::string ProxyAddress() const { return "http://127.0.0.1:" + std::to_string(ntohs(address_.sin_port)); }

    // The destinations asked for, carried or not.
    std::vector<std::string> Asked() const
    {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    static int Loopback(unsigned short port)
    {
        const int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (port == 0 ? ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
                      : ::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
        {
            ::close(descriptor);
            return -1;
        }
        return descriptor;
    }

    // False when the relay stops first.
    bool Wait(int descriptor) const
    {
        pollfd fds[2] = {{descriptor, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        return ::poll(fds, 2, -1) > 0 && (fds[1].revents & POLLIN) == 0;
    }

    void Accept()
    {
        while (Wait(listener_))
        {
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
            {
                std::lock_guard lock(mutex_);
                tunnels_.emplace_back([this, client] { Tunnel(client); });
            }
        }
    }

    void Tunnel(int client)
    {
        std::string head;
        char buffer[16384];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192 && Wait(client))
        {
            const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0)
            {
                break;
            }
            head.append(buffer, static_cast<std::size_t>(got));
        }
        const std::size_t space = head.find(' ');
        const std::size_t colon = head.find(':', space);
        const std::string host =
            head.starts_with("CONNECT ") && colon != std::string::npos ? head.substr(8, colon - 8) : std::string();
        const bool carried = hosts_.contains(host) && head.compare(colon, 5, ":443 ") == 0;
        {
            std::lock_guard lock(mutex_);
            asked_.push_back(host);
        }
        const int upstream = carried ? Loopback(targetPort_) : -1;
        const std::string answer = upstream >= 0 ? "HTTP/1.1 200 Connection established\r\n\r\n"
                                                 : "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
        if (::send(client, answer.data(), answer.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(answer.size()) &&
            upstream >= 0)
        {
            Relay(client, upstream);
        }
        if (upstream >= 0)
        {
            ::close(upstream);
        }
        ::close(client);
    }

    void Relay(int client, int upstream) const
    {
        char buffer[16384];
        for (;;)
        {
            pollfd fds[3] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(fds, 3, -1) <= 0 || (fds[2].revents & POLLIN) != 0)
            {
                return;
            }
            for (int side = 0; side < 2; ++side)
            {
                if ((fds[side].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                {
                    continue;
                }
                const ssize_t got = ::recv(fds[side].fd, buffer, sizeof(buffer), 0);
                if (got <= 0 || ::send(fds[1 - side].fd, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL) != got)
                {
                    return;
                }
            }
        }
    }

    std::set<std::string> hosts_;
    unsigned short targetPort_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    sockaddr_in address_{};
    std::thread accepter_;
    mutable std::mutex mutex_;
    std::vector<std::thread> tunnels_;
    std::vector<std::string> asked_;
};

} // namespace Orvex::Tests::BrowserHost
