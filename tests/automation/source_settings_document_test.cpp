// The settings document of the "source.<kind>.settings.get" commands: its frame, its
// value fields with their defaults and bounds, and the JSON form it is written in.

#include "tests/automation/support/configured_source_fixture.h"

#include "automation/src/sources/SettingsDocument.h"

#include "foundation/json/Json.h"
#include "orvex/runtime/source_discovery.h"

#include <limits>

namespace
{

using namespace OrvexConfiguredSourceTest;

using Change = std::function<void(OrvexAutomationCoreDomainMutationPayload&)>;

// Fixture for the cases that need a running runtime and a workspace with sources in it. Document
// drives a whole command from its payload to the text, Settings narrows that to the parsed
// settings object, and tests of single field groups use the inherited registry and call the Append
// functions directly.
class SourceSettingsDocument : public ConfiguredSourceHarness
{
protected:
    // The payload builder passes its payload to the lambda, which turns the raw record bytes back
    // into a typed record, lets `change` alter that copy and asks for the document. The result
    // leaves through the captured optional, so a payload that is refused also gives an empty
    // optional, but with a recorded failure. A refused record gives an empty optional without one,
    // which is what the negative cases check with EXPECT_FALSE.
    std::optional<std::wstring> Document(const wchar_t* command, const std::wstring& source,
                                         const Change& change = {})
    {
        std::optional<std::wstring> document;
        std::wstring refusal;
        const std::uint32_t id = CommandIdOf(command);
        EXPECT_TRUE(WithWorkspaceControlPayload(
            *registry, id, {{"sourceId", JsonValue(Utf8(source))}},
            [&](const OrvexAutomationCommandPayload& payload)
            {
                OrvexAutomationCoreDomainMutationPayload record;
                // The record sits in the payload as plain bytes, so it is copied into a typed
                // local rather than read through a cast. The copy is shallow: a pointer member
                // such as text2 still points where the payload's did, which is why the document is
                // built inside this callback and not after it returns.
                std::memcpy(&record, payload.record.bytes, sizeof(record));
                if (change)
                {
                    change(record);
                }
                document = ConfiguredSourceSettingsDocument(*registry, id, record);
            },
            refusal, pro));
        return document;
    }

    // The settings object of the command's document; empty (and a failure) without one.
    JsonValue::Object Settings(const wchar_t* command, const std::wstring& source)
    {
        const std::optional<std::wstring> text = Document(command, source);
        // EXPECT rather than ASSERT, because a fatal GoogleTest assertion can only be used in a
        // function that returns void. The next line therefore has to cope with a missing text
        // itself.
        EXPECT_TRUE(text) << Narrow(command);
        // The parsed value is a temporary that lives until the end of this statement. The settings
        // object is copied out of it, so callers own what they get and may keep references into
        // it.
        return text ? *Parsed(*text).ObjectValue()->find("settings")->second.ObjectValue() : JsonValue::Object{};
    }

    // A parse error is recorded as a failure together with the parser's message, and the value is
    // returned as the parser left it. Callers that go on to dereference ObjectValue() depend on
    // the text having been valid JSON.
    static JsonValue Parsed(const std::wstring& text)
    {
        JsonValue value;
        std::wstring error;
        EXPECT_TRUE(Orvex::Native::Core::Security::ParseJson(Utf8(text), value, error, 1 << 20)) << Narrow(error);
        return value;
    }
};

// One setting as a source would store it. `kind` tells which member counts: 1 is a Boolean and 2
// an Int64, both taken from `integer`, 3 is a double from `real`, and 4 is a text. For example
// {u"fps", 4, 0, 0, u"30"} is the text "30" and not a number.
struct Stored
{
    std::u16string key;
    std::uint32_t kind;
    std::int64_t integer;
    double real;
    std::u16string text;
};

// Builds the runtime's view structs over the given settings without copying any characters. Key
// and text point into `stored`, so the vector must outlive the views and must not be changed while
// they are in use. Tests that pass a braced list directly rely on that temporary living until the
// end of the full statement.
std::vector<OrvexRuntimeCoreSourceSettingView> Views(const std::vector<Stored>& stored)
{
    std::vector<OrvexRuntimeCoreSourceSettingView> views;
    for (const Stored& s : stored)
    {
        OrvexRuntimeCoreSourceSettingView view{};
        view.size = sizeof(view);
        // A text view starts with its own struct size and carries an explicit length in UTF-16
        // units, so a reader does not need a terminator.
        view.key = {sizeof(OrvexRuntimeTextView), 0, s.key.data(), s.key.size()};
        view.kind = s.kind;
        // The Boolean, integer, real and text members are filled whatever the kind is, so a reader
        // that ignored `kind` would be caught. An Int64 setting of 1 has booleanValue 1 as well,
        // yet the noise test expects "billow" stored that way to read as false.
        view.booleanValue = static_cast<std::uint32_t>(s.integer);
        view.int64Value = s.integer;
        view.doubleValue = s.real;
        view.textValue = {sizeof(OrvexRuntimeTextView), 0, s.text.data(), s.text.size()};
        views.push_back(view);
    }
    return views;
}

// Takes one good document apart, then alters one thing at a time in an otherwise valid request to
// show that no document comes back.
TEST_F(SourceSettingsDocument, SettingsReadsOfTheCommandsKindGiveTheDocument)
{
    const std::optional<std::wstring> solid = Document(L"source.solid.settings.get", solidSource);
    ASSERT_TRUE(solid);
    const JsonValue document = Parsed(*solid);
    ASSERT_NE(document.ObjectValue(), nullptr);
    // Exactly two members, "sourceId" and "settings". A new top-level member would break this
    // count, so the frame cannot grow unnoticed.
    EXPECT_EQ(document.ObjectValue()->size(), 2u);
    EXPECT_EQ(*document.ObjectValue()->find("sourceId")->second.String(), Utf8(solidSource));
    const JsonValue::Object& settings = *document.ObjectValue()->find("settings")->second.ObjectValue();
    EXPECT_EQ(settings.size(), 3u);
    ASSERT_NE(settings.find("color")->second.String(), nullptr);
    // Nine characters are "#" and eight hex digits, the form of the default "#FFFF0000" that a
    // solid source without settings reports.
    EXPECT_EQ(settings.find("color")->second.String()->size(), 9u);
    // Compact, members in byte order.
    EXPECT_EQ(solid->find(L' '), std::wstring::npos);
    EXPECT_LT(solid->find(L"\"height\""), solid->find(L"\"width\""));
    // At the second letter "e" sorts before "o", so the settings object is written ahead of the
    // source id. The order comes from the bytes of the names and not from the order in which
    // members were added.
    EXPECT_LT(solid->find(L"\"settings\""), solid->find(L"\"sourceId\""));

    // Not a settings read, another kind, another collection.
    EXPECT_FALSE(Document(L"source.solid.settings.get", solidSource, [](auto& record) { record.settingCount = 1; }));
    EXPECT_FALSE(Document(L"source.solid.settings.get", solidSource, [](auto& record) { record.flags = 1; }));
    EXPECT_FALSE(Document(L"source.solid.settings.get", solidSource, [](auto& record) { record.size = 1200; }));
    // A record without its second text gives no document; the pointer has to be checked before it
    // is read.
    EXPECT_FALSE(Document(L"source.solid.settings.get", solidSource, [](auto& record) { record.text2 = nullptr; }));
    EXPECT_FALSE(Document(L"source.noise.settings.get", solidSource));
    EXPECT_FALSE(Document(L"source.image.settings.get", clip));
}

// These sources report what is set up as Boolean flags, such as targetConfigured, pageConfigured
// and credentialConfigured. The paired sources, one with and one without a target or credential,
// show that the flag follows the source's own settings and is not a constant.
TEST_F(SourceSettingsDocument, CaptureBrowserAndDeviceSourcesReportWhatTheyHold)
{
    const JsonValue::Object screen = Settings(L"source.displayCapture.settings.get", display);
    EXPECT_TRUE(*screen.find("targetConfigured")->second.Boolean());
    EXPECT_EQ(*screen.find("method")->second.String(), "Automatic");
    EXPECT_TRUE(*screen.find("captureCursor")->second.Boolean());
    EXPECT_FALSE(*Settings(L"source.displayCapture.settings.get", blankDisplay).find("targetConfigured")->second.Boolean());
    const JsonValue::Object mic = Settings(L"source.audioInput.settings.get", microphone);
    EXPECT_FALSE(*mic.find("usesDefaultEndpoint")->second.Boolean());
    // Audio inputs answer with usesDefaultEndpoint in place of targetConfigured, so the two names
    // must not both appear here.
    EXPECT_FALSE(mic.contains("targetConfigured"));
    const JsonValue::Object browser = Settings(L"source.browser.settings.get", page);
    EXPECT_EQ(*browser.find("pagePermissionLevel")->second.Integer(), 3);
    EXPECT_TRUE(*browser.find("pageConfigured")->second.Boolean());
    EXPECT_FALSE(*browser.find("localFile")->second.Boolean());
    EXPECT_EQ(*browser.find("fps")->second.Integer(), 30);
    const JsonValue::Object ptz = Settings(L"source.ptz.settings.get", openPtz);
    EXPECT_EQ(*ptz.find("deviceType")->second.String(), "SonyViscaOverIp");
    EXPECT_FALSE(*ptz.find("credentialConfigured")->second.Boolean());
    EXPECT_EQ(*ptz.find("ptzSpeed")->second.Integer(), 12);
    const JsonValue::Object srt = Settings(L"source.srtInput.settings.get", lockedSrt);
    EXPECT_TRUE(*srt.find("credentialConfigured")->second.Boolean());
    EXPECT_EQ(*srt.find("latencyMs")->second.Integer(), 120);
    EXPECT_FALSE(*Settings(L"source.srtInput.settings.get", openSrt).find("credentialConfigured")->second.Boolean());
}

// Reads freshly saved sources through the full command, so the expected values are mostly
// defaults. A few stored values are mixed in to show how they are normalised on the way out.
TEST_F(SourceSettingsDocument, MediaDeviceTextAndChatSourcesReportTheirDefaults)
{
    const std::optional<std::wstring> video = Document(L"source.video.settings.get", clip);
    ASSERT_TRUE(video);
    // Searched in the raw text because the trailing ".0" is part of the written form: a real that
    // happens to be whole must still look like a real.
    EXPECT_NE(video->find(L"\"speedPercent\":100.0"), std::wstring::npos);
    const JsonValue::Object clipSettings = *Parsed(*video).ObjectValue()->find("settings")->second.ObjectValue();
    EXPECT_FALSE(*clipSettings.find("loop")->second.Boolean());
    EXPECT_TRUE(*clipSettings.find("restartPlaybackWhenActive")->second.Boolean());
    EXPECT_TRUE(*clipSettings.find("closeFileWhenInactive")->second.Boolean());
    EXPECT_TRUE(*clipSettings.find("showNothingWhenPlaybackEnds")->second.Boolean());
    EXPECT_TRUE(*clipSettings.find("fileConfigured")->second.Boolean());
    EXPECT_EQ(*clipSettings.find("useAs")->second.String(), "Content");
    EXPECT_EQ(*clipSettings.find("yuvColorRange")->second.String(), "Auto");

    const std::optional<std::wstring> camera = Document(L"source.camera.settings.get", deskCamera);
    ASSERT_TRUE(camera);
    // The character after the zero matters in both searches. The comma and the brace show that the
    // sizes are written as the integer 0 and not as 0.0, and the brace also shows that "width"
    // closes the settings object, as byte order requires.
    EXPECT_NE(camera->find(L"\"height\":0,"), std::wstring::npos);
    EXPECT_NE(camera->find(L"\"width\":0}"), std::wstring::npos);
    const JsonValue::Object desk = *Parsed(*camera).ObjectValue()->find("settings")->second.ObjectValue();
    EXPECT_TRUE(*desk.find("targetConfigured")->second.Boolean());
    EXPECT_EQ(*desk.find("resolutionFpsType")->second.String(), "DeviceDefault");
    EXPECT_FALSE(*desk.find("customAudioTargetConfigured")->second.Boolean());

    const std::wstring ndi = Saved(u"NdiInput", L"Studio feed", {{L"sourceName", std::wstring(L"STUDIO (Feed)")},
                                                                  {L"bandwidth", std::wstring(L"audioonly")}});
    // The source holds "audioonly" and the document gives the option's own spelling, so a client
    // can compare against one fixed set of names.
    EXPECT_EQ(*Settings(L"source.ndiInput.settings.get", ndi).find("bandwidth")->second.String(), "AudioOnly");
    const std::wstring zoom = Saved(u"SceneZoom", L"Zoom", {});
    EXPECT_EQ(*Settings(L"source.sceneZoom.settings.get", zoom).find("anchor")->second.String(), "Cursor Follow");
    // One character more than the 8192 that are still reported. The text is then not cut:
    // "content" is left out and contentOmitted says so, which keeps a client from taking a partial
    // text for the whole.
    const std::wstring note = Saved(u"TextGdi", L"Note", {{L"text", std::wstring(8193, L'x')}});
    const JsonValue::Object noteSettings = Settings(L"source.text.settings.get", note);
    EXPECT_TRUE(*noteSettings.find("contentOmitted")->second.Boolean());
    EXPECT_FALSE(noteSettings.contains("content"));
    EXPECT_FALSE(*noteSettings.find("readFromFile")->second.Boolean());

    // The runtime keeps no presentation it cannot open; one whose file went bad since
    // is probed by the runtime and reported unavailable.
    const std::vector<Stored> deckStored{{u"filePath", 4, 0, 0, std::u16string(clipPath.begin(), clipPath.end())}};
    const std::vector<OrvexRuntimeCoreSourceSettingView> deckSettings = Views(deckStored);
    OrvexRuntimeCoreSourceView deck{};
    deck.size = sizeof(deck);
    deck.settings = deckSettings.data();
    deck.settingCount = deckSettings.size();
    const OrvexRuntimeCoreDomainSnapshot none{};
    SettingsObject probed;
    // Runs before the media fields, so the plain values are already in the object when the file is
    // probed. That the probe fails must not take away values such as slideIndex, which is still 1
    // below.
    AppendValueFields(SourceType::Presentation, deckSettings, probed);
    ASSERT_TRUE(AppendMediaAndLayoutFields(*registry, none, pro, SourceType::Presentation, deck, probed));
    EXPECT_TRUE(*probed.find("fileConfigured")->second.Boolean());
    // fileConfigured says that a path is stored, fileAvailable that the runtime could open it.
    // They differ here, and slideCount is missing rather than 0 because no count is known for a
    // file that cannot be read.
    EXPECT_FALSE(*probed.find("fileAvailable")->second.Boolean());
    EXPECT_FALSE(probed.contains("slideCount"));
    EXPECT_EQ(*probed.find("slideIndex")->second.Integer(), 1);

    const JsonValue::Object slides = Settings(L"source.imageSlideShow.settings.get", show);
    EXPECT_EQ(*slides.find("itemCount")->second.Integer(), 3);
    EXPECT_EQ(*slides.find("transitionId")->second.String(), Utf8(fadeTransition));
    EXPECT_EQ(*slides.find("playbackMode")->second.String(), "loop");
    EXPECT_EQ(*slides.find("slideTimeMilliseconds")->second.Integer(), 2000);
}

// Covers defaults that no fixed table can give: one depends on what the machine can capture,
// others differ between protocols that share a field name. A stored value must win over both.
TEST_F(SourceSettingsDocument, MachineAndProtocolDefaultsFillBooleansTheSourceLacks)
{
    OrvexRuntimeCaptureCatalogSnapshot catalog{};
    catalog.size = sizeof(catalog);
    OrvexRuntimeStatus status = orvex_runtime_capture_get_catalog(runtime, &catalog);
    ASSERT_EQ(status.code, 0u);
    // The expected value is taken from the runtime and not written down, since it differs between
    // machines. It is copied into a plain bool before the snapshot it came from is disposed.
    const bool processAudio = catalog.processAudioCaptureAvailable != 0;
    orvex_runtime_status_dispose(&status);
    orvex_runtime_capture_catalog_snapshot_dispose(&catalog);

    // The machine defaults go in first, and AppendValueFields leaves a name that is already there
    // alone. AppendMachineDefaults must therefore not put its default in when the source stores a
    // value of its own, because nothing later would correct it.
    const auto defaults = [&](SourceType type, const std::vector<Stored>& stored)
    {
        const std::vector<OrvexRuntimeCoreSourceSettingView> views = Views(stored);
        SettingsObject object;
        AppendMachineDefaults(*registry, type, views, object);
        AppendValueFields(type, views, object);
        return object;
    };
    EXPECT_EQ(*defaults(SourceType::GameCapture, {}).find("captureAudio")->second.Boolean(), processAudio);
    // Stores the opposite of the machine's default, so the check tells a stored value from the
    // default on machines with and without process audio capture.
    EXPECT_EQ(*defaults(SourceType::GameCapture, {{u"captureAudio", 1, !processAudio, 0, u""}})
                   .find("captureAudio")->second.Boolean(),
              !processAudio);
    const SourceType rtmp = static_cast<SourceType>(50);
    // With nothing stored tcpNoDelay is true for this type, and for the HTTP input below it is
    // false. The default belongs to the pair of type and field, not to the field name.
    EXPECT_TRUE(*defaults(rtmp, {}).find("tcpNoDelay")->second.Boolean());
    EXPECT_FALSE(*defaults(rtmp, {{u"tcpNoDelay", 1, 0, 0, u""}}).find("tcpNoDelay")->second.Boolean());
    const SettingsObject http = defaults(SourceType::HttpInput, {});
    EXPECT_FALSE(*http.find("tcpNoDelay")->second.Boolean());
    EXPECT_EQ(*http.find("timeoutMilliseconds")->second.Integer(), 15000);
    EXPECT_FALSE(*http.find("restartPlaybackWhenActive")->second.Boolean());
}

// Checks the field builders without a workspace: settings go in as hand-made views and the object
// is examined directly, with a registry that has an empty runtime handle.
TEST(SourceSettingsDocumentFields, BrowserPermissionAndRemoteLinkFields)
{
    const auto browser = [](const std::vector<Stored>& stored)
    {
        const std::vector<OrvexRuntimeCoreSourceSettingView> views = Views(stored);
        OrvexRuntimeCoreSourceView source{};
        source.size = sizeof(source);
        source.settings = views.data();
        source.settingCount = views.size();
        SettingsObject object;
        // Stands for a level that an earlier step has already written. The expected levels below
        // run from 1 to 5, so the function has to replace this 0; adding the name only when it is
        // missing would leave 0 in place.
        object.emplace("pagePermissionLevel", JsonValue(std::int64_t{0}));
        CommandRegistry detached{OrvexRuntimeHandle{}};
        AppendWebAndRemoteFields(detached, SourceType::Browser, source, object);
        return object;
    };
    // The permission level is clamped, unlike the general value fields, where a value out of range
    // gives the default: 9 becomes 5 and -1 becomes 1.
    EXPECT_EQ(*browser({{u"pagePermissionLevel", 2, 9, 0, u""}}).find("pagePermissionLevel")->second.Integer(), 5);
    EXPECT_EQ(*browser({{u"pagePermissionLevel", 2, -1, 0, u""}}).find("pagePermissionLevel")->second.Integer(), 1);
    // The stored 2.0 would be within range, but it is a real and the level is read from an Int64,
    // so the result is 1, the same as with no setting at all.
    EXPECT_EQ(*browser({{u"pagePermissionLevel", 3, 0, 2.0, u""}}).find("pagePermissionLevel")->second.Integer(), 1);
    EXPECT_EQ(*browser({}).find("pagePermissionLevel")->second.Integer(), 1);
    const SettingsObject local = browser({{u"localFile", 1, 1, 0, u""}, {u"localFilePath", 4, 0, 0, u"/p/index.html"}});
    EXPECT_TRUE(*local.find("localFile")->second.Boolean());
    EXPECT_TRUE(*local.find("pageConfigured")->second.Boolean());
    // A browser source without a "url" setting counts as configured, while one whose url is stored
    // as an empty text, on the next line, does not. Absent and empty must be kept apart here.
    EXPECT_TRUE(*browser({}).find("pageConfigured")->second.Boolean());
    EXPECT_FALSE(*browser({{u"url", 4, 0, 0, u""}}).find("pageConfigured")->second.Boolean());

    const auto capture = [](SourceType type, const std::vector<Stored>& stored)
    {
        const std::vector<OrvexRuntimeCoreSourceSettingView> views = Views(stored);
        SettingsObject object;
        AppendCaptureFields(type, views, object);
        return object;
    };
    // The text "Default" and a missing endpointId mean the same, so both report the default
    // endpoint.
    EXPECT_TRUE(*capture(SourceType::AudioInput, {{u"endpointId", 4, 0, 0, u"Default"}})
                     .find("usesDefaultEndpoint")->second.Boolean());
    EXPECT_TRUE(*capture(SourceType::AudioInput, {}).find("usesDefaultEndpoint")->second.Boolean());
    // The trailing space is deliberate: device types are compared without trimming, so a near
    // match is reported as "None".
    EXPECT_EQ(*capture(SourceType::Ptz, {{u"deviceType", 4, 0, 0, u"SonyViscaOverIp "}}).find("deviceType")->second.String(),
              "None");
    EXPECT_EQ(*capture(static_cast<SourceType>(49), {}).find("rtspTransport")->second.String(), "Auto");
    // "udp" in lower case is not taken as an option and falls back to "Auto". Not every choice
    // ignores case; the camera and NDI choices further down do accept other spellings.
    EXPECT_EQ(*capture(static_cast<SourceType>(49), {{u"rtspTransport", 4, 0, 0, u"udp"}})
                   .find("rtspTransport")->second.String(),
              "Auto");
    EXPECT_EQ(*capture(static_cast<SourceType>(49), {}).find("provider")->second.String(), "RtspInput");
    EXPECT_EQ(*capture(SourceType::WindowCapture, {{u"matchPriority", 4, 0, 0, u"Other"}})
                   .find("matchPriority")->second.String(),
              "MatchTitleOtherwiseWindowClass");
}

// The general rule for value fields: a stored value counts when its kind fits and it lies within
// the field's bounds. Otherwise the field's default is reported, and the field itself is still
// present.
TEST(SourceSettingsDocumentFields, ValuesOutsideTheirBoundsOrKindsGiveTheDefault)
{
    const auto fields = [](SourceType type, const std::vector<Stored>& stored)
    {
        const std::vector<OrvexRuntimeCoreSourceSettingView> settings = Views(stored);
        SettingsObject object;
        AppendValueFields(type, settings, object);
        return object;
    };
    const SettingsObject empty = fields(SourceType::Solid, {});
    EXPECT_EQ(*empty.find("color")->second.String(), "#FFFF0000");
    EXPECT_EQ(*empty.find("width")->second.Integer(), 1920);

    // Nine settings that each probe one rule: rounding, infinity, a value past its bound, the
    // colour form, and values stored in a kind the field may or may not take.
    const SettingsObject noise = fields(
        SourceType::Noise,
        {{u"width", 3, 0, 24.5, u""},
         {u"height", 3, 0, std::numeric_limits<double>::infinity(), u""},
         {u"layers", 2, 10, 0, u""},
         {u"colorOne", 4, 0, 0, u"#80FF0000"},
         {u"colorTwo", 3, 0, 5, u""},
         {u"brightness", 2, 1, 0, u""},
         {u"speed", 3, 0, 9001.5, u""},
         {u"billow", 2, 1, 0, u""},
         {u"ridged", 1, 1, 0, u""}});
    // The number of fields depends on the source type and not on what is stored: nine settings go
    // in and 31 fields come out.
    EXPECT_EQ(noise.size(), 31u);
    // A real is accepted for an integer field and rounded with halves going up, so 24.5 gives 25;
    // rounding halves to even would give 24. The infinite height has no integer form and gives the
    // default 1080.
    EXPECT_EQ(*noise.find("width")->second.Integer(), 25);
    EXPECT_EQ(*noise.find("height")->second.Integer(), 1080);
    // Never clamped: an out-of-range value gives the default.
    EXPECT_EQ(*noise.find("layers")->second.Integer(), 4);
    // The leading byte of the text moves to the end of the number: 80 FF 00 00 becomes FF 00 00
    // 80. A noise colour is reported as an integer, whereas a solid source reports its colour as
    // text.
    EXPECT_EQ(*noise.find("colorOne")->second.Integer(), 0xFF000080);
    EXPECT_EQ(*noise.find("colorTwo")->second.Integer(), 0xFFFFFFFF);
    EXPECT_EQ(*noise.find("brightness")->second.Number(), 1.0);
    // 9001.5 lies outside the range for speed, so the default 100.0 is reported rather than the
    // nearest bound.
    EXPECT_EQ(*noise.find("speed")->second.Number(), 100.0);
    // The view does carry booleanValue 1 for "billow", but its kind is Int64, so the value is
    // ignored. "ridged" holds the same 1 as a Boolean and is read.
    EXPECT_FALSE(*noise.find("billow")->second.Boolean());
    EXPECT_TRUE(*noise.find("ridged")->second.Boolean());
    EXPECT_EQ(*noise.find("subInfluence")->second.Number(), 0.7);

    // The first writer of a name keeps it.
    SettingsObject object;
    object.emplace("width", JsonValue(std::int64_t{7}));
    const std::vector<OrvexRuntimeCoreSourceSettingView> none;
    AppendValueFields(SourceType::Solid, none, object);
    EXPECT_EQ(*object.find("width")->second.Integer(), 7);
}

// Pins the exact text of reals, because clients and stored expectations may compare documents as
// strings. Seventeen significant digits are enough to read any double back unchanged.
TEST(SourceSettingsDocumentFields, RealsAreWrittenWithSeventeenDigits)
{
    // 0.75 is exact in binary and stays short, while 0.7 is not and shows its nearest double,
    // 0.69999999999999996. A whole number gets ".0" to mark it as a real, but 1e+17 does not, as
    // its exponent already does that.
    const struct
    {
        double value;
        const char* text;
    } cases[] = {
        {100, "100.0"},
        {0.75, "0.75"},
        {0.7, "0.69999999999999996"},
        {-2.5, "-2.5"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {0.00001, "1.0000000000000001e-05"},
        {1e17, "1e+17"},
        {0, "0.0"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(FormatDocumentReal(c.value), c.text) << c.text;
    }
    JsonValue::Object object;
    // The names are added out of order and differ only in case to show sorting by byte: "B" is
    // 0x42, "a" 0x61 and "b" 0x62. The two hundreds also show that an integer is written 100 and a
    // real 100.0, and the array keeps its own order.
    object.emplace("b", JsonValue(100.0));
    object.emplace("B", JsonValue(std::int64_t{100}));
    object.emplace("a", JsonValue(JsonValue::Array{JsonValue(true), JsonValue(std::string("x\"y"))}));
    EXPECT_EQ(EncodeSettingsDocument(JsonValue(std::move(object))), R"({"B":100,"a":[true,"x\"y"],"b":100.0})");
}


// One row of the choice table: the settings a source of this type stores, and the option name
// expected under `key`.
struct ChoiceCase
{
    SourceType type;
    std::vector<Stored> stored;
    const char* key;
    const char* expected;
};

// Choice fields report the option that takes effect, not the stored text. Other spellings are
// mapped to the option's own name, for example "mjpg" to "MJPEG", and a text that is no option
// gives the field's default.
TEST(SourceSettingsDocumentFields, ChoiceSettingsReportTheOptionInForce)
{
    // Options can depend on a second setting. A camera whose fps is "MatchingOutput" reports
    // "MatchLayout" even though resolutionFpsType says "Custom", while with an fps of "30" the
    // stored "manual" is reported as "Custom". Option lists also differ by type: the same "Other"
    // for matchPriority ends in another default for a game capture than for a window capture.
    const ChoiceCase cases[] = {
        {SourceType::NdiInput, {{u"bandwidth", 4, 0, 0, u"audioonly"}}, "bandwidth", "AudioOnly"},
        {SourceType::NdiInput, {}, "bandwidth", "Highest"},
        {SourceType::NdiInput, {}, "yuvColorSpace", "BT.709"},
        {SourceType::OmtInput, {{u"colorSpace", 4, 0, 0, u"bt2100_hlg_p010"}}, "colorSpace", "BT2100_HLG_P010"},
        {SourceType::OmtInput, {{u"colorSpace", 4, 0, 0, u"BT.709"}}, "colorSpace", "Default"},
        {SourceType::Camera,
         {{u"fps", 4, 0, 0, u"MatchingOutput"}, {u"resolutionFpsType", 4, 0, 0, u"Custom"}},
         "resolutionFpsType",
         "MatchLayout"},
        {SourceType::Camera,
         {{u"fps", 4, 0, 0, u"30"}, {u"resolutionFpsType", 4, 0, 0, u"manual"}},
         "resolutionFpsType",
         "Custom"},
        {SourceType::Camera, {{u"resolutionFpsType", 4, 0, 0, u"layout"}}, "resolutionFpsType", "MatchLayout"},
        {SourceType::Camera, {{u"videoFormat", 4, 0, 0, u"mjpg"}}, "videoFormat", "MJPEG"},
        {SourceType::Camera, {{u"buffering", 4, 0, 0, u"TRUE"}}, "buffering", "Enable"},
        {SourceType::Camera, {{u"buffering", 4, 0, 0, u"disabled"}}, "buffering", "Disable"},
        {SourceType::Camera, {{u"colourSpace", 4, 0, 0, u"2100hlg"}}, "colourSpace", "2100HLG"},
        {SourceType::Camera, {{u"colourRange", 2, 1, 0, u""}}, "colourRange", "Default"},
        {SourceType::AppleDeviceScreen,
         {{u"audioOutputMode", 4, 0, 0, u"No Audio Output"}},
         "audioOutputMode",
         "None"},
        {SourceType::GameCapture, {{u"rgb10A2ColorSpace", 4, 0, 0, u"REC2100PQ"}}, "rgb10A2ColorSpace", "Rec2100Pq"},
        {SourceType::GameCapture, {{u"matchPriority", 4, 0, 0, u"Other"}}, "matchPriority",
         "MatchTitleOtherwiseExecutable"},
        {SourceType::GameCapture, {}, "mode", "AnyFullscreenApplication"},
        {SourceType::WindowCapture, {{u"method", 4, 0, 0, u"PlatformPrimary"}}, "method", "Automatic"},
        {SourceType::WindowCapture, {{u"method", 4, 0, 0, u"PlatformNative"}}, "method", "PlatformNative"},
        {SourceType::DynamicMedia, {{u"fixedPoint", 4, 0, 0, u"bottom-right"}}, "fixedPoint", "Bottom Right"},
        {SourceType::DynamicMedia, {{u"stretch", 4, 0, 0, u"fill"}}, "stretch", "Uniform"},
        {SourceType::DynamicMedia, {{u"aspectRatio", 4, 0, 0, u"4:3"}}, "aspectRatio", "4:3"},
        {SourceType::Video, {{u"yuvColorRange", 4, 0, 0, u"Full"}}, "yuvColorRange", "Full"},
    };
    for (const ChoiceCase& c : cases)
    {
        const std::vector<OrvexRuntimeCoreSourceSettingView> views = Views(c.stored);
        SettingsObject object;
        // Mirrors the split in the code under test: capture types get their choices from
        // AppendCaptureFields, the remaining types in this table from VisitPlaybackFileChoices.
        if (IsCaptureSource(c.type))
        {
            AppendCaptureFields(c.type, views, object);
        }
        else
        {
            VisitPlaybackFileChoices(c.type, views, object);
        }
        // Fatal on purpose, as the next line dereferences the result of find().
        ASSERT_TRUE(object.contains(c.key)) << Value(c.type) << " " << c.key;
        EXPECT_EQ(*object.find(c.key)->second.String(), c.expected) << Value(c.type) << " " << c.key;
    }

    // A device screen has the one choice; an audio file no colour range.
    SettingsObject screen;
    VisitCameraSettingChoices(SourceType::AppleDeviceScreen, {}, screen);
    EXPECT_EQ(screen.size(), 1u);
    SettingsObject audio;
    VisitPlaybackFileChoices(SourceType::Audio, {}, audio);
    EXPECT_EQ(audio.size(), 1u);
    EXPECT_TRUE(audio.contains("useAs"));

    // "max" replaces the frame rate the camera stored; a device screen keeps its own.
    const std::vector<Stored> fastestStored{{u"fps", 4, 0, 0, u"max"},
                                           {u"fpsNumerator", 2, 30, 0, u""},
                                           {u"fpsDenominator", 2, 2, 0, u""},
                                           {u"preferHighestFrameRate", 1, 0, 0, u""},
                                           {u"audioDeviceId", 4, 0, 0, u"mic-7"}};
    const std::vector<OrvexRuntimeCoreSourceSettingView> fastest = Views(fastestStored);
    SettingsObject camera;
    AppendValueFields(SourceType::Camera, fastest, camera);
    EXPECT_EQ(*camera.find("fpsNumerator")->second.Integer(), 30);
    // AppendValueFields has just written the stored 30, and this call has to overwrite it: for
    // "max" the pair becomes 0 over 1 and preferHighestFrameRate turns true although it is stored
    // as false. Called the other way round, the capture values would already be in place before
    // the stored ones are looked at.
    AppendCaptureFields(SourceType::Camera, fastest, camera);
    EXPECT_EQ(*camera.find("fpsNumerator")->second.Integer(), 0);
    EXPECT_EQ(*camera.find("fpsDenominator")->second.Integer(), 1);
    EXPECT_TRUE(*camera.find("preferHighestFrameRate")->second.Boolean());
    EXPECT_TRUE(*camera.find("customAudioTargetConfigured")->second.Boolean());
    const std::vector<Stored> thirtyStored{{u"fps", 4, 0, 0, u"30"}, {u"fpsNumerator", 2, 30, 0, u""}};
    const std::vector<OrvexRuntimeCoreSourceSettingView> thirty = Views(thirtyStored);
    SettingsObject steady;
    AppendValueFields(SourceType::Camera, thirty, steady);
    AppendCaptureFields(SourceType::Camera, thirty, steady);
    // The counterpart to "max": with a plain fps of "30" the capture step must leave the numerator
    // from the value fields as it is.
    EXPECT_EQ(*steady.find("fpsNumerator")->second.Integer(), 30);
    SettingsObject device;
    AppendCaptureFields(SourceType::AppleDeviceScreen, Views({{u"fps", 4, 0, 0, u"Highest"}}), device);
    EXPECT_FALSE(device.contains("fpsNumerator"));
    EXPECT_TRUE(device.contains("audioOutputMode"));
}

// Checks the string fields at and just past their limits. A string that is too long is dropped and
// not shortened, and only the content has a flag that reports the omission.
TEST(SourceSettingsDocumentFields, TextStringsStayWithinTheirLengths)
{
    const auto strings = [](SourceType type, bool fromFile, const std::vector<Stored>& stored)
    {
        const std::vector<OrvexRuntimeCoreSourceSettingView> views = Views(stored);
        SettingsObject object;
        VisitTextSourceStrings(type, fromFile, views, object);
        return object;
    };
    const SettingsObject longest = strings(SourceType::TextGdi, false, {{u"text", 4, 0, 0, std::u16string(8192, u'x')}});
    ASSERT_TRUE(longest.contains("content"));
    EXPECT_EQ(longest.find("content")->second.String()->size(), 8192u);
    EXPECT_FALSE(longest.contains("contentOmitted"));
    const SettingsObject over = strings(SourceType::TextGdi, false, {{u"text", 4, 0, 0, std::u16string(8193, u'x')}});
    EXPECT_TRUE(*over.find("contentOmitted")->second.Boolean());
    EXPECT_FALSE(over.contains("content"));
    // With `fromFile` true the stored text is not what the source shows, so neither the text nor
    // the omission flag is reported, however long it is.
    const SettingsObject file = strings(SourceType::TextGdi, true, {{u"text", 4, 0, 0, std::u16string(8193, u'x')}});
    EXPECT_FALSE(file.contains("content"));
    EXPECT_FALSE(file.contains("contentOmitted"));

    // A font family of 513 characters is left out without a flag. The same source stores no text,
    // so its content is the default "Text".
    const SettingsObject plain = strings(SourceType::TextGdi, false, {{u"fontFamily", 4, 0, 0, std::u16string(513, u'f')}});
    EXPECT_EQ(*plain.find("content")->second.String(), "Text");
    EXPECT_FALSE(plain.contains("fontFamily"));
    EXPECT_EQ(*plain.find("textDateTimeCustomFormat")->second.String(), "yyyy-MM-dd HH:mm:ss");
    EXPECT_EQ(*plain.find("textType")->second.String(), "Text");
    // textType may be stored as a number, and 3 is reported as "Date Time". An unknown text such
    // as "weird" below passes through unchanged, unlike the choice fields that fall back to a
    // default.
    EXPECT_EQ(*strings(SourceType::TextGdi, false, {{u"textType", 2, 3, 0, u""}}).find("textType")->second.String(),
              "Date Time");
    EXPECT_EQ(*strings(SourceType::TextGdi, false, {{u"textType", 4, 0, 0, u"weird"}}).find("textType")->second.String(),
              "weird");
    // An unpaired surrogate has no UTF-8 form.
    EXPECT_FALSE(strings(SourceType::TextGdi, false, {{u"fontStyle", 4, 0, 0, std::u16string(1, char16_t(0xD800))}})
                     .contains("fontStyle"));

    const SettingsObject dynamic = strings(SourceType::DynamicText, false, {});
    EXPECT_EQ(*dynamic.find("content")->second.String(), "");
    EXPECT_FALSE(dynamic.contains("textType"));
    EXPECT_EQ(*dynamic.find("fixedPoint")->second.String(), "TopLeft");
    EXPECT_EQ(dynamic.size(), 11u);
}

// The list of stops is reported whole or not at all, because a gradient with a stop missing would
// look like a different valid gradient.
TEST(SourceSettingsDocumentFields, GradientStopsNeedEveryStopOfTheirCount)
{
    const auto stops = [](const std::vector<Stored>& stored)
    {
        const std::vector<OrvexRuntimeCoreSourceSettingView> views = Views(stored);
        return GradientStopsDocument(views);
    };
    // The second colour is stored as a Boolean and is reported as "#FFFFFFFF". The offset 0.7
    // appears as "0.7" inside the stop's text, so stops do not use the seventeen-digit form that
    // reals have elsewhere in the document.
    const std::optional<JsonValue::Array> two =
        stops({{u"stopCount", 2, 2, 0, u""}, {u"stop0Offset", 3, 0, 0.25, u""}, {u"stop0Color", 4, 0, 0, u"#FF00FF00"},
               {u"stop1Offset", 3, 0, 0.7, u""}, {u"stop1Color", 1, 1, 0, u""}});
    ASSERT_TRUE(two);
    ASSERT_EQ(two->size(), 2u);
    EXPECT_EQ(*(*two)[0].String(), "0.25:#FF00FF00");
    EXPECT_EQ(*(*two)[1].String(), "0.7:#FFFFFFFF");
    // None of these lists may come back shortened. The third, for instance, counts two stops but
    // has no colour for the second, and the fourth stores its offset as the text "0.5" where a
    // number is needed.
    const std::vector<std::vector<Stored>> inconsistent = {
        {{u"stopCount", 2, 1, 0, u""}, {u"stop0Offset", 3, 0, 0, u""}, {u"stop0Color", 2, 255, 0, u""}},
        {{u"stopCount", 2, 1, 0, u""}, {u"stop0Offset", 2, 1, 0, u""}, {u"stop0Color", 2, 255, 0, u""}},
        {{u"stopCount", 2, 2, 0, u""}, {u"stop0Offset", 3, 0, 0.5, u""}, {u"stop0Color", 2, 255, 0, u""},
         {u"stop1Offset", 3, 0, 0.6, u""}},
        {{u"stopCount", 2, 1, 0, u""}, {u"stop0Offset", 4, 0, 0, u"0.5"}, {u"stop0Color", 2, 255, 0, u""}},
    };
    for (const std::vector<Stored>& stored : inconsistent)
    {
        EXPECT_FALSE(stops(stored)) << stored.size();
    }
    // More than sixteen stops count as none.
    const std::optional<JsonValue::Array> many = stops({{u"stopCount", 2, 17, 0, u""}});
    ASSERT_TRUE(many);
    EXPECT_TRUE(many->empty());
}

// Covers the choices that need more than the settings themselves, such as a group's id looked up
// by name in the snapshot. The snapshot holds a single group, and the registry has no runtime
// behind it.
TEST(SourceSettingsDocumentFields, LayoutAndGeneratedKindsReportTheirNamedChoices)
{
    const std::u16string collection = u"collection-1", groupId = u"group-7", groupName = u"Default";
    // `group` points into the three strings above and the snapshot points at `group`, so these
    // locals have to stay alive and unmoved for as long as the `fields` lambda is called.
    OrvexRuntimeCoreDynamicSourceGroupView group{};
    group.size = sizeof(group);
    group.id = {sizeof(OrvexRuntimeTextView), 0, groupId.data(), groupId.size()};
    group.collectionId = {sizeof(OrvexRuntimeTextView), 0, collection.data(), collection.size()};
    group.name = {sizeof(OrvexRuntimeTextView), 0, groupName.data(), groupName.size()};
    OrvexRuntimeCoreDomainSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    snapshot.dynamicSourceGroups = &group;
    snapshot.dynamicSourceGroupCount = 1;
    CommandRegistry detached{OrvexRuntimeHandle{}};
    const auto fields = [&](SourceType type, const std::vector<Stored>& stored) -> std::optional<SettingsObject>
    {
        const std::vector<OrvexRuntimeCoreSourceSettingView> views = Views(stored);
        OrvexRuntimeCoreSourceView source{};
        source.size = sizeof(source);
        source.settings = views.data();
        source.settingCount = views.size();
        SettingsObject object;
        // A false result means that no document can be given for the source. It becomes an empty
        // optional here, so tests can tell it from an object that merely lacks a field.
        if (!AppendMediaAndLayoutFields(detached, snapshot, L"collection-1", type, source, object))
        {
            return std::nullopt;
        }
        return object;
    };
    // Returns a marker for a missing object, a missing name or a value that is no text, so that a
    // field reported as "" cannot be confused with one that is not there.
    const auto text = [](const std::optional<SettingsObject>& object, const char* key)
    {
        return object && object->contains(key) && object->find(key)->second.String() != nullptr
                   ? *object->find(key)->second.String()
                   : std::string("<absent>");
    };
    // The setting holds the group's name and the document its id. "default" finds the group
    // "Default", so the comparison ignores case; a source without the setting gets the same group,
    // and an unknown name gives an empty id.
    EXPECT_EQ(text(fields(SourceType::DynamicMedia, {{u"group", 4, 0, 0, u"default"}}), "dynamicSourceGroupId"),
              "group-7");
    EXPECT_EQ(text(fields(SourceType::DynamicMedia, {}), "dynamicSourceGroupId"), "group-7");
    EXPECT_EQ(text(fields(SourceType::DynamicMedia, {{u"group", 4, 0, 0, u"Other"}}), "dynamicSourceGroupId"), "");
    // The transition id is stored, but nothing behind the detached registry knows it, so the field
    // is present and empty.
    EXPECT_EQ(text(fields(SourceType::DynamicMedia, {{u"contentTransition", 4, 0, 0, u"trn_fade"}}), "transitionId"),
              "");
    EXPECT_EQ(text(fields(SourceType::SceneZoom, {}), "anchor"), "Cursor Follow");
    // Leading space and case are ignored for the anchor, and the option's own spelling is
    // reported.
    EXPECT_EQ(text(fields(SourceType::SceneZoom, {{u"anchor", 4, 0, 0, u" canvas CENTER"}}), "anchor"), "Canvas Center");
    EXPECT_EQ(text(fields(SourceType::Gradient, {{u"gradientType", 4, 0, 0, u"Radial"}}), "gradientType"), "Radial");
    EXPECT_EQ(text(fields(SourceType::Gradient, {{u"gradientType", 4, 0, 0, u"Spiral"}}), "gradientType"), "Linear");
    // One stop is counted and none is stored, so the gradient's stops are inconsistent and the
    // whole object is refused rather than sent without them.
    EXPECT_FALSE(fields(SourceType::Gradient, {{u"stopCount", 2, 1, 0, u""}}));
    EXPECT_EQ(text(fields(SourceType::ImageSlideShow, {{u"playback_mode", 4, 0, 0, u"shuffle"}}), "playbackMode"), "loop");
    EXPECT_EQ(text(fields(SourceType::ImageSlideShow, {}), "transitionId"), "");
    EXPECT_EQ(text(fields(SourceType::ImageSlideShow, {{u"slide_mode", 4, 0, 0, u""}}), "slideMode"), "mode_auto");

    const std::optional<SettingsObject> draw = fields(SourceType::Draw, {{u"toolImagePath", 4, 0, 0, u"/p/tool.png"}});
    EXPECT_TRUE(*draw->find("toolImageConfigured")->second.Boolean());
    EXPECT_FALSE(*draw->find("cursorImageConfigured")->second.Boolean());
    const std::optional<SettingsObject> note =
        fields(SourceType::TextGdi, {{u"readFromFile", 1, 1, 0, u""}, {u"filePath", 4, 0, 0, u"/p/a.txt"}});
    EXPECT_TRUE(*note->find("readFromFile")->second.Boolean());
    EXPECT_TRUE(*note->find("fileConfigured")->second.Boolean());
    EXPECT_FALSE(fields(SourceType::DynamicText, {})->contains("readFromFile"));
    const std::optional<SettingsObject> deck = fields(SourceType::Presentation, {});
    EXPECT_FALSE(*deck->find("fileConfigured")->second.Boolean());
    // Without a path there is nothing to probe, so fileAvailable is missing instead of false. In
    // the fixture test, where a path is stored but unreadable, the field is there and false.
    EXPECT_FALSE(deck->contains("fileAvailable"));

    SettingsObject grid;
    AppendCameraGridChoices(Views({{u"horizontalAlignment", 4, 0, 0, u"center"}, {u"containerShape", 4, 0, 0, u"Circle"},
                                   {u"infoTemplate.placement.verticalAnchor", 4, 0, 0, u"top"}}),
                            grid);
    // Two conventions meet in one object: the alignment "center" is reported as "Center", while
    // the infoTemplate.placement anchors keep their lower case, both when stored ("top") and as a
    // default ("center").
    EXPECT_EQ(*grid.find("horizontalAlignment")->second.String(), "Center");
    EXPECT_EQ(*grid.find("containerShape")->second.String(), "Circle");
    EXPECT_EQ(*grid.find("infoTemplate.placement.verticalAnchor")->second.String(), "top");
    EXPECT_EQ(*grid.find("infoTemplate.placement.horizontalAnchor")->second.String(), "center");
    EXPECT_EQ(grid.size(), 8u);

    SettingsObject chat;
    AppendLiveChatFields(Views({{u"chat.direction", 4, 0, 0, u""}}), chat);
    // A direction stored as an empty text is reported as it is; the default "up" further down
    // applies when the setting is missing altogether.
    EXPECT_EQ(*chat.find("direction")->second.String(), "");
    EXPECT_EQ(*chat.find("templateId")->second.String(), "orvex-built-in-live-chat-Studio");
    EXPECT_EQ(*chat.find("searchText")->second.String(), "");
    EXPECT_EQ(chat.size(), 6u);
    SettingsObject fresh;
    // Both steps are needed for a full chat object: the first gives the texts, the second numbers
    // and flags such as cardWidth and showPaidMessages. Stored names start with "chat." and the
    // document's names do not, as the check for "chat.cardGap" confirms.
    AppendLiveChatFields({}, fresh);
    AppendValueFields(SourceType::LiveChatSource, {}, fresh);
    EXPECT_EQ(*fresh.find("direction")->second.String(), "up");
    EXPECT_EQ(*fresh.find("cardWidth")->second.Integer(), 580);
    EXPECT_EQ(*fresh.find("width")->second.Integer(), 600);
    EXPECT_TRUE(*fresh.find("showPaidMessages")->second.Boolean());
    EXPECT_FALSE(fresh.contains("chat.cardGap"));
}

} // namespace

namespace
{

// "<absent>" stands for a name that is missing and for a value that is no text, so comparing with
// "" still proves that the field was written.
std::string TextAt(const SettingsObject& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->second.String() != nullptr ? *found->second.String() : "<absent>";
}

// Empty when the name is missing or the value is not an integer, so a comparison with a number
// also checks the JSON type.
std::optional<std::int64_t> IntegerAt(const SettingsObject& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->second.Integer() != nullptr ? std::optional(*found->second.Integer())
                                                                       : std::nullopt;
}

// Records a failure of its own when the flag is missing or no Boolean. Without that,
// EXPECT_FALSE(FlagAt(...)) would pass for a field that was not written at all.
bool FlagAt(const SettingsObject& object, const char* key)
{
    const auto found = object.find(key);
    EXPECT_TRUE(found != object.end() && found->second.Boolean() != nullptr) << key;
    return found != object.end() && found->second.Boolean() != nullptr && *found->second.Boolean();
}

// Uses the fixture because template names, fields and elements come from the runtime's own list. A
// stored template id is therefore reported in one way if the runtime knows it and in another if it
// does not.
TEST_F(SourceSettingsDocument, MotionTemplatesAndWidgetsReportTheirTemplateAndData)
{
    const auto section = [&](SourceType type, const std::vector<Stored>& stored)
    {
        SettingsObject object;
        AppendConfiguredMotionTemplateSettings(*registry, type, Views(stored), object);
        return object;
    };
    // Values that are accepted after tidying stand beside values that are not. The width 1279.5
    // rounds to 1280, "  ManualData " is trimmed and matched to "manual", "ONCE" becomes "One
    // Time", and 595 seconds is kept as 119 steps of five.
    const SettingsObject held = section(
        SourceType::MotionTemplate,
        {{u"templateId", 4, 0, 0, u"lower-third"}, {u"templateWidth", 3, 0, 1279.5, u""},
         {u"dataSource.mode", 4, 0, 0, u"  ManualData "}, {u"animationPlaybackMode", 4, 0, 0, u"ONCE"},
         {u"autoHide.seconds", 2, 595, 0, u""}, {u"showDelay.seconds", 3, 0, 10.0, u""},
         {u"manualData.loop", 1, 0, 0, u""}, {u"dataSource.live", 4, 0, 0, u"false"}});
    EXPECT_EQ(TextAt(held, "templateId"), "lower-third");
    EXPECT_TRUE(FlagAt(held, "templateAvailable"));
    EXPECT_EQ(IntegerAt(held, "templateWidth"), 1280);
    EXPECT_EQ(IntegerAt(held, "templateHeight"), 1080);
    EXPECT_EQ(TextAt(held, "dataSourceMode"), "manual");
    EXPECT_EQ(TextAt(held, "animationPlaybackMode"), "One Time");
    EXPECT_EQ(IntegerAt(held, "autoHideSeconds"), 595);
    EXPECT_EQ(IntegerAt(held, "showDelaySeconds"), 0) << "a real is no step count";
    EXPECT_FALSE(FlagAt(held, "manualLoop"));
    EXPECT_TRUE(FlagAt(held, "liveData")) << "a text is no Boolean";
    EXPECT_EQ(IntegerAt(held, "manualIntervalSeconds"), 5);

    // The same fields with values that do not hold: a width of 0 gives 1920, and 602 seconds is
    // neither a multiple of five nor within 600, so the delay is 0 and not the nearest step.
    const SettingsObject unknown =
        section(SourceType::MotionTemplate, {{u"templateId", 4, 0, 0, u"gone"}, {u"templateWidth", 2, 0, 0, u""},
                                             {u"dataSource.mode", 4, 0, 0, u"Data Binding"},
                                             {u"animationPlaybackMode", 4, 0, 0, u"One Time"},
                                             {u"autoHide.seconds", 2, 602, 0, u""}});
    EXPECT_EQ(TextAt(unknown, "templateId"), "") << "a stored id the runtime does not know";
    EXPECT_FALSE(FlagAt(unknown, "templateAvailable"));
    EXPECT_EQ(IntegerAt(unknown, "templateWidth"), 1920);
    EXPECT_EQ(TextAt(unknown, "dataSourceMode"), "local");
    EXPECT_EQ(TextAt(unknown, "animationPlaybackMode"), "One Time");
    EXPECT_EQ(IntegerAt(unknown, "autoHideSeconds"), 0);
    EXPECT_EQ(TextAt(section(SourceType::MotionTemplate, {{u"animationPlaybackMode", 4, 0, 0, u"never"}}),
                     "animationPlaybackMode"),
              "Every Time");
    // Delays come in steps of five seconds up to ten minutes.
    for (const auto& [seconds, reported] :
         {std::pair{std::int64_t{7}, std::int64_t{0}}, std::pair{std::int64_t{600}, std::int64_t{600}},
          std::pair{std::int64_t{-5}, std::int64_t{0}}, std::pair{std::int64_t{5}, std::int64_t{5}}})
    {
        EXPECT_EQ(IntegerAt(section(SourceType::MotionTemplate, {{u"showDelay.seconds", 2, seconds, 0, u""}}),
                            "showDelaySeconds"),
                  reported)
            << seconds;
    }

    // Widgets: every element of the template, shown as the map or the element says.
    const SettingsObject widget =
        section(SourceType::Widget, {{u"templateId", 4, 0, 0, u"chat-widget"},
                                     {u"widget.elementVisibility", 4, 0, 0, u"{\"ticker\":true}"},
                                     {u"customEvents.count", 2, 65, 0, u""}});
    EXPECT_EQ(TextAt(widget, "dataSourceMode"), "automatic");
    EXPECT_EQ(IntegerAt(widget, "dataTriggerCount"), 0);
    EXPECT_FALSE(widget.contains("animationPlaybackMode"));
    const JsonValue::Array& elements = *widget.find("elements")->second.ArrayValue();
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(*elements[0].ObjectValue()->find("id")->second.String(), "badge");
    EXPECT_EQ(*elements[0].ObjectValue()->find("label")->second.String(), "Badge");
    EXPECT_TRUE(*elements[1].ObjectValue()->find("visible")->second.Boolean()) << "the map shows the ticker";
    // The map is not valid JSON here, so both elements show their template defaults: badge
    // visible, ticker hidden. Set against the widget above, this proves that the map was what made
    // the ticker visible there.
    const SettingsObject broken = section(SourceType::Widget, {{u"templateId", 4, 0, 0, u"chat-widget"},
                                                               {u"widget.elementVisibility", 4, 0, 0, u"{oops"}});
    const JsonValue::Array& defaults = *broken.find("elements")->second.ArrayValue();
    ASSERT_EQ(defaults.size(), 2u);
    EXPECT_TRUE(*defaults[0].ObjectValue()->find("visible")->second.Boolean());
    EXPECT_FALSE(*defaults[1].ObjectValue()->find("visible")->second.Boolean());
    EXPECT_TRUE(section(SourceType::Widget, {})
                    .find("elements")
                    ->second.ArrayValue()
                    ->empty());
}

// A platform chat lists one binding for each field of its template, with the property and format
// stored for that field or their defaults.
TEST_F(SourceSettingsDocument, PlatformChatReportsItsTemplateBindings)
{
    const auto section = [&](const std::vector<Stored>& stored)
    {
        SettingsObject object;
        AppendPlatformChatSettings(*registry, Views(stored), object);
        return object;
    };
    // The width is a real and is ignored, although a motion template does accept a real width; the
    // height is an Int64 and is used. "Title" has its property stored as a number, which counts as
    // not stored.
    const SettingsObject chat = section({{u"templateId", 4, 0, 0, u"lower-third"},
                                         {u"templateHeight", 2, 640, 0, u""},
                                         {u"templateWidth", 3, 0, 800.0, u""},
                                         {u"dataBinding.field.Name.property", 4, 0, 0, u"AuthorName"},
                                         {u"dataBinding.field.Name.format", 4, 0, 0, u""},
                                         {u"dataBinding.field.Title.property", 2, 3, 0, u""}});
    EXPECT_TRUE(FlagAt(chat, "templateAvailable"));
    EXPECT_EQ(IntegerAt(chat, "templateWidth"), 1280) << "only an Int64 setting is read";
    EXPECT_EQ(IntegerAt(chat, "templateHeight"), 640);
    const JsonValue::Array& bindings = *chat.find("bindings")->second.ArrayValue();
    ASSERT_EQ(bindings.size(), 2u);
    const JsonValue::Object& name = *bindings[0].ObjectValue();
    EXPECT_EQ(*name.find("key")->second.String(), "Name");
    EXPECT_EQ(*name.find("label")->second.String(), "Guest name");
    EXPECT_EQ(*name.find("kind")->second.String(), "Text");
    EXPECT_EQ(*name.find("property")->second.String(), "AuthorName");
    // An empty format that was stored is kept, while the missing one of the second binding becomes
    // "{0}". Treating empty as missing would change what the user set.
    EXPECT_EQ(*name.find("format")->second.String(), "");
    EXPECT_EQ(*bindings[1].ObjectValue()->find("property")->second.String(), "Auto");
    EXPECT_EQ(*bindings[1].ObjectValue()->find("format")->second.String(), "{0}");

    // No template and an unknown template look alike apart from the id: the flag is false, the
    // bindings are an empty list, and the template's size is left out since there is no template
    // to take it from.
    for (const std::vector<Stored>& stored :
         {std::vector<Stored>{}, std::vector<Stored>{{u"templateId", 4, 0, 0, u"no-such-template"}}})
    {
        const SettingsObject none = section(stored);
        EXPECT_FALSE(FlagAt(none, "templateAvailable"));
        EXPECT_TRUE(none.find("bindings")->second.ArrayValue()->empty());
        EXPECT_FALSE(none.contains("templateWidth"));
    }
    // An unknown id is still reported here, next to templateAvailable false. Motion templates and
    // subtitles give an empty id in the same case.
    EXPECT_EQ(TextAt(section({{u"templateId", 4, 0, 0, u"no-such-template"}}), "templateId"), "no-such-template");
}

// Both kinds report an option from their list or the default, and the lists are narrower than for
// other sources: "4:3" is accepted for dynamic media but an instant replay answers "16:9".
TEST_F(SourceSettingsDocument, SubtitlesAndReplaysReportListedValuesOnly)
{
    const auto section = [&](SourceType type, const std::vector<Stored>& stored)
    {
        SettingsObject object;
        AppendSubtitleReplaySourceSettings(*registry, type, Views(stored), object);
        return object;
    };
    const SettingsObject replay =
        section(SourceType::InstantReplay, {{u"stretch", 4, 0, 0, u"None"}, {u"fixedPoint", 4, 0, 0, u"top-left"},
                                            {u"aspectRatio", 4, 0, 0, u"4:3"}});
    EXPECT_EQ(TextAt(replay, "stretch"), "Uniform");
    EXPECT_EQ(TextAt(replay, "fixedPoint"), "Top Left");
    EXPECT_EQ(TextAt(replay, "aspectRatio"), "16:9");
    EXPECT_EQ(TextAt(replay, "yuvColorRange"), "Auto");

    // A height of 9000 is out of range and gives 240. The language is trimmed to "en-US", and
    // since it is not "custom", the custom code is reported as empty.
    const SettingsObject held =
        section(SourceType::Subtitle, {{u"templateId", 4, 0, 0, u"captions"}, {u"audioBus", 4, 0, 0, u"Bus A"},
                                       {u"templateHeight", 2, 9000, 0, u""}, {u"language", 4, 0, 0, u" en-US "},
                                       {u"customLanguageCode", 4, 0, 0, u"x1"}});
    EXPECT_EQ(TextAt(held, "templateId"), "captions");
    EXPECT_TRUE(FlagAt(held, "templateAvailable"));
    EXPECT_EQ(TextAt(held, "audioBus"), "Bus A");
    EXPECT_EQ(IntegerAt(held, "templateHeight"), 240);
    EXPECT_EQ(IntegerAt(held, "templateWidth"), 1920);
    EXPECT_EQ(TextAt(held, "language"), "en-US");
    EXPECT_EQ(TextAt(held, "customLanguageCode"), "");

    // "lower-third" is a template the runtime knows, as the motion template test shows, but not
    // one a subtitle can use, so the id is empty. The audio bus is compared with case, so "bus a"
    // gives "Master" although "Bus A" is accepted.
    const SettingsObject unlisted = section(
        SourceType::Subtitle, {{u"templateId", 4, 0, 0, u"lower-third"}, {u"audioBus", 4, 0, 0, u"bus a"},
                               {u"language", 4, 0, 0, u"en_US2"}});
    EXPECT_EQ(TextAt(unlisted, "templateId"), "");
    EXPECT_FALSE(FlagAt(unlisted, "templateAvailable"));
    EXPECT_EQ(TextAt(unlisted, "audioBus"), "Master");
    EXPECT_EQ(TextAt(unlisted, "language"), "auto");
    EXPECT_EQ(TextAt(section(SourceType::Subtitle, {{u"language", 4, 0, 0, std::u16string(33, u'a')}}), "language"),
              "auto");

    // "Custom" takes effect when the code beside it has a valid form. With "yue-Hant" both are
    // reported; with "x1" the language falls back to "auto", so a client does not see a custom
    // language without a usable code.
    const auto custom = [&](const char16_t* code)
    {
        return section(SourceType::Subtitle, {{u"language", 4, 0, 0, u"Custom"}, {u"customLanguageCode", 4, 0, 0, code}});
    };
    EXPECT_EQ(TextAt(custom(u"yue-Hant"), "language"), "custom");
    EXPECT_EQ(TextAt(custom(u"yue-Hant"), "customLanguageCode"), "yue-Hant");
    EXPECT_EQ(TextAt(custom(u"x1"), "language"), "auto");
}

TEST_F(SourceSettingsDocument, CameraGridsReportTheirGuestInfoTemplateFields)
{
    const auto section = [&](const std::vector<Stored>& stored)
    {
        SettingsObject object;
        AppendCameraGridTemplateFields(*registry, Views(stored), object);
        return object;
    };
    // "Surname" is not a key of this template, so the name field is empty rather than passed on.
    // No headline binding is stored, and the template's "Title" field is chosen by default.
    const SettingsObject guests =
        section({{u"infoTemplate.id", 4, 0, 0, u"lower-third"}, {u"infoTemplate.binding.name", 4, 0, 0, u"Surname"}});
    EXPECT_EQ(TextAt(guests, "templateId"), "lower-third");
    const JsonValue::Array& fields = *guests.find("templateFields")->second.ArrayValue();
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(*fields[1].ObjectValue()->find("key")->second.String(), "Title");
    EXPECT_EQ(*fields[1].ObjectValue()->find("label")->second.String(), "Guest title");
    EXPECT_EQ(TextAt(guests, "nameField"), "") << "no field of that key";
    EXPECT_EQ(TextAt(guests, "headlineField"), "Title");
    // Without a known template this step adds no names at all, which differs from platform chat
    // and its explicit templateAvailable flag. A known template without fields, checked next, does
    // add its names, with an empty list.
    EXPECT_TRUE(section({}).empty());
    EXPECT_TRUE(section({{u"infoTemplate.id", 4, 0, 0, u"no-such-template"}}).empty());
    const SettingsObject plain = section({{u"infoTemplate.id", 4, 0, 0, u"wide-banner"}});
    EXPECT_TRUE(plain.find("templateFields")->second.ArrayValue()->empty());
    EXPECT_EQ(TextAt(plain, "nameField"), "");
}

// Runs the kinds covered section by section above through their complete commands, to show that
// the sections reach the document together with the plain value fields.
TEST_F(SourceSettingsDocument, TemplateDrawnSourcesGiveTheirWholeDocument)
{
    // The margin is saved as a real and must survive the whole way through the runtime and the
    // JSON text. 12.5 is exact in binary, so it can be compared for equality.
    const std::wstring grid = Saved(u"DynamicCameraGrid", L"Grid",
                                    {{L"infoTemplate.placement.marginLeftPercent", 12.5},
                                     {L"infoTemplate.id", std::wstring(L"lower-third")}});
    const JsonValue::Object gridSettings = Settings(L"source.cameraGrid.settings.get", grid);
    EXPECT_EQ(*gridSettings.find("infoTemplate.placement.marginLeftPercent")->second.Number(), 12.5);
    SettingsObject margins;
    // The upper bound for margins is exclusive: 100.0 is refused and gives 0.0, while 99.99 is
    // kept.
    AppendValueFields(SourceType::DynamicCameraGrid,
                      Views({{u"infoTemplate.placement.marginLeftPercent", 3, 0, 100.0, u""},
                             {u"infoTemplate.placement.marginTopPercent", 3, 0, 99.99, u""}}),
                      margins);
    EXPECT_EQ(*margins.find("infoTemplate.placement.marginLeftPercent")->second.Number(), 0.0) << "100 % is outside";
    EXPECT_EQ(*margins.find("infoTemplate.placement.marginTopPercent")->second.Number(), 99.99);
    EXPECT_EQ(*gridSettings.find("participantCount")->second.Integer(), 4);
    EXPECT_EQ(*gridSettings.find("slotFitMode")->second.String(), "Fit");
    EXPECT_EQ(*gridSettings.find("templateId")->second.String(), "lower-third");
    const std::wstring subtitle = Saved(u"Subtitle", L"Captions", {{L"templateId", std::wstring(L"captions")}});
    const JsonValue::Object subtitleSettings = Settings(L"source.subtitle.settings.get", subtitle);
    EXPECT_EQ(*subtitleSettings.find("confidenceThreshold")->second.Number(), 0.75);
    EXPECT_EQ(*subtitleSettings.find("maxCharactersPerLine")->second.Integer(), 42);
    EXPECT_TRUE(*subtitleSettings.find("templateAvailable")->second.Boolean());
    EXPECT_FALSE(Document(L"source.motionTemplate.settings.get", subtitle)) << "another kind's source";
    const std::wstring replay = Saved(u"InstantReplay", L"Replay", {});
    EXPECT_EQ(*Settings(L"source.instantReplay.settings.get", replay).find("stretch")->second.String(), "Uniform");
    const std::wstring widget = Saved(u"Widget", L"Chat widget", {{L"templateId", std::wstring(L"chat-widget")}});
    // Two elements, the same as when the section is built from hand-made views, so the template
    // was also found through the saved source.
    EXPECT_EQ(Settings(L"source.widget.settings.get", widget).find("elements")->second.ArrayValue()->size(), 2u);
    const std::wstring chat = Saved(u"PlatformChat", L"Chat", {{L"templateId", std::wstring(L"lower-third")}});
    EXPECT_EQ(Settings(L"source.platformChat.settings.get", chat).find("bindings")->second.ArrayValue()->size(), 2u);
}

} // namespace
