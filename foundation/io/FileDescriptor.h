#pragma once

#include <cstddef>

// The one owner of a POSIX file descriptor, and the one loop that writes a whole
// buffer to one.
namespace Orvex::Platform::Foundation
{

// Owns one file descriptor and closes it on destruction or when it takes another.
class UniqueFd
{
public:
    UniqueFd() noexcept = default;
    explicit UniqueFd(int fd) noexcept : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        if (this != &other)
        {
            Reset(other.Release());
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const noexcept { return fd_; }
    bool Valid() const noexcept { return fd_ >= 0; }
    int Release() noexcept
    {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes the descriptor held (never retried: Linux releases it even when close
    // reports EINTR) and holds `fd` instead.
    void Reset(int fd = -1) noexcept;

private:
    int fd_ = -1;
};

// Writes all `size` bytes to a blocking descriptor, going on after short writes and
// interrupted ones. 0 when everything was written; else the error number of the
// failed write (EIO when a write wrote nothing without naming an error).
int WriteAll(int fd, const void* data, std::size_t size) noexcept;

} // namespace Orvex::Platform::Foundation
