// The speech exports as a host sees them: record checks before the handle, the model
// lists, the settings round trip with its refusals, the transcription and live-caption
// snapshots before any work, cancellation, and the disposes.

#include "orvex/tools/speech.h"

#include "tests/support/ExportListChecks.h"
#include "tests/support/SharedLibraryChecks.h"
#include "tests/tools_abi/tools_abi_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{

namespace fs = std::filesystem;
using namespace OrvexToolsAbiTest;

// Adds nothing to its base; it only gives the speech tests a suite name of their own.
class SpeechExportsTest : public ToolsSessionTest
{
};

// The one message expected for every refusal in the record checks, whichever field was at fault.
constexpr const char16_t* kGeneric = u"Tool operation could not be completed.";

TEST_F(SpeechExportsTest, RecordsAreCheckedBeforeTheHandleIsResolved)
{
    auto list = Sized<OrvexToolsSpeechModelListDescriptor>();
    list.size = 31;
    auto settings = Sized<OrvexToolsSpeechSettingsDescriptor>();
    auto update = Sized<OrvexToolsSpeechSettingsUpdateArgs>();
    auto transcription = Sized<OrvexToolsSpeechTranscriptionSnapshotDescriptor>();
    // Zero stands for a host that never set the size; it is refused like the other wrong sizes
    // here.
    transcription.size = 0;
    auto captions = Sized<OrvexToolsSpeechLiveCaptionSnapshotDescriptor>();
    captions.size = 127;
    // Each with a stale handle: the record check answers first, with code 1.
    const Outcome refused[] = {
        Take(orvex_tools_speech_get_models(stale, &list)),
        Take(orvex_tools_speech_get_installed_models(stale, nullptr)),
        Take(orvex_tools_speech_get_settings(stale, nullptr)),
        Take(orvex_tools_speech_update_settings(stale, nullptr, &settings)),
        Take(orvex_tools_speech_update_settings(stale, &update, nullptr)),
        Take(orvex_tools_speech_get_transcription_snapshot(stale, &transcription)),
        Take(orvex_tools_speech_get_live_caption_snapshot(stale, &captions)),
    };
    for (const Outcome& outcome : refused)
    {
        EXPECT_EQ(outcome.code, OrvexToolsStatusInvalidArgument);
        EXPECT_EQ(outcome.message, kGeneric);
    }
    // This call uses the live handle, so the refusal can only come from the nonzero flags.
    update.flags = 1;
    EXPECT_EQ(Take(orvex_tools_speech_update_settings(tools, &update, &settings)).code,
              OrvexToolsStatusInvalidArgument);
    // The refused list call must leave the owner null, so a host has nothing to dispose after it.
    EXPECT_EQ(list.owner, nullptr);
    // With good records the stale handle is what fails.
    auto good = Sized<OrvexToolsSpeechSettingsDescriptor>();
    EXPECT_NE(Take(orvex_tools_speech_get_settings(stale, &good)).code, OrvexToolsStatusOk);
    EXPECT_EQ(good.owner, nullptr);
}

TEST_F(SpeechExportsTest, BeforeAnyWorkTheSnapshotsAreIdleAndStopped)
{
    auto transcription = Sized<OrvexToolsSpeechTranscriptionSnapshotDescriptor>();
    ASSERT_EQ(Take(orvex_tools_speech_get_transcription_snapshot(tools, &transcription)).code, OrvexToolsStatusOk);
    EXPECT_EQ(transcription.transcriptionId, 0u);
    EXPECT_EQ(transcription.state, 0u);
    EXPECT_EQ(transcription.active, 0u);
    EXPECT_EQ(Text(transcription.statusText), u"Idle");
    // Even an idle snapshot owns memory for its status text, so it has to be disposed although no
    // transcription ever ran.
    EXPECT_NE(transcription.owner, nullptr);
    orvex_tools_speech_transcription_snapshot_descriptor_dispose(&transcription);
    EXPECT_TRUE(IsAllZero(transcription));
    // The record is all zero by now, so a second dispose must do nothing.
    orvex_tools_speech_transcription_snapshot_descriptor_dispose(&transcription);

    auto captions = Sized<OrvexToolsSpeechLiveCaptionSnapshotDescriptor>();
    ASSERT_EQ(Take(orvex_tools_speech_get_live_caption_snapshot(tools, &captions)).code, OrvexToolsStatusOk);
    EXPECT_EQ(captions.state, 0u);
    EXPECT_EQ(captions.active, 0u);
    EXPECT_EQ(Text(captions.statusText), u"Stopped");
    orvex_tools_speech_live_caption_snapshot_descriptor_dispose(&captions);
    EXPECT_TRUE(IsAllZero(captions));

    // Cancelling with nothing to cancel is a success that does not read as a failure.
    const Outcome canceled = Take(orvex_tools_speech_cancel_active(tools));
    EXPECT_EQ(canceled.code, OrvexToolsStatusOk);
    EXPECT_EQ(canceled.message, u"Active speech transcription cancellation requested.");
    const Outcome noInstall = Take(orvex_tools_speech_cancel_model_install(tools));
    EXPECT_EQ(noInstall.code, OrvexToolsStatusOk);
    // The code is the same as for a real cancellation, so only the message tells a host that no
    // install was running.
    EXPECT_EQ(noInstall.message, u"No speech model install is active.");
}

TEST_F(SpeechExportsTest, TheCatalogIsListedInOrderAndOnlyInstalledModelsAsInstalled)
{
    auto list = Sized<OrvexToolsSpeechModelListDescriptor>();
    ASSERT_EQ(Take(orvex_tools_speech_get_models(tools, &list)).code, OrvexToolsStatusOk);
    ASSERT_GT(list.count, 0u);
    ASSERT_NE(list.models, nullptr);
    bool sawFastEnglish = false;
    for (std::uint32_t i = 0; i < list.count; ++i)
    {
        // Refers to memory owned by the list, so it must not be used after the list is disposed.
        const OrvexToolsSpeechModelDescriptor& model = list.models[i];
        // Each element carries its own size, just like a record passed in on its own.
        EXPECT_EQ(model.size, sizeof(model));
        EXPECT_GE(model.engine, 1u);
        EXPECT_LE(model.engine, 3u);
        // The entry is looked up by id instead of position, so the catalog can grow or be
        // reordered without breaking the test. The flag makes the test fail if the id is missing
        // altogether.
        if (Text(model.modelId) == u"fast-small-en-us-0-15")
        {
            sawFastEnglish = true;
            EXPECT_EQ(model.engine, 1u);
            EXPECT_EQ(model.state, 2u);
            EXPECT_EQ(Text(model.installPath), u"");
            EXPECT_EQ(Text(model.fileType), u"zip");
        }
    }
    EXPECT_TRUE(sawFastEnglish);
    // One element disposed first is harmless to the list's own dispose.
    orvex_tools_speech_model_descriptor_dispose(&list.models[0]);
    orvex_tools_speech_model_list_descriptor_dispose(&list);
    EXPECT_TRUE(IsAllZero(list));

    auto installed = Sized<OrvexToolsSpeechModelListDescriptor>();
    ASSERT_EQ(Take(orvex_tools_speech_get_installed_models(tools, &installed)).code, OrvexToolsStatusOk);
    // With nothing installed the call still succeeds and gives a null array, so a host must go by
    // count before it touches models.
    EXPECT_EQ(installed.count, 0u);
    EXPECT_EQ(installed.models, nullptr);
    orvex_tools_speech_model_list_descriptor_dispose(&installed);
}

TEST_F(SpeechExportsTest, SettingsRoundTripAndOutOfRangeValuesAreRefusedByTheTool)
{
    auto settings = Sized<OrvexToolsSpeechSettingsDescriptor>();
    ASSERT_EQ(Take(orvex_tools_speech_get_settings(tools, &settings)).code, OrvexToolsStatusOk);
    // The engine starts at 2 and the update below sets 1, so the later reads can tell a stored
    // change from the default.
    EXPECT_EQ(settings.defaultEngine, 2u);
    EXPECT_EQ(Text(settings.defaultFastModelId), u"fast-small-en-us-0-15");
    orvex_tools_speech_settings_descriptor_dispose(&settings);

    auto update = Sized<OrvexToolsSpeechSettingsUpdateArgs>();
    // Every value from here on is one the tool accepts. The refused updates below are copies of
    // this record with a bad value put in.
    update.defaultEngine = 1;
    update.defaultLanguage = 1;
    update.defaultSubtitleMode = 1;
    update.maxTempFileAgeDays = 3;
    // Any nonzero switch is stored as 1, so this 5 must be read back as 1.
    update.enableFast = 5;
    update.enableSmart = 1;
    // The literal is char16_t while the field uses the interface's own character type, so the
    // pointer has to be cast. The text is a literal and outlives the call.
    update.defaultFastModelId = reinterpret_cast<const OrvexToolsChar16*>(u"fast-small-en-us-0-15");
    update.defaultSmartModelId = reinterpret_cast<const OrvexToolsChar16*>(u"smart-bundled-tiny-en");
    auto updated = Sized<OrvexToolsSpeechSettingsDescriptor>();
    const Outcome accepted = Take(orvex_tools_speech_update_settings(tools, &update, &updated));
    // The message is UTF-16 and is narrowed unit by unit so that gtest can print it, which is good
    // enough for plain English text.
    ASSERT_EQ(accepted.code, OrvexToolsStatusOk) << std::string(accepted.message.begin(), accepted.message.end());
    EXPECT_EQ(updated.defaultEngine, 1u);
    EXPECT_EQ(updated.maxTempFileAgeDays, 3u);
    EXPECT_EQ(updated.enableFast, 1u);
    orvex_tools_speech_settings_descriptor_dispose(&updated);

    // Each pair holds an engine and a language with one bad value at a time: engine 0 with the
    // valid language 1, then the valid engine 1 with language 5.
    for (const auto& change : {std::pair{0, 1}, std::pair{1, 5}})
    {
        auto refused = update;
        refused.defaultEngine = change.first;
        refused.defaultLanguage = change.second;
        // A new record for each round, so that the null owner and the zero engine below speak for
        // this call alone.
        auto untouched = Sized<OrvexToolsSpeechSettingsDescriptor>();
        EXPECT_NE(Take(orvex_tools_speech_update_settings(tools, &refused, &untouched)).code, OrvexToolsStatusOk);
        EXPECT_EQ(untouched.owner, nullptr);
        EXPECT_EQ(untouched.defaultEngine, 0u);
    }
    // The third refusal: engine and language are valid again and only the subtitle mode, 4, is out
    // of range.
    auto mode = update;
    mode.defaultSubtitleMode = 4;
    auto untouched = Sized<OrvexToolsSpeechSettingsDescriptor>();
    EXPECT_NE(Take(orvex_tools_speech_update_settings(tools, &mode, &untouched)).code, OrvexToolsStatusOk);
    EXPECT_EQ(untouched.owner, nullptr);
    // The earlier dispose cleared this record, so it is sized anew before the settings are read
    // back. The engine must then be the 1 of the accepted update, neither the initial 2 nor the
    // refused 0.
    settings = Sized<OrvexToolsSpeechSettingsDescriptor>();
    ASSERT_EQ(Take(orvex_tools_speech_get_settings(tools, &settings)).code, OrvexToolsStatusOk);
    EXPECT_EQ(settings.defaultEngine, 1u) << "a refused update leaves the stored settings";
    orvex_tools_speech_settings_descriptor_dispose(&settings);
}

// A plain test without the fixture, since compiling a header needs no session.
TEST(SpeechHeader, CompilesAsC)
{
    const fs::path root = Orvex::Tests::TestSourceRoot();
    // With an empty root the include paths below would turn relative to the working directory, and
    // the compile would fail for a misleading reason.
    ASSERT_FALSE(root.empty());
    // The shell returns a nonzero status when cc is not found. The test is then skipped, because a
    // machine without a C compiler says nothing about the header.
    if (std::system("command -v cc >/dev/null 2>&1") != 0)
    {
        GTEST_SKIP() << "no C compiler on this machine";
    }
    // Receives what the compiler printed, so a failed check can show the errors themselves.
    std::string output;
    const int status = Orvex::Tests::CompileHeaderAsC(
        "orvex/tools/speech.h", {(root / "tools/include").string(), (root / "runtime/abi/include").string()}, output);
    EXPECT_EQ(status, 0) << output;
}

} // namespace
