/*
 * Sends one message to both syslog and standard error, passing its length explicitly because a
 * string_view need not end in a null.
 */
#include "camera-extension/CameraExtensionLog.h"

#include <cstdio>
#include <syslog.h>

namespace Orvex::CameraExtension
{

void LogCameraExtensionError(std::string_view text) noexcept
{
    const int length = static_cast<int>(text.size());
    syslog(LOG_ERR, "%.*s", length, text.data());
    std::fprintf(stderr, "%.*s\n", length, text.data());
    std::fflush(stderr);
}

} // namespace Orvex::CameraExtension
