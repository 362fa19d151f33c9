/*
 * Walks a chat source's stored ids through a domain snapshot, from its provider to its output
 * profile to that profile's broadcast account. Each hop must succeed before the next is tried, and
 * a failed one ends the walk with null. Provider descriptors are looked up at both ends, so the
 * account found is held to the same kind as the source that led to it.
 */
#include "runtime/session/PlatformChatRefreshAccount.h"

#include <algorithm>

namespace Orvex::Native::Runtime
{

const Core::BroadcastAccountRecord* FindPlatformChatRefreshAccount(const Core::DomainSnapshot& domain,
                                                                   const Integrations::PlatformChatSourceConfig& source)
{
    const Integrations::PlatformChatProviderDescriptor* provider =
        Integrations::FindPlatformChatProvider(source.accountSubtype);
    if (provider == nullptr || provider->kind != source.kind)
    {
        return nullptr;
    }
    // Empty ids are refused before the searches, because a record whose own id is empty would
    // compare equal to them.
    if (source.outputProfileId.empty() || source.providerAccountId.empty())
    {
        return nullptr;
    }
    const auto profile = std::find_if(domain.output_profiles.begin(), domain.output_profiles.end(),
                                      [&](const Core::OutputProfileRecord& p) { return p.id == source.outputProfileId; });
    // The end test has to come first, since the iterator may be dereferenced only after it.
    if (profile == domain.output_profiles.end() ||
        profile->kind != static_cast<std::int32_t>(Core::OutputProfileKind::Broadcast))
    {
        return nullptr;
    }
    const auto account =
        std::find_if(domain.broadcast_accounts.begin(), domain.broadcast_accounts.end(),
                     [&](const Core::BroadcastAccountRecord& a) { return a.id == profile->broadcast_account_id; });
    if (account == domain.broadcast_accounts.end() || account->provider_account_id != source.providerAccountId)
    {
        return nullptr;
    }
    // Kinds are compared here, not subtypes: an account with another subtype still passes when its
    // descriptor has the same kind.
    const Integrations::PlatformChatProviderDescriptor* accountProvider =
        Integrations::FindPlatformChatProvider(account->subtype);
    if (accountProvider == nullptr || accountProvider->kind != provider->kind)
    {
        return nullptr;
    }
    // The pointer leads into the snapshot's own account list, so it must not outlive that snapshot
    // or a change to the list.
    return &*account;
}

} // namespace Orvex::Native::Runtime
