#include "browser-host/BrowserEngine.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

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
    EXPECT_TRUE(has(L"--disable-features=HardwareMediaKeyHandling,EnableWindowsGamingInputDataFetcher,WebBluetooth"));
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
