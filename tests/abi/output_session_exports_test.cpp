// The output session commands and view through the shared library: a recording
// profile of the layout starts, shows as running in the session view and stops with
// a file ffprobe reads; the records are checked before anything else, and the view
// follows the snapshot pattern (owner even when empty, dispose before asking again).

#include "orvex/runtime/broadcast.h"
#include "orvex/runtime/core_domain.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/output.h"
#include "orvex/runtime/output_marking.h"
#include "orvex/runtime/workspace_jobs.h"

#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"
#include "tests/abi/workspace_job_test_support.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/NginxRtmp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace OrvexLifecycleTest;
using OrvexAbiTest::Text;

// Copies the text out of a view into a string of its own. Callers compare these strings after the
// snapshot that held the view has been disposed, so the copy has to be made while the snapshot is
// still alive. A null data pointer gives an empty string, so an unset text and an empty one look
// the same to the tests.
std::u16string ViewText(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

// Each UTF-16 unit becomes one char, so the result is exact for ASCII text only. It feeds failure
// messages, while checks on the text compare the u16string itself.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// A copy of one session's view that outlives its snapshot. The tests treat state 1 as configured,
// 3 as running, 5 as stopped and 6 as failed. They expect control flags of 5 while a session runs,
// and 2 when it is configured or stopped.
struct SessionFacts
{
    std::u16string id;
    std::uint32_t kind = 0;
    std::uint32_t state = 0;
    std::uint32_t health = 0;
    std::uint32_t controlFlags = 0;
    std::u16string outputPath;
    std::u16string layoutId;
    std::u16string profileId;
    std::u16string feedLayout;
    // Kept only so that a test can compare it with null. Sessions has disposed the snapshot by the
    // time a caller sees this pointer, so it must not be read through.
    const void* feedScene = nullptr;
    std::u16string lastError;
};

// Takes one snapshot of the session view and turns it into owned records. The size has to be set
// before the call. The check is EXPECT and not ASSERT because a fatal assertion returns without a
// value, which a function with a result does not allow. A failed call is therefore reported and
// the function carries on with the snapshot as it stands.
std::vector<SessionFacts> Sessions(OrvexRuntimeHandle runtime)
{
    OrvexRuntimeOutputSessionSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    EXPECT_EQ(Code(orvex_runtime_output_get_sessions(runtime, &snapshot)), 0u);
    std::vector<SessionFacts> sessions;
    for (std::uint64_t index = 0; index < snapshot.session_count; ++index)
    {
        const OrvexRuntimeOutputSessionView& view = snapshot.sessions[index];
        // Each element carries its own size, so a mismatch between the library's element layout
        // and this header shows here, before the wrong fields are read as text.
        EXPECT_EQ(view.struct_size, sizeof(OrvexRuntimeOutputSessionView));
        sessions.push_back({ViewText(view.session_id), view.kind, view.state, view.health, view.control_flags,
                            ViewText(view.output_path), ViewText(view.layout_id), ViewText(view.profile_id),
                            view.feed.layout_id == nullptr ? std::u16string() : std::u16string(view.feed.layout_id),
                            view.feed.scene_id, ViewText(view.last_error)});
    }
    // Every text in the loop has been copied by this point. Moving the dispose above the loop
    // would leave the views pointing into released memory.
    orvex_runtime_output_session_snapshot_dispose(&snapshot);
    return sessions;
}

// Gives each test a runtime with one collection, the first of its layouts, and one recording
// profile assigned to that layout. SetUp only configures; no session exists until a test starts or
// configures one, and two tests rely on the view being empty at first. The ids are kept as members
// because the argument records built from them hold raw pointers.
class OutputSessionExports : public LifecycleRuntime
{
protected:
    void SetUp() override
    {
        // The base set-up runs first because everything below uses the runtime and the database
        // folder that come from it.
        LifecycleRuntime::SetUp();
        OrvexRuntimeCoreCollectionCreateArgs create{};
        create.size = sizeof(create);
        create.name = u"Show";
        create.brandPrimaryColor = u"#112233";
        create.brandSecondaryColor = u"#445566";
        create.brandPrimaryTextColor = u"#FFFFFF";
        create.brandSecondaryTextColor = u"#000000";
        create.flags = ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP;
        create.initialLayoutWidth = 1280;
        create.initialLayoutHeight = 720;
        create.functionalityLevel = 2;
        ASSERT_EQ(Code(orvex_runtime_core_create_collection(runtime, &create)), 0u);

        OrvexRuntimeCoreDomainSnapshot domain{};
        domain.size = sizeof(domain);
        ASSERT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &domain)), 0u);
        // Guards the use of layouts[0] below. It is fatal, since without a layout there is nothing
        // to assign the profile to.
        ASSERT_GT(domain.layoutCount, 0u);
        // Both ids are copied into members before the snapshot is disposed, because the profile,
        // the destinations and most test bodies use them afterwards.
        layoutId = ViewText(domain.layouts[0].id);
        collectionId = ViewText(domain.layouts[0].collectionId);
        orvex_runtime_core_domain_snapshot_dispose(&domain);

        // The recordings go below the database's own folder, so the files of one test are kept
        // with that test's data. The folder is created here, before any profile names it.
        recordings = std::filesystem::path(database.Folder()) / "recordings";
        std::filesystem::create_directories(recordings);
        // The profile record stores only the pointer from c_str(), so this string must stay alive
        // and unchanged until the upsert has returned. The same holds for the audio track record
        // and the collection id.
        const std::u16string folder = recordings.u16string();
        OrvexRuntimeCoreOutputAudioTrackArg track{};
        track.size = sizeof(track);
        track.trackNumber = 1;
        track.name = u"Track";
        track.assignmentKind = 1;
        track.assignmentId = u"master";
        track.assignmentDisplayName = u"Master";
        OrvexRuntimeCoreOutputProfileMutationArgs args{};
        args.size = sizeof(args);
        args.collectionId = collectionId.c_str();
        args.name = u"Archive";
        // Profile kinds are numbered apart from session kinds. This recording profile has kind 2,
        // while the session it starts shows kind 1; the streaming profile in the RTMP test has
        // kind 1, and a stream's session shows kind 2.
        args.kind = 2;
        args.renderProfileId = u"render-default-active-layout";
        args.videoPresetId = u"video-layout-hd30";
        args.audioPresetId = u"audio-default-aac-48khz-stereo-160k";
        args.codecProfileId = u"codec-h264-aac-live";
        args.videoColorProfileId = u"video-color-sdr-rec709-limited";
        args.resizePolicyId = u"resize-policy-stretch";
        args.recordingFormat = u"mkv";
        args.outputFolder = folder.c_str();
        args.recordVideo = 1;
        args.recordAudio = 1;
        args.isoOutputMode = u"SeparateFiles";
        args.customMuxerSettings = u"";
        args.fileNameTemplate = u"%CCYY-%MM-%DD_%hh-%mm-%ss";
        args.chunkDurationMinutes = 5;
        args.includeAudio = 1;
        args.audioOutputDeviceId = u"default";
        args.alphaChannelMode = u"None";
        args.ndiGroups = u"";
        args.networkBindIpAddress = u"";
        args.ristHost = u"";
        args.networkHost = u"";
        args.audioTracks = &track;
        args.audioTrackCount = 1;
        // Read from the member, so a derived fixture has to set it before SetUp runs. Its
        // constructor is early enough, because GoogleTest constructs the fixture first and then
        // calls SetUp.
        args.manualMarking = manualMarking;
        OrvexRuntimeOwnedString made{};
        const Outcome upserted = Take(orvex_runtime_core_upsert_output_profile(runtime, &args, &made));
        ASSERT_EQ(upserted.code, 0u) << Narrow(upserted.message);
        // The text is copied before the owned string is given back. From here on profileId does
        // not depend on the library's memory.
        profileId = Text(made);
        orvex_runtime_owned_string_dispose(&made);

        // The array holds pointers into profileId, so both the vector and the member must stay
        // unchanged until the destinations call returns.
        const std::vector<const char16_t*> ids = {profileId.c_str()};
        OrvexRuntimeCoreLayoutDestinationsMutationArgs destinations{};
        destinations.size = sizeof(destinations);
        destinations.layoutId = layoutId.c_str();
        destinations.outputProfileIds = ids.data();
        destinations.outputProfileCount = ids.size();
        ASSERT_EQ(Code(orvex_runtime_core_set_layout_output_destinations(runtime, &destinations)), 0u);
        // A session started from a layout's profile is identified by the layout id, a bar and the
        // profile id, so layout "L" with profile "P" gives "L|P". WaitFor and the id checks match
        // on this exact text.
        sessionId = layoutId + u"|" + profileId;
    }

    // Builds a command record for the fixture's session. It points at the sessionId member and is
    // valid only while that member is unchanged. The stop time stays 0 for commands that do not
    // stop anything; the stop tests pass 10000, and the backup command refuses a value other than
    // 0.
    OrvexRuntimeOutputSessionArgs Args(std::uint32_t stopTimeoutMs = 0)
    {
        OrvexRuntimeOutputSessionArgs args{};
        args.struct_size = sizeof(args);
        args.session_id = sessionId.c_str();
        args.stop_timeout_ms = stopTimeoutMs;
        return args;
    }

    // Waits with a generous bound for the session to reach the state.
    bool WaitFor(std::uint32_t state, SessionFacts& facts)
    {
        // Polls about every 20 ms, each time on a fresh copy of the view, and uses the steady
        // clock so that a change of the system time cannot shorten or stretch the wait. A state
        // that comes and goes between two polls can be missed, so wait only for states that last.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < deadline)
        {
            for (const SessionFacts& session : Sessions(runtime))
            {
                // Only the exact state counts. Waiting for 5 does not end early when the session
                // goes to 6; it runs to the deadline and returns false. In that case facts is left
                // untouched, so callers assert the result before they read it.
                if (session.id == sessionId && session.state == state)
                {
                    facts = session;
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    std::uint32_t manualMarking = 0; // the recording profile's manual marking flag
    std::filesystem::path recordings;
    std::u16string collectionId;
    std::u16string layoutId;
    std::u16string profileId;
    std::u16string sessionId;
};

// The stream kinds ffprobe finds in a file, one letter per stream ("v", "a").
std::string StreamKinds(const std::filesystem::path& file)
{
    // Asks ffprobe for just the codec type of each stream, one per line and without a section
    // name. The single quotes keep a path with spaces together as one shell argument.
    const std::string command = "ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" + file.string() + "'";
    std::string kinds;
    // If the pipe cannot be opened, or ffprobe prints nothing, the result is an empty string,
    // which fails the callers' comparison with "va".
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        // The buffer is far longer than a line such as "video", so every fgets call reads one
        // whole line and its first letter stands for one stream. Output of "video" then "audio"
        // gives "va". The letters keep the stream order, so comparing with "va" also checks that
        // video comes first and that there is no third stream.
        char line[64];
        while (std::fgets(line, sizeof(line), pipe) != nullptr)
        {
            kinds += line[0];
        }
        ::pclose(pipe);
    }
    return kinds;
}

// Follows one recording by itself through start, running, stop and file. The start's result only
// says that the command was accepted, so the running state is awaited separately before the view's
// fields are checked.
TEST_F(OutputSessionExports, ARecordingProfileStartsShowsRunningAndStopsWithItsFile)
{
    const OrvexRuntimeOutputSessionArgs start = Args();
    const Outcome started = Take(orvex_runtime_output_start_recording(runtime, &start));
    ASSERT_EQ(started.code, 0u) << Narrow(started.message);
    SessionFacts running;
    ASSERT_TRUE(WaitFor(3, running));
    EXPECT_EQ(running.kind, 1u);
    EXPECT_EQ(running.controlFlags, 5u);
    EXPECT_GT(running.health, 0u);
    EXPECT_EQ(running.layoutId, layoutId);
    EXPECT_EQ(running.profileId, profileId);
    EXPECT_EQ(running.feedLayout, layoutId);
    // The recording takes its feed from the layout, so the feed names the layout and no scene.
    EXPECT_EQ(running.feedScene, nullptr);
    ASSERT_FALSE(running.outputPath.empty());
    // Lets the recording run for a second so that the file holds audio and video for ffprobe to
    // find after the stop.
    std::this_thread::sleep_for(std::chrono::seconds(1));

    const OrvexRuntimeOutputSessionArgs stop = Args(10000);
    ASSERT_EQ(Code(orvex_runtime_output_stop_session(runtime, &stop)), 0u);
    SessionFacts stopped;
    ASSERT_TRUE(WaitFor(5, stopped));
    EXPECT_EQ(stopped.controlFlags, 2u);
    // The path comes from the running session's facts, so the test also shows that the path
    // announced while recording is the one where the file ends up.
    const std::filesystem::path file(running.outputPath);
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(StreamKinds(file), "va");
}

// A layout whose output is running cannot be deleted; once the output has stopped it can.
TEST_F(OutputSessionExports, ALayoutWithARunningOutputIsKeptUntilTheOutputStops)
{
    // A second layout is made first, so the collection still has one after the original is deleted
    // at the end of the test.
    OrvexRuntimeCoreEntityNameArgs duplicate{};
    duplicate.size = sizeof(duplicate);
    duplicate.id = layoutId.c_str();
    duplicate.name = u"Second";
    ASSERT_EQ(Code(orvex_runtime_core_duplicate_layout(runtime, &duplicate)), 0u);

    const OrvexRuntimeOutputSessionArgs start = Args();
    const Outcome started = Take(orvex_runtime_output_start_recording(runtime, &start));
    ASSERT_EQ(started.code, 0u) << Narrow(started.message);
    SessionFacts running;
    ASSERT_TRUE(WaitFor(3, running));

    // The same record serves both delete calls. Nothing in the request changes between them, so
    // the different answers come from the state of the output alone.
    OrvexRuntimeCoreEntityIdArgs layout{};
    layout.size = sizeof(layout);
    layout.id = layoutId.c_str();
    const Outcome refused = Take(orvex_runtime_core_delete_layout(runtime, &layout));
    EXPECT_EQ(refused.code, 1u);
    EXPECT_EQ(refused.message, u"Stop outputs using this layout before deleting it.");

    const OrvexRuntimeOutputSessionArgs stop = Args(10000);
    ASSERT_EQ(Code(orvex_runtime_output_stop_session(runtime, &stop)), 0u);
    SessionFacts stopped;
    ASSERT_TRUE(WaitFor(5, stopped));
    const Outcome deleted = Take(orvex_runtime_core_delete_layout(runtime, &layout));
    EXPECT_EQ(deleted.code, 0u) << Narrow(deleted.message);
}

// Pins the life of a snapshot record: size set, filled, refused while it still has an owner,
// disposed, ready again. Disposing twice and disposing null are both part of the contract, so a
// host can clean up without tracking whether a call succeeded.
TEST_F(OutputSessionExports, TheViewHasAnOwnerWhenEmptyAndRefusesARecordThatStillHoldsOne)
{
    OrvexRuntimeOutputSessionSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    // SetUp has already created the profile and assigned it to the layout, yet the view is empty.
    // Assigning a destination does not create a session.
    ASSERT_EQ(Code(orvex_runtime_output_get_sessions(runtime, &snapshot)), 0u);
    EXPECT_EQ(snapshot.sessions, nullptr);
    EXPECT_EQ(snapshot.session_count, 0u);
    EXPECT_NE(snapshot.owner, nullptr);
    // The record still has an owner here. Filling it again would overwrite the only pointer to the
    // first result, so the call has to refuse it.
    EXPECT_EQ(Code(orvex_runtime_output_get_sessions(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    orvex_runtime_output_session_snapshot_dispose(&snapshot);
    orvex_runtime_output_session_snapshot_dispose(&snapshot);
    // Dispose clears the owner but keeps the size, so the record can be passed to the next call
    // without being prepared again.
    EXPECT_EQ(snapshot.size, sizeof(snapshot));
    EXPECT_EQ(snapshot.owner, nullptr);
    EXPECT_EQ(Code(orvex_runtime_output_get_sessions(runtime, nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    orvex_runtime_output_session_snapshot_dispose(nullptr);
}

// Runs every session command against the same four malformed records, 8 times 4 calls in all, and
// then checks that none of them left a session behind. A new command that takes this record
// belongs in the list.
TEST_F(OutputSessionExports, CommandRecordsAreCheckedFirst)
{
    using Command = std::function<OrvexRuntimeStatus(const OrvexRuntimeOutputSessionArgs*)>;
    const std::vector<Command> commands = {
        [&](const OrvexRuntimeOutputSessionArgs* a) { return orvex_runtime_output_start_recording(runtime, a); },
        [&](const OrvexRuntimeOutputSessionArgs* a) { return orvex_runtime_output_start_external_monitor(runtime, a); },
        [&](const OrvexRuntimeOutputSessionArgs* a) { return orvex_runtime_output_start_session(runtime, a); },
        [&](const OrvexRuntimeOutputSessionArgs* a) { return orvex_runtime_output_pause_recording(runtime, a); },
        [&](const OrvexRuntimeOutputSessionArgs* a) { return orvex_runtime_output_resume_recording(runtime, a); },
        [&](const OrvexRuntimeOutputSessionArgs* a) { return orvex_runtime_output_stop_session(runtime, a); },
        [&](const OrvexRuntimeOutputSessionArgs* a) { return orvex_runtime_output_remove_session(runtime, a); },
        [&](const OrvexRuntimeOutputSessionArgs* a)
        { return orvex_runtime_output_set_broadcast_backup(runtime, a, 1); },
    };
    OrvexRuntimeOutputSessionArgs wrongSize = Args();
    // The record contains a pointer, so alignment makes its real size even and 23 can never match
    // it.
    wrongSize.struct_size = 23;
    OrvexRuntimeOutputSessionArgs reserved = Args();
    reserved.reserved = 1;
    OrvexRuntimeOutputSessionArgs noId = Args();
    noId.session_id = nullptr;
    for (const Command& command : commands)
    {
        // Each record has a single fault: a null record, a wrong size, a non-zero reserved field
        // and a missing id. The last three start from valid arguments, so a refusal can be traced
        // to that one field.
        const std::vector<const OrvexRuntimeOutputSessionArgs*> refused = {nullptr, &wrongSize, &reserved, &noId};
        for (const OrvexRuntimeOutputSessionArgs* args : refused)
        {
            EXPECT_EQ(Code(command(args)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        }
    }
    // Nothing was configured or started by a refused record.
    EXPECT_TRUE(Sessions(runtime).empty());

    // The record is well formed and would suit a stop, but the backup command takes no stop time,
    // so 3 ms is enough to have it refused. The second call below has a stop time of 0 and is
    // refused for its switch value of 2.
    const OrvexRuntimeOutputSessionArgs timed = Args(3);
    const Outcome backup = Take(orvex_runtime_output_set_broadcast_backup(runtime, &timed, 1));
    EXPECT_EQ(backup.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(backup.message, u"The backup recording command could not be completed.");
    const OrvexRuntimeOutputSessionArgs plain = Args();
    EXPECT_EQ(Take(orvex_runtime_output_set_broadcast_backup(runtime, &plain, 2)).message,
              u"The backup recording command could not be completed.");
}

} // namespace

namespace
{

// The smallest feed binding the configure calls accept. It is a nested record with a size of its
// own, which is checked apart from the outer one, as the case with a feed size of 48 shows.
OrvexRuntimeOutputFeedBinding ProgramFeed()
{
    OrvexRuntimeOutputFeedBinding feed{};
    feed.struct_size = sizeof(feed);
    feed.feed_kind = 1;
    return feed;
}

// Configures a recording straight from a record, with no profile or layout destination, and then
// spoils that record one field at a time. Nothing is started; the evidence is the status and the
// session view.
TEST_F(OutputSessionExports, ADirectRecordingIsConfiguredAtItsOwnSizeAndChecked)
{
    const std::u16string folder = recordings.u16string();
    OrvexRuntimeOutputRecordingConfig config{};
    config.struct_size = sizeof(config);
    // The host chooses the id of a direct session, so it does not have the layout and profile form
    // used by the fixture's sessionId.
    config.session_id = u"direct-recording";
    config.output_folder = folder.c_str();
    config.recording_format = u"mkv";
    config.file_name_template = u"direct";
    config.feed = ProgramFeed();
    // The size differs from the 1280 by 720 of the fixture's layout, and the rate is given as a
    // fraction, 30 over 1. Both have to be supplied for a direct recording, as the refusal of a
    // zero width below shows.
    config.width = 640;
    config.height = 360;
    config.frame_rate_numerator = 30;
    config.frame_rate_denominator = 1;
    config.include_audio = 1;
    const Outcome configured = Take(orvex_runtime_output_configure_recording(runtime, &config));
    ASSERT_EQ(configured.code, 0u) << Narrow(configured.message);
    // Without this flag the test would pass when the session is missing, because the checks inside
    // the loop would simply not run.
    bool found = false;
    for (const SessionFacts& session : Sessions(runtime))
    {
        if (session.id == u"direct-recording")
        {
            found = true;
            EXPECT_EQ(session.state, 1u);
            EXPECT_EQ(session.controlFlags, 2u);
            // A direct session belongs to no layout, so its layout id is empty, unlike that of a
            // session started from a profile.
            EXPECT_TRUE(session.layoutId.empty());
        }
    }
    EXPECT_TRUE(found);

    OrvexRuntimeOutputRecordingConfig zeroWidth = config;
    zeroWidth.width = 0;
    const Outcome refused = Take(orvex_runtime_output_configure_recording(runtime, &zeroWidth));
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.message, u"Output direct configuration requires dimensions and frame rate.");

    struct Miss
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table cannot capture anything. Each one
        // changes only the record it is handed.
        void (*spoil)(OrvexRuntimeOutputRecordingConfig&);
    };
    const Miss misses[] = {
        {"no path and no folder", [](OrvexRuntimeOutputRecordingConfig& c) { c.output_folder = nullptr; }},
        {"audio flag 2", [](OrvexRuntimeOutputRecordingConfig& c) { c.include_audio = 2; }},
        {"feed kind 8", [](OrvexRuntimeOutputRecordingConfig& c) { c.feed.feed_kind = 8; }},
        {"feed of another size", [](OrvexRuntimeOutputRecordingConfig& c) { c.feed.struct_size = 48; }},
        {"reserved", [](OrvexRuntimeOutputRecordingConfig& c) { c.reserved = 1; }},
    };
    for (const Miss& miss : misses)
    {
        SCOPED_TRACE(miss.name);
        // A fresh copy for every case keeps the faults apart. The id is replaced as well, because
        // the good session is already configured under its own id and could not show whether a
        // spoiled record had got through.
        OrvexRuntimeOutputRecordingConfig spoiled = config;
        spoiled.session_id = u"spoiled";
        miss.spoil(spoiled);
        EXPECT_EQ(Code(orvex_runtime_output_configure_recording(runtime, &spoiled)),
                  ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    }
    // A refused record must leave no trace, so the view is searched for the id that only the
    // spoiled records used.
    for (const SessionFacts& session : Sessions(runtime))
    {
        EXPECT_NE(session.id, u"spoiled");
    }
}

// Checks how the three other direct configure calls divide the work: RTMP streams, SRT and
// external monitors. No session is started here, so no server has to listen on the ports that are
// named.
TEST_F(OutputSessionExports, DirectStreamsTakeRtmpAndSrtListenersNeedNoAddress)
{
    OrvexRuntimeOutputNetworkConfig stream{};
    stream.struct_size = sizeof(stream);
    stream.session_id = u"direct-stream";
    stream.server_url = u"rtmp://127.0.0.1:1935/live";
    stream.stream_key = u"secret-key";
    stream.protocol = 2;
    stream.feed = ProgramFeed();
    stream.width = 1280;
    stream.height = 720;
    stream.frame_rate_numerator = 30;
    stream.frame_rate_denominator = 1;
    stream.include_audio = 1;
    stream.reconnect_maximum_retries = 3;
    stream.reconnect_retry_delay_ms = 1000;
    stream.reconnect_maximum_delay_ms = 30000;
    const Outcome configured = Take(orvex_runtime_output_configure_streaming(runtime, &stream));
    ASSERT_EQ(configured.code, 0u) << Narrow(configured.message);
    // Protocol 3 is the value the SRT call below uses. The streaming call refuses it although
    // every other field is the same as in the accepted record.
    OrvexRuntimeOutputNetworkConfig srtProtocol = stream;
    srtProtocol.protocol = 3;
    EXPECT_EQ(Code(orvex_runtime_output_configure_streaming(runtime, &srtProtocol)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    OrvexRuntimeOutputNetworkConfig srt = stream;
    srt.session_id = u"direct-srt";
    srt.server_url = nullptr;
    srt.stream_key = nullptr;
    srt.protocol = 3;
    // Mode 1 without a host is refused. With mode 2 and a port the missing host is no longer an
    // argument error, which is the difference between calling out and listening.
    srt.srt_mode = 1;
    EXPECT_EQ(Code(orvex_runtime_output_configure_srt(runtime, &srt)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    srt.srt_mode = 2;
    srt.srt_port = 9000;
    const Outcome listener = Take(orvex_runtime_output_configure_srt(runtime, &srt));
    // Asserts only that the record itself is acceptable. A result other than success is tolerated
    // as long as it is not the invalid argument status.
    EXPECT_NE(listener.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << Narrow(listener.message);
    // The host is filled in so that the refusal of mode 7 cannot be put down to a missing address.
    srt.srt_host = u"127.0.0.1";
    srt.srt_mode = 7;
    EXPECT_EQ(Code(orvex_runtime_output_configure_srt(runtime, &srt)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    // The view shows the RTMP address without the key that completes it.
    OrvexRuntimeOutputSessionSnapshot snapshot{};
    // This test reads the raw snapshot because SessionFacts does not carry the destination
    // address.
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_output_get_sessions(runtime, &snapshot)), 0u);
    bool found = false;
    for (std::uint64_t index = 0; index < snapshot.session_count; ++index)
    {
        if (ViewText(snapshot.sessions[index].session_id) == u"direct-stream")
        {
            found = true;
            // The configured address ends in "live" and the view shows "live/". The joining slash
            // is there, but the key that would follow it is left out.
            EXPECT_EQ(ViewText(snapshot.sessions[index].destination_url), u"rtmp://127.0.0.1:1935/live/");
            EXPECT_EQ(snapshot.sessions[index].kind, 2u);
        }
    }
    orvex_runtime_output_session_snapshot_dispose(&snapshot);
    EXPECT_TRUE(found);

    // This first record has neither a size nor a monitor id, and it is refused. The test fills in
    // both before trying again.
    OrvexRuntimeOutputExternalMonitorConfig monitor{};
    monitor.struct_size = sizeof(monitor);
    monitor.session_id = u"monitor";
    monitor.feed = ProgramFeed();
    EXPECT_EQ(Code(orvex_runtime_output_configure_external_monitor(runtime, &monitor)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // With a size the monitor is configured at the active layout's rate.
    monitor.monitor_id = u"display:1";
    // Width and height are given here but no frame rate, which this call accepts, whereas the
    // direct recording's refusal message asks for dimensions and a frame rate.
    monitor.width = 640;
    monitor.height = 360;
    const Outcome monitorConfigured = Take(orvex_runtime_output_configure_external_monitor(runtime, &monitor));
    EXPECT_EQ(monitorConfigured.code, 0u) << Narrow(monitorConfigured.message);
    OrvexRuntimeOutputSessionSnapshot monitors{};
    monitors.size = sizeof(monitors);
    ASSERT_EQ(Code(orvex_runtime_output_get_sessions(runtime, &monitors)), 0u);
    bool listed = false;
    for (std::uint64_t index = 0; index < monitors.session_count; ++index)
    {
        if (ViewText(monitors.sessions[index].session_id) == u"monitor")
        {
            listed = true;
            EXPECT_EQ(monitors.sessions[index].kind, 4u);
        }
    }
    orvex_runtime_output_session_snapshot_dispose(&monitors);
    EXPECT_TRUE(listed);
}

} // namespace

namespace
{

// Builds a start record for a family of outputs, where the tests use 1 for streams and 2 for
// recordings. The stop time is filled in even for a start, because the start call refuses a value
// of 0.
OrvexRuntimeOutputFamilyStartArgs FamilyArgs(std::uint32_t family, std::uint32_t flags = 0)
{
    OrvexRuntimeOutputFamilyStartArgs args{};
    args.struct_size = sizeof(args);
    args.family = family;
    args.stop_timeout_ms = 10000;
    args.flags = flags;
    return args;
}

// Serves both stop and cancel, which want opposite stop times. A stop needs 1 to 300000 ms, while
// a cancel is refused unless the value is 0, so the caller has to choose.
OrvexRuntimeOutputFamilyControlArgs ControlArgs(std::uint32_t family, std::uint32_t stopTimeoutMs)
{
    OrvexRuntimeOutputFamilyControlArgs args{};
    args.struct_size = sizeof(args);
    args.family = family;
    args.stop_timeout_ms = stopTimeoutMs;
    return args;
}

} // namespace

// Takes the recording family from start to stop by way of its own exports. A start returns a
// snapshot with one item for each output it handled, the start-up progress is a separate view, and
// stop and cancel answer with a status and a message.
TEST_F(OutputSessionExports, TheRecordingFamilyStartsThroughTheExportsAndStops)
{
    OrvexRuntimeOutputFamilyStartArgs args = FamilyArgs(2);
    OrvexRuntimeOutputFamilyStartSnapshot snapshot{};
    snapshot.struct_size = sizeof(snapshot);
    const Outcome started = Take(orvex_runtime_output_start_family(runtime, &args, &snapshot));
    ASSERT_EQ(started.code, 0u) << Narrow(started.message);
    // The fixture's layout has one destination, a recording, so the family has exactly one item.
    // The check is fatal because items[0] is read next.
    ASSERT_EQ(snapshot.item_count, 1u);
    ASSERT_NE(snapshot.owner, nullptr);
    // A reference into the snapshot's own memory. It must not be used after the dispose further
    // down.
    const OrvexRuntimeOutputFamilyStartItemView& item = snapshot.items[0];
    EXPECT_EQ(item.struct_size, sizeof(OrvexRuntimeOutputFamilyStartItemView));
    EXPECT_EQ(ViewText(item.session_id), sessionId);
    EXPECT_EQ(ViewText(item.profile_name), u"Archive");
    // The item gives the output type as 1, the same number as the session's kind, although the
    // family that was asked for is 2.
    EXPECT_EQ(item.output_type, 1u);
    EXPECT_EQ(item.status_code, 0u) << Narrow(ViewText(item.message));
    // Only this one bit is required. The mask lets the item carry other flags without failing the
    // test.
    EXPECT_EQ(item.flags & 4u, 4u);
    EXPECT_EQ(snapshot.accepted, 1u);
    EXPECT_EQ(snapshot.started_count, 1u);
    EXPECT_EQ(ViewText(snapshot.summary), u"All assigned outputs started.");
    // A record that still owns its views is refused before anything else.
    EXPECT_EQ(Code(orvex_runtime_output_start_family(runtime, &args, &snapshot)), 1u);
    orvex_runtime_output_family_start_snapshot_dispose(&snapshot);
    EXPECT_EQ(snapshot.struct_size, sizeof(snapshot));
    EXPECT_EQ(snapshot.owner, nullptr);

    SessionFacts facts;
    ASSERT_TRUE(WaitFor(3, facts));
    OrvexRuntimeOutputFamilyControlSnapshot progress{};
    progress.size = sizeof(progress);
    ASSERT_EQ(Code(orvex_runtime_output_get_startup_progress(runtime, &progress)), 0u);
    // The progress lists three entries even though only the recording has been started. The entry
    // at index 1 is the one for family 2.
    ASSERT_EQ(progress.item_count, 3u);
    EXPECT_EQ(progress.items[1].family, 2u);
    EXPECT_EQ(progress.items[1].startup_phase, 4u);
    EXPECT_EQ(progress.items[1].phase, 3u);
    orvex_runtime_output_family_control_snapshot_dispose(&progress);

    const OrvexRuntimeOutputFamilyControlArgs stop = ControlArgs(2, 10000);
    const Outcome stopped = Take(orvex_runtime_output_stop_family(runtime, &stop));
    ASSERT_EQ(stopped.code, 0u) << Narrow(stopped.message);
    ASSERT_TRUE(WaitFor(5, facts));
    // Repeating the stop gives code 4 and not 1. In these tests code 1 marks a malformed request,
    // while 4 marks a well-formed one that does not fit the present state. The cancel below gets 4
    // for the same reason, since the start has already gone through.
    const Outcome idle = Take(orvex_runtime_output_stop_family(runtime, &stop));
    EXPECT_EQ(idle.code, 4u);
    EXPECT_EQ(idle.message, u"This output is not active.");
    const OrvexRuntimeOutputFamilyControlArgs cancel = ControlArgs(2, 0);
    const Outcome nothingWaiting = Take(orvex_runtime_output_cancel_family_start(runtime, &cancel));
    EXPECT_EQ(nothingWaiting.code, 4u);
    EXPECT_EQ(nothingWaiting.message, u"This output is not waiting to start.");
}

TEST_F(OutputSessionExports, AFamilyStartRunsAsAWorkspaceJobWithTheStartSnapshotAsItsOutcome)
{
    // The workspace job kind for output commands. The subKind then picks the operation, and each
    // operation reads only some of the job record's general fields.
    constexpr std::uint32_t kOutputCommand = 75;
    // Lets the test thread sleep until the job reports that it is done. It is passed as the
    // callback's context pointer, so it must outlive the job it was registered with.
    struct Job
    {
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        static void Completed(void* context)
        {
            auto* job = static_cast<Job*>(context);
            // The flag is set and the waiter notified under the same lock. The waiting thread can
            // go on only after this function has let go of the mutex, so the condition variable is
            // not destroyed while notify_all is still using it.
            std::lock_guard lock(job->mutex);
            job->done = true;
            job->changed.notify_all();
        }
    };
    OrvexRuntimeWorkspaceJobArgs job{};
    job.size = sizeof(job);
    job.kind = kOutputCommand;
    job.subKind = 1;
    std::uint64_t id = 0;
    // The start record is checked at begin, as the start export checks it.
    const Outcome missing = Take(orvex_runtime_workspace_job_begin(runtime, &job, &id, nullptr, nullptr));
    EXPECT_EQ(missing.code, 1u);
    EXPECT_EQ(missing.message, u"Output group startup request is not valid.");
    // Family 4 lies just past the three that exist, so this covers a start record that is present
    // but wrong, after the case above with none at all.
    OrvexRuntimeOutputFamilyStartArgs args = FamilyArgs(4);
    job.outputStart = &args;
    const Outcome badFamily = Take(orvex_runtime_workspace_job_begin(runtime, &job, &id, nullptr, nullptr));
    EXPECT_EQ(badFamily.code, 1u);
    EXPECT_EQ(badFamily.message, u"Output group startup request is not valid.");

    // The job runs the start from its own copy: the host's record may change once begin returns.
    args = FamilyArgs(2);
    // The job record still points at args, which has just been rewritten in place for family 2, so
    // outputStart does not have to be set again.
    Job completion;
    const Outcome begun = Take(orvex_runtime_workspace_job_begin(runtime, &job, &id, &Job::Completed, &completion));
    ASSERT_EQ(begun.code, 0u) << Narrow(begun.message);
    // Family 9 is not valid. If the job read the host's record after begin had returned, the start
    // could fail; the success asserted below depends on the copy.
    args.family = 9;
    {
        std::unique_lock lock(completion.mutex);
        // The predicate covers a job that finished before the wait began as well as spurious
        // wake-ups. The time limit turns a lost completion into a failed test and not a hang.
        ASSERT_TRUE(completion.changed.wait_for(lock, std::chrono::seconds(60), [&] { return completion.done; }));
    }
    OrvexRuntimeWorkspaceJobSnapshot finished{};
    finished.size = sizeof(finished);
    ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, id, &finished)), 0u);
    EXPECT_EQ(finished.state, ORVEX_RUNTIME_WORKSPACE_JOB_FINISHED);
    EXPECT_EQ(finished.resultCode, 0u);
    // The job snapshot hands its result over as an untyped pointer. The cast is right for sub-kind
    // 1, and the size check that follows confirms the record's layout before its items are read.
    const auto* started = static_cast<const OrvexRuntimeOutputFamilyStartSnapshot*>(finished.outputView);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->struct_size, sizeof(OrvexRuntimeOutputFamilyStartSnapshot));
    ASSERT_EQ(started->item_count, 1u);
    EXPECT_EQ(ViewText(started->items[0].session_id), sessionId);
    EXPECT_EQ(started->items[0].status_code, 0u) << Narrow(ViewText(started->items[0].message));
    EXPECT_EQ(started->started_count, 1u);
    EXPECT_EQ(ViewText(started->summary), u"All assigned outputs started.");
    // Everything reached through the started pointer belongs to this snapshot, so the checks come
    // first. Disposing the snapshot and releasing the job are two separate steps, and each job in
    // this file that is read by hand gets both.
    orvex_runtime_workspace_job_snapshot_dispose(&finished);
    EXPECT_EQ(Code(orvex_runtime_workspace_job_release(runtime, id, 0)), 0u);

    SessionFacts facts;
    ASSERT_TRUE(WaitFor(3, facts));
    // The controls and the sessions come from one job, the start-up progress from
    // another, as their exports hand them out.
    OrvexWorkspaceJobTest::Jobs jobs(runtime);
    // Sub-kind 4 fills two views in a single job, the family controls and the sessions. Sub-kind 5
    // further down fills only the control view with start-up progress, which is why its session
    // pointer must be null.
    const std::uint64_t views = jobs.Run(OrvexWorkspaceJobTest::Args(kOutputCommand, 4));
    ASSERT_NE(views, 0u);
    OrvexRuntimeWorkspaceJobSnapshot viewed{};
    viewed.size = sizeof(viewed);
    ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, views, &viewed)), 0u);
    EXPECT_EQ(viewed.resultCode, 0u);
    const auto* controls = static_cast<const OrvexRuntimeOutputFamilyControlSnapshot*>(viewed.outputFamilyControl);
    ASSERT_NE(controls, nullptr);
    ASSERT_EQ(controls->item_count, 3u);
    EXPECT_EQ(controls->items[1].family, 2u);
    EXPECT_EQ(controls->items[1].phase, 3u);
    const auto* running = static_cast<const OrvexRuntimeOutputSessionSnapshot*>(viewed.outputSessions);
    ASSERT_NE(running, nullptr);
    // Exactly one session is expected, which also shows that the refused begins above did not
    // create any.
    ASSERT_EQ(running->session_count, 1u);
    EXPECT_EQ(ViewText(running->sessions[0].session_id), sessionId);
    EXPECT_EQ(running->sessions[0].state, 3u);
    orvex_runtime_workspace_job_snapshot_dispose(&viewed);
    EXPECT_EQ(Code(orvex_runtime_workspace_job_release(runtime, views, 0)), 0u);
    const std::uint64_t progressJob = jobs.Run(OrvexWorkspaceJobTest::Args(kOutputCommand, 5));
    ASSERT_NE(progressJob, 0u);
    OrvexRuntimeWorkspaceJobSnapshot progressed{};
    progressed.size = sizeof(progressed);
    ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, progressJob, &progressed)), 0u);
    const auto* progress = static_cast<const OrvexRuntimeOutputFamilyControlSnapshot*>(progressed.outputFamilyControl);
    ASSERT_NE(progress, nullptr);
    ASSERT_EQ(progress->item_count, 3u);
    EXPECT_EQ(progress->items[1].startup_phase, 4u);
    EXPECT_EQ(progressed.outputSessions, nullptr);
    orvex_runtime_workspace_job_snapshot_dispose(&progressed);
    EXPECT_EQ(Code(orvex_runtime_workspace_job_release(runtime, progressJob, 0)), 0u);

    // The stop runs as a job too; a second one finds nothing running, as the export does.
    OrvexRuntimeWorkspaceJobArgs stopJob = OrvexWorkspaceJobTest::Args(kOutputCommand, 2);
    // For a stop, number64 carries the family and number72 the stop time in milliseconds. These
    // match the two fields that ControlArgs fills for the direct export.
    stopJob.number64 = 2;
    stopJob.number72 = 10000;
    // Run gives the id of the finished job, and ReadAndRelease takes its code and message and
    // frees it. That suits jobs whose only result is a status, while jobs with views are read by
    // hand so that the views can be examined first.
    const OrvexWorkspaceJobTest::Finished stopped = jobs.ReadAndRelease(jobs.Run(stopJob));
    EXPECT_EQ(stopped.code, 0u) << Narrow(stopped.message);
    ASSERT_TRUE(WaitFor(5, facts));
    const OrvexWorkspaceJobTest::Finished idle = jobs.ReadAndRelease(jobs.Run(stopJob));
    EXPECT_EQ(idle.code, 4u);
    EXPECT_EQ(idle.message, u"This output is not active.");

    // An event selection job checks its details at begin and answers as the selection
    // export does: the recording profile is no broadcast output.
    job.subKind = 14;
    // The job record is used again with a new sub-kind, so the start record has to be taken out. A
    // start record given with another sub-kind can make begin refuse the job, as the view case in
    // the next test shows.
    job.outputStart = nullptr;
    const Outcome noDetails = Take(orvex_runtime_workspace_job_begin(runtime, &job, &id, nullptr, nullptr));
    EXPECT_EQ(noDetails.code, 1u);
    EXPECT_EQ(noDetails.message, u"Broadcast details are not valid.");
    OrvexRuntimeOutputFamilyBroadcastDetails details{};
    details.struct_size = sizeof(details);
    details.event_mode = 1;
    details.destination_profile_id = profileId.c_str();
    // Unused texts are set to empty strings and not left null. A details record with a null title
    // is refused, and this case has to get past the record check and fail on the profile instead.
    details.event_id = details.title = details.description = details.tags_or_keywords = u"";
    details.privacy_status = details.category_id = details.latency = u"";
    details.scheduled_start_utc = details.thumbnail_file_path = u"";
    job.broadcastDetails = &details;
    // The completion object is used a second time. Without this reset the wait below would return
    // at once on the first job's flag, and the read could come before the new job has finished.
    completion.done = false;
    ASSERT_EQ(Code(orvex_runtime_workspace_job_begin(runtime, &job, &id, &Job::Completed, &completion)), 0u);
    {
        std::unique_lock lock(completion.mutex);
        ASSERT_TRUE(completion.changed.wait_for(lock, std::chrono::seconds(60), [&] { return completion.done; }));
    }
    OrvexRuntimeBroadcastEventSelectArgs select{};
    select.struct_size = sizeof(select);
    select.details = details;
    OrvexRuntimeBroadcastEventSnapshot events{};
    events.struct_size = sizeof(events);
    // The same selection is made directly, once the job is done, to obtain the expected answer.
    // Comparing the job with the export keeps the message text out of this test; the broadcast
    // test spells it out.
    const Outcome direct = Take(orvex_runtime_broadcast_select_output_profile_event(runtime, &select, &events));
    EXPECT_EQ(direct.code, 4u);
    OrvexRuntimeWorkspaceJobSnapshot selected{};
    selected.size = sizeof(selected);
    ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, id, &selected)), 0u);
    EXPECT_EQ(selected.resultCode, direct.code);
    EXPECT_EQ(ViewText(selected.message), direct.message);
    // A failed selection leaves the event view null, so a host has to test the pointer before it
    // uses it.
    EXPECT_EQ(selected.broadcastEvents, nullptr);
    orvex_runtime_workspace_job_snapshot_dispose(&selected);
    EXPECT_EQ(Code(orvex_runtime_workspace_job_release(runtime, id, 0)), 0u);
}

// The output commands that forward to one operation answer as that operation's export
// does; sub-kinds outside the table are refused when the job runs.
TEST_F(OutputSessionExports, OutputCommandJobsAnswerAsTheirExports)
{
    using OrvexWorkspaceJobTest::Finished;
    constexpr std::uint32_t kOutputCommand = 75;
    OrvexWorkspaceJobTest::Jobs jobs(runtime);
    // Runs one output command job and returns its code and message. If begin refuses the job the
    // helper records a failure and returns an empty result, which avoids reading a job with id 0.
    const auto run = [&](std::uint32_t subKind, const std::function<void(OrvexRuntimeWorkspaceJobArgs&)>& fill)
    {
        OrvexRuntimeWorkspaceJobArgs job = OrvexWorkspaceJobTest::Args(kOutputCommand, subKind);
        fill(job);
        const std::uint64_t id = jobs.Run(job);
        EXPECT_NE(id, 0u) << subKind;
        return id == 0 ? Finished{} : jobs.ReadAndRelease(id);
    };
    // The job's own fields are checked at begin; nothing is queued for a refused one.
    OrvexRuntimeOutputFamilyStartArgs start = FamilyArgs(2);
    // One more than the 128 ids that fit, so the count alone is at fault. Every view is well
    // formed, with its size set and a text of length 1.
    const std::vector<OrvexRuntimeTextView> ids(129, OrvexRuntimeTextView{sizeof(OrvexRuntimeTextView), 0, u"p", 1});
    struct Refusal
    {
        const char* name;
        std::uint32_t subKind;
        std::function<void(OrvexRuntimeWorkspaceJobArgs&)> change;
    };
    // Each case has one fault, and all of them give the same code and message. The limits are
    // tried from just outside: sub-kinds 0 and 16 around the range 1 to 15, families 0 and 4
    // around 1 to 3, and 300001 ms above the longest stop time.
    const Refusal refusals[] = {
        {"sub-kind 0", 0, [](auto&) {}},
        {"sub-kind 16", 16, [](auto&) {}},
        {"129 ids", 10, [&](auto& job) { job.ids = ids.data(), job.idCount = ids.size(); }},
        {"stop of family 0", 2, [](auto& job) { job.number64 = 0, job.number72 = 1000; }},
        {"stop of family 4", 2, [](auto& job) { job.number64 = 4, job.number72 = 1000; }},
        {"cancel of family 4", 3, [](auto& job) { job.number64 = 4; }},
        {"stop without time", 2, [](auto& job) { job.number64 = 2, job.number72 = 0; }},
        {"stop time 300001", 2, [](auto& job) { job.number64 = 2, job.number72 = 300001; }},
        {"a view with a start record", 4, [&](auto& job) { job.outputStart = &start; }},
    };
    for (const Refusal& refusal : refusals)
    {
        OrvexRuntimeWorkspaceJobArgs job = OrvexWorkspaceJobTest::Args(kOutputCommand, refusal.subKind);
        refusal.change(job);
        Outcome refused;
        // An id of 0 means that begin refused the job, so there is nothing to read or release. The
        // refusal itself comes back in the second argument.
        EXPECT_EQ(jobs.Run(job, &refused), 0u) << refusal.name;
        EXPECT_EQ(refused.code, 1u) << refusal.name;
        EXPECT_EQ(refused.message, u"Output group startup request is not valid.") << refusal.name;
    }
    // The longest stop time is taken; with nothing running the stop finds no output.
    const Finished longest = run(2,
                                 [](OrvexRuntimeWorkspaceJobArgs& job)
                                 {
                                     job.number64 = 2;
                                     // 300000 ms is accepted and 300001 is refused in the table
                                     // above. Code 4 in place of 1 shows that the request passed
                                     // its checks and only then found nothing to stop.
                                     job.number72 = 300000;
                                 });
    EXPECT_EQ(longest.code, 4u);
    EXPECT_EQ(longest.message, u"This output is not active.");

    const std::u16string unknown = u"no-such-id";
    OrvexRuntimeCoreEntityIdArgs id{};
    id.size = sizeof(id);
    id.id = unknown.c_str();
    const OrvexRuntimeOutputFamilyControlArgs cancel = ControlArgs(2, 0);
    // Shared by the refresh and validate calls in the table below and disposed once, after both
    // have been made.
    OrvexRuntimeOwnedString owned{};
    struct Case
    {
        std::uint32_t subKind;
        Outcome expected;
    };
    // The expected outcomes are worked out while this table is built, so each export has answered
    // before the job of the same number runs. None of the calls finds anything to act on, and so
    // the later job meets the same state.
    const Case cases[] = {
        {3, Take(orvex_runtime_output_cancel_family_start(runtime, &cancel))},
        {7, Take(orvex_runtime_core_refresh_broadcast_account(runtime, &id, &owned))},
        {8, Take(orvex_runtime_core_validate_broadcast_account(runtime, &id, &owned))},
        {9, Take(orvex_runtime_core_disconnect_broadcast_account(runtime, &id))},
        {15, Take(orvex_runtime_broadcast_clear_output_profile_event(runtime, &id))},
    };
    orvex_runtime_owned_string_dispose(&owned);
    for (const Case& c : cases)
    {
        const Finished finished = run(c.subKind,
                                      [&](OrvexRuntimeWorkspaceJobArgs& job)
                                      {
                                          // Both fields are filled for every sub-kind so that one
                                          // lambda can serve the whole table. The cancel, sub-kind
                                          // 3, is given its family in number64, and the others are
                                          // given the unknown id in text8.
                                          job.number64 = 2;
                                          job.text8 = unknown.c_str();
                                      });
        // Equal answers are not enough by themselves, because two successes would be equal too.
        // This makes sure that the case really is a failing one.
        EXPECT_NE(c.expected.code, 0u) << c.subKind;
        EXPECT_EQ(finished.code, c.expected.code) << c.subKind;
        EXPECT_EQ(finished.message, c.expected.message) << c.subKind;
    }

    // A sign-in names its provider in text48 and the account to renew in text8; the two
    // that fail before any browser opens answer as the export does.
    struct SignIn
    {
        const char16_t* provider;
        const char16_t* account;
    };
    // The first pair fails on a provider that does not exist. The second names a known provider
    // but an account to renew that does not exist. A pair that got past these checks would go on
    // to a real sign-in and must not be added here.
    for (const SignIn& signIn : {SignIn{u"NoSuchAccount", u""}, SignIn{u"TwitchAccount", u"no-such-account"}})
    {
        OrvexRuntimeCoreBroadcastAccountConnectArgs connect{};
        connect.size = sizeof(connect);
        connect.provider = signIn.provider;
        connect.accountToReconnect = signIn.account;
        OrvexRuntimeOwnedString connected{};
        const Outcome expected = Take(orvex_runtime_core_connect_broadcast_account(runtime, &connect, &connected));
        orvex_runtime_owned_string_dispose(&connected);
        const Finished finished = run(6,
                                      [&](OrvexRuntimeWorkspaceJobArgs& job)
                                      {
                                          job.text48 = signIn.provider;
                                          job.text8 = signIn.account;
                                      });
        EXPECT_NE(expected.code, 0u) << Narrow(std::u16string(signIn.provider));
        EXPECT_EQ(finished.code, expected.code) << Narrow(std::u16string(signIn.provider));
        EXPECT_EQ(finished.message, expected.message) << Narrow(std::u16string(signIn.provider));
    }

    // The saved details of a profile: its own for sub-kind 11, the create form's for 12,
    // and for 13 its own first, so a recording profile fails as for 11.
    for (const std::uint32_t subKind : {11u, 12u, 13u})
    {
        // These jobs can return a view, so they are read by hand. The direct export is then called
        // with the same profile, and whatever it answers, success or failure, is what the job has
        // to match.
        OrvexRuntimeWorkspaceJobArgs job = OrvexWorkspaceJobTest::Args(kOutputCommand, subKind);
        job.text8 = profileId.c_str();
        const std::uint64_t jobId = jobs.Run(job);
        ASSERT_NE(jobId, 0u);
        OrvexRuntimeWorkspaceJobSnapshot read{};
        read.size = sizeof(read);
        ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, jobId, &read)), 0u);
        OrvexRuntimeCoreEntityIdArgs profile{};
        profile.size = sizeof(profile);
        profile.id = profileId.c_str();
        // Flag 1 asks the export for the create form's details and 0 for the profile's own.
        // Sub-kind 12 is compared with the first, and 11 and 13 with the second.
        profile.flags = subKind == 12 ? 1 : 0;
        OrvexRuntimeBroadcastCreateDefaultsSnapshot direct{};
        direct.struct_size = sizeof(direct);
        const Outcome expected = Take(orvex_runtime_broadcast_copy_profile_create_defaults(runtime, &profile, &direct));
        EXPECT_EQ(read.resultCode, expected.code) << subKind;
        EXPECT_EQ(ViewText(read.message), expected.message) << subKind;
        const auto* defaults =
            static_cast<const OrvexRuntimeBroadcastCreateDefaultsSnapshot*>(read.broadcastCreateDefaults);
        // On success the job's view must agree with the direct one field by field. On failure
        // there must be no view at all, not an empty one.
        if (expected.code == 0)
        {
            ASSERT_NE(defaults, nullptr) << subKind;
            EXPECT_EQ(defaults->struct_size, sizeof(OrvexRuntimeBroadcastCreateDefaultsSnapshot));
            EXPECT_EQ(ViewText(defaults->title), ViewText(direct.title)) << subKind;
            EXPECT_EQ(ViewText(defaults->privacy_status), ViewText(direct.privacy_status)) << subKind;
            EXPECT_EQ(defaults->has_saved_details, direct.has_saved_details) << subKind;
        }
        else
        {
            EXPECT_EQ(defaults, nullptr) << subKind;
        }
        // There are two snapshots with separate owners here, one from the export and one from the
        // job. Both are released in every pass of the loop, and only after their texts have been
        // compared.
        orvex_runtime_broadcast_create_defaults_snapshot_dispose(&direct);
        orvex_runtime_workspace_job_snapshot_dispose(&read);
        EXPECT_EQ(Code(orvex_runtime_workspace_job_release(runtime, jobId, 0)), 0u);
    }

    // The events of an account nobody connected fail as the export does, with no view.
    OrvexRuntimeBroadcastEventQuery query{};
    query.struct_size = sizeof(query);
    query.account_id = unknown.c_str();
    OrvexRuntimeBroadcastEventSnapshot events{};
    events.struct_size = sizeof(events);
    const Outcome expectedEvents = Take(orvex_runtime_broadcast_copy_events(runtime, &query, &events));
    // For the event list the account travels in text8, where the direct query uses account_id. The
    // expected outcome was taken from the export just above.
    OrvexRuntimeWorkspaceJobArgs eventsJob = OrvexWorkspaceJobTest::Args(kOutputCommand, 10);
    eventsJob.text8 = unknown.c_str();
    const std::uint64_t eventsId = jobs.Run(eventsJob);
    ASSERT_NE(eventsId, 0u);
    OrvexRuntimeWorkspaceJobSnapshot eventsRead{};
    eventsRead.size = sizeof(eventsRead);
    ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, eventsId, &eventsRead)), 0u);
    EXPECT_NE(expectedEvents.code, 0u);
    EXPECT_EQ(eventsRead.resultCode, expectedEvents.code);
    EXPECT_EQ(ViewText(eventsRead.message), expectedEvents.message);
    EXPECT_EQ(eventsRead.broadcastEvents, nullptr);
    orvex_runtime_workspace_job_snapshot_dispose(&eventsRead);
    EXPECT_EQ(Code(orvex_runtime_workspace_job_release(runtime, eventsId, 0)), 0u);
}

// Goes through the malformed family records in one table, then the control records. Most cases
// start from a valid recording start and introduce one fault, and the expected text shows which
// check answered: the request as a whole or the broadcast details.
TEST_F(OutputSessionExports, FamilyRecordsAreCheckedFirst)
{
    // One snapshot is used for the whole table. This works because a refusal leaves the owner
    // null; if a case were accepted by mistake, the snapshot would keep an owner and the cases
    // after it would be refused for that reason.
    OrvexRuntimeOutputFamilyStartSnapshot snapshot{};
    snapshot.struct_size = sizeof(snapshot);
    const char16_t* ids[] = {u"a"};
    OrvexRuntimeOutputFamilyBroadcastDetails details{};
    details.struct_size = sizeof(details);
    details.event_mode = 1;
    details.destination_profile_id = details.event_id = details.title = details.description = u"";
    details.tags_or_keywords = details.privacy_status = details.category_id = details.latency = u"";
    details.scheduled_start_utc = details.thumbnail_file_path = u"";
    struct Case
    {
        const char* name;
        std::function<void(OrvexRuntimeOutputFamilyStartArgs&)> change;
        std::u16string message;
    };
    const std::u16string request = u"Output group startup request is not valid.";
    const std::u16string detailsMessage = u"Broadcast details are not valid.";
    std::vector<Case> cases = {
        {"size", [](auto& a) { a.struct_size = 48; }, request},
        {"family 0", [](auto& a) { a.family = 0; }, request},
        {"family 4", [](auto& a) { a.family = 4; }, request},
        {"timeout 0", [](auto& a) { a.stop_timeout_ms = 0; }, request},
        {"timeout 300001", [](auto& a) { a.stop_timeout_ms = 300001; }, request},
        {"130 details",
         [&](auto& a)
         {
             // The count says 130 but only one record stands behind the pointer. The count must
             // therefore be refused before any element is read, and the same goes for the 129
             // profiles below, whose array holds one id.
             a.details_count = 130;
             a.details = &details;
         },
         request},
        {"details without array", [](auto& a) { a.details_count = 1; }, request},
        {"129 profiles",
         [&](auto& a)
         {
             a.selection.profile_id_count = 129;
             a.selection.profile_ids = ids;
         },
         request},
        {"profiles without array", [](auto& a) { a.selection.profile_id_count = 1; }, request},
        {"save for recordings", [](auto& a) { a.flags = 2; }, request},
        {"review with defaults for recordings", [](auto& a) { a.flags = 5; }, request},
        {"review with defaults and details",
         [&](auto& a)
         {
             // The case is moved to family 1 because flags 5 are already refused for recordings by
             // the case before it. That leaves the combination with details as the fault.
             a.family = 1;
             a.flags = 5;
             a.details_count = 1;
             a.details = &details;
         },
         request},
    };
    // The flag values refused for streams, which is why the family is set to 1. Of the numbers up
    // to 16 the list leaves out 0, 1, 2, 5, 10 and 13, so the test says nothing about those.
    for (std::uint32_t flags : {3u, 4u, 6u, 7u, 8u, 9u, 11u, 12u, 14u, 15u, 16u})
    {
        cases.push_back({"flags",
                         [flags](auto& a)
                         {
                             a.family = 1;
                             a.flags = flags;
                         },
                         request});
    }
    // The three bad records are locals declared outside the loop because the cases keep pointers
    // to them until the table has been run. The loop variables are captured by value for the same
    // reason.
    OrvexRuntimeOutputFamilyBroadcastDetails formEntry = details;
    formEntry.is_form_entry = 1;
    OrvexRuntimeOutputFamilyBroadcastDetails mode3 = details;
    mode3.event_mode = 3;
    OrvexRuntimeOutputFamilyBroadcastDetails noTitle = details;
    noTitle.title = nullptr;
    for (const OrvexRuntimeOutputFamilyBroadcastDetails* bad : {&formEntry, &mode3, &noTitle})
    {
        cases.push_back({"details",
                         [bad](auto& a)
                         {
                             a.family = 1;
                             a.details_count = 1;
                             // The request around the record is valid, with one entry and a
                             // matching array. That is why the details message is expected here
                             // and not the request message.
                             a.details = bad;
                         },
                         detailsMessage});
    }
    for (const Case& c : cases)
    {
        // Every case gets a new record, so no change carries over into the next one.
        OrvexRuntimeOutputFamilyStartArgs args = FamilyArgs(2);
        c.change(args);
        const Outcome refused = Take(orvex_runtime_output_start_family(runtime, &args, &snapshot));
        EXPECT_EQ(refused.code, 1u) << c.name;
        EXPECT_EQ(refused.message, c.message) << c.name;
        EXPECT_EQ(snapshot.owner, nullptr) << c.name;
    }
    // A snapshot of the wrong size is refused before the arguments are looked at.
    OrvexRuntimeOutputFamilyStartSnapshot wrong{};
    wrong.struct_size = 64;
    EXPECT_EQ(Code(orvex_runtime_output_start_family(runtime, nullptr, &wrong)), 1u);

    // A cancel with a stop time is refused, here with 5 ms. The next record puts the time back to
    // 0 and names a profile, which is refused as well, so a cancel applies to the family as a
    // whole.
    OrvexRuntimeOutputFamilyControlArgs cancel = ControlArgs(2, 5);
    const Outcome cancelRefused = Take(orvex_runtime_output_cancel_family_start(runtime, &cancel));
    EXPECT_EQ(cancelRefused.code, 1u);
    EXPECT_EQ(cancelRefused.message, u"Output countdown cancellation is not valid.");
    cancel = ControlArgs(2, 0);
    cancel.selection.profile_id_count = 1;
    cancel.selection.profile_ids = ids;
    EXPECT_EQ(Code(orvex_runtime_output_cancel_family_start(runtime, &cancel)), 1u);
    // The values just outside the accepted range of 1 to 300000 ms, the same limits that apply to
    // a family start.
    for (std::uint32_t timeout : {0u, 300001u})
    {
        const OrvexRuntimeOutputFamilyControlArgs stop = ControlArgs(2, timeout);
        const Outcome stopRefused = Take(orvex_runtime_output_stop_family(runtime, &stop));
        EXPECT_EQ(stopRefused.code, 1u);
        EXPECT_EQ(stopRefused.message, u"Output stop request is not valid.");
    }
    OrvexRuntimeOutputFamilyControlSnapshot progress{};
    progress.size = 16;
    EXPECT_EQ(Code(orvex_runtime_output_get_startup_progress(runtime, &progress)), 1u);
}

// Covers the broadcast calls that need no connected account: the checks on the records, the
// formatting of details for a platform, and the selection and removal of an event on a profile
// that is not a broadcast output.
TEST_F(OutputSessionExports, BroadcastRecordsAreCheckedFirstAndDetailsAreFormattedForTheirPlatform)
{
    OrvexRuntimeBroadcastEventSnapshot events{};
    events.struct_size = sizeof(events);
    OrvexRuntimeBroadcastEventQuery query{};
    query.struct_size = sizeof(query);
    // The account id is filled in below, so the reserved field is the only thing wrong with this
    // query.
    query.reserved = 1;
    query.account_id = u"account";
    const Outcome badQuery = Take(orvex_runtime_broadcast_copy_events(runtime, &query, &events));
    EXPECT_EQ(badQuery.code, 1u);
    EXPECT_EQ(badQuery.message, u"Broadcast list request is not valid.");

    OrvexRuntimeOutputFamilyBroadcastDetails details{};
    details.struct_size = sizeof(details);
    details.event_mode = 3;
    details.destination_profile_id = details.event_id = details.description = u"";
    details.tags_or_keywords = details.category_id = details.latency = u"";
    details.scheduled_start_utc = details.thumbnail_file_path = u"";
    details.title = u"  Evening   show  ";
    details.privacy_status = u"public";
    OrvexRuntimeBroadcastCreateDefaultsSnapshot defaults{};
    defaults.struct_size = sizeof(defaults);
    // Platform 0 and platform 9 are both refused, and the record stays without an owner. The same
    // defaults record can therefore go straight into the successful call for platform 1.
    for (std::uint32_t platform : {0u, 9u})
    {
        const Outcome refused = Take(orvex_runtime_broadcast_format_details(runtime, platform, &details, &defaults));
        EXPECT_EQ(refused.code, 1u) << platform;
        EXPECT_EQ(refused.message, u"Broadcast defaults request is not valid.") << platform;
        EXPECT_EQ(defaults.owner, nullptr);
    }
    ASSERT_EQ(Code(orvex_runtime_broadcast_format_details(runtime, 1, &details, &defaults)), 0u);
    EXPECT_EQ(defaults.has_saved_details, 1u);
    // Only the presence of a title is checked, because the input has extra spaces around and
    // inside it that formatting may change. The latency, which was given as an empty string, comes
    // back as "normal".
    EXPECT_FALSE(ViewText(defaults.title).empty());
    EXPECT_EQ(ViewText(defaults.latency), u"normal");
    EXPECT_EQ(ViewText(defaults.live_ads), u"none");
    EXPECT_EQ(defaults.enable_dvr, 1u);
    orvex_runtime_broadcast_create_defaults_snapshot_dispose(&defaults);
    EXPECT_EQ(defaults.struct_size, sizeof(defaults));

    // A selection takes mode 3 but never the create form's own record.
    OrvexRuntimeBroadcastEventSelectArgs select{};
    // The first try is refused with code 1 for the form entry flag. With the flag cleared and the
    // recording profile as the destination, the record passes its checks and fails with code 4,
    // because that profile is no broadcast output.
    select.struct_size = sizeof(select);
    select.details = details;
    select.details.is_form_entry = 1;
    const Outcome formEntry = Take(orvex_runtime_broadcast_select_output_profile_event(runtime, &select, &events));
    EXPECT_EQ(formEntry.code, 1u);
    EXPECT_EQ(formEntry.message, u"Broadcast details are not valid.");
    select.details.is_form_entry = 0;
    select.details.destination_profile_id = profileId.c_str();
    const Outcome recording = Take(orvex_runtime_broadcast_select_output_profile_event(runtime, &select, &events));
    EXPECT_EQ(recording.code, 4u);
    EXPECT_EQ(recording.message, u"This broadcast output is no longer available.");
    EXPECT_EQ(events.owner, nullptr);

    OrvexRuntimeCoreEntityIdArgs clear{};
    clear.size = sizeof(clear);
    clear.id = profileId.c_str();
    // The same record goes to two exports that read flags differently. The removal refuses a flag
    // of 1 and takes 0, then fails with code 4 on the recording profile. The defaults call refuses
    // 2, although the previous test hands it 1 without a malformed request.
    clear.flags = 1;
    EXPECT_EQ(Take(orvex_runtime_broadcast_clear_output_profile_event(runtime, &clear)).message,
              u"Broadcast removal request is not valid.");
    clear.flags = 0;
    EXPECT_EQ(Code(orvex_runtime_broadcast_clear_output_profile_event(runtime, &clear)), 4u);
    clear.flags = 2;
    const Outcome badDefaults = Take(orvex_runtime_broadcast_copy_profile_create_defaults(runtime, &clear, &defaults));
    EXPECT_EQ(badDefaults.code, 1u);
    EXPECT_EQ(badDefaults.message, u"Broadcast defaults request is not valid.");
    EXPECT_EQ(defaults.owner, nullptr);
}

// Runs a recording and an RTMP stream at the same time against a local nginx, stops them as
// families, and probes the files at both ends: the recording on disk and the file the server wrote
// from the stream.
TEST_F(OutputSessionExports, ARecordingAndAnRtmpStreamStartAsFamiliesAndEndWithTheirFiles)
{
    if (!Orvex::Tests::NginxRtmpAvailable())
    {
        GTEST_SKIP() << "nginx's RTMP module is not installed (scripts/setup installs it)";
    }
    // The port is picked at run time, so the server and the stream's address must both be built
    // from this one value.
    const std::uint16_t port = Orvex::Tests::FreeLoopbackPort();
    Orvex::Tests::NginxRtmp nginx(std::filesystem::path(database.Folder()) / "nginx", port);
    ASSERT_TRUE(nginx.Start());

    OrvexRuntimeCoreDomainSnapshot domain{};
    domain.size = sizeof(domain);
    ASSERT_EQ(Code(orvex_runtime_core_get_domain_snapshot(runtime, &domain)), 0u);
    const std::u16string collectionId = ViewText(domain.layouts[0].collectionId);
    orvex_runtime_core_domain_snapshot_dispose(&domain);
    const std::string url = "rtmp://127.0.0.1:" + std::to_string(port) + "/app";
    const std::u16string target(url.begin(), url.end());
    OrvexRuntimeCoreOutputAudioTrackArg track{};
    track.size = sizeof(track);
    track.trackNumber = 1;
    track.name = u"Track";
    track.assignmentKind = 1;
    track.assignmentId = u"master";
    track.assignmentDisplayName = u"Master";
    OrvexRuntimeCoreOutputProfileMutationArgs args{};
    args.size = sizeof(args);
    args.collectionId = collectionId.c_str();
    args.name = u"Local stream";
    args.kind = 1;
    // This profile belongs to the stream family because of its kind and provider. Many of the
    // recording fields are filled in the same way as for the fixture's recording profile.
    args.broadcastProviderSubtype = u"CustomRtmp";
    args.targetUrl = target.c_str();
    args.streamKey = u"show";
    args.broadcastBackupChunkDurationMinutes = 5;
    const std::u16string folder = recordings.u16string();
    args.outputFolder = folder.c_str();
    args.renderProfileId = u"render-default-active-layout";
    args.videoPresetId = u"video-layout-hd30";
    args.audioPresetId = u"audio-default-aac-48khz-stereo-160k";
    args.codecProfileId = u"codec-h264-aac-live";
    args.videoColorProfileId = u"video-color-sdr-rec709-limited";
    args.resizePolicyId = u"resize-policy-stretch";
    args.recordingFormat = u"mkv";
    args.recordVideo = 1;
    args.recordAudio = 1;
    args.isoOutputMode = u"SeparateFiles";
    args.customMuxerSettings = u"";
    args.fileNameTemplate = u"%CCYY-%MM-%DD_%hh-%mm-%ss";
    args.chunkDurationMinutes = 5;
    args.includeAudio = 1;
    args.audioOutputDeviceId = u"default";
    args.alphaChannelMode = u"None";
    args.ndiGroups = u"";
    args.networkBindIpAddress = u"";
    args.ristHost = u"";
    args.networkHost = u"";
    args.audioTracks = &track;
    args.audioTrackCount = 1;
    OrvexRuntimeOwnedString made{};
    const Outcome upserted = Take(orvex_runtime_core_upsert_output_profile(runtime, &args, &made));
    ASSERT_EQ(upserted.code, 0u) << Narrow(upserted.message);
    const std::u16string streamId = Text(made);
    orvex_runtime_owned_string_dispose(&made);
    // The list names both profiles, so the layout keeps the recording destination from SetUp and
    // gains the stream.
    const std::vector<const char16_t*> ids = {profileId.c_str(), streamId.c_str()};
    OrvexRuntimeCoreLayoutDestinationsMutationArgs destinations{};
    destinations.size = sizeof(destinations);
    destinations.layoutId = layoutId.c_str();
    destinations.outputProfileIds = ids.data();
    destinations.outputProfileCount = ids.size();
    ASSERT_EQ(Code(orvex_runtime_core_set_layout_output_destinations(runtime, &destinations)), 0u);
    const std::u16string streamSession = layoutId + u"|" + streamId;

    // Two starts on the same layout, each of which must report exactly one item. This shows that a
    // family start takes only its own kind of output and leaves the other destination alone.
    for (std::uint32_t family : {2u, 1u})
    {
        OrvexRuntimeOutputFamilyStartArgs start = FamilyArgs(family);
        OrvexRuntimeOutputFamilyStartSnapshot snapshot{};
        snapshot.struct_size = sizeof(snapshot);
        const Outcome started = Take(orvex_runtime_output_start_family(runtime, &start, &snapshot));
        ASSERT_EQ(started.code, 0u) << Narrow(started.message);
        ASSERT_EQ(snapshot.item_count, 1u) << family;
        EXPECT_EQ(snapshot.items[0].status_code, 0u) << Narrow(ViewText(snapshot.items[0].message));
        EXPECT_EQ(ViewText(snapshot.summary), u"All assigned outputs started.") << family;
        orvex_runtime_output_family_start_snapshot_dispose(&snapshot);
    }
    // Gives both outputs time to reach the running state and to produce some media. The states are
    // then checked once, without polling.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    // Counting the matches catches a session that is missing from the view, which the checks
    // inside the loop would pass over in silence.
    std::size_t running = 0;
    for (const SessionFacts& session : Sessions(runtime))
    {
        if (session.id == sessionId || session.id == streamSession)
        {
            EXPECT_EQ(session.state, 3u) << Narrow(session.id);
            EXPECT_EQ(session.controlFlags, 5u) << Narrow(session.id);
            EXPECT_GT(session.health, 0u) << Narrow(session.id);
            ++running;
        }
    }
    EXPECT_EQ(running, 2u);

    // The recording's path is taken while it is still running, because the file is examined after
    // both families have been stopped.
    std::filesystem::path recording;
    for (const SessionFacts& session : Sessions(runtime))
    {
        if (session.id == sessionId)
        {
            recording = std::filesystem::path(session.outputPath);
        }
    }
    for (std::uint32_t family : {1u, 2u})
    {
        const OrvexRuntimeOutputFamilyControlArgs stop = ControlArgs(family, 10000);
        const Outcome stopped = Take(orvex_runtime_output_stop_family(runtime, &stop));
        EXPECT_EQ(stopped.code, 0u) << Narrow(stopped.message);
    }
    SessionFacts facts;
    ASSERT_TRUE(WaitFor(5, facts));
    // WaitFor looks only at the fixture's recording session and accepts a single state. The stream
    // needs its own loop because it has another id and two acceptable endings.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool streamStopped = false;
    std::uint32_t streamState = 0;
    std::u16string streamError;
    while (!streamStopped && std::chrono::steady_clock::now() < deadline)
    {
        // Assumed true on each pass and taken back if the stream's session is found in a state
        // that is no accepted ending. A session that has left the view therefore also counts as
        // ended.
        streamStopped = true;
        for (const SessionFacts& session : Sessions(runtime))
        {
            if (session.id == streamSession)
            {
                // The last state and error are kept outside the loop so that a timeout can say
                // where the stream got stuck.
                streamState = session.state;
                streamError = session.lastError;
                // A machine too busy to keep the stream's audio or video whole up to the
                // stop ends it as failed with the tail's own text; anything else is a fault.
                streamStopped = session.state == 5u ||
                                (session.state == 6u &&
                                 streamError == u"The broadcast ended before all of its final audio or video could "
                                                u"be sent. Check the destination replay.");
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(streamStopped) << "the stream's last state " << streamState << ": " << Narrow(streamError);
    ASSERT_TRUE(std::filesystem::exists(recording)) << recording;
    EXPECT_EQ(StreamKinds(recording), "va");
    const std::vector<std::filesystem::path> flv = nginx.Recordings();
    // Fatal, because back() on an empty list is undefined behaviour.
    ASSERT_FALSE(flv.empty());
    EXPECT_EQ(StreamKinds(flv.back()), "va");
}

namespace
{

// The recording profile of the layout has manual marking on.
class ManuallyMarkedRecording : public OutputSessionExports
{
protected:
    // Set in the constructor because the base SetUp copies this member into the profile it
    // creates. Setting it in a test body would be too late.
    ManuallyMarkedRecording() { manualMarking = 1; }
};

// One range as the sidecar gives it, with times in nanoseconds. A value of -1 stands for an
// attribute that is missing or empty, and it fails the test's check that the start is greater than
// 0.
struct SidecarRange
{
    std::string category;
    long long in = -1;
    long long out = -1;
};

// The ranges a mark sidecar lists, in file order.
std::vector<SidecarRange> SidecarRanges(const std::filesystem::path& sidecar)
{
    // The whole file is read into memory before the search. If it cannot be opened the text stays
    // empty and the result is an empty list, so the caller's check on the count reports it.
    std::string text;
    if (FILE* file = std::fopen(sidecar.c_str(), "rb"))
    {
        char buffer[4096];
        std::size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        {
            text.append(buffer, read);
        }
        std::fclose(file);
    }
    const auto attribute = [](const std::string& element, const std::string& name)
    {
        // The leading space makes the name match from its start and not at the tail of a longer
        // one. For "category" the key is a space followed by category=", and the value runs from
        // there to the next quote, so category="Manual" gives Manual.
        const std::string key = " " + name + "=\"";
        const std::size_t at = element.find(key);
        if (at == std::string::npos)
        {
            return std::string();
        }
        const std::size_t begin = at + key.size();
        return element.substr(begin, element.find('"', begin) - begin);
    };
    std::vector<SidecarRange> ranges;
    // A plain text search and not an XML parser, which suits the flat elements it looks for. The
    // space after "<Range" keeps it from matching a "<Ranges>" element, and starting again at the
    // next character moves it past the match just handled.
    for (std::size_t at = text.find("<Range "); at != std::string::npos; at = text.find("<Range ", at + 1))
    {
        // Cuts the element off before its closing "/>", so an attribute missing from this range
        // cannot be picked up from the one after it.
        const std::string element = text.substr(at, text.find("/>", at) - at);
        SidecarRange range;
        range.category = attribute(element, "category");
        const std::string in = attribute(element, "inNanoseconds");
        const std::string out = attribute(element, "outNanoseconds");
        range.in = in.empty() ? -1 : std::stoll(in);
        range.out = out.empty() ? -1 : std::stoll(out);
        ranges.push_back(range);
    }
    return ranges;
}

} // namespace

// A manual mark toggled on a recording started as a family stays open across a full
// refresh and is closed by the family stop: the recording's manual sidecar lists one
// completed Manual range, and the profile's history shows the finished mark session.
TEST_F(ManuallyMarkedRecording, AManualMarkOfAFamilyRecordingEndsInItsSidecarAndHistory)
{
    // The recording is started and stopped through the family calls, and the mark is toggled once
    // only. There is no second toggle, so a closed range at the end can only come from the stop.
    OrvexRuntimeOutputFamilyStartArgs start = FamilyArgs(2);
    OrvexRuntimeOutputFamilyStartSnapshot started{};
    started.struct_size = sizeof(started);
    const Outcome begun = Take(orvex_runtime_output_start_family(runtime, &start, &started));
    ASSERT_EQ(begun.code, 0u) << Narrow(begun.message);
    EXPECT_EQ(started.started_count, 1u);
    orvex_runtime_output_family_start_snapshot_dispose(&started);
    SessionFacts running;
    ASSERT_TRUE(WaitFor(3, running));
    ASSERT_FALSE(running.outputPath.empty());
    // The path is kept from the running session. The sidecar's name and the history's media path
    // are both compared with it after the stop.
    const std::filesystem::path media(running.outputPath);
    // The mark starts inside the recorded media, not at its first frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    // The start itself has opened the recording's mark session, before any mark.
    const std::int64_t beforeToggleUnixMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    // The time taken just above comes from the system clock, because the history gives its start
    // as Unix milliseconds. It is read after the recording was running and before the toggle, so a
    // session opened by the mark itself would have a start that is too late. The record names only
    // the layout and no profile.
    OrvexRuntimeOutputMarkingLayoutArgs layout{};
    layout.size = sizeof(layout);
    layout.layout_id = layoutId.c_str();
    const Outcome toggled = Take(orvex_runtime_output_toggle_manual_mark(runtime, &layout));
    ASSERT_EQ(toggled.code, 0u) << Narrow(toggled.message);

    OrvexRuntimeOutputMarkingLayoutSnapshot open{};
    open.size = sizeof(open);
    ASSERT_EQ(Code(orvex_runtime_output_get_marking_layout(runtime, &layout, &open)), 0u);
    EXPECT_EQ(open.manual_enabled, 1u);
    EXPECT_EQ(open.active, 1u);
    EXPECT_EQ(open.manual_open, 1u);
    ASSERT_EQ(open.range_count, 1u);
    EXPECT_EQ(open.ranges[0].category, 1u);
    // An out time of 0 marks a range that is still open. After the stop the same range must have
    // an out time later than its in time.
    EXPECT_EQ(open.ranges[0].out_timestamp_ns, 0);
    orvex_runtime_output_marking_layout_snapshot_dispose(&open);

    // A full refresh while the mark is open: a core edit that adds a second layout.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    // The same duplicate call as in the layout deletion test, used here only for its effect on the
    // runtime. The pauses on both sides put recorded time between the toggle, the edit and the
    // stop.
    OrvexRuntimeCoreEntityNameArgs duplicate{};
    duplicate.size = sizeof(duplicate);
    duplicate.id = layoutId.c_str();
    duplicate.name = u"Second";
    ASSERT_EQ(Code(orvex_runtime_core_duplicate_layout(runtime, &duplicate)), 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));

    const OrvexRuntimeOutputFamilyControlArgs stop = ControlArgs(2, 10000);
    const Outcome stopped = Take(orvex_runtime_output_stop_family(runtime, &stop));
    ASSERT_EQ(stopped.code, 0u) << Narrow(stopped.message);
    SessionFacts ended;
    ASSERT_TRUE(WaitFor(5, ended));

    // The stop itself closed the mark: no marking export has been asked since.
    std::filesystem::path sidecar = media;
    // The sidecar lies next to the recording and takes its name without the extension, so
    // "show.mkv" would have "show - Manual Mark.xml".
    sidecar.replace_filename(media.stem().string() + " - Manual Mark.xml");
    ASSERT_TRUE(std::filesystem::exists(sidecar)) << sidecar;
    const std::vector<SidecarRange> ranges = SidecarRanges(sidecar);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].category, "Manual");
    // The mark was toggled at least half a second into the recording, so a start of 0 would mean
    // that its position in the media had been lost.
    EXPECT_GT(ranges[0].in, 0);
    EXPECT_GT(ranges[0].out, ranges[0].in);
    // Only a manual mark was made, so there must be no sidecar for automatic marks.
    EXPECT_FALSE(std::filesystem::exists(media.parent_path() / (media.stem().string() + " - Auto Marking.xml")));

    OrvexRuntimeOutputMarkingLayoutArgs history{};
    history.size = sizeof(history);
    history.layout_id = layoutId.c_str();
    history.profile_id = profileId.c_str();
    // The marking records number their families differently from the start and stop calls. This
    // recording was started as family 2, but its history is asked for, and returned, under family
    // 1.
    history.family = 1;
    OrvexRuntimeOutputMarkingLayoutSnapshot saved{};
    saved.size = sizeof(saved);
    const Outcome listed =
        Take(orvex_runtime_output_get_marking_history(runtime, &history, collectionId.c_str(), &saved));
    ASSERT_EQ(listed.code, 0u) << Narrow(listed.message);
    ASSERT_EQ(saved.artifact_count, 1u);
    const OrvexRuntimeOutputMarkArtifactView& artifact = saved.artifacts[0];
    EXPECT_EQ(ViewText(artifact.profile_id), profileId);
    EXPECT_EQ(ViewText(artifact.profile_name), u"Archive");
    EXPECT_EQ(artifact.family, 1u);
    EXPECT_EQ(artifact.completed, 1u);
    EXPECT_GT(artifact.started_unix_ms, 0);
    // Strictly earlier than the time taken before the toggle, which proves that the mark session
    // was opened by the start of the recording and not by the first mark.
    EXPECT_LT(artifact.started_unix_ms, beforeToggleUnixMs);
    EXPECT_EQ(std::filesystem::path(ViewText(artifact.media_path)), media);
    EXPECT_EQ(std::filesystem::path(ViewText(artifact.manual_sidecar_path)), sidecar);
    ASSERT_EQ(saved.range_count, 1u);
    EXPECT_EQ(saved.ranges[0].category, 1u);
    // The sidecar and the history must give the same nanosecond values for the range, so the two
    // records of one mark are compared exactly and without a tolerance.
    EXPECT_EQ(saved.ranges[0].in_timestamp_ns, ranges[0].in);
    EXPECT_EQ(saved.ranges[0].out_timestamp_ns, ranges[0].out);
    orvex_runtime_output_marking_layout_snapshot_dispose(&saved);
}
