// The runtime package checks: the lock file's grammar, the staged Fast package, and the
// entry checks in lock order (missing files, digests, processor architecture).

#include "tests/support/TemporaryFolder.h"
#include "tests/tools/speech_test_support.h"
#include "foundation/security/CryptoPrimitives.h"
#include "tools/src/speech/SpeechTranscriptionTool.h"

#include <algorithm>
#include <span>

#include <gtest/gtest.h>

namespace Orvex::Native::Tools::Speech
{
namespace
{

namespace fs = std::filesystem;

// Runs the package checks on two kinds of input: lock texts and small packages written into
// temporary folders, and the staged package with its real libraries. Lock text is first parsed
// into expected entries, and the tool then compares each entry with the file on disk. Many
// failures share one status code, so the tests also compare the message or its key to tell which
// check stopped the run. The lock and the files it names must be written before the tool is asked
// to verify.
const std::string kAbcDigest = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"; // "abc"

// Texts naming the runtime reach the user as the tools' text rules give them.
std::wstring Unverified()
{
    return MakeToolStatus(ToolStatusCode::Failed, L"The speech runtime package could not be verified.").message;
}

void WriteLock(const fs::path& folder, const std::string& text)
{
    fs::create_directories(folder);
    // Binary mode keeps CR LF and the invalid byte exactly as the case spells them. Opening the
    // file again replaces the previous case's lock.
    std::ofstream(folder / "OrvexSpeechRuntime.current.lock", std::ios::binary) << text;
}

TEST(SpeechRuntimeLock, OnlyWellFormedLocksWithUniqueEntriesAreRead)
{
    Orvex::Tests::TemporaryFolder folder;
    const std::string header = "ORVEX_SPEECH_RUNTIME_CURRENT_V1\n";
    const std::string digest(64, 'a');
    struct Case
    {
        const char* name;
        std::string text;
        std::size_t entries; // 0: refused
    };
    // The first case shows what is tolerated: spaces around a line, CR LF and blank lines. The
    // others each break one rule: exact header, at least one entry, exactly three fields separated
    // by tabs, a lower-case kind, 64 hex digits, a relative path without dot elements, and valid
    // UTF-8. A path may appear once only, even when the two entries differ in kind.
    const Case cases[] = {
        {"CR LF, blank lines and trailing spaces",
         "ORVEX_SPEECH_RUNTIME_CURRENT_V1 \r\n\r\n  binary\tlibvosk.so\t" + digest + "  \r\nfile\tsub/data.bin\t" +
             std::string(64, 'F') + "\r\n",
         2},
        {"another version", "ORVEX_SPEECH_RUNTIME_CURRENT_V2\nbinary\ta\t" + digest + "\n", 0},
        {"lower-case header", "orvex_speech_runtime_current_v1\nbinary\ta\t" + digest + "\n", 0},
        {"no entries", header + "\n \n", 0},
        {"four fields", header + "binary\ta\t" + digest + "\textra\n", 0},
        {"kind in capitals", header + "Binary\ta\t" + digest + "\n", 0},
        {"63 digits", header + "binary\ta\t" + std::string(63, 'a') + "\n", 0},
        {"a g", header + "binary\ta\t" + std::string(63, 'a') + "g\n", 0},
        {"absolute path", header + "binary\t/a\t" + digest + "\n", 0},
        {"dot element", header + "binary\t./a\t" + digest + "\n", 0},
        {"parent element", header + "binary\tx/../a\t" + digest + "\n", 0},
        {"empty path", header + "binary\t\t" + digest + "\n", 0},
        {"one tab", header + "binary\ta\n", 0},
        {"same path twice", header + "binary\ta\t" + digest + "\nfile\ta\t" + digest + "\n", 0},
        {"not UTF-8", header + "binary\t\xff\t" + digest + "\n", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteLock(folder.Path(), c.text);
        std::vector<ExpectedBinary> expected;
        const ToolStatus status = LoadSpeechRuntimeLock(folder.Path(), expected);
        if (c.entries == 0)
        {
            // One bad line refuses the whole lock, and every refusal gives the same message.
            EXPECT_EQ(status.code, ToolStatusCode::Failed);
            EXPECT_EQ(status.message, Unverified());
        }
        else
        {
            ASSERT_EQ(status.code, ToolStatusCode::Ok);
            ASSERT_EQ(expected.size(), c.entries);
            EXPECT_EQ(expected[0].relativePath, "libvosk.so");
            EXPECT_TRUE(expected[0].isBinary);
            // Digests are stored in capitals whatever the lock uses, so 64 times "a" comes back as
            // 64 times "A".
            EXPECT_EQ(expected[0].sha256, std::wstring(64, L'A'));
            EXPECT_EQ(expected[1].relativePath, "sub/data.bin");
            EXPECT_FALSE(expected[1].isBinary);
        }
    }
    std::vector<ExpectedBinary> expected;
    // An empty folder path is reported as NotFound, while a folder without a lock is Failed like a
    // malformed one.
    EXPECT_EQ(LoadSpeechRuntimeLock({}, expected).code, ToolStatusCode::NotFound);
    EXPECT_EQ(LoadSpeechRuntimeLock(folder.Path() / "absent", expected).code, ToolStatusCode::Failed);
}

TEST(SpeechRuntimeVerification, TheStagedFastPackageVerifies)
{
    const SpeechTranscriptionTool tool(OrvexRuntimeHandle{}, Orvex::Tests::Speech::PayloadRoot(), Orvex::Tests::Speech::CompiledCatalog());
    const ToolStatus status = tool.VerifyVoskRuntime();
    // The status text is narrowed character by character only so that a failure can print it.
    EXPECT_EQ(status.code, ToolStatusCode::Ok) << std::string(status.message.begin(), status.message.end());
    // No Smart package is staged on this platform.
    EXPECT_EQ(tool.VerifyRuntime().message, Unverified());
}

TEST(SpeechRuntimeVerification, OneChangedByteInACopiedPackageIsFound)
{
    Orvex::Tests::TemporaryFolder folder;
    const fs::path runtime = folder.Path() / "Tools" / "vosk" / "runtime" / "x64";
    // Only the parent is made here: fs::copy creates the last folder itself but not the levels
    // above it.
    fs::create_directories(runtime.parent_path());
    fs::copy(Orvex::Tests::Speech::PayloadRoot() / "Tools" / "vosk" / "runtime" / "x64", runtime,
             fs::copy_options::recursive);
    const SpeechTranscriptionTool tool(OrvexRuntimeHandle{}, folder.Path(), Orvex::Tests::Speech::CompiledCatalog());
    // Proves that the copy is intact, so the later failure can only come from the changed byte.
    ASSERT_EQ(tool.VerifyVoskRuntime().code, ToolStatusCode::Ok);
    std::fstream library(runtime / "libsphinxbase.so.3", std::ios::in | std::ios::out | std::ios::binary);
    library.seekg(4096);
    const char byte = static_cast<char>(library.get());
    // Reading moved the shared file position on by one, so it is set back to overwrite the same
    // byte. A file stream also needs a seek between reading and writing.
    library.seekp(4096);
    // Flipping the lowest bit always changes the byte and leaves the file size as it was, so only
    // the digest can reveal it.
    library.put(static_cast<char>(byte ^ 1));
    // Closing writes the buffered byte to disk before the tool reads the file again. The same tool
    // object is used, so its earlier success must not be remembered.
    library.close();
    const ToolStatus changed = tool.VerifyVoskRuntime();
    EXPECT_EQ(changed.code, ToolStatusCode::Failed);
    EXPECT_EQ(changed.message, L"Speech file could not be verified.");
    EXPECT_EQ(changed.messageKey, L"native.SpeechTranscriptionTool.2cb859b52ca8");
}

class SpeechPackageFixture : public testing::Test
{
protected:
    fs::path Runtime() const { return folder_.Path() / "Tools" / "vosk" / "runtime" / "x64"; }
    void Put(const std::string& name, const std::string& content) const
    {
        fs::create_directories((Runtime() / name).parent_path());
        std::ofstream(Runtime() / name, std::ios::binary) << content;
    }
    // Uses the real library from the staged package, because a binary entry must also pass the
    // processor check, which made-up content would not.
    std::string Elf() const { return Orvex::Tests::Speech::ReadAll(Orvex::Tests::Speech::PayloadRoot() / "Tools" / "vosk" / "runtime" / "x64" / "libvosk.so"); }
    // Gives the digest as 64 lower-case hex digits, the opposite case to kAbcDigest, so the tests
    // cover both spellings.
    static std::string Digest(const std::string& content)
    {
        std::vector<std::byte> digest;
        Platform::Security::Sha256(std::as_bytes(std::span(content.data(), content.size())), digest);
        std::string hex;
        for (const std::byte b : digest)
        {
            // Two hex digits and the terminating zero that snprintf writes.
            char two[3];
            std::snprintf(two, sizeof two, "%02x", static_cast<unsigned>(b));
            hex += two;
        }
        return hex;
    }
    // Builds a new tool for each call, so no state passes from one case to the next.
    ToolStatus Verify() const
    {
        return SpeechTranscriptionTool(OrvexRuntimeHandle{}, folder_.Path(), Orvex::Tests::Speech::CompiledCatalog()).VerifyVoskRuntime();
    }
    Orvex::Tests::TemporaryFolder folder_;
};

TEST_F(SpeechPackageFixture, EntriesAreCheckedInLockOrderAndTheFirstFailureDecides)
{
    const std::string elf = Elf();
    Put("libvosk.so", elf);
    Put("data/readme.txt", "abc");
    const std::string head = "ORVEX_SPEECH_RUNTIME_CURRENT_V1\n";
    // The Fast package must list libvosk.so as a binary entry. Listing it as a plain file is
    // refused, even with the right digest.
    const std::string engine = "binary\tlibvosk.so\t" + Digest(elf) + "\n";
    struct Case
    {
        const char* name;
        std::string lock;
        ToolStatusCode code;
        std::wstring message;
    };
    // In the case about the first failing entry, the missing file stands before the changed one,
    // so the result is NotFound and not a digest failure. In the last case readme.txt has the
    // right digest for "abc", so it gets past the digest check and fails only because it is not
    // code for this processor.
    const Case cases[] = {
        {"lower-case digests match", head + engine + "file\tdata/readme.txt\t" + Digest("abc") + "\n", ToolStatusCode::Ok,
         L""},
        {"the engine only as a file", head + "file\tlibvosk.so\t" + Digest(elf) + "\n", ToolStatusCode::Failed,
         Unverified()},
        {"a missing file", head + engine + "file\tdata/gone.txt\t" + kAbcDigest + "\n", ToolStatusCode::NotFound,
         L"Required speech file was not found."},
        {"a changed file", head + engine + "file\tdata/readme.txt\t" + std::string(64, '0') + "\n",
         ToolStatusCode::Failed, L"Speech file could not be verified."},
        {"the first failing entry decides",
         head + "file\tdata/gone.txt\t" + kAbcDigest + "\nfile\tdata/readme.txt\t" + std::string(64, '0') + "\n" + engine,
         ToolStatusCode::NotFound, L"Required speech file was not found."},
        {"code that is not for this processor", head + engine + "binary\tdata/readme.txt\t" + kAbcDigest + "\n",
         ToolStatusCode::Failed,
         MakeToolStatus(ToolStatusCode::Failed, L"Speech runtime binary is not compatible with this computer.").message},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Put("OrvexSpeechRuntime.current.lock", c.lock);
        const ToolStatus status = Verify();
        EXPECT_EQ(status.code, c.code);
        EXPECT_EQ(status.message, c.message);
    }
}

TEST(SpeechRuntimeVerification, FileDigestsIgnoreLetterCaseButNothingElse)
{
    Orvex::Tests::TemporaryFolder folder;
    std::ofstream(folder.Path() / "abc") << "abc";
    const SpeechTranscriptionTool tool(OrvexRuntimeHandle{}, folder.Path(), Orvex::Tests::Speech::CompiledCatalog());
    std::string lower = kAbcDigest;
    // std::tolower is given a plain char here, which is fine because the digest holds only ASCII
    // digits and letters.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    EXPECT_EQ(tool.VerifyFileHash(folder.Path() / "abc", std::wstring(lower.begin(), lower.end())).code, ToolStatusCode::Ok);
    // A leading space makes the digest differ, so the expected text is compared without trimming.
    const std::wstring spaced = L" " + std::wstring(kAbcDigest.begin(), kAbcDigest.end());
    EXPECT_EQ(tool.VerifyFileHash(folder.Path() / "abc", spaced).messageKey, L"native.SpeechTranscriptionTool.2cb859b52ca8");
    // A missing path and a folder each have their own message key, distinct from the one for a
    // digest that does not match.
    EXPECT_EQ(tool.VerifyFileHash(folder.Path() / "none", L"").messageKey, L"native.b15fddfd46a02294");
    EXPECT_EQ(tool.VerifyFileHash(folder.Path(), L"").messageKey, L"native.538ee13f7f0efaff");
}

} // namespace
} // namespace Orvex::Native::Tools::Speech
