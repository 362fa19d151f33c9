#pragma once

#include "runtime/core/domain/DomainSnapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What trigger actions and command parameters may point at, and the clean-up that drops
// the triggers and actions whose targets left the workspace.
namespace Orvex::Native::Core
{

// A command parameter keeps its own value kind numbers in the value's kind field: 1 a
// text, 2 a Boolean, 3 an integer, 4 a double, 5 a list of texts held as a JSON array.
inline constexpr std::uint32_t kTriggerParameterText = 1;
inline constexpr std::uint32_t kTriggerParameterTextList = 5;

// The kind of source a configured-asset parameter names: one source type, or any of the
// network input types.
struct ConfiguredAssetDonor
{
    std::uint32_t sourceType = 0;
    bool anyNetworkInput = false;
};

// The donor kind of a parameter or setting key ("cameraSourceId", "ptzSourceId", ...);
// none for a key that names no configured asset.
std::optional<ConfiguredAssetDonor> ConfiguredAssetDonorType(std::wstring_view key) noexcept;

// Some source has the id and the donor kind, is no private layer copy and is available
// in the collection (an empty collection id never matches).
bool ConfiguredAssetSourceAvailableInCollection(const std::vector<SourceDefinitionRecord>& sources,
                                                std::wstring_view sourceId, std::wstring_view collectionId,
                                                const ConfiguredAssetDonor& donor);

// The scene ids of a "referencedSceneIds" parameter: its text as a JSON array of
// non-empty strings; empty when the text is anything else.
std::vector<std::wstring> ReadReferencedSceneIds(const TriggerCommandParameterRecord& parameter);

// Removes every trigger whose scope left its collection and, from the others, every
// action whose target did, then renumbers each trigger's actions 0, 1, 2, .... Never
// fails; the rows that stay keep their order.
void RemoveUnavailableTriggerReferences(DomainSnapshot& snapshot);

} // namespace Orvex::Native::Core
