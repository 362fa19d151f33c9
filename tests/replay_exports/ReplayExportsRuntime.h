#pragma once

// A runtime on a temporary workspace database with one collection, and the replay
// helpers the export tests share: the recorder start record, scenes, saving the
// replay settings with another folder and inputs, and starting and stopping recorders.

#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/lifecycle.h"
#include "orvex/runtime/replay.h"
#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace OrvexReplayExportsTest
{

using namespace OrvexLifecycleTest;

inline OrvexRuntimeReplayBufferConfig StartRecord(std::uint32_t recorderKind)
{
    OrvexRuntimeReplayBufferConfig config{};
    config.size = sizeof(config);
    config.recorder_kind = recorderKind;
    config.buffer_id = u"";
    config.storage_root = u"";
    config.feed.size = sizeof(config.feed);
    config.feed.kind = ORVEX_RUNTIME_DISPLAY_FEED_PROGRAM;
    return config;
}

class ReplayRuntime : public LifecycleRuntime
{
protected:
    virtual std::uint32_t LayoutWidth() const { return 1920; }
    virtual std::uint32_t LayoutHeight() const { return 1080; }

    void SetUp() override
    {
        LifecycleRuntime::SetUp();
        OrvexRuntimeCoreCollectionCreateArgs args{};
        args.size = sizeof(args);
        args.name = u"Studio";
        args.brandPrimaryColor = u"#112233";
        args.brandSecondaryColor = u"#445566";
        args.brandPrimaryTextColor = u"#FFFFFF";
        args.brandSecondaryTextColor = u"#000000";
        args.flags = ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP;
        args.initialLayoutWidth = LayoutWidth();
        args.initialLayoutHeight = LayoutHeight();
        args.functionalityLevel = 2;
        ASSERT_EQ(Code(orvex_runtime_core_create_collection(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
    }

    // The id of a scene of the workspace, made when there is none.
    std::u16string SceneId()
    {
        const auto first = [this]
        {
            OrvexRuntimeCoreDomainSnapshot snapshot{};
            snapshot.size = sizeof(snapshot);
            EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
            std::u16string id;
            if (snapshot.sceneCount > 0)
            {
                id.assign(snapshot.scenes[0].id.data, snapshot.scenes[0].id.length);
            }
            orvex_runtime_core_domain_snapshot_dispose(&snapshot);
            return id;
        };
        std::u16string id = first();
        if (id.empty())
        {
            OrvexRuntimeOwnedString collection{};
            OrvexRuntimeOwnedString layout{};
            EXPECT_EQ(Code(orvex_runtime_core_get_active_workspace_ids(runtime, &collection, &layout)),
                      ORVEX_RUNTIME_STATUS_SUCCESS);
            const std::u16string collectionId = OrvexAbiTest::Text(collection);
            orvex_runtime_owned_string_dispose(&collection);
            orvex_runtime_owned_string_dispose(&layout);
            OrvexRuntimeCoreChildNameArgs args{};
            args.size = sizeof(args);
            args.parentId = collectionId.c_str();
            args.name = u"Camera";
            EXPECT_EQ(Code(orvex_runtime_core_create_scene(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
            id = first();
        }
        return id;
    }

    // Saves the stored settings again with another recording folder (and inputs).
    // Set before SaveSettings: a folder switches instant replay on and saves into it.
    std::u16string instantReplayFolder;
    std::int64_t instantReplayMaximumSeconds = 0;
    // Set before SaveSettings: the collection's replay is on and a replay that starts
    // playing is taken to program.
    bool takeToOutput = false;

    void SaveSettings(const std::u16string& folder, const std::u16string& inputsText = {}, std::uint32_t width = 0,
                      std::uint32_t height = 0)
    {
        OrvexRuntimeReplaySettingsSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        ASSERT_EQ(Code(orvex_runtime_replay_get_settings(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        const auto text = [](const OrvexRuntimeTextView& view)
        { return view.data == nullptr ? std::u16string{} : std::u16string(view.data, view.length); };
        const std::u16string collection = text(snapshot.collection_id);
        const std::u16string playback = text(snapshot.playback_audio_source);
        const std::u16string primary = text(snapshot.master_audio_primary_bus);
        const std::u16string instant = text(snapshot.instant_replay_output_folder);
        const std::u16string inputs = inputsText.empty() ? text(snapshot.inputs) : inputsText;
        OrvexRuntimeReplaySettingsArgs args{};
        args.size = sizeof(args);
        args.width = width != 0 ? width : snapshot.width;
        args.height = height != 0 ? height : snapshot.height;
        args.fps_numerator = snapshot.fps_numerator;
        args.fps_denominator = snapshot.fps_denominator;
        args.quality = snapshot.quality;
        args.use_layout_settings = snapshot.use_layout_settings;
        args.buffer_seconds = snapshot.buffer_seconds;
        args.low_disk_reserve_bytes = snapshot.low_disk_reserve_bytes;
        args.pre_roll_seconds = snapshot.pre_roll_seconds;
        args.post_roll_seconds = snapshot.post_roll_seconds;
        args.event_id_digits = snapshot.event_id_digits;
        args.playback_audio_source = playback.c_str();
        args.master_audio_primary_bus = primary.c_str();
        args.quick_a_seconds = snapshot.quick_a_seconds;
        args.quick_b_seconds = snapshot.quick_b_seconds;
        args.quick_c_seconds = snapshot.quick_c_seconds;
        args.collection_id = collection.c_str();
        args.recording_folder = folder.c_str();
        args.inputs = inputs.c_str();
        args.next_slot = snapshot.next_slot;
        args.music_volume_percent = snapshot.music_volume_percent;
        args.automatically_take_to_output = takeToOutput ? 1u : 0u;
        args.replay_suite_enabled = takeToOutput ? 1u : 0u;
        const std::u16string instantFolder = instantReplayFolder.empty() ? instant : instantReplayFolder;
        args.instant_replay_enabled = instantReplayFolder.empty() ? 0 : 1;
        args.instant_replay_output_folder = instantFolder.c_str();
        args.instant_replay_maximum_seconds =
            instantReplayMaximumSeconds != 0 ? instantReplayMaximumSeconds : snapshot.instant_replay_maximum_seconds;
        orvex_runtime_replay_settings_snapshot_dispose(&snapshot);
        const Outcome saved = Take(orvex_runtime_replay_set_settings(runtime, &args));
        ASSERT_EQ(saved.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(saved.message.begin(), saved.message.end());
    }

    std::u16string Start(std::uint32_t recorderKind)
    {
        const OrvexRuntimeReplayBufferConfig config = StartRecord(recorderKind);
        return Take(orvex_runtime_replay_start_buffer(runtime, &config)).message;
    }

    std::u16string Stop(std::uint32_t recorderKind)
    {
        OrvexRuntimeReplayBufferControlArgs args{};
        args.size = sizeof(args);
        args.recorder_kind = recorderKind;
        args.buffer_id = u"";
        args.timeout_milliseconds = 20'000;
        return Take(orvex_runtime_replay_stop_buffer(runtime, &args)).message;
    }

    std::u16string RecordingFolder() const
    {
        const std::filesystem::path folder = std::filesystem::path(database.Folder()) / "replay";
        std::filesystem::create_directories(folder);
        return U16(folder.string());
    }
};

} // namespace OrvexReplayExportsTest
