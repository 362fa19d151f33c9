#pragma once

// The records every part of the automation library reports in: owned strings,
// statuses, command results and availabilities, their builders and disposes, the
// filter every user text passes, and the UTF-16 conversions of the interface.

#include "orvex/automation/automation.h"

#include "foundation/text/WordingFilter.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace Orvex::Native::Automation
{

inline constexpr std::uint32_t OwnedStringSize = sizeof(OrvexAutomationOwnedString);
inline constexpr std::uint32_t StatusSize = sizeof(OrvexAutomationStatus);
inline constexpr std::uint32_t CommandResultSize = sizeof(OrvexAutomationCommandResult);
inline constexpr std::uint32_t AvailabilitySize = sizeof(OrvexAutomationCommandAvailability);
inline constexpr std::uint32_t DescriptorSize = sizeof(OrvexAutomationCommandDescriptor);
inline constexpr std::uint32_t ContextSize = sizeof(OrvexAutomationCommandContext);
inline constexpr std::uint32_t InvocationSize = sizeof(OrvexAutomationCommandInvocation);
inline constexpr std::uint32_t PayloadSize = sizeof(OrvexAutomationCommandPayload);

// The heap text behind an owned string's owner.
struct OwnedWideString
{
    std::u16string text;
};

// Wide text (one code point a unit) to interface UTF-16. Throws
// std::invalid_argument("Invalid Unicode text.") for a surrogate or a value above
// U+10FFFF.
std::u16string ToAbiText(std::wstring_view text);

// Interface UTF-16 to wide text; a surrogate pair becomes one character. Throws
// std::invalid_argument("Invalid UTF-16 text.") for an unpaired surrogate. A null
// pointer or a length of 0 gives the empty text.
std::wstring FromAbiText(const char16_t* text, std::uint64_t length);
// A zero-terminated interface text; null reads as empty.
std::wstring FromAbiText(const char16_t* text);

// True when `literal` has exactly `count` code units before its terminator and they
// equal the first `count` units of `text`; false when either pointer is null.
bool AbiTextEquals(const char16_t* text, std::uint64_t count, const char16_t* literal) noexcept;

// The empty form (size 32, all else zero) for an empty text; otherwise a new heap
// copy that the record owns.
OrvexAutomationOwnedString MakeOwnedString(std::wstring_view text);
OrvexAutomationOwnedString MakeOwnedString(const wchar_t* text);
// Frees the owner and leaves the empty form; harmless on the empty form.
void DisposeOwnedString(OrvexAutomationOwnedString& text) noexcept;

// The builders sanitize the message; the key is accepted for the callers' sake and
// never stored (every record's key is the empty text).
OrvexAutomationStatus MakeStatus(std::uint32_t code, std::wstring message, std::wstring_view key = {});
OrvexAutomationCommandResult MakeCommandResult(std::uint32_t code, std::uint32_t lifecycle, std::wstring message,
                                               std::wstring_view key = {});
OrvexAutomationCommandAvailability MakeAvailability(std::uint32_t code, bool available, std::wstring message,
                                                    std::wstring_view key = {});

// Status 0 with both texts empty; allocates nothing.
OrvexAutomationStatus OkStatus() noexcept;

// Free and reset in place: a status to size 80 and code 0, a result to size 144 and
// every other field 0, an availability to size 80, code 1, available 0.
void DisposeStatus(OrvexAutomationStatus& status) noexcept;
void DisposeCommandResult(OrvexAutomationCommandResult& result) noexcept;
void DisposeAvailability(OrvexAutomationCommandAvailability& availability) noexcept;

// "Request could not be completed." for a text that names an implementation detail
// (a fragment such as "handle", "runtime" or "payload", found in its lower-case
// form); otherwise the text with "native " and "temp file" worded for users.
std::wstring SanitizeAutomationText(std::wstring text);

// Replaces every occurrence of `from`, left to right, never searching inserted text.
inline void ReplaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to)
{
    Core::Text::ReplaceEveryOccurrence(text, from, to);
}

// Typed reads of a record's bytes at an offset (records are byte images).
template <typename Value> Value ReadAt(const void* base, std::size_t offset) noexcept
{
    Value value;
    std::memcpy(&value, static_cast<const std::byte*>(base) + offset, sizeof(Value));
    return value;
}

// The record bytes of an invocation's payload (invocation offset 16).
inline const std::uint8_t* PayloadRecord(const OrvexAutomationCommandInvocation& invocation) noexcept
{
    return invocation.payload.record.bytes;
}

} // namespace Orvex::Native::Automation
