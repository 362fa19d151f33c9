#pragma once

// Source setting arrays as the host hands them over, copied into setting records in
// array order. Every value member is copied whatever the kind; duplicate keys are left
// for the settings update to judge.

#include "orvex/runtime/core_edits.h"

#include "runtime/abi/CoreEditExportFrame.h"
#include "runtime/core/domain/SceneRecords.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace Orvex::Native::Runtime::CoreEdit
{

// Clears `settings` and fills it from `count` elements at `array`; the status of the
// first refused element otherwise (code 1). A count of 0 succeeds whatever the pointer.
// An unpaired surrogate in a key or text throws, as every text conversion does.
inline std::optional<OrvexRuntimeStatus> CopySourceSettingArgs(const OrvexRuntimeCoreSourceSettingArg* array,
                                                               std::uint64_t count,
                                                               std::vector<Core::SourceSettingRecord>& settings)
{
    settings.clear();
    if (count == 0)
    {
        return std::nullopt;
    }
    if (array == nullptr)
    {
        return ContractFailure(L"Core source settings argument list is null.");
    }
    for (std::uint64_t index = 0; index < count; ++index)
    {
        const OrvexRuntimeCoreSourceSettingArg& element = array[index];
        if (element.size != sizeof(OrvexRuntimeCoreSourceSettingArg) || element.key == nullptr)
        {
            settings.clear();
            return ContractFailure(L"Core source setting arguments did not match the Runtime ABI contract.");
        }
        if (element.kind < ORVEX_RUNTIME_CORE_SETTING_BOOLEAN || element.kind > ORVEX_RUNTIME_CORE_SETTING_SECRET)
        {
            settings.clear();
            return ContractFailure(L"Core source setting kind is not supported.");
        }
        Core::SourceSettingRecord& record = settings.emplace_back();
        record.key = Text(element.key);
        record.value.kind = static_cast<Core::SettingValueKind>(element.kind);
        record.value.booleanValue = element.booleanValue != 0;
        record.value.int64Value = element.int64Value;
        record.value.doubleValue = element.doubleValue;
        record.value.textValue = element.textValue == nullptr ? std::wstring() : Text(element.textValue);
    }
    return std::nullopt;
}

} // namespace Orvex::Native::Runtime::CoreEdit
