/*
 * Checks the conversion between wide text, UTF-8 and paths, and the helpers built on it: cleaning
 * a name into one path component, joining names below the application data folder, comparing files
 * and extending a file name. Failures are checked by exception type and exact message, so
 * rewording a message breaks these tests. The application data tests set environment variables
 * first, because the root is resolved from them. Only the identity test creates real files; the
 * others work on path text alone.
 */
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"
#include "tests/foundation/support/A_TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;
using namespace Orvex::Native::Core::Paths;
using Orvex::Tests::A::ScopedEnvironmentVariable;
using Orvex::Tests::A::TemporaryFolder;

// The exception type comes first so that a call names it and leaves the action to be deduced. A
// derived exception is caught as well, while an unrelated one escapes and is reported by gtest as
// a failure. The message must match in full.
template <typename Exception, typename Action> void ExpectThrowsWithMessage(Action action, const std::string& message)
{
    try
    {
        action();
        ADD_FAILURE() << "nothing thrown, expected: " << message;
    }
    catch (const Exception& error)
    {
        EXPECT_EQ(std::string(error.what()), message);
    }
}

// The folder must already exist. The file is closed on return, so it is complete before any
// comparison looks at it.
void WriteFile(const fs::path& path, const std::string& content)
{
    std::ofstream file(path, std::ios::binary);
    file << content;
}

TEST(PathTextConversion, WideAndUtf8FormsRoundTrip)
{
    // On Linux wchar_t has 32 bits, so U+1F600 is one wide character and becomes the four bytes F0
    // 9F 98 80; U+00E9 becomes C3 A9.
    const fs::path path = FromWideText(L"/tmp/caf\u00E9/\U0001F600.txt");
    EXPECT_EQ(path.native(), "/tmp/caf\xC3\xA9/\xF0\x9F\x98\x80.txt");
    EXPECT_EQ(ToWideText(path), L"/tmp/caf\u00E9/\U0001F600.txt");
    EXPECT_EQ(ToGenericWideText(path), L"/tmp/caf\u00E9/\U0001F600.txt");
    EXPECT_EQ(ToUtf8Text(path), "/tmp/caf\xC3\xA9/\xF0\x9F\x98\x80.txt");
    // The generic form uses '/' as its separator, which is already the native one here, so both
    // forms are equal.
    EXPECT_EQ(ToGenericUtf8Text(path), ToUtf8Text(path));
    EXPECT_TRUE(FromWideText(L"").empty());
}

TEST(PathTextConversion, InvalidTextThrowsFixedMessages)
{
    const std::wstring surrogate = std::wstring(L"/tmp/") + static_cast<wchar_t>(0xD800);
    ExpectThrowsWithMessage<std::invalid_argument>([&] { FromWideText(surrogate); },
                                                   "Filesystem path text is not valid Unicode.");

    // Bytes that are not UTF-8 pass unchecked into a path, and only the wide
    // conversions refuse them.
    const fs::path raw = FromUtf8Text("/tmp/\xFF\xFE");
    EXPECT_EQ(raw.native(), "/tmp/\xFF\xFE");
    EXPECT_EQ(ToUtf8Text(raw), "/tmp/\xFF\xFE");
    ExpectThrowsWithMessage<std::invalid_argument>([&] { ToWideText(raw); }, "Filesystem path is not valid UTF-8.");
    ExpectThrowsWithMessage<std::invalid_argument>([&] { ToGenericWideText(raw); },
                                                   "Filesystem path is not valid UTF-8.");
}

TEST(PathTextSegment, NormalizesUntrustedNamesIntoOneComponent)
{
    struct Case
    {
        std::wstring input;
        std::wstring expected;
    };
    // Each refused character becomes one '-', so the length never changes and seven of them give
    // seven dashes. A dot or space is replaced only at the very end: "name. " becomes "name.-",
    // and ".." becomes ".-", which no longer means the parent folder. The input with a NUL is
    // built with an explicit length, since it would otherwise end after "a".
    const std::vector<Case> cases = {
        {L"Scene 1", L"Scene 1"},
        {L"?", L"-"},
        {L"a/b", L"a-b"},
        {L"a\\b", L"a-b"},
        {L"\"*:<>?|", L"-------"},
        {std::wstring(L"a\0b", 3), L"a-b"},
        {L"tab\there\x7F", L"tab-here-"},
        {L"\x1F", L"-"},
        {L".", L"-"},
        {L"..", L".-"},
        {L"name. ", L"name.-"},
        {L"name ", L"name-"},
        {L"../../etc", L"..-..-etc"},
        {L"caf\u00E9 \U0001F600", L"caf\u00E9 \U0001F600"},
    };
    for (const auto& testCase : cases)
    {
        EXPECT_EQ(NormalizeApplicationDataPathSegment(testCase.input), testCase.expected);
    }
    // Empty text has no character to replace, so it is refused instead of becoming "-".
    ExpectThrowsWithMessage<std::runtime_error>([] { NormalizeApplicationDataPathSegment(L""); },
                                                "Application data storage path is invalid.");
}

TEST(PathTextApplicationData, SegmentsStayBelowTheDataRoot)
{
    ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", "/srv/data");
    const fs::path root = Orvex::Platform::Foundation::ResolveApplicationDataRoot();
    EXPECT_EQ(root, fs::path("/srv/data/Orvex"));
    // Without segments the result is the root itself.
    EXPECT_EQ(ResolveApplicationDataPath({}), root);

    const fs::path resolved = ResolveApplicationDataPath({L"Logs", L"a/b", L".."});
    EXPECT_EQ(resolved, root / "Logs" / "a-b" / ".-");
    // Counts path components: three segments must add exactly three. A slash kept from "a/b" would
    // add a fourth.
    EXPECT_EQ(std::distance(resolved.begin(), resolved.end()), std::distance(root.begin(), root.end()) + 3);

    ExpectThrowsWithMessage<std::runtime_error>(
        [] {
            ResolveApplicationDataPath({L"Logs", L""});
        },
        "Application data storage path is invalid.");
    // The last value of the surrogate range. Text that cannot be converted gives invalid_argument,
    // while the empty segment above gives runtime_error.
    const std::wstring surrogate(1, static_cast<wchar_t>(0xDFFF));
    ExpectThrowsWithMessage<std::invalid_argument>([&] { ResolveApplicationDataPath({surrogate}); },
                                                   "Filesystem path text is not valid Unicode.");
}

TEST(PathTextApplicationData, RootFailurePropagates)
{
    // Without a value here the root has to come from HOME, and a relative HOME is not accepted.
    // The error must reach the caller even though the segment itself is fine.
    ScopedEnvironmentVariable dataHome("XDG_DATA_HOME", nullptr);
    ScopedEnvironmentVariable home("HOME", "relative/home");
    ExpectThrowsWithMessage<std::runtime_error>([] { ResolveApplicationDataPath({L"Logs"}); },
                                                "Application data storage is unavailable.");
}

TEST(PathTextIdentity, LexicalAndFileSystemComparison)
{
    // Lexical comparison needs no file system: none of these exist.
    EXPECT_TRUE(SameFileIdentity(fs::path(), fs::path()));
    // An empty path equals only another empty path, whichever side it is on.
    EXPECT_FALSE(SameFileIdentity(fs::path(), fs::path("/x")));
    EXPECT_FALSE(SameFileIdentity(fs::path("/x"), fs::path()));
    // "down/.." cancels out by text alone, although no such folder exists.
    EXPECT_TRUE(SameFileIdentity("/no/such/folder/down/../file", "/no/such/folder/file"));
    EXPECT_TRUE(SameFileIdentity("/no/such//folder/./file", "/no/such/folder/file"));
    EXPECT_FALSE(SameFileIdentity("/no/such/folder/a", "/no/such/folder/b"));

    TemporaryFolder folder;
    const fs::path file = folder.Path() / "file.txt";
    const fs::path other = folder.Path() / "other.txt";
    // Both files hold the same text, so the later inequality shows that contents play no part in
    // the comparison.
    WriteFile(file, "one");
    WriteFile(other, "one");
    // The two links test different things: a symbolic link can be followed to its target's path,
    // but a hard link is an equal second name, and only the file system can tell that both mean
    // one file.
    fs::create_symlink(file, folder.Path() / "link.txt");
    fs::create_hard_link(file, folder.Path() / "hard.txt");

    EXPECT_TRUE(SameFileIdentity(file, folder.Path() / "link.txt"));
    EXPECT_TRUE(SameFileIdentity(folder.Path() / "hard.txt", file));
    EXPECT_FALSE(SameFileIdentity(file, other));
    // A missing file makes the result false and does not throw.
    EXPECT_FALSE(SameFileIdentity(file, folder.Path() / "missing.txt"));

    EXPECT_TRUE(SameFilePathText(ToWideText(file), ToWideText(folder.Path() / "link.txt")));
    const std::wstring surrogate(1, static_cast<wchar_t>(0xD800));
    ExpectThrowsWithMessage<std::invalid_argument>([&] { SameFilePathText(surrogate, L"/x"); },
                                                   "Filesystem path text is not valid Unicode.");
}

TEST(PathTextSuffix, GrowsTheLastComponent)
{
    // The suffix extends the file name and adds no new component, so the result stays in the same
    // folder as the original, as the parent check confirms.
    const fs::path grown = AppendWideSuffix(fs::path("/a/b.txt"), L".tmp");
    EXPECT_EQ(grown, fs::path("/a/b.txt.tmp"));
    EXPECT_EQ(grown.parent_path(), fs::path("/a"));
    EXPECT_EQ(AppendWideSuffix(fs::path("b"), L"-\u00E9").native(), "b-\xC3\xA9");
    EXPECT_EQ(AppendWideSuffix(fs::path("b"), L""), fs::path("b"));
    // The message speaks of the suffix and not of the path, so a caller can tell which of the two
    // texts was invalid.
    const std::wstring surrogate = std::wstring(L".") + static_cast<wchar_t>(0xD800);
    ExpectThrowsWithMessage<std::invalid_argument>([&] { AppendWideSuffix(fs::path("/a/b"), surrogate); },
                                                   "Filesystem path suffix is not valid Unicode.");
}

} // namespace
