/*
 * Turns a list of chat source configs into live runtimes, hands out the work of reading them and
 * moves messages towards display. Configs are normalized first and then reconciled into the
 * state's source map; due sources leave as work items stamped with a generation, and an item
 * counts as current just while that number still matches. Restarting a source or beginning a
 * broadcast draws a fresh number from one shared counter, which makes earlier work stale. Messages
 * stay in the two histories, where publishing only marks them. Beginning and ending a broadcast
 * gate the reading, since no source is due outside one.
 */
#include "runtime/integrations/chat/PlatformChatSources.h"

#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/WideClasses.h"
#include "runtime/integrations/IntegrationsClock.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/chat/PlatformChatTransport.h"

#include <algorithm>
#include <set>
#include <utility>

namespace Orvex::Native::Integrations
{
namespace
{

// A new source and a restarted one show the same status text and differ only in the key stored
// beside it.
constexpr std::wstring_view kNewSourceKey = L"native.d37ea16a4fb2a6b3";
constexpr std::wstring_view kRestartedSourceKey = L"native.IntegrationsSession.d569cc28c97c";
constexpr std::wstring_view kMutationPendingKey = L"native.IntegrationsSession.17a089abe7e5";
constexpr std::wstring_view kStoreUnavailableKey = L"native.bc5b628cbfc067c8";

// Works in place on a config field.
void Trim(std::wstring& text)
{
    const std::wstring_view trimmed = Core::Text::TrimWideSpace(text);
    // Trimming can only shorten the text, so equal sizes mean that nothing was cut and the string
    // can stay as it is.
    if (trimmed.size() != text.size())
    {
        // The view points into `text` itself, so a separate string is built before `text` is
        // overwritten.
        text = std::wstring(trimmed);
    }
}

// Code unit by code unit; a prefix sorts first.
bool TextBefore(const std::wstring& left, const std::wstring& right)
{
    // The unsigned cast keeps the order the same whether wchar_t is signed or not. Case counts:
    // "Zed" sorts before "abc" because 90 is below 97.
    return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end(),
                                        [](wchar_t a, wchar_t b)
                                        { return static_cast<std::uint32_t>(a) < static_cast<std::uint32_t>(b); });
}

// Compares the fields whose change forces a restart in ConfigurePlatformChatSourcesLocked. For
// YouTube a new access token alone is no change of identity, so the connection and read cursor
// survive it; for the other kinds a new token restarts the source.
bool SameConnectionIdentity(const PlatformChatSourceConfig& old, const PlatformChatSourceConfig& updated)
{
    return old.kind == updated.kind && old.accountSubtype == updated.accountSubtype &&
           old.outputProfileId == updated.outputProfileId && old.layoutId == updated.layoutId &&
           old.providerAccountId == updated.providerAccountId &&
           old.providerAccountHandle == updated.providerAccountHandle && old.broadcastId == updated.broadcastId &&
           (updated.kind == PlatformChatProviderKind::YouTube || old.accessToken == updated.accessToken);
}

// Accepts a null wrapper and a wrapper without a client. The explicit Close matters because work
// items are given the same connection: dropping this reference alone would not end one that an
// item still holds.
void CloseConnection(std::shared_ptr<PlatformChatWebSocket>& connection)
{
    if (connection && connection->client)
    {
        connection->client->Close();
    }
    connection.reset();
}

// Kinds other than Twitch get null, which readers of the runtime have to expect.
std::shared_ptr<TwitchProfileImageCache> NewImageCacheFor(PlatformChatProviderKind kind)
{
    return kind == PlatformChatProviderKind::Twitch ? std::make_shared<TwitchProfileImageCache>() : nullptr;
}

// The local file of every use of `url` in one message; answers whether one changed.
bool StoreImagePath(PlatformChatMessageSnapshot& message, const std::wstring& url, const std::wstring& path)
{
    bool changed = false;
    const auto store = [&](const std::wstring& used, std::wstring& stored)
    {
        // Storing the same file again is not a change, so a repeated call does not advance any
        // revision.
        if (used == url && stored != path)
        {
            stored = path;
            changed = true;
        }
    };
    store(message.authorProfileImageUrl, message.authorProfileImagePath);
    for (PlatformChatMessagePartSnapshot& part : message.parts)
    {
        // A part that is not an image is skipped even when its url happens to match.
        if (part.isImage)
        {
            store(part.imageUrl, part.imagePath);
        }
    }
    store(message.mediaUrl, message.mediaPath);
    return changed;
}

} // namespace

void NormalizePlatformChatSourceConfigs(std::vector<PlatformChatSourceConfig>& sources)
{
    for (PlatformChatSourceConfig& config : sources)
    {
        config.sourceId = IntegrationsSession::NormalizeId(config.sourceId);
        for (std::wstring* text :
             {&config.layoutId, &config.layoutName, &config.outputProfileId, &config.sourceName, &config.accountSubtype,
              &config.platformName, &config.providerAccountId, &config.providerAccountHandle,
              &config.providerAccountScope, &config.broadcastId, &config.broadcastTitle})
        {
            Trim(*text);
        }
        // Runs after the trimming so that the derived id is built from trimmed ids. Layout "main"
        // and output profile "p1" give NormalizeId("main-p1"); two sources without an id that
        // share both values therefore collapse into one below.
        if (config.sourceId.empty())
        {
            config.sourceId = IntegrationsSession::NormalizeId(config.layoutId + L"-" + config.outputProfileId);
        }
        if (config.platformName.empty())
        {
            config.platformName = ProviderDisplayName(config.kind);
        }
    }
    // The id is the last sort key, so configs that tie completely have equal ids. The stable sort
    // keeps those in their given order, which decides which of them survives the removal of
    // duplicates.
    std::stable_sort(sources.begin(), sources.end(),
                     [](const PlatformChatSourceConfig& a, const PlatformChatSourceConfig& b)
                     {
                         if (a.layoutName != b.layoutName)
                         {
                             return TextBefore(a.layoutName, b.layoutName);
                         }
                         if (a.sourceName != b.sourceName)
                         {
                             return TextBefore(a.sourceName, b.sourceName);
                         }
                         return TextBefore(a.sourceId, b.sourceId);
                     });
    // Equal ids are neighbours only when their names are equal too; a duplicate further
    // away is still the same source, so every id is kept once, at its first place.
    std::set<std::wstring> kept;
    std::vector<PlatformChatSourceConfig> unique;
    unique.reserve(sources.size());
    for (PlatformChatSourceConfig& config : sources)
    {
        // The insert fails for an id that is already kept: sorted ids a, b, a leave a, b, and the
        // token of the third config is wiped before its vector is released.
        if (kept.insert(config.sourceId).second)
        {
            unique.push_back(std::move(config));
        }
        else
        {
            Core::Security::SecureClear(config.accessToken);
        }
    }
    sources = std::move(unique);
}

// Works in two passes over the map: the first updates or adds each listed source and collects its
// id, the second removes the runtimes whose id was not collected.
bool ConfigurePlatformChatSourcesLocked(PlatformChatState& state, std::vector<PlatformChatSourceConfig> sources,
                                        std::uint64_t now)
{
    bool retained = false;
    // Called before an edit to an existing source, so the history context is retained while the
    // map still holds the old configs. The flag stops later edits in the same call from retaining
    // again over a half-updated map.
    const auto retainOnce = [&]
    {
        if (state.chatBroadcastActive && !retained)
        {
            RetainPlatformChatHistoryContextLocked(state);
            retained = true;
        }
    };

    bool changed = false;
    std::set<std::wstring> seen;
    for (PlatformChatSourceConfig& config : sources)
    {
        seen.insert(config.sourceId);
        const auto existing = state.platformChatSources.find(config.sourceId);
        if (existing != state.platformChatSources.end())
        {
            PlatformChatSourceRuntime& runtime = existing->second;
            // A changed identity restarts the runtime in place: the map entry stays, while
            // everything learned from the old chat is dropped.
            if (!SameConnectionIdentity(runtime.config, config))
            {
                retainOnce();
                state.automaticQueue.RemoveSource(config.sourceId);
                // From here on PlatformChatWorkIsCurrentLocked answers false for work handed out
                // under the old identity, so its late results can be told apart.
                runtime.generation = state.nextSourceGeneration++;
                CloseConnection(runtime.connection);
                Core::Security::SecureClear(runtime.config.accessToken);
                // The resolved chat id and the cursor belong to the old chat; if they stayed, the
                // next work item would carry them into the new one.
                runtime.resolvedChatId.clear();
                runtime.readCursor.clear();
                runtime.connected = false;
                runtime.channelJoined = false;
                runtime.twitchProfileImages.reset();
                // Makes the source due at once, without waiting out the old refresh time.
                runtime.nextRefreshAt = now;
                runtime.nextTokenRefreshAt = 0;
                runtime.statusMessage = std::wstring(kChatConnectionStartingText);
                runtime.statusKey = std::wstring(kRestartedSourceKey);
                changed = true;
            }
            // A rename alone keeps the connection, cursor and generation, yet it counts as a
            // change so that the revisions advance.
            if (runtime.config.layoutName != config.layoutName || runtime.config.sourceName != config.sourceName)
            {
                retainOnce();
                changed = true;
            }
            // Also reached by a YouTube source whose token changed without a restart: the old
            // token is wiped before the assignment below replaces it.
            if (runtime.config.accessToken != config.accessToken)
            {
                Core::Security::SecureClear(runtime.config.accessToken);
            }
            // Fields outside the checks above, such as the broadcast title, are taken over here
            // without counting as a change.
            runtime.config = std::move(config);
            // Covers a source that was restarted above, where the cache was reset, as well as one
            // that has just become a Twitch source. An existing cache is kept.
            if (runtime.config.kind == PlatformChatProviderKind::Twitch && !runtime.twitchProfileImages)
            {
                runtime.twitchProfileImages = std::make_shared<TwitchProfileImageCache>();
            }
            continue;
        }
        PlatformChatSourceRuntime runtime;
        runtime.generation = state.nextSourceGeneration++;
        runtime.statusMessage = std::wstring(kChatConnectionStartingText);
        runtime.statusKey = std::wstring(kNewSourceKey);
        runtime.nextRefreshAt = now;
        // The kind is read before the next line moves the config away.
        runtime.twitchProfileImages = NewImageCacheFor(config.kind);
        runtime.config = std::move(config);
        // The id is copied out first because the runtime that holds it is moved in the same
        // emplace call.
        std::wstring id = runtime.config.sourceId;
        state.platformChatSources.emplace(std::move(id), std::move(runtime));
        changed = true;
    }

    // The iterator advances by hand only for kept entries, because erase already returns the next
    // one.
    for (auto entry = state.platformChatSources.begin(); entry != state.platformChatSources.end();)
    {
        if (seen.contains(entry->first))
        {
            ++entry;
            continue;
        }
        retainOnce();
        // Closing, the queue removal and the token wipe all use the entry, so they have to come
        // before the erase.
        CloseConnection(entry->second.connection);
        state.automaticQueue.RemoveSource(entry->first);
        Core::Security::SecureClear(entry->second.config.accessToken);
        entry = state.platformChatSources.erase(entry);
        changed = true;
    }

    if (changed)
    {
        if (state.chatBroadcastActive)
        {
            // Retains the context once more, this time over the finished source map, whether or
            // not it was retained before the edits.
            RetainPlatformChatHistoryContextLocked(state);
        }
        state.AdvanceRevisions();
    }
    // Has to follow both passes because the filters are checked against the labels of the updated
    // map. It runs even when no source changed and does not affect the answer.
    PlatformChatAutomaticSettings settings = state.automaticQueue.Settings();
    NormalizeAutomaticChatSettingsLocked(state, settings);
    state.automaticQueue.Configure(std::move(settings));
    return changed;
}

std::vector<PlatformChatRefreshWorkItem> DuePlatformChatSourcesLocked(const PlatformChatState& state, std::uint64_t now,
                                                                      std::optional<PlatformChatProviderKind> kind)
{
    std::vector<PlatformChatRefreshWorkItem> items;
    if (!state.chatBroadcastActive)
    {
        return items;
    }
    // Layout and output profile are left out on purpose: two layouts that show the same account
    // and broadcast share one reader.
    const auto sameReader = [](const PlatformChatSourceConfig& a, const PlatformChatSourceConfig& b)
    { return a.kind == b.kind && a.providerAccountId == b.providerAccountId && a.broadcastId == b.broadcastId; };
    for (const auto& [id, runtime] : state.platformChatSources)
    {
        const PlatformChatSourceConfig& config = runtime.config;
        // The bound is inclusive: a source with nextRefreshAt 500 is skipped at 499 and taken at
        // 500.
        if ((kind && config.kind != *kind) || now < runtime.nextRefreshAt)
        {
            continue;
        }
        // Without an account id no sharing is tried, so two such sources each get their own item.
        if (!config.providerAccountId.empty())
        {
            const bool alreadyRead = std::any_of(items.begin(), items.end(), [&](const PlatformChatRefreshWorkItem& item)
                                                 { return sameReader(item.config, config); });
            if (alreadyRead)
            {
                continue;
            }
            // A sibling that holds the connection, or is not due yet, reads for both.
            const bool readElsewhere =
                !runtime.connection &&
                std::any_of(state.platformChatSources.begin(), state.platformChatSources.end(),
                            [&](const auto& other)
                            {
                                // The id test keeps a source from yielding to itself. At 800, a
                                // due source without a connection yields to a sibling whose
                                // nextRefreshAt is 900.
                                return other.first != id && sameReader(other.second.config, config) &&
                                       (other.second.connection || now < other.second.nextRefreshAt);
                            });
            // A sibling with the connection wins even when it comes later in the map. The holder
            // never yields here, so two sources cannot wait for each other; when both are due
            // without a connection, the first in map order reads.
            if (readElsewhere)
            {
                continue;
            }
        }
        PlatformChatRefreshWorkItem& item = items.emplace_back();
        // The generation travels with the item so that its result can be checked with
        // PlatformChatWorkIsCurrentLocked.
        item.generation = runtime.generation;
        item.sourceId = id;
        item.config = config;
        item.resolvedChatId = runtime.resolvedChatId;
        item.readCursor = runtime.readCursor;
        item.connection = runtime.connection;
        item.twitchProfileImages = runtime.twitchProfileImages;
        item.channelJoined = runtime.channelJoined;
    }
    return items;
}

bool PlatformChatWorkIsCurrentLocked(const PlatformChatState& state, const std::wstring& sourceId,
                                     std::uint64_t generation)
{
    if (!state.chatBroadcastActive)
    {
        return false;
    }
    const auto found = state.platformChatSources.find(sourceId);
    // A removed source is not found and a restarted one has another number: work stamped 7 is
    // stale once its source runs as 12.
    return found != state.platformChatSources.end() && found->second.generation == generation;
}

void PublishPlatformChatMessageLocked(PlatformChatState& state, const std::wstring& identity)
{
    PlatformChatMessageSnapshot* message = nullptr;
    for (auto* history : {&state.chatHistory, &state.paidChatHistory})
    {
        // Searches from the newest message backwards, and turns to the paid history only when the
        // main one has no match.
        const auto found = std::find_if(history->rbegin(), history->rend(),
                                        [&](const PlatformChatMessageSnapshot& kept) { return kept.messageId == identity; });
        if (found != history->rend())
        {
            message = &*found;
            break;
        }
    }
    // A message that is already published keeps its first publication time and is not offered
    // twice.
    if (!message || message->isPublished)
    {
        return;
    }
    message->isPublished = true;
    message->publishedAt = IntegrationsUnixSeconds();
    // A message whose source has been removed is still published, but it cannot be offered because
    // the filter label comes from the source's config.
    const auto source = state.platformChatSources.find(message->sourceId);
    if (source != state.platformChatSources.end())
    {
        // Membership is tested before payment. A message that is both goes to the member target
        // while members are shown separately and to the paid target otherwise; an unpaid member
        // message then goes to the base target.
        const std::wstring& targetId = message->isMember && state.showMemberMessagesSeparately ? state.memberTargetId
                                       : message->isPaid                                        ? state.paidTargetId
                                                                                                : state.baseTargetId;
        if (!targetId.empty())
        {
            state.automaticQueue.Offer(*message, SourceFilterLabel(source->second.config));
        }
    }
    state.AdvanceRevisions();
}

void AdvancePlatformChatDisplayLocked(PlatformChatState& state, std::int64_t now)
{
    // Publishes at most one message per call, so several waiting messages need several calls.
    if (std::optional<std::wstring> identity = state.displayQueue.Next(now))
    {
        PublishPlatformChatMessageLocked(state, *identity);
    }
}

void NormalizeAutomaticChatSettingsLocked(const PlatformChatState& state, PlatformChatAutomaticSettings& settings)
{
    std::vector<std::wstring> labels;
    labels.reserve(state.platformChatSources.size());
    for (const auto& [id, runtime] : state.platformChatSources)
    {
        // Uses the same label function as the offer in PlatformChatMessageSnapshot publication, so
        // filters and offered messages are compared by equal labels.
        labels.push_back(SourceFilterLabel(runtime.config));
    }
    settings.NormalizePlatforms(labels);
}

bool StorePlatformChatImagePathLocked(PlatformChatState& state, const std::wstring& url, const std::wstring& path)
{
    bool changed = false;
    for (auto* history : {&state.chatHistory, &state.paidChatHistory})
    {
        for (PlatformChatMessageSnapshot& message : *history)
        {
            // The call stands left of the || so that it runs for every message; the other way
            // round, the first hit would short-circuit all later updates.
            changed = StoreImagePath(message, url, path) || changed;
        }
    }
    for (auto& [targetId, message] : state.onAirMessages)
    {
        if (StoreImagePath(message, url, path))
        {
            // Each target holds its own message, which the loop over the histories does not reach.
            // The counter is shared by the targets: from 41, two changed targets get 42 and 43.
            state.targetRevisions[targetId] = ++state.targetRevisionCounter;
            changed = true;
        }
    }
    bool metricsChanged = false;
    for (LiveBroadcastMetrics& row : state.liveMetrics)
    {
        if (row.channelImageUrl == url && row.channelImagePath != path)
        {
            row.channelImagePath = path;
            metricsChanged = true;
        }
    }
    if (metricsChanged)
    {
        // Moves by one however many rows changed.
        ++state.liveMetricsRevision;
    }
    if (changed || metricsChanged)
    {
        state.AdvanceRevisions();
    }
    return changed || metricsChanged;
}

IntegrationStatus BeginPlatformChatBroadcastLocked(PlatformChatState& state, std::uint64_t now)
{
    // A second begin answers success and leaves the running broadcast's store, history and
    // generations as they are.
    if (state.chatBroadcastActive)
    {
        return IntegrationOk({});
    }
    if (state.pendingMutation)
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::ServiceUnavailable, kMutationPendingKey);
    }
    if (!state.temporaryStore)
    {
        return MakeLocalizedIntegrationStatus(IntegrationStatusCode::CredentialStorageUnavailable, kStoreUnavailableKey);
    }
    // This is the last step that can fail, so it comes before anything is cleared: after a failure
    // the old history and generations are still in place.
    if (IntegrationStatus begun = state.temporaryStore->BeginNewBroadcast(); begun.Failed())
    {
        return begun;
    }
    ClearPlatformChatHistoryLocked(state);
    ClearPlatformChatBroadcastSelectionsLocked(state);
    for (auto& [id, runtime] : state.platformChatSources)
    {
        // Without new numbers, work left over from an earlier broadcast would count as current
        // again as soon as the active flag is set.
        runtime.generation = state.nextSourceGeneration++;
        runtime.nextRefreshAt = now;
    }
    state.chatBroadcastActive = true;
    state.AdvanceRevisions();
    return IntegrationOk(L"Platform Chat broadcast session started.");
}

void EndPlatformChatBroadcastLocked(PlatformChatState& state)
{
    if (!state.chatBroadcastActive)
    {
        return;
    }
    RetainPlatformChatHistoryContextLocked(state);
    state.chatBroadcastActive = false;
    state.automaticQueue.EndSession();
    state.displayQueue.Clear();
    for (auto* history : {&state.chatHistory, &state.paidChatHistory})
    {
        for (PlatformChatMessageSnapshot& message : *history)
        {
            message.isPendingDisplay = false;
            // The display queue is empty now and will release nothing more, so every message is
            // settled here. A paid reply with content becomes published, an unpaid reply does not,
            // and neither does a message without display content.
            message.isPublished = message.hasDisplayContent && (message.isPaid || !message.isReply);
        }
    }
    if (state.temporaryStore)
    {
        state.temporaryStore->CloseKeepingData();
    }
    state.AdvanceRevisions();
}

void ClearPlatformChatSourcesLocked(PlatformChatState& state)
{
    for (auto& [id, runtime] : state.platformChatSources)
    {
        // Connections are closed and tokens wiped one by one first, because clearing the map would
        // merely destroy the entries.
        CloseConnection(runtime.connection);
        Core::Security::SecureClear(runtime.config.accessToken);
    }
    state.platformChatSources.clear();
    // A mutation left pending here would make the next BeginPlatformChatBroadcastLocked refuse to
    // start.
    state.pendingMutation.reset();
    ClearPlatformChatHistoryLocked(state);
    ClearPlatformChatBroadcastSelectionsLocked(state);
    ++state.platformChatRevision;
}

} // namespace Orvex::Native::Integrations
