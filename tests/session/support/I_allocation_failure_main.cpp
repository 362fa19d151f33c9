// Runs the status export guard while every allocation fails, and checks that it
// still answers the bare failure record. Exit code 0 when it does.

#include "runtime/abi/RuntimeExportWrapper.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

namespace
{
bool failAllocations = false;
} // namespace

void* operator new(std::size_t size)
{
    if (failAllocations)
    {
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size == 0 ? 1 : size))
    {
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

int main()
{
    using namespace Orvex::Native::Runtime;
    failAllocations = true;
    OrvexRuntimeStatus status = GuardStatusExport([]() -> OrvexRuntimeStatus { throw std::bad_alloc(); });
    failAllocations = false;

    OrvexRuntimeStatus expected{};
    expected.size = 184;
    expected.code = 8;
    if (std::memcmp(&status, &expected, sizeof(status)) != 0)
    {
        std::fprintf(stderr, "size %u code %u correlation %llu\n", status.size, status.code,
                     static_cast<unsigned long long>(status.correlationId));
        return 1;
    }
    DisposeRuntimeStatus(status);
    return 0;
}
