/*
 * Decides when chat messages appear. PlatformChatDisplayQueue paces the release of message
 * identities, faster the more are waiting. PlatformChatAutomaticQueue chooses messages to put on
 * air: Offer filters and queues them, Next names the action that is due, and the caller reports it
 * through Committed once carried out, because Next itself takes nothing from the queue.
 * Fingerprints of pending and shown messages keep repeats out, and a non-empty pausedKey_ stops
 * both new offers and new shows. Times are in nanoseconds.
 */
#include "runtime/integrations/chat/PlatformChatQueues.h"

#include "foundation/security/CryptoPrimitives.h"
#include "runtime/integrations/IntegrationsClock.h"

#include <algorithm>

namespace Orvex::Native::Integrations
{
namespace
{

constexpr std::int64_t kNanosecondsPerMillisecond = 1000000;
constexpr std::int64_t kNanosecondsPerSecond = 1000000000;

// The length in front keeps neighbouring fields apart: "ab" and "c" give "2:ab1:c", while "a" and
// "bc" give "1:a2:bc". Plain joining would make both "abc".
void AppendField(std::wstring& text, std::wstring_view value)
{
    text += std::to_wstring(value.size());
    text.push_back(L':');
    text += value;
}

std::wstring_view TrimBlanksTabsAndLines(std::wstring_view text)
{
    const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
    while (!text.empty() && blank(text.front()))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back()))
    {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

void PlatformChatDisplayQueue::Offer(std::wstring identity, std::int64_t now)
{
    // A full queue drops its oldest entry, so the newest message is still accepted.
    if (identities_.size() >= kMaximumWaiting)
    {
        identities_.pop_front();
    }
    // After an idle spell the due time lies in the past and moves up to now. A due time still
    // ahead is kept, so a new arrival cannot shorten the current gap.
    if (nextAt_ == 0 || nextAt_ < now)
    {
        nextAt_ = now;
    }
    identities_.push_back(std::move(identity));
}

std::optional<std::wstring> PlatformChatDisplayQueue::Next(std::int64_t now)
{
    if (identities_.empty() || now < nextAt_)
    {
        return std::nullopt;
    }
    std::wstring identity = std::move(identities_.front());
    identities_.pop_front();
    // Counts what is left after the removal, but at least 8. Up to 8 waiting give a target of 2400
    // / 8 = 300 ms, 12 give 200 ms, and 24 or more give 100 ms.
    const double remaining = static_cast<double>(std::max<std::size_t>(identities_.size(), 8));
    const double target = std::clamp(2400.0 / remaining, 100.0, 300.0);
    // The interval moves at most 25 ms per message, so the pace changes gradually: going from 300
    // to 100 ms takes eight messages.
    intervalMs_ += std::clamp(target - intervalMs_, -25.0, 25.0);
    // Counted from now and not from the missed due time, so a late call is not followed by a
    // burst.
    nextAt_ = now + static_cast<std::int64_t>(intervalMs_) * kNanosecondsPerMillisecond;
    return identity;
}

void PlatformChatDisplayQueue::Clear()
{
    identities_.clear();
    nextAt_ = 0;
    intervalMs_ = kInitialIntervalMs;
}

void PlatformChatDisplayQueue::Remove(std::wstring_view identity)
{
    std::erase_if(identities_, [identity](const std::wstring& waiting) { return waiting == identity; });
}

std::optional<PlatformChatAutomaticQueue::Fingerprint>
PlatformChatAutomaticQueue::FingerprintOf(const PlatformChatMessageSnapshot& message)
{
    std::wstring text;
    AppendField(text, message.platformName);
    // With an author id, the same author repeating the same content gets the same fingerprint.
    // Without one, the message id keeps unknown authors from being taken for each other.
    AppendField(text, message.authorId.empty() ? message.messageId : message.authorId);
    AppendField(text, TrimBlanksTabsAndLines(message.text));
    AppendField(text, message.mediaUrl);
    AppendField(text, message.mediaAltText);
    for (const PlatformChatMessagePartSnapshot& part : message.parts)
    {
        // Text runs are left out because the message text is already a field; splitting it
        // differently does not change the fingerprint.
        if (part.isImage)
        {
            AppendField(text, part.imageUrl);
            AppendField(text, part.altText);
        }
    }
    // Every character as a 32-bit little-endian code unit.
    std::vector<std::byte> bytes(text.size() * 4);
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const auto unit = static_cast<std::uint32_t>(text[i]);
        for (std::size_t b = 0; b < 4; ++b)
        {
            // The byte order is spelled out by shifts, so it does not depend on the machine: "A"
            // becomes 41 00 00 00 in hexadecimal.
            bytes[i * 4 + b] = static_cast<std::byte>((unit >> (8 * b)) & 0xFF);
        }
    }
    Fingerprint digest;
    if (!Platform::Security::Sha256(bytes, digest).succeeded)
    {
        return std::nullopt;
    }
    return digest;
}

void PlatformChatAutomaticQueue::Configure(PlatformChatAutomaticSettings settings)
{
    // Passing the same settings again must not empty the queue or lift a pause.
    if (settings == settings_)
    {
        return;
    }
    settings_ = std::move(settings);
    // Pending messages passed the old filters, so they are dropped. The shown fingerprints stay,
    // so a change of settings does not bring shown messages back.
    pending_.clear();
    pendingFingerprints_.clear();
    pausedKey_.clear();
    if (current_)
    {
        // The message is not forgotten but marked as expired, so that Next can still ask for its
        // removal.
        currentUntil_ = kExpired;
    }
}

void PlatformChatAutomaticQueue::Offer(const PlatformChatMessageSnapshot& message, std::wstring_view sourceLabel)
{
    // Messages offered during a pause are discarded, not kept for later.
    if (!settings_.automatic || !pausedKey_.empty())
    {
        return;
    }
    const std::vector<std::wstring>& filters = settings_.platformFilters;
    if (!filters.empty() && std::find(filters.begin(), filters.end(), sourceLabel) == filters.end())
    {
        return;
    }
    // Type 1 lets only paid messages through and type 2 only members; other values do not filter.
    if ((settings_.messageType == 1 && !message.isPaid) || (settings_.messageType == 2 && !message.isMember))
    {
        return;
    }
    std::optional<Fingerprint> fingerprint = FingerprintOf(message);
    if (!fingerprint)
    {
        FailCommand(CurrentIntegrationsClock().SteadyNanoseconds());
        return;
    }
    if (shownFingerprints_.contains(*fingerprint) || pendingFingerprints_.contains(*fingerprint))
    {
        return;
    }
    // Both fingerprint sets share one limit. Reaching either limit drops this message and pauses
    // the queue, until Configure receives different settings or ResetSession runs.
    if (pending_.size() >= kMaximumPending ||
        pendingFingerprints_.size() + shownFingerprints_.size() >= kMaximumFingerprints)
    {
        pausedKey_ = kAutomaticChatQueueFullKey;
        return;
    }
    pendingFingerprints_.insert(*fingerprint);
    pending_.push_back(Entry{message, std::move(*fingerprint)});
}

PlatformChatAutomaticQueue::Action PlatformChatAutomaticQueue::Next(std::int64_t now, std::wstring_view onAirIdentity)
{
    // Something else on air, or nothing, means the queue's message was already replaced or taken
    // down. It is then forgotten without a Remove, which would hit the wrong message.
    if (current_)
    {
        if (current_->message.messageId == onAirIdentity)
        {
            return now < currentUntil_ ? Action::None : Action::Remove;
        }
        current_.reset();
    }
    // A pause stops new shows only; the removal above still happens.
    if (onAirIdentity.empty() && settings_.automatic && pausedKey_.empty())
    {
        return pending_.empty() ? Action::None : Action::Show;
    }
    return Action::None;
}

void PlatformChatAutomaticQueue::Committed(Action action, std::int64_t now)
{
    if (action == Action::Show)
    {
        // The queue may have been emptied between Next and this call, for example by Configure.
        if (pending_.empty())
        {
            return;
        }
        current_ = std::move(pending_.front());
        pending_.pop_front();
        // Reads the fingerprint from current_, since the front entry has been moved away. Moving
        // it from one set to the other leaves their combined size unchanged.
        pendingFingerprints_.erase(current_->fingerprint);
        shownFingerprints_.insert(current_->fingerprint);
        currentUntil_ = now + static_cast<std::int64_t>(settings_.showSeconds) * kNanosecondsPerSecond;
    }
    else if (action == Action::Remove)
    {
        current_.reset();
    }
}

void PlatformChatAutomaticQueue::ManualSelection(const PlatformChatMessageSnapshot* onAirMessage)
{
    // The operator's choice takes over, so the queue gives up its claim on what is on air and will
    // not time it out.
    current_.reset();
    if (onAirMessage == nullptr)
    {
        return;
    }
    const std::optional<Fingerprint> fingerprint = FingerprintOf(*onAirMessage);
    if (!fingerprint)
    {
        pausedKey_ = kAutomaticChatCommandFailedKey;
        return;
    }
    if (shownFingerprints_.size() >= kMaximumFingerprints)
    {
        pausedKey_ = kAutomaticChatQueueFullKey;
    }
    else
    {
        shownFingerprints_.insert(*fingerprint);
    }
    // The chosen message counts as shown, so a waiting copy is removed and does not appear a
    // second time.
    std::erase_if(pending_, [&](const Entry& entry) { return entry.fingerprint == *fingerprint; });
    pendingFingerprints_.erase(*fingerprint);
}

template <typename Predicate> void PlatformChatAutomaticQueue::RemoveWhere(Predicate predicate)
{
    std::erase_if(pending_, [&](const Entry& entry) {
        if (!predicate(entry.message))
        {
            return false;
        }
        // Releasing the fingerprint lets the same content be queued again later.
        pendingFingerprints_.erase(entry.fingerprint);
        return true;
    });
    if (current_ && predicate(current_->message))
    {
        // Clearing current_ instead would leave the message on air with nothing to ask for its
        // removal.
        currentUntil_ = kExpired;
    }
}

void PlatformChatAutomaticQueue::RemoveMessage(std::wstring_view identity)
{
    RemoveWhere([identity](const PlatformChatMessageSnapshot& message) { return message.messageId == identity; });
}

void PlatformChatAutomaticQueue::RemoveSource(std::wstring_view sourceId)
{
    RemoveWhere([sourceId](const PlatformChatMessageSnapshot& message) { return message.sourceId == sourceId; });
}

void PlatformChatAutomaticQueue::EndSession()
{
    // Unlike ResetSession, this keeps the shown fingerprints and any pause, and lets Next still
    // remove the message on air.
    pending_.clear();
    pendingFingerprints_.clear();
    if (current_)
    {
        currentUntil_ = kExpired;
    }
}

void PlatformChatAutomaticQueue::ResetSession()
{
    pending_.clear();
    pendingFingerprints_.clear();
    shownFingerprints_.clear();
    // Forgets the message on air without requesting its removal.
    current_.reset();
    currentUntil_ = kExpired;
    pausedKey_.clear();
}

void PlatformChatAutomaticQueue::FailCommand(std::int64_t now)
{
    pausedKey_ = kAutomaticChatCommandFailedKey;
    if (current_)
    {
        // The removal becomes due again one second from now, which keeps a failing command from
        // being repeated on every call of Next.
        currentUntil_ = now + kNanosecondsPerSecond;
    }
}

} // namespace Orvex::Native::Integrations
