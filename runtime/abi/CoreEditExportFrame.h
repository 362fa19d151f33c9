#pragma once

// The frame every core edit export shares: the record is checked before anything
// else, then the handle resolved, then the texts converted and one session method
// called; its result is the export's status.

#include "orvex/runtime/core_edits.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/core/domain/FilterRecords.h"
#include "runtime/session/ApplicationSession.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Orvex::Native::Runtime::CoreEdit
{

template <typename Record> bool HasSize(const Record* record) noexcept
{
    return record != nullptr && record->size == sizeof(Record);
}

inline OrvexRuntimeStatus ContractFailure(std::wstring message)
{
    return MakeStatus(ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, std::move(message));
}

// A required text converted; an optional one may be null and reads as empty. An
// unpaired surrogate throws, which the boundary guard answers with code 8.
inline std::wstring Text(const char16_t* text)
{
    return Abi::FromAbiText(text);
}

// A checked filter parameter value as the core stores it. The interface has no
// integer kind: every number is a Double.
inline Core::FilterParameterValueRecord FilterParameterValue(const OrvexRuntimeCoreFilterParameterSetArgs& args)
{
    Core::FilterParameterValueRecord value;
    value.parameter_id = Text(args.parameterId);
    switch (args.valueKind)
    {
    case ORVEX_RUNTIME_FILTER_PARAMETER_BOOLEAN:
        value.value = Core::SettingValue::Boolean(args.booleanValue != 0);
        break;
    case ORVEX_RUNTIME_FILTER_PARAMETER_REAL:
        value.value = Core::SettingValue::Double(args.numberValue);
        break;
    default:
        value.value = Core::SettingValue::Text(Text(args.textValue));
        break;
    }
    return value;
}

// The ids of a host array in array order; nothing when an element is null, or empty
// with `refuseEmpty`. Converted before the handle, so a bad element is reported whatever
// the handle's state.
inline std::optional<std::vector<std::wstring>> IdList(const char16_t* const* ids, std::uint64_t count,
                                                       bool refuseEmpty)
{
    std::vector<std::wstring> list;
    list.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t index = 0; index < count; ++index)
    {
        const char16_t* id = ids[index];
        if (id == nullptr || (refuseEmpty && id[0] == 0))
        {
            return std::nullopt;
        }
        list.push_back(Text(id));
    }
    return list;
}

// A refused record answers `contractMessage` without looking at the handle; otherwise
// `call` runs once on the resolved session.
template <typename Call>
OrvexRuntimeStatus Run(OrvexRuntimeHandle handle, bool recordValid, const std::wstring& contractMessage, Call&& call)
{
    if (!recordValid)
    {
        return ContractFailure(contractMessage);
    }
    return WithResolvedRuntime(handle, [&](const std::shared_ptr<ApplicationSession>& session)
                               { return ToStatus(call(*session)); });
}

} // namespace Orvex::Native::Runtime::CoreEdit
