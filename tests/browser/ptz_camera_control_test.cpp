/*
 * Tests PTZ camera commands against small servers on the loopback interface that keep what really
 * arrives. ViscaCamera takes UDP datagrams and CgiCamera answers HTTP requests with a set status,
 * both on ports the system picks. Camera builds the settings and Ptz the command;
 * ExecutePtzCommand turns the two into traffic, and the tests then compare the received bytes or
 * request lines. Other tests cover the reading of words and addresses, refusals that must send
 * nothing, and commands going through a provider that reports them in its health.
 */
#include "runtime/browser/BrowserProvider.h"
#include "runtime/browser/BrowserPtzControl.h"
#include "runtime/browser/BrowserSourceSettings.h"
#include "tests/support/LoopbackPort.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Browser;
using namespace Orvex::Native::Runtime::Providers;

// A loopback UDP socket standing in for a VISCA camera.
class ViscaCamera
{
public:
    // Port 0 in the zeroed address lets the system pick a free port, which getsockname then reads
    // back, so tests running side by side do not collide.
    ViscaCamera()
    {
        socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~ViscaCamera() { ::close(socket_); }

    std::uint16_t Port() const { return port_; }

    // The next datagram, or nothing after two seconds.
    std::vector<std::uint8_t> Receive() const
    {
        // The socket is bound in the constructor, so a datagram sent before this call waits in its
        // queue, and sender and receiver can share one thread. When nothing was sent, the call
        // costs the whole two seconds.
        pollfd ready{socket_, POLLIN, 0};
        if (::poll(&ready, 1, 2000) != 1)
        {
            return {};
        }
        std::vector<std::uint8_t> bytes(1024);
        const ssize_t size = ::recv(socket_, bytes.data(), bytes.size(), 0);
        bytes.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
        return bytes;
    }

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

// A loopback HTTP listener standing in for a camera's CGI interface: it records each
// request's head and answers with the status it is given.
class CgiCamera
{
public:
    // The thread starts last, when the listener is ready and the port known, because Serve uses
    // the listener at once. Connections made before the first accept wait in the backlog.
    explicit CgiCamera(int status) : status_(status)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        ::listen(listener_, 4);
        socklen_t length = sizeof(address);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~CgiCamera()
    {
        // The order matters: an idle Serve sees the flag within about 50 milliseconds, the length
        // of its poll, join waits for it to leave the loop, and only then is the socket it was
        // polling closed.
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }

    std::uint16_t Port() const { return port_; }
    std::vector<std::string> Requests() const
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void Serve()
    {
        while (!stop_)
        {
            pollfd ready{listener_, POLLIN, 0};
            if (::poll(&ready, 1, 50) != 1)
            {
                continue;
            }
            const int connection = ::accept(listener_, nullptr, nullptr);
            std::string head;
            char buffer[1024];
            // A request head can arrive in several pieces, so reading goes on until the blank line
            // that ends it, or until the client closes or an error occurs.
            while (head.find("\r\n\r\n") == std::string::npos)
            {
                const ssize_t size = ::recv(connection, buffer, sizeof(buffer), 0);
                if (size <= 0)
                {
                    break;
                }
                head.append(buffer, static_cast<std::size_t>(size));
            }
            {
                // Stored before the answer is sent, so once a command has its reply,
                // Requests().back() is already that request.
                std::lock_guard lock(mutex_);
                requests_.push_back(head);
            }
            const std::string answer =
                "HTTP/1.1 " + std::to_string(status_) + " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
            ::close(connection);
        }
    }

    int status_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
};

PtzSourceSettings Camera(std::wstring type, std::uint32_t port)
{
    PtzSourceSettings settings;
    settings.deviceType = std::move(type);
    settings.address = L"127.0.0.1";
    settings.port = port;
    return settings;
}

// The tests use kind 200 for a move, 201 for a stop, 202 for a zoom and 203 for a connection test.
// Speed 0, the default, does not mean standing still: a move then uses the configured ptzSpeed.
SourceProviderCommand Ptz(std::uint32_t kind, std::wstring word = {}, std::int32_t speed = 0)
{
    SourceProviderCommand command;
    command.kind = kind;
    command.text = std::move(word);
    command.intArgument0 = speed;
    return command;
}

TEST(PtzCameraControl, WordsAndHostsAreReadAsCamerasAreAddressed)
{
    PtzMoveDirection move{};
    EXPECT_TRUE(TryParsePtzMoveDirection(L"  Up-Left ", move));
    EXPECT_EQ(move, PtzMoveDirection::UpLeft);
    EXPECT_TRUE(TryParsePtzMoveDirection(L"UPLEFT", move));
    EXPECT_EQ(move, PtzMoveDirection::UpLeft);
    EXPECT_TRUE(TryParsePtzMoveDirection(L"center", move));
    EXPECT_EQ(move, PtzMoveDirection::Stop);
    EXPECT_FALSE(TryParsePtzMoveDirection(L"sideways", move));
    PtzZoomDirection zoom{};
    EXPECT_TRUE(TryParsePtzZoomDirection(L"Tele", zoom));
    EXPECT_EQ(zoom, PtzZoomDirection::In);
    EXPECT_FALSE(TryParsePtzZoomDirection(L"closer", zoom));

    for (const wchar_t* address : {L"camera.local", L" camera.local:8080 ", L"http://admin:pw@camera.local:81/ui?x#y"})
    {
        EXPECT_EQ(ExtractNetworkHost(address), L"camera.local") << address;
    }
    // Brackets mark where an IPv6 address ends and a port begins; without them the colons all
    // belong to the address.
    EXPECT_EQ(ExtractNetworkHost(L"[fe80::1]:52381"), L"fe80::1");
    EXPECT_EQ(ExtractNetworkHost(L"fe80::1"), L"fe80::1");

    // A port is left out when it is 0 or the scheme's own default, so https with 443 loses it
    // while https with 80 keeps it. A missing scheme becomes http, and a blank address gives an
    // empty base.
    const struct
    {
        const wchar_t* address;
        std::uint32_t port;
        const wchar_t* base;
    } bases[] = {
        {L"https://camera.local", 80, L"https://camera.local:80"},
        {L"https://camera.local", 443, L"https://camera.local"},
        {L"https://camera.local", 0, L"https://camera.local"},
        {L"http://camera.local", 8080, L"http://camera.local:8080"},
        {L"camera.local", 0, L"http://camera.local"},
        {L"  ", 80, L""},
    };
    for (const auto& b : bases)
    {
        PtzSourceSettings settings;
        settings.address = b.address;
        settings.port = b.port;
        EXPECT_EQ(BuildHttpBaseUrl(settings), b.base) << b.address << " " << b.port;
    }
}

TEST(PtzCameraControl, ViscaCamerasReceiveTheBytesOfEachCommand)
{
    ViscaCamera camera;
    const PtzSourceSettings visca = Camera(L"PtzOpticsViscaUdp", camera.Port());
    PtzSourceSettings slow = visca;
    slow.ptzSpeed = 12;
    PtzSourceSettings third = visca;
    third.cameraNumber = 3;
    using Bytes = std::vector<std::uint8_t>;
    // A message starts with 0x80 plus the camera number, so camera 3 gives 0x83, and ends with
    // 0xFF. In a move, the pan and tilt speeds stand before the two direction bytes: 30 is capped
    // at 0x18 = 24 for pan and 0x14 = 20 for tilt, and 0 becomes the configured 12 = 0x0C. A stop
    // carries speeds of zero whatever was asked.
    const struct
    {
        PtzSourceSettings settings;
        SourceProviderCommand command;
        Bytes bytes;
    } cases[] = {
        {visca, Ptz(200, L"right", 30), Bytes{0x81, 0x01, 0x06, 0x01, 0x18, 0x14, 0x02, 0x03, 0xFF}},
        {slow, Ptz(200, L"right", 0), Bytes{0x81, 0x01, 0x06, 0x01, 0x0C, 0x0C, 0x02, 0x03, 0xFF}},
        {third, Ptz(200, L"up-left", 5), Bytes{0x83, 0x01, 0x06, 0x01, 0x05, 0x05, 0x01, 0x01, 0xFF}},
        {visca, Ptz(200, L"stop", 9), Bytes{0x81, 0x01, 0x06, 0x01, 0x00, 0x00, 0x03, 0x03, 0xFF}},
        {visca, Ptz(201), Bytes{0x81, 0x01, 0x06, 0x01, 0x00, 0x00, 0x03, 0x03, 0xFF}},
        {visca, Ptz(203), Bytes{0x81, 0x01, 0x06, 0x01, 0x00, 0x00, 0x03, 0x03, 0xFF}},
        {visca, Ptz(202, L"in", 9), Bytes{0x81, 0x01, 0x04, 0x07, 0x27, 0xFF}},
        {visca, Ptz(202, L"out", 0), Bytes{0x81, 0x01, 0x04, 0x07, 0x30, 0xFF}},
        {visca, Ptz(202, L"wide", -1), Bytes{0x81, 0x01, 0x04, 0x07, 0x33, 0xFF}},
        {visca, Ptz(202, L"stop", 4), Bytes{0x81, 0x01, 0x04, 0x07, 0x00, 0xFF}},
    };
    // Zoom packs direction and speed into one byte: in with 9 gives 0x27, capped at 7, and out
    // with 0 gives 0x30, so here 0 is sent as it is. A speed of -1 gives 0x33. Kind 203 sends the
    // same bytes as a stop.
    for (const auto& c : cases)
    {
        ASSERT_TRUE(ExecutePtzCommand(c.settings, c.command).Succeeded());
        EXPECT_EQ(camera.Receive(), c.bytes)
            << c.command.kind << " " << std::string(c.command.text.begin(), c.command.text.end());
    }

    // VISCA over IP puts the header with the length and the process-wide sequence in front.
    const PtzSourceSettings sony = Camera(L"SonyViscaOverIp", camera.Port());
    ASSERT_TRUE(ExecutePtzCommand(sony, Ptz(200, L"right", 30)).Succeeded());
    const Bytes first = camera.Receive();
    // An 8-byte header precedes the 9-byte command: two bytes of payload type, two of length, here
    // 9, and four of sequence number.
    ASSERT_EQ(first.size(), 17u);
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 4), (Bytes{0x01, 0x00, 0x00, 0x09}));
    // The counter is shared by the process, so 1 holds only while no earlier test sends a
    // SonyViscaOverIp command. A new test that does so has to run after this one, or the expected
    // value has to change.
    EXPECT_EQ(Bytes(first.begin() + 4, first.begin() + 8), (Bytes{0x00, 0x00, 0x00, 0x01}));
    EXPECT_EQ(Bytes(first.begin() + 8, first.end()), (Bytes{0x81, 0x01, 0x06, 0x01, 0x18, 0x14, 0x02, 0x03, 0xFF}));
    ASSERT_TRUE(ExecutePtzCommand(sony, Ptz(203)).Succeeded());
    const Bytes second = camera.Receive();
    ASSERT_EQ(second.size(), 17u);
    EXPECT_EQ(second[7], 0x02);
}

TEST(PtzCameraControl, CgiCamerasReceiveTheirRequestsAndRefusalsAreReported)
{
    CgiCamera camera(200);
    PtzSourceSettings cgi = Camera(L"PtzOpticsZCam", camera.Port());
    cgi.ptzSpeed = 12;
    // Pan and tilt are written as decimal numbers: 22 passes for pan but is capped at 20 for tilt,
    // and 0 becomes the configured 12. A zoom of 0 is sent as 1, unlike over VISCA, where 0 stays
    // 0. Kind 203 asks for the device configuration and moves nothing.
    const struct
    {
        SourceProviderCommand command;
        std::string path;
    } cases[] = {
        {Ptz(200, L"right", 22), "/cgi-bin/ptzctrl.cgi?ptzcmd&RIGHT&22&20"},
        {Ptz(200, L"left", 0), "/cgi-bin/ptzctrl.cgi?ptzcmd&LEFT&12&12"},
        {Ptz(201), "/cgi-bin/ptzctrl.cgi?ptzcmd&PTZSTOP"},
        {Ptz(202, L"stop", 3), "/cgi-bin/ptzctrl.cgi?ptzcmd&ZOOMSTOP"},
        {Ptz(202, L"in", 0), "/cgi-bin/ptzctrl.cgi?ptzcmd&ZOOMIN&1"},
        {Ptz(203), "/cgi-bin/param.cgi?get_device_conf"},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(ExecutePtzCommand(cgi, c.command).Succeeded()) << c.path;
        const std::string head = camera.Requests().back();
        EXPECT_EQ(head.substr(0, head.find("\r\n")), "GET " + c.path + " HTTP/1.1");
        // No user name, no authorization, even with a password.
        EXPECT_EQ(head.find("Authorization"), std::string::npos);
    }
    cgi.username = L" admin ";
    cgi.password = L"secret";
    ASSERT_TRUE(ExecutePtzCommand(cgi, Ptz(201)).Succeeded());
    EXPECT_NE(camera.Requests().back().find("Authorization: Basic YWRtaW46c2VjcmV0\r\n"), std::string::npos);

    // Both failures carry the same code, and the message tells them apart: this camera answers
    // with 401, while the port used below has no listener, so no answer comes at all.
    CgiCamera refusing(401);
    const SourceProviderResult refused = ExecutePtzCommand(Camera(L"PtzOpticsZCam", refusing.Port()), Ptz(201));
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_EQ(refused.message, L"PTZ camera rejected the command.");

    const SourceProviderResult unreachable =
        ExecutePtzCommand(Camera(L"PtzOpticsZCam", Orvex::Tests::FreeLoopbackPort()), Ptz(201));
    EXPECT_EQ(unreachable.code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_EQ(unreachable.message, L"PTZ command could not be sent to the configured camera.");
}

TEST(PtzCameraControl, IncompleteSettingsAndUnknownWordsSendNothing)
{
    ViscaCamera camera;
    PtzSourceSettings noAddress = Camera(L"ISmartViscaUdp", camera.Port());
    noAddress.address = L"  ";
    PtzSourceSettings noPort = Camera(L"ISmartViscaUdp", 0);
    // An address of blanks counts as missing. The same missing address gives one message for a
    // move and another for the connection test, 203. The sideways and closer rows have complete
    // settings, so they get as far as the check of the word.
    const struct
    {
        PtzSourceSettings settings;
        SourceProviderCommand command;
        std::wstring message;
    } cases[] = {
        {Camera(L"None", camera.Port()), Ptz(200, L"up"), L"PTZ command requires a selected PTZ device type."},
        {noAddress, Ptz(200, L"up"), L"PTZ command requires a camera address."},
        {noPort, Ptz(200, L"up"), L"PTZ command requires a valid camera port."},
        {noAddress, Ptz(203), L"PTZ command settings are incomplete."},
        {Camera(L"ISmartViscaUdp", camera.Port()), Ptz(200, L"sideways"),
         L"PTZ move command requires a valid direction."},
        {Camera(L"ISmartViscaUdp", camera.Port()), Ptz(202, L"closer"),
         L"PTZ zoom command requires a valid direction."},
        {Camera(L"Other", camera.Port()), Ptz(200, L"up"), L"PTZ device type is not supported."},
    };
    for (const auto& c : cases)
    {
        const SourceProviderResult result = ExecutePtzCommand(c.settings, c.command);
        EXPECT_EQ(result.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(result.message, c.message);
    }
    // The test of an unknown device type succeeds without traffic.
    EXPECT_TRUE(ExecutePtzCommand(Camera(L"Other", camera.Port()), Ptz(203)).Succeeded());
    // One check at the end serves the commands aimed at this camera's port, since a datagram sent
    // by an earlier one would still be waiting in the socket.
    EXPECT_TRUE(camera.Receive().empty());
}

TEST(PtzCameraControl, ThePtzSourceReportsItsCommandsInItsHealth)
{
    ViscaCamera camera;
    BrowserProviderFactory factory(BrowserRuntimeConfig{}, BuildPtzBrowserSourceProviderCatalogEntry(), true);
    SourceProviderCreateContext context;
    context.source.id = L"ptz-1";
    context.source.provider_key = L"Ptz";
    context.source.source_type_value = 41;
    const auto text = [](std::wstring key, std::wstring value)
    {
        SourceProviderSetting setting;
        setting.key = std::move(key);
        setting.kind = SourceProviderSettingKind::Text;
        setting.textValue = std::move(value);
        return setting;
    };
    SourceProviderSetting port;
    port.key = L"port";
    port.kind = SourceProviderSettingKind::Int64;
    port.intValue = camera.Port();
    context.settings = {text(L"deviceType", L"PtzOpticsViscaUdp"), text(L"address", L"127.0.0.1"), port};
    auto source = factory.CreateProvider(context);
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded());
    ASSERT_TRUE(source->ExecuteCommand(Ptz(200, L"down", 4)).Succeeded());
    EXPECT_EQ(camera.Receive().size(), 9u);
    EXPECT_EQ(source->Health().state, SourceProviderHealthState::Live);
    EXPECT_EQ(source->Health().statusText, L"PTZ move command dispatched.");

    // A refused command turns the health to Warning, and its message is the one ExecutePtzCommand
    // gives for the same word.
    const SourceProviderResult refused = source->ExecuteCommand(Ptz(200, L"sideways"));
    EXPECT_EQ(refused.message, L"PTZ move command requires a valid direction.");
    EXPECT_EQ(source->Health().state, SourceProviderHealthState::Warning);

    ASSERT_TRUE(source->Destroy().Succeeded());
    EXPECT_EQ(source->ExecuteCommand(Ptz(201)).message, L"PTZ source is no longer available.");
}

} // namespace
