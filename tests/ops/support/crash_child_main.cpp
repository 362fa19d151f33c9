// A child process for the crash tests: installs crash diagnostics on the folder its
// first argument names, then does what its second argument says.

#include "runtime/ops/CrashDumpService.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <thread>
#include <unistd.h>

using Orvex::Native::Runtime::Ops::CrashDiagnosticRecord;
using Orvex::Native::Runtime::Ops::CrashDumpService;

namespace
{

volatile int g_zero = 0;
std::atomic<bool> g_refuseAllocations{false};

} // namespace

#if !defined(__SANITIZE_ADDRESS__)
// Allocation that can be made to fail from some point on, the way an exhausted
// process fails: every failure goes through the installed new handler.
void* operator new(std::size_t size)
{
    for (;;)
    {
        if (!g_refuseAllocations.load(std::memory_order_relaxed))
        {
            if (void* memory = std::malloc(size != 0 ? size : 1))
            {
                return memory;
            }
        }
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
        {
            throw std::bad_alloc();
        }
        handler();
    }
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
#endif

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        return 2;
    }
    const std::string mode = argv[2];
    CrashDumpService service;
    try
    {
        service.Install(argv[1], {});
    }
    catch (const std::exception& failure)
    {
        std::fprintf(stderr, "install failed: %s\n", failure.what());
        return 3;
    }
    if (mode == "null-write")
    {
        *static_cast<volatile int*>(nullptr) = 1;
    }
    else if (mode == "divide")
    {
        // A real integer division by zero (the compiler may not drop it as it may a
        // division in C++).
        int quotient = 1;
        int remainder = 0;
        const int divisor = g_zero;
        asm volatile("cltd\n\tidivl %2" : "+a"(quotient), "=&d"(remainder) : "r"(divisor));
        static_cast<void>(quotient);
        static_cast<void>(remainder);
    }
    else if (mode == "abort")
    {
        std::abort();
    }
    else if (mode == "abort-after-planted-report")
    {
        const std::string name = std::string(argv[1]) + "/orvex-crash-signal-" + std::to_string(::getpid()) + "-6.txt";
        if (std::FILE* planted = std::fopen(name.c_str(), "wb"))
        {
            std::fputs("planted\n", planted);
            std::fclose(planted);
        }
        std::abort();
    }
    else if (mode == "fail-fast")
    {
        CrashDumpService::FailFast(5, nullptr);
    }
    else if (mode == "terminate")
    {
        std::terminate();
    }
    else if (mode == "out-of-memory")
    {
        std::new_handler handler = std::get_new_handler();
        if (handler != nullptr)
        {
            handler();
        }
    }
    else if (mode == "allocations-refused")
    {
#if defined(__SANITIZE_ADDRESS__)
        return 7;
#else
        g_refuseAllocations = true;
        // A call of the allocation function itself: a new-expression whose result is
        // unused may be left out by the compiler, and the process would then fail only
        // if something happened to allocate on the way out.
        void* volatile kept = ::operator new(16);
        static_cast<void>(kept);
#endif
    }
    else if (mode == "empty-fatal-report")
    {
        CrashDiagnosticRecord record;
        record.fatal = true;
        record.severity = 0;
        record.recoverability = 0;
        return CrashDumpService::WriteDiagnosticReport(record) ? 0 : 4;
    }
    else if (mode == "silent")
    {
        // No heartbeat for several watchdog periods.
        std::this_thread::sleep_for(std::chrono::milliseconds(4500));
        return 0;
    }
    else if (mode == "silent-reinstalled")
    {
        // A silence under each of two installations in a row.
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        service.Uninstall();
        service.Install(argv[1], {});
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
        return 0;
    }
    else if (mode == "exit-installed")
    {
        // Leaves without uninstalling: the watchdog still runs while the process exits.
        std::exit(0);
    }
    return mode == "exit" ? 0 : 5;
}
