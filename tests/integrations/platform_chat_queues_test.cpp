/*
 * Checks the two chat queues on times passed in as nanoseconds, so no test waits on a real clock.
 * The display queue hands messages out in order at a pace that follows its backlog. The automatic
 * queue decides what goes on air: Configure switches it on, Offer filters messages into Pending,
 * Next proposes Show or Remove, and Committed reports that the proposal was carried out. Tests
 * that need a message on air get it there through Committed.
 */
#include "foundation/security/CryptoPrimitives.h"
#include "runtime/integrations/chat/PlatformChatQueues.h"

#include <gtest/gtest.h>

#include <string>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;
using Action = PlatformChatAutomaticQueue::Action;

// Times are nanoseconds and IntervalMs is milliseconds, so an interval must be multiplied by kMs
// before it is added to a time.
constexpr std::int64_t kMs = 1000000;
constexpr std::int64_t kSecond = 1000000000;

TEST(PlatformChatQueues, ABurstIsPublishedFirstAtOnceThenFasterThenSlowerAgain)
{
    PlatformChatDisplayQueue queue;
    const std::int64_t start = 5 * kSecond;
    for (int i = 0; i < 30; ++i)
    {
        queue.Offer(L"m" + std::to_wstring(i), start);
    }
    std::int64_t now = start;
    std::vector<double> intervals;
    std::vector<std::int64_t> gaps;
    std::int64_t last = now;
    // Time advances one millisecond per pass. The intervals checked below are whole milliseconds,
    // so a publication falls exactly on a step and gaps can be compared for equality.
    for (int published = 0; published < 30;)
    {
        if (std::optional<std::wstring> next = queue.Next(now))
        {
            EXPECT_EQ(*next, L"m" + std::to_wstring(published));
            gaps.push_back(now - last);
            last = now;
            // Read after Next, this is the wait before the following message: the first
            // publication narrows 250 to 225, and the second message then comes 225 ms later.
            intervals.push_back(queue.IntervalMs());
            ++published;
            // Not again before the interval has passed.
            EXPECT_FALSE(queue.Next(now + static_cast<std::int64_t>(queue.IntervalMs()) * kMs - 1));
        }
        now += kMs;
    }
    EXPECT_EQ(gaps[0], 0);
    // 250 narrows by 25 per message down to 100 while the backlog is large...
    const std::vector<double> narrowing = {225, 200, 175, 150, 125, 100};
    EXPECT_EQ(std::vector<double>(intervals.begin(), intervals.begin() + 6), narrowing);
    EXPECT_EQ(gaps[1], 225 * kMs);
    // ...and widens toward 300 as it falls to eight or fewer.
    EXPECT_EQ(intervals.back(), 300);
    EXPECT_FALSE(queue.Next(now + 3600 * kSecond));

    // Clear also resets the pace: the interval goes from 300 back to 250 and the next publication
    // time to 0.
    queue.Clear();
    EXPECT_EQ(queue.IntervalMs(), 250);
    EXPECT_EQ(queue.NextAt(), 0);
}

TEST(PlatformChatQueues, TheDisplayQueueKeepsTheNewest128)
{
    PlatformChatDisplayQueue queue;
    for (int i = 0; i < 129; ++i)
    {
        queue.Offer(L"m" + std::to_wstring(i), kSecond);
    }
    // m0 to m128 are 129 messages, so the oldest one, m0, gave way to the last.
    ASSERT_EQ(queue.Identities().size(), 128U);
    EXPECT_EQ(queue.Identities().front(), L"m1");
    // Every occurrence of a dropped message goes.
    queue.Offer(L"m5", kSecond);
    // Offering m5 again pushes m1 out and leaves 128 entries, two of them m5. Removing both gives
    // 126.
    queue.Remove(L"m5");
    EXPECT_EQ(queue.Identities().size(), 126U);
    // A queue that idled past its time publishes the next offer at once.
    PlatformChatDisplayQueue idle;
    idle.Offer(L"a", kSecond);
    ASSERT_TRUE(idle.Next(kSecond));
    idle.Offer(L"b", 100 * kSecond);
    EXPECT_EQ(idle.Next(100 * kSecond), L"b");
}

PlatformChatMessageSnapshot Message(std::wstring id, std::wstring author, std::wstring text)
{
    PlatformChatMessageSnapshot message;
    message.platformName = L"YouTube";
    message.messageId = std::move(id);
    message.authorId = std::move(author);
    message.text = std::move(text);
    message.sourceId = L"s1";
    return message;
}

// Settings that are switched on, with ten seconds on air. A messageType of 0 lets every message
// through, 1 paid ones and 2 those of members; an empty filter list accepts any source.
PlatformChatAutomaticSettings On(std::uint32_t messageType = 0, std::vector<std::wstring> filters = {})
{
    PlatformChatAutomaticSettings settings;
    settings.automatic = true;
    settings.showSeconds = 10;
    settings.messageType = messageType;
    settings.platformFilters = std::move(filters);
    return settings;
}

TEST(PlatformChatQueues, TheFingerprintHashesTheLengthPrefixedFields)
{
    PlatformChatMessageSnapshot message = Message(L"id", L"youtube:abc", L" hi ");
    // The fields are platform, author, trimmed text and two that are empty here, each written as
    // length, colon and content. The length counts the trimmed text, so " hi " becomes 2:hi. The
    // message id is absent because an author is given.
    const std::wstring expected = L"7:YouTube11:youtube:abc2:hi0:0:";
    std::vector<std::byte> bytes;
    for (const wchar_t c : expected)
    {
        // Each character is hashed as four bytes, lowest first, so Y (0x59) gives 59 00 00 00.
        // Widening to 32 bits keeps the expected bytes the same whether wchar_t has two bytes or
        // four.
        for (int b = 0; b < 4; ++b)
        {
            bytes.push_back(static_cast<std::byte>((static_cast<std::uint32_t>(c) >> (8 * b)) & 0xFF));
        }
    }
    std::vector<std::byte> digest;
    ASSERT_TRUE(Platform::Security::Sha256(bytes, digest).succeeded);
    EXPECT_EQ(PlatformChatAutomaticQueue::FingerprintOf(message), digest);

    // Without an author the identity tells messages apart; image parts count, text parts not.
    PlatformChatMessageSnapshot anonymous = Message(L"other", L"", L"hi");
    EXPECT_NE(PlatformChatAutomaticQueue::FingerprintOf(anonymous),
              PlatformChatAutomaticQueue::FingerprintOf(Message(L"third", L"", L"hi")));
    PlatformChatMessageSnapshot withText = message;
    withText.parts.push_back({L"hi", L"", L"", false, L""});
    EXPECT_EQ(PlatformChatAutomaticQueue::FingerprintOf(withText), digest);
    PlatformChatMessageSnapshot withImage = message;
    withImage.parts.push_back({L"", L"u", L"a", true, L""});
    EXPECT_NE(PlatformChatAutomaticQueue::FingerprintOf(withImage), digest);
}

TEST(PlatformChatQueues, OffersPassTheSwitchFiltersTypeAndDuplicates)
{
    PlatformChatMessageSnapshot paid = Message(L"p", L"a2", L"money");
    paid.isPaid = true;
    PlatformChatMessageSnapshot member = Message(L"m", L"a3", L"join");
    member.isMember = true;
    const PlatformChatMessageSnapshot text = Message(L"t", L"a1", L"hello");
    const struct
    {
        const char* name;
        PlatformChatAutomaticSettings settings;
        std::wstring label;
        std::vector<std::wstring> queued;
    } cases[] = {
        {"off", PlatformChatAutomaticSettings{}, L"YouTube", {}},
        {"every message", On(), L"YouTube", {L"t", L"p", L"m"}},
        {"paid only", On(1), L"YouTube", {L"p"}},
        {"members only", On(2), L"YouTube", {L"m"}},
        {"filtered source", On(0, {L"Twitch"}), L"YouTube", {}},
        {"named source", On(0, {L"Twitch", L"YouTube"}), L"YouTube", {L"t", L"p", L"m"}},
    };
    for (const auto& c : cases)
    {
        PlatformChatAutomaticQueue queue;
        queue.Configure(c.settings);
        // The casts give the three pointers one type, which the braced list needs for its element
        // type to be deduced.
        for (const PlatformChatMessageSnapshot* message : {&text, static_cast<const PlatformChatMessageSnapshot*>(&paid), static_cast<const PlatformChatMessageSnapshot*>(&member)})
        {
            queue.Offer(*message, c.label);
        }
        std::vector<std::wstring> queued;
        for (const PlatformChatAutomaticQueue::Entry& entry : queue.Pending())
        {
            queued.push_back(entry.message.messageId);
        }
        EXPECT_EQ(queued, c.queued) << c.name;
    }

    PlatformChatAutomaticQueue queue;
    queue.Configure(On());
    queue.Offer(Message(L"1", L"viewer", L"same"), L"YouTube");
    queue.Offer(Message(L"2", L"viewer", L" same\t"), L"YouTube");
    queue.Offer(Message(L"3", L"someone else", L"same"), L"YouTube");
    // Messages 1 and 2 have different ids but the same author and, once trimmed, the same text, so
    // the second is dropped as a duplicate. Message 3 differs by author and stays.
    ASSERT_EQ(queue.Pending().size(), 2U);
    EXPECT_EQ(queue.Pending()[1].message.messageId, L"3");
}

TEST(PlatformChatQueues, ShowRemoveAndManualMessages)
{
    PlatformChatAutomaticQueue queue;
    queue.Configure(On());
    queue.Offer(Message(L"1", L"a", L"one"), L"YouTube");
    queue.Offer(Message(L"2", L"b", L"two"), L"YouTube");
    // A message put on air by hand is never replaced.
    EXPECT_EQ(queue.Next(0, L"manual"), Action::None);
    // The second argument names what is on air now; empty means nothing is.
    EXPECT_EQ(queue.Next(0, L""), Action::Show);
    queue.Committed(Action::Show, kSecond);
    ASSERT_TRUE(queue.Current());
    EXPECT_EQ(queue.Current()->message.messageId, L"1");
    // Shown at 1 s for 10 s, the message ends at 11 s. One nanosecond earlier it still stays; at
    // exactly 11 s it is due.
    EXPECT_EQ(queue.Next(11 * kSecond - 1, L"1"), Action::None);
    EXPECT_EQ(queue.Next(11 * kSecond, L"1"), Action::Remove);
    queue.Committed(Action::Remove, 11 * kSecond);
    EXPECT_FALSE(queue.Current());

    // Shown once: the same message offered again stays out.
    queue.Offer(Message(L"1", L"a", L"one"), L"YouTube");
    EXPECT_EQ(queue.Pending().size(), 1U);

    // Shown by hand: it leaves the queue and counts as shown.
    const PlatformChatMessageSnapshot second = Message(L"2", L"b", L"two");
    queue.ManualSelection(&second);
    EXPECT_TRUE(queue.Pending().empty());
    queue.Offer(second, L"YouTube");
    EXPECT_TRUE(queue.Pending().empty());

    // Committed(Show) with nothing pending changes nothing.
    queue.Committed(Action::Show, 20 * kSecond);
    EXPECT_FALSE(queue.Current());
}

TEST(PlatformChatQueues, EndingRemovingAndReconfiguringExpireTheMessageOnAir)
{
    // Returns a queue with message 1 on air since time 0 and message 2 pending. Message 1 would
    // normally stay for 10 s, so a Remove at 1 s shows that the call under test ended it early.
    const auto showing = [] {
        PlatformChatAutomaticQueue queue;
        queue.Configure(On());
        queue.Offer(Message(L"1", L"a", L"one"), L"YouTube");
        queue.Offer(Message(L"2", L"b", L"two"), L"YouTube");
        queue.Committed(Action::Show, 0);
        return queue;
    };
    const struct
    {
        const char* name;
        void (*apply)(PlatformChatAutomaticQueue&);
        // Message 2 outlives the removal of message 1 alone. It goes with the source, since both
        // come from s1, and also with a session end or changed settings.
        std::size_t pendingAfter;
    } cases[] = {
        {"end session", [](PlatformChatAutomaticQueue& q) { q.EndSession(); }, 0},
        {"remove message", [](PlatformChatAutomaticQueue& q) { q.RemoveMessage(L"1"); }, 1},
        {"remove source", [](PlatformChatAutomaticQueue& q) { q.RemoveSource(L"s1"); }, 0},
        {"new settings", [](PlatformChatAutomaticQueue& q) { q.Configure(On(1)); }, 0},
    };
    for (const auto& c : cases)
    {
        PlatformChatAutomaticQueue queue = showing();
        c.apply(queue);
        EXPECT_EQ(queue.Next(kSecond, L"1"), Action::Remove) << c.name;
        EXPECT_EQ(queue.Pending().size(), c.pendingAfter) << c.name;
    }
    // The same settings again change nothing.
    PlatformChatAutomaticQueue same = showing();
    same.Configure(On());
    EXPECT_EQ(same.Next(kSecond, L"1"), Action::None);
    EXPECT_EQ(same.Pending().size(), 1U);
    // A message from another source stays.
    PlatformChatAutomaticQueue other = showing();
    other.RemoveSource(L"s2");
    EXPECT_EQ(other.Next(kSecond, L"1"), Action::None);
}

TEST(PlatformChatQueues, TheThousandAndFirstPendingMessagePauses)
{
    PlatformChatAutomaticQueue queue;
    queue.Configure(On());
    for (int i = 0; i < 1001; ++i)
    {
        // Ids and authors differ per message, because equal author and text would count as
        // duplicates and the queue would not fill.
        queue.Offer(Message(L"m" + std::to_wstring(i), L"a" + std::to_wstring(i), L"x"), L"YouTube");
    }
    EXPECT_EQ(queue.Pending().size(), 1000U);
    EXPECT_EQ(queue.PausedKey(), L"platformChat.auto.queueFull");
    // While paused the queue proposes nothing, although 1000 messages wait and nothing is on air.
    EXPECT_EQ(queue.Next(0, L""), Action::None);
    queue.Offer(Message(L"late", L"late", L"x"), L"YouTube");
    EXPECT_EQ(queue.Pending().size(), 1000U);
    // Turning it off and on is the way out.
    queue.Configure(PlatformChatAutomaticSettings{});
    queue.Configure(On());
    EXPECT_TRUE(queue.PausedKey().empty());
    EXPECT_TRUE(queue.Pending().empty());
    // This message was refused during the pause and is accepted now, so a refused offer does not
    // count as seen.
    queue.Offer(Message(L"late", L"late", L"x"), L"YouTube");
    EXPECT_EQ(queue.Next(0, L""), Action::Show);

    queue.ResetSession();
    EXPECT_TRUE(queue.Pending().empty());
    EXPECT_EQ(queue.ShownCount(), 0U);
}

TEST(PlatformChatQueues, PlatformFiltersNormalizeAgainstTheConfiguredSources)
{
    const struct
    {
        // The result follows the order of the available sources and holds a name once. One name
        // that is no longer available empties the whole list instead of leaving the rest, and an
        // empty list accepts any source: {A, Gone} against {A, B} becomes {}.
        std::vector<std::wstring> filters;
        std::vector<std::wstring> available;
        std::vector<std::wstring> result;
    } cases[] = {
        {{}, {L"A"}, {}},
        {{L"B", L"A", L"B"}, {L"A", L"B"}, {L"A", L"B"}},
        {{L"A", L"Gone"}, {L"A", L"B"}, {}},
        {{L"A"}, {}, {}},
    };
    for (const auto& c : cases)
    {
        PlatformChatAutomaticSettings settings = On(0, c.filters);
        settings.NormalizePlatforms(c.available);
        EXPECT_EQ(settings.platformFilters, c.result);
    }
}

} // namespace
} // namespace Orvex::Tests::Integrations
