/*
 * Converts capture settings between their stored form and typed structures, and checks them.
 * Reading is lenient: a missing or wrongly typed number or flag takes a fallback, and some values
 * are clamped. The validators then refuse what reading let through, returning the first problem
 * found as an InvalidArgument result with a localisation key. They also check found displays,
 * windows and endpoints. FromMediaResult carries such a result over to the provider interface. The
 * functions keep no state, but reading game settings may ask the sound server whether process
 * audio can be captured.
 */
#include "runtime/media/capture/CaptureSettings.h"

#include "foundation/text/Ascii.h"
#include "runtime/media/capture/CaptureCatalog.h"
#include "runtime/media/sources/SourceSettingReaders.h"

#include <algorithm>
#include <limits>

namespace Orvex::Native::Media::Capture
{
namespace
{

namespace Text = Core::Text;
using Runtime::Providers::SourceProviderSetting;
using Runtime::Providers::SourceProviderSettingKind;
using Runtime::Providers::SourceProviderSettings;

// The key selects the localised message. The detail carries the offending text where there is one,
// such as an unknown mode.
Media::MediaResult Invalid(std::wstring_view key, std::wstring detail = {})
{
    Media::MediaResult result = Media::MakeLocalizedMediaResult(Media::MediaErrorCode::InvalidArgument, key);
    result.detail = std::move(detail);
    return result;
}

// Compares exactly, so callers pass text through LowerInvariant first and list the choices in that
// reduced form.
bool OneOf(const std::wstring& value, std::initializer_list<std::wstring_view> choices)
{
    return std::find(choices.begin(), choices.end(), value) != choices.end();
}

// Both key and kind must match. An entry with the right key but another kind is passed over and
// the search goes on; among duplicates the first match wins. The pointer refers into the given
// settings and is valid only as long as they are unchanged.
const SourceProviderSetting* FirstOfKind(const SourceProviderSettings& settings, std::wstring_view key,
                                         SourceProviderSettingKind kind)
{
    for (const SourceProviderSetting& setting : settings)
    {
        if (setting.key == key && setting.kind == kind)
        {
            return &setting;
        }
    }
    return nullptr;
}

// A width stored as text, not as Int64, is not converted; the fallback is used.
std::int64_t IntegerSetting(const SourceProviderSettings& settings, std::wstring_view key, std::int64_t fallback)
{
    const SourceProviderSetting* setting = FirstOfKind(settings, key, SourceProviderSettingKind::Int64);
    return setting != nullptr ? setting->intValue : fallback;
}

bool BooleanSetting(const SourceProviderSettings& settings, std::wstring_view key, bool fallback)
{
    const SourceProviderSetting* setting = FirstOfKind(settings, key, SourceProviderSettingKind::Boolean);
    return setting != nullptr ? setting->boolValue : fallback;
}

// The enumeration value is the index. A value outside 0..2 gives empty text instead of reading
// past the array; the unsigned cast covers negative values too.
template <typename Enum> std::wstring TextOf(Enum value, const std::wstring_view (&texts)[3])
{
    const auto index = static_cast<std::uint32_t>(value);
    return index < 3 ? std::wstring(texts[index]) : std::wstring();
}

// The order in these arrays must follow the enumeration values. These texts are what gets stored,
// so renaming one stops saved settings from matching it.
constexpr std::wstring_view kDisplayMethods[3] = {L"Automatic", L"PlatformPrimary", L"PlatformSecondary"};
constexpr std::wstring_view kWindowMethods[3] = {L"Automatic", L"PlatformNative", L"BitBlt"};
constexpr std::wstring_view kMatchPriorities[3] = {L"WindowTitleMustMatch", L"MatchTitleOtherwiseWindowClass",
                                                   L"MatchTitleOtherwiseExecutable"};

// Returns -1 for anything but a hexadecimal digit, which callers use to find the end of a number.
int HexDigit(wchar_t c)
{
    if (Text::IsAsciiDigit(c))
    {
        return c - L'0';
    }
    if (c >= L'a' && c <= L'f')
    {
        return c - L'a' + 10;
    }
    if (c >= L'A' && c <= L'F')
    {
        return c - L'A' + 10;
    }
    return -1;
}

} // namespace

std::wstring ToSettingText(DisplayCaptureMethod method)
{
    return TextOf(method, kDisplayMethods);
}

std::wstring ToSettingText(WindowCaptureMethod method)
{
    return TextOf(method, kWindowMethods);
}

std::wstring ToSettingText(WindowMatchPriority priority)
{
    return TextOf(priority, kMatchPriorities);
}

// Digits are taken from the low end and inserted in front, so 419 yields 3, A, 1 and becomes
// "0x1A3". There is no padding, and the loop runs once even for 0, giving "0x0".
std::wstring ToNativeTargetText(std::uint64_t value)
{
    constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring digits;
    do
    {
        digits.insert(digits.begin(), kDigits[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    return L"0x" + digits;
}

// Accepts leading white space, a sign, an optional 0x prefix and hexadecimal digits up to the end
// of the text. Digits without a prefix are hexadecimal as well, so "10" is 16. Whenever it returns
// false, value is 0.
bool TryParseNativeTargetText(const std::wstring& text, std::uint64_t& value)
{
    value = 0;
    std::size_t at = 0;
    while (at < text.size() && Text::IsAsciiSpace(text[at]))
    {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == L'+' || text[at] == L'-'))
    {
        negative = text[at] == L'-';
        ++at;
    }
    // A prefix counts only when a digit follows it; "0x" alone reads as 0 with "x" left.
    if (at + 2 < text.size() && text[at] == L'0' && (text[at + 1] == L'x' || text[at + 1] == L'X') &&
        HexDigit(text[at + 2]) >= 0)
    {
        at += 2;
    }
    const std::size_t digitsBegin = at;
    std::uint64_t parsed = 0;
    bool overflow = false;
    for (; at < text.size() && HexDigit(text[at]) >= 0; ++at)
    {
        // The shift below would push out a non-zero top digit. Sixteen F digits still fit, since
        // the first fifteen equal the limit exactly; a 1 followed by sixteen zeros does not. The
        // loop goes on after an overflow so that a stray character further along is still noticed.
        if (parsed > (std::numeric_limits<std::uint64_t>::max() >> 4))
        {
            overflow = true;
        }
        parsed = (parsed << 4) | static_cast<std::uint64_t>(HexDigit(text[at]));
    }
    // Refuses text without digits and text with anything after them, trailing spaces included.
    if (at == digitsBegin || at != text.size())
    {
        return false;
    }
    // Overflow takes precedence over the sign: a number that is too large becomes the maximum even
    // after a minus.
    if (overflow)
    {
        parsed = std::numeric_limits<std::uint64_t>::max();
    }
    else if (negative)
    {
        // Unsigned subtraction wraps, so "-1" becomes 0xFFFFFFFFFFFFFFFF.
        parsed = 0 - parsed;
    }
    value = parsed;
    // Zero parses but counts as failure, because 0 stands for no target.
    return value != 0;
}

bool EqualsIgnoreCase(std::wstring_view left, std::wstring_view right)
{
    return Text::EqualsIgnoringAsciiCase(left, right);
}

// Removes white space, "-" and "_" besides lowering, so "Specific_Window" and "specific window"
// both become "specificwindow". Use it for comparing option names, not for text that is shown or
// stored.
std::wstring LowerInvariant(std::wstring_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text)
    {
        if (Text::IsAsciiSpace(c) || c == L'-' || c == L'_')
        {
            continue;
        }
        out.push_back(Text::AsciiLower(c));
    }
    return out;
}

// Puts the saved application into the form that CaptureCatalog::FindWindowTarget takes, so audio
// and window capture can share one matching rule. Only the target fields and the priority come
// from the input; method, cursor and client area are fixed.
WindowCaptureSettings ToWindowCaptureSettings(const ApplicationAudioCaptureSettings& settings)
{
    WindowCaptureSettings window;
    window.method = WindowCaptureMethod::Automatic;
    window.matchPriority = settings.matchPriority;
    window.windowNativeId = settings.windowNativeId;
    window.nativeTargetValue = settings.nativeTargetValue;
    window.windowTitle = settings.windowTitle;
    window.windowClassName = settings.windowClassName;
    window.windowExecutableName = settings.windowExecutableName;
    window.captureCursor = true;
    window.clientArea = true;
    return window;
}

// Both sides must be positive; a display of 1920x0 is refused.
Media::MediaResult ValidateDisplayTarget(const DisplayTargetDescriptor& target)
{
    if (target.id.empty() || target.width <= 0 || target.height <= 0)
    {
        return Invalid(L"native.523b9ee8f7c2adc7");
    }
    return Media::OkMediaResult();
}

// A window must be marked capturable as well as have an id and a positive size.
Media::MediaResult ValidateWindowTarget(const WindowTargetDescriptor& target)
{
    if (target.nativeId == 0 || target.width <= 0 || target.height <= 0 || !target.capturable)
    {
        return Invalid(L"native.cb680c023a24013d");
    }
    return Media::OkMediaResult();
}

// An endpoint that is listed but not available is refused, as is one without a display name.
Media::MediaResult ValidateAudioEndpoint(const AudioEndpointDescriptor& endpoint)
{
    if (endpoint.endpointId.empty() || endpoint.displayName.empty() || !endpoint.available)
    {
        return Invalid(L"native.808c89c861a41e8f");
    }
    return Media::OkMediaResult();
}

// The cast to unsigned makes one comparison enough: 3 and -1 are both above 2.
Media::MediaResult ValidateDisplaySettings(const DisplayCaptureSettings& settings)
{
    if (static_cast<std::uint32_t>(settings.method) > 2)
    {
        return Invalid(L"native.46955ca789ab4d57");
    }
    return Media::OkMediaResult();
}

Media::MediaResult ValidateWindowSettings(const WindowCaptureSettings& settings)
{
    if (static_cast<std::uint32_t>(settings.method) > 2)
    {
        return Invalid(L"native.53ffb9c593b58530");
    }
    // The number alone names no window that can be found again.
    if (settings.windowNativeId.empty() && settings.windowTitle.empty() && settings.windowClassName.empty() &&
        settings.windowExecutableName.empty())
    {
        return Invalid(L"native.4b05b776b0ae35bd");
    }
    return Media::OkMediaResult();
}

// Checks the kind only. An empty endpoint id passes here, so finding the endpoint has to deal with
// it.
Media::MediaResult ValidateAudioEndpointSettings(const AudioEndpointCaptureSettings& settings)
{
    if (static_cast<std::uint32_t>(settings.kind) > 2)
    {
        return Invalid(L"native.22a95e75c97ad303");
    }
    return Media::OkMediaResult();
}

// Needs a valid match priority and at least one text that identifies the window; a number in
// nativeTargetValue does not count by itself.
Media::MediaResult ValidateApplicationAudioCaptureSettings(const ApplicationAudioCaptureSettings& settings)
{
    if (static_cast<std::uint32_t>(settings.matchPriority) > 2)
    {
        return Invalid(L"native.11ec45c7a8c644a2");
    }
    if (settings.windowNativeId.empty() && settings.windowTitle.empty() && settings.windowClassName.empty() &&
        settings.windowExecutableName.empty())
    {
        return Invalid(L"native.455a55769c000818");
    }
    return Media::OkMediaResult();
}

namespace Game
{

// The checks run in order and stop at the first problem, so a caller sees one at a time. Option
// names are compared in their reduced form, so letter case and separators do not matter.
Media::MediaResult ValidateGameCaptureSourceSettings(const GameCaptureSourceSettings& settings)
{
    if (!OneOf(LowerInvariant(settings.mode), {L"anyfullscreenapplication", L"specificwindow", L"hotkey"}))
    {
        return Invalid(L"native.ef072b68f870a309", settings.mode);
    }
    // Here the number alone is enough, while a native id text alone is not.
    // ReadNativeTargetSettings turns readable text into the number beforehand, so only text that
    // cannot be parsed is left without one.
    if (LowerInvariant(settings.mode) == L"specificwindow" && settings.nativeTargetValue == 0 &&
        settings.windowTitle.empty() && settings.windowClassName.empty() && settings.windowExecutableName.empty())
    {
        return Invalid(L"native.b035b99e9242f710");
    }
    if (!OneOf(LowerInvariant(settings.matchPriority),
               {L"windowtitlemustmatch", L"matchtitleotherwisewindowclass", L"matchtitleotherwiseexecutable"}))
    {
        return Invalid(L"native.b2f88cfa69d8519b", settings.matchPriority);
    }
    if (!OneOf(LowerInvariant(settings.hookRate), {L"slow", L"normal", L"fast", L"fastest"}))
    {
        return Invalid(L"native.b553728228dbba03", settings.hookRate);
    }
    if (!OneOf(LowerInvariant(settings.rgb10A2ColorSpace), {L"srgb", L"rec2100pq"}))
    {
        return Invalid(L"native.a3710e548b76997a", settings.rgb10A2ColorSpace);
    }
    // Zero is allowed and is also the default; only negative intervals are refused.
    if (settings.frameIntervalNanoseconds < 0)
    {
        return Invalid(L"native.aae60168193610d3");
    }
    if (settings.width < 1 || settings.height < 1)
    {
        return Invalid(L"native.0cd709fdc61df14b");
    }
    return Media::OkMediaResult();
}

// Normal and any unknown text give 1, so the function needs no failure result.
std::uint32_t GameCaptureHookRateValue(const std::wstring& text)
{
    const std::wstring value = LowerInvariant(text);
    if (value == L"slow")
    {
        return 0;
    }
    if (value == L"fast")
    {
        return 2;
    }
    if (value == L"fastest")
    {
        return 3;
    }
    return 1;
}

// True for "rec2100pq" in any spelling LowerInvariant accepts; other text, unknown names included,
// gives false and so counts as SDR.
bool GameCaptureRgb10A2ColorSpaceValue(const std::wstring& text)
{
    return LowerInvariant(text) == L"rec2100pq";
}

// Says whether going from current to next needs a new capture session. Fields not compared here,
// such as captureCursor, captureAudio, width and height, give false when they alone change.
bool GameCaptureSettingsRequireRestart(const GameCaptureSourceSettings& current, const GameCaptureSourceSettings& next)
{
    if (current.mode != next.mode)
    {
        return true;
    }
    // The fields that identify a window matter only when the next mode targets a specific one; in
    // the other modes editing them causes no restart.
    if (next.mode == L"SpecificWindow" &&
        (current.matchPriority != next.matchPriority || current.windowTitle != next.windowTitle ||
         current.windowClassName != next.windowClassName || current.windowExecutableName != next.windowExecutableName ||
         current.nativeTargetValue != next.nativeTargetValue || current.windowNativeId != next.windowNativeId))
    {
        return true;
    }
    if (current.limitCaptureFramerate != next.limitCaptureFramerate || current.reservedFlag2 != next.reservedFlag2 ||
        current.reservedFlag3 != next.reservedFlag3)
    {
        return true;
    }
    // The interval counts only while the limit is on: going from 16,666,667 to 33,333,333 ns
    // restarts a limited capture but not an unlimited one. Switching the limit itself was handled
    // above.
    return next.limitCaptureFramerate && current.frameIntervalNanoseconds != next.frameIntervalNanoseconds;
}

} // namespace Game

// Always writes both outputs. The parser's result can be ignored because it sets the number to 0
// on failure. A positive nativeTargetValue setting then overrides the number read from the text,
// while zero or a negative one leaves it alone.
void ReadNativeTargetSettings(const SourceProviderSettings& settings, std::wstring& windowNativeId,
                              std::uint64_t& nativeTargetValue)
{
    windowNativeId = Sources::StringSetting(settings, L"windowNativeId", L"");
    (void)TryParseNativeTargetText(windowNativeId, nativeTargetValue);
    const std::int64_t target = IntegerSetting(settings, L"nativeTargetValue", 0);
    if (target > 0)
    {
        nativeTargetValue = static_cast<std::uint64_t>(target);
        // Fills in the missing text, for example "0x1A3" for 419. Validators that look only at the
        // text then accept a target saved as a number.
        if (windowNativeId.empty())
        {
            windowNativeId = ToNativeTargetText(nativeTargetValue);
        }
    }
}

// Does not fail: problems that remain, such as an unknown mode, are left for
// ValidateGameCaptureSourceSettings. The fallbacks must agree with the defaults listed by
// GameCaptureSourceProviderFactory.
Game::GameCaptureSourceSettings ParseGameSettings(const SourceProviderSettings& settings)
{
    using Sources::StringSetting;
    Game::GameCaptureSourceSettings parsed;
    parsed.mode = StringSetting(settings, L"mode", L"AnyFullscreenApplication");
    parsed.matchPriority = StringSetting(settings, L"matchPriority", L"MatchTitleOtherwiseExecutable");
    ReadNativeTargetSettings(settings, parsed.windowNativeId, parsed.nativeTargetValue);
    const std::int64_t processId = IntegerSetting(settings, L"processId", 0);
    // Caps before narrowing. Without the cap, 5,000,000,000 would wrap to 705,032,704 and could
    // name an unrelated process.
    parsed.processId =
        processId <= 0 ? 0u : static_cast<std::uint32_t>(std::min<std::int64_t>(processId, 4294967295LL));
    parsed.windowTitle = StringSetting(settings, L"windowTitle", L"");
    parsed.windowClassName = StringSetting(settings, L"windowClassName", L"");
    parsed.windowExecutableName = StringSetting(settings, L"windowExecutableName", L"");
    // The sound server is asked only when the settings do not say.
    const SourceProviderSetting* captureAudio =
        FirstOfKind(settings, L"captureAudio", SourceProviderSettingKind::Boolean);
    // BooleanSetting would not do here, as its fallback argument is evaluated before the call,
    // even when the setting exists.
    parsed.captureAudio =
        captureAudio != nullptr ? captureAudio->boolValue : CaptureCatalog::IsProcessAudioCaptureAvailable();
    parsed.allowTransparency = BooleanSetting(settings, L"allowTransparency", false);
    parsed.premultipliedAlpha = BooleanSetting(settings, L"premultipliedAlpha", false);
    parsed.limitCaptureFramerate = BooleanSetting(settings, L"limitCaptureFramerate", false);
    parsed.captureCursor = BooleanSetting(settings, L"captureCursor", true);
    // These flags and the hook rate are fixed and not read from the settings, so two parsed
    // results never differ in them.
    parsed.reservedFlag1 = false;
    parsed.reservedFlag2 = false;
    parsed.reservedFlag3 = false;
    parsed.hookRate = L"Normal";
    parsed.rgb10A2ColorSpace = StringSetting(settings, L"rgb10A2ColorSpace", L"SRgb");
    // Passed on unclamped, so a negative interval reaches the validator and is refused there.
    parsed.frameIntervalNanoseconds = IntegerSetting(settings, L"frameIntervalNanoseconds", 0);
    // Clamped instead of refused: 0 becomes 1 and 20000 becomes 16384, and the narrowing cast
    // cannot lose anything.
    parsed.width =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(IntegerSetting(settings, L"width", 1920), 1, 16384));
    parsed.height =
        static_cast<std::int32_t>(std::clamp<std::int64_t>(IntegerSetting(settings, L"height", 1080), 1, 16384));
    return parsed;
}

// The signed native code keeps its bit pattern, so -11 is stored as 4294967285.
Runtime::Providers::SourceProviderResult Failure(OrvexRuntimeStatusCode code, std::wstring message, std::wstring detail,
                                                 std::int32_t nativeCode)
{
    Runtime::Providers::SourceProviderResult result =
        Runtime::Providers::MakeProviderResult(code, std::move(message), std::move(detail));
    result.nativeCode = static_cast<std::uint32_t>(nativeCode);
    return result;
}

Runtime::Providers::SourceProviderResult FromMediaResult(const Media::MediaResult& result)
{
    if (result.Succeeded())
    {
        return Runtime::Providers::OkProviderResult();
    }
    Runtime::Providers::SourceProviderResult converted =
        Failure(Media::ToRuntimeStatusCode(result.code), result.message, result.detail,
                static_cast<std::int32_t>(result.nativeCode));
    // The key is copied only if the message came through unchanged; otherwise it would refer to a
    // text other than the one in the result.
    if (converted.message == result.message)
    {
        converted.messageKey = result.messageKey;
    }
    return converted;
}

} // namespace Orvex::Native::Media::Capture
