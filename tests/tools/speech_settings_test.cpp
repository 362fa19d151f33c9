// The speech settings file: loading (missing, another format, damaged, valid), the
// writer's canonical eleven lines, escapes, the update's checks in their order, and
// saves that fail or race. Lookups run against the compiled-in catalog rows.

#include "tests/support/TemporaryFolder.h"
#include "tools/src/speech/SpeechSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Native::Tools::Speech
{
namespace
{

namespace fs = std::filesystem;

// The header line and ten keys in the order the writer puts them. Tests compare this text byte by
// byte with the file on disk, so a changed default, key order or line end shows up here. Smart is
// both the default engine and the enabled one, because a default engine that is switched off is
// refused.
const std::string kDefaultFile = "ORVEX_SPEECH_SETTINGS_CURRENT_V2\n"
                                 "defaultEngine=smart\n"
                                 "defaultLanguage=auto\n"
                                 "defaultSubtitleMode=live-caption\n"
                                 "maxTempFileAgeDays=7\n"
                                 "enableFast=0\n"
                                 "enableSmart=1\n"
                                 "enableLogs=0\n"
                                 "enableGpuAcceleration=0\n"
                                 "defaultFastModelId=fast-small-en-us-0-15\n"
                                 "defaultSmartModelId=smart-bundled-tiny-en\n";

// The rows are copied into a vector owned by a shared pointer, and the returned lambda holds that
// pointer. The reference it hands out therefore stays valid as long as some copy of the source
// lives. `extra` goes after the built-in rows, and each call builds a catalog of its own.
SpeechCatalogSource BuiltInRows(SpeechCatalogModels extra = {})
{
    auto catalog = std::make_shared<SpeechCatalogModels>(BuiltInSpeechCatalog().begin(), BuiltInSpeechCatalog().end());
    catalog->insert(catalog->end(), extra.begin(), extra.end());
    return [catalog]() -> const SpeechCatalogModels& { return *catalog; };
}

std::string ReadFile(const fs::path& path)
{
    // Binary mode keeps `\r` and `\n` as stored, which the byte comparisons need. A file that
    // can't be opened reads as an empty string, so a missing file fails the comparison instead of
    // throwing.
    std::ifstream input(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
}

// Equality is judged on the text the writer produces. `message` and `messageKey` are not among its
// lines, so two snapshots with different messages can still count as the same settings.
bool SameSettings(const SpeechSettingsSnapshot& a, const SpeechSettingsSnapshot& b)
{
    return FormatSpeechSettingsFile(a) == FormatSpeechSettingsFile(b);
}

class SpeechSettingsTest : public testing::Test
{
protected:
    // Neither `Tools` nor `Speech` exists in a fresh folder. A test that needs them calls
    // WriteSettings or creates them itself; otherwise the store has to make them when it saves.
    fs::path SettingsPath() const { return folder_.Path() / "Tools" / "Speech" / "speech-settings-current.oxstt"; }
    void WriteSettings(const std::string& content) const
    {
        fs::create_directories(SettingsPath().parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a store opens the file. Opening it truncates, so nothing of an earlier case's
        // content remains.
        std::ofstream(SettingsPath(), std::ios::binary) << content;
    }
    // Iterating throws if the settings folder doesn't exist, so call this only after something was
    // written there. The order of entries is unspecified; the callers compare with a single name,
    // which also proves that no staging file is left.
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(SettingsPath().parent_path()))
        {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // googletest builds a new fixture for each test, so no settings file passes from one test to
    // the next.
    Orvex::Tests::TemporaryFolder folder_;
};

TEST_F(SpeechSettingsTest, WithoutAFileTheDefaultsAreUsedAndNothingIsWritten)
{
    SpeechSettingsStore store(SettingsPath(), BuiltInRows());
    // Taken before any load, to show that a new store already answers with settings and a ready
    // message. The load below has to replace that message.
    const SpeechSettingsSnapshot before = store.SnapshotSettings();
    EXPECT_EQ(before.message, L"Speech-to-text settings are ready.");
    EXPECT_EQ(before.messageKey, L"native.SpeechTranscriptionTool.6cb6242c18fb");

    const ToolStatus status = store.LoadSettings();
    EXPECT_EQ(status.code, ToolStatusCode::Ok);
    // A successful load returns an empty status message; the text about what happened is read from
    // the snapshot.
    EXPECT_TRUE(status.message.empty());
    const SpeechSettingsSnapshot settings = store.SnapshotSettings();
    EXPECT_EQ(settings.message, L"Speech-to-text settings initialized from current defaults.");
    EXPECT_EQ(settings.messageKey, L"native.17d2acb9da2535d8");
    EXPECT_TRUE(SameSettings(settings, SpeechSettingsStore::DefaultSettings()));
    EXPECT_FALSE(fs::exists(SettingsPath()));
    // The parent is checked too, because a load that merely prepared the folder would already
    // count as writing.
    EXPECT_FALSE(fs::exists(SettingsPath().parent_path()));
}

TEST_F(SpeechSettingsTest, AnotherFormatIsReplacedByTheDefaultsInTheCurrentFormat)
{
    // The first line must equal the header exactly. These miss it by an older version number, by
    // an empty file, by a blank line in front, by a `\r` left before the line feed, and by a
    // leading space. All five are resets and not errors, so the status stays Ok.
    const std::string others[] = {
        "ORVEX_SPEECH_SETTINGS_CURRENT_V1\ndefaultEngine=fast\nenableFast=1\n",
        "",
        "\nORVEX_SPEECH_SETTINGS_CURRENT_V2\n",
        "ORVEX_SPEECH_SETTINGS_CURRENT_V2\r\nenableLogs=1\r\n",
        " ORVEX_SPEECH_SETTINGS_CURRENT_V2\n",
    };
    for (const std::string& content : others)
    {
        WriteSettings(content);
        // A new store for each content, so the message and values checked below can come only from
        // this load.
        SpeechSettingsStore store(SettingsPath(), BuiltInRows());
        const ToolStatus status = store.LoadSettings();
        EXPECT_EQ(status.code, ToolStatusCode::Ok) << content;
        const SpeechSettingsSnapshot settings = store.SnapshotSettings();
        EXPECT_EQ(settings.message, L"Speech-to-text settings reset to the current settings format.") << content;
        EXPECT_EQ(settings.messageKey, L"native.962c22981d477e8d");
        // The `\r\n` content asks for `enableLogs=1`. False here shows that no value is taken over
        // from a file whose header doesn't match.
        EXPECT_FALSE(settings.enableLogs);
        EXPECT_EQ(ReadFile(SettingsPath()), kDefaultFile) << content;
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"speech-settings-current.oxstt"});
    }
}

TEST_F(SpeechSettingsTest, AValidFileIsCheckedStoredAndRewrittenInTheWritersForm)
{
    // The header alone, without a line feed, is already a valid file, and the missing keys take
    // their defaults. The resulting bytes equal those of a reset, so only the message "saved"
    // tells the two paths apart.
    WriteSettings("ORVEX_SPEECH_SETTINGS_CURRENT_V2");
    {
        SpeechSettingsStore store(SettingsPath(), BuiltInRows());
        EXPECT_EQ(store.LoadSettings().code, ToolStatusCode::Ok);
        EXPECT_EQ(store.SnapshotSettings().message, L"Speech-to-text settings saved.");
        EXPECT_EQ(store.SnapshotSettings().messageKey, L"native.6eb0ed20ddf5993b");
        EXPECT_EQ(ReadFile(SettingsPath()), kDefaultFile);
    }

    // Any order, empty lines skipped, a repeated key wins, an empty id is the default.
    WriteSettings("ORVEX_SPEECH_SETTINGS_CURRENT_V2\n"
                  "\n"
                  "defaultSmartModelId=\n"
                  "enableFast=1\n"
                  "maxTempFileAgeDays= 12\n"
                  "defaultEngine=smart\n"
                  "defaultEngine=fast\n"
                  "defaultLanguage=hinglish\n"
                  "defaultSubtitleMode=translation-test\n"
                  "enableGpuAcceleration=1\n"
                  "defaultFastModelId=FAST-SMALL-HI-0-22\n"
                  "enableSmart=0");
    // This input also leaves out `enableLogs` and ends without a line feed. Switching Smart off is
    // allowed because the engine that counts is the last one named, Fast, which is enabled.
    SpeechSettingsStore store(SettingsPath(), BuiltInRows());
    ASSERT_EQ(store.LoadSettings().code, ToolStatusCode::Ok);
    const SpeechSettingsSnapshot settings = store.SnapshotSettings();
    EXPECT_EQ(settings.defaultEngine, SpeechEngine::Fast);
    EXPECT_EQ(settings.defaultLanguage, SpeechLanguage::Hinglish);
    EXPECT_EQ(settings.defaultSubtitleMode, SpeechSubtitleMode::TranslationTest);
    // The file says ` 12` with a leading space. The number parser skips it, and the rewritten file
    // below holds plain `12`.
    EXPECT_EQ(settings.maxTempFileAgeDays, 12U);
    EXPECT_TRUE(settings.enableFast);
    EXPECT_FALSE(settings.enableSmart);
    EXPECT_FALSE(settings.enableLogs);
    EXPECT_TRUE(settings.enableGpuAcceleration);
    EXPECT_EQ(settings.defaultFastModelId, L"FAST-SMALL-HI-0-22");
    // An empty id in a file falls back to the value of the default settings. An empty id given to
    // UpdateSettings becomes `smart-base` instead, as the update test shows.
    EXPECT_EQ(settings.defaultSmartModelId, L"smart-bundled-tiny-en");
    EXPECT_EQ(ReadFile(SettingsPath()), "ORVEX_SPEECH_SETTINGS_CURRENT_V2\n"
                                        "defaultEngine=fast\n"
                                        "defaultLanguage=hinglish\n"
                                        "defaultSubtitleMode=translation-test\n"
                                        "maxTempFileAgeDays=12\n"
                                        "enableFast=1\n"
                                        "enableSmart=0\n"
                                        "enableLogs=0\n"
                                        "enableGpuAcceleration=1\n"
                                        "defaultFastModelId=FAST-SMALL-HI-0-22\n"
                                        "defaultSmartModelId=smart-bundled-tiny-en\n");
}

// Two kinds of refusal meet here. Text that can't be parsed gives Failed, while values that parse
// but break a rule give InvalidArgument with the same keys UpdateSettings uses. Both leave the
// store and the file untouched.
TEST_F(SpeechSettingsTest, ARejectedFileKeepsTheDefaultsAndIsLeftAlone)
{
    const struct
    {
        // The lines added after the header and `enableLogs=1`. 4294967296 is one more than 32 bits
        // can hold, and `\xC3` is a UTF-8 lead byte without its continuation. Keys are
        // case-sensitive, so `DefaultEngine` is as unknown as an empty key, while a line without
        // `=` has an error of its own.
        std::string lines;
        // `maxTempFileAgeDays=0` is a proper number outside 1 to 30, hence InvalidArgument; `7d`
        // is no number, hence Failed. Likewise `defaultEngine=fast` with `enableFast=0` parses
        // line by line and is refused only as a combination.
        ToolStatusCode code;
        std::wstring_view key;
    } cases[] = {
        {"enableFast=true", ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.13c42b306514"},
        {"enableFast=1\r", ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.13c42b306514"},
        {"enableSmart=2", ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.94d1cfafd261"},
        {"enableLogs=false", ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.fb11960b6008"},
        {"enableGpuAcceleration=", ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.38fedf22f341"},
        {"defaultEngine=Fast", ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.5cfa60b761f2"},
        {"defaultLanguage=English", ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.9f7c7ebe517f"},
        {"defaultSubtitleMode=live", ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.3d97f0ef50c8"},
        {"maxTempFileAgeDays=4294967296", ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.4055b4fd6962"},
        {"maxTempFileAgeDays=7d", ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.4055b4fd6962"},
        {"maxTempFileAgeDays=", ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.4055b4fd6962"},
        {"maxTempFileAgeDays=-1", ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.4055b4fd6962"},
        {"maxTempFileAgeDays=0", ToolStatusCode::InvalidArgument, L"native.82c6fb8f9e90122a"},
        {"maxTempFileAgeDays=31", ToolStatusCode::InvalidArgument, L"native.82c6fb8f9e90122a"},
        {"defaultEngine=fast\nenableFast=0", ToolStatusCode::InvalidArgument, L"native.d985955677a31539"},
        {"defaultFastModelId=fast-unknown", ToolStatusCode::InvalidArgument, L"native.7b69f0e5bb1662d2"},
        {"defaultSmartModelId=fast-small-en-us-0-15", ToolStatusCode::InvalidArgument, L"native.12b6d288d4e8d20f"},
        {"defaultFastModelId=abc\\", ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.95e12d31150e"},
        {"defaultFastModelId=a\\x", ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.95e12d31150e"},
        {"defaultFastModelId=\xC3", ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.95e12d31150e"},
        {"=fast", ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.be3f324f8156"},
        {"DefaultEngine=fast", ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.be3f324f8156"},
        {"defaultEngine", ToolStatusCode::Failed, L"native.SpeechTranscriptionTool.68f0ec33d814"},
    };
    for (const auto& c : cases)
    {
        // The valid `enableLogs=1` comes before the bad line. If the loader applied lines as it
        // read them, the flag would be left set, and the check of `enableLogs` below would fail.
        const std::string content = "ORVEX_SPEECH_SETTINGS_CURRENT_V2\nenableLogs=1\n" + c.lines + "\n";
        WriteSettings(content);
        SpeechSettingsStore store(SettingsPath(), BuiltInRows());
        const ToolStatus status = store.LoadSettings();
        EXPECT_EQ(status.code, c.code) << c.lines;
        EXPECT_EQ(status.messageKey, c.key) << c.lines;
        // Only parse failures share one general message and an empty detail; for them the key
        // alone tells which setting was wrong.
        if (c.code == ToolStatusCode::Failed)
        {
            EXPECT_EQ(status.message, L"Speech settings could not be loaded.") << c.lines;
            EXPECT_TRUE(status.detail.empty()) << c.lines;
        }
        const SpeechSettingsSnapshot settings = store.SnapshotSettings();
        EXPECT_FALSE(settings.enableLogs) << c.lines;
        // The message is still the one a new store starts with, so a rejected load leaves even
        // that alone and reports through the returned status.
        EXPECT_EQ(settings.messageKey, L"native.SpeechTranscriptionTool.6cb6242c18fb") << c.lines;
        EXPECT_EQ(ReadFile(SettingsPath()), content) << c.lines;
    }
}

TEST_F(SpeechSettingsTest, EscapedIdsSurviveAWriteAndALoad)
{
    // Contains each character the writer escapes, plus one outside ASCII. An unescaped line feed
    // would split the setting into two lines, and an unescaped backslash before `x` would be
    // refused on loading as an unknown escape.
    const std::wstring id = L"fast\nmodel\\x\t\r\u00e9";
    SpeechCatalogModel model;
    model.id = id;
    // Ids are checked against the catalog for the right engine, so this made-up id needs a Fast
    // row before it can be saved or loaded.
    model.engine = SpeechEngine::Fast;
    {
        SpeechSettingsStore store(SettingsPath(), BuiltInRows({model}));
        SpeechSettingsSnapshot record = store.SnapshotSettings();
        record.defaultFastModelId = id;
        // Nothing has created the settings folder yet, so this save also has to create it.
        ASSERT_EQ(store.UpdateSettings(record).code, ToolStatusCode::Ok);
    }
    // Line feed, backslash, tab and carriage return each become two characters, while U+00E9 is
    // written unescaped as its UTF-8 bytes C3 A9.
    EXPECT_NE(ReadFile(SettingsPath()).find("defaultFastModelId=fast\\nmodel\\\\x\\t\\r\xC3\xA9\n"), std::string::npos);
    // A second store starts from the defaults, so the id can reach it only through the file. Its
    // catalog needs the extra row again because loading checks ids as well.
    SpeechSettingsStore store(SettingsPath(), BuiltInRows({model}));
    ASSERT_EQ(store.LoadSettings().code, ToolStatusCode::Ok);
    EXPECT_EQ(store.SnapshotSettings().defaultFastModelId, id);
}

TEST(SpeechSettingsGrammar, WordsNumbersFlagsAndEscapes)
{
    SpeechLanguage language{};
    EXPECT_TRUE(ParseLanguage("hindi", language));
    EXPECT_EQ(language, SpeechLanguage::Hindi);
    EXPECT_FALSE(ParseLanguage("Hindi", language));
    // A refused word leaves the output as it was, so Hindi from the accepted call is still there.
    EXPECT_EQ(language, SpeechLanguage::Hindi);
    SpeechSubtitleMode mode{};
    EXPECT_TRUE(ParseSubtitleMode("transcript-test", mode));
    EXPECT_EQ(mode, SpeechSubtitleMode::TranscriptTest);
    EXPECT_FALSE(ParseSubtitleMode("transcript-test ", mode));

    // One leading space, a plus sign and leading zeros are accepted; trailing text, hexadecimal,
    // exponents and a minus sign are not. The largest accepted value is 4294967295, the top of the
    // 32-bit range.
    const struct
    {
        std::string_view text;
        bool accepted;
        std::uint32_t value;
    } numbers[] = {
        {"7", true, 7},          {" 7", true, 7},       {"+7", true, 7},          {"007", true, 7},
        {"4294967295", true, 4294967295U},              {"4294967296", false, 0}, {"7 ", false, 0},
        {"", false, 0},          {"0x7", false, 0},     {"-1", false, 0},         {"1e3", false, 0},
    };
    for (const auto& c : numbers)
    {
        // 99 is not the value of any row, so finding it afterwards proves that a refused text
        // didn't write to the output.
        std::uint32_t value = 99;
        EXPECT_EQ(ParseUnsigned(c.text, value), c.accepted) << c.text;
        EXPECT_EQ(value, c.accepted ? c.value : 99U) << c.text;
    }

    bool flag = false;
    EXPECT_TRUE(ParseBool("1", flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(ParseBool("0", flag));
    EXPECT_FALSE(flag);
    // Flags are stricter than numbers: only the exact texts `0` and `1` count, so `01` and ` 1`
    // fail although ParseUnsigned accepts `007` and ` 7`.
    for (std::string_view text : {"true", "false", "01", "", " 1"})
    {
        EXPECT_FALSE(ParseBool(text, flag)) << text;
    }

    // The equals sign passes through unescaped; only backslash, line feed, carriage return and tab
    // are changed.
    EXPECT_EQ(EscapeSettingValue("a\\b\nc\rd\te=f"), "a\\\\b\\nc\\rd\\te=f");
    std::string out;
    EXPECT_TRUE(UnescapeSettingValue("a\\\\b\\nc\\rd\\te=f", out));
    EXPECT_EQ(out, "a\\b\nc\rd\te=f");
    // A backslash must be followed by a known letter or another backslash. The last text is three
    // backslashes: the first two form a pair and the third has nothing after it. `\N` fails
    // because the letters are case-sensitive.
    for (std::string_view bad : {"\\", "a\\", "\\a", "\\N", "\\\\\\"})
    {
        EXPECT_FALSE(UnescapeSettingValue(bad, out)) << bad;
    }
}

TEST_F(SpeechSettingsTest, UpdatesAreCheckedInOrderAndARefusalChangesNothing)
{
    // One store serves all the cases, so a refused update that still changed something would also
    // be noticed by the cases after it.
    SpeechSettingsStore store(SettingsPath(), BuiltInRows());
    const SpeechSettingsSnapshot defaults = store.SnapshotSettings();
    // Cases with two faults fix the order of the checks, since only the first fault is reported:
    // days come before the engine, the engine before the subtitle mode, and the mode before the
    // language. Choosing Fast needs no second edit to be refused, because the defaults have it
    // disabled.
    const struct
    {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*edit)(SpeechSettingsSnapshot&);
        std::wstring_view key;
    } cases[] = {
        {"days 0 before a disabled engine",
         [](SpeechSettingsSnapshot& s) {
             // Both edits are wrong on their own; the key expected here belongs to the days, so
             // that check ran first.
             s.maxTempFileAgeDays = 0;
             s.enableSmart = false;
         },
         L"native.82c6fb8f9e90122a"},
        {"days 31", [](SpeechSettingsSnapshot& s) { s.maxTempFileAgeDays = 31; }, L"native.82c6fb8f9e90122a"},
        {"smart disabled before an unknown mode",
         [](SpeechSettingsSnapshot& s) {
             s.enableSmart = false;
             s.defaultSubtitleMode = static_cast<SpeechSubtitleMode>(0);
         },
         L"native.d985955677a31539"},
        {"fast disabled",
         [](SpeechSettingsSnapshot& s) { s.defaultEngine = SpeechEngine::Fast; },
         L"native.d985955677a31539"},
        {"assistant engine",
         [](SpeechSettingsSnapshot& s) { s.defaultEngine = SpeechEngine::Assistant; },
         L"native.e1442d6d2973665d"},
        {"mode 4 before language 5",
         [](SpeechSettingsSnapshot& s) {
             // Both casts give values the store refuses. The mode's key is expected, and the next
             // case shows the language's own key.
             s.defaultSubtitleMode = static_cast<SpeechSubtitleMode>(4);
             s.defaultLanguage = static_cast<SpeechLanguage>(5);
         },
         L"native.24fa47b5e3d14fb5"},
        {"language 5", [](SpeechSettingsSnapshot& s) { s.defaultLanguage = static_cast<SpeechLanguage>(5); },
         L"native.d556c041023055ea"},
        {"smart id as fast id",
         [](SpeechSettingsSnapshot& s) { s.defaultFastModelId = L"smart-base"; },
         L"native.7b69f0e5bb1662d2"},
        {"fast id as smart id",
         [](SpeechSettingsSnapshot& s) { s.defaultSmartModelId = L"fast-hi-0-22"; },
         L"native.12b6d288d4e8d20f"},
        {"assistant id as smart id",
         [](SpeechSettingsSnapshot& s) { s.defaultSmartModelId = L"assistant-qwen3-06b-q4"; },
         L"native.12b6d288d4e8d20f"},
    };
    for (const auto& c : cases)
    {
        // Starting from the defaults each time means a case carries its own edits and none from
        // the case before.
        SpeechSettingsSnapshot record = defaults;
        c.edit(record);
        const ToolStatus status = store.UpdateSettings(record);
        EXPECT_EQ(status.code, ToolStatusCode::InvalidArgument) << c.name;
        EXPECT_EQ(status.messageKey, c.key) << c.name;
        EXPECT_TRUE(SameSettings(store.SnapshotSettings(), defaults)) << c.name;
        // No earlier step writes a file, so its absence shows that the checks finish before
        // storage is touched.
        EXPECT_FALSE(fs::exists(SettingsPath())) << c.name;
    }
    SpeechSettingsSnapshot record = defaults;
    record.defaultFastModelId = L"bogus";
    // For a refused id, the detail carries the id itself.
    EXPECT_EQ(store.UpdateSettings(record).detail, L"bogus");

    // Ids are checked ignoring case and stored as written; empty ids become the
    // engines' default models.
    record = defaults;
    record.defaultEngine = SpeechEngine::Fast;
    // Needed together with the line above: Fast as the default engine would be refused while it is
    // disabled.
    record.enableFast = true;
    record.defaultFastModelId = L"FAST-SMALL-EN-US-0-15";
    record.defaultSmartModelId = L"";
    record.message = L"ignored";
    ASSERT_EQ(store.UpdateSettings(record).code, ToolStatusCode::Ok);
    const SpeechSettingsSnapshot saved = store.SnapshotSettings();
    EXPECT_EQ(saved.defaultFastModelId, L"FAST-SMALL-EN-US-0-15");
    // An empty smart id is replaced by the engine's default model, which differs from
    // `smart-bundled-tiny-en`, the id in the default settings.
    EXPECT_EQ(saved.defaultSmartModelId, L"smart-base");
    // The caller's `ignored` is gone: the store sets its own message when it saves.
    EXPECT_EQ(saved.message, L"Speech-to-text settings saved.");
    EXPECT_EQ(ReadFile(SettingsPath()), FormatSpeechSettingsFile(saved));

    record = defaults;
    record.defaultFastModelId = L"";
    ASSERT_EQ(store.UpdateSettings(record).code, ToolStatusCode::Ok);
    EXPECT_EQ(store.SnapshotSettings().defaultFastModelId, L"fast-small-en-us-0-15");
}

// A failed save differs from a refused update. Refused values never reach the store, whereas
// values that passed the checks stay in memory even though writing them failed. The steps share
// one folder and depend on their order.
TEST_F(SpeechSettingsTest, FailedStorageIsReportedAndAFailedSaveKeepsTheNewValues)
{
    // An empty path stands for having no storage at all. Loading and saving report it with
    // different keys.
    SpeechSettingsStore nowhere(fs::path(), BuiltInRows());
    ToolStatus status = nowhere.LoadSettings();
    EXPECT_EQ(status.code, ToolStatusCode::Failed);
    EXPECT_EQ(status.messageKey, L"native.fc3df3b859bf6df4");
    EXPECT_EQ(status.message, L"Speech settings storage is unavailable.");
    SpeechSettingsSnapshot record = nowhere.SnapshotSettings();
    record.enableLogs = true;
    status = nowhere.UpdateSettings(record);
    EXPECT_EQ(status.code, ToolStatusCode::Failed);
    EXPECT_EQ(status.messageKey, L"native.SpeechTranscriptionTool.098b4acb5609");
    EXPECT_TRUE(nowhere.SnapshotSettings().enableLogs);

    // The settings folder's place is taken by a file.
    fs::create_directories(SettingsPath().parent_path().parent_path());
    // With a plain file where the `Speech` folder belongs, the folder can't be created, so the
    // save fails before there is a settings file.
    std::ofstream(SettingsPath().parent_path()) << "x";
    SpeechSettingsStore blocked(SettingsPath(), BuiltInRows());
    status = blocked.UpdateSettings(record);
    EXPECT_EQ(status.code, ToolStatusCode::Failed);
    EXPECT_EQ(status.messageKey, L"native.ea64d0eff11f2a49");
    EXPECT_FALSE(status.detail.empty());
    EXPECT_TRUE(blocked.SnapshotSettings().enableLogs);
    // The blocking file has to go, or the folders needed by the last step couldn't be created.
    fs::remove(SettingsPath().parent_path());

    // A status query that fails for another reason than a missing file.
    SpeechSettingsStore unnameable(folder_.Path() / std::string(300, 'n'), BuiltInRows());
    status = unnameable.LoadSettings();
    EXPECT_EQ(status.code, ToolStatusCode::Failed);
    EXPECT_EQ(status.messageKey, L"native.SpeechTranscriptionTool.8ae2c4fcf8b8");

    // The settings file's place is taken by a folder: the replace fails and the staging
    // file goes.
    fs::create_directories(SettingsPath() / "inside");
    // The folder now at the file's path isn't empty, so a file can't be renamed over it.
    SpeechSettingsStore replaced(SettingsPath(), BuiltInRows());
    status = replaced.UpdateSettings(record);
    EXPECT_EQ(status.code, ToolStatusCode::Failed);
    EXPECT_EQ(status.message, L"Speech settings file could not be updated.");
    // The one entry left is that folder itself; a forgotten staging file would be a second name.
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"speech-settings-current.oxstt"});
    status = replaced.LoadSettings();
    EXPECT_EQ(status.messageKey, L"native.6845f2191a1cc601");
}

TEST_F(SpeechSettingsTest, ConcurrentUpdatesLeaveOneCompleteFileAndNoStagingFiles)
{
    SpeechSettingsStore store(SettingsPath(), BuiltInRows());
    std::vector<std::thread> writers;
    for (std::uint32_t thread = 0; thread < 4; ++thread)
    {
        // `thread` is captured by value because the loop goes on changing it. The store is
        // captured by reference and outlives the threads, which are joined below.
        writers.emplace_back([&store, thread] {
            for (std::uint32_t round = 1; round <= 25; ++round)
            {
                SpeechSettingsSnapshot record = SpeechSettingsStore::DefaultSettings();
                // The result stays within the accepted 1 to 30: thread 1 in round 5 gives 1 + 30 %
                // 30 = 1, and in round 4 it gives 1 + 29 % 30 = 30. No update is refused for its
                // value, so a failure here points to the saving.
                record.maxTempFileAgeDays = 1 + (thread * 25 + round) % 30;
                EXPECT_EQ(store.UpdateSettings(record).code, ToolStatusCode::Ok);
            }
        });
    }
    for (std::thread& writer : writers)
    {
        writer.join();
    }
    // Which update comes last is left open. The file must match the memory, though, so values have
    // to reach the disk in the same order in which they are stored.
    EXPECT_EQ(ReadFile(SettingsPath()), FormatSpeechSettingsFile(store.SnapshotSettings()));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"speech-settings-current.oxstt"});
}

TEST_F(SpeechSettingsTest, TheToolsMessagesAndEditsGoThroughTheStore)
{
    SpeechSettingsStore store(SettingsPath(), BuiltInRows());
    // An empty message with an empty key falls back to the ready text. Its key is not the one a
    // new store starts with, although the text is the same.
    store.SetMessage(L"", L"");
    EXPECT_EQ(store.SnapshotSettings().message, L"Speech-to-text settings are ready.");
    EXPECT_EQ(store.SnapshotSettings().messageKey, L"native.ce7d0d8ea98948d7");

    // The callback changes the settings in place and the result is saved by the same call, so the
    // caller doesn't need to take a snapshot and send it back.
    EXPECT_EQ(store.EditAndSave([](SpeechSettingsSnapshot& s) { s.defaultSmartModelId = L"smart-base"; }).code,
              ToolStatusCode::Ok);
    EXPECT_NE(ReadFile(SettingsPath()).find("defaultSmartModelId=smart-base\n"), std::string::npos);
}

} // namespace
} // namespace Orvex::Native::Tools::Speech
