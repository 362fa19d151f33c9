// The About documents below the application root, the help routes and opening shell
// targets with the desktop (a recording xdg-open stands in for the desktop's opener).

#include "tests/ops/operations_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace Orvex::Tests::Ops
{
namespace
{

using RuntimeOps::OperationsCode;
using RuntimeOps::OperationsDocumentKind;
using RuntimeOps::OperationsHelpTarget;

class PackagedDocuments : public OperationsServiceTest
{
protected:
    std::filesystem::path About() const { return folder_.Path() / "app" / "Resources" / "About"; }
    RuntimeOps::OperationsResult Read(OperationsDocumentKind kind, std::wstring& text)
    {
        text = L"stale";
        return service_->ReadPackagedDocument(kind, text);
    }
};

TEST_F(PackagedDocuments, EachKindReadsItsFileWithoutTheByteOrderMark)
{
    Start();
    WriteFile(About() / "About.txt", "\xEF\xBB\xBFOrvex Studio \xE2\x80\x94 about");
    WriteFile(About() / "Legal.txt", "Legal");
    WriteFile(About() / "ThirdPartyLicenses.txt", "Licences");
    WriteFile(About() / "ComponentNotices.txt", "Notices");
    std::wstring text;
    ASSERT_TRUE(Read(OperationsDocumentKind::About, text).Succeeded());
    EXPECT_EQ(text, L"Orvex Studio \u2014 about");
    ASSERT_TRUE(Read(OperationsDocumentKind::Legal, text).Succeeded());
    EXPECT_EQ(text, L"Legal");
    ASSERT_TRUE(Read(OperationsDocumentKind::ThirdPartyLicenses, text).Succeeded());
    EXPECT_EQ(text, L"Licences");
    ASSERT_TRUE(Read(OperationsDocumentKind::ComponentNotices, text).Succeeded());
    EXPECT_EQ(text, L"Notices");
}

TEST_F(PackagedDocuments, DocumentsOutsideTheirBoundsAreRefusedAndLeaveNoText)
{
    Start();
    struct Case
    {
        const char* name;
        std::string content;
        OperationsCode code;
    };
    const Case cases[] = {
        {"512 KiB", std::string(524288, 'a'), OperationsCode::Success},
        {"one byte more", std::string(524289, 'a'), OperationsCode::Failed},
        {"empty", "", OperationsCode::Failed},
        {"only a byte order mark", "\xEF\xBB\xBF", OperationsCode::Failed},
        {"invalid UTF-8", "ab\xC3(", OperationsCode::Failed},
    };
    for (const Case& c : cases)
    {
        WriteFile(About() / "About.txt", c.content);
        std::wstring text;
        const RuntimeOps::OperationsResult result = Read(OperationsDocumentKind::About, text);
        EXPECT_EQ(result.code, c.code) << c.name;
        if (c.code == OperationsCode::Success)
        {
            EXPECT_EQ(text.size(), c.content.size()) << c.name;
        }
        else
        {
            EXPECT_TRUE(text.empty()) << c.name;
            EXPECT_EQ(EnglishText(result), L"Product information could not be loaded.") << c.name;
        }
    }

    std::wstring text;
    std::filesystem::remove(About() / "Legal.txt");
    RuntimeOps::OperationsResult missing = Read(OperationsDocumentKind::Legal, text);
    EXPECT_EQ(missing.code, OperationsCode::NotFound);
    EXPECT_EQ(EnglishText(missing), L"Product information is unavailable.");
    EXPECT_TRUE(text.empty());

    // A folder in the document's place is found, then refused as unreadable.
    std::filesystem::create_directories(About() / "Legal.txt");
    EXPECT_EQ(Read(OperationsDocumentKind::Legal, text).code, OperationsCode::Failed);

    for (const std::uint32_t kind : {0u, 5u})
    {
        const RuntimeOps::OperationsResult unknown = Read(static_cast<OperationsDocumentKind>(kind), text);
        EXPECT_EQ(unknown.code, OperationsCode::InvalidArgument) << kind;
        EXPECT_EQ(EnglishText(unknown), L"The requested product information is unavailable.");
        EXPECT_TRUE(text.empty());
    }
}

TEST(PackagedDocumentPaths, RelativePathsResolveOnlyToExistingEntries)
{
    TemporaryFolder folder;
    WriteFile(folder.Path() / "root" / "Tools" / "file.bin", "x");
    const std::filesystem::path unnormal = folder.Path() / "root" / "Tools" / "..";
    EXPECT_EQ(RuntimeOps::ResolveApplicationRelativePath(unnormal, "Tools/file.bin"),
              (folder.Path() / "root" / "Tools" / "file.bin").lexically_normal());
    EXPECT_FALSE(RuntimeOps::ResolveApplicationRelativePath(unnormal, "Tools").empty());
    EXPECT_TRUE(RuntimeOps::ResolveApplicationRelativePath(unnormal, "Tools/missing").empty());
    EXPECT_TRUE(RuntimeOps::ResolveApplicationRelativePath({}, "Tools").empty());
}

TEST(PackagedDocumentPaths, HelpRoutesNameTheirPageOnTheProductWebSite)
{
    struct Case
    {
        std::uint32_t target;
        const wchar_t* title;
        const wchar_t* url;
    };
    const Case cases[] = {
        {1, L"Help Center", L"https://orvex.example.test/help/"},
        {2, L"Tutorials", L"https://orvex.example.test/tutorials/"},
        {3, L"Orvex Website", L"https://orvex.example.test/"},
        {4, L"Orvex Support", L"https://orvex.example.test/support/"},
        {0, L"", L""},
        {5, L"", L""},
    };
    for (const Case& c : cases)
    {
        const auto route =
            RuntimeOps::HelpRouteFor(static_cast<OperationsHelpTarget>(c.target), L"https://orvex.example.test/");
        EXPECT_EQ(route.title, c.title) << c.target;
        EXPECT_EQ(route.url, c.url) << c.target;
    }
    const auto unconfigured = RuntimeOps::HelpRouteFor(OperationsHelpTarget::Support, L"");
    EXPECT_EQ(unconfigured.title, L"Orvex Support");
    EXPECT_TRUE(unconfigured.url.empty());
}

TEST_F(PackagedDocuments, ShellTargetsGoToTheDesktopOpenerAndFailWithTheirLabel)
{
    // A recording opener first on PATH receives what the desktop would open.
    const std::filesystem::path bin = folder_.Path() / "bin";
    const std::filesystem::path record = folder_.Path() / "opened.txt";
    WriteFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.string() + "'\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    environment_.Set("PATH", bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"));

    RuntimeOps::OperationsServiceConfig config;
    config.applicationRoot = folder_.Path() / "app";
    config.productWebsiteOrigin = L"https://orvex.example.test";
    service_ = std::make_unique<RuntimeOps::OperationsService>(std::move(config));
    const RuntimeOps::OperationsHelpRoute route = service_->ResolveHelpRoute(OperationsHelpTarget::HelpCenter);
    ASSERT_EQ(route.url, L"https://orvex.example.test/help/");
    ASSERT_TRUE(service_->OpenShellTarget(route.url, route.title).Succeeded());
    EXPECT_TRUE(
        WaitUntil([&] { return ReadFile(record) == "https://orvex.example.test/help/\n"; }, std::chrono::seconds(20)))
        << ReadFile(record);

    const RuntimeOps::OperationsResult empty = RuntimeOps::OperationsService::OpenProcessShellTarget(L"", L"Logs");
    EXPECT_EQ(empty.code, OperationsCode::InvalidArgument);
    EXPECT_EQ(EnglishText(empty), L"Operations shell target is required.");

    // Only links are opened: a local folder fails with the label's sentence.
    const RuntimeOps::OperationsResult folder =
        service_->OpenShellTarget((folder_.Path() / "app").wstring(), L"Log folder");
    EXPECT_EQ(folder.code, OperationsCode::Failed);
    EXPECT_EQ(EnglishText(folder), L"Log folder could not be opened by the application service.");
    EXPECT_EQ(EnglishText(RuntimeOps::OperationsService::OpenProcessShellTarget(L"not a link", L"")),
              L"Operations shell target could not be opened by the application service.");
}

} // namespace
} // namespace Orvex::Tests::Ops
