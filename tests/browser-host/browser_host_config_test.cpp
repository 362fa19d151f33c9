#include "browser-host/BrowserHostConfig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

using namespace Orvex::BrowserHost;

// A complete, valid command line; a case replaces or adds switches.
std::vector<std::wstring> CommandLine(std::vector<std::wstring> changes = {})
{
    std::vector<std::wstring> arguments = {L"Orvex.Browser.Host",
                                           L"--orvex-browser-source-id=s1",
                                           L"--orvex-browser-url=https://example.test/",
                                           L"--orvex-browser-ipc-endpoint=orvex-test",
                                           L"--orvex-browser-parent-pid=42",
                                           L"--orvex-browser-width=1280",
                                           L"--orvex-browser-height=720",
                                           L"--orvex-browser-fps=30"};
    for (std::wstring& change : changes)
    {
        const std::size_t equals = change.find(L'=');
        const std::wstring prefix = equals == std::wstring::npos ? change : change.substr(0, equals + 1);
        bool replaced = false;
        for (std::wstring& argument : arguments)
        {
            if (argument.starts_with(prefix) && equals != std::wstring::npos)
            {
                argument = change;
                replaced = true;
                break;
            }
        }
        if (!replaced)
        {
            arguments.push_back(std::move(change));
        }
    }
    return arguments;
}

std::vector<std::wstring> Without(std::wstring_view prefix)
{
    std::vector<std::wstring> arguments = CommandLine();
    std::erase_if(arguments, [&](const std::wstring& argument) { return argument.starts_with(prefix); });
    return arguments;
}

TEST(BrowserHostConfig, ACompleteCommandLineIsValid)
{
    const BrowserHostConfig config = ParseBrowserHostConfig(CommandLine());
    EXPECT_TRUE(config.valid);
    EXPECT_TRUE(config.error.empty());
    EXPECT_EQ(config.sourceId, L"s1");
    EXPECT_EQ(config.url, L"https://example.test/");
    EXPECT_EQ(config.ipcEndpoint, L"orvex-test");
    EXPECT_EQ(config.parentPid, 42u);
    EXPECT_EQ(config.width, 1280u);
    EXPECT_EQ(config.height, 720u);
    EXPECT_EQ(config.frameRate, 30u);
    EXPECT_EQ(config.defaultZoomPercent, 100u);
    EXPECT_EQ(config.permission, 0u);
    EXPECT_TRUE(config.shareCookies);
    EXPECT_FALSE(config.rerouteAudio || config.panel || config.dedicatedBrowser || config.presentation ||
                 config.visualRegions);
}

struct NumberCase
{
    const wchar_t* argument;
    std::uint32_t width;
    std::uint32_t parent;
    bool valid;
};

TEST(BrowserHostConfig, NumbersAreDecimalDigitsWithinTheirRange)
{
    const NumberCase cases[] = {
        {L"--orvex-browser-width=0100", 100, 42, true},
        {L"--orvex-browser-width=8192", 8192, 42, true},
        {L"--orvex-browser-width=1", 1, 42, true},
        {L"--orvex-browser-width=+100", 0, 42, false},
        {L"--orvex-browser-width= 100", 0, 42, false},
        {L"--orvex-browser-width=100 ", 0, 42, false},
        {L"--orvex-browser-width=8193", 0, 42, false},
        {L"--orvex-browser-width=0", 0, 42, false},
        {L"--orvex-browser-width=", 0, 42, false},
        {L"--orvex-browser-width=99999999999999999999999", 0, 42, false},
        {L"--orvex-browser-parent-pid=4294967295", 1280, 4294967295u, true},
        {L"--orvex-browser-parent-pid=4294967296", 1280, 0, false},
        {L"--orvex-browser-parent-pid=0", 1280, 0, false},
    };
    for (const NumberCase& row : cases)
    {
        const BrowserHostConfig config = ParseBrowserHostConfig(CommandLine({row.argument}));
        EXPECT_EQ(config.width, row.width) << row.argument;
        EXPECT_EQ(config.parentPid, row.parent) << row.argument;
        EXPECT_EQ(config.valid, row.valid) << row.argument;
    }
    EXPECT_EQ(ParseBrowserHostConfig(CommandLine({L"--orvex-browser-width=8193"})).error, kViewportInvalidText);
    EXPECT_EQ(ParseBrowserHostConfig(CommandLine({L"--orvex-browser-fps=121"})).error, kViewportInvalidText);
    EXPECT_EQ(ParseBrowserHostConfig(CommandLine({L"--orvex-browser-fps=120"})).frameRate, 120u);
}

TEST(BrowserHostConfig, TheFirstFailedCheckNamesTheError)
{
    const struct
    {
        std::vector<std::wstring> arguments;
        std::wstring_view error;
    } cases[] = {
        {Without(L"--orvex-browser-source-id="), kConfigurationIncompleteText},
        {Without(L"--orvex-browser-url="), kAddressMissingText},
        {Without(L"--orvex-browser-ipc-endpoint="), kStartupChannelUnavailableText},
        {Without(L"--orvex-browser-parent-pid="), kStartupChannelUnavailableText},
        {Without(L"--orvex-browser-height="), kViewportInvalidText},
        {Without(L"--orvex-browser-fps="), kViewportInvalidText},
        // Without an id the address is not even looked at.
        {[]
         {
             auto arguments = Without(L"--orvex-browser-source-id=");
             std::erase_if(arguments, [](const std::wstring& a) { return a.starts_with(L"--orvex-browser-url="); });
             return arguments;
         }(),
         kConfigurationIncompleteText},
    };
    for (const auto& row : cases)
    {
        const BrowserHostConfig config = ParseBrowserHostConfig(row.arguments);
        EXPECT_FALSE(config.valid) << std::wstring(row.error).size();
        EXPECT_EQ(config.error, row.error);
    }
}

TEST(BrowserHostConfig, TheStyleIsHexadecimalUtf16)
{
    const BrowserHostConfig letter = ParseBrowserHostConfig(CommandLine({L"--orvex-browser-custom-css-utf16=0061"}));
    EXPECT_TRUE(letter.valid);
    EXPECT_EQ(letter.customCss, L"a");
    const BrowserHostConfig pair =
        ParseBrowserHostConfig(CommandLine({L"--orvex-browser-custom-css-utf16=d83dDE00007B"}));
    EXPECT_EQ(pair.customCss, L"\U0001F600{");

    for (const wchar_t* value : {L"006", L"00g1", L"D800", L"0061DC00", L"-061"})
    {
        const BrowserHostConfig config =
            ParseBrowserHostConfig(CommandLine({std::wstring(L"--orvex-browser-custom-css-utf16=") + value}));
        EXPECT_FALSE(config.valid) << value;
        EXPECT_EQ(config.error, kStyleSettingInvalidText) << value;
        EXPECT_TRUE(config.customCss.empty()) << value;
        // The parse ends there: what comes later keeps its default.
        EXPECT_EQ(config.width, 0u) << value;
        EXPECT_TRUE(config.ipcEndpoint.empty()) << value;
    }
}

TEST(BrowserHostConfig, TheDefaultZoomCountsOnlyForTheDedicatedBrowser)
{
    const BrowserHostConfig ignored = ParseBrowserHostConfig(CommandLine({L"--orvex-browser-default-zoom=20"}));
    EXPECT_TRUE(ignored.valid);
    EXPECT_EQ(ignored.defaultZoomPercent, 100u);

    const BrowserHostConfig refused = ParseBrowserHostConfig(CommandLine(
        {L"--orvex-dedicated-browser", L"--orvex-browser-default-zoom=20", L"--orvex-isolate-browser-cookies"}));
    EXPECT_FALSE(refused.valid);
    EXPECT_EQ(refused.error, kZoomSettingInvalidText);
    EXPECT_TRUE(refused.shareCookies);

    const BrowserHostConfig empty =
        ParseBrowserHostConfig(CommandLine({L"--orvex-dedicated-browser", L"--orvex-browser-default-zoom="}));
    EXPECT_TRUE(empty.valid);
    EXPECT_EQ(empty.defaultZoomPercent, 100u);

    const BrowserHostConfig taken =
        ParseBrowserHostConfig(CommandLine({L"--orvex-dedicated-browser", L"--orvex-browser-default-zoom=500"}));
    EXPECT_TRUE(taken.valid);
    EXPECT_EQ(taken.defaultZoomPercent, 500u);
}

TEST(BrowserHostConfig, AddressesOtherThanWebAndFileOnesAreLocalPaths)
{
    const std::wstring folder = std::filesystem::current_path().generic_wstring();
    const struct
    {
        const wchar_t* url;
        std::wstring expected;
    } cases[] = {
        {L"HTTPS://Example.test/Page", L"HTTPS://Example.test/Page"},
        {L"http://127.0.0.1:8080/", L"http://127.0.0.1:8080/"},
        {L"file:///srv/page.html", L"file:///srv/page.html"},
        {L"about:blank", L"about:blank"},
        {L"About:blank", L"file://" + folder + L"/About:blank"},
        {L"data:text/html,hi", L"file://" + folder + L"/data:text/html,hi"},
        {L"/tmp/page.html", L"file:///tmp/page.html"},
        {L"pages/page.html", L"file://" + folder + L"/pages/page.html"},
        {L":page", L"file://" + folder + L"/:page"},
    };
    for (const auto& row : cases)
    {
        const BrowserHostConfig config =
            ParseBrowserHostConfig(CommandLine({std::wstring(L"--orvex-browser-url=") + row.url}));
        EXPECT_TRUE(config.valid) << row.url;
        EXPECT_EQ(config.url, row.expected) << row.url;
    }
}

TEST(BrowserHostConfig, ControlLevelsAndFlagsMatchExactly)
{
    const struct
    {
        const wchar_t* value;
        std::uint32_t level;
    } levels[] = {
        {L"none", 0},
        {L"read-status", 1},
        {L"Read-Scene-Info", 2},
        {L"basic-control", 3},
        {L"ADVANCED-control", 4},
        {L"Full-Control", 5},
        {L"full", 0},
        {L"", 0},
    };
    for (const auto& row : levels)
    {
        const BrowserHostConfig config =
            ParseBrowserHostConfig(CommandLine({std::wstring(L"--orvex-browser-permission=") + row.value}));
        EXPECT_EQ(config.permission, row.level) << row.value;
    }

    const BrowserHostConfig flags = ParseBrowserHostConfig(CommandLine(
        {L"--orvex-browser-reroute-audio", L"--orvex-browser-panel", L"--orvex-dedicated-browser",
         L"--orvex-isolate-browser-cookies", L"--orvex-browser-presentation", L"--orvex-browser-visual-regions"}));
    EXPECT_TRUE(flags.valid);
    EXPECT_TRUE(flags.rerouteAudio && flags.panel && flags.dedicatedBrowser && flags.presentation &&
                flags.visualRegions);
    EXPECT_FALSE(flags.shareCookies);

    const BrowserHostConfig near = ParseBrowserHostConfig(CommandLine(
        {L"--orvex-browser-panel=1", L"--orvex-browser-reroute-audio ", L"--orvex-isolate-browser-cookie"}));
    EXPECT_FALSE(near.panel);
    EXPECT_FALSE(near.rerouteAudio);
    EXPECT_TRUE(near.shareCookies);
}

TEST(BrowserHostConfig, TheFirstOfARepeatedSwitchCounts)
{
    std::vector<std::wstring> arguments = CommandLine();
    arguments.push_back(L"--orvex-browser-width=640");
    arguments.push_back(L"--orvex-browser-source-id=later");
    const BrowserHostConfig config = ParseBrowserHostConfig(arguments);
    EXPECT_EQ(config.width, 1280u);
    EXPECT_EQ(config.sourceId, L"s1");

    std::vector<std::wstring> badFirst = Without(L"--orvex-browser-width=");
    badFirst.push_back(L"--orvex-browser-width=abc");
    badFirst.push_back(L"--orvex-browser-width=640");
    EXPECT_EQ(ParseBrowserHostConfig(badFirst).width, 0u);
}

} // namespace
