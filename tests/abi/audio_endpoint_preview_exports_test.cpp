// The endpoint preview and recording exports through the shared library: record
// contracts checked before the handle, unknown ids, replacing a preview, reading and
// disposing its snapshot, and a recording's file in folders it made.

#include "orvex/runtime/audio.h"

#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace OrvexLifecycleTest;
using namespace OrvexAbiTest;
namespace fs = std::filesystem;

// The contract texts name the interface, which the status wording filter keeps from
// the user.
constexpr const char16_t* kContractRefusal = u"Request could not be completed.";
// No such PCM exists, so its capture keeps reconnecting.
constexpr const char16_t* kMissingDevice = u"orvex_missing_pcm";

// A null view becomes an empty string, since building a std::u16string from a null pointer with a
// length is not allowed. Otherwise exactly length units are copied, so the view needs no
// terminator and the result stays usable after the snapshot it came from is disposed.
std::u16string Read(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

// The record starts zeroed, so a test that sets one field out of contract changes nothing else. It
// keeps the id as a bare pointer, so the text must outlive the call made with it; the callers here
// pass literals or null.
OrvexRuntimeAudioEndpointPreviewArgs PreviewArgs(const char16_t* id, std::uint32_t flow = 2)
{
    OrvexRuntimeAudioEndpointPreviewArgs args{};
    args.size = sizeof(args);
    args.previewId = id;
    args.flow = flow;
    args.endpointId = kMissingDevice;
    return args;
}

class AudioEndpointPreviewExports : public LifecycleRuntime
{
protected:
    // Clearing the record also drops the owner of an earlier read without releasing it, so a
    // record that was filled must be disposed before it is passed here again. After a success the
    // caller owns the snapshot and disposes it.
    Outcome Snapshot(const char16_t* id, OrvexRuntimeAudioEndpointPreviewSnapshot& record)
    {
        record = {};
        // The size is set again after the clearing, because the export refuses a record whose size
        // is not the one it expects.
        record.size = sizeof(record);
        return Take(orvex_runtime_audio_endpoint_preview_get_snapshot(runtime, id, &record));
    }
};

TEST_F(AudioEndpointPreviewExports, RecordsOutOfContractAreRefusedBeforeTheHandle)
{
    // The call takes the handle as a parameter so that one misuse can be run against a live
    // runtime and against no runtime at all.
    struct Case
    {
        const char* name;
        std::function<OrvexRuntimeStatus(OrvexRuntimeHandle)> call;
    };
    // Each lambda builds its own record when called, so the run with the second handle does not
    // see anything the first run left behind.
    const std::vector<Case> cases = {
        {"start without a record",
         [](OrvexRuntimeHandle h) { return orvex_runtime_audio_endpoint_preview_start(h, nullptr); }},
        {"start of another size",
         [](OrvexRuntimeHandle h)
         {
             auto args = PreviewArgs(u"p");
             // The helper has already set the right size, id and flow, which leaves the size as
             // the only thing to refuse.
             args.size = 47;
             return orvex_runtime_audio_endpoint_preview_start(h, &args);
         }},
        {"start without an id",
         [](OrvexRuntimeHandle h)
         {
             auto args = PreviewArgs(nullptr);
             return orvex_runtime_audio_endpoint_preview_start(h, &args);
         }},
        {"start with flags",
         [](OrvexRuntimeHandle h)
         {
             auto args = PreviewArgs(u"p");
             args.flags = 1;
             return orvex_runtime_audio_endpoint_preview_start(h, &args);
         }},
        {"start of flow 3",
         [](OrvexRuntimeHandle h)
         {
             // Flow 2, the helper's default, is accepted by the preview test below, so 3 is the
             // first value past it.
             auto args = PreviewArgs(u"p", 3);
             return orvex_runtime_audio_endpoint_preview_start(h, &args);
         }},
        {"snapshot without an id",
         [](OrvexRuntimeHandle h)
         {
             OrvexRuntimeAudioEndpointPreviewSnapshot record{};
             record.size = sizeof(record);
             return orvex_runtime_audio_endpoint_preview_get_snapshot(h, nullptr, &record);
         }},
        {"snapshot of another size",
         [](OrvexRuntimeHandle h)
         {
             OrvexRuntimeAudioEndpointPreviewSnapshot record{};
             // One byte short of the 296 that a filled snapshot reports in the preview test below.
             record.size = 295;
             return orvex_runtime_audio_endpoint_preview_get_snapshot(h, u"p", &record);
         }},
        {"stop without an id",
         [](OrvexRuntimeHandle h) { return orvex_runtime_audio_endpoint_preview_stop(h, nullptr); }},
        {"recording with an empty path",
         [](OrvexRuntimeHandle h)
         {
             OrvexRuntimeAudioEndpointRecordingArgs args{};
             args.size = sizeof(args);
             args.recordingId = u"r";
             args.outputPath = u"";
             return orvex_runtime_audio_endpoint_recording_start(h, &args);
         }},
        {"recording of another size",
         [](OrvexRuntimeHandle h)
         {
             OrvexRuntimeAudioEndpointRecordingArgs args{};
             args.size = 48;
             args.recordingId = u"r";
             args.outputPath = u"/tmp/x.wav";
             return orvex_runtime_audio_endpoint_recording_start(h, &args);
         }},
        {"recording stop without an id",
         [](OrvexRuntimeHandle h) { return orvex_runtime_audio_endpoint_recording_stop(h, nullptr); }},
    };
    for (const Case& c : cases)
    {
        // The second handle is zero and names no runtime. Getting the same code and text for both
        // handles shows that the answer depends on the record alone; a lookup done first could
        // answer the zero handle differently.
        for (const OrvexRuntimeHandle handle : {runtime, OrvexRuntimeHandle{}})
        {
            const Outcome outcome = Take(c.call(handle));
            // These are EXPECT checks, so one failing case does not hide the ones after it, and
            // the case name in the message tells which call it was.
            EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << c.name;
            EXPECT_EQ(outcome.message, kContractRefusal) << c.name;
        }
    }
}

TEST_F(AudioEndpointPreviewExports, UnknownIdsStopWithoutErrorAndReadAsNotFound)
{
    // Stopping is a success even if nothing runs under the id, so a caller can stop without
    // tracking whether its start went through.
    EXPECT_EQ(Take(orvex_runtime_audio_endpoint_preview_stop(runtime, u"nobody")).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(Take(orvex_runtime_audio_endpoint_recording_stop(runtime, u"nobody")).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexRuntimeAudioEndpointPreviewSnapshot record{};
    EXPECT_EQ(Snapshot(u"nobody", record).code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    // Snapshot cleared the record before the call, so a null owner here means that the failed read
    // handed out nothing that would need a dispose.
    EXPECT_EQ(record.owner, nullptr);
}

TEST_F(AudioEndpointPreviewExports, APreviewReadsItsIdsAndMeterAndAStartWithItsIdReplacesIt)
{
    const auto args = PreviewArgs(u"mic");
    // The rest of the test reads this preview, so it ends here if the start fails. The start
    // succeeds although the device is missing: opening the device is not part of the call's
    // result.
    ASSERT_EQ(Take(orvex_runtime_audio_endpoint_preview_start(runtime, &args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexRuntimeAudioEndpointPreviewSnapshot record{};
    ASSERT_EQ(Snapshot(u"mic", record).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_NE(record.owner, nullptr);
    // The literal pins the record's size for callers built against it. A changed field layout
    // fails here even though sizeof on both sides of the call would still agree.
    EXPECT_EQ(record.size, 296u);
    EXPECT_EQ(Read(record.previewId), u"mic");
    EXPECT_EQ(Read(record.endpointId), kMissingDevice);
    EXPECT_EQ(record.flow, 2u);
    // With no device to open, the preview exists but is not active and has counted no blocks. The
    // meter is usable all the same: two channels, resting at -120 dB.
    EXPECT_EQ(record.active, 0u);
    EXPECT_EQ(record.blocksReceived, 0u);
    // An ASSERT, because the next line indexes the channel array.
    ASSERT_EQ(record.meter.channelCount, 2u);
    EXPECT_FLOAT_EQ(record.meter.channels[0].peakDb, -120.0f);
    const std::u16string status = Read(record.statusText);
    // Either text is right, depending on whether the capture had already failed its first attempt
    // to open the device when the snapshot was taken.
    EXPECT_TRUE(status == u"Starting input preview." || status == u"Input preview is trying to reconnect.")
        << std::string(status.begin(), status.end());
    orvex_runtime_audio_endpoint_preview_snapshot_dispose(&record);
    // Dispose clears the owner but leaves the size, so the record can be handed to dispose again,
    // as the second call below does, without releasing anything twice.
    EXPECT_EQ(record.owner, nullptr);
    EXPECT_EQ(record.size, 296u);
    orvex_runtime_audio_endpoint_preview_snapshot_dispose(&record);

    // The replaced preview's stopped status is never seen under the id.
    ASSERT_EQ(Take(orvex_runtime_audio_endpoint_preview_start(runtime, &args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Snapshot(u"mic", record).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_NE(Read(record.statusText), u"Input preview stopped.");
    orvex_runtime_audio_endpoint_preview_snapshot_dispose(&record);

    EXPECT_EQ(Take(orvex_runtime_audio_endpoint_preview_stop(runtime, u"mic")).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // A stopped preview is forgotten, not kept in a stopped state: its id reads the same as one
    // that was never started.
    EXPECT_EQ(Snapshot(u"mic", record).code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
}

TEST_F(AudioEndpointPreviewExports, ARecordingMakesItsFoldersAndStopFinalizesTheHeader)
{
    // The process id keeps test processes that run side by side out of each other's folder. The
    // removal that follows clears leftovers of an earlier process with the same id, so the folders
    // really have to be made by the recording.
    const fs::path folder = fs::temp_directory_path() / ("orvex-endpoint-abi-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    const fs::path file = folder / "one" / "two" / "take.wav";
    // The record only holds a pointer to the path, so the string needs a name and has to live past
    // the start call.
    const std::u16string path(file.u16string());
    OrvexRuntimeAudioEndpointRecordingArgs args{};
    args.size = sizeof(args);
    args.recordingId = u"take";
    args.endpointId = kMissingDevice;
    args.outputPath = path.c_str();
    ASSERT_EQ(Take(orvex_runtime_audio_endpoint_recording_start(runtime, &args)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // The file is already there when start returns, so the folders and the file are made within
    // the call and do not wait for the device.
    EXPECT_TRUE(fs::exists(file));
    // The device never opens, so no sample follows the header.
    Take(orvex_runtime_audio_endpoint_recording_stop(runtime, u"take"));
    // 44 bytes are a plain PCM WAV header: 12 for the RIFF header, 24 for the format chunk and 8
    // for the head of the data chunk.
    EXPECT_EQ(fs::file_size(file), 44u);
    std::ifstream in(file, std::ios::binary);
    std::string header(44, '\0');
    in.read(header.data(), 44);
    EXPECT_EQ(header.substr(0, 4), "RIFF");
    EXPECT_EQ(header.substr(36, 4), "data");
    // The RIFF size at offset 4 counts what follows its own field, 44 - 8 = 36. It is
    // little-endian, so the whole value sits in this first byte.
    EXPECT_EQ(header[4], 36);
    // The first stop has already ended the recording, so this one meets an unknown id and succeeds
    // like the stop of "nobody" above.
    EXPECT_EQ(Take(orvex_runtime_audio_endpoint_recording_stop(runtime, u"take")).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    fs::remove_all(folder);
}

} // namespace
