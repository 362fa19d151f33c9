/*
 * Calls the C entry points that probe images, presentations and videos, read waveforms and resolve
 * dropped files, using media made on the spot in a temporary folder. ffmpeg, libzip or a plain
 * stream writes the input, and the fixture registers a session and lends out its handle. The test
 * then passes an argument record and, for probes and drops, a result record whose size field it
 * has filled in. What comes back is a status with a code and a text, and the text is read before
 * the status is disposed. Refusals are checked as well as successes, in several cases down to the
 * caller's result staying unchanged.
 */
#include "runtime/abi/MediaProbeExports.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/media/stingers/StingerDurations.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/RuntimeHandleRegistry.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that ffmpeg runs
// with the environment of the test process.
extern char** environ;

namespace
{

using namespace Orvex::Native::Runtime;

// Copies the message out of the status, so the returned string stays usable after the status is
// disposed. A null data pointer counts as an empty text.
std::wstring StatusText(const OrvexRuntimeStatus& status)
{
    // The message is a pointer with a length, so exactly that many units are copied and no
    // terminator is relied on.
    return status.message.data == nullptr
               ? std::wstring()
               : std::wstring(status.message.data, status.message.data + status.message.length);
}

// Widens the path byte by byte, which gives correct UTF-16 for ASCII paths; a multi-byte UTF-8
// character would become several wrong units. Keep the file names in these tests plain.
std::u16string Utf16(const std::filesystem::path& path)
{
    const std::string text = path.string();
    return std::u16string(text.begin(), text.end());
}

// Runs ffmpeg quietly; true when it made the file.
bool RunFfmpeg(std::vector<std::string> arguments)
{
    // The program has to come first, as argv[0]. The -y option lets ffmpeg overwrite an existing
    // output instead of asking on the terminal.
    arguments.insert(arguments.begin(), {ORVEX_TEST_FFMPEG_PROGRAM, "-hide_banner", "-loglevel", "error", "-y"});
    // The pointers lead into the strings of arguments, so that vector must be complete before this
    // point and stay unchanged until the spawn.
    std::vector<char*> argv;
    for (auto& argument : arguments)
    {
        argv.push_back(argument.data());
    }
    // posix_spawn finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn, unlike posix_spawnp, does not search PATH, so the configured program has to be
    // a path. It returns an error number directly, with 0 for success.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    {
        return false;
    }
    int status = 0;
    // Blocks until ffmpeg has ended, so the output file is finished when the caller goes on to
    // probe it.
    waitpid(pid, &status, 0);
    // The exit code means something only after a normal exit, so WIFEXITED is tested first. An
    // ffmpeg ended by a signal counts as a failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Gives every test its own folder, environment, session and registered handle, so no database or
// media file is shared between tests.
class MediaProbeExports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both variables are set before the session is built, so whatever it looks up in them
        // while starting already points into the temporary folder.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        session_ = std::make_shared<ApplicationSession>(
            std::vector<std::wstring>{OrvexSessionTest::DatabaseArgument(folder_)}, ApplicationSessionTables{});
        // The registration needs an existing session, which is why runtime_ is an optional filled
        // here and not a plain member.
        runtime_.emplace(session_);
    }
    void TearDown() override
    {
        // Session and registration are both released here, while the folder and the changed
        // environment still exist; those two members go later, with the fixture object.
        session_.reset();
        runtime_.reset();
    }

    // Dereferences the optional, so it is valid only between SetUp and TearDown.
    OrvexRuntimeHandle Handle() const { return runtime_->Handle(); }

    // Declared first and therefore destroyed last, after everything that may still use files in
    // it.
    Orvex::Tests::TemporaryFolder folder_;
    Orvex::Tests::ScopedEnvironment environment_;
    std::shared_ptr<ApplicationSession> session_;
    std::optional<OrvexSessionTest::RegisteredRuntime> runtime_;
};

// A good probe runs first and then two refused ones on the same file, so the refusals cannot be
// blamed on the image.
TEST_F(MediaProbeExports, ImagesReportTheirFramesAndRecordsOutOfContractAreRefusedUntouched)
{
    const auto gif = folder_.Path() / "three.gif";
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=100x50:rate=10", "-frames:v", "3", gif.string()}));
    const std::u16string path = Utf16(gif);

    // The record holds a bare pointer into path, so the string has to outlive every call made with
    // these arguments.
    OrvexRuntimeImageSourceProbeArgs args{sizeof(OrvexRuntimeImageSourceProbeArgs), 0, path.c_str(), 0, 0};
    OrvexRuntimeImageSourceProbeResult result{};
    // The caller states the size of its record before the call; the second refused row below shows
    // that a wrong size is rejected.
    result.size = sizeof(result);
    OrvexRuntimeStatus status = orvex_runtime_image_source_probe(Handle(), &args, &result);
    ASSERT_EQ(status.code, ORVEX_RUNTIME_STATUS_SUCCESS)
        << std::string(StatusText(status).begin(), StatusText(status).end());
    DisposeRuntimeStatus(status);
    EXPECT_EQ(result.width, 100u);
    EXPECT_EQ(result.height, 50u);
    EXPECT_EQ(result.frameCount, 3u);
    EXPECT_EQ(result.animated, 1u);
    // 60000 is 100 x 50 pixels x 4 bytes x 3 frames, so the size covers the decoded frames and not
    // the GIF file on disk.
    EXPECT_EQ(result.byteSize, 60000u);

    // The first row sets a flag and the second leaves the flags at zero but gives a size of 41, so
    // two separate checks are exercised.
    const struct
    {
        std::uint32_t flags;
        std::uint32_t resultSize;
    } refused[] = {{1, 40}, {0, 41}};
    for (const auto& row : refused)
    {
        args.flags = row.flags;
        OrvexRuntimeImageSourceProbeResult untouched{};
        untouched.size = row.resultSize;
        // 77 is a marker: if a refused call wrote to the result, the check below would no longer
        // find it.
        untouched.width = 77;
        OrvexRuntimeStatus refusal = orvex_runtime_image_source_probe(Handle(), &args, &untouched);
        EXPECT_EQ(refusal.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        // The contract text names the interface, so like every such status text it
        // reaches the host as the plain replacement.
        EXPECT_EQ(StatusText(refusal), L"Request could not be completed.");
        EXPECT_EQ(untouched.width, 77u);
        DisposeRuntimeStatus(refusal);
    }
}

// A presentation of three 16:9 slides, written with libzip.
void WritePresentation(const std::filesystem::path& path)
{
    // The ids rId2 to rId4 are the ones the slide list in presentation.xml refers to. The two sets
    // have to match, or the slides cannot be followed to their parts.
    const std::string relationships =
        R"(<Relationship Id="rId2" Type="http://schemas/officeDocument/2006/relationships/slide" Target="slides/slide1.xml"/>)"
        R"(<Relationship Id="rId3" Type="http://schemas/officeDocument/2006/relationships/slide" Target="slides/slide2.xml"/>)"
        R"(<Relationship Id="rId4" Type="http://schemas/officeDocument/2006/relationships/slide" Target="slides/slide3.xml"/>)";
    // The slide parts are empty elements. The slide size and the slide list are both in
    // ppt/presentation.xml, which is enough for the probe to succeed.
    const std::map<std::string, std::string> parts = {
        {"[Content_Types].xml", "<Types/>"},
        {"ppt/slides/slide1.xml", "<p:sld/>"},
        {"ppt/slides/slide2.xml", "<p:sld/>"},
        {"ppt/slides/slide3.xml", "<p:sld/>"},
        {"ppt/_rels/presentation.xml.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas/package/2006/relationships">)" +
             relationships + "</Relationships>"},
        {"ppt/presentation.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><p:presentation xmlns:p="p" xmlns:r="r">)"
         R"(<p:sldIdLst><p:sldId id="256" r:id="rId2"/><p:sldId id="257" r:id="rId3"/>)"
         R"(<p:sldId id="258" r:id="rId4"/></p:sldIdLst><p:sldSz cx="12192000" cy="6858000"/></p:presentation>)"}};
    int error = 0;
    // Creates the archive if it is absent and empties it if it exists, so no entries from an
    // earlier file remain.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // ASSERT macros return from the enclosing function, so this helper has to return void, and a
    // failure here ends the helper but not the calling test.
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, text] : parts)
    {
        // The buffer comes from malloc because libzip releases it with free. It must not point
        // into parts, whose strings free themselves.
        auto* copy = static_cast<char*>(std::malloc(text.size()));
        std::memcpy(copy, text.data(), text.size());
        // The last argument, 1, passes ownership of the buffer to the source.
        zip_source_t* source = zip_source_buffer(archive, copy, text.size(), 1);
        // Returns the new entry's index, or a negative value on failure. On success the archive
        // owns the source.
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8), 0) << name;
    }
    // libzip writes the file at close, so nothing can probe the presentation before this call
    // succeeds.
    ASSERT_EQ(zip_close(archive), 0);
}

TEST_F(MediaProbeExports, APresentationReportsItsSlideSizeAndCountAndDropsAsAPicture)
{
    // The upper-case extension checks that letter case does not matter when a presentation is
    // recognized.
    const auto deck = folder_.Path() / "Deck.PPTX";
    WritePresentation(deck);
    const std::u16string path = Utf16(deck);
    OrvexRuntimeImageSourceProbeArgs args{sizeof(OrvexRuntimeImageSourceProbeArgs), 0, path.c_str(), 0, 0};
    OrvexRuntimeImageSourceProbeResult result{};
    result.size = sizeof(result);
    OrvexRuntimeStatus status = orvex_runtime_presentation_source_probe(Handle(), &args, &result);
    ASSERT_EQ(status.code, ORVEX_RUNTIME_STATUS_SUCCESS)
        << std::string(StatusText(status).begin(), StatusText(status).end());
    DisposeRuntimeStatus(status);
    // The slide is 12192000 x 6858000 EMU, and a pixel at 96 dpi is 9525 EMU, which gives 1280 x
    // 720.
    EXPECT_EQ(result.width, 1280u);
    EXPECT_EQ(result.height, 720u);
    EXPECT_EQ(result.frameCount, 3u);
    // Three slides count as three frames without making the source animated, unlike the
    // three-frame GIF.
    EXPECT_EQ(result.animated, 0u);

    // Dropped among the pictures, it is a picture with no size or duration of its own.
    OrvexRuntimeTextView view{sizeof(OrvexRuntimeTextView), 0, path.c_str(), path.size()};
    // One view is passed with selection value 2, the one for pictures here; the video test uses 4.
    OrvexRuntimeDroppedMediaResolveArgs drop{sizeof(OrvexRuntimeDroppedMediaResolveArgs), 0, &view, 1, 2, 0};
    OrvexRuntimeDroppedMediaSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    status = orvex_runtime_dropped_media_resolve(Handle(), &drop, &snapshot);
    ASSERT_EQ(status.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    DisposeRuntimeStatus(status);
    ASSERT_EQ(snapshot.itemCount, 1u);
    EXPECT_EQ(snapshot.items[0].kind, 1u);
    EXPECT_EQ(snapshot.items[0].width, 0u);
    EXPECT_EQ(snapshot.items[0].height, 0u);
    EXPECT_EQ(snapshot.items[0].durationNanoseconds, 0u);
    // The path is compared before the dispose call below, while the snapshot still holds its
    // items.
    EXPECT_EQ(std::u16string(snapshot.items[0].path.data, snapshot.items[0].path.length), path);
    orvex_runtime_dropped_media_snapshot_dispose(&snapshot);
}

TEST_F(MediaProbeExports, APresentationProbeOfAnotherFileKindGivesThePresentationFailure)
{
    const auto text = folder_.Path() / "notes.txt";
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the probe opens the file.
    std::ofstream(text) << "not a presentation";
    const std::u16string path = Utf16(text);
    OrvexRuntimeImageSourceProbeArgs args{sizeof(OrvexRuntimeImageSourceProbeArgs), 0, path.c_str(), 0, 0};
    OrvexRuntimeImageSourceProbeResult result{};
    result.size = sizeof(result);
    OrvexRuntimeStatus status = orvex_runtime_presentation_source_probe(Handle(), &args, &result);
    EXPECT_EQ(status.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(StatusText(status),
              L"This presentation could not be loaded. Choose a valid PPTX file within the supported size limits.");
    DisposeRuntimeStatus(status);
    // A null path gets a message about the arguments, not the one about an unloadable file, so
    // callers can tell a bad call from a bad presentation.
    args.path = nullptr;
    status = orvex_runtime_presentation_source_probe(Handle(), &args, &result);
    EXPECT_EQ(StatusText(status), L"Presentation probe arguments are invalid.");
    DisposeRuntimeStatus(status);
}

TEST_F(MediaProbeExports, VideoProbesCheckStingerLengthsAndRefuseFilesWithoutPicture)
{
    const auto tenMinutes = folder_.Path() / "ten.mp4";
    const auto almost = folder_.Path() / "almost.mp4";
    const auto wav = folder_.Path() / "tone.wav";
    // The clips are 32 x 32 at one frame per second, so even ten minutes is just 600 small frames
    // to encode.
    for (const auto& [file, seconds] : {std::pair{tenMinutes, "600"}, std::pair{almost, "599"}})
    {
        ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=32x32:r=1", "-t", seconds, "-c:v", "libx264",
                               "-preset", "ultrafast", file.string()}));
    }
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", wav.string()}));

    // Flag 1 asks for the stinger length check: 600 seconds is refused and 599 passes. With flags
    // 0 the same 600-second file is accepted, so the limit belongs to the flag and not to the
    // file.
    const struct
    {
        std::filesystem::path file;
        std::uint32_t flags;
        OrvexRuntimeStatusCode code;
        std::wstring message;
    } cases[] = {{tenMinutes, 1, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT,
                  L"The selected media duration is outside the supported range."},
                 {almost, 1, ORVEX_RUNTIME_STATUS_SUCCESS, L""},
                 {tenMinutes, 0, ORVEX_RUNTIME_STATUS_SUCCESS, L""},
                 {wav, 0, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, L"Video source media file has no video stream."}};
    for (const auto& row : cases)
    {
        const std::u16string path = Utf16(row.file);
        OrvexRuntimeVideoSourceProbeArgs args{sizeof(OrvexRuntimeVideoSourceProbeArgs), 0, path.c_str(), row.flags, 0};
        OrvexRuntimeVideoSourceProbeResult result{};
        result.size = sizeof(result);
        OrvexRuntimeStatus status = orvex_runtime_video_source_probe(Handle(), &args, &result);
        EXPECT_EQ(status.code, row.code) << row.file << " " << row.flags;
        // An empty message marks the rows expected to succeed; those are the ones whose result
        // fields are checked.
        if (!row.message.empty())
        {
            EXPECT_EQ(StatusText(status), row.message) << row.file;
        }
        else
        {
            EXPECT_EQ(result.width, 32u);
            EXPECT_EQ(result.hasVideo, 1u);
            EXPECT_EQ(result.hasAudio, 0u);
            // A bound of 598 seconds suits both the 599 and the 600 second clip and leaves room
            // for rounding in the container.
            EXPECT_GT(result.durationNanoseconds, 598'000'000'000u);
        }
        DisposeRuntimeStatus(status);
    }
    const std::u16string path = Utf16(almost);
    // The file passed above with flag 1, so this refusal can come only from the flag value 2.
    OrvexRuntimeVideoSourceProbeArgs flagged{sizeof(OrvexRuntimeVideoSourceProbeArgs), 0, path.c_str(), 2, 0};
    OrvexRuntimeVideoSourceProbeResult result{};
    result.size = sizeof(result);
    OrvexRuntimeStatus refusal = orvex_runtime_video_source_probe(Handle(), &flagged, &result);
    EXPECT_EQ(refusal.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    DisposeRuntimeStatus(refusal);

    // Waveforms: 1..4096 peaks.
    const std::u16string wavPath = Utf16(wav);
    // One float more than the largest allowed count, so the buffer is big enough even for the 4097
    // request.
    std::vector<float> peaks(4097);
    for (const std::uint32_t count : {0u, 4097u, 4096u})
    {
        std::int64_t duration = 7;
        OrvexRuntimeStatus status =
            orvex_runtime_audio_waveform(Handle(), wavPath.c_str(), peaks.data(), count, &duration);
        if (count == 4096)
        {
            EXPECT_EQ(status.code, ORVEX_RUNTIME_STATUS_SUCCESS);
            // The tone lasts one second and the duration is in nanoseconds, so a value just under
            // 1,000,000,000 is still accepted.
            EXPECT_GT(duration, 900'000'000);
        }
        else
        {
            EXPECT_EQ(StatusText(status), L"Audio waveform request is invalid.") << count;
        }
        DisposeRuntimeStatus(status);
    }
}

TEST_F(MediaProbeExports, AMotionTemplateStingerIsProbedByTheStingerRulesWithoutTheMediaTools)
{
    const auto templet = folder_.Path() / "Sweep.OrvexTemplet";
    std::ofstream(templet, std::ios::binary) << "not a media file";
    const std::u16string path = Utf16(templet);

    // Asked as a stinger, the template's own rules answer; the media tools never open it.
    OrvexRuntimeVideoSourceProbeArgs stinger{sizeof(OrvexRuntimeVideoSourceProbeArgs), 0, path.c_str(), 1, 0};
    OrvexRuntimeVideoSourceProbeResult result{};
    result.size = sizeof(result);
    // A marker as in the image test: when the stinger rules refuse the file, 77 must still be
    // there.
    result.width = 77;
    OrvexRuntimeStatus status = orvex_runtime_video_source_probe(Handle(), &stinger, &result);
    Orvex::Native::Media::StingerPreviewClipRequest request;
    request.mediaPath = templet.wstring();
    std::uint32_t milliseconds = 0;
    // The expected outcome is taken from a direct call with the same path. The test therefore
    // holds whether the rules accept or refuse this file, as long as the export agrees with them.
    const Orvex::Native::Media::MediaResult direct =
        Orvex::Native::Media::ProbeStingerFixedDurationMilliseconds(request, milliseconds);
    EXPECT_EQ(status.code, direct.Succeeded() ? ORVEX_RUNTIME_STATUS_SUCCESS
                                              : Orvex::Native::Media::ToRuntimeStatusCode(direct.code));
    if (direct.Failed())
    {
        EXPECT_EQ(StatusText(status), direct.message);
        EXPECT_EQ(result.width, 77u);
    }
    else
    {
        EXPECT_EQ(result.hasAudio, 0u);
        // The direct call counts milliseconds and the export nanoseconds, hence the factor of
        // 1,000,000.
        EXPECT_EQ(result.durationNanoseconds, std::uint64_t{milliseconds} * 1'000'000);
    }
    DisposeRuntimeStatus(status);

    // As a plain video the same file goes to the media tools, which cannot read it.
    OrvexRuntimeVideoSourceProbeArgs video{sizeof(OrvexRuntimeVideoSourceProbeArgs), 0, path.c_str(), 0, 0};
    status = orvex_runtime_video_source_probe(Handle(), &video, &result);
    EXPECT_NE(status.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    if (direct.Failed())
    {
        // A different text for the same file shows that the flag, and not the extension alone,
        // decides which probe answers.
        EXPECT_NE(StatusText(status), direct.message);
    }
    DisposeRuntimeStatus(status);
}

TEST_F(MediaProbeExports, DroppedMediaChecksItsSelectionAndReportsVideos)
{
    const auto clip = folder_.Path() / "clip.mp4";
    // The sine source has no end of its own, so -t 2 is what stops the clip, after two seconds of
    // picture and sound.
    ASSERT_TRUE(RunFfmpeg({"-f", "lavfi", "-i", "color=c=blue:s=64x48:r=5", "-f", "lavfi", "-i", "sine=frequency=440",
                           "-t", "2", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", clip.string()}));
    const std::u16string path = Utf16(clip);
    OrvexRuntimeTextView view{sizeof(OrvexRuntimeTextView), 0, path.c_str(), path.size()};
    OrvexRuntimeDroppedMediaSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    // The first two rows have a correct view size and an unaccepted selection value. The last has
    // the valid value 4 but a view size of 16 instead of 24, which gets its own status code.
    const struct
    {
        std::uint32_t flags;
        std::uint32_t viewSize;
        OrvexRuntimeStatusCode code;
    } refused[] = {{1, 24, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT},
                   {8, 24, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT},
                   {4, 16, ORVEX_RUNTIME_STATUS_NESTED_RECORD_SIZE}};
    for (const auto& row : refused)
    {
        // A copy is altered so that view keeps its correct size for the later calls.
        OrvexRuntimeTextView sized = view;
        sized.size = row.viewSize;
        OrvexRuntimeDroppedMediaResolveArgs args{
            sizeof(OrvexRuntimeDroppedMediaResolveArgs), 0, &sized, 1, row.flags, 0};
        OrvexRuntimeStatus status = orvex_runtime_dropped_media_resolve(Handle(), &args, &snapshot);
        EXPECT_EQ(status.code, row.code) << row.flags;
        if (row.code == ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT)
        {
            EXPECT_EQ(StatusText(status), L"Dropped media selection is invalid.");
        }
        // A refused call hands out nothing to release, so the same snapshot can go into the next
        // call without a dispose.
        EXPECT_EQ(snapshot.owner, nullptr);
        DisposeRuntimeStatus(status);
    }
    // All 257 entries are valid copies of one view, so the number of entries is the only thing
    // wrong.
    std::vector<OrvexRuntimeTextView> many(257, view);
    OrvexRuntimeDroppedMediaResolveArgs tooMany{sizeof(OrvexRuntimeDroppedMediaResolveArgs), 0, many.data(), 257, 4, 0};
    OrvexRuntimeStatus refusal = orvex_runtime_dropped_media_resolve(Handle(), &tooMany, &snapshot);
    EXPECT_EQ(refusal.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    DisposeRuntimeStatus(refusal);

    OrvexRuntimeDroppedMediaResolveArgs args{sizeof(OrvexRuntimeDroppedMediaResolveArgs), 0, &view, 1, 4, 0};
    OrvexRuntimeStatus status = orvex_runtime_dropped_media_resolve(Handle(), &args, &snapshot);
    ASSERT_EQ(status.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    DisposeRuntimeStatus(status);
    ASSERT_EQ(snapshot.itemCount, 1u);
    EXPECT_EQ(snapshot.items[0].kind, 2u);
    EXPECT_EQ(snapshot.items[0].width, 64u);
    EXPECT_EQ(snapshot.items[0].hasAudio, 1u);
    EXPECT_GT(snapshot.items[0].durationNanoseconds, 1'000'000'000u);
    // Dispose clears the owner but leaves the record size at 32, so the record still states its
    // own size afterwards.
    orvex_runtime_dropped_media_snapshot_dispose(&snapshot);
    EXPECT_EQ(snapshot.size, 32u);
    EXPECT_EQ(snapshot.owner, nullptr);
}

} // namespace
