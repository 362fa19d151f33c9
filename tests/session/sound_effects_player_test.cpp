// The sound effects player on a started session (its core session and running mix
// graph): sounds made with the staged ffmpeg are decoded into the clip cache and
// played as voices of the graph's sound effects input.

#include "foundation/process/ChildProcess.h"
#include "foundation/text/Paths.h"
#include "runtime/audio/AudioFormat.h"
#include "runtime/audio/AudioGraphSession.h"
#include "runtime/core/CoreSession.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/RenderStateSounds.h"
#include "runtime/session/sound/SoundEffectsSession.h"
#include "tests/session/support/graphics_session_probe.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cwchar>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;
namespace Core = Orvex::Native::Core;
namespace Audio = Orvex::Native::Audio;
namespace Sfx = Orvex::Native::Runtime::SoundEffects;
namespace Process = Orvex::Platform::Process;
namespace Graphics = Orvex::Native::Graphics;
namespace fs = std::filesystem;

namespace
{

// One message answers all the ways a decoded sound can be unfit: too long, too loud or without
// samples.
constexpr const wchar_t* kCleanSound = L"Choose a clean sound up to 60 seconds long.";

// Builds a session with its core and mix graph, registers the sound effects input and switches its
// setting on. The player under test is made here on the session's core and graph; it is not the
// one the session itself hands out through AcquireSoundEffects, so a test that goes through the
// session works with a second player.
class SoundEffectsPlayer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the session is built, so that application data looked up through
        // XDG_DATA_HOME lands in the temporary folder.
        environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
        session = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)});
        ASSERT_NE(session->CoreSession(), nullptr);
        ASSERT_NE(session->AudioGraph(), nullptr);
        ASSERT_TRUE(CreateStudioCollection(*session).Succeeded());
        Audio::AudioInputDescriptor input;
        // Registered by hand because no scene refresh has run in this fixture; a refresh adds the
        // sound channels itself. Its format comes from the running graph's own configuration, so
        // the two agree on rate and channels.
        input.id = std::wstring(Sfx::kSfxInputId);
        input.displayName = L"SFX";
        input.originKind = 7;
        input.format = Audio::MakeAudioFormatDescriptor(session->AudioGraph()->Snapshot().config);
        session->AudioGraph()->RegisterInput(input);
        // Playing is refused while this setting is off, so it is switched on before the player is
        // made.
        ASSERT_TRUE(session->CoreSession()
                        ->SetSettingValue(Sfx::kSfxEnabledSetting, Core::SettingValue::Boolean(true))
                        .Succeeded());
        player = std::make_unique<Sfx::Session>(*session->CoreSession(), *session->AudioGraph());
    }

    void TearDown() override
    {
        // The player was built on the session's core and mix graph, so it has to go before the
        // session does.
        player.reset();
        session.reset();
    }

    // Makes a sound with ffmpeg's lavfi source and adds it to the library as imported.
    void AddSound(const std::wstring& id, const std::string& lavfi, const std::string& extension = ".wav",
                  std::vector<std::string> extra = {})
    {
        const fs::path file = Core::Paths::ResolveApplicationDataPath({L"Assets", L"SoundEffects", id + L".wav"});
        fs::create_directories(file.parent_path());
        MakeSound(file, lavfi, std::move(extra));
        (void)extension;
        // The import goes straight to the core library and skips the player's own import with its
        // checks. That is how sounds that are too long, too loud or empty can get into the
        // library. The record says 1000 ms whatever the file really holds.
        Core::SoundEffects::Command import;
        import.kind = 6;
        import.collectionId = player->ActiveCollection();
        import.targetId = id;
        import.name = id;
        import.folderId = L"unfiled";
        import.file = id + L".wav";
        import.durationMilliseconds = 1000;
        Core::SoundEffects::State state;
        std::wstring created;
        const Core::CoreResult added =
            session->CoreSession()->MutateSoundEffects(player->LibraryRoot().wstring(), import, state, created);
        ASSERT_TRUE(added.Succeeded()) << std::string(added.message.begin(), added.message.end());
    }

    // Runs ffmpeg on a generated lavfi source and throws if it fails, so that a test does not go
    // on without its file. The image test uses it too, as the extension of the target decides what
    // is written.
    static void MakeSound(const fs::path& target, const std::string& lavfi, std::vector<std::string> extra)
    {
        Process::ProcessRunRequest request;
        request.executable = ORVEX_TEST_FFMPEG_PROGRAM;
        request.workingDirectory = target.parent_path();
        // The -y flag lets a file be written over one that exists, which the replaced sound needs.
        // With -nostdin ffmpeg does not wait for keys.
        request.arguments = {L"-y", L"-nostdin", L"-loglevel", L"error",
                             L"-f", L"lavfi",    L"-i",        std::wstring(lavfi.begin(), lavfi.end())};
        // ffmpeg applies options to the file named after them, so these must stand between the
        // input and the target to shape the output.
        for (const std::string& argument : extra)
        {
            request.arguments.emplace_back(argument.begin(), argument.end());
        }
        request.arguments.push_back(Core::Paths::ToWideText(target));
        const Process::ProcessRunResult run = Process::Run(request);
        // Both are needed: the status tells whether the program ran to its end, and the exit code
        // whether it managed the work.
        if (run.status != Process::ProcessRunStatus::Completed || run.exitCode != 0)
        {
            throw std::runtime_error("ffmpeg could not make " + target.string());
        }
    }

    Core::SoundEffects::State State()
    {
        Core::SoundEffects::State state;
        EXPECT_TRUE(player->Read(state).Succeeded());
        return state;
    }

    // Drops the view text. Tests that read the answer call the player directly with a string of
    // their own.
    RuntimeResult Execute(Sfx::SoundEffectsRequest request)
    {
        std::wstring view;
        return player->Execute(request, view);
    }

    // A snapshot of the moment of the call. Positions in it do not move on, so a test that waits
    // for progress has to ask again.
    std::vector<Audio::AudioClipPlayback> Voices() { return session->AudioGraph()->SoundClipSnapshot(); }

    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    std::unique_ptr<ApplicationSession> session;
    std::unique_ptr<Sfx::Session> player;
};

} // namespace

TEST(SoundEffectsPlayerBudget, OneMinuteAtTheFormatAndNeverMoreThan6291456Samples)
{
    // Rate times channels times 60 seconds: 48000 × 2 × 60 is 5,760,000. At 96000 Hz the product
    // would be 11,520,000, so the cap of 6,291,456 applies. One channel at 44100 Hz gives
    // 2,646,000.
    EXPECT_EQ(Sfx::ClipSampleBudget(48000, 2), 5'760'000u);
    EXPECT_EQ(Sfx::ClipSampleBudget(96000, 2), 6'291'456u);
    EXPECT_EQ(Sfx::ClipSampleBudget(44100, 1), 2'646'000u);
    // The format is part of the key, so one sound decoded at two rates or channel counts makes two
    // entries.
    EXPECT_EQ(Sfx::ClipCacheKey(L"sound_1", 48000, 2), L"sound_1:48000:2");
}

// The long file runs one second over the limit, though its library record claims 1000 ms, so the
// refusal comes from the samples and not from the record. The loud one peaks at 8.5, which float
// samples can hold and integer samples would clip. The empty one is a valid file with no samples
// in it.
TEST_F(SoundEffectsPlayer, SoundsThatAreTooLongTooLoudOrEmptyAreRefusedWhole)
{
    AddSound(L"long", "sine=frequency=440:sample_rate=48000:duration=61", ".wav", {"-ac", "2"});
    // Two channels made directly: a mono source spread to stereo would be scaled down.
    AddSound(L"loud", "aevalsrc=8.5*sin(2*PI*440*t)|0:s=48000:d=0.5", ".wav", {"-c:a", "pcm_f32le"});
    AddSound(L"empty", "anullsrc=r=48000:cl=stereo", ".wav", {"-t", "0", "-c:a", "pcm_f32le"});
    const auto state = State();
    for (const wchar_t* id : {L"long", L"loud", L"empty"})
    {
        std::shared_ptr<const Audio::AudioClip> clip;
        const Core::CoreResult prepared = player->PrepareClip(*Core::SoundEffects::FindSound(state, id), clip);
        EXPECT_EQ(prepared.message, kCleanSound) << std::string(id, id + std::wcslen(id));
        EXPECT_EQ(clip, nullptr);
    }
    EXPECT_EQ(player->CachedClipCount(), 0u) << "nothing partial is cached";
}

// The source is 44100 Hz mono, so both rate and channel count have to be converted. One second at
// 48000 Hz stereo is 96000 samples, with some room for what the resampler adds or drops at the
// ends.
TEST_F(SoundEffectsPlayer, ClipsAreDecodedAtTheGraphFormatCachedAndDecodedAgainWhenTheFileChanges)
{
    AddSound(L"tone", "sine=frequency=440:sample_rate=44100:duration=1", ".wav", {"-ac", "1"});
    const auto state = State();
    const Core::SoundEffects::Sound& sound = *Core::SoundEffects::FindSound(state, L"tone");
    std::shared_ptr<const Audio::AudioClip> first;
    ASSERT_TRUE(player->PrepareClip(sound, first).Succeeded());
    EXPECT_EQ(first->sampleRate, 48000u);
    EXPECT_EQ(first->channelCount, 2u);
    EXPECT_NEAR(static_cast<double>(first->samples.size()), 96000.0, 2000.0);
    std::shared_ptr<const Audio::AudioClip> again;
    ASSERT_TRUE(player->PrepareClip(sound, again).Succeeded());
    // The same pointer means the cached clip was handed out and nothing was decoded.
    EXPECT_EQ(again, first) << "a second prepare decodes again";

    // Replaced in place with a longer sound: the next prepare sees the new file.
    MakeSound(player->SoundPath(sound), "sine=frequency=440:sample_rate=48000:duration=2", {"-ac", "2"});
    std::shared_ptr<const Audio::AudioClip> replaced;
    ASSERT_TRUE(player->PrepareClip(sound, replaced).Succeeded());
    EXPECT_NE(replaced, first);
    // Two seconds in stereo at 48000 Hz are 192000 samples, so this is the new file's sound and
    // not the old one's.
    EXPECT_NEAR(static_cast<double>(replaced->samples.size()), 192000.0, 2000.0);
    // The clip of the new file takes the place of the old one under the same sound and does not
    // stand beside it.
    EXPECT_EQ(player->CachedClipCount(), 1u);

    fs::remove(player->SoundPath(sound));
    std::shared_ptr<const Audio::AudioClip> gone;
    // A clip of this sound is still cached at this point, yet the prepare fails: the file is
    // looked at before the cache is used.
    EXPECT_EQ(player->PrepareClip(sound, gone).message, L"This sound file is unavailable. Import it again.");
}

// The first play has to be well under way before the second, or a voice that simply went on could
// not be told from one that started again.
TEST_F(SoundEffectsPlayer, APadPlayedTwiceRestartsItsOneVoice)
{
    AddSound(L"tone", "sine=frequency=440:sample_rate=48000:duration=3", ".wav", {"-ac", "2"});
    Sfx::SoundEffectsRequest pad;
    pad.command = 10; // EditPad
    pad.targetId = L"pad_default_1";
    pad.soundId = L"tone";
    pad.name = L"Tone";
    ASSERT_TRUE(Execute(pad).Succeeded());

    Sfx::SoundEffectsRequest play;
    play.command = 20;
    play.targetId = L"pad_default_1";
    play.flag = true;
    ASSERT_TRUE(Execute(play).Succeeded());
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t reached = 0;
    // Polls until the voice is past position 24000, which is half a second at 48 kHz. The tone
    // lasts three seconds, so it is still playing then. The 20 seconds only bound the wait on a
    // slow machine.
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
    {
        const auto voices = Voices();
        if (!voices.empty() && voices[0].position > 24000)
        {
            reached = voices[0].position;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(reached, 24000u) << "the voice never played";
    ASSERT_TRUE(Execute(play).Succeeded());
    const auto voices = Voices();
    // The voice id is made of the collection, the word "pad" and the pad's id. A second play has
    // the same id and so takes over the voice instead of adding one.
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].playbackId, player->ActiveCollection() + L":pad:pad_default_1");
    EXPECT_EQ(voices[0].soundId, L"tone");
    EXPECT_LT(voices[0].position, reached) << "the second play went on from where the first was";

    Sfx::SoundEffectsRequest stopAll;
    stopAll.command = 24;
    ASSERT_TRUE(Execute(stopAll).Succeeded());
    std::wstring view;
    // A request left at its defaults changes nothing and just returns the view as JSON.
    Sfx::SoundEffectsRequest read;
    ASSERT_TRUE(player->Execute(read, view).Succeeded());
    EXPECT_NE(view.find(L"\"collectionId\":\"" + player->ActiveCollection() + L"\""), std::wstring::npos);
    EXPECT_NE(view.find(L"\"cueFailures\":0"), std::wstring::npos);
}

// The refused requests share one result code, so the message is what shows which check stopped
// each of them. No voice may be left behind by any of them.
TEST_F(SoundEffectsPlayer, PlaybackNeedsTheSwitchTheActiveCollectionAndAKnownSound)
{
    AddSound(L"tone", "sine=frequency=440:sample_rate=48000:duration=1", ".wav", {"-ac", "2"});
    struct Case
    {
        const char* name;
        Sfx::SoundEffectsRequest request;
        const wchar_t* message;
    };
    Sfx::SoundEffectsRequest other;
    other.command = 20;
    other.soundId = L"tone";
    other.collectionId = L"another-collection";
    Sfx::SoundEffectsRequest unknown;
    unknown.command = 20;
    unknown.soundId = L"nothing";
    Sfx::SoundEffectsRequest longTarget;
    longTarget.command = 20;
    longTarget.soundId = L"tone";
    longTarget.targetId = std::wstring(513, L'x');
    Sfx::SoundEffectsRequest beyond;
    beyond.command = 26;
    // The first request names a real sound but the wrong collection, and the third a real sound
    // but a target that is too long. Each is thus refused for the one thing its name says.
    const std::vector<Case> cases = {
        {"another collection", other, L"The collection changed. Please try again."},
        {"an unknown sound", unknown, L"Choose an available sound."},
        {"a target of 513", longTarget, L"The sound could not be played."},
        {"a command past the table", beyond, L"The sound could not be played."},
    };
    for (const Case& c : cases)
    {
        const RuntimeResult result = Execute(c.request);
        EXPECT_EQ(result.code, RuntimeCode::InvalidArgument) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
    }
    EXPECT_TRUE(Voices().empty());

    // The request further down is valid in every other way, so the switch alone decides its
    // answer.
    ASSERT_TRUE(session->CoreSession()
                    ->SetSettingValue(Sfx::kSfxEnabledSetting, Core::SettingValue::Boolean(false))
                    .Succeeded());
    Sfx::SoundEffectsRequest play;
    play.command = 20;
    play.soundId = L"tone";
    EXPECT_EQ(Execute(play).message, L"Enable Use SFX audio in Settings \u2192 Audio to play sound effects.");
    // Transition sounds are simply silent while their switch is off.
    EXPECT_TRUE(player->Play(State(), player->ActiveCollection(), L"tone", L"t", true, false).Succeeded());
    EXPECT_TRUE(Voices().empty());

    // Stopping is final for this player. The setting is switched on again before the last request
    // so that the answer can only come from the stop.
    player->Stop();
    ASSERT_TRUE(session->CoreSession()
                    ->SetSettingValue(Sfx::kSfxEnabledSetting, Core::SettingValue::Boolean(true))
                    .Succeeded());
    EXPECT_EQ(Execute(play).message, L"Sound playback is closing.");
}

// No sound is added here: the library of a new collection already holds the bundled ones. Their
// files must exist where SoundPath points, and their recorded lengths must be above zero and below
// five seconds.
TEST_F(SoundEffectsPlayer, TheBundledLibraryReadsAndPlays)
{
    const auto state = State();
    std::size_t bundled = 0;
    for (const Core::SoundEffects::Sound& sound : state.sounds)
    {
        bundled += sound.bundled ? 1 : 0;
        if (sound.bundled)
        {
            EXPECT_TRUE(fs::is_regular_file(player->SoundPath(sound))) << fs::path(sound.file).string();
            EXPECT_GT(sound.durationMilliseconds, 0u);
            EXPECT_LT(sound.durationMilliseconds, 5000u);
        }
    }
    EXPECT_GE(bundled, 5u);
    Sfx::SoundEffectsRequest play;
    play.command = 20;
    play.soundId = L"bundled_chime_high";
    ASSERT_TRUE(Execute(play).Succeeded());
    const auto voices = Voices();
    ASSERT_EQ(voices.size(), 1u);
    // A sound played without a pad gets the word "sound" and its own id in the voice id, where a
    // pad's voice has "pad" and the pad's id.
    EXPECT_EQ(voices[0].playbackId, player->ActiveCollection() + L":sound:bundled_chime_high");
    EXPECT_EQ(voices[0].inputId, Sfx::kSfxInputId);
    // The length of a voice counts frames, not samples: 96000 frames at 48 kHz are two seconds,
    // while the stereo clip holds twice as many samples.
    EXPECT_EQ(voices[0].length, 96000u) << "two seconds at 48 kHz";
}

// Works with the session's own player. The reference in first keeps that object alive past the
// stop, which lets the test see how a stopped player answers.
TEST_F(SoundEffectsPlayer, TheSessionKeepsOnePlayerAndStopsItWithTheMixGraph)
{
    const std::shared_ptr<Sfx::Session> first = session->AcquireSoundEffects();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(session->AcquireSoundEffects(), first);
    Sfx::SoundEffectsRequest play;
    play.command = 20;
    play.soundId = L"bundled_click";
    std::wstring view;
    ASSERT_TRUE(session->ExecuteSoundEffectsCommand(play, view).Succeeded());
    EXPECT_NE(view.find(L"\"soundId\":\"bundled_click\""), std::wstring::npos);
    session->StopAudioGraph();
    // The stopped player is gone from the session; a kept reference decodes nothing.
    EXPECT_EQ(first->Execute(play, view).message, L"Sound playback is closing.");

    // Empty tables give a session with neither a core nor a mix graph, so no player can be made.
    // Asking for one gives null, and a command answers with a general message.
    ApplicationSession bare({}, ApplicationSessionTables{});
    EXPECT_EQ(bare.AcquireSoundEffects(), nullptr);
    EXPECT_EQ(bare.ExecuteSoundEffectsCommand(play, view).message, L"The sound effects action could not be completed.");
}

TEST_F(SoundEffectsPlayer, AFailedImportLeavesNothingBehindAndRemovingSoundsDeletesOnlyImportedFiles)
{
    const fs::path imported = Core::Paths::ResolveApplicationDataPath({L"Assets", L"SoundEffects"});
    // Counts what lies in the import folder. The error code keeps a folder that does not exist yet
    // from throwing: the iterator is then at its end and the count is 0.
    const auto files = [&]
    {
        std::size_t count = 0;
        std::error_code ignored;
        for (auto it = fs::directory_iterator(imported, ignored); it != fs::directory_iterator(); ++it)
        {
            ++count;
        }
        return count;
    };
    const fs::path notAudio = folder.Path() / "notes.wav";
    {
        // The stream is a temporary that closes at the end of the statement, so the words are on
        // disk before the file is copied below.
        std::ofstream(notAudio) << "these are words, not samples";
    }
    const fs::path text = folder.Path() / "notes.txt";
    fs::copy_file(notAudio, text);
    // The same words are tried under a sound extension and under a text extension. Both get the
    // same answer and leave no copy in the import folder.
    for (const fs::path& source : {notAudio, text})
    {
        Sfx::SoundEffectsRequest import;
        import.command = 6;
        import.sourcePath = source.wstring();
        EXPECT_EQ(Execute(import).message, L"Choose a supported audio file.") << source.filename();
        EXPECT_EQ(files(), 0u) << source.filename();
    }

    const fs::path tone = folder.Path() / "Short Tone.wav";
    MakeSound(tone, "sine=frequency=440:sample_rate=48000:duration=2", {"-ac", "2"});
    Sfx::SoundEffectsRequest import;
    import.command = 6;
    import.sourcePath = tone.wstring();
    std::wstring view;
    ASSERT_TRUE(player->Execute(import, view).Succeeded());
    const std::wstring marker = L"\"changedId\":\"";
    const std::size_t at = view.find(marker);
    ASSERT_NE(at, std::wstring::npos);
    // Takes the new id from the JSON view: it starts right after the marker and runs to the next
    // quote. With "changedId":"abc" in the text, the marker is 13 characters long and the three
    // after it are the id.
    const std::wstring id = view.substr(at + marker.size(), view.find(L'"', at + marker.size()) - at - marker.size());
    const auto state = State();
    const Core::SoundEffects::Sound* sound = Core::SoundEffects::FindSound(state, id);
    ASSERT_NE(sound, nullptr);
    // The name is the file name without its extension, and the length is measured from the file,
    // here two seconds.
    EXPECT_EQ(sound->name, L"Short Tone");
    EXPECT_EQ(sound->durationMilliseconds, 2000u);
    const fs::path copy = player->SoundPath(*sound);
    EXPECT_TRUE(fs::is_regular_file(copy));

    Sfx::SoundEffectsRequest play;
    play.command = 20;
    play.soundId = id;
    // Playing the sound first gives the removal both a voice to stop and a cached clip to drop.
    ASSERT_TRUE(Execute(play).Succeeded());
    ASSERT_EQ(Voices().size(), 1u);
    // The path is worked out while the sound is still known; after the removal below the library
    // no longer finds it.
    const fs::path bundled = player->SoundPath(*Core::SoundEffects::FindSound(state, L"bundled_click"));

    Sfx::SoundEffectsRequest remove;
    // Command 13 takes a JSON list of ids, unlike command 7 further down, which removes the one
    // sound named as its target.
    remove.command = 13;
    remove.idsJson = L"[\"" + id + L"\"]";
    ASSERT_TRUE(Execute(remove).Succeeded());
    // A stopped voice may still be listed in the snapshot, so its state is checked and not its
    // absence.
    for (const Audio::AudioClipPlayback& voice : Voices())
    {
        EXPECT_EQ(voice.state, Audio::AudioClipState::Stopped) << "a removed sound still plays";
    }
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(player->CachedClipCount(), 0u);

    // A bundled sound leaves the library, but its file stays with the runtime.
    Sfx::SoundEffectsRequest removeBundled;
    removeBundled.command = 7;
    removeBundled.targetId = L"bundled_click";
    ASSERT_TRUE(Execute(removeBundled).Succeeded());
    EXPECT_TRUE(fs::is_regular_file(bundled)) << "a bundled file was deleted";
    EXPECT_EQ(Core::SoundEffects::FindSound(State(), L"bundled_click"), nullptr);
    EXPECT_EQ(Core::SoundEffects::FindSound(State(), id), nullptr);
}

// A cue signal fires when the value differs from the last one it took, with 0 counted as 1. Other
// cues start as if they had already seen 1, so a first 2 fires. A source cue has no earlier value
// and takes its first one silently.
TEST(SoundCueSignal, SourceCuesStartSilentAndOtherCuesFireOnTheirFirstValueOtherThanOne)
{
    struct Case
    {
        const char* name;
        bool sourceCue;
        std::vector<std::uint64_t> values;
        std::vector<bool> fired;
    };
    // In the first case 5 is taken silently, the repeated 5 does nothing, 6 fires once and going
    // down to 2 fires again. In the second 1 and 0 both count as the starting 1, then 2 fires and
    // its repeat does not. In the third 0 is taken as 1, so the 1 after it is no change.
    const std::vector<Case> cases = {
        {"a source cue takes its first value silently", true, {5, 5, 6, 6, 2}, {false, false, true, false, true}},
        {"a trigger cue waits for a value other than 1", false, {1, 0, 2, 2}, {false, false, true, false}},
        {"0 counts as 1 for a source cue too", true, {0, 1, 3}, {false, false, true}},
    };
    for (const Case& c : cases)
    {
        Sfx::Session::CueSignal signal(c.sourceCue);
        for (std::size_t i = 0; i < c.values.size(); ++i)
        {
            signal.ContentShown(c.values[i]);
            // Asked after every value. Taking the answer also clears it, which is why a repeated
            // value reads false right after one that fired.
            EXPECT_EQ(signal.TakeFired(), c.fired[i]) << c.name << " at " << i;
        }
    }
    Sfx::Session::CueSignal cancelled(false);
    // Cancelled before any value arrives. The 7 would fire on a live signal of this kind.
    cancelled.Cancel();
    cancelled.Observe(7);
    EXPECT_FALSE(cancelled.TakeFired());
}

// Adds the transition input and its setting to the player fixture. Cues and transitions play on
// this input, apart from the one that pads and single sounds use.
class SoundCue : public SoundEffectsPlayer
{
protected:
    void SetUp() override
    {
        // Comes first because the session, its graph and the player used below are made there.
        SoundEffectsPlayer::SetUp();
        Audio::AudioInputDescriptor input;
        input.id = std::wstring(Sfx::kTransitionInputId);
        input.displayName = L"Transition";
        input.originKind = 8;
        input.format = Audio::MakeAudioFormatDescriptor(session->AudioGraph()->Snapshot().config);
        session->AudioGraph()->RegisterInput(input);
        ASSERT_TRUE(session->CoreSession()
                        ->SetSettingValue(Sfx::kTransitionEnabledSetting, Core::SettingValue::Boolean(true))
                        .Succeeded());
    }

    // A signal only notes that it fired, and the player starts the voice some time later, so tests
    // have to wait for it. The voice counts in whatever state it is listed, which also catches a
    // short sound that has already ended.
    bool WaitForVoice(const std::wstring& voiceId)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end)
        {
            for (const Audio::AudioClipPlayback& voice : Voices())
            {
                if (voice.playbackId == voiceId)
                {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

// A key holds one cue at a time. Preparing it again with the same sound returns the signal it has,
// while another sound cancels that signal and puts a new one in its place.
TEST_F(SoundCue, OneKeyAndSoundShareTheirSignalAndAReplacedCuePlaysNothing)
{
    std::shared_ptr<Sfx::Session::CueSignal> first;
    std::shared_ptr<Sfx::Session::CueSignal> again;
    ASSERT_TRUE(player->PrepareContentCue(L"source:a", L"bundled_click", first).Succeeded());
    ASSERT_TRUE(player->PrepareContentCue(L"source:a", L"bundled_click", again).Succeeded());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(again, first);
    EXPECT_EQ(player->CueCount(), 1u);
    EXPECT_EQ(player->CachedClipCount(), 1u) << "one decode";

    std::shared_ptr<Sfx::Session::CueSignal> replaced;
    ASSERT_TRUE(player->PrepareContentCue(L"source:a", L"bundled_tick", replaced).Succeeded());
    EXPECT_NE(replaced, first);
    EXPECT_TRUE(first->Cancelled());
    // Both signals see the same two values. The key makes these source cues, so the 1 is taken
    // silently and only the 2 can fire; with a single value neither would play.
    first->Observe(1);
    first->Observe(2);
    replaced->Observe(1);
    replaced->Observe(2);
    const std::wstring voice = player->ActiveCollection() + L":transition:source:a";
    ASSERT_TRUE(WaitForVoice(voice)) << "the new cue never played";
    const auto voices = Voices();
    ASSERT_EQ(voices.size(), 1u);
    // The voice id is built from the key, which both cues share, so only the sound id tells which
    // of them played.
    EXPECT_EQ(voices[0].soundId, L"bundled_tick");
    EXPECT_EQ(voices[0].inputId, Sfx::kTransitionInputId);

    // No sound, or an unknown one, needs no cue.
    std::shared_ptr<Sfx::Session::CueSignal> none;
    EXPECT_TRUE(player->PrepareContentCue(L"source:b", L"", none).Succeeded());
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(player->PrepareContentCue(L"source:b", L"sound_gone", none).Succeeded());
    EXPECT_EQ(none, nullptr);
}

// 510 replay keys, one source key and one trigger key fill the table to 512. They share one sound,
// so just the number of keys grows.
TEST_F(SoundCue, The513thKeyIsRefusedAndRetainingDropsOnlyStaleSourceAndTriggerCues)
{
    std::shared_ptr<Sfx::Session::CueSignal> signal;
    for (int i = 0; i < 510; ++i)
    {
        ASSERT_TRUE(
            player->PrepareContentCue(L"replay-item:" + std::to_wstring(i), L"bundled_click", signal).Succeeded())
            << i;
    }
    ASSERT_TRUE(player->PrepareContentCue(L"source:kept", L"bundled_click", signal).Succeeded());
    ASSERT_TRUE(player->PrepareContentCue(L"trigger:gone", L"bundled_click", signal).Succeeded());
    ASSERT_EQ(player->CueCount(), 512u);
    EXPECT_EQ(player->PrepareContentCue(L"source:one-too-many", L"bundled_click", signal).message,
              L"The sound could not be played.");
    std::shared_ptr<Sfx::Session::CueSignal> kept;
    // The table is full, yet this key passes because it replaces its own entry and adds none. The
    // new sound makes a new signal, which is the one followed below.
    EXPECT_TRUE(player->PrepareContentCue(L"source:kept", L"bundled_tick", kept).Succeeded())
        << "a key already there may be prepared again";
    ASSERT_NE(kept, nullptr);

    // Retaining looks at source and trigger keys only. The list names the source key, so just the
    // trigger goes, from 512 to 511. The empty list then drops the source key too and leaves the
    // 510 replay cues, which no list named.
    player->RetainContentCues({L"source:kept"});
    EXPECT_EQ(player->CueCount(), 511u) << "the trigger cue of an action that does not exist goes";
    EXPECT_FALSE(kept->Cancelled());
    player->RetainContentCues({});
    EXPECT_EQ(player->CueCount(), 510u) << "cues of other keys stay";
    EXPECT_TRUE(kept->Cancelled());
}

// A binding cue looks up the sound bound to its target and then the one bound to its fallback.
// When neither has a sound the call still succeeds and gives a null signal, so callers must check
// the pointer and not only the result.
TEST_F(SoundCue, ABindingFallsBackAndACollectionSwitchCancelsEveryCue)
{
    Sfx::SoundEffectsRequest bind;
    bind.command = 12;
    bind.targetId = L"transition:fade";
    bind.soundId = L"bundled_chime_low";
    ASSERT_TRUE(Execute(bind).Succeeded());

    std::shared_ptr<Sfx::Session::CueSignal> signal;
    ASSERT_TRUE(player->PrepareBindingCue(L"replay-item:1", L"transition:unbound", L"", signal).Succeeded());
    EXPECT_EQ(signal, nullptr) << "nothing bound, no fallback";
    ASSERT_TRUE(
        player->PrepareBindingCue(L"replay-item:1", L"transition:unbound", L"transition:fade", signal).Succeeded());
    ASSERT_NE(signal, nullptr);
    // One value is enough here: a replay key is not a source key, so it starts at 1 and the first
    // 2 fires.
    signal->Observe(2);
    ASSERT_TRUE(WaitForVoice(player->ActiveCollection() + L":transition:replay-item:1"));
    EXPECT_EQ(Voices().front().soundId, L"bundled_chime_low");

    // Kept from before the switch, to make sure that the new collection really became the active
    // one.
    const std::wstring first = player->ActiveCollection();
    ASSERT_TRUE(session
                    ->CreateCoreCollection(L"Second", L"#112233", L"#445566", L"#FFFFFF", L"#000000", {}, 1280, 720,
                                           false, L"", L"", true, true, 0)
                    .Succeeded());
    ASSERT_NE(player->ActiveCollection(), first);
    // The player already answers with the new collection's id at this point, but its cues and
    // voices belong to the old one until it is told of the change.
    player->CollectionChanged();
    EXPECT_EQ(player->CueCount(), 0u);
    EXPECT_TRUE(signal->Cancelled());
    for (const Audio::AudioClipPlayback& voice : Voices())
    {
        EXPECT_EQ(voice.state, Audio::AudioClipState::Stopped) << "the old collection's sounds kept playing";
    }
}

TEST_F(SoundCue, ATransitionPlaysItsBoundSoundOrTheFallbacksAndNothingWhileTheSwitchIsOff)
{
    Sfx::SoundEffectsRequest bind;
    bind.command = 12;
    bind.targetId = L"transition:cut";
    bind.soundId = L"bundled_tick";
    ASSERT_TRUE(Execute(bind).Succeeded());
    EXPECT_TRUE(player->HasTransitionSound(L"transition:cut"));
    EXPECT_FALSE(player->HasTransitionSound(L"transition:unbound"));
    // Decodes the bound sound ahead of time and starts no voice, so that the transition need not
    // wait for the decoder.
    ASSERT_TRUE(player->PrepareTransition(L"transition:cut").Succeeded());
    EXPECT_EQ(player->CachedClipCount(), 1u);

    // The first target has no sound, so the fallback's is played. The voice is named after the
    // fallback: the first "transition" in its id is the kind of voice, the second is part of the
    // target's own key.
    ASSERT_TRUE(player->PlayTransition(L"transition:unbound", L"transition:cut").Succeeded());
    const auto voices = Voices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].playbackId, player->ActiveCollection() + L":transition:transition:cut");
    EXPECT_EQ(voices[0].inputId, Sfx::kTransitionInputId);
    session->AudioGraph()->StopSoundClips(L"");

    ASSERT_TRUE(session->CoreSession()
                    ->SetSettingValue(Sfx::kTransitionEnabledSetting, Core::SettingValue::Boolean(false))
                    .Succeeded());
    // The binding is still stored, but while the setting is off the target counts as having no
    // sound, and cues and plays succeed without doing anything.
    EXPECT_FALSE(player->HasTransitionSound(L"transition:cut"));
    std::shared_ptr<Sfx::Session::CueSignal> signal;
    EXPECT_TRUE(player->PrepareBindingCue(L"replay-item:2", L"transition:cut", L"", signal).Succeeded());
    EXPECT_EQ(signal, nullptr);
    const std::size_t before = Voices().size();
    EXPECT_TRUE(player->PlayTransition(L"transition:cut", L"").Succeeded());
    // Voices stopped above may still be listed, so only those in the playing state are counted.
    std::size_t playing = 0;
    for (const Audio::AudioClipPlayback& voice : Voices())
    {
        playing += voice.state == Audio::AudioClipState::Playing ? 1 : 0;
    }
    EXPECT_EQ(playing, 0u) << before;
}

// The scoped command works on one family of targets, given as a number. Command 17 lists the
// family's targets and the sounds to choose from, 18 reads one target and 19 assigns a sound to
// it.
TEST_F(SoundCue, TheScopedOperationListsReadsAndAssignsOnlyTheFamilysTargets)
{
    Core::SoundEffects::State state;
    std::vector<Core::SoundEffects::TransitionSoundTarget> targets;
    // Asks the core for the family's targets first, so the test uses a key that exists instead of
    // one written into it.
    ASSERT_TRUE(session->CoreSession()
                    ->ReadScopedTransitionSounds(player->LibraryRoot().wstring(), player->ActiveCollection(),
                                                 Core::SoundEffects::TransitionSoundFamily::Guests, L"", state, targets)
                    .Succeeded());
    ASSERT_FALSE(targets.empty());
    const std::uint32_t guests = static_cast<std::uint32_t>(Core::SoundEffects::TransitionSoundFamily::Guests);
    Sfx::SoundEffectsRequest read;
    read.command = 18;
    read.collectionId = player->ActiveCollection();
    read.targetId = targets[0].key;
    std::wstring result;
    ASSERT_TRUE(session->ExecuteScopedTransitionSound(guests, read, result).Succeeded());
    // A target without a sound is an answer and not an error: both fields are null.
    EXPECT_EQ(result, L"{\"soundId\":null,\"soundName\":null}");

    // Copied from the read request, so it names the same collection and target, and the read after
    // it looks at what was just assigned.
    Sfx::SoundEffectsRequest assign = read;
    assign.command = 19;
    assign.soundId = L"bundled_chime_high";
    ASSERT_TRUE(session->ExecuteScopedTransitionSound(guests, assign, result).Succeeded());
    ASSERT_TRUE(session->ExecuteScopedTransitionSound(guests, read, result).Succeeded());
    EXPECT_EQ(result, L"{\"soundId\":\"bundled_chime_high\",\"soundName\":\"High chime\"}");

    // The same request with a target outside the family is refused, although reading is all it
    // asks for.
    read.targetId = L"transition:not-a-guest-target";
    EXPECT_EQ(session->ExecuteScopedTransitionSound(guests, read, result).message,
              L"The transition sound is unavailable. Check the target and sound, then try again.");
    Sfx::SoundEffectsRequest list = read;
    list.command = 17;
    // The copy still carries the target that was just refused. A list is about the whole family,
    // so the target is cleared.
    list.targetId.clear();
    ASSERT_TRUE(session->ExecuteScopedTransitionSound(guests, list, result).Succeeded());
    EXPECT_TRUE(result.starts_with(L"{\"targets\":[{\"id\":\"" + targets[0].key + L"\""));
    EXPECT_NE(result.find(L"{\"id\":\"bundled_click\",\"name\":\"Click\"}"), std::wstring::npos);
}

// Goes through the session and so uses its own player. Before anything is bound, asking for a
// transition sound succeeds and starts no voice, so a caller need not check first.
TEST_F(SoundCue, TheSessionPlaysTransitionSoundsOnceTheCollectionStoredItsSounds)
{
    EXPECT_FALSE(session->HasTransitionSound(L"transition:cut"));
    EXPECT_TRUE(session->PlayTransitionSound(L"transition:cut", L"").Succeeded());
    EXPECT_TRUE(Voices().empty());

    Sfx::SoundEffectsRequest bind;
    bind.command = 12;
    bind.targetId = L"transition:cut";
    bind.soundId = L"bundled_tick";
    std::wstring view;
    ASSERT_TRUE(session->ExecuteSoundEffectsCommand(bind, view).Succeeded());
    EXPECT_TRUE(session->HasTransitionSound(L"transition:cut"));
    EXPECT_FALSE(session->HasTransitionSound(L""));
    // An empty target has no sound of its own and falls through to the fallback.
    ASSERT_TRUE(session->PlayTransitionSound(L"", L"transition:cut").Succeeded());
    ASSERT_EQ(Voices().size(), 1u);
    EXPECT_EQ(Voices()[0].soundId, L"bundled_tick");
    // Called without a change of collection, this must not stop what is playing. Only a real
    // switch does that.
    session->SynchronizeSoundEffectsCollection();
    EXPECT_EQ(Voices().size(), 1u) << "the same collection keeps its sounds";
}

namespace
{

Graphics::SceneRenderSource RenderSource(std::wstring id, std::int32_t type = 12)
{
    Graphics::SceneRenderSource source;
    source.id = std::move(id);
    source.sourceType = type;
    return source;
}

Graphics::SceneRenderSourceSetting HiddenText(std::wstring key, std::wstring text)
{
    Graphics::SceneRenderSourceSetting setting;
    setting.key = std::move(key);
    setting.textValue = std::move(text);
    return setting;
}

// The sound setting is left out altogether when no sound is given, so such a source looks like one
// that never had the setting and not like one with an empty choice.
Core::SourceDefinitionRecord Definition(std::wstring id, std::wstring sound = {})
{
    Core::SourceDefinitionRecord source;
    source.id = std::move(id);
    source.provider_key = L"Solid";
    if (!sound.empty())
    {
        source.settings.push_back({L"contentTransitionSound", Core::SettingValue::Text(std::move(sound))});
    }
    return source;
}

} // namespace

// The library still lists the sound whose file was deleted, so choosing it passes and preparing it
// fails. That failure is reported and returned, but the sources after it must still get their
// cues.
TEST_F(SoundCue, ARefreshCuesSourcesWithASoundDropsOtherCuesAndAMissingFileOnlyCostsItsOwnCue)
{
    AddSound(L"doomed", "sine=frequency=440:duration=0.3");
    fs::remove(Core::Paths::ResolveApplicationDataPath({L"Assets", L"SoundEffects", L"doomed.wav"}));
    Sfx::SoundEffectsRequest bind;
    bind.command = 12;
    bind.targetId = L"scene-content:s1";
    bind.soundId = L"bundled_tick";
    ASSERT_TRUE(Execute(bind).Succeeded());
    // A cue of a source that is not in the scene. The refresh has to notice that nobody asked for
    // it and cancel it.
    std::shared_ptr<Sfx::Session::CueSignal> stale;
    ASSERT_TRUE(player->PrepareContentCue(L"source:stale", L"bundled_click", stale).Succeeded());

    // Definitions hold a source's own sound. The two boxes have none here: theirs comes from the
    // bindings among the render settings below.
    Core::DomainSnapshot domain;
    domain.source_definitions = {Definition(L"gone", L"doomed"), Definition(L"a", L"bundled_click"),
                                 Definition(L"plain"), Definition(L"box"), Definition(L"box2")};
    Graphics::SceneRenderState state;
    // The source whose sound went missing comes first: the others must still get theirs.
    state.sources.push_back(RenderSource(L"gone"));
    state.sources.push_back(RenderSource(L"a"));
    state.sources.push_back(RenderSource(L"plain"));
    Graphics::SceneRenderSource box = RenderSource(L"box", 89);
    // Nothing is bound to the first target, so the box has to take the sound of its fallback,
    // which was bound above.
    box.settings = {HiddenText(L"__orvexRuntimeContentSoundBinding", L"item:unbound:show"),
                    HiddenText(L"__orvexRuntimeContentFallbackSoundBinding", L"scene-content:s1")};
    state.sources.push_back(box);
    // A second box of the same bindings keeps a cue of its own.
    box.id = L"box2";
    state.sources.push_back(box);

    // The deleter does nothing because the fixture's unique_ptr owns the player. A normal
    // shared_ptr would delete it a second time.
    const std::shared_ptr<Sfx::Session> shared(player.get(), [](Sfx::Session*) {});
    // A capture of its own, opened just before the call, so only reports made by the refresh are
    // counted.
    OrvexSessionTest::ScopedCapture capture;
    const RuntimeResult status =
        PrepareContentSoundCues(domain, state, {[&] { return shared; }, [&] { return shared; }});

    EXPECT_TRUE(status.Failed()) << "the missing sound is answered";
    const auto reports = capture->Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].operation, L"Content transition sound");
    EXPECT_EQ(state.sources[0].contentObserver, nullptr);
    EXPECT_NE(state.sources[1].contentObserver, nullptr);
    EXPECT_EQ(state.sources[2].contentObserver, nullptr);
    EXPECT_NE(state.sources[3].contentObserver, nullptr) << "the box's fallback binding";
    EXPECT_NE(state.sources[4].contentObserver, nullptr);
    EXPECT_NE(state.sources[4].contentObserver, state.sources[3].contentObserver);
    // One cue each for the clicking source and the two boxes. The source with the missing file and
    // the plain one have none.
    EXPECT_EQ(player->CueCount(), 3u) << "the stale cue was dropped";
    EXPECT_TRUE(stale->Cancelled());
}

// Each case starts with a stale cue and with whatever the case before it left behind. The final
// count has to match this case alone: one cue, then one of another source, then none.
TEST_F(SoundCue, EitherKindOfCueAloneIsPreparedAndWithoutAnyEveryEarlierCueIsDropped)
{
    Sfx::SoundEffectsRequest bind;
    bind.command = 12;
    bind.targetId = L"scene-content:s1";
    bind.soundId = L"bundled_tick";
    ASSERT_TRUE(Execute(bind).Succeeded());
    Graphics::SceneRenderSource box = RenderSource(L"box", 89);
    box.settings = {HiddenText(L"__orvexRuntimeContentSoundBinding", L"scene-content:s1")};
    struct Case
    {
        const char* name;
        std::vector<Core::SourceDefinitionRecord> definitions;
        std::vector<Graphics::SceneRenderSource> sources;
        std::vector<bool> cued;
    };
    const std::vector<Case> cases = {
        {"a source's own sound alone",
         {Definition(L"plain"), Definition(L"a", L"bundled_click")},
         {RenderSource(L"plain"), RenderSource(L"a")},
         {false, true}},
        {"a box's binding alone", {Definition(L"plain"), Definition(L"box")}, {RenderSource(L"plain"), box}, {false, true}},
        {"no cue at all", {Definition(L"plain"), Definition(L"box")}, {RenderSource(L"plain"), RenderSource(L"box", 89)},
         {false, false}},
    };
    const std::shared_ptr<Sfx::Session> shared(player.get(), [](Sfx::Session*) {});
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // Prepared again in every round, because the refresh of the round before cancelled the
        // last one.
        std::shared_ptr<Sfx::Session::CueSignal> stale;
        ASSERT_TRUE(player->PrepareContentCue(L"source:stale", L"bundled_click", stale).Succeeded());
        Core::DomainSnapshot domain;
        domain.source_definitions = test.definitions;
        Graphics::SceneRenderState state;
        for (const Graphics::SceneRenderSource& source : test.sources)
        {
            state.sources.push_back(source);
        }
        EXPECT_TRUE(PrepareContentSoundCues(domain, state, {[&] { return shared; }, [&] { return shared; }}).Succeeded());
        std::size_t cues = 0;
        for (std::size_t index = 0; index < test.cued.size(); ++index)
        {
            EXPECT_EQ(state.sources[index].contentObserver != nullptr, test.cued[index]) << index;
            cues += test.cued[index] ? 1 : 0;
        }
        EXPECT_TRUE(stale->Cancelled());
        EXPECT_EQ(player->CueCount(), cues);
    }
}

// The cue's failure is held back until the scene has been published. The refresh therefore answers
// with a failure even though the new scene is on its way to the screen.
TEST_F(SoundCue, ARefreshPublishesDespiteAMissingContentSoundAndAnswersItAfterwards)
{
    AddSound(L"doomed", "sine=frequency=440:duration=0.3");
    fs::remove(Core::Paths::ResolveApplicationDataPath({L"Assets", L"SoundEffects", L"doomed.wav"}));
    Core::SourceDefinitionRecord gone;
    ASSERT_TRUE(session->CoreSession()
                    ->CreateSourceDefinition(L"Solid", L"Gone",
                                             {{L"contentTransitionSound", Core::SettingValue::Text(L"doomed")}}, gone)
                    .Succeeded());
    Core::SourceDefinitionRecord cued;
    ASSERT_TRUE(session->CoreSession()
                    ->CreateSourceDefinition(L"Solid", L"Cued",
                                             {{L"contentTransitionSound", Core::SettingValue::Text(L"bundled_click")}},
                                             cued)
                    .Succeeded());

    // The refresh's source pass registers the sound channels as global inputs itself.
    session->AudioGraph()->RemoveInput(std::wstring(Sfx::kSfxInputId));
    session->AudioGraph()->RemoveInput(std::wstring(Sfx::kTransitionInputId));

    OrvexSessionTest::ScopedCapture capture;
    const RuntimeResult refreshed = session->RefreshGraphicsSceneRenderState(nullptr, nullptr, false);
    EXPECT_TRUE(refreshed.Failed());
    std::size_t contentReports = 0;
    // Filtered by operation, so reports that other steps of the refresh may make do not count.
    for (const auto& report : capture->Reports())
    {
        contentReports += report.operation == L"Content transition sound" ? 1 : 0;
    }
    EXPECT_EQ(contentReports, 1u);

    Graphics::GraphicsSession& graphics = *session->GraphicsSession();
    // Waits for two frames beyond those rendered so far, so that the state read next has had time
    // to be taken up by the renderer.
    ASSERT_TRUE(graphics.WaitForPublishedFrame(graphics.RenderedFrames() + 2, 20'000));
    const Graphics::SceneRenderState committed = Graphics::GraphicsSessionRenderStateProbe::Committed(graphics);
    // The checks inside the loop would pass unnoticed if the source were not there at all, so
    // finding it is recorded and checked afterwards.
    bool published = false;
    for (const Graphics::SceneRenderSource& source : committed.sources)
    {
        if (source.id == gone.id)
        {
            published = true;
            EXPECT_EQ(source.contentObserver, nullptr);
        }
        if (source.id == cued.id)
        {
            EXPECT_NE(source.contentObserver, nullptr);
        }
    }
    EXPECT_TRUE(published) << "the new sources never reached the screen";
}

TEST(SoundCueRefresh, EachSourceGetsTheMeterOfItsLatestGraphInput)
{
    Audio::AudioGraphSnapshot graph;
    const auto input = [](std::wstring id, std::uint64_t meter)
    {
        Audio::AudioInputGraphSnapshot snapshot;
        snapshot.id = std::move(id);
        snapshot.meterIdentity = meter;
        return snapshot;
    };
    // The later of two inputs with one id wins, so "mic" gets 7 and not 3. "zero" keeps 5 because
    // a meter of 0 does not replace an earlier one. The input without an id belongs to no source.
    graph.inputs = {input(L"mic", 3), input(L"mic", 7), input(L"zero", 5), input(L"zero", 0), input(L"", 9)};
    Graphics::SceneRenderState state;
    state.sources.push_back(RenderSource(L"mic"));
    state.sources.push_back(RenderSource(L"zero"));
    Graphics::SceneRenderSource stale = RenderSource(L"none");
    // A key left from an earlier refresh. No input has this source's id, so it must be reset to 0
    // and not kept.
    stale.audioMeterKey = 11;
    state.sources.push_back(stale);

    AssignAudioMeterKeys(graph, state);
    EXPECT_EQ(state.sources[0].audioMeterKey, 7u) << "the later input wins";
    EXPECT_EQ(state.sources[1].audioMeterKey, 5u) << "a zero key is ignored";
    EXPECT_EQ(state.sources[2].audioMeterKey, 0u);
}

TEST(SoundCueRefresh, AChannelLayerChangeOfTheActiveLayoutAsksForItsChannelAndSceneSounds)
{
    Graphics::ChannelLayerRenderDefinition layer;
    layer.layerId = L"L1";
    layer.layoutId = L"layout";
    layer.kind = Graphics::ChannelLayerRenderKind::Underlay;
    Graphics::SceneRenderVisibilityTransitionStart start;
    // Compared as two sets: s3 is only in the new one and asks for an "in" sound, s1 is only in
    // the old one and asks for an "out" sound. s2 is in both and asks for nothing.
    start.fromItemIds = {L"s1", L"s2"};
    start.toItemIds = {L"s2", L"s3"};

    std::set<std::wstring> keys;
    CollectChannelLayerSoundKeys(layer, start, L"layout", keys);
    EXPECT_EQ(keys, (std::set<std::wstring>{L"underlay-channel:L1", L"underlay-item:s3:in", L"underlay-item:s1:out"}));

    layer.kind = Graphics::ChannelLayerRenderKind::Overlay;
    // The function adds to the set it is given, so the keys of the earlier call have to be removed
    // before the next result can be judged.
    keys.clear();
    CollectChannelLayerSoundKeys(layer, start, L"layout", keys);
    EXPECT_TRUE(keys.contains(L"overlay-channel:L1"));
    EXPECT_TRUE(keys.contains(L"overlay-item:s3:in"));

    keys.clear();
    CollectChannelLayerSoundKeys(layer, start, L"other", keys);
    EXPECT_TRUE(keys.empty()) << "another layout's layer";
    // The layout matches again here, so the pending start is the only reason for the empty result.
    start.startPending = true;
    CollectChannelLayerSoundKeys(layer, start, L"layout", keys);
    EXPECT_TRUE(keys.empty()) << "a layer that just appeared";
}

// A pad's image is checked, copied into the application's own folder and read back as raw pixels
// in Base64, scaled down to fit 192 pixels. Each pad keeps one copy, so the number of stored files
// shows both that refusals leave nothing and that a replaced image is deleted.
TEST_F(SoundEffectsPlayer, PadImagesAreCheckedCopiedReplacedAndReadBackAsArtworkOfAtMost192Pixels)
{
    constexpr const wchar_t* kImageMessage =
        L"Choose a valid PNG, JPEG or WebP image, up to 2048 × 2048 pixels and 4 MB.";
    const fs::path images = folder.Path() / "images";
    fs::create_directories(images);
    // The sound helper makes images here: the source is a plain colour and only one frame is
    // written. The wide image is exactly at the limit of 2048 pixels and the long one goes past
    // it.
    MakeSound(images / "wide.png", "color=c=red:s=2048x1024", {"-frames:v", "1"});
    MakeSound(images / "long.png", "color=c=blue:s=4000x100", {"-frames:v", "1"});
    MakeSound(images / "small.jpg", "color=c=green:s=64x32", {"-frames:v", "1"});
    // One byte more than 4 MB counted as 4,194,304 bytes.
    std::ofstream(images / "big.png", std::ios::binary) << std::string(4'194'305, 'x');
    std::ofstream(images / "note.txt") << "not an image";
    // The last part of the path is a mere placeholder name, and its parent is the folder where the
    // copies are kept.
    const fs::path stored = Core::Paths::ResolveApplicationDataPath({L"Assets", L"SoundPadImages", L"x"}).parent_path();
    const auto storedCount = [&]
    {
        std::error_code ignored;
        // The folder may not exist before the first image is stored, and that counts as no copies.
        return fs::exists(stored, ignored) ? std::distance(fs::directory_iterator(stored), fs::directory_iterator())
                                           : 0;
    };
    const auto setImage = [&](const fs::path& file, const std::wstring& pad = L"pad_default_1")
    {
        Sfx::SoundEffectsRequest request;
        request.command = 15;
        request.targetId = pad;
        request.sourcePath = Core::Paths::ToWideText(file);
        return Execute(request);
    };

    for (const char* refused : {"big.png", "long.png", "note.txt"})
    {
        SCOPED_TRACE(refused);
        const RuntimeResult status = setImage(images / refused);
        EXPECT_EQ(status.code, RuntimeCode::InvalidArgument);
        EXPECT_EQ(status.message, kImageMessage);
        EXPECT_EQ(storedCount(), 0) << "a refused image leaves no copy";
    }
    EXPECT_TRUE(setImage(images / "wide.png", L"pad_unknown").Failed());

    ASSERT_TRUE(setImage(images / "wide.png").Succeeded());
    EXPECT_EQ(storedCount(), 1);
    Sfx::SoundEffectsRequest read;
    read.command = 16;
    read.targetId = L"pad_default_1";
    std::wstring artwork;
    ASSERT_TRUE(player->Execute(read, artwork).Succeeded());
    // The longer side sets the scale: 2048 becomes 192, and 1024 shrinks by the same factor to 96.
    EXPECT_NE(artwork.find(L"\"artworkWidth\":192,\"artworkHeight\":96,"), std::wstring::npos);
    // Red in the decoder's blue-green-red-alpha order: bytes 00 00 and then at least
    // 0xC0 begin the text.
    EXPECT_NE(artwork.find(L"\"artworkBase64\":\"AAD"), std::wstring::npos);
    // The marker is 17 characters long, so this is where the pixel text begins.
    const std::size_t start = artwork.find(L"\"artworkBase64\":\"") + 17;
    // Four bytes for each pixel make 192 × 96 × 4 = 73,728 bytes. Base64 writes four characters
    // for every three bytes, which gives 98,304, and the 2 rounds up. The byte count divides by
    // three, so there is no padding.
    EXPECT_EQ(artwork.find(L'"', start) - start, (192u * 96u * 4u * 4u + 2u) / 3u);
    EXPECT_EQ(artwork.back(), L'}');

    // Another image replaces the first, whose copy goes.
    ASSERT_TRUE(setImage(images / "small.jpg").Succeeded());
    EXPECT_EQ(storedCount(), 1);
    ASSERT_TRUE(player->Execute(read, artwork).Succeeded());
    EXPECT_NE(artwork.find(L"\"artworkWidth\":64,\"artworkHeight\":32,"), std::wstring::npos) << "never enlarged";

    read.targetId = L"pad_default_2";
    EXPECT_TRUE(player->Execute(read, artwork).Failed()) << "a pad without an image";
}

// An unknown id is answered with NotFound here, whereas playing one is answered with
// InvalidArgument.
TEST_F(SoundEffectsPlayer, ASoundChoiceMustStillBeInTheLibrary)
{
    EXPECT_TRUE(player->ValidateSoundChoice(L"bundled_click").Succeeded());
    const RuntimeResult gone = player->ValidateSoundChoice(L"sound_gone");
    EXPECT_EQ(gone.code, RuntimeCode::NotFound);
    EXPECT_EQ(gone.message, L"Choose a sound effect that is still in the library.");
}

// One clip is 59 × 48000 × 2 samples of four bytes, or 22,656,000 bytes. Five make 113,280,000 and
// fit under the limit of 134,217,728; the sixth would bring the total to 135,936,000, so one has
// to go.
TEST_F(SoundEffectsPlayer, TheClipCacheEvictsTheLeastRecentlyUsedClipPast128MiB)
{
    // Six sounds of 59 s at 48 kHz stereo float hold about 136 MB together.
    std::vector<std::wstring> ids;
    for (int index = 0; index < 6; ++index)
    {
        ids.push_back(L"long_" + std::to_wstring(index));
        AddSound(ids.back(), "sine=frequency=" + std::to_string(200 + index * 50) + ":sample_rate=48000:duration=59",
                 ".wav", {"-ac", "2"});
    }
    const Core::SoundEffects::State state = State();
    const auto prepare = [&](const std::wstring& id)
    {
        std::shared_ptr<const Audio::AudioClip> clip;
        const Core::SoundEffects::Sound* sound = Core::SoundEffects::FindSound(state, id);
        EXPECT_NE(sound, nullptr);
        EXPECT_TRUE(sound != nullptr && player->PrepareClip(*sound, clip).Succeeded());
        return clip;
    };
    // Holding the clips keeps their memory in use after an eviction. A clip decoded again
    // therefore cannot get the same address, and comparing pointers tells the two apart.
    std::vector<std::shared_ptr<const Audio::AudioClip>> first;
    for (int index = 0; index < 5; ++index)
    {
        first.push_back(prepare(ids[index]));
    }
    EXPECT_EQ(player->CachedClipCount(), 5u);
    // This use also makes the first clip the most recent, which leaves the second as the oldest
    // when the sixth comes in.
    EXPECT_EQ(prepare(ids[0]), first[0]) << "a cached clip is used again";

    prepare(ids[5]);
    EXPECT_EQ(player->CachedClipCount(), 5u) << "one clip made room";
    // The order of these two checks matters: decoding the second clip again pushes out another
    // one, so the first has to be looked at before that.
    EXPECT_EQ(prepare(ids[0]), first[0]) << "the clip used last stays";
    EXPECT_NE(prepare(ids[1]), first[1]) << "the least recently used clip was decoded again";
}

TEST(SoundCueRefresh, ATransitionSoundThatCannotPlayIsReportedAndTheOthersStillPlay)
{
    OrvexSessionTest::ScopedCapture capture;
    std::vector<std::wstring> played;
    // The middle key fails, and all three must still be tried. The failure goes to the reports,
    // since the call has no result that could carry it.
    PlayChannelTransitionSounds({L"overlay-channel:a", L"overlay-channel:b", L"overlay-item:s:in"},
                                [&](const std::wstring& key)
                                {
                                    played.push_back(key);
                                    return key == L"overlay-channel:b"
                                               ? MakeResult(RuntimeCode::Failed, L"The sound could not be played.")
                                               : RuntimeOk();
                                });
    EXPECT_EQ(played.size(), 3u);
    const auto reports = capture->Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].operation, L"Channel transition sound");
    EXPECT_EQ(reports[0].message, L"The sound could not be played.");
}
