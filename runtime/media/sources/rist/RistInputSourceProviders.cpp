/*
 * Plugs RIST input into the source provider catalog through one factory object. Checking settings
 * parses them into a local copy, fills in a stored secret if one is referenced, and then applies
 * the RIST rules. Creation does not repeat that check here; it passes the context to the shared
 * network input instance, tagged with the RIST protocol.
 */
#include "runtime/media/sources/rist/RistInputSourceProviders.h"

#include "runtime/media/sources/ImageProviderSupport.h"
#include "runtime/media/sources/NetworkInputSourceProviderInstance.h"
#include "runtime/media/sources/playback/PlaybackInputOpenOptions.h"
#include "runtime/media/sources/rist/RistInputSourceTypes.h"

namespace Orvex::Native::Media::Sources::Rist
{

Runtime::Providers::SourceProviderCatalogEntry RistInputSourceProviderFactory::DescribeProvider() const
{
    return RistInputCatalogEntry();
}

Runtime::Providers::SourceProviderResult
RistInputSourceProviderFactory::ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const
{
    RistInputSourceSettings settings = ParseRistSettings(context.settings);
    // Must come before validation, which rejects a secret id whose secret is still empty.
    Runtime::Providers::SourceProviderResult result = ResolveProtectedRistSecret(context.secretResolver, settings);
    if (result.Succeeded())
    {
        result = FromMediaResult(ValidateRistInputSourceSettings(settings));
    }
    // Reached after success and failure alike, because the local copy may hold the secret in plain
    // text.
    Playback::SecureClearText(settings.secret);
    return result;
}

std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
RistInputSourceProviderFactory::CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context)
{
    return std::make_unique<NetworkInputSourceProviderInstance>(context, NetworkInputProtocol::Rist);
}

Runtime::Providers::SourceProviderResult
RegisterRistInputSourceProviders(Runtime::Providers::SourceProviderCatalog& catalog)
{
    return catalog.RegisterProvider(std::make_shared<RistInputSourceProviderFactory>());
}

} // namespace Orvex::Native::Media::Sources::Rist
