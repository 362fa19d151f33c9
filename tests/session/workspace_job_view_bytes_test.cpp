// What the interface views of a job's outcome keep alive: every array, nested array and
// text of a view adds to the estimate the queue's outcome and memory limits count; and
// the family jobs whose function a capture makes, begun without it.

#include "runtime/abi/views/WorkspaceJobViewBytes.h"
#include "runtime/session/ApplicationSession.h"
#include "runtime/session/jobs/WorkspaceJobOutcome.h"
#include "runtime/session/jobs/WorkspaceJobQueue.h"
#include "tests/session/support/session_test_support.h"
#include "tests/support/TemporaryFolder.h"

#include "orvex/runtime/guest.h"
#include "orvex/runtime/output.h"
#include "orvex/runtime/replay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using namespace Orvex::Native::Runtime;
using namespace OrvexSessionTest;

namespace
{

// Borrows the string's characters, so the string must outlive the view and stay unchanged. The
// length counts UTF-16 units, not bytes.
OrvexRuntimeTextView Text(const std::u16string& text)
{
    return OrvexRuntimeTextView{sizeof(OrvexRuntimeTextView), 0, text.c_str(), text.size()};
}

// Turns a record on the stack into the untyped shared pointer an outcome holds. The deleter does
// nothing, so the record must stay in scope for as long as the outcome is measured or read.
template <typename Record> std::shared_ptr<void> Held(Record& record)
{
    // The views below live on the test's stack; the outcome only points at them.
    return std::shared_ptr<void>(&record, [](void*) {});
}

// Measures a snapshot with nothing in it first, then one snapshot per case with a single array
// entry or text added. The difference must be the entry's own size plus its text, here 6 * 100 =
// 600 bytes.
TEST(WorkspaceJobViewBytes, EveryArrayOfTheGuestViewAndItsTextsAreCounted)
{
    const std::u16string hundred(100, u'g');
    OrvexRuntimeGuestRoomView room{};
    room.password = Text(hundred);
    OrvexRuntimeGuestParticipantView guest{};
    guest.diagnosticText = Text(hundred);
    OrvexRuntimeGuestHostInputView input{};
    input.image = Text(hundred);
    OrvexRuntimeGuestScreenShareView share{};
    share.participantId = Text(hundred);
    OrvexRuntimeGuestPrivateMessageView message{};
    message.text = Text(hundred);
    struct Case
    {
        const char* name;
        std::function<void(OrvexRuntimeGuestSnapshot&)> add;
        // The size expected for the array entry itself. It is 0 for the collection id, because
        // that text view is a field of the snapshot and already counted in the base.
        std::uint64_t element;
    };
    const Case cases[] = {
        {"room", [&](auto& view) { view.rooms = &room, view.roomCount = 1; }, sizeof(room)},
        {"participant", [&](auto& view) { view.participants = &guest, view.participantCount = 1; }, sizeof(guest)},
        {"host input", [&](auto& view) { view.hostInputs = &input, view.hostInputCount = 1; }, sizeof(input)},
        {"screen share", [&](auto& view) { view.screenShares = &share, view.screenShareCount = 1; }, sizeof(share)},
        {"private message", [&](auto& view) { view.privateMessages = &message, view.privateMessageCount = 1; },
         sizeof(message)},
        {"collection", [&](auto& view) { view.collectionId = Text(hundred); }, 0},
    };
    OrvexRuntimeGuestSnapshot empty{};
    Jobs::WorkspaceJobOutcome outcome;
    outcome.guests = Held(empty);
    const std::uint64_t base = MeasureWorkspaceJobViews(outcome);
    EXPECT_GE(base, sizeof(OrvexRuntimeGuestSnapshot));
    for (const Case& c : cases)
    {
        // A new snapshot for each case keeps the additions from piling up, so one base serves them
        // all.
        OrvexRuntimeGuestSnapshot view{};
        c.add(view);
        // The outcome still points at the previous round's snapshot, which has gone out of scope.
        // Replacing the pointer runs the empty deleter and does not touch it.
        outcome.guests = Held(view);
        EXPECT_EQ(MeasureWorkspaceJobViews(outcome) - base, c.element + 6 * hundred.size()) << c.name;
    }
}

// The replay views keep UTF-16 texts only, and a clip's tags and segments are counted
// inside the catalog's clip array.
TEST(WorkspaceJobViewBytes, ReplayCatalogsCountNestedArraysAndTwoBytesAUnit)
{
    const std::u16string tag = u"goal!";
    const std::u16string path = u"/seg/1.ts";
    // Both views share one string, yet each is counted in full, since the estimate goes by views:
    // 5 units at 2 bytes, twice, make 20 bytes.
    const OrvexRuntimeTextView tags[] = {Text(tag), Text(tag)};
    OrvexRuntimeReplayBufferSegmentView segment{};
    segment.file_path = Text(path);
    OrvexRuntimeReplayClipView clip{};
    clip.tags = tags;
    clip.tag_count = 2;
    clip.segments = &segment;
    clip.segment_count = 1;
    OrvexRuntimeReplayCatalogSnapshot empty{};
    OrvexRuntimeReplayCatalogSnapshot catalog{};
    catalog.clips = &clip;
    catalog.clip_count = 1;
    Jobs::WorkspaceJobOutcome outcome;
    outcome.replayCatalog = Held(empty);
    const std::uint64_t base = MeasureWorkspaceJobViews(outcome);
    // A plain number rather than sizeof, so a change in what an empty catalog measures fails here.
    EXPECT_EQ(base, 168u);
    outcome.replayCatalog = Held(catalog);
    // The clip, two tag views with 20 bytes of text, the segment, and 18 bytes for the nine units
    // of its path.
    EXPECT_EQ(MeasureWorkspaceJobViews(outcome) - base,
              sizeof(clip) + 2 * (sizeof(OrvexRuntimeTextView) + 2 * tag.size()) + sizeof(segment) + 2 * path.size());
}

// Views of several kinds add up, and the outcome's estimate carries what was measured.
TEST(WorkspaceJobViewBytes, TheOutcomeCountsItsViews)
{
    const std::u16string status = u"Started";
    OrvexRuntimeOutputFamilyControlView control{};
    control.status_text = Text(status);
    OrvexRuntimeOutputFamilyControlSnapshot controls{};
    controls.items = &control;
    controls.item_count = 1;
    OrvexRuntimeOutputSessionSnapshot sessions{};
    Jobs::WorkspaceJobOutcome outcome;
    // Taken before a view is attached, as the base for the last check.
    const std::uint64_t bare = Jobs::OutcomeBytes(outcome);
    outcome.outputFamilyControl = Held(controls);
    const std::uint64_t one = MeasureWorkspaceJobViews(outcome);
    // The status text has seven units and adds 6 * 7 = 42 bytes to the two structures.
    EXPECT_EQ(one, sizeof(controls) + sizeof(control) + 6 * status.size());
    outcome.outputSessions = Held(sessions);
    EXPECT_EQ(MeasureWorkspaceJobViews(outcome), one + sizeof(sessions));
    // The estimate reads the stored number; it does not measure by itself. With both views
    // attached the result is still bare plus viewBytes, so setting the pointers adds nothing of
    // its own.
    outcome.viewBytes = MeasureWorkspaceJobViews(outcome);
    EXPECT_EQ(Jobs::OutcomeBytes(outcome), bare + outcome.viewBytes);
}

// A job's views are measured when it has run, so a view too large for an outcome ends
// the job with an empty failure instead of being kept.
TEST(WorkspaceJobViewBytes, AJobWhoseViewsAreTooLargeKeepsNone)
{
    Orvex::Tests::TemporaryFolder folder;
    ScopedCapture capture;
    auto session = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)},
                                                        CoreAndGraphicsRows());
    ASSERT_NE(session->CoreSession(), nullptr);
    OrvexRuntimeGuestSnapshot guests{};
    // The preparers are installed once for the session's life; the measure they report
    // is the test's.
    std::atomic<std::uint64_t> measured{0};
    // The first function hands out the same guest snapshot for each job and the second reports a
    // size the test chooses, so the size can exceed the limit without a large view being built.
    Jobs::WorkspaceJobViewPreparers preparers;
    preparers.guests = [&](const ApplicationSession&, std::shared_ptr<void>& out)
    {
        out = Held(guests);
        return RuntimeOk();
    };
    preparers.viewBytes = [&](const Jobs::WorkspaceJobOutcome&) { return measured.load(); };
    session->InstallWorkspaceJobViewPreparers(std::move(preparers));
    // Runs one job from start to release with the given measure and returns its outcome. The
    // measure is set before the job begins, as it may be asked for as soon as the job has run.
    const auto run = [&](std::uint64_t bytes)
    {
        measured = bytes;
        Jobs::WorkspaceJobRequest request;
        request.kind = 64;
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        std::uint64_t id = 0;
        EXPECT_TRUE(session
                        ->BeginWorkspaceJob(std::move(request), id,
                                            [&]
                                            {
                                                // The flag is set and the waiter woken under the
                                                // lock, so the waiter cannot return and destroy the
                                                // mutex and the condition variable while the
                                                // callback still uses them.
                                                std::lock_guard lock(mutex);
                                                done = true;
                                                changed.notify_all();
                                            })
                        .Succeeded());
        {
            std::unique_lock lock(mutex);
            EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return done; }));
        }
        // The outcome is read before the job is released; the shared pointer in the view then
        // keeps it alive for the caller.
        Jobs::WorkspaceJobView view;
        EXPECT_TRUE(session->ReadWorkspaceJob(id, view).Succeeded());
        (void)session->ReleaseWorkspaceJob(id, false);
        return view.outcome;
    };
    const std::shared_ptr<const Jobs::WorkspaceJobOutcome> kept = run(4096);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->statusCode, 0u);
    EXPECT_NE(kept->guests, nullptr);
    EXPECT_EQ(kept->viewBytes, 4096u);
    // One byte above the limit, with the same guest snapshot as before: only the measure differs
    // between the kept and the dropped outcome.
    const std::shared_ptr<const Jobs::WorkspaceJobOutcome> dropped = run(Jobs::kOutcomeCapBytes + 1);
    ASSERT_NE(dropped, nullptr);
    EXPECT_NE(dropped->statusCode, 0u);
    EXPECT_EQ(dropped->guests, nullptr);
    // Ends the session while the locals that the installed functions capture by reference are
    // still alive.
    session->BeginDestroy();
}

// A family job begun inside the runtime without the function its capture would have
// made fails with its family's message when it runs.
TEST(WorkspaceJobFamilySlots, AFamilyJobWithoutItsFunctionFailsWithItsFamilysMessage)
{
    Orvex::Tests::TemporaryFolder folder;
    ScopedCapture capture;
    auto session = std::make_unique<ApplicationSession>(std::vector<std::wstring>{DatabaseArgument(folder)},
                                                        CoreAndGraphicsRows());
    ASSERT_NE(session->CoreSession(), nullptr);
    struct Case
    {
        std::uint32_t kind;
        std::uint32_t subKind;
        std::wstring message;
    };
    const std::wstring unavailable = L"The requested operation is not available.";
    const std::wstring outputs = L"Output group startup request is not valid.";
    // The kinds 65, 76 and 77 share the general message. Kind 75 has its own, tried with two sub
    // kinds to show that it does not depend on that number.
    const Case cases[] = {{65, 1, unavailable}, {76, 1, unavailable}, {77, 1, unavailable},
                          {75, 1, outputs},     {75, 14, outputs}};
    for (const Case& c : cases)
    {
        Jobs::WorkspaceJobRequest request;
        request.kind = c.kind;
        request.subKind = c.subKind;
        std::mutex mutex;
        std::condition_variable changed;
        bool done = false;
        std::uint64_t id = 0;
        // Beginning the job succeeds even though its function is absent; the failure appears only
        // in the outcome, with status 1.
        ASSERT_TRUE(session
                        ->BeginWorkspaceJob(std::move(request), id,
                                            [&]
                                            {
                                                std::lock_guard lock(mutex);
                                                done = true;
                                                changed.notify_all();
                                            })
                        .Succeeded())
            << c.kind;
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) << c.kind;
        }
        Jobs::WorkspaceJobView view;
        ASSERT_TRUE(session->ReadWorkspaceJob(id, view).Succeeded());
        (void)session->ReleaseWorkspaceJob(id, false);
        ASSERT_NE(view.outcome, nullptr);
        EXPECT_EQ(view.outcome->statusCode, 1u) << c.kind << "/" << c.subKind;
        EXPECT_EQ(view.outcome->message, c.message) << c.kind << "/" << c.subKind;
    }
    session->BeginDestroy();
}

} // namespace
