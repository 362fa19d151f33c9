#pragma once

#include "foundation/core/Export.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Small helpers shared by sign-in flows, imports, replay, sound effects and the
// automation library: base64url, SHA-256 with hexadecimal output, ISO 8601 UTC time
// stamps, the current Unix time, strict text conversions, and wiping strings that
// held tokens or secrets.
namespace Orvex::Native::Core::Security
{

// RFC 4648 section 5 alphabet, no padding.
ORVEX_EXPORT std::string Base64UrlEncode(std::span<const std::byte> bytes);

// RFC 4648 section 4 alphabet with "=" padding and no line breaks.
ORVEX_EXPORT std::string Base64Encode(std::span<const std::byte> bytes);

// Accepts both the standard and the URL-safe alphabet; the first "=" ends the text.
// False (with `bytes` empty) for empty text, a length of 4n+1 or a foreign character.
// `bytes` is overwritten; a vector kept from an earlier call lends its capacity.
ORVEX_EXPORT bool Base64UrlDecode(std::string_view text, std::vector<std::byte>& bytes);

// The 32-byte digest. On failure `error` is set to a user sentence and `digest` is
// empty; on success `error` is left as it was.
ORVEX_EXPORT bool Sha256(std::span<const std::byte> bytes, std::vector<std::byte>& digest, std::wstring& error);

// Two lower-case hexadecimal digits per byte, high nibble first.
ORVEX_EXPORT std::wstring HexLower(std::span<const std::byte> bytes);
// The same with upper-case digits (media payload digests).
std::wstring HexUpper(std::span<const std::byte> bytes);

// Strict conversions; an empty string when the input is not valid.
std::string WideToUtf8(std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);

// "YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)" (the "T" may be "t" or a space)
// to Unix seconds, fraction truncated. `unixSeconds` is 0 whenever false is returned.
bool TryParseUtcTimestamp(std::string_view text, std::int64_t& unixSeconds);

// Whole seconds since 1970-01-01T00:00:00Z, truncated.
std::int64_t CurrentUnixTimeSeconds();

// Overwrites the characters in place, then empties the string and gives its heap
// buffer back.
void SecureClear(std::string& text) noexcept;
void SecureClear(std::wstring& text) noexcept;

} // namespace Orvex::Native::Core::Security
