#pragma once

#include <mutex>

namespace Orvex::Platform::Foundation
{

// Held while a connection to an X server is opened, by every part of the process that
// opens one (through xcb or Xlib). Opening a connection looks up the authority file
// through a static buffer of libXau that it frees and allocates again on each lookup,
// so two connections opened at once on two threads can leak that buffer or free it
// twice. Nothing else of a connection needs the lock.
std::mutex& X11ConnectMutex();

} // namespace Orvex::Platform::Foundation
