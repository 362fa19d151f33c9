/*
 * Turns what a chat provider delivers into a message snapshot. MakePlatformChatMessage copies the
 * source's fields, settles id, author, time and labels, and ends with a single text run;
 * ApplyImageReplacements can then rebuild the runs as a mix of text and images. Replacement
 * positions count characters while the text is indexed in UTF-16 code units, so CharacterStarts
 * and PlatformChatCharacterUnits translate between the two. The functions keep no state between
 * calls.
 */
#include "runtime/integrations/chat/PlatformChatMessage.h"

#include "foundation/platform/TimeFacts.h"
#include "foundation/text/Ascii.h"
#include "foundation/text/WideClasses.h"
#include "runtime/integrations/IntegrationsClock.h"

#include <algorithm>
#include <array>

namespace Orvex::Native::Integrations
{
std::wstring PlatformChatMessageTypeLabel(PlatformChatMessageKind kind)
{
    switch (kind)
    {
    case PlatformChatMessageKind::SuperChat:
        return L"Super Chat";
    case PlatformChatMessageKind::SuperSticker:
        return L"Super Sticker";
    case PlatformChatMessageKind::Membership:
        return L"Member";
    case PlatformChatMessageKind::Gift:
        return L"Gift";
    case PlatformChatMessageKind::Paid:
        return L"Paid";
    // Text lands here, and so does any kind without a case of its own.
    default:
        return L"Free";
    }
}

namespace
{

// The text index of every character's first code unit, then the text's end.
std::vector<std::size_t> CharacterStarts(std::wstring_view text)
{
    // N characters give N + 1 entries, so character c covers starts[c] up to starts[c + 1], even
    // for the last one. An "a", a surrogate pair and a "b" give 0, 1, 3, 4.
    std::vector<std::size_t> starts;
    starts.reserve(text.size() + 1);
    for (std::size_t at = 0; at < text.size();)
    {
        starts.push_back(at);
        at += PlatformChatCharacterUnits(text, at);
    }
    starts.push_back(text.size());
    return starts;
}

void AppendTextPart(PlatformChatMessageSnapshot& message, std::wstring_view text)
{
    PlatformChatMessagePartSnapshot part;
    part.text = text;
    message.parts.push_back(std::move(part));
}

} // namespace

std::size_t PlatformChatCharacterUnits(std::wstring_view text, std::size_t at) noexcept
{
    const auto high = [](wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; };
    const auto low = [](wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
    // The length is tested before the second unit is read. A lone half, or a high half at the very
    // end, counts as one unit, so a walk through the text keeps moving forward and stops exactly
    // at its end.
    return at + 1 < text.size() && high(text[at]) && low(text[at + 1]) ? 2 : 1;
}

std::wstring PlatformChatCreatedLabel(std::uint64_t unixSeconds)
{
    Platform::Foundation::LocalCalendarTime local;
    if (!Platform::Foundation::TryGetLocalCalendarTimeFromUnixSeconds(unixSeconds, local))
    {
        return {};
    }
    // Hours 0 and 12 both show as 12, and 13 to 23 lose twelve: 0:05 becomes "12:05 AM" and 15:07
    // becomes "3:07 PM".
    const int hour = local.hour % 12 == 0 ? 12 : local.hour % 12;
    std::wstring label = std::to_wstring(hour);
    label.push_back(L':');
    label.push_back(static_cast<wchar_t>(L'0' + local.minute / 10));
    label.push_back(static_cast<wchar_t>(L'0' + local.minute % 10));
    label += local.hour < 12 ? L" AM" : L" PM";
    return label;
}

// The parts are joined by colons: platform, account, for X also the broadcast, then the platform's
// message id. YouTube is written as a word and the others as the number of their enum value, so
// renumbering the enum would change their identities.
std::wstring PlatformChatMessageIdentity(const PlatformChatSourceConfig& source, const std::wstring& platformMessageId)
{
    std::wstring identity;
    if (source.kind == PlatformChatProviderKind::YouTube)
    {
        identity.append(L"youtube:").append(source.providerAccountId);
    }
    else
    {
        // Without an account id the source id takes its place, which keeps messages of two such
        // sources apart.
        identity.append(std::to_wstring(static_cast<std::uint32_t>(source.kind)))
            .append(L":")
            .append(source.providerAccountId.empty() ? source.sourceId : source.providerAccountId);
        if (source.kind == PlatformChatProviderKind::X)
        {
            identity.append(L":").append(source.broadcastId);
        }
    }
    identity.append(L":").append(platformMessageId);
    return identity;
}

PlatformChatMessageSnapshot MakePlatformChatMessage(const PlatformChatSourceConfig& source,
                                                    std::wstring platformMessageId, std::wstring authorName,
                                                    std::wstring text, PlatformChatMessageKind kind,
                                                    std::uint64_t createdAt)
{
    PlatformChatMessageSnapshot message;
    message.providerKind = source.kind;
    message.collectionId = source.collectionId;
    message.providerAccountId = source.providerAccountId;
    message.broadcastId = source.broadcastId;
    message.sourceId = source.sourceId;
    if (platformMessageId.empty())
    {
        // Uses createdAt as it was passed, before 0 is replaced by the clock below. The same
        // message delivered twice without a time therefore gets the same id both times: 0 and "hi"
        // give "0:hi".
        platformMessageId = std::to_wstring(createdAt) + L":" + text;
    }
    // Must come before the next line, which moves the id away.
    message.messageId = PlatformChatMessageIdentity(source, platformMessageId);
    message.platformMessageId = std::move(platformMessageId);
    message.broadcastTitle = source.broadcastTitle;
    message.authorName = Core::Text::TrimWideSpace(authorName);
    // Tested after trimming, so a name made of blanks also gets the default.
    if (message.authorName.empty())
    {
        message.authorName = L"Viewer";
    }
    message.text = Core::Text::TrimWideSpace(text);
    message.platformName = source.platformName.empty() ? ProviderDisplayName(source.kind) : source.platformName;
    message.sourceName = source.sourceName;
    message.sourceLabel = SourceFilterLabel(source);
    message.typeLabel = PlatformChatMessageTypeLabel(kind);
    message.createdAt = createdAt != 0 ? createdAt : IntegrationsUnixSeconds();
    // Reads the stored time, not the parameter, which may still be 0.
    message.createdLabel = PlatformChatCreatedLabel(message.createdAt);
    message.kind = kind;
    // Every kind but Text counts as paid here, memberships and gifts included.
    message.isPaid = kind != PlatformChatMessageKind::Text;
    message.isMember = kind == PlatformChatMessageKind::Membership;
    if (message.isMember)
    {
        message.authorRolesKnown |= kPlatformChatRoleMember;
    }
    // Comes after the trimmed text is stored, because the run is copied from message.text.
    AddTextPartIfNeeded(message);
    return message;
}

void ApplyImageReplacements(std::wstring_view text, std::vector<PlatformChatImageReplacement> replacements,
                            PlatformChatMessageSnapshot& message)
{
    message.parts.clear();
    if (text.empty())
    {
        return;
    }
    // Once reversed ranges are gone, first is at most last, so the single test of lastCharacter in
    // the loop bounds both lookups in starts.
    std::erase_if(replacements, [](const PlatformChatImageReplacement& replacement) {
        return replacement.imageUrl.empty() || replacement.lastCharacter < replacement.firstCharacter;
    });
    // With equal starts the shorter range comes first and wins: of 2 to 3 and 2 to 5, the second
    // is then skipped as an overlap.
    std::sort(replacements.begin(), replacements.end(),
              [](const PlatformChatImageReplacement& left, const PlatformChatImageReplacement& right) {
                  return left.firstCharacter != right.firstCharacter ? left.firstCharacter < right.firstCharacter
                                                                     : left.lastCharacter < right.lastCharacter;
              });
    const std::vector<std::size_t> starts = CharacterStarts(text);
    const std::uint64_t characters = starts.size() - 1;
    std::size_t cursor = 0;
    for (PlatformChatImageReplacement& replacement : replacements)
    {
        if (replacement.lastCharacter >= characters)
        {
            continue;
        }
        const std::size_t start = starts[replacement.firstCharacter];
        // lastCharacter is inclusive, so the range ends where the next character starts. In "a", a
        // surrogate pair and "b", replacing character 1 alone covers units 1 up to 3.
        const std::size_t end = starts[replacement.lastCharacter + 1];
        if (start < cursor || start >= end)
        {
            continue;
        }
        if (cursor < start)
        {
            AppendTextPart(message, text.substr(cursor, start - cursor));
        }
        PlatformChatMessagePartSnapshot image;
        image.imageUrl = std::move(replacement.imageUrl);
        // Without an alternative text, the replaced piece of the message describes the image.
        image.altText = replacement.altText.empty() ? std::wstring(text.substr(start, end - start))
                                                    : std::move(replacement.altText);
        image.isImage = true;
        message.parts.push_back(std::move(image));
        cursor = end;
    }
    if (cursor < text.size())
    {
        AppendTextPart(message, text.substr(cursor));
    }
}

void AddTextPartIfNeeded(PlatformChatMessageSnapshot& message)
{
    // A message that already has runs keeps them; adding the whole text would repeat it.
    if (message.parts.empty() && !message.text.empty())
    {
        AppendTextPart(message, message.text);
    }
}

std::uint64_t ParseIso8601Utc(std::wstring_view text, std::uint64_t fallback)
{
    // The last index read is 18, so 19 characters are the least that hold a full time.
    if (text.size() < 19)
    {
        return fallback;
    }
    constexpr std::array<std::size_t, 14> kDigitPositions = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
    for (const std::size_t at : kDigitPositions)
    {
        if (!Core::Text::IsAsciiDigit(text[at]))
        {
            return fallback;
        }
    }
    // Relies on the digit check above for every position it is called with. On
    // "2024-03-09T10:20:30", number(5, 2) gives 3.
    const auto number = [text](std::size_t at, std::size_t count) {
        int value = 0;
        for (std::size_t i = at; i < at + count; ++i)
        {
            value = value * 10 + (text[i] - L'0');
        }
        return value;
    };
    Platform::Foundation::LocalCalendarTime calendar;
    calendar.year = number(0, 4);
    calendar.month = number(5, 2);
    calendar.day = number(8, 2);
    calendar.hour = number(11, 2);
    calendar.minute = number(14, 2);
    calendar.second = number(17, 2);
    std::uint64_t seconds = 0;
    // So far only digits were checked, so a month of 13 gets this far. Whether the date exists is
    // left to the conversion.
    return Platform::Foundation::TryGetUnixSecondsFromUtcCalendar(calendar, seconds) ? seconds : fallback;
}

} // namespace Orvex::Native::Integrations
