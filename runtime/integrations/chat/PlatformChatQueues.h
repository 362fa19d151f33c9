#pragma once

#include "runtime/integrations/PlatformChatAutomaticSettings.h"
#include "runtime/integrations/chat/PlatformChatRecords.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The two queues between arriving chat messages and the screen. The display queue paces
// ordinary messages into view at an interval that follows the backlog; the automatic
// queue puts published messages on air one by one for a fixed show time. Both are plain
// members of the integrations session, used only under its mutex. Times are steady-clock
// nanoseconds of the integrations clock.
namespace Orvex::Native::Integrations
{

class PlatformChatDisplayQueue
{
public:
    static constexpr std::size_t kMaximumWaiting = 128;
    static constexpr double kInitialIntervalMs = 250.0;

    // Drops the oldest identity when 128 wait; an idle queue publishes its next at once.
    void Offer(std::wstring identity, std::int64_t now);
    // The oldest identity once its time has come; then the interval moves by at most
    // 25 ms toward 2400 / max(waiting, 8) ms, kept within 100 to 300 ms.
    std::optional<std::wstring> Next(std::int64_t now);
    void Clear();
    // Every waiting occurrence of `identity` (the history dropped that message).
    void Remove(std::wstring_view identity);

    const std::deque<std::wstring>& Identities() const noexcept { return identities_; }
    double IntervalMs() const noexcept { return intervalMs_; }
    // 0 while unset.
    std::int64_t NextAt() const noexcept { return nextAt_; }

private:
    std::deque<std::wstring> identities_;
    std::int64_t nextAt_ = 0;
    double intervalMs_ = kInitialIntervalMs;
};

inline constexpr std::wstring_view kAutomaticChatQueueFullKey = L"platformChat.auto.queueFull";
inline constexpr std::wstring_view kAutomaticChatCommandFailedKey = L"platformChat.auto.commandFailed";

class PlatformChatAutomaticQueue
{
public:
    using Fingerprint = std::vector<std::byte>;

    static constexpr std::size_t kMaximumPending = 1000;
    static constexpr std::size_t kMaximumFingerprints = 100000;

    struct Entry
    {
        PlatformChatMessageSnapshot message;
        Fingerprint fingerprint;
    };

    enum class Action : std::uint32_t
    {
        None = 0,
        Show = 1,
        Remove = 2,
    };

    // New settings empty the queue, end a pause and expire the message on air; the same
    // settings change nothing.
    void Configure(PlatformChatAutomaticSettings settings);
    // Queues a published message that passes the switch, the pause, the source filter and
    // the message type, once per fingerprint.
    void Offer(const PlatformChatMessageSnapshot& message, std::wstring_view sourceLabel);
    // What the automatic chat should do next, given the identity of the message on air
    // (empty for none). A message it did not put on air is never touched.
    Action Next(std::int64_t now, std::wstring_view onAirIdentity);
    // The mutation prepared for `action` has been committed.
    void Committed(Action action, std::int64_t now);
    // A manual mutation was committed with this message now on air (or none): it counts
    // as shown and leaves the queue.
    void ManualSelection(const PlatformChatMessageSnapshot* onAirMessage);
    void RemoveMessage(std::wstring_view identity);
    void RemoveSource(std::wstring_view sourceId);
    // Pending entries go; a message on air expires. What was shown and a pause stay.
    void EndSession();
    // Everything goes, a pause included.
    void ResetSession();
    // Pauses with "platformChat.auto.commandFailed"; a message on air stays one second
    // more.
    void FailCommand(std::int64_t now);

    // SHA-256 of the length-prefixed platform name, author (or identity), trimmed text,
    // media and image parts: one viewer repeating a text has one fingerprint.
    static std::optional<Fingerprint> FingerprintOf(const PlatformChatMessageSnapshot& message);

    const PlatformChatAutomaticSettings& Settings() const noexcept { return settings_; }
    const std::wstring& PausedKey() const noexcept { return pausedKey_; }
    const std::optional<Entry>& Current() const noexcept { return current_; }
    const std::deque<Entry>& Pending() const noexcept { return pending_; }
    std::size_t ShownCount() const noexcept { return shownFingerprints_.size(); }

private:
    static constexpr std::int64_t kExpired = INT64_MIN;

    template <typename Predicate> void RemoveWhere(Predicate predicate);

    PlatformChatAutomaticSettings settings_;
    std::deque<Entry> pending_;
    std::set<Fingerprint> pendingFingerprints_;
    std::set<Fingerprint> shownFingerprints_;
    std::optional<Entry> current_;
    std::int64_t currentUntil_ = kExpired;
    std::wstring pausedKey_;
};

} // namespace Orvex::Native::Integrations
