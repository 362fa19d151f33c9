// The frame exports every caller of the tools interface shares.

#include "orvex/tools/tools.h"

#include "tools/src/ToolsAbiStatus.h"

// Returns the constant compiled into this library, so a caller built against a different header
// can detect the mismatch before exchanging records.
ORVEX_TOOLS_EXTERN_C uint32_t orvex_tools_abi_version(void)
{
    return ORVEX_TOOLS_ABI_VERSION;
}

// Exports return their status by value; the caller passes its copy's address here.
ORVEX_TOOLS_EXTERN_C void orvex_tools_status_dispose(OrvexToolsStatus* status)
{
    Orvex::Native::Tools::DisposeToolsStatus(status);
}

ORVEX_TOOLS_EXTERN_C void orvex_tools_owned_string_dispose(OrvexToolsOwnedString* value)
{
    Orvex::Native::Tools::DisposeOwnedToolsString(value);
}

ORVEX_TOOLS_EXTERN_C void orvex_tools_string_list_descriptor_dispose(OrvexToolsStringListDescriptor* list)
{
    Orvex::Native::Tools::DisposeToolsStringList(list);
}
