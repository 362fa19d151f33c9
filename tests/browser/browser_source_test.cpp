#include "runtime/browser/BrowserProvider.h"
#include "runtime/browser/BrowserSourceSettings.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "tests/browser/StandInPackage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Browser;
using namespace Orvex::Native::Runtime::Providers;
using Orvex::Tests::CountingSink;
using Orvex::Tests::Eventually;
using Orvex::Tests::StandInPackage;

SourceProviderSetting Text(std::wstring key, std::wstring value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Text;
    setting.textValue = std::move(value);
    return setting;
}

SourceProviderSetting Int(std::wstring key, std::int64_t value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Int64;
    setting.intValue = value;
    return setting;
}

std::string Status(const ISourceProviderInstance& instance)
{
    const std::wstring text = instance.Health().statusText;
    return std::string(text.begin(), text.end());
}

// One source over the stand-in host package: its instance, the sinks, the settings it
// was made with.
class BrowserSourceTest : public ::testing::Test
{
protected:
    SourceProviderCreateContext Context(std::uint32_t type, std::wstring key, SourceProviderSettings extra) const
    {
        SourceProviderCreateContext context;
        context.source.id = L"source-1";
        context.source.provider_key = std::move(key);
        context.source.source_type_value = type;
        context.settings = BaseSettings();
        context.settings.insert(context.settings.end(), extra.begin(), extra.end());
        return context;
    }

    SourceProviderSettings BaseSettings() const
    {
        return {Text(L"url", L"https://example.test/"), Text(L"browserPackageRoot", package.Root().wstring())};
    }

    std::unique_ptr<ISourceProviderInstance> Create(SourceProviderSettings extra = {}, std::uint32_t type = 5,
                                                    std::wstring key = L"Browser")
    {
        const bool ptz = type == 41;
        BrowserRuntimeConfig config;
        config.packageRoot = "/nonexistent";
        BrowserProviderFactory factory(
            config, ptz ? BuildPtzBrowserSourceProviderCatalogEntry() : BuildBrowserSourceProviderCatalogEntry(), ptz);
        auto instance = factory.CreateProvider(Context(type, std::move(key), std::move(extra)));
        instance->AttachVideoSink(sink);
        instance->AttachAudioSink(sink);
        return instance;
    }

    static bool Reports(const ISourceProviderInstance& instance, SourceProviderHealthState state,
                        const std::wstring& text)
    {
        const SourceProviderHealthSnapshot health = instance.Health();
        return health.state == state && health.statusText == text;
    }

    static bool BecomesReady(const ISourceProviderInstance& instance)
    {
        return Eventually([&] { return Reports(instance, SourceProviderHealthState::Live, L"Browser source ready."); });
    }

    StandInPackage package;
    CountingSink sink;
};

class BrowserSourceLifecycle : public BrowserSourceTest
{
};
class BrowserSourceCommands : public BrowserSourceTest
{
};

TEST_F(BrowserSourceLifecycle, TheFactoryValidatesPagesAndRegistersTheThreeKindsOnce)
{
    BrowserProviderFactory browser(BrowserRuntimeConfig{});
    SourceProviderCreateContext context = Context(5, L"Browser", {Text(L"url", L"")});
    EXPECT_EQ(browser.ValidateSettings(context).code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    // A PTZ source shows its preview page, and an empty one is the blank page.
    BrowserProviderFactory ptz(BrowserRuntimeConfig{}, BuildPtzBrowserSourceProviderCatalogEntry(), true);
    EXPECT_TRUE(
        ptz.ValidateSettings(Context(41, L"Ptz", {Text(L"url", L""), Text(L"previewAddress", L"  ")})).Succeeded());
    EXPECT_EQ(ptz.ValidateSettings(Context(41, L"Ptz", {Text(L"previewAddress", L"ftp://camera/")})).code,
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    SourceProviderCatalog catalog;
    ASSERT_TRUE(RegisterBrowserProvider(catalog, BrowserRuntimeConfig{}).Succeeded());
    std::vector<std::wstring> keys;
    for (const auto& entry : catalog.RegisteredProviders())
    {
        keys.push_back(entry.providerKey);
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"Browser", L"Presentation", L"Ptz"}));

    SourceProviderCatalog taken;
    ASSERT_TRUE(taken.RegisterProvider(std::make_shared<BrowserProviderFactory>(BrowserRuntimeConfig{})).Succeeded());
    EXPECT_TRUE(RegisterBrowserProvider(taken, BrowserRuntimeConfig{}).Failed());
    EXPECT_EQ(taken.RegisteredProviders().size(), 1u);
}

TEST_F(BrowserSourceLifecycle, ActivationNeedsAShownSourceAndAPtzSourceWithoutPreviewRunsNoHost)
{
    auto browser = Create();
    const SourceProviderResult early = browser->Activate();
    EXPECT_EQ(early.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(early.message, L"Browser source must be shown before activation.");
    EXPECT_TRUE(Reports(*browser, SourceProviderHealthState::Ready, L"Browser source ready."));

    auto ptz = Create({Text(L"previewAddress", L"   ")}, 41, L"Ptz");
    EXPECT_TRUE(Reports(*ptz, SourceProviderHealthState::Ready, L"PTZ source ready."));
    ASSERT_TRUE(ptz->Show().Succeeded());
    EXPECT_TRUE(Reports(*ptz, SourceProviderHealthState::Ready, L"PTZ control ready without a preview URL."));
    ASSERT_TRUE(ptz->Activate().Succeeded());
    EXPECT_TRUE(Reports(*ptz, SourceProviderHealthState::Live, L"PTZ control active without a preview URL."));
    EXPECT_EQ(package.CountLog("start"), 0);
}

TEST_F(BrowserSourceLifecycle, StartFailuresAreRetriedThreeTimesWithGrowingDelays)
{
    package.FailNextStarts(3);
    auto source = Create();
    ASSERT_TRUE(source->Show().Succeeded());
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(source->Activate().Succeeded());
    EXPECT_TRUE(Reports(*source, SourceProviderHealthState::Live, L"Browser source is starting."));
    // A second activation while starting starts nothing.
    ASSERT_TRUE(source->Activate().Succeeded());
    ASSERT_TRUE(BecomesReady(*source));
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1750));
    EXPECT_EQ(package.CountLog("start failed"), 3);
    EXPECT_EQ(package.CountLog("start") - package.CountLog("start failed"), 1);

    // A fourth failure ends the start-up with the failure's own health, inactive.
    ASSERT_TRUE(source->Deactivate().Succeeded());
    EXPECT_TRUE(Reports(*source, SourceProviderHealthState::Visible, L"Browser source showing."));
    package.FailNextStarts(4);
    ASSERT_TRUE(source->Activate().Succeeded());
    ASSERT_TRUE(Eventually([&] { return source->Health().state == SourceProviderHealthState::Failed; }));
    EXPECT_EQ(source->Health().statusText, L"Browser source exited before startup completed.");
    EXPECT_EQ(package.CountLog("start failed"), 7);
    // Inactive again, so it can be activated once more.
    ASSERT_TRUE(source->Activate().Succeeded());
    EXPECT_TRUE(BecomesReady(*source));
}

TEST_F(BrowserSourceLifecycle, HidingDuringTheRetryDelayEndsTheStartAtOnce)
{
    package.FailNextStarts(3);
    auto source = Create();
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded());
    ASSERT_TRUE(Eventually([&] { return package.CountLog("start failed") >= 3; }));
    const auto begin = std::chrono::steady_clock::now();
    ASSERT_TRUE(source->Hide().Succeeded());
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(900));
    EXPECT_TRUE(Reports(*source, SourceProviderHealthState::Ready, L"Browser source hidden."));
    EXPECT_EQ(package.CountLog("start") - package.CountLog("start failed"), 0);
}

TEST_F(BrowserSourceLifecycle, CrashesAreRestartedUpToTheLimitAndALaterStartIsWatchedAgain)
{
    package.SetScenario("die");
    auto source = Create();
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded());
    ASSERT_TRUE(Eventually(
        [&]
        {
            return Reports(*source, SourceProviderHealthState::Failed,
                           L"Browser source exited repeatedly; automatic restart limit reached.");
        }));
    EXPECT_EQ(package.CountLog("start"), 4);

    // A new start after the monitor gave up is watched by a new monitor.
    ASSERT_TRUE(source->Activate().Succeeded());
    ASSERT_TRUE(Eventually(
        [&]
        {
            return Reports(*source, SourceProviderHealthState::Failed,
                           L"Browser source exited repeatedly; automatic restart limit reached.") &&
                   package.CountLog("start") == 8;
        }))
        << package.CountLog("start") << " " << Status(*source);
}

TEST_F(BrowserSourceLifecycle, ADestroyedSourceIsNoLongerAvailable)
{
    auto source = Create();
    ASSERT_TRUE(source->Show().Succeeded());
    ASSERT_TRUE(source->Activate().Succeeded());
    ASSERT_TRUE(BecomesReady(*source));
    ASSERT_TRUE(source->Destroy().Succeeded());
    EXPECT_TRUE(Reports(*source, SourceProviderHealthState::Closed, L"Browser source stopped."));
    const SourceProviderResult shown = source->Show();
    EXPECT_EQ(shown.code, ORVEX_RUNTIME_STATUS_CLOSING);
    EXPECT_EQ(shown.message, L"Browser source is no longer available.");
    SourceProviderCommand refresh;
    refresh.kind = 1;
    EXPECT_EQ(source->ExecuteCommand(refresh).code, ORVEX_RUNTIME_STATUS_CLOSING);
}

SourceProviderCommand Command(std::uint32_t kind, std::uint32_t flags = 0, std::int32_t x = 0)
{
    SourceProviderCommand command;
    command.kind = kind;
    command.flags = flags;
    command.intArgument0 = x;
    return command;
}

TEST_F(BrowserSourceCommands, ArgumentsAreCheckedBeforeAnythingIsSent)
{
    auto source = Create();
    ASSERT_TRUE(source->Show().Succeeded());
    EXPECT_EQ(source->ExecuteCommand(Command(1)).message, L"Browser source is not active.");
    package.FailNextStarts(1);
    ASSERT_TRUE(source->Activate().Succeeded());
    EXPECT_EQ(source->ExecuteCommand(Command(1)).message, L"Browser source is still starting.");
    ASSERT_TRUE(BecomesReady(*source));

    struct Case
    {
        SourceProviderCommand command;
        std::wstring message;
    };
    SourceProviderCommand navigate = Command(2);
    navigate.text = L"ftp://example.test/";
    SourceProviderCommand event = Command(11);
    event.text = L"{}";
    const Case refused[] = {
        {Command(4, 0x300), L"Browser pointer-down command requires exactly one mouse button flag."},
        {Command(5, 0), L"Browser pointer-up command requires exactly one mouse button flag."},
        {Command(7), L"Browser key-down command requires a virtual key."},
        {Command(9), L"Browser text command requires text or a character."},
        {event, L"Browser event requires a name and detail."},
        {Command(15, 0, 24), L"Choose a zoom between 25% and 500%."},
        {Command(15, 0, 501), L"Choose a zoom between 25% and 500%."},
        {navigate, L""},
        {Command(99), L"Browser source command is not supported."},
    };
    for (const Case& c : refused)
    {
        const SourceProviderResult result = source->ExecuteCommand(c.command);
        EXPECT_EQ(result.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << c.command.kind;
        if (!c.message.empty())
        {
            EXPECT_EQ(result.message, c.message);
        }
    }
    // Argument errors leave the health alone and send nothing.
    EXPECT_TRUE(Reports(*source, SourceProviderHealthState::Live, L"Browser source ready."));
    EXPECT_EQ(package.CountLog("control"), 0);

    struct Sent
    {
        SourceProviderCommand command;
        std::string logged;
        std::wstring status;
    };
    SourceProviderCommand go = Command(2);
    go.text = L"https://example.test/next";
    SourceProviderCommand named = Command(11);
    named.secondaryText = L"cue";
    named.text = L"{\"a\":1}";
    const Sent sent[] = {
        {Command(15, 0, 25), "control 19 ", L"Browser command dispatched."},
        {Command(15, 0, 500), "control 19 ", L"Browser command dispatched."},
        {Command(4, 0x100), "control 4 ", L"Browser pointer input dispatched."},
        {Command(1, 1), "control 1 ", L"Browser refresh ignoring cache dispatched."},
        {go, "control 2 https://example.test/next", L"Browser navigation dispatched."},
        {named, "control 15 cue", L"Browser event dispatched."},
    };
    int before = 0;
    for (const Sent& s : sent)
    {
        before = package.CountLog(s.logged);
        ASSERT_TRUE(source->ExecuteCommand(s.command).Succeeded()) << s.logged;
        EXPECT_TRUE(Eventually([&] { return package.CountLog(s.logged) == before + 1; })) << s.logged;
        EXPECT_TRUE(Reports(*source, SourceProviderHealthState::Live, s.status)) << s.logged;
    }
}

TEST_F(BrowserSourceCommands, SettingsChangesAreAppliedLiveByARestartOrStored)
{
    struct Case
    {
        const char* name;
        SourceProviderSettings change;
        bool shown;
        const char* logged;
        int restarts;
        SourceProviderHealthState state;
        std::wstring status;
    };
    const Case cases[] = {
        {"width",
         {Int(L"width", 1280)},
         true,
         "control 12 ",
         0,
         SourceProviderHealthState::Live,
         L"Browser source settings updated."},
        {"refresh serial",
         {Int(L"refreshSerial", 7)},
         true,
         "control 1 ",
         0,
         SourceProviderHealthState::Live,
         L"Browser source settings updated."},
        {"permission",
         {Int(L"pagePermissionLevel", 3)},
         true,
         nullptr,
         1,
         SourceProviderHealthState::Live,
         L"Browser source restarted for settings changes."},
        {"hidden",
         {Int(L"pagePermissionLevel", 3)},
         false,
         nullptr,
         0,
         SourceProviderHealthState::Ready,
         L"Browser source settings updated."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto source = Create();
        int startsBefore = package.CountLog("start");
        if (c.shown)
        {
            ASSERT_TRUE(source->Show().Succeeded());
            ASSERT_TRUE(source->Activate().Succeeded());
            ASSERT_TRUE(BecomesReady(*source));
            startsBefore = package.CountLog("start");
        }
        const int loggedBefore = c.logged != nullptr ? package.CountLog(c.logged) : 0;
        SourceProviderSettings settings = BaseSettings();
        settings.insert(settings.end(), c.change.begin(), c.change.end());
        ASSERT_TRUE(source->UpdateSettings(settings, {}).Succeeded());
        EXPECT_TRUE(Reports(*source, c.state, c.status)) << Status(*source);
        EXPECT_EQ(package.CountLog("start") - startsBefore, c.restarts);
        if (c.logged != nullptr)
        {
            EXPECT_TRUE(Eventually([&] { return package.CountLog(c.logged) == loggedBefore + 1; }));
        }
        source->Destroy();
    }
}

TEST_F(BrowserSourceCommands, APtzPreviewAddressStartsAndStopsItsHostWhileControlStaysActive)
{
    auto ptz = Create({Text(L"previewAddress", L"https://camera.test/preview")}, 41, L"Ptz");
    ASSERT_TRUE(ptz->Show().Succeeded());
    EXPECT_TRUE(Reports(*ptz, SourceProviderHealthState::Visible, L"PTZ preview source ready."));
    ASSERT_TRUE(ptz->Activate().Succeeded());
    ASSERT_TRUE(BecomesReady(*ptz));

    SourceProviderSettings cleared = BaseSettings();
    cleared.push_back(Text(L"previewAddress", L""));
    ASSERT_TRUE(ptz->UpdateSettings(cleared, {}).Succeeded());
    EXPECT_TRUE(Reports(*ptz, SourceProviderHealthState::Live, L"PTZ preview stopped; PTZ control remains active."));

    SourceProviderSettings set = BaseSettings();
    set.push_back(Text(L"previewAddress", L"https://camera.test/preview"));
    const int starts = package.CountLog("start");
    ASSERT_TRUE(ptz->UpdateSettings(set, {}).Succeeded());
    EXPECT_TRUE(Reports(*ptz, SourceProviderHealthState::Live, L"PTZ preview started."));
    EXPECT_EQ(package.CountLog("start"), starts + 1);
}

} // namespace
