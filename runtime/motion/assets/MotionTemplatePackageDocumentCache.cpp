/*
 * Hands out a template package's document, reading the file only when the given cache entry does
 * not match its path, size and write time. The lock is released during the read, so two callers
 * that miss together both read, and the later one to finish fills the entry.
 */
#include "runtime/motion/assets/MotionTemplatePackageDocumentCache.h"

#include "runtime/motion/session/MotionSession.h"

#include <atomic>
#include <system_error>
#include <utility>

namespace Orvex::Native::Motion::Sources
{
namespace
{

// Every freshly read document takes the next number, for the life of the process.
std::atomic<std::uint64_t> documentRevision{1};

} // namespace

MotionResult ResolveMotionTemplatePackageDocument(const MotionTemplatePackageRecord& package,
                                                  MotionTemplatePackageDocumentCache* cache,
                                                  MotionTemplateDocumentSnapshot& document)
{
    if (package.PackagePath.empty())
        return MakeLocalizedMotionResult(MotionErrorCode::InvalidArgument, L"native.d87c88baeade2027");
    const std::filesystem::path path = WeaklyCanonicalNoThrow(package.PackagePath);
    std::error_code error;
    // Size and time are taken before the read. If the file changes meanwhile, the entry keeps the
    // older stamp and normally fails to match next time.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure, L"native.7250fa08a039cb15");
    const std::filesystem::file_time_type written = std::filesystem::last_write_time(path, error);
    if (error)
        return MakeLocalizedMotionResult(MotionErrorCode::StorageFailure,
                                         L"native.MotionTemplatePackageCache.eb26972c2eb9");
    if (cache != nullptr)
    {
        std::lock_guard lock(cache->Mutex);
        if (cache->Valid && cache->PackagePath == path && cache->FileSize == size && cache->LastWriteTime == written)
        {
            document = cache->Document;
            return OkMotionResult();
        }
    }
    MotionTemplateDocumentSnapshot read;
    const MotionResult result = MotionSession::ReadDocumentPackageSnapshot(path, read);
    if (result.Failed())
        return result;
    // A cached copy keeps the revision of its read, so an equal revision means the same read.
    read.Revision = documentRevision.fetch_add(1);
    if (cache != nullptr)
    {
        std::lock_guard lock(cache->Mutex);
        cache->PackagePath = path;
        cache->FileSize = size;
        cache->LastWriteTime = written;
        // Copied here because `read` is moved into the caller's document afterwards.
        cache->Document = read;
        cache->Valid = true;
    }
    document = std::move(read);
    return OkMotionResult();
}

} // namespace Orvex::Native::Motion::Sources
