/*
 * Turns the host's keyed settings into a typed record, works out how many cards a source of that
 * size holds, makes the sample feed and counts presented time. The small readers check kind and
 * range before they store a value, and the first refusal ends the walk. The card limit and the
 * sample feed both take the finished record and lean on the ranges enforced during reading. The
 * clock shares nothing with the settings: it only needs to be sampled in time order.
 */
#include "runtime/motionsources/LiveChatSourceSettings.h"

#include "foundation/localization/LocalizationCatalog.h"
#include "foundation/platform/ApplicationFolders.h"
#include "foundation/text/Paths.h"
#include "runtime/integrations/chat/PlatformChatHistory.h"
#include "runtime/motion/assets/MotionSourceAssets.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace Orvex::Native::Motion::Sources
{
namespace
{

using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;

constexpr std::size_t kTextLimit = 1024;
// Added to each sample's sequence number for both its id and its sequence, so even sample 0
// carries a nonzero sequence. The frame builder uses a nonzero sequence directly as the card key
// and hashes the id only when it is 0.
constexpr std::uint64_t kDemoIdBase = 9'000'000'000'000'000ull;

// The range is tested on the signed 64-bit value before narrowing, so the cast loses nothing as
// long as the caller's bounds lie within 32 unsigned bits. A refused value leaves `out` untouched.
bool ReadInteger(const SourceProviderSetting& setting, std::uint32_t& out, std::int64_t lowest, std::int64_t highest)
{
    if (setting.kind != SourceProviderSettingKind::Int64 || setting.intValue < lowest || setting.intValue > highest)
        return false;
    out = static_cast<std::uint32_t>(setting.intValue);
    return true;
}

// Counts wchar_t units: 1024 pass and 1025 are refused. An empty text passes here, so fields that
// must not be empty need a check of their own after the walk.
bool ReadText(const SourceProviderSetting& setting, std::wstring& out)
{
    if (setting.kind != SourceProviderSettingKind::Text || setting.textValue.size() > kTextLimit)
        return false;
    out = setting.textValue;
    return true;
}

bool ReadFlag(const SourceProviderSetting& setting, bool& out)
{
    if (setting.kind != SourceProviderSettingKind::Boolean)
        return false;
    out = setting.boolValue;
    return true;
}

// A key of the table read into its field; false for a refused value. Unknown keys are
// accepted and change nothing.
bool ReadOne(const SourceProviderSetting& setting, LiveChatSourceSettings& out)
{
    const std::wstring& key = setting.key;
    auto& filter = out.filter;
    if (key == L"templateId")
        return ReadText(setting, out.templateId);
    if (key == L"width")
        return ReadInteger(setting, out.width, 1, 8192);
    if (key == L"height")
        return ReadInteger(setting, out.height, 1, 8192);
    if (key == L"chat.cardWidth")
        return ReadInteger(setting, out.cardWidth, 16, 8192);
    if (key == L"chat.cardGap")
        return ReadInteger(setting, out.cardGap, 0, 256);
    // 0 has to pass, since it selects the computed fit. The bound of 100 applies to a configured
    // number only; the computed fit may be larger.
    if (key == L"chat.maximumMessages")
        return ReadInteger(setting, out.maximumMessages, 0, 100);
    if (key == L"chat.lifetimeSeconds")
        return ReadInteger(setting, out.lifetimeSeconds, 0, 3600);
    if (key == L"chat.direction")
        return ReadText(setting, out.direction);
    if (key == L"chat.layoutId")
        return ReadText(setting, filter.layoutId);
    if (key == L"chat.broadcastId")
        return ReadText(setting, filter.broadcastId);
    if (key == L"chat.platformName")
        return ReadText(setting, filter.platformName);
    if (key == L"chat.searchText")
        return ReadText(setting, filter.searchText);
    if (key == L"chat.showFreeMessages")
        return ReadFlag(setting, filter.showFreeMessages);
    if (key == L"chat.showPaidMessages")
        return ReadFlag(setting, filter.showPaidMessages);
    if (key == L"chat.uniqueOnly")
        return ReadFlag(setting, filter.uniqueOnly);
    if (key == L"chat.unshownOnly")
        return ReadFlag(setting, filter.unshownOnly);
    if (key == L"chat.pauseUpdates")
        return ReadFlag(setting, out.pauseUpdates);
    if (key == L"chat.demoMessages")
        return ReadFlag(setting, out.demoMessages);
    return true;
}

struct DemoRow
{
    Integrations::PlatformChatMessageKind kind;
    bool paid;
    bool member;
    bool moderator;
    bool owner;
    std::wstring_view author;
    std::wstring_view text;
    std::wstring_view paymentLabel;
};

constexpr std::wstring_view kHello = L"Hello everyone! This is a sample live message \U0001F44B";
using Kind = Integrations::PlatformChatMessageKind;
// Indexed by sequence number modulo 8, so the row count and that divisor must change together.
// Rows 0 to 3 are free and 4 to 7 are paid, which means that hiding one kind skips four sequence
// numbers in a row.
const std::array<DemoRow, 8> kDemoRows{{
    {Kind::Text, false, false, false, false, L"Demo viewer", kHello, L""},
    {Kind::Text, false, false, true, false, L"Demo moderator", kHello, L""},
    {Kind::Text, false, false, false, true, L"Demo owner", kHello, L""},
    {Kind::Text, false, true, false, false, L"Demo member", kHello, L""},
    {Kind::SuperChat, true, false, false, false, L"Demo viewer", L"Great show! Thank you \U0001F497", L"$5.00"},
    {Kind::SuperSticker, true, false, false, false, L"Demo viewer", L"\U0001F389\u2728\U0001F389", L"$20.00"},
    {Kind::Membership, true, true, false, false, L"Demo member", L"Happy to join as a member! \U0001F49A",
     L"New member"},
    {Kind::Gift, true, false, false, false, L"Demo viewer", L"A membership gift for the community \U0001F381",
     L"Membership gift"},
}};

} // namespace

// Built from the catalog text directly: the provider wording filter takes "stacking"
// for the technical word "stack" and would replace this plain sentence.
Runtime::Providers::SourceProviderResult LiveChatInvalidSettings()
{
    constexpr std::wstring_view key = L"liveChat.invalidSettings";
    Runtime::Providers::SourceProviderResult result;
    result.code = ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT;
    result.message = Core::Localization::Text(L"en-US", key);
    result.messageKey = key;
    return result;
}

Runtime::Providers::SourceProviderResult
ReadLiveChatSourceSettings(const Runtime::Providers::SourceProviderSettings& settings, LiveChatSourceSettings& out)
{
    // Fields are written as the walk goes, so after a refusal `out` holds a mix of new and old
    // values and should not be used. For example, a valid width followed by a height of 0 leaves
    // the new width in place.
    for (const auto& setting : settings)
        if (!ReadOne(setting, out))
            return LiveChatInvalidSettings();
    constexpr std::array<std::wstring_view, 4> kDirections{L"up", L"down", L"left", L"right"};
    // Checked after the walk rather than per key, so the defaults satisfy it when neither key is
    // given. The comparison is exact: "Up" is refused. Later code can therefore treat anything
    // other than "up" or "down" as horizontal.
    if (out.templateId.empty() || std::find(kDirections.begin(), kDirections.end(), out.direction) == kDirections.end())
        return LiveChatInvalidSettings();
    return Runtime::Providers::OkProviderResult();
}

std::uint32_t LiveChatCandidateLimit(const MotionTemplateDocumentSnapshot& document,
                                     const LiveChatSourceSettings& settings)
{
    if (settings.maximumMessages != 0)
        return settings.maximumMessages;
    const double cardPixels = std::min(settings.width, settings.cardWidth);
    // A document size of 0 is raised to 1 here so that the divisions below stay finite.
    const double documentWidth = std::max<std::uint32_t>(document.Width, 1);
    const double documentHeight = std::max<std::uint32_t>(document.Height, 1);
    const double scale = std::min(cardPixels / documentWidth, settings.height / documentHeight);
    const bool vertical = settings.direction == L"up" || settings.direction == L"down";
    const double available = vertical ? settings.height : settings.width;
    const double length = vertical ? document.Height : document.Width;
    // Rounded up to whole pixels and held at 1 or more, which keeps the divisor below above zero
    // even when the gap is 0.
    const double extent = std::max(std::ceil(scale * length), 1.0);
    // n cards have only n - 1 gaps between them, so one gap is added to both sides of the
    // division. With an 1160 x 200 document and the default sizes, the scale is 0.5 and the extent
    // 100, giving (1080 + 10) / (100 + 10) = 9.9, so 9 cards. Ten would need 1090 pixels.
    const double count = std::floor((available + settings.cardGap) / (extent + settings.cardGap));
    return static_cast<std::uint32_t>(std::clamp(count, 1.0, 512.0));
}

std::vector<Integrations::PlatformChatMessageSnapshot> BuildLiveChatDemoFeed(const LiveChatSourceSettings& settings,
                                                                             std::uint64_t sequence,
                                                                             std::uint64_t baseUnixSeconds,
                                                                             const std::filesystem::path& resourceRoot)
{
    const std::filesystem::path root =
        resourceRoot.empty() ? Platform::Foundation::ResolveExecutablePath().parent_path() : resourceRoot;
    const std::wstring avatar =
        Core::Paths::ToWideText(root / "Resources" / "Guest" / "ProfessionalGuestPlaceholder.png");
    const std::size_t target = settings.maximumMessages != 0 ? settings.maximumMessages : 512;
    std::vector<Integrations::PlatformChatMessageSnapshot> made;
    std::uint64_t s = sequence;
    // Walks from the newest sequence number downwards so that the target keeps the newest samples.
    // The cap on tries ends the loop when both kinds are hidden and nothing can ever be added. `s`
    // is unsigned, so both exits at 0 must come before the decrement, which would wrap it round.
    for (std::size_t tried = 0; tried < 4096 && made.size() < target; ++tried, --s)
    {
        const std::uint64_t v = s % 8;
        const DemoRow& row = kDemoRows[v];
        // Hidden kinds are skipped before they count towards the target. With only paid messages
        // shown, a maximum of 4 and sequence 10, numbers 10 to 8 are passed over and 7 to 4 are
        // taken.
        if ((row.paid && !settings.filter.showPaidMessages) || (!row.paid && !settings.filter.showFreeMessages))
        {
            if (s == 0)
                break;
            continue;
        }
        Integrations::PlatformChatMessageSnapshot& message = made.emplace_back();
        message.messageId = std::to_wstring(kDemoIdBase + s);
        message.sequence = kDemoIdBase + s;
        message.authorId = std::to_wstring(v);
        message.platformName = L"YouTube";
        message.channelName = L"Demo channel";
        message.authorProfileImageUrl = avatar;
        message.channelImagePath = PlatformChatIconPath(s % 2 == 1 ? L"YouTube" : L"Twitch");
        // Whole-number arithmetic for 0.8 s a message, rounded down: sequence 1 gives 0 s, 2 gives
        // 1 s and 5 gives 4 s after the base.
        message.createdAt = baseUnixSeconds + (8 * s) / 10;
        message.kind = row.kind;
        message.isPaid = row.paid;
        message.isMember = row.member;
        message.isModerator = row.moderator;
        message.isOwner = row.owner;
        message.authorName = row.author;
        message.text = row.text;
        message.paymentLabel = row.paymentLabel;
        if (s == 0)
            break;
    }
    std::reverse(made.begin(), made.end());
    std::vector<Integrations::PlatformChatMessageSnapshot> kept;
    std::set<std::wstring> seen;
    for (auto& message : made)
    {
        const std::wstring key = Integrations::PlatformChatRepeatedMessageKey(message);
        // The key is recorded before the content filter runs, so a message that the filter drops
        // still makes later ones repeats. An empty key never counts as a repeat. The list is
        // oldest first by now, so the oldest of a group of repeats survives. Because both checks
        // follow the target count, fewer messages than the target may be returned.
        if (!key.empty() && !seen.insert(key).second && settings.filter.uniqueOnly)
            continue;
        if (!Integrations::PlatformChatMatchesContentFilter(message, settings.filter))
            continue;
        kept.push_back(std::move(message));
    }
    return kept;
}

// Adds time only between two consecutive presenting samples. Samples at 10 and 12 presenting, 15
// hidden and 20 presenting add 2 s in total, and the calls at 10 and 20 return true. A time that
// runs backwards adds nothing.
bool LiveChatPresentationClock::Update(double nowSeconds, bool presenting)
{
    bool begun = false;
    if (presenting && wasPresenting)
        presentedSeconds += std::max(0.0, nowSeconds - lastSampleSeconds);
    else if (presenting)
        begun = true;
    // Stored after the subtraction above and on every call, so the time spent hidden is not
    // counted when presenting resumes.
    lastSampleSeconds = nowSeconds;
    wasPresenting = presenting;
    return begun;
}

} // namespace Orvex::Native::Motion::Sources
