#pragma once

// The small helpers the start-up restores share: core results as runtime results,
// the typed readers of core settings, the saved process priority and the text of a
// failed status.

#include "foundation/core/CoreResult.h"
#include "runtime/session/RuntimeResult.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Orvex::Native::Core
{
class CoreSession;
} // namespace Orvex::Native::Core

namespace Orvex::Native::Runtime
{

// Success stays success; a failure gets the status code of its core code, the text
// of its key in the interface language (else its own message), severity error and
// "abandon the operation".
RuntimeResult CoreResultToRuntimeStatus(const Core::CoreResult& result);

// The status's message, or the fallback when it has none.
std::wstring StatusMessage(RuntimeResult status, std::wstring_view fallback);

// The working value of a core setting of the reader's kind. A failed read is the
// core failure converted; a value of another kind is code 8. `value` changes only on
// success.
RuntimeResult ReadCoreBooleanSetting(const Core::CoreSession& core, std::wstring_view key, bool& value);
RuntimeResult ReadCoreTextSetting(const Core::CoreSession& core, std::wstring_view key, std::wstring& value);
RuntimeResult ReadCoreInt64Setting(const Core::CoreSession& core, std::wstring_view key, std::int64_t& value);
RuntimeResult ReadCoreDoubleSetting(const Core::CoreSession& core, std::wstring_view key, double& value);

// Applies "runtime.processPriority" (trimmed; "Idle", "Below Normal", "Above Normal",
// "High", anything else Normal) to the process. `nativeError` is the platform's
// error number of a refused change, else 0.
RuntimeResult ApplyNativeProcessPriority(const Core::CoreSession& core, std::uint32_t& nativeError);

// Whether a refused priority change only lacked the privilege to raise it.
bool IsPriorityPrivilegeRefusal(std::uint32_t nativeError) noexcept;

} // namespace Orvex::Native::Runtime
