/*
 * Checks how media packages are authenticated: the files under a payload root are compared with a
 * table of relative paths, sizes and SHA-256 digests. The fixture builds a small payload with a
 * table that matches it, and the tests then change the folder, the table or both before they
 * authenticate. A package passes or fails as a whole, independently of the other packages. The
 * last two tests leave the fixture aside and hold the compiled table against the staged payload.
 */
#include "runtime/media/payload/MediaPayloadPackages.h"

#include "foundation/security/CryptoPrimitives.h"
#include "tests/media/support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <fstream>
#include <set>

namespace
{

using namespace Orvex::Platform::Media;
namespace fs = std::filesystem;

// Gives uppercase hex, high half of the byte first, so 0xAF becomes AF and a 32-byte digest 64
// characters. The case matters, because the result is compared as text with the compiled table.
std::string HexOf(const fs::path& file)
{
    std::vector<std::byte> digest;
    EXPECT_TRUE(Orvex::Platform::Security::Sha256File(file, digest).succeeded);
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string hex;
    for (std::byte b : digest)
    {
        hex.push_back(Digits[static_cast<unsigned>(b) >> 4]);
        hex.push_back(Digits[static_cast<unsigned>(b) & 0xF]);
    }
    return hex;
}

// A payload root with the nine FFmpeg files (small stand-ins) and a table of them.
class PayloadFixture
{
public:
    // Rows are added in the order of the package's binaries, so binary, path, hash and row share
    // an index. The tests rely on this when they pick 0, 2 or 5. The content contains the file
    // name, which gives each file its own digest.
    PayloadFixture()
    {
        for (const LockedRuntimeBinary& binary : Detail::MakeUnauthenticatedPackages().ffmpeg.binaries)
        {
            AddFile("Tools/ffmpeg/" + binary.fileName.string(), "content of " + binary.fileName.string());
        }
    }

    // Replaces a file that is already there and leaves the table alone, so calling it after AddRow
    // is how a test makes the two disagree.
    void Write(const std::string& relative, const std::string& content)
    {
        const fs::path path = root_.Path() / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    void AddFile(const std::string& relative, const std::string& content)
    {
        Write(relative, content);
        AddRow(relative);
    }

    // Measures the file as it is at this moment, so the file must exist already. The row refers to
    // the strings in the two deques and does not own them.
    void AddRow(const std::string& relative)
    {
        const fs::path path = root_.Path() / relative;
        paths_.push_back(relative);
        hashes_.push_back(HexOf(path));
        rows_.push_back({paths_.back(), fs::file_size(path), hashes_.back()});
    }

    AuthenticatedPackages Authenticate() { return Detail::AuthenticatePackages(root_.Path(), rows_); }

    static bool AllAuthenticated(const FfmpegRuntimePackage& package)
    {
        for (const LockedRuntimeBinary& binary : package.binaries)
        {
            if (!binary.authenticated)
            {
                return false;
            }
        }
        return true;
    }

    Orvex::Tests::Media::ScratchFolder root_;
    // Deques, because appending to one leaves its existing elements where they are. In a growing
    // vector the strings would move, and the views held by earlier rows could dangle.
    std::deque<std::string> paths_;
    std::deque<std::string> hashes_;
    std::vector<PayloadDigestRow> rows_;
};

TEST(PayloadAuthenticationTest, AMatchingFolderAuthenticatesWithMeasuredValues)
{
    PayloadFixture f;
    const AuthenticatedPackages packages = f.Authenticate();
    ASSERT_TRUE(PayloadFixture::AllAuthenticated(packages.ffmpeg));
    // Index 2 is the same file in the package and in the fixture's lists. Its content, 11
    // characters plus a name of 15, makes the expected size 26.
    const LockedRuntimeBinary& avutil = packages.ffmpeg.binaries[2];
    EXPECT_EQ(avutil.fileName, "libavutil.so.57");
    EXPECT_EQ(avutil.byteSize, std::string("content of libavutil.so.57").size());
    EXPECT_EQ(avutil.sha256.size(), 64u);
    EXPECT_EQ(avutil.sha256, std::wstring(f.hashes_[2].begin(), f.hashes_[2].end()));
    EXPECT_EQ(avutil.architecture, NativeBinaryArchitecture::X64);
    // Neither the NDI nor the OMT folder exists: only those packages fail.
    EXPECT_FALSE(packages.ndi.runtime.authenticated);
    EXPECT_FALSE(packages.omt.omt.authenticated);
    EXPECT_FALSE(packages.omt.vmx.authenticated);
}

TEST(PayloadAuthenticationTest, NestedFilesNeedTheirFullRelativePath)
{
    PayloadFixture f;
    // The table lists the file with its subfolder. Matching by file name alone, or by the path
    // below the tool folder, would not find this row.
    f.AddFile("Tools/ffmpeg/presets/fast.ffpreset", "preset");
    EXPECT_TRUE(PayloadFixture::AllAuthenticated(f.Authenticate().ffmpeg));
}

TEST(PayloadAuthenticationTest, EveryMismatchWithTheTableFailsThePackage)
{
    // Each entry damages a fresh fixture in one way. The changed ffprobe keeps its length, so only
    // the digest can reveal it, and the edited hash reaches the table because the row looks at
    // that same string.
    const std::vector<std::function<void(PayloadFixture&)>> breakages = {
        // A stray file the table does not name.
        [](PayloadFixture& f) { f.Write("Tools/ffmpeg/stray.txt", "x"); },
        // A row whose file does not exist.
        [](PayloadFixture& f)
        {
            // The file has to exist for a moment, since AddRow hashes it; removing it afterwards
            // leaves the row without a file.
            f.Write("Tools/ffmpeg/gone.txt", "x");
            f.AddRow("Tools/ffmpeg/gone.txt");
            fs::remove(f.root_.Path() / "Tools/ffmpeg/gone.txt");
        },
        // One file changed after the table was made.
        [](PayloadFixture& f) { f.Write("Tools/ffmpeg/ffprobe", "content of ffprobf"); },
        // A digest one digit off.
        [](PayloadFixture& f) { f.hashes_[0][10] = f.hashes_[0][10] == 'A' ? 'B' : 'A'; },
        // A link out of the folder, even to an identical file.
        [](PayloadFixture& f)
        {
            // The target has the same name and bytes as the file it replaces, so size and digest
            // would match. What is refused is that the link leads out of the package folder.
            f.Write("elsewhere/libswscale.so.6", "content of libswscale.so.6");
            fs::remove(f.root_.Path() / "Tools/ffmpeg/libswscale.so.6");
            fs::create_symlink(f.root_.Path() / "elsewhere/libswscale.so.6",
                               f.root_.Path() / "Tools/ffmpeg/libswscale.so.6");
        },
        // A link to a folder.
        [](PayloadFixture& f)
        {
            fs::create_directories(f.root_.Path() / "Tools/ffmpeg/sub");
            fs::create_directory_symlink(f.root_.Path() / "Tools/ffmpeg/sub", f.root_.Path() / "Tools/ffmpeg/link");
        },
        // The tool folder itself reached through a link.
        [](PayloadFixture& f)
        {
            // The files themselves are unchanged and complete. The only difference is that the
            // folder's name is now a link.
            fs::rename(f.root_.Path() / "Tools/ffmpeg", f.root_.Path() / "Tools/real");
            fs::create_directory_symlink(f.root_.Path() / "Tools/real", f.root_.Path() / "Tools/ffmpeg");
        },
        // No folder at all.
        [](PayloadFixture& f) { fs::remove_all(f.root_.Path() / "Tools/ffmpeg"); },
        // A required binary missing from folder and table alike.
        [](PayloadFixture& f)
        {
            fs::remove(f.root_.Path() / "Tools/ffmpeg/libavdevice.so.59");
            // Row 5 belongs to the file just removed. With both gone, folder and table agree
            // again, and the failure has to come from the list of required binaries.
            f.rows_.erase(f.rows_.begin() + 5);
        },
    };
    for (std::size_t i = 0; i < breakages.size(); ++i)
    {
        PayloadFixture fixture;
        breakages[i](fixture);
        const AuthenticatedPackages packages = fixture.Authenticate();
        // Looks at each binary, not only the damaged one: a single mismatch must leave none of the
        // package authenticated.
        for (const LockedRuntimeBinary& binary : packages.ffmpeg.binaries)
        {
            EXPECT_FALSE(binary.authenticated) << "case " << i << " " << binary.fileName;
        }
    }
}

TEST(PayloadAuthenticationTest, ALinkInsideTheFolderCountsUnderItsOwnName)
{
    PayloadFixture f;
    // The target is relative and so resolves beside the link, to the ffmpeg file in the same
    // folder.
    fs::create_symlink("ffmpeg", f.root_.Path() / "Tools/ffmpeg/ffmpeg-alias");
    f.paths_.push_back("Tools/ffmpeg/ffmpeg-alias");
    // The link needs a row under its own path, but the content is that of the file it points to,
    // so size and digest are copied from row 0.
    f.rows_.push_back({f.paths_.back(), f.rows_[0].byteSize, f.rows_[0].sha256});
    EXPECT_TRUE(PayloadFixture::AllAuthenticated(f.Authenticate().ffmpeg));
}

TEST(PayloadAuthenticationTest, EachPackageIsJudgedOnItsOwnFolderAndRows)
{
    PayloadFixture f;
    // A broken NDI package does not take FFmpeg down with it, and the reverse.
    f.Write("Tools/ndi/libndi.so", "ndi");
    AuthenticatedPackages packages = f.Authenticate();
    EXPECT_TRUE(PayloadFixture::AllAuthenticated(packages.ffmpeg));
    EXPECT_FALSE(packages.ndi.runtime.authenticated);

    // The second half turns the case around: NDI and OMT now have their files and rows, while the
    // stray file breaks FFmpeg.
    f.AddRow("Tools/ndi/libndi.so");
    f.Write("Tools/omt/libomt.so", "omt");
    f.AddRow("Tools/omt/libomt.so");
    f.Write("Tools/omt/libvmx.so", "vmx");
    f.AddRow("Tools/omt/libvmx.so");
    f.Write("Tools/ffmpeg/stray", "x");
    packages = f.Authenticate();
    EXPECT_FALSE(packages.ffmpeg.binaries[0].authenticated);
    EXPECT_TRUE(packages.ndi.runtime.authenticated);
    EXPECT_TRUE(packages.omt.omt.authenticated);
    EXPECT_TRUE(packages.omt.vmx.authenticated);
    EXPECT_EQ(packages.ndi.runtime.byteSize, 3u);
}

TEST(PayloadTableTest, TheCompiledTableNamesEveryStagedFile)
{
    // The comparison runs both ways: first each row against its file, then the files in the
    // folders against the rows.
    const auto table = CompiledPayloadDigestTable();
    std::set<std::string> rows;
    for (const PayloadDigestRow& row : table)
    {
        rows.insert(std::string(row.path));
        const fs::path file = Orvex::Tests::Media::PayloadRoot() / std::string(row.path);
        // Stops the test on a missing file, since asking for its size would throw.
        ASSERT_TRUE(fs::is_regular_file(file)) << row.path;
        EXPECT_EQ(fs::file_size(file), row.byteSize);
        EXPECT_EQ(HexOf(file), row.sha256);
    }
    // The folder check refuses a package with a file the table does not name, so
    // every staged file, the NDI bridge included, must have its row.
    for (const char* folder : {"Tools/ffmpeg", "Tools/ndi", "Tools/omt"})
    {
        // This goes through the top level of each folder only and rebuilds the relative path in
        // the form the table uses, with forward slashes.
        for (const fs::directory_entry& entry : fs::directory_iterator(Orvex::Tests::Media::PayloadRoot() / folder))
        {
            EXPECT_EQ(rows.count(std::string(folder) + "/" + entry.path().filename().string()), 1u) << entry.path();
        }
    }
    EXPECT_EQ(rows.count("Tools/ffmpeg/ffprobe"), 1u);
    EXPECT_EQ(rows.count("Tools/ndi/libOrvex.NdiBridge.so"), 1u);
    EXPECT_EQ(rows.count("Tools/ndi/libndi.so"), 1u);
    EXPECT_EQ(rows.count("Tools/omt/libomt.so"), 1u);
    EXPECT_EQ(rows.count("Tools/omt/libvmx.so"), 1u);
}

// Uses the packages the program itself works with, so the staged files must match the compiled
// table for this to pass.
TEST(PayloadTableTest, TheStagedNdiAndMediaTransportPackagesAuthenticate)
{
    const auto& ndi = Orvex::Platform::Media::LockedNdiRuntimePackage();
    EXPECT_TRUE(ndi.runtime.authenticated);
    EXPECT_EQ(ndi.bridgeFileName, fs::path("libOrvex.NdiBridge.so"));
    const auto& omt = Orvex::Platform::Media::LockedOmtRuntimePackage();
    EXPECT_TRUE(omt.omt.authenticated);
    EXPECT_TRUE(omt.vmx.authenticated);
}

} // namespace
