/*
 * Holds the fixed table of chat account types and the lookups over it: by kind for a display name,
 * by account subtype for the whole row. Both scan from the top and stop at the first match, so row
 * order decides which row a kind with two rows yields. The source label falls back on the lookup
 * by kind when a source carries no platform name of its own.
 */
#include "runtime/integrations/chat/PlatformChatRecords.h"

#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"

namespace Orvex::Native::Integrations
{

using enum PlatformChatProviderKind;

const std::array<PlatformChatProviderDescriptor, 10> kPlatformChatProviders = {{
    {YouTube, L"YouTubeAccount", L"YouTube", L"output.streaming.youtube-access-token"},
    {YouTube, L"YouTubeHlsAccount", L"YouTube", L"output.streaming.youtube-access-token"},
    {Twitch, L"TwitchAccount", L"Twitch", L"output.streaming.twitch-access-token"},
    {Restream, L"RestreamAccount", L"Restream", L"output.streaming.restream-access-token"},
    {Kick, L"KickAccount", L"Kick", L"output.streaming.kick-access-token"},
    {Facebook, L"FacebookAccount", L"Facebook", L"output.streaming.facebook-access-token"},
    {Instagram, L"InstagramAccount", L"Instagram", L"output.streaming.instagram-access-token"},
    {Vimeo, L"VimeoAccount", L"Vimeo", L"output.streaming.vimeo-access-token"},
    {LinkedIn, L"LinkedInAccount", L"LinkedIn", L"output.streaming.linkedin-access-token"},
    {X, L"XAccount", L"X", L"output.streaming.x-access-token"},
}};

std::wstring ProviderDisplayName(PlatformChatProviderKind kind)
{
    for (const PlatformChatProviderDescriptor& row : kPlatformChatProviders)
    {
        if (row.kind == kind)
        {
            return std::wstring(row.displayName);
        }
    }
    return L"Chat";
}

std::wstring SourceFilterLabel(const PlatformChatSourceConfig& config)
{
    // For a YouTube source with an empty platform name and the source name " Main ", the label
    // becomes "YouTube - Main".
    std::wstring label = config.platformName.empty() ? ProviderDisplayName(config.kind) : config.platformName;
    const std::wstring_view name = Core::Text::TrimWideSpace(config.sourceName);
    if (!name.empty())
    {
        label.append(L" - ").append(name);
    }
    return label;
}

const PlatformChatProviderDescriptor* FindPlatformChatProvider(std::wstring_view accountSubtype) noexcept
{
    if (accountSubtype.empty())
    {
        return nullptr;
    }
    for (const PlatformChatProviderDescriptor& row : kPlatformChatProviders)
    {
        if (Core::Text::EqualsIgnoringAsciiCase<wchar_t>(row.accountSubtype, accountSubtype))
        {
            // The address points into the static table, so it stays valid while the program runs
            // and the caller must not free it.
            return &row;
        }
    }
    return nullptr;
}

} // namespace Orvex::Native::Integrations
