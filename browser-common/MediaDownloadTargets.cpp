/*
 * Checks page and media addresses as text and rebuilds accepted video addresses from their
 * verified parts, so queries and fragments of the original do not reach the result.
 * ResolveVideoDownloadTarget bounds both addresses first, then lets the page's origin choose the
 * rule: one video per video page, a status address on a social page, or the page itself elsewhere.
 * DirectMediaKind and CanDownloadBrowserMedia judge plain files by the ending of the path. An
 * empty string, a zero kind or false means no download by that route.
 */
#include "browser-common/MediaDownloadTargets.h"

#include "browser-common/OBrowserAddress.h"
#include "browser-common/OBrowserState.h"
#include "foundation/text/Ascii.h"

#include <algorithm>
#include <array>

namespace Orvex::Native::Core::OBrowser
{
namespace
{

constexpr std::wstring_view kVideoMain = L"youtube.com";
constexpr std::wstring_view kVideoEmbed = L"youtube-nocookie.com";
constexpr std::wstring_view kVideoShort = L"youtu.be";
constexpr std::wstring_view kVideoDelivery = L"googlevideo.com";
constexpr std::wstring_view kSocialCurrent = L"x.com";
constexpr std::wstring_view kSocialFormer = L"twitter.com";

bool IsIdCharacter(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || c == L'_' || c == L'-';
}

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// The address up to its first "#" or "?", lower-cased.
std::wstring PathPart(std::wstring_view address)
{
    return Core::Text::AsciiLowered(address.substr(0, address.find_first_of(L"#?")));
}

bool EndsWithAny(std::wstring_view text, std::initializer_list<std::wstring_view> endings)
{
    return std::any_of(endings.begin(), endings.end(), [&](std::wstring_view e) { return text.ends_with(e); });
}

// Expects a lower-cased origin from WebOrigin and compares it whole, so other subdomains, plain
// http or an explicit port do not match.
bool IsSocialOrigin(std::wstring_view origin)
{
    const std::wstring hosts[] = {std::wstring(kSocialCurrent), L"www." + std::wstring(kSocialCurrent),
                                  std::wstring(kSocialFormer), L"www." + std::wstring(kSocialFormer),
                                  L"mobile." + std::wstring(kSocialFormer)};
    return std::any_of(std::begin(hosts), std::end(hosts),
                       [&](const std::wstring& host) { return origin == L"https://" + host; });
}

// The prefix is 8 characters long, which lets SocialStatusTarget start its search for the host's
// end at index 8. The prefix test is case-sensitive.
bool AcceptedAddress(std::wstring_view address)
{
    return address.size() >= 8 && address.size() <= 8192 && address.starts_with(L"https://") && IsWebUrl(address);
}

std::wstring SocialStatusTarget(std::wstring_view target)
{
    const std::size_t hostEnd = target.find(L'/', 8);
    if (hostEnd == std::wstring_view::npos)
    {
        return {};
    }
    const std::wstring_view path = target.substr(hostEnd);
    const std::size_t status = path.find(L"/status/");
    // A match at 0 means there is no account before "/status/", and status - 1 below would wrap
    // around.
    if (status == std::wstring_view::npos || status == 0)
    {
        return {};
    }
    const std::wstring_view account = path.substr(1, status - 1);
    // A slash is no id character, so "/a/b/status/1" fails here with the account "a/b".
    if (account.empty() || account.size() > 15 ||
        !std::all_of(account.begin(), account.end(), [](wchar_t c) { return IsIdCharacter(c) && c != L'-'; }))
    {
        return {};
    }
    const std::wstring_view afterStatus = path.substr(status + 8);
    const std::size_t idEnd = std::min(afterStatus.find_first_of(L"/?#"), afterStatus.size());
    const std::wstring_view post = afterStatus.substr(0, idEnd);
    // The number stays text, so 20 digits cannot overflow anything.
    if (post.empty() || post.size() > 20 || !std::all_of(post.begin(), post.end(), IsDigit))
    {
        return {};
    }
    std::wstring base =
        L"https://" + std::wstring(kSocialCurrent) + L"/" + std::wstring(account) + L"/status/" + std::wstring(post);
    std::wstring_view rest = afterStatus.substr(idEnd);
    // Query and fragment go first, so that only the remaining path decides whether the tail is
    // acceptable.
    rest = rest.substr(0, std::min(rest.find_first_of(L"?#"), rest.size()));
    if (rest.empty() || rest == L"/")
    {
        return base;
    }
    // Any other tail, such as "/photo/1", refuses the address instead of being cut off.
    if (!rest.starts_with(L"/video/"))
    {
        return {};
    }
    std::wstring_view number = rest.substr(7);
    if (number.ends_with(L"/"))
    {
        number.remove_suffix(1);
    }
    // Accepts 1 to 99 without a leading zero.
    if (number.empty() || number.size() > 2 || number[0] == L'0' || !std::all_of(number.begin(), number.end(), IsDigit))
    {
        return {};
    }
    return base + L"/video/" + std::wstring(number);
}

} // namespace

bool IsYouTubeMediaOrigin(std::wstring_view address)
{
    const std::wstring origin = Core::Text::AsciiLowered(WebOrigin(address));
    const std::size_t scheme = origin.find(L"://");
    if (scheme == std::wstring::npos)
    {
        return false;
    }
    std::wstring host = origin.substr(scheme + 3);
    // The port must go before the dots: in "youtube.com.:443" the trailing dot shows only
    // afterwards. A host with a final dot names the same site.
    host = host.substr(0, host.find(L':'));
    while (host.ends_with(L"."))
    {
        host.pop_back();
    }
    for (const std::wstring_view domain : {kVideoMain, kVideoEmbed, kVideoShort, kVideoDelivery})
    {
        // The added dot admits "m.youtube.com" but not "notyoutube.com".
        if (host == domain || host.ends_with(L"." + std::wstring(domain)))
        {
            return true;
        }
    }
    return false;
}

// Picks the id by host and path form, then checks it once at the end for all forms. The host is
// compared with its port, so an address with an explicit port gives empty.
std::wstring CanonicalYouTubeVideoUrl(std::wstring_view address)
{
    if (!address.starts_with(L"https://") || !IsWebUrl(address))
    {
        return {};
    }
    const std::size_t slash = address.find(L'/', 8);
    if (slash == std::wstring_view::npos)
    {
        return {};
    }
    const std::wstring host = Core::Text::AsciiLowered(address.substr(8, slash - 8));
    std::wstring_view rest = address.substr(slash);
    // The fragment is cut before the query is looked for, so a "?" inside the fragment does not
    // count.
    rest = rest.substr(0, std::min(rest.find(L'#'), rest.size()));
    const std::size_t question = rest.find(L'?');
    const std::wstring_view path = rest.substr(0, std::min(question, rest.size()));
    const std::wstring_view query =
        question == std::wstring_view::npos ? std::wstring_view() : rest.substr(question + 1);
    const std::wstring main(kVideoMain);
    const std::wstring embed(kVideoEmbed);
    std::wstring_view id;
    if (host == kVideoShort)
    {
        // One slash and 11 id characters; likewise 19 is "/shorts/" (8) plus 11, and 17 below is
        // "/live/" (6) plus 11.
        if (path.size() != 12)
        {
            return {};
        }
        id = path.substr(1);
    }
    else if (host == main || host == L"www." + main || host == L"m." + main || host == embed || host == L"www." + embed)
    {
        if (path.starts_with(L"/shorts/") && path.size() == 19)
        {
            id = path.substr(8);
        }
        else if (path.starts_with(L"/embed/"))
        {
            id = path.substr(7);
        }
        else if (path.starts_with(L"/live/") && path.size() == 17)
        {
            id = path.substr(6);
        }
        else if (path == L"/watch" && !query.empty())
        {
            std::wstring_view remaining = query;
            bool found = false;
            while (true)
            {
                const std::size_t amp = remaining.find(L'&');
                const std::wstring_view parameter = remaining.substr(0, std::min(amp, remaining.size()));
                if (parameter.starts_with(L"v="))
                {
                    // A second "v=" after a non-empty one leaves the video ambiguous, so the
                    // address is refused. After an empty one, as in "v=&v=ID", the later value
                    // counts.
                    if (found && !id.empty())
                    {
                        return {};
                    }
                    id = parameter.substr(2);
                    found = true;
                }
                if (amp == std::wstring_view::npos)
                {
                    break;
                }
                remaining = remaining.substr(amp + 1);
            }
        }
        else
        {
            return {};
        }
    }
    else
    {
        return {};
    }
    // The "/embed/" and "/watch" forms have had no length check until here.
    if (id.size() != 11 || !std::all_of(id.begin(), id.end(), IsIdCharacter))
    {
        return {};
    }
    return L"https://www." + main + L"/watch?v=" + std::wstring(id);
}

std::wstring ResolveVideoDownloadTarget(std::wstring_view pageAddress, std::wstring_view targetAddress)
{
    if (!AcceptedAddress(pageAddress) || !AcceptedAddress(targetAddress))
    {
        return {};
    }
    if (IsYouTubeMediaOrigin(pageAddress))
    {
        const std::wstring page = CanonicalYouTubeVideoUrl(pageAddress);
        if (targetAddress == pageAddress)
        {
            return page;
        }
        // Another target counts only when it names the page's own video, for example as a short
        // link with the same id.
        return !page.empty() && CanonicalYouTubeVideoUrl(targetAddress) == page ? page : std::wstring();
    }
    if (IsSocialOrigin(WebOrigin(pageAddress)))
    {
        // The status comes from the target alone, so the page may be a timeline that shows many
        // posts.
        return IsSocialOrigin(WebOrigin(targetAddress)) ? SocialStatusTarget(targetAddress) : std::wstring();
    }
    // Elsewhere only the page itself can be handed on, and not when its path names an audio file.
    if (targetAddress == pageAddress && DirectMediaKind(pageAddress) != ContentImportKind::Audio)
    {
        return std::wstring(pageAddress);
    }
    return {};
}

ContentImportKind DirectMediaKind(std::wstring_view address)
{
    if (!IsWebUrl(address))
    {
        return static_cast<ContentImportKind>(0);
    }
    // Lower-casing and dropping the query make "/Clip.MP4?t=5" end in ".mp4".
    const std::wstring path = PathPart(address);
    if (EndsWithAny(path, {L".mp4", L".webm", L".mov", L".mkv", L".m4v", L".avi"}))
    {
        return ContentImportKind::Video;
    }
    if (EndsWithAny(path, {L".mp3", L".wav", L".m4a", L".aac", L".flac", L".ogg", L".opus"}))
    {
        return ContentImportKind::Audio;
    }
    return static_cast<ContentImportKind>(0);
}

bool CanDownloadBrowserMedia(std::wstring_view pageAddress, std::wstring_view mediaAddress)
{
    if (!IsWebUrl(mediaAddress) || IsYouTubeMediaOrigin(pageAddress) || IsYouTubeMediaOrigin(mediaAddress))
    {
        return false;
    }
    // Playlists list the pieces of a stream instead of holding the media. Any other ending passes,
    // known or not.
    return !EndsWithAny(PathPart(mediaAddress), {L".m3u8", L".m3u", L".mpd"});
}

} // namespace Orvex::Native::Core::OBrowser
