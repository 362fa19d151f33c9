/*
 * Plugs the SRT input into the source provider catalog. The registered factory describes the
 * input, checks its settings on a short-lived parsed copy, and creates a network input instance
 * for the SRT protocol. CreateProvider hands its context on without running the checks itself.
 */
#include "runtime/media/sources/srt/SrtInputSourceProviders.h"

#include "runtime/media/sources/ImageProviderSupport.h"
#include "runtime/media/sources/NetworkInputSourceProviderInstance.h"
#include "runtime/media/sources/playback/PlaybackInputOpenOptions.h"
#include "runtime/media/sources/srt/SrtInputSourceTypes.h"

namespace Orvex::Native::Media::Sources::Srt
{

Runtime::Providers::SourceProviderCatalogEntry SrtInputSourceProviderFactory::DescribeProvider() const
{
    return SrtInputCatalogEntry();
}

Runtime::Providers::SourceProviderResult
SrtInputSourceProviderFactory::ValidateSettings(const Runtime::Providers::SourceProviderCreateContext& context) const
{
    SrtInputSourceSettings settings = ParseSrtSettings(context.settings);
    // The secret comes before the checks, because the validator refuses a secret id whose
    // passphrase is still empty.
    Runtime::Providers::SourceProviderResult result = ResolveProtectedPassphrase(context.secretResolver, settings);
    if (result.Succeeded())
    {
        result = FromMediaResult(ValidateSrtInputSourceSettings(settings));
    }
    // Reached whether the checks passed or not; an early return added above would leave the
    // passphrase in this copy.
    Playback::SecureClearText(settings.passphrase);
    return result;
}

std::unique_ptr<Runtime::Providers::ISourceProviderInstance>
SrtInputSourceProviderFactory::CreateProvider(const Runtime::Providers::SourceProviderCreateContext& context)
{
    return std::make_unique<NetworkInputSourceProviderInstance>(context, NetworkInputProtocol::Srt);
}

Runtime::Providers::SourceProviderResult
RegisterSrtInputSourceProviders(Runtime::Providers::SourceProviderCatalog& catalog)
{
    return catalog.RegisterProvider(std::make_shared<SrtInputSourceProviderFactory>());
}

} // namespace Orvex::Native::Media::Sources::Srt
