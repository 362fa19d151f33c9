#pragma once

#include "runtime/core/virtualsets/VirtualSetRecords.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The JSON text of a layered source's draft: the strict decoder, the encoder and the
// first draft of a set taken from the library.
namespace Orvex::Native::Core::VirtualSets
{

// Decodes `text` for a set of `layerCount` layers and `zoomCount` zoom steps. On
// success replaces `draft` whole and returns true; on any deviation returns false and
// leaves `draft` as it was. The editor members are read only when their out pointers
// are given ("EditAsset" only for multilayer drafts). The result's Zoom is the
// identity until ResolveDraftZoom runs.
bool DecodeDraft(std::wstring_view text, std::size_t layerCount, std::size_t zoomCount, Draft& draft, Kind kind,
                 std::optional<std::size_t>* selectedSlot = nullptr, bool* editAsset = nullptr);

// DecodeDraft without the editor members, for drafts stored in a source's settings that
// every refresh reads again: the result of the last decoding of each source's draft is
// kept and reused while the text, the counts and the kind are the same, so an edited
// draft is always decoded afresh. Safe to call from several threads.
bool DecodeStoredDraft(std::wstring_view sourceId, std::wstring_view text, std::size_t layerCount,
                       std::size_t zoomCount, Draft& draft, Kind kind);

// The draft as compact JSON with 17 significant digits; import sources and editor
// members are not written. Throws InvalidSet for text that is not Unicode.
std::string EncodeDraft(const Draft& draft);

// One slot per layer of the set, in order, with fresh layer ids for multilayer
// layouts; the zoom is resolved. Throws InvalidSet when the random source fails.
Draft CreateLibraryDraft(const Set& set);

// 32 lower-case hexadecimal digits from the secure random source. Throws InvalidSet
// when the random source fails.
std::wstring NewId();

// Whether `id` is exactly 32 characters of 0-9 and a-f.
bool IsLayerId(std::wstring_view id);

} // namespace Orvex::Native::Core::VirtualSets
