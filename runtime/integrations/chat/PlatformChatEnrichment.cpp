/*
 * Fills in what a chat message carries for display. Moderation flags are worked out from the
 * connected sources and their granted scopes, and the channel name and picture are taken from the
 * live metrics rows. Enrichment runs in a fixed order: old permissions are cleared, an inactive
 * chat session stops the work there, then the YouTube and X rules may grant flags, and channel
 * details come last. It reads the shared chat state and changes just the message, so it can be
 * repeated on a kept message whenever sources change. The mention test and the scope test stand
 * apart and need no state.
 */
#include "runtime/integrations/chat/PlatformChatEnrichment.h"

#include "foundation/text/WideClasses.h"
#include "runtime/integrations/chat/PlatformChatHistory.h"
#include "runtime/integrations/chat/PlatformChatTransport.h"

#include <algorithm>
#include <cstdint>

namespace Orvex::Native::Integrations
{
namespace
{

constexpr std::wstring_view kYouTubeScope = L"https://www.googleapis.com/auth/youtube";
constexpr std::wstring_view kYouTubeForceSslScope = L"https://www.googleapis.com/auth/youtube.force-ssl";
constexpr std::wstring_view kXWriteScope = L"broadcast.write";
constexpr std::uint32_t kModerationFlags =
    kPlatformChatDisplayCanDelete | kPlatformChatDisplayCanTimeoutOrBan | kPlatformChatDisplayCanAddModerator;

// Empty text fails, as does text longer than `maximum`, and just ASCII digits count, so digits of
// other scripts are refused.
bool AllDigits(std::wstring_view text, std::size_t maximum)
{
    return !text.empty() && text.size() <= maximum &&
           std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}

// The first connected source of `kind` reading the message's account and broadcast
// that holds one of the scopes.
bool ModeratingSourceExists(const PlatformChatState& state, const PlatformChatMessageSnapshot& message,
                            PlatformChatProviderKind kind, std::initializer_list<std::wstring_view> scopes)
{
    // Account and broadcast must both match, so a source connected to another broadcast of the
    // same account grants nothing here.
    return std::any_of(state.platformChatSources.begin(), state.platformChatSources.end(),
                       [&](const auto& entry)
                       {
                           const PlatformChatSourceRuntime& source = entry.second;
                           return source.config.kind == kind && source.connected &&
                                  source.config.providerAccountId == message.providerAccountId &&
                                  source.config.broadcastId == message.broadcastId &&
                                  std::any_of(scopes.begin(), scopes.end(), [&](std::wstring_view scope)
                                              { return HasScope(source.config.providerAccountScope, scope); });
                       });
}

// Deletion is granted for whoever wrote the message. The two flags that act on the author are held
// back for the owner, for moderators and for authors the caller could not identify.
void GrantModeration(PlatformChatMessageSnapshot& message, bool authorCanBeModerated)
{
    message.displayFlags |= kPlatformChatDisplayCanDelete;
    if (!message.isOwner && !message.isModerator && authorCanBeModerated)
    {
        message.displayFlags |= kPlatformChatDisplayCanTimeoutOrBan | kPlatformChatDisplayCanAddModerator;
    }
}

// ASCII letters, digits and "_"; the characters of U+0080..U+D7FF that are neither
// white space nor general or CJK punctuation; and, above, the fullwidth letters and
// digits, the compatibility ideographs and the supplementary ideographic planes. A fixed
// table: never the process locale.
bool IsNameCharacter(wchar_t c) noexcept
{
    const auto u = static_cast<std::uint32_t>(c);
    if (u < 0x80)
    {
        return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
    }
    if (u <= 0xD7FF)
    {
        // U+3042, a hiragana letter, passes, while U+3001, the ideographic comma, falls in the
        // last excluded block.
        return !Core::Text::IsWideSpace(c) && !(u >= 0x2000 && u <= 0x206F) && !(u >= 0x3000 && u <= 0x303F);
    }
    return (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF10 && u <= 0xFF19) || (u >= 0xFF21 && u <= 0xFF3A) ||
           (u >= 0xFF41 && u <= 0xFF5A) || (u >= 0x20000 && u <= 0x3FFFF);
}

// Asked about the character before an "@", which is what tells "(@bob" from an address such as
// "a@bob".
bool OpensAWord(wchar_t c) noexcept
{
    return Core::Text::IsWideSpace(c) || std::wstring_view(L"([{:;,!?\"'").find(c) != std::wstring_view::npos;
}

constexpr std::size_t kMaximumChannelImageLength = 4096;

// The channel name and picture of the broadcast the message belongs to, from the first
// live metrics row of its source's destination, else of its account and broadcast.
void ApplyChannelDetails(const PlatformChatState& state, PlatformChatMessageSnapshot& message)
{
    // The source counts just while it still reads the message's own chat. After its configuration
    // moves to another broadcast, an older message falls back to matching by account and
    // broadcast.
    const auto found = state.platformChatSources.find(message.sourceId);
    const PlatformChatSourceConfig* source = nullptr;
    if (found != state.platformChatSources.end() && found->second.config.kind == message.providerKind &&
        found->second.config.providerAccountId == message.providerAccountId &&
        found->second.config.broadcastId == message.broadcastId)
    {
        source = &found->second.config;
    }
    for (const LiveBroadcastMetrics& row : state.liveMetrics)
    {
        // The fallback asks for a non-empty account, since otherwise a message without one would
        // match a row that also has none.
        const bool matches = source != nullptr
                                 ? row.outputProfileId == source->outputProfileId &&
                                       row.layoutId == source->layoutId && row.broadcastId == source->broadcastId
                                 : !message.providerAccountId.empty() && row.kind == message.providerKind &&
                                       row.providerAccountId == message.providerAccountId &&
                                       row.broadcastId == message.broadcastId;
        if (!matches)
        {
            continue;
        }
        // The downloaded picture once the image worker has it, else its address.
        const std::wstring& image = !row.channelImagePath.empty() ? row.channelImagePath : row.channelImageUrl;
        message.channelImagePath = image.substr(0, kMaximumChannelImageLength);
        if (!row.providerAccountHandle.empty())
        {
            message.channelName = row.providerAccountHandle;
        }
        else if (source != nullptr)
        {
            message.channelName =
                !source->providerAccountHandle.empty() ? source->providerAccountHandle : SourceFilterLabel(*source);
        }
        else
        {
            message.channelName = message.sourceLabel;
        }
        // The first matching row decides, even when its picture is empty. With no match the
        // message keeps the name and picture it had.
        return;
    }
}

} // namespace

void EnrichPlatformChatDisplayLocked(const PlatformChatState& state, PlatformChatMessageSnapshot& message)
{
    // Cleared before the early return, so permissions from an earlier call do not outlive the
    // connection or session that gave them.
    message.displayFlags &= ~kModerationFlags;
    if (!state.chatBroadcastActive)
    {
        return;
    }
    if (message.messageId.size() >= 8 && message.messageId.starts_with(L"youtube:") &&
        !message.platformMessageId.empty() &&
        ModeratingSourceExists(state, message, PlatformChatProviderKind::YouTube,
                               {kYouTubeScope, kYouTubeForceSslScope}))
    {
        // An author id without the "youtube:" prefix still lets the message be deleted, but not
        // its author be moderated.
        GrantModeration(message, message.authorId.starts_with(L"youtube:"));
    }
    if (message.providerKind == PlatformChatProviderKind::X && AllDigits(message.platformMessageId, 64) &&
        ModeratingSourceExists(state, message, PlatformChatProviderKind::X, {kXWriteScope}))
    {
        const std::wstring_view author = message.authorId;
        // "x:123" leaves "123" and passes; "x:abc" and a bare "x:" fail. The prefix test has to
        // come first, because substr(2) throws on a shorter text.
        GrantModeration(message, author.starts_with(L"x:") && AllDigits(author.substr(2), 64));
    }
    ApplyChannelDetails(state, message);
}

bool HoldsChatModerationScope(PlatformChatProviderKind kind, std::wstring_view grantedScopes)
{
    // These are the scopes the enrichment above asks for, so a change to one has to be made in
    // both.
    switch (kind)
    {
    case PlatformChatProviderKind::YouTube:
        return HasScope(grantedScopes, kYouTubeScope) || HasScope(grantedScopes, kYouTubeForceSslScope);
    case PlatformChatProviderKind::X:
        return HasScope(grantedScopes, kXWriteScope);
    default:
        return false;
    }
}

bool PlatformChatHasMention(std::wstring_view text) noexcept
{
    if (text.size() < 2)
    {
        return false;
    }
    for (std::size_t at = 0; at + 1 < text.size(); ++at)
    {
        // In "hi @bob" the "@" at index 3 follows a space and precedes "b", so it counts. "@@bob"
        // does not: the first "@" is followed by no name character and the second by no word start
        // before it.
        if (text[at] == L'@' && IsNameCharacter(text[at + 1]) && (at == 0 || OpensAWord(text[at - 1])))
        {
            return true;
        }
    }
    return false;
}

} // namespace Orvex::Native::Integrations
