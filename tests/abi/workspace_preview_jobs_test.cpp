// Media preview and playback query jobs as a host meets them: a preview opened,
// steered and closed through jobs, and playback rows read for a list of ids.

#include "orvex/runtime/audio.h"
#include "orvex/runtime/core_edits.h"
#include "orvex/runtime/source_views.h"
#include "tests/abi/workspace_job_test_support.h"
#include "tests/support/FfmpegClips.h"

#include "foundation/text/Paths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace OrvexWorkspaceJobTest;

namespace
{

// Runs media and audio source previews through the workspace job calls and checks what a host gets
// back. Each request is an args struct started with one of the job kinds below; a nonzero id means
// it was accepted, after which the job is read for its code, message and attached records and then
// released. Records read from a job snapshot are copied out before the snapshot is disposed. Where
// a standalone export reads the same state, it is called as well, to wait for a preview or to
// supply the expected failure. A preview is opened before it is steered or queried, and closed
// last, with the same id naming it throughout.
constexpr std::uint32_t kQueryPlayback = 58;
constexpr std::uint32_t kOpenAudioSourcePreview = 59;
constexpr std::uint32_t kCloseAudioSourcePreview = 60;
constexpr std::uint32_t kQueryAudioSourcePreview = 61;
constexpr std::uint32_t kOpenMediaPreview = 69;
constexpr std::uint32_t kCloseMediaPreview = 70;
constexpr std::uint32_t kConfigureMediaPreviewAudio = 71;
constexpr std::uint32_t kMediaPreviewCommand = 72;

// Compared character for character with the message of a refused transport command, so a change of
// wording in the runtime has to be repeated here.
const std::u16string Busy = u"Please finish the current operations and try again.";

// Turns each UTF-16 unit into one char, which is readable for ASCII only. The result goes into
// failure output and is never compared.
std::string Narrow(const std::u16string& text)
{
    return std::string(text.begin(), text.end());
}

// The code of the standalone playback view of `id`.
std::uint32_t PlaybackCode(OrvexRuntimeHandle runtime, const char16_t* id)
{
    // Zeroed first because dispose runs whatever the code is: while the preview is still opening,
    // the polling loop goes through this path with failures.
    OrvexRuntimeSourceProviderPlaybackSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    const std::uint32_t code = Code(orvex_runtime_source_provider_get_playback_snapshot(runtime, id, &snapshot));
    orvex_runtime_source_provider_playback_snapshot_dispose(&snapshot);
    return code;
}

// The answer to one playback query, held in strings of its own so that it outlives the job
// snapshot it was read from.
struct PlaybackRows
{
    std::uint32_t code = 0;
    std::vector<std::u16string> sourceIds;
    std::vector<std::u16string> providerKeys;
    // Starts true and is only ever lowered, so it also stays true when there are no rows; check
    // the row count beside it.
    bool ownersNull = true;
};

// Runs one query job for all the ids and returns its rows in the order the runtime gave them. A
// refused job is recorded as a test failure and yields the default, empty rows.
PlaybackRows QueryPlayback(OrvexRuntimeHandle runtime, Jobs& jobs, const std::vector<std::u16string>& ids)
{
    std::vector<OrvexRuntimeTextView> views;
    // Iterates by reference because each view keeps a bare pointer into the caller's string; a
    // copy made per turn would leave the views dangling before the job starts.
    for (const std::u16string& id : ids)
    {
        views.push_back(OrvexRuntimeTextView{sizeof(OrvexRuntimeTextView), 0, id.c_str(), id.size()});
    }
    OrvexRuntimeWorkspaceJobArgs args = Args(kQueryPlayback);
    args.ids = views.data();
    args.idCount = views.size();
    PlaybackRows rows;
    const std::uint64_t id = jobs.Run(args);
    // EXPECT with an explicit return stands in for ASSERT here, since a fatal gtest assertion can
    // only be used in a function returning void.
    EXPECT_NE(id, 0u);
    if (id == 0)
    {
        return rows;
    }
    OrvexRuntimeWorkspaceJobSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    EXPECT_EQ(Code(orvex_runtime_workspace_job_read(runtime, id, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    rows.code = snapshot.resultCode;
    const auto* records = static_cast<const OrvexRuntimeSourceProviderPlaybackSnapshot*>(snapshot.playbackSnapshots);
    for (std::uint64_t index = 0; index < snapshot.playbackSnapshotCount; ++index)
    {
        EXPECT_EQ(records[index].size, sizeof(OrvexRuntimeSourceProviderPlaybackSnapshot));
        rows.sourceIds.push_back(Read(records[index].sourceId));
        rows.providerKeys.push_back(Read(records[index].providerKey));
        // One non-null owner makes this false for good, whatever the later rows hold.
        rows.ownersNull = rows.ownersNull && records[index].owner == nullptr;
    }
    orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
    EXPECT_EQ(Code(orvex_runtime_workspace_job_release(runtime, id, 0)), ORVEX_RUNTIME_STATUS_SUCCESS);
    return rows;
}

TEST_F(WorkspaceJobs, AMediaPreviewIsOpenedSteeredReadAndClosedThroughJobs)
{
    // The path is converted one wide character to one UTF-16 unit, which holds as long as no
    // character needs a surrogate pair.
    const std::wstring wide = Orvex::Native::Core::Paths::ToWideText(
        Orvex::Tests::MakeFfmpegClip(ORVEX_TEST_FFMPEG_PROGRAM, database.Folder(), "clip.mp4", L"green", 2, true));
    const std::u16string clip(wide.begin(), wide.end());
    const std::u16string preview = u"job-preview";
    Jobs jobs(runtime);

    OrvexRuntimeWorkspaceJobArgs open = Args(kOpenMediaPreview);
    open.text8 = preview.c_str();
    open.text32 = clip.c_str();
    open.number64 = 1;
    std::uint64_t id = jobs.Run(open);
    ASSERT_NE(id, 0u);
    Finished finished = jobs.ReadAndRelease(id);
    ASSERT_EQ(finished.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(finished.message);

    // The provider reports its transport once the file is open; the bound guards a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Ends on success or at the deadline without telling which. The steady clock keeps the limit
    // unaffected by changes to the system time.
    while (PlaybackCode(runtime, preview.c_str()) != ORVEX_RUNTIME_STATUS_SUCCESS &&
           std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(PlaybackCode(runtime, preview.c_str()), ORVEX_RUNTIME_STATUS_SUCCESS);

    // An id that names no source is skipped; the others keep their order.
    const PlaybackRows rows = QueryPlayback(runtime, jobs, {preview, u"nobody", preview});
    EXPECT_EQ(rows.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Three ids give two rows: the unknown one in the middle drops out without failing the query,
    // and the repeated id is answered twice rather than merged.
    EXPECT_EQ(rows.sourceIds, (std::vector<std::u16string>{preview, preview}));
    EXPECT_EQ(rows.providerKeys, (std::vector<std::u16string>{u"Video", u"Video"}));
    EXPECT_TRUE(rows.ownersNull) << "the array's copies own nothing";

    OrvexRuntimeWorkspaceJobArgs audio = Args(kConfigureMediaPreviewAudio);
    audio.text8 = preview.c_str();
    audio.text24 = u"default";
    audio.value224 = 0.5;
    id = jobs.Run(audio);
    ASSERT_NE(id, 0u);
    finished = jobs.ReadAndRelease(id);
    EXPECT_EQ(finished.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(finished.message);

    // A transport command runs; a restart and no command at all are refused.
    struct Case
    {
        const char* name;
        // When false, the job gets a null command pointer although the kind is still passed as its
        // sub-kind.
        bool attached;
        std::uint32_t commandKind;
        std::uint32_t code;
        // Compared for the refused cases only.
        std::u16string message;
    };
    const Case cases[] = {
        {"play and pause", true, 100, ORVEX_RUNTIME_STATUS_SUCCESS, u""},
        {"restart", true, 101, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, Busy},
        {"no command", false, 0, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT, Busy},
    };
    for (const Case& entry : cases)
    {
        OrvexRuntimeSourceProviderCommandArgs command{};
        command.size = sizeof(command);
        command.sourceId = preview.c_str();
        command.kind = static_cast<OrvexRuntimeSourceProviderCommandKind>(entry.commandKind);
        OrvexRuntimeWorkspaceJobArgs args = Args(kMediaPreviewCommand, entry.commandKind);
        args.text8 = preview.c_str();
        args.sourceProviderCommand = entry.attached ? &command : nullptr;
        Outcome refusal;
        id = jobs.Run(args, &refusal);
        // The refusals in the table are results of the job, not of its start, so every case,
        // including the one with no command, must get an id.
        ASSERT_NE(id, 0u) << entry.name << Narrow(refusal.message);
        finished = jobs.ReadAndRelease(id);
        EXPECT_EQ(finished.code, entry.code) << entry.name;
        if (entry.code != ORVEX_RUNTIME_STATUS_SUCCESS)
        {
            EXPECT_EQ(finished.message, entry.message) << entry.name;
        }
    }

    OrvexRuntimeWorkspaceJobArgs close = Args(kCloseMediaPreview);
    close.text8 = preview.c_str();
    id = jobs.Run(close);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(jobs.ReadAndRelease(id).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    // Closing shows differently in the two ways of reading: the standalone view now fails with not
    // found, while the query job still succeeds and simply returns no row, as it did for the
    // unknown id.
    EXPECT_EQ(PlaybackCode(runtime, preview.c_str()), ORVEX_RUNTIME_STATUS_NOT_FOUND);
    const PlaybackRows none = QueryPlayback(runtime, jobs, {preview});
    EXPECT_EQ(none.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_TRUE(none.sourceIds.empty());
}

// An audio source preview opened through a job is read through another: the preview's
// view as its snapshot export hands it out; a preview that is not open gives the
// export's failure and no view.
TEST_F(WorkspaceJobs, AnAudioSourcePreviewIsReadThroughAQueryJob)
{
    const std::wstring wide = Orvex::Native::Core::Paths::ToWideText(
        Orvex::Tests::MakeFfmpegClip(ORVEX_TEST_FFMPEG_PROGRAM, database.Folder(), "tone.mp4", L"black", 2, true));
    const std::u16string file(wide.begin(), wide.end());
    const std::u16string preview = u"audio-preview";
    Jobs jobs(runtime);

    // The file is handed over as a text setting. The record holds pointers to the key and path,
    // and both it and the strings live until the end of the test.
    OrvexRuntimeCoreSourceSettingArg path{};
    path.size = sizeof(path);
    path.key = u"filePath";
    path.kind = ORVEX_RUNTIME_CORE_SETTING_TEXT;
    path.textValue = file.c_str();
    OrvexRuntimeWorkspaceJobArgs open = Args(kOpenAudioSourcePreview, 35);
    open.text8 = preview.c_str();
    open.text48 = u"Audio";
    open.sourceSettings = &path;
    open.sourceSettingCount = 1;
    const Finished opened = jobs.ReadAndRelease(jobs.Run(open));
    ASSERT_EQ(opened.code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(opened.message);

    // Gives its results through references because the fatal assertions inside need a void return.
    // Such an assertion leaves only the lambda, not the test around it.
    const auto query = [&](const std::u16string& id, std::uint32_t& code, std::u16string& message,
                           std::u16string& viewedId)
    {
        OrvexRuntimeWorkspaceJobArgs args = Args(kQueryAudioSourcePreview);
        args.text8 = id.c_str();
        const std::uint64_t job = jobs.Run(args);
        ASSERT_NE(job, 0u);
        OrvexRuntimeWorkspaceJobSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, job, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        code = snapshot.resultCode;
        message = Read(snapshot.message);
        const auto* view = static_cast<const OrvexRuntimeAudioSourcePreviewSnapshot*>(snapshot.audioSourcePreview);
        // The marker keeps a missing view apart from a view whose id is empty.
        viewedId = view == nullptr ? u"(none)" : Read(view->previewId);
        if (view != nullptr)
        {
            EXPECT_EQ(view->size, sizeof(OrvexRuntimeAudioSourcePreviewSnapshot));
            // Unlike the rows of a playback query, this view carries an owner. It is given back by
            // disposing the job snapshot, not by a dispose call of its own.
            EXPECT_NE(view->owner, nullptr);
        }
        orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
        EXPECT_EQ(Code(orvex_runtime_workspace_job_release(runtime, job, 0)), ORVEX_RUNTIME_STATUS_SUCCESS);
    };
    std::uint32_t code = 0;
    std::u16string message;
    std::u16string viewed;
    query(preview, code, message, viewed);
    EXPECT_EQ(code, ORVEX_RUNTIME_STATUS_SUCCESS) << Narrow(message);
    EXPECT_EQ(viewed, preview);

    OrvexRuntimeAudioSourcePreviewSnapshot direct{};
    direct.size = sizeof(direct);
    const Outcome missing = Take(orvex_runtime_audio_source_preview_get_snapshot(runtime, u"nobody", &direct));
    orvex_runtime_audio_source_preview_snapshot_dispose(&direct);
    // The direct call supplies the expected code and message for the job. It must have failed, or
    // the comparison below would say nothing about failures.
    ASSERT_NE(missing.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    query(u"nobody", code, message, viewed);
    EXPECT_EQ(code, missing.code);
    EXPECT_EQ(message, missing.message);
    // The same variable held the preview's id after the first query, so this also shows that the
    // second one replaced it.
    EXPECT_EQ(viewed, u"(none)");

    OrvexRuntimeWorkspaceJobArgs close = Args(kCloseAudioSourcePreview);
    close.text8 = preview.c_str();
    EXPECT_EQ(jobs.ReadAndRelease(jobs.Run(close)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
}

} // namespace
