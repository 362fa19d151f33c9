#include "runtime/core/scenes/SourcePresentation.h"

#include "runtime/core/registries/SourceTypeRegistry.h"

#include <algorithm>
#include <string_view>

namespace Orvex::Native::Core
{
namespace
{

// The first Boolean true row decides; a false one does not end the search.
bool HasTrueFlag(const SourceDefinitionRecord& source, std::wstring_view key)
{
    return std::any_of(source.settings.begin(), source.settings.end(), [&](const SourceSettingRecord& setting) {
        return setting.key == key && setting.value.kind == SettingValueKind::Boolean && setting.value.booleanValue;
    });
}

// Sources without a picture of their own cannot take the spotlight.
bool SpotlightExcluded(std::uint32_t type) noexcept
{
    constexpr std::uint32_t kExcluded[] = {6, 7, 35, 38, 77, 78};
    return std::find(std::begin(kExcluded), std::end(kExcluded), type) != std::end(kExcluded);
}

} // namespace

SourcePresentationFlags GetSourcePresentationFlags(const SourceDefinitionRecord& source)
{
    SourcePresentationFlags flags;
    flags.gerro = source.source_type_value != static_cast<std::uint32_t>(SourceType::DynamicCameraGrid) &&
                  HasTrueFlag(source, L"behavior.gerro");
    flags.spotlight = !SpotlightExcluded(source.source_type_value) && HasTrueFlag(source, L"behavior.spotlight");
    return flags;
}

} // namespace Orvex::Native::Core
