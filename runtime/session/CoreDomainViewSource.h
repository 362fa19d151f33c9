#pragma once

// What the whole-workspace view is made from, copied by the session: the shared
// current domain (never copied in the plain case) and the catalogs the host needs to
// edit it.

#include "runtime/core/catalogs/BroadcastProviderCatalog.h"
#include "runtime/core/catalogs/LayoutPresetCatalog.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/registries/SourceTypeRegistry.h"
#include "runtime/media/providers/SourceProvider.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Orvex::Native::Runtime
{

struct CoreDomainViewSource
{
    std::shared_ptr<const Core::DomainSnapshot> domain;
    std::vector<Core::SourceTypeMetadataRecord> sourceTypes;
    // The source type values that can be created in this runtime.
    std::unordered_set<std::uint32_t> availableSourceTypes;
    // The capability word of the provider registered for a type.
    std::unordered_map<std::uint32_t, std::uint32_t> providerCapabilities;
    std::vector<Core::LayoutPresetOptionRecord> layoutPresetOptions;
    std::vector<Core::BroadcastProviderOptionRecord> broadcastProviders;
    std::vector<Core::BroadcastProviderEndpointRecord> broadcastEndpoints;
    // The domain's scene items as a spotlight shows them; empty unless a source has its
    // spotlight behaviour on, and then the view shows these in place of the stored ones.
    std::vector<Core::SceneItemRecord> spotlightSceneItems;
};

// Types of the engine's own lane need no provider and are always available; each
// registered provider makes its type available, and the last entry of a type gives
// its capability word. Both outputs are cleared first.
void FillSourceTypeAvailability(const std::vector<Core::SourceTypeMetadataRecord>& sourceTypes,
                                const std::vector<Providers::SourceProviderCatalogEntry>& providers,
                                std::unordered_set<std::uint32_t>& available,
                                std::unordered_map<std::uint32_t, std::uint32_t>& capabilities);

} // namespace Orvex::Native::Runtime
