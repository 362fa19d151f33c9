/*
 * Works out where replay data goes on disk and decides whether a folder may take a new recording.
 * The path helpers rest on one lexical normal form, so spellings that differ in a trailing
 * separator or a ".." step give the same result. Two folders are matched by file identity first
 * and by text as a fallback, while containment is judged component by component. A recording start
 * is expected to go through the prepare check; after a failed start the restore step clears the
 * folder and runs that same check again.
 */
#include "runtime/replay/ReplayFolders.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/Paths.h"
#include "foundation/text/TextEncoding.h"

#include <array>
#include <system_error>
#include <vector>

namespace Orvex::Native::Replay
{
namespace
{

// The suffixes are those SQLite gives its write-ahead log, shared memory and rollback journal. The
// manifest file is not listed, so a folder holding one does not count as empty.
constexpr std::array<std::string_view, 4> kCatalogArtifacts = {
    "session.oxrbcatalog", "session.oxrbcatalog-wal", "session.oxrbcatalog-shm", "session.oxrbcatalog-journal"};

// The result becomes part of a folder name, so a change to the constants or to the widening below
// would send an existing session to a different storage folder.
std::uint64_t HashFolderText(std::wstring_view text)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const wchar_t character : text)
    {
        // Mixes in a whole character per step, not its separate bytes, and widens it through a
        // signed 32-bit value.
        hash ^= static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(character)));
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Writes a fixed 16 digits, filling from the right with the lowest four bits first. For 0x1f the
// first pass stores 'f' at index 15, the second '1' at index 14, and the rest stay '0'. The fixed
// width keeps the leading zeros.
std::wstring HexDigits(std::uint64_t value)
{
    constexpr std::wstring_view digits = L"0123456789abcdef";
    std::wstring text(16, L'0');
    for (std::size_t i = 0; i < 16; ++i)
    {
        text[15 - i] = digits[value & 0xFu];
        value >>= 4;
    }
    return text;
}

ReplayResult Refused(ReplayErrorCode code, std::wstring_view key)
{
    return MakeLocalizedReplayResult(code, key);
}

} // namespace

std::filesystem::path NormalizeReplayDirectoryPath(const std::filesystem::path& path)
{
    std::filesystem::path normal = path.lexically_normal();
    // A path such as "/rec/a/" keeps an empty last component after lexical normalisation; taking
    // the parent drops it and gives "/rec/a". The root test is needed because the parent of "/" is
    // "/" again, which would loop forever.
    while (!normal.empty() && normal != normal.root_path() && !normal.has_filename())
    {
        normal = normal.parent_path();
    }
    return normal;
}

std::filesystem::path ReplayInputStorageDirectory(const std::filesystem::path& session_folder,
                                                  const std::filesystem::path& storage_folder, std::uint32_t slot)
{
    const std::filesystem::path session = NormalizeReplayDirectoryPath(session_folder);
    if (storage_folder.empty())
    {
        return session;
    }
    // The normalised form is hashed, so "/rec/a/" and "/rec/a" share one storage folder. The path
    // is not made absolute here: a relative and an absolute spelling of one session give different
    // digits.
    const std::wstring digits = HexDigits(HashFolderText(Core::Paths::ToWideText(session)));
    return NormalizeReplayDirectoryPath(storage_folder) / "Orvex Replay" /
           Core::Paths::FromWideText(L"Session-" + digits) / ("Input" + std::to_string(slot));
}

std::filesystem::path NormalizeComparableReplaySessionPath(const std::filesystem::path& path)
{
    if (path.empty())
    {
        return {};
    }
    // Made absolute first: this library keeps a relative path relative when none of it
    // exists, and relative forms of one folder must not differ.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // If the absolute form can't be had, the path goes on as it was given instead of failing the
    // call.
    const std::filesystem::path anchored = error || absolute.empty() ? path : absolute;
    error.clear();
    std::filesystem::path canonical = std::filesystem::weakly_canonical(anchored, error);
    if (!error && !canonical.empty())
    {
        return canonical;
    }
    return anchored.lexically_normal();
}

bool ReplaySessionPathsReferToSameLocation(const std::filesystem::path& a, const std::filesystem::path& b)
{
    // Both sides pass through the same normalisation, so the text fallback further down compares
    // like with like.
    const std::filesystem::path left = NormalizeComparableReplaySessionPath(a);
    const std::filesystem::path right = NormalizeComparableReplaySessionPath(b);
    if (left.empty() || right.empty())
    {
        return false;
    }
    std::error_code error;
    // Compares file identity, which also sees through hard links and case-insensitive volumes. It
    // reports an error when it can't tell, for instance when neither path exists, and then the
    // text decides: "/Rec/A" and "/rec/a" match if both are missing.
    const bool same = std::filesystem::equivalent(left, right, error);
    if (!error)
    {
        return same;
    }
    // Text that is not UTF-8 compares byte for byte.
    std::wstring leftText;
    std::wstring rightText;
    if (!Core::Text::TryUtf8ToWide(left.generic_string(), leftText) ||
        !Core::Text::TryUtf8ToWide(right.generic_string(), rightText))
    {
        return left.generic_string() == right.generic_string();
    }
    return Core::Text::LowerCodePoints(leftText) == Core::Text::LowerCodePoints(rightText);
}

// Works on the text of the paths, so neither has to exist. A path that can't be made absolute
// counts as outside.
bool IsReplayPathWithin(const std::filesystem::path& candidate, const std::filesystem::path& folder)
{
    if (candidate.empty() || folder.empty())
    {
        return false;
    }
    std::error_code error;
    const std::filesystem::path absoluteCandidate = std::filesystem::absolute(candidate, error);
    if (error)
    {
        return false;
    }
    const std::filesystem::path absoluteFolder = std::filesystem::absolute(folder, error);
    if (error)
    {
        return false;
    }
    const std::filesystem::path inner = NormalizeReplayDirectoryPath(absoluteCandidate);
    const std::filesystem::path outer = NormalizeReplayDirectoryPath(absoluteFolder);
    auto innerPart = inner.begin();
    // Walks whole components, so "/rec/ab" is not within "/rec/a" although its text begins that
    // way. For "/rec/a/x" the parts "/", "rec" and "a" match, the folder runs out first and the
    // answer is true. Normalising both sides beforehand matters: a trailing separator would add an
    // empty component that matches nothing.
    for (auto outerPart = outer.begin(); outerPart != outer.end(); ++outerPart, ++innerPart)
    {
        if (innerPart == inner.end() || *innerPart != *outerPart)
        {
            return false;
        }
    }
    return true;
}

bool IsReplaySessionCatalogArtifact(const std::filesystem::path& path)
{
    // Looks at the last component alone, with exact case; the folder around it plays no part.
    const std::string name = path.filename().string();
    for (const std::string_view artifact : kCatalogArtifacts)
    {
        if (name == artifact)
        {
            return true;
        }
    }
    return false;
}

ReplayResult PrepareReplayRecordingFolder(const std::filesystem::path& folder, bool create_if_missing,
                                          bool require_empty)
{
    if (folder.empty())
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.39f6dfed88b573a6");
    }
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    // The type is tested, not the error code, because a missing folder can set an error as well
    // and has its own branch below. The type none means the status could not be read.
    if (status.type() == std::filesystem::file_type::none)
    {
        return Refused(ReplayErrorCode::StorageFailure, L"native.e4097de1f0c91cab");
    }
    if (status.type() == std::filesystem::file_type::not_found)
    {
        if (!create_if_missing)
        {
            return Refused(ReplayErrorCode::InvalidArgument, L"native.18e8df05c21d4811");
        }
        std::filesystem::create_directories(folder, error);
        if (error)
        {
            return Refused(ReplayErrorCode::StorageFailure, L"native.e88f782a0cccfbff");
        }
    }
    // Catches a plain file at this path, and confirms the result after a creation. Links to
    // directories are followed and accepted.
    if (!std::filesystem::is_directory(folder, error) || error)
    {
        return Refused(ReplayErrorCode::InvalidArgument, L"native.ReplayStorage.d68ee62cc2cb");
    }
    if (!require_empty)
    {
        return OkReplayResult();
    }
    std::filesystem::directory_iterator entries(folder, error);
    if (error)
    {
        return Refused(ReplayErrorCode::StorageFailure, L"native.ReplayStorage.712059280438");
    }
    // A failed increment turns the iterator into the end iterator, so the loop just stops. The
    // error test after the loop is what tells a broken listing from a complete one.
    for (std::filesystem::directory_iterator end; entries != end; entries.increment(error))
    {
        if (error)
        {
            break;
        }
        if (!IsReplaySessionCatalogArtifact(entries->path()))
        {
            return Refused(ReplayErrorCode::InvalidArgument, L"native.d7883422ec0654c3");
        }
    }
    if (error)
    {
        return Refused(ReplayErrorCode::StorageFailure, L"native.ReplayStorage.6ddc51b61ecc");
    }
    return OkReplayResult();
}

ReplayResult RestoreReplayRecordingFolderAfterFailedStart(const std::filesystem::path& folder, bool remove_folder)
{
    if (folder.empty())
    {
        return OkReplayResult();
    }
    std::error_code error;
    // Looks at the entry itself without following a link, so a link whose target is gone is still
    // found and can be removed.
    const std::filesystem::file_status status = std::filesystem::symlink_status(folder, error);
    if (status.type() == std::filesystem::file_type::not_found)
    {
        return OkReplayResult();
    }
    if (status.type() == std::filesystem::file_type::none)
    {
        return Refused(ReplayErrorCode::StorageFailure, L"native.8be37889e1749536");
    }
    if (remove_folder)
    {
        std::filesystem::remove_all(folder, error);
        return error ? Refused(ReplayErrorCode::StorageFailure, L"native.ReplayStorage.c6e5318c6861")
                     : OkReplayResult();
    }
    // Entries are gathered first and deleted afterwards, because it is unspecified whether a
    // directory iterator notices changes made while it runs.
    std::vector<std::filesystem::path> doomed;
    std::filesystem::directory_iterator entries(folder, error);
    for (std::filesystem::directory_iterator end; !error && entries != end; entries.increment(error))
    {
        if (!IsReplaySessionCatalogArtifact(entries->path()))
        {
            doomed.push_back(entries->path());
        }
    }
    if (error)
    {
        return Refused(ReplayErrorCode::StorageFailure, L"native.ReplayStorage.c6e5318c6861");
    }
    for (const std::filesystem::path& entry : doomed)
    {
        // Removes subfolders with their contents. The first failure ends the loop, and what was
        // deleted before it stays deleted.
        std::filesystem::remove_all(entry, error);
        if (error)
        {
            return Refused(ReplayErrorCode::StorageFailure, L"native.ReplayStorage.c6e5318c6861");
        }
    }
    // Neither creates the folder nor accepts leftovers: a folder that vanished or gained an entry
    // in the meantime is reported as a failure.
    return PrepareReplayRecordingFolder(folder, false, true);
}

std::filesystem::path ApplyReplayExportFormatExtension(std::filesystem::path path, std::wstring_view format)
{
    // The lowered copy serves the lookup alone. A name outside the table keeps its own spelling,
    // so "MP4" gives ".MP4".
    const std::wstring name = Core::Text::AsciiLowered(format);
    std::wstring extension;
    if (name.empty() || name == L"matroska")
    {
        extension = L".mkv";
    }
    else if (name == L"mpegts" || name == L"m2ts")
    {
        extension = L".ts";
    }
    else if (name == L"mpeg" || name == L"mpegps")
    {
        extension = L".mpg";
    }
    else if (name == L"rawvideo" || name == L"raw-video" || name == L"yuv")
    {
        extension = L".raw";
    }
    else
    {
        // Reading the first character is valid because an empty format was handled by the first
        // branch. Both "mov" and ".mov" give ".mov".
        extension = format.front() == L'.' ? std::wstring(format) : L"." + std::wstring(format);
    }
    // Replaces what follows the last dot of the file name: "clip.mkv" with "mpegts" becomes
    // "clip.ts".
    path.replace_extension(Core::Paths::FromWideText(extension));
    return path;
}

} // namespace Orvex::Native::Replay
