#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>

namespace Orvex::Native::Runtime
{

// Bit 0: on a preview picture; bit 1: on a program picture. The other bits are
// carried and combined alike.
inline constexpr std::uint8_t kSourceViewActivityPreview = 1;
inline constexpr std::uint8_t kSourceViewActivityProgram = 2;

// (source id, layout id) to activity bits; the empty layout id is the source's
// overall entry.
using SourceViewActivityMap = std::map<std::pair<std::wstring, std::wstring>, std::uint8_t>;

// Every pair that can exist in the workspace, all cleared: one overall entry per
// source, plus one per layout of every collection in which a scene places it.
SourceViewActivityMap SourceViewActivityCatalog(const Core::DomainSnapshot& domain);

// Ors the activity into the overall entry and, for a layout, into its entry too.
void AddSourceViewActivity(SourceViewActivityMap& map, const std::wstring& sourceId, const std::wstring& layoutId,
                           std::uint8_t activity);

} // namespace Orvex::Native::Runtime
