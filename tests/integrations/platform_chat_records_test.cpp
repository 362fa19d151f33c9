/*
 * Pins down the plain records and the provider table of the chat code: display names by kind, the
 * fixed row order, filter labels and default values, plus what copies of a work item share.
 */
#include "runtime/integrations/chat/PlatformChatRecords.h"

#include <gtest/gtest.h>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;

// Casts any number, so values without a provider, such as 10, can be tested too.
PlatformChatProviderKind Kind(std::uint32_t value)
{
    return static_cast<PlatformChatProviderKind>(value);
}

TEST(PlatformChatRecords, DisplayNamesComeFromTheFirstRowOfEachKind)
{
    // Numbers without a provider of their own, here 0, 10 and 0xFFFFFFFF, fall back to Chat.
    const struct
    {
        std::uint32_t kind;
        const wchar_t* name;
    } cases[] = {{0, L"Chat"},     {1, L"YouTube"},  {2, L"Twitch"}, {3, L"Restream"},  {4, L"Kick"},
                 {5, L"Facebook"}, {6, L"Vimeo"},    {7, L"LinkedIn"}, {8, L"X"},       {9, L"Instagram"},
                 {10, L"Chat"},    {0xFFFFFFFF, L"Chat"}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(ProviderDisplayName(Kind(c.kind)), c.name) << c.kind;
    }
}

TEST(PlatformChatRecords, TheAccountTableKeepsItsFixedOrder)
{
    ASSERT_EQ(kPlatformChatProviders.size(), 10U);
    EXPECT_EQ(kPlatformChatProviders[1].accountSubtype, L"YouTubeHlsAccount");
    EXPECT_EQ(kPlatformChatProviders[1].kind, PlatformChatProviderKind::YouTube);
    // The row index is not the kind number: kind 9 is Instagram in the names above, yet its row is
    // 6, and Vimeo, kind 6, has row 7.
    EXPECT_EQ(kPlatformChatProviders[6].kind, PlatformChatProviderKind::Instagram);
    EXPECT_EQ(kPlatformChatProviders[7].kind, PlatformChatProviderKind::Vimeo);
    EXPECT_EQ(kPlatformChatProviders[2].accessTokenSettingKey, L"output.streaming.twitch-access-token");
    EXPECT_EQ(kPlatformChatProviders[9].accountSubtype, L"XAccount");
    EXPECT_EQ(PlatformChatSourceConfig().kind, PlatformChatProviderKind::YouTube);
}

TEST(PlatformChatRecords, SourceFilterLabels)
{
    // The label is platform, dash, source, with the source name trimmed; the ideographic space
    // U+3000 counts as blank. A blank source leaves the platform alone, and an empty platform
    // takes the name of its kind.
    const struct
    {
        const wchar_t* platformName;
        std::uint32_t kind;
        const wchar_t* sourceName;
        const wchar_t* label;
    } cases[] = {
        {L"Twitch", 2, L"  Main \t", L"Twitch - Main"},
        {L"Twitch", 2, L"", L"Twitch"},
        {L"Twitch", 2, L" \u3000 ", L"Twitch"},
        {L"", 5, L"Main", L"Facebook - Main"},
        {L"", 0, L"Main", L"Chat - Main"},
        // A given platform name wins over the kind's.
        {L"Studio", 1, L"Main", L"Studio - Main"},
    };
    for (const auto& c : cases)
    {
        PlatformChatSourceConfig config;
        config.platformName = c.platformName;
        config.kind = Kind(c.kind);
        config.sourceName = c.sourceName;
        EXPECT_EQ(SourceFilterLabel(config), c.label) << c.label;
    }
}

TEST(PlatformChatRecords, CopiesShareTheirConnectionAndCache)
{
    PlatformChatRefreshWorkItem item;
    item.twitchProfileImages = std::make_shared<TwitchProfileImageCache>();
    item.config.accessToken = L"token";
    PlatformChatRefreshWorkItem copy = item;
    // The copy points at the same cache object, so what is stored through one item is found
    // through the other.
    EXPECT_EQ(copy.twitchProfileImages, item.twitchProfileImages);
    EXPECT_EQ(copy.config.accessToken, L"token");
    EXPECT_EQ(item.twitchProfileImages->entries.max_load_factor(), 1.0F);

    PlatformChatRefreshResult result;
    EXPECT_EQ(result.nextRefreshAt, 0U);
    PlatformChatMessageSnapshot message;
    EXPECT_TRUE(message.hasDisplayContent);
    EXPECT_TRUE(message.isPublished);
    EXPECT_FALSE(message.isPendingDisplay);
}

} // namespace
} // namespace Orvex::Tests::Integrations
