// The live chat source's settings, card limit, sample chat and presentation clock.
#include "runtime/integrations/chat/PlatformChatHistory.h"
#include "runtime/motionsources/LiveChatSourceSettings.h"
#include "tests/motionsources/support/MotionSourcesFixture.h"

#include <gtest/gtest.h>

namespace Orvex::Tests::MotionSources
{
namespace
{

namespace M = Native::Motion;
namespace S = Native::Motion::Sources;
namespace I = Native::Integrations;

// The table probes the limits from both sides where it can, for example card width 15 and 16 or
// gap 256 and 257. A value of the wrong type is refused, not converted: the text "600" is no width
// and the integer 1 is no flag. Unknown keys pass unnoticed.
TEST(LiveChatProviderSettings, EachSettingIsCheckedAgainstItsRange)
{
    struct Case
    {
        std::string name;
        SourceProviderSettings settings;
        bool ok;
    };
    const std::vector<Case> cases{
        {"nothing", {}, true},
        {"width 1 and 8192", {Int(L"width", 1), Int(L"height", 8192)}, true},
        {"width 0", {Int(L"width", 0)}, false},
        {"width 8193", {Int(L"width", 8193)}, false},
        {"width as text", {Text(L"width", L"600")}, false},
        {"card width 15", {Int(L"chat.cardWidth", 15)}, false},
        {"card width 16", {Int(L"chat.cardWidth", 16)}, true},
        {"card gap 256", {Int(L"chat.cardGap", 256)}, true},
        {"card gap 257", {Int(L"chat.cardGap", 257)}, false},
        {"maximum 101", {Int(L"chat.maximumMessages", 101)}, false},
        {"lifetime 3601", {Int(L"chat.lifetimeSeconds", 3601)}, false},
        {"lifetime -1", {Int(L"chat.lifetimeSeconds", -1)}, false},
        {"unique as integer", {Int(L"chat.uniqueOnly", 1)}, false},
        {"search 1024", {Text(L"chat.searchText", std::wstring(1024, L'a'))}, true},
        {"search 1025", {Text(L"chat.searchText", std::wstring(1025, L'a'))}, false},
        {"direction Up", {Text(L"chat.direction", L"Up")}, false},
        {"direction sideways", {Text(L"chat.direction", L"sideways")}, false},
        {"direction right", {Text(L"chat.direction", L"right")}, true},
        {"empty template", {Text(L"templateId", L"")}, false},
        {"unknown key", {Flag(L"chat.somethingElse", true), Text(L"other", L"x")}, true},
        // The direction is judged after the whole list: the later entry wins.
        {"a later direction mends", {Text(L"chat.direction", L"Up"), Text(L"chat.direction", L"down")}, true},
        {"a later direction spoils", {Text(L"chat.direction", L"down"), Text(L"chat.direction", L"Up")}, false},
        {"later valid after valid", {Int(L"width", 100), Int(L"width", 200)}, true},
    };
    for (const Case& test : cases)
    {
        // Fresh settings for each case, so that nothing read by one case reaches the next.
        S::LiveChatSourceSettings settings;
        const auto result = S::ReadLiveChatSourceSettings(test.settings, settings);
        EXPECT_EQ(result.Succeeded(), test.ok) << test.name;
        if (!test.ok)
        {
            // Each refusal gives the same code, key and text, so a caller cannot tell from them
            // which setting was wrong.
            EXPECT_EQ(result.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << test.name;
            EXPECT_EQ(result.messageKey, L"liveChat.invalidSettings") << test.name;
            EXPECT_EQ(result.message, L"Check the chat template and stacking values, then try again.") << test.name;
        }
    }
    // Reads real values back: the second width replaces the first, and fields without an entry
    // keep their defaults, such as the free messages and the template id below.
    S::LiveChatSourceSettings read;
    ASSERT_TRUE(
        S::ReadLiveChatSourceSettings({Int(L"width", 100), Int(L"width", 200), Flag(L"chat.showPaidMessages", false),
                                       Text(L"chat.platformName", L"Twitch")},
                                      read)
            .Succeeded());
    EXPECT_EQ(read.width, 200U);
    EXPECT_FALSE(read.filter.showPaidMessages);
    EXPECT_TRUE(read.filter.showFreeMessages);
    EXPECT_EQ(read.filter.platformName, L"Twitch");
    EXPECT_EQ(read.templateId, L"orvex-built-in-live-chat-Studio");
}

// A stack of n cards takes n card lengths and n - 1 gaps. A 1920 x 1080 template at card width 580
// is 327 high, so on a canvas 1080 high three cards take 3 * 327 + 2 * 10 = 1001 and a fourth
// would need 1338. Sideways, only one card of 580 fits in 600.
TEST(LiveChatProviderSettings, TheCardLimitIsWhatFitsAlongTheStack)
{
    struct Case
    {
        std::string name;
        std::uint32_t templateWidth;
        std::uint32_t templateHeight;
        std::wstring direction;
        std::uint32_t gap;
        std::uint32_t maximum;
        std::uint32_t limit;
    };
    // A configured maximum replaces the computed figure, even where fewer cards fit. A template
    // without a size counts as one pixel high: 99 cards and 98 gaps of 10 take 1079 of 1080.
    // Without a gap 1080 cards would fit, so 512 is the ceiling.
    const std::vector<Case> cases{
        {"1920 x 1080 up", 1920, 1080, L"up", 10, 0, 3},       {"580 x 120 up", 580, 120, L"up", 10, 0, 8},
        {"1920 x 1080 right", 1920, 1080, L"right", 10, 0, 1}, {"a configured maximum", 1920, 1080, L"up", 10, 7, 7},
        {"zero-sized, no gap", 0, 0, L"up", 0, 0, 512},        {"zero-sized, gap 10", 0, 0, L"up", 10, 0, 99},
    };
    for (const Case& test : cases)
    {
        M::MotionTemplateDocumentSnapshot document;
        document.Width = test.templateWidth;
        document.Height = test.templateHeight;
        // Canvas and card size stay at their defaults, 600 x 1080 and a card width of 580; the
        // expected limits depend on them.
        S::LiveChatSourceSettings settings;
        settings.maximumMessages = test.maximum;
        settings.direction = test.direction;
        settings.cardGap = test.gap;
        EXPECT_EQ(S::LiveChatCandidateLimit(document, settings), test.limit) << test.name;
    }
}

TEST(LiveChatProviderSettings, TheDemoFeedCyclesItsRowsOldestFirst)
{
    S::LiveChatSourceSettings settings;
    settings.maximumMessages = 20;
    const std::filesystem::path root = "/opt/orvex";
    // The step counts from zero, so step 9 gives ten messages. The maximum of 20 is high enough to
    // cut none of them.
    const auto feed = S::BuildLiveChatDemoFeed(settings, 9, 1000, root);
    ASSERT_EQ(feed.size(), 10U);
    const std::vector<std::wstring> authors{L"Demo viewer", L"Demo moderator", L"Demo owner",  L"Demo member",
                                            L"Demo viewer", L"Demo viewer",    L"Demo member", L"Demo viewer",
                                            L"Demo viewer", L"Demo moderator"};
    for (std::size_t index = 0; index < feed.size(); ++index)
    {
        EXPECT_EQ(feed[index].messageId, std::to_wstring(9'000'000'000'000'000ull + index));
        EXPECT_EQ(feed[index].authorName, authors[index]) << index;
        // Messages are 0.8 s apart and the time is cut to whole seconds: number 1 still has 1000,
        // number 2 has 1001 and number 9 has 1007.
        EXPECT_EQ(feed[index].createdAt, 1000 + (8 * index) / 10);
    }
    EXPECT_EQ(feed[4].kind, I::PlatformChatMessageKind::SuperChat);
    EXPECT_EQ(feed[4].paymentLabel, L"$5.00");
    EXPECT_TRUE(feed[6].isPaid);
    EXPECT_EQ(feed[0].authorProfileImageUrl, L"/opt/orvex/Resources/Guest/ProfessionalGuestPlaceholder.png");
    EXPECT_NE(feed[0].channelImagePath, feed[1].channelImagePath) << "Twitch on even, YouTube on odd numbers";

    // Step 0 already holds the first message, so the demo does not begin with an empty feed.
    const auto one = S::BuildLiveChatDemoFeed(settings, 0, 0, root);
    ASSERT_EQ(one.size(), 1U);
    EXPECT_EQ(one[0].messageId, L"9000000000000000");

    // The target count keeps the newest.
    settings.maximumMessages = 3;
    // Of the messages 0 to 9 the last three stay, still oldest first, so the front one is number
    // 7.
    const auto newest = S::BuildLiveChatDemoFeed(settings, 9, 0, root);
    ASSERT_EQ(newest.size(), 3U);
    EXPECT_EQ(newest.front().messageId, L"9000000000000007");

    settings.maximumMessages = 20;
    settings.filter.showPaidMessages = false;
    // Step 15 covers sixteen messages, with paid ones such as number 6 among them until the filter
    // takes them out.
    for (const auto& message : S::BuildLiveChatDemoFeed(settings, 15, 0, root))
        EXPECT_FALSE(message.isPaid) << Narrow(message.messageId);
}

TEST(LiveChatProviderSettings, UniqueOnlyKeepsOneOfEachRepeatedFreeMessage)
{
    S::LiveChatSourceSettings settings;
    settings.maximumMessages = 50;
    settings.filter.uniqueOnly = true;
    // Step 23 gives 24 messages, fewer than the maximum of 50, so only the uniqueness rule can
    // remove any. The 12 paid ones stay and the 12 free ones shrink to four at most.
    const auto feed = S::BuildLiveChatDemoFeed(settings, 23, 0, "/opt/orvex");
    std::size_t free = 0;
    std::size_t paid = 0;
    for (const auto& message : feed)
        (message.isPaid ? paid : free) += 1;
    EXPECT_LE(free, 4U);
    EXPECT_EQ(paid, 12U) << "paid rows always survive the uniqueness rule";
}

TEST(LiveChatProviderSettings, ThePresentationClockCountsOnlyPresentedTime)
{
    S::LiveChatPresentationClock clock;
    // The first presented update only sets the starting point: it returns true and adds no time,
    // although the clock already reads 10.
    EXPECT_TRUE(clock.Update(10, true));
    EXPECT_FALSE(clock.Update(12.5, true));
    EXPECT_DOUBLE_EQ(clock.presentedSeconds, 2.5);
    // The time from 12.5 to 20 is dropped, because the update that ends it is not presented.
    EXPECT_FALSE(clock.Update(20, false));
    EXPECT_DOUBLE_EQ(clock.presentedSeconds, 2.5);
    // Presentation begins anew, so the result is true again. The pause up to 30 adds nothing, and
    // the sum from before is kept, not reset.
    EXPECT_TRUE(clock.Update(30, true));
    EXPECT_DOUBLE_EQ(clock.presentedSeconds, 2.5);
    EXPECT_FALSE(clock.Update(29, true));
    EXPECT_DOUBLE_EQ(clock.presentedSeconds, 2.5) << "a step back counts as nothing";
}

} // namespace
} // namespace Orvex::Tests::MotionSources
