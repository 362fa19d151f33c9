/*
 * Checks an installed speech runtime against the lock file in its folder. The engine-specific
 * methods call VerifyPackage, which loads the lock into a list of expected files, confirms that
 * the engine's main binary is among them and then hashes each listed file; the Whisper path goes
 * on to check a model file. The methods change no member state, and the first failure ends the
 * check and becomes the result.
 */
#include "foundation/platform/DynamicModules.h"
#include "foundation/security/CryptoPrimitives.h"
#include "foundation/text/TextEncoding.h"
#include "tools/src/speech/SpeechTranscriptionTool.h"

#include <fstream>
#include <set>

// The runtime packages are proven complete and untouched before every engine use: each
// file the lock lists exists with its digest, and executable code is built for this
// processor.
namespace Orvex::Native::Tools::Speech
{

namespace fs = std::filesystem;

namespace
{

constexpr std::wstring_view kPackageUnverified = L"The speech runtime package could not be verified.";

ToolStatus PackageUnverified()
{
    return MakeToolStatus(ToolStatusCode::Failed, kPackageUnverified);
}

// Returns a view into the caller's text, so that text must outlive it. Trimming also removes the
// carriage return that getline leaves on lines ending in CR LF.
std::wstring_view TrimLockLine(std::wstring_view line)
{
    constexpr std::wstring_view kSpace = L"\t\n\r ";
    const auto first = line.find_first_not_of(kSpace);
    if (first == std::wstring_view::npos)
    {
        return {};
    }
    return line.substr(first, line.find_last_not_of(kSpace) - first + 1);
}

bool IsHexDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
}

// A line is kind, path and digest with one tab between them. For "binary", a tab, "lib/a.so", a
// tab and the digest, the tabs sit at 6 and 15, so the path is 15 - 6 - 1 = 8 characters from
// index 7 and the digest starts at 16. The entry is filled in only after all checks have passed.
bool ParseLockEntry(std::wstring_view line, ExpectedBinary& entry)
{
    const auto firstTab = line.find(L'\t');
    if (firstTab == std::wstring_view::npos || firstTab + 1 >= line.size())
    {
        return false;
    }
    const auto secondTab = line.find(L'\t', firstTab + 1);
    if (secondTab == std::wstring_view::npos)
    {
        return false;
    }
    const std::wstring_view kind = line.substr(0, firstTab);
    const std::wstring_view path = line.substr(firstTab + 1, secondTab - firstTab - 1);
    const std::wstring_view digest = line.substr(secondTab + 1);
    if (digest.find(L'\t') != std::wstring_view::npos)
    {
        return false;
    }
    if (kind != L"binary" && kind != L"file")
    {
        return false;
    }
    // Wide text becomes a file name through UTF-8.
    const fs::path relative{std::wstring(path)};
    if (path.empty() || relative.has_root_name() || relative.has_root_directory())
    {
        return false;
    }
    // A SHA-256 digest has 32 bytes, hence 64 hex digits.
    if (digest.size() != 64)
    {
        return false;
    }
    for (const wchar_t c : digest)
    {
        if (!IsHexDigit(c))
        {
            return false;
        }
    }
    // With roots refused above and dot elements refused here, joining the path to the runtime
    // folder cannot climb out of it by its text.
    for (const fs::path& element : relative)
    {
        if (element == "." || element == "..")
        {
            return false;
        }
    }
    entry.relativePath = relative;
    entry.sha256 = ToUpper(digest);
    entry.isBinary = kind == L"binary";
    return true;
}

} // namespace

// Failure can leave entries from the lines before the bad one in the list, so callers must test
// the status before using it. An empty folder path means not installed and gives NotFound; a
// missing or malformed lock gives the general package failure.
ToolStatus LoadSpeechRuntimeLock(const fs::path& runtimeFolder, std::vector<ExpectedBinary>& expected)
{
    expected.clear();
    if (runtimeFolder.empty())
    {
        return MakeToolStatus(ToolStatusCode::NotFound, L"The speech runtime is not installed.");
    }
    std::ifstream file(runtimeFolder / fs::path(kSpeechRuntimeLockFileName), std::ios::binary);
    if (!file)
    {
        return PackageUnverified();
    }
    std::string header;
    if (!std::getline(file, header))
    {
        return PackageUnverified();
    }
    // Lines are UTF-8; a line that is not is a damaged lock.
    const auto wide = [](const std::string& bytes, std::wstring& out) { return Core::Text::TryUtf8ToWide(bytes, out); };
    std::wstring headerText;
    if (!wide(header, headerText) || TrimLockLine(headerText) != kSpeechRuntimeLockHeader)
    {
        return PackageUnverified();
    }
    std::set<fs::path> seen;
    std::string line;
    while (std::getline(file, line))
    {
        std::wstring text;
        if (!wide(line, text))
        {
            return PackageUnverified();
        }
        const std::wstring_view trimmed = TrimLockLine(text);
        if (trimmed.empty())
        {
            continue;
        }
        ExpectedBinary entry;
        // A path listed twice makes the lock invalid even if both digests agree, so no file can
        // have two competing expectations.
        if (!ParseLockEntry(trimmed, entry) || !seen.insert(entry.relativePath.lexically_normal()).second)
        {
            return PackageUnverified();
        }
        expected.push_back(std::move(entry));
    }
    // Without this a lock holding just its header would load successfully with nothing to verify.
    if (expected.empty())
    {
        return PackageUnverified();
    }
    return {};
}

// Compares upper-case hex text, so the expected digest may come in either letter case. An empty
// expected digest can never match; VerifyWhisperRuntime handles that case before calling.
ToolStatus SpeechTranscriptionTool::VerifyFileHash(const fs::path& file, std::wstring_view expectedSha256) const
{
    std::error_code error;
    if (!fs::exists(file, error))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::NotFound, L"native.b15fddfd46a02294", file.wstring());
    }
    std::vector<std::byte> digest;
    if (!Platform::Security::Sha256File(file, digest).succeeded || digest.size() != 32)
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.538ee13f7f0efaff");
    }
    static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring actual;
    actual.reserve(64);
    for (const std::byte b : digest)
    {
        const auto value = static_cast<unsigned>(b);
        // High four bits first: the byte 0xAF gives 'A' and then 'F'.
        actual.push_back(kHex[value >> 4]);
        actual.push_back(kHex[value & 0xF]);
    }
    if (actual != ToUpper(expectedSha256))
    {
        return MakeLocalizedToolStatus(ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.2cb859b52ca8",
                                       file.wstring());
    }
    return {};
}

// The digest is checked first, so the architecture test looks only at a file whose content
// matched.
ToolStatus SpeechTranscriptionTool::VerifyBinary(const fs::path& path, std::wstring_view expectedSha256) const
{
    ToolStatus hashed = VerifyFileHash(path, expectedSha256);
    if (!ToolStatusSucceeded(hashed))
    {
        return hashed;
    }
    if (!Platform::Foundation::IsNativeModuleArchitectureCompatible(path))
    {
        return MakeToolStatus(ToolStatusCode::Failed, L"Speech runtime binary is not compatible with this computer.");
    }
    return {};
}

ToolStatus SpeechTranscriptionTool::VerifyPackage(const fs::path& runtimeFolder, const fs::path& requiredBinary) const
{
    std::vector<ExpectedBinary> expected;
    ToolStatus loaded = LoadSpeechRuntimeLock(runtimeFolder, expected);
    if (!ToolStatusSucceeded(loaded))
    {
        return loaded;
    }
    // Runs before any hashing, so a lock that omits the main binary fails at once. The entry must
    // be of kind "binary"; listing it as "file" does not count. The comparison uses the path
    // relative to the runtime folder, so the callers' bare file names match only at its top level.
    bool listed = false;
    for (const ExpectedBinary& entry : expected)
    {
        listed = listed || (entry.isBinary && entry.relativePath.lexically_normal() == requiredBinary);
    }
    if (!listed)
    {
        return PackageUnverified();
    }
    for (const ExpectedBinary& entry : expected)
    {
        const fs::path full = runtimeFolder / entry.relativePath;
        ToolStatus checked = entry.isBinary ? VerifyBinary(full, entry.sha256) : VerifyFileHash(full, entry.sha256);
        if (!ToolStatusSucceeded(checked))
        {
            return checked;
        }
    }
    return {};
}

ToolStatus SpeechTranscriptionTool::VerifyVoskRuntime() const
{
    return VerifyPackage(voskRuntimeDirectory_,
                         fs::path(L"libvosk" + std::wstring(Platform::Foundation::NativeModuleExtension())));
}

ToolStatus SpeechTranscriptionTool::VerifyWhisperRuntime(const fs::path& modelPath,
                                                         std::wstring_view expectedModelSha256) const
{
    ToolStatus package =
        VerifyPackage(whisperRuntimeDirectory_, Platform::Foundation::NativeExecutableFileName("whisper-cli"));
    if (!ToolStatusSucceeded(package))
    {
        return package;
    }
    // An empty digest means the model's content is not checked and it only has to exist.
    if (expectedModelSha256.empty())
    {
        std::error_code error;
        if (!fs::exists(modelPath, error))
        {
            return MakeLocalizedToolStatus(ToolStatusCode::NotFound, L"native.0601af2cd7ee8604", modelPath.wstring());
        }
        return {};
    }
    return VerifyFileHash(modelPath, expectedModelSha256);
}

// The digest passed here is not empty, so the model is hashed once the package has passed, and a
// model file that does not exist gives NotFound.
ToolStatus SpeechTranscriptionTool::VerifyRuntime() const
{
    // The digest of the built-in Smart model file this build ships with. No such file is
    // staged on this platform, so the check ends at the package.
    static constexpr std::wstring_view kBuiltInSmartModelSha256 =
        L"BE07E048E1E599AD46341C8D2A135645097A538221678B7ACDD1B1919C6E1B21";
    return VerifyWhisperRuntime(builtInSmartModelPath_, kBuiltInSmartModelSha256);
}

} // namespace Orvex::Native::Tools::Speech
