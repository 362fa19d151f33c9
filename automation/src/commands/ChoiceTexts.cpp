/*
 * Turns runtime codes and user-typed values into fixed texts by linear search over constant
 * tables, where a miss gives a fallback and not an error. The trigger and preset functions share
 * one search template and differ only in table and fallback. The output choice and guide functions
 * walk their own tables and hand back the caller's text when nothing matches. Network input
 * settings take another path: the value kind and the key pick a rule, and whatever no branch names
 * is refused. The tables are never written, so the functions can be called in any order.
 */
#include "automation/src/commands/ChoiceTexts.h"

#include "automation/src/AutomationUiMessages.h"

#include <cwctype>
#include <utility>

namespace Orvex::Native::Automation
{

namespace
{

// Count is deduced from the array, so a table can grow without a length to update. The codes have
// gaps, so they are compared and not used as an index: in kScopes code 1 gives "Source", while 3
// matches no row and gives the fallback. The result is a view, so table texts and fallback must
// outlive its use, as the literals passed here do.
template <std::size_t Count>
std::wstring_view Lookup(const std::pair<std::uint32_t, const wchar_t*> (&table)[Count], std::uint32_t code,
                         std::wstring_view fallback) noexcept
{
    for (const auto& [value, text] : table)
    {
        if (value == code)
        {
            return text;
        }
    }
    return fallback;
}

constexpr std::pair<std::uint32_t, const wchar_t*> kScopes[] = {{0, L"Scene"}, {1, L"Source"}, {2, L"Application"}};
constexpr std::pair<std::uint32_t, const wchar_t*> kActions[] = {
    {0, L"SwitchScene"},       {1, L"SetPreviewScene"},  {100, L"ShowSource"},     {101, L"HideSource"},
    {102, L"LockSource"},      {103, L"UnlockSource"},   {104, L"MuteSource"},     {105, L"UnmuteSource"},
    {200, L"StartAutoSwitcher"}, {201, L"StopAutoSwitcher"}, {300, L"CutTransition"}, {301, L"FadeTransition"},
    {900, L"RunCommand"}};
// The codes come in groups that start at 0, 100 and 200. A code in a gap, such as 8, has no row
// and becomes "Unknown" in TriggerEventKindText.
constexpr std::pair<std::uint32_t, const wchar_t*> kEvents[] = {
    {0, L"SceneActivated"},          {1, L"SceneDeactivated"},         {2, L"ScenePreviewActivated"},
    {3, L"ScenePreviewDeactivated"}, {4, L"SceneOverlayActivated"},    {5, L"SceneOverlayDeactivated"},
    {6, L"SceneUnderlayActivated"},  {7, L"SceneUnderlayDeactivated"}, {100, L"SourceSelected"},
    {101, L"SourceShown"},           {102, L"SourceHidden"},           {103, L"SourceLocked"},
    {104, L"SourceUnlocked"},        {105, L"SourceMuted"},            {106, L"SourceUnmuted"},
    {107, L"SourcePlaybackStarted"}, {108, L"SourcePlaybackPaused"},   {109, L"SourcePlaybackStopped"},
    {110, L"SourcePlaybackCompleted"}, {111, L"SourcePlaybackTime"},   {112, L"SourcePlaybackRemaining"},
    {200, L"ApplicationEvent"}};
// Names start at 2, so ComponentPresetKindName gives the empty text for 0 and 1.
constexpr std::pair<std::uint32_t, const wchar_t*> kPresetKinds[] = {
    {2, L"video"}, {3, L"audio"}, {4, L"codec"}, {5, L"color"}, {6, L"resize"}};

struct DirectChoices
{
    const char* key;
    std::initializer_list<const wchar_t*> choices;
};

// The spelling stored here is the one handed back, so changing the case of a choice changes the
// result for every input that matches it.
const DirectChoices kDirectChoices[] = {
    {"videoRateControl", {L"CBR", L"ABR", L"Quality"}},
    {"videoEncoder", {L"h264_hardware", L"hevc_hardware"}},
    {"audioEncoder", {L"aac", L"libopus", L"pcm_s24le"}},
    {"encoderPreset", {L"default", L"veryfast", L"medium", L"slow"}},
    {"encoderProfile", {L"main", L"high"}},
    {"encoderTune", {L"zerolatency", L"none"}},
    {"pixelFormat",
     {L"NV12 (8-bit, 4:2:0, 2 planes)", L"P010 (10-bit, 4:2:0, 2 planes)", L"R10G10B10A2 (10-bit RGB)",
      L"RGBA (8-bit)", L"BGRA (8-bit)"}},
    {"colorSpace", {L"Rec. 709", L"Rec. 601", L"Rec. 2020", L"Rec. 2100 (PQ)", L"Rec. 2100 (HLG)"}},
    {"colorRange", {L"Limited", L"Full"}},
    {"resizeMode", {L"Exact", L"Fit", L"Fill", L"Stretch"}},
};

// The length check comes first, so one index stays in range for both texts. Case is folded one
// character at a time by the C locale in force.
bool SameIgnoringCase(std::wstring_view left, std::wstring_view right) noexcept
{
    if (left.size() != right.size())
    {
        return false;
    }
    for (std::size_t index = 0; index < left.size(); ++index)
    {
        if (std::towlower(left[index]) != std::towlower(right[index]))
        {
            return false;
        }
    }
    return true;
}

// The second member is a message key and not a label; PreviewGuideLabel resolves it at each call.
constexpr std::pair<const wchar_t*, const wchar_t*> kGuideLabels[] = {
    {L"action-safe", L"text.PreviewSurfaceSettingsDialog.LoadGuideSections.f832c98f624c"},
    {L"title-safe", L"text.PreviewSurfaceSettingsDialog.LoadGuideSections.7ce5077f8ee1"},
    {L"smpte-ebu", L"text.PreviewSurfaceSettingsDialog.LoadGuideSections.d7992a3753d5"},
    {L"smpte-ebu-4-3", L"text.PreviewSurfaceSettingsDialog.LoadGuideSections.9dc35a9c2ecc"},
    {L"ninety-eighty", L"automation.previewGuide.ninetyEighty"},
    {L"ninety-eighty-4-3", L"text.PreviewSurfaceSettingsDialog.LoadGuideSections.06d67841234c"},
    {L"horizontal-center", L"text.PreviewSurfaceSettingsDialog.LoadGuideSections.59d12b85f034"},
    {L"vertical-center", L"text.PreviewSurfaceSettingsDialog.LoadGuideSections.82c4b2fafe6d"},
    {L"square-1-1", L"text.PreviewSurfaceSettingsDialog.LoadGuideSections.570b177cada7"},
    {L"vertical-9-16", L"text.PreviewSurfaceSettingsDialog.LoadGuideSections.9792e01630eb"},
    {L"grid-3", L"text.PreviewSurfaceSettingsDialog.LoadGuideSections.a435051b1247"},
    {L"grid-4", L"text.PreviewSurfaceSettingsDialog.LoadGuideSections.6d941365be7b"},
    {L"grid-10", L"text.PreviewSurfaceSettingsDialog.LoadGuideSections.aa3c5ed5f6c8"},
    {L"grid-16", L"text.PreviewSurfaceSettingsDialog.LoadGuideSections.3e74bd0a2fd6"},
    {L"grid-32", L"text.PreviewSurfaceSettingsDialog.LoadGuideSections.f1f358f64608"},
    {L"grid-64", L"ui.PreviewGuide.Grid64.SavedTitle"},
};

// A null pointer counts as length 0. Any other text must end in a zero unit, because nothing else
// stops the scan.
std::size_t TextLength(const OrvexRuntimeChar16* text) noexcept
{
    std::size_t length = 0;
    while (text != nullptr && text[length] != 0)
    {
        ++length;
    }
    return length;
}

// Case matters, so "TCP" does not equal "tcp". A null text equals only an empty expected text.
bool TextEquals(const OrvexRuntimeChar16* text, std::wstring_view expected) noexcept
{
    const std::size_t length = TextLength(text);
    if (length != expected.size())
    {
        return false;
    }
    for (std::size_t index = 0; index < length; ++index)
    {
        if (static_cast<wchar_t>(text[index]) != expected[index])
        {
            return false;
        }
    }
    return true;
}

} // namespace

std::wstring_view TriggerScopeKindText(std::uint32_t kind) noexcept
{
    return Lookup(kScopes, kind, L"Unknown");
}

std::wstring_view TriggerActionKindText(std::uint32_t kind) noexcept
{
    return Lookup(kActions, kind, L"Unknown");
}

std::wstring_view TriggerEventKindText(std::uint32_t kind) noexcept
{
    return Lookup(kEvents, kind, L"Unknown");
}

std::wstring_view ComponentPresetKindName(std::uint32_t kind) noexcept
{
    return Lookup(kPresetKinds, kind, {});
}

// For "resizeMode" and "fit" the row's "Fit" is returned; "zoom" under the same key comes back
// unchanged. A match views a literal, but a miss views the caller's own buffer, so the result must
// not be kept longer than the value passed in.
std::wstring_view CanonicalOutputDirectChoice(std::string_view key, std::wstring_view value) noexcept
{
    for (const DirectChoices& row : kDirectChoices)
    {
        if (key != row.key)
        {
            continue;
        }
        for (const wchar_t* choice : row.choices)
        {
            if (SameIgnoringCase(choice, value))
            {
                return choice;
            }
        }
    }
    return value;
}

std::wstring PreviewGuideLabel(std::wstring_view guide)
{
    for (const auto& [name, key] : kGuideLabels)
    {
        if (guide == name)
        {
            return AutomationUiMessage(key);
        }
    }
    // An unknown name serves as its own label. Case counts in the match, so "Grid-3" ends up here
    // although "grid-3" has a row.
    return std::wstring(guide);
}

// The kind selects which member of the setting is read: 4 the text, 2 the integer, 1 the boolean.
// A known key with the wrong kind is refused, since each key is tested only under its own kind.
bool ValidateNetworkInputField(std::wstring_view key, const OrvexRuntimeCoreSourceSettingArg& setting,
                               bool fromDesktop)
{
    if (setting.kind == 4)
    {
        // This test stands before the fromDesktop check, which makes rtspTransport the one key
        // accepted from callers other than the desktop.
        if (key == L"rtspTransport")
        {
            for (const wchar_t* transport : {L"Auto", L"TCP", L"UDP", L"UDP Multicast", L"HTTP", L"HTTPS"})
            {
                if (TextEquals(setting.textValue, transport))
                {
                    return true;
                }
            }
            return false;
        }
        if (!fromDesktop)
        {
            return false;
        }
        // Counted in 16-bit units without the terminator. A null text has length 0 and so passes
        // the length limits below.
        const std::size_t length = TextLength(setting.textValue);
        if (key == L"requestHeaders")
        {
            return length <= 8192;
        }
        if (key == L"inputMode")
        {
            return TextEquals(setting.textValue, L"Network");
        }
        for (const wchar_t* limited :
             {L"networkInputUrl", L"gatewayUrl", L"authenticationMode", L"authenticationUsername",
              L"authenticationSecret", L"localAddress", L"userAgent", L"certificateAuthorityFile",
              L"clientCertificateFile", L"clientPrivateKeyFile", L"srtpSuite"})
        {
            if (key == limited)
            {
                return length <= 4096;
            }
        }
        return false;
    }
    if (!fromDesktop)
    {
        return false;
    }
    if (setting.kind == 2)
    {
        // Port 0 is accepted and 65535 is the highest; 65536 and negative values fail.
        return key == L"localPort" && setting.int64Value >= 0 && setting.int64Value < 65536;
    }
    // Only 0 and 1 count as booleans; a 2 falls through to the final refusal.
    if (setting.kind == 1 && setting.booleanValue <= 1)
    {
        // isLocalFile may only be stated as false, while the other two keys take either value.
        return (key == L"isLocalFile" && setting.booleanValue == 0) || key == L"listenMode" || key == L"verifyPeer";
    }
    return false;
}

} // namespace Orvex::Native::Automation
