// Builds the first statuses of a fresh process: the correlation numbers start at 1,
// and a success without texts takes none. Exit code 0 when they do.

#include "runtime/abi/RuntimeStatus.h"

#include <cstdio>

int main()
{
    using namespace Orvex::Native::Runtime;
    OrvexRuntimeStatus ok = OkStatus();
    OrvexRuntimeStatus first = MakeStatus(ORVEX_RUNTIME_STATUS_SUCCESS, {});
    OrvexRuntimeStatus second = MakeStatus(ORVEX_RUNTIME_STATUS_FAILED, L"Failed.");
    const bool expected = ok.correlationId == 0 && first.correlationId == 1 && second.correlationId == 2;
    if (!expected)
    {
        std::fprintf(stderr, "ok %llu first %llu second %llu\n", static_cast<unsigned long long>(ok.correlationId),
                     static_cast<unsigned long long>(first.correlationId),
                     static_cast<unsigned long long>(second.correlationId));
    }
    DisposeRuntimeStatus(first);
    DisposeRuntimeStatus(second);
    return expected ? 0 : 1;
}
