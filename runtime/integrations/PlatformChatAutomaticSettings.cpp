/*
 * Compares, normalizes and validates the automatic chat settings. NormalizePlatforms edits the
 * filters in place, while ValidateAutomaticChatSettings changes nothing and tests sizes and
 * ranges, not whether a label is available.
 */
#include "runtime/integrations/PlatformChatAutomaticSettings.h"

#include <algorithm>

namespace Orvex::Native::Integrations
{

bool PlatformChatAutomaticSettings::operator==(const PlatformChatAutomaticSettings& other) const
{
    return automatic == other.automatic && showSeconds == other.showSeconds && messageType == other.messageType &&
           platformFilters == other.platformFilters;
}

void PlatformChatAutomaticSettings::NormalizePlatforms(const std::vector<std::wstring>& availableLabels)
{
    if (platformFilters.empty())
    {
        return;
    }
    const bool allAvailable = std::all_of(platformFilters.begin(), platformFilters.end(), [&](const std::wstring& f) {
        return std::find(availableLabels.begin(), availableLabels.end(), f) != availableLabels.end();
    });
    // One unknown label discards the whole selection: with A and B available, the filters B and X
    // become empty.
    if (availableLabels.empty() || !allAvailable)
    {
        platformFilters.clear();
        return;
    }
    // std::unique removes adjacent duplicates, so sorting must come first: B, A, B becomes A, B.
    // The fixed order also lets operator== treat the same selection made in another order as
    // equal.
    std::sort(platformFilters.begin(), platformFilters.end());
    platformFilters.erase(std::unique(platformFilters.begin(), platformFilters.end()), platformFilters.end());
}

IntegrationStatus ValidateAutomaticChatSettings(const PlatformChatAutomaticSettings& settings)
{
    // 5, 10 and 600 pass; 7 fails the step test and 0 the lower bound.
    const bool showTimeValid =
        settings.showSeconds >= 5 && settings.showSeconds <= 600 && settings.showSeconds % 5 == 0;
    const bool filtersValid = settings.platformFilters.size() <= MaxAutomaticChatFilters &&
                              std::all_of(settings.platformFilters.begin(), settings.platformFilters.end(),
                                          [](const std::wstring& filter)
                                          { return !filter.empty() && filter.size() <= MaxAutomaticChatFilterLength; });
    if (!showTimeValid || settings.messageType > 2 || !filtersValid)
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::InvalidArgument,
                                              L"platformChat.auto.invalidSettings");
    }
    return IntegrationOk(L"");
}

} // namespace Orvex::Native::Integrations
