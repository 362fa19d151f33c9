/*
 * Feeds the capture settings helpers with good and bad input and checks the exact texts, numbers
 * and verdicts they give back, mostly through tables of cases whose rows are named when they fail.
 * The three helpers at the top build provider settings for the game parser, whose result then goes
 * on to validation. The tests share no state; the one that changes the locale does so through a
 * scoped object.
 */
#include "runtime/media/capture/CaptureCatalog.h"
#include "runtime/media/capture/CaptureSettings.h"
#include "tests/support/ScopedLocale.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Orvex::Native::Media::Capture;
namespace Providers = Orvex::Native::Runtime::Providers;
using Orvex::Native::Media::MediaErrorCode;

namespace
{

// Fills in the one value field that belongs to the kind and leaves the others at their defaults,
// as the two helpers below do.
Providers::SourceProviderSetting Integer(std::wstring key, std::int64_t value)
{
    Providers::SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = Providers::SourceProviderSettingKind::Int64;
    setting.intValue = value;
    return setting;
}

Providers::SourceProviderSetting Text(std::wstring key, std::wstring value)
{
    Providers::SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = Providers::SourceProviderSettingKind::Text;
    setting.textValue = std::move(value);
    return setting;
}

Providers::SourceProviderSetting Boolean(std::wstring key, bool value)
{
    Providers::SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = Providers::SourceProviderSettingKind::Boolean;
    setting.boolValue = value;
    return setting;
}

} // namespace

TEST(CaptureSettingsNativeTarget, TextsReadBackAsTheirNumberAndMalformedTextsFail)
{
    // Upper-case digits without padding: 42 is 2 * 16 + 10, so 2A after the prefix.
    EXPECT_EQ(ToNativeTargetText(42), L"0x2A");
    EXPECT_EQ(ToNativeTargetText(0), L"0x0");
    EXPECT_EQ(ToNativeTargetText(0xFFFFFFFFFFFFFFFFull), L"0xFFFFFFFFFFFFFFFF");
    struct Case
    {
        std::wstring text;
        bool parsed;
        std::uint64_t value;
    };
    // The prefix may be missing or upper case and leading blanks are skipped, but a trailing blank
    // or other character fails the whole text. Zero is refused in each spelling tried here, so it
    // does not parse as a target.
    const std::vector<Case> cases{
        {ToNativeTargetText(42), true, 42},
        {L"0x2a", true, 42},
        {L"2A", true, 42},
        {L"0X2A", true, 42},
        {L"  0x2A", true, 42},
        {L"0x", false, 0},
        {L"0", false, 0},
        {L"", false, 0},
        {L"0x2A ", false, 0},
        {L"2Ag", false, 0},
        {L"0x0", false, 0},
        {L"x2A", false, 0},
    };
    for (const Case& c : cases)
    {
        // Starts at 99 so that a failed parse has to write 0 itself; a value left untouched would
        // be noticed.
        std::uint64_t value = 99;
        EXPECT_EQ(TryParseNativeTargetText(c.text, value), c.parsed) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(value, c.value) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(CaptureSettingsValidation, EachRuleFailsWithItsTextAndTheFirstFailingRuleDecides)
{
    WindowCaptureSettings numberOnly;
    numberOnly.nativeTargetValue = 0x2A;
    // Copied from the settings without identity, so it breaks two rules at once. The method text
    // expected below shows that the method is checked before the identity.
    WindowCaptureSettings badMethod = numberOnly;
    badMethod.method = static_cast<WindowCaptureMethod>(3);
    WindowCaptureSettings titled;
    titled.windowTitle = L"Editor";
    DisplayCaptureSettings display;
    display.method = static_cast<DisplayCaptureMethod>(3);
    ApplicationAudioCaptureSettings application;
    ApplicationAudioCaptureSettings applicationBadPriority;
    applicationBadPriority.matchPriority = static_cast<WindowMatchPriority>(3);
    // A title satisfies the identity rule, which leaves the priority as the only thing wrong.
    applicationBadPriority.windowTitle = L"Player";
    AudioEndpointCaptureSettings endpoint;
    endpoint.kind = static_cast<AudioCaptureEndpointKind>(3);
    // The height is 1080; the width of 0 alone makes the target incomplete.
    DisplayTargetDescriptor displayTarget{L"display:1", L"1", L"Display 1", 0, 0, 0, 1080, true};
    WindowTargetDescriptor windowTarget;
    windowTarget.nativeId = 5;
    windowTarget.width = 10;
    windowTarget.height = 10;
    AudioEndpointDescriptor audioTarget{L"pulse", L"", AudioCaptureEndpointKind::Input, true, true};

    struct Case
    {
        const char* name;
        // The lambdas refer to the locals above and run in the loop below, while those are still
        // alive.
        std::function<Orvex::Native::Media::MediaResult()> validate;
        std::wstring text;
    };
    const std::vector<Case> cases{
        {"window number alone", [&] { return ValidateWindowSettings(numberOnly); },
         L"Window capture requires a target handle or match identity."},
        {"window method", [&] { return ValidateWindowSettings(badMethod); }, L"Window capture method is invalid."},
        {"display method", [&] { return ValidateDisplaySettings(display); }, L"Display capture method is invalid."},
        {"application without identity", [&] { return ValidateApplicationAudioCaptureSettings(application); },
         L"Application audio capture requires an application selection."},
        {"application priority", [&] { return ValidateApplicationAudioCaptureSettings(applicationBadPriority); },
         L"Application match priority is invalid."},
        {"endpoint kind", [&] { return ValidateAudioEndpointSettings(endpoint); },
         L"Audio capture endpoint kind is invalid."},
        {"display target width", [&] { return ValidateDisplayTarget(displayTarget); },
         L"Display capture target is incomplete."},
        {"window target not capturable", [&] { return ValidateWindowTarget(windowTarget); },
         L"Window capture target is not capturable."},
        {"endpoint without name", [&] { return ValidateAudioEndpoint(audioTarget); },
         L"Audio capture endpoint is incomplete."},
    };
    for (const Case& c : cases)
    {
        const auto result = c.validate();
        EXPECT_EQ(result.code, MediaErrorCode::InvalidArgument) << c.name;
        EXPECT_EQ(result.message, c.text) << c.name;
        EXPECT_FALSE(result.messageKey.empty()) << c.name;
    }
    // A title alone is identity enough, unlike the bare window number above.
    EXPECT_TRUE(ValidateWindowSettings(titled).Succeeded());

    // Crossing into a provider result turns InvalidArgument into code 1 and carries the message
    // and its key along.
    const Providers::SourceProviderResult converted = FromMediaResult(ValidateWindowSettings(numberOnly));
    EXPECT_EQ(converted.code, 1u);
    EXPECT_EQ(converted.message, L"Window capture requires a target handle or match identity.");
    EXPECT_EQ(converted.messageKey, L"native.4b05b776b0ae35bd");
    EXPECT_TRUE(FromMediaResult(Orvex::Native::Media::OkMediaResult()).Succeeded());
}

TEST(CaptureSettingsGame, ModesAreReadAfterNormalisingAndOtherTextsFail)
{
    // A locale whose case rules differ must not change what matches.
    Orvex::Tests::ScopedLocale turkish("tr_TR.UTF-8");
    struct Case
    {
        std::wstring mode;
        bool valid;
    };
    const std::vector<Case> cases{
        {L"AnyFullscreenApplication", true},
        {L"ANY FULLSCREEN APPLICATION", true},
        {L"any-fullscreen_application", true},
        {L" Specific_Window ", true},
        {L"HOT-KEY", true},
        {L"AnyFullscreenApp", false},
        {L"", false},
        {L"any.fullscreen.application", false},
    };
    for (const Case& c : cases)
    {
        Game::GameCaptureSourceSettings settings;
        settings.mode = c.mode;
        // Gives the window mode something to match, so a failure can come from the mode only.
        settings.windowTitle = L"Game";
        const auto result = Game::ValidateGameCaptureSourceSettings(settings);
        EXPECT_EQ(result.Succeeded(), c.valid) << std::string(c.mode.begin(), c.mode.end());
        if (!c.valid)
        {
            EXPECT_EQ(result.message, L"Game Capture mode is not recognized.");
            // The detail repeats the text as entered, before normalising.
            EXPECT_EQ(result.detail, c.mode);
        }
    }
}

TEST(CaptureSettingsGame, ParsingClampsSizesAndProcessIdsAndLeavesNegativeIntervalsToValidation)
{
    const Providers::SourceProviderSettings settings{
        Integer(L"width", 0),
        Integer(L"height", 100000),
        Integer(L"processId", -5),
        Integer(L"frameIntervalNanoseconds", -1),
        Integer(L"nativeTargetValue", 42),
        Text(L"mode", L"SpecificWindow"),
        Boolean(L"captureAudio", false),
    };
    // Sizes are brought into 1 to 16384, so 0 becomes 1 and 100000 becomes 16384, and a process id
    // of -5 becomes 0. The interval of -1 passes through for validation to refuse.
    const Game::GameCaptureSourceSettings parsed = ParseGameSettings(settings);
    EXPECT_EQ(parsed.width, 1);
    EXPECT_EQ(parsed.height, 16384);
    EXPECT_EQ(parsed.processId, 0u);
    EXPECT_EQ(parsed.frameIntervalNanoseconds, -1);
    EXPECT_EQ(parsed.nativeTargetValue, 42u);
    // The number also fills the text form: 42 becomes 0x2A.
    EXPECT_EQ(parsed.windowNativeId, L"0x2A");
    EXPECT_FALSE(parsed.captureAudio);
    EXPECT_EQ(parsed.hookRate, L"Normal");
    const auto result = Game::ValidateGameCaptureSourceSettings(parsed);
    EXPECT_EQ(result.message, L"Game Capture frame interval must not be negative.");
}

TEST(CaptureSettingsGame, OnlyTheFieldsTheCaptureIsBuiltFromRequireARestart)
{
    using Settings = Game::GameCaptureSourceSettings;
    struct Case
    {
        const char* name;
        std::function<void(Settings&)> change;
        bool restart;
    };
    // Each change is applied to default settings and compared with untouched ones. The interval
    // matters only while the limit is on, and the title does not matter in the default mode.
    const std::vector<Case> cases{
        {"cursor", [](Settings& s) { s.captureCursor = false; }, false},
        {"audio", [](Settings& s) { s.captureAudio = false; }, false},
        {"size", [](Settings& s) { s.width = 640; }, false},
        {"frame limit", [](Settings& s) { s.limitCaptureFramerate = true; }, true},
        {"interval without limit", [](Settings& s) { s.frameIntervalNanoseconds = 5; }, false},
        {"interval with limit",
         [](Settings& s)
         {
             s.limitCaptureFramerate = true;
             s.frameIntervalNanoseconds = 5;
         },
         true},
        {"mode", [](Settings& s) { s.mode = L"Hotkey"; }, true},
        {"title in fullscreen mode", [](Settings& s) { s.windowTitle = L"Other"; }, false},
    };
    for (const Case& c : cases)
    {
        Settings next;
        c.change(next);
        EXPECT_EQ(Game::GameCaptureSettingsRequireRestart(Settings{}, next), c.restart) << c.name;
    }
    // Here the limit is on at both sides, so the interval is the sole difference; in the table the
    // limit changed along with it.
    Settings current;
    current.mode = L"SpecificWindow";
    current.limitCaptureFramerate = true;
    Settings next = current;
    next.frameIntervalNanoseconds = 16666667;
    EXPECT_TRUE(Game::GameCaptureSettingsRequireRestart(current, next));
    next = current;
    next.windowTitle = L"Other";
    EXPECT_TRUE(Game::GameCaptureSettingsRequireRestart(current, next));
}

TEST(CaptureSettingsOptions, MethodsAreLabelledForThisDisplayServer)
{
    const auto display = DisplayCaptureMethodOptions();
    ASSERT_EQ(display.size(), 2u);
    EXPECT_EQ(display[1].settingText, L"PlatformPrimary");
    EXPECT_EQ(display[1].label, L"X11");
    const auto window = WindowCaptureMethodOptions();
    ASSERT_EQ(window.size(), 2u);
    EXPECT_EQ(window[1].settingText, L"PlatformNative");
    EXPECT_EQ(window[1].label, L"X11");
    const auto priorities = WindowMatchPriorityOptions();
    ASSERT_EQ(priorities.size(), 3u);
    // The value of an option is both its position and the number of its enumerator, so reordering
    // the list breaks this.
    for (std::uint32_t i = 0; i < priorities.size(); ++i)
    {
        EXPECT_EQ(priorities[i].value, i);
        EXPECT_EQ(priorities[i].settingText, ToSettingText(static_cast<WindowMatchPriority>(i)));
    }
    // A number outside the three priorities gives an empty text, not the name of a fallback.
    EXPECT_EQ(ToSettingText(static_cast<WindowMatchPriority>(3)), L"");
}
