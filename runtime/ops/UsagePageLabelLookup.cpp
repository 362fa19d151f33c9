// The page label lookup over the generated table.

#include "runtime/ops/UsageAnalytics.h"
#include "runtime/ops/UsagePageLabels.h"

#include <algorithm>

namespace Orvex::Native::Runtime::Ops
{

// Binary search, so the table must stay in ascending id order. It finds the first id not below the
// wanted one: with rows 10 and 20, 15 lands on 20 and the comparison rejects it.
std::string_view UsagePageLabel(std::uint32_t pageId) noexcept
{
    const auto& rows = Detail::kUsagePageRows;
    const auto found =
        std::lower_bound(rows.begin(), rows.end(), pageId,
                         [](const Detail::UsagePageRow& row, std::uint32_t id) { return row.pageId < id; });
    if (found == rows.end() || found->pageId != pageId)
    {
        return {};
    }
    return found->label;
}

} // namespace Orvex::Native::Runtime::Ops
