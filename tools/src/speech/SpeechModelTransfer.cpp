/*
 * Fetches a speech model over HTTP, unpacks an archive or copies a folder, and swaps a staged
 * folder into its final place. The steps share no state: each works from the paths it is given and
 * returns a status, and the three long ones poll the caller's cancel flag. Two path tests guard
 * the writes. Extraction applies both to an entry before writing it, the folder copy applies the
 * name rule, and the swap applies the containment test. Download reports 0 to 99 percent and
 * extraction 50 to 95, so the two do not form one rising scale.
 */
#include "tools/src/speech/SpeechModelTransfer.h"

#include "foundation/network/HttpClient.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/TextEncoding.h"
#include "tools/src/speech/SpeechCatalog.h"
#include "tools/src/speech/SpeechTranscriptionTool.h"

#include <zip.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <thread>
#include <vector>

namespace Orvex::Native::Tools::Speech
{

namespace fs = std::filesystem;

namespace
{

// 256 KiB; one buffer of this size serves all entries of an archive, so it does not grow with the
// files inside.
constexpr std::size_t kZipChunkBytes = 262144;

std::wstring PercentText(std::wstring_view head, std::uint32_t percent)
{
    return std::wstring(head) + std::to_wstring(percent) + L"%.";
}

ToolStatus Keyed(ToolStatusCode code, std::wstring_view key, std::wstring_view detail = {})
{
    return MakeLocalizedToolStatus(code, key, detail);
}

} // namespace

// Writes the response body to the file as it arrives instead of collecting it here. The file is
// truncated before the request starts, so earlier content is gone even if the download then fails;
// after the request, each failing exit deletes the partial file. Progress is called without a test
// and must hold a callable.
ToolStatus DownloadModelFile(std::wstring_view url, const fs::path& file, const std::atomic<bool>& cancel,
                             const SpeechTransferProgress& progress)
{
    if (url.empty())
    {
        return Keyed(ToolStatusCode::InvalidArgument, L"native.240c988fd52ab4e0");
    }
    progress(0, L"Connecting to model download host.");
    if (cancel.load())
    {
        return Keyed(ToolStatusCode::Canceled, L"native.d4148a60beafc32f");
    }
    std::error_code error;
    if (file.has_parent_path())
    {
        fs::create_directories(file.parent_path(), error);
        if (error)
        {
            return Keyed(ToolStatusCode::Failed, L"native.4d49c21adc60f1c0", file.parent_path().wstring());
        }
    }
    std::ofstream stream(file, std::ios::binary | std::ios::trunc);
    if (!stream)
    {
        return Keyed(ToolStatusCode::Failed, L"native.2b41b775183e6701", file.wstring());
    }
    std::uint32_t lastPercent = 0;
    bool reported = false;
    Platform::Network::HttpRequest request;
    request.method = static_cast<std::uint32_t>(Platform::Network::HttpMethod::Get);
    request.url = url;
    request.timeoutMilliseconds = 30000;
    request.maxResponseBytes = 4294967296ull;
    request.followRedirects = true;
    request.onResponseBytes = [&stream](std::string_view bytes) {
        stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(stream);
    };
    request.onProgress = [&](std::uint64_t received, std::uint64_t total) {
        if (total != 0)
        {
            // Capped at 98 because 99 is reported only once the finished file has passed its
            // checks. With 50 of 200 bytes received, 50 * 98 / 200 gives 24. A percentage equal to
            // the previous one is not reported again.
            const auto percent = static_cast<std::uint32_t>(std::min<std::uint64_t>(received * 98 / total, 98));
            if (percent != lastPercent)
            {
                lastPercent = percent;
                reported = true;
                progress(percent, PercentText(L"Downloading speech model ", percent));
            }
        }
        else if (!reported)
        {
            reported = true;
            progress(1, L"Downloading speech model.");
        }
        return !cancel.load();
    };
    request.isCancelled = [&cancel] { return cancel.load(); };
    Platform::Network::HttpResponse response;
    const Platform::Network::HttpResult result = Platform::Network::SendHttpRequest(request, response);
    // Flushing forces buffered bytes out, so a pending write error shows in the state read on the
    // next line.
    stream.flush();
    const bool written = static_cast<bool>(stream);
    stream.close();
    const auto removeFile = [&] {
        std::error_code ignored;
        fs::remove(file, ignored);
    };
    // Tested before the other failures, so that a transfer stopped by the flag is reported as
    // canceled whatever result code the client gave.
    if (result.code == Platform::Network::HttpResultCode::Cancelled || cancel.load())
    {
        removeFile();
        return Keyed(ToolStatusCode::Canceled, L"native.ceb65e673dccfd1f");
    }
    if (result.code != Platform::Network::HttpResultCode::Success || !written)
    {
        removeFile();
        return Keyed(ToolStatusCode::Failed, L"native.ed196b32776cdfef");
    }
    // A completed exchange can still carry an error page, which the body callback has already
    // written to the file.
    if (response.statusCode < 200 || response.statusCode > 299)
    {
        removeFile();
        return Keyed(ToolStatusCode::Failed, L"native.217f5e8faa9cf3cb");
    }
    const std::uintmax_t size = fs::file_size(file, error);
    // A content length of 0 counts as unknown and skips the comparison. Otherwise 900 bytes on
    // disk against an announced 1000 is a failure.
    if (error || (response.contentLength != 0 && size != response.contentLength))
    {
        removeFile();
        return Keyed(ToolStatusCode::Failed, L"native.25a70e6aed3c69fd", file.wstring());
    }
    progress(99, L"Speech model download completed; installing model.");
    return {};
}

// Judges the text alone and does not look at the disk. The loop also runs when start equals the
// length, which is how a trailing slash is caught: for "a/" the second pass starts at 2, finds an
// empty element and rejects the path. For "a/b" start goes 0, 2, 4 and the loop ends.
bool IsSafeRelativeArchivePath(std::wstring_view path)
{
    if (path.empty() || path.front() == L'/')
    {
        return false;
    }
    std::size_t start = 0;
    while (start <= path.size())
    {
        std::size_t end = path.find(L'/', start);
        if (end == std::wstring_view::npos)
        {
            end = path.size();
        }
        const std::wstring_view element = path.substr(start, end - start);
        if (element.empty() || element == L"." || element == L".." || element.find(L':') != std::wstring_view::npos)
        {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool IsPathInsideRoot(const fs::path& path, const fs::path& root)
{
    if (path.empty() || root.empty())
    {
        return false;
    }
    // Canonical form follows links in the part of a path that exists, so a link below the root
    // that leads elsewhere yields a candidate outside it. Both sides need the same treatment, or a
    // linked root would not match its own content.
    const auto text = [](const fs::path& p) { return ToUpper(WeaklyCanonicalNoThrow(p).wstring()); };
    const std::wstring candidate = text(path);
    std::wstring base = text(root);
    // A root of "/" becomes empty here, and "/X" still matches because its character at index 0 is
    // a slash.
    while (!base.empty() && (base.back() == L'/' || base.back() == L'\\'))
    {
        base.pop_back();
    }
    if (candidate == base)
    {
        return true;
    }
    // A prefix match alone is not enough: "/MODELS-OLD" starts with "/MODELS", but the character
    // at index 7 is '-', so it is outside.
    return candidate.size() > base.size() && candidate.starts_with(base) &&
           (candidate[base.size()] == L'/' || candidate[base.size()] == L'\\');
}

// Process id and thread hash keep simultaneous writers apart, while repeated calls on one thread
// give the same name. "model.bin" may become "model.bin.4120.77.importing", next to the final
// file.
fs::path AtomicImportWritePath(const fs::path& path)
{
    const std::size_t thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
    fs::path result = path;
    result += "." + std::to_string(::getpid()) + "." + std::to_string(static_cast<std::uint64_t>(thread)) + ".importing";
    return result;
}

// Checks and writes one entry at a time in archive order. A bad entry or a cancel stops the run,
// but files already written stay in the destination, so cleaning up is left to the caller. The
// cancel flag is read once per entry.
ToolStatus ExtractZipArchiveSafe(const fs::path& archive, const fs::path& destination, const std::atomic<bool>& cancel,
                                 const SpeechTransferProgress& progress)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(archive, error);
    if (error || size == 0)
    {
        return Keyed(ToolStatusCode::Failed, L"native.f43e9703a5983cb1", archive.wstring());
    }
    int openError = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &openError);
    if (zip == nullptr)
    {
        // Open and read errors concern the disk and give Failed; other errors, such as a file that
        // is not a ZIP archive, concern the input and give InvalidArgument.
        return Keyed(openError == ZIP_ER_OPEN || openError == ZIP_ER_READ ? ToolStatusCode::Failed
                                                                          : ToolStatusCode::InvalidArgument,
                     openError == ZIP_ER_OPEN || openError == ZIP_ER_READ ? L"native.f43e9703a5983cb1"
                                                                          : L"native.a65526a2e0664efe",
                     archive.wstring());
    }
    // zip_discard closes the archive without writing changes back. Entry handles live in an inner
    // scope and are closed before it.
    const ScopeExit closeArchive([zip] { zip_discard(zip); });
    fs::create_directories(destination, error);
    if (error)
    {
        return Keyed(ToolStatusCode::Failed, L"native.63fa415beb6deea4", destination.wstring());
    }
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    if (count <= 0)
    {
        return Keyed(ToolStatusCode::InvalidArgument, L"native.7313a7aa6f1a3b90", archive.wstring());
    }
    std::vector<char> buffer(kZipChunkBytes);
    for (zip_int64_t i = 0; i < count; ++i)
    {
        if (cancel.load())
        {
            return Keyed(ToolStatusCode::Canceled, L"native.32f4ca9b146566a3");
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS, &stat) != 0 ||
            (stat.valid & ZIP_STAT_NAME) == 0)
        {
            return Keyed(ToolStatusCode::InvalidArgument, L"native.3670ff76eaaed8f8", archive.wstring());
        }
        std::wstring name;
        if (!Core::Text::TryUtf8ToWide(stat.name, name))
        {
            name.clear();
        }
        // A trailing separator marks a folder and must be stripped before the path test, which
        // would reject the empty last element: "models/" becomes "models". A name that failed to
        // convert, or that held only separators, is empty by then and is refused by the same test.
        const bool folder = !name.empty() && (name.back() == L'/' || name.back() == L'\\');
        while (folder && !name.empty() && (name.back() == L'/' || name.back() == L'\\'))
        {
            name.pop_back();
        }
        if (!IsSafeRelativeArchivePath(name))
        {
            return Keyed(ToolStatusCode::InvalidArgument, L"native.103d56e1fffede96", name);
        }
        const fs::path target = destination / fs::path(name);
        // The name test cannot see links; this one resolves the target on disk and so notices a
        // link already present in the destination.
        if (!IsPathInsideRoot(target, destination))
        {
            return Keyed(ToolStatusCode::InvalidArgument, L"native.0174647eb712343c", target.wstring());
        }
        if (folder)
        {
            fs::create_directories(target, error);
            if (error)
            {
                return Keyed(ToolStatusCode::Failed, L"native.d34aeb0b333d1317", target.wstring());
            }
            continue;
        }
        // Decided before the output file is created, so a refused entry leaves no empty file
        // behind. A field that libzip did not fill in does not reject the entry.
        const bool encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE;
        const bool supported = (stat.valid & ZIP_STAT_COMP_METHOD) == 0 ||
                               zip_compression_method_supported(static_cast<zip_int32_t>(stat.comp_method), 0) != 0;
        if (encrypted || !supported)
        {
            return Keyed(ToolStatusCode::InvalidArgument, L"native.3cca33a0e2ccf3b4", name);
        }
        if (target.has_parent_path())
        {
            fs::create_directories(target.parent_path(), error);
            if (error)
            {
                return Keyed(ToolStatusCode::Failed, L"native.90f3e27b98a477e9", target.parent_path().wstring());
            }
        }
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out)
        {
            return Keyed(ToolStatusCode::Failed, L"native.5f8b1a8f08e4ab16", target.wstring());
        }
        zip_file_t* entry = zip_fopen_index(zip, static_cast<zip_uint64_t>(i), 0);
        if (entry == nullptr)
        {
            return Keyed(ToolStatusCode::Failed, L"native.f0fd4e68afc9bc4e", target.wstring());
        }
        const ScopeExit closeEntry([entry] { zip_fclose(entry); });
        const std::uint64_t expected = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
        std::uint64_t written = 0;
        // zip_fread returns 0 at the end of the data and -1 on error. Both just leave the loop,
        // and comparing written with expected below turns a short entry into a failure.
        while (written < expected)
        {
            const zip_int64_t read = zip_fread(entry, buffer.data(), buffer.size());
            if (read <= 0)
            {
                break;
            }
            if (!out.write(buffer.data(), read))
            {
                return Keyed(ToolStatusCode::Failed, L"native.38b7253c13cf794c");
            }
            written += static_cast<std::uint64_t>(read);
        }
        out.flush();
        if (!out || written != expected)
        {
            return Keyed(ToolStatusCode::Failed, L"native.1c19980b88b3f546");
        }
        // With 4 entries the first gives 50 + 45 * 1 / 4 = 61 and the last 95. Entries count
        // equally whatever their size, and folder entries report nothing.
        const auto percent = static_cast<std::uint32_t>(
            std::min<std::int64_t>(50 + 45 * (i + 1) / count, 95));
        progress(percent, PercentText(L"Extracting speech model ", percent));
    }
    return {};
}

// Merges into an existing target: files with the same relative path are overwritten and others
// stay. A failure or cancel leaves what was copied so far.
ToolStatus CopyDirectoryTree(const fs::path& source, const fs::path& target, const std::atomic<bool>& cancel)
{
    std::error_code error;
    if (!fs::is_directory(source, error))
    {
        return Keyed(ToolStatusCode::InvalidArgument, L"native.b7c98de772c96ec0", source.wstring());
    }
    fs::create_directories(target, error);
    if (error)
    {
        return Keyed(ToolStatusCode::Failed, L"native.19208f9dc332d0ef", target.wstring());
    }
    fs::recursive_directory_iterator it(source, fs::directory_options::skip_permission_denied, error);
    if (error)
    {
        return Keyed(ToolStatusCode::Failed, L"native.d79c7f58cf2780d6", source.wstring());
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(error))
    {
        if (cancel.load())
        {
            return Keyed(ToolStatusCode::Canceled, L"native.668ac545d71dc7ef");
        }
        if (error)
        {
            return Keyed(ToolStatusCode::Failed, L"native.d79c7f58cf2780d6", source.wstring());
        }
        const fs::path entry = it->path();
        const std::wstring relative = entry.lexically_relative(source).generic_wstring();
        // The archive rule applies to names on disk too, so one file name holding ':' stops the
        // whole copy.
        if (!IsSafeRelativeArchivePath(relative))
        {
            return Keyed(ToolStatusCode::InvalidArgument, L"native.3a21d458cc3465f6", entry.wstring());
        }
        const fs::path destination = target / fs::path(relative);
        std::error_code typeError;
        // A dangling link cannot say what it is; it is never copied.
        const fs::file_status followed = fs::status(entry, typeError);
        const fs::file_status own = fs::symlink_status(entry, typeError);
        if (followed.type() == fs::file_type::directory)
        {
            fs::create_directories(destination, error);
            if (error)
            {
                return Keyed(ToolStatusCode::Failed, L"native.c796abad69dbe26c", destination.wstring());
            }
            continue;
        }
        // The entry's own type decides here: a link to a file is regular through status but a
        // symlink through symlink_status, so it is skipped, as are pipes and sockets.
        if (own.type() != fs::file_type::regular)
        {
            continue;
        }
        fs::create_directories(destination.parent_path(), error);
        if (error)
        {
            return Keyed(ToolStatusCode::Failed, L"native.710059193d134697", destination.parent_path().wstring());
        }
        fs::copy_file(entry, destination, fs::copy_options::overwrite_existing, error);
        if (error)
        {
            return Keyed(ToolStatusCode::Failed, L"native.575714d807c12150");
        }
    }
    // A failed increment makes the iterator equal to the end iterator, so the loop stops as if the
    // walk were complete. This check tells the two apart.
    if (error)
    {
        return Keyed(ToolStatusCode::Failed, L"native.d79c7f58cf2780d6", source.wstring());
    }
    return {};
}

ToolStatus CommitDirectoryReplace(const fs::path& staging, const fs::path& target, const fs::path& root)
{
    if (!IsPathInsideRoot(target, root) || !IsPathInsideRoot(staging, root))
    {
        return Keyed(ToolStatusCode::InvalidArgument, L"native.a4bbb5f87e45d250");
    }
    std::error_code error;
    // Looks at the target itself rather than what a link points to, so that a link can be
    // recognised and refused below.
    const fs::file_status existing = fs::symlink_status(target, error);
    if (existing.type() == fs::file_type::not_found || existing.type() == fs::file_type::none)
    {
        if (!Platform::Foundation::MovePathAtomically(staging, target, false).succeeded)
        {
            std::error_code ignored;
            fs::remove_all(staging, ignored);
            return Keyed(ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.b5f543b727b9");
        }
        return {};
    }
    if (existing.type() == fs::file_type::symlink)
    {
        return Keyed(ToolStatusCode::InvalidArgument, L"native.266eb8a6467cd046", target.wstring());
    }
    fs::path backup = target;
    backup += ".replace-backup";
    // The backup name is fixed, so one left by an earlier swap has to go first; remove_all does
    // not treat a missing path as an error.
    fs::remove_all(backup, error);
    if (error)
    {
        return Keyed(ToolStatusCode::Failed, L"native.22fdb06caefa1ac6", backup.wstring());
    }
    if (!Platform::Foundation::MovePathAtomically(target, backup, false).succeeded)
    {
        return Keyed(ToolStatusCode::Failed, L"native.622b34ef4e3d64aa");
    }
    if (!Platform::Foundation::MovePathAtomically(staging, target, false).succeeded)
    {
        (void)Platform::Foundation::MovePathAtomically(backup, target, false);
        return Keyed(ToolStatusCode::Failed, L"native.b2eb669497c05dae");
    }
    // The new folder is in place from here on. A Failed status at this point concerns only the
    // leftover backup, and the swap is not undone.
    fs::remove_all(backup, error);
    if (error)
    {
        return Keyed(ToolStatusCode::Failed, L"native.31c0a9f18a97eebd", backup.wstring());
    }
    return {};
}

} // namespace Orvex::Native::Tools::Speech
