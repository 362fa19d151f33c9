/*
 * Tests the checks that native runtime libraries pass before their paths are handed out. The
 * fixtures write small ELF-like files into a scratch folder and derive the package record from
 * them, so a test starts from a match and then breaks something in the file or in the record.
 * Resolving joins the payload root, the package folder and the file names into paths and validates
 * what lies there; validation can also be called directly. Digest counters show whether a check
 * hashed a file or relied on the cache, and the tests compare differences because earlier checks
 * may already have raised the count.
 */
#include "runtime/media/ndi/RuntimeFileVerification.h"

#include "foundation/security/CryptoPrimitives.h"
#include "foundation/security/EncodingHelpers.h"
#include "tests/media/support/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>

namespace
{

using namespace Orvex::Native::Media;
using Orvex::Platform::Foundation::NativeBinaryArchitecture;
using Orvex::Platform::Media::LockedRuntimeBinary;
using Orvex::Platform::Media::NdiRuntimePackage;
using Orvex::Platform::Media::OmtRuntimePackage;
using Orvex::Tests::Media::ScratchFolder;
namespace fs = std::filesystem;

// A 64-bit little-endian ELF header for `machine` followed by `body`: enough for the
// architecture checks, which read the header only.
std::string ElfBytes(const std::string& body, std::uint16_t machine = 62, char fileClass = 2)
{
    // An ELF64 header is 64 bytes long; fields not set below stay zero.
    std::string bytes(64, '\0');
    bytes[0] = 0x7F;
    bytes[1] = 'E';
    bytes[2] = 'L';
    bytes[3] = 'F';
    // Class 2 means 64-bit and 1 means 32-bit. The next two bytes declare little-endian data and
    // the ELF version.
    bytes[4] = fileClass;
    bytes[5] = 1;
    bytes[6] = 1;
    // File type 3 is a shared object.
    bytes[16] = 3;
    // The machine number is stored low byte first. 62 is x86-64, so the bytes are 0x3E and 0x00;
    // the tests also use 183 for AArch64 and 3 for 32-bit x86.
    bytes[18] = static_cast<char>(machine & 0xFF);
    bytes[19] = static_cast<char>(machine >> 8);
    bytes[20] = 1;
    return bytes + body;
}

// Creates missing parent folders and replaces an existing file. ASSERT_TRUE needs a function
// returning void and leaves just this helper on failure, so the calling test carries on.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
}

// Uses EXPECT_TRUE because ASSERT_TRUE cannot be used in a function that returns a value.
std::wstring DigestOf(const fs::path& path)
{
    std::vector<std::byte> digest;
    EXPECT_TRUE(Orvex::Platform::Security::Sha256File(path, digest).succeeded);
    return Orvex::Native::Core::Security::HexUpper(digest);
}

// The record of a file as it lies on disk, authenticated.
LockedRuntimeBinary Locked(const fs::path& file)
{
    LockedRuntimeBinary binary;
    // The name is stored without its folder, which the package holds separately.
    binary.fileName = file.filename();
    binary.byteSize = fs::file_size(file);
    binary.sha256 = DigestOf(file);
    // Stated, not read from the file. A file built for another processor therefore gets a record
    // that fits its name, size and digest but not its architecture, which is how the processor
    // cases isolate that check.
    binary.architecture = NativeBinaryArchitecture::X64;
    binary.authenticated = true;
    return binary;
}

// Alters the content but keeps the size and leaves the header alone, so that the digest is what
// gives the change away.
void FlipLastByte(const fs::path& file)
{
    std::fstream io(file, std::ios::binary | std::ios::in | std::ios::out);
    io.seekg(-1, std::ios::end);
    char last = 0;
    io.get(last);
    // Reading moved the position past the byte, and a file stream needs a seek between reading and
    // writing in any case.
    io.seekp(-1, std::ios::end);
    // XOR with a nonzero value changes the byte whatever it was.
    io.put(static_cast<char>(last ^ 0x5A));
    ASSERT_TRUE(io.good());
}

void MoveModificationTime(const fs::path& file)
{
    // Sets the time explicitly, since a quick rewrite may leave the same timestamp on a file
    // system with a coarse clock.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(3));
}

// A payload root with "Tools/ndi" holding a bridge and a runtime that match `package`.
class NdiRuntimeFilesTest : public ::testing::Test
{
public:
    // Rebuilds the files and the record completely, because the table test below calls it again
    // for each case.
    void SetUp() override
    {
        folder_ = scratch_.Path() / "Tools" / "ndi";
        WriteFile(folder_ / "libOrvex.NdiBridge.so", ElfBytes("bridge"));
        WriteFile(folder_ / "libndi.so", ElfBytes(std::string(4096, 'n')));
        package_ = {};
        package_.folder = "Tools/ndi";
        package_.bridgeFileName = "libOrvex.NdiBridge.so";
        // Must follow the writing of the file, whose size and digest it reads. The bridge has no
        // such record; the package holds just its file name.
        package_.runtime = Locked(folder_ / "libndi.so");
    }

    fs::path Bridge() const { return folder_ / "libOrvex.NdiBridge.so"; }
    fs::path Runtime() const { return folder_ / "libndi.so"; }

    ScratchFolder scratch_;
    fs::path folder_;
    NdiRuntimePackage package_;
};

TEST_F(NdiRuntimeFilesTest, MatchingFilesResolveToTheirPaths)
{
    fs::path bridge;
    fs::path runtime;
    const MediaResult result = Detail::ResolveNdiBridgeRuntimePaths(package_, scratch_.Path(), bridge, runtime);
    ASSERT_TRUE(result.Succeeded()) << std::string(result.message.begin(), result.message.end());
    EXPECT_EQ(bridge, Bridge());
    EXPECT_EQ(runtime, Runtime());
}

TEST_F(NdiRuntimeFilesTest, ChangedByteFailsAndResolutionGivesTheKeyedResultWithPathsUntouched)
{
    FlipLastByte(Runtime());
    // The direct check gives the text without a message key; the resolution below adds the key.
    const MediaResult direct = Detail::ValidateNdiRuntimeBinary(package_, Runtime());
    EXPECT_EQ(direct.code, MediaErrorCode::Unavailable);
    EXPECT_EQ(direct.message, L"NDI output components are unavailable.");
    EXPECT_TRUE(direct.messageKey.empty());

    // Recognisable starting values, because empty paths could not show whether a failure had left
    // them alone or cleared them.
    fs::path bridge = "before-bridge";
    fs::path runtime = "before-runtime";
    const MediaResult resolved = Detail::ResolveNdiBridgeRuntimePaths(package_, scratch_.Path(), bridge, runtime);
    EXPECT_EQ(resolved.code, MediaErrorCode::Unavailable);
    EXPECT_EQ(resolved.message, L"NDI output components are unavailable.");
    EXPECT_EQ(resolved.messageKey, L"native.5cfaf3cbc8cb82f4");
    EXPECT_EQ(bridge, "before-bridge");
    EXPECT_EQ(runtime, "before-runtime");
}

TEST_F(NdiRuntimeFilesTest, UnchangedRuntimeIsHashedOnceAndANewModificationTimeHashesAgain)
{
    const std::uint64_t before = Detail::NdiDigestComputations();
    ASSERT_TRUE(Detail::ValidateNdiRuntimeBinary(package_, Runtime()).Succeeded());
    ASSERT_TRUE(Detail::ValidateNdiRuntimeBinary(package_, Runtime()).Succeeded());
    // Two successful checks of the unchanged file cost one digest.
    EXPECT_EQ(Detail::NdiDigestComputations() - before, 1u);

    // Same size and a new time: the cache must not vouch for the new content.
    FlipLastByte(Runtime());
    // The size is still the same, so the new modification time is what tells the cache that its
    // entry is out of date.
    MoveModificationTime(Runtime());
    EXPECT_EQ(Detail::ValidateNdiRuntimeBinary(package_, Runtime()).message, L"NDI output components are unavailable.");
    // The count went from one to two, so the refusal came from hashing the new content.
    EXPECT_EQ(Detail::NdiDigestComputations() - before, 2u);
    // A failed check leaves the entry for the old file, which no longer matches.
    EXPECT_TRUE(Detail::ValidateNdiRuntimeBinary(package_, Runtime()).Failed());
}

TEST_F(NdiRuntimeFilesTest, EachFileCheckRefusesWhatItGuards)
{
    // One change to a matching set of files. The bridge cases leave the runtime intact, so
    // resolution must fail while the direct runtime check still passes.
    struct Case
    {
        const char* name;
        std::function<void(NdiRuntimeFilesTest&)> change;
        // Whether the runtime check alone refuses, and with which text.
        bool runtimeRefuses;
        std::wstring_view message;
    };
    const std::wstring_view unavailable = L"NDI output components are unavailable.";
    // The processor and non-binary cases take a new record after rewriting the runtime, so size
    // and digest match again and the header is left as the reason. The non-binary file has 4160
    // bytes, the same as the usual 64-byte header plus 4096.
    const Case cases[] = {
        {"unauthenticated package", [](NdiRuntimeFilesTest& t) { t.package_.runtime.authenticated = false; }, true,
         L"NDI output components could not be authenticated."},
        {"bridge is a folder",
         [](NdiRuntimeFilesTest& t)
         {
             fs::remove(t.Bridge());
             fs::create_directory(t.Bridge());
         },
         false, unavailable},
        {"bridge missing", [](NdiRuntimeFilesTest& t) { fs::remove(t.Bridge()); }, false, unavailable},
        {"bridge is 32-bit", [](NdiRuntimeFilesTest& t) { WriteFile(t.Bridge(), ElfBytes("bridge", 3, 1)); }, false,
         unavailable},
        {"bridge under another name", [](NdiRuntimeFilesTest& t) { t.package_.bridgeFileName = "libOther.so"; }, false,
         unavailable},
        {"runtime missing", [](NdiRuntimeFilesTest& t) { fs::remove(t.Runtime()); }, true, unavailable},
        {"runtime under another name", [](NdiRuntimeFilesTest& t) { t.package_.runtime.fileName = "libndi.so.6"; },
         true, unavailable},
        {"runtime size differs", [](NdiRuntimeFilesTest& t) { ++t.package_.runtime.byteSize; }, true, unavailable},
        {"runtime for another processor",
         [](NdiRuntimeFilesTest& t)
         {
             WriteFile(t.Runtime(), ElfBytes(std::string(4096, 'n'), 183));
             t.package_.runtime = Locked(t.Runtime());
         },
         true, unavailable},
        {"runtime is not a binary",
         [](NdiRuntimeFilesTest& t)
         {
             WriteFile(t.Runtime(), std::string(4160, 'n'));
             t.package_.runtime = Locked(t.Runtime());
         },
         true, unavailable},
        {"runtime digest differs", [](NdiRuntimeFilesTest& t) { t.package_.runtime.sha256.back() ^= 1; }, true,
         unavailable},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        // The framework ran this once before the test body; running it again undoes the previous
        // case.
        SetUp();
        testCase.change(*this);
        fs::path bridge;
        fs::path runtime;
        const MediaResult resolved = Detail::ResolveNdiBridgeRuntimePaths(package_, scratch_.Path(), bridge, runtime);
        EXPECT_EQ(resolved.code, MediaErrorCode::Unavailable);
        // Resolution gives this one key whatever the cause, even for an unauthenticated package.
        // The more exact text comes from the direct check below.
        EXPECT_EQ(resolved.messageKey, L"native.5cfaf3cbc8cb82f4");
        EXPECT_TRUE(bridge.empty());
        EXPECT_TRUE(runtime.empty());
        const MediaResult direct = Detail::ValidateNdiRuntimeBinary(package_, Runtime());
        EXPECT_EQ(direct.Failed(), testCase.runtimeRefuses);
        if (testCase.runtimeRefuses)
        {
            EXPECT_EQ(direct.code, MediaErrorCode::Unavailable);
            EXPECT_EQ(direct.message, testCase.message);
        }
        // Clears what a case left behind. The folder put in place of the bridge, for example,
        // would otherwise block the next SetUp from writing that file.
        fs::remove_all(scratch_.Path() / "Tools");
    }
}

TEST_F(NdiRuntimeFilesTest, LinkedBridgePasses)
{
    const fs::path target = scratch_.Path() / "elsewhere.so";
    // The file moves out of the package folder and a symbolic link takes its place. The bridge
    // check must follow the link and not refuse it for being one.
    fs::rename(Bridge(), target);
    fs::create_symlink(target, Bridge());
    fs::path bridge;
    fs::path runtime;
    EXPECT_TRUE(Detail::ResolveNdiBridgeRuntimePaths(package_, scratch_.Path(), bridge, runtime).Succeeded());
}

// A payload root with "Tools/omt" holding the two libraries of `package_`.
class OmtRuntimeFilesTest : public ::testing::Test
{
public:
    // The package record is reset as a whole, which also drops additional binaries that an earlier
    // table case added.
    void SetUp() override
    {
        folder_ = scratch_.Path() / "Tools" / "omt";
        WriteFile(folder_ / "libomt.so", ElfBytes(std::string(2048, 'o')));
        WriteFile(folder_ / "libvmx.so", ElfBytes(std::string(1024, 'v')));
        package_ = {};
        package_.folder = "Tools/omt";
        package_.omt = Locked(folder_ / "libomt.so");
        package_.vmx = Locked(folder_ / "libvmx.so");
    }

    // Fills the shared paths_ member, also when the result is a failure, so a test that inspects
    // the paths after several calls has to clear it in between.
    MediaResult Resolve() { return Detail::ResolveOmtRuntimePaths(package_, scratch_.Path(), paths_); }

    ScratchFolder scratch_;
    fs::path folder_;
    OmtRuntimePackage package_;
    OmtRuntimePaths paths_;
};

TEST_F(OmtRuntimeFilesTest, TwoMatchingFilesValidateOnceAndThenFromTheCache)
{
    const std::uint64_t before = Detail::OmtDigestComputations();
    ASSERT_TRUE(Resolve().Succeeded());
    EXPECT_EQ(paths_.directory, folder_);
    EXPECT_EQ(paths_.runtimeLibrary, folder_ / "libomt.so");
    EXPECT_EQ(paths_.codecLibrary, folder_ / "libvmx.so");
    EXPECT_TRUE(paths_.additionalLibrary.empty());
    // One digest for each of the two libraries.
    EXPECT_EQ(Detail::OmtDigestComputations() - before, 2u);

    EXPECT_TRUE(Detail::ValidateOmtRuntimeBinaries(package_, paths_).Succeeded());
    // Validating the resolved paths again adds no digest, so both files were answered from the
    // cache.
    EXPECT_EQ(Detail::OmtDigestComputations() - before, 2u);

    // Changing the codec alone is enough: one bad file fails the whole set.
    FlipLastByte(paths_.codecLibrary);
    MoveModificationTime(paths_.codecLibrary);
    EXPECT_EQ(Detail::ValidateOmtRuntimeBinaries(package_, paths_).message,
              L"Media transport components could not be validated.");
}

TEST_F(OmtRuntimeFilesTest, FailuresAreNamedAndPathsAreFilledAnyway)
{
    // Failures differ in text and key: a missing authentication carries a message key, while
    // missing files and mismatches carry text only and an empty key.
    struct Case
    {
        const char* name;
        std::function<void(OmtRuntimeFilesTest&)> change;
        MediaErrorCode code;
        std::wstring_view message;
        std::wstring_view key;
    };
    // The first additional binary is a copy of the codec's record with its flag cleared, so
    // nothing but the flag is wrong. The one named "on disk" has a real file of its own and a
    // record with one bit of the digest text changed, which shows that additional files are hashed
    // as well.
    const Case cases[] = {
        {"codec not authenticated", [](OmtRuntimeFilesTest& t) { t.package_.vmx.authenticated = false; },
         MediaErrorCode::Unavailable, L"Media transport components could not be authenticated.",
         L"native.dc8e139bae67840e"},
        {"further binary not authenticated",
         [](OmtRuntimeFilesTest& t)
         {
             t.package_.additionalBinaries.push_back(t.package_.vmx);
             t.package_.additionalBinaries.back().authenticated = false;
         },
         MediaErrorCode::Unavailable, L"Media transport components could not be authenticated.",
         L"native.dc8e139bae67840e"},
        {"runtime missing", [](OmtRuntimeFilesTest& t) { fs::remove(t.folder_ / "libomt.so"); },
         MediaErrorCode::Unavailable, L"Media transport components are missing.", L""},
        {"codec is a folder",
         [](OmtRuntimeFilesTest& t)
         {
             fs::remove(t.folder_ / "libvmx.so");
             fs::create_directory(t.folder_ / "libvmx.so");
         },
         MediaErrorCode::Unavailable, L"Media transport components are missing.", L""},
        {"codec size differs", [](OmtRuntimeFilesTest& t) { --t.package_.vmx.byteSize; }, MediaErrorCode::Unavailable,
         L"Media transport components could not be validated.", L""},
        {"codec digest differs", [](OmtRuntimeFilesTest& t) { t.package_.vmx.sha256.front() ^= 1; },
         MediaErrorCode::Unavailable, L"Media transport components could not be validated.", L""},
        {"runtime for another processor",
         [](OmtRuntimeFilesTest& t)
         {
             WriteFile(t.folder_ / "libomt.so", ElfBytes(std::string(2048, 'o'), 183));
             t.package_.omt = Locked(t.folder_ / "libomt.so");
         },
         MediaErrorCode::Unavailable, L"Media transport components could not be validated.", L""},
        {"further binary on disk",
         [](OmtRuntimeFilesTest& t)
         {
             WriteFile(t.folder_ / "libextra.so", ElfBytes("extra"));
             t.package_.additionalBinaries.push_back(Locked(t.folder_ / "libextra.so"));
             t.package_.additionalBinaries.back().sha256.back() ^= 1;
         },
         MediaErrorCode::Unavailable, L"Media transport components could not be validated.", L""},
    };
    for (const Case& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        SetUp();
        testCase.change(*this);
        // Without this, paths left from the previous case could satisfy the checks below.
        paths_ = {};
        const MediaResult result = Resolve();
        EXPECT_EQ(result.code, testCase.code);
        EXPECT_EQ(result.message, testCase.message);
        EXPECT_EQ(result.messageKey, testCase.key);
        // The paths are filled in before the files are judged, so they are expected even where the
        // library is missing or is a folder.
        EXPECT_EQ(paths_.runtimeLibrary, folder_ / "libomt.so");
        EXPECT_EQ(paths_.codecLibrary, folder_ / "libvmx.so");
        fs::remove_all(scratch_.Path() / "Tools");
    }
}

TEST_F(OmtRuntimeFilesTest, PathsMustMatchThePackage)
{
    OmtRuntimePaths empty;
    const MediaResult missing = Detail::ValidateOmtRuntimeBinaries(package_, empty);
    // Empty paths are an error of the caller and get a different code from files that are absent
    // or do not match.
    EXPECT_EQ(missing.code, MediaErrorCode::InvalidArgument);
    EXPECT_EQ(missing.messageKey, L"native.54402ebee3406afd");

    // A package with a further binary against paths that name only two files.
    package_.additionalBinaries.push_back(package_.vmx);
    // Names the folder, the runtime and the codec and leaves the additional library empty. The
    // files and records are all good, so the difference in number is what must be refused.
    const OmtRuntimePaths twoFiles{folder_, folder_ / "libomt.so", folder_ / "libvmx.so", {}};
    const MediaResult incomplete = Detail::ValidateOmtRuntimeBinaries(package_, twoFiles);
    EXPECT_EQ(incomplete.code, MediaErrorCode::Unavailable);
    EXPECT_EQ(incomplete.message, L"Media transport components are incomplete.");
    EXPECT_EQ(incomplete.messageKey, L"native.23f7c1c02c06424d");
}

} // namespace
