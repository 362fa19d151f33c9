/*
 * Reads and writes whole files through POSIX descriptors and cleans up staging folders. ReadFile
 * checks the type and size of what it opened and refuses a file whose length changes during the
 * read; WriteFile repeats short writes and checks the close. Both hold the file in a Descriptor,
 * so a thrown InvalidSet still closes it.
 */
#include "runtime/core/virtualsets/VirtualSetFiles.h"

#include "runtime/core/virtualsets/InvalidSet.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace Orvex::Native::Core::VirtualSets
{
namespace
{

constexpr wchar_t kMissingKey[] = L"virtualSet.error.assetMissing";
constexpr wchar_t kSizeKey[] = L"virtualSet.error.size.VirtualSet.ReadFile";
constexpr wchar_t kReadKey[] = L"virtualSet.error.io.VirtualSet.ReadFile";
constexpr wchar_t kWriteKey[] = L"virtualSet.error.io.VirtualSet.WriteFile";

// Owns one descriptor. Copying is deleted because two owners would close the same number twice.
class Descriptor
{
public:
    explicit Descriptor(int fd) noexcept : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0)
        {
            ::close(fd_);
        }
    }
    int Get() const noexcept { return fd_; }
    // Closes now and reports whether the close succeeded.
    bool Close() noexcept
    {
        // The field is cleared first so that the destructor does not close the number again, when
        // it may already belong to another file. Call it once; a second call closes -1 and reports
        // failure.
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

} // namespace

std::vector<std::byte> ReadFile(const std::filesystem::path& path, std::size_t limit)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)))
    {
        throw InvalidSet(kMissingKey);
    }
    Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.Get() < 0)
    {
        // With O_NOFOLLOW a link at the end of the path fails with ELOOP and is reported as
        // missing, like a file that is gone.
        throw InvalidSet(errno == ELOOP || errno == ENOENT ? kMissingKey : kReadKey);
    }
    struct stat status
    {
    };
    if (::fstat(file.Get(), &status) != 0)
    {
        throw InvalidSet(kReadKey);
    }
    // Repeats the type check on the open file, because the path may have changed since the first
    // check.
    if (!S_ISREG(status.st_mode))
    {
        throw InvalidSet(kMissingKey);
    }
    // The lower bound is tested first, so a negative size never reaches the unsigned cast.
    if (status.st_size < 1 || static_cast<std::uint64_t>(status.st_size) > limit)
    {
        throw InvalidSet(kSizeKey);
    }
    std::vector<std::byte> bytes(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t count = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        // A count of 0 means the file ended before the size reported by fstat, so it became
        // shorter.
        if (count <= 0)
        {
            throw InvalidSet(kReadKey);
        }
        done += static_cast<std::size_t>(count);
    }
    // Asks for one byte beyond the expected end. Getting one means the file grew after fstat.
    std::byte extra{};
    ssize_t more = 0;
    do
    {
        more = ::read(file.Get(), &extra, 1);
    } while (more < 0 && errno == EINTR);
    if (more != 0)
    {
        throw InvalidSet(kReadKey);
    }
    return bytes;
}

void WriteFile(const std::filesystem::path& path, std::span<const std::byte> bytes)
{
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (file.Get() < 0)
    {
        throw InvalidSet(kWriteKey);
    }
    std::size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t count = ::write(file.Get(), bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count <= 0)
        {
            throw InvalidSet(kWriteKey);
        }
        done += static_cast<std::size_t>(count);
    }
    // Some file systems report a failed write only at close, so the result matters here.
    if (!file.Close())
    {
        throw InvalidSet(kWriteKey);
    }
}

StagingDirectory::~StagingDirectory()
{
    if (!path_.empty())
    {
        // The error code form keeps a failed removal from throwing out of a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

} // namespace Orvex::Native::Core::VirtualSets
