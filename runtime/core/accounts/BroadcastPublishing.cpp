#include "runtime/core/accounts/BroadcastPublishing.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/BroadcastTagCharacters.h"
#include "foundation/text/CodePointCase.h"
#include "foundation/text/TextEncoding.h"
#include "foundation/text/WideClasses.h"

#include <algorithm>
#include <limits>
#include <set>
#include <vector>

namespace Orvex::Native::Core::Security
{
namespace
{

constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

enum class Unit
{
    Characters,
    Utf8Bytes,
};

struct FitRule
{
    std::size_t limit = kUnlimited;
    Unit unit = Unit::Characters;
    bool tagCharactersOnly = false;
    bool dropAngleBrackets = false;
};

std::size_t Utf8Length(std::uint32_t codePoint) noexcept
{
    return codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
}

// Keeps the code points the filters allow until the next one would pass the limit;
// never cuts inside a code point. Text that has no UTF-8 form becomes empty.
std::wstring Fit(std::wstring_view text, const FitRule& rule)
{
    std::string utf8;
    if (!Text::TryWideToUtf8(text, utf8))
    {
        return {};
    }
    std::wstring kept;
    std::size_t total = 0;
    for (const wchar_t c : text)
    {
        const auto codePoint = static_cast<std::uint32_t>(c);
        if ((rule.dropAngleBrackets && (c == L'<' || c == L'>')) ||
            (rule.tagCharactersOnly && !Text::IsBroadcastTagCharacter(codePoint)))
        {
            continue;
        }
        const std::size_t size = rule.unit == Unit::Characters ? 1 : Utf8Length(codePoint);
        if (size > rule.limit - total)
        {
            break;
        }
        total += size;
        kept.push_back(c);
    }
    return kept;
}

struct TagRule
{
    FitRule piece;
    // YouTube counts what the joined list costs and keeps it at 500.
    bool youTubeBudget = false;
    std::size_t maxTags = kUnlimited;
};

bool IsTagSeparator(wchar_t c) noexcept
{
    return c == L'\n' || c == L'\r' || c == L',' || c == L';';
}

std::wstring FitTags(std::wstring_view text, const TagRule& rule)
{
    constexpr std::size_t kYouTubeTagBudget = 500;
    std::wstring output;
    std::set<std::wstring> taken;
    std::size_t cost = 0;
    std::size_t start = 0;
    while (start <= text.size() && taken.size() < rule.maxTags)
    {
        std::size_t end = start;
        while (end < text.size() && !IsTagSeparator(text[end]))
        {
            ++end;
        }
        const std::wstring fitted = Fit(text.substr(start, end - start), rule.piece);
        start = end + 1;
        const std::wstring_view piece = Text::TrimmedView(fitted, [](wchar_t c) { return c == L' ' || c == L'\t'; });
        if (piece.empty())
        {
            continue;
        }
        std::wstring lower = Text::LowerCodePoints(piece);
        if (taken.contains(lower))
        {
            continue;
        }
        std::size_t pieceCost = 0;
        if (rule.youTubeBudget)
        {
            pieceCost = piece.size() + (piece.find(L' ') != std::wstring_view::npos ? 2 : 0) + (output.empty() ? 0 : 1);
            if (cost + pieceCost > kYouTubeTagBudget)
            {
                continue;
            }
        }
        if (!output.empty())
        {
            output.push_back(L',');
        }
        output.append(piece);
        taken.insert(std::move(lower));
        cost += pieceCost;
    }
    return output;
}

std::vector<std::wstring_view> SplitScopes(std::wstring_view text, bool atCommas)
{
    std::vector<std::wstring_view> scopes;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
    {
        if (i == text.size() || Text::IsWideSpace(text[i]) || (atCommas && text[i] == L','))
        {
            if (i > start)
            {
                scopes.push_back(text.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return scopes;
}

} // namespace

bool TryParseBroadcastAccountTimestamp(std::wstring_view text, std::int64_t& unixSeconds)
{
    unixSeconds = 0;
    std::string utf8;
    if (!Text::TryWideToUtf8(text, utf8))
    {
        return false;
    }
    // "YYYY-MM-DD HH:MM:SS" without a zone is how the accounts store UTC.
    if (utf8.size() == 19 && utf8[10] == ' ')
    {
        utf8.push_back('Z');
    }
    return TryParseUtcTimestamp(utf8, unixSeconds);
}

void FormatBroadcastPublishingPrivacy(DesktopOAuthFlow flow, std::wstring& privacyStatus)
{
    if (flow == DesktopOAuthFlow::BroadcastX)
    {
        privacyStatus = L"public";
        return;
    }
    if (flow == DesktopOAuthFlow::BroadcastFacebook || flow == DesktopOAuthFlow::BroadcastLinkedIn)
    {
        const std::wstring_view trimmed = Text::TrimmedView(
            privacyStatus, [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; });
        if (Text::LowerCodePoints(trimmed) == L"unlisted")
        {
            privacyStatus = L"public";
        }
    }
}

void FormatBroadcastPublishingText(DesktopOAuthFlow flow, std::wstring& title, std::wstring& description,
                                   std::wstring& tagsOrKeywords)
{
    switch (flow)
    {
    case DesktopOAuthFlow::BroadcastYouTube:
        title = Fit(title, {100, Unit::Characters, false, true});
        description = Fit(description, {5000, Unit::Utf8Bytes, false, true});
        tagsOrKeywords = FitTags(tagsOrKeywords, {{500, Unit::Characters, false, true}, true, kUnlimited});
        break;
    case DesktopOAuthFlow::BroadcastTwitch:
        title = Fit(title, {140});
        tagsOrKeywords = FitTags(tagsOrKeywords, {{25, Unit::Characters, true, false}, false, 10});
        break;
    case DesktopOAuthFlow::BroadcastRestream:
        title = Fit(title, {100});
        description = Fit(description, {5000});
        break;
    case DesktopOAuthFlow::BroadcastKick:
        title = Fit(title, {});
        tagsOrKeywords = FitTags(tagsOrKeywords, {{}, false, 10});
        break;
    case DesktopOAuthFlow::BroadcastFacebook:
        title = Fit(title, {254});
        break;
    case DesktopOAuthFlow::BroadcastLinkedIn:
        title = Fit(title, {75});
        description = Fit(description, {3000});
        break;
    default:
        break;
    }
}

bool ValidateTwitchBroadcastDetails(std::wstring_view categoryId, std::wstring_view, std::wstring& error)
{
    error.clear();
    const std::wstring_view category = Text::TrimWideSpace(categoryId);
    bool valid = category.size() <= 128;
    for (const wchar_t c : category)
    {
        valid = valid && c >= L'0' && c <= L'9';
    }
    if (!valid)
    {
        error = Localization::Text(L"en-US", L"native.broadcastTwitch.invalidCategory");
    }
    return valid;
}

bool HasRequiredBroadcastAccountPermissions(DesktopOAuthFlow flow, std::wstring_view grantedScopes)
{
    std::wstring_view required;
    switch (flow)
    {
    case DesktopOAuthFlow::BroadcastTwitch:
        required = L"channel:read:stream_key";
        break;
    case DesktopOAuthFlow::BroadcastKick:
        required = L"channel:read channel:write streamkey:read";
        break;
    case DesktopOAuthFlow::BroadcastFacebook:
        required = L"publish_video";
        break;
    default:
        required = DesktopOAuthRequiredScopes(flow);
        break;
    }
    if (required.empty() || grantedScopes.empty())
    {
        return false;
    }
    const std::vector<std::wstring_view> granted = SplitScopes(grantedScopes, true);
    for (const std::wstring_view scope : SplitScopes(required, false))
    {
        if (std::find(granted.begin(), granted.end(), scope) == granted.end())
        {
            return false;
        }
    }
    return true;
}

std::wstring BroadcastAccountPermissionsMessage(DesktopOAuthFlow flow)
{
    switch (flow)
    {
    case DesktopOAuthFlow::BroadcastX:
        return L"The X account needs updated permissions for account details, broadcast publishing, and continued "
               L"access. Reconnect it once and approve all requested access.";
    case DesktopOAuthFlow::BroadcastRestream:
        return L"The Restream account needs updated permissions for its stream target, channels, and chat. "
               L"Reconnect it once and approve all requested access.";
    case DesktopOAuthFlow::BroadcastTwitch:
        return Localization::Text(L"en-US", L"native.broadcastTwitch.streamKeyPermission");
    default:
        return L"The broadcast account needs updated permissions. Reconnect it once and approve all requested access.";
    }
}

} // namespace Orvex::Native::Core::Security
