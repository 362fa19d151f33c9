// Queued commands begun through the interface: they run on the library's workers
// after the call has returned, and the host polls, reads and releases them.

#include "tests/automation_abi/automation_abi_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace OrvexAutomationAbiTest;

// Drives queued operations through the automation C interface, using handlers that record into a
// shared Host. A test registers a handler, begins an operation to get an id, polls that id until
// its snapshot reports completion, then disposes the snapshot and releases the id as two separate
// steps. Handlers run on other threads, so the tests order events through Host's mutex and
// condition variable, and its gate keeps a lane occupied while more work is begun. Some tests
// overwrite and free their request while it is still pending, to show that the library works from
// its own copy.
constexpr auto Generous = std::chrono::seconds(60);
constexpr std::size_t SnapshotBytes = sizeof(OrvexAutomationTallyOperationSnapshot);

// What the host's handlers saw, and a gate that holds a handler until the test opens
// it.
struct Host
{
    // Guards the fields that handlers write on worker threads. It is not recursive, so a handler
    // must let go of it before calling Record, which locks it again.
    std::mutex mutex;
    // Shared by two kinds of waiter, a test in WaitFor and a handler at the gate, which is why
    // both signalling methods use notify_all: waking a single thread could pick the wrong one.
    std::condition_variable changed;
    std::vector<std::string> ran;
    // Nothing sets this back to false, so a gate handler that starts after Open passes straight
    // through.
    bool open = false;
    std::string seenText;
    OrvexAutomationHandle* destroyFromInside = nullptr;
    // Starts at a value other than the expected 0, so a test that reads 0 knows the handler stored
    // it.
    std::uint32_t destroyCode = 99;

    void Record(std::string name)
    {
        std::lock_guard lock(mutex);
        ran.push_back(std::move(name));
        changed.notify_all();
    }

    // Counts entries since the test began, so a handler that recorded before this call still
    // satisfies it. Returns false once Generous runs out, and callers assert on that.
    bool WaitFor(std::size_t count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, Generous, [&] { return ran.size() >= count; });
    }

    void Open()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

// Static storage keeps the text alive after the handler returns, since the result carries only a
// pointer to it.
const char16_t RefusedText[] = u"The host refused.";

void Refuses(void* user, const OrvexAutomationCommandInvocation*, OrvexAutomationCommandResult* result)
{
    static_cast<Host*>(user)->Record("refuses");
    result->code = 1;
    result->message.data = RefusedText;
    // The length is in UTF-16 units without the terminator: the array holds 18 units, so 17 is
    // reported.
    result->message.length = sizeof(RefusedText) / sizeof(char16_t) - 1;
}

void WaitsForTheGate(void* user, const OrvexAutomationCommandInvocation*, OrvexAutomationCommandResult* result)
{
    Host& host = *static_cast<Host*>(user);
    // Recorded before the lock is taken, so a test can wait until the handler really occupies its
    // lane.
    host.Record("gate-entered");
    std::unique_lock lock(host.mutex);
    // The outcome of the wait is ignored: if the gate is never opened, the handler still reports
    // success after Generous and frees its worker.
    host.changed.wait_for(lock, Generous, [&] { return host.open; });
    result->code = 0;
}

void ReadsItsText(void* user, const OrvexAutomationCommandInvocation* invocation, OrvexAutomationCommandResult* result)
{
    Host& host = *static_cast<Host*>(user);
    const char16_t* text = nullptr;
    // The text pointer sits 8 bytes into the raw record, where the test puts it with WriteAt.
    // Copying the bytes avoids reading a pointer through a byte array that may not be aligned for
    // it.
    std::memcpy(&text, invocation->payload.record.bytes + 8, sizeof(text));
    {
        std::lock_guard lock(host.mutex);
        host.seenText = Ascii(text);
    }
    // Comes after seenText is stored, so whoever sees this entry also sees the text.
    host.Record("text");
    result->code = 0;
}

void DestroysTheRegistry(void* user, const OrvexAutomationCommandInvocation*, OrvexAutomationCommandResult* result)
{
    Host& host = *static_cast<Host*>(user);
    // Destroy is given the address of a local copy, so the worker does not write to the handle the
    // test thread owns.
    OrvexAutomationHandle copy = *host.destroyFromInside;
    const std::uint32_t code = Take(orvex_automation_destroy(&copy)).code;
    {
        std::lock_guard lock(host.mutex);
        host.destroyCode = code;
    }
    result->code = 0;
    // Recorded last because the test waits for this entry and then reads destroyCode at once.
    host.Record("destroyed");
}

void RecordsAudio(void* user, const OrvexAutomationCommandInvocation* invocation, OrvexAutomationCommandResult* result)
{
    Host& host = *static_cast<Host*>(user);
    OrvexAutomationAudioControlPayload payload{};
    std::memcpy(&payload, invocation->payload.record.bytes, sizeof(payload));
    {
        std::lock_guard lock(host.mutex);
        host.seenText = Ascii(payload.targetId);
    }
    // Joins command id, payload kind and origin with colons, so one string comparison shows which
    // command ran and how it was addressed.
    host.Record(std::to_string(invocation->commandId) + ":" + std::to_string(invocation->payload.kind) + ":" +
                std::to_string(invocation->context.origin));
    // A payload with enabled set to 7 is this file's own signal for a refusal; other values
    // succeed.
    result->code = payload.enabled == 7 ? 1 : 0;
}

class QueuedOperations : public AutomationRegistry
{
protected:
    // A failed assertion here returns from this helper only, and the calling test carries on.
    void Register(const char16_t* name, OrvexAutomationNativeHandler handler)
    {
        ASSERT_EQ(Take(orvex_automation_register_native_handler(automation, Id(name), handler, &host, 0)).code, 0u);
    }

    // Uses EXPECT because ASSERT needs a function returning void. After a failure the returned id
    // may be 0, and the test goes on with it.
    std::uint64_t Begin(const OrvexAutomationCommandInvocation& invocation)
    {
        std::uint64_t id = 0;
        const Status status = Take(orvex_automation_begin_queued_command(automation, &invocation, &id));
        EXPECT_EQ(status.code, 0u) << status.message;
        EXPECT_NE(id, 0u);
        return id;
    }

    // Polls about every millisecond until the operation completes, a read fails or Generous runs
    // out; the last two fail the test through the check on completed. The returned snapshot is
    // still undisposed and belongs to the caller, while those from earlier rounds are disposed
    // here.
    OrvexAutomationTallyOperationSnapshot WaitForCompletion(std::uint64_t id)
    {
        const auto deadline = std::chrono::steady_clock::now() + Generous;
        for (;;)
        {
            OrvexAutomationTallyOperationSnapshot snapshot{};
            // Has to be set on every round, because each round starts with a zeroed snapshot and a
            // size of 0 is refused.
            snapshot.size = SnapshotBytes;
            const Status status = Take(orvex_automation_read_tally_operation(automation, id, &snapshot));
            EXPECT_EQ(status.code, 0u) << status.message;
            if (status.code != 0 || snapshot.completed == 1 || std::chrono::steady_clock::now() > deadline)
            {
                EXPECT_EQ(snapshot.completed, 1u);
                return snapshot;
            }
            orvex_automation_tally_operation_snapshot_dispose(&snapshot);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    Host host;
};

TEST_F(QueuedOperations, ARefusedCommandCompletesWithItsOwnResultAndTheSnapshotOutlivesTheRelease)
{
    Register(u"replay.export.cancel", Refuses);
    const std::uint64_t id = Begin(Invocation(Id(u"replay.export.cancel"), 4, 0));
    OrvexAutomationTallyOperationSnapshot snapshot = WaitForCompletion(id);
    EXPECT_EQ(snapshot.size, SnapshotBytes);
    // For a queued command, the handler's refusal shows in resultCode while status stays 0. Audio
    // control differs: there a refusal gives a non-zero status.
    EXPECT_EQ(snapshot.status, 0u);
    EXPECT_EQ(snapshot.resultCode, 1u);
    EXPECT_EQ(Ascii(snapshot.message), "The host refused.");
    // The message has no owner of its own; the snapshot's owner is the one that is set, so the
    // message is not released separately.
    EXPECT_EQ(snapshot.message.owner, nullptr);
    EXPECT_NE(snapshot.owner, nullptr);

    EXPECT_EQ(Take(orvex_automation_release_tally_operation(automation, id)).code, 0u);
    // The texts stay valid until the snapshot is disposed.
    EXPECT_EQ(Ascii(snapshot.message), "The host refused.");
    orvex_automation_tally_operation_snapshot_dispose(&snapshot);
    const std::vector<std::uint8_t> zero(SnapshotBytes, 0);
    // Dispose clears the whole struct, size included, so the snapshot cannot be reused for a read
    // until size is set again.
    EXPECT_EQ(std::memcmp(&snapshot, zero.data(), SnapshotBytes), 0);
    orvex_automation_tally_operation_snapshot_dispose(nullptr);

    // Size 0, straight after the dispose, is not a valid request.
    const Status invalid = Take(orvex_automation_read_tally_operation(automation, id, &snapshot));
    EXPECT_EQ(invalid.code, 1u);
    EXPECT_EQ(invalid.message, "The Tally progress request is not valid.");

    // A released id and one this test was never given behave alike: reading fails with code 4,
    // while cancelling and releasing succeed, so repeating a release is harmless.
    for (const std::uint64_t gone : {id, std::uint64_t{987654}})
    {
        OrvexAutomationTallyOperationSnapshot untouched;
        // The pattern makes any write by the failing read visible. Size is then set properly, or
        // the call would stop at the earlier validity check with code 1 instead of 4.
        std::memset(&untouched, 0x5A, SnapshotBytes);
        untouched.size = SnapshotBytes;
        OrvexAutomationTallyOperationSnapshot before = untouched;
        const Status released = Take(orvex_automation_read_tally_operation(automation, gone, &untouched));
        EXPECT_EQ(released.code, 4u);
        EXPECT_EQ(released.message, "This Tally operation is no longer available.");
        EXPECT_EQ(std::memcmp(&untouched, &before, SnapshotBytes), 0);
        EXPECT_EQ(Take(orvex_automation_cancel_tally_operation(automation, gone)).code, 0u);
        EXPECT_EQ(Take(orvex_automation_release_tally_operation(automation, gone)).code, 0u);
    }
    EXPECT_EQ(host.ran, std::vector<std::string>{"refuses"});
}

// Eight operations may be held at once, counted until release. The gate stays shut while they are
// begun, so none can finish early and blur the count.
TEST_F(QueuedOperations, ANinthOperationIsBusyUntilOneIsReleased)
{
    Register(u"replay.export.cancel", WaitsForTheGate);
    const OrvexAutomationCommandInvocation invocation = Invocation(Id(u"replay.export.cancel"), 4, 0);
    std::vector<std::uint64_t> ids;
    for (int index = 0; index < 8; ++index)
    {
        ids.push_back(Begin(invocation));
    }
    // Starts non-zero to prove that a refused begin writes 0 to the id.
    std::uint64_t id = 5;
    const Status busy = Take(orvex_automation_begin_queued_command(automation, &invocation, &id));
    EXPECT_EQ(busy.code, 1u);
    EXPECT_EQ(busy.message, "Tally is busy. Wait for the current operation and try again.");
    EXPECT_EQ(id, 0u);
    // The gate is still shut, so this releases an operation that has not completed, and its slot
    // is free at once for the next begin.
    EXPECT_EQ(Take(orvex_automation_release_tally_operation(automation, ids.back())).code, 0u);
    ids.back() = Begin(invocation);
    host.Open();
    for (const std::uint64_t each : ids)
    {
        OrvexAutomationTallyOperationSnapshot snapshot = WaitForCompletion(each);
        orvex_automation_tally_operation_snapshot_dispose(&snapshot);
        EXPECT_EQ(Take(orvex_automation_release_tally_operation(automation, each)).code, 0u);
    }
}

TEST_F(QueuedOperations, OneLaneRunsInOrderWhileAnotherRunsMeanwhileAndTheCallersMemoryIsNotRead)
{
    // Replay transport commands run by payload kind: kind 0 on lane 1, kind 19 on lane 2.
    Register(u"replay.audio.toggle", WaitsForTheGate);
    Register(u"replay.loop.toggle", ReadsItsText);
    Register(u"replay.live.toggle", Refuses);
    const std::uint64_t held = Begin(Invocation(Id(u"replay.audio.toggle"), 4, 0));
    // Makes sure the gate handler is already running on its lane before anything else is queued,
    // which fixes the first entry of the expected order.
    ASSERT_TRUE(host.WaitFor(1));
    const std::uint64_t behind = Begin(Invocation(Id(u"replay.live.toggle"), 4, 0));

    std::u16string text = u"clip-7";
    auto invocation = std::make_unique<OrvexAutomationCommandInvocation>(Invocation(Id(u"replay.loop.toggle"), 4, 19));
    WriteAt<std::uint32_t>(*invocation, 0, 136);
    WriteAt(*invocation, 8, text.c_str());
    const std::uint64_t other = Begin(*invocation);
    // Six units replace the six of "clip-7" in the same buffer, so a late read through the old
    // pointer would give "######" instead of the expected text.
    text.assign(6, u'#');
    std::memset(invocation.get(), 0xCD, sizeof(*invocation));
    invocation.reset();

    // Lane 2 finishes while lane 1 is held, and what it read is the copy.
    OrvexAutomationTallyOperationSnapshot snapshot = WaitForCompletion(other);
    orvex_automation_tally_operation_snapshot_dispose(&snapshot);
    {
        std::lock_guard lock(host.mutex);
        // "refuses" is missing although it was begun before the text command: it shares the held
        // lane and must wait its turn.
        EXPECT_EQ(host.ran, (std::vector<std::string>{"gate-entered", "text"}));
        EXPECT_EQ(host.seenText, "clip-7");
    }
    host.Open();
    for (const std::uint64_t each : {held, behind})
    {
        snapshot = WaitForCompletion(each);
        orvex_automation_tally_operation_snapshot_dispose(&snapshot);
    }
    EXPECT_EQ(host.ran, (std::vector<std::string>{"gate-entered", "text", "refuses"}));
    for (const std::uint64_t each : {held, behind, other})
    {
        orvex_automation_release_tally_operation(automation, each);
    }
}

TEST_F(QueuedOperations, InvalidRequestsAreRefusedWithTheCommandsAdmissionText)
{
    std::uint64_t id = 3;
    OrvexAutomationCommandInvocation oversized = Invocation(Id(u"replay.export.cancel"), 4, 0);
    // Only the size is changed from an otherwise ordinary invocation, so the refusal comes from
    // the size check.
    oversized.size = 1321;
    EXPECT_EQ(Take(orvex_automation_begin_queued_command(automation, &oversized, &id)).code, 1u);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(Take(orvex_automation_begin_queued_command(automation, nullptr, &id)).code, 1u);

    const std::u16string session = u"main";
    OrvexAutomationCommandInvocation backup = Invocation(Id(u"stream.backup.start"), 1, 13);
    WriteAt<std::uint32_t>(backup, 0, 24);
    WriteAt(backup, 8, session.c_str());
    // The refusal arrives from begin itself, with a text specific to this command, so there is no
    // operation to poll or release.
    const Status refused = Take(orvex_automation_begin_queued_command(automation, &backup, &id));
    EXPECT_EQ(refused.code, 1u);
    EXPECT_EQ(refused.message, "The backup recording command could not be completed.");

    // A command outside the queued sets.
    const OrvexAutomationCommandInvocation window = Invocation(Id(u"settings.window.open"), 4, 0);
    const Status unsupported = Take(orvex_automation_begin_queued_command(automation, &window, &id));
    EXPECT_EQ(unsupported.code, 1u);
    EXPECT_FALSE(unsupported.message.empty());
}

TEST_F(QueuedOperations, DestroyingTheHandleFromInsideAQueuedCommandLetsTheProcessGoOn)
{
    Register(u"replay.export.cancel", DestroysTheRegistry);
    OrvexAutomationHandle handle = automation;
    // Must be set before the command is begun, because the handler follows this pointer on its
    // worker thread.
    host.destroyFromInside = &handle;
    std::uint64_t id = 0;
    const OrvexAutomationCommandInvocation invocation = Invocation(Id(u"replay.export.cancel"), 4, 0);
    ASSERT_EQ(Take(orvex_automation_begin_queued_command(automation, &invocation, &id)).code, 0u);
    // Waits on the handler's own record instead of polling, as the registry that would answer a
    // poll is being destroyed.
    ASSERT_TRUE(host.WaitFor(1));
    {
        std::lock_guard lock(host.mutex);
        EXPECT_EQ(host.destroyCode, 0u);
    }
    // Drops the fixture's stale handle. Creating into the same member lets Register, Begin and
    // WaitForCompletion work on the new registry.
    automation = OrvexAutomationHandle{};
    // The old registry is gone from the handles: a new one can be created and used.
    const OrvexAutomationCreateArgs args = CreateArgs(runtime);
    ASSERT_EQ(Take(orvex_automation_create(&args, &automation)).code, 0u);
    Register(u"replay.tags.replace", Refuses);
    const std::uint64_t next = Begin(Invocation(Id(u"replay.tags.replace"), 4, 0));
    OrvexAutomationTallyOperationSnapshot snapshot = WaitForCompletion(next);
    EXPECT_EQ(snapshot.resultCode, 1u);
    orvex_automation_tally_operation_snapshot_dispose(&snapshot);
    orvex_automation_release_tally_operation(automation, next);
}

TEST_F(QueuedOperations, AudioControlRunsTheCommandItsTargetAndSelectorName)
{
    Register(u"audio.monitor.device.set", RecordsAudio);
    Register(u"internal.audio.control", RecordsAudio);
    Register(u"replay.export.cancel", WaitsForTheGate);
    // Matches the format RecordsAudio writes: command id, then payload kind 27, then origin 2.
    const std::string device = std::to_string(Id(u"audio.monitor.device.set")) + ":27:2";
    const std::string internal = std::to_string(Id(u"internal.audio.control")) + ":27:2";

    // Lane 0 is held, so the request is read only after the caller's copy is gone.
    const std::uint64_t held = Begin(Invocation(Id(u"replay.export.cancel"), 4, 0));
    ASSERT_TRUE(host.WaitFor(1));
    std::u16string target = u"monitor-1";
    auto payload = std::make_unique<OrvexAutomationAudioControlPayload>();
    payload->size = sizeof(*payload);
    payload->operation = 13;
    payload->targetId = target.c_str();
    payload->targetSelector = 16384;
    std::uint64_t first = 0;
    ASSERT_EQ(Take(orvex_automation_begin_audio_control(automation, payload.get(), &first)).code, 0u);
    // Nine units overwrite "monitor-1" in place, so reading the caller's string late would spoil
    // seenText.
    target.assign(9, u'#');
    std::memset(payload.get(), 0xAB, sizeof(*payload));
    payload.reset();
    host.Open();
    OrvexAutomationTallyOperationSnapshot snapshot = WaitForCompletion(first);
    EXPECT_EQ(snapshot.status, 0u);
    orvex_automation_tally_operation_snapshot_dispose(&snapshot);
    {
        std::lock_guard lock(host.mutex);
        EXPECT_EQ(host.ran.back(), device);
        EXPECT_EQ(host.seenText, "monitor-1");
    }

    // An empty target runs the general command; a refusal fails the operation.
    OrvexAutomationAudioControlPayload empty{};
    empty.size = sizeof(empty);
    empty.operation = 13;
    empty.targetId = u"";
    // Same operation and selector as before, so the empty target alone accounts for the different
    // command.
    empty.targetSelector = 16384;
    empty.enabled = 7;
    std::uint64_t second = 0;
    ASSERT_EQ(Take(orvex_automation_begin_audio_control(automation, &empty, &second)).code, 0u);
    snapshot = WaitForCompletion(second);
    // This 7 is the status reported for the operation; it is unrelated to the 7 in enabled, which
    // only tells RecordsAudio to refuse.
    EXPECT_EQ(snapshot.status, 7u);
    orvex_automation_tally_operation_snapshot_dispose(&snapshot);
    EXPECT_EQ(host.ran.back(), internal);
    for (const std::uint64_t each : {held, first, second})
    {
        orvex_automation_release_tally_operation(automation, each);
    }
}

TEST_F(QueuedOperations, AudioControlRefusesMalformedRequests)
{
    const std::u16string longest(4095, u'a');
    const std::u16string tooLong(4096, u'a');
    // Backs even the ten-send case with real memory, at 36 bytes for each send, so that case is
    // refused for its count and not because the buffer is short.
    std::vector<std::uint8_t> sends(36 * 10);
    OrvexAutomationAudioControlRoute route{};
    route.size = sizeof(route);
    route.routeSends = sends.data();
    struct Case
    {
        const char* name;
        std::uint32_t size;
        std::uint32_t operation;
        const char16_t* text;
        bool withRoute;
        std::uint64_t routeSends;
        bool admitted;
    };
    // The cases sit on both sides of each limit: size 136 against 135, text of 4095 units against
    // 4096, nine sends against ten. A route and operation 17 must come together, so each is also
    // tried without the other.
    const Case cases[] = {
        {"plain", 136, 1, longest.c_str(), false, 0, true},
        {"size", 135, 1, nullptr, false, 0, false},
        {"text of 4096 units", 136, 1, tooLong.c_str(), false, 0, false},
        {"route without operation 17", 136, 12, nullptr, true, 0, false},
        {"operation 17 without route", 136, 17, nullptr, false, 0, false},
        {"route of nine sends", 136, 17, nullptr, true, 9, true},
        {"route of ten sends", 136, 17, nullptr, true, 10, false},
    };
    Register(u"internal.audio.control", RecordsAudio);
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        // The one route object is shared by the cases, so its count is set anew each time, even
        // when the payload will not point to it.
        route.routeSendCount = entry.routeSends;
        OrvexAutomationAudioControlPayload payload{};
        payload.size = entry.size;
        payload.operation = entry.operation;
        payload.texts[1] = entry.text;
        payload.route = entry.withRoute ? &route : nullptr;
        std::uint64_t id = 9;
        const Status status = Take(orvex_automation_begin_audio_control(automation, &payload, &id));
        EXPECT_EQ(status.code, entry.admitted ? 0u : 1u);
        if (entry.admitted)
        {
            // Only completion is checked here, not the operation's status, since the test is about
            // which requests are admitted.
            OrvexAutomationTallyOperationSnapshot snapshot = WaitForCompletion(id);
            orvex_automation_tally_operation_snapshot_dispose(&snapshot);
            orvex_automation_release_tally_operation(automation, id);
        }
        else
        {
            EXPECT_EQ(status.message, "The audio control request is not valid.");
            EXPECT_EQ(id, 0u);
        }
    }
}

} // namespace
