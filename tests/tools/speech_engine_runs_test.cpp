// The speech engines' runs: the prepared WAV's header rules (checked before the engine
// library is touched), recognizer results into cues and SRT text, the Fast engine over
// the staged package on spoken English, and the Smart engine's child process outcomes.

#include "tests/support/TemporaryFolder.h"
#include "tests/tools/speech_test_support.h"
#include "tools/src/speech/SpeechEngineRuns.h"
#include "tools/src/speech/SpeechTranscriptionTool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Orvex::Native::Tools::Speech
{
namespace
{

namespace fs = std::filesystem;
using Orvex::Tests::Speech::WavBuilder;

// A value-initialized handle: the tools in this file are built without a live runtime behind them.
const OrvexRuntimeHandle kNoRuntime{};

// The rows run against a payload root without an engine, so the message key tells how far RunVosk
// got. An accepted header ends at the engine lookup with NotFound, while a refused one stops
// earlier with InvalidArgument. Had the engine been looked up first, the bad headers would report
// a missing engine as well.
TEST(SpeechEngineRuns, PreparedWavHeadersAreCheckedBeforeTheEngineLoads)
{
    Orvex::Tests::TemporaryFolder folder;
    // No payload: an accepted header reaches the engine lookup and ends "not installed".
    const SpeechTranscriptionTool tool(kNoRuntime, folder.Path() / "no-payload", Orvex::Tests::Speech::CompiledCatalog());
    const fs::path model = Orvex::Tests::Speech::StagedFastModel();
    struct Case
    {
        const char* name;
        WavBuilder wav;
        // The two tags are handed to Write for the RIFF header. They have defaults, but rows are
        // filled by position and key comes after them, so a row has to spell them out to reach its
        // key.
        std::string riff = "RIFF";
        std::string wave = "WAVE";
        const wchar_t* key;
    };
    // "INFOabc" has 7 bytes and "xyz" has 3. RIFF follows an odd chunk with a pad byte that its
    // size leaves out, so a reader stepping by size alone would look for the next chunk one byte
    // early. A PCM fmt chunk has 16 bytes; the short one has 14 and gets a key of its own, while a
    // missing one shares the key of the unsupported formats.
    const Case cases[] = {
        {"list chunk between fmt and data",
         WavBuilder().Format(1, 1, 16000, 16).Chunk("LIST", "INFOabc").Silence(8), "RIFF", "WAVE",
         L"native.5fa8ec9da580d421"},
        {"odd chunk skipped with its pad byte", WavBuilder().Chunk("junk", "xyz").Format(1, 1, 16000, 16).Silence(4),
         "RIFF", "WAVE", L"native.5fa8ec9da580d421"},
        {"a later data chunk replaces the first", WavBuilder().Format(1, 1, 16000, 16).Chunk("data", "").Silence(4),
         "RIFF", "WAVE", L"native.5fa8ec9da580d421"},
        {"stereo", WavBuilder().Format(1, 2, 16000, 16).Silence(8), "RIFF", "WAVE", L"native.22e4e6a30bf0da82"},
        {"8-bit", WavBuilder().Format(1, 1, 16000, 8).Silence(8), "RIFF", "WAVE", L"native.22e4e6a30bf0da82"},
        {"24-bit", WavBuilder().Format(1, 1, 16000, 24).Silence(8), "RIFF", "WAVE", L"native.22e4e6a30bf0da82"},
        {"float", WavBuilder().Format(3, 1, 16000, 32).Silence(8), "RIFF", "WAVE", L"native.22e4e6a30bf0da82"},
        {"0 Hz", WavBuilder().Format(1, 1, 0, 16).Silence(8), "RIFF", "WAVE", L"native.22e4e6a30bf0da82"},
        {"no fmt chunk", WavBuilder().Silence(8), "RIFF", "WAVE", L"native.22e4e6a30bf0da82"},
        {"short fmt chunk", WavBuilder().Chunk("fmt ", std::string(14, '\1')).Silence(8), "RIFF", "WAVE",
         L"native.4af87cb0bdc5b176"},
        {"empty data", WavBuilder().Format(1, 1, 16000, 16).Chunk("data", ""), "RIFF", "WAVE",
         L"native.75da99dd2f190e80"},
        {"no data", WavBuilder().Format(1, 1, 16000, 16), "RIFF", "WAVE", L"native.75da99dd2f190e80"},
        {"not RIFF", WavBuilder().Format(1, 1, 16000, 16).Silence(8), "RIFX", "WAVE", L"native.32d26321a277d315"},
        {"not WAVE", WavBuilder().Format(1, 1, 16000, 16).Silence(8), "RIFF", "AVI ", L"native.93b7f39db706521a"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The same file is rewritten for each row, and the last row's content is still there after
        // the loop, where the model check uses it.
        const fs::path wav = folder.Path() / "case.wav";
        c.wav.Write(wav, c.riff, c.wave);
        const ToolStatus status = tool.RunVosk(0, model, wav, folder.Path() / "out.srt");
        EXPECT_EQ(status.messageKey, c.key);
        // The view makes this a comparison of characters; two wchar_t pointers would be compared
        // by address.
        if (std::wstring_view(c.key) == L"native.5fa8ec9da580d421")
        {
            EXPECT_EQ(status.code, ToolStatusCode::NotFound);
            EXPECT_TRUE(status.detail.empty());
        }
        else
        {
            EXPECT_EQ(status.code, ToolStatusCode::InvalidArgument);
            // The audio path, which the tools' text rules keep from the user.
            EXPECT_FALSE(status.detail.empty());
        }
    }
    const ToolStatus missing = tool.RunVosk(0, model, folder.Path() / "absent.wav", folder.Path() / "out.srt");
    EXPECT_EQ(missing.messageKey, L"native.1f864905d3271d97");
    // case.wav still holds the "AVI " header of the last row, yet the key is not the one for that
    // header. The model folder is therefore checked before the audio is read.
    const ToolStatus notModel = tool.RunVosk(0, folder.Path(), folder.Path() / "case.wav", folder.Path() / "out.srt");
    EXPECT_EQ(notModel.messageKey, L"native.857469f7d37249d0");
    // The runs above all name this output path, so one check shows that no refusal left a file
    // behind.
    EXPECT_FALSE(fs::exists(folder.Path() / "out.srt"));
}

// Feeds the results in order into the same two lists, as successive results of one recognition
// would be. Words are returned and whole-result texts collect in the caller's vector, so that
// vector must be filled before it goes to BuildVoskSegments.
std::vector<VoskWord> ParseResults(std::initializer_list<const char*> results, std::vector<std::wstring>& texts)
{
    std::vector<VoskWord> words;
    for (const char* json : results)
    {
        AddVoskJsonResult(json, words, texts);
    }
    return words;
}

TEST(SpeechEngineRuns, ResultsBecomeCuesOfAtMostFiveSecondsAndNinetySixCharacters)
{
    std::vector<std::wstring> texts;
    const auto words = ParseResults(
        {R"({"result":[{"word":"a","start":0.0,"end":0.4},{"word":"b","start":0.5,"end":1}],"text":"ignored"})",
         R"({"result":[{"word":"c","start":5.2,"end":5.6},{"word":"","start":6,"end":7},{"start":6,"end":7},)"
         R"({"word":"x","start":"6","end":7},7,{"word":"\u00e9t\u00e9","start":6,"end":6.5}]})",
         "not json", ""},
        texts);
    ASSERT_EQ(words.size(), 4u);
    EXPECT_EQ(words[3].word, L"\u00e9t\u00e9");
    EXPECT_TRUE(texts.empty()) << "a result with words keeps only its words";
    const std::vector<VoskSegment> segments = BuildVoskSegments(words, texts);
    // Word c ends at 5.6 s. Joined to the cue that began at 0 it would make 5.6 seconds, over the
    // limit of five, so it opens the second cue, which then runs from its own start at 5200 ms to
    // the last word's end at 6500 ms.
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0].text, L"a b");
    EXPECT_EQ(segments[0].startMs, 0u);
    EXPECT_EQ(segments[0].endMs, 1000u);
    EXPECT_EQ(segments[1].text, L"c \u00e9t\u00e9");
    EXPECT_EQ(segments[1].startMs, 5200u);
    EXPECT_EQ(segments[1].endMs, 6500u);

    // A short word lasts 250 ms; a negative start starts at 0.
    std::vector<std::wstring> none;
    // The minimum length counts from the corrected start: -0.2 s becomes 0 and the end at 100 ms
    // is raised to 250. Counted from the raw start it would end at 50 ms.
    const auto shortWord = BuildVoskSegments(ParseResults({R"({"result":[{"word":"hi","start":-0.2,"end":0.1}]})"}, none), {});
    ASSERT_EQ(shortWord.size(), 1u);
    EXPECT_EQ(shortWord[0].startMs, 0u);
    EXPECT_EQ(shortWord[0].endMs, 250u);

    // 96 characters stay in one cue; the word that would make 97 starts a new one.
    const std::wstring ten(10, L'w');
    std::vector<VoskWord> long96;
    // Each word lasts 0.05 s and the last one added below ends at 0.95 s, so the five-second rule
    // can't split these cues and the length decides alone.
    for (int i = 0; i < 8; ++i)
    {
        long96.push_back({i * 0.1, i * 0.1 + 0.05, ten});
    }
    long96.push_back({0.9, 0.95, std::wstring(8, L'z')}); // 8 × 10 + 8 spaces + 8 = 96
    EXPECT_EQ(BuildVoskSegments(long96, {}).size(), 1u);
    long96.back().word += L"z"; // 97
    EXPECT_EQ(BuildVoskSegments(long96, {}).size(), 2u);

    // Texts alone give consecutive five-second cues in result order.
    std::vector<std::wstring> onlyTexts;
    // The empty text is dropped, and an empty result list falls back to its text, which leaves
    // "one" and "two". If the empty text had kept a place, "two" would start at 10000 ms instead
    // of 5000.
    EXPECT_TRUE(ParseResults({R"({"text":"one"})", R"({"text":""})", R"({"result":[],"text":"two"})"}, onlyTexts)
                    .empty());
    const auto textCues = BuildVoskSegments({}, onlyTexts);
    ASSERT_EQ(textCues.size(), 2u);
    EXPECT_EQ(textCues[1].text, L"two");
    EXPECT_EQ(textCues[1].startMs, 5000u);
    EXPECT_EQ(textCues[1].endMs, 10000u);
}

TEST(SpeechEngineRuns, SrtTextNumbersCuesWithTextAndWritesItInOnePiece)
{
    // 3723004 ms is 3600000 + 120000 + 3000 + 4, one hour, two minutes, three seconds and four
    // milliseconds. In the next case 100 hours take a third digit instead of being cut or wrapped.
    EXPECT_EQ(FormatSrtTimestamp(3723004), L"01:02:03,004");
    EXPECT_EQ(FormatSrtTimestamp(360000000), L"100:00:00,000");
    Orvex::Tests::TemporaryFolder folder;
    const fs::path srt = folder.Path() / "new" / "deeper" / "out.srt";
    // Neither "new" nor "deeper" exists yet, so the writer has to create both. The cue without
    // text is left out and uses up no number, so c becomes cue 2. Its end equals its start, and it
    // is written one second long, from 5 s to 6 s.
    ASSERT_EQ(WriteVoskSrt(srt, {{0, 1000, L"a b"}, {1000, 2000, L""}, {5000, 5000, L"c"}}).code, ToolStatusCode::Ok);
    EXPECT_EQ(Orvex::Tests::Speech::ReadAll(srt),
              "1\n00:00:00,000 --> 00:00:01,000\na b\n\n2\n00:00:05,000 --> 00:00:06,000\nc\n\n");
    // No cues is a success that leaves an empty file, and the longer text from the previous write
    // must be gone.
    ASSERT_EQ(WriteVoskSrt(srt, {}).code, ToolStatusCode::Ok);
    EXPECT_EQ(fs::file_size(srt), 0u);
    // A file stands where the folder would go.
    std::ofstream(folder.Path() / "blocked") << "x";
    const ToolStatus blocked = WriteVoskSrt(folder.Path() / "blocked" / "out.srt", {{0, 1, L"a"}});
    EXPECT_EQ(blocked.messageKey, L"native.97dba653f9dca851");
    // Here the parent folder exists but the path is itself a folder, so opening the file fails.
    // That has a different key from failing to create the folder.
    const ToolStatus unopened = WriteVoskSrt(folder.Path(), {{0, 1, L"a"}});
    EXPECT_EQ(unopened.messageKey, L"native.e4271ef486b2ac4b");
}

TEST(SpeechEngineRuns, TheFastEngineTranscribesSpokenEnglishWithWordTimes)
{
    Orvex::Tests::TemporaryFolder folder;
    const SpeechTranscriptionTool tool(kNoRuntime, Orvex::Tests::Speech::PayloadRoot(), Orvex::Tests::Speech::CompiledCatalog());
    const std::string sentence = "this is a test of speech recognition";
    const fs::path wav = Orvex::Tests::Speech::SpeakToWav(folder.Path(), "sentence", {sentence, sentence}, 2.0);
    const fs::path srt = folder.Path() / "sentence.srt";
    const ToolStatus status = tool.RunVosk(0, Orvex::Tests::Speech::StagedFastModel(), wav, srt);
    ASSERT_EQ(status.code, ToolStatusCode::Ok) << std::string(status.message.begin(), status.message.end());
    EXPECT_EQ(status.messageKey, L"native.6cf09c8239fba498");
    const std::string text = Orvex::Tests::Speech::SrtText(srt);
    // The reference has 14 words, so a rate of 0.2 lets two of them be wrong but not three.
    EXPECT_LE(Orvex::Tests::Speech::WordErrorRate(sentence + " " + sentence, text), 0.2) << text;
    // The second utterance starts after the first one's speech and the two-second pause,
    // counted from the start of the audio.
    const std::string file = Orvex::Tests::Speech::ReadAll(srt);
    // The leading line break is the blank line that ends cue 1. The pattern is ten characters long
    // and its last 0 is the tens digit of the seconds, at offset 9, so the two characters read
    // from there are the whole seconds: "04" gives 4. A cue starting at ten seconds or later would
    // not match.
    const auto second = file.find("\n2\n00:00:0");
    ASSERT_NE(second, std::string::npos) << file;
    const int secondStart = std::stoi(file.substr(second + 9, 2));
    EXPECT_GE(secondStart, 3) << file;
    EXPECT_LE(secondStart, 6) << file;

    // Silence gives an empty file and success.
    const fs::path quiet = folder.Path() / "quiet.wav";
    WavBuilder().Format(1, 1, 16000, 16).Silence(16000).Write(quiet);
    const ToolStatus silent = tool.RunVosk(0, Orvex::Tests::Speech::StagedFastModel(), quiet, folder.Path() / "q.srt");
    EXPECT_EQ(silent.code, ToolStatusCode::Ok);
    // This overload of file_size throws when the file is absent, so the line also requires that
    // the file was written.
    EXPECT_EQ(fs::file_size(folder.Path() / "q.srt"), 0u);
}

TEST(SpeechEngineRuns, AFolderThatIsNotAFastModelOfThisEngineDoesNotLoad)
{
    Orvex::Tests::TemporaryFolder folder;
    const SpeechTranscriptionTool tool(kNoRuntime, Orvex::Tests::Speech::PayloadRoot(), Orvex::Tests::Speech::CompiledCatalog());
    // The layout of another recognizer's model: a conf folder and an am folder without
    // this engine's acoustic model.
    const fs::path model = folder.Path() / "foreign";
    fs::create_directories(model / "am");
    fs::create_directories(model / "conf");
    std::ofstream(model / "am" / "final.mdl") << "model";
    std::ofstream(model / "conf" / "model.conf") << "--sample-frequency=16000\n";
    const fs::path wav = folder.Path() / "quiet.wav";
    WavBuilder().Format(1, 1, 16000, 16).Silence(1600).Write(wav);
    // The folder gets past the layout check that refused an arbitrary folder in the header test,
    // and the failure comes from loading it: the code is Failed and the key is different.
    const ToolStatus status = tool.RunVosk(0, model, wav, folder.Path() / "out.srt");
    EXPECT_EQ(status.code, ToolStatusCode::Failed);
    EXPECT_EQ(status.messageKey, L"native.3930afc230f7b61d");
    EXPECT_FALSE(fs::exists(folder.Path() / "out.srt"));
}

// A payload root whose Smart runtime is a shell script standing in for whisper-cli.
class SmartEngineStandIn : public testing::Test
{
protected:
    // Opening the stream truncates the file, so a test can install one outcome after another. The
    // temporary stream closes at the end of its statement, before the script is run, and the
    // execute permission must be added because a newly created file does not have it.
    void Install(const std::string& body)
    {
        const fs::path runtime = folder_.Path() / "Tools" / "whisper" / "runtime" / "x64";
        fs::create_directories(runtime);
        const fs::path script = runtime / "whisper-cli";
        std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    ToolStatus Run(const SpeechTranscriptionTool& tool) const
    {
        return tool.RunWhisper(folder_.Path() / "model.bin", folder_.Path() / "talk.wav", folder_.Path() / "talk",
                               L"auto");
    }
    Orvex::Tests::TemporaryFolder folder_;
};

TEST_F(SmartEngineStandIn, TheChildsOutcomeNamesTheSmartEngine)
{
    const SpeechTranscriptionTool tool(kNoRuntime, folder_.Path(), Orvex::Tests::Speech::CompiledCatalog());
    // No script is installed yet. The same tool finds it after Install, so the engine is looked up
    // on each run and not once at construction.
    const ToolStatus absent = Run(tool);
    EXPECT_EQ(absent.code, ToolStatusCode::NotFound);
    EXPECT_EQ(absent.message, L"Smart speech engine is not available.");

    Install("exit 1");
    const ToolStatus failed = Run(tool);
    EXPECT_EQ(failed.code, ToolStatusCode::Failed);
    EXPECT_EQ(failed.message, L"Smart speech engine did not finish successfully.");

    Install("exit 0");
    // The script exits 0 but leaves no talk.srt, the case this key is for.
    EXPECT_EQ(Run(tool).messageKey, L"native.e3166e65191191f7");

    // The arguments in their order; the SRT lands at the prefix plus ".srt".
    Install(R"(test "$1 $3 $5 $6 $7 $9 ${10}" = "-m -f -l auto -osrt $(dirname "$2")/talk -np" && : > "$9.srt")");
    // The script compares its arguments and goes on to create the file only if they match;
    // otherwise it exits 1 and the run reports a failure. It takes the folder from the model path
    // in $2, so the test need not write it in. ${10} needs its braces, because the shell reads $10
    // as $1 followed by 0.
    const ToolStatus ran = Run(tool);
    EXPECT_EQ(ran.code, ToolStatusCode::Ok) << std::string(ran.message.begin(), ran.message.end());
    EXPECT_TRUE(fs::exists(folder_.Path() / "talk.srt"));
}

} // namespace
} // namespace Orvex::Native::Tools::Speech
