/*
 * Checks what EnrichPlatformChatDisplayLocked writes into a message from the state around it, and
 * which texts PlatformChatHasMention accepts. The moderation table builds a new state and message
 * for each row, so rows cannot affect one another. The channel test instead keeps one
 * ChannelDetailsState and changes it step by step, enriching a copy of the same message each time;
 * its expectations therefore depend on the order of the steps, while the message itself keeps its
 * starting values.
 */
#include "runtime/integrations/chat/PlatformChatEnrichment.h"
#include "runtime/integrations/chat/PlatformChatHistory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;

constexpr std::uint32_t kDelete = kPlatformChatDisplayCanDelete;
constexpr std::uint32_t kAll = kPlatformChatDisplayCanDelete | kPlatformChatDisplayCanTimeoutOrBan |
                               kPlatformChatDisplayCanAddModerator;
constexpr std::uint32_t kKept = kPlatformChatDisplayRepeated | kPlatformChatDisplayFavorite;

// Rows fill this aggregate by position, and the defaults at the end let a row stop after expected.
// A new field belongs after broadcastId; placed earlier, it would shift the values in the rows.
struct Case
{
    const char* name;
    PlatformChatProviderKind kind;
    std::wstring scope;
    std::wstring platformMessageId;
    std::wstring authorId;
    std::uint32_t expected;
    bool moderator = false;
    bool connected = true;
    bool active = true;
    // Broadcast of the source. The message is on b-1 in each row, so L"b-2" is what makes the two
    // disagree.
    std::wstring broadcastId = L"b-1";
};

TEST(PlatformChatEnrichment, ModerationFollowsTheConnectedAccountsScopesAndTheAuthor)
{
    const std::wstring forceSsl = L"https://www.googleapis.com/auth/youtube.force-ssl";
    // Made of digits alone, so its length is the only thing that can turn this row's result to 0.
    const std::wstring digits65(65, L'7');
    // A result of kDelete alone means that the message can be addressed but its author cannot be
    // acted on: the author is a moderator, or the author id lacks its platform prefix, or the X
    // author id is not a number. An unusable message id gives 0 instead, because then nothing can
    // be deleted either.
    const std::vector<Case> cases = {
        {"force-ssl in capitals", PlatformChatProviderKind::YouTube,
         L"openid HTTPS://WWW.GOOGLEAPIS.COM/AUTH/YOUTUBE.FORCE-SSL", L"m1", L"youtube:UCa", kAll},
        {"listed with commas", PlatformChatProviderKind::YouTube, L"openid,https://www.googleapis.com/auth/youtube",
         L"m1", L"youtube:UCa", kAll},
        {"read only", PlatformChatProviderKind::YouTube, L"https://www.googleapis.com/auth/youtube.readonly", L"m1",
         L"youtube:UCa", 0},
        {"moderator author", PlatformChatProviderKind::YouTube, forceSsl, L"m1", L"youtube:UCa", kDelete, true},
        {"author without prefix", PlatformChatProviderKind::YouTube, forceSsl, L"m1", L"UCa", kDelete},
        {"no platform id", PlatformChatProviderKind::YouTube, forceSsl, L"", L"youtube:UCa", 0},
        {"not connected", PlatformChatProviderKind::YouTube, forceSsl, L"m1", L"youtube:UCa", 0, false, false},
        {"other broadcast", PlatformChatProviderKind::YouTube, forceSsl, L"m1", L"youtube:UCa", 0, false, true, true,
         L"b-2"},
        {"inactive", PlatformChatProviderKind::YouTube, forceSsl, L"m1", L"youtube:UCa", 0, false, true, false},
        {"X", PlatformChatProviderKind::X, L"tweet.read broadcast.write", L"123", L"x:42", kAll},
        {"X id with a letter", PlatformChatProviderKind::X, L"broadcast.write", L"12a", L"x:42", 0},
        {"X id of 65 digits", PlatformChatProviderKind::X, L"broadcast.write", digits65, L"x:42", 0},
        {"X author with a letter", PlatformChatProviderKind::X, L"broadcast.write", L"123", L"x:12a", kDelete},
        {"X without the scope", PlatformChatProviderKind::X, L"tweet.read", L"123", L"x:42", 0},
    };
    for (const Case& test : cases)
    {
        PlatformChatState state;
        state.chatBroadcastActive = test.active;
        // The map creates the entry here. The message below is not given this key as its sourceId,
        // so account, kind and broadcast are what connect the two.
        PlatformChatSourceRuntime& source = state.platformChatSources[L"a|out"];
        source.config.kind = test.kind;
        source.config.providerAccountId = L"acc";
        source.config.providerAccountScope = test.scope;
        source.config.broadcastId = test.broadcastId;
        source.connected = test.connected;

        PlatformChatMessageSnapshot message;
        message.providerKind = test.kind;
        // The prefix and account keep messageId filled even when platformMessageId is empty, so
        // the "no platform id" row depends on the platform id and not on a missing identity.
        message.messageId = (test.kind == PlatformChatProviderKind::YouTube ? L"youtube:acc:" : L"x:acc:") +
                            test.platformMessageId;
        message.platformMessageId = test.platformMessageId;
        message.providerAccountId = L"acc";
        message.broadcastId = L"b-1";
        message.authorId = test.authorId;
        message.isModerator = test.moderator;
        // The moderation bits start out set, so a row expecting 0 proves that old permissions are
        // taken away. The repeated and favorite bits must come through unchanged in each row.
        message.displayFlags = kAll | kKept;
        EnrichPlatformChatDisplayLocked(state, message);
        EXPECT_EQ(message.displayFlags, test.expected | kKept) << test.name;
    }
}

TEST(PlatformChatEnrichment, AMentionIsAnAtSignThatStartsAWord)
{
    const std::vector<std::pair<std::wstring, bool>> cases = {
        {L"@ann hi", true},         {L"mail me@ann.test", false}, {L"(@_x)", true},      {L"hi @_x", true},
        {L"@ ann", false},          {L"@!", false},               {L"hi @", false},      {L"@", false},
        {L"x \u00E9@\u00E9", false}, {L"@\u00E9t\u00E9", true},    {L"@\u2014", false},   {L"say:@bo", true},
        {L"\"@bo\"", true},         {L"a\u3000@bo", true},        {L"@\u3001", false},   {L"", false},
    };
    for (const auto& [text, mentions] : cases)
    {
        // The failure label cuts each wide character down to a char, which garbles the accented
        // rows in the output but has no effect on the comparison.
        EXPECT_EQ(PlatformChatHasMention(text), mentions) << std::string(text.begin(), text.end());
    }
}

} // namespace
} // namespace Orvex::Tests::Integrations

namespace Orvex::Tests::Integrations
{
namespace
{

using namespace Orvex::Native::Integrations;

// A YouTube source of layout-a/profile-a on broadcast b-1 and a message it delivered.
struct ChannelDetailsState
{
    ChannelDetailsState()
    {
        state.chatBroadcastActive = true;
        PlatformChatSourceRuntime runtime;
        runtime.config.kind = PlatformChatProviderKind::YouTube;
        runtime.config.sourceId = L"layout-a|profile-a";
        runtime.config.layoutId = L"layout-a";
        runtime.config.outputProfileId = L"profile-a";
        runtime.config.providerAccountId = L"UCme";
        runtime.config.broadcastId = L"b-1";
        runtime.config.platformName = L"YouTube";
        runtime.config.sourceName = L"Main";
        state.platformChatSources[runtime.config.sourceId] = runtime;
        message.providerKind = PlatformChatProviderKind::YouTube;
        message.sourceId = L"layout-a|profile-a";
        message.providerAccountId = L"UCme";
        message.broadcastId = L"b-1";
        message.sourceLabel = L"YouTube - Main";
        // Marker values: seeing them again after enrichment shows that the field was not written.
        message.channelName = L"before";
        message.channelImagePath = L"/before.png";
    }

    // Rows are appended, and the first match wins, so the order of the calls is part of what a
    // test expects. The test later reaches the rows by index in that order.
    LiveBroadcastMetrics& AddRow(std::wstring layout, std::wstring handle, std::wstring image)
    {
        LiveBroadcastMetrics row;
        row.kind = PlatformChatProviderKind::YouTube;
        row.providerAccountId = L"UCme";
        row.providerAccountHandle = std::move(handle);
        row.layoutId = std::move(layout);
        row.outputProfileId = L"profile-a";
        row.broadcastId = L"b-1";
        row.channelImageUrl = std::move(image);
        state.liveMetrics.push_back(std::move(row));
        return state.liveMetrics.back();
    }

    // Works on a copy, so each call starts from the marker values again and no earlier enrichment
    // can be mistaken for the present one.
    PlatformChatMessageSnapshot Enriched() const
    {
        PlatformChatMessageSnapshot copy = message;
        EnrichPlatformChatDisplayLocked(state, copy);
        return copy;
    }

    PlatformChatState state;
    PlatformChatMessageSnapshot message;
};

TEST(PlatformChatEnrichment, ChannelDetailsComeFromTheFirstMatchingMetricsRow)
{
    ChannelDetailsState chat;
    EXPECT_EQ(chat.Enriched().channelName, L"before") << "no row: left as it was";

    // Another destination of the account does not match by source.
    chat.AddRow(L"layout-b", L"Other", L"https://img.test/other");
    // The address has 17 characters before the 5000 letters, 5017 in all, and is cut to 4096. This
    // row is at index 1; the row of layout-b at index 0 is passed over while the source names
    // layout-a.
    chat.AddRow(L"layout-a", L"Ann's channel", L"https://img.test/" + std::wstring(5000, L'a'));
    chat.AddRow(L"layout-a", L"Second", L"https://img.test/second");
    PlatformChatMessageSnapshot enriched = chat.Enriched();
    EXPECT_EQ(enriched.channelName, L"Ann's channel");
    EXPECT_EQ(enriched.channelImagePath.size(), 4096U);

    // Once downloaded, the local file; without a handle, the source's label.
    chat.state.liveMetrics[1].channelImagePath = L"/cache/ann.png";
    chat.state.liveMetrics[1].providerAccountHandle.clear();
    enriched = chat.Enriched();
    EXPECT_EQ(enriched.channelImagePath, L"/cache/ann.png");
    EXPECT_EQ(enriched.channelName, L"YouTube - Main");

    // Without its source the message matches by account: the first row of it wins and
    // an empty handle leaves the message's own label.
    chat.state.platformChatSources.clear();
    // Row 0 has no local file, so its image address is used. Its handle is emptied to show that
    // the search does not go on to "Second" in row 2 for a name.
    chat.state.liveMetrics[0].providerAccountHandle.clear();
    enriched = chat.Enriched();
    EXPECT_EQ(enriched.channelName, L"YouTube - Main");
    EXPECT_EQ(enriched.channelImagePath, L"https://img.test/other");

    // Inactive: nothing changes.
    chat.state.chatBroadcastActive = false;
    enriched = chat.Enriched();
    EXPECT_EQ(enriched.channelName, L"before");
    EXPECT_EQ(enriched.channelImagePath, L"/before.png");
}

} // namespace
} // namespace Orvex::Tests::Integrations
