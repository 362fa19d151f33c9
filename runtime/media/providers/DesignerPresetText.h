#pragma once

#include "orvex/runtime/media_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

// The grammar of layout preset details texts ("Color profile: format=NV12 (8-bit, 4:2:0,
// 2 planes); space=Rec. 709; range=Limited; ...") and the words of their colour values.
// Every reader of a colour profile shares these, so a details text means the same
// everywhere. Case and white space follow fixed tables, never the process locale.
namespace Orvex::Native::Runtime
{

// key=value pairs of the text after the first ':' (or of the whole text), split at ';'.
// Keys are trimmed and lower-cased; values are trimmed, trailing dots dropped. Segments
// without '=' and pairs with an empty key or value are skipped; a later key replaces an
// earlier one.
std::unordered_map<std::wstring, std::wstring> ParseDesignerPresetDetails(std::wstring_view text);

// True when the lower-cased fragment occurs in the lower-cased text; "" always occurs.
bool TextContainsInvariant(std::wstring_view text, std::wstring_view fragment);

// The text without white space and "(),-.:;_", lower-cased: "Rec. 709" gives "rec709".
std::wstring CompactDesignerText(std::wstring_view text);

// Each writes `out` only when the word resolves.
bool ResolveDesignerPixelFormat(std::wstring_view text, OrvexRuntimePixelFormat& out);
bool ResolveDesignerColorSpace(std::wstring_view text, OrvexRuntimeColorSpace& out);
bool ResolveDesignerColorRange(std::wstring_view text, OrvexRuntimeColorRange& out);

// PQ or HLG when the space text names one; otherwise sRGB for the sRGB space and the
// standard curve for every other.
OrvexRuntimeTransferFunction ResolveDesignerTransferFunction(std::wstring_view text, OrvexRuntimeColorSpace space);

// The whole text (trimmed, trailing dots dropped) as a decimal number of at most 32 bits;
// an optional sign is accepted, a negative value only when it is zero. Anything but
// white space after the number fails. `out` is written only on success.
bool TryParseDesignerUInt32(std::wstring_view text, std::uint32_t& out);

// The number a trimmed text starts with (its first character must be a digit);
// whatever follows it is ignored: "6000 kbps" gives 6000.
bool TryParseLeadingDesignerUInt32(std::wstring_view text, std::uint32_t& out);

// The run of digits nearest before the first occurrence of `token` (both compared
// lower-cased): "48000 Hz" gives 48000 for "hz". Nothing when the token is absent,
// starts the text, has no digit before it, or the number is 0.
std::optional<std::uint32_t> ExtractDesignerUInt32BeforeToken(std::wstring_view text, std::wstring_view token);

} // namespace Orvex::Native::Runtime
