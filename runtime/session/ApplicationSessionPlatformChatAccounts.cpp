// What the integrations session's chat workers ask of the application session: a fresh
// access token for a chat source's account, renewed through the core session, and the
// local copy of a chat picture from the motion session's remote image cache.

#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/Paths.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/chat/PlatformChatRecords.h"
#include "runtime/motion/session/MotionRemoteImageCache.h"
#include "runtime/motion/session/MotionSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionPlatformChatLayouts.h"
#include "runtime/session/PlatformChatRefreshAccount.h"

#include <filesystem>
#include <memory>
#include <string>

namespace Orvex::Native::Runtime
{

bool RefreshPlatformChatAccessToken(ApplicationSession& session, const Integrations::PlatformChatSourceConfig& source,
                                    std::wstring& token)
{
    Core::CoreSession* coreSession = session.CoreSession();
    if (coreSession == nullptr)
    {
        return false;
    }
    std::shared_ptr<const Core::DomainSnapshot> domain = coreSession->AcquireDomainState();
    if (!domain)
    {
        domain = std::make_shared<const Core::DomainSnapshot>();
    }
    const Core::BroadcastAccountRecord* account = FindPlatformChatRefreshAccount(*domain, source);
    if (account == nullptr)
    {
        return false;
    }
    Core::BroadcastAccountRecord refreshed;
    if (coreSession->RefreshBroadcastAccount(account->id, refreshed).Failed())
    {
        return false;
    }
    const Integrations::PlatformChatProviderDescriptor* provider =
        Integrations::FindPlatformChatProvider(source.accountSubtype);
    if (provider == nullptr)
    {
        return false;
    }
    std::wstring revealed;
    if (coreSession->RevealSecret(refreshed.provider_access_token_secret_id, provider->accessTokenSettingKey, revealed)
            .Failed())
    {
        Core::Security::SecureClear(revealed);
        return false;
    }
    Core::Security::SecureClear(token);
    token = std::move(revealed);
    return true;
}

std::wstring ResolvePlatformChatProfileImage(ApplicationSession& session, const std::wstring& url)
{
    Motion::MotionSession* motion = session.MotionSession();
    return ResolvePlatformChatProfileImage(motion != nullptr ? motion->RemoteImageCache() : nullptr, url);
}

std::wstring ResolvePlatformChatProfileImage(Motion::Sources::MotionRemoteImageCache* cache, const std::wstring& url)
{
    std::filesystem::path file;
    if (cache == nullptr || cache->ResolveHttpsImage(url, file).Failed())
    {
        return {};
    }
    return Core::Paths::ToWideText(file);
}

} // namespace Orvex::Native::Runtime
