/*
 * Fills a source provider binding with the adapters through which sources read captions,
 * integration data, platform chat and guest cards. Captions are always bound, while the others
 * depend on which sessions exist, and an adapter that does not apply leaves its field as it was.
 */
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/SourceProviderDataSource.h"
#include "runtime/session/SourceProviderGuestParticipantSource.h"
#include "runtime/session/SourceProviderPlatformChatSource.h"

namespace Orvex::Native::Runtime
{

void ApplicationSession::AttachIntegrationAdapters(SourceProviderRuntimeBinding& binding) const
{
    binding.liveCaptionSource = liveCaptionStore;
    // Camera grids lay out the guest room's cards; the adapter is there whenever the
    // guest session is, with or without integrations.
    AttachGuestParticipantAdapter(binding, guestSession.get());
    if (!integrationsSession)
    {
        return;
    }
    binding.dataSource = std::make_shared<SourceProviderDataSource>(integrationsSession.get());
    // Chat needs the core session as well as integrations, so without it only the data source is
    // bound.
    if (coreSession)
    {
        binding.platformChatSource = std::make_shared<SourceProviderPlatformChatSource>(integrationsSession.get(),
                                                                                        platformChatPublicationBlocked);
    }
}

void ApplicationSession::AttachGuestParticipantAdapter(SourceProviderRuntimeBinding& binding,
                                                       Guest::GuestSession* guest) const
{
    if (guest == nullptr)
    {
        return;
    }
    // The adapter gets bare pointers, which do not keep the sessions alive.
    binding.guestParticipantSource = std::make_shared<SourceProviderGuestParticipantSource>(
        guest, coreSession.get(), graphicsSession.get(), &sharedGuestInfoGraphic);
}

} // namespace Orvex::Native::Runtime
