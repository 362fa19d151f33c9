#pragma once

// Recordings made through the runtime's exports and read back from their files: the
// recorder's snapshot, waiting on it, sound files made with ffmpeg, sound sources in
// scenes, and the level and pitch of a decoded track.

#include "orvex/runtime/audio.h"
#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/replay.h"
#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"
#include "tests/replay/ReplayMediaProbe.h"
#include "tests/replay_exports/ReplayExportsRuntime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace OrvexReplayExportsTest
{

// A recorder started through the export records its input into segments that ffprobe
// reads frame for frame beside their indexes, takes marks while it records, and
// finishes its files when it stops.
class ReplayRecordingEndToEnd : public ReplayRuntime
{
public:
    struct Segment
    {
        std::filesystem::path path;
        std::uint64_t videoFrames = 0;
        std::int64_t start = 0;
        std::int64_t end = 0;
    };

protected:
    // A small layout: the CPU renderer composes it every frame beside the recordings.
    std::uint32_t LayoutWidth() const override { return 1280; }
    std::uint32_t LayoutHeight() const override { return 720; }

    struct Recorder
    {
        std::uint32_t state = 0;
        std::u16string error;
        std::uint64_t capturedFrames = 0;
        std::vector<Segment> segments;
    };

    Recorder Read(std::uint32_t recorderKind)
    {
        OrvexRuntimeReplayBufferSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        snapshot.recorder_kind = recorderKind;
        Recorder recorder;
        if (Code(orvex_runtime_replay_get_buffer_snapshot(runtime, &snapshot)) != ORVEX_RUNTIME_STATUS_SUCCESS)
        {
            return recorder;
        }
        recorder.state = snapshot.state;
        recorder.error = std::u16string(snapshot.error_message.data, snapshot.error_message.length);
        recorder.capturedFrames = snapshot.captured_video_frames;
        for (std::uint64_t i = 0; i < snapshot.segment_view_count; ++i)
        {
            const OrvexRuntimeReplayBufferSegmentView& view = snapshot.segments[i];
            const std::u16string path(view.file_path.data, view.file_path.length);
            recorder.segments.push_back({std::filesystem::path(std::string(path.begin(), path.end())),
                                         view.video_frame_count, view.start_timestamp_ns, view.end_timestamp_ns});
        }
        orvex_runtime_replay_buffer_snapshot_dispose(&snapshot);
        return recorder;
    }

    template <typename Condition> static bool WaitFor(Condition condition)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() >= until)
            {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // A 48 kHz stereo WAV of `seconds` made by ffmpeg from a lavfi source description.
    std::filesystem::path MakeSound(const std::string& name, const std::wstring& lavfi)
    {
        namespace Process = Orvex::Platform::Process;
        const std::filesystem::path file = std::filesystem::path(database.Folder()) / (name + ".wav");
        Process::ProcessRunRequest make;
        make.executable = ORVEX_TEST_FFMPEG_PROGRAM;
        make.workingDirectory = file.parent_path();
        make.arguments = {L"-v", L"error", L"-nostdin", L"-y",  L"-f", L"lavfi",      L"-i",
                          lavfi, L"-ar",   L"48000",    L"-ac", L"2",  file.wstring()};
        make.timeoutMilliseconds = 60'000;
        Process::Run(make);
        EXPECT_TRUE(std::filesystem::is_regular_file(file)) << name;
        return file;
    }

    std::u16string ActiveLayoutId()
    {
        OrvexRuntimeOwnedString collection{};
        OrvexRuntimeOwnedString layout{};
        EXPECT_EQ(Code(orvex_runtime_core_get_active_workspace_ids(runtime, &collection, &layout)),
                  ORVEX_RUNTIME_STATUS_SUCCESS);
        const std::u16string id = OrvexAbiTest::Text(layout);
        orvex_runtime_owned_string_dispose(&collection);
        orvex_runtime_owned_string_dispose(&layout);
        return id;
    }

    std::u16string ActiveCollectionId()
    {
        OrvexRuntimeOwnedString collection{};
        OrvexRuntimeOwnedString layout{};
        EXPECT_EQ(Code(orvex_runtime_core_get_active_workspace_ids(runtime, &collection, &layout)),
                  ORVEX_RUNTIME_STATUS_SUCCESS);
        const std::u16string id = OrvexAbiTest::Text(collection);
        orvex_runtime_owned_string_dispose(&collection);
        orvex_runtime_owned_string_dispose(&layout);
        return id;
    }

    // The id of the scene or source of the workspace named `name`; empty when none is.
    std::u16string IdNamed(const std::u16string& name, bool source)
    {
        OrvexRuntimeCoreDomainSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        const auto text = [](const OrvexRuntimeTextView& view) { return std::u16string(view.data, view.length); };
        std::u16string id;
        if (source)
        {
            for (std::uint64_t i = 0; i < snapshot.sourceCount && id.empty(); ++i)
            {
                id = text(snapshot.sources[i].name) == name ? text(snapshot.sources[i].id) : u"";
            }
        }
        else
        {
            for (std::uint64_t i = 0; i < snapshot.sceneCount && id.empty(); ++i)
            {
                id = text(snapshot.scenes[i].name) == name ? text(snapshot.scenes[i].id) : u"";
            }
        }
        orvex_runtime_core_domain_snapshot_dispose(&snapshot);
        return id;
    }

    // A scene of its own beside the first one.
    std::u16string NewScene(const std::u16string& name)
    {
        const std::u16string collection = ActiveCollectionId();
        OrvexRuntimeCoreChildNameArgs args{};
        args.size = sizeof(args);
        args.parentId = collection.c_str();
        args.name = name.c_str();
        EXPECT_EQ(Code(orvex_runtime_core_create_scene(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
        return IdNamed(name, false);
    }

    // A looping sound source playing `file` in `scene`; its id.
    std::u16string AddSound(const std::u16string& scene, const std::u16string& name, const std::filesystem::path& file)
    {
        const std::u16string layoutId = ActiveLayoutId();
        const std::u16string path = U16(file.string());
        std::vector<OrvexRuntimeCoreSourceSettingArg> settings(2);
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
        OrvexRuntimeCoreSourceInSceneCreateSettingsArgs source{};
        source.size = sizeof(source);
        source.sceneId = scene.c_str();
        source.layoutId = layoutId.c_str();
        source.sourceType = u"Audio";
        source.name = name.c_str();
        source.enabled = 1;
        source.settings = settings.data();
        source.settingCount = settings.size();
        const Outcome created = Take(orvex_runtime_core_create_source_in_scene_with_settings(runtime, &source));
        EXPECT_EQ(created.code, ORVEX_RUNTIME_STATUS_SUCCESS)
            << std::string(created.message.begin(), created.message.end());
        return IdNamed(name, true);
    }

    std::uint64_t SubmittedAudioFrames()
    {
        OrvexRuntimeAudioGraphSnapshot graph{};
        graph.size = sizeof(graph);
        std::uint64_t frames = 0;
        if (Code(orvex_runtime_audio_get_graph_snapshot(runtime, &graph)) == ORVEX_RUNTIME_STATUS_SUCCESS)
        {
            frames = graph.submittedFrames;
        }
        orvex_runtime_audio_graph_snapshot_dispose(&graph);
        return frames;
    }

    // The frames the graph has taken from one source's input; 0 while it has not joined.
    std::uint64_t SubmittedFramesOf(const std::u16string& sourceId)
    {
        OrvexRuntimeAudioGraphSnapshot graph{};
        graph.size = sizeof(graph);
        std::uint64_t frames = 0;
        if (Code(orvex_runtime_audio_get_graph_snapshot(runtime, &graph)) == ORVEX_RUNTIME_STATUS_SUCCESS)
        {
            for (std::uint64_t i = 0; i < graph.inputCount; ++i)
            {
                const OrvexRuntimeTextView id = graph.inputs[i].id;
                if (std::u16string(id.data == nullptr ? u"" : id.data, id.length) == sourceId)
                {
                    frames = graph.inputs[i].submittedFrames;
                }
            }
        }
        orvex_runtime_audio_graph_snapshot_dispose(&graph);
        return frames;
    }

    // Records until the graph has taken sound and `frames` more frames are captured,
    // then stops; the recorder's state after the stop.
    Recorder RecordWhileSounding(std::uint64_t frames)
    {
        EXPECT_TRUE(WaitFor([&] { return SubmittedAudioFrames() > 0; })) << "no source played";
        const std::uint64_t from = Read(1).capturedFrames;
        EXPECT_TRUE(WaitFor([&] { return Read(1).capturedFrames >= from + frames || Read(1).state != 3; }));
        const Recorder recording = Read(1);
        EXPECT_EQ(recording.state, 3u) << std::string(recording.error.begin(), recording.error.end());
        EXPECT_EQ(Stop(1), u"");
        return Read(1);
    }

    static std::u16string InputsText(const std::vector<std::pair<std::u16string, std::u16string>>& scenesAndSounds)
    {
        std::u16string text = u"[";
        for (std::size_t k = 0; k < scenesAndSounds.size(); ++k)
        {
            const auto& [scene, sound] = scenesAndSounds[k];
            text += (k == 0 ? u"" : u",") + std::u16string(u"{\"Slot\":") + U16(std::to_string(k + 1)) +
                    u",\"SceneId\":\"" + scene + u"\",\"AudioSourceId\":\"" + sound + u"\",\"StorageFolder\":\"\"}";
        }
        return text + u"]";
    }
};

// The left channel of a decoded track from where its sound begins: its frequency by
// zero crossings over half a second, its peak and its median level.
struct Tone
{
    std::size_t frames = 0;
    double frequency = 0.0;
    float peak = 0.0f;
    float median = 0.0f;
    // The median of the samples that sound, blocks a loaded machine dropped left out.
    float soundingMedian = 0.0f;
};

inline Tone Analyse(const std::vector<float>& interleaved)
{
    Tone tone;
    tone.frames = interleaved.size() / 2;
    std::size_t first = tone.frames;
    for (std::size_t i = 0; i < tone.frames; ++i)
    {
        tone.peak = std::max(tone.peak, std::abs(interleaved[2 * i]));
        if (first == tone.frames && std::abs(interleaved[2 * i]) > 0.01f)
        {
            first = i;
        }
    }
    if (first < tone.frames)
    {
        std::vector<float> left;
        for (std::size_t i = first; i < tone.frames; ++i)
        {
            left.push_back(interleaved[2 * i]);
        }
        std::vector<float> sounding;
        std::copy_if(left.begin(), left.end(), std::back_inserter(sounding),
                     [](float sample) { return std::abs(sample) > 0.01f; });
        std::nth_element(left.begin(), left.begin() + left.size() / 2, left.end());
        tone.median = left[left.size() / 2];
        std::nth_element(sounding.begin(), sounding.begin() + sounding.size() / 2, sounding.end());
        tone.soundingMedian = sounding[sounding.size() / 2];
    }
    constexpr std::size_t kWindow = 24'000;
    if (first + kWindow > tone.frames)
    {
        return tone;
    }
    std::size_t crossings = 0;
    for (std::size_t i = first + 1; i < first + kWindow; ++i)
    {
        crossings += (interleaved[2 * (i - 1)] < 0.0f) != (interleaved[2 * i] < 0.0f) ? 1 : 0;
    }
    // Two crossings a period over half a second.
    tone.frequency = static_cast<double>(crossings);
    return tone;
}

} // namespace OrvexReplayExportsTest
