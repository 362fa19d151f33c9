// What the session copies for the views it hands out: the whole-workspace view's
// domain, spotlight projection and catalogs.

#include "runtime/core/CoreSession.h"
#include "runtime/core/scenes/SourcePresentation.h"
#include "runtime/media/providers/SourceProviderCatalog.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/CoreDomainViewSource.h"

#include <unordered_map>

namespace Orvex::Native::Runtime
{

namespace
{

RuntimeResult CoreUnavailable()
{
    return MakeResult(RuntimeCode::Failed, L"Native Core is unavailable.");
}

} // namespace

// Rebuilds both outputs from nothing. A type is available when its lane is L-CORE or when a
// provider is registered for it, but only providers add capabilities. With L-CORE type 3 and a
// provider for type 40 with capabilities 5, available becomes {3, 40} and capabilities {40: 5}.
void FillSourceTypeAvailability(const std::vector<Core::SourceTypeMetadataRecord>& sourceTypes,
                                const std::vector<Providers::SourceProviderCatalogEntry>& providers,
                                std::unordered_set<std::uint32_t>& available,
                                std::unordered_map<std::uint32_t, std::uint32_t>& capabilities)
{
    available.clear();
    capabilities.clear();
    for (const Core::SourceTypeMetadataRecord& type : sourceTypes)
    {
        if (type.lane == L"L-CORE")
        {
            available.insert(static_cast<std::uint32_t>(type.value));
        }
    }
    for (const Providers::SourceProviderCatalogEntry& entry : providers)
    {
        available.insert(entry.sourceTypeValue);
        // If two entries name the same source type, the later one's capabilities replace the
        // earlier one's.
        capabilities[entry.sourceTypeValue] = entry.capabilities;
    }
}

// The output is assigned only once the core session is known to exist, so a failed call leaves the
// caller's value as it was. The two copies below keep the same rule.
RuntimeResult ApplicationSession::CopyCoreDomainSnapshot(Core::DomainSnapshot& out) const
{
    if (coreSession == nullptr)
    {
        return CoreUnavailable();
    }
    out = coreSession->DomainState();
    return RuntimeOk();
}

RuntimeResult ApplicationSession::CopyCoreSourceTypes(std::vector<Core::SourceTypeMetadataRecord>& out) const
{
    if (coreSession == nullptr)
    {
        return CoreUnavailable();
    }
    out = coreSession->SourceTypes();
    return RuntimeOk();
}

RuntimeResult ApplicationSession::CopyCoreLayoutPresetOptions(std::vector<Core::LayoutPresetOptionRecord>& out) const
{
    if (coreSession == nullptr)
    {
        return CoreUnavailable();
    }
    out = coreSession->LayoutPresetOptions();
    return RuntimeOk();
}

// Returns true with a projected copy of the scene items when at least one source has the spotlight
// flag, and false with an empty list otherwise. The items are copied only in the first case, so a
// workspace without a spotlight costs one scan of its sources.
bool ApplicationSession::ProjectDomainViewSpotlight(const Core::DomainSnapshot& domain,
                                                    std::vector<Core::SceneItemRecord>& items) const
{
    items.clear();
    bool spotlightOn = false;
    for (const Core::SourceDefinitionRecord& source : domain.source_definitions)
    {
        // The first Boolean true "behavior.spotlight" of a source with a picture decides.
        if (!Core::GetSourcePresentationFlags(source).spotlight)
        {
            continue;
        }
        spotlightOn = true;
        break;
    }
    if (!spotlightOn)
    {
        return false;
    }
    // The projection edits visibility in place, so it works on a copy and the const snapshot stays
    // unchanged.
    items = domain.scene_items;
    ProjectSpotlightVisibility(items, domain.source_definitions, {});
    return true;
}

// Builds the whole view in a local object and moves it to the caller as the last step, so an error
// on the way never leaves a half-filled view in out.
RuntimeResult ApplicationSession::CopyCoreDomainViewSource(CoreDomainViewSource& out) const
{
    const Core::CoreSession* core = coreSession.get();
    if (core == nullptr)
    {
        return CoreUnavailable();
    }
    CoreDomainViewSource source;
    source.domain = core->AcquireDomainState();
    if (source.domain == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"The workspace is unavailable.");
    }
    // A guest spotlight or screen share on air shows in the view as it does on air.
    source.domain = ProjectGuestDomainView(std::move(source.domain));
    // Runs after the guest projection so that the scene items come from the same domain the view
    // carries. The result can be dropped because the list stays empty when there is no spotlight.
    ProjectDomainViewSpotlight(*source.domain, source.spotlightSceneItems);
    if (RuntimeResult copied = CopyCoreSourceTypes(source.sourceTypes); copied.Failed())
    {
        return copied;
    }
    // Without a catalog this list stays empty, which leaves only the L-CORE types available and no
    // capabilities at all.
    std::vector<Providers::SourceProviderCatalogEntry> providers;
    if (const Providers::SourceProviderCatalog* catalog = SourceProviders())
    {
        providers = catalog->RegisteredProviders();
    }
    // Reads source.sourceTypes, so it has to come after the copy above.
    FillSourceTypeAvailability(source.sourceTypes, providers, source.availableSourceTypes, source.providerCapabilities);
    if (RuntimeResult copied = CopyCoreLayoutPresetOptions(source.layoutPresetOptions); copied.Failed())
    {
        return copied;
    }
    source.broadcastProviders = Core::BuildBroadcastProviderCatalog();
    source.broadcastEndpoints = Core::BuildBroadcastProviderEndpointCatalog();
    out = std::move(source);
    return RuntimeOk();
}

} // namespace Orvex::Native::Runtime
