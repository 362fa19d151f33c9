#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Texts at the engine's interface: UTF-16 arrays in records and caller buffers,
// UTF-8 strings for SDP, candidates and data messages; wide strings inside.
namespace Orvex::GuestWebRtc
{

// -2 for a null buffer or no room (nothing written); else writes at most capacity - 1
// units and a zero unit, and returns 0 when the whole text fit or -7 when it was cut.
std::int32_t WriteText(std::wstring_view text, std::uint16_t* buffer, std::int32_t capacity) noexcept;
// -2 for a null buffer or no room; -7 when the text does not fit whole (the buffer then
// holds the empty text); else the text and its zero byte.
std::int32_t WriteUtf8(std::string_view text, char* buffer, std::int32_t capacity) noexcept;
// Copies a UTF-16 text of a record into `out` units of at most `units - 1`, zero-terminated.
void CopyToRecord(std::wstring_view text, std::uint16_t* out, std::size_t units) noexcept;
// The text of a fixed UTF-16 array up to its first zero unit; nothing when it is not
// well-formed UTF-16.
std::optional<std::wstring> ReadRecordText(const std::uint16_t* units, std::size_t count);
// A zero-terminated UTF-16 text; nothing when it is not well-formed.
std::optional<std::wstring> ReadTerminatedUtf16(const std::uint16_t* text);
// UTF-8 to wide; malformed input becomes "<invalid utf8>".
std::wstring Utf8ToWide(std::string_view text);
// Wide to UTF-8; a code unit that is not a scalar value makes the whole text empty.
std::string WideToUtf8(std::wstring_view text);
// Escapes a UTF-8 text for use inside a JSON string, byte by byte.
std::string EscapeJson(std::string_view text);
// Empty, or only space, tab, line feed, vertical tab, form feed and carriage return.
bool IsBlank(std::string_view text) noexcept;
// Wide decimal.
std::wstring Decimal(std::uint64_t value);

} // namespace Orvex::GuestWebRtc
