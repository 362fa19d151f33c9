#pragma once

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/media/providers/IdTextPool.h"
#include "runtime/media/providers/SourceViewActivity.h"

#include <cstdint>
#include <span>
#include <string>

namespace Orvex::Native::Runtime
{

// SourceViewActivityCatalog for a caller that has ordered the sources already.
// `sourcesInIdOrder`: the position of the first source of each distinct id, ascending by
// id; `sourceRank`: by source position, the rank of that source in `sourcesInIdOrder`;
// `sourceOfItem`: by item position, the position of the first source of the item's
// source id, or kSourceViewNoPosition when no source has it.
inline constexpr std::uint32_t kSourceViewNoPosition = 0xFFFFFFFFu;
SourceViewActivityMap SourceViewActivityCatalog(const Core::DomainSnapshot& domain,
                                                std::span<const std::uint32_t> sourcesInIdOrder,
                                                std::span<const std::uint32_t> sourceRank,
                                                std::span<const std::uint32_t> sourceOfItem);

// The same with its ids in `ids`, for a caller whose own containers share them: the
// layout ids are interned, and `sourceTexts` (one per rank) receives the text of each
// ranked source id.
SourceViewActivityMap SourceViewActivityCatalog(const Core::DomainSnapshot& domain,
                                                std::span<const std::uint32_t> sourcesInIdOrder,
                                                std::span<const std::uint32_t> sourceRank,
                                                std::span<const std::uint32_t> sourceOfItem, IdInterner& ids,
                                                std::span<const std::wstring*> sourceTexts);

} // namespace Orvex::Native::Runtime
