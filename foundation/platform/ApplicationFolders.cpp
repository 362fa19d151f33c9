#include "foundation/platform/ApplicationFolders.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

namespace Orvex::Platform::Foundation
{

namespace
{

namespace fs = std::filesystem;

constexpr const char* StorageUnavailableMessage = "Application data storage is unavailable.";
constexpr const char* RuntimeLocationUnavailableMessage = "Application runtime location is unavailable.";

// The loader is asked which image holds this object's address.
const char RuntimeModuleAnchor = 0;

std::uint32_t CurrentErrno() noexcept
{
    return static_cast<std::uint32_t>(errno);
}

fs::path ResolveHomeDirectory()
{
    const char* environmentHome = std::getenv("HOME");
    if (environmentHome != nullptr && environmentHome[0] != '\0')
    {
        fs::path home(environmentHome);
        if (!home.has_root_directory())
        {
            throw std::runtime_error(StorageUnavailableMessage);
        }
        return home;
    }

    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    const std::size_t bufferSize = suggested < 1024 ? 16384u : static_cast<std::size_t>(suggested);
    std::vector<char> buffer(bufferSize);
    passwd entry{};
    passwd* found = nullptr;
    const int status = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (status != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0')
    {
        throw std::runtime_error(StorageUnavailableMessage);
    }
    return fs::path(found->pw_dir);
}

// An XDG base directory variable counts only when it holds an absolute path.
bool TryReadAbsoluteEnvironmentPath(const char* name, fs::path& out)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] == '\0')
    {
        return false;
    }
    fs::path candidate(value);
    if (!candidate.is_absolute())
    {
        return false;
    }
    out = std::move(candidate);
    return true;
}

fs::path ResolveConfigHome(const fs::path& home)
{
    fs::path configHome;
    if (TryReadAbsoluteEnvironmentPath("XDG_CONFIG_HOME", configHome))
    {
        return configHome;
    }
    return home / ".config";
}

// Reads one entry of the user's user-dirs.dirs, whose lines look like
//   XDG_VIDEOS_DIR="$HOME/Videos"   or   XDG_VIDEOS_DIR="/srv/videos"
// A value is either "$HOME" followed by a relative part, or an absolute path; shell
// style backslash escapes are honoured. The last valid line for a key wins.
bool TryReadUserDirectory(const fs::path& home, std::string_view key, fs::path& out)
{
    std::ifstream file(ResolveConfigHome(home) / "user-dirs.dirs");
    if (!file)
    {
        return false;
    }
    bool found = false;
    std::string line;
    for (int lineCount = 0; lineCount < 4096 && std::getline(file, line); ++lineCount)
    {
        std::string_view rest(line);
        const auto skipBlanks = [&rest]
        {
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
            {
                rest.remove_prefix(1);
            }
        };
        skipBlanks();
        if (rest.substr(0, key.size()) != key)
        {
            continue;
        }
        rest.remove_prefix(key.size());
        skipBlanks();
        if (rest.empty() || rest.front() != '=')
        {
            continue;
        }
        rest.remove_prefix(1);
        skipBlanks();
        if (rest.empty() || rest.front() != '"')
        {
            continue;
        }
        rest.remove_prefix(1);

        bool relativeToHome = false;
        constexpr std::string_view homePrefix = "$HOME";
        if (rest.substr(0, homePrefix.size()) == homePrefix &&
            (rest.size() == homePrefix.size() || rest[homePrefix.size()] == '/' || rest[homePrefix.size()] == '"'))
        {
            relativeToHome = true;
            rest.remove_prefix(homePrefix.size());
        }
        else if (rest.empty() || rest.front() != '/')
        {
            continue;
        }

        std::string value;
        bool closed = false;
        while (!rest.empty())
        {
            char character = rest.front();
            rest.remove_prefix(1);
            if (character == '"')
            {
                closed = true;
                break;
            }
            if (character == '\\' && !rest.empty())
            {
                character = rest.front();
                rest.remove_prefix(1);
            }
            value.push_back(character);
        }
        if (!closed)
        {
            continue;
        }

        if (relativeToHome)
        {
            while (!value.empty() && value.front() == '/')
            {
                value.erase(value.begin());
            }
            out = value.empty() ? home : home / value;
        }
        else
        {
            out = fs::path(value);
        }
        found = true;
    }
    return found;
}

fs::path ResolveUserDirectory(std::string_view key, const char* fallbackName)
{
    const fs::path home = ResolveHomeDirectory();
    fs::path directory;
    if (TryReadUserDirectory(home, key, directory))
    {
        return directory;
    }
    return home / fallbackName;
}

fs::path WeaklyCanonicalOrSelf(const fs::path& path)
{
    std::error_code error;
    fs::path canonical = fs::weakly_canonical(path, error);
    if (error || canonical.empty())
    {
        return path;
    }
    return canonical;
}

int FlushDescriptor(int descriptor) noexcept
{
    int status = 0;
    do
    {
        status = ::fsync(descriptor);
    } while (status != 0 && errno == EINTR);
    return status;
}

} // namespace

fs::path ResolvePicturesDirectory()
{
    return ResolveUserDirectory("XDG_PICTURES_DIR", "Pictures");
}

fs::path ResolveVideosDirectory()
{
    return ResolveUserDirectory("XDG_VIDEOS_DIR", "Videos");
}

fs::path ResolveDownloadsDirectory()
{
    return ResolveUserDirectory("XDG_DOWNLOAD_DIR", "Downloads");
}

fs::path ResolveChromeImportRoot()
{
    return ResolveConfigHome(ResolveHomeDirectory()) / "google-chrome";
}

fs::path ResolveApplicationDataRoot()
{
    fs::path dataHome;
    if (!TryReadAbsoluteEnvironmentPath("XDG_DATA_HOME", dataHome))
    {
        dataHome = ResolveHomeDirectory() / ".local" / "share";
    }
    return (dataHome / "Orvex").lexically_normal();
}

fs::path ResolveApplicationCacheRoot()
{
    fs::path cacheHome;
    if (!TryReadAbsoluteEnvironmentPath("XDG_CACHE_HOME", cacheHome))
    {
        cacheHome = ResolveHomeDirectory() / ".cache";
    }
    return (cacheHome / "orvex").lexically_normal();
}

fs::path ResolveExecutablePath()
{
    try
    {
        std::vector<char> buffer(256);
        for (int attempt = 0; attempt < 16; ++attempt)
        {
            const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
            if (length <= 0)
            {
                return {};
            }
            if (static_cast<std::size_t>(length) < buffer.size())
            {
                return WeaklyCanonicalOrSelf(fs::path(std::string(buffer.data(), static_cast<std::size_t>(length))));
            }
            buffer.resize(buffer.size() * 2);
        }
    }
    catch (const std::bad_alloc&)
    {
    }
    return {};
}

fs::path ResolveRuntimePayloadRoot()
{
    Dl_info info{};
    link_map* image = nullptr;
    const int found = ::dladdr1(static_cast<const void*>(&RuntimeModuleAnchor), &info, reinterpret_cast<void**>(&image),
                                RTLD_DL_LINKMAP);
    fs::path modulePath;
    if (found != 0)
    {
        // The main program's entry has an empty name (the loader then reports argv[0],
        // which may be relative to a folder we have since left): ask the kernel.
        if (image != nullptr && image->l_name != nullptr && image->l_name[0] == '\0')
        {
            modulePath = ResolveExecutablePath();
        }
        else if (info.dli_fname != nullptr)
        {
            modulePath = fs::path(info.dli_fname);
        }
    }
    if (modulePath.empty())
    {
        ::syslog(LOG_ERR, "%s", "Orvex runtime module lookup failed.");
        throw std::runtime_error(RuntimeLocationUnavailableMessage);
    }
    return WeaklyCanonicalOrSelf(modulePath).parent_path();
}

fs::path ResolveBundledDataRoot()
{
    return ResolveRuntimePayloadRoot().parent_path() / "Resources" / "Runtime" / "Resources";
}

bool PathsReferToSameLocation(const fs::path& a, const fs::path& b)
{
    if (a.empty() || b.empty())
    {
        return false;
    }
    try
    {
        std::error_code errorA;
        std::error_code errorB;
        const fs::file_status statusA = fs::status(a, errorA);
        const fs::file_status statusB = fs::status(b, errorB);
        const auto exists = [](const fs::file_status& status, const std::error_code& error)
        { return !error && status.type() != fs::file_type::none && status.type() != fs::file_type::not_found; };
        if (exists(statusA, errorA) && exists(statusB, errorB))
        {
            std::error_code error;
            const bool same = fs::equivalent(a, b, error);
            if (!error)
            {
                return same;
            }
        }

        std::error_code error;
        const fs::path absoluteA = fs::absolute(a, error);
        if (error)
        {
            return false;
        }
        const fs::path absoluteB = fs::absolute(b, error);
        if (error)
        {
            return false;
        }
        const fs::path canonicalA = fs::weakly_canonical(absoluteA, error);
        if (error)
        {
            return false;
        }
        const fs::path canonicalB = fs::weakly_canonical(absoluteB, error);
        if (error)
        {
            return false;
        }
        return canonicalA == canonicalB;
    }
    catch (...)
    {
        return false;
    }
}

OperationResult ReadFileIdentity(const fs::path& path, std::uint64_t& device, std::uint64_t& fileId)
{
    device = 0;
    fileId = 0;
    struct stat information
    {
    };
    if (::stat(path.c_str(), &information) != 0)
    {
        return FailedResult(CurrentErrno());
    }
    device = static_cast<std::uint64_t>(information.st_dev);
    fileId = static_cast<std::uint64_t>(information.st_ino);
    return SucceededResult();
}

OperationResult ResolveStorageVolumeIdentity(const fs::path& path, std::wstring& volumeId)
{
    volumeId.clear();
    if (path.empty())
    {
        return FailedResult(EINVAL);
    }
    struct stat information
    {
    };
    if (::stat(path.c_str(), &information) != 0)
    {
        return FailedResult(CurrentErrno());
    }
    try
    {
        volumeId = std::to_wstring(static_cast<std::uint64_t>(information.st_dev));
    }
    catch (const std::bad_alloc&)
    {
        volumeId.clear();
        return FailedResult(ENOMEM);
    }
    return SucceededResult();
}

OperationResult ReplaceFileAtomically(const fs::path& source, const fs::path& target)
{
    try
    {
        const int sourceDescriptor = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
        if (sourceDescriptor < 0)
        {
            return FailedResult(CurrentErrno());
        }
        const int flushStatus = FlushDescriptor(sourceDescriptor);
        const std::uint32_t flushError = flushStatus != 0 ? CurrentErrno() : 0;
        ::close(sourceDescriptor);
        if (flushStatus != 0)
        {
            return FailedResult(flushError);
        }

        if (::rename(source.c_str(), target.c_str()) != 0)
        {
            return FailedResult(CurrentErrno());
        }

        // The rename is durable only once the folder entry itself is on disk.
        const fs::path parent = target.parent_path();
        const fs::path folder = parent.empty() ? fs::path(".") : parent;
        const int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderDescriptor < 0)
        {
            return FailedResult(CurrentErrno());
        }
        const int folderStatus = FlushDescriptor(folderDescriptor);
        const std::uint32_t folderError = folderStatus != 0 ? CurrentErrno() : 0;
        ::close(folderDescriptor);
        if (folderStatus != 0)
        {
            return FailedResult(folderError);
        }
        return SucceededResult();
    }
    catch (const std::bad_alloc&)
    {
        return FailedResult(ENOMEM);
    }
}

OperationResult MovePathAtomically(const fs::path& from, const fs::path& to, bool replaceExisting)
{
    if (replaceExisting)
    {
        if (::rename(from.c_str(), to.c_str()) != 0)
        {
            return FailedResult(CurrentErrno());
        }
        return SucceededResult();
    }

    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    {
        return SucceededResult();
    }
    const std::uint32_t renameError = CurrentErrno();
    if (renameError != EINVAL && renameError != ENOSYS)
    {
        return FailedResult(renameError);
    }
    // The file system has no exclusive rename.
    return Detail::MoveByLinking(from, to);
}

namespace Detail
{

OperationResult MoveByLinking(const fs::path& from, const fs::path& to)
{
    if (::link(from.c_str(), to.c_str()) != 0)
    {
        return FailedResult(CurrentErrno());
    }
    if (::unlink(from.c_str()) != 0)
    {
        // Leave things as they were rather than with two names for one file.
        const std::uint32_t unlinkError = CurrentErrno();
        ::unlink(to.c_str());
        return FailedResult(unlinkError);
    }
    return SucceededResult();
}

} // namespace Detail

bool ReadRecordingFileStamp(const fs::path& path, RecordingFileStamp& stamp)
{
    struct stat information
    {
    };
    if (::lstat(path.c_str(), &information) != 0)
    {
        return false;
    }
    if ((information.st_mode & S_IFMT) != S_IFREG || information.st_nlink != 1 || information.st_ino == 0)
    {
        return false;
    }
    stamp.device = static_cast<std::uint64_t>(information.st_dev);
    stamp.fileId = static_cast<std::uint64_t>(information.st_ino);
    stamp.sizeBytes = static_cast<std::uint64_t>(information.st_size);
    stamp.modifiedNanoseconds = static_cast<std::int64_t>(information.st_mtim.tv_sec) * 1000000000LL +
                                static_cast<std::int64_t>(information.st_mtim.tv_nsec);
    return true;
}

bool SupportsRecordingFileReclaim()
{
    return false;
}

bool RemoveMatchingRecordingFile(const fs::path&, const RecordingFileStamp&)
{
    return false;
}

} // namespace Orvex::Platform::Foundation
