/*
 * Writes a private nginx configuration, runs the server as a child process and reads back what it
 * recorded. The constructor only prepares the folder, Start launches nginx and waits until its
 * port answers, and the recording queries then look at the disk. The folder is the shared state:
 * configuration, logs and recordings all live below it, so the queries also work after the server
 * has ended.
 */
#pragma once

// nginx with its RTMP module from a private prefix for tests that stream over RTMP on
// loopback: one live application "app" that records every stream, started by the
// object and killed with it.

#include "foundation/process/ChildProcess.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace Orvex::Tests
{

namespace NginxDetail
{
namespace fs = std::filesystem;
namespace Process = Orvex::Platform::Process;

// Connecting is the whole test: no RTMP is spoken and the probe is closed at once. A refused
// connection or a failed socket gives false.
inline bool Accepts(std::uint16_t port)
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool connected = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(probe);
    return connected;
}

class NginxRtmp
{
public:
    NginxRtmp(const fs::path& folder, std::uint16_t port) : folder_(folder), port_(port)
    {
        // The configuration names both folders, and the recording queries iterate over rec, so
        // they must exist before either is used.
        fs::create_directories(folder_ / "rec");
        fs::create_directories(folder_ / "logs");
        // With daemon and master process off, the started child is itself the server, so ending
        // that child ends nginx. The temporary stream closes at the end of the statement, leaving
        // the file complete before Start can read it.
        std::ofstream(folder_ / "nginx.conf")
            << "load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;\n"
            << "daemon off;\nmaster_process off;\n"
            << "error_log " << (folder_ / "logs" / "error.log").string() << ";\n"
            << "pid " << (folder_ / "logs" / "nginx.pid").string() << ";\n"
            << "events { worker_connections 64; }\n"
            << "rtmp { server { listen 127.0.0.1:" << port_ << "; application app { live on; record all; "
            << "record_path " << (folder_ / "rec").string() << "; record_unique on; } } }\n";
    }
    ~NginxRtmp() { Kill(); }

    // True once the port accepts connections. False comes at once when the launch reports an
    // error, or after about 20 seconds without an answer; in that second case the child is left to
    // Kill or the destructor.
    bool Start()
    {
        Process::ChildProcessStartRequest request;
        request.executable = "/usr/sbin/nginx";
        request.workingDirectory = folder_;
        request.arguments = {L"-p", folder_.wstring(),
                             L"-c", (folder_ / "nginx.conf").wstring(),
                             L"-e", (folder_ / "logs" / "error.log").wstring()};
        std::uint32_t error = 0;
        process_ = Process::ChildProcess::Start(request, error);
        if (error != 0)
        {
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (Accepts(port_))
            {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // Ends the server; its recordings stay. Start may run it again.
    void Kill() { process_.TerminateAndWait(0, 20'000); }

    // The recorded files, oldest first.
    std::vector<fs::path> Recordings() const
    {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder_ / "rec"))
        {
            files.push_back(entry.path());
        }
        // Directory iteration has no defined order, so the last write time decides it.
        std::sort(files.begin(), files.end(),
                  [](const fs::path& a, const fs::path& b) { return fs::last_write_time(a) < fs::last_write_time(b); });
        return files;
    }
    // Sum of the current file sizes, 0 while nothing is recorded; two files of 300 and 200 bytes
    // give 500.
    std::uintmax_t RecordedBytes() const
    {
        std::uintmax_t bytes = 0;
        for (const auto& entry : fs::directory_iterator(folder_ / "rec"))
        {
            bytes += entry.file_size();
        }
        return bytes;
    }

private:
    fs::path folder_;
    std::uint16_t port_;
    Process::ChildProcess process_;
};

} // namespace NginxDetail

using NginxDetail::NginxRtmp;

// True when nginx's RTMP module is installed (scripts/setup installs it).
inline bool NginxRtmpAvailable()
{
    // The same path stands in the configuration's load_module line; change both together.
    return std::filesystem::exists("/usr/lib/nginx/modules/ngx_rtmp_module.so");
}

} // namespace Orvex::Tests
