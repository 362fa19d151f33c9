/*
 * Checks which setting values ValidateSettingValue accepts and what it reports for the ones it
 * refuses. A table pairs a setting key and a value with an expected outcome. One loop takes the
 * descriptor from the catalogue, or builds a synthetic one, runs the validator and compares code,
 * message and message key. Small builder functions fill in the fields that belong to an outcome,
 * so a row states just what differs. A second test spells out the sentence behind the two generic
 * codes, which the table compares through library functions.
 */
#include "foundation/core/CoreResult.h"
#include "foundation/core/SettingValue.h"
#include "runtime/core/settings/CoreSettingsCatalog.h"
#include "runtime/core/settings/SettingValidation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace
{

using namespace Orvex::Native::Core;

// Bounds stay at their defaults, so a caller that fills one pair gets a row where that pair is the
// sole limit set here. The key needs no catalogue entry, because the loop hands a synthetic
// descriptor straight to the validator.
SettingDescriptor Synthetic(SettingValueKind kind)
{
    SettingDescriptor descriptor;
    descriptor.key = L"test.synthetic";
    descriptor.label = L"Synthetic";
    descriptor.category = L"Tests";
    descriptor.kind = kind;
    return descriptor;
}

// The row has the integer kind, yet its 0 to 1 range sits in the number fields. The table feeds it
// the smallest 64-bit integer and expects success, which fails as soon as the validator consults
// the number bounds for an integer.
SettingDescriptor IntegerRowWithNumberBoundsOnly()
{
    SettingDescriptor descriptor = Synthetic(SettingValueKind::Int64);
    descriptor.minimumNumber = 0.0;
    descriptor.maximumNumber = 1.0;
    return descriptor;
}

// Mirror case: 1e300 lies far outside 0 to 1 but must pass, because those limits sit in the
// integer fields. NaN is refused on the same row, so the check for finite numbers must not depend
// on number bounds being set.
SettingDescriptor NumberRowWithIntegerBoundsOnly()
{
    SettingDescriptor descriptor = Synthetic(SettingValueKind::Double);
    descriptor.minimumInteger = 0;
    descriptor.maximumInteger = 1;
    return descriptor;
}

// A scoped enum can hold 9 through a cast, which gives the validator a kind it does not support.
// The value must carry the same 9, or the earlier comparison of the two kinds would refuse it with
// the generic message instead of the keyed one.
SettingDescriptor UnknownKindRow()
{
    return Synthetic(static_cast<SettingValueKind>(9));
}

// Sets the kind field directly instead of going through a factory such as Int64 or Text, and
// leaves the payload at its default. The number has to stay equal to the one in UnknownKindRow.
SettingValue UnknownKindValue()
{
    SettingValue value;
    value.kind = static_cast<SettingValueKind>(9);
    return value;
}

// Outcomes: success, a plain message (replaced for the user by the generic sentence of
// its code), or the English text of a localization key.
enum class Outcome
{
    Ok,
    Generic,
    Keyed,
};

// One row of the table. The views refer to string literals, which outlive the table; a view of a
// temporary std::wstring would dangle before the loop reads it. The value owns its text, so rows
// can be built from temporaries there.
struct Case
{
    // Goes into the failure trace, so it should tell the row apart from its neighbours.
    const char* name;
    std::wstring_view key; // empty: `synthetic` is used
    SettingValue value;
    Outcome outcome;
    // Compared for Generic and Keyed rows; an Ok row is judged by Succeeded() and an empty
    // message.
    CoreErrorCode code;
    // The key and its message are filled in by Keyed and stay empty in the other two builders,
    // because the loop derives the generic texts from the code.
    std::wstring_view messageKey;
    std::wstring_view message;
    // Builds the descriptor when set, and then takes precedence over the key. The default of null
    // lets the builders below leave it out of their initializer lists.
    SettingDescriptor (*synthetic)() = nullptr;
};

// Expected when the kind of the value differs from the kind of the row, and for a kind the
// validator does not support.
constexpr CoreErrorCode KindCode = static_cast<CoreErrorCode>(1);
// Expected when the kind matches but the content is refused, for example port 0 or an unknown
// option text. It is the default code of the two failure builders.
constexpr CoreErrorCode ValueCode = static_cast<CoreErrorCode>(6);

// The two empty braces are messageKey and message. The initializers follow the member order of
// Case, so inserting or reordering a member means changing the three builders together.
Case Ok(const char* name, std::wstring_view key, SettingValue value)
{
    return {name, key, std::move(value), Outcome::Ok, CoreErrorCode::Ok, {}, {}};
}
// Takes the code as a parameter because the expected message and key are computed from it; kind
// mismatches pass KindCode, while the other rows rely on the default.
Case Generic(const char* name, std::wstring_view key, SettingValue value, CoreErrorCode code = ValueCode)
{
    return {name, key, std::move(value), Outcome::Generic, code, {}, {}};
}
// Takes both the localization key and its English text, so a row fails if either one changes
// without the other.
Case Keyed(const char* name, std::wstring_view key, SettingValue value, std::wstring_view messageKey,
           std::wstring_view message, CoreErrorCode code = ValueCode)
{
    return {name, key, std::move(value), Outcome::Keyed, code, messageKey, message};
}
// Wraps a finished row and adds the descriptor builder. It works on its own copy, so it can be
// nested around Ok, Generic or Keyed without affecting them; such rows leave the key empty.
Case OnSynthetic(Case test, SettingDescriptor (*synthetic)())
{
    test.synthetic = synthetic;
    return test;
}

// The key, message key and text of the screenshot folder are named once because several rows share
// them. Relative paths, an embedded NUL and invalid Unicode are expected to give this same text.
constexpr std::wstring_view Screenshot = L"general.screenshotDestination";
constexpr std::wstring_view ScreenshotKey = L"settings.screenshot.invalidDestination";
constexpr std::wstring_view ScreenshotText = L"Choose an accessible folder for screenshots in General settings.";
// Two different refusals apply to countdown texts. This pair belongs to the length check of 1 to
// 256 characters.
constexpr std::wstring_view CountdownKey = L"native.ce8ed5ca5d0eac42";
constexpr std::wstring_view CountdownText = L"Choose a valid countdown appearance.";
// This pair belongs to the colour format. An empty colour breaks both rules but is expected to
// report the length text, so the length check has to run first; "#C084FC" has a valid length and
// reports this one.
constexpr std::wstring_view ColourKey = L"native.b6e05208b4e1afdc";
constexpr std::wstring_view ColourText = L"Choose a valid countdown color.";

// Makes texts of an exact length for the limits: 256 passes and 257 fails for names, 8388608
// passes and 8388609 fails for documents. Those two largest texts hold about eight million wide
// characters apiece, so they dominate the memory this test uses.
std::wstring Repeat(std::size_t count)
{
    return std::wstring(count, L'x');
}

// Limits are probed in pairs, the last accepted value beside the first refused one, such as ports
// 65535 and 65536. When a range in the catalogue changes, the matching pair has to move with it.
TEST(SettingValueValidation, TableOfCases)
{
    // Ordered comparisons with NaN are false, so a test of the form "below minimum or above
    // maximum" lets it through. The NaN rows demand a separate check.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    // Shows that the time row accepts the largest 64-bit integer, while -1 on the same row is
    // refused.
    const std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

    // Some rows need care when edited. -680437 is the 32-bit pattern 0xFFF59E0B read as signed;
    // the unsigned reading is 4294286859, and the row refuses the negative form. The NUL row
    // passes the length 8, since without it the string would end at "/srv/a" and be a valid
    // folder. The last Unicode row puts 0x110000, one past the highest code point, into a single
    // wchar_t, which needs the 32-bit wchar_t of Linux.
    const Case cases[] = {
        // Kind comes first.
        Generic("text on a Boolean row", L"analytics.enabled", SettingValue::Text(L"true"), KindCode),
        Generic("integer on a Double row", L"platformChat.fontSize", SettingValue::Int64(13), KindCode),
        Generic("double on an Int64 row", L"appearance.fontScalePercent", SettingValue::Double(100.0), KindCode),
        Generic("text on a secret row", L"api.giphyKeySecretId", SettingValue::Text(L"sec_1"), KindCode),
        Generic("secret on a text row", L"analytics.installationId", SettingValue::SecretReference(L"sec_1"), KindCode),
        Ok("Boolean", L"analytics.enabled", SettingValue::Boolean(true)),
        OnSynthetic(Keyed("unsupported kind on both sides", {}, UnknownKindValue(), L"native.16de148dc7a98726",
                          L"Unsupported setting value kind.", KindCode),
                    UnknownKindRow),

        // Integer bounds are inclusive and signed.
        Ok("port minimum", L"automation.remote.mcp.port", SettingValue::Int64(1)),
        Ok("port maximum", L"automation.remote.mcp.port", SettingValue::Int64(65535)),
        Generic("port below", L"automation.remote.mcp.port", SettingValue::Int64(0)),
        Generic("port above", L"automation.remote.mcp.port", SettingValue::Int64(65536)),
        Ok("colour maximum", L"imageEditor.highlight.colorArgb", SettingValue::Int64(4294967295)),
        Generic("colour above", L"imageEditor.highlight.colorArgb", SettingValue::Int64(4294967296)),
        Generic("colour as signed 32-bit", L"imageEditor.highlight.colorArgb", SettingValue::Int64(-680437)),
        Ok("largest time", L"maintenance.cacheLastCleanupUtc", SettingValue::Int64(int64Max)),
        Generic("negative time", L"maintenance.cacheLastCleanupUtc", SettingValue::Int64(-1)),
        Generic("smallest integer", L"pdfEditor.highlight.colorRgb", SettingValue::Int64(int64Min)),
        Ok("sync offset minimum", L"audio.global.desktop.1.syncOffsetFrames", SettingValue::Int64(-45600)),
        Generic("sync offset below", L"audio.global.desktop.1.syncOffsetFrames", SettingValue::Int64(-45601)),
        Generic("sync offset above", L"audio.global.desktop.1.syncOffsetFrames", SettingValue::Int64(960001)),
        Generic("channel mode 0", L"audio.global.mic.3.channelMode", SettingValue::Int64(0)),
        Generic("channel mode 3", L"audio.global.mic.3.channelMode", SettingValue::Int64(3)),
        OnSynthetic(Ok("integer row ignores number bounds", {}, SettingValue::Int64(int64Min)),
                    IntegerRowWithNumberBoundsOnly),

        // Number bounds are inclusive; non-finite numbers never reach the store.
        Ok("sensitivity minimum", L"workspace.snapping.sensitivity", SettingValue::Double(1.0)),
        Ok("sensitivity maximum", L"workspace.snapping.sensitivity", SettingValue::Double(100.0)),
        Generic("sensitivity below", L"workspace.snapping.sensitivity", SettingValue::Double(0.5)),
        Generic("sensitivity above", L"workspace.snapping.sensitivity", SettingValue::Double(100.5)),
        Ok("fraction inside", L"platformChat.fontSize", SettingValue::Double(12.5)),
        Ok("negative zero gain", L"audio.master.gain", SettingValue::Double(-0.0)),
        Generic("gain just above", L"audio.master.gain", SettingValue::Double(4.000000001)),
        Generic("balance below", L"audio.bus.A.route.monitor.0.balance", SettingValue::Double(-1.01)),
        Generic("NaN", L"audio.master.gain", SettingValue::Double(nan)),
        Generic("positive infinity", L"replay.music.volumePercent", SettingValue::Double(infinity)),
        Generic("negative infinity", L"guest.returnAudio.gainDb", SettingValue::Double(-infinity)),
        OnSynthetic(Ok("number row ignores integer bounds", {}, SettingValue::Double(1e300)),
                    NumberRowWithIntegerBoundsOnly),
        OnSynthetic(Generic("NaN without bounds", {}, SettingValue::Double(nan)), NumberRowWithIntegerBoundsOnly),

        // Allowed texts match exactly, case included.
        Ok("option", L"runtime.processPriority", SettingValue::Text(L"Below Normal")),
        Generic("option in lower case", L"runtime.processPriority", SettingValue::Text(L"below normal")),
        Generic("option without its space", L"runtime.processPriority", SettingValue::Text(L"BelowNormal")),
        Generic("empty text on an option row", L"runtime.processPriority", SettingValue::Text(L"")),
        Generic("trailing blank", L"commands.hotkeyFocusBehaviour", SettingValue::Text(L"Never disable hotkeys ")),
        Generic("theme in other case", L"appearance.theme", SettingValue::Text(L"Dark")),
        Ok("theme", L"appearance.theme", SettingValue::Text(L"linux-native")),
        Generic("input 0", L"replay.playback.audioSource", SettingValue::Text(L"Input:0")),
        Generic("input 9", L"replay.playback.audioSource", SettingValue::Text(L"Input:9")),
        Generic("input with leading zero", L"replay.playback.audioSource", SettingValue::Text(L"Input:01")),
        Ok("follow", L"replay.playback.audioSource", SettingValue::Text(L"Follow")),
        Generic("monitor channel 8", L"audio.bus.A.monitorId", SettingValue::Text(L"8")),
        Ok("monitor channel 7", L"audio.bus.A.monitorId", SettingValue::Text(L"7")),
        Generic("view of another panel", L"workspace.panelView.scene", SettingValue::Text(L"QuickAction")),
        Generic("default on the overlay panel", L"workspace.panelView.overlay", SettingValue::Text(L"Default")),
        Ok("source panel grid", L"workspace.panelView.source", SettingValue::Text(L"GridNormal")),
        Generic("per-type background in capitals", L"sourcePreview.type.0.background",
                SettingValue::Text(L"Checkerboard")),
        Generic("output type with blanks", L"virtualCamera.2.outputType", SettingValue::Text(L" Program")),
        Ok("free text", L"audio.mixer.pinnedInputIds", SettingValue::Text(L"")),
        Keyed("preview area colour that is not a colour", L"workspace.preview.previewAreaColor",
              SettingValue::Text(L"no colour"), L"native.54f4bdf343067d17",
              L"A preview color setting could not be applied."),

        // Secret references name a protected secret id or nothing.
        Ok("empty reference", L"api.youtubeKeySecretId", SettingValue::SecretReference(L"")),
        Ok("bare prefix", L"api.youtubeKeySecretId", SettingValue::SecretReference(L"sec_")),
        Ok("secret id", L"automation.remote.mcp.tokenSecretId", SettingValue::SecretReference(L"sec_9f2")),
        Generic("three characters", L"api.youtubeKeySecretId", SettingValue::SecretReference(L"sec")),
        Generic("prefix not at the start", L"api.youtubeKeySecretId", SettingValue::SecretReference(L"xsec_1")),
        Generic("upper-case prefix", L"api.youtubeKeySecretId", SettingValue::SecretReference(L"SEC_1")),

        // Screenshot folder: empty or absolute, never with NUL or invalid Unicode.
        Ok("empty folder", Screenshot, SettingValue::Text(L"")),
        Ok("absolute folder", Screenshot, SettingValue::Text(L"/srv/shots")),
        Ok("root", Screenshot, SettingValue::Text(L"/")),
        Keyed("relative folder", Screenshot, SettingValue::Text(L"Pictures/shots"), ScreenshotKey, ScreenshotText),
        Keyed("home shorthand", Screenshot, SettingValue::Text(L"~/Pictures"), ScreenshotKey, ScreenshotText),
        Keyed("embedded NUL", Screenshot, SettingValue::Text(std::wstring(L"/srv/a\0b", 8)), ScreenshotKey,
              ScreenshotText),
        Keyed("surrogate code unit", Screenshot, SettingValue::Text(std::wstring(L"/srv/") + wchar_t(0xD800)),
              ScreenshotKey, ScreenshotText),
        Keyed("beyond Unicode", Screenshot, SettingValue::Text(std::wstring(L"/srv/") + wchar_t(0x110000)),
              ScreenshotKey, ScreenshotText),

        // Countdown appearance: 1 to 256 characters, colours "#" and eight hex digits.
        Ok("mixed-case colour", L"output.confirmation.broadcast.color", SettingValue::Text(L"#ffC084fC")),
        Keyed("seven digits", L"output.confirmation.broadcast.color", SettingValue::Text(L"#FFC084F"), ColourKey,
              ColourText),
        Keyed("six digits", L"output.confirmation.recording.color", SettingValue::Text(L"#C084FC"), ColourKey,
              ColourText),
        Keyed("nine characters without hash", L"output.confirmation.broadcast.color", SettingValue::Text(L"FFC084FC0"),
              ColourKey, ColourText),
        Keyed("letter beyond F", L"output.confirmation.external.color", SettingValue::Text(L"#FFC084FG"), ColourKey,
              ColourText),
        Keyed("empty colour", L"output.confirmation.broadcast.color", SettingValue::Text(L""), CountdownKey,
              CountdownText),
        Ok("font family of 256", L"output.confirmation.broadcast.fontFamily", SettingValue::Text(Repeat(256))),
        Keyed("font family of 257", L"output.confirmation.broadcast.fontFamily", SettingValue::Text(Repeat(257)),
              CountdownKey, CountdownText),
        Keyed("empty font weight", L"output.confirmation.recording.fontWeight", SettingValue::Text(L""), CountdownKey,
              CountdownText),
        Keyed("empty font style fails on length first", L"output.confirmation.recording.fontStyle",
              SettingValue::Text(L""), CountdownKey, CountdownText),
        Generic("font style in lower case", L"output.confirmation.recording.fontStyle", SettingValue::Text(L"italic")),
        Ok("font style", L"output.confirmation.recording.fontStyle", SettingValue::Text(L"Oblique")),
        Ok("countdown font size is a number", L"output.confirmation.broadcast.fontSize", SettingValue::Int64(24)),
        Generic("countdown font size above", L"output.confirmation.broadcast.fontSize", SettingValue::Int64(501)),

        // Length limits of two large texts.
        Ok("user name of 256", L"automation.remote.webController.username", SettingValue::Text(Repeat(256))),
        Ok("empty user name", L"automation.remote.webController.username", SettingValue::Text(L"")),
        Keyed("user name of 257", L"automation.remote.webController.username", SettingValue::Text(Repeat(257)),
              L"native.4ea52c29dd1ae72c", L"Web Controller username is too long."),
        Ok("documents at the limit", L"automation.scriptSignal.documents", SettingValue::Text(Repeat(8388608))),
        Keyed("documents over the limit", L"automation.scriptSignal.documents", SettingValue::Text(Repeat(8388609)),
              L"native.0be2c5c534a2b5a3", L"Script and tally documents are too large."),
    };

    for (const Case& test : cases)
    {
        // The loop reports failures from the same source lines for different rows, so the trace is
        // what identifies the row. It lasts until the end of the iteration.
        SCOPED_TRACE(test.name);
        // Declared outside the branch because the pointer below may refer to it until validation
        // is done.
        SettingDescriptor synthetic;
        const SettingDescriptor* descriptor = nullptr;
        if (test.synthetic != nullptr)
        {
            synthetic = test.synthetic();
            descriptor = &synthetic;
        }
        else
        {
            // Resolving the key here also proves that the catalogue still contains it, so a
            // renamed setting shows up as a failure of this table.
            descriptor = FindCoreSettingDescriptor(test.key);
            // The pointer is dereferenced below, so a missing key must stop here. ASSERT leaves
            // the whole test function, which means the rows after it are not run. The view is
            // copied to a std::wstring for printing.
            ASSERT_NE(descriptor, nullptr) << std::wstring(test.key);
        }
        const CoreResult result = ValidateSettingValue(*descriptor, test.value);
        // Failed expectations below do not end the loop, so one run lists the wrong rows together.
        switch (test.outcome)
        {
        case Outcome::Ok:
            EXPECT_TRUE(result.Succeeded()) << result.message;
            // Success must not carry a text, so a caller can show the message without first
            // looking at the code.
            EXPECT_TRUE(result.message.empty());
            break;
        case Outcome::Generic:
            EXPECT_EQ(result.code, test.code);
            // The expected sentence comes from the library, so this row proves that the plain
            // message was replaced but not what the sentence says; the next test pins that.
            EXPECT_EQ(result.message, GenericFailureMessage(test.code));
            EXPECT_EQ(result.messageKey, GenericFailureMessageKey(test.code));
            break;
        case Outcome::Keyed:
            EXPECT_EQ(result.code, test.code);
            // Key and text are compared as literals, unlike the generic case, because the code
            // alone does not determine them.
            EXPECT_EQ(result.messageKey, test.messageKey);
            EXPECT_EQ(result.message, test.message);
            break;
        }
    }
}

// Pins the wording as a literal, since the table would still pass if GenericFailureMessage changed
// its sentence. Both failures use the port row, so the difference lies in the value alone.
TEST(SettingValueValidation, GenericSentenceOfKindAndValueFailures)
{
    // Codes 1 and 6 both read "Check the selected options and try again." for the user.
    const SettingDescriptor& port = *FindCoreSettingDescriptor(L"automation.remote.mcp.port");
    // The port row takes integers, so a Boolean is stopped at the kind comparison and its bounds
    // are not reached.
    const CoreResult kind = ValidateSettingValue(port, SettingValue::Boolean(true));
    // The kind is right and 0 is one below the minimum of 1, so this fails on the bounds.
    const CoreResult bound = ValidateSettingValue(port, SettingValue::Int64(0));
    EXPECT_EQ(kind.message, L"Check the selected options and try again.");
    EXPECT_EQ(bound.message, L"Check the selected options and try again.");
    // With identical sentences, the code is what separates a wrong kind from a wrong value. The
    // raw numbers are repeated here so that renumbering the enum is noticed.
    EXPECT_EQ(kind.code, static_cast<CoreErrorCode>(1));
    EXPECT_EQ(bound.code, static_cast<CoreErrorCode>(6));
}

} // namespace
