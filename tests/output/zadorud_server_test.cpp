/*
 * Runs a ZadoRudHttpServer on a loopback port and checks its raw HTTP answers, from status lines
 * and headers down to body bytes. The fixture fills a temporary folder and starts the server. Each
 * test then sends hand-written requests through Get or Exchange and cuts the answers apart with
 * StatusLine and Body. Exchange reads until the connection closes, so the tests depend on the
 * server closing it after its answer. The last test needs no running server and checks refused
 * settings and the host put into playback URLs.
 */
#include "runtime/output/ZadoRudHttpServer.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace
{

using namespace Orvex::Native::Output;
namespace fs = std::filesystem;

using Orvex::Tests::FreeLoopbackPort;

// One raw request over loopback; the whole answer until the server closes.
std::string Exchange(std::uint16_t port, const std::string& request)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    // Bounds each recv to 30 seconds. Without it a server that kept the connection open would hang
    // the whole test run.
    timeval timeout{30, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0)
    {
        ::close(socket);
        // Returned like an ordinary answer rather than asserted, because RestartsAndStops expects
        // exactly this text once the server is stopped.
        return "connect failed";
    }
    ::send(socket, request.data(), request.size(), MSG_NOSIGNAL);
    std::string answer;
    char buffer[4096];
    ssize_t got = 0;
    // Ends on 0 when the server closes and on -1 after a timeout or reset. Whatever arrived before
    // that is still returned.
    while ((got = ::recv(socket, buffer, sizeof(buffer), 0)) > 0)
    {
        answer.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(socket);
    return answer;
}

// The target goes into the request line untouched, so tests can send forms a normal client would
// clean up, such as "/../index.m3u8". Each entry in headers must bring its own line end, since
// only the closing blank line is added here.
std::string Get(std::uint16_t port, const std::string& target, const std::string& headers = "",
                const std::string& method = "GET")
{
    return Exchange(port, method + " " + target + " HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n");
}

// Without a line end, find gives npos and the whole text comes back, so "connect failed" shows up
// unchanged in a failed comparison.
std::string StatusLine(const std::string& answer)
{
    return answer.substr(0, answer.find("\r\n"));
}

// The 4 skips the blank line's own bytes. An answer without a blank line also yields an empty
// body, so an empty result alone does not prove that the header was complete.
std::string Body(const std::string& answer)
{
    const std::size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// The server is declared after the folder and is therefore destroyed first, so the files outlive
// the server that reads them.
class ZadoRudHttpServerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string segment;
        for (int i = 0; i < 1000; ++i)
        {
            // Byte i holds the digit i % 10, which lets a test recognise an offset from the
            // content: bytes 990 to 999 read "0123456789".
            segment.push_back(static_cast<char>('0' + i % 10));
        }
        // Each of these streams is a temporary that closes at the end of its statement, so the
        // files are complete before the server starts.
        std::ofstream(folder_.Path() / "segment-1.ts", std::ios::binary) << segment;
        std::ofstream(folder_.Path() / "index.m3u8") << "#EXTM3U\n";
        std::ofstream(folder_.Path() / "segment-0.ts");
        // This file exists although its name has no number, so the 404 expected for it later must
        // come from the name and not from a missing file.
        std::ofstream(folder_.Path() / "segment-.ts") << "x";
        // The port is chosen before the server binds it, so another process can take it in
        // between. A failed start is retried with a new port.
        for (int attempt = 0; attempt < 20 && !started_; ++attempt)
        {
            port_ = FreeLoopbackPort();
            started_ = server_.Start({folder_.Path(), L"127.0.0.1", port_, 4}).started;
        }
        ASSERT_TRUE(started_);
    }

    Orvex::Tests::TemporaryFolder folder_;
    ZadoRudHttpServer server_;
    std::uint16_t port_ = 0;
    bool started_ = false;
};

TEST_F(ZadoRudHttpServerTest, ServesThePlaylistAndSegments)
{
    // The bare root stands for the playlist, and a query string does not change which file is
    // meant.
    for (const char* target : {"/", "/?x=1", "/index.m3u8?y"})
    {
        const std::string answer = Get(port_, target);
        EXPECT_EQ(StatusLine(answer), "HTTP/1.1 200 OK") << target;
        EXPECT_NE(answer.find("Content-Type: application/vnd.apple.mpegurl\r\n"), std::string::npos);
        EXPECT_NE(answer.find("Cache-Control: no-cache, no-store, must-revalidate\r\n"), std::string::npos);
        EXPECT_EQ(Body(answer), "#EXTM3U\n");
    }
    const std::string segment = Get(port_, "/segment-1.ts");
    EXPECT_EQ(StatusLine(segment), "HTTP/1.1 200 OK");
    EXPECT_NE(segment.find("Content-Type: video/mp2t\r\n"), std::string::npos);
    EXPECT_NE(segment.find("Cache-Control: public, max-age=30\r\n"), std::string::npos);
    EXPECT_NE(segment.find("Content-Length: 1000\r\n"), std::string::npos);
    EXPECT_EQ(Body(segment).size(), 1000u);

    // HEAD must announce the length that GET would send, yet carry no body.
    const std::string head = Get(port_, "/segment-1.ts", "", "HEAD");
    EXPECT_NE(head.find("Content-Length: 1000\r\n"), std::string::npos);
    EXPECT_EQ(Body(head), "");
}

TEST_F(ZadoRudHttpServerTest, ByteRanges)
{
    struct Case
    {
        std::string header;
        std::string status;
        // Empty means that the answer must have no Content-Range header.
        std::string contentRange;
        std::size_t length;
    };
    // Both ends of a range are inclusive, so 0-99 is 100 bytes and 990- runs to 999 and gives 10.
    // An end past the file is cut to 999. The last four are ignored and the whole file is sent
    // with 200: a start at 1000 is just past the last byte, and the others are a suffix range, a
    // reversed range and a header without the space after its colon.
    const Case cases[] = {
        {"Range: bytes=0-99\r\n", "HTTP/1.1 206 Partial Content", "0-99/1000", 100},
        {"RANGE: bytes=990-\r\n", "HTTP/1.1 206 Partial Content", "990-999/1000", 10},
        {"Range: bytes=0-5000\r\n", "HTTP/1.1 206 Partial Content", "0-999/1000", 1000},
        {"Range: bytes=1000-\r\n", "HTTP/1.1 200 OK", "", 1000},
        {"Range: bytes=-100\r\n", "HTTP/1.1 200 OK", "", 1000},
        {"Range: bytes=50-10\r\n", "HTTP/1.1 200 OK", "", 1000},
        {"Range:bytes=0-99\r\n", "HTTP/1.1 200 OK", "", 1000},
    };
    for (const Case& c : cases)
    {
        const std::string answer = Get(port_, "/segment-1.ts", c.header);
        EXPECT_EQ(StatusLine(answer), c.status) << c.header;
        // Compares two truth values, so both a missing and an unexpected header fail.
        EXPECT_EQ(answer.find("Content-Range: ") != std::string::npos, !c.contentRange.empty()) << c.header;
        if (!c.contentRange.empty())
        {
            EXPECT_NE(answer.find("Content-Range: bytes " + c.contentRange + "\r\n"), std::string::npos);
        }
        EXPECT_EQ(Body(answer).size(), c.length) << c.header;
    }
    EXPECT_EQ(Body(Get(port_, "/segment-1.ts", "Range: bytes=990-\r\n")), "0123456789");
    // In an empty file even offset 0 lies past the end, so the range is ignored like the one
    // starting at 1000.
    const std::string empty = Get(port_, "/segment-0.ts", "Range: bytes=0-9\r\n");
    EXPECT_EQ(StatusLine(empty), "HTTP/1.1 200 OK");
    EXPECT_NE(empty.find("Content-Length: 0\r\n"), std::string::npos);
}

TEST_F(ZadoRudHttpServerTest, RefusesWhatItDoesNotServe)
{
    // The last target has an accepted name but no file behind it. "index.m3u8" names a real file
    // but lacks the leading slash.
    for (const char* target :
         {"/segment-.ts", "/%2e%2e/x", "/a/b.ts", "/../index.m3u8", "index.m3u8", "/notes.txt", "/segment-9.ts"})
    {
        const std::string answer = Get(port_, target);
        EXPECT_EQ(StatusLine(answer), "HTTP/1.1 404 Not Found") << target;
        EXPECT_EQ(Body(answer), "404 Not Found\n") << target;
    }
    EXPECT_EQ(StatusLine(Get(port_, "/", "", "POST")), "HTTP/1.1 405 Method Not Allowed");
    // Method names are case sensitive, so lower-case "get" is refused like POST.
    EXPECT_EQ(StatusLine(Get(port_, "/", "", "get")), "HTTP/1.1 405 Method Not Allowed");
    EXPECT_EQ(StatusLine(Exchange(port_, "GET /index.m3u8\r\n\r\n")), "HTTP/1.1 400 Bad Request");
    // A request that never ends its header is read up to its limit, then answered.
    // (Exactly as many bytes as the server reads, so that nothing unread resets the
    // connection before the answer arrives.)
    const std::string start = "GET /index.m3u8 HTTP/1.1\r\nX: ";
    // The start is 29 bytes long, so 16,355 letters fill it up to 16,384.
    EXPECT_EQ(StatusLine(Exchange(port_, start + std::string(16'384 - start.size(), 'a'))), "HTTP/1.1 200 OK");

    // The playlist disappears while the server runs, and the next request must notice it.
    fs::remove(folder_.Path() / "index.m3u8");
    EXPECT_EQ(StatusLine(Get(port_, "/")), "HTTP/1.1 404 Not Found");
}

TEST_F(ZadoRudHttpServerTest, RestartsAndStops)
{
    EXPECT_EQ(server_.PlaybackUrl(), L"http://127.0.0.1:" + std::to_wstring(port_) + L"/index.m3u8");
    EXPECT_EQ(server_.WorkerCount(), 4u);
    EXPECT_EQ(server_.ListenBacklog(), 4u);
    // Starts again on the same port without a Stop in between. Asking for 200 workers shows the
    // two separate caps, 32 workers and a backlog of 128, where 4 gave 4 for both.
    const ZadoRudHttpServerResult again = server_.Start({folder_.Path(), L"127.0.0.1", port_, 200});
    ASSERT_TRUE(again.started) << std::string(again.message.begin(), again.message.end());
    EXPECT_EQ(server_.WorkerCount(), 32u);
    EXPECT_EQ(server_.ListenBacklog(), 128u);
    EXPECT_EQ(StatusLine(Get(port_, "/")), "HTTP/1.1 200 OK");
    server_.Stop();
    // A second Stop on a stopped server must do no harm.
    server_.Stop();
    EXPECT_TRUE(server_.PlaybackUrl().empty());
    EXPECT_EQ(Get(port_, "/"), "connect failed");
}

TEST(ZadoRudHttpServer, SettingsAndHosts)
{
    ZadoRudHttpServer server;
    // Each of these three calls spoils one value of an otherwise accepted set: a relative folder,
    // port 0, then 0 workers.
    EXPECT_EQ(server.Start({"relative", L"", 8080, 4}).message, L"ZadoRUD settings are incomplete.");
    EXPECT_EQ(server.Start({"/tmp", L"", 0, 4}).message, L"ZadoRUD settings are incomplete.");
    EXPECT_EQ(server.Start({"/tmp", L"", 8080, 0}).message, L"ZadoRUD settings are incomplete.");
    EXPECT_EQ(server.Start({"/tmp", L"not-an-address", 8080, 4}).message,
              L"ZadoRUD could not use the selected address or port.");
    // An IPv6 address needs brackets in a URL, or its colons would run into the port. One that
    // already has them must not get a second pair.
    EXPECT_EQ(ZadoRudPlaybackHost(L"::1"), L"[::1]");
    EXPECT_EQ(ZadoRudPlaybackHost(L"[::1]"), L"[::1]");
    EXPECT_EQ(ZadoRudPlaybackHost(L"192.168.1.4"), L"192.168.1.4");
    // Zeroed so that a failed gethostname leaves an empty name, for which localhost is expected
    // below.
    char name[256] = {};
    ::gethostname(name, sizeof(name));
    const std::string host(name);
    const std::wstring expected = host.empty() ? L"localhost" : std::wstring(host.begin(), host.end());
    // A wildcard address tells a server where to listen but gives a player nothing to connect to,
    // so the machine's name takes its place.
    for (const wchar_t* wildcard : {L"", L"0.0.0.0", L"::"})
    {
        EXPECT_EQ(ZadoRudPlaybackHost(wildcard), expected);
    }
}

} // namespace
