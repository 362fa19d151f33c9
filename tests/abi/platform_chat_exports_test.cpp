// The platform chat and live metrics exports as a host sees them: their record checks,
// the views they fill and free, and the refusals that reach the host unchanged.

#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/lifecycle.h"
#include "orvex/runtime/platform_chat.h"

#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using namespace OrvexAbiTest;
using OrvexLifecycleTest::Code;
using OrvexLifecycleTest::Outcome;

// Copies a view by its pointer and length, so no terminating zero is needed. A null pointer gives
// an empty string, since building a string from null is not allowed.
std::u16string ViewText(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

// Describes the state a record must be in after its dispose call: every byte zero except the size
// field. The byte comparison catches any pointer or count left behind, whichever record type is
// passed in.
template <typename Record> bool IsZeroedWithSize(const Record& record)
{
    Record expected{};
    expected.size = sizeof(Record);
    return std::memcmp(&record, &expected, sizeof(Record)) == 0;
}

// Gives each test a runtime that already has a collection and keeps its data under a temporary
// folder, so the tests share no stored state.
class PlatformChatExports : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    void SetUp() override
    {
        // The variable is set before the base SetUp, so that whatever starts there already sees
        // the temporary folder and not the data folder of the user running the tests.
        environment_.Set("XDG_DATA_HOME", (data_.Path() / "data").string());
        LifecycleRuntime::SetUp();
        OrvexRuntimeCoreCollectionCreateArgs args{};
        args.size = sizeof(args);
        args.name = u"Show";
        args.brandPrimaryColor = u"#112233";
        args.brandSecondaryColor = u"#445566";
        args.brandPrimaryTextColor = u"#FFFFFF";
        args.brandSecondaryTextColor = u"#000000";
        args.flags = ORVEX_RUNTIME_COLLECTION_FLAG_INITIAL_SETUP;
        args.initialLayoutWidth = 1280;
        args.initialLayoutHeight = 720;
        args.functionalityLevel = 2;
        // A failed assertion here is fatal, and the test framework then skips the test body, so no
        // test runs without its collection.
        ASSERT_EQ(Code(orvex_runtime_core_create_collection(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
    }

    // Builds a record that the export accepts as it stands, so a test can change one field and
    // know that field caused the refusal. The target ids are empty strings because a null one is
    // refused, and the show time is 5 because 3 is too short.
    OrvexRuntimePlatformChatBroadcastRoutingArgs Routing()
    {
        OrvexRuntimePlatformChatBroadcastRoutingArgs args{};
        args.size = sizeof(args);
        args.base_target_id = u"";
        args.paid_target_id = u"";
        args.member_target_id = u"";
        args.use_base_for_paid = 1;
        args.use_base_for_member = 1;
        args.show_seconds = 5;
        return args;
    }

    // Members are destroyed in reverse order, so environment_ goes before the folder its variable
    // points into.
    Orvex::Tests::TemporaryFolder data_;
    Orvex::Tests::ScopedEnvironment environment_;
};

TEST_F(PlatformChatExports, TheChatSnapshotIsFilledAndDisposed)
{
    OrvexRuntimePlatformChatSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_integrations_get_platform_chat_snapshot(runtime, &snapshot)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // The owner is set even though there are no messages, so an empty snapshot must be disposed of
    // as well.
    ASSERT_NE(snapshot.owner, nullptr);
    EXPECT_EQ(snapshot.free_messages, nullptr);
    EXPECT_EQ(snapshot.free_message_count, 0U);
    EXPECT_EQ(snapshot.paid_messages, nullptr);
    EXPECT_EQ(snapshot.member_messages, nullptr);
    // Fatal on failure, because the next check reads the first element.
    ASSERT_GE(snapshot.filter_choice_count, 1U);
    EXPECT_EQ(ViewText(snapshot.filter_choices[0]), u"All");
    // No routing has been set in this test, so these two values are the defaults of a new
    // collection.
    EXPECT_EQ(snapshot.use_base_for_paid, 1U);
    EXPECT_EQ(snapshot.show_seconds, 5U);

    // A record that still has an owner is refused and left alone.
    const OrvexRuntimePlatformChatSnapshot before = snapshot;
    // Filling a record that still has an owner would overwrite the only pointer to the first
    // result and leak it. The byte comparison shows that the refusal changed nothing.
    EXPECT_EQ(Code(orvex_runtime_integrations_get_platform_chat_snapshot(runtime, &snapshot)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(std::memcmp(&before, &snapshot, sizeof(snapshot)), 0);

    orvex_runtime_platform_chat_snapshot_dispose(&snapshot);
    EXPECT_TRUE(IsZeroedWithSize(snapshot));
    // A second dispose and a null pointer must both do nothing, so a host can clean up without
    // tracking whether it already has.
    orvex_runtime_platform_chat_snapshot_dispose(&snapshot);
    orvex_runtime_platform_chat_snapshot_dispose(nullptr);
    EXPECT_TRUE(IsZeroedWithSize(snapshot));
    // The record is reused without setting size again, which works because dispose keeps that
    // field.
    EXPECT_EQ(Code(orvex_runtime_integrations_get_platform_chat_snapshot(runtime, &snapshot)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    orvex_runtime_platform_chat_snapshot_dispose(&snapshot);

    OrvexRuntimePlatformChatSnapshot wrongSize{};
    // The owner is null here, so the size, 8 bytes short, is the only reason for the refusal.
    wrongSize.size = sizeof(wrongSize) - 8;
    EXPECT_EQ(Code(orvex_runtime_integrations_get_platform_chat_snapshot(runtime, &wrongSize)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
}

TEST_F(PlatformChatExports, MetricsRecordsAreCheckedFilledAndDisposed)
{
    struct Case
    {
        std::uint32_t size;
        bool owner;
    };
    // The first entry is refused for its size, with no owner set; the second carries an owner.
    // Both get the same message.
    for (const Case entry : {Case{40, false}, Case{32, true}})
    {
        OrvexRuntimeLiveBroadcastMetricSnapshot snapshot{};
        snapshot.size = entry.size;
        // Its address serves as a non-null owner that the runtime did not hand out. The refused
        // call must neither free nor replace it, which the last check in the loop confirms.
        int marker = 0;
        snapshot.owner = entry.owner ? &marker : nullptr;
        const Outcome outcome = OrvexLifecycleTest::Take(orvex_runtime_integrations_get_live_broadcast_metrics(runtime, &snapshot));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        EXPECT_EQ(outcome.message, u"Invalid live broadcast metrics snapshot.");
        EXPECT_EQ(snapshot.owner, entry.owner ? &marker : nullptr);
    }

    OrvexRuntimeLiveBroadcastMetricSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_integrations_get_live_broadcast_metrics(runtime, &snapshot)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // With no metrics the array is null and the count 0, yet the owner is set, so the host still
    // has to dispose of the record.
    EXPECT_EQ(snapshot.metrics, nullptr);
    EXPECT_EQ(snapshot.metric_count, 0U);
    EXPECT_NE(snapshot.owner, nullptr);
    orvex_runtime_integrations_live_broadcast_metrics_dispose(&snapshot);
    EXPECT_TRUE(IsZeroedWithSize(snapshot));
    orvex_runtime_integrations_live_broadcast_metrics_dispose(&snapshot);
    EXPECT_TRUE(IsZeroedWithSize(snapshot));
}

TEST_F(PlatformChatExports, OpenLayoutRecordsAreCheckedBeforeTheSession)
{
    OrvexRuntimePlatformChatOpenLayoutsArgs shortRecord{};
    shortRecord.size = 4;
    OrvexRuntimePlatformChatOpenLayoutsArgs reserved{};
    reserved.size = sizeof(reserved);
    // The size is right in this record, so the nonzero reserved field alone causes the refusal.
    reserved.reserved = 1;
    // The list type is spelled out because nullptr and the record pointers have different types,
    // from which the compiler cannot deduce one.
    for (const OrvexRuntimePlatformChatOpenLayoutsArgs* args :
         std::initializer_list<const OrvexRuntimePlatformChatOpenLayoutsArgs*>{nullptr, &shortRecord, &reserved})
    {
        const Outcome outcome =
            OrvexLifecycleTest::Take(orvex_runtime_integrations_configure_platform_chat_open_layouts(runtime, args));
        // Its contract text names the interface, so the host reads the wording filter's text.
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    }
    OrvexRuntimePlatformChatOpenLayoutsArgs valid{};
    valid.size = sizeof(valid);
    // The record is valid, so the empty handle is what fails. The check asks only for some failure
    // and does not fix the code.
    EXPECT_NE(Code(orvex_runtime_integrations_configure_platform_chat_open_layouts(OrvexRuntimeHandle{}, &valid)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    // Without a running output there is nothing to connect, which is no failure.
    EXPECT_EQ(Code(orvex_runtime_integrations_configure_platform_chat_open_layouts(runtime, &valid)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
}

TEST_F(PlatformChatExports, RoutingRecordsAreCheckedBeforeTheSession)
{
    // Every entry points to valid text, so the count of 1025 is what gets refused. The record
    // stores only a pointer to this array, so the vector must outlive the calls.
    std::vector<const char16_t*> filters(1025, u"YouTube");
    OrvexRuntimePlatformChatBroadcastRoutingArgs tooMany = Routing();
    tooMany.platform_filters = filters.data();
    tooMany.platform_filter_count = filters.size();
    OrvexRuntimePlatformChatBroadcastRoutingArgs nullPaid = Routing();
    nullPaid.paid_target_id = nullptr;
    OrvexRuntimePlatformChatBroadcastRoutingArgs badFlag = Routing();
    badFlag.automatic = 2;
    OrvexRuntimePlatformChatBroadcastRoutingArgs nullFilters = Routing();
    // A count of 1 with the null pointer left by Routing is refused, while a count of 0 with the
    // same null pointer is accepted in the last check of this test.
    nullFilters.platform_filter_count = 1;
    for (const OrvexRuntimePlatformChatBroadcastRoutingArgs* args : {&tooMany, &nullPaid, &badFlag, &nullFilters})
    {
        const Outcome outcome =
            OrvexLifecycleTest::Take(orvex_runtime_integrations_set_platform_chat_broadcast_routing(runtime, args));
        EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
        // This wording belongs to the record check. The routing rules return the same code further
        // down, so only the message tells which stage refused.
        EXPECT_EQ(outcome.message, u"Select valid Platform Chat broadcast templates.");
    }

    // A show time of 3 passes the record check and is refused by the routing rules.
    OrvexRuntimePlatformChatBroadcastRoutingArgs shortShow = Routing();
    shortShow.show_seconds = 3;
    const Outcome refused =
        OrvexLifecycleTest::Take(orvex_runtime_integrations_set_platform_chat_broadcast_routing(runtime, &shortShow));
    EXPECT_EQ(refused.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(refused.message, u"Choose a valid show time and chat type.");

    // The unchanged record succeeds, which shows that each refusal above came from the one field
    // that was altered.
    const OrvexRuntimePlatformChatBroadcastRoutingArgs valid = Routing();
    EXPECT_EQ(Code(orvex_runtime_integrations_set_platform_chat_broadcast_routing(runtime, &valid)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
}

TEST_F(PlatformChatExports, MessageRecordsAreChecked)
{
    // Only the size is filled in, so the record names no message and is refused for that.
    OrvexRuntimePlatformChatMessageBroadcastArgs toggle{};
    toggle.size = sizeof(toggle);
    Outcome outcome =
        OrvexLifecycleTest::Take(orvex_runtime_integrations_toggle_platform_chat_message_broadcast(runtime, &toggle));
    EXPECT_EQ(outcome.message, u"Select a valid Platform Chat message.");

    OrvexRuntimePlatformChatSendMessageArgs send{};
    send.size = sizeof(send);
    outcome = OrvexLifecycleTest::Take(orvex_runtime_integrations_send_platform_chat_message(runtime, &send));
    EXPECT_EQ(outcome.code, ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(outcome.message, u"Enter a chat message to send.");

    // Null optional texts are empty; the integrations session judges the rest.
    send.text = u"hello";
    outcome = OrvexLifecycleTest::Take(orvex_runtime_integrations_send_platform_chat_message(runtime, &send));
    // Adding the text is enough to get past the record check; the refusal now comes from there
    // being no live broadcast.
    EXPECT_EQ(outcome.message, u"Start the live broadcast before sending chat messages.");

    // Nothing was put on the broadcast in this test, so removing messages when there are none
    // counts as success.
    EXPECT_EQ(Code(orvex_runtime_integrations_remove_platform_chat_messages_from_broadcast(runtime)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
    OrvexRuntimeHandle stale{};
    EXPECT_NE(Code(orvex_runtime_integrations_remove_platform_chat_messages_from_broadcast(stale)),
              ORVEX_RUNTIME_STATUS_SUCCESS);
}

} // namespace
