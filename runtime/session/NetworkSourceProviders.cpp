/*
 * Decides whether a source receives a network stream by testing its type value and provider key as
 * a pair, first against a fixed table of inputs and then against the network playback table.
 */
#include "runtime/session/NetworkSourceProviders.h"

#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/media/sources/playback/NetworkPlaybackSourceTable.h"

namespace Orvex::Native::Runtime::Lifecycle
{

bool IsNetworkSourceProvider(std::uint32_t sourceType, std::wstring_view providerKey) noexcept
{
    struct NetworkInput
    {
        Core::SourceType type;
        std::wstring_view key;
    };
    static constexpr NetworkInput kInputs[] = {{Core::SourceType::NdiInput, L"NdiInput"},
                                               {Core::SourceType::SrtInput, L"SrtInput"},
                                               {Core::SourceType::OmtInput, L"OmtInput"},
                                               {Core::SourceType::RistInput, L"RistInput"}};
    for (const NetworkInput& input : kInputs)
    {
        if (sourceType == static_cast<std::uint32_t>(input.type) && providerKey == input.key)
        {
            return true;
        }
    }
    // Reached when no fixed input matched; null means the playback table has no row for the pair.
    const Media::Sources::Playback::NetworkPlaybackSourceSpec* spec =
        Media::Sources::Playback::FindNetworkPlaybackSourceSpec(sourceType, providerKey);
    // Comparing the row's own kind and key again keeps the answer exact even where the lookup
    // matches more loosely.
    return spec != nullptr && spec->kind == sourceType && providerKey == spec->providerKey;
}

} // namespace Orvex::Native::Runtime::Lifecycle
