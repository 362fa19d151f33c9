// Camera source settings: parsing a provider settings list, validation, MatchLayout and
// the camera audio rules.
#include "runtime/media/capture/camera/CameraSourceSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using namespace Orvex::Native::Media;
using namespace Orvex::Native::Media::Capture::Camera;
using Orvex::Native::Runtime::Providers::SourceProviderLayoutRenderContext;
using Orvex::Native::Runtime::Providers::SourceProviderRuntimeRenderContext;
using Orvex::Native::Runtime::Providers::SourceProviderSetting;
using Orvex::Native::Runtime::Providers::SourceProviderSettingKind;
using Orvex::Native::Runtime::Providers::SourceProviderSettings;

// Sets the kind together with the one value member that belongs to it. The parser goes by the
// kind, so a number given through this helper is ignored: a width of "1280" as text gives 0.
SourceProviderSetting Text(std::wstring key, std::wstring value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Text;
    setting.textValue = std::move(value);
    return setting;
}

// Takes 64 bits, as the setting does, so that a case can hold a number that does not fit the
// 32-bit fields it is parsed into.
SourceProviderSetting Int(std::wstring key, std::int64_t value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Int64;
    setting.intValue = value;
    return setting;
}

// For sizes given as fractions, which the parser has to round to whole pixels.
SourceProviderSetting Number(std::wstring key, double value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Double;
    setting.doubleValue = value;
    return setting;
}

// The only kind that the parser accepts for a switch; an Int of 1 or the text "false" does not
// count as a boolean.
SourceProviderSetting Bool(std::wstring key, bool value)
{
    SourceProviderSetting setting;
    setting.key = std::move(key);
    setting.kind = SourceProviderSettingKind::Boolean;
    setting.boolValue = value;
    return setting;
}

TEST(CameraSourceSettings, AnEmptyListGivesTheDefaults)
{
    // An empty list is valid input for the parser. It reports nothing missing; that the device is
    // required comes out only in ValidateCameraSourceSettings.
    const CameraSourceSettings parsed = ParseSettings({}, CameraSourceTypeValue);
    EXPECT_EQ(parsed.isAppleDeviceScreen, 0);
    EXPECT_TRUE(parsed.deviceId.empty());
    EXPECT_TRUE(parsed.deviceName.empty());
    EXPECT_EQ(parsed.resolutionFpsMode, CameraResolutionFpsMode::DeviceDefault);
    EXPECT_EQ(parsed.width, 0);
    EXPECT_EQ(parsed.height, 0);
    EXPECT_EQ(parsed.fpsNumerator, 0);
    // The rate starts as 0/1, not 0/0. In Custom mode validation accepts a numerator of 0 but
    // refuses a denominator of 0, so these defaults pass as they stand.
    EXPECT_EQ(parsed.fpsDenominator, 1);
    EXPECT_EQ(parsed.videoFormat, 0);
    EXPECT_EQ(parsed.buffering, 0);
    EXPECT_FALSE(parsed.preferHighestFrameRate);
    EXPECT_FALSE(parsed.deactivateWhenNotShowing);
    EXPECT_FALSE(parsed.manuallyDeactivated);
    EXPECT_FALSE(parsed.flipVertically);
    // The one switch checked here that starts on. It also reacts differently to an entry of the
    // wrong kind, which keeps it on.
    EXPECT_TRUE(parsed.autorotation);
    EXPECT_EQ(parsed.colourSpace, L"Default");
    EXPECT_EQ(parsed.colourRange, L"Default");
    EXPECT_EQ(parsed.audioOutputMode, L"CaptureAudioOnly");
    EXPECT_FALSE(parsed.useCustomAudioDevice);
    EXPECT_TRUE(parsed.audioDeviceId.empty());
    // The source type argument alone decides this flag; no entry in the list is needed.
    EXPECT_EQ(ParseSettings({}, AppleDeviceScreenSourceTypeValue).isAppleDeviceScreen, 1);
}

TEST(CameraSourceSettings, SizesComeFromNumbersOrTheResolutionText)
{
    // Each case is a list with the size expected from it; the name appears in the trace when a
    // check fails.
    struct Case
    {
        const char* name;
        SourceProviderSettings list;
        std::int32_t width, height;
    };
    // The case of -2.5 settles the rounding: it gives -3, where rounding to even would give -2.
    // 5000000000 gives 0 and not its low 32 bits, 705032704, while the height of 720 beside it is
    // kept. In the resolution text one bad side drops both, so 640x8193 gives 0 by 0, and 8192 is
    // the largest side allowed. A width of 1280 without a height is not mixed with the text: the
    // result is 1920 by 1080, not 1280 by 1080.
    const Case cases[] = {
        {"a half rounds away from zero", {Number(L"width", 1279.5), Int(L"height", 720)}, 1280, 720},
        {"negative half", {Number(L"width", -2.5)}, -3, 0},
        {"an integer beyond 32 bits", {Int(L"width", 5000000000), Int(L"height", 720)}, 0, 720},
        {"a number beyond 32 bits", {Number(L"width", 3e10)}, 0, 0},
        {"text is not a number", {Text(L"width", L"1280")}, 0, 0},
        {"resolution with spaces", {Text(L"resolution", L"1920 x 1080")}, 1920, 1080},
        {"multiplication sign", {Text(L"resolution", L"1920\u00D71080")}, 1920, 1080},
        {"star", {Text(L"resolution", L"1920*1080")}, 1920, 1080},
        {"upper-case X", {Text(L"resolution", L"640X480")}, 640, 480},
        {"no width", {Text(L"resolution", L"x1080")}, 0, 0},
        {"no height", {Text(L"resolution", L"1920x")}, 0, 0},
        {"zero width", {Text(L"resolution", L"0x1080")}, 0, 0},
        {"too wide", {Text(L"resolution", L"9000x100")}, 0, 0},
        {"8192 square", {Text(L"resolution", L"8192x8192")}, 8192, 8192},
        {"8193 high", {Text(L"resolution", L"640x8193")}, 0, 0},
        {"negative width", {Text(L"resolution", L"-640x480")}, 0, 0},
        {"numbers win", {Int(L"width", 1280), Int(L"height", 720), Text(L"resolution", L"1920x1080")}, 1280, 720},
        {"half a size asks the text", {Int(L"width", 1280), Text(L"resolution", L"1920x1080")}, 1920, 1080},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        // Parsing does not fail on a bad size; it leaves 0 or the odd value in place, and
        // validation deals with it if the mode is Custom.
        const CameraSourceSettings parsed = ParseSettings(entry.list, CameraSourceTypeValue);
        EXPECT_EQ(parsed.width, entry.width);
        EXPECT_EQ(parsed.height, entry.height);
    }
}

TEST(CameraSourceSettings, TextsMapToModesFormatsAndBuffering)
{
    // Each case states all six results, so a text that changes a neighbouring field by mistake is
    // caught as well.
    struct Case
    {
        const char* name;
        SourceProviderSettings list;
        CameraResolutionFpsMode mode;
        std::int32_t numerator, denominator;
        bool highest;
        // The codes seen below are 4 for NV12, 5 for YUY2 and 6 for MJPG. For buffering, 1 is on
        // and 2 is off. An unknown text gives 0 in both fields, the same as no entry.
        std::int32_t videoFormat, buffering;
    };
    using enum CameraResolutionFpsMode;
    // The fps text is applied over the numbers. "max" turns 25/2 into 0/1 and asks for the highest
    // rate, "MatchOutput" changes the mode from Custom to MatchLayout and drops the 30, and "30"
    // is not one of the known words, so 25 stays. Mode texts ignore case but are not trimmed:
    // "Custom " with a space gives DeviceDefault. For a repeated key the first entry counts even
    // if its kind is wrong, so the text "30" hides the integer 60 and the numerator stays 0.
    const Case cases[] = {
        {"manual in lower case", {Text(L"resolutionFpsType", L"manual")}, Custom, 0, 1, false, 0, 0},
        {"layout", {Text(L"resolutionFpsType", L"Layout")}, MatchLayout, 0, 1, false, 0, 0},
        {"other mode text", {Text(L"resolutionFpsType", L"Custom ")}, DeviceDefault, 0, 1, false, 0, 0},
        {"MatchOutput fps over Custom",
         {Text(L"resolutionFpsType", L"Custom"), Int(L"fpsNumerator", 30), Text(L"fps", L"MatchOutput")},
         MatchLayout,
         0,
         1,
         false,
         0,
         0},
        {"fps 30 changes nothing", {Int(L"fpsNumerator", 25), Text(L"fps", L"30")}, DeviceDefault, 25, 1, false, 0, 0},
        {"fps max",
         {Int(L"fpsNumerator", 25), Int(L"fpsDenominator", 2), Text(L"fps", L"max")},
         DeviceDefault,
         0,
         1,
         true,
         0,
         0},
        {"a false boolean anywhere overrides max",
         {Bool(L"preferHighestFrameRate", false), Text(L"fps", L"Highest")},
         DeviceDefault,
         0,
         1,
         false,
         0,
         0},
        {"a boolean of another kind keeps max",
         {Text(L"preferHighestFrameRate", L"false"), Text(L"fps", L"Max")},
         DeviceDefault,
         0,
         1,
         true,
         0,
         0},
        {"fps default", {Int(L"fpsNumerator", 60), Text(L"fps", L"DeviceDefault")}, DeviceDefault, 0, 1, false, 0, 0},
        {"mjpg and enable",
         {Text(L"videoFormat", L"mjpg"), Text(L"buffering", L"true")},
         DeviceDefault,
         0,
         1,
         false,
         6,
         1},
        {"nv12 and disabled",
         {Text(L"videoFormat", L"NV12"), Text(L"buffering", L"Disabled")},
         DeviceDefault,
         0,
         1,
         false,
         4,
         2},
        {"unknown format and buffering",
         {Text(L"videoFormat", L"H264"), Text(L"buffering", L"yes")},
         DeviceDefault,
         0,
         1,
         false,
         0,
         0},
        {"only the first entry of a key counts",
         {Int(L"fpsNumerator", 30), Int(L"fpsNumerator", 60), Text(L"videoFormat", L"YUY2"),
          Text(L"videoFormat", L"BGRA")},
         DeviceDefault,
         30,
         1,
         false,
         5,
         0},
        {"a first entry of the wrong kind hides a later right one",
         {Text(L"fpsNumerator", L"30"), Int(L"fpsNumerator", 60)},
         DeviceDefault,
         0,
         1,
         false,
         0,
         0},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        const CameraSourceSettings parsed = ParseSettings(entry.list, CameraSourceTypeValue);
        EXPECT_EQ(parsed.resolutionFpsMode, entry.mode);
        EXPECT_EQ(parsed.fpsNumerator, entry.numerator);
        EXPECT_EQ(parsed.fpsDenominator, entry.denominator);
        // Two sources feed this flag. A real boolean entry wins over the fps text wherever it
        // stands in the list, so false with "Highest" gives false; a text "false" is no boolean
        // and leaves "Max" in force.
        EXPECT_EQ(parsed.preferHighestFrameRate, entry.highest);
        EXPECT_EQ(parsed.videoFormat, entry.videoFormat);
        EXPECT_EQ(parsed.buffering, entry.buffering);
    }

    // Booleans of another kind: false, except autorotation, which stays on.
    const CameraSourceSettings other =
        ParseSettings({Int(L"flipVertically", 1), Int(L"autorotation", 0), Bool(L"manuallyDeactivated", true)},
                      CameraSourceTypeValue);
    // The integer 1 is not read as true.
    EXPECT_FALSE(other.flipVertically);
    // The integer 0 is not read as false either, so the default stays.
    EXPECT_TRUE(other.autorotation);
    EXPECT_TRUE(other.manuallyDeactivated);
    // Only an entry of the boolean kind turns autorotation off.
    EXPECT_FALSE(ParseSettings({Bool(L"autorotation", false)}, CameraSourceTypeValue).autorotation);
}

TEST(CameraSourceSettings, CanonicalTextsRoundTrip)
{
    // 0 to 6 are the codes that validation accepts. Writing each as text and parsing it again must
    // give the same code, or a stored setting would change when it is loaded.
    for (std::int32_t format = 0; format <= 6; ++format)
    {
        EXPECT_EQ(ParseSettings({Text(L"videoFormat", ToSettingTextForCameraFormat(format))}, 2).videoFormat, format);
    }
    // 7 is the first code past the range. It still gets a text rather than an empty string or a
    // failure.
    EXPECT_EQ(ToSettingTextForCameraFormat(7), L"Any");
    for (std::int32_t buffering = 0; buffering <= 2; ++buffering)
    {
        EXPECT_EQ(ParseSettings({Text(L"buffering", ToSettingTextForCameraBuffering(buffering))}, 2).buffering,
                  buffering);
    }
    for (const auto mode : {CameraResolutionFpsMode::DeviceDefault, CameraResolutionFpsMode::MatchLayout,
                            CameraResolutionFpsMode::Custom})
    {
        EXPECT_EQ(ParseSettings({Text(L"resolutionFpsType", ToSettingText(mode))}, 2).resolutionFpsMode, mode);
    }
    // A value outside the enumeration falls back to the default mode.
    EXPECT_EQ(ToSettingText(static_cast<CameraResolutionFpsMode>(9)), L"DeviceDefault");
    // Trims spaces and tabs at both ends, keeps the space inside, and lowers letters beyond ASCII
    // too, as É becomes é. Device lookups compare ids in this form.
    EXPECT_EQ(NormalizeMatchText(L"  Desk CAMÉRA \t"), L"desk caméra");
    EXPECT_TRUE(EqualsIgnoreCase(L"CAMÉRA", L"caméra"));
    // Ignores case but does not trim, so the trailing space makes the texts differ. Normalize
    // first where outer spaces should not count.
    EXPECT_FALSE(EqualsIgnoreCase(L"Camera", L"Camera "));
}

TEST(CameraSourceSettings, ValidationReportsTheFirstBrokenRule)
{
    // Gives settings that pass every rule: a device, Custom mode, 1280 by 720 and the default rate
    // of 0/1. A case then breaks them with its own change, so the key it gets back belongs to that
    // change.
    auto custom = []
    {
        CameraSourceSettings settings;
        settings.deviceId = L"v4l2:usb-1:Cam";
        settings.resolutionFpsMode = CameraResolutionFpsMode::Custom;
        settings.width = 1280;
        settings.height = 720;
        return settings;
    };
    using Change = void (*)(CameraSourceSettings&);
    struct Case
    {
        const char* name;
        Change change;
        // Null means that the settings must still be valid after the change.
        const wchar_t* key;
    };
    // Size and rate are checked only in Custom mode, so DeviceDefault passes with a width of 0 and
    // a denominator of 0. Format and buffering are checked against their ranges, 0 to 6 and 0 to
    // 2. A device screen has its own rule, tested before the one for the device: without a device
    // it reports the device screen key and not the missing device. The last case keeps its device,
    // so the custom audio input alone breaks it.
    const Case cases[] = {
        {"custom with numerator 0", [](CameraSourceSettings&) {}, nullptr},
        {"no device", [](CameraSourceSettings& s) { s.deviceId.clear(); }, L"native.808490084631b605"},
        {"no width", [](CameraSourceSettings& s) { s.width = 0; }, L"native.c553d615be43cdb8"},
        {"denominator 0", [](CameraSourceSettings& s) { s.fpsDenominator = 0; }, L"native.1b0e675722ca9b58"},
        {"negative numerator", [](CameraSourceSettings& s) { s.fpsNumerator = -1; }, L"native.1b0e675722ca9b58"},
        {"size not checked outside Custom",
         [](CameraSourceSettings& s)
         {
             s.resolutionFpsMode = CameraResolutionFpsMode::DeviceDefault;
             s.width = 0;
             s.fpsDenominator = 0;
         },
         nullptr},
        {"format 7", [](CameraSourceSettings& s) { s.videoFormat = 7; }, L"native.d7453ccd5b7e2e4c"},
        {"negative format", [](CameraSourceSettings& s) { s.videoFormat = -1; }, L"native.d7453ccd5b7e2e4c"},
        {"buffering 3", [](CameraSourceSettings& s) { s.buffering = 3; }, L"native.3cbf42f0233fb2aa"},
        {"device screen in Custom mode without a device",
         [](CameraSourceSettings& s)
         {
             s.isAppleDeviceScreen = 1;
             s.deviceId.clear();
         },
         L"native.appleDeviceScreen.settings"},
        {"device screen with a custom audio device",
         [](CameraSourceSettings& s)
         {
             s.isAppleDeviceScreen = 1;
             s.resolutionFpsMode = CameraResolutionFpsMode::DeviceDefault;
             s.useCustomAudioDevice = true;
         },
         L"native.appleDeviceScreen.settings"},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        // Built anew for each case, because the change writes into it.
        CameraSourceSettings settings = custom();
        entry.change(settings);
        const MediaResult result = ValidateCameraSourceSettings(settings);
        if (entry.key == nullptr)
        {
            EXPECT_TRUE(result.Succeeded());
        }
        else
        {
            // The code is the same for every rule, so only the message key tells which one was
            // broken.
            EXPECT_EQ(result.code, MediaErrorCode::InvalidArgument);
            EXPECT_EQ(result.messageKey, entry.key);
        }
    }
    // Default settings break just the device rule. The text is checked here because the table
    // compares only keys.
    EXPECT_EQ(ValidateCameraSourceSettings(CameraSourceSettings{}).message, L"Camera source requires a camera device.");
}

// Marks the layout as present. A default-constructed context, used below for "no layout", leaves
// hasLayout unset.
SourceProviderLayoutRenderContext Layout(std::uint32_t width, std::uint32_t height, std::uint32_t numerator,
                                         std::uint32_t denominator)
{
    SourceProviderLayoutRenderContext layout;
    layout.hasLayout = true;
    layout.canvasWidth = width;
    layout.canvasHeight = height;
    layout.frameRateNumerator = numerator;
    layout.frameRateDenominator = denominator;
    return layout;
}

TEST(CameraSourceSettings, MatchLayoutFollowsTheLayoutsThatShowTheSource)
{
    CameraSourceSettings settings;
    settings.deviceId = L"cam";
    settings.resolutionFpsMode = CameraResolutionFpsMode::MatchLayout;
    // Set on purpose, to show below that matching a layout clears it while another mode keeps it.
    settings.preferHighestFrameRate = true;

    SourceProviderRuntimeRenderContext context;
    // The runtime context is itself a layout context through its base class. The cast assigns that
    // base part only and leaves layoutContexts as it was.
    static_cast<SourceProviderLayoutRenderContext&>(context) = Layout(1920, 1080, 30000, 1001);
    // The same rate written differently: 30000 times 2002 and 60000 times 1001 are both 60060000.
    // Rates must therefore be compared by value, not field by field, or this layout would count as
    // a conflict.
    context.layoutContexts = {Layout(1920, 1080, 60000, 2002)};
    CameraSourceSettings resolved;
    ASSERT_TRUE(ResolveCameraCaptureSettings(settings, context, resolved).Succeeded());
    // The result is an ordinary Custom request with fixed numbers, so later code needs no layout
    // to read it.
    EXPECT_EQ(resolved.resolutionFpsMode, CameraResolutionFpsMode::Custom);
    EXPECT_EQ(resolved.width, 1920);
    EXPECT_EQ(resolved.height, 1080);
    // The rate keeps the form of the main context, 30000/1001, and not that of the second layout.
    EXPECT_EQ(resolved.fpsNumerator, 30000);
    EXPECT_EQ(resolved.fpsDenominator, 1001);
    EXPECT_FALSE(resolved.preferHighestFrameRate);
    EXPECT_EQ(resolved.deviceId, L"cam");

    struct Case
    {
        const char* name;
        SourceProviderLayoutRenderContext layout;
    };
    // Each of these joins two layouts that agree. A layout that is absent or has no rate is not
    // skipped: it counts as a conflict as well, since the source could not match it.
    const Case conflicts[] = {
        {"another rate", Layout(1920, 1080, 25, 1)},
        {"another size", Layout(1280, 720, 30000, 1001)},
        {"no rate", Layout(1920, 1080, 0, 1)},
        {"no layout", SourceProviderLayoutRenderContext{}},
    };
    for (const Case& entry : conflicts)
    {
        SCOPED_TRACE(entry.name);
        // A fresh copy for each case, so the conflicting layouts do not add up.
        SourceProviderRuntimeRenderContext conflicting = context;
        conflicting.layoutContexts.push_back(entry.layout);
        const MediaResult result = ResolveCameraCaptureSettings(settings, conflicting, resolved);
        EXPECT_EQ(result.code, MediaErrorCode::InvalidArgument);
        EXPECT_EQ(result.messageKey, L"native.camera.matchLayoutConflict");
    }

    SourceProviderRuntimeRenderContext unusable;
    // A denominator of 0 makes the main layout unusable. There are no other layouts to disagree
    // with it, so the answer is "unavailable" rather than "conflict".
    static_cast<SourceProviderLayoutRenderContext&>(unusable) = Layout(1920, 1080, 30, 0);
    EXPECT_EQ(ResolveCameraCaptureSettings(settings, unusable, resolved).messageKey,
              L"native.camera.matchLayoutUnavailable");
    // Default-constructed, so there is neither a main layout nor any other; MatchLayout then has
    // nothing to follow and fails instead of falling back to the device default.
    SourceProviderRuntimeRenderContext noLayout;
    EXPECT_EQ(ResolveCameraCaptureSettings(settings, noLayout, resolved).messageKey,
              L"native.camera.matchLayoutUnavailable");

    // Other modes are copied as they are, whatever the layouts.
    CameraSourceSettings fixed = settings;
    fixed.resolutionFpsMode = CameraResolutionFpsMode::DeviceDefault;
    // The same context without a layout that has just failed is accepted, because the mode does
    // not ask for one.
    ASSERT_TRUE(ResolveCameraCaptureSettings(fixed, noLayout, resolved).Succeeded());
    // The same output object served the calls above and held Custom, so this also shows that it is
    // overwritten.
    EXPECT_EQ(resolved.resolutionFpsMode, CameraResolutionFpsMode::DeviceDefault);
    EXPECT_TRUE(resolved.preferHighestFrameRate);
}

TEST(CameraSourceSettings, AudioComesFromTheCustomOrTheLinkedInput)
{
    using Orvex::Native::Audio::AudioCaptureAssociation;
    using Orvex::Native::Audio::AudioCaptureAssociationStatus;
    // A link counts only with the status Found.
    const AudioCaptureAssociation linked{AudioCaptureAssociationStatus::Found, L"hw:CARD=Cam"};
    // Carries an id as well, so a case that uses it shows that the status decides and not the
    // presence of an id.
    const AudioCaptureAssociation ambiguous{AudioCaptureAssociationStatus::Ambiguous, L"hw:CARD=Cam"};

    struct Case
    {
        const char* name;
        const wchar_t* mode;
        bool custom;
        const wchar_t* customId;
        std::int32_t screen;
        AudioCaptureAssociation association;
        CameraAudioEndpointKind kind;
        const wchar_t* id;
    };
    using enum CameraAudioEndpointKind;
    // Silence comes first: a device screen, or an output mode such as "NONE" in any case, gives
    // None even with a custom input set. The mode is not trimmed, so "NoAudio " with a space keeps
    // audio. Next comes the custom input, and if its id is empty the answer is SelectionRequired;
    // the linked input is not used in its place. An audioDeviceId without the custom switch is
    // ignored, which is why "pulse" does not help when the link is ambiguous.
    const Case cases[] = {
        {"linked", L"CaptureAudioOnly", false, L"", 0, linked, LinkedDevice, L"hw:CARD=Cam"},
        {"custom wins over linked", L"CaptureAudioOnly", true, L"pulse", 0, linked, CustomDevice, L"pulse"},
        {"custom without an id", L"CaptureAudioOnly", true, L"", 0, linked, SelectionRequired, L""},
        {"nothing linked", L"CaptureAudioOnly", false, L"pulse", 0, ambiguous, SelectionRequired, L""},
        {"no audio output in lower case", L"no audio output", false, L"", 0, linked, None, L""},
        {"NONE", L"NONE", true, L"pulse", 0, linked, None, L""},
        {"NoAudio and a space keeps audio", L"NoAudio ", false, L"", 0, linked, LinkedDevice, L"hw:CARD=Cam"},
        {"device screen", L"CaptureAudioOnly", false, L"", 1, linked, None, L""},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        CameraSourceSettings settings;
        settings.audioOutputMode = entry.mode;
        settings.useCustomAudioDevice = entry.custom;
        settings.audioDeviceId = entry.customId;
        settings.isAppleDeviceScreen = entry.screen;
        const CameraAudioEndpointSelection selection = SelectCameraAudioEndpoint(settings, entry.association);
        EXPECT_EQ(selection.kind, entry.kind);
        // The id is empty for both None and SelectionRequired, so callers have to look at the kind
        // to tell them apart.
        EXPECT_EQ(selection.endpointId, entry.id);
    }
}

TEST(CameraSourceSettings, MediaResultsBecomeProviderResultsWithTheirKeys)
{
    // Success has to stay success, since providers return the converted result directly to the
    // framework.
    EXPECT_TRUE(FromMediaResult(OkMediaResult()).Succeeded());
    const auto localized =
        FromMediaResult(MakeLocalizedMediaResult(MediaErrorCode::InvalidArgument, L"native.808490084631b605"));
    EXPECT_EQ(localized.code, ToRuntimeStatusCode(MediaErrorCode::InvalidArgument));
    EXPECT_EQ(localized.message, L"Camera source requires a camera device.");
    EXPECT_EQ(localized.messageKey, L"native.808490084631b605");
    // No detail was given, and the conversion adds none, such as a copy of the message.
    EXPECT_TRUE(localized.technicalDetail.empty());
}

} // namespace
