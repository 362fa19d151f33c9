// The guest exports as a host sees them: the guest view with its record checks and
// dispose, and the links of a new remote source.

#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/guest.h"
#include "orvex/runtime/lifecycle.h"

#include "tests/abi/abi_test_support.h"
#include "tests/abi/core_edit_collection_fixture.h"
#include "tests/abi/lifecycle_test_support.h"
#include "tests/abi/workspace_job_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace
{

using namespace OrvexAbiTest;
using OrvexCoreEditTest::ViewText;
using OrvexLifecycleTest::Code;
using OrvexLifecycleTest::Take;

// Checks the guest calls from the host's side: reading the guest view, changing it through command
// records, making links for a remote source, and getting the view and the links through workspace
// jobs. The fixture prepares a temporary folder and a services file before the runtime starts, so
// the link hosts are known in advance. Accepted room, media and host input commands are confirmed
// by reading the view again, and job answers are held to what the direct calls give. A filled
// guest view or link result must be released before its record is used again.
template <typename Record> bool IsZeroedWithSize(const Record& record)
{
    Record expected{};
    expected.size = sizeof(Record);
    // Compares every byte, so a pointer or count left behind in any field shows up without the
    // fields being named.
    return std::memcmp(&record, &expected, sizeof(Record)) == 0;
}

// A runtime with a collection made through the exports, whose guest services file names
// the remote link hosts.
class GuestExports : public OrvexCoreEditTest::CollectionRuntime
{
protected:
    void SetUp() override
    {
        // Moves the user data folder into the temporary one, away from the real data of whoever
        // runs the tests.
        environment_.Set("XDG_DATA_HOME", (data_.Path() / "data").string());
        const std::filesystem::path services = data_.Path() / "guest-services.json";
        // The stream is a temporary object, so the file is flushed and closed at the end of this
        // statement, before its path is put into the environment.
        std::ofstream(services) << R"({"remoteLinkHosts":{"camera":"cam.example.com","audio":"mic.example.com",)"
                                << R"("screen":"screen.example.com"}})";
        environment_.Set("ORVEX_GUEST_SERVICES", services.string());
        // Comes last so that both variables and the file are in place when the base class sets up
        // the runtime.
        CollectionRuntime::SetUp();
    }

    // Members are destroyed in reverse order, so the folder outlasts environment_, which set the
    // variables that name it.
    Orvex::Tests::TemporaryFolder data_;
    Orvex::Tests::ScopedEnvironment environment_;
};

TEST_F(GuestExports, TheGuestViewIsFilledCheckedAndDisposed)
{
    OrvexRuntimeGuestSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_guest_get_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // A non-null owner marks a record that holds a view; further down, a second read into it is
    // refused for that reason.
    ASSERT_NE(snapshot.owner, nullptr);
    // The new collection has the default room and nothing else.
    ASSERT_EQ(snapshot.roomCount, 1u);
    ASSERT_NE(snapshot.rooms, nullptr);
    EXPECT_EQ(snapshot.rooms[0].size, sizeof(OrvexRuntimeGuestRoomView));
    EXPECT_EQ(ViewText(snapshot.rooms[0].id), u"default-guest-room");
    EXPECT_EQ(ViewText(snapshot.rooms[0].roomCode), u"iQmwotVglckebRhqdh");
    EXPECT_EQ(snapshot.rooms[0].width, 1920u);
    EXPECT_EQ(snapshot.rooms[0].fps, 30u);
    EXPECT_EQ(snapshot.rooms[0].active, 0u);
    EXPECT_EQ(snapshot.rooms[0].playJoinLeaveSound, 1u);
    EXPECT_TRUE(ViewText(snapshot.rooms[0].runtimeNote).empty());
    EXPECT_FALSE(ViewText(snapshot.collectionId).empty());
    EXPECT_FALSE(ViewText(snapshot.statusText).empty());
    // Tests the pointer itself, so an empty text behind a non-null pointer would not pass.
    EXPECT_EQ(snapshot.statusDetail.data, nullptr);
    // The collection's own host card is its only host input.
    ASSERT_EQ(snapshot.hostInputCount, 1u);
    // The card's id is built from the collection's: a collection "abc" would have the host card
    // "abc-host".
    EXPECT_EQ(ViewText(snapshot.hostInputs[0].id), ViewText(snapshot.collectionId) + u"-host");
    EXPECT_EQ(snapshot.hostInputs[0].size, sizeof(OrvexRuntimeGuestHostInputView));
    // Lists without entries are null rather than pointers to an empty array. The casts give three
    // differently typed pointers one common type for the loop.
    for (const void* empty :
         {static_cast<const void*>(snapshot.participants), static_cast<const void*>(snapshot.screenShares),
          static_cast<const void*>(snapshot.privateMessages)})
    {
        EXPECT_EQ(empty, nullptr);
    }
    EXPECT_EQ(snapshot.participantCount + snapshot.screenShareCount + snapshot.privateMessageCount, 0u);
    EXPECT_EQ(snapshot.hostAudioEnabled, 1u);
    EXPECT_GT(snapshot.revision, 0u);

    // A record that still owns a view, or one of another size, is refused untouched.
    const OrvexRuntimeGuestSnapshot before = snapshot;
    // (The contract sentence names the interface, so the host reads the plain wording.)
    const OrvexLifecycleTest::Outcome refused = Take(orvex_runtime_guest_get_snapshot(runtime, &snapshot));
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.message, u"Request could not be completed.");
    EXPECT_EQ(std::memcmp(&before, &snapshot, sizeof(snapshot)), 0);
    OrvexRuntimeGuestSnapshot small{};
    // One byte less than the real size is enough for a refusal, and the caller's size value stays
    // as it was.
    small.size = sizeof(small) - 1;
    EXPECT_EQ(Code(orvex_runtime_guest_get_snapshot(runtime, &small)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(small.size, sizeof(small) - 1);
    EXPECT_EQ(Code(orvex_runtime_guest_get_snapshot(runtime, nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    orvex_runtime_guest_snapshot_dispose(&snapshot);
    EXPECT_TRUE(IsZeroedWithSize(snapshot));
    // Disposing twice and disposing null must both do nothing, and the record must still be empty
    // with its size set, ready for another read.
    orvex_runtime_guest_snapshot_dispose(&snapshot);
    orvex_runtime_guest_snapshot_dispose(nullptr);
    EXPECT_TRUE(IsZeroedWithSize(snapshot));
    // Pins the size of the record in bytes. Hosts are built against this layout, so a field that
    // makes it larger or smaller fails here.
    EXPECT_EQ(snapshot.size, 200u);
}

TEST_F(GuestExports, RemoteSourceLinks)
{
    OrvexRuntimeRemoteSourceLinkArgs args{};
    args.size = sizeof(args);
    // Kind 37 gives links on the camera host of the services file, as the expected addresses below
    // show.
    args.kind = 37;
    args.sourceText = u"Phone camera";
    args.fourK = 1;
    OrvexRuntimeRemoteSourceLinkResult result{};
    result.size = sizeof(result);
    ASSERT_EQ(Code(orvex_runtime_create_remote_source_link(runtime, &args, &result)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The key is made during the call and cannot be known beforehand, so it is read first and both
    // expected links are built around it.
    const std::u16string key = Text(result.streamKey);
    ASSERT_FALSE(key.empty());
    // With the key "abc" the share link ends in "/abc?4k=true" and the receiver link in
    // "/?view=abc"; fourK shows in the share link alone.
    EXPECT_EQ(Text(result.shareLink), u"https://cam.example.com/" + key + u"?4k=true");
    EXPECT_EQ(Text(result.receiverLink), u"https://cam.example.com/?view=" + key);
    // A result that still owns its strings is refused.
    EXPECT_EQ(Code(orvex_runtime_create_remote_source_link(runtime, &args, &result)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // The strings in the result belong to the caller and are released one by one. key is a copy
    // and stays usable.
    orvex_runtime_owned_string_dispose(&result.shareLink);
    orvex_runtime_owned_string_dispose(&result.receiverLink);
    orvex_runtime_owned_string_dispose(&result.streamKey);

    // One refused request and its sentence. The four rows give three sentences: one for kind 38
    // with fourK set, one for kind 40, and the general one for a fourK of 2 as well as for an
    // empty text.
    struct Case
    {
        std::uint32_t kind;
        std::uint32_t fourK;
        const char16_t* text;
        const char16_t* message;
    };
    for (const Case& c : {
             Case{38, 1, u"Mic", u"Choose a supported remote source."},
             Case{40, 0, u"Mic", u"Guest remote-source link source type is not supported."},
             Case{37, 2, u"Cam", u"Request could not be completed."},
             Case{37, 0, u"", u"Request could not be completed."},
         })
    {
        // Starts from the request accepted above, so a row changes just these three fields and the
        // size stays right.
        OrvexRuntimeRemoteSourceLinkArgs wrong = args;
        wrong.kind = c.kind;
        wrong.fourK = c.fourK;
        wrong.sourceText = c.text;
        OrvexRuntimeRemoteSourceLinkResult untouched{};
        untouched.size = sizeof(untouched);
        const OrvexLifecycleTest::Outcome outcome =
            Take(orvex_runtime_create_remote_source_link(runtime, &wrong, &untouched));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << c.kind;
        EXPECT_EQ(outcome.message, c.message) << c.kind;
        // A refused call must leave the result empty, so the caller has no strings to release.
        EXPECT_TRUE(IsZeroedWithSize(untouched));
    }
}

// Nothing edits the guests between the direct read and the job, so both must show the same state,
// down to the revision.
TEST_F(GuestExports, AGuestQueryJobHandsOutTheGuestView)
{
    OrvexRuntimeGuestSnapshot direct{};
    direct.size = sizeof(direct);
    ASSERT_EQ(Code(orvex_runtime_guest_get_snapshot(runtime, &direct)), ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexWorkspaceJobTest::Jobs jobs(runtime);
    const std::uint64_t id = jobs.Run(OrvexWorkspaceJobTest::Args(64));
    // Zero is not the id of a job, and the read and release below need a real one.
    ASSERT_NE(id, 0u);
    OrvexRuntimeWorkspaceJobSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_workspace_job_read(runtime, id, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.resultCode, ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_NE(snapshot.guests, nullptr);
    // guests is an untyped pointer, so the cast relies on this job having put a guest snapshot
    // there; the size is checked before anything else is read from it.
    const auto& view = *static_cast<const OrvexRuntimeGuestSnapshot*>(snapshot.guests);
    EXPECT_EQ(view.size, sizeof(OrvexRuntimeGuestSnapshot));
    ASSERT_EQ(view.roomCount, direct.roomCount);
    EXPECT_EQ(ViewText(view.rooms[0].id), ViewText(direct.rooms[0].id));
    EXPECT_EQ(view.hostInputCount, direct.hostInputCount);
    EXPECT_EQ(ViewText(view.collectionId), ViewText(direct.collectionId));
    EXPECT_EQ(view.revision, direct.revision);
    // The view was reached through the job snapshot, so it is not disposed separately, unlike
    // direct, which was filled by its own call.
    orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
    // Disposing the snapshot does not release the job itself; that is a separate step by id.
    EXPECT_EQ(Code(orvex_runtime_workspace_job_release(runtime, id, 0)), ORVEX_RUNTIME_STATUS_SUCCESS);
    orvex_runtime_guest_snapshot_dispose(&direct);
}

TEST_F(GuestExports, ARemoteSourceLinkJobAnswersAsTheExport)
{
    OrvexWorkspaceJobTest::Jobs jobs(runtime);
    // Runs one link job and copies its answer into owned strings, so that the snapshot and the job
    // are both released before the caller compares anything.
    const auto run = [&](const OrvexRuntimeRemoteSourceLinkArgs& args)
    {
        // A successful answer reports 9 as its result kind, the same number that is passed here.
        OrvexRuntimeWorkspaceJobArgs job = OrvexWorkspaceJobTest::Args(77, 9);
        // Stores the address of the caller's record, not a copy, so that record has to outlive the
        // run.
        job.payload = &args;
        job.payloadSize = sizeof(args);
        const std::uint64_t id = jobs.Run(job);
        EXPECT_NE(id, 0u);
        OrvexRuntimeWorkspaceJobSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_workspace_job_read(runtime, id, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        struct Answer
        {
            std::uint32_t code;
            std::u16string message;
            std::uint32_t kind;
            std::u16string share;
            std::u16string key;
        } answer{snapshot.resultCode, OrvexWorkspaceJobTest::Read(snapshot.message), snapshot.panelResultKind, {}, {}};
        // Without a panel result, share and key stay empty as initialised.
        if (snapshot.panelResult != nullptr)
        {
            const auto& links = *static_cast<const OrvexRuntimeRemoteSourceLinkResult*>(snapshot.panelResult);
            answer.share = Text(links.shareLink);
            answer.key = Text(links.streamKey);
        }
        orvex_runtime_workspace_job_snapshot_dispose(&snapshot);
        EXPECT_EQ(Code(orvex_runtime_workspace_job_release(runtime, id, 0)), ORVEX_RUNTIME_STATUS_SUCCESS);
        return answer;
    };
    OrvexRuntimeRemoteSourceLinkArgs args{};
    args.size = sizeof(args);
    args.kind = 37;
    args.sourceText = u"Phone camera";
    args.fourK = 1;
    const auto made = run(args);
    ASSERT_EQ(made.code, ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(made.kind, 9u);
    ASSERT_FALSE(made.key.empty());
    EXPECT_EQ(made.share, u"https://cam.example.com/" + made.key + u"?4k=true");

    // fourK is still 1, so this matches the first refused row of the direct test and must give the
    // same sentence.
    args.kind = 38;
    const auto refused = run(args);
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.message, u"Choose a supported remote source.");
    // A refused job reports result kind 0, not the 9 of a success.
    EXPECT_EQ(refused.kind, 0u);
}

// The first room of the view with that id, or null.
const OrvexRuntimeGuestRoomView* FindRoom(const OrvexRuntimeGuestSnapshot& snapshot, std::u16string_view id)
{
    for (std::uint64_t i = 0; i < snapshot.roomCount; ++i)
    {
        if (ViewText(snapshot.rooms[i].id) == id)
        {
            // Points into the snapshot's own array, so it is valid only until the snapshot is
            // disposed. The callers therefore use it inside a view callback.
            return &snapshot.rooms[i];
        }
    }
    return nullptr;
}

TEST_F(GuestExports, CommandRecordsAreCheckedAndApplied)
{
    // Reads a fresh snapshot for each check, since an earlier one would not show later commands.
    // It is disposed after the callback, so nothing pointing into it may be kept.
    const auto view = [&](const std::function<void(const OrvexRuntimeGuestSnapshot&)>& read)
    {
        OrvexRuntimeGuestSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        // A failure here leaves the lambda, not the test, so the callback is skipped and the
        // commands that follow still run.
        ASSERT_EQ(Code(orvex_runtime_guest_get_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        read(snapshot);
        orvex_runtime_guest_snapshot_dispose(&snapshot);
    };

    OrvexRuntimeGuestRoomUpsertArgs room{};
    room.size = sizeof(room);
    room.roomId = u"studio";
    room.name = u"Studio";
    room.roomCode = u"studioCode";
    room.width = 7680;
    room.height = 4320;
    // A rate of 0 is refused outright, while the 90 set below is accepted and stored as 60.
    room.fps = 0;
    room.muteParticipantsOnEntry = 1;
    EXPECT_EQ(Code(orvex_runtime_guest_upsert_room(runtime, &room)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    room.fps = 90;
    // The same record is accepted once lockSession is back to 0, so this refusal is due to the
    // flag and not to the large size or the rate of 90.
    room.lockSession = 2;
    EXPECT_EQ(Code(orvex_runtime_guest_upsert_room(runtime, &room)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    room.lockSession = 0;
    ASSERT_EQ(Code(orvex_runtime_guest_upsert_room(runtime, &room)), ORVEX_RUNTIME_STATUS_SUCCESS);
    view(
        [](const OrvexRuntimeGuestSnapshot& snapshot)
        {
            const OrvexRuntimeGuestRoomView* stored = FindRoom(snapshot, u"studio");
            ASSERT_NE(stored, nullptr);
            // Values that are too large are cut down rather than refused: 7680 by 4320 becomes
            // 3840 by 2160, and 90 frames become 60.
            EXPECT_EQ(stored->width, 3840u);
            EXPECT_EQ(stored->height, 2160u);
            EXPECT_EQ(stored->fps, 60u);
        });

    OrvexRuntimeGuestRoomOptionsArgs options{};
    options.size = sizeof(options);
    options.roomId = u"studio";
    options.fieldMask = 256;
    EXPECT_EQ(Code(orvex_runtime_guest_set_room_options(runtime, &options)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    options.fieldMask = 2; // lockSession only
    options.lockSession = 1;
    // Set in the record but not selected by the mask of 2, so it must have no effect; the view
    // below still shows 0.
    options.waitingRoomEnabled = 1;
    ASSERT_EQ(Code(orvex_runtime_guest_set_room_options(runtime, &options)), ORVEX_RUNTIME_STATUS_SUCCESS);
    view(
        [](const OrvexRuntimeGuestSnapshot& snapshot)
        {
            EXPECT_EQ(FindRoom(snapshot, u"studio")->lockSession, 1u);
            EXPECT_EQ(FindRoom(snapshot, u"studio")->waitingRoomEnabled, 0u);
        });

    OrvexRuntimeGuestHostMediaArgs media{};
    media.size = sizeof(media);
    media.fieldMask = 4;
    EXPECT_EQ(Code(orvex_runtime_guest_set_host_media(runtime, &media)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    // audioEnabled is zero from the initialiser, and the mask turns that zero into a request to
    // switch off. videoEnabled is zero as well but not selected, so video stays on.
    media.fieldMask = 1; // audio off, video as it is
    ASSERT_EQ(Code(orvex_runtime_guest_set_host_media(runtime, &media)), ORVEX_RUNTIME_STATUS_SUCCESS);
    view(
        [](const OrvexRuntimeGuestSnapshot& snapshot)
        {
            EXPECT_EQ(snapshot.hostAudioEnabled, 0u);
            EXPECT_EQ(snapshot.hostVideoEnabled, 1u);
        });
    // A mask of 0 means both fields, not neither, so the videoEnabled that was left at zero now
    // switches the video off.
    media.fieldMask = 0; // both: audio back on, video off
    media.audioEnabled = 1;
    ASSERT_EQ(Code(orvex_runtime_guest_set_host_media(runtime, &media)), ORVEX_RUNTIME_STATUS_SUCCESS);
    view(
        [](const OrvexRuntimeGuestSnapshot& snapshot)
        {
            EXPECT_EQ(snapshot.hostAudioEnabled, 1u);
            EXPECT_EQ(snapshot.hostVideoEnabled, 0u);
        });

    OrvexRuntimeGuestHostInputUpsertArgs host{};
    host.size = sizeof(host);
    host.hostInputId = u"desk";
    host.name = u"Desk";
    host.videoFeedMode = u"program";
    host.stage = 4;
    host.audioEnabled = 2; // any non-zero value is on
    host.displayOrder = -1;
    ASSERT_EQ(Code(orvex_runtime_guest_upsert_host_input(runtime, &host)), ORVEX_RUNTIME_STATUS_SUCCESS);
    view(
        [](const OrvexRuntimeGuestSnapshot& snapshot)
        {
            // Without this flag a missing card would pass, because the checks inside the loop
            // would not run.
            bool found = false;
            for (std::uint64_t i = 0; i < snapshot.hostInputCount; ++i)
            {
                if (ViewText(snapshot.hostInputs[i].id) == u"desk")
                {
                    found = true;
                    // The 2 sent in the command is stored as 1, and videoEnabled, which the
                    // command left at zero, is stored as 0.
                    EXPECT_EQ(snapshot.hostInputs[i].audioEnabled, 1u);
                    EXPECT_EQ(snapshot.hostInputs[i].videoEnabled, 0u);
                }
            }
            EXPECT_TRUE(found);
        });

    struct Move
    {
        std::int32_t offset;
        std::uint32_t flags;
        const char16_t* cardRoomId;
        const char16_t* anchorId;
        bool accepted;
    };
    // The rows mark the limits of a move: 1024 passes in either direction and 1025 does not, 0 is
    // refused, and so is an offset of 1 with flags of 0, with an anchor or with a card room.
    for (const Move& m : {Move{1025, 1, nullptr, nullptr, false}, Move{-1025, 1, nullptr, nullptr, false},
                          Move{0, 1, nullptr, nullptr, false}, Move{1, 1, nullptr, u"other", false},
                          Move{1, 1, u"studio", nullptr, false}, Move{1, 0, nullptr, nullptr, false},
                          Move{1024, 1, nullptr, nullptr, true}, Move{-1024, 1, nullptr, nullptr, true}})
    {
        OrvexRuntimeGuestCardOrderMoveArgs move{};
        move.size = sizeof(move);
        // Names the host card created above, so that step has to come before the moves, and the
        // card is deleted only after them.
        move.cardId = u"desk";
        move.cardRoomId = m.cardRoomId;
        move.offset = m.offset;
        move.flags = m.flags;
        move.anchorId = m.anchorId;
        const OrvexLifecycleTest::Outcome outcome = Take(orvex_runtime_guest_move_card_order(runtime, &move));
        if (m.accepted)
        {
            EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_SUCCESS) << m.offset;
        }
        else
        {
            EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << m.offset;
            // The refused rows share one sentence, whichever field is at fault, so the offset is
            // printed to help find the row.
            EXPECT_EQ(outcome.message, u"Choose an available guest room.") << m.offset;
        }
    }

    OrvexRuntimeGuestRoomActiveArgs active{};
    active.size = sizeof(active);
    active.roomId = u"studio";
    // A 2 is refused here, unlike audioEnabled of a host input, where it counts as on. The
    // participant's fourK below is just as strict.
    active.active = 2;
    EXPECT_EQ(Code(orvex_runtime_guest_set_room_active(runtime, &active)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    OrvexRuntimeGuestParticipantUpsertArgs participant{};
    participant.size = sizeof(participant);
    participant.roomId = u"studio";
    participant.participantId = u"ann";
    participant.name = u"Ann";
    participant.fourK = 2;
    EXPECT_EQ(Code(orvex_runtime_guest_upsert_participant(runtime, &participant)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    OrvexRuntimeGuestParticipantStageArgs stage{};
    stage.size = sizeof(stage);
    stage.roomId = u"studio";
    // The record is well formed but names nobody in the room, so the answer is NOT_FOUND, even
    // with a stage of 42. With a wrong size, as in the next call, the record check answers instead
    // with INVALID_ARGUMENT.
    stage.participantId = u"nobody";
    stage.stage = 42;
    EXPECT_EQ(Code(orvex_runtime_guest_set_participant_stage(runtime, &stage)), ORVEX_RUNTIME_STATUS_NOT_FOUND);
    stage.size = 31;
    EXPECT_EQ(Code(orvex_runtime_guest_set_participant_stage(runtime, &stage)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    OrvexRuntimeGuestHostInputIdArgs hostId{};
    hostId.size = sizeof(hostId);
    hostId.hostInputId = u"desk";
    ASSERT_EQ(Code(orvex_runtime_guest_delete_host_input(runtime, &hostId)), ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexRuntimeGuestRoomIdArgs roomId{};
    roomId.size = sizeof(roomId);
    // A well-formed id of a room that does not exist gives NOT_FOUND; the same record with
    // "studio" then succeeds.
    roomId.roomId = u"unknown";
    EXPECT_EQ(Code(orvex_runtime_guest_delete_room(runtime, &roomId)), ORVEX_RUNTIME_STATUS_NOT_FOUND);
    roomId.roomId = u"studio";
    ASSERT_EQ(Code(orvex_runtime_guest_delete_room(runtime, &roomId)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // The success code alone does not prove the removal, so the room is looked up once more in a
    // new view.
    view([](const OrvexRuntimeGuestSnapshot& snapshot) { EXPECT_EQ(FindRoom(snapshot, u"studio"), nullptr); });
}

} // namespace
