// Live captions as the runtime asks for them: a subtitle source on the program of a
// layout that records raises the demand the speech tool's watcher follows; a demand
// whose model is missing fails and is tried again only after five seconds.

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/transitions.h"
#include "tests/abi/core_edit_collection_fixture.h"
#include "tests/abi/recording_profile_fixture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/tools/speech_test_support.h"
#include "tools/src/speech/SpeechModelLocations.h"
#include "tools/src/speech/SpeechTranscriptionTool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace Orvex::Native::Tools::Speech
{
namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using OrvexLifecycleTest::Code;

// Drives a real runtime and the speech tool together and lets captions start from what a scene
// contains, with no direct call to start a session. The fixture prepares a layout, a recording
// destination and a program scene; each test then adds sources and creates the tool. Control runs
// from the subtitle source to the runtime's demand, on to the tool's watcher and from there to a
// session. Tests follow it by polling SnapshotLiveCaptions, since the watcher runs beside them.
// StartTool has to come before InstallModel, which asks the tool for its data root.
std::u16string U16(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// Keeps ASCII and turns every other character into a question mark, so the result has one byte per
// wide character. The caption test feeds this text to the word error rate as well as to failure
// messages, so a non-ASCII letter there counts as a wrong word.
std::string Narrow(const std::wstring& text)
{
    std::string narrow;
    for (const wchar_t c : text)
    {
        narrow.push_back(c < 128 ? static_cast<char>(c) : '?');
    }
    return narrow;
}

// Builds on the collection fixture, which supplies runtime, collectionId and layoutId. The tool is
// left empty by SetUp, so each test decides whether sources, model or tool come first.
class SpeechLiveCaptionDemand : public OrvexCoreEditTest::CollectionRuntime
{
protected:
    void SetUp() override
    {
        // Set before the base SetUp and before any tool exists, so that data paths taken from this
        // variable land in the temporary folder.
        environment.Set("XDG_DATA_HOME", (folder.Path() / "data").string());
        CollectionRuntime::SetUp();
        // A fatal assertion leaves just the function it stands in. Without this check the rest
        // would run on a runtime that failed to come up.
        if (HasFatalFailure())
        {
            return;
        }
        // A recording profile among the layout's destinations makes its program
        // demanded, so the sources the program shows run without recording anything.
        const std::u16string profile = OrvexAbiTest::UpsertRecordingProfile(runtime, collectionId, u"Captions",
                                                                             U16((folder.Path() / "rec").string()));
        ASSERT_FALSE(profile.empty());
        // Holds a bare pointer into profile, so both have to stay alive until the call below
        // returns.
        const std::vector<const char16_t*> destinations = {profile.c_str()};
        OrvexRuntimeCoreLayoutDestinationsMutationArgs args{};
        args.size = sizeof(args);
        args.layoutId = layoutId.c_str();
        args.outputProfileIds = destinations.data();
        args.outputProfileCount = destinations.size();
        ASSERT_EQ(Code(orvex_runtime_core_set_layout_output_destinations(runtime, &args)),
                  ORVEX_RUNTIME_STATUS_SUCCESS);
        // AddSource and AddLoopingSound put their sources into this scene, so it has to be known
        // before either is called.
        scene = ProgramScene();
        ASSERT_FALSE(scene.empty());
    }
    void TearDown() override
    {
        // The tool was given the runtime handle and its watcher polls through it, so the tool has
        // to go before the base class takes the runtime down.
        tool.reset();
        CollectionRuntime::TearDown();
    }

    // Creates a scene, finds its id by looking up the name in a domain snapshot, and makes it the
    // program scene. It uses EXPECT because ASSERT cannot be used in a function that returns a
    // value; a failed lookup gives an empty id, which SetUp then rejects.
    std::u16string ProgramScene()
    {
        OrvexRuntimeCoreChildNameArgs create{};
        create.size = sizeof(create);
        create.parentId = collectionId.c_str();
        create.name = u"Captioned";
        EXPECT_EQ(Code(orvex_runtime_core_create_scene(runtime, &create)), ORVEX_RUNTIME_STATUS_SUCCESS);
        OrvexRuntimeCoreDomainSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        std::u16string id;
        for (std::uint64_t i = 0; i < snapshot.sceneCount; ++i)
        {
            if (OrvexCoreEditTest::ViewText(snapshot.scenes[i].name) == u"Captioned")
            {
                // Copied into an owning string here, because the snapshot is disposed before the
                // id is used.
                id = OrvexCoreEditTest::ViewText(snapshot.scenes[i].id);
            }
        }
        orvex_runtime_core_domain_snapshot_dispose(&snapshot);
        OrvexRuntimeCoreSceneSelectArgs select{};
        select.size = sizeof(select);
        select.sceneId = id.c_str();
        EXPECT_EQ(Code(orvex_runtime_core_set_program_scene(runtime, &select)), ORVEX_RUNTIME_STATUS_SUCCESS);
        return id;
    }

    // The key is borrowed and is a literal at the call in this fixture; the text is owned, so a
    // caller can pass a temporary list.
    struct Setting
    {
        const char16_t* key;
        std::u16string text;
    };
    // Creates a source on the program scene whose settings are all of the text kind.
    // AddLoopingSound fills its own array because it also needs boolean settings.
    void AddSource(const char16_t* type, const char16_t* name, const std::vector<Setting>& values)
    {
        std::vector<OrvexRuntimeCoreSourceSettingArg> settings(values.size());
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            settings[i].size = sizeof(settings[i]);
            settings[i].key = values[i].key;
            settings[i].kind = ORVEX_RUNTIME_CORE_SETTING_TEXT;
            // Points into values, which the caller keeps alive for the whole call; nothing is
            // copied at this step.
            settings[i].textValue = values[i].text.c_str();
        }
        OrvexRuntimeCoreSourceInSceneCreateSettingsArgs source{};
        source.size = sizeof(source);
        source.sceneId = scene.c_str();
        source.layoutId = layoutId.c_str();
        source.sourceType = type;
        source.name = name;
        source.enabled = 1;
        source.settings = settings.data();
        source.settingCount = settings.size();
        // Take turns the returned status into a code and a message, so the assertion can print the
        // runtime's own reason.
        const OrvexLifecycleTest::Outcome created =
            OrvexLifecycleTest::Take(orvex_runtime_core_create_source_in_scene_with_settings(runtime, &source));
        ASSERT_EQ(created.code, ORVEX_RUNTIME_STATUS_SUCCESS) << OrvexCoreEditTest::Narrow(created.message);
    }

    // A looping sound source playing `file` on the program scene. Nothing shows the
    // program here, so the source is never the primary one, and a sound source that
    // restarts when it becomes active holds until then: this one plays regardless.
    void AddLoopingSound(const fs::path& file)
    {
        // Kept in a named local because settings[0] points into it until the source has been
        // created.
        const std::u16string path = U16(file.string());
        std::vector<OrvexRuntimeCoreSourceSettingArg> settings(3);
        for (OrvexRuntimeCoreSourceSettingArg& setting : settings)
        {
            setting.size = sizeof(setting);
        }
        settings[0].key = u"filePath";
        settings[0].kind = ORVEX_RUNTIME_CORE_SETTING_TEXT;
        settings[0].textValue = path.c_str();
        settings[1].key = u"loop";
        settings[1].kind = ORVEX_RUNTIME_CORE_SETTING_BOOLEAN;
        settings[1].booleanValue = 1;
        settings[2].key = u"restartPlaybackWhenActive";
        settings[2].kind = ORVEX_RUNTIME_CORE_SETTING_BOOLEAN;
        settings[2].booleanValue = 0;
        OrvexRuntimeCoreSourceInSceneCreateSettingsArgs source{};
        source.size = sizeof(source);
        source.sceneId = scene.c_str();
        source.layoutId = layoutId.c_str();
        source.sourceType = u"Audio";
        source.name = u"Speech";
        source.enabled = 1;
        source.settings = settings.data();
        source.settingCount = settings.size();
        const OrvexLifecycleTest::Outcome created =
            OrvexLifecycleTest::Take(orvex_runtime_core_create_source_in_scene_with_settings(runtime, &source));
        ASSERT_EQ(created.code, ORVEX_RUNTIME_STATUS_SUCCESS) << OrvexCoreEditTest::Narrow(created.message);
    }

    // Names the same model that InstallModel copies into place, and the Master bus that the spoken
    // sentence is expected on. A change to the model id has to be made in both places.
    void AddCaptionedSubtitle()
    {
        AddSource(u"Subtitle", u"Captions",
                  {{u"templateId", u"orvex-built-in-subtitle-Caption-Clean"},
                   {u"model", u"fast-small-en-us-0-15"},
                   {u"language", u"en-US"},
                   {u"audioBus", u"Master"}});
    }

    void StartTool()
    {
        tool = std::make_unique<SpeechTranscriptionTool>(runtime, Orvex::Tests::Speech::PayloadRoot(), catalog);
    }
    // Copies the staged model to the folder the tool derives for this catalog row. The lookup
    // result is dereferenced unchecked, so the id must be in the catalog.
    void InstallModel()
    {
        const fs::path installed =
            CatalogModelDirectory(tool->DataRoot(), *FindCatalogModel(catalog(), L"fast-small-en-us-0-15"));
        fs::create_directories(installed);
        fs::copy(Orvex::Tests::Speech::StagedFastModel(), installed,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

    // Tests the condition before the clock, so a condition that has come true wins even when the
    // limit has passed. The condition runs about every 10 ms and may keep state between calls, as
    // the caption test does.
    template <typename Condition> static bool WaitUntil(Condition condition, std::chrono::seconds limit = 120s)
    {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!condition())
        {
            if (std::chrono::steady_clock::now() >= until)
            {
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }

    // Members are destroyed in reverse order, so the folder outlasts both the environment setting
    // that names a path inside it and the tool.
    Orvex::Tests::TemporaryFolder folder;
    Orvex::Tests::ScopedEnvironment environment;
    SpeechCatalogSource catalog = Orvex::Tests::Speech::CompiledCatalog();
    std::u16string scene;
    std::unique_ptr<SpeechTranscriptionTool> tool;
};

TEST_F(SpeechLiveCaptionDemand, AMissingModelFailsAndIsTriedAgainOnlyAfterFiveSeconds)
{
    // The watcher runs on a clock of the test's from before the demand exists.
    StartTool();
    // The clock counts nanoseconds: this start value is 1000 seconds, and the five second wait is
    // 5'000'000'000.
    constexpr std::int64_t kFailedAt = 1'000'000'000'000;
    tool->SetLiveCaptionWatcherClockForTesting(kFailedAt);
    ASSERT_NO_FATAL_FAILURE(AddCaptionedSubtitle());
    ASSERT_TRUE(WaitUntil([&] { return tool->SnapshotLiveCaptions().state == SpeechLiveCaptionState::Failed; }))
        << Narrow(tool->SnapshotLiveCaptions().message);
    // One snapshot serves the three checks below, so they describe the same moment.
    const SpeechLiveCaptionSnapshot failed = tool->SnapshotLiveCaptions();
    // Pins the number behind the state as well as its name, so reordering the enumeration fails
    // here.
    EXPECT_EQ(static_cast<std::uint32_t>(failed.state), 6u);
    EXPECT_FALSE(failed.active);
    EXPECT_EQ(failed.sessionId, 0u);

    // With the model in place a start would succeed, but the failed demand waits: two
    // more cycles of the watcher just short of five seconds start nothing.
    InstallModel();
    // One nanosecond short of the limit, which makes the boundary exact.
    tool->SetLiveCaptionWatcherClockForTesting(kFailedAt + 4'999'999'999);
    // Read after the clock is moved. A cycle already under way may still have seen the old time,
    // so the test waits for two more: the second one starts with the new time in force.
    const std::uint64_t cycles = tool->LiveCaptionWatcherCycles();
    ASSERT_TRUE(WaitUntil([&] { return tool->LiveCaptionWatcherCycles() >= cycles + 2; }));
    EXPECT_EQ(tool->SnapshotLiveCaptions().state, SpeechLiveCaptionState::Failed);
    EXPECT_EQ(tool->SnapshotLiveCaptions().sessionId, 0u);

    // At five seconds the watcher tries again, and this time the session starts.
    tool->SetLiveCaptionWatcherClockForTesting(kFailedAt + 5'000'000'000);
    ASSERT_TRUE(WaitUntil([&] { return tool->SnapshotLiveCaptions().active; }))
        << Narrow(tool->SnapshotLiveCaptions().message);
    // The failed attempt used up no id, so the first session that really starts is number 1.
    EXPECT_EQ(tool->SnapshotLiveCaptions().sessionId, 1u);
}

// Follows sound through the whole path, from a spoken file on the program scene to caption text.
// The model is installed before the subtitle exists, since a demand that fails first would have to
// sit out the retry wait.
TEST_F(SpeechLiveCaptionDemand, ASentencePlayedOnTheMasterBusBecomesTheCaption)
{
    const std::string sentence = "this is a test of speech recognition";
    const fs::path wav = Orvex::Tests::Speech::SpeakToWav(folder.Path(), "spoken", {sentence});
    ASSERT_TRUE(fs::exists(wav));
    ASSERT_NO_FATAL_FAILURE(AddLoopingSound(wav));
    StartTool();
    InstallModel();
    ASSERT_NO_FATAL_FAILURE(AddCaptionedSubtitle());

    // The sentence loops on the program, so every chunk the capture worker cuts holds
    // some of it; the first caption that holds most of its words ends the wait.
    std::string best;
    const bool captioned = WaitUntil([&] {
        const SpeechLiveCaptionSnapshot snapshot = tool->SnapshotLiveCaptions();
        const std::string text = Narrow(snapshot.captionText);
        // Keeps the caption with the lowest error rate so far. Later snapshots may hold a worse
        // piece of the loop, and the failure message should show the closest one.
        if (!text.empty() && (best.empty() || Orvex::Tests::Speech::WordErrorRate(sentence, text) <
                                                  Orvex::Tests::Speech::WordErrorRate(sentence, best)))
        {
            best = text;
        }
        // The sentence has seven words, so three wrong words give about 0.43 and end the wait,
        // while four give about 0.57 and do not.
        return !best.empty() && Orvex::Tests::Speech::WordErrorRate(sentence, best) <= 0.5;
    });
    // Taken again after the wait, so the message and the checks below show the state at its end,
    // which may be later than the best caption.
    const SpeechLiveCaptionSnapshot snapshot = tool->SnapshotLiveCaptions();
    ASSERT_TRUE(captioned) << "best caption: \"" << best << "\"; state " << static_cast<int>(snapshot.state) << " "
                           << Narrow(snapshot.message) << "; captured frames " << snapshot.capturedFrames;
    EXPECT_TRUE(snapshot.active);
    EXPECT_GT(snapshot.capturedFrames, 0u);
}

} // namespace
} // namespace Orvex::Native::Tools::Speech
