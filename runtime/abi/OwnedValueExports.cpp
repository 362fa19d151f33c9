// The dispose exports of the status record and the owned values.

#include "foundation/core/Export.h"
#include "runtime/abi/RuntimeExportWrapper.h"
#include "runtime/abi/RuntimeStatus.h"

namespace Orvex::Native::Runtime
{

// The record goes on by reference, so a null pointer has to be turned away here. A null status is
// a no-op, which lets a host dispose on every path without a check of its own. The four functions
// below follow the same pattern.
void orvex_runtime_status_dispose_implementation(OrvexRuntimeStatus* status)
{
    if (status != nullptr)
    {
        DisposeRuntimeStatus(*status);
    }
}

void orvex_runtime_owned_string_dispose_implementation(OrvexRuntimeOwnedString* value)
{
    if (value != nullptr)
    {
        DisposeOwnedString(*value);
    }
}

void orvex_runtime_owned_buffer_dispose_implementation(OrvexRuntimeOwnedBuffer* value)
{
    if (value != nullptr)
    {
        DisposeOwnedBuffer(*value);
    }
}

// The argument must be a list record: each owned type has its own dispose function, and nothing
// here checks at run time which kind of record the pointer leads to.
void orvex_runtime_owned_list_dispose_implementation(OrvexRuntimeOwnedList* value)
{
    if (value != nullptr)
    {
        DisposeOwnedList(*value);
    }
}

void orvex_runtime_value_dispose_implementation(OrvexRuntimeValue* value)
{
    if (value != nullptr)
    {
        DisposeRuntimeValue(*value);
    }
}

} // namespace Orvex::Native::Runtime

using namespace Orvex::Native::Runtime;

// The dispose exports return nothing, so the host gets no status back from them, whether the
// pointer was null or not.
extern "C" ORVEX_EXPORT void orvex_runtime_status_dispose(OrvexRuntimeStatus* status)
{
    GuardVoidExport([&] { orvex_runtime_status_dispose_implementation(status); });
}

extern "C" ORVEX_EXPORT void orvex_runtime_owned_string_dispose(OrvexRuntimeOwnedString* value)
{
    GuardVoidExport([&] { orvex_runtime_owned_string_dispose_implementation(value); });
}

extern "C" ORVEX_EXPORT void orvex_runtime_owned_buffer_dispose(OrvexRuntimeOwnedBuffer* value)
{
    GuardVoidExport([&] { orvex_runtime_owned_buffer_dispose_implementation(value); });
}

extern "C" ORVEX_EXPORT void orvex_runtime_owned_list_dispose(OrvexRuntimeOwnedList* value)
{
    GuardVoidExport([&] { orvex_runtime_owned_list_dispose_implementation(value); });
}

extern "C" ORVEX_EXPORT void orvex_runtime_value_dispose(OrvexRuntimeValue* value)
{
    GuardVoidExport([&] { orvex_runtime_value_dispose_implementation(value); });
}
