// Runs the checks that need an engine nobody configured yet, in a process of its own,
// and prints one line per check for the test that starts it.
#include "orvex/guest_webrtc/guest_webrtc.h"

#include <cstdio>
#include <string>
#include <thread>

namespace
{

std::string Ascii(const uint16_t* text)
{
    std::string out;
    for (; *text != 0; ++text)
    {
        out += static_cast<char>(*text < 0x80 ? *text : '?');
    }
    return out;
}

std::string LastError()
{
    uint16_t buffer[256];
    OrvexGuestWebRtc_GetLastError(buffer, 256);
    return Ascii(buffer);
}

} // namespace

int main()
{
    std::printf("neverFailed=%s\n", LastError().c_str());
    const int32_t initialized = OrvexGuestWebRtc_Initialize();
    std::printf("initialize=%d %s\n", initialized, LastError().c_str());
    // A thread that never failed reads the latest failure of any thread.
    std::string other;
    std::thread([&] { other = LastError(); }).join();
    std::printf("otherThread=%s\n", other.c_str());
    return 0;
}
