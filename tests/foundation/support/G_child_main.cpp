// A child program for the process, pipe, restart and single-instance tests. The first
// argument picks what it does; see the table in main.
#include "foundation/io/FileDescriptor.h"
#include "foundation/platform/SingleApplicationInstance.h"
#include "foundation/process/ApplicationRestart.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Turns the library's zero-on-success result into a bool. The qualified name is needed, since a
// plain WriteAll would call this function again.
bool WriteAll(int fd, const void* data, std::size_t size)
{
    return Orvex::Platform::Foundation::WriteAll(fd, data, size) == 0;
}

// Byte i of every generated stream.
unsigned char PatternByte(std::uint64_t i)
{
    // The i / 251 term keeps the stream from simply repeating after 256 bytes: byte 0 is 0, byte
    // 256 is (1792 + 1) & 0xff = 1. PatternByte in G_ProcessTestSupport.h uses the same formula,
    // so change both together.
    return static_cast<unsigned char>((i * 7 + i / 251) & 0xff);
}

// Writes in blocks of up to 65536 bytes; a count of 100000 goes out as 65536 and then 34464.
// Returns the exit code, 2 when a write fails.
int PrintBytes(int fd, std::uint64_t count)
{
    std::vector<unsigned char> block(65536);
    for (std::uint64_t offset = 0; offset < count;)
    {
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), count - offset));
        for (std::size_t i = 0; i < length; ++i)
        {
            // Uses the position in the whole stream, so the bytes do not depend on the block size.
            block[i] = PatternByte(offset + i);
        }
        if (!WriteAll(fd, block.data(), length))
        {
            return 2;
        }
        offset += length;
    }
    return 0;
}

int Cat()
{
    char buffer[8192];
    for (;;)
    {
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // A signal can interrupt the read before data arrives; that is not the end of the input.
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count <= 0)
        {
            return count == 0 ? 0 : 2;
        }
        if (!WriteAll(STDOUT_FILENO, buffer, static_cast<std::size_t>(count)))
        {
            return 2;
        }
    }
}

// Prints the numbers of the open descriptors above 2, one per line.
int ListDescriptors()
{
    DIR* folder = ::opendir("/proc/self/fd");
    if (folder == nullptr)
    {
        return 2;
    }
    // Listing the folder opens a descriptor of its own, which must not appear in the result.
    const int own = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder))
    {
        if (entry->d_name[0] == '.')
        {
            continue;
        }
        const int fd = std::atoi(entry->d_name);
        if (fd > 2 && fd != own)
        {
            std::printf("%d\n", fd);
        }
    }
    ::closedir(folder);
    return 0;
}

// Reads the FIFO at `path` until end of file or `limit` bytes; prints the count and
// whether every byte matched the pattern.
int ReadFifo(const char* path, std::uint64_t limit)
{
    // Opening a FIFO for reading blocks until some process opens it for writing.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
    {
        return 2;
    }
    std::uint64_t total = 0;
    bool matches = true;
    std::vector<unsigned char> buffer(65536);
    while (total < limit)
    {
        // Asking for no more than what is left keeps the total from passing the limit.
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), limit - total));
        const ssize_t count = ::read(fd, buffer.data(), want);
        if (count < 0 && errno == EINTR)
        {
            continue;
        }
        if (count <= 0)
        {
            break;
        }
        for (ssize_t i = 0; i < count; ++i)
        {
            matches =
                matches && buffer[static_cast<std::size_t>(i)] == PatternByte(total + static_cast<std::uint64_t>(i));
        }
        total += static_cast<std::uint64_t>(count);
    }
    std::printf("%llu %s\n", static_cast<unsigned long long>(total), matches ? "match" : "differ");
    return 0;
}

// Widens each byte to one character without decoding it. The step through unsigned char keeps
// bytes from 0x80 up positive, so 0xC3 becomes 0x00C3.
std::vector<std::wstring> WideArguments(int argc, char** argv, int first)
{
    std::vector<std::wstring> arguments;
    for (int i = first; i < argc; ++i)
    {
        std::wstring wide;
        for (const char* c = argv[i]; *c != '\0'; ++c)
        {
            wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*c)));
        }
        arguments.push_back(wide);
    }
    return arguments;
}

// Writes the working directory and the full argument list, program name and mode included, to a
// side file and then renames it. A test that polls for the file therefore finds it complete.
int Record(const char* file, int argc, char** argv)
{
    const std::string temporary = std::string(file) + ".partial";
    {
        std::ofstream out(temporary);
        out << std::filesystem::current_path().string() << '\n';
        for (int i = 0; i < argc; ++i)
        {
            out << argv[i] << '\n';
        }
    }
    // The inner block has closed the stream by now, so its buffered text is written out before the
    // file gets its final name.
    return std::rename(temporary.c_str(), file) == 0 ? 0 : 2;
}

int Instance(bool hold)
{
    try
    {
        const auto result = Orvex::Platform::Foundation::AcquireApplicationInstance();
        std::printf("primary=%d handled=%d\n", result.primary ? 1 : 0, result.activationHandled ? 1 : 0);
        // Standard output to a pipe is buffered in full, so without the flush a test would not see
        // the line while the child is still holding.
        std::fflush(stdout);
    }
    catch (const std::exception& error)
    {
        std::printf("error=%s\n", error.what());
        return 2;
    }
    if (hold)
    {
        // Holds the instance until the test closes standard input or kills us.
        char c;
        while (::read(STDIN_FILENO, &c, 1) > 0)
        {
        }
    }
    return 0;
}

} // namespace

// Returns 100 for a missing or unknown mode and for a missing path, which keeps usage errors apart
// from the 2 of a failed operation.
int main(int argc, char** argv)
{
    if (argc < 2)
    {
        return 100;
    }
    const std::string mode = argv[1];
    // A missing argument counts as 0, and so does text that does not start with a number.
    const auto number = [&](int index) { return index < argc ? std::strtoull(argv[index], nullptr, 10) : 0ull; };
    if (mode == "exit")
    {
        return static_cast<int>(number(2));
    }
    if (mode == "sleep")
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(number(2)));
        return 0;
    }
    if (mode == "print-bytes")
    {
        return PrintBytes(STDOUT_FILENO, number(2));
    }
    if (mode == "both-streams")
    {
        std::fputs("to standard output", stdout);
        std::fputs("to standard error", stderr);
        return 0;
    }
    if (mode == "cat")
    {
        return Cat();
    }
    if (mode == "env")
    {
        for (int i = 2; i < argc; ++i)
        {
            const char* value = std::getenv(argv[i]);
            // The marker lets a test tell an unset variable from an empty one.
            std::printf("%s=%s\n", argv[i], value != nullptr ? value : "<unset>");
        }
        return 0;
    }
    if (mode == "fds")
    {
        return ListDescriptors();
    }
    if (mode == "read-fifo")
    {
        // Without a limit argument the largest 64-bit value is used, so reading goes on until end
        // of file.
        return argc > 2 ? ReadFifo(argv[2], argc > 3 ? number(3) : ~0ull) : 100;
    }
    if (mode == "record")
    {
        return argc > 2 ? Record(argv[2], argc, argv) : 100;
    }
    if (mode == "restart-wait")
    {
        // The arguments from index 3 on are passed as the list, because index 2 holds the number
        // given separately. The resulting status becomes the exit code.
        const auto result = Orvex::Platform::Process::WaitForRestartParent(WideArguments(argc, argv, 3),
                                                                           static_cast<std::int64_t>(number(2)));
        return static_cast<int>(result.status);
    }
    if (mode == "acquire-instance" || mode == "hold-instance")
    {
        return Instance(mode == "hold-instance");
    }
    return 100;
}
