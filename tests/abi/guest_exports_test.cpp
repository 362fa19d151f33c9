// The guest exports as a host sees them: the guest view with its record checks and
// dispose, and the links of a new remote source.

#include "orvex/runtime/core_settings.h"
#include "orvex/runtime/guest.h"
#include "orvex/runtime/lifecycle.h"

#include "tests/abi/abi_test_support.h"
#include "tests/abi/lifecycle_test_support.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace
{

using namespace OrvexAbiTest;
using OrvexLifecycleTest::Code;
using OrvexLifecycleTest::Take;

std::u16string ViewText(const OrvexRuntimeTextView& view)
{
    return view.data == nullptr ? std::u16string() : std::u16string(view.data, view.length);
}

template <typename Record> bool IsZeroedWithSize(const Record& record)
{
    Record expected{};
    expected.size = sizeof(Record);
    return std::memcmp(&record, &expected, sizeof(Record)) == 0;
}

class GuestExports : public OrvexLifecycleTest::LifecycleRuntime
{
protected:
    void SetUp() override
    {
        environment_.Set("XDG_DATA_HOME", (data_.Path() / "data").string());
        const std::filesystem::path services = data_.Path() / "guest-services.json";
        std::ofstream(services) << R"({"remoteLinkHosts":{"camera":"cam.example.com","audio":"mic.example.com",)"
                                << R"("screen":"screen.example.com"}})";
        environment_.Set("ORVEX_GUEST_SERVICES", services.string());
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
        ASSERT_EQ(Code(orvex_runtime_core_create_collection(runtime, &args)), ORVEX_RUNTIME_STATUS_SUCCESS);
    }

    Orvex::Tests::TemporaryFolder data_;
    Orvex::Tests::ScopedEnvironment environment_;
};

TEST_F(GuestExports, TheGuestViewIsFilledCheckedAndDisposed)
{
    OrvexRuntimeGuestSnapshot snapshot{};
    snapshot.size = sizeof(snapshot);
    ASSERT_EQ(Code(orvex_runtime_guest_get_snapshot(runtime, &snapshot)), ORVEX_RUNTIME_STATUS_SUCCESS);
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
    EXPECT_EQ(snapshot.statusDetail.data, nullptr);
    // The collection's own host card is its only host input.
    ASSERT_EQ(snapshot.hostInputCount, 1u);
    EXPECT_EQ(ViewText(snapshot.hostInputs[0].id), ViewText(snapshot.collectionId) + u"-host");
    EXPECT_EQ(snapshot.hostInputs[0].size, sizeof(OrvexRuntimeGuestHostInputView));
    for (const void* empty : {static_cast<const void*>(snapshot.participants),
                              static_cast<const void*>(snapshot.screenShares),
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
    small.size = sizeof(small) - 1;
    EXPECT_EQ(Code(orvex_runtime_guest_get_snapshot(runtime, &small)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    EXPECT_EQ(small.size, sizeof(small) - 1);
    EXPECT_EQ(Code(orvex_runtime_guest_get_snapshot(runtime, nullptr)), ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);

    orvex_runtime_guest_snapshot_dispose(&snapshot);
    EXPECT_TRUE(IsZeroedWithSize(snapshot));
    orvex_runtime_guest_snapshot_dispose(&snapshot);
    orvex_runtime_guest_snapshot_dispose(nullptr);
    EXPECT_TRUE(IsZeroedWithSize(snapshot));
    EXPECT_EQ(snapshot.size, 200u);
}

TEST_F(GuestExports, RemoteSourceLinks)
{
    OrvexRuntimeRemoteSourceLinkArgs args{};
    args.size = sizeof(args);
    args.kind = 37;
    args.sourceText = u"Phone camera";
    args.fourK = 1;
    OrvexRuntimeRemoteSourceLinkResult result{};
    result.size = sizeof(result);
    ASSERT_EQ(Code(orvex_runtime_create_remote_source_link(runtime, &args, &result)), ORVEX_RUNTIME_STATUS_SUCCESS);
    const std::u16string key = Text(result.streamKey);
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(Text(result.shareLink), u"https://cam.example.com/" + key + u"?4k=true");
    EXPECT_EQ(Text(result.receiverLink), u"https://cam.example.com/?view=" + key);
    // A result that still owns its strings is refused.
    EXPECT_EQ(Code(orvex_runtime_create_remote_source_link(runtime, &args, &result)),
              ORVEX_RUNTIME_STATUS_INVALID_ARGUMENT);
    orvex_runtime_owned_string_dispose(&result.shareLink);
    orvex_runtime_owned_string_dispose(&result.receiverLink);
    orvex_runtime_owned_string_dispose(&result.streamKey);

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
        EXPECT_TRUE(IsZeroedWithSize(untouched));
    }
}

} // namespace
