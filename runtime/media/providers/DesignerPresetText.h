#pragma once

#include "orvex/runtime/media_records.h"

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

} // namespace Orvex::Native::Runtime
