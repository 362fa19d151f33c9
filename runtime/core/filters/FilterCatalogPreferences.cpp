/*
 * Turns one stored multi-line setting into a bounded list of entries, walking a view over the text
 * so that just the pieces it keeps are copied.
 */
#include "runtime/core/filters/FilterCatalogPreferences.h"

namespace Orvex::Native::Core
{

namespace
{

constexpr std::size_t MaximumPreferenceEntries = 256;
constexpr std::size_t LongestPreferenceEntry = 240;

} // namespace

std::vector<std::wstring> ReadFilterCatalogPreferences(const std::vector<SettingSnapshot>& settings,
                                                       std::wstring_view key)
{
    std::vector<std::wstring> entries;
    for (const SettingSnapshot& setting : settings)
    {
        if (setting.key != key)
        {
            continue;
        }
        std::wstring_view rest = setting.value.textValue;
        while (true)
        {
            // Tested before each cut; skipped pieces do not count towards the limit.
            if (entries.size() >= MaximumPreferenceEntries)
            {
                break;
            }
            const std::size_t end = rest.find(L'\n');
            const std::wstring_view piece = rest.substr(0, end);
            if (!piece.empty() && piece.size() <= LongestPreferenceEntry)
            {
                entries.emplace_back(piece);
            }
            if (end == std::wstring_view::npos)
            {
                break;
            }
            // A final line feed leaves an empty rest, which the next round skips before it ends
            // the loop.
            rest = rest.substr(end + 1);
        }
        break;
    }
    return entries;
}

} // namespace Orvex::Native::Core
