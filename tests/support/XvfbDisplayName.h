#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace Orvex::Tests
{

// The display name (":N") that an Xvfb started with "-displayfd" writes to the pipe whose
// read end is `readEnd`, once it accepts clients; empty when it wrote none within
// `patience`. Closes the read end.
inline std::string ReadXvfbDisplayName(int readEnd, std::chrono::seconds patience)
{
    std::string number;
    pollfd readable{readEnd, POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < end && number.find('\n') == std::string::npos)
    {
        if (::poll(&readable, 1, 100) > 0)
        {
            char buffer[16];
            const ssize_t got = ::read(readEnd, buffer, sizeof buffer);
            if (got <= 0)
            {
                break;
            }
            number.append(buffer, static_cast<std::size_t>(got));
        }
    }
    ::close(readEnd);
    const std::size_t line = number.find('\n');
    return line == std::string::npos ? std::string() : ":" + number.substr(0, line);
}

} // namespace Orvex::Tests
