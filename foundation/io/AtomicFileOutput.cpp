/*
 * Gives an export a private place to be written, then swaps it over the destination in one step.
 * Open settles the absolute target, makes a randomly named folder in the same parent and opens the
 * stream inside it; Commit closes the stream and replaces the target. The two temporary paths
 * double as state: whichever is still set when the object dies names something the destructor has
 * to remove.
 */
#include "foundation/io/AtomicFileOutput.h"

#include "foundation/platform/ApplicationFolders.h"
#include "foundation/platform/SecureRandom.h"

#include <array>
#include <cerrno>
#include <cstddef>
#include <sys/stat.h>
#include <system_error>

namespace Orvex::Native::Core::Paths
{

namespace
{

constexpr int kMaximumFolderAttempts = 8;

// Two characters per byte, high half first: 0xA7 becomes "a7", so the 16 random bytes drawn in
// Open give 32 characters.
std::string HexLowerText(std::span<const std::byte> bytes)
{
    constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::byte value : bytes)
    {
        text.push_back(kDigits[std::to_integer<unsigned>(value) >> 4]);
        text.push_back(kDigits[std::to_integer<unsigned>(value) & 0x0F]);
    }
    return text;
}

} // namespace

// The order matters: the stream is closed before its file is removed, and the file goes before the
// folder, because remove deletes only an empty directory.
AtomicFileOutput::~AtomicFileOutput()
{
    if (stream.is_open())
    {
        stream.close();
    }
    std::error_code ignored;
    if (!temporaryPath.empty())
    {
        std::filesystem::remove(temporaryPath, ignored);
    }
    if (!temporaryDirectory.empty())
    {
        std::filesystem::remove(temporaryDirectory, ignored);
    }
}

CoreResult AtomicFileOutput::Open(const std::filesystem::path& target)
{
    // A set folder path marks an output that was already opened, so one object serves one export,
    // even after Commit.
    if (!temporaryDirectory.empty() || target.empty())
    {
        return CoreFailure(CoreErrorCode::InvalidArgument, L"Choose a file to export.");
    }

    std::error_code error;
    std::filesystem::path absoluteTarget = std::filesystem::absolute(target, error);
    if (error)
    {
        return CoreFailure(CoreErrorCode::StorageFailed, L"The export location is unavailable.");
    }
    absoluteTarget = absoluteTarget.lexically_normal();
    if (!absoluteTarget.has_filename())
    {
        return CoreFailure(CoreErrorCode::StorageFailed, L"The export location is unavailable.");
    }
    targetPath = absoluteTarget;

    const std::filesystem::path parent = targetPath.parent_path();
    for (int attempt = 0; attempt < kMaximumFolderAttempts; ++attempt)
    {
        std::array<std::byte, 16> randomBytes{};
        if (!Orvex::Platform::Foundation::FillSecureRandom(std::span<std::byte>(randomBytes)).succeeded)
        {
            return CoreFailure(CoreErrorCode::StorageFailed, L"The export file could not be prepared.");
        }
        // A rename cannot cross file systems, hence the target's own parent.
        std::filesystem::path candidate = parent / (".orvex-export-" + HexLowerText(randomBytes));

        // Private to this user: the partial file is nobody else's business.
        if (::mkdir(candidate.c_str(), 0700) != 0)
        {
            // Only a name clash is worth another draw of random bytes.
            if (errno == EEXIST)
            {
                continue;
            }
            return CoreFailure(CoreErrorCode::StorageFailed,
                               L"The export location is unavailable. Choose another folder.");
        }

        // Recorded before the stream is opened, so the destructor removes the folder even when
        // opening fails.
        temporaryDirectory = std::move(candidate);
        temporaryPath = temporaryDirectory / "content";
        stream.open(temporaryPath, std::ios::out | std::ios::binary | std::ios::trunc);
        if (!stream.is_open())
        {
            return CoreFailure(CoreErrorCode::StorageFailed, L"The export file could not be written.");
        }
        return CoreOk();
    }
    return CoreFailure(CoreErrorCode::StorageFailed, L"The export file could not be prepared. Try again.");
}

CoreResult AtomicFileOutput::Commit()
{
    // Buffered bytes may fail to be written only here, so the state is read after the flush and
    // again after the close, before the target is touched.
    stream.flush();
    bool failed = stream.fail();
    stream.close();
    failed = failed || stream.fail();
    if (failed)
    {
        return CoreFailure(CoreErrorCode::StorageFailed,
                           L"The export could not be completed. Check available disk space.");
    }

    if (!Orvex::Platform::Foundation::ReplaceFileAtomically(temporaryPath, targetPath).succeeded)
    {
        return CoreFailure(CoreErrorCode::StorageFailed,
                           L"The export could not be saved. Check the destination and try again.");
    }
    // The file now bears the target's name; the destructor has only the empty folder left to
    // remove.
    temporaryPath.clear();
    return CoreOk();
}

} // namespace Orvex::Native::Core::Paths
