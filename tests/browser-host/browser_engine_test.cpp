#include "browser-host/BrowserEngine.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::BrowserHost;
namespace Json = Orvex::Native::Core::Security;

constexpr std::int64_t kGenerousMilliseconds = 20000;

BrowserEngineStartRequest Request(const Orvex::Tests::TemporaryFolder& folder)
{
    std::filesystem::create_directories(folder.Path() / "profile" / "Cache");
    BrowserEngineStartRequest request;
    request.executable = std::filesystem::path(ORVEX_BROWSER_HOST_PROGRAM).parent_path() / "engine" / "chromium";
    request.profileFolder = folder.Path() / "profile";
    request.diskCacheFolder = folder.Path() / "profile" / "Cache";
    return request;
}

TEST(BrowserHostEngine, TheEngineAnswersOverItsPipeAndCloses)
{
    Orvex::Tests::TemporaryFolder folder;
    BrowserEngine engine;
    ASSERT_TRUE(engine.Start(Request(folder), {}));
    EXPECT_TRUE(engine.Version().starts_with(L"Chrome/"))
        << std::string(engine.Version().begin(), engine.Version().end());
    EXPECT_TRUE(engine.Running());

    const auto target =
        engine.Call("Target.createTarget", R"({"url":"about:blank","newWindow":true})", {}, kGenerousMilliseconds);
    ASSERT_TRUE(target);
    EXPECT_NE(Json::JsonString(Json::JsonFind(&*target, "targetId")), nullptr);
    // An error answer completes the call empty.
    EXPECT_FALSE(engine.Call("Target.noSuchMethod", {}, {}, kGenerousMilliseconds));

    engine.Stop();
    EXPECT_FALSE(engine.Running());
    EXPECT_FALSE(engine.Send("Browser.getVersion", {}, {}, {}));
}

TEST(BrowserHostEngine, TheEngineCommandLineKeepsTheProfileAndTheSandboxRule)
{
    Orvex::Tests::TemporaryFolder folder;
    const std::vector<std::wstring> arguments = BrowserEngine::EngineArguments(Request(folder));
    const auto has = [&](const std::wstring& argument)
    { return std::find(arguments.begin(), arguments.end(), argument) != arguments.end(); };
    EXPECT_TRUE(has(L"--headless=new"));
    EXPECT_TRUE(has(L"--remote-debugging-pipe"));
    EXPECT_TRUE(has(L"--user-data-dir=" + (folder.Path() / "profile").wstring()));
    EXPECT_TRUE(has(L"--disk-cache-dir=" + (folder.Path() / "profile" / "Cache").wstring()));
    EXPECT_TRUE(has(L"--autoplay-policy=no-user-gesture-required"));
    EXPECT_TRUE(has(L"--disable-features=HardwareMediaKeyHandling,EnableWindowsGamingInputDataFetcher,WebBluetooth,"
                    L"BackForwardCache"));
    EXPECT_EQ(has(L"--no-sandbox"), ::geteuid() == 0);
    EXPECT_EQ(arguments.back(), L"about:blank");

    // Without a cache folder the engine keeps its own; every other switch stays.
    BrowserEngineStartRequest noCache = Request(folder);
    noCache.diskCacheFolder.clear();
    const std::vector<std::wstring> withoutCache = BrowserEngine::EngineArguments(noCache);
    EXPECT_EQ(std::count_if(withoutCache.begin(), withoutCache.end(),
                            [](const std::wstring& argument) { return argument.starts_with(L"--disk-cache-dir"); }),
              0);
    EXPECT_EQ(withoutCache.size() + 1, arguments.size());
}

// An engine that speaks the pipe as the real one does and, once it has answered its
// version, writes events cut the ways a pipe cuts them: several in one write, one of
// megabytes (a busy page's picture) in small writes, a message end alone at the start of
// a write, an event split over two writes.
constexpr const char* kStandInEngine = R"script(#!/usr/bin/python3
import json, os, sys, time
def write(data):
    while data:
        data = data[os.write(4, data):]
def event(number, text):
    return json.dumps({"method": "Test.event", "sessionId": "S", "params": {"n": number, "text": text}}).encode() + b"\0"
pending = b""
while True:
    chunk = os.read(3, 65536)
    if not chunk:
        sys.exit(0)
    pending += chunk
    while b"\0" in pending:
        line, pending = pending.split(b"\0", 1)
        command = json.loads(line)
        if command["method"] == "Browser.close":
            sys.exit(0)
        if command["method"] != "Browser.getVersion":
            continue
        write(json.dumps({"id": command["id"], "result": {"product": "Stand-in/1"}}).encode() + b"\0")
        write(event(1, "a") + event(2, "b") + event(3, "c"))
        big = event(4, "x" * 3000000)
        for at in range(0, len(big) - 1, 7777):
            write(big[at:min(at + 7777, len(big) - 1)])
        tail = event(6, "f" * 100)
        # The reader has taken all before the big event's end comes alone.
        time.sleep(0.05)
        write(b"\0" + event(5, "e") + tail[:20])
        time.sleep(0.05)
        write(tail[20:])
)script";

TEST(BrowserHostEngine, EventsArriveWholeAndInOrderHoweverThePipeCutsThem)
{
    Orvex::Tests::TemporaryFolder folder;
    BrowserEngineStartRequest request = Request(folder);
    request.executable = folder.Path() / "stand-in-engine";
    std::ofstream(request.executable) << kStandInEngine;
    std::filesystem::permissions(request.executable, std::filesystem::perms::owner_all);

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::pair<std::int64_t, std::string>> events;
    BrowserEngine engine;
    ASSERT_TRUE(engine.Start(request,
                             [&](const std::string& method, const std::string& sessionId, const Json::JsonValue& params)
                             {
                                 const std::int64_t* number = Json::JsonInteger(Json::JsonFind(&params, "n"));
                                 const std::string* text = Json::JsonString(Json::JsonFind(&params, "text"));
                                 std::lock_guard lock(mutex);
                                 if (method == "Test.event" && sessionId == "S" && number != nullptr && text != nullptr)
                                 {
                                     events.emplace_back(*number, *text);
                                 }
                                 arrived.notify_all();
                             }));
    EXPECT_EQ(engine.Version(), L"Stand-in/1");
    {
        std::unique_lock lock(mutex);
        arrived.wait_for(lock, std::chrono::milliseconds(kGenerousMilliseconds), [&] { return events.size() >= 6; });
    }
    engine.Stop();
    std::lock_guard lock(mutex);
    ASSERT_EQ(events.size(), 6u);
    const std::vector<std::pair<std::int64_t, std::string>> expected = {
        {1, "a"}, {2, "b"}, {3, "c"}, {4, std::string(3000000, 'x')}, {5, "e"}, {6, std::string(100, 'f')}};
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(events[i].first, expected[i].first) << i;
        EXPECT_TRUE(events[i].second == expected[i].second) << i << ": " << events[i].second.size() << " bytes";
    }
}

TEST(BrowserHostEngine, AMissingEngineDoesNotStart)
{
    Orvex::Tests::TemporaryFolder folder;
    BrowserEngineStartRequest request = Request(folder);
    request.executable = folder.Path() / "engine" / "chromium";
    BrowserEngine engine;
    EXPECT_FALSE(engine.Start(request, {}));
    EXPECT_FALSE(engine.Running());

    // A program that ends without answering.
    request.executable = "/bin/true";
    EXPECT_FALSE(engine.Start(request, {}));
}

} // namespace
