#include "runtime/motionsources/MotionTemplateDataBinding.h"

#include "runtime/motion/vocabulary/MotionText.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace Orvex::Native::Motion::Sources
{

void AdvanceMotionTemplateManualRow(MotionTemplateSettings& settings, MotionTemplateDataBindingCache& cache,
                                    double elapsedSeconds)
{
    std::lock_guard lock(cache.mutex);
    MotionTemplateManualAdvance& advance = cache.manualAdvance;
    if (settings.dataSourceMode != MotionTemplateDataSourceMode::Manual || !settings.manualAutoNext ||
        settings.manualRows.empty() || !settings.dynamicContentActive || !std::isfinite(elapsedSeconds))
    {
        advance.valid = false;
        return;
    }
    const std::size_t count = settings.manualRows.size();
    const auto row = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(settings.manualSelectedRow, 0, static_cast<std::int64_t>(count) - 1));
    const auto interval = static_cast<std::uint64_t>(settings.manualIntervalSeconds);
    const bool same = advance.valid && advance.startRow == row && advance.rowCount == count &&
                      advance.intervalSeconds == interval && advance.loop == settings.manualLoop &&
                      advance.templateId == settings.templateId && advance.lastSeconds <= elapsedSeconds;
    if (!same)
    {
        advance = {true, elapsedSeconds, elapsedSeconds, row, count, interval, settings.manualLoop, settings.templateId};
    }
    advance.lastSeconds = elapsedSeconds;
    const auto steps = static_cast<std::uint64_t>(
        std::floor(std::max(elapsedSeconds - advance.startSeconds, 0.0) / static_cast<double>(std::max<std::uint64_t>(interval, 1))));
    const auto start = static_cast<std::uint64_t>(advance.startRow);
    const std::uint64_t selected = settings.manualLoop
                                       ? ((steps % count) + start) % count
                                       : start + std::min<std::uint64_t>(count - 1 - start, steps);
    settings.manualSelectedRow = static_cast<std::int32_t>(selected);
}

void ApplyMotionTemplateManualData(const MotionTemplateDocumentSnapshot& document, MotionTemplateSettings& settings)
{
    if (settings.dynamicContentKeyPresent && !settings.dynamicContentActive)
    {
        settings.templateFieldValues.clear();
        settings.dataChangePhase = 0;
        settings.dataChangeSeconds = 0.0;
        return;
    }
    if (settings.manualRows.empty())
    {
        return;
    }
    const MotionTemplateTextPairs& row = settings.manualRows[static_cast<std::size_t>(
        std::clamp<std::int64_t>(settings.manualSelectedRow, 0, static_cast<std::int64_t>(settings.manualRows.size()) - 1))];
    std::set<std::wstring> names;
    MotionTemplateTextPairs resolved;
    for (const MotionTemplateDocumentDataFieldRecord& field : document.DataFields)
    {
        std::wstring name = TrimWhitespace(field.Key.empty() ? field.Id : field.Key);
        if (!name.empty() && names.insert(name).second)
        {
            resolved.emplace_back(std::move(name), L"");
        }
    }
    for (const auto& [key, value] : row)
    {
        if (key.empty() || (!names.empty() && !names.contains(key)))
        {
            continue;
        }
        const auto existing = std::find_if(resolved.begin(), resolved.end(), [&](const auto& pair) { return pair.first == key; });
        if (existing != resolved.end())
        {
            existing->second = value;
        }
        else
        {
            resolved.emplace_back(key, value);
        }
    }
    if (resolved.empty())
    {
        return;
    }
    settings.templateFieldValues = std::move(resolved);
    settings.dataChangePhase = 0;
    settings.dataChangeSeconds = 0.0;
}

} // namespace Orvex::Native::Motion::Sources
