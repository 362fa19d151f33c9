/*
 * Covers the steps before a browser host is launched: turning settings into an ordered argument
 * list and file paths, and checking that the package on disk is usable. The plan tests use made-up
 * paths and compare plain values. The package test builds real folders, probes them and passes the
 * probe to validation, which reports a code, a message key and sometimes the file concerned.
 */
#include "runtime/browser/BrowserHostLaunchPlan.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

using namespace Orvex::Native::Browser;

// Creates the parent folders first, because an output stream does not create them. The temporary
// stream closes at the end of its statement, so the bytes are on disk before a probe looks. Empty
// bytes still create a file, of length zero.
void WriteFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(BrowserLaunchPlan, DefaultSettingsGiveExactlySixArguments)
{
    const BrowserHostLaunchPlan plan = BuildBrowserHostLaunchPlan("/opt/pkg", BrowserSourceSettings{}, L"S");
    const std::vector<std::wstring> expected = {
        L"--orvex-browser-source-id=S", L"--orvex-browser-url=" + std::wstring(kBrowserDefaultUrl),
        L"--orvex-browser-width=1920",  L"--orvex-browser-height=1080",
        L"--orvex-browser-fps=30",      L"--orvex-browser-permission=read-status",
    };
    // Vector equality checks count and order as well as text, so an extra switch for a default
    // setting would fail here.
    EXPECT_EQ(plan.arguments, expected);
    EXPECT_EQ(plan.executable, std::filesystem::path("/opt/pkg/Orvex.Browser.Host"));
    EXPECT_EQ(plan.companionExecutable, std::filesystem::path("/opt/pkg/engine/chromium"));
    EXPECT_EQ(plan.localesDirectory, std::filesystem::path("/opt/pkg/locales"));
    EXPECT_EQ(plan.workingDirectory, std::filesystem::path("/opt/pkg"));
}

TEST(BrowserLaunchPlan, SettingsAddTheirSwitchesInOrder)
{
    BrowserSourceSettings settings;
    settings.localFile = true;
    settings.localFilePath = "/srv/pages/index.html";
    // This value alone has no effect: the expected list still says 30 until useCustomFrameRate is
    // set further down.
    settings.fps = 60;
    settings.browserPanel = true;
    settings.controlAudioViaMixer = true;
    settings.refreshWhenSceneBecomesActive = true;
    // The style text travels as four hex digits per UTF-16 unit. 'a' becomes 0061, and U+1F600
    // needs a surrogate pair: 0x1F600 - 0x10000 = 0xF600, giving D83D and DE00.
    settings.customCss = L"abc\U0001F600";
    // Level 7 lies outside the named levels and must fall back to the token "none", not to the
    // default "read-status".
    settings.pagePermissionLevel = static_cast<BrowserPagePermissionLevel>(7);
    const BrowserHostLaunchPlan plan = BuildBrowserHostLaunchPlan("/opt/pkg", settings, L"id_1");
    const std::vector<std::wstring> expected = {
        L"--orvex-browser-source-id=id_1",
        L"--orvex-browser-url=/srv/pages/index.html",
        L"--orvex-browser-width=1920",
        L"--orvex-browser-height=1080",
        L"--orvex-browser-fps=30",
        L"--orvex-browser-permission=none",
        L"--orvex-browser-local-file",
        L"--orvex-browser-panel",
        L"--orvex-browser-reroute-audio",
        L"--orvex-browser-refresh-when-active",
        L"--orvex-browser-custom-css-utf16=006100620063D83DDE00",
    };
    EXPECT_EQ(plan.arguments, expected);

    // Index 4 is the frame rate's place in the list, after source id, URL, width and height.
    settings.useCustomFrameRate = true;
    EXPECT_EQ(BuildBrowserHostLaunchPlan("/p", settings, L"x").arguments[4], L"--orvex-browser-fps=60");
}

TEST(BrowserLaunchPlan, PermissionLevelsHaveTheirTokens)
{
    // The index is the numeric permission level. Levels 6 and 7 have no token of their own and
    // give "none", as level 0 does.
    const wchar_t* tokens[] = {
        L"none", L"read-status", L"read-scene-info", L"basic-control", L"advanced-control", L"full-control",
        L"none", L"none"};
    for (std::uint32_t level = 0; level < 8; ++level)
    {
        EXPECT_EQ(BrowserPermissionToCommandToken(static_cast<BrowserPagePermissionLevel>(level)), tokens[level]);
    }
}

TEST(BrowserLaunchPlan, PackagesAreCheckedFileByFile)
{
    Orvex::Tests::TemporaryFolder folder;
    // The root is a child of the temporary folder, so it can be absent or be a plain file without
    // disturbing the folder itself.
    const std::filesystem::path root = folder.Path() / "Browser";
    struct Case
    {
        const char* name;
        void (*prepare)(const std::filesystem::path&);
        BrowserErrorCode code;
        std::wstring_view key;
        // An empty detail means the detail is not compared for that row.
        std::wstring detail;
    };
    // Each row gets at most one step further than a broken package: root, then host, then engine.
    // A folder in the host's place counts as missing, while a zero-length file has a different
    // key. The empty host and empty engine share that key, so only the detail tells them apart.
    // The complete row must stay last, because the checks after the loop reuse what it leaves on
    // disk.
    const Case cases[] = {
        {"root missing", [](const std::filesystem::path&) {}, BrowserErrorCode::ComponentsUnavailable,
         L"native.db49e2e47a1497e5", L""},
        {"root is a file", [](const std::filesystem::path& r) { WriteFile(r, "x"); },
         BrowserErrorCode::ComponentsUnavailable, L"native.db49e2e47a1497e5", L""},
        {"host missing", [](const std::filesystem::path& r) { std::filesystem::create_directories(r); },
         BrowserErrorCode::ComponentsUnavailable, L"native.d7a492257090d952", L"Orvex.Browser.Host"},
        {"host is a folder",
         [](const std::filesystem::path& r) { std::filesystem::create_directories(r / "Orvex.Browser.Host"); },
         BrowserErrorCode::ComponentsUnavailable, L"native.d7a492257090d952", L"Orvex.Browser.Host"},
        {"host empty", [](const std::filesystem::path& r) { WriteFile(r / "Orvex.Browser.Host", ""); },
         BrowserErrorCode::ComponentsUnavailable, L"native.546dbe148884ab3c", L"Orvex.Browser.Host"},
        {"engine empty",
         [](const std::filesystem::path& r)
         {
             WriteFile(r / "Orvex.Browser.Host", "h");
             WriteFile(r / "engine" / "chromium", "");
         },
         BrowserErrorCode::ComponentsUnavailable, L"native.546dbe148884ab3c", L"engine/chromium"},
        {"complete",
         [](const std::filesystem::path& r)
         {
             WriteFile(r / "Orvex.Browser.Host", "h");
             WriteFile(r / "engine" / "chromium", "c");
         },
         BrowserErrorCode::None, L"", L""},
    };
    for (const Case& row : cases)
    {
        SCOPED_TRACE(row.name);
        // Clears what the previous row left. Without this, the plain file from the second row
        // would stand where the third needs a folder.
        std::filesystem::remove_all(root);
        row.prepare(root);
        const BrowserResult result = ValidateBrowserPackage(BuildBrowserPackageProbe(root));
        EXPECT_EQ(result.code, row.code);
        EXPECT_EQ(result.messageKey, row.key);
        if (!row.detail.empty())
        {
            EXPECT_EQ(result.detail, row.detail);
        }
    }
    // An empty root path has its own key, distinct from that of a root that does not exist.
    EXPECT_EQ(ValidateBrowserPackage(BuildBrowserPackageProbe({})).messageKey, L"native.b1360246d40afb6f");

    // The root still holds the complete package from the last row, so the refusal below comes from
    // the forbidden file and not from a missing one.
    BrowserPackageProbe forbidden = BuildBrowserPackageProbe(root);
    forbidden.forbiddenFiles.push_back("libswiftshader.so");
    // The file is written after the probe was built, so the probe's own scan cannot have seen it;
    // its name was added by hand above.
    WriteFile(root / "libswiftshader.so", "");
    const BrowserResult refused = ValidateBrowserPackage(forbidden);
    EXPECT_EQ(refused.code, BrowserErrorCode::ForbiddenPackageContent);
    EXPECT_EQ(refused.messageKey, L"native.426ce175add870af");
}

} // namespace
