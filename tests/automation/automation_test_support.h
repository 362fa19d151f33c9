/*
 * Copies the bridge's owned UTF-16 texts into standard strings and prepares command invocations
 * for the tests. The Take overloads read a record through Ascii and then free it, so a test can
 * compare plain values without cleaning up. Invocation fills in the size fields, and WriteAt then
 * places single payload fields.
 */
#pragma once

// Small helpers of the automation tests: texts of the records read and freed, and
// invocations built as a host builds them.

#include "automation/src/AutomationRecords.h"

#include "orvex/automation/automation.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace OrvexAutomationTest
{

inline std::u16string Text(const OrvexAutomationOwnedString& text)
{
    return text.data == nullptr ? std::u16string() : std::u16string(text.data, text.length);
}

// Narrows unit by unit, so it suits ASCII texts only.
inline std::string Ascii(const OrvexAutomationOwnedString& text)
{
    const std::u16string units = Text(text);
    return std::string(units.begin(), units.end());
}

struct ResultText
{
    std::uint32_t code = 0;
    std::uint32_t lifecycle = 0;
    std::string message;
    std::uint32_t dataKind = 0;
    std::string data;
};

// Reads a result and disposes it.
inline ResultText Take(OrvexAutomationCommandResult result)
{
    // Copies before disposing. The caller's own copy of the record points at freed texts
    // afterwards and must not be used again.
    ResultText text{result.code, result.lifecycle, Ascii(result.message), result.dataKind, Ascii(result.data)};
    Orvex::Native::Automation::DisposeCommandResult(result);
    return text;
}

inline std::pair<std::uint32_t, std::string> Take(OrvexAutomationStatus status)
{
    std::pair<std::uint32_t, std::string> text{status.code, Ascii(status.message)};
    Orvex::Native::Automation::DisposeStatus(status);
    return text;
}

inline OrvexAutomationCommandInvocation Invocation(std::uint32_t commandId, std::uint32_t origin = 4,
                                                   std::uint32_t payloadKind = 0)
{
    OrvexAutomationCommandInvocation invocation{};
    invocation.size = sizeof(invocation);
    invocation.commandId = commandId;
    invocation.payload.size = sizeof(invocation.payload);
    invocation.payload.kind = payloadKind;
    invocation.context.size = sizeof(invocation.context);
    invocation.context.origin = origin;
    return invocation;
}

// The offset plus the size of Value must stay within the payload's bytes.
template <typename Value> void WriteAt(OrvexAutomationCommandInvocation& invocation, std::size_t offset, Value value)
{
    std::memcpy(invocation.payload.record.bytes + offset, &value, sizeof(Value));
}

} // namespace OrvexAutomationTest
