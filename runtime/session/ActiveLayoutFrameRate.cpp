/*
 * Picks the first layout flagged active in a domain snapshot and hands its frame rate back as an
 * unsigned fraction, or returns a failure status with both outputs at zero.
 */
#include "runtime/session/ActiveLayoutFrameRate.h"

#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>

namespace Orvex::Native::Runtime
{

RuntimeResult ResolveActiveLayoutGraphicsFrameRate(const Core::DomainSnapshot& domain, std::uint32_t& numerator,
                                                   std::uint32_t& denominator)
{
    // Cleared before the lookup, so both early returns leave 0/0 instead of the caller's old
    // values.
    numerator = 0;
    denominator = 0;
    const auto active = std::find_if(domain.layouts.begin(), domain.layouts.end(),
                                     [](const Core::LayoutRecord& layout) { return layout.is_active; });
    if (active == domain.layouts.end())
    {
        return MakeResult(RuntimeCode::NotFound, UiMessage(L"native.bbc59069a379aefe"));
    }
    // A negative rate is as unusable as a missing one.
    if (active->frame_rate_num <= 0 || active->frame_rate_den <= 0)
    {
        return MakeResult(RuntimeCode::InvalidArgument, UiMessage(L"native.383fb122d9e85b35"));
    }
    // Both values are at least 1 here, so the casts cannot turn a negative rate into a huge one.
    numerator = static_cast<std::uint32_t>(active->frame_rate_num);
    denominator = static_cast<std::uint32_t>(active->frame_rate_den);
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
