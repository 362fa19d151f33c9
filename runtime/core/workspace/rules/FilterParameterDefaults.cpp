/*
 * Adds catalog defaults to the parameter lists of two filter kinds whose values have to be stored
 * explicitly. The snapshot form walks the filter nodes and then the items of each preset, passing
 * every list to the single-list form. That form builds the defaults for the filter, skips ids the
 * list already holds and appends those the predicate selects. A second run over the same data
 * therefore appends nothing.
 */
#include "runtime/core/workspace/rules/FilterParameterDefaults.h"

#include "runtime/core/filters/FilterCatalog.h"

#include <algorithm>

namespace Orvex::Native::Core
{
namespace
{

constexpr std::wstring_view kShaderFrameStyle = L"orvex_shader_frame_style";
constexpr std::wstring_view kDynamicMotion = L"orvex_dynamic_motion";

// Decides which absent defaults get appended. For the shader frame style each id passes; otherwise
// only restart_trigger and ids beginning with start_ or end_ do, so other absent parameters stay
// absent.
bool Taken(std::wstring_view filterId, std::wstring_view parameterId)
{
    return filterId == kShaderFrameStyle || parameterId == L"restart_trigger" || parameterId.starts_with(L"start_") ||
           parameterId.starts_with(L"end_");
}

} // namespace

CoreResult CompleteDefaultedFilterParameters(std::wstring_view filterId,
                                             std::vector<FilterParameterValueRecord>& parameterValues)
{
    if (filterId != kShaderFrameStyle && filterId != kDynamicMotion)
    {
        return CoreOk();
    }
    std::vector<FilterParameterValueRecord> defaults;
    if (CoreResult built = BuildDefaultFilterParameterValues(filterId, defaults); built.Failed())
    {
        return built;
    }
    for (FilterParameterValueRecord& value : defaults)
    {
        const bool present =
            std::any_of(parameterValues.begin(), parameterValues.end(),
                        [&](const FilterParameterValueRecord& held) { return held.parameter_id == value.parameter_id; });
        if (!present && Taken(filterId, value.parameter_id))
        {
            parameterValues.push_back(std::move(value));
        }
    }
    return CoreOk();
}

CoreResult CompleteDefaultedFilterParameters(DomainSnapshot& snapshot)
{
    // Lists completed before a failure keep their appended values; nothing is rolled back.
    for (FilterNodeRecord& node : snapshot.filter_nodes)
    {
        if (CoreResult completed = CompleteDefaultedFilterParameters(node.node_kind, node.parameters); completed.Failed())
        {
            return completed;
        }
    }
    for (FilterPresetRecord& preset : snapshot.filter_presets)
    {
        for (FilterPresetItemRecord& item : preset.items)
        {
            if (CoreResult completed = CompleteDefaultedFilterParameters(item.node_kind, item.parameters);
                completed.Failed())
            {
                return completed;
            }
        }
    }
    return CoreOk();
}

} // namespace Orvex::Native::Core
