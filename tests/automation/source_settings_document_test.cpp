// The settings document of the "source.<kind>.settings.get" commands: its frame, its
// value fields with their defaults and bounds, and the JSON form it is written in.

#include "tests/automation/support/configured_source_fixture.h"

#include "automation/src/sources/SettingsDocument.h"

#include "foundation/json/Json.h"

#include <limits>

namespace
{

using namespace OrvexConfiguredSourceTest;

using Change = std::function<void(OrvexAutomationCoreDomainMutationPayload&)>;

class SourceSettingsDocument : public ConfiguredSourceHarness
{
protected:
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

    static JsonValue Parsed(const std::wstring& text)
    {
        JsonValue value;
        std::wstring error;
        EXPECT_TRUE(Orvex::Native::Core::Security::ParseJson(Utf8(text), value, error, 1 << 20)) << Narrow(error);
        return value;
    }
};

struct Stored
{
    std::u16string key;
    std::uint32_t kind;
    std::int64_t integer;
    double real;
    std::u16string text;
};

std::vector<OrvexRuntimeCoreSourceSettingView> Views(const std::vector<Stored>& stored)
{
    std::vector<OrvexRuntimeCoreSourceSettingView> views;
    for (const Stored& s : stored)
    {
        OrvexRuntimeCoreSourceSettingView view{};
        view.size = sizeof(view);
        view.key = {sizeof(OrvexRuntimeTextView), 0, s.key.data(), s.key.size()};
        view.kind = s.kind;
        view.booleanValue = static_cast<std::uint32_t>(s.integer);
        view.int64Value = s.integer;
        view.doubleValue = s.real;
        view.textValue = {sizeof(OrvexRuntimeTextView), 0, s.text.data(), s.text.size()};
        views.push_back(view);
    }
    return views;
}

TEST_F(SourceSettingsDocument, SettingsReadsOfTheCommandsKindGiveTheDocument)
{
    const std::optional<std::wstring> solid = Document(L"source.solid.settings.get", solidSource);
    ASSERT_TRUE(solid);
    const JsonValue document = Parsed(*solid);
    ASSERT_NE(document.ObjectValue(), nullptr);
    EXPECT_EQ(document.ObjectValue()->size(), 2u);
    EXPECT_EQ(*document.ObjectValue()->find("sourceId")->second.String(), Utf8(solidSource));
    const JsonValue::Object& settings = *document.ObjectValue()->find("settings")->second.ObjectValue();
    EXPECT_EQ(settings.size(), 3u);
    ASSERT_NE(settings.find("color")->second.String(), nullptr);
    EXPECT_EQ(settings.find("color")->second.String()->size(), 9u);
    // Compact, members in byte order.
    EXPECT_EQ(solid->find(L' '), std::wstring::npos);
    EXPECT_LT(solid->find(L"\"height\""), solid->find(L"\"width\""));
    EXPECT_LT(solid->find(L"\"settings\""), solid->find(L"\"sourceId\""));

    // Not a settings read, another kind, another collection.
    EXPECT_FALSE(Document(L"source.solid.settings.get", solidSource, [](auto& record) { record.settingCount = 1; }));
    EXPECT_FALSE(Document(L"source.solid.settings.get", solidSource, [](auto& record) { record.flags = 1; }));
    EXPECT_FALSE(Document(L"source.solid.settings.get", solidSource, [](auto& record) { record.size = 1200; }));
    EXPECT_FALSE(Document(L"source.solid.settings.get", solidSource, [](auto& record) { record.text2 = nullptr; }));
    EXPECT_FALSE(Document(L"source.noise.settings.get", solidSource));
    EXPECT_FALSE(Document(L"source.image.settings.get", clip));
}

TEST_F(SourceSettingsDocument, CaptureBrowserAndDeviceSourcesReportWhatTheyHold)
{
    const auto settings = [&](const wchar_t* command, const std::wstring& source)
    {
        const std::optional<std::wstring> text = Document(command, source);
        EXPECT_TRUE(text) << Narrow(command);
        return text ? *Parsed(*text).ObjectValue()->find("settings")->second.ObjectValue() : JsonValue::Object{};
    };
    const JsonValue::Object screen = settings(L"source.displayCapture.settings.get", display);
    EXPECT_TRUE(*screen.find("targetConfigured")->second.Boolean());
    EXPECT_EQ(*screen.find("method")->second.String(), "Automatic");
    EXPECT_TRUE(*screen.find("captureCursor")->second.Boolean());
    EXPECT_FALSE(*settings(L"source.displayCapture.settings.get", blankDisplay).find("targetConfigured")->second.Boolean());
    const JsonValue::Object mic = settings(L"source.audioInput.settings.get", microphone);
    EXPECT_FALSE(*mic.find("usesDefaultEndpoint")->second.Boolean());
    EXPECT_FALSE(mic.contains("targetConfigured"));
    const JsonValue::Object browser = settings(L"source.browser.settings.get", page);
    EXPECT_EQ(*browser.find("pagePermissionLevel")->second.Integer(), 3);
    EXPECT_TRUE(*browser.find("pageConfigured")->second.Boolean());
    EXPECT_FALSE(*browser.find("localFile")->second.Boolean());
    EXPECT_EQ(*browser.find("fps")->second.Integer(), 30);
    const JsonValue::Object ptz = settings(L"source.ptz.settings.get", openPtz);
    EXPECT_EQ(*ptz.find("deviceType")->second.String(), "SonyViscaOverIp");
    EXPECT_FALSE(*ptz.find("credentialConfigured")->second.Boolean());
    EXPECT_EQ(*ptz.find("ptzSpeed")->second.Integer(), 12);
    const JsonValue::Object srt = settings(L"source.srtInput.settings.get", lockedSrt);
    EXPECT_TRUE(*srt.find("credentialConfigured")->second.Boolean());
    EXPECT_EQ(*srt.find("latencyMs")->second.Integer(), 120);
    EXPECT_FALSE(*settings(L"source.srtInput.settings.get", openSrt).find("credentialConfigured")->second.Boolean());
    // Kinds whose remaining sections this build lacks answer with no document.
    EXPECT_FALSE(Document(L"source.camera.settings.get", deskCamera));
    EXPECT_FALSE(Document(L"source.video.settings.get", clip));
}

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
        object.emplace("pagePermissionLevel", JsonValue(std::int64_t{0}));
        CommandRegistry detached{OrvexRuntimeHandle{}};
        AppendWebAndRemoteFields(detached, SourceType::Browser, source, object);
        return object;
    };
    EXPECT_EQ(*browser({{u"pagePermissionLevel", 2, 9, 0, u""}}).find("pagePermissionLevel")->second.Integer(), 5);
    EXPECT_EQ(*browser({{u"pagePermissionLevel", 2, -1, 0, u""}}).find("pagePermissionLevel")->second.Integer(), 1);
    EXPECT_EQ(*browser({{u"pagePermissionLevel", 3, 0, 2.0, u""}}).find("pagePermissionLevel")->second.Integer(), 1);
    EXPECT_EQ(*browser({}).find("pagePermissionLevel")->second.Integer(), 1);
    const SettingsObject local = browser({{u"localFile", 1, 1, 0, u""}, {u"localFilePath", 4, 0, 0, u"/p/index.html"}});
    EXPECT_TRUE(*local.find("localFile")->second.Boolean());
    EXPECT_TRUE(*local.find("pageConfigured")->second.Boolean());
    EXPECT_TRUE(*browser({}).find("pageConfigured")->second.Boolean());
    EXPECT_FALSE(*browser({{u"url", 4, 0, 0, u""}}).find("pageConfigured")->second.Boolean());

    const auto capture = [](SourceType type, const std::vector<Stored>& stored)
    {
        const std::vector<OrvexRuntimeCoreSourceSettingView> views = Views(stored);
        SettingsObject object;
        AppendCaptureFields(type, views, object);
        return object;
    };
    EXPECT_TRUE(*capture(SourceType::AudioInput, {{u"endpointId", 4, 0, 0, u"Default"}})
                     .find("usesDefaultEndpoint")->second.Boolean());
    EXPECT_TRUE(*capture(SourceType::AudioInput, {}).find("usesDefaultEndpoint")->second.Boolean());
    EXPECT_EQ(*capture(SourceType::Ptz, {{u"deviceType", 4, 0, 0, u"SonyViscaOverIp "}}).find("deviceType")->second.String(),
              "None");
    EXPECT_EQ(*capture(static_cast<SourceType>(49), {}).find("rtspTransport")->second.String(), "Auto");
    EXPECT_EQ(*capture(static_cast<SourceType>(49), {{u"rtspTransport", 4, 0, 0, u"udp"}})
                   .find("rtspTransport")->second.String(),
              "Auto");
    EXPECT_EQ(*capture(static_cast<SourceType>(49), {}).find("provider")->second.String(), "RtspInput");
    EXPECT_EQ(*capture(SourceType::WindowCapture, {{u"matchPriority", 4, 0, 0, u"Other"}})
                   .find("matchPriority")->second.String(),
              "MatchTitleOtherwiseWindowClass");
}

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
    EXPECT_EQ(noise.size(), 31u);
    EXPECT_EQ(*noise.find("width")->second.Integer(), 25);
    EXPECT_EQ(*noise.find("height")->second.Integer(), 1080);
    // Never clamped: an out-of-range value gives the default.
    EXPECT_EQ(*noise.find("layers")->second.Integer(), 4);
    EXPECT_EQ(*noise.find("colorOne")->second.Integer(), 0xFF000080);
    EXPECT_EQ(*noise.find("colorTwo")->second.Integer(), 0xFFFFFFFF);
    EXPECT_EQ(*noise.find("brightness")->second.Number(), 1.0);
    EXPECT_EQ(*noise.find("speed")->second.Number(), 100.0);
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

TEST(SourceSettingsDocumentFields, RealsAreWrittenWithSeventeenDigits)
{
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
    object.emplace("b", JsonValue(100.0));
    object.emplace("B", JsonValue(std::int64_t{100}));
    object.emplace("a", JsonValue(JsonValue::Array{JsonValue(true), JsonValue(std::string("x\"y"))}));
    EXPECT_EQ(EncodeSettingsDocument(JsonValue(std::move(object))), R"({"B":100,"a":[true,"x\"y"],"b":100.0})");
}

} // namespace
