#pragma once

// Status records and text comparison for the provider modules the tests build: plain
// C++ without exceptions, header-only, so that each module stays a library of its own.
#include "orvex/filter_provider/filter_provider.h"

namespace
{

inline OrvexFilterProviderStatus Ok()
{
    OrvexFilterProviderStatus status{};
    status.size = sizeof(status);
    return status;
}

inline OrvexFilterProviderStatus Fail(int code, const char16_t* message)
{
    OrvexFilterProviderStatus status = Ok();
    status.code = code;
    status.message = message;
    return status;
}

inline bool SameText(const char16_t* a, const char16_t* b)
{
    while (*a != 0 && *a == *b)
    {
        ++a;
        ++b;
    }
    return *a == *b;
}

} // namespace
