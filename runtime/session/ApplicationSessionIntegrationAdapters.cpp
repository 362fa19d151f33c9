#include "runtime/session/ApplicationSession.h"
#include "runtime/session/SourceProviderDataSource.h"
#include "runtime/session/SourceProviderPlatformChatSource.h"

namespace Orvex::Native::Runtime
{

void ApplicationSession::AttachIntegrationAdapters(SourceProviderRuntimeBinding& binding) const
{
    if (!integrationsSession)
    {
        return;
    }
    binding.dataSource = std::make_shared<SourceProviderDataSource>(integrationsSession.get());
    if (coreSession)
    {
        binding.platformChatSource =
            std::make_shared<SourceProviderPlatformChatSource>(integrationsSession.get(), platformChatPublicationBlocked);
    }
}

} // namespace Orvex::Native::Runtime
