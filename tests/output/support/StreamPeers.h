/*
 * Starts the receiving ends for network output, stops them and checks what they recorded. Most
 * peers are child processes whose handle passes to the caller, while DatagramReceiver is a thread
 * within the test process. The order for a test is to start the peer, wait until its port is
 * bound, stream, end the receiver and only then examine the file, which is not complete before
 * that. A child that fails to start is reported as a failed expectation, except in TlsFrontEnd,
 * which returns false.
 */
#pragma once

// The peers network output tests stream to, all on loopback and stopped by their process:
// ffmpeg receivers, a datagram receiver that strips RTP headers, an HLS upload sink,
// nginx's RTMP module and a TLS front end for RTMPS.

#include "foundation/process/ChildProcess.h"
#include "tests/output/MuxSessionHarness.h"
#include "tests/support/NginxRtmp.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Orvex::Tests::Output::Mux
{

// Whether a loopback socket is bound to `port` ("tcp": listening, "udp": bound), from
// the kernel's table.
inline bool PortIsBound(const char* protocol, std::uint16_t port)
{
    std::ifstream table(std::string("/proc/net/") + protocol);
    std::string line;
    // The first line of the table holds column titles and is dropped.
    std::getline(table, line);
    char wanted[8];
    // The kernel prints ports as four upper-case hex digits after a colon: 1935 becomes ":078F".
    std::snprintf(wanted, sizeof(wanted), ":%04X", port);
    while (std::getline(table, line))
    {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // Compares only the end of the local address, so a socket on any IPv4 address with this
        // port counts. State 0A is LISTEN, which keeps established TCP connections on the same
        // port from matching. UDP has no such state, so being listed is enough.
        if (local.size() >= 5 && local.compare(local.size() - 5, 5, wanted) == 0 &&
            (std::strcmp(protocol, "udp") == 0 || state == "0A"))
        {
            return true;
        }
    }
    return false;
}

inline Process::ChildProcess StartFfmpeg(const fs::path& folder, std::vector<std::wstring> arguments)
{
    Process::ChildProcessStartRequest request;
    request.executable = ORVEX_TEST_FFMPEG_PROGRAM;
    request.workingDirectory = folder;
    // Only errors are printed, and -y lets ffmpeg overwrite an existing file where it would
    // otherwise ask and wait. The caller's inputs and outputs follow these global options.
    request.arguments = {L"-v", L"error", L"-y"};
    request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    std::uint32_t error = 0;
    Process::ChildProcess child = Process::ChildProcess::Start(request, error);
    EXPECT_EQ(error, 0u);
    return child;
}

// Ends an ffmpeg receiver so that it closes its file.
inline void FinishReceiver(Process::ChildProcess& receiver)
{
    ::kill(static_cast<pid_t>(receiver.Snapshot().processId), SIGTERM);
    // On SIGTERM ffmpeg finishes the output and writes its trailer, which a hard kill would
    // prevent. Waiting for the exit is what makes the file ready to be probed.
    EXPECT_EQ(receiver.WaitForExit(20'000).status, Process::ProcessWaitStatus::Exited);
}

inline void ExpectVideoAndAudio(const fs::path& file)
{
    const auto facts = Probe(file);
    // ASSERT and not EXPECT, because the at() below throws when there is no video stream.
    ASSERT_EQ(facts.count("video.codec"), 1u) << file;
    EXPECT_EQ(facts.at("video.codec"), "h264");
    EXPECT_GT(Number(facts, "video.frames"), 30) << file;
    EXPECT_EQ(facts.count("audio.codec"), 1u) << file;
}

// A datagram receiver of the test kit: writes every datagram on a loopback port into a
// file, without the first `headerBytes` of each (12 strips the RTP header).
class DatagramReceiver
{
public:
    // Binds before the thread starts, so Bound already has its final value when the constructor
    // returns, and the kernel queues datagrams from that moment on.
    DatagramReceiver(std::uint16_t port, fs::path file, std::size_t headerBytes)
        : socket_(::socket(AF_INET, SOCK_DGRAM, 0)), out_(file, std::ios::binary), headerBytes_(headerBytes)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        // Asks for 8 MiB so that a burst can wait in the kernel while the thread writes to disk;
        // the system may grant less.
        const int size = 8 << 20;
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
        bound_ = ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        // Reading gives up after 50 ms so that the loop looks at stop_ again even when nothing
        // arrives. Without it, Finish could block forever in join.
        timeval wait{0, 50'000};
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof(wait));
        thread_ = std::thread(
            [this]
            {
                // Larger than any UDP payload, so no datagram is truncated.
                std::vector<char> datagram(65536);
                while (!stop_)
                {
                    const ssize_t got = ::recv(socket_, datagram.data(), datagram.size(), 0);
                    // recv returns -1 on a time-out, so the comparison has to be signed: as an
                    // unsigned number -1 would pass for a huge datagram. With 12 header bytes, a
                    // datagram of 1,328 bytes adds 1,316 to the file and one of 12 or fewer adds
                    // nothing.
                    if (got > static_cast<ssize_t>(headerBytes_))
                    {
                        out_.write(datagram.data() + headerBytes_, got - static_cast<ssize_t>(headerBytes_));
                    }
                }
            });
    }
    ~DatagramReceiver() { Finish(); }

    bool Bound() const { return bound_; }
    // Can be called again, as the destructor does: after the first join the thread is no longer
    // joinable. The file and socket are closed only after the join, because the thread uses both
    // until then.
    void Finish()
    {
        stop_ = true;
        if (thread_.joinable())
        {
            thread_.join();
            out_.close();
            ::close(socket_);
        }
    }

private:
    int socket_;
    std::ofstream out_;
    std::size_t headerBytes_;
    bool bound_ = false;
    // Written by the test's thread and read by the receiver's, hence atomic.
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// An upload endpoint for HLS: every PUT lands as a file below `folder`.
inline Process::ChildProcess StartPutSink(const fs::path& folder, std::uint16_t port)
{
    // Accepts chunked bodies as well as those with a Content-Length. Each body goes to a .part
    // file that is then renamed into place, so a test that polls the folder does not see a
    // half-written segment or playlist. The empty reply states its length, because an HTTP/1.1
    // client keeps the connection open and would otherwise wait for more.
    static const char* script = R"(
import http.server, os, sys
root = sys.argv[1]
class Sink(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def do_PUT(self):
        path = os.path.join(root, self.path.lstrip('/'))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        body = b''
        if self.headers.get('Transfer-Encoding', '').lower() == 'chunked':
            while True:
                size = int(self.rfile.readline().strip(), 16)
                if size == 0:
                    self.rfile.readline()
                    break
                body += self.rfile.read(size)
                self.rfile.readline()
        else:
            body = self.rfile.read(int(self.headers.get('Content-Length', '0')))
        with open(path + '.part', 'wb') as out:
            out.write(body)
        os.replace(path + '.part', path)
        self.send_response(201)
        self.send_header('Content-Length', '0')
        self.end_headers()
    do_POST = do_PUT
    def log_message(self, *args):
        pass
http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[2])), Sink).serve_forever()
)";
    Process::ChildProcessStartRequest request;
    request.executable = "/usr/bin/python3";
    request.workingDirectory = folder;
    // Behind -c the remaining arguments arrive as sys.argv[1] and sys.argv[2], the root folder and
    // the port.
    request.arguments = {L"-c", Wide(script), folder.wstring(), std::to_wstring(port)};
    std::uint32_t error = 0;
    // Returns once the process exists, which may be before Python listens; the port has to be
    // awaited before the first upload.
    Process::ChildProcess child = Process::ChildProcess::Start(request, error);
    EXPECT_EQ(error, 0u);
    return child;
}

using NginxRtmpServer = Orvex::Tests::NginxRtmp;

// A TLS listener in front of a plain TCP server (socat with a certificate made for the
// occasion), the way an RTMPS ingest sits in front of its RTMP server.
class TlsFrontEnd
{
public:
    TlsFrontEnd(const fs::path& folder, std::uint16_t port, std::uint16_t backendPort)
        : folder_(folder), port_(port), backendPort_(backendPort)
    {
    }

    bool Start()
    {
        fs::create_directories(folder_);
        Process::ProcessRunRequest certificate;
        certificate.executable = "/usr/bin/openssl";
        certificate.workingDirectory = folder_;
        // A self-signed certificate valid for one day. With -nodes the key is stored without a
        // passphrase, so socat can load it unattended, and the relative names put both files into
        // folder_.
        certificate.arguments = {L"req",   L"-x509",         L"-newkey", L"rsa:2048", L"-nodes", L"-days",   L"1",
                                 L"-subj", L"/CN=127.0.0.1", L"-keyout", L"key.pem",  L"-out",   L"cert.pem"};
        certificate.timeoutMilliseconds = 60'000;
        Process::Run(certificate);
        // Success is judged by the two files and not by the run's result, since socat needs both
        // of them.
        if (!fs::exists(folder_ / "cert.pem") || !fs::exists(folder_ / "key.pem"))
        {
            return false;
        }
        Process::ChildProcessStartRequest request;
        request.executable = "/usr/bin/socat";
        request.workingDirectory = folder_;
        // With fork, socat serves each connection in a process of its own and keeps listening, so
        // a client can reconnect. verify=0 means that no certificate is asked of the client.
        request.arguments = {Wide("OPENSSL-LISTEN:" + std::to_string(port_) +
                                  ",bind=127.0.0.1,reuseaddr,fork,verify=0,cert=" + (folder_ / "cert.pem").string() +
                                  ",key=" + (folder_ / "key.pem").string()),
                             Wide("TCP:127.0.0.1:" + std::to_string(backendPort_))};
        std::uint32_t error = 0;
        process_ = Process::ChildProcess::Start(request, error);
        // Waits until the port is listening, so a caller that gets true can connect at once.
        return error == 0 && WaitFor([this] { return PortIsBound("tcp", port_); }, 20s);
    }

    void Stop() { process_.TerminateAndWait(0, 20'000); }

private:
    fs::path folder_;
    std::uint16_t port_;
    std::uint16_t backendPort_;
    Process::ChildProcess process_;
};

} // namespace Orvex::Tests::Output::Mux
