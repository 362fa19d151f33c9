/*
 * Answers what a file browsing panel asks about the local system: where the home folder and
 * mounted volumes are, whether a name is hidden, when a file changed, and which encoded picture
 * can stand for it. For a picture, the request is checked, the file path becomes a URI whose MD5
 * names a PNG in the desktop's cache, and that PNG counts only if the time stored in it matches
 * the file. Failing that, an image file's own bytes are returned. No state is kept between calls,
 * and failures show as empty or zero results.
 */
#include "foundation/platform/FileBrowser.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/Paths.h"

#include <openssl/evp.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string_view>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace Orvex::Platform::Foundation
{

namespace
{

namespace fs = std::filesystem;

constexpr std::uint32_t MinimumThumbnailSize = 32;
constexpr std::uint32_t MaximumThumbnailSize = 512;
constexpr std::size_t MaximumPathCharacters = 32768;
constexpr std::uint64_t MaximumThumbnailBytes = 16u * 1024u * 1024u;

fs::path PasswordDatabaseHome()
{
    long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::size_t size = suggested > 0 ? static_cast<std::size_t>(suggested) : 16384;
    // Doubles the buffer after each ERANGE and gives up after eight tries; starting from 16384,
    // the last try uses 2,097,152 bytes.
    for (int attempt = 0; attempt < 8; ++attempt, size *= 2)
    {
        std::string buffer(size, '\0');
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE)
        {
            continue;
        }
        // A user without an entry is no error for getpwuid_r: it returns 0 and leaves found null,
        // so both have to be tested.
        if (error != 0 || found == nullptr || found->pw_dir == nullptr)
        {
            return {};
        }
        // pw_dir points into buffer, so the path must be built, which copies the text, before
        // buffer goes out of scope.
        return fs::path(found->pw_dir);
    }
    return {};
}

// Adds direct child folders only: /media/usb is listed, /media/usb/photos is not. A parent that is
// missing or cannot be opened adds nothing.
void AppendFolderEntries(const fs::path& parent, std::vector<fs::path>& roots)
{
    std::error_code error;
    fs::directory_iterator entries(parent, error);
    if (error)
    {
        return;
    }
    for (const fs::directory_iterator end; entries != end; entries.increment(error))
    {
        if (error)
        {
            return;
        }
        // Kept apart from the iteration's error so that one entry that cannot be examined, such as
        // a dangling link, is skipped without ending the listing.
        std::error_code statusError;
        // Links are followed for the test; the entry's own path is what is listed.
        if (fs::is_directory(entries->path(), statusError))
        {
            roots.push_back(entries->path());
        }
    }
}

// Whole file when its size is 1 byte to 16 MiB; empty otherwise or when reading fails.
std::vector<std::uint8_t> ReadCappedFile(const std::string& path)
{
    // Without waiting: opening a named pipe or a device for reading could block for
    // good, and only regular files are read anyway.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
    {
        return {};
    }
    struct stat status
    {
    };
    std::vector<std::uint8_t> bytes;
    // Type and size come from the open descriptor, so they describe the very file that is read
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0 &&
        static_cast<std::uint64_t>(status.st_size) <= MaximumThumbnailBytes)
    {
        bytes.resize(static_cast<std::size_t>(status.st_size));
        std::size_t filled = 0;
        while (filled < bytes.size())
        {
            const ssize_t count = ::read(fd, bytes.data() + filled, bytes.size() - filled);
            if (count < 0 && errno == EINTR)
            {
                continue;
            }
            if (count <= 0)
            {
                break;
            }
            filled += static_cast<std::size_t>(count);
        }
        // The file became shorter or a read failed. Half a picture is of no use, so the result is
        // empty rather than partial.
        if (filled != bytes.size())
        {
            bytes.clear();
        }
    }
    ::close(fd);
    return bytes;
}

// ---- The desktop's shared thumbnail cache ---------------------------------------------
//
// Desktop file managers store thumbnails as <cache>/thumbnails/<size>/<md5 of the file
// URI>.png, with the file's modification time in a "Thumb::MTime" text chunk; a
// thumbnail whose time differs is stale and is not used.

// Characters kept as they are in the path of a file URI; everything else is %XX.
bool KeptInFileUri(unsigned char c) noexcept
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
    {
        return true;
    }
    // strchr also finds the terminating zero of its text, so a zero byte has to be ruled out
    // separately.
    return std::strchr("-._~!$&'()*+,=:@/", c) != nullptr && c != '\0';
}

std::string FileUri(const std::string& absolutePath)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    uri.reserve(uri.size() + absolutePath.size());
    for (const char signedCharacter : absolutePath)
    {
        // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would index hex wrongly;
        // as unsigned it gives 12 and 3, so "%C3".
        const auto c = static_cast<unsigned char>(signedCharacter);
        if (KeptInFileUri(c))
        {
            uri.push_back(static_cast<char>(c));
        }
        else
        {
            uri.push_back('%');
            uri.push_back(hex[c >> 4]);
            uri.push_back(hex[c & 0x0f]);
        }
    }
    return uri;
}

// Two lowercase digits per byte, so the 16 digest bytes give 32 characters. Empty when the digest
// cannot be computed, which makes ReadCachedThumbnail give up.
std::string Md5Hex(std::string_view text)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1)
    {
        return {};
    }
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i)
    {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 0x0f]);
    }
    return out;
}

std::uint32_t ReadBigEndian32(const std::uint8_t* bytes) noexcept
{
    return (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
           (static_cast<std::uint32_t>(bytes[2]) << 8) | static_cast<std::uint32_t>(bytes[3]);
}

// True when `png` is a PNG whose "Thumb::MTime" text chunk (before the image data)
// holds exactly `modifiedSeconds`.
bool IsCurrentThumbnail(const std::vector<std::uint8_t>& png, std::int64_t modifiedSeconds)
{
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (png.size() < sizeof signature || std::memcmp(png.data(), signature, sizeof signature) != 0)
    {
        return false;
    }
    const std::string expected = std::to_string(modifiedSeconds);
    constexpr std::string_view key = "Thumb::MTime";
    std::size_t offset = sizeof signature;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, so 12 bytes is the
    // smallest one. offset never passes png.size(), which keeps the unsigned subtraction from
    // wrapping.
    while (png.size() - offset >= 12)
    {
        const std::uint32_t length = ReadBigEndian32(png.data() + offset);
        const std::string_view type(reinterpret_cast<const char*>(png.data() + offset + 4), 4);
        if (length > png.size() - offset - 12)
        {
            return false;
        }
        const auto* data = reinterpret_cast<const char*>(png.data() + offset + 8);
        if (type == "IDAT" || type == "IEND")
        {
            return false;
        }
        if (type == "tEXt" && length > key.size() && std::string_view(data, key.size()) == key &&
            data[key.size()] == '\0')
        {
            // Skips the key and its zero separator. A ten-digit time has chunk length 23, and 23 -
            // 12 - 1 leaves 10 characters. The first such chunk decides.
            const std::string_view value(data + key.size() + 1, length - key.size() - 1);
            return value == expected;
        }
        offset += 12 + static_cast<std::size_t>(length);
    }
    return false;
}

// Ignores a relative XDG_CACHE_HOME. Empty when the home folder is empty or relative too, since
// such a cache would depend on the working directory.
fs::path ThumbnailCacheRoot()
{
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    if (cacheHome != nullptr && cacheHome[0] == '/')
    {
        return fs::path(cacheHome) / "thumbnails";
    }
    const fs::path home = ResolveFileBrowserHomeDirectory();
    if (home.empty() || !home.is_absolute())
    {
        return {};
    }
    return home / ".cache" / "thumbnails";
}

std::vector<std::uint8_t> ReadCachedThumbnail(const std::string& absolutePath, std::uint32_t size)
{
    struct stat status
    {
    };
    if (::stat(absolutePath.c_str(), &status) != 0)
    {
        return {};
    }
    const fs::path cache = ThumbnailCacheRoot();
    if (cache.empty())
    {
        return {};
    }
    const std::string name = Md5Hex(FileUri(absolutePath));
    if (name.empty())
    {
        return {};
    }
    // The smallest picture at least as large as asked for first, then the larger ones,
    // then the smaller ones.
    struct Folder
    {
        const char* name;
        std::uint32_t pixels;
    };
    static constexpr Folder folders[] = {{"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};
    std::vector<const Folder*> order;
    // For size 200 the order becomes large, x-large, xx-large, normal: this pass adds 256, 512 and
    // 1024 ascending, the next one adds 128. The array is static, so pointers into it stay valid.
    for (const auto& folder : folders)
    {
        if (folder.pixels >= size)
        {
            order.push_back(&folder);
        }
    }
    for (auto folder = std::rbegin(folders); folder != std::rend(folders); ++folder)
    {
        if (folder->pixels < size)
        {
            order.push_back(&*folder);
        }
    }
    for (const Folder* folder : order)
    {
        std::vector<std::uint8_t> png =
            ReadCappedFile(Native::Core::Paths::ToUtf8Text(cache / folder->name / (name + ".png")));
        if (!png.empty() && IsCurrentThumbnail(png, static_cast<std::int64_t>(status.st_mtim.tv_sec)))
        {
            return png;
        }
    }
    return {};
}

bool HasFallbackImageExtension(const fs::path& path)
{
    const std::string extension = Orvex::Native::Core::Text::AsciiLowered(path.extension().string());
    return extension == ".png" || extension == ".jpg" || extension == ".jpeg" || extension == ".webp" ||
           extension == ".bmp" || extension == ".gif";
}

} // namespace

fs::path ResolveFileBrowserHomeDirectory()
{
    if (const char* home = std::getenv("HOME"); home != nullptr)
    {
        return fs::path(home);
    }
    fs::path fromDatabase = PasswordDatabaseHome();
    return fromDatabase.empty() ? fs::path("/") : fromDatabase;
}

std::vector<fs::path> EnumerateFileBrowserRoots()
{
    std::vector<fs::path> roots;
    roots.push_back(ResolveFileBrowserHomeDirectory());
    roots.emplace_back("/");
    for (const char* parent : {"/Volumes", "/media", "/run/media"})
    {
        AppendFolderEntries(parent, roots);
    }
    return roots;
}

bool IsFileBrowserHidden(const fs::path& path)
{
    // A path ending in "/" has an empty last element and so is not hidden; "." and ".." count as
    // hidden.
    const std::string name = path.filename().native();
    return !name.empty() && name.front() == '.';
}

std::int64_t FileBrowserModifiedTime(const fs::path& path)
{
    struct stat status
    {
    };
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
    {
        return 0;
    }
    return static_cast<std::int64_t>(status.st_mtim.tv_sec);
}

std::vector<std::uint8_t> ReadFileBrowserThumbnail(const std::wstring& path, std::uint32_t size)
{
    if (size < MinimumThumbnailSize || size > MaximumThumbnailSize || path.size() > MaximumPathCharacters)
    {
        return {};
    }
    fs::path file;
    try
    {
        file = Native::Core::Paths::FromWideText(path);
    }
    catch (const std::invalid_argument&)
    {
        return {};
    }
    if (!file.has_root_directory())
    {
        return {};
    }
    const std::string native = Native::Core::Paths::ToUtf8Text(file);
    // The system calls further on take zero-terminated text and would stop at an embedded zero,
    // reaching a different, shorter path.
    if (native.find('\0') != std::string::npos)
    {
        return {};
    }
    std::vector<std::uint8_t> thumbnail = ReadCachedThumbnail(native, size);
    if (thumbnail.empty() && HasFallbackImageExtension(file))
    {
        thumbnail = ReadCappedFile(native);
    }
    return thumbnail;
}

} // namespace Orvex::Platform::Foundation
