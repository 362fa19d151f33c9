/*
 * Exercises guest record normalization, snapshot ordering, configuration replacement and session
 * status, using small builders for valid records. The record tests call the normalizing and
 * sorting functions directly, and these change their argument in place. The configuration tests
 * hand raw records to ReplaceConfiguration and read the outcome back through Snapshot, so they see
 * what the session stored rather than what was passed in. The lifecycle tests start sessions
 * against a temporary folder and then drive the guest info graphic with explicit times, so no test
 * waits on a clock.
 */
#include "runtime/guest/GuestRecords.h"
#include "runtime/guest/GuestSession.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <unistd.h>

namespace
{

using namespace Orvex::Native::Guest;

// The feed defaults to a supported value, so a test about names, stages or ids is not stopped by
// the feed check.
GuestHostInputRecord HostInput(std::wstring name, std::wstring feed = L"camera")
{
    GuestHostInputRecord input;
    input.name = std::move(name);
    input.videoFeedMode = std::move(feed);
    return input;
}

GuestParticipantRecord Participant(std::wstring roomId, std::wstring id, std::wstring name = L"Guest")
{
    GuestParticipantRecord participant;
    participant.roomId = std::move(roomId);
    participant.id = std::move(id);
    participant.name = std::move(name);
    return participant;
}

GuestRoomRecord Room(std::wstring id, std::wstring code)
{
    GuestRoomRecord room;
    room.id = std::move(id);
    // Built from room.id because the id parameter has already been moved from.
    room.name = L"Room " + room.id;
    room.roomCode = std::move(code);
    return room;
}

// Copies character by character, which is enough for the ASCII texts used here. It serves failure
// messages and std::regex on narrow strings.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(GuestRecords, HostInputNormalizationChecksTheNameBeforeTheFeed)
{
    struct Case
    {
        std::wstring name;
        std::wstring feed;
        std::wstring message;
    };
    for (const Case& c : {
             // Both fields are bad here, so the message shows which check runs first. The next two
             // cases have a good name and differ from a supported feed only by a capital letter or
             // by a space in place of the underscore, so the match must be exact.
             Case{L" \t ", L"bogus", L"Guest host input requires a name."},
             Case{L"Host", L"Camera", L"Guest host input uses an unsupported video feed."},
             Case{L"Host", L"return scene", L"Guest host input uses an unsupported video feed."},
         })
    {
        GuestHostInputRecord input = HostInput(c.name, c.feed);
        const GuestResult result = NormalizeHostInputRecord(input);
        EXPECT_EQ(result.code, GuestErrorCode::InvalidRequest) << Narrow(c.feed);
        EXPECT_EQ(result.message, c.message) << Narrow(c.feed);
    }
    // The last entry has spaces around it and must still pass, because the feed is trimmed before
    // it is compared.
    for (const std::wstring feed : {L"none", L"program", L"preview", L"camera", L"return_scene", L"  preview "})
    {
        GuestHostInputRecord input = HostInput(L"Host", feed);
        EXPECT_TRUE(NormalizeHostInputRecord(input).Succeeded()) << Narrow(feed);
    }
    // A blank feed is not an error: it is replaced by the camera feed, unlike an unknown text,
    // which is refused.
    GuestHostInputRecord empty = HostInput(L"Host", L"  ");
    ASSERT_TRUE(NormalizeHostInputRecord(empty).Succeeded());
    EXPECT_EQ(empty.videoFeedMode, L"camera");
}

TEST(GuestRecords, HostInputStagesIdsAndTexts)
{
    // Stages 3 to 5 are kept and the others fall back to 4, so 2 and 6 both become 4. An
    // unsuitable stage never makes the record fail.
    for (std::uint32_t stage = 0; stage <= 7; ++stage)
    {
        GuestHostInputRecord input = HostInput(L"Host");
        input.stage = static_cast<GuestParticipantStage>(stage);
        ASSERT_TRUE(NormalizeHostInputRecord(input).Succeeded());
        const std::uint32_t expected = stage >= 3 && stage <= 5 ? stage : 4;
        EXPECT_EQ(static_cast<std::uint32_t>(input.stage), expected) << stage;
    }

    GuestHostInputRecord generated = HostInput(L"  Host  ");
    // The line break and the spaces after it collapse into one space, and the ends are trimmed.
    generated.headline = L"  Two\n  lines ";
    ASSERT_TRUE(NormalizeHostInputRecord(generated).Succeeded());
    // An empty id is filled with a fixed prefix and 32 lowercase hexadecimal digits.
    EXPECT_TRUE(std::regex_match(Narrow(generated.id), std::regex("guest-host_[0-9a-f]{32}"))) << Narrow(generated.id);
    EXPECT_EQ(generated.name, L"Host");
    EXPECT_EQ(generated.headline, L"Two lines");
    GuestHostInputRecord second = HostInput(L"Host");
    ASSERT_TRUE(NormalizeHostInputRecord(second).Succeeded());
    // The names are equal, so the generated id cannot be derived from the name alone.
    EXPECT_NE(second.id, generated.id);

    GuestHostInputRecord given = HostInput(L"Host");
    // An id that is already set is trimmed and kept, not replaced by a generated one.
    given.id = L"  cam-1 ";
    ASSERT_TRUE(NormalizeHostInputRecord(given).Succeeded());
    EXPECT_EQ(given.id, L"cam-1");
}

TEST(GuestRecords, ParticipantStageRules)
{
    struct Case
    {
        std::uint32_t stage;
        std::uint32_t normalized;
        std::uint32_t previous;
    };
    // Each row holds a raw stage, its normalized value and its value as a previous stage. 0 and 7
    // fall back to 3 in both roles. 5 and 6 are valid current stages but become 3 as a previous
    // stage, so the two functions are not interchangeable.
    for (const Case& c : {Case{0, 3, 3}, Case{1, 1, 1}, Case{4, 4, 4}, Case{5, 5, 3}, Case{6, 6, 3}, Case{7, 3, 3}})
    {
        const auto stage = static_cast<GuestParticipantStage>(c.stage);
        EXPECT_EQ(static_cast<std::uint32_t>(NormalizeParticipantStage(stage)), c.normalized) << c.stage;
        EXPECT_EQ(static_cast<std::uint32_t>(NormalizeParticipantPreviousStage(stage)), c.previous) << c.stage;
    }
}

TEST(GuestRecords, SnapshotOrderings)
{
    std::vector<GuestParticipantRecord> participants;
    // The argument order here (name, room, id) differs from that of Participant (room, id, name),
    // and all three are strings, so a mix-up would compile.
    const auto add = [&](std::uint32_t stage, std::int64_t order, std::wstring name, std::wstring room, std::wstring id) {
        GuestParticipantRecord participant = Participant(std::move(room), std::move(id), std::move(name));
        participant.stage = static_cast<GuestParticipantStage>(stage);
        participant.displayOrder = order;
        participants.push_back(participant);
    };
    // The rows are added out of order, and neighbouring rows tie on one more key each time, so
    // every level of the comparison decides at least one place.
    add(3, 2, L"A", L"r", L"late");
    add(3, -1, L"Z", L"r", L"early");
    add(3, 0, L"Bo", L"r2", L"b");
    add(3, 0, L"Bo", L"r1", L"c");
    add(3, 0, L"Bo", L"r1", L"a");
    add(3, 0, L"B", L"r9", L"prefix");
    add(2, 99, L"Zed", L"r", L"joined");
    SortParticipantsForSnapshot(participants);
    std::vector<std::wstring> ids;
    for (const GuestParticipantRecord& participant : participants)
    {
        ids.push_back(participant.id);
    }
    // Stage decides first, so stage 2 leads despite its display order of 99. Then come display
    // order (-1, 0, 2), name ("B" before "Bo", although its room r9 sorts last), room (r1 before
    // r2) and finally id (a before c).
    EXPECT_EQ(ids, (std::vector<std::wstring>{L"joined", L"early", L"prefix", L"a", L"c", L"b", L"late"}));

    std::vector<GuestHostInputRecord> inputs{HostInput(L"Zeta"), HostInput(L"Alpha"), HostInput(L"Same"),
                                             HostInput(L"Same")};
    // Zeta gets the lower display order, so it must stay ahead of Alpha: order outranks name.
    inputs[0].displayOrder = 0;
    inputs[1].displayOrder = 1;
    inputs[2].displayOrder = 5;
    // The last two records share order, name and id. Only the headline tells them apart, and it
    // must not take part in the comparison.
    inputs[2].id = L"first";
    inputs[3].displayOrder = 5;
    inputs[3].id = L"first";
    inputs[3].headline = L"kept second";
    SortHostInputsForSnapshot(inputs);
    EXPECT_EQ(inputs[0].name, L"Zeta");
    EXPECT_EQ(inputs[1].name, L"Alpha");
    EXPECT_EQ(inputs[3].headline, L"kept second"); // equal records keep their order
}

TEST(GuestConfiguration, AnEmptyConfigurationInstallsTheDefaultRoom)
{
    GuestSession session;
    // The session has not been started, and a configuration can still be installed. The last three
    // arguments are host audio, host video and the return audio level, as the checks below show.
    ASSERT_TRUE(session.ReplaceConfiguration(L"collection-1", {}, {}, {}, true, false, 80.0).Succeeded());
    const GuestSnapshot snapshot = session.Snapshot();
    ASSERT_EQ(snapshot.rooms.size(), 1u);
    EXPECT_EQ(snapshot.rooms[0].id, L"default-guest-room");
    EXPECT_EQ(snapshot.rooms[0].name, L"Default Room");
    EXPECT_EQ(snapshot.rooms[0].roomCode, L"iQmwotVglckebRhqdh");
    EXPECT_EQ(snapshot.rooms[0].width, 1920);
    EXPECT_EQ(snapshot.rooms[0].height, 1080);
    EXPECT_EQ(snapshot.rooms[0].fps, 30);
    EXPECT_EQ(snapshot.collectionId, L"collection-1");
    EXPECT_TRUE(snapshot.hostAudioEnabled);
    EXPECT_FALSE(snapshot.hostVideoEnabled);
    EXPECT_EQ(snapshot.hostReturnAudioLevelPercent, 80.0);
}

TEST(GuestConfiguration, ValidationFailuresLeaveTheSessionAsItWas)
{
    GuestSession session;
    ASSERT_TRUE(session
                    .ReplaceConfiguration(L"kept", {Room(L"r1", L"code1")}, {Participant(L"r1", L"p1")},
                                          {HostInput(L"Host")}, true, true, 100.0)
                    .Succeeded());
    // Taken after the valid configuration is installed, so any later change in the revision comes
    // from a rejected call.
    const std::uint64_t revision = session.Snapshot().revision;

    struct Case
    {
        const char* name;
        std::vector<GuestRoomRecord> rooms;
        std::vector<GuestParticipantRecord> participants;
        std::vector<GuestHostInputRecord> inputs;
        std::wstring message;
    };
    // Only the name is blank; id and code are filled, so the name alone makes the room incomplete.
    GuestRoomRecord nameless = Room(L"r", L"c");
    nameless.name = L"   ";
    GuestHostInputRecord duplicateA = HostInput(L"A");
    duplicateA.id = L"h";
    GuestHostInputRecord duplicateB = HostInput(L"B");
    // Equal to the first id once trimmed, so duplicates must be looked for after normalization.
    duplicateB.id = L" h ";
    // Rooms clash on either key: two ids sharing one trimmed code fail, and so does one id with
    // two codes. The participant naming default-guest-room fails although an empty room list would
    // install that room, so participants are checked against the rooms actually given.
    // Participants clash on the trimmed pair of room and id.
    const std::vector<Case> cases{
        {"incomplete room", {nameless}, {}, {}, L"Guest configuration contains an incomplete room."},
        {"same code", {Room(L"a", L"code"), Room(L"b", L" code ")}, {}, {},
         L"Guest configuration contains duplicate rooms."},
        {"same id", {Room(L"a", L"one"), Room(L"a", L"two")}, {}, {}, L"Guest configuration contains duplicate rooms."},
        {"participant without name", {Room(L"a", L"one")}, {Participant(L"a", L"p", L" ")}, {},
         L"Guest configuration contains an incomplete participant."},
        {"default room not given", {}, {Participant(L"default-guest-room", L"p")}, {},
         L"Guest configuration contains a participant without a valid room."},
        {"duplicate participant", {Room(L"a", L"one")}, {Participant(L"a", L"p"), Participant(L" a", L"p ")}, {},
         L"Guest configuration contains duplicate participants."},
        {"duplicate host input", {}, {}, {duplicateA, duplicateB}, L"Guest configuration contains duplicate host inputs."},
        {"unsupported feed", {}, {}, {HostInput(L"H", L"Camera")}, L"Guest host input uses an unsupported video feed."},
    };
    for (const Case& c : cases)
    {
        // The collection name and switches differ from the installed ones, so a partly applied
        // configuration would show in the snapshot below.
        const GuestResult result =
            session.ReplaceConfiguration(L"other", c.rooms, c.participants, c.inputs, false, false, 0.0);
        EXPECT_EQ(result.code, GuestErrorCode::InvalidRequest) << c.name;
        EXPECT_EQ(result.message, c.message) << c.name;
        EXPECT_TRUE(result.detail.empty()) << c.name;
    }
    const GuestSnapshot snapshot = session.Snapshot();
    EXPECT_EQ(snapshot.collectionId, L"kept");
    EXPECT_EQ(snapshot.revision, revision);
    ASSERT_EQ(snapshot.rooms.size(), 1u);
    EXPECT_EQ(snapshot.rooms[0].id, L"r1");
    EXPECT_EQ(snapshot.participants.size(), 1u);
    EXPECT_TRUE(snapshot.hostVideoEnabled);
}

TEST(GuestConfiguration, InstalledRecordsAreNormalized)
{
    GuestRoomRecord room = Room(L" r1 ", L" code1 ");
    // The size is fitted into 3840x2160 with its proportions kept: the factors are 0.768 and 0.72,
    // and the smaller gives 3600x2160. The frame rate is capped at 60.
    room.width = 5000;
    room.height = 3000;
    room.fps = 120;
    // Active flag and note describe a running room, so installing a configuration resets them, as
    // it does with the connection fields of the participant below.
    room.active = true;
    room.runtimeNote = L"stale";
    GuestParticipantRecord stored = Participant(L"r1", L"p1");
    stored.stage = static_cast<GuestParticipantStage>(7);
    stored.previousStage = GuestParticipantStage::Removed;
    stored.connected = true;
    stored.present = true;
    stored.videoActivity = 5;
    // Stream ids are lowercased and lose spaces and hyphens, which gives "streamid1".
    stored.streamId = L"  Stream-ID 1 ";
    // The fourK flag is derived from this query. The parameter must match in case and in full, so
    // "4K=true" and "4k=true2" leave it off.
    stored.inviteQuery = L"room=a&4k=true";
    GuestParticipantRecord upper = Participant(L"r1", L"p2");
    upper.inviteQuery = L"room=a&4K=true";
    GuestParticipantRecord longer = Participant(L"r1", L"p3");
    longer.inviteQuery = L"room=a&4k=true2";
    // Reusing p1 is allowed because the room is part of the key. With no stream id set, the
    // participant id takes its place.
    GuestParticipantRecord otherRoom = Participant(L"r2", L"p1");

    GuestSession session;
    ASSERT_TRUE(session
                    .ReplaceConfiguration(L"c", {room, Room(L"r2", L"code2")}, {stored, upper, longer, otherRoom}, {},
                                          true, true, 100.0)
                    .Succeeded());
    const GuestSnapshot snapshot = session.Snapshot();
    ASSERT_EQ(snapshot.rooms.size(), 2u);
    EXPECT_EQ(snapshot.rooms[0].id, L"r1");
    EXPECT_EQ(snapshot.rooms[0].roomCode, L"code1");
    EXPECT_EQ(snapshot.rooms[0].width, 3600);
    EXPECT_EQ(snapshot.rooms[0].height, 2160);
    EXPECT_EQ(snapshot.rooms[0].fps, 60);
    EXPECT_FALSE(snapshot.rooms[0].active);
    EXPECT_TRUE(snapshot.rooms[0].runtimeNote.empty());
    ASSERT_EQ(snapshot.participants.size(), 4u);
    const auto find = [&](const std::wstring& roomId, const std::wstring& id) {
        for (const GuestParticipantRecord& participant : snapshot.participants)
        {
            if (participant.roomId == roomId && participant.id == id)
            {
                return participant;
            }
        }
        // ASSERT macros need a void function, so a missing participant is recorded as a failure
        // and an empty record is returned to let the remaining checks run.
        ADD_FAILURE() << "missing participant";
        return GuestParticipantRecord{};
    };
    const GuestParticipantRecord p1 = find(L"r1", L"p1");
    EXPECT_EQ(static_cast<std::uint32_t>(p1.stage), 3u);
    EXPECT_EQ(static_cast<std::uint32_t>(p1.previousStage), 3u);
    EXPECT_FALSE(p1.connected);
    EXPECT_FALSE(p1.present);
    EXPECT_EQ(p1.videoActivity, 0);
    EXPECT_EQ(p1.streamId, L"streamid1");
    EXPECT_TRUE(p1.fourK);
    EXPECT_FALSE(find(L"r1", L"p2").fourK);
    EXPECT_FALSE(find(L"r1", L"p3").fourK);
    EXPECT_EQ(find(L"r2", L"p1").streamId, L"p1");
}

TEST(GuestSessionLifecycle, DependencyStatusFollowsTheLibraryFile)
{
    // The process id keeps test processes running at the same time out of each other's folder.
    const std::filesystem::path root = std::filesystem::temp_directory_path() /
                                       ("orvex-guest-dependency-" + std::to_string(::getpid()));
    const std::filesystem::path folder = root / "Tools" / "webrtc" / "runtime" / "x64";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(folder);
    const std::filesystem::path library = folder / "Orvex.Guest.WebRtc.Native.so";
    // Each call uses a new session, so the status reflects the library file as it is at that
    // moment. Start succeeds even when the library is unusable; only the snapshot tells the
    // difference.
    const auto start = [&] {
        GuestSession session;
        GuestSessionConfig config;
        config.payloadRoot = root;
        EXPECT_TRUE(session.Start(std::move(config)).Succeeded());
        return session.Snapshot();
    };

    GuestSnapshot snapshot = start();
    EXPECT_FALSE(snapshot.available);
    EXPECT_EQ(snapshot.statusText, L"Guest media components are unavailable.");
    ASSERT_EQ(snapshot.rooms.size(), 1u); // the default room

    { std::ofstream(library, std::ios::binary); }
    // The library now exists but is empty, which is reported differently from a missing file.
    EXPECT_EQ(start().statusText, L"Guest media components could not be verified.");

    // copy_file without an overwrite option fails when the target exists, so the old file has to
    // go first.
    std::filesystem::remove(library);
    std::filesystem::copy_file("/proc/self/exe", library); // an executable, not a loadable library of ours
    {
        // An ELF header for another machine (AArch64).
        std::fstream file(library, std::ios::in | std::ios::out | std::ios::binary);
        // In an ELF header the two-byte machine field starts at offset 18, after the 16
        // identification bytes and the two-byte file type. The low byte is written first.
        file.seekp(18);
        const char machine[2] = {static_cast<char>(0xB7), 0};
        file.write(machine, 2);
    }
    // The stream was closed at the end of the block above, so the patched bytes are in the file
    // before the session inspects it.
    EXPECT_EQ(start().statusText, L"Guest media components are not compatible with this computer.");

    std::filesystem::remove(library);
    std::filesystem::copy_file(ORVEX_TEST_GUEST_WEBRTC_LIBRARY, library);
    snapshot = start();
    EXPECT_TRUE(snapshot.available);
    EXPECT_EQ(snapshot.statusText, L"Guest media is ready; no room session is active.");
    EXPECT_TRUE(snapshot.statusDetail.empty());
    std::filesystem::remove_all(root);
}

TEST(GuestSessionLifecycle, InfoPresentationRounds)
{
    GuestSession session;
    EXPECT_FALSE(session.GuestInfoPresentation(0, 5, 10).active); // not started
    ASSERT_TRUE(session.Start(GuestSessionConfig{}).Succeeded());
    GuestRoomRecord room = Room(L"r", L"code");
    GuestParticipantRecord first = Participant(L"r", L"a");
    first.stage = GuestParticipantStage::OnScreen;
    GuestParticipantRecord second = Participant(L"r", L"b");
    second.stage = GuestParticipantStage::OnScreen;
    // An ASSERT inside this lambda ends only the lambda, not the test.
    const auto install = [&](std::vector<GuestParticipantRecord> onScreen) {
        ASSERT_TRUE(session.ReplaceConfiguration(L"c", {room}, onScreen, {}, true, true, 100.0).Succeeded());
    };
    constexpr std::uint64_t kSecond = 1000000000ull;
    // A start far from zero shows that time is counted from the first query that finds somebody on
    // screen: phase and elapsed time are 0 at this point.
    const std::uint64_t base = 1000 * kSecond;
    install({});
    EXPECT_FALSE(session.GuestInfoPresentation(base, 5, 10).active); // nobody on screen
    install({first});
    GuestInfoPresentationState at = session.GuestInfoPresentation(base, 5, 10);
    EXPECT_TRUE(at.active);
    EXPECT_TRUE(at.visible);
    EXPECT_EQ(at.phaseSeconds, 0.0);
    // The third argument is the display time in seconds. After 12 seconds the 10 visible ones are
    // over, so the phase time is 12 - 10 = 2, while the elapsed time still counts the whole round.
    at = session.GuestInfoPresentation(base + 12 * kSecond, 5, 10);
    EXPECT_FALSE(at.visible);
    EXPECT_DOUBLE_EQ(at.phaseSeconds, 2.0);
    EXPECT_DOUBLE_EQ(at.elapsedSeconds, 12.0);
    at = session.GuestInfoPresentation(base + 300 * kSecond, 5, 10);
    EXPECT_TRUE(at.visible); // a new round
    EXPECT_EQ(at.elapsedSeconds, 0.0);

    // Display 0 counts as one second.
    EXPECT_TRUE(session.GuestInfoPresentation(base + 300 * kSecond + kSecond / 2, 5, 0).visible);
    // Exactly one second into the round the graphic is already hidden, so the end of the display
    // time is exclusive.
    EXPECT_FALSE(session.GuestInfoPresentation(base + 301 * kSecond, 5, 0).visible);
    // A replaced configuration starts the graphic over.
    install({first, second});
    // Without the restart this would be 2 seconds into the round that began at 300.
    EXPECT_EQ(session.GuestInfoPresentation(base + 302 * kSecond, 5, 10).elapsedSeconds, 0.0);
}

} // namespace
