/*
 * Hands out one process-wide mutex, built thread-safely on first call.
 */
#include "foundation/platform/X11ConnectLock.h"

namespace Orvex::Platform::Foundation
{

std::mutex& X11ConnectMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace Orvex::Platform::Foundation
