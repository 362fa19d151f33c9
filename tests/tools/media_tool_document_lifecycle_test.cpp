// Media tool documents through the store with the staged FFmpeg tools: validation,
// upserts, submissions that run as FFmpeg jobs, cancellation and removal while a job
// waits, and the listing of a folder's videos.

#include "tools/src/MediaToolDocumentStore.h"

#include "orvex/runtime/lifecycle.h"
#include "tests/abi/lifecycle_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/tools/tools_media_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace Orvex::Native::Tools;
namespace fs = std::filesystem;
using Kind = MediaToolDocumentKind;
using State = MediaToolDocumentState;

// A one-way latch: once opened it stays open, so a job that reaches Wait after Open passes
// straight through.
class Gate
{
public:
    void Open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(mutex_);
        // The predicate covers both a spurious wake-up and an Open that came before the wait,
        // whose notification nobody heard.
        changed_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    // Read and written only under mutex_.
    bool open_ = false;
};

std::string ReadText(const fs::path& path)
{
    // A file that cannot be opened reads as an empty string rather than an error. Binary mode
    // keeps the bytes as they are on disk.
    std::ifstream stream(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Gives each test its own runtime, temporary folders and an open store. Tests change documents
// through the store and then look at them through Find or WaitFor, or read the journal file
// directly.
class MediaToolDocumentLifecycleTest : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    void SetUp() override
    {
        // Set before the base class brings the runtime up, so that whatever reads the data home
        // from then on gets the temporary folder.
        environment.Set("XDG_DATA_HOME", dataHome.Path().string());
        LifecycleRuntime::SetUp();
        journal = dataHome.Path() / "Orvex" / "Tools" / "media-tools-current.oxtools";
        ToolStatus status;
        store = MediaToolDocumentStore::Open(runtime, Orvex::Tests::StagedFfmpegRoot().parent_path().parent_path(),
                                             Orvex::Tests::StagedFfmpegRoot(), journal, 4, status);
        // A fatal failure here skips the test body, but TearDown still runs, with a null store
        // that reset() accepts.
        ASSERT_NE(store, nullptr) << status.message;
    }

    void TearDown() override
    {
        // The gate opens first, since a blocker job still waiting on it could never finish while
        // the store is being released. The store then goes before the runtime it was opened on.
        // Opening a gate that a test has already opened changes nothing.
        gate.Open();
        store.reset();
        LifecycleRuntime::TearDown();
    }

    fs::path Clip()
    {
        const fs::path clip = media.Path() / "clip.mp4";
        // The clip is encoded on the first call and reused for the rest of the test. A test that
        // replaces the file therefore gets its own content back from later calls, not a fresh
        // clip.
        if (!fs::exists(clip))
        {
            Orvex::Tests::MakeClip(clip, {L"-c:v", L"libx264", L"-pix_fmt", L"yuv420p", L"-c:a", L"aac", L"-shortest"});
        }
        return clip;
    }

    MediaToolDocumentMutation Conversion(const std::wstring& id = L"doc")
    {
        MediaToolDocumentMutation m;
        m.Id = id;
        m.Kind = Kind::VideoConversion;
        m.InputPath = Clip();
        // The output is named after the id, so documents made for the same test from one clip do
        // not write to the same file.
        m.OutputPath = media.Path() / (id + L".mkv");
        m.ScaleWidth = 640;
        m.ScaleHeight = 360;
        return m;
    }

    // Holds the general lane with a job of its own until the gate opens, so that a
    // submitted document stays queued.
    void BlockGeneralLane()
    {
        // The job captures the fixture and waits on its gate, so both must outlive it; TearDown
        // sees to that. The function returns void because ASSERT_EQ needs it, and a failed
        // assertion leaves only this helper, not the calling test.
        ToolJobDescriptor blocker;
        blocker.jobId = 1'000'000;
        blocker.kind = ToolJobKind::MediaProcessing;
        blocker.label = L"blocker";
        ASSERT_EQ(store->Queue()
                      ->Enqueue(blocker,
                                [this](ToolJobExecution&)
                                {
                                    gate.Wait();
                                    return MakeToolJobResult(ToolJobState::Succeeded, L"");
                                })
                      .code,
                  ToolStatusCode::Ok);
    }

    std::optional<MediaToolDocumentSnapshot> Find(const std::wstring& id) const
    {
        // Each call takes a new snapshot and returns a copy, so the result does not follow later
        // changes. An unknown id gives an empty optional.
        for (MediaToolDocumentSnapshot& document : store->Snapshot())
        {
            if (document.Id == id)
            {
                return document;
            }
        }
        return std::nullopt;
    }

    // Waits a generous while for the document to satisfy `done`.
    std::optional<MediaToolDocumentSnapshot> WaitFor(const std::wstring& id,
                                                     const std::function<bool(const MediaToolDocumentSnapshot&)>& done)
    {
        // Polls about every 10 ms and returns the very snapshot that satisfied the condition. A
        // state shorter than the pause can be missed, so conditions should accept whatever may
        // follow it. An empty result means that the time ran out, also when the document never
        // existed.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (std::chrono::steady_clock::now() < deadline)
        {
            if (auto document = Find(id); document && done(*document))
            {
                return document;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

    Orvex::Tests::TemporaryFolder dataHome;
    Orvex::Tests::TemporaryFolder media;
    Orvex::Tests::ScopedEnvironment environment;
    fs::path journal;
    // Declared before the store and so destroyed after it: a job that the store still holds never
    // waits on a dead gate.
    Gate gate;
    std::unique_ptr<MediaToolDocumentStore> store;
};

// Each case starts from a default mutation and changes only what it names, so a refusal can come
// only from that change.
TEST(MediaToolDocumentValidation, MutationsAreCheckedInAFixedOrder)
{
    // "codec" is a technical word: those refusals read as the plain sentence.
    const wchar_t* const kPlain = L"Check the selected options and try again.";
    struct Case
    {
        const char* name;
        std::function<void(MediaToolDocumentMutation&)> change;
        const wchar_t* message;
    };
    // The refused values sit just past the accepted range: video codec 8 against 7, audio codec 9
    // against 8, quality 52 against 51, encoding preset 0 and 7 around 1 to 6. The last case then
    // sets the highest accepted values together, so a limit moved either way breaks one case or
    // the other.
    const Case cases[] = {
        {"kind 0", [](auto& m) { m.Kind = static_cast<Kind>(0); }, L"Unsupported media tool document kind."},
        {"kind 4 before the rest",
         [](auto& m)
         {
             m.Kind = static_cast<Kind>(4);
             // Two faults at once: the expected message names the kind, which shows that the kind
             // is checked before the denominator.
             m.FrameRateDenominator = 0;
         },
         L"Unsupported media tool document kind."},
        {"kind 6", [](auto& m) { m.Kind = static_cast<Kind>(6); }, L"Unsupported media tool document kind."},
        {"denominator 0", [](auto& m) { m.FrameRateDenominator = 0; },
         L"Media tool frame-rate denominator cannot be zero."},
        {"width only", [](auto& m) { m.ScaleWidth = 1920; }, L"Media tool scaling requires both width and height."},
        {"video codec 8", [](auto& m) { m.VideoCodec = 8; }, kPlain},
        {"audio codec 9", [](auto& m) { m.AudioCodec = 9; }, kPlain},
        {"audio codec all ones", [](auto& m) { m.AudioCodec = 0xFFFFFFFFu; }, kPlain},
        {"conversion preset 5", [](auto& m) { m.ConversionPreset = 5; }, L"Unsupported conversion preset."},
        {"encoding preset 0", [](auto& m) { m.EncodingPreset = 0; }, L"Unsupported encoding preset."},
        {"encoding preset 7", [](auto& m) { m.EncodingPreset = 7; }, L"Unsupported encoding preset."},
        {"acceleration 7", [](auto& m) { m.Acceleration = 7; }, L"Unsupported accelerated encoding option."},
        {"crop height only", [](auto& m) { m.CropHeight = 10; }, L"Media tool crop requires both width and height."},
        {"quality 52", [](auto& m) { m.Quality = 52; }, L"Media tool CRF must be in the 0-51 range."},
        {"rotation 45", [](auto& m) { m.RotationDegrees = 45; },
         L"Media tool rotation must be 0, 90, 180 or 270 degrees."},
        {"trim end at start",
         [](auto& m)
         {
             // Equal times are refused, so the end has to be strictly later than the start.
             m.TrimStartMs = 500;
             m.TrimEndMs = 500;
         },
         L"Media tool trim end must be after trim start."},
        {"everything at its limit",
         [](auto& m)
         {
             m.Kind = Kind::ImageAnnotation;
             m.ScaleWidth = 1920;
             m.ScaleHeight = 1080;
             m.VideoCodec = 7;
             m.AudioCodec = 8;
             m.ConversionPreset = 4;
             m.EncodingPreset = 6;
             m.Acceleration = 6;
             m.Quality = 51;
             m.RotationDegrees = 270;
             // An end of 0 is not compared with the start: 900 to 0 passes here, while 500 to 500
             // is refused above.
             m.TrimStartMs = 900;
             m.TrimEndMs = 0;
         },
         L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MediaToolDocumentMutation mutation;
        c.change(mutation);
        const ToolStatus status = MediaToolDocumentStore::ValidateMutation(mutation);
        // The expected code follows from the message: an empty one stands for Ok, any other for
        // InvalidArgument.
        EXPECT_EQ(status.code, *c.message == L'\0' ? ToolStatusCode::Ok : ToolStatusCode::InvalidArgument);
        EXPECT_EQ(status.message, c.message);
    }
}

TEST(MediaToolDocumentValidation, ABlankNameIsTheInputsFileNameOrTheKinds)
{
    MediaToolDocumentMutation m;
    // With an input set, the whole file name is used, extension and inner dot included. The kind's
    // wording comes in only once the path is empty.
    m.InputPath = "/videos/clip.final.mov";
    EXPECT_EQ(MediaToolDocumentStore::DefaultName(m), L"clip.final.mov");
    m.InputPath.clear();
    for (const auto& [kind, name] :
         {std::pair{Kind::VideoConversion, L"Video conversion"}, std::pair{Kind::ImageSequence, L"Image sequence"},
          std::pair{Kind::SubtitleBurn, L"Subtitle burn"}, std::pair{Kind::ImageAnnotation, L"Image annotation"}})
    {
        m.Kind = kind;
        EXPECT_EQ(MediaToolDocumentStore::DefaultName(m), name);
    }
}

TEST_F(MediaToolDocumentLifecycleTest, BlankIdsAreNumberedAndEveryUpsertIsJournaled)
{
    // An annotation is accepted without an input file, which keeps this test free of encoding and
    // probing.
    MediaToolDocumentMutation annotation;
    annotation.Kind = Kind::ImageAnnotation;
    MediaToolDocumentSnapshot first;
    ASSERT_EQ(store->UpsertDocument(annotation, first).code, ToolStatusCode::Ok);
    EXPECT_EQ(first.Id, L"media-tool-document-1");
    EXPECT_EQ(first.Name, L"Image annotation");
    EXPECT_EQ(first.State, State::Ready);
    EXPECT_EQ(first.StatusMessage, L"Ready.");
    MediaToolDocumentSnapshot second;
    // Blank space alone counts as no id, so the next number is given out instead of a document
    // being stored under " \t".
    annotation.Id = L" \t";
    ASSERT_EQ(store->UpsertDocument(annotation, second).code, ToolStatusCode::Ok);
    EXPECT_EQ(second.Id, L"media-tool-document-2");
    // Numbers 1 and 2 are taken, so the journal must already hold 3 as the next one.
    EXPECT_NE(ReadText(journal).find("nextDocumentSequence=3\n"), std::string::npos);

    // A refused kind never reaches the probe, whose missing input would answer otherwise.
    MediaToolDocumentMutation unsupported;
    unsupported.Kind = static_cast<Kind>(4);
    unsupported.InputPath = media.Path() / "missing.mp4";
    MediaToolDocumentSnapshot out;
    EXPECT_EQ(store->UpsertDocument(unsupported, out).message, L"Unsupported media tool document kind.");
}

TEST_F(MediaToolDocumentLifecycleTest, OnlyConversionsAndSubtitleBurnsTradeKinds)
{
    MediaToolDocumentSnapshot out;
    ASSERT_EQ(store->UpsertDocument(Conversion(), out).code, ToolStatusCode::Ok);
    EXPECT_EQ(out.Name, L"clip.mp4");
    EXPECT_NEAR(static_cast<double>(out.SourceDurationMs), 2000.0, 100.0);
    // The encoder family was resolved at upsert time: the platform's own, which works here.
    EXPECT_EQ(out.Acceleration, 6u);

    // The id is still "doc", so this upsert changes the stored document instead of adding a second
    // one.
    MediaToolDocumentMutation burn = Conversion();
    burn.Kind = Kind::SubtitleBurn;
    ASSERT_EQ(store->UpsertDocument(burn, out).code, ToolStatusCode::Ok);
    EXPECT_EQ(out.Kind, Kind::SubtitleBurn);

    // The output is a valid frame pattern for the new kind, so the refusal is about the change of
    // kind and not about the path.
    MediaToolDocumentMutation sequence = Conversion();
    sequence.Kind = Kind::ImageSequence;
    sequence.OutputPath = media.Path() / "shots_%04d.png";
    const ToolStatus refused = store->UpsertDocument(sequence, out);
    EXPECT_EQ(refused.code, ToolStatusCode::InvalidArgument);
    EXPECT_EQ(refused.message, L"The media document belongs to a different tool.");
    // A refused upsert leaves the stored document as it was, with the kind from the last accepted
    // one.
    EXPECT_EQ(Find(L"doc")->Kind, Kind::SubtitleBurn);
}

TEST_F(MediaToolDocumentLifecycleTest, ASourceRewrittenInPlaceIsProbedAgain)
{
    MediaToolDocumentSnapshot out;
    ASSERT_EQ(store->UpsertDocument(Conversion(), out).code, ToolStatusCode::Ok);
    EXPECT_NEAR(static_cast<double>(out.SourceDurationMs), 2000.0, 100.0);

    // Same path, other content: the facts kept from the first probe no longer hold.
    const fs::path shorter = media.Path() / "shorter.mp4";
    Orvex::Tests::MakeClip(shorter, {L"-t", L"1", L"-c:v", L"libx264", L"-pix_fmt", L"yuv420p", L"-c:a", L"aac"});
    // The rename puts a different file under the old path. Clip() then finds the path occupied and
    // returns it without encoding again, so the second upsert sees the one-second clip.
    fs::rename(shorter, Clip());
    ASSERT_EQ(store->UpsertDocument(Conversion(), out).code, ToolStatusCode::Ok);
    EXPECT_NEAR(static_cast<double>(out.SourceDurationMs), 1000.0, 100.0);

    // Rewritten through the same file, in place.
    {
        // The temporary stream is destroyed at the end of the statement, which writes the text out
        // before the next upsert reads the file.
        std::ofstream(Clip(), std::ios::binary | std::ios::trunc) << "not media";
    }
    const ToolStatus refused = store->UpsertDocument(Conversion(), out);
    EXPECT_EQ(refused.code, ToolStatusCode::Failed);
    // A failed probe does not wipe what was known: the document keeps the 1000 ms from the last
    // upsert that succeeded.
    EXPECT_NEAR(static_cast<double>(Find(L"doc")->SourceDurationMs), 1000.0, 100.0);
}

TEST_F(MediaToolDocumentLifecycleTest, ASubmittedConversionRunsToCompletion)
{
    MediaToolDocumentSnapshot out;
    ASSERT_EQ(store->UpsertDocument(Conversion(), out).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->SubmitDocument(L"doc", out).code, ToolStatusCode::Ok);
    // The snapshot handed back by the submission already shows the queued job; no polling is
    // needed to see the job id or the changed permissions.
    EXPECT_EQ(out.State, State::Queued);
    EXPECT_NE(out.JobId, 0u);
    EXPECT_FALSE(out.CanSubmit);
    EXPECT_TRUE(out.CanCancel);
    EXPECT_EQ(store->SubmitDocument(L"doc", out).message, L"Media tool document already has an active job.");

    // Waits for any state that is no longer active, not for Completed alone. A failed job then
    // ends the wait at once and shows its real state in the next check, instead of running into
    // the timeout.
    const auto done = WaitFor(L"doc", [](const auto& d) { return !IsActiveMediaToolDocumentState(d.State); });
    ASSERT_TRUE(done);
    EXPECT_EQ(done->State, State::Completed);
    EXPECT_EQ(done->ProgressPercent, 100u);
    EXPECT_EQ(done->StatusMessage, L"Media processing completed.");
    EXPECT_TRUE(done->CanSubmit);
    EXPECT_TRUE(fs::is_regular_file(media.Path() / "doc.mkv"));
    // The journal keeps the finished state.
    EXPECT_NE(ReadText(journal).find("\t4\t"), std::string::npos);
}

TEST_F(MediaToolDocumentLifecycleTest, AWaitingDocumentCannotBeEditedAndCancelsOrDisappearsAtOnce)
{
    MediaToolDocumentSnapshot out;
    ASSERT_EQ(store->UpsertDocument(Conversion(L"a"), out).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->UpsertDocument(Conversion(L"b"), out).code, ToolStatusCode::Ok);
    // Never submitted: cancelling changes nothing.
    EXPECT_EQ(store->CancelDocument(L"a").code, ToolStatusCode::Ok);
    EXPECT_EQ(Find(L"a")->State, State::Ready);

    // With the lane held, neither document can start, so everything down to the opening of the
    // gate is checked on queued jobs and does not depend on encoding speed.
    BlockGeneralLane();
    ASSERT_EQ(store->SubmitDocument(L"a", out).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->SubmitDocument(L"b", out).code, ToolStatusCode::Ok);
    // An edit is refused as Unavailable while the document's job is active, and the queued state
    // is untouched.
    const ToolStatus edit = store->UpsertDocument(Conversion(L"a"), out);
    EXPECT_EQ(edit.code, ToolStatusCode::Unavailable);
    EXPECT_EQ(Find(L"a")->State, State::Queued);

    ASSERT_EQ(store->CancelDocument(L"a").code, ToolStatusCode::Ok);
    // The gate is still shut, so the canceled state must be reached without the queued job ever
    // getting its turn in the lane.
    const auto canceled = WaitFor(L"a", [](const auto& d) { return d.State == State::Canceled; });
    ASSERT_TRUE(canceled);
    EXPECT_TRUE(canceled->CanSubmit);
    EXPECT_FALSE(canceled->CanCancel);

    ASSERT_EQ(store->RemoveDocument(L"b").code, ToolStatusCode::Ok);
    // Checked without waiting: a removed document is gone from the snapshot as soon as the call
    // returns, even though the lane is still blocked.
    EXPECT_FALSE(Find(L"b"));
    // The journal writes ids as hexadecimal code units, and 62 is "b".
    EXPECT_EQ(ReadText(journal).find("D\t62\t"), std::string::npos);
    EXPECT_EQ(store->RemoveDocument(L"b").code, ToolStatusCode::NotFound);
    gate.Open();
}

TEST_F(MediaToolDocumentLifecycleTest, WhatCannotBeSubmittedIsRefused)
{
    MediaToolDocumentMutation annotation;
    annotation.Id = L"image";
    annotation.Kind = Kind::ImageAnnotation;
    MediaToolDocumentSnapshot out;
    ASSERT_EQ(store->UpsertDocument(annotation, out).code, ToolStatusCode::Ok);
    // The document exists and is valid, but an annotation has no job to submit, hence Unavailable
    // rather than NotFound.
    EXPECT_EQ(store->SubmitDocument(L"image", out).code, ToolStatusCode::Unavailable);
    EXPECT_EQ(store->SubmitDocument(L"missing", out).code, ToolStatusCode::NotFound);
    // The optional last argument names the kind the caller expects. A document of another kind is
    // treated as if it did not exist.
    EXPECT_EQ(store->SubmitDocument(L"image", out, Kind::VideoConversion).code, ToolStatusCode::NotFound);
    EXPECT_EQ(store->SubmitDocument(L"", out).code, ToolStatusCode::InvalidArgument);
    EXPECT_EQ(store->RemoveDocument(L"image", Kind::VideoConversion).code, ToolStatusCode::NotFound);
    // Succeeds only because the removal with the wrong kind just before left the document in
    // place.
    EXPECT_EQ(store->RemoveDocument(L"image").code, ToolStatusCode::Ok);
}

// True while some process runs with `path` among its arguments.
bool ProcessUsesPath(const fs::path& path)
{
    // Reads the argument list of each entry in /proc. Entries that are not processes, and
    // processes that end during the scan, have no readable list and simply count as empty.
    const std::string wanted = path.string();
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error))
    {
        std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
        const std::string arguments((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        std::size_t start = 0;
        while (start < arguments.size())
        {
            // Arguments are separated by null characters. When none is left, find returns npos and
            // the minimum cuts the last argument at the end of the text.
            const std::size_t end = std::min(arguments.find('\0', start), arguments.size());
            // Whole arguments are compared, so a longer path that merely begins with the wanted
            // one does not match.
            if (arguments.compare(start, end - start, wanted) == 0)
            {
                return true;
            }
            start = end + 1;
        }
    }
    return false;
}

// A conversion slow enough to be watched while it runs: a 6 s 640 x 360 clip at the
// slowest encoding speed.
class MediaToolRunningDocumentTest : public MediaToolDocumentLifecycleTest
{
protected:
    MediaToolDocumentMutation SlowConversion(const std::wstring& id)
    {
        const fs::path clip = media.Path() / "long.mp4";
        if (!fs::exists(clip))
        {
            // The source is made once per test and with the fastest preset, since only the
            // conversion that the document runs is meant to be slow.
            Orvex::Platform::Process::ProcessRunRequest request;
            request.executable = ORVEX_TEST_FFMPEG_PROGRAM;
            request.workingDirectory = media.Path();
            request.timeoutMilliseconds = 120000;
            request.arguments = {L"-v",       L"error",   L"-nostdin",   L"-y",
                                 L"-f",       L"lavfi",   L"-i",         L"testsrc2=size=640x360:rate=30:duration=6",
                                 L"-c:v",     L"libx264", L"-preset",    L"ultrafast",
                                 L"-pix_fmt", L"yuv420p", clip.wstring()};
            const auto run = Orvex::Platform::Process::Run(request);
            // A function that returns a value cannot use ASSERT_EQ, so a failed encode is recorded
            // here and the test goes on to the upsert.
            EXPECT_EQ(run.exitCode, 0);
        }
        MediaToolDocumentMutation m;
        m.Id = id;
        m.Kind = Kind::VideoConversion;
        m.InputPath = clip;
        m.OutputPath = media.Path() / (id + L".mp4");
        m.EncodingPreset = 6;
        m.Overwrite = true;
        return m;
    }

    // Waits until the document runs and its child has reported media time. A running
    // read at 100 % comes after the child has exited (the job ends a moment later), so
    // it is no sign of a child still at work.
    std::optional<MediaToolDocumentSnapshot> WaitUntilProcessing(const std::wstring& id)
    {
        // Also returns when the job has already ended, so that a conversion that was too quick
        // does not cost the whole timeout. Callers therefore have to check for State::Running
        // themselves.
        return WaitFor(id,
                       [](const auto& d)
                       {
                           return !IsActiveMediaToolDocumentState(d.State) ||
                                  (d.ProcessedMs > 0 && d.ProgressPercent < 100u);
                       });
    }
};

TEST_F(MediaToolRunningDocumentTest, ARunningConversionShowsRisingProgressAndEndsAtOneHundred)
{
    MediaToolDocumentSnapshot out;
    ASSERT_EQ(store->UpsertDocument(SlowConversion(L"run"), out).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->SubmitDocument(L"run", out).code, ToolStatusCode::Ok);
    // The condition passed to WaitFor also collects every running snapshot it is shown. These are
    // samples of the progress, taken at the polling pace, not a complete record of it.
    std::vector<MediaToolDocumentSnapshot> running;
    const auto done = WaitFor(L"run",
                              [&](const auto& d)
                              {
                                  if (d.State == State::Running)
                                  {
                                      running.push_back(d);
                                  }
                                  return !IsActiveMediaToolDocumentState(d.State);
                              });
    ASSERT_TRUE(done);
    EXPECT_EQ(done->State, State::Completed);
    EXPECT_EQ(done->ProgressPercent, 100u);
    ASSERT_FALSE(running.empty());
    // The highest media time seen so far. Samples are in the order they were taken, so each must
    // be at least as far along as the one before.
    std::uint64_t processed = 0;
    bool reportedMediaTime = false;
    for (const MediaToolDocumentSnapshot& d : running)
    {
        EXPECT_FALSE(d.CanSubmit);
        EXPECT_TRUE(d.CanCancel);
        // Once the child has exited well the job still runs for a moment, and a
        // read in that moment sees the whole duration done.
        if (d.ProgressPercent == 100u)
        {
            EXPECT_EQ(d.StatusMessage, L"Media processing completed.");
            EXPECT_EQ(d.ProcessedMs, d.TotalMs);
            continue;
        }
        // A conversion seen before its first progress line (a loaded machine shows it)
        // has processed nothing and reads 0; from then on it reads 1 to 99.
        if (d.ProcessedMs > 0)
        {
            EXPECT_GE(d.ProgressPercent, 1u);
        }
        EXPECT_LE(d.ProgressPercent, 99u);
        EXPECT_GE(d.ProcessedMs, processed);
        processed = d.ProcessedMs;
        reportedMediaTime = reportedMediaTime || d.ProcessedMs > 0;
    }
    // Without this, samples that all read 0 would satisfy the loop. Samples at 100 % are skipped
    // above and do not count.
    EXPECT_TRUE(reportedMediaTime);
}

TEST_F(MediaToolRunningDocumentTest, ARunningConversionIsCanceledOrRemovedWithItsChild)
{
    MediaToolDocumentSnapshot out;
    ASSERT_EQ(store->UpsertDocument(SlowConversion(L"stop"), out).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->SubmitDocument(L"stop", out).code, ToolStatusCode::Ok);
    const auto running = WaitUntilProcessing(L"stop");
    ASSERT_TRUE(running);
    // The wait also accepts a job that has ended, and cancelling such a job would prove nothing.
    ASSERT_EQ(running->State, State::Running) << "the conversion ended before it could be canceled";
    const fs::path stopOutput = media.Path() / "stop.mp4";
    // Seen with its output path before the cancellation, so that its absence afterwards means that
    // the child has gone and not that the search never worked.
    EXPECT_TRUE(ProcessUsesPath(stopOutput));
    ASSERT_EQ(store->CancelDocument(L"stop").code, ToolStatusCode::Ok);
    const auto canceled = WaitFor(L"stop", [](const auto& d) { return !IsActiveMediaToolDocumentState(d.State); });
    ASSERT_TRUE(canceled);
    EXPECT_EQ(canceled->State, State::Canceled);
    EXPECT_EQ(canceled->StatusMessage, L"Media processing was canceled.");
    // The job ends only once its child has been reaped.
    EXPECT_FALSE(ProcessUsesPath(stopOutput));

    ASSERT_EQ(store->UpsertDocument(SlowConversion(L"gone"), out).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->SubmitDocument(L"gone", out).code, ToolStatusCode::Ok);
    const auto removing = WaitUntilProcessing(L"gone");
    ASSERT_TRUE(removing);
    ASSERT_EQ(removing->State, State::Running) << "the conversion ended before it could be removed";
    // Found while the document exists, which gives meaning to the same search coming up empty
    // after the removal.
    EXPECT_NE(ReadText(journal).find("D\t676F6E65\t"), std::string::npos);
    ASSERT_EQ(store->RemoveDocument(L"gone").code, ToolStatusCode::Ok);
    EXPECT_FALSE(Find(L"gone"));
    // "gone" in hexadecimal code units: the document left the journal at once.
    EXPECT_EQ(ReadText(journal).find("D\t676F6E65\t"), std::string::npos);
    // Its record stays, refusing edits, until the job has ended; then the id is free.
    // The job ends once its child has been reaped, so the id is never free while the
    // child still runs (however soon after the removal the job ends).
    const fs::path goneOutput = media.Path() / "gone.mp4";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    ToolStatus again = store->UpsertDocument(SlowConversion(L"gone"), out);
    // Until the old job has ended, the only acceptable refusal is Unavailable. Any other code is
    // recorded as a failure on each round, and the loop still stops at the deadline.
    while (again.code != ToolStatusCode::Ok && std::chrono::steady_clock::now() < deadline)
    {
        EXPECT_EQ(again.code, ToolStatusCode::Unavailable);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        again = store->UpsertDocument(SlowConversion(L"gone"), out);
    }
    ASSERT_EQ(again.code, ToolStatusCode::Ok);
    EXPECT_FALSE(ProcessUsesPath(goneOutput));
    // The id starts afresh: the new document is ready and carries no job number from the removed
    // one.
    EXPECT_EQ(out.State, State::Ready);
    EXPECT_EQ(out.JobId, 0u);
}

TEST_F(MediaToolDocumentLifecycleTest, AWavOrMp3OutputIsPlannedAsAudioOnly)
{
    MediaToolDocumentMutation tone = Conversion(L"tone");
    // The extension is in capitals on purpose: the choice of an audio plan must not depend on
    // case.
    tone.OutputPath = media.Path() / "tone.WAV";
    // Clears the 640 x 360 scaling that Conversion sets. Both have to go, since one without the
    // other is refused.
    tone.ScaleWidth = tone.ScaleHeight = 0;
    // Audio codec 0 is AAC, which a WAV file cannot hold: the automatic choice.
    tone.AudioCodec = 7;
    MediaToolDocumentSnapshot document;
    ASSERT_EQ(store->UpsertDocument(tone, document).code, ToolStatusCode::Ok);
    Orvex::Native::Tools::Media::FfmpegToolPlan plan;
    // The plan is built from the snapshot alone; nothing is submitted and no output is written.
    ASSERT_EQ(store->BuildPlan(document, plan).code, ToolStatusCode::Ok);
    EXPECT_EQ(plan.kind, Orvex::Native::Tools::Media::FfmpegToolOperation::AudioExtract);
    // The counterpart: the same clip with an .mkv output must still be planned as a conversion.
    ASSERT_EQ(store->UpsertDocument(Conversion(L"video"), document).code, ToolStatusCode::Ok);
    ASSERT_EQ(store->BuildPlan(document, plan).code, ToolStatusCode::Ok);
    EXPECT_EQ(plan.kind, Orvex::Native::Tools::Media::FfmpegToolOperation::Convert);
}

TEST_F(MediaToolDocumentLifecycleTest, AFolderListsItsVideosIgnoringCase)
{
    for (const char* name : {"a.MP4", "B.mov", "c.txt"})
    {
        // The content is not media at all, so a file can be listed only on account of its name.
        std::ofstream(media.Path() / name) << "x";
    }
    // A folder with a video extension, which must not be listed as a file.
    fs::create_directory(media.Path() / "d.mkv");
    std::vector<fs::path> files;
    ASSERT_EQ(store->EnumerateVideoInputFiles(media.Path(), files).code, ToolStatusCode::Ok);
    ASSERT_EQ(files.size(), 2u);
    // In plain byte order "B" would come before "a"; this order holds only when case is ignored.
    EXPECT_EQ(files[0].filename(), "a.MP4");
    EXPECT_EQ(files[1].filename(), "B.mov");

    // The path exists but is a file, and that is answered just like a folder that is missing.
    const ToolStatus file = store->EnumerateVideoInputFiles(media.Path() / "c.txt", files);
    EXPECT_EQ(file.code, ToolStatusCode::NotFound);
    EXPECT_EQ(file.message, L"Video folder was not found.");
    // A blank path gets a message of its own, asking for a choice instead of reporting a missing
    // folder.
    EXPECT_EQ(store->EnumerateVideoInputFiles(" ", files).message, L"Choose a video folder.");
}

TEST_F(MediaToolDocumentLifecycleTest, VideoFilesAreOrderedWithOnlyAsciiLettersFolded)
{
    // Folding every letter would put the small accented e before the capital one.
    const struct
    {
        // The accented pair is ordered by its unfolded letters: the capital has the lower code, so
        // it comes first although its name goes on with "z" and the other with "a". In the last
        // case "clip1." precedes "clip10" because a dot sorts before "0", and "clip10" precedes
        // "clip2" because digits are compared one by one, not as numbers.
        std::vector<std::string> names;
        std::vector<std::string> expected;
    } cases[] = {
        {{"B.mp4", "a.mp4"}, {"a.mp4", "B.mp4"}},
        {{"\u00e9a.mp4", "\u00c9z.mp4"}, {"\u00c9z.mp4", "\u00e9a.mp4"}},
        {{"Clip10.MKV", "clip1.mkv", "CLIP2.webm"}, {"clip1.mkv", "Clip10.MKV", "CLIP2.webm"}},
    };
    for (const auto& each : cases)
    {
        // The loop variable is a reference into the array, so the subtraction gives the case's
        // index. Each case gets its own folder, which keeps files of earlier cases out of its
        // listing.
        const fs::path folder = media.Path() / ("order-" + std::to_string(&each - cases));
        fs::create_directory(folder);
        for (const std::string& name : each.names)
        {
            std::ofstream(folder / name) << "x";
        }
        std::vector<fs::path> files;
        ASSERT_EQ(store->EnumerateVideoInputFiles(folder, files).code, ToolStatusCode::Ok);
        std::vector<std::string> names;
        for (const fs::path& file : files)
        {
            names.push_back(file.filename().string());
        }
        // Compares the whole list, so a missing or extra file fails as well as a wrong order.
        EXPECT_EQ(names, each.expected) << each.names.front();
    }
}

} // namespace
