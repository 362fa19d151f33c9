// File transcription through the speech tool: the whole Fast pipeline on spoken English
// (extraction, engine, SRT, the record), its refusals in pipeline order, cancellation,
// the names it writes, the clean-up of old audio, and the tool's own small operations.

#include "tests/support/TemporaryFolder.h"
#include "tests/tools/speech_test_support.h"
#include "tools/src/speech/SpeechModelLocations.h"
#include "tools/src/speech/SpeechTranscriptionTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace Orvex::Native::Tools::Speech
{
namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The catalog id of the model that the fixture installs and that Request asks for unless a test
// changes it.
constexpr std::wstring_view kFastModel = L"fast-small-en-us-0-15";

// Cuts each wide character to one char, so text outside ASCII is garbled. It serves only to print
// status messages when a check fails.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Each test gets a new folder and a new tool, so job numbers start again at 1 and no record
// carries over from one test to the next.
class SpeechFileTranscription : public testing::Test
{
protected:
    void SetUp() override
    {
        // The staged model, installed where the catalog's Fast English model belongs.
        const fs::path installed = CatalogModelDirectory(tool_.DataRoot(), *FindCatalogModel(catalog_(), kFastModel));
        // model.conf marks an installed model, so the copy is skipped when the data root already
        // has one. If a folder exists without that file, overwrite_existing lets the copy fill it
        // instead of failing on the files already there.
        if (!fs::exists(installed / "conf" / "model.conf"))
        {
            fs::create_directories(installed);
            fs::copy(Orvex::Tests::Speech::StagedFastModel(), installed, fs::copy_options::recursive |
                                                                              fs::copy_options::overwrite_existing);
        }
    }
    // A valid request that the tests then spoil in one place. The spaces and capitals in the
    // language are deliberate: the record must show "en-us".
    SpeechTranscriptionRequest Request(const fs::path& input) const
    {
        SpeechTranscriptionRequest request;
        request.inputPath = input;
        request.outputDirectory = output_;
        request.modelId = std::wstring(kFastModel);
        request.language = L" En-US ";
        return request;
    }
    fs::path Spoken(const std::string& name, std::vector<std::string> sentences) const
    {
        return Orvex::Tests::Speech::SpeakToWav(folder_.Path(), name, sentences);
    }

    // The order of the members matters, because they are built from top to bottom: output_ needs
    // the folder's path and tool_ needs the catalog.
    Orvex::Tests::TemporaryFolder folder_;
    fs::path output_ = folder_.Path() / "out";
    SpeechCatalogSource catalog_ = Orvex::Tests::Speech::CompiledCatalog();
    SpeechTranscriptionTool tool_{OrvexRuntimeHandle{}, Orvex::Tests::Speech::PayloadRoot(), catalog_};
};

TEST_F(SpeechFileTranscription, AFastTranscriptionExtractsAudioAndWritesTheTranscript)
{
    const std::string sentence = "this is a test of speech recognition";
    // A film container, so that extraction has work to do.
    const fs::path wav = Spoken("talk", {sentence});
    // The colon and question mark are there to exercise the file name rules: the colon becomes an
    // underscore, and the question mark at the end disappears.
    const fs::path media = folder_.Path() / "My: talk?.mkv";
    // FLAC is lossless, so the detour through the container takes nothing from the speech that the
    // engine has to recognize.
    ASSERT_TRUE(Orvex::Tests::Speech::RunProgram(
        ORVEX_TEST_FFMPEG_PROGRAM, {L"-y", L"-loglevel", L"error", L"-i", wav.wstring(), L"-c:a", L"flac", media.wstring()}));
    fs::path srt;
    const ToolStatus status = tool_.TranscribeToSrt(Request(media), srt);
    ASSERT_EQ(status.code, ToolStatusCode::Ok) << Narrow(status.message);
    EXPECT_EQ(status.messageKey, L"native.cf7a34ef6d85d5cf");
    // The 1 after the stem is the job number, the same one the record shows below.
    EXPECT_EQ(srt, output_ / "My_ talk-1.transcript.srt");
    EXPECT_TRUE(fs::exists(output_ / "My_ talk-1.stt.wav")) << "the extracted audio stays for the clean-up";
    // The sentence has seven words, so one may be wrong; two would give a rate of about 0.29.
    EXPECT_LE(Orvex::Tests::Speech::WordErrorRate(sentence, Orvex::Tests::Speech::SrtText(srt)), 0.2)
        << Orvex::Tests::Speech::SrtText(srt);
    const SpeechTranscriptionSnapshot record = tool_.SnapshotActiveTranscription();
    EXPECT_EQ(record.jobId, 1u);
    EXPECT_EQ(record.state, SpeechTranscriptionState::Completed);
    EXPECT_EQ(record.progressPercent, 100u);
    EXPECT_EQ(record.outputPath, srt);
    EXPECT_EQ(record.modelId, kFastModel);
    EXPECT_EQ(record.language, L"en-us");
    EXPECT_FALSE(record.cancelable);

    // The same name again is refused without overwrite and replaced with it.
    SpeechTranscriptionTool restarted(OrvexRuntimeHandle{}, Orvex::Tests::Speech::PayloadRoot(), catalog_);
    fs::path again;
    const ToolStatus kept = restarted.TranscribeToSrt(Request(media), again);
    EXPECT_EQ(kept.code, ToolStatusCode::Conflict);
    EXPECT_EQ(kept.messageKey, L"native.92500a77a178372e");
    // The conflict is found after the job was accepted, so the record shows it as failed.
    EXPECT_EQ(restarted.SnapshotActiveTranscription().state, SpeechTranscriptionState::Failed);
    SpeechTranscriptionRequest overwrite = Request(media);
    overwrite.overwrite = true;
    EXPECT_EQ(restarted.TranscribeToSrt(overwrite, again).code, ToolStatusCode::Ok);
}

// Each request has one thing wrong and is otherwise valid, so the key shows which check refused
// it. Refusals of an accepted job take a job number and fill the record; a cancellation that came
// before acceptance does neither.
TEST_F(SpeechFileTranscription, RefusalsComeInPipelineOrderAndTheFirstOnesLeaveTheRecord)
{
    const fs::path wav = folder_.Path() / "quiet.wav";
    Orvex::Tests::Speech::WavBuilder().Format(1, 1, 16000, 16).Silence(1600).Write(wav);
    struct Case
    {
        const char* name;
        SpeechTranscriptionRequest request;
        ToolStatusCode code;
        const wchar_t* key;
        // Not compared for the canceled row, which leaves the loop body before this check.
        SpeechTranscriptionState state;
    };
    SpeechTranscriptionRequest noInput = Request({});
    SpeechTranscriptionRequest missing = Request(folder_.Path() / "absent.wav");
    SpeechTranscriptionRequest unknown = Request(wav);
    unknown.modelId = L"no-such-model";
    SpeechTranscriptionRequest hindi = Request(wav);
    hindi.language = L"hi";
    SpeechTranscriptionRequest smartDefault = Request(wav);
    // An empty id asks for the default model, and the record must later show the id it was
    // resolved to.
    smartDefault.modelId.clear();
    SpeechTranscriptionRequest stale = Request(wav);
    stale.checkCancelGeneration = true;
    // A number that differs from the tool's current one counts as canceled. One above the current
    // value is sure to differ, whatever the counter stands at.
    stale.cancelGeneration = tool_.TranscriptionCancelGeneration() + 1;
    const Case cases[] = {
        {"no input", noInput, ToolStatusCode::InvalidArgument, L"native.a10a6a8de437e02e",
         SpeechTranscriptionState::Failed},
        {"missing input", missing, ToolStatusCode::InvalidArgument, L"native.a10a6a8de437e02e",
         SpeechTranscriptionState::Failed},
        {"unknown model", unknown, ToolStatusCode::InvalidArgument, L"native.d12adbea5de55b51",
         SpeechTranscriptionState::Failed},
        {"language the model lacks", hindi, ToolStatusCode::InvalidArgument, L"native.b322ce47661a6503",
         SpeechTranscriptionState::Failed},
        // The settings' default engine is Smart, whose built-in model is not staged here.
        {"the default Smart model", smartDefault, ToolStatusCode::NotFound, L"native.dd3b3a4876b89eeb",
         SpeechTranscriptionState::Failed},
        {"canceled before it started", stale, ToolStatusCode::Canceled, L"native.382d7932b4c897d1",
         SpeechTranscriptionState::Failed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SpeechTranscriptionSnapshot before = tool_.SnapshotActiveTranscription();
        fs::path srt;
        const ToolStatus status = tool_.TranscribeToSrt(c.request, srt);
        EXPECT_EQ(status.code, c.code);
        EXPECT_EQ(status.messageKey, c.key);
        const SpeechTranscriptionSnapshot after = tool_.SnapshotActiveTranscription();
        if (c.code == ToolStatusCode::Canceled)
        {
            EXPECT_EQ(after.jobId, before.jobId) << "refused before acceptance";
            continue;
        }
        // The number goes up even though no engine ran, because the job was accepted before its
        // input, model and language were checked.
        EXPECT_EQ(after.jobId, before.jobId + 1);
        EXPECT_EQ(after.state, c.state);
        EXPECT_EQ(after.messageKey, c.key);
    }
    // The canceled row came last but left no record, so this is still the job with the empty model
    // id, now shown under the built-in Smart model.
    EXPECT_EQ(tool_.SnapshotActiveTranscription().modelId, kBuiltInSmartModelId);

    // While a job is active no second one begins, and its record stays as it is.
    const std::uint64_t active = tool_.BeginTranscriptionSnapshot(Request(wav), L"en-us");
    ASSERT_NE(active, 0u);
    fs::path srt;
    EXPECT_EQ(tool_.TranscribeToSrt(Request(wav), srt).messageKey, L"native.3ad58f44e373d867");
    EXPECT_EQ(tool_.SnapshotActiveTranscription().jobId, active);
    EXPECT_EQ(tool_.SnapshotActiveTranscription().state, SpeechTranscriptionState::Preparing);
    // Completion of a stale job changes nothing; a placeholder detail is not shown.
    tool_.CompleteTranscriptionSnapshot(active - 1, ToolStatus{}, {});
    EXPECT_EQ(tool_.SnapshotActiveTranscription().state, SpeechTranscriptionState::Preparing);
    // The status has no message and only the placeholder as its detail. The record fills in a
    // general failure message and leaves the detail empty.
    tool_.CompleteTranscriptionSnapshot(
        active, ToolStatus{ToolStatusCode::Failed, L"", L"Diagnostic details were captured.", L""}, {});
    const SpeechTranscriptionSnapshot failed = tool_.SnapshotActiveTranscription();
    EXPECT_EQ(failed.state, SpeechTranscriptionState::Failed);
    EXPECT_EQ(failed.message, L"Speech transcription failed.");
    EXPECT_TRUE(failed.detail.empty());
}

// Ten different sentences with 0.6 s pauses, about 30 s of speech.
const std::vector<std::string> kTenSentences = {
    "the quick brown fox jumps over the lazy dog",   "please call me back when you get home",
    "we will meet at the station tomorrow morning", "the weather is very nice today",
    "i would like a cup of coffee",                 "turn left at the next corner",
    "this book is on the table",                    "she plays the piano every evening",
    "the children are playing in the park",         "thank you very much for your help"};

// Puts the sentences into one line of words, the reference against which the whole transcript is
// measured.
std::string Joined(const std::vector<std::string>& sentences)
{
    std::string text;
    for (const std::string& sentence : sentences)
    {
        text += sentence + " ";
    }
    return text;
}

// The transcription runs on its own thread while this one polls the record, as a progress display
// would. The snapshot is the only thing both threads use during the run; srt and status belong to
// the job until it is joined.
TEST_F(SpeechFileTranscription, TenSentencesAreTranscribedWhileTheRecordShowsTheFeedProgress)
{
    const fs::path wav = Spoken("ten", kTenSentences);
    fs::path srt;
    ToolStatus status;
    std::thread job([&] { status = tool_.TranscribeToSrt(Request(wav), srt); });
    std::vector<std::uint32_t> seen;
    while (true)
    {
        const SpeechTranscriptionSnapshot record = tool_.SnapshotActiveTranscription();
        // Keeps a percentage only when it differs from the last one, so the list shows the steps
        // and not the number of polls.
        if (record.state == SpeechTranscriptionState::Transcribing &&
            (seen.empty() || seen.back() != record.progressPercent))
        {
            seen.push_back(record.progressPercent);
        }
        // Before the job is accepted the record is idle, and the loop simply goes on; it ends when
        // the job has completed or failed.
        if (record.state == SpeechTranscriptionState::Completed || record.state == SpeechTranscriptionState::Failed)
        {
            break;
        }
        std::this_thread::sleep_for(1ms);
    }
    // The join must come before the first ASSERT. A failed ASSERT returns from the test, and
    // destroying a thread that is still joinable ends the whole program. It also makes status and
    // srt ready to read.
    job.join();
    ASSERT_EQ(status.code, ToolStatusCode::Ok) << Narrow(status.message);
    const std::string text = Orvex::Tests::Speech::SrtText(srt);
    // The sentences have 70 words together, so up to 35 errors pass. The limit is wide because
    // this test is about progress, and only has to show that the speech was really transcribed.
    EXPECT_LE(Orvex::Tests::Speech::WordErrorRate(Joined(kTenSentences), text), 0.5) << text;
    // The feed moves the record from 65 % towards 95 %, never past it.
    ASSERT_GE(seen.size(), 2u);
    // Equal neighbours were filtered out above, so this fails only if the progress ever went
    // backwards.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_GT(seen.back(), 65u);
    EXPECT_LE(seen.back(), 95u);
}

TEST_F(SpeechFileTranscription, ACancelDuringTheEngineRunEndsTheJobCanceled)
{
    // The long recording keeps the engine busy, so that the cancellation arrives while it is still
    // working.
    const fs::path wav = Spoken("long", kTenSentences);
    fs::path srt;
    ToolStatus status;
    std::thread job([&] { status = tool_.TranscribeToSrt(Request(wav), srt); });
    // Without the deadline, a job that fails before it reaches the engine would keep the test
    // waiting forever.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (tool_.SnapshotActiveTranscription().state != SpeechTranscriptionState::Transcribing &&
           std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(2ms);
    }
    tool_.CancelActiveTranscriptions();
    // Taken before the join, to catch the time between the request and the job's end. The job may
    // already have stopped by then, so the checks on this snapshot apply only if it still shows
    // Transcribing.
    const SpeechTranscriptionSnapshot requested = tool_.SnapshotActiveTranscription();
    job.join();
    if (requested.state == SpeechTranscriptionState::Transcribing)
    {
        EXPECT_EQ(requested.message, L"Cancellation requested for speech transcription.");
        EXPECT_FALSE(requested.cancelable);
    }
    EXPECT_EQ(status.code, ToolStatusCode::Canceled) << Narrow(status.message);
    // The key of a cancellation before the start, with a suffix that tells the two apart.
    EXPECT_EQ(status.messageKey, L"native.382d7932b4c897d1.SpeechTranscriptionTool.context1");
    const SpeechTranscriptionSnapshot record = tool_.SnapshotActiveTranscription();
    EXPECT_EQ(record.state, SpeechTranscriptionState::Canceled);
    // A canceled job keeps the progress it had reached and is not moved to 100.
    EXPECT_LT(record.progressPercent, 100u);
    EXPECT_FALSE(fs::exists(srt)) << "a canceled run writes no transcript";
}

TEST(SpeechTranscriptionNames, StemsLanguagesAndDirectInputs)
{
    // Characters that can't stay in a name, such as the colon or the tab, become underscores, and
    // then dots, spaces and underscores are trimmed from both ends. "_. a\tb ." therefore gives
    // "a_b", and "..." has nothing left and takes the fallback name. The long stem has 26 + 26 + 8
    // = 60 characters and is cut to 48, the alphabet once and then a to v.
    const std::pair<std::wstring_view, std::wstring_view> stems[] = {
        {L"My: talk?", L"My_ talk"},
        {L"...", L"transcript"},
        {L"", L"transcript"},
        {L"_. a\tb .", L"a_b"},
        {std::wstring_view(L"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefgh"),
         L"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuv"},
    };
    for (const auto& [stem, expected] : stems)
    {
        EXPECT_EQ(SpeechTranscriptionTool::SafeStem(stem), expected);
    }
    // Whitespace is removed everywhere and not just at the ends, so "h i\n" becomes "hi". What is
    // empty after that means "auto".
    const std::pair<std::wstring_view, std::wstring_view> languages[] = {
        {L" En-US ", L"en-us"}, {L"", L"auto"}, {L"  ", L"auto"}, {L"Auto", L"auto"}, {L"h i\n", L"hi"}};
    for (const auto& [text, expected] : languages)
    {
        EXPECT_EQ(SpeechTranscriptionTool::NormalizeLanguage(text), expected);
    }
    // None of these files exists: the answer comes from the name alone, and the case of the
    // extension does not matter.
    for (const char* name : {"a.mp3", "b.FLAC", "c.wav", "d.Ogg"})
    {
        EXPECT_TRUE(SpeechTranscriptionTool::IsDirectWhisperInput(name)) << name;
    }
    // The last extension decides, so "b.wav.bak" is not taken for a WAV file.
    for (const char* name : {"a.mp4", "b.wav.bak", "c"})
    {
        EXPECT_FALSE(SpeechTranscriptionTool::IsDirectWhisperInput(name)) << name;
    }
}

TEST(SpeechTranscriptionCleanup, OnlyOldExtractedAudioIsRemoved)
{
    Orvex::Tests::TemporaryFolder folder;
    const SpeechTranscriptionTool tool(OrvexRuntimeHandle{}, folder.Path(), Orvex::Tests::Speech::CompiledCatalog());
    const auto now = fs::file_time_type::clock::now();
    // The time is set after the stream has closed, because writing the file would bring it back to
    // the present.
    const auto put = [&](const std::string& name, std::chrono::seconds age) {
        std::ofstream(folder.Path() / name) << "x";
        fs::last_write_time(folder.Path() / name, now - age);
    };
    constexpr std::chrono::seconds kDay = 24h;
    // Seven days and one second is just over the limit and six days is under it. The two files
    // aged 30 days are old enough to go, so it is their names that keep them: the match is
    // case-sensitive and the ending must be the last part of the name.
    put("old.stt.wav", 7 * kDay + 1s);
    put("recent.stt.wav", 6 * kDay);
    put("X.STT.WAV", 30 * kDay);
    put("x.stt.wav.bak", 30 * kDay);
    fs::create_directories(folder.Path() / "a.stt.wav");
    ASSERT_EQ(tool.CleanupExpiredTranscriptionArtifacts(folder.Path()).code, ToolStatusCode::Ok);
    EXPECT_FALSE(fs::exists(folder.Path() / "old.stt.wav"));
    for (const char* kept : {"recent.stt.wav", "X.STT.WAV", "x.stt.wav.bak", "a.stt.wav"})
    {
        EXPECT_TRUE(fs::exists(folder.Path() / kept)) << kept;
    }
    // An empty path means there is nothing to clean and succeeds, while a folder that was named
    // but does not exist is reported.
    EXPECT_EQ(tool.CleanupExpiredTranscriptionArtifacts({}).code, ToolStatusCode::Ok);
    EXPECT_EQ(tool.CleanupExpiredTranscriptionArtifacts(folder.Path() / "absent").messageKey,
              L"native.e7101c0474c7d5fe");
}

TEST(SpeechToolLifecycle, FoldersCancellationsAndStopsWithoutWork)
{
    Orvex::Tests::TemporaryFolder folder;
    // An empty root stays empty. Appending to it would give the relative path Tools/whisper, which
    // depends on the current folder.
    EXPECT_TRUE(SpeechTranscriptionTool::ResolveToolRoot({}).empty());
    EXPECT_EQ(SpeechTranscriptionTool::ResolveToolRoot(folder.Path()), folder.Path() / "Tools" / "whisper");
    SpeechTranscriptionTool tool(OrvexRuntimeHandle{}, folder.Path(), Orvex::Tests::Speech::CompiledCatalog());
    // The folder is empty, so these paths describe the layout under the payload root without
    // checking that anything is there.
    EXPECT_EQ(tool.VoskRuntimeDirectory(), folder.Path() / "Tools" / "vosk" / "runtime" / "x64");
    EXPECT_EQ(tool.WhisperRuntimeDirectory(), folder.Path() / "Tools" / "whisper" / "runtime" / "x64");
    EXPECT_EQ(tool.BuiltInSmartModelPath(), folder.Path() / "Tools" / "whisper" / "models" / "ggml-tiny.en.bin");
    EXPECT_EQ(tool.FfmpegRoot(), folder.Path() / "Tools" / "ffmpeg");
    EXPECT_EQ(tool.SnapshotActiveTranscription().message, L"Idle");

    // Each cancel raises the number by one even when no install is running, so two calls add two.
    // Work that remembers the number it began with can tell from the difference that it was
    // canceled.
    const std::uint64_t generation = tool.ModelOperationCancelGeneration();
    EXPECT_EQ(tool.CancelModelInstall().messageKey, L"native.a88dcbded1edb373");
    EXPECT_EQ(tool.CancelModelInstall().code, ToolStatusCode::Ok);
    EXPECT_EQ(tool.ModelOperationCancelGeneration(), generation + 2);

    // The second round shows that a stop may be repeated, and the first that it needs no captions
    // to have been started. The returned status has no message in either case; the text "Stopped"
    // is found in the snapshot.
    for (int i = 0; i < 2; ++i)
    {
        const ToolStatus stopped = tool.StopLiveCaptions();
        EXPECT_EQ(stopped.code, ToolStatusCode::Ok);
        EXPECT_TRUE(stopped.message.empty());
        const SpeechLiveCaptionSnapshot captions = tool.SnapshotLiveCaptions();
        EXPECT_EQ(captions.state, SpeechLiveCaptionState::Stopped);
        EXPECT_EQ(captions.message, L"Stopped");
        EXPECT_EQ(captions.messageKey, L"native.SpeechTranscriptionTool.753ab39ed12f");
    }
}

} // namespace
} // namespace Orvex::Native::Tools::Speech
