/*
 * Reads the platform chats of the session and keeps their access tokens fresh. Each provider loop
 * collects the due work items of its kind about once a second under the session lock, reads them
 * with the lock released and takes the lock again to apply the results. YouTube reads get a thread
 * per account and broadcast, while the other kinds are read in turn on the loop's own thread.
 * Between those steps a source may be reconfigured, so work is matched to it by id and generation
 * before it changes anything. The image worker and the automatic chat step follow the same
 * pattern: decide under the lock, call out without it.
 */
#include "foundation/security/EncodingHelpers.h"
#include "runtime/integrations/IntegrationsClock.h"
#include "runtime/integrations/IntegrationsSession.h"
#include "runtime/integrations/chat/PlatformChatSources.h"
#include "runtime/integrations/chat/facebook/FacebookLiveComments.h"
#include "runtime/integrations/chat/linkedin/LinkedInLiveComments.h"
#include "runtime/integrations/chat/relay/RelayChat.h"
#include "runtime/integrations/chat/restream/RestreamChat.h"
#include "runtime/integrations/chat/twitch/TwitchChatLines.h"
#include "runtime/integrations/chat/youtube/YouTubeLiveChat.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

// The chat sources of the session: their configuration, the provider loops that read
// them, the YouTube stream workers, the token renewal shared by an account's sources,
// the chat image worker and the chat broadcast session.
namespace Orvex::Native::Integrations
{
namespace
{

// The limit on YouTube streams one provider loop runs at the same time.
constexpr std::size_t kMaximumStreams = 32;
constexpr std::int64_t kLoopWaitNanoseconds = 1'000'000'000;
constexpr std::uint64_t kRetrySeconds = 10;
constexpr std::uint64_t kVimeoRetrySeconds = 300;
// An Instagram token is renewed once it has 604,800 seconds (seven days) or less to live. A
// renewal attempt blocks the next expiry check for an hour, and a successful one extends that to a
// day.
constexpr std::uint64_t kInstagramExpiryWindowSeconds = 604'800;
constexpr std::uint64_t kTokenRetrySeconds = 3'600;
constexpr std::uint64_t kTokenRenewedSeconds = 86'400;
constexpr std::wstring_view kVimeoText =
    L"Vimeo live chat is available in Vimeo's event player; its public API does not provide live chat messages.";
constexpr std::wstring_view kUnsupportedText = L"Chat provider is not supported.";
constexpr std::wstring_view kUnsupportedKey = L"native.d2310d18db56e03e";
constexpr std::wstring_view kStreamInterruptedKey = L"chat.youtube.stream.interrupted.IntegrationsSession.context1";

// Carries only the id and generation of the item, for work whose source was changed or removed
// while it was under way.
PlatformChatRefreshResult StaleResult(const PlatformChatRefreshWorkItem& item)
{
    PlatformChatRefreshResult result;
    result.generation = item.generation;
    result.sourceId = item.sourceId;
    return result;
}

PlatformChatRefreshResult StatusResult(const PlatformChatRefreshWorkItem& item, std::wstring_view text,
                                       std::wstring_view key, std::uint64_t nextRefreshAt)
{
    PlatformChatRefreshResult result = StaleResult(item);
    result.statusMessage = std::wstring(text);
    result.statusKey = std::wstring(key);
    result.nextRefreshAt = nextRefreshAt;
    return result;
}

// Clears the copy in the work item only; the configured source keeps its own token.
void WipeToken(PlatformChatRefreshWorkItem& item) noexcept
{
    Core::Security::SecureClear(item.config.accessToken);
}

} // namespace

IntegrationStatus IntegrationsSession::ConfigurePlatformChatSources(std::vector<PlatformChatSourceConfig> sources)
{
    NormalizePlatformChatSourceConfigs(sources);
    const std::uint64_t now = IntegrationsUnixSeconds();
    {
        std::lock_guard lock(mutex_);
        ConfigurePlatformChatSourcesLocked(platformChat_, std::move(sources), now);
    }
    // Notified after the lock is released, so a woken thread does not at once block on the mutex.
    platformChatWake_.notify_all();
    return IntegrationOk(L"Platform Chat sources updated.");
}

void IntegrationsSession::SetPlatformChatProfileImageResolver(std::function<std::wstring(const std::wstring&)> resolver)
{
    std::lock_guard lock(mutex_);
    platformChat_.profileImageResolver = std::move(resolver);
    if (!platformChat_.profileImageResolver)
    {
        // Nothing resolves them any more.
        platformChat_.chatImageQueue.clear();
        // Queue and set are emptied together: the image worker unmarks an address only after
        // taking it from the queue, so one left in the set alone would stay marked as queued.
        platformChat_.queuedChatImageUrls.clear();
    }
}

IntegrationStatus IntegrationsSession::BeginPlatformChatBroadcast()
{
    IntegrationStatus status;
    {
        std::lock_guard lock(mutex_);
        status = BeginPlatformChatBroadcastLocked(platformChat_, IntegrationsUnixSeconds());
    }
    platformChatWake_.notify_all();
    return status;
}

bool IntegrationsSession::PlatformChatBroadcastActive() const
{
    std::lock_guard lock(mutex_);
    return platformChat_.chatBroadcastActive;
}

void IntegrationsSession::EndPlatformChatBroadcast()
{
    {
        std::lock_guard lock(mutex_);
        EndPlatformChatBroadcastLocked(platformChat_);
    }
    platformChatWake_.notify_all();
}

// Takes the session lock itself, so it must be called without it. The chat revision moves so that
// readers polling it notice the changed queue state.
void IntegrationsSession::FailAutomaticChat()
{
    std::lock_guard lock(mutex_);
    platformChat_.automaticQueue.FailCommand(CurrentIntegrationsClock().SteadyNanoseconds());
    ++platformChat_.platformChatRevision;
}

// The queue decides under the lock, but the callback runs after it is released, because it may
// call back into the session and the mutex is not recursive.
void IntegrationsSession::RunAutomaticChatStep()
{
    PlatformChatAutomaticQueue::Action action = PlatformChatAutomaticQueue::Action::None;
    bool broadcastActive = false;
    {
        std::lock_guard lock(mutex_);
        // The queue is told about one on-air message, the first entry of the map, or an empty id
        // when nothing is on air.
        const std::wstring onAir =
            platformChat_.onAirMessages.empty() ? std::wstring{} : platformChat_.onAirMessages.begin()->second.messageId;
        action = platformChat_.automaticQueue.Next(CurrentIntegrationsClock().SteadyNanoseconds(), onAir);
        broadcastActive = platformChat_.chatBroadcastActive;
    }
    // A removal goes ahead even after the broadcast has ended, so a message can still be taken off
    // air; showing a new one needs a running broadcast.
    const bool wanted = action == PlatformChatAutomaticQueue::Action::Remove ||
                        (action == PlatformChatAutomaticQueue::Action::Show && broadcastActive);
    if (!wanted || !config_.automaticChatAdvance || stopRequested_.load())
    {
        return;
    }
    try
    {
        config_.automaticChatAdvance();
    }
    catch (...)
    {
        FailAutomaticChat();
    }
}

// Must be called without the session lock: the two YouTube callbacks take it themselves. They also
// refer to `item`, which therefore has to outlive the read.
PlatformChatRefreshResult IntegrationsSession::CallPlatformChatProvider(const PlatformChatRefreshWorkItem& item)
{
    switch (item.config.kind)
    {
    case PlatformChatProviderKind::YouTube:
    {
        // A stream ends for any of three reasons: the session stops, its own loop stops it, or its
        // source no longer has this generation. The flags are tested first because they need no
        // lock.
        const std::function<bool()> shouldStop = [this, &item]
        {
            if (stopRequested_.load() || (item.stopFlag && item.stopFlag->load()))
            {
                return true;
            }
            std::lock_guard lock(mutex_);
            return !PlatformChatWorkIsCurrentLocked(platformChat_, item.sourceId, item.generation);
        };
        // Hands in messages while the read is still going on. The check and the apply share one
        // lock, so the source cannot be reconfigured between them; false tells the reader that the
        // batch was not taken.
        const std::function<bool(PlatformChatRefreshResult)> publish = [this, &item](PlatformChatRefreshResult batch)
        {
            std::lock_guard lock(mutex_);
            if (!PlatformChatWorkIsCurrentLocked(platformChat_, item.sourceId, item.generation))
            {
                return false;
            }
            return ApplyPlatformChatRefreshResultLocked(std::move(batch), IntegrationsUnixSeconds());
        };
        return RefreshYouTubeChatSource(item, shouldStop, publish);
    }
    case PlatformChatProviderKind::Twitch:
        return RefreshTwitchChatSource(item);
    case PlatformChatProviderKind::Facebook:
        return RefreshFacebookChatSource(item);
    case PlatformChatProviderKind::LinkedIn:
        return RefreshLinkedInChatSource(item);
    case PlatformChatProviderKind::Restream:
        return RefreshRestreamChatSource(item);
    case PlatformChatProviderKind::X:
    case PlatformChatProviderKind::Kick:
    case PlatformChatProviderKind::Instagram:
        return RefreshRelayChatSource(item);
    case PlatformChatProviderKind::Vimeo:
        // No request is made; the source just shows the explanation, which is set again after 300
        // seconds.
        return StatusResult(item, kVimeoText, {}, IntegrationsUnixSeconds() + kVimeoRetrySeconds);
    default:
        // A kind outside the provider table.
        return StatusResult(item, kUnsupportedText, kUnsupportedKey, IntegrationsUnixSeconds() + kRetrySeconds);
    }
}

PlatformChatRefreshResult IntegrationsSession::RefreshPlatformChatSource(PlatformChatRefreshWorkItem item)
{
    // Clears both token copies on every way out, including the early returns and an exception from
    // a provider.
    struct TokenGuard
    {
        PlatformChatRefreshWorkItem& item;
        std::wstring fresh;
        ~TokenGuard()
        {
            WipeToken(item);
            Core::Security::SecureClear(fresh);
        }
    } guard{item, {}};

    // Needs the session lock. It is asked again each time the lock is retaken, since the source
    // may have been changed or removed in between, and the `at` lookups below rely on it having
    // just succeeded.
    const auto current = [&] { return PlatformChatWorkIsCurrentLocked(platformChat_, item.sourceId, item.generation); };
    {
        std::lock_guard lock(mutex_);
        if (!current())
        {
            return StaleResult(item);
        }
    }
    const PlatformChatProviderKind kind = item.config.kind;
    PlatformChatRefreshResult result = CallPlatformChatProvider(item);
    // Token renewal applies to these kinds only; Restream, Vimeo and unknown kinds return what the
    // first read gave.
    if (kind != PlatformChatProviderKind::YouTube && kind != PlatformChatProviderKind::Twitch &&
        kind != PlatformChatProviderKind::Kick && kind != PlatformChatProviderKind::Facebook &&
        kind != PlatformChatProviderKind::LinkedIn && kind != PlatformChatProviderKind::X &&
        kind != PlatformChatProviderKind::Instagram)
    {
        result.generation = item.generation;
        return result;
    }

    const std::uint64_t now = IntegrationsUnixSeconds();
    bool expiryDue = false;
    // With now at 1,000,000 the window reaches to 1,604,800: a token expiring at 1,600,000 is due,
    // one expiring at 1,700,000 is not. An expiry of 0 or less counts as unknown; without that
    // test 0 would look long expired.
    if (kind == PlatformChatProviderKind::Instagram && result.connected && item.config.accessTokenExpiresAt > 0 &&
        static_cast<std::uint64_t>(item.config.accessTokenExpiresAt) <= now + kInstagramExpiryWindowSeconds)
    {
        std::lock_guard lock(mutex_);
        if (!current())
        {
            return StaleResult(item);
        }
        if (now >= platformChat_.platformChatSources.at(item.sourceId).nextTokenRefreshAt)
        {
            expiryDue = true;
            // The attempt is claimed for every source sharing this token before the lock is
            // released, so the others do not start a renewal for the same expiry. If the renewal
            // fails, the claim stands and the next expiry attempt waits an hour.
            for (auto& [id, runtime] : platformChat_.platformChatSources)
            {
                if (runtime.config.kind == kind && runtime.config.providerAccountId == item.config.providerAccountId &&
                    runtime.config.accessToken == item.config.accessToken)
                {
                    runtime.nextTokenRefreshAt = now + kTokenRetrySeconds;
                }
            }
        }
    }
    if (!expiryDue && !result.authenticationExpired)
    {
        result.generation = item.generation;
        return result;
    }

    std::function<bool(const PlatformChatSourceConfig&, std::wstring&)> refresher;
    {
        std::lock_guard lock(mutex_);
        if (!current())
        {
            return StaleResult(item);
        }
        // Storing a new token leaves the generation alone, so an item can still be current and yet
        // carry an older token than its source. A differing token is then used as it is, without
        // asking for another renewal.
        const std::wstring& held = platformChat_.platformChatSources.at(item.sourceId).config.accessToken;
        if (!held.empty() && held != item.config.accessToken)
        {
            // Another source of the account renewed it meanwhile.
            guard.fresh = held;
        }
        // Copied under the lock and called without it, since a renewal may take long and would
        // otherwise hold up the whole session.
        refresher = config_.accessTokenRefresher;
    }
    if (guard.fresh.empty())
    {
        if (!refresher)
        {
            result.generation = item.generation;
            return result;
        }
        bool renewed = false;
        try
        {
            renewed = refresher(item.config, guard.fresh);
        }
        catch (...)
        {
            renewed = false;
        }
        // A refresher that fails, throws or gives an empty token leaves the first result standing,
        // with its expired flag if it had one.
        if (!renewed || guard.fresh.empty())
        {
            result.generation = item.generation;
            return result;
        }
    }
    {
        std::lock_guard lock(mutex_);
        if (!current())
        {
            return StaleResult(item);
        }
        const std::wstring& held = platformChat_.platformChatSources.at(item.sourceId).config.accessToken;
        // The lock was free during the renewal, so the source may have received another token
        // meanwhile. That one wins and the token obtained here is cleared; if the source still
        // holds the old token, the new one is kept.
        if (!held.empty() && held != item.config.accessToken && held != guard.fresh)
        {
            Core::Security::SecureClear(guard.fresh);
            guard.fresh = held;
        }
        // Gives the new token to every source of the account that still holds the old one; a
        // source with a different token is left alone. The match reads the old token from the
        // item, so the item must not be wiped before this loop is done.
        for (auto& [id, runtime] : platformChat_.platformChatSources)
        {
            PlatformChatSourceConfig& config = runtime.config;
            if (config.kind == kind && config.accountSubtype == item.config.accountSubtype &&
                config.providerAccountId == item.config.providerAccountId && config.accessToken == item.config.accessToken)
            {
                Core::Security::SecureClear(config.accessToken);
                config.accessToken = guard.fresh;
                if (expiryDue)
                {
                    runtime.nextTokenRefreshAt = now + kTokenRenewedSeconds;
                }
            }
        }
    }
    WipeToken(item);
    item.config.accessToken = guard.fresh;
    // The connection and the joined channel belong to the old token, so the next read has to
    // connect and join again.
    item.connection.reset();
    item.channelJoined = false;
    // Only a refused token needs a second read, which carries on from the chat id and cursor the
    // first one reached. After a renewal for expiry alone the first result was good and is kept.
    // There is no further retry: a second refusal is returned as it is.
    if (result.authenticationExpired)
    {
        item.resolvedChatId = result.resolvedChatId;
        item.readCursor = result.readCursor;
        result = CallPlatformChatProvider(item);
    }
    result.generation = item.generation;
    return result;
}

void IntegrationsSession::PlatformChatProviderLoop(PlatformChatProviderKind kind)
{
    struct Stream
    {
        std::wstring providerAccountId;
        std::wstring broadcastId;
        std::shared_ptr<std::atomic<bool>> stopFlag;
        std::shared_ptr<std::atomic<bool>> finished;
        std::thread thread;

        // The flag is set before the join, which would otherwise wait until the stream ended by
        // itself. The join is required because destroying a joinable std::thread terminates the
        // process.
        ~Stream()
        {
            if (stopFlag)
            {
                stopFlag->store(true);
            }
            if (thread.joinable())
            {
                thread.join();
            }
        }
    };
    std::vector<std::unique_ptr<Stream>> streams;
    // The count is kept within this limit, so adding a stream whose thread already runs never has
    // to reallocate.
    streams.reserve(kMaximumStreams);

    for (;;)
    {
        // Removing a finished stream joins its thread. This happens without the session lock,
        // which stream threads need for their own work.
        std::erase_if(streams, [](const std::unique_ptr<Stream>& stream) { return stream->finished->load(); });
        std::vector<PlatformChatRefreshWorkItem> items;
        {
            IntegrationsClock& clock = CurrentIntegrationsClock();
            std::unique_lock lock(mutex_);
            const std::int64_t deadline = clock.SteadyNanoseconds() + kLoopWaitNanoseconds;
            // A notification before the deadline goes back to waiting, so only a stop ends the
            // wait early and due sources are collected about once a second.
            while (!stopRequested_.load() && clock.SteadyNanoseconds() < deadline)
            {
                clock.WaitUntil(platformChatWake_, lock, deadline);
            }
            if (stopRequested_.load())
            {
                break;
            }
            items = DuePlatformChatSourcesLocked(platformChat_, IntegrationsUnixSeconds(), kind);
        }

        if (kind != PlatformChatProviderKind::YouTube)
        {
            for (PlatformChatRefreshWorkItem& item : items)
            {
                if (stopRequested_.load())
                {
                    break;
                }
                const std::wstring sourceId = item.sourceId;
                const std::uint64_t generation = item.generation;
                PlatformChatRefreshResult result;
                try
                {
                    // The call gets its own copy of the item and wipes that copy's token; the
                    // loop's copy is wiped separately below.
                    result = RefreshPlatformChatSource(item);
                }
                catch (...)
                {
                    // An exception becomes an ordinary result that reports an interrupted
                    // connection and retries in 10 seconds, so one failing source does not end the
                    // loop for the others of its kind.
                    result = PlatformChatRefreshResult{};
                    result.generation = generation;
                    result.sourceId = sourceId;
                    result.statusMessage = std::wstring(kChatConnectionInterruptedText);
                    result.nextRefreshAt = IntegrationsUnixSeconds() + kRetrySeconds;
                }
                {
                    std::lock_guard lock(mutex_);
                    ApplyPlatformChatRefreshResultLocked(std::move(result), IntegrationsUnixSeconds());
                }
                WipeToken(item);
            }
            // After an early break for a stop, the items not yet reached still hold tokens, so all
            // are wiped here; a second wipe does no harm.
            for (PlatformChatRefreshWorkItem& item : items)
            {
                WipeToken(item);
            }
            continue;
        }

        for (PlatformChatRefreshWorkItem& item : items)
        {
            // One stream serves an account and broadcast. Streams started earlier in this same
            // pass count too, so two due items for the same pair start only one thread.
            const bool running =
                std::any_of(streams.begin(), streams.end(),
                            [&](const std::unique_ptr<Stream>& stream)
                            {
                                return stream->providerAccountId == item.config.providerAccountId &&
                                       stream->broadcastId == item.config.broadcastId;
                            });
            if (running || streams.size() >= kMaximumStreams)
            {
                WipeToken(item);
                continue;
            }
            auto stream = std::make_unique<Stream>();
            stream->providerAccountId = item.config.providerAccountId;
            stream->broadcastId = item.config.broadcastId;
            stream->stopFlag = std::make_shared<std::atomic<bool>>(false);
            stream->finished = std::make_shared<std::atomic<bool>>(false);
            item.stopFlag = stream->stopFlag;
            // Saved before the item is moved into the thread's closure, because the failure path
            // below still needs them.
            const std::wstring sourceId = item.sourceId;
            const std::uint64_t generation = item.generation;
            try
            {
                stream->thread = std::thread([this, work = std::move(item), finished = stream->finished]() mutable
                                             { RunPlatformChatStream(std::move(work), std::move(finished)); });
            }
            catch (...)
            {
                WipeToken(item);
                std::lock_guard lock(mutex_);
                // No thread exists to report the failure, so it is written to the source here, and
                // only while the generation matches, so a source reconfigured meanwhile is not
                // marked as interrupted.
                const auto found = platformChat_.platformChatSources.find(sourceId);
                if (found != platformChat_.platformChatSources.end() && found->second.generation == generation)
                {
                    found->second.connected = false;
                    found->second.statusMessage = std::wstring(kChatConnectionInterruptedText);
                    found->second.statusKey = std::wstring(kStreamInterruptedKey);
                    found->second.nextRefreshAt = IntegrationsUnixSeconds() + kRetrySeconds;
                    platformChat_.AdvanceRevisions();
                }
                continue;
            }
            streams.push_back(std::move(stream));
        }
    }
    // The break has already released the session lock, which the stream threads may need in order
    // to finish; joining them while holding it would deadlock.
    streams.clear();
}

// The body of a stream thread. Nothing may escape it, since an exception leaving a thread function
// terminates the process; that is why even the error handling sits in its own try block.
void IntegrationsSession::RunPlatformChatStream(PlatformChatRefreshWorkItem item,
                                                std::shared_ptr<std::atomic<bool>> finished)
{
    const std::wstring sourceId = item.sourceId;
    const std::uint64_t generation = item.generation;
    try
    {
        PlatformChatRefreshResult result = RefreshPlatformChatSource(std::move(item));
        std::lock_guard lock(mutex_);
        // Once a stop is requested the final result is dropped instead of changing the chat state
        // during shutdown.
        if (!stopRequested_.load())
        {
            ApplyPlatformChatRefreshResultLocked(std::move(result), IntegrationsUnixSeconds());
        }
    }
    catch (...)
    {
        try
        {
            std::lock_guard lock(mutex_);
            const auto found = platformChat_.platformChatSources.find(sourceId);
            if (found != platformChat_.platformChatSources.end() && found->second.generation == generation)
            {
                found->second.connected = false;
                found->second.statusMessage = std::wstring(kChatConnectionInterruptedText);
                found->second.statusKey = std::wstring(kStreamInterruptedKey);
                found->second.nextRefreshAt = IntegrationsUnixSeconds() + kRetrySeconds;
                platformChat_.AdvanceRevisions();
            }
        }
        catch (...)
        {
        }
    }
    // Set last, on success and failure alike: the provider loop reads it as leave to join this
    // thread, and by now the session lock is released and no work remains.
    finished->store(true);
}

void IntegrationsSession::PlatformChatImageWorkerLoop()
{
    for (;;)
    {
        std::wstring url;
        std::function<std::wstring(const std::wstring&)> resolver;
        {
            std::unique_lock lock(mutex_);
            // The stop flag is part of the condition, so an empty queue does not keep the worker
            // from ending; it is also tested first, so addresses still queued at a stop are left
            // unresolved.
            platformChat_.chatImageWake.wait(
                lock, [this] { return stopRequested_.load() || !platformChat_.chatImageQueue.empty(); });
            if (stopRequested_.load())
            {
                return;
            }
            url = std::move(platformChat_.chatImageQueue.front());
            platformChat_.chatImageQueue.pop_front();
            // Copied because the resolver can be replaced or removed while this thread calls it
            // without the lock.
            resolver = platformChat_.profileImageResolver;
        }
        std::wstring path;
        if (resolver)
        {
            try
            {
                path = resolver(url);
            }
            catch (...)
            {
                path.clear();
            }
        }
        std::lock_guard lock(mutex_);
        // Unmarked only after the resolver has returned, so the address counts as queued for as
        // long as it is being worked on. This also happens when resolving failed, which leaves it
        // free to be queued again.
        platformChat_.queuedChatImageUrls.erase(url);
        if (!path.empty() && !stopRequested_.load())
        {
            StorePlatformChatImagePathLocked(platformChat_, url, path);
        }
    }
}

} // namespace Orvex::Native::Integrations
