/*
 * Accepts TLS connections on a port the system picks and passes their bytes in both directions to
 * a plain TCP port. The constructor prepares the certificate and the listener and starts one
 * acceptor thread, which starts a further thread for each client. Each of those does the
 * handshake, connects to the target and pumps data until a side ends or the stop flag is seen.
 * Check Ready before using Port. The destructor sets the flag and joins the threads before it
 * releases what they share.
 */
#pragma once

// A TLS front for a plain TCP server on loopback: every connection accepted on its own
// port is decrypted with the given certificate and relayed to the target port, so a
// test can offer a secure address (RTMPS, for one) for a server that speaks only the
// plain protocol. Stopped with the object.

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Tests
{

class TlsRelay
{
public:
    TlsRelay(std::uint16_t targetPort, const std::string& certificatePem, const std::string& keyPem)
        : target_(targetPort)
    {
        context_ = SSL_CTX_new(TLS_server_method());
        // The memory BIOs read straight from the caller's strings without copying, so they are
        // used up and freed within the constructor.
        BIO* certificate = BIO_new_mem_buf(certificatePem.data(), static_cast<int>(certificatePem.size()));
        BIO* key = BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size()));
        X509* x509 = PEM_read_bio_X509(certificate, nullptr, nullptr, nullptr);
        EVP_PKEY* privateKey = PEM_read_bio_PrivateKey(key, nullptr, nullptr, nullptr);
        // The certificate goes in before the key, so OpenSSL also refuses a key that does not
        // belong to it. The context takes its own references, which is why both objects can be
        // freed below.
        ready_ = context_ != nullptr && x509 != nullptr && privateKey != nullptr &&
                 SSL_CTX_use_certificate(context_, x509) == 1 && SSL_CTX_use_PrivateKey(context_, privateKey) == 1;
        X509_free(x509);
        EVP_PKEY_free(privateKey);
        BIO_free(certificate);
        BIO_free(key);

        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        // The address still has port 0, so bind lets the system choose and getsockname fetches the
        // choice. The chain stops at the first failure, and then no acceptor thread starts.
        ready_ = ready_ && listener_ >= 0 && bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                 listen(listener_, 8) == 0 &&
                 getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0;
        port_ = ntohs(address.sin_port);
        if (ready_)
        {
            acceptor_ = std::thread([this] { Accept(); });
        }
    }
    ~TlsRelay()
    {
        // Set before the listener is shut down, so that the acceptor finds the flag when it wakes.
        stopping_ = true;
        if (listener_ >= 0)
        {
            shutdown(listener_, SHUT_RDWR);
        }
        if (acceptor_.joinable())
        {
            acceptor_.join();
        }
        // The acceptor has ended, so no relay can be added any more. The threads are moved out
        // under the lock and joined without holding it.
        std::vector<std::thread> relays;
        {
            std::lock_guard lock(mutex_);
            relays.swap(relays_);
        }
        for (std::thread& relay : relays)
        {
            relay.join();
        }
        // Closed only after the acceptor has ended, since it polls this descriptor; the context
        // likewise outlives every relay that uses it.
        if (listener_ >= 0)
        {
            close(listener_);
        }
        SSL_CTX_free(context_);
    }
    TlsRelay(const TlsRelay&) = delete;
    TlsRelay& operator=(const TlsRelay&) = delete;

    bool Ready() const { return ready_; }
    std::uint16_t Port() const { return port_; }

private:
    void Accept()
    {
        while (!stopping_)
        {
            pollfd waiting{listener_, POLLIN, 0};
            // The 100 ms limit makes the loop look at the stop flag again even when no client
            // comes.
            if (poll(&waiting, 1, 100) <= 0 || (waiting.revents & POLLIN) == 0)
            {
                continue;
            }
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0)
            {
                continue;
            }
            // Finished relays stay in the list as well; the destructor joins them all.
            std::lock_guard lock(mutex_);
            relays_.emplace_back([this, client] { Relay(client); });
        }
    }

    void Relay(int client)
    {
        SSL* tls = SSL_new(context_);
        SSL_set_fd(tls, client);
        const int upstream = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(target_);
        // The target is contacted only after the handshake succeeds, so a client that fails it
        // never reaches the plain server.
        if (SSL_accept(tls) == 1 && upstream >= 0 &&
            connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0)
        {
            Pump(tls, client, upstream);
        }
        SSL_shutdown(tls);
        SSL_free(tls);
        if (upstream >= 0)
        {
            close(upstream);
        }
        // SSL_set_fd does not hand over the descriptor, so SSL_free leaves it open and it is
        // closed here.
        close(client);
    }

    // Copies both ways until either side closes or the relay stops.
    void Pump(SSL* tls, int client, int upstream)
    {
        char buffer[16384];
        while (!stopping_)
        {
            pollfd sides[2] = {{client, POLLIN, 0}, {upstream, POLLIN, 0}};
            // Bytes OpenSSL has already decrypted are invisible to poll, so waiting on the socket
            // could stall them. When some are pending, poll is skipped, revents stays 0 and only
            // the client side is served in this round.
            if (SSL_pending(tls) == 0 && poll(sides, 2, 100) <= 0)
            {
                continue;
            }
            // Hang-ups and errors count as readable, so that the read reports the end and the loop
            // finishes.
            if (SSL_pending(tls) > 0 || (sides[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            {
                const int read = SSL_read(tls, buffer, sizeof(buffer));
                if (read <= 0 || !SendAll(upstream, buffer, static_cast<std::size_t>(read)))
                {
                    return;
                }
            }
            if ((sides[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            {
                const ssize_t read = recv(upstream, buffer, sizeof(buffer), 0);
                if (read <= 0 || SSL_write(tls, buffer, static_cast<int>(read)) != read)
                {
                    return;
                }
            }
        }
    }

    // Repeats because send may take only a part: of 10000 bytes with 6000 taken, the next call
    // offers the remaining 4000. MSG_NOSIGNAL turns a closed peer into a false result instead of a
    // SIGPIPE that could end the test program.
    static bool SendAll(int socket, const char* data, std::size_t size)
    {
        while (size > 0)
        {
            const ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
            if (sent <= 0)
            {
                return false;
            }
            data += sent;
            size -= static_cast<std::size_t>(sent);
        }
        return true;
    }

    std::uint16_t target_;
    std::uint16_t port_ = 0;
    SSL_CTX* context_ = nullptr;
    int listener_ = -1;
    bool ready_ = false;
    // Written by the destructor's thread and read by the acceptor and the relays without the
    // mutex, hence atomic.
    std::atomic<bool> stopping_{false};
    // Guards relays_.
    std::mutex mutex_;
    std::vector<std::thread> relays_;
    std::thread acceptor_;
};

} // namespace Orvex::Tests
