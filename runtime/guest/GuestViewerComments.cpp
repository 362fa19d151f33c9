/*
 * Turns chat comments into JSON rows and brings one guest's copy of them up to date by sending
 * only the difference. Project picks the comments and has Encode write each one, with Text and
 * ImageUrl filtering the strings that go in. The finished rows are immutable and shared by
 * pointer, so a Delivery can hold on to a row after the list it came from is gone. Flush compares
 * a row list with that Delivery record, and changes the record only after a send succeeded, so a
 * failed message is built again by the next call.
 */
#include "runtime/guest/GuestViewerComments.h"

#include "runtime/guest/GuestSignalingJson.h"

#include "foundation/text/Digits.h"

#include <algorithm>
#include <array>
#include <set>

namespace Orvex::Native::Guest::ViewerComments
{

namespace
{

constexpr std::size_t kAuthorBytes = 256;
constexpr std::size_t kPlatformBytes = 64;
constexpr std::size_t kTextBytes = 4096;
constexpr std::size_t kAltTextBytes = 256;
constexpr std::size_t kMaximumUrlBytes = 2048;
constexpr std::size_t kMinimumUrlBytes = 8;
// A comment with more parts than this loses all of them, not just the surplus: with 33 parts,
// Encode writes an empty parts array and leaves the plain text to carry the comment.
constexpr std::size_t kMaximumParts = 32;
// The JSON of one comment without its closing "]}" stays within this.
constexpr std::size_t kMaximumCommentBytes = 16323;
constexpr std::int64_t kLatestTimestamp = 253402300799; // 9999-12-31T23:59:59Z

// Entries must be lower case, because DecodeParameterName lowers a name before it is compared with
// them.
constexpr std::array<std::string_view, 10> kCredentialNames{
    "access_token", "oauth_token",   "refresh_token", "id_token", "authorization",
    "token",        "client_secret", "api_key",       "apikey",   "appsecret_proof"};

// Only the value is escaped; the key is written as it stands, so it must be a literal that needs
// no escaping.
void AppendString(std::string& out, std::string_view key, std::string_view utf8)
{
    out += '"';
    out += key;
    out += R"(":")";
    out += JsonEscape(utf8);
    out += '"';
}

// False when the name holds a malformed or control-character escape.
bool DecodeParameterName(std::string_view name, std::string& decoded)
{
    decoded.clear();
    for (std::size_t i = 0; i < name.size(); ++i)
    {
        char c = name[i];
        if (c == '%')
        {
            if (i + 2 >= name.size())
            {
                return false;
            }
            const int high = Core::Text::HexDigitValue(name[i + 1]);
            const int low = Core::Text::HexDigitValue(name[i + 2]);
            if (high < 0 || low < 0)
            {
                return false;
            }
            const int value = high * 16 + low;
            if (value < 0x20 || value == 0x7F)
            {
                return false;
            }
            c = static_cast<char>(value);
            i += 2;
        }
        // Lowering comes after decoding, so an escaped capital is folded too: "%54OKEN" becomes
        // "token".
        decoded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return true;
}

bool IsAsciiLetter(char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Refusing a leading zero gives each number one spelling, so ids can be compared as text. Digits
// also need no JSON escaping, which Encode and the removal message in Flush rely on when they
// write ids raw.
bool IsCanonicalCommentId(std::string_view id) noexcept
{
    if (id.empty() || id.size() > 20 || id.front() == '0' ||
        !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
    {
        return false;
    }
    // Fewer than 20 digits always fit in an unsigned 64-bit number. At exactly 20, both strings
    // have equal length, so text order is numeric order.
    return id.size() < 20 || id <= "18446744073709551615";
}

} // namespace

std::string Text(std::wstring_view text, std::size_t maxBytes)
{
    const std::string utf8 = WideToUtf8Text(text);
    std::string cleaned;
    cleaned.reserve(utf8.size());
    for (const char c : utf8)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 || byte == 0x09 || byte == 0x0A || byte == 0x0D)
        {
            cleaned += c;
        }
    }
    if (cleaned.size() > maxBytes)
    {
        std::size_t cut = maxBytes;
        // cleaned[cut] is the first byte to be dropped. While it is a continuation byte, the cut
        // would fall inside a character, so it moves back to the lead byte. With a limit of 4,
        // "abc" plus a two-byte character has its continuation at index 4, so the cut moves to 3
        // and "abc" remains.
        while (cut > 0 && (static_cast<unsigned char>(cleaned[cut]) & 0xC0) == 0x80)
        {
            --cut;
        }
        cleaned.resize(cut);
    }
    return cleaned;
}

bool HasImageUrlCredentials(std::string_view url)
{
    // The fragment goes first, so a question mark behind '#' is not taken for the start of a
    // query.
    url = url.substr(0, url.find('#'));
    const std::size_t question = url.find('?');
    if (question == std::string_view::npos)
    {
        return false;
    }
    std::string_view query = url.substr(question + 1);
    std::string decoded;
    while (!query.empty())
    {
        const std::size_t end = query.find_first_of("&;");
        const std::string_view parameter = query.substr(0, end);
        query = end == std::string_view::npos ? std::string_view{} : query.substr(end + 1);
        const std::string_view name = parameter.substr(0, parameter.find('='));
        if (name.empty())
        {
            continue;
        }
        // A name that can't be decoded can't be compared with the list, so it counts as a
        // credential.
        if (!DecodeParameterName(name, decoded))
        {
            return true;
        }
        if (std::find(kCredentialNames.begin(), kCredentialNames.end(), decoded) != kCredentialNames.end())
        {
            return true;
        }
    }
    return false;
}

std::string ImageUrl(std::wstring_view url)
{
    // Checked before the conversion to bound its work; the byte limit is tested again below, since
    // UTF-8 can be longer than the wide text.
    if (url.size() > kMaximumUrlBytes)
    {
        return {};
    }
    const std::string utf8 = WideToUtf8Text(url);
    constexpr std::string_view kScheme = "https://";
    if (utf8.size() < kMinimumUrlBytes || utf8.size() > kMaximumUrlBytes || !utf8.starts_with(kScheme) ||
        HasImageUrlCredentials(utf8))
    {
        return {};
    }
    for (const char c : utf8)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x5C || byte == 0x7F)
        {
            return {};
        }
    }
    const std::string_view rest = std::string_view(utf8).substr(kScheme.size());
    const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
    const bool hostChars =
        std::all_of(host.begin(), host.end(),
                    [](char c) { return IsAsciiLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; });
    // The host needs an inner dot and at least one letter, which rules out single-label names and
    // dotted numeric hosts. A port or user name fails as well, because ':' and '@' are not host
    // characters here.
    if (host.empty() || host.front() == '.' || host.back() == '.' || host.find('.') == std::string_view::npos ||
        !hostChars || std::none_of(host.begin(), host.end(), IsAsciiLetter))
    {
        return {};
    }
    return utf8;
}

// The id is written unescaped and unchecked, so callers must pass one that IsCanonicalCommentId
// accepts, as Project does.
std::string Encode(const GuestViewerComment& comment)
{
    const std::string text = Text(comment.text, kTextBytes);
    std::string head = R"({"id":")" + comment.id + "\",";
    AppendString(head, "author", Text(comment.author, kAuthorBytes));
    head += ',';
    AppendString(head, "platform", Text(comment.platform, kPlatformBytes));
    head += ',';
    AppendString(head, "text", text);
    head += ',';
    AppendString(head, "avatarUrl", ImageUrl(comment.avatarUrl));
    head += R"(,"timestamp":)";
    head += std::to_string(std::clamp<std::int64_t>(comment.timestamp, 0, kLatestTimestamp));
    head += R"(,"parts":[)";

    std::string json = head;
    bool anyPart = false;
    if (comment.parts.size() <= kMaximumParts)
    {
        for (const GuestViewerCommentPart& part : comment.parts)
        {
            const std::string imageUrl = ImageUrl(part.imageUrl);
            const std::string altText = Text(part.altText, kAltTextBytes);
            // The alternative text stands in only when the part has no text and its image address
            // is missing or refused, so an emote with an unusable image still shows as words.
            const bool useAlt = part.text.empty() && imageUrl.empty();
            const std::string partText = Text(useAlt ? part.altText : part.text, kTextBytes);
            if (partText.empty() && imageUrl.empty())
            {
                continue;
            }
            if (anyPart)
            {
                json += ',';
            }
            json += R"({"kind":")";
            json += imageUrl.empty() ? "text" : "image";
            json += "\",";
            AppendString(json, "text", partText);
            json += ',';
            AppendString(json, "imageUrl", imageUrl);
            json += ',';
            AppendString(json, "altText", altText);
            json += '}';
            anyPart = true;
            if (json.size() > kMaximumCommentBytes)
            {
                // Going back to the head drops the parts already written too, so a comment is sent
                // with all its usable parts or none. If its plain text is also empty, the check
                // below drops the comment.
                json = head;
                anyPart = false;
                break;
            }
        }
    }
    if (text.empty() && !anyPart)
    {
        return {};
    }
    json += "]}";
    return json;
}

std::shared_ptr<const RowList> Project(std::span<const GuestViewerComment> comments)
{
    RowList rows;
    std::set<std::string_view> taken;
    // The span is read from its end, so the newest comment must be last. The limit counts accepted
    // rows, not comments looked at.
    for (auto it = comments.rbegin(); it != comments.rend() && rows.size() < kMaximumRows; ++it)
    {
        if (!IsCanonicalCommentId(it->id) || taken.contains(it->id))
        {
            continue;
        }
        std::string json = Encode(*it);
        if (json.empty())
        {
            continue;
        }
        // An id is taken only once its comment gave a row, so a newer copy with nothing to show
        // does not hide an older one.
        taken.insert(it->id);
        rows.push_back(std::make_shared<const Row>(Row{it->id, std::move(json)}));
    }
    std::reverse(rows.begin(), rows.end());
    return std::make_shared<const RowList>(std::move(rows));
}

bool Delivery::Flush(const RowList& rows, const std::function<bool(const std::string&)>& send)
{
    // When no rows are left, one reset replaces a removal that would list every id.
    if (resetRequired || (rows.empty() && !delivered.empty()))
    {
        if (!send(std::string(kResetMessage)))
        {
            return false;
        }
        delivered.clear();
        resetRequired = false;
    }
    if (rows.empty())
    {
        return true;
    }
    std::set<std::string_view> present;
    for (const auto& row : rows)
    {
        present.insert(row->id);
    }
    std::vector<std::string> removed;
    for (const auto& [id, row] : delivered)
    {
        if (!present.contains(id))
        {
            removed.push_back(id);
        }
    }
    if (!removed.empty())
    {
        std::string removal = R"({"type":"orvexGuestComments","mode":"remove","ids":[)";
        for (std::size_t i = 0; i < removed.size(); ++i)
        {
            removal += i == 0 ? "\"" : ",\"";
            removal += removed[i];
            removal += '"';
        }
        removal += "]}";
        if (!send(removal))
        {
            return false;
        }
        for (const std::string& id : removed)
        {
            delivered.erase(id);
        }
    }

    std::string batch(kUpsertHead);
    std::vector<std::shared_ptr<const Row>> pending;
    const auto flushPending = [&]
    {
        if (pending.empty())
        {
            return true;
        }
        if (!send(batch + "]}"))
        {
            return false;
        }
        for (const auto& row : pending)
        {
            delivered[row->id] = row;
        }
        batch = kUpsertHead;
        pending.clear();
        return true;
    };
    for (const auto& row : rows)
    {
        // The JSON is compared rather than the pointer, because each Project call creates new Row
        // objects. An edited comment differs here and is sent again under its id.
        if (const auto known = delivered.find(row->id); known != delivered.end() && known->second->json == row->json)
        {
            continue;
        }
        // The threshold leaves room for a comma and the closing "]}": at most 16381 + 1 + 2 =
        // 16384 bytes. A row too big to join others finds the batch emptied and travels alone.
        if (batch.size() + row->json.size() >= kBatchThreshold && !flushPending())
        {
            return false;
        }
        if (!pending.empty())
        {
            batch += ',';
        }
        batch += row->json;
        pending.push_back(row);
    }
    return flushPending();
}

} // namespace Orvex::Native::Guest::ViewerComments
