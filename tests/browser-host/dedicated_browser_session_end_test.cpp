// The dedicated browser's session when its last tab ends by itself: what it still
// downloads is cancelled while another session keeps the host alive, and a tab that
// opens a window as it closes hands the session on to that window.

#include "foundation/json/Json.h"
#include "foundation/text/Paths.h"
#include "runtime/browser/BrowserProcessBroker.h"
#include "tests/browser-host/BrowserHostTestSupport.h"
#include "tests/foundation/support/H_TestServers.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace
{

using namespace Orvex::Tests::BrowserHost;
using namespace Orvex::Native::Browser;
namespace Json = Orvex::Native::Core::Security;
using Orvex::Tests::Network::CannedResponse;
using Orvex::Tests::Network::RecordedRequest;
using Orvex::Tests::Network::TestHttpServer;

// "/opener-<name>" opens "/<name>" in a window of its own when clicked; "/closer"
// closes its own window when clicked; "/relay" opens "/heir" and closes its own window
// in the same click; every other page only has its name as its title.
CannedResponse ServePage(const RecordedRequest& request)
{
    CannedResponse response;
    response.headers = {{"Content-Type", "text/html"}, {"Cache-Control", "no-store"}};
    // The target starts with its slash, so "/opener-relay" gives the name "opener-relay". Cutting
    // the seven characters of "opener-" below leaves "relay", which is both the address the link
    // opens and the title the strip shows once it has loaded.
    const std::string name = request.target.substr(1);
    std::string body;
    if (name.starts_with("opener-"))
    {
        // The link covers the top left 300 by 200 pixels, so Click's fixed point (50, 50) lands on
        // it without the test having to find it.
        body = "<a href=\"/" + name.substr(7) +
               "\" target=\"_blank\" style=\"position:absolute;left:0;top:0;width:300px;height:200px\">open</a>";
    }
    // The handler belongs to a body as high as the view, so the same point (50, 50) triggers it.
    // "relay" opens its window before it closes itself; in the other order the session would
    // already be without a tab when the new window came.
    const std::string click = name == "closer" ? "window.close()"
                              : name == "relay" ? "window.open('/heir'); window.close()"
                                                : "";
    response.body = "<!doctype html><title>" + name + "</title><body style=\"margin:0;height:100vh\" onclick=\"" +
                    click + "\">" + body + "</body>";
    return response;
}

// Answers one download that never ends: its headers and a first piece at once, then a
// little more every 50 ms for as long as the client keeps the connection.
class HoldingServer
{
public:
    // Binds port 0 on the loopback address, so the system picks a free port, and getsockname reads
    // back which one for Address to use. The socket listens before the thread starts, so a client
    // that connects early waits in the backlog until Serve accepts it.
    HoldingServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        {
            throw std::runtime_error("the holding server cannot listen");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }

    // The flag is raised before the join because each loop in Serve runs until it sees it. The
    // listening socket is closed only after the join, since the thread polls and accepts on it
    // until then.
    ~HoldingServer()
    {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }

    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_) + "/held.bin"; }
    bool Serving() const { return serving_; }
    // The client ended the connection before the body was whole.
    bool ClosedByClient() const { return closedByClient_; }

private:
    // Returns false on a timeout, so callers can look at stop_ again. A hang-up or an error on the
    // descriptor also counts as ready, which is how Serve comes to notice a closed connection.
    bool Wait(int descriptor, short events, int milliseconds)
    {
        pollfd entry{descriptor, events, 0};
        return ::poll(&entry, 1, milliseconds) > 0;
    }

    void Serve()
    {
        int connection = -1;
        while (!stop_ && connection < 0)
        {
            if (Wait(listener_, POLLIN, 50))
            {
                connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            }
        }
        // Stopped before a client came: there is nothing to send, and both result flags stay
        // false.
        if (connection < 0)
        {
            return;
        }
        std::string request;
        char buffer[4096];
        while (!stop_ && request.find("\r\n\r\n") == std::string::npos)
        {
            if (!Wait(connection, POLLIN, 50))
            {
                continue;
            }
            const ssize_t got = ::recv(connection, buffer, sizeof(buffer), 0);
            if (got <= 0)
            {
                break;
            }
            request.append(buffer, static_cast<std::size_t>(got));
        }
        // The attachment header makes the engine download the body instead of showing it. At 4,096
        // bytes each 50 ms, the announced 1,000,000,000 bytes would take over three hours, so the
        // transfer cannot end by itself during a test.
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n"
                                 "Content-Disposition: attachment; filename=\"held.bin\"\r\n"
                                 "Content-Length: 1000000000\r\n\r\n";
        const std::string piece(4096, 'h');
        // Without MSG_NOSIGNAL, a send on a connection the client has closed would raise SIGPIPE
        // and end the whole test program; with it the send just fails. A send that takes only part
        // of the data counts as the end too.
        bool open = ::send(connection, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size());
        serving_ = true;
        while (open && !stop_)
        {
            open = ::send(connection, piece.data(), piece.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(piece.size());
            // The client sends nothing more: readable now means it has closed its end.
            if (open && Wait(connection, POLLIN, 50))
            {
                open = ::recv(connection, buffer, sizeof(buffer), MSG_DONTWAIT) > 0;
            }
        }
        // The loop ends either because the connection failed or because the test stopped the
        // server. Only the first leaves "open" false, so stopping the server is not mistaken for a
        // cancelled download.
        closedByClient_ = !open;
        ::close(connection);
    }

    int listener_ = -1;
    unsigned short port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> serving_{false};
    std::atomic<bool> closedByClient_{false};
    std::thread thread_;
};

// What Read takes out of the published workspace. Titles and ids run in parallel in strip order,
// "active" is the current tab's title, and each download is its name followed by the marks that
// are set, such as "held.bin choose".
struct Strip
{
    std::vector<std::string> titles;
    std::vector<std::int64_t> ids;
    std::string active;
    std::vector<std::string> downloads;
};

// Holds two brokers: broker_ drives the dedicated session under test, and keeper_ can start a page
// source in the same host process. With the keeper running, the end of the session and the end of
// the host can be told apart.
class DedicatedBrowserSessionEnd : public testing::Test
{
protected:
    void SetUp() override { server_ = std::make_unique<TestHttpServer>(ServePage); }

    void TearDown() override
    {
        keeper_.Stop(kGenerousMilliseconds);
        broker_.Stop(kGenerousMilliseconds);
    }

    std::string Page(const std::string& name) const
    {
        return "http://127.0.0.1:" + std::to_string(server_->Port()) + "/" + name;
    }

    BrowserProcessStartRequest Request(const std::string& page, const std::wstring& sourceId, bool dedicated)
    {
        BrowserSourceSettings settings;
        settings.url = Wide(Page(page));
        settings.width = 320;
        settings.height = 240;
        return HostStartRequest(settings, sourceId, dedicated ? sink_ : keeperSink_, dedicated);
    }

    void Start(const std::string& page)
    {
        const BrowserResult started = broker_.Start(Request(page, L"workspace", true));
        ASSERT_TRUE(started.Succeeded()) << Utf8(started.message);
    }

    // A page source of its own that shares the host.
    void StartKeeper()
    {
        const BrowserResult started = keeper_.Start(Request("keeper", L"keeper", false));
        ASSERT_TRUE(started.Succeeded()) << Utf8(started.message);
        // Equal process ids prove that the two sources really share one host. Otherwise a keeper
        // that survives would say nothing about the host of the closed session.
        ASSERT_EQ(keeper_.Snapshot().processId, broker_.Snapshot().processId);
    }

    // Gives an empty strip when nothing has been published or the text does not parse, so callers
    // that poll simply try again. A tab without a title or id still adds an entry to both lists,
    // which keeps their indexes matching.
    Strip Read() const
    {
        Strip strip;
        Json::JsonValue document;
        std::wstring error;
        const std::string text = Utf8(broker_.Snapshot().workspaceJson);
        if (text.empty() || !Json::ParseJson(text, document, error, Json::kDefaultJsonMaxBytes))
        {
            return strip;
        }
        const std::int64_t* active = Json::JsonInteger(Json::JsonFind(&document, "active"));
        const auto* tabs = Json::JsonArrayValue(Json::JsonFind(&document, "tabs"));
        for (std::size_t i = 0; tabs != nullptr && i < tabs->size(); ++i)
        {
            const std::string* title = Json::JsonString(Json::JsonFind(&(*tabs)[i], "title"));
            const std::int64_t* id = Json::JsonInteger(Json::JsonFind(&(*tabs)[i], "id"));
            strip.titles.push_back(title != nullptr ? *title : std::string());
            strip.ids.push_back(id != nullptr ? *id : 0);
            if (active != nullptr && id != nullptr && *active == *id)
            {
                strip.active = strip.titles.back();
            }
        }
        const auto* downloads = Json::JsonArrayValue(Json::JsonFind(&document, "downloads"));
        for (std::size_t i = 0; downloads != nullptr && i < downloads->size(); ++i)
        {
            const Json::JsonValue* download = &(*downloads)[i];
            const std::string* name = Json::JsonString(Json::JsonFind(download, "name"));
            const bool* choose = Json::JsonBoolean(Json::JsonFind(download, "choose"));
            const bool* canceled = Json::JsonBoolean(Json::JsonFind(download, "canceled"));
            strip.downloads.push_back((name != nullptr ? *name : std::string()) +
                                      (choose != nullptr && *choose ? " choose" : "") +
                                      (canceled != nullptr && *canceled ? " canceled" : ""));
        }
        return strip;
    }

    ::testing::AssertionResult Shows(const std::vector<std::string>& titles, const std::string& active)
    {
        Strip strip;
        // The strip lives outside the condition, so after a timeout it still holds the last state
        // read and the failure message can show it.
        if (Eventually(
                [&]
                {
                    strip = Read();
                    return strip.titles == titles && strip.active == active;
                }))
        {
            return ::testing::AssertionSuccess();
        }
        std::string seen;
        for (const std::string& title : strip.titles)
        {
            seen += " " + title;
        }
        return ::testing::AssertionFailure() << "the strip holds" << seen << " with " << strip.active << " current";
    }

    void Click()
    {
        ASSERT_TRUE(broker_.Pointer(BrowserIpcControlKind::PointerDown, 50, 50, 0, kBrowserPointerLeftButton, 0).Succeeded());
        ASSERT_TRUE(broker_.Pointer(BrowserIpcControlKind::PointerUp, 50, 50, 0, kBrowserPointerLeftButton, 0).Succeeded());
    }

    // Opens `name` from the first page as a window of its own, then closes the first
    // page: the window is the session's only tab.
    void LeaveOnlyThePopup(const std::string& name)
    {
        ASSERT_TRUE(Shows({"opener-" + name}, "opener-" + name));
        Click();
        ASSERT_TRUE(Shows({"opener-" + name, name}, name));
        // The strip has just been seen as opener then popup, so the first id is the opener's.
        // Command 2 closes that tab by id while the popup is current.
        const std::int64_t opener = Read().ids.front();
        ASSERT_TRUE(broker_.Workspace(2, static_cast<std::int32_t>(opener), L"{}").Succeeded());
        ASSERT_TRUE(Shows({name}, name));
    }

    std::unique_ptr<TestHttpServer> server_;
    DiscardingSink sink_;
    DiscardingSink keeperSink_;
    BrowserProcessBroker broker_;
    BrowserProcessBroker keeper_;
};

TEST_F(DedicatedBrowserSessionEnd, ADownloadStillWaitingIsCancelledWhenTheLastTabClosesItself)
{
    HoldingServer held;
    Start("opener-closer");
    StartKeeper();
    LeaveOnlyThePopup("closer");

    // Command 5 navigates a tab, and tab 0 stands for the current one, here the popup. The answer
    // is a download, so the page stays in place and can still close itself on the later click.
    ASSERT_TRUE(broker_.Workspace(5, 0, Wide("{\"url\":\"" + held.Address() + "\"}")).Succeeded());
    ASSERT_TRUE(Eventually([&] { return Read().downloads == std::vector<std::string>{"held.bin choose"}; }));
    const std::filesystem::path staging = Orvex::Native::Core::Paths::ResolveApplicationDataPath(
        {L"Browser", L"Profiles", L"OBrowser", L"Downloads"});
    // Both must hold before the click: the transfer is running and a file lies in the staging
    // folder. Otherwise the later checks for a closed connection and an empty folder could pass
    // without anything having been cancelled.
    ASSERT_TRUE(Eventually([&] { return held.Serving() && !std::filesystem::is_empty(staging); }));

    // The page closes its own window: the session is over, the host is not.
    Click();
    EXPECT_TRUE(Eventually([&] { return held.ClosedByClient(); }));
    EXPECT_TRUE(Eventually([&] { return std::filesystem::is_empty(staging); })) << staging;
    // The folder is checked once more after half a second, so a file written late by a transfer
    // that was still winding down would be caught.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(std::filesystem::is_empty(staging)) << staging;
    EXPECT_TRUE(keeper_.Snapshot().running);
    // A resize that is answered shows that the host still serves its other source, beyond the
    // broker merely reporting it as running.
    EXPECT_TRUE(keeper_.Resize(640, 360).Succeeded());
}

TEST_F(DedicatedBrowserSessionEnd, ATabThatOpensAWindowAsItClosesItselfHandsTheSessionToThatWindow)
{
    Start("opener-relay");
    LeaveOnlyThePopup("relay");
    Click();
    EXPECT_TRUE(Shows({"heir"}, "heir"));
    // The session goes on with its new tab.
    ASSERT_TRUE(broker_.Workspace(5, 0, Wide("{\"url\":\"" + Page("after") + "\"}")).Succeeded());
    // The navigation replaces the page in the tab that was handed on: the strip holds one tab, now
    // titled "after", and no second one beside "heir".
    EXPECT_TRUE(Shows({"after"}, "after"));
    EXPECT_TRUE(broker_.Snapshot().running);
}

} // namespace
