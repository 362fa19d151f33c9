// The guest live control export as a host sees it: the record's checks in their order
// and the spotlight solo of the collection's host card, shown in the guest view.

#include "orvex/runtime/guest.h"
#include "orvex/runtime/lifecycle.h"

#include "tests/abi/abi_test_support.h"
#include "tests/abi/core_edit_collection_fixture.h"
#include "tests/abi/lifecycle_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using OrvexCoreEditTest::ViewText;
using OrvexLifecycleTest::Code;
using OrvexLifecycleTest::Take;

// Runs each test against the collection runtime of the base fixture, with the data home moved into
// a temporary folder. Tests build a record with Record, apply it, and read the effect back through
// the guest snapshot, so only what the exports show is judged.
class GuestLiveControl : public OrvexCoreEditTest::CollectionRuntime
{
protected:
    void SetUp() override
    {
        // Set before the base SetUp, so that whatever it resolves from this variable lands in the
        // temporary folder and not in the user's own data home.
        environment_.Set("XDG_DATA_HOME", (data_.Path() / "data").string());
        CollectionRuntime::SetUp();
    }

    // Value-initialising the record leaves reserved at zero, which the export insists on. The two
    // ids are stored as pointers, so their strings must outlive the record.
    static OrvexRuntimeGuestLiveControlArgs Record(std::uint32_t operation, std::uint32_t targetKind,
                                                   const char16_t* roomId, const char16_t* targetId,
                                                   std::uint32_t enabled)
    {
        OrvexRuntimeGuestLiveControlArgs args{};
        args.size = sizeof(args);
        args.operation = operation;
        args.targetKind = targetKind;
        args.roomId = roomId;
        args.targetId = targetId;
        args.enabled = enabled;
        return args;
    }

    // The host card's spotlight solo flag as the guest view shows it.
    std::uint32_t HostCardSolo()
    {
        OrvexRuntimeGuestSnapshot snapshot{};
        snapshot.size = sizeof(snapshot);
        EXPECT_EQ(Code(orvex_runtime_guest_get_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
        // Starts at 2, which is neither off nor on, so a snapshot without host inputs fails a
        // comparison with 0 as well as one with 1.
        std::uint32_t solo = 2;
        if (snapshot.hostInputCount > 0)
        {
            solo = snapshot.hostInputs[0].duzedazuzUziv;
        }
        // The flag is copied out first, because the host input array is not to be read after the
        // dispose.
        orvex_runtime_guest_snapshot_dispose(&snapshot);
        return solo;
    }

    // Members are destroyed in reverse order, so environment_ goes before the folder its variable
    // points to.
    Orvex::Tests::TemporaryFolder data_;
    Orvex::Tests::ScopedEnvironment environment_;
};

// Several records break more than one rule, and the message tells which check answered first:
// record shape, then missing target, then batch fields, then the rules of the single operation.
TEST_F(GuestLiveControl, RecordsAreCheckedInOrderBeforeAnythingRuns)
{
    struct Case
    {
        const char* name;
        OrvexRuntimeGuestLiveControlArgs args;
        const char16_t* message;
    };
    // The struct is made of pointers and 32-bit integers, so its size is even and 39 can't match
    // it.
    OrvexRuntimeGuestLiveControlArgs wrongSize = Record(2, 1, u"room", u"ann", 1);
    wrongSize.size = 39;
    OrvexRuntimeGuestLiveControlArgs reserved = Record(2, 1, u"room", u"ann", 1);
    reserved.reserved = 1;
    // Operation 9 with a target id gets the batch message, while operation 7 with blank fields is
    // called unsupported, so stray fields are judged before the operation number. Operation 0
    // passes empty strings and also reaches the unsupported message, so an empty id counts as
    // absent, like null.
    const Case cases[] = {
        {"size 39", wrongSize, u"Guest live-control settings are not valid."},
        {"enabled 2", Record(2, 1, u"room", u"ann", 2), u"Guest live-control settings are not valid."},
        {"reserved", reserved, u"Guest live-control settings are not valid."},
        {"spotlight without target", Record(2, 1, u"room", u"", 1), u"Guest live-control target is required."},
        {"solo with null target", Record(6, 2, nullptr, nullptr, 1), u"Guest live-control target is required."},
        {"begin with a target kind", Record(3, 1, nullptr, nullptr, 0),
         u"Guest live-control batch settings are not valid."},
        {"commit with a room", Record(4, 0, u"room", nullptr, 0), u"Guest live-control batch settings are not valid."},
        {"cancel enabled", Record(5, 0, nullptr, nullptr, 1), u"Guest live-control batch settings are not valid."},
        {"unknown with a target id", Record(9, 0, nullptr, u"ann", 0),
         u"Guest live-control batch settings are not valid."},
        {"coordinator of a host card", Record(1, 2, u"room", u"host", 1), u"Coordinator target is not valid."},
        {"coordinator without room", Record(1, 1, u"", u"ann", 1), u"Coordinator target is not valid."},
        {"spotlight kind 3", Record(2, 3, u"room", u"ann", 1), u"Spotlight target is not valid."},
        {"solo kind 0", Record(6, 0, u"room", u"ann", 1), u"Spotlight target is not valid."},
        {"participant spotlight without room", Record(2, 1, nullptr, u"ann", 1), u"Spotlight guest room is required."},
        {"operation 7", Record(7, 0, nullptr, nullptr, 0), u"Guest live-control operation is not supported."},
        {"operation 0", Record(0, 0, u"", u"", 0), u"Guest live-control operation is not supported."},
    };
    for (const Case& c : cases)
    {
        // The same runtime serves each case in turn, and EXPECT with the case name lets the rest
        // of the table run after a mismatch.
        const OrvexLifecycleTest::Outcome outcome = Take(orvex_runtime_guest_apply_live_control(runtime, &c.args));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT) << c.name;
        EXPECT_EQ(outcome.message, c.message) << c.name;
    }
    const OrvexLifecycleTest::Outcome null = Take(orvex_runtime_guest_apply_live_control(runtime, nullptr));
    EXPECT_EQ(null.message, u"Guest live-control settings are not valid.");
    EXPECT_NE(Code(orvex_runtime_guest_apply_live_control(OrvexRuntimeHandle{}, &cases[0].args)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
}

// Takes one host card through solo on, solo repeated and solo off, then through a batched plain
// spotlight. Each step starts from the state the previous one left.
TEST_F(GuestLiveControl, TheHostCardTakesAndLeavesTheSpotlightSolo)
{
    OrvexRuntimeGuestSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_guest_get_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(snapshot.hostInputCount, 1u);
    // An owned copy, since the view is into a snapshot that is disposed next and the later records
    // point at this string.
    const std::u16string hostId(ViewText(snapshot.hostInputs[0].id));
    orvex_runtime_guest_snapshot_dispose(&snapshot);
    ASSERT_EQ(HostCardSolo(), 0u);

    // A room id given with a host card is ignored.
    const OrvexRuntimeGuestLiveControlArgs solo = Record(6, 2, u"some-room", hostId.c_str(), 1);
    const OrvexLifecycleTest::Outcome on = Take(orvex_runtime_guest_apply_live_control(runtime, &solo));
    ASSERT_EQ(on.code, ORVEX_RUNTIME_STATUS_SUCCESS) << std::string(on.message.begin(), on.message.end());
    EXPECT_EQ(HostCardSolo(), 1u);
    // Enabling it again changes nothing.
    EXPECT_EQ(Code(orvex_runtime_guest_apply_live_control(runtime, &solo)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(HostCardSolo(), 1u);

    // No room is given here: a host card needs none, whereas a participant spotlight without one
    // is refused.
    const OrvexRuntimeGuestLiveControlArgs off = Record(6, 2, nullptr, hostId.c_str(), 0);
    EXPECT_EQ(Code(orvex_runtime_guest_apply_live_control(runtime, &off)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(HostCardSolo(), 0u);

    // A batch holds the plain spotlight until it is committed.
    const OrvexRuntimeGuestLiveControlArgs begin = Record(3, 0, nullptr, nullptr, 0);
    // The three records run in the order 3, 2, 4: begin, spotlight, commit. Begin and commit leave
    // kind, ids and enabled blank, as the batch check demands.
    const OrvexRuntimeGuestLiveControlArgs spotlight = Record(2, 2, nullptr, hostId.c_str(), 1);
    const OrvexRuntimeGuestLiveControlArgs commit = Record(4, 0, nullptr, nullptr, 0);
    ASSERT_EQ(Code(orvex_runtime_guest_apply_live_control(runtime, &begin)), ORVEX_RUNTIME_STATUS_SUCCESS);
    ASSERT_EQ(Code(orvex_runtime_guest_apply_live_control(runtime, &spotlight)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // Clearing the struct drops the pointers of the disposed snapshot but also zeroes size, so
    // size has to be set again.
    snapshot = OrvexRuntimeGuestSnapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_guest_get_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    // Between begin and commit the batch shows as active and the card is still unlit; after the
    // commit both values swap.
    EXPECT_EQ(snapshot.spotlightBatchActive, 1u);
    EXPECT_EQ(snapshot.hostInputs[0].spotlighted, 0u);
    orvex_runtime_guest_snapshot_dispose(&snapshot);
    ASSERT_EQ(Code(orvex_runtime_guest_apply_live_control(runtime, &commit)), ORVEX_RUNTIME_STATUS_SUCCESS);
    snapshot = OrvexRuntimeGuestSnapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_guest_get_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
    EXPECT_EQ(snapshot.spotlightBatchActive, 0u);
    EXPECT_EQ(snapshot.hostInputs[0].spotlighted, 1u);
    orvex_runtime_guest_snapshot_dispose(&snapshot);
}

} // namespace
