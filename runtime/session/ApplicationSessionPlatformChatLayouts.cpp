// Which broadcasts the platform chat follows: the chat sources of the active broadcast
// outputs of the open layouts, the live outputs the live metrics worker polls, and the
// worker's figures copied for the host with placeholders and browser links. Each call
// derives its lists from the workspace, the output coordinator and the runtime bindings
// under the output mutex, so it sees one consistent set of them.

#include "runtime/session/ApplicationSessionPlatformChatLayouts.h"
#include "foundation/security/EncodingHelpers.h"
#include "runtime/core/CoreSession.h"
#include "runtime/core/accounts/BroadcastPublishing.h"
#include "runtime/core/domain/DomainSnapshot.h"
#include "runtime/core/domain/OutputProfileRuntimeSessionId.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/chat/PlatformChatRecords.h"
#include "runtime/integrations/metrics/LiveBroadcastMetrics.h"
#include "runtime/output/OutputCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/ApplicationSessionDisplaysWindowState.h"
#include "runtime/session/UiLocalization.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Orvex::Native::Runtime
{
namespace
{

using Integrations::PlatformChatProviderKind;
using Binding = ApplicationSession::OutputProfileRuntimeBinding;

// Both live metrics functions use this test, while the chat functions go by
// Output::IsActiveOutputSessionState, so the two need not agree on an output at a given moment.
// Reconnecting counts as live, which keeps the figures of an output in the list while it tries to
// get its connection back.
bool IsLive(Output::OutputSessionState state) noexcept
{
    return state == Output::OutputSessionState::Running || state == Output::OutputSessionState::Reconnecting;
}

// Returns a pointer into the snapshot, valid only while the caller holds that snapshot. An id that
// matches no account gives null, which the callers treat as an output without a chat platform.
const Core::BroadcastAccountRecord* FindAccount(const Core::DomainSnapshot& domain, std::wstring_view id)
{
    const auto found = std::find_if(domain.broadcast_accounts.begin(), domain.broadcast_accounts.end(),
                                    [&](const Core::BroadcastAccountRecord& account) { return account.id == id; });
    return found == domain.broadcast_accounts.end() ? nullptr : &*found;
}

// Finds the profile as the workspace has it now, which can differ from the one in a runtime
// binding, kept from the start of the output. Null when the profile has since been removed;
// otherwise the pointer lives as long as the snapshot.
const Core::OutputProfileRecord* FindProfile(const Core::DomainSnapshot& domain, std::wstring_view id)
{
    const auto found = std::find_if(domain.output_profiles.begin(), domain.output_profiles.end(),
                                    [&](const Core::OutputProfileRecord& profile) { return profile.id == id; });
    return found == domain.output_profiles.end() ? nullptr : &*found;
}

// The account's access token, or empty when it has none or it cannot be revealed.
std::wstring RevealAccessToken(Core::CoreSession& core, const Core::BroadcastAccountRecord& account,
                               const Integrations::PlatformChatProviderDescriptor& provider)
{
    std::wstring token;
    // A reveal needs both the id of the account's secret and the provider's setting key. When
    // either is empty no reveal is tried, and the caller goes on with an empty token.
    if (account.provider_access_token_secret_id.empty() || provider.accessTokenSettingKey.empty())
    {
        return token;
    }
    // Whatever a failed reveal left in the string is wiped before it is emptied, because clear()
    // only resets the length and can leave the characters in memory.
    if (core.RevealSecret(account.provider_access_token_secret_id, provider.accessTokenSettingKey, token).Failed())
    {
        Core::Security::SecureClear(token);
        token.clear();
    }
    return token;
}

// Shared by both list builders so that a source names its account the same way in each. The token,
// its expiry and the broadcast fields are left to the callers, which take them from different
// places.
void FillAccount(Integrations::PlatformChatSourceConfig& config, const Core::BroadcastAccountRecord& account,
                 const Integrations::PlatformChatProviderDescriptor& provider)
{
    config.accountSubtype = account.subtype;
    config.providerAccountId = account.provider_account_id;
    config.providerAccountHandle = account.provider_account_handle;
    config.providerAccountScope = account.provider_account_scope;
    config.kind = provider.kind;
}

// Trims the view, not the text behind it, so nothing is copied and the account record stays as
// stored. An unknown subtype finds no provider and counts as not YouTube.
bool IsYouTubeSubtype(std::wstring_view subtype)
{
    // The range from tab to carriage return is the character codes 9 to 13, so line feeds,
    // vertical tabs and form feeds are trimmed as well as spaces and tabs.
    const auto blank = [](wchar_t c) { return c == L' ' || (c >= L'\t' && c <= L'\r'); };
    // The empty test has to come first, since front() and back() need at least one character. A
    // subtype made only of blanks is used up here and reaches the lookup empty.
    while (!subtype.empty() && blank(subtype.front()))
    {
        subtype.remove_prefix(1);
    }
    while (!subtype.empty() && blank(subtype.back()))
    {
        subtype.remove_suffix(1);
    }
    const Integrations::PlatformChatProviderDescriptor* provider = Integrations::FindPlatformChatProvider(subtype);
    return provider != nullptr && provider->kind == PlatformChatProviderKind::YouTube;
}

} // namespace

// Judges each output by the profile in its runtime binding, so a later edit of the workspace does
// not change the answer. It locks the output mutex itself, and ConfigurePlatformChatOpenLayouts
// calls it with that mutex already held, so the mutex must let the same thread lock it again.
bool HasActivePlatformChatBroadcastOutput(ApplicationSession& session, const std::set<std::wstring>& stopping)
{
    std::lock_guard lock(session.OutputMutex());
    const Output::OutputCoordinator* coordinator = session.OutputCoordinator();
    // Without a coordinator there are no outputs, so the answer is no, and
    // EndPlatformChatBroadcastUnlessCarried then ends the broadcast.
    if (coordinator == nullptr)
    {
        return false;
    }
    for (const Output::OutputSessionSnapshot& output : coordinator->ReadStates())
    {
        Binding binding;
        // The order of the tests matters: the binding is filled by the lookup in the middle, so
        // the two tests on its profile may only run once that lookup has succeeded.
        if (Output::IsActiveOutputSessionState(output.state) && !stopping.contains(output.sessionId) &&
            session.FindOutputProfileRuntimeBinding(output.sessionId, binding) &&
            binding.profile.kind == static_cast<std::int32_t>(Core::OutputProfileKind::Broadcast) &&
            Integrations::FindPlatformChatProvider(binding.profile.broadcast_provider_subtype) != nullptr)
        {
            return true;
        }
    }
    return false;
}

// Refuses unless both the core and the integrations session exist, although the begin itself goes
// to the second alone. It does not look at the outputs; that at least one went live is for the
// caller to know.
RuntimeResult BeginPlatformChatBroadcastForOutputs(ApplicationSession& session)
{
    if (session.CoreSession() == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.6b7709319496deaa"));
    }
    Integrations::IntegrationsSession* integrations = session.IntegrationsSession();
    if (integrations == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, UiMessage(L"native.ApplicationSession.7c03ac2128cf"));
    }
    return IntegrationResultToRuntimeStatus(integrations->BeginPlatformChatBroadcast());
}

// With outputs A and B active, stopping A alone keeps the broadcast because B carries it, while
// stopping A and B together ends it. The output mutex is held for the check only, not for the end
// call, unless the caller already holds it.
void EndPlatformChatBroadcastUnlessCarried(ApplicationSession& session, const std::set<std::wstring>& stopping)
{
    Integrations::IntegrationsSession* integrations = session.IntegrationsSession();
    if (integrations != nullptr && !HasActivePlatformChatBroadcastOutput(session, stopping))
    {
        integrations->EndPlatformChatBroadcast();
    }
}

// Collects the open layout ids, then the ids of the active output sessions, then walks each
// layout's destination profiles and keeps the pairs whose session is active. Refusals return
// before the integrations session is touched, so they leave the chat as it was.
RuntimeResult ConfigurePlatformChatOpenLayouts(ApplicationSession& session)
{
    std::lock_guard lock(session.OutputMutex());
    Integrations::IntegrationsSession* integrations = session.IntegrationsSession();
    Core::CoreSession* core = session.CoreSession();
    if (integrations == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Integrations service is unavailable.");
    }
    if (core == nullptr)
    {
        return MakeResult(RuntimeCode::Failed, L"Native Core service is unavailable.");
    }
    // Held until the end of the call, because the profile and account pointers used below point
    // into this snapshot.
    std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
    // An empty snapshot stands in for a missing one, so the code below needs no null checks;
    // having no layouts, it can yield no sources.
    if (!domain)
    {
        domain = std::make_shared<const Core::DomainSnapshot>();
    }
    std::vector<std::wstring> openLayoutIds;
    if (RuntimeResult open = session.ResolveOpenLayoutOutputIds(*domain, openLayoutIds); open.Failed())
    {
        return open;
    }
    // Kept as a set because it is asked once for each destination profile. Without a coordinator
    // it stays empty, which leaves no sources.
    std::set<std::wstring> activeSessions;
    if (const Output::OutputCoordinator* coordinator = session.OutputCoordinator())
    {
        for (const Output::OutputSessionSnapshot& output : coordinator->ReadStates())
        {
            if (Output::IsActiveOutputSessionState(output.state))
            {
                activeSessions.insert(output.sessionId);
            }
        }
    }
    // The resolver puts the active layout first; its collection is the active one.
    std::wstring collectionId;
    // front() relies on a successful resolve giving at least one id. If that layout is not in the
    // snapshot, the collection id stays empty.
    for (const Core::LayoutRecord& layout : domain->layouts)
    {
        if (layout.id == openLayoutIds.front())
        {
            collectionId = layout.collection_id;
            break;
        }
    }

    std::vector<Integrations::PlatformChatSourceConfig> sources;
    for (const Core::LayoutRecord& layout : domain->layouts)
    {
        // A layout must be open and also belong to the active collection; an open one from another
        // collection is passed over. Walking the workspace's layouts gives the sources its order,
        // not the order of the resolver.
        if (layout.collection_id != collectionId ||
            std::find(openLayoutIds.begin(), openLayoutIds.end(), layout.id) == openLayoutIds.end())
        {
            continue;
        }
        for (const std::wstring& profileId : layout.destination_profile_ids)
        {
            // The session id is derived from the layout and the profile together, so one profile
            // used by two open layouts has two ids and gives two sources when both outputs are
            // active.
            const std::wstring sessionId = Core::OutputProfileRuntimeSessionId(layout.id, profileId);
            if (!activeSessions.contains(sessionId))
            {
                continue;
            }
            // The profile is looked up in the current workspace, so one deleted while its output
            // still runs gives no source.
            const Core::OutputProfileRecord* profile = FindProfile(*domain, profileId);
            if (profile == nullptr || profile->kind != static_cast<std::int32_t>(Core::OutputProfileKind::Broadcast))
            {
                continue;
            }
            const Core::BroadcastAccountRecord* account = FindAccount(*domain, profile->broadcast_account_id);
            // A missing account leaves the provider null too, so the one test below covers both an
            // unknown account and an account whose platform has no chat.
            const Integrations::PlatformChatProviderDescriptor* provider =
                account == nullptr ? nullptr : Integrations::FindPlatformChatProvider(account->subtype);
            if (provider == nullptr)
            {
                continue;
            }
            Integrations::PlatformChatSourceConfig config;
            config.collectionId = layout.collection_id;
            // The output's session id doubles as the source id, which keeps the sources of one
            // profile in different layouts apart.
            config.sourceId = sessionId;
            config.layoutId = layout.id;
            config.layoutName = layout.name;
            config.outputProfileId = profile->id;
            // The first name that is not empty wins: the profile's, then the destination's, then
            // the account's. A nameless profile with the destination name "Main" is shown as
            // "Main", whatever the account is called.
            config.sourceName = !profile->name.empty()               ? profile->name
                                : !profile->destination_name.empty() ? profile->destination_name
                                                                     : account->name;
            config.platformName = std::wstring(provider->displayName);
            FillAccount(config, *account, *provider);
            config.broadcastId = profile->broadcast_event_id;
            config.broadcastTitle = profile->broadcast_event_title;
            // The event the output was started with wins over one chosen since.
            if (Binding binding; session.FindOutputProfileRuntimeBinding(sessionId, binding) &&
                                 !binding.profile.broadcast_event_id.empty())
            {
                // Id and title are replaced together so that the title always belongs to the
                // event. A binding without an event leaves both as the workspace has them.
                config.broadcastId = binding.profile.broadcast_event_id;
                config.broadcastTitle = binding.profile.broadcast_event_title;
            }
            // X chat is followed only through an event, so without one the source is dropped. The
            // other platforms are kept here with an empty broadcast id.
            if (provider->kind == PlatformChatProviderKind::X && config.broadcastId.empty())
            {
                continue;
            }
            // The expiry is read for Instagram alone; the kind test comes first, so the timestamps
            // of other platforms are not parsed. A missing or malformed timestamp is stored as 0,
            // whatever the parser left behind.
            if (provider->kind == PlatformChatProviderKind::Instagram &&
                !Core::Security::TryParseBroadcastAccountTimestamp(account->provider_access_token_expires_utc,
                                                                   config.accessTokenExpiresAt))
            {
                config.accessTokenExpiresAt = 0;
            }
            // Revealed after the last test that can drop the source, so no token is brought into
            // memory for nothing. An empty token does not drop the source.
            config.accessToken = RevealAccessToken(*core, *account, *provider);
            sources.push_back(std::move(config));
        }
    }
    // This check covers the outputs of all layouts, not just the open ones, so an output running
    // in a layout that is not open keeps the broadcast going even when the source list is empty.
    if (!HasActivePlatformChatBroadcastOutput(session))
    {
        integrations->EndPlatformChatBroadcast();
    }
    // An empty list is handed over as well, so the integrations session also learns that no source
    // is left.
    return IntegrationResultToRuntimeStatus(integrations->ConfigurePlatformChatSources(std::move(sources)));
}

// Starts from the running outputs and not from the open layouts, so an output counts whether or
// not its layout is open. A missing core session, coordinator or domain state gives an empty list,
// not an error.
std::vector<Integrations::PlatformChatSourceConfig> LiveAccountBroadcasts(ApplicationSession& session)
{
    std::lock_guard lock(session.OutputMutex());
    std::vector<Integrations::PlatformChatSourceConfig> broadcasts;
    Core::CoreSession* core = session.CoreSession();
    const Output::OutputCoordinator* coordinator = session.OutputCoordinator();
    if (core == nullptr || coordinator == nullptr)
    {
        return broadcasts;
    }
    const std::shared_ptr<const Core::DomainSnapshot> domain = core->AcquireDomainState();
    if (!domain)
    {
        return broadcasts;
    }
    for (const Output::OutputSessionSnapshot& output : coordinator->ReadStates())
    {
        Binding binding;
        if (!IsLive(output.state) || !session.FindOutputProfileRuntimeBinding(output.sessionId, binding) ||
            binding.profile.broadcast_account_id.empty())
        {
            continue;
        }
        // The profile is the one the output was started with, while the account comes from the
        // current workspace, so a renewed token or changed handle is picked up on the next call.
        // The reference points into this round's binding, hence the copies into the config.
        const Core::OutputProfileRecord& started = binding.profile;
        const Core::BroadcastAccountRecord* account = FindAccount(*domain, started.broadcast_account_id);
        const Integrations::PlatformChatProviderDescriptor* provider =
            account == nullptr ? nullptr : Integrations::FindPlatformChatProvider(account->subtype);
        if (provider == nullptr)
        {
            continue;
        }
        const bool always =
            provider->kind == PlatformChatProviderKind::Twitch || provider->kind == PlatformChatProviderKind::Kick;
        const bool withEvent =
            provider->kind == PlatformChatProviderKind::YouTube || provider->kind == PlatformChatProviderKind::X;
        // Twitch passes with an empty event id, YouTube with an empty event id is skipped and
        // YouTube with an event passes. Any other kind, such as Instagram, is skipped even when it
        // has an event.
        if (!always && !(withEvent && !started.broadcast_event_id.empty()))
        {
            continue;
        }
        Integrations::PlatformChatSourceConfig config;
        const auto layout = std::find_if(domain->layouts.begin(), domain->layouts.end(),
                                         [&](const Core::LayoutRecord& l) { return l.id == binding.layoutId; });
        // A layout removed while its output runs only leaves the collection id empty; the
        // broadcast is still listed.
        if (layout != domain->layouts.end())
        {
            config.collectionId = layout->collection_id;
        }
        config.layoutId = binding.layoutId;
        config.outputProfileId = started.id;
        config.sourceName = started.name;
        FillAccount(config, *account, *provider);
        config.broadcastId = started.broadcast_event_id;
        config.broadcastTitle = started.broadcast_event_title;
        config.accessToken = RevealAccessToken(*core, *account, *provider);
        broadcasts.push_back(std::move(config));
    }
    return broadcasts;
}

// First drops the figures that no longer belong to a live output, then makes sure each live output
// with a known account has an entry, and last sets the links on those entries.
std::vector<Integrations::LiveBroadcastMetrics> CopyLiveBroadcastMetrics(ApplicationSession& session)
{
    std::lock_guard lock(session.OutputMutex());
    std::vector<Integrations::LiveBroadcastMetrics> metrics;
    Integrations::IntegrationsSession* integrations = session.IntegrationsSession();
    const Output::OutputCoordinator* coordinator = session.OutputCoordinator();
    if (integrations == nullptr || coordinator == nullptr)
    {
        return metrics;
    }
    // The list is this function's own, so the erasing and adding below do not reach the worker's
    // figures.
    metrics = integrations->LiveMetrics();
    std::vector<Binding> live;
    for (const Output::OutputSessionSnapshot& output : coordinator->ReadStates())
    {
        if (Binding binding; IsLive(output.state) && session.FindOutputProfileRuntimeBinding(output.sessionId, binding))
        {
            live.push_back(std::move(binding));
        }
    }
    // The event is part of the match. If an output restarts with event e2, figures still held for
    // e1 match nothing and are erased, and a placeholder for e2 takes their place.
    const auto matches = [](const Integrations::LiveBroadcastMetrics& entry, const Binding& binding)
    {
        return entry.layoutId == binding.layoutId && entry.outputProfileId == binding.profile.id &&
               entry.broadcastId == binding.profile.broadcast_event_id;
    };
    // Ended figures go even while their output is still live; the loop below then gives that
    // output a placeholder instead of the old numbers.
    std::erase_if(metrics,
                  [&](const Integrations::LiveBroadcastMetrics& entry)
                  {
                      return entry.ended ||
                             std::none_of(live.begin(), live.end(),
                                          [&](const Binding& binding) { return matches(entry, binding); });
                  });
    Core::CoreSession* core = session.CoreSession();
    const std::shared_ptr<const Core::DomainSnapshot> domain = core ? core->AcquireDomainState() : nullptr;
    // Without a domain state no account can be found, so the caller gets the remaining figures
    // without placeholders or links set here.
    if (!domain)
    {
        return metrics;
    }
    for (const Binding& binding : live)
    {
        const Core::BroadcastAccountRecord* account = binding.profile.broadcast_account_id.empty()
                                                          ? nullptr
                                                          : FindAccount(*domain, binding.profile.broadcast_account_id);
        // An output without a known account gets no placeholder, but figures it already has stay
        // in the list. Unlike LiveAccountBroadcasts, this loop does not filter by platform, so
        // outputs that are not polled get a placeholder too.
        if (account == nullptr)
        {
            continue;
        }
        auto entry = std::find_if(metrics.begin(), metrics.end(),
                                  [&](const Integrations::LiveBroadcastMetrics& m) { return matches(m, binding); });
        if (entry == metrics.end())
        {
            // Carries the three fields that the match compares, so a second binding with the same
            // values finds this entry instead of adding another.
            Integrations::LiveBroadcastMetrics placeholder;
            placeholder.layoutId = binding.layoutId;
            placeholder.outputProfileId = binding.profile.id;
            placeholder.broadcastId = binding.profile.broadcast_event_id;
            placeholder.title = binding.profile.broadcast_event_title;
            metrics.push_back(std::move(placeholder));
            // Adding to the vector may move its elements and invalidate the old iterator, so the
            // new entry is fetched again from the end.
            entry = std::prev(metrics.end());
        }
        // Worked out anew on each call for figures and placeholders alike, so the links follow the
        // current account record and the event the output was started with.
        const Core::BroadcastBrowserLinks links =
            Core::ResolveBroadcastBrowserLinks(*account, binding.profile.broadcast_event_id);
        entry->channelPageUrl = links.channelUrl;
        entry->watchPageUrl = links.videoUrl;
        entry->liveChatPopoutUrl = links.chatUrl;
        entry->isYouTube = IsYouTubeSubtype(account->subtype);
    }
    return metrics;
}

} // namespace Orvex::Native::Runtime
