/*
 * Describes the settings of browser, browser capture and live chat sources as constant tables.
 * WebSourceVocabulary finds the row with the numbers and switches of a source type, while the text
 * settings of live chat, and the values for its direction and platform, come from three separate
 * functions. All of them return views of static data that callers do not own.
 */
#include "automation/src/sources/SourceVocabulary.h"

#include <array>

namespace Orvex::Native::Automation
{

namespace
{

constexpr MemberKind B = MemberKind::Boolean;
constexpr MemberKind U = MemberKind::Unsigned;

// The switch useCustomFrameRate and the rate fps are separate members, so a rate within 1 to 120
// can be stored whichever way the switch stands.
constexpr std::array<SettingMember, 8> kBrowser{{
    {"width", L"ui.6ceb014d7b806c19", U, 1, 8192, 1920},
    {"height", L"ui.3d7b34a9b20aec26", U, 1, 8192, 1080},
    {"useCustomFrameRate", L"ui.BrowserSourcePropertiesDialog.4bdfd513db77", B, 0, 1},
    {"fps", L"ui.9b5f26d67de9d9ec", U, 1, 120, 30},
    {"shutdownWhenNotVisible", L"ui.49cb26a70db5818e", B, 0, 1},
    {"refreshWhenSceneBecomesActive", L"ui.29562b3f810f70d1", B, 0, 1},
    {"controlAudioViaMixer", L"ui.BrowserSourcePropertiesDialog.03d69c74c0b3", B, 0, 1},
    {"pagePermissionLevel", L"ui.BrowserSourcePropertiesDialog.26b5f32530d5", U, 0, 5},
}};

// Here the chat members have keys that begin with "chat.", while width and height, which belong to
// the source itself, do not. The start card width of 580 fits within the start source width of
// 600, but the rows do not tie the two together.
constexpr std::array<SettingMember, 12> kLiveChat{{
    {"width", L"liveChat.properties.width", U, 1, 8192, 600},
    {"height", L"liveChat.properties.height", U, 1, 8192, 1080},
    {"chat.cardWidth", L"liveChat.properties.cardWidth", U, 16, 8192, 580},
    {"chat.cardGap", L"liveChat.properties.cardGap", U, 0, 256, 10},
    {"chat.maximumMessages", L"liveChat.properties.maximumMessages", U, 0, 100, 20},
    {"chat.lifetimeSeconds", L"liveChat.properties.lifetimeSeconds", U, 0, 3600, 30},
    {"chat.showFreeMessages", L"liveChat.properties.showFreeMessages", B, 0, 1, 1},
    {"chat.showPaidMessages", L"liveChat.properties.showPaidMessages", B, 0, 1, 1},
    {"chat.uniqueOnly", L"liveChat.properties.uniqueOnly", B, 0, 1},
    {"chat.unshownOnly", L"liveChat.properties.unshownOnly", B, 0, 1},
    {"chat.pauseUpdates", L"liveChat.properties.pauseUpdates", B, 0, 1},
    {"chat.demoMessages", L"liveChat.properties.demoMessages", B, 0, 1},
}};

// A row lists two names before the label key, and several pairs differ: feedLayoutId goes with
// chat.layoutId and outputProfileId with chat.broadcastId. Neither name can be worked out from the
// other, so both have to be written out.
constexpr std::array<LiveChatTextField, 6> kLiveChatTexts{{
    {"templateId", L"templateId", L"liveChat.properties.selectedTemplate", L"orvex-built-in-live-chat-Studio"},
    {"direction", L"chat.direction", L"liveChat.properties.direction", L"up"},
    {"feedLayoutId", L"chat.layoutId", L"liveChat.properties.layout", L""},
    {"outputProfileId", L"chat.broadcastId", L"liveChat.properties.broadcast", L""},
    {"platform", L"chat.platformName", L"liveChat.properties.platform", L""},
    {"searchText", L"chat.searchText", L"liveChat.properties.search", L""},
}};
// Contains "up", the start value of the direction field above; the two have to be kept in step by
// hand.
constexpr std::array<std::wstring_view, 4> kDirections{L"up", L"down", L"left", L"right"};
constexpr std::array<std::wstring_view, 4> kPlatforms{L"YouTube", L"Twitch", L"Kick", L"Facebook"};

// OBrowserCapture has a row with nothing in it on purpose of lookup: the search then returns a
// description without settings instead of null.
const std::array<SourceVocabulary, 3> kWeb{{
    {SourceType::Browser, {}, kBrowser, false, false},
    {SourceType::OBrowserCapture, {}, {}, false, false},
    {SourceType::LiveChatSource, {}, kLiveChat, false, false},
}};

} // namespace

// Null means that the type is not in this table, which differs from a row with empty lists, as
// OBrowserCapture has. Callers have to test for null before they read the row.
const SourceVocabulary* WebSourceVocabulary(SourceType type) noexcept
{
    for (const SourceVocabulary& vocabulary : kWeb)
    {
        if (vocabulary.type == type)
        {
            return &vocabulary;
        }
    }
    return nullptr;
}

// These fields are not part of the LiveChatSource row, so a full listing of live chat settings
// needs this call as well.
std::span<const LiveChatTextField> LiveChatTextFields() noexcept
{
    return kLiveChatTexts;
}

std::span<const std::wstring_view> LiveChatDirections() noexcept
{
    return kDirections;
}

std::span<const std::wstring_view> LiveChatPlatforms() noexcept
{
    return kPlatforms;
}

} // namespace Orvex::Native::Automation
