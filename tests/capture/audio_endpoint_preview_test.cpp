// Endpoint previews and recordings against the private PulseAudio server: the tone
// played into its null sink is previewed through the sink's monitor and recorded
// through the private ALSA PCMs.

#include "runtime/session/ApplicationSession.h"
#include "runtime/session/AudioEndpointFileRecorderSession.h"
#include "runtime/session/AudioEndpointPreviewSession.h"
#include "tests/capture/support/CaptureServers.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace Orvex::Tests::Capture;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Orvex::Native::Audio::AudioEndpointFlow;

namespace
{

// Polls `ready` until it holds or the generous bound passes.
bool WaitFor(const std::function<bool()>& ready, std::chrono::milliseconds limit = 20s)
{
    // The steady clock keeps the deadline unaffected by changes to the system time. The condition
    // is tested before the deadline each round, so it runs at least once, and a state reached
    // during the last sleep still counts.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ready())
    {
        if (std::chrono::steady_clock::now() > end)
        {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// An audio block together with the buffer its view points into. The view holds a raw pointer to
// `samples`, so it is usable only while this object lives, and a copy's view would still point at
// the original's buffer.
struct Block
{
    std::vector<float> samples;
    OrvexRuntimeAudioBlockView view{};

    // Samples are interleaved 32-bit floats in a single plane, all set to `value`. A 480-frame
    // block of six channels holds 2880 floats, which is 11520 bytes with a stride of 24.
    Block(std::uint32_t frames, std::uint32_t channels, std::uint32_t rate, float value = 0.5f)
        : samples(static_cast<std::size_t>(frames) * channels, value)
    {
        // Each nested descriptor states its own size; the wave sink test below expects a block
        // with a different format size to be refused. Fields not set here stay zero from the `{}`
        // initializer, including the presentation time's value.
        view.size = sizeof view;
        view.format.size = sizeof view.format;
        view.format.sampleFormat = 1;
        view.format.sampleRate = rate;
        view.format.channelCount = channels;
        // Six channels need the named 5.1 constant; for other counts the channel count itself
        // serves as the layout value.
        view.format.speakerLayout = channels == 6 ? ORVEX_RUNTIME_SPEAKER_LAYOUT_5_1 : channels;
        view.format.planeCount = 1;
        view.format.bytesPerSample = 4;
        view.planes[0].size = sizeof view.planes[0];
        view.planes[0].data = samples.data();
        view.planes[0].byteLength = samples.size() * sizeof(float);
        view.planes[0].strideBytes = channels * 4;
        view.frameCount = frames;
        view.duration.size = sizeof view.duration;
        // Duration counts frames in units of 1/rate second, so 480 frames at 48000 Hz is 10 ms.
        view.duration.value = frames;
        view.duration.timebaseNumerator = 1;
        view.duration.timebaseDenominator = rate;
        view.presentationTime.size = sizeof view.presentationTime;
        view.presentationTime.timebaseNumerator = 1;
        view.presentationTime.timebaseDenominator = rate;
    }
};

std::vector<unsigned char> ReadBytes(const fs::path& path)
{
    // A file that cannot be opened yields an empty vector rather than an error, so callers check
    // the size before they slice the result.
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Reads a little-endian 32-bit value; `offset + 3` must lie inside `bytes`, as nothing checks it
// here.
std::uint32_t U32(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    // Bytes promote to signed int, so the top one is cast to unsigned first: shifting a value of
    // 128 or more by 24 would not fit a signed int.
    return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

// The header every recording begins with, for `dataBytes` bytes of samples.
std::vector<unsigned char> ExpectedHeader(std::uint32_t dataBytes)
{
    std::vector<unsigned char> header(44);
    // Writes the low `bytes` bytes of `value`, least significant first, whatever the byte order of
    // the host. For example, 48000 (0xBB80) becomes 80 BB 00 00.
    auto put = [&](std::size_t at, std::uint32_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
        {
            header[at + i] = static_cast<unsigned char>(value >> (8 * i));
        }
    };
    std::memcpy(header.data(), "RIFF", 4);
    // The RIFF size leaves out the first 8 bytes of the file: 44 + data - 8 is data + 36. With
    // 3840 data bytes it reads 3876.
    put(4, dataBytes + 36, 4);
    std::memcpy(header.data() + 8, "WAVEfmt ", 8);
    put(16, 16, 4);
    // Format tag 3 is IEEE float. The fields after it follow from stereo at 48000 Hz: a frame is 2
    // x 4 = 8 bytes, and a second is 48000 x 8 = 384000 bytes.
    put(20, 3, 2);
    put(22, 2, 2);
    put(24, 48000, 4);
    put(28, 384000, 4);
    put(32, 8, 2);
    put(34, 32, 2);
    std::memcpy(header.data() + 36, "data", 4);
    put(40, dataBytes, 4);
    return header;
}

// What the staged ffprobe reads of a file's first stream.
std::string Probe(const fs::path& file)
{
    // Found relative to the running test executable, so the current working directory does not
    // matter.
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "Tools/ffmpeg/ffprobe";
    // The quotes keep paths with spaces whole. Error output is merged into the result, so a failed
    // probe shows its reason in the test's comparison.
    const std::string command = "'" + program.string() +
                                "' -v error -show_entries stream=codec_name,sample_rate,channels -of csv=p=0 '" +
                                file.string() + "' 2>&1";
    std::string output;
    // If the pipe cannot be opened the result is an empty string, which then fails the caller's
    // comparison.
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        {
            output += buffer;
        }
        ::pclose(pipe);
    }
    return output;
}

// Gives each test an empty folder of its own and deletes it afterwards, even when a fatal
// assertion ended the test early.
class AudioEndpointPreviewFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id separates simultaneous runs and the test name separates tests within one
        // run. A folder left by an earlier process with the same id is cleared before use.
        folder = fs::temp_directory_path() / ("orvex-endpoint-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
};

} // namespace

// Drives the meter sink by hand, with no capture running. The steps build on one another: totals,
// flags and status carry over from one call to the next, so reordering them changes the expected
// values.
TEST(AudioEndpointPreviewMeter, ReportsAndAdmissionsFollowTheStateTable)
{
    AudioEndpointPreviewSession::MeterSink sink(L"p1", AudioEndpointFlow::Output, L"dev", false);
    auto snapshot = sink.Snapshot();
    EXPECT_EQ(snapshot.statusText, L"Starting output preview.");
    // Before any block arrives the meter already shows two channels at the -120 dB floor.
    ASSERT_EQ(snapshot.meter.channels.size(), 2u);
    EXPECT_EQ(snapshot.meter.identity, L"p1");
    EXPECT_FLOAT_EQ(snapshot.meter.channels[1].peakDb, -120.0f);
    EXPECT_EQ(snapshot.meter.clock.position.timebaseDenominator, 1000000000u);

    Orvex::Native::Runtime::Providers::SourceProviderResult failure;
    failure.code = ORVEX_RUNTIME_STATUS_FAILED;
    failure.nativeCode = 77;
    sink.ReportDegraded(failure);
    snapshot = sink.Snapshot();
    EXPECT_EQ(snapshot.statusText, L"Output preview is trying to reconnect.");
    EXPECT_TRUE(snapshot.degraded);
    EXPECT_FALSE(snapshot.active);
    EXPECT_EQ(snapshot.nativeCode, 77u);

    // A six-channel block replaces the two silent channels and clears the problem.
    Block six(480, 6, 48000);
    EXPECT_EQ(sink.SubmitAudioBlock(six.view, nullptr), ORVEX_RUNTIME_QUEUE_ADMITTED);
    snapshot = sink.Snapshot();
    EXPECT_EQ(snapshot.statusText, L"Output preview active.");
    EXPECT_TRUE(snapshot.active);
    EXPECT_FALSE(snapshot.degraded);
    EXPECT_EQ(snapshot.nativeCode, 0u);
    EXPECT_EQ(snapshot.meter.channels.size(), 6u);
    EXPECT_EQ(snapshot.frameTotal, 480u);
    EXPECT_EQ(snapshot.blockTotal, 1u);

    // One admission report and the state expected after it; `events` and `word` are running
    // values, not the effect of this row alone.
    struct Case
    {
        OrvexRuntimeQueueAdmission admission;
        std::uint32_t flags;
        std::uint64_t events;
        bool active;
        bool degraded;
        const wchar_t* text;
        std::uint32_t word;
    };
    // Rows run in order on the same sink. An admitted report adds neither an event nor its 0x40
    // flag. The others accumulate: 0x10, then 0x10 | 0x20 = 0x30, then 0x30 | 0x01 = 0x31. Only
    // the closed queue makes the preview inactive.
    const Case cases[] = {
        {ORVEX_RUNTIME_QUEUE_ADMITTED, 0x40, 0, true, false, L"Output preview active.", 0},
        {ORVEX_RUNTIME_QUEUE_INVALID, 0x10, 1, true, true, L"Output preview had an audio problem.", 0x10},
        {ORVEX_RUNTIME_QUEUE_FULL, 0x20, 2, true, true, L"Output preview had an audio problem.", 0x30},
        {ORVEX_RUNTIME_QUEUE_CLOSED, 0x01, 3, false, true, L"Output preview stopped.", 0x31},
    };
    for (const Case& c : cases)
    {
        sink.RecordAdmission(c.admission, c.flags);
        snapshot = sink.Snapshot();
        EXPECT_EQ(snapshot.admissionEvents, c.events) << c.admission;
        EXPECT_EQ(snapshot.active, c.active) << c.admission;
        EXPECT_EQ(snapshot.degraded, c.degraded) << c.admission;
        EXPECT_EQ(snapshot.statusText, c.text) << c.admission;
        EXPECT_EQ(snapshot.meter.reserved, c.word) << c.admission;
    }
    // The next block's meter drops the recorded flags; a stop silences the meter.
    EXPECT_EQ(sink.SubmitAudioBlock(six.view, nullptr), ORVEX_RUNTIME_QUEUE_ADMITTED);
    EXPECT_EQ(sink.Snapshot().meter.reserved, 0u);
    EXPECT_EQ(sink.Snapshot().statusText, L"Output preview active.");
    sink.ReportStopped();
    snapshot = sink.Snapshot();
    EXPECT_EQ(snapshot.statusText, L"Output preview stopped.");
    EXPECT_EQ(snapshot.meter.channels.size(), 2u);
    // Stopping resets the channels but keeps the totals: two admitted blocks of 480 frames make
    // 960, and the admission reports added none.
    EXPECT_EQ(snapshot.frameTotal, 960u);
    sink.ReportFailed(failure);
    EXPECT_EQ(sink.Snapshot().statusText, L"Output preview could not start.");
}

TEST(AudioEndpointPreviewMeter, LabelsNameTheEndpointKind)
{
    struct Case
    {
        AudioEndpointFlow flow;
        bool application;
        const wchar_t* starting;
        const wchar_t* active;
    };
    // The application flag takes precedence over the flow: the second case is an output endpoint,
    // yet its texts speak of application audio.
    for (const Case& c : {Case{AudioEndpointFlow::Input, false, L"Starting input preview.", L"Input preview active."},
                          Case{AudioEndpointFlow::Output, true, L"Starting application audio preview.",
                               L"Application audio preview active."}})
    {
        AudioEndpointPreviewSession::MeterSink sink(L"p", c.flow, L"", c.application);
        EXPECT_EQ(sink.StartingStatusText(), c.starting);
        EXPECT_EQ(sink.ActiveStatusText(), c.active);
    }
}

TEST(AudioEndpointPreviewCapture, ASinkMonitorPlayingAToneReadsActiveWithTheTonesLevel)
{
    // Declared before the preview, so it is destroyed after it and the tone's process object
    // outlasts the capture.
    ChildProcess player = PlayTone();
    AudioEndpointPreviewSession preview(L"monitor", AudioEndpointFlow::Output, L"", false, 0);
    ASSERT_TRUE(preview.Start().Succeeded());
    EXPECT_FALSE(preview.Start().Succeeded()) << "a running preview started twice";
    // The monitor may begin with silence: wait for the tone's level on the left.
    ASSERT_TRUE(WaitFor(
        [&]
        {
            const auto s = preview.Snapshot();
            // The channel count is checked before indexing, because a snapshot's channel list
            // changes size with the audio it describes.
            return s.active && s.meter.channels.size() == 2 && s.meter.channels[0].peakDb > -12.0f;
        }))
        << "the tone never showed on the meter";
    const auto snapshot = preview.Snapshot();
    EXPECT_EQ(snapshot.statusText, L"Output preview active.");
    // The tone is on the left channel only, so a quiet right channel shows that the channels are
    // neither mixed nor swapped.
    EXPECT_LT(snapshot.meter.channels[1].peakDb, -60.0f);
    EXPECT_GT(snapshot.blockTotal, 0u);
    // Holds as long as every counted block carries at least one frame.
    EXPECT_GE(snapshot.frameTotal, snapshot.blockTotal);
    preview.Stop();
    EXPECT_FALSE(preview.Running());
    EXPECT_EQ(preview.Snapshot().statusText, L"Output preview stopped.");
    EXPECT_FLOAT_EQ(preview.Snapshot().meter.channels[0].peakDb, -120.0f);
}

TEST(AudioEndpointPreviewCapture, AnUnknownInputDeviceReadsReconnectingWithItsCode)
{
    PulseAudioHome();
    AudioEndpointPreviewSession preview(L"missing", AudioEndpointFlow::Input, L"orvex_no_such_pcm", false, 0);
    // Starting succeeds even though the device does not exist; the problem appears later in the
    // snapshot, hence the wait for `degraded`.
    ASSERT_TRUE(preview.Start().Succeeded());
    ASSERT_TRUE(WaitFor([&] { return preview.Snapshot().degraded; }));
    const auto snapshot = preview.Snapshot();
    EXPECT_EQ(snapshot.statusText, L"Input preview is trying to reconnect.");
    EXPECT_FALSE(snapshot.active);
    // A stop while reconnecting reads stopped, not failed.
    preview.Stop();
    EXPECT_EQ(preview.Snapshot().statusText, L"Input preview stopped.");
    EXPECT_FALSE(preview.Snapshot().degraded);
}

TEST_F(AudioEndpointPreviewFiles, ARecordingOfTheStereoPcmIsAFloatWaveFileInNewFolders)
{
    ChildProcess player = PlayTone();
    // Neither "a" nor "b" exists yet, so the recorder has to create both levels.
    const fs::path path = folder / "a" / "b" / "take.wav";
    // The PCM name is widened one character at a time, which is enough for plain ASCII names.
    AudioEndpointFileRecorderSession recorder(L"rec", std::wstring(kStereoPcm, kStereoPcm + std::strlen(kStereoPcm)),
                                              path, false);
    ASSERT_FALSE(recorder.Start().Failed());
    // 48000 frames of 8 bytes, halved, is 192000 bytes: half a second of audio.
    ASSERT_TRUE(WaitFor([&] { return recorder.Sink().DataBytes() >= 48000 * 8 / 2; }));
    const auto stopped = recorder.Stop();
    EXPECT_FALSE(stopped.Failed()) << std::string(stopped.result.message.begin(), stopped.result.message.end());
    const auto bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 44u);
    // The expected header is built from the real file length, so both size fields must account for
    // everything after byte 44.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 44),
              ExpectedHeader(static_cast<std::uint32_t>(bytes.size() - 44)));
    EXPECT_EQ(Probe(path), "pcm_f32le,48000,2\n");
}

TEST_F(AudioEndpointPreviewFiles, AMonoDeviceLeavesOnlyTheHeaderAndStopReportsTheRefusedBlock)
{
    ChildProcess player = PlayTone();
    const fs::path path = folder / "mono.wav";
    {
        // The existing content is 60 bytes, longer than a bare header, so any of it left in place
        // would show in the final comparison. The temporary stream closes at the end of the
        // statement, before the recorder opens the path.
        std::ofstream(path) << "an older file, longer than a wave header of forty-four bytes";
    }
    AudioEndpointFileRecorderSession recorder(L"rec-mono", std::wstring(kMonoPcm, kMonoPcm + std::strlen(kMonoPcm)),
                                              path, false);
    ASSERT_FALSE(recorder.Start().Failed());
    // The start succeeds and the refusal comes only once audio flows, so the test waits for the
    // recorded failure before stopping.
    ASSERT_TRUE(WaitFor([&] { return recorder.FailureStatus().Failed(); }));
    const auto stopped = recorder.Stop();
    EXPECT_EQ(stopped.result.code, RuntimeCode::Failed);
    // The expected text goes through the same sanitizer as the reported one, so the test does not
    // depend on what the sanitizer changes.
    EXPECT_EQ(stopped.result.message,
              SanitizeUserVisibleRuntimeText(L"Audio endpoint recording sink rejected a captured audio block."));
    EXPECT_EQ(stopped.detail, L"rec-mono");
    EXPECT_EQ(ReadBytes(path), ExpectedHeader(0));
}

TEST_F(AudioEndpointPreviewFiles, TheWaveSinkWritesOnlyItsOwnFormatAndStopsAtThe32BitSize)
{
    const fs::path path = folder / "direct.wav";
    AudioEndpointFileRecorderSession::WaveFloatSink sink(path);
    ASSERT_FALSE(sink.Open().Failed());
    // Opening alone puts a complete header for zero samples on disk, readable while the sink is
    // still open.
    EXPECT_EQ(ReadBytes(path), ExpectedHeader(0));

    Block good(480, 2, 48000, 0.25f);
    struct Case
    {
        const char* name;
        std::function<void(Block&)> spoil;
    };
    // Each entry spoils one field of an otherwise valid block, and the loop builds a fresh block
    // each time, so a wrong result points to a single field.
    const Case refused[] = {
        {"44.1 kHz", [](Block& b) { b.view.format.sampleRate = 44100; }},
        {"mono", [](Block& b) { b.view.format.channelCount = 1; }},
        {"16-bit", [](Block& b) { b.view.format.sampleFormat = 2; }},
        {"descriptor size", [](Block& b) { b.view.format.size = 24; }},
        {"no data", [](Block& b) { b.view.planes[0].data = nullptr; }},
        {"no bytes", [](Block& b) { b.view.planes[0].byteLength = 0; }},
    };
    for (const Case& c : refused)
    {
        Block block(480, 2, 48000);
        c.spoil(block);
        EXPECT_EQ(sink.SubmitAudioBlock(block.view, nullptr), ORVEX_RUNTIME_QUEUE_INVALID) << c.name;
    }
    EXPECT_EQ(sink.SubmitAudioBlock(good.view, nullptr), ORVEX_RUNTIME_QUEUE_ADMITTED);
    // Exactly one block, 3840 bytes, is counted, so the refused ones left nothing behind.
    EXPECT_EQ(sink.DataBytes(), 480u * 8);
    ASSERT_FALSE(sink.Close().Failed());
    auto bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 44u + 480 * 8);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 44), ExpectedHeader(480 * 8));
    float first = 0.0f;
    std::memcpy(&first, bytes.data() + 44, 4);
    EXPECT_FLOAT_EQ(first, 0.25f);
    EXPECT_EQ(sink.SubmitAudioBlock(good.view, nullptr), ORVEX_RUNTIME_QUEUE_INVALID) << "written after close";

    // A file one block short of the limit takes that block and refuses the next.
    const fs::path full = folder / "full.wav";
    AudioEndpointFileRecorderSession::WaveFloatSink limit(full);
    ASSERT_FALSE(limit.Open().Failed());
    // The largest data size whose RIFF size, data + 36, still fits in 32 bits: 4294967259.
    const std::uint32_t room = 4294967295u - 36u;
    // Moving the count spares the test from submitting about four gigabytes of blocks. It starts
    // at 4294967259 - 3840 = 4294963419, so one block lands exactly on the limit.
    limit.SetDataBytesForTesting(room - 480 * 8);
    EXPECT_EQ(limit.SubmitAudioBlock(good.view, nullptr), ORVEX_RUNTIME_QUEUE_ADMITTED);
    EXPECT_EQ(limit.SubmitAudioBlock(good.view, nullptr), ORVEX_RUNTIME_QUEUE_FULL);
    // The refused block leaves the count unchanged: a block that does not fit is turned away
    // whole, not cut short.
    EXPECT_EQ(limit.DataBytes(), room);
    ASSERT_FALSE(limit.Close().Failed());
    bytes = ReadBytes(full);
    EXPECT_EQ(U32(bytes, 4), 4294967295u);
    EXPECT_EQ(U32(bytes, 40), room);
}

TEST_F(AudioEndpointPreviewFiles, AFolderThatCannotBeMadeFailsTheStartWithoutAWorker)
{
    {
        // A regular file takes the name that the recorder needs as a folder, so creating the
        // folder must fail.
        std::ofstream(folder / "plain") << "x";
    }
    AudioEndpointFileRecorderSession recorder(L"rec", L"", folder / "plain" / "take.wav", false);
    const auto started = recorder.Start();
    EXPECT_EQ(started.result.code, RuntimeCode::InvalidArgument);
    EXPECT_EQ(started.result.message,
              SanitizeUserVisibleRuntimeText(L"Audio endpoint recording output folder could not be created."));
    // The detail names the folder that could not be made, not the recording's path.
    EXPECT_EQ(started.detail, (folder / "plain").wstring());
    EXPECT_NE(started.nativeCode, 0u);
    EXPECT_FALSE(recorder.Running());

    // A stop right after a start leaves a valid empty recording.
    AudioEndpointFileRecorderSession quick(L"quick", std::wstring(kStereoPcm, kStereoPcm + std::strlen(kStereoPcm)),
                                           folder / "quick.wav", false);
    PulseAudioHome();
    ASSERT_FALSE(quick.Start().Failed());
    quick.Stop();
    const auto bytes = ReadBytes(folder / "quick.wav");
    // Audio may or may not have arrived before the stop, so a bare header is enough and the header
    // is checked against whatever length resulted.
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 44),
              ExpectedHeader(static_cast<std::uint32_t>(bytes.size() - 44)));
}

TEST_F(AudioEndpointPreviewFiles, TheSessionFinalizesItsRecordingsWhenItShutsDown)
{
    ChildProcess player = PlayTone();
    const fs::path path = folder / "kept" / "shutdown.wav";
    {
        // The session lives in this inner scope and the recording is never stopped explicitly, so
        // leaving the scope is what has to finalize the file.
        ApplicationSessionTables tables;
        AppendAudioEndpointPreviewSessionRows(tables);
        ApplicationSession session({}, std::move(tables));
        const std::wstring pcm(kStereoPcm, kStereoPcm + std::strlen(kStereoPcm));
        // Previews listen through the mix graph's session, which this one does not run.
        EXPECT_EQ(session.StartAudioEndpointPreview(L"p", 2, pcm, false, 0, 0).code, RuntimeCode::Failed);
        ASSERT_TRUE(session.StartAudioEndpointRecording(L"rec", pcm, path, false, 0).Succeeded());
        // Existence is tested first because `file_size` throws for a missing file. The threshold
        // is the header plus 48000 bytes, which is 6000 frames or an eighth of a second.
        ASSERT_TRUE(WaitFor([&] { return fs::exists(path) && fs::file_size(path) > 44 + 48000; }));
    }
    // Only the final header describes the samples written.
    const auto bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 44u + 48000);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 44),
              ExpectedHeader(static_cast<std::uint32_t>(bytes.size() - 44)));
}
