/*
 * Turns an HTTPS picture address into a local file, downloading it only when no fresh copy is
 * stored, and keeps the folder small with a background thread. The address is hashed into the file
 * name, so a look-up needs no index, and the file's write time alone decides its age. Look-ups,
 * pruning and clearing all take filesMutex_, so none of them sees another's half-done work. Where
 * both are needed, callbackMutex_ is taken before filesMutex_; keep that order to avoid a
 * deadlock. stopMutex_ guards just the stop flag and is not held during a pass.
 */
#include "runtime/motion/session/MotionRemoteImageCache.h"

#include "foundation/network/HttpClient.h"
#include "foundation/platform/ProcessIdentity.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/TextEncoding.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

namespace Orvex::Native::Motion::Sources
{
namespace
{

namespace fs = std::filesystem;

// Look-up, ownership and the bounds all go by this list, so an extension that ImageExtension
// returns must be in it; otherwise the stored file would be neither found again nor cleaned up.
// The comparisons are case-sensitive.
constexpr std::array<std::wstring_view, 5> kExtensions{L".png", L".jpg", L".gif", L".webp", L".bmp"};
constexpr auto kMaintenancePeriod = std::chrono::seconds(60);

std::int64_t UnixSecondsNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Converted through the offset between the two clocks now, as the file system clock's
// epoch is not the Unix one.
std::int64_t ToUnixSeconds(fs::file_time_type written)
{
    // A file written ten seconds ago gives an offset of minus ten seconds, which is then applied
    // to the system clock's present time.
    const auto offset = written - fs::file_time_type::clock::now();
    const auto system = std::chrono::system_clock::now().time_since_epoch() +
                        std::chrono::duration_cast<std::chrono::system_clock::duration>(offset);
    return std::chrono::floor<std::chrono::seconds>(system).count();
}

MotionResult Fail(MotionErrorCode code, std::wstring_view key)
{
    return MakeLocalizedMotionResult(code, key);
}

// Accepted only when no link lies on the way: the canonical path must equal the
// lexically normalised absolute one.
bool FolderIsDirect(const fs::path& folder)
{
    // canonical fails for a folder that does not exist, so such a folder counts as not direct;
    // callers test for existence first.
    std::error_code error;
    const fs::path canonical = fs::canonical(folder, error);
    if (error)
        return false;
    const fs::path absolute = fs::absolute(folder, error);
    if (error)
        return false;
    fs::path normal = absolute.lexically_normal();
    // A trailing separator survives normalisation as an empty file name, while the canonical path
    // has none. Without this step "/a/b/" would not equal "/a/b".
    if (!normal.empty() && !normal.has_filename())
        normal = normal.parent_path();
    return canonical == normal;
}

// The file name stem for an address: the SHA-256 of its UTF-8 form as 64 lower-case hex digits,
// the shape IsOwnedCacheFile looks for. The address is hashed exactly as given, so two spellings
// that differ only in case get separate files. Empty when a character cannot be encoded or hashing
// fails.
std::wstring KeyOf(std::wstring_view address)
{
    std::string utf8;
    for (wchar_t character : address)
    {
        const auto scalar = static_cast<std::uint32_t>(character);
        if (!Core::Text::Detail::AppendUtf8Scalar(scalar, utf8))
            return {};
    }
    std::vector<std::byte> digest;
    std::wstring error;
    if (!Core::Security::Sha256(std::as_bytes(std::span(utf8)), digest, error) || digest.size() != 32)
        return {};
    return Core::Security::HexLower(digest);
}

bool StartsWithHttpsScheme(std::wstring_view address)
{
    constexpr std::wstring_view scheme = L"https://";
    if (address.size() < scheme.size())
        return false;
    for (std::size_t index = 0; index < scheme.size(); ++index)
    {
        wchar_t character = address[index];
        if (character >= L'A' && character <= L'Z')
            character = static_cast<wchar_t>(character - L'A' + L'a');
        if (character != scheme[index])
            return false;
    }
    return true;
}

// Writes to a temporary file beside the target and renames it into place, so a failed or
// interrupted write does not leave a partial picture under the final name. The caller holds
// filesMutex_, which keeps two writers in this process off the same temporary file.
MotionResult WriteAtomic(const fs::path& folder, const fs::path& target, std::span<const std::byte> bytes)
{
    if (!IsPathInside(target, folder) || bytes.empty())
        return Fail(MotionErrorCode::InvalidArgument, L"native.d0d5ee2bc27f834c");
    // The process id separates processes that share the folder, as in "<64 hex
    // digits>.png.part-4321". IsOwnedCacheFile accepts this form, so a leftover from a process
    // that ended midway is deleted later by pruning or clearing.
    const fs::path temporary = target.parent_path() / (target.filename().native() + ".part-" +
                                                       std::to_string(Platform::Foundation::CurrentProcessId()));
    if (!IsPathInside(temporary, folder))
        return Fail(MotionErrorCode::InvalidArgument, L"native.MotionRemoteImageCache.4b93305ea8c2");
    // The inner scope closes the stream before the rename.
    std::error_code ignored;
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        if (!stream.is_open())
            return Fail(MotionErrorCode::StorageFailure, L"native.MotionRemoteImageCache.c704035af663");
        stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        stream.flush();
        // Checked after the flush, as a full disk may show up only when buffered bytes are handed
        // to the system.
        if (!stream)
        {
            stream.close();
            fs::remove(temporary, ignored);
            return Fail(MotionErrorCode::StorageFailure, L"native.MotionRemoteImageCache.c698d6ad15c6");
        }
    }
    std::error_code error;
    fs::rename(temporary, target, error);
    if (error)
    {
        fs::remove(temporary, ignored);
        return Fail(MotionErrorCode::StorageFailure, L"native.MotionRemoteImageCache.c37bcf3a5c90");
    }
    return OkMotionResult();
}

struct Entry
{
    std::string path;
    fs::file_time_type written;
    std::uint64_t bytes = 0;
};

// Every image file in the folder counts, whoever wrote it: the bounds hold the folder,
// not just the cache's own names.
void EnforceBounds(const fs::path& folder, MotionRemoteImageCacheDiagnosticsSnapshot& diagnostics)
{
    std::vector<Entry> entries;
    std::error_code error;
    // An error ends the walk early, and the bounds are then applied to the entries gathered so
    // far.
    fs::directory_iterator walk(folder, error);
    for (; !error && walk != fs::directory_iterator(); walk.increment(error))
    {
        std::error_code entryError;
        if (!walk->is_regular_file(entryError) || entryError)
            continue;
        const fs::path& path = walk->path();
        const std::wstring extension = path.extension().wstring();
        // Temporary files drop out here: the extension of "x.png.part-12" is ".part-12", which is
        // not in the list.
        if (std::find(kExtensions.begin(), kExtensions.end(), extension) == kExtensions.end())
            continue;
        const std::uintmax_t size = fs::file_size(path, entryError);
        if (entryError)
            continue;
        const fs::file_time_type written = fs::last_write_time(path, entryError);
        if (entryError)
            continue;
        entries.push_back(Entry{path.string(), written, static_cast<std::uint64_t>(size)});
    }
    // Oldest first, so removal starts at the front. With 130 small files the two oldest go; one
    // file over the count limit is enough to start, and so is one byte over the size limit.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& left, const Entry& right) { return left.written < right.written; });
    std::uint64_t total = 0;
    for (const Entry& entry : entries)
        total += entry.bytes;
    std::size_t oldest = 0;
    while (entries.size() - oldest > kRemoteImageFileLimit || total > kRemoteImageByteLimit)
    {
        const Entry& entry = entries[oldest++];
        const fs::path path(entry.path);
        std::error_code removeError;
        if (IsPathInside(path, folder) && fs::remove(path, removeError) && !removeError)
        {
            total -= std::min(total, entry.bytes);
            ++diagnostics.removedFileCount;
        }
    }
    diagnostics.fileCount = entries.size() - oldest;
    diagnostics.totalBytes = total;
}

} // namespace

bool IsOwnedCacheFile(const fs::path& path)
{
    const std::wstring name = path.filename().wstring();
    // 64 digits plus the shortest extension, such as ".png", make 68 characters. The check also
    // keeps the digit loop and the substr below within the name.
    if (name.size() < 68)
        return false;
    for (std::size_t index = 0; index < 64; ++index)
        if (std::wstring_view(L"0123456789abcdef").find(name[index]) == std::wstring_view::npos)
            return false;
    const std::wstring_view rest = std::wstring_view(name).substr(64);
    for (std::wstring_view extension : kExtensions)
    {
        if (!rest.starts_with(extension))
            continue;
        const std::wstring_view tail = rest.substr(extension.size());
        if (tail.empty())
            return true;
        constexpr std::wstring_view part = L".part-";
        // A suffix without digits must be refused here, because all_of is true for an empty range.
        // So ".png.part-12" passes, while ".png.part-" and ".pngx" do not.
        if (!tail.starts_with(part) || tail.size() == part.size())
            continue;
        const std::wstring_view digits = tail.substr(part.size());
        if (std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
            return true;
    }
    return false;
}

// Goes by the content alone, so neither the address nor a response header decides the type, and a
// body that is no known picture, such as an HTML error page, is not stored.
std::wstring ImageExtension(std::span<const std::byte> bytes)
{
    // Does no bounds check; each use must follow a size test, as the ones below do.
    const auto at = [&](std::size_t index) { return static_cast<unsigned char>(bytes[index]); };
    const auto matches = [&](std::size_t offset, std::string_view text)
    {
        if (bytes.size() < offset + text.size())
            return false;
        return std::memcmp(bytes.data() + offset, text.data(), text.size()) == 0;
    };
    if (matches(0, std::string_view("\x89PNG\r\n\x1a\n", 8)))
        return L".png";
    if (bytes.size() >= 3 && at(0) == 0xFF && at(1) == 0xD8 && at(2) == 0xFF)
        return L".jpg";
    if (matches(0, "GIF87a") || matches(0, "GIF89a"))
        return L".gif";
    // A RIFF container carries its size in bytes 4 to 7 and its form type at offset 8, so other
    // RIFF content, such as WAVE audio, is turned down here.
    if (bytes.size() >= 12 && at(0) == 'R')
        return matches(0, "RIFF") && matches(8, "WEBP") ? L".webp" : L"";
    if (matches(0, "BM"))
        return L".bmp";
    return {};
}

bool IsPathInside(const fs::path& path, const fs::path& folder)
{
    if (path.empty() || folder.empty())
        return false;
    std::error_code error;
    // The weak form also takes a path whose last parts do not exist yet, which WriteAtomic needs
    // for a target not written so far. Links in the existing part are resolved, so one that leads
    // out of the folder is noticed.
    const fs::path canonicalPath = fs::weakly_canonical(path, error);
    if (error)
        return false;
    const fs::path canonicalFolder = fs::weakly_canonical(folder, error);
    if (error)
        return false;
    // Compared by path component, not by text: against "/c", "/c/a" gives "a" and is inside, while
    // "/cb" gives "../cb" and is not, though it shares the prefix. The folder itself gives "." and
    // is refused.
    const fs::path relative = canonicalPath.lexically_relative(canonicalFolder);
    if (relative.empty() || relative.has_root_directory() || relative == ".")
        return false;
    return *relative.begin() != "..";
}

MotionRemoteImageCache::MotionRemoteImageCache(fs::path folder) : cacheFolder_(std::move(folder)) {}

MotionRemoteImageCache::~MotionRemoteImageCache()
{
    // The thread uses this object's members, and destroying a std::thread that is still joinable
    // ends the program, so it is joined first.
    StopMaintenance();
    std::lock_guard lock(callbackMutex_);
    readCleanupSchedule_ = nullptr;
    recordCleanup_ = nullptr;
}

void MotionRemoteImageCache::StartMaintenance(ReadCleanupSchedule readCleanupSchedule, RecordCleanup recordCleanup)
{
    // The old thread must be gone before the callbacks are swapped and before maintenanceThread_
    // is assigned, since assigning to a joinable std::thread terminates the program.
    StopMaintenance();
    {
        std::lock_guard lock(callbackMutex_);
        readCleanupSchedule_ = std::move(readCleanupSchedule);
        recordCleanup_ = std::move(recordCleanup);
    }
    {
        std::lock_guard lock(stopMutex_);
        // Still set from the stop above; unless it is reset before the thread starts, the new loop
        // would return at once.
        stopRequested_ = false;
    }
    maintenanceThread_ = std::thread([this] { MaintenanceLoop(); });
}

// The callbacks stay in place, so ClearNow still works afterwards. The join waits for a running
// pass, which may itself be waiting for a download to release filesMutex_. A caller holding
// callbackMutex_ or filesMutex_ could therefore block forever.
void MotionRemoteImageCache::StopMaintenance()
{
    {
        // Set under the mutex so that the change cannot fall between the loop's test of the flag
        // and its wait, where the wake-up would be lost.
        std::lock_guard lock(stopMutex_);
        stopRequested_ = true;
    }
    stopSignal_.notify_all();
    if (maintenanceThread_.joinable())
        maintenanceThread_.join();
}

void MotionRemoteImageCache::MaintenanceLoop()
{
    for (;;)
    {
        {
            std::lock_guard lock(stopMutex_);
            if (stopRequested_)
                return;
        }
        // Runs without stopMutex_, so a stop request can be made during a long pass. A failure is
        // only counted, and the next pass tries again.
        if (RunMaintenance(UnixSecondsNow()).Failed())
        {
            std::lock_guard lock(filesMutex_);
            ++diagnostics_.failedCleanupCount;
        }
        std::unique_lock lock(stopMutex_);
        // Returns true as soon as a stop is requested and false after the full period, which
        // starts the next pass. The period runs from the end of a pass, not from its start.
        if (stopSignal_.wait_for(lock, kMaintenancePeriod, [this] { return stopRequested_; }))
            return;
    }
}

// Expired files are pruned first on every pass with a valid schedule; the full clear follows only
// when it is due. callbackMutex_ is held throughout, so the callbacks cannot be replaced midway.
MotionResult MotionRemoteImageCache::RunMaintenance(std::int64_t nowUtc)
{
    std::lock_guard callbacks(callbackMutex_);
    if (!readCleanupSchedule_ || !recordCleanup_)
        return Fail(MotionErrorCode::Unavailable, L"native.bbb99a445a25d816");
    try
    {
        std::int64_t intervalDays = 0;
        std::int64_t lastCleanupUtc = 0;
        if (MotionResult read = readCleanupSchedule_(intervalDays, lastCleanupUtc); read.Failed())
            return read;
        // Zero is a valid last cleanup and means none recorded. The upper limit of 3650 days also
        // keeps the multiplication into seconds far from overflow.
        if (nowUtc < 1 || intervalDays < 1 || intervalDays > 3650 || lastCleanupUtc < 0)
            return Fail(MotionErrorCode::InvalidArgument, L"native.bae7f66cbbb5039a");
        if (MotionResult pruned = PruneExpiredLocked(nowUtc); pruned.Failed())
            return pruned;
        if (lastCleanupUtc != 0 && nowUtc >= lastCleanupUtc)
        {
            // With an interval of 7 days, or 604,800 seconds, and a last cleanup at 1,000,000, the
            // clear is due from 1,604,800 on.
            if (nowUtc - lastCleanupUtc < intervalDays * 86'400)
                return OkMotionResult();
            return ClearLocked(nowUtc);
        }
        // Nothing recorded yet, or a recorded time in the future: the schedule counts
        // from now.
        return recordCleanup_(nowUtc);
    }
    catch (...)
    {
        // Callbacks, path handling and allocation may throw, and an exception that left the
        // maintenance thread would end the process.
        return Fail(MotionErrorCode::StorageFailure, L"native.84319a33fc26f95e");
    }
}

// The caller holds callbackMutex_; filesMutex_ is taken here. One file that cannot be handled does
// not stop the walk, but makes the final result a failure.
MotionResult MotionRemoteImageCache::PruneExpiredLocked(std::int64_t nowUtc)
{
    std::lock_guard files(filesMutex_);
    std::error_code error;
    const fs::file_status status = fs::status(cacheFolder_, error);
    // A missing folder can come with an error code as well, so the type is what tells it from a
    // real failure. Nothing was cached then, which counts as success.
    if (error && status.type() != fs::file_type::not_found)
        return Fail(MotionErrorCode::StorageFailure, L"native.MotionRemoteImageCache.expiryCheckFailed");
    if (status.type() == fs::file_type::not_found)
        return OkMotionResult();
    // If the folder were reached through a link, the deletions would act on some other directory.
    if (!FolderIsDirect(cacheFolder_))
        return Fail(MotionErrorCode::StorageFailure, L"native.MotionRemoteImageCache.expiryLocationUnavailable");

    bool failed = false;
    fs::directory_iterator walk(cacheFolder_, error);
    for (; !error && walk != fs::directory_iterator(); walk.increment(error))
    {
        const fs::path& path = walk->path();
        if (!IsOwnedCacheFile(path))
            continue;
        std::error_code entryError;
        // Looks at the entry itself and does not follow a link.
        const fs::file_status own = fs::symlink_status(path, entryError);
        if (entryError)
        {
            failed = true;
            continue;
        }
        bool remove = false;
        // The cache writes only regular files, so a link under one of its names goes whatever its
        // age. fs::remove deletes the link, not its target.
        if (own.type() == fs::file_type::symlink)
            remove = true;
        else if (own.type() == fs::file_type::regular)
        {
            const fs::file_time_type written = fs::last_write_time(path, entryError);
            if (entryError)
            {
                failed = true;
                continue;
            }
            // A file exactly 2,592,000 seconds old is deleted, in step with ResolveHttpsImage,
            // which no longer uses it at that age. A write time in the future gives a negative age
            // and stays.
            remove = nowUtc - ToUnixSeconds(written) >= kRemoteImageMaximumAgeSeconds;
        }
        if (!remove)
            continue;
        if (fs::remove(path, entryError) && !entryError)
            ++diagnostics_.removedFileCount;
        else
            failed = true;
    }
    // Runs after failures too, and brings the file and byte figures up to date.
    EnforceBounds(cacheFolder_, diagnostics_);
    if (error || failed)
        return Fail(MotionErrorCode::StorageFailure, L"native.MotionRemoteImageCache.expiryCleanupFailed");
    return OkMotionResult();
}

// The caller holds callbackMutex_; filesMutex_ is taken here. Deletes regular files and links with
// the cache's names, temporary ones included, whatever their age, and leaves other files alone. A
// folder that does not exist counts as cleared.
MotionResult MotionRemoteImageCache::ClearLocked(std::int64_t nowUtc)
{
    std::lock_guard files(filesMutex_);
    if (!recordCleanup_)
        return Fail(MotionErrorCode::Unavailable, L"native.MotionRemoteImageCache.fa9472266590");
    bool failed = false;
    std::error_code error;
    const bool exists = fs::exists(cacheFolder_, error);
    if (error)
        failed = true;
    else if (exists)
    {
        if (!FolderIsDirect(cacheFolder_))
            return Fail(MotionErrorCode::StorageFailure, L"native.cbdaca211dbc8dbc");
        fs::directory_iterator walk(cacheFolder_, error);
        for (; !error && walk != fs::directory_iterator(); walk.increment(error))
        {
            const fs::path& path = walk->path();
            if (!IsOwnedCacheFile(path))
                continue;
            std::error_code entryError;
            const fs::file_status own = fs::symlink_status(path, entryError);
            if (entryError)
            {
                failed = true;
                continue;
            }
            if (own.type() != fs::file_type::regular && own.type() != fs::file_type::symlink)
                continue;
            if (!fs::remove(path, entryError) || entryError)
                failed = true;
        }
        if (error)
            failed = true;
    }
    // The cleanup is not recorded after a failure, so a scheduled clear stays due and the next
    // maintenance pass tries again.
    if (failed)
    {
        ++diagnostics_.failedCleanupCount;
        return Fail(MotionErrorCode::StorageFailure, L"native.ef5f057146635261");
    }
    diagnostics_.fileCount = 0;
    diagnostics_.totalBytes = 0;
    ++diagnostics_.clearCount;
    // The files are gone by now, so a failure returned from here means only that the time was not
    // recorded.
    return recordCleanup_(nowUtc);
}

// Needs the callbacks from StartMaintenance; before that it reports Unavailable and deletes
// nothing.
MotionResult MotionRemoteImageCache::ClearNow()
{
    try
    {
        std::lock_guard callbacks(callbackMutex_);
        return ClearLocked(UnixSecondsNow());
    }
    catch (...)
    {
        return Fail(MotionErrorCode::StorageFailure, L"native.MotionRemoteImageCache.44bad61b8b16");
    }
}

MotionResult MotionRemoteImageCache::ResolveHttpsImage(std::wstring_view address, fs::path& localFile)
{
    std::lock_guard files(filesMutex_);
    ++diagnostics_.resolveCount;
    localFile.clear();
    const auto failure = [this](MotionErrorCode code, std::wstring_view key)
    {
        ++diagnostics_.failedResolveCount;
        return Fail(code, key);
    };

    if (!StartsWithHttpsScheme(address))
        return failure(MotionErrorCode::InvalidArgument, L"native.c9ef15e7cee6b24f");
    const std::wstring key = KeyOf(address);
    if (key.empty())
        return failure(MotionErrorCode::Unavailable, L"native.e36f15375f253186");

    std::error_code error;
    fs::create_directories(cacheFolder_, error);
    if (error || !fs::is_directory(cacheFolder_, error) || error)
        return failure(MotionErrorCode::StorageFailure, L"native.58ffa43e74092c31");

    // The picture type is not known from the address, so the key is tried with each extension. An
    // empty file is passed over and does not count as a hit.
    const std::int64_t nowUtc = UnixSecondsNow();
    for (std::wstring_view extension : kExtensions)
    {
        const fs::path candidate = cacheFolder_ / (key + std::wstring(extension));
        std::error_code entryError;
        if (!fs::is_regular_file(candidate, entryError) || entryError)
            continue;
        const std::uintmax_t size = fs::file_size(candidate, entryError);
        if (entryError || size == 0)
            continue;
        const fs::file_time_type written = fs::last_write_time(candidate, entryError);
        if (!entryError)
        {
            const std::int64_t writtenUtc = ToUnixSeconds(written);
            // With nowUtc at 10,000,000, write times from 7,408,001 to 10,000,300 count as fresh.
            // The margin ahead allows for small clock differences; a file dated further ahead
            // could otherwise stay in use for too long.
            if (writtenUtc > nowUtc - kRemoteImageMaximumAgeSeconds &&
                writtenUtc <= nowUtc + kRemoteImageFutureToleranceSeconds)
            {
                localFile = candidate;
                ++diagnostics_.cacheHitCount;
                return OkMotionResult();
            }
        }
        // A stale copy goes before the download, so a failed download has no old picture to fall
        // back on, and a new one of another type does not end up beside it.
        fs::remove(candidate, entryError);
    }

    Platform::Network::HttpRequest request;
    request.method = static_cast<std::uint32_t>(Platform::Network::HttpMethod::Get);
    request.url = address;
    request.timeoutMilliseconds = 5'000;
    request.maxResponseBytes = kRemoteImageDownloadLimit;
    request.followRedirects = true;
    Platform::Network::HttpResponse response;
    const Platform::Network::HttpResult sent = Platform::Network::SendHttpRequest(request, response);
    if (sent.code != Platform::Network::HttpResultCode::Success || response.statusCode < 200 ||
        response.statusCode > 299 || response.body.empty())
        return failure(MotionErrorCode::Unavailable, L"native.90fc9cc7d0657b5c");

    const std::span<const std::byte> body = std::as_bytes(std::span(response.body));
    const std::wstring extension = ImageExtension(body);
    if (extension.empty())
        return failure(MotionErrorCode::InvalidArgument, L"native.5e2e9bd0c23b4399");
    const fs::path target = cacheFolder_ / (key + extension);
    // WriteAtomic brings its own error, so the failure is counted here without the lambda.
    if (MotionResult written = WriteAtomic(cacheFolder_, target, body); written.Failed())
    {
        ++diagnostics_.failedResolveCount;
        return written;
    }
    localFile = target;
    ++diagnostics_.downloadCount;
    // Runs after the new file is in place so that it is counted too. Being normally the newest, it
    // is the last in line for removal.
    EnforceBounds(cacheFolder_, diagnostics_);
    return OkMotionResult();
}

MotionRemoteImageCacheDiagnosticsSnapshot MotionRemoteImageCache::DiagnosticsSnapshot() const
{
    // Waits while a look-up is downloading, as that holds the same mutex.
    std::lock_guard files(filesMutex_);
    return diagnostics_;
}

} // namespace Orvex::Native::Motion::Sources
