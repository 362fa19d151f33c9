#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The small read-only HTTP/1.1 file server through which players on the local network
// watch a LAN broadcast: it serves the playlist "index.m3u8" and the "segment-*.ts"
// files of one folder, with byte ranges, one request per connection. Each worker
// serves one client at a time; further connections wait in the listen backlog.
namespace Orvex::Native::Output
{

struct ZadoRudHttpServerConfig
{
    std::filesystem::path rootDirectory; // absolute; created when missing
    std::wstring bindAddress;            // numeric; empty listens on every address
    std::uint16_t port = 0;
    std::uint32_t maxClients = 0;
};

struct ZadoRudHttpServerResult
{
    bool started = false;
    std::int32_t nativeError = 0;
    std::wstring message; // English, no key
    std::wstring playbackUrl;
};

// The URL host of a bind address: the machine's name for the wildcard addresses,
// an IPv6 literal in brackets, anything else unchanged.
std::wstring ZadoRudPlaybackHost(const std::wstring& bindAddress);

class ZadoRudHttpServer
{
public:
    ZadoRudHttpServer() = default;
    ~ZadoRudHttpServer();
    ZadoRudHttpServer(const ZadoRudHttpServer&) = delete;
    ZadoRudHttpServer& operator=(const ZadoRudHttpServer&) = delete;

    // Stops a running server first.
    ZadoRudHttpServerResult Start(ZadoRudHttpServerConfig config);
    void Stop();
    std::wstring PlaybackUrl() const;
    std::size_t WorkerCount() const;
    std::uint32_t ListenBacklog() const;

private:
    void StopInternal();
    void WorkerMain();
    void ServeClient(std::int64_t socket);

    std::mutex lifecycleMutex_;
    mutable std::mutex stateMutex_;
    ZadoRudHttpServerConfig config_;
    std::int64_t listenSocket_ = -1;
    std::uint32_t backlog_ = 0;
    bool running_ = false;
    std::atomic<bool> stopRequested_{false};
    std::wstring playbackUrl_;
    std::vector<std::thread> workers_;
};

} // namespace Orvex::Native::Output
