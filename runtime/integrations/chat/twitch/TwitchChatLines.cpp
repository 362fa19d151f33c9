/*
 * Parses lines of Twitch chat into control signals or chat messages and looks up the authors'
 * profile pictures. The control parser recognises what the server says about the connection and
 * the channel, while the chat parser checks the shape of a chat line and the message builder adds
 * what the line's tags tell. The builder also hands out the author's user id, which the picture
 * lookup expects together with the message's index. Pictures live in a shared cache guarded by its
 * mutex, with expiry times and a least-recently-used limit. The parsers keep no state between
 * lines.
 */
#include "runtime/integrations/chat/twitch/TwitchChatLines.h"

#include "foundation/security/EncodingHelpers.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/TextEncoding.h"
#include "runtime/integrations/IntegrationsClock.h"
#include "runtime/integrations/chat/PlatformChatMessage.h"
#include "runtime/integrations/DataSourceFetch.h"
#include "runtime/integrations/chat/PlatformChatTransport.h"

#include <limits>
#include <map>
#include <set>
#include <vector>

namespace Orvex::Native::Integrations
{
namespace
{

using Tags = std::map<std::string_view, std::string_view, std::less<>>;

// Without a final CR LF; nothing when the line is empty or still holds NUL, CR or LF.
std::optional<std::string_view> CleanLine(std::string_view line)
{
    // One line ending at most is removed. A CR or LF that remains means more than one line was
    // passed, and the whole input is refused.
    if (line.ends_with("\r\n"))
    {
        line.remove_suffix(2);
    }
    // The explicit length of 3 keeps the NUL in the set. Taken as a plain C string, the literal
    // would end at its first character and the set would be empty.
    if (line.empty() || line.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos)
    {
        return std::nullopt;
    }
    return line;
}

std::string_view SkipBlanks(std::string_view text)
{
    const std::size_t at = text.find_first_not_of(' ');
    return at == std::string_view::npos ? std::string_view() : text.substr(at);
}

// The next token (up to a blank) and what follows it.
std::string_view TakeToken(std::string_view& text)
{
    // The blank stays at the front of the remaining text: "PRIVMSG #a :hi" gives "PRIVMSG" and
    // leaves " #a :hi". Callers must use SkipBlanks before taking the next token, or they get an
    // empty one.
    const std::size_t blank = text.find(' ');
    const std::string_view token = text.substr(0, blank);
    text = blank == std::string_view::npos ? std::string_view() : text.substr(blank);
    return token;
}

// Names and values are views into the line, so the line must outlive the map.
Tags ParseTags(std::string_view line)
{
    Tags tags;
    if (!line.starts_with('@'))
    {
        return tags;
    }
    // In "@a=1;b=2 :x" the blank is at 8, so 7 characters after the "@" are taken: "a=1;b=2".
    // Without a blank the count runs past the end and substr cuts it to the rest of the line.
    std::string_view section = line.substr(1, line.find(' ') - 1);
    while (!section.empty())
    {
        const std::size_t semicolon = section.find(';');
        const std::string_view piece = section.substr(0, semicolon);
        section = semicolon == std::string_view::npos ? std::string_view() : section.substr(semicolon + 1);
        const std::size_t equals = piece.find('=');
        // A piece without "=" is dropped, while "a=" is stored with an empty value.
        if (!piece.empty() && equals != std::string_view::npos)
        {
            // The first occurrence of a name wins.
            tags.emplace(piece.substr(0, equals), piece.substr(equals + 1));
        }
    }
    return tags;
}

// A missing tag and an empty one both come back empty, so callers cannot tell them apart.
std::string_view Tag(const Tags& tags, std::string_view name)
{
    const auto found = tags.find(name);
    return found != tags.end() ? found->second : std::string_view();
}

// The converter's verdict is not passed on, so callers can test only the text itself.
std::wstring Wide(std::string_view utf8)
{
    std::wstring text;
    Core::Text::TryUtf8ToWide(utf8, text);
    return text;
}

// The leading decimal digits; nothing without a digit or beyond 64 bits.
std::optional<std::uint64_t> LeadingNumber(std::string_view text, std::size_t* used = nullptr)
{
    std::uint64_t value = 0;
    std::size_t at = 0;
    for (; at < text.size() && Core::Text::IsAsciiDigit(text[at]); ++at)
    {
        const auto digit = static_cast<std::uint64_t>(text[at] - '0');
        // Tests before multiplying, as unsigned overflow would wrap unnoticed. The largest value
        // is 18446744073709551615: after 1844674407370955161 a digit 5 still passes, a digit 6
        // does not.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
        {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    // Reports how many digits were read, so a caller can detect trailing characters. It is not
    // written when the number overflows.
    if (used != nullptr)
    {
        *used = at;
    }
    return at == 0 ? std::nullopt : std::optional<std::uint64_t>(value);
}

// The whole text as a number that fits the record's signed count.
std::optional<std::int64_t> WholeNumber(std::string_view text)
{
    std::size_t used = 0;
    const std::optional<std::uint64_t> value = LeadingNumber(text, &used);
    // "12a" yields 12 with 2 of 3 characters used, and is therefore refused. The upper bound keeps
    // the cast below from turning negative.
    if (!value || used != text.size() || *value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*value);
}

// Emotes are parted by "/", their ranges by ",". "25:0-4,6-10/1902:12-16" gives three
// replacements: 0 to 4 and 6 to 10 with the picture of 25, then 12 to 16 with that of 1902. Both
// ends belong to the emote.
std::vector<PlatformChatImageReplacement> EmoteReplacements(std::string_view emotes, std::wstring_view imageBase)
{
    std::vector<PlatformChatImageReplacement> replacements;
    while (!emotes.empty())
    {
        const std::size_t slash = emotes.find('/');
        const std::string_view emote = emotes.substr(0, slash);
        emotes = slash == std::string_view::npos ? std::string_view() : emotes.substr(slash + 1);
        const std::size_t colon = emote.find(':');
        // An emote needs an id before the colon and something after it. A malformed one is skipped
        // and the rest are still read.
        if (colon == std::string_view::npos || colon == 0 || colon + 1 == emote.size())
        {
            continue;
        }
        const std::wstring url = std::wstring(imageBase) + L"/emoticons/v2/" + Wide(emote.substr(0, colon)) +
                                 L"/default/dark/2.0";
        std::string_view ranges = emote.substr(colon + 1);
        while (!ranges.empty())
        {
            const std::size_t comma = ranges.find(',');
            const std::string_view range = ranges.substr(0, comma);
            ranges = comma == std::string_view::npos ? std::string_view() : ranges.substr(comma + 1);
            const std::size_t dash = range.find('-');
            if (dash == std::string_view::npos)
            {
                continue;
            }
            const std::optional<std::uint64_t> first = LeadingNumber(range.substr(0, dash));
            const std::optional<std::uint64_t> last = LeadingNumber(range.substr(dash + 1));
            // Equal ends are a valid emote of one character. A reversed range or one without
            // digits is left out.
            if (first && last && *last >= *first)
            {
                replacements.push_back({*first, *last, url, L""});
            }
        }
    }
    return replacements;
}

// The answer is empty for a notice that is not listed, and ParseTwitchPrivMsg then drops the line.
std::optional<PlatformChatMessageKind> NoticeKind(std::string_view msgId)
{
    if (msgId == "sub" || msgId == "resub")
    {
        return PlatformChatMessageKind::Membership;
    }
    if (msgId == "subgift" || msgId == "submysterygift" || msgId == "giftpaidupgrade" ||
        msgId == "anongiftpaidupgrade")
    {
        return PlatformChatMessageKind::Gift;
    }
    return std::nullopt;
}

// A higher lastUse means a more recent use. The caller must hold the cache's mutex, as both the
// counter and the entries change here.
void Stamp(TwitchProfileImageCache& cache, TwitchProfileImageCache::Entry& entry)
{
    // At the counter's end all entries fall back to 0 and counting restarts at 1. The order among
    // the old entries is lost, but the one stamped now still ranks above them.
    if (cache.useCounter == std::numeric_limits<std::uint64_t>::max())
    {
        for (auto& [id, other] : cache.entries)
        {
            other.lastUse = 0;
        }
        cache.useCounter = 1;
    }
    entry.lastUse = cache.useCounter++;
}

// Scans the whole cache for each entry it removes. Of entries with equal stamps the first in the
// map's order goes. The caller must hold the mutex.
void EvictLeastRecentlyUsed(TwitchProfileImageCache& cache)
{
    while (cache.entries.size() > kTwitchProfileImageCacheLimit)
    {
        auto oldest = cache.entries.begin();
        for (auto it = cache.entries.begin(); it != cache.entries.end(); ++it)
        {
            if (it->second.lastUse < oldest->second.lastUse)
            {
                oldest = it;
            }
        }
        cache.entries.erase(oldest);
    }
}

// The answered users' pictures by id; nothing when the batch was not answered.
std::optional<std::map<std::wstring, std::wstring>> LookUpUsers(const PlatformChatSourceConfig& config,
                                                                const TwitchChatHosts& hosts,
                                                                const std::vector<std::wstring>& ids)
{
    // All ids go into one request: "1" and "2" become "?id=1&id=2".
    std::wstring url = hosts.helixBase + L"/helix/users";
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        url.append(i == 0 ? L"?id=" : L"&id=").append(UrlEncode(ids[i]));
    }
    const Platform::Network::HttpHeader clientId{L"Client-Id", hosts.clientId};
    PlatformChatHttpResponse response;
    const IntegrationStatus status = HttpJsonRequest(L"GET", url, config.accessToken, {}, response,
                                                     std::span(&clientId, 1), 3000);
    // Stays without a value when the request fails, the status is outside 200 to 299 or the body
    // has no "data" array. An answer that knows none of the users is an empty map instead.
    std::optional<std::map<std::wstring, std::wstring>> pictures;
    Core::Security::JsonValue root;
    std::wstring error;
    if (status.Succeeded() && response.status >= 200 && response.status <= 299 &&
        ParseJsonObject(response.body, root, error))
    {
        if (const auto* data = Core::Security::JsonArrayValue(root.FindInsensitive("data")))
        {
            pictures.emplace();
            for (const Core::Security::JsonValue& user : *data)
            {
                std::wstring id = JsonStringValue(user, "id");
                std::wstring picture = JsonStringValue(user, "profile_image_url");
                // Users without an id or an https picture are left out, and the caller then
                // records them as having no picture.
                if (!id.empty() && picture.starts_with(L"https://"))
                {
                    (*pictures)[std::move(id)] = std::move(picture);
                }
            }
        }
    }
    Core::Security::SecureClear(response.body);
    return pictures;
}

} // namespace

// Works in three passes: take fresh pictures from the cache and collect the ids that lack one,
// look those up, then fill the messages from the updated cache. The lookup is a blocking request,
// so the caller waits for it.
void ResolveTwitchProfileImages(const PlatformChatSourceConfig& config, const TwitchChatHosts& hosts,
                                const std::shared_ptr<TwitchProfileImageCache>& cache,
                                const std::vector<TwitchMessageAuthorReference>& references,
                                std::vector<PlatformChatMessageSnapshot>& messages)
{
    if (cache == nullptr || references.empty())
    {
        return;
    }
    const auto now = static_cast<std::int64_t>(IntegrationsUnixSeconds());
    const auto usable = [&](const TwitchMessageAuthorReference& reference) {
        // References without a user id or with an index past the messages are ignored, here and in
        // the last pass.
        return !reference.userId.empty() && reference.messageIndex < messages.size();
    };
    std::set<std::wstring> pending;
    {
        std::lock_guard lock(cache->mutex);
        for (const TwitchMessageAuthorReference& reference : references)
        {
            if (!usable(reference))
            {
                continue;
            }
            const auto found = cache->entries.find(reference.userId);
            // A fresh entry with an empty picture counts as a hit too, which keeps users without a
            // picture from being asked for again until it expires.
            if (found != cache->entries.end() && now < found->second.expiresAt)
            {
                Stamp(*cache, found->second);
                messages[reference.messageIndex].authorProfileImageUrl = found->second.imageUrl;
            }
            else if (pending.size() < kTwitchProfileImageBatch)
            {
                // The set folds several messages of one author into one id. Ids beyond the batch
                // are not looked up in this call and wait for a later one.
                pending.insert(reference.userId);
            }
        }
    }
    if (!pending.empty())
    {
        // Requests go out without the cache lock; the pending set never exceeds one batch.
        const std::vector<std::wstring> ids(pending.begin(), pending.end());
        const std::optional<std::map<std::wstring, std::wstring>> pictures = LookUpUsers(config, hosts, ids);
        std::lock_guard lock(cache->mutex);
        for (const std::wstring& id : ids)
        {
            // Creates the entry or reuses the expired one, whose old picture is cleared so that it
            // does not survive a lookup without a result.
            TwitchProfileImageCache::Entry& entry = cache->entries[id];
            entry.imageUrl.clear();
            if (pictures)
            {
                if (const auto found = pictures->find(id); found != pictures->end())
                {
                    entry.imageUrl = found->second;
                }
            }
            // A found picture is kept for a day, a missing one or a failed lookup for five
            // minutes. With now at 1000 the entry expires at 87400 or at 1300.
            entry.expiresAt = now + (pictures && !entry.imageUrl.empty() ? 86400 : 300);
            Stamp(*cache, entry);
        }
        // Runs after the new entries are stamped, since an unstamped one could be taken for the
        // oldest and removed at once.
        EvictLeastRecentlyUsed(*cache);
    }
    // This pass does not look at the expiry, so an author left out of the batch still gets the old
    // picture if one is cached. An author without an entry leaves the message as it is.
    std::lock_guard lock(cache->mutex);
    for (const TwitchMessageAuthorReference& reference : references)
    {
        if (!usable(reference))
        {
            continue;
        }
        if (const auto found = cache->entries.find(reference.userId); found != cache->entries.end())
        {
            Stamp(*cache, found->second);
            messages[reference.messageIndex].authorProfileImageUrl = found->second.imageUrl;
        }
    }
}

// A result made with empty braces says that the line is no control line this parser knows,
// malformed lines included.
TwitchControlLine ParseTwitchControlLine(std::string_view line, std::string_view serverName)
{
    const std::optional<std::string_view> clean = CleanLine(line);
    if (!clean)
    {
        return {};
    }
    std::string_view rest = *clean;
    if (rest.starts_with("PING :"))
    {
        // The colon is kept: "PING :abc" gives ":abc".
        return {TwitchControlLineKind::Ping, rest.substr(5)};
    }
    // Tags may precede the server's name and are skipped unread. A line of tags alone has nothing
    // to classify.
    if (rest.starts_with('@'))
    {
        const std::size_t blank = rest.find(' ');
        if (blank == std::string_view::npos)
        {
            return {};
        }
        rest = rest.substr(blank + 1);
    }
    // The blank after the name matters: without it a longer name that merely begins with the
    // server's would match. Since user messages carry another prefix, chat text cannot pass for a
    // control line. With an empty server name nothing below PING is recognised.
    if (serverName.empty() || !rest.starts_with(':') || !rest.substr(1).starts_with(serverName) ||
        rest.substr(1 + serverName.size(), 1) != " ")
    {
        return {};
    }
    // The 2 stands for the colon before the name and the blank after it.
    rest = rest.substr(serverName.size() + 2);
    if (rest == "RECONNECT")
    {
        return {TwitchControlLineKind::Reconnect, {}};
    }
    // Compared as whole lines, so other notices from the server do not count as a failed login.
    if (rest == "NOTICE * :Login unsuccessful" || rest == "NOTICE * :Login authentication failed")
    {
        return {TwitchControlLineKind::AuthenticationFailed, {}};
    }
    if (rest.starts_with("ROOMSTATE #"))
    {
        // Cuts after "ROOMSTATE " and keeps the "#", the same form in which NamesEnd gives the
        // channel.
        return {TwitchControlLineKind::RoomState, rest.substr(10)};
    }
    if (rest.starts_with("366 "))
    {
        const std::size_t channel = rest.find(" #");
        if (channel != std::string_view::npos)
        {
            // "366 me #chan :End" gives "#chan".
            std::string_view value = rest.substr(channel + 1);
            return {TwitchControlLineKind::NamesEnd, value.substr(0, value.find(' '))};
        }
    }
    return {};
}

// Accepts optional tags, a prefix, PRIVMSG or USERNOTICE, a channel and a text, in this order.
// Anything else yields nothing. The tags are skipped here and read by ParseTwitchPrivMsg.
std::optional<TwitchChatLine> ParseTwitchChatLine(std::string_view line, std::string_view serverName)
{
    const std::optional<std::string_view> clean = CleanLine(line);
    if (!clean)
    {
        return std::nullopt;
    }
    std::string_view rest = *clean;
    if (rest.starts_with('@'))
    {
        const std::size_t blank = rest.find(' ');
        if (blank == std::string_view::npos)
        {
            return std::nullopt;
        }
        rest = SkipBlanks(rest.substr(blank));
        if (rest.empty())
        {
            return std::nullopt;
        }
    }
    if (!rest.starts_with(':'))
    {
        return std::nullopt;
    }
    const std::string_view prefix = TakeToken(rest);
    TwitchChatLine chat;
    // In ":bob!bob@host" the "!" is at 4, so the 3 characters "bob" are taken. Without a "!" the
    // login is the whole prefix after the colon, which for a notice is the server's name.
    chat.login = prefix.substr(1, prefix.find('!') == std::string_view::npos ? std::string_view::npos
                                                                              : prefix.find('!') - 1);
    if (chat.login.empty())
    {
        return std::nullopt;
    }
    rest = SkipBlanks(rest);
    const std::string_view command = TakeToken(rest);
    if (command == "USERNOTICE")
    {
        // A notice counts only when the server itself sent it, so a user's prefix cannot announce
        // a subscription or gift.
        if (serverName.empty() || prefix.substr(1) != serverName)
        {
            return std::nullopt;
        }
        chat.userNotice = true;
    }
    else if (command != "PRIVMSG")
    {
        return std::nullopt;
    }
    rest = SkipBlanks(rest);
    if (rest.empty())
    {
        return std::nullopt;
    }
    chat.channel = TakeToken(rest);
    // At least one character must follow the "#".
    if (chat.channel.size() < 2 || !chat.channel.starts_with('#'))
    {
        return std::nullopt;
    }
    rest = SkipBlanks(rest);
    if (rest.empty())
    {
        // A notice may come without a text, for example a subscription without a message. A
        // PRIVMSG needs at least the colon of its text.
        if (!chat.userNotice)
        {
            return std::nullopt;
        }
        return chat;
    }
    if (!rest.starts_with(':'))
    {
        return std::nullopt;
    }
    // Blanks after the colon belong to the text and are kept, because emote positions count from
    // here.
    chat.text = rest.substr(1);
    return chat;
}

// Handles notices as well as ordinary messages. authorUserId may be set even when nothing is
// returned, as with a notice that is dropped, so use it only together with a message.
std::optional<PlatformChatMessageSnapshot> ParseTwitchPrivMsg(const PlatformChatSourceConfig& config,
                                                              const TwitchChatHosts& hosts, std::string_view line,
                                                              std::wstring& authorUserId)
{
    authorUserId.clear();
    const std::optional<TwitchChatLine> chat = ParseTwitchChatLine(line, hosts.serverName);
    if (!chat)
    {
        return std::nullopt;
    }
    std::string channel = "#";
    std::string handle;
    // Lines of other channels are dropped. An empty handle would leave just "#", which
    // ParseTwitchChatLine does not let through, so it matches no channel.
    if (!Core::Text::TryWideToUtf8(NormalizeTwitchLogin(config.providerAccountHandle), handle) ||
        chat->channel != channel + handle)
    {
        return std::nullopt;
    }
    const Tags tags = ParseTags(line);
    authorUserId = Wide(Tag(tags, "user-id"));
    std::wstring messageId = Wide(Tag(tags, "id"));
    std::wstring authorName = Wide(Tag(tags, "display-name"));
    if (authorName.empty())
    {
        authorName = Wide(chat->login);
    }
    std::uint64_t createdAt = 0;
    if (const std::optional<std::uint64_t> sent = LeadingNumber(Tag(tags, "tmi-sent-ts")); sent && *sent != 0)
    {
        // Twitch sends milliseconds: 1700000000123 becomes 1700000000. A missing, zero or
        // sub-second value ends as 0 and is replaced by the current time.
        createdAt = *sent / 1000;
    }
    if (createdAt == 0)
    {
        createdAt = IntegrationsUnixSeconds();
    }

    PlatformChatMessageKind kind = PlatformChatMessageKind::Text;
    const std::string_view msgId = Tag(tags, "msg-id");
    if (chat->userNotice)
    {
        const std::optional<PlatformChatMessageKind> noticeKind = NoticeKind(msgId);
        // Notices must bring their own id and be of a listed kind.
        if (messageId.empty() || !noticeKind)
        {
            return std::nullopt;
        }
        kind = *noticeKind;
        // A notice's prefix names the server, so without a display name the fallback above picked
        // the server's name. The "login" tag holds the user's.
        if (authorName.empty() || authorName == Wide(hosts.serverName))
        {
            authorName = Wide(Tag(tags, "login"));
        }
    }
    const std::string_view bits = Tag(tags, "bits");
    std::wstring paymentLabel;
    if (!bits.empty())
    {
        paymentLabel = Wide(bits) + L" Bits";
        // Bits take precedence over the kind chosen before.
        kind = PlatformChatMessageKind::Paid;
    }

    PlatformChatMessageSnapshot message =
        MakePlatformChatMessage(config, std::move(messageId), std::move(authorName), Wide(chat->text), kind, createdAt);
    if (!authorUserId.empty())
    {
        message.authorId = L"twitch:" + authorUserId;
    }
    message.paymentLabel = std::move(paymentLabel);
    // Membership already set by MakePlatformChatMessage is kept, even if the tag does not confirm
    // it.
    message.isMember = message.isMember || Tag(tags, "subscriber") == "1";
    message.isModerator = Tag(tags, "mod") == "1";
    // Without the first test an empty user id would equal an empty account id and make the author
    // the owner.
    message.isOwner = !authorUserId.empty() && authorUserId == config.providerAccountId;
    // Records which roles the line spoke about. "mod=0" means known not to be a moderator, while a
    // missing tag leaves the role unknown.
    if (!Tag(tags, "subscriber").empty())
    {
        message.authorRolesKnown |= kPlatformChatRoleMember;
    }
    if (!Tag(tags, "mod").empty())
    {
        message.authorRolesKnown |= kPlatformChatRoleModerator;
    }
    if (!authorUserId.empty())
    {
        message.authorRolesKnown |= kPlatformChatRoleOwner;
    }
    message.isReply = !Tag(tags, "reply-parent-msg-id").empty();
    if (!bits.empty())
    {
        message.paymentUnit = L"Bits";
        // "100" gives the label "100 Bits" and 100 units. A value that is not wholly a number
        // keeps its label but has no units.
        message.paymentUnits = WholeNumber(bits);
        message.eventType = L"twitch.cheer";
    }
    if (chat->userNotice)
    {
        message.eventType = L"twitch." + Wide(msgId);
        message.membershipLevel = Wide(Tag(tags, "msg-param-sub-plan-name"));
        // A gifted subscription carries its months under another tag name than the other notices.
        // A missing tag leaves the months unset.
        message.membershipMonths =
            WholeNumber(Tag(tags, msgId == "subgift" ? "msg-param-months" : "msg-param-cumulative-months"));
        if (msgId == "subgift")
        {
            message.giftCount = 1;
        }
        message.isAnonymousAuthor = msgId == "anongiftpaidupgrade";
        // Lets a notice without a text be told apart from one that has something to show.
        message.hasDisplayContent = !chat->text.empty();
    }
    // The parts start empty and are rebuilt from message.text: emote pictures first, then a text
    // part where one is still needed.
    message.parts.clear();
    ApplyImageReplacements(message.text, EmoteReplacements(Tag(tags, "emotes"), hosts.emoteImageBase), message);
    AddTextPartIfNeeded(message);
    return message;
}

} // namespace Orvex::Native::Integrations
