/*
 * Closes a held POSIX descriptor when another replaces it, and pushes a whole buffer through write
 * in as many calls as it takes.
 */
#include "foundation/io/FileDescriptor.h"

#include <cerrno>
#include <unistd.h>

namespace Orvex::Platform::Foundation
{

void UniqueFd::Reset(int fd) noexcept
{
    // Passing the number already held must not close it, or fd_ would name a closed descriptor.
    if (fd_ >= 0 && fd_ != fd)
    {
        ::close(fd_);
    }
    fd_ = fd;
}

int WriteAll(int fd, const void* data, std::size_t size) noexcept
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0)
    {
        const ssize_t count = ::write(fd, bytes, size);
        if (count < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return errno;
        }
        if (count == 0)
        {
            return EIO;
        }
        bytes += count;
        size -= static_cast<std::size_t>(count);
    }
    return 0;
}

} // namespace Orvex::Platform::Foundation
