#pragma once

// A source provider's verdict as a runtime result: its code as it stands, and its
// message key in the interface language where it has one, else its own message.

#include "runtime/media/providers/SourceProviderResult.h"
#include "runtime/session/RuntimeResult.h"
#include "runtime/session/UiLocalization.h"

namespace Orvex::Native::Runtime
{

inline RuntimeResult SourceProviderResultToRuntime(const Providers::SourceProviderResult& result)
{
    if (result.Succeeded())
    {
        return RuntimeOk();
    }
    return MakeResult(static_cast<RuntimeCode>(result.code),
                      result.messageKey.empty() ? result.message : UiMessage(result.messageKey));
}

} // namespace Orvex::Native::Runtime
