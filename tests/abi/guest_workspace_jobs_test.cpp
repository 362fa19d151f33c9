// Guest commands submitted as workspace jobs: the capture's refusals at begin (sub-kind,
// scope, record, text length) and a captured live control that runs on the worker.

#include "orvex/runtime/guest.h"
#include "orvex/runtime/lifecycle.h"
#include "orvex/runtime/workspace_jobs.h"

#include "tests/abi/abi_test_support.h"
#include "tests/abi/core_edit_collection_fixture.h"
#include "tests/abi/lifecycle_test_support.h"
#include "tests/abi/workspace_job_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using OrvexCoreEditTest::ViewText;
using OrvexLifecycleTest::Code;
using OrvexLifecycleTest::Outcome;
using OrvexWorkspaceJobTest::Finished;

// The job kind that Job puts into its records; the sub-kind then selects the guest command.
constexpr std::uint32_t kGuestCommand = 65;
// Shared by the cases where the sub-kind is out of range or its record is null or of the wrong
// size.
const std::u16string kNotAvailable = u"The requested operation is not available.";

// Submits guest commands through the workspace job exports and tells two moments of refusal apart:
// at begin, where no job id is given, and in the finished job, where the id is valid and the
// result carries the message.
class GuestWorkspaceJobs : public OrvexCoreEditTest::CollectionRuntime
{
protected:
    void SetUp() override
    {
        // Has to come before the base SetUp, so that the runtime it prepares finds the temporary
        // data home.
        environment_.Set("XDG_DATA_HOME", (data_.Path() / "data").string());
        CollectionRuntime::SetUp();
    }

    // The record is an untyped pointer, so the caller must pair each sub-kind with its matching
    // struct. Record and scope are borrowed and have to stay alive until begin has returned.
    static OrvexRuntimeWorkspaceJobArgs Job(std::uint32_t subKind, const void* record, std::int64_t number = 0,
                                            const char16_t* scope = nullptr)
    {
        OrvexRuntimeWorkspaceJobArgs args = OrvexWorkspaceJobTest::Args(kGuestCommand, subKind);
        args.guestArguments = record;
        args.number64 = number;
        args.text24 = scope;
        return args;
    }

    Orvex::Tests::TemporaryFolder data_;
    Orvex::Tests::ScopedEnvironment environment_;
};

// A refusal at begin shows as job id 0 together with an outcome. The table covers sub-kind,
// record, number and scope; the steps after it cover the invite reset and the text limit.
TEST_F(GuestWorkspaceJobs, TheCaptureRefusesBeforeAnythingIsQueued)
{
    OrvexWorkspaceJobTest::Jobs jobs(runtime);
    OrvexRuntimeGuestRoomIdArgs room{};
    room.size = sizeof(room);
    room.roomId = u"studio";
    OrvexRuntimeGuestRoomIdArgs wrongSize = room;
    wrongSize.size = 16;
    // A complete solo record, so the cases using it are refused for the number beside it: 2 asks
    // for a batch, which a solo can't join even with scope c, and -1 is out of range.
    OrvexRuntimeGuestLiveControlArgs solo{};
    solo.size = sizeof(solo);
    solo.operation = 6;
    solo.targetKind = 2;
    solo.targetId = u"host";
    solo.enabled = 1;
    // A begin record can go with number 2, but the last case leaves out the scope and is refused
    // for that.
    OrvexRuntimeGuestLiveControlArgs begin{};
    begin.size = sizeof(begin);
    begin.operation = 3;
    struct Case
    {
        const char* name;
        OrvexRuntimeWorkspaceJobArgs job;
        std::u16string message;
    };
    // Number and scope are judged before the record. Job(6, nullptr, 1) has a null record too, yet
    // gets the profile message, while Job(14, nullptr) with number 0 falls through to the record
    // check and gets the general one.
    const Case cases[] = {
        {"sub-kind 0", Job(0, &room), kNotAvailable},
        {"sub-kind 21", Job(21, &room), kNotAvailable},
        {"null record", Job(14, nullptr), kNotAvailable},
        {"wrong size", Job(14, &wrongSize), kNotAvailable},
        {"create-only upsert without scope", Job(6, nullptr, 1),
         u"Review the guest profile fields and choose an available target."},
        {"write mode 3", Job(9, nullptr, 3, u"c"), u"Review the guest profile fields and choose an available target."},
        {"negative write mode", Job(13, nullptr, -1, u"c"), u"Choose an available guest room."},
        {"batch move without scope", Job(3, nullptr, 2), u"Choose an available guest room."},
        {"batch live control of a solo", Job(4, &solo, 2, u"c"), u"Choose an available guest room."},
        {"negative batch", Job(4, &solo, -1, u"c"), u"Choose an available guest room."},
        {"batch begin without scope", Job(4, &begin, 2), u"Choose an available guest room."},
    };
    for (const Case& c : cases)
    {
        // Declared inside the loop, so a message from the previous case can't satisfy this one.
        Outcome refusal;
        EXPECT_EQ(jobs.Run(c.job, &refusal), 0u) << c.name;
        EXPECT_EQ(refusal.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << c.name;
        EXPECT_EQ(refusal.message, c.message) << c.name;
    }

    // An invite reset needs the collection scope and nothing in either number.
    OrvexRuntimeGuestParticipantInviteResetArgs invite{};
    invite.size = sizeof(invite);
    // The first job lacks the scope; the second has it but carries 1 in number64. Either is enough
    // for a refusal.
    for (const OrvexRuntimeWorkspaceJobArgs& job : {Job(20, &invite), Job(20, &invite, 1, u"c")})
    {
        Outcome refusal;
        EXPECT_EQ(jobs.Run(job, &refusal), 0u);
        EXPECT_EQ(refusal.message, u"Review the guest profile fields and choose an available target.");
    }
    OrvexRuntimeWorkspaceJobArgs second = Job(20, &invite, 0, u"c");
    // Scope and number64 are now in order, so the refusal can only come from this second number.
    second.number72 = 1;
    Outcome refusal;
    EXPECT_EQ(jobs.Run(second, &refusal), 0u);
    EXPECT_EQ(refusal.message, u"Review the guest profile fields and choose an available target.");

    // A text of 32,768 code units is copied; one more is refused with nothing queued.
    const std::u16string longest(32768, u'r');
    const std::u16string tooLong(32769, u'r');
    room.roomId = longest.c_str();
    const std::uint64_t accepted = jobs.Run(Job(14, &room));
    ASSERT_NE(accepted, 0u);
    // Only the state is compared, since the point is that the capture let the text through, not
    // what the command made of such a room id.
    EXPECT_EQ(jobs.ReadAndRelease(accepted).state, ORVEX_RUNTIME_WORKSPACE_JOB_FINISHED);
    // The record can be pointed at the longer text because the first job has already been read and
    // released.
    room.roomId = tooLong.c_str();
    EXPECT_EQ(jobs.Run(Job(14, &room), &refusal), 0u);
    EXPECT_EQ(refusal.message, u"The selected operation contains too much text. Select fewer items and try again.");
}

// Overwrites the host's memory after begin and checks that the solo still reaches the right card,
// which needs a copy of both the record and the id text.
TEST_F(GuestWorkspaceJobs, ACapturedLiveControlRunsOnTheWorkerFromItsOwnCopy)
{
    OrvexRuntimeGuestSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_guest_get_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(snapshot.hostInputCount, 1u);
    std::u16string hostId(ViewText(snapshot.hostInputs[0].id));
    orvex_runtime_guest_snapshot_dispose(&snapshot);

    OrvexRuntimeGuestLiveControlArgs solo{};
    solo.size = sizeof(solo);
    solo.operation = 6;
    solo.targetKind = 2;
    solo.targetId = hostId.c_str();
    solo.enabled = 1;
    OrvexWorkspaceJobTest::Jobs jobs(runtime);
    std::uint64_t id = 0;
    // Counted before begin, since the worker may complete the job before begin has even returned;
    // a later count could include it and the wait would then never be met.
    const int before = jobs.Completions().Count();
    const OrvexRuntimeWorkspaceJobArgs job = Job(4, &solo);
    // Begin is called directly here, so that the test can change its buffers as soon as the job is
    // accepted.
    ASSERT_EQ(Code(orvex_runtime_workspace_job_begin(runtime, &job, &id,
                                                     &OrvexWorkspaceJobTest::Latch::Completed, &jobs.Completions())),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // The host's record and text may go as soon as begin returns.
    hostId.assign(hostId.size(), u'x');
    // The id was refilled at its own length, so a kept text pointer would find only x characters
    // and match no card. A kept record pointer would find this null and fail for a missing target.
    solo.targetId = nullptr;
    ASSERT_TRUE(jobs.Completions().WaitFor(before + 1));
    const Finished finished = jobs.ReadAndRelease(id);
    EXPECT_EQ(finished.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(finished.message.begin(), finished.message.end());

    snapshot = OrvexRuntimeGuestSnapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_guest_get_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.hostInputs[0].duzedazuzUziv, 1u);
    orvex_runtime_guest_snapshot_dispose(&snapshot);
}

// These records have the right size and pass the capture, so each gets a job id. Their contents
// are judged on the worker, and the refusal arrives in the finished job.
TEST_F(GuestWorkspaceJobs, JobOnlyRecordsAreCheckedWhenTheJobRuns)
{
    OrvexWorkspaceJobTest::Jobs jobs(runtime);
    const auto finished = [&](const OrvexRuntimeWorkspaceJobArgs& job)
    {
        const std::uint64_t id = jobs.Run(job);
        EXPECT_NE(id, 0u);
        // Id 0 names no job to read, so an empty result is returned and the caller's message check
        // fails as well.
        return id == 0 ? Finished{} : jobs.ReadAndRelease(id);
    };
    // In {0, 1, 2} the mask allows bit 1 but the switches set bit 2, so the switch falls outside
    // it. {7, 0, 0} sets a stage alone, as a valid request would, and is refused for the stage
    // value itself.
    struct HostCase
    {
        std::uint32_t stage;
        std::uint32_t fieldMask;
        std::uint32_t switches;
    };
    // A stage and switches at once, neither, and a switch outside the mask.
    for (const HostCase& c : {HostCase{4, 1, 0}, HostCase{0, 0, 0}, HostCase{0, 1, 2}, HostCase{7, 0, 0}})
    {
        OrvexRuntimeGuestHostCardUpdateArgs card{};
        card.size = sizeof(card);
        card.hostInputId = u"host";
        card.stage = c.stage;
        card.fieldMask = c.fieldMask;
        card.switches = c.switches;
        const Finished result = finished(Job(18, &card));
        EXPECT_EQ(result.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << c.stage << c.fieldMask << c.switches;
        EXPECT_EQ(result.message, u"Choose an available host input and a valid action.");
    }
    OrvexRuntimeGuestScreenActionArgs screen{};
    screen.size = sizeof(screen);
    screen.show = 1;
    screen.roomId = u"studio";
    screen.participantId = u"ann";
    // The other fields are filled in, so the zero token is what leaves the request without a share
    // to match.
    screen.peerToken = 0;
    screen.generation = 1;
    EXPECT_EQ(finished(Job(15, &screen)).message, u"This guest screen share is no longer available.");
    // Only the room is set. The text stays empty and gets the same message as one that is too
    // long.
    OrvexRuntimeGuestMessageArgs message{};
    message.size = sizeof(message);
    message.roomId = u"studio";
    EXPECT_EQ(finished(Job(16, &message)).message, u"Enter a message up to 2,000 bytes.");
    // One record without a room id serves both sub-kinds, 17 and 19.
    OrvexRuntimeGuestRoomActionArgs room{};
    room.size = sizeof(room);
    EXPECT_EQ(finished(Job(17, &room)).message, u"Choose an available guest room.");
    EXPECT_EQ(finished(Job(19, &room)).message, u"Choose an available guest room.");
}

// The scope is compared with the active collection when the job runs, not at begin, so a job with
// a foreign scope is queued first and then ends without running its command.
TEST_F(GuestWorkspaceJobs, AJobAimedAtAnotherCollectionDoesNotRun)
{
    OrvexRuntimeGuestRoomIdArgs room{};
    room.size = sizeof(room);
    room.roomId = u"default-guest-room";
    OrvexWorkspaceJobTest::Jobs jobs(runtime);
    const std::uint64_t id = jobs.Run(Job(7, nullptr, 0, u"another-collection"));
    EXPECT_EQ(id, 0u); // a null record is refused at begin
    OrvexRuntimeGuestParticipantIdArgs participant{};
    participant.size = sizeof(participant);
    participant.roomId = u"default-guest-room";
    // This participant doesn't exist either, so a missing participant could also explain a
    // not-found code. The message is what proves that the collection check answered first.
    participant.participantId = u"nobody";
    const std::uint64_t aimed = jobs.Run(Job(7, &participant, 0, u"another-collection"));
    ASSERT_NE(aimed, 0u);
    const Finished finished = jobs.ReadAndRelease(aimed);
    EXPECT_EQ(finished.code, ORVEX_RUNTIME_STATUS_NOT_FOUND);
    EXPECT_EQ(finished.message, u"The active collection changed before the Guest action could run.");
    // Aimed at the active collection, the room survives its deletion attempt only
    // because it is the last one: the command itself ran.
    const std::u16string collection = collectionId;
    // The same kind of scope, now naming the active collection, lets the command through. Its own
    // refusal about the last room is the evidence that it ran.
    const std::uint64_t ran = jobs.Run(Job(14, &room, 0, collection.c_str()));
    ASSERT_NE(ran, 0u);
    EXPECT_EQ(jobs.ReadAndRelease(ran).message, u"At least one Guest room must remain.");
}

} // namespace
