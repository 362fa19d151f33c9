// The installation manifest as CSV and SPDX text: roots and their prefixes, quoting,
// digests, architectures, code-point order and the refusals that write nothing.

#include "tests/ops/operations_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace Orvex::Tests::Ops
{
namespace
{

using RuntimeOps::OperationsArtifactExportKind;
using RuntimeOps::OperationsCode;

// Lays out a small application folder, exports its manifest through an OperationsService and
// compares the written file with the expected text. The files must be in place before the export,
// which reads their sizes and contents to fill the rows. The manifest goes to a folder beside the
// application root, so it does not list itself. Refused exports are checked for their code, their
// message and the absence of a file. The digest below is the SHA-256 of the three bytes "abc", in
// the upper-case form the manifest uses.
constexpr const char* kAbcSha256 = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";

// GoogleTest creates a new fixture object for each test, so every test that needs files has to lay
// them out itself.
class ArtifactManifest : public OperationsServiceTest
{
protected:
    std::filesystem::path App() const { return folder_.Path() / "app"; }
    // An application root with a text file, a quoted name, an ELF library in the
    // FFmpeg folder and a file in a subfolder of the NDI folder.
    void Install()
    {
        WriteFile(App() / "bin" / "abc.txt", "abc");
        // 200 bytes are enough for the architecture check to decide that this is no binary, while
        // the three bytes of abc.txt are not.
        WriteFile(App() / "bin" / "readme.txt", std::string(200, 'r'));
        WriteFile(App() / "say \"hi\".txt", "");
        std::filesystem::create_directories(App() / "Tools" / "ffmpeg");
        // The running test program serves as a ready ELF binary. Its row is expected to say x64,
        // so that expectation holds for an x86-64 build of the tests.
        std::filesystem::copy_file("/proc/self/exe", App() / "Tools" / "ffmpeg" / "libavcodec.so.59");
        WriteFile(App() / "Tools" / "ndi" / "sub" / "notes.txt", "n");
    }
    std::filesystem::path Destination() const { return folder_.Path() / "out" / "manifest.txt"; }
};

TEST_F(ArtifactManifest, CsvListsEveryRootInCodePointOrderWithQuotedFields)
{
    Install();
    RuntimeOps::OperationsService& service = Start();
    std::filesystem::create_directories(Destination().parent_path());
    ASSERT_TRUE(service.ExportArtifactManifest(OperationsArtifactExportKind::Csv, Destination()).Succeeded());
    const std::vector<std::string> lines = Lines(ReadFile(Destination()));
    // One header and seven rows: Install makes five files, and the two under Tools are listed
    // twice, once below "app/" and once under their own root.
    ASSERT_EQ(lines.size(), 8U) << ReadFile(Destination());
    EXPECT_EQ(lines[0], "path,component,bytes,sha256,architecture,license,origin,signingStatus");
    // Code-point order puts capitals before small letters, so "Tools" comes before "app", and
    // within "app/" the order is Tools, bin, say. Each entry includes the closing quote and comma,
    // so a longer path could not pass for it.
    const char* const order[] = {
        "\"Tools/ffmpeg/libavcodec.so.59\",", "\"Tools/ndi/sub/notes.txt\",", "\"app/Tools/ffmpeg/libavcodec.so.59\",",
        "\"app/Tools/ndi/sub/notes.txt\",",   "\"app/bin/abc.txt\",",         "\"app/bin/readme.txt\",",
        "\"app/say \"\"hi\"\".txt\","};
    for (std::size_t i = 0; i < std::size(order); ++i)
    {
        // Row i stands at lines[i + 1] because lines[0] is the header.
        EXPECT_TRUE(lines[i + 1].starts_with(order[i])) << lines[i + 1];
    }
    // Three bytes are too short to tell; a longer text file is no native binary.
    EXPECT_EQ(lines[5], std::string("\"app/bin/abc.txt\",\"OrvexStudio application binaries\",3,\"") + kAbcSha256 +
                            "\",\"unknown\",\"Orvex proprietary; third-party notices resolved by package manifest\","
                            "\"current application root\",\"Not yet signed\"");
    EXPECT_NE(lines[1].find(",\"x64\",\"GPL-2.0-or-later\",\"official Debian FFmpeg build packaged with "
                            "OrvexStudio\",\"Not yet signed\""),
              std::string::npos)
        << lines[1];
    EXPECT_NE(lines[6].find(",200,"), std::string::npos) << lines[6];
    EXPECT_NE(lines[6].find(",\"n/a\","), std::string::npos) << lines[6];
    // The file in the subfolder still gets the component of the NDI folder above it; its size is
    // the single byte written by Install.
    EXPECT_NE(lines[2].find("\"NDI Runtime 6.3.2 x64\",1,"), std::string::npos) << lines[2];
}

TEST_F(ArtifactManifest, SpdxNamesEveryFileWithItsChecksumAndComment)
{
    WriteFile(App() / "abc.txt", "abc");
    WriteFile(App() / "b.txt", std::string(100, 'b'));
    // The service is built by hand here because this test sets the namespace origin itself.
    RuntimeOps::OperationsServiceConfig config;
    config.applicationRoot = App();
    config.spdxNamespaceOrigin = L"https://sbom.example.test/";
    service_ = std::make_unique<RuntimeOps::OperationsService>(std::move(config));
    // Nothing has created the "out" folder in this test, so the export must do so itself.
    ASSERT_TRUE(
        service_->ExportArtifactManifest(OperationsArtifactExportKind::SpdxTagValue, Destination()).Succeeded());
    const std::string text = ReadFile(Destination());
    EXPECT_TRUE(text.starts_with("SPDXVersion: SPDX-2.3\nDataLicense: CC0-1.0\nSPDXID: SPDXRef-DOCUMENT\n"
                                 "DocumentName: OrvexStudio Clean Rebuild SBOM\n"
                                 "DocumentNamespace: https://sbom.example.test/spdx/"))
        << text;
    EXPECT_NE(text.find("\nCreator: Tool: OrvexStudio Operations\nCreated: "), std::string::npos);
    // File numbers start at 1 and follow the order of the paths. The three bytes of abc.txt give
    // "unknown", while the 100 bytes of b.txt give "n/a" at the end of the document.
    EXPECT_NE(text.find(std::string("\n\nFileName: app/abc.txt\nSPDXID: SPDXRef-File-1\nFileChecksum: SHA256: ") +
                        kAbcSha256 +
                        "\nLicenseConcluded: Orvex proprietary; third-party notices resolved by package manifest\n"
                        "FileComment: component=OrvexStudio application binaries; architecture=unknown; origin=current "
                        "application root\n\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("FileName: app/b.txt\nSPDXID: SPDXRef-File-2\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("architecture=n/a; origin=current application root\n\n")) << text;
}

TEST_F(ArtifactManifest, RefusalsAndUnreadableFilesWriteNothing)
{
    Install();
    RuntimeOps::OperationsService& service = Start();
    const RuntimeOps::OperationsResult noDestination =
        service.ExportArtifactManifest(OperationsArtifactExportKind::Csv, {});
    EXPECT_EQ(noDestination.code, OperationsCode::InvalidArgument);
    EXPECT_EQ(EnglishText(noDestination), L"Operations export destination is required.");

    const RuntimeOps::OperationsResult kind =
        service.ExportArtifactManifest(static_cast<OperationsArtifactExportKind>(3), Destination());
    EXPECT_EQ(kind.code, OperationsCode::InvalidArgument);
    EXPECT_EQ(EnglishText(kind), L"Unsupported operations export kind.");
    EXPECT_FALSE(std::filesystem::exists(Destination()));

    // Root can read a file whatever its permissions, so the export would succeed and the case
    // would prove nothing.
    if (::geteuid() != 0)
    {
        std::filesystem::permissions(App() / "bin" / "abc.txt", std::filesystem::perms::none);
        const RuntimeOps::OperationsResult unreadable =
            service.ExportArtifactManifest(OperationsArtifactExportKind::Csv, Destination());
        // The other files are still readable, but one that cannot be hashed fails the whole
        // export, and no partial manifest is left at the destination.
        EXPECT_EQ(unreadable.code, OperationsCode::Failed);
        EXPECT_EQ(EnglishText(unreadable), L"Unable to calculate the file checksum.");
        EXPECT_FALSE(std::filesystem::exists(Destination()));
        std::filesystem::permissions(App() / "bin" / "abc.txt", std::filesystem::perms::owner_all);
    }
}

TEST_F(ArtifactManifest, AnEmptyApplicationRootGivesTheHeaderOnly)
{
    std::filesystem::create_directories(App());
    RuntimeOps::OperationsService& service = Start();
    // A root without files is a success and not an error: the header line is still written, with
    // its line break.
    ASSERT_TRUE(service.ExportArtifactManifest(OperationsArtifactExportKind::Csv, Destination()).Succeeded());
    EXPECT_EQ(ReadFile(Destination()), "path,component,bytes,sha256,architecture,license,origin,signingStatus\n");
}

TEST(ArtifactManifestFields, CsvFieldsAreAlwaysQuotedWithQuotesDoubled)
{
    EXPECT_EQ(RuntimeOps::CsvEscape(L""), L"\"\"");
    EXPECT_EQ(RuntimeOps::CsvEscape(L"plain"), L"\"plain\"");
    // Each inner quote becomes two and one more pair encloses the field; the comma stays as it is
    // because the enclosing quotes protect it.
    EXPECT_EQ(RuntimeOps::CsvEscape(L"a \"b\", c"), L"\"a \"\"b\"\", c\"");
}

} // namespace
} // namespace Orvex::Tests::Ops
