// The recording marks exports as a host calls them, over a session with a seeded
// workspace whose marking coordinator is fed directly.

#include "orvex/runtime/output_marking.h"
#include "orvex/runtime/workspace_jobs.h"

#include "foundation/text/Paths.h"
#include "runtime/abi/ResolvedRuntime.h"
#include "runtime/abi/RuntimeStatus.h"
#include "runtime/core/persistence/PersistenceSession.h"
#include "runtime/output/OutputMarkingCoordinator.h"
#include "runtime/session/ApplicationSession.h"
#include "tests/core/support/N_OutputProfileBuilders.h"
#include "tests/core/support/N_SessionAssertions.h"
#include "tests/core/support/N_WorkspaceFixture.h"
#include "tests/output_marking_session/MarkProcessingSupport.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>

namespace Orvex::Native::Runtime
{
namespace
{

// Calls the runtime's C exports on a real application session opened over a database seeded in a
// temporary folder. Marks come into being through the session's marking coordinator, driven in the
// order Configure, Synchronize, ToggleManual; the exports then read or change them and the answers
// are compared with what was fed in. The first fixture covers exports that answer at once, while
// the second runs preview and release requests as workspace jobs that finish through a callback.
// Statuses and snapshots hand memory to the caller, so the helpers copy texts out before disposing
// of them.
constexpr std::uint64_t kSecond = 1'000'000'000;
// One text answers several different mistakes: wrong sizes, a missing layout, live output without
// a collection, and a record that still holds an earlier answer. Comparing it shows that the
// request was refused, not which rule refused it.
constexpr wchar_t kSnapshotInvalid[] = L"Output marking snapshot request is not valid.";
constexpr wchar_t kHistoryInvalid[] =
    L"Choose a saved output profile and provide a valid mark session ID for session actions.";

struct Answer
{
    std::uint32_t code = 0;
    std::wstring text;
};

// Consumes the status. The text is copied first because disposal ends the life of the message it
// points to, so a caller must not touch the status again after passing it here. A status without a
// message gives an empty text.
Answer Take(OrvexRuntimeStatus status)
{
    Answer answer{status.code, {}};
    if (status.message.data != nullptr)
    {
        answer.text = Abi::FromAbiText(std::u16string_view(status.message.data, status.message.length));
    }
    DisposeRuntimeStatus(status);
    return answer;
}

// Copies a view without freeing it; the memory stays with the record the view came from. A null
// view and an empty one both come back as an empty string, so a test that must tell them apart has
// to look at the data pointer itself.
std::wstring Text(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::wstring() : Abi::FromAbiText(std::u16string_view(view.data, view.length));
}

class MarkingExportsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Set before anything is opened, so that data paths resolved from these variables land in
        // the temporary folder and not in the real home of whoever runs the tests.
        environment_.Set("HOME", folder_.Path().string());
        environment_.Set("XDG_DATA_HOME", (folder_.Path() / "data").string());
        {
            // The inner scope ends the seeding session before the application session is given the
            // same database file, so the two never hold it together.
            Core::PersistenceSession persistence;
            ASSERT_TRUE(persistence.Open(folder_.Path() / "core.db").Succeeded());
            Core::DomainSnapshot workspace = Core::Testing::MinimalValidWorkspace();
            // The broadcast tests name this profile id in their marking configurations and again
            // in their export calls.
            workspace.output_profiles.push_back(Core::Testing::BroadcastOutputProfile(L"prof_live"));
            ASSERT_TRUE(persistence.SaveDomain(Core::Testing::HandedOut(workspace), nullptr).Succeeded());
            persistence.Close();
        }
        ApplicationSessionTables tables;
        AppendCoreSessionRows(tables);
        AppendOutputMarkingSessionRows(tables);
        AppendWorkspaceJobSessionRows(tables);
        const std::string path = (folder_.Path() / "core.db").string();
        // The database reaches the session as a command line argument, the same path that was
        // seeded above. The fixture keeps its own shared pointer because the tests need the
        // session's coordinator as well as the handle.
        session_ = std::make_shared<ApplicationSession>(
            std::vector<std::wstring>{L"--orvex-core-db=" + std::wstring(path.begin(), path.end())}, std::move(tables));
        // The token from the reservation is what handle creation is given, so the reservation has
        // to succeed first.
        std::uint64_t token = 0;
        ASSERT_TRUE(ReserveRuntimeCreation(token).Succeeded());
        ASSERT_TRUE(CreateRuntimeHandle(session_, handle_, token).Succeeded());
    }
    void TearDown() override
    {
        // The handle goes first, then the fixture's own reference. Draining before the reset would
        // wait on a session that this shared pointer still keeps alive.
        DestroyRuntimeHandle(handle_);
        session_.reset();
        EXPECT_TRUE(DrainRetiringRuntime(60000).Succeeded());
    }

    OrvexRuntimeHandle Handle() const { return ToAbiHandle(handle_); }

    // A recording of lay_main with its manual mark on since 1 s.
    void RecordWithManualMark()
    {
        const std::shared_ptr<Output::OutputMarkingCoordinator> marking = session_->OutputMarking();
        ASSERT_NE(marking, nullptr);
        Output::OutputMarkingSessionConfig config;
        config.sessionId = L"rec";
        config.collectionId = L"col_main";
        config.layoutId = L"lay_main";
        config.layoutName = L"HD";
        config.profileId = L"prof";
        config.profileName = L"Rec";
        config.manualEnabled = true;
        // The coordinator has to know the session's layout and settings before the state with the
        // same session id is synchronized, and the toggle needs a running session to mark.
        ASSERT_TRUE(marking->Configure({config}).Succeeded());
        Output::OutputSessionSnapshot recording;
        recording.sessionId = L"rec";
        recording.state = Output::OutputSessionState::Running;
        recording.outputPath = folder_.Path() / "Show.mp4";
        // The recorded length at the moment of the toggle becomes Mark In. With 1 s here, the
        // range read back starts at 1,000,000,000 ns.
        recording.mediaDurationNs = kSecond;
        ASSERT_TRUE(marking->Synchronize({recording}, {}).Succeeded());
        ASSERT_TRUE(marking->ToggleManual(L"lay_main", L"").Succeeded());
    }

    // The caller states the record's size up front, and the export checks it. The remaining fields
    // start at zero because a record that still holds an answer is refused.
    static OrvexRuntimeOutputMarkingLayoutSnapshot EmptySnapshot()
    {
        OrvexRuntimeOutputMarkingLayoutSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        return snapshot;
    }

    // Members are destroyed in reverse order, so the folder, declared first, outlasts the
    // environment override and the session that works on files inside it.
    Tests::TemporaryFolder folder_;
    Tests::ScopedEnvironment environment_;
    std::shared_ptr<ApplicationSession> session_;
    RuntimeHandle handle_{};
};

TEST_F(MarkingExportsTest, TheLayoutViewListsSessionsAndRangesUntilDisposed)
{
    RecordWithManualMark();
    const std::u16string layout = u"lay_main";
    const OrvexRuntimeOutputMarkingLayoutArgs args{
        sizeof(OrvexRuntimeOutputMarkingLayoutArgs), 0, layout.c_str(), nullptr, 0, 0};
    OrvexRuntimeOutputMarkingLayoutSnapshot snapshot = EmptySnapshot();
    ASSERT_EQ(Take(orvex_runtime_output_get_marking_layout(Handle(), &args, &snapshot)).code,
              ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.manual_enabled, 1u);
    EXPECT_EQ(snapshot.active, 1u);
    EXPECT_EQ(snapshot.manual_open, 1u);
    ASSERT_EQ(snapshot.artifact_count, 1u);
    ASSERT_EQ(snapshot.range_count, 1u);
    const OrvexRuntimeOutputMarkArtifactView& artifact = snapshot.artifacts[0];
    // A literal and not sizeof, here and for the 56 below: sizeof would follow a changed struct,
    // while the number fails when the layout that hosts were built against moves.
    EXPECT_EQ(artifact.size, 224u);
    EXPECT_EQ(Text(artifact.profile_name), L"Rec");
    EXPECT_EQ(Text(artifact.media_path), (folder_.Path() / "Show.mp4").wstring());
    EXPECT_EQ(artifact.family, 1u);
    EXPECT_EQ(artifact.completed, 0u);
    const OrvexRuntimeOutputMarkRangeView& range = snapshot.ranges[0];
    EXPECT_EQ(Text(range.artifact_id), Text(artifact.artifact_id));
    EXPECT_EQ(range.category, 1u);
    EXPECT_EQ(range.in_timestamp_ns, static_cast<std::int64_t>(kSecond));
    // Zero stands for a range that is still open. The mark was toggled once, so it has a Mark In
    // at 1 s and no Mark Out yet.
    EXPECT_EQ(range.out_timestamp_ns, 0);
    // Checked on the pointer because Text() would give the same empty string for a null view and
    // for an empty one.
    EXPECT_EQ(range.source_id.data, nullptr);

    // A filled record is refused until it is disposed; disposing twice is harmless.
    EXPECT_EQ(Take(orvex_runtime_output_get_marking_layout(Handle(), &args, &snapshot)).text, kSnapshotInvalid);
    // Disposal clears the pointers but leaves the size at 56, so the second call meets a null
    // owner and has nothing left to free.
    orvex_runtime_output_marking_layout_snapshot_dispose(&snapshot);
    EXPECT_EQ(snapshot.size, 56u);
    EXPECT_EQ(snapshot.owner, nullptr);
    EXPECT_EQ(snapshot.artifacts, nullptr);
    orvex_runtime_output_marking_layout_snapshot_dispose(&snapshot);
    orvex_runtime_output_marking_layout_snapshot_dispose(nullptr);
}

TEST_F(MarkingExportsTest, RequestsOutOfContractAreRefusedAndLeaveTheRecord)
{
    const std::u16string layout = u"lay_main";
    const std::u16string profile = u"prof";
    const OrvexRuntimeOutputMarkingLayoutArgs valid{
        sizeof(OrvexRuntimeOutputMarkingLayoutArgs), 0, layout.c_str(), nullptr, 0, 0};
    // Each row breaks one rule and keeps the rest valid: 55 is one byte short of the 56 byte
    // record, 31 one byte short of the 32 byte arguments. The last row asks for live output, which
    // this call has no way to accompany with a collection.
    const struct
    {
        const char* name;
        OrvexRuntimeOutputMarkingLayoutArgs args;
        std::uint32_t snapshotSize;
    } cases[] = {
        {"snapshot size 55", valid, 55},
        {"args size 31", {31, 0, layout.c_str(), nullptr, 0, 0}, 56},
        {"no layout", {32, 0, nullptr, nullptr, 0, 0}, 56},
        {"live without a collection", {32, 0, layout.c_str(), profile.c_str(), 2, 1}, 56},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        OrvexRuntimeOutputMarkingLayoutSnapshot snapshot = EmptySnapshot();
        snapshot.size = c.snapshotSize;
        // A value no real answer would give for this layout. Finding 77 afterwards shows that the
        // refused call returned before writing to the caller's record.
        snapshot.range_count = 77;
        const Answer answer = Take(orvex_runtime_output_get_marking_layout(Handle(), &c.args, &snapshot));
        EXPECT_EQ(answer.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(answer.text, kSnapshotInvalid);
        EXPECT_EQ(snapshot.range_count, 77u);
    }
}

TEST_F(MarkingExportsTest, HistoryIdsAreCountedInCharactersUpTo512)
{
    const std::u16string layout = u"lay_main";
    const std::u16string collection = u"col_main";
    OrvexRuntimeOutputMarkingLayoutArgs args{
        sizeof(OrvexRuntimeOutputMarkingLayoutArgs), 0, layout.c_str(), nullptr, 1, 0};
    OrvexRuntimeOutputMarkingLayoutSnapshot snapshot = EmptySnapshot();
    // The first call lacks both the collection and the profile. The second supplies the collection
    // but still has a null profile id, so each of the two ids is shown to be required.
    EXPECT_EQ(Take(orvex_runtime_output_get_marking_history(Handle(), &args, nullptr, &snapshot)).text,
              kHistoryInvalid);
    EXPECT_EQ(Take(orvex_runtime_output_get_marking_history(Handle(), &args, collection.c_str(), &snapshot)).text,
              kHistoryInvalid);

    // 511 characters and one outside the basic plane (two code units) are 512.
    const std::u16string astral = u"\U0001F600";
    // The third row is 513 code units long and must pass, the fourth is 514 units but 513
    // characters and must fail. A limit counted in code units would wrongly refuse the third.
    const struct
    {
        std::u16string profile;
        bool passes;
    } lengths[] = {{std::u16string(512, u'p'), true},
                   {std::u16string(513, u'p'), false},
                   {std::u16string(511, u'p') + astral, true},
                   {std::u16string(512, u'p') + astral, false}};
    for (const auto& row : lengths)
    {
        args.profile_id = row.profile.c_str();
        const Answer answer =
            Take(orvex_runtime_output_get_marking_history(Handle(), &args, collection.c_str(), &snapshot));
        if (row.passes)
        {
            // Past the length check: no such profile in the collection.
            EXPECT_EQ(answer.code, ORVEX_RUNTIME_STATUS_NOT_FOUND) << row.profile.size();
            EXPECT_EQ(answer.text, L"Marking is available for recording and broadcast profiles.");
        }
        else
        {
            EXPECT_EQ(answer.text, kHistoryInvalid) << row.profile.size();
        }
        // No row hands out an answer, not even those that pass the length check, which is why one
        // record can serve the whole loop without being disposed in between.
        EXPECT_EQ(snapshot.owner, nullptr);
    }
}

TEST_F(MarkingExportsTest, TheManualMarkIsReadInItsCollectionAndNeedsOutputsToToggle)
{
    RecordWithManualMark();
    const std::u16string layout = u"lay_main";
    const std::u16string collection = u"col_main";
    // The nines are neither of the values a flag can take here, so a call that reports success
    // without filling the state would fail the three checks for 1.
    OrvexRuntimeOutputManualMarkState state{sizeof(OrvexRuntimeOutputManualMarkState), 9, 9, 9};
    OrvexRuntimeOutputManualMarkArgs args{
        sizeof(OrvexRuntimeOutputManualMarkArgs), 0, layout.c_str(), collection.c_str(), 0, 0};
    ASSERT_EQ(Take(orvex_runtime_output_manual_mark(Handle(), &args, &state)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(state.manual_enabled, 1u);
    EXPECT_EQ(state.active, 1u);
    EXPECT_EQ(state.manual_open, 1u);

    const std::wstring invalid = L"The output marking layout is unavailable in the active collection.";
    // The toggle field picks between two shapes of call. Zero reads and needs a state to fill, 1
    // toggles and must come without one, and 2 is neither. The three calls break these rules one
    // at a time and get the same text.
    args.toggle = 2;
    EXPECT_EQ(Take(orvex_runtime_output_manual_mark(Handle(), &args, nullptr)).text, invalid);
    args.toggle = 1;
    EXPECT_EQ(Take(orvex_runtime_output_manual_mark(Handle(), &args, &state)).text, invalid);
    args.toggle = 0;
    EXPECT_EQ(Take(orvex_runtime_output_manual_mark(Handle(), &args, nullptr)).text, invalid);

    args.toggle = 1;
    // Now the request is well formed, so the failure is no longer about its arguments. The same
    // toggle worked when made directly on the coordinator in RecordWithManualMark(); the export
    // needs more than the coordinator, and this session does not have it.
    const Answer toggled = Take(orvex_runtime_output_manual_mark(Handle(), &args, nullptr));
    EXPECT_EQ(toggled.code, ORVEX_RUNTIME_STATUS_FAILED);
    EXPECT_EQ(toggled.text, L"Output marking is unavailable.");

    OrvexRuntimeOutputMarkingLayoutArgs toggle{
        sizeof(OrvexRuntimeOutputMarkingLayoutArgs), 0, layout.c_str(), nullptr, 0, 1};
    EXPECT_EQ(Take(orvex_runtime_output_toggle_manual_mark(Handle(), &toggle)).text,
              L"Output mark request is not valid.");
    // With the live flag cleared the request gets past the argument check and fails like the
    // toggle above, which shows that the flag alone caused the earlier refusal.
    toggle.include_live = 0;
    EXPECT_EQ(Take(orvex_runtime_output_toggle_manual_mark(Handle(), &toggle)).code, ORVEX_RUNTIME_STATUS_FAILED);
}

TEST_F(MarkingExportsTest, OnlyAClosedRangeOfABroadcastCanBeMoved)
{
    const std::shared_ptr<Output::OutputMarkingCoordinator> marking = session_->OutputMarking();
    ASSERT_NE(marking, nullptr);
    Output::OutputMarkingSessionConfig config;
    config.sessionId = L"live";
    config.collectionId = L"col_main";
    config.layoutId = L"lay_main";
    config.layoutName = L"HD";
    config.profileId = L"prof_live";
    config.profileName = L"Live";
    config.family = Core::PersistedOutputMarkFamily::Broadcasting;
    config.manualEnabled = true;
    ASSERT_TRUE(marking->Configure({config}).Succeeded());
    Output::OutputSessionSnapshot broadcast;
    broadcast.sessionId = L"live";
    broadcast.kind = Output::OutputDestinationKind::Streaming;
    broadcast.state = Output::OutputSessionState::Running;
    broadcast.broadcastBackupRecording = true;
    broadcast.broadcastBackupOutputPath = folder_.Path() / "Backup.mkv";
    // For a broadcast the marks are timed on its backup recording, so this is the length that
    // counts and mediaDurationNs is left alone.
    broadcast.broadcastBackupDurationNs = kSecond;
    ASSERT_TRUE(marking->Synchronize({broadcast}, {}).Succeeded());
    ASSERT_TRUE(marking->ToggleManual(L"lay_main", L"").Succeeded());
    // The first toggle opened a range at 1 s. At 2 s the next toggle closes it as 1 s to 2 s, and
    // the one after that opens a second range at 2 s, leaving one closed and one open range to
    // try.
    broadcast.broadcastBackupDurationNs = 2 * kSecond;
    ASSERT_TRUE(marking->Synchronize({broadcast}, {}).Succeeded());
    ASSERT_TRUE(marking->ToggleManual(L"lay_main", L"").Succeeded());
    ASSERT_TRUE(marking->ToggleManual(L"lay_main", L"").Succeeded());
    Output::OutputMarkingLayoutSnapshot all;
    ASSERT_TRUE(marking->Snapshot(L"lay_main", all, L"").Succeeded());
    ASSERT_EQ(all.artifacts.size(), 1u);
    ASSERT_EQ(all.artifacts[0].ranges.size(), 2u);
    const std::u16string artifact = Abi::ToAbiText(all.artifacts[0].artifactId);
    const std::u16string closed = Abi::ToAbiText(all.artifacts[0].ranges[0].rangeId);
    const std::u16string open = Abi::ToAbiText(all.artifacts[0].ranges[1].rangeId);
    // Confirms that the second range is the open one, so the names given to the two ids above are
    // right.
    ASSERT_EQ(all.artifacts[0].ranges[1].outTimestampNs, 0);

    const std::u16string layout = u"lay_main";
    const std::u16string profile = u"prof_live";
    const std::u16string collection = u"col_main";
    const std::int64_t s = static_cast<std::int64_t>(kSecond);
    // The arguments hold bare pointers into the captured strings and into the range id. That is
    // enough because the export is called before the lambda returns, so even a temporary passed as
    // the id is still alive.
    const auto update =
        [&](const std::u16string& range, std::int64_t in, std::int64_t out, const char16_t* collectionId = u"col_main")
    {
        const OrvexRuntimeOutputMarkRangeArgs args{sizeof(OrvexRuntimeOutputMarkRangeArgs),
                                                   0,
                                                   layout.c_str(),
                                                   profile.c_str(),
                                                   artifact.c_str(),
                                                   range.c_str(),
                                                   in,
                                                   out};
        return Take(orvex_runtime_output_marking_range_update_in_collection(Handle(), &args, collectionId));
    };
    const std::wstring outsideMedia =
        L"Mark In and Mark Out must be within the available recording, with Mark Out after Mark In.";
    // Four requests refused with one text: a negative Mark In, a range of no length, an empty
    // collection id, and a range id one character over 512. None of them depends on which ranges
    // exist.
    EXPECT_EQ(update(closed, -1, s).text, outsideMedia);
    EXPECT_EQ(update(closed, s, s).text, outsideMedia);
    EXPECT_EQ(update(closed, s, 2 * s, u"").text, outsideMedia);
    EXPECT_EQ(update(std::u16string(513, u'r'), s, 2 * s).text, outsideMedia);

    // The id belongs to an existing range, yet the answer is the same as for one that is gone,
    // because a range without a Mark Out cannot be moved.
    const Answer openRange = update(open, s, 2 * s);
    EXPECT_EQ(openRange.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(openRange.text, L"This marked range is no longer available. Refresh the session and select it again.");
    // Only 2 s are recorded so far, so a Mark Out at 3 s is in proper order but past the end. It
    // gets its own text, unlike the malformed requests above.
    const Answer beyond = update(closed, s, 3 * s);
    EXPECT_EQ(beyond.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(beyond.text, L"Mark In and Mark Out must be within the recorded portion of this session.");
    // Mark In moves back from 1 s to 0.5 s, and a Mark Out exactly at the recorded 2 s is
    // accepted. Reading the coordinator again shows that the change reached it and not just the
    // returned status.
    EXPECT_EQ(update(closed, s / 2, 2 * s).code, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_TRUE(marking->Snapshot(L"lay_main", all, L"").Succeeded());
    EXPECT_EQ(all.artifacts[0].ranges[0].inTimestampNs, s / 2);
}

// A panel job of the marking panel run to its end: its result, and the preview record
// it handed back (copied) when there was one.
struct PanelJobEnd
{
    // Holds the refusal when the job could not begin, otherwise the result of the job itself.
    Answer answer;
    bool hasPreview = false;
    std::wstring mediaPath;
    std::wstring token;
    // Times count from the start of the file in mediaPath. For a cut clip that is the clip, for a
    // finished recording the recording itself, so the same marks give different numbers.
    std::int64_t playFrom = 0;
    std::int64_t playTo = 0;
    std::int64_t recordingDuration = 0;
};

// Adds the round trip of a workspace job to the session fixture: begin, wait for the callback,
// read, dispose, release. The broadcast state is kept as a member so that a test can change it and
// synchronize the same session again, for example to stop it.
class MarkPreviewJobs : public MarkingExportsTest
{
protected:
    // Signed, to match the timestamps in the exported records; kSecond itself is unsigned.
    static constexpr std::int64_t kS = static_cast<std::int64_t>(kSecond);

    // A running broadcast of lay_main backed up into `backup`, with one closed range
    // from 1 s to 3 s; the session's and the range's ids.
    void BroadcastWithRange(const std::filesystem::path& backup)
    {
        marking_ = session_->OutputMarking();
        ASSERT_NE(marking_, nullptr);
        Output::OutputMarkingSessionConfig config;
        config.sessionId = L"live";
        config.collectionId = L"col_main";
        config.layoutId = L"lay_main";
        config.layoutName = L"HD";
        config.profileId = L"prof_live";
        config.profileName = L"Live";
        config.family = Core::PersistedOutputMarkFamily::Broadcasting;
        config.manualEnabled = true;
        ASSERT_TRUE(marking_->Configure({config}).Succeeded());
        broadcast_.sessionId = L"live";
        broadcast_.kind = Output::OutputDestinationKind::Streaming;
        broadcast_.state = Output::OutputSessionState::Running;
        broadcast_.broadcastBackupRecording = true;
        broadcast_.broadcastBackupOutputPath = backup;
        broadcast_.broadcastBackupDurationNs = kSecond;
        ASSERT_TRUE(marking_->Synchronize({broadcast_}, {}).Succeeded());
        ASSERT_TRUE(marking_->ToggleManual(L"lay_main", L"").Succeeded());
        broadcast_.broadcastBackupDurationNs = 3 * kSecond;
        ASSERT_TRUE(marking_->Synchronize({broadcast_}, {}).Succeeded());
        ASSERT_TRUE(marking_->ToggleManual(L"lay_main", L"").Succeeded());
        // Moves the recorded length past Mark Out. The range ends at 3 s, the session reports 4 s
        // and the test clip runs 6 s, so a preview that mixes up these lengths shows a wrong
        // number.
        broadcast_.broadcastBackupDurationNs = 4 * kSecond;
        ASSERT_TRUE(marking_->Synchronize({broadcast_}, {}).Succeeded());
        Output::OutputMarkingLayoutSnapshot all;
        ASSERT_TRUE(marking_->Snapshot(L"lay_main", all, L"").Succeeded());
        ASSERT_EQ(all.artifacts.size(), 1u);
        ASSERT_EQ(all.artifacts[0].ranges.size(), 1u);
        artifact_ = Abi::ToAbiText(all.artifacts[0].artifactId);
        range_ = Abi::ToAbiText(all.artifacts[0].ranges[0].rangeId);
    }

    // Needs BroadcastWithRange() first, which sets both the coordinator and the record reused
    // here. The reported length stays at 4 s.
    void StopBroadcast()
    {
        broadcast_.state = Output::OutputSessionState::Stopped;
        ASSERT_TRUE(marking_->Synchronize({broadcast_}, {}).Succeeded());
    }

    // Names the range by its ids and leaves both times at zero, since a preview request that
    // carries times is refused. The pointers lead into the fixture's strings, so these must not
    // change while the result is in use.
    OrvexRuntimeOutputMarkRangeArgs Selection() const
    {
        return {sizeof(OrvexRuntimeOutputMarkRangeArgs), 0, u"lay_main", u"prof_live", artifact_.c_str(),
                range_.c_str(),
                0,
                0};
    }

    // A release request whose mark session field carries the preview token.
    static OrvexRuntimeOutputMarkRangeArgs Release(const std::u16string& token)
    {
        // The result points into the token, so the string has to outlive the Run() it is passed
        // to.
        return {sizeof(OrvexRuntimeOutputMarkRangeArgs), 0, nullptr, nullptr, token.c_str(), nullptr, 0, 0};
    }

    // Runs one job to its end. Sub kind 45 asks for a preview and 46 releases one; the collection
    // travels in the job and not in the payload, and a release passes null for it. The payload is
    // borrowed by pointer, and the caller's object stays alive because Run() returns after the job
    // is done.
    PanelJobEnd Run(std::uint32_t subKind, const OrvexRuntimeOutputMarkRangeArgs& payload,
                    const char16_t* collection = u"col_main")
    {
        OrvexRuntimeWorkspaceJobArgs job{};
        job.size = sizeof(job);
        job.kind = 77;
        job.subKind = subKind;
        job.payload = &payload;
        job.payloadSize = sizeof(payload);
        job.text24 = collection;
        std::uint64_t id = 0;
        PanelJobEnd end;
        const Answer begun =
            Take(orvex_runtime_workspace_job_begin(Handle(), &job, &id, &MarkPreviewJobs::Completed, this));
        EXPECT_EQ(begun.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(begun.text.begin(), begun.text.end());
        // A job refused at the start gets no wait, read or release: there is no completion to
        // expect and no id to use.
        if (begun.code != ORVEX_RUNTIME_STATUS_SUCCESS)
        {
            end.answer = begun;
            return end;
        }
        {
            std::unique_lock lock(mutex_);
            // The predicate covers a callback that arrives before the wait starts. Taking the
            // completion off the count afterwards makes the next Run() wait for its own job and
            // not pass on this one's.
            EXPECT_TRUE(changed_.wait_for(lock, std::chrono::seconds(60), [&] { return completions_ > 0; }));
            --completions_;
        }
        OrvexRuntimeWorkspaceJobSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        // Reading succeeds even when the job failed. The job's own outcome is in resultCode and
        // message.
        EXPECT_EQ(Take(orvex_runtime_workspace_job_read(Handle(), id, &snapshot)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
        end.answer.code = snapshot.resultCode;
        end.answer.text = Text(snapshot.message);
        // The result is an untyped pointer, so its kind has to be checked before the cast. Failed
        // previews and releases leave hasPreview false this way.
        if (snapshot.panelResult != nullptr && snapshot.panelResultKind == 45)
        {
            const auto& preview = *static_cast<const OrvexRuntimeOutputMarkPreviewSnapshot*>(snapshot.panelResult);
            end.hasPreview = preview.size == sizeof(preview);
            end.mediaPath = Owned(preview.media_path);
            end.token = Owned(preview.preview_token);
            end.playFrom = preview.play_from_ns;
            end.playTo = preview.play_to_ns;
            end.recordingDuration = preview.recording_duration_ns;
        }
        // Everything needed was copied above, because the strings and the preview record belong to
        // the snapshot and end with it.
        orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
        EXPECT_EQ(Take(orvex_runtime_workspace_job_release(Handle(), id, 0)).code, ORVEX_RUNTIME_STATUS_SUCCESS);
        return end;
    }

    static std::filesystem::path PreviewFolder()
    {
        return Core::Paths::ResolveApplicationDataPath({L"Temp", L"BroadcastMarkPreviews"});
    }

    // What the preview folder holds, as a count of entries.
    std::size_t PreviewFolderEntries() const
    {
        // With an error code the iterator does not throw for a missing folder but starts at its
        // end, so a folder that was never created counts as zero entries, like an empty one.
        std::error_code ignored;
        std::size_t count = 0;
        for (auto it = std::filesystem::directory_iterator(PreviewFolder(), ignored);
             it != std::filesystem::directory_iterator(); ++it)
        {
            ++count;
        }
        return count;
    }

    std::shared_ptr<Output::OutputMarkingCoordinator> marking_;
    Output::OutputSessionSnapshot broadcast_;
    std::u16string artifact_;
    std::u16string range_;

private:
    static std::wstring Owned(const OrvexRuntimeOwnedString& text)
    {
        return text.data == nullptr ? std::wstring() : Abi::FromAbiText(std::u16string_view(text.data, text.length));
    }
    // A static function, since the export takes a plain function pointer; the fixture comes back
    // through the context. The count changes under the lock so that a waiter cannot miss it
    // between its check and its sleep.
    static void Completed(void* context)
    {
        auto* self = static_cast<MarkPreviewJobs*>(context);
        std::lock_guard lock(self->mutex_);
        ++self->completions_;
        self->changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    int completions_ = 0;
};

constexpr wchar_t kPreviewUnavailable[] = L"The marked clip preview could not be prepared.";

TEST_F(MarkPreviewJobs, ARangeOfARecordingStillWrittenIsCutIntoAClipKeptUntilItsRelease)
{
    const std::filesystem::path backup = folder_.Path() / "Backup.mp4";
    Testing::MakeTestClip(backup, 6, 1);
    // A failed ASSERT inside a helper returns from the helper alone. The wrapper ends the test as
    // well, which would otherwise go on with empty ids.
    ASSERT_NO_FATAL_FAILURE(BroadcastWithRange(backup));

    const PanelJobEnd cut = Run(45, Selection());
    ASSERT_EQ(cut.answer.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(cut.answer.text.begin(), cut.answer.text.end());
    ASSERT_TRUE(cut.hasPreview);
    EXPECT_FALSE(cut.token.empty());
    const std::filesystem::path clip(cut.mediaPath);
    EXPECT_TRUE(std::filesystem::is_regular_file(clip));
    // Each clip sits in a folder of its own below the preview folder, and the release has to
    // remove that folder together with the clip.
    EXPECT_EQ(clip.parent_path().parent_path(), PreviewFolder());
    // The clip holds the marked 2 s at its end, after what it kept from the key frame
    // before Mark In; the recording is known to be 4 s long so far.
    EXPECT_GE(cut.playTo, 2 * kS);
    EXPECT_EQ(cut.playFrom, cut.playTo - 2 * kS);
    EXPECT_EQ(cut.recordingDuration, 4 * kS);

    // A release names only the token: with a collection, or with a layout beside it,
    // it is refused and the clip stays.
    const std::u16string token = Abi::ToAbiText(cut.token);
    OrvexRuntimeOutputMarkRangeArgs withLayout = Release(token);
    withLayout.layout_id = u"lay_main";
    // The cast gives both pairs the same type; a bare nullptr would deduce a different one and the
    // list would not compile.
    for (const auto& [args, collection] : {std::pair{Release(token), u"col_main"},
                                           std::pair{withLayout, static_cast<const char16_t*>(nullptr)}})
    {
        const PanelJobEnd refused = Run(46, args, collection);
        EXPECT_EQ(refused.answer.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(refused.answer.text, kPreviewUnavailable);
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(clip));

    EXPECT_EQ(Run(46, Release(token), nullptr).answer.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_FALSE(std::filesystem::exists(clip));
    EXPECT_FALSE(std::filesystem::exists(clip.parent_path()));
    // A token released before is not an error.
    EXPECT_EQ(Run(46, Release(token), nullptr).answer.code, ORVEX_RUNTIME_STATUS_SUCCESS);
}

TEST_F(MarkPreviewJobs, AFinishedRecordingPlaysItselfAndARefusedOrFailedPreviewLeavesNoFolder)
{
    const std::filesystem::path backup = folder_.Path() / "Backup.mp4";
    Testing::MakeTestClip(backup, 6, 1);
    ASSERT_NO_FATAL_FAILURE(BroadcastWithRange(backup));

    // A request that carries a range is refused before anything is read.
    OrvexRuntimeOutputMarkRangeArgs ranged = Selection();
    // A single nanosecond is enough, as the ids alone are meant to say what to play.
    ranged.in_timestamp_ns = 1;
    const PanelJobEnd refused = Run(45, ranged);
    EXPECT_EQ(refused.answer.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.answer.text, kPreviewUnavailable);
    EXPECT_FALSE(refused.hasPreview);

    // A recording whose file cannot be cut fails the preview and leaves nothing behind.
    std::filesystem::resize_file(backup, 100);
    const PanelJobEnd failed = Run(45, Selection());
    EXPECT_NE(failed.answer.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_FALSE(failed.hasPreview);
    EXPECT_EQ(PreviewFolderEntries(), 0u);

    // The truncated file is replaced with a whole one before the broadcast stops, because from
    // then on the recording itself is what gets played.
    std::filesystem::remove(backup);
    Testing::MakeTestClip(backup, 6, 1);
    ASSERT_NO_FATAL_FAILURE(StopBroadcast());
    const PanelJobEnd own = Run(45, Selection());
    ASSERT_EQ(own.answer.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(own.answer.text.begin(), own.answer.text.end());
    ASSERT_TRUE(own.hasPreview);
    EXPECT_EQ(std::filesystem::path(own.mediaPath), backup);
    // No clip was made, so there is nothing to release and no token. The marks keep their places
    // in the recording, 1 s to 3 s.
    EXPECT_TRUE(own.token.empty());
    EXPECT_EQ(own.playFrom, kS);
    EXPECT_EQ(own.playTo, 3 * kS);
    // The session last reported 4 s, so the 6 s come from the finished file and not from the
    // synchronized state.
    EXPECT_EQ(own.recordingDuration, 6 * kS);
    EXPECT_EQ(PreviewFolderEntries(), 0u);
}

} // namespace
} // namespace Orvex::Native::Runtime
