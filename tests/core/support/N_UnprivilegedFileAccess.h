#pragma once

#include <sys/fsuid.h>
#include <unistd.h>

namespace Orvex::Native::Core::Testing
{

// Runs the file-system checks of this thread as an unprivileged user when the tests run
// as root, whom file and folder permissions do not stop.
class UnprivilegedFileAccess
{
public:
    UnprivilegedFileAccess() : dropped_(::geteuid() == 0)
    {
        if (dropped_)
        {
            ::setfsuid(65534);
        }
    }
    ~UnprivilegedFileAccess()
    {
        if (dropped_)
        {
            ::setfsuid(0);
        }
    }
    UnprivilegedFileAccess(const UnprivilegedFileAccess&) = delete;
    UnprivilegedFileAccess& operator=(const UnprivilegedFileAccess&) = delete;

private:
    bool dropped_;
};

} // namespace Orvex::Native::Core::Testing
